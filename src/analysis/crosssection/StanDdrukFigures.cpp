/*
 * Keeps figures as 64-bit cells for as long as they are all doubles or all decimals of one scale,
 * and goes over to a vector of QVariant when a value does not fit. TStanDCells is the packing that
 * both holders share: the first figure settles its kind, and each later one is tested against it.
 * Sums gather by group through Add or AddReal, then pass whole into the figures by TakeRowSums or
 * one at a time by AppendSum. The figures are runs, a start row and a value that holds until the
 * next start, so rows must be appended in ascending order. Reads find their run through a cursor
 * that const methods move.
 */
#include "analysis/crosssection/StanDdruk.h"

#include "platform/db/Decimal.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace tarvo::analysis {

// ---------------------------------------------------------------- a value in 8 bytes

bool TStanDCells::settle(const QVariant& value)
{
    // True comes back only from the call that fixes the kind, and tells the caller to rewrite the
    // cells that still carry the former mark of none.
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

// False means that the value cannot be kept as a cell and the caller must unpack. A kind not yet
// settled accepts both decimals and doubles, so a caller can test a value before settling on it.
bool TStanDCells::cellOf(const QVariant& value, qint64& cell) const
{
    if (value.isNull()) {
        cell = none();
        return true;
    }
    if (value.metaType() == QMetaType::fromType<Decimal>()) {
        const Decimal d = value.value<Decimal>();
        // One scale serves all cells, so a decimal of scale 3 is refused among those of scale 2.
        // Units equal to the mark of none are refused too, as they would read back as a null.
        if (!(kind == Kind::Units || kind == Kind::Nones) || (kind == Kind::Units && d.scale() != scale) || d.units() == kNone)
            return false;
        cell = d.units();
        return true;
    }
    if (value.typeId() == QMetaType::Double) {
        if (!(kind == Kind::Reals || kind == Kind::Nones)) return false;
        const double r = value.toDouble();
        // The bits are copied, not converted, so the double comes back exactly. The one pattern
        // that serves as the mark of none is refused.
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
    // Counts reserved capacity rather than used size. What a QVariant keeps on the heap and the
    // figures behind same_ are left out.
    return starts_.capacity() * sizeof(int) + cells_.capacity() * sizeof(qint64) + values_.capacity() * sizeof(QVariant);
}

// Group i becomes row i. With perRow_ set the row is itself the index, so starts_ stays empty
// until something is appended.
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
    // Following deeper's own link keeps every read to one hop. The pointer is not owned: the
    // figures it leads to must stay in place while this object answers by them.
    same_ = deeper.same_ ? deeper.same_ : &deeper;
}

void TStanDFigures::startRuns()
{
    // Figures taken per row get explicit starts before they are changed: three rows give 0, 1, 2.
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
        // The last run has no known end, so it is given one row and goes on holding for later
        // ones. Starts 0, 3 with values a, b become 0, 1, 2, 3 with a, a, a, b.
        const int end = i + 1 < starts_.size() ? starts_[i + 1] : starts_[i] + 1;
        const QVariant v = packing_.valueOf(cells_[i]);
        for (int r = starts_[i]; r < end; ++r) {
            starts.push_back(r);
            values_.push_back(v);
        }
    }
    starts_ = std::move(starts);
    cells_ = {};
    // Changed only after the loop, because valueOf needs the old kind to read the cells.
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
            // An equal figure only lengthens the last run: 5.0 for rows 0 to 2 and 7.0 for row 3
            // leave starts 0 and 3. A row that is skipped therefore reads as the run before it.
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

// Copies the cell as it is when both sides pack alike, without building a QVariant. A none, or a
// packing that differs or is not settled, goes through Append, which writes this object's own mark
// or unpacks.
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

// Tries the remembered run, then the next, and only then searches, so a walk down the rows stays
// cheap. With starts 0, 3, 7 and row 5 the search gives 2, less one is run 1; the check against
// the first start keeps that from going below zero. As the cursor moves, reads of one object must
// not run at the same time.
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
    // A row before the first run and a null figure both read as the double 0.0, even among
    // decimals, so callers must not count on one type.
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

// False means that the figure is there but is not a double, and must be read by At. An absent or
// null figure is a success with 0.0.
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
    // The mark matches the unsettled packing; Add and AddReal replace it once the kind is known.
    // Group numbers passed later must be below this count.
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
        // If the scale differs or the sum would hit the mark, the cell is left untouched, so the
        // unpacking below carries on from the right sum. Units 1250 and 75 at scale 2 make 1325 in
        // place.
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
    // Whole numbers and mixed kinds end here, and the sums stay unpacked until Reset.
    if (packing_.kind != Kind::Values) unpack();
    QVariant& sum = values_[group];
    if (sum.isNull()) sum = value;
    else if (decimal) sum = QVariant::fromValue(sum.value<Decimal>() + value.value<Decimal>());
    else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) sum = sum.toLongLong() + value.toLongLong();
    else sum = sum.toDouble() + value.toDouble();
}

// The path of Add for plain doubles without a QVariant on the way. Where the kind is another, or
// the sum's bits equal the mark, nothing has been stored yet and Add does the whole addition.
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

}  // namespace tarvo::analysis
