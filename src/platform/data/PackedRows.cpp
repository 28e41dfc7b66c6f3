/*
 * Keeps rows in memory by column, each column in one typed vector whose kind comes from the first
 * value stored in it. A bit per row in `has` tells a value from a missing cell; a value that does
 * not fit the kind turns the whole column into plain QVariants. Texts are held once in a list and
 * the cells keep their numbers, number 0 being the null text. Rows come from add(), which first
 * reuses those that release() put into free_ and otherwise calls takeRow(). A store can also be
 * filled by column: reset(), addMissingRows(), then one put call for each column that has values.
 */
#include "platform/data/PackedRows.h"

#include "platform/data/Field.h"
#include "platform/db/Decimal.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace tarvo::data {

namespace {

bool fitsNarrow(std::int64_t v) { return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max(); }

// QVariant::isValid() without a call into Qt: every cell of every row stored asks it.
inline bool hasType(const QVariant& v) { return v.data_ptr().typeInterface() != nullptr; }

}  // namespace

// New Column objects are made instead of the old ones being emptied, because another store may
// share them (putColumnOf). A negative count gives no columns.
void PackedRows::reset(int columns)
{
    columns_.clear();
    columns_.reserve(size_t(std::max(columns, 0)));
    for (int i = 0; i < columns; ++i) columns_.push_back(std::make_shared<Column>());
    rows_ = 0;
    room_ = 0;
    expected_ = 0;
    free_.clear();
}

// `rows` is the total expected, not the number still to come. It is kept in expected_ because a
// column without a kind has nothing to reserve yet; start() reserves for it once its first value
// is known.
void PackedRows::reserve(size_t rows)
{
    expected_ = rows;
    for (size_t i = 0; i < columns_.size(); ++i) reserveColumn(own(i));
}

// Called again whenever a column gets a new vector (started, widened or turned plain), since the
// room reserved before went with the old one. Does nothing once the store holds the expected
// number of rows.
void PackedRows::reserveColumn(Column& c) const
{
    if (expected_ <= rows_) return;
    if (c.kind != Kind::Empty && c.kind != Kind::Plain) c.has.reserve((expected_ + 63) / 64);
    switch (c.kind) {
    case Kind::Empty: break;
    case Kind::Plain: c.plain.reserve(expected_); break;
    case Kind::Whole: c.narrow.reserve(expected_); break;
    case Kind::Large: c.units.reserve(expected_); break;
    case Kind::Real: c.real.reserve(expected_); break;
    case Kind::Decimal:
        if (c.wide) c.units.reserve(expected_);
        else c.narrow.reserve(expected_);
        break;
    case Kind::Flag: c.flag.reserve(expected_); break;
    case Kind::Text:
        if (c.wide) c.text32.reserve(expected_);
        else c.text16.reserve(expected_);
        // The search for repeats only until the texts are judged.
        if (!c.unshared && c.textAt.empty()) {
            // The size must be a power of two, as textNumber finds a slot by masking the hash, and
            // at least twice the texts, so that probing soon meets a free slot: 100 texts need 200
            // places and get 256.
            size_t places = 16;
            while (places < 2 * std::min<size_t>(expected_, detail::kJudgeTextsAfter)) places *= 2;
            c.textAt.resize(places);
        }
        break;
    }
}

// Decides how a column starts and whether a value may join it. Types not listed here, such as
// dates, are kept as QVariants.
PackedRows::Kind PackedRows::kindOf(const QVariant& v)
{
    if (isNullValue(v)) return Kind::Plain;  // a typed null keeps its type only as it stands
    switch (typeIdOf(v)) {
    case QMetaType::Int: return Kind::Whole;
    case QMetaType::LongLong: return Kind::Large;
    case QMetaType::Double: return Kind::Real;
    case QMetaType::Bool: return Kind::Flag;
    case QMetaType::QString: return Kind::Text;
    default: return v.typeId() == qMetaTypeId<Decimal>() ? Kind::Decimal : Kind::Plain;
    }
}

// An invalid value fits every column, as it only marks the cell missing. A decimal must also have
// the column's scale, which is kept once for all rows: 1.5 at scale 1 does not fit a column of
// scale 2.
bool PackedRows::fits(const Column& c, const QVariant& v) const
{
    if (c.kind == Kind::Plain || c.kind == Kind::Empty || !hasType(v)) return true;
    const Kind k = kindOf(v);
    if (k != c.kind || k == Kind::Plain) return false;
    return k != Kind::Decimal || static_cast<const Decimal*>(v.constData())->scale() == c.scale;
}

