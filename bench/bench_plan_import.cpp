// The plan import storing a unit's plan of the generated county (5,000 positions, two cost rows
// each) as a new version: what the user waits for, the file read, checked and reconciled, then
// stored. The bare client, in turns in the same iteration: the file's bytes scanned for its rows,
// the classification read and each position looked up in it, the sender's pairs read, the same
// inserts with prepared statements in one transaction. The file is the county's own export of its
// first unit, read back into the same database (the sender's pairs then point at the same rows).
// Both stored versions are read back by natural keys and checked equal, then removed. vs_bare is
// our time over the bare one.
#include "BareClient.h"
#include "BareWriter.h"
#include "BenchMain.h"
#include "support/CountyData.h"
#include "support/TestDatabase.h"

#include "exchange/codec/PlanFile.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/mapping/Mapping.h"
#include "exchange/plan/PlanExportBuilder.h"
#include "exchange/plan/PlanImporter.h"
#include "platform/db/Connection.h"
#include "platform/text/Win1250.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

// The sender's id given to the export's settings, and the ID_ZRODLA value by which bareImport
// reads the pairs. Both uses must stay the same number, or the bare side would translate tasks and
// sources with another sender's pairs.
constexpr int kSender = 1001;

// Stands in for the user so that the import runs unattended: the unit is preset by Setup,
// questions are answered yes, and messages are gathered in said, from which the benchmark builds
// its refusal text.
class QuietUi : public IPlanImportUi {
public:
    int unit = 0;
    QStringList said;
    void Information(const QString& t) override { said << t; }
    void Error(const QString& t) override { said << t; }
    int ChooseUnit(const QString&, const TExchangeTable&, TMapping&) override { return unit; }
    // The three pairing calls return false and leave table and mapping untouched, so no pair is
    // ever made through this class.
    bool PairTasks(const QString&, TExchangeTable&, int, TMapping&) override { return false; }
    bool PairTypes(const QString&, TExchangeTable&, TMapping&) override { return false; }
    bool PairSources(const QString&, TExchangeTable&, TMapping&) override { return false; }
    void Box(int, const QString&, const QString& t) override { said << t; }
    bool Question(const QString&, const QString&) override { return true; }
    int ChooseResolution(const TExchangeTable&, const QString&, bool, bool, TMapping&) override { return 0; }
};

// Deletes from the bottom up. Cost rows are found only through the IDD of their positions, so they
// must go before the positions, and the version row goes last. The change resolution stays, which
// later imports rely on.
void removeVersion(db::Connection& c, int plan)
{
    const QVariantMap p{{QStringLiteral("V"), plan}};
    c.execute(QStringLiteral("DELETE FROM PB_ZADANIA_K WHERE IDD IN (SELECT IDD FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :V)"), p);
    c.execute(QStringLiteral("DELETE FROM PB_UWAGI WHERE IDSPRAW = :V"), p);
    c.execute(QStringLiteral("DELETE FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :V"), p);
    c.execute(QStringLiteral("DELETE FROM PB_BUDZET_J WHERE IDSPRAW = :V"), p);
    c.commit();
}

// Everything the iterations share, made once: the database copy, the two attachments, the plan
// file and the resolution under which both sides store.
struct Setup {
    const test::County& county;
    // Declared before both connections, so it is destroyed after them.
    test::TestDatabase db;
    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<db::Connection> bareConn;  // the yardstick's own attachment: ours holds its transaction open between load and import
    QTemporaryDir dir;
    QString file;
    int unit = 0;
    int resolution = 0;
    QuietUi ui;

