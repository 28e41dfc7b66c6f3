#include "platform/ui/EscapeForgets.h"

#include "platform/data/DataSet.h"
#include "platform/ui/Guarded.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace tarvo::ui {

EscapeForgets::EscapeForgets(QWidget* window, std::vector<data::DataSet*> rows, std::function<bool()> cancel)
    : QObject(window), window_(window), rows_(std::move(rows)), cancel_(std::move(cancel))
{
    // The key reaches the focused field first, which may keep it (a date editor does): the
    // application's filter sees it before any of the window's widgets.
    qApp->installEventFilter(this);
}

bool EscapeForgets::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !window_ || !watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
    auto* w = static_cast<QWidget*>(watched);
    // Only the window's own widgets: a message box, a dropped-down list or another window on top
    // is a window of its own.
    if (w->window() != window_ || QApplication::activePopupWidget()) return false;
    // A cell editor of a grid closes with its own Escape.
    for (QWidget* p = w->parentWidget(); p && p != window_; p = p->parentWidget())
        if (qobject_cast<QAbstractItemView*>(p)) return false;
    return GuardedEvent(window_, [this] { return forget(); });
}

bool EscapeForgets::forget()
{
    if (cancel_) return cancel_();
    bool forgot = false;
    for (data::DataSet* ds : rows_) {
        if (!ds || !ds->Active() || !ds->IsEditing()) continue;
        ds->Cancel();
        forgot = true;
    }
    return forgot;
}

void ForgetTypedOnEscape(QWidget* window, std::vector<data::DataSet*> rows, std::function<bool()> cancel)
{
    new EscapeForgets(window, std::move(rows), std::move(cancel));
}

}  // namespace tarvo::ui
