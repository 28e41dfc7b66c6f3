/*
 * Answers a grouped query by summing in memory instead of leaving the joins and ordering to the
 * database. SetReading stores a narrow statement of codes, ids and amounts; doOpen first reads the
 * small lookup tables the ticked levels need, then turns each narrow row into one small integer
 * per level and sums the amounts of equal combinations. Those integers index a TLevelValues per
 * level, which holds the values to show and the keys to order them by. Once all rows are summed,
 * the integers are replaced by ranks, the rows are sorted and loaded into the dataset. SetReading
 * therefore has to precede opening.
 */
#include "analysis/history/HistPGrid.h"

#include "analysis/crosssection/GridRows.h"
#include "platform/data/DataError.h"
#include "platform/data/QueryParams.h"

#include <array>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarvo::analysis {

using namespace stand_grid;

namespace {

// A text appended to an ordering key: null first, then its bytes without the blanks at the end
// (the engine compares texts padded with blanks).
void appendText(std::string& key, const db::Statement& st, int c)
{
    // A column the statement does not have counts as null. The marker 1 for null is below the
    // marker 2 for a value, which puts nulls first.
    if (c < 0 || st.isNull(c)) {
        key += '\x01';
        return;
    }
    // Blanks at the end are cut, so "601 " and "601" give one key and become one value.
    QByteArrayView b = st.textBytes(c);
    while (!b.isEmpty() && b.back() == ' ') b.chop(1);
    key += '\x02';
    key.append(b.data(), size_t(b.size()));
    // The closing zero byte keeps the columns of a joined key apart and puts a shorter text before
    // a longer one that begins with it: "60" followed by "1" must not equal "601" followed by an
    // empty text.
    key += '\0';
}

// A column of a small table appended to an ordering key: texts as above, dates and whole numbers
// by value.
void appendValue(std::string& key, const db::Statement& st, int c)
{
    if (st.isNull(c)) {
        key += '\x01';
        return;
    }
    const QVariant v = st.value(c);
    if (v.typeId() == QMetaType::QString) {
        appendText(key, st, c);
        return;
    }
    // A date becomes its Julian day number, so dates and whole numbers share the encoding below.
    const qint64 n = v.typeId() == QMetaType::QDate ? v.toDate().toJulianDay() : v.toLongLong();
    // Flipping the sign bit makes signed order agree with unsigned order: -1 becomes 7F FF..., 0
    // becomes 80 00... and 1 becomes 80 00...01.
    const std::uint64_t u = std::uint64_t(n) ^ (std::uint64_t(1) << 63);
    key += '\x02';
    // The highest byte goes first, so that comparing the keys byte by byte compares the numbers.
    // The length is always eight bytes, and no closing byte is needed.
    for (int b = 7; b >= 0; --b) key += char((u >> (8 * b)) & 0xff);
}

// The values a level shows (one or more columns), each once: its ordering key and the values.
struct TLevelValues {
    // The id of a value is its index in both `keys` and `shown`. `keys` points at the strings
    // inside this map, whose addresses survive a rehash; copying the struct would leave the copy
    // pointing into the original.
    std::unordered_map<std::string, int> ids;
    std::vector<const std::string*> keys;
    std::vector<std::vector<QVariant>> shown;

