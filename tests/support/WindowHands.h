#pragma once
// A window driven offscreen the way a user's hands drive it: the window made active, a click into
// an editor and keys typed into it, mouse clicks on the navigator's and the window's buttons, on
// radios and page tabs, Escape where the focus is, and a picture of the window into the build
// folder. Nothing here calls a window's slots or sets a field: what the program does with real
// input events is what the test sees.

#include "support/Picture.h"

#include "platform/ui/DialogService.h"
#include "platform/ui/NavigatorBar.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace tarvo::test::hands {

// Makes `w` the active window, so that its controls take the focus as on a screen.
inline void Activate(QWidget& w)
{
    w.activateWindow();
    for (int i = 0; i < 100 && QApplication::activeWindow() != w.window(); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A left click in the middle of `w`.
inline void Click(QWidget* w)
{
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString() << " is not on screen";
    // A check box or a radio button takes a click on its mark and its caption only: a hand aims
    // at the mark, whatever width the layout gave the button.
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(std::min(8, w->width() / 2), w->height() / 2));
        return;
    }
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

inline void Click(ui::NavigatorBar* nav, ui::NavButton b) { Click(nav->button(b)); }

// A left click where a hand aims at `w` (a check box's or a radio's mark, any other control's
// middle), taken by whatever the window shows at that point: a widget standing over `w` takes it
// instead. A control scrolled out of sight is scrolled to first, as a user does. Returns the
// widget that took the click.
inline QWidget* ClickAsShown(QWidget* w)
{
    if (!w || !w->isVisible()) {
        ADD_FAILURE() << "the control is not on screen";
        return nullptr;
    }
    for (QWidget* up = w->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) area->ensureWidgetVisible(w, 0, 0);
    QApplication::processEvents();
    const bool mark = qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w);
    const QPoint aim = mark ? QPoint(std::min(8, w->width() / 2), w->height() / 2) : w->rect().center();
    QWidget* window = w->window();
    const QPoint at = w->mapTo(window, aim);
    QWidget* taker = window->childAt(at);
    if (taker) QTest::mouseClick(taker, Qt::LeftButton, {}, taker->mapFrom(window, at));
    QApplication::processEvents();
    return taker;
}

// Clicks the check box in the title of a checkable group box (one that folds or unfolds a band).
inline void ClickTitleCheck(QGroupBox* box)
{
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.text = box->title();
    opt.lineWidth = 1;
    opt.textAlignment = box->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxCheckBox | QStyle::SC_GroupBoxLabel;
    opt.state |= box->isChecked() ? QStyle::State_On : QStyle::State_Off;
    const QRect mark = box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxCheckBox, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, mark.center());
    QApplication::processEvents();
}

// Clicks each choice of `group` where a hand aims at it, the last first (a band below the choices
// stands nearest the last); one line for each choice the click did not reach or did not choose.
inline QStringList ChoicesNotTaken(QButtonGroup* group)
{
    QStringList missed;
    const QList<QAbstractButton*> choices = group->buttons();
    for (qsizetype k = choices.size() - 1; k >= 0; --k) {
        QAbstractButton* b = choices[k];
        QWidget* taker = ClickAsShown(b);
        if (taker != b)
            missed << QStringLiteral("%1 covered by %2").arg(b->text(), taker ? QString::fromLatin1(taker->metaObject()->className()) : QStringLiteral("nothing"));
        else if (group->checkedId() != group->id(b))
            missed << QStringLiteral("%1 not chosen").arg(b->text());
    }
    return missed;
}

// Clicks into `editor`, selects what it shows (as a double click over a number does) and types
// `text` key by key. The text stays in the editor: nothing leaves it.
inline void TypeInto(QWidget* editor, const QString& text)
{
    Activate(*editor->window());
    Click(editor);
    ASSERT_EQ(QApplication::focusWidget(), editor) << "the editor did not take the focus";
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
    QTest::keyClicks(editor, text);
}

// The line a spin box or date editor shows its text in (where the eyes read it and the mouse
// clicks into it).
inline QLineEdit* LineOf(QWidget* editor) { return editor->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly); }

// Where the hands put the cursor in a date (dd.MM.yyyy) before typing into it.
enum class DatePart { Day, Month, Year, Home, End };

// A click into the text of a date editor (a spin box's line) where the cursor then stands before
// the character `at`.
inline void ClickDateAt(QWidget* date, int at)
{
    QLineEdit* line = LineOf(date);
    ASSERT_NE(line, nullptr);
    const int y = line->height() / 2;
    for (int x = 0; x < line->width(); ++x)
        if (line->cursorPositionAt(QPoint(x, y)) == at) {
            QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(x + 1, y));
            return;
        }
    FAIL() << "no place in the date for the cursor before character " << at;
}

