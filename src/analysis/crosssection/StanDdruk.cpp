#include "analysis/crosssection/StanDdruk.h"

#include "analysis/crosssection/StanDPrintRows.h"

#include "core/mainwindow/dmMain.h"
#include "platform/data/DataError.h"
#include "platform/ui/DialogService.h"

#include "platform/data/NumberFormat.h"
#include "platform/db/Decimal.h"

#include <QFontMetricsF>
#include <QImage>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace tarvo::analysis {

using data::FieldDef;
using data::FieldKind;
using data::FieldType;

namespace {

const QString kGroupingError = QStringLiteral("Błąd w trakcie grupowania danych na potrzeby wydruku.");

QString s(const char* text) { return QString::fromUtf8(text); }

// A level as the statements need it: its kind, order and pieces.
struct TLevelRow {
    int kolejnosc;
    QString nazwa, select, groupBy, orderBy;
};

std::vector<TLevelRow> levelRows(data::MemTable& grupy)
{
    std::vector<TLevelRow> rows;
    if (!grupy.Active()) return rows;
    const int saved = grupy.CurrentIndex();
    for (int i = 0; i < grupy.RecordCount(); ++i) {
        grupy.MoveToIndex(i);
        rows.push_back({grupy.FieldByName("KOLEJNOSC").AsInteger(), grupy.FieldByName("NAZWA").AsString(),
                        grupy.FieldByName("SqlSELECT").AsString(), grupy.FieldByName("SqlGROUPBY").AsString(),
                        grupy.FieldByName("SqlORDERBY").AsString()});
    }
    if (saved >= 0) grupy.MoveToIndex(saved);
    std::stable_sort(rows.begin(), rows.end(), [](const TLevelRow& a, const TLevelRow& b) { return a.kolejnosc < b.kolejnosc; });
    return rows;
}

// The key fields of a kind.
QStringList keyFieldsOf(const QString& kind)
{
    if (kind == QLatin1String("DZIAL")) return {QStringLiteral("DZIAL")};
    if (kind == QLatin1String("ROZDZIAL")) return {QStringLiteral("ROZDZIAL")};
    if (kind == QLatin1String("GRPAR")) return {QStringLiteral("ID_GRPAR")};
    if (kind == QLatin1String("PAR")) return {QStringLiteral("PAR"), QStringLiteral("PAR4")};
    if (kind == QLatin1String("ZADANIE") || kind == QLatin1String("ZZADANIE")) return {QStringLiteral("KOD_Z"), QStringLiteral("NAZWA_Z")};
    if (kind == QLatin1String("JB")) return {QStringLiteral("ID_JB")};
    if (kind == QLatin1String("ZRFIN")) return {QStringLiteral("ID_ZRFIN")};
    return {};
}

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

QString withoutKeyword(QString text, const char* keyword)
{
    text = text.trimmed();
    const QString k = QLatin1String(keyword);
    if (text.startsWith(k, Qt::CaseInsensitive)) text = text.mid(k.size()).trimmed();
    return text;
}

}  // namespace

QString StanDKindName(TStanDKind kind)
{
    static const char* const names[skCount] = {"DZIAL", "ROZDZIAL", "GRPAR", "PAR", "ZADANIE", "JB", "ZRFIN"};
    return QLatin1String(names[kind]);
}

// ---------------------------------------------------------------- statements

void TStanD_budowaSQL::Clear()
{
    zadJoin = zadNadJoin = jbJoin = zrFinJoin = grParJoin = false;
    columns.clear();
    groupSums.clear();
    fromBase.clear();
    zadJoinText.clear();
    zadNadJoinText.clear();
    jbJoinText.clear();
    zrFinJoinText.clear();
    grParJoinText.clear();
    where.clear();
    grParDirect.clear();
    grParSubquery.clear();
    having.clear();
    idWyk = idPwyk = 0;
    wyk = pwyk = false;
    pwykColumns.clear();
    pwykFrom.clear();
    pwykGrParJoin.clear();
    pwykWhere.clear();
    params.clear();
}

TStanDStatement TStanD_budowaSQL::GetSQL(int n) const { return build(n, false); }

TStanDStatement TStanD_budowaSQL::GetPWykSQL(int n) const { return build(n, true); }

TStanDStatement TStanD_budowaSQL::GetPWykUnderSQL() const { return build(-1, true); }

namespace {

// One statement over the first n of `rows`; the group join and the direct condition of the chosen
// groups only where the paragraph-group level is among them.
struct TStatementParts {
    bool execution = false;
    bool groupJoin = false;       // the paragraph groups joined
    bool directGroups = true;     // the chosen groups' condition on that join
    bool ordered = true;
};

}  // namespace

TStanDStatement TStanD_budowaSQL::build(int n, bool execution) const
{
    const std::vector<TLevelRow> rows = levelRows(owner_.Grupy);
    if (int(rows.size()) < n) return {};
    int grParPos = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].nazwa == QLatin1String("GRPAR")) grParPos = int(i) + 1;
    const bool withGroups = n >= 0 && (grParPos == 0 || n >= grParPos);
    // Each level's piece; the unit level reads the document's unit in the execution statements.
    auto piece = [execution](const TLevelRow& r, const QString& text) {
        return execution && r.nazwa == QLatin1String("JB") ? QStringLiteral("pwj.ID_JB") : text;
    };
    const QChar nl = QLatin1Char('\n');
    auto statement = [&](const std::vector<TLevelRow>& levels, int count, const TStatementParts& p) {
        TStanDStatement out;
        QString& t = out.text;
        t = QStringLiteral("select ") + nl;
        for (int i = 0; i < count; ++i) t += piece(levels[size_t(i)], levels[size_t(i)].select) + QLatin1Char(',') + nl;
        t += (p.execution ? pwykColumns : columns) + nl;
        t += QStringLiteral("from") + nl;
        if (!p.execution) {
            t += fromBase + nl;
            const bool task = zadJoin || zrFinJoin || zadNadJoin;
            if (task) t += zadJoinText + nl;
            if (jbJoin) t += jbJoinText + nl;
            if (zadNadJoin) t += zadNadJoinText + nl;
            if (p.groupJoin) t += grParJoinText + nl;
            if (zrFinJoin) t += zrFinJoinText + nl;
        } else {
            t += pwykFrom + nl;
            if (p.groupJoin) t += pwykGrParJoin + nl;
        }
        QString w = p.execution ? pwykWhere : where;
        if (!w.isEmpty()) {
            // Without the group join the chosen groups are read from the positions' paragraphs.
            if (!grParDirect.isEmpty() && !p.directGroups) w.replace(grParDirect.trimmed(), grParSubquery.trimmed());
            t += QStringLiteral("where") + nl + w + nl;
        }
        QStringList groupBy, orderBy;
        for (int i = 0; i < count; ++i) {
            groupBy << piece(levels[size_t(i)], levels[size_t(i)].groupBy);
            orderBy << piece(levels[size_t(i)], levels[size_t(i)].orderBy);
        }
        if (count > 0) t += QStringLiteral("group by") + nl + groupBy.join(QLatin1Char(',')) + nl;
        if (!p.execution && !having.isEmpty()) t += QStringLiteral("having") + nl + having + nl;
        if (count > 0 && p.ordered) t += QStringLiteral("order by") + nl + orderBy.join(QLatin1Char(',')) + nl;
        out.params = params;
        return out;
    };
    if (execution && n < 0) {
        // Every level but the paragraph groups, without their join.
        std::vector<TLevelRow> under;
        for (const TLevelRow& r : rows)
            if (r.nazwa != QLatin1String("GRPAR")) under.push_back(r);
        return statement(under, int(under.size()), {true, false, false, false});
    }
    if (execution) return statement(rows, n, {true, grParJoin && withGroups, withGroups, true});
    const int levels = int(rows.size());
    if (n == levels) return statement(rows, n, {false, grParJoin && withGroups, withGroups, true});

    // A group: the sums of the master's rows it holds. Above the group level the rows leave the
    // groups out, so that a paragraph of two groups counts once there.
    std::vector<TLevelRow> under = rows;
    if (!withGroups) under.erase(under.begin() + (grParPos - 1));
    const TStanDStatement inner = statement(under, int(under.size()), {false, grParJoin && withGroups, withGroups, false});
    QStringList keys;
    for (int i = 0; i < n; ++i)
        for (const QString& f : keyFieldsOf(rows[size_t(i)].nazwa)) keys << QStringLiteral("r.") + f;
    TStanDStatement out;
    QString& t = out.text;
    t = QStringLiteral("select ") + nl;
    for (const QString& k : keys) t += k + QLatin1Char(',') + nl;
    t += groupSums + nl + QStringLiteral("from") + nl + QLatin1Char('(') + inner.text + QStringLiteral(") r") + nl;
    if (n > 0) {
        const QString list = keys.join(QLatin1Char(','));
        t += QStringLiteral("group by") + nl + list + nl + QStringLiteral("order by") + nl + list + nl;
    }
    out.params = inner.params;
    return out;
}

// ---------------------------------------------------------------- a level summed from a deeper one

