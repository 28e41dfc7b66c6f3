#include "analysis/crosssection/StanDdruk.h"

#include <algorithm>

namespace tarvo::analysis {

namespace {

// A hash of the key values of a row, equal for rows whose keys are the same texts (a null apart
// from every text; -1: a field the dataset does not have).
size_t keyHash(const data::DataSet& ds, const std::vector<int>& fields, int row)
{
    size_t hash = 0;
    QVariant spare;
    for (int f : fields) {
        size_t part = 2;
        if (f >= 0) {
            const QVariant& v = ds.ValueRefAt(row, f, spare);
            part = v.isNull() ? 1 : v.typeId() == QMetaType::QString ? qHash(*static_cast<const QString*>(v.constData()))
                                                                     : qHash(v.toString());
        }
        hash = hash * 1000003u ^ part;
    }
    return hash;
}

}  // namespace

// ---------------------------------------------------------------- locating a group

TStanD_GrupaLocate::TStanD_GrupaLocate(TStanDdruk& druk, int level, data::DataSet* dataset, data::DataSet* keys)
    : druk_(druk), level_(level), dataset_(dataset), master_(keys ? keys : druk.MasterSource)
{
    PrepareKeys();
}

void TStanD_GrupaLocate::PrepareKeys()
{
    keyFields_.clear();
    if (druk_.GoToGrupa(level_)) {
        const int kolejnosc = druk_.Grupy.FieldByName("KOLEJNOSC").AsInteger();
        data::MemTable& pola = druk_.GrupyPola;
        for (pola.First(); !pola.Eof(); pola.Next()) {
            if (pola.FieldByName("KOLEJNOSC").AsInteger() > kolejnosc) break;
            keyFields_ << pola.FieldByName("NAZWA").AsString();
        }
    }
    keyFieldsJoined_ = keyFields_.join(QLatin1Char(';'));
    keyCount_ = int(keyFields_.size());
}

void TStanD_GrupaLocate::resolveFields()
{
    resolved_ = true;
    masterFields_.clear();
    ownFields_.clear();
    for (const QString& f : keyFields_) {
        const data::Field* m = master_->FindField(f);
        const data::Field* d = dataset_->FindField(f);
        masterFields_.push_back(m ? m->Index() : -1);
        ownFields_.push_back(d ? d->Index() : -1);
    }
}

bool TStanD_GrupaLocate::sameKeys(int row, int masterRow) const
{
    // As the key texts of the index compare them: a null apart from every value, other values
    // by their text.
    QVariant spareA, spareB;
    for (size_t i = 0; i < masterFields_.size(); ++i) {
        const int mf = masterFields_[i], df = ownFields_[i];
        if (mf < 0 || df < 0) {
            if (mf != df) return false;
            continue;
        }
        const QVariant& a = master_->ValueRefAt(masterRow, mf, spareA);
        const QVariant& b = dataset_->ValueRefAt(row, df, spareB);
        if (a.isNull() || b.isNull()) {
            if (a.isNull() != b.isNull()) return false;
            continue;
        }
        const int type = a.typeId();
        if (type == b.typeId() && (type == QMetaType::QString || type == QMetaType::Int || type == QMetaType::LongLong ||
                                   type == QMetaType::Short)) {
            if (a != b) return false;
        } else if (a.toString() != b.toString()) {
            return false;
        }
    }
    return true;
}

void TStanD_GrupaLocate::buildIndex()
{
    indexed_ = true;
    index_.clear();
    const int count = dataset_->RecordCount();
    index_.reserve(size_t(count));
    for (int i = 0; i < count; ++i) index_.emplace_back(keyHash(*dataset_, ownFields_, i), i);
    std::sort(index_.begin(), index_.end());
}

void TStanD_GrupaLocate::ReadKeyValues()
{
    keyValues_.clear();
    if (!master_ || master_->IsEmpty()) return;
    for (const QString& f : keyFields_) {
        const data::Field* m = master_->FindField(f);
        keyValues_ << (m ? m->Value() : QVariant());
    }
}

bool TStanD_GrupaLocate::Locate()
{
    if (!master_ || !dataset_ || !dataset_->Active() || master_->IsEmpty() || keyCount_ == 0) return false;
    // A level whose groups are the master's rows: the master stands on its own group.
    if (dataset_ == master_) return true;
    if (!resolved_) resolveFields();
    const int masterRow = master_->CurrentIndex();
    const int count = dataset_->RecordCount();
    if (masterRow != lastMasterRow_ || master_->RecordCount() != lastMasterCount_ || count != lastCount_) {
        lastMasterRow_ = masterRow;
        lastMasterCount_ = master_->RecordCount();
        lastCount_ = count;
        lastFound_ = -1;
        if (masterRow == 0) hint_ = 0;  // a walk down the master starts again
        // The group found by walking must be the only one of its keys, as the index would answer.
        auto alone = [&](int row) { return sameKeys(row, masterRow) && !(row + 1 < count && sameKeys(row + 1, masterRow)); };
        if (hint_ < count && alone(hint_)) {
            lastFound_ = hint_;
        } else if (hint_ + 1 < count && alone(hint_ + 1)) {
            lastFound_ = hint_ + 1;
        } else {
            if (!indexed_) buildIndex();
            // Of rows with the same keys the last one, as a map by the keys would keep.
            const size_t hash = keyHash(*master_, masterFields_, masterRow);
            auto range = std::equal_range(index_.begin(), index_.end(), std::pair<size_t, int>(hash, 0),
                                          [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto it = range.second; it != range.first;) {
                --it;
                if (sameKeys(it->second, masterRow)) {
                    lastFound_ = it->second;
                    break;
                }
            }
        }
        if (lastFound_ >= 0) hint_ = lastFound_;
    }
    if (lastFound_ < 0) return false;
    dataset_->MoveToIndex(lastFound_);
    return true;
}

TStanD_LocateG::TStanD_LocateG(TStanDdruk& druk, int level) : TStanD_GrupaLocate(druk, level, &druk.LevelRows(level)) {}
TStanD_LocatePWykG::TStanD_LocatePWykG(TStanDdruk& druk, int level) : TStanD_GrupaLocate(druk, level, &druk.PWykG(level)) {}
TStanD_LocateWykG::TStanD_LocateWykG(TStanDdruk& druk, int level) : TStanD_GrupaLocate(druk, level, &druk.WykG(level)) {}

}  // namespace tarvo::analysis
