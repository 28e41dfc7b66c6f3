// Two desks on one plan version, each with its own position editor: B loads, A changes and saves,
// B changes something and saves. A's change stays, or B's whole save is refused with the
// changed-rows message, nothing of it written and B's edits kept for a reload. The memo saves
// (version remarks, request texts, the justification) alike. On the embedded engine and through
// the test run's server.
#include "unit_budget/positions/PlanPositionEditor.h"

#include "support/Builders.h"
#include "support/Desks.h"
#include "support/TestDatabase.h"

#include "platform/data/LoadedRows.h"
#include "unit_budget/plan/dtmBudzetJ.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <functional>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::unit_budget;

namespace {

using Edit = std::function<void(TPlanPositionEditor&)>;

// Runs every test once per kind of connection. Desks a and b have their own connection and editor
// on one database, and messages go to the scripted dialogs, so a refusal can be compared as text.
class PositionDesks : public ::testing::TestWithParam<DeskLink> {
protected:
    void SetUp() override
    {
        // Skipping leaves SetUp before make(), so the desks and editors stay null. That is fine
        // because the test body does not run after a skip.
        if (GetParam() == DeskLink::Server && !testServer()) GTEST_SKIP() << kNoServer;
        make();
    }
    // A fresh copy of the database with the two desks on it.
    void make()
    {
        // The order matters: the editors work on the connections and the connections on the
        // database, so each user goes before what it uses.
        edA.reset();
        edB.reset();
        a.reset();
        b.reset();
        db = std::make_unique<TestDatabase>();
        {
            // The data is written through a connection of its own that commits and closes before
            // the desks attach, so both start from the same stored rows.
            auto c = db->connect();
            const int unit = AddUnit(*c, {QStringLiteral("JB01"), QStringLiteral("JB"), QStringLiteral("Szkoła")});
            version = AddPlanVersion(*c, {unit, QStringLiteral("2010"), 1, 1});
            p1 = position(*c, 100, "421");
            // The financing rows 60 and 40 add up to p1's amount of 100. p2 has no financing rows
            // but carries a remark, so the cases can tell the two kinds of dependent row apart.
            AddPositionSource(*c, {p1, 0, 1, 60, QStringLiteral("2010")});
            AddPositionSource(*c, {p1, 0, 2, 40, QStringLiteral("2010")});
            p2 = position(*c, 200, "426");
            AddRemark(*c, {version, QStringLiteral("POZB"), {}, p2, 0, QStringLiteral("uwaga p2")});
            request = AddRequest(*c, {unit, QStringLiteral("2010"), QStringLiteral("W/1")});
            requestVersion = AddRequestVersion(*c, request, unit, QStringLiteral("2010"));
            PositionSpec rp;
            rp.idSpraw = requestVersion;
            rp.dzial = QStringLiteral("801");
            rp.rozdzial = QStringLiteral("80101");
            rp.par = QStringLiteral("421");
            rp.wartosc = 30;
            // The flow matches the editor's flowChoice "W", as it does for the plan positions.
            rp.przeplyw = QStringLiteral("W");
            rp1 = AddPosition(*c, rp, QStringLiteral("PB_WNIOSEK_J_POZ"));
            c->commit();
            c->close();
        }
        a = AttachDesk(db->path(), GetParam());
        b = AttachDesk(db->path(), GetParam());
        edA = editor(*a);
        edB = editor(*b);
    }
    int position(db::Connection& c, double v, const char* par)
    {
        PositionSpec p;
        p.idSpraw = version;
        p.dzial = QStringLiteral("801");
        p.rozdzial = QStringLiteral("80101");
        p.par = QLatin1String(par);
        p.wartosc = v;
        p.przeplyw = QStringLiteral("W");
        return AddPosition(c, p);
    }
    std::unique_ptr<TPlanPositionEditor> editor(db::Connection& c)
    {
        auto ed = std::make_unique<TPlanPositionEditor>(c);
        ed->Facts.versionId = version;
        // For a plan the row checked on saving is the version itself, so both ids are equal. The
        // request cases further down point the stamp at the request instead.
        ed->Facts.stampId = version;
        ed->Facts.requestId = request;
        ed->Facts.year = QStringLiteral("2010");
        ed->Facts.flowChoice = QStringLiteral("W");
        ed->Facts.userId = 7;
        return ed;
    }
    // Condenses the stored positions into one line to compare, such as "p1:150[1=60,2=40]uwaga B":
    // amount, financing rows by ID_ZF, then the remark. A position that is neither p1 nor p2
    // appears as "new". Remarks tied to a financing row are filtered out by ID_ZF IS NULL.
    QString state()
    {
        QStringList out;
        db::Statement st(*a, "SELECT p.IDD, p.WARTOSC, (SELECT LIST(x, ',') FROM (SELECT k.ID_ZF || '=' || CAST(k.KWOTA AS INTEGER) x"
                             " FROM PB_ZADANIA_K k WHERE k.IDD = p.IDD ORDER BY k.ID_ZF)),"
                             " (SELECT LIST(u.UWAGI) FROM PB_UWAGI u WHERE u.IDD = p.IDD AND u.ID_ZF IS NULL)"
                             " FROM PB_BUDZET_J_POZ p WHERE p.IDSPRAW = :V ORDER BY p.IDD");
        st.bind(0, version);
        st.execute();
        while (st.next())
            out << QStringLiteral("%1:%2[%3]%4")
                       .arg(st.value(0).toInt() == p1 ? "p1" : st.value(0).toInt() == p2 ? "p2" : "new")
                       .arg(st.value(1).toDouble())
                       .arg(st.value(2).toString(), st.value(3).toString());
        // Ends the reading transaction, so desk A does not keep one open and its next read starts
        // a new one.
        a->commit();
        return out.join(' ');
    }

