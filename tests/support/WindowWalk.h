#pragma once
// The pages a user reaches in a window without changing anything in it: every page of every tab
// set (also those that show only once a page of another set has been chosen: a schedule chosen on
// one page shows its versions' pages), the panels a radio choice shows (a print window's kind and
// its parameters), the folded bands unfolded one at a time, and the pages of a wizard up to the one before its last (an
// export's summary: "Dalej >" there would do the work). A message the walk meets on its way (a file
// the import's page still asks for) is answered by Enter and stops the walk there; a tab page the
// window refuses with a message is passed over.

#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DialogService.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStackedWidget>
#include <QToolButton>
#include <QTabWidget>
#include <algorithm>
#include <functional>

namespace tarvo::test {

// Calls `look` on the window as it opened (page "") and then once on each page it comes to, named
// as the user reads it (" [tab]", " [strona N]").
// An error a window showed because a query of it could not open or run (an unset parameter, a
// statement the database refused), not one of the window's own checks of what was typed.
// A field a window reads that its query does not give ("brak pola") counts too.
inline bool IsQueryFailure(const QString& text)
{
    return text.contains(QStringLiteral("nie został ustawiony")) || text.contains(QStringLiteral("SQL error")) ||
           text.contains(QStringLiteral("Dynamic SQL")) || text.contains(QStringLiteral(": brak pola '"));
}

// The panels behind a choice: a radio button of a group that, chosen, shows or hides part of the
// window (a print window's kind with the parameters of its own) is clicked, the window looked at
// as it then shows (" [choice]") and on every page of its tab sets (" [choice] [tab]"), and the
// first choice clicked again. A choice that shows nothing new (a filter, an option) is only undone;
// one the window refuses with a message ends the walk over that group.
inline void choices(QWidget* w, ui::ScriptedDialogService& quiet, const std::function<void(const QString& page)>& look,
                    const std::function<void()>& drain)
{
    const auto shown = [w] {
        QSet<QWidget*> on;
        for (QWidget* c : w->findChildren<QWidget*>())
            if (c->isVisibleTo(w)) on.insert(c);
        return on;
    };
    for (QButtonGroup* group : w->findChildren<QButtonGroup*>()) {
        const QList<QAbstractButton*> buttons = group->buttons();
        QAbstractButton* chosen = group->checkedButton();
        if (!group->exclusive() || buttons.size() < 2 || !chosen || !chosen->isVisibleTo(w)) continue;
        if (!std::all_of(buttons.begin(), buttons.end(), [](QAbstractButton* b) { return qobject_cast<QRadioButton*>(b); })) continue;
        for (QAbstractButton* b : buttons) {
            if (b == chosen || !b->isVisibleTo(w) || !b->isEnabled()) continue;
            const QSet<QWidget*> before = shown();
            hands::Click(b);
            QApplication::processEvents();
            if (!w->isVisible()) return drain();
            const bool refused = !quiet.texts().isEmpty() || !b->isChecked();
            if (!refused && shown() != before) {
                const QString choice = QStringLiteral(" [") + window_check::plainText(b->text()) + QLatin1Char(']');
                look(choice);
                for (QTabWidget* set : w->findChildren<QTabWidget*>()) {
                    if (!set->isVisibleTo(w)) continue;
                    const int at = set->currentIndex();
                    for (int i = 0; i < set->count(); ++i) {
                        if (i == at || !set->isTabEnabled(i) || !set->isTabVisible(i)) continue;
                        set->setCurrentIndex(i);
                        QApplication::processEvents();
                        if (quiet.texts().isEmpty() && set->currentIndex() == i) look(choice + QStringLiteral(" [") + set->tabText(i) + QLatin1Char(']'));
                        drain();
                    }
                    set->setCurrentIndex(at);
                    QApplication::processEvents();
                }
            }
            drain();
            if (chosen->isVisibleTo(w) && !chosen->isChecked()) {
                hands::Click(chosen);
                QApplication::processEvents();
                drain();
            }
            if (refused || !w->isVisible()) break;
        }
    }
}

// The folded bands of the window as it shows now: each unfolded by its caption, the window looked
// at (" [band]"), and folded again.
inline void unfoldBands(QWidget* w, const QString& page, const std::function<void(const QString& page)>& look)
{
    for (ui::CollapsibleBand* band : w->findChildren<ui::CollapsibleBand*>()) {
        if (!band->isVisibleTo(w) || !band->isEnabled() || band->isExpanded()) continue;
        hands::Click(band->captionButton());
        QApplication::processEvents();
        if (!w->isVisible()) return;
        if (band->isExpanded()) look(page + QStringLiteral(" [") + band->captionButton()->text() + QLatin1Char(']'));
        if (band->isExpanded()) hands::Click(band->captionButton());
        QApplication::processEvents();
    }
}

// `onMessage`, when given, hears every message shown on the way (each kind), as the user read it.
inline void LookAtEveryPage(QWidget* w, const std::function<void(const QString& page)>& plainLook,
                            const std::function<void(const QString& error)>& onError = {},
                            const std::function<void(const ui::DialogRequest& message)>& onMessage = {})
{
    const auto look = [&](const QString& page) {
        plainLook(page);
        unfoldBands(w, page, plainLook);
    };
    // A page the window refuses with a message (a unit's plan page with no plan chosen) is not
    // looked at: the message is answered as a user answers it and the walk goes on.
    ui::ScriptedDialogService quiet;
    ui::ScopedDialogService scope(&quiet);
    // An error a page showed (a query that failed to open) is handed on before it is forgotten.
    const auto drain = [&] {
        for (const auto& d : quiet.shown()) {
            if (onError && d.kind == ui::DialogKind::Error) onError(d.text);
            if (onMessage) onMessage(d);
        }
        quiet.clear();
    };
    QSet<QTabWidget*> met;
    QSet<QPair<QTabWidget*, int>> pages;
    const auto tabs = [&] {
        for (int pass = 0, seenNew = 1; seenNew && pass < 5; ++pass) {
            seenNew = 0;
            for (QTabWidget* set : w->findChildren<QTabWidget*>()) {
                if (!set->isVisibleTo(w)) continue;
                if (!met.contains(set)) {
                    met.insert(set);
                    pages.insert({set, set->currentIndex()});  // looked at with its window
                }
                for (int i = 0; i < set->count(); ++i) {
                    if (pages.contains({set, i}) || !set->isTabEnabled(i) || !set->isTabVisible(i)) continue;
                    pages.insert({set, i});
                    set->setCurrentIndex(i);
                    QApplication::processEvents();
                    ++seenNew;
                    if (!quiet.texts().isEmpty() || set->currentIndex() != i) {
                        drain();
                        continue;
                    }
                    look(QStringLiteral(" [") + set->tabText(i) + QLatin1Char(']'));
                }
            }
        }
    };
    look({});
    tabs();
    choices(w, quiet, look, drain);

    // A wizard: its "Dalej >" and the stack of its pages (not a tab set's).
    QPushButton* next = nullptr;
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (window_check::plainText(b->text()) == QStringLiteral("Dalej >")) next = b;
    QStackedWidget* stack = nullptr;
    for (QStackedWidget* s : w->findChildren<QStackedWidget*>())
        if (!qobject_cast<QTabWidget*>(s->parentWidget()) && (!stack || s->count() > stack->count())) stack = s;
    if (!next || !stack) return drain();
    drain();
    for (int step = 0; step < 10; ++step) {
        const int page = stack->currentIndex();
        if (!next->isVisibleTo(w) || !next->isEnabled() || page >= stack->count() - 2) return drain();
        hands::Click(next);
        QApplication::processEvents();
        if (!w->isVisible() || stack->currentIndex() == page || !quiet.texts().isEmpty()) return drain();
        look(QStringLiteral(" [strona %1]").arg(stack->currentIndex() + 1));
        tabs();
    }
    drain();
}

}  // namespace tarvo::test
