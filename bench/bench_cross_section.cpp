// The analysis windows on a county (60 units, 5,000 plan positions each under the budget
// resolution and the adopted changes). HistorySection: the change history of the largest
// expenditure section up to the open change, at every level (paragraph group, paragraph,
// resolution, section, chapter, task, unit and financing source), as "Filtruj" opens it (the
// history and its total), timed in the same iteration against the same rows written by hand
// through the bare client (namespace history below: the section's positions fetched narrow and
// summed by whole-number keys, the small tables read once, the names joined after). Every row of
// both answers in its order and the total are compared; vs_bare is our time over the bare one.
//
// The cross-section on a county of twenty resolutions (the budget, eighteen adopted changes and the
// open change), with an expected-execution document of the year before made from that year's
// budget. ChangeStatements/ChangeFiltruj: the open change with the default levels; BudgetStatements/
// BudgetFiltruj: the budget resolution with every column and the document in both execution
// columns. The Statements runs time "Filtruj" of the module (its statements opened, the execution
// index built, the calculated fields computed), the Filtruj runs also read every calculated field
// of every row and format the totals row and the layout as the window does; both against the best
// we can write by hand for the same rows in the same iteration, every row of every dataset
// compared (namespace hand below): the positions fetched narrow through the bare client (codes,
// task and unit ids, amounts) and summed as they arrive in a flat open-addressed table keyed by
// whole numbers (the codes packed into two words, the task's and the unit's name groups, the
// document), the tasks and units read once and made into name groups first so that rows the
// grid shows as one are summed as one, the names joined to the sums after and the groups sorted
// into the grid's order. No faster way by hand is known: the fetch of the positions is most of
// its time (grouping in the engine sorts every position and measured slower, fewer columns
// cannot give the same rows).
#include "BenchMain.h"
#include "BareFetch.h"
#include "ModuleOnCopy.h"
#include "support/CountyData.h"

#include "analysis/crosssection/StanDPrint.h"
#include "analysis/crosssection/dtmStanD.h"
#include "analysis/history/dtmHistP.h"
#include "platform/data/NumberFormat.h"
#include "support/Builders.h"
#include "support/TestDatabase.h"
#include "platform/report/Report.h"
#include "platform/report/TextLayout.h"
#include "core/mainwindow/dmMain.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QTemporaryFile>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <benchmark/benchmark.h>

using namespace tarvo;

namespace {

struct Setup : bench::ModuleOnCopy {
    const test::County& county;
    analysis::TdtmHistP* module = nullptr;
    QString dzial;

    explicit Setup(const test::County& c) : bench::ModuleOnCopy(c.path), county(c)
    {
        start(c.spec.rokb);
        if (!dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), c.openChange.id)) return;
        dzial = dm->DB.scalar(QStringLiteral("SELECT FIRST 1 DZIAL FROM PB_BUDZET_J_POZ WHERE PRZEPLYW = 'W'"
                                             " GROUP BY DZIAL ORDER BY COUNT(*) DESC, DZIAL"))
                    .toString()
                    .trimmed();
        analysis::SetHistPContext({[this] { return dm.get(); }});
        if (!analysis::AcquireDtmHistP()) return;
        module = analysis::dtmHistP();
        module->Panel.SetFlow(QStringLiteral("W"));
        module->OpenFlowDictionaries();
        module->Panel.Add(analysis::clDzial, dzial, QString());
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty());
    return s;
}

// The county of twenty resolutions, an expected-execution document of the year before (its units'
// budget positions at nine tenths) and the cross-section module on it.
struct StanDSetup : bench::ModuleOnCopy {
    const test::County& county;
    analysis::TdtmStanD* module = nullptr;

    explicit StanDSetup(const test::County& c) : bench::ModuleOnCopy(c.path), county(c)
    {
        {
            auto conn = db.connect();
            const QString yearBefore = QString::number(c.spec.rokb.toInt() - 1);
            const int doc = test::AddExpectedExecution(*conn, yearBefore, QDate(yearBefore.toInt(), 10, 31), 1);
            for (size_t u = 0; u < c.units.size() && u < c.lastYearBudget.unitPlans.size(); ++u) {
                const int part = test::AddExpectedExecutionUnit(*conn, doc, c.units[u], yearBefore);
                conn->execute(QStringLiteral("INSERT INTO PB_PWYK_J_POZ (ID_PWYK_J, PRZEPLYW, DZIAL, ROZDZIAL, PAR, PAR4, ID_ZADANIA, WARTOSC)"
                                             " SELECT :J, PRZEPLYW, DZIAL, ROZDZIAL, PAR, PAR4, ID_ZADANIA, WARTOSC * 0.9"
                                             " FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :S"),
                              {{QStringLiteral("J"), part}, {QStringLiteral("S"), c.lastYearBudget.unitPlans[u]}});
            }
            conn->commit();
        }
        start(c.spec.rokb);
        analysis::SetStanDContext({[this] { return dm.get(); }});
    }

    // The module acquired at a resolution, the expenditure dictionaries open.
    analysis::TdtmStanD* at(int idUchwaly)
    {
        while (analysis::dtmStanD()) analysis::ReleaseDtmStanD();
        module = nullptr;
        if (!dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), idUchwaly) || !analysis::AcquireDtmStanD()) return nullptr;
        module = analysis::dtmStanD();
        module->Panel.SetFlow(QStringLiteral("W"));
        module->OpenFlowDictionaries();
        return module;
    }
};

test::CountySpec twentyResolutions()
{
    test::CountySpec spec;
    spec.changeResolutions = 18;
    return spec;
}

StanDSetup& stanDSetup()
{
    static StanDSetup s(test::CachedCounty(twentyResolutions()));
    return s;
}

// The statement's columns in their order: the levels by position, the placeholders, the amounts.
QStringList statementFields(const analysis::TStanDOptions& o, const QStringList& amounts)
{
    static const char* const fields[analysis::skCount][2] = {{"DZIAL", nullptr}, {"ROZDZIAL", nullptr}, {"KOD_GRPAR", "NAZWA_GRPAR"},
                                                             {"PAR", "PAR4"},    {"KOD_Z", "NAZWA_Z"},  {"KOD_JB", "NAZWA_JB"},
                                                             {"KOD_ZRFIN", "NAZWA_ZF"}};
    QStringList chosen, others;
    std::array<QStringList, analysis::skCount> byPosition;
    for (int k = 0; k < analysis::skCount; ++k) {
        QStringList f{QLatin1String(fields[k][0])};
        if (fields[k][1]) f << QLatin1String(fields[k][1]);
        if (o.Level(analysis::TStanDKind(k))) byPosition[size_t(o.levels[size_t(k)] - 1)] = f;
        else others << f;
    }
    for (const QStringList& f : byPosition) chosen << f;
    return chosen + others + amounts;
}