// Every column with a kind has a cell for each of the room_ rows, so the row returned can be
// written at once. Its cells are missing until something is stored. Without reserve() the room
// goes 16, 32, 64 and so on.
size_t PackedRows::takeRow()
{
    if (rows_ == room_) {
        // Doubled (or made what reserve() announced), every column at once: the copy of a vector
        // that grows is the same, without a step per column and row.
        room_ = std::max({size_t(16), 2 * room_, expected_});
        for (size_t i = 0; i < columns_.size(); ++i) fitRoom(own(i));
    }
    return rows_++;
}

// Brings the column's cells to room_, growing them for takeRow() or cutting them for shrink().
// Added `has` words are 0, so new rows read as missing; a plain column has no `has` and marks a
// missing cell by an invalid QVariant. A column without a kind gets its cells in start().
void PackedRows::fitRoom(Column& c) const
{
    switch (c.kind) {
    case Kind::Empty: return;
    case Kind::Plain: c.plain.resize(room_); return;
    case Kind::Whole: c.narrow.resize(room_); break;
    case Kind::Large: c.units.resize(room_); break;
    case Kind::Real: c.real.resize(room_); break;
    case Kind::Decimal:
        if (c.wide) c.units.resize(room_);
        else c.narrow.resize(room_);
        break;
    case Kind::Flag: c.flag.resize(room_); break;
    case Kind::Text:
        if (c.wide) c.text32.resize(room_);
        else c.text16.resize(room_);
        break;
    }
    c.has.resize((room_ + 63) / 64, 0);
}

// Fixes the column's kind by its first value and makes all room_ cells at once. Decimals and texts
// begin with the narrow cells; putUnits and widenText change them when a number no longer fits. A
// decimal column takes its scale from this value.
void PackedRows::start(Column& c, const QVariant& v)
{
    // The rows before the first value are missing.
    c.kind = kindOf(v);
    if (c.kind == Kind::Plain) {
        c.plain.assign(room_, QVariant());
        reserveColumn(c);
        return;
    }
    c.has.assign((room_ + 63) / 64, 0);
    switch (c.kind) {
    case Kind::Whole: c.narrow.assign(room_, 0); break;
    case Kind::Large: c.units.assign(room_, 0); break;
    case Kind::Real: c.real.assign(room_, 0); break;
    case Kind::Decimal:
        c.narrow.assign(room_, 0);
        c.scale = static_cast<const Decimal*>(v.constData())->scale();
        break;
    case Kind::Flag: c.flag.assign(room_, 0); break;
    case Kind::Text:
        c.text16.assign(room_, 0);
        c.texts.assign(1, QString());  // number 0: the null text
        c.textHashes.assign(1, detail::ownTextHash(QString()));
        break;
    default: break;
    }
    reserveColumn(c);
}

