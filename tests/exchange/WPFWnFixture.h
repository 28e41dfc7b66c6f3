#pragma once
// Two installations that exchange a multi-year request: A a budget unit's desk, B the organ's, each
// with its own database copy, main module, program INI and exchange folder (the desks of the
// expected-execution exchange); A's transfer program is the recording stand-in. A's request 5/2009
// of SP 12 holds three items: a new task ("ZAD-N", its proposal the task's only row), a changed
// task ("ZAD-C", version 1 and the proposal version 2) and a task whose proposal starts after the
// day of the export ("ZAD-F"), with financing rows over the sources "ZF1" and "ZF2" in 2009 and
// 2010. Another request of A proposes a change of "ZAD-C" too. B knows SP 12 by its REGON, version
// 1 of "ZAD-C" and a source "ZF2" of another flow; the export day is 30 June 2009.
#include "PWykFixture.h"
#include "exchange/wpf_requests/WPFWnExport.h"
#include "exchange/wpf_requests/WPFWnImport.h"
#include "support/ScriptedReconcileUi.h"
#include "support/TwoInstallations.h"

#include <QProcess>

namespace tarvo::test {

// A task row of `unit` as the request seeding makes them.
inline TaskSpec WPFWnTask(int unit, const QString& kod, const QString& nazwa, int zhist, int uchwala, const QDate& od)
{
    TaskSpec t;
    t.idJb = unit;
    t.kod = kod;
    t.nazwa = nazwa;
    t.idZhist = zhist;
    t.idUchwaly = uchwala;
    t.datahOd = od;
    t.dataOd = od;
    return t;
}

// What A's side of the multi-year request exchange holds beside its unit.
struct WPFWnUnitSeed {
    int zf1 = 0, zf2 = 0, request = 0, other = 0, zadN = 0, zadC = 0, zadF = 0;
};

// A's requests 5/2009 and 6/2009 of `unit` with their tasks, items and financing rows over the
// sources "ZF1" and "ZF2" (see the fixture below).
inline WPFWnUnitSeed SeedUnitRequests(db::Connection& a, int unit)
{
    WPFWnUnitSeed s;
    const auto addRequest = [&](const QString& nr) {
        return a
            .scalar(QStringLiteral("INSERT INTO PB_WNIOSKI_WPI (ID_WNIOSKU, ID_JB, ROKB, STATUS, PODTYP, NR_W, DATA_W, DATAROZP, DATAZATW, UWAGI)"
                                   " VALUES (0, :JB, '2009', 1, 2, :NR, DATE '2009-03-10', DATE '2009-03-15', DATE '1999-12-30', 'pilne')"
                                   " RETURNING ID_WNIOSKU"),
                    {{QStringLiteral("JB"), unit}, {QStringLiteral("NR"), nr}})
            .toInt();
    };
    const auto addItem = [&](int w, int z, const QString& kind, const QString& uwagi) {
        a.execute(QStringLiteral("INSERT INTO PB_WNIOSKI_WPI_ZAD (ID_WNIOSKU, ID_ZADANIA, STAT_KONTR, UWAGI) VALUES (:W, :Z, :K, :U)"),
                  {{QStringLiteral("W"), w}, {QStringLiteral("Z"), z}, {QStringLiteral("K"), kind},
                   {QStringLiteral("U"), uwagi.isEmpty() ? QVariant() : QVariant(uwagi)}});
    };
    const auto task = [&](const QString& kod, const QString& nazwa, int zhist, int uchwala, const QDate& od) {
        return WPFWnTask(unit, kod, nazwa, zhist, uchwala, od);
    };
    s.zf1 = AddFinancingSource(a, QStringLiteral("ZF1"), QStringLiteral("Z"));
    s.zf2 = AddFinancingSource(a, QStringLiteral("ZF2"), QStringLiteral("Z"));
    s.request = addRequest(QStringLiteral("5/2009"));
    s.other = addRequest(QStringLiteral("6/2009"));
    s.zadN = AddTask(a, task(QStringLiteral("ZAD-N"), QStringLiteral("Nowe boisko"), 0, -s.request, QDate(2009, 3, 1)));
    s.zadC = AddTask(a, task(QStringLiteral("ZAD-C"), QStringLiteral("Remont sali"), 1, 0, QDate(2001, 1, 1)));
    TaskSpec c2 = task(QStringLiteral("ZAD-C"), QStringLiteral("Remont sali gimnastycznej"), 2, -s.request, QDate(2009, 2, 1));
    c2.idZadania = s.zadC;
    AddTask(a, c2);
    TaskSpec c3 = task(QStringLiteral("ZAD-C"), QStringLiteral("Remont sali (inny wniosek)"), 3, -s.other, QDate(2009, 2, 1));
    c3.idZadania = s.zadC;
    AddTask(a, c3);
    s.zadF = AddTask(a, task(QStringLiteral("ZAD-F"), QStringLiteral("Ogrodzenie"), 1, 0, QDate(2001, 1, 1)));
    TaskSpec f2 = task(QStringLiteral("ZAD-F"), QStringLiteral("Ogrodzenie z bramą"), 2, -s.request, QDate(2009, 9, 1));
    f2.idZadania = s.zadF;
    AddTask(a, f2);
    addItem(s.request, s.zadN, QStringLiteral("+N"), QStringLiteral("nowe zadanie"));
    addItem(s.request, s.zadC, QStringLiteral("+Z"), QStringLiteral("zmiana nazwy"));
    addItem(s.request, s.zadF, QStringLiteral("+Z"), QString());
    addItem(s.other, s.zadC, QStringLiteral("+Z"), QString());
    double k = 100.25;
    for (int t : {s.zadN, s.zadC, s.zadF})
        for (int f : {s.zf1, s.zf2})
            for (const char* rok : {"2009", "2010"}) {
                a.execute(QStringLiteral("INSERT INTO PB_WNIOSKI_WPI_ZF (ID_WNIOSKU, ID_ZADANIA, ID_ZF, ROK, KWOTA) VALUES (:W, :Z, :F, :R, :K)"),
                          {{QStringLiteral("W"), s.request}, {QStringLiteral("Z"), t}, {QStringLiteral("F"), f},
                           {QStringLiteral("R"), QString::fromLatin1(rok)}, {QStringLiteral("K"), k}});
                k += 10;
            }
    return s;
}

// The organ's side: a source "ZF2" of another flow and version 1 of "ZAD-C" under its `unit`; the
// task's id.
inline int SeedOrganRequestSide(db::Connection& b, int unit)
{
    AddFinancingSource(b, QStringLiteral("ZF2"), QStringLiteral("W"));
    return AddTask(b, WPFWnTask(unit, QStringLiteral("ZAD-C"), QStringLiteral("Remont sali"), 1, 0, QDate(2001, 1, 1)));
}

// A request of a database by natural keys: the request, its items, financing rows and proposals.
inline QStringList RequestLines(db::Connection& c, const QString& nr)
{
    QStringList out;
    auto lines = [&](const QString& head, const QString& sql) {
        db::Statement q(c, sql);
        q.bind(QStringLiteral("NR"), nr);
        q.execute();
        while (q.next()) {
            QStringList cells{head};
            for (int i = 0; i < q.columnCount(); ++i)
                cells << (q.isNull(i) ? QStringLiteral("-")
                          : q.value(i).typeId() == QMetaType::QDate ? q.value(i).toDate().toString(Qt::ISODate)
                                                                    : q.value(i).toString().trimmed());
            out << cells.join(QLatin1Char('|'));
        }
    };
    const QString w = QStringLiteral("(SELECT ID_WNIOSKU FROM PB_WNIOSKI_WPI WHERE NR_W = :NR)");
    lines(QStringLiteral("WN"), QStringLiteral("SELECT w.NR_W, w.ROKB, w.STATUS, w.PODTYP, w.DATA_W, w.DATAROZP, w.DATAZATW, w.UWAGI, j.REGON"
                                               " FROM PB_WNIOSKI_WPI w JOIN PB_S_JB j ON j.ID_JB = w.ID_JB WHERE w.NR_W = :NR"));
    lines(QStringLiteral("ZAD"), QStringLiteral("SELECT (SELECT FIRST 1 z.KOD_Z FROM PB_ZADANIA z WHERE z.ID_ZADANIA = i.ID_ZADANIA), i.STAT_KONTR,"
                                                " i.UWAGI FROM PB_WNIOSKI_WPI_ZAD i WHERE i.ID_WNIOSKU = ") + w);
    lines(QStringLiteral("ZF"), QStringLiteral("SELECT (SELECT FIRST 1 z.KOD_Z FROM PB_ZADANIA z WHERE z.ID_ZADANIA = f.ID_ZADANIA), s.KOD_ZRFIN,"
                                               " f.ROK, f.KWOTA FROM PB_WNIOSKI_WPI_ZF f JOIN PB_S_ZRFIN s ON s.ID_ZRFIN = f.ID_ZF"
                                               " WHERE f.ID_WNIOSKU = ") + w);
    lines(QStringLiteral("PROP"), QStringLiteral("SELECT z.KOD_Z, z.NAZWA, z.DATAH_OD, z.DATAH_DO FROM PB_ZADANIA z WHERE z.ID_UCHWALY = -") + w);
    out.sort();
    return out;
}

class WPFWnExchange : public ::testing::Test {
protected:
    WPFWnExchange()
    {
        for (ExchangeDesk* d : {&A, &B}) {
            AddYear(d->seed(), QStringLiteral("2009"));
            AddResolution(d->seed(), {QStringLiteral("2009"), 9, QStringLiteral("PB"), 0, QDate(2009, 1, 15), 1, QStringLiteral("XX/1/2009")});
            d->user = AddOperator(d->seed(), QStringLiteral("JAN"), QByteArray(20, char(0xFF)), QByteArray(20, char(0xFF)));
            sp12[d] = AddUnit(d->seed(), {QStringLiteral("SP 12"), QStringLiteral("JB"), QStringLiteral("Szkoła Podstawowa nr 12"), 0, {}, {}, false,
                                           QStringLiteral("123456785")});
        }
        A.configure(1001, true);
        B.configure(2002, false);
        for (ExchangeDesk* d : {&A, &B}) {
            d->params->Roz_ZF_Kod = true;
            d->params->Save();
        }
        db::Connection& a = A.seed();
        const WPFWnUnitSeed seeded = SeedUnitRequests(a, sp12[&A]);
        zf1 = seeded.zf1;
        zf2 = seeded.zf2;
        request = seeded.request;
        other = seeded.other;
        zadN = seeded.zadN;
        zadC = seeded.zadC;
        zadF = seeded.zadF;
        a.commit();
        db::Connection& b = B.seed();
        bZadC = SeedOrganRequestSide(b, sp12[&B]);
        b.commit();
    }

