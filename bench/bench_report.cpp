// Report speed: 100,000 plan positions in two group levels (section, chapter) with totals in the
// group headers, laid out into about 2,000 A4 pages and written as a PDF. Counters: report pages
// per second for the layout alone and for layout plus PDF, and our layout and PDF against Qt's PDF
// writer painting the same texts, fonts and rectangles by hand; the layout with its pages in the
// temporary file against the same pages in memory; a cross table of the forecast's shape against
// the same cells as a data band.
#include "BareClient.h"
#include "BenchMain.h"
#include "platform/data/MemTable.h"
#include "platform/report/Report.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <algorithm>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <limits>
#include <map>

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

// The same layout with its pages written to the temporary file as they are finished (a long
// print's road) against the pages held in memory, in turns in each iteration; every page's text
// of both compared once. Counters: file_ms, memory_ms, file_vs_memory (medians) and the file's size.
void BM_ReportPagesInFile(benchmark::State& state)
{
    Report filed, held;
    loadReport(filed);
    loadReport(held);
    filed.pageMemoryLimit = 0;
    held.pageMemoryLimit = std::numeric_limits<qint64>::max();
    bench::Turns turns;
    bool checked = false;
    for (auto _ : state) {
        turns.run([&] { filed.PrepareReport(); }, [&] { held.PrepareReport(); });
        if (!filed.Prepared().pages.inFile() || held.Prepared().pages.inFile()) {
            state.SkipWithError("the pages were not kept where this benchmark asks");
            return;
        }
        if (!checked) {
            for (int p = 0; p < held.PageCount(); ++p)
                if (filed.PageCount() != held.PageCount() || filed.Prepared().pageText(p) != held.Prepared().pageText(p)) {
                    state.SkipWithError(QStringLiteral("page %1 reads back other texts from the file").arg(p + 1).toStdString().c_str());
                    return;
                }
            checked = true;
        }
    }
    state.counters["pages"] = filed.PageCount();
    state.counters["file_MB"] = double(filed.Prepared().pages.fileBytes()) / 1e6;
    if (turns.empty()) return;
    state.counters["file_ms"] = turns.oursMedian() * 1e3;
    state.counters["memory_ms"] = turns.bareMedian() * 1e3;
    state.counters["file_vs_memory"] = turns.ratio();
}
BENCHMARK(BM_ReportPagesInFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// The yardstick of the PDF: Qt's PDF writer painting the same prepared pages by hand — each text
// in its font and rectangle, each frame side a line, all of a page's lines in one call — at the
// resolution and paper our export uses.
void barePdf(const PreparedReport& prepared, const QString& path)
{
    QPdfWriter writer(path);
    writer.setResolution(300);
    const auto layoutOf = [](const PreparedPage& p) {
        QSizeF portrait = p.sizeMm;
        if (p.orientation == QPageLayout::Landscape) portrait.transpose();
        return QPageLayout(QPageSize(portrait, QPageSize::Millimeter), p.orientation, QMarginsF());
    };
    writer.setPageLayout(layoutOf(prepared.pages.front()));
    QPainter painter(&writer);
    const double px = writer.resolution() / 25.4;
    std::vector<QFont> fonts = prepared.fonts;  // point sizes hold on the writer's own resolution
    std::map<std::pair<QRgb, float>, std::vector<QLineF>> lines;  // by pen
    for (size_t p = 0; p < prepared.pages.size(); ++p) {
        if (p) {
            writer.setPageLayout(layoutOf(prepared.pages[p]));
            writer.newPage();
        }
        int font = -1;
        for (const PreparedItem& it : prepared.pages[p].items) {
            const QRectF r(it.rect.left() * px, it.rect.top() * px, it.rect.width() * px, it.rect.height() * px);
            if (it.fill.isValid()) painter.fillRect(r, it.fill);
            if (it.kind == PreparedItem::Text) {
                if (it.font != font) painter.setFont(fonts[size_t(font = it.font)]);
                painter.setPen(it.color);
                painter.drawText(r.adjusted(0.5 * px, 0, -0.5 * px, 0), int(it.align) | (it.wrap ? Qt::TextWordWrap : 0), it.text);
            } else if (it.kind == PreparedItem::Line) {
                lines[{it.color.rgba(), it.lineWidth}].emplace_back(r.topLeft(), r.bottomRight());
            }
            if (!it.frame || it.lineWidth <= 0) continue;
            std::vector<QLineF>& l = lines[{it.color.rgba(), it.lineWidth}];
            if (it.frame & ReportObject::FrameTop) l.emplace_back(r.topLeft(), r.topRight());
            if (it.frame & ReportObject::FrameBottom) l.emplace_back(r.bottomLeft(), r.bottomRight());
            if (it.frame & ReportObject::FrameLeft) l.emplace_back(r.topLeft(), r.bottomLeft());
            if (it.frame & ReportObject::FrameRight) l.emplace_back(r.topRight(), r.bottomRight());
        }
        for (auto& [pen, l] : lines) {
            QPen framePen{QColor::fromRgba(pen.first)};
            framePen.setWidthF(double(pen.second) * px);
            painter.setPen(framePen);
            painter.drawLines(l.data(), int(l.size()));
            l.clear();
        }
    }
}

// The pages of a PDF file as its page objects count them.
int pdfPages(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    int n = 0;
    for (auto it = page.globalMatch(QString::fromLatin1(f.readAll())); it.hasNext(); it.next()) ++n;
    return n;
}

// Every page's text in reading order, one text.
QString allText(const PreparedReport& p)
{
    QString t;
    for (int i = 0; i < int(p.pages.size()); ++i) t += p.pageText(i) + QLatin1Char('\f');
    return t;
}

// Our layout and PDF against the hand-painted PDF of the same pages, in turns inside each
// iteration: ours_ms/vs_bare the layout and the PDF together, pdf_ the PDF alone. The layout of
// each iteration must give the texts the yardstick paints, and both files the same pages.
void BM_ReportVsPdfWriter(benchmark::State& state)
{
    Report r;
    loadReport(r);
    r.PrepareReport();
    const PreparedReport pages = r.Prepared();
    const QString text = allText(pages);
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.pdf")), bare = dir.filePath(QStringLiteral("bare.pdf"));
    bench::Turns whole, pdf;
    for (auto _ : state) {
        whole.run(
            [&] {
                r.PrepareReport();
                r.ExportPdf(ours);
            },
            [&] { barePdf(pages, bare); });
        if (allText(r.Prepared()) != text) {
            state.SkipWithError("the layout gave other texts than the pages painted by hand");
            break;
        }
        pdf.run([&] { r.ExportPdf(ours); }, [&] { barePdf(pages, bare); });
        const int oursPages = pdfPages(ours), barePages = pdfPages(bare);
        if (oursPages != barePages || oursPages != r.PageCount()) {
            state.SkipWithError(QStringLiteral("the PDFs' pages differ: ours %1, the yardstick %2, the report %3")
                                    .arg(oursPages)
                                    .arg(barePages)
                                    .arg(r.PageCount())
                                    .toStdString()
                                    .c_str());
            break;
        }
    }
    state.counters["pages"] = r.PageCount();
    whole.report(state);
    pdf.report(state, "pdf_");
}
BENCHMARK(BM_ReportVsPdfWriter)->Unit(benchmark::kMillisecond)->Iterations(3);

// A cross table of 44 lines by 30 years (the forecast's shape) against the same 1,320 cells laid
// out as a data band, both from one memory table, in turns in each iteration; the cell texts of
// both are checked equal. Counters: ours_ms, bare_ms and vs_bare (medians).
const char* kCrossTemplate = R"(<report><page orientation="landscape" fontsize="8"/>
  <crosstab dataset="c" row='c."NAZWA"' column='c."ROK"' rowwidth="105" columnwidth="28" format="'### ### ### ### ##0.00'">
    <cell value='c."WARTOSC"'/></crosstab></report>)";
