/*
 * Reads, checks and writes the yearly limits of the selected unit, type, task or contract, as at
 * one resolution R fixed at construction. The constructor builds the statements, Open reads the
 * entity lists before the limits that depend on them, and later each moved selection runs Follow.
 * Follow sets the selection fields that saves and deletes build their keys from, so it must have
 * run before either. Save takes its comparison figures from the database instead of the open
 * lists, then passes through the consistency check, store, commit and Refresh. The shared instance
 * sits in g_module.
 */
#include "multiyear/limits/dtmLimityWPF.h"

#include "core/Profile.h"
#include "core/SharedModule.h"
#include "core/SqlRoutines.h"
#include "core/mainwindow/dmMain.h"
#include "multiyear/ResolutionState.h"
#include "platform/data/LoadedRows.h"
#include "platform/data/NumberFormat.h"
#include "platform/data/QueryParams.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"

namespace tarvo::multiyear {

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// A function, not a pointer, so the main module is asked for when an instance is made and not when
// this is set.
std::function<core::TdtmMain*()> g_main;
core::TSharedModule<TdtmLimityWPF> g_module{QStringLiteral("dtmLimityWPF")};

// Table and key names go into the SQL as text because names cannot be bound; they come from this
// fixed set only, while values stay parameters.
struct TLevelTable {
    const char* table;
    const char* key;
};
TLevelTable tableOf(TLimitLevel level)
{
    switch (level) {
    case TLimitLevel::Unit: return {"PB_LIMITY_WPF_JB", "ID_JB"};
    case TLimitLevel::Type: return {"PB_LIMITY_WPF_TYP", "ID_TYP"};
    case TLimitLevel::Task: return {"PB_LIMITY_WPF_ZAD", "ID_ZADANIA"};
    case TLimitLevel::Contract: return {"PB_LIMITY_WPF_UM", "ID_UMOWY"};
    }
    return {"", ""};
}

const QString kAmount = s("cast(x.KWOTA as numeric(18,2))");
// The rows of R and of the adopted resolutions before it.
const QString kAsAtR = s("(u.ID_UCHWALY = :IDUCHWALY or (u.STATUS = 9 and (u.DATA_U < :DATAU or (u.DATA_U = :DATAU and u.KOLEJ_U < :KOLEJ))))");
// The rows of every resolution up to R's place in the order, adopted or not (the contracts).
const QString kUpToR = s("(u.DATA_U < :DATAU or (u.DATA_U = :DATAU and u.KOLEJ_U <= :KOLEJ))");
// "Plan", "Zwiększenie", "Zmniejszenie", "Po zmianie" of the rows of alias x.
const QString kSums =
    s("sum(case when u.ID_UCHWALY <> :IDUCHWALY and u.STATUS = 9 then %1 else 0 end) as PRZED,"
      " sum(case when u.ID_UCHWALY = :IDUCHWALY and x.KWOTA > 0 then %1 else 0 end) as ZWIEKSZENIE,"
      " sum(case when u.ID_UCHWALY = :IDUCHWALY and x.KWOTA < 0 then -%1 else 0 end) as ZMNIEJSZENIE,"
      " sum(case when u.ID_UCHWALY = :IDUCHWALY or u.STATUS = 9 then %1 else 0 end) as PO,"
      // R's own row as read: what a save or delete of the year compares with.
      " count(case when u.ID_UCHWALY = :IDUCHWALY then 1 end) as R_WIERSZE,"
      " max(case when u.ID_UCHWALY = :IDUCHWALY then x.KWOTA end) as R_KWOTA")
        .arg(kAmount);

// The condition of a limit list of one entity (for a type, of one unit) on alias x.
QString entityCondition(TLimitLevel level)
{
    // The five characters of the leading " and " matter: the text is appended to an existing
    // condition here, and keyOf cuts exactly that many off. A type needs :JB as well, since the
    // same type has separate limits in each unit.
    QString c = s(" and x.%1 = :K").arg(QLatin1String(tableOf(level).key));
    if (level == TLimitLevel::Type) c += s(" and x.ID_JB = :JB");
    return c;
}

// A limit list: its key columns, the year and the four amounts, `extra` narrowing the rows.
QString limitListSql(TLimitLevel level, const QString& extra = {})
{
    const TLevelTable t = tableOf(level);
    QString keys = s("x.%1").arg(QLatin1String(t.key));
    if (level == TLimitLevel::Type) keys += s(", x.ID_JB");
    // One row comes out per entity and year. Earlier adopted changes of 100 and -20 with a change
    // of 30 by R give PRZED 80, ZWIEKSZENIE 30, ZMNIEJSZENIE 0 and PO 110. For a contract, a year
    // known only from an earlier resolution that is not adopted still gets a row, with all four
    // amounts 0.
    return s("select %1, x.ROK, %2 from %3 x join PB_UCHWALY_N u on u.ID_UCHWALY = x.ID_UCHWALY where %4%5 group by %1, x.ROK"
             " order by %1, x.ROK")
        .arg(keys, kSums, QLatin1String(t.table), level == TLimitLevel::Contract ? kUpToR : kAsAtR, extra);
}

// The types' limits of a unit and year.
QString sumLtSql(const QString& extra = {})
{
    // R's own rows count whatever its status, so a limit being prepared is already part of the
    // sum.
    return s("select x.ID_JB, x.ROK, sum(%1) as SUMA from PB_LIMITY_WPF_TYP x join PB_UCHWALY_N u on u.ID_UCHWALY = x.ID_UCHWALY"
             " where %2%3 group by x.ID_JB, x.ROK")
        .arg(kAmount, kAsAtR, extra);
}
// The tasks' limits of a unit, type and year: each task once, by its current version, under the
// unit the tasks page lists it for (its unit's parent). The current version is the one no later
// version of the task follows: the key's index finds that at the first later one, where the
// greatest version had to be counted out of all of them.
const QString kCurrentTask = s("z.ID_UCHWALY >= 0 and z.TYP_WPF is not null and not exists (select 1 from PB_ZADANIA w"
                               " where w.ID_ZADANIA = z.ID_ZADANIA and w.ID_ZHIST > z.ID_ZHIST and w.ID_UCHWALY >= 0 and w.TYP_WPF is not null)");
QString sumLzSql(const QString& extra = {})
{
    // Without the current-version condition the join would repeat a limit for each version of its
    // task: 100 on a task with three versions would be summed as 300.
    return s("select j.ID_PARENT as ID_JB, z.TYP_WPF, x.ROK, sum(%1) as SUMA from PB_LIMITY_WPF_ZAD x"
             " join PB_UCHWALY_N u on u.ID_UCHWALY = x.ID_UCHWALY join PB_ZADANIA z on z.ID_ZADANIA = x.ID_ZADANIA"
             " join PB_S_JB j on j.ID_JB = z.ID_JB where %2 and %3%4 group by j.ID_PARENT, z.TYP_WPF, x.ROK")
        .arg(kAmount, kAsAtR, kCurrentTask, extra);
}
// A contract's limits of a year.
QString sumLuSql(const QString& extra = {})
{
    // Narrower than the contract list, which also takes earlier resolutions that are not adopted:
    // a year having rows only from those gives no row here.
    return s("select x.ID_UMOWY, x.ROK, sum(%1) as SUMA from PB_LIMITY_WPF_UM x join PB_UCHWALY_N u on u.ID_UCHWALY = x.ID_UCHWALY"
             " where %2%3 group by x.ID_UMOWY, x.ROK")
        .arg(kAmount, kAsAtR, extra);
}

// Brings a database amount to two decimals whatever type it arrives in. A null becomes 0.00, a
// Decimal is only rescaled, and anything else goes through double with half-even rounding.
Decimal decimalOf(const QVariant& v)
{
    if (v.isNull()) return Decimal(0, 2);
    if (v.userType() == qMetaTypeId<Decimal>()) return v.value<Decimal>().rescaled(2);
    return Decimal::fromDoubleHalfEven(v.toDouble(), 2);
}

int intOf(const data::DataSet& d, const char* field)
{
    // A closed or empty list gives 0, the value the selection fields use for nothing selected.
    // Follow can therefore run while some lists are not open yet.
    if (!d.Active() || d.IsEmpty()) return 0;
    const data::Field& f = d.FieldByName(field);
    return f.IsNull() ? 0 : f.AsInteger();
}

// A field of the row being filtered.
int rowInt(data::DataSet& d, const char* field)
{
    // Runs for a row under test by a filter, so there is no check for an open or empty list as in
    // intOf. A null key reads as 0.
    const data::Field& f = d.FieldByName(field);
    return f.IsNull() ? 0 : f.AsInteger();
}

void showInfo(const QString& text)
{
    ui::DialogRequest r;
    r.kind = ui::DialogKind::Information;
    r.caption = kLimitInfoCaption;
    r.text = text;
    ui::dialogs().show(r);
}

// A database error of a save or delete: the two conflicts users cause with their shared texts,
// anything else with its own.
void showDbError(const db::DbError& e)
{
    if (e.is(db::ErrorKind::UniqueViolation)) {
        ui::dialogs().warning(core::kUniqueMessage);
        return;
    }
    if (e.is(db::ErrorKind::LockConflict)) {
        ui::dialogs().warning(core::kLockMessage);
        return;
    }
    ui::DialogRequest r;
    r.kind = ui::DialogKind::Error;
    r.caption = kLimitSaveFailedCaption;
    r.text = kLimitSaveFailed + QLatin1Char('\n') + e.text();
    ui::dialogs().show(r);
}

// A save or delete refused: R's row changed or gone since the list was read (the changed-rows
// message), or a database error.
void showSaveError(const std::exception& e)
{
    // The callers catch every standard exception, so the database errors are picked out here by
    // type before the rest is treated as a refusal by the loaded rows.
    if (const auto* d = dynamic_cast<const db::DbError*>(&e)) {
        showDbError(*d);
        return;
    }
    ui::dialogs().warning(data::SaveFailureText(e, kLimitSaveFailed));
}

}  // namespace

