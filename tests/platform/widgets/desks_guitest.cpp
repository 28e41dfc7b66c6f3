// Two workstations on one shared row, offscreen. Desk A shows the row in its window; desk B
// commits a change; A's hands then type one key into a field. The edit's start locks the row and
// reads it again: where B changed that very field, A's field shows B's value, A is told, and
// nothing A typed over the old value is written; where B changed another field, A's key counts
// and B's change stays. The same for a grid's cell. Run on the embedded engine and, when the test
// run has one, through the Firebird server.
#include "support/Desks.h"
#include "support/ScratchDatabase.h"
#include "support/WindowHands.h"

#include "platform/data/DataError.h"
#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Connection.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/NavigatorBar.h"
#include "platform/ui/RichTextEdit.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace tarvo;
using namespace tarvo::data;
using namespace tarvo::ui;
using tarvo::test::DeskLink;
namespace hands = tarvo::test::hands;

namespace {

const char* const kSelect = "SELECT ID, KOD, NAZWA, KWOTA, DATA_OD, AKTYWNY, RODZAJ, OPIS FROM PROGRAM ORDER BY ID";

// One programme read by desk A, with a window of a field of each kind over it; desk B is a second
// attachment that commits its changes.
class Desks : public ::testing::TestWithParam<DeskLink> {
protected:
    void SetUp() override
    {
        if (GetParam() == DeskLink::Server && !test::testServer()) GTEST_SKIP() << test::kNoServer;
        db.ddl("CREATE TABLE PROGRAM (ID INTEGER NOT NULL PRIMARY KEY, KOD VARCHAR(10), NAZWA VARCHAR(60), KWOTA NUMERIC(15,2),"
               " DATA_OD DATE, AKTYWNY CHAR(1), RODZAJ VARCHAR(2), OPIS BLOB SUB_TYPE TEXT)");
        db.conn().execute("INSERT INTO PROGRAM VALUES (1, 'WPF', 'Program', 100, '2026-01-01', 'T', 'SZ', 'opis')");
        db.conn().execute("INSERT INTO PROGRAM VALUES (2, 'DR', 'Drogi', 5, '2026-01-01', 'T', 'SZ', NULL)");
        db.conn().commit();
        // Through the server, every attachment goes that way.
        db.conn().close();
        a = test::AttachDesk(db.params().path, GetParam());
        b = test::AttachDesk(db.params().path, GetParam());
        q = std::make_unique<QueryDataSet>(*a, QString::fromLatin1(kSelect));
        q->Name = QStringLiteral("qryProgram");
        q->SetUpdateTable(QStringLiteral("PROGRAM"), QStringLiteral("ID"));
        q->Open();
        kinds.AddField(FieldDef::data("KOD", FieldType::String, 2));
        kinds.Open();
        for (const char* k : {"SZ", "PR", "IN"}) {
            kinds.Append();
            kinds.FieldByName("KOD").SetAsString(QLatin1String(k));
            kinds.Post();
        }
        auto* l = new QVBoxLayout(&window);
        kod = new DBLineEdit(&window);
        kod->bind(q.get(), QStringLiteral("KOD"));
        nazwa = new DBLineEdit(&window);
        nazwa->bind(q.get(), QStringLiteral("NAZWA"));
        kwota = new DBNumberEdit(&window);
        kwota->bind(q.get(), QStringLiteral("KWOTA"));
        dataOd = new DBDateEdit(&window);
        dataOd->bind(q.get(), QStringLiteral("DATA_OD"));
        aktywny = new DBCheckBox(QStringLiteral("aktywny"), &window);
        aktywny->setValues(QStringLiteral("T"), QStringLiteral("N"));
        aktywny->bind(q.get(), QStringLiteral("AKTYWNY"));
        rodzaj = new DBLookupCombo(&window);
        rodzaj->bind(q.get(), QStringLiteral("RODZAJ"));
        rodzaj->setList(&kinds, QStringLiteral("KOD"), QStringLiteral("KOD"));
        opis = new DBMemo(&window);
        opis->bind(q.get(), QStringLiteral("OPIS"));
        opisRtf = new DBRichEdit(&window);
        opisRtf->bind(q.get(), QStringLiteral("OPIS"));
        nav = new NavigatorBar(&window);
        nav->setDataSet(q.get());
        for (QWidget* w : std::initializer_list<QWidget*>{kod, nazwa, kwota, dataOd, aktywny, rodzaj, opis, opisRtf, nav}) l->addWidget(w);
        window.resize(600, 600);
        window.show();
        hands::Activate(window);
    }
    void TearDown() override
    {
        if (q && q->IsEditing()) q->Cancel();
    }