// Reads what the window shows of every row and formats the totals row and the layout.
double readCalculated(analysis::TdtmStanD& m, const analysis::TStanDOptions& o, const QStringList& calculated)
{
    data::DataSet& g = m.Grid();
    std::vector<int> columns;
    for (const QString& f : calculated) columns.push_back(g.FieldByName(f).Index());
    double sum = 0;
    for (int r = 0; r < g.RecordCount(); ++r)
        for (int c : columns) {
            const QVariant v = g.ValueAt(r, c);
            sum += v.typeId() == QMetaType::QString ? v.toString().size() : v.toDouble();
        }
    const analysis::TStanDTotals& t = m.Totals;
    for (double v : {t.plan, t.zwiekszenie, t.zmniejszenie, t.tarvoR, t.planUbR, t.planUbRnD, t.planR_2, t.pwyk, t.wyk})
        sum += data::formatNumber(v, data::kMoneyFormatWhole).size();
    sum += analysis::StanDDataColumns(o.levels, m.BudgetMode())[0].width;
    return sum;
}

// The best we can write by hand for what the window shows with the default levels and the
// expenditure flow: the positions of the chosen unit plans summed by their codes and the ids of
// their tasks and units, named from the tasks and units read once and merged where the names make
// two rows one (summing by the names in the statement measured four times slower on the county);
// the plan total straight from the positions, the other totals from the summed rows.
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

void HistorySection(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.module || s.dzial.isEmpty()) {
        state.SkipWithError("the change history did not open on the county");
        return;
    }
    analysis::TdtmHistP& m = *s.module;
    analysis::THistOptions options;
    options.levels.fill(true);
    options.flow = QStringLiteral("W");
    m.RefreshHistory(options);
    // The context's values as the module bound them, the section by name.
    const std::vector<bench::Bare> statements = history::statements(m.qryHistP.Params(), s.dzial);
    bench::Turns turns;
    for (auto _ : state) {
        history::Hand hand;
        turns.run([&] { m.RefreshHistory(options); }, [&] { hand.run(s.dm->DB, statements); });
        // Every row in its order, and the total.
        const std::vector<quint64> ours = history::oursRows(m), bare = hand.rows(s.dzial);
        if (ours != bare) {
            size_t i = 0;
            while (i < ours.size() && i < bare.size() && ours[i] == bare[i]) ++i;
            const std::string differ =
                QStringLiteral("the history differs from row %1 (ours %2 rows, the yardstick %3)").arg(i + 1).arg(ours.size()).arg(bare.size()).toStdString();
            state.SkipWithError(differ.c_str());
            return;
        }
    }
    state.counters["rows"] = benchmark::Counter(double(m.qryHistP.RecordCount()));
    turns.report(state);
}

void crossSection(benchmark::State& state, bool budget, bool readEveryField)
{
    StanDSetup& s = stanDSetup();
    analysis::TdtmStanD* m = s.at(budget ? s.county.budget.id : s.county.openChange.id);
    if (!m || m->BudgetMode() != budget) {
        state.SkipWithError("the cross-section did not open on the county");
        return;
    }
    // What the process holds before the first "Filtruj" and after our side's first timed one (the
    // allocator trimmed, before the yardstick ever ran): held_mb is what the process keeps with the
    // window filtered, held_over_county_mb what "Filtruj" adds to the opened window.
    const qint64 before = bench::Turns::HeldResidentKb();
    analysis::TStanDRequest r;
    r.options.flow = QStringLiteral("W");
    if (budget) {
        r.options.plan1 = r.options.planPoZ = r.options.plan2 = true;
        r.options.planPoZDate = QDate(s.county.spec.rokb.toInt() - 1, 12, 31);
        r.przWyk = r.wyk = true;
    }
    if (!m->Refresh(r) || (budget && !(m->PWykOn() && m->WykOn()))) {
        state.SkipWithError("Filtruj refused on the county");
        return;
    }
    std::vector<data::QueryDataSet*> order;
    QStringList gridAmounts, calculated;
    if (budget) {
        order = {&m->qrySumaPB, &m->qrySumaPW, &m->qryPrzewWyk, &m->qrySumaWyk, &m->qryWyk, &m->qryPB};
        gridAmounts = {QStringLiteral("TARVOR"), QStringLiteral("PLANUBR"), QStringLiteral("PLANUBRND"), QStringLiteral("PLANR_2")};
        calculated = {QStringLiteral("Procent"), QStringLiteral("Pwyk"), QStringLiteral("ProcPwyk"), QStringLiteral("Wyk"),
                      QStringLiteral("DZIALN"), QStringLiteral("ROZDZIALN"), QStringLiteral("PARN")};
    } else {
        order = {&m->qrySumaPlan, &m->qrySumaZmiany, &m->qryKP};
        gridAmounts = {QStringLiteral("WARTOSC"), QStringLiteral("WPLAN")};
        calculated = {QStringLiteral("Zwiekszenie"), QStringLiteral("Zmniejszenie"), QStringLiteral("Procent"), QStringLiteral("PlanPo"),
                      QStringLiteral("DZIALN"), QStringLiteral("ROZDZIALN"), QStringLiteral("PARN")};
    }
    const int pwyk = m->qryPWYK.FieldByName("ID_PWYK").AsInteger(), wyk = m->qryWykonanie.FieldByName("ID_PWYK").AsInteger();
    const std::vector<bench::Bare> statements = budget ? hand::narrowBudget(m->Context(), r.options, pwyk, wyk) : hand::narrowChange(m->Context(), r.options);
    // What the yardstick holds after its turn: the dictionaries, their name groups, the narrow
    // statements' sums (the documents', then the plan's in budget mode; the grid's in change
    // mode) and the groups named and ordered.
    struct Hand {
        std::vector<bench::BareRows> dictionaries;
        std::vector<hand::NameGroups> names;
        std::vector<hand::Summed> summed;
        std::vector<hand::Named> named;
    };
    auto bareAnswer = [budget](const Hand& h) {
        const bench::BareRows& tasks = h.dictionaries[budget ? 0 : 1];
        const bench::BareRows& units = h.dictionaries[budget ? 1 : 2];
        const hand::NameGroups& taskNames = h.names[0];
        const hand::NameGroups& unitNames = h.names[1];
        if (!budget) {
            const hand::Named& grid = h.named[0];
            bench::Answer plan;
            plan.add(grid.totalHas[1] ? QVariant(grid.total[1]) : QVariant());
            plan.endRow();
            return bench::Answer{} + plan + grid.changed(h.summed[0]) + grid.answer(h.summed[0], tasks, taskNames, units, unitNames);
        }
        const hand::Summed& documents = h.summed[0];
        const hand::Summed& plan = h.summed[1];
        return bench::Answer{} + h.named[2].totals() + h.named[0].totals() + h.named[0].answer(documents, tasks, taskNames, units, unitNames) +
               h.named[1].totals() + h.named[1].answer(documents, tasks, taskNames, units, unitNames) +
               h.named[2].answer(plan, tasks, taskNames, units, unitNames);
    };
    const QStringList gridFields = statementFields(r.options, gridAmounts);
    const QStringList executionFields = statementFields(r.options, {QStringLiteral("WARTOSC")});
    auto ours = [&] {
        bench::Answer a;
        for (data::QueryDataSet* q : order) {
            if (q == &m->qryKP || q == &m->qryPB) a = a + bench::AnswerOf(*q, gridFields);
            else if (q == &m->qryPrzewWyk || q == &m->qryWyk) a = a + bench::AnswerOf(*q, executionFields);
            else a = a + bench::AnswerOf(*q);
        }
        return a;
    };
    if (!budget && !bench::fetchBare(s.dm->DB, {statements[0]})[0].rows.empty()) {
        state.SkipWithError("the organ version links a unit plan of another resolution: the yardstick's plan total needs its own statement");
        return;
    }
    bench::Turns turns;
    double shown = 0;
    qint64 held = 0;
    for (auto _ : state) {
        Hand h;
        turns.run(
            [&] {
                m->Refresh(r);
                if (readEveryField) shown += readCalculated(*m, r.options, calculated);
            },
            [&] {
                // The dictionaries as they come and made into name groups, the narrow statements
                // (the last one or two) summed by whole-number keys as they arrive, the groups
                // named and put in order.
                const size_t narrowFrom = budget ? 2 : 3;
                h.dictionaries = bench::fetchBare(s.dm->DB, {statements.begin(), statements.begin() + narrowFrom});
                h.names.reserve(2);
                h.names.emplace_back(h.dictionaries[narrowFrom - 2]);
                h.names.emplace_back(h.dictionaries[narrowFrom - 1]);
                for (size_t i = narrowFrom; i < statements.size(); ++i) {
                    const bool documents = budget && i == 2;
                    h.summed.emplace_back(s.dm->DB, statements[i], h.names[0], h.names[1], documents ? 1 : budget ? 4 : 2, documents);
                }
                if (budget) {
                    h.named.emplace_back(h.summed[0], h.names[0], h.names[1], pwyk);
                    h.named.emplace_back(h.summed[0], h.names[0], h.names[1], wyk);
                    h.named.emplace_back(h.summed[1], h.names[0], h.names[1]);
                } else {
                    h.named.emplace_back(h.summed[0], h.names[0], h.names[1]);
                }
            },
            [&] {
                if (turns.empty()) held = bench::Turns::HeldResidentKb();
            });
        if (!bench::SameAnswer(state, ours(), bareAnswer(h))) return;
    }
    benchmark::DoNotOptimize(shown);
    state.counters["rows"] = benchmark::Counter(double(m->Grid().RecordCount()));
    if (held > 0) {
        state.counters["held_mb"] = double(held) / 1024.0;
        state.counters["held_over_county_mb"] = double(held - before) / 1024.0;
    }
    turns.report(state);
}