    // Members are destroyed in reverse order, so the editors go first, then the connections, the
    // database and the dialog scope. The dialog service must stay declared first to outlive
    // everything that may show a message.
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped{&dialogs};
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<db::Connection> a, b;
    std::unique_ptr<TPlanPositionEditor> edA, edB;
    int version = 0, p1 = 0, p2 = 0, request = 0, requestVersion = 0, rp1 = 0;
};

INSTANTIATE_TEST_SUITE_P(Desks, PositionDesks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return DeskLinkName(info.param); });

// The row is looked up by its stored id when the edit runs. A failed ASSERT leaves only this
// lambda: the test is marked as failed, but the calling code carries on.
Edit at(int which, const std::function<void(data::DataSet&)>& f)
{
    return [=](TPlanPositionEditor& ed) {
        ASSERT_TRUE(ed.memBudzet_J_POZ.Locate(QStringLiteral("IDD_SRC"), which));
        f(ed.memBudzet_J_POZ);
    };
}

Edit setField(int& which, const char* field, const QVariant& v)
{
    // `which` is held by reference because the case table is built once while make() assigns new
    // ids for each case. A copy would keep the ids of the first database. The field name is kept
    // as a pointer, so it should be a literal.
    return [&which, field, v](TPlanPositionEditor& ed) {
        at(which, [&](data::DataSet& m) {
            m.Edit();
            m.FieldByName(field).SetValue(v);
            m.Post();
        })(ed);
    };
}

Edit addSource(int& which, int idZf, double plan)
{
    return [&which, idZf, plan](TPlanPositionEditor& ed) {
        // The empty callback only moves the cursor to the position. The row appended below is
        // given no position id, so the current position decides where it belongs.
        at(which, [](data::DataSet&) {})(ed);
        auto& k = ed.kbmZadaniaK;
        k.Append();
        k.FieldByName("ID_ZF").SetValue(idZf);
        k.FieldByName("PLAN").SetValue(plan);
        k.Post();
    };
}

Edit setSource(int& which, int idZf, double plan)
{
    return [&which, idZf, plan](TPlanPositionEditor& ed) {
        at(which, [](data::DataSet&) {})(ed);
        auto& k = ed.kbmZadaniaK;
        // Both desks' edits name an ID_ZF, so two edits meet on one financing row only when the
        // numbers are equal.
        ASSERT_TRUE(k.Locate("ID_ZF", idZf));
        k.Edit();
        k.FieldByName("PLAN").SetValue(plan);
        k.Post();
    };
}