void SetLimityContext(std::function<core::TdtmMain*()> main) { g_main = std::move(main); }

TdtmLimityWPF* dtmLimityWPF() { return g_module.get(); }

// Only prepares the statements and handlers; nothing is read until Open, apart from the current
// year. R is copied, so a later move in the list of resolutions does not change what this module
// works on. The handlers capture this, so the object must stay at its address.
TdtmLimityWPF::TdtmLimityWPF(core::TdtmMain& main, const TLimitResolution& r, bool contracts)
    : qryJB(main.DB),
      qryTypyWPF(main.DB),
      qryZadaniaWPF(main.DB),
      qryUmowy(main.DB),
      qryJBLimity(main.DB),
      qryTypyLimity(main.DB),
      qryZadaniaLimity(main.DB),
      qryUmowyLimity(main.DB),
      qrySumaLT(main.DB),
      qrySumaLZ(main.DB),
      qrySumaLU(main.DB),
      main_(main),
      r_(r),
      contracts_(contracts)
{
    const auto define = [this](data::QueryDataSet& q, const char* name, const QString& sql) {
        q.Name = QLatin1String(name);
        q.SetSql(sql);
        q.SetReadOnly(true);
        // The unit, type, task and contract lists do not depend on R and have no such parameters;
        // only the limit lists and the sums name them.
        if (q.Sql().contains(QLatin1String(":IDUCHWALY"))) {
            q.SetParam(s("IDUCHWALY"), r_.id);
            q.SetParam(s("DATAU"), r_.dataU);
            q.SetParam(s("KOLEJ"), r_.kolejU);
        }
    };
    // The limit lists and the sums are read for what is selected (Follow reads them again when the
    // selection moves): a county's limits of every entity and resolution are far too many to read
    // whole and filter here.
    define(qryZadaniaLimity, "qryZadaniaLimity", limitListSql(TLimitLevel::Task, entityCondition(TLimitLevel::Task)));
    define(qryTypyLimity, "qryTypyLimity", limitListSql(TLimitLevel::Type, entityCondition(TLimitLevel::Type)));
    define(qryJBLimity, "qryJBLimity", limitListSql(TLimitLevel::Unit, entityCondition(TLimitLevel::Unit)));
    define(qryUmowyLimity, "qryUmowyLimity", limitListSql(TLimitLevel::Contract, entityCondition(TLimitLevel::Contract)));
    define(qrySumaLT, "qrySumaLT", sumLtSql(s(" and x.ID_JB = :JB")));
    define(qrySumaLZ, "qrySumaLZ", sumLzSql(s(" and j.ID_PARENT = :JB and z.TYP_WPF = :TYP")));
    define(qrySumaLU, "qrySumaLU", sumLuSql(s(" and x.ID_UMOWY = :K")));
    // The joins drop a document that has no FK_TERMINY row with an FK_DEKRETACJA row. One with
    // several would come out once for each of them, and the grouping folds these back into one
    // row.
    define(qryUmowy, "qryUmowy",
           s("select dok.ID as ID_UMOWY, dok.ID_JB, dok.NUMER, dok.DATA_OD, dok.DATA_DO, max(dok.WERSJA) as WERSJA from FK_DOKUMENTY dok"
             " join FK_TERMINY ter on ter.ID_DOKUMENTY = dok.ID join FK_DEKRETACJA dek on dek.ID_TERMINY = ter.ID"
             " join FK_S_DOKUMENTY sdok on (dok.ID_S_DOKUMENTY = sdok.ID and sdok.KOD = 'U')"
             " join FK_S_STATUSY sta on (sta.ID = dok.STATUS and sta.CZY_USUNIETY = 'N' and sta.CZY_ZATWIERDZONY = 'T')"
             " where dok.ID_PIERWOTNY > 0 group by 1, 2, 3, 4, 5 order by 3, 1"));
    define(qryZadaniaWPF, "qryZadaniaWPF",
           s("select z.ID_ZADANIA, z.ID_JB, j.ID_PARENT, z.KOD_Z, z.NAZWA, z.PRZEPLYW, z.DATA_OD, z.DATA_DO, z.TYP_WPF"
             " from PB_ZADANIA z join PB_S_JB j on j.ID_JB = z.ID_JB where ") +
               kCurrentTask + s(" order by z.KOD_Z, z.ID_ZADANIA"));
    define(qryTypyWPF, "qryTypyWPF", s("select ID, KOD, NAZWA from PB_S_TYPY_WPF where DATA_DO = '2080-12-31' order by ID"));
    // The units that are their own parent among those of the year's documents.
    define(qryJB, "qryJB",
           s("select ID_JB, KOD_JB, SKROT, NAZWA from PB_S_JB where ") + dictionaries::UnitMeetsSql() + s(" and ID_PARENT = ID_JB order by KOD_JB"));
    // The year is taken once, here, and no later step sets these parameters again, so the unit
    // list keeps the year the module was made in.
    dictionaries::SetUnitMeetsParams(qryJB, UnitPeriod());

    // The amounts in whole units.
    for (data::QueryDataSet* q : {&qryJBLimity, &qryTypyLimity, &qryZadaniaLimity, &qryUmowyLimity}) {
        // Follow and Refresh close and open these lists again and again, so the format is set
        // after each opening instead of once.
        q->AfterOpen = [](data::DataSet& d) {
            for (const char* f : {"PRZED", "ZWIEKSZENIE", "ZMNIEJSZENIE", "PO"}) d.FieldByName(f).Def().displayFormat = data::kMoneyFormatWhole;
        };
    }

    // The links: each list keeps the rows of what is selected above it.
    qryZadaniaWPF.OnFilterRecord = [this](data::DataSet& d) { return rowInt(d, "ID_PARENT") == selUnit_ && rowInt(d, "TYP_WPF") == selType_; };
    // Contracts are matched by their own ID_JB, whereas tasks are matched by the parent of their
    // unit.
    qryUmowy.OnFilterRecord = [this](data::DataSet& d) { return rowInt(d, "ID_JB") == selUnit_; };
    for (data::QueryDataSet* q : {&qryZadaniaWPF, &qryUmowy}) q->SetFiltered(true);
    for (data::QueryDataSet* q : {&qryJB, &qryTypyWPF, &qryZadaniaWPF, &qryUmowy})
        q->OnDataChange = [this](data::DataSet&, data::Field* f) {
            // A notice without a field is taken as a moved row or a reread list. A change of a
            // single field does not alter the selection and is ignored.
            if (!f) Follow();
        };
}

