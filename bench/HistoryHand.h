#pragma once

#include "CrossSectionHand.h"

#include "platform/data/DataSet.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace tarvo::bench::cross_section {

// The change history written by hand (HistorySection's yardstick), as a client that knows the
// tables would get the same rows fastest: the section's positions fetched narrow through the bare
// client (the plan's key, the paragraph, its fourth digit and the chapter, the task's key, each
// financing row's source key and amount), summed as they arrive in a flat open-addressed table
// keyed by whole numbers (the three codes packed into twelve bytes, the plan's resolution and
// unit, the task and the source as groups of equal names), the small tables read once before into
// tables by key (the plans with their resolutions and units, the tasks valid at the day after the
// resolution, the sources, the paragraph groups of the flow valid at the resolution's date); each
// summed paragraph then finds its group once, the groups go into the grid's order and the names
// are taken from the rows read before.
//
// Tried on the county's largest section (about 43,000 history rows): one statement grouped by the
// engine with the names joined to every financing row (the way the module once read it) took about
// seven times as long as this; the same narrow columns grouped by the engine (GROUP BY the keys,
// the client adding up what it gets) about a sixth longer, as the engine sorts every financing
// row before it sums. The fetch of the narrow rows is most of what is left.
namespace history {

// A column's value as bytes that sort as the engine sorts it: null first, texts by their bytes
// (CHAR without its trailing blanks), whole numbers and dates by value.
void appendOrdered(std::string& key, const bench::BareStatement& s, const unsigned char* row, unsigned c)
{
    if (!row || s.isNull(row, c)) {
        key += '\x01';
        return;
    }
    key += '\x02';
    switch (s.outType(c)) {
    case SQL_TEXT:
    case SQL_VARYING: {
        const QByteArrayView b = s.text(row, c);
        key.append(b.data(), size_t(b.size()));
        key += '\0';
        return;
    }
    case SQL_TYPE_DATE:
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        const qint64 v = s.outType(c) == SQL_TYPE_DATE ? qint64(*reinterpret_cast<const ISC_DATE*>(row + s.outOffset(c))) : s.integer(row, c);
        const std::uint64_t u = std::uint64_t(v) ^ (std::uint64_t(1) << 63);
        for (int b = 7; b >= 0; --b) key += char((u >> (8 * b)) & 0xff);
        return;
    }
    default: bench::BareFailure(QStringLiteral("the history's yardstick has no order for column %1").arg(c));
    }
}

// The rows of a small statement made into groups of equal values of `columns` (the grid shows
// them as one row): each row's group, a row of each group for its values (null for the group of
// no row, every value null), each group's place in the values' order.
struct Groups {
    std::vector<int> ofRow;
    std::vector<const unsigned char*> row;
    std::vector<int> rank;
    int none = 0;  // the group of a row that is missing (every value null)

