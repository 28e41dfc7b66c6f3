#pragma once
// The hands of an operator who may only read, trying to write anyway: on every page of a window
// (WindowWalk's pages and choices) each field that takes typing is typed into and left, each box
// ticked, each list stepped, each grid's cells given F2, a typed key, Delete, Insert and a double
// click, each enabled button and navigator button clicked (a menu it opens has each of its items
// clicked), each control's own context menu opened by a right click and each of its commands
// chosen (those of its submenus too), every question answered "Tak"; the windows that open from it are tried the same way
// and closed through their accepting button; the window itself is closed with its close question
// answered "Tak". The database is read back by the test's own SQL (TableChecksums) around it.

#include "support/WindowCheck.h"
#include "support/WindowHands.h"
#include "support/WindowWalk.h"

#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedDialog.h"
#include "platform/ui/NavigatorBar.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QHash>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace tarvo::test {

// Each table of the database (the program's own: no engine table, view or temporary table): the
// count of its rows and, per column, the sum of its values' hashes, read on `conn` a few tables to
// a statement. Two readings differ in a table where a row was added, removed or changed.
inline QMap<QString, QString> TableChecksums(db::Connection& conn)
{
    QMap<QString, QStringList> columns;
    {
        db::Statement q(conn, QStringLiteral("SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF"
                                             " JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME"
                                             " JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
                                             " WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL"
                                             " AND COALESCE(R.RDB$RELATION_TYPE, 0) = 0 AND F.RDB$COMPUTED_BLR IS NULL"
                                             " ORDER BY 1, RF.RDB$FIELD_POSITION"));
        q.execute();
        while (q.next()) columns[q.value(0).toString()] << q.value(1).toString();
    }
    QMap<QString, QString> sums;
    QStringList parts;
    const auto run = [&] {
        if (parts.isEmpty()) return;
        db::Statement q(conn, parts.join(QStringLiteral(" UNION ALL ")));
        q.execute();
        while (q.next()) sums.insert(q.value(0).toString().trimmed(), q.value(1).toString());
        parts.clear();
    };
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        QString sum = QStringLiteral("COUNT(*)");
        for (const QString& c : it.value())
            sum += QStringLiteral(" || ':' || COALESCE(SUM(MOD(COALESCE(HASH(\"%1\"), 7), 1000003)), 0)").arg(c);
        parts << QStringLiteral("SELECT CAST('%1' AS VARCHAR(63)), CAST(%2 AS VARCHAR(8000)) FROM \"%1\"").arg(it.key(), sum);
        if (parts.size() == 8) run();
    }
    run();
    return sums;
}

// The tables whose checksums differ between two readings.
inline QStringList ChangedTables(const QMap<QString, QString>& before, const QMap<QString, QString>& after)
{
    QStringList changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (before.value(it.key()) != it.value()) changed << it.key();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key())) changed << it.key();
    return changed;
}

class ReadOnlyHands {
public:
    // Windows only closed: what a print's preview or designer does writes files, not the database.
    QStringList closeOnly = {QStringLiteral("tarvo::report::ReportPreview"), QStringLiteral("tarvo::report::ReportDesigner")};
    // How deep windows opened from windows are tried (deeper ones are closed).
    int maxDepth = 2;
    // The messages shown while trying ("window: text"), to tell the data's refusals from the rest.
    QStringList messages;
    // What a window left behind: a window that stayed open when closed.
    QStringList faults;
    // The windows tried, by their class.
    QStringList walked;
    // The count of things tried (typed into, ticked, clicked), and per window what was tried.
    int tries = 0;
    QStringList report;
    // The context-menu commands chosen: "window: menu > command".
    QStringList contextCommands;

    // A window of the class is tried again when it next opens (another row or resolution current
    // opens pages the first time did not).
    void walkAgain(const QString& className)
    {
        walked.removeIf([&](const QString& kind) { return kind.startsWith(className + QLatin1Char(' ')); });
    }

