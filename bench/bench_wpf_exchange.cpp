// A forecast of 44 items over 30 years sent and taken back on one installation: ours is the export
// wizard's reading (resolutions, forecasts, items, values, dictionary rows), the file written and
// read again, and the import's storing (the resolution and forecast looked up, a new forecast, a
// prepared insert per item and per value, one transaction). The bare client: the same reads and the
// same lookups and inserts through db::Statement with prepared inserts in one transaction, no
// file. After each side the new forecast's items and values are read back, checked equal and
// removed.
#include "BenchMain.h"
#include "BareFetch.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"
#include "support/ForecastItems.h"

#include "core/admin/ParamsPB.h"
#include "exchange/forecast/WPFExport.h"
#include "exchange/forecast/WPFImport.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <benchmark/benchmark.h>
#include <QTemporaryDir>
#include <memory>

using namespace tarvo;

namespace {

constexpr int kFirst = 2024;
constexpr int kYears = 30;

struct Setup : bench::ModuleOnCopy {
    QTemporaryDir place;
    std::unique_ptr<core::TParamsPB> params;
    ui::ScriptedDialogService dialogs;
    std::unique_ptr<ui::ScopedDialogService> scope;
    int resolution = 0, forecast = 0;
    QString file;

    Setup()
    {
        {
            auto c = db.connect();
            const QString rok = QString::number(kFirst);
            test::AddYear(*c, rok);
            resolution = test::AddResolution(*c, {rok, 1, QStringLiteral("PW"), 0, QDate(kFirst, 1, 20), 1, QStringLiteral("WPF/9/2024")},
                                             QStringLiteral("PB_UCHWALY_N"));
            test::ForecastVersionSpec v;
            v.idUchwaly = resolution;
            v.rok = rok;
            v.rokOd = rok;
            v.rokDo = QString::number(kFirst + kYears - 1);
            v.nr = QStringLiteral("B/1");
            forecast = test::AddForecastVersion(*c, v);
            db::Statement item(*c, QStringLiteral("INSERT INTO PB_WPF_PROG_POZ (IDD, ID_WPF_PROG, ID_S_POZ, NAZWA) VALUES (0, :F, :S, :N) RETURNING IDD"));
            db::Statement value(*c, QStringLiteral("INSERT INTO PB_WPF_PROG_WART (IDD_W, IDD, ROK, WARTOSC) VALUES (0, :I, :R, :W)"));
            int k = 0;
            for (const test::ForecastItemRow& r : test::kForecastItems) {
                item.bindAll({{QStringLiteral("F"), forecast}, {QStringLiteral("S"), QLatin1String(r.id)},
                              {QStringLiteral("N"), QStringLiteral("Pozycja %1").arg(QLatin1String(r.id))}});
                item.execute();
                item.next();
                const qint64 idd = item.intValue(0);
                item.close();
                for (int y = 0; y < kYears; ++y) {
                    value.bindAll({{QStringLiteral("I"), idd}, {QStringLiteral("R"), QString::number(kFirst + y)},
                                   {QStringLiteral("W"), 1000.25 * (++k)}});
                    value.execute();
                }
            }
            c->commit();
            c->close();
        }
        scope = std::make_unique<ui::ScopedDialogService>(&dialogs);
        start(QString::number(kFirst));
        params = std::make_unique<core::TParamsPB>(place.filePath(QStringLiteral("Tarvo.ini")), nullptr, place.path() + QLatin1Char('/'));
        params->Load();
        params->ExportDir = place.filePath(QStringLiteral("Eksport"));
        params->ID_SRC = QStringLiteral("4242");
        params->Save();
        file = place.filePath(QStringLiteral("prognoza.xml"));
    }

