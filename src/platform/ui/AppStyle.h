#pragma once
// The program's widget style: the platform's own style with the same look, except that its tall
// frames and scroll bars are painted in pieces that Qt's raster engine draws on the painting thread.
//
// Qt 6.4's raster engine hands every blend of about 96 lines or more (a fill or line under a clip that
// is not one rectangle, a gradient, a scaled pixmap under such a clip) to the global thread pool in
// 64-line parts and waits for them; each wake of a pool thread costs more than drawing the part
// itself, so the first paint of a window with a tab page, group boxes and grids waited most of its
// time. The tab-page frame is painted once per rectangle of the clip, so that the engine takes its
// direct paths (a rectangular clip), the group-box frame once per band of rows across the clip, so
// that it hands over too few spans to be split; Fusion's scroll bar, whose gradients hand over under
// any clip and which sets clips of its own, is painted band by band on images of the band. Every
// pixel comes out as before: the same drawing with the same geometry, each pixel drawn once. What a
// group-box frame or a scroll bar painted is kept for its size and state (the program's windows
// open again and again with the same boxes and bars) and shown again as painted.
//
// A grid cell's one line of text is laid out once: the base style lays it out five times over (the
// cell's parts measured three times, the eliding, the drawing). The cell is painted by the base
// style without its text and the text drawn from that one layout where the base style would draw
// it; a text that must be cut, a cell with a check box, an icon, the focus or an editor is painted
// by the base style alone.
//
// Beside its painting it carries the program's one rule of input that every widget follows: a list
// or spin box takes the mouse wheel only while it has the focus (WheelFocus.h).

#include <QProxyStyle>

class QApplication;

namespace tarvo::ui {

class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Over `base` (owned), or over the application's default style when null.
    explicit AppStyle(QStyle* base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    // Every list and spin box it polishes takes the wheel only with the focus (WheelFocus.h).
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    // The most rows one band spans: below the engine's threshold for handing a blend over, with
    // room for a second span on some rows.
    static constexpr int kBandRows = 48;
    // The spans of one blend from which the engine hands it over to the thread pool.
    static constexpr int kHandOverSpans = 96;
};

// Makes AppStyle the style of every widget of the application.
void InstallAppStyle();

}  // namespace tarvo::ui
