#pragma once
// The cross-section written by hand (the yardstick of the cross-section benchmarks): the
// statements it reads through the bare client and the sums, name groups and print rows it makes
// of them.

#include "BareFetch.h"

#include "analysis/crosssection/StanDPrint.h"
#include "analysis/crosssection/dtmStanD.h"
#include "analysis/history/dtmHistP.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarvo::bench::cross_section {

// The group of key `k` in a flat open-addressed table of group numbers (`table`: a power of two
// long, kept at most half full, grown by doubling); a new key's group is `make(k)`, appended.
constexpr std::uint32_t kFreeSlot = 0xffffffffu;
template <class Group, class Key, class Hash, class Make>
Group& flatGroupOf(std::vector<std::uint32_t>& table, std::vector<Group>& groups, const Key& k, Hash hashOf, Make make)
{
    size_t mask = table.size() - 1;
    size_t at = hashOf(k) & mask;
    while (table[at] != kFreeSlot && !(groups[table[at]].key == k)) at = (at + 1) & mask;
    if (table[at] == kFreeSlot) {
        if (2 * (groups.size() + 1) > table.size()) {
            table.assign(2 * table.size(), kFreeSlot);
            mask = table.size() - 1;
            for (std::uint32_t g = 0; g < groups.size(); ++g) {
                size_t q = hashOf(groups[g].key) & mask;
                while (table[q] != kFreeSlot) q = (q + 1) & mask;
                table[q] = g;
            }
            at = hashOf(k) & mask;
            while (table[at] != kFreeSlot) at = (at + 1) & mask;
        }
        table[at] = std::uint32_t(groups.size());
        groups.push_back(make(k));
    }
    return groups[table[at]];
}

