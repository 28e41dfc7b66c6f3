// The forecast on the generated county.
// PlanFormulas: the 15 stored plan formulas of the item dictionary for ten years of a horizon (the
// year's forecast project as the resolution), run as the forecast runs a year's formulas: the
// seeded ones together from one read of the plan, the others alone. The yardstick is written by
// hand through the bare client: one statement a year for every seeded sum (the plan versions
// chosen first, their positions grouped by flow, paragraph, fourth digit and chapter, each
// formula's condition summed over the groups), prepared once with the year and the resolution
// bound, and each other formula alone; both sides run in turns in each iteration, their 150
// values checked equal.
// NewForecast and CopiedForecast: a ten-year version of the year's forecast project made the way
// the forecast window makes it (an empty one: created, loaded, each year fetched, recalculated by
// the indicators, saved and loaded again; a copy of the adopted forecast of the year: created with
// its rows, loaded, the first year fetched, recalculated and saved in one transaction). The
// yardstick is the bare client running the same writes and reads, each year's plan formulas as
// in PlanFormulas; the amounts it writes are those the model computes (taken once before the
// runs: the computation is ours, the statements are the yardstick's), except the fetched ones,
// which it fetches itself. The copy's yardstick is the fastest way we know by hand: the version
// row, then one statement run whole by the server that inserts each position and copies its
// amounts and indicators (of the items the recalculation does not write) each in one
// INSERT … SELECT by the position's key, the copy read once, the limit items'
// formulas run once a year and the first year's fetched, then the recalculated items' rows
// inserted (no copy of them deleted again). Each iteration checks the yardstick's fetched values against the
// model's and the rows both versions hold against each other.
// OpenDictionary: the item dictionary's module opened over the seeded items and 2 000 items of the
// users (200 top-level ones with nine children each, every one with a plan formula), against the
// bare client fetching the module's three statements with the text blobs read, answers checked
// equal.
//
// "Zapisz zmiany do bazy" of the group indicators over the 44 seeded items and a 30-year horizon
// with every manual cell after the first year assigned to one of four group indicators, a third
// of them then moved to another group: the set's stored assignments read and applied to the
// cells, the change made, then stored again (the set row locked, each cell compared with its row
// as read and written only where it changed, one commit). The yardstick is the bare client doing
// the same by hand: the set's rows read, the set row locked, an update of each changed row keyed
// by the row and its group as read, one commit. Before each side the stored cells are put back,
// after it they are read back and checked equal.
#include "BareClient.h"
#include "BareFetch.h"
#include "BenchMain.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"
#include "support/CountyData.h"
#include "support/TestDatabase.h"

#include "multiyear/dictionary/dtmSlownikWPF.h"
#include "multiyear/forecast/ForecastFetch.h"
#include "multiyear/forecast/ForecastLoad.h"
#include "multiyear/forecast/ForecastSave.h"
#include "multiyear/forecast/FormulaRunner.h"
#include "multiyear/forecast/PlanFormulas.h"
#include "multiyear/forecast/WpfVersions.h"
#include "multiyear/groupindicators/dtmWskGrupowe.h"
#include "core/upgrade/UpgradeProcedures.h"
#include "platform/db/Connection.h"
#include "platform/text/Win1250.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>

using namespace tarvo;

namespace {

constexpr int kYears = 10;
// The items whose amounts the forecast window takes again from their formulas when it opens an
// editable version.
const char* const kLimitItems[] = {"B150", "J110"};

struct Formula {
    QString id;
    QString text;
};

// The dictionary rows valid in the forecast's years, in KOLEJ order, as the forecast window's module
// gives them to the library.
std::vector<multiyear::TWpfItem> readItems(db::Connection& conn)
{
    db::Statement st(conn, QStringLiteral("SELECT ID, KOLEJ, KOD, NAZWA, POZIOM, PARENT, SUMA, EDYCJA, USUWANIE, DRUKOWANIE,"
                                          " POKAZYWANIE, VERALG, SQL, SQLJST, SQLTARVO FROM PB_S_WPF"
                                          " WHERE :NOW BETWEEN DATA_OD AND DATA_DO ORDER BY KOLEJ"));
    st.bind(QStringLiteral("NOW"), QDate(2011, 1, 1));
    st.execute();
    std::vector<multiyear::TWpfItem> items;
    while (st.next()) {
        multiyear::TWpfItem it;
        it.id = st.value(0).toString().trimmed();
        it.kolej = st.value(1).toInt();
        it.kod = st.value(2).toString().trimmed();
        it.nazwa = st.value(3).toString();
        it.poziom = st.value(4).toInt();
        it.parent = st.value(5).toInt();
        it.suma = st.value(6).toInt();
        it.edycja = st.value(7).toInt();
        it.usuwanie = st.value(8).toInt();
        it.drukowanie = st.value(9).toInt();
        it.pokazywanie = st.value(10).toInt();
        it.veralg = st.value(11).toInt();
        it.sql = st.value(12).toString();
        it.sqlJst = st.value(13).toString();
        it.sqlTarvo = st.value(14).toString();
        items.push_back(std::move(it));
    }
    conn.commit();
    return items;
}

struct Setup {
    const test::County& county;
    test::TestDatabase db;
    std::unique_ptr<db::Connection> conn;
    std::vector<Formula> formulas;
    test::CountyResolution project;
    std::vector<multiyear::TWpfItem> items;
    test::CountyResolution adopted;       // the year's adopted forecast resolution: the copy source
    multiyear::TPlanResolution current;   // the budget resolution the first year is fetched as of
    int adoptedVersion = 0;               // its adopted ten-year version
    QString failure;

    explicit Setup(const test::County& c) : county(c), db(c.path), conn(db.connect())
    {
        db::Statement st(*conn, QStringLiteral("SELECT ID, SQL FROM PB_S_WPF WHERE SQL IS NOT NULL ORDER BY KOLEJ"));
        st.execute();
        while (st.next()) formulas.push_back({st.value(0).toString().trimmed(), st.value(1).toString()});
        conn->commit();
        for (const test::CountyResolution& r : c.forecasts) {
            if (r.rokb != c.spec.rokb) continue;
            (r.status == 9 ? adopted : project) = r;
        }
        items = readItems(*conn);
        const test::CountyResolution& budget = c.changes.empty() ? c.budget : c.changes.back();
        current = {budget.id, budget.dataU, project.id};
        if (project.id && adopted.id) makeAdoptedVersion();
    }

    int first() const { return county.spec.rokb.toInt(); }
    int last() const { return first() + kYears - 1; }

    // `current`: the budget resolution the first year is fetched as of (none: every fetched amount 0).
    multiyear::TNewWpf newVersion(int idUchwaly, const QString& nr, int copySource, const multiyear::TPlanResolution& current) const
    {
        multiyear::TNewWpf v;
        v.idUchwaly = idUchwaly;
        v.rok = county.spec.rokb;
        v.nr = nr;
        v.rokDo = QString::number(last());
        v.today = QDate(first(), 11, 2);
        v.copySource = copySource;
        v.recalculate = copySource != 0;
        v.current = current;
        return v;
    }

