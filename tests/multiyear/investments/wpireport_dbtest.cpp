// The task and programme report of the investment plan up to 2010, read from a real database: the
// plan rows of every resolution from the budget year on, a task without them kept with an empty
// entry in the budget year, a source's budget year its plan row's alone, the filter bar's
// choices bound, and the text of both prints through the shipped template "WPI.fr3".

#include "WpiFixture.h"

#include "multiyear/investments/WpiPrint.h"
#include "support/PdfText.h"

#include "platform/db/Connection.h"

namespace tarvo::multiyear {
namespace {

using test_support::money;

class WpiReportDb : public test_support::WpiFixture {
protected:
    void SetUp() override
    {
        res = resolution(QStringLiteral("2010"), QStringLiteral("PB"), QDate(2009, 12, 20), 9);
        zf = test::AddFinancingSource(seed(), QStringLiteral("ZF1"));
        prog = test::AddInvestmentProgramme(seed(), QStringLiteral("P1"), QStringLiteral("Drogi gminne"));
        road = wpiTask("DROGA", "Przebudowa drogi", prog, QDate(2009, 4, 1), QDate(2011, 10, 31));
        hall = wpiTask("SALA", "Sala gimnastyczna", 0, QDate(2010, 1, 1), QDate(2012, 12, 31));
        estimate(road, 900);
        estimate(hall, 400);
        row(road, QStringLiteral("U"), QStringLiteral("2009"), zf, 120, 0, 0, QStringLiteral("2009"));
        row(road, QStringLiteral("P"), QStringLiteral("2010"), zf, 100, res, 0, QStringLiteral("2010"));
        row(road, QStringLiteral("P"), QStringLiteral("2011"), zf, 300, res, 0, QStringLiteral("2010"));
        // Not plan rows: before the budget year, and without a resolution.
        row(road, QStringLiteral("P"), QStringLiteral("2009"), zf, 77, res, 0, QStringLiteral("2009"));
        row(hall, QStringLiteral("P"), QStringLiteral("2011"), zf, 55, 0, 0, QStringLiteral("2010"));
        // The road's unit plan of 2010 finances it from the same source.
        const int plan = test::AddPlanVersion(seed(), {seeded.unitAll, QStringLiteral("2010"), 0});
        test::PositionSpec p;
        p.idSpraw = plan;
        p.idZadania = road;
        p.dzial = QStringLiteral("600");
        p.rozdzial = QStringLiteral("60016");
        p.par = QStringLiteral("605");
        p.wartosc = 50;
        const int idd = test::AddPosition(seed(), p);
        row(road, QStringLiteral("P"), QStringLiteral("2010"), zf, 50, res, idd, QStringLiteral("2010"));
    }
    int wpiTask(const char* kod, const char* nazwa, int idProg, const QDate& od, const QDate& to)
    {
        test::TaskSpec t;
        t.idJb = seeded.unitAll;
        t.kod = QLatin1String(kod);
        t.nazwa = QString::fromUtf8(nazwa);
        t.statusWpi = 1;
        t.idProg = idProg;
        t.dataOd = od;
        t.dataDo = to;
        return test::AddTask(seed(), t);
    }
    static QStringList lines(const std::vector<TWpiReportRow>& rows)
    {
        QStringList out;
        for (const TWpiReportRow& r : rows)
            out << QStringLiteral("%1|%2|%3|%4|%5").arg(r.cZadanie.section(QLatin1Char('\n'), 0, 0), r.rok, r.kwotaP.toString(),
                                                        r.cPoniesione.toString(), QString(r.cZrfin).replace(QLatin1Char('\n'), QLatin1Char('/')));
        return out;
    }
    std::vector<TWpiReportRow> read(TWpiReportQuery q)
    {
        q.rok = 2010;
        q.today = QDate(2010, 6, 1);
        return ReadWpiReport(seed(), q);
    }

