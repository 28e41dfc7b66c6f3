/*
 * Fills an empty database with a made-up county budget and keeps the result on disk, so that later
 * runs with the same options reuse it. CachedCounty() looks for a county in memory, then in the
 * cache folder, then upgrades one kept for an older schema, and calls BuildCounty() when none of
 * these serves. BuildCounty() drives Writer, whose steps depend on their order: dictionaries,
 * units with their tasks, resolutions, then the optional parts, since each step uses keys that
 * earlier ones stored in County or Writer. Amounts and classifications are computed from indices
 * alone, so equal options give equal figures. A JSON manifest beside the database file carries the
 * keys that tests need.
 */
#include "support/CountyData.h"

#include "support/Builders.h"
#include "support/QuietUpgradeUi.h"
#include "support/TestDatabase.h"

#include "core/upgrade/SchemaUpgrade.h"
#include "platform/db/Connection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>
#include <map>
#include <memory>

namespace tarvo::test {

namespace {

// Raised whenever the generated rows change, so that old cached files are not reused.
constexpr int kGeneratorRevision = 1;
// Positions inserted by put() before it commits in the middle of a plan. The rest of a plan is
// committed by the flush() that follows it, so a plan of 12000 positions is committed after 5000,
// after 10000 and at its end.
constexpr int kBatch = 5000;

// One row of kChapters. Rows of the same section must stay next to each other there:
// dictionaries() adds a section whenever dzial differs from the row before, so a section split in
// two places would be inserted twice. The table's length also feeds keyOf(), so adding a row
// changes the classification of existing positions.
struct Chapter {
    const char* dzial;
    const char* rozdzial;
};
// Sections and chapters of a county's expenditure and income.
constexpr Chapter kChapters[] = {
    {"010", "01005"}, {"600", "60014"}, {"600", "60016"}, {"700", "70005"}, {"710", "71012"}, {"710", "71015"},
    {"750", "75011"}, {"750", "75020"}, {"750", "75095"}, {"754", "75411"}, {"758", "75814"}, {"801", "80102"},
    {"801", "80120"}, {"801", "80130"}, {"801", "80195"}, {"851", "85111"}, {"851", "85156"}, {"852", "85201"},
    {"852", "85202"}, {"852", "85218"}, {"853", "85311"}, {"853", "85333"}, {"854", "85403"}, {"854", "85410"},
    {"900", "90015"}, {"921", "92116"}, {"926", "92605"},
};
// Expenditure paragraphs: the first six are current expenditure, the last two property.
constexpr const char* kExpenditure[] = {"401", "411", "412", "421", "426", "430", "605", "606"};
// dictionaries() puts this many leading entries of kExpenditure into the group of current
// expenditure. The order of that array therefore matters: a new current paragraph goes before 605,
// and this count grows with it.
constexpr int kCurrentExpenditure = 6;
// Income paragraphs: the first eight are current income, the last two property.
constexpr const char* kIncome[] = {"069", "075", "083", "092", "097", "201", "231", "270", "629", "631"};
// The same for kIncome: entries at index 8 and above stay outside the group of current income,
// though they are still added as paragraphs and used in positions.
constexpr int kCurrentIncome = 8;
// Values of PAR4 for expenditure positions; income positions have "0". keyOf() takes the index
// modulo 3 and divides by 3, which must match the length of this array.
constexpr const char kFourth[] = {'0', '7', '9'};

QString sectionName(const char* dzial) { return QStringLiteral("Dział ") + QLatin1String(dzial); }

// The amount of a unit's position in the budget plan, in grosze: spread, repeatable.
qint64 amountOf(int unit, int position)
{
    // The unit counts from one here, so that unit 0 also gets the large factor. The arithmetic is
    // unsigned, where a wrap would be well defined, and the shift mixes higher bits into the lower
    // ones before the remainder is taken. Unit 0 at position 0 gives 2654435761, then 2654177290
    // after the mixing, a remainder of 4177290 and so 4187290 grosze.
    const quint64 x = (static_cast<quint64>(unit) + 1) * 2654435761ULL + static_cast<quint64>(position) * 40503ULL;
    // The result lies between 10000 and 5009999 grosze. The floor of 10000 keeps the tenth and the
    // twentieth that BuildCounty() derives for changes and requests above zero.
    return 10000 + static_cast<qint64>((x ^ (x >> 13)) % 5000000ULL);
}

// Where a position stands in the budget classification, without its unit or amount. The two
// pointers refer to the literals of kChapters, so a key can be copied freely. przeplyw is "D" for
// income and "W" for expenditure.
struct PositionKey {
    const char* dzial;
    const char* rozdzial;
    QString par;
    QString par4;
    QString przeplyw;
    int task;  // index into the unit's tasks; -1 none
};

// The classification of position `i` of every unit: a fifth income, the rest expenditure on tasks.
PositionKey keyOf(int i, int tasksPerUnit)
{
    // The index is taken apart like a number with mixed bases: first the chapter (27), then the
    // paragraph (8), the fourth digit (3) and the task. With two or more tasks, position 676 is
    // chapter 676 % 27 = 1 (60014) with k = 25; paragraph 25 % 8 = 1 (411), k = 3; fourth digit 3
    // % 3 = 0 ('0'), k = 1; task 1.
    constexpr int nCh = int(std::size(kChapters));
    const Chapter& ch = kChapters[i % nCh];
    int k = i / nCh;
    PositionKey key{ch.dzial, ch.rozdzial, {}, QStringLiteral("0"), {}, -1};
    // The choice rests on i itself, not on k, so income is spread over the chapters. Income has
    // just 27 * 10 combinations, so its keys repeat: positions 0 and 270 are both 01005 with
    // paragraph 069. Code that reads a plan must expect several positions with one classification.
    if (i % 5 == 0) {
        key.par = QLatin1String(kIncome[k % int(std::size(kIncome))]);
        key.przeplyw = QStringLiteral("D");
    } else {
        key.par = QLatin1String(kExpenditure[k % int(std::size(kExpenditure))]);
        k /= int(std::size(kExpenditure));
        key.par4 = QString(QLatin1Char(kFourth[k % 3]));
        k /= 3;
        key.przeplyw = QStringLiteral("W");
        // A county without tasks gives -1 here, which also avoids a remainder by zero; put()
        // writes such a position with task 0.
        key.task = tasksPerUnit > 0 ? k % tasksPerUnit : -1;
    }
    return key;
}

// Amounts stay whole grosze in qint64 through the calculations and become a fraction of a zloty
// only when bound: 4187290 grosze is bound as 41872.9. Rounding in the arithmetic thus happens in
// integers.
QVariant grosze(qint64 g) { return double(g) / 100.0; }

// Writes the rows and collects their keys in the county it was given. It holds references to the
// connection, the options and the county, so these must outlive it. The work is committed in
// stages rather than in one transaction.
class Writer {
public:
    Writer(db::Connection& conn, const CountySpec& spec, County& county) : conn_(conn), spec_(spec), c_(county) {}