    // The adopted forecast the copies start from: the first year fetched, a third of the manual
    // items with indicators typed and a few with amounts typed over the next years (indicators
    // derived from them, so those amounts travel with the copy), the starting values and the
    // debt, projected over the horizon; then approved, verified and included.
    void makeAdoptedVersion()
    {
        const multiyear::TWpfResult r = multiyear::CreateWpfVersion(*conn, newVersion(adopted.id, QStringLiteral("WPF przyjęta"), 0, current), items);
        if (!r.ok) {
            failure = r.message;
            return;
        }
        auto m = multiyear::LoadForecast(*conn, items, {r.id, QStringLiteral("WPF przyjęta"), first(), last(), multiyear::wsOpen, {}});
        const multiyear::TFetchResult f = multiyear::FetchBudgetValues(*conn, *m, first(), current, true);
        if (!f.ok) {
            failure = f.message;
            return;
        }
        int k = 0;
        for (const multiyear::TForecastRow& rw : std::vector<multiyear::TForecastRow>(m->Rows())) {
            if (rw.item.suma != multiyear::wkManual) continue;
            if (k % 3 == 0)
                for (int y = first() + 1; y <= last(); ++y) m->TypeIndicator(rw.item.id, y, 101.5L + (k + y) % 4);
            if (k % 7 == 1)
                for (int y = first() + 1; y <= first() + 3; ++y)
                    m->TypeAmount(rw.item.id, y, tarvo::Decimal::fromDoubleHalfEven(1000.0 * (k + 1) + 250.5 * (y - first()), 4));
            ++k;
        }
        for (int row = 0; row < multiyear::srCount; ++row)
            for (int y = first() - 3; y < first(); ++y)
                m->TypeStartingValue(multiyear::TStartingRow(row), y,
                                     tarvo::Decimal::fromDoubleHalfEven(1.0e6 * (row + 1) + 1234.56 * (first() - y), 4));
        m->TypeDebt(tarvo::Decimal::fromDoubleHalfEven(4567890.12, 4));
        m->RecalculateByIndicators(false);
        const multiyear::TForecastSaveResult saved = multiyear::SaveForecast(*conn, r.id, *m);
        if (!saved.ok()) {
            failure = saved.text;
            return;
        }
        conn->execute(QStringLiteral("UPDATE PB_WPF_PROG SET STATUS = 9, DATAZATW = :D, DATAWERYF = :D WHERE ID_WPF_PROG = :V"),
                      {{QStringLiteral("D"), adopted.dataU}, {QStringLiteral("V"), r.id}});
        conn->commit();
        adoptedVersion = r.id;
    }
};

test::CountySpec forecastCounty()
{
    test::CountySpec spec;
    spec.forecast = true;
    return spec;
}

Setup& setup()
{
    static Setup s(test::CachedCounty(forecastCounty()));
    return s;
}

// The yardstick for a year's plan formulas through the bare client, written as one would by hand:
// the program's seeded sums (each a condition on a plan position) answered by one statement per
// year, prepared once with the year and the resolution bound. It picks the plan versions of the
// resolution, sums their positions by flow, paragraph, fourth digit and chapter, and takes every
// condition over those sums; any other formula is its own statement. Values are decimals to four
// places as the runner gives them.
class BarePlanYear {
public:
    BarePlanYear(db::Connection& conn, const std::vector<QString>& texts) : c_(conn.impl()), texts_(texts)
    {
        QHash<QString, QString> seeded, limits;
        for (const core::WpfPlanSum& p : core::WpfSeededPlanSums()) seeded.insert(p.text, p.condition);
        for (const core::WpfPlanSum& p : core::WpfSeededLimitSums()) limits.insert(p.text, p.condition);
        QString sums;
        int columns = 0;
        column_.assign(texts.size(), -1);
        limitGroup_.assign(texts.size(), QString());
        for (size_t i = 0; i < texts.size(); ++i) {
            limitGroup_[i] = limits.value(texts[i]);
            const auto found = seeded.constFind(texts[i]);
            if (found == seeded.cend()) continue;
            column_[i] = columns++;
            if (!sums.isEmpty()) sums += QStringLiteral(", ");
            sums += QStringLiteral("coalesce(sum(case when %1 then poz.W end), 0)").arg(bound(*found));
        }
        if (sums.isEmpty()) return;
        sql_ = QStringLiteral(
                   "select %1 from (select poz.PRZEPLYW, poz.PAR, poz.PAR4, poz.ROZDZIAL, sum(cast(poz.WARTOSC as numeric(18,4))) as W"
                   " from (select bj.IDSPRAW from PB_BUDZET_J bj left join PB_UCHWALY u on u.ID_UCHWALY = bj.ID_UCHWALY"
                   " where bj.ID_UCHWALY is not null"
                   " and bj.ID_JB in (select ID_JB from PB_S_JB where TYP_JB in (select TYP_JB from PB_S_JB_TYPY where BUDZET = 0))"
                   " and ((bj.STATUS in (9, 0) and u.ROKB = :ROK and u.ID_UCHWALY <> :U and (u.DATA_U < :D or (u.DATA_U = :D and u.KOLEJ_U < 1)))"
                   " or bj.IDSPRAW in (select oj.ID_BUD_J from PB_BUDZET_O_J oj where oj.IDSPRAW ="
                   " (select max(o.IDSPRAW) from PB_BUDZET_O o where o.ID_UCHWALY = :U and o.STATUS in (0, 9))))) v"
                   // Joined outer, so that the few versions lead and only their positions are read.
                   " left join PB_BUDZET_J_POZ poz on poz.IDSPRAW = v.IDSPRAW group by 1, 2, 3, 4) poz")
                   .arg(sums);
    }

    // Each formula's value for the year as of the resolution, in the texts' order: 0 without one,
    // but the limits split, which is the forecast resolution's (as at it) whenever there is one.
    std::vector<QString> run(const multiyear::TPlanResolution& res, int year)
    {
        Firebird::ITransaction* tra = c_.requireTransaction();
        const bool known = res.id && res.dataU.isValid();
        if (known && !sql_.isEmpty() && !shared_) shared_ = std::make_unique<bench::BareStatement>(c_, tra, sql_);
        std::vector<QString> sums;
        if (known && shared_) {
            shared_->bindAll({{QStringLiteral("ROK"), QString::number(year)}, {QStringLiteral("U"), res.id}, {QStringLiteral("D"), res.dataU}});
            shared_->fetch(tra, [&](const unsigned char* row) {
                for (unsigned i = 0; i < shared_->outCount(); ++i) sums.push_back(fourPlaces(shared_->value(row, i)));
            });
        }
        std::vector<QString> values(texts_.size());
        for (size_t i = 0; i < texts_.size(); ++i) {
            if (res.forecast && !limitGroup_[i].isEmpty()) {
                if (!split_) split_ = std::make_unique<bench::BareStatement>(c_, tra, multiyear::LimitSplitAsAtSql());
                split_->bindAll({{QStringLiteral("ROK"), QString::number(year)}, {QStringLiteral("KOD"), limitGroup_[i]},
                                 {QStringLiteral("R"), res.forecast}});
                QVariant v;
                split_->fetch(tra, [&](const unsigned char* row) { v = split_->value(row, 0); });
                values[i] = fourPlaces(v);
                continue;
            }
            if (!known) {
                values[i] = fourPlaces(QVariant());
                continue;
            }
            if (column_[i] >= 0) {
                values[i] = sums.at(size_t(column_[i]));
                continue;
            }
            bench::BareStatement alone(c_, tra, multiyear::TFormulaRunner::Fill(texts_[i], {res.id, res.dataU, year}, multiyear::TFormulaColumn::Plan));
            QVariant v;
            alone.fetch(tra, [&](const unsigned char* row) {
                if (!v.isValid()) v = alone.value(row, 0);
            });
            values[i] = fourPlaces(v);
        }
        return values;
    }

    static QString fourPlaces(const QVariant& v)
    {
        const tarvo::Decimal d = v.isNull() || !v.isValid() ? tarvo::Decimal(0, 4)
                                 : v.userType() == qMetaTypeId<tarvo::Decimal>()
                                     ? v.value<tarvo::Decimal>().rescaled(4)
                                     : tarvo::Decimal::fromDoubleHalfEven(v.toDouble(), 4);
        return d.toString();
    }

private:
    // A condition with its placeholders as parameters.
    static QString bound(QString condition)
    {
        condition.replace(QStringLiteral("#idUchwaly#"), QStringLiteral(":U"), Qt::CaseInsensitive);
        condition.replace(QStringLiteral("#dataU#"), QStringLiteral(":D"), Qt::CaseInsensitive);
        condition.replace(QStringLiteral("#rok#"), QStringLiteral(":ROK"), Qt::CaseInsensitive);
        return QStringLiteral("(") + condition + QStringLiteral(")");
    }

