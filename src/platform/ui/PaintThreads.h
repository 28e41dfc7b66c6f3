#pragma once
// The threads Qt's raster painting may use in this program.
//
// Qt's raster engine hands every fill that spans more than about a hundred scanlines (a frame's or
// a group box's edge, a scroll bar, a window's background around its grids) to the global thread
// pool in pieces of 64 lines and waits until all are done. A window's first paint makes a few
// hundred such hand-overs, each one a thread wake-up, and on a busy machine the waits for the woken
// threads were most of the paint of a large window. With one pool thread the same pieces run one
// after another on it: one wake-up per fill instead of up to eight, and the same pixels. Nothing of
// this program puts other work into the global pool.

#include <QThreadPool>

namespace tarvo::ui {

// Called once, after the application object is made (the program, the test and benchmark mains).
inline void LimitPaintThreads() { QThreadPool::globalInstance()->setMaxThreadCount(1); }

}  // namespace tarvo::ui
