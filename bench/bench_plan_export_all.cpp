// "Wszystkie plany" under the budget resolution of the generated county (60 units, 5,000 positions
// each): the export wizard writing one plan file per unit into the exchange tree, against the bare
// database layer running the statements the plan builder runs for each unit (recorded once) with
// every row and column read, the sourceless positions expanded by their financing rows, and a bare
// byte loop writing each row's values as the file's fields, in the same iteration. The answers are
// checked equal: every dataset's keys and the positions with their sources, over all units (ours
// read back from the files written, untimed). vs_bare is our time over the bare one.
#include "BareClient.h"
#include "BenchMain.h"
#include "ModuleOnCopy.h"
#include "PlanPositions.h"
#include "support/CountyData.h"

#include "core/admin/ParamsPB.h"
#include "exchange/codec/ExchangeBytes.h"
#include "exchange/codec/FieldText.h"
#include "exchange/codec/PlanFile.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/plan/PlanExportBuilder.h"
#include "exchange/plan/PlanExportController.h"
#include "platform/db/Connection.h"
#include "platform/text/Win1250.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

struct Recorded {
    int slot;
    QString sql;
    QVariantMap params;
};

struct Setup {
    const test::County& county;
    bench::ModuleOnCopy m;
    QTemporaryDir dir;
    std::unique_ptr<core::TParamsPB> params;
    std::vector<std::vector<Recorded>> statements;  // per unit

    explicit Setup(const test::County& c) : county(c), m(c.path)
    {
        m.start(c.spec.rokb);
        if (!m.dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), QVariant(c.budget.id)))
            bench::BareFailure(QStringLiteral("no budget resolution"));
        params = std::make_unique<core::TParamsPB>(dir.filePath(QStringLiteral("Tarvo.ini")), nullptr, dir.path() + QLatin1Char('/'));
        params->Load();
        params->ExportDir = dir.filePath(QStringLiteral("E"));
        params->WysFTP = false;
        params->ID_SRC = QStringLiteral("4711");
        params->Save();
        TPlanExportSettings s;
        s.exportCase = TPlanExportCase::BudgetResolution;
        s.resolution = CurrentPlanExportResolution(*m.dm);
        s.rok = c.spec.rokb;
        s.senderId = 4711;
        for (int unit : c.units) {
            s.headerJb = unit;
            std::vector<Recorded> rec;
            TPlanExportBuilder b(m.dm->DB, s);
            b.OnStatement = [&rec](int slot, const QString& sql, const QVariantMap& p) { rec.push_back({slot, sql, p}); };
            if (b.FillExportTables(unit)) bench::BareFailure(QStringLiteral("a unit's plan cannot be read"));
            statements.push_back(std::move(rec));
        }
        m.dm->DB.commit();
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty());
    return s;
}

// A value as the file writes it: attributes for numbers, text for the rest.
void bareField(QByteArray& out, const QByteArray& name, const QVariant& v, QByteArray& text)
{
    if (v.isNull()) {
        out += "<field name=\"" + name + "\" size=\"-1\"/>\r\n";
        return;
    }
    text.clear();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short: AppendInteger(text, v.toLongLong()); break;
    case QMetaType::Double: AppendFloat(text, v.toDouble()); break;
    case QMetaType::QDate: AppendDate(text, v.toDate()); break;
    case QMetaType::QDateTime: AppendDateTime(text, v.toDateTime()); break;
    default:
        if (v.userType() == qMetaTypeId<Decimal>()) AppendDecimal(text, v.value<Decimal>());
        else text = text::encodeWin1250Lossy(v.toString());
    }
    out += "<field name=\"" + name + "\" size=\"" + QByteArray::number(text.size()) + "\">\r\n<![CDATA[\r\n" + text + "\r\n]]>\r\n</field>\r\n";
}

bench::Answer answerOfFile(const QString& file)
{
    std::array<TExchangeTable, TXMLDataset::kSlotCount> back;
    TXMLDataset reader;
    for (const TPlanDatasetDef& d : PlanFileDatasets()) reader.SetDataSet(d.slot, &back[size_t(d.slot)], QLatin1String(d.name));
    reader.ReadPackets(LoadExchangeBytes(file));
    bench::Answer a;
    for (const TPlanDatasetDef& d : PlanFileDatasets()) {
        if (d.slot == kPlanHeader || d.slot == kPlanPositions) continue;
        bench::Answer slot;
        const TExchangeTable& t = back[size_t(d.slot)];
        for (int r = 0; r < t.RowCount(); ++r) {
            slot.add(t.Value(r, 0));
            slot.endRow();
        }
        a = a + slot;
    }
    bench::Answer positions;
    const TExchangeTable& pos = back[kPlanPositions];
    for (int r = 0; r < pos.RowCount(); ++r) {
        positions.add(pos.Value(r, 0));
        positions.add(pos.Value(r, u"ID_ZRFIN"));
        positions.endRow();
    }
    return a + positions;
}