    db::Connection::Impl& c_;
    std::vector<QString> texts_;
    std::vector<int> column_;  // per text: its column of the shared statement, or -1
    std::vector<QString> limitGroup_;  // per text: the group code of a seeded limit formula, else empty
    std::unique_ptr<bench::BareStatement> split_;
    QString sql_;
    std::unique_ptr<bench::BareStatement> shared_;
};

void PlanFormulas(benchmark::State& state)
{
    Setup& s = setup();
    if (s.formulas.size() != 15 || !s.project.id) {
        state.SkipWithError("the county has no plan formulas or no forecast project");
        return;
    }
    const int first = s.county.spec.rokb.toInt();
    std::vector<multiyear::TPlanFormula> planFormulas;
    std::vector<QString> texts;
    for (const Formula& f : s.formulas) {
        planFormulas.push_back({f.id, f.text});
        texts.push_back(f.text);
    }
    const multiyear::TPlanResolution res{s.project.id, s.project.dataU};
    bench::Turns turns;
    std::vector<QString> ours, bare;
    QString failure;
    for (auto _ : state) {
        turns.run(
            [&] {
                ours.assign(texts.size() * kYears, QString());
                for (int y = first; y < first + kYears; ++y) {
                    const std::vector<multiyear::TFormulaResult> r = multiyear::RunPlanFormulas(*s.conn, planFormulas, {res.id, res.dataU, y});
                    for (size_t i = 0; i < r.size(); ++i) {
                        if (!r[i].ok) failure = r[i].error;
                        ours[i * kYears + size_t(y - first)] = r[i].value.toString();
                    }
                }
            },
            [&] {
                bare.assign(texts.size() * kYears, QString());
                BarePlanYear yardstick(*s.conn, texts);
                for (int y = first; y < first + kYears; ++y) {
                    const std::vector<QString> r = yardstick.run(res, y);
                    for (size_t i = 0; i < r.size(); ++i) bare[i * kYears + size_t(y - first)] = r[i];
                }
                s.conn->commit();
            });
        if (!failure.isEmpty()) {
            state.SkipWithError(failure.toStdString().c_str());
            return;
        }
        if (ours != bare) {
            state.SkipWithError("the runner's values differ from the yardstick's");
            return;
        }
    }
    int nonZero = 0;
    for (const QString& v : ours) nonZero += v != QLatin1String("0.0000");
    state.counters["formulas"] = benchmark::Counter(double(ours.size()));
    state.counters["non_zero"] = benchmark::Counter(double(nonZero));
    turns.report(state);
}
BENCHMARK(PlanFormulas)->Unit(benchmark::kMillisecond)->Iterations(5);

// The rows a version holds, without their keys: amounts and indicators by item and year.
bench::Answer contentOf(db::Connection& conn, int version)
{
    const QVariantMap v{{QStringLiteral("V"), version}};
    const bench::Answer a =
        bench::answerOf(conn, {QStringLiteral("SELECT poz.ID_S_POZ, w.ROK, w.WARTOSC FROM PB_WPF_PROG_POZ poz"
                                              " JOIN PB_WPF_PROG_WART w ON w.IDD = poz.IDD WHERE poz.ID_WPF_PROG = :V"),
                               v}) +
        bench::answerOf(conn, {QStringLiteral("SELECT poz.ID_S_POZ, k.ROK, k.WARTOSC, k.ATTR FROM PB_WPF_PROG_POZ poz"
                                              " JOIN PB_WPF_PROG_WSK k ON k.IDD = poz.IDD WHERE poz.ID_WPF_PROG = :V"),
                               v});
    conn.commit();
    return a;
}

constexpr int kFirstYear = 2011, kLastYear = 2040;

struct GroupSetup : bench::ModuleOnCopy {
    int set = 0;
    std::vector<int> groups;
    std::vector<multiyear::TWpfItem> items;

    GroupSetup()
    {
        {
            auto conn = db.connect();
            test::AddYear(*conn, QString::number(kFirstYear));
            set = test::AddIndicatorSet(*conn, QStringLiteral("Zestaw"), QString::number(kFirstYear));
            for (int i = 0; i < 4; ++i)
                groups.push_back(test::AddGroupIndicator(*conn, set, QStringLiteral("Wskaźnik %1").arg(i), 101.0 + i));
            conn->close();
        }
        start(QString::number(kFirstYear));
        db::Statement st(dm->DB, QStringLiteral("SELECT ID, KOLEJ, KOD, NAZWA, POZIOM, PARENT, SUMA FROM PB_S_WPF ORDER BY KOLEJ"));
        st.execute();
        while (st.next()) {
            multiyear::TWpfItem item;
            item.id = st.value(0).toString().trimmed();
            item.kolej = st.value(1).toInt();
            item.kod = st.value(2).toString();
            item.nazwa = st.value(3).toString();
            item.poziom = st.value(4).toInt();
            item.parent = st.value(5).toInt();
            item.suma = st.value(6).toInt();
            items.push_back(item);
        }
        dm->DB.commit();
    }
};

GroupSetup& groupSetup()
{
    static GroupSetup s;
    return s;
}

bench::Answer storedAssignments(db::Connection& conn, int set)
{
    const bench::Answer a = bench::answerOf(
        conn, bench::Bare{QStringLiteral("SELECT ID_WG, ID_POZ_WPF, ROK FROM PB_WPF_WSKAZNIKI_W_GRUPIE WHERE ID_ZW = :Z ORDER BY ID_POZ_WPF, ROK"),
                          {{QStringLiteral("Z"), set}}});
    conn.commit();
    return a;
}

// A version written by hand through the bare client in the connection's transaction: the new
// version's statements as any client needs them, and the copy in sets (copyInSets,
// writeRecalculated).
class BareForecast {
public:
    explicit BareForecast(db::Connection& conn) : conn_(conn), c_(conn.impl()) {}

    // The version row: the resolution locked, its adopted versions counted, numbered one above its highest.
    int create(const multiyear::TNewWpf& v)
    {
        conn_.commit();
        const QVariantMap u{{QStringLiteral("U"), v.idUchwaly}};
        first(QStringLiteral("SELECT STATUS FROM PB_UCHWALY_N WHERE ID_UCHWALY = :U WITH LOCK"), u);
        first(QStringLiteral("SELECT COUNT(*) FROM PB_WPF_PROG WHERE ID_UCHWALY = :U AND STATUS = 9"), u);
        const int wersja = first(QStringLiteral("SELECT COALESCE(MAX(WERSJA), 0) FROM PB_WPF_PROG WHERE ID_UCHWALY = :U"), u).toInt() + 1;
        bench::BareStatement insert(c_, tra(),
                                    QStringLiteral("INSERT INTO PB_WPF_PROG (ID_WPF_PROG, NR, ROK, ROK_OD, ROK_DO, STATUS, WERSJA,"
                                                   " STARTOPER, LASTOPERMOD, DATAROZP, LASTMODIFY, ID_UCHWALY)"
                                                   " VALUES (0, :NR, :ROK, :ROK, :DO, 1, :W, :USER, :USER, :TODAY, :TODAY, :U)"
                                                   " RETURNING ID_WPF_PROG"));
        insert.bindAll({{QStringLiteral("NR"), v.nr},
                        {QStringLiteral("ROK"), v.rok},
                        {QStringLiteral("DO"), v.rokDo},
                        {QStringLiteral("W"), wersja},
                        {QStringLiteral("USER"), v.userId},
                        {QStringLiteral("TODAY"), v.today},
                        {QStringLiteral("U"), v.idUchwaly}});
        insert.run(tra());
        return insert.outInt(0);
    }