// The best we can write by hand for what the window shows with the default levels and the
// expenditure flow: the positions of the chosen unit plans summed by their codes and the ids of
// their tasks and units, named from the tasks and units read once and merged where the names make
// two rows one (summing by the names in the statement measured four times slower on the county);
// the plan total straight from the positions, the other totals from the summed rows.
namespace hand {

// The unit plans the statements read (alias wyb).
QString plans(const analysis::TStanDOptions& o, bool organ, bool budget)
{
    QString t = QStringLiteral(
        "(SELECT bj2.IDSPRAW FROM PB_BUDZET_J bj2 JOIN PB_UCHWALY u2 ON u2.ID_UCHWALY=bj2.ID_UCHWALY WHERE u2.ROKB=:ROKB AND bj2.STATUS=9"
        " AND u2.ID_UCHWALY<>:ID AND (u2.DATA_U<:DATAU OR (u2.DATA_U=:DATAU AND u2.KOLEJ_U<:KOLEJ))");
    if (organ) t += QStringLiteral(" UNION SELECT ID_BUD_J FROM PB_BUDZET_O_J WHERE IDSPRAW=:ORGAN");
    if (budget && (o.plan1 || o.planPoZ)) t += QStringLiteral(" UNION SELECT IDSPRAW FROM PB_BUDZET_J WHERE STATUS=9 AND ROK=:ROKB1");
    if (budget && o.plan2)
        t += QStringLiteral(" UNION SELECT bj4.IDSPRAW FROM PB_BUDZET_J bj4 JOIN PB_UCHWALY u4 ON u4.ID_UCHWALY=bj4.ID_UCHWALY"
                            " WHERE bj4.STATUS=9 AND bj4.ROK=:ROKB2 AND ((u4.TYPSPR='PB' AND u4.PODTYP=8) OR (u4.TYPSPR='KP' AND u4.PODTYP=1))");
    t += QStringLiteral(")");
    // Budget mode: each plan marked once for the columns that sum it (its year, and for the year
    // before its resolution's kind and date), its positions summed by the marks (DISTINCT keeps the
    // marks worked out per plan, not per position); this measured 15-40% faster on the county than
    // the resolutions joined to every position and the years compared per position.
    if (budget) {
        QString marks = QStringLiteral("(SELECT DISTINCT c.IDSPRAW, CASE WHEN pb.ROK=:ROKB THEN 1 ELSE 0 END AS K_R");
        if (o.plan1)
            marks += QStringLiteral(", CASE WHEN pb.ROK=:ROKB1 AND ((pu.TYPSPR='PB' AND pu.PODTYP=8) OR (pu.TYPSPR='KP' AND pu.PODTYP=1))"
                                    " THEN 1 ELSE 0 END AS K_UBR");
        if (o.planPoZ) marks += QStringLiteral(", CASE WHEN pb.ROK=:ROKB1 AND pu.DATA_U<=:DATAPOZ THEN 1 ELSE 0 END AS K_UBRND");
        if (o.plan2) marks += QStringLiteral(", CASE WHEN pb.ROK=:ROKB2 THEN 1 ELSE 0 END AS K_R2");
        t = marks + QStringLiteral(" FROM ") + t + QStringLiteral(" c JOIN PB_BUDZET_J pb ON pb.IDSPRAW=c.IDSPRAW")
            + (o.plan1 || o.planPoZ ? QStringLiteral(" JOIN PB_UCHWALY pu ON pu.ID_UCHWALY=pb.ID_UCHWALY)") : QStringLiteral(")"));
    }
    return t + QStringLiteral(" wyb JOIN PB_BUDZET_J bj ON bj.IDSPRAW=wyb.IDSPRAW JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW=bj.IDSPRAW ");
}

// The budget columns over the plans' marks, as the grid names them; `summed` false: each
// position's own.
QStringList budgetSums(const analysis::TStanDOptions& o, bool summed = true)
{
    const QString sum = summed ? QStringLiteral("SUM(CASE wyb.%1 WHEN 1 THEN poz.WARTOSC ELSE 0 END)")
                               : QStringLiteral("CASE wyb.%1 WHEN 1 THEN poz.WARTOSC ELSE 0 END");
    return {sum.arg(QLatin1String("K_R")), o.plan1 ? sum.arg(QLatin1String("K_UBR")) : QString(),
            o.planPoZ ? sum.arg(QLatin1String("K_UBRND")) : QString(), o.plan2 ? sum.arg(QLatin1String("K_R2")) : QString()};
}

QVariantMap values(const analysis::THistContext& ctx, const analysis::TStanDOptions& o)
{
    const int year = ctx.rokb.toInt();
    return {{QStringLiteral("ROKB"), ctx.rokb},
            {QStringLiteral("ROKB1"), QString::number(year - 1)},
            {QStringLiteral("ROKB2"), QString::number(year - 2)},
            {QStringLiteral("ID"), ctx.idUchwaly},
            {QStringLiteral("DATAU"), ctx.dataU},
            {QStringLiteral("DATAUOD"), ctx.dataUod},
            {QStringLiteral("KOLEJ"), ctx.kolejU},
            {QStringLiteral("ORGAN"), ctx.organIdSpraw},
            {QStringLiteral("DATAPOZ"), o.planPoZDate},
            {QStringLiteral("FLOW"), o.flow}};
}

const QString kFlow = QStringLiteral("poz.PRZEPLYW=:FLOW");

// The grid as the module reads it, written by hand: the positions with their codes and the ids of
// the task and the unit (no names joined), summed as they arrive (Summed below: the engine groups
// by sorting every position, which took longer than fetching them all on the county), the tasks
// valid at the day after the resolution and the units read once before, so that rows the grid
// shows as one (equal codes and names) are summed as one, named from them after. Its columns: the
// six keys, the amounts, then `document` if given (a key as well).
QString narrow(const QString& from, const QString& where, const QString& unit, const QStringList& amounts, const QString& document = {})
{
    QStringList columns;
    for (const QString& a : amounts) columns << (a.isEmpty() ? QStringLiteral("CAST(NULL AS DOUBLE PRECISION)") : a);
    const QString keys = QStringLiteral("poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA, %1").arg(unit);
    const QString tail = document.isEmpty() ? QString() : QStringLiteral(", ") + document;
    return QStringLiteral("SELECT ") + keys + QStringLiteral(", ") + columns.join(QStringLiteral(", ")) + tail + QStringLiteral(" FROM ") + from
           + QStringLiteral(" WHERE ") + where;
}

std::vector<bench::Bare> dictionaries(const QVariantMap& v)
{
    return {{QStringLiteral("SELECT ID_ZADANIA, KOD_Z, NAZWA FROM PB_ZADANIA WHERE CAST(:DATAUOD AS DATE) BETWEEN DATAH_OD AND DATAH_DO"
                            " AND ID_UCHWALY>=0"),
             v},
            {QStringLiteral("SELECT ID_JB, KOD_JB, NAZWA FROM PB_S_JB"), v}};
}

// A text column as a key of the names' order: null before any text, the texts by their bytes
// without trailing blanks, a shorter one before the longer one it begins.
void appendText(std::string& key, const bench::BareStatement& s, const unsigned char* row, unsigned c)
{
    if (!row || s.isNull(row, c)) {
        key += '\x01';
        return;
    }
    const QByteArrayView b = s.text(row, c);
    key += '\x02';
    key.append(b.data(), size_t(b.size()));
    key += '\0';
}

// A dictionary of tasks or units (its id, code and name) with the rows of equal code and name
// made one, the grid showing them as one: each id's group (a whole number, 0 for no row and for
// null names), a row of each group for its names, and each group's place in the names' order.
struct NameGroups {
    std::vector<int> ofId;
    std::vector<const unsigned char*> row;
    std::vector<int> rank;

