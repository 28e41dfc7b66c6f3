#pragma once
// Draws a selected cell in the colours its model gives (the background and foreground roles),
// where the selection colour would otherwise cover them; cells without colours of their own keep
// the selection colour. For grids whose row colours have their own selected-row variants.

#include <QStyledItemDelegate>

class QAbstractItemView;

namespace tarvo::ui {

class CellColourDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// Puts the delegate on a view (the view owns it).
void KeepCellColoursWhenSelected(QAbstractItemView* view);

}  // namespace tarvo::ui