void TdtmLimityWPF::Open()
{
    // What can be selected first: the limit lists and the sums are read for the selection, which
    // Follow sets as their parameters.
    if (contracts_) qryUmowy.Open();
    qryZadaniaWPF.Open();
    qryTypyWPF.Open();
    qryJB.Open();
    // The limit lists are still closed at this point, so this only fills in their parameters. Each
    // is then read once below, already for the right entity; opened earlier, they would lack
    // values for :K and :JB.
    Follow();
    qryZadaniaLimity.Open();
    qryTypyLimity.Open();
    qryJBLimity.Open();
    qrySumaLT.Open();
    qrySumaLZ.Open();
    // Without contracts these two stay closed, and the Active checks in Follow and Refresh then
    // pass over them.
    if (contracts_) {
        qrySumaLU.Open();
        qryUmowyLimity.Open();
    }
}

dictionaries::TUnitPeriod TdtmLimityWPF::UnitPeriod() const { return dictionaries::TUnitPeriod::Year(main_.CurrentYear().toInt()); }

QString TdtmLimityWPF::EmptyUnitsMessage() { return dictionaries::EmptyUnitListMessage(main_.DB, UnitPeriod()); }

void TdtmLimityWPF::Close()
{
    for (data::QueryDataSet* q : {&qryJB, &qryTypyWPF, &qryZadaniaWPF, &qryUmowy, &qryJBLimity, &qryTypyLimity, &qryZadaniaLimity,
                                  &qryUmowyLimity, &qrySumaLT, &qrySumaLZ, &qrySumaLU})
        q->Close();
}