void TStanDLevelQuery::OpenSummed(const data::DataSet& from, const QStringList& keyFields, const QStringList& deeperKeys,
                                  bool rowsMayAnswer)
{
    Close();
    from_ = &from;
    rowsMayAnswer_ = rowsMayAnswer;
    keys_ = keyFields;
    deeperKeys_ = deeperKeys;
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
    for (int i = 0; i < from.FieldCount(); ++i) {
        const data::Field& f = from.FieldAt(i);
        if (f.Kind() == FieldKind::Data && std::find(keys.begin(), keys.end(), i) == keys.end() &&
            !deeperKeys_.contains(f.FieldName(), Qt::CaseInsensitive))
            values.push_back(i);
    }
    auto copyDef = [&](int i) {
        FieldDef d = from.FieldAt(i).Def();
        d.kind = FieldKind::Data;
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
    QVariant spare, spareBefore;
    const int count = from.RecordCount();
    if (rowsMayAnswer_ && !keys.empty() && count > 0) {
        // The groups are counted before any is built: where none holds two rows, the rows answer.
        bool single = true;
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
        bool same = open;
        for (size_t k = 0; same && k < keys.size(); ++k) same = sameKey(row[k], from.ValueRefAt(r, keys[k], spare));
        if (!same) {
            if (open) addLoadedRow(row);
            row.assign(width, QVariant());
            for (size_t k = 0; k < keys.size(); ++k) row[k] = from.ValueAt(r, keys[k]);
            open = true;
        }
        for (size_t v = 0; v < values.size(); ++v) add(row[keys.size() + v], from.ValueRefAt(r, values[v], spare));
    }
    if (open) addLoadedRow(row);
    else if (keys.empty()) addLoadedRow(row);  // the totals of no rows: one row of nulls
}

void TStanDLevelQuery::doClose()
{
    answeredBy_ = nullptr;
    QueryDataSet::doClose();
}

bool TStanDCells::settle(const QVariant& value)
{
    if (kind != Kind::Nones) return false;
    if (value.metaType() == QMetaType::fromType<Decimal>()) {
        kind = Kind::Units;
        scale = value.value<Decimal>().scale();
        return true;
    }
    if (value.typeId() != QMetaType::Double) return false;
    kind = Kind::Reals;
    return true;
}

bool TStanDCells::cellOf(const QVariant& value, qint64& cell) const
{
    if (value.isNull()) {
        cell = none();
        return true;
    }
    if (value.metaType() == QMetaType::fromType<Decimal>()) {
        const Decimal d = value.value<Decimal>();
        if (!(kind == Kind::Units || kind == Kind::Nones) || (kind == Kind::Units && d.scale() != scale) || d.units() == kNone)
            return false;
        cell = d.units();
        return true;
    }
    if (value.typeId() == QMetaType::Double) {
        if (!(kind == Kind::Reals || kind == Kind::Nones)) return false;
        const double r = value.toDouble();
        std::memcpy(&cell, &r, sizeof cell);
        return cell != kNoReal;
    }
    return false;
}

QVariant TStanDCells::valueOf(qint64 cell) const
{
    if (cell == none()) return {};
    if (kind == Kind::Units) return QVariant::fromValue(Decimal(cell, scale));
    double r;
    std::memcpy(&r, &cell, sizeof r);
    return r;
}

// ---------------------------------------------------------------- a document's figures by master row

void TStanDFigures::Clear()
{
    same_ = nullptr;
    starts_.clear();
    cells_.clear();
    values_.clear();
    packing_ = {};
    cursor_ = 0;
    perRow_ = false;
    starts_.shrink_to_fit();
    cells_.shrink_to_fit();
    values_.shrink_to_fit();
}

size_t TStanDFigures::HeldBytes() const
{
    return starts_.capacity() * sizeof(int) + cells_.capacity() * sizeof(qint64) + values_.capacity() * sizeof(QVariant);
}

void TStanDFigures::TakeRowSums(TStanDGroupSums&& sums)
{
    Clear();
    packing_ = sums.packing_;
    cells_ = std::move(sums.cells_);
    values_ = std::move(sums.values_);
    perRow_ = true;
    sums.Reset(0);
}

void TStanDFigures::AnswerAs(const TStanDFigures& deeper)
{
    Clear();
    same_ = deeper.same_ ? deeper.same_ : &deeper;
}

void TStanDFigures::startRuns()
{
    if (!perRow_) return;
    starts_.resize(rowsTaken());
    std::iota(starts_.begin(), starts_.end(), 0);
    perRow_ = false;
}

void TStanDFigures::unpack()
{
    startRuns();
    // Runs of several rows become one run a row, each holding its value.
    std::vector<int> starts;
    values_.clear();
    for (size_t i = 0; i < starts_.size(); ++i) {
        const int end = i + 1 < starts_.size() ? starts_[i + 1] : starts_[i] + 1;
        const QVariant v = packing_.valueOf(cells_[i]);
        for (int r = starts_[i]; r < end; ++r) {
            starts.push_back(r);
            values_.push_back(v);
        }
    }
    starts_ = std::move(starts);
    cells_ = {};
    packing_.kind = TStanDCells::Kind::Values;
}

void TStanDFigures::Append(int row, const QVariant& value)
{
    startRuns();
    if (packing_.kind != TStanDCells::Kind::Values) {
        qint64 cell = 0;
        if (packing_.cellOf(value, cell)) {
            // The first figure decides the kind: the runs of none so far take its mark of none.
            if (packing_.settle(value)) std::fill(cells_.begin(), cells_.end(), packing_.none());
            if (!cells_.empty() && cells_.back() == cell) return;
            starts_.push_back(row);
            cells_.push_back(cell);
            return;
        }
        unpack();
    }
    starts_.push_back(row);
    values_.push_back(value);
}

void TStanDFigures::AppendSum(int row, const TStanDGroupSums& sums, size_t group)
{
    startRuns();
    const TStanDCells& from = sums.Packing();
    using Kind = TStanDCells::Kind;
    if (from.kind != Kind::Values && from.kind != Kind::Nones && packing_.kind == from.kind && (from.kind != Kind::Units || from.scale == packing_.scale)) {
        const qint64 cell = sums.Cell(group);
        if (cell != from.none()) {
            if (!cells_.empty() && cells_.back() == cell) return;
            starts_.push_back(row);
            cells_.push_back(cell);
            return;
        }
    }
    Append(row, sums.Get(group));
}

size_t TStanDFigures::runOf(int row) const
{
    if (perRow_) return row >= 0 && size_t(row) < rowsTaken() ? size_t(row) : size_t(-1);
    if (starts_.empty() || row < starts_.front()) return size_t(-1);
    auto holds = [&](size_t i) { return i < starts_.size() && starts_[i] <= row && (i + 1 == starts_.size() || row < starts_[i + 1]); };
    if (!holds(cursor_)) {
        if (holds(cursor_ + 1)) ++cursor_;
        else cursor_ = size_t(std::upper_bound(starts_.begin(), starts_.end(), row) - starts_.begin()) - 1;
    }
    return cursor_;
}

QVariant TStanDFigures::At(int row) const
{
    if (same_) return same_->At(row);
    const size_t run = runOf(row);
    if (run == size_t(-1)) return 0.0;
    switch (packing_.kind) {
    case TStanDCells::Kind::Values: return values_[run].isNull() ? QVariant(0.0) : values_[run];
    case TStanDCells::Kind::Reals: {
        double r = 0;
        if (cells_[run] != packing_.none()) std::memcpy(&r, &cells_[run], sizeof r);
        return r;
    }
    case TStanDCells::Kind::Units: return cells_[run] == packing_.none() ? QVariant(0.0) : QVariant::fromValue(Decimal(cells_[run], packing_.scale));
    default: return 0.0;
    }
}

bool TStanDFigures::DoubleAt(int row, double& out) const
{
    if (same_) return same_->DoubleAt(row, out);
    out = 0.0;
    const size_t run = runOf(row);
    if (run == size_t(-1)) return true;
    switch (packing_.kind) {
    case TStanDCells::Kind::Values: {
        const QVariant& v = values_[run];
        if (v.isNull()) return true;
        if (v.typeId() != QMetaType::Double) return false;
        out = *static_cast<const double*>(v.constData());
        return true;
    }
    case TStanDCells::Kind::Reals:
        if (cells_[run] != packing_.none()) std::memcpy(&out, &cells_[run], sizeof out);
        return true;
    case TStanDCells::Kind::Units: return cells_[run] == packing_.none();
    default: return true;
    }
}

double TStanDFigures::RealAt(int row) const
{
    double out = 0;
    if (DoubleAt(row, out)) return out;
    // An amount, or a value kept as it came.
    const QVariant v = At(row);
    return v.metaType() == QMetaType::fromType<Decimal>() ? v.value<Decimal>().toDouble() : v.toDouble();
}

// ---------------------------------------------------------------- a document's sums by the plan's groups

void TStanDGroupSums::Reset(size_t groups)
{
    values_.clear();
    values_.shrink_to_fit();
    packing_ = {};
    cells_.assign(groups, TStanDCells::kNone);
    cells_.shrink_to_fit();
}

void TStanDGroupSums::unpack()
{
    values_.assign(cells_.size(), QVariant());
    for (size_t i = 0; i < cells_.size(); ++i) values_[i] = Get(i);
    cells_ = {};
    packing_.kind = TStanDCells::Kind::Values;
}

void TStanDGroupSums::Add(size_t group, const QVariant& value)
{
    using Kind = TStanDCells::Kind;
    const bool decimal = value.metaType() == QMetaType::fromType<Decimal>(), real = value.typeId() == QMetaType::Double;
    if (packing_.settle(value)) std::fill(cells_.begin(), cells_.end(), packing_.none());
    if (packing_.kind == Kind::Units && decimal) {
        qint64& cell = cells_[group];
        const Decimal d = value.value<Decimal>();
        if (d.scale() == packing_.scale && d.units() != TStanDCells::kNone) {
            const Decimal sum = cell == TStanDCells::kNone ? d : Decimal(cell, packing_.scale) + d;
            if (sum.scale() == packing_.scale && sum.units() != TStanDCells::kNone) {
                cell = sum.units();
                return;
            }
        }
    } else if (packing_.kind == Kind::Reals && real) {
        qint64& cell = cells_[group];
        const QVariant before = packing_.valueOf(cell);
        qint64 sum = 0;
        if (packing_.cellOf(before.isNull() ? value : QVariant(before.toDouble() + value.toDouble()), sum)) {
            cell = sum;
            return;
        }
    }
    if (packing_.kind != Kind::Values) unpack();
    QVariant& sum = values_[group];
    if (sum.isNull()) sum = value;
    else if (decimal) sum = QVariant::fromValue(sum.value<Decimal>() + value.value<Decimal>());
    else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) sum = sum.toLongLong() + value.toLongLong();
    else sum = sum.toDouble() + value.toDouble();
}

void TStanDGroupSums::AddReal(size_t group, double value)
{
    using Kind = TStanDCells::Kind;
    if (packing_.kind == Kind::Nones) {
        packing_.kind = Kind::Reals;
        std::fill(cells_.begin(), cells_.end(), packing_.none());
    }
    if (packing_.kind == Kind::Reals) {
        qint64& cell = cells_[group];
        double sum = value;
        if (cell != TStanDCells::kNoReal) {
            double before;
            std::memcpy(&before, &cell, sizeof before);
            sum = before + value;
        }
        qint64 bits;
        std::memcpy(&bits, &sum, sizeof bits);
        if (bits != TStanDCells::kNoReal) {
            cell = bits;
            return;
        }
    }
    Add(group, QVariant(value));
}