    // The order matters: the dictionaries are completed first, then the plan is exported and its
    // tables altered in memory, then the file is saved, and at last a trial import proves the file
    // and yields the resolution's key.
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
        // Without this commit the second attachment would not see the added digits, and the bare
        // check would refuse positions that our import accepts.
        conn->commit();
        unit = c.units.front();
        ui.unit = unit;
        file = dir.filePath(QStringLiteral("plan.xml"));
        TPlanExportSettings s;
        s.exportCase = TPlanExportCase::ChosenPlans;
        s.resolution = {c.budget.id, c.budget.dataU, c.spec.rokb, 0, QStringLiteral("B/1")};
        s.rok = c.spec.rokb;
        s.headerJb = unit;
        // The first entry of unitPlans is taken as the plan of the first entry of units, so the
        // two lists have to run in the same order.
        s.versions = {c.budget.unitPlans.front()};
        s.senderId = kSender;
        TPlanExportBuilder b(*conn, s);
        if (auto e = b.FillExportTables(0)) bench::BareFailure(*e);
        if (auto e = b.CopyExportTables()) bench::BareFailure(*e);
        conn->commit();
        // A working plan of a change resolution of its own, and two cost rows on every stored
        // position that has a task.
        TExchangeTable& v = b.FileTable(kPlanVersions);
        // STATUS 1 is also what bareImport writes into its own version row.
        for (int r = 0; r < v.RowCount(); ++r) v.SetValue(r, u"STATUS", 1);
        TExchangeTable& res = b.FileTable(kPlanResolutions);
        for (int r = 0; r < res.RowCount(); ++r) {
            // KP with subtype 2 is repeated in the file's header further down; change the two
            // places together.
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
            // A row with a financing source is left out, so that a position exported both without
            // a source and once per source does not get its cost rows several times.
            if (IntOf(FileValue(p, r, "ID_ZRFIN")) != 0) continue;
            ++positions;
            const int task = IntOf(FileValue(p, r, "ID_ZADANIA"));
            if (task == 0) continue;
            // The value is split evenly over the county's first two sources: a position of 300.00
            // gets two rows of 150.00. The county must therefore have at least two sources.
            for (int i = 0; i < 2; ++i) {
                const int row = k.AppendRow();
                k.SetValue(row, u"ID_ZADANIA", task);
                k.SetValue(row, u"ROK", c.spec.rokb);
                k.SetValue(row, u"ROKB", c.spec.rokb);
                k.SetValue(row, u"ID_ZF", c.sources[size_t(i)]);
                k.SetValue(row, u"KWOTA", FileValue(p, r, "WARTOSC").toDouble() / 2);
                k.SetValue(row, u"RODZAJ", QStringLiteral("P"));
                // The position's key as the file knows it. It is the only link from a cost row to
                // its position, and bareImport groups the cost rows by it.
                k.SetValue(row, u"IDD", FileValue(p, r, "IDD"));
                k.SetValue(row, u"ID_UCHWALY", c.budget.id);
            }
        }
        // Replaces the whole table, so any cost rows the export itself had found do not reach the
        // file.
        b.FileTable(kPlanTaskAmounts) = k;
        // Stops on a plan too small for the figures to mean anything. The count includes positions
        // without a task, which get no cost rows.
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
        // Changes to the builder's tables have to be finished by this point, since the saved file
        // is made from what is handed over here.
        b.AssignTo(xml, &header);
        xml.SaveToFile(file);
        // The file's resolution as the import pairs it (added by the first check when missing).
        TPlanImporter imp(*conn, ui, {}, context());
        if (!imp.LoadAndCheck(file) || !imp.CanImport()) bench::BareFailure(QStringLiteral("the file does not import"));
        // Kept for bareImport, so that both sides number and store their versions under the same
        // resolution.
        resolution = imp.OwnResolution();
        // The untimed first import goes through to the end, and only its version is removed again.
        // The timed runs thus find the resolution already there.
        imp.Import();
        if (!imp.StoredVersions().empty()) removeVersion(*conn, imp.StoredVersions().front());
    }

    // The trial import and the timed ones take their context from here, so they are checked under
    // the same year, resolution and login.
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