bool TdtmLimityWPF::ContractsAvailable(core::TdtmMain& main)
{
    core::TProfile ini;
    ini.SetFileName(main.IniPath());
    ini.SetSection(s("Settings"));
    ini.SetEntry(s("PobUmZZaa"));
    // The setting is tested first, so the database is asked only where contracts are switched on.
    // The comparison is exact: "true" or "1" leaves them off.
    if (ini.GetText() != QLatin1String("True")) return false;
    // Looking the name up in the system table gives a count of 0 when the table does not exist,
    // where selecting from it would raise an error. A failed lookup also counts as not available.
    const db::SqlResult r = main.QueryValue(s("select count(rdb$relation_name) as wartosc from rdb$relations where rdb$flags is not null"
                                              " and rdb$relation_name = :NAME"),
                                            {{s("NAME"), s("FK_DOKUMENTY")}});
    return r.ok() && r.value.toInt() != 0;
}

bool TdtmLimityWPF::AcquireInstance()
{
    return g_module.Acquire([] {
        core::TdtmMain* main = g_main ? g_main() : nullptr;
        if (!main) throw std::runtime_error("no main data module");
        TLimitResolution r;
        const data::DataSet& u = main->qryUchwalyWPF;
        // With no resolution at hand r keeps its zeros. The lists can still be opened, but status
        // 0 makes CanAdd and CanEdit refuse everything.
        if (u.Active() && !u.IsEmpty()) {
            r.id = u.FieldByName("ID_UCHWALY").AsInteger();
            r.dataU = u.FieldByName("DATA_U").AsDate();
            r.kolejU = u.FieldByName("KOLEJ_U").AsInteger();
            r.status = u.FieldByName("STATUS").AsInteger();
        }
        auto module = std::make_unique<TdtmLimityWPF>(*main, r, ContractsAvailable(*main));
        // Opened before it is handed over: if a list cannot be read, the exception destroys the
        // half-open module here and it is never returned as the shared one.
        module->Open();
        return module;
    });
}