QVariant TStanDGroupSums::Get(size_t group) const
{
    return packing_.kind == TStanDCells::Kind::Values ? values_[group] : packing_.valueOf(cells_[group]);
}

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

// ---------------------------------------------------------------- the module

const std::array<const char*, 8>& TStanDdruk::KindNames()
{
    static const std::array<const char*, 8> names = {"DZIAL", "ROZDZIAL", "GRPAR", "PAR", "ZADANIE", "ZZADANIE", "JB", "ZRFIN"};
    return names;
}

const std::array<const char*, 8>& TStanDdruk::ColumnNames()
{
    static const std::array<const char*, 8> names = {"TARVOR", "PLANUBR", "PLANUBRND", "PROCENT", "PWYK", "PROCPWYK", "WYK", "PLANR_2"};
    return names;
}

TStanDdruk::TStanDdruk(TdtmStanD& dtm, VariableHandler windowVariables)
    : GrParParent(dtm.Main().DB), PB_S_GRUPY_PAR_X(dtm.Main().DB), PB_S_JB(dtm.Main().DB), PB_S_ZRFIN(dtm.Main().DB),
      window_(std::move(windowVariables)), dtm_(dtm)
{
    for (size_t k = 0; k < 8; ++k) {
        g_[k] = std::make_unique<TStanDLevelQuery>(dtm.Main().DB);
        pwykG_[k] = std::make_unique<TStanDLevelQuery>(dtm.Main().DB);
        wykG_[k] = std::make_unique<TStanDLevelQuery>(dtm.Main().DB);
        g_[k]->Name = QStringLiteral("G%1").arg(k);
        pwykG_[k]->Name = QStringLiteral("PWykG%1").arg(k);
        wykG_[k]->Name = QStringLiteral("WykG%1").arg(k);
        for (data::QueryDataSet* q : {g_[k].get(), pwykG_[k].get(), wykG_[k].get()}) q->SetReadOnly(true);
        frxReport.SetDataSet(g_[k]->Name, g_[k].get());
    }
    GrParParent.SetSql(QStringLiteral("select\n  GP.PAR, SGP.PARENT\nfrom\n  PB_GRUPY_PAR GP\n"
                                      "  join PB_S_GRUPY_PAR_X SGP on (GP.ID_GRPAR = SGP.ID_GRPAR)\norder by\n  GP.PAR, SGP.PARENT"));
    // A group's code and name as they stand at the resolution's date come first.
    PB_S_GRUPY_PAR_X.SetSql(QStringLiteral("select * from PB_S_GRUPY_PAR_X order by ID_GRPAR, "
                                           "case when CAST(:DRUK_DATA_U AS DATE) between DATA_OD and DATA_DO then 0 else 1 end"));
    PB_S_JB.SetSql(QStringLiteral("select * from PB_S_JB"));
    PB_S_ZRFIN.SetSql(QStringLiteral("select * from PB_S_ZRFIN"));
    for (data::QueryDataSet* q : {&GrParParent, &PB_S_GRUPY_PAR_X, &PB_S_JB, &PB_S_ZRFIN}) q->SetReadOnly(true);

    Grupy.AddField(FieldDef::data(QStringLiteral("KOLEJNOSC"), FieldType::Integer));
    Grupy.AddField(FieldDef::data(QStringLiteral("NAZWA"), FieldType::String, 10));
    Grupy.AddField(FieldDef::data(QStringLiteral("WARUNEK"), FieldType::String, 128));
    Grupy.AddField(FieldDef::data(QStringLiteral("TYTUL"), FieldType::String, 128));
    Grupy.AddField(FieldDef::data(QStringLiteral("NAGLOWEK"), FieldType::String, 64));
    Grupy.AddField(FieldDef::data(QStringLiteral("NAGLOWEKSZER"), FieldType::Integer));
    for (const char* f : {"SqlSELECT", "SqlGROUPBY", "SqlORDERBY", "LocatePOLA"})
        Grupy.AddField(FieldDef::data(QLatin1String(f), FieldType::String, 128));
    Grupy.AddUniqueIndex(QStringLiteral("PK_GRUPY"), QStringLiteral("KOLEJNOSC"));
    Grupy.AddUniqueIndex(QStringLiteral("UQ_GRUPY_NAZWA"), QStringLiteral("NAZWA"));
    GrupyPola.AddField(FieldDef::data(QStringLiteral("KOLEJNOSC"), FieldType::Integer));
    GrupyPola.AddField(FieldDef::data(QStringLiteral("ID"), FieldType::Integer));
    GrupyPola.AddField(FieldDef::data(QStringLiteral("NAZWA"), FieldType::String, 10));
    GrupyPola.AddUniqueIndex(QStringLiteral("PK_GRUPYPOLA"), QStringLiteral("KOLEJNOSC;ID"));
    GrupyPola.AddUniqueIndex(QStringLiteral("UQ_GRUPYPOLA_NAZWA"), QStringLiteral("KOLEJNOSC;NAZWA"));
    Kolumny.AddField(FieldDef::data(QStringLiteral("KOLEJNOSC"), FieldType::Integer));
    Kolumny.AddField(FieldDef::data(QStringLiteral("POLE"), FieldType::String, 64));
    Kolumny.AddField(FieldDef::data(QStringLiteral("WIDTH"), FieldType::Float));
    Kolumny.AddField(FieldDef::data(QStringLiteral("NAGLOWEK"), FieldType::String, 255));
    Kolumny.AddUniqueIndex(QStringLiteral("PK_KOLUMNY"), QStringLiteral("KOLEJNOSC"));
    Kolumny.AddUniqueIndex(QStringLiteral("UQ_KOLUMNY_POLE"), QStringLiteral("POLE"));

    RegisterFunctions();
    frxReport.OnGetValue = [this](const QString& name, QVariant& value) {
        if (window_ && window_(name, value)) return true;
        // The templates spell these names in capitals already: no upper-case copy on every row.
        return GetVariable(name.isUpper() ? name : name.toUpper(), value);
    };
    Grupy.Open();
    GrupyPola.Open();
    Kolumny.Open();
}

TStanDdruk::~TStanDdruk()
{
    freeLocates();
    try {
        CloseData();
    } catch (...) {
    }
}

void TStanDdruk::RegisterFunctions()
{
    // The groups' and the columns' descriptions stay as they are while the pages are laid out:
    // each place of the template asks for them once. The groups' rows and figures follow the master.
    for (const char* f : {"GrupaVisible", "GrupaKod", "GrupaCondition", "GrupaNazwa", "GrupaHeader", "GrupaHeaderWidth", "KolumnaVisible",
                          "KolumnaHeader", "KolumnaWidth", "KolumnyWidth"})
        frxReport.AddFunction(QLatin1String(f), {}, report::Report::Calls::Steady);
    // The functions asked on every row are called straight, not through the name.
    frxReport.AddFunction(QStringLiteral("LocateGrupa"), [this](const QString&, const QVariantList& args) { return locateGrupa(levelOf(args)); });
    frxReport.AddFunction(QStringLiteral("PWyk"), [this](const QString&, const QVariantList& args) { return execution(levelOf(args), true); });
    frxReport.AddFunction(QStringLiteral("Wyk"), [this](const QString&, const QVariantList& args) { return execution(levelOf(args), false); });
    // Their figures printed as reals where they are such, not made into values first.
    frxReport.AddRealForm(QStringLiteral("PWyk"), [this](const QVariantList& args, double& out) { return executionDouble(levelOf(args), true, out); });
    frxReport.AddRealForm(QStringLiteral("Wyk"), [this](const QVariantList& args, double& out) { return executionDouble(levelOf(args), false, out); });
    for (const char* v : {"PODGRUPAFILTR", "LPGRUPYPARAGRAFOW", "ILOSCGRUP", "ILOSCKOLUMN"}) frxReport.AddSteadyVariable(QLatin1String(v));
    // The codes and names the rows print are answered straight, not after the window's names.
    for (const char* v : {"PODGRUPALOCATE", "GRPAR_KOD", "GRPAR_NAZWA", "JB_KOD", "JB_NAZWA", "ZRFIN_KOD", "ZRFIN_NAZWA", "DZIAL_NAZWA",
                          "ROZDZIAL_NAZWA", "PAR_NAZWA"}) {
        const size_t which = size_t(std::find_if(kVariables.begin(), kVariables.end(), [v](const char* k) { return k && qstrcmp(k, v) == 0; }) -
                                    kVariables.begin());
        frxReport.AddVariable(QLatin1String(v), [this, which] { return variable(which); });
    }
    frxReport.OnUserFunction = [this](const QString& upper, const QVariantList& args) {
        QVariant result;
        CallFunction(upper, args, result);
        return result;
    };
}