    // Must run before the other steps: units need the unit types, positions need the sections,
    // chapters and paragraphs, and multiYear() needs the two paragraph groups kept in County.
    // spec_.rokb has to be a year in digits, since toInt() would turn other text into 0.
    void dictionaries()
    {
        const int year = spec_.rokb.toInt();
        ParamsSpec own;
        own.typJst = QStringLiteral("P");
        own.nazwa = QStringLiteral("Powiat Testowy");
        own.gk = QStringLiteral("00");
        own.gt = QStringLiteral("0");
        own.pt = QStringLiteral("2");
        AddParams(conn_, own);
        AddJstWyk(conn_, own, QDate(2080, 12, 31));
        AddUnitType(conn_, QStringLiteral("JB"), QStringLiteral("Jednostka budżetowa"), 1, 0);
        AddUnitType(conn_, QStringLiteral("ZB"), QStringLiteral("Zakład budżetowy"), 1, 1);
        // The earlier year is needed under the same option under which BuildCounty() writes a plan
        // for it.
        if (spec_.lastYear) AddYear(conn_, QString::number(year - 1));
        AddYear(conn_, spec_.rokb);

        // The dictionary entries are valid from 2001 to 2080, so the budget year and the years
        // around it that multiYear() and eu() write should stay inside that range.
        const QDate from(2001, 1, 1), to(2080, 12, 31);
        QString lastSection;
        for (const Chapter& ch : kChapters) {
            // Adds a section once for its run of chapters: 600 stands in two neighbouring rows and
            // is inserted at the first of them. A section comes before its chapters.
            if (lastSection != QLatin1String(ch.dzial)) {
                lastSection = QLatin1String(ch.dzial);
                AddSection(conn_, {lastSection, sectionName(ch.dzial), from, to});
            }
            AddChapter(conn_, {QLatin1String(ch.dzial), QLatin1String(ch.rozdzial), 0,
                               QStringLiteral("Rozdział ") + QLatin1String(ch.rozdzial), from, to});
        }
        // No index of keyOf() leads to this paragraph. It serves the single revenue position that
        // resolution() adds to the first unit's budget.
        ParagraphSpec revenue{QStringLiteral("955"), 0, QStringLiteral("Przychody z innych rozliczeń"), {}, QStringLiteral("P"), from, to};
        AddParagraph(conn_, revenue, false);
        for (const char* p : kIncome)
            AddParagraph(conn_, {QLatin1String(p), 0, QStringLiteral("Dochody ") + QLatin1String(p), {}, QStringLiteral("D"), from, to}, false);
        for (const char* p : kExpenditure)
            AddParagraph(conn_, {QLatin1String(p), 0, QStringLiteral("Wydatki ") + QLatin1String(p), {}, QStringLiteral("W"), from, to}, true);

        ParagraphGroupSpec we;
        we.kod = QStringLiteral("B000");
        we.kod0 = QStringLiteral("B000");
        we.przeplyw = QStringLiteral("W");
        we.nazwa = QStringLiteral("Wydatki bieżące");
        we.rokOd = QStringLiteral("2001");
        we.dataOd = from;
        c_.groupCurrentExpenditure = AddParagraphGroup(conn_, we);
        for (int i = 0; i < kCurrentExpenditure; ++i) AddGroupParagraph(conn_, c_.groupCurrentExpenditure, QLatin1String(kExpenditure[i]));
        // A copy of the expenditure group, so that the starting year and date stay the same; the
        // codes, the flow and the name are replaced below.
        ParagraphGroupSpec di = we;
        di.kod = di.kod0 = QStringLiteral("DB00");
        di.przeplyw = QStringLiteral("D");
        di.nazwa = QStringLiteral("Dochody bieżące");
        c_.groupCurrentRevenue = AddParagraphGroup(conn_, di);
        for (int i = 0; i < kCurrentIncome; ++i) AddGroupParagraph(conn_, c_.groupCurrentRevenue, QLatin1String(kIncome[i]));

        // Added even when spec_.sources is off, because multiYear() and eu() use them too.
        // financing() reads the indices 0, 1 and 2 directly, so the list must hold at least three
        // entries; a fourth would be left out there.
        c_.sources = {AddFinancingSource(conn_, QStringLiteral("BP1"), QStringLiteral("Z"), QStringLiteral("BG")),
                      AddFinancingSource(conn_, QStringLiteral("UE1"), QStringLiteral("Z"), QStringLiteral("UE")),
                      AddFinancingSource(conn_, QStringLiteral("BP2"), QStringLiteral("Z"), QStringLiteral("BP"))};
    }

    void units()
    {
        for (int u = 0; u < spec_.units; ++u) {
            const QString kod = QStringLiteral("JB%1").arg(u + 1, 3, 10, QLatin1Char('0'));
            // One unit in ten is of the type ZB: u = 9, 19 and so on, that is JB010 and JB020. The
            // code keeps the prefix JB for both types, so the type cannot be told from it.
            const QString typ = (u % 10 == 9) ? QStringLiteral("ZB") : QStringLiteral("JB");
            c_.units.push_back(AddUnit(conn_, {kod, typ, QStringLiteral("Jednostka powiatowa ") + kod}));
            c_.unitTypes.push_back(typ);
        }
        // The insert passes 0 as ID_ZADANIA and takes the key to use from the returned row. The
        // statement is prepared once and executed again for each task with new values.
        db::Statement task(conn_, QStringLiteral(
                                      "INSERT INTO PB_ZADANIA (ID_ZADANIA, ID_JB, KOD_Z, NAZWA, STATUS_WPI, ID_ZHIST, DATA_OD, DATA_DO,"
                                      " DATAH_OD, DATAH_DO, ID_UCHWALY, PRZEPLYW, TYP_RF, RODZAJ, TYP_PG, ZAD_PARENT, ZAD_LEVEL)"
                                      " VALUES (0, :JB, :K, :N, 0, 1, DATE '2001-01-01', DATE '2080-12-31', DATE '2001-01-01',"
                                      " DATE '2080-12-31', 0, 'W', 'R', :RODZAJ, 'P', 0, 1) RETURNING ID_ZADANIA"));
        // Sized for the units even when there are no tasks to add, so that tasks_ has the same
        // index as c_.units.
        tasks_.resize(c_.units.size());
        for (size_t u = 0; u < c_.units.size(); ++u) {
            for (int t = 0; t < spec_.tasksPerUnit; ++t) {
                const QString kod = QStringLiteral("Z%1/%2").arg(u + 1, 3, 10, QLatin1Char('0')).arg(t + 1, 2, 10, QLatin1Char('0'));
                task.bind(QStringLiteral("JB"), c_.units[u]);
                task.bind(QStringLiteral("K"), kod);
                task.bind(QStringLiteral("N"), QStringLiteral("Zadanie ") + kod);
                // The fourth task of each group of four (t = 3, 7, ...) gets the kind M, the
                // others B. A unit with fewer than four tasks has none of kind M.
                task.bind(QStringLiteral("RODZAJ"), t % 4 == 3 ? QStringLiteral("M") : QStringLiteral("B"));
                task.execute();
                // The returned row has to be fetched before its key can be read.
                task.next();
                tasks_[u].push_back(task.value(0).toInt());
            }
        }
        // The chained tasks come on top of the first unit's ordinary tasks and are kept in a list
        // of their own, so that tasks_ still holds the ordinary ones for multiYear() and eu().
        if (spec_.chainTasksOfFirstUnit > 0 && !c_.units.empty()) chains(c_.units.front());
        conn_.commit();
    }

