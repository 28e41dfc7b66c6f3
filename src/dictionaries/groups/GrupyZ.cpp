/*
 * Guards the editing of task groups and runs the lists of the task-groups window. SetupGrupyZ
 * hangs checks on the module's group dataset; they read the window's choices through
 * m.GrupyZWindow, which is null while no window lives, so each reader tests it first. TGrupyZ
 * publishes that pointer, puts its own SQL into three shared datasets and gives both back in its
 * destructor. Its setters store a choice and then reopen the lists that depend on it: groups
 * first, because spec() reads the current group to fill the statements of the two task lists.
 */
#include "dictionaries/groups/GrupyZ.h"

#include "dictionaries/EditProtocol.h"
#include "dictionaries/groups/GrupyPar.h"  // the group checks' messages
#include "dictionaries/groups/frmGrupyP.h"  // the year edit's message
#include "dictionaries/dtmSlwB.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"

namespace tarvo::dictionaries {

using data::DataSet;

namespace {

// Trimmed, so a name or code made of blanks alone counts as empty in the checks below.
QString str(const DataSet& d, const char* f) { return d.FieldByName(QLatin1String(f)).AsString().trimmed(); }
QVariant val(const DataSet& d, const char* f) { return d.FieldByName(QLatin1String(f)).Value(); }
void set(DataSet& d, const char* f, const QVariant& v) { d.FieldByName(QLatin1String(f)).SetValue(v); }

// Only an explicit Yes gives true; any other way out of the question counts as a refusal.
bool yesNo(const QString& text, ui::Button defaultButton = ui::Button::None)
{
    return ui::dialogs().ask(ui::DialogKind::Warning, text, {ui::Button::Yes, ui::Button::No}, defaultButton) == ui::Button::Yes;
}

// A count; -1 after the database's message when it failed.
int count(TdtmSlwB& m, const QString& sql, const QVariantMap& params)
{
    // A result that is neither ok nor an Error also gives -1, but without a message.
    const db::SqlResult r = m.QueryValue(sql, params);
    if (r.status == db::SqlResult::Status::Error) ui::dialogs().error(r.errorText);
    return r.ok() ? r.value.toInt() : -1;
}

// Each failed check throws data::Abort, which stops the post. The uniqueness check comes last, so
// it only ever sees a code that is not empty.
void checkGroupBeforePost(TdtmSlwB& m, DataSet& d)
{
    const TGrupyZWindow* w = m.GrupyZWindow;
    auto focus = [w] {
        if (w && w->FocusCode) w->FocusCode();
    };
    if (str(d, "NAZWA").isEmpty()) {
        ui::dialogs().error(kGrupaNazwaMissing);
        throw data::Abort();
    }
    if (str(d, "KOD").isEmpty()) {
        ui::dialogs().error(kGrupaKodMissing);
        throw data::Abort();
    }
    RefuseReversedPeriod(d);
    // Codes are unique over all groups of both flows, on an edit too (the row itself left out).
    if (!m.IsKodUnique(d, QStringLiteral("PB_S_GRUPYZ"), QStringLiteral("KOD"), QStringLiteral("ID_GRZ"))) {
        focus();
        throw data::Abort();
    }
}

// A group goes with its memberships, in the delete's own transaction; a group that tasks name as
// their statutory group stays.
void checkGroupBeforeDelete(TdtmSlwB& m, DataSet& d)
{
    // The order matters: first the user's consent, then the tasks that name the group, and only
    // then the first statement that changes data. "No" is the default button, so a stray Enter
    // deletes nothing.
    const TGrupyZWindow* w = m.GrupyZWindow;
    if (w && w->Statutory && !yesNo(kGrupyZStatutoryDelete, ui::Button::No)) throw data::Abort();
    const QVariantMap id{{QStringLiteral("ID"), val(d, "ID_GRZ")}};
    const int named = count(m, QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_ZADANIA WHERE GRUPA_WZP = :ID"), id);
    // A failed count is no proof that the group is free, so the delete stops here as well.
    if (named < 0) throw data::Abort();
    if (named > 0) {
        ui::dialogs().warning(kGrupyZNamedByTasks);
        throw data::Abort();
    }
    // The memberships go before the group's own row. When this statement fails, the transaction is
    // rolled back before the abort, since the delete that would have finished it no longer runs.
    const db::SqlResult r = m.ExecSql(QStringLiteral("DELETE FROM PB_GRUPY_Z WHERE ID_GRZ = :ID"), id);
    if (r.status == db::SqlResult::Status::Error) ui::dialogs().error(r.errorText);
    if (!r.ok()) {
        m.DB().rollback();
        throw data::Abort();
    }
}

// Where a list stands: its current row's key and the next row's, to return to after a rebuild.
struct Position {
    QVariantList current, next;
};

// RecNo counts from 1 and ValueAt from 0: at record 3 of 5, row is 2 and the next row is 3. A
// closed or empty list gives two empty keys, and the last record gives an empty `next`.
Position positionOf(const DataSet& d, const QStringList& keys)
{
    Position p;
    if (!d.Active() || d.IsEmpty()) return p;
    const int row = d.RecNo() - 1;
    for (const QString& k : keys) {
        const int idx = d.FieldByName(k).Index();
        p.current << d.ValueAt(row, idx);
        if (row + 1 < d.RecordCount()) p.next << d.ValueAt(row + 1, idx);
    }
    return p;
}

// Tries the old row, then its former neighbour. With neither found the cursor stays where the
// opening left it.
void returnTo(DataSet& d, const QString& keys, const Position& p)
{
    if (!p.current.isEmpty() && d.Locate(keys, p.current)) return;
    if (!p.next.isEmpty()) d.Locate(keys, p.next);
}

// Reopens a list on a statement, keeping its task (or the next one when it is gone).
void reopenTasks(data::QueryDataSet& list, const TSqlText& t)
{
    // Both columns are needed: a task can be listed in several versions that share ID_ZADANIA and
    // differ in ID_ZHIST. The position has to be read before Close.
    const QString keys = QStringLiteral("ID_ZADANIA;ID_ZHIST");
    const Position p = positionOf(list, keys.split(QLatin1Char(';')));
    list.Close();
    list.SetSql(t.sql);
    for (auto it = t.params.begin(); it != t.params.end(); ++it) list.SetParam(it.key(), it.value());
    list.Open();
    for (const auto& [field, label] : {std::pair{"KOD_Z", "Symbol"}, std::pair{"NAZWA", "Nazwa"}})
        list.FieldByName(QLatin1String(field)).Def().displayLabel = QLatin1String(label);
    returnTo(list, keys, p);
}

}  // namespace

void SetupGrupyZ(TdtmSlwB& m)
{
    data::QueryDataSet& groups = m.qryPB_S_GRUPYZ;
    TEditHooks hooks;
    // Defaults for a new row. Without a window it is an own group of flow "W", valid from today
    // with an open end.
    hooks.afterInsert = [&m](DataSet& d) {
        const TGrupyZWindow* w = m.GrupyZWindow;
        set(d, "TYP_GR", w && w->Statutory ? 1 : 0);
        set(d, "DATA_OD", w ? w->GroupOd : QDate::currentDate());
        set(d, "DATA_DO", w ? w->GroupDo : kOpenEnd);
        set(d, "PRZEPLYW", w ? w->Przeplyw : QStringLiteral("W"));
        // Either answer leaves the new row open: the user cancels it.
        if (w && w->Statutory) yesNo(kGrupyZStatutoryEdit);
    };
    hooks.beforeEdit = [&m](DataSet&) {
        const TGrupyZWindow* w = m.GrupyZWindow;
        if (w && w->Statutory && !yesNo(kGrupyZStatutoryEdit)) throw data::Abort();
    };
    hooks.beforePost = [&m](DataSet& d) { checkGroupBeforePost(m, d); };
    hooks.beforeDelete = [&m](DataSet& d) { checkGroupBeforeDelete(m, d); };
    // The other group lists of the module show a committed change at once.
    auto refreshOthers = [&m] {
        // A list in edit is skipped, so the refresh cannot disturb a row that is being typed.
        for (data::QueryDataSet* list : {&m.tblS_GrupyZ, &m.qryPB_SL_GRZ})
            if (list->Active() && !list->IsEditing()) data::RefreshDataSet(*list, QStringLiteral("ID_GRZ"));
    };
    hooks.afterCommit = [refreshOthers](DataSet&) { refreshOthers(); };
    BindEditProtocol(groups, {QStringLiteral("PB_S_GRUPYZ"), QStringLiteral("ID_GRZ"), QStringLiteral("ID_GRZ"), true, {}, true, true},
                     std::move(hooks));
    // Has to stay below BindEditProtocol: the handler present at this moment is copied into the
    // capture and run first, so assigning earlier would miss the one the binding may set.
    groups.AfterDelete = [refreshOthers, refresh = groups.AfterDelete](DataSet& d) {
        if (refresh) refresh(d);
        refreshOthers();
    };
    groups.BeforeInsert = [&m](DataSet&) {
        if (m.GrupyZWindow && m.GrupyZWindow->FocusCode) m.GrupyZWindow->FocusCode();
    };
    groups.AfterEdit = [&m](DataSet&) {
        const TGrupyZWindow* w = m.GrupyZWindow;
        // The focus jumps to the code only when no edit of the window has it; otherwise starting
        // to type in another field would throw the user out of it.
        if (w && w->FocusCode && !(w->EditorFocused && w->EditorFocused())) w->FocusCode();
    };

    // While the organ budget window names its flows, only groups of those flows are offered.
    m.qryPB_SL_GRZ.OnFilterRecord = [&m](DataSet& d) {
        // An empty flow list lets every group through. The test for an empty `flow` is needed
        // because contains() is true for an empty string, which would let groups without a flow
        // pass any restriction.
        const QString& flows = m.OrganReportFlows();
        const QString flow = str(d, "PRZEPLYW");
        return flows.isEmpty() || (!flow.isEmpty() && flows.contains(flow));
    };
    m.qryPB_SL_GRZ.SetFiltered(true);
}

// ---- statements of the page "Zadania" ---------------------------------------------------------

TSqlText BuildGroupTasks(const TGroupTasksSpec& s)
{
    // The join yields one row per version of a member task, so a task with three versions appears
    // three times unless the history condition narrows it.
    TSqlText r{QStringLiteral("select grz.ID_ZADANIA, grz.ID_GRZ, grz.DATA_OD, grz.DATA_DO, zad.ID_ZHIST, zad.KOD_Z, zad.NAZWA,"
                              " zad.DATAH_OD, zad.DATAH_DO, zad.ID_UCHWALY from PB_GRUPY_Z grz"
                              " join PB_ZADANIA zad on (grz.ID_ZADANIA=zad.ID_ZADANIA) WHERE grz.ID_GRZ=:ID_GRZ "),
               {{QStringLiteral("ID_GRZ"), s.idGrz}}};
    // Versions with neither history date pass at any day. With just one of the dates null, BETWEEN
    // cannot become true and the row drops out unless the other half of the OR holds.
    if (s.versioning && s.current) {
        r.sql += QStringLiteral("AND ((:DATAHIST BETWEEN zad.DATAH_OD AND zad.DATAH_DO) or (zad.DATAH_OD is Null AND zad.DATAH_DO is Null)) ");
        r.params.insert(QStringLiteral("DATAHIST"), s.historyDate);
    }
    r.sql += QStringLiteral("order by zad.KOD_Z, zad.ID_ZHIST");
    return r;
}

TSqlText BuildCandidateTasks(const TGroupTasksSpec& s)
{
    TSqlText r{QStringLiteral("select * from PB_ZADANIA SL WHERE NOT EXISTS(select * from PB_GRUPY_Z grz "
                              "WHERE grz.ID_GRZ=:ID_GRZ AND grz.ID_ZADANIA=SL.ID_ZADANIA) "),
               {{QStringLiteral("ID_GRZ"), s.idGrz}}};
    // Keeps a version when it is valid on the day and no version with a higher ID_ZHIST is valid
    // too. With version 1 valid through 2010 and version 2 from 2010-07-01 on, 2010-03-01 gives
    // version 1 and 2010-09-01 gives only version 2.
    if (s.versioning && s.current) {
        r.sql += QStringLiteral("AND NOT EXISTS (select * from PB_ZADANIA zad WHERE zad.ID_ZADANIA=SL.ID_ZADANIA and zad.ID_ZHIST>SL.ID_ZHIST "
                                "AND :DATAHIST BETWEEN zad.DATAH_OD and zad.DATAH_DO) "
                                "AND (:DATAHIST BETWEEN SL.DATAH_OD AND SL.DATAH_DO) ");
        r.params.insert(QStringLiteral("DATAHIST"), s.historyDate);
    }
    // Zero means no restriction. For 2010 the task's DATA_DO must lie between 2010-01-01 and
    // kOpenEnd, so one that ended on 2009-12-31 is left out.
    if (s.yearOnly) {
        r.sql += QStringLiteral("AND SL.DATA_DO BETWEEN :DATAOD AND :DATADO ");
        r.params.insert(QStringLiteral("DATAOD"), QDate(s.yearOnly, 1, 1));
        r.params.insert(QStringLiteral("DATADO"), kOpenEnd);
    }
    r.sql += QStringLiteral("AND SL.PRZEPLYW = :PRZEPLYW order by SL.KOD_Z, SL.ID_ZHIST");
    r.params.insert(QStringLiteral("PRZEPLYW"), s.przeplyw);
    return r;
}

// ---- the window's logic ---------------------------------------------------------------------

TGrupyZ::TGrupyZ(TdtmSlwB& m, bool versioning, int rokb, const QDate& resolutionDate)
    : m_(m), versioning_(versioning), rokb_(rokb), resolutionDate_(resolutionDate)
{
    // Groups and memberships both start by default on 1 January of the budget year, or of the
    // current year when no budget year is given.
    const QDate start(rokb_ > 0 ? rokb_ : QDate::currentDate().year(), 1, 1);
    window_.GroupOd = memberOd_ = start;
    window_.GroupDo = memberDo_ = kOpenEnd;
    yearText_ = QString::number(start.year());
    chosenDate_ = QDate::currentDate();
    // Noted before the window reopens anything, so that the destructor can tell which lists were
    // open earlier.
    for (data::QueryDataSet* q : {&m_.qryPB_S_GRUPYZ, &m_.qryPB_GRUPYZ, &m_.qryPB_SL_ZADANIA}) wasActive_.emplace_back(q, q->Active());
    // The statements the module gave come back when the window goes.
    groups_ = std::make_unique<TReplacedStatement>(m_.qryPB_S_GRUPYZ, m_.qryPB_S_GRUPYZ.Sql());
    members_ = std::make_unique<TReplacedStatement>(m_.qryPB_GRUPYZ, m_.qryPB_GRUPYZ.Sql());
    candidates_ = std::make_unique<TReplacedStatement>(m_.qryPB_SL_ZADANIA, m_.qryPB_SL_ZADANIA.Sql());
    m_.GrupyZWindow = &window_;

    data::QueryDataSet& g = m_.qryPB_S_GRUPYZ;
    // The flow and the year are tested here and not in the SQL. For 2010 a period from 2009-05-01
    // to 2010-03-31 passes, while one starting in 2011 does not. A missing date leaves its side
    // open, and a year text that is not a number switches the year test off.
    g.OnFilterRecord = [this](DataSet& d) {
        if (str(d, "PRZEPLYW") != window_.Przeplyw) return false;
        bool ok = false;
        const int year = yearText_.trimmed().toInt(&ok);
        if (!yearOnly_ || !ok) return true;
        const QDate od = val(d, "DATA_OD").toDate(), to = val(d, "DATA_DO").toDate();
        return (!od.isValid() || od.year() <= year) && (!to.isValid() || year <= to.year());
    };
    g.SetFiltered(true);
    // The default periods follow the dates last typed while a row is edited.
    g.OnDataChange = [this](DataSet& d, data::Field* f) { followDates(d, f, window_.GroupOd, window_.GroupDo); };
    m_.qryPB_GRUPYZ.OnDataChange = [this](DataSet& d, data::Field* f) { followDates(d, f, memberOd_, memberDo_); };
    // The candidates exclude the members of the current group, so they are rebuilt on each move,
    // though not while a group is being edited.
    g.AfterScroll = [this](DataSet& d) {
        if (tasksPage_ && !d.IsEditing()) OpenCandidateTasks();
    };
}

// The handlers capture `this`, so they are detached before the cancels and reopens below can call
// them.
TGrupyZ::~TGrupyZ()
{
    data::QueryDataSet& g = m_.qryPB_S_GRUPYZ;
    g.AfterScroll = nullptr;
    g.OnDataChange = nullptr;
    m_.qryPB_GRUPYZ.OnDataChange = nullptr;
    g.OnFilterRecord = nullptr;
    // Withdrawn only when it still points here, so a pointer published by another window survives.
    if (m_.GrupyZWindow == &window_) m_.GrupyZWindow = nullptr;
    // Cancelling and reopening may throw, and an exception leaving a destructor would end the
    // program. The statements are therefore reset by hand inside the try rather than left to the
    // members' own destruction.
    try {
        for (data::QueryDataSet* q : {&m_.qryPB_GRUPYZ, &m_.qryPB_S_GRUPYZ})
            if (q->Active() && q->IsEditing()) q->Cancel();
        candidates_.reset();
        members_.reset();
        groups_.reset();
        g.SetFiltered(false);
        for (auto& [q, active] : wasActive_)
            if (active && !q->Active()) q->Open();
    } catch (const std::exception&) {
        // the lists open again at their next use
    }
}

// Remembers a date typed into an edited row as the default for the next one: after DATA_OD is set
// to 2011-07-01, the next new row starts on that day. Changes outside an edit and changes without
// a field are ignored, and an invalid date keeps the former default.
void TGrupyZ::followDates(DataSet& d, const data::Field* f, QDate& od, QDate& to)
{
    if (!f || !d.IsEditing()) return;
    const bool from = f->FieldName().compare(QLatin1String("DATA_OD"), Qt::CaseInsensitive) == 0;
    if (!from && f->FieldName().compare(QLatin1String("DATA_DO"), Qt::CaseInsensitive) != 0) return;
    const QDate v = f->AsDate();
    if (v.isValid()) (from ? od : to) = v;
}

void TGrupyZ::SetFlow(const QString& letter)
{
    window_.Przeplyw = letter;
    window_.Statutory = false;
    OpenGroups();
    if (tasksPage_) OpenTaskLists();
}

void TGrupyZ::SetStatutory(bool on)
{
    window_.Statutory = on;
    OpenGroups();
    if (tasksPage_) OpenTaskLists();
}

void TGrupyZ::SetYearOnly(bool on)
{
    yearOnly_ = on;
    if (!on) yearText_.clear();
    else if (yearText_.trimmed().isEmpty()) yearText_ = QString::number(rokb_);
    OpenGroups();
    // The member list does not depend on the year, so only the candidates are rebuilt.
    if (tasksPage_) OpenCandidateTasks();
}

// On a refusal the stored year and the lists stay as they were.
bool TGrupyZ::SetYearText(const QString& text)
{
    bool ok = false;
    text.trimmed().toInt(&ok);
    if (!ok) {
        ui::dialogs().error(kGrupyBadYear);
        return false;
    }
    yearText_ = text.trimmed();
    OpenGroups();
    if (tasksPage_) OpenCandidateTasks();
    return true;
}

void TGrupyZ::SetCurrent(bool on)
{
    current_ = on;
    OpenTaskLists();
}

void TGrupyZ::SetHistory(bool onResolution, const QDate& chosen)
{
    onResolution_ = onResolution;
    // An invalid day keeps the one chosen before.
    if (chosen.isValid()) chosenDate_ = chosen;
    OpenTaskLists();
}

QDate TGrupyZ::HistoryDate() const
{
    const QDate d = onResolution_ ? resolutionDate_ : chosenDate_;
    // Without a valid date of either kind the history is taken as of today.
    return d.isValid() ? d : QDate::currentDate();
}

void TGrupyZ::SetTasksPage(bool on)
{
    tasksPage_ = on;
    OpenTaskLists();
}

TGroupTasksSpec TGrupyZ::spec() const
{
    TGroupTasksSpec s;
    const DataSet& g = m_.qryPB_S_GRUPYZ;
    // A row still being inserted counts as no group, so idGrz keeps its default of 0.
    if (g.Active() && !g.IsEmpty() && g.State() != data::DataSetState::Insert) s.idGrz = g.FieldByName(QStringLiteral("ID_GRZ")).AsInteger();
    s.versioning = versioning_;
    s.current = current_;
    s.historyDate = HistoryDate();
    s.przeplyw = window_.Przeplyw;
    bool ok = false;
    const int year = yearText_.trimmed().toInt(&ok);
    s.yearOnly = yearOnly_ && ok ? year : 0;
    return s;
}

void TGrupyZ::OpenGroups()
{
    data::QueryDataSet& g = m_.qryPB_S_GRUPYZ;
    // Read before Close, as the position comes from the open list.
    const Position p = positionOf(g, {QStringLiteral("ID_GRZ")});
    g.Close();
    // A group without a kind counts as an own group.
    g.SetSql(window_.Statutory ? QStringLiteral("select * from PB_S_GRUPYZ WHERE TYP_GR=1 ORDER BY PRZEPLYW, KOD ")
                               : QStringLiteral("select * from PB_S_GRUPYZ WHERE COALESCE(TYP_GR, 0)<>1 ORDER BY PRZEPLYW, KOD "));
    g.Open();
    for (const auto& [field, label] : {std::pair{"KOD", "Kod"}, std::pair{"NAZWA", "Nazwa"}, std::pair{"DATA_OD", "Od"},
                                       std::pair{"DATA_DO", "Do"}, std::pair{"KOD_0", "Kategoria"}})
        g.FieldByName(QLatin1String(field)).Def().displayLabel = QLatin1String(label);
    returnTo(g, QStringLiteral("ID_GRZ"), p);
}

void TGrupyZ::OpenGroupTasks()
{
    data::QueryDataSet& a = m_.qryPB_GRUPYZ;
    // Reopening would drop a membership in edit, so it is posted first. If the post is refused,
    // the list stays open as it is and the user can correct it.
    if (a.Active() && a.IsEditing() && !ui::runDataAction([&] { a.Post(); })) return;
    reopenTasks(a, BuildGroupTasks(spec()));
}

void TGrupyZ::OpenCandidateTasks() { reopenTasks(m_.qryPB_SL_ZADANIA, BuildCandidateTasks(spec())); }

bool TGrupyZ::AddTask()
{
    DataSet& c = m_.qryPB_SL_ZADANIA;
    DataSet& g = m_.qryPB_S_GRUPYZ;
    DataSet& a = m_.qryPB_GRUPYZ;
    // A group in edit is refused, so a membership is never attached to a row that is not saved
    // yet.
    if (!c.Active() || c.IsEmpty() || !g.Active() || g.IsEmpty() || g.IsEditing()) return false;
    if (a.Active() && a.IsEditing() && !ui::runDataAction([&] { a.Post(); })) return false;
    // Copied before the lists are rebuilt, since the task then leaves the candidates; the copy is
    // used to find it among the members.
    const int task = c.FieldByName(QStringLiteral("ID_ZADANIA")).AsInteger();
    if (!AssignGroup(m_, task, g.FieldByName(QStringLiteral("ID_GRZ")).AsInteger(), memberOd_, memberDo_)) return false;
    OpenTaskLists();
    a.Locate(QStringLiteral("ID_ZADANIA"), task);
    return true;
}

bool TGrupyZ::RemoveTask()
{
    DataSet& a = m_.qryPB_GRUPYZ;
    if (!a.Active() || a.IsEmpty()) return false;
    // The row is about to go, so its pending changes are dropped rather than posted.
    if (a.IsEditing()) a.Cancel();
    if (!RemoveGroup(m_, a.FieldByName(QStringLiteral("ID_ZADANIA")).AsInteger(), a.FieldByName(QStringLiteral("ID_GRZ")).AsInteger()))
        return false;
    OpenTaskLists();
    return true;
}

// With a period from 2009-01-01 to 2009-12-31 and history date 2010-03-15 the row is grey; without
// an end date it is not. Both limits belong to the period.
bool TGrupyZ::Greyed(const DataSet& list, int row) const
{
    if (!versioning_ || !list.Active()) return false;
    const QDate from = list.ValueAt(row, list.FieldByName(QStringLiteral("DATAH_OD")).Index()).toDate();
    if (!from.isValid()) return false;
    const QDate to = list.ValueAt(row, list.FieldByName(QStringLiteral("DATAH_DO")).Index()).toDate();
    const QDate h = HistoryDate();
    return h < from || (to.isValid() && h > to);
}

bool TGrupyZ::LocateCode(DataSet& list, const QString& prefix)
{
    if (prefix.isEmpty() || !list.Active() || list.IsEmpty()) return false;
    return list.Locate(QStringLiteral("KOD_Z"), prefix, data::LocateCaseInsensitive | data::LocatePartialKey);
}

}  // namespace tarvo::dictionaries
