/*
 * Holds the datasets behind the forecast window and shares one instance of them among its holders.
 * The item dictionary is the master of the positions, and the positions of the amounts and
 * indicators, so moving to another item moves the details by themselves. The version list is not
 * part of that chain: its current id is handed to the positions query by followVersion, after
 * scrolling, filtering and opening. The context must be installed before the first holder acquires
 * the module, because the datasets work on the main module's connection.
 */
#include "multiyear/forecast/dtmWPF.h"

#include "core/SharedModule.h"
#include "core/mainwindow/dmMain.h"
#include "multiyear/forecast/ForecastLoad.h"

#include <stdexcept>

namespace tarvo::multiyear {

using data::DataSet;
using data::FieldDef;
using data::FieldType;

namespace {

TWpfContext g_context;
core::TSharedModule<TdtmWPF> g_module{QStringLiteral("dtmWPF")};

// This and the two helpers below turn a missing or null field into an invalid date, 0 or an empty
// text, so the status rules need no null checks.
QDate dateOf(const DataSet& ds, const char* field)
{
    const data::Field* f = ds.FindField(field);
    return f && !f->IsNull() ? f->AsDate() : QDate();
}

int intOf(const DataSet& ds, const char* field)
{
    const data::Field* f = ds.FindField(field);
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

QString textOf(const DataSet& ds, const char* field)
{
    const data::Field* f = ds.FindField(field);
    return f ? f->AsString() : QString();
}

}  // namespace

void SetWpfContext(TWpfContext context) { g_context = std::move(context); }

core::TdtmMain* WpfContextMain() { return g_context.main ? g_context.main() : nullptr; }

TdtmWPF* dtmWPF() { return g_module.get(); }

// All the datasets use the main module's connection, the same one the window's saves commit and
// roll back on.
TdtmWPF::TdtmWPF(core::TdtmMain& main)
    : qryUsers(main.DB),
      qryPB_S_WPF(main.DB),
      qryProg(main.DB),
      qryProgPoz(main.DB),
      qryProgWart(main.DB),
      qryProgWsk(main.DB),
      qryProgPozKopia(main.DB),
      qryProgWartKopia(main.DB),
      qryProgWskKopia(main.DB),
      main_(main)
{
    setupDataSets();
}

// Describes the datasets without opening any; Open must still set the parameters.
void TdtmWPF::setupDataSets()
{
    qryUsers.Name = QStringLiteral("qryUsers");
    qryUsers.SetSql(QStringLiteral("select id, userid, (imie ||' ' || nazwisko) as NAME\nfrom USER_ "));

    qryPB_S_WPF.Name = QStringLiteral("qryPB_S_WPF");
    qryPB_S_WPF.SetSql(QStringLiteral("select * from PB_S_WPF\nwhere :NOW between DATA_OD and DATA_DO\norder by KOLEJ"));

    qryProg.Name = QStringLiteral("qryProg");
    qryProg.SetSql(QStringLiteral("select * from PB_WPF_PROG\nwhere ROK=:ROK and\nID_UCHWALY=:IDUCHWALY\norder by WERSJA"));
    // Names the table and key that edits of a version are written to; the window's remarks editor
    // posts through this dataset.
    qryProg.SetUpdateTable(QStringLiteral("PB_WPF_PROG"), QStringLiteral("ID_WPF_PROG"));
    qryProg.AddField(FieldDef::calculated(QStringLiteral("C_STATUS"), FieldType::String, 30));
    qryProg.OnCalcFields = [](DataSet& ds) {
        ds.FieldByName("C_STATUS").SetValue(
            WpfStatusText(intOf(ds, "STATUS"), dateOf(ds, "DATAZATW"), dateOf(ds, "DATAWERYF")));
    };
    // The filter is read from filter_ at each record, so a new filter has no effect until the
    // dataset is refiltered.
    qryProg.OnFilterRecord = [this](DataSet& ds) {
        return WpfVersionShown(filter_, intOf(ds, "STATUS"), dateOf(ds, "DATAZATW"), dateOf(ds, "DATAWERYF"));
    };
    qryProg.SetFiltered(true);
    // The positions move first, so a listener that reads them finds those of the new version.
    qryProg.AfterScroll = [this](DataSet&) {
        followVersion();
        if (OnVersionChanged) OnVersionChanged();
    };
    qryProg.BeforeDelete = [](DataSet& ds) {
        if (ds.IsEditing()) ds.Cancel();
    };

    // Read-only details that follow a master's key field (a parameter of the same name).
    const auto detail = [](data::QueryDataSet& q, const char* name, const char* sql, DataSet& master, const char* key) {
        q.Name = QLatin1String(name);
        q.SetSql(QLatin1String(sql));
        q.SetReadOnly(true);
        q.SetMasterSource(&master, QLatin1String(key), QLatin1String(key));
    };
    // The current item's position in the current version: bound by the item and the version
    // rather than read whole and filtered.
    detail(qryProgPoz, "qryProgPoz", "select * from PB_WPF_PROG_POZ\nwhere ID_S_POZ=:ID and ID_WPF_PROG=:ID_WPF_PROG", qryPB_S_WPF,
           "ID");
    // Amounts and indicators hang on IDD, the key of the position found for the item and version.
    // Where the version has no position for the item, both are empty.
    detail(qryProgWart, "qryProgWart", "select * from PB_WPF_PROG_WART\nwhere IDD=:IDD\norder by ROK", qryProgPoz, "IDD");
    detail(qryProgWsk, "qryProgWsk", "select * from PB_WPF_PROG_WSK\nwhere IDD=:IDD", qryProgPoz, "IDD");
    // The copy side repeats the chain for the version in state 9 of the copy source, found by
    // resolution and not by version id.
    detail(qryProgPozKopia, "qryProgPozKopia",
           "select poz.IDD,poz.ID_S_POZ from PB_WPF_PROG_POZ poz, PB_WPF_PROG p\n"
           "where p.ID_WPF_PROG=poz.ID_WPF_PROG and\n"
           "p.ID_UCHWALY=:IDUCHWALY and\n"
           "p.STATUS=9 and poz.ID_S_POZ=:ID\n"
           "order by ID_S_POZ",
           qryPB_S_WPF, "ID");
    // With ROK 2015 the amounts up to 2015 come, and those of later years only where their
    // indicator row has ATTR -2. The left join keeps early amounts that have no indicator row.
    detail(qryProgWartKopia, "qryProgWartKopia",
           "select wart.* from PB_WPF_PROG_WART wart\n"
           "left join PB_WPF_PROG_WSK wsk on(wsk.IDD=wart.IDD and wsk.ROK=wart.ROK)\n"
           "where wart.IDD=:IDD and (wart.ROK<=:ROK or wsk.ATTR=-2)\n"
           "order by wart.ROK",
           qryProgPozKopia, "IDD");
    detail(qryProgWskKopia, "qryProgWskKopia", "select * from PB_WPF_PROG_WSK\nwhere IDD=:IDD", qryProgPozKopia, "IDD");
}

// Masters are opened before their details, and parameters that no master supplies are set before
// their query opens.
void TdtmWPF::Open()
{
    qryUsers.Open();
    qryPB_S_WPF.SetParam(QStringLiteral("NOW"), QDate(2011, 1, 1));
    qryPB_S_WPF.Open();

    const DataSet& lata = main_.qryLata;
    // Without a current row in the year list the main module's own year is taken.
    rok_ = lata.Active() && !lata.IsEmpty() ? textOf(lata, "ROKB").trimmed() : main_.CurrentYear();
    const DataSet& wpf = main_.qryUchwalyWPF;
    const bool hasResolution = wpf.Active() && !wpf.IsEmpty();
    idUchwaly_ = hasResolution ? intOf(wpf, "ID_UCHWALY") : 0;
    const QDate dataU = hasResolution ? dateOf(wpf, "DATA_U") : QDate();

    qryProg.SetParam(QStringLiteral("ROK"), rok_);
    // Without a resolution the parameter is NULL, which equals nothing in SQL, so the version list
    // opens empty.
    qryProg.SetParam(QStringLiteral("IDUCHWALY"), hasResolution ? QVariant(idUchwaly_) : QVariant());
    qryProg.Open();
    // Opened on a NULL version first, because followVersion does nothing while this dataset is
    // closed; the call below then moves it to the current version.
    qryProgPoz.SetParam(QStringLiteral("ID_WPF_PROG"), QVariant());
    qryProgPoz.Open();
    qryProgWart.Open();
    qryProgWsk.Open();
    followVersion();

    // The latest adopted forecast resolution of the year dated on or before the current one (the
    // current one included); the same date goes by the order within the day.
    copySource_ = 0;
    // A resolution without a date cannot be placed among the adopted ones, so it gets no copy
    // source.
    if (dataU.isValid()) {
        const QVariant id = main_.DB.scalar(
            QStringLiteral("select first 1 ID_UCHWALY from PB_UCHWALY_N where TYPSPR in ('PW','KW') and ROKB=:ROKB"
                           " and STATUS=:STATUS and DATA_U<=:DATA_U order by DATA_U desc, KOLEJ_U desc"),
            {{QStringLiteral("ROKB"), rok_}, {QStringLiteral("STATUS"), int(wsAdopted)}, {QStringLiteral("DATA_U"), dataU}});
        copySource_ = id.isNull() ? 0 : id.toInt();
    }
    if (copySource_) {
        qryProgPozKopia.SetParam(QStringLiteral("IDUCHWALY"), copySource_);
        qryProgPozKopia.Open();
        qryProgWskKopia.Open();
        qryProgWartKopia.SetParam(QStringLiteral("ROK"), rok_);
        qryProgWartKopia.Open();
    }
}

// The loaded forecast goes first, then the details before their masters, so closing a master does
// not stir an open detail.
void TdtmWPF::Close()
{
    Prognoza.reset();
    for (data::QueryDataSet* q : {&qryProgWskKopia, &qryProgWartKopia, &qryProgPozKopia, &qryProgWsk, &qryProgWart,
                                  &qryProgPoz, &qryProg, &qryPB_S_WPF, &qryUsers})
        q->Close();
}

// Hands the current version's id to the positions query, NULL when the list is empty. The query is
// reopened only when the id differs, so repeated calls for one version cost no reading.
void TdtmWPF::followVersion()
{
    if (!qryProgPoz.Active()) return;
    const QVariant version = qryProg.Active() && !qryProg.IsEmpty() ? qryProg.FieldByName("ID_WPF_PROG").Value() : QVariant();
    if (qryProgPoz.Param(QStringLiteral("ID_WPF_PROG")) == version) return;
    qryProgPoz.SetParam(QStringLiteral("ID_WPF_PROG"), version);
    qryProgPoz.Close();
    qryProgPoz.Open();
}

void TdtmWPF::SetStatusFilter(const TWpfStatusFilter& filter)
{
    filter_ = filter;
    if (qryProg.Active()) qryProg.Refilter();
    // Filtering can hide the current version and leave another one, or none, in its place.
    followVersion();
}

// Reads the rows by index and leaves the current item where it is, so the detail queries are not
// run again for each row. Ids and codes are trimmed to be compared as plain text.
std::vector<TWpfItem> TdtmWPF::Items()
{
    std::vector<TWpfItem> items;
    items.reserve(size_t(qryPB_S_WPF.RecordCount()));
    for (int i = 0; i < qryPB_S_WPF.RecordCount(); ++i) {
        const auto v = [&](const char* f) { return qryPB_S_WPF.ValueAt(i, qryPB_S_WPF.FieldByName(f).Index()); };
        TWpfItem it;
        it.id = v("ID").toString().trimmed();
        it.kolej = v("KOLEJ").toInt();
        it.kod = v("KOD").toString().trimmed();
        it.nazwa = v("NAZWA").toString();
        it.poziom = v("POZIOM").toInt();
        it.parent = v("PARENT").toInt();
        it.suma = v("SUMA").toInt();
        it.edycja = v("EDYCJA").toInt();
        it.usuwanie = v("USUWANIE").toInt();
        it.drukowanie = v("DRUKOWANIE").toInt();
        it.pokazywanie = v("POKAZYWANIE").toInt();
        it.veralg = v("VERALG").toInt();
        it.dataOd = v("DATA_OD").toDate();
        it.dataDo = v("DATA_DO").toDate();
        it.uwagi = v("UWAGI").toString();
        it.sql = v("SQL").toString();
        it.sqlJst = v("SQLJST").toString();
        it.sqlTarvo = v("SQLTARVO").toString();
        items.push_back(std::move(it));
    }
    return items;
}

// The old model is dropped before the new one is read, so a failed load leaves none. The pointer
// returned belongs to Prognoza and dies with the next load or Close; callers must release their
// grids from it beforehand.
TForecastModel* TdtmWPF::LoadCurrentVersion(long double defaultIndicator)
{
    Prognoza.reset();
    if (!qryProg.Active() || qryProg.IsEmpty()) return nullptr;
    TWpfVersion v;
    v.id = intOf(qryProg, "ID_WPF_PROG");
    v.nr = textOf(qryProg, "NR").trimmed();
    v.rokOd = textOf(qryProg, "ROK_OD").trimmed().toInt();
    v.rokDo = textOf(qryProg, "ROK_DO").trimmed().toInt();
    v.status = intOf(qryProg, "STATUS");
    v.dataZatw = dateOf(qryProg, "DATAZATW");
    Prognoza = LoadForecast(main_.DB, Items(), v, defaultIndicator);
    return Prognoza.get();
}

// The module is opened inside the callback, so a failure in Open destroys the half-opened module
// before anyone can hold it.
bool TdtmWPF::AcquireInstance()
{
    return g_module.Acquire([] {
        core::TdtmMain* main = g_context.main ? g_context.main() : nullptr;
        if (!main) throw std::runtime_error("no main data module");
        auto module = std::make_unique<TdtmWPF>(*main);
        module->Open();
        return module;
    });
}

bool TdtmWPF::ReleaseInstance()
{
    return g_module.Release([](TdtmWPF& module) { module.Close(); });
}

int TdtmWPF::UseCount() { return g_module.uses(); }

}  // namespace tarvo::multiyear