// Gives the number of a text in the column, adding the text when it is not found. The cheap checks
// come first: the two texts given last, then either the hash table or, in an unshared column, a
// plain append. texts and textHashes run in parallel and must grow together.
std::uint32_t PackedRows::textNumber(Column& c, const QString& t)
{
    if (t.isNull()) return 0;
    const qsizetype size = t.size();
    // The text given last or the one before it: by its data (knownByData), else by its letters,
    // its hash compared first.
    if (const std::uint32_t known = knownByData(c, t)) return known;
    const bool seen = c.lastText != nullptr;
    // Makes the earlier of the two remembered texts the latest one, so that a column alternating
    // between two values keeps finding both without a search.
    const auto takeBeforeLast = [&c] {
        std::swap(c.lastTextAt, c.beforeLastAt);
        c.lastText = c.texts[c.lastTextAt].constData();
        return c.lastTextAt;
    };
    const std::uint32_t h = detail::ownTextHash(t);
    // Of the same letters as either: a column that keeps each text as it comes finds it only here;
    // one that looks for repeats finds it among them as well.
    if (seen && c.unshared) {
        const QString& last = c.texts[c.lastTextAt];
        if (c.textHashes[c.lastTextAt] == h && last.size() == size && detail::sameLetters(last, t)) return c.lastTextAt;
        const QString& before = c.texts[c.beforeLastAt];
        // beforeLastAt is 0 while there is no second text, since number 0 is the null text.
        if (c.beforeLastAt && c.textHashes[c.beforeLastAt] == h && before.size() == size && detail::sameLetters(before, t)) return takeBeforeLast();
    }
    std::uint32_t n = 0;
    if (c.unshared) {
        // No search of the whole list here, so equal letters may stand under several numbers:
        // different numbers do not prove different texts.
        n = std::uint32_t(c.texts.size());
        c.texts.push_back(t);
        c.textHashes.push_back(h);
    } else {
        if (c.textAt.empty()) c.textAt.resize(16);
        // Open addressing: from the hash's place on, slot by slot and around the end, until the
        // text or a free slot (number 0) is met. The loop ends because the table is doubled before
        // it is half full: with 16 slots the eighth text (2 * 9 > 16) makes it 32.
        size_t mask = c.textAt.size() - 1;
        size_t at = h & mask;
        for (; c.textAt[at].number; at = (at + 1) & mask)
            if (c.textAt[at].hash == h && c.texts[c.textAt[at].number].size() == size && detail::sameLetters(c.texts[c.textAt[at].number], t)) break;
        if (c.textAt[at].number) n = c.textAt[at].number;
        else {
            n = std::uint32_t(c.texts.size());
            c.texts.push_back(t);
            c.textHashes.push_back(h);
            if (2 * (n + 1) > c.textAt.size()) {
                // Grown before the slot is taken: the texts are placed again by their kept hash.
                std::vector<Column::TextSlot> old(c.textAt.size() * 2);
                old.swap(c.textAt);
                mask = c.textAt.size() - 1;
                for (const Column::TextSlot& slot : old)
                    if (slot.number) {
                        size_t to = slot.hash & mask;
                        while (c.textAt[to].number) to = (to + 1) & mask;
                        c.textAt[to] = slot;
                    }
                // The slot found before the growth belongs to the old mask. The text is already
                // known to be absent, so only a free slot is looked for.
                at = h & mask;
                while (c.textAt[at].number) at = (at + 1) & mask;
            }
            c.textAt[at] = {h, n};
        }
        // Judged after kJudgeTextsAfter searches and again at each doubling: at most one text in
        // 16 found again means the texts are as good as distinct.
        if (judgedAt(++c.searched) && c.texts.size() - 1 >= c.searched - c.searched / 16) {
            // If judged at 64 searches, for instance, 60 distinct texts (64 - 64 / 16) are enough.
            // The table is then dropped, and reserveColumn makes no new one while unshared is set.
            c.unshared = true;
            c.textAt = {};
            if (expected_ > rows_) {
                c.texts.reserve(c.texts.size() + (expected_ - rows_));
                c.textHashes.reserve(c.texts.capacity());
            }
        }
    }
    return givenLast(c, n);
}

// Writes one cell of any row, taken or reused. The order matters: a misfit turns the column plain
// first, a column without a kind is started next, and only then is the cell written. An invalid
// value leaves an unstarted column as it is and otherwise marks the cell missing.
void PackedRows::store(Column& c, size_t row, const QVariant& v)
{
    if (!fits(c, v)) toPlain(c);
    const bool valid = hasType(v);
    if (c.kind == Kind::Empty) {
        if (!valid) return;
        start(c, v);
    }
    if (c.kind == Kind::Plain) {
        c.plain[row] = v;
        return;
    }
    setHas(c, row, valid);
    if (!valid) return;
    switch (c.kind) {
    case Kind::Whole: c.narrow[row] = *static_cast<const int*>(v.constData()); break;
    case Kind::Large: c.units[row] = *static_cast<const qint64*>(v.constData()); break;
    case Kind::Real: c.real[row] = *static_cast<const double*>(v.constData()); break;
    case Kind::Decimal: {
        const std::int64_t u = static_cast<const Decimal*>(v.constData())->units();
        putUnits(c, row, u);
        break;
    }
    case Kind::Flag: c.flag[row] = *static_cast<const bool*>(v.constData()) ? 1 : 0; break;
    case Kind::Text: {
        const std::uint32_t n = textNumber(c, *static_cast<const QString*>(v.constData()));
        // 16 bits hold numbers up to 65535; the text with number 65536 widens every cell before
        // its own is written.
        if (!c.wide && n > std::numeric_limits<std::uint16_t>::max()) widenText(c);
        if (c.wide) c.text32[row] = n;
        else c.text16[row] = std::uint16_t(n);
        break;
    }
    default: break;
    }
}