    // The copy as written by hand, in one statement the server runs whole: for each position of
    // the adopted version of the resolution, in the order of its items, the new position, then its
    // amounts (up to the budget year, and later ones derived from amounts) and its indicators each
    // in one INSERT … SELECT by the old position's key, leaving out the items in `rewritten` (the
    // ones whose rows are written from the recalculation afterwards: copying them only to replace
    // them is work a hand-written copy does not do). Every row is reached by an index of its
    // position, however many versions the tables hold: three INSERT … SELECT over the whole
    // tables would have to find each new position again by its item, which no index serves. A
    // position of an item the dictionary does not know, or an item held twice, would make the
    // rows differ from ours: the benchmark compares them.
    void copyInSets(int version, int copySource, const QString& rok, const QStringList& rewritten)
    {
        QStringList quoted;
        for (const QString& id : rewritten) quoted << QLatin1Char('\'') + id + QLatin1Char('\'');
        const QString copied = quoted.isEmpty() ? QStringLiteral("1 = 1") : QStringLiteral("S NOT IN (%1)").arg(quoted.join(QLatin1Char(',')));
        const QString sql = QStringLiteral(
            "EXECUTE BLOCK (V INTEGER = ?, U INTEGER = ?, ROK CHAR(4) CHARACTER SET WIN1250 = ?) AS"
            " DECLARE OLD INTEGER; DECLARE S CHAR(4) CHARACTER SET WIN1250; DECLARE NEW_IDD INTEGER;"
            " BEGIN"
            "  FOR SELECT o.IDD, o.ID_S_POZ FROM PB_WPF_PROG_POZ o JOIN PB_WPF_PROG p ON p.ID_WPF_PROG = o.ID_WPF_PROG"
            "      WHERE p.ID_UCHWALY = :U AND p.STATUS = 9 ORDER BY o.ID_S_POZ, o.IDD INTO :OLD, :S DO"
            "  BEGIN"
            "   INSERT INTO PB_WPF_PROG_POZ (IDD, ID_WPF_PROG, ID_S_POZ) VALUES (0, :V, :S) RETURNING IDD INTO :NEW_IDD;"
            "   IF (%1) THEN"
            "   BEGIN"
            "    INSERT INTO PB_WPF_PROG_WART (IDD_W, IDD, ROK, WARTOSC) SELECT 0, :NEW_IDD, w.ROK, w.WARTOSC FROM PB_WPF_PROG_WART w"
            "     LEFT JOIN PB_WPF_PROG_WSK k ON k.IDD = w.IDD AND k.ROK = w.ROK WHERE w.IDD = :OLD AND (w.ROK <= :ROK OR k.ATTR = -2);"
            "    INSERT INTO PB_WPF_PROG_WSK (IDD_WSK, IDD, ROK, WARTOSC, ATTR) SELECT 0, :NEW_IDD, ROK, WARTOSC, ATTR"
            "     FROM PB_WPF_PROG_WSK WHERE IDD = :OLD;"
            "   END"
            "  END"
            " END").arg(copied);
        bench::BareStatement st(c_, tra(), sql.toStdString().c_str());
        st.setInt(0, version);
        st.setInt(1, copySource);
        st.set(2, rok);
        st.run(tra());
    }

    // Each item's first position (its IDD) in the forecast version.
    QHash<QString, int> itemPositions(int version)
    {
        QHash<QString, int> keys;
        bench::BareStatement st(c_, tra(), QStringLiteral("SELECT ID_S_POZ, IDD FROM PB_WPF_PROG_POZ WHERE ID_WPF_PROG = :V ORDER BY IDD"));
        st.bindAll({{QStringLiteral("V"), version}});
        st.fetch(tra(), [&](const unsigned char* row) {
            const QString id = st.value(row, 0).toString().trimmed();
            if (!keys.contains(id)) keys.insert(id, st.value(row, 1).toInt());
        });
        return keys;
    }

    // The recalculated rows of the items `model` keeps by hand written into the copy made by
    // copyInSets (which left them out): each one's amount of every year and indicator of every
    // year after the first, inserted; the starting values and the debt stored over what was copied.
    void writeRecalculated(int version, const multiyear::TForecastModel& model)
    {
        QHash<QString, int> keys = itemPositions(version);
        bench::BareStatement insertPosition(c_, tra(), "INSERT INTO PB_WPF_PROG_POZ (IDD, ID_WPF_PROG, ID_S_POZ) VALUES (0, ?, ?) RETURNING IDD");
        const auto keyOf = [&](const QString& id) {
            if (const auto it = keys.constFind(id); it != keys.cend()) return *it;
            insertPosition.setInt(0, version);
            insertPosition.set(1, id);
            insertPosition.run(tra());
            const int key = insertPosition.outInt(0);
            keys.insert(id, key);
            return key;
        };
        bench::BareStatement insertAmount(c_, tra(), "INSERT INTO PB_WPF_PROG_WART (IDD_W, IDD, ROK, WARTOSC) VALUES (0, ?, ?, ?)");
        bench::BareStatement insertIndicator(c_, tra(), "INSERT INTO PB_WPF_PROG_WSK (IDD_WSK, IDD, ROK, WARTOSC, ATTR) VALUES (0, ?, ?, ?, ?)");
        bench::BareStatement storeAmount(c_, tra(), "UPDATE OR INSERT INTO PB_WPF_PROG_WART (IDD, ROK, WARTOSC) VALUES (?, ?, ?) MATCHING (IDD, ROK)");
        const int first = model.FirstYear(), last = model.LastYear();
        std::vector<QVariant> years;
        for (int y = first - 3; y <= last; ++y) years.push_back(QString::number(y));
        const auto yearOf = [&](int y) -> const QVariant& { return years[size_t(y - first + 3)]; };
        for (const multiyear::TForecastRow& rw : model.Rows()) {
            if (rw.item.suma != multiyear::wkManual) continue;
            const int key = keyOf(rw.item.id);
            for (int y = first; y <= last; ++y) {
                const size_t col = size_t(y - first);
                insertAmount.setInt(0, key);
                insertAmount.set(1, yearOf(y));
                insertAmount.set(2, rw.amounts[col].toDouble());
                insertAmount.run(tra());
                if (y == first) continue;
                insertIndicator.setInt(0, key);
                insertIndicator.set(1, yearOf(y));
                insertIndicator.set(2, double(rw.indicators[col]));
                insertIndicator.set(3, rw.attrs[col]);
                insertIndicator.run(tra());
            }
        }
        const auto store = [&](const QString& id, int year, const tarvo::Decimal& amount) {
            storeAmount.setInt(0, keyOf(id));
            storeAmount.set(1, yearOf(year));
            storeAmount.set(2, amount.toDouble());
            storeAmount.run(tra());
        };
        for (int r = 0; r < multiyear::srCount; ++r)
            for (int y = first - 3; y < first; ++y)
                store(QLatin1String(multiyear::kStartingRows[size_t(r)].kod), y, model.StartingValue(multiyear::TStartingRow(r), y));
        store(QStringLiteral("M100"), first - 1, model.Debt());
    }

    // The formulas of the limit items run once for every year of the horizon, each year's
    // resolution found once and the year's formulas run together (one read of the year's plan
    // for the seeded ones).
    void limitsOnce(int firstYear, int lastYear, const multiyear::TPlanResolution& current, const std::vector<multiyear::TWpfItem>& items)
    {
        std::vector<QString> texts;
        for (const char* id : kLimitItems)
            for (const multiyear::TWpfItem& it : items)
                if (it.id == QLatin1String(id) && !it.sql.trimmed().isEmpty()) texts.push_back(it.sql);
        if (texts.empty()) return;
        BarePlanYear year(conn_, texts);
        for (int y = firstYear; y <= lastYear; ++y) benchmark::DoNotOptimize(year.run(resolutionOf(y, firstYear, current), y));
    }