Edit removeRow(int& which)
{
    return [&which](TPlanPositionEditor& ed) { at(which, [](data::DataSet& m) { m.Delete(); })(ed); };
}

}  // namespace

TEST_P(PositionDesks, SaveKeepsTheOtherDesksChangeOrIsRefused)
{
    // A always saves first; `refused` tells whether B's later save must fail, and `after` is the
    // stored state once B has tried. In the refused rows it therefore holds A's result alone.
    struct Case {
        const char* name;
        Edit a, b;
        bool refused;
        // Changes clash per stored row, not per position: an amount and a remark lie in different
        // tables, so both survive. Financing edits leave the amount alone, so 1=70 and 2=45 add up
        // to 115 while p1 stays at 100.
        const char* after;
    } cases[] = {
        {"A's amount, B's remark of the same position", setField(p1, "PLAN", 150.0), setField(p1, "UWAGI", QStringLiteral("uwaga B")), false,
         "p1:150[1=60,2=40]uwaga B p2:200[]uwaga p2"},
        {"A's new financing row, B's remark", addSource(p1, 3, 25), setField(p1, "UWAGI", QStringLiteral("uwaga B")), false,
         "p1:100[1=60,2=40,3=25]uwaga B p2:200[]uwaga p2"},
        {"A's financing row, B's other financing row", setSource(p1, 1, 70), setSource(p1, 2, 45), false,
         "p1:100[1=70,2=45] p2:200[]uwaga p2"},
        {"the same amount", setField(p1, "PLAN", 150.0), setField(p1, "PLAN", 120.0), true, "p1:150[1=60,2=40] p2:200[]uwaga p2"},
        {"the same financing row", setSource(p1, 1, 70), setSource(p1, 1, 65), true, "p1:100[1=70,2=40] p2:200[]uwaga p2"},
        {"the same remark", setField(p2, "UWAGI", QStringLiteral("A")), setField(p2, "UWAGI", QStringLiteral("B")), true,
         "p1:100[1=60,2=40] p2:200[]A"},
        {"a position deleted there is changed here", removeRow(p2), setField(p2, "PLAN", 250.0), true, "p1:100[1=60,2=40]"},
        {"a position changed there is deleted here", setField(p2, "PLAN", 250.0), removeRow(p2), true,
         "p1:100[1=60,2=40] p2:250[]uwaga p2"},
        {"a financing row added there to a position deleted here", addSource(p1, 3, 25), removeRow(p1), true,
         "p1:100[1=60,2=40,3=25] p2:200[]uwaga p2"},
    };
    bool first = true;
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // SetUp has already built the database for the first case.
        if (!first) make();  // a fresh database for each case
        first = false;
        // B must load before A saves, as its loaded values are what makes its save outdated.
        edB->LoadPositions();
        // Ends B's reading transaction, so the save does not run inside the one that loaded the
        // rows.
        b->commit();
        edA->LoadPositions();
        t.a(*edA);
        ASSERT_TRUE(edA->SavePositions()) << dialogs.texts().join('|').toStdString();
        // Drops anything left from A's save, so the texts compared below are B's alone.
        dialogs.clear();
        t.b(*edB);
        EXPECT_EQ(edB->SavePositions(), !t.refused);
        // The whole list is compared: a refusal shows exactly one message, and a successful save
        // shows none.
        EXPECT_EQ(dialogs.texts(), t.refused ? QStringList{data::kRowsChangedMessage} : QStringList{});
        EXPECT_EQ(state(), QString::fromLatin1(t.after));
        if (t.refused) {
            // B's edits stay on screen; a reload shows A's values.
            EXPECT_TRUE(edB->Modified);
            edB->LoadPositions();
            b->commit();
            const QString fromA = QString::fromLatin1(t.after);
            // Among the refused cases only "the same amount" ends with p1 at 150, so the reloaded
            // amount is checked there: B must now see 150 instead of its own 120.
            if (fromA.contains("p1:150")) {
                ASSERT_TRUE(edB->memBudzet_J_POZ.Locate(QStringLiteral("IDD_SRC"), p1));
                EXPECT_EQ(edB->memBudzet_J_POZ.FieldByName("PLAN").AsFloat(), 150.0);
            }
        }
        dialogs.clear();
    }
}

