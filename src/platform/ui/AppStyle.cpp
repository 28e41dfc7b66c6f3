#include "platform/ui/AppStyle.h"

#include "platform/ui/WheelFocus.h"

#include <QApplication>
#include <QCache>
#include <QGroupBox>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOption>
#include <QTextStream>
#include <QTextLayout>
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

// The most rectangles of `region` side by side on one row (its rectangles come in rows of equal top).
int SideBySide(const QRegion& region)
{
    int most = 1, run = 0, runTop = std::numeric_limits<int>::min();
    for (const QRect& r : region) {
        run = r.top() == runTop ? run + 1 : 1;
        runTop = r.top();
        most = std::max(most, run);
    }
    return most;
}

// Runs `paint` with the painter clipped to pieces of what `painter` may paint of `rect`; directly
// when the pieces cannot be told. Without `bandRows` (0), once per rectangle of it: under a
// rectangular clip the engine fills opaque rectangles and draws thin lines itself, whatever their
// height. With it, once per band of at most `bandRows` rows across all of it: what the engine blends
// (a stretched pixmap with alpha) it draws itself in bands of few rows, whatever the clip's shape,
// and the element is painted once a band rather than once for each strip beside a child in it.
// `whole` paints instead when there are no pieces.
template <class Paint, class Whole>
void PaintInPieces(QPainter* painter, const QRect& rect, int bandRows, const Paint& paint, const Whole& whole)
{
    const std::optional<QRegion> area = inPieces ? std::nullopt : PaintableArea(painter, rect);
    if (!area) {
        whole();
        return;
    }
    inPieces = true;
    const auto paintClipped = [&](const auto& piece) {
        painter->save();
        painter->setClipRegion(QRegion(piece), Qt::IntersectClip);
        paint();
        painter->restore();
    };
    if (bandRows == 0) {
        for (const QRect& part : *area) paintClipped(part);
    } else {
        const QRect bounds = area->boundingRect();
        for (int top = bounds.top(); top <= bounds.bottom(); top += bandRows) {
            const QRect bandRect(bounds.left(), top, bounds.width(), std::min(bandRows, bounds.bottom() - top + 1));
            const QRegion band = *area & bandRect;
            if (band.isEmpty()) continue;
            // The engine blends a span per row and rectangle: a band with children side by side is
            // cut lower, to stay under the spans it would hand over.
            const int rows = std::max(1, (AppStyle::kHandOverSpans - 1) / SideBySide(band));
            if (rows >= bandRect.height()) {
                paintClipped(band);
                continue;
            }
            for (int y = bandRect.top(); y <= bandRect.bottom(); y += rows) {
                const QRegion part = band & QRect(bandRect.left(), y, bandRect.width(), std::min(rows, bandRect.bottom() - y + 1));
                if (!part.isEmpty()) paintClipped(part);
            }
        }
    }
    inPieces = false;
}

// Elements painted before, as one image for each element in each state (a scroll bar of one size
// at one position, a group-box frame of one size...): the same pixels, shown again without painting
// them. Keyed by everything an element's pixels depend on.
QCache<QString, QImage>& PaintedImages()
{
    static QCache<QString, QImage> images(24 * 1024);  // kilobytes
    return images;
}

// Keeps `image` under `key`; what is kept, or null when it is larger than all that is kept.
const QImage* Keep(const QString& key, QImage image)
{
    const int cost = std::max(1, int(image.sizeInBytes() / 1024));
    auto* kept = new QImage(std::move(image));
    return PaintedImages().insert(key, kept, cost) ? kept : nullptr;  // refused: deleted
}