    // The version's amounts and indicators read whole, from its positions to their rows each by its
    // index; the rows fetched.
    qint64 load(int version)
    {
        const QVariantMap v{{QStringLiteral("V"), version}};
        qint64 rows = 0;
        for (const bench::BareRows& r :
             bench::fetchBare(conn_, {{QStringLiteral("SELECT poz.ID_S_POZ, w.ROK, w.WARTOSC FROM PB_WPF_PROG_POZ poz"
                                                      " JOIN PB_WPF_PROG_WART w ON w.IDD = poz.IDD + 0 WHERE poz.ID_WPF_PROG = :V"),
                                       v},
                                      {QStringLiteral("SELECT poz.ID_S_POZ, k.ROK, k.WARTOSC, k.ATTR FROM PB_WPF_PROG_POZ poz"
                                                      " JOIN PB_WPF_PROG_WSK k ON k.IDD = poz.IDD + 0 WHERE poz.ID_WPF_PROG = :V"),
                                       v}}))
            rows += r.count;
        return rows;
    }

    // The resolution a year's plan is read as of: the current one for the first year, else the
    // year's earliest budget project.
    multiyear::TPlanResolution resolutionOf(int year, int firstYear, const multiyear::TPlanResolution& current)
    {
        if (year == firstYear) return current;
        multiyear::TPlanResolution res;
        res.forecast = current.forecast;
        bench::BareStatement st(c_, tra(),
                                QStringLiteral("SELECT FIRST 1 ID_UCHWALY, DATA_U FROM PB_UCHWALY_N WHERE TYPSPR = 'PB'"
                                               " AND PODTYP = 8 AND ROKB = :ROKB ORDER BY DATA_U, KOLEJ_U"));
        st.bindAll({{QStringLiteral("ROKB"), QString::number(year)}});
        st.fetch(tra(), [&](const unsigned char* row) { res = {st.value(row, 0).toInt(), st.value(row, 1).toDate(), current.forecast}; });
        return res;
    }

    // A year's plan amounts of the items with a plan formula (0 without a resolution), the seeded
    // sums from one statement of the year. Gives "ID year" -> amount for the first year.
    void fetch(int year, int firstYear, const multiyear::TPlanResolution& current, const std::vector<multiyear::TWpfItem>& items,
               QHash<QString, QString>& values)
    {
        const multiyear::TPlanResolution res = resolutionOf(year, firstYear, current);
        const bool known = res.id && res.dataU.isValid();
        std::vector<QString> ids, texts;
        for (const multiyear::TWpfItem& it : items) {
            if (it.suma != multiyear::wkManual || it.sql.trimmed().isEmpty()) continue;
            ids.push_back(it.id);
            texts.push_back(it.sql);
        }
        std::vector<QString> got(texts.size(), tarvo::Decimal(0, 4).toString());
        if (known || res.forecast) got = BarePlanYear(conn_, texts).run(res, year);
        if (year == firstYear)
            for (size_t i = 0; i < ids.size(); ++i) values.insert(ids[i] + QLatin1Char(' ') + QString::number(year), got[i]);
    }

    // The save of `model` as `version`: the version row locked, the rows written; committed.
    void save(int version, const multiyear::TForecastModel& model)
    {
        conn_.commit();
        first(QStringLiteral("SELECT STATUS, DATAZATW FROM PB_WPF_PROG WHERE ID_WPF_PROG = :V WITH LOCK"), {{QStringLiteral("V"), version}});
        saveRows(version, model);
        conn_.commit();
    }

    // Each manual item's rows replaced, the starting years and the debt written over.
    void saveRows(int version, const multiyear::TForecastModel& model)
    {
        QHash<QString, int> keys = itemPositions(version);
        bench::BareStatement insertPosition(
            c_, tra(), QStringLiteral("INSERT INTO PB_WPF_PROG_POZ (IDD, ID_WPF_PROG, ID_S_POZ) VALUES (0, :V, :S) RETURNING IDD"));
        const auto keyOf = [&](const QString& id) {
            if (const auto it = keys.constFind(id); it != keys.cend()) return *it;
            insertPosition.bindAll({{QStringLiteral("V"), version}, {QStringLiteral("S"), id}});
            insertPosition.run(tra());
            const int key = insertPosition.outInt(0);
            keys.insert(id, key);
            return key;
        };
        bench::BareStatement deleteAmounts(c_, tra(), QStringLiteral("DELETE FROM PB_WPF_PROG_WART WHERE IDD = :IDD"));
        bench::BareStatement deleteIndicators(c_, tra(), QStringLiteral("DELETE FROM PB_WPF_PROG_WSK WHERE IDD = :IDD"));
        bench::BareStatement insertAmount(
            c_, tra(), QStringLiteral("INSERT INTO PB_WPF_PROG_WART (IDD_W, IDD, ROK, WARTOSC) VALUES (0, :IDD, :ROK, :W)"));
        bench::BareStatement insertIndicator(
            c_, tra(), QStringLiteral("INSERT INTO PB_WPF_PROG_WSK (IDD_WSK, IDD, ROK, WARTOSC, ATTR) VALUES (0, :IDD, :ROK, :W, :A)"));
        bench::BareStatement storeAmount(c_, tra(),
                                         QStringLiteral("UPDATE OR INSERT INTO PB_WPF_PROG_WART (IDD, ROK, WARTOSC) VALUES (:IDD, :ROK, :W)"
                                                        " MATCHING (IDD, ROK)"));
        const int first = model.FirstYear(), last = model.LastYear();
        for (const multiyear::TForecastRow& rw : model.Rows()) {
            if (rw.item.suma != multiyear::wkManual) continue;
            const int key = keyOf(rw.item.id);
            deleteAmounts.setInt(0, key);
            deleteAmounts.run(tra());
            deleteIndicators.setInt(0, key);
            deleteIndicators.run(tra());
            for (int y = first; y <= last; ++y) {
                const size_t col = size_t(y - first);
                const QString year = QString::number(y);
                insertAmount.bindAll({{QStringLiteral("IDD"), key}, {QStringLiteral("ROK"), year}, {QStringLiteral("W"), rw.amounts[col].toDouble()}});
                insertAmount.run(tra());
                if (y == first) continue;
                insertIndicator.bindAll({{QStringLiteral("IDD"), key},
                                         {QStringLiteral("ROK"), year},
                                         {QStringLiteral("W"), double(rw.indicators[col])},
                                         {QStringLiteral("A"), rw.attrs[col]}});
                insertIndicator.run(tra());
            }
        }
        const auto store = [&](const QString& id, int year, const tarvo::Decimal& amount) {
            storeAmount.bindAll({{QStringLiteral("IDD"), keyOf(id)}, {QStringLiteral("ROK"), QString::number(year)}, {QStringLiteral("W"), amount.toDouble()}});
            storeAmount.run(tra());
        };
        for (int r = 0; r < multiyear::srCount; ++r)
            for (int y = first - 3; y < first; ++y)
                store(QLatin1String(multiyear::kStartingRows[size_t(r)].kod), y, model.StartingValue(multiyear::TStartingRow(r), y));
        store(QStringLiteral("M100"), first - 1, model.Debt());
    }

private:
    Firebird::ITransaction* tra() { return c_.requireTransaction(); }
    // The first column of the first row (a statement that locks or counts).
    QVariant first(const QString& sql, const QVariantMap& params)
    {
        bench::BareStatement st(c_, tra(), sql);
        st.bindAll(params);
        QVariant v;
        st.fetch(tra(), [&](const unsigned char* row) {
            if (!v.isValid()) v = st.value(row, 0);
        });
        return v;
    }

