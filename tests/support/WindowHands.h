#pragma once
// A window driven offscreen the way a user's hands drive it: the window made active, a click into
// an editor and keys typed into it, mouse clicks on the navigator's and the window's buttons, on
// radios and page tabs, Escape where the focus is, and a picture of the window into the build
// folder. Nothing here calls a window's slots or sets a field: what the program does with real
// input events is what the test sees.

#include "support/Picture.h"

#include "platform/ui/NavigatorBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWidget>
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
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

inline void Click(ui::NavigatorBar* nav, ui::NavButton b) { Click(nav->button(b)); }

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

// The picture of the window, into the build folder.
inline void Screenshot(QWidget& w, const char* name) { SavePicture(w, name); }

}  // namespace tarvo::test::hands
