// Exchange files of 25,000 rows of 12 fields: writing and reading through the file component
// against a bare loop, the two sides in turns in each iteration (the first side alternates).
// Writing's yardstick appends the same bytes to one buffer and writes it; reading's scans the file
// from one marker to the next (memchr and compare) and pulls the same values into vectors. Both answers are checked equal; the counters ours_ms, bare_ms and vs_bare are the
// figures to read.
#include "BareWriter.h"
#include "BenchMain.h"
#include "exchange/codec/FieldText.h"
#include "exchange/codec/XMLDataset.h"
#include "platform/text/Win1250.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <string_view>
#include <benchmark/benchmark.h>
#include <vector>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

// Every benchmark here works on the table makeTable computes from the row number alone, so each
// run handles the same data. The two writing benchmarks, one through files and one in memory,
// require both sides to give identical bytes. The reading benchmark saves the table once, then
// loads that file both ways and compares the results cell by cell. The bare side knows the columns
// only by position: a change to makeTable's fields must be carried into bareBytes, the read order
// in bareRead, BareColumns and sameAnswer.
constexpr int kRows = 25000;
// A fixed time, given both to the component's Clock and to BarePacketStart. With the real clock
// the two outputs could differ in their time stamp and fail the byte comparison.
const QDateTime kNow(QDate(2009, 3, 17), QTime(14, 5, 9));

// ID, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, NAZWA, PLAN, ZMIANA, DATA_U, DATA_MOD, UWAGI, STATUS.
TExchangeTable makeTable()
{
    TExchangeTable t;
    t.AddField(QStringLiteral("ID"), TFieldType::Integer);
    t.AddField(QStringLiteral("ID_ZADANIA"), TFieldType::Integer);
    t.AddField(QStringLiteral("DZIAL"), TFieldType::String, 3);
    t.AddField(QStringLiteral("ROZDZIAL"), TFieldType::String, 5);
    t.AddField(QStringLiteral("PAR"), TFieldType::String, 4);
    t.AddField(QStringLiteral("NAZWA"), TFieldType::String, 250);
    t.AddField(QStringLiteral("PLAN"), TFieldType::Float);
    t.AddField(QStringLiteral("ZMIANA"), TFieldType::Float);
    t.AddField(QStringLiteral("DATA_U"), TFieldType::Date);
    t.AddField(QStringLiteral("DATA_MOD"), TFieldType::DateTime);
    t.AddField(QStringLiteral("UWAGI"), TFieldType::Memo);
    t.AddField(QStringLiteral("STATUS"), TFieldType::Integer);
    t.Reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        const int r = t.AppendRow();
        t.SetValue(r, 0, i + 1);
        t.SetValue(r, 1, 1000 + i % 500);
        t.SetValue(r, 2, i % 2 ? QStringLiteral("801") : QStringLiteral("600"));
        // The remainders keep the width constant: 80100 to 80196 fills the five characters of
        // ROZDZIAL, and 4210 to 4298 the four of PAR.
        t.SetValue(r, 3, QString::number(80100 + i % 97));
        t.SetValue(r, 4, QString::number(4210 + i % 89));
        t.SetValue(r, 5, QStringLiteral("Zakup materiałów i wyposażenia nr %1").arg(i));
        t.SetValue(r, 6, i * 1.25 + 0.01);
        // Rows 0, 3, 6 and so on hold NULL, so both sides go through their NULL branch; row 4
        // holds -2.0.
        t.SetValue(r, 7, i % 3 ? QVariant(-0.5 * i) : QVariant());
        t.SetValue(r, 8, QDate(2009, 1, 1).addDays(i % 365));
        t.SetValue(r, 9, QDateTime(QDate(2009, 3, 17), QTime(i % 24, i % 60, i % 60)));
        // Four rows in five have an empty text. The fifth has a line break inside it, so a reader
        // cannot take the end of a line for the end of the value.
        t.SetValue(r, 10, i % 5 ? QString() : QStringLiteral("Uwaga do pozycji\r\nw dwóch wierszach"));
        t.SetValue(r, 11, i % 4);
    }
    return t;
}

