#include "exchange/forecast/WPFImport.h"

#include "core/mainwindow/dmMain.h"
#include "exchange/wizard/ImportFilePage.h"
#include "exchange/codec/ExchangeBytes.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/KindSchema.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/mapping/ReconcileEngine.h"
#include "exchange/wizard/KindFileRead.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"

#include <QHash>
#include <vector>

namespace tarvo::exchange {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// Dates before 2000 are peers' empty dates.
QVariant approvalDate(const QVariant& v)
{
    const QDate d = v.toDate();
    return d.isValid() && d >= QDate(2000, 1, 1) ? QVariant(d) : QVariant();
}

// A date-time parameter: an empty file date is the zero date.
QVariant dateTimeOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return QDate(1899, 12, 30);
    return v.toDate().isValid() ? QVariant(v.toDate()) : QVariant(QDate(1899, 12, 30));
}

QVariant textOf(const QVariant& v) { return v.isValid() && !v.isNull() ? QVariant(v.toString()) : QVariant(QString()); }
QVariant intOf(const QVariant& v) { return v.isValid() && !v.isNull() ? QVariant(qint64(std::llround(v.toDouble()))) : QVariant(qint64(0)); }
QVariant keep(const QVariant& v) { return v.isValid() && !v.isNull() ? v : QVariant(); }

// A failed insert: the routine's text and the database's.
struct TInsertFailed {
    QString message;
};

}  // namespace

QString WPFOtherYearText(const QString& year)
{
    return s("Uwaga! Wybrany plik zawiera WPF na rok ") + year + QLatin1Char('\r') + s("Zmień rok budżetowy na zgodny z importowanym dokumentem!");
}

QString WPFForecastHoldsItemsText(const QString& nr)
{
    return s("Prognoza o numerze %1 już zawiera pozycje. Import nie został wykonany.").arg(nr);
}

TWPFImportController::TWPFImportController(core::TdtmMain& dm, core::TParamsPB& params) : dm_(dm), params_(params) {}

bool TWPFImportController::Next()
{
    switch (page_) {
    case kWPFImportIntro: page_ = kWPFImportFile; return true;
    case kWPFImportFile:
        if (!AcceptImportFile(fileName, {kWPFChooseFile, kWPFNoSuchFile, false, false}, [this](const QString& p) { return LoadImportFile(p); }))
            return false;
        page_ = kWPFImportList;
        return true;
    case kWPFImportList: page_ = kWPFImportRun; return true;
    default: return false;
    }
}

void TWPFImportController::Back()
{
    if (page_ > kWPFImportIntro && page_ < kWPFImportRun) --page_;
}

std::optional<QString> TWPFImportController::LoadImportFile(const QString& path)
{
    std::array<TExchangeTable, kWPFPgSlots> read;
    const TKindFileRead file =
        ReadImportFile(path, read, [](int slot) { return slot == kWPFPgHeader ? kWPFPgHeaderName : QLatin1String(WPFPgDataset(slot).name); },
                       {kWPFBadFormat, {}, kWPFPgHeaderName, {kKindForecast}, KindDocumentName(kKindForecast)});
    if (file.refusal) return file.refusal;
    const TExchangeTable& header = read[kWPFPgHeader];
    try {
        if (read[kWPFPgResolution].RowCount() == 0) throw TExchangeError(s("Błąd: W pliku brak uchwały!"));
        if (read[kWPFPgForecast].RowCount() == 0) throw TExchangeError(s("Błąd: W pliku brak prognozy!"));
    } catch (const TExchangeError& e) {
        return KindRefusal(kWPFBadFormat, e.message());
    }
    const QString year = header.Value(0, u"Rok_budzetowy").toString().trimmed();
    if (year != dm_.CurrentYear().trimmed()) return WPFOtherYearText(year);
    file_ = std::move(read);
    return std::nullopt;
}

void TWPFImportController::SetRights(core::TRights* rights) { rights_ = TImportRights(rights, &dm_.DB); }

TExchangeTable TWPFImportController::ForecastList() const
{
    TExchangeTable list = file_[kWPFPgForecast];
    const int f = list.FieldIndex(u"DATAZATW");
    if (f >= 0)
        for (int r = 0; r < list.RowCount(); ++r) list.SetValue(r, f, approvalDate(list.Value(r, f)));
    return list;
}

