#pragma once
// The import wizards of the shared runner, each over its two installations as its own tests set
// them up: A exports a file of the kind, B (the organ) takes it. Each kind says how its file is
// made, which of B's rows its store writes (and another desk may hold), what B then holds and
// where its window shows the summary and the right of the data it writes. The tests of every
// runner kind are typed over these.
#include "../HrmFixture.h"
#include "../WPFWnFixture.h"
#include "../schedules1/Hrm0Fixture.h"
#include "exchange/expected/frmPWykImport.h"
#include "exchange/schedules1/frmHrm0Import.h"
#include "exchange/schedules2/frmHrmImport.h"
#include "exchange/wpf_requests/frmWPFWnioskiImport.h"
#include "platform/db/DbError.h"
#include "support/WindowHands.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace tarvo::test::runner_kinds {

using namespace tarvo::exchange;

inline QString q(const char* text) { return QString::fromUtf8(text); }

inline QStringList rows(test::ExchangeDesk& d, const QString& sql, const QVariantMap& params = {})
{
    auto c = d.db.connect();
    QStringList out;
    {
        db::Statement s(*c, sql);
        s.bindAll(params);
        s.execute();
        while (s.next()) {
            QStringList cells;
            for (int i = 0; i < s.columnCount(); ++i) cells << (s.isNull(i) ? q("-") : s.value(i).toString().trimmed());
            out << cells.join(QLatin1Char('|'));
        }
    }
    c->close();
    return out;
}

inline QStringList starting(const QStringList& lines, const QString& prefix)
{
    QStringList out;
    for (const QString& l : lines)
        if (l.startsWith(prefix)) out << l;
    return out;
}

// First-generation schedules: SP 12's adopted version under XX/5 archives B's earlier version of
// the plan, which the other desk holds.
struct Hrm0Kind : test::Hrm0Exchange {
    using Window = TfrmHrm0Import;
    static constexpr int kSummary = kHrm0ImportSummary;
    static QString Done() { return kHrm0Imported; }
    // The right of the data its store writes.
    static constexpr const char* kDataRight = "P_HJ";
    QString prepare()
    {
        B.params->Roz_uchw_nazw = true;
        B.params->Save();
        return exportVersion(adopted);
    }
    void hold(db::Connection& other)
    {
        other.execute(q("UPDATE PB_HARM_J SET UWAGI = 'w edycji' WHERE ID_HARM = :H"), {{q("H"), earlierB}});
    }
    QStringList stored() { return versionsOf(B, changePlanB) + schedules(B); }
    void expectStored()
    {
        EXPECT_EQ(versionsOf(B, changePlanB), (QStringList{q("1:10"), q("2:9")}));
        const QString adoptedLines = q("XX/5/2009|9|");
        EXPECT_EQ(starting(schedules(B), adoptedLines), starting(schedules(A), adoptedLines));
        EXPECT_EQ(starting(schedules(B), adoptedLines).size(), 3);
    }
    static QString summary(Window& f) { return f.mPodsuowanie->toPlainText(); }
};

// Second-generation schedules: B already keeps SP 12's schedule of the day under the resolution;
// the file's version joins it and archives B's version, which the other desk holds.
struct HrmKind : test::HrmExchange {
    using Window = TfrmHrmImport;
    static constexpr int kSummary = kHrmImportSummary;
    static QString Done() { return kHrmImported; }
    // The right of the data its store writes.
    static constexpr const char* kDataRight = "P_HJ";
    int ownSchedule = 0, ownVersion = 0;
    QString prepare()
    {
        db::Connection& b = B.seed();
        ownSchedule = test::AddHarmonogram(b, {q("2009"), sp12[&B], QDate(2009, 1, 20), resolution[&B]});
        ownVersion = test::AddHarmWersja(b, {ownSchedule, 1, 1, QDate(2009, 1, 21)});
        b.commit();
        b.close();
        B.seedConn.reset();
        return exportFile(schedule, version);
    }
    void hold(db::Connection& other)
    {
        other.execute(q("UPDATE PB_HARM_WERSJE SET UWAGI = 'w edycji' WHERE ID_HARM_WERSJE = :V"), {{q("V"), ownVersion}});
    }
    QStringList versions()
    {
        return rows(B, q("SELECT WERSJA, STATUS, (SELECT COUNT(*) FROM PB_HARM_POS p WHERE p.ID_HARM_WERSJE = w.ID_HARM_WERSJE)"
                         " FROM PB_HARM_WERSJE w WHERE ID_HARMONOGRAMY = :H ORDER BY WERSJA"),
                    {{q("H"), ownSchedule}});
    }
    QStringList stored() { return versions() + schedules(B); }
    void expectStored()
    {
        // B's version archived, the file's joined it with A's positions.
        const QStringList fromA = rows(A, q("SELECT STATUS, (SELECT COUNT(*) FROM PB_HARM_POS p WHERE p.ID_HARM_WERSJE = w.ID_HARM_WERSJE)"
                                            " FROM PB_HARM_WERSJE w WHERE ID_HARM_WERSJE = :V"),
                                       {{q("V"), version}});
        ASSERT_EQ(fromA.size(), 1);
        EXPECT_EQ(versions(), (QStringList{q("1|10|0"), q("2|") + fromA[0]}));
        EXPECT_EQ(scalar(B, "SELECT COUNT(*) FROM PB_HARMONOGRAMY").toInt(), 1);
    }
    static QString summary(Window& f) { return f.mPodsuowanie->toPlainText(); }
};

