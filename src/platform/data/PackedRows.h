#pragma once
// Rows kept as typed columns instead of a QVariant per cell: a column holds whole numbers,
// large whole numbers, reals, decimals of one scale, yes/no values or texts (each distinct text
// once, the cells its number), and falls back to plain values when its cells are of mixed kinds. A value read back is equal
// to the one stored, of the same type; a missing value (an invalid QVariant) reads back as one.
// A text column whose texts prove nearly all distinct stops looking for repeats (each text then
// keeps a number of its own); what is read back is the same either way.
// Large tables take a fraction of the memory this way, and a pass over a few columns of every row
// reads them one after another instead of a row's whole block of values.

#include "platform/data/Field.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace tarvo::data {

// A hash of a text's letters for the tables of this layer (the texts of a packed column, the keys
// of a unique index): a few multiplications over four letters at a time, cheaper than qHash on
// the short codes these tables hold. Equal texts hash equal; nothing keeps its values.
// The last 0 to 3 letters of a text as one word, as a copy of them into a word of zeros holds
// them: put together letter by letter, since a copy of a varying length is a call and the word
// read back at once after it waits for the copy.
inline std::uint64_t tailWord(const char16_t* p, qsizetype n)
{
    std::uint64_t w = 0;
    switch (n) {
    case 3: w |= std::uint64_t(p[2]) << 32; [[fallthrough]];
    case 2: w |= std::uint64_t(p[1]) << 16; [[fallthrough]];
    case 1: w |= std::uint64_t(p[0]); break;
    default: break;
    }
    return w;
}

inline size_t hashText(const QString& t, size_t seed)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(t.constData());
    qsizetype n = t.size();
    std::uint64_t h = std::uint64_t(seed) ^ (std::uint64_t(n) * 0x9E3779B97F4A7C15ull);
    for (; n >= 4; n -= 4, p += 4) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
    }
    h = (h ^ tailWord(p, n)) * 0x94D049BB133111EBull;
    return size_t(h ^ (h >> 31));
}

namespace detail {

// Two texts of the same length with the same letters (QString's equality, without its call); a
// code of up to seven letters compared as two words.
[[gnu::always_inline]] inline bool sameLetters(const QString& a, const QString& b)
{
    const qsizetype n = a.size();
    const char16_t* x = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* y = reinterpret_cast<const char16_t*>(b.constData());
    if (n < 4) return tailWord(x, n) == tailWord(y, n);
    if (n < 8) {
        std::uint64_t u, v;
        std::memcpy(&u, x, sizeof u);
        std::memcpy(&v, y, sizeof v);
        return u == v && tailWord(x + 4, n - 4) == tailWord(y + 4, n - 4);
    }
    return std::memcmp(x, y, size_t(n) * sizeof(char16_t)) == 0;
}

// A text column's texts are judged after this many searches, and again at each doubling. Not
// sooner: a column of a few hundred texts that come round in turns (the unit of every row of a
// table sorted by another key) looks distinct over its first few hundred rows, and kept unshared
// it would hold a text per row; a column of distinct texts pays this many searches at most.
constexpr std::uint32_t kJudgeTextsAfter = 4096;

inline size_t hashOfNull(size_t seed) { return seed ^ 0x9e3779b97f4a7c15ULL; }

// A text's own hash, as a text column keeps it for each of its texts.
inline std::uint32_t ownTextHash(const QString& t) { return std::uint32_t(hashText(t, 0)); }
// A whole number's part of a key's hash, seeded by its place in the key: one multiplication, and
// the upper half, which every bit of the number reaches, folded into the lower half that a
// table's slot is taken from.
inline size_t wholeKeyHash(std::uint64_t v, size_t seed)
{
    const std::uint64_t x = (v ^ seed) * 0xD6E8FEB86659FD93ull;
    return size_t(x ^ (x >> 32));
}
// A text's part of a key's hash: its own hash mixed with the hash of the values before it.
inline size_t textKeyHash(std::uint32_t own, size_t seed) { return wholeKeyHash(own, seed); }

// The hash of a stored value for the tables of this layer (the keys of a unique index, of a
// lookup): equal values of one type hash equal. PackedRows::hashCell gives the same of a cell in place.
inline size_t hashValue(const QVariant& v, size_t seed)
{
    if (isNullValue(v)) return hashOfNull(seed);
    switch (typeIdOf(v)) {
    case QMetaType::QString: return textKeyHash(ownTextHash(*static_cast<const QString*>(v.constData())), seed);
    case QMetaType::Int: return wholeKeyHash(std::uint64_t(qint64(*static_cast<const int*>(v.constData()))), seed);
    case QMetaType::LongLong: return wholeKeyHash(std::uint64_t(*static_cast<const qint64*>(v.constData())), seed);
    case QMetaType::Bool: return wholeKeyHash(v.toBool() ? 1 : 0, seed);
    case QMetaType::Double: return qHash(v.toDouble(), seed);
    case QMetaType::QDate: return qHash(v.toDate().toJulianDay(), seed);
    case QMetaType::QDateTime: return qHash(v.toDateTime().toMSecsSinceEpoch(), seed);
    case QMetaType::QTime: return qHash(v.toTime().msecsSinceStartOfDay(), seed);
    case QMetaType::QByteArray: return qHash(v.toByteArray(), seed);
    default:
        if (v.typeId() == qMetaTypeId<tarvo::Decimal>()) return wholeKeyHash(std::uint64_t(v.value<tarvo::Decimal>().units()), seed);
        return qHash(v.toString(), seed);
    }
}

}  // namespace detail