// The cursor put into a date the way the hands do: a click on its day, month or year, or a click
// and Home or End.
inline void PutCursorInDate(QWidget* date, DatePart part)
{
    // The blank of an empty date has one place for the cursor besides its end.
    const QLineEdit* line = LineOf(date);
    const int middle = line && line->text().size() > 4 ? 4 : 0;
    switch (part) {
    case DatePart::Day: ClickDateAt(date, 1); break;
    case DatePart::Month: ClickDateAt(date, 4); break;
    case DatePart::Year: ClickDateAt(date, 8); break;
    case DatePart::Home:
        ClickDateAt(date, middle);
        QTest::keyClick(date, Qt::Key_Home);
        break;
    case DatePart::End:
        ClickDateAt(date, middle);
        QTest::keyClick(date, Qt::Key_End);
        break;
    }
}

// Types `text` key by key into `w` as a Polish keyboard does: letters beyond ASCII ("ą", "ę")
// come as keys that carry their text.
inline void KeyClicks(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) QTest::keyClick(w, c.toLatin1());
        else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Presses a key where the focus is (the window itself when nothing in it has the focus).
inline void Press(QWidget& window, Qt::Key key, Qt::KeyboardModifiers mods = {})
{
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == window.window() ? focus : &window, key, mods);
}

inline void PressEscape(QWidget& window) { Press(window, Qt::Key_Escape); }

