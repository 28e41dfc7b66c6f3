// Every caller of the pending-row rule with two desks. Desk A types a name into a field of an
// amounts row (a detail of its unit); desk B committed a change of the row's code before A's first
// key, and tries to change the name while A types. Then the row still in edit is posted by one of
// the rule's callers: a close, a refresh, a move to another row, the master's move, a print, and
// a save of rows edited in memory. A's name is stored, B's code stays, and B's change of the name
// is refused while A holds the row. On the embedded engine and through the test run's server.
#include "support/Desks.h"
#include "support/ScratchDatabase.h"
#include "support/WindowHands.h"

#include "platform/data/DataError.h"
#include "platform/data/LoadedRows.h"
#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Connection.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedDialog.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>

using namespace tarvo;
using namespace tarvo::data;
using namespace tarvo::ui;
using tarvo::test::DeskLink;
namespace hands = tarvo::test::hands;

namespace {

enum class Caller { Close, Refresh, Move, MasterMove, Print };

std::string callerName(Caller c)
{
    switch (c) {
    case Caller::Close: return "Close";
    case Caller::Refresh: return "Refresh";
    case Caller::Move: return "Move";
    case Caller::MasterMove: return "MasterMove";
    case Caller::Print: return "Print";
    }
    return "?";
}

// Two units; unit 1 has the amounts rows 1 and 2, unit 2 row 3.
class TwoDesks {
public:
    explicit TwoDesks(DeskLink link)
    {
        db.ddl("CREATE TABLE JEDN (ID_JB INTEGER NOT NULL PRIMARY KEY, NAZWA VARCHAR(30))");
        db.ddl("CREATE TABLE KWOTY (ID INTEGER NOT NULL PRIMARY KEY, ID_JB INTEGER NOT NULL, NAZWA VARCHAR(30), KOD VARCHAR(10))");
        db::Connection& c = db.conn();
        c.execute("INSERT INTO JEDN VALUES (1, 'Szkoła')");
        c.execute("INSERT INTO JEDN VALUES (2, 'Urząd')");
        c.execute("INSERT INTO KWOTY VALUES (1, 1, 'Płace', 'P1')");
        c.execute("INSERT INTO KWOTY VALUES (2, 1, 'Media', 'M1')");
        c.execute("INSERT INTO KWOTY VALUES (3, 2, 'Remont', 'R1')");
        c.commit();
        c.close();
        a = test::AttachDesk(db.params().path, link);
        b = test::AttachDesk(db.params().path, link);
    }
    // Desk B's statement, committed; false when a lock of A's refused it (rolled back).
    bool deskB(const QString& sql)
    {
        try {
            b->execute(sql);
            b->commit();
            return true;
        } catch (const db::DbError& e) {
            b->rollback();
            if (!e.is(ErrorKind::LockConflict)) throw;
            return false;
        }
    }
    QString stored(int id)
    {
        const QString v = b->scalar(QStringLiteral("SELECT NAZWA || '/' || KOD FROM KWOTY WHERE ID = :ID"), {{QStringLiteral("ID"), id}}).toString();
        b->commit();
        return v;
    }

    test::ScratchDatabase db;
    std::unique_ptr<db::Connection> a, b;
};

class PendingRowDesks : public ::testing::TestWithParam<std::tuple<Caller, DeskLink>> {
protected:
    void SetUp() override
    {
        if (std::get<1>(GetParam()) == DeskLink::Server && !test::testServer()) GTEST_SKIP() << test::kNoServer;
    }
    ScriptedDialogService dialogs;
    ScopedDialogService scoped{&dialogs};
};

INSTANTIATE_TEST_SUITE_P(Callers, PendingRowDesks,
                         ::testing::Combine(::testing::Values(Caller::Close, Caller::Refresh, Caller::Move, Caller::MasterMove, Caller::Print),
                                            ::testing::Values(DeskLink::Embedded, DeskLink::Server)),
                         [](const auto& info) { return callerName(std::get<0>(info.param)) + test::DeskLinkName(std::get<1>(info.param)); });

}  // namespace

