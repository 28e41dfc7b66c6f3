#include "analysis/crosssection/StanDGrid.h"

#include "analysis/crosssection/GridRows.h"

#include "platform/data/DataError.h"
#include "platform/data/PackedRows.h"
#include "platform/data/QueryParams.h"
#include "platform/text/Win1250.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <utility>
#include <string>
#include <unordered_map>


namespace tarvo::analysis {

namespace stand_grid {

// Three-valued logic of the statements' HAVING.
enum class TTruth { False, Unknown, True };

TTruth isZero(const TRows& rows, const TWord* r, int i)
{
    return !rows.has(r, i) ? TTruth::Unknown : rows.sum(r, i) == 0 ? TTruth::True : TTruth::False;
}

// NOT (a = 0 AND b = 0)
bool notBothZero(const TRows& rows, const TWord* r, int a, int b)
{
    const TTruth x = isZero(rows, r, a), y = isZero(rows, r, b);
    if (x == TTruth::False || y == TTruth::False) return true;
    return false;  // true or unknown: NOT gives false or unknown
}

bool nonZero(const TRows& rows, const TWord* r, int i) { return rows.has(r, i) && rows.sum(r, i) != 0; }

}  // namespace stand_grid

using namespace stand_grid;

// The rows of a partner's document read by another grid's statement, and their texts.
struct TStanDGrid::TPending {
    std::shared_ptr<TTexts> texts;
    TRows rows;
};

// The texts a row of an execution grid is found by, those that make a grid's row: section, chapter,
// paragraph group's code and name, paragraph, its fourth digit, task's code and name and unit's
// code and name, each the number of its text without the blanks around it (-1 for a missing one).
// Two tasks or units sharing a code are two rows of the grid, each with its own amounts.
constexpr int kCodeSlots = 10;
constexpr int kClassificationSlots = 6;
// A text's number not looked for yet; a text the other grid does not hold.
constexpr int kUnknown = -3, kAbsent = -2;
using TCodeKey = std::array<int, kCodeSlots>;

// Keys numbered in the order they were first added, found by an open-addressed table (no node per
// key).
template <size_t N>
struct TNumberedKeys {
    using Key = std::array<int, N>;
    std::vector<Key> keys;
    std::vector<int> places;  // key's number + 1, 0 free; a power of two long

    static size_t hash(const Key& k)
    {
        std::uint64_t h = 0x9e3779b97f4a7c15ULL;
        for (int v : k) {
            h ^= std::uint32_t(v);
            h *= 0xff51afd7ed558ccdULL;
            h ^= h >> 32;
        }
        return size_t(h);
    }
    // The place of `k` in `places`: where it is, or the free one where it would go.
    size_t placeOf(const Key& k) const
    {
        const size_t mask = places.size() - 1;
        size_t at = hash(k) & mask;
        while (places[at] != 0 && keys[size_t(places[at] - 1)] != k) at = (at + 1) & mask;
        return at;
    }
    // The number of `k`, a new one (and `fresh` set) where it was not held.
    int add(const Key& k, bool& fresh)
    {
        if ((keys.size() + 1) * 2 > places.size()) {
            places.assign(std::max<size_t>(64, places.size() * 2), 0);
            for (size_t i = 0; i < keys.size(); ++i) places[placeOf(keys[i])] = int(i + 1);
        }
        int& s = places[placeOf(k)];
        fresh = s == 0;
        if (fresh) {
            keys.push_back(k);
            s = int(keys.size());
        }
        return s - 1;
    }
    // The number of `k`, -1 where it is not held.
    int find(const Key& k) const { return places.empty() ? -1 : places[placeOf(k)] - 1; }
};

// The amount of the first row of each key. A key is held as the number of its classification
// (section, chapter, paragraph group, paragraph and fourth digit: a few thousand of them in a
// county), its task and its unit.
struct TStanDGrid::TCodeIndex {
    using TClassification = std::array<int, kClassificationSlots>;
    using TKey = TNumberedKeys<1 + kCodeSlots - kClassificationSlots>::Key;
    QHash<QString, int> texts;  // the codes' texts, blanks around them removed
    TNumberedKeys<kClassificationSlots> classifications;
    TNumberedKeys<1 + kCodeSlots - kClassificationSlots> keys;
    std::vector<double> amounts;

    // Where a reader of the keys in their order stands.
    struct TCursor {
        size_t next = 0;  // the key after the one found last
        bool known = false;
        TClassification classification{};
        int number = -1;  // of `classification`
    };