    int res = 0, zf = 0, prog = 0, road = 0, hall = 0;
};

TEST_F(WpiReportDb, TheLinesOfTheTaskAndProgrammeReports)
{
    TWpiReportQuery tasks;
    TWpiReportQuery programmes;
    programmes.programy = true;
    const struct {
        const char* name;
        TWpiReportQuery q;
        QStringList expected;
    } cases[] = {
        // The budget year is the plan row's 100, the unit plan's 50 spending it not added again;
        // the hall has no plan row and keeps an empty entry in 2010.
        {"tasks", tasks,
         {"Przebudowa drogi|2010|100.00|120.00|ZF1:/100/", "Przebudowa drogi|2011|300.00|120.00|ZF1:/300/", "Sala gimnastyczna|2010|0.00|0.00|"}},
        // The programme report: its tasks with a programme, without the unit plan.
        {"programmes", programmes, {"Drogi gminne|2010|100.00|120.00|ZF1:/100/", "Drogi gminne|2011|300.00|120.00|ZF1:/300/"}},
    };
    for (const auto& c : cases) {
        const std::vector<TWpiReportRow> rows = read(c.q);
        EXPECT_EQ(lines(rows), c.expected) << c.name;
    }
    // The programme's estimate is the sum of its tasks', the task's its own.
    EXPECT_EQ(read(programmes).front().wartoscK, money(900));
    EXPECT_EQ(read(tasks).back().wartoscK, money(400));
}

// The road moved to another unit from 1 June: its classification lines are those of every unit
// plan of the year that plans and finances it, its former unit's and its new one's, as the
// database has them (a plan of the next year, a working version and a position without financing
// left out).
TEST_F(WpiReportDb, AMovedTasksClassificationLinesAreThoseOfEveryUnitThatPlansIt)
{
    seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET DATAH_DO = DATE '2010-05-31' WHERE ID_ZADANIA = :Z"), {{QStringLiteral("Z"), road}});
    test::TaskSpec moved;
    moved.idZadania = road;
    moved.idZhist = 2;
    moved.idJb = seeded.unitMarch05;
    moved.kod = QStringLiteral("DROGA");
    moved.nazwa = QStringLiteral("Przebudowa drogi");
    moved.statusWpi = 1;
    moved.idProg = prog;
    moved.dataOd = QDate(2009, 4, 1);
    moved.dataDo = QDate(2011, 10, 31);
    moved.datahOd = QDate(2010, 6, 1);
    test::AddTask(seed(), moved);
    const auto position = [&](int plan, const char* rozdzial, const char* par4, const QString& rok, bool financed) {
        const int idd = test::AddPosition(seed(), {plan, road, QStringLiteral("600"), QLatin1String(rozdzial), QStringLiteral("605"),
                                                   QLatin1String(par4), 20});
        if (financed) row(road, QStringLiteral("P"), rok, zf, 20, 0, idd, rok);
    };
    const int newUnit = test::AddPlanVersion(seed(), {seeded.unitMarch05, QStringLiteral("2010"), 0});
    position(newUnit, "60016", "7", QStringLiteral("2010"), true);
    position(newUnit, "60095", "0", QStringLiteral("2010"), false);
    position(test::AddPlanVersion(seed(), {seeded.unitMarch05, QStringLiteral("2010"), 1, 2}), "60017", "0", QStringLiteral("2010"), true);
    position(test::AddPlanVersion(seed(), {seeded.unitMarch05, QStringLiteral("2011"), 0}), "60014", "0", QStringLiteral("2011"), true);
    seed().commit();
    QString expected;
    {
        db::Statement st(seed(), QStringLiteral("select distinct p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4 from PB_BUDZET_J_POZ p"
                                                " join PB_BUDZET_J bj on bj.IDSPRAW = p.IDSPRAW where p.ID_ZADANIA = :Z and bj.ROK = '2010'"
                                                " and bj.STATUS in (0, 9) and exists (select 1 from PB_ZADANIA_K k where k.IDD = p.IDD"
                                                " and k.ID_ZADANIA = p.ID_ZADANIA) order by 1, 2, 3, 4"));
        st.bindAll({{QStringLiteral("Z"), road}});
        st.execute();
        while (st.next())
            expected += QStringList{st.value(0).toString().trimmed(), st.value(1).toString().trimmed(), st.value(2).toString().trimmed(),
                                    st.value(3).toString().trimmed()}
                            .join(QLatin1Char(' ')) +
                        QLatin1Char('\n');
    }
    EXPECT_EQ(expected, QStringLiteral("600 60016 605 0\n600 60016 605 7\n"));
    TWpiReportQuery q;
    q.klasB = true;
    const std::vector<TWpiReportRow> rows = read(q);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().cZadanie.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Przebudowa drogi"));
    EXPECT_EQ(rows.front().cKlasB, expected);
}

TEST_F(WpiReportDb, TheFilterBarChoosesTheTasksWithBoundValues)
{
    const struct {
        const char* name;
        bool tylkoBiezacy;
        TProgChoice prog;
        int idProg;  // -1: the fixture's programme
        bool unit;
        QStringList tasks;  // the first lines of the task texts
    } cases[] = {
        {"every task", false, TProgChoice::All, 0, false, {"Przebudowa drogi", "Sala gimnastyczna"}},
        {"with the current programme", false, TProgChoice::With, -1, false, {"Przebudowa drogi"}},
        {"with a programme, none current", false, TProgChoice::With, 0, false, {}},
        {"without a programme", false, TProgChoice::Without, 0, false, {"Sala gimnastyczna"}},
        {"the unit", false, TProgChoice::All, 0, true, {"Przebudowa drogi", "Sala gimnastyczna"}},
        // Today (1 June 2010) falls in both tasks' periods.
        {"only the current year", true, TProgChoice::All, 0, false, {"Przebudowa drogi", "Sala gimnastyczna"}},
    };
    for (const auto& c : cases) {
        TWpiReportQuery q;
        q.tylkoBiezacy = c.tylkoBiezacy;
        q.prog = c.prog;
        q.idProg = c.idProg < 0 ? prog : c.idProg;
        if (c.unit) q.idJb = seeded.unitAll;
        QStringList tasks;
        for (const TWpiReportRow& r : read(q))
            if (!tasks.contains(r.cZadanie.section(QLatin1Char('\n'), 0, 0))) tasks << r.cZadanie.section(QLatin1Char('\n'), 0, 0);
        EXPECT_EQ(tasks, c.tasks) << c.name;
    }
    // A unit without tasks and a day outside every period leave the report empty.
    TWpiReportQuery q;
    q.idJb = seeded.unitAll + 1000;
    EXPECT_TRUE(read(q).empty());
    q = {};
    q.tylkoBiezacy = true;
    q.rok = 2010;
    q.today = QDate(2008, 1, 1);
    EXPECT_TRUE(ReadWpiReport(seed(), q).empty());
}

// A programme's line under a unit chosen in the filter bar: its estimate and its costs incurred
// count the tasks whose amounts the line shows, not the programme's tasks of other units.
TEST_F(WpiReportDb, AProgrammesEstimateAndCostsCountTheTasksTheFilterLetsThrough)
{
    test::TaskSpec t;
    t.idJb = seeded.unitNoDates;
    t.kod = QStringLiteral("MOST");
    t.nazwa = QStringLiteral("Most na Wiśle");
    t.statusWpi = 1;
    t.idProg = prog;
    const int bridge = test::AddTask(seed(), t);
    estimate(bridge, 5000);
    row(bridge, QStringLiteral("U"), QStringLiteral("2009"), zf, 700, 0, 0, QStringLiteral("2009"));
    row(bridge, QStringLiteral("P"), QStringLiteral("2011"), zf, 900, res, 0, QStringLiteral("2010"));
    const auto sum = [&](const char* sql, const QVariant& unit) {
        QVariantMap p{{QStringLiteral("P"), prog}, {QStringLiteral("ROK"), QStringLiteral("2010")}};
        QString text = QString::fromUtf8(sql);
        if (!unit.isNull()) {
            text += QStringLiteral(" AND z.ID_JB = :J");
            p.insert(QStringLiteral("J"), unit);
        }
        return money(committed(text, p).toDouble());
    };
    const char* estimates = "SELECT SUM(z.WARTOSC_K) FROM PB_ZADANIA z WHERE z.STATUS_WPI = 1 AND z.ID_PROG = :P";
    const char* costs = "SELECT SUM(k.KWOTA) FROM PB_ZADANIA z JOIN PB_ZADANIA_K k ON k.ID_ZADANIA = z.ID_ZADANIA"
                        " WHERE z.STATUS_WPI = 1 AND z.ID_PROG = :P AND k.RODZAJ = 'U' AND k.ROK < :ROK";
    for (const QVariant& unit : {QVariant(), QVariant(seeded.unitAll), QVariant(seeded.unitNoDates)}) {
        SCOPED_TRACE(unit.toString().toStdString());
        TWpiReportQuery q;
        q.programy = true;
        q.idJb = unit;
        const std::vector<TWpiReportRow> rows = read(q);
        ASSERT_FALSE(rows.empty());
        for (const TWpiReportRow& r : rows) {
            EXPECT_EQ(r.wartoscK, sum(estimates, unit));
            EXPECT_EQ(r.cPoniesione, sum(costs, unit));
        }
    }
}

TEST_F(WpiReportDb, BothReportsPrintThroughTheShippedTemplate)
{
    const struct {
        const char* file;
        bool programy;
        bool klasB;
    } cases[] = {{"wpi_zadania", false, true}, {"wpi_programy", true, false}};
    for (const auto& c : cases) {
        TWpiReportQuery q;
        q.programy = c.programy;
        q.klasB = c.klasB;
        TWpiPrintOptions o;
        o.programy = c.programy;
        o.klasB = c.klasB;
        TWpiReport report(read(q), o, QStringLiteral("2010"), QDate(2010, 6, 1));
        report.Load(test::sourceDir() + QStringLiteral("/reports"));
        const QString pdf = test::buildDir() + QLatin1Char('/') + QLatin1String(c.file) + QStringLiteral(".pdf");
        report.Report().ExportPdf(pdf);
        const QString text = test::PdfText(pdf);
        EXPECT_TRUE(text.contains(c.programy ? QStringLiteral("Kod programu:") : QStringLiteral("600 60016 605"))) << text.toStdString();
        test::ExpectGoldenText(test::sourceDir() + QStringLiteral("/tests/multiyear/investments/golden/") + QLatin1String(c.file) +
                                   QStringLiteral(".txt"),
                               text);
    }
}

}  // namespace
}  // namespace tarvo::multiyear