    explicit NameGroups(const bench::BareRows& d)
    {
        const bench::BareStatement& s = *d.statement;
        const size_t length = s.outBuf.size();
        const std::string none("\x01\x01", 2);
        std::unordered_map<std::string, int> byName{{none, 0}};
        std::vector<std::string> keys{none};
        row.push_back(nullptr);
        qint64 highest = 0;
        for (size_t at = 0; at + length <= d.rows.size(); at += length) highest = std::max(highest, s.integer(d.rows.data() + at, 0));
        if (highest > (qint64(1) << 26)) bench::BareFailure(QStringLiteral("the dictionary's ids are too large for a table by id"));
        ofId.assign(size_t(highest) + 1, 0);
        std::string key;
        for (size_t at = 0; at + length <= d.rows.size(); at += length) {
            const unsigned char* r = d.rows.data() + at;
            const qint64 id = s.integer(r, 0);
            if (id < 0) continue;
            key.clear();
            appendText(key, s, r, 1);
            appendText(key, s, r, 2);
            const auto [it, fresh] = byName.try_emplace(key, int(keys.size()));
            if (fresh) {
                keys.push_back(key);
                row.push_back(r);
            }
            ofId[size_t(id)] = it->second;
        }
        std::vector<int> order(keys.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
        std::sort(order.begin(), order.end(), [&keys](int x, int y) { return keys[size_t(x)] < keys[size_t(y)]; });
        rank.assign(keys.size(), 0);
        for (size_t i = 0; i < order.size(); ++i) rank[size_t(order[i])] = int(i);
    }

    // Each id a group of its own, in the order of the ids (the print sums its units by their key).
    struct EachId {};
    NameGroups(const bench::BareRows& d, EachId)
    {
        const bench::BareStatement& s = *d.statement;
        const size_t length = s.outBuf.size();
        row.push_back(nullptr);
        qint64 highest = 0;
        for (size_t at = 0; at + length <= d.rows.size(); at += length) highest = std::max(highest, s.integer(d.rows.data() + at, 0));
        if (highest > (qint64(1) << 26)) bench::BareFailure(QStringLiteral("the dictionary's ids are too large for a table by id"));
        ofId.assign(size_t(highest) + 1, 0);
        for (size_t at = 0; at + length <= d.rows.size(); at += length) {
            const qint64 id = s.integer(d.rows.data() + at, 0);
            if (id < 0) continue;
            ofId[size_t(id)] = int(row.size());
            row.push_back(d.rows.data() + at);
        }
        // The groups' order is the ids' (none first).
        std::vector<std::pair<qint64, int>> ids{{-1, 0}};
        for (size_t g = 1; g < row.size(); ++g) ids.push_back({s.integer(row[g], 0), int(g)});
        std::sort(ids.begin(), ids.end());
        rank.assign(row.size(), 0);
        for (size_t i = 0; i < ids.size(); ++i) rank[size_t(ids[i].second)] = int(i);
    }

    int of(const bench::BareStatement& st, const unsigned char* r, unsigned c) const
    {
        if (st.isNull(r, c)) return 0;
        const qint64 id = st.integer(r, c);
        return id >= 0 && id < qint64(ofId.size()) ? ofId[size_t(id)] : 0;
    }
};

// A narrow statement's positions (the four codes, the task's and the unit's ids, `amounts` amount
// columns, the document's id if `document`) summed as they arrive in a flat open-addressed table
// keyed by whole numbers: the four codes packed into two 64-bit words (each in a slot of its
// width), which codes are null, the task's and the unit's name groups and the document. Each
// group is its key (the codes read back from it) and its sums (a bit per sum that has a value).
struct Summed {
    static constexpr unsigned kMaxAmounts = 4;
    struct Key {
        std::uint64_t codes[2];
        std::int32_t task, unit;
        std::int64_t document;
        std::uint32_t nulls;
        bool operator==(const Key& o) const
        {
            return codes[0] == o.codes[0] && codes[1] == o.codes[1] && task == o.task && unit == o.unit && document == o.document &&
                   nulls == o.nulls;
        }
    };
    struct Group {
        Key key;
        double sums[kMaxAmounts];
        unsigned has;
    };
    std::unique_ptr<bench::BareStatement> statement;
    unsigned slot[4] = {}, width[4] = {};  // each code's place and width in the packed key
    std::vector<Group> groups;
    unsigned amounts = 0;

