// Two desks on one request item's financing: this desk (the module) reads the item's grid, the
// other desk commits changes of the item's rows, then this desk stores its own change by "Zmień
// kwotę" or by saving the item's editor. The other desk's rows stay and this desk's change is
// written, or this desk is refused with the message, nothing of it written and its grid kept. An
// item another desk holds refuses the change with the lock message. On the embedded engine and
// through the test run's server.

#include "multiyear/requests/WnioskiFixture.h"

#include "platform/data/LoadedRows.h"
#include "support/Desks.h"

#include <functional>

namespace tarvo::multiyear {
namespace {

using test_support::money;

class WnioskiDesks : public test_support::WnioskiFixture, public ::testing::WithParamInterface<test::DeskLink> {
protected:
    void SetUp() override
    {
        if (GetParam() == test::DeskLink::Server && !throughServer()) GTEST_SKIP() << test::kNoServer;
    }
    int adopted() { return uchwala({QStringLiteral("2010"), 9, QStringLiteral("PB"), 0, QDate(2010, 1, 2), 1, QStringLiteral("0/2010")}); }
    // The item's stored changes as "year:amount".
    QString changes(int w, int t)
    {
        return other(QStringLiteral("SELECT LIST(ROK || ':' || CAST(KWOTA AS INTEGER), ' ') FROM (SELECT ROK, KWOTA FROM PB_WNIOSKI_WPI_ZF"
                                    " WHERE ID_WNIOSKU = :W AND ID_ZADANIA = :Z ORDER BY ROK)"),
                     {{"W", w}, {"Z", t}})
            .toString();
    }
    int rowOf(TdtmWnioskiWPI& m, const char* rok) { return m.grid.Find(QLatin1String(rok), zf); }
    int zf = 0;
};

INSTANTIATE_TEST_SUITE_P(Desks, WnioskiDesks, ::testing::Values(test::DeskLink::Embedded, test::DeskLink::Server),
                         [](const auto& info) { return test::DeskLinkName(info.param); });

using Sql = std::function<void(db::Connection&, int w, int t, int zf)>;

Sql setChange(const char* rok, int kwota)
{
    return [=](db::Connection& c, int w, int t, int zf) {
        c.execute(QStringLiteral("UPDATE OR INSERT INTO PB_WNIOSKI_WPI_ZF (ID_WNIOSKU, ID_ZADANIA, ID_ZF, ROK, KWOTA) VALUES (:W, :Z, :ZF, :R, :K)"
                                 " MATCHING (ID_WNIOSKU, ID_ZADANIA, ID_ZF, ROK)"),
                  {{"W", w}, {"Z", t}, {"ZF", zf}, {"R", QLatin1String(rok)}, {"K", kwota}});
    };
}

Sql dropChange(const char* rok)
{
    return [=](db::Connection& c, int w, int t, int zf) {
        c.execute(QStringLiteral("DELETE FROM PB_WNIOSKI_WPI_ZF WHERE ID_WNIOSKU = :W AND ID_ZADANIA = :Z AND ID_ZF = :ZF AND ROK = :R"),
                  {{"W", w}, {"Z", t}, {"ZF", zf}, {"R", QLatin1String(rok)}});
    };
}

}  // namespace

// Each item: the plan 2010 70, 2011 40, 2012 30; the request's changes 2010 +5, 2011 +7.
TEST_P(WnioskiDesks, AChangeOfTheGridKeepsTheOtherDesksRowsOrIsRefused)
{
    struct Case {
        const char* name;
        Sql other;
        bool editor;  // through "Edytuj pozycję" and "Zapisz", else "Zmień kwotę"
        bool refused;
        const char* after;
    } cases[] = {
        {"a row this desk read and left", setChange("2010", 100), false, false, "2010:100 2011:17 2012:0"},
        {"a row this desk had no change of", setChange("2012", 33), false, false, "2010:5 2011:17 2012:33"},
        {"the editor's save, a row it read and left", setChange("2010", 100), true, false, "2010:100 2011:17 2012:0"},
        {"the editor's save, a row it had no change of", setChange("2012", 33), true, false, "2010:5 2011:17 2012:33"},
        {"the same row", setChange("2011", 50), false, true, "2010:5 2011:50"},
        {"the same row removed", dropChange("2011"), false, true, "2010:5"},
        {"the editor's save, the same row", setChange("2011", 50), true, true, "2010:5 2011:50"},
    };
    zf = financingSource("ZF1");
    const int before = adopted();
    std::vector<std::pair<int, int>> items;  // request, task
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int t = task(QStringLiteral("T%1").arg(i));
        plan(t, QStringLiteral("2010"), zf, 70, before);
        plan(t, QStringLiteral("2011"), zf, 40, before);
        plan(t, QStringLiteral("2012"), zf, 30, before);
        const int w = request(QStringLiteral("W%1").arg(i));
        item(w, t, QStringLiteral("+Z"), 2);
        change(w, t, zf, QStringLiteral("2010"), 5);
        change(w, t, zf, QStringLiteral("2011"), 7);
        items.emplace_back(w, t);
    }
    TdtmWnioskiWPI& m = open(QStringLiteral("2010"), seeded.resolutionPB);
    auto desk2 = desk();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto [w, t] = items[i];
        if (c.editor) ASSERT_TRUE(m.BeginEditItem(w, t));
        else m.LoadFinancingGrid(TItemEditMode::Existing, w, t);
        ASSERT_EQ(m.grid.Rows().size(), 3u);
        c.other(*desk2, w, t, zf);
        desk2->commit();
        const int row = rowOf(m, "2011");
        m.grid.SetAmounts(row, OnIncrease(m.grid.Rows()[size_t(row)].plan, QStringLiteral("17")));
        dialogs.clear();
        if (c.editor) {
            m.EditRef().proposal["NAZWA"] = QStringLiteral("Nazwa z edycji");
            EXPECT_EQ(m.SaveEdit(), !c.refused);
        } else {
            EXPECT_EQ(m.CommitFinancing(w, t), !c.refused);
        }
        EXPECT_EQ(dialogs.texts(), c.refused ? QStringList{data::kRowsChangedMessage} : QStringList{});
        EXPECT_EQ(changes(w, t), QLatin1String(c.after));
        if (c.refused && !c.editor) {
            // Refused, the grid shows what is stored (the other desk's row), not the change typed.
            const Decimal shown = m.grid.Rows()[size_t(rowOf(m, "2011"))].zw;
            EXPECT_NE(shown, money("17"));
            m.LoadFinancingGrid(TItemEditMode::Existing, w, t);
            EXPECT_EQ(m.grid.Rows()[size_t(rowOf(m, "2011"))].zw, shown);
        }
        if (m.Edit().active) m.CancelEdit();
    }
    desk2->close();
}

