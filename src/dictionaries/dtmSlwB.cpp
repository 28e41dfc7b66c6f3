/*
 * Wires some forty datasets over one shared connection, for units, tasks, programmes and small
 * dictionaries, with the edit rules of units, unit types, programmes and group memberships. A
 * shared holder builds the module through a factory. The constructor gives the datasets their SQL,
 * hooks and filters without opening any; Create then opens the basic ones and fills two label
 * tables, and Destroy closes the listed datasets. Edits run through hooks that throw data::Abort
 * to stop a step after a message. The working year and the user's unit rights decide which units
 * pass the list's filter, so a change in either calls for a new filter pass.
 */
#include "dictionaries/dtmSlwB.h"

#include "core/SharedModule.h"
#include "core/SqlRoutines.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/EditProtocol.h"
#include "dictionaries/groups/GrupyPar.h"
#include "dictionaries/groups/GrupyZ.h"
#include "dictionaries/tasks/ZadaniaRules.h"
#include "platform/ui/DialogService.h"

#include <QCursor>
#include <QGuiApplication>
#include <QtDebug>
#include <memory>

namespace tarvo::dictionaries {

using data::FieldDef;
using data::FieldType;

namespace {


const QString kUnitKodEmpty = QStringLiteral("Kod jednostki nie może być pusty!");
const QString kUnitTypeMissing = QStringLiteral("Należy wybrać typ jednostki!");
const QString kTypeKodMissing = QStringLiteral("Kod musi zostac podany!");
const QString kTypeInUse = QStringLiteral("Nie można usunąć typu jednostki, który jest przypisany do jednostek.");
const QString kProgrammeDates = QStringLiteral("Należy uzupełnić pola z datami rozpoczęcia i zakończenia programu WPI.");
// A programme ending before it starts would be listed in no year, so nobody could mend it.
const QString kProgrammeDatesReversed = QStringLiteral("Data od nie może być późniejsza niż data do!");
// Shown by AssignTerritorialCodes when PARAMS returns no row; no unit has been touched at that
// point.
const QString kNoParams = QStringLiteral(
    "Brak danych jednostki samorządu terytorialnego (tabela PARAMS) - kodów nie przypisano.");
const QString kFullDeleteRight = QStringLiteral("Brak uprawnień do kasowania jednostek.");
const QString kFullDeleteRefused = QStringLiteral(
    "Nie można skasować jednostki, dla której istnieją wnioski, harmonogramy, zapotrzebowania lub przewidywane wykonanie.");
const QString kFullDeleteSuperiorRefused = QStringLiteral(
    "Nie można skasować jednostki, która jest jednostką nadrzędną innych jednostek lub ma limity WPF.");
// Ends with a line break because FullDeleteUnit appends the database's own error text to it.
const QString kFullDeleteFailed = QStringLiteral("Kasowanie jednostki nie powiodło się, niczego nie usunięto.\n");

// Labels of the unit-type columns RODZAJ and BUDZET.
const QStringList kRodzajeJ = {QStringLiteral("wewnętrzna/organizacyjna"), QStringLiteral("zewnętrzna")};
// In this list and the one above, the position is the stored code: BUDZET 0 reads "budżetowa" and
// 1 "pozabudżetowa". Create numbers the rows of memTypyJ and memKatJ by the same positions, so
// reordering a list would relabel the types already stored.
const QStringList kKategorieJ = {QStringLiteral("budżetowa"), QStringLiteral("pozabudżetowa")};

// The unit's own territorial codes and REGON come from the local government's register row.
const QStringList kTerritorialCodes = {QStringLiteral("WK"), QStringLiteral("PK"), QStringLiteral("GK"),
                                       QStringLiteral("GT"), QStringLiteral("PT")};

// Rows that keep a unit: a unit named by any of them is not deleted through the list.
const QString kUnitInUse = QStringLiteral(
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM PB_BUDZET_J WHERE ID_JB = :ID)"
    " OR EXISTS (SELECT 1 FROM PB_ZADANIA WHERE ID_JB = :ID)"
    " OR EXISTS (SELECT 1 FROM PB_WNIOSEK_J WHERE ID_JB = :ID)"
    " OR EXISTS (SELECT 1 FROM PB_WNIOSKI WHERE ID_JB = :ID)"
    " OR EXISTS (SELECT 1 FROM PB_WNIOSKI_WPI WHERE ID_JB = :ID)"
    " OR EXISTS (SELECT 1 FROM PB_HARMONOGRAMY WHERE ID_JB = :ID)"
    " OR EXISTS (SELECT 1 FROM PB_ZAPOTRZEB WHERE ID_JB = :ID)"
    " OR EXISTS (SELECT 1 FROM PB_PWYK_J WHERE ID_JB = :ID)"
    " OR EXISTS (SELECT 1 FROM USER_ WHERE ID_JEDN = :ID)"
    // The multi-year limits are kept by superior unit, and a unit's superior joins it to the
    // organ's prints by superior: a unit gone would drop those rows from their totals.
    " OR EXISTS (SELECT 1 FROM PB_LIMITY_WPF_JB WHERE ID_JB = :ID)"
    " OR EXISTS (SELECT 1 FROM PB_LIMITY_WPF_TYP WHERE ID_JB = :ID)"
    " OR EXISTS (SELECT 1 FROM PB_S_JB WHERE ID_PARENT = :ID AND ID_JB <> :ID)"
    " THEN 1 ELSE 0 END AS wartosc FROM RDB$DATABASE");

// Documents that the full delete does not take with the unit.
const QString kUnitHasDocuments = QStringLiteral(
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM PB_WNIOSEK_J WHERE ID_JB = :ID)"
    " OR EXISTS (SELECT 1 FROM PB_WNIOSKI WHERE ID_JB = :ID)"
    " OR EXISTS (SELECT 1 FROM PB_WNIOSKI_WPI WHERE ID_JB = :ID)"
    " OR EXISTS (SELECT 1 FROM PB_HARMONOGRAMY WHERE ID_JB = :ID)"
    " OR EXISTS (SELECT 1 FROM PB_ZAPOTRZEB WHERE ID_JB = :ID)"
    " OR EXISTS (SELECT 1 FROM PB_PWYK_J WHERE ID_JB = :ID)"
    " THEN 1 ELSE 0 END AS wartosc FROM RDB$DATABASE");
