// A forecast of 44 items over 30 years sent and taken back on one installation: ours is the export
// wizard's reading (resolutions, forecasts, items, values, dictionary rows), the file written and
// read again, and the import's storing (the resolution and forecast looked up, a new forecast, a
// prepared insert per item and per value, one transaction). The bare client: the same reads with
// statements of its own, the file written from the fetched rows by the bare writer and read back
// by scanning its bytes, the same lookups and prepared inserts in one transaction. The two files
// are checked equal byte for byte; after each side the new forecast with its items and values is
// read back, checked equal and removed.
#include "BenchMain.h"
#include "BareFetch.h"
#include "BareWriter.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"
#include "support/ForecastItems.h"

#include "core/admin/ParamsPB.h"
#include "exchange/DatasetRead.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/WPFPgFile.h"
#include "exchange/forecast/WPFExport.h"
#include "exchange/header/HeaderValues.h"
#include "exchange/forecast/WPFImport.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <benchmark/benchmark.h>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <array>
#include <optional>
#include <memory>

using namespace tarvo;

namespace {

// The seeded resolution and forecast, the module's start and the fixed clock all use this year, so
// moving it moves the whole data set together.
constexpr int kFirst = 2024;
// The forecast spans 2024 to 2053, as 2024 + 30 - 1 = 2053. With 44 items that makes 44 * 30 =
// 1320 values.
constexpr int kYears = 30;
// Written for a missing date of the forecast row, and bound again for DATAROZP when the file's
// field gives no date.
const QDate kZeroDate(1899, 12, 30);  // an empty date of the file

struct Setup : bench::ModuleOnCopy {
    QTemporaryDir place;
    std::unique_ptr<core::TParamsPB> params;
    ui::ScriptedDialogService dialogs;
    // Members are destroyed in reverse order, so the scope goes before the dialogs it points to,
    // and the parameters before the directory their paths lie in. Keep this order of declaration.
    std::unique_ptr<ui::ScopedDialogService> scope;
    int resolution = 0, forecast = 0;
    QString file;

    // Seeds the copy through a connection of its own, which is committed and closed before the
    // module starts, then points the export's settings at the temporary directory.
    Setup()
    {
        {
            auto c = db.connect();
            const QString rok = QString::number(kFirst);
            test::AddYear(*c, rok);
            // The case type PW is one of the two that the resolution statements below filter by;
            // with another type neither the bare export nor the bare import would find this row.
            resolution = test::AddResolution(*c, {rok, 1, QStringLiteral("PW"), 0, QDate(kFirst, 1, 20), 1, QStringLiteral("WPF/9/2024")},
                                             QStringLiteral("PB_UCHWALY_N"));
            test::ForecastVersionSpec v;
            v.idUchwaly = resolution;
            v.rok = rok;
            v.rokOd = rok;
            v.rokDo = QString::number(kFirst + kYears - 1);
            // The seeded forecast has a number, so the import's lookup by an empty NR does not
            // match it and a new forecast is stored beside it.
            v.nr = QStringLiteral("B/1");
            forecast = test::AddForecastVersion(*c, v);
            // The key goes in as 0 and the stored one is read back through RETURNING, because the
            // value rows need it as their IDD.
            db::Statement item(*c, QStringLiteral("INSERT INTO PB_WPF_PROG_POZ (IDD, ID_WPF_PROG, ID_S_POZ, NAZWA) VALUES (0, :F, :S, :N) RETURNING IDD"));
            db::Statement value(*c, QStringLiteral("INSERT INTO PB_WPF_PROG_WART (IDD_W, IDD, ROK, WARTOSC) VALUES (0, :I, :R, :W)"));
            // Runs on across the items and is not reset, so each amount differs: the first item
            // starts at 1000.25 and 2000.50, the second at 31 * 1000.25 = 31007.75. A value stored
            // under the wrong item or year therefore changes the answer.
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
            // The module reads through another connection, which sees these rows only once they
            // are committed.
            c->commit();
            c->close();
        }
        // Installed before the module starts, so that the dialog texts can be joined to the error
        // message when a run fails.
        scope = std::make_unique<ui::ScopedDialogService>(&dialogs);
        start(QString::number(kFirst));
        params = std::make_unique<core::TParamsPB>(place.filePath(QStringLiteral("Tarvo.ini")), nullptr, place.path() + QLatin1Char('/'));
        params->Load();
        params->ExportDir = place.filePath(QStringLiteral("Eksport"));
        // Must equal the id_src put into the bare header in exportAndImport, otherwise the two
        // files differ.
        params->ID_SRC = QStringLiteral("4242");
        params->Save();
        file = place.filePath(QStringLiteral("prognoza.xml"));
    }