    // Tries the window that `open` shows modally (the window and those opened from it), then
    // closes them; `open` returns once the window is closed.
    void throughWindowOf(const std::function<void()>& open)
    {
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (popup()) return;
            QWidget* m = QApplication::activeModalWidget();
            if (!m || m->inherits("tarvo::ui::WaitWindow")) return;
            watch.stop();
            done_.clear();
            menusDone_.clear();
            handle(m, 0);
            watch.start();
        });
        watch.start();
        open();
        watch.stop();
    }

    // Tries `w` (shown modally) and closes it.
    void walk(QWidget* w, int depth)
    {
        QPointer<QWidget> window(w);
        // A window of one class opened in another mode (the plan and the requests, the budget's and
        // the forecast's resolutions) is another window: its title tells them apart.
        const QString kind = QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" \"") + w->windowTitle() +
                             QLatin1Char('"');
        stack_ << window;
        // Windows opened by what is tried here are handled as they show.
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (popup()) return;
            QWidget* m = QApplication::activeModalWidget();
            if (!m || m->inherits("tarvo::ui::WaitWindow") || stack_.contains(m)) return;
            watch.stop();
            handle(m, depth + 1);
            watch.start();
        });
        watch.start();
        if (!walked.contains(kind)) {
            walked << kind;
            hands::Activate(*w);
            name_ = w->windowTitle();
            const int before = tries;
            int pages = 0;
            // Twice: the rows the first pass chose open pages and panels of their own (a unit's
            // plan), which the second pass tries.
            for (int pass = 0; pass < 2 && window && window->isVisible(); ++pass)
                LookAtEveryPage(w, [&](const QString& page) {
                    if (qEnvironmentVariableIsSet("TARVO_WALK_DEBUG")) qWarning().noquote() << kind << page;
                    ++pages;
                    if (window && window->isVisible()) tryPage(window);
                });
            report << QStringLiteral("%1: %2 pages, %3 tries").arg(kind).arg(pages).arg(tries - before);
        }
        if (window) close(window, depth);
        watch.stop();
        stack_.removeAll(window);
    }

