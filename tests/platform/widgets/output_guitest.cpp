// A print or an export lays out what the windows show: the rows still in edit are posted before it
// starts, whichever window holds them and however the command is given (a click on "Drukuj", its
// shortcut, a menu entry, an export button), a cell's editor still open included; a refused post
// stops it with its message and the row stays as typed. The report engine takes the same step when
// it prepares, and reads again a query it was given before the post. Read back by a second
// attachment (another workstation).
#include "support/ScratchDatabase.h"
#include "support/WindowHands.h"

#include "platform/data/DataError.h"
#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Connection.h"
#include "platform/report/Report.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedDialog.h"
#include "platform/ui/PendingEdit.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace tarvo;
using namespace tarvo::data;
using namespace tarvo::ui;
namespace hands = tarvo::test::hands;

namespace {

// A window over a table of amounts: a name edit, a grid, a "&Drukuj" and an "Eksport do Bestii"
// button, a menu with "Drukuj" and a "Drukuj" action on Ctrl+P; each command notes what the other
// workstation reads at the moment it acts.
class OutputWindow : public ::testing::Test {
protected:
    OutputWindow()
    {
        db.ddl("CREATE TABLE KWOTY (ID INTEGER NOT NULL PRIMARY KEY, NAZWA VARCHAR(30) NOT NULL, KWOTA NUMERIC(15,2),"
               " CONSTRAINT NAZWA_NIEPUSTA CHECK (NAZWA <> ''))");
        db.conn().execute("INSERT INTO KWOTY VALUES (1, 'Szkoła', 60000)");
        db.conn().execute("INSERT INTO KWOTY VALUES (2, 'Drogi', 10)");
        db.conn().commit();
        other.open(db.params());
        q.SetUpdateTable(QStringLiteral("KWOTY"), QStringLiteral("ID"));
        q.Name = QStringLiteral("qryKwoty");
        q.Open();
        auto* l = new QVBoxLayout(&window);
        name = new DBLineEdit(&window);
        name->bind(&q, QStringLiteral("NAZWA"));
        grid = new DataGrid(&q, &window);
        grid->tableModel()->setColumns({QStringLiteral("NAZWA"), QStringLiteral("KWOTA")});
        grid->tableModel()->setEditable(true);
        print = new QPushButton(QStringLiteral("&Drukuj"), &window);
        bestia = new QPushButton(QStringLiteral("Eksport do Bestii"), &window);
        other_ = new QPushButton(QStringLiteral("Zamknij"), &window);
        menuButton = new QPushButton(QStringLiteral("Więcej"), &window);
        menu = new QMenu(&window);
        menuPrint = menu->addAction(QStringLiteral("Drukuj"));
        menuButton->setMenu(menu);
        shortcut = new QAction(QStringLiteral("Drukuj"), &window);
        shortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
        window.addAction(shortcut);
        for (QWidget* w : std::initializer_list<QWidget*>{name, grid, print, bestia, other_, menuButton}) l->addWidget(w);
        QObject::connect(print, &QPushButton::clicked, [this] { acted << "druk:" + storedNames(); });
        QObject::connect(bestia, &QPushButton::clicked, [this] { acted << "bestia:" + storedNames(); });
        QObject::connect(other_, &QPushButton::clicked, [this] { acted << "inny:" + storedNames(); });
        QObject::connect(menuPrint, &QAction::triggered, [this] { acted << "menu:" + storedNames(); });
        QObject::connect(shortcut, &QAction::triggered, [this] { acted << QStringLiteral("skrót:") + storedNames(); });
        window.resize(500, 400);
        window.show();
        hands::Activate(window);
    }
    ~OutputWindow() override
    {
        if (q.IsEditing()) q.Cancel();
    }

    // The names and amounts as the other workstation reads them.
    QString storedNames()
    {
        QStringList rows;
        db::Statement st(other, "SELECT NAZWA, CAST(KWOTA AS DOUBLE PRECISION) FROM KWOTY ORDER BY ID");
        st.execute();
        while (st.next()) rows << st.value(0).toString() + QLatin1Char('=') + QString::number(st.value(1).toDouble());
        other.commit();
        return rows.join(QLatin1Char(';'));
    }
    void typeName(const QString& text)
    {
        hands::Click(name);
        name->selectAll();
        hands::KeyClicks(name, text);
    }

    ScriptedDialogService dialogs;
    ScopedDialogService scoped{&dialogs};
    test::ScratchDatabase db;
    db::Connection other;
    QueryDataSet q{db.conn(), QStringLiteral("SELECT ID, NAZWA, KWOTA FROM KWOTY ORDER BY ID")};
    GuardedDialog window;
    DBLineEdit* name = nullptr;
    DataGrid* grid = nullptr;
    QPushButton *print = nullptr, *bestia = nullptr, *other_ = nullptr, *menuButton = nullptr;
    QMenu* menu = nullptr;
    QAction *menuPrint = nullptr, *shortcut = nullptr;
    QStringList acted;
};

}  // namespace