    static size_t hashOf(const Key& k)
    {
        std::uint64_t h = k.codes[0] * 0x9E3779B97F4A7C15ull;
        h = (h ^ (h >> 29) ^ k.codes[1]) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 31) ^ (std::uint64_t(std::uint32_t(k.task)) << 32 | std::uint32_t(k.unit))) * 0x94D049BB133111EBull;
        h = (h ^ (h >> 29) ^ std::uint64_t(k.document) ^ (std::uint64_t(k.nulls) << 56)) * 0x9E3779B97F4A7C15ull;
        return size_t(h ^ (h >> 32));
    }

    Summed(db::Connection& conn, const bench::Bare& b, const NameGroups& tasks, const NameGroups& units, unsigned amountColumns,
           bool document)
        : amounts(amountColumns)
    {
        db::Connection::Impl& c = conn.impl();
        Firebird::ITransaction* tra = c.requireTransaction();
        statement = std::make_unique<bench::BareStatement>(c, tra, b.sql);
        bench::BareStatement& st = *statement;
        st.bindAll(b.params);
        // The codes' slots in the packed key: CHAR columns of at most 16 bytes together.
        unsigned offset[4], used = 0;
        for (unsigned i = 0; i < 4; ++i) {
            if (st.outType(i) != SQL_TEXT) bench::BareFailure(QStringLiteral("a code column is not CHAR"));
            offset[i] = st.outOffset(i);
            width[i] = st.out->getLength(c.st(), i);
            slot[i] = used;
            used += width[i];
        }
        if (used > 16) bench::BareFailure(QStringLiteral("the codes do not fit in the packed key"));
        const unsigned documentColumn = 6 + amounts;
        static QHash<QString, size_t> lastGroups;
        size_t& expected = lastGroups[b.sql];
        groups.reserve(expected);
        size_t size = 1024;
        while (size < 2 * expected) size *= 2;
        std::vector<std::uint32_t> table(size, kFreeSlot);
        st.fetch(tra, [&](const unsigned char* row) {
            Key k{};
            unsigned char packed[16] = {};
            for (unsigned i = 0; i < 4; ++i) {
                if (st.isNull(row, i)) k.nulls |= 1u << i;
                else std::memcpy(packed + slot[i], row + offset[i], width[i]);
            }
            std::memcpy(k.codes, packed, 16);
            k.task = tasks.of(st, row, 4);
            k.unit = units.of(st, row, 5);
            k.document = document ? st.integer(row, documentColumn) : 0;
            Group& g = flatGroupOf(table, groups, k, [](const Key& x) { return hashOf(x); }, [](const Key& key) { return Group{key, {0, 0, 0, 0}, 0}; });
            for (unsigned i = 0; i < amounts; ++i) {
                const unsigned col = 6 + i;
                if (st.isNull(row, col)) continue;
                g.sums[i] += st.real(row, col);
                g.has |= 1u << i;
            }
        });
        expected = std::max(expected, groups.size());
    }
    // A group's code c as the statement gives it (the codes are single-byte digits and letters).
    QVariant code(const Group& g, unsigned c) const
    {
        if (g.key.nulls & (1u << c)) return {};
        const char* at = reinterpret_cast<const char*>(g.key.codes) + slot[c];
        return QString::fromLatin1(at, qsizetype(width[c]));
    }
};

// The summed groups of one document (`document` not 0) or of every row, in the grid's order: the
// codes, then the task's names, then the unit's; and the total of each sum.
struct Named {
    std::vector<std::uint32_t> order;
    std::vector<double> total;
    std::vector<bool> totalHas;