// What the full delete does not take either: other units under it and its multi-year limits.
const QString kUnitIsSuperior = QStringLiteral(
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM PB_S_JB WHERE ID_PARENT = :ID AND ID_JB <> :ID)"
    " OR EXISTS (SELECT 1 FROM PB_LIMITY_WPF_JB WHERE ID_JB = :ID)"
    " OR EXISTS (SELECT 1 FROM PB_LIMITY_WPF_TYP WHERE ID_JB = :ID)"
    " THEN 1 ELSE 0 END AS wartosc FROM RDB$DATABASE");

// The full delete, in its order: the unit's tasks with their rows, its organ links, its plan
// versions with their positions and remarks, its organ name and the unit itself.
const QStringList kFullDeleteSteps = {
    QStringLiteral("DELETE FROM PB_GRUPY_Z WHERE ID_ZADANIA IN (SELECT ID_ZADANIA FROM PB_ZADANIA WHERE ID_JB = :ID)"),
    QStringLiteral("DELETE FROM PB_ZADANIA_K WHERE ID_ZADANIA IN (SELECT ID_ZADANIA FROM PB_ZADANIA WHERE ID_JB = :ID)"),
    QStringLiteral("DELETE FROM PB_ZADANIA_R WHERE ID_ZADANIA IN (SELECT ID_ZADANIA FROM PB_ZADANIA WHERE ID_JB = :ID)"),
    QStringLiteral("DELETE FROM PB_ZADANIA WHERE ID_JB = :ID"),
    QStringLiteral("DELETE FROM PB_BUDZET_O_J WHERE ID_JB = :ID"),
    QStringLiteral("DELETE FROM PB_UWAGI WHERE KOD LIKE '%B' AND IDSPRAW IN (SELECT IDSPRAW FROM PB_BUDZET_J WHERE ID_JB = :ID)"),
    QStringLiteral("DELETE FROM PB_BUDZET_J_POZ WHERE IDSPRAW IN (SELECT IDSPRAW FROM PB_BUDZET_J WHERE ID_JB = :ID)"),
    QStringLiteral("DELETE FROM PB_BUDZET_J WHERE ID_JB = :ID"),
    QStringLiteral("DELETE FROM PB_S_JO WHERE ID_JB = :ID"),
    QStringLiteral("DELETE FROM PB_S_JB WHERE ID_JB = :ID"),
};

// Callbacks that supply the main data module and the rights object. They are called when the
// factory runs, not when the context is set.
TSlwBContext g_context;
core::TSharedModule<TdtmSlwB> g_module{QStringLiteral("dtmSlwB")};

// The year of a date field, with ifNull standing in for an empty one. A value that is not null but
// cannot be read as a date gives 0, the year of an invalid QDate.
int yearOf(const QVariant& v, int ifNull) { return v.isNull() ? ifNull : v.toDate().year(); }

}  // namespace

// Has to run before a module is built: without a main callback the factory throws. The rights
// callback may be left out, and the module then works with a null rights pointer.
void SetDtmSlwBContext(TSlwBContext context) { g_context = std::move(context); }

TdtmSlwB* dtmSlwB() { return g_module.get(); }
int DtmSlwBUseCount() { return g_module.uses(); }

bool AcquireDtmSlwB()
{
    // The factory calls Create before handing the module over, so an exception while the first
    // datasets open leaves no half-opened module behind: the unique_ptr destroys it on the way
    // out.
    return g_module.Acquire([] {
        core::TdtmMain* main = g_context.main ? g_context.main() : nullptr;
        if (!main) throw std::runtime_error("no main data module");
        // With null rights the module still works, but readUnitRights falls back to rlNone and
        // rightLevelIs answers false, so FullDeleteUnit refuses.
        auto module = std::make_unique<TdtmSlwB>(*main, g_context.rights ? g_context.rights() : nullptr);
        module->Create();
        return module;
    });
}

bool ReleaseDtmSlwB()
{
    // Destroy refreshes a dataset of the main data module, so the main module must still be alive
    // when the last user releases this one.
    return g_module.Release([](TdtmSlwB& module) { module.Destroy(); });
}

// ---- the module ----------------------------------------------------------------------------

TdtmSlwB::TdtmSlwB(core::TdtmMain& main, core::TRights* rights) : db_(main.DB), main_(main), rights_(rights)
{
    setupDataSets();
}

TdtmSlwB::~TdtmSlwB() = default;

db::Connection& TdtmSlwB::DB() const { return db_; }