// The budget resolution filtered with the default levels and both documents, as the print takes
// it over; null (the run skipped with the reason) when it does not open.
analysis::TdtmStanD* budgetWithBothDocuments(StanDSetup& s, benchmark::State& state)
{
    analysis::TdtmStanD* m = s.at(s.county.budget.id);
    if (!m || !m->BudgetMode()) {
        state.SkipWithError("the cross-section did not open on the county");
        return nullptr;
    }
    analysis::TStanDRequest r;
    r.options.flow = QStringLiteral("W");
    r.przWyk = r.wyk = true;
    if (!m->Refresh(r) || !(m->PWykOn() && m->WykOn())) {
        state.SkipWithError("Filtruj refused on the county");
        return nullptr;
    }
    return m;
}

// The print's data on the budget resolution with the default levels and both documents: the
// module's preparation (the plan and each document summed by every level, each document's figure
// of every level folded per master row, a level whose groups are the master rows reading the
// master's figures while a document gives it nothing more; the rows taken from the grids "Filtruj"
// read, held where they lie and sharing the grid's columns, the same document of both columns
// summed once, the units' keys read from their dictionary) against the
// same rows written by hand in the same iteration, each side starting from what its own "Filtruj"
// holds. The hand-written "Filtruj" (BudgetFiltruj's yardstick: the positions fetched narrow and
// summed by whole-number keys, the tasks and units read once as name groups, the groups named and
// put in the grid's order) runs untimed before the loop, as ours ran before it; the timed
// hand-written side is only what the print adds (hand::PrintRows, the rows BudgetPrintReport's
// yardstick prints): each unit group's key and its rank by key from the units the hand-written
// "Filtruj" already read, then one pass over the plan's groups and each document's in the grid's
// order, each group read once and its place in the print's order made three whole numbers (only a
// run of one task's units is sorted, by the unit's key), each master row compared once with the
// one before to find the runs of every level, the plan's sums added up only for runs of more than
// one master row (a run of one answers from its group), each document's groups merged into the
// master rows as they come and added to the runs of the levels they share, kept per run only for
// levels not answered by the level below (on the county the task's level keeps nothing, its runs
// being the units'); a document in both columns is merged once, as ours sums it once. No faster
// way by hand is known: it sorts only within a task's units, reads each plan and document group
// once and compares it about twice, reads nothing from the database (the units' keys are in the
// dictionary the hand-written "Filtruj" holds) and writes four bytes of order, one of levels and
// a figure of each document per master row beside the few runs of the upper levels; most of its
// time is reaching the groups, which lie in the order they arrived (asked for a few groups ahead;
// how far ahead past four groups made no difference), and the fresh memory it writes. It took
// about four times as long when every level kept a copy of the plan's sums and the figures of
// every run, the groups were put in the print's order and merged in passes of their own and each
// comparison went code by code. Every row of every plan level compared, and every master row's
// figures of every level and the documents' totals figure by figure (sameFigures below).
void BudgetPrintPrepareData(benchmark::State& state)
{
    StanDSetup& s = stanDSetup();
    analysis::TdtmStanD* m = budgetWithBothDocuments(s, state);
    if (!m) return;
    analysis::TStanDPrint print(*m);
    analysis::TStanDdruk& d = print.Druk;
    d.TakeOver();
    const int levels = d.LevelCount();
    if (levels != 5) {
        state.SkipWithError("the print's levels are not the default ones the yardstick is written for");
        return;
    }
    // The hand-written "Filtruj" of the same request, untimed.
    const int pwyk = d.Sql.idPwyk, wyk = d.Sql.idWyk;
    const std::vector<bench::Bare> statements = hand::narrowBudget(m->Context(), m->LastRequest().options, pwyk, wyk);
    const std::vector<bench::BareRows> dictionaries = bench::fetchBare(s.dm->DB, {statements[0], statements[1]});
    const hand::NameGroups tasks(dictionaries[0]);
    const hand::NameGroups units(dictionaries[1]);
    const hand::Summed documents(s.dm->DB, statements[2], tasks, units, 1, true);
    const hand::Summed plan(s.dm->DB, statements[3], tasks, units, 4, false);
    const hand::Named grid(plan, tasks, units);
    const std::array<hand::Named, 2> execution{hand::Named(documents, tasks, units, pwyk), hand::Named(documents, tasks, units, wyk)};
    const bench::BareStatement& taskRows = *dictionaries[0].statement;
    const bench::BareStatement& unitRows = *dictionaries[1].statement;

    // Each unit group's key (the print sums units by their key) and its rank by key, none first;
    // a group of two keys (two units of one code and name) the print would show as two.
    struct Print {
        std::vector<qint64> unitKey;
        std::vector<int> unitRank;
        std::unique_ptr<hand::PrintRows> rows;
    };
    auto handPrint = [&](Print& p) {
        p.unitKey.assign(units.row.size(), 0);
        for (size_t g = 1; g < units.row.size(); ++g) p.unitKey[g] = unitRows.integer(units.row[g], 0);
        const size_t length = unitRows.outBuf.size();
        const std::vector<unsigned char>& unitData = dictionaries[1].rows;
        for (size_t at = 0; at + length <= unitData.size(); at += length) {
            const qint64 id = unitRows.integer(unitData.data() + at, 0);
            const int g = id >= 0 && id < qint64(units.ofId.size()) ? units.ofId[size_t(id)] : 0;
            if (g != 0 && p.unitKey[size_t(g)] != id) bench::BareFailure(QStringLiteral("two units share a code and name"));
        }
        std::vector<int> byKey(units.row.size() - 1);
        for (size_t g = 1; g < units.row.size(); ++g) byKey[g - 1] = int(g);
        std::sort(byKey.begin(), byKey.end(), [&p](int x, int y) { return p.unitKey[size_t(x)] < p.unitKey[size_t(y)]; });
        p.unitRank.assign(units.row.size(), 0);
        for (size_t i = 0; i < byKey.size(); ++i) p.unitRank[size_t(byKey[i])] = int(i) + 1;
        p.rows = std::make_unique<hand::PrintRows>(plan, grid, documents, execution, pwyk == wyk, tasks, p.unitRank);
    };
    // The plan's levels row by row (each group's keys, then its sums).
    auto bareAnswer = [&](const Print& p) {
        bench::Answer a;
        a = a + grid.totals();
        for (int k = 1; k <= levels; ++k) {
            bench::Answer level;
            for (hand::PrintRows::Walk w(*p.rows); w.row() + 1 < p.rows->master.size();) {
                w.next();
                if (!w.starts(k)) continue;
                const hand::Summed::Group& g = plan.groups[p.rows->master[w.row()]];
                const hand::PrintRows::Sums r = w.sums(k);
                level.add(plan.code(g, 0));
                if (k >= 2) level.add(plan.code(g, 1));
                if (k >= 3) {
                    level.add(plan.code(g, 2));
                    level.add(plan.code(g, 3));
                }
                if (k >= 4) {
                    const unsigned char* task = tasks.row[size_t(g.key.task)];
                    for (unsigned c : {1u, 2u}) level.add(task ? taskRows.value(task, c) : QVariant());
                }
                if (k >= 5) level.add(g.key.unit != 0 ? QVariant(p.unitKey[size_t(g.key.unit)]) : QVariant());
                for (unsigned i = 0; i < plan.amounts; ++i) level.add(r.has & (1u << i) ? QVariant(r.plan[i]) : QVariant());
                level.endRow();
            }
            a = a + level;
        }
        return a;
    };
    // Each document's total and, per master row, its figure of every level, ours against the
    // yardstick's, figure by figure. The documents' amounts are reals (nine tenths of a plan's
    // grosze), so a figure is a sum of reals whose last bits depend on the order it was summed in:
    // on the 600-unit county the expected execution's total of 2.4 million rows is
    // 51 503 143 290.759 zł summed exactly (from the grosze), 51 503 143 290.7546 as the print sums
    // its grid's rows, 51 503 143 290.7552 as the yardstick sums its groups (the engine's SUM of the
    // same amounts gives about the same): to the grosz they fall on both sides of the half, and a
    // sum in any other order may fall on either. Two figures are equal when they are the same to
    // the grosz or no further apart than such a sum's rounding (a trillionth of the figure, 5 gr on
    // that total; a missing or doubled row is 85 zł at the least).
    auto sameFigures = [&](const Print& p) {
        auto same = [](double ours, double bare) {
            return std::llround(ours * 100) == std::llround(bare * 100) || std::abs(ours - bare) <= 1e-12 * std::max(std::abs(ours), std::abs(bare));
        };
        auto differ = [&](size_t doc, int k, qint64 row, double ours, double bare) {
            state.SkipWithError(QStringLiteral("the %1 figures differ at level %2, master row %3: ours %4, the yardstick %5")
                                    .arg(QLatin1String(doc == 0 ? "expected execution's" : "execution's"))
                                    .arg(k)
                                    .arg(row)
                                    .arg(ours, 0, 'f', 6)
                                    .arg(bare, 0, 'f', 6)
                                    .toStdString()
                                    .c_str());
            return false;
        };
        for (size_t doc = 0; doc < 2; ++doc) {
            const bool expected = doc == 0;
            const double total = d.ExecutionFigure(expected, 0, 0).toDouble();
            if (!same(total, execution[doc].total[0])) return differ(doc, 0, 0, total, execution[doc].total[0]);
            for (hand::PrintRows::Walk w(*p.rows); w.row() + 1 < p.rows->master.size();) {
                w.next();
                for (int k = 1; k <= levels; ++k) {
                    const double ours = d.ExecutionFigure(expected, k, int(w.row())).toDouble(), bare = w.figure(doc, k);
                    if (!same(ours, bare)) return differ(doc, k, qint64(w.row()), ours, bare);
                }
            }
        }
        return true;
    };
    // A level's fields, read from the rows that answer for it (its own or the master's).
    auto levelFields = [&](int k) {
        QStringList fields;
        for (int f = 0; f < d.G(k).FieldCount(); ++f)
            if (d.G(k).FieldAt(f).Kind() == data::FieldKind::Data) fields << d.G(k).FieldAt(f).FieldName();
        return fields;
    };
    auto ours = [&] {
        bench::Answer a;
        for (int k = 0; k <= levels; ++k) a = a + bench::AnswerOf(d.LevelRows(k), levelFields(k));
        return a;
    };
    bench::Turns turns;
    turns.measureGrowth("print");
    for (auto _ : state) {
        Print p;
        bool prepared = false;
        turns.run([&] { prepared = d.PrepareData(); }, [&] { handPrint(p); });
        if (!prepared) {
            state.SkipWithError("the print's data could not be prepared");
            return;
        }
        if (!bench::SameAnswer(state, ours(), bareAnswer(p), "the plan's levels") || !sameFigures(p)) return;
    }
    state.counters["master_rows"] = benchmark::Counter(double(d.MasterSource->RecordCount()));
    d.CloseData();
    turns.report(state);
}

