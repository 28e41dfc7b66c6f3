#pragma once
// The program's widget style: the platform's own style with the same look, except that its tall
// frames and scroll bars are painted in pieces that Qt's raster engine draws on the painting thread.
//
// Qt 6.4's raster engine hands every blend of about 96 lines or more (a fill or line under a clip that
// is not one rectangle, a gradient, a scaled pixmap under such a clip) to the global thread pool in
// 64-line parts and waits for them; each wake of a pool thread costs more than drawing the part
// itself, so the first paint of a window with a tab page, group boxes and grids waited most of its
// time. The tab-page frame is painted once per rectangle of the clip, so that the engine takes its
// direct paths (a rectangular clip), the group-box frame also in bands of rows, so that it hands over
// too few lines to be split; Fusion's scroll bar, whose gradients hand over under any clip and which
// sets clips of its own, is painted band by band on images of the band. Every pixel comes out as
// before: the same drawing with the same geometry, each pixel drawn once.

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

    // The most rows one band spans: below the engine's threshold for handing a blend over, with
    // room for a second span on some rows.
    static constexpr int kBandRows = 48;
};

// Makes AppStyle the style of every widget of the application.
void InstallAppStyle();

}  // namespace tarvo::ui