    // Desk B's committed change.
    void deskB(const QString& sql)
    {
        b->execute(sql);
        b->commit();
    }
    // The stored value as desk B reads it.
    QVariant stored(const QString& column, int id = 1)
    {
        // Amounts as reals, so that the tests compare numbers.
        const QString read = column == QLatin1String("KWOTA") ? QStringLiteral("CAST(KWOTA AS DOUBLE PRECISION)") : column;
        const QVariant v = b->scalar(QStringLiteral("SELECT %1 FROM PROGRAM WHERE ID = :ID").arg(read), {{QStringLiteral("ID"), id}});
        b->commit();
        return v;
    }
    // A click at the end of a text field and one key typed there.
    static void typeAtEnd(QWidget* w, const QString& key)
    {
        hands::Click(w);
        if (auto* line = qobject_cast<QLineEdit*>(w)) line->end(false);
        if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) memo->moveCursor(QTextCursor::End);
        if (auto* rich = qobject_cast<QTextEdit*>(w)) rich->moveCursor(QTextCursor::End);
        hands::KeyClicks(w, key);
    }

    ScriptedDialogService dialogs;
    ScopedDialogService scoped{&dialogs};
    test::ScratchDatabase db;
    std::unique_ptr<db::Connection> a, b;
    std::unique_ptr<QueryDataSet> q;
    MemTable kinds;
    QWidget window;
    DBLineEdit *kod = nullptr, *nazwa = nullptr;
    DBNumberEdit* kwota = nullptr;
    DBDateEdit* dataOd = nullptr;
    DBCheckBox* aktywny = nullptr;
    DBLookupCombo* rodzaj = nullptr;
    DBMemo* opis = nullptr;
    DBRichEdit* opisRtf = nullptr;
    NavigatorBar* nav = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Link, Desks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return test::DeskLinkName(info.param); });

}  // namespace

