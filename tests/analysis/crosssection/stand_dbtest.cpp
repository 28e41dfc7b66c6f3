// The cross-section on a real database: the change columns and their totals, the budget columns
// by year, kind and date, the execution documents matched to the grid rows, the source and group
// levels, the budget proposal without an organ version, a failed statement, and every statement
// the choices can build run against the server.

#include "analysis/crosssection/StanDFixture.h"

#include "analysis/crosssection/StanDPrint.h"
#include "core/mainwindow/dmMain.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "support/PdfText.h"

#include <QDir>
#include <QTemporaryDir>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::analysis;

namespace {

TStanDLevels levels(std::initializer_list<std::pair<TStanDKind, int>> on)
{
    TStanDLevels l{};
    for (auto [k, n] : on) l[size_t(k)] = n;
    return l;
}

TStanDRequest request(TStanDLevels l = DefaultStanDLevels())
{
    TStanDRequest r;
    r.options.levels = l;
    r.options.flow = QStringLiteral("W");
    return r;
}

// The grid's rows as "code|code|...=amount;amount..." lines.
QStringList rows(data::DataSet& g, const QStringList& codes, const QStringList& amounts)
{
    QStringList out;
    for (g.First(); !g.Eof(); g.Next()) {
        QStringList c, a;
        for (const QString& f : codes) c << g.FieldByName(f).AsString().trimmed();
        for (const QString& f : amounts) a << QString::number(g.FieldByName(f).AsFloat(), 'f', 2);
        out << c.join(QLatin1Char('|')) + QLatin1Char('=') + a.join(QLatin1Char(';'));
    }
    return out;
}

const QStringList kChange{QStringLiteral("WPLAN"), QStringLiteral("WARTOSC"), QStringLiteral("Zwiekszenie"), QStringLiteral("Zmniejszenie"),
                          QStringLiteral("Procent"), QStringLiteral("PlanPo")};

}  // namespace

// +100 and -40 on plans of 1 000: increase, decrease, their ratio to the plan and the plan after;
// a row without a plan shows 0 %. "Zmienione" keeps the changed rows and sums their plans.
TEST_F(StanDFixture, ChangeColumnsAndTotals)
{
    const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
    const int now = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 2);
    const int p = plan(budget);
    position(p, 1000, QStringLiteral("401"));
    position(p, 1000, QStringLiteral("430"));
    position(p, 500, QStringLiteral("440"));
    const int change = plan(now, 1);
    position(change, 100, QStringLiteral("401"));
    position(change, -40, QStringLiteral("430"));
    position(change, 25, QStringLiteral("300"));
    organ(now, {change});
    seed().commit();
    open();
    current(now);
    TdtmStanD& m = stanD();
    ASSERT_FALSE(m.BudgetMode());
    ASSERT_TRUE(m.Refresh(request(levels({{skPar, 1}}))));
    EXPECT_EQ(rows(m.qryKP, {QStringLiteral("PAR")}, kChange),
              (QStringList{QStringLiteral("300=0.00;25.00;25.00;0.00;0.00;25.00"), QStringLiteral("401=1000.00;100.00;100.00;0.00;10.00;1100.00"),
                           QStringLiteral("430=1000.00;-40.00;0.00;40.00;4.00;960.00"),
                           QStringLiteral("440=500.00;0.00;0.00;0.00;0.00;500.00")}));
    EXPECT_DOUBLE_EQ(m.Totals.plan, 2500);
    EXPECT_DOUBLE_EQ(m.Totals.zwiekszenie, 125);
    EXPECT_DOUBLE_EQ(m.Totals.zmniejszenie, 40);

    TStanDRequest changed = request(levels({{skPar, 1}}));
    changed.options.zmienione = true;
    ASSERT_TRUE(m.Refresh(changed));
    EXPECT_EQ(m.qryKP.RecordCount(), 3);
    EXPECT_DOUBLE_EQ(m.Totals.plan, 2000);  // the plans of the changed rows

    // The paragraph's name comes from the dictionary of the flow.
    m.qryKP.First();
    EXPECT_EQ(m.qryKP.FieldByName("DZIALN").AsString(), QString());
}

// The plan total is the plan column's: the plans adopted before the change and, where the organ
// version links a unit plan of another resolution that is not one of them, that plan's amounts
// too, which stand in the column; the rows "Ukryj pozycje zerowe" hides hold none of it.
TEST_F(StanDFixture, ThePlanTotalIsThatOfThePlanColumn)
{
    const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
    const int draft = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1), 1, 2);
    const int now = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 2);
    const int p = plan(budget);
    position(p, 1000, QStringLiteral("401"));
    position(p, 0, QStringLiteral("430"));
    const int change = plan(now, 1);
    position(change, 100, QStringLiteral("401"));
    seed().commit();
    open();
    current(now);
    struct Case {
        const char* name;
        std::vector<int> linked;
        bool hideZero;
        double plan, grid;
    };
    const int other = plan(draft, 1);
    position(other, 7, QStringLiteral("401"));
    seed().commit();
    const std::vector<Case> cases = {
        {"the change's own plan linked", {change}, false, 1000, 1000},
        {"zero rows hidden", {change}, true, 1000, 1000},
        {"a plan of another resolution linked too", {change, other}, false, 1007, 1007},
    };
    for (const Case& c : cases) {
        seed().execute(QStringLiteral("DELETE FROM PB_BUDZET_O_J"));
        seed().execute(QStringLiteral("DELETE FROM PB_BUDZET_O"));
        const int version = AddOrganVersion(seed(), {now, QStringLiteral("2011"), 1, 1, {}});
        for (int l : c.linked) LinkOrganVersion(seed(), version, l);
        seed().commit();
        while (dtmStanD()) ReleaseDtmStanD();
        TdtmStanD& m = stanD();
        TStanDRequest r = request(levels({{skPar, 1}}));
        r.options.hideZero = c.hideZero;
        ASSERT_TRUE(m.Refresh(r)) << c.name;
        EXPECT_DOUBLE_EQ(m.Totals.plan, c.plan) << c.name;
        double grid = 0;
        for (m.qryKP.First(); !m.qryKP.Eof(); m.qryKP.Next()) grid += m.qryKP.FieldByName("WPLAN").AsFloat();
        EXPECT_DOUBLE_EQ(grid, c.grid) << c.name;
        EXPECT_DOUBLE_EQ(m.Totals.zwiekszenie, 100) << c.name;
    }
}