// "Zmień kwotę" takes the item's lock as "Edytuj pozycję" does: while another desk edits the item
// nothing is written, and a retry after that desk saved its own change of the row is refused.
TEST_P(WnioskiDesks, AChangeOfAnItemAnotherDeskEditsIsRefusedWithTheLockMessage)
{
    zf = financingSource("ZF1");
    const int before = adopted();
    const int t = task(QStringLiteral("T1"));
    plan(t, QStringLiteral("2011"), zf, 40, before);
    const int w = request(QStringLiteral("W1"));
    item(w, t, QStringLiteral("+Z"), 2);
    change(w, t, zf, QStringLiteral("2011"), 7);
    TdtmWnioskiWPI& m = open(QStringLiteral("2010"), seeded.resolutionPB);
    m.LoadFinancingGrid(TItemEditMode::Existing, w, t);
    auto desk2 = desk();
    // The other desk's editor holds the proposal.
    desk2->scalar(QStringLiteral("SELECT ID_ZADANIA FROM PB_ZADANIA WHERE ID_ZADANIA = :Z AND ID_UCHWALY = :U WITH LOCK"), {{"Z", t}, {"U", -w}});
    const int row = rowOf(m, "2011");
    m.grid.SetAmounts(row, OnIncrease(m.grid.Rows()[size_t(row)].plan, QStringLiteral("17")));
    EXPECT_FALSE(m.CommitFinancing(w, t));
    EXPECT_EQ(dialogs.texts(), QStringList{db::kLockConflictMessage});
    // Its save writes the row and lets the item go.
    setChange("2011", 50)(*desk2, w, t, zf);
    desk2->commit();
    dialogs.clear();
    // "Ok" again with the amount the fields kept.
    m.grid.SetAmounts(row, OnIncrease(m.grid.Rows()[size_t(row)].plan, QStringLiteral("17")));
    EXPECT_FALSE(m.CommitFinancing(w, t));
    EXPECT_EQ(dialogs.texts(), QStringList{data::kRowsChangedMessage});
    EXPECT_EQ(changes(w, t), QStringLiteral("2011:50"));
    // Read again, the change goes through.
    m.LoadFinancingGrid(TItemEditMode::Existing, w, t);
    m.grid.SetAmounts(row, OnIncrease(m.grid.Rows()[size_t(row)].plan, QStringLiteral("17")));
    EXPECT_TRUE(m.CommitFinancing(w, t));
    EXPECT_EQ(changes(w, t), QStringLiteral("2011:17"));
    desk2->close();
}

