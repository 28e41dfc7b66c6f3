/*
 * Swaps the highlight brushes in a selected cell's style option for the model's own, so the
 * ordinary selection painting shows them.
 */
#include "platform/ui/CellColourDelegate.h"

#include <QAbstractItemView>

namespace tarvo::ui {

void CellColourDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!(option->state & QStyle::State_Selected)) return;
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.isValid() && background.canConvert<QBrush>())
        option->palette.setBrush(QPalette::Highlight, qvariant_cast<QBrush>(background));
    // Each role is taken separately: a cell with only a background keeps the palette's highlighted
    // text.
    const QVariant foreground = index.data(Qt::ForegroundRole);
    if (foreground.isValid() && foreground.canConvert<QBrush>())
        option->palette.setBrush(QPalette::HighlightedText, qvariant_cast<QBrush>(foreground));
}

void KeepCellColoursWhenSelected(QAbstractItemView* view)
{
    // Replaces the view's earlier delegate; setItemDelegate takes no ownership, the parent does.
    view->setItemDelegate(new CellColourDelegate(view));
}

}  // namespace tarvo::ui