// Clicks the tab of `page`.
inline void ChooseTab(QTabWidget* tabs, QWidget* page)
{
    const int index = tabs->indexOf(page);
    ASSERT_GE(index, 0);
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// Clicks the tab at `index`.
inline void ChooseTab(QTabWidget* tabs, int index)
{
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// A click on a grid's cell.
inline void ClickRow(QAbstractItemView* grid, int row, int column = 0)
{
    const QRect r = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

// A double click as the hands make it: a click, then the second press (a double click) and its
// release.
inline void DoubleClickRow(QAbstractItemView* grid, int row, int column = 0)
{
    const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
}

// F2 on the cell, its text selected, `text` typed and Enter: what a hand does to write over a cell.
inline void EnterIntoCell(QAbstractItemView* grid, int row, int column, const QString& text)
{
    grid->setFocus();
    ClickRow(grid, row, column);
    QTest::keyClick(grid, Qt::Key_F2);
    // The editor the key opened on the current cell.
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
    ASSERT_NE(editor, nullptr) << "no editor opened";
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

// Types `text` over a cell through the grid's editor (F2, select all, Enter).
inline void TypeIntoCell(QAbstractItemView* grid, int row, int column, const QString& text)
{
    EnterIntoCell(grid, row, column, text);
    // The delegate commits and closes the editor from the event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->indexWidget(grid->model()->index(row, column)), nullptr) << "the editor stayed open";
}

// Lets run what the program left to run once the work in hand ends (a message said after an edit,
// an editor opened again), as the event loop does between two keys.
inline void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Whether a cell editor of `grid` stands open (an editor closed and not yet deleted is hidden).
inline bool EditorOpen(const QAbstractItemView* grid)
{
    for (const QWidget* w : grid->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisibleTo(grid->viewport())) return true;
    return false;
}

// While it lives, the scripted dialogs answer as a modal box does: the box's own event loop runs
// what was posted meanwhile, deletions of closed editors included. `editing` tells, for each box,
// whether a cell editor of `grid` was open when the box showed, `rows` which row of the grid was
// the current one (highlighted) then.
class ModalLoopAnswers {
public:
    ModalLoopAnswers(ui::ScriptedDialogService& dialogs, QAbstractItemView* grid) : dialogs_(dialogs), previous_(dialogs.onShow)
    {
        dialogs.onShow = [this, grid](const ui::DialogRequest&) {
            editing << EditorOpen(grid);
            rows << grid->currentIndex().row();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
    }
    ~ModalLoopAnswers() { dialogs_.onShow = previous_; }
    ModalLoopAnswers(const ModalLoopAnswers&) = delete;
    ModalLoopAnswers& operator=(const ModalLoopAnswers&) = delete;

    QList<bool> editing;
    QList<int> rows;

private:
    ui::ScriptedDialogService& dialogs_;
    std::function<void(const ui::DialogRequest&)> previous_;
};

// The road of a value a cell refuses, as the hands go: `refused` typed onto the cell (the keys open
// its editor), Enter; the program says why (one message, containing `message`, shown once the
// editor has closed, the scripted dialog answering as a modal box does, the refused row the
// current one meanwhile) and opens the editor on the same cell again with the typed text,
// selected; a click into it (its start, its middle) leaves it selected; `retyped` typed over it,
// Enter: the cell takes it, with nothing more said. The grid's window may move on Enter as it likes.
inline void RefuseThenRetype(QAbstractItemView* grid, int row, int column, const QString& refused, const QString& message,
                             const QString& retyped, ui::ScriptedDialogService& dialogs)
{
    const QModelIndex cell = grid->model()->index(row, column);
    ASSERT_TRUE(cell.isValid());
    Activate(*grid->window());
    grid->scrollTo(cell);
    grid->setFocus();
    ClickRow(grid, row, column);
    ASSERT_EQ(grid->currentIndex(), cell) << "the click did not reach the cell";
    dialogs.clear();
    {
        ModalLoopAnswers answers(dialogs, grid);
        for (const QChar c : refused) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr) << "nothing has the focus";
            KeyClicks(focus, QString(c));
        }
        QWidget* editor = grid->indexWidget(cell);
        ASSERT_NE(editor, nullptr) << "typing opened no editor";
        QTest::keyClick(editor, Qt::Key_Return);
        Settle();
        ASSERT_EQ(dialogs.texts().size(), 1) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(dialogs.texts().front().contains(message)) << dialogs.texts().front().toStdString();
        EXPECT_EQ(answers.editing, QList<bool>{false}) << "the message showed while the editor was open";
        EXPECT_EQ(answers.rows, QList<int>{row}) << "another row was highlighted while the message showed";
    }
    ASSERT_TRUE(grid->isVisible()) << "the window closed";
    EXPECT_EQ(grid->currentIndex(), cell) << "the cursor did not come back to the refused cell";
    auto* again = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
    ASSERT_NE(again, nullptr) << "the editor did not open again on the refused cell";
    EXPECT_EQ(again->text(), refused);
    EXPECT_EQ(QApplication::focusWidget(), again);
    // The refused text stands selected: the keys typed next replace it (typed after it, the
    // digits would only be refused again with it).
    EXPECT_EQ(again->selectedText(), refused) << "the refused text is not selected";
    // A click into the same cell keeps it selected: the keys typed next replace it.
    for (const int x : {2, again->width() / 2}) {
        QTest::mouseClick(again, Qt::LeftButton, {}, QPoint(x, again->height() / 2));
        EXPECT_EQ(grid->indexWidget(cell), again) << "the click closed the editor";
        EXPECT_EQ(again->selectedText(), refused) << "a click into the refused cell unselected its text";
    }
    dialogs.clear();
    QTest::keyClicks(again, retyped);
    EXPECT_EQ(again->text(), retyped) << "the keys did not replace the refused text";
    QTest::keyClick(again, Qt::Key_Return);
    Settle();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(grid->indexWidget(cell), nullptr) << "the editor stayed open";
}

// Types `text` over a cell as TypeIntoCell does, for a text the cell refuses: once the message has
// been said, the editor stands open again on the cell with the text (left open for the test).
inline void TypeRefusedIntoCell(QAbstractItemView* grid, int row, int column, const QString& text)
{
    Activate(*grid->window());
    EnterIntoCell(grid, row, column, text);
    Settle();
    auto* again = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(row, column)));
    ASSERT_NE(again, nullptr) << "the editor did not open again on the refused cell";
    EXPECT_EQ(again->text(), text);
    EXPECT_EQ(QApplication::focusWidget(), again);
}

// Types into a closed list, which takes the letters as a search for its item: a new search once
// the list's keyboard interval has passed.
inline void TypeIntoList(QComboBox* list, const QString& text)
{
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    list->setFocus();
    QTest::keyClicks(list, text);
}

// Steps a closed list with the arrow keys (down, or up to an item above) until its item holds `data`.
inline void StepListTo(QComboBox* list, const QVariant& data)
{
    list->setFocus();
    const int target = list->findData(data);
    const Qt::Key key = target >= 0 && target < list->currentIndex() ? Qt::Key_Up : Qt::Key_Down;
    for (int i = 0; i <= list->count() && list->currentData() != data; ++i) QTest::keyClick(list, key);
    ASSERT_EQ(list->currentData(), data);
}

// The same by the text an item shows (a list whose items carry no data of their own).
inline void StepListToText(QComboBox* list, const QString& text)
{
    list->setFocus();
    const int target = list->findText(text);
    ASSERT_GE(target, 0) << text.toStdString() << " is not offered";
    const Qt::Key key = target < list->currentIndex() ? Qt::Key_Up : Qt::Key_Down;
    for (int i = 0; i <= list->count() && list->currentText() != text; ++i) QTest::keyClick(list, key);
    ASSERT_EQ(list->currentText(), text);
}

// Ticks the item of a check list that reads `text`: a click on it and Space, as a user ticks one.
inline void TickItem(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_EQ(found.first()->checkState(), Qt::Checked) << text.toStdString();
}

// One notch of the mouse wheel over the middle of `w` (towards the user when `down`), given to `w`
// as the window system gives it to the widget under the pointer. Whether `w` took it; one that did
// not leaves it to the widgets under it (a form that scrolls).
inline bool Wheel(QWidget* w, bool down = true)
{
    const QPointF at = QRectF(w->rect()).center();
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
}

// Types `text` key by key where the focus is, as a keyboard does: a key that opens an editor
// (a grid's cell) hands the keys after it to that editor.
inline void TypeAtFocus(const QString& text)
{
    for (const QChar c : text) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "nothing has the focus";
        KeyClicks(focus, QString(c));
    }
}

