// "Wszystkie plany" under the budget resolution of the generated county (60 units, 5,000 positions
// each): the export wizard writing one plan file per unit into the exchange tree, against the bare
// client running the statements the plan builder runs for each unit (recorded once; each text
// prepared once, every row fetched into one block) and the bare writer writing each unit's file
// from the fetched bytes (bench/BareWriter.h; the header as the export fills it in memory), the
// two sides in turns in each iteration. The files are checked equal byte for byte (by digest,
// whatever their names). vs_bare is our time over the bare one.
#include "BarePlanExport.h"
#include "BareWriter.h"
#include "BenchMain.h"
#include "ModuleOnCopy.h"
#include "support/CountyData.h"

#include "core/admin/ParamsPB.h"
#include "exchange/codec/FieldText.h"
#include "exchange/codec/PlanFile.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/plan/PlanExportBuilder.h"
#include "exchange/plan/PlanExportController.h"
#include "platform/db/Connection.h"
#include "platform/text/Win1250.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

constexpr int kSender = 4711;

struct Setup {
    const test::County& county;
    bench::ModuleOnCopy m;
    QTemporaryDir dir;
    std::unique_ptr<core::TParamsPB> params;
    const QDateTime moment{QDate(2026, 3, 20), QTime(10, 11, 12)};
    TPlanExportResolution resolution;
    std::vector<std::vector<bench::PlanStatement>> statements;  // per unit
    std::vector<TExchangeTable> headers;                          // per unit, as the export fills it in memory
    std::vector<size_t> lastSize;                                 // per unit, the file's size the last time

    explicit Setup(const test::County& c) : county(c), m(c.path)
    {
        m.start(c.spec.rokb);
        if (!m.dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), QVariant(c.budget.id)))
            bench::BareFailure(QStringLiteral("no budget resolution"));
        params = std::make_unique<core::TParamsPB>(dir.filePath(QStringLiteral("Tarvo.ini")), nullptr, dir.path() + QLatin1Char('/'));
        params->Load();
        params->ExportDir = dir.filePath(QStringLiteral("E"));
        params->WysFTP = false;
        params->ID_SRC = QString::number(kSender);
        params->Save();
        resolution = CurrentPlanExportResolution(*m.dm);
        TPlanExportSettings s;
        s.exportCase = TPlanExportCase::BudgetResolution;
        s.resolution = resolution;
        s.rok = c.spec.rokb;
        s.senderId = kSender;
        for (int unit : c.units) {
            s.headerJb = unit;
            std::vector<bench::PlanStatement> rec;
            TPlanExportBuilder b(m.dm->DB, s);
            b.OnStatement = [&rec](int slot, const QString& sql, const QVariantMap& p) { rec.push_back({slot, sql, p}); };
            if (b.FillExportTables(unit)) bench::BareFailure(QStringLiteral("a unit's plan cannot be read"));
            statements.push_back(std::move(rec));
            headers.push_back(MakePlanHeader(PlanHeaderOf(*m.dm, unit, QStringLiteral("JAN"), moment)));
            lastSize.push_back(0);
        }
        m.dm->DB.commit();
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty());
    return s;
}