// At scale 2 the narrow cells reach 21474836.47; one hundredth more moves the whole column to 64
// bits.
void PackedRows::putUnits(Column& c, size_t row, std::int64_t u)
{
    // A decimal column keeps 32-bit units until one does not fit; then all of them widen.
    if (!c.wide && !fitsNarrow(u)) {
        c.units.assign(c.narrow.begin(), c.narrow.end());
        c.narrow = {};
        c.wide = true;
        reserveColumn(c);
    }
    if (c.wide) c.units[row] = u;
    else c.narrow[row] = std::int32_t(u);
}

void PackedRows::widenText(Column& c)
{
    c.text32.assign(c.text16.begin(), c.text16.end());
    c.text16 = {};
    c.wide = true;
    reserveColumn(c);
}

// The short way for a value of exactly the column's kind. False means that no cell was written and
// store() must decide: it widens, starts or turns the column plain as needed. A missing value
// gives false too, and the caller then leaves the new row's cell as it is.
bool PackedRows::appendOwnKind(Column& c, size_t row, const QVariant& v)
{
    const QVariant::Private& d = v.data_ptr();
    if (d.is_null || !d.typeInterface()) return false;
    const int type = d.typeId();
    const void* value = v.constData();
    switch (c.kind) {
    case Kind::Whole:
        if (type != QMetaType::Int) return false;
        c.narrow[row] = *static_cast<const int*>(value);
        break;
    case Kind::Large:
        if (type != QMetaType::LongLong) return false;
        c.units[row] = *static_cast<const qint64*>(value);
        break;
    case Kind::Real:
        if (type != QMetaType::Double) return false;
        c.real[row] = *static_cast<const double*>(value);
        break;
    case Kind::Flag:
        if (type != QMetaType::Bool) return false;
        c.flag[row] = *static_cast<const bool*>(value) ? 1 : 0;
        break;
    case Kind::Decimal: {
        if (type != qMetaTypeId<Decimal>()) return false;
        const Decimal& x = *static_cast<const Decimal*>(value);
        if (x.scale() != c.scale) return false;
        if (c.wide) c.units[row] = x.units();
        else if (fitsNarrow(x.units())) c.narrow[row] = std::int32_t(x.units());
        else return false;
        break;
    }
    case Kind::Text: {
        if (type != QMetaType::QString) return false;
        const std::uint32_t n = textNumber(c, *static_cast<const QString*>(value));
        if (!c.wide && n > std::numeric_limits<std::uint16_t>::max()) widenText(c);
        if (c.wide) c.text32[row] = n;
        else c.text16[row] = std::uint16_t(n);
        break;
    }
    default: return false;
    }
    c.has[row >> 6] |= std::uint64_t(1) << (row & 63);
    return true;
}

// Reads every cell back as a QVariant of its own type, so earlier values keep their types. The new
// vector must be complete before the column is reset, because cell() reads from the old one. A row
// just taken but not yet stored reads as missing.
void PackedRows::toPlain(Column& c)
{
    std::vector<QVariant> plain(room_);
    for (size_t r = 0; r < rows_; ++r) plain[r] = cell(c, r);
    c = Column{};
    c.kind = Kind::Plain;
    c.plain = std::move(plain);
    reserveColumn(c);
}

// Rebuilds the value with the type it was stored with; a missing cell gives an invalid QVariant,
// not a typed null.
QVariant PackedRows::cell(const Column& c, size_t row) const
{
    switch (c.kind) {
    case Kind::Empty: return QVariant();
    case Kind::Plain: return c.plain[row];
    default: break;
    }
    if (!hasValue(c, row)) return QVariant();
    switch (c.kind) {
    case Kind::Whole: return QVariant(int(c.narrow[row]));
    case Kind::Large: return QVariant(qint64(c.units[row]));
    case Kind::Real: return QVariant(c.real[row]);
    case Kind::Decimal: return QVariant::fromValue(Decimal(c.wide ? c.units[row] : c.narrow[row], c.scale));
    case Kind::Flag: return QVariant(c.flag[row] != 0);
    case Kind::Text: return QVariant(textOf(c, row));
    default: return QVariant();
    }
}