// The request's content edited in the text editor: stored over the text the editor started from,
// refused over a text the other desk stored since.
TEST_P(WnioskiDesks, ARequestsTextKeepsTheOtherDesksTextOrIsRefused)
{
    const int w = request(QStringLiteral("W1"));
    TdtmWnioskiWPI& m = open(QStringLiteral("2010"), seeded.resolutionPB);
    auto desk2 = desk();
    ASSERT_TRUE(m.StoreRequestText(w, QStringLiteral("TRESC_W"), QVariant(), QStringLiteral("treść A")));
    desk2->execute(QStringLiteral("UPDATE PB_WNIOSKI_WPI SET TRESC_W = 'treść B', UWAGI = 'uwagi B' WHERE ID_WNIOSKU = :W"), {{"W", w}});
    desk2->commit();
    EXPECT_FALSE(m.StoreRequestText(w, QStringLiteral("TRESC_W"), QStringLiteral("treść A"), QStringLiteral("treść A2")));
    EXPECT_EQ(dialogs.texts(), QStringList{data::kRowsChangedMessage});
    EXPECT_EQ(other(QStringLiteral("SELECT TRESC_W FROM PB_WNIOSKI_WPI WHERE ID_WNIOSKU = :W"), {{"W", w}}).toString(), QStringLiteral("treść B"));
    // The other column is not written over: only the one edited.
    dialogs.clear();
    EXPECT_TRUE(m.StoreRequestText(w, QStringLiteral("TRESC_W"), QStringLiteral("treść B"), QStringLiteral("treść A3")));
    EXPECT_EQ(other(QStringLiteral("SELECT TRESC_W || '|' || UWAGI FROM PB_WNIOSKI_WPI WHERE ID_WNIOSKU = :W"), {{"W", w}}).toString(),
              QStringLiteral("treść A3|uwagi B"));
    desk2->close();
}