    template <class Shown>
    int add(const std::string& key, Shown&& make)
    {
        // `make` runs for a new key alone, so the shown values are built once and a repeated key
        // keeps those of its first appearance.
        if (const auto it = ids.find(key); it != ids.end()) return it->second;
        const auto it = ids.emplace(key, int(keys.size())).first;
        keys.push_back(&it->first);
        shown.push_back(make());
        return it->second;
    }
    // The missing value of `columns` columns (every one null).
    int none(int columns)
    {
        // The key is one null marker a column, the same that appendText and appendValue build when
        // every column is null, so a row with all nulls and a missing row share one value.
        return add(std::string(size_t(columns), '\x01'), [columns] { return std::vector<QVariant>(size_t(columns)); });
    }
    // Each value's place in the engine's order.
    std::vector<int> ranks() const
    {
        // Turns ids into places. With ids 0 null, 1 "801", 2 "010" and 3 "600", the sorted `order`
        // is 0, 2, 3, 1, and `rank` becomes 0, 3, 1, 2: "801" comes last.
        std::vector<int> order(keys.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [this](int a, int b) { return *keys[size_t(a)] < *keys[size_t(b)]; });
        std::vector<int> rank(keys.size());
        for (size_t i = 0; i < order.size(); ++i) rank[size_t(order[i])] = int(i);
        return rank;
    }
};

// The fields each level fills.
const std::array<std::vector<const char*>, hlCount> kLevelFields = {{{"KOD_GRPAR", "NAZWA_GRPAR"},
                                                                     {"PAR", "PAR4"},
                                                                     {"DATA_U", "NR_U", "KOLEJ_U", "TYPSPR", "PODTYP"},
                                                                     {"DZIAL"},
                                                                     {"ROZDZIAL"},
                                                                     {"KOD_Z", "NAZWA_Z"},
                                                                     {"KOD_JB"},
                                                                     {"KOD_ZRFIN", "NAZWA_ZF"}}};

// Runs a statement with its own parameters and hands `each` the statement standing on every row in
// turn; values must be taken out before `each` returns.
template <class Each>
void readAll(db::Connection& conn, const THistStatement& s, Each&& each)
{
    db::Statement st(conn, s.text);
    st.bindAll(s.params);
    st.execute();
    while (st.next()) each(st);
}

// A paragraph group the position may sit under: its fourth-digit rule (-1: none) and its value.
struct TCandidate {
    int rule = -1;
    int group = 0;
};

}  // namespace

void THistPGrid::SetReading(const THistStatement& narrow, const THistStatement& shown, const THistContext& ctx,
                            const THistOptions& options)
{
    // The narrow statement is the one that runs; of `shown` just the parameters are taken. Those
    // of the narrow statement are set second, so its value stands where both have the name.
    SetSql(narrow.text);
    for (auto it = shown.params.cbegin(); it != shown.params.cend(); ++it) SetParam(it.key(), it.value());
    for (auto it = narrow.params.cbegin(); it != narrow.params.cend(); ++it) SetParam(it.key(), it.value());
    ctx_ = ctx;
    options_ = options;
}