// ---- Bare writer: the same layout, the field types known in advance ----

QByteArray bareBytes(const TExchangeTable& t)
{
    QByteArray out;
    // Room for 22.5 million bytes at 25,000 rows, taken once so that appending seldom or never has
    // to move the buffer. It is no limit: a longer result still grows.
    out.reserve(qsizetype(t.RowCount()) * 900);
    bench::BareFileStart(out);
    bench::BarePacketStart(out, t, "POZYCJE", kNow, t.RowCount());
    static const char* names[] = {"ID", "ID_ZADANIA", "DZIAL", "ROZDZIAL", "PAR", "NAZWA", "PLAN", "ZMIANA", "DATA_U", "DATA_MOD", "UWAGI", "STATUS"};
    QByteArray text;
    for (int r = 0; r < t.RowCount(); ++r) {
        out += "<row>\r\n";
        for (int i = 0; i < 12; ++i) {
            const QVariant& v = t.Value(r, i);
            if (!v.isValid()) {
                bench::BareNull(out, names[i]);
                continue;
            }
            text.clear();
            // The case numbers are positions in makeTable's field order, as are the entries of
            // names. The default branch takes the text columns, 2 to 5 and 10.
            switch (i) {
            case 0: case 1: case 11: AppendInteger(text, v.toInt()); bench::BareValueField(out, names[i], text); break;
            case 6: case 7: AppendFloat(text, v.toDouble()); bench::BareValueField(out, names[i], text); break;
            case 8: AppendDate(text, v.toDate()); bench::BareTextField(out, names[i], text); break;
            case 9: AppendDateTime(text, v.toDateTime()); bench::BareTextField(out, names[i], text); break;
            // The result is dereferenced without a test, so makeTable's texts must stay within
            // Windows-1250, as their Polish letters do.
            default: bench::BareTextField(out, names[i], *text::encodeWin1250(v.toString())); break;
            }
        }
        out += "</row>\r\n";
    }
    bench::BarePacketEnd(out);
    return out;
}

void BM_WriteVsBare(benchmark::State& state)
{
    const TExchangeTable table = makeTable();
    QTemporaryDir dir;
    const QString oursPath = dir.filePath(QStringLiteral("ours.xml"));
    const QString barePath = dir.filePath(QStringLiteral("bare.xml"));
    // The component takes a non-const pointer and gets its own copy, while the bare side reads
    // table. The copy is declared before xml and so outlives it.
    TExchangeTable copy = table;
    TXMLDataset xml;
    xml.Clock = [] { return kNow; };
    xml.SetDataSet(0, &copy, QStringLiteral("POZYCJE"));
    bench::Turns turns;
    for (auto _ : state) {
        // In turns, so that neither side always meets the other's dirty pages.
        turns.run([&] { xml.SaveToFile(oursPath); }, [&] { bench::BareWriteFile(barePath, bareBytes(table)); });
        // Reading back and comparing happens outside the two lambdas, so it counts for neither
        // side.
        QFile a(oursPath), b(barePath);
        a.open(QIODevice::ReadOnly);
        b.open(QIODevice::ReadOnly);
        if (a.readAll() != b.readAll()) {
            // Returning here also skips turns.report, so a run with unequal output shows an error
            // and no counters.
            state.SkipWithError("the two files differ");
            return;
        }
    }
    turns.report(state);
}
BENCHMARK(BM_WriteVsBare)->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_BytesVsBare(benchmark::State& state)
{
    const TExchangeTable table = makeTable();
    TExchangeTable copy = table;
    TXMLDataset xml;
    xml.Clock = [] { return kNow; };
    xml.SetDataSet(0, &copy, QStringLiteral("POZYCJE"));
    bench::Turns turns;
    for (auto _ : state) {
        QByteArray a, b;
        // Both sides stop at a byte array in memory, which leaves the cost of the file out of this
        // comparison.
        turns.run([&] { a = xml.SaveToBytes(); }, [&] { b = bareBytes(table); });
        if (a != b) {
            state.SkipWithError("the two files differ");
            return;
        }
    }
    turns.report(state);
}
BENCHMARK(BM_BytesVsBare)->Unit(benchmark::kMillisecond)->Iterations(7);