// The same import by hand: the file's bytes scanned for the version, the positions and the cost
// rows; the classification read once and every income and expenditure position looked up in it;
// the sender's pairs of tasks and sources read; the version, each stored position with its own
// task and source and its cost rows inserted through prepared statements of the bare client, in
// one transaction. The new version's key.
int bareImport(Setup& s, int resolution)
{
    // The bytes must live as long as the rows below: a field's text is a view, and toByteArray
    // makes a copy wherever a value has to stand on its own.
    const QByteArray file = [&] {
        QFile f(s.file);
        if (!f.open(QIODevice::ReadOnly)) bench::BareFailure(QStringLiteral("cannot read the plan file"));
        return f.readAll();
    }();
    const auto versions = bench::BareFileRows(file, PlanDataset(kPlanVersions).name);
    const auto positions = bench::BareFileRows(file, PlanDataset(kPlanPositions).name);
    const auto costs = bench::BareFileRows(file, PlanDataset(kPlanTaskAmounts).name);
    // Missing cost rows are no failure here; a difference they caused would show when the two
    // versions are compared.
    if (versions.empty() || positions.empty()) bench::BareFailure(QStringLiteral("the bare reader found no plan in the file"));
    using Row = std::vector<bench::BareField>;
    const auto field = [](const Row& r, const char* name) { return bench::BareFieldOf(r, name); };
    // Null and unreadable text both become 0, which the code below treats as no task or no source.
    const auto number = [](const bench::BareField& f) { return f.null ? qint64(0) : exchange::ParseInteger(f.text).value_or(0); };
    const auto real = [](const bench::BareField& f) { return f.null ? 0.0 : exchange::ParseFloat(f.text).value_or(0.0); };
    // Tries a date with time first and drops the time, then a plain date. Null or unreadable text
    // gives an empty QVariant.
    const auto date = [](const bench::BareField& f) -> QVariant {
        if (f.null) return {};
        if (const auto dt = exchange::ParseDateTime(f.text)) return dt->date();
        if (const auto d = exchange::ParseDate(f.text)) return *d;
        return {};
    };

    db::Connection::Impl& c = s.bareConn->impl();
    // One transaction carries the lookups and all the inserts, so the other attachment sees the
    // new version complete or not at all.
    Firebird::ITransaction* tra = c.requireTransaction();
    // The classification, each position checked against it.
    const auto codes = [&](const char* sql) {
        QSet<QByteArray> set;
        bench::BareStatement q(c, tra, sql);
        // A key is two columns joined by a bar. With a DZIAL of 750 and a ROZDZIAL of 75023, the
        // lookups below ask for "750|" and "750|75023", so a ROZDZIAL counts only under its own
        // DZIAL.
        q.fetch(tra, [&](const unsigned char* row) { set.insert(q.text(row, 0).toByteArray() + '|' + q.text(row, 1).toByteArray()); });
        return set;
    };
    const QSet<QByteArray> dzialy = codes("SELECT DZIAL, '' FROM S_DZIAL"), rozdzialy = codes("SELECT DZIAL, ROZDZIAL FROM S_ROZDZ"),
                           parW = codes("SELECT PAR, '' FROM S_PARW"), parD = codes("SELECT PAR, '' FROM S_PARD"),
                           par4W = codes("SELECT PAR4, '' FROM S_PARW4"), par4D = codes("SELECT PAR4, '' FROM S_PARD4");
    for (const Row& p : positions) {
        const QByteArrayView flow = field(p, "PRZEPLYW").text;
        // Only flows D and W are checked; rows of other flows are still inserted later.
        if (flow != QByteArrayView("D") && flow != QByteArrayView("W")) continue;
        // Picks the pair of dictionaries: a W position needs its PAR in S_PARW and its PAR4 in
        // S_PARW4, a D position in S_PARD and S_PARD4.
        const bool w = flow == QByteArrayView("W");
        const QByteArray dzial = field(p, "DZIAL").text.toByteArray();
        if (!dzialy.contains(dzial + '|') || !rozdzialy.contains(dzial + '|' + field(p, "ROZDZIAL").text.toByteArray()) ||
            !(w ? parW : parD).contains(field(p, "PAR").text.toByteArray() + '|') || !(w ? par4W : par4D).contains(field(p, "PAR4").text.toByteArray() + '|'))
            bench::BareFailure(QStringLiteral("a position of the file is not in the classification"));
    }
    // The sender's pairs.
    QHash<qint64, qint64> tasks, sources;
    const auto pairs = [&](const char* sql, QHash<qint64, qint64>& into) {
        bench::BareStatement q(c, tra, sql);
        q.setInt(0, kSender);
        // The first pair fetched for an outside id wins: after 7 to 10, a later 7 to 12 is
        // ignored.
        q.fetch(tra, [&](const unsigned char* row) { if (!into.contains(q.integer(row, 0))) into.insert(q.integer(row, 0), q.integer(row, 1)); });
    };
    pairs("SELECT ID_ZEWN, ID_WLASNY FROM PB_MAPOWANIE WHERE ID_ZRODLA = ?", tasks);
    pairs("SELECT ID_ZEWN, ID_WLASNY FROM PB_MAPOWANIE_ZF WHERE ID_ZRODLA = ?", sources);

    // Row numbers of the cost rows by the file's IDD, so that each position finds its own without
    // a search through the whole list.
    QHash<qint64, std::vector<size_t>> costsOf;
    for (size_t r = 0; r < costs.size(); ++r) costsOf[number(field(costs[r], "IDD"))].push_back(r);
    // Has to be complete before the insert loop, because a copy may stand in the file ahead of its
    // sourceless row. If IDD 40 has rows with ID_ZRFIN 0, 3 and 5, only the first is stored; if
    // IDD 41 has just 3 and 5, both are.
    QSet<qint64> sourceless;
    for (const Row& p : positions)
        if (number(field(p, "ID_ZRFIN")) == 0) sourceless.insert(number(field(p, "IDD")));

    const Row& v = versions.front();
    int wersja = 0;
    {
        // The first version under a resolution gets 1, and after versions 1 to 3 the next is 4.
        // The two sides may get different numbers, so contents leaves WERSJA out.
        bench::BareStatement q(c, tra, "SELECT COALESCE(MAX(WERSJA), 0) + 1 FROM PB_BUDZET_J WHERE ID_UCHWALY = ? AND ID_JB = ?");
        q.setInt(0, resolution);
        q.setInt(1, s.unit);
        q.fetch(tra, [&](const unsigned char* row) { wersja = int(q.integer(row, 0)); });
    }
    const bench::BareField uwagi = field(v, "UWAGI");
    bench::BareStatement ver(c, tra, QStringLiteral(
        "INSERT INTO PB_BUDZET_J (IDSPRAW, ID_JB, ROK, STATUS, WERSJA, DATAROZP, DATAZATW, DATAWYS, LASTMODIFY, UWAGI, ID_UCHWALY)"
        " VALUES (0, :ID_JB, :ROK, 1, :WERSJA, :DATAROZP, NULL, :DATAWYS, CURRENT_TIMESTAMP, CAST(:UWAGI AS VARCHAR(8000)), :ID_UCHWALY)"
        " RETURNING IDSPRAW"));
    ver.bindAll({{QStringLiteral("ID_JB"), s.unit},
                 {QStringLiteral("ROK"), QString::fromLatin1(field(v, "ROK").text)},
                 {QStringLiteral("WERSJA"), wersja},
                 {QStringLiteral("DATAROZP"), date(field(v, "DATAROZP"))},
                 {QStringLiteral("DATAWYS"), date(field(v, "DATAWYS"))},
                 {QStringLiteral("UWAGI"), uwagi.null ? QVariant() : QVariant(text::decodeWin1250(uwagi.text.data(), uwagi.text.size()))},
                 {QStringLiteral("ID_UCHWALY"), resolution}});
    ver.run(tra);
    // The key returned by the server ties the positions to this version, so it can only be read
    // after the run.
    const int plan = ver.outInt(0);
    bench::BareStatement pos(c, tra,
                             "INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW, ID_ZRFIN,"
                             " ID_KONTR, STAT_KONTR) VALUES (0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING IDD");
    bench::BareStatement cost(c, tra,
                              "INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ID_ZF, KWOTA, RODZAJ, DATA, ROKB, IDD, ID_UCHWALY)"
                              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)");
    // Bound once before the loop; the loop sets parameters 1 to 10 and relies on this one keeping
    // its value.
    pos.setInt(0, plan);
    for (const Row& p : positions) {
        const qint64 zrfin = number(field(p, "ID_ZRFIN"));
        const qint64 fileIdd = number(field(p, "IDD"));
        if (zrfin != 0 && sourceless.contains(fileIdd)) continue;  // a copy of a sourceless position per financing row
        const bench::BareField task = field(p, "ID_ZADANIA");
        // A null task stays null and 0 stays 0. Any other id is translated by the sender's pairs,
        // and one without a pair becomes 0.
        if (task.null) pos.setNull(1);
        else pos.setInt(1, number(task) == 0 ? 0 : int(tasks.value(number(task))));
        pos.setChar(2, field(p, "DZIAL").text.toByteArray());
        pos.setChar(3, field(p, "ROZDZIAL").text.toByteArray());
        pos.setChar(4, field(p, "PAR").text.toByteArray());
        pos.setChar(5, field(p, "PAR4").text.toByteArray());
        pos.setDouble(6, real(field(p, "WARTOSC")));
        pos.setChar(7, field(p, "PRZEPLYW").text.toByteArray());
        pos.setInt(8, zrfin == 0 ? 0 : int(sources.value(zrfin)));
        pos.setInt(9, int(number(field(p, "ID_KONTR"))));
        const bench::BareField stat = field(p, "STAT_KONTR");
        // An absent STAT_KONTR is stored as one blank. The column is among those compared, so this
        // has to agree with what our import stores.
        pos.setChar(10, stat.null ? QByteArray(" ") : stat.text.toByteArray());
        pos.run(tra);
        // The new key must be taken before the next run of the statement. The cost rows are stored
        // with it, not with the file's IDD.
        const int idd = pos.outInt(0);
        for (const size_t kr : costsOf.value(fileIdd)) {
            const Row& k = costs[kr];
            const qint64 kt = number(field(k, "ID_ZADANIA")), zf = number(field(k, "ID_ZF"));
            cost.setInt(0, kt == 0 ? 0 : int(tasks.value(kt)));
            cost.set(1, QString::fromLatin1(field(k, "ROK").text));
            cost.setInt(2, zf == 0 ? 0 : int(sources.value(zf)));
            cost.setDouble(3, real(field(k, "KWOTA")));
            cost.set(4, QString::fromLatin1(field(k, "RODZAJ").text));
            cost.set(5, date(field(k, "DATA")));
            cost.set(6, QString::fromLatin1(field(k, "ROKB").text));
            cost.setInt(7, idd);
            cost.run(tra);
        }
    }
    // The version is read back and removed through the other attachment, which sees it only after
    // this commit.
    s.bareConn->commit();
    return plan;
}

