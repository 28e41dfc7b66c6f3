// The group indicators' data on a real database: a new set with its two starting indicators, the
// deletions with the rows that go with them, the storing of a set's assignments, and another
// workstation's lock refusing each change with nothing changed.

#include "multiyear/groupindicators/dtmWskGrupowe.h"

#include "core/SqlRoutines.h"
#include "core/mainwindow/dmMain.h"
#include "platform/data/DataError.h"
#include "support/Builders.h"
#include "support/MainModule.h"

namespace tarvo::test {
namespace {

using namespace multiyear;

// Exercises the group indicators' data module on a real database. Each test seeds its rows first
// and opens the module afterwards, then changes data through the module's datasets or
// SaveAssignments. Results are read back over a separate connection, so a check on stored rows
// passes only for committed work. Refusals are seen as dialog texts, which the tests compare or
// expect to be empty.
QString q(const char* t) { return QString::fromUtf8(t); }

class WskGrupoweDb : public MainDbFixture {
protected:
    TdtmWskGrupowe& open(int firstYear = 2012)
    {
        dm = connect();
        EXPECT_TRUE(dm);
        module = std::make_unique<TdtmWskGrupowe>(*dm, firstYear);
        module->Open();
        return *module;
    }
    // What another workstation reads: the rows of a query, one "a|b|..." text each.
    QStringList rows(const char* sql)
    {
        // A new connection for each query, with a transaction that starts after the change under
        // test, so it cannot see the module's uncommitted rows.
        auto other = desk();
        db::Statement st(*other, q(sql));
        st.execute();
        QStringList out;
        while (st.next()) {
            QStringList cols;
            // Trimmed so that the padding of fixed-width columns does not enter the comparison. A
            // null reads as an empty text.
            for (int i = 0; i < st.columnCount(); ++i) cols << st.value(i).toString().trimmed();
            out << cols.join(QLatin1Char('|'));
        }
        other->rollback();
        other->close();
        return out;
    }
    // A query without rows also gives 0, since value(0) then returns an empty string.
    int count(const char* sql) { return rows(sql).value(0).toInt(); }