void TStanDdruk::SetGrupaOpis(const QString& kind)
{
    const QString m = QStringLiteral("G%1").arg(LevelCount());
    auto f = [&m](const char* field) { return m + QStringLiteral(".\"%1\"").arg(QLatin1String(field)); };
    QString warunek, tytul, naglowek;
    int szer = 0;
    if (kind == QLatin1String("DZIAL")) {
        warunek = f("DZIAL");
        tytul = TitleNames[0] ? QStringLiteral("[%1] - [DZIAL_NAZWA]").arg(f("DZIAL")) : QStringLiteral("[%1]").arg(f("DZIAL"));
        naglowek = s("Dział");
        szer = 33;
    } else if (kind == QLatin1String("ROZDZIAL")) {
        warunek = f("ROZDZIAL");
        tytul = TitleNames[1] ? QStringLiteral("[%1] - [ROZDZIAL_NAZWA]").arg(f("ROZDZIAL")) : QStringLiteral("[%1]").arg(f("ROZDZIAL"));
        naglowek = s("Rozdział");
        szer = 55;
    } else if (kind == QLatin1String("GRPAR")) {
        warunek = f("ID_GRPAR");
        tytul = TitleNames[2] ? QStringLiteral("[GRPAR_KOD] - [GRPAR_NAZWA]") : QStringLiteral("[GRPAR_KOD]");
        naglowek = s("Grupa parag.");
        szer = 41;
    } else if (kind == QLatin1String("PAR")) {
        warunek = f("PAR") + QStringLiteral(" + ") + f("PAR4");
        tytul = QStringLiteral("[%1] [%2]").arg(f("PAR"), f("PAR4")) + (TitleNames[3] ? QStringLiteral(" - [PAR_NAZWA]") : QString());
        naglowek = s("Paragraf");
        szer = 54;
    } else if (kind == QLatin1String("ZADANIE") || kind == QLatin1String("ZZADANIE")) {
        // The code and the name apart: one task's code running into the other's name is no match.
        warunek = f("KOD_Z") + QStringLiteral(" + '|' + ") + f("NAZWA_Z");
        // Positions without a task say so instead of an empty heading.
        tytul = QStringLiteral("[IIF(Trim(%1) = '', '(brak)', %2)]")
                    .arg(f("KOD_Z"), TitleNames[4] ? QStringLiteral("Trim(%1) + ' - ' + %2").arg(f("KOD_Z"), f("NAZWA_Z")) : f("KOD_Z"));
        naglowek = s("Zadanie");
        szer = 51;
    } else if (kind == QLatin1String("JB")) {
        warunek = f("ID_JB");
        tytul = TitleNames[5] ? QStringLiteral("[JB_KOD] - [JB_NAZWA]") : QStringLiteral("[JB_KOD]");
        naglowek = s("Jedn. budżet.");
        szer = 48;
    } else if (kind == QLatin1String("ZRFIN")) {
        warunek = f("ID_ZRFIN");
        tytul = TitleNames[6] ? QStringLiteral("[ZRFIN_KOD] - [ZRFIN_NAZWA]") : QStringLiteral("[ZRFIN_KOD]");
        naglowek = s("Źródło finans.");
        szer = 44;
    } else {
        return;
    }
    Grupy.Edit();
    Grupy.FieldByName("WARUNEK").SetValue(warunek);
    Grupy.FieldByName("LocatePOLA").SetValue(keyFieldsOf(kind).join(QLatin1Char(';')));
    Grupy.FieldByName("TYTUL").SetValue(tytul);
    Grupy.FieldByName("NAGLOWEK").SetValue(naglowek);
    Grupy.FieldByName("NAGLOWEKSZER").SetValue(szer);
    Grupy.Post();
}

void TStanDdruk::BuildGrupyPola()
{
    const int kolejnosc = Grupy.FieldByName("KOLEJNOSC").AsInteger();
    GrupyPola.First();
    while (!GrupyPola.Eof()) {
        if (GrupyPola.FieldByName("KOLEJNOSC").AsInteger() == kolejnosc) GrupyPola.Delete();
        else GrupyPola.Next();
    }
    for (const QString& field : keyFieldsOf(Grupy.FieldByName("NAZWA").AsString())) AddGrupaPole(field);
}

void TStanDdruk::AddGrupaPole(const QString& field)
{
    const int kolejnosc = Grupy.FieldByName("KOLEJNOSC").AsInteger();
    int id = 0;
    for (int i = 0; i < GrupyPola.RecordCount(); ++i) {
        GrupyPola.MoveToIndex(i);
        if (GrupyPola.FieldByName("KOLEJNOSC").AsInteger() == kolejnosc) id = std::max(id, GrupyPola.FieldByName("ID").AsInteger());
    }
    GrupyPola.Append();
    GrupyPola.FieldByName("KOLEJNOSC").SetValue(kolejnosc);
    GrupyPola.FieldByName("ID").SetValue(id + 1);
    GrupyPola.FieldByName("NAZWA").SetValue(field);
    GrupyPola.Post();
}

bool TStanDdruk::GoToGrupa(int k)
{
    if (k < 1 || Grupy.RecordCount() < k) return false;
    Grupy.MoveToIndex(k - 1);
    return true;
}

void TStanDdruk::Reset()
{
    freeLocates();
    if (Grupy.IsEditing()) Grupy.Cancel();
    Grupy.EmptyTable();
    GrupyPola.EmptyTable();
    DATA_U = DATA_UOD = QDate();
    CloseData();
    Sql.Clear();
    dictGrPar = dictJB = dictZrFin = false;
    TitleNames.fill(false);
    grParPos_ = 0;
}

bool TStanDdruk::BeginGrupa(const QString& kind)
{
    if (Grupy.IsEditing()) Grupy.Cancel();
    if (Grupy.Locate(QStringLiteral("NAZWA"), kind)) {
        Grupy.Edit();
    } else {
        Grupy.Append();
        Grupy.FieldByName("KOLEJNOSC").SetValue(0);
        Grupy.FieldByName("NAZWA").SetValue(kind);
        for (const char* f : {"WARUNEK", "TYTUL", "NAGLOWEK", "SqlSELECT", "SqlGROUPBY", "SqlORDERBY", "LocatePOLA"})
            Grupy.FieldByName(f).SetValue(QString());
        Grupy.FieldByName("NAGLOWEKSZER").SetValue(0);
    }
    workLevel = Grupy.FieldByName("KOLEJNOSC").AsInteger() / 10;
    workSelect = Grupy.FieldByName("SqlSELECT").AsString();
    workGroupBy = Grupy.FieldByName("SqlGROUPBY").AsString();
    workOrderBy = Grupy.FieldByName("SqlORDERBY").AsString();
    return Grupy.IsEditing();
}

bool TStanDdruk::PostGrupa()
{
    if (!Grupy.IsEditing()) return false;
    const bool sub = Grupy.FieldByName("NAZWA").AsString() == QLatin1String("ZZADANIE");
    Grupy.FieldByName("KOLEJNOSC").SetValue(workLevel * 10 + (sub ? 1 : 0));
    auto add = [this](const char* column, const QString& work) {
        const QString text = work.trimmed();
        const QString now = Grupy.FieldByName(column).AsString();
        if (text.isEmpty() || now == text) return;
        Grupy.FieldByName(column).SetValue(now.isEmpty() ? text : now + QLatin1Char(',') + text);
    };
    add("SqlSELECT", workSelect);
    add("SqlGROUPBY", workGroupBy);
    add("SqlORDERBY", workOrderBy);
    try {
        Grupy.Post();
    } catch (const data::DataError&) {
        Grupy.Cancel();
        return false;
    }
    BuildGrupyPola();
    return true;
}

QStringList TStanDdruk::keysOfLevels(int k)
{
    QStringList keys;
    for (int i = 1; i <= k && GoToGrupa(i); ++i) keys << keyFieldsOf(Grupy.FieldByName("NAZWA").AsString());
    return keys;
}

data::DataSet& TStanDdruk::LevelRows(int k)
{
    const data::DataSet* rows = g_[size_t(k)]->AnsweredBy();
    return rows ? *const_cast<data::DataSet*>(rows) : *g_[size_t(k)];
}

void TStanDdruk::freeLocates()
{
    for (auto& l : locG_) l.reset();
}

std::unique_ptr<TStanDPrintRows> TStanDdruk::gridRows()
{
    if (!ReadFromGrid || !dtm_.Filtered()) return nullptr;
    const bool budget = dtm_.BudgetMode();
    const TStanDGrid& grid = budget ? dtm_.qryPB : dtm_.qryKP;
    const TStanDOptions& o = dtm_.LastRequest().options;
    // The grid read for the request the print was handed.
    if (!grid.Active() || grid.Shape().options.levels != o.levels || grid.Shape().options.parentTasks != o.parentTasks) return nullptr;
    TStanDPrintRows::TSource source;
    source.grid = &grid;
    source.budget = budget;
    source.dataU = DATA_U;
    source.flow = o.flow;
    for (int k = 1; GoToGrupa(k); ++k) {
        const QString name = Grupy.FieldByName("NAZWA").AsString();
        int kind = 0;
        while (kind < skCount && StanDKindName(TStanDKind(kind)) != name) ++kind;
        if (kind == skCount) return nullptr;
        source.kinds.push_back(TStanDKind(kind));
    }
    return TStanDPrintRows::Read(dtm_.Main().DB, source);
}

