// Two desks on the forecast window's other saves: a version's number and years ("Edytuj"), an
// item's formula and a set's group-indicator cells. This desk has read what it edits, the other
// desk commits a change, then this desk stores: the other desk's change stays and this desk's is
// written, or this desk is refused with the changed-rows message and nothing is written. On the
// embedded engine and through the test run's server.

#include "multiyear/forecast/WpfFixture.h"

#include "multiyear/forecast/WpfWindowWork.h"
#include "multiyear/groupindicators/dtmWskGrupowe.h"
#include "platform/data/LoadedRows.h"
#include "support/Desks.h"

namespace tarvo::test {
namespace {

using namespace multiyear;

QString q(const char* t) { return QString::fromUtf8(t); }

class WpfDesks : public WpfDb, public ::testing::WithParamInterface<DeskLink> {
protected:
    void SetUp() override
    {
        if (GetParam() == DeskLink::Server && !throughServer()) GTEST_SKIP() << kNoServer;
    }
    QString read(db::Connection& c, const char* sql, const QVariantMap& params = {})
    {
        const QVariant v = c.scalar(QLatin1String(sql), params);
        c.commit();
        return v.toString().trimmed();
    }
};

INSTANTIATE_TEST_SUITE_P(Desks, WpfDesks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return DeskLinkName(info.param); });

}  // namespace

TEST_P(WpfDesks, AVersionsFieldsAndAFormulaKeepTheOtherDesksChangeOrAreRefused)
{
    year(q("2011"));
    const int u = forecastResolution();
    const int v = AddForecastVersion(seed(), {u, 1, q("2011"), q("2011"), q("2014")});
    seed().commit();
    core::TdtmMain& m = start(u);
    auto other = desk();
    const QVariantMap key{{q("V"), v}};
    const auto shown = [&] {
        db::Statement st(m.DB, q("SELECT NR, ROK_OD, ROK_DO FROM PB_WPF_PROG WHERE ID_WPF_PROG = :V"));
        st.bind(q("V"), v);
        st.execute();
        st.next();
        const TWpfVersionShown s{st.value(0), st.value(1), st.value(2)};
        st.close();
        m.DB.commit();
        return s;
    };

    // The other desk renames the version; this desk, which showed the old name, shortens it.
    TWpfVersionShown before = shown();
    other->execute(q("UPDATE PB_WPF_PROG SET NR = 'Nazwa B' WHERE ID_WPF_PROG = :V"), key);
    other->commit();
    EXPECT_EQ(ChangeWpfVersion(m.DB, v, before.nr.toString().trimmed(), q("2011"), q("2013"), 7, QDate(2011, 5, 1), before), QString());
    EXPECT_EQ(read(*other, "SELECT TRIM(NR) || '|' || ROK_DO FROM PB_WPF_PROG WHERE ID_WPF_PROG = :V", key), q("Nazwa B|2013"));
    // Both rename it: refused, the other desk's name stays.
    before = shown();
    other->execute(q("UPDATE PB_WPF_PROG SET NR = 'Nazwa C' WHERE ID_WPF_PROG = :V"), key);
    other->commit();
    EXPECT_EQ(ChangeWpfVersion(m.DB, v, q("Nazwa A"), q("2011"), q("2013"), 7, QDate(2011, 5, 1), before), data::kRowsChangedMessage);
    EXPECT_EQ(read(*other, "SELECT TRIM(NR) FROM PB_WPF_PROG WHERE ID_WPF_PROG = :V", key), q("Nazwa C"));

    // A formula: stored over the text shown, refused over a text the other desk stored since.
    const QString formula = q("select 1 as wartosc from rdb$database");
    const QVariant seeded = m.DB.scalar(q("SELECT SQLJST FROM PB_S_WPF WHERE ID = 'A110'"));
    m.DB.commit();
    EXPECT_EQ(StoreItemFormula(m.DB, q("A110"), q("SQLJST"), formula, seeded), QString());
    other->execute(q("UPDATE PB_S_WPF SET SQLJST = 'select 2 as wartosc from rdb$database' WHERE ID = 'A110'"));
    other->commit();
    EXPECT_EQ(StoreItemFormula(m.DB, q("A110"), q("SQLJST"), q("select 3 as wartosc from rdb$database"), QVariant(formula)),
              data::kRowsChangedMessage);
    EXPECT_EQ(read(*other, "SELECT SQLJST FROM PB_S_WPF WHERE ID = 'A110'"), q("select 2 as wartosc from rdb$database"));
    other->close();
}