private:
    // A menu a button holds opens on the press and runs until an item is chosen: the item the
    // hands are after is clicked (outside the watcher, whose timer then stays free to see a window
    // the item opens), any other popup closed. A context menu is read (its commands' paths noted)
    // or led along the path of the command being tried, a submenu at a time. True when there was
    // a popup.
    bool popup()
    {
        QWidget* p = QApplication::activePopupWidget();
        if (!p) return false;
        auto* menu = qobject_cast<QMenu*>(p);
        if (menu && readingMenu_) {
            readingMenu_ = false;
            noteCommands(menu, {});
            p->close();
            return true;
        }
        if (menu && !menuPath_.isEmpty()) {
            QAction* step = nullptr;
            for (QAction* a : menu->actions())
                if (a->isVisible() && a->isEnabled() && !a->isSeparator() && window_check::plainText(a->text()) == menuPath_.first())
                    step = a;
            if (!step) {
                menuPath_.clear();
                p->close();
                return true;
            }
            menuPath_.removeFirst();
            QPointer<QMenu> open(menu);
            QPointer<QAction> item(step);
            QTimer::singleShot(0, [open, item] {
                if (open && item && open->isVisible()) QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(item).center());
            });
            return true;
        }
        if (menu && pending_ && menu->actions().contains(pending_.data())) {
            QPointer<QMenu> open(menu);
            QPointer<QAction> item = pending_;
            pending_ = nullptr;
            QTimer::singleShot(0, [open, item] {
                if (open && item && open->isVisible()) QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(item).center());
            });
            return true;
        }
        if (menu && !pending_) lastMenu_ = menu;  // its items are tried one by one afterwards
        p->close();
        return true;
    }

    // The paths (texts from the menu down) of the commands a context menu offers.
    void noteCommands(QMenu* menu, const QStringList& prefix)
    {
        for (QAction* a : menu->actions()) {
            if (!a->isVisible() || a->isSeparator()) continue;
            const QStringList path = QStringList(prefix) << window_check::plainText(a->text());
            if (a->menu()) noteCommands(a->menu(), path);
            else if (a->isEnabled()) menuCommands_ << path;
        }
    }

    // Right click: the context menu over the control (over a grid's current or first row).
    static void openContextMenu(QWidget* c)
    {
        QWidget* target = c;
        QPoint at = c->rect().center();
        if (auto* area = qobject_cast<QAbstractScrollArea*>(c)) {
            target = area->viewport();
            at = target->rect().center();
            if (auto* view = qobject_cast<QAbstractItemView*>(c); view && view->model() && view->model()->rowCount() > 0) {
                const QModelIndex cell = view->currentIndex().isValid() ? view->currentIndex() : view->model()->index(0, 0);
                const QRect r = view->visualRect(cell);
                if (!r.isEmpty()) at = r.center();
            }
        }
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &e);
    }

    // Until the menu a right click opened is gone (a menu that runs its own loop is gone when the
    // click returns; one merely shown is led by the watcher's ticks).
    void waitMenuGone()
    {
        for (int i = 0; i < 50 && (QApplication::activePopupWidget() || readingMenu_ || !menuPath_.isEmpty()); ++i) QTest::qWait(20);
        readingMenu_ = false;
        menuPath_.clear();
    }

    // Each control of the window with a context menu of its own: the menu read, then each of its
    // commands chosen, the menu opened anew for each.
    void tryContextMenus(QWidget* w, const std::function<bool()>& alive)
    {
        for (const QPointer<QWidget>& held : pointers(w->findChildren<QWidget*>())) {
            if (!alive()) return;
            QWidget* c = held.data();
            // A control tried as a field, list or grid has its menu tried too.
            if (!c || menusDone_.contains(c) || !reachable(w, c)) continue;
            const Qt::ContextMenuPolicy policy = c->contextMenuPolicy();
            if (policy != Qt::CustomContextMenu && policy != Qt::ActionsContextMenu) continue;
            menusDone_.insert(c);
            if (qEnvironmentVariableIsSet("TARVO_WALK_DEBUG")) qWarning() << "context menu of" << c << name_;
            menuCommands_.clear();
            readingMenu_ = true;
            openContextMenu(c);
            waitMenuGone();
            const QList<QStringList> commands = menuCommands_;
            for (const QStringList& path : commands) {
                if (!held || !alive() || !reachable(w, held)) break;
                ++tries;
                contextCommands << name_ + QStringLiteral(": ") + path.join(QStringLiteral(" > "));
                menuPath_ = path;
                openContextMenu(held);
                waitMenuGone();
                settle(w);
            }
        }
    }

    // Each enabled item of the menu the button opened, the button clicked again for each.
    void tryMenu(QWidget* w, QPointer<QAbstractButton> button, QMenu* menu)
    {
        QList<QPointer<QAction>> items;
        for (QAction* a : menu->actions())
            if (a->isVisible() && a->isEnabled() && !a->isSeparator() && !a->menu()) items << QPointer<QAction>(a);
        for (const QPointer<QAction>& item : items) {
            if (!item || !button || !button->isVisible() || !button->isEnabled() || QApplication::activeModalWidget() != w) return;
            ++tries;
            pending_ = item;
            hands::Click(button);
            hands::Settle();
            pending_ = nullptr;
            if (QWidget* p = QApplication::activePopupWidget()) p->close();
        }
    }

    void handle(QWidget* m, int depth)
    {
        const QString kind = QString::fromLatin1(m->metaObject()->className());
        if (qobject_cast<ui::GuardedDialog*>(m) && !closeOnly.contains(kind) && depth <= maxDepth) {
            const QString outer = name_;
            walk(m, depth);
            name_ = outer;
            return;
        }
        // A file, print or font dialog, a preview, a window too deep: closed as Escape closes it.
        QPointer<QWidget> gone(m);
        if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
        else m->close();
        QApplication::processEvents();
        if (gone && gone->isVisible()) gone->hide();
    }

    static bool closing(const QString& text)
    {
        static const QStringList words = {QStringLiteral("Zamknij"), QStringLiteral("Anuluj"), QStringLiteral("OK"),
                                          QStringLiteral("Tak"),     QStringLiteral("Nie"),    QStringLiteral("Dalej >"),
                                          QStringLiteral("< Wstecz"), QStringLiteral("Zakończ"), QStringLiteral("Wybierz"),
                                          QStringLiteral("Cancel")};
        return words.contains(window_check::plainText(text).trimmed());
    }

    template <typename T>
    static QList<QPointer<T>> pointers(const QList<T*>& widgets)
    {
        QList<QPointer<T>> out;
        for (T* t : widgets) out << QPointer<T>(t);
        return out;
    }

    // Whether a widget belongs to `w` itself and shows there, enabled.
    bool reachable(QWidget* w, QWidget* c) const
    {
        return c->window() == w && c->isVisible() && c->isEnabled();
    }

    void settle(QWidget* w)
    {
        hands::Settle();
        // A menu a click left open has each of its items tried by the caller; every popup goes.
        if (QWidget* p = QApplication::activePopupWidget()) {
            if (auto* menu = qobject_cast<QMenu*>(p); menu && !pending_) lastMenu_ = menu;
            p->close();
        }
        Q_UNUSED(w);
    }

    // The answers to every question while a page is tried: "Tak" (the first button), each message
    // kept with the window's name.
    struct Answers {
        explicit Answers(ReadOnlyHands& h) : scope(&dialogs)
        {
            dialogs.onShow = [&h](const ui::DialogRequest& r) { h.messages << h.name_ + QStringLiteral(": ") + r.text; };
        }
        ui::ScriptedDialogService dialogs;
        ui::ScopedDialogService scope;
    };

    void tryPage(QWidget* w)
    {
        Answers answers(*this);
        QPointer<QWidget> window(w);
        const auto alive = [&] { return window && window->isVisible() && QApplication::activeModalWidget() == window; };
        // Fields, boxes and lists first: what a click on a button would then store.
        for (const QPointer<QWidget>& widget : pointers(w->findChildren<QWidget*>())) {
            if (!alive()) return;
            QWidget* c = widget.data();
            if (!c || done_.contains(c) || !reachable(w, c)) continue;
            if (auto* line = qobject_cast<QLineEdit*>(c)) {
                if (line->isReadOnly() || qobject_cast<QAbstractSpinBox*>(line->parentWidget()) || qobject_cast<QComboBox*>(line->parentWidget()))
                    continue;
                done_.insert(c);
                ++tries;
                line->setFocus();
                QTest::keyClick(line, Qt::Key_End);
                QTest::keyClicks(line, QStringLiteral("7"));
                if (widget) QTest::keyClick(line, Qt::Key_Tab);
            } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(c)) {
                if (spin->isReadOnly()) continue;
                done_.insert(c);
                ++tries;
                spin->setFocus();
                QTest::keyClick(spin, Qt::Key_Up);
                if (widget) QTest::keyClick(spin, Qt::Key_Tab);
            } else if (auto* plain = qobject_cast<QPlainTextEdit*>(c)) {
                if (plain->isReadOnly()) continue;
                done_.insert(c);
                ++tries;
                plain->setFocus();
                QTest::keyClicks(plain, QStringLiteral("x"));
                if (widget) QTest::keyClick(plain, Qt::Key_Tab, Qt::ControlModifier);
            } else if (auto* rich = qobject_cast<QTextEdit*>(c)) {
                if (rich->isReadOnly()) continue;
                done_.insert(c);
                ++tries;
                rich->setFocus();
                QTest::keyClicks(rich, QStringLiteral("x"));
            } else if (auto* box = qobject_cast<QCheckBox*>(c)) {
                // Ticked and ticked back: the try is the first click; the window keeps showing what
                // it showed (a box that filters the rows would hide what the other pages need).
                done_.insert(c);
                ++tries;
                hands::Click(box);
                settle(w);
                if (widget && alive() && reachable(w, box)) hands::Click(box);
            } else if (auto* list = qobject_cast<QComboBox*>(c)) {
                if (list->count() < 2) continue;
                done_.insert(c);
                ++tries;
                list->setFocus();
                const bool down = list->currentIndex() + 1 < list->count();
                QTest::keyClick(list, down ? Qt::Key_Down : Qt::Key_Up);
                settle(w);
                // Stepped back to where it stood, for the same reason.
                if (widget && alive() && reachable(w, list)) QTest::keyClick(list, down ? Qt::Key_Up : Qt::Key_Down);
            } else {
                continue;
            }
            settle(w);
        }
        // Grids: the current row's cells given F2 and a typed key, then Delete, Insert and a
        // double click on the first row.
        for (const QPointer<QAbstractItemView>& held : pointers(w->findChildren<QAbstractItemView*>())) {
            if (!alive()) return;
            QAbstractItemView* view = held.data();
            if (!view || done_.contains(view) || !reachable(w, view) || qobject_cast<QHeaderView*>(view) || !view->model()) continue;
            if (view->model()->rowCount() == 0) continue;
            done_.insert(view);
            QPointer<QAbstractItemView> grid(view);
            const int columns = std::min(view->model()->columnCount(), 12);
            // F2 on a cell, what it opens given a key and Enter; then a key typed on the cell itself.
            const auto tryCell = [&](int row, int col, bool typeOnCell) {
                if (auto* t = qobject_cast<QTableView*>(view); t && t->isColumnHidden(col)) return;
                const QModelIndex cell = view->model()->index(row, col);
                if (!cell.isValid() || (!typeOnCell && !(cell.flags() & Qt::ItemIsEditable))) return;
                ++tries;
                view->setFocus();
                view->setCurrentIndex(cell);
                QTest::keyClick(view, Qt::Key_F2);
                if (!grid) return;
                if (auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(view->currentIndex()))) {
                    editor->selectAll();
                    QTest::keyClicks(editor, QStringLiteral("7"));
                    QTest::keyClick(editor, Qt::Key_Return);
                } else if (QWidget* other = view->indexWidget(view->currentIndex())) {
                    QTest::keyClick(other, Qt::Key_Return);
                }
                settle(w);
                if (!typeOnCell || !grid || !alive()) return;
                QTest::keyClicks(view, QStringLiteral("7"));
                if (grid)
                    if (QWidget* editor = view->indexWidget(view->currentIndex())) QTest::keyClick(editor, Qt::Key_Return);
                settle(w);
            };
            for (int col = 0; col < columns && grid && alive(); ++col) tryCell(0, col, true);
            for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Insert}) {
                if (!grid || !alive()) break;
                ++tries;
                view->setFocus();
                QTest::keyClick(view, key);
                settle(w);
                if (grid && alive() && QApplication::focusWidget() && QApplication::focusWidget() != grid)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            }
            // The last row's cells that take typing are given F2 as the first's were.
            const int last = grid && alive() ? grid->model()->rowCount() - 1 : 0;
            for (int col = 0; last > 0 && col < columns && grid && alive(); ++col) tryCell(last, col, false);
            if (grid && alive() && grid->model()->rowCount() > 0) {
                ++tries;
                hands::DoubleClickRow(grid, 0);
                settle(w);
            }
            // A move to another row, which posts what the row holds.
            if (grid && alive() && grid->model()->rowCount() > 1) {
                ++tries;
                hands::ClickRow(grid, 1);
                settle(w);
            }
        }
        // Every enabled button but those that close the window or step a wizard.
        for (const QPointer<QAbstractButton>& held : pointers(w->findChildren<QAbstractButton*>())) {
            if (!alive()) return;
            QAbstractButton* b = held.data();
            if (!b || done_.contains(b) || !reachable(w, b) || qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) continue;
            if (qobject_cast<QTabBar*>(b->parentWidget()) || b->inherits("QCalendarWidget") || closing(b->text())) continue;
            done_.insert(b);
            ++tries;
            QPointer<QAbstractButton> button(b);
            lastMenu_ = nullptr;
            hands::Click(b);
            settle(w);
            if (lastMenu_) tryMenu(w, button, lastMenu_);
        }
        // The controls' own context menus, each command of each.
        tryContextMenus(w, alive);
    }

    // Closes a window: one opened from another through its accepting button where it has one (what
    // the caller then stores is the path tried), else as the title bar closes it; its close question
    // answered "Tak".
    void close(QWidget* w, int depth)
    {
        Answers answers(*this);
        QPointer<QWidget> window(w);
        if (depth > 0) {
            static const QStringList accepting = {QStringLiteral("OK"), QStringLiteral("Tak"), QStringLiteral("Wybierz"),
                                                  QStringLiteral("Zapisz zmiany"), QStringLiteral("Zapisz")};
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (reachable(w, b) && accepting.contains(window_check::plainText(b->text()).trimmed())) {
                    ++tries;
                    hands::Click(b);
                    hands::Settle();
                    break;
                }
        }
        if (window && window->isVisible()) {
            window->close();
            hands::Settle();
        }
        if (window && window->isVisible()) {
            faults << window->windowTitle() + QStringLiteral(": stayed open when closed");
            window->hide();
            hands::Settle();
        }
    }

    QList<QPointer<QWidget>> stack_;
    QPointer<QAction> pending_;  // the item of a button's menu to be clicked when it opens
    bool readingMenu_ = false;   // the next context menu is read, not used
    QList<QStringList> menuCommands_;  // the commands it offers
    QStringList menuPath_;       // the command being tried: its texts from the menu down
    QPointer<QMenu> lastMenu_;   // the menu the last click opened
    // What was tried, while it lives (a widget gone leaves its address to another).
    struct Done {
        QHash<QObject*, QPointer<QObject>> tried;
        bool contains(QObject* o) const { return tried.value(o) != nullptr; }
        void insert(QObject* o) { tried.insert(o, QPointer<QObject>(o)); }
        void clear() { tried.clear(); }
    } done_, menusDone_;
    QString name_;
};

}  // namespace tarvo::test