// One unit the bare way: its statements, its rows, its file.
bench::Answer bareUnit(Setup& s, const std::vector<Recorded>& statements, const QString& path)
{
    std::vector<bench::Answer> bySlot(15);
    QHash<qint64, std::vector<qint64>> pairing;
    struct Row {
        std::vector<QVariant> values;
    };
    std::vector<std::vector<Row>> rows(15);
    std::vector<std::vector<QByteArray>> names(15);
    std::vector<std::pair<qint64, qint64>> positionRows;
    for (const Recorded& r : statements) {
        db::Statement q(s.m.dm->DB, r.sql);
        q.bindAll(r.params);
        q.execute();
        const bool pairs = r.sql.startsWith(QLatin1String("SELECT zk.IDD, zk.ID_ZF"));
        if (r.slot > 0 && names[size_t(r.slot)].empty())
            for (int c = 0; c < q.columnCount(); ++c) names[size_t(r.slot)].push_back(q.column(c).name.toLatin1());
        const int status = r.slot == kPlanVersions ? q.columnIndex(QStringLiteral("STATUS")) : -1;
        const int zrfin = r.slot == kPlanPositions ? q.columnIndex(QStringLiteral("ID_ZRFIN")) : -1;
        while (q.next()) {
            Row row;
            row.values.reserve(size_t(q.columnCount()));
            for (int c = 0; c < q.columnCount(); ++c) row.values.push_back(q.value(c));
            if (status >= 0 && row.values[size_t(status)].toInt() == 10) continue;
            if (r.slot == kPlanPositions) {
                positionRows.emplace_back(row.values[0].toLongLong(), row.values[size_t(zrfin)].toLongLong());
                rows[size_t(r.slot)].push_back(std::move(row));
            } else if (r.slot > 0) {
                bySlot[size_t(r.slot)].add(row.values[0]);
                bySlot[size_t(r.slot)].endRow();
                rows[size_t(r.slot)].push_back(std::move(row));
            } else if (pairs) {
                pairing[row.values[0].toLongLong()].push_back(row.values[1].toLongLong());
            }
        }
    }
    const bench::Answer positions = bench::ExpandedPositions(positionRows, pairing);
    // The file: every dataset's rows, each value a field (the positions' copies included).
    QByteArray out;
    out.reserve(8 << 20);
    QByteArray text;
    out += "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n";
    for (int slot = 1; slot < 15; ++slot) {
        out += "<datapacket version=\"2.000\">\r\n<recorddata>\r\n";
        const std::vector<QByteArray>& n = names[size_t(slot)];
        for (const Row& row : rows[size_t(slot)]) {
            const int copies = slot == kPlanPositions && row.values.size() > 0 ? 1 + int(pairing.value(row.values[0].toLongLong()).size()) : 1;
            for (int k = 0; k < copies; ++k) {
                out += "<row>\r\n";
                for (size_t c = 0; c < row.values.size(); ++c) bareField(out, n[c], row.values[c], text);
                out += "</row>\r\n";
            }
        }
        out += "</recorddata>\r\n</datapacket>\r\n";
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size()) bench::BareFailure(QStringLiteral("cannot write"));
    bench::Answer a;
    for (const TPlanDatasetDef& d : PlanFileDatasets())
        if (d.slot != kPlanHeader && d.slot != kPlanPositions) a = a + bySlot[size_t(d.slot)];
    return a + positions;
}

}  // namespace

static void PlanExportAllUnits(benchmark::State& state)
{
    Setup& s = setup();
    bench::Turns turns;
    const QString bareDir = s.dir.filePath(QStringLiteral("bare"));
    QDir().mkpath(bareDir);
    for (auto _ : state) {
        bench::Answer ours, bare;
        QStringList written;
        turns.run(
            [&] {
                TPlanExportController w(*s.m.dm, *s.params, QStringLiteral("JAN"));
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
                bare = {};
                for (size_t u = 0; u < s.statements.size(); ++u)
                    bare = bare + bareUnit(s, s.statements[u], bareDir + QStringLiteral("/%1.xml").arg(u));
                s.m.dm->DB.commit();
            },
            [&] {
                ours = {};
                for (const QString& f : written) ours = ours + answerOfFile(f);
            });
        if (written.size() != int(s.statements.size())) {
            state.SkipWithError("not every unit was written");
            return;
        }
        if (!bench::SameAnswer(state, ours, bare)) return;
        state.counters["rows"] = double(ours.rows);
    }
    turns.report(state);
}
BENCHMARK(PlanExportAllUnits)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Core, [] { setup(); });
}