    // Tasks of the first unit in chains of three: each task under one of a tenth as many parents,
    // each parent under one of a hundredth as many grandparents.
    void chains(int unit)
    {
        db::Statement task(conn_, QStringLiteral(
                                      "INSERT INTO PB_ZADANIA (ID_ZADANIA, ID_JB, KOD_Z, NAZWA, STATUS_WPI, ID_ZHIST, DATA_OD, DATA_DO,"
                                      " DATAH_OD, DATAH_DO, ID_UCHWALY, PRZEPLYW, TYP_RF, RODZAJ, TYP_PG, ZAD_PARENT, ZAD_LEVEL)"
                                      " VALUES (0, :JB, :K, :N, 0, 1, DATE '2001-01-01', DATE '2080-12-31', DATE '2001-01-01',"
                                      " DATE '2080-12-31', 0, 'W', 'R', 'B', 'P', :P, :L) RETURNING ID_ZADANIA"));
        // Inserts one task and returns its key, which the next level needs as its parent. That is
        // why the levels are written from the top down; a parent of 0 marks a root.
        auto add = [&](const QString& kod, int parent, int level) {
            task.bind(QStringLiteral("JB"), unit);
            task.bind(QStringLiteral("K"), kod);
            task.bind(QStringLiteral("N"), QStringLiteral("Zadanie ") + kod);
            task.bind(QStringLiteral("P"), parent);
            task.bind(QStringLiteral("L"), level);
            task.execute();
            task.next();
            return task.value(0).toInt();
        };
        const int n = spec_.chainTasksOfFirstUnit;
        std::vector<int> grand, parents;
        // At least one task stands on each upper level, however small n is. With n = 250 there are
        // 2 roots, 25 parents and 250 leaves: C26 lies under P1 (26 % 25), and P1 under G1 (1 %
        // 2). Positions are booked on the leaves alone, so just their keys are kept in
        // chainTasks_.
        for (int i = 0; i < std::max(1, n / 100); ++i) grand.push_back(add(QStringLiteral("G%1").arg(i), 0, 1));
        for (int i = 0; i < std::max(1, n / 10); ++i) parents.push_back(add(QStringLiteral("P%1").arg(i), grand[size_t(i) % grand.size()], 2));
        for (int i = 0; i < n; ++i) chainTasks_.push_back(add(QStringLiteral("C%1").arg(i), parents[size_t(i) % parents.size()], 3));
    }

    // Position `i` of unit `u` with the amount `g` (grosze) through a prepared insert of a plan's or
    // a request's positions (:S, :Z, :D, :R, :P, :P4, :W, :F in this order).
    void put(db::Statement& position, int idSpraw, size_t u, int i, qint64 g)
    {
        const PositionKey k = keyOf(i, spec_.tasksPerUnit);
        // Values are bound by place, so both position inserts, in resolution() and in requests(),
        // must keep their parameters in this order.
        position.bind(0, idSpraw);
        // Income has no task and gets 0. When the first unit has chains, its expenditure is spread
        // over the leaves by position index, not by the task in the key: with 250 leaves, position
        // 251 goes to C1. Other units look up the task in their own list. With no ordinary tasks
        // the key says -1, so the chains stay unused as well.
        const int task = k.task < 0 ? 0 : (u == 0 && !chainTasks_.empty()) ? chainTasks_[size_t(i) % chainTasks_.size()] : tasks_[u][size_t(k.task)];
        position.bind(1, task);
        position.bind(2, QLatin1String(k.dzial));
        position.bind(3, QLatin1String(k.rozdzial));
        position.bind(4, k.par);
        position.bind(5, k.par4);
        position.bind(6, grosze(g));
        position.bind(7, k.przeplyw);
        position.execute();
        if (++pending_ >= kBatch) flush();
    }

    // A resolution with one plan of every unit; `plan` gives the positions (index, grosze) of a unit.
    template <typename Positions>
    CountyResolution resolution(const QString& rokb, const QString& typspr, int status, const QDate& dataU, int kolejU,
                                int planStatus, Positions&& plan)
    {
        CountyResolution r;
        r.rokb = rokb;
        r.typspr = typspr;
        r.status = status;
        r.dataU = dataU;
        r.kolejU = kolejU;
        // The budget itself has subtype 0, a change to it subtype 1.
        const int podtyp = typspr == QLatin1String("PB") ? 0 : 1;
        r.id = AddResolution(conn_, {rokb, status, typspr, podtyp, dataU, kolejU,
                                     QStringLiteral("%1/%2/%3").arg(typspr).arg(kolejU).arg(dataU.toString(Qt::ISODate))});
        // Both statements are prepared once for the whole resolution and stay in use across the
        // commits that flush() makes between units.
        db::Statement version(conn_, QStringLiteral("INSERT INTO PB_BUDZET_J (IDSPRAW, ID_JB, ROK, STATUS, WERSJA, DATAROZP, ID_UCHWALY)"
                                                    " VALUES (0, :JB, :ROK, :ST, 1, :D, :U) RETURNING IDSPRAW"));
        db::Statement position(conn_, QStringLiteral("INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4,"
                                                     " WARTOSC, PRZEPLYW, ID_ZRFIN, ID_KONTR, STAT_KONTR)"
                                                     " VALUES (0, :S, :Z, :D, :R, :P, :P4, :W, :F, 0, 0, '')"));
        for (size_t u = 0; u < c_.units.size(); ++u) {
            version.bind(QStringLiteral("JB"), c_.units[u]);
            version.bind(QStringLiteral("ROK"), rokb);
            version.bind(QStringLiteral("ST"), planStatus);
            version.bind(QStringLiteral("D"), dataU);
            version.bind(QStringLiteral("U"), r.id);
            version.execute();
            version.next();
            const int idSpraw = version.value(0).toInt();
            // Kept in the order of c_.units: organVersion() pairs the two lists by index, so
            // exactly one plan must be added for each unit.
            r.unitPlans.push_back(idSpraw);
            // The plan decides which positions exist and what they are worth; the inner function
            // adds the keys and writes the row. It refers to local variables of this loop, so the
            // plan must call it before it returns and must not keep it.
            plan(int(u), [&](int i, qint64 g) { put(position, idSpraw, u, i, g); });
            // The revenue that covers the first unit's deficit.
            if (u == 0 && typspr == QLatin1String("PB")) {
                // Written for a PB resolution, so last year's budget has it too: 100000000 grosze,
                // which is 1000000.00, on chapter 75814 and without a task. It bypasses put() and
                // is not counted in pending_; the flush() below commits it. As its task is 0,
                // financing() gives it no rows.
                position.bind(0, idSpraw);
                position.bind(1, 0);
                position.bind(2, QStringLiteral("758"));
                position.bind(3, QStringLiteral("75814"));
                position.bind(4, QStringLiteral("955"));
                position.bind(5, QStringLiteral("0"));
                position.bind(6, grosze(100000000));
                position.bind(7, QStringLiteral("P"));
                position.execute();
            }
            flush();
            // Has to follow the positions, because the financing rows are selected from those just
            // inserted.
            if (spec_.sources) financing(idSpraw, rokb, r.id);
        }
        // Comes after the loop, since it links the plans of all units. A resolution with any
        // status other than 9, such as the open change, gets 0 here.
        r.organVersion = organVersion(r, status == 9 ? 9 : 0);
        return r;
    }