// The print written by hand, the same pages without the report engine. Its rows as BudgetFiltruj's
// yardstick reads the grid's: the documents' and the plan's positions fetched narrow through the
// bare client and summed as they arrive by whole-number keys (hand::Summed; the task by its code
// and name, the unit by its key as the print has it), put in the print's order (hand::Named); the
// groups of every level are the runs of master rows of equal keys, each document's figure of a
// group its groups of the same keys, found by walking both in their one order. In the master's
// order each group's header where the group starts, each master row and the totals, as the
// default budget print shows them (the plan, the expected execution and the execution, whole
// amounts), the value columns as wide as their widest figure. Then laid out as the budget print's
// layout sets them: A4 across with 10 mm margins, on the first page the title, on every page the
// page header (the print date, "Strona N z M") and the column headers; a group's header and the
// master rows 5 mm high, a name too long for its box at four fifths of its size wrapped and its
// line as much higher (measured as every output of the program measures a text,
// report::TextSetter); a header never left at the foot of a page without room for the headers
// below it and a row. The pages go to a temporary file as they are written (the device the
// engine's pages go to past its memory limit), each text and line with its place, size and font;
// the page count is known before the first page is written, the rows' places being worked out
// first. `names[k]` holds the names of section, chapter and paragraph by their codes, as the
// window's dictionaries give them; the texts of the page headers are the print's options.
struct HandPrint {
    // The dictionaries, the documents' and the plan's narrow statements (hand::narrowBudget).
    std::vector<bench::Bare> statements;
    int pwyk = 0, wyk = 0;
    std::array<QHash<QString, QString>, 3> names;
    QString title, subtitle, printDate, family = QStringLiteral("DejaVu Sans");
    QStringList captions;  // the value columns' headers, in their order
    double size = 10;      // the print's font size
    // What a turn leaves: the pages' file and where each page starts in it.
    std::unique_ptr<QTemporaryFile> file;
    std::vector<qint64> pageAt;