TEST_P(PositionDesks, MemoSavesKeepTheOtherDesksTextOrAreRefused)
{
    // The version's remarks: B shows them, A saves, B saves over what it showed.
    const QVariant shownB = b->scalar("SELECT UWAGI FROM PB_BUDZET_J WHERE IDSPRAW = :V", {{"V", version}});
    b->commit();
    ASSERT_TRUE(edA->SaveVersionRemarks(a->scalar("SELECT UWAGI FROM PB_BUDZET_J WHERE IDSPRAW = :V", {{"V", version}}), "od A"));
    EXPECT_FALSE(edB->SaveVersionRemarks(shownB, "od B"));
    EXPECT_EQ(dialogs.texts(), QStringList{data::kRowsChangedMessage});
    EXPECT_EQ(a->scalar("SELECT UWAGI FROM PB_BUDZET_J WHERE IDSPRAW = :V", {{"V", version}}).toString(), "od A");
    a->commit();
    // Passing A's text as the shown one stands for a reload, and the same save then goes through.
    EXPECT_TRUE(edB->SaveVersionRemarks(QStringLiteral("od A"), "od B po odświeżeniu"));

    // A request's text.
    dialogs.clear();
    // Both desks claim to have seen no text. That is true for A, but no longer for B once A has
    // saved.
    ASSERT_TRUE(edA->SaveRequestText("TRESC_W", QVariant(), "treść A"));
    EXPECT_FALSE(edB->SaveRequestText("TRESC_W", QVariant(), "treść B"));
    EXPECT_EQ(dialogs.texts(), QStringList{data::kRowsChangedMessage});
    EXPECT_EQ(a->scalar("SELECT TRESC_W FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W", {{"W", request}}).toString(), "treść A");
    a->commit();

    // The justification: both show none, A writes one, B's is refused; B reloads and clears it,
    // A's cleared text cannot be written over afterwards either.
    dialogs.clear();
    edA->LoadPositions();
    edB->LoadPositions();
    // SaveJustification takes no shown text, so the editor compares with what it last read itself.
    // Both desks read the empty justification before A writes.
    EXPECT_EQ(edB->Justification(), QString());
    b->commit();
    EXPECT_EQ(edA->Justification(), QString());
    ASSERT_TRUE(edA->SaveJustification("uzasadnienie A"));
    EXPECT_FALSE(edB->SaveJustification("uzasadnienie B"));
    EXPECT_EQ(dialogs.texts(), QStringList{data::kRowsChangedMessage});
    // Reading again gives B the text of A and a new basis for comparison, so the next refusal is
    // due to A's second save and not to the first.
    EXPECT_EQ(edB->Justification(), QStringLiteral("uzasadnienie A"));
    b->commit();
    dialogs.clear();
    ASSERT_TRUE(edA->SaveJustification("uzasadnienie A2"));
    EXPECT_FALSE(edB->SaveJustification(QString()));  // B would delete A's newer text
    EXPECT_EQ(dialogs.texts(), QStringList{data::kRowsChangedMessage});
    // Rows without a position id are the justification, so the remark on p2 does not count. One
    // row shows that A's second save replaced the text and that B's clearing deleted nothing.
    EXPECT_EQ(a->scalar("SELECT COUNT(*) FROM PB_UWAGI WHERE IDSPRAW = :V AND IDD IS NULL", {{"V", version}}).toInt(), 1);
    a->commit();
}