TEST_P(Desks, AKeyTypedOverAValueAnotherDeskReplacedShowsTheStoredValueAndWritesNothing)
{
    struct Case {
        const char* name;
        const char* column;
        const char* change;  // desk B's committed change
        QVariant expected;   // stored afterwards: B's value
        std::function<void()> act;
        std::function<QString()> shown;
    };
    const std::vector<Case> cases = {
        {"line edit", "NAZWA", "UPDATE PROGRAM SET NAZWA = 'Programy' WHERE ID = 1", QStringLiteral("Programy"),
         [&] { typeAtEnd(nazwa, QStringLiteral("X")); }, [&] { return nazwa->text(); }},
        {"number edit", "KWOTA", "UPDATE PROGRAM SET KWOTA = 250 WHERE ID = 1", 250.0,
         [&] { typeAtEnd(kwota, QStringLiteral("7")); }, [&] { return kwota->text(); }},
        {"memo", "OPIS", "UPDATE PROGRAM SET OPIS = 'opis B' WHERE ID = 1", QStringLiteral("opis B"),
         [&] { typeAtEnd(opis, QStringLiteral("X")); }, [&] { return opis->toPlainText(); }},
        {"rich text", "OPIS", "UPDATE PROGRAM SET OPIS = 'opis C' WHERE ID = 1", QStringLiteral("opis C"),
         [&] { typeAtEnd(opisRtf, QStringLiteral("X")); }, [&] { return opisRtf->toPlainText(); }},
        {"date", "DATA_OD", "UPDATE PROGRAM SET DATA_OD = '2026-03-01' WHERE ID = 1", QDate(2026, 3, 1),
         [&] {
             // Reached by Tab (a click in the middle of the box may land on its arrows).
             dataOd->setFocus(Qt::TabFocusReason);
             QTest::keyClick(dataOd, Qt::Key_Up);
         },
         [&] { return dataOd->date().toString(Qt::ISODate); }},
        {"check box", "AKTYWNY", "UPDATE PROGRAM SET AKTYWNY = 'N' WHERE ID = 1", QStringLiteral("N"), [&] { hands::Click(aktywny); },
         [&] { return QString(aktywny->isChecked() ? "T" : "N"); }},
        {"list", "RODZAJ", "UPDATE PROGRAM SET RODZAJ = 'PR' WHERE ID = 1", QStringLiteral("PR"),
         [&] {
             rodzaj->setFocus();
             QTest::keyClick(rodzaj, Qt::Key_End);
         },
         [&] { return rodzaj->currentText(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        deskB(QString::fromLatin1(c.change));
        c.act();
        hands::Settle();
        EXPECT_EQ(dialogs.texts(), QStringList{kChangedBeforeEditMessage});
        const QVariant now = stored(QLatin1String(c.column));
        if (c.expected.typeId() == QMetaType::QDate) {
            EXPECT_EQ(c.shown(), c.expected.toDate().toString(Qt::ISODate));
            EXPECT_EQ(now.toDate(), c.expected.toDate());
        } else if (c.expected.typeId() == QMetaType::Double) {
            EXPECT_EQ(c.shown().remove(QLatin1Char(' ')), QStringLiteral("250,00"));
            EXPECT_DOUBLE_EQ(now.toDouble(), c.expected.toDouble());
        } else {
            EXPECT_EQ(c.shown(), c.expected.toString());
            EXPECT_EQ(now.toString(), c.expected.toString());
        }
        // A holds the row (the edit stays open for the change typed again) and posts nothing of the key.
        EXPECT_EQ(q->State(), DataSetState::Edit);
        hands::Click(nav, NavButton::Post);
        EXPECT_EQ(q->State(), DataSetState::Browse);
        EXPECT_EQ(stored(QLatin1String(c.column)), now) << "the post wrote over B's value";
    }
}

// The edit stays open after the refusal: the key typed again counts, over B's value.
TEST_P(Desks, TheChangeTypedAgainGoesOverTheValueShownAndOtherDesksColumnsStay)
{
    deskB("UPDATE PROGRAM SET NAZWA = 'Programy' WHERE ID = 1");
    typeAtEnd(nazwa, QStringLiteral("X"));
    hands::Settle();
    ASSERT_EQ(dialogs.texts(), QStringList{kChangedBeforeEditMessage});
    EXPECT_EQ(nazwa->text(), QStringLiteral("Programy"));
    hands::KeyClicks(nazwa, QStringLiteral(" WPF"));
    EXPECT_EQ(nazwa->text(), QStringLiteral("Programy WPF"));
    hands::Click(nav, NavButton::Post);
    EXPECT_EQ(stored(QStringLiteral("NAZWA")).toString(), QStringLiteral("Programy WPF"));

    // B changes another column: A's key counts at once, with no word, and B's column stays.
    dialogs.clear();
    deskB("UPDATE PROGRAM SET KOD = 'WPF2', KWOTA = 300 WHERE ID = 1");
    hands::Click(nazwa);
    nazwa->home(false);
    hands::KeyClicks(nazwa, QStringLiteral("Nowe "));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(nazwa->text(), QStringLiteral("Nowe Programy WPF")) << "the key goes where the cursor stood";
    EXPECT_EQ(kod->text(), QStringLiteral("WPF2")) << "the other fields show the row as read again";
    hands::Click(nav, NavButton::Post);
    EXPECT_EQ(stored(QStringLiteral("NAZWA")).toString(), QStringLiteral("Nowe Programy WPF"));
    EXPECT_EQ(stored(QStringLiteral("KOD")).toString(), QStringLiteral("WPF2"));
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("KWOTA")).toDouble(), 300);
}

// A grid's cell: the value typed over a cell B changed meanwhile is refused with the same words,
// the cell shows B's value and its editor opens on it; typed again, it is stored.
TEST_P(Desks, AValueTypedIntoACellAnotherDeskReplacedIsRefusedAndTheCellShowsTheStoredOne)
{
    window.hide();
    QWidget gridWindow;
    auto* l = new QVBoxLayout(&gridWindow);
    auto* grid = new DataGrid(q.get(), &gridWindow);
    grid->tableModel()->setColumns({QStringLiteral("KOD"), QStringLiteral("NAZWA"), QStringLiteral("KWOTA")});
    grid->tableModel()->setEditable(true);
    l->addWidget(grid);
    gridWindow.resize(500, 300);
    gridWindow.show();
    hands::Activate(gridWindow);
    const int kwotaColumn = grid->tableModel()->columnOfField(QStringLiteral("KWOTA"));

    deskB("UPDATE PROGRAM SET KWOTA = 40 WHERE ID = 2");
    hands::EnterIntoCell(grid, 1, kwotaColumn, QStringLiteral("6"));
    hands::Settle();
    EXPECT_EQ(dialogs.texts(), QStringList{kChangedBeforeEditMessage});
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("KWOTA"), 2).toDouble(), 40);
    EXPECT_EQ(grid->model()->index(1, kwotaColumn).data().toString().remove(QLatin1Char(' ')), QStringLiteral("40,00"));
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(1, kwotaColumn)));
    ASSERT_NE(editor, nullptr) << "the editor opens on the cell again";
    EXPECT_EQ(editor->text().remove(QLatin1Char(' ')), QStringLiteral("40,00")) << "on the stored value, not on what was typed";
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("45"));
    QTest::keyClick(editor, Qt::Key_Return);
    hands::Settle();
    q->Post();
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("KWOTA"), 2).toDouble(), 45);
    EXPECT_EQ(dialogs.texts(), QStringList{kChangedBeforeEditMessage}) << "told once";
}