    // A band of the data: a group's header (level 1 to 4), a master row (5) or the totals (0), by
    // its master row, its run of master rows and the run's place among its level's runs of more
    // than one row (hand::PrintRows::kSingle for a run of one: its sums are the master row's own;
    // its name and figures are made from them when measured and again when written: a long print
    // does not hold them all), its height and the size its name prints in, its page and place.
    struct Band {
        int level;
        quint32 master = 0, run = 0, multi = hand::PrintRows::kSingle;
        float height = 5, points = 0;
        int page = 0;
        float top = 0;
    };
    enum Font { TitleFont, PlainFont, BoldFont, FirstColumnFont, CaptionFont, FontCount };

    report::TextSetter setter;
    std::array<QFont, FontCount> fonts;

    static QFont face(const QString& family, double points, bool bold)
    {
        QFont f(family);
        f.setPointSizeF(points);
        f.setBold(bold);
        f.setKerning(false);
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    }

    // The font made smaller by tenths of a point until `need` fits `inner`, not below `floor` of its size.
    QFont shrunk(const QFont& base, double inner, const std::function<double(const QFont&)>& need, double floor)
    {
        const double points = base.pointSizeF();
        const double smallest = std::ceil(points * floor * 10 - 1e-6) / 10;
        double s = std::max(smallest, std::floor(points * inner / std::max(1e-6, need(base)) * 10 + 1e-6) / 10);
        QFont f = base;
        f.setPointSizeF(s);
        while (s > smallest + 1e-6 && need(f) > inner + 1e-6) {
            s = std::max(smallest, s - 0.1);
            f.setPointSizeF(s);
        }
        return f;
    }

    // The height a text takes in a box `width` wide and `height` high: smaller down to four fifths
    // of its size where it is too wide, wrapped below that (a word too wide smaller still), the
    // box as much higher as its lines need with half a millimetre of air. `font` becomes the face
    // it prints in.
    double fit(QFont& font, double width, double height, bool wrap, const QString& text)
    {
        const double inner = report::innerWidth(width);
        if (text.isEmpty() || inner <= 0) return height;
        if (!wrap) {
            const auto widest = [&](const QFont& f) {
                double w = 0;
                for (const QString& line : text.split(QLatin1Char('\n'))) w = std::max(w, setter.width(f, line));
                return w;
            };
            const double w = widest(font);
            if (w > inner + 1e-6) {
                if (inner / w >= report::kMinShrink) font = shrunk(font, inner, widest, report::kMinShrink);
                else wrap = true;
            }
        }
        if (wrap) {
            const auto word = [&](const QFont& f) { return setter.widestWord(f, text); };
            if (word(font) > inner + 1e-6) font = shrunk(font, inner, word, report::kMinShrink);
        }
        const double needed = setter.set(font, width, wrap, text).height();
        return needed > height + 1e-6 ? needed + 0.5 : height;
    }

    // The pages' file: a page is its item count and its items, each a kind (0 text, 1 line), its
    // box (millimetres), its font's size and weight, its alignment and its text.
    struct Writer {
        QTemporaryFile& file;
        std::vector<char> buffer;
        qint64 written = 0;
        void raw(const void* p, size_t n)
        {
            const char* c = static_cast<const char*>(p);
            buffer.insert(buffer.end(), c, c + n);
        }
        template <typename T>
        void put(T v) { raw(&v, sizeof v); }
        void item(quint8 kind, double x, double y, double w, double h, const QFont* font, quint8 align, const QString& text)
        {
            put(kind);
            for (double v : {x, y, w, h}) put(float(v));
            put(float(font ? font->pointSizeF() : 0));
            put(quint8(font && font->bold()));
            put(align);
            put(quint16(text.size()));
            raw(text.constData(), size_t(text.size()) * sizeof(QChar));
        }
        qint64 at() const { return written + qint64(buffer.size()); }
        void flush(bool all)
        {
            if (buffer.size() < (size_t(1) << 20) && !all) return;
            if (file.write(buffer.data(), qint64(buffer.size())) != qint64(buffer.size())) bench::BareFailure(QStringLiteral("the pages' file"));
            written += qint64(buffer.size());
            buffer.clear();
        }
    };

    // What the hand-written "Filtruj" holds when the print starts: the tasks valid at the day
    // after the resolution as groups of equal code and name, the units each by its key; the
    // documents' positions and the plan's summed as they arrived by whole-number keys
    // (hand::Summed), the groups put in the print's order (hand::Named). The program's print starts
    // from its "Filtruj"'s grids the same way, so neither side's turn reads them again.
    struct Filtered {
        std::vector<bench::BareRows> dictionaries;
        hand::NameGroups tasks, units;
        hand::Summed documents, plan;
        hand::Named master;
        std::array<hand::Named, 2> execution;
        Filtered(db::Connection& conn, const std::vector<bench::Bare>& st, int pwyk, int wyk)
            : dictionaries(bench::fetchBare(conn, {st[0], st[1]})),
              tasks(dictionaries[0]),
              units(dictionaries[1], hand::NameGroups::EachId{}),
              documents(conn, st[2], tasks, units, 1, true),
              plan(conn, st[3], tasks, units, 4, false),
              master(plan, tasks, units),
              execution{hand::Named(documents, tasks, units, pwyk), hand::Named(documents, tasks, units, wyk)}
        {
        }
    };
    std::unique_ptr<Filtered> filtered;