    Named(const Summed& s, const NameGroups& tasks, const NameGroups& units, qint64 document = 0)
        : total(s.amounts, 0.0), totalHas(s.amounts, false)
    {
        for (std::uint32_t g = 0; g < s.groups.size(); ++g) {
            const Summed::Group& group = s.groups[g];
            if (document && group.key.document != document) continue;
            order.push_back(g);
            for (unsigned i = 0; i < s.amounts; ++i)
                if (group.has & (1u << i)) {
                    total[i] += group.sums[i];
                    totalHas[i] = true;
                }
        }
        std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
            const Summed::Key& a = s.groups[x].key;
            const Summed::Key& b = s.groups[y].key;
            if (a.codes[0] != b.codes[0] || a.codes[1] != b.codes[1] || a.nulls != b.nulls) {
                // Code by code: null first, then the bytes (blank-padded, so a shorter code that
                // begins a longer one comes first).
                const unsigned char* pa = reinterpret_cast<const unsigned char*>(a.codes);
                const unsigned char* pb = reinterpret_cast<const unsigned char*>(b.codes);
                for (unsigned i = 0; i < 4; ++i) {
                    const bool na = a.nulls & (1u << i), nb = b.nulls & (1u << i);
                    if (na != nb) return na;
                    if (!na) {
                        const int c = std::memcmp(pa + s.slot[i], pb + s.slot[i], s.width[i]);
                        if (c != 0) return c < 0;
                    }
                }
            }
            const int ta = tasks.rank[size_t(a.task)], tb = tasks.rank[size_t(b.task)];
            if (ta != tb) return ta < tb;
            return units.rank[size_t(a.unit)] < units.rank[size_t(b.unit)];
        });
    }

    // The groups as the grid's fields give them: the default levels, the four blank codes, the sums.
    bench::Answer answer(const Summed& s, const bench::BareRows& tasks, const NameGroups& taskGroups, const bench::BareRows& units,
                         const NameGroups& unitGroups) const
    {
        bench::Answer a;
        for (const std::uint32_t g : order) {
            const Summed::Group& group = s.groups[g];
            for (unsigned c = 0; c < 4; ++c) a.add(s.code(group, c));
            const unsigned char* task = taskGroups.row[size_t(group.key.task)];
            const unsigned char* unit = unitGroups.row[size_t(group.key.unit)];
            for (unsigned c : {1u, 2u}) a.add(task ? tasks.statement->value(task, c) : QVariant());
            for (unsigned c : {1u, 2u}) a.add(unit ? units.statement->value(unit, c) : QVariant());
            for (int i = 0; i < 4; ++i) a.add(QVariant());
            for (unsigned i = 0; i < s.amounts; ++i) a.add(group.has & (1u << i) ? QVariant(group.sums[i]) : QVariant());
            a.endRow();
        }
        return a;
    }
    // The changed groups' change and plan (the first two sums).
    bench::Answer changed(const Summed& s) const
    {
        bench::Answer a;
        for (const std::uint32_t g : order) {
            const Summed::Group& group = s.groups[g];
            if (!(group.has & 1u) || group.sums[0] == 0) continue;
            a.add(group.sums[0]);
            a.add(group.has & 2u ? QVariant(group.sums[1]) : QVariant());
            a.endRow();
        }
        return a;
    }
    bench::Answer totals() const
    {
        bench::Answer a;
        for (size_t i = 0; i < total.size(); ++i) a.add(totalHas[i] ? QVariant(total[i]) : QVariant());
        a.endRow();
        return a;
    }
};

// Change mode: whether the organ version links a unit plan of another resolution (none on the
// county: the plan total is then the grid's plan column summed), the dictionaries and the grid's
// narrow statement (the changed rows are the grid's).
std::vector<bench::Bare> narrowChange(const analysis::THistContext& ctx, const analysis::TStanDOptions& o)
{
    const QVariantMap v = values(ctx, o);
    const QStringList sums{QStringLiteral("CASE WHEN bj.ID_UCHWALY=:ID THEN poz.WARTOSC ELSE 0 END"),
                           QStringLiteral("CASE WHEN bj.ID_UCHWALY<>:ID THEN poz.WARTOSC ELSE 0 END")};
    std::vector<bench::Bare> out{{QStringLiteral("SELECT FIRST 1 bj.IDSPRAW FROM PB_BUDZET_O_J oj JOIN PB_BUDZET_J bj ON bj.IDSPRAW=oj.ID_BUD_J"
                                                 " WHERE oj.IDSPRAW=:ORGAN AND (bj.ID_UCHWALY<>:ID OR bj.ID_UCHWALY IS NULL)"),
                                  v}};
    for (const bench::Bare& d : dictionaries(v)) out.push_back(d);
    out.push_back({narrow(plans(o, ctx.organIdSpraw != 0, false), kFlow, QStringLiteral("bj.ID_JB"), sums), v});
    return out;
}

// Budget mode: the dictionaries, both documents' narrow statement (each row with its document),
// the grid's (the totals are theirs).
std::vector<bench::Bare> narrowBudget(const analysis::THistContext& ctx, const analysis::TStanDOptions& o, int pwyk, int wyk)
{
    const QVariantMap v = values(ctx, o);
    std::vector<bench::Bare> out = dictionaries(v);
    const QString documentFrom = QStringLiteral(
        "PB_PWYK pw JOIN PB_PWYK_J pwj ON pwj.ID_PWYK=pw.ID_PWYK JOIN PB_PWYK_J_POZ poz ON poz.ID_PWYK_J=pwj.ID_PWYK_J");
    const QString documents = QStringLiteral("pwj.ID_PWYK IN (:DOC, :DOC2) AND pw.STATUS=1 AND pw.ROKB=:ROKB1 AND ") + kFlow;
    QVariantMap d = v;
    d.insert(QStringLiteral("DOC"), pwyk);
    d.insert(QStringLiteral("DOC2"), wyk);
    out.push_back({narrow(documentFrom, documents, QStringLiteral("pwj.ID_JB"), {QStringLiteral("poz.WARTOSC")}, QStringLiteral("pwj.ID_PWYK")), d});
    out.push_back({narrow(plans(o, ctx.organIdSpraw != 0, true), kFlow, QStringLiteral("bj.ID_JB"), budgetSums(o, false)), v});
    return out;
}