// Without an organ version the resolution changes nothing: every change 0, the totals of the
// increase and decrease stay 0.
TEST_F(StanDFixture, NoOrganVersionNoChanges)
{
    const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
    const int now = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 2);
    position(plan(budget), 1000);
    position(plan(now, 1), 70);  // not linked
    seed().commit();
    open();
    current(now);
    TdtmStanD& m = stanD();
    ASSERT_FALSE(m.HasOrganVersion());
    ASSERT_TRUE(m.Refresh(request()));
    EXPECT_EQ(rows(m.qryKP, {QStringLiteral("DZIAL"), QStringLiteral("PAR")}, kChange),
              QStringList{QStringLiteral("801|401=1000.00;0.00;0.00;0.00;0.00;1000.00")});
    EXPECT_DOUBLE_EQ(m.Totals.plan, 1000);
    EXPECT_DOUBLE_EQ(m.Totals.zwiekszenie, 0);
    EXPECT_DOUBLE_EQ(m.Totals.zmniejszenie, 0);
}

// Budget mode: the plan of the year beside the year before as proposed (a 'PB' of kind 8 or a 'KP'
// of kind 1), the year before up to a date, two years before; expected execution and execution
// from their documents, matched on rows without a task, their totals those of the rows shown (a
// document's row the plan has not counts in neither).
TEST_F(StanDFixture, BudgetColumnsByYearKindAndDate)
{
    const int proposal10 = resolutionOf(QStringLiteral("2010"), QStringLiteral("PB"), 9, QDate(2009, 11, 15), 8);
    const int self10 = resolutionOf(QStringLiteral("2010"), QStringLiteral("KP"), 9, QDate(2010, 2, 1), 1);
    const int change10 = resolutionOf(QStringLiteral("2010"), QStringLiteral("KP"), 9, QDate(2010, 9, 1), 2);
    const int proposal09 = resolutionOf(QStringLiteral("2009"), QStringLiteral("PB"), 9, QDate(2008, 11, 15), 8);
    const int other09 = resolutionOf(QStringLiteral("2009"), QStringLiteral("KP"), 9, QDate(2009, 5, 1), 2);
    const int now = resolution(QStringLiteral("PB"), 1, QDate(2010, 11, 15), 1, 8);
    position(planOf(QStringLiteral("2010"), proposal10), 800);
    position(planOf(QStringLiteral("2010"), self10), 50);
    position(planOf(QStringLiteral("2010"), change10), 30);
    position(planOf(QStringLiteral("2009"), proposal09), 600);
    position(planOf(QStringLiteral("2009"), other09), 7);
    const int proposal = plan(now, 1);
    position(proposal, 900);
    organ(now, {proposal});
    const int doc = AddExpectedExecution(seed(), QStringLiteral("2010"), QDate(2010, 10, 31), 1);
    const int docUnit = AddExpectedExecutionUnit(seed(), doc, seeded.unitAll, QStringLiteral("2010"));
    AddExpectedExecutionPosition(seed(), {docUnit, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("401"),
                                          QStringLiteral("0"), 0, 700});
    AddExpectedExecutionPosition(seed(), {docUnit, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("401"),
                                          QStringLiteral("0"), 0, 20});
    AddExpectedExecutionPosition(seed(), {docUnit, QStringLiteral("W"), QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("401"),
                                          QStringLiteral("0"), 0, 5});  // no such plan row: a row of its own
    const int draft = AddExpectedExecution(seed(), QStringLiteral("2010"), QDate(2010, 12, 31), 0);  // not final: not listed
    AddExpectedExecutionPosition(seed(), {AddExpectedExecutionUnit(seed(), draft, seeded.unitAll, QStringLiteral("2010")), QStringLiteral("W"),
                                          QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("401"), QStringLiteral("0"), 0, 1});
    seed().commit();
    open();
    current(now);
    TdtmStanD& m = stanD();
    ASSERT_TRUE(m.BudgetMode());
    ASSERT_EQ(m.qryPWYK.RecordCount(), 1);
    TStanDRequest r = request();
    r.options.plan1 = r.options.planPoZ = r.options.plan2 = true;
    r.options.planPoZDate = QDate(2010, 6, 30);
    r.przWyk = r.wyk = true;
    ASSERT_TRUE(m.Refresh(r));
    ASSERT_TRUE(m.PWykOn());
    EXPECT_EQ(rows(m.qryPB, {QStringLiteral("DZIAL"), QStringLiteral("PAR"), QStringLiteral("KOD_Z")},
                   {QStringLiteral("TARVOR"), QStringLiteral("PLANUBR"), QStringLiteral("PLANUBRND"), QStringLiteral("Procent"),
                    QStringLiteral("Pwyk"), QStringLiteral("ProcPwyk"), QStringLiteral("Wyk"), QStringLiteral("PLANR_2")}),
              (QStringList{QStringLiteral("600|401|=0.00;0.00;0.00;0.00;5.00;0.00;5.00;0.00"),
                           QStringLiteral("801|401|=900.00;850.00;850.00;105.88;720.00;84.71;720.00;600.00")}));
    EXPECT_DOUBLE_EQ(m.Totals.tarvoR, 900);
    EXPECT_DOUBLE_EQ(m.Totals.planUbR, 850);
    EXPECT_DOUBLE_EQ(m.Totals.planUbRnD, 850);
    EXPECT_DOUBLE_EQ(m.Totals.planR_2, 600);
    EXPECT_DOUBLE_EQ(m.Totals.pwyk, 725);
    EXPECT_DOUBLE_EQ(m.Totals.wyk, 725);

    // The columns switched off: blanks, the execution columns closed and their totals back to 0.
    ASSERT_TRUE(m.Refresh(request()));
    EXPECT_FALSE(m.PWykOn());
    EXPECT_FALSE(m.qryPrzewWyk.Active());
    EXPECT_DOUBLE_EQ(m.Totals.pwyk, 0);
    EXPECT_EQ(rows(m.qryPB, {QStringLiteral("PAR")}, {QStringLiteral("TARVOR"), QStringLiteral("PLANUBR"), QStringLiteral("Pwyk")}),
              QStringList{QStringLiteral("401=900.00;0.00;0.00")});

    // The source level: no execution statement, the position without a cost row under 'brak źródła'.
    TStanDRequest source = r;
    source.options.levels = levels({{skZF, 1}});
    ASSERT_TRUE(m.Refresh(source));
    EXPECT_FALSE(m.PWykOn());
    EXPECT_FALSE(m.WykOn());
    EXPECT_EQ(rows(m.qryPB, {QStringLiteral("KOD_ZRFIN")}, {QStringLiteral("TARVOR"), QStringLiteral("Pwyk")}),
              QStringList{QStringLiteral("brak źródła=0.00;0.00")});
}