    void filter(db::Connection& conn) { filtered = std::make_unique<Filtered>(conn, statements, pwyk, wyk); }

    // The print from what filter() holds: its rows and every level's sums (hand::PrintRows, the
    // yardstick of the print's data), laid out into pages and written.
    void run()
    {
        for (int f = 0; f < FontCount; ++f) {
            static const double points[FontCount] = {14, 0, 0, 8, 6.5};
            fonts[size_t(f)] = face(family, points[f] > 0 ? points[f] : size, f != PlainFont);
        }
        const std::vector<bench::BareRows>& dictionaries = filtered->dictionaries;
        const hand::NameGroups& tasks = filtered->tasks;
        const hand::NameGroups& units = filtered->units;
        const hand::Summed& documents = filtered->documents;
        const hand::Summed& plan = filtered->plan;
        const hand::Named& master = filtered->master;
        const std::array<hand::Named, 2>& execution = filtered->execution;
        const hand::PrintRows rows(plan, master, documents, execution, pwyk == wyk, tasks, units.rank);
        const std::vector<std::uint32_t>& masterOrder = rows.master;
        const size_t masters = masterOrder.size();
        const QString whole = QStringLiteral("### ### ### ### ##0");
        auto money = [&](double v) { return data::formatNumber(v, whole); };
        std::vector<Band> bands;
        bands.reserve(masters * 2);
        const bench::BareStatement& taskRows = *dictionaries[0].statement;
        const bench::BareStatement& unitRows = *dictionaries[1].statement;
        auto code = [&](const hand::Summed::Group& g, unsigned c) { return plan.code(g, c).toString().trimmed(); };
        auto titleOf = [&](const hand::Summed::Group& g, int k) {
            switch (k) {
            case 1: return QStringLiteral("Dział %1 - %2").arg(code(g, 0), names[0].value(code(g, 0)));
            case 2: return QStringLiteral("Rozdział %1 - %2").arg(code(g, 1), names[1].value(code(g, 1)));
            case 3: return QStringLiteral("Paragraf %1 %2 - %3").arg(code(g, 2), code(g, 3), names[2].value(code(g, 2)));
            case 4: {
                const unsigned char* task = tasks.row[size_t(g.key.task)];
                return QStringLiteral("Zadanie %1 - %2")
                    .arg(task ? taskRows.value(task, 1).toString().trimmed() : QString(), task ? taskRows.value(task, 2).toString().trimmed() : QString());
            }
            default: {
                const unsigned char* unit = units.row[size_t(g.key.unit)];
                return QStringLiteral("Jedn. budżet. %1 - %2")
                    .arg(unit ? unitRows.value(unit, 1).toString() : QString(), unit ? unitRows.value(unit, 2).toString() : QString());
            }
            }
        };
        auto nameOf = [&](const Band& b) {
            return b.level == 0 ? QStringLiteral("Razem:") : titleOf(plan.groups[masterOrder[b.master]], b.level);
        };
        auto figuresOf = [&](const Band& b) {
            if (b.level == 0)
                return std::array<QString, 3>{master.totalHas[0] ? money(master.total[0]) : QString(), money(execution[0].total[0]),
                                              money(execution[1].total[0])};
            const hand::PrintRows::Sums r = rows.sums(b.level, b.master, b.multi);
            return std::array<QString, 3>{(r.has & 1u) ? money(r.plan[0]) : QString(), money(rows.figure(0, b.level, b.run)),
                                          money(rows.figure(1, b.level, b.run))};
        };
        // The bands in their order, the totals last; the widest figure of each column by its
        // length (the first of equal length), the totals first.
        for (hand::PrintRows::Walk w(rows); w.row() + 1 < masters;) {
            w.next();
            for (int k = 1; k <= 5; ++k)
                if (w.starts(k)) bands.push_back({k, quint32(w.row()), quint32(w.run(k)), w.multi(k)});
        }
        bands.push_back({0});
        std::array<QString, 3> widest;
        auto consider = [&](const Band& b) {
            const std::array<QString, 3> figures = figuresOf(b);
            for (size_t c = 0; c < 3; ++c)
                if (figures[c].size() > widest[c].size()) widest[c] = figures[c];
        };
        consider(bands.back());
        for (size_t i = 0; i + 1 < bands.size(); ++i) consider(bands[i]);

        // The value columns: at least their width by font size, as wide as the widest figure in
        // the bold face measured in points (pixels at 96 to the inch).
        const double base = size == 9 ? 110 : size == 10 ? 119 : 98;
        std::array<double, 3> columnPx{base, base, base};
        {
            QImage device(1, 1, QImage::Format_ARGB32);
            device.setDotsPerMeterX(qRound(72 / 0.0254));
            device.setDotsPerMeterY(qRound(72 / 0.0254));
            QFont bold(family);
            bold.setPointSizeF(size);
            bold.setBold(true);
            bold.setKerning(false);
            const QFontMetricsF metrics(bold, &device);
            for (size_t c = 0; c < 3; ++c)
                if (!widest[c].isEmpty())
                    columnPx[c] = std::max(columnPx[c], std::ceil((metrics.horizontalAdvance(widest[c]) * 25.4 / 72.0 + 1.5) * 96.0 / 25.4));
        }
        const double columnsPx = columnPx[0] + columnPx[1] + columnPx[2];
        auto mm = [](double px) { return px * 25.4 / 96.0; };

        // The heights: the title and headers of the pages, each band by its name.
        const double left = 10, top = 10, limit = 200;
        QFont titleFont = fonts[TitleFont], subtitleFont = fonts[PlainFont];
        const double titleH = fit(titleFont, 277, 8, false, title), subtitleH = fit(subtitleFont, 277, 6, false, subtitle);
        const double subtitleTop = 9 + std::max(0.0, titleH - 8);
        const double titleBand = std::max({16.0, titleH, subtitleTop + subtitleH});
        QFont dateFont = fonts[PlainFont], pageFont = fonts[PlainFont];
        const double dateH = fit(dateFont, 120, 5, false, printDate), pageH = fit(pageFont, 120, 5, false, QStringLiteral("Strona 99999 z 99999"));
        const double headerGrowth = std::max({0.0, dateH - 5, pageH - 5});
        const double pageHeader = std::max({7.0, dateH, pageH, 6 + headerGrowth});
        QFont firstColumn = fonts[FirstColumnFont];
        const double firstH = fit(firstColumn, mm(1047 - columnsPx), 12, false, QStringLiteral("Wyszczególnienie"));
        std::array<QFont, 3> captionFonts;
        double captionsH = firstH;
        for (size_t c = 0; c < 3; ++c) {
            captionFonts[c] = fonts[CaptionFont];
            captionsH = std::max(captionsH, fit(captionFonts[c], mm(columnPx[c]), 12, true, captions.value(qsizetype(c))));
        }
        const double columnHeader = std::max({13.0, captionsH, 12.5 + std::max(0.0, captionsH - 12)});
        const double namePx[6] = {1047, 1047, 1036, 1024, 1013, 979};  // the name's box by level (0 the totals)
        const double nameLeft[6] = {0, 0, 3, 6, 9, 18};
        for (Band& b : bands) {
            QFont font = fonts[b.level == 5 ? PlainFont : BoldFont];
            const double h = fit(font, mm(namePx[b.level] - columnsPx), 5, false, nameOf(b));
            b.height = float(b.level == 0 ? std::max(7.0, 1 + h) : std::max(5.0, h));
            b.points = float(font.pointSizeF());
        }

        // The places: a header never stays at the foot of a page without the headers below it and
        // a row (5 mm each, the unit's and the row's own group included).
        int pages = 1;
        double y = top + titleBand + pageHeader + columnHeader, bodyStart = y;
        auto newPage = [&] {
            ++pages;
            y = top + pageHeader + columnHeader;
            bodyStart = y;
        };
        auto keep = [&](int level) {
            if (y + 5 + 5 * (6 - level) > limit + 1e-6 && y > bodyStart + 1e-6) newPage();
        };
        auto place = [&](Band& b) {
            if (y + b.height > limit + 1e-6 && y > bodyStart + 1e-6) newPage();
            b.page = pages - 1;
            b.top = float(y);
            y += b.height;
        };
        for (Band& b : bands) {
            if (b.level >= 1 && b.level <= 4) keep(b.level - 1);
            else if (b.level == 5) {
                keep(4);
                keep(5);
            }
            place(b);
        }

        // The pages written.
        file = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("tarvo-reczny-XXXXXX.tmp")));
        if (!file->open()) bench::BareFailure(QStringLiteral("the pages' file cannot be made"));
        pageAt.clear();
        Writer w{*file, {}};
        w.buffer.reserve(size_t(2) << 20);
        const QString total = QString::number(pages);
        std::vector<quint32> counts;
        size_t i = 0;
        const quint8 right = quint8(Qt::AlignRight), centre = quint8(Qt::AlignHCenter);
        for (int p = 0; p < pages; ++p) {
            pageAt.push_back(w.at());
            // The item count goes first: room for it, filled in when the page ends.
            const size_t countAt = w.buffer.size();
            w.put(quint32(0));
            quint32 items = 0;
            double at = top;
            if (p == 0) {
                w.item(0, left, at, 277, titleH, &titleFont, centre, title);
                w.item(0, left, at + subtitleTop, 277, subtitleH, &subtitleFont, centre, subtitle);
                items += 2;
                at += titleBand;
            }
            QFont pageNumberFont = pageFont;
            const QString number = QStringLiteral("Strona %1 z %2").arg(p + 1).arg(total);
            w.item(0, left, at, 120, dateH, &dateFont, 0, printDate);
            w.item(0, left + 157, at, 120, pageH, &pageNumberFont, right, number);
            w.item(1, left, at + 6 + headerGrowth, 277, 0, nullptr, 0, QString());
            items += 3;
            at += pageHeader;
            double x = left;
            w.item(0, x, at, mm(1047 - columnsPx), firstH, &firstColumn, 0, QStringLiteral("Wyszczególnienie"));
            x += mm(1047 - columnsPx);
            for (size_t c = 0; c < 3; ++c) {
                w.item(0, x, at, mm(columnPx[c]), 12, &captionFonts[c], right, captions.value(qsizetype(c)));
                x += mm(columnPx[c]);
            }
            w.item(1, left, at + 12.5, 277, 0, nullptr, 0, QString());
            items += 5;
            for (; i < bands.size() && bands[i].page == p; ++i) {
                const Band& b = bands[i];
                const double by = b.top + (b.level == 0 ? 1 : 0);
                double bx = left + nameLeft[b.level];
                const QFont& designed = fonts[b.level == 5 ? PlainFont : BoldFont];
                QFont shrunkFont;
                if (b.points != float(designed.pointSizeF())) {
                    shrunkFont = designed;
                    shrunkFont.setPointSizeF(b.points);
                }
                w.item(0, bx, by, mm(namePx[b.level] - columnsPx), b.height, b.points != float(designed.pointSizeF()) ? &shrunkFont : &designed, 0,
                       nameOf(b));
                const std::array<QString, 3> figures = figuresOf(b);
                bx += mm(namePx[b.level] - columnsPx);
                ++items;
                const QFont& figureFont = fonts[b.level == 5 ? PlainFont : BoldFont];
                for (size_t c = 0; c < 3; ++c) {
                    if (!figures[c].isEmpty()) {
                        w.item(0, bx, by, mm(columnPx[c]), 5, &figureFont, right, figures[c]);
                        ++items;
                    }
                    bx += mm(columnPx[c]);
                }
                if (b.level == 0) {
                    w.item(1, left, b.top + 0.5, 277, 0, nullptr, 0, QString());
                    ++items;
                }
            }
            std::memcpy(w.buffer.data() + countAt, &items, sizeof items);
            w.flush(false);
        }
        w.flush(true);
        if (!file->flush()) bench::BareFailure(QStringLiteral("the pages' file"));
    }

    // The texts of page p read back from the file as the engine's pages give theirs: the lines
    // from the top (texts whose tops lie within a millimetre of a line's first share it), the
    // texts of a line from the left, tabs between them.
    QString pageText(int p) const
    {
        file->seek(pageAt[size_t(p)]);
        const qint64 end = size_t(p + 1) < pageAt.size() ? pageAt[size_t(p) + 1] : file->size();
        const QByteArray bytes = file->read(end - pageAt[size_t(p)]);
        const char* at = bytes.constData();
        auto take = [&at](auto& v) {
            std::memcpy(&v, at, sizeof v);
            at += sizeof v;
        };
        quint32 count = 0;
        take(count);
        struct Text {
            float top, left;
            QString text;
        };
        std::vector<Text> texts;
        for (quint32 n = 0; n < count; ++n) {
            quint8 kind = 0, bold = 0, align = 0;
            float x = 0, y = 0, w = 0, h = 0, points = 0;
            quint16 length = 0;
            take(kind);
            take(x);
            take(y);
            take(w);
            take(h);
            take(points);
            take(bold);
            take(align);
            take(length);
            QString t(reinterpret_cast<const QChar*>(at), length);
            at += size_t(length) * sizeof(QChar);
            if (kind == 0 && !t.isEmpty()) texts.push_back({y, x, t});
        }
        std::stable_sort(texts.begin(), texts.end(), [](const Text& a, const Text& b) { return a.top < b.top; });
        QStringList lines;
        for (size_t i = 0; i < texts.size();) {
            size_t j = i + 1;
            while (j < texts.size() && texts[j].top - texts[i].top < 1.0) ++j;
            std::stable_sort(texts.begin() + qsizetype(i), texts.begin() + qsizetype(j), [](const Text& a, const Text& b) { return a.left < b.left; });
            QStringList cells;
            for (size_t k = i; k < j; ++k) cells << texts[k].text;
            lines << cells.join(QLatin1Char('\t'));
            i = j;
        }
        return lines.join(QLatin1Char('\n'));
    }
    int pageCount() const { return int(pageAt.size()); }
};