class PackedRows {
public:
    explicit PackedRows(int columns = 0) { reset(columns); }

    // Drops every row and sets the number of columns.
    void reset(int columns);
    int columnCount() const { return int(columns_.size()); }
    size_t size() const { return rows_; }
    // Whether every row up to size() holds values (none released and waiting for a later add).
    bool dense() const { return free_.empty(); }

    // Adds a row of `values` by column (columns past its end are missing); returns its number, the
    // number of a released row where there is one.
    size_t add(const std::vector<QVariant>& values);
    // The same for `count` values given in place.
    size_t add(const QVariant* values, size_t count);
    // For a loader whose texts repeat over many rows: the number `text` has in text column
    // `column` (a column still empty becomes one), asked once per text and then given to the add
    // below in place of the text; 0 for a null text or a column of other values.
    std::uint32_t textNumberOf(int column, const QString& text);
    // Adds a row of `count` cells: cell i is text number `texts[i]` of its column where that is not
    // 0 and the column holds texts still, otherwise `*values[i]` (missing where the pointer is null).
    size_t add(const QVariant* const* values, const std::uint32_t* texts, size_t count);
    // Rows given column by column, for a loader that holds each column's cells at once: the store,
    // still without rows, takes `rows` rows whose cells are missing, and each column is then given
    // whole by one of the three below (a column given none stays missing). A column is given once.
    void addMissingRows(size_t rows);
    // Whole numbers or reals: row r holds values[r] where bit r of `has` is set (word r / 64), else
    // it is missing. Both as long as the rows need.
    void putWholes(int column, std::vector<std::int32_t> values, std::vector<std::uint64_t> has);
    void putReals(int column, std::vector<double> values, std::vector<std::uint64_t> has);
    // Texts: row r holds texts[numbers[r]], missing where that number is 0 (texts[0] is not read).
    // The texts need not be distinct: equal ones are kept once, as add() keeps them.
    void putTexts(int column, const std::vector<QString>& texts, const std::vector<std::uint32_t>& numbers);
    // A column given as the first rows of a column of another store (or of this one), the cells
    // read back as equal values of the same types; `from` must hold at least as many rows. Where
    // it holds as many, the two stores share the column's cells until either writes to it (the
    // writer then takes a copy of its own): a column read by both is held once.
    void putColumnOf(int column, const PackedRows& from, int fromColumn);
    // Whether no cell of the column has ever held a value (every cell reads as missing).
    bool neverHeld(int column) const { return columns_[size_t(column)]->kind == Kind::Empty; }
    // Adds a row whose cells are all missing, to be written cell by cell (a row being entered);
    // returns its number, the number of a released row where there is one.
    size_t addMissing()
    {
        // The usual case in line: no released row, room at the end.
        if (free_.empty() && rows_ != room_) return rows_++;
        return addMissingElsewhere();
    }
    // Writes `value` (int, qint64, double, QString or Decimal) into a cell in place where the column
    // holds values of its kind (and, for decimals, scale), or is still empty: 1 written, 0 the cell
    // held an equal value already (as a cell of the row being edited judges it) and is left as it
    // was; -1 nothing written, the column holding other values (the caller stores the value as a
    // value).
    // `startEmpty` false: a column that holds nothing yet is not started here (-1, nothing written).
    // Where the cell holds the value afterwards (0 or 1) and `keyWord` is given, it receives the word
    // hashCell makes the cell's hash of (wholeKeyHash(*keyWord, seed)): the number itself, or the
    // text's own hash. Not for reals (their hash is another).
    template <typename T, bool startEmpty = true>
    int putInPlace(size_t row, int column, const T& value, std::uint64_t* keyWord = nullptr);
    // The cell becomes missing.
    void clear(size_t row, int column);
    // detail::hashValue(get(row, column), seed), without making the value.
    size_t hashCell(size_t row, int column, size_t seed) const;
    // The row is no longer used: its cells are emptied and its number is given to a later add.
    void release(size_t row);
    QVariant get(size_t row, int column) const;
    // The same into `out`: a value of the type `out` holds already takes its place without a new
    // QVariant (a loop that reads a column row after row into one variable).
    void getInto(size_t row, int column, QVariant& out) const;
    // Whether the cell holds `v`, compared in place when the cell has a value and `v` is a value
    // of the column's own type (whole number, large whole number, real or text): 1 the same, 0
    // not. -1 in every other case (a missing cell, a null or another type, a plain column): the
    // caller compares get() as it compares values.
    int sameInPlace(size_t row, int column, const QVariant& v) const;
    // The same for a cell of another store (or another column of this one): 1 the same, 0 not,
    // -1 when either cell is missing, a null or in a plain column, or the two columns are of
    // different kinds (the caller compares the values).
    int sameInPlace(size_t row, int column, const PackedRows& other, size_t otherRow, int otherColumn) const;
    // Whether get() gives a null, without making the value.
    bool isNull(size_t row, int column) const;
    // A cell read in place where it holds a value of the kind asked for (false otherwise: read it
    // with get()). A text stays valid until the column changes.
    bool wholeAt(size_t row, int column, int& out) const;
    bool realAt(size_t row, int column, double& out) const;
    const QString* textAt(size_t row, int column) const;
    // A text column's texts by their numbers (number 0 the null text, texts no row holds any more
    // among them), or null for a column of other values; and the number of a cell's text (false
    // for a missing cell or a column of other values).
    const std::vector<QString>* textsOf(int column) const;
    bool textNumberAt(size_t row, int column, std::uint32_t& out) const;
    // A text column's cells read in place, for a pass down many rows: the number of row r's text
    // is narrow[r] or, where narrow is null, wide[r], and the row holds a text where bit r of `has`
    // is set (word r / 64). False for a column of other values. Valid until the column changes.
    struct TextCells {
        const std::uint64_t* has = nullptr;
        const std::uint16_t* narrow = nullptr;
        const std::uint32_t* wide = nullptr;
        bool holds(size_t row) const { return (has[row >> 6] >> (row & 63)) & 1u; }
        std::uint32_t number(size_t row) const { return narrow ? narrow[row] : wide[row]; }
    };
    bool textCells(int column, TextCells& out) const
    {
        const Column& c = *columns_[size_t(column)];
        if (c.kind != Kind::Text) return false;
        out.has = c.has.data();
        out.narrow = c.wide ? nullptr : c.text16.data();
        out.wide = c.wide ? c.text32.data() : nullptr;
        return true;
    }
    // A column of reals read in place the same way: row r holds values[r] where bit r of `has` is
    // set. False for a column of other values.
    struct RealCells {
        const std::uint64_t* has = nullptr;
        const double* values = nullptr;
        bool holds(size_t row) const { return (has[row >> 6] >> (row & 63)) & 1u; }
    };
    bool realCells(int column, RealCells& out) const
    {
        const Column& c = *columns_[size_t(column)];
        if (c.kind != Kind::Real) return false;
        out.has = c.has.data();
        out.values = c.real.data();
        return true;
    }
    // Whether a column holds whole numbers (wholeAt reads every cell that has a value).
    bool holdsWhole(int column) const;
    // Gives back the room the columns took ahead while they grew (after the last row is added).
    void shrink();
    // Room for `rows` rows in all, taken by each column as soon as its kind is known.
    void reserve(size_t rows);
    void set(size_t row, int column, const QVariant& value);

private:
    enum class Kind : std::uint8_t { Empty, Whole, Large, Real, Decimal, Flag, Text, Plain };
    // Numbers narrow while they fit: whole numbers, decimal units and text numbers take 4 or 2
    // bytes until a value needs more, then the column is widened once.
    struct Column {
        Kind kind = Kind::Empty;
        bool wide = false;
        int scale = 0;                     // Decimal
        std::vector<std::uint64_t> has;    // bit per row: a value (not missing); not for Plain
        std::vector<std::int32_t> narrow;  // Whole; Decimal units while not wide
        std::vector<std::int64_t> units;   // Decimal units once wide; Large
        std::vector<double> real;
        std::vector<std::uint8_t> flag;
        std::vector<std::uint16_t> text16; // Text: number in `texts` while not wide
        std::vector<std::uint32_t> text32;
        std::vector<QString> texts;
        std::vector<std::uint32_t> textHashes;  // each text's own hash (ownTextHash), by its number
        // The numbers of the texts by their hash (hashText): a power of two of slots, at most half
        // taken, 0 free (number 0 is the null text, never searched).
        struct TextSlot {
            std::uint32_t hash = 0, number = 0;
        };
        std::vector<TextSlot> textAt;
        // Texts searched in textAt so far; once they turn out nearly all distinct (names, keys,
        // index texts) the search costs more than it saves, and each later text is kept as it
        // comes, under a number of its own, without textAt.
        std::uint32_t searched = 0;
        bool unshared = false;
        const void* lastText = nullptr;  // the data of the text added last, and its number
        std::uint32_t lastTextAt = 0;
        std::uint32_t beforeLastAt = 0;  // the number of the text before it (a column of two alternating texts)
        std::vector<QVariant> plain;
    };