bool TStanDdruk::PrepareData()
{
    try {
        oneDocument_ = false;
        if (Grupy.IsEditing()) Grupy.Cancel();
        for (int i = 0; i < Grupy.RecordCount(); ++i) {
            Grupy.MoveToIndex(i);
            SetGrupaOpis(Grupy.FieldByName("NAZWA").AsString());
        }
        Grupy.SortBy(QStringLiteral("KOLEJNOSC"));
        GrupyPola.SortBy(QStringLiteral("KOLEJNOSC;ID"));
        grParPos_ = Grupy.Locate(QStringLiteral("NAZWA"), QStringLiteral("GRPAR")) ? Grupy.RecNo() : 0;

        freeLocates();
        const int levels = LevelCount();
        auto setStatement = [](data::QueryDataSet& q, const TStanDStatement& st) {
            q.Close();
            q.SetSql(st.text);
            for (auto it = st.params.cbegin(); it != st.params.cend(); ++it) q.SetParam(it.key(), it.value());
        };
        for (int k = 0; k < 8; ++k) setStatement(G(k), Sql.GetSQL(k));
        MasterSource = &G(levels);
        // The pages walk the master once, down its rows; its groups end where the next row differs.
        frxReport.SetDataSet(QStringLiteral("Master"), MasterSource, report::Report::Access::Forward);

        GrParParent.Close();
        if (PodgrupaFiltr) GrParParent.Open();
        auto dictionary = [](data::QueryDataSet& q, bool on) {
            q.Close();
            if (on) q.Open();
        };
        PB_S_GRUPY_PAR_X.SetParam(QStringLiteral("DRUK_DATA_U"), DATA_U);
        dictionary(PB_S_GRUPY_PAR_X, dictGrPar);
        dictionary(PB_S_JB, dictJB);
        dictionary(PB_S_ZRFIN, dictZrFin);

        // The master's rows: those "Filtruj" read into the grid where it holds them, else the
        // deepest level's statement. A level above it sums the master's groups, except above the
        // paragraph-group level, where a paragraph of two groups counts once: such a level is read
        // by its own statement. Each summed level sums the master's rows (in one order for every
        // level: the same figures whichever level a group is read from).
        auto g = [this](int k) -> TStanDLevelQuery& { return *g_[size_t(k)]; };
        std::unique_ptr<TStanDPrintRows> fromGrid = gridRows();
        masterFromGrid_ = fromGrid != nullptr;
        if (fromGrid) {
            fromGrid->OpenPlan(g, grParPos_);
            for (int k = 0; k < std::min(grParPos_, levels); ++k) g(k).Open();
        } else {
            g(levels).Open();
            const QStringList all = keysOfLevels(levels);
            for (int k = levels - 1; k >= 0; --k) {
                if (grParPos_ == 0 || k >= grParPos_) {
                    const QStringList own = keysOfLevels(k);
                    g(k).OpenSummed(g(levels), own, all.mid(own.size()), k > 0);
                } else {
                    g(k).Open();
                }
            }
        }
        for (int k = 0; k < 8; ++k) frxReport.SetDataSet(G(k).Name, &LevelRows(k));
        for (int k = 1; k <= levels; ++k) locG_[size_t(k)] = std::make_unique<TStanD_LocateG>(*this, k);

        // Each document's amounts are added to the plan's group of their keys at every level from
        // the paragraph groups down (a document's group of such a level sums its rows below it,
        // and the master prints only the groups the plan has): the rows of the document's grid
        // where the master is the grid's, else its deepest rows read once, as they are fetched.
        // The levels above the paragraph groups, where a paragraph of two groups counts once, come
        // from their own statements. Then one pass down the master reads each row's group figure
        // of every level, and the datasets are closed before the next document. A document in
        // both columns is summed once.
        data::DataSet& master = *MasterSource;
        const int summedFrom = grParPos_;  // levels from here down are sums of the deepest rows
        auto plan = [&](int k) -> data::DataSet& { return LevelRows(k); };
        auto execution = [&](bool on, int document, auto& datasets, std::array<TStanDFigures, 8>& figures, const TStanDGrid& grid,
                             bool same) {
            for (int k = 0; k < 8; ++k) {
                datasets(k).Close();
                datasets(k).SetSql(QString());
                figures[size_t(k)].Clear();
            }
            if (!on) return;
            for (int k = 0; k <= levels; ++k) {
                setStatement(datasets(k), Sql.GetPWykSQL(k));
                datasets(k).SetParam(QStringLiteral("DRUK_ID_PWYK"), document);
            }
            if (same) {
                // The figures of the first column answer for this one.
                oneDocument_ = true;
                return;
            }
            struct Close {
                decltype(datasets)& d;
                ~Close()
                {
                    for (int k = 0; k < 8; ++k) d(k).SetFetchAsWalked(false);
                }
            } close{datasets};
            std::vector<TStanDGroupSums> sums(size_t(levels) + 1);
            // A level whose groups are the master's rows is summed by SumDocument only where its
            // figures are not the master level's.
            for (int k = std::max(summedFrom, 1); k <= levels; ++k)
                if (!fromGrid || !fromGrid->Answered(k)) sums[size_t(k)].Reset(size_t(plan(k).RecordCount()));
            if (summedFrom == 0) sums[0].Reset(1);
            // The document's grid answers where it holds this document's rows by the print's levels.
            const bool gridHolds = fromGrid && grid.Active() && grid.Shape().document == document
                                   && grid.Shape().options.levels == dtm_.LastRequest().options.levels;
            std::vector<char> follows(size_t(levels) + 1, 0);
            if (!gridHolds || !fromGrid->SumDocument(grid, std::max(summedFrom, 1), sums, summedFrom == 0 ? &sums[0] : nullptr, follows)) {
                follows.assign(size_t(levels) + 1, 0);
                for (int k = std::max(summedFrom, 1); k <= levels; ++k) sums[size_t(k)].Reset(size_t(plan(k).RecordCount()));
                if (summedFrom == 0) sums[0].Reset(1);
                std::vector<std::unique_ptr<TStanD_GrupaLocate>> groupOf(size_t(levels) + 1);
                TStanDLevelQuery& deepest = datasets(levels);
                deepest.SetFetchAsWalked(true);
                deepest.Open();
                for (int k = std::max(summedFrom, 1); k <= levels; ++k)
                    groupOf[size_t(k)] = std::make_unique<TStanD_GrupaLocate>(*this, k, &plan(k), &deepest);
                const int amount = deepest.FieldByName("WARTOSC").Index();
                QVariant spare;
                for (deepest.First(); !deepest.Eof(); deepest.Next()) {
                    const QVariant& v = deepest.ValueRefAt(deepest.CurrentIndex(), amount, spare);
                    if (v.isNull()) continue;
                    // A row of the document no master row shows counts in no figure.
                    if (levels > 0 && !groupOf[size_t(levels)]->Locate()) continue;
                    if (summedFrom == 0) sums[0].Add(0, v);
                    for (int k = std::max(summedFrom, 1); k <= levels; ++k)
                        if (groupOf[size_t(k)]->Locate()) sums[size_t(k)].Add(size_t(plan(k).CurrentIndex()), v);
                }
                deepest.SetFetchAsWalked(false);
            }
            // Above the paragraph groups, where a paragraph of two groups counts once: the
            // document's rows by the levels without the groups, those whose keys a master row has,
            // each added once to its group of each level and to the total.
            if (summedFrom > 0) {
                for (int k = 0; k < std::min(summedFrom, levels + 1); ++k) sums[size_t(k)].Reset(size_t(k == 0 ? 1 : plan(k).RecordCount()));
                QSet<QString> shown;
                const QStringList keys = keysOfLevels(levels);
                QStringList ownKeys;
                for (const QString& f : keys)
                    if (f != QLatin1String("ID_GRPAR")) ownKeys << f;
                auto keyText = [&ownKeys](const data::DataSet& ds, const std::vector<int>& fields, int row) {
                    QString text;
                    QVariant spare;
                    for (int f : fields) {
                        const QVariant& v = ds.ValueRefAt(row, f, spare);
                        if (v.isNull()) {
                            text += QChar(1);
                            continue;
                        }
                        QString t = v.toString();
                        while (t.endsWith(QLatin1Char(' '))) t.chop(1);
                        text += QChar(2) + t + QChar(0);
                    }
                    return text;
                };
                auto fieldsOf = [&ownKeys](const data::DataSet& ds) {
                    std::vector<int> out;
                    for (const QString& f : ownKeys) out.push_back(ds.FieldByName(f).Index());
                    return out;
                };
                const std::vector<int> masterFields = fieldsOf(master);
                for (int r = 0; r < master.RecordCount(); ++r) shown.insert(keyText(master, masterFields, r));
                TStanDLevelQuery under(dtm_.Main().DB);
                under.SetReadOnly(true);
                const TStanDStatement st = Sql.GetPWykUnderSQL();
                under.SetSql(st.text);
                for (auto it = st.params.cbegin(); it != st.params.cend(); ++it) under.SetParam(it.key(), it.value());
                under.SetParam(QStringLiteral("DRUK_ID_PWYK"), document);
                under.SetFetchAsWalked(true);
                under.Open();
                std::vector<std::unique_ptr<TStanD_GrupaLocate>> groupAbove(static_cast<size_t>(summedFrom));
                for (int k = 1; k < std::min(summedFrom, levels + 1); ++k)
                    groupAbove[size_t(k)] = std::make_unique<TStanD_GrupaLocate>(*this, k, &plan(k), &under);
                const std::vector<int> underFields = fieldsOf(under);
                const int amount = under.FieldByName("WARTOSC").Index();
                QVariant spare;
                for (under.First(); !under.Eof(); under.Next()) {
                    const QVariant& v = under.ValueRefAt(under.CurrentIndex(), amount, spare);
                    if (v.isNull() || !shown.contains(keyText(under, underFields, under.CurrentIndex()))) continue;
                    sums[0].Add(0, v);
                    for (int k = 1; k < std::min(summedFrom, levels + 1); ++k)
                        if (groupAbove[size_t(k)]->Locate()) sums[size_t(k)].Add(size_t(plan(k).CurrentIndex()), v);
                }
            }
            figures[0].Append(0, sums[0].Get(0));
            // A row's figure of a level above the paragraph groups: its group's sum.
            auto own = [&](int r, int k) {
                master.MoveToIndex(r);
                return locG_[size_t(k)]->Locate() ? sums[size_t(k)].Get(size_t(LevelRows(k).CurrentIndex())) : QVariant();
            };
            const int rows = master.RecordCount();
            if (fromGrid) {
                // The groups of each master row are the grid rows' own; a summed level's figure
                // changes only where its group does.
                for (int k = 1; k <= levels; ++k) {
                    TStanDFigures& f = figures[size_t(k)];
                    if (k < summedFrom) {
                        for (int r = 0; r < rows; ++r) f.Append(r, own(r, k));
                        continue;
                    }
                    if (follows[size_t(k)]) {
                        // The same figures as the master's level.
                        f.AnswerAs(figures[size_t(levels)]);
                        continue;
                    }
                    if (fromGrid->GroupCount(k) == size_t(rows)) {
                        // The master's rows are the groups of the level, one for one.
                        f.TakeRowSums(std::move(sums[size_t(k)]));
                        continue;
                    }
                    f.Reserve(fromGrid->GroupCount(k));
                    const TStanDGroupSums& groupSums = sums[size_t(k)];
                    fromGrid->ForEachGroupStart(k, [&f, &groupSums](size_t row, size_t g) { f.AppendSum(int(row), groupSums, g); });
                }
            } else {
                for (int r = 0; r < rows; ++r) {
                    master.MoveToIndex(r);
                    for (int k = 1; k <= levels; ++k) {
                        QVariant figure;
                        if (k < summedFrom) {
                            figure = own(r, k);
                        } else if (k == levels) {
                            figure = sums[size_t(k)].Get(size_t(r));
                        } else if (locG_[size_t(k)]->Locate()) {
                            figure = sums[size_t(k)].Get(size_t(LevelRows(k).CurrentIndex()));
                        }
                        figures[size_t(k)].Append(r, figure);
                    }
                }
            }
            if (rows > 0) master.First();
        };
        auto pwyk = [this](int k) -> TStanDLevelQuery& { return *pwykG_[size_t(k)]; };
        auto wyk = [this](int k) -> TStanDLevelQuery& { return *wykG_[size_t(k)]; };
        execution(Sql.pwyk, Sql.idPwyk, pwyk, figures_[0], dtm_.qryPrzewWyk, false);
        execution(Sql.wyk, Sql.idWyk, wyk, figures_[1], dtm_.qryWyk, Sql.pwyk && Sql.idWyk == Sql.idPwyk);
        return true;
    } catch (const std::exception& e) {
        ui::dialogs().error(kGroupingError + QStringLiteral("\n\n") + QString::fromUtf8(e.what()));
        return false;
    }
}

