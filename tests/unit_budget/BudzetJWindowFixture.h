#pragma once
// The unit plan window offscreen over the unit plan seed, as a user's hands reach it: the session
// with the window registered, the window shown through the registry and run modally, and the
// clicks and keys into its real widgets (tabs, boxes, grid rows, pickers, amounts).
#include "unit_budget/BudzetJFixture.h"

#include "support/WindowHands.h"

#include "core/mainwindow/CommandRegistry.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/WaitWindow.h"
#include "unit_budget/plan/frmBudzetJ.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>

namespace tarvo::test {

using unit_budget::TfrmBudzetJ;

// Runs `act` on the unit plan window once it runs modally (the wait window of its opening may
// show first); gives up after a few seconds.
inline void WhenWindowRuns(std::function<void(TfrmBudzetJ&)> act, int triesLeft = 300)
{
    QTimer::singleShot(10, [act = std::move(act), triesLeft]() mutable {
        auto* form = qobject_cast<TfrmBudzetJ*>(QApplication::activeModalWidget());
        const bool waiting = ui::frmCzekajObliczenia() && ui::frmCzekajObliczenia()->isVisible();
        if (form && form->isVisible() && !waiting) {
            act(*form);
            return;
        }
        if (triesLeft > 0) {
            WhenWindowRuns(std::move(act), triesLeft - 1);
            return;
        }
        ADD_FAILURE() << "the unit plan window did not show";
    });
}

class BudzetJWindow : public BudzetJFixture {
protected:
    ~BudzetJWindow() override { unit_budget::SetBudzetJRegistry(nullptr); }

    // Session on `uchwala` with the module's context installed and the window registered.
    void begin(int uchwala, int user = 0)
    {
        start(uchwala, QStringLiteral("2011"), user);
        ASSERT_FALSE(HasFatalFailure());
        unit_budget::RegisterUnitBudget(registry, {[this] { return dm.get(); }, [this] { return rights.get(); }, [this] { return clock; }});
    }
    // Shows the window through the registry and runs `act` inside its modal run, then closes it.
    void show(int mode, int unit, std::function<void(TfrmBudzetJ&)> act)
    {
        bool ran = false;
        WhenWindowRuns([&](TfrmBudzetJ& f) {
            ran = true;
            act(f);
            f.close();
        });
        registry.Open(QStringLiteral("ShowBudzetJ"), {mode, unit});
        EXPECT_TRUE(ran);
        EXPECT_EQ(unit_budget::dtmBudzetJ(), nullptr);
    }
    static bool pageVisible(TfrmBudzetJ& f, QWidget* page) { return f.pgBudzetJ->isTabVisible(f.pgBudzetJ->indexOf(page)); }
    // A new version made with "Nowa wersja" (the question answered yes) and its page
    // "Dochody/Wydatki" shown; the version's id.
    int newVersionOnPositions(TfrmBudzetJ& f)
    {
        hands::Activate(f);
        dialogs.answer(ui::Button::Yes);
        hands::Click(f.btnNowaWersja);
        hands::ChooseTab(f.pgBudzetJ, f.tabBJPoz);
        EXPECT_EQ(f.pgBudzetJ->currentWidget(), f.tabBJPoz);
        return m().CurrentVersion();
    }

    core::TCommandRegistry registry;
};


// A click on a page's tab, as the mouse gives it.
inline void ClickTab(TfrmBudzetJ& f, QWidget* page)
{
    QTabBar* bar = f.pgBudzetJ->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(f.pgBudzetJ->indexOf(page)).center());
}

// The window made the active one, so that keys go to the focused editor and focus moves.
inline void Focused(QWidget& w)
{
    hands::Activate(w);
    if (QApplication::activeWindow() != &w) QApplication::setActiveWindow(&w);
}

// A click on a check box or radio button, on its indicator.
inline void ClickBox(QAbstractButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

// A click on a grid's row (its first visible column).
inline void ClickRow(ui::DataGrid* grid, int row)
{
    int col = 0;
    while (grid->isColumnHidden(col)) ++col;
    const QRect cell = grid->visualRect(grid->model()->index(row, col));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// The row of `dataSet` whose `key` is `value`, -1 when none.
inline int RowOf(data::DataSet& dataSet, const char* key, const QVariant& value)
{
    for (int row = 0; row < dataSet.RecordCount(); ++row)
        if (dataSet.ValueAt(row, dataSet.FieldByName(key).Index()) == value) return row;
    return -1;
}

// The items a picker offers.
inline QStringList Offered(QComboBox* c)
{
    QStringList items;
    for (int i = 0; i < c->count(); ++i) items << c->itemText(i).trimmed();
    items.sort();
    return items;
}

// Types into a picker as into a closed list: the item that begins with the text is chosen.
// (a new search once the list's keyboard interval has passed).
inline void TypeInto(QWidget* w, const QString& text)
{
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    w->setFocus();
    QTest::keyClicks(w, text);
}

// Types an amount and leaves the edit with Enter. The offscreen platform gives the modal window
// no activation, so the focus leaving the edit is delivered to it as the window would.
inline void TypeAmount(QLineEdit* e, const QString& text)
{
    e->setFocus();
    QFocusEvent entering(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(e, &entering);
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);
    if (QApplication::focusWidget() != e) {
        QFocusEvent leaving(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(e, &leaving);
    }
}

// "Dochody/Wydatki" of a version as the hands reach it: the window active, the version's row
// clicked on "Plany", then the page's tab.
inline void ToPositions(TfrmBudzetJ& f, data::DataSet& versions, int version)
{
    Focused(f);
    ClickRow(f.dbgrBudzetJ, RowOf(versions, "IDSPRAW", version));
    ASSERT_EQ(versions.FieldByName("IDSPRAW").AsInteger(), version);
    ClickTab(f, f.tabBJPoz);
    ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.tabBJPoz);
}

inline QStringList ColumnTexts(ui::DataGrid* grid, int col)
{
    QStringList out;
    for (int r = 0; r < grid->tableModel()->rowCount(); ++r) {
        if (r == grid->tableModel()->footerRow()) continue;
        out << grid->tableModel()->data(grid->tableModel()->index(r, col)).toString();
    }
    return out;
}

// Chooses `action` from the drop-down menu `button` opens, as the hands do: the button clicked,
// the entry clicked in the menu that shows.
inline void ChooseFromMenu(QAbstractButton* button, QAction* action)
{
    QTimer::singleShot(0, [action] {
        for (int i = 0; i < 200 && !qobject_cast<QMenu*>(QApplication::activePopupWidget()); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            ADD_FAILURE() << "no menu opened";
            return;
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    });
    hands::Click(button);
}

}  // namespace tarvo::test