// The texts a user reads on `w`: its labels and line edits shown, on each page of `pages`.
inline QStringList ShownTexts(QWidget& w, QTabWidget* pages)
{
    QStringList shown;
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        for (QLabel* l : w.findChildren<QLabel*>())
            if (l->isVisible()) shown << l->text();
        for (QLineEdit* e : w.findChildren<QLineEdit*>())
            if (e->isVisible()) shown << e->text();
    }
    return shown;
}

// The text of a menu item as a user reads it: without the accelerator's "&".
inline QString MenuItemText(const QAction* a)
{
    QString t = a->text();
    return t.remove(QLatin1Char('&'));
}

// The popup menu that stands open now, waited for a while; null when none opened.
inline QMenu* OpenPopupMenu()
{
    for (int i = 0; i < 200 && !qobject_cast<QMenu*>(QApplication::activePopupWidget()); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// A right click in the middle of `w` (an editor's or a grid's viewport receives it), as the window
// system delivers it: the context menu event. `inMenu` runs on the menu it opens (while the menu
// runs its own loop); whatever it leaves open is closed afterwards. False when no menu opened.
inline bool RightClick(QWidget* w, const std::function<void(QMenu&)>& inMenu)
{
    bool opened = false;
    QTimer::singleShot(0, [&] {
        QPointer<QMenu> menu = OpenPopupMenu();
        if (!menu) return;
        opened = true;
        inMenu(*menu);
        // Every popup still open goes, as Escape closes it.
        for (int i = 0; i < 5 && QApplication::activePopupWidget(); ++i) QApplication::activePopupWidget()->close();
    });
    const QPoint at = w->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &event);
    Settle();
    return opened;
}

// The items of an open menu, as read.
inline QStringList MenuItems(const QMenu& menu)
{
    QStringList out;
    for (const QAction* a : menu.actions())
        if (a->isVisible() && !a->isSeparator()) out << MenuItemText(a);
    return out;
}

// Clicks the item `path` of an open menu, each step a submenu opened by a click on its item, the
// last one chosen. False when an item of the path is not there.
inline bool ChooseMenuPath(QMenu& menu, const QStringList& path)
{
    QMenu* at = &menu;
    for (int step = 0; step < path.size(); ++step) {
        QAction* item = nullptr;
        for (QAction* a : at->actions())
            if (a->isVisible() && MenuItemText(a) == path[step]) item = a;
        if (!item || !item->isEnabled()) return false;
        if (step + 1 < path.size()) {
            if (!item->menu()) return false;
            // The pointer rests on the item, which opens its submenu; the arrow key opens it where
            // the pointer's rest does not.
            QTest::mouseMove(at, at->actionGeometry(item).center());
            for (int i = 0; i < 50 && !item->menu()->isVisible(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
            if (!item->menu()->isVisible() && at->activeAction() == item) QTest::keyClick(at, Qt::Key_Right);
            for (int i = 0; i < 100 && !item->menu()->isVisible(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
            if (!item->menu()->isVisible()) return false;
            at = item->menu();
        } else {
            QTest::mouseClick(at, Qt::LeftButton, {}, at->actionGeometry(item).center());
        }
    }
    return true;
}

// The road of a standard header text through a memo's right click: `text` typed into the memo,
// its menu opened on `viewport` (the memo's), the items it offers read and, with `save`, "Zapisz
// tekst standardowy" and "wersja `version`" chosen. What the menu offered and whether the save was
// there to be chosen.
struct StdTextMenu {
    QStringList items;
    bool saved = false;
};
inline StdTextMenu SaveStdTextThroughMenu(QWidget* memo, QWidget* viewport, const QString& text, bool save, int version = 2)
{
    StdTextMenu out;
    TypeInto(memo, text);
    EXPECT_TRUE(RightClick(viewport, [&](QMenu& menu) {
        out.items = MenuItems(menu);
        if (save) out.saved = ChooseMenuPath(menu, {QStringLiteral("Zapisz tekst standardowy"), QStringLiteral("wersja %1").arg(version)});
    }));
    return out;
}

// The picture of the window, into the build folder.
inline void Screenshot(QWidget& w, const char* name) { SavePicture(w, name); }

}  // namespace tarvo::test::hands
