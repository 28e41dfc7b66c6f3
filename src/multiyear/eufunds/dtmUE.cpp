/*
 * Keeps the EU project register, its task list and one task's limits and incurred costs in step
 * with the database under a single resolution. Scrolling the register sets the project in filter_,
 * which narrows the task list, and the selected task then supplies the parameters of the five
 * task-level lists. Limit and cost writes run inside write() or writeLimits(), and a successful
 * one is followed by RefreshTaskTotals(). That method reloads planned_, incurred_ and budgetYear_
 * before the lists, because calculated columns read those hashes while rows are being loaded.
 */
#include "multiyear/eufunds/dtmUE.h"

#include "core/SqlRoutines.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/EditProtocol.h"
#include "multiyear/ResolutionState.h"
#include "multiyear/eufunds/EuProjectSql.h"
#include "multiyear/eufunds/dtmFundStrukt.h"
#include "platform/data/LoadedRows.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"

#include <QDateTime>
#include <map>

namespace tarvo::multiyear {

using data::FieldDef;
using data::FieldType;
using namespace eusql;

namespace {

// Shared by limits and incurred costs, which differ in RODZAJ ('U' for a cost). IDD is not among
// the columns, so the table itself supplies it, while the statements that look for task-level rows
// match on IDD = 0.
const QString kInsertRow = QStringLiteral(
    "INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ROKB, ID_ZF, KWOTA, RODZAJ, DATA, LASTMODIFY, LASTOPERMOD, ID_UCHWALY)"
    " VALUES (:ID_ZADANIA, :ROK, :ROKB, :ID_ZF, :KWOTA, :RODZAJ, :DATA, :NOW, :USER, :ID_UCHWALY)");
// The key of a row of PB_ZADANIA_K.
const QStringList kRowKeyColumns{QStringLiteral("ID_ZADANIA"), QStringLiteral("ROKB"), QStringLiteral("ROK"),
                                 QStringLiteral("ID_ZF"),      QStringLiteral("IDD"),  QStringLiteral("ID_UCHWALY")};
// Task-level rows only: a plan position's financing row may share every other key column.
const QString kRowKey = QStringLiteral(
    " WHERE ID_ZADANIA = :ID_ZADANIA AND ROKB = :ROKB AND ROK = :ROK AND ID_ZF = :ID_ZF AND ID_UCHWALY = :ID_UCHWALY AND IDD = 0");

data::Field& F(const data::DataSet& d, const char* name) { return d.FieldByName(name); }

// Null counts as 0.00, so an empty SQL sum or a missing amount can go straight into arithmetic. A
// value already held as Decimal passes unchanged; other numeric types go through double at two
// decimals.
Decimal decimalOf(const QVariant& v)
{
    if (v.isNull()) return Decimal::fromInt(0, 2);
    // canConvert is also true for types that merely have a conversion registered, so the exact
    // type is compared as well before the value is taken as a Decimal.
    if (v.canConvert<Decimal>() && v.userType() == qMetaTypeId<Decimal>()) return v.value<Decimal>();
    return Decimal::fromDouble(v.toDouble(), 2);
}

QVariant toVariant(const Decimal& d) { return QVariant::fromValue(d); }

}  // namespace

// Without an active, non-empty resolution list the result still carries the year, with idUchwaly 0
// and an invalid dataRozp. resolutionParams() later turns that invalid date into a null parameter.
TUeResolution TdtmUE::CurrentResolution(core::TdtmMain& main)
{
    TUeResolution r;
    r.rokb = main.CurrentYear();
    data::DataSet& u = main.qryUchwaly;
    if (u.Active() && !u.IsEmpty()) {
        r.idUchwaly = F(u, "ID_UCHWALY").AsInteger();
        r.typSpr = F(u, "TYPSPR").AsString().trimmed();
        r.dataRozp = F(u, "DATAROZP").IsNull() ? QDate() : F(u, "DATAROZP").AsDate();
    }
    return r;
}

// The order of opening matters. Handlers are attached first; memKlas is open before the register,
// since a scroll of the register fills it. The sums are loaded before the tasks, whose calculated
// columns read them. The closing ProjectScrolled() brings the path and the task filter to the
// first project once everything is open.
TdtmUE::TdtmUE(core::TdtmMain& main, TdtmFundStrukt& fundStrukt, TUeResolution resolution, bool canWrite)
    : qryProjektyUE(main.DB), qryZadaniaUE(main.DB), qryZadaniaKUE(main.DB), qryZadaniaKUEu(main.DB), qryZadaniaKSum(main.DB),
      qryZadaniaKSumNU(main.DB), qryPlanJ(main.DB), qryZrFin(main.DB), main_(main), fundStrukt_(fundStrukt), resolution_(std::move(resolution)), canWrite_(canWrite)
{
    filter_.budgetYear = resolution_.rokb.toInt();
    setupDataSets();
    memKlas.Open();
    qryZrFin.Open();
    qryProjektyUE.Open();
    qryProjektyUE.SortBy(QStringLiteral("KOD"));
    loadSums();
    qryZadaniaUE.Open();
    qryZadaniaUE.SortBy(QStringLiteral("KODJB;KOD_Z"));
    qryProjektyUE.First();
    ProjectScrolled();
}

// The scroll handler is detached before Cancel, which may move the cursor: the handler refills
// memKlas and refilters the tasks, work that has no place during teardown. Members are destroyed
// in reverse order, so those two go before the register does.
TdtmUE::~TdtmUE()
{
    qryProjektyUE.AfterScroll = nullptr;
    if (qryProjektyUE.Active() && qryProjektyUE.IsEditing()) qryProjektyUE.Cancel();
}

void TdtmUE::setupDataSets()
{
    qryProjektyUE.Name = QStringLiteral("qryProjektyUE");
    qryZadaniaUE.Name = QStringLiteral("qryZadaniaUE");
    qryZadaniaKUE.Name = QStringLiteral("qryZadaniaKUE");
    qryZadaniaKUEu.Name = QStringLiteral("qryZadaniaKUEu");
    qryZadaniaKSum.Name = QStringLiteral("qryZadaniaKSum");
    qryZadaniaKSumNU.Name = QStringLiteral("qryZadaniaKSumNU");
    qryPlanJ.Name = QStringLiteral("qryPlanJ");
    qryZrFin.Name = QStringLiteral("qryZrFin");

    qryZrFin.SetSql(kSources);
    qryZrFin.SetReadOnly(true);

    qryProjektyUE.SetSql(kProjects);
    dictionaries::TEditHooks project;
    // Runs before a project is posted, in this order: rule check, dates written back, question to
    // the user, then locks on the named rows. The locks come last so that none is held while the
    // confirmation dialog waits for an answer.
    project.beforePost = [this](data::DataSet& d) {
        TProjektUE p;
        p.kod = F(d, "KOD").AsString();
        p.hasKlas = !F(d, "ID_KLAS_UE").IsNull() && F(d, "ID_KLAS_UE").AsInteger() != 0;
        p.dataOd = F(d, "DATA_OD").IsNull() ? QDate() : F(d, "DATA_OD").AsDate();
        p.dataDo = F(d, "DATA_DO").IsNull() ? QDate() : F(d, "DATA_DO").AsDate();
        std::optional<TKlasPeriod> klas;
        if (p.hasKlas) {
            data::DataSet& k = fundStrukt_.qryKlasUEParents;
            const QVariantList id{F(d, "ID_KLAS_UE").Value()};
            const QVariant od = k.Lookup(QStringLiteral("ID_KLAS_UE"), id, QStringLiteral("DATA_OD"));
            const QVariant to = k.Lookup(QStringLiteral("ID_KLAS_UE"), id, QStringLiteral("DATA_DO"));
            // klas stays empty when the lookup yields neither date. With one date present the
            // period is still passed on, the missing end being an invalid QDate.
            if (!od.isNull() || !to.isNull()) klas = TKlasPeriod{od.toDate(), to.toDate()};
        }
        const TProjektVerdict v = CheckProjektUE(p, filter_.budgetYear, klas);
        if (v.check == TProjektCheck::Refused) {
            ui::dialogs().error(v.message);
            throw data::Abort();
        }
        // The dates are taken back from p after the check, so what the check leaves there is what
        // gets posted.
        F(d, "DATA_OD").SetValue(p.dataOd);
        F(d, "DATA_DO").SetValue(p.dataDo);
        if (v.check == TProjektCheck::AskOutside && !ui::dialogs().confirm(v.message)) throw data::Abort();
        // The classification item and the category the project names, when set or changed here,
        // as they stand now and locked until the post commits: one another desk deleted since the
        // lists were read is refused, and its delete cannot pass meanwhile.
        const auto requireNamed = [&](const char* field, const QString& table, const QString& gone) {
            const data::Field& named = F(d, field);
            const int id = named.IsNull() ? 0 : named.AsInteger();
            if (id == 0) return;
            // An edited project that keeps its item is let through without a lock: old value 7 and
            // new value 7 return here, while 7 changed to 9 locks row 9. An inserted project has
            // no earlier value to compare, so its item is checked whenever it is not null or 0.
            if (d.State() != data::DataSetState::Insert && !named.OldValue().isNull() && named.OldValue().toInt() == id) return;
            if (!dictionaries::LockReferencedRow(main_.DB, table, QLatin1String(field), id, {QLatin1String(field)})) {
                main_.DB.rollback();  // nothing is written: a lock taken for the item goes at once
                ui::dialogs().error(gone);
                throw data::Abort();
            }
        };
        requireNamed("ID_KLAS_UE", QStringLiteral("PB_S_KLAS_UE"), kProjektKlasGone);
        requireNamed("ID_KAT", QStringLiteral("PB_S_KATEGORIE_UE"), kProjektKategoriaGone);
    };
    // ProjectScrolled() does nothing while the register is in insert state, so the path and task
    // list of a new project are first built here. An edit that changed the classification gets its
    // new path the same way.
    project.afterCommit = [this](data::DataSet&) { ProjectScrolled(); };
    dictionaries::BindEditProtocol(qryProjektyUE, {QStringLiteral("PB_ZADANIA_UE"), QStringLiteral("ID_UE"), QStringLiteral("ID_UE"), true, {},
                                                   true, true},
                                   project);
    // Projects are never deleted here.
    qryProjektyUE.BeforeDelete = [](data::DataSet&) { throw data::Abort(); };
    qryProjektyUE.AfterScroll = [this](data::DataSet&) { ProjectScrolled(); };

    memKlas.AddField(FieldDef::data(QStringLiteral("ID_KLAS_UE"), FieldType::Integer));
    memKlas.AddField(FieldDef::data(QStringLiteral("POZIOM"), FieldType::Integer));
    memKlas.AddField(FieldDef::data(QStringLiteral("ID_PARENT"), FieldType::Integer));
    memKlas.AddField(FieldDef::data(QStringLiteral("ID_POZIOM"), FieldType::Integer));
    memKlas.AddField(FieldDef::data(QStringLiteral("KOD"), FieldType::String, 20));
    // The lookup keeps a pointer to the dataset owned by fundStrukt_, so that module has to
    // outlive this one.
    memKlas.AddField(FieldDef::lookup(QStringLiteral("LU_KOD_POZIOM"), FieldType::String, 15, &fundStrukt_.qryPoziomy,
                                      QStringLiteral("ID_POZIOM"), QStringLiteral("ID_POZIOM"), QStringLiteral("KOD")));

    qryZadaniaUE.SetSql(kTasks);
    qryZadaniaUE.SetReadOnly(true);
    for (const char* name : {"SumNaklady", "SumPlany", "roznica", "SumRazem", "PlanRB"})
        qryZadaniaUE.AddField(FieldDef::calculated(QString::fromLatin1(name), FieldType::Decimal));
    // A task absent from a hash has no rows in that sum and counts as 0.00. For example, WARTOSC_K
    // 1000 with 600 planned and 250 incurred gives SumRazem 850 and roznica 150; a negative
    // roznica means that plans and costs exceed the task's value.
    qryZadaniaUE.OnCalcFields = [this](data::DataSet& d) {
        const int task = F(d, "ID_ZADANIA").AsInteger();
        const Decimal naklady = incurred_.value(task, Decimal::fromInt(0, 2));
        const Decimal plany = planned_.value(task, Decimal::fromInt(0, 2));
        const Decimal wartosc = decimalOf(F(d, "WARTOSC_K").Value());
        F(d, "SumNaklady").SetValue(toVariant(naklady));
        F(d, "SumPlany").SetValue(toVariant(plany));
        F(d, "roznica").SetValue(toVariant(wartosc - plany - naklady));
        F(d, "SumRazem").SetValue(toVariant(plany + naklady));
        F(d, "PlanRB").SetValue(toVariant(budgetYear_.value(task, Decimal::fromInt(0, 2))));
    };
    // Null unit and project become 0 and null dates become invalid ones before TaskShown decides.
    // filter_ is read at the moment of filtering, so a change to it shows up in the list after
    // Refilter().
    qryZadaniaUE.OnFilterRecord = [this](data::DataSet& d) {
        TUeTaskRow t;
        t.unit = F(d, "ID_JB").IsNull() ? 0 : F(d, "ID_JB").AsInteger();
        t.project = F(d, "ID_UE").IsNull() ? 0 : F(d, "ID_UE").AsInteger();
        t.dataOd = F(d, "DATA_OD").IsNull() ? QDate() : F(d, "DATA_OD").AsDate();
        t.dataDo = F(d, "DATA_DO").IsNull() ? QDate() : F(d, "DATA_DO").AsDate();
        return TaskShown(filter_, t);
    };
    qryZadaniaUE.SetFiltered(true);

    qryZadaniaKUE.SetSql(kLimits);
    qryZadaniaKUE.SetReadOnly(true);
    qryZadaniaKUE.AddField(FieldDef::calculated(QStringLiteral("C_PO"), FieldType::Decimal));
    // The limit after the resolution is the amount before it plus the change it makes: 500 before
    // and a change of -120 give 380. A null on either side counts as zero.
    qryZadaniaKUE.OnCalcFields = [](data::DataSet& d) {
        F(d, "C_PO").SetValue(toVariant(decimalOf(F(d, "C_PRZED").Value()) + decimalOf(F(d, "KWOTA").Value())));
    };
    qryZadaniaKUEu.SetSql(kIncurred);
    qryZadaniaKUEu.SetReadOnly(true);
    qryZadaniaKSum.SetSql(kPerYear);
    qryZadaniaKSum.SetReadOnly(true);
    qryZadaniaKSum.AddField(FieldDef::calculated(QStringLiteral("c_PO"), FieldType::Decimal));
    qryZadaniaKSum.OnCalcFields = [](data::DataSet& d) {
        // The year's amount after R: the amount before R and R's own change of that year.
        F(d, "c_PO").SetValue(toVariant(decimalOf(F(d, "KWOTA").Value())));
    };
    qryZadaniaKSumNU.SetSql(kIncurredPerYear);
    qryZadaniaKSumNU.SetReadOnly(true);
    qryPlanJ.SetSql(kPlanJ);
    qryPlanJ.SetReadOnly(true);
    qryPlanJ.AddField(FieldDef::calculated(QStringLiteral("c_status"), FieldType::String, 20));
    qryPlanJ.AddField(FieldDef::calculated(QStringLiteral("roznica"), FieldType::Decimal));
    qryPlanJ.OnCalcFields = [this](data::DataSet& d) {
        F(d, "c_status").SetValue(PlanStatusText(F(d, "STATUS").AsInteger()));
        // The difference is taken against the selected task's budget-year sum at the time the row
        // is calculated, so budgetYear_ has to be current and the task selected before this list
        // is read. RefreshTaskTotals() keeps that order.
        F(d, "roznica").SetValue(toVariant(decimalOf(F(d, "TARVO").Value()) - budgetYear_.value(SelectedTask(), Decimal::fromInt(0, 2))));
    };
}

// Fills the three per-task hashes with two statements, so that the task list needs no query per
// row. The hashes are cleared first, which makes a task whose rows have all gone drop out instead
// of keeping its old sum.
void TdtmUE::loadSums()
{
    // Each statement's second column into `into`, its third (when there is one) into `third`.
    const auto load = [this](const QString& sql, QHash<int, Decimal>& into, QHash<int, Decimal>* third) {
        into.clear();
        if (third) third->clear();
        db::Statement st(main_.DB, sql);
        st.bindAll(resolutionParams());
        st.execute();
        while (st.next()) {
            const int task = int(st.intValue(0));
            into.insert(task, decimalOf(st.value(1)));
            // A null third column leaves the task out of the hash, and readers then get their
            // default. A row of 12, 300.00, null puts 300.00 in planned_ for task 12 and nothing
            // in budgetYear_.
            if (third && !st.isNull(2)) third->insert(task, decimalOf(st.value(2)));
        }
    };
    load(kSumPlanned, planned_, &budgetYear_);
    load(kSumIncurred, incurred_, nullptr);
}

// An invalid date is bound as a null of no type rather than as an invalid QDate, the same as
// openTaskDatasets() does for the lists, so sums and lists are read as at the same point.
QVariantMap TdtmUE::resolutionParams() const
{
    return {{QStringLiteral("ROKB"), resolution_.rokb},
            {QStringLiteral("ID_UCHWALY"), resolution_.idUchwaly},
            {QStringLiteral("DATAROZP"), resolution_.dataRozp.isValid() ? QVariant(resolution_.dataRozp) : QVariant()}};
}

// The budget year and the project belong to the module and survive whatever the caller passes. The
// other fields, unit rights included, are replaced, so a caller that means to keep them starts
// from a copy of TaskFilter().
void TdtmUE::SetTaskFilter(TTaskFilter filter)
{
    filter.budgetYear = filter_.budgetYear;
    filter.project = filter_.project;
    filter_ = std::move(filter);
    qryZadaniaUE.Refilter();
    qryZadaniaUE.First();
}

// Rebuilds memKlas from the project's item up through its parents. The table is emptied before the
// project is looked at, so an empty register or a project without a classification leaves no path
// from the previous one on screen.
void TdtmUE::fillKlas()
{
    memKlas.DisableControls();
    memKlas.EmptyTable();
    if (!qryProjektyUE.IsEmpty() && !F(qryProjektyUE, "ID_KLAS_UE").IsNull()) {
        data::DataSet& k = fundStrukt_.qryKlasUEParents;
        const std::vector<TKlasStep> path = KlasPath(F(qryProjektyUE, "ID_KLAS_UE").AsInteger(), [&k](int id) -> std::optional<TKlasStep> {
            const QVariantList key{id};
            const QVariant poziom = k.Lookup(QStringLiteral("ID_KLAS_UE"), key, QStringLiteral("POZIOM"));
            // A null POZIOM means the id is not in the loaded list, and the empty result tells
            // KlasPath that there is no such step. A null parent, by contrast, turns into 0 below.
            if (poziom.isNull()) return std::nullopt;
            return TKlasStep{id, poziom.toInt(), k.Lookup(QStringLiteral("ID_KLAS_UE"), key, QStringLiteral("ID_PARENT")).toInt(),
                             k.Lookup(QStringLiteral("ID_KLAS_UE"), key, QStringLiteral("ID_POZIOM")).toInt(),
                             k.Lookup(QStringLiteral("ID_KLAS_UE"), key, QStringLiteral("KOD")).toString()};
        });
        for (const TKlasStep& s : path) {
            memKlas.Append();
            F(memKlas, "ID_KLAS_UE").SetValue(s.id);
            F(memKlas, "POZIOM").SetValue(s.poziom);
            F(memKlas, "ID_PARENT").SetValue(s.parent);
            F(memKlas, "ID_POZIOM").SetValue(s.idPoziom);
            F(memKlas, "KOD").SetValue(s.kod);
            memKlas.Post();
        }
    }
    // Sorting by level makes the display independent of the order in which KlasPath returns the
    // steps.
    memKlas.SortBy(QStringLiteral("POZIOM"));
    memKlas.First();
    memKlas.EnableControls();
}

// A project being inserted keeps the previous path and tasks on screen until it is committed. With
// an empty register the project filter becomes 0.
void TdtmUE::ProjectScrolled()
{
    if (qryProjektyUE.State() == data::DataSetState::Insert) return;
    fillKlas();
    filter_.project = qryProjektyUE.IsEmpty() ? 0 : F(qryProjektyUE, "ID_UE").AsInteger();
    // The register is opened before the task list during construction, so a scroll can arrive
    // while there is nothing to refilter yet.
    if (qryZadaniaUE.Active()) {
        qryZadaniaUE.Refilter();
        qryZadaniaUE.First();
    }
}

void TdtmUE::SetUnitRights(std::function<int(int unit)> unitLevel, core::TUnitListScope scope)
{
    filter_.unitRight = std::move(unitLevel);
    filter_.unitScope = scope;
    if (qryZadaniaUE.Active()) {
        qryZadaniaUE.Refilter();
        qryZadaniaUE.First();
    }
}

// The module right is tested first, then the selection, then the unit. With no unit function set,
// the module right alone decides; with one set, a task that has no unit is not writable, and level
// 3 is not enough.
bool TdtmUE::TaskWritable() const
{
    if (!canWrite_ || !SelectedTask()) return false;
    if (!filter_.unitRight) return true;
    const data::Field& unit = F(qryZadaniaUE, "ID_JB");
    return !unit.IsNull() && filter_.unitRight(unit.AsInteger()) == 5;
}

// Returns 0 for no selection, which the callers test as false. It also copes with a task list that
// is still closed.
int TdtmUE::SelectedTask() const
{
    if (!qryZadaniaUE.Active() || qryZadaniaUE.IsEmpty()) return 0;
    return F(qryZadaniaUE, "ID_ZADANIA").AsInteger();
}

// All five lists take the same four parameters. These are set before the refresh so that an
// already open list is read again for the new task; with no task selected, 0 is bound.
void TdtmUE::openTaskDatasets()
{
    const int task = SelectedTask();
    for (data::QueryDataSet* d : {&qryZadaniaKUE, &qryZadaniaKUEu, &qryZadaniaKSum, &qryZadaniaKSumNU, &qryPlanJ}) {
        d->SetParam(QStringLiteral("ID_ZADANIA"), task);
        d->SetParam(QStringLiteral("ROKB"), resolution_.rokb);
        d->SetParam(QStringLiteral("ID_UCHWALY"), resolution_.idUchwaly);
        d->SetParam(QStringLiteral("DATAROZP"), resolution_.dataRozp.isValid() ? QVariant(resolution_.dataRozp) : QVariant());
        if (d->Active()) data::RefreshDataSet(*d);
        else d->Open();
    }
}

// The sums come first, since refreshing the task list recalculates columns from them. The
// selection is then restored by ID_ZADANIA, and only after that are the task's own lists read, for
// whichever row is now current.
TUeTaskTotals TdtmUE::RefreshTaskTotals()
{
    loadSums();
    if (qryZadaniaUE.Active()) {
        const int task = SelectedTask();
        data::RefreshDataSet(qryZadaniaUE);
        if (task) qryZadaniaUE.Locate(QStringLiteral("ID_ZADANIA"), task);
    }
    openTaskDatasets();
    TUeTaskTotals t;
    // The selection is read again because the earlier task may have left the list during the
    // refresh. With no task, the default totals are returned.
    const int task = SelectedTask();
    const int y = filter_.budgetYear;
    if (!task) return t;
    const auto sum = [this, task](const QString& sql) {
        QVariantMap p = resolutionParams();
        p.insert(QStringLiteral("T"), task);
        return decimalOf(main_.DB.scalar(sql, p));
    };
    t.incurred = sum(kTaskIncurred);
    t.current = sum(kTaskCurrent);
    t.before = sum(kTaskBefore);
    // With WARTOSC_K 1000, incurred 200, current 50 and before 500, the limits after the
    // resolution are 550, the difference is 250 and the total is 750.
    t.after = t.current + t.before;
    t.difference = decimalOf(F(qryZadaniaUE, "WARTOSC_K").Value()) - t.incurred - t.after;
    t.total = t.incurred + t.after;
    const QDate od = F(qryZadaniaUE, "DATA_OD").IsNull() ? QDate() : F(qryZadaniaUE, "DATA_OD").AsDate();
    const QDate to = F(qryZadaniaUE, "DATA_DO").IsNull() ? QDate() : F(qryZadaniaUE, "DATA_DO").AsDate();
    // A missing start or end date falls back to the budget year, so a task with neither covers
    // that one year.
    t.firstYear = od.isValid() ? od.year() : y;
    t.lastYear = to.isValid() ? to.year() : y;
    // Years are compared as text, which orders four-digit years correctly. For 2022 to 2026 under
    // budget year 2024, the incurred years are 2022 and 2023, and the limit years are 2024 to
    // 2026: the budget year itself takes limits. A start later than the end leaves the lists
    // empty.
    for (int year = t.firstYear; year <= t.lastYear; ++year) {
        const QString text = QString::number(year);
        t.years << text;
        (text < resolution_.rokb ? t.incurredYears : t.limitYears) << text;
    }
    t.startsBeforeBudgetYear = QString::number(t.firstYear) < resolution_.rokb;
    // The limits caption starts no earlier than the budget year: for the same task it reads 2024 -
    // 2026, and the incurred one 2022 - 2023. The incurred range is meaningful when
    // startsBeforeBudgetYear is set; otherwise its end lies before its start.
    t.planCaption = QStringLiteral("Planowane limity finansowe na lata %1 - %2").arg(std::max(y, t.firstYear)).arg(t.lastYear);
    t.incurredCaption = QStringLiteral("Nakłady poniesione w latach %1 - %2").arg(t.firstYear).arg(y - 1);
    return t;
}

bool TdtmUE::write(const std::function<void()>& work)
{
    db::Connection& c = main_.DB;
    try {
        // Ends the transaction left open by earlier reads, so that work starts in a fresh one and
        // a rollback undoes nothing but work.
        c.commit();
        work();
        c.commit();
        return true;
    } catch (const db::DbError& e) {
        // The rollback precedes the message, so no lock stays held while the dialog is open.
        c.rollback();
        if (e.is(db::ErrorKind::UniqueViolation)) ui::dialogs().warning(kLimitNotUnique);
        else if (e.is(db::ErrorKind::LockConflict)) ui::dialogs().warning(core::kLockMessage);
        else ui::dialogs().error(e.text());
        return false;
    } catch (const data::DataError& e) {
        // The row changed or went at another desk since the list read it.
        c.rollback();
        ui::dialogs().warning(data::SaveFailureText(e, e.text()));
        return false;
    }
}

bool TdtmUE::writeLimits(const std::function<void()>& work)
{
    return write([&] {
        // The check runs inside the same transaction as the change and ahead of it; if it throws,
        // work is not run and write() handles the refusal.
        RequireResolutionOpen(main_.DB, resolution_.idUchwaly);
        work();
    });
}

std::unique_ptr<data::LoadedRows> TdtmUE::currentRow(const data::DataSet& k, QVariantList& key) const
{
    // The values follow the order of kRowKeyColumns, and ApplyChange() picks them out by index.
    // The fixed 0 is IDD, which confines the key to task-level rows. The year texts are trimmed so
    // that padding does not enter the key.
    key = {F(k, "ID_ZADANIA").Value(), F(k, "ROKB").AsString().trimmed(), F(k, "ROK").AsString().trimmed(), F(k, "ID_ZF").Value(), 0,
           F(k, "ID_UCHWALY").Value()};
    auto rows = std::make_unique<data::LoadedRows>(main_.DB, QStringLiteral("PB_ZADANIA_K"), kRowKeyColumns, QStringList{QStringLiteral("KWOTA")});
    // The amount to compare against comes from KWOTA_ZAPIS, not from the KWOTA shown in the list,
    // so a query used with this method has to supply both that column and the key columns.
    rows->Add(key, {F(k, "KWOTA_ZAPIS").Value()});
    return rows;
}

bool TdtmUE::CurrentLimitIsPlaceholder() const
{
    return qryZadaniaKUE.Active() && !qryZadaniaKUE.IsEmpty() && F(qryZadaniaKUE, "ID_UCHWALY").AsInteger() != resolution_.idUchwaly;
}

// The typed value is first turned into a change amount, using the editor kind and the amount
// before the resolution. What the write needs is copied from the list row beforehand, and the year
// and source are kept to find the row again once the refresh has moved the cursor.
bool TdtmUE::ApplyChange(TUeChangeEditor editor, const Decimal& typed)
{
    if (!TaskWritable() || !qryZadaniaKUE.Active() || qryZadaniaKUE.IsEmpty()) return false;
    data::DataSet& k = qryZadaniaKUE;
    const Decimal kwota = ChangeAmount(editor, typed, decimalOf(F(k, "C_PRZED").Value()));
    QVariantMap p{{QStringLiteral("ID_ZADANIA"), F(k, "ID_ZADANIA").Value()}, {QStringLiteral("ROKB"), F(k, "ROKB").Value()},
                  {QStringLiteral("ROK"), F(k, "ROK").Value()},           {QStringLiteral("ID_ZF"), F(k, "ID_ZF").Value()},
                  {QStringLiteral("KWOTA"), kwota.toDouble()},             {QStringLiteral("NOW"), QDateTime::currentDateTime()},
                  {QStringLiteral("USER"), main_.UserId}};
    const bool edit = ChangeWriteFor(F(k, "ID_UCHWALY").AsInteger(), resolution_.idUchwaly) == TChangeWrite::EditRow;
    const QString rok = F(k, "ROK").AsString();
    const int zf = F(k, "ID_ZF").AsInteger();
    // Over R's row as the list read it: another desk's change since is not written over. A
    // placeholder's row of R is appended only while R still has none for the year and source.
    QVariantList key;
    const std::unique_ptr<data::LoadedRows> rows = currentRow(k, key);
    const bool ok = writeLimits([&] {
        if (edit) {
            // The amount goes through LoadedRows, which compares it with the one the list read.
            // The time and user stamps follow in a second statement, in the same transaction, and
            // are skipped when Update reports false.
            if (rows->Update(key, {kwota.toDouble()}))
                main_.DB.execute(QStringLiteral("UPDATE PB_ZADANIA_K SET LASTMODIFY = :NOW, LASTOPERMOD = :USER") + kRowKey,
                                 {{QStringLiteral("NOW"), p.value(QStringLiteral("NOW"))}, {QStringLiteral("USER"), main_.UserId},
                                  {QStringLiteral("ID_ZADANIA"), key[0]}, {QStringLiteral("ROKB"), key[1]}, {QStringLiteral("ROK"), key[2]},
                                  {QStringLiteral("ID_ZF"), key[3]}, {QStringLiteral("ID_UCHWALY"), key[5]}});
        } else {
            p.insert(QStringLiteral("ID_UCHWALY"), resolution_.idUchwaly);
            p.insert(QStringLiteral("RODZAJ"), QStringLiteral("Z"));
            p.insert(QStringLiteral("DATA"), QVariant());
            // A second desk may have filled the same placeholder since the list was read. The
            // resolution is bound from resolution_ because key[5] of a placeholder names a
            // different one. A row found here raises the changed-rows error, which write() turns
            // into a rollback and a warning.
            if (main_.DB.scalar(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA_K WHERE ID_ZADANIA = :ID_ZADANIA AND ROK = :ROK"
                                               " AND ID_ZF = :ID_ZF AND IDD = 0 AND ID_UCHWALY = :ID_UCHWALY"),
                                {{QStringLiteral("ID_ZADANIA"), key[0]}, {QStringLiteral("ROK"), key[2]}, {QStringLiteral("ID_ZF"), key[3]},
                                 {QStringLiteral("ID_UCHWALY"), resolution_.idUchwaly}})
                    .toInt() > 0)
                throw data::DataError(data::kRowsChangedMessage, data::ErrorKind::RowChanged);
            main_.DB.execute(kInsertRow, p);
        }
    });
    // The lists are read again after a refusal too, so the user sees the row as the other desk
    // left it.
    RefreshTaskTotals();
    qryZadaniaKUE.Locate(QStringLiteral("ROK;ID_ZF"), QVariantList{rok, zf});
    return ok;
}

