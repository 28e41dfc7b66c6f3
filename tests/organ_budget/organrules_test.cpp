// Rules of the organ budget without a database: statements held as lines, lists bound as
// parameters, the version filters, the calculated columns of the aggregated plan and the verdict
// of the verification.

#include "organ_budget/resolutions/KontrolaB.h"
#include "organ_budget/SqlLines.h"
#include "organ_budget/plan/dtmBudzetO.h"

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::organ_budget;

namespace {

Decimal money(const char* text) { return *Decimal::parse(QLatin1String(text), 4); }

}  // namespace

TEST(SqlLines, FindsReplacesAndDropsLinesByTheirWords)
{
    TSqlLines sql{QStringLiteral("SELECT a, b "), QStringLiteral("FROM T "), QStringLiteral("WHERE x = :ID_UCHWALY "),
                  QStringLiteral(" AND (0=:IsFTypyJ OR t.TYP IN (:filtrTypyJ) ) "), QStringLiteral("GROUP BY a, b "),
                  QStringLiteral("ORDER BY a ")};
    EXPECT_EQ(sql.Find(QStringLiteral("group")), 4);
    EXPECT_EQ(sql.Find(QStringLiteral("ORDER BY")), 5);
    EXPECT_EQ(sql.Find(QStringLiteral(":ID_UCHWALY")), 2);
    EXPECT_EQ(sql.Find(QStringLiteral(":ID")), -1);       // a parameter matches whole
    EXPECT_EQ(sql.Find(QStringLiteral("GROUP ORDER")), -1);  // every word on one line
    EXPECT_EQ(sql.Find(QStringLiteral("FROM"), 2), -1);    // from the given line on
    EXPECT_EQ(sql.Find(QStringLiteral("TY")), -1);         // not part of a longer name
    EXPECT_TRUE(sql.Replace(QStringLiteral(":IsFTypyJ"), QStringLiteral(" AND 1=1 ")));
    EXPECT_EQ(sql.Line(3), QStringLiteral(" AND 1=1 "));
    sql.InsertBefore(QStringLiteral("GROUP"), {QStringLiteral(" AND y = 1 ")});
    EXPECT_EQ(sql.Line(4), QStringLiteral(" AND y = 1 "));
    EXPECT_TRUE(sql.Drop(QStringLiteral("ORDER")));
    EXPECT_FALSE(sql.Drop(QStringLiteral("ORDER")));
    EXPECT_EQ(sql.Count(), 6);
    EXPECT_TRUE(sql.Text().endsWith(QStringLiteral("GROUP BY a, b ")));
}

TEST(SqlLines, ListsAreBoundInChunksOfAtMost1500)
{
    struct Case {
        int count;
        int chunks;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{1500, 1}, Case{1501, 2}, Case{3200, 3}}) {
        std::vector<int> ids;
        for (int i = 0; i < c.count; ++i) ids.push_back(900000 + i);
        const TBoundList l = BindIds(QStringLiteral("bj.IDSPRAW"), ids, QStringLiteral("IDS"));
        SCOPED_TRACE(c.count);
        EXPECT_EQ(l.params.size(), c.count);
        EXPECT_EQ(int(l.condition.count(QStringLiteral(" IN ("))), c.chunks);
        if (c.count == 0) {
            EXPECT_EQ(l.condition, QStringLiteral("(1=0)"));
        } else {
            EXPECT_EQ(l.params.value(QStringLiteral("IDS_0")).toInt(), 900000);
            EXPECT_FALSE(l.condition.contains(QStringLiteral("900000")));  // values travel as parameters only
        }
    }
}