// ---- Bare reader: indexOf from one field to the next, values into vectors ----

struct BareColumns {
    // One vector per column, indexed by row. The null flags exist only for ZMIANA and UWAGI; a
    // NULL there still puts 0 or an empty string into the value vector, so the indexes stay in
    // step.
    std::vector<int> id, zadanie, status;
    std::vector<QString> dzial, rozdzial, par, nazwa, uwagi;
    std::vector<double> plan, zmiana;
    std::vector<QDate> dataU;
    std::vector<QDateTime> dataMod;
    std::vector<bool> zmianaNull, uwagiNull;
};

// The next place of `needle` in `b` from `from` (-1: none): the first byte found with memchr, the
// rest compared, as a hand-written scanner does it.
qsizetype find(const QByteArray& b, std::string_view needle, qsizetype from)
{
    // A negative start is raised to 0, because as size_t it would become a huge offset and nothing
    // would be found.
    const size_t at = std::string_view(b.constData(), size_t(b.size())).find(needle, size_t(std::max<qsizetype>(0, from)));
    return at == std::string_view::npos ? -1 : qsizetype(at);
}

// The next field's text (value or CDATA) after `p`; empty view for NULL.
QByteArrayView nextField(const QByteArray& b, qsizetype& p, bool& isNull)
{
    p = find(b, "<field name=\"", p);
    // The marker is 13 characters long, and q + 2 steps over the closing quote and a space to the
    // next attribute. In <field name="ID" value="7" with p = 0, q is 15, attr is 17 and the value
    // starts at 24.
    const qsizetype q = find(b, "\"", p + 13);
    const qsizetype attr = q + 2;
    isNull = false;
    if (b.at(attr) == 'v') {  // value="..."
        const qsizetype e = find(b, "\"", attr + 7);
        // The next search starts at the closing quote, so the value is not scanned again. The
        // returned view points into b, which must outlive it.
        p = e;
        return QByteArrayView(b.constData() + attr + 7, e - attr - 7);
    }
    const qsizetype e = find(b, "\"", attr + 6);
    const QByteArrayView size(b.constData() + attr + 6, e - attr - 6);
    // Size -1 means NULL and 0 an empty text. Both give a view of length zero, so the caller can
    // tell them apart only by isNull.
    if (size == QByteArrayView("-1")) {
        isNull = true;
        p = e;
        return {};
    }
    if (size == QByteArrayView("0")) {
        p = e;
        return QByteArrayView("", 0);
    }
    // The body is as long as the size says.
    const qsizetype cs = find(b, "<![CDATA[\r\n", e) + 11;
    const qsizetype length = size.toLongLong();
    p = cs + length;
    return QByteArrayView(b.constData() + cs, length);
}