// Runs `paint` once per band of at most AppStyle::kBandRows rows of `rect`, each time on an image of
// that band, and draws the bands where the painter would have painted. For elements that set clips
// of their own (which would replace a piece's clip) and paint every pixel of their rectangle opaque
// first, as the scroll bar does: a band's image then holds exactly the pixels painting in place gives.
// An element the painter shows only in part is painted in place (a clip through its lines and
// pixmaps may end them a pixel differently from an image's edge). With a `key` (everything the
// element's pixels depend on), the bands are kept together and shown again for the same key.
template <class Paint>
void PaintInBands(QPainter* painter, const QRect& rect, const QString& key, const Paint& paint)
{
    const std::optional<QRegion> area = inPieces ? std::nullopt : PaintableArea(painter, rect);
    if (!area || *area != QRegion(rect) || painter->opacity() != 1.0 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver) {
        paint(painter);
        return;
    }
    if (!key.isEmpty())
        if (const QImage* whole = PaintedImages().object(key)) {
            painter->drawImage(rect.topLeft(), *whole);
            return;
        }
    inPieces = true;
    QImage whole;
    std::optional<QPainter> into;
    if (!key.isEmpty()) {
        whole = QImage(rect.size(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        into.emplace(&whole);
        into->setCompositionMode(QPainter::CompositionMode_Source);
    }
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
        if (into) into->drawImage(band.topLeft() - rect.topLeft(), image);
    }
    inPieces = false;
    if (into) {
        into.reset();
        Keep(key, std::move(whole));
    }
}

// What a scroll bar's pixels depend on: the style, its size, state and position, the palette and
// what the painter brings.
QString ScrollBarKey(const QStyle* base, const QStyleOptionComplex* option, const QPainter* painter)
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (!bar) return {};
    QString key;
    QTextStream out(&key);
    out << "bar|" << Qt::hex << quintptr(base) << Qt::dec << '|' << bar->rect.width() << 'x' << bar->rect.height() << '|' << int(bar->state) << '|'
        << int(bar->direction) << '|' << bar->palette.cacheKey() << '|' << int(bar->subControls) << '|' << int(bar->activeSubControls) << '|'
        << int(bar->orientation) << '|' << bar->minimum << '|' << bar->maximum << '|' << bar->sliderPosition << '|' << bar->sliderValue << '|'
        << bar->singleStep << '|' << bar->pageStep << '|' << int(bar->upsideDown) << '|' << int(bar->tickPosition) << '|' << bar->tickInterval << '|'
        << int(painter->renderHints()) << '|' << painter->pen().color().rgba() << '|' << painter->pen().widthF() << '|' << int(painter->pen().style())
        << '|' << painter->brush().color().rgba() << '|' << int(painter->brush().style()) << '|' << painter->font().key() << '|'
        << painter->background().color().rgba() << '|' << int(painter->backgroundMode()) << '|' << painter->brushOrigin().x() << ','
        << painter->brushOrigin().y();
    return key;
}

template <class Paint>
void PaintInPieces(QPainter* painter, const QRect& rect, int bandRows, const Paint& paint)
{
    PaintInPieces(painter, rect, bandRows, paint, paint);
}

// The elements painted in pieces: those that fill tall areas under a clip with the holes of their
// children, through blends the engine would hand over: Fusion's tab-page frame (opaque fills and
// thin lines: one piece per rectangle of the clip, 0) and group-box frame (a stretched pixmap with
// alpha: in bands of rows); none for the others.
std::optional<int> PieceRows(QStyle::PrimitiveElement element)
{
    switch (element) {
    case QStyle::PE_FrameTabWidget:
        return 0;
    case QStyle::PE_FrameGroupBox:
        return AppStyle::kBandRows;
    default:
        return std::nullopt;
    }
}

// ... and in bands: Fusion's scroll bar, whose groove and handle are gradients as tall as the bar
// (another style's bar may draw lines across a band's edge, which an image of the band ends
// differently).
bool IsFusion(const QStyle* base) { return base->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0; }

bool PaintedInBands(QStyle::ComplexControl control, const QStyle* base)
{
    return control == QStyle::CC_ScrollBar && IsFusion(base);
}

// Fusion's group-box frame, painted once for each size, font and kind of box on an image of its
// own: the same pixels, as the frame is images side by side that the box's pieces then show
// through one image each rather than nine. None for another style or a painter that blends
// otherwise than by covering.
const QImage* GroupBoxFrame(const QProxyStyle* style, const QStyleOption* option, QPainter* painter, const QWidget* widget)
{
    if (!IsFusion(style->baseStyle()) || painter->opacity() != 1.0 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver || option->rect.isEmpty())
        return nullptr;
    const auto* box = qobject_cast<const QGroupBox*>(widget);
    const QString key = QStringLiteral("box|%1|%2x%3|%4|%5|%6|%7|%8")
                            .arg(quintptr(style->baseStyle()), 0, 16)
                            .arg(option->rect.width())
                            .arg(option->rect.height())
                            .arg(option->fontMetrics.height())
                            .arg(box ? int(box->isCheckable()) * 2 + int(box->title().isEmpty()) : -1)
                            .arg(int(painter->renderHints()))
                            .arg(option->palette.cacheKey())
                            .arg(int(option->state));
    if (const QImage* frame = PaintedImages().object(key)) return frame;
    // Made only for a painter that shows it in pieces; another paints the frame itself.
    if (!PaintableArea(painter, option->rect)) return nullptr;
    QImage frame(option->rect.size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    {
        QPainter on(&frame);
        on.setRenderHints(painter->renderHints());
        QStyleOption atOrigin(*option);
        atOrigin.rect.moveTo(0, 0);
        // In bands on the image too: the engine would hand the tall stretched pixmap over as well.
        PaintInPieces(&on, atOrigin.rect, AppStyle::kBandRows,
                      [&] { style->baseStyle()->drawPrimitive(QStyle::PE_FrameGroupBox, &atOrigin, &on, widget); });
    }
    return Keep(key, std::move(frame));
}

// Whether a cell's text is plain text in a cell of nothing else, left to right, the cell not being
// edited nor holding the focus (whose frame the base style draws after the text), the text without
// line breaks of its own (whether it takes one line is seen once it is laid out).
bool PlainCellText(const QStyleOptionViewItem& cell)
{
    using F = QStyleOptionViewItem;
    if (cell.text.isEmpty() || !(cell.features & F::HasDisplay) || (cell.features & (F::HasCheckIndicator | F::HasDecoration)))
        return false;
    if (cell.state & (QStyle::State_HasFocus | QStyle::State_Editing)) return false;
    if (cell.direction != Qt::LeftToRight || cell.decorationPosition != F::Left || !cell.showDecorationSelected) return false;
    for (const QChar ch : cell.text)
        if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator)
            return false;
    return true;
}

}  // namespace