size_t PackedRows::add(const std::vector<QVariant>& values) { return add(values.data(), values.size()); }

// Cells past `count` stay missing and values past the last column are ignored. The row returned is
// not always the last one, since released rows are used first.
size_t PackedRows::add(const QVariant* values, size_t count)
{
    if (!free_.empty()) {
        // A released row's cells are all missing: only the values given are stored.
        const size_t row = free_.back();
        free_.pop_back();
        for (size_t i = 0; i < columns_.size() && i < count; ++i)
            if (hasType(values[i])) store(own(i), row, values[i]);
        return row;
    }
    const size_t row = takeRow();
    for (size_t i = 0; i < columns_.size() && i < count; ++i) {
        Column& c = own(i);
        if (!appendOwnKind(c, row, values[i]) && hasType(values[i])) store(c, row, values[i]);
    }
    return row;
}

// Gives the number to pass to add() in `texts`, so that a text repeated over many rows is looked
// up once. 0 means there is none: the text is null or the column holds another kind. A column
// without values becomes a text column here.
std::uint32_t PackedRows::textNumberOf(int column, const QString& text)
{
    Column& c = own(size_t(column));
    if (text.isNull()) return 0;
    if (c.kind == Kind::Empty) start(c, QVariant(text));
    return c.kind == Kind::Text ? textNumber(c, text) : 0;
}

// For each column a text number other than 0 goes first and the value pointer second; with
// neither, the cell stays missing. A number applies only while its column still holds texts, so
// after a column has turned plain the value is taken instead.
size_t PackedRows::add(const QVariant* const* values, const std::uint32_t* texts, size_t count)
{
    if (!free_.empty()) {
        // A released row's cells are all missing: a text given by its number is stored as a text.
        const size_t row = free_.back();
        free_.pop_back();
        for (size_t i = 0; i < columns_.size() && i < count; ++i) {
            Column& c = own(i);
            if (texts[i] != 0 && c.kind == Kind::Text && texts[i] < c.texts.size()) store(c, row, QVariant(c.texts[texts[i]]));
            else if (values[i] && hasType(*values[i])) store(c, row, *values[i]);
        }
        return row;
    }
    const size_t row = takeRow();
    for (size_t i = 0; i < columns_.size() && i < count; ++i) {
        Column& c = own(i);
        const QVariant* v = values[i];
        const std::uint32_t n = texts[i];
        if (n != 0 && c.kind == Kind::Text && n < c.texts.size()) {
            // textNumberOf may have given out a number above 65535 without widening the cells, so
            // the first row to hold one does it.
            if (!c.wide && n > std::numeric_limits<std::uint16_t>::max()) widenText(c);
            if (c.wide) c.text32[row] = n;
            else c.text16[row] = std::uint16_t(n);
            c.has[row >> 6] |= std::uint64_t(1) << (row & 63);
            continue;
        }
        if (v && !appendOwnKind(c, row, *v) && hasType(*v)) store(c, row, *v);
    }
    return row;
}

size_t PackedRows::hashOtherCell(const Column& c, size_t row, size_t seed) const
{
    // Whole numbers and texts with a value are hashed by hashCell itself.
    if (c.kind == Kind::Plain) return detail::hashValue(c.plain[row], seed);
    if (c.kind == Kind::Empty || !hasValue(c, row)) return detail::hashOfNull(seed);
    switch (c.kind) {
    case Kind::Large: return detail::wholeKeyHash(std::uint64_t(c.units[row]), seed);
    case Kind::Real: return qHash(c.real[row], seed);
    // The narrow units are extended with their sign, so a cell keeps its hash when the column
    // widens. The scale takes no part.
    case Kind::Decimal: return detail::wholeKeyHash(std::uint64_t(c.wide ? c.units[row] : std::int64_t(c.narrow[row])), seed);
    case Kind::Flag: return detail::wholeKeyHash(c.flag[row] != 0 ? 1 : 0, seed);
    default: return detail::hashValue(cell(c, row), seed);
    }
}

// Takes a row without storing anything in it, a released one if there is one.
size_t PackedRows::addMissingElsewhere()
{
    if (!free_.empty()) {
        // A released row's cells are all missing.
        const size_t row = free_.back();
        free_.pop_back();
        return row;
    }
    return takeRow();
}



