#include "platform/ui/WheelFocus.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

namespace tarvo::ui {

namespace {

// One filter for every box: a wheel over a box without the focus is left unhandled, so that it goes
// on to the box's parents (the scrolling form) as a wheel over a label would.
class WheelFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (w->hasFocus()) return false;
        event->ignore();
        return true;
    }
};

WheelFilter& filter()
{
    static WheelFilter* f = new WheelFilter;  // lives as long as the widgets it watches
    return *f;
}

}  // namespace

bool TakesWheelOnlyWithFocus(const QWidget* w) { return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w); }

void KeepWheelForFocus(QWidget* w)
{
    if (!w || !TakesWheelOnlyWithFocus(w)) return;
    if (w->focusPolicy() == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
    w->installEventFilter(&filter());
}

void ReleaseWheelForFocus(QWidget* w)
{
    if (!w || !TakesWheelOnlyWithFocus(w)) return;
    w->removeEventFilter(&filter());
}

}  // namespace tarvo::ui