    // The module works on this object by reference, so it is declared first and destroyed last.
    std::unique_ptr<core::TdtmMain> dm;
    std::unique_ptr<TdtmWskGrupowe> module;
};

TEST_F(WskGrupoweDb, ANewSetHoldsExactlyTheTwoStartingIndicatorsAndBecomesCurrent)
{
    const int earlier = AddIndicatorSet(seed(), q("Zestaw B"), q("2011"));
    AddGroupIndicator(seed(), earlier, q("Stary"), 101);
    TdtmWskGrupowe& m = open(2012);
    data::QueryDataSet& sets = m.qryPB_WPF_ZESTAWY_WSK;
    sets.Append();
    sets.FieldByName(q("NAZWA_ZESTAWU")).SetValue(q("Zestaw A"));
    // The post is the only call made: the two starting indicators, the year and the commit must
    // all come from it.
    sets.Post();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(q("|")).toStdString();
    const int id = m.CurrentSet();
    ASSERT_GT(id, earlier);
    EXPECT_EQ(sets.FieldByName(q("NAZWA_ZESTAWU")).AsString(), q("Zestaw A"));
    // Committed, with the first year of the forecast; the indicators shown under it.
    EXPECT_EQ(rows("SELECT NAZWA_ZESTAWU, ROK FROM PB_WPF_ZESTAWY_WSK ORDER BY NAZWA_ZESTAWU"),
              (QStringList{q("Zestaw A|2012"), q("Zestaw B|2011")}));
    // Ordered by key, so the sequence of creation is checked as well. The 2012 in both names is
    // the first year given to open().
    EXPECT_EQ(rows("SELECT g.NAZWA_WSKAZNIKA, g.WARTOSC_WSKAZNIKA FROM PB_WPF_WSKAZNIK_GRUPOWY g"
                   " JOIN PB_WPF_ZESTAWY_WSK z ON z.ID_ZW = g.ID_ZW WHERE z.NAZWA_ZESTAWU = 'Zestaw A' ORDER BY g.ID_WG"),
              (QStringList{q("Wskaźnik PKB 2012|104.8"), q("Wskaźnik CPI 2012|102.5")}));
    EXPECT_EQ(m.qryPB_WPF_WSKAZNIK_GRUPOWY.RecordCount(), 2);
    // The list follows the set asked for, not the current one: the earlier set still has its
    // single indicator.
    EXPECT_EQ(m.GroupList(id).size(), 2u);
    EXPECT_EQ(m.GroupList(earlier).size(), 1u);
    // A set's name edited is committed at its post.
    sets.Edit();
    sets.FieldByName(q("NAZWA_ZESTAWU")).SetValue(q("Zestaw A2"));
    sets.Post();
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_WPF_ZESTAWY_WSK WHERE NAZWA_ZESTAWU = 'Zestaw A2'"), 1);
}

TEST_F(WskGrupoweDb, SavingReplacesOnlyThatSetsAssignmentsOfTheOpenYears)
{
    // Both sets assign A110 in 2013. A save that deleted by item and year without the set would
    // take the second set's row too.
    const int z1 = AddIndicatorSet(seed(), q("Z1"), q("2012"));
    const int g1 = AddGroupIndicator(seed(), z1, q("PKB"), 104.8);
    const int z2 = AddIndicatorSet(seed(), q("Z2"), q("2012"));
    const int g2 = AddGroupIndicator(seed(), z2, q("CPI"), 102.5);
    AddGroupAssignment(seed(), z1, g1, q("A110"), q("2013"));
    AddGroupAssignment(seed(), z1, g1, q("A110"), q("2040"));  // a set made over a longer horizon
    AddGroupAssignment(seed(), z2, g2, q("A110"), q("2013"));
    TdtmWskGrupowe& m = open(2012);

    // The cells of a 2012-2015 forecast: the 2040 assignment has no cell.
    TWskGrupoweGrid grid;
    std::vector<TWpfItem> items(2);
    items[0].id = q("A110");
    items[1].id = q("B110");
    grid.BuildGroupGrid(items, 2012, 2015, 100);
    grid.ApplySetAssignments(m.Assignments(z1));
    EXPECT_EQ(grid.GroupCells(), std::vector<TGroupCell>{(TGroupCell{q("A110"), 2013, g1})});
    EXPECT_DOUBLE_EQ(double(grid.Value(0, 2013)), 104.8);
    // Row 0 is A110: its only group cell goes back to the global value, so it is missing from what
    // is saved. The next call puts B110, row 1, into the group for 2014 and 2015.
    grid.SetGlobal({0, 0, 2013, 2013}, true);
    grid.AssignGroup({1, 1, 2014, 2015}, g1, 104.8, true);
    // The years bound what is replaced. A110 of 2013 goes and two B110 rows come, while the 2040
    // row lies outside the range and Z2 is another set: 1 + 2 + 1 = 4 rows.
    ASSERT_TRUE(m.SaveAssignments(z1, 2013, 2015, grid.GroupCells()));
    EXPECT_EQ(rows("SELECT ID_ZW, ID_WG, ID_POZ_WPF, ROK FROM PB_WPF_WSKAZNIKI_W_GRUPIE ORDER BY ID_ZW, ID_POZ_WPF, ROK"),
              (QStringList{QStringLiteral("%1|%2|A110|2040").arg(z1).arg(g1), QStringLiteral("%1|%2|B110|2014").arg(z1).arg(g1),
                           QStringLiteral("%1|%2|B110|2015").arg(z1).arg(g1), QStringLiteral("%1|%2|A110|2013").arg(z2).arg(g2)}));
    // Saved again unchanged: the same rows.
    ASSERT_TRUE(m.SaveAssignments(z1, 2013, 2015, grid.GroupCells()));
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_WPF_WSKAZNIKI_W_GRUPIE"), 4);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(q("|")).toStdString();
}

TEST_F(WskGrupoweDb, DeletionsTakeTheirAssignmentsAndLeaveTheForecastsIndicators)
{
    year(q("2012"));
    const int z1 = AddIndicatorSet(seed(), q("Z1"), q("2012"));
    const int g1 = AddGroupIndicator(seed(), z1, q("PKB"), 104.8);
    const int g2 = AddGroupIndicator(seed(), z1, q("CPI"), 102.5);
    const int z2 = AddIndicatorSet(seed(), q("Z2"), q("2012"));
    const int g3 = AddGroupIndicator(seed(), z2, q("Inny"), 99);
    AddGroupAssignment(seed(), z1, g1, q("A110"), q("2013"));
    AddGroupAssignment(seed(), z1, g2, q("A110"), q("2014"));
    AddGroupAssignment(seed(), z2, g3, q("B110"), q("2013"));
    const int version = AddForecastVersion(seed(), {0, 1, q("2012"), q("2012"), q("2015")});
    const int position = AddForecastPosition(seed(), version, q("A110"));
    // The forecast holds its own copy of the value, with the group's key as the attribute. The
    // checks below expect both to outlive the group.
    AddForecastIndicator(seed(), position, q("2013"), 104.8, g1);
    TdtmWskGrupowe& m = open(2012);

    // The indicator: its assignments go, the other's stay, the forecast keeps value and attribute.
    data::QueryDataSet& sets = m.qryPB_WPF_ZESTAWY_WSK;
    // The set is located first because the indicators' dataset shows those of the current set; g1
    // could not be found under Z2.
    ASSERT_TRUE(sets.Locate(q("ID_ZW"), z1));
    ASSERT_TRUE(m.qryPB_WPF_WSKAZNIK_GRUPOWY.Locate(q("ID_WG"), g1));
    m.qryPB_WPF_WSKAZNIK_GRUPOWY.Delete();
    EXPECT_EQ(rows("SELECT ID_WG, ID_POZ_WPF, ROK FROM PB_WPF_WSKAZNIKI_W_GRUPIE ORDER BY ID_WG"),
              (QStringList{QStringLiteral("%1|A110|2014").arg(g2), QStringLiteral("%1|B110|2013").arg(g3)}));
    EXPECT_EQ(rows("SELECT WARTOSC, ATTR FROM PB_WPF_PROG_WSK"), QStringList{QStringLiteral("104.8|%1").arg(g1)});
    // Z1 had two indicators and one is left. Z2's indicator is not counted, as the dataset holds
    // the current set alone.
    EXPECT_EQ(m.qryPB_WPF_WSKAZNIK_GRUPOWY.RecordCount(), 1);

    // The set: its indicators and assignments go with it, the other set's stay.
    ASSERT_TRUE(sets.Locate(q("ID_ZW"), z1));
    // Deletes the current record, hence the Locate before it. No call removes the set's indicators
    // or assignments separately.
    sets.Delete();
    EXPECT_EQ(rows("SELECT ID_ZW FROM PB_WPF_ZESTAWY_WSK"), QStringList{QString::number(z2)});
    EXPECT_EQ(rows("SELECT ID_WG FROM PB_WPF_WSKAZNIK_GRUPOWY"), QStringList{QString::number(g3)});
    EXPECT_EQ(rows("SELECT ID_WG FROM PB_WPF_WSKAZNIKI_W_GRUPIE"), QStringList{QString::number(g3)});
    EXPECT_EQ(rows("SELECT WARTOSC, ATTR FROM PB_WPF_PROG_WSK"), QStringList{QStringLiteral("104.8|%1").arg(g1)});
}

TEST_F(WskGrupoweDb, AnotherDesksLockOnTheSetRefusesEachChangeWithNothingChanged)
{
    const int z1 = AddIndicatorSet(seed(), q("Z1"), q("2012"));
    const int g1 = AddGroupIndicator(seed(), z1, q("PKB"), 104.8);
    AddGroupAssignment(seed(), z1, g1, q("A110"), q("2013"));
    // The name, one indicator and one assignment: a change in any of the three tables alters this
    // single row.
    const QStringList before{q("Z1|1|1")};
    const char* state = "SELECT z.NAZWA_ZESTAWU, (SELECT COUNT(*) FROM PB_WPF_WSKAZNIK_GRUPOWY g WHERE g.ID_ZW = z.ID_ZW),"
                        " (SELECT COUNT(*) FROM PB_WPF_WSKAZNIKI_W_GRUPIE a WHERE a.ID_ZW = z.ID_ZW) FROM PB_WPF_ZESTAWY_WSK z";
    TdtmWskGrupowe& m = open(2012);
    data::QueryDataSet& sets = m.qryPB_WPF_ZESTAWY_WSK;
    // Three ways to change a set. Editing is refused already at Edit, before anything is typed,
    // whereas SaveAssignments reports the refusal by returning false.
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"edit the name", [&] { sets.Edit(); }},
        {"delete the set", [&] { sets.Delete(); }},
        {"store the assignments", [&] { EXPECT_FALSE(m.SaveAssignments(z1, 2013, 2015, {{q("B110"), 2014, g1}})); }},
    };
    for (const auto& c : cases) {
        auto other = desk();
        // Writes the name over itself: the data stays equal, but the uncommitted update holds the
        // row against other writers until the rollback. The connection must therefore stay open
        // while the change is tried.
        other->execute(q("UPDATE PB_WPF_ZESTAWY_WSK SET NAZWA_ZESTAWU = NAZWA_ZESTAWU WHERE ID_ZW = :Z"), {{q("Z"), z1}});
        // Cleared for each case, so that the single message expected below belongs to this change.
        dialogs.clear();
        ASSERT_TRUE(sets.Locate(q("ID_ZW"), z1));
        // A refused dataset operation may leave by Abort after its message was shown. It is caught
        // here so the checks still run; any other exception fails the test.
        try {
            c.change();
        } catch (const data::Abort&) {
        }
        EXPECT_EQ(dialogs.texts().filter(core::kLockMessage).size(), 1) << c.name << ": " << dialogs.texts().join(q("|")).toStdString();
        // A refusal must not leave the dataset in an editing state, or the next case would start
        // from a half-open record.
        EXPECT_EQ(sets.State(), data::DataSetState::Browse) << c.name;
        // Releases the row before the state is read and the next case begins.
        other->rollback();
        other->close();
        EXPECT_EQ(rows(state), before) << c.name;
        EXPECT_EQ(sets.RecordCount(), 1) << c.name;
    }
}