    static Kind kindOf(const QVariant& v);
    bool fits(const Column& c, const QVariant& v) const;
    // A new row at the end, its cells missing: its number (rows_ counts it). The columns are given
    // room for many rows at a time, so that a row added costs no step per column.
    size_t takeRow();
    size_t addMissingElsewhere();  // addMissing of a released row, or at the end after the room grows
    void fitRoom(Column& c) const;  // the column's cells made room_ many, those past its rows missing
    void start(Column& c, const QVariant& v);  // the first value of an empty column
    void store(Column& c, size_t row, const QVariant& v);
    // The cell of the row being added, in one step where `v` is a value of the column's own kind
    // (and, for decimals, scale); false, with nothing changed, for store() to take it.
    bool appendOwnKind(Column& c, size_t row, const QVariant& v);
    void widenText(Column& c);  // text numbers from 16 to 32 bits
    void putUnits(Column& c, size_t row, std::int64_t u);  // a decimal's units, the column widened when they need it
    void toPlain(Column& c);
    QVariant cell(const Column& c, size_t row) const;
    std::uint32_t textNumber(Column& c, const QString& t);
    // The same, in line where the text is one of the last two given (by its data) or sits in the
    // first slot its hash leads to or the next; textNumber for everything else.
    std::uint32_t textNumberInLine(Column& c, const QString& t);
    // The number of a text of the same data as the text given last or the one before it, which
    // becomes the one given last (0: neither). A column often repeats the text before it (a code, a
    // year), or two texts in turn: a literal given row after row is known without a look at its
    // letters.
    static std::uint32_t knownByData(Column& c, const QString& t);
    // Text `n` becomes the one given last; its number.
    static std::uint32_t givenLast(Column& c, std::uint32_t n);
    // Whether a column's texts are judged at its `searched`th search: after kJudgeTextsAfter
    // searches, and again at each doubling.
    static bool judgedAt(std::uint32_t searched) { return searched >= detail::kJudgeTextsAfter && (searched & (searched - 1)) == 0; }
    static bool hasValue(const Column& c, size_t row) { return (c.has[row >> 6] >> (row & 63)) & 1u; }
    // isNull of a cell that has a value in a text column, or of a plain column.
    bool isNullOther(const Column& c, size_t row) const;
    // hashCell of the kinds it does not take in line.
    size_t hashOtherCell(const Column& c, size_t row, size_t seed) const;
    // The text a text column holds at `row`.
    static const QString& textOf(const Column& c, size_t row) { return c.texts[c.wide ? c.text32[row] : c.text16[row]]; }
    static void setHas(Column& c, size_t row, bool on)
    {
        const std::uint64_t bit = std::uint64_t(1) << (row & 63);
        if (on) c.has[row >> 6] |= bit;
        else c.has[row >> 6] &= ~bit;
    }