// B saves positions into a version or a request that the other desk closed after B loaded it
// (approved, adopted, archived; the request approved or decided): the row is read again under lock
// in the save's transaction and the save refused with its message, nothing of it stored and B's
// edits kept. An approved one is still written with the edit-approved right; a change the other
// desk has not committed holds the row and refuses with the lock message.
TEST_P(PositionDesks, ASaveIntoAVersionOrRequestTheOtherDeskClosedIsRefused)
{
    // `change` goes into the SET part of an UPDATE on the version or the request. The
    // edit-approved right lets a save through for approval only: status 9 or 10 refuses it even
    // when the right is held.
    struct Case {
        const char* name;
        bool requestMode;
        const char* change;  // of the version (plans) or of the request
        bool editApproved;
        bool commits;
        QString refusal;  // empty: saved
    } cases[] = {
        {"an approved version", false, "DATAZATW = '2010-06-01'", false, true, kVersionClosedForSave},
        {"an approved version, with the edit-approved right", false, "DATAZATW = '2010-06-01'", true, true, {}},
        {"an adopted version", false, "STATUS = 9", true, true, kVersionClosedForSave},
        {"an archived version", false, "STATUS = 10", true, true, kVersionClosedForSave},
        {"an approval not committed yet", false, "DATAZATW = '2010-06-01'", false, false, db::kLockConflictMessage},
        {"an approved request", true, "DATAZATW = '2010-06-01'", false, true, kRequestClosedForSave},
        {"a request included in a resolution", true, "STATUS = 9", true, true, kRequestClosedForSave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        TPlanPositionEditor& ed = *edB;
        ed.Facts.editApproved = c.editApproved;
        if (c.requestMode) {
            // Points the editor at the request tables. Positions belong to the request's version,
            // but closing is recorded on the request itself, so the stamp names PB_WNIOSKI and its
            // key while versionId names the version.
            ed.Facts.mode = 1;
            ed.Facts.positionTable = QStringLiteral("PB_WNIOSEK_J_POZ");
            ed.Facts.versionTable = QStringLiteral("PB_WNIOSEK_J");
            ed.Facts.remarkSuffix = QStringLiteral("W");
            ed.Facts.stampTable = QStringLiteral("PB_WNIOSKI");
            ed.Facts.stampKey = QStringLiteral("ID_WNIOSKU");
            ed.Facts.stampId = request;
            ed.Facts.versionId = requestVersion;
        }
        const int idd = c.requestMode ? rp1 : p1;
        const QString table = c.requestMode ? QStringLiteral("PB_WNIOSEK_J_POZ") : QStringLiteral("PB_BUDZET_J_POZ");
        const auto storedValue = [&] {
            const double v = a->scalar(QStringLiteral("SELECT WARTOSC FROM %1 WHERE IDD = :I").arg(table), {{"I", idd}}).toDouble();
            // Releases desk A's transaction before the other desk changes anything.
            a->commit();
            return v;
        };
        // 100 for the plan position and 30 for the request position, both different from the 150
        // that B tries to store.
        const double was = storedValue();
        ed.LoadPositions();
        b->commit();
        // A third connection makes the change, so it can hold it uncommitted while desk a stays
        // free to read the stored value.
        const auto other = AttachDesk(db->path(), GetParam());
        other->execute(c.requestMode ? QStringLiteral("UPDATE PB_WNIOSKI SET %1 WHERE ID_WNIOSKU = :K").arg(QLatin1String(c.change))
                                     : QStringLiteral("UPDATE PB_BUDZET_J SET %1 WHERE IDSPRAW = :K").arg(QLatin1String(c.change)),
                       {{"K", c.requestMode ? request : version}});
        // Without the commit the changed row stays locked, and B's save meets the lock conflict
        // instead of a closed version.
        if (c.commits) other->commit();
        dialogs.clear();
        // setField takes a non-const reference and idd is const, so a local copy is needed.
        int row = idd;
        setField(row, "PLAN", 150.0)(ed);
        EXPECT_EQ(ed.SavePositions(), c.refusal.isEmpty());
        // Comes only after B's save, because the pending change has to hold the row during it.
        // Where the change was committed there is nothing left to undo.
        other->rollback();
        other->close();
        EXPECT_EQ(dialogs.texts(), c.refusal.isEmpty() ? QStringList{} : QStringList{c.refusal});
        // A refused save must leave the old amount, which shows that nothing was stored before the
        // refusal.
        EXPECT_EQ(storedValue(), c.refusal.isEmpty() ? 150.0 : was);
        if (!c.refusal.isEmpty()) {
            // B's edit stays on screen.
            EXPECT_TRUE(ed.Modified);
            ASSERT_TRUE(ed.memBudzet_J_POZ.Locate(QStringLiteral("IDD_SRC"), idd));
            EXPECT_EQ(ed.memBudzet_J_POZ.FieldByName("PLAN").AsFloat(), 150.0);
        }
    }
}
