// The request print's positions on the unit plan seed: one row per position, the task version
// valid on the request date, and a position whose task expired before that date still printed.
#include "support/UnitPlanFixture.h"

#include "unit_budget/print/WnioskiDrukSql.h"

#include "platform/db/Connection.h"

#include <gtest/gtest.h>

namespace tarvo::test {
namespace {

using namespace unit_budget;

class RequestPrintDb : public UnitPlanDbFixture {};

TEST_F(RequestPrintDb, PositionsKeepAnExpiredTaskAndTakeTheValidTaskVersion)
{
    db::Connection& c = seed();
    AddPosition(c, {.idSpraw = plan.requestOpenV1, .idZadania = plan.taskExpired, .dzial = "600", .rozdzial = "60016",
                    .par = "427", .wartosc = 40},
                QStringLiteral("PB_WNIOSEK_J_POZ"));
    AddPosition(c, {.idSpraw = plan.requestOpenV1, .dzial = "801", .rozdzial = "80101", .par = "421", .wartosc = -10},
                QStringLiteral("PB_WNIOSEK_J_POZ"));
    // Its only version ends before the request date.
    c.execute("UPDATE PB_ZADANIA SET DATAH_DO = :D WHERE ID_ZADANIA = :Z", {{"D", QDate(2010, 6, 30)}, {"Z", plan.taskExpired}});
    c.commit();

    TWnioskiDrukOptions o;
    o.flows = RequestKindFlows(3);
    o.idSpraw = plan.requestOpenV1;
    o.idJb = plan.unitPlan;
    const TSqlText q = RequestPositionsQuery(o);
    EXPECT_FALSE(q.sql.contains("DATAH_OD is null"));
    db::Statement st(c, q.sql);
    st.bindAll(q.params);
    st.execute();
    QMap<QString, QVariant> byPar;
    int rows = 0;
    while (st.next()) {
        ++rows;
        byPar[st.value("PAR").toString()] = st.value("NAZWA");
    }
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(byPar.value("430").toString(), "Remonty dróg");  // the version valid on 2011-02-15
    ASSERT_TRUE(byPar.contains("427"));                         // expired task: printed without its name
    EXPECT_TRUE(byPar.value("427").isNull());
    EXPECT_TRUE(byPar.contains("421"));

    // A budget part restricts through a bound value.
    o.typPG = "G";
    const TSqlText g = RequestPositionsQuery(o);
    EXPECT_EQ(g.params.value("TYP_PG").toString(), "G");
    EXPECT_FALSE(g.sql.contains("'G'"));
    db::Statement sg(c, g.sql);
    sg.bindAll(g.params);
    sg.execute();
}

TEST(RequestPrintKinds, FlowsAndTheUnitTypeItem)
{
    EXPECT_EQ(RequestKindFlows(0), "D");
    EXPECT_EQ(RequestKindFlows(3), "SDW");
    EXPECT_EQ(RequestKindFlows(4), "PR");
    EXPECT_EQ(RequestKindFlows(6), "SDW");
    const QStringList k = RequestKinds("Szkoły");
    EXPECT_EQ(k.size(), 5);
    EXPECT_EQ(k[3], "Szkoły");
}

}  // namespace
}  // namespace tarvo::test