    void reserveColumn(Column& c) const;
    // A column given whole after addMissingRows: still empty, its cells as many as the rows.
    Column& givenColumn(int column, size_t values, size_t hasWords);

    // Each column's cells, shared with another store where putColumnOf gave them (see own()).
    std::vector<std::shared_ptr<Column>> columns_;
    // Column i to be written: where another store shares its cells, a copy of its own first.
    Column& own(size_t i)
    {
        std::shared_ptr<Column>& c = columns_[i];
        if (c.use_count() > 1) [[unlikely]]
            c = std::make_shared<Column>(*c);
        return *c;
    }
    size_t rows_ = 0;
    // Rows every column that holds values has cells for: rows_ and the room ahead of them, whose
    // cells are missing (their bits clear, a plain column's values invalid).
    size_t room_ = 0;
    size_t expected_ = 0;  // rows announced by reserve()
    std::vector<size_t> free_;  // released rows
};

// The few steps every cell of a row being entered or hashed takes, here where the dataset's
// setters and key hashes take them in line.

template <typename T, bool startEmpty>
inline int PackedRows::putInPlace(size_t row, int column, const T& value, std::uint64_t* keyWord)
{
    Column& c = own(size_t(column));
    if (c.kind == Kind::Empty) {
        if constexpr (!startEmpty) return -1;
        else start(c, QVariant::fromValue(value));
    }
    if (c.kind == Kind::Plain) return -1;
    const bool had = hasValue(c, row);
    if constexpr (std::is_same_v<T, int>) {
        if (c.kind != Kind::Whole) return -1;
        if (keyWord) *keyWord = std::uint64_t(qint64(value));
        if (had && c.narrow[row] == value) return 0;
        c.narrow[row] = value;
    } else if constexpr (std::is_same_v<T, qint64>) {
        if (c.kind != Kind::Large) return -1;
        if (keyWord) *keyWord = std::uint64_t(value);
        if (had && c.units[row] == value) return 0;
        c.units[row] = value;
    } else if constexpr (std::is_same_v<T, double>) {
        if (c.kind != Kind::Real) return -1;
        double& held = c.real[row];
        if (had && !(held < value) && !(value < held)) return 0;  // as the cells of an edited row compare
        held = value;
    } else if constexpr (std::is_same_v<T, tarvo::Decimal>) {
        if (c.kind != Kind::Decimal || value.scale() != c.scale) return -1;
        const std::int64_t u = value.units();
        if (keyWord) *keyWord = std::uint64_t(u);
        if (had && (c.wide ? c.units[row] : std::int64_t(c.narrow[row])) == u) return 0;
        // Units that fit the column as it is are written here; a column that must widen first there.
        if (c.wide) c.units[row] = u;
        else if (u >= std::numeric_limits<std::int32_t>::min() && u <= std::numeric_limits<std::int32_t>::max()) c.narrow[row] = std::int32_t(u);
        else putUnits(c, row, u);
    } else {
        static_assert(std::is_same_v<T, QString>);
        if (c.kind != Kind::Text) return -1;
        if (had && textOf(c, row) == value) {  // QString's equality, a null text equal to an empty one
            if (keyWord) *keyWord = c.textHashes[c.wide ? c.text32[row] : c.text16[row]];
            return 0;
        }
        const std::uint32_t n = textNumberInLine(c, value);
        if (!c.wide && n > std::numeric_limits<std::uint16_t>::max()) widenText(c);
        if (c.wide) c.text32[row] = n;
        else c.text16[row] = std::uint16_t(n);
        if (keyWord) *keyWord = c.textHashes[n];
    }
    if (!had) setHas(c, row, true);
    return 1;
}

