// The expected-execution window's database work and its print: units of the picked types,
// approval of every unit document in one transaction (and refused while one is held elsewhere),
// the service reset, and the print data (flows, budget part, ordering, plan beside each position)
// with the shipped templates rendered to PDF.

#include "execution/expected/PWykFixture.h"

#include "core/SqlRoutines.h"
#include "execution/expected/PrzewidWykonLogic.h"
#include "execution/expected/dtmPWykDruk.h"
#include "execution/expected/frmPWykDruk.h"
#include "platform/report/Report.h"
#include "support/PdfText.h"

#include <QDir>
#include <QFile>

namespace tarvo::test {
namespace {

using namespace execution;

class PWykPrintDb : public PWykDb {
protected:
    // Positions of a unit document: "flow/PAR/task=value".
    QStringList rows(data::DataSet& d, const char* extra = nullptr)
    {
        QStringList out;
        for (d.First(); !d.Eof(); d.Next()) {
            QString r = d.FieldByName("PRZEPLYW").AsString() + q("/") + d.FieldByName("PAR").AsString() + q("/") +
                        (d.FieldByName("KOD_Z").IsNull() ? q("-") : d.FieldByName("KOD_Z").AsString()) + q("=") +
                        QString::number(d.FieldByName("WARTOSC").AsFloat());
            if (extra) r += q("/") + (d.FieldByName(extra).IsNull() ? q("null") : QString::number(d.FieldByName(extra).AsFloat()));
            out << r;
        }
        return out;
    }
    int taskOf(const char* kod, const char* typPg)
    {
        const int id = AddTask(seed(), {seeded.unitAll, q(kod), q("Zadanie ") + q(kod)});
        seed().execute(q("UPDATE PB_ZADANIA SET TYP_PG = :T WHERE ID_ZADANIA = :Z"), {{q("T"), q(typPg)}, {q("Z"), id}});
        seed().commit();
        return id;
    }
    // A unit document of JB01 on 2010-06-30 with positions D 001 (no task), W 430 task B (part P),
    // W 401 task A (part G), W 421 task A without a plan row; the plan has D 001, W 430, W 401.
    TdtmPrzewidWykon& printable()
    {
        taskA = taskOf("A-01", "G");
        taskB = taskOf("B-01", "P");
        position(plan, "001", 0, 1000, "D");
        position(plan, "430", taskB, 400);
        position(plan, "401", taskA, 300);
        TdtmPrzewidWykon& m = open();
        newDocument(m, QDate(2010, 6, 30));
        AddExpectedExecutionPosition(seed(), {m.CurrentUnitDocument(), q("W"), q("600"), q("60016"), q("421"), q("0"), taskA, 50});
        return m;
    }
    TPWykPrintScope scope(TdtmPrzewidWykon& m, const char* flows, const char* part = "", bool byTask = false)
    {
        TPWykPrintScope p;
        p.idPwykJ = m.CurrentUnitDocument();
        p.idJb = seeded.unitAll;
        p.rok = q("2010");
        p.date = QDate(2010, 6, 30);
        p.flows = q(flows);
        p.part = q(part);
        p.byTask = byTask;
        return p;
    }
    int taskA = 0, taskB = 0;
};

TEST_F(PWykPrintDb, UnitsOfThePickedTypesAreWholeTypes)
{
    AddUnitType(seed(), q("AB"), q("Typ AB"));
    AddUnitType(seed(), q("A"), q("Typ A"));
    const int ab = AddUnit(seed(), {q("JB10"), q("AB"), q("Jednostka AB")});
    const int a = AddUnit(seed(), {q("JB11"), q("A"), q("Jednostka A")});
    TdtmPrzewidWykon& m = open();
    const QList<int> picked = m.UnitsFor(QDate(2010, 6, 30), NormaliseUnitTypes(q(" A, B, ")));
    EXPECT_TRUE(picked.contains(a));
    EXPECT_FALSE(picked.contains(ab));
    EXPECT_FALSE(picked.contains(seeded.unitAll));
    // Every type, valid on the date: JB02 started 2005, JB03 ended 2005.
    const QList<int> all = m.UnitsFor(QDate(2010, 6, 30));
    EXPECT_TRUE(all.contains(ab) && all.contains(seeded.unitAll) && all.contains(seeded.unitMarch05));
    EXPECT_FALSE(all.contains(seeded.unitDec05));
}

TEST_F(PWykPrintDb, ApprovalTakesEveryUnitDocumentAndIsRefusedWhileOneIsHeld)
{
    position(plan, "430", 0, 100);
    TdtmPrzewidWykon& m = open();
    const int doc = m.DodajWykonNagl(ptExpected, QDate(2010, 6, 30), {seeded.unitAll, seeded.unitMarch05}, 100);
    ASSERT_NE(doc, 0);
    ASSERT_TRUE(m.qryPB_PWYK.Locate(q("ID_PWYK"), doc));
    // Approval takes every unit document of the document, whatever the list shows.
    m.RightsFilterOn = true;
    const QVariantMap id{{q("D"), doc}};
    auto other = db.connect();
    other->execute(q("UPDATE PB_PWYK_J SET UWAGI = 'x' WHERE ID_PWYK = :D AND ID_JB = :J"), {{q("D"), doc}, {q("J"), seeded.unitMarch05}});
    dialogs.clear();
    EXPECT_FALSE(m.ZatwierdzWykonNagl());
    EXPECT_EQ(dialogs.texts(), QStringList{core::kLockMessage});
    other->rollback();
    other->close();
    EXPECT_EQ(committed(q("SELECT COUNT(*) FROM PB_PWYK WHERE ID_PWYK = :D AND STATUS = 9"), id).toInt(), 0);
    EXPECT_EQ(committed(q("SELECT COUNT(*) FROM PB_PWYK_J WHERE ID_PWYK = :D AND STATUS = 9"), id).toInt(), 0);

    EXPECT_TRUE(m.ZatwierdzWykonNagl());
    EXPECT_EQ(committed(q("SELECT COUNT(*) FROM PB_PWYK WHERE ID_PWYK = :D AND STATUS = 9"), id).toInt(), 1);
    EXPECT_EQ(committed(q("SELECT COUNT(*) FROM PB_PWYK_J WHERE ID_PWYK = :D AND STATUS = 9"), id).toInt(), 2);

    // The service reset: all back to working at once.
    ASSERT_TRUE(m.qryPB_PWYK.Locate(q("ID_PWYK"), doc));
    EXPECT_TRUE(m.ServiceReset());
    EXPECT_EQ(committed(q("SELECT COUNT(*) FROM PB_PWYK WHERE ID_PWYK = :D AND STATUS = 1"), id).toInt(), 1);
    EXPECT_EQ(committed(q("SELECT COUNT(*) FROM PB_PWYK_J WHERE ID_PWYK = :D AND STATUS = 1"), id).toInt(), 2);
}

TEST_F(PWykPrintDb, PrintDataFollowsFlowsPartAndOrder)
{
    TdtmPrzewidWykon& m = printable();
    TdtmPWykDruk d(m.DB());
    struct Case {
        const char* flows;
        const char* part;
        bool byTask;
        QStringList expected;
    };
    const Case cases[] = {
        // "Dochody i Wydatki": D and W together; 421 has no plan row.
        {"DW", "", false, {q("D/001/-=1000/1000"), q("W/401/A-01=300/300"), q("W/421/A-01=50/null"), q("W/430/B-01=400/400")}},
        {"D", "", false, {q("D/001/-=1000/1000")}},
        // Only "Część powiatowa": positions of tasks of part P.
        {"DW", "P", false, {q("W/430/B-01=400/400")}},
        {"DW", "G", false, {q("W/401/A-01=300/300"), q("W/421/A-01=50/null")}},
        // "Z": by task code before paragraph.
        {"W", "", true, {q("W/401/A-01=300/300"), q("W/421/A-01=50/null"), q("W/430/B-01=400/400")}},
        {"PR", "", false, {}},
    };
    for (const Case& c : cases) {
        d.PrepareAll(scope(m, c.flows, c.part, c.byTask));
        EXPECT_EQ(rows(d.qryWykPoz_O, "PlanPierw"), c.expected) << c.flows << "/" << c.part;
    }
    // The task code orders before the paragraph: with task B on 401 too, "Z" puts A's rows first.
    AddExpectedExecutionPosition(seed(), {m.CurrentUnitDocument(), q("W"), q("600"), q("60016"), q("402"), q("0"), taskB, 5});
    d.PrepareAll(scope(m, "W", "", true));
    EXPECT_EQ(rows(d.qryWykPoz_O).last(), q("W/430/B-01=400"));
    d.PrepareAll(scope(m, "W", "", false));
    EXPECT_EQ(rows(d.qryWykPoz_O).last(), q("W/430/B-01=400"));
    EXPECT_EQ(rows(d.qryWykPoz_O).value(1), q("W/402/B-01=5"));
}

// An income and an expenditure position of one paragraph number (231: a grant received, a grant
// given) each show the plan of their own flow under "Dochody i Wydatki".
TEST_F(PWykPrintDb, ThePlanBesideAPositionIsThePlanOfItsOwnFlow)
{
    position(plan, "231", 0, 700, "D");
    position(plan, "231", 0, 200, "W");
    TdtmPrzewidWykon& m = open();
    newDocument(m, QDate(2010, 6, 30));
    TdtmPWykDruk d(m.DB());
    d.PrepareAll(scope(m, "DW"));
    int seen = 0;
    for (d.qryWykPoz_O.First(); !d.qryWykPoz_O.Eof(); d.qryWykPoz_O.Next()) {
        if (d.qryWykPoz_O.FieldByName("PAR").AsString().trimmed() != q("231")) continue;
        ++seen;
        const QString flow = d.qryWykPoz_O.FieldByName("PRZEPLYW").AsString();
        const double expected =
            committed(q("SELECT SUM(p.WARTOSC) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J bj ON bj.IDSPRAW = p.IDSPRAW"
                        " JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY WHERE bj.ID_JB = :J AND bj.STATUS = 9 AND bj.ROK = '2010'"
                        " AND u.DATA_U <= '2010-06-30' AND p.PAR = '231' AND p.PRZEPLYW = :F"),
                      {{q("J"), seeded.unitAll}, {q("F"), flow}})
                .toDouble();
        EXPECT_DOUBLE_EQ(d.qryWykPoz_O.FieldByName("PlanPierw").AsFloat(), expected) << flow.toStdString();
    }
    EXPECT_EQ(seen, 2);
}

TEST_F(PWykPrintDb, GroupSumsCountEachPositionOncePerGroupOfItsParagraph)
{
    TdtmPrzewidWykon& m = printable();
    const int salaries = AddParagraphGroup(seed(), ParagraphGroupSpec{q("W01")});
    AddGroupParagraph(seed(), salaries, q("401"));
    AddGroupParagraph(seed(), salaries, q("430"));
    const int grz = AddTaskGroup(seed(), q("77"), q("Grupa 77"));
    seed().execute(q("UPDATE PB_ZADANIA SET GRUPA_WZP = :G WHERE ID_ZADANIA = :Z"), {{q("G"), grz}, {q("Z"), taskB}});
    seed().commit();
    TdtmPWykDruk d(m.DB());
    d.PrepareAll(scope(m, "W"));
    ASSERT_EQ(d.qryWykPoz_P.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(d.qryWykPoz_P.FieldByName("WARTOSC").AsFloat(), 700.0);
    QStringList z;
    for (d.qryWykPoz_Z.First(); !d.qryWykPoz_Z.Eof(); d.qryWykPoz_Z.Next())
        z << d.qryWykPoz_Z.FieldByName("KOD").AsString().trimmed() + q("=") + QString::number(d.qryWykPoz_Z.FieldByName("WARTOSC").AsFloat());
    // Positions without a task group come first (an empty key sorts first).
    EXPECT_EQ(z, (QStringList{q("=300"), q("77=400")}));
}

TEST_F(PWykPrintDb, TheShippedEntriesRenderTheirTemplates)
{
    TdtmPrzewidWykon& m = printable();
    TdtmPWykDruk d(m.DB());
    const QString folder = sourceDir() + q("/reports");
    struct Case {
        int item;
        const char* pdf;
        QStringList lines;
    };
    const Case cases[] = {
        {0, "pwyk_F0.pdf", {q("Przewidywane wykonanie"), q("Dochody"), q("001"), q("1 000")}},
        {2, "pwyk_F2.pdf", {q("Dochody"), q("Wydatki"), q("A-01 Zadanie A-01"), q("Razem"), q("1 750")}},
    };
    for (const Case& c : cases) {
        TPWykDrukLogic l(0, q("G"));
        l.ReadEntries(folder + q("/frmPWYK.ini"));
        l.item = c.item;
        ASSERT_NE(l.Current(), nullptr);
        EXPECT_EQ(l.Current()->fmt, q("PWYK_Klas"));
        d.PrepareAll(l.Scope(m));
        report::Report r;
        ASSERT_TRUE(r.LoadFromFile(PWykTemplatePath(folder, l.Current()->fmt)));
        BindPWykReport(r, d, l.Variables());
        const QString pdf = buildDir() + q("/") + q(c.pdf);
        r.ExportPdf(pdf);
        const QString text = PdfText(pdf);
        for (const QString& line : c.lines) EXPECT_TRUE(text.contains(line)) << c.pdf << ": " << line.toStdString() << "\n" << text.toStdString();
        // The flows print by their names, never as a letter.
        EXPECT_FALSE(text.contains(q("Przepływ "))) << c.pdf;
    }
    // Every entry of the shipped list names a template that is there.
    TPWykDrukLogic all(0, {});
    all.ReadEntries(folder + q("/frmPWYK.ini"));
    for (int item = 0; item < 4; ++item) {
        all.item = item;
        EXPECT_FALSE(all.Entries().empty()) << item;
        for (const auto& e : all.Entries()) EXPECT_FALSE(PWykTemplatePath(folder, e.fmt).isEmpty()) << e.fmt.toStdString();
    }
}

}  // namespace
}  // namespace tarvo::test