// What an item's operation does after another desk changed the request's state and committed (or
// holds the change uncommitted): it reads the request again under lock in its own transaction and
// is refused with its message; nothing of it is stored: an editor keeps what the user typed, the grid of
// "Zmień kwotę" shows what is stored.
TEST_P(WnioskiDesks, AnItemsOperationAfterTheOtherDeskClosedTheRequestIsRefused)
{
    enum class Op { EditItem, NewVersion, ChangeAmount, FinancingOnly, Delete };
    struct Case {
        const char* name;
        Op op;
        const char* closes;  // the other desk's change of the request
        bool commits;
    } cases[] = {
        {"an item's edit after an approval", Op::EditItem, "DATAZATW = '2010-06-01'", true},
        {"a new version after a verification", Op::NewVersion, "DATAZATW = '2010-06-01', DATAWERYF = '2010-06-02 10:00:00'", true},
        {"\"Zmień kwotę\" after an inclusion", Op::ChangeAmount, "STATUS = 9, ID_UCHWALY = :R", true},
        {"a financing-only item after archiving", Op::FinancingOnly, "STATUS = 10, ID_UCHWALY = :R", true},
        {"a delete after an approval", Op::Delete, "DATAZATW = '2010-06-01'", true},
        {"an item's edit while the approval is not committed", Op::EditItem, "DATAZATW = '2010-06-01'", false},
    };
    zf = financingSource("ZF1");
    const int before = adopted();
    struct Seeded {
        int w, t, other;
    };
    std::vector<Seeded> seededRows;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int t = task(QStringLiteral("T%1").arg(i));
        const int other = task(QStringLiteral("U%1").arg(i));
        for (int task : {t, other}) plan(task, QStringLiteral("2011"), zf, 40, before);
        const int w = request(QStringLiteral("W%1").arg(i));
        item(w, t, QStringLiteral("+Z"), 2);
        change(w, t, zf, QStringLiteral("2011"), 7);
        seededRows.push_back({w, t, other});
    }
    // What another desk reads of a request's items: the proposals' names and the changes.
    const auto stored = [&](const Seeded& s) {
        return other(QStringLiteral("SELECT (SELECT LIST(COALESCE(TRIM(z.NAZWA), '') || '/' || pz.STAT_KONTR, ' ') FROM PB_WNIOSKI_WPI_ZAD pz JOIN PB_ZADANIA z"
                                    " ON z.ID_ZADANIA = pz.ID_ZADANIA AND z.ID_UCHWALY = -pz.ID_WNIOSKU WHERE pz.ID_WNIOSKU = :W) || '|' ||"
                                    " COALESCE((SELECT LIST(ROK || ':' || CAST(KWOTA AS INTEGER), ' ') FROM PB_WNIOSKI_WPI_ZF WHERE ID_WNIOSKU = :W), '')"
                                    " FROM RDB$DATABASE"),
                     {{"W", s.w}})
            .toString();
    };
    TdtmWnioskiWPI& m = open(QStringLiteral("2010"), seeded.resolutionPB);
    auto desk2 = desk();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const Seeded s = seededRows[i];
        const QString was = stored(s);
        dialogs.clear();
        // The user starts the operation on the open request.
        switch (c.op) {
        case Op::EditItem: ASSERT_TRUE(m.BeginEditItem(s.w, s.t)); break;
        case Op::NewVersion: ASSERT_TRUE(m.BeginNewVersion(s.w, s.other)); break;
        case Op::ChangeAmount:
        case Op::FinancingOnly:
        case Op::Delete: m.LoadFinancingGrid(TItemEditMode::Existing, s.w, s.t); break;
        }
        if (m.Edit().active) m.EditRef().proposal["NAZWA"] = QStringLiteral("Nazwa z edycji");
        // The other desk closes the request meanwhile.
        desk2->execute(QStringLiteral("UPDATE PB_WNIOSKI_WPI SET ") + QLatin1String(c.closes) + QStringLiteral(" WHERE ID_WNIOSKU = :W"),
                       QString::fromLatin1(c.closes).contains(QLatin1String(":R")) ? QVariantMap{{"W", s.w}, {"R", seeded.resolutionPB}}
                                                                                    : QVariantMap{{"W", s.w}});
        if (c.commits) desk2->commit();
        bool done = true;
        switch (c.op) {
        case Op::EditItem:
        case Op::NewVersion: done = m.SaveEdit(); break;
        case Op::ChangeAmount: {
            const int row = rowOf(m, "2011");
            m.grid.SetAmounts(row, OnIncrease(m.grid.Rows()[size_t(row)].plan, QStringLiteral("17")));
            done = m.CommitFinancing(s.w, s.t);
            // The grid shows what is stored, and the request as it now stands.
            EXPECT_EQ(m.grid.Rows()[size_t(rowOf(m, "2011"))].zw, money("7"));
            EXPECT_EQ(m.CurrentRequest().status, c.commits ? 9 : 1);
            break;
        }
        case Op::FinancingOnly: done = m.FinancingOnlyItem(s.w, s.other); break;
        case Op::Delete:
            dialogs.answer(ui::Button::Yes);
            done = m.DeleteItem(s.w, s.t);
            break;
        }
        EXPECT_FALSE(done);
        const QString refusal = c.commits ? kRequestNotOpen : db::kLockConflictMessage;
        EXPECT_EQ(dialogs.texts().value(dialogs.texts().size() - 1), refusal) << dialogs.texts().join('|').toStdString();
        if (!c.commits) desk2->rollback();
        EXPECT_EQ(stored(s), was);
        if (c.commits) {
            // After the refusal the module shows the request as the other desk left it: no longer
            // open for items (the window's status and its "Nowe zadanie" follow it), or, archived,
            // no longer listed.
            if (m.CurrentRequest().id == s.w)
                EXPECT_FALSE(ItemsEditable(m.CurrentRequest().State(), m.CanWrite()));
            else
                EXPECT_FALSE(m.qryWnioskiWPI.Locate(QStringLiteral("ID_WNIOSKU"), s.w)) << "listed, but not the request shown";
            EXPECT_EQ(m.CurrentRequest().id == s.w, c.op != Op::FinancingOnly);
        }
        if (c.op == Op::EditItem || c.op == Op::NewVersion) {
            // The editor stays open with what the user typed.
            EXPECT_TRUE(m.Edit().active);
            EXPECT_EQ(m.Edit().proposal.value("NAZWA").toString(), QStringLiteral("Nazwa z edycji"));
            m.CancelEdit();
        }
    }
    desk2->close();
}