    db::Connection& conn_;
    db::Connection::Impl& c_;
};

// The model's fetched amounts of the formula items in the years `from`..`to`, as the yardstick keys them.
QHash<QString, QString> fetchedOf(const multiyear::TForecastModel& m, int from, int to)
{
    QHash<QString, QString> values;
    for (const multiyear::TForecastRow& rw : m.Rows()) {
        if (rw.item.suma != multiyear::wkManual || rw.item.sql.trimmed().isEmpty()) continue;
        for (int y = from; y <= to; ++y) values.insert(rw.item.id + QLatin1Char(' ') + QString::number(y), m.Amount(rw.item.id, y).toString());
    }
    return values;
}

// What a version of the horizon loads as.
std::unique_ptr<multiyear::TForecastModel> loaded(Setup& s, int version, const QString& nr)
{
    return multiyear::LoadForecast(*s.conn, s.items, {version, nr, s.first(), s.last(), multiyear::wsOpen, {}});
}

// The window's refresh of the limit items on opening an editable version; the failure's text.
QString refreshLimits(Setup& s, multiyear::TForecastModel& m, const multiyear::TPlanResolution& current)
{
    const multiyear::TFetchResult r = multiyear::RefreshLimitItems(*s.conn, m, current);
    return r.ok ? QString() : r.message;
}

// One side's turn in either benchmark, and what the checks read after it.
struct Made {
    int version = 0;
    QString failure;
    QHash<QString, QString> fetched;  // the yardstick's fetched amounts
};

// Runs both sides in turns: `ours` and `bare` each make a version; after each the version's rows
// are read (untimed). Stops at the first disagreement with the model's rows or fetched amounts.
void runTurns(benchmark::State& state, Setup& s, const bench::Answer& expected, const QHash<QString, QString>& expectedFetch,
              const std::function<Made()>& ours, const std::function<Made()>& bare)
{
    bench::Turns turns;
    for (auto _ : state) {
        Made o, b;
        bench::Answer oursRows, bareRows;
        turns.run([&] { o = ours(); }, [&] { b = bare(); }, [&] { oursRows = contentOf(*s.conn, o.version); },
                  [&] { bareRows = contentOf(*s.conn, b.version); });
        if (!o.failure.isEmpty() || !b.failure.isEmpty()) {
            state.SkipWithError((o.failure + b.failure).toStdString().c_str());
            return;
        }
        if (b.fetched != expectedFetch) {
            state.SkipWithError("the yardstick's fetched amounts differ from the model's");
            return;
        }
        if (!bench::SameAnswer(state, oursRows, expected, "our version and the first one") ||
            !bench::SameAnswer(state, bareRows, expected, "the yardstick's version and ours"))
            return;
    }
    state.counters["rows"] = benchmark::Counter(double(expected.rows));
    state.counters["fetched"] = benchmark::Counter(double(expectedFetch.size()));
    turns.report(state);
}

// The budget resolution the first year is fetched as of: the current one (/1), or none (/0: no
// formula runs, so the figures show the rest of the work alone).
multiyear::TPlanResolution fetchedAsOf(const benchmark::State& state, const Setup& s)
{
    return state.range(0) ? s.current : multiyear::TPlanResolution{};
}

// A new ten-year version: created empty, loaded (as the window opens an editable version: the limit
// items taken again from their formulas), each year fetched (the first as of the budget's current
// resolution, later years as of their projects: there are none yet, as in the autumn of the first
// year), recalculated by the indicators, saved and loaded again.
void NewForecast(benchmark::State& state)
{
    Setup& s = setup();
    const multiyear::TPlanResolution current = fetchedAsOf(state, s);
    if (!s.failure.isEmpty() || !s.project.id) {
        state.SkipWithError(s.failure.isEmpty() ? "the county has no forecast project" : s.failure.toStdString().c_str());
        return;
    }
    int n = 0;
    const auto oursCycle = [&]() -> Made {
        Made made;
        const QString nr = QStringLiteral("WPF %1").arg(++n);
        const multiyear::TWpfResult r = multiyear::CreateWpfVersion(*s.conn, s.newVersion(s.project.id, nr, 0, current), s.items);
        if (!r.ok) return {0, r.message, {}};
        auto m = loaded(s, r.id, nr);
        if (const QString refused = refreshLimits(s, *m, current); !refused.isEmpty()) return {r.id, refused, {}};
        for (int y = s.first(); y <= s.last(); ++y) {
            const multiyear::TFetchResult f = multiyear::FetchBudgetValues(*s.conn, *m, y, current, true);
            if (!f.ok) return {r.id, f.message, {}};
        }
        m->RecalculateByIndicators(false);
        const multiyear::TForecastSaveResult saved = multiyear::SaveForecast(*s.conn, r.id, *m);
        if (!saved.ok()) return {r.id, saved.text, {}};
        m = loaded(s, r.id, nr);
        if (const QString refused = refreshLimits(s, *m, current); !refused.isEmpty()) return {r.id, refused, {}};
        benchmark::DoNotOptimize(m->Rows().data());
        return {r.id, {}, {}};
    };
    // The first run gives the rows the model computes.
    const Made reference = oursCycle();
    if (!reference.failure.isEmpty()) {
        state.SkipWithError(reference.failure.toStdString().c_str());
        return;
    }
    const auto plan = loaded(s, reference.version, QStringLiteral("WPF 1"));
    const bench::Answer expected = contentOf(*s.conn, reference.version);
    const QHash<QString, QString> expectedFetch = fetchedOf(*plan, s.first(), s.first());
    BareForecast bare(*s.conn);
    runTurns(state, s, expected, expectedFetch, oursCycle, [&]() -> Made {
        Made made;
        made.version = bare.create(s.newVersion(s.project.id, QStringLiteral("WPF %1").arg(++n), 0, current));
        s.conn->commit();
        bare.load(made.version);
        bare.limitsOnce(s.first(), s.last(), current, s.items);
        for (int y = s.first(); y <= s.last(); ++y) bare.fetch(y, s.first(), current, s.items, made.fetched);
        bare.save(made.version, *plan);
        bare.load(made.version);
        bare.limitsOnce(s.first(), s.last(), current, s.items);
        s.conn->commit();
        return made;
    });
}
// The formulas take seconds a turn: fewer turns with them, more without (the rest is short and
// the figures of a busy machine scatter).
BENCHMARK(NewForecast)->ArgName("formulas")->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(NewForecast)->ArgName("formulas")->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(30);

// "Nowy WPF" answered "Tak" to the recalculation: a copy of the year's adopted forecast, loaded,
// its first year fetched, recalculated by every indicator and saved, in one transaction.
void CopiedForecast(benchmark::State& state)
{
    Setup& s = setup();
    const multiyear::TPlanResolution current = fetchedAsOf(state, s);
    if (!s.failure.isEmpty() || !s.adoptedVersion) {
        state.SkipWithError(s.failure.isEmpty() ? "the county has no adopted forecast" : s.failure.toStdString().c_str());
        return;
    }
    int n = 0;
    const auto oursCycle = [&]() -> Made {
        const multiyear::TWpfResult r =
            multiyear::CreateWpfVersion(*s.conn, s.newVersion(s.project.id, QStringLiteral("Kopia %1").arg(++n), s.adopted.id, current), s.items);
        return {r.id, r.ok ? QString() : r.message, {}};
    };
    const Made reference = oursCycle();
    if (!reference.failure.isEmpty()) {
        state.SkipWithError(reference.failure.toStdString().c_str());
        return;
    }
    const auto plan = loaded(s, reference.version, QStringLiteral("Kopia 1"));
    const bench::Answer expected = contentOf(*s.conn, reference.version);
    const QHash<QString, QString> expectedFetch = fetchedOf(*plan, s.first(), s.first());
    // The items whose rows the recalculation writes whole (the model's manual ones).
    QStringList rewritten;
    for (const multiyear::TForecastRow& rw : plan->Rows())
        if (rw.item.suma == multiyear::wkManual) rewritten << rw.item.id;
    BareForecast bare(*s.conn);
    runTurns(state, s, expected, expectedFetch, oursCycle, [&]() -> Made {
        Made made;
        const multiyear::TNewWpf v = s.newVersion(s.project.id, QStringLiteral("Kopia %1").arg(++n), s.adopted.id, current);
        made.version = bare.create(v);
        bare.copyInSets(made.version, v.copySource, v.rok, rewritten);
        bare.load(made.version);
        bare.limitsOnce(s.first(), s.last(), current, s.items);
        bare.fetch(s.first(), s.first(), current, s.items, made.fetched);
        bare.writeRecalculated(made.version, *plan);
        s.conn->commit();
        return made;
    });
}
BENCHMARK(CopiedForecast)->ArgName("formulas")->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(CopiedForecast)->ArgName("formulas")->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(30);

// ---- The item dictionary ----

constexpr int kUserItems = 2000;

struct DictionarySetup : bench::ModuleOnCopy {
    DictionarySetup()
    {
        {
            auto conn = db.connect();
            db::Statement insert(*conn, QStringLiteral("INSERT INTO PB_S_WPF (ID, KOLEJ, KOD, NAZWA, POZIOM, PARENT, SUMA, EDYCJA, USUWANIE,"
                                                       " DATA_OD, DATA_DO, SKROT, DRUKOWANIE, POKAZYWANIE, VERALG, SQL)"
                                                       " VALUES (:ID, :K, :KOD, :N, :P, :PAR, :S, 1, 1, '2013-01-01', '2080-12-31',"
                                                       " :SKROT, 1, 1, 0, :SQL)"));
            for (int i = 0; i < kUserItems; ++i) {
                const int top = i / 10, child = i % 10;
                const int topKolej = 25100 + 1000 * top;
                insert.bindAll({{QStringLiteral("ID"), QStringLiteral("%1%2").arg(i < 1000 ? 'X' : 'Y').arg(i % 1000, 3, 10, QLatin1Char('0'))},
                                {QStringLiteral("K"), topKolej + 10 * child},
                                {QStringLiteral("KOD"), child ? QStringLiteral("%1)").arg(QChar(u'a' + child - 1)) : QStringLiteral("%1.").arg(25 + top)},
                                {QStringLiteral("N"), QStringLiteral("Pozycja użytkownika %1").arg(i)},
                                {QStringLiteral("P"), child ? 1 : 0},
                                {QStringLiteral("PAR"), child ? topKolej : 0},
                                {QStringLiteral("S"), child ? 1 : 2},
                                {QStringLiteral("SKROT"), QStringLiteral("Poz. %1").arg(i)},
                                {QStringLiteral("SQL"), QStringLiteral("select %1 as Wartosc from RDB$DATABASE where #rok# = #rok#").arg(i)}});
                insert.execute();
            }
            conn->commit();
            conn->close();
        }
        start(QStringLiteral("2013"));
    }
};

DictionarySetup& dictionarySetup()
{
    static DictionarySetup s;
    return s;
}

// The rows of a statement as the bare client fetches them, with every text blob read.
struct BareBlobRows {
    std::unique_ptr<bench::BareStatement> st;
    std::vector<unsigned char> rows;
    std::vector<QByteArray> blobs;  // per row, per blob column (in order); null for a null blob
    std::vector<unsigned> blobColumns;

