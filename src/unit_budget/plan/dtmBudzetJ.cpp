/*
 * Keeps one shared data module behind the plans and requests windows, handed out by a counted
 * acquire and release. Construction wires filters, calculated fields and master links; create()
 * opens the lists that do not depend on the window, and OpenDatasets() then chooses the statements
 * of the current mode and opens units, requests, versions and positions in that order. Scrolling a
 * unit or request re-points the versions, and positions follow the version. The comparison queries
 * (prior plan, last year, expected execution) and task proposals are opened on request, with
 * parameters read from the current resolution, unit, version and request.
 */
#include "unit_budget/plan/dtmBudzetJ.h"

#include "core/SqlRoutines.h"
#include "core/Utils.h"
#include "core/Flows.h"
#include "platform/data/NumberFormat.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/WindowSupport.h"
#include "platform/data/DataError.h"
#include "platform/data/RowState.h"
#include "platform/ui/DialogService.h"

#include <QDebug>
#include <QSet>

namespace tarvo::unit_budget {

using data::FieldDef;
using data::FieldType;

namespace {

const QString kOpenFailed = QStringLiteral("Niepowodzenie przy otwieraniu tabel bazy danych.");
const QString kReleaseFailed = QStringLiteral("Niepowodzenie przy zwalnianiu zasobów modułu.");

// The context supplies the main data module, the rights and the clock; AcquireInstance reads the
// first two only when it builds an instance, now() reads the clock at each call.
TBudzetJContext g_context;
// The current instance and the plans instance a requests window set aside.
TdtmBudzetJ* g_current = nullptr;
// At most the plans instance waits here while a requests instance is current; g_uses counts
// successful acquires over both of them together.
TdtmBudzetJ* g_setAside = nullptr;
int g_uses = 0;

}  // namespace

// Has to run before the first AcquireInstance: without a main supplier that call throws
// internally, shows the open error and returns false.
void SetDtmBudzetJContext(TBudzetJContext context) { g_context = std::move(context); }

const TBudzetJContext& DtmBudzetJContext() { return g_context; }

// Null before the first successful acquire and again after the last release, so the pointer should
// not be kept across a release.
TdtmBudzetJ* dtmBudzetJ() { return g_current; }

int TdtmBudzetJ::UseCount() { return g_uses; }

// Only wires the datasets and opens the two in-memory tables; nothing is read from the database
// until create() and OpenDatasets(). The rights pointer may be null, and the unit filter and
// buildUnitList() both allow for that.
TdtmBudzetJ::TdtmBudzetJ(core::TdtmMain& main, core::TRights* rights) : main_(main), rights_(rights), db_(main.DB)
{
    setupDataSets();
    // A version created from the menu or from last year receives the requests already included.
    AddIncludedWnioskiToPlan = [this](int idSpraw) { MergeIncludedWnioski(idSpraw); };
}

TdtmBudzetJ::~TdtmBudzetJ() = default;

// Hands out the shared instance in the given mode. A new one is built when there is none or when
// the mode is bmWnioski; otherwise the current one is switched over and its datasets reopened. The
// use count rises only as the last step, so a failed call must not be paired with
// ReleaseInstance().
bool TdtmBudzetJ::AcquireInstance(int mode)
{
    dictionaries::THourglass cursor;
    TdtmBudzetJ* created = nullptr;
    TdtmBudzetJ* previous = g_current;
    try {
        if (!g_current || mode == bmWnioski) {
            // With no current instance the count starts again from zero, whatever an earlier
            // failure left in it.
            if (!g_current) g_uses = 0;
            core::TdtmMain* main = g_context.main ? g_context.main() : nullptr;
            if (!main) throw std::runtime_error("no main data module");
            created = new TdtmBudzetJ(*main, g_context.rights ? g_context.rights() : nullptr);
            // The mode must be set before create(), because the prior-plan statements built there
            // differ between plans and requests.
            created->mode_ = mode;
            created->create();
            // The plans instance is kept whole while the requests window works, so its cursors and
            // filters are still there when ReleaseInstance() brings it back.
            if (g_current) g_setAside = g_current;
            g_current = created;
        }
        // Zero means that no request or unit has been loaded yet, so the next
        // pointVersionsAtRequest() with a real request sees a difference and reloads the versions.
        g_current->LoadedWniosekId = 0;
        g_current->LoadedJbId = 0;
        g_current->mode_ = mode;
        g_current->OpenDatasets();
        ++g_uses;
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "dtmBudzetJ:" << QString::fromUtf8(e.what());
    } catch (...) {
    }
    // Undo for an instance built in this call. If it had already become current, the previous one
    // takes its place again and leaves the set-aside slot, otherwise the same object would sit in
    // both pointers. A failure before that point only needs the delete.
    if (created) {
        if (g_current == created) {
            g_current = previous;
            if (g_setAside == previous) g_setAside = nullptr;
        }
        delete created;
    }
    // The normal cursor is put back before the message, which would otherwise be shown under the
    // hourglass.
    cursor.restore();
    ui::dialogs().error(kOpenFailed + kModuleName);
    return false;
}

// Counterpart of a successful AcquireInstance(). Example: the plans window makes the count 1 and a
// requests window 2, with the plans instance set aside. The first release drops the count to 1,
// deletes the requests instance and makes the plans one current; the second reaches 0 and deletes
// that too.
bool TdtmBudzetJ::ReleaseInstance()
{
    try {
        --g_uses;
        if (g_uses < 1) {
            delete g_current;
            g_current = nullptr;
            delete g_setAside;
            g_setAside = nullptr;
            g_uses = 0;
        } else if (g_setAside) {
            delete g_current;
            g_current = g_setAside;
            g_setAside = nullptr;
        }
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "dtmBudzetJ:" << QString::fromUtf8(e.what());
    } catch (...) {
    }
    ui::dialogs().error(kReleaseFailed + kModuleName);
    return false;
}

// The clock of the context, if one was given, replaces the system time; version timestamps are
// taken from here.
QDateTime TdtmBudzetJ::now() const { return g_context.now ? g_context.now() : QDateTime::currentDateTime(); }

// ---- The current resolution, unit, version and request ----

int TdtmBudzetJ::CurrentUchwala() const
{
    // Zero stands for "no resolution", both when the query is closed and when it is empty. The
    // neighbouring accessors follow the same convention, so callers test the number before reading
    // any field of the row.
    const data::DataSet& u = main_.qryUchwaly;
    return u.Active() && !u.IsEmpty() ? u.FieldByName("ID_UCHWALY").AsInteger() : 0;
}

QString TdtmBudzetJ::CurrentTypSpr() const
{
    return CurrentUchwala() ? main_.qryUchwaly.FieldByName("TYPSPR").AsString().trimmed() : QString();
}

int TdtmBudzetJ::CurrentPodtyp() const { return CurrentUchwala() ? main_.qryUchwaly.FieldByName("PODTYP").AsInteger() : 0; }

QString TdtmBudzetJ::CurrentYear() const { return main_.CurrentYear(); }

dictionaries::TUnitPeriod TdtmBudzetJ::UnitPeriod() const { return dictionaries::TUnitPeriod::Year(CurrentYear().toInt()); }

int TdtmBudzetJ::CurrentJb() const { return qryJB.Active() && !qryJB.IsEmpty() ? qryJB.FieldByName("ID_JB").AsInteger() : 0; }

int TdtmBudzetJ::CurrentVersion() const
{
    return qryBudzetJ.Active() && !qryBudzetJ.IsEmpty() ? qryBudzetJ.FieldByName("IDSPRAW").AsInteger() : 0;
}

int TdtmBudzetJ::CurrentWniosek() const
{
    return qryWnioski.Active() && !qryWnioski.IsEmpty() ? qryWnioski.FieldByName("ID_WNIOSKU").AsInteger() : 0;
}

// False only for a plan whose resolution has PODTYP 0 (or with no resolution at all).
// OpenDatasets() then takes the positions from the organ's version instead of the unit's own
// versions.
bool TdtmBudzetJ::HasOwnVersions() const { return mode_ == bmWnioski || CurrentPodtyp() != 0; }

// Collects the dates for the free function of the same name, which the qualified call reaches past
// this member. The resolution's own year replaces the current one when there is a resolution, and
// a date that does not apply is passed as a null QDate. The classification and task filters call
// this for each row they test.
QDate TdtmBudzetJ::WorkingDate() const
{
    const int uchwala = CurrentUchwala();
    QDate dataU, dataW;
    int rokb = CurrentYear().toInt();
    if (uchwala) {
        dataU = main_.qryUchwaly.FieldByName("DATA_U").AsDate();
        rokb = main_.qryUchwaly.FieldByName("ROKB").AsString().trimmed().toInt();
    }
    if (CurrentWniosek()) dataW = qryWnioski.FieldByName("DATA_W").AsDate();
    return unit_budget::WorkingDate(uchwala != 0, today(), mode_, dataU, dataW, rokb);
}

// ---- Datasets ----

void TdtmBudzetJ::setupDataSets()
{
    const std::pair<data::DataSet*, const char*> names[] = {
        {&qryJB, "qryJB"}, {&qryTypyJB, "qryTypyJB"}, {&qryJBX, "qryJBX"}, {&qryBudzetJ, "qryBudzetJ"},
        {&qryBudzetJ_Poz, "qryBudzetJ_Poz"}, {&qryWnioski, "qryWnioski"}, {&qryPlanPoZ, "qryPlanPoZ"},
        {&qryZadaniaKStare, "qryZadaniaKStare"}, {&qryPlanStary, "qryPlanStary"}, {&qryPlanPrzew, "qryPlanPrzew"},
        {&qryZadaniaK, "qryZadaniaK"}, {&qryUwPrzeplyw, "qryUwPrzeplyw"}, {&qryUwPozycje, "qryUwPozycje"},
        {&qryUwZRFIN, "qryUwZRFIN"}, {&qryZadaniaWn, "qryZadaniaWn"}, {&qryZadAkt, "qryZadAkt"},
        {&qryZadWnNowe, "qryZadWnNowe"}, {&qW, "qW"}, {&qWPoz, "qWPoz"}, {&qB, "qB"}, {&qBPoz, "qBPoz"},
        {&qryPomoc, "qryPomoc"}, {&qryBJ_PozRob, "qryBJ_PozRob"}, {&tblDzial, "tblDzial"}, {&tblRozdz, "tblRozdz"},
        {&tblParD, "tblParD"}, {&tblParD4, "tblParD4"}, {&tblParW, "tblParW"}, {&tblParW4, "tblParW4"},
        {&tblZadania, "tblZadania"}, {&tblZadaniaPoz, "tblZadaniaPoz"}, {&tblKontr, "tblKontr"}, {&tblZrFin, "tblZrFin"}, {&qryUsers, "qryUsers"}};
    // The names are given in one place from the table above, so a new dataset has to be added to
    // that table to get its name.
    for (const auto& [ds, name] : names) ds->Name = QLatin1String(name);

    // Units and their types.
    qryTypyJB.SetSql(QStringLiteral("select * from PB_S_JB_TYPY"));
    // The unit filter compares with the current row of this query, so moving to another type must
    // filter the units again, but only while the window shows one type.
    qryTypyJB.AfterScroll = [this](data::DataSet&) {
        if (qryJB.Active() && Window.oneUnitType) qryJB.Refilter();
    };
    // Decides row by row whether a unit is listed. Rights are looked up per unit only when the
    // all-units right is rlNone; otherwise read-write is passed on. The cached rights stay until
    // OpenDatasets() or Refilter() drops them.
    qryJB.OnFilterRecord = [this](data::DataSet& d) {
        core::TRightLevel level = core::rlReadWrite;
        if (Window.allUnitsLevel == core::rlNone && rights_) {
            // The user's unit rights are read once per filtering, not once per unit.
            if (!unitRights_) unitRights_ = rights_->ReadUnitRights();
            level = unitRights_->Level(d.FieldByName("ID_JB").AsInteger());
        }
        // A closed or empty type list counts as a match, so the units do not vanish before the
        // types are loaded.
        const bool typeMatches = !qryTypyJB.Active() || qryTypyJB.IsEmpty() ||
                                 qryTypyJB.FieldByName("TYP_JB").AsString() == d.FieldByName("TYP_JB").AsString();
        // Filled by OpenDatasets() with the units that have versions or requests in the current
        // mode.
        const bool inJbx = jbxUnits_.contains(d.FieldByName("ID_JB").AsInteger());
        return UnitPasses(Window, level, typeMatches, inJbx);
    };
    // Units are first opened in create(), before any version query has its statement; the early
    // return keeps that first scroll from touching the versions.
    qryJB.AfterScroll = [this](data::DataSet&) {
        if (!qryBudzetJ.Active()) return;
        if (IsWnioskiMode()) pointVersionsAtRequest();
        if (UpdateCommands) UpdateCommands();
    };

    // Versions: status texts, the kind of the resolution, the approver's login.
    // The program's users: the approver's login of the version list and the names the person
    // fields of the information pages show.
    qryUsers.SetSql(QStringLiteral("select ID, USERID, IMIE, NAZWISKO from USER_"));
    // Calculated from first name and surname, so that lookups and pages can show a person as one
    // text.
    qryUsers.AddField(FieldDef::calculated(QStringLiteral("NAME"), FieldType::String, 40));
    qryUsers.OnCalcFields = [](data::DataSet& d) {
        d.FieldByName("NAME").SetValue(UserDisplayName(d.FieldByName("IMIE").AsString(), d.FieldByName("NAZWISKO").AsString()));
    };
    qryBudzetJ.AddField(FieldDef::calculated(QStringLiteral("c_status"), FieldType::String, 30));
    qryBudzetJ.AddField(FieldDef::calculated(QStringLiteral("c_TypSpr"), FieldType::String, 40));
    qryBudzetJ.AddField(FieldDef::lookup(QStringLiteral("ZATWOPERLOGIN"), FieldType::String, 15, &qryUsers,
                                         QStringLiteral("ZATWOPER"), QStringLiteral("ID"), QStringLiteral("USERID")));
    qryBudzetJ.OnCalcFields = [this](data::DataSet& d) {
        d.FieldByName("c_status").SetValue(BudzetJStatusText(d.FieldByName("STATUS").AsInteger()));
        // The text comes from the current resolution and not from the row, so it is the same for
        // all versions in the list.
        d.FieldByName("c_TypSpr").SetValue(TypSprText(CurrentTypSpr()));
    };
    // A version counts as approved as soon as DATAZATW holds a date, whatever its STATUS; both are
    // handed to the window's filter.
    qryBudzetJ.OnFilterRecord = [this](data::DataSet& d) {
        return VersionPasses(Window, d.FieldByName("STATUS").AsInteger(), !d.FieldByName("DATAZATW").IsNull());
    };
    // These links form the chain unit, version, position, financing row: each detail takes its key
    // parameter from the current row of its master. OpenDatasets() may later tie the positions
    // directly to the unit.
    qryBudzetJ.SetMasterSource(&qryJB, QStringLiteral("ID_JB"), QStringLiteral("ID_JB"));
    qryBudzetJ_Poz.SetMasterSource(&qryBudzetJ, QStringLiteral("IDSPRAW"), QStringLiteral("IDSPRAW"));
    qryZadaniaK.SetSql(QStringLiteral("select * from PB_ZADANIA_K where IDD=:IDD"));
    qryZadaniaK.SetMasterSource(&qryBudzetJ_Poz, QStringLiteral("IDD"), QStringLiteral("IDD"));

    // Requests.
    qryWnioski.SetSql(QStringLiteral("select * from PB_WNIOSKI where ID_JB=:ID_JB order by ID_JB, ID_WNIOSKU"));
    qryWnioski.SetMasterSource(&qryJB, QStringLiteral("ID_JB"), QStringLiteral("ID_JB"));
    // Names the table and key for writing edits back, as the select alone serves only for reading.
    qryWnioski.SetUpdateTable(QStringLiteral("PB_WNIOSKI"), QStringLiteral("ID_WNIOSKU"));
    qryWnioski.AddField(FieldDef::calculated(QStringLiteral("C_STATUS"), FieldType::String, 30));
    qryWnioski.AddField(FieldDef::calculated(QStringLiteral("C_PODTYP"), FieldType::String, 15));
    qryWnioski.AddField(FieldDef::lookup(QStringLiteral("LU_UCHWALA"), FieldType::String, 25, &main_.qryUchwaly,
                                         QStringLiteral("ID_UCHWALY"), QStringLiteral("ID_UCHWALY"), QStringLiteral("NR_U")));
    qryWnioski.AddField(FieldDef::lookup(QStringLiteral("LU_DECYDENT"), FieldType::String, 40, &main_.tblDecyd,
                                         QStringLiteral("ID_DECYD"), QStringLiteral("ID_DECYD"), QStringLiteral("SKROT")));
    qryWnioski.OnCalcFields = [](data::DataSet& d) {
        d.FieldByName("C_STATUS").SetValue(WniosekStatusText(WniosekFactsOf(d)));
        d.FieldByName("C_PODTYP").SetValue(PodtypText(d.FieldByName("PODTYP").AsInteger()));
    };
    // Gathers the row's state, budget year and resolution for WniosekPasses(), which weighs them
    // against the current year and resolution and the window's settings.
    qryWnioski.OnFilterRecord = [this](data::DataSet& d) {
        TWniosekRowFacts r;
        r.state = WniosekFactsOf(d);
        r.rokb = d.FieldByName("ROKB").AsString();
        r.idUchwaly = d.FieldByName("ID_UCHWALY").AsInteger();
        return WniosekPasses(Window, r, CurrentYear(), CurrentUchwala());
    };
    qryWnioski.AfterInsert = [this](data::DataSet& d) {
        // Marks the row as new until wniosekPosted() or AfterCancel clears it. After the post the
        // row looks like any other, and this flag is what tells an insert, which may get a first
        // version, from an edit.
        InsertingWniosek = true;
        // Placeholder key: the insert statement completed in OpenDatasets() returns the one
        // assigned by the database. Until then 0 also serves versionNrTaken(), which excludes the
        // row's own key from its count.
        d.FieldByName("ID_WNIOSKU").SetValue(0);
        d.FieldByName("ID_JB").SetValue(CurrentJb());
        d.FieldByName("ROKB").SetValue(CurrentYear());
        d.FieldByName("STATUS").SetValue(int(wsOpen));
        d.FieldByName("DATAROZP").SetValue(today());
        d.FieldByName("STARTOPER").SetValue(main_.UserId);
    };
    qryWnioski.BeforePost = [this](data::DataSet&) {
        // Abort stops the post without a message of its own; versionNrTaken() has already reported
        // what it had to report.
        if (versionNrTaken()) throw data::Abort();
    };
    qryWnioski.AfterPost = [this](data::DataSet& d) { wniosekPosted(d); };
    qryWnioski.AfterCancel = [this](data::DataSet&) { InsertingWniosek = false; };
    // A different request has different versions, so they are reloaded here in requests mode. In
    // plans mode they hang on the resolution and are left alone.
    qryWnioski.AfterScroll = [this](data::DataSet&) {
        if (IsWnioskiMode()) pointVersionsAtRequest();
        if (UpdateCommands) UpdateCommands();
    };

    // Classification, tasks, contractors and sources.
    tblDzial.SetSql(QStringLiteral("select * from S_DZIAL order by DZIAL"));
    tblRozdz.SetSql(QStringLiteral("select * from S_ROZDZ order by ROZDZIAL"));
    tblParD.SetSql(QStringLiteral("select * from S_PARD order by PAR"));
    tblParD4.SetSql(QStringLiteral("select * from S_PARD4 order by PAR4"));
    tblParW.SetSql(QStringLiteral("select * from S_PARW order by PAR"));
    tblParW4.SetSql(QStringLiteral("select * from S_PARW4 order by PAR4"));
    // One handler serves both tables; the captured pointer t tells them apart, because only
    // chapters are narrowed further by section.
    for (data::QueryDataSet* t : {&tblDzial, &tblRozdz}) {
        t->OnFilterRecord = [this, t](data::DataSet& d) {
            if (!ClassificationValid(d.FieldByName("DPOCZ").AsDate(), d.FieldByName("DKON").AsDate(), WorkingDate())) return false;
            // The chapter picker narrowed to the section of the edited position.
            return t != &tblRozdz || Window.chapterSection.isEmpty() ||
                   d.FieldByName("DZIAL").AsString().trimmed() == Window.chapterSection;
        };
    }
    // Paragraphs depend on the flow chosen in the window as well as on the date, so a change of
    // Window.CurrentFlow takes effect only after Refilter(). The PAR4 tables have no filter.
    for (data::QueryDataSet* t : {&tblParD, &tblParW}) {
        t->OnFilterRecord = [this](data::DataSet& d) {
            return ParagraphPasses(d.FieldByName("DPOCZ").AsDate(), d.FieldByName("DKON").AsDate(),
                                   d.FieldByName("PRZEPLYW").AsString(), WorkingDate(), Window.CurrentFlow);
        };
    }
    tblZadania.SetSql(QStringLiteral("select * from PB_ZADANIA order by ID_ZADANIA"));
    // A task that is new in the current version is looked up only while the window is open;
    // OpenNewTasksOfVersion() supplies that list. The unit is passed too, so the result depends on
    // the current row of qryJB.
    tblZadania.OnFilterRecord = [this](data::DataSet& d) {
        TTaskFacts t;
        t.przeplyw = d.FieldByName("PRZEPLYW").AsString();
        t.typRf = d.FieldByName("TYP_RF").AsString();
        t.dataOd = d.FieldByName("DATA_OD").AsDate();
        t.dataDo = d.FieldByName("DATA_DO").AsDate();
        t.datahOd = d.FieldByName("DATAH_OD").AsDate();
        t.datahDo = d.FieldByName("DATAH_DO").AsDate();
        t.idUchwaly = d.FieldByName("ID_UCHWALY").AsInteger();
        t.idJb = d.FieldByName("ID_JB").AsInteger();
        t.newInVersion = Window.windowOpen && IsNewTaskOfVersion(d.FieldByName("ID_ZADANIA").AsInteger());
        return TaskPasses(t, Window, WorkingDate(), CurrentJb());
    };
    // Within a task the highest ID_ZHIST comes first, so a search by ID_ZADANIA meets the latest
    // shown history row before the older ones.
    tblZadaniaPoz.SetSql(QStringLiteral("select ID_ZADANIA, ID_ZHIST, KOD_Z, NAZWA, DATAH_OD, DATAH_DO, ID_UCHWALY from PB_ZADANIA"
                                        " order by ID_ZADANIA, ID_ZHIST desc"));
    // Lighter than the filter of tblZadania: only the validity dates, the owning resolution and
    // the new-task mark are set, and the unit, flow and kind play no part.
    tblZadaniaPoz.OnFilterRecord = [this](data::DataSet& d) {
        TTaskFacts t;
        t.datahOd = d.FieldByName("DATAH_OD").AsDate();
        t.datahDo = d.FieldByName("DATAH_DO").AsDate();
        t.idUchwaly = d.FieldByName("ID_UCHWALY").AsInteger();
        t.newInVersion = Window.windowOpen && IsNewTaskOfVersion(d.FieldByName("ID_ZADANIA").AsInteger());
        return TaskShown(t, WorkingDate());
    };
    tblKontr.SetSql(QStringLiteral("select * from PB_S_KONTR"));
    tblZrFin.SetSql(QStringLiteral("select * from PB_S_ZRFIN"));

    // Comparison queries.
    qryPlanPrzew.SetSql(QStringLiteral("SELECT poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA,"
                                       " wykj.ID_JB, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanWartosc"
                                       " FROM PB_PWYK_J_POZ poz JOIN PB_PWYK_J wykj ON poz.ID_PWYK_J = wykj.ID_PWYK_J"
                                       " WHERE wykj.ID_PWYK = :ID_PWYK"
                                       " AND (wykj.ID_JB = :ID_JB)"
                                       " GROUP BY poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4,"
                                       "        poz.ID_ZADANIA, wykj.ID_JB, poz.PRZEPLYW"));
    // Resolved through tblZadania, so the name shown depends on that table being open and on the
    // rows it currently offers.
    qryPlanStary.AddField(FieldDef::lookup(QStringLiteral("NazwaZadania"), FieldType::String, 250, &tblZadania,
                                           QStringLiteral("ID_ZADANIA"), QStringLiteral("ID_ZADANIA"), QStringLiteral("NAZWA")));
    for (const auto& [name, type] : {std::pair{"DZIAL", FieldType::String}, std::pair{"ROZDZIAL", FieldType::String},
                                     std::pair{"PAR", FieldType::String}, std::pair{"PAR4", FieldType::String},
                                     std::pair{"ID_ZADANIA", FieldType::Integer}, std::pair{"ID_JB", FieldType::Integer},
                                     std::pair{"PRZEPLYW", FieldType::String}, std::pair{"WARTOSC", FieldType::Float}})
        kbmPlanPrzepisany.AddField(FieldDef::data(QLatin1String(name), type, type == FieldType::String ? 5 : 0));
    // An in-memory table needs its fields before it is opened, hence the loop first. It holds the
    // rows of last year's plan that LoadLastYearPlan() accepts.
    kbmPlanPrzepisany.Open();
    for (const auto& [name, type] : {std::pair{"ID_ZADANIA", FieldType::Integer}, std::pair{"ID_ZHIST", FieldType::Integer},
                                     std::pair{"KOD_Z", FieldType::String}, std::pair{"NAZWA", FieldType::String},
                                     std::pair{"PRZEPLYW", FieldType::String}, std::pair{"sStatus", FieldType::String}})
        kbmZadaniaWn.AddField(FieldDef::data(QLatin1String(name), type, type == FieldType::String ? 250 : 0));
    kbmZadaniaWn.Open();
    qryZadaniaWn.AddField(FieldDef::calculated(QStringLiteral("sStatus"), FieldType::String, 30));
    // Each calculation runs the two queries of proposalState(). OpenTaskProposals() therefore
    // copies the finished text into kbmZadaniaWn.
    qryZadaniaWn.OnCalcFields = [this](data::DataSet& d) { d.FieldByName("sStatus").SetValue(proposalState(d)); };
}

// Reduces a request row to its status and four yes/no facts, each true when the matching date
// column is not null. The status text and the row filter both use it, so they judge a request by
// the same facts.
TWniosekFacts WniosekFactsOf(const data::DataSet& d)
{
    TWniosekFacts f;
    f.status = d.FieldByName("STATUS").AsInteger();
    f.approved = !d.FieldByName("DATAZATW").IsNull();
    f.sent = !d.FieldByName("DATAWYS").IsNull();
    f.verified = !d.FieldByName("DATAWERYF").IsNull();
    f.decisionSent = !d.FieldByName("DATAWYSJST").IsNull();
    return f;
}

// One-time opening after construction, called with the mode already set. The unit statement must
// be built before the units open, and OpenDatasets() has to follow before versions or positions
// can be used.
void TdtmBudzetJ::create()
{
    buildUnitList();
    qryJB.Open();
    // An empty list is reported but does not stop the opening; unitNeed_ from buildUnitList() lets
    // the message name the kind of access that was required.
    if (qryJB.IsEmpty()) ui::dialogs().warning(dictionaries::EmptyUnitListMessage(main_.DB, UnitPeriod(), unitNeed_));
    qryTypyJB.Open();
    qryTypyJB.SortBy(QStringLiteral("TYP_JB"));
    // Makes the first LoadLastYearPlan() build its statement.
    LastYearStale = true;
    buildPriorPlanQueries();
    qryUsers.Open();
    openClassification();
}

// Composes the unit statement for the operator's scope and binds it. With scope Every, all units
// of the year are listed; otherwise the S_SEC_R subquery keeps those for which the rights column
// of the scope differs from the empty rights string.
void TdtmBudzetJ::buildUnitList()
{
    const core::TRightLevel all = rights_ ? rights_->GetRightLevel(core::kAllUnitsRight) : core::rlReadWrite;
    const core::TUnitListScope scope = core::UnitListScope(rights_);
    // Every list carries its unit type's columns (under names of their own: a dataset's fields are
    // unique by name); the positions pages read the type's BUDZET_TYPU for every operator alike.
    const QString units = QStringLiteral("SELECT PB_S_JB.*, PB_S_JB_TYPY.NAZWA AS NAZWA_TYPU, PB_S_JB_TYPY.RODZAJ AS RODZAJ_TYPU,"
                                         " PB_S_JB_TYPY.BUDZET AS BUDZET_TYPU FROM PB_S_JB "
                                         "JOIN PB_S_JB_TYPY ON PB_S_JB.TYP_JB = PB_S_JB_TYPY.TYP_JB ");
    // The units of the year's documents (those existing on some day of it), then the user's.
    const QString ofYear = units + QStringLiteral("where ") + dictionaries::UnitMeetsSql(QStringLiteral("PB_S_JB")) + QLatin1Char(' ');
    const QString restricted = ofYear + QStringLiteral("and PB_S_JB.ID_JB in (select ID_POZ from S_SEC_R where  ID_SYS=:ID_SYS"
                                                       " and USERID=:USERID and HIST=0 and TYP=1 and %1<>:RIGHTS) "
                                                       "ORDER BY KOD_JB");
    unitNeed_ = scope == core::TUnitListScope::Writable ? dictionaries::TUnitNeed::Write : dictionaries::TUnitNeed::Read;
    unitListSql_ = scope == core::TUnitListScope::Every ? ofYear + QStringLiteral("ORDER BY KOD_JB")
                                                        : restricted.arg(core::UnitScopeRightsColumn(scope));
    qryJB.SetSql(unitListSql_);
    dictionaries::SetUnitMeetsParams(qryJB, UnitPeriod());
    // Only the restricted statement has these three parameters, so its text decides whether they
    // are set.
    if (unitListSql_.contains(QLatin1String(":RIGHTS"))) {
        qryJB.SetParam(QStringLiteral("ID_SYS"), 1);
        qryJB.SetParam(QStringLiteral("USERID"), rights_ ? rights_->SignedInUserId() : main_.UserId);
        // A rights string with no right set, compared byte for byte.
        qryJB.SetParam(QStringLiteral("RIGHTS"), QByteArray(20, char(0x80)));
    }
    // Read by the filter of qryJB: rlNone there makes it check the rights of each unit.
    Window.allUnitsLevel = all;
}

// Builds the "plan before" statement, summed per classification, task, flow, source and
// contractor. Two alternatives inside one bracket choose the versions: those the resolution
// condition admits, or one named version of a project under the same resolution. The unit
// condition stands outside the bracket and holds for both.
QString TdtmBudzetJ::priorPlanSql() const
{
    // Explicit joins throughout: a JOIN that refers back to a comma-joined table is refused.
    QString sql = QStringLiteral("SELECT poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, "
                                 "       poz.ID_ZADANIA, bj.ID_JB, poz.PRZEPLYW,"
                                 "       poz.ID_ZRFIN, poz.ID_KONTR,"
                                 "       SUM(poz.WARTOSC) as PlanPoZ "
                                 " FROM PB_BUDZET_J_POZ poz JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "
                                 " JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY "
                                 " WHERE (bj.ID_JB=:ID_JB) ");
    if (IsPlanMode())
        sql += core::BuildUchwalyBeforeCondition(QStringLiteral(" AND (( "), std::nullopt, QStringLiteral("u"), true, QStringLiteral("bj"));
    else
        sql += core::BuildUchwalyUpToCondition(QStringLiteral(" AND (( "), std::nullopt, QStringLiteral("u"), true, QStringLiteral("bj"));
    // Closes the inner bracket opened by the " AND (( " prefix. The outer one stays open for the
    // OR branch and is closed at the end of it; without that nesting the OR would escape the unit
    // condition.
    sql += QStringLiteral(")");
    // A null WERSJA makes this comparison unknown in SQL, so the branch then adds nothing.
    // SetPriorPlanParams() and OpenPriorPlan() rely on this to switch it off.
    sql += QStringLiteral(" OR "
                          " (u.TYPSPR='PB' "
                          " AND bj.ID_UCHWALY=:ID_UCHWALY "
                          " AND bj.WERSJA=:WERSJA)) "
                          " GROUP BY poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, "
                          " poz.ID_ZADANIA, bj.ID_JB, poz.PRZEPLYW, poz.ID_ZRFIN, poz.ID_KONTR ");
    return sql;
}

// Sums the financing rows of adopted plans (STATUS 9) for the year, over all units. For requests,
// resolutions up to and including the date count; for plans, earlier dates or the same date with a
// lower KOLEJ_U. With the date equal and KOLEJ_U 3, for example, orders 1 and 2 count and 3 does
// not.
QString TdtmBudzetJ::priorSourcesSql() const
{
    QString sql = QStringLiteral("SELECT poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, "
                                 "       poz.ID_ZADANIA, bj.ID_JB, poz.PRZEPLYW, "
                                 "       zadk.ID_ZF, SUM(zadk.KWOTA) as PlanZadK "
                                 " FROM PB_BUDZET_J_POZ poz "
                                 " JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "
                                 " JOIN PB_ZADANIA_K zadk ON zadk.IDD = poz.IDD "
                                 " JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY "
                                 " WHERE (u.ROKB = :ROK) "
                                 " AND (bj.STATUS=9) ");
    if (IsWnioskiMode())
        sql += QStringLiteral("AND (u.DATA_U <=:DATA_U )");
    else
        sql += QStringLiteral("AND (u.DATA_U <:DATA_U OR (u.DATA_U = :DATA_U  AND u.KOLEJ_U < :KOLEJ_U))"
                              " AND u.ID_UCHWALY <> :ID_UCHWALY ");
    sql += QStringLiteral(" GROUP BY poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA, bj.ID_JB, poz.PRZEPLYW, zadk.ID_ZF ");
    return sql;
}

// Called from create() and again from each OpenDatasets(), since both statements depend on the
// mode and the parameters on the resolution, and either may have changed in between.
void TdtmBudzetJ::buildPriorPlanQueries()
{
    qryPlanPoZ.SetSql(priorPlanSql());
    qryZadaniaKStare.SetSql(priorSourcesSql());
    // The resolution's values the window does not set.
    const int uchwala = CurrentUchwala();
    qryZadaniaKStare.SetParam(QStringLiteral("ROK"), uchwala ? main_.qryUchwaly.FieldByName("ROKB").AsString() : CurrentYear());
    // The requests variant of the statement has neither of these parameters.
    if (IsPlanMode()) {
        qryZadaniaKStare.SetParam(QStringLiteral("KOLEJ_U"), uchwala ? main_.qryUchwaly.FieldByName("KOLEJ_U").AsInteger() : 0);
        qryZadaniaKStare.SetParam(QStringLiteral("ID_UCHWALY"), uchwala);
    }
}

void TdtmBudzetJ::openClassification()
{
    for (data::QueryDataSet* t : {&tblDzial, &tblRozdz, &tblParD, &tblParD4, &tblParW, &tblParW4, &tblZadania, &tblZadaniaPoz, &tblKontr,
                                  &tblZrFin}) {
        t->Open();
        // Filtering is switched on only where setupDataSets() gave a handler; the PAR4, contractor
        // and source tables show all their rows.
        if (t->OnFilterRecord) t->SetFiltered(true);
    }
}

// The table follows the mode, but both use a column ID_UCHWALY for the parent: in requests mode
// setVersionParent() puts the request's key there. ID_JB comes from the current unit through the
// master link.
QString TdtmBudzetJ::versionSql() const
{
    return QStringLiteral("select * from ") + ModeVersionTable[mode_] +
           QStringLiteral(" where (ID_UCHWALY =:ID_UCHWALY) and (ID_JB=:ID_JB) order by ID_JB, WERSJA");
}

// Flow 'a' switches the flow condition off, so positions of every flow are returned; any other
// value selects that flow alone.
QString TdtmBudzetJ::positionSql() const
{
    return QStringLiteral("select * from ") + ModePositionTable[mode_] +
           QStringLiteral(" where (IDSPRAW=:IDSPRAW) and ((PRZEPLYW=:PRZEPLYW) or (:PRZEPLYW='a'))");
}

// Gives the unit's positions inside the organ's version: PB_BUDZET_O_J names the unit versions
// that went into it, and their positions are summed. One row may combine several positions, so IDD
// and IDSPRAW are constant zeros that only keep the column layout of the ordinary position query.
QString TdtmBudzetJ::organShareSql()
{
    return QStringLiteral(" SELECT 0 AS IDD, 0 AS IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, "
                          "        SUM(WARTOSC) AS WARTOSC, PRZEPLYW, ID_ZRFIN,ID_KONTR, STAT_KONTR "
                          " FROM PB_BUDZET_J_POZ "
                          " WHERE PRZEPLYW=:PRZEPLYW "
                          " AND IDSPRAW IN ( "
                          "   SELECT ID_BUD_J "
                          "   FROM PB_BUDZET_O_J "
                          "   WHERE IDSPRAW = :ID_ORGAN"
                          "   AND ID_JB = :ID_JB) "
                          " GROUP BY ID_ZADANIA,DZIAL,ROZDZIAL,PAR,PAR4,PRZEPLYW,ID_ZRFIN,ID_KONTR,STAT_KONTR ");
}

// Sets up all datasets for the current mode and resolution; called on each acquire, also on a
// reused instance. The order matters: the unit filter needs jbxUnits_, requests need a current
// unit, and in requests mode the versions need the current request.
void TdtmBudzetJ::OpenDatasets()
{
    const int uchwala = CurrentUchwala();
    // 1. The units that have versions or requests.
    qryJBX.SetSql(JbCountSql[mode_]);
    qryJBX.SetParam(QStringLiteral("ID_UCHWALY"), uchwala);
    qryJBX.SetParam(QStringLiteral("ROK"), uchwala ? main_.qryUchwaly.FieldByName("ROKB").AsString() : CurrentYear());
    // Emptied first, so that units of the previous mode or resolution do not remain if the query
    // fails. A database or data error is shown and the opening goes on with what was read.
    jbxUnits_.clear();
    try {
        qryJBX.Open();
        for (int i = 0; i < qryJBX.RecordCount(); ++i) jbxUnits_.insert(qryJBX.ValueAt(i, 0).toInt());
    } catch (const db::DbError& e) {
        ui::dialogs().error(e.text());
    } catch (const data::DataError& e) {
        ui::dialogs().error(e.text());
    }
    buildPriorPlanQueries();
    // Forces the unit rights to be read anew at the next filtering.
    unitRights_.reset();
    if (!qryJB.Active()) qryJB.Open();
    qryJB.SetFiltered(true);
    qryJB.Refilter();

    // 2. Versions and positions of the mode.
    qryBudzetJ.Close();
    qryBudzetJ_Poz.Close();
    qryBudzetJ.SetSql(versionSql());
    qryBudzetJ.SetUpdateTable(ModeVersionTable[mode_], QStringLiteral("IDSPRAW"));
    qryBudzetJ.SetParam(QStringLiteral("ID_UCHWALY"), uchwala);
    qryBudzetJ_Poz.SetSql(positionSql());
    // An earlier call may have tied the positions to the unit for an organ's share, so the link to
    // the version is restored each time.
    qryBudzetJ_Poz.SetMasterSource(&qryBudzetJ, QStringLiteral("IDSPRAW"), QStringLiteral("IDSPRAW"));
    organVersion_ = 0;

    // 3. A plan under a budget resolution: the unit's share of the organ's version.
    if (IsPlanMode() && !HasOwnVersions()) {
        const db::SqlResult organ = core::QueryValue(
            db_, QStringLiteral("SELECT IDSPRAW AS wartosc FROM PB_BUDZET_O WHERE ID_UCHWALY = :ID_UCHWALY"),
            {{QStringLiteral("ID_UCHWALY"), uchwala}});
        // Without an organ's version, or if the query fails, the number stays 0 and is passed on
        // as such to the share statement.
        organVersion_ = organ.ok() ? organ.value.toInt() : 0;
        qryBudzetJ_Poz.SetSql(organShareSql());
        // The share is keyed by unit and not by version, so the positions now follow the unit
        // list.
        qryBudzetJ_Poz.SetMasterSource(&qryJB, QStringLiteral("ID_JB"), QStringLiteral("ID_JB"));
        qryBudzetJ_Poz.SetParam(QStringLiteral("ID_ORGAN"), organVersion_);
    }
    // Both position statements use this parameter, so it is set once the choice between them has
    // been made.
    qryBudzetJ_Poz.SetParam(QStringLiteral("PRZEPLYW"), Window.CurrentFlow);

    // 4. Requests, then versions and positions.
    if (!qryWnioski.Active()) {
        qryWnioski.Open();
        qryWnioski.SortBy(QStringLiteral("DATA_W;ID_WNIOSKU"), true);
        // The new key must come back from the insert, as AfterInsert enters only 0 and
        // wniosekPosted() looks the row up by its key. The test keeps the clause from being added
        // twice.
        if (!qryWnioski.InsertSql().contains(QLatin1String("RETURNING")))
            qryWnioski.SetInsertSql(qryWnioski.InsertSql() + QStringLiteral(" RETURNING ID_WNIOSKU"));
    }
    qryWnioski.SetFiltered(true);
    qryWnioski.Refilter();
    // Replaces the parent set above by the current request in requests mode. It must come after
    // the requests are filtered, as only then is the current one settled, and before the versions
    // open.
    setVersionParent();
    qryBudzetJ.Open();
    qryBudzetJ.SetFiltered(true);
    qryBudzetJ_Poz.Open();
}

// Sets the parent key of the version query without reloading it. In requests mode it also records
// the request and unit, which pointVersionsAtRequest() compares to avoid needless reloads.
void TdtmBudzetJ::setVersionParent()
{
    if (IsWnioskiMode()) {
        LoadedWniosekId = CurrentWniosek();
        LoadedJbId = CurrentJb();
        qryBudzetJ.SetParam(QStringLiteral("ID_UCHWALY"), LoadedWniosekId);
    } else {
        qryBudzetJ.SetParam(QStringLiteral("ID_UCHWALY"), CurrentUchwala());
    }
}

// Called on each scroll of units and requests in requests mode. When one move triggers both
// handlers, the second finds the same pair already loaded and does not read the versions again.
void TdtmBudzetJ::pointVersionsAtRequest()
{
    const int request = CurrentWniosek(), unit = CurrentJb();
    if (request != LoadedWniosekId || unit != LoadedJbId) {
        setVersionParent();
        data::RefreshDataSet(qryBudzetJ);
    }
    // The date is passed on even when nothing was reloaded, because editing a request can change
    // it while the keys stay the same. Without a request the former date remains.
    if (request) qryPlanPoZ.SetParam(QStringLiteral("DATA_U"), qryWnioski.FieldByName("DATA_W").AsDate());
}

// Applies changed window settings to the open lists without reading their rows again. Unit rights
// are the exception: the cache is dropped and they are read afresh if the filter needs them.
void TdtmBudzetJ::Refilter()
{
    unitRights_.reset();
    for (data::DataSet* d : std::initializer_list<data::DataSet*>{&qryJB, &qryWnioski, &qryBudzetJ, &tblDzial, &tblRozdz, &tblParD,
                                                                 &tblParW, &tblZadania, &tblZadaniaPoz})
        if (d->Active()) d->Refilter();
}

// Reads the task tables from the database again, which is needed after tasks were added or
// approved; Refilter() alone would not bring in new rows.
void TdtmBudzetJ::RefreshTaskLists()
{
    for (data::QueryDataSet* t : {&tblZadania, &tblZadaniaPoz}) {
        if (t->Active())
            data::RefreshDataSet(*t);
        else
            t->Open();
    }
}

// Rereads the versions and, if a key is given, returns to that version. With 0 the position after
// the refresh is left as it falls.
void TdtmBudzetJ::refreshVersions(int keepIdSpraw)
{
    if (!qryBudzetJ.Active()) return;
    data::RefreshDataSet(qryBudzetJ);
    if (keepIdSpraw) qryBudzetJ.Locate(QStringLiteral("IDSPRAW"), QVariant(keepIdSpraw));
}

// ---- Requests ----

bool TdtmBudzetJ::versionNrTaken()
{
    const QString nr = qryWnioski.FieldByName("NR_W").AsString().trimmed();
    if (nr.isEmpty()) {
        ui::dialogs().warning(kWniosekNrEmpty);
        return true;
    }
    const db::SqlResult taken = core::QueryValue(
        db_,
        QStringLiteral("select count(*) as wartosc from PB_WNIOSKI where ID_JB = :ID_JB and ROKB = :ROKB and NR_W = :NR_W"
                       " and ID_WNIOSKU <> :ID_WNIOSKU"),
        {{QStringLiteral("ID_JB"), qryWnioski.FieldByName("ID_JB").AsInteger()},
         {QStringLiteral("ROKB"), CurrentYear()},
         {QStringLiteral("NR_W"), nr},
         {QStringLiteral("ID_WNIOSKU"), qryWnioski.FieldByName("ID_WNIOSKU").AsInteger()}});
    if (!taken.ok()) {
        // Other unsuccessful outcomes block the post without a message here.
        if (taken.status == db::SqlResult::Status::Error) ui::dialogs().error(taken.errorText);
        return true;
    }
    if (taken.value.toInt() == 0) return false;
    ui::dialogs().warning(kWniosekNrTaken1 + QLatin1Char('"') + nr + QLatin1Char('"') + kWniosekNrTaken2);
    return true;
}

// Runs after each post of a request. The flag and the key are taken first, because the refresh
// reloads the rows and moves the cursor.
void TdtmBudzetJ::wniosekPosted(data::DataSet& d)
{
    const bool inserted = InsertingWniosek;
    const int id = d.FieldByName("ID_WNIOSKU").AsInteger();
    db_.commit();
    data::RefreshDataSet(qryWnioski);
    qryWnioski.Locate(QStringLiteral("ID_WNIOSKU"), QVariant(id));
    if (IsWnioskiMode()) {
        // No request has the key -1, so the next call is certain to reload the versions even when
        // the request and unit are unchanged.
        LoadedWniosekId = -1;
        pointVersionsAtRequest();
        // A request just added gets its first version at once. NewVersion() takes the parent from
        // the current row, so the Locate above must have come first.
        if (inserted && qryBudzetJ.IsEmpty() && id) {
            NewVersion();
            if (EnablePrint) EnablePrint();
        }
    }
    // Cleared only at the end, so the flag still reads as inserting while the refresh and
    // NewVersion() run.
    InsertingWniosek = false;
}

// ---- Versions ----

void TdtmBudzetJ::requireResolutionOpen()
{
    // The resolution as it stands now (its table behind the view), locked until the end: another
    // desk may have adopted it since the window read it.
    data::RequireRowState(db_, QStringLiteral("PB_UCHWALY_N"), {ModeParentKey[bmPlans]}, {CurrentUchwala()}, {QStringLiteral("STATUS")},
                          [](const QVariantMap& row) { return row.value(QStringLiteral("STATUS")).toInt() != 9; }, kResolutionClosed);
}

// Inserts a version and returns the key given by the database, leaving the commit to the caller so
// that the resolution check and the insert share one transaction. The number is the highest of
// this parent and unit plus one: versions 1, 2 and 3 lead to 4, and none at all leads to 1.
int TdtmBudzetJ::insertVersion(int idJb, int parent)
{
    if (IsPlanMode()) requireResolutionOpen();
    const QString table = ModeVersionTable[mode_];
    // Read once, so that the start date and the modification time cannot fall on different days.
    const QDateTime at = now();
    return db_
        .scalar(QStringLiteral("INSERT INTO %1 (IDSPRAW, ID_JB, ROK, STATUS, WERSJA, DATAROZP, STARTOPER, ID_UCHWALY, LASTMODIFY,"
                               " LASTOPERMOD) VALUES (0, :ID_JB, :ROK, 1, (SELECT COALESCE(MAX(WERSJA), 0) + 1 FROM %1"
                               " WHERE ID_UCHWALY = :ID_UCHWALY AND ID_JB = :ID_JB), :DATAROZP, :OPER, :ID_UCHWALY, :LASTMODIFY,"
                               " :OPER) RETURNING IDSPRAW")
                    .arg(table),
                {{QStringLiteral("ID_JB"), idJb},
                 {QStringLiteral("ROK"), CurrentYear()},
                 {QStringLiteral("DATAROZP"), at.date()},
                 {QStringLiteral("OPER"), main_.UserId},
                 {QStringLiteral("ID_UCHWALY"), parent},
                 {QStringLiteral("LASTMODIFY"), at}})
        .toInt();
}

int TdtmBudzetJ::versionParent() const { return IsWnioskiMode() ? CurrentWniosek() : CurrentUchwala(); }

// Creates a version for the current unit under the current resolution or request and makes it
// current. Returns its key, or 0 when the unit or parent is absent or the insert did not succeed.
int TdtmBudzetJ::NewVersion()
{
    const int unit = CurrentJb(), parent = versionParent();
    if (!unit || !parent) return 0;
    int id = 0;
    try {
        // Earlier work is committed first, so a rollback below undoes only this insert.
        db_.commit();
        id = insertVersion(unit, parent);
        db_.commit();
    } catch (const data::StateChanged& e) {
        db_.rollback();
        ui::dialogs().warning(e.text());
        // The resolution was closed meanwhile, so the list is read again to show what is stored
        // now, staying on the same version.
        refreshVersions(CurrentVersion());
        return 0;
    } catch (const db::DbError& e) {
        db_.rollback();
        ui::dialogs().error(e.text());
        return 0;
    }
    // The new version is the last row of the unfiltered list until the module is acquired again.
    qryBudzetJ.SetFiltered(false);
    refreshVersions(id);
    return id;
}

// Fills kbmPlanPrzepisany with last year's plan of the unit for versions of the given status, and
// LastYearLeftOut with a line for each row whose task is no longer available. Without a current
// resolution it returns and leaves the former content in place.
void TdtmBudzetJ::LoadLastYearPlan(int status, bool rebuild)
{
    if (!CurrentUchwala()) return;
    // Only the statement is kept between calls; the parameters below are set and the rows read
    // each time, since unit and year may differ.
    if (rebuild || LastYearStale || status != lastYearStatus_) {
        qryPlanStary.SetSql(QStringLiteral("SELECT poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, "
                                           "       poz.ID_ZADANIA, bj.ID_JB, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanWartosc "
                                           " FROM PB_BUDZET_J_POZ poz JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "
                                           " WHERE (bj.ID_JB=:ID_JB) "
                                           " AND (bj.ROK =:ROK) "
                                           " AND (bj.STATUS=:STATUS) "
                                           " GROUP BY poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA, bj.ID_JB, poz.PRZEPLYW "));
        lastYearStatus_ = status;
        LastYearStale = false;
    }
    qryPlanStary.SetParam(QStringLiteral("ID_JB"), CurrentJb());
    qryPlanStary.SetParam(QStringLiteral("ROK"), QString::number(CurrentYear().toInt() - 1));
    qryPlanStary.SetParam(QStringLiteral("STATUS"), status);
    qryPlanStary.Close();
    qryPlanStary.Open();
    kbmPlanPrzepisany.EmptyTable();
    LastYearLeftOut.clear();
    // The search below has to see the task list as filtered for the present working date and unit.
    if (tblZadania.Active()) tblZadania.Refilter();
    for (qryPlanStary.First(); !qryPlanStary.Eof(); qryPlanStary.Next()) {
        const int task = qryPlanStary.FieldByName("ID_ZADANIA").AsInteger();
        // Each row by itself: without a task, or with a task valid now.
        if (task != 0 && !tblZadania.Locate(QStringLiteral("ID_ZADANIA"), QVariant(task))) {
            // The task is missing from the filtered list, so its code is read directly from the
            // table, from the row with the highest ID_ZHIST.
            const QVariant code = db_.scalar(QStringLiteral("select first 1 trim(KOD_Z) from PB_ZADANIA where ID_ZADANIA=:Z"
                                                            " order by ID_ZHIST desc"),
                                             {{QStringLiteral("Z"), task}});
            QStringList key;
            for (const char* f : {"DZIAL", "ROZDZIAL", "PAR"})
                if (!qryPlanStary.FieldByName(f).AsString().trimmed().isEmpty()) key << qryPlanStary.FieldByName(f).AsString().trimmed();
            // PAR4 is joined to the last non-empty part without a space: "801", "80101", "421" and
            // "0" become "801 80101 4210".
            if (!key.isEmpty()) key.last() += qryPlanStary.FieldByName("PAR4").AsString().trimmed();
            LastYearLeftOut << core::FlowName(qryPlanStary.FieldByName("PRZEPLYW").AsString().trimmed()) + QStringLiteral(" ") +
                                   key.join(QLatin1Char(' ')) + QStringLiteral(", zadanie ") + code.toString() + QStringLiteral(": ") +
                                   data::formatNumber(qryPlanStary.FieldByName("PlanWartosc").AsFloat(), data::kMoneyFormat).trimmed();
            continue;
        }
        kbmPlanPrzepisany.Append();
        for (const char* f : {"DZIAL", "ROZDZIAL", "PAR", "PAR4", "PRZEPLYW"})
            kbmPlanPrzepisany.FieldByName(f).SetValue(qryPlanStary.FieldByName(f).AsString());
        kbmPlanPrzepisany.FieldByName("ID_ZADANIA").SetValue(task);
        kbmPlanPrzepisany.FieldByName("ID_JB").SetValue(qryPlanStary.FieldByName("ID_JB").AsInteger());
        kbmPlanPrzepisany.FieldByName("WARTOSC").SetValue(qryPlanStary.FieldByName("PlanWartosc").AsFloat());
        kbmPlanPrzepisany.Post();
    }
    kbmPlanPrzepisany.First();
}

// Takes the latest execution document of the previous year that includes the unit, by DATA_PWYK,
// and opens its sums. When none is found the document key is 0.
void TdtmBudzetJ::LoadExpectedExecution()
{
    if (!CurrentUchwala()) return;
    const db::SqlResult latest = core::QueryValue(
        db_,
        QStringLiteral("SELECT FIRST 1 pw.ID_PWYK AS wartosc FROM PB_PWYK pw join PB_PWYK_J wykj_a ON pw.ID_PWYK = wykj_a.ID_PWYK"
                       " WHERE (pw.ROKB =:RokB) and (wykj_a.ID_JB = :ID_JB) ORDER BY pw.DATA_PWYK DESC"),
        {{QStringLiteral("RokB"), QString::number(CurrentYear().toInt() - 1)}, {QStringLiteral("ID_JB"), CurrentJb()}});
    qryPlanPrzew.Close();
    qryPlanPrzew.SetParam(QStringLiteral("ID_PWYK"), latest.ok() ? latest.value.toInt() : 0);
    qryPlanPrzew.SetParam(QStringLiteral("ID_JB"), CurrentJb());
    qryPlanPrzew.Open();
}

// Sets the prior-plan parameters that follow from the resolution or request. OpenPriorPlan() must
// come afterwards, as this resets StatusU and, for plans, WERSJA.
void TdtmBudzetJ::SetPriorPlanParams(bool changeLayout)
{
    const int uchwala = CurrentUchwala();
    const data::DataSet& u = main_.qryUchwaly;
    qryPlanPoZ.SetParam(QStringLiteral("ROK"), uchwala ? u.FieldByName("ROKB").AsString() : CurrentYear());
    if (IsPlanMode()) {
        // The resolutions before this one: dated before the day it takes effect, or on that day
        // with a lower order number.
        qryPlanPoZ.SetParam(QStringLiteral("ID_UCHWALY"), uchwala);
        qryPlanPoZ.SetParam(QStringLiteral("DATA_U"), uchwala ? u.FieldByName("DATA_UOD").Value() : QVariant());
        qryPlanPoZ.SetParam(QStringLiteral("KOLEJ_U"), uchwala ? u.FieldByName("KOLEJ_U").Value() : QVariant());
        // A change compares with no version of its own resolution; a project with none until a
        // version names one.
        qryPlanPoZ.SetParam(QStringLiteral("WERSJA"), changeLayout ? QVariant() : QVariant(kNothingCompared));
    } else {
        const int request = CurrentWniosek();
        qryPlanPoZ.SetParam(QStringLiteral("ID_UCHWALY"), request);
        // Only an adopted request names the resolution that took it in; for any other the
        // parameter is 0.
        const bool included = request && qryWnioski.FieldByName("STATUS").AsInteger() == wsAdopted;
        qryPlanPoZ.SetParam(QStringLiteral("ID_W_UCHWALY"), included ? qryWnioski.FieldByName("ID_UCHWALY").AsInteger() : 0);
        qryPlanPoZ.SetParam(QStringLiteral("DATA_U"), request ? qryWnioski.FieldByName("DATA_W").Value() : QVariant());
        // Requests compare with no version of a project.
        qryPlanPoZ.SetParam(QStringLiteral("WERSJA"), QVariant());
    }
    // Set for each version when the plan before is opened.
    qryPlanPoZ.SetParam(QStringLiteral("ID_JB"), CurrentJb());
    qryPlanPoZ.SetParam(QStringLiteral("StatusU"), QVariant());
}

// Completes the parameters for the current version and reads the prior plan. The values set here
// depend on the version or request, so it has to be called again when either changes.
void TdtmBudzetJ::OpenPriorPlan()
{
    qryPlanPoZ.Close();
    if (IsWnioskiMode()) {
        const bool included = CurrentWniosek() && qryWnioski.FieldByName("STATUS").AsInteger() == wsAdopted;
        qryPlanPoZ.SetParam(QStringLiteral("ID_W_UCHWALY"), included ? qryWnioski.FieldByName("ID_UCHWALY").AsInteger() : 0);
    }
    // The version's own unit is preferred; the unit list decides only when there is no version.
    const int unit = CurrentVersion() ? qryBudzetJ.FieldByName("ID_JB").AsInteger() : CurrentJb();
    qryPlanPoZ.SetParam(QStringLiteral("ID_JB"), unit);
    if (CurrentTypSpr() != QLatin1String("PB") || IsWnioskiMode()) {
        // The adopted versions of the resolutions before.
        qryPlanPoZ.SetParam(QStringLiteral("StatusU"), int(bsAdopted));
    } else {
        // A project: only the version the current one names counts, no adopted version.
        qryPlanPoZ.SetParam(QStringLiteral("StatusU"), QVariant());
        if (CurrentVersion()) {
            const QVariant compare = qryBudzetJ.FieldByName("ID_COMPARE").Value();
            qryPlanPoZ.SetParam(QStringLiteral("WERSJA"), compare.isNull() ? kNothingCompared : compare.toInt());
        }
    }
    qryPlanPoZ.Open();
}

// ---- Task proposals ----

void TdtmBudzetJ::OpenTaskProposals(const QString& kind)
{
    qryZadaniaWn.SetSql(QStringLiteral("select * from PB_ZADANIA where  "
                                       "( ID_UCHWALY=-:ID_UCHWALY ) "
                                       "and TYP_RF=:TYP "
                                       "and ID_JB =:ID_JB order by PRZEPLYW,KOD_Z,ID_ZHIST"));
    qryZadaniaWn.SetParam(QStringLiteral("ID_UCHWALY"), CurrentVersion());
    qryZadaniaWn.SetParam(QStringLiteral("TYP"), kind);
    qryZadaniaWn.SetParam(QStringLiteral("ID_JB"), CurrentJb());
    qryZadAkt.SetSql(QStringLiteral("select * from PB_ZADANIA z "
                                    "where "
                                    "z.ID_UCHWALY>=0 and :DATA_U between z.DATAH_OD and z.DATAH_DO "
                                    "and z.TYP_RF=:TYP and z.ID_JB =:ID_JB order by z.KOD_Z,z.ID_ZHIST"));
    qryZadAkt.SetParam(QStringLiteral("DATA_U"), CurrentUchwala() ? main_.qryUchwaly.FieldByName("DATA_UOD").AsDate() : today());
    qryZadAkt.SetParam(QStringLiteral("TYP"), kind);
    qryZadAkt.SetParam(QStringLiteral("ID_JB"), CurrentJb());
    qryZadaniaWn.Open();
    qryZadAkt.Open();
    // The rows are copied into memory together with their calculated state text, so showing them
    // does not run the queries of proposalState() again.
    kbmZadaniaWn.EmptyTable();
    for (qryZadaniaWn.First(); !qryZadaniaWn.Eof(); qryZadaniaWn.Next()) {
        kbmZadaniaWn.Append();
        for (const char* f : {"ID_ZADANIA", "ID_ZHIST", "KOD_Z", "NAZWA", "PRZEPLYW", "sStatus"})
            kbmZadaniaWn.FieldByName(f).SetValue(qryZadaniaWn.FieldByName(f).Value());
        kbmZadaniaWn.Post();
    }
    kbmZadaniaWn.First();
    qryZadaniaWn.First();
}

// Builds the state text from two parts. For ID_UCHWALY -57 the version is 57; a position with
// STAT_KONTR "N" gives "Nowe", anything else, including no row, "Zmiana". A row of the same task
// stored under plain 57 means approved, which yields for example "Nowe-zatwierdzone".
QString TdtmBudzetJ::proposalState(data::DataSet& d)
{
    const int task = d.FieldByName("ID_ZADANIA").AsInteger();
    const int version = -d.FieldByName("ID_UCHWALY").AsInteger();
    const db::SqlResult kind = core::QueryValue(
        db_,
        QStringLiteral("select first 1 STAT_KONTR as wartosc from ") + ModePositionTable[mode_] +
            QStringLiteral(" where (IDSPRAW=:IDSPRAW or IDSPRAW=-:IDSPRAW ) and ID_ZADANIA=:ID_ZADANIA and PRZEPLYW='Z'"),
        {{QStringLiteral("IDSPRAW"), version}, {QStringLiteral("ID_ZADANIA"), task}});
    const db::SqlResult approved = core::QueryValue(
        db_, QStringLiteral("select count(ID_ZADANIA) as WARTOSC from PB_ZADANIA where ID_ZADANIA=:ID_ZADANIA and ID_UCHWALY=:ID_UCHWALY"),
        {{QStringLiteral("ID_ZADANIA"), task}, {QStringLiteral("ID_UCHWALY"), version}});
    const QString state = kind.ok() && kind.value.toString().trimmed() == QLatin1String("N") ? QStringLiteral("Nowe") : QStringLiteral("Zmiana");
    return state + (approved.ok() && approved.value.toInt() > 0 ? QStringLiteral("-zatwierdzone") : QStringLiteral("-wniosek"));
}

// Loads the tasks first proposed in this version, so that the task filters let them be treated as
// new. The join matches the position's version with the negated key of the proposal.
void TdtmBudzetJ::OpenNewTasksOfVersion(int idSpraw)
{
    qryZadWnNowe.SetSql(QStringLiteral("select z.* from PB_ZADANIA z  join ") + ModePositionTable[mode_] +
                        QStringLiteral(" bp on (bp.ID_ZADANIA=z.ID_ZADANIA) "
                                       "where  bp.STAT_KONTR='N' and bp.IDSPRAW=-z.ID_UCHWALY and bp.IDSPRAW=:IDSPRAW "));
    qryZadWnNowe.SetParam(QStringLiteral("IDSPRAW"), idSpraw);
    qryZadWnNowe.Open();
    // Both filters ask IsNewTaskOfVersion(), whose answers have just changed.
    if (tblZadania.Active()) tblZadania.Refilter();
    if (tblZadaniaPoz.Active()) tblZadaniaPoz.Refilter();
}

// Searches the loaded rows by index, which leaves the query's cursor where it is. Before
// OpenNewTasksOfVersion() has run, no task counts as new.
bool TdtmBudzetJ::IsNewTaskOfVersion(int idZadania) const
{
    if (!qryZadWnNowe.Active()) return false;
    const int field = qryZadWnNowe.FieldByName("ID_ZADANIA").Index();
    for (int i = 0; i < qryZadWnNowe.RecordCount(); ++i)
        if (qryZadWnNowe.ValueAt(i, field).toInt() == idZadania) return true;
    return false;
}

// Splits a version's remarks by what they are attached to: neither key for the flow, IDD alone for
// a position, IDD and ID_ZF for a source of a position. The conditions exclude each other, so no
// remark appears in two lists.
void TdtmBudzetJ::OpenRemarks(int idSpraw)
{
    const QString base = QStringLiteral("select * from PB_UWAGI where IDSPRAW = :IDSPRAW and ID_UCHWALY IS NULL and ");
    qryUwPrzeplyw.SetSql(base + QStringLiteral("IDD IS NULL and ID_ZF IS NULL"));
    qryUwPozycje.SetSql(base + QStringLiteral("IDD IS NOT NULL and ID_ZF IS NULL"));
    qryUwZRFIN.SetSql(base + QStringLiteral("IDD IS NOT NULL and ID_ZF IS NOT NULL"));
    for (data::QueryDataSet* q : {&qryUwPrzeplyw, &qryUwPozycje, &qryUwZRFIN}) {
        q->SetParam(QStringLiteral("IDSPRAW"), idSpraw);
        q->Open();
    }
}

// Gathers the statement texts for the current mode without running them. Statements set only on
// request are still empty until their method has run, so those are added only when present.
QStringList TdtmBudzetJ::BuiltStatements() const
{
    QStringList all{unitListSql_, JbCountSql[mode_], versionSql(), positionSql(), organShareSql(), priorPlanSql(),
                    priorSourcesSql(), qryPlanPrzew.Sql(), qryWnioski.Sql(), qryZadaniaK.Sql()};
    for (const data::QueryDataSet* q : {&qryPlanStary, &qryZadaniaWn, &qryZadAkt, &qryZadWnNowe, &qryUwPrzeplyw, &qryUwPozycje,
                                        &qryUwZRFIN})
        if (!q->Sql().isEmpty()) all << q->Sql();
    all << copyStatements();
    return all;
}

}  // namespace tarvo::unit_budget