// Marks the cells missing now, which lets a later add() store only the values it is given. A row
// must be released once only: put into free_ twice, it would be handed out to two owners. Texts
// stay in the column's list, as other rows may hold their numbers.
void PackedRows::release(size_t row)
{
    if (row >= rows_) return;
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i]->kind == Kind::Empty) continue;
        Column& c = own(i);
        if (c.kind == Kind::Plain) c.plain[row] = QVariant();
        else setHas(c, row, false);
    }
    free_.push_back(row);
}

// Cuts the spare room after a load. Released rows stay in place and can still be reused, and the
// next new row grows the room again.
void PackedRows::shrink()
{
    room_ = rows_;
    for (size_t i = 0; i < columns_.size(); ++i) {
        // A column shared with another store stays as that one holds it: it has a cell for
        // every row, and the cells past them are missing.
        if (columns_[i].use_count() > 1) continue;
        Column& c = *columns_[i];
        // Cutting the size alone would keep the memory, so each vector is also asked to give its
        // capacity back.
        fitRoom(c);
        c.has.shrink_to_fit();
        c.narrow.shrink_to_fit();
        c.units.shrink_to_fit();
        c.real.shrink_to_fit();
        c.flag.shrink_to_fit();
        c.text16.shrink_to_fit();
        c.text32.shrink_to_fit();
        c.texts.shrink_to_fit();
        c.textHashes.shrink_to_fit();
        c.plain.shrink_to_fit();
    }
}

QVariant PackedRows::get(size_t row, int column) const { return cell(*columns_[size_t(column)], row); }

// Like get(), but assigns into `out`, which lets QVariant reuse its storage when a reader passes
// the same one row after row.
void PackedRows::getInto(size_t row, int column, QVariant& out) const
{
    const Column& c = *columns_[size_t(column)];
    // Only a value takes the place of a value: a typed null would stay a null.
    if (c.kind != Kind::Empty && c.kind != Kind::Plain && hasValue(c, row) && !out.isNull()) {
        switch (c.kind) {
        case Kind::Whole: out.setValue(int(c.narrow[row])); return;
        case Kind::Large: out.setValue(qint64(c.units[row])); return;
        case Kind::Real: out.setValue(c.real[row]); return;
        case Kind::Text: out.setValue(textOf(c, row)); return;
        default: break;
        }
    }
    out = cell(c, row);
}

// Compares without building a QVariant. -1 is no answer: the value is null or missing, its type
// differs from the column's, or the kind is not handled here, and the caller must compare the
// values.
int PackedRows::sameInPlace(size_t row, int column, const QVariant& v) const
{
    const Column& c = *columns_[size_t(column)];
    if (c.kind == Kind::Empty || c.kind == Kind::Plain || v.isNull() || !hasValue(c, row)) return -1;
    switch (c.kind) {
    case Kind::Whole:
        if (v.typeId() != QMetaType::Int) return -1;
        return c.narrow[row] == *static_cast<const int*>(v.constData()) ? 1 : 0;
    case Kind::Large:
        if (v.typeId() != QMetaType::LongLong) return -1;
        return c.units[row] == *static_cast<const qint64*>(v.constData()) ? 1 : 0;
    case Kind::Real: {
        if (v.typeId() != QMetaType::Double) return -1;
        const double x = c.real[row], y = *static_cast<const double*>(v.constData());
        return !(x < y) && !(y < x) ? 1 : 0;
    }
    case Kind::Text: {
        if (v.typeId() != QMetaType::QString) return -1;
        const QString& held = textOf(c, row);
        const QString& t = *static_cast<const QString*>(v.constData());
        if (held.isNull() || t.isNull()) return -1;  // a null text: as a null
        return held == t ? 1 : 0;
    }
    default: return -1;
    }
}