    Groups(const bench::BareRows& d, const std::vector<unsigned>& columns)
    {
        const bench::BareStatement& s = *d.statement;
        const size_t length = s.outBuf.size();
        std::unordered_map<std::string, int> byKey;
        std::vector<std::string> keys;
        std::string key;
        auto groupOf = [&](const unsigned char* r) {
            key.clear();
            for (unsigned c : columns) appendOrdered(key, s, r, c);
            const auto [it, fresh] = byKey.try_emplace(key, int(keys.size()));
            if (fresh) {
                keys.push_back(key);
                row.push_back(r);
            }
            return it->second;
        };
        none = groupOf(nullptr);
        for (size_t at = 0; at + length <= d.rows.size(); at += length) ofRow.push_back(groupOf(d.rows.data() + at));
        std::vector<int> order(keys.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
        std::sort(order.begin(), order.end(), [&keys](int x, int y) { return keys[size_t(x)] < keys[size_t(y)]; });
        rank.assign(keys.size(), 0);
        for (size_t i = 0; i < order.size(); ++i) rank[size_t(order[i])] = int(i);
    }
};

// Each row's place by its whole-number key in column 0 (-1 for none), in a table by key.
std::vector<int> byId(const bench::BareRows& d)
{
    const bench::BareStatement& s = *d.statement;
    const size_t length = s.outBuf.size();
    qint64 highest = -1;
    for (size_t at = 0; at + length <= d.rows.size(); at += length) highest = std::max(highest, s.integer(d.rows.data() + at, 0));
    if (highest > (qint64(1) << 26)) bench::BareFailure(QStringLiteral("the keys are too large for a table by key"));
    std::vector<int> out(size_t(highest + 1), -1);
    int r = 0;
    for (size_t at = 0; at + length <= d.rows.size(); at += length, ++r) {
        const qint64 id = s.integer(d.rows.data() + at, 0);
        if (id >= 0) out[size_t(id)] = r;
    }
    return out;
}

// The statements: the plans (key, resolution's five values, unit's code), the tasks (key, code,
// name), the sources (key, code, name), the paragraph groups (paragraph, key, fourth-digit rule,
// code, name; per paragraph the narrowest first), the section's positions narrow.
std::vector<bench::Bare> statements(const QVariantMap& module, const QString& dzial)
{
    QVariantMap v = module;
    v.insert(QStringLiteral("DZ"), dzial);
    const QString plans = QStringLiteral(
        "(SELECT bj2.IDSPRAW FROM PB_BUDZET_J bj2 JOIN PB_UCHWALY u2 ON bj2.ID_UCHWALY = u2.ID_UCHWALY"
        " WHERE u2.ROKB = :W_ROKB AND bj2.STATUS = 9 AND u2.ID_UCHWALY <> :W_ID_UCHWALY"
        " AND (u2.DATA_U < :W_DATAU OR (u2.DATA_U = :W_DATAU AND u2.KOLEJ_U < :W_KOLEJ))"
        " UNION SELECT oj.ID_BUD_J FROM PB_BUDZET_O_J oj WHERE oj.IDSPRAW = :W_IDSPRAW) wyb");
    return {
        {QStringLiteral("SELECT bj.IDSPRAW, u.DATA_U, u.NR_U, u.KOLEJ_U, u.TYPSPR, u.PODTYP, sjb.KOD_JB FROM ") + plans +
             QStringLiteral(" JOIN PB_BUDZET_J bj ON bj.IDSPRAW = wyb.IDSPRAW JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY"
                            " LEFT JOIN PB_S_JB sjb ON sjb.ID_JB = bj.ID_JB"),
         v},
        {QStringLiteral("SELECT ID_ZADANIA, KOD_Z, NAZWA FROM PB_ZADANIA WHERE CAST(:H_DATAUOD AS DATE) BETWEEN DATAH_OD AND DATAH_DO"
                        " AND ID_UCHWALY >= 0"),
         v},
        {QStringLiteral("SELECT ID_ZRFIN, KOD_ZRFIN, NAZWA FROM PB_S_ZRFIN"), v},
        {QStringLiteral("SELECT gp.PAR, gx.ID_GRPAR, gx.PAR4G, gx.KOD_GRPAR, gx.NAZWA FROM PB_GRUPY_PAR gp JOIN PB_S_GRUPY_PAR_X gx"
                        " ON gp.ID_GRPAR = gx.ID_GRPAR AND gx.RODZAJ = 0 AND CAST(:H_DATAU AS DATE) BETWEEN gx.DATA_OD AND gx.DATA_DO"
                        " AND gx.PRZEPLYW = :H_PRZEPLYW ORDER BY gp.PAR, COALESCE(gx.LEVEL_GRP, 0) DESC, gx.KOD_GRPAR, gx.ID_GRPAR"),
         v},
        // A financing row counts where its source exists and its task is the position's (the
        // task's validity is looked up by hand).
        {QStringLiteral("SELECT poz.IDSPRAW, poz.PAR, poz.PAR4, poz.ROZDZIAL, poz.ID_ZADANIA, zk.ID_ZF, zk.KWOTA FROM ") + plans +
             QStringLiteral(" JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = wyb.IDSPRAW"
                            " LEFT JOIN (PB_ZADANIA_K zk JOIN PB_S_ZRFIN zf ON zf.ID_ZRFIN = zk.ID_ZF)"
                            " ON zk.IDD = poz.IDD AND zk.ID_ZADANIA = poz.ID_ZADANIA"
                            " WHERE poz.PRZEPLYW = :H_PRZEPLYW AND poz.DZIAL = :DZ"),
         v}};
}

// The history by hand: what its turn holds when it ends.
struct Hand {
    struct Key {
        std::uint64_t codes;   // paragraph (3 bytes), fourth digit, the chapter's first four bytes
        std::uint32_t tail;    // the chapter's fifth byte, which codes are null
        std::int32_t resolution, unit, task, source;
        bool operator==(const Key& o) const
        {
            return codes == o.codes && tail == o.tail && resolution == o.resolution && unit == o.unit && task == o.task && source == o.source;
        }
    };
    struct Group {
        Key key;
        double sum;
        bool has;
        int paragraphGroup;  // the row of the paragraph group statement, -1 for none
    };
    std::vector<bench::BareRows> small;
    std::unique_ptr<bench::BareStatement> positions;
    std::vector<Group> groups;
    std::vector<std::uint32_t> order;
    std::unique_ptr<Groups> resolutions, units, tasks, sources, paragraphGroups;
    double total = 0;