void TWPFImportController::store()
{
    db::Connection& c = dm_.DB;
    const TExchangeTable& res = file_[kWPFPgResolution];
    const TExchangeTable& prog = file_[kWPFPgForecast];
    const int fr = prog.RowCount() - 1;  // the row the list ended on
    // The resolution by its number among the year's forecast resolutions, or a new one.
    const QVariant nrU = res.Value(0, u"NR_U");
    QVariant found = c.scalar(s("SELECT FIRST 1 ID_UCHWALY FROM PB_UCHWALY_N WHERE (TYPSPR = 'PW' OR TYPSPR = 'KW') AND ROKB = :ROKB"
                                " AND NR_U = :NR_U ORDER BY ID_UCHWALY"),
                              {{s("ROKB"), dm_.CurrentYear()}, {s("NR_U"), keep(nrU)}});
    if (found.isValid() && !found.isNull()) {
        resolution_ = found.toInt();
    } else {
        if (const std::optional<QString> refused = rights_.Refusal({{}, {s("P_UchWPF")}})) throw TImportRightsRefused(*refused);
        try {
            resolution_ = c.scalar(s("INSERT INTO PB_UCHWALY_N (ID_UCHWALY, ROKB, STATUS, TYPSPR, DATAROZP, DATAZATW, UWAGI, DATA_U, NR_U, PODTYP)"
                                     " VALUES (0, :ROKB, :STATUS, :TYPSPR, :DATAROZP, :DATAZATW, :UWAGI, :DATA_U, :NR_U, :PODTYP)"
                                     " RETURNING ID_UCHWALY"),
                                   {{s("ROKB"), textOf(res.Value(0, u"ROKB"))},
                                    {s("STATUS"), intOf(res.Value(0, u"STATUS"))},
                                    {s("TYPSPR"), textOf(res.Value(0, u"TYPSPR"))},
                                    {s("DATAROZP"), dateTimeOf(res.Value(0, u"DATAROZP"))},
                                    {s("DATAZATW"), approvalDate(res.Value(0, u"DATAZATW"))},
                                    {s("UWAGI"), keep(res.Value(0, u"UWAGI"))},
                                    {s("DATA_U"), dateTimeOf(res.Value(0, u"DATA_U"))},
                                    {s("NR_U"), textOf(nrU)},
                                    {s("PODTYP"), intOf(res.Value(0, u"PODTYP"))}})
                              .toInt();
        } catch (const db::DbError& e) {
            throw TInsertFailed{kWPFForecastInsertError + e.text()};
        }
    }
    // The resolution is held to the end of the import: a second desk importing the same file waits
    // for this one (or is refused) and then finds the forecast by its number.
    c.scalar(s("SELECT ID_UCHWALY FROM PB_UCHWALY_N WHERE ID_UCHWALY = :U WITH LOCK"), {{s("U"), resolution_}});
    // The forecast by its number under the resolution, or a new one under the file's number, so
    // that the same file imported again finds it.
    const QString nr = prog.Value(fr, u"NR").toString();
    found = c.scalar(s("SELECT FIRST 1 ID_WPF_PROG FROM PB_WPF_PROG WHERE ID_UCHWALY = :U AND NR = :NR ORDER BY ID_WPF_PROG"),
                     {{s("U"), resolution_}, {s("NR"), nr}});
    if (found.isValid() && !found.isNull()) {
        forecast_ = found.toInt();
        if (c.scalar(s("SELECT COUNT(*) FROM PB_WPF_PROG_POZ WHERE ID_WPF_PROG = :F"), {{s("F"), forecast_}}).toInt() > 0)
            throw TInsertFailed{WPFForecastHoldsItemsText(nr.trimmed())};
    } else {
        try {
            forecast_ = c.scalar(s("INSERT INTO PB_WPF_PROG (ID_WPF_PROG, NR, ROK, ROK_OD, ROK_DO, STATUS, WERSJA, DATAZATW, ID_UCHWALY, UWAGI,"
                                   " DATAROZP) VALUES (0, :NR, :ROK, :ROK_OD, :ROK_DO, :STATUS, :WERSJA, :DATAZATW, :ID_UCHWALY, :UWAGI, :DATAROZP)"
                                   " RETURNING ID_WPF_PROG"),
                                 {{s("NR"), nr.trimmed().isEmpty() ? QVariant() : QVariant(nr)},
                                  {s("ROK"), textOf(prog.Value(fr, u"ROK"))},
                                  {s("ROK_OD"), textOf(prog.Value(fr, u"ROK_OD"))},
                                  {s("ROK_DO"), textOf(prog.Value(fr, u"ROK_DO"))},
                                  {s("STATUS"), intOf(prog.Value(fr, u"STATUS"))},
                                  {s("WERSJA"), intOf(prog.Value(fr, u"WERSJA"))},
                                  {s("DATAZATW"), approvalDate(prog.Value(fr, u"DATAZATW"))},
                                  {s("ID_UCHWALY"), resolution_},
                                  {s("UWAGI"), keep(prog.Value(fr, u"UWAGI"))},
                                  {s("DATAROZP"), dateTimeOf(prog.Value(fr, u"DATAROZP"))}})
                            .toInt();
        } catch (const db::DbError& e) {
            throw TInsertFailed{kWPFForecastInsertError + e.text()};
        }
    }
    // Items in file order, each followed by the values that name it.
    const TExchangeTable& items = file_[kWPFPgItems];
    const TExchangeTable& values = file_[kWPFPgValues];
    const int iIdd = items.FieldIndex(u"IDD"), iKod = items.FieldIndex(u"ID_S_POZ"), iNazwa = items.FieldIndex(u"NAZWA");
    const int vIdd = values.FieldIndex(u"IDD"), vRok = values.FieldIndex(u"ROK"), vWart = values.FieldIndex(u"WARTOSC");
    db::Statement item(c, s("INSERT INTO PB_WPF_PROG_POZ (IDD, ID_WPF_PROG, ID_S_POZ, NAZWA) VALUES (0, :ID_WPF_PROG, :ID_S_POZ, :NAZWA) RETURNING IDD"));
    db::Statement value(c, s("INSERT INTO PB_WPF_PROG_WART (IDD_W, IDD, ROK, WARTOSC) VALUES (0, :IDD, :ROK, :WARTOSC)"));
    // The value rows of each file item, in file order; a row naming no item is never stored.
    QHash<qint64, std::vector<int>> valuesOf;
    for (int v = 0; v < values.RowCount(); ++v)
        if (!values.IsNull(v, vIdd)) valuesOf[values.Value(v, vIdd).toLongLong()].push_back(v);
    for (int r = 0; r < items.RowCount(); ++r) {
        qint64 idd = 0;
        try {
            item.bindAll({{s("ID_WPF_PROG"), forecast_}, {s("ID_S_POZ"), textOf(items.Value(r, iKod))}, {s("NAZWA"), textOf(items.Value(r, iNazwa))}});
            item.execute();
            item.next();
            idd = item.intValue(0);
            item.close();
        } catch (const db::DbError& e) {
            throw TInsertFailed{kWPFItemInsertError + e.text()};
        }
        if (items.IsNull(r, iIdd)) continue;
        const auto own = valuesOf.constFind(items.Value(r, iIdd).toLongLong());
        if (own == valuesOf.cend()) continue;
        for (const int v : *own) {
            try {
                const QVariant w = values.Value(v, vWart);
                value.bindAll({{s("IDD"), idd}, {s("ROK"), textOf(values.Value(v, vRok))},
                               {s("WARTOSC"), w.isValid() && !w.isNull() ? QVariant(w.toDouble()) : QVariant(0.0)}});
                value.execute();
            } catch (const db::DbError& e) {
                throw TInsertFailed{kWPFValueInsertError + e.text()};
            }
        }
    }
}

