#include "platform/ui/AppStyle.h"

#include <QApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOption>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace tarvo::ui {

namespace {

// Set while an element is painted piece by piece: what it paints of its parts is already clipped
// to the piece.
thread_local bool inPieces = false;

// The part of `rect` (logical coordinates) the painter may still paint on, or nothing when the
// painter is not one whose pieces can be told: another engine than the raster one, or a transform
// other than a whole-pixel move.
std::optional<QRegion> PaintableArea(QPainter* painter, const QRect& rect)
{
    QPaintEngine* engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return std::nullopt;
    const QTransform t = painter->deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::trunc(t.dx()) || t.dy() != std::trunc(t.dy()))
        return std::nullopt;
    const QPoint shift(int(t.dx()), int(t.dy()));
    QRegion area(rect);
    const QRegion system = engine->systemClip();  // device coordinates
    if (!system.isEmpty()) area &= system.translated(-shift);
    if (painter->hasClipping()) area &= painter->clipRegion();
    return area;
}

// Runs `paint` once per rectangle of what `painter` may paint of `rect`, cut into bands of at most
// `bandRows` rows, the painter clipped to that piece; directly when the pieces cannot be told. Under
// a rectangular clip the engine fills opaque rectangles and draws thin lines itself, whatever their
// height; what it blends (a stretched pixmap with alpha) it draws itself in bands of few rows.
template <class Paint>
void PaintInPieces(QPainter* painter, const QRect& rect, int bandRows, const Paint& paint)
{
    const std::optional<QRegion> area = inPieces ? std::nullopt : PaintableArea(painter, rect);
    if (!area) {
        paint();
        return;
    }
    inPieces = true;
    for (const QRect& part : *area) {
        const int rows = std::min(bandRows, part.height());
        for (int top = part.top(); top <= part.bottom(); top += rows) {
            const QRect piece(part.left(), top, part.width(), std::min(rows, part.bottom() - top + 1));
            painter->save();
            painter->setClipRect(piece, Qt::IntersectClip);
            paint();
            painter->restore();
        }
    }
    inPieces = false;
}

// Runs `paint` once per band of at most AppStyle::kBandRows rows of `rect`, each time on an image of
// that band, and draws the bands where the painter would have painted. For elements that set clips
// of their own (which would replace a piece's clip) and paint every pixel of their rectangle opaque
// first, as the scroll bar does: a band's image then holds exactly the pixels painting in place gives.
// An element the painter shows only in part is painted in place (a clip through its lines and
// pixmaps may end them a pixel differently from an image's edge).
template <class Paint>
void PaintInBands(QPainter* painter, const QRect& rect, const Paint& paint)
{
    const std::optional<QRegion> area = inPieces ? std::nullopt : PaintableArea(painter, rect);
    if (!area || *area != QRegion(rect) || painter->opacity() != 1.0 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver) {
        paint(painter);
        return;
    }
    inPieces = true;
    for (int top = rect.top(); top <= rect.bottom(); top += AppStyle::kBandRows) {
        const QRect band(rect.left(), top, rect.width(), std::min(AppStyle::kBandRows, rect.bottom() - top + 1));
        QImage image(band.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter on(&image);
            on.setRenderHints(painter->renderHints());
            on.setPen(painter->pen());
            on.setBrush(painter->brush());
            on.setFont(painter->font());
            on.setBackground(painter->background());
            on.setBackgroundMode(painter->backgroundMode());
            on.setBrushOrigin(painter->brushOrigin());
            on.translate(-band.topLeft());
            paint(&on);
        }
        painter->drawImage(band.topLeft(), image);
    }
    inPieces = false;
}

// The elements painted in pieces: those that fill tall areas under a clip with the holes of their
// children, through blends the engine would hand over: Fusion's tab-page frame (opaque fills and
// thin lines: one piece per rectangle of the clip) and group-box frame (a stretched pixmap with
// alpha: also in bands); 0 for the others.
int PieceRows(QStyle::PrimitiveElement element)
{
    switch (element) {
    case QStyle::PE_FrameTabWidget:
        return std::numeric_limits<int>::max();
    case QStyle::PE_FrameGroupBox:
        return AppStyle::kBandRows;
    default:
        return 0;
    }
}

// ... and in bands: Fusion's scroll bar, whose groove and handle are gradients as tall as the bar
// (another style's bar may draw lines across a band's edge, which an image of the band ends
// differently).
bool PaintedInBands(QStyle::ComplexControl control, const QStyle* base)
{
    return control == QStyle::CC_ScrollBar && base->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

}  // namespace

AppStyle::AppStyle(QStyle* base) : QProxyStyle(base) {}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    const int rows = PieceRows(element);
    if (!option || rows == 0) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    PaintInPieces(painter, option->rect, rows, [&] { QProxyStyle::drawPrimitive(element, option, painter, widget); });
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                  const QWidget* widget) const
{
    if (!option || !PaintedInBands(control, baseStyle())) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    PaintInBands(painter, option->rect,
                 [&](QPainter* on) { QProxyStyle::drawComplexControl(control, option, on, widget); });
}

void InstallAppStyle() { QApplication::setStyle(new AppStyle); }

}  // namespace tarvo::ui
