// The plan formulas of a year run together give what each gives run alone, on a small plan of 2012
// with versions in and out of each resolution and positions of every flow the formulas sum.

#include "multiyear/forecast/FormulaRunner.h"
#include "multiyear/forecast/PlanFormulas.h"
#include "platform/db/Connection.h"
#include "support/Builders.h"
#include "support/TestDatabase.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace tarvo::multiyear {
namespace {

class PlanFormulasDb : public ::testing::Test {
public:
    void SetUp() override
    {
        test::AddUnitType(*conn, QStringLiteral("TB"), QStringLiteral("budżetowa"), 1, 0);
        test::AddUnitType(*conn, QStringLiteral("TZ"), QStringLiteral("pozabudżetowa"), 1, 1);
        const int unit = test::AddUnit(*conn, {QStringLiteral("U1"), QStringLiteral("TB"), QStringLiteral("Urząd")});
        const int outside = test::AddUnit(*conn, {QStringLiteral("Z1"), QStringLiteral("TZ"), QStringLiteral("Zakład")});
        const auto resolution = [this](const char* nr, QDate d) {
            return test::AddResolution(*conn, {QStringLiteral("2012"), 9, QStringLiteral("PB"), 0, d, 1, QLatin1String(nr)});
        };
        prev = resolution("prev", QDate(2012, 1, 10));
        cur = resolution("cur", QDate(2012, 6, 1));
        late = resolution("late", QDate(2012, 10, 15));
        const int olderOrgan = test::AddOrganVersion(*conn, cur, QStringLiteral("2012"), 9);
        const int latestOrgan = test::AddOrganVersion(*conn, cur, QStringLiteral("2012"), 0, 2);

        // Positions: flow, chapter, paragraph, fourth digit.
        const struct { const char* flow; const char* rozdzial; const char* par; const char* par4; } positions[] = {
            {"D", "75615", "001", "0"}, {"D", "75615", "002", "0"}, {"D", "70005", "087", "0"}, {"W", "60016", "300", "0"},
            {"W", "75702", "802", "7"}, {"W", "75702", "802", "1"}, {"W", "75702", "801", "0"}, {"W", "75702", "811", "0"},
            {"W", "75018", "401", "0"}, {"W", "60016", "605", "0"}, {"R", "75702", "982", "0"}, {"P", "75702", "931", "0"},
            {"P", "75702", "955", "0"}, {"P", "75702", "957", "0"},
        };
        // Versions: unit, status, resolution, weight, organ plan (each position is its number times
        // the weight, with cents that a sum of doubles may round differently).
        const struct { int unit; int status; int resolution; double weight; int organ; } versions[] = {
            {unit, 9, prev, 1, 0},           // adopted before the resolution
            {unit, 1, cur, 100, latestOrgan},  // in the resolution's latest organ plan
            {unit, 9, cur, 10000, olderOrgan}, // in an older organ plan only
            {unit, 1, prev, 1e6, 0},           // a working version
            {outside, 9, prev, 1e6, 0},        // a unit outside the budget
            {unit, 0, late, 1e7, 0},           // after the resolution
            {unit, 9, 0, 1e8, latestOrgan},    // in the organ plan without a resolution of its own
        };
        for (const auto& v : versions) {
            const int plan = test::AddPlanVersion(*conn, {v.unit, QStringLiteral("2012"), v.status, 1, QStringLiteral("W"), v.resolution});
            if (v.organ) test::LinkOrganVersion(*conn, v.organ, plan);
            int n = 0;
            for (const auto& p : positions)
                test::AddPosition(*conn, {plan, 0, QStringLiteral("000"), QLatin1String(p.rozdzial), QLatin1String(p.par), QLatin1String(p.par4),
                                          ++n * v.weight + 0.07 * n, QLatin1String(p.flow)});
        }
        const struct { const char* flow; const char* kod; QStringList pars; } groups[] = {
            {"D", "DB00", {"001"}}, {"D", "DM00", {"002"}}, {"W", "B000", {"300", "802", "801", "811", "401"}},
            {"W", "B110", {"401"}}, {"W", "M000", {"605"}},
        };
        for (const auto& g : groups) {
            const int id = test::AddParagraphGroup(*conn, {QLatin1String(g.kod), QLatin1String(g.flow)});
            for (const QString& par : g.pars) test::AddGroupParagraph(*conn, id, par);
        }
        for (const char* par : {"087", "931", "955", "957"})
            test::AddParagraph(*conn, {QLatin1String(par), 0, QStringLiteral("x"), {}, QStringLiteral("D"), QDate(2000, 1, 1), QDate(2080, 12, 31)},
                               false);
        for (const char* par : {"802", "801", "811", "982"})
            test::AddParagraph(*conn, {QLatin1String(par), 0, QStringLiteral("x"), {}, QStringLiteral("W"), QDate(2000, 1, 1), QDate(2080, 12, 31)},
                               true);
        conn->commit();

        db::Statement st(*conn, QStringLiteral("SELECT ID, SQL FROM PB_S_WPF WHERE SQL IS NOT NULL ORDER BY KOLEJ"));
        st.execute();
        while (st.next()) stored.push_back({st.value(0).toString().trimmed(), st.value(1).toString()});
        st.close();
        conn->commit();
    }