    TaskSpec task(const QString& kod, const QString& nazwa, int zhist, int uchwala, const QDate& od, int unit = 0)
    {
        return WPFWnTask(unit ? unit : sp12[&A], kod, nazwa, zhist, uchwala, od);
    }

    static bool noWait(QProcess& p)
    {
        p.waitForFinished(-1);
        return false;
    }

    // A's request `nr` written by the export controller (A's transfer as configured); the file.
    QString exportRequest(const QString& nr = QStringLiteral("5/2009"))
    {
        A.start();
        exchange::TWPFWnExportController w(*A.dm, *A.params);
        w.dateFormat = QStringLiteral("yyyy-MM-dd");
        w.TransferWait = noWait;
        w.Clock = [] { return QDateTime(QDate(2009, 6, 30), QTime(10, 0)); };
        w.ChooseSaveFile = [this](const exchange::TSaveRequest& r) {
            asked = r;
            return saveAnswer;
        };
        w.Open();
        EXPECT_FALSE(w.Next());
        for (size_t r = 0; r < w.Requests().size(); ++r)
            if (w.Requests()[r].nr == nr) w.requestRow = int(r);
        EXPECT_FALSE(w.Next());
        EXPECT_FALSE(w.Next());
        const exchange::TWPFWnExportOutcome out = w.WriteExportFile();
        lastExport = out.message;
        A.stop();
        return out.written;
    }