// NewLimitKind picks RODZAJ from the resolution's type. If the database reports a duplicate,
// write() shows kLimitNotUnique and the list stays as it was, since the refresh here follows
// success alone.
bool TdtmUE::AddLimit(const QString& rok, int idZf, const Decimal& kwota)
{
    if (!TaskWritable()) return false;
    const bool ok = writeLimits([&] {
        main_.DB.execute(kInsertRow, {{QStringLiteral("ID_ZADANIA"), SelectedTask()},
                                      {QStringLiteral("ROK"), rok},
                                      {QStringLiteral("ROKB"), resolution_.rokb},
                                      {QStringLiteral("ID_ZF"), idZf},
                                      {QStringLiteral("KWOTA"), kwota.toDouble()},
                                      {QStringLiteral("RODZAJ"), NewLimitKind(resolution_.typSpr)},
                                      {QStringLiteral("DATA"), QVariant()},
                                      {QStringLiteral("NOW"), QDateTime::currentDateTime()},
                                      {QStringLiteral("USER"), main_.UserId},
                                      {QStringLiteral("ID_UCHWALY"), resolution_.idUchwaly}});
    });
    if (ok) {
        RefreshTaskTotals();
        qryZadaniaKUE.Locate(QStringLiteral("ROK;ID_ZF"), QVariantList{rok, idZf});
    }
    return ok;
}

