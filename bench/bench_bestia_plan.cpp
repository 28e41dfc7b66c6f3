// The organ's Bestia plan document of the generated county (every unit's version linked to the
// budget resolution's organ version, 5,000 positions each): the positions read with their tasks,
// grouped into the four sections as they are read and written as one document, against the bare
// client reading the same rows in place and a bare QXmlStreamWriter loop writing the same
// elements, the two sides in turns in each iteration. Both files are checked byte for byte equal. vs_bare is our time over the bare one.
#include "BareClient.h"
#include "BenchMain.h"
#include "support/CountyData.h"
#include "support/TestDatabase.h"

#include "exchange/bestia/BestiaPlan.h"
#include "exchange/plan/PlanExportBuilder.h"
#include "platform/db/Connection.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <benchmark/benchmark.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

// Builds one shared fixture (county database, connection, selection and page data), then produces
// the same XML document by two routes and compares the files. The hand-written route turns each
// fetched row into a section, a grouping key and a whole-number amount, merges it into an item
// list, and writes the lists only after the fetch ends. Both routes use the fixture's one
// connection and each commits before it writes its file. The fixture is created on first use,
// which main triggers before the benchmark loop, so its cost stays out of the turns.
struct Setup {
    const test::County& county;
    // Declared before the connection so that it is destroyed after it: members go in reverse
    // order, and the connection must close while the database still exists.
    test::TestDatabase db;
    std::unique_ptr<db::Connection> conn;
    TBestiaSelection sel;
    TBestiaPage page;
    QTemporaryDir dir;

    explicit Setup(const test::County& c) : county(c), db(c.path)
    {
        conn = db.connect();
        sel.organVersion = c.budget.organVersion;
        sel.dataU = c.budget.dataU;
        page = PrefillBestiaPage(ReadOrganIdentity(*conn), c.spec.rokb, QStringLiteral("I/1/2026"), c.budget.dataU, c.budget.dataU);
        // Ends the transaction the identity was read in, so the first turn does not inherit it.
        conn->commit();
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty());
    return s;
}