void TStanDdruk::CloseData()
{
    freeLocates();
    for (data::QueryDataSet* q : {&GrParParent, &PB_S_GRUPY_PAR_X, &PB_S_JB, &PB_S_ZRFIN}) q->Close();
    for (size_t k = 0; k < 8; ++k) {
        g_[k]->Close();
        pwykG_[k]->Close();
        wykG_[k]->Close();
        for (auto& figures : figures_) figures[k].Clear();
    }
    oneDocument_ = false;
}

QVariant TStanDdruk::masterValue(const char* field) const
{
    if (!MasterSource || !MasterSource->Active() || MasterSource->IsEmpty()) return {};
    const data::Field* f = MasterSource->FindField(field);
    return f ? f->Value() : QVariant();
}

QVariant TStanDdruk::nameOf(NameOf which, data::DataSet& dict, const char* masterField, const char* key, const char* result)
{
    auto lookup = [&](const QVariant& code) -> QVariant {
        if (code.isNull() || !dict.Active()) return {};
        const QVariant probe = code.typeId() == QMetaType::QString ? QVariant(code.toString().trimmed()) : code;
        return dict.Lookup(QLatin1String(key), QVariantList{probe}, QLatin1String(result));
    };
    const quint64 preparation = frxReport.Preparing();
    if (!preparation) return lookup(masterValue(masterField));
    if (!MasterSource || !MasterSource->Active() || MasterSource->IsEmpty()) return {};
    KeptName& kept = keptNames_[size_t(which)];
    if (kept.preparation != preparation || kept.master != MasterSource) {
        kept = KeptName{preparation, MasterSource, MasterSource->FindField(QLatin1String(masterField)), false, {}, {}, {}};
    }
    if (!kept.field) return {};
    // A whole-number code read where the master row keeps it.
    if (kept.field->DataType() == data::FieldType::Integer && kept.field->Kind() == data::FieldKind::Data) {
        const data::DataSet::RowInPlace row = MasterSource->InPlaceAt(MasterSource->CurrentIndex());
        int whole = 0;
        if (row.packed && row.packed->wholeAt(row.at, kept.field->Index(), whole)) {
            if (kept.held && kept.code.typeId() == QMetaType::Int && *static_cast<const int*>(kept.code.constData()) == whole) return kept.name;
            auto [it, fresh] = kept.byWhole.try_emplace(whole);
            if (fresh) it->second = lookup(QVariant(whole));
            kept.name = it->second;
            kept.code = QVariant(whole);
            kept.held = true;
            return kept.name;
        }
    }
    QVariant code = kept.field->Value();
    if (kept.held && code.typeId() == kept.code.typeId() && code == kept.code) return kept.name;
    const int type = code.typeId();
    if (type == QMetaType::Int || type == QMetaType::LongLong) {
        auto [it, fresh] = kept.byWhole.try_emplace(code.toLongLong());
        if (fresh) it->second = lookup(code);
        kept.name = it->second;
    } else {
        kept.name = lookup(code);
    }
    kept.code = std::move(code);
    kept.held = true;
    return kept.name;
}

const std::array<const char*, 15> TStanDdruk::kVariables{"PODGRUPALOCATE", "PODGRUPAFILTR", "GRPAR_KOD",     "GRPAR_NAZWA",
                                                         "JB_KOD",         "JB_NAZWA",      "ZRFIN_KOD",     "ZRFIN_NAZWA",
                                                         "DZIAL_NAZWA",    "ROZDZIAL_NAZWA", "PAR_NAZWA",    "LPGRUPYPARAGRAFOW",
                                                         "ILOSCGRUP",      "ILOSCKOLUMN",   nullptr};

bool TStanDdruk::GetVariable(const QString& name, QVariant& value)
{
    for (size_t i = 0; kVariables[i]; ++i)
        if (name == QLatin1String(kVariables[i])) {
            value = variable(i);
            return true;
        }
    return false;
}

QVariant TStanDdruk::variable(size_t which)
{
    switch (which) {
    case 0: {  // PODGRUPALOCATE
        const QVariant par = masterValue("PAR"), grpar = masterValue("ID_GRPAR");
        return GrParParent.Active() && !par.isNull() && !grpar.isNull() &&
               !GrParParent.Lookup(QStringLiteral("PAR;PARENT"), QVariantList{par.toString().trimmed(), grpar}, QStringLiteral("PAR")).isNull();
    }
    case 1: return PodgrupaFiltr;
    case 2: return nameOf(NameOf::GrParKod, PB_S_GRUPY_PAR_X, "ID_GRPAR", "ID_GRPAR", "KOD_GRPAR");
    case 3: return nameOf(NameOf::GrParNazwa, PB_S_GRUPY_PAR_X, "ID_GRPAR", "ID_GRPAR", "NAZWA");
    case 4: return nameOf(NameOf::JbKod, PB_S_JB, "ID_JB", "ID_JB", "KOD_JB");
    case 5: return nameOf(NameOf::JbNazwa, PB_S_JB, "ID_JB", "ID_JB", "NAZWA");
    case 6: return nameOf(NameOf::ZrFinKod, PB_S_ZRFIN, "ID_ZRFIN", "ID_ZRFIN", "KOD_ZRFIN");
    case 7: return nameOf(NameOf::ZrFinNazwa, PB_S_ZRFIN, "ID_ZRFIN", "ID_ZRFIN", "NAZWA");
    case 8: return nameOf(NameOf::DzialNazwa, dtm_.qryDzialF, "DZIAL", "DZIAL", "NAZWA");
    case 9: return nameOf(NameOf::RozdzialNazwa, dtm_.qryRozdzialF, "ROZDZIAL", "ROZDZIAL", "NAZWA");
    case 10: return nameOf(NameOf::ParNazwa, dtm_.qryParF, "PAR", "PAR", "NAZWA");
    case 11: return grParPos_;
    case 12: return LevelCount();
    case 13: return Kolumny.RecordCount();
    default: return {};
    }
}

QVariant TStanDdruk::ExecutionFigure(bool expected, int k, int masterRow) const
{
    if (!(expected ? Sql.pwyk : Sql.wyk)) return {};
    const int levels = Grupy.Active() ? Grupy.RecordCount() : 0;
    if (k < 0 || k > levels) return 0.0;
    return figuresOf(expected)[size_t(k)].At(k == 0 ? 0 : masterRow);
}

double TStanDdruk::ExecutionReal(bool expected, int k, int masterRow) const
{
    if (!(expected ? Sql.pwyk : Sql.wyk)) return 0.0;
    const int levels = Grupy.Active() ? Grupy.RecordCount() : 0;
    if (k < 0 || k > levels) return 0.0;
    return figuresOf(expected)[size_t(k)].RealAt(k == 0 ? 0 : masterRow);
}

bool TStanDdruk::executionDouble(int k, bool expected, double& out)
{
    // As execution() and ExecutionFigure() answer.
    out = 0.0;
    if (!(expected ? Sql.pwyk : Sql.wyk)) return false;
    const bool master = MasterSource && MasterSource->Active() && !MasterSource->IsEmpty();
    if (k > 0 && !master) return true;
    const int levels = Grupy.Active() ? Grupy.RecordCount() : 0;
    if (k < 0 || k > levels) return true;
    return figuresOf(expected)[size_t(k)].DoubleAt(k == 0 ? 0 : MasterSource->CurrentIndex(), out);
}

QVariant TStanDdruk::execution(int k, bool expected)
{
    const bool master = MasterSource && MasterSource->Active() && !MasterSource->IsEmpty();
    if (k > 0 && !master && (expected ? Sql.pwyk : Sql.wyk)) return 0.0;
    return ExecutionFigure(expected, k, master ? MasterSource->CurrentIndex() : 0);
}

int TStanDdruk::levelOf(const QVariantList& args)
{
    // As the templates give it (a whole number) without a conversion on every row.
    return !args.isEmpty() && args.first().typeId() == QMetaType::LongLong ? int(args.first().toLongLong()) : args.value(0).toInt();
}

QVariant TStanDdruk::locateGrupa(int k)
{
    const int levels = LevelCount();
    if (k >= 1 && k < levels) return locG_[size_t(k)] && locG_[size_t(k)]->Locate();
    if (k >= 1 && k == levels) return true;
    if (k > levels) return false;
    return QVariant();
}

void TStanDdruk::CallFunction(const QString& name, const QVariantList& args, QVariant& result)
{
    const int levels = LevelCount();
    const int k = levelOf(args);
    auto grupa = [&](const char* field) {
        if (GoToGrupa(k) && k <= levels) result = Grupy.FieldByName(field).Value();
    };
    if (name == QLatin1String("LOCATEGRUPA")) {
        result = locateGrupa(k);
    } else if (name == QLatin1String("PWYK")) {
        result = execution(k, true);
    } else if (name == QLatin1String("WYK")) {
        result = execution(k, false);
    } else if (name == QLatin1String("GRUPAVISIBLE")) {
        result = k >= 1 && levels >= k;
    } else if (name == QLatin1String("GRUPAKOD")) {
        grupa("NAZWA");
    } else if (name == QLatin1String("GRUPACONDITION")) {
        grupa("WARUNEK");
    } else if (name == QLatin1String("GRUPANAZWA")) {
        grupa("TYTUL");
    } else if (name == QLatin1String("GRUPAHEADER")) {
        grupa("NAGLOWEK");
    } else if (name == QLatin1String("GRUPAHEADERWIDTH")) {
        grupa("NAGLOWEKSZER");
    } else if (name == QLatin1String("KOLUMNAVISIBLE")) {
        result = LocateKolumna(args.value(0).toString());
    } else if (name == QLatin1String("KOLUMNAHEADER")) {
        // A name that is not a column: nothing, not the table's current row.
        result = LocateKolumna(args.value(0).toString()) ? Kolumny.FieldByName("NAGLOWEK").AsString() : QString();
    } else if (name == QLatin1String("KOLUMNAWIDTH")) {
        result = LocateKolumna(args.value(0).toString()) ? Kolumny.FieldByName("WIDTH").AsFloat() : 0.0;
    } else if (name == QLatin1String("KOLUMNYWIDTH")) {
        // The printed columns together: the names take what the page leaves beside them.
        double sum = 0;
        if (Kolumny.Active()) {
            const int width = Kolumny.FieldByName("WIDTH").Index();
            for (int r = 0; r < Kolumny.RecordCount(); ++r) sum += Kolumny.ValueAt(r, width).toDouble();
        }
        result = sum;
    }
}

