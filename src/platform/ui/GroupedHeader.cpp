/*
 * Paints a second row of captions above those of a QHeaderView. The base class asks paintSection()
 * for each column's own caption, after which paintEvent() draws the groups over the strip above.
 * Both split the header at height() - rowHeight(), and sizeHint() makes room for the strip once a
 * group exists. Groups are kept as logical columns and measured anew at each paint, so a change of
 * the columns needs only a repaint.
 */
#include "platform/ui/GroupedHeader.h"

#include "platform/ui/Guarded.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <algorithm>
#include <climits>

namespace tarvo::ui {

GroupedHeader::GroupedHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setDefaultAlignment(Qt::AlignCenter);
    // Any change of the columns moves the group captions with them.
    for (auto signal : {&QHeaderView::sectionResized, &QHeaderView::sectionMoved})
        connectGuarded(this, signal, this, [this] { viewport()->update(); });
    // Connected apart, as this signal has two arguments and its pointer type does not fit the list
    // above.
    connectGuarded(this, &QHeaderView::sectionCountChanged, this, [this] { viewport()->update(); });
}

int GroupedHeader::addGroup(int first, int last, const QString& caption)
{
    groups_.push_back({first, last, caption});
    // The first group raises sizeHint(), so the layout must ask for it again.
    updateGeometry();
    viewport()->update();
    return int(groups_.size()) - 1;
}

int GroupedHeader::groupOf(int logical) const
{
    // Where groups overlap, the one added first wins.
    for (size_t i = 0; i < groups_.size(); ++i)
        if (logical >= groups_[i].first && logical <= groups_[i].last) return int(i);
    return -1;
}

int GroupedHeader::rowHeight() const
{
    // Names the base class on purpose: the override calls rowHeight() and would recurse without
    // end.
    return QHeaderView::sizeHint().height();
}

QSize GroupedHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // The upper row holds headings of up to two lines.
    if (!groups_.empty()) s.setHeight(rowHeight() + fontMetrics().height() * 2 + 8);
    return s;
}

QRect GroupedHeader::groupRect(int group) const
{
    const Group& g = groups_[size_t(group)];
    // Moved columns need not stand in logical order, hence the minimum and maximum. Columns at 100
    // (80 wide) and 180 (50 wide) give left 100 and width 130.
    int left = INT_MAX, right = INT_MIN;
    for (int logical = g.first; logical <= g.last && logical < count(); ++logical) {
        if (isSectionHidden(logical) || sectionSize(logical) == 0) continue;
        const int x = sectionViewportPosition(logical);
        left = qMin(left, x);
        right = qMax(right, x + sectionSize(logical));
    }
    // Left untouched when no column of the group is visible.
    if (left == INT_MAX) return {};
    return QRect(left, 0, right - left, height() - rowHeight());
}

QString GroupedHeader::sectionText(int logical) const
{
    const auto caption = captions_.constFind(logical);
    if (caption != captions_.constEnd()) return *caption;
    return model() ? model()->headerData(logical, orientation()).toString() : QString();
}

void GroupedHeader::setSectionCaption(int logical, const QString& caption)
{
    captions_.insert(logical, caption);
    // The column is at least as wide as its caption.
    int width = 0;
    // Measured in bold, so the width also suffices for a bold heading; of several lines the widest
    // counts.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    for (const QString& line : caption.split(QLatin1Char('\n'))) width = std::max(width, fm.horizontalAdvance(line.trimmed()));
    width += 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 4;
    if (!caption.isEmpty() && sectionSize(logical) < width) resizeSection(logical, width);
    viewport()->update();
}

void GroupedHeader::setSubCaption(int logical, const QString& caption)
{
    subCaptions_.insert(logical, caption);
    viewport()->update();
}

void GroupedHeader::paintSection(QPainter* painter, const QRect& rect, int logical) const
{
    // A grouped column keeps the bottom rowHeight() pixels: with a height of 64 and a row of 24,
    // its top moves down by 40.
    const QRect lower = groupOf(logical) < 0 ? rect : rect.adjusted(0, height() - rowHeight(), 0, 0);
    const auto caption = captions_.constFind(logical);
    if (caption == captions_.constEnd()) {
        QHeaderView::paintSection(painter, lower, logical);
        return;
    }
    // The base class would paint the model's text, so a column with its own caption is drawn here
    // through the style.
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = lower;
    opt.section = logical;
    opt.text = *caption;
    opt.textAlignment = Qt::AlignCenter;
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
}

void GroupedHeader::paintEvent(QPaintEvent* e)
{
    // The base class paints first; otherwise the sections would cover the group captions.
    QHeaderView::paintEvent(e);
    QPainter p(viewport());
    const auto draw = [&](const QRect& rect, const QString& text) {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = rect;
        opt.text = text;
        opt.textAlignment = Qt::AlignCenter;
        opt.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_Header, &opt, &p, this);
    };
    for (int i = 0; i < groupCount(); ++i) {
        const QRect r = groupRect(i);
        if (r.isEmpty()) continue;
        const Group& g = groups_[size_t(i)];
        bool subs = false;
        // One sub-caption is enough to split the strip for the whole group; columns without one
        // get an empty cell.
        for (int logical = g.first; logical <= g.last && !subs; ++logical) subs = !subCaption(logical).isEmpty();
        if (!subs) {
            draw(r, g.caption);
            continue;
        }
        const int half = r.height() / 2;
        draw(QRect(r.left(), r.top(), r.width(), half), g.caption);
        for (int logical = g.first; logical <= g.last && logical < count(); ++logical) {
            if (isSectionHidden(logical) || sectionSize(logical) == 0) continue;
            // The lower part takes the odd pixel: a strip of 41 splits into 20 and 21.
            draw(QRect(sectionViewportPosition(logical), r.top() + half, sectionSize(logical), r.height() - half), subCaption(logical));
        }
    }
}

}  // namespace tarvo::ui