BareColumns bareRead(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) std::abort();
    const QByteArray b = f.readAll();
    BareColumns c;
    qsizetype p = find(b, "<recorddata", 0);
    // The packet tells its row count: every column's room taken at once.
    const qsizetype countAt = find(b, "count=\"", p) + 7;
    const size_t rows = size_t(QByteArrayView(b.constData() + countAt, find(b, "\"", countAt) - countAt).toLongLong());
    for (auto* v : {&c.id, &c.zadanie, &c.status}) v->reserve(rows);
    for (auto* v : {&c.dzial, &c.rozdzial, &c.par, &c.nazwa, &c.uwagi}) v->reserve(rows);
    for (auto* v : {&c.plan, &c.zmiana}) v->reserve(rows);
    for (auto* v : {&c.zmianaNull, &c.uwagiNull}) v->reserve(rows);
    c.dataU.reserve(rows);
    c.dataMod.reserve(rows);
    bool isNull = false;
    auto text = [&](QByteArrayView v) { return text::decodeWin1250(v.data(), v.size()); };
    for (;;) {
        // Each nextField call moves p forward, so the twelve calls below must follow the column
        // order of the file; field names are not checked. As p ends up behind each value, a
        // tag-like text inside one is not taken for a row.
        p = find(b, "<row>", p);
        if (p < 0) break;
        c.id.push_back(int(*ParseInteger(nextField(b, p, isNull))));
        c.zadanie.push_back(int(*ParseInteger(nextField(b, p, isNull))));
        c.dzial.push_back(text(nextField(b, p, isNull)));
        c.rozdzial.push_back(text(nextField(b, p, isNull)));
        c.par.push_back(text(nextField(b, p, isNull)));
        c.nazwa.push_back(text(nextField(b, p, isNull)));
        c.plan.push_back(*ParseFloat(nextField(b, p, isNull)));
        const QByteArrayView z = nextField(b, p, isNull);
        // The flag must be stored before the next nextField call overwrites it. Only a value that
        // is not NULL is parsed, as the parse result is dereferenced at once.
        c.zmianaNull.push_back(isNull);
        c.zmiana.push_back(isNull ? 0 : *ParseFloat(z));
        c.dataU.push_back(*ParseDate(nextField(b, p, isNull)));
        c.dataMod.push_back(*ParseDateTime(nextField(b, p, isNull)));
        const QByteArrayView u = nextField(b, p, isNull);
        c.uwagiNull.push_back(isNull);
        c.uwagi.push_back(isNull ? QString() : text(u));
        c.status.push_back(int(*ParseInteger(nextField(b, p, isNull))));
    }
    return c;
}

bool sameAnswer(const TExchangeTable& t, const BareColumns& c)
{
    // Checking id alone is enough to keep the indexes below in range, since bareRead adds one
    // element to every vector per row.
    if (int(c.id.size()) != t.RowCount()) return false;
    for (int r = 0; r < t.RowCount(); ++r) {
        // Validity and the null flag are opposites, so equality between them means a mismatch. A
        // NULL ZMIANA compares as 0 on both sides. Floats are compared exactly because both sides
        // parse the same text.
        if (t.Value(r, 0).toInt() != c.id[size_t(r)] || t.Value(r, 1).toInt() != c.zadanie[size_t(r)] ||
            t.Value(r, 2).toString() != c.dzial[size_t(r)] || t.Value(r, 3).toString() != c.rozdzial[size_t(r)] ||
            t.Value(r, 4).toString() != c.par[size_t(r)] || t.Value(r, 5).toString() != c.nazwa[size_t(r)] ||
            t.Value(r, 6).toDouble() != c.plan[size_t(r)] || t.Value(r, 7).isValid() == c.zmianaNull[size_t(r)] ||
            t.Value(r, 7).toDouble() != c.zmiana[size_t(r)] || t.Value(r, 8).toDate() != c.dataU[size_t(r)] ||
            t.Value(r, 9).toDateTime() != c.dataMod[size_t(r)] || t.Value(r, 10).isValid() == c.uwagiNull[size_t(r)] ||
            t.Value(r, 10).toString() != c.uwagi[size_t(r)] || t.Value(r, 11).toInt() != c.status[size_t(r)])
            return false;
    }
    return true;
}

void BM_ReadVsBare(benchmark::State& state)
{
    TExchangeTable table = makeTable();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pozycje.xml"));
    {
        // Saved once, before the loop, so that writing is not part of what is measured. No Clock
        // is set, as the time stamp is not compared here.
        TXMLDataset xml;
        xml.SetDataSet(0, &table, QStringLiteral("POZYCJE"));
        xml.SaveToFile(path);
    }
    bench::Turns turns;
    for (auto _ : state) {
        // New objects in each iteration let both sides start empty. The table read has no fields
        // yet, so those sameAnswer looks at must come from the loading.
        BareColumns columns;
        TExchangeTable read;
        TXMLDataset xml;
        xml.SetDataSet(0, &read, QStringLiteral("POZYCJE"));
        turns.run([&] { xml.LoadFromFile(path); }, [&] { columns = bareRead(path); });
        if (!sameAnswer(read, columns)) {
            state.SkipWithError("the two reads differ");
            return;
        }
    }
    turns.report(state);
}
BENCHMARK(BM_ReadVsBare)->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

int main(int argc, char** argv) { return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Core); }