void TdtmSlwB::setupDataSets()
{
    struct Def {
        data::QueryDataSet* ds;
        const char* name;
        QString sql;
    };
    // The datasets are members and the table holds only pointers to them, so it can go once the
    // loop below has run. TestQuery and qryRob get an empty text and need SQL before they can be
    // opened.
    const std::vector<Def> defs = {
        {&qryLataB, "qryLataB", QStringLiteral("SELECT * FROM PB_LATA ORDER BY ROKB")},
        {&qryJB, "qryJB", QStringLiteral("SELECT * FROM PB_S_JB")},
        {&tblJB, "tblJB", QStringLiteral("SELECT * FROM PB_S_JB ORDER BY KOD_JB")},
        {&qryJO, "qryJO", QStringLiteral("SELECT ID_JB, NAZWA FROM PB_S_JO ORDER BY ID_JB")},
        {&tblTypyJB, "tblTypyJB", QStringLiteral("SELECT * FROM PB_S_JB_TYPY ORDER BY TYP_JB")},
        {&qryS_JSTWyk, "qryS_JSTWyk",
         QStringLiteral("SELECT ID_JST, WK, PK, GK, GT, PT, REGON, NAZWA, DATA_ZAK FROM S_JSTWYK WHERE DATA_ZAK > :DATA_ZAK"
                        " ORDER BY NAZWA")},
        {&qryParams, "qryParams", QStringLiteral("SELECT IDJST, TYPJST, NAZWA, REGON, WK, PK, GK, GT, PT FROM PARAMS")},
        {&qryPB_ZADANIA_GL, "qryPB_ZADANIA_GL",
         QStringLiteral("SELECT Z.*, J.KOD_JB FROM PB_ZADANIA Z JOIN PB_S_JB J ON J.ID_JB = Z.ID_JB ORDER BY J.KOD_JB, Z.KOD_Z")},
        {&qryPB_ZADANIA, "qryPB_ZADANIA",
         QStringLiteral("SELECT * FROM PB_ZADANIA_R WHERE ID_ZADANIA = :ID_ZADANIA AND ROK = :ROK")},
        {&qryPB_ZADANIA_K, "qryPB_ZADANIA_K",
         QStringLiteral("SELECT * FROM PB_ZADANIA_K WHERE ROKB = :ROKB AND ID_ZADANIA = :ID_ZADANIA ORDER BY ROK, IDD")},
        {&qryPB_ZADANIA_Kr, "qryPB_ZADANIA_Kr",
         QStringLiteral("SELECT * FROM PB_ZADANIA_K WHERE ROKB = :ROKB AND ROK = :ROKB AND ID_ZADANIA = :ID_ZADANIA ORDER BY IDD")},
        {&qryPB_ZADANIA_LUK, "qryPB_ZADANIA_LUK",
         QStringLiteral("SELECT * FROM PB_ZADANIA WHERE ID_ZADANIA = :ID_ZADANIA AND ID_ZHIST = :ID_ZHIST")},
        {&qryZ0, "qryZ0",
         QStringLiteral("SELECT ID_ZADANIA, COUNT(*) ZAPISY FROM PB_BUDZET_J_POZ WHERE ID_ZADANIA > 0 GROUP BY ID_ZADANIA")},
        {&qryZADANIA_PARENT, "qryZADANIA_PARENT", QStringLiteral("SELECT * FROM PB_ZADANIA ORDER BY KOD_Z")},
        {&qryZADANIA_POD, "qryZADANIA_POD",
         QStringLiteral("SELECT * FROM PB_ZADANIA WHERE ZAD_PARENT = :ID_ZADANIA ORDER BY KOD_Z")},
        {&qryPB_SL_ZADANIA, "qryPB_SL_ZADANIA",
         QStringLiteral("SELECT * FROM PB_ZADANIA WHERE :DATA_U BETWEEN DATAH_OD AND DATAH_DO AND ID_UCHWALY >= 0 ORDER BY KOD_Z")},
        {&qryPB_S_TYPY_WPF, "qryPB_S_TYPY_WPF",
         QStringLiteral("SELECT * FROM PB_S_TYPY_WPF WHERE :NOW BETWEEN DATA_OD AND DATA_DO")},
        {&qryPB_PROGRAMY_WPI, "qryPB_PROGRAMY_WPI", QStringLiteral("SELECT * FROM PB_S_PROGRAMY_WPI")},
        {&qryProjektyUE, "qryProjektyUE", QStringLiteral("SELECT * FROM PB_ZADANIA_UE ORDER BY KOD")},
        {&qryPB_S_GRUPYZ, "qryPB_S_GRUPYZ", QStringLiteral("SELECT * FROM PB_S_GRUPYZ ORDER BY KOD")},
        {&qryPB_GRUPYZ, "qryPB_GRUPYZ",
         QStringLiteral("SELECT G.ID_ZADANIA, G.ID_GRZ, G.DATA_OD, G.DATA_DO, Z.KOD_Z, Z.NAZWA FROM PB_GRUPY_Z G"
                        " JOIN PB_ZADANIA Z ON Z.ID_ZADANIA = G.ID_ZADANIA AND CURRENT_DATE BETWEEN Z.DATAH_OD AND Z.DATAH_DO"
                        " WHERE G.ID_GRZ = :ID_GRZ ORDER BY Z.KOD_Z")},
        {&qryPB_GRZ, "qryPB_GRZ",
         QStringLiteral("SELECT G.ID_ZADANIA, G.ID_GRZ, G.DATA_OD, G.DATA_DO, S.KOD, S.NAZWA FROM PB_S_GRUPYZ S"
                        " JOIN PB_GRUPY_Z G ON G.ID_GRZ = S.ID_GRZ WHERE G.ID_ZADANIA = :ID_ZADANIA ORDER BY S.KOD")},
        {&qryPB_SL_GRZ, "qryPB_SL_GRZ", QStringLiteral("SELECT * FROM PB_S_GRUPYZ WHERE TYP_GR <> 1 ORDER BY KOD")},
        {&tblS_GrupyZ, "tblS_GrupyZ", QStringLiteral("SELECT * FROM PB_S_GRUPYZ ORDER BY KOD")},
        {&qryDecyd, "qryDecyd", QStringLiteral("SELECT * FROM PB_DECYDENCI ORDER BY KOD")},
        {&qryZrFin, "qryZrFin", QStringLiteral("SELECT * FROM PB_S_ZRFIN ORDER BY KOD_ZRFIN")},
        {&qryTypyZrFin, "qryTypyZrFin", QStringLiteral("SELECT * FROM PB_S_TYPY_ZRFIN ORDER BY KOD")},
        {&qryKontr, "qryKontr", QStringLiteral("SELECT * FROM PB_S_KONTR ORDER BY KOD_KONTR")},
        {&tblTypyKontr, "tblTypyKontr", QStringLiteral("SELECT * FROM PB_S_KONTR_TYPY ORDER BY TYP_KONTR")},
        {&qryPB_S_GRUPY_PAR, "qryPB_S_GRUPY_PAR", QStringLiteral("SELECT * FROM PB_S_GRUPY_PAR ORDER BY KOD_GRPAR")},
        {&qryPB_GRUPY_PAR, "qryPB_GRUPY_PAR", QStringLiteral("SELECT * FROM PB_GRUPY_PAR WHERE ID_GRPAR = :ID_GRPAR ORDER BY PAR")},
        {&qryPar, "qryPar", QStringLiteral("SELECT * FROM S_PARW ORDER BY PAR")},
        {&qryUPB_S_GRUPY_PAR, "qryUPB_S_GRUPY_PAR", QStringLiteral("SELECT * FROM PB_S_GRUPY_PAR ORDER BY KOD_GRPAR")},
        {&qryPB_S_GRUPYP, "qryPB_S_GRUPYP", QStringLiteral("SELECT * FROM PB_S_GRUPY_PAR_X WHERE RODZAJ = 0 ORDER BY KOD_GRPAR")},
        {&tblS_GrupyP, "tblS_GrupyP", QStringLiteral("SELECT * FROM PB_S_GRUPY_PAR_X ORDER BY KOD_GRPAR")},
        {&qryPB_SL_PARAGRAFY, "qryPB_SL_PARAGRAFY", QStringLiteral("SELECT * FROM S_PARW ORDER BY PAR")},
        {&qryPB_GRUPY_P, "qryPB_GRUPY_P", QStringLiteral("SELECT * FROM PB_GRUPY_PAR ORDER BY PAR")},
        {&TestQuery, "TestQuery", QString()},
        {&qryRob, "qryRob", QString()},
    };
    for (const Def& d : defs) {
        d.ds->Name = QLatin1String(d.name);
        d.ds->SetSql(d.sql);
        // These defaults go on before the edit bindings below. Running this loop after them would
        // put the bound datasets back to read-only and replace any post error handler set there.
        d.ds->SetReadOnly(true);
        d.ds->OnPostError = MapWriteError;
    }

    // Parameters that come from elsewhere when the dataset opens.
    qryS_JSTWyk.SetParam(QStringLiteral("DATA_ZAK"), QDate(2005, 1, 1));
    // The date is read from the current resolution at each open, so moving to another resolution
    // shows here only after a reopen. With no resolution at hand the parameter stays null, the
    // BETWEEN test is not true for any row, and the list comes out empty.
    qryPB_SL_ZADANIA.BeforeOpen = [this](data::DataSet&) {
        data::DataSet& u = main_.qryUchwaly;
        QVariant dataU;
        if (u.Active() && !u.IsEmpty()) dataU = u.FieldByName(QStringLiteral("DATA_U")).Value();
        qryPB_SL_ZADANIA.SetParam(QStringLiteral("DATA_U"), dataU);
    };
    // Today is taken at each open rather than once at setup; OpenQryZadania closes and reopens
    // this dataset, which brings the date up to the current day.
    qryPB_S_TYPY_WPF.BeforeOpen = [this](data::DataSet&) { qryPB_S_TYPY_WPF.SetParam(QStringLiteral("NOW"), QDate::currentDate()); };
    for (data::QueryDataSet* costs : {&qryPB_ZADANIA_K, &qryPB_ZADANIA_Kr}) {
        // The two cost queries get their parameters from two sides: ROKB from the working year at
        // open, ID_ZADANIA from the current task through the master link. The pointer costs is
        // captured by value because the loop variable is gone by the time the handler runs.
        costs->BeforeOpen = [this, costs](data::DataSet&) { costs->SetParam(QStringLiteral("ROKB"), main_.CurrentYear()); };
        costs->SetMasterSource(&qryPB_ZADANIA_GL, QStringLiteral("ID_ZADANIA"), QStringLiteral("ID_ZADANIA"));
    }
    // The link supplies only ID_ZADANIA. The other parameter, ROK, is set in OpenQryZadania before
    // the dataset opens.
    qryPB_ZADANIA.SetMasterSource(&qryPB_ZADANIA_GL, QStringLiteral("ID_ZADANIA"), QStringLiteral("ID_ZADANIA"));
    // The two field lists are paired by position. Both keys are needed because this query picks
    // one ID_ZHIST row of a task, where ID_ZADANIA alone could match several.
    qryPB_ZADANIA_LUK.SetMasterSource(&qryPB_ZADANIA_GL, QStringLiteral("ID_ZADANIA;ID_ZHIST"), QStringLiteral("ID_ZADANIA;ID_ZHIST"));
    qryPB_GRUPYZ.SetMasterSource(&qryPB_S_GRUPYZ, QStringLiteral("ID_GRZ"), QStringLiteral("ID_GRZ"));

    // The edit protocol, one row per dataset.
    const QString costKey = QStringLiteral("ID_ZADANIA;ROKB;ROK;ID_ZF;IDD;ID_UCHWALY");
    // Sets a column to its own value: no data changes, but the rows are written and so held by the
    // transaction. The condition names the task alone, so all of the task's memberships are held,
    // not just the one being edited.
    const QString membershipLock = QStringLiteral("UPDATE PB_GRUPY_Z SET ID_ZADANIA = ID_ZADANIA WHERE ID_ZADANIA = :ID_ZADANIA");
    BindEditProtocol(qryJO, {QStringLiteral("PB_S_JO"), QStringLiteral("ID_JB"), {}, true, {}, false, false});
    BindEditProtocol(qryPB_ZADANIA_GL, {QStringLiteral("PB_ZADANIA"), QStringLiteral("ID_ZADANIA;ID_ZHIST"),
                                        QStringLiteral("ID_ZADANIA"), true, {}, false, true});
    BindEditProtocol(qryPB_ZADANIA, {QStringLiteral("PB_ZADANIA_R"), QStringLiteral("ID_ZADANIA;ROK"), {}, true, {}, false, true});
    BindEditProtocol(qryPB_ZADANIA_K, {QStringLiteral("PB_ZADANIA_K"), costKey, {}, true, {}, false, true});
    BindEditProtocol(qryPB_ZADANIA_Kr, {QStringLiteral("PB_ZADANIA_K"), costKey, {}, true, {}, false, true});
    // A membership holds from DATA_OD to DATA_DO.
    TEditHooks membership;
    // The same hook serves both views of PB_GRUPY_Z, tasks of a group and groups of a task, so a
    // period refused in one is refused in the other.
    membership.beforePost = [](data::DataSet& d) { RefuseReversedPeriod(d); };
    BindEditProtocol(qryPB_GRUPYZ, {QStringLiteral("PB_GRUPY_Z"), QStringLiteral("ID_ZADANIA;ID_GRZ"), {}, true, membershipLock, true, true},
                     membership);
    BindEditProtocol(qryPB_GRZ, {QStringLiteral("PB_GRUPY_Z"), QStringLiteral("ID_ZADANIA;ID_GRZ"), {}, true, membershipLock, true, true},
                     membership);
    BindEditProtocol(tblS_GrupyZ, {QStringLiteral("PB_S_GRUPYZ"), QStringLiteral("ID_GRZ"), QStringLiteral("ID_GRZ"), true, {}, true, true});

    // LU_TYP shows KOD of the type whose ID_TYP matches. Create opens qryTypyZrFin ahead of
    // qryZrFin, so the lookup has its rows when the sources are read.
    qryZrFin.AddField(FieldDef::lookup(QStringLiteral("LU_TYP"), FieldType::String, 10, &qryTypyZrFin, QStringLiteral("ID_TYP"),
                                       QStringLiteral("ID_TYP"), QStringLiteral("KOD")));
    // Keeps only groups with TYP_GR 1, while qryPB_SL_GRZ selects those with a TYP_GR other than
    // 1, so no group appears in both lists.
    tblS_GrupyZ.OnFilterRecord = [](data::DataSet& d) { return d.FieldByName(QStringLiteral("TYP_GR")).AsInteger() == 1; };
    tblS_GrupyZ.SetFiltered(true);

    for (data::MemTable* m : {&memTypyJ, &memKatJ}) {
        m->AddField(FieldDef::data(QStringLiteral("ID_TYP"), FieldType::Integer));
        m->AddField(FieldDef::data(QStringLiteral("TYP_J"), FieldType::String, 40));
    }
    memTypyJ.Name = QStringLiteral("memTypyJ");
    memKatJ.Name = QStringLiteral("memKatJ");

    // The helpers come last because they build on datasets that already have their names, SQL and
    // defaults.
    setupUnits();
    setupProgrammes();
    setupSmallDictionaries();
    SetupGrupyP(*this);
    SetupTaskRegister(*this);
    SetupGrupyZ(*this);
}

