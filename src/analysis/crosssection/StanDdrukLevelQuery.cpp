/*
 * Fills a level's dataset in one of four ways: by summing a deeper dataset, from given rows, by
 * naming another dataset that answers for it, or by its own statement. Each of the Open methods
 * closes, leaves its input in members, opens, and clears the input again; doOpen chooses the way
 * by which of them are set. Where answeredBy_ is set only the fields are built and no rows are
 * loaded, so that dataset must outlive the open state.
 */
#include "analysis/crosssection/StanDdruk.h"

#include "platform/db/Decimal.h"

#include <algorithm>

namespace tarvo::analysis {

using data::FieldDef;
using data::FieldKind;

// ---------------------------------------------------------------- a level summed from a deeper one

void TStanDLevelQuery::OpenSummed(const data::DataSet& from, const QStringList& keyFields, const QStringList& deeperKeys,
                                  bool rowsMayAnswer)
{
    Close();
    from_ = &from;
    rowsMayAnswer_ = rowsMayAnswer;
    keys_ = keyFields;
    deeperKeys_ = deeperKeys;
    // Clears the pointer even if Open throws, so that a later plain Open runs the statement and
    // does not sum a dataset that may be gone.
    struct Clear {
        const data::DataSet*& from;
        ~Clear() { from = nullptr; }
    } clear{from_};
    Open();
}

void TStanDLevelQuery::OpenRows(const std::vector<data::FieldDef>& fields, data::PackedRows& rows)
{
    Close();
    givenFields_ = &fields;
    givenRows_ = &rows;
    struct Clear {
        TStanDLevelQuery& q;
        ~Clear()
        {
            q.givenFields_ = nullptr;
            q.givenRows_ = nullptr;
        }
    } clear{*this};
    Open();
}

void TStanDLevelQuery::OpenAnsweredBy(const std::vector<data::FieldDef>& fields, const data::DataSet& answeredBy)
{
    Close();
    givenFields_ = &fields;
    // Needed only during Open; doOpen copies it to answeredBy_, which stays until the close.
    givenAnswer_ = &answeredBy;
    struct Clear {
        TStanDLevelQuery& q;
        ~Clear()
        {
            q.givenFields_ = nullptr;
            q.givenAnswer_ = nullptr;
        }
    } clear{*this};
    Open();
}

void TStanDLevelQuery::doOpen()
{
    answeredBy_ = nullptr;
    if (givenFields_) {
        ClearFields();
        summedFields_ = true;
        for (const data::FieldDef& d : *givenFields_) AddField(d);
        if (givenAnswer_) {
            answeredBy_ = givenAnswer_;
            return;
        }
        // If the packed rows cannot be adopted whole they are copied one by one and then emptied.
        // Columns are matched by position, so the fields must be given in the order of the packed
        // columns.
        if (givenRows_ && !adoptPackedRows(*givenRows_)) {
            const size_t width = size_t(FieldCount());
            std::vector<QVariant> v(width);
            for (size_t row = 0; row < givenRows_->size(); ++row) {
                for (int f = 0; f < FieldCount(); ++f) v[size_t(f)] = givenRows_->get(row, f);
                addLoadedRow(v);
            }
            givenRows_->reset(FieldCount());
        }
        return;
    }
    if (!from_) {
        // The fields of the summed rows give way to the statement's columns.
        if (summedFields_) ClearFields();
        summedFields_ = false;
        QueryDataSet::doOpen();
        return;
    }
    const data::DataSet& from = *from_;
    ClearFields();
    summedFields_ = true;
    std::vector<int> keys, values;
    for (const QString& k : keys_) keys.push_back(from.FieldByName(k).Index());
    // Every data field that is a key of neither level is summed. With DZIAL as key and ROZDZIAL as
    // deeper key, the fields DZIAL, ROZDZIAL and an amount give the columns DZIAL and the amount.
    for (int i = 0; i < from.FieldCount(); ++i) {
        const data::Field& f = from.FieldAt(i);
        if (f.Kind() == FieldKind::Data && std::find(keys.begin(), keys.end(), i) == keys.end() &&
            !deeperKeys_.contains(f.FieldName(), Qt::CaseInsensitive))
            values.push_back(i);
    }
    auto copyDef = [&](int i) {
        FieldDef d = from.FieldAt(i).Def();
        d.kind = FieldKind::Data;
        // A sum of nothing but nulls stays null, and the totals of no rows are all null.
        d.required = false;
        AddField(d);
    };
    for (int i : keys) copyDef(i);
    for (int i : values) copyDef(i);

    // Keys compare as the database groups them: texts without trailing blanks, nulls together.
    auto sameKey = [](const QVariant& a, const QVariant& b) {
        if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
        if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
            QStringView x(*static_cast<const QString*>(a.constData())), y(*static_cast<const QString*>(b.constData()));
            while (x.endsWith(QLatin1Char(' '))) x.chop(1);
            while (y.endsWith(QLatin1Char(' '))) y.chop(1);
            return x == y;
        }
        return a == b;
    };
    auto add = [](QVariant& sum, const QVariant& v) {
        // Nulls are skipped rather than counted as zero, as SUM does in SQL.
        if (v.isNull()) return;
        if (sum.isNull()) {
            sum = v;
        } else if (v.userType() == qMetaTypeId<Decimal>()) {
            sum = QVariant::fromValue(sum.value<Decimal>() + v.value<Decimal>());
        } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
            sum = sum.toLongLong() + v.toLongLong();
        } else {
            sum = sum.toDouble() + v.toDouble();
        }
    };
    const size_t width = keys.size() + values.size();
    std::vector<QVariant> row(width);
    bool open = false;
    // Two values are compared in one expression, and each may be returned through its spare; a
    // shared one would let the second overwrite the first.
    QVariant spare, spareBefore;
    const int count = from.RecordCount();
    // Totals without keys are left out, since they must come to one row however many there are.
    if (rowsMayAnswer_ && !keys.empty() && count > 0) {
        // The groups are counted before any is built: where none holds two rows, the rows answer.
        bool single = true;
        // Only neighbours are compared, here and in the summing below, so rows of equal keys must
        // already stand together. Keys 010, 010, 020 stop at the first pair; a single row passes
        // without any comparison.
        for (int r = 1; single && r < count; ++r) {
            bool same = true;
            for (size_t k = 0; same && k < keys.size(); ++k)
                same = sameKey(from.ValueRefAt(r - 1, keys[k], spareBefore), from.ValueRefAt(r, keys[k], spare));
            single = !same;
        }
        if (single) {
            answeredBy_ = &from;
            return;
        }
    }
    for (int r = 0; r < count; ++r) {
        // False before the first row, which therefore starts a group. Without keys it stays true
        // from then on, and all rows fall into one group.
        bool same = open;
        for (size_t k = 0; same && k < keys.size(); ++k) same = sameKey(row[k], from.ValueRefAt(r, keys[k], spare));
        if (!same) {
            if (open) addLoadedRow(row);
            row.assign(width, QVariant());
            // The group keeps the key values of its first row, trailing blanks included. Rows
            // (010, 5), (010, 7), (020, 1) become (010, 12) and (020, 1).
            for (size_t k = 0; k < keys.size(); ++k) row[k] = from.ValueAt(r, keys[k]);
            open = true;
        }
        for (size_t v = 0; v < values.size(); ++v) add(row[keys.size() + v], from.ValueRefAt(r, values[v], spare));
    }
    // A group is written when the next one begins, so the last is still pending here. With keys
    // and no rows nothing is written.
    if (open) addLoadedRow(row);
    else if (keys.empty()) addLoadedRow(row);  // the totals of no rows: one row of nulls
}

void TStanDLevelQuery::doClose()
{
    answeredBy_ = nullptr;
    QueryDataSet::doClose();
}

}  // namespace tarvo::analysis