// The same between cells of two stores, or of one. Kinds must match exactly: a 5 held as Int
// against a 5 held as LongLong gives -1, not 0.
int PackedRows::sameInPlace(size_t row, int column, const PackedRows& other, size_t otherRow, int otherColumn) const
{
    const Column& c = *columns_[size_t(column)];
    const Column& o = *other.columns_[size_t(otherColumn)];
    if (c.kind != o.kind || c.kind == Kind::Empty || c.kind == Kind::Plain || !hasValue(c, row) || !hasValue(o, otherRow)) return -1;
    switch (c.kind) {
    case Kind::Whole: return c.narrow[row] == o.narrow[otherRow] ? 1 : 0;
    case Kind::Large: return c.units[row] == o.units[otherRow] ? 1 : 0;
    case Kind::Real: {
        const double x = c.real[row], y = o.real[otherRow];
        return !(x < y) && !(y < x) ? 1 : 0;
    }
    case Kind::Text: {
        // Each column numbers its texts for itself, so the letters are compared, never the
        // numbers.
        const QString& a = textOf(c, row);
        const QString& b = textOf(o, otherRow);
        if (a.isNull() || b.isNull()) return -1;  // a null text: as a null
        return a == b ? 1 : 0;
    }
    default: return -1;  // decimals of either scale, yes/no values: compared as values
    }
}

bool PackedRows::holdsWhole(int column) const { return columns_[size_t(column)]->kind == Kind::Whole; }

// The list is indexed by text number, with the null text at 0. It may hold texts that no row has
// any more, and equal ones under several numbers. The pointer leads into the column, so read it
// before the store is changed again.
const std::vector<QString>* PackedRows::textsOf(int column) const
{
    const Column& c = *columns_[size_t(column)];
    return c.kind == Kind::Text ? &c.texts : nullptr;
}

// First step of filling a store by column: the rows exist at once, with all cells missing, and no
// column has cells yet. room_ is set to the exact count because the put functions take vectors of
// just that many cells.
void PackedRows::addMissingRows(size_t rows)
{
    if (rows_ != 0 || !free_.empty()) throw std::logic_error("PackedRows::addMissingRows: the store holds rows already");
    for (const auto& c : columns_)
        if (c->kind != Kind::Empty) throw std::logic_error("PackedRows::addMissingRows: a column holds values already");
    rows_ = room_ = rows;
}

// The checks common to the put functions: the column exists, has not been filled, and the vectors
// match the row count. `has` takes a word per 64 rows, rounded up, so 130 rows need 3. The column
// returned still has no kind; the caller sets it.
PackedRows::Column& PackedRows::givenColumn(int column, size_t values, size_t hasWords)
{
    if (column < 0 || column >= columnCount()) throw std::logic_error("PackedRows: no such column");
    Column& c = own(size_t(column));
    if (c.kind != Kind::Empty) throw std::logic_error("PackedRows: the column is given twice");
    if (values != rows_ || hasWords != (rows_ + 63) / 64) throw std::logic_error("PackedRows: a column given for another number of rows");
    return c;
}

// Takes the vectors over as they are. Bits of `has` past the last row must be 0, since a row added
// later relies on finding its bit clear; the same holds for putReals.
void PackedRows::putWholes(int column, std::vector<std::int32_t> values, std::vector<std::uint64_t> has)
{
    Column& c = givenColumn(column, values.size(), has.size());
    c.kind = Kind::Whole;
    c.narrow = std::move(values);
    c.has = std::move(has);
}

void PackedRows::putReals(int column, std::vector<double> values, std::vector<std::uint64_t> has)
{
    Column& c = givenColumn(column, values.size(), has.size());
    c.kind = Kind::Real;
    c.real = std::move(values);
    c.has = std::move(has);
}

// numbers[r] is the place in `texts` of row r's text, and 0 means the cell is missing, so texts[0]
// is never read. Texts that no row uses are not taken over.
void PackedRows::putTexts(int column, const std::vector<QString>& texts, const std::vector<std::uint32_t>& numbers)
{
    Column& c = givenColumn(column, numbers.size(), (numbers.size() + 63) / 64);
    c.kind = Kind::Text;
    c.texts.assign(1, QString());
    c.textHashes.assign(1, detail::ownTextHash(QString()));
    c.has.assign((rows_ + 63) / 64, 0);
    // Each given text takes its number in the column when a row first holds it.
    constexpr std::uint32_t kNotYet = std::numeric_limits<std::uint32_t>::max();
    // Maps a place in `texts` to the column's own number, so each given text is looked up once
    // however many rows hold it. Two places with equal letters may end up with the same number.
    std::vector<std::uint32_t> own(texts.size(), kNotYet);
    std::vector<std::uint32_t> cells(rows_);
    for (size_t r = 0; r < rows_; ++r) {
        const std::uint32_t n = numbers[r];
        if (n == 0) continue;
        if (n >= texts.size()) throw std::logic_error("PackedRows::putTexts: a row's text is not given");
        if (own[n] == kNotYet) own[n] = textNumber(c, texts[n]);
        cells[r] = own[n];
        c.has[r >> 6] |= std::uint64_t(1) << (r & 63);
    }
    // The greatest number is known only after all rows are read, so the cells are gathered in 32
    // bits and narrowed here if 65535 is enough.
    if (c.texts.size() - 1 > std::numeric_limits<std::uint16_t>::max()) {
        c.wide = true;
        c.text32 = std::move(cells);
    } else {
        c.text16.assign(cells.begin(), cells.end());
    }
}