// The print's rows built from the groups of a hand-written "Filtruj" (the plan's and the
// documents' Summed, put in the grid's order by Named) in one pass: the master rows are the
// plan's groups in the print's order (the codes, the task's names, then the unit by `unitRank`, a
// rank per unit group: the grids' order differs from the print's only in the units within one
// task, so a run of equal codes and task in the grid's order is read whole and sorted by the
// unit's rank alone, a group of its own handed on as it is read); the groups of every level (1
// the section ... 5 the unit) are the runs of master rows of equal keys, found by how many levels
// each master row shares with the one before; each document's figure of a group is the sum of its
// groups of the same keys (0 where it has none), its groups merged into the master rows in their
// one order as they are read, each group's levels shared with the master rows either side of its
// place naming the groups it adds to. Each group of the plan and of a document is read once (the
// groups lie in the order they arrived, so each one's memory is asked for a few groups ahead),
// its place in the print's order made three whole numbers that compare in turn (Place). What is
// kept: the master rows, how many levels each shares with the one before, the plan's sums of the
// runs of more than one master row only (a run of one master row answers from its group's own
// sums), and each document's figure of every run of a level, but not of a level each of whose
// runs is one master row given the figure of the level below (it answers from that level's). On
// the county every task's run and every unit's is one master row: the task's level keeps nothing.
// Both columns of one document merge it once.
struct PrintRows {
    // A group's place in the print's order: the four codes' bytes as packed, the first the most
    // significant (a null code's bytes are zero, before any code of text), then the task's rank
    // over the unit's.
    struct Place {
        std::uint64_t hi, lo, taskUnit;
        bool operator<(const Place& o) const
        {
            return hi != o.hi ? hi < o.hi : lo != o.lo ? lo < o.lo : taskUnit < o.taskUnit;
        }
    };
    // The plan's sums of a run.
    struct Sums {
        std::uint32_t has = 0;  // a bit per sum that has a value
        std::array<double, Summed::kMaxAmounts> plan{};
    };
    struct Level {
        size_t runs = 0;
        // The runs of more than one master row in their order: the plan's sums.
        std::vector<std::uint32_t> has;
        std::array<std::vector<double>, Summed::kMaxAmounts> plan;
        // Every run's figure of each document (one array where both columns show one document).
        std::array<std::vector<double>, 2> document;
    };
    const Summed* planGroups = nullptr;
    bool oneDocument = false;
    std::vector<std::uint32_t> master;  // the plan's groups in the print's order
    std::vector<std::uint8_t> same;     // how many levels each master row shares with the one before
    std::array<Level, 6> level;         // [k] for k = 1 ... 5
    // Whether level k keeps no figures of its own: each of its runs is one master row, whose
    // figures are those of the level below (its runs are that level's).
    std::array<bool, 6> follows{false, true, true, true, true, false};

    // The plan's sums of level k's run that master row `row` begins, `multi` its place among the
    // level's runs of more than one row (kSingle for a run of one row).
    static constexpr std::uint32_t kSingle = 0xffffffffu;
    Sums sums(int k, size_t row, std::uint32_t multi) const
    {
        Sums s;
        if (multi == kSingle) {
            const Summed::Group& g = planGroups->groups[master[row]];
            s.has = g.has;
            for (unsigned a = 0; a < planGroups->amounts; ++a) s.plan[a] = g.has & (1u << a) ? g.sums[a] : 0.0;
        } else {
            const Level& l = level[size_t(k)];
            s.has = l.has[multi];
            for (unsigned a = 0; a < planGroups->amounts; ++a) s.plan[a] = l.plan[a][multi];
        }
        return s;
    }
    double figure(size_t doc, int k, size_t run) const
    {
        while (follows[size_t(k)]) ++k;
        return level[size_t(k)].document[oneDocument ? 0 : doc][run];
    }

    // The master rows walked in order (next() before the first), each level's run of the row.
    class Walk {
    public:
        explicit Walk(const PrintRows& rows) : rows_(rows) {}
        void next()
        {
            ++row_;
            const size_t n = rows_.master.size();
            for (size_t k = 1; k <= 5; ++k) {
                if (rows_.same[row_] >= k) continue;
                ++run_[k];
                const bool multi = row_ + 1 < n && rows_.same[row_ + 1] >= k;
                multi_[k] = multi ? multiCount_[k]++ : kSingle;
            }
        }
        size_t row() const { return row_; }
        bool starts(int k) const { return rows_.same[row_] < k; }
        size_t run(int k) const { return run_[size_t(k)]; }
        std::uint32_t multi(int k) const { return multi_[size_t(k)]; }
        Sums sums(int k) const { return rows_.sums(k, row_, multi_[size_t(k)]); }
        double figure(size_t doc, int k) const { return rows_.figure(doc, k, run_[size_t(k)]); }