    void fetch(db::Connection& conn, const QString& sql)
    {
        db::Connection::Impl& c = conn.impl();
        Firebird::ITransaction* tra = c.requireTransaction();
        st = std::make_unique<bench::BareStatement>(c, tra, sql);
        blobColumns.clear();
        for (unsigned i = 0; i < st->outCount(); ++i)
            if (st->outType(i) == SQL_BLOB) blobColumns.push_back(i);
        const size_t length = st->outBuf.size();
        rows.clear();
        blobs.clear();
        st->fetch(tra, [&](const unsigned char* row) {
            rows.insert(rows.end(), row, row + length);
            for (unsigned col : blobColumns) {
                if (*reinterpret_cast<const short*>(row + st->outNull(col))) {
                    blobs.emplace_back();
                    continue;
                }
                ISC_QUAD id;
                std::memcpy(&id, row + st->outOffset(col), sizeof id);
                Firebird::IBlob* blob = c.attachment->openBlob(c.st(), tra, &id, 0, nullptr);
                c.check();
                QByteArray bytes;
                char chunk[4096];
                unsigned got = 0;
                for (;;) {
                    const int r = blob->getSegment(c.st(), sizeof chunk, chunk, &got);
                    if (r != Firebird::IStatus::RESULT_OK && r != Firebird::IStatus::RESULT_SEGMENT) break;
                    bytes.append(chunk, int(got));
                }
                blob->close(c.st());
                c.check();
                if (bytes.isNull()) bytes = QByteArray("");
                blobs.push_back(std::move(bytes));
            }
        });
    }
    // The answer as a dataset gives it: blobs as their texts.
    bench::Answer answer() const
    {
        bench::Answer a;
        const size_t length = st->outBuf.size();
        size_t b = 0;
        for (size_t at = 0; at + length <= rows.size(); at += length) {
            for (unsigned i = 0; i < st->outCount(); ++i) {
                if (st->outType(i) == SQL_BLOB) {
                    const QByteArray& bytes = blobs[b++];
                    a.add(bytes.isNull() ? QVariant() : QVariant(text::decodeWin1250(bytes.constData(), bytes.size())));
                } else {
                    a.add(st->value(rows.data() + at, i));
                }
            }
            a.endRow();
        }
        return a;
    }
};

void OpenDictionary(benchmark::State& state)
{
    DictionarySetup& s = dictionarySetup();
    db::Connection& conn = s.dm->DB;
    std::unique_ptr<multiyear::TdtmSlownikWPF> module;
    BareBlobRows last, items, parents;
    bench::Turns turns;
    for (auto _ : state) {
        bench::Answer ours, bare;
        turns.run(
            [&] {
                module = std::make_unique<multiyear::TdtmSlownikWPF>(*s.dm);
                module->Open();
            },
            [&] {
                last.fetch(conn, QStringLiteral("select POZIOM,PARENT, max(KOLEJ) as LAST from PB_S_WPF group by POZIOM,PARENT"));
                items.fetch(conn, QStringLiteral("select * from PB_S_WPF order by KOLEJ"));
                parents.fetch(conn, QStringLiteral("select KOLEJ,POZIOM from PB_S_WPF union select 0,0 from PB_S_WPF"));
            },
            [&] {
                ours = bench::AnswerOf(module->qryKolejOst) + bench::AnswerOf(module->tblPB_S_WPF) +
                       bench::AnswerOfAllRows(module->qryParents);
                module->Close();
                module.reset();
                conn.commit();
            },
            [&] {
                bare = last.answer() + items.answer() + parents.answer();
                conn.commit();
            });
        if (!bench::SameAnswer(state, ours, bare, "the dictionary's rows")) return;
        if (ours.rows < 2 * kUserItems) {
            state.SkipWithError("the user items are missing");
            return;
        }
    }
    state.counters["items"] = benchmark::Counter(double(kUserItems + 44));
    turns.report(state);
}
BENCHMARK(OpenDictionary)->Unit(benchmark::kMillisecond)->Iterations(20);
// The group of a year's cells as stored before each turn, and as the turn's change leaves them
// (every third year moved to the next group).
int groupOfYear(const GroupSetup& s, int year, bool changed)
{
    const int n = int(s.groups.size());
    return s.groups[size_t((year - kFirstYear + (changed && year % 3 == 0 ? 1 : 0)) % n)];
}

// The yardstick's save through the bare client, as one would write it by hand with the same rules:
// the set's rows read, the set row locked, then only the rows that differ from the cells written
// (an update keyed by the row and its group as read, so that another desk's change is not
// overwritten; new cells inserted; rows that lost their group deleted), one commit.
class BareAssignmentSave {
public:
    BareAssignmentSave(db::Connection& conn, int set) : conn_(conn), c_(conn.impl()), set_(set) {}