TEST_F(WskGrupoweDb, ASetAnotherDeskDeletedMeanwhileStoresNothing)
{
    const int z1 = AddIndicatorSet(seed(), q("Z1"), q("2012"));
    const int g1 = AddGroupIndicator(seed(), z1, q("PKB"), 104.8);
    TdtmWskGrupowe& m = open(2012);
    auto other = desk();
    other->execute(q("DELETE FROM PB_WPF_WSKAZNIK_GRUPOWY WHERE ID_ZW = :Z"), {{q("Z"), z1}});
    other->execute(q("DELETE FROM PB_WPF_ZESTAWY_WSK WHERE ID_ZW = :Z"), {{q("Z"), z1}});
    // Committed, so no lock is left: the save meets a missing row instead of a held one. The
    // module was opened earlier and has not been told.
    other->commit();
    other->close();
    EXPECT_FALSE(m.SaveAssignments(z1, 2013, 2015, {{q("A110"), 2013, g1}}));
    // The whole list is compared, so exactly one message may appear, and it differs from the one
    // for a lock.
    EXPECT_EQ(dialogs.texts(), QStringList{data::kRowDeletedMessage});
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_WPF_WSKAZNIKI_W_GRUPIE"), 0);
}

}  // namespace
}  // namespace tarvo::test