inline std::uint32_t PackedRows::textNumberInLine(Column& c, const QString& t)
{
    // The steps of textNumber that find a text known already, taken as it takes them: a literal
    // given row after row (or two in turn) by its data, any other text by its hash where it sits
    // in its own slot or, that one taken by a text of another hash, in the next. A new text, a text
    // the search would pass more slots for, and the search that judges the texts go to textNumber.
    if (t.isNull()) return 0;
    const qsizetype size = t.size();
    if (const std::uint32_t known = knownByData(c, t)) return known;
    if (c.unshared || c.textAt.empty()) return textNumber(c, t);
    const std::uint32_t h = detail::ownTextHash(t);
    const size_t mask = c.textAt.size() - 1;
    Column::TextSlot slot = c.textAt[h & mask];
    if (slot.number != 0 && slot.hash != h) slot = c.textAt[(h + 1) & mask];  // its neighbour took it first
    const std::uint32_t searched = c.searched + 1;
    if (slot.number == 0 || slot.hash != h || judgedAt(searched)) return textNumber(c, t);
    const QString& held = c.texts[slot.number];
    if (held.size() != size || !detail::sameLetters(held, t)) return textNumber(c, t);
    c.searched = searched;
    return givenLast(c, slot.number);
}

inline std::uint32_t PackedRows::knownByData(Column& c, const QString& t)
{
    if (c.lastText == nullptr) return 0;
    const qsizetype size = t.size();
    if (t.constData() == c.lastText && c.texts[c.lastTextAt].size() == size) return c.lastTextAt;
    const QString& before = c.texts[c.beforeLastAt];
    if (!c.beforeLastAt || before.constData() != t.constData() || before.size() != size) return 0;
    std::swap(c.lastTextAt, c.beforeLastAt);
    c.lastText = before.constData();
    return c.lastTextAt;
}