bool TStanDdruk::LocateKolumna(const QString& column)
{
    if (!Kolumny.Active() || Kolumny.IsEmpty()) return false;
    // Asked for each value column of every band a print lays out: the few columns are compared
    // one by one rather than searched for through the general search.
    const QString wanted = column.toUpper();
    const int pole = Kolumny.FieldByName("POLE").Index();
    for (int r = 0; r < Kolumny.RecordCount(); ++r) {
        if (Kolumny.ValueAt(r, pole).toString() != wanted) continue;
        if (Kolumny.CurrentIndex() != r) Kolumny.MoveToIndex(r);
        return true;
    }
    return false;
}

void TStanDdruk::ClearKolumny(const QString& fontSize)
{
    Kolumny.EmptyTable();
    bool ok = false;
    const int size = fontSize.trimmed().toInt(&ok);
    FontSize = ok ? size : 8;
}

void TStanDdruk::SortKolumny() { Kolumny.SortBy(QStringLiteral("KOLEJNOSC")); }

void TStanDdruk::AddKolumna(int order, const QString& column, const QString& header)
{
    Kolumny.Append();
    Kolumny.FieldByName("KOLEJNOSC").SetValue(order);
    Kolumny.FieldByName("POLE").SetValue(column.toUpper());
    Kolumny.FieldByName("NAGLOWEK").SetValue(header);
    Kolumny.Post();
    SetKolumnaWidth();
}

void TStanDdruk::SetKolumnaWidth()
{
    const QString pole = Kolumny.FieldByName("POLE").AsString();
    const bool percent = pole == QLatin1String("PROCENT") || pole == QLatin1String("PROCPWYK");
    int width = percent ? 38 : 98;
    if (FontSize == 9) width = percent ? 44 : 110;
    else if (FontSize == 10) width = percent ? 48 : 119;
    Kolumny.Edit();
    Kolumny.FieldByName("WIDTH").SetValue(double(width));
    Kolumny.Post();
}

namespace {

// Whether a figure's text under `format` never gets shorter as the figure grows (of one sign):
// one section, decimals all fixed, no exponent.
bool lengthGrowsWithSize(const QString& format)
{
    if (format.contains(QLatin1Char(';')) || format.contains(QLatin1Char('E'), Qt::CaseInsensitive)) return false;
    const qsizetype point = format.indexOf(QLatin1Char('.'));
    return point < 0 || !format.mid(point + 1).contains(QLatin1Char('#'));
}

}  // namespace

void TStanDdruk::FitKolumny(const QString& amountFormat)
{
    data::DataSet* master = MasterSource;
    if (!master || !master->Active() || Kolumny.IsEmpty()) return;
    const int levels = LevelCount();
    // Texts compare by length: digits and spaces of one font differ little, and the winner (the
    // first of the longest) is measured.
    struct Widest {
        QString text;
        // The largest size of a positive and of a negative figure known to print no longer than
        // `text`: under a format of fixed decimals a figure's text only grows with its size, so a
        // figure no larger is not printed to be compared.
        double within[2] = {-1, -1};
    };
    // The value columns a print can show, each with the widest of its figures.
    enum { Tarvor, PlanUbR, AtDate, PlanR2, Procent, Pwyk, ProcPwyk, Wyk, ColumnCount };
    static const std::array<QLatin1String, ColumnCount> names{
        QLatin1String("TARVOR"), QLatin1String("PLANUBR"), QLatin1String("PLANUBRND"), QLatin1String("PLANR_2"),
        QLatin1String("PROCENT"), QLatin1String("PWYK"), QLatin1String("PROCPWYK"), QLatin1String("WYK")};
    std::array<Widest, ColumnCount> widest;
    const QString percentFormat = QStringLiteral("##0.00");
    const bool amountGrows = lengthGrowsWithSize(amountFormat);
    auto consider = [&widest](int column, double value, const QString& format, bool grows) {
        Widest& w = widest[size_t(column)];
        const bool negative = std::signbit(value);
        const double size = std::fabs(value);
        if (grows && size <= w.within[negative]) return;
        const QString text = data::formatNumber(value, format);
        if (text.size() > w.text.size()) w.text = text;
        if (grows) w.within[negative] = size;
    };
    auto amount = [&](int column, double value) { consider(column, value, amountFormat, amountGrows); };
    auto percent = [&](int column, double a, double b) { consider(column, a == 0 || b == 0 ? 0.0 : std::fabs(a / b) * 100.0, percentFormat, true); };
    // Only the columns the print shows are measured: a long print has a figure of each column on
    // every row.
    std::array<bool, ColumnCount> shown{};
    {
        const int pole = Kolumny.FieldByName("POLE").Index();
        for (int r = 0; r < Kolumny.RecordCount(); ++r) {
            const QString column = Kolumny.ValueAt(r, pole).toString();
            for (size_t c = 0; c < names.size(); ++c)
                if (column == names[c]) shown[c] = true;
        }
    }
    // The plan's fields of each dataset a figure comes from (the total, the levels, the master),
    // found by name once.
    struct PlanFields {
        const data::DataSet* ds;
        const data::Field *tarvor, *planUbR, *atDate, *planR2;
    };
    std::vector<PlanFields> planFields;
    auto fieldsOf = [&planFields](data::DataSet& g) -> const PlanFields& {
        for (const PlanFields& f : planFields)
            if (f.ds == &g) return f;
        return planFields.emplace_back(PlanFields{&g, g.FindField(QStringLiteral("TARVOR")), g.FindField(QStringLiteral("PLANUBR")),
                                                  g.FindField(QStringLiteral("PLANUBRND")), g.FindField(QStringLiteral("PLANR_2"))});
    };
    // A dataset without the field says so as a search by name does.
    auto valueOf = [](data::DataSet& g, const data::Field* f, const char* name) { return f ? f->AsFloat() : g.FieldByName(QLatin1String(name)).AsFloat(); };
    // The plan's figures of a row read by `read(field, name)`; the documents' as the print gives them.
    auto figuresBy = [&](const PlanFields& f, auto&& read, double pwyk, double wyk) {
        const double tarvor = shown[Tarvor] || shown[Procent] ? read(f.tarvor, "TARVOR") : 0.0;
        const double atDate = shown[AtDate] || shown[Procent] || shown[ProcPwyk] ? read(f.atDate, "PLANUBRND") : 0.0;
        if (shown[Tarvor]) amount(Tarvor, tarvor);
        if (shown[PlanUbR]) amount(PlanUbR, read(f.planUbR, "PLANUBR"));
        if (shown[AtDate]) amount(AtDate, atDate);
        if (shown[PlanR2]) amount(PlanR2, read(f.planR2, "PLANR_2"));
        if (shown[Procent]) percent(Procent, tarvor, atDate);
        if (shown[Pwyk]) amount(Pwyk, pwyk);
        if (shown[ProcPwyk]) percent(ProcPwyk, pwyk, atDate);
        if (shown[Wyk]) amount(Wyk, wyk);
    };
    // A real field of a row read where the row keeps it (false: read it through the dataset).
    auto inPlace = [](const data::DataSet::RowInPlace& row, const data::Field* f, double& v) {
        return f && row.packed && f->DataType() == data::FieldType::Float && f->Kind() == data::FieldKind::Data && row.packed->realAt(row.at, f->Index(), v);
    };
    // A dataset's current row.
    auto figures = [&](data::DataSet& g, double pwyk, double wyk) {
        const data::DataSet::RowInPlace row = g.InPlaceAt(g.CurrentIndex());
        figuresBy(
            fieldsOf(g),
            [&](const data::Field* f, const char* name) {
                double v;
                return inPlace(row, f, v) ? v : valueOf(g, f, name);
            },
            pwyk, wyk);
    };
    // What the template's LocateGrupa, PWyk and Wyk give for level k, asked directly.
    auto locateGrupa = [&](int k) { return k >= 1 && k < levels ? locG_[size_t(k)] && locG_[size_t(k)]->Locate() : k == levels; };
    if (G(0).Active() && !G(0).IsEmpty()) {
        G(0).First();
        figures(G(0), ExecutionReal(true, 0, 0), ExecutionReal(false, 0, 0));
    }
    if (levels > 0) {
        // A group's figures are the same on each of its master rows: each group is measured once.
        std::vector<int> measured(size_t(levels), -1);
        // A master row whose keys of a level are those of the row before it stands in the same
        // group (or, like it, in none): measured already. The keys of each level begin those of
        // the level below it; the master's fields of the deepest level's keys, in their order.
        std::vector<int> keyField;
        std::vector<size_t> keyCount(size_t(levels), 0);
        bool nested = levels > 1 && locG_[size_t(levels - 1)];
        if (nested) {
            const QStringList& deepest = locG_[size_t(levels - 1)]->KeyFields();
            for (const QString& f : deepest) {
                const data::Field* m = master->FindField(f);
                keyField.push_back(m ? m->Index() : -1);
            }
            for (int k = 1; k < levels && nested; ++k) {
                const QStringList* own = locG_[size_t(k)] ? &locG_[size_t(k)]->KeyFields() : nullptr;
                nested = own && !own->isEmpty() && own->size() <= deepest.size() && *own == deepest.mid(0, own->size());
                if (nested) keyCount[size_t(k)] = size_t(own->size());
            }
        }
        // Key values compare as a group's search compares them: equal types, whole numbers and
        // texts by value, others by their text; a null only with a null.
        auto sameCell = [](const QVariant& x, const QVariant& y) {
            if (data::isNullValue(x) || data::isNullValue(y)) return data::isNullValue(x) && data::isNullValue(y);
            const int type = x.typeId();
            if (type != y.typeId()) return false;
            if (type == QMetaType::QString || type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Short) return x == y;
            return x.toString() == y.toString();
        };
        // A key of row r against the row before it: compared where the rows keep their values,
        // read as values where that cannot tell (a null, a decimal, a row held apart).
        QVariant spareBefore, spareNow;
        static const QVariant none;
        auto sameKey = [&](int r, const data::DataSet::RowInPlace& before, const data::DataSet::RowInPlace& now, int field) {
            if (field < 0) return true;
            if (before.packed && now.packed) {
                // One text held once has one number in its column.
                std::uint32_t a = 0, b = 0;
                if (before.packed == now.packed && now.packed->textNumberAt(now.at, field, a) && now.packed->textNumberAt(before.at, field, b) && a == b && a != 0)
                    return true;
                const int same = now.packed->sameInPlace(now.at, field, *before.packed, before.at, field);
                if (same >= 0) return same == 1;
            }
            return sameCell(master->ValueRefAt(r - 1, field, spareBefore), master->ValueRefAt(r, field, spareNow));
        };
        const PlanFields& masterFields = fieldsOf(*master);
        data::DataSet::RowInPlace before;
        for (int r = 0; r < master->RecordCount(); ++r) {
            const data::DataSet::RowInPlace now = master->InPlaceAt(r);
            // The master moves to the row only for what is read through it: a group's search, a
            // field read as a value.
            bool moved = false;
            auto move = [&] {
                if (!moved) master->MoveToIndex(r);
                moved = true;
            };
            size_t same = 0;  // the keys row r shares with the row before it
            if (nested && r > 0)
                while (same < keyField.size() && sameKey(r, before, now, keyField[same])) ++same;
            before = now;
            for (int k = 1; k < levels; ++k) {
                if (nested && r > 0 && keyCount[size_t(k)] <= same) continue;
                move();
                if (!locateGrupa(k)) continue;
                data::DataSet& level = LevelRows(k);
                const int group = level.CurrentIndex();
                if (group == measured[size_t(k)]) continue;
                measured[size_t(k)] = group;
                figures(level, ExecutionReal(true, k, r), ExecutionReal(false, k, r));
            }
            auto read = [&](const data::Field* f, const char* name) {
                double v;
                if (inPlace(now, f, v)) return v;
                move();
                return valueOf(*master, f, name);
            };
            figuresBy(masterFields, read, ExecutionReal(true, levels, r), ExecutionReal(false, levels, r));
        }
        master->First();
    }

    // The engine's face, measured in points as it lays its texts out; half a millimetre inside
    // each edge of the column is left empty.
    QFont font(frxReport.Template().page.fontFamily.isEmpty() ? QStringLiteral("DejaVu Sans") : frxReport.Template().page.fontFamily);
    font.setPointSizeF(FontSize);
    font.setBold(true);
    font.setKerning(false);
    QImage device(1, 1, QImage::Format_ARGB32);
    device.setDotsPerMeterX(qRound(72 / 0.0254));
    device.setDotsPerMeterY(qRound(72 / 0.0254));
    const QFontMetricsF metrics(font, &device);
    for (Kolumny.First(); !Kolumny.Eof(); Kolumny.Next()) {
        const QString pole = Kolumny.FieldByName("POLE").AsString();
        const auto column = std::find(names.begin(), names.end(), pole);
        const QString text = column == names.end() ? QString() : widest[size_t(column - names.begin())].text;
        if (text.isEmpty()) continue;
        const double millimetres = metrics.horizontalAdvance(text) * 25.4 / 72.0 + 1.5;
        const double pixels = std::ceil(millimetres * 96.0 / 25.4);
        if (pixels <= Kolumny.FieldByName("WIDTH").AsFloat()) continue;
        Kolumny.Edit();
        Kolumny.FieldByName("WIDTH").SetValue(pixels);
        Kolumny.Post();
    }
    Kolumny.First();
}