bool TdtmUE::SetLimitAmount(const Decimal& kwota)
{
    if (CurrentLimitIsPlaceholder()) return ApplyChange(TUeChangeEditor::Increase, kwota);
    return ApplyChange(TUeChangeEditor::Increase, kwota);
}

// A placeholder belongs to another resolution, so it is turned away before any transaction starts.
// For a row of the current one, the key and the amount read earlier identify what is deleted.
bool TdtmUE::DeleteLimit()
{
    if (!TaskWritable() || !qryZadaniaKUE.Active() || qryZadaniaKUE.IsEmpty() || CurrentLimitIsPlaceholder()) return false;
    QVariantList key;
    const std::unique_ptr<data::LoadedRows> rows = currentRow(qryZadaniaKUE, key);
    const bool ok = writeLimits([&] { rows->Delete(key); });
    RefreshTaskTotals();
    return ok;
}

// Picks the plan versions to copy, sums their financing of this task by source, removes the task's
// limits for the budget year and inserts one row per source. When the versions hold no financing,
// the old limits are removed and nothing takes their place.
bool TdtmUE::CopyPlanToLimits()
{
    const int task = SelectedTask();
    if (!TaskWritable() || !task) return false;
    const QString y = resolution_.rokb;
    const bool ok = writeLimits([&] {
        db::Connection& c = main_.DB;
        std::vector<TPlanVersion> versions;
        {
            db::Statement st(c, QStringLiteral("SELECT IDSPRAW, ID_JB, WERSJA, STATUS FROM PB_BUDZET_J WHERE ROK = :Y AND ID_UCHWALY = :U"));
            st.bind(QStringLiteral("Y"), y);
            st.bind(QStringLiteral("U"), resolution_.idUchwaly);
            st.execute();
            while (st.next())
                versions.push_back({int(st.intValue(0)), int(st.intValue(1)), st.isNull(2) ? 0 : int(st.intValue(2)),
                                    st.isNull(3) ? 0 : int(st.intValue(3))});
        }
        // Collects across versions before anything is inserted, because units can share a source.
        // Versions holding 100.00 and 250.00 from source 3 give one row of 350.00, where separate
        // inserts would repeat the same row key.
        std::map<int, Decimal> bySource;
        db::Statement st(c, QStringLiteral("SELECT K.ID_ZF, CAST(SUM(K.KWOTA) AS NUMERIC(18, 2)) FROM PB_ZADANIA_K K"
                                           " JOIN PB_BUDZET_J_POZ P ON P.IDD = K.IDD WHERE P.IDSPRAW = :S AND K.ROK = :Y AND K.ROKB = :Y"
                                           " AND K.ID_ZADANIA = :T AND K.IDD > 0 AND K.RODZAJ = 'P' GROUP BY K.ID_ZF"));
        // One prepared statement serves all chosen versions, with its parameters bound anew on
        // each pass.
        for (int idSpraw : CopiedPlanVersions(versions)) {
            st.bind(QStringLiteral("S"), idSpraw);
            st.bind(QStringLiteral("Y"), y);
            st.bind(QStringLiteral("T"), task);
            st.execute();
            while (st.next()) {
                auto [at, fresh] = bySource.try_emplace(int(st.intValue(0)), Decimal::fromInt(0, 2));
                at->second += decimalOf(st.value(1));
            }
        }
        // IDD = 0 spares the plan positions' financing rows just summed, and the RODZAJ condition
        // spares incurred costs ('U') stored under the same resolution.
        c.execute(QStringLiteral("DELETE FROM PB_ZADANIA_K WHERE ID_ZADANIA = :T AND ROK = :Y AND ROKB = :Y AND IDD = 0"
                                 " AND (RODZAJ = 'P' OR RODZAJ = 'Z') AND ID_UCHWALY = :U"),
                  {{QStringLiteral("T"), task}, {QStringLiteral("Y"), y}, {QStringLiteral("U"), resolution_.idUchwaly}});
        const QDateTime now = QDateTime::currentDateTime();
        for (const auto& [zf, kwota] : bySource)
            c.execute(kInsertRow, {{QStringLiteral("ID_ZADANIA"), task},
                                   {QStringLiteral("ROK"), y},
                                   {QStringLiteral("ROKB"), y},
                                   {QStringLiteral("ID_ZF"), zf},
                                   {QStringLiteral("KWOTA"), kwota.toDouble()},
                                   {QStringLiteral("RODZAJ"), QStringLiteral("Z")},
                                   {QStringLiteral("DATA"), QVariant()},
                                   {QStringLiteral("NOW"), now},
                                   {QStringLiteral("USER"), main_.UserId},
                                   {QStringLiteral("ID_UCHWALY"), resolution_.idUchwaly}});
    });
    RefreshTaskTotals();
    return ok;
}

