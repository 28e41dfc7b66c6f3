// The plan import storing a unit's plan of the generated county (5,000 positions, two cost rows
// each) as a new version, against the bare database layer doing the same inserts with prepared
// statements in one transaction, in the same iteration. The file is the county's own export of
// its first unit, read back into the same database (the sender's pairs then point at the same
// rows); its checks and reconciliation run untimed before each import. Both stored versions are
// read back by natural keys and checked equal, then removed. vs_bare is our time over the bare one.
#include "BareClient.h"
#include "BenchMain.h"
#include "support/CountyData.h"
#include "support/TestDatabase.h"

#include "exchange/codec/PlanFile.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/mapping/Mapping.h"
#include "exchange/plan/PlanExportBuilder.h"
#include "exchange/plan/PlanImporter.h"
#include "platform/db/Connection.h"

#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

constexpr int kSender = 1001;

class QuietUi : public IPlanImportUi {
public:
    int unit = 0;
    QStringList said;
    void Information(const QString& t) override { said << t; }
    void Error(const QString& t) override { said << t; }
    int ChooseUnit(const QString&, const TExchangeTable&, TMapping&) override { return unit; }
    bool PairTasks(const QString&, TExchangeTable&, int, TMapping&) override { return false; }
    bool PairTypes(const QString&, TExchangeTable&, TMapping&) override { return false; }
    bool PairSources(const QString&, TExchangeTable&, TMapping&) override { return false; }
    void Box(int, const QString&, const QString& t) override { said << t; }
    bool Question(const QString&, const QString&) override { return true; }
    int ChooseResolution(const TExchangeTable&, const QString&, bool, bool, TMapping&) override { return 0; }
};

struct Setup {
    const test::County& county;
    test::TestDatabase db;
    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<db::Connection> bareConn;  // the yardstick's own attachment: ours holds its transaction open between load and import
    QTemporaryDir dir;
    QString file;
    int unit = 0;
    QuietUi ui;

    explicit Setup(const test::County& c) : county(c), db(c.path)
    {
        conn = db.connect();
        bareConn = db.connect();
        // The county leaves the fourth digits of the paragraphs out of the dictionary; the import
        // checks every position against it.
        for (const char* table : {"S_PARD4", "S_PARW4"})
            for (int d = 0; d <= 9; ++d)
                conn->execute(QStringLiteral("UPDATE OR INSERT INTO %1 (PAR4, NAZWA) VALUES (:P, :P) MATCHING (PAR4)").arg(QLatin1String(table)),
                              {{QStringLiteral("P"), QString::number(d)}});
        conn->commit();
        unit = c.units.front();
        ui.unit = unit;
        file = dir.filePath(QStringLiteral("plan.xml"));
        TPlanExportSettings s;
        s.exportCase = TPlanExportCase::ChosenPlans;
        s.resolution = {c.budget.id, c.budget.dataU, c.spec.rokb, 0, QStringLiteral("B/1")};
        s.rok = c.spec.rokb;
        s.headerJb = unit;
        s.versions = {c.budget.unitPlans.front()};
        s.senderId = kSender;
        TPlanExportBuilder b(*conn, s);
        if (auto e = b.FillExportTables(0)) bench::BareFailure(*e);
        if (auto e = b.CopyExportTables()) bench::BareFailure(*e);
        conn->commit();
        // A working plan of a change resolution of its own, and two cost rows on every stored
        // position that has a task.
        TExchangeTable& v = b.FileTable(kPlanVersions);
        for (int r = 0; r < v.RowCount(); ++r) v.SetValue(r, u"STATUS", 1);
        TExchangeTable& res = b.FileTable(kPlanResolutions);
        for (int r = 0; r < res.RowCount(); ++r) {
            res.SetValue(r, u"PODTYP", 2.0);
            res.SetValue(r, u"TYPSPR", QStringLiteral("KP"));
            res.SetValue(r, u"NR_U", QStringLiteral("IMPORT/1"));
        }
        const TExchangeTable& p = b.FileTable(kPlanPositions);
        TExchangeTable k = MakePlanTable(PlanDataset(kPlanTaskAmounts));
        QSet<int> sourced;
        for (int r = 0; r < p.RowCount(); ++r)
            if (IntOf(FileValue(p, r, "ID_ZRFIN")) == 0) sourced.insert(IntOf(FileValue(p, r, "IDD")));
        int positions = 0;
        for (int r = 0; r < p.RowCount(); ++r) {
            if (IntOf(FileValue(p, r, "ID_ZRFIN")) != 0) continue;
            ++positions;
            const int task = IntOf(FileValue(p, r, "ID_ZADANIA"));
            if (task == 0) continue;
            for (int i = 0; i < 2; ++i) {
                const int row = k.AppendRow();
                k.SetValue(row, u"ID_ZADANIA", task);
                k.SetValue(row, u"ROK", c.spec.rokb);
                k.SetValue(row, u"ROKB", c.spec.rokb);
                k.SetValue(row, u"ID_ZF", c.sources[size_t(i)]);
                k.SetValue(row, u"KWOTA", FileValue(p, r, "WARTOSC").toDouble() / 2);
                k.SetValue(row, u"RODZAJ", QStringLiteral("P"));
                k.SetValue(row, u"IDD", FileValue(p, r, "IDD"));
                k.SetValue(row, u"ID_UCHWALY", c.budget.id);
            }
        }
        b.FileTable(kPlanTaskAmounts) = k;
        if (positions < 4000) bench::BareFailure(QStringLiteral("the county's plan has %1 positions").arg(positions));
        TPlanHeader h;
        h.jb = unit;
        h.rokBudzetowy = c.spec.rokb;
        h.uzytkownik = QStringLiteral("BENCH");
        h.dataWykonania = QDateTime::currentDateTime();
        h.idUchwaly = c.budget.id;
        h.typSpr = QStringLiteral("KP");
        h.podtyp = 2;
        h.verBazy = QStringLiteral("0.993");
        TExchangeTable header = MakePlanHeader(h);
        TXMLDataset xml;
        b.AssignTo(xml, &header);
        xml.SaveToFile(file);
    }