// A stored version's positions and cost rows as sorted lines of natural keys.
QStringList contents(db::Connection& c, int plan)
{
    // The left join gives one line per cost row, and a single line with empty cost columns for a
    // position that has none. The generated keys are left out, since they differ between the two
    // versions.
    QStringList out;
    db::Statement q(c, QStringLiteral(
        "SELECT p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4, p.WARTOSC, p.ID_ZADANIA, p.ID_ZRFIN, p.STAT_KONTR,"
        " k.ID_ZADANIA, k.ID_ZF, k.ROK, k.ROKB, k.KWOTA, k.RODZAJ FROM PB_BUDZET_J_POZ p LEFT JOIN PB_ZADANIA_K k ON k.IDD = p.IDD"
        " WHERE p.IDSPRAW = :V"));
    q.bind(QStringLiteral("V"), plan);
    q.execute();
    while (q.next()) {
        QStringList l;
        // Columns 5 and 13 are WARTOSC and KWOTA, written with two decimals so that 12.5 and 12.50
        // compare equal. Adding a column to the query shifts these indexes and the count of 15.
        for (int i = 0; i < 15; ++i) l << (i == 5 || i == 13 ? QString::number(q.value(i).toDouble(), 'f', 2) : q.value(i).toString());
        out << l.join(QLatin1Char('|'));
    }
    c.commit();
    // The query sets no order, so the lines are sorted to make the two lists comparable.
    out.sort();
    return out;
}


}  // namespace

