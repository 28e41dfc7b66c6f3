#pragma once
// A list box or a spin box (a lookup, a date, a number) takes the mouse wheel only while it has
// the focus. Over a form that scrolls, the wheel then scrolls the form and changes no value it
// passes over; a click or Tab into the box lets the wheel step it as before. The wheel no longer
// gives such a box the focus.
//
// The program's style applies it to every such widget it polishes, so that all windows behave
// alike without a line of their own.

class QWidget;

namespace tarvo::ui {

// Whether `w` is a widget the rule is for (QComboBox, QAbstractSpinBox and their kin).
bool TakesWheelOnlyWithFocus(const QWidget* w);
// Applies the rule to `w` (nothing for other widgets); Release undoes it.
void KeepWheelForFocus(QWidget* w);
void ReleaseWheelForFocus(QWidget* w);

}  // namespace tarvo::ui