void TdtmSlwB::setupProgrammes()
{
    TEditHooks programmes;
    programmes.beforePost = [](data::DataSet& d) {
        // Both dates are required because the filter below reads an empty one as 1899. A programme
        // from 2025 with no end would need a working year of 1899 or earlier and would vanish from
        // the list once saved.
        if (d.FieldByName(QStringLiteral("DATA_OD")).IsNull() || d.FieldByName(QStringLiteral("DATA_DO")).IsNull()) {
            ui::dialogs().warning(kProgrammeDates);
            throw data::Abort();
        }
        RefuseReversedPeriod(d, kProgrammeDatesReversed, "DATA_OD", "DATA_DO", true);
    };
    BindEditProtocol(qryPB_PROGRAMY_WPI,
                     {QStringLiteral("PB_S_PROGRAMY_WPI"), QStringLiteral("ID_PROG"), QStringLiteral("ID_PROG"), true, {}, false, true},
                     programmes);
    // A programme is listed in the years its period covers.
    qryPB_PROGRAMY_WPI.OnFilterRecord = [this](data::DataSet& d) {
        data::DataSet& years = main_.qryLata;
        // With no current year row nothing is listed, rather than every programme.
        if (!years.Active() || years.IsEmpty()) return false;
        // Text that is not a whole number gives 0, which lies before any real start year, so no
        // programme passes.
        const int year = years.FieldByName(QStringLiteral("ROKB")).AsString().trimmed().toInt();
        // Whole calendar years are compared, both ends included: a programme from 31 December 2024
        // to 1 January 2026 is listed in 2024, 2025 and 2026.
        return yearOf(d.FieldByName(QStringLiteral("DATA_OD")).Value(), 1899) <= year &&
               year <= yearOf(d.FieldByName(QStringLiteral("DATA_DO")).Value(), 1899);
    };
    qryPB_PROGRAMY_WPI.SetFiltered(true);
}