// The cost is stored under the resolution of the budget year with the earliest DATA_U, which need
// not be the current one. It therefore goes through write() and not writeLimits(), whose check
// concerns the current resolution.
bool TdtmUE::AddIncurred(const QString& rok, int idZf, const Decimal& kwota, const QDate& data)
{
    const int task = SelectedTask();
    if (!TaskWritable() || !task) return false;
    const QVariant first = main_.DB.scalar(QStringLiteral("SELECT FIRST 1 ID_UCHWALY FROM PB_UCHWALY WHERE ROKB = :Y ORDER BY DATA_U"),
                                           {{QStringLiteral("Y"), resolution_.rokb}});
    // Closes the read transaction before the error dialog can appear.
    main_.DB.commit();
    if (first.isNull()) {
        ui::dialogs().error(kNoResolutionInYear);
        return false;
    }
    const bool ok = write([&] {
        main_.DB.execute(kInsertRow, {{QStringLiteral("ID_ZADANIA"), task},
                                      {QStringLiteral("ROK"), rok},
                                      {QStringLiteral("ROKB"), resolution_.rokb},
                                      {QStringLiteral("ID_ZF"), idZf},
                                      {QStringLiteral("KWOTA"), kwota.toDouble()},
                                      {QStringLiteral("RODZAJ"), QStringLiteral("U")},
                                      {QStringLiteral("DATA"), data.isValid() ? QVariant(data) : QVariant()},
                                      {QStringLiteral("NOW"), QDateTime::currentDateTime()},
                                      {QStringLiteral("USER"), main_.UserId},
                                      {QStringLiteral("ID_UCHWALY"), first}});
    });
    RefreshTaskTotals();
    return ok;
}

// Works like DeleteLimit() on the cost list, but without a placeholder test and without requiring
// the current resolution to be open, in line with how AddIncurred() stores these rows.
bool TdtmUE::DeleteIncurred()
{
    if (!TaskWritable() || !qryZadaniaKUEu.Active() || qryZadaniaKUEu.IsEmpty()) return false;
    QVariantList key;
    const std::unique_ptr<data::LoadedRows> rows = currentRow(qryZadaniaKUEu, key);
    const bool ok = write([&] { rows->Delete(key); });
    RefreshTaskTotals();
    return ok;
}

}  // namespace tarvo::multiyear