// The order of the phases matters. The lookups must be filled before the main statement is read,
// as its rows store their ids; ranks can be made only after the last row, because sections,
// chapters and paragraphs add values while reading.
void THistPGrid::doOpen()
{
    if (Sql().trimmed().isEmpty()) throw data::DataError(QStringLiteral("%1: brak treści zapytania.").arg(Name));
    db::Connection& conn = Connection();
    const THistOptions& o = options_;
    // The ticked levels in their order, each a cell of the summed rows.
    std::vector<THistLevel> levels;
    for (THistLevel l : HistLevelOrder(o.parFirst))
        if (o.levels[l]) levels.push_back(l);
    // Maps a level to its cell in a summed row. An unticked level keeps -1, so each use below is
    // guarded by o.levels.
    std::array<int, hlCount> cellOf;
    cellOf.fill(-1);
    for (size_t i = 0; i < levels.size(); ++i) cellOf[levels[i]] = int(i);
    std::array<TLevelValues, hlCount> values;
    std::array<int, hlCount> none{};
    // Added before anything else, the missing value has id 0 in every ticked level. The field
    // count must match the number of columns in that level's keys.
    for (THistLevel l : levels) none[l] = values[l].none(int(kLevelFields[l].size()));
    std::string key;

    // The plans: their resolution and unit.
    struct TPlan {
        int resolution, unit;
    };
    std::unordered_map<qint64, TPlan> plans;
    if (o.levels[hlUchwala] || o.levels[hlJB])
        readAll(conn, HistPlanNames(ctx_, o), [&](const db::Statement& st) {
            // A level that is not ticked keeps the missing value's id, which nothing reads later.
            TPlan p{none[hlUchwala], none[hlJB]};
            if (o.levels[hlUchwala]) {
                key.clear();
                // Columns 1 to 5 follow the order of the level's fields, so resolutions sort by
                // date first, then number and the rest; column 0 is the plan's id and column 6 the
                // unit's code.
                for (int c = 1; c <= 5; ++c) appendValue(key, st, c);
                p.resolution = values[hlUchwala].add(key, [&st] {
                    std::vector<QVariant> v;
                    for (int c = 1; c <= 5; ++c) v.push_back(st.value(c));
                    return v;
                });
            }
            if (o.levels[hlJB]) {
                key.clear();
                appendValue(key, st, 6);
                p.unit = values[hlJB].add(key, [&st] { return std::vector<QVariant>{st.value(6)}; });
            }
            plans[st.intValue(0)] = p;
        });
    // The task versions valid at the day after the resolution, and each task's latest of them.
    auto versionKey = [](qint64 task, qint64 version) { return (task << 32) ^ (version & 0xffffffff); };
    // Keyed by task and version in one number, the task in the upper 32 bits: task 3 with version
    // 7 gives 3 * 4294967296 + 7 = 12884901895. Both ids have to fit 32 bits to stay distinct.
    std::unordered_map<qint64, int> tasks;
    std::unordered_map<qint64, std::pair<qint64, int>> latest;  // task: its version and value
    if (o.levels[hlZadanie]) {
        THistStatement s{QStringLiteral("SELECT ID_ZADANIA, ID_ZHIST, KOD_Z, NAZWA FROM PB_ZADANIA"
                                        " WHERE CAST(:D AS DATE) BETWEEN DATAH_OD AND DATAH_DO AND ID_UCHWALY>=0"),
                         {{QStringLiteral("D"), ctx_.dataUod}}};
        readAll(conn, s, [&](const db::Statement& st) {
            key.clear();
            appendValue(key, st, 2);
            appendValue(key, st, 3);
            const int value = values[hlZadanie].add(key, [&st] { return std::vector<QVariant>{st.value(2), st.value(3)}; });
            tasks[versionKey(st.intValue(0), st.intValue(1))] = value;
            // The highest ID_ZHIST counts as the latest, whatever order the rows come in: versions
            // 5, 9, 7 leave 9.
            const auto [at, fresh] = latest.try_emplace(st.intValue(0), st.intValue(1), value);
            if (!fresh && st.intValue(1) > at->second.first) at->second = {st.intValue(1), value};
        });
    }
    std::unordered_map<qint64, int> sources;
    if (o.levels[hlZF])
        readAll(conn, {QStringLiteral("SELECT ID_ZRFIN, KOD_ZRFIN, NAZWA FROM PB_S_ZRFIN"), {}}, [&](const db::Statement& st) {
            key.clear();
            appendValue(key, st, 1);
            appendValue(key, st, 2);
            sources[st.intValue(0)] = values[hlZF].add(key, [&st] { return std::vector<QVariant>{st.value(1), st.value(2)}; });
        });
    // Each paragraph's groups, the narrowest first.
    std::unordered_map<std::string, std::vector<TCandidate>> candidates;
    // Groups are appended in the order the statement delivers them, and the first that fits wins
    // below, so that order decides which group a paragraph gets.
    if (o.levels[hlGrPar])
        readAll(conn, HistGroupCandidates(ctx_.dataU, o.flow, o.groups), [&](const db::Statement& st) {
            // A row without a paragraph code could match no position, since positions with a null
            // paragraph are not looked up.
            if (st.isNull(0)) return;
            QByteArrayView par = st.textBytes(0);
            while (!par.isEmpty() && par.back() == ' ') par.chop(1);
            key.clear();
            // Only the group's code and name make the key, so a group listed for many paragraphs
            // is still one value.
            appendValue(key, st, 2);
            appendValue(key, st, 3);
            const int group = values[hlGrPar].add(key, [&st] { return std::vector<QVariant>{st.value(2), st.value(3)}; });
            candidates[std::string(par.data(), size_t(par.size()))].push_back({st.isNull(1) ? -1 : int(st.intValue(1)), group});
        });

    db::Statement st(conn, Sql());
    data::BindQueryParams(*this, st);
    st.execute();
    auto column = [&st](const char* name) { return st.columnIndex(QLatin1String(name)); };
    const int cPlan = column("K_PLAN"), cPar = column("K_PAR"), cPar4 = column("K_PAR4"), cDzial = column("K_DZIAL"),
              cRozdzial = column("K_ROZDZIAL"), cZad = column("K_ZAD"), cZhist = column("K_ZHIST"), cZf = column("K_ZF"),
              cAmount = column("WARTOSC");
    TRows rows;
    rows.shape(int(levels.size()), 1);
    TRowSums sums(rows, 1);
    // One buffer serves all rows. This works because each ticked level's cell and the amount are
    // written anew on every row.
    std::vector<TWord> buffer(rows.stride(), 0);
    TWord* const row = buffer.data();
    // The paragraph and its fourth digit give the paragraph level and the group: found once per
    // pair of codes.
    struct TParagraph {
        int paragraph, group;
    };
    std::unordered_map<std::string, TParagraph> paragraphs;
    // Starts empty, which no real key is: even two nulls give two bytes. The first row therefore
    // always does the lookup.
    std::string lastParagraph;
    TParagraph last{-1, -1};
    // Makes the value straight from the current row's code, for levels that need no lookup table.
    auto textLevel = [&](THistLevel l, int c) {
        key.clear();
        appendText(key, st, c);
        return values[l].add(key, [&st, c] { return std::vector<QVariant>{st.value(c)}; });
    };
    while (st.next()) {
        if (o.levels[hlGrPar] || o.levels[hlParagraf]) {
            key.clear();
            appendText(key, st, cPar);
            appendText(key, st, cPar4);
            // Neighbouring rows often repeat the pair of codes; comparing with the last key then
            // saves the hash lookup.
            if (key != lastParagraph) {
                auto it = paragraphs.find(key);
                if (it == paragraphs.end()) {
                    TParagraph p{none[hlParagraf], none[hlGrPar]};
                    if (o.levels[hlParagraf]) p.paragraph = values[hlParagraf].add(key, [&st, cPar, cPar4] {
                        return std::vector<QVariant>{st.value(cPar), st.value(cPar4)};
                    });
                    if (o.levels[hlGrPar] && !st.isNull(cPar)) {
                        // Cut like the candidates' codes above; otherwise a padded code would not
                        // find its groups.
                        QByteArrayView par = st.textBytes(cPar);
                        while (!par.isEmpty() && par.back() == ' ') par.chop(1);
                        std::string digit;
                        // A null fourth digit is passed on as nullptr, which keeps it distinct
                        // from an empty one.
                        if (!st.isNull(cPar4)) digit.assign(st.textBytes(cPar4).data(), size_t(st.textBytes(cPar4).size()));
                        const auto c = candidates.find(std::string(par.data(), size_t(par.size())));
                        if (c != candidates.end())
                            for (const TCandidate& g : c->second)
                                if (GroupTakesDigit(g.rule, st.isNull(cPar4) ? nullptr : &digit)) {
                                    // The search stops at the first group that takes the digit;
                                    // when none does, the position stays under the missing group.
                                    p.group = g.group;
                                    break;
                                }
                    }
                    it = paragraphs.emplace(key, p).first;
                }
                lastParagraph = key;
                last = it->second;
            }
            if (o.levels[hlParagraf]) row[cellOf[hlParagraf]] = last.paragraph;
            if (o.levels[hlGrPar]) row[cellOf[hlGrPar]] = last.group;
        }
        if (o.levels[hlUchwala] || o.levels[hlJB]) {
            const auto p = plans.find(st.intValue(cPlan));
            // A plan the lookup did not return falls under the missing value, so its amount still
            // counts in the sums.
            if (o.levels[hlUchwala]) row[cellOf[hlUchwala]] = p != plans.end() ? p->second.resolution : none[hlUchwala];
            if (o.levels[hlJB]) row[cellOf[hlJB]] = p != plans.end() ? p->second.unit : none[hlJB];
        }
        if (o.levels[hlDzial]) row[cellOf[hlDzial]] = textLevel(hlDzial, cDzial);
        if (o.levels[hlRozdzial]) row[cellOf[hlRozdzial]] = textLevel(hlRozdzial, cRozdzial);
        if (o.levels[hlZadanie]) {
            int t = none[hlZadanie];
            // A row that names a version takes exactly that one, and none if it was not valid on
            // the day; it does not fall back to the latest. The latest valid version serves just
            // the rows with a task but no version.
            if (!st.isNull(cZad) && !st.isNull(cZhist)) {
                const auto it = tasks.find(versionKey(st.intValue(cZad), st.intValue(cZhist)));
                if (it != tasks.end()) t = it->second;
            } else if (!st.isNull(cZad)) {
                const auto it = latest.find(st.intValue(cZad));
                if (it != latest.end()) t = it->second.second;
            }
            row[cellOf[hlZadanie]] = t;
        }
        if (o.levels[hlZF]) {
            // A null source and an id not in the table end in the same missing value, which is
            // shown as "brak źródła" further down.
            int s = none[hlZF];
            if (!st.isNull(cZf)) {
                const auto it = sources.find(st.intValue(cZf));
                if (it != sources.end()) s = it->second;
            }
            row[cellOf[hlZF]] = s;
        }
        if (st.isNull(cAmount)) rows.setNull(row, 0);
        else rows.setSum(row, 0, st.doubleValue(cAmount));
        sums.add(row);
    }

    // The engine's order of the levels' values.
    const size_t width = levels.size();
    // `byRank` is the inverse of `rank`: if id 1 has rank 3, byRank[3] is 1. It leads from a
    // sorted row back to the values to show.
    std::vector<std::vector<int>> rank(width), byRank(width);
    for (size_t i = 0; i < width; ++i) {
        rank[i] = values[levels[i]].ranks();
        byRank[i].resize(rank[i].size());
        for (size_t v = 0; v < rank[i].size(); ++v) byRank[i][size_t(rank[i][v])] = int(v);
    }
    // The ids are overwritten by ranks in place, so the sort compares integers and not texts. From
    // here on the cells are no longer ids, and no further row may be added to the sums.
    for (size_t k = 0; k < rows.size(); ++k) {
        TWord* r = rows[k];
        for (size_t i = 0; i < width; ++i) r[i] = rank[i][size_t(r[i])];
    }
    // Row numbers are sorted, and the rows themselves stay where they are.
    std::vector<std::uint32_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&rows, width](std::uint32_t a, std::uint32_t b) {
        const TWord* x = rows[a];
        const TWord* y = rows[b];
        // The first level that differs decides, in the order of the ticked levels; equal rows must
        // give false, as std::sort requires.
        for (size_t i = 0; i < width; ++i)
            if (x[i] != y[i]) return x[i] < y[i];
        return false;
    });

    std::vector<std::vector<int>> fields(width);
    for (size_t i = 0; i < width; ++i)
        for (const char* f : kLevelFields[levels[i]]) {
            const data::Field* field = FindField(QLatin1String(f));
            // A field the dataset does not define gets -1, and its value is left out when the row
            // is filled.
            fields[i].push_back(field ? field->Index() : -1);
        }
    const data::Field* amountField = FindField(QStringLiteral("WARTOSC"));
    const int amount = amountField ? amountField->Index() : -1;
    const QVariant noSource(QStringLiteral("brak źródła"));
    // The amounts as the engine's sum of amounts of two decimal places gives them, whatever the
    // order they were added in.
    auto exact = [](double v) { return std::fabs(v) < 1e11 ? double(std::llround(v * 10000)) / 10000 : v; };
    std::vector<QVariant> v(static_cast<size_t>(FieldCount()));
    // Fills one dataset row from a summed row. `exact` removes the traces of binary addition by
    // rounding to four places: 0.1 + 0.2 gives 0.30000000000000004, times 10000 rounds to 3000,
    // and 0.3 is shown. Amounts from 1e11 up pass unchanged.
    auto put = [&](const TWord* r) {
        // The vector is reused, so it is cleared first; fields no ticked level fills stay null.
        std::fill(v.begin(), v.end(), QVariant());
        for (size_t i = 0; i < width; ++i) {
            // Goes from the cell's rank to the id and from there to the values, whose order must
            // be that of the level's fields in kLevelFields.
            const std::vector<QVariant>& shown = values[levels[i]].shown[size_t(byRank[i][size_t(r[i])])];
            for (size_t j = 0; j < fields[i].size(); ++j)
                if (fields[i][j] >= 0) v[size_t(fields[i][j])] = shown[j];
            // Replaces the code alone; the name stays null. The row keeps its place among the
            // nulls, at the start, because the text is put in after sorting.
            if (levels[i] == hlZF && fields[i][0] >= 0 && shown[0].isNull()) v[size_t(fields[i][0])] = noSource;
        }
        // A null sum (a position without a financing row) shows as 0.
        if (amount >= 0) v[size_t(amount)] = r && rows.has(r, 0) ? exact(rows.sum(r, 0)) : 0.0;
        addLoadedRow(v);
    };
    // Without levels the sum is one row, also over no position.
    if (width == 0 && rows.size() == 0) {
        std::fill(v.begin(), v.end(), QVariant());
        if (amount >= 0) v[size_t(amount)] = 0.0;
        addLoadedRow(v);
        return;
    }
    // Loads the rows in sorted order; without levels but with positions read, this is the single
    // total row.
    for (std::uint32_t k : order) put(rows[k]);
}

}  // namespace tarvo::analysis