AppStyle::AppStyle(QStyle* base) : QProxyStyle(base) {}

void AppStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    KeepWheelForFocus(widget);
}

void AppStyle::unpolish(QWidget* widget)
{
    ReleaseWheelForFocus(widget);
    QProxyStyle::unpolish(widget);
}

void AppStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* cell = element == CE_ItemViewItem ? qstyleoption_cast<const QStyleOptionViewItem*>(option) : nullptr;
    if (!cell || !PlainCellText(*cell)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The text's place: the cell less the focus frame's margin on both sides, the line aligned in it.
    const int margin = proxy()->pixelMetric(PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = cell->rect.adjusted(margin, 0, -margin, 0);
    QTextOption textOption;
    textOption.setWrapMode((cell->features & QStyleOptionViewItem::WrapText) ? QTextOption::WordWrap : QTextOption::ManualWrap);
    textOption.setTextDirection(cell->direction);
    textOption.setAlignment(QStyle::visualAlignment(cell->direction, cell->displayAlignment));
    QTextLayout layout(cell->text, cell->font);
    layout.setTextOption(textOption);
    layout.setCacheEnabled(true);  // drawn from the same shaping, not shaped again
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(textRect.width());
    line.setPosition(QPointF(0, 0));
    const bool oneLine = !layout.createLine().isValid();
    layout.endLayout();
    // A text wrapped, cut at the cell's end or taller than the cell: the base style's own way.
    if (!oneLine || line.naturalTextWidth() > textRect.width() || line.height() > textRect.height()) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    QStyleOptionViewItem bare(*cell);
    bare.text.clear();
    bare.features &= ~QStyleOptionViewItem::HasDisplay;
    QProxyStyle::drawControl(element, &bare, painter, widget);

    QPalette::ColorGroup group = (cell->state & State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(cell->state & State_Active)) group = QPalette::Inactive;
    const QRect lineRect = QStyle::alignedRect(Qt::LayoutDirectionAuto, cell->displayAlignment, layout.boundingRect().size().toSize(), textRect);
    painter->save();
    painter->setClipRect(cell->rect);
    painter->setPen(cell->palette.color(group, (cell->state & State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    layout.draw(painter, QPointF(textRect.x(), lineRect.top()));
    painter->restore();
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    const std::optional<int> rows = PieceRows(element);
    if (!option || !rows) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const auto own = [&] { QProxyStyle::drawPrimitive(element, option, painter, widget); };
    if (element == PE_FrameGroupBox && !inPieces)
        if (const QImage* frame = GroupBoxFrame(this, option, painter, widget)) {
            PaintInPieces(painter, option->rect, *rows, [&] { painter->drawImage(option->rect.topLeft(), *frame); }, own);
            return;
        }
    PaintInPieces(painter, option->rect, *rows, own);
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                  const QWidget* widget) const
{
    if (!option || !PaintedInBands(control, baseStyle())) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    PaintInBands(painter, option->rect, ScrollBarKey(baseStyle(), option, painter),
                 [&](QPainter* on) { QProxyStyle::drawComplexControl(control, option, on, widget); });
}

void InstallAppStyle() { QApplication::setStyle(new AppStyle); }

}  // namespace tarvo::ui