    static size_t hashOf(const Key& k)
    {
        std::uint64_t h = k.codes * 0x9E3779B97F4A7C15ull;
        h = (h ^ (h >> 29) ^ (std::uint64_t(k.tail) << 32 | std::uint32_t(k.resolution))) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 31) ^ (std::uint64_t(std::uint32_t(k.unit)) << 32 | std::uint32_t(k.task))) * 0x94D049BB133111EBull;
        h = (h ^ (h >> 29) ^ std::uint32_t(k.source)) * 0x9E3779B97F4A7C15ull;
        return size_t(h ^ (h >> 32));
    }

    void run(db::Connection& conn, const std::vector<bench::Bare>& st)
    {
        small = bench::fetchBare(conn, {st.begin(), st.end() - 1});
        const bench::BareRows& plans = small[0];
        const bench::BareRows& taskRows = small[1];
        const bench::BareRows& sourceRows = small[2];
        const bench::BareRows& groupRows = small[3];
        resolutions = std::make_unique<Groups>(plans, std::vector<unsigned>{1, 2, 3, 4, 5});
        units = std::make_unique<Groups>(plans, std::vector<unsigned>{6});
        tasks = std::make_unique<Groups>(taskRows, std::vector<unsigned>{1, 2});
        sources = std::make_unique<Groups>(sourceRows, std::vector<unsigned>{1, 2});
        paragraphGroups = std::make_unique<Groups>(groupRows, std::vector<unsigned>{3, 4});
        const std::vector<int> planOf = byId(plans), taskOf = byId(taskRows), sourceOf = byId(sourceRows);

        db::Connection::Impl& c = conn.impl();
        Firebird::ITransaction* tra = c.requireTransaction();
        positions = std::make_unique<bench::BareStatement>(c, tra, st.back().sql);
        bench::BareStatement& p = *positions;
        p.bindAll(st.back().params);
        // The codes' places in the packed key: CHAR(3), CHAR(1), CHAR(5).
        const unsigned widths[3] = {3, 1, 5};
        unsigned offset[3];
        for (unsigned i = 0; i < 3; ++i) {
            if (p.outType(i + 1) != SQL_TEXT || p.out->getLength(c.st(), i + 1) != widths[i])
                bench::BareFailure(QStringLiteral("the history's codes are not CHAR(3), CHAR(1), CHAR(5)"));
            offset[i] = p.outOffset(i + 1);
        }
        static size_t expected = 0;
        groups.clear();
        groups.reserve(expected);
        size_t size = 1024;
        while (size < 2 * expected) size *= 2;
        std::vector<std::uint32_t> table(size, kFreeSlot);
        auto lookup = [](const std::vector<int>& of, qint64 id) { return id >= 0 && id < qint64(of.size()) ? of[size_t(id)] : -1; };
        p.fetch(tra, [&](const unsigned char* row) {
            const int plan = lookup(planOf, p.integer(row, 0));
            if (plan < 0) return;  // a plan without its resolution: the history's join leaves it out
            Key k{};
            unsigned char packed[12] = {};
            std::uint32_t nulls = 0;
            for (unsigned i = 0, at = 0; i < 3; at += widths[i], ++i) {
                if (p.isNull(row, i + 1)) nulls |= 1u << i;
                else std::memcpy(packed + at, row + offset[i], widths[i]);
            }
            std::memcpy(&k.codes, packed, 8);
            k.tail = std::uint32_t(packed[8]) | nulls << 8;
            k.resolution = resolutions->ofRow[size_t(plan)];
            k.unit = units->ofRow[size_t(plan)];
            // A task that is not valid then has no name and no financing: one row of no source.
            const int task = p.isNull(row, 4) ? -1 : lookup(taskOf, p.integer(row, 4));
            k.task = task < 0 ? tasks->none : tasks->ofRow[size_t(task)];
            const bool financed = task >= 0 && !p.isNull(row, 5);
            k.source = financed ? sources->ofRow[size_t(lookup(sourceOf, p.integer(row, 5)))] : sources->none;
            Group& g = flatGroupOf(table, groups, k, [](const Key& x) { return hashOf(x); }, [](const Key& key) { return Group{key, 0.0, false, -1}; });
            if (financed && !p.isNull(row, 6)) {
                g.sum += p.real(row, 6);
                g.has = true;
            }
        });
        expected = std::max(expected, groups.size());

        // Each paragraph and fourth digit finds its group once: the first of the paragraph's
        // groups (narrowest first) whose rule takes the digit.
        const bench::BareStatement& gs = *groupRows.statement;
        const size_t glen = gs.outBuf.size();
        std::unordered_map<std::uint32_t, int> groupOf;
        for (Group& g : groups) {
            const std::uint32_t code = std::uint32_t(g.key.codes & 0xffffffffu) ^ ((g.key.tail >> 8) & 3u) << 30;
            const auto [it, fresh] = groupOf.try_emplace(code, -1);
            if (fresh && !(g.key.tail & (1u << 8))) {
                const QByteArrayView par(reinterpret_cast<const char*>(&g.key.codes), 3);
                const bool digitNull = (g.key.tail >> 9) & 1u;
                const char digit = char((g.key.codes >> 24) & 0xff);
                for (size_t r = 0; r * glen < groupRows.rows.size(); ++r) {
                    const unsigned char* row = groupRows.rows.data() + r * glen;
                    if (gs.isNull(row, 0) || gs.text(row, 0) != par.trimmed() || gs.isNull(row, 2)) continue;
                    const qint64 rule = gs.integer(row, 2);
                    const bool takes = rule == 0 || (!digitNull && ((rule == 1 && digit == '0') || (rule == 2 && digit >= '1' && digit <= '9') ||
                                                                    (rule == 3 && (digit == '8' || digit == '9'))));
                    if (takes) {
                        it->second = int(r);
                        break;
                    }
                }
            }
            g.paragraphGroup = it->second;
        }
        // The grid's order: the paragraph group, the codes, the resolution, the chapter, the
        // task, the unit, the source (each by its values' order, null first).
        auto groupRank = [&](const Group& g) { return paragraphGroups->rank[size_t(g.paragraphGroup < 0 ? paragraphGroups->none : paragraphGroups->ofRow[size_t(g.paragraphGroup)])]; };
        order.resize(groups.size());
        for (std::uint32_t g = 0; g < groups.size(); ++g) order[g] = g;
        auto codeBytes = [](const Key& k, unsigned from, unsigned n, unsigned nullBit, std::string& out) {
            out.clear();
            if (k.tail & (1u << (8 + nullBit))) return;
            unsigned char packed[12];
            std::memcpy(packed, &k.codes, 8);
            packed[8] = std::uint8_t(k.tail & 0xff);
            out.assign(reinterpret_cast<const char*>(packed + from), n);
            while (!out.empty() && out.back() == ' ') out.pop_back();
            out.insert(out.begin(), '\x02');
        };
        std::vector<int> ranks(groups.size());
        for (size_t g = 0; g < groups.size(); ++g) ranks[g] = groupRank(groups[g]);
        std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
            const Group& a = groups[x];
            const Group& b = groups[y];
            if (ranks[x] != ranks[y]) return ranks[x] < ranks[y];
            thread_local std::string sa, sb;
            for (const auto& [from, n, bit] : {std::tuple<unsigned, unsigned, unsigned>{0, 3, 0}, {3, 1, 1}}) {
                codeBytes(a.key, from, n, bit, sa);
                codeBytes(b.key, from, n, bit, sb);
                if (sa != sb) return sa < sb;
            }
            if (a.key.resolution != b.key.resolution) return resolutions->rank[size_t(a.key.resolution)] < resolutions->rank[size_t(b.key.resolution)];
            codeBytes(a.key, 4, 5, 2, sa);
            codeBytes(b.key, 4, 5, 2, sb);
            if (sa != sb) return sa < sb;
            if (a.key.task != b.key.task) return tasks->rank[size_t(a.key.task)] < tasks->rank[size_t(b.key.task)];
            if (a.key.unit != b.key.unit) return units->rank[size_t(a.key.unit)] < units->rank[size_t(b.key.unit)];
            return sources->rank[size_t(a.key.source)] < sources->rank[size_t(b.key.source)];
        });
        // The total as the module keeps amounts (four decimal places).
        qint64 units4 = 0;
        for (const Group& g : groups)
            if (g.has) units4 += std::llround(g.sum * 10000);
        total = double(units4) / 10000;
    }

    // The rows in their order with the names joined (for the comparison, not timed): the grid's
    // columns, then the total as a row of its own.
    std::vector<quint64> rows(const QString& dzial) const
    {
        std::vector<quint64> out;
        const bench::BareStatement& ps = *small[0].statement;
        auto value = [](const bench::BareStatement& s, const unsigned char* row, unsigned c) { return row ? s.value(row, c) : QVariant(); };
        auto code = [](const Key& k, unsigned from, unsigned n, unsigned nullBit) {
            if (k.tail & (1u << (8 + nullBit))) return QVariant();
            unsigned char packed[12];
            std::memcpy(packed, &k.codes, 8);
            packed[8] = std::uint8_t(k.tail & 0xff);
            return QVariant(QString::fromLatin1(reinterpret_cast<const char*>(packed + from), n));
        };
        const bench::BareStatement& gs = *small[3].statement;
        const bench::BareStatement& ts = *small[1].statement;
        const bench::BareStatement& ss = *small[2].statement;
        for (std::uint32_t i : order) {
            const Group& g = groups[i];
            bench::Answer a;
            const unsigned char* grp = g.paragraphGroup < 0 ? nullptr : small[3].rows.data() + size_t(g.paragraphGroup) * gs.outBuf.size();
            a.add(value(gs, grp, 3));
            a.add(value(gs, grp, 4));
            a.add(code(g.key, 0, 3, 0));
            a.add(code(g.key, 3, 1, 1));
            const unsigned char* res = resolutions->row[size_t(g.key.resolution)];
            for (unsigned c = 1; c <= 5; ++c) a.add(value(ps, res, c));
            a.add(dzial);
            a.add(code(g.key, 4, 5, 2));
            const unsigned char* task = tasks->row[size_t(g.key.task)];
            a.add(value(ts, task, 1));
            a.add(value(ts, task, 2));
            a.add(value(ps, units->row[size_t(g.key.unit)], 6));
            const unsigned char* source = sources->row[size_t(g.key.source)];
            a.add(source ? value(ss, source, 1) : QVariant(QStringLiteral("brak źródła")));
            a.add(value(ss, source, 2));
            a.add(g.has ? g.sum : 0.0);
            a.endRow();
            out.push_back(a.sum);
        }
        bench::Answer t;
        t.add(total);
        t.endRow();
        out.push_back(t.sum);
        return out;
    }
};

// Our history's rows in their order, each row's digest, then the total's.
std::vector<quint64> oursRows(const analysis::TdtmHistP& m)
{
    std::vector<quint64> out;
    const data::DataSet& h = m.qryHistP;
    std::vector<int> columns;
    for (int f = 0; f < h.FieldCount(); ++f)
        if (h.FieldAt(f).Kind() == data::FieldKind::Data) columns.push_back(f);
    for (int r = 0; r < h.RecordCount(); ++r) {
        bench::Answer a;
        for (int f : columns) a.add(h.ValueAt(r, f));
        a.endRow();
        out.push_back(a.sum);
    }
    bench::Answer t;
    t.add(m.SumaKwota);
    t.endRow();
    out.push_back(t.sum);
    return out;
}

}  // namespace history

}  // namespace tarvo::bench::cross_section