    private:
        const PrintRows& rows_;
        size_t row_ = size_t(-1);
        std::array<size_t, 6> run_{size_t(-1), size_t(-1), size_t(-1), size_t(-1), size_t(-1), size_t(-1)};
        std::array<std::uint32_t, 6> multi_{}, multiCount_{};
    };

    PrintRows(const Summed& plan, const Named& planOrder, const Summed& documents, const std::array<Named, 2>& execution,
              bool sameDocument, const NameGroups& tasks, const std::vector<int>& unitRank)
        : planGroups(&plan), oneDocument(sameDocument)
    {
        for (unsigned c = 0; c < 4; ++c)
            if (documents.slot[c] != plan.slot[c] || documents.width[c] != plan.width[c])
                bench::BareFailure(QStringLiteral("the documents' codes are not the plan's"));
        // How many levels two places share where they first differ in byte b of the codes: the
        // section's code (0), the chapter's (1), the paragraph's or its fourth digit (2).
        std::array<std::uint8_t, 16> byteLevel;
        byteLevel.fill(2);
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned b = plan.slot[c]; b < plan.slot[c] + plan.width[c]; ++b) byteLevel[b] = std::uint8_t(c);
        auto shared = [&byteLevel](const Place& a, const Place& b) {
            if (const std::uint64_t x = a.hi ^ b.hi) return int(byteLevel[size_t(__builtin_clzll(x) >> 3)]);
            if (const std::uint64_t x = a.lo ^ b.lo) return int(byteLevel[8 + size_t(__builtin_clzll(x) >> 3)]);
            if ((a.taskUnit ^ b.taskUnit) >> 32) return 3;
            return a.taskUnit != b.taskUnit ? 4 : 5;
        };
        auto placeOf = [&](const Summed::Key& k) {
            // A code of text never begins with a zero byte, so no code reads as a null one.
            const unsigned char* bytes = reinterpret_cast<const unsigned char*>(k.codes);
            for (unsigned c = 0; c < 4; ++c)
                if (!(k.nulls & (1u << c)) && bytes[plan.slot[c]] == 0) bench::BareFailure(QStringLiteral("a code begins with a zero byte"));
            return Place{__builtin_bswap64(k.codes[0]), __builtin_bswap64(k.codes[1]),
                         std::uint64_t(std::uint32_t(tasks.rank[size_t(k.task)])) << 32 | std::uint32_t(unitRank[size_t(k.unit)])};
        };
        // A Summed's groups (of a document: those with a value) read in the print's order from
        // the grid's, each run of equal codes and task whole, sorted by the unit where it has more
        // than one; the memory of the groups a few ahead asked for early (the groups lie in the
        // order they arrived, so each one's is elsewhere).
        struct Item {
            Place at;
            const Summed::Group* group;
        };
        struct Stream {
            const Summed::Group* groups;
            const std::uint32_t* order;
            size_t count;
            bool valued;
            const decltype(placeOf)& place;
            size_t next = 0, at = 0;
            std::vector<Item> run;  // a run of equal codes and task, sorted
            Item current{}, out{};
            bool hasCurrent = false;