void TdtmSlwB::setupUnits()
{
    TEditHooks units;
    // A unit's path through these hooks: defaults on insert, checks before the post, the parent
    // repair once the row is committed, and the in-use check before a delete. The binding below
    // takes the hooks, so they must be filled in first.
    units.afterInsert = [this](data::DataSet& d) { unitDefaults(d); };
    units.beforePost = [this](data::DataSet& d) { checkUnitBeforePost(d); };
    units.afterCommit = [this](data::DataSet& d) { repairParents(d); };
    units.beforeDelete = [this](data::DataSet& d) { checkUnitBeforeDelete(d); };
    BindEditProtocol(qryJB, {QStringLiteral("PB_S_JB"), QStringLiteral("ID_JB"), QStringLiteral("ID_JB"), true, {}, false, false},
                     units);
    qryJB.BeforeInsert = [this](data::DataSet&) {
        if (FocusUnitCode) FocusUnitCode();
    };
    // Codes are typed in upper case.
    qryJB.AfterOpen = [](data::DataSet& d) {
        d.FieldByName(QStringLiteral("KOD_JB")).OnSetText = [](data::Field& f, const QString& text) { f.SetAsString(text.toUpper()); };
        // The labels hold Polish letters and are decoded as UTF-8; the field names are plain
        // ASCII, so Latin-1 is enough for them.
        for (const auto& [field, label] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"KOD_JB", "Kod"}, {"SKROT", "Skrót"}, {"NAZWA", "Nazwa"}, {"TYP_JB", "Typ"}, {"DPOCZ", "Utworzona"}, {"DKON", "Zlikwidowana"}})
            d.FieldByName(QLatin1String(field)).Def().displayLabel = QString::fromUtf8(label);
        // Ordered here rather than by the server: sorting every wide row there costs more than
        // the fetch itself.
        if (d.SortFields().isEmpty()) d.SortBy(QStringLiteral("KOD_JB"));
    };
    qryJB.BeforeOpen = [this, prepare = qryJB.BeforeOpen](data::DataSet& d) {
        // The handler found on the dataset when this one was assigned runs first; assigning
        // without calling it would silently drop it.
        if (prepare) prepare(d);
        // Reopening the list picks up changed rights. When the list is not limited to the user's
        // units, the read is skipped.
        if (userUnitsOnly_) readUnitRights();
    };
    // The filter depends on the working year and on userUnitsOnly_, neither of which the dataset
    // watches. After a change the rows must be tested again, through RefilterUnits or
    // SetUserUnitsOnly.
    qryJB.OnFilterRecord = [this](data::DataSet& d) { return unitPasses(d); };
    qryJB.SetFiltered(true);
    tblJB.Name = QStringLiteral("tblJB");

    TEditHooks types;
    types.beforePost = [](data::DataSet& d) {
        // Trimmed first, so a code made of spaces counts as missing.
        if (d.FieldByName(QStringLiteral("TYP_JB")).AsString().trimmed().isEmpty()) {
            ui::dialogs().warning(kTypeKodMissing);
            throw data::Abort();
        }
    };
    types.beforeDelete = [this](data::DataSet& d) {
        // The delete goes on only on a confirmed count of zero. A query that fails also gives
        // false, so a type is kept when its use could not be checked.
        if (!countIsZero(QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_S_JB WHERE TYP_JB = :T"),
                         {{QStringLiteral("T"), d.FieldByName(QStringLiteral("TYP_JB")).Value()}}, kTypeInUse))
            throw data::Abort();
    };
    BindEditProtocol(tblTypyJB, {QStringLiteral("PB_S_JB_TYPY"), QStringLiteral("TYP_JB"), {}, false, {}, false, false}, types);
    // A field left empty is named as the form names it.
    tblTypyJB.AfterOpen = [after = tblTypyJB.AfterOpen](data::DataSet& d) {
        if (after) after(d);
        for (const auto& [field, label] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"TYP_JB", "Typ"}, {"NAZWA", "Nazwa"}, {"RODZAJ", "Rodzaj"}, {"BUDZET", "Kategoria"}})
            if (data::Field* f = d.FindField(QLatin1String(field))) f->Def().displayLabel = QString::fromUtf8(label);
    };
    tblTypyJB.AddField(FieldDef::calculated(QStringLiteral("t_RODZAJ"), FieldType::String, 30));
    tblTypyJB.AddField(FieldDef::calculated(QStringLiteral("t_BUDZET"), FieldType::String, 15));
    tblTypyJB.OnCalcFields = [](data::DataSet& d) {
        auto label = [](const QStringList& labels, const data::Field& f) {
            // An empty field and a code outside the list both give an empty label: RODZAJ 1 shows
            // "zewnętrzna", while 5 shows nothing, since QStringList::value returns an empty
            // string beyond the end.
            return f.IsNull() ? QString() : labels.value(f.AsInteger());
        };
        d.FieldByName(QStringLiteral("t_RODZAJ")).SetValue(label(kRodzajeJ, d.FieldByName(QStringLiteral("RODZAJ"))));
        d.FieldByName(QStringLiteral("t_BUDZET")).SetValue(label(kKategorieJ, d.FieldByName(QStringLiteral("BUDZET"))));
    };
}