    TPlanImportContext context() const
    {
        TPlanImportContext x;
        x.rokb = county.spec.rokb;
        x.currentResolution = county.budget.id;
        x.resolutionDate = county.budget.dataU;
        x.login = QStringLiteral("BENCH");
        x.today = QDate::currentDate();
        return x;
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty());
    return s;
}

// The same rows by hand: the version, each stored position with its own task and source, its
// cost rows, through prepared statements in one transaction.
int bareStore(Setup& s, const TPlanImporter& imp, int resolution)
{
    db::Connection& c = *s.bareConn;
    const TExchangeTable& v = imp.Table(kPlanVersions);
    const TExchangeTable& p = imp.Table(kPlanPositions);
    const TExchangeTable& k = imp.Table(kPlanTaskAmounts);
    QHash<int, int> tasks, sources;
    {
        db::Statement q(c, QStringLiteral("SELECT ID_ZEWN, ID_WLASNY FROM PB_MAPOWANIE WHERE ID_ZRODLA = :S"));
        q.bind(QStringLiteral("S"), kSender);
        q.execute();
        while (q.next())
            if (!tasks.contains(int(q.intValue(0)))) tasks.insert(int(q.intValue(0)), int(q.intValue(1)));
        db::Statement z(c, QStringLiteral("SELECT ID_ZEWN, ID_WLASNY FROM PB_MAPOWANIE_ZF WHERE ID_ZRODLA = :S"));
        z.bind(QStringLiteral("S"), kSender);
        z.execute();
        while (z.next())
            if (!sources.contains(int(z.intValue(0)))) sources.insert(int(z.intValue(0)), int(z.intValue(1)));
    }
    QHash<int, std::vector<int>> costs;
    for (int r = 0; r < k.RowCount(); ++r) costs[IntOf(FileValue(k, r, "IDD"))].push_back(r);
    QSet<int> sourceless;
    for (int r = 0; r < p.RowCount(); ++r)
        if (IntOf(FileValue(p, r, "ID_ZRFIN")) == 0) sourceless.insert(IntOf(FileValue(p, r, "IDD")));
    const int wersja = c.scalar(QStringLiteral("SELECT COALESCE(MAX(WERSJA), 0) + 1 FROM PB_BUDZET_J WHERE ID_UCHWALY = :U AND ID_JB = :JB"),
                                {{QStringLiteral("U"), resolution}, {QStringLiteral("JB"), s.unit}})
                           .toInt();
    db::Statement ver(c, QStringLiteral("INSERT INTO PB_BUDZET_J (IDSPRAW, ID_JB, ROK, STATUS, WERSJA, DATAROZP, DATAZATW, DATAWYS, LASTMODIFY, UWAGI, ID_UCHWALY)"
                                        " VALUES (0, :ID_JB, :ROK, :STATUS, :WERSJA, :DATAROZP, NULL, :DATAWYS, CURRENT_TIMESTAMP, :UWAGI, :ID_UCHWALY) RETURNING IDSPRAW"));
    ver.bindAll({{QStringLiteral("ID_JB"), s.unit},
                 {QStringLiteral("ROK"), FileValue(v, 0, "ROK")},
                 {QStringLiteral("STATUS"), 1},
                 {QStringLiteral("WERSJA"), wersja},
                 {QStringLiteral("DATAROZP"), FileValue(v, 0, "DATAROZP")},
                 {QStringLiteral("DATAWYS"), FileValue(v, 0, "DATAWYS")},
                 {QStringLiteral("UWAGI"), FileValue(v, 0, "UWAGI")},
                 {QStringLiteral("ID_UCHWALY"), resolution}});
    ver.execute();
    ver.next();
    const int plan = int(ver.intValue(0));
    ver.close();
    db::Statement pos(c, QStringLiteral("INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW, ID_ZRFIN, ID_KONTR, STAT_KONTR)"
                                        " VALUES (0, :IDSPRAW, :ID_ZADANIA, :DZIAL, :ROZDZIAL, :PAR, :PAR4, :WARTOSC, :PRZEPLYW, :ID_ZRFIN, :ID_KONTR, :STAT_KONTR) RETURNING IDD"));
    db::Statement cost(c, QStringLiteral("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ID_ZF, KWOTA, RODZAJ, DATA, ROKB, IDD, ID_UCHWALY)"
                                         " VALUES (:ID_ZADANIA, :ROK, :ID_ZF, :KWOTA, :RODZAJ, :DATA, :ROKB, :IDD, 0)"));
    for (int r = 0; r < p.RowCount(); ++r) {
        const int zrfin = IntOf(FileValue(p, r, "ID_ZRFIN"));
        const int fileIdd = IntOf(FileValue(p, r, "IDD"));
        if (zrfin != 0 && sourceless.contains(fileIdd)) continue;
        const int task = IntOf(FileValue(p, r, "ID_ZADANIA"));
        pos.bindAll({{QStringLiteral("IDSPRAW"), plan},
                     {QStringLiteral("ID_ZADANIA"), FileValue(p, r, "ID_ZADANIA").isNull() ? QVariant() : QVariant(task == 0 ? 0 : tasks.value(task))},
                     {QStringLiteral("DZIAL"), FileValue(p, r, "DZIAL")},
                     {QStringLiteral("ROZDZIAL"), FileValue(p, r, "ROZDZIAL")},
                     {QStringLiteral("PAR"), FileValue(p, r, "PAR")},
                     {QStringLiteral("PAR4"), FileValue(p, r, "PAR4")},
                     {QStringLiteral("WARTOSC"), FileValue(p, r, "WARTOSC")},
                     {QStringLiteral("PRZEPLYW"), FileValue(p, r, "PRZEPLYW")},
                     {QStringLiteral("ID_ZRFIN"), zrfin == 0 ? 0 : sources.value(zrfin)},
                     {QStringLiteral("ID_KONTR"), IntOf(FileValue(p, r, "ID_KONTR"))},
                     {QStringLiteral("STAT_KONTR"), FileValue(p, r, "STAT_KONTR").isNull() ? QVariant(QStringLiteral(" ")) : FileValue(p, r, "STAT_KONTR")}});
        pos.execute();
        pos.next();
        const int idd = int(pos.intValue(0));
        pos.close();
        for (int kr : costs.value(fileIdd)) {
            const int kt = IntOf(FileValue(k, kr, "ID_ZADANIA")), zf = IntOf(FileValue(k, kr, "ID_ZF"));
            cost.bindAll({{QStringLiteral("ID_ZADANIA"), kt == 0 ? 0 : tasks.value(kt)},
                          {QStringLiteral("ROK"), FileValue(k, kr, "ROK")},
                          {QStringLiteral("ID_ZF"), zf == 0 ? 0 : sources.value(zf)},
                          {QStringLiteral("KWOTA"), FileValue(k, kr, "KWOTA")},
                          {QStringLiteral("RODZAJ"), FileValue(k, kr, "RODZAJ")},
                          {QStringLiteral("DATA"), FileValue(k, kr, "DATA")},
                          {QStringLiteral("ROKB"), FileValue(k, kr, "ROKB")},
                          {QStringLiteral("IDD"), idd}});
            cost.execute();
        }
    }
    c.commit();
    return plan;
}