inline std::uint32_t PackedRows::givenLast(Column& c, std::uint32_t n)
{
    if (n != c.lastTextAt) c.beforeLastAt = c.lastTextAt;
    c.lastText = c.texts[n].constData();
    c.lastTextAt = n;
    return n;
}

inline size_t PackedRows::hashCell(size_t row, int column, size_t seed) const
{
    // The cases of detail::hashValue for the values of each kind; the kinds of most keys, whole
    // numbers and texts, in line.
    const Column& c = *columns_[size_t(column)];
    if (c.kind == Kind::Whole) return hasValue(c, row) ? detail::wholeKeyHash(std::uint64_t(qint64(c.narrow[row])), seed) : detail::hashOfNull(seed);
    if (c.kind == Kind::Text && hasValue(c, row)) return detail::textKeyHash(c.textHashes[c.wide ? c.text32[row] : c.text16[row]], seed);
    return hashOtherCell(c, row, seed);
}

inline void PackedRows::clear(size_t row, int column)
{
    Column& c = own(size_t(column));
    if (c.kind == Kind::Empty) return;
    if (c.kind == Kind::Plain) c.plain[row] = QVariant();
    else setHas(c, row, false);
}
inline bool PackedRows::isNull(size_t row, int column) const
{
    // A missing cell or one of a column that never held a value (an amount left empty) in line.
    const Column& c = *columns_[size_t(column)];
    if (c.kind == Kind::Empty) return true;
    if (c.kind != Kind::Plain && !hasValue(c, row)) return true;
    return (c.kind == Kind::Text || c.kind == Kind::Plain) && isNullOther(c, row);
}

inline bool PackedRows::wholeAt(size_t row, int column, int& out) const
{
    const Column& c = *columns_[size_t(column)];
    if (c.kind != Kind::Whole || !hasValue(c, row)) return false;
    out = c.narrow[row];
    return true;
}

inline bool PackedRows::textNumberAt(size_t row, int column, std::uint32_t& out) const
{
    const Column& c = *columns_[size_t(column)];
    if (c.kind != Kind::Text || !hasValue(c, row)) return false;
    out = c.wide ? c.text32[row] : c.text16[row];
    return true;
}

inline bool PackedRows::realAt(size_t row, int column, double& out) const
{
    const Column& c = *columns_[size_t(column)];
    if (c.kind != Kind::Real || !hasValue(c, row)) return false;
    out = c.real[row];
    return true;
}

}  // namespace tarvo::data