bool TdtmLimityWPF::ReleaseInstance()
{
    return g_module.Release([](TdtmLimityWPF& module) { module.Close(); });
}

int TdtmLimityWPF::UseCount() { return g_module.uses(); }

data::QueryDataSet& TdtmLimityWPF::Entities(TLimitLevel level)
{
    switch (level) {
    case TLimitLevel::Unit: return qryJB;
    case TLimitLevel::Type: return qryTypyWPF;
    case TLimitLevel::Task: return qryZadaniaWPF;
    case TLimitLevel::Contract: return qryUmowy;
    }
    return qryJB;
}

data::QueryDataSet& TdtmLimityWPF::Limits(TLimitLevel level)
{
    switch (level) {
    case TLimitLevel::Unit: return qryJBLimity;
    case TLimitLevel::Type: return qryTypyLimity;
    case TLimitLevel::Task: return qryZadaniaLimity;
    case TLimitLevel::Contract: return qryUmowyLimity;
    }
    return qryJBLimity;
}

// Works from the top down: the unit and type are read first, the tasks and contracts are filtered
// by them, and only then is the selected task or contract known. Read before the filtering,
// selTask_ could still name a task of the previous unit.
void TdtmLimityWPF::Follow()
{
    // Refiltering the tasks or contracts can report a data change, whose handler calls this method
    // again. The flag stops that inner call, as the outer one finishes the work anyway.
    if (following_) return;
    following_ = true;
    const auto refilter = [](data::QueryDataSet& q) {
        if (q.Active()) q.Refilter();
    };
    // A list read for another selection is read again.
    const auto follow = [](data::QueryDataSet& q, std::initializer_list<std::pair<const char*, int>> keys) {
        bool moved = false;
        for (const auto& [name, value] : keys) {
            const QString n = QLatin1String(name);
            // A parameter that was never set counts as moved even when the new value is 0, so that
            // after the first pass each one has a value.
            if (data::HasQueryParam(q, n) && q.Param(n).toInt() == value) continue;
            q.SetParam(n, value);
            moved = true;
        }
        // All keys are set before the list is read, so a type list whose unit and type both moved
        // is read once, not twice. A closed list only gets its parameters.
        if (moved && q.Active()) {
            q.Close();
            q.Open();
        }
    };
    selUnit_ = intOf(qryJB, "ID_JB");
    selType_ = intOf(qryTypyWPF, "ID");
    follow(qryJBLimity, {{"K", selUnit_}});
    follow(qryTypyLimity, {{"K", selType_}, {"JB", selUnit_}});
    follow(qrySumaLT, {{"JB", selUnit_}});
    // Moving from unit 5 to 7 under the same type changes only JB here, which is enough to read
    // the sum again; a type's limit list reacts in the same way.
    follow(qrySumaLZ, {{"JB", selUnit_}, {"TYP", selType_}});
    refilter(qryZadaniaWPF);
    refilter(qryUmowy);
    selTask_ = intOf(qryZadaniaWPF, "ID_ZADANIA");
    selContract_ = intOf(qryUmowy, "ID_UMOWY");
    follow(qryZadaniaLimity, {{"K", selTask_}});
    follow(qryUmowyLimity, {{"K", selContract_}});
    follow(qrySumaLU, {{"K", selContract_}});
    following_ = false;
}