// A set's cells: A110 2013 and B110 2013 assigned to the first indicator when this desk read the set.
TEST_P(WpfDesks, ASetsCellsKeepTheOtherDesksAssignmentsOrAreRefused)
{
    struct Case {
        const char* name;
        const char* otherSql;  // :Z the set, :G2 the second indicator
        std::vector<std::pair<const char*, int>> mine;  // this desk's cells of 2013-2015 as "item" and year, first indicator
        bool refused;
        const char* after;  // item:year:indicator (1 or 2) of the set
    } cases[] = {
        {"a cell this desk read and kept, another cell added here",
         "UPDATE PB_WPF_WSKAZNIKI_W_GRUPIE SET ID_WG = :G2 WHERE ID_ZW = :Z AND ID_POZ_WPF = 'A110'", {{"A110", 2013}, {"B110", 2013}, {"B110", 2014}},
         false, "A110:2013:2 B110:2013:1 B110:2014:1"},
        {"a cell the other desk added, another removed here",
         "INSERT INTO PB_WPF_WSKAZNIKI_W_GRUPIE (ID_WWG, ID_ZW, ID_WG, ID_POZ_WPF, ROK) VALUES (0, :Z, :G2, 'B110', '2015')", {{"A110", 2013}}, false,
         "A110:2013:1 B110:2015:2"},
        {"a cell changed there, removed here", "UPDATE PB_WPF_WSKAZNIKI_W_GRUPIE SET ID_WG = :G2 WHERE ID_ZW = :Z AND ID_POZ_WPF = 'A110'",
         {{"B110", 2013}}, true, "A110:2013:2 B110:2013:1"},
        {"a cell added on both", "INSERT INTO PB_WPF_WSKAZNIKI_W_GRUPIE (ID_WWG, ID_ZW, ID_WG, ID_POZ_WPF, ROK) VALUES (0, :Z, :G2, 'B110', '2015')",
         {{"A110", 2013}, {"B110", 2013}, {"B110", 2015}}, true, "A110:2013:1 B110:2013:1 B110:2015:2"},
    };
    year(q("2011"));
    std::vector<std::tuple<int, int, int>> sets;  // set, first and second indicator
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int z = AddIndicatorSet(seed(), QStringLiteral("Z%1").arg(i), q("2012"));
        const int g1 = AddGroupIndicator(seed(), z, q("PKB"), 104.8);
        const int g2 = AddGroupIndicator(seed(), z, q("CPI"), 102.5);
        AddGroupAssignment(seed(), z, g1, q("A110"), q("2013"));
        AddGroupAssignment(seed(), z, g1, q("B110"), q("2013"));
        sets.emplace_back(z, g1, g2);
    }
    core::TdtmMain& main = start(0);
    TdtmWskGrupowe m(main, 2012);
    m.Open();
    auto other = desk();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto [z, g1, g2] = sets[i];
        ASSERT_EQ(m.Assignments(z).size(), 2u);
        main.DB.commit();
        other->execute(QLatin1String(c.otherSql), {{q("Z"), z}, {q("G2"), g2}});
        other->commit();
        std::vector<TGroupCell> cells;
        for (const auto& [item, year] : c.mine) cells.push_back({QLatin1String(item), year, g1});
        dialogs.clear();
        EXPECT_EQ(m.SaveAssignments(z, 2013, 2015, cells), !c.refused);
        EXPECT_EQ(dialogs.texts(), c.refused ? QStringList{data::kRowsChangedMessage} : QStringList{});
        const QString after = read(*other,
                                   "SELECT LIST(x, ' ') FROM (SELECT TRIM(ID_POZ_WPF) || ':' || ROK || ':' || IIF(ID_WG = :G1, 1, 2) x"
                                   " FROM PB_WPF_WSKAZNIKI_W_GRUPIE WHERE ID_ZW = :Z ORDER BY ID_POZ_WPF, ROK)",
                                   {{q("Z"), z}, {q("G1"), g1}});
        EXPECT_EQ(after, QLatin1String(c.after));
    }
    other->close();
}

}  // namespace tarvo::test