            Stream(const Summed& s, const std::vector<std::uint32_t>& o, bool v, const decltype(placeOf)& p)
                : groups(s.groups.data()), order(o.data()), count(o.size()), valued(v), place(p)
            {
                hasCurrent = read(current);
            }
            bool read(Item& item)
            {
                constexpr size_t kAhead = 16;
                while (next < count) {
                    if (next + kAhead < count) {
                        const char* p = reinterpret_cast<const char*>(groups + order[next + kAhead]);
                        __builtin_prefetch(p);
                        __builtin_prefetch(p + sizeof(Summed::Group) - 1);
                    }
                    const Summed::Group& g = groups[order[next++]];
                    if (valued && !(g.has & 1u)) continue;
                    item = {place(g.key), &g};
                    return true;
                }
                return false;
            }
            static bool sameTask(const Place& a, const Place& b) { return a.hi == b.hi && a.lo == b.lo && !((a.taskUnit ^ b.taskUnit) >> 32); }
            // The next group in the print's order, null past the last.
            const Item* get()
            {
                if (at < run.size()) return &run[at++];
                if (!hasCurrent) return nullptr;
                out = current;
                hasCurrent = read(current);
                if (!hasCurrent || !sameTask(out.at, current.at)) return &out;
                run.assign({out, current});
                while ((hasCurrent = read(current)) && sameTask(out.at, current.at)) run.push_back(current);
                std::sort(run.begin(), run.end(), [](const Item& x, const Item& y) { return x.at.taskUnit < y.at.taskUnit; });
                at = 0;
                return &run[at++];
            }
        };
        const size_t rows = planOrder.order.size();
        const size_t docs = oneDocument ? 1 : 2;
        master.reserve(rows);
        same.reserve(rows);
        for (size_t d = 0; d < docs; ++d) level[5].document[d].reserve(rows);
        Stream planIn(plan, planOrder.order, false, placeOf);
        std::array<std::optional<Stream>, 2> docIn;
        std::array<const Item*, 2> doc{};
        for (size_t d = 0; d < docs; ++d) {
            docIn[d].emplace(documents, execution[d].order, true, placeOf);
            doc[d] = docIn[d]->get();
        }
        // The run of each level the master row is in: its first row's group, and from its second
        // row on the plan's sums of its rows so far (a sum without a value is 0 in its group);
        // put by when it ends where it has more than one row.
        struct Open {
            size_t rows = 0;
            const Summed::Group* first = nullptr;
            std::uint32_t has = 0;
            std::array<double, Summed::kMaxAmounts> plan{};
        };
        std::array<Open, 6> open{};
        auto close = [&](size_t k) {
            if (open[k].rows < 2) return;
            Level& l = level[k];
            l.has.push_back(open[k].has);
            for (unsigned a = 0; a < plan.amounts; ++a) l.plan[a].push_back(open[k].plan[a]);
        };
        // A level stops following the one below when one of its runs gets a second row or a
        // document's group the level below does not give that row: its figures so far are the
        // deeper level's (runs of one row each, so its runs are theirs).
        auto lead = [&](size_t k) {
            follows[k] = false;
            size_t from = k + 1;
            while (follows[from]) ++from;
            for (size_t d = 0; d < docs; ++d) {
                std::vector<double>& figures = level[k].document[d];
                figures.reserve(rows);
                figures.assign(level[from].document[d].begin(), level[from].document[d].begin() + std::ptrdiff_t(level[k].runs));
            }
        };
        // A document's group added to the runs of the levels 1 ... `levels` it shares with this
        // master row (the first `after`, in this row's runs) or the row before (in that row's: this
        // row begins new runs there).
        auto add = [&](size_t d, int after, int levels, double value) {
            for (int k = 1; k <= levels; ++k) {
                if (follows[size_t(k)]) {
                    if (k < levels && k != after) continue;  // the level below gets it for the same row
                    lead(size_t(k));
                }
                Level& l = level[size_t(k)];
                l.document[d][l.runs - (k <= after ? 1 : 2)] += value;
            }
        };
        Place before{};
        while (const Item* r = planIn.get()) {
            const Summed::Group& g = *r->group;
            const int common = master.empty() ? 0 : shared(before, r->at);
            for (size_t k = 1; k <= size_t(common); ++k) {
                Open& o = open[k];
                if (o.rows++ == 1) {
                    if (follows[k]) lead(k);
                    o.has = o.first->has;
                    for (size_t a = 0; a < Summed::kMaxAmounts; ++a) o.plan[a] = o.first->sums[a];
                }
                o.has |= g.has;
                for (size_t a = 0; a < Summed::kMaxAmounts; ++a) o.plan[a] += g.sums[a];
            }
            for (size_t k = size_t(common) + 1; k <= 5; ++k) {
                close(k);
                open[k].rows = 1;
                open[k].first = &g;
                ++level[k].runs;
                if (!follows[k])
                    for (size_t d = 0; d < docs; ++d) level[k].document[d].push_back(0.0);
            }
            // Each document's groups that lie after the row before and not after this one.
            for (size_t d = 0; d < docs; ++d)
                for (; doc[d] && !(r->at < doc[d]->at); doc[d] = docIn[d]->get()) {
                    const int after = shared(r->at, doc[d]->at), prior = master.empty() ? 0 : shared(before, doc[d]->at);
                    add(d, after, std::max(after, prior), doc[d]->group->sums[0]);
                }
            master.push_back(std::uint32_t(r->group - plan.groups.data()));
            same.push_back(std::uint8_t(common));
            before = r->at;
        }
        if (master.empty()) return;
        for (size_t k = 1; k <= 5; ++k) close(k);
        // The documents' groups after the last master row: in its runs of the levels they share.
        for (size_t d = 0; d < docs; ++d)
            for (; doc[d]; doc[d] = docIn[d]->get()) {
                const int levels = shared(before, doc[d]->at);
                add(d, levels, levels, doc[d]->group->sums[0]);
            }
    }
};

}  // namespace hand

}  // namespace tarvo::bench::cross_section