    // The rows that finance the positions of a plan, spread over the sources.
    void financing(int idSpraw, const QString& rokb, int idUchwaly)
    {
        // Each pass gives every position with a task one more row, at the next source: IDD 10
        // takes source 1 in pass 0 (10 % 3) and source 2 in pass 1 (11 % 3). Each row carries the
        // full amount, so two passes finance a position at twice its value. A setting of 0 still
        // makes one pass. The casts give the parameters of the select list a type.
        for (int row = 0; row < std::max(1, spec_.financingRowsPerPosition); ++row) {
            conn_.execute(QStringLiteral("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROKB, ROK, ID_ZF, IDD, ID_UCHWALY, KWOTA, RODZAJ)"
                                     " SELECT poz.ID_ZADANIA, CAST(:ROK AS CHAR(4)), CAST(:ROK AS CHAR(4)),"
                                     " CASE MOD(poz.IDD + :ROW, 3) WHEN 0 THEN CAST(:Z0 AS INTEGER) WHEN 1 THEN CAST(:Z1 AS INTEGER)"
                                     " ELSE CAST(:Z2 AS INTEGER) END, poz.IDD, CAST(:U AS INTEGER), poz.WARTOSC, 'P'"
                                     " FROM PB_BUDZET_J_POZ poz WHERE poz.IDSPRAW = :S AND poz.ID_ZADANIA <> 0"),
                      {{QStringLiteral("ROK"), rokb},
                       {QStringLiteral("Z0"), c_.sources[0]},
                       {QStringLiteral("Z1"), c_.sources[1]},
                       {QStringLiteral("Z2"), c_.sources[2]},
                       {QStringLiteral("U"), idUchwaly},
                       {QStringLiteral("S"), idSpraw},
                       {QStringLiteral("ROW"), row}});
        }
        conn_.commit();
    }

    // Working requests of every unit dated in March, each with one version of signed changes;
    // `changes` gives the positions (index, grosze) of a unit's request.
    template <typename Positions>
    void requests(Positions&& changes)
    {
        const int year = spec_.rokb.toInt();
        db::Statement request(conn_, QStringLiteral("INSERT INTO PB_WNIOSKI (ID_WNIOSKU, ID_JB, ROKB, STATUS, PODTYP, DATA_W, NR_W,"
                                                    " DATAROZP) VALUES (0, :JB, :ROK, 1, 2, :D, :NR, :D) RETURNING ID_WNIOSKU"));
        db::Statement version(conn_, QStringLiteral("INSERT INTO PB_WNIOSEK_J (IDSPRAW, ID_JB, ROK, STATUS, WERSJA, DATAROZP, ID_UCHWALY)"
                                                    " VALUES (0, :JB, :ROK, 1, 1, :D, :W) RETURNING IDSPRAW"));
        db::Statement position(conn_, QStringLiteral("INSERT INTO PB_WNIOSEK_J_POZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4,"
                                                     " WARTOSC, PRZEPLYW, ID_ZRFIN, ID_KONTR, STAT_KONTR)"
                                                     " VALUES (0, :S, :Z, :D, :R, :P, :P4, :W, :F, 0, 0, '')"));
        const QDate day(year, 3, 1);
        for (size_t u = 0; u < c_.units.size(); ++u) {
            for (int k = 0; k < spec_.requestsPerUnit; ++k) {
                request.bind(QStringLiteral("JB"), c_.units[u]);
                request.bind(QStringLiteral("ROK"), spec_.rokb);
                request.bind(QStringLiteral("D"), day);
                request.bind(QStringLiteral("NR"), QStringLiteral("WN/%1/%2").arg(u + 1, 3, 10, QLatin1Char('0')).arg(k + 1));
                request.execute();
                request.next();
                version.bind(QStringLiteral("JB"), c_.units[u]);
                version.bind(QStringLiteral("ROK"), spec_.rokb);
                version.bind(QStringLiteral("D"), day);
                // The key of the request goes into the ID_UCHWALY column of its version, where a
                // plan has the key of its resolution.
                version.bind(QStringLiteral("W"), request.value(0).toInt());
                version.execute();
                version.next();
                const int idSpraw = version.value(0).toInt();
                // One flat list over units and requests: with three requests per unit, the version
                // of request 2 of unit 1 stands at 1 * 3 + 2 = 5.
                c_.requestVersions.push_back(idSpraw);
                changes(int(u), k, [&](int i, qint64 g) { put(position, idSpraw, u, i, g); });
                flush();
            }
        }
    }

    // Writes the county-wide version of a resolution and links each unit's plan to it. r.unitPlans
    // must already hold a plan for each unit, because it is read with the index of c_.units.
    int organVersion(const CountyResolution& r, int status)
    {
        const int id = conn_.scalar(QStringLiteral("INSERT INTO PB_BUDZET_O (IDSPRAW, ROK, STATUS, WERSJA, ID_UCHWALY, DATAROZP)"
                                                   " VALUES (0, :ROK, :ST, 1, :U, :D) RETURNING IDSPRAW"),
                                    {{QStringLiteral("ROK"), r.rokb},
                                     {QStringLiteral("ST"), status},
                                     {QStringLiteral("U"), r.id},
                                     {QStringLiteral("D"), r.dataU}})
                           .toInt();
        db::Statement link(conn_, QStringLiteral("INSERT INTO PB_BUDZET_O_J (IDSPRAW, ROK, ID_BUD_J, ID_JB) VALUES (:O, :ROK, :J, :JB)"));
        for (size_t u = 0; u < c_.units.size(); ++u) {
            link.bind(QStringLiteral("O"), id);
            link.bind(QStringLiteral("ROK"), r.rokb);
            link.bind(QStringLiteral("J"), r.unitPlans[u]);
            link.bind(QStringLiteral("JB"), c_.units[u]);
            link.execute();
        }
        conn_.commit();
        return id;
    }

    // Commits and starts the count for the next batch. Called at the end of each plan and request
    // too, so a batch does not reach from one into the next.
    void flush()
    {
        conn_.commit();
        pending_ = 0;
    }

