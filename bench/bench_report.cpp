// Report speed: 100,000 plan positions in two group levels (section, chapter) with totals in the
// group headers, laid out into about 2,000 A4 pages and written as a PDF. Counters: report pages
// per second for the layout alone and for layout plus PDF.
#include "BenchMain.h"
#include "platform/data/MemTable.h"
#include "platform/report/Report.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tarvo;
using namespace tarvo::data;
using namespace tarvo::report;

namespace {

constexpr int kRows = 100000;

const char* kTemplate = R"(<report title="Plan">
  <page size="A4" orientation="portrait" left="15" top="10" right="10" bottom="10" fontsize="8"/>
  <title height="10"><text width="185" height="8" size="12" bold="true" align="center">Plan dochodów [Rok]</text></title>
  <pageheader height="6">
    <text width="20" height="5" frame="all" bold="true">Par.</text>
    <text left="20" width="120" height="5" frame="all" bold="true">Nazwa</text>
    <text left="140" width="45" height="5" frame="all" bold="true" align="right">Kwota</text>
  </pageheader>
  <pagefooter height="6"><text width="185" height="5" align="right">Strona [Page] z [TotalPages]</text></pagefooter>
  <data dataset="qryBO">
    <group condition='qryBO."DZIAL"'>
      <header height="5"><text width="140" height="5" bold="true">Dział [qryBO."DZIAL"]</text>
        <text left="140" width="45" height="5" bold="true" align="right">[SUM(qryBO."WARTOSC")]</text></header>
    </group>
    <group condition='qryBO."ROZDZIAL"'>
      <header height="5"><text left="5" width="135" height="5" italic="true">Rozdział [qryBO."ROZDZIAL"]</text>
        <text left="140" width="45" height="5" italic="true" align="right">[SUM(qryBO."WARTOSC")]</text></header>
    </group>
    <row height="5">
      <text width="20" height="5" frame="lrb">[qryBO."PAR"]</text>
      <text left="20" width="120" height="5" frame="rb">[qryBO."NAZWA"]</text>
      <text left="140" width="45" height="5" frame="rb" align="right">[qryBO."WARTOSC"]</text>
    </row>
  </data>
  <summary height="6"><text width="140" height="5" bold="true">Razem</text>
    <text left="140" width="45" height="5" bold="true" align="right">[SUM(qryBO."WARTOSC")]</text></summary>
</report>)";

MemTable& positions()
{
    static MemTable* t = [] {
        auto* m = new MemTable(QStringLiteral("qryBO"));
        m->AddField(FieldDef::data("DZIAL", FieldType::String, 3));
        m->AddField(FieldDef::data("ROZDZIAL", FieldType::String, 5));
        m->AddField(FieldDef::data("PAR", FieldType::String, 4));
        m->AddField(FieldDef::data("NAZWA", FieldType::String, 80));
        m->AddField(FieldDef::data("WARTOSC", FieldType::Decimal));
        m->Open();
        m->DisableControls();
        for (int i = 0; i < kRows; ++i) {
            m->Append();
            const int dzial = 600 + i / 10000, rozdz = i / 500;
            m->FieldAt(0).SetValue(QString::number(dzial));
            m->FieldAt(1).SetValue(QString::number(dzial * 100 + rozdz % 100));
            m->FieldAt(2).SetValue(QString::number(4000 + i % 1000));
            m->FieldAt(3).SetValue(QStringLiteral("Wydatki bieżące pozycji numer %1").arg(i));
            m->FieldAt(4).SetValue(QVariant::fromValue(Decimal(qint64(i) * 12345 + 99, 4)));
            m->Post();
        }
        m->EnableControls();
        return m;
    }();
    return *t;
}

void loadReport(Report& r)
{
    r.LoadFromText(QString::fromUtf8(kTemplate), QStringLiteral("bench.fr3"));
    r.SetDataSet(QStringLiteral("qryBO"), &positions());
    r.SetVariable(QStringLiteral("Rok"), 2026);
}

void BM_ReportLayout(benchmark::State& state)
{
    Report r;
    loadReport(r);
    int pages = 0;
    for (auto _ : state) {
        r.PrepareReport();
        pages = r.PageCount();
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = benchmark::Counter(double(pages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReportLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReportToPdf(benchmark::State& state)
{
    Report r;
    loadReport(r);
    QTemporaryDir dir;
    int pages = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        r.PrepareReport();
        r.ExportPdf(dir.filePath(QStringLiteral("plan.pdf")));
        pages = r.PageCount();
        bytes = QFileInfo(dir.filePath(QStringLiteral("plan.pdf"))).size();
    }
    state.counters["pages"] = pages;
    state.counters["pdf_MB"] = double(bytes) / 1e6;
    state.counters["pages_per_s"] = benchmark::Counter(double(pages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Widgets, [] { positions(); });
}