// A stored version's positions and cost rows as sorted lines of natural keys.
QStringList contents(db::Connection& c, int plan)
{
    QStringList out;
    db::Statement q(c, QStringLiteral(
        "SELECT p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4, p.WARTOSC, p.ID_ZADANIA, p.ID_ZRFIN, p.STAT_KONTR,"
        " k.ID_ZADANIA, k.ID_ZF, k.ROK, k.ROKB, k.KWOTA, k.RODZAJ FROM PB_BUDZET_J_POZ p LEFT JOIN PB_ZADANIA_K k ON k.IDD = p.IDD"
        " WHERE p.IDSPRAW = :V"));
    q.bind(QStringLiteral("V"), plan);
    q.execute();
    while (q.next()) {
        QStringList l;
        for (int i = 0; i < 15; ++i) l << (i == 5 || i == 13 ? QString::number(q.value(i).toDouble(), 'f', 2) : q.value(i).toString());
        out << l.join(QLatin1Char('|'));
    }
    c.commit();
    out.sort();
    return out;
}

void removeVersion(db::Connection& c, int plan)
{
    const QVariantMap p{{QStringLiteral("V"), plan}};
    c.execute(QStringLiteral("DELETE FROM PB_ZADANIA_K WHERE IDD IN (SELECT IDD FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :V)"), p);
    c.execute(QStringLiteral("DELETE FROM PB_UWAGI WHERE IDSPRAW = :V"), p);
    c.execute(QStringLiteral("DELETE FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :V"), p);
    c.execute(QStringLiteral("DELETE FROM PB_BUDZET_J WHERE IDSPRAW = :V"), p);
    c.commit();
}

}  // namespace

