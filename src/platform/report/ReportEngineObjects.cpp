// A band placed by the report engine: its objects shown or not, their texts and widths worked out,
// what stands under a grown text moved down, and the items put on the page.
#include "platform/report/ReportEngine.h"

#include "platform/data/NumberFormat.h"
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

namespace tarvo::report {

void Engine::place(const Band& band, Scope* scope)
{
    const bool pushed = scope && (scopes_.empty() || &scopes_.back() != scope);
    if (pushed) scopes_.push_back(Scope{scope->band, scope->ds, scope->rows, scope->begin, scope->end, {}, scope->forward});
    struct Pop {
        std::vector<Scope>& s;
        bool on;
        ~Pop() { if (on) s.pop_back(); }
    } pop{scopes_, pushed};
    if (band.visible && !toBool(evaluate(*band.visible, *this))) return;
    // The band's objects in a list kept for each depth of bands placed within bands (a new
    // page places its headers while the band that started it waits): no new list per band.
    if (evaluated_.size() <= placing_) evaluated_.emplace_back();
    std::vector<Evaluated>& ev = evaluated_[placing_];
    ++placing_;
    struct Depth {
        size_t& d;
        ~Depth() { --d; }
    } depth{placing_};
    double h = 0;
    evaluateBand(band, h, ev);
    if (!inHeader_ && y_ + h > bodyLimit() + 1e-6 && y_ > bodyStart_ + 1e-6) {
        newPage();
        evaluateBand(band, h, ev);  // Page and similar values changed
    }
    output(ev);
    y_ += h;
}

void Engine::evaluateBand(const Band& band, double& height, std::vector<Evaluated>& ev)
{
    ev.clear();
    ev.reserve(band.objects.size());
    height = band.height;
    // Side by side: from the left edge of the band's first object.
    double x = band.objects.empty() ? 0 : band.objects.front().geometry.left();
    bool grown = false;
    for (const ReportObject& o : band.objects) {
        if (o.visible && !shown(o)) continue;
        Evaluated e{&o, QString(), o.geometry.height(), o.geometry};
        if (o.widthPx && o.kind != ReportObject::Line) e.geometry.setWidth(widthOf(o));
        if (band.across && o.kind != ReportObject::Line) {
            e.geometry.moveLeft(x);
            x += e.geometry.width();
        }
        if (o.kind == ReportObject::Text) {
            e.text = objectText(o);
            const Fitted f = fit(fontOf(o), e.geometry.width(), e.geometry.height(), o.wrap, e.text);
            e.font = f.font;
            e.wrap = f.wrap;
            e.height = f.height;
            e.pageCount = f.pageCount;
            grown = grown || e.height > e.geometry.height() + 1e-6;
        }
        ev.push_back(std::move(e));
    }
    if (grown) grow(ev, height);
}

// A text object's text: its parts worked out, then joined into one string of their length.
QString Engine::objectText(const ReportObject& o)
{
    const std::vector<TextSegment>& segments = segmentsOf(o);
    const auto part = [&](const TextSegment& s) {
        if (!s.expr) return s.literal;
        QString text;
        QVariant value;
        return evaluateText(*s.expr, *this, text, value) ? text : formatValue(value, o);
    };
    if (segments.size() == 1) return part(segments.front());
    QVarLengthArray<QString, 8> parts;
    qsizetype length = 0;
    for (const TextSegment& s : segments) {
        parts.push_back(part(s));
        length += parts.back().size();
    }
    QString text;
    text.reserve(length);
    for (const QString& p : parts) text += p;
    return text;
}

// Whether an object shows, and its width from its expression (millimetres): asked each time
// it is placed, kept for the preparation where the expression is steady.
ReportObject::Look& Engine::lookOf(const ReportObject& o) const
{
    if (o.look.preparation != r_.generation_) o.look = ReportObject::Look{r_.generation_};
    return o.look;
}

bool Engine::shown(const ReportObject& o)
{
    ReportObject::Look& look = lookOf(o);
    if (look.shownKept) return look.shown;
    const bool shown = toBool(evaluate(*o.visible, *this));
    if (steadyNow(*o.visible)) {
        look.shown = shown;
        look.shownKept = true;
    }
    return shown;
}

double Engine::widthOf(const ReportObject& o)
{
    ReportObject::Look& look = lookOf(o);
    if (look.widthKept) return look.width;
    const double width = std::max(0.0, toDouble(evaluate(*o.widthPx, *this))) * 25.4 / 96.0;
    if (steadyNow(*o.widthPx)) {
        look.width = width;
        look.widthKept = true;
    }
    return width;
}

// A band whose texts grew taller than their boxes: what stands below a grown text (its top at
// or under the text's bottom, across the same width) moves down by as much, the band takes
// in its lowest object, and the framed cells, rectangles and upright lines that reached the
// band's bottom reach the new one, so the row's frames stay one height.
void Engine::grow(std::vector<Evaluated>& ev, double& height)
{
    constexpr double eps = 1e-6;
    const auto span = [](const Evaluated& e) {
        const QRectF g = e.obj->kind == ReportObject::Line ? e.geometry.normalized() : e.geometry;
        return std::make_pair(g.left(), g.right());
    };
    const auto bottomOf = [](const Evaluated& e, bool grownToo) {
        if (e.obj->kind == ReportObject::Line) return e.geometry.normalized().bottom();
        return e.geometry.top() + (grownToo ? e.height : e.geometry.height());
    };
    std::vector<size_t> order(ev.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto topOf = [&](size_t i) {
        return ev[i].obj->kind == ReportObject::Line ? ev[i].geometry.normalized().top() : ev[i].geometry.top();
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return topOf(a) < topOf(b); });
    std::vector<double> shift(ev.size(), 0.0);
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t i = order[k];
        const auto [l, r] = span(ev[i]);
        for (size_t m = 0; m < k; ++m) {
            const size_t j = order[m];
            const double growth = ev[j].height - ev[j].geometry.height();
            if (ev[j].obj->kind != ReportObject::Text || growth <= eps) continue;
            const auto [jl, jr] = span(ev[j]);
            if (jl >= r - eps || l >= jr - eps) continue;
            if (topOf(i) + eps < bottomOf(ev[j], false)) continue;
            shift[i] = std::max(shift[i], shift[j] + growth);
        }
    }
    double lowest = 0;
    for (size_t i = 0; i < ev.size(); ++i) {
        ev[i].geometry.translate(0, shift[i]);
        lowest = std::max(lowest, bottomOf(ev[i], true));
    }
    const double before = height;
    height = std::max(height, lowest);
    if (height <= before + eps) return;
    for (Evaluated& e : ev) {
        switch (e.obj->kind) {
        case ReportObject::Text:
            if (e.obj->frame && e.geometry.top() + e.height >= before - eps) e.height = std::max(e.height, height - e.geometry.top());
            break;
        case ReportObject::Rect:
            if (e.geometry.bottom() >= before - eps) e.geometry.setBottom(height);
            break;
        case ReportObject::Line:
            if (std::abs(e.geometry.left() - e.geometry.right()) < eps) {
                if (e.geometry.bottom() >= before - eps && e.geometry.bottom() >= e.geometry.top()) e.geometry.setBottom(height);
                else if (e.geometry.top() >= before - eps && e.geometry.top() > e.geometry.bottom()) e.geometry.setTop(height);
            }
            break;
        case ReportObject::Image:
            break;
        }
    }
}