// The two execution columns read two documents (summed together by one statement when both are
// on): each column and total is its own document's, also with one column off, and a document's
// positions in a row the plan has not stand in a row of their own and count in the total.
TEST_F(StanDFixture, EachExecutionColumnShowsItsOwnDocument)
{
    const int now = resolution(QStringLiteral("PB"), 1, QDate(2010, 11, 15), 1, 8);
    const int proposal = plan(now, 1);
    position(proposal, 900);
    organ(now, {proposal});
    auto document = [this](const QDate& date, std::initializer_list<std::pair<const char*, double>> amounts) {
        const int doc = AddExpectedExecution(seed(), QStringLiteral("2010"), date, 1);
        const int unit = AddExpectedExecutionUnit(seed(), doc, seeded.unitAll, QStringLiteral("2010"));
        for (const auto& [par, amount] : amounts)
            AddExpectedExecutionPosition(seed(), {unit, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"),
                                                  QString::fromLatin1(par), QStringLiteral("0"), 0, amount});
        return doc;
    };
    const int october = document(QDate(2010, 10, 31), {{"401", 700}, {"401", 20}});
    const int november = document(QDate(2010, 11, 30), {{"401", 300}, {"430", 11}});
    seed().commit();
    open();
    current(now);
    TdtmStanD& m = stanD();
    ASSERT_TRUE(m.BudgetMode());
    ASSERT_EQ(m.qryPWYK.RecordCount(), 2);
    ASSERT_EQ(m.qryPWYK.FieldByName("ID_PWYK").AsInteger(), november);  // the latest first
    ASSERT_TRUE(m.qryWykonanie.Locate(QStringLiteral("ID_PWYK"), october));
    const struct {
        const char* name;
        bool przWyk, wyk;
        QStringList rows;
        double pwyk, wyk_;
    } cases[] = {
        {"both", true, true, {QStringLiteral("401=300.00;720.00"), QStringLiteral("430=11.00;0.00")}, 311, 720},
        {"expected execution only", true, false, {QStringLiteral("401=300.00;0.00"), QStringLiteral("430=11.00;0.00")}, 311, 0},
        {"execution only", false, true, {QStringLiteral("401=0.00;720.00")}, 0, 720},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStanDRequest r = request();
        r.przWyk = c.przWyk;
        r.wyk = c.wyk;
        ASSERT_TRUE(m.Refresh(r));
        EXPECT_EQ(m.PWykOn(), c.przWyk);
        EXPECT_EQ(m.WykOn(), c.wyk);
        EXPECT_EQ(rows(m.qryPB, {QStringLiteral("PAR")}, {QStringLiteral("Pwyk"), QStringLiteral("Wyk")}), c.rows);
        EXPECT_DOUBLE_EQ(m.Totals.pwyk, c.pwyk);
        EXPECT_DOUBLE_EQ(m.Totals.wyk, c.wyk_);
        if (c.przWyk) EXPECT_EQ(m.qryPrzewWyk.RecordCount(), 2);
        if (c.wyk) EXPECT_EQ(m.qryWyk.RecordCount(), 1);
    }
}