    // The newest forecast's items and values by natural keys, then removed.
    bench::Answer takeNewest()
    {
        // Everything except the seeded forecast counts as imported. If nothing was stored, MAX
        // gives NULL, both selects come back empty and the row count check in exportAndImport
        // fails. Generated keys are left out of the selected columns because they differ from one
        // import to the next.
        const QVariantMap p{{QStringLiteral("F"), forecast}};
        const bench::Answer a =
            bench::answerOf(dm->DB, bench::Bare{QStringLiteral("SELECT ROK, ROK_OD, ROK_DO, STATUS, WERSJA, DATAZATW, ID_UCHWALY, UWAGI, DATAROZP, NR"
                                                               " FROM PB_WPF_PROG WHERE ID_WPF_PROG = (SELECT MAX(ID_WPF_PROG) FROM PB_WPF_PROG"
                                                               " WHERE ID_WPF_PROG <> :F)"),
                                                p}) +
            bench::answerOf(
                dm->DB, bench::Bare{QStringLiteral("SELECT z.ID_S_POZ, z.NAZWA, w.ROK, w.WARTOSC FROM PB_WPF_PROG_POZ z JOIN PB_WPF_PROG_WART w"
                                                   " ON w.IDD = z.IDD WHERE z.ID_WPF_PROG = (SELECT MAX(ID_WPF_PROG) FROM PB_WPF_PROG WHERE"
                                                   " ID_WPF_PROG <> :F) ORDER BY z.ID_S_POZ, w.ROK"),
                                    p});
        // Values go first, since they are found through their items, then the items, then the
        // forecast. This leaves only the seeded forecast, so the next side starts from the same
        // data and its MAX finds its own row.
        dm->DB.execute(QStringLiteral("DELETE FROM PB_WPF_PROG_WART WHERE IDD IN (SELECT IDD FROM PB_WPF_PROG_POZ WHERE ID_WPF_PROG <> :F)"), p);
        dm->DB.execute(QStringLiteral("DELETE FROM PB_WPF_PROG_POZ WHERE ID_WPF_PROG <> :F"), p);
        dm->DB.execute(QStringLiteral("DELETE FROM PB_WPF_PROG WHERE ID_WPF_PROG <> :F"), p);
        dm->DB.commit();
        return a;
    }
};

// Built on the first call and shared afterwards. The benchmark calls it ahead of its loop, so the
// seeding is not part of a measured turn.
Setup& setup()
{
    static Setup s;
    return s;
}

// A file that cannot be opened gives the same empty result as an empty one, so callers comparing
// two files must also check for emptiness.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// One dataset of the forecast's file read by the bare client: the file's columns.
struct BareDataset {
    // Kept together with the rows because their layout, the length of a row and the place of each
    // NULL flag, can only be read through the statement that fetched them.
    std::unique_ptr<bench::BareStatement> statement;
    // The rows lie end to end, each as long as the statement's outBuf.
    std::vector<unsigned char> rows;
    int count = 0;
};

// Takes the column list from the same dataset definition that bareWritePacket walks, which keeps
// the column positions in step. The alias must be the one used in the from text, which also
// carries the WHERE and ORDER BY.
BareDataset bareSelect(db::Connection::Impl& c, Firebird::ITransaction* tra, int slot, const QString& alias, const QString& from,
                       const QVariantMap& params)
{
    BareDataset d;
    d.statement = std::make_unique<bench::BareStatement>(
        c, tra, QStringLiteral("SELECT ") + exchange::DatasetColumns(exchange::WPFPgDataset(slot), alias) + QStringLiteral(" FROM ") + from);
    d.statement->bindAll(params);
    d.count = int(d.statement->fetchRows(tra, d.rows));
    return d;
}

// A dataset's packet from its fetched rows. The forecast row carries its empty integers as 0,
// texts as empty, dates as the zero date, and leaves the verification fields NULL.
void bareWritePacket(QByteArray& out, bench::BareColumnWriter& w, int slot, const BareDataset& d, int rows, const QDateTime& now)
{
    using exchange::TFieldType;
    const exchange::TPlanDatasetDef& def = exchange::WPFPgDataset(slot);
    // The number of rows goes into the packet's start, so it has to be known before the first row
    // is written.
    bench::BarePacketStart(out, exchange::MakePlanTable(def), def.name, now, rows);
    // Bytes in one fetched row: with a length of 64, row 2 would start at byte 128.
    const size_t length = d.statement->outBuf.size();
    QByteArray text;
    for (int r = 0; r < rows; ++r) {
        // Null when more rows are asked for than were fetched. That can only happen for the
        // forecast, which is written with one row in any case; the other datasets pass their own
        // count.
        const unsigned char* row = r < d.count ? d.rows.data() + size_t(r) * length : nullptr;
        out += "<row>\r\n";
        unsigned col = 0;
        for (const exchange::TPlanFieldDef& f : def.fields) {
            const QByteArrayView name(f.name);
            // Only fields backed by a database column advance the index. For three fields of which
            // the middle one has no column, the first reads column 0 and the third column 1.
            const unsigned at = f.column ? col++ : 0;
            if (slot == exchange::kWPFPgForecast) {
                // The index has already moved past these fields, so skipping them here does not
                // shift the ones that follow.
                if (name == QByteArrayView("DATAWERYF") || name == QByteArrayView("WERYFOPER")) {
                    bench::BareNull(out, name);
                    continue;
                }
                // The missing row is tested first, since isNull reads from it.
                if (!row || !f.column || d.statement->isNull(row, at)) {
                    // Resizing to zero keeps the buffer's capacity for the next date. In the
                    // switch, continue moves on to the next field, and only the two date cases
                    // break out to the write below it.
                    text.resize(0);
                    switch (f.type) {
                    case TFieldType::Integer: bench::BareValueField(out, name, "0"); continue;
                    case TFieldType::String: bench::BareTextField(out, name, {}); continue;
                    case TFieldType::Date: exchange::AppendDate(text, kZeroDate); break;
                    case TFieldType::DateTime: exchange::AppendDateTime(text, QDateTime(kZeroDate, QTime(0, 0))); break;
                    default: bench::BareNull(out, name); continue;
                    }
                    bench::BareTextField(out, name, text);
                    continue;
                }
            }
            if (!f.column) bench::BareNull(out, name);
            else w.write(out, name, f.type, *d.statement, row, at);
        }
        out += "</row>\r\n";
    }
    bench::BarePacketEnd(out);
}

// Accepts both forms the writer produces: a date with time is tried first and loses its time, then
// a plain date. A null field gives no value.
std::optional<QDate> fileDate(const bench::BareField& f)
{
    if (f.null) return std::nullopt;
    if (const auto dt = exchange::ParseDateTime(f.text)) return dt->date();
    return exchange::ParseDate(f.text);
}

// The forecast sent and taken back by hand: the export's statements through the bare client, the
// file written from the fetched rows, read back by scanning its bytes, and the import's lookups
// and inserts with prepared statements, one transaction each.
void bareExportAndImport(Setup& s, const QDateTime& now, const exchange::TExchangeTable& header, const QString& path)
{
    using namespace exchange;
    db::Connection& conn = s.dm->DB;
    db::Connection::Impl& c = conn.impl();
    // This transaction serves the five selects and the column writer, and ends with the commit
    // after the last packet.
    Firebird::ITransaction* tra = c.requireTransaction();
    const QString year = QString::number(kFirst);
    std::array<BareDataset, kWPFPgSlots> d;
    // Each select has a fixed order, because the files are compared byte for byte and rows in
    // another order would make them differ.
    d[kWPFPgResolution] = bareSelect(c, tra, kWPFPgResolution, QStringLiteral("u"),
                                     QStringLiteral("PB_UCHWALY_N u WHERE (u.TYPSPR = 'PW' OR u.TYPSPR = 'KW') AND u.ROKB = :ROKB ORDER BY u.ID_UCHWALY"),
                                     {{QStringLiteral("ROKB"), year}});
    // Asks for every forecast of the resolution, but only the first row is written. takeNewest has
    // removed earlier imports, so that row is the seeded forecast.
    d[kWPFPgForecast] = bareSelect(c, tra, kWPFPgForecast, QStringLiteral("p"),
                                   QStringLiteral("PB_WPF_PROG p WHERE p.ID_UCHWALY = :ID_UCHWALY ORDER BY p.ID_WPF_PROG"),
                                   {{QStringLiteral("ID_UCHWALY"), s.resolution}});
    const QVariantMap f{{QStringLiteral("ID_WPF_PROG"), s.forecast}};
    d[kWPFPgItems] = bareSelect(c, tra, kWPFPgItems, QStringLiteral("t"), QStringLiteral("PB_WPF_PROG_POZ t WHERE t.ID_WPF_PROG = :ID_WPF_PROG ORDER BY t.IDD"), f);
    d[kWPFPgValues] = bareSelect(c, tra, kWPFPgValues, QStringLiteral("t"),
                                 QStringLiteral("PB_WPF_PROG_WART t WHERE t.IDD IN (SELECT poz.IDD FROM PB_WPF_PROG_POZ poz WHERE"
                                                " poz.ID_WPF_PROG = :ID_WPF_PROG) ORDER BY t.IDD, t.ROK, t.IDD_W"),
                                 f);
    d[kWPFPgDictionary] = bareSelect(c, tra, kWPFPgDictionary, QStringLiteral("t"),
                                     QStringLiteral("PB_S_WPF t WHERE t.ID IN (SELECT poz.ID_S_POZ FROM PB_WPF_PROG_POZ poz WHERE"
                                                    " poz.ID_WPF_PROG = :ID_WPF_PROG) ORDER BY t.KOLEJ"),
                                     f);
    QByteArray out;
    // One mebibyte set aside up front, to spare the buffer repeated growth while the packets are
    // appended.
    out.reserve(1 << 20);
    bench::BareFileStart(out);
    bench::BareTablePacket(out, header, kWPFPgHeaderName.toLatin1(), now);
    bench::BareColumnWriter writer(c, tra);
    for (int slot = kWPFPgResolution; slot < kWPFPgSlots; ++slot)
        bareWritePacket(out, writer, slot, d[size_t(slot)], slot == kWPFPgForecast ? 1 : d[size_t(slot)].count, now);
    // The packets read from these statements and rows, so they are released only after the loop,
    // and before the commit ends the transaction they were prepared in.
    d = {};
    conn.commit();
    bench::BareWriteFile(path, out);

    // The import: the file read back, its forecast stored as a new one.
    const QByteArray file = fileBytes(path);
    const auto resolutionRows = bench::BareFileRows(file, WPFPgDataset(kWPFPgResolution).name);
    const auto forecastRows = bench::BareFileRows(file, WPFPgDataset(kWPFPgForecast).name);
    const auto items = bench::BareFileRows(file, WPFPgDataset(kWPFPgItems).name);
    const auto values = bench::BareFileRows(file, WPFPgDataset(kWPFPgValues).name);
    // The code below takes the first resolution row and the last forecast row, which needs both
    // lists to hold something.
    if (resolutionRows.empty() || forecastRows.empty()) bench::BareFailure(QStringLiteral("the bare file has no forecast"));
    // The commit above ended the earlier transaction, so the import has to ask for one of its own.
    tra = c.requireTransaction();
    // Turns the file's Windows-1250 bytes into a QString, and a null field into a null one. The
    // name before :: is looked up among namespaces and types only, so the lambda does not hide the
    // namespace text.
    const auto text = [](const bench::BareField& v) { return v.null ? QString() : text::decodeWin1250(v.text.data(), v.text.size()); };
    int resolution = 0;
    {
        bench::BareStatement q(c, tra, QStringLiteral("SELECT FIRST 1 ID_UCHWALY FROM PB_UCHWALY_N WHERE (TYPSPR = 'PW' OR TYPSPR = 'KW')"
                                                      " AND ROKB = :ROKB AND NR_U = :NR_U ORDER BY ID_UCHWALY"));
        q.bindAll({{QStringLiteral("ROKB"), year}, {QStringLiteral("NR_U"), text(bench::BareFieldOf(resolutionRows[0], "NR_U"))}});
        // FIRST 1 yields at most one row; with none, the resolution stays 0.
        q.fetch(tra, [&](const unsigned char* row) { resolution = int(q.integer(row, 0)); });
    }
    const std::vector<bench::BareField>& prog = forecastRows.back();
    {
        // Taken as another installation's unnumbered forecast: none matches, a new one is stored.
        bench::BareStatement q(c, tra, QStringLiteral("SELECT FIRST 1 ID_WPF_PROG FROM PB_WPF_PROG WHERE ID_UCHWALY = :U AND NR = :NR ORDER BY ID_WPF_PROG"));
        q.bindAll({{QStringLiteral("U"), resolution}, {QStringLiteral("NR"), QString()}});
        // The row is ignored: the lookup is run so that the bare side does the same work as the
        // import.
        q.fetch(tra, [](const unsigned char*) {});
    }
    // Both a null field and text that is not a number become 0.
    const auto number = [](const bench::BareField& v) { return v.null ? qint64(0) : ParseInteger(v.text).value_or(0); };
    const auto dateTime = [](const bench::BareField& v) { return QVariant(fileDate(v).value_or(kZeroDate)); };
    // An empty approval date arrives as 1899-12-30. The bound of 2000-01-01 in the parameters
    // below turns it back into NULL, while a date such as 2024-01-20 is stored as it stands.
    const std::optional<QDate> approved = fileDate(bench::BareFieldOf(prog, "DATAZATW"));
    const bench::BareField uwagi = bench::BareFieldOf(prog, "UWAGI");
    // NR is not among the columns, in step with the empty NR set on our side; takeNewest compares
    // that column too.
    bench::BareStatement insertForecast(c, tra, QStringLiteral(
        "INSERT INTO PB_WPF_PROG (ID_WPF_PROG, ROK, ROK_OD, ROK_DO, STATUS, WERSJA, DATAZATW, ID_UCHWALY, UWAGI, DATAROZP)"
        " VALUES (0, :ROK, :ROK_OD, :ROK_DO, :STATUS, :WERSJA, :DATAZATW, :ID_UCHWALY, :UWAGI, :DATAROZP) RETURNING ID_WPF_PROG"));
    insertForecast.bindAll({{QStringLiteral("ROK"), text(bench::BareFieldOf(prog, "ROK"))},
                            {QStringLiteral("ROK_OD"), text(bench::BareFieldOf(prog, "ROK_OD"))},
                            {QStringLiteral("ROK_DO"), text(bench::BareFieldOf(prog, "ROK_DO"))},
                            {QStringLiteral("STATUS"), number(bench::BareFieldOf(prog, "STATUS"))},
                            {QStringLiteral("WERSJA"), number(bench::BareFieldOf(prog, "WERSJA"))},
                            {QStringLiteral("DATAZATW"), approved && *approved >= QDate(2000, 1, 1) ? QVariant(*approved) : QVariant()},
                            {QStringLiteral("ID_UCHWALY"), resolution},
                            {QStringLiteral("UWAGI"), uwagi.null ? QVariant() : QVariant(text(uwagi))},
                            {QStringLiteral("DATAROZP"), dateTime(bench::BareFieldOf(prog, "DATAROZP"))}});
    insertForecast.run(tra);
    const int forecast = insertForecast.outInt(0);
    // Both statements are prepared once and run many times, 44 times for the items and 1320 for
    // the values, with parameters set by position from 0.
    bench::BareStatement item(c, tra, "INSERT INTO PB_WPF_PROG_POZ (IDD, ID_WPF_PROG, ID_S_POZ, NAZWA) VALUES (0, ?, ?, ?) RETURNING IDD");
    bench::BareStatement value(c, tra, "INSERT INTO PB_WPF_PROG_WART (IDD_W, IDD, ROK, WARTOSC) VALUES (0, ?, ?, ?)");
    // Groups the value rows by the IDD they carry in the file. Without it every item would have to
    // scan all values, 44 * 1320 = 58080 comparisons.
    QHash<qint64, std::vector<size_t>> valuesOf;
    for (size_t v = 0; v < values.size(); ++v) {
        const bench::BareField idd = bench::BareFieldOf(values[v], "IDD");
        if (!idd.null) valuesOf[number(idd)].push_back(v);
    }
    // Set once for all items, as the loop rewrites only parameters 1 and 2.
    item.setInt(0, forecast);
    for (const std::vector<bench::BareField>& it : items) {
        item.set(1, text(bench::BareFieldOf(it, "ID_S_POZ")));
        item.set(2, text(bench::BareFieldOf(it, "NAZWA")));
        item.run(tra);
        // The values get the key just returned for the new item; the file's IDD serves only to
        // find them.
        value.setInt(0, item.outInt(0));
        const bench::BareField fileIdd = bench::BareFieldOf(it, "IDD");
        // An item without a key in the file stays stored, but no values can be matched to it.
        if (fileIdd.null) continue;
        for (const size_t v : valuesOf.value(number(fileIdd))) {
            value.set(1, text(bench::BareFieldOf(values[v], "ROK")));
            const bench::BareField w = bench::BareFieldOf(values[v], "WARTOSC");
            // A null or unreadable amount is stored as 0.0, and the row is still inserted.
            value.setDouble(2, w.null ? 0.0 : ParseFloat(w.text).value_or(0.0));
            value.run(tra);
        }
    }
    conn.commit();
}

void exportAndImport(benchmark::State& state)
{
    Setup& s = setup();
    // Both sides write this fixed moment into their files; with the real clock the bytes could not
    // match.
    const QDateTime now(QDate(kFirst, 3, 20), QTime(10, 11, 12));
    const QString barePath = s.place.filePath(QStringLiteral("bare.xml"));
    // The header as the export fills it in memory (the installation's values, the sender id).
    exchange::TExchangeTable header =
        exchange::TExchangeHeader::Make(exchange::THeaderLayout::MultiYear,
                                        exchange::HeaderValuesOf(*s.dm, *exchange::FindDocumentKind("WPFPg"), std::nullopt, now));
    header.SetValue(0, u"id_src", qint64(4242));
    const auto ours = [&] {
        exchange::TWPFExportController w(*s.dm, *s.params);
        w.Clock = [&] { return now; };
        w.ChooseSaveFile = [&](const exchange::TSaveRequest&) { return s.file; };
        // The wizard is opened and taken through its four steps in order before the file is
        // written.
        w.Open();
        w.Next();
        w.Next();
        w.Next();
        w.Next();
        if (w.WriteExportFile().label != exchange::kWPFExported) throw std::runtime_error("the file was not written");
        exchange::TWPFImportController r(*s.dm, *s.params);
        // A true result means the file was refused.
        if (r.LoadImportFile(s.file)) throw std::runtime_error("the file was refused");
        // The file comes back to the installation that holds its numbered forecast: taken as
        // another installation's unnumbered one, so that a new forecast is stored.
        r.FileTable(exchange::kWPFPgForecast).SetValue(0, u"NR", QString());
        if (r.ImportForecast() != exchange::kWPFImported) throw std::runtime_error("the import failed");
    };
    const auto bare = [&] { bareExportAndImport(s, now, header, barePath); };
    bench::Turns turns;
    bench::Answer afterOurs, afterBare;
    for (auto _ : state) {
        try {
            // The last two callables read back and remove what their side stored, so neither side
            // meets the other's forecast.
            turns.run(ours, bare, [&] { afterOurs = s.takeNewest(); }, [&] { afterBare = s.takeNewest(); });
        } catch (const std::exception& e) {
            state.SkipWithError((std::string(e.what()) + " " + s.dialogs.texts().join(QLatin1Char('|')).toStdString()).c_str());
            return;
        }
        // One forecast row and 44 * 30 value rows make 1321. Without this check two equally
        // incomplete imports would pass as equal.
        if (afterOurs.rows != qint64(test::kForecastItems.size()) * kYears + 1) {
            state.SkipWithError("the forecast did not arrive whole");
            return;
        }
        if (!bench::SameAnswer(state, afterOurs, afterBare, "the stored forecast")) return;
        const QByteArray oursFile = fileBytes(s.file), bareFile = fileBytes(barePath);
        // Two files that could not be read would compare equal as empty arrays, hence the test for
        // emptiness.
        if (oursFile.isEmpty() || oursFile != bareFile) {
            state.SkipWithError("the two files differ");
            return;
        }
    }
    state.counters["values"] = double(test::kForecastItems.size() * kYears);
    turns.report(state);
}

}  // namespace

BENCHMARK(exportAndImport)->Unit(benchmark::kMillisecond)->Apply(bench::RunFor<3>);

int main(int argc, char** argv)
{
    // Called ahead of the setup, which creates the temporary directory and the files in it.
    bench::TemporaryFilesInMemory();
    return bench::RunBenchmarks(argc, argv, bench::App::None, [] { setup(); }, [] { dictionaries::ReleaseDtmSlwB(); });
}