// An inclusion under a resolution the other desk adopted meanwhile: the resolution is read again
// under lock, the inclusion refused and the request left as it was.
TEST_P(WnioskiDesks, AnInclusionAfterTheOtherDeskAdoptedTheResolutionIsRefused)
{
    zf = financingSource("ZF1");
    const int t = task(QStringLiteral("T1"));
    const int w = request(QStringLiteral("W1"), 1, true);
    item(w, t, QStringLiteral("+Z"), 2);
    change(w, t, zf, QStringLiteral("2011"), 7);
    TdtmWnioskiWPI& m = open(QStringLiteral("2010"), seeded.resolutionPB);
    auto desk2 = desk();
    desk2->execute(QStringLiteral("UPDATE PB_UCHWALY_N SET STATUS = 9 WHERE ID_UCHWALY = :U"), {{"U", seeded.resolutionPB}});
    desk2->commit();
    dialogs.answer(ui::Button::Yes);
    EXPECT_FALSE(m.Run(TdtmWnioskiWPI::TAction::Include, w));
    EXPECT_EQ(dialogs.texts().value(1), kResolutionNotOpen) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(other(QStringLiteral("SELECT STATUS || '/' || COALESCE(ID_UCHWALY, 0) FROM PB_WNIOSKI_WPI WHERE ID_WNIOSKU = :W"), {{"W", w}}).toString(),
              QStringLiteral("1/0"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA_K WHERE ID_UCHWALY = :U AND ID_ZADANIA = :Z AND ROK = '2011'"),
                    {{"U", seeded.resolutionPB}, {"Z", t}}),
              0);
    desk2->close();
}

}  // namespace tarvo::multiyear
