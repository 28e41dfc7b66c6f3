#pragma once
// The pages a user reaches in a window without changing anything in it: every page of every tab
// set (also those that show only once a page of another set has been chosen: a schedule chosen on
// one page shows its versions' pages) and the pages of a wizard up to the one before its last (an
// export's summary: "Dalej >" there would do the work). A message the walk meets on its way (a file
// the import's page still asks for) is answered by Enter and stops the walk there; a tab page the
// window refuses with a message is passed over.

#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include "platform/ui/DialogService.h"

#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <functional>

namespace tarvo::test {

// Calls `look` on the window as it opened (page "") and then once on each page it comes to, named
// as the user reads it (" [tab]", " [strona N]").
// An error a window showed because a query of it could not open or run (an unset parameter, a
// statement the database refused), not one of the window's own checks of what was typed.
inline bool IsQueryFailure(const QString& text)
{
    return text.contains(QStringLiteral("nie został ustawiony")) || text.contains(QStringLiteral("SQL error")) ||
           text.contains(QStringLiteral("Dynamic SQL"));
}

inline void LookAtEveryPage(QWidget* w, const std::function<void(const QString& page)>& look,
                            const std::function<void(const QString& error)>& onError = {})
{
    // A page the window refuses with a message (a unit's plan page with no plan chosen) is not
    // looked at: the message is answered as a user answers it and the walk goes on.
    ui::ScriptedDialogService quiet;
    ui::ScopedDialogService scope(&quiet);
    // An error a page showed (a query that failed to open) is handed on before it is forgotten.
    const auto drain = [&] {
        if (onError)
            for (const auto& d : quiet.shown())
                if (d.kind == ui::DialogKind::Error) onError(d.text);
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