    static TClassification classificationOf(const TCodeKey& k)
    {
        TClassification c;
        std::copy_n(k.begin(), kClassificationSlots, c.begin());
        return c;
    }
    static TKey keyOf(int classification, const TCodeKey& k)
    {
        TKey key;
        key[0] = classification;
        std::copy(k.begin() + kClassificationSlots, k.end(), key.begin() + 1);
        return key;
    }
    void add(const TCodeKey& k, double amount)
    {
        bool fresh = false;
        const int c = classifications.add(classificationOf(k), fresh);
        keys.add(keyOf(c, k), fresh);
        if (fresh) amounts.push_back(amount);  // the first row of a key wins
    }
    // The amount of the row of `k`, or null. The keys are mostly asked in the order they were added:
    // the few keys from the cursor on are looked at before the table, and the cursor moves past the
    // key found. Each key is held once, so either way finds the same row.
    const double* findFrom(const TCodeKey& k, TCursor& at) const
    {
        const TClassification c = classificationOf(k);
        if (!at.known || c != at.classification) {
            at.classification = c;
            at.number = classifications.find(c);
            at.known = true;
        }
        if (at.number < 0) return nullptr;
        const TKey key = keyOf(at.number, k);
        constexpr size_t kAhead = 4;
        for (size_t i = at.next; i < keys.keys.size() && i < at.next + kAhead; ++i)
            if (keys.keys[i] == key) {
                at.next = i + 1;
                return &amounts[i];
            }
        const int n = keys.find(key);
        if (n < 0) return nullptr;
        at.next = size_t(n) + 1;
        return &amounts[size_t(n)];
    }
};

namespace {

// The levels of `o` by position.
std::vector<int> levelKinds(const TStanDOptions& o)
{
    std::vector<int> kinds;
    for (int n = 1; n <= skCount; ++n)
        for (int k = skCount - 1; k >= 0; --k)
            if (o.levels[size_t(k)] == n) {
                kinds.push_back(k);
                break;
            }
    return kinds;
}

// The cells (two per level, by position) holding the codes an execution row is found by, with
// their slots in the key.
std::vector<std::pair<size_t, size_t>> codeCellsOf(const std::vector<int>& kinds)
{
    std::vector<std::pair<size_t, size_t>> codeCells;
    for (size_t i = 0; i < kinds.size(); ++i) {
        switch (kinds[i]) {
        case skDzial: codeCells.push_back({2 * i, 0}); break;
        case skRozdzial: codeCells.push_back({2 * i, 1}); break;
        case skGrPar:
            codeCells.push_back({2 * i, 2});
            codeCells.push_back({2 * i + 1, 3});
            break;
        case skPar:
            codeCells.push_back({2 * i, 4});
            codeCells.push_back({2 * i + 1, 5});
            break;
        case skZadanie:
            codeCells.push_back({2 * i, 6});
            codeCells.push_back({2 * i + 1, 7});
            break;
        case skJB:
            codeCells.push_back({2 * i, 8});
            codeCells.push_back({2 * i + 1, 9});
            break;
        default: break;
        }
    }
    return codeCells;
}

// The fields of the two cells of each kind of level.
const char* const kFieldNames[skCount][2] = {{"DZIAL", nullptr}, {"ROZDZIAL", nullptr}, {"KOD_GRPAR", "NAZWA_GRPAR"}, {"PAR", "PAR4"},
                                             {"KOD_Z", "NAZWA_Z"}, {"KOD_JB", "NAZWA_JB"},   {"KOD_ZRFIN", "NAZWA_ZF"}};

}  // namespace

void TStanDGrid::ReleaseCodes() { codes_.reset(); }

std::shared_ptr<const TStanDGrid::TCodeIndex> TStanDGrid::codes() const
{
    if (codes_ || !Active() || shape_.sums != TStanDSums::Execution || shape_.plain) return codes_;
    // Released after the budget grid took its amounts: the same table again from the rows, each
    // key's first row winning as when the rows were filled.
    const std::vector<int> kinds = levelKinds(shape_.options);
    std::vector<std::pair<int, size_t>> fields;  // field, slot
    for (const auto& [cell, slot] : codeCellsOf(kinds)) {
        const char* name = kFieldNames[kinds[cell / 2]][cell % 2];
        const data::Field* field = name ? FindField(QString::fromLatin1(name)) : nullptr;
        if (!field) return nullptr;
        fields.push_back({field->Index(), slot});
    }
    const data::Field* amountField = FindField(QStringLiteral("WARTOSC"));
    if (!amountField) return nullptr;
    auto index = std::make_shared<TCodeIndex>();
    TCodeKey key;
    QVariant v;
    for (int r = 0; r < RecordCount(); ++r) {
        key.fill(-1);
        for (const auto& [field, slot] : fields) {
            v = ValueAt(r, field);
            if (v.isNull()) continue;
            const QString text = v.toString().trimmed();
            const auto it = index->texts.constFind(text);
            key[slot] = it != index->texts.cend() ? *it : *index->texts.insert(text, int(index->texts.size()));
        }
        v = ValueAt(r, amountField->Index());
        index->add(key, v.isNull() ? 0.0 : v.toDouble());
    }
    return index;
}

QStringList TStanDGrid::ValueFields(TStanDSums sums)
{
    switch (sums) {
    case TStanDSums::Change: return {QStringLiteral("WARTOSC"), QStringLiteral("WPLAN")};
    case TStanDSums::Budget:
        return {QStringLiteral("TARVOR"), QStringLiteral("PLANUBR"), QStringLiteral("PLANUBRND"), QStringLiteral("PLANR_2")};
    case TStanDSums::Execution: return {QStringLiteral("WARTOSC")};
    }
    return {};
}

void TStanDGrid::SetPlainStatement(const TStanDStatement& statement)
{
    SetSql(statement.text);
    for (auto it = statement.params.cbegin(); it != statement.params.cend(); ++it) SetParam(it.key(), it.value());
    shape_.plain = true;
    pending_.reset();
}

void TStanDGrid::SetKeyStatement(const TStanDStatement& statement, const TStanDOptions& options, TStanDSums sums, const QDate& dataUod)
{
    SetSql(statement.text);
    for (auto it = statement.params.cbegin(); it != statement.params.cend(); ++it) SetParam(it.key(), it.value());
    shape_ = {options, sums, dataUod, false};
    pending_.reset();
}

void TStanDGrid::OpenChangedRowsOf(const TStanDGrid& grid)
{
    SetSql(QString());
    shape_ = {grid.shape_.options, TStanDSums::Change, grid.shape_.dataUod, false};
    changesOf_ = &grid;
    struct TReset {
        const TStanDGrid*& p;
        ~TReset() { p = nullptr; }
    } reset{changesOf_};
    Open();
}

void TStanDGrid::OpenTotalsOf(const TStanDGrid& grid, const QStringList& names, const QList<bool>& zero)
{
    SetSql(QString());
    shape_.plain = false;
    totalsOf_ = &grid;
    totalNames_ = names;
    totalZero_ = zero;
    struct TReset {
        const TStanDGrid*& p;
        ~TReset() { p = nullptr; }
    } reset{totalsOf_};
    Open();
}

void TStanDGrid::OpenColumnTotalOf(const data::DataSet& grid, const QString& field, const QString& name)
{
    SetSql(QString());
    shape_.plain = false;
    columnOf_ = &grid;
    columnField_ = field;
    columnName_ = name;
    struct TReset {
        const data::DataSet*& p;
        ~TReset() { p = nullptr; }
    } reset{columnOf_};
    Open();
}

// Reads the statement's rows into `rows`, their texts into `texts`; gives the number of sums.
int TStanDGrid::fetch(const std::shared_ptr<TTexts>& shared, TRows& rows, const std::vector<int>& kinds)
{
    TTexts& texts = *shared;
    db::Connection& conn = Connection();
    const TStanDOptions& o = shape_.options;
    // The task versions valid at the date by task (the latest where two are, as the statements
    // join it) and by version; the units.
    struct TTaskVersion {
        qint64 version;
        TName name;
    };
    std::unordered_map<qint64, TTaskVersion> taskVersions;
    std::unordered_map<qint64, TName> versions;
    auto versionKey = [](qint64 task, qint64 version) { return (task << 32) ^ (version & 0xffffffff); };
    if (o.Level(skZadanie)) {
        db::Statement st(conn, QStringLiteral("SELECT ID_ZADANIA, ID_ZHIST, KOD_Z, NAZWA FROM PB_ZADANIA"
                                              " WHERE CAST(:D AS DATE) BETWEEN DATAH_OD AND DATAH_DO AND ID_UCHWALY>=0"));
        st.bind(QStringLiteral("D"), shape_.dataUod);
        st.execute();
        while (st.next()) {
            const TName n{texts.read(st, 2), texts.read(st, 3)};
            const qint64 task = st.intValue(0), version = st.intValue(1);
            const auto [it, fresh] = taskVersions.try_emplace(task, TTaskVersion{version, n});
            if (!fresh && version > it->second.version) it->second = {version, n};
            versions[versionKey(task, version)] = n;
        }
    }
    std::unordered_map<qint64, TName> units;
    if (o.Level(skJB)) {
        db::Statement st(conn, QStringLiteral("SELECT ID_JB, KOD_JB, NAZWA FROM PB_S_JB"));
        st.execute();
        while (st.next()) units[st.intValue(0)] = {texts.read(st, 1), texts.read(st, 2)};
    }

    db::Statement st(conn, Sql());
    data::BindQueryParams(*this, st);
    st.execute();

    struct TLevelColumns {
        TKeyColumn first, second;
        int id = -1, version = -1;
    };
    std::vector<TLevelColumns> columns(kinds.size());
    auto index = [&st](const char* alias) { return st.columnIndex(QLatin1String(alias)); };
    for (size_t i = 0; i < kinds.size(); ++i) {
        TLevelColumns& c = columns[i];
        switch (kinds[i]) {
        case skDzial: c.first.column = index("K_DZIAL"); break;
        case skRozdzial: c.first.column = index("K_ROZDZIAL"); break;
        case skGrPar:
            c.first.column = index("K_GRPAR");
            c.second.column = index("K_GRPARN");
            break;
        case skPar:
            c.first.column = index("K_PAR");
            c.second.column = index("K_PAR4");
            break;
        case skZadanie:
            c.id = index("K_ZAD");
            c.version = index("K_ZHIST");
            break;
        case skJB: c.id = index("K_JB"); break;
        case skZF:
            c.first.column = index("K_ZF");
            c.second.column = index("K_ZFN");
            break;
        default: break;
        }
    }
    std::vector<int> sumColumns;
    for (const QString& f : ValueFields(shape_.sums)) sumColumns.push_back(st.columnIndex(f));
    const int hidden = st.columnIndex(QStringLiteral("H_ROKB1"));
    if (hidden >= 0) sumColumns.push_back(hidden);
    const int sumCount = int(sumColumns.size());

    rows.shape(2 * int(kinds.size()), sumCount);
    std::vector<TWord> buffer(rows.stride(), 0);
    TWord* const row = buffer.data();
    // A statement of two documents: the rows of this grid's and of the partner's.
    const int documentColumn = st.columnIndex(QStringLiteral("K_PWYK"));
    TRows partnerRows;
    partnerRows.shape(2 * int(kinds.size()), sumCount);
    qint64 document = 0;
    TRowSums own(rows, sumCount), partners(partnerRows, sumCount);
    auto keep = [&](const TWord* r) {
        if (documentColumn < 0) {
            own.add(r);
            return;
        }
        if (document == shape_.document) own.add(r);
        if (partner_ && document == partner_->shape_.document) partners.add(r);
    };
    while (st.next()) {
        if (documentColumn >= 0) document = st.isNull(documentColumn) ? 0 : st.intValue(documentColumn);
        for (int i = 0; i < sumCount; ++i) {
            const int c = sumColumns[size_t(i)];
            if (st.isNull(c)) rows.setNull(row, i);
            else rows.setSum(row, i, st.doubleValue(c));
        }
        for (size_t i = 0; i < kinds.size(); ++i) {
            TLevelColumns& c = columns[i];
            TWord& a = row[2 * i];
            TWord& b = row[2 * i + 1];
            switch (kinds[i]) {
            case skZadanie:
                a = b = kNull;
                if (st.isNull(c.id)) break;
                if (c.version < 0) {
                    const auto it = taskVersions.find(st.intValue(c.id));
                    if (it != taskVersions.end()) a = it->second.name.code, b = it->second.name.name;
                } else if (!st.isNull(c.version)) {
                    const auto it = versions.find(versionKey(st.intValue(c.id), st.intValue(c.version)));
                    if (it != versions.end()) a = it->second.code, b = it->second.name;
                }
                break;
            case skJB: {
                a = b = kNull;
                if (st.isNull(c.id)) break;
                const auto it = units.find(st.intValue(c.id));
                if (it != units.end()) a = it->second.code, b = it->second.name;
                break;
            }
            default:
                a = c.first.read(texts, st);
                b = c.second.column >= 0 ? c.second.read(texts, st) : kNull;
                break;
            }
        }
        keep(row);
    }
    if (partner_ && documentColumn >= 0) {
        partner_->pending_ = std::make_shared<TPending>(TPending{shared, std::move(partnerRows)});
    }
    return sumCount;
}


void TStanDGrid::addUnmetDocumentRows(const TStanDGrid& document, TTexts& texts, TRows& rows, const std::vector<int>& kinds, int sumCount) const
{
    const std::shared_ptr<const TCodeIndex> codes = document.codes();
    if (!codes || codes->keys.keys.empty()) return;
    const std::vector<std::pair<size_t, size_t>> codeCells = codeCellsOf(kinds);
    // The document's number of each of our texts (looked up once each), kAbsent where it lacks it.
    std::vector<int> numberOf(texts.shown.size(), kUnknown);
    auto number = [&](int id) {
        if (size_t(id) >= numberOf.size()) numberOf.resize(texts.shown.size(), kUnknown);
        int& n = numberOf[size_t(id)];
        if (n == kUnknown) n = codes->texts.value(texts.shown[size_t(id)].toString().trimmed(), kAbsent);
        return n;
    };
    // The document's rows the plan's rows meet.
    std::vector<char> met(codes->keys.keys.size(), 0);
    size_t metCount = 0;
    TCodeKey key;
    for (size_t k = 0; k < rows.size() && metCount < met.size(); ++k) {
        const TWord* r = rows[k];
        key.fill(-1);
        bool held = true;
        for (const auto& [cell, slot] : codeCells) {
            if (r[cell] == kNull) continue;
            const int n = number(r[cell]);
            if (n == kAbsent) {
                held = false;
                break;
            }
            key[slot] = n;
        }
        if (!held) continue;
        const int c = codes->classifications.find(TCodeIndex::classificationOf(key));
        if (c < 0) continue;
        const int found = codes->keys.find(TCodeIndex::keyOf(c, key));
        if (found >= 0 && !met[size_t(found)]) {
            met[size_t(found)] = 1;
            ++metCount;
        }
    }
    if (metCount == met.size()) return;
    // Each row the plan does not meet, with its texts as the document holds them.
    std::vector<QString> textOf(size_t(codes->texts.size()));
    for (auto it = codes->texts.cbegin(); it != codes->texts.cend(); ++it) textOf[size_t(it.value())] = it.key();
    std::vector<int> ours(textOf.size(), kUnknown);
    std::vector<TWord> buffer(rows.stride(), 0);
    TWord* const row = buffer.data();
    for (int i = 0; i < sumCount; ++i) rows.setNull(row, i);
    for (size_t n = 0; n < met.size(); ++n) {
        if (met[n]) continue;
        const auto& k = codes->keys.keys[n];
        const auto& classification = codes->classifications.keys[size_t(k[0])];
        TCodeKey full;
        std::copy(classification.begin(), classification.end(), full.begin());
        std::copy(k.begin() + 1, k.end(), full.begin() + kClassificationSlots);
        for (size_t cell = 0; cell < rows.cells(); ++cell) row[cell] = kNull;
        for (const auto& [cell, slot] : codeCells) {
            const int t = full[slot];
            if (t < 0) continue;
            int& id = ours[size_t(t)];
            if (id == kUnknown) id = texts.addShown(QByteArrayView(text::encodeWin1250Lossy(textOf[size_t(t)])), QVariant(textOf[size_t(t)]));
            row[cell] = id;
        }
        rows.push(row);
    }
}

void TStanDGrid::doClose()
{
    codes_.reset();
    QueryDataSet::doClose();
}

void TStanDGrid::doOpen()
{
    codes_.reset();
    if (columnOf_) {
        std::vector<QVariant> v(static_cast<size_t>(FieldCount()));
        const int from = columnOf_->FieldByName(columnField_).Index();
        double total = 0;
        bool has = false;
        for (int r = 0; r < columnOf_->RecordCount(); ++r) {
            const QVariant value = columnOf_->ValueAt(r, from);
            if (value.isNull()) continue;
            total += value.toDouble();
            has = true;
        }
        if (has) v[size_t(FieldByName(columnName_).Index())] = total;
        addLoadedRow(v);
        return;
    }
    if (totalsOf_) {
        std::vector<QVariant> v(static_cast<size_t>(FieldCount()));
        for (int i = 0; i < totalNames_.size(); ++i) {
            if (totalNames_[i].isEmpty()) continue;
            const int f = FieldByName(totalNames_[i]).Index();
            if (i < totalZero_.size() && totalZero_[i]) v[size_t(f)] = 0.0;
            else if (totalsOf_->totalHas_[size_t(i)]) v[size_t(f)] = totalsOf_->total_[size_t(i)];
        }
        addLoadedRow(v);
        return;
    }
    if (shape_.plain) {
        QueryDataSet::doOpen();
        return;
    }
    if (changesOf_) {
        const int change = changesOf_->FieldByName("WARTOSC").Index(), plan = changesOf_->FieldByName("WPLAN").Index();
        const int toChange = FieldByName("WARTOSC").Index(), toPlan = FieldByName("WPLAN").Index();
        std::vector<QVariant> v(static_cast<size_t>(FieldCount()));
        for (int r = 0; r < changesOf_->RecordCount(); ++r) {
            const QVariant w = changesOf_->ValueAt(r, change);
            if (w.isNull() || w.toDouble() == 0) continue;
            v[size_t(toChange)] = w;
            v[size_t(toPlan)] = changesOf_->ValueAt(r, plan);
            addLoadedRow(v);
        }
        return;
    }
    if (Sql().trimmed().isEmpty()) throw data::DataError(QStringLiteral("%1: brak treści zapytania.").arg(Name));
    const TStanDOptions& o = shape_.options;
    const TStanDSums sums = shape_.sums;
    // The levels by position, each with two cells.
    const std::vector<int> kinds = levelKinds(o);
    const int width = 2 * int(kinds.size());
    const QStringList valueNames = ValueFields(sums);
    std::shared_ptr<TTexts> sharedTexts;
    TRows rows;
    int sumCount = 0;
    if (const std::shared_ptr<TPending> pending = std::exchange(pending_, nullptr)) {
        sharedTexts = pending->texts;
        rows = std::move(pending->rows);
        sumCount = int(valueNames.size());
    } else {
        sharedTexts = std::make_shared<TTexts>();
        sumCount = fetch(sharedTexts, rows, kinds);
    }
    TTexts& texts = *sharedTexts;
    // The execution documents' rows stand in the plan's grid also where no plan row shows their
    // keys (a unit's document row of a paragraph the year's plan does not hold).
    if (sums == TStanDSums::Budget)
        for (const TStanDGrid* document : shape_.executions)
            if (document) addUnmetDocumentRows(*document, texts, rows, kinds, sumCount);

    total_.fill(0);
    totalHas_.fill(false);
    // The engine's order of the shown keys; equal keys make one row.
    const std::vector<int> rank = texts.ranks();
    for (size_t k = 0; k < rows.size(); ++k) {
        TWord* r = rows[k];
        for (int i = 0; i < sumCount && i < int(total_.size()); ++i)
            if (rows.has(r, i)) {
                total_[size_t(i)] += rows.sum(r, i);
                totalHas_[size_t(i)] = true;
            }
        for (int i = 0; i < width; ++i)
            if (r[i] != kNull) r[i] = rank[size_t(r[i])];
    }
    auto compare = [width](const TWord* a, const TWord* b) {
        for (int i = 0; i < width; ++i)
            if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        return 0;
    };
    const size_t rowBytes = rows.stride() * sizeof(TWord);
    // The rows are put in that order in place, so that the merge and the fill below read them one
    // after another (a county's grid is far larger than the caches).
    {
        std::vector<std::uint32_t> order(rows.size());
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(),
                         [&rows, &compare](std::uint32_t a, std::uint32_t b) { return compare(rows[a], rows[b]) < 0; });
        // Each cycle of the permutation moves its rows once; a place done points at itself.
        std::vector<TWord> first(rows.stride());
        for (std::uint32_t i = 0; i < order.size(); ++i) {
            if (order[i] == i) continue;
            std::memcpy(first.data(), rows[i], rowBytes);
            std::uint32_t at = i;
            while (order[at] != i) {
                const std::uint32_t from = order[at];
                std::memcpy(rows[at], rows[from], rowBytes);
                order[at] = at;
                at = from;
            }
            std::memcpy(rows[at], first.data(), rowBytes);
            order[at] = at;
        }
    }
    size_t mergedCount = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
        if (mergedCount > 0 && compare(rows[mergedCount - 1], rows[k]) == 0) {
            TWord* into = rows[mergedCount - 1];
            const TWord* r = rows[k];
            for (int i = 0; i < sumCount; ++i)
                if (rows.has(r, i)) rows.setSum(into, i, rows.sum(into, i) + rows.sum(r, i));
            continue;
        }
        if (mergedCount != k) std::memcpy(rows[mergedCount], rows[k], rowBytes);
        ++mergedCount;
    }
    rows.truncate(mergedCount);
    // Without levels the statement gives its one row, which the HAVING below may drop.
    auto kept = [&](const TWord* r) {
        switch (sums) {
        case TStanDSums::Change:
            if (o.zmienione) return nonZero(rows, r, 0);
            if (o.hideZero) return notBothZero(rows, r, 0, 1);
            return true;
        case TStanDSums::Budget:
            // Zero in every plan the row shows (the columns not chosen are null) and in the year
            // before (its sum the last).
            if (!o.hideZero) return true;
            for (int i = 0; i < sumCount; ++i)
                if (isZero(rows, r, i) == TTruth::False) return true;
            return false;
        case TStanDSums::Execution: return true;
        }
        return true;
    };

    // The shown texts by rank.
    std::vector<const QVariant*> shown(texts.shown.size());
    for (size_t i = 0; i < rank.size(); ++i) shown[size_t(rank[i])] = &texts.shown[i];
    std::vector<std::array<int, 2>> fieldOf(kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i)
        for (int j = 0; j < 2; ++j) {
            const char* f = kFieldNames[kinds[i]][j];
            data::Field* field = f ? FindField(QString::fromLatin1(f)) : nullptr;
            fieldOf[i][size_t(j)] = field ? field->Index() : -1;
        }
    std::vector<int> valueFields;
    for (const QString& f : valueNames) {
        data::Field* field = FindField(f);
        valueFields.push_back(field ? field->Index() : -1);
    }
    const QVariant noSource(QStringLiteral("brak źródła"));

    const std::vector<std::pair<size_t, size_t>> codeCells = codeCellsOf(kinds);
    // The key of a row, its texts' numbers given by `number` (by rank); false when a text is absent.
    auto keyOf = [&codeCells](const TWord* r, auto&& number, TCodeKey& key) {
        key.fill(-1);
        for (const auto& [cell, slot] : codeCells) {
            const int c = r[cell];
            if (c == kNull) continue;
            const int n = number(c);
            if (n == kAbsent) return false;
            key[slot] = n;
        }
        return true;
    };
    std::shared_ptr<TCodeIndex> index;
    std::vector<int> numberOfRank;
    if (sums == TStanDSums::Execution) {
        index = std::make_shared<TCodeIndex>();
        numberOfRank.assign(shown.size(), kUnknown);
    }
    auto ownNumber = [&](int rank) {
        int& n = numberOfRank[size_t(rank)];
        if (n != kUnknown) return n;
        const QString text = shown[size_t(rank)]->toString().trimmed();
        const auto it = index->texts.constFind(text);
        n = it != index->texts.cend() ? *it : *index->texts.insert(text, int(index->texts.size()));
        return n;
    };
    // The execution fields and, per document, its texts' numbers by this grid's ranks.
    struct TExecution {
        int field = -1;
        std::shared_ptr<const TCodeIndex> codes;
        std::vector<int> numberOfRank;
        TCodeIndex::TCursor at;  // where the row before found its key
    };
    std::vector<TExecution> executions;
    for (int j = 0; j < executionFields_.size() && j < int(shape_.executions.size()); ++j) {
        const data::Field* field = FindField(executionFields_[j]);
        if (!field) continue;
        const TStanDGrid* document = shape_.executions[size_t(j)];
        std::shared_ptr<const TCodeIndex> codes = document ? document->codes() : nullptr;
        const bool found = codes != nullptr;
        executions.push_back({field->Index(), std::move(codes), found ? std::vector<int>(shown.size(), kUnknown) : std::vector<int>(), {}});
    }
    TCodeKey key;
    // The rows go straight into the packed store: each shown text by the number its column gives it,
    // asked once per text, the amounts by value.
    const size_t fieldCount = size_t(FieldCount());
    data::PackedRows packed{int(fieldCount)};
    packed.reserve(rows.size());
    std::vector<const QVariant*> cells(fieldCount, nullptr);
    std::vector<std::uint32_t> numbers(fieldCount, 0);
    std::vector<QVariant> amounts(fieldCount);
    constexpr std::uint32_t kNotAsked = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::array<std::vector<std::uint32_t>, 2>> numberOf(kinds.size());
    auto textNumber = [&packed](std::vector<std::uint32_t>& known, size_t at, int field, const QVariant& text) {
        std::uint32_t& n = known[at];
        if (n == kNotAsked) n = text.typeId() == QMetaType::QString ? packed.textNumberOf(field, text.toString()) : 0;
        return n;
    };
    std::vector<std::uint32_t> noSourceNumber(1, kNotAsked);
    // The amounts a column shows: a sum the statement gave null (a source row without an amount,
    // a row of an execution document alone) shows as 0 in each column of the mode that is shown.
    std::vector<char> shownColumn(valueFields.size(), sums != TStanDSums::Execution);
    if (sums == TStanDSums::Budget && shownColumn.size() >= 4) {
        shownColumn[1] = o.plan1;
        shownColumn[2] = o.planPoZ;
        shownColumn[3] = o.plan2;
    }
    std::vector<double> executionAmounts(executions.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        if (rows.startsBlock(k)) rows.releaseBefore(k);
        const TWord* r = rows[k];
        // The documents' amounts of the row: a row zero in every plan but not in a document is
        // not a zero position.
        bool executionHeld = false;
        for (size_t e = 0; e < executions.size(); ++e) {
            TExecution& x = executions[e];
            double amount = 0.0;
            auto number = [&x, &shown](int rank) {
                int& n = x.numberOfRank[size_t(rank)];
                if (n == kUnknown) n = x.codes->texts.value(shown[size_t(rank)]->toString().trimmed(), kAbsent);
                return n;
            };
            if (x.codes && keyOf(r, number, key)) {
                if (const double* found = x.codes->findFrom(key, x.at)) amount = *found;
            }
            executionAmounts[e] = amount;
            executionHeld = executionHeld || amount != 0;
        }
        if (!kept(r) && !executionHeld) continue;
        if (index && keyOf(r, ownNumber, key)) index->add(key, rows.has(r, 0) ? rows.sum(r, 0) : 0.0);
        std::fill(cells.begin(), cells.end(), nullptr);
        std::fill(numbers.begin(), numbers.end(), 0);
        for (size_t i = 0; i < kinds.size(); ++i)
            for (int j = 0; j < 2; ++j) {
                const int f = fieldOf[i][size_t(j)];
                if (f < 0) continue;
                const int c = r[2 * i + size_t(j)];
                if (c != kNull) {
                    std::vector<std::uint32_t>& known = numberOf[i][size_t(j)];
                    if (known.empty()) known.assign(shown.size(), kNotAsked);
                    cells[size_t(f)] = shown[size_t(c)];
                    numbers[size_t(f)] = textNumber(known, size_t(c), f, *shown[size_t(c)]);
                } else if (kinds[i] == skZF && j == 0) {
                    cells[size_t(f)] = &noSource;
                    numbers[size_t(f)] = textNumber(noSourceNumber, 0, f, noSource);
                }
            }
        for (size_t i = 0; i < valueFields.size(); ++i) {
            if (valueFields[i] < 0) continue;
            if (rows.has(r, int(i))) amounts[size_t(valueFields[i])] = rows.sum(r, int(i));
            else if (shownColumn[i]) amounts[size_t(valueFields[i])] = 0.0;
            else continue;
            cells[size_t(valueFields[i])] = &amounts[size_t(valueFields[i])];
        }
        for (size_t e = 0; e < executions.size(); ++e) {
            const int field = executions[e].field;
            amounts[size_t(field)] = executionAmounts[e];
            cells[size_t(field)] = &amounts[size_t(field)];
        }
        packed.add(cells.data(), numbers.data(), fieldCount);
    }
    // The fetched rows are all in the store now: their room goes back before the dataset takes it.
    rows.clear();
    executions.clear();
    if (!adoptPackedRows(packed)) {
        // A dataset that keeps its rows as they are takes them one by one.
        std::vector<QVariant> v(fieldCount);
        for (size_t row = 0; row < packed.size(); ++row) {
            for (size_t f = 0; f < fieldCount; ++f) v[f] = packed.get(row, int(f));
            addLoadedRow(v);
        }
    }
    codes_ = std::move(index);
}

}  // namespace tarvo::analysis