    // The newest forecast's items and values by natural keys, then removed.
    bench::Answer takeNewest()
    {
        const QVariantMap p{{QStringLiteral("F"), forecast}};
        const bench::Answer a = bench::answerOf(
            dm->DB, bench::Bare{QStringLiteral("SELECT z.ID_S_POZ, z.NAZWA, w.ROK, w.WARTOSC FROM PB_WPF_PROG_POZ z JOIN PB_WPF_PROG_WART w"
                                               " ON w.IDD = z.IDD WHERE z.ID_WPF_PROG = (SELECT MAX(ID_WPF_PROG) FROM PB_WPF_PROG WHERE"
                                               " ID_WPF_PROG <> :F) ORDER BY z.ID_S_POZ, w.ROK"),
                                p});
        dm->DB.execute(QStringLiteral("DELETE FROM PB_WPF_PROG_WART WHERE IDD IN (SELECT IDD FROM PB_WPF_PROG_POZ WHERE ID_WPF_PROG <> :F)"), p);
        dm->DB.execute(QStringLiteral("DELETE FROM PB_WPF_PROG_POZ WHERE ID_WPF_PROG <> :F"), p);
        dm->DB.execute(QStringLiteral("DELETE FROM PB_WPF_PROG WHERE ID_WPF_PROG <> :F"), p);
        dm->DB.commit();
        return a;
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

void exportAndImport(benchmark::State& state)
{
    Setup& s = setup();
    db::Connection& c = s.dm->DB;
    const auto ours = [&] {
        exchange::TWPFExportController w(*s.dm, *s.params);
        w.ChooseSaveFile = [&](const exchange::TSaveRequest&) { return s.file; };
        w.Open();
        w.Next();
        w.Next();
        w.Next();
        w.Next();
        if (w.WriteExportFile().label != exchange::kWPFExported) throw std::runtime_error("the file was not written");
        exchange::TWPFImportController r(*s.dm, *s.params);
        if (r.LoadImportFile(s.file)) throw std::runtime_error("the file was refused");
        // The file comes back to the installation that holds its numbered forecast: taken as
        // another installation's unnumbered one, so that a new forecast is stored.
        r.FileTable(exchange::kWPFPgForecast).SetValue(0, u"NR", QString());
        if (r.ImportForecast() != exchange::kWPFImported) throw std::runtime_error("the import failed");
    };
    const auto bare = [&] {
        // The export's reads.
        const QVariantMap f{{QStringLiteral("F"), s.forecast}};
        struct Item {
            qint64 idd;
            QString code, name;
        };
        std::vector<Item> items;
        std::vector<std::tuple<qint64, QString, double>> values;
        QString nrU, rok, rokOd, rokDo;
        QVariantList dictionary;
        {
            db::Statement q(c, QStringLiteral("SELECT ID_UCHWALY, NR_U FROM PB_UCHWALY_N WHERE (TYPSPR = 'PW' OR TYPSPR = 'KW') AND ROKB = :R"));
            q.bind(QStringLiteral("R"), QString::number(kFirst));
            q.execute();
            while (q.next()) nrU = q.value(1).toString();
            db::Statement p(c, QStringLiteral("SELECT ROK, ROK_OD, ROK_DO FROM PB_WPF_PROG WHERE ID_UCHWALY = :U"));
            p.bind(QStringLiteral("U"), s.resolution);
            p.execute();
            while (p.next()) {
                rok = p.value(0).toString();
                rokOd = p.value(1).toString();
                rokDo = p.value(2).toString();
            }
            db::Statement i(c, QStringLiteral("SELECT IDD, ID_S_POZ, NAZWA FROM PB_WPF_PROG_POZ WHERE ID_WPF_PROG = :F"));
            i.bindAll(f);
            i.execute();
            while (i.next()) items.push_back({i.intValue(0), i.value(1).toString(), i.value(2).toString()});
            db::Statement v(c, QStringLiteral("SELECT IDD, ROK, WARTOSC FROM PB_WPF_PROG_WART WHERE IDD IN"
                                              " (SELECT IDD FROM PB_WPF_PROG_POZ WHERE ID_WPF_PROG = :F)"));
            v.bindAll(f);
            v.execute();
            while (v.next()) values.emplace_back(v.intValue(0), v.value(1).toString(), v.doubleValue(2));
            // The dictionary rows go into the file whole, their formulas with them.
            db::Statement d(c, QStringLiteral("SELECT ID, KOLEJ, KOD, NAZWA, POZIOM, PARENT, SUMA, EDYCJA, USUWANIE, DATA_OD, DATA_DO, UWAGI, SQL,"
                                              " SQLJST, SQLTARVO FROM PB_S_WPF WHERE ID IN (SELECT ID_S_POZ FROM PB_WPF_PROG_POZ WHERE ID_WPF_PROG = :F)"));
            d.bindAll(f);
            d.execute();
            while (d.next())
                for (int i = 0; i < d.columnCount(); ++i) dictionary.push_back(d.value(i));
        }
        c.commit();
        // The import's lookups and inserts.
        const int r = c.scalar(QStringLiteral("SELECT FIRST 1 ID_UCHWALY FROM PB_UCHWALY_N WHERE (TYPSPR = 'PW' OR TYPSPR = 'KW') AND ROKB = :R"
                                              " AND NR_U = :N"),
                               {{QStringLiteral("R"), QString::number(kFirst)}, {QStringLiteral("N"), nrU}})
                          .toInt();
        c.scalar(QStringLiteral("SELECT FIRST 1 ID_WPF_PROG FROM PB_WPF_PROG WHERE ID_UCHWALY = :U AND NR = :N"),
                 {{QStringLiteral("U"), r}, {QStringLiteral("N"), QString()}});
        const int nf = c.scalar(QStringLiteral("INSERT INTO PB_WPF_PROG (ID_WPF_PROG, ROK, ROK_OD, ROK_DO, ID_UCHWALY) VALUES (0, :R, :O, :D, :U)"
                                               " RETURNING ID_WPF_PROG"),
                                {{QStringLiteral("R"), rok}, {QStringLiteral("O"), rokOd}, {QStringLiteral("D"), rokDo}, {QStringLiteral("U"), r}})
                           .toInt();
        db::Statement item(c, QStringLiteral("INSERT INTO PB_WPF_PROG_POZ (IDD, ID_WPF_PROG, ID_S_POZ, NAZWA) VALUES (0, :F, :S, :N) RETURNING IDD"));
        db::Statement value(c, QStringLiteral("INSERT INTO PB_WPF_PROG_WART (IDD_W, IDD, ROK, WARTOSC) VALUES (0, :I, :R, :W)"));
        for (const Item& it : items) {
            item.bindAll({{QStringLiteral("F"), nf}, {QStringLiteral("S"), it.code}, {QStringLiteral("N"), it.name}});
            item.execute();
            item.next();
            const qint64 idd = item.intValue(0);
            item.close();
            for (const auto& [of, year, w] : values) {
                if (of != it.idd) continue;
                value.bindAll({{QStringLiteral("I"), idd}, {QStringLiteral("R"), year}, {QStringLiteral("W"), w}});
                value.execute();
            }
        }
        c.commit();
    };
    bench::Turns turns;
    bench::Answer afterOurs, afterBare;
    for (auto _ : state) {
        try {
            turns.run(ours, bare, [&] { afterOurs = s.takeNewest(); }, [&] { afterBare = s.takeNewest(); });
        } catch (const std::exception& e) {
            state.SkipWithError((std::string(e.what()) + " " + s.dialogs.texts().join(QLatin1Char('|')).toStdString()).c_str());
            return;
        }
        if (afterOurs.rows != qint64(test::kForecastItems.size()) * kYears) {
            state.SkipWithError("the forecast did not arrive whole");
            return;
        }
        if (!bench::SameAnswer(state, afterOurs, afterBare, "the stored forecast")) return;
    }
    state.counters["values"] = double(test::kForecastItems.size() * kYears);
    turns.report(state);
}

}  // namespace

BENCHMARK(exportAndImport)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv)
{
    bench::TemporaryFilesInMemory();
    return bench::RunBenchmarks(argc, argv, bench::App::None, [] { setup(); }, [] { dictionaries::ReleaseDtmSlwB(); });
}