QString TWPFImportController::ImportForecast()
{
    page_ = kWPFImportRun;
    resolution_ = forecast_ = 0;
    TImportTransaction tx(dm_.DB);
    // The wizard is modal: what the main connection holds here is its reading, ended so that the
    // import's writes are a transaction of their own.
    if (dm_.DB.inTransaction()) dm_.DB.commit();
    if (!tx.Begin()) {
        ui::dialogs().warning(s("Nie można rozpocząć importu: trwa inna operacja na bazie danych."));
        return kWPFImportFailed;
    }
    try {
        if (const std::optional<QString> refused = rights_.Refusal({{}, {s("K_ImpWPF"), s("P_ProzyWPF")}}))
            throw TImportRightsRefused(*refused);
        store();
        tx.Commit();
        return kWPFImported;
    } catch (const TInsertFailed& e) {
        tx.Rollback();
        ui::dialogs().error(e.message);
    } catch (const TImportRightsRefused& e) {
        tx.Rollback();
        ui::dialogs().error(e.message());
    } catch (const db::DbError& e) {
        tx.Rollback();
        ui::dialogs().error(e.is(db::ErrorKind::LockConflict) ? db::kLockConflictMessage : e.text());
    } catch (const std::exception& e) {
        tx.Rollback();
        ui::dialogs().error(QString::fromStdString(e.what()));
    }
    resolution_ = forecast_ = 0;
    return kWPFImportFailed;
}

}  // namespace tarvo::exchange