const char* kBandTemplate = R"(<report><page orientation="landscape" fontsize="8"/>
  <data dataset="c"><row height="5">
    <text width="105" height="5" frame="all" wrap="true">[c."NAZWA"]</text>
    <text left="105" width="28" height="5" frame="all" align="center">[c."ROK"]</text>
    <text left="133" width="28" height="5" frame="all" align="right" format="### ### ### ### ##0.00">[c."WARTOSC"]</text>
  </row></data></report>)";

MemTable& forecastCells()
{
    static MemTable* t = [] {
        auto* m = new MemTable(QStringLiteral("c"));
        m->AddField(FieldDef::data("NAZWA", FieldType::String, 120));
        m->AddField(FieldDef::data("ROK", FieldType::String, 12));
        m->AddField(FieldDef::data("WARTOSC", FieldType::Decimal));
        m->Open();
        for (int line = 0; line < 44; ++line)
            for (int year = 2011; year < 2041; ++year) {
                m->Append();
                m->FieldAt(0).SetValue(QStringLiteral("%1. Pozycja prognozy numer %1, z tego:").arg(line + 1));
                m->FieldAt(1).SetValue(QString::number(year));
                m->FieldAt(2).SetValue(QVariant::fromValue(Decimal(qint64(line) * 1000000 + year * 123 + 45, 4)));
                m->Post();
            }
        m->First();
        return m;
    }();
    return *t;
}

// The amounts the pages show, sorted: the answer both layouts must give.
QStringList amountsOf(const Report& r)
{
    QStringList out;
    for (const PreparedPage& p : r.Prepared().pages)
        for (const PreparedItem& it : p.items)
            if (it.kind == PreparedItem::Text && it.align & Qt::AlignRight) out << it.text;
    out.sort();
    return out;
}

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_CrossTabVsBand(benchmark::State& state)
{
    Report cross, band;
    cross.LoadFromText(QString::fromUtf8(kCrossTemplate), QStringLiteral("cross.fr3"));
    band.LoadFromText(QString::fromUtf8(kBandTemplate), QStringLiteral("band.fr3"));
    cross.SetDataSet(QStringLiteral("c"), &forecastCells());
    band.SetDataSet(QStringLiteral("c"), &forecastCells());
    std::vector<double> ours, bare, ratio;
    int turn = 0;
    for (auto _ : state) {
        const auto timed = [](Report& r) {
            QElapsedTimer t;
            t.start();
            r.PrepareReport();
            return double(t.nsecsElapsed()) / 1e6;
        };
        double o = 0, b = 0;
        if (turn++ % 2 == 0) {
            o = timed(cross);
            b = timed(band);
        } else {
            b = timed(band);
            o = timed(cross);
        }
        ours.push_back(o);
        bare.push_back(b);
        ratio.push_back(o / b);
        if (amountsOf(cross) != amountsOf(band)) {
            state.SkipWithError("the cross table and the data band show different cells");
            return;
        }
    }
    state.counters["cells"] = double(amountsOf(cross).size());
    state.counters["ours_ms"] = medianOf(ours);
    state.counters["bare_ms"] = medianOf(bare);
    state.counters["vs_bare"] = medianOf(ratio);
}
BENCHMARK(BM_CrossTabVsBand)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Widgets, [] { positions(); });
}