// However the print or the export is asked for, the row typed is stored when it acts; a command
// that is neither leaves the row in edit.
TEST_F(OutputWindow, ARowInEditIsPostedBeforeAPrintOrAnExportActs)
{
    struct Case {
        const char* name;
        std::function<void()> give;
        QString acted;  // what the command saw stored
        bool posted;
    };
    const std::vector<Case> cases = {
        {"click on Drukuj", [&] { hands::Click(print); }, QStringLiteral("druk:Szkoła A=60000;Drogi=10"), true},
        {"a shortcut", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier); },
         QStringLiteral("skrót:Szkoła B=60000;Drogi=10"), true},
        {"Space on the focused button",
         [&] {
             print->setFocus();
             QTest::keyClick(print, Qt::Key_Space);
         },
         QStringLiteral("druk:Szkoła C=60000;Drogi=10"), true},
        {"an export", [&] { hands::Click(bestia); }, QStringLiteral("bestia:Szkoła D=60000;Drogi=10"), true},
        {"another command", [&] { hands::Click(other_); }, QStringLiteral("inny:Szkoła D=60000;Drogi=10"), false},
    };
    const QStringList typed = {QStringLiteral("Szkoła A"), QStringLiteral("Szkoła B"), QStringLiteral("Szkoła C"),
                               QStringLiteral("Szkoła D"), QStringLiteral("Szkoła E")};
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        acted.clear();
        typeName(typed[int(i)]);
        ASSERT_EQ(q.State(), DataSetState::Edit);
        cases[i].give();
        hands::Settle();
        EXPECT_EQ(acted, QStringList{cases[i].acted});
        EXPECT_EQ(q.State(), cases[i].posted ? DataSetState::Browse : DataSetState::Edit);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    }
    q.Cancel();

    // A menu's "Drukuj" acts on the release of the button over it.
    acted.clear();
    typeName(QStringLiteral("Szkoła F"));
    menu->popup(window.mapToGlobal(QPoint(10, 10)));
    QTest::qWaitForWindowExposed(menu);
    const QPoint at = menu->actionGeometry(menuPrint).center();
    QTest::mouseClick(menu, Qt::LeftButton, {}, at);
    hands::Settle();
    EXPECT_EQ(acted, QStringList{QStringLiteral("menu:Szkoła F=60000;Drogi=10")});
}

// A cell typed into and not yet entered when "Drukuj" is clicked: the editor hands its value over,
// and the row goes to the database before the print acts.
TEST_F(OutputWindow, ACellStillInItsEditorIsEnteredAndPostedBeforeThePrint)
{
    const int kwota = grid->tableModel()->columnOfField(QStringLiteral("KWOTA"));
    grid->setFocus();
    hands::ClickRow(grid, 0, kwota);
    QTest::keyClick(grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("30000"));
    hands::Click(print);
    hands::Settle();
    EXPECT_EQ(acted, QStringList{QStringLiteral("druk:Szkoła=30000;Drogi=10")});
    EXPECT_EQ(q.State(), DataSetState::Browse);
}

// A row the post refuses (the name emptied, which the table does not take): the print does not
// act, the refusal is said, and the row stays in edit with what was typed.
TEST_F(OutputWindow, ARefusedPostStopsThePrintAndKeepsTheRowAsTyped)
{
    const int kwota = grid->tableModel()->columnOfField(QStringLiteral("KWOTA"));
    hands::TypeIntoCell(grid, 1, kwota, QStringLiteral("77"));
    ASSERT_EQ(q.State(), DataSetState::Edit);
    hands::Click(name);
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Delete);
    hands::Click(print);
    hands::Settle();
    EXPECT_TRUE(acted.isEmpty()) << acted.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts().front().contains(QStringLiteral("NAZWA_NIEPUSTA"))) << dialogs.texts().front().toStdString();
    EXPECT_EQ(q.State(), DataSetState::Edit);
    EXPECT_DOUBLE_EQ(q.FieldByName("KWOTA").AsFloat(), 77);
    EXPECT_EQ(name->text(), QString());
    EXPECT_EQ(storedNames(), QStringLiteral("Szkoła=60000;Drogi=10"));
}

// The report engine itself: a print prepared while a row is in edit posts it first, and a query it
// was given (read before the post) is read again, so the page shows what was typed.
TEST_F(OutputWindow, TheReportEnginePostsTheRowInEditAndReadsItsQueryAgain)
{
    QueryDataSet printed(db.conn(), QStringLiteral("SELECT NAZWA, KWOTA FROM KWOTY ORDER BY ID"));
    printed.Open();
    const int kwota = grid->tableModel()->columnOfField(QStringLiteral("KWOTA"));
    hands::TypeIntoCell(grid, 0, kwota, QStringLiteral("0"));
    ASSERT_EQ(q.State(), DataSetState::Edit);
    report::Report r;
    r.LoadFromText(QStringLiteral(R"(<report>
      <data dataset="frKwoty"><row height="6"><text width="60" height="5">[frKwoty.NAZWA]</text>
        <text left="70" width="40" height="5" align="right">[frKwoty.KWOTA]</text></row></data>
      <summary height="5"><text width="60" height="5">Ogółem</text>
        <text left="70" width="40" height="5" align="right">[SUM(frKwoty.KWOTA)]</text></summary>
    </report>)"),
                   QStringLiteral("kwoty.fr3"));
    r.SetDataSet(QStringLiteral("frKwoty"), &printed);
    r.PrepareReport();
    EXPECT_EQ(q.State(), DataSetState::Browse);
    EXPECT_EQ(r.Prepared().pageText(0), QStringLiteral("Szkoła\t0,00\nDrogi\t10,00\nOgółem\t10,00"));
    EXPECT_EQ(storedNames(), QStringLiteral("Szkoła=0;Drogi=10"));
}