double Engine::toDouble(const QVariant& v)
{
    if (v.isNull()) return 0;
    const QVariant d = addNumbers(v, QVariant());
    return d.metaType() == QMetaType::fromType<Decimal>() ? d.value<Decimal>().toDouble() : d.toDouble();
}

QString Engine::formatValue(const QVariant& v, const ReportObject& o) const
{
    if (data::isNullValue(v)) return QString();
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return data::formatNumber(v.value<Decimal>(), o.format.isEmpty() ? data::kMoneyFormat : o.format);
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        if (!o.format.isEmpty()) return data::formatNumber(v.toDouble(), o.format);
        return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        if (!o.format.isEmpty()) return data::formatNumber(double(v.toLongLong()), o.format);
        return v.toString();
    case QMetaType::QDate:
        return v.toDate().toString(o.dateFormat.isEmpty() ? QStringLiteral("dd.MM.yyyy") : o.dateFormat);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(o.dateFormat.isEmpty() ? QStringLiteral("dd.MM.yyyy hh:mm") : o.dateFormat);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("Tak") : QStringLiteral("Nie");
    default:
        return textOf(v);
    }
}

int Engine::imageOf(const ReportObject& o)
{
    auto it = imageIndex_.constFind(&o);
    if (it != imageIndex_.cend()) return *it;
    out_.images.push_back(o.image);
    const int idx = int(out_.images.size()) - 1;
    imageIndex_.insert(&o, idx);
    return idx;
}

void Engine::output(std::vector<Evaluated>& ev)
{
    auto& items = out_.pages.last().items;
    const QPointF origin(t_.page.margins.left(), y_);
    // Pages that go to the file one by one keep no texts to share.
    const bool sharing = !out_.pages.inFile();
    for (Evaluated& e : ev) {
        const ReportObject& o = *e.obj;
        PreparedItem& it = items.emplace_back();
        it.color = o.color;
        it.fill = o.fill;
        it.lineWidth = float(o.lineWidth);
        switch (o.kind) {
        case ReportObject::Text:
            it.kind = PreparedItem::Text;
            it.rect = QRectF(e.geometry.topLeft() + origin, QSizeF(e.geometry.width(), e.height));
            it.font = e.font;
            it.align = o.align;
            it.wrap = e.wrap;
            it.frame = o.frame;
            it.totalPages = e.pageCount;
            it.text = sharing ? shared(std::move(e.text)) : std::move(e.text);
            break;
        case ReportObject::Line:
            it.kind = PreparedItem::Line;
            it.rect = QRectF(e.geometry.topLeft() + origin, e.geometry.bottomRight() + origin);
            break;
        case ReportObject::Rect:
            it.kind = PreparedItem::Rect;
            it.rect = e.geometry.translated(origin);
            it.frame = o.frame;
            break;
        case ReportObject::Image:
            it.kind = PreparedItem::Image;
            it.rect = e.geometry.translated(origin);
            it.image = imageOf(o);
            break;
        }
    }
}

// A short text the pages already hold is held once: the figures of a long print repeat
// (zeros, percentages, the same amounts under many groups). The texts are kept in a table of
// fixed size by their hash, a newer text taking the place of an older one: a text repeated
// soon after (the same figure under the next group, a column's zeros) is found, and the
// table never grows with the print.
QString Engine::shared(QString&& text)
{
    if (text.isEmpty() || text.size() > 24) return std::move(text);
    if (sharedTexts_.empty()) sharedTexts_.resize(kSharedSlots);
    const size_t hash = data::hashText(text, 0);
    SharedText& slot = sharedTexts_[hash & (kSharedSlots - 1)];
    if (slot.hash == hash && slot.text == text) return slot.text;
    slot.hash = hash;
    slot.text = std::move(text);
    return slot.text;
}

}  // namespace tarvo::report
