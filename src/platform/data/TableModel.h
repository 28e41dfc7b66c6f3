#pragma once
// An item model over a dataset: one row per row the filter lets through, one column per shown
// field, numbers in the system's formats, and an optional footer row of column totals.

#include "platform/data/DataSet.h"
#include "platform/data/TypedRefusal.h"

#include <QAbstractTableModel>
#include <QHash>
#include <functional>

namespace tarvo::data {

class TableModel : public QAbstractTableModel, public RefusesTypedValues, private DataLink {
    Q_OBJECT
public:
    explicit TableModel(DataSet* dataSet, QObject* parent = nullptr);
    ~TableModel() override;

    DataSet* dataSet() const { return ds_; }
    // Fields shown, in order; empty: every visible field.
    void setColumns(const QStringList& fieldNames);
    QStringList columns() const;
    // Fields shown with the captions of their header sections (one per field; a missing or empty
    // caption keeps the field's display label). The captions belong to this model only: several
    // grids may show one dataset under different headings.
    void setColumns(const QStringList& fieldNames, const QStringList& captions);
    // The caption of one field's header section in this model (empty: the field's display label).
    void setCaption(const QString& fieldName, const QString& caption);

    // One column as a grid declares it: the field, its Polish caption, its width in average
    // characters (0: from the field's size) and, for fields that hold codes (statuses, flows,
    // kinds), the text the user reads for each code as the field shows it.
    struct Column {
        QString field;
        QString caption;
        int chars = 0;
        QHash<QString, QString> texts = {};
    };
    // Fields shown as declared, in order; fields not declared stay hidden.
    void declareColumns(const QList<Column>& columns);
    // The declared width of a field's column in characters (0: none declared).
    int declaredChars(const QString& fieldName) const { return chars_.value(fieldName.toUpper()); }
    int fieldOfColumn(int column) const;
    int columnOfField(const QString& name) const;

    // A last row with the totals of the numeric columns (each value taken at four decimals)
    // and `caption` in the column of `captionField`.
    void setFooter(bool on, const QString& captionField = {}, const QString& caption = QStringLiteral("OGÓŁEM:"));
    int footerRow() const { return footer_ && ds_ && ds_->Active() ? ds_->RecordCount() : -1; }
    tarvo::Decimal total(int column) const;

    // Cells may be edited in place: the dataset moves there and goes into edit.
    void setEditable(bool on) { editable_ = on; }
    // A cell of an editable model that its row does not use: false keeps it read-only (no editor
    // opens, nothing is written). Unset: every cell of an editable field.
    std::function<bool(int row, int column)> cellEditable;
    // A window that holds a row's edits itself (a line saved as a whole by its own save) takes the
    // typed value of an editable cell here instead of the dataset, which may then be read-only:
    // what it throws is refused as a field's refusal is. Its cells show what it holds through
    // cellRole. A dataset a window holds read-only (ReadOnlyHold) takes nothing through it either.
    std::function<bool(int row, int column, const QVariant& value)> cellWriter;

    // Extra roles of a cell (colours, fonts): return an invalid QVariant to keep the default.
    std::function<QVariant(int row, int column, int role)> cellRole;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Typed text goes through the field's text; a value the field or the dataset refuses answers
    // false and is kept for the grid's delegate (TakeRefusal), the row left as it was. A value
    // typed over a cell that another workstation changed since it was shown is refused so
    // (ChangedBeforeEdit): the cell shows the stored value.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void currentRowChanged(int row);

private:
    void dataSetChanged() override;
    void recordChanged(int field) override;
    void scrolled() override;
    void stateChanged() override;
    void dataSetDestroyed() override;
    void rebuildColumns();
    void computeTotals() const;

    DataSet* ds_;
    QStringList wanted_;
    QHash<QString, QString> captions_;  // by field name in upper case
    QHash<QString, int> chars_;          // by field name in upper case
    QHash<QString, QHash<QString, QString>> texts_;  // code texts by field name in upper case
    std::vector<int> cols_;
    bool footer_ = false;
    QString footerField_, footerCaption_;
    bool editable_ = false;
    mutable bool totalsValid_ = false;
    mutable std::vector<tarvo::Decimal> totals_;
};

}  // namespace tarvo::data