bool TdtmLimityWPF::ContractsType() const
{
    // The code is trimmed before the comparison because blanks padding it would otherwise make it
    // differ.
    return qryTypyWPF.Active() && !qryTypyWPF.IsEmpty() && qryTypyWPF.FieldByName("KOD").AsString().trimmed() == kContractsTypeCode;
}

bool TdtmLimityWPF::CanAdd(TLimitLevel level)
{
    // This is R's status as read when the module was made. It is good enough for the buttons; Save
    // and Delete ask the database again.
    if (r_.status != 1) return false;
    const data::QueryDataSet& e = Entities(level);
    // The type list does not depend on the unit, so it can hold rows while no unit is selected,
    // and a type's limit cannot be keyed without one. Tasks and contracts are filtered by unit
    // already.
    if (level == TLimitLevel::Type && qryJB.IsEmpty()) return false;
    return e.Active() && !e.IsEmpty();
}

bool TdtmLimityWPF::CanEdit(TLimitLevel level)
{
    const data::QueryDataSet& l = Limits(level);
    // Any listed year is enough, including one that only earlier resolutions have set: changing it
    // then gives R its first row for that year.
    return CanAdd(level) && l.Active() && !l.IsEmpty();
}

TdtmLimityWPF::TKey TdtmLimityWPF::keyOf(TLimitLevel level) const
{
    TKey k;
    k.where = entityCondition(level).mid(5);  // without the leading " and "
    // The parameter names must match those in entityCondition. rOf also takes its key values from
    // here by the names K and JB.
    switch (level) {
    case TLimitLevel::Unit: k.params.insert(s("K"), selUnit_); break;
    case TLimitLevel::Type:
        k.params.insert(s("K"), selType_);
        k.params.insert(s("JB"), selUnit_);
        break;
    case TLimitLevel::Task: k.params.insert(s("K"), selTask_); break;
    case TLimitLevel::Contract: k.params.insert(s("K"), selContract_); break;
    }
    return k;
}

namespace {

// What one entity's year amounts to. For a plain sum only po is filled; found tells a missing row
// from one that adds up to zero.
struct TReadAsAt {
    bool found = false;
    Decimal przed{0, 2}, zw{0, 2}, zm{0, 2}, po{0, 2};
};

// Adds R's three values to a copy of the parameters, under the same names the constructor uses for
// the lists, so both can share the SQL builders.
QVariantMap withR(QVariantMap p, const TLimitResolution& r)
{
    p.insert(s("IDUCHWALY"), r.id);
    p.insert(s("DATAU"), r.dataU);
    p.insert(s("KOLEJ"), r.kolejU);
    return p;
}

// The one row of a limit list or sum narrowed to a key and year.
TReadAsAt readRow(db::Connection& c, const QString& sql, const QVariantMap& params, bool sums)
{
    db::Statement st(c, sql);
    st.bindAll(params);
    st.execute();
    TReadAsAt r;
    // The statements group by key and year and both are bound, so at most one row can come.
    // Because of the grouping, no matching rows means no result row at all, not a row with a null
    // sum.
    if (st.next()) {
        r.found = true;
        if (sums) {
            r.przed = decimalOf(st.value(s("PRZED")));
            r.zw = decimalOf(st.value(s("ZWIEKSZENIE")));
            r.zm = decimalOf(st.value(s("ZMNIEJSZENIE")));
            r.po = decimalOf(st.value(s("PO")));
        } else {
            r.po = decimalOf(st.value(s("SUMA")));
        }
    }
    st.close();
    return r;
}

// Changes of 100 and -100 still give a value, 0.00. Only the absence of rows gives nothing, and
// the consistency check treats the two differently.
std::optional<Decimal> sumOrNothing(const TReadAsAt& r) { return r.found ? std::optional<Decimal>(r.po) : std::nullopt; }

}  // namespace