    // The multi-year tasks with their limit changes, group split and costs incurred.
    void multiYear()
    {
        const int year = spec_.rokb.toInt();
        // Five resolutions a month apart, from 25 January to 25 May: the first is PW, the rest KW,
        // and the last has status 1 instead of 9. They go into PB_UCHWALY_N and have no unit
        // plans, so County::resolutions() does not list them.
        for (int k = 0; k < 5; ++k) {
            CountyResolution r;
            r.rokb = spec_.rokb;
            r.typspr = k == 0 ? QStringLiteral("PW") : QStringLiteral("KW");
            r.status = k == 4 ? 1 : 9;
            r.dataU = QDate(year, 1, 25).addMonths(k);
            r.kolejU = 1;
            r.id = AddResolution(conn_, {r.rokb, r.status, r.typspr, k == 0 ? 2 : 3, r.dataU, 1,
                                         QStringLiteral("WPF-Z/%1").arg(r.dataU.toString(Qt::ISODate))},
                                 QStringLiteral("PB_UCHWALY_N"));
            c_.multiYear.push_back(r);
        }
        // Takes tasks from the first unit onwards until the wanted number is reached. When the
        // county has fewer, the list is simply shorter, so tests should go by its size and not by
        // the option.
        for (size_t u = 0; u < tasks_.size() && int(c_.multiYearTasks.size()) < spec_.multiYearTasks; ++u)
            for (size_t t = 0; t < tasks_[u].size() && int(c_.multiYearTasks.size()) < spec_.multiYearTasks; ++t)
                c_.multiYearTasks.push_back(tasks_[u][t]);
        conn_.execute(QStringLiteral("UPDATE PB_S_GRUPY_PAR_X SET WPF = 'T' WHERE ID_GRPAR IN (:A, :B)"),
                      {{QStringLiteral("A"), c_.groupCurrentExpenditure}, {QStringLiteral("B"), c_.groupCurrentRevenue}});
        db::Statement mark(conn_, QStringLiteral("UPDATE PB_ZADANIA SET TYP_WPF = 1, WARTOSC_K = :W WHERE ID_ZADANIA = :Z"));
        // Copies history row 1 of a task as row 2. It must run after `mark` for the same task, or
        // the copy would lack the type and the value that `mark` sets.
        db::Statement version(conn_, QStringLiteral(
                                         "INSERT INTO PB_ZADANIA (ID_ZADANIA, ID_JB, KOD_Z, NAZWA, STATUS_WPI, ID_ZHIST, DATA_OD, DATA_DO,"
                                         " DATAH_OD, DATAH_DO, ID_UCHWALY, PRZEPLYW, TYP_RF, RODZAJ, TYP_PG, ZAD_PARENT, ZAD_LEVEL, TYP_WPF,"
                                         " WARTOSC_K) SELECT ID_ZADANIA, ID_JB, KOD_Z, NAZWA, STATUS_WPI, 2, DATA_OD, DATA_DO, DATAH_OD,"
                                         " DATAH_DO, 0, PRZEPLYW, TYP_RF, RODZAJ, TYP_PG, ZAD_PARENT, ZAD_LEVEL, TYP_WPF, WARTOSC_K"
                                         " FROM PB_ZADANIA WHERE ID_ZADANIA = :Z AND ID_ZHIST = 1"));
        db::Statement row(conn_, QStringLiteral("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROKB, ROK, ID_ZF, IDD, ID_UCHWALY, KWOTA, RODZAJ)"
                                                " VALUES (:Z, :RB, :R, :ZF, 0, :U, :K, :RODZAJ)"));
        db::Statement split(conn_, QStringLiteral("INSERT INTO PB_GRPAR_WPF (ID_ZADANIA, ID_GRPAR, ID_UCHWALY, ROK, WARTOSC)"
                                                  " VALUES (:Z, :G, :U, :R, :W)"));
        const int groups[] = {c_.groupCurrentExpenditure, c_.groupCurrentRevenue};
        int n = 0;
        for (int z : c_.multiYearTasks) {
            ++n;
            // n counts from one, so the first task gets 2 * 1000000 grosze, that is 20000.00. The
            // values run from 10000.00 to 970000.00 and start over after 97 tasks.
            mark.bind(QStringLiteral("W"), grosze(qint64(n % 97 + 1) * 1000000));
            mark.bind(QStringLiteral("Z"), z);
            mark.execute();
            version.bind(QStringLiteral("Z"), z);
            version.execute();
            for (size_t k = 0; k < c_.multiYear.size(); ++k) {
                for (int y = year; y < year + 6; ++y) {
                    // A limit is between 100.00 and 50000.00. The first resolution sets positive
                    // amounts; a later one writes a negative amount when n + y is divisible by 3,
                    // which happens for two of the six years of each task. The limit in force is
                    // thus a sum over resolutions, not the latest row.
                    for (size_t s = 0; s < c_.sources.size(); ++s) {
                        // The later resolutions change some limits downwards.
                        const qint64 g = qint64((n * 7 + y * 3 + int(s) * 11 + int(k) * 5) % 500 + 1) * 10000 * ((k > 0 && (n + y) % 3 == 0) ? -1 : 1);
                        row.bind(QStringLiteral("Z"), z);
                        row.bind(QStringLiteral("RB"), spec_.rokb);
                        row.bind(QStringLiteral("R"), QString::number(y));
                        row.bind(QStringLiteral("ZF"), c_.sources[s]);
                        row.bind(QStringLiteral("U"), c_.multiYear[k].id);
                        row.bind(QStringLiteral("K"), grosze(g));
                        row.bind(QStringLiteral("RODZAJ"), QStringLiteral("P"));
                        row.execute();
                    }
                    // The split between the two groups has a formula of its own and is not derived
                    // from the limits above, so the two need not agree in total.
                    for (int g = 0; g < 2; ++g) {
                        split.bind(QStringLiteral("Z"), z);
                        split.bind(QStringLiteral("G"), groups[g]);
                        split.bind(QStringLiteral("U"), c_.multiYear[k].id);
                        split.bind(QStringLiteral("R"), QString::number(y));
                        split.bind(QStringLiteral("W"), grosze(qint64((n + y + g + int(k)) % 300 + 1) * 10000));
                        split.execute();
                    }
                }
            }
            // Costs of the three years before the budget year. They are told apart from limits by
            // the kind U and belong to no resolution, hence the 0.
            for (int y = year - 3; y < year; ++y) {
                for (size_t s = 0; s < c_.sources.size(); ++s) {
                    row.bind(QStringLiteral("Z"), z);
                    row.bind(QStringLiteral("RB"), spec_.rokb);
                    row.bind(QStringLiteral("R"), QString::number(y));
                    row.bind(QStringLiteral("ZF"), c_.sources[s]);
                    row.bind(QStringLiteral("U"), 0);
                    row.bind(QStringLiteral("K"), grosze(qint64((n + y + int(s)) % 200 + 1) * 10000));
                    row.bind(QStringLiteral("RODZAJ"), QStringLiteral("U"));
                    row.execute();
                }
            }
            if (n % 50 == 0) conn_.commit();
        }
        conn_.commit();
    }

