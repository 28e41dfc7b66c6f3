// The forecast item dictionary's data module on a copy of the template with its seeded items:
// numbering of new items, the checks before a post and a delete, and what another desk sees.

#include "multiyear/dictionary/dtmSlownikWPF.h"

#include "support/Desks.h"
#include "support/MainModule.h"

#include "core/SqlRoutines.h"
#include "core/mainwindow/dmMain.h"
#include "platform/ui/DataGrid.h"

#include <gtest/gtest.h>

namespace tarvo::multiyear {
namespace {

// With runDataAction() a refused action comes back as false and its message lands in dialogs,
// which is how the tests below read every refusal.
bool post(data::DataSet& ds) { return ui::runDataAction([&] { ds.Post(); }); }
bool remove(data::DataSet& ds) { return ui::runDataAction([&] { ds.Delete(); }); }
bool edit(data::DataSet& ds) { return ui::runDataAction([&] { ds.Edit(); }); }
void set(data::DataSet& ds, const char* field, const QVariant& v) { ds.FieldByName(QLatin1String(field)).SetValue(v); }

// m is built on *dm and is declared after it, so it is destroyed first. A test that closes the
// module by hand has to keep the same order.
class SlownikWpf : public test::MainDbFixture {
protected:
    // A test may call this again after closing the module. The year is added only the first time;
    // the connection and the data module are new at each call.
    TdtmSlownikWPF& open()
    {
        if (!yearAdded) year(QStringLiteral("2013"));
        yearAdded = true;
        dm = connect();
        EXPECT_TRUE(dm);
        EXPECT_TRUE(dm->SetYear(QStringLiteral("2013")));
        m = std::make_unique<TdtmSlownikWPF>(*dm);
        m->Open();
        return *m;
    }
    // The items as another desk reads them.
    QStringList items(const char* where = "1 = 1")
    {
        // A separate connection sees only committed rows, so an item found here proves that the
        // post was also committed.
        auto other = desk();
        QStringList rows;
        // The condition is put into the statement as it stands, so it has to be complete SQL with
        // its own quotes.
        db::Statement st(*other, QStringLiteral("SELECT ID, KOLEJ, POZIOM, PARENT, EDYCJA, USUWANIE, NAZWA FROM PB_S_WPF WHERE %1 ORDER BY KOLEJ")
                                     .arg(QLatin1String(where)));
        st.execute();
        while (st.next()) {
            QStringList cols;
            // The 7 must match the number of columns in the SELECT. Values are trimmed so that
            // blank padding does not count in the comparisons.
            for (int i = 0; i < 7; ++i) cols << st.value(i).toString().trimmed();
            rows << cols.join(QLatin1Char('|'));
        }
        st.close();
        other->close();
        return rows;
    }
    // Moves the module's own cursor; the result is false when no item has this ID.
    bool go(const char* id) { return m->tblPB_S_WPF.Locate(QStringLiteral("ID"), QString::fromLatin1(id)); }