// Opens only what is needed from the start. The unit list qryJB and the task register are left
// closed; OpenQryZadania opens the latter.
void TdtmSlwB::Create()
{
    qryProjektyUE.Open();
    userUnitsOnly_ = false;
    HasSubtasks = false;
    for (data::DataSet* ds : std::initializer_list<data::DataSet*>{&qryLataB, &qryPB_GRUPYZ, &qryPB_S_GRUPYP, &qryPB_SL_ZADANIA,
                                                                   &qryDecyd, &qryKontr, &qryTypyZrFin, &qryZrFin})
        ds->Open();
    // Called once qryLataB is open. The row that dataset stands on later supplies ROK to
    // OpenQryZadania.
    LocateWorkingYear();
    // Turns a label list into a small table for choosing, with the list position as ID_TYP, so the
    // chosen number is the one stored in RODZAJ or BUDZET. The appends leave the table on its last
    // row, hence the final First.
    auto fill = [](data::MemTable& m, const QStringList& labels) {
        m.Open();
        for (int i = 0; i < labels.size(); ++i) {
            m.Append();
            m.FieldByName(QStringLiteral("ID_TYP")).SetValue(i);
            m.FieldByName(QStringLiteral("TYP_J")).SetValue(labels[i]);
            m.Post();
        }
        m.First();
    };
    fill(memTypyJ, kRodzajeJ);
    fill(memKatJ, kKategorieJ);
    for (data::DataSet* ds : std::initializer_list<data::DataSet*>{&tblTypyJB, &tblTypyKontr, &tblS_GrupyP, &tblS_GrupyZ}) ds->Open();
}

void TdtmSlwB::Destroy()
{
    // Resolution windows show the decision makers as edited here.
    if (main_.tblDecyd.Active()) data::RefreshDataSet(main_.tblDecyd);
    std::vector<data::QueryDataSet*> updatable;
    for (data::QueryDataSet* q : {&qryLataB, &qryJB, &qryJO, &tblTypyJB, &qryPB_ZADANIA_GL, &qryPB_ZADANIA, &qryPB_ZADANIA_K,
                                  &qryPB_ZADANIA_Kr, &qryPB_PROGRAMY_WPI, &qryPB_S_GRUPYZ, &qryPB_GRUPYZ, &qryPB_GRZ, &tblS_GrupyZ,
                                  &qryDecyd, &qryZrFin, &qryTypyZrFin, &qryKontr, &tblTypyKontr})
        updatable.push_back(q);
    // Closed in reverse, so details go before their masters: the cost queries and qryPB_ZADANIA
    // before qryPB_ZADANIA_GL, and qryPB_GRUPYZ before qryPB_S_GRUPYZ. Keep a master ahead of its
    // details when adding to the list above.
    for (auto it = updatable.rbegin(); it != updatable.rend(); ++it) (*it)->Close();
}

// ---- routines --------------------------------------------------------------------------------

db::SqlResult TdtmSlwB::QueryValue(const QString& sql, const QVariantMap& params) { return core::QueryValue(db_, sql, params); }

db::SqlResult TdtmSlwB::ExecSql(const QString& sql, const QVariantMap& params) { return core::ExecSql(db_, sql, params); }

// The common gate for deletes and uniqueness checks: true only when the query succeeded and gave
// zero. It serves real counts as well as the CASE queries that give 0 or 1. Callers need no
// message of their own, since the refusal or the error is shown here; an empty refusal makes a
// nonzero count silent.
bool TdtmSlwB::countIsZero(const QString& sql, const QVariantMap& params, const QString& refusal)
{
    const db::SqlResult r = QueryValue(sql, params);
    if (r.status == db::SqlResult::Status::Error) {
        ui::dialogs().error(r.errorText);
        return false;
    }
    if (!r.ok()) return false;  // its shared message was shown
    if (r.value.toInt() > 0) {
        if (!refusal.isEmpty()) ui::dialogs().warning(refusal);
        return false;
    }
    return true;
}