// A budget row takes the amount of the document's row that shows what it shows: two tasks of one
// code are two rows, each with its own task's amount; a position without a task or whose task has
// no version at the date finds the document's like it; a document row the plan has not stands in
// a row of its own and counts in the total.
TEST_F(StanDFixture, EachBudgetRowTakesTheExecutionOfItsOwnTask)
{
    const int now = resolution(QStringLiteral("PB"), 1, QDate(2010, 11, 15), 1, 8);
    const int meadows = task(QStringLiteral("Z1"), QStringLiteral("Łąki"));
    const int forests = task(QStringLiteral("Z1"), QStringLiteral("Lasy"));
    const int ended = task(QStringLiteral("ZX"), QStringLiteral("Łąki"), QDate(2005, 12, 31));
    const int proposal = plan(now, 1);
    position(proposal, 100, QStringLiteral("401"), meadows);
    position(proposal, 200, QStringLiteral("401"), forests);
    position(proposal, 300, QStringLiteral("430"));
    position(proposal, 400, QStringLiteral("440"), ended);
    organ(now, {proposal});
    const int doc = AddExpectedExecution(seed(), QStringLiteral("2010"), QDate(2010, 10, 31), 1);
    const int unit = AddExpectedExecutionUnit(seed(), doc, seeded.unitAll, QStringLiteral("2010"));
    const struct {
        const char* par;
        int task;
        double amount;
    } executed[] = {{"401", meadows, 7}, {"401", forests, 5}, {"430", 0, 3}, {"440", ended, 4}, {"450", forests, 9}};
    for (const auto& e : executed)
        AddExpectedExecutionPosition(seed(), {unit, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"), QString::fromLatin1(e.par),
                                              QStringLiteral("0"), e.task, e.amount});
    seed().commit();
    open();
    current(now);
    TdtmStanD& m = stanD();
    TStanDRequest r = request();
    r.przWyk = r.wyk = true;
    const QStringList expected{QStringLiteral("401|Z1|Lasy=200.00;5.00;0.00;5.00"), QStringLiteral("401|Z1|Łąki=100.00;7.00;0.00;7.00"),
                               QStringLiteral("430||=300.00;3.00;0.00;3.00"), QStringLiteral("440||=400.00;4.00;0.00;4.00"),
                               QStringLiteral("450|Z1|Lasy=0.00;9.00;0.00;9.00")};
    auto shown = [&m] {
        return rows(m.qryPB, {QStringLiteral("PAR"), QStringLiteral("KOD_Z"), QStringLiteral("NAZWA_Z")},
                    {QStringLiteral("TARVOR"), QStringLiteral("Pwyk"), QStringLiteral("ProcPwyk"), QStringLiteral("Wyk")});
    };
    // The first "Filtruj", the budget grid opened again alone (the documents' rows by their codes
    // were let go once it had its amounts), a second "Filtruj" over the grids of the first, and a
    // failed one (the budget grid goes before the documents are read, and comes back).
    ASSERT_TRUE(m.Refresh(r));
    ASSERT_TRUE(m.PWykOn() && m.WykOn());
    EXPECT_EQ(shown(), expected) << "Filtruj";
    EXPECT_DOUBLE_EQ(m.Totals.pwyk, 28);
    m.qryPB.Close();
    m.qryPB.Open();
    EXPECT_EQ(shown(), expected) << "the budget grid opened again";
    ASSERT_TRUE(m.Refresh(r));
    EXPECT_EQ(shown(), expected) << "Filtruj again";
    EXPECT_DOUBLE_EQ(m.Totals.pwyk, 28);
    TStanDRequest bad = r;
    bad.lookups[clPar4] = QStringLiteral("za długi");  // does not fit CHAR(1)
    EXPECT_ANY_THROW(m.Refresh(bad));
    EXPECT_EQ(shown(), expected) << "a failed Filtruj";
    EXPECT_DOUBLE_EQ(m.Totals.pwyk, 28);
}

// A budget proposal (kind 8) without an organ version, or whose version links no unit plan:
// "Filtruj" refuses and the grid keeps what it showed.
TEST_F(StanDFixture, BudgetProposalWithoutOrganVersionKeepsTheGrid)
{
    const int now = resolution(QStringLiteral("PB"), 1, QDate(2010, 11, 15), 1, 8);
    seed().commit();
    open();
    current(now);
    TdtmStanD& m = stanD();
    EXPECT_FALSE(m.Refresh(request()));
    EXPECT_FALSE(m.Filtered());
    EXPECT_FALSE(m.qryPB.Active());
    EXPECT_EQ(m.ClipboardText(), QString());  // nothing to copy before a "Filtruj"
}

TEST_F(StanDFixture, OrganVersionShownIsTheAdoptedThenFinalThenLinked)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, bool>> versions;  // status, linked
        int shownWersja;
    };
    const std::vector<Case> cases = {
        {"the adopted one", {{1, true}, {9, false}, {0, true}}, 2},
        {"the final one", {{1, true}, {0, false}, {1, false}}, 2},
        {"the newest linked", {{1, true}, {1, true}, {1, false}}, 2},
        {"none linked: the newest", {{1, false}, {1, false}}, 2},
        {"archived working versions are not read", {{10, true}}, 0},
    };
    int day = 1;
    for (const Case& c : cases) {
        const int now = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, day++), 1, 2);
        int wersja = 1;
        for (auto [status, linked] : c.versions) {
            const int v = AddOrganVersion(seed(), {now, QStringLiteral("2011"), status, wersja++, {}});
            if (linked) LinkOrganVersion(seed(), v, plan(now, 1));
        }
        seed().commit();
        if (!dm) open();
        dm->qryUchwaly.Close();
        dm->qryUchwaly.Open();
        current(now);
        TdtmStanD& m = stanD();
        EXPECT_EQ(m.HasOrganVersion() ? m.qryBudzetO.FieldByName("WERSJA").AsInteger() : 0, c.shownWersja) << c.name;
        ReleaseDtmStanD();
    }
}