    std::unique_ptr<core::TdtmMain> dm;
    std::unique_ptr<TdtmSlownikWPF> m;
    bool yearAdded = false;
};

TEST_F(SlownikWpf, NewChildrenAreNumberedUnderTheirParentAndCommitted)
{
    TdtmSlownikWPF& d = open();
    const QStringList seeded = items();
    // The numbers expected below depend on the seeded items, so a different template stops the
    // test here.
    ASSERT_EQ(seeded.size(), 44);
    data::DataSet& t = d.tblPB_S_WPF;

    // Children of a level-1 item count in ones: under 1110 come 1111 and then 1112, which needs
    // X111 posted first. Children of a top-level item count in tens, so the one under 24100 gets
    // 24160 and level 1.
    const struct {
        const char* parent;
        const char* id;
        const char* expected;  // ID|KOLEJ|POZIOM|PARENT|EDYCJA|USUWANIE|NAZWA as stored
    } cases[] = {
        {"A110", "X111", "X111|1111|2|1110|1|1|nowa X111"},
        {"A110", "X112", "X112|1112|2|1110|1|1|nowa X112"},
        {"Z100", "X150", "X150|24160|1|24100|1|1|nowa X150"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(go(c.parent));
        ASSERT_TRUE(d.InsertChild());
        // InsertChild() sets the number, the level and the parent but does not post; the ID and
        // the name are still to be filled in.
        EXPECT_EQ(t.State(), data::DataSetState::Insert);
        set(t, "ID", QString::fromLatin1(c.id));
        set(t, "NAZWA", QStringLiteral("nowa ") + QLatin1String(c.id));
        // The start date comes from the year set in open(): 2013 gives the first of January 2013.
        EXPECT_EQ(t.FieldByName(QStringLiteral("DATA_OD")).Value().toDate(), QDate(2013, 1, 1));
        EXPECT_EQ(t.FieldByName(QStringLiteral("DRUKOWANIE")).AsInteger(), 1);
        ASSERT_TRUE(post(t)) << dialogs.texts().join('|').toStdString();
        // The temporary byte array lives until the whole expression ends, so the pointer stays
        // valid during the call.
        EXPECT_EQ(items(QStringLiteral("ID = '%1'").arg(QLatin1String(c.id)).toLatin1().constData()), QStringList{QLatin1String(c.expected)});
    }
    // A top-level item after the last one: the top chosen as the parent.
    ASSERT_TRUE(go("Z100"));
    // Append() alone chooses no parent. SetParent(0) puts the row at the top: level 0, parent 0
    // and the next thousand after 24100, which is 25100.
    t.Append();
    d.SetParent(0);
    set(t, "ID", QStringLiteral("Y100"));
    set(t, "NAZWA", QStringLiteral("góra"));
    ASSERT_TRUE(post(t));
    EXPECT_EQ(items("ID = 'Y100'"), QStringList{QStringLiteral("Y100|25100|0|0|1|1|góra")});
    // A level-2 item takes no children; the seeded items are as they were.
    ASSERT_TRUE(go("X111"));
    // The refusal is silent: the check at the end finds no dialog text.
    EXPECT_FALSE(d.InsertChild());
    // New items carry EDYCJA 1 and the seeded ones 0, so the condition leaves out the four added
    // here.
    EXPECT_EQ(items("EDYCJA = 0"), seeded);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
}

TEST_F(SlownikWpf, PostsAreCheckedBeforeTheDatabaseAlsoWithoutTheUniqueIndex)
{
    // The second round repeats the same cases without the index. The same messages then can only
    // come from the module's own checks.
    for (const bool indexDropped : {false, true}) {
        SCOPED_TRACE(indexDropped);
        if (indexDropped) {
            // The module goes before the connection it was built on, and both go before the DROP,
            // since Firebird can refuse to drop an index of a table in use. open() then connects
            // again.
            m.reset();
            dm.reset();
            seed().execute(QStringLiteral("DROP INDEX PB_S_WPF_KOLEJ_UNIQUE"));
            seed().commit();
        }
        TdtmSlownikWPF& d = open();
        data::DataSet& t = d.tblPB_S_WPF;
        const QStringList before = items();
        // Each case breaks one rule and keeps the rest right: a taken ID with the free number
        // 1111, a free ID with the taken number 1120, then one of the two required fields left
        // out. The null QVariant clears the number that InsertChild() proposed.
        const struct {
            const char* id;
            QVariant kolej;
            const char* message;
        } cases[] = {
            {"A110", 1111, "Pole Id musi być unikalne!"},
            {"X111", 1120, "Pole Kolej musi być unikalne!"},
            {"", 1111, "Pola Id, Kolej nie mogą być puste!"},
            {"X111", QVariant(), "Pola Id, Kolej nie mogą być puste!"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.message);
            dialogs.clear();
            ASSERT_TRUE(go("A110"));
            ASSERT_TRUE(d.InsertChild());
            set(t, "ID", QString::fromLatin1(c.id));
            set(t, "NAZWA", QStringLiteral("x"));
            set(t, "KOLEJ", c.kolej);
            EXPECT_FALSE(post(t));
            EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(c.message)});
            EXPECT_EQ(t.State(), data::DataSetState::Insert);  // left for the user to correct
            // The refused row is still in Insert, so it has to be dropped before the next case
            // moves the cursor.
            t.Cancel();
        }
        // A number that does not fit its level: the message, the row's changes gone.
        dialogs.clear();
        ASSERT_TRUE(go("A110"));
        ASSERT_TRUE(d.InsertChild());
        set(t, "ID", QStringLiteral("X111"));
        set(t, "NAZWA", QStringLiteral("x"));
        set(t, "KOLEJ", 1120 + 5);
        // 1125 belongs to the tens of 1120, while this row's parent is 1110. Unlike the cases
        // above, this refusal drops the row itself, so no Cancel() follows.
        EXPECT_FALSE(post(t));
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Niewłaściwa wartość pola Kolej dla tego poziomu !")});
        EXPECT_EQ(t.State(), data::DataSetState::Browse);
        EXPECT_EQ(items(), before);
    }
}

TEST_F(SlownikWpf, StandardItemsKeepTheirIdentityAndItemsWithChildrenStay)
{
    TdtmSlownikWPF& d = open();
    data::DataSet& t = d.tblPB_S_WPF;
    const QStringList before = items();
    // A standard item's formula and print flag are the user's to change, its name is not.
    ASSERT_TRUE(go("A110"));
    ASSERT_TRUE(edit(t));
    set(t, "SQLJST", QStringLiteral("Select 1 as Wartosc from RDB$DATABASE"));
    set(t, "DRUKOWANIE", 0);
    ASSERT_TRUE(post(t)) << dialogs.texts().join('|').toStdString();
    {
        // Read through another connection, so the changed formula is known to be committed.
        auto other = desk();
        EXPECT_EQ(other->scalar(QStringLiteral("SELECT SQLJST FROM PB_S_WPF WHERE ID = 'A110'")).toString(),
                  QStringLiteral("Select 1 as Wartosc from RDB$DATABASE"));
        other->close();
    }
    // Each case changes one field alone. 1130 is a free number, so its refusal comes from the item
    // being a standard one, not from a duplicate.
    const struct {
        const char* id;
        const char* field;
        QVariant value;
    } identity[] = {{"A110", "NAZWA", QStringLiteral("inna")}, {"A110", "KOLEJ", 1130}, {"B100", "SUMA", 2}, {"B100", "ID", QStringLiteral("B199")}};
    for (const auto& c : identity) {
        SCOPED_TRACE(c.field);
        dialogs.clear();
        ASSERT_TRUE(go(c.id));
        ASSERT_TRUE(edit(t));
        set(t, c.field, c.value);
        EXPECT_FALSE(post(t));
        EXPECT_EQ(dialogs.texts(), QStringList{TdtmSlownikWPF::StandardItemText()});
        // The refused row is still in edit, and the next case needs the cursor free.
        t.Cancel();
    }
    // A standard item is never deleted.
    dialogs.clear();
    ASSERT_TRUE(go("A130"));
    EXPECT_FALSE(remove(t));
    EXPECT_EQ(dialogs.texts(), QStringList{TdtmSlownikWPF::NotDeletableText()});

    // A user's item with a child: neither deleted nor moved; once the child is gone it goes.
    ASSERT_TRUE(go("B100"));
    // The first new child of B100 becomes 2160 on level 1, and its own child below becomes 2161 on
    // level 2.
    ASSERT_TRUE(d.InsertChild());
    set(t, "ID", QStringLiteral("X160"));
    set(t, "NAZWA", QStringLiteral("rodzic"));
    ASSERT_TRUE(post(t));
    ASSERT_TRUE(go("X160"));
    ASSERT_TRUE(d.InsertChild());
    set(t, "ID", QStringLiteral("X161"));
    set(t, "NAZWA", QStringLiteral("dziecko"));
    ASSERT_TRUE(post(t));
    dialogs.clear();
    ASSERT_TRUE(go("X160"));
    // A child refers to its parent by number: X161 holds PARENT 2160. Deleting X160 or renumbering
    // it to 2170 would leave the child pointing at an item that is not there.
    EXPECT_FALSE(remove(t));
    ASSERT_TRUE(edit(t));
    set(t, "KOLEJ", 2170);
    EXPECT_FALSE(post(t));
    t.Cancel();
    // Two equal texts, one from the delete and one from the post, as dialogs is not cleared
    // between them.
    EXPECT_EQ(dialogs.texts(), QStringList({TdtmSlownikWPF::HasChildrenText(), TdtmSlownikWPF::HasChildrenText()}));
    EXPECT_EQ(items("ID STARTING WITH 'X'"), QStringList({"X160|2160|1|2100|1|1|rodzic", "X161|2161|2|2160|1|1|dziecko"}));
    // The child has to go first; only then does the same delete of X160 succeed.
    ASSERT_TRUE(go("X161"));
    EXPECT_TRUE(remove(t));
    ASSERT_TRUE(go("X160"));
    EXPECT_TRUE(remove(t));
    // The formula and print flag of A110 stay changed, but items() reads neither column, so the
    // lists are equal.
    EXPECT_EQ(items(), before);
}

TEST_F(SlownikWpf, AnItemHeldByAnotherDeskIsNotEdited)
{
    TdtmSlownikWPF& d = open();
    auto other = desk();
    // Setting the column to itself changes no value, yet the uncommitted update holds the row
    // against other connections until the rollback below.
    other->execute(QStringLiteral("UPDATE PB_S_WPF SET SKROT = SKROT WHERE ID = 'A120'"));
    ASSERT_TRUE(go("A120"));
    // The lock is met already when the edit starts, before anything is typed, and the row stays in
    // Browse.
    EXPECT_FALSE(edit(d.tblPB_S_WPF));
    EXPECT_EQ(dialogs.texts(), QStringList{core::kLockMessage});
    EXPECT_EQ(d.tblPB_S_WPF.State(), data::DataSetState::Browse);
    other->rollback();
    other->close();
}

// Two desks, on the embedded engine and through the test run's server: this desk adds a child under
// an item the other desk deletes meanwhile. Committed, the delete refuses the post with its
// message; still uncommitted, the other desk holds the parent (the lock message). Either way
// nothing is stored and the new item stays as typed.
class SlownikWpfDesks : public SlownikWpf, public ::testing::WithParamInterface<test::DeskLink> {
protected:
    // The server is tried only for the Server parameter. Where there is none the test is skipped,
    // not failed, and its body does not run.
    void SetUp() override
    {
        if (GetParam() == test::DeskLink::Server && !throughServer()) GTEST_SKIP() << test::kNoServer;
    }
};

// The link's name becomes the end of each test's name, so a failure tells which way of connecting
// it came from.
INSTANTIATE_TEST_SUITE_P(Desks, SlownikWpfDesks, ::testing::Values(test::DeskLink::Embedded, test::DeskLink::Server),
                         [](const auto& info) { return test::DeskLinkName(info.param); });

TEST_P(SlownikWpfDesks, AChildUnderAnItemTheOtherDeskDeletedIsRefused)
{
    TdtmSlownikWPF& d = open();
    data::DataSet& t = d.tblPB_S_WPF;
    // Two parents of this desk's own, under the last top-level item.
    for (const char* id : {"X150", "X160"}) {
        // Both parents are posted and so committed; otherwise the other desk could not find them
        // to delete.
        ASSERT_TRUE(go("Z100"));
        ASSERT_TRUE(d.InsertChild());
        set(t, "ID", QString::fromLatin1(id));
        set(t, "NAZWA", QStringLiteral("rodzic ") + QLatin1String(id));
        ASSERT_TRUE(post(t)) << dialogs.texts().join('|').toStdString();
    }
    const struct {
        const char* parent;
        bool commits;
        QString refusal;
    } cases[] = {{"X150", true, TdtmSlownikWPF::ParentGoneText()}, {"X160", false, core::kLockMessage}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parent);
        ASSERT_TRUE(go(c.parent));
        ASSERT_TRUE(d.InsertChild());
        set(t, "ID", QStringLiteral("C1"));
        set(t, "NAZWA", QStringLiteral("dziecko"));
        auto other = desk();
        // The delete comes after InsertChild() and before the post, so the parent was still there
        // when the child was started. The result 1 shows that the other desk did see the parent.
        EXPECT_EQ(other->execute(QStringLiteral("DELETE FROM PB_S_WPF WHERE ID = :ID"), {{QStringLiteral("ID"), QLatin1String(c.parent)}}), 1);
        if (c.commits) other->commit();
        dialogs.clear();
        EXPECT_FALSE(post(t));
        // For X160 this undoes the delete and frees the row. For X150 the delete is already
        // committed and stays.
        other->rollback();
        other->close();
        EXPECT_EQ(dialogs.texts(), QStringList{c.refusal});
        EXPECT_EQ(t.State(), data::DataSetState::Insert);
        EXPECT_EQ(t.FieldByName(QStringLiteral("ID")).AsString().trimmed(), QStringLiteral("C1"));
        // Drops the typed child, so that the next case can use the ID C1 again.
        t.Cancel();
        EXPECT_TRUE(items("ID = 'C1'").isEmpty());
    }
}

}  // namespace
}  // namespace tarvo::multiyear