TEST(BudzetORules, StatusTextsAndTheVersionFilter)
{
    EXPECT_EQ(BudzetOStatusText(0), QStringLiteral("ostateczna"));
    EXPECT_EQ(BudzetOStatusText(1), QStringLiteral("robocza"));
    EXPECT_EQ(BudzetOStatusText(9), QStringLiteral("uchwalona"));
    EXPECT_EQ(BudzetOStatusText(10), QStringLiteral("robocza archiwalna"));
    EXPECT_EQ(BudzetOStatusText(2), QString());
    EXPECT_EQ(BudzetOStatusText(QVariant()), QString());

    const quint16 all = VersionStatusSet(true, true, true);
    const quint16 noArchive = VersionStatusSet(true, true, false);
    const QVariant approved = QDate(2011, 2, 1), open;
    struct Case {
        int status;
        QVariant zatw;
        quint16 set;
        TApprovalChoice choice;
        bool shown;
    };
    const Case cases[] = {
        {0, open, all, TApprovalChoice::All, true},       {9, open, VersionStatusSet(true, false, false), TApprovalChoice::All, true},
        {10, open, noArchive, TApprovalChoice::All, false}, {10, open, all, TApprovalChoice::All, true},
        {1, open, all, TApprovalChoice::Approved, false},   {1, approved, all, TApprovalChoice::Approved, true},
        {1, approved, all, TApprovalChoice::NotApproved, false}, {16, open, 0xFFFF, TApprovalChoice::All, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(VersionPasses(c.status, c.zatw, c.set, c.choice), c.shown);
    }
}

TEST(BudzetORules, CalculatedColumnsOfAnAggregatedRow)
{
    TCalcOptions change;
    change.currentUchwala = 7;
    // +100 and -40 on positions of 1000 before.
    TPlanRowFigures up = CalcPlanRow(money("1000"), money("100"), std::nullopt, std::nullopt, std::nullopt, change);
    EXPECT_EQ(*up.zwiekszenie, money("100"));
    EXPECT_EQ(*up.zmniejszenie, money("0"));
    EXPECT_DOUBLE_EQ(*up.zP, 10.0);
    EXPECT_EQ(*up.planZm, money("1100"));
    TPlanRowFigures down = CalcPlanRow(money("1000"), money("-40"), std::nullopt, std::nullopt, std::nullopt, change);
    EXPECT_EQ(*down.zwiekszenie, money("0"));
    EXPECT_EQ(*down.zmniejszenie, money("40"));
    EXPECT_DOUBLE_EQ(*down.zP, 4.0);
    EXPECT_EQ(*down.planZm, money("960"));
    EXPECT_FALSE(down.plan);

    // A divisor of 0 leaves its ratio empty.
    TPlanRowFigures none = CalcPlanRow(std::nullopt, money("50"), money("0"), std::nullopt, std::nullopt, change);
    EXPECT_FALSE(none.zP);
    EXPECT_FALSE(none.uB);
    EXPECT_FALSE(none.wykP);
    EXPECT_EQ(*none.planZm, money("50"));
    TPlanRowFigures ratios = CalcPlanRow(money("100"), money("50"), money("300"), money("75"), std::nullopt, change);
    EXPECT_DOUBLE_EQ(*ratios.uB, 50.0);
    EXPECT_DOUBLE_EQ(*ratios.wykP, 200.0);

    // A budget resolution shows its own sum as the plan.
    TCalcOptions plan;
    plan.planResolution = true;
    TPlanRowFigures pb = CalcPlanRow(std::nullopt, money("250.5"), std::nullopt, std::nullopt, std::nullopt, plan);
    EXPECT_EQ(*pb.plan, money("250.5"));

    // Report rows of another resolution keep no increase or decrease.
    TPlanRowFigures other = CalcPlanRow(money("10"), money("5"), std::nullopt, std::nullopt, 8, change);
    EXPECT_EQ(*other.zwiekszenie, money("0"));
    TPlanRowFigures own = CalcPlanRow(money("10"), money("5"), std::nullopt, std::nullopt, 7, change);
    EXPECT_EQ(*own.zwiekszenie, money("5"));
    // Its amount is inside the plan before already: the plan after it is the plan before, and
    // the ratios to last year and to the execution are of that plan.
    EXPECT_EQ(*own.planZm, money("15"));
    EXPECT_EQ(*other.planZm, money("10"));
    EXPECT_DOUBLE_EQ(*CalcPlanRow(money("10"), money("5"), money("20"), money("40"), 8, change).uB, 50.0);
    EXPECT_DOUBLE_EQ(*CalcPlanRow(money("10"), money("5"), money("20"), money("40"), 8, change).wykP, 25.0);
    // The executive layout counts the changes of its resolutions, which stand beside the plan
    // before the base resolution: theirs move the plan.
    change.countsResolution = [](int id) { return id == 8; };
    EXPECT_EQ(*CalcPlanRow(money("10"), money("5"), std::nullopt, std::nullopt, 8, change).zwiekszenie, money("5"));
    EXPECT_EQ(*CalcPlanRow(money("10"), money("5"), std::nullopt, std::nullopt, 8, change).planZm, money("15"));
}

TEST(KontrolaRules, VerdictByTheExactDifference)
{
    struct Case {
        const char *pWb, *pDb, *nws;
        const char* sign;
        bool met;
    };
    const Case cases[] = {
        {"0", "0", "0", "=", true},
        {"100", "80", "30", "<", true},
        {"110.01", "80", "30", ">", false},  // one grosz over
        {"110", "80", "30", "=", true},
        // Sums that a double would not add exactly.
        {"0.3", "0.1", "0.2", "=", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWb);
        const TKontrolaVerdict v = KontrolaVerdict(money(c.pWb), money(c.pDb), money(c.nws));
        EXPECT_EQ(v.sign, QLatin1String(c.sign));
        EXPECT_EQ(v.met, c.met);
        EXPECT_EQ(v.verdict, c.met ? kLimitMet : kLimitNotMet);
    }
    const TKontrolaVerdict v = KontrolaVerdict(money("100"), money("80"), money("30"));
    EXPECT_EQ(v.formula, QStringLiteral("  100,00 <    80,00 +    30,00"));
    EXPECT_EQ(NumberText(money("1234567.891")), QStringLiteral("1 234 567,89"));
    EXPECT_EQ(KontrolaRefusal(0, 5), kNoFinalVersion);
    EXPECT_EQ(KontrolaRefusal(3, 0), kNoResolution);
    EXPECT_EQ(KontrolaRefusal(3, 5), QString());
}
