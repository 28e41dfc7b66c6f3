/*
 * Sorts query sums into ten amounts per unit type and adds up the types that are marked. Rebuild
 * replaces all rows and with them the marks, so row indexes taken earlier must be looked up again
 * with Find; Toggle and ClearMarks then change the marks, and Panel reads them.
 */
#include "organ_budget/plan/UnitTypeSums.h"

#include "platform/data/DataSet.h"

namespace tarvo::organ_budget {

TTypeAmounts::TTypeAmounts() { v.fill(tarvo::Decimal::fromInt(0, 4)); }

tarvo::Decimal* TTypeAmounts::find(const QString& field)
{
    for (int i = 0; i < 10; ++i)
        if (field.compare(QLatin1String(kFields[i]), Qt::CaseInsensitive) == 0) return &v[i];
    return nullptr;
}

TTypeAmounts& TTypeAmounts::operator+=(const TTypeAmounts& o)
{
    for (int i = 0; i < 10; ++i) v[i] += o.v[i];
    return *this;
}

void TUnitTypeSums::Rebuild(data::DataSet& types, data::DataSet& sums)
{
    rows_.clear();
    const auto text = [](const data::DataSet& ds, int row, const char* field) {
        const data::Field* f = ds.FindField(field);
        return f ? ds.ValueAt(row, f->Index()).toString().trimmed() : QString();
    };
    for (int r = 0; r < types.RecordCount(); ++r) rows_.push_back({text(types, r, "TYP_JB"), text(types, r, "NAZWA"), {}, false});
    const data::Field* value = sums.FindField("WARTOSC");
    for (int r = 0; value && r < sums.RecordCount(); ++r) {
        const QString typ = text(sums, r, "TYP_JB");
        int row = Find(typ);
        if (row < 0) {
            // A type missing from the dictionary still gets a row, without a name, after the
            // others.
            rows_.push_back({typ, {}, {}, false});
            row = int(rows_.size()) - 1;
        }
        // TYP "Z" and PRZEPLYW "W" give "Z_W", the fourth amount; an unknown name gives nullptr
        // and the sum is passed over. The pointer leads into rows_, so it is taken after
        // push_back, which may move the rows.
        tarvo::Decimal* target = rows_[row].amounts.find(text(sums, r, "TYP") + QLatin1Char('_') + text(sums, r, "PRZEPLYW"));
        const QVariant v = sums.ValueAt(r, value->Index());
        // The value is assigned, not added, so the query must return one row per unit type, TYP
        // and flow.
        if (target && !v.isNull())
            *target = v.userType() == qMetaTypeId<tarvo::Decimal>() ? v.value<tarvo::Decimal>() : tarvo::Decimal::fromDouble(v.toDouble(), 4);
    }
}

int TUnitTypeSums::Find(const QString& typ) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].typ == typ.trimmed()) return int(i);
    return -1;
}

void TUnitTypeSums::Toggle(int row)
{
    if (row >= 0 && row < int(rows_.size())) rows_[row].marked = !rows_[row].marked;
}

void TUnitTypeSums::ClearMarks()
{
    for (Row& r : rows_) r.marked = false;
}

int TUnitTypeSums::Licznik() const
{
    int n = 0;
    for (const Row& r : rows_) n += r.marked ? 1 : 0;
    return n;
}

TTypeAmounts TUnitTypeSums::Panel(int currentRow) const
{
    TTypeAmounts panel;
    // An index outside the rows leaves the panel at zero.
    if (Licznik() == 0) {
        if (currentRow >= 0 && currentRow < int(rows_.size())) panel = rows_[currentRow].amounts;
        return panel;
    }
    for (const Row& r : rows_)
        if (r.marked) panel += r.amounts;
    return panel;
}

}  // namespace tarvo::organ_budget