// Another desk's text read again under the user's hands: the message says so and the caret stays
// where the user left it (not at the start of a memo, not at the end of a line), so that the keys
// typed next go where the user meant them.
TEST_P(Desks, TheTextReadAgainKeepsTheCaretWhereTheUserLeftIt)
{
    struct Case {
        const char* name;
        const char* change;
        int caret;  // where the user puts it before the key
        std::function<void(int)> place;
        std::function<int()> caretNow;
    };
    const std::vector<Case> cases = {
        {"line edit", "UPDATE PROGRAM SET NAZWA = 'Program drogowy' WHERE ID = 1", 3,
         [&](int at) {
             hands::Click(nazwa);
             nazwa->setCursorPosition(at);
         },
         [&] { return nazwa->cursorPosition(); }},
        {"memo", "UPDATE PROGRAM SET OPIS = 'opis desku B' WHERE ID = 1", 2,
         [&](int at) {
             hands::Click(opis);
             QTextCursor c = opis->textCursor();
             c.setPosition(at);
             opis->setTextCursor(c);
         },
         [&] { return opis->textCursor().position(); }},
        {"rich text", "UPDATE PROGRAM SET OPIS = 'opis desku C' WHERE ID = 1", 3,
         [&](int at) {
             hands::Click(opisRtf);
             QTextCursor c = opisRtf->textCursor();
             c.setPosition(at);
             opisRtf->setTextCursor(c);
         },
         [&] { return opisRtf->textCursor().position(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        deskB(QString::fromLatin1(c.change));
        c.place(c.caret);
        hands::KeyClicks(QApplication::focusWidget(), QStringLiteral("X"));
        hands::Settle();
        EXPECT_EQ(dialogs.texts(), QStringList{kChangedBeforeEditMessage});
        // Where the key left it, over B's text.
        EXPECT_EQ(c.caretNow(), c.caret + 1);
        hands::Click(nav, NavButton::Cancel);
    }
}