// A paragraph in two groups is counted under both; the fourth digits 8 and 9 join the groups of
// kind 3 as well as those of kind 2.
TEST_F(StanDFixture, GroupLevelCountsAParagraphUnderEachGroup)
{
    const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
    const int now = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 2);
    ParagraphGroupSpec g;
    g.kod = QStringLiteral("GA");
    AddGroupParagraph(seed(), AddParagraphGroup(seed(), g), QStringLiteral("401"));
    g.kod = QStringLiteral("GB");
    AddGroupParagraph(seed(), AddParagraphGroup(seed(), g), QStringLiteral("401"));
    g.kod = QStringLiteral("G89");
    g.par4G = 3;
    g.par4Gset = QStringLiteral("89");
    AddGroupParagraph(seed(), AddParagraphGroup(seed(), g), QStringLiteral("430"));
    const int p = plan(budget);
    position(p, 100, QStringLiteral("401"));
    position(p, 8, QStringLiteral("430"), 0, QStringLiteral("8"));
    position(p, 3, QStringLiteral("430"), 0, QStringLiteral("3"));
    seed().commit();
    open();
    current(now);
    TdtmStanD& m = stanD();
    ASSERT_TRUE(m.Refresh(request(levels({{skGrPar, 1}}))));
    EXPECT_EQ(rows(m.qryKP, {QStringLiteral("KOD_GRPAR")}, {QStringLiteral("WPLAN")}),
              (QStringList{QStringLiteral("=3.00"), QStringLiteral("G89=8.00"), QStringLiteral("GA=100.00"), QStringLiteral("GB=100.00")}));
    // The change totals are not read with the group level.
    EXPECT_FALSE(m.qrySumaPlan.Active());

    // "Grupy paragrafów" on "Wybrane" with GB: the direct condition on the joined group.
    m.Panel.SetWybrane(ckGrPar, true);
    const auto& dict = m.Panel.Pair(ckGrPar).dictionary;
    for (int i = 0; i < int(dict.size()); ++i) m.Panel.SetChecked(ckGrPar, i, dict[size_t(i)].nazwa == QLatin1String("Grupa") && i == 1);
    ASSERT_TRUE(m.Refresh(request(levels({{skGrPar, 1}}))));
    EXPECT_TRUE(m.qryKP.Sql().contains(QStringLiteral("par.ID_GRPAR IN")));
}

// A statement that fails leaves the grid and the totals as they were and passes the error on.
TEST_F(StanDFixture, AFailedFiltrujKeepsGridAndTotals)
{
    const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
    const int now = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 2);
    position(plan(budget), 10);
    seed().commit();
    open();
    current(now);
    TdtmStanD& m = stanD();
    ASSERT_TRUE(m.Refresh(request()));
    ASSERT_EQ(m.qryKP.RecordCount(), 1);
    TStanDRequest bad = request();
    bad.lookups[clPar4] = QStringLiteral("za długi");  // does not fit CHAR(1)
    EXPECT_ANY_THROW(m.Refresh(bad));
    EXPECT_EQ(m.qryKP.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(m.Totals.plan, 10);
    EXPECT_EQ(m.LastRequest().lookups[clPar4], QString());
}

// Every statement the choices can build is accepted by the server: each kind on or off (in
// order), both modes, parent tasks, and the paragraph-group tab on "Wybrane".
TEST_F(StanDFixture, EveryChoiceBuildsStatementsTheServerRuns)
{
    const int change = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 2);
    const int proposal = resolution(QStringLiteral("PB"), 1, QDate(2010, 11, 15), 2, 8);
    for (int r : {change, proposal}) {
        const int p = plan(r, 1);
        position(p, 10);
        organ(r, {p});
    }
    AddExpectedExecution(seed(), QStringLiteral("2010"), QDate(2010, 10, 31), 1);
    ParagraphGroupSpec g;
    g.kod = QStringLiteral("GA");
    AddGroupParagraph(seed(), AddParagraphGroup(seed(), g), QStringLiteral("401"));
    seed().commit();
    open();
    for (int r : {change, proposal}) {
        current(r);
        TdtmStanD& m = stanD();
        int runs = 0;
        for (int mask = 0; mask < (1 << skCount); ++mask) {
            for (int variant = 0; variant < 4; ++variant) {
                TStanDRequest q = request({});
                int n = 0;
                for (int k = 0; k < skCount; ++k)
                    if (mask & (1 << k)) q.options.levels[size_t(k)] = ++n;
                q.options.parentTasks = variant & 1;
                q.options.plan1 = q.options.planPoZ = q.options.plan2 = true;
                q.options.planPoZDate = QDate(2010, 12, 31);
                q.options.hideZero = variant & 1;
                q.options.zmienione = variant == 3;
                q.przWyk = q.wyk = true;
                m.Panel.SetWybrane(ckGrPar, variant & 2);
                if (variant & 2) m.Panel.SetChecked(ckGrPar, 0, true);
                ASSERT_NO_THROW(m.Refresh(q)) << "mask " << mask << " variant " << variant << "\n" << m.Grid().Sql().toStdString();
                ++runs;
            }
        }
        EXPECT_EQ(runs, 512);
        ReleaseDtmStanD();
    }
}