// The print as the user waits for it after "Drukuj" on the budget resolution with the default
// levels and both documents: the print's preparation (the template, the plan and each document
// summed by every level, the columns) and the laying out of its pages, against the print written
// by hand (HandPrint) in the same iteration; the page counts compared and the text of every page,
// its headers included, line by line. Both start from what their "Filtruj" holds, read once before
// the turns: the program's print takes over its grids, the hand-written one the hand-written
// "Filtruj"'s sums (HandPrint::filter); neither turn reads the positions again.
void BudgetPrintReport(benchmark::State& state)
{
    StanDSetup& s = stanDSetup();
    analysis::TdtmStanD* m = budgetWithBothDocuments(s, state);
    if (!m) return;
    analysis::TStanDPrint print(*m);
    print.today = [] { return QDate(2026, 12, 14); };
    print.TakeOver();
    analysis::TStanDdruk& d = print.Druk;
    const QString frmPath = test::sourceDir() + QStringLiteral("/reports/");
    if (!print.Prepare(frmPath) || d.LevelCount() != 5 || print.Options.kwotaGr || !print.Options.dataW || !print.Options.nrS) {
        state.SkipWithError("the print is not the default one the hand-written print is written for");
        return;
    }
    HandPrint hand;
    hand.pwyk = d.Sql.idPwyk;
    hand.wyk = d.Sql.idWyk;
    hand.statements = hand::narrowBudget(m->Context(), m->LastRequest().options, hand.pwyk, hand.wyk);
    // The names the window's dictionaries hold before "Drukuj".
    const std::array<std::pair<data::DataSet*, const char*>, 3> dictionaries{
        {{&m->qryDzialF, "DZIAL"}, {&m->qryRozdzialF, "ROZDZIAL"}, {&m->qryParF, "PAR"}}};
    for (size_t i = 0; i < dictionaries.size(); ++i) {
        data::DataSet& dict = *dictionaries[i].first;
        const int code = dict.FieldByName(dictionaries[i].second).Index(), name = dict.FieldByName("NAZWA").Index();
        for (int r = 0; r < dict.RecordCount(); ++r)
            hand.names[i].insert(dict.ValueAt(r, code).toString().trimmed(), dict.ValueAt(r, name).toString());
    }
    // The page headers' texts from the print's options and the resolution; the value columns the
    // default budget print shows (the plan, the expected execution, the execution).
    const analysis::THistContext ctx = m->Context();
    hand.title = print.Options.titleText;
    hand.subtitle = QStringLiteral("Uchwała %1 z dnia %2        Rok budżetowy: %3        Przepływ: %4")
                        .arg(m->NrU(), ctx.dataU.toString(QStringLiteral("dd.MM.yyyy")), ctx.rokb, analysis::FlowWords(QStringLiteral("W")));
    hand.printDate = QStringLiteral("Data wydruku: ") + print.today().toString(QStringLiteral("dd.MM.yyyy"));
    hand.size = print.Options.rozmiarCz.toDouble();
    const auto& columns = analysis::StanDBudgetValueColumns();
    for (size_t c : {size_t(0), size_t(4), size_t(6)})
        hand.captions << analysis::StanDValueCaption(columns[c], ctx.rokb, m->LastRequest().options.planPoZDate);
    print.Finish();
    hand.filter(s.dm->DB);
    report::Report& ours = d.frxReport;
    bench::Turns turns;
    turns.measureGrowth("print");
    for (auto _ : state) {
        bool prepared = false;
        turns.run(
            [&] {
                prepared = print.Prepare(frmPath);
                if (prepared) ours.PrepareReport();
            },
            [&] { hand.run(); });
        if (!prepared) {
            state.SkipWithError("the print could not be prepared");
            return;
        }
        if (ours.PageCount() != hand.pageCount()) {
            const std::string differ = QStringLiteral("the print has %1 pages, the hand-written one %2").arg(ours.PageCount()).arg(hand.pageCount()).toStdString();
            state.SkipWithError(differ.c_str());
            return;
        }
        for (int p = 0; p < ours.PageCount(); ++p) {
            const QString a = ours.Prepared().pageText(p), b = hand.pageText(p);
            if (a == b) continue;
            const std::string differ = QStringLiteral("page %1 differs:\n%2\n---\n%3").arg(p + 1).arg(a, b).toStdString();
            state.SkipWithError(differ.c_str());
            return;
        }
        state.counters["master_rows"] = benchmark::Counter(double(d.MasterSource->RecordCount()));
        state.counters["pages"] = benchmark::Counter(double(ours.PageCount()));
        // The prepared pages past the report's memory limit wait in a temporary file.
        state.counters["pages_file_mb"] = benchmark::Counter(double(ours.Prepared().pages.fileBytes()) / 1e6);
        state.counters["hand_file_mb"] = benchmark::Counter(double(hand.file->size()) / 1e6);
        print.Finish();
    }
    turns.report(state);
}