// The same document by hand: one statement through the bare client, each row read in place from
// its message, the groups kept as the rows come, the elements written with the stream writer.
void bareDocument(Setup& s, const QString& path)
{
    struct Item {
        QByteArray dzial, rozdzial, par, par4;
        QString rodzaj, czesc;
        qint64 grosze = 0;
    };
    // Indexed 0 to 3 for flows D, W, P and R. The element names written further down rely on the
    // same order.
    std::vector<Item> sections[4];
    // Only the latest group of each section is remembered: its key and the index of its first
    // item. That is enough because a row is merged only with the group directly before it in its
    // section.
    struct Group {
        bool started = false;
        char key[12] = {};
        size_t first = 0;
    } groups[4];
    db::Connection::Impl& c = s.conn->impl();
    Firebird::ITransaction* tra = c.requireTransaction();
    // DISTINCT keeps a unit plan linked twice from doubling its positions. The join to the tasks
    // can return one position several times, once per task version valid on the date; the ordering
    // keeps those rows together with the highest ID_ZHIST first.
    bench::BareStatement q(c, tra, QStringLiteral(
        "SELECT poz.IDD, poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZRFIN, poz.WARTOSC, zad.ID_ZADANIA, g.KOD_0, zad.TYP_PG "
        "FROM (SELECT DISTINCT OJ.ID_BUD_J FROM PB_BUDZET_O_J OJ WHERE OJ.IDSPRAW = :ORG) oj "
        "JOIN PB_BUDZET_J bj ON bj.IDSPRAW = oj.ID_BUD_J JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = bj.IDSPRAW "
        "LEFT JOIN PB_ZADANIA zad ON zad.ID_ZADANIA = poz.ID_ZADANIA AND :DATA_U BETWEEN zad.DATAH_OD AND zad.DATAH_DO "
        "AND zad.ID_UCHWALY >= 0 LEFT JOIN PB_S_GRUPYZ g ON g.ID_GRZ = zad.GRUPA_WZP "
        "ORDER BY poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA, poz.IDD, zad.ID_ZHIST DESC"));
    q.bindAll({{QStringLiteral("ORG"), s.sel.organVersion}, {QStringLiteral("DATA_U"), s.sel.dataU}});
    const bool city = BestiaUnitTypeCodes()[s.page.typJednostki] == QLatin1String("M");
    const QString zlecone = QStringLiteral("Zlecone"), ar = QStringLiteral("PorozumieniaAR"), jst = QStringLiteral("PorozumieniaJST"),
                  wlasne = QStringLiteral("Wlasne"), gminna = QStringLiteral("Gminna"), powiatowa = QStringLiteral("Powiatowa");
    qint64 last = -1;
    q.fetch(tra, [&](const unsigned char* row) {
        const qint64 idd = q.integer(row, 0);
        // Keeps the first row of each position, hence its highest ID_ZHIST. A position with
        // versions 3 and 5 arrives twice, is taken with 5, and its amount is counted once.
        if (idd == last) return;
        last = idd;
        const QByteArrayView flow = q.text(row, 1);
        const char f = flow.size() == 1 ? flow[0] : 0;
        const int sec = f == 'D' ? 0 : f == 'W' ? 1 : f == 'P' ? 2 : f == 'R' ? 3 : -1;
        // Rows of another flow are dropped, and so are income and expenditure rows whose ID_ZRFIN
        // is not zero.
        if (sec < 0 || (sec < 2 && q.integer(row, 6) != 0)) return;
        // The group's key: chapter and section (income and expenditure), paragraph, its fourth digit.
        char key[12] = {};
        // Fixed slots of 3, 5, 3 and 1 bytes. The array starts zeroed and shorter values leave
        // zeros behind them, so memcmp can compare all 12 bytes. Codes 801, 80101, 401 and 0 fill
        // it completely; in the last two sections the first eight bytes stay zero.
        const auto put = [&](int at, int width, QByteArrayView v) { std::memcpy(key + at, v.data(), size_t(std::min<qsizetype>(width, v.size()))); };
        if (sec < 2) {
            put(0, 3, q.text(row, 2));
            put(3, 5, q.text(row, 3));
        }
        put(8, 3, q.text(row, 4));
        put(11, 1, q.text(row, 5));
        // Tests the joined task's id, not the position's own: a position whose task has no version
        // valid on the date counts as having none.
        const bool task = !q.isNull(row, 8);
        QString rodzaj, czesc;
        if (sec == 0) {
            rodzaj = RevenueParagraphKind(QString::fromLatin1(q.text(row, 4)));
        } else if (sec == 1) {
            const QByteArrayView kod0 = task ? q.text(row, 9) : QByteArrayView();
            // Anything but the three listed codes, a position without a task included, falls to
            // own tasks.
            rodzaj = kod0 == "200" ? zlecone : kod0 == "300" ? ar : kod0 == "400" ? jst : wlasne;
        }
        if (city && task) {
            const QByteArrayView typPg = q.text(row, 10);
            czesc = typPg == "G" ? gminna : typPg == "P" ? powiatowa : QString();
        }
        // Whole grosze make the sums exact and independent of row order. Rounding is needed
        // because a real such as 1.15 times 100 comes out just under 115 and truncation would give
        // 114.
        const qint64 grosze = std::llround(q.real(row, 7) * 100);
        std::vector<Item>& items = sections[sec];
        Group& g = groups[sec];
        // Within a group, items are told apart by kind and budget part. Rows of one key with
        // Wlasne 10.00, Zlecone 5.00 and Wlasne 2.50 leave two items, 1250 and 500 grosze, in the
        // order first seen. A new kind in the same group is appended without moving the group's
        // start.
        if (g.started && std::memcmp(g.key, key, sizeof key) == 0) {
            for (size_t i = g.first; i < items.size(); ++i)
                if (items[i].rodzaj == rodzaj && items[i].czesc == czesc) {
                    items[i].grosze += grosze;
                    return;
                }
        } else {
            g.started = true;
            std::memcpy(g.key, key, sizeof key);
            g.first = items.size();
        }
        Item it;
        if (sec < 2) {
            // The texts are views into the row's message, so what outlives the row has to be
            // copied.
            it.dzial = q.text(row, 2).toByteArray();
            it.rozdzial = q.text(row, 3).toByteArray();
        }
        it.par = q.text(row, 4).toByteArray();
        it.par4 = q.text(row, 5).toByteArray();
        it.rodzaj = rodzaj;
        it.czesc = czesc;
        it.grosze = grosze;
        items.push_back(std::move(it));
    });
    s.conn->commit();

    QByteArray bytes;
    QXmlStreamWriter x(&bytes);
    // Indentation and line breaks count in the comparison, so this setting must match the other
    // side's output.
    x.setAutoFormatting(true);
    x.writeStartDocument(QStringLiteral("1.0"));
    x.writeStartElement(QStringLiteral("DokumentPlanistyczny"));
    x.writeAttribute(QStringLiteral("Wersja"), QStringLiteral("0.1"));
    x.writeStartElement(QStringLiteral("Naglowek"));
    x.writeStartElement(QStringLiteral("Jednostka"));
    const TBestiaPage& p = s.page;
    x.writeTextElement(QStringLiteral("Nazwa"), p.nazwa);
    x.writeTextElement(QStringLiteral("Typ"), BestiaUnitTypeCodes()[p.typJednostki]);
    if (!p.regon.trimmed().isEmpty()) x.writeTextElement(QStringLiteral("Regon"), p.regon);
    x.writeTextElement(QStringLiteral("WK"), p.wk);
    x.writeTextElement(QStringLiteral("PK"), p.pk);
    x.writeTextElement(QStringLiteral("GK"), p.gk);
    x.writeTextElement(QStringLiteral("GT"), p.gt);
    x.writeTextElement(QStringLiteral("PT"), p.pt);
    x.writeEndElement();
    x.writeTextElement(QStringLiteral("Kategoria"), BestiaCategories()[p.kategoria]);
    x.writeTextElement(QStringLiteral("RokBudzetowy"), p.rok);
    x.writeTextElement(QStringLiteral("Numer"), p.numer);
    x.writeTextElement(QStringLiteral("DataWejscia"), p.dataWejscia.toString(QStringLiteral("yyyy-MM-dd")));
    x.writeTextElement(QStringLiteral("DataPodjecia"), p.dataPodjecia.toString(QStringLiteral("yyyy-MM-dd")));
    x.writeTextElement(QStringLiteral("OrganPodejmujacy"), BestiaOrgans()[p.organ]);
    x.writeEndElement();
    x.writeStartElement(QStringLiteral("Zalaczniki"));
    const char* names[] = {"Dochody", "Wydatki", "Przychody", "Rozchody"};
    for (int sec = 0; sec < 4; ++sec) {
        x.writeStartElement(QLatin1String(names[sec]));
        for (const Item& it : sections[sec]) {
            x.writeStartElement(QStringLiteral("Pozycja"));
            // Empty for the last two sections, whose items never receive these codes, so both
            // elements are left out there.
            if (!it.dzial.isEmpty()) x.writeTextElement(QStringLiteral("Dzial"), QString::fromLatin1(it.dzial));
            if (!it.rozdzial.isEmpty()) x.writeTextElement(QStringLiteral("Rozdzial"), QString::fromLatin1(it.rozdzial));
            x.writeTextElement(QStringLiteral("Paragraf"), QString::fromLatin1(it.par));
            x.writeTextElement(QStringLiteral("P4"), it.par4.isEmpty() ? QStringLiteral("0") : QString::fromLatin1(it.par4));
            if (!it.rodzaj.isEmpty()) x.writeTextElement(QStringLiteral("Rodzaj"), it.rodzaj);
            if (!it.czesc.isEmpty()) x.writeTextElement(QStringLiteral("CzescBudzetu"), it.czesc);
            // The sign is written apart from the digits: -5 grosze becomes -0.05, whereas dividing
            // the signed value would give 0 for the whole part and lose the minus.
            const qint64 a = it.grosze < 0 ? -it.grosze : it.grosze;
            x.writeTextElement(QStringLiteral("Wartosc"), QStringLiteral("%1%2.%3")
                                                             .arg(it.grosze < 0 ? QStringLiteral("-") : QString())
                                                             .arg(a / 100)
                                                             .arg(a % 100, 2, 10, QLatin1Char('0')));
            x.writeEndElement();
        }
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndDocument();
    // The UTF-8 byte order mark goes in after the writer has finished, directly into the bytes.
    bytes.prepend("\xEF\xBB\xBF");
    QSaveFile f(path);
    // QSaveFile puts the file in place only on commit, so a short write ends in the failure call
    // and not in a partial document.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) bench::BareFailure(QStringLiteral("cannot write"));
}

// Gives an empty array when the file cannot be opened; the caller's emptiness check depends on
// that, since two missing files would otherwise compare equal.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace

static void BestiaPlanDocument(benchmark::State& state)
{
    Setup& s = setup();
    const QString ours = s.dir.filePath(QStringLiteral("ours.xml"));
    const QString bare = s.dir.filePath(QStringLiteral("bare.xml"));
    bench::Turns turns;
    for (auto _ : state) {
        turns.run(
            [&] {
                // A new exporter for each turn, so nothing read in an earlier iteration is reused.
                TBestiaEksport w(false);
                w.TakeUnitData(s.page);
                const TBestiaSections sections = w.ReadSections(*s.conn, s.sel);
                s.conn->commit();
                w.WriteDocumentOf(ours, sections, QString());
            },
            [&] { bareDocument(s, bare); });
        // Read and compared outside the timed turns, in every iteration.
        const QByteArray a = bytesOf(ours), b = bytesOf(bare);
        if (a != b || a.isEmpty()) {
            // The temporary directory disappears with the fixture, so the variable names a
            // directory in which to keep both files for a diff.
            if (!qEnvironmentVariableIsEmpty("TARVO_BENCH_KEEP")) {
                QFile::copy(ours, qEnvironmentVariable("TARVO_BENCH_KEEP") + QStringLiteral("/ours.xml"));
                QFile::copy(bare, qEnvironmentVariable("TARVO_BENCH_KEEP") + QStringLiteral("/bare.xml"));
            }
            state.SkipWithError("the two documents differ");
            // SkipWithError does not leave the loop by itself; returning also skips the report of
            // timings for unequal work.
            return;
        }
        state.counters["bytes"] = double(a.size());
    }
    turns.report(state);
}
BENCHMARK(BestiaPlanDocument)->Unit(benchmark::kMillisecond)->Apply(bench::RunFor<3>);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Core, [] {
        // The engine's page cache filled once before the turns: with one iteration the side that
        // goes first would otherwise read the county's pages for both.
        Setup& s = setup();
        // Written under its own name, so this untimed run cannot be mistaken for either compared
        // file.
        bareDocument(s, s.dir.filePath(QStringLiteral("warm.xml")));
    });
}