QString TStanDdruk::OneLine(const QString& text) const
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

void TStanDdruk::ShowOrDesign(bool design, QWidget* parent)
{
    if (design) frxReport.DesignReport(parent);
    else frxReport.ShowReport(parent);
}

void TStanDdruk::TakeOver()
{
    Reset();
    const THistContext ctx = dtm_.Context();
    const TStanDRequest& request = dtm_.LastRequest();
    const TStanDOptions& o = request.options;
    const TFilterConditions& filter = dtm_.LastFilter();
    const bool budget = dtm_.BudgetMode();
    DATA_UOD = ctx.dataUod;
    DATA_U = ctx.dataU;

    // The conditions and the joins they need.
    Sql.grParDirect = filter.groupDirect;
    Sql.grParSubquery = filter.groupSubquery;
    Sql.params.insert(filter.params);
    Sql.params.insert(filter.groupSubqueryParams);
    if (filter.text.contains(QLatin1String("zad."))) Sql.UseZadJoin();
    if (filter.text.contains(QLatin1String("sjb."))) Sql.UseJbJoin();
    if (filter.text.contains(QLatin1String("znad."))) Sql.UseZadNadJoin();
    if (filter.text.contains(QLatin1String("zf."))) Sql.UseZrFinJoin();
    if (filter.text.contains(QLatin1String("par."))) Sql.UseGrParJoin();

    // The chosen levels in the fixed kind order.
    for (int k = 0; k < skCount; ++k) {
        const TStanDKind kind = TStanDKind(k);
        if (!o.Level(kind)) continue;
        BeginGrupa(StanDKindName(kind));
        workLevel = o.levels[size_t(k)];
        QString select, group;
        switch (kind) {
        case skDzial: select = group = QStringLiteral("poz.DZIAL"); break;
        case skRozdzial: select = group = QStringLiteral("poz.ROZDZIAL"); break;
        case skGrPar:
            select = group = QStringLiteral("par.ID_GRPAR");
            Sql.UseGrParJoin();
            break;
        case skPar: select = group = QStringLiteral("poz.PAR,poz.PAR4"); break;
        case skZadanie:
            if (o.parentTasks) {
                select = QStringLiteral("znad.KOD_Z,znad.NAZWA as NAZWA_Z");
                group = QStringLiteral("znad.KOD_Z,znad.NAZWA");
                Sql.UseZadNadJoin();
            } else {
                select = QStringLiteral("zad.KOD_Z,zad.NAZWA as NAZWA_Z");
                group = QStringLiteral("zad.KOD_Z,zad.NAZWA");
                Sql.UseZadJoin();
            }
            break;
        case skJB:
            select = group = QStringLiteral("bj.ID_JB");
            Sql.UseJbJoin();
            break;
        case skZF:
            select = group = QStringLiteral("zf.ID_ZRFIN");
            Sql.UseZrFinJoin();
            Sql.UseZadJoin();
            break;
        default: break;
        }
        workSelect = select;
        workGroupBy = workOrderBy = group;
        PostGrupa();
    }
    if (o.parentTasks) Sql.UseZadNadJoin();

    // The FROM pieces.
    const TStanDStatement source = budget ? StanDMarkedBudgetSource(ctx, o, filter.text) : StanDPlanSource(ctx, o, TStanDPlans::Change);
    Sql.params.insert(source.params);
    Sql.fromBase = source.text;
    Sql.zadJoinText = StanDTaskJoin().trimmed();
    Sql.jbJoinText = QStringLiteral("left outer join PB_S_JB sjb on sjb.ID_JB=bj.ID_JB");
    Sql.zadNadJoinText = StanDParentTaskJoin().trimmed();
    const TStanDStatement groupJoin = ParagraphGroupJoin(ctx.dataU, o.flow);
    Sql.grParJoinText = groupJoin.text.trimmed();
    Sql.params.insert(groupJoin.params);
    Sql.zrFinJoinText = SourceJoin(true).trimmed();
    Sql.params.insert(QStringLiteral("H_DATAUOD"), ctx.dataUod);

    // The value columns, WHERE and HAVING of the grid.
    const TStanDStatement columns = budget ? StanDMarkedBudgetColumns(ctx, o) : StanDValueColumns(ctx, o, budget);
    Sql.columns = columns.text.trimmed();
    Sql.groupSums = StanDGroupSums(budget);
    Sql.params.insert(columns.params);
    Sql.where = withoutKeyword(StanDWhere(filter.text), "WHERE");
    const TStanDStatement having = budget ? StanDMarkedBudgetHaving(ctx, o) : StanDHaving(ctx, o, budget);
    Sql.having = withoutKeyword(having.text, "HAVING");
    Sql.params.insert(having.params);

    // The execution documents of the year before.
    if (budget && (dtm_.PWykOn() || dtm_.WykOn())) {
        const TStanDStatement execFrom = StanDExecutionFrom(ctx, o);
        Sql.pwykColumns = QStringLiteral("SUM(poz.WARTOSC) AS WARTOSC");
        Sql.pwykFrom = withoutKeyword(execFrom.text, "FROM");
        Sql.params.insert(execFrom.params);
        Sql.pwykGrParJoin = Sql.grParJoinText;
        Sql.pwykWhere = (QStringLiteral("pw.STATUS = 1 and pw.ROKB = :S_ROKB1 and pwj.ID_PWYK = :DRUK_ID_PWYK ") + filter.text.trimmed()).trimmed();
        Sql.params.insert(QStringLiteral("S_ROKB1"), QString::number(ctx.rokb.toInt() - 1));
        if (dtm_.PWykOn()) {
            Sql.pwyk = true;
            Sql.idPwyk = dtm_.qryPWYK.FieldByName("ID_PWYK").AsInteger();
        }
        if (dtm_.WykOn()) {
            Sql.wyk = true;
            Sql.idWyk = dtm_.qryWykonanie.FieldByName("ID_PWYK").AsInteger();
        }
    }
}

}  // namespace tarvo::analysis