void ChangeStatements(benchmark::State& state) { crossSection(state, false, false); }
void ChangeFiltruj(benchmark::State& state) { crossSection(state, false, true); }
void BudgetStatements(benchmark::State& state) { crossSection(state, true, false); }
void BudgetFiltruj(benchmark::State& state) { crossSection(state, true, true); }

}  // namespace

BENCHMARK(ChangeStatements)->Unit(benchmark::kMillisecond)->Apply(bench::RunFor<5>);
BENCHMARK(ChangeFiltruj)->Unit(benchmark::kMillisecond)->Apply(bench::RunFor<5>);
BENCHMARK(BudgetStatements)->Unit(benchmark::kMillisecond)->Apply(bench::RunFor<5>);
BENCHMARK(BudgetFiltruj)->Unit(benchmark::kMillisecond)->Apply(bench::RunFor<5>);
BENCHMARK(HistorySection)->Unit(benchmark::kMillisecond)->Apply(bench::RunFor<5>);
BENCHMARK(BudgetPrintPrepareData)->Unit(benchmark::kMillisecond)->Apply(bench::RunFor<5>);
BENCHMARK(BudgetPrintReport)->Unit(benchmark::kMillisecond)->Apply(bench::RunFor<5>);

int main(int argc, char** argv)
{
    // Each county is built (or read from the cache) the first time a chosen benchmark asks for it,
    // before its timed loop: a run filtered to the cross-section does not build the other county.
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Widgets, {},
        [] {
            analysis::ReleaseDtmHistP();
            while (analysis::dtmStanD()) analysis::ReleaseDtmStanD();
        });
}
