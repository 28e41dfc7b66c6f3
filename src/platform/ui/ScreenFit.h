#pragma once
// A window stays inside the available area of its screen (the smallest office screen is 1280 × 800)
// whenever it shows, moves or grows: one that would stand partly off the screen is moved in, one
// larger than the area is shrunk to it. When its layout cannot be shrunk that far (a band opened,
// a long list of choices), the window's contents go into a scroll area, so every control stays
// reachable. A window that grew on its own (its layout's minimum rose) and whose minimum falls
// again returns to the size it had before.

#include <QRect>

class QWidget;

namespace tarvo::ui {

// The room a window's frame may take: the screen's available area, less the title bar where the
// window manager has not told the frame yet.
QRect WindowRoom(const QWidget* window);

// Moves and shrinks `window` (a top-level widget) into WindowRoom at once.
void FitToScreen(QWidget* window);

// From now on `window` is fitted whenever it shows, moves or is resized.
void KeepOnScreen(QWidget* window);

}  // namespace tarvo::ui