    // EU projects on the seeded items below the roots, their tasks, and the tasks' limits and costs.
    void eu()
    {
        const int year = spec_.rokb.toInt();
        std::vector<int> items;
        {
            // The inner block ends this query before the inserts begin. Items at level 1 are left
            // out, and the order by key keeps the assignment of projects repeatable.
            db::Statement st(conn_, QStringLiteral("SELECT ID_KLAS_UE FROM PB_S_KLAS_UE WHERE POZIOM > 1 ORDER BY ID_KLAS_UE"));
            st.execute();
            while (st.next()) items.push_back(int(st.intValue(0)));
        }
        db::Statement project(conn_, QStringLiteral("INSERT INTO PB_ZADANIA_UE (ID_UE, KOD, NAZWA, ID_KLAS_UE, DATA_OD, DATA_DO)"
                                                    " VALUES (0, :K, :N, :KL, :OD, :DO) RETURNING ID_UE"));
        for (int p = 0; p < spec_.euProjects; ++p) {
            const QString kod = QStringLiteral("UE%1").arg(p + 1, 4, 10, QLatin1Char('0'));
            project.bind(QStringLiteral("K"), kod);
            project.bind(QStringLiteral("N"), QStringLiteral("Projekt unijny ") + kod);
            // Projects take the items in turn. With no items the column is bound as null, which
            // also avoids a remainder by zero.
            project.bind(QStringLiteral("KL"), items.empty() ? QVariant() : QVariant(items[size_t(p) % items.size()]));
            project.bind(QStringLiteral("OD"), QDate(year - 3, 1, 1));
            project.bind(QStringLiteral("DO"), QDate(year + spec_.euYears, 12, 31));
            project.execute();
            project.next();
            c_.euProjects.push_back(project.value(0).toInt());
        }
        // Tasks are dealt out to projects by a remainder below, which needs at least one project.
        if (c_.euProjects.empty()) return;
        for (size_t u = 0; u < tasks_.size() && int(c_.euTasks.size()) < spec_.euTasks; ++u)
            for (size_t t = 0; t < tasks_[u].size() && int(c_.euTasks.size()) < spec_.euTasks; ++t) c_.euTasks.push_back(tasks_[u][t]);
        db::Statement mark(conn_, QStringLiteral("UPDATE PB_ZADANIA SET ID_UE = :UE, WARTOSC_K = :W, DATA_OD = :OD, DATA_DO = :DO"
                                                 " WHERE ID_ZADANIA = :Z"));
        db::Statement row(conn_, QStringLiteral("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROKB, ROK, ID_ZF, IDD, ID_UCHWALY, KWOTA, RODZAJ)"
                                                " VALUES (:Z, :RB, :R, :ZF, 0, :U, :K, :RODZAJ)"));
        // The budget must stay first: index 0 is written as kind P with positive amounts, later
        // ones as kind Z. BuildCounty() therefore calls eu() after the budget and the changes are
        // stored. The open change is not included.
        std::vector<int> resolutions{c_.budget.id};
        for (const CountyResolution& r : c_.changes) resolutions.push_back(r.id);
        // Hides the member put() within this method: it writes a financing row of a task, not a
        // position of a plan.
        auto put = [&](int z, int y, int zf, int u, qint64 g, const QString& rodzaj) {
            row.bind(QStringLiteral("Z"), z);
            row.bind(QStringLiteral("RB"), spec_.rokb);
            row.bind(QStringLiteral("R"), QString::number(y));
            row.bind(QStringLiteral("ZF"), zf);
            row.bind(QStringLiteral("U"), u);
            row.bind(QStringLiteral("K"), grosze(g));
            row.bind(QStringLiteral("RODZAJ"), rodzaj);
            row.execute();
        };
        int n = 0;
        for (int z : c_.euTasks) {
            // n is still the index here and is raised after the update, so the first task goes to
            // project 0 with a value of 10 * 10000000 grosze, or 1000000.00. The amounts below
            // then count from one.
            mark.bind(QStringLiteral("UE"), c_.euProjects[size_t(n) % c_.euProjects.size()]);
            mark.bind(QStringLiteral("W"), grosze(qint64(n % 89 + 10) * 10000000));
            mark.bind(QStringLiteral("OD"), QDate(year - 3, 1, 1));
            // The last year that gets limits below. The project itself ends a year later, so its
            // tasks lie within its dates.
            mark.bind(QStringLiteral("DO"), QDate(year + spec_.euYears - 1, 12, 31));
            mark.bind(QStringLiteral("Z"), z);
            mark.execute();
            ++n;
            for (size_t k = 0; k < resolutions.size(); ++k)
                for (int y = year; y < year + spec_.euYears; ++y)
                    for (size_t s = 0; s < c_.sources.size(); ++s) {
                        // A change moves some limits down.
                        const qint64 g = qint64((n * 7 + y * 3 + int(s) * 11 + int(k) * 5) % 400 + 1) * 10000 * ((k > 0 && (n + y) % 3 == 0) ? -1 : 1);
                        put(z, y, c_.sources[s], resolutions[k], g, k == 0 ? QStringLiteral("P") : QStringLiteral("Z"));
                    }
            for (int y = year - 3; y < year; ++y)
                for (size_t s = 0; s < c_.sources.size(); ++s) put(z, y, c_.sources[s], 0, qint64((n + y + int(s)) % 200 + 1) * 10000, QStringLiteral("U"));
            if (n % 50 == 0) conn_.commit();
        }
        conn_.commit();
    }

private:
    db::Connection& conn_;
    const CountySpec& spec_;
    County& c_;
    // Keys of the ordinary tasks, first index as in c_.units, second the task index from keyOf().
    std::vector<std::vector<int>> tasks_;
    std::vector<int> chainTasks_;  // the first unit's tasks in chains, when asked for
    // Positions executed by put() since the last flush().
    int pending_ = 0;
};

// The names must match those in resolutionFromJson(). A resolution that was not built is written
// as well; when its id is 0 it reads back as 0, and County::resolutions() leaves it out.
QJsonObject toJson(const CountyResolution& r)
{
    QJsonArray plans;
    for (int p : r.unitPlans) plans.append(p);
    return {{QStringLiteral("id"), r.id},           {QStringLiteral("rokb"), r.rokb},
            {QStringLiteral("typspr"), r.typspr},   {QStringLiteral("status"), r.status},
            {QStringLiteral("dataU"), r.dataU.toString(Qt::ISODate)},
            {QStringLiteral("kolejU"), r.kolejU},   {QStringLiteral("organVersion"), r.organVersion},
            {QStringLiteral("unitPlans"), plans}};
}

// A missing name gives 0 or an empty value, not an error. A field added to the manifest would read
// that way from files already cached, unless kGeneratorRevision is raised so that they are no
// longer found.
CountyResolution resolutionFromJson(const QJsonObject& o)
{
    CountyResolution r;
    r.id = o.value(QStringLiteral("id")).toInt();
    r.rokb = o.value(QStringLiteral("rokb")).toString();
    r.typspr = o.value(QStringLiteral("typspr")).toString();
    r.status = o.value(QStringLiteral("status")).toInt();
    r.dataU = QDate::fromString(o.value(QStringLiteral("dataU")).toString(), Qt::ISODate);
    r.kolejU = o.value(QStringLiteral("kolejU")).toInt();
    r.organVersion = o.value(QStringLiteral("organVersion")).toInt();
    for (const QJsonValue& v : o.value(QStringLiteral("unitPlans")).toArray()) r.unitPlans.push_back(v.toInt());
    return r;
}

QJsonArray intArray(const std::vector<int>& v)
{
    QJsonArray a;
    for (int x : v) a.append(x);
    return a;
}

std::vector<int> intsFromJson(const QJsonValue& v)
{
    std::vector<int> out;
    for (const QJsonValue& x : v.toArray()) out.push_back(x.toInt());
    return out;
}

// The options and the file path are not written; CachedCounty() sets both after reading or
// building.
QByteArray manifestOf(const County& c)
{
    QJsonArray changes, types, forecasts, multiYear;
    for (const CountyResolution& r : c.changes) changes.append(toJson(r));
    for (const CountyResolution& r : c.forecasts) forecasts.append(toJson(r));
    for (const CountyResolution& r : c.multiYear) multiYear.append(toJson(r));
    for (const QString& t : c.unitTypes) types.append(t);
    const QJsonObject o{{QStringLiteral("units"), intArray(c.units)},
                        {QStringLiteral("unitTypes"), types},
                        {QStringLiteral("sources"), intArray(c.sources)},
                        {QStringLiteral("groupCurrentExpenditure"), c.groupCurrentExpenditure},
                        {QStringLiteral("groupCurrentRevenue"), c.groupCurrentRevenue},
                        {QStringLiteral("lastYearBudget"), toJson(c.lastYearBudget)},
                        {QStringLiteral("budget"), toJson(c.budget)},
                        {QStringLiteral("changes"), changes},
                        {QStringLiteral("openChange"), toJson(c.openChange)},
                        {QStringLiteral("requestVersions"), intArray(c.requestVersions)},
                        {QStringLiteral("forecasts"), forecasts},
                        {QStringLiteral("multiYear"), multiYear},
                        {QStringLiteral("multiYearTasks"), intArray(c.multiYearTasks)},
                        {QStringLiteral("euProjects"), intArray(c.euProjects)},
                        {QStringLiteral("euTasks"), intArray(c.euTasks)}};
    return QJsonDocument(o).toJson();
}

// Expects an empty county, since several lists are appended to and not replaced. On false the
// county may be partly filled, so CachedCounty() resets it before trying another way.
bool readManifest(const QString& file, County& c)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    if (o.isEmpty()) return false;
    c.units = intsFromJson(o.value(QStringLiteral("units")));
    for (const QJsonValue& t : o.value(QStringLiteral("unitTypes")).toArray()) c.unitTypes.push_back(t.toString());
    c.sources = intsFromJson(o.value(QStringLiteral("sources")));
    c.groupCurrentExpenditure = o.value(QStringLiteral("groupCurrentExpenditure")).toInt();
    c.groupCurrentRevenue = o.value(QStringLiteral("groupCurrentRevenue")).toInt();
    c.lastYearBudget = resolutionFromJson(o.value(QStringLiteral("lastYearBudget")).toObject());
    c.budget = resolutionFromJson(o.value(QStringLiteral("budget")).toObject());
    for (const QJsonValue& r : o.value(QStringLiteral("changes")).toArray()) c.changes.push_back(resolutionFromJson(r.toObject()));
    c.openChange = resolutionFromJson(o.value(QStringLiteral("openChange")).toObject());
    c.requestVersions = intsFromJson(o.value(QStringLiteral("requestVersions")));
    for (const QJsonValue& r : o.value(QStringLiteral("forecasts")).toArray()) c.forecasts.push_back(resolutionFromJson(r.toObject()));
    for (const QJsonValue& r : o.value(QStringLiteral("multiYear")).toArray()) c.multiYear.push_back(resolutionFromJson(r.toObject()));
    c.multiYearTasks = intsFromJson(o.value(QStringLiteral("multiYearTasks")));
    c.euProjects = intsFromJson(o.value(QStringLiteral("euProjects")));
    c.euTasks = intsFromJson(o.value(QStringLiteral("euTasks")));
    // A manifest without units counts as unusable, so a county built with zero units is not taken
    // from disk again.
    return !c.units.empty();
}

// The variable is read on each call, so a test can switch folders while it runs. The default is
// set at compile time and must be a string literal.
QString cacheDir()
{
    const QString env = qEnvironmentVariable("TARVO_COUNTY_DIR");
    return env.isEmpty() ? QStringLiteral(TARVO_COUNTY_DIR_DEFAULT) : env;
}

}  // namespace