bool TdtmSlwB::IsKodUnique(data::DataSet& ds, const QString& table, const QString& codeField, const QString& keyField)
{
    const bool inserting = ds.State() == data::DataSetState::Insert;
    const bool editing = ds.State() == data::DataSetState::Edit && !keyField.isEmpty();
    // Outside an insert or edit there is nothing to compare, so the answer is true. An edit with
    // no key field also passes unchecked, because the row could not be told apart from its own
    // stored copy.
    if (!inserting && !editing) return true;
    // Table and column names cannot be bound as parameters, so they are placed in the text; the
    // code itself is bound.
    QString sql = QStringLiteral("SELECT COUNT(*) AS wartosc FROM %1 WHERE %2 = :KOD").arg(table, codeField);
    QVariantMap params{{QStringLiteral("KOD"), ds.FieldByName(codeField).AsString()}};
    if (editing) {
        sql += QStringLiteral(" AND %1 <> :KEY").arg(keyField);
        // A code that is its own key is excluded as it stood before the edit.
        const data::Field& key = ds.FieldByName(keyField);
        // Say a code that is its own key changes from A to B. With the old value the query counts
        // rows where the code is B and not A, which finds another row already using B. With the
        // new value it would ask for B and not B, and always count zero.
        params.insert(QStringLiteral("KEY"), keyField == codeField ? key.OldValue() : key.Value());
    }
    return countIsZero(sql, params, kKodNotUnique);
}

void TdtmSlwB::OpenQryZadania()
{
    // Both are closed first and the master is opened before its detail, so the detail starts from
    // a current task. ROK is set in between, while the detail is still closed.
    qryPB_ZADANIA_GL.Close();
    qryPB_ZADANIA.Close();
    qryPB_ZADANIA_GL.Open();
    // Stays null when there is no year row; the comparison with ROK then matches nothing and the
    // yearly rows come out empty.
    QVariant rok;
    if (qryLataB.Active() && !qryLataB.IsEmpty()) rok = qryLataB.FieldByName(QStringLiteral("ROKB")).Value();
    qryPB_ZADANIA.SetParam(QStringLiteral("ROK"), rok);
    qryPB_ZADANIA.Open();
    qryPB_S_TYPY_WPF.Close();
    qryPB_S_TYPY_WPF.Open();
}

// ---- units ------------------------------------------------------------------------------------

void TdtmSlwB::SetUserUnitsOnly(bool on)
{
    userUnitsOnly_ = on;
    // The rights are read before the list is filtered again, so the new pass uses current levels.
    // Switching the limit off needs no read, as unitPasses then returns before it looks at them.
    if (on) readUnitRights();
    if (qryJB.Active()) qryJB.Refilter();
}

void TdtmSlwB::readUnitRights()
{
    // Without a rights object the fallback is built with rlNone, the level unitPasses rejects.
    unitRights_ = rights_ ? rights_->ReadUnitRights() : core::TUnitRights(core::rlNone);
}

void TdtmSlwB::RefilterUnits()
{
    if (qryJB.Active()) qryJB.Refilter();
}

bool TdtmSlwB::unitPasses(data::DataSet& d)
{
    const int rokb = main_.CurrentYear().toInt();
    // The period test applies to everyone and comes first, so units outside the working year never
    // reach the rights check.
    if (!UnitMeets(d.FieldByName(QStringLiteral("DPOCZ")).Value(), d.FieldByName(QStringLiteral("DKON")).Value(), TUnitPeriod::Year(rokb)))
        return false;
    if (!userUnitsOnly_) return true;
    // Read on first need, then kept for the remaining rows; reading the rights for each row would
    // mean repeating that work throughout the filter pass.
    if (!unitRights_) readUnitRights();
    return unitRights_->Level(d.FieldByName(QStringLiteral("ID_JB")).AsInteger()) != core::rlNone;
}

void TdtmSlwB::unitDefaults(data::DataSet& d)
{
    d.FieldByName(QStringLiteral("ID_JB")).SetValue(0);
    // Zero means no superior has been chosen. If it is still zero after the save, repairParents
    // makes the unit its own superior.
    d.FieldByName(QStringLiteral("ID_PARENT")).SetValue(0);
    // The local government's register row; without a PARAMS row the codes stay empty.
    try {
        // The columns are read by position: the first five must stay in the order of
        // kTerritorialCodes, with REGON sixth at index 5. The inner join gives no row when IDJST
        // is missing from the register, and the fields are then left as they were.
        db::Statement st(db_, QStringLiteral("SELECT FIRST 1 W.WK, W.PK, W.GK, W.GT, W.PT, W.REGON FROM PARAMS P"
                                             " JOIN S_JSTWYK W ON W.ID_JST = P.IDJST"));
        st.execute();
        if (st.next()) {
            for (int i = 0; i < kTerritorialCodes.size(); ++i) d.FieldByName(kTerritorialCodes[i]).SetValue(st.value(i));
            d.FieldByName(QStringLiteral("REGON")).SetValue(st.value(5));
        }
        st.close();
    } catch (const db::DbError& e) {
        // A failed read is reported but does not stop the insert: the new unit still gets its
        // dates, and the codes can be filled in later.
        ui::dialogs().error(e.text());
    }
    // Dates already present are kept. The defaults run from 2001 to the end of 2080, so a new unit
    // falls in the usual working years.
    if (d.FieldByName(QStringLiteral("DPOCZ")).IsNull()) d.FieldByName(QStringLiteral("DPOCZ")).SetValue(QDate(2001, 1, 1));
    if (d.FieldByName(QStringLiteral("DKON")).IsNull()) d.FieldByName(QStringLiteral("DKON")).SetValue(QDate(2080, 12, 31));
    if (FocusUnitCode) FocusUnitCode();
}

void TdtmSlwB::checkUnitBeforePost(data::DataSet& d)
{
    if (d.FieldByName(QStringLiteral("KOD_JB")).AsString().trimmed().isEmpty()) {
        ui::dialogs().error(kUnitKodEmpty);
        throw data::Abort();
    }
    // IsKodUnique has already shown its message, so only the focus and the stop remain. Passing
    // ID_JB as the key leaves out the unit's own row, which lets an edit that keeps the code go
    // through.
    if (!IsKodUnique(d, QStringLiteral("PB_S_JB"), QStringLiteral("KOD_JB"), QStringLiteral("ID_JB"))) {
        if (FocusUnitCode) FocusUnitCode();
        throw data::Abort();
    }
    if (d.FieldByName(QStringLiteral("TYP_JB")).AsString().trimmed().isEmpty()) {
        ui::dialogs().error(kUnitTypeMissing);
        throw data::Abort();
    }
    RefuseReversedPeriod(d, kUnitDatesReversed, "DPOCZ", "DKON");
}