// First come the checks that need no database, then one transaction that reads the figures, judges
// them and writes. Every way out after the transaction has begun ends it with a commit or a
// rollback.
bool TdtmLimityWPF::Save(const TLimitSave& save)
{
    const TLimitLevel level = save.level;
    if (!CanAdd(level) || (!save.isNew && !CanEdit(level))) return false;
    // Units and types leave both dates null, as their years are checked against a fixed range
    // instead.
    QDate from, to;
    if (level == TLimitLevel::Task || level == TLimitLevel::Contract) {
        const data::DataSet& e = Entities(level);
        from = e.FieldByName("DATA_OD").AsDate();
        to = e.FieldByName("DATA_DO").AsDate();
    }
    refused_ = TLimitField::None;
    if (const auto refusal = LimitYearRefusal(level, save.year, from, to)) {
        refused_ = TLimitField::Year;
        ui::dialogs().warning(*refusal);
        return false;
    }
    const std::optional<Decimal> zw = ParseLimitAmount(save.zw), zm = ParseLimitAmount(save.zm);
    if (!zw || !zm) {
        // When both texts are unreadable the increase is the one reported. An empty editor is
        // refused too, so "no change" has to be entered as 0.
        refused_ = zw ? TLimitField::Decrease : TLimitField::Increase;
        ui::dialogs().warning(LimitBadInput(refused_));
        return false;
    }
    // Typed blanks are removed so that the same text serves as parameter, as key and for finding
    // the row afterwards. The conversion relies on the year check above having passed.
    const QString year = QString::number(save.year.trimmed().toInt());
    // Only the net figure is kept: an increase of 100 with a decrease of 30 is stored as 70 and
    // later shown as an increase of 70 and no decrease.
    const Decimal change = *zw - *zm;

    db::Connection& c = main_.DB;
    try {
        // Whatever the shared connection had pending is not this save's.
        c.commit();
        // R may have been closed on another desk since the module was made, so it is asked for
        // again inside this transaction.
        RequireResolutionOpen(c, r_.id);
        const TKey key = keyOf(level);
        QVariantMap p = withR(key.params, r_);
        p.insert(s("ROK"), year);
        const TReadAsAt own = readRow(c, limitListSql(level, entityCondition(level) + s(" and x.ROK = :ROK")), p, true);
        // The row covers earlier resolutions too, so a year that only they have set counts as
        // already present; it has to be altered as a change of the existing limit.
        if (save.isNew && own.found) {
            c.rollback();
            showInfo(kLimitDuplicate);
            return false;
        }
        TLimitCheck check;
        check.level = level;
        check.plan = own.przed;
        // ZMNIEJSZENIE is read as a positive number, hence the subtraction. The sums read below
        // already contain this stored change: with 200 stored and 300 being saved, counting the
        // 300 on top of the sum would count the limit twice.
        check.stored = own.zw - own.zm;
        check.change = change;
        QVariantMap unit = withR({{s("JB"), selUnit_}, {s("ROK"), year}}, r_);
        QVariantMap unitType = unit;
        unitType.insert(s("TYP"), selType_);
        const auto typeLimit = [&] {
            QVariantMap t = unitType;
            t.insert(s("K"), selType_);
            return readRow(c, limitListSql(TLimitLevel::Type, entityCondition(TLimitLevel::Type) + s(" and x.ROK = :ROK")), t, true);
        };
        const auto tasksSum = [&] {
            return readRow(c, sumLzSql(s(" and j.ID_PARENT = :JB and z.TYP_WPF = :TYP and x.ROK = :ROK")), unitType, false);
        };
        switch (level) {
        case TLimitLevel::Unit:
            check.below = sumOrNothing(readRow(c, sumLtSql(s(" and x.ID_JB = :JB and x.ROK = :ROK")), unit, false));
            break;
        case TLimitLevel::Type: {
            // K stands for the unit in this statement, while in typeLimit it stands for the type,
            // so each gets its own copy of the parameters.
            QVariantMap u = unit;
            u.insert(s("K"), selUnit_);
            const TReadAsAt unitLimit = readRow(c, limitListSql(TLimitLevel::Unit, entityCondition(TLimitLevel::Unit) + s(" and x.ROK = :ROK")), u, true);
            // Left empty when the unit has no limit for the year, which differs from a limit of 0:
            // the first skips the comparison, the second takes part in it.
            if (unitLimit.found) check.above = unitLimit.po;
            check.same = sumOrNothing(readRow(c, sumLtSql(s(" and x.ID_JB = :JB and x.ROK = :ROK")), unit, false));
            check.below = sumOrNothing(tasksSum());
            break;
        }
        case TLimitLevel::Task: {
            // The type's limit is read for the selected unit and type. These are the task's own,
            // because the task list is filtered to that pair.
            const TReadAsAt t = typeLimit();
            if (t.found) check.above = t.po;
            check.same = sumOrNothing(tasksSum());
            break;
        }
        case TLimitLevel::Contract: {
            const TReadAsAt t = typeLimit();
            if (t.found) check.above = t.po;
            QVariantMap k = withR({{s("K"), selContract_}, {s("ROK"), year}}, r_);
            // Only this contract's rows are summed, unlike a task, where all tasks of the unit and
            // type are added together.
            check.same = sumOrNothing(readRow(c, sumLuSql(s(" and x.ID_UMOWY = :K and x.ROK = :ROK")), k, false));
            break;
        }
        }
        if (const auto refusal = LimitConsistencyRefusal(check)) {
            // The transaction ends before the message appears, so it is not held open while the
            // user reads.
            c.rollback();
            showInfo(*refusal);
            return false;
        }
        store(level, year, change, save.isNew);
        c.commit();
    } catch (const std::exception& e) {
        c.rollback();
        showSaveError(e);
        return false;
    }
    // Outside the try block because the change is committed by now; a failure in rereading the
    // lists must not be reported as a failed save.
    Refresh(level, year);
    return true;
}