// Each iteration builds its importer outside the timed turns, runs both imports, compares what
// they stored and removes it, so the next iteration starts from the same data.
static void PlanImportStore(benchmark::State& state)
{
    Setup& s = setup();
    bench::Turns turns;
    for (auto _ : state) {
        TPlanImporter imp(*s.conn, s.ui, {}, s.context());
        int bare = 0;
        QString refused;
        turns.run(
            [&] {
                // What the user waits for: the file read and checked, then stored.
                if (!imp.LoadAndCheck(s.file) || !imp.CanImport()) {
                    // Only noted here; the error is raised after the clean-up, since the bare
                    // side's version must be removed in any case.
                    refused = QStringLiteral("the file does not import: ") + s.ui.said.join(QLatin1Char(' ')) +
                              imp.Warnings().mid(0, 3).join(QLatin1Char(' '));
                    imp.Cancel();
                    return;
                }
                if (!imp.Import()) refused = s.ui.said.join(QLatin1Char(' '));
            },
            [&] { bare = bareImport(s, s.resolution); });
        // 0 stands for nothing stored, and the removal is then skipped.
        const int ours = imp.StoredVersions().empty() ? 0 : imp.StoredVersions().front();
        const QStringList a = contents(*s.conn, ours), b = contents(*s.conn, bare);
        if (ours) removeVersion(*s.conn, ours);
        removeVersion(*s.conn, bare);
        // Tested before the comparison, so that a refused import is reported with its own messages
        // and not as a difference.
        if (!refused.isEmpty()) {
            state.SkipWithError(refused.toStdString().c_str());
            return;
        }
        // Equality alone is not enough, as two empty lists would also be equal.
        if (a != b || a.size() < 4000) {
            state.SkipWithError("the two stored versions differ");
            return;
        }
        // Counts the joined lines, not positions: a position with two cost rows adds two.
        state.counters["rows"] = double(a.size());
    }
    turns.report(state);
}
BENCHMARK(PlanImportStore)->Unit(benchmark::kMillisecond)->Apply(bench::RunFor<3>);

int main(int argc, char** argv)
{
    // Setup goes in as a callback; the static inside setup() keeps it to one build, although the
    // benchmark calls it again.
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Core, [] { setup(); });
}