// Falls back to 60 when the variable is missing, is not a number, or is zero or negative.
int DefaultCountyUnits()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("TARVO_COUNTY_UNITS", &ok);
    return ok && n > 0 ? n : 60;
}

// Names the cached file, so an option that changes the generated rows must take part here, or two
// different counties would share one file. The separators keep 1 unit with 23 tasks apart from 12
// units with 3. The later options add text only when they are in use, which leaves the key of a
// county without them as it is.
QString CountySpec::key() const
{
    const QString text = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10")
                             .arg(kGeneratorRevision)
                             .arg(rokb)
                             .arg(units)
                             .arg(tasksPerUnit)
                             .arg(positionsPerUnit)
                             .arg(changeResolutions)
                             .arg(changesPerUnit)
                             .arg(openChange)
                             .arg(lastYear)
                             .arg(sources) +
                         (requestsPerUnit > 0 ? QStringLiteral("|%1|%2").arg(requestsPerUnit).arg(positionsPerRequest) : QString()) +
                         (forecast ? QStringLiteral("|wpf") : QString()) +
                         (multiYearTasks > 0 ? QStringLiteral("|my%1").arg(multiYearTasks) : QString()) +
                         (chainTasksOfFirstUnit > 0 ? QStringLiteral("|chains%1").arg(chainTasksOfFirstUnit) : QString()) +
                         (financingRowsPerPosition > 1 ? QStringLiteral("|fin%1").arg(financingRowsPerPosition) : QString()) +
                         (euProjects > 0 ? QStringLiteral("|eu%1.%2.%3").arg(euProjects).arg(euTasks).arg(euYears) : QString());
    // Sixteen hex digits, or 64 bits of the hash, keep the file name short.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

// Lists last year's budget, the budget, the changes in the order they were made and the open
// change. The pointers lead into this County and hold only as long as it lives and its list of
// changes is not altered.
std::vector<const CountyResolution*> County::resolutions() const
{
    std::vector<const CountyResolution*> all;
    if (lastYearBudget.id) all.push_back(&lastYearBudget);
    if (budget.id) all.push_back(&budget);
    for (const CountyResolution& r : changes) all.push_back(&r);
    if (openChange.id) all.push_back(&openChange);
    return all;
}

// Empty when no listed resolution has this key. Forecasts and multi-year resolutions are not
// searched.
std::vector<int> County::unitPlansOf(int idUchwaly) const
{
    for (const CountyResolution* r : resolutions())
        if (r->id == idUchwaly) return r->unitPlans;
    return {};
}

// Expects a database with the schema but without these rows. Forecast, multi-year and EU data and
// requests follow the plans.
County BuildCounty(db::Connection& conn, const CountySpec& spec)
{
    County c;
    c.spec = spec;
    Writer w(conn, spec, c);
    w.dictionaries();
    w.units();
    const int year = spec.rokb.toInt();
    const int n = spec.positionsPerUnit;
    // Returns a plan that holds n and percent by value, as the outer call is over by the time it
    // runs. The division drops the remainder: 4187290 at 95 percent gives 3977925 grosze.
    auto whole = [n](int percent) {
        return [n, percent](int u, const auto& put) {
            for (int i = 0; i < n; ++i) put(i, amountOf(u, i) * percent / 100);
        };
    };
    // The positions a change touches: spread over the plan, alternately up and down by a tenth.
    auto change = [&spec, n](int k) {
        // k shifts the starting point and j steps by 7: in a plan of 100, change 1 touches
        // positions 13, 20, 27 and so on, the first one down and the next up. When n is a multiple
        // of 7 the positions repeat after n / 7 steps. The test of n comes before the remainder,
        // so an empty plan yields no rows.
        return [&spec, n, k](int u, const auto& put) {
            for (int j = 0; j < spec.changesPerUnit && n > 0; ++j) {
                const int i = (j * 7 + k * 13) % n;
                const qint64 g = amountOf(u, i) / 10;
                put(i, (j + k) % 2 ? -g : g);
            }
        };
    };
    if (spec.lastYear)
        c.lastYearBudget = w.resolution(QString::number(year - 1), QStringLiteral("PB"), 9, QDate(year - 1, 1, 15), 1, 9, whole(95));
    c.budget = w.resolution(spec.rokb, QStringLiteral("PB"), 9, QDate(year, 1, 15), 1, 9, whole(100));
    // k + 1 goes to change(), so the first change starts at position 13 and not at 0. Changes 0
    // and 1 share the first day with the orders 1 and 2; changes 2 and 3 come twenty days later.
    for (int k = 0; k < spec.changeResolutions; ++k) {
        // Two changes on each day, told apart by KOLEJ_U.
        const QDate day = QDate(year, 2, 10).addDays(20 * (k / 2));
        c.changes.push_back(w.resolution(spec.rokb, QStringLiteral("KP"), 9, day, k % 2 + 1, 9, change(k + 1)));
    }
    // Status 1 for the resolution and 0 for its plans set it apart from the accepted ones. Its
    // number k follows on from the changes, so it has a stretch of positions of its own.
    if (spec.openChange)
        c.openChange = w.resolution(spec.rokb, QStringLiteral("KP"), 1, QDate(year, 10, 15), 100, 0, change(spec.changeResolutions + 1));
    if (spec.forecast) {
        // Two forecasts per year: one of status 9 and subtype 2 in January, one of status 1 and
        // subtype 8 in November. With last year included there are four. They are bare resolutions
        // without plans.
        for (int y = spec.lastYear ? year - 1 : year; y <= year; ++y) {
            for (const auto& [status, dataU] : {std::pair{9, QDate(y, 1, 20)}, std::pair{1, QDate(y, 11, 1)}}) {
                CountyResolution r;
                r.rokb = QString::number(y);
                r.typspr = QStringLiteral("PW");
                r.status = status;
                r.dataU = dataU;
                r.id = AddResolution(conn, {r.rokb, status, r.typspr, status == 9 ? 2 : 8, dataU, 1,
                                            QStringLiteral("WPF/%1").arg(dataU.toString(Qt::ISODate))},
                                     QStringLiteral("PB_UCHWALY_N"));
                c.forecasts.push_back(r);
            }
        }
    }
    if (spec.multiYearTasks > 0) w.multiYear();
    // Runs after multiYear(). Both take tasks from the front of the same lists, so a task can
    // belong to both; its WARTOSC_K is then the value set here, and the update reaches both of its
    // history rows.
    if (spec.euProjects > 0) w.eu();
    if (spec.requestsPerUnit > 0) {
        // Spread over the plan like the changes, each request its own stretch, up and down by a twentieth.
        w.requests([&spec, n](int u, int k, const auto& put) {
            // Of three neighbouring steps one goes down and two go up. For request 0 in a plan of
            // 100, the positions are 5 (down), 16 (up) and 27 (up).
            for (int j = 0; j < spec.positionsPerRequest && n > 0; ++j) {
                const int i = (j * 11 + k * 17 + 5) % n;
                const qint64 g = amountOf(u, i) / 20;
                put(i, (j + k) % 3 ? g : -g);
            }
        });
    }
    return c;
}

namespace {

// The newest county of the same options kept for an older schema version: its base name, or empty.
QString olderCounty(const QDir& dir, const QString& key, const QString& version)
{
    const QString prefix = QStringLiteral("county-%1-").arg(key);
    QString best, bestVersion;
    for (const QString& f : dir.entryList({prefix + QStringLiteral("*.fdb")}, QDir::Files)) {
        // What stands between the prefix and ".fdb" is the schema version. An unfinished ".part"
        // copy does not match the pattern and is not considered.
        const QString v = f.mid(prefix.size()).chopped(4);
        // Skips a version that is not below the wanted one, and one that is not above the best so
        // far. Versions are compared with VersionBelow() and not as text, so the order in which
        // the folder lists them does not matter.
        if (!core::VersionBelow(v, version) || (!bestVersion.isEmpty() && !core::VersionBelow(bestVersion, v))) continue;
        // A database without its manifest cannot be used, as the keys of its rows would be
        // unknown.
        if (!QFile::exists(dir.filePath(f.chopped(4) + QStringLiteral(".json")))) continue;
        best = f.chopped(4);
        bestVersion = v;
    }
    return best;
}

// The older county copied over `work` and brought up to the program's schema; false when the
// upgrade did not complete (the county is then built anew).
bool upgradeOlder(const QDir& dir, const QString& older, TestDatabase& work, County& county)
{
    if (!readManifest(dir.filePath(older + QStringLiteral(".json")), county)) return false;
    // QFile::copy() does not overwrite, so the empty database has to go first.
    QFile::remove(work.path());
    if (!QFile::copy(dir.filePath(older + QStringLiteral(".fdb")), work.path())) return false;
    // The copy takes over the permissions of the kept file, and the upgrade needs to write to it.
    QFile(work.path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    auto conn = openDatabase(work.path());
    QuietUpgradeUi ui;
    const bool done = core::UpgradeSchema(*conn, ui).ok();
    // Closed before returning, because the caller then copies the file. The older county in the
    // cache folder is not changed.
    conn->close();
    return done;
}

}  // namespace

// The reference stays valid until the program ends, because entries are not removed from the map.
// The mutex is held through the whole build, so other threads wait, even those that ask for a
// different county.
const County& CachedCounty(const CountySpec& spec)
{
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<County>> counties;
    QMutexLocker guard(&mutex);
    const QString key = spec.key();
    // The schema version of the template is part of the file name: an upgrade step makes a new one.
    TestDatabase work;
    QString version;
    {
        // The block lets go of this connection before the file of `work` is replaced or copied.
        auto conn = work.connect();
        version = conn->scalar(QStringLiteral("SELECT PARSTR FROM CONF WHERE KOD = 'VerDB'")).toString().trimmed();
    }
    const QString name = QStringLiteral("county-%1-%2").arg(key, version);
    QDir dir(cacheDir());
    // The folder has to exist before the lock file can be created in it.
    dir.mkpath(QStringLiteral("."));
    const QString held = dir.filePath(name);  // the folder may change between requests
    auto it = counties.find(held);
    if (it != counties.end()) return *it->second;

    const QString file = dir.filePath(name + QStringLiteral(".fdb"));
    const QString manifest = dir.filePath(name + QStringLiteral(".json"));
    QLockFile lock(dir.filePath(name + QStringLiteral(".lock")));
    // With zero, the age of the lock does not make it stale. A build that runs for a long time in
    // another process keeps its lock, and this process waits for it.
    lock.setStaleLockTime(0);
    lock.lock();
    auto county = std::make_unique<County>();
    // Checked once the lock is held: the process that held it before may just have finished this
    // very county. Both files must be there and readable.
    if (!(QFile::exists(file) && readManifest(manifest, *county))) {
        *county = County{};
        // A county kept for an older schema is upgraded rather than built again: a large one
        // takes most of an hour to build, and the upgrade steps keep its rows and keys.
        const QString older = olderCounty(dir, key, version);
        // A failed upgrade leaves the older county in `work`: the new one is built on a clean copy.
        std::unique_ptr<TestDatabase> clean;
        // Reached with an empty `older`, the upgrade is skipped. After a successful one, `clean`
        // stays null and `work` holds the result.
        if (older.isEmpty() || !upgradeOlder(dir, older, work, *county)) {
            *county = County{};
            clean = std::make_unique<TestDatabase>();
            auto conn = clean->connect();
            *county = BuildCounty(*conn, spec);
        }
        // Neither copy() nor rename() replaces an existing file, so leftovers are removed first.
        // The slow copy goes to a name that no lookup matches, and the rename then gives the
        // finished file its proper name.
        QFile::remove(file);
        const QString partial = file + QStringLiteral(".part");
        QFile::remove(partial);
        QFile::copy(clean ? clean->path() : work.path(), partial);
        QFile::rename(partial, file);
        // The manifest comes last and appears under its name only with commit(). A database that
        // has no manifest is not reused, so a first build stopped before this point is done again.
        QSaveFile out(manifest);
        out.open(QIODevice::WriteOnly);
        out.write(manifestOf(*county));
        out.commit();
    }
    lock.unlock();
    // Set here for both ways, since the manifest holds neither of them.
    county->spec = spec;
    county->path = file;
    return *counties.emplace(held, std::move(county)).first->second;
}

}  // namespace tarvo::test
