/*
 * Shows a dataset as a table by translating view columns into dataset field indexes and reading
 * values from the dataset on demand, so no row data is copied here. The dataset reports its
 * changes through the DataLink methods, which reset the model or repaint the current row and drop
 * the cached totals. Typed values go the other way: setData asks flags first, then hands the value
 * to cellWriter or to the dataset's field. When the dataset is destroyed, the model empties itself
 * and stays usable as a table without rows.
 */
#include "platform/data/TableModel.h"

#include "platform/data/NumberFormat.h"

#include <QFont>

namespace tarvo::data {

namespace {

bool isNumeric(FieldType t)
{
    return t == FieldType::Float || t == FieldType::Decimal;
}

// Integer fields are aligned as numbers here but get no footer total, because totals follow
// isNumeric.
bool alignRight(FieldType t)
{
    return isNumeric(t) || t == FieldType::Integer || t == FieldType::LargeInt || t == FieldType::AutoInc;
}

}  // namespace

TableModel::TableModel(DataSet* dataSet, QObject* parent) : QAbstractTableModel(parent), ds_(dataSet)
{
    if (ds_) ds_->AddLink(this);
    rebuildColumns();
}

TableModel::~TableModel()
{
    // dataSetDestroyed clears the pointer, so a model that outlives its dataset does not call into
    // it here.
    if (ds_) ds_->RemoveLink(this);
}

void TableModel::setColumns(const QStringList& fieldNames)
{
    beginResetModel();
    wanted_ = fieldNames;
    rebuildColumns();
    endResetModel();
}

void TableModel::setColumns(const QStringList& fieldNames, const QStringList& captions)
{
    // Captions are replaced as a whole before the reset in setColumns, so views reread the headers
    // with the new ones. Fields NAME, CITY and CODE with captions "Name" and "" store just the
    // first; the other two keep their display labels.
    captions_.clear();
    for (int i = 0; i < fieldNames.size() && i < captions.size(); ++i)
        if (!captions[i].isEmpty()) captions_.insert(fieldNames[i].toUpper(), captions[i]);
    setColumns(fieldNames);
}

void TableModel::declareColumns(const QList<Column>& columns)
{
    QStringList fields, captions;
    chars_.clear();
    texts_.clear();
    for (const Column& c : columns) {
        fields << c.field;
        captions << c.caption;
        if (c.chars > 0) chars_.insert(c.field.toUpper(), c.chars);
        if (!c.texts.isEmpty()) texts_.insert(c.field.toUpper(), c.texts);
    }
    setColumns(fields, captions);
}

void TableModel::setCaption(const QString& fieldName, const QString& caption)
{
    if (caption.isEmpty()) captions_.remove(fieldName.toUpper());
    else captions_.insert(fieldName.toUpper(), caption);
    const int column = columnOfField(fieldName);
    if (column >= 0) emit headerDataChanged(Qt::Horizontal, column, column);
}

QStringList TableModel::columns() const
{
    QStringList out;
    // Without a dataset cols_ is empty, so the loop never reaches the null pointer.
    for (int f : cols_) out << ds_->FieldAt(f).FieldName();
    return out;
}

int TableModel::fieldOfColumn(int column) const
{
    return column >= 0 && column < int(cols_.size()) ? cols_[column] : -1;
}

int TableModel::columnOfField(const QString& name) const
{
    for (int c = 0; c < int(cols_.size()); ++c)
        if (ds_->FieldAt(cols_[c]).FieldName().compare(name, Qt::CaseInsensitive) == 0) return c;
    return -1;
}

// Must run again whenever the dataset's fields may have changed, since cols_ holds field indexes.
// Names the dataset does not have are skipped and later columns move left: of NAME, GONE, CODE
// with GONE unknown, CODE becomes column 1. Callers that already have views attached wrap it in a
// model reset.
void TableModel::rebuildColumns()
{
    cols_.clear();
    totalsValid_ = false;
    if (!ds_) return;
    if (wanted_.isEmpty()) {
        for (int i = 0; i < ds_->FieldCount(); ++i)
            if (ds_->FieldAt(i).Def().visible) cols_.push_back(i);
    } else {
        for (const QString& n : wanted_)
            if (const Field* f = ds_->FindField(n)) cols_.push_back(f->Index());
    }
}

void TableModel::setFooter(bool on, const QString& captionField, const QString& caption)
{
    // The footer adds or removes a row, so the views need a reset and not just a repaint.
    beginResetModel();
    footer_ = on;
    footerField_ = captionField;
    footerCaption_ = caption;
    totalsValid_ = false;
    endResetModel();
}

void TableModel::computeTotals() const
{
    totals_.assign(cols_.size(), tarvo::Decimal(0, 4));
    const int n = ds_->RecordCount();
    for (int c = 0; c < int(cols_.size()); ++c) {
        const Field& f = ds_->FieldAt(cols_[c]);
        if (!isNumeric(f.DataType())) continue;
        std::int64_t sum = 0;
        for (int r = 0; r < n; ++r) {
            const QVariant v = ds_->ValueAt(r, cols_[c]);
            // Summing whole units of a ten-thousandth avoids floating-point drift: 1.5 and 2.25
            // add 15000 and 22500, and 37500 units read back as 3.7500. Nulls add nothing.
            if (!v.isNull()) sum += toFieldValue(FieldType::Decimal, v, 4).value<tarvo::Decimal>().units();
        }
        totals_[c] = tarvo::Decimal(sum, 4);
    }
    totalsValid_ = true;
}

tarvo::Decimal TableModel::total(int column) const
{
    if (!ds_ || !ds_->Active() || column < 0 || column >= int(cols_.size())) return tarvo::Decimal(0, 4);
    // Totals are computed for all columns at the first request after a change, so painting the
    // rest of the footer costs no further pass over the rows.
    if (!totalsValid_) computeTotals();
    return totals_[column];
}

int TableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !ds_ || !ds_->Active()) return 0;
    // The footer takes the index just past the last record: with 10 records the data rows are 0 to
    // 9 and the footer is row 10, as footerRow gives it.
    return ds_->RecordCount() + (footer_ ? 1 : 0);
}

int TableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(cols_.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !ds_ || !ds_->Active()) return {};
    const int row = index.row(), col = index.column();
    if (col >= int(cols_.size())) return {};
    // Asked before the footer is singled out, so the callback also receives the footer's row
    // number, which has no record behind it.
    if (cellRole) {
        const QVariant custom = cellRole(row, col, role);
        if (custom.isValid()) return custom;
    }
    const Field& f = ds_->FieldAt(cols_[col]);
    if (row == footerRow()) {
        switch (role) {
        case Qt::DisplayRole:
            // The caption wins over a total when its field is numeric too.
            if (f.FieldName().compare(footerField_, Qt::CaseInsensitive) == 0) return footerCaption_;
            if (!isNumeric(f.DataType())) return {};
            return formatNumber(total(col), f.Def().displayFormat.isEmpty() ? kMoneyFormat : f.Def().displayFormat);
        case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::FontRole: {
            QFont font;
            font.setBold(true);
            return font;
        }
        default: return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole: {
        QString text = displayText(f.Def(), ds_->ValueAt(row, cols_[col]));
        if (!texts_.isEmpty()) {
            const auto codes = texts_.constFind(f.FieldName().toUpper());
            // The code is looked up without its surrounding blanks, so "A " finds the text for
            // "A"; a code with no text shows as the field gave it. Only the display changes, the
            // edit role below still gives the stored value.
            if (codes != texts_.cend()) text = codes->value(text.trimmed(), text);
        }
        return text;
    }
    case Qt::EditRole: return ds_->ValueAt(row, cols_[col]);
    case Qt::TextAlignmentRole:
        return alignRight(f.DataType()) ? QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter)
                                        : QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= int(cols_.size())) return {};
        const data::Field& f = ds_->FieldAt(cols_[section]);
        const auto caption = captions_.constFind(f.FieldName().toUpper());
        return caption != captions_.cend() ? *caption : f.DisplayLabel();
    }
    return section == footerRow() ? QString() : QString::number(section + 1);
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    // Leaving here keeps the footer from being edited or selected, and cellEditable from being
    // asked about it.
    if (index.row() == footerRow()) return Qt::ItemIsEnabled;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A window's own writer takes what is typed, unless a window holds the dataset read-only.
    const bool writable = cellWriter ? !ds_->ReadOnlyHeld() : ds_->CanModify() && !ds_->FieldAt(cols_[index.column()]).Def().readOnly;
    if (editable_ && writable && (!cellEditable || cellEditable(index.row(), index.column())))
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The flags are checked again because setData can be called without an editor having been
    // opened.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    if (cellWriter) {
        const bool taken = Refusable([&] { return cellWriter(index.row(), index.column(), value); });
        // The whole row is announced, since cellRole may draw its other cells from what the writer
        // has just taken.
        if (taken) emit dataChanged(this->index(index.row(), 0), this->index(index.row(), int(cols_.size()) - 1));
        return taken;
    }
    return Refusable([&] {
        if (ds_->CurrentIndex() != index.row()) ds_->MoveToIndex(index.row());
        // If the dataset did not arrive at the row, nothing is written, as the value would land in
        // another record.
        if (ds_->CurrentIndex() != index.row()) return false;
        // Remembered before Edit so that a refusal cancels only an edit begun here; earlier
        // unsaved changes to the row survive a bad value in one cell.
        const bool wasEditing = ds_->IsEditing();
        ds_->Edit();
        Field& f = ds_->FieldAt(cols_[index.column()]);
        try {
            // Typed over a value another workstation has since replaced: the cell shows the stored
            // value again and the user types the change anew.
            if (!wasEditing && ds_->ChangedAtEditStart(f.Index())) throw ChangedBeforeEdit();
            if (value.typeId() == QMetaType::QString) f.SetText(value.toString());
            else f.SetValue(value);
        } catch (...) {
            // A refused value leaves the row as it was: an edit begun only for it is dropped.
            if (!wasEditing && ds_->IsEditing()) ds_->Cancel();
            throw;
        }
        // The row is left in edit with the value in it; posting is not done here.
        return true;
    });
}

void TableModel::dataSetChanged()
{
    beginResetModel();
    rebuildColumns();
    totalsValid_ = false;
    endResetModel();
    // Sent after the reset has ended, so that receivers can look up the row in the rebuilt model.
    emit currentRowChanged(ds_ ? ds_->CurrentIndex() : -1);
}

void TableModel::recordChanged(int)
{
    // Dropped before the signals, because a view may ask for the footer's total while handling
    // them.
    totalsValid_ = false;
    const int row = ds_->CurrentIndex();
    if (row < 0 || cols_.empty()) return;
    emit dataChanged(index(row, 0), index(row, int(cols_.size()) - 1));
    if (footerRow() >= 0) emit dataChanged(index(footerRow(), 0), index(footerRow(), int(cols_.size()) - 1));
}

void TableModel::scrolled()
{
    emit currentRowChanged(ds_->CurrentIndex());
}

void TableModel::stateChanged()
{
    // The field argument is ignored there, so this repaints the current row and the footer.
    recordChanged(-1);
}

void TableModel::dataSetDestroyed()
{
    beginResetModel();
    ds_ = nullptr;
    cols_.clear();
    endResetModel();
}

}  // namespace tarvo::data
