// The organ's Bestia plan document of the generated county (every unit's version linked to the
// budget resolution's organ version, 5,000 positions each): the positions read with their tasks,
// grouped into the four sections and written as one document, against the bare database layer
// reading the same rows and a bare QXmlStreamWriter loop writing the same elements, in the same
// iteration. Both files are checked byte for byte equal. vs_bare is our time over the bare one.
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

struct Setup {
    const test::County& county;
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
        conn->commit();
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty());
    return s;
}

// The same document by hand: one statement, the groups kept as the rows come, the elements written
// with the stream writer.
void bareDocument(Setup& s, const QString& path)
{
    struct Item {
        QString dzial, rozdzial, par, par4, rodzaj, czesc;
        qint64 grosze = 0;
    };
    std::vector<Item> sections[4];
    struct Group {
        bool started = false;
        QString key;
        size_t first = 0;
    } groups[4];
    db::Statement q(*s.conn, QStringLiteral(
        "SELECT poz.IDD, poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZRFIN, poz.WARTOSC, zad.ID_ZADANIA, g.KOD_0, zad.TYP_PG "
        "FROM (SELECT DISTINCT OJ.ID_BUD_J FROM PB_BUDZET_O_J OJ WHERE OJ.IDSPRAW = :ORG) oj "
        "JOIN PB_BUDZET_J bj ON bj.IDSPRAW = oj.ID_BUD_J JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = bj.IDSPRAW "
        "LEFT JOIN PB_ZADANIA zad ON zad.ID_ZADANIA = poz.ID_ZADANIA AND :DATA_U BETWEEN zad.DATAH_OD AND zad.DATAH_DO "
        "AND zad.ID_UCHWALY >= 0 LEFT JOIN PB_S_GRUPYZ g ON g.ID_GRZ = zad.GRUPA_WZP "
        
        "ORDER BY poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA, poz.IDD, zad.ID_ZHIST"));
    q.bind(QStringLiteral("DATA_U"), s.sel.dataU);
    q.bind(QStringLiteral("ORG"), s.sel.organVersion);
    q.execute();
    const bool city = BestiaUnitTypeCodes()[s.page.typJednostki] == QLatin1String("M");
    qint64 last = -1;
    while (q.next()) {
        if (q.intValue(0) == last) continue;
        last = q.intValue(0);
        const QString flow = q.value(1).toString().trimmed();
        const int sec = flow == QLatin1String("D") ? 0 : flow == QLatin1String("W") ? 1 : flow == QLatin1String("P") ? 2 : flow == QLatin1String("R") ? 3 : -1;
        if (sec < 0 || (sec < 2 && !q.isNull(6) && q.intValue(6) != 0)) continue;
        Item it;
        if (sec < 2) {
            it.dzial = q.value(2).toString().trimmed();
            it.rozdzial = q.value(3).toString().trimmed();
        }
        it.par = q.value(4).toString().trimmed();
        it.par4 = q.value(5).toString().trimmed();
        it.grosze = std::llround(q.doubleValue(7) * 100);
        if (sec < 2) {
            const QString kod0 = q.isNull(8) ? QString() : q.value(9).toString().trimmed();
            it.rodzaj = kod0 == QLatin1String("200") ? QStringLiteral("Zlecone")
                        : kod0 == QLatin1String("300") ? QStringLiteral("PorozumieniaAR")
                        : kod0 == QLatin1String("400") ? QStringLiteral("PorozumieniaJST")
                                                       : QStringLiteral("Wlasne");
            if (sec == 0) it.rodzaj = RevenueParagraphKind(it.par);
        }
        if (city && !q.isNull(8)) {
            const QString typPg = q.value(10).toString().trimmed();
            it.czesc = typPg == QLatin1String("G") ? QStringLiteral("Gminna") : typPg == QLatin1String("P") ? QStringLiteral("Powiatowa") : QString();
        }
        std::vector<Item>& items = sections[sec];
        Group& g = groups[sec];
        const QString key = it.dzial + QLatin1Char('|') + it.rozdzial + QLatin1Char('|') + it.par + QLatin1Char('|') + it.par4;
        bool added = false;
        if (g.started && g.key == key) {
            for (size_t i = g.first; i < items.size() && !added; ++i)
                if (items[i].rodzaj == it.rodzaj && items[i].czesc == it.czesc) {
                    items[i].grosze += it.grosze;
                    added = true;
                }
        } else {
            g = {true, key, items.size()};
        }
        if (!added) items.push_back(it);
    }
    s.conn->commit();

    QByteArray bytes;
    QXmlStreamWriter x(&bytes);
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
            if (!it.dzial.isEmpty()) x.writeTextElement(QStringLiteral("Dzial"), it.dzial);
            if (!it.rozdzial.isEmpty()) x.writeTextElement(QStringLiteral("Rozdzial"), it.rozdzial);
            x.writeTextElement(QStringLiteral("Paragraf"), it.par);
            x.writeTextElement(QStringLiteral("P4"), it.par4.isEmpty() ? QStringLiteral("0") : it.par4);
            if (!it.rodzaj.isEmpty()) x.writeTextElement(QStringLiteral("Rodzaj"), it.rodzaj);
            if (!it.czesc.isEmpty()) x.writeTextElement(QStringLiteral("CzescBudzetu"), it.czesc);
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
    bytes.prepend("\xEF\xBB\xBF");
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) bench::BareFailure(QStringLiteral("cannot write"));
}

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
                const std::vector<TBestiaPosition> positions = PrepareBestiaPositions(*s.conn, s.sel);
                s.conn->commit();
                TBestiaEksport w(false);
                w.TakeUnitData(s.page);
                w.WriteDocument(ours, positions, QString());
            },
            [&] { bareDocument(s, bare); });
        const QByteArray a = bytesOf(ours), b = bytesOf(bare);
        if (a != b || a.isEmpty()) {
            if (!qEnvironmentVariableIsEmpty("TARVO_BENCH_KEEP")) {
                QFile::copy(ours, qEnvironmentVariable("TARVO_BENCH_KEEP") + QStringLiteral("/ours.xml"));
                QFile::copy(bare, qEnvironmentVariable("TARVO_BENCH_KEEP") + QStringLiteral("/bare.xml"));
            }
            state.SkipWithError("the two documents differ");
            return;
        }
        state.counters["bytes"] = double(a.size());
    }
    turns.report(state);
}
BENCHMARK(BestiaPlanDocument)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Core, [] {
        // The engine's page cache filled once before the turns: with one iteration the side that
        // goes first would otherwise read the county's pages for both.
        Setup& s = setup();
        bareDocument(s, s.dir.filePath(QStringLiteral("warm.xml")));
    });
}