static void PlanImportStore(benchmark::State& state)
{
    Setup& s = setup();
    bench::Turns turns;
    for (auto _ : state) {
        TPlanImporter imp(*s.conn, s.ui, {}, s.context());
        if (!imp.LoadAndCheck(s.file) || !imp.CanImport()) {
            const std::string why = (QStringLiteral("the file does not import: ") + s.ui.said.join(QLatin1Char(' ')) +
                                     imp.Warnings().mid(0, 3).join(QLatin1Char(' ')))
                                        .toStdString();
            state.SkipWithError(why.c_str());
            return;
        }
        int bare = 0;
        const int resolution = imp.OwnResolution();
        turns.run(
            [&] {
                if (!imp.Import()) throw std::runtime_error(s.ui.said.join(QLatin1Char(' ')).toStdString());
            },
            [&] { bare = bareStore(s, imp, resolution); });
        const int ours = imp.StoredVersions().empty() ? 0 : imp.StoredVersions().front();
        const QStringList a = contents(*s.conn, ours), b = contents(*s.conn, bare);
        removeVersion(*s.conn, ours);
        removeVersion(*s.conn, bare);
        if (a != b || a.size() < 4000) {
            state.SkipWithError("the two stored versions differ");
            return;
        }
        state.counters["rows"] = double(a.size());
    }
    turns.report(state);
}
BENCHMARK(PlanImportStore)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Core, [] { setup(); });
}