// Builds the key and, on request, loads the list's reading of R's row to compare with. The names
// in keys and the values in key are matched by position, so both must grow in the same order.
std::unique_ptr<data::LoadedRows> TdtmLimityWPF::rOf(TLimitLevel level, const QString& year, QVariantList& key, bool fromList)
{
    const TLevelTable t = tableOf(level);
    QStringList keys{QLatin1String(t.key)};
    const TKey entity = keyOf(level);
    key = {entity.params.value(s("K"))};
    if (level == TLimitLevel::Type) {
        keys << s("ID_JB");
        key << entity.params.value(s("JB"));
    }
    keys << s("ID_UCHWALY") << s("ROK");
    key << r_.id << year;
    auto rows = std::make_unique<data::LoadedRows>(main_.DB, QLatin1String(t.table), keys, QStringList{s("KWOTA")});
    // R's row of the year as the list read it, when R had one.
    data::QueryDataSet& list = Limits(level);
    // R_WIERSZE is needed because the list also shows years that only earlier resolutions have
    // set; for those R has no row and nothing is added. R_KWOTA is the amount without the cast, so
    // it can be compared with what the table holds. Locate moves the list to that year.
    if (fromList && list.Active() && !list.IsEmpty() && list.Locate(s("ROK"), QVariant(year)) && list.FieldByName("R_WIERSZE").AsInteger() > 0)
        rows->Add(key, {list.FieldByName("R_KWOTA").Value()});
    return rows;
}

void TdtmLimityWPF::store(TLimitLevel level, const QString& year, const Decimal& change, bool isNew)
{
    // Over R's row as the list showed it: a change another desk saved since is not written over.
    QVariantList key;
    const std::unique_ptr<data::LoadedRows> rows = rOf(level, year, key, !isNew);
    const QVariantList now{change.toDouble()};
    // Empty for a new limit, and also for a change to a year that R has no row of yet. Both cases
    // go on to the insert below.
    if (rows->Contains(key)) {
        rows->Update(key, now);
        return;
    }
    QVariantMap fixed;
    // The same columns in the same order as in rOf, since the loop below pairs them with the key
    // values by index.
    const QStringList keys = level == TLimitLevel::Type ? QStringList{s("ID_TYP"), s("ID_JB"), s("ID_UCHWALY"), s("ROK")}
                                                        : QStringList{QLatin1String(tableOf(level).key), s("ID_UCHWALY"), s("ROK")};
    for (int i = 0; i < keys.size(); ++i) fixed.insert(keys[i], key.value(i));
    rows->Insert(now, fixed, keys);
}

bool TdtmLimityWPF::Delete(TLimitLevel level)
{
    if (!CanEdit(level)) return false;
    // Taken before anything is written, because Refresh reads the list again and needs the year to
    // find its place.
    const QString year = Limits(level).FieldByName("ROK").AsString().trimmed();
    db::Connection& c = main_.DB;
    try {
        c.commit();
        RequireResolutionOpen(c, r_.id);
        // R's row as the list read it; a year R has no row of deletes nothing.
        QVariantList key;
        const std::unique_ptr<data::LoadedRows> rows = rOf(level, year, key, true);
        rows->Delete(key);
        c.commit();
    } catch (const std::exception& e) {
        c.rollback();
        showSaveError(e);
        return false;
    }
    // If R alone had set the year, its row is gone from the list now and the search for it finds
    // nothing; otherwise the earlier resolutions' amounts remain.
    Refresh(level, year);
    return true;
}

void TdtmLimityWPF::Refresh(TLimitLevel level, const QString& year)
{
    const auto reopen = [](data::QueryDataSet& q) {
        if (!q.Active()) return;
        q.Close();
        q.Open();
    };
    data::QueryDataSet& limits = Limits(level);
    if (level != TLimitLevel::Contract || contracts_) reopen(limits);
    // Only the sum built from this level's own rows can have changed. Unit limits are not added up
    // anywhere, so there is nothing to read again for them.
    switch (level) {
    case TLimitLevel::Unit: break;
    case TLimitLevel::Type: reopen(qrySumaLT); break;
    case TLimitLevel::Task: reopen(qrySumaLZ); break;
    case TLimitLevel::Contract: reopen(qrySumaLU); break;
    }
    Follow();
    // Reading the list again loses the current row, so the year is looked up once more. This comes
    // after Follow, which may itself have read the list for another entity.
    if (!year.isEmpty() && limits.Active()) limits.Locate(s("ROK"), QVariant(year));
}

}  // namespace tarvo::multiyear