// One unit the bare way: its statements through the bare client, its file written from the
// fetched rows by the bare writer: the header the export fills in memory, then every dataset in
// its slot, each field from its column or the exporter's own value.
void bareUnit(Setup& s, size_t u, const QString& path)
{
    db::Connection& conn = s.m.dm->DB;
    db::Connection::Impl& c = conn.impl();
    Firebird::ITransaction* tra = c.requireTransaction();
    bench::PlanRead x;
    bench::ReadPlanStatements(c, tra, s.statements[u], x);
    QByteArray out;
    out.reserve(qsizetype(s.lastSize[u]) + 65536);
    bench::BareFileStart(out);
    bench::BareTablePacket(out, s.headers[u], PlanDataset(kPlanHeader).name, s.moment);
    bench::BareColumnWriter writer(c, tra);
    QByteArray text;
    for (int slot = 1; slot < TXMLDataset::kSlotCount; ++slot) {
        const TPlanDatasetDef* def = nullptr;
        for (const TPlanDatasetDef& d : PlanFileDatasets())
            if (d.slot == slot) def = &d;
        if (!def) continue;
        const std::vector<int> columns = bench::PlanColumns(*def);
        int rows = 0;
        bench::ForEachPlanFileRow(x, *def, [&](const bench::PlanRows&, size_t, std::optional<qint64>) { ++rows; });
        bench::BarePacketStart(out, MakePlanTable(*def), def->name, s.moment, rows);
        bench::ForEachPlanFileRow(x, *def, [&](const bench::PlanRows& f, size_t r, std::optional<qint64> copySource) {
            const unsigned char* row = f.row(r);
            out += "<row>\r\n";
            for (size_t i = 0; i < def->fields.size(); ++i) {
                const TPlanFieldDef& field = def->fields[i];
                const QByteArrayView name(field.name);
                text.resize(0);
                const int kind = slot == kPlanPositions ? bench::PlanKindField(name) : -1;
                if (copySource && name == QByteArrayView("ID_ZRFIN")) {
                    AppendInteger(text, *copySource);
                    bench::BareValueField(out, name, text);
                } else if (kind >= 0) {
                    const QString& k = f.kinds[r][size_t(kind)];
                    if (k.isEmpty()) bench::BareNull(out, name);
                    else bench::BareTextField(out, name, text::encodeWin1250Lossy(k));
                } else if (columns[i] >= 0) {
                    const unsigned col = unsigned(columns[i]);
                    const QByteArray* blob = f.blob(r, col);
                    if (!blob) {
                        writer.write(out, name, field.type, *f.statement, row, col);
                    } else if (f.statement->isNull(row, col)) {
                        bench::BareNull(out, name);
                    } else {
                        text = *blob;
                        bench::BareLineEnds(text);
                        bench::BareTextField(out, name, text);
                    }
                } else if (slot == kPlanVersions && name == QByteArrayView("DATA_U") && s.resolution.dataU.isValid()) {
                    AppendDate(text, s.resolution.dataU);
                    bench::BareTextField(out, name, text);
                } else if (slot == kPlanVersions && name == QByteArrayView("NR_U") && !s.resolution.nrU.isEmpty()) {
                    bench::BareTextField(out, name, text::encodeWin1250Lossy(s.resolution.nrU));
                } else if (slot == kPlanUnit && name == QByteArrayView("ID_SRC")) {
                    AppendInteger(text, kSender);
                    bench::BareValueField(out, name, text);
                } else {
                    bench::BareNull(out, name);
                }
            }
            out += "</row>\r\n";
        });
        bench::BarePacketEnd(out);
    }
    s.lastSize[u] = size_t(out.size());
    bench::BareWriteFile(path, out);
}

// The files' digests, sorted: the same files whatever their names and order.
QList<QByteArray> digestsOf(const QStringList& files)
{
    QList<QByteArray> out;
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(&f);
        out << h.result();
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

static void PlanExportAllUnits(benchmark::State& state)
{
    Setup& s = setup();
    bench::Turns turns;
    const QString bareDir = s.dir.filePath(QStringLiteral("bare"));
    QDir().mkpath(bareDir);
    for (auto _ : state) {
        QStringList written, bareFiles;
        turns.run(
            [&] {
                TPlanExportController w(*s.m.dm, *s.params, QStringLiteral("JAN"));
                w.Clock = [&] { return s.moment; };
                w.Open();
                w.allPlans = true;
                w.Next();
                w.Next();
                const TExportOutcome out = w.WriteExportFiles();
                if (!out.Ok()) bench::BareFailure(out.Message());
                written = out.written;
                s.m.dm->DB.commit();
            },
            [&] {
                for (size_t u = 0; u < s.statements.size(); ++u) {
                    bareFiles << bareDir + QStringLiteral("/%1.xml").arg(u);
                    bareUnit(s, u, bareFiles.back());
                }
                s.m.dm->DB.commit();
            });
        if (written.size() != int(s.statements.size())) {
            state.SkipWithError("not every unit was written");
            return;
        }
        const QList<QByteArray> ours = digestsOf(written), bare = digestsOf(bareFiles);
        if (ours.isEmpty() || ours != bare) {
            if (!qEnvironmentVariableIsEmpty("TARVO_BENCH_KEEP"))
                for (const QStringList& l : {written, bareFiles})
                    for (const QString& f : l) QFile::copy(f, qEnvironmentVariable("TARVO_BENCH_KEEP") + QLatin1Char('/') + QFileInfo(f).fileName());
            state.SkipWithError("the files differ");
            return;
        }
        state.counters["files"] = double(written.size());
    }
    turns.report(state);
}
BENCHMARK(PlanExportAllUnits)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Core, [] { setup(); });
}