// The print of the change columns at three levels: the two upper ones as groups with their sums,
// the paragraph on the lines, the total; with the group level no total.
TEST_F(StanDFixture, ThePrintGroupsTheUpperLevelsAndSumsThem)
{
    AddParagraph(seed(), {QStringLiteral("401"), 0, QStringLiteral("Wynagrodzenia osobowe pracowników"), {}, QStringLiteral("W"),
                          QDate(2000, 1, 1), QDate(2080, 12, 31)},
                 true);
    const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
    const int now = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 2, QStringLiteral("U3"));
    const int p = plan(budget);
    position(p, 1000, QStringLiteral("401"));
    position(p, 500, QStringLiteral("430"));
    position(p, 70, QStringLiteral("401"), 0, QStringLiteral("0"), QStringLiteral("600"), QStringLiteral("60016"));
    const int change = plan(now, 1);
    position(change, -40, QStringLiteral("430"));
    organ(now, {change});
    seed().commit();
    open();
    current(now);
    TdtmStanD& m = stanD();
    TStanDPrint print(m);
    print.today = [] { return QDate(2011, 4, 20); };
    const QString folder = sourceDir() + QStringLiteral("/reports/");
    EXPECT_FALSE(print.Prepare(folder));  // before "Filtruj"
    ASSERT_TRUE(m.Refresh(request(levels({{skDzial, 1}, {skRozdzial, 2}, {skPar, 3}}))));
    print.TakeOver();
    ASSERT_TRUE(print.Prepare(folder));
    QTemporaryDir dir;
    const QString pdf = QDir(dir.path()).filePath(QStringLiteral("StanD.pdf"));
    print.Chosen().ExportPdf(pdf);
    const QString text = PdfText(pdf);
    for (const char* part : {"Prezentacja przekrojowa budżetu", "Dział 600", "Rozdział 60016", "Dział 801", "Rozdział 80101",
                             "401 0 - Wynagrodzenia osobowe pracowników", "1 500", "1 460", "Razem:", "1 570", "1 530"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    print.Finish();

    // A missing template: the engine's error naming the file.
    QTemporaryDir empty;
    try {
        print.Prepare(empty.path() + QLatin1Char('/'));
        ADD_FAILURE() << "no error";
    } catch (const report::ReportError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Analiza/StanDKP.fr3"))) << e.text().toStdString();
    }
}

namespace {

// Every field of every grid row, in order: the codes and names (nulls apart from blanks), then the
// amounts to the grosz.
QStringList everything(data::DataSet& g, const QStringList& amounts)
{
    static const QStringList codes{QStringLiteral("DZIAL"),  QStringLiteral("ROZDZIAL"), QStringLiteral("KOD_GRPAR"), QStringLiteral("NAZWA_GRPAR"),
                                   QStringLiteral("PAR"),    QStringLiteral("PAR4"),     QStringLiteral("KOD_Z"),     QStringLiteral("NAZWA_Z"),
                                   QStringLiteral("KOD_JB"), QStringLiteral("NAZWA_JB"), QStringLiteral("KOD_ZRFIN"), QStringLiteral("NAZWA_ZF")};
    QStringList out;
    for (g.First(); !g.Eof(); g.Next()) {
        QStringList line;
        for (const QString& f : codes) {
            const QVariant v = g.FieldByName(f).Value();
            line << (v.isNull() ? QStringLiteral("<null>") : v.toString().trimmed());
        }
        for (const QString& f : amounts) {
            const QVariant v = g.FieldByName(f).Value();
            line << (v.isNull() ? QStringLiteral("<null>") : QString::number(v.toDouble(), 'f', 2));
        }
        out << line.join(QLatin1Char('|'));
    }
    return out;
}

}  // namespace

// The grid sums by the positions' codes and the ids of tasks and units and names the rows itself:
// its rows, their order and amounts are those of the statement grouped and ordered by the codes
// and names. Two tasks with the same code and name make one row, a task without a version valid
// at the date (ended, or a proposal's) and a position without a task make the row of the empty
// code, a task with two versions valid at once counts once, under its latest, names with Polish letters sort
// by the database's code page after the Latin ones, a paragraph in two groups counts under both,
// positions without financing rows stand under 'brak źródła'; "Ukryj pozycje zerowe" and
// "Zmienione" hold for the merged rows. Both modes, a table of level choices.
TEST_F(StanDFixture, TheGridNamesMergesAndOrdersItsRowsAsTheGroupedStatement)
{
    const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
    const int now = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 2);
    const int proposal = resolution(QStringLiteral("PB"), 1, QDate(2010, 11, 15), 2, 8);
    const int last = resolutionOf(QStringLiteral("2010"), QStringLiteral("PB"), 9, QDate(2009, 11, 15), 8);
    const int unit2 = AddUnit(seed(), {QStringLiteral("J2"), QStringLiteral("JB"), QStringLiteral("Żłobek miejski")});
    const int unit3 = AddUnit(seed(), {QStringLiteral("J2"), QStringLiteral("JB"), QStringLiteral("Zarząd dróg")});
    TaskSpec t;
    t.idJb = seeded.unitAll;
    t.kod = QStringLiteral("P");
    t.nazwa = QStringLiteral("Nadrzędne");
    t.zadLevel = 0;
    const int parent = AddTask(seed(), t);
    t.zadLevel = 1;
    t.zadParent = parent;
    t.kod = QStringLiteral("Z1");
    t.nazwa = QStringLiteral("Łąki");
    const int same1 = AddTask(seed(), t);
    const int same2 = AddTask(seed(), t);
    t.nazwa = QStringLiteral("Lasy");
    const int latin = AddTask(seed(), t);
    t.nazwa = QStringLiteral("ąb");
    const int small = AddTask(seed(), t);
    t.kod = QStringLiteral("Z1-2");
    t.nazwa = QStringLiteral("Drogi");
    const int longer = AddTask(seed(), t);
    t.idZadania = longer;  // a second version valid at the same time
    t.idZhist = 2;
    t.nazwa = QStringLiteral("Drogi gminne");
    AddTask(seed(), t);
    t.idZadania = 0;
    t.idZhist = 1;
    t.kod = QStringLiteral("ZX");
    t.datahDo = QDate(2005, 12, 31);
    const int ended = AddTask(seed(), t);
    t.datahDo = QDate(2080, 12, 31);
    t.idUchwaly = -5;
    const int proposed = AddTask(seed(), t);
    ParagraphGroupSpec g;
    g.kod = QStringLiteral("GA");
    AddGroupParagraph(seed(), AddParagraphGroup(seed(), g), QStringLiteral("401"));
    g.kod = QStringLiteral("GB");
    AddGroupParagraph(seed(), AddParagraphGroup(seed(), g), QStringLiteral("401"));
    const int source = AddFinancingSource(seed(), QStringLiteral("S1"));

    auto fill = [&](int p, double base) {
        position(p, base + 1, QStringLiteral("401"), same1);
        const int financed = position(p, base + 2, QStringLiteral("401"), same2);
        seed().execute(QStringLiteral("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROKB, ROK, ID_ZF, IDD, ID_UCHWALY, KWOTA, RODZAJ)"
                                      " VALUES (:Z, '2011', '2011', :F, :I, 0, :K, 'U')"),
                       {{QStringLiteral("Z"), same2}, {QStringLiteral("F"), source}, {QStringLiteral("I"), financed}, {QStringLiteral("K"), base}});
        position(p, base + 3, QStringLiteral("401"), latin);
        position(p, base + 4, QStringLiteral("401"), small);
        position(p, base + 5, QStringLiteral("401"), longer);
        position(p, base + 6, QStringLiteral("401"), ended);
        position(p, base + 7, QStringLiteral("401"), proposed);
        position(p, base + 8, QStringLiteral("401"), 0);
        position(p, 0, QStringLiteral("430"), same1, QStringLiteral("1"));
        position(p, base + 9, QStringLiteral("430"), same2, QStringLiteral("2"), QStringLiteral("600"), QStringLiteral("60016"));
    };
    fill(plan(budget), 100);
    fill(plan(budget, 9, unit2), 200);
    fill(plan(budget, 9, unit3), 250);
    const int change = plan(now, 1, unit2);
    position(change, 10, QStringLiteral("401"), same1);
    position(change, -10, QStringLiteral("401"), same2);  // a change that cancels out in the merged row
    position(change, 5, QStringLiteral("401"), latin);
    organ(now, {change});
    const int proposed2011 = plan(proposal, 1, unit2);
    fill(proposed2011, 300);
    organ(proposal, {proposed2011});
    fill(planOf(QStringLiteral("2010"), last), 400);
    seed().commit();
    open();

    struct Case {
        const char* name;
        TStanDLevels levels;
        bool parents = false, hideZero = false, zmienione = false;
    };
    const std::vector<Case> cases = {
        {"the default levels", DefaultStanDLevels()},
        {"unit, task, section", levels({{skJB, 1}, {skZadanie, 2}, {skDzial, 3}})},
        {"task alone, zero rows hidden", levels({{skZadanie, 1}}), false, true},
        {"changed rows only", levels({{skZadanie, 1}, {skPar, 2}}), false, false, true},
        {"parent tasks", levels({{skZadanie, 1}, {skJB, 2}}), true},
        {"group and task", levels({{skGrPar, 1}, {skZadanie, 2}})},
        {"source and unit", levels({{skZF, 1}, {skJB, 2}})},
        {"no level", TStanDLevels{}},
    };
    for (const int at : {now, proposal}) {
        current(at);
        TdtmStanD& m = stanD();
        const bool budgetMode = m.BudgetMode();
        for (const Case& c : cases) {
            TStanDRequest r = request(c.levels);
            r.options.parentTasks = c.parents;
            r.options.hideZero = c.hideZero;
            r.options.zmienione = c.zmienione;
            r.options.plan1 = r.options.planPoZ = r.options.plan2 = budgetMode;
            r.options.planPoZDate = QDate(2010, 12, 31);
            ASSERT_TRUE(m.Refresh(r)) << c.name;
            const TFilterConditions& f = m.LastFilter();
            const TStanDStatement grouped = budgetMode ? BuildPBStatement(m.Context(), r.options, f.text, f.params)
                                                       : BuildKPStatement(m.Context(), r.options, f.text, f.params);
            data::QueryDataSet expected(dm->DB, grouped.text);
            for (auto it = grouped.params.cbegin(); it != grouped.params.cend(); ++it) expected.SetParam(it.key(), it.value());
            expected.Open();
            const QStringList amounts = budgetMode ? QStringList{QStringLiteral("TARVOR"), QStringLiteral("PLANUBR"), QStringLiteral("PLANUBRND"),
                                                                 QStringLiteral("PLANR_2")}
                                                   : QStringList{QStringLiteral("WARTOSC"), QStringLiteral("WPLAN")};
            const QStringList shown = everything(m.Grid(), amounts);
            EXPECT_EQ(shown.join(QLatin1Char('\n')).toStdString(), everything(expected, amounts).join(QLatin1Char('\n')).toStdString())
                << (budgetMode ? "budget: " : "change: ") << c.name;
            EXPECT_GT(shown.size(), 0) << c.name;
        }
        ReleaseDtmStanD();
    }
}