// Fills a column from another store, or from another column of this one, either by sharing the
// whole column or by copying the first rows_ cells. The source may hold more rows but not fewer.
void PackedRows::putColumnOf(int column, const PackedRows& from, int fromColumn)
{
    Column& c = givenColumn(column, rows_, (rows_ + 63) / 64);
    if (fromColumn < 0 || fromColumn >= from.columnCount()) throw std::logic_error("PackedRows: no such column");
    if (from.rows_ < rows_) throw std::logic_error("PackedRows::putColumnOf: the store holds fewer rows");
    const Column& o = *from.columns_[size_t(fromColumn)];
    // A source without any values leaves this column without a kind, which reads as missing in
    // every row.
    if (o.kind == Kind::Empty) return;
    if (&from != this && from.rows_ == rows_ && from.free_.empty()) {
        // As many rows, none released: the cells are the same, shared.
        columns_[size_t(column)] = from.columns_[size_t(fromColumn)];
        return;
    }
    // Vectors the kind does not use are empty and stay so, which is why all of them can be passed
    // below without asking for the kind.
    auto firstRows = [this](auto& to, const auto& of) {
        if (!of.empty()) to.assign(of.begin(), of.begin() + std::ptrdiff_t(rows_));
    };
    c.kind = o.kind;
    c.wide = o.wide;
    c.scale = o.scale;
    if (o.kind == Kind::Plain) {
        firstRows(c.plain, o.plain);
        return;
    }
    // Whole words are copied, so the last one may carry bits of source rows beyond rows_. With 70
    // rows there are 2 words, and the mask (1 << 6) - 1 keeps bits 0 to 5 of the second.
    const size_t words = (rows_ + 63) / 64;
    c.has.assign(o.has.begin(), o.has.begin() + std::ptrdiff_t(words));
    // The bits of the rows past the last one given are cleared.
    if (rows_ % 64) c.has[words - 1] &= (std::uint64_t(1) << (rows_ % 64)) - 1;
    firstRows(c.narrow, o.narrow);
    firstRows(c.units, o.units);
    firstRows(c.real, o.real);
    firstRows(c.flag, o.flag);
    firstRows(c.text16, o.text16);
    firstRows(c.text32, o.text32);
    // The copied cells are numbers into this list, so it is taken whole, even with texts that only
    // later source rows hold. The search table comes along so that texts added later still find
    // their equals.
    if (o.kind == Kind::Text) {
        c.texts = o.texts;
        c.textHashes = o.textHashes;
        c.textAt = o.textAt;
        c.searched = o.searched;
        c.unshared = o.unshared;
    }
}

// Gives nullptr for a missing cell and for a column of another kind, also a plain one that happens
// to hold a text there. The pointer leads into the column's list and must not be kept across a
// change to the store.
const QString* PackedRows::textAt(size_t row, int column) const
{
    const Column& c = *columns_[size_t(column)];
    if (c.kind != Kind::Text || !hasValue(c, row)) return nullptr;
    return &textOf(c, row);
}

// For a null text the QVariant built from it has the last word, so the answer agrees with what
// get() returns. Only null texts pay for building one.
bool PackedRows::isNullOther(const Column& c, size_t row) const
{
    if (c.kind == Kind::Plain) return c.plain[row].isNull();
    // A text may be a null text; the other kinds hold values only.
    return c.kind == Kind::Text && textOf(c, row).isNull() && cell(c, row).isNull();
}

// Overwrites a cell of a row already taken; the row is not checked. An invalid value makes the
// cell missing, and one of another kind turns the whole column plain.
void PackedRows::set(size_t row, int column, const QVariant& value) { store(own(size_t(column)), row, value); }

}  // namespace tarvo::data
