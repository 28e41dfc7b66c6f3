// The prepared report read back: a page's texts in reading order, and the lines a text item is
// painted as.
#include "platform/report/Report.h"
#include "platform/report/TextLayout.h"

#include <algorithm>
#include <memory>

namespace tarvo::report {

// The pointers collected here lead into the page that at() returns, so no other page may be read
// while they are in use. A page number out of range, a negative one too, throws std::out_of_range.
QList<QStringList> PreparedReport::pageLines(int page) const
{
    std::vector<const PreparedItem*> texts;
    for (const auto& it : pages.at(page).items)
        if (it.kind == PreparedItem::Text && !it.text.isEmpty()) texts.push_back(&it);
    // Stable, so texts with equal tops keep the order they have on the page.
    std::stable_sort(texts.begin(), texts.end(), [](const PreparedItem* a, const PreparedItem* b) { return a->rect.top() < b->rect.top(); });
    // Texts whose tops lie within a millimetre of the line's first one share its line.
    QList<QStringList> lines;
    size_t i = 0;
    while (i < texts.size()) {
        // Measured from the line's first text, not from the neighbour, so a line cannot creep
        // downwards: tops of 10.0, 10.6 and 11.2 give two lines, the third text starting the
        // second.
        size_t j = i + 1;
        while (j < texts.size() && texts[j]->rect.top() - texts[i]->rect.top() < 1.0) ++j;
        std::stable_sort(texts.begin() + i, texts.begin() + j,
                         [](const PreparedItem* a, const PreparedItem* b) { return a->rect.left() < b->rect.left(); });
        QStringList cells;
        for (size_t k = i; k < j; ++k) cells << texts[k]->text;
        lines << cells;
        i = j;
    }
    return lines;
}

std::vector<PlacedLine> PreparedReport::placeLines(const PreparedItem& item) const
{
    std::vector<PlacedLine> placed;
    // A negative font number means no font and cannot index `fonts`.
    if (item.kind != PreparedItem::Text || item.text.isEmpty() || item.font < 0) return placed;
    if (!setter_) setter_ = std::make_shared<TextSetter>();
    const TextLines t = setter_->set(fonts[size_t(item.font)], item.rect.width(), item.wrap, item.text);
    const QRectF& r = item.rect;
    double top = r.top();
    if (item.align & Qt::AlignBottom) top = r.bottom() - t.height();
    else if (item.align & Qt::AlignVCenter) top = r.top() + (r.height() - t.height()) / 2;
    // A text taller than its item starts at the item's top and runs out below: bottom 15 less
    // height 8 gives 7, which becomes the top, 10.
    top = std::max(top, r.top());
    placed.reserve(size_t(t.lines.size()));
    for (int i = 0; i < t.lines.size(); ++i) {
        PlacedLine line;
        line.text = t.lines[i];
        line.width = t.widths[size_t(i)];
        // The padding is kept at the side the text is aligned to; centred lines take none. Each
        // line is placed by its own width.
        if (item.align & Qt::AlignRight) line.left = r.right() - kTextPadMm - line.width;
        else if (item.align & Qt::AlignHCenter) line.left = r.center().x() - line.width / 2;
        else line.left = r.left() + kTextPadMm;
        line.top = top + i * t.lineHeight;
        line.height = t.lineHeight;
        line.baseline = line.top + t.ascent;
        placed.push_back(std::move(line));
    }
    return placed;
}

QString PreparedReport::pageText(int page) const
{
    QStringList lines;
    for (const QStringList& cells : pageLines(page)) lines << cells.join(QLatin1Char('\t'));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace tarvo::report
