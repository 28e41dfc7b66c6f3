// A detail dataset following its master's current row: the master's values, the rows of its
// range, the new rows' range values, and the lazy following of a detail nobody watches.
#include "platform/data/DataSetInternal.h"

#include <optional>

namespace tarvo::data {

// ---- master and detail -----------------------------------------------------------------------

QVariantList DataSet::masterValues() const
{
    QVariantList out;
    if (!master_ || !master_->Active()) return out;
    if (masterLink_) return masterLink_->values(*master_, masterFields_);
    for (const QString& f : masterFields_) out << master_->FieldByName(f).Value();
    return out;
}

const std::vector<DataSet::Row*>* DataSet::rangeCandidates(const std::vector<QVariant>& key)
{
    // Computed fields change without a new version: their ranges test every row.
    for (int f : detailFieldIdx_)
        if (fields_[f]->Kind() != FieldKind::Data) return nullptr;
    realizeRows();
    if (!rangeIndex_) rangeIndex_ = std::make_unique<RangeIndex>();
    RangeIndex& ix = *rangeIndex_;
    if (ix.version != version_) {
        ix.version = version_;
        ix.built = false;
        return nullptr;
    }
    if (!ix.built || ix.fields != detailFieldIdx_) ix.build(*this, order_, detailFieldIdx_);
    return ix.find(key);
}

void DataSet::SetMasterSource(DataSet* master, const QString& masterFields, const QString& detailNames)
{
    for (const DataSet* m = master; m; m = m->master_)
        if (m == this) throw DataError(QStringLiteral("%1: zbiór danych nie może być nadrzędnym samego siebie.").arg(Name));
    if (master_ && masterLink_) master_->RemoveLink(masterLink_.get());
    entering_ = nullptr;  // the rows shown may change
    master_ = master;
    masterFields_ = splitNames(masterFields);
    detailNames_ = splitNames(detailNames);
    fieldRange_ = master_ && rangeByFields();
    if (!master_) {
        masterLink_.reset();
    } else {
        if (!masterLink_) masterLink_ = std::make_unique<MasterLink>(this);
        master_->AddLink(masterLink_.get());
    }
    if (Active()) masterChanged();
}

// A detail that follows its master by fields and that nothing observes (no grid, no widget, no
// scroll or change handler; only details of its own, which follow it in the same way) need not
// rebuild its range at every move of the master: it does so when it is next read, against the
// master's current row. A master run through many rows by a report with many such details would
// otherwise rebuild every detail at every row.
bool DataSet::followsLazily() const
{
    if (!fieldRange_ || state_ != DataSetState::Browse || BeforeScroll || AfterScroll || OnDataChange) return false;
    for (DataLink* l : links_)
        if (!dynamic_cast<MasterLink*>(l)) return false;
    return true;
}

void DataSet::applyPendingRange()
{
    if (master_) master_->settleRange();  // the master's own range first: its current row counts
    if (!rangePending_) return;
    rangePending_ = false;
    if (!Active()) return;
    // The master may be filling or filtering a row of its own: the detail follows its current row,
    // as it would have had it followed at the move.
    std::optional<RowScope> current;
    if (master_ && master_->calcRow_) current.emplace(master_, nullptr, master_->state_);
    if (masterLink_) masterLink_->last_ = masterValues();
    masterChanged();
}

void DataSet::settleDetails()
{
    for (DataLink* l : links_)
        if (auto* m = dynamic_cast<MasterLink*>(l)) m->detail()->settleRange();
}

void DataSet::masterChanged()
{
    // Field range: the rows of the master's new row become the visible ones.
    if (!Active()) return;
    if (IsEditing()) checkBrowseMode();
    fire(BeforeScroll);
    rebuildView(nullptr);
    notifyDataSetChanged();
    fire(AfterScroll);
    if (OnDataChange) OnDataChange(*this, nullptr);
}

std::vector<QVariant> DataSet::rangeValues() const
{
    std::vector<QVariant> range;
    if (!fieldRange_) return range;
    const QVariantList mv = masterValues();
    for (int i = 0; i < int(detailFieldIdx_.size()) && i < mv.size(); ++i)
        range.push_back(toFieldValue(fields_[detailFieldIdx_[i]]->DataType(), mv[i], std::as_const(*fields_[detailFieldIdx_[i]]).Def().scale));
    return range;
}

}  // namespace tarvo::data