// Makes a unit saved without a superior its own superior: one stored with ID_JB 57 and ID_PARENT 0
// ends with ID_PARENT 57. This is why the queries that look for subordinate units add ID_JB <>
// :ID; without it such a unit would count as its own subordinate and could never be deleted.
void TdtmSlwB::repairParents(data::DataSet& d)
{
    if (d.FieldByName(QStringLiteral("ID_PARENT")).AsInteger() != 0) return;
    // The posted row is already committed, so this update needs its own commit or rollback. It
    // covers every unit with a zero parent, so one left over from a failed attempt is mended by
    // the next save that gets this far.
    if (!ExecSql(QStringLiteral("UPDATE PB_S_JB SET ID_PARENT = ID_JB WHERE ID_PARENT = 0")).ok()) {
        db_.rollback();
        return;
    }
    db_.commit();
    // Both lists are read again because the update went straight to the table, past the datasets.
    // The key is passed along to each refresh.
    if (tblJB.Active()) data::RefreshDataSet(tblJB, QStringLiteral("ID_JB"));
    data::RefreshDataSet(qryJB, QStringLiteral("ID_JB"));
}

void TdtmSlwB::checkUnitBeforeDelete(data::DataSet& d)
{
    const QVariant id = d.FieldByName(QStringLiteral("ID_JB")).Value();
    // This check has to come before the statement below, which already deletes data. It also
    // refuses when the query itself fails.
    if (!countIsZero(kUnitInUse, {{QStringLiteral("ID"), id}}, kUnitDeleteRefused)) throw data::Abort();
    // The organ's name of the unit goes with it, in the delete's transaction.
    const db::SqlResult r = ExecSql(QStringLiteral("DELETE FROM PB_S_JO WHERE ID_JB = :ID"), {{QStringLiteral("ID"), id}});
    if (r.status == db::SqlResult::Status::Error) ui::dialogs().error(r.errorText);
    // The rollback ends the transaction in which the organ's name was being deleted, and the abort
    // keeps the unit's own delete from following.
    if (!r.ok()) {
        db_.rollback();
        throw data::Abort();
    }
}

bool TdtmSlwB::rightLevelIs(const QString& code, core::TRightLevel level)
{
    try {
        // The level must match exactly; a different level does not pass, even if it grants more.
        // No rights object, or an error while reading the level, gives false.
        return rights_ && rights_->GetRightLevel(code) == level;
    } catch (const db::DbError& e) {
        ui::dialogs().error(e.text());
        return false;
    }
}

// Writes the codes from PARAMS into the units of the open list. The five territorial codes are
// overwritten in each row, while REGON is filled only where it is blank, since a unit may have its
// own. Returns true only when the whole pass went through.
bool TdtmSlwB::AssignTerritorialCodes()
{
    QVariantList codes;
    QVariant regon;
    try {
        db::Statement st(db_, QStringLiteral("SELECT FIRST 1 WK, PK, GK, GT, PT, REGON FROM PARAMS"));
        st.execute();
        if (st.next()) {
            for (int i = 0; i < kTerritorialCodes.size(); ++i) codes << st.value(i);
            regon = st.value(5);
        }
        st.close();
    } catch (const db::DbError& e) {
        ui::dialogs().error(e.text());
        return false;
    }
    // Empty only when PARAMS had no row: a row adds five entries even if their values are null.
    if (codes.isEmpty()) {
        ui::dialogs().information(kNoParams);
        return false;
    }
    if (!qryJB.Active()) return false;
    bool done = true;
    try {
        // By position: a post that refreshes the list keeps its order.
        for (int row = 0; row < qryJB.RecordCount(); ++row) {
            // Record numbers start at 1 and the loop at 0, so row 0 is record 1.
            qryJB.SetRecNo(row + 1);
            qryJB.Edit();
            for (int i = 0; i < kTerritorialCodes.size(); ++i) qryJB.FieldByName(kTerritorialCodes[i]).SetValue(codes[i]);
            if (qryJB.FieldByName(QStringLiteral("REGON")).AsString().trimmed().isEmpty())
                qryJB.FieldByName(QStringLiteral("REGON")).SetValue(regon);
            // Each post goes through checkUnitBeforePost, so a unit with no type, for instance,
            // ends the pass. Units posted before it are not put back.
            qryJB.Post();
        }
    } catch (const data::Abort&) {
        // No message here: the checks in this module show theirs before they throw Abort.
        done = false;
    } catch (const std::exception& e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
        done = false;
    }
    // A pass that stopped midway can leave its row open for editing; it is cancelled so that the
    // move to the first row does not meet a pending edit.
    if (qryJB.IsEditing()) qryJB.Cancel();
    qryJB.First();
    return done;
}

// Removes a unit together with its tasks and plans, which the ordinary delete treats as a reason
// to refuse. The right is checked first, then documents, then subordinate units and limits, and
// only then is data deleted. False means the unit was not deleted, and a message has been shown.
bool TdtmSlwB::FullDeleteUnit(int idJb)
{
    if (!rightLevelIs(QStringLiteral("S_JB"), core::rlReadWrite)) {
        ui::dialogs().warning(kFullDeleteRight);
        return false;
    }
    const QVariantMap params{{QStringLiteral("ID"), idJb}};
    // Its own transaction: nothing pending elsewhere is taken along or undone.
    db_.commit();
    if (!countIsZero(kUnitHasDocuments, params, kFullDeleteRefused)) return false;
    if (!countIsZero(kUnitIsSuperior, params, kFullDeleteSuperiorRefused)) return false;
    try {
        // The order matters because several steps find their rows through a table deleted later:
        // groups, costs and yearly rows through PB_ZADANIA, remarks and positions through
        // PB_BUDZET_J. Deleting those tables first would leave the subqueries empty and the
        // dependent rows behind. One commit after the last step makes it all or nothing.
        for (const QString& step : kFullDeleteSteps) db_.execute(step, params);
        db_.commit();
    } catch (const db::DbError& e) {
        db_.rollback();
        ui::dialogs().error(kFullDeleteFailed + e.text());
        return false;
    }
    // The statements bypassed the datasets, so the open lists would still show the deleted unit.
    // Closed lists are left closed and read fresh rows when next opened.
    for (data::QueryDataSet* list : {&qryJB, &tblJB})
        if (list->Active()) data::RefreshDataSet(*list);
    return true;
}

}  // namespace tarvo::dictionaries
