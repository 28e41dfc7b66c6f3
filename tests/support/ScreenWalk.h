#pragma once
// Every window that a way into the program opens (a menu command, an opener with its arguments),
// as a user first sees it on a 1280 × 800 screen: each page, band and choice looked at with
// WindowCheck (the window within the screen, every caption, button, list entry and short value
// whole, no date written year first, no list narrowed by a page switch, no caption, box title or
// list value ending in a dash with nothing after it), and every message shown on
// the way noted, with the window and page it came from. An
// operator who only opens and looks is told nothing; the walk's caller decides what it expects of
// the messages.

#include "support/WindowCheck.h"
#include "support/WindowWalk.h"

#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <utility>

namespace tarvo::test {

// The texts a window shows now that end in a dash with nothing after it: its captions, the titles
// of its boxes and the values of its lists (their first rows).
inline QStringList DanglingDashes(QWidget* w)
{
    QStringList out;
    const auto look = [&](QWidget* where, const QString& text) {
        if (where->isVisibleTo(w) && window_check::danglingDash(text) && !out.contains(text)) out << text;
    };
    look(w, w->windowTitle());
    for (QLabel* l : w->findChildren<QLabel*>()) look(l, l->text());
    for (QGroupBox* g : w->findChildren<QGroupBox*>()) look(g, g->title());
    for (QAbstractItemView* view : w->findChildren<QAbstractItemView*>()) {
        QAbstractItemModel* model = view->model();
        if (!model || qobject_cast<QHeaderView*>(view) || !view->isVisibleTo(w)) continue;
        for (int r = 0; r < std::min(model->rowCount(), 50); ++r)
            for (int c = 0; c < model->columnCount(); ++c) look(view, model->index(r, c).data().toString());
    }
    return out;
}

class ScreenWalk {
public:
    // What WindowCheck found: "way "window" page: finding".
    QStringList faults;
    // Every message shown: "way "window" page: text" ("way: text" before a window showed).
    QStringList messages;
    // The windows seen: "way "window"".
    QStringList opened;
    // Whether each page is held against the screen (WindowCheck); a walk after something else
    // may look only through `onPage`.
    bool checkScreen = true;
    // Called on each window as it opened, before anything in it is chosen, with "way "window"";
    // then on each page it comes to, with "way "window" [page]".
    std::function<void(QWidget*, const QString&)> onOpened;
    std::function<void(QWidget*, const QString&)> onPage;

    // Opens the way (`open` returns once its windows closed), looking at each window that shows
    // modally and closing it.
    void through(const QString& way, const std::function<void()>& open)
    {
        ui::ScriptedDialogService answers;
        ui::ScopedDialogService scope(&answers);
        QString where = way;
        answers.onShow = [&](const ui::DialogRequest& r) { messages << where + QStringLiteral(": ") + r.text; };
        QList<QPointer<QWidget>> seen;
        QTimer watcher;
        watcher.setInterval(20);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !qobject_cast<QDialog*>(w) || w->inherits("tarvo::ui::WaitWindow") || QApplication::activePopupWidget()) return;
            for (const QPointer<QWidget>& s : seen)
                if (s == w) return;
            seen << w;
            watcher.stop();
            QApplication::processEvents();
            const QString window = way + QStringLiteral(" \"") + w->windowTitle() + QLatin1Char('"');
            opened << window;
            const QString outer = where;
            where = window;
            if (onOpened) onOpened(w, window);
            // The first row of each list the window opens on chosen, as a user opens a document
            // (a unit, then its plan): the pages that show a chosen row's data are then shown. Twice:
            // a list filled by the first choice (the unit's plans) is chosen from the second time.
            QSet<QAbstractItemView*> chosen;
            for (int pass = 0; pass < 2 && w->isVisible() && QApplication::activeModalWidget() == w; ++pass)
                for (QAbstractItemView* view : w->findChildren<QAbstractItemView*>()) {
                    if (chosen.contains(view) || !view->isVisible() || !view->isEnabled() || qobject_cast<QHeaderView*>(view) ||
                        !view->model() || view->model()->rowCount() == 0 || view->window() != w)
                        continue;
                    chosen.insert(view);
                    hands::ClickRow(view, 0);
                    QApplication::processEvents();
                    if (qEnvironmentVariableIsSet("TARVO_WALK_DEBUG")) qWarning() << "first row of" << view << view->model()->index(0, 0).data();
                    if (!w->isVisible() || QApplication::activeModalWidget() != w) break;
                }
            QString page;
            // Each list as first seen: its width and how many of its values it showed cut. One that a
            // page switch narrows (its neighbour's page asks for more room) so that values it showed
            // whole are cut ("…") is a finding; one narrowed with every value still whole is not.
            QHash<QAbstractItemView*, std::pair<int, int>> widths;
            const auto cutValues = [](QAbstractItemView* view) {
                auto* table = qobject_cast<QTableView*>(view);
                return table ? int(CellsNotWhole(table).size()) : 0;
            };
            LookAtEveryPage(
                w,
                [&](const QString& p) {
                    page = p;
                    if (qEnvironmentVariableIsSet("TARVO_WALK_DEBUG")) qWarning().noquote() << window << p;
                    QApplication::processEvents();
                    if (onPage) onPage(w, window + p);
                    if (!checkScreen) return;
                    WindowCheck check(w);
                    check.fieldsWhole = true;
                    check.run();
                    QStringList found = check.faults;
                    for (const QString& text : DanglingDashes(w)) found << QStringLiteral("ends in a dash: ") + text;
                    for (const QString& f : found) {
                        const QString line = window + p + QStringLiteral(": ") + f;
                        if (!faults.contains(line)) faults << line;
                    }
                    for (QAbstractItemView* view : w->findChildren<QAbstractItemView*>()) {
                        if (!view->isVisibleTo(w) || qobject_cast<QHeaderView*>(view)) continue;
                        const auto known = widths.find(view);
                        if (known == widths.end()) {
                            widths.insert(view, {view->width(), cutValues(view)});
                        } else if (view->width() < known->first - 8) {
                            const int cut = cutValues(view);
                            if (cut > known->second) {
                                const QString name =
                                    view->objectName().isEmpty() ? QString::fromLatin1(view->metaObject()->className()) : view->objectName();
                                faults << window + p +
                                              QStringLiteral(": %1: narrows from %2 to %3 px after a page switch, cutting values it showed whole")
                                                  .arg(name)
                                                  .arg(known->first)
                                                  .arg(view->width());
                            }
                            *known = {view->width(), cut};
                        }
                    }
                },
                {}, [&](const ui::DialogRequest& r) { messages << window + page + QStringLiteral(": ") + r.text; });
            QPointer<QWidget> alive(w);
            w->close();
            QApplication::processEvents();
            if (alive && alive->isVisible()) {
                faults << window + QStringLiteral(": stayed open when closed");
                alive->hide();
            }
            where = outer;
            watcher.start();
        });
        watcher.start();
        open();
        watcher.stop();
        QApplication::processEvents();
    }
};

}  // namespace tarvo::test
