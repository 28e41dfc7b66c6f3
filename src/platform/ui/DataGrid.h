#pragma once
// Grids over datasets: the view's current row and selection follow the dataset's current row,
// and a click or a key in the view moves the dataset.

#include "platform/data/TableModel.h"

#include <QHash>
#include <QObject>
#include <QTableView>

class QLabel;
class QStyledItemDelegate;

namespace tarvo::ui {

// Keeps a QTableView (its QItemSelectionModel) and the dataset of its TableModel in step.
class GridSync : public QObject {
    Q_OBJECT
public:
    GridSync(QTableView* view, data::TableModel* model);
    // Selects the dataset's current row in the view.
    void followDataSet();

private:
    void viewRowChanged(const QModelIndex& current, const QModelIndex& previous);

    QTableView* view_;
    data::TableModel* model_;
    bool syncing_ = false;
    bool viewMoves_ = false;  // the dataset follows a row the view chose: the view scrolls itself
};

// A grid with its model and synchronisation, ready for a window: read-only until the window makes
// its model editable (TableModel::setEditable), then a cell opens its editor on a double click,
// F2 or a typed key.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(data::DataSet* dataSet, QWidget* parent = nullptr);
    data::TableModel* tableModel() const { return model_; }
    // Declares the columns (captions, widths, code texts) and sizes them: each at least as wide
    // as its caption and its declared content.
    void declareColumns(const QList<data::TableModel::Column>& columns);
    // Makes the model editable with only `fields` opening an editor.
    void setEditableFields(const QStringList& fields);
    // Only `field` is edited, in place (double click, F2 or any key); a click on another column
    // sends the cursor to that field of its row.
    void editOnlyField(const QString& field);
    // The column of `field` takes the room the other columns leave (kept so whenever the columns
    // are laid out anew), and the grid asks for the room all its columns need at their fitted
    // widths: the columns after it stay in sight.
    void stretchField(const QString& field);
    // Widens the columns whose caption or usual values do not fit (kept so whenever the data or
    // the columns change).
    void fitCaptions();
    GridSync* sync() const { return sync_; }

    // The footer: a row of totals inside the grid, between its rows and its horizontal scroll bar,
    // each total under its column and following it as the columns scroll, widen, move or are
    // declared anew. The label of a field's total is made on first use (a field the grid does not
    // show leaves it hidden); the caption stands right before the first total shown.
    QLabel* footerLabel(const QString& field);
    void setFooterCaption(const QString& caption);
    // Shows `text` as the total under `field`; its column widens when the total would not show whole.
    void setFooterText(const QString& field, const QString& text);
    QWidget* footer() const { return footer_; }

protected:
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void updateGeometries() override;

private:
    int captionWidth(int column) const;
    void fitGroupCaptions();
    void fitFooter();
    void fitFooterLabel(const QString& field);
    void sizeColumns();
    void makeFooter();
    int footerHeight() const;
    void placeFooter();

    data::TableModel* model_;
    QStyledItemDelegate* delegate_ = nullptr;
    GridSync* sync_;
    bool declared_ = false;
    bool fitted_ = false;  // the columns were fitted once (declared, or on the way to the screen)
    bool refitPending_ = false;  // a reset's queued fit is still to run
    QStringList sized_;  // the columns the declared widths were applied to
    QString stretched_;  // the field whose column takes the room left
    QWidget* footer_ = nullptr;
    QLabel* footerCaption_ = nullptr;
    QHash<QString, QLabel*> footerLabels_;  // by field name in upper case
};

// Runs a dataset operation for the user: a silent abort shows nothing, a refusal or a failure of
// the data its message (anything else goes on to the caller). Returns whether the operation
// finished.
bool runDataAction(const std::function<void()>& action);

}  // namespace tarvo::ui