// Two versions of one task, and of its parent task, valid on the day after the resolution (written
// by another program or an exchange file; the register refuses them): the task's positions count
// once, under its latest version, whether the tasks are named by the grid (the task level), joined
// for a filter naming them, for the parent tasks or for the financing rows, in the rows, the totals
// and the print read by its statements. The figures by the test's own statements over the
// positions, without the tasks.
TEST_F(StanDFixture, ATaskWithTwoVersionsValidOnTheDayCountsItsPositionsOnce)
{
    const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
    const int now = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 2);
    TaskSpec t;
    t.idJb = seeded.unitAll;
    t.kod = QStringLiteral("OSW");
    t.nazwa = QStringLiteral("Oświata");
    t.zadLevel = 0;
    const int parent = AddTask(seed(), t);
    t.idZadania = parent;
    t.idZhist = 2;
    t.datahOd = QDate(2011, 1, 1);
    t.nazwa = QStringLiteral("Oświata i wychowanie");
    AddTask(seed(), t);
    t = TaskSpec{};
    t.idJb = seeded.unitAll;
    t.kod = QStringLiteral("SZ");
    t.nazwa = QStringLiteral("Szkoła");
    t.zadParent = parent;
    const int school = AddTask(seed(), t);
    t.idZadania = school;
    t.idZhist = 2;
    t.datahOd = QDate(2011, 1, 1);
    t.nazwa = QStringLiteral("Szkoła Podstawowa");
    AddTask(seed(), t);
    const int bg = AddFinancingSource(seed(), QStringLiteral("BG"));
    const int adopted = plan(budget);
    AddPositionSource(seed(), {position(adopted, 100, QStringLiteral("401"), school), school, bg, 100, QStringLiteral("2011")});
    position(adopted, 30, QStringLiteral("430"));
    const int change = plan(now, 1);
    AddPositionSource(seed(), {position(change, 7, QStringLiteral("401"), school), school, bg, 7, QStringLiteral("2011")});
    organ(now, {change});
    seed().commit();
    open();
    current(now);
    auto sum = [this](const QString& sql, const QVariantMap& p) { return dm->DB.scalar(sql, p).toDouble(); };
    const QVariantMap ids{{QStringLiteral("A"), adopted}, {QStringLiteral("C"), change}, {QStringLiteral("Z"), school}};
    const double plan = sum(QStringLiteral("SELECT SUM(WARTOSC) FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :A"), ids);
    const double planOfSchool = sum(QStringLiteral("SELECT SUM(WARTOSC) FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :A AND ID_ZADANIA = :Z"), ids);
    const double changed = sum(QStringLiteral("SELECT SUM(WARTOSC) FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :C"), ids);
    const double financed = sum(QStringLiteral("SELECT SUM(k.KWOTA) FROM PB_ZADANIA_K k JOIN PB_BUDZET_J_POZ p ON p.IDD = k.IDD WHERE p.IDSPRAW = :A"), ids);
    auto latest = [this](int task) {
        return dm->DB.scalar(QStringLiteral("SELECT FIRST 1 NAZWA FROM PB_ZADANIA WHERE ID_ZADANIA = :Z ORDER BY ID_ZHIST DESC"),
                             {{QStringLiteral("Z"), task}})
            .toString();
    };
    auto money = [](double v) { return QString::number(v, 'f', 2); };
    TdtmStanD& m = stanD();
    struct Case {
        const char* name;
        TStanDLevels levels;
        bool parents = false;
        QString lookup;  // the task's code in "Zadanie"
        QStringList expected;
        double plan, change;
    };
    const QString school2 = QStringLiteral("SZ|%1=%2;%3").arg(latest(school), money(planOfSchool), money(changed));
    const std::vector<Case> cases = {
        {"the task level", levels({{skZadanie, 1}}), false, {},
         {QStringLiteral("|=%1;0.00").arg(money(plan - planOfSchool)), school2}, plan, changed},
        {"a filter naming the task", levels({{skZadanie, 1}}), false, QStringLiteral("SZ"), {school2}, planOfSchool, changed},
        {"the parent tasks", levels({{skZadanie, 1}}), true, {},
         {QStringLiteral("OSW|%1=%2;%3").arg(latest(parent), money(planOfSchool), money(changed))}, planOfSchool, changed},
        {"the financing rows", levels({{skZF, 1}}), false, {},
         {QStringLiteral("brak źródła=0.00;0.00"), QStringLiteral("BG=%1;%2").arg(money(financed), money(changed))}, financed, changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TStanDRequest r = request(c.levels);
        r.options.parentTasks = c.parents;
        r.lookups[clZadanie] = c.lookup;
        ASSERT_TRUE(m.Refresh(r));
        const QStringList codes = c.levels[skZF] ? QStringList{QStringLiteral("KOD_ZRFIN")}
                                                 : QStringList{QStringLiteral("KOD_Z"), QStringLiteral("NAZWA_Z")};
        EXPECT_EQ(rows(m.qryKP, codes, {QStringLiteral("WPLAN"), QStringLiteral("WARTOSC")}), c.expected);
        EXPECT_DOUBLE_EQ(m.Totals.plan, c.plan);
        EXPECT_DOUBLE_EQ(m.Totals.zwiekszenie, c.change);
        // The print read by its statements: its total.
        if (c.parents) continue;  // the parent tasks print from the grid's statement in the window
        TStanDPrint print(m);
        print.TakeOver();
        print.Druk.ReadFromGrid = false;
        ASSERT_TRUE(print.Prepare(sourceDir() + QStringLiteral("/reports/"))) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        data::DataSet& all = print.Druk.LevelRows(0);
        EXPECT_DOUBLE_EQ(all.ValueAt(0, all.FieldByName("WPLAN").Index()).toDouble(), c.plan);
        EXPECT_DOUBLE_EQ(all.ValueAt(0, all.FieldByName("WARTOSC").Index()).toDouble(), c.change);
        print.Finish();
    }
}