// Expected execution: B already keeps SP 12's part of the day with one of the file's positions,
// which the other desk holds; the import writes the file's value over it.
struct PWykKind : test::PWykExchange {
    using Window = TfrmPWykImport;
    static constexpr int kSummary = kPWykImportSummary;
    static QString Done() { return kPWykImported; }
    // The right of the data its store writes.
    static constexpr const char* kDataRight = "R_PWe";
    int ownPosition = 0;
    QString prepare()
    {
        db::Connection& b = B.seed();
        const int part = test::AddExpectedExecutionUnit(b, test::AddExpectedExecution(b, q("2009"), QDate(2009, 3, 31), 1), sp12[&B], q("2009"));
        ownPosition = test::AddExpectedExecutionPosition(b, {part, q("W"), q("801"), q("80101"), q("421"), q("0"), 0, 7.5});
        b.commit();
        b.close();
        B.seedConn.reset();
        return exportUnit(sp12[&A]);
    }
    void hold(db::Connection& other)
    {
        other.execute(q("UPDATE PB_PWYK_J_POZ SET WARTOSC = WARTOSC WHERE ID_PWYK_J_POZ = :P"), {{q("P"), ownPosition}});
    }
    QStringList stored() { return B.contents(); }
    // SP 12's part as A keeps it.
    void expectStored() { EXPECT_EQ(B.contents(), A.contents().filter(q("|123456785|"))); }
    static QString summary(Window& f) { return f.lblPodsumowanie->text(); }
};

// Multi-year requests: the proposal of "ZAD-C" is added beside B's second version of the task,
// which the other desk holds.
struct WPFWnKind : test::WPFWnExchange {
    using Window = TfrmWPFWnioskiImport;
    static constexpr int kSummary = kWPFWnImportSummary;
    static QString Done() { return kWPFWnImported; }
    // The right of the data its store writes.
    static constexpr const char* kDataRight = "P_WPI";
    QString prepare()
    {
        test::TaskSpec v2 = test::WPFWnTask(sp12[&B], q("ZAD-C"), q("Remont sali po uchwale"), 2, 0, QDate(2009, 1, 20));
        v2.idZadania = bZadC;
        test::AddTask(B.seed(), v2);
        B.seed().commit();
        B.seed().close();
        B.seedConn.reset();
        return exportRequest();
    }
    void hold(db::Connection& other)
    {
        other.scalar(q("SELECT ID_ZADANIA FROM PB_ZADANIA WHERE ID_ZADANIA = :Z AND ID_ZHIST = 2 WITH LOCK"), {{q("Z"), bZadC}});
    }
    QStringList stored()
    {
        auto c = B.db.connect();
        const QStringList out = test::RequestLines(*c, q("5/2009"));
        c->close();
        return out;
    }
    void expectStored()
    {
        auto a = A.db.connect();
        const QStringList sent = test::RequestLines(*a, q("5/2009"));
        a->close();
        // The items as A sent them (but "ZAD-F", whose proposal starts after the day of the export
        // and which the file leaves out) and their financing.
        const QStringList got = stored();
        QStringList items = sent.filter(QRegularExpression(q("^ZAD\\|")));
        items.removeIf([](const QString& l) { return l.startsWith(q("ZAD|ZAD-F|")); });
        EXPECT_EQ(got.filter(QRegularExpression(q("^ZAD\\|"))), items);
        EXPECT_EQ(got.filter(QRegularExpression(q("^ZF\\|"))), sent.filter(QRegularExpression(q("^ZF\\|"))));
    }
    static QString summary(Window& f) { return f.lblPodsumowanie->text(); }
};

using Kinds = ::testing::Types<Hrm0Kind, HrmKind, PWykKind, WPFWnKind>;

}  // namespace tarvo::test::runner_kinds