    // B imports a file through the wizard's pages; the last page's text, or "refused:<page>" when a
    // page kept the wizard.
    QString import(const QString& file, const std::function<void(exchange::TWPFWnImportController&)>& beforeRun = {})
    {
        B.start();
        QString result;
        {  // the wizard ends (rolling back what it left open) before the module goes
            exchange::TWPFWnImportController w(*B.dm, *B.params, ui, QStringLiteral("JAN"));
            w.Open();
            w.Next();
            w.fileName = file;
            if (!w.Next()) result = QStringLiteral("refused:file");
            else if (!w.Next()) result = QStringLiteral("refused:request");
            else {
                summary = w.SummaryLines();
                EXPECT_TRUE(w.Next());
                if (beforeRun) beforeRun(w);
                result = w.Run();
            }
        }
        B.stop();
        return result;
    }

    static QStringList requestContents(db::Connection& c, const QString& nr) { return RequestLines(c, nr); }
    QStringList requestContents(ExchangeDesk& d, const QString& nr = QStringLiteral("5/2009"))
    {
        auto c = d.db.connect();
        QStringList out = requestContents(*c, nr);
        c->close();
        return out;
    }
    QStringList everything(ExchangeDesk& d)
    {
        auto c = d.db.connect();
        QStringList out = NaturalContents(*c);
        for (const QString& nr : {QStringLiteral("5/2009"), QStringLiteral("6/2009")}) out << requestContents(*c, nr);
        out << QStringLiteral("wnioski %1").arg(c->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_WNIOSKI_WPI")).toInt());
        out << QStringLiteral("pary %1").arg(c->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE")).toInt());
        c->close();
        return out;
    }

    ExchangeDesk A, B;
    ScopedEnv record{"FAKE_TRANSFER_RECORD", A.record};
    std::map<ExchangeDesk*, int> sp12;
    int zf1 = 0, zf2 = 0, request = 0, other = 0, zadN = 0, zadC = 0, zadF = 0, bZadC = 0;
    ScriptedReconcileUi ui;
    QStringList summary;
    QString lastExport;
    exchange::TSaveRequest asked;
    QString saveAnswer;
};

}  // namespace tarvo::test