    const TPlanFormula& item(const char* id) const
    {
        return *std::find_if(stored.begin(), stored.end(), [id](const TPlanFormula& f) { return f.itemId == QLatin1String(id); });
    }

    test::TestDatabase db;
    std::unique_ptr<db::Connection> conn = db.connect();
    int prev = 0, cur = 0, late = 0;
    std::vector<TPlanFormula> stored;
};

// Every stored plan formula, for resolutions before, at and after the organ plans and for a year
// without plans: the answers of the run together are those of each formula alone, most of them
// not zero, and the seeded ones that do not read the position's task share the read.
TEST_F(PlanFormulasDb, TogetherEachFormulaGivesWhatItGivesAlone)
{
    ASSERT_GE(stored.size(), 12u);
    int shared = 0;
    for (const TPlanFormula& f : stored) shared += IsSeededPlanFormula(f.text);
    EXPECT_GE(shared, 10);
    for (const TPlanFormula& f : stored)  // a formula that reads the position's task runs alone
        if (f.text.contains(QLatin1String("zad."))) EXPECT_FALSE(IsSeededPlanFormula(f.text)) << f.itemId.toStdString();
    const struct { int PlanFormulasDb::*resolution; QDate dataU; int rok; } cases[] = {
        {&PlanFormulasDb::cur, QDate(2012, 6, 1), 2012},
        {&PlanFormulasDb::prev, QDate(2012, 1, 10), 2012},
        {&PlanFormulasDb::late, QDate(2012, 10, 15), 2012},
        {&PlanFormulasDb::cur, QDate(2012, 6, 1), 2013},
    };
    int nonZero = 0;
    for (const auto& c : cases) {
        const TFormulaValues values{this->*c.resolution, c.dataU, c.rok};
        const std::vector<TFormulaResult> together = RunPlanFormulas(*conn, stored, values);
        ASSERT_EQ(together.size(), stored.size());
        for (size_t i = 0; i < stored.size(); ++i) {
            const TFormulaResult alone = TFormulaRunner::Run(*conn, stored[i].itemId, stored[i].text, values, TFormulaColumn::Plan);
            ASSERT_TRUE(alone.ok) << stored[i].itemId.toStdString() << ": " << alone.error.toStdString();
            EXPECT_TRUE(together[i].ok) << stored[i].itemId.toStdString();
            EXPECT_EQ(together[i].value.toString(), alone.value.toString()) << stored[i].itemId.toStdString() << " " << c.dataU.toString().toStdString()
                                                                             << " " << c.rok;
            nonZero += alone.value.toString() != QLatin1String("0.0000");
        }
    }
    EXPECT_GT(nonZero, 20);
}

// A user's own formula, a seeded text with a condition added, gives its own sum next to the seeded
// ones; one that is not a SELECT says so for its item alone, the others still answer.
TEST_F(PlanFormulasDb, AUsersOwnFormulaRunsAsWrittenBesideTheSeededOnes)
{
    const TFormulaValues values{cur, QDate(2012, 6, 1), 2012};
    const TPlanFormula seeded = item("B100");
    const TPlanFormula own{QStringLiteral("X100"), seeded.text + QStringLiteral(" and poz.PAR <> '401'")};
    const TPlanFormula wrong{QStringLiteral("X200"), QStringLiteral("select 1 as inna from rdb$database")};
    ASSERT_FALSE(IsSeededPlanFormula(own.text));
    const std::vector<TFormulaResult> r = RunPlanFormulas(*conn, {seeded, own, wrong, item("A110")}, values);
    ASSERT_EQ(r.size(), 4u);
    const auto alone = [&](const TPlanFormula& f) { return TFormulaRunner::Run(*conn, f.itemId, f.text, values, TFormulaColumn::Plan); };
    EXPECT_EQ(r[0].value.toString(), alone(seeded).value.toString());
    EXPECT_TRUE(r[1].ok);
    EXPECT_EQ(r[1].value.toString(), alone(own).value.toString());
    EXPECT_NE(r[1].value.toString(), r[0].value.toString());  // the position of 401 left out
    EXPECT_FALSE(r[2].ok);
    EXPECT_EQ(r[2].error, alone(wrong).error);
    EXPECT_TRUE(r[3].ok);
    EXPECT_EQ(r[3].value.toString(), alone(item("A110")).value.toString());
    EXPECT_NE(r[3].value.toString(), QStringLiteral("0.0000"));
}

}  // namespace
}  // namespace tarvo::multiyear