TEST_P(PendingRowDesks, TheRowTypedIsPostedOverWhatTheOtherDeskCommittedAndHeldAgainstItsChange)
{
    const Caller caller = std::get<0>(GetParam());
    TwoDesks desks(std::get<1>(GetParam()));
    QueryDataSet units(*desks.a, QStringLiteral("SELECT ID_JB, NAZWA FROM JEDN ORDER BY ID_JB"));
    units.Open();
    QueryDataSet amounts(*desks.a, QStringLiteral("SELECT ID, ID_JB, NAZWA, KOD FROM KWOTY WHERE ID_JB = :ID_JB ORDER BY ID"));
    amounts.Name = QStringLiteral("qryKwoty");
    amounts.SetUpdateTable(QStringLiteral("KWOTY"), QStringLiteral("ID"));
    amounts.SetMasterSource(&units, QStringLiteral("ID_JB"), QStringLiteral("ID_JB"));
    amounts.Open();
    GuardedDialog window;
    auto* l = new QVBoxLayout(&window);
    auto* name = new DBLineEdit(&window);
    name->bind(&amounts, QStringLiteral("NAZWA"));
    auto* code = new DBLineEdit(&window);
    code->bind(&amounts, QStringLiteral("KOD"));
    auto* grid = new DataGrid(&amounts, &window);
    auto* print = new QPushButton(QStringLiteral("Drukuj"), &window);
    QString printedSaw;
    QObject::connect(print, &QPushButton::clicked, [&] { printedSaw = desks.stored(1); });
    for (QWidget* w : std::initializer_list<QWidget*>{name, code, grid, print}) l->addWidget(w);
    window.resize(400, 300);
    window.show();
    hands::Activate(window);

    ASSERT_TRUE(desks.deskB(QStringLiteral("UPDATE KWOTY SET KOD = 'P2' WHERE ID = 1")));
    hands::Click(name);
    name->end(false);
    hands::KeyClicks(name, QStringLiteral(" 2026"));
    ASSERT_EQ(amounts.State(), DataSetState::Edit);
    EXPECT_EQ(code->text(), QStringLiteral("P2")) << "the edit's start read the row again";
    EXPECT_FALSE(desks.deskB(QStringLiteral("UPDATE KWOTY SET NAZWA = 'Obce' WHERE ID = 1"))) << "A holds the row it types into";

    switch (caller) {
    case Caller::Close: amounts.Close(); break;
    case Caller::Refresh: RefreshDataSet(amounts); break;
    case Caller::Move: hands::ClickRow(grid, 1); break;
    case Caller::MasterMove: units.Next(); break;
    case Caller::Print:
        hands::Click(print);
        EXPECT_EQ(printedSaw, QStringLiteral("Płace 2026/P2")) << "the print acted on the row as typed";
        break;
    }
    EXPECT_NE(amounts.State(), DataSetState::Edit);
    EXPECT_EQ(desks.stored(1), QStringLiteral("Płace 2026/P2"));
    // The row is let go of: B's change goes through now.
    EXPECT_TRUE(desks.deskB(QStringLiteral("UPDATE KWOTY SET NAZWA = 'Płace B' WHERE ID = 1")));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// Rows edited in memory and saved together: the row still in edit is posted into the table by the
// save, which then writes only what was changed over the values as loaded. B's code committed
// after the load stays; B's name committed after the load refuses the whole save, which writes
// nothing and leaves the typing on screen.
class MemoryRowsDesks : public ::testing::TestWithParam<DeskLink> {
protected:
    void SetUp() override
    {
        if (GetParam() == DeskLink::Server && !test::testServer()) GTEST_SKIP() << test::kNoServer;
    }
    ScriptedDialogService dialogs;
    ScopedDialogService scoped{&dialogs};
};

INSTANTIATE_TEST_SUITE_P(Link, MemoryRowsDesks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return test::DeskLinkName(info.param); });

TEST_P(MemoryRowsDesks, TheSaveOfMemoryRowsPostsTheRowInEditAndKeepsWhatTheOtherDeskCommitted)
{
    TwoDesks desks(GetParam());
    MemTable rows;
    rows.AddField(FieldDef::data("ID", FieldType::Integer));
    rows.AddField(FieldDef::data("NAZWA", FieldType::String, 30));
    rows.Open();
    LoadedRows loaded(*desks.a, QStringLiteral("KWOTY"), {QStringLiteral("ID")}, {QStringLiteral("NAZWA")});
    const auto load = [&] {
        rows.EmptyTable();
        loaded.Clear();
        db::Statement st(*desks.a, "SELECT ID, NAZWA FROM KWOTY WHERE ID_JB = 1 ORDER BY ID");
        st.execute();
        while (st.next()) {
            loaded.Add(QVariantList{st.value(0)}, QVariantList{st.value(1)});
            rows.Append();
            rows.FieldByName("ID").SetValue(st.value(0));
            rows.FieldByName("NAZWA").SetValue(st.value(1));
            rows.Post();
        }
        st.close();
        desks.a->commit();
        rows.First();
    };
    const auto save = [&] {
        return runDataAction([&] {
            SaveInTransaction(*desks.a, {&loaded}, {&rows}, [&] {
                for (int r = 0; r < rows.RecordCount(); ++r)
                    loaded.Update(QVariantList{rows.ValueAt(r, 0)}, QVariantList{rows.ValueAt(r, 1)});
            });
        });
    };
    load();
    QWidget window;
    auto* l = new QVBoxLayout(&window);
    auto* name = new DBLineEdit(&window);
    name->bind(&rows, QStringLiteral("NAZWA"));
    l->addWidget(name);
    window.show();
    hands::Activate(window);

    ASSERT_TRUE(desks.deskB(QStringLiteral("UPDATE KWOTY SET KOD = 'P2' WHERE ID = 1")));
    hands::Click(name);
    name->end(false);
    hands::KeyClicks(name, QStringLiteral(" 2026"));
    ASSERT_EQ(rows.State(), DataSetState::Edit);
    EXPECT_TRUE(save()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rows.State(), DataSetState::Browse);
    EXPECT_EQ(desks.stored(1), QStringLiteral("Płace 2026/P2"));

    ASSERT_TRUE(desks.deskB(QStringLiteral("UPDATE KWOTY SET NAZWA = 'Płace B' WHERE ID = 1")));
    hands::Click(name);
    name->end(false);
    hands::KeyClicks(name, QStringLiteral("!"));
    EXPECT_FALSE(save());
    EXPECT_EQ(dialogs.texts(), QStringList{kRowsChangedMessage});
    EXPECT_EQ(desks.stored(1), QStringLiteral("Płace B/P2"));
    EXPECT_EQ(name->text(), QStringLiteral("Płace 2026!")) << "the typing stays on screen";
}
