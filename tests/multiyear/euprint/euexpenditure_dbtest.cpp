// The EU expenditure report's rows read from a real database: only task-level limits of each task's
// current version count, as at the current resolution (a later change counts nowhere), a plan and
// a change of one source add up, other funds count in the budget year as in the later years, and
// the later years come by year and origin.
#include "support/EuFunds.h"
#include "support/SlwBFixture.h"

#include "multiyear/euprint/EuExpenditureRows.h"

#include <algorithm>
#include <tuple>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::multiyear;

class EuExpenditureRead : public SlwBFixture {
protected:
    EuExpenditureRead()
    {
        db::Connection& c = seed();
        plan = AddResolution(c, {QStringLiteral("2010"), 1, QStringLiteral("PB"), 0, QDate(2010, 1, 10)});
        change = AddResolution(c, {QStringLiteral("2010"), 1, QStringLiteral("KP"), 0, QDate(2010, 3, 10), 2});
        unit = AddUnit(c, {QStringLiteral("SP1"), QStringLiteral("JB"), QStringLiteral("Szkoła")});
        national = AddFinancingSource(c, QStringLiteral("01"));
        eu = AddFinancingSource(c, QStringLiteral("02"));
        other = AddFinancingSource(c, QStringLiteral("03"));
        c.execute(QStringLiteral("UPDATE PB_S_ZRFIN SET POCHODZENIE = CASE ID_ZRFIN WHEN :N THEN 1 WHEN :E THEN 2 ELSE 3 END"
                                 " WHERE ID_ZRFIN IN (:N, :E, :O)"),
                  {{QStringLiteral("N"), national}, {QStringLiteral("E"), eu}, {QStringLiteral("O"), other}});
        klas = c.scalar(QStringLiteral("SELECT FIRST 1 ID_KLAS_UE FROM PB_S_KLAS_UE WHERE POZIOM = 2")).toInt();
        project = AddEuProject(c, QStringLiteral("UE-1"), klas);
        TaskSpec t;
        t.idJb = unit;
        t.kod = QStringLiteral("Z1");
        t.nazwa = QStringLiteral("Termomodernizacja");
        t.idUe = project;
        task = AddTask(c, t);
        c.commit();
        start();  // before the rows: the start-up repair of financing kinds would turn 'Z' into 'P'
    }
    void limit(int resolution, const QString& rok, int source, double kwota, int idd = 0, const QString& rodzaj = QStringLiteral("P"))
    {
        AddPositionSource(seed(), {idd, task, source, kwota, rok, resolution, rodzaj, QStringLiteral("2010")});
    }
    int plan = 0, change = 0, unit = 0, national = 0, eu = 0, other = 0, klas = 0, project = 0, task = 0;
};

TEST_F(EuExpenditureRead, TaskLevelRowsOfTheCurrentVersionEachCountedOnce)
{
    limit(plan, QStringLiteral("2010"), eu, 300);
    limit(change, QStringLiteral("2010"), eu, -40, 0, QStringLiteral("Z"));
    limit(plan, QStringLiteral("2010"), national, 100);
    limit(plan, QStringLiteral("2010"), national, 999, 77);  // a plan position's financing row
    limit(plan, QStringLiteral("2010"), other, 40);          // other funds in the budget year
    limit(plan, QStringLiteral("2011"), eu, 50);
    limit(plan, QStringLiteral("2011"), other, 5);
    limit(plan, QStringLiteral("2012"), national, 7);
    // A change started after the current one: not counted as at it.
    const int afterIt = AddResolution(seed(), {QStringLiteral("2010"), 1, QStringLiteral("KP"), 0, QDate(2010, 6, 10), 3});
    limit(afterIt, QStringLiteral("2010"), eu, 1000, 0, QStringLiteral("Z"));
    limit(afterIt, QStringLiteral("2011"), eu, 1000, 0, QStringLiteral("Z"));
    const TEuAsAt asAt{change, QDate(2010, 3, 10)};
    // A proposal (negative resolution) of the task moves it to another project: not its version.
    const int elsewhere = AddEuProject(seed(), QStringLiteral("UE-9"), klas);
    TaskSpec proposal;
    proposal.idJb = unit;
    proposal.kod = QStringLiteral("Z1");
    proposal.idZadania = task;
    proposal.idZhist = 2;
    proposal.idUchwaly = -1;
    proposal.idUe = elsewhere;
    AddTask(seed(), proposal);

    std::vector<std::tuple<int, int, double>> budget;  // project, source, amount
    for (const TEuAmount& a : ReadEuBudgetYearAmounts(dm->DB, QStringLiteral("2010"), asAt)) {
        EXPECT_EQ(a.idZadania, task);
        EXPECT_EQ(a.nazwaP.trimmed(), QStringLiteral("UE-1"));
        EXPECT_EQ(a.idKlasUE, klas);
        budget.emplace_back(a.idUe, a.idZrFin, a.kwota.toDouble());
    }
    std::sort(budget.begin(), budget.end());
    std::vector<std::tuple<int, int, double>> expectedBudget{{project, national, 100}, {project, eu, 260}, {project, other, 40}};
    std::sort(expectedBudget.begin(), expectedBudget.end());
    EXPECT_EQ(budget, expectedBudget);

    std::vector<std::tuple<QString, int, double>> later;  // year, origin, amount
    for (const TEuAmount& a : ReadEuLaterAmounts(dm->DB, QStringLiteral("2010"), asAt)) later.emplace_back(a.rok, a.pochodzenie, a.kwota.toDouble());
    std::sort(later.begin(), later.end());
    EXPECT_EQ(later, (std::vector<std::tuple<QString, int, double>>{
                         {QStringLiteral("2011"), 2, 50}, {QStringLiteral("2011"), 3, 5}, {QStringLiteral("2012"), 1, 7}}));

    // Built into the report: other funds (origin 3) in the budget year's total as in the later year's.
    const std::vector<TEuExpenditureRow> rows =
        BuildEuExpenditureRows(QStringLiteral("2010"), ReadEuBudgetYearAmounts(dm->DB, QStringLiteral("2010"), asAt),
                               ReadEuLaterAmounts(dm->DB, QStringLiteral("2010"), asAt), {}, [](int) { return std::optional<TEuKlasItem>(); });
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().srodkiInne, Decimal::fromInt(40, 2));
    EXPECT_EQ(rows.front().razem, Decimal::fromInt(400, 2));
}