    // Returns false when a row changed under the save (nothing kept).
    bool save(int fromYear, int toYear, const std::vector<multiyear::TGroupCell>& cells)
    {
        Firebird::ITransaction* tra = c_.requireTransaction();
        prepare(tra);
        struct Read {
            int idWwg;
            int idWg;
        };
        QHash<QPair<QByteArray, int>, std::vector<Read>> read;
        read_->setInt(0, set_);
        read_->fetch(tra, [&](const unsigned char* row) {
            bool numeric = false;
            const int year = read_->value(row, 1).toString().trimmed().toInt(&numeric);
            if (!numeric || year < fromYear || year > toYear) return;
            read[{read_->value(row, 0).toString().trimmed().toLatin1(), year}].push_back({read_->value(row, 4).toInt(), read_->value(row, 2).toInt()});
        });
        conn_.commit();
        tra = c_.requireTransaction();
        lock_->setInt(0, set_);
        if (lock_->fetch(tra, [](const unsigned char*) {}) != 1) return rollback();
        for (const multiyear::TGroupCell& cell : cells) {
            std::vector<Read> rows = read.take({cell.item.trimmed().toLatin1(), cell.year});
            if (rows.empty()) {
                insert_->setInt(0, set_);
                insert_->setInt(1, cell.idWg);
                insert_->setChar(2, cell.item.toLatin1());
                insert_->setChar(3, QByteArray::number(cell.year));
                insert_->run(tra);
                continue;
            }
            if (rows.front().idWg != cell.idWg) {
                update_->setInt(0, cell.idWg);
                update_->setInt(1, rows.front().idWwg);
                update_->setInt(2, rows.front().idWg);
                if (!changedRows(*update_, tra)) return rollback();
            }
            for (size_t i = 1; i < rows.size(); ++i)
                if (!remove(rows[i], tra)) return rollback();
        }
        for (const std::vector<Read>& rows : std::as_const(read))
            for (const Read& r : rows)
                if (!remove(r, tra)) return rollback();
        conn_.commit();
        return true;
    }

private:
    void prepare(Firebird::ITransaction* tra)
    {
        if (read_) return;
        read_ = std::make_unique<bench::BareStatement>(
            c_, tra,
            "SELECT a.ID_POZ_WPF, a.ROK, a.ID_WG, g.WARTOSC_WSKAZNIKA, a.ID_WWG FROM PB_WPF_WSKAZNIKI_W_GRUPIE a"
            " JOIN PB_WPF_WSKAZNIK_GRUPOWY g ON g.ID_WG = a.ID_WG WHERE a.ID_ZW = ?");
        lock_ = std::make_unique<bench::BareStatement>(c_, tra, "SELECT ID_ZW FROM PB_WPF_ZESTAWY_WSK WHERE ID_ZW = ? WITH LOCK");
        insert_ = std::make_unique<bench::BareStatement>(
            c_, tra, "INSERT INTO PB_WPF_WSKAZNIKI_W_GRUPIE (ID_WWG, ID_ZW, ID_WG, ID_POZ_WPF, ROK) VALUES (0, ?, ?, ?, ?)");
        update_ = std::make_unique<bench::BareStatement>(c_, tra, "UPDATE PB_WPF_WSKAZNIKI_W_GRUPIE SET ID_WG = ? WHERE ID_WWG = ? AND ID_WG = ?");
        delete_ = std::make_unique<bench::BareStatement>(c_, tra, "DELETE FROM PB_WPF_WSKAZNIKI_W_GRUPIE WHERE ID_WWG = ? AND ID_WG = ?");
    }
    template <typename R>
    bool remove(const R& r, Firebird::ITransaction* tra)
    {
        delete_->setInt(0, r.idWwg);
        delete_->setInt(1, r.idWg);
        return changedRows(*delete_, tra);
    }
    // Runs an update or delete of one row; whether it found the row as read.
    bool changedRows(bench::BareStatement& st, Firebird::ITransaction* tra)
    {
        st.run(tra);
        const ISC_UINT64 n = st.statement()->getAffectedRecords(c_.st());
        c_.check();
        return n == 1;
    }
    bool rollback()
    {
        conn_.rollback();
        return false;
    }

    db::Connection& conn_;
    db::Connection::Impl& c_;
    int set_;
    std::unique_ptr<bench::BareStatement> read_, lock_, insert_, update_, delete_;
};

// "Zapisz zmiany do bazy" after a change of a third of the cells: our module reads the set's
// assignments onto the grid, the change is made in the grid and the module saves it; the
// yardstick reads, locks and writes the same change by hand. Before each side the stored cells
// are put back as they were (untimed); after it they are read back and compared.
void SaveGroupAssignments(benchmark::State& state)
{
    GroupSetup& s = groupSetup();
    multiyear::TdtmWskGrupowe m(*s.dm, kFirstYear);
    // Every manual cell after the first year assigned, the groups in bands of years; stored once
    // and again after each side.
    const auto gridOf = [&](bool changed) {
        multiyear::TWskGrupoweGrid grid;
        grid.BuildGroupGrid(s.items, kFirstYear, kLastYear, 100);
        for (int y = kFirstYear + 1; y <= kLastYear; ++y) {
            const int g = groupOfYear(s, y, changed);
            grid.AssignGroup({0, grid.RowCount() - 1, y, y}, g, 101.0 + (std::find(s.groups.begin(), s.groups.end(), g) - s.groups.begin()), false);
        }
        return grid.GroupCells();
    };
    const std::vector<multiyear::TGroupCell> before = gridOf(false), after = gridOf(true);
    const auto restore = [&] {
        m.Assignments(s.set);
        return m.SaveAssignments(s.set, kFirstYear + 1, kLastYear, before);
    };
    if (before.size() < 500 || !restore()) {
        state.SkipWithError("the cells could not be prepared");
        return;
    }
    size_t moved = 0;
    for (size_t i = 0; i < before.size(); ++i) moved += before[i].idWg != after[i].idWg;
    BareAssignmentSave bare(s.dm->DB, s.set);
    bench::Turns turns;
    bool saved = true, bareSaved = true;
    for (auto _ : state) {
        bench::Answer afterOurs, afterBare;
        turns.run(
            [&] {
                multiyear::TWskGrupoweGrid grid;
                grid.BuildGroupGrid(s.items, kFirstYear, kLastYear, 100);
                grid.ApplySetAssignments(m.Assignments(s.set));
                for (int y = kFirstYear + 1; y <= kLastYear; ++y)
                    if (groupOfYear(s, y, true) != groupOfYear(s, y, false)) {
                        const int g = groupOfYear(s, y, true);
                        grid.AssignGroup({0, grid.RowCount() - 1, y, y}, g,
                                         101.0 + (std::find(s.groups.begin(), s.groups.end(), g) - s.groups.begin()), false);
                    }
                saved = m.SaveAssignments(s.set, kFirstYear + 1, kLastYear, grid.GroupCells());
            },
            [&] { bareSaved = bare.save(kFirstYear + 1, kLastYear, after); },
            [&] {
                afterOurs = storedAssignments(s.dm->DB, s.set);
                saved = saved && restore();
            },
            [&] {
                afterBare = storedAssignments(s.dm->DB, s.set);
                bareSaved = bareSaved && restore();
            });
        if (!saved || !bareSaved) {
            state.SkipWithError(saved ? "the yardstick found a row changed" : "the module did not store the assignments");
            return;
        }
        if (!bench::SameAnswer(state, afterOurs, afterBare, "the stored assignments")) return;
        if (afterOurs.rows != qint64(after.size())) {
            state.SkipWithError("not every cell was stored");
            return;
        }
    }
    state.counters["cells"] = benchmark::Counter(double(after.size()));
    state.counters["changed"] = benchmark::Counter(double(moved));
    turns.report(state);
}
BENCHMARK(SaveGroupAssignments)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
    // Each benchmark makes its data on first use, so that a filter runs only what it needs.
    return bench::RunBenchmarks(argc, argv, bench::App::Core);
}
