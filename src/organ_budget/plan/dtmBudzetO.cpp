/*
 * Holds the datasets behind the organ budget and computes the organ's plan by summing the
 * positions of chosen unit plans. The organ versions in qryBudzetO follow the main module's
 * current resolution; LoadPlanyJ fills memPlanyJ with unit plans, ChosenSet reads their marks, and
 * CalcPlanOrganu runs the sums at four levels of detail and by unit type. Each level looks up its
 * comparison amounts in three sibling queries, from which CalcPlanFields derives changes and
 * percentages row by row. Filters come from Window, which may be null. Create opens the tables, so
 * it has to run before loading and calculating.
 */
#include "organ_budget/plan/dtmBudzetO.h"

#include "core/SharedModule.h"
#include "core/SqlRoutines.h"
#include "core/Utils.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/EditProtocol.h"
#include "platform/ui/DialogService.h"

#include <QRegularExpression>
#include <QtDebug>
#include <memory>

namespace tarvo::organ_budget {

using data::DataSet;
using data::FieldDef;
using data::FieldType;

namespace {

constexpr int kKodJbWidth = 15;

// SetBudzetOContext has to fill this before the module is built: the builder in AcquireDtmBudzetO
// calls its main callback to get the main data module.
TBudzetOContext g_context;
core::TSharedModule<TdtmBudzetO> g_module{QStringLiteral("dtmBudzetO")};

// A missing field reads like a null one, as an invalid QVariant, so callers can ask for columns
// that some datasets lack; toInt() on the result then gives 0 and toDate() an invalid date.
QVariant value(const DataSet& ds, const char* field)
{
    const data::Field* f = ds.FindField(field);
    return f ? f->Value() : QVariant();
}

// A missing field and a null value both give nullopt. CalcPlanRow counts that as zero for the plan
// before, and leaves the matching percentage empty for the other two amounts.
std::optional<tarvo::Decimal> decimalOf(const DataSet& ds, const char* field)
{
    const data::Field* f = ds.FindField(field);
    if (!f || f->IsNull()) return std::nullopt;
    return f->AsDecimal();
}

// Lets one calculation serve datasets that carry just some of the calculated fields.
void setIfPresent(DataSet& ds, const char* field, const QVariant& v)
{
    if (data::Field* f = ds.FindField(field)) f->SetValue(v);
}

QVariant orNull(const std::optional<tarvo::Decimal>& d) { return d ? QVariant::fromValue(*d) : QVariant(); }
QVariant orNull(const std::optional<double>& d) { return d ? QVariant(*d) : QVariant(); }

// A percentage without its sign: -50 against 200 gives 25. The denominator must not be zero, which
// CalcPlanRow tests before each call.
double ratio(const tarvo::Decimal& num, const tarvo::Decimal& den)
{
    return std::abs(num.toDouble() * 100.0 / den.toDouble());
}

// ---- statements of the aggregation ----

const QString kFilterLines[] = {
    QStringLiteral(" AND (0=:IsFD OR poz.DZIAL=:filtrD) "),
    QStringLiteral(" AND (0=:IsFR OR poz.ROZDZIAL=:filtrR) "),
    QStringLiteral(" AND (0=:IsFP OR poz.PAR=:filtrP) "),
    QStringLiteral(" AND (0=:IsFP4 OR poz.PAR4=:filtrP4) "),
    QStringLiteral(" AND (0=:IsFZ OR zad.KOD_Z=:filtrZ) "),
    QStringLiteral(" AND (0=:IsFZwzp OR zad.GRUPA_WZP=:filtrZwzp) "),
    QStringLiteral(" AND (0=:IsFGrpZ OR poz.ID_ZADANIA IN( SELECT ID_ZADANIA FROM PB_GRUPY_Z  WHERE ID_GRZ IN (:filtrGrpZ) ) ) "),
    QStringLiteral(" AND (0=:IsFTypyJ OR jb.TYP_JB IN (:filtrTypyJ) ) "),
};

// The joins every aggregated statement shares: units for the unit-type clause, the task version
// valid at the resolution's DATA_UOD for the task code and kind.
const QStringList kAggregateFrom = {
    QStringLiteral("FROM PB_BUDZET_J_POZ poz "),
    QStringLiteral("JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "),
    QStringLiteral("JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB "),
    QStringLiteral("LEFT OUTER JOIN PB_ZADANIA zad ON (zad.ID_ZADANIA=poz.ID_ZADANIA "),
    QStringLiteral("and (:DATA between zad.DATAH_OD and zad.DATAH_DO) and (zad.ID_UCHWALY>=0))"),
};

// The parts of the statements for one level of detail. The columns named in key must come out of
// the aggregate and of all three comparison statements, because the lookups match on them by name.
struct LevelText {
    QStringList select;  // the aggregated select's column lines
    QString groupBy;
    QString orderBy;
    QString compareColumns;      // columns of the comparison statements (plan alias bj)
    QString executionColumns;    // the same over the execution documents (alias wykj)
    QString key;                 // lookup key
};

// The index is Level::index and must be 0 to 3, as it is not checked: 0 positions with unit and
// task, 1 paragraphs, 2 DZIAL alone, 3 chapters. The order here has to match the list in the
// constructor. A coarser level selects typed nulls for the codes it does not group by, so DZIAL,
// ROZDZIAL, PAR, PAR4 and KOD_Z exist at each level and code reading them needs no special case.
const LevelText& levelText(int level)
{
    static const LevelText texts[] = {
        {{QStringLiteral("SELECT poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA, bj.ID_JB, "),
          QStringLiteral("zad.KOD_Z, jb.KOD_JB, poz.PRZEPLYW, sum(poz.WARTOSC) AS WARTOSC ")},
         QStringLiteral("GROUP BY poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA, bj.ID_JB, \nzad.KOD_Z, jb.KOD_JB, poz.PRZEPLYW "),
         QStringLiteral("ORDER BY poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, jb.KOD_JB, zad.KOD_Z "),
         QStringLiteral("poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA, bj.ID_JB, poz.PRZEPLYW"),
         QStringLiteral("poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA, wykj.ID_JB, poz.PRZEPLYW"),
         QStringLiteral("PRZEPLYW;ID_JB;DZIAL;ROZDZIAL;PAR;PAR4;ID_ZADANIA")},
        {{QStringLiteral("SELECT poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, "),
          QStringLiteral("CAST(NULL AS VARCHAR(15)) AS KOD_Z, sum(poz.WARTOSC) AS WARTOSC ")},
         QStringLiteral("GROUP BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4 "),
         QStringLiteral("ORDER BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4 "),
         QStringLiteral("poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4"),
         QStringLiteral("poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4"),
         // With the flow: an income and an expenditure paragraph may share their code and chapter.
         QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4")},
        {{QStringLiteral("SELECT poz.PRZEPLYW, poz.DZIAL, CAST(NULL AS VARCHAR(5)) AS ROZDZIAL, CAST(NULL AS VARCHAR(3)) AS PAR, "),
          QStringLiteral("CAST(NULL AS VARCHAR(1)) AS PAR4, CAST(NULL AS VARCHAR(15)) AS KOD_Z, sum(poz.WARTOSC) AS WARTOSC ")},
         QStringLiteral("GROUP BY poz.PRZEPLYW, poz.DZIAL "),
         QStringLiteral("ORDER BY poz.PRZEPLYW, poz.DZIAL "),
         QStringLiteral("poz.PRZEPLYW, poz.DZIAL"),
         QStringLiteral("poz.PRZEPLYW, poz.DZIAL"),
         QStringLiteral("PRZEPLYW;DZIAL")},
        {{QStringLiteral("SELECT poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, CAST(NULL AS VARCHAR(3)) AS PAR, "),
          QStringLiteral("CAST(NULL AS VARCHAR(1)) AS PAR4, CAST(NULL AS VARCHAR(15)) AS KOD_Z, sum(poz.WARTOSC) AS WARTOSC ")},
         QStringLiteral("GROUP BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL "),
         QStringLiteral("ORDER BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL "),
         QStringLiteral("poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL"),
         QStringLiteral("poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL"),
         QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL")},
    };
    return texts[level];
}

// Driven from the resolutions of the year: their adopted plans, then those plans' positions.
QString planBeforeSql(const LevelText& t)
{
    // The condition brings its own parameters, which openLevel binds before opening the query. The
    // sum is named PlanPoZ because AddPlanFields looks it up under that name; a rename has to be
    // made in both places.
    return TSqlLines{QStringLiteral(" SELECT %1, SUM(poz.WARTOSC) as PlanPoZ ").arg(t.compareColumns),
                     QStringLiteral(" FROM PB_UCHWALY u "),
                     QStringLiteral(" JOIN PB_BUDZET_J bj ON bj.ID_UCHWALY=u.ID_UCHWALY "),
                     QStringLiteral(" JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = bj.IDSPRAW "),
                     core::BuildUchwalyBeforeCondition(QStringLiteral(" WHERE "), std::nullopt, QStringLiteral("u"), true,
                                                       QStringLiteral("bj")),
                     QStringLiteral(" GROUP BY %1 ").arg(t.compareColumns)}
        .Text();
}

// Sums the status 9 plans of a whole year. openLevel binds :ROK to the year before the
// resolution's, so "2025" compares with "2024". The sum shares the name PlanPoZ with the plan
// before, but feeds the PlanUb field.
QString lastYearSql(const LevelText& t)
{
    return TSqlLines{QStringLiteral(" SELECT %1, SUM(poz.WARTOSC) as PlanPoZ ").arg(t.compareColumns),
                     QStringLiteral(" FROM PB_BUDZET_J_POZ poz "),
                     QStringLiteral(" JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "),
                     QStringLiteral(" WHERE bj.ROK = :ROK AND bj.STATUS = 9 "),
                     QStringLiteral(" GROUP BY %1 ").arg(t.compareColumns)}
        .Text();
}

// Sums one execution document, chosen by CalcPlanOrganu. The unit comes from the document's own
// table, alias wykj, which is why LevelText keeps separate columns for it; they differ from the
// plan's at the position level, where ID_JB is part of the key.
QString executionSql(const LevelText& t)
{
    return TSqlLines{QStringLiteral("SELECT %1, SUM(poz.WARTOSC) as PlanWyk").arg(t.executionColumns),
                     QStringLiteral("FROM PB_PWYK_J_POZ poz"),
                     QStringLiteral("JOIN PB_PWYK_J wykj ON poz.ID_PWYK_J = wykj.ID_PWYK_J"),
                     QStringLiteral("WHERE wykj.ID_PWYK = :ID_PWYK"),
                     QStringLiteral("GROUP BY %1").arg(t.executionColumns)}
        .Text();
}

QString kodOf(const DataSet& ds, const char* field) { return value(ds, field).toString().trimmed(); }

}  // namespace

// ---- plain rules ---------------------------------------------------------------------------

void SetBudzetOContext(TBudzetOContext context) { g_context = std::move(context); }
const TBudzetOContext& BudzetOContext() { return g_context; }

// Serves organ versions and unit plans alike. A null or unknown status gives an empty text.
QString BudzetOStatusText(const QVariant& status)
{
    if (status.isNull()) return QString();
    switch (status.toInt()) {
    case bosFinal: return QStringLiteral("ostateczna");
    case bosWorking: return QStringLiteral("robocza");
    case bosAdopted: return QStringLiteral("uchwalona");
    case bosArchived: return QStringLiteral("robocza archiwalna");
    default: return QString();
    }
}

// The set holds one bit per status: 0x0402 lets through statuses 1 and 10. The range check keeps
// the shift within the 16 bits of the set, and a null status is refused first because it would
// otherwise convert to 0 and be taken for a real one.
bool VersionPasses(const QVariant& status, const QVariant& dataZatw, quint16 statusSet, TApprovalChoice approval)
{
    if (status.isNull()) return false;
    const int s = status.toInt();
    if (s < 0 || s > 15 || !(statusSet & (1u << s))) return false;
    switch (approval) {
    case TApprovalChoice::All: return true;
    case TApprovalChoice::Approved: return !dataZatw.isNull();
    case TApprovalChoice::NotApproved: return dataZatw.isNull();
    }
    return true;
}

// The final box covers adopted versions too, as they have no box of their own. With no box ticked
// the set is 0 and VersionPasses refuses every version.
quint16 VersionStatusSet(bool finalBox, bool workingBox, bool archivedBox)
{
    quint16 set = 0;
    if (finalBox) set |= (1u << bosFinal) | (1u << bosAdopted);
    if (workingBox) set |= 1u << bosWorking;
    if (archivedBox) set |= 1u << bosArchived;
    return set;
}

// Splits the row's amount b into increase and decrease and works out the plan after it. With a
// plan of 1000 and b of -200 the decrease is 200, the increase 0, zP 20 and planZm 800; against
// last year's 500, uB is 160. A percentage whose base is missing or zero stays empty, so a reader
// can tell it from 0 percent.
TPlanRowFigures CalcPlanRow(const std::optional<tarvo::Decimal>& plan, const tarvo::Decimal& b,
                            const std::optional<tarvo::Decimal>& planUb, const std::optional<tarvo::Decimal>& planWyk,
                            std::optional<int> rowUchwala, const TCalcOptions& options)
{
    TPlanRowFigures r;
    const tarvo::Decimal zero = tarvo::Decimal::fromInt(0, 4);
    const tarvo::Decimal a = plan.value_or(zero);
    r.zwiekszenie = zero;
    r.zmniejszenie = zero;
    if (b >= zero) r.zwiekszenie = b;
    else r.zmniejszenie = -b;
    // Taken from b before the resolution test below, so the percentage stays filled in even for a
    // row whose increase and decrease are then set to zero.
    if (a != zero) r.zP = ratio(b, a);
    // A report row of an earlier resolution than the current one (shown with "Wszystkie ") holds an
    // amount that is already inside the plan before: the plan after it is the plan before.
    bool alreadyBefore = false;
    if (options.planResolution) {
        // For a plan resolution the row's amount is the plan itself. It is handed back here for
        // CalcPlanFields to write into Plan; in the other cases r.plan stays empty and that field
        // is left as it was looked up.
        r.plan = b;
    } else if (rowUchwala) {
        // The callback, when set, decides in place of the comparison with the current resolution,
        // and it also changes the sum. Take a plan of 1000 and b of 50 from another resolution:
        // without a callback the plan after is 1000, since the 50 is already inside; with a
        // callback that answers false the increase is zero but the plan after is 1050.
        const bool counts = options.countsResolution ? options.countsResolution(*rowUchwala) : *rowUchwala == options.currentUchwala;
        if (!counts) r.zwiekszenie = r.zmniejszenie = zero;
        alreadyBefore = !counts && !options.countsResolution;
    }
    const tarvo::Decimal after = alreadyBefore ? a : a + b;
    if (planUb && *planUb != zero) r.uB = ratio(after, *planUb);
    if (planWyk && *planWyk != zero) r.wykP = ratio(after, *planWyk);
    r.planZm = after;
    return r;
}

// Reads one row, lets CalcPlanRow do the arithmetic and writes back whichever result fields the
// dataset has. A null WARTOSC counts as zero. The level aggregates select no ID_UCHWALY, so the
// test of the row's resolution does not apply to them; it works for datasets that carry that
// column.
void CalcPlanFields(DataSet& ds, const TCalcOptions& options)
{
    const data::Field* w = ds.FindField("WARTOSC");
    const tarvo::Decimal b = w && !w->IsNull() ? w->AsDecimal() : tarvo::Decimal::fromInt(0, 4);
    std::optional<int> rowUchwala;
    if (const data::Field* u = ds.FindField("ID_UCHWALY"); u && !u->IsNull()) rowUchwala = u->AsInteger();
    const TPlanRowFigures r =
        CalcPlanRow(decimalOf(ds, "Plan"), b, decimalOf(ds, "PlanUb"), decimalOf(ds, "PlanWyk"), rowUchwala, options);
    setIfPresent(ds, "Zwiekszenie", orNull(r.zwiekszenie));
    setIfPresent(ds, "Zmniejszenie", orNull(r.zmniejszenie));
    setIfPresent(ds, "Z_P", orNull(r.zP));
    setIfPresent(ds, "U_B", orNull(r.uB));
    setIfPresent(ds, "Wyk_P", orNull(r.wykP));
    setIfPresent(ds, "PlanZm", orNull(r.planZm));
    if (r.plan) setIfPresent(ds, "Plan", QVariant::fromValue(*r.plan));
}

// The key names the same columns on both sides of the lookup, so the dataset and each comparison
// query must have them all. A null comparison dataset simply leaves out its field; decimalOf then
// finds nothing and the percentage based on it stays empty.
void AddPlanFields(DataSet& ds, DataSet* planBefore, DataSet* lastYear, DataSet* execution, const QString& key)
{
    const QString amount = QStringLiteral("### ### ### ### ##0");
    auto lookup = [&](const QString& name, DataSet* from, const QString& result) {
        FieldDef d = FieldDef::lookup(name, FieldType::Decimal, 0, from, key, key, result);
        d.displayFormat = amount;
        ds.AddField(d);
    };
    if (planBefore) lookup(QStringLiteral("Plan"), planBefore, QStringLiteral("PLANPOZ"));
    if (lastYear) lookup(QStringLiteral("PlanUb"), lastYear, QStringLiteral("PLANPOZ"));
    if (execution) lookup(QStringLiteral("PlanWyk"), execution, QStringLiteral("PLANWYK"));
    for (const char* name : {"Zwiekszenie", "Zmniejszenie", "PlanZm"}) {
        FieldDef d = FieldDef::calculated(QLatin1String(name), FieldType::Decimal);
        d.displayFormat = amount;
        ds.AddField(d);
    }
    for (const char* name : {"Z_P", "U_B", "Wyk_P"}) {
        FieldDef d = FieldDef::calculated(QLatin1String(name), FieldType::Float);
        d.displayFormat = QStringLiteral("#0.00");
        ds.AddField(d);
    }
}

// ---- lifetime ------------------------------------------------------------------------------

TdtmBudzetO* dtmBudzetO() { return g_module.get(); }
int DtmBudzetOUseCount() { return g_module.uses(); }

// The builder runs Create before it hands the module over, so the dictionaries are already open
// when the holder takes it. Without a context, or with one that yields no main module, it throws
// instead of building a module on a null reference.
bool AcquireDtmBudzetO()
{
    return g_module.Acquire([] {
        core::TdtmMain* main = g_context.main ? g_context.main() : nullptr;
        if (!main) throw std::runtime_error("no main data module");
        auto module = std::make_unique<TdtmBudzetO>(*main);
        module->Create();
        return module;
    });
}

bool ReleaseDtmBudzetO()
{
    return g_module.Release([](TdtmBudzetO& module) { module.Destroy(); });
}

// ---- the module ----------------------------------------------------------------------------

struct TdtmBudzetO::Level {
    // Selects the texts in levelText; 0 marks the position level, which is filtered differently
    // from the rest.
    int index;
    // These refer to datasets that are members of the module, so a Level must not outlive it.
    data::QueryDataSet& agg;
    data::QueryDataSet& plan;
    data::QueryDataSet& lastYear;
    data::QueryDataSet& execution;
    TSqlLines sql;
};

// levels_ comes first because setupAggregation walks it. Each entry ties one aggregate to its plan
// before, last year's plan and execution, and its first number must match the order in levelText.
// The members are only configured here; opening them is left to Create and the calculation.
TdtmBudzetO::TdtmBudzetO(core::TdtmMain& main) : main_(main), db_(main.DB)
{
    levels_ = new std::vector<Level>{{0, qryBOrg0, qryPlanPoZ, qryUbR, qryPWykZ, {}},
                                     {1, qryBOrgPar, qryPlanPar, qryUbRP, qryPWykP, {}},
                                     {2, qryBOrgDzial, qryPlanDzial, qryUbRD, qryPWykD, {}},
                                     {3, qryBOrgRozdz, qryPlanRozdz, qryUbRR, qryPWykR, {}}};
    setupDataSets();
    setupDictionaries();
    setupAggregation();
}

// Level is defined in this source file, so levels_ is a plain pointer that the module owns and
// frees here.
TdtmBudzetO::~TdtmBudzetO() { delete levels_; }

std::vector<TdtmBudzetO::Level>& TdtmBudzetO::levels() { return *levels_; }

void TdtmBudzetO::setupDataSets()
{
    qryBudzetO.Name = QStringLiteral("qryBudzetO");
    qryBudzetO.SetSql(QStringLiteral("select * from pb_budzet_o\nWHERE ID_UCHWALY=:ID_UCHWALY\nORDER BY WERSJA"));
    qryBudzetO.AddField(FieldDef::calculated(QStringLiteral("c_status"), FieldType::String, 20));
    qryBudzetO.OnCalcFields = [this](DataSet& ds) { setCalcFieldsStatus(ds); };
    qryBudzetO.OnFilterRecord = [this](DataSet& ds) { return versionPasses(ds); };
    qryBudzetO.SetFiltered(true);
    dictionaries::TEditHooks hooks;
    hooks.afterInsert = [this](DataSet& ds) {
        // A new version belongs to the main module's current year, whatever year the browsed
        // resolution has.
        ds.FieldByName("IDSPRAW").SetValue(0);
        ds.FieldByName("ROK").SetValue(main_.CurrentYear());
    };
    dictionaries::BindEditProtocol(qryBudzetO, {QStringLiteral("PB_BUDZET_O"), QStringLiteral("IDSPRAW"), QStringLiteral("IDSPRAW"),
                                                true, {}, true, true},
                                   hooks);
    qryBudzetO.OnDataChange = [this](DataSet&, data::Field*) {
        if (OnVersionChanged) OnVersionChanged();
    };

    // Unit codes are held 15 wide in every dataset of the module.
    const auto addUnitFields = [](data::MemTable& t) {
        t.AddField(FieldDef::data(QStringLiteral("ID_JB"), FieldType::Integer));
        t.AddField(FieldDef::data(QStringLiteral("KOD_JB"), FieldType::String, kKodJbWidth));
    };
    memPlanyJ.AddField(FieldDef::data(QStringLiteral("IDSPRAW"), FieldType::Integer));
    addUnitFields(memPlanyJ);
    memPlanyJ.AddField(FieldDef::data(QStringLiteral("ROK"), FieldType::String, 4));
    memPlanyJ.AddField(FieldDef::data(QStringLiteral("STATUS"), FieldType::Integer));
    memPlanyJ.AddField(FieldDef::data(QStringLiteral("WERSJA"), FieldType::Integer));
    memPlanyJ.AddField(FieldDef::data(QStringLiteral("DATAROZP"), FieldType::Date));
    memPlanyJ.AddField(FieldDef::data(QStringLiteral("STARTOPER"), FieldType::Integer));
    memPlanyJ.AddField(FieldDef::data(QStringLiteral("DATAZATW"), FieldType::Date));
    memPlanyJ.AddField(FieldDef::data(QStringLiteral("ZATWOPER"), FieldType::Integer));
    memPlanyJ.AddField(FieldDef::data(QStringLiteral("UWAGI"), FieldType::Memo));
    // ChosenSet and planPasses go by wybrany. LoadPlanyJ gives both fields the same value, namely
    // whether the selected organ version links the plan.
    memPlanyJ.AddField(FieldDef::data(QStringLiteral("wybrany"), FieldType::Boolean));
    memPlanyJ.AddField(FieldDef::data(QStringLiteral("wybrany_o"), FieldType::Boolean));
    memPlanyJ.AddField(FieldDef::calculated(QStringLiteral("c_Status"), FieldType::String, 20));
    memPlanyJ.OnCalcFields = [this](DataSet& ds) { setCalcFieldsStatus(ds); };
    memPlanyJ.OnFilterRecord = [this](DataSet& ds) { return planPasses(ds); };
    memPlanyJ.SetFiltered(true);
    memPlanyJ.SortBy(QStringLiteral("KOD_JB;STATUS;WERSJA"));

    addUnitFields(memOJ_Sum);
    // Ostat carries a tick when the unit has a final version; RobVer shows its highest working
    // version, or "-" when there is just a final one.
    memOJ_Sum.AddField(FieldDef::data(QStringLiteral("Ostat"), FieldType::String, 1));
    memOJ_Sum.AddField(FieldDef::data(QStringLiteral("RobVer"), FieldType::String, 3));
    memOJ_Sum.SortBy(QStringLiteral("KOD_JB"));

    qryO.Name = QStringLiteral("qryO");
    qryBudzetRob.Name = QStringLiteral("qryBudzetRob");
    qryStdT.Name = QStringLiteral("qryStdT");
    qryStdT.SetSql(QStringLiteral("SELECT * FROM PB_S_STD_T WHERE  KOD_GRP='BO'"));
    dictionaries::TEditHooks std;
    std.afterInsert = [](DataSet& ds) {
        ds.FieldByName("ID_POZ").SetValue(0);
        // The group code has to match the condition of the query above, or the new text would be
        // gone from the list at the next opening.
        ds.FieldByName("KOD_GRP").SetValue(QStringLiteral("BO"));
    };
    dictionaries::BindEditProtocol(qryStdT, {QStringLiteral("PB_S_STD_T"), QStringLiteral("ID_POZ"), QStringLiteral("ID_POZ"), true,
                                             {}, true, true},
                                   std);
}

void TdtmBudzetO::setupDictionaries()
{
    // The resolution is read when a record is tested, not when the filter is set, so the same
    // filter works for whichever resolution is current at that moment.
    const auto validAtResolution = [this](DataSet& ds) { return IsValidAtResolution(ds); };
    const std::pair<data::QueryDataSet*, const char*> dated[] = {
        {&qryS_DZIAL, "SELECT * FROM S_DZIAL ORDER BY DZIAL"},
        {&qryS_ROZDZ, "SELECT * FROM S_ROZDZ ORDER BY ROZDZIAL"},
        {&qryS_PARD, "SELECT * FROM S_PARD ORDER BY PAR"},
        {&qryS_PARW, "SELECT * FROM S_PARW ORDER BY PAR"},
        {&qryPB_GRUPY_PAR, "SELECT * FROM PB_GRUPY_PAR ORDER BY PAR"},
    };
    for (const auto& [ds, sql] : dated) {
        ds->SetSql(QLatin1String(sql));
        ds->OnFilterRecord = validAtResolution;
        ds->SetFiltered(true);
        ds->SetReadOnly(true);
    }
    const std::pair<data::QueryDataSet*, const char*> plain[] = {
        {&qryS_PARD4, "SELECT * FROM S_PARD4"},
        {&qryS_PARW4, "SELECT * FROM S_PARW4"},
        {&qryPB_S_KONTR, "SELECT * FROM PB_S_KONTR ORDER BY KOD_KONTR"},
        {&qryPB_S_ZRFIN, "SELECT * FROM PB_S_ZRFIN ORDER BY KOD_ZRFIN"},
        {&qryPB_S_GRUPYZ, "SELECT * FROM PB_S_GRUPYZ ORDER BY KOD"},
        {&qryPB_ZADANIA, "SELECT * FROM PB_ZADANIA ORDER BY KOD_Z"},
        {&qryPB_S_PROGRAMY_WPI, "SELECT * FROM PB_S_PROGRAMY_WPI"},
        {&qryPB_S_JB, "SELECT * FROM PB_S_JB ORDER BY KOD_JB"},
        {&qryPB_S_JB_Inw, "SELECT * FROM PB_S_JB ORDER BY KOD_JB"},
        {&qryPB_UCHWALY, "SELECT * FROM PB_UCHWALY ORDER BY DATA_U, KOLEJ_U"},
        {&qryPB_S_JB_TYPY, "SELECT * FROM PB_S_JB_TYPY ORDER BY TYP_JB"},
        {&qryGrupyZInne, "select *\nfrom PB_S_GRUPYZ\nWHERE TYP_GR <> 1\norder by kod"},
        {&qryPB_ZADANIA_R, "SELECT * FROM PB_ZADANIA_R WHERE ROK = :ROK"},
        {&qryZadaniaDysp, "SELECT z.*, p.KOD_Z AS KOD_PARENT, jb.KOD_JB AS KOD_DYSP FROM PB_ZADANIA z\n"
                          "LEFT JOIN PB_ZADANIA p ON p.ID_ZADANIA = z.ZAD_PARENT AND z.DATAH_OD BETWEEN p.DATAH_OD AND p.DATAH_DO\n"
                          "LEFT JOIN PB_S_JB jb ON jb.ID_JB = z.ID_DYSP"},
        {&qryZadania0, "SELECT * FROM PB_ZADANIA\nWHERE ZAD_LEVEL = 0"},
    };
    for (const auto& [ds, sql] : plain) {
        ds->SetSql(QLatin1String(sql));
        ds->SetReadOnly(true);
    }
    // A task passes when its ID_UCHWALY is not negative and the resolution's DATA_UOD lies between
    // its dates, both ends included; a missing date leaves that side open. A task from 2024-01-01
    // with no end passes for 2024-03-15. Unlike IsValidAtResolution, the date is used as it is,
    // without moving it to the start of the budget year.
    for (data::QueryDataSet* ds : {&qryPB_ZADANIA, &qryZadaniaDysp, &qryZadania0}) {
        ds->OnFilterRecord = [this](DataSet& d) {
            const TUchwala u = CurrentUchwala();
            const QDate od = value(d, "DATAH_OD").toDate(), to = value(d, "DATAH_DO").toDate();
            return value(d, "ID_UCHWALY").toInt() >= 0 && (!od.isValid() || od <= u.dataUod) && (!to.isValid() || u.dataUod <= to);
        };
        ds->SetFiltered(true);
    }
    qryGrupyZInne.OnFilterRecord = [this](DataSet& d) {
        if (!Window) return true;
        const QString flow = kodOf(d, "PRZEPLYW");
        // The empty flow is refused explicitly because contains() is true for an empty string, and
        // a group without a flow would otherwise pass on every screen.
        return !flow.isEmpty() && Window->ScreenFlow.contains(flow);
    };
    qryGrupyZInne.SetFiltered(true);
    qryPB_UCHWALY.AddField(FieldDef::calculated(QStringLiteral("s_STATUS"), FieldType::String, 25));
    qryPB_UCHWALY.AddField(FieldDef::calculated(QStringLiteral("s_TYP"), FieldType::String, 50));
    qryPB_UCHWALY.OnCalcFields = [](DataSet& ds) {
        const QVariant s = value(ds, "STATUS");
        QString text;
        // A null status must not reach toInt(), which would make it 0 and give it the text of
        // status 0.
        if (!s.isNull()) {
            if (s.toInt() == 0) text = QStringLiteral("zamknnięty");
            else if (s.toInt() == 1) text = QStringLiteral("otwarty");
            else if (s.toInt() == 9) text = QStringLiteral("uchwalona");
        }
        ds.FieldByName("s_STATUS").SetValue(text);
        const QVariant p = value(ds, "PODTYP");
        // A null or unknown PODTYP falls back on TYPSPR: "PB" is shown as subtype 0, anything else
        // as subtype 1. If that is not in the list either, the index stays negative and the text
        // empty; without the last check at() would be called with -1.
        int index = p.isNull() ? -1 : core::IndexOfPodtyp(p.toInt());
        if (index < 0) index = core::IndexOfPodtyp(kodOf(ds, "TYPSPR") == QLatin1String("PB") ? 0 : 1);
        ds.FieldByName("s_TYP").SetValue(index >= 0 ? core::PodtypyUchwal().at(index).name : QString());
    };
}

// Prepares for each level what does not change between calculations: the three comparison
// statements, the lookup and calculated fields, and the filters. The aggregate's own text is
// missing here because it depends on the chosen plans; openLevel writes it at each calculation.
void TdtmBudzetO::setupAggregation()
{
    for (Level& l : levels()) {
        const LevelText& t = levelText(l.index);
        l.plan.SetSql(planBeforeSql(t));
        l.lastYear.SetSql(lastYearSql(t));
        l.execution.SetSql(executionSql(t));
        for (data::QueryDataSet* ds : {&l.agg, &l.plan, &l.lastYear, &l.execution}) ds->SetReadOnly(true);
        AddPlanFields(l.agg, &l.plan, &l.lastYear, &l.execution, t.key);
        // calc_ is read through this at each row, so the options set by CalcPlanOrganu take effect
        // without assigning the handler again.
        l.agg.OnCalcFields = [this](DataSet& ds) { CalcPlanFields(ds, calc_); };
        const bool positions = l.index == 0;
        l.agg.OnFilterRecord = [this, positions](DataSet& ds) { return rowPasses(ds, positions); };
        l.agg.SetFiltered(true);
    }
    qryBOrg0.Name = QStringLiteral("qryBOrg0");
    qryBOrgPar.Name = QStringLiteral("qryBOrgPar");
    qryBOrgDzial.Name = QStringLiteral("qryBOrgDzial");
    qryBOrgRozdz.Name = QStringLiteral("qryBOrgRozdz");
    // The newest document comes first, so First() in CalcPlanOrganu lands on the latest one dated
    // no later than the resolution.
    qryPWykMain.SetSql(QStringLiteral("SELECT * FROM PB_PWYK \nWHERE DATA_PWYK <= :DataU AND ROKB = :RokB\nORDER BY DATA_PWYK DESC"));
    qryPWykMain.SetReadOnly(true);
    qryBOsumy.SetReadOnly(true);
    qryUchwUW.Name = QStringLiteral("qryUchwUW");
    qryUchwUW.SetReadOnly(true);
    qryRozdzSel.Name = QStringLiteral("qryRozdzSel");
    qryRozdzSel.SetReadOnly(true);
    qryZadNSel.Name = QStringLiteral("qryZadNSel");
    qryZadNSel.SetReadOnly(true);
    qryZadNSel.OnFilterRecord = [this](DataSet& d) {
        // An empty ZadNSelFlows means no restriction; once it is filled, a task without a flow is
        // left out.
        if (ZadNSelFlows.isEmpty()) return true;
        const QString flow = kodOf(d, "PRZEPLYW");
        return !flow.isEmpty() && ZadNSelFlows.contains(flow);
    };
    qryZadNSel.SetFiltered(true);
}

void TdtmBudzetO::Create()
{
    // The versions follow the current resolution of the main module.
    qryBudzetO.SetMasterSource(&main_.qryUchwaly, QStringLiteral("ID_UCHWALY"), QStringLiteral("ID_UCHWALY"));
    memPlanyJ.Open();
    memOJ_Sum.Open();
    // rowPasses compares each row's flow with this value, so it needs a start value or the
    // aggregates would show nothing; "D" is income.
    ScreenFlow = QStringLiteral("D");
    // Has to be bound before the loop below opens the query along with the other dictionaries.
    qryPB_ZADANIA_R.SetParam(QStringLiteral("ROK"), CurrentUchwala().rokb);
    for (data::QueryDataSet* ds : {&qryS_DZIAL, &qryS_ROZDZ, &qryS_PARD, &qryS_PARD4, &qryS_PARW, &qryS_PARW4, &qryPB_S_KONTR,
                                   &qryPB_S_ZRFIN, &qryPB_S_GRUPYZ, &qryPB_ZADANIA, &qryPB_S_PROGRAMY_WPI, &qryPB_S_JB,
                                   &qryPB_S_JB_Inw, &qryPB_GRUPY_PAR, &qryPB_UCHWALY, &qryPB_S_JB_TYPY, &qryGrupyZInne,
                                   &qryPB_ZADANIA_R, &qryZadaniaDysp, &qryZadania0, &qryStdT})
        ds->Open();
}

// The master dataset belongs to the main module, so the link is undone here and not left behind on
// a dataset that is about to go.
void TdtmBudzetO::Destroy()
{
    qryBudzetO.Close();
    qryBudzetO.SetMasterSource(nullptr, {}, {});
}

// Copies the current resolution into a plain value, so callers keep working with the same figures
// even if the cursor moves. With no resolution the defaults of TUchwala come back. Null numbers
// read as 0, and for podtyp 0 is a real value: LoadPlanyJ takes it for a budget resolution.
TUchwala TdtmBudzetO::CurrentUchwala() const
{
    TUchwala u;
    const data::QueryDataSet& q = main_.qryUchwaly;
    if (!q.Active() || q.IsEmpty()) return u;
    u.idUchwaly = value(q, "ID_UCHWALY").toInt();
    u.rokb = value(q, "ROKB").toString().trimmed();
    u.typspr = value(q, "TYPSPR").toString().trimmed();
    u.podtyp = value(q, "PODTYP").toInt();
    u.dataU = value(q, "DATA_U").toDate();
    u.dataUod = value(q, "DATA_UOD").toDate();
    u.kolejU = value(q, "KOLEJ_U").toInt();
    return u;
}

// 0 stands for no version; LoadPlanyJ tests for it before it asks for the version's time stamp.
int TdtmBudzetO::SelectedVersion() const
{
    if (!qryBudzetO.Active() || qryBudzetO.IsEmpty()) return 0;
    return value(qryBudzetO, "IDSPRAW").toInt();
}

void TdtmBudzetO::setCalcFieldsStatus(DataSet& ds)
{
    data::Field* f = ds.FindField("c_status");
    // The field is declared as c_status in qryBudzetO and as c_Status in memPlanyJ; both spellings
    // are tried so that one handler serves the two.
    if (!f) f = ds.FindField("c_Status");
    if (f) f->SetValue(BudzetOStatusText(value(ds, "STATUS")));
}

bool TdtmBudzetO::versionPasses(DataSet& ds)
{
    // Without a window there are no filter boxes to obey, so each version passes.
    if (!Window) return true;
    return VersionPasses(value(ds, "STATUS"), value(ds, "DATAZATW"), Window->VersionStatusFilter, Window->VersionApproval);
}

bool TdtmBudzetO::planPasses(DataSet& ds)
{
    if (!Window) return true;
    // An archived or approved organ version shows exactly the unit plans it links.
    if (qryBudzetO.Active() && !qryBudzetO.IsEmpty()) {
        const QVariant status = value(qryBudzetO, "STATUS");
        // For such a version the marks alone decide and the status and approval boxes of the unit
        // plans are ignored. For any other version, or when none is selected, the boxes decide and
        // the marks have no say.
        if ((!status.isNull() && status.toInt() == bosArchived) || !value(qryBudzetO, "DATAZATW").isNull())
            return value(ds, "wybrany").toBool();
    }
    return VersionPasses(value(ds, "STATUS"), value(ds, "DATAZATW"), Window->UnitPlanStatusFilter, Window->UnitPlanApproval);
}

bool TdtmBudzetO::IsValidAtResolution(DataSet& ds)
{
    const TUchwala u = CurrentUchwala();
    QDate ref = u.dataUod;
    // The reference date is DATA_UOD, but no earlier than 1 January of the budget year. For the
    // year 2025, 2024-12-20 becomes 2025-01-01 while 2025-05-10 stays. A year that is not a number
    // gives 0, for which QDate is invalid, so the date is left alone. With no usable date at all
    // every record passes.
    const QDate first = QDate(u.rokb.toInt(), 1, 1);
    if (first.isValid() && (!ref.isValid() || ref < first)) ref = first;
    if (!ref.isValid()) return true;
    // Both ends are included and a missing end is open. A dataset that has neither column passes
    // that test, which lets one filter serve dictionaries dated by DPOCZ and DKON as well as those
    // dated by DATA_OD and DATA_DO.
    const auto within = [&](const char* from, const char* to) {
        if (!ds.FindField(from) && !ds.FindField(to)) return true;
        const QDate a = value(ds, from).toDate(), b = value(ds, to).toDate();
        return (!a.isValid() || a <= ref) && (!b.isValid() || ref <= b);
    };
    return within("DPOCZ", "DKON") && within("DATA_OD", "DATA_DO");
}

// Removes just the links of the organ version; the unit plans they point to stay in PB_BUDZET_J.
void TdtmBudzetO::DeleteBudzetOJ(int idSpraw)
{
    db::Statement st(db_, QStringLiteral("DELETE FROM PB_BUDZET_O_J \nWHERE IDSPRAW = :OLD_IDSPRAW "));
    st.bind(QStringLiteral("OLD_IDSPRAW"), idSpraw);
    st.execute();
}

void TdtmBudzetO::LoadPlanyJ()
{
    const TUchwala u = CurrentUchwala();
    const int version = SelectedVersion();
    // The organ version is tested in the ON clause, not in WHERE, so a plan it does not link still
    // comes back, with nulls in the link columns. The null ID_BUD_J is what tells linked from
    // unlinked below. Moving the test to WHERE would drop the unlinked plans.
    TSqlLines sql{QStringLiteral("SELECT * FROM PB_BUDZET_J J "), QStringLiteral("LEFT JOIN PB_BUDZET_O_J OJ ON "),
                  QStringLiteral(" (J.IDSPRAW=OJ.ID_BUD_J "), QStringLiteral("  and OJ.IDSPRAW =:IDSPRAW) "),
                  QStringLiteral("INNER JOIN PB_S_JB JB ON (J.ID_JB=JB.ID_JB) ")};
    // A budget resolution lists the versions its organ version links, which belong to earlier ones.
    sql.Add(u.podtyp != 0 ? QStringLiteral("WHERE J.ROK=:ROK AND J.ID_UCHWALY=:ID_UCHWALY ")
                          : QStringLiteral("WHERE J.ROK=:ROK AND OJ.IDSPRAW=:IDSPRAW "));
    sql.Add(QStringLiteral(" ORDER BY KOD_JB,STATUS,WERSJA "));
    // Records which version the list was loaded for and when that version was last modified. The
    // stamp is read before the rows: a save that lands in between leaves an older stamp here,
    // which shows up as a difference, rather than a new stamp on old rows.
    PlanyJVersion = version;
    PlanyJStamp = version ? db_.scalar(QStringLiteral("SELECT LASTMODIFY FROM PB_BUDZET_O WHERE IDSPRAW = :IDSPRAW"),
                                       {{QStringLiteral("IDSPRAW"), version}})
                          : QVariant();
    db::Statement st(db_, sql.Text());
    st.bindAll({{QStringLiteral("ROK"), u.rokb}, {QStringLiteral("ID_UCHWALY"), u.idUchwaly}, {QStringLiteral("IDSPRAW"), version}});

    // Counts the units that have a plan under this resolution, linked or not, so several versions
    // of one unit count once.
    const db::SqlResult count = core::QueryValue(
        db_, QStringLiteral("SELECT count(distinct id_jb) AS wartosc FROM PB_BUDZET_J J WHERE J.ROK=:ROK AND J.ID_UCHWALY=:ID_UCHWALY"),
        {{QStringLiteral("ROK"), u.rokb}, {QStringLiteral("ID_UCHWALY"), u.idUchwaly}});
    if (!count.ok()) throw std::runtime_error(count.errorText.toStdString());
    UnitCount = count.value.toInt();

    memPlanyJ.DisableControls();
    memOJ_Sum.DisableControls();
    // The destructor also runs when a statement below throws; otherwise the controls of both
    // tables would stay switched off.
    struct Enable {
        data::MemTable& a;
        data::MemTable& b;
        ~Enable()
        {
            a.EnableControls();
            b.EnableControls();
        }
    } enable{memPlanyJ, memOJ_Sum};
    memPlanyJ.EmptyTable();
    ChosenCount = 0;
    st.execute();
    const char* copied[] = {"IDSPRAW", "ID_JB", "KOD_JB", "ROK", "STATUS", "WERSJA", "DATAROZP", "STARTOPER", "ZATWOPER", "UWAGI"};
    std::vector<std::pair<int, int>> columns;  // field here, column (the version's own come first)
    for (const char* f : copied) columns.emplace_back(memPlanyJ.FieldByName(f).Index(), st.columnIndex(QLatin1String(f)));
    const int zatw = st.columnIndex(QStringLiteral("DATAZATW"));
    const int link = st.columnIndex(QStringLiteral("ID_BUD_J"));
    while (st.next()) {
        memPlanyJ.Append();
        // Columns are matched by name once, before the loop; one the statement does not return has
        // a negative index and its field stays null.
        for (const auto& [field, column] : columns)
            if (column >= 0) memPlanyJ.FieldAt(field).SetValue(st.value(column));
        if (!st.value(zatw).isNull()) memPlanyJ.FieldByName("DATAZATW").SetValue(st.value(zatw));
        const bool linked = link >= 0 && !st.value(link).isNull();
        memPlanyJ.FieldByName("wybrany").SetValue(linked);
        memPlanyJ.FieldByName("wybrany_o").SetValue(linked);
        memPlanyJ.Post();
        if (linked) ++ChosenCount;
    }

    memOJ_Sum.EmptyTable();
    db::Statement sum(db_, TSqlLines{QStringLiteral("SELECT COUNT(*) AS LICZ, JB.KOD_JB, JB.ID_JB, STATUS, MAX(WERSJA) AS MAX_VER"),
                                     QStringLiteral("FROM PB_BUDZET_J J"), QStringLiteral("JOIN PB_S_JB JB ON (J.ID_JB=JB.ID_JB)"),
                                     QStringLiteral("WHERE"), QStringLiteral("J.ID_UCHWALY=:ID_UCHWALY"),
                                     QStringLiteral("GROUP BY KOD_JB,JB.ID_JB, STATUS"), QStringLiteral("ORDER BY KOD_JB,STATUS")}
                               .Text());
    sum.bind(QStringLiteral("ID_UCHWALY"), u.idUchwaly);
    sum.execute();
    while (sum.next()) {
        const QString kod = sum.value(QStringLiteral("KOD_JB")).toString();
        // The statement returns one row per unit and status, while the table keeps one per unit,
        // so a later status edits the row the first one added. For a unit with a final version and
        // working versions up to 3, the final row writes the tick and "-", and the working row,
        // sorted after it, replaces "-" with "3". Another status just makes sure the unit is
        // listed.
        if (memOJ_Sum.Locate(QStringLiteral("KOD_JB"), kod)) {
            memOJ_Sum.Edit();
        } else {
            memOJ_Sum.Append();
            memOJ_Sum.FieldByName("ID_JB").SetValue(sum.value(QStringLiteral("ID_JB")));
            memOJ_Sum.FieldByName("KOD_JB").SetValue(kod);
        }
        const QVariant status = sum.value(QStringLiteral("STATUS"));
        if (!status.isNull() && status.toInt() == bosFinal) {
            memOJ_Sum.FieldByName("Ostat").SetValue(QStringLiteral("✓"));
            memOJ_Sum.FieldByName("RobVer").SetValue(QStringLiteral("-"));
        } else if (!status.isNull() && status.toInt() == bosWorking) {
            memOJ_Sum.FieldByName("RobVer").SetValue(sum.value(QStringLiteral("MAX_VER")).toString());
        }
        memOJ_Sum.Post();
    }
    memPlanyJ.First();
    memOJ_Sum.First();
}

// Returns the IDSPRAW of the marked plans in table order, taken from the marks in memory and not
// from the saved links. A closed table gives an empty list. The current row is restored at the
// end, so calling this does not move the user's cursor.
std::vector<int> TdtmBudzetO::ChosenSet()
{
    std::vector<int> ids;
    if (!memPlanyJ.Active()) return ids;
    memPlanyJ.DisableControls();
    const data::Bookmark keep = memPlanyJ.GetBookmark();
    for (int row = 0; row < memPlanyJ.RecordCount(); ++row) {
        const int wybrany = memPlanyJ.FieldByName("wybrany").Index();
        if (memPlanyJ.ValueAt(row, wybrany).toBool())
            ids.push_back(memPlanyJ.ValueAt(row, memPlanyJ.FieldByName("IDSPRAW").Index()).toInt());
    }
    if (keep.isValid()) memPlanyJ.GotoBookmark(keep);
    memPlanyJ.EnableControls();
    return ids;
}

void TdtmBudzetO::OpenPWykMain()
{
    const TUchwala u = CurrentUchwala();
    qryPWykMain.Close();
    qryPWykMain.SetParam(QStringLiteral("DataU"), u.dataU);
    // A plan resolution for 2025 is compared with the execution of 2024, as its own year has not
    // been executed yet; other resolutions use their own year.
    qryPWykMain.SetParam(QStringLiteral("RokB"), u.isPlan() ? QString::number(u.rokb.toInt() - 1) : u.rokb);
    qryPWykMain.Open();
}

bool TdtmBudzetO::OpenUchwUW()
{
    const TUchwala u = CurrentUchwala();
    // For subtypes up to 2 nothing is opened and false tells the caller not to read qryUchwUW.
    if (u.podtyp <= 2) return false;
    qryUchwUW.Close();
    // Finds the latest date before DATA_UOD that has a status 9 resolution of a subtype below 3,
    // then the resolutions of that date. The outer query repeats the subtype and status tests
    // because another kind of resolution may carry the same date. Several rows come back if
    // several share it.
    qryUchwUW.SetSql(TSqlLines{QStringLiteral(" SELECT * FROM PB_UCHWALY "), QStringLiteral(" WHERE DATA_U = (SELECT max(DATA_U) FROM PB_UCHWALY "),
                               QStringLiteral("WHERE DATA_U < :DataU "), QStringLiteral("AND PODTYP < 3 "),
                               QStringLiteral("AND STATUS = :StatusU) "), QStringLiteral(" AND PODTYP < 3 "),
                               QStringLiteral(" AND STATUS = :StatusU ")}
                         .Text());
    qryUchwUW.SetParam(QStringLiteral("StatusU"), 9);
    qryUchwUW.SetParam(QStringLiteral("DataU"), u.dataUod);
    qryUchwUW.Open();
    return true;
}

namespace {

// The plans of the selected version and, for a correction, the adopted ones before it.
QStringList selectionPlans(bool change)
{
    // The whole choice is wrapped in one pair of parentheses, closed by the last line, so that a
    // condition the caller adds with AND applies to both sides of the OR. OpenZadNSel rewrites the
    // first line, so its content must not change on its own.
    QStringList lines{QStringLiteral(" WHERE (bj.IDSPRAW IN ( "), QStringLiteral(" SELECT ID_BUD_J FROM  PB_BUDZET_O_J OJ "),
                      QStringLiteral(" WHERE OJ.IDSPRAW=:IDSPRAW ) ")};
    if (change)
        lines << QStringLiteral(" OR bj.IDSPRAW IN( ") << QStringLiteral(" SELECT IDSPRAW FROM PB_BUDZET_J bj ")
              << QStringLiteral(" JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY ") +
                     core::BuildUchwalyBeforeCondition(QStringLiteral("AND "), std::nullopt, QStringLiteral("u"), true, QStringLiteral("bj")) +
                     QStringLiteral(") ");
    lines << QStringLiteral(" ) ");
    return lines;
}

}  // namespace

// Binds just the parameters the dataset's text names, so one routine serves statements with
// different needs; the text has to be set first. DATA_U gets the resolution's DATA_UOD here, which
// makes the joins pick dictionary entries valid on that day.
void TdtmBudzetO::SetParamsSQL(data::QueryDataSet& ds) const
{
    const TUchwala u = CurrentUchwala();
    const QString sql = ds.Sql();
    const std::pair<const char*, QVariant> params[] = {
        {"KOLEJ_U", u.kolejU},         {"DATA_U", u.dataUod}, {"DATAH", u.dataUod},
        {"IDSPRAW", SelectedVersion()}, {"ROK", u.rokb},       {"ROKB", u.rokb},
        {"StatusU", 9},                {"ID_UCHWALY", u.idUchwaly},
    };
    for (const auto& [name, v] : params) {
        // The word boundary keeps :ROK from matching inside :ROKB, and :DATA_U inside a longer
        // name that starts the same way.
        const QRegularExpression named(QStringLiteral(":%1\\b").arg(QLatin1String(name)), QRegularExpression::CaseInsensitiveOption);
        if (sql.contains(named)) ds.SetParam(QLatin1String(name), v);
    }
}

void TdtmBudzetO::OpenRozdzSel()
{
    if (qryRozdzSel.Sql().isEmpty()) {
        // The outer join keeps a chapter that is used in the positions but has no dictionary entry
        // valid on the date; it is listed without a name.
        TSqlLines sql{QStringLiteral("SELECT DISTINCT poz.DZIAL, poz.ROZDZIAL, sr.NAZWA "), QStringLiteral("FROM PB_BUDZET_J_POZ poz "),
                      QStringLiteral("JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "),
                      QStringLiteral("LEFT OUTER JOIN S_ROZDZ sr ON poz.ROZDZIAL = sr.ROZDZIAL  AND :DATA_U BETWEEN sr.DPOCZ AND sr.DKON")};
        sql.Add(selectionPlans(!CurrentUchwala().isPlan()));
        sql.Add(QStringLiteral(" AND NOT (poz.ROZDZIAL IS NULL OR poz.ROZDZIAL='') "));
        qryRozdzSel.SetSql(sql.Text());
    }
    qryRozdzSel.Close();
    SetParamsSQL(qryRozdzSel);
    qryRozdzSel.Open();
}

void TdtmBudzetO::OpenZadNSel()
{
    if (qryZadNSel.Sql().isEmpty()) {
        TSqlLines sql{QStringLiteral("SELECT DISTINCT poz.PRZEPLYW, zad.ZAD_PARENT, zad.KOD_R,zadN.KOD_Z, zadN.NAZWA "),
                      QStringLiteral("FROM PB_BUDZET_J_POZ poz "), QStringLiteral("JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "),
                      QStringLiteral("JOIN PB_ZADANIA zad ON (zad.ID_ZADANIA=poz.ID_ZADANIA "),
                      QStringLiteral("AND (:DATA_U BETWEEN zad.DATAH_OD and zad.DATAH_DO) AND (zad.ID_UCHWALY>=0) ) "),
                      QStringLiteral("LEFT OUTER JOIN PB_ZADANIA zadN ON (zadN.ID_ZADANIA=zad.ZAD_PARENT "),
                      QStringLiteral("AND (:DATA_U BETWEEN zadN.DATAH_OD AND zadN.DATAH_DO) AND (zadN.ID_UCHWALY>=0) ) ")};
        QStringList plans = selectionPlans(!CurrentUchwala().isPlan());
        // The first line of selectionPlans holds both WHERE and the opening parentheses. It is
        // replaced by the condition on the parent task, and the parentheses are put back as a line
        // of their own, so the text reads WHERE parent AND (plans). Without the second step the
        // closing parentheses would not balance.
        plans[0] = QStringLiteral(" WHERE zad.ZAD_PARENT > 0 AND ");
        plans.insert(1, QStringLiteral(" (bj.IDSPRAW IN ( "));
        sql.Add(plans);
        qryZadNSel.SetSql(sql.Text());
    }
    qryZadNSel.Close();
    SetParamsSQL(qryZadNSel);
    qryZadNSel.Open();
}

// countsResolution is left unset, so CalcPlanRow decides by comparing a row's resolution with
// currentUchwala.
TCalcOptions TdtmBudzetO::CalcOptions() const
{
    const TUchwala u = CurrentUchwala();
    TCalcOptions o;
    o.planResolution = u.isPlan();
    o.currentUchwala = u.idUchwaly;
    return o;
}

void TdtmBudzetO::AddQryFiltr(TSqlLines& sql, bool positions) const
{
    QStringList lines;
    // The first five conditions are the classification and task codes. The position level starts
    // at the sixth because rowPasses applies those five to its rows in memory; the grouped levels
    // need them in the statement, as their rows no longer show the finer codes that were summed.
    for (int i = positions ? 5 : 0; i < int(std::size(kFilterLines)); ++i) lines << kFilterLines[i];
    // The conditions all begin with AND, so they have to land between WHERE and GROUP; the GROUP
    // line must already be in the text.
    sql.InsertBefore(QStringLiteral("GROUP"), lines);
}

// Gives nullptr until openLevel has built a statement for the dataset. The pointer leads into
// statements_, so it should not be kept across a calculation.
const TSqlLines* TdtmBudzetO::Statement(const data::QueryDataSet& ds) const
{
    for (const auto& [d, lines] : statements_)
        if (d == &ds) return &lines;
    return nullptr;
}

// Applies the window's filter to one aggregate, or takes it off. All flags are first set to 0,
// which makes each condition of the form (0=:IsFD OR ...) true for any row; then the flags in use
// are set to 1 with their values. With active false the reset is all that happens, apart from
// putting the plain unit-type line back.
void TdtmBudzetO::SetQryFiltr(data::QueryDataSet& ds, bool active)
{
    const bool wasOpen = ds.Active();
    static const char* flags[] = {"IsFD", "IsFR", "IsFP", "IsFP4", "IsFZ", "IsFZwzp", "IsFGrpZ", "IsFTypyJ"};
    for (const char* f : flags) ds.SetParam(QLatin1String(f), 0);
    for (const char* f : {"filtrD", "filtrR", "filtrP", "filtrP4", "filtrZ"}) ds.SetParam(QLatin1String(f), QString());
    ds.SetParam(QStringLiteral("filtrZwzp"), 0);
    ds.SetParam(QStringLiteral("filtrGrpZ"), 0);
    ds.SetParam(QStringLiteral("filtrTypyJ"), QString());
    // The unit types go in as a generated list of parameters in place of the one placeholder.
    TSqlLines* sql = nullptr;
    for (auto& [d, lines] : statements_)
        if (d == &ds) sql = &lines;
    const TBudzetOFilter f = Window ? Window->Filter : TBudzetOFilter{};
    QStringList types = (active && f.IsFTypyJ) ? f.TypyJ : QStringList{};
    // The plain line and the generated one both contain :IsFTypyJ, so whichever is in the text can
    // be found and replaced. With no types chosen the plain line returns; otherwise the list gets
    // one parameter per type, since a single parameter cannot stand for several values.
    if (sql && sql->Contains(QStringLiteral(":IsFTypyJ"))) {
        QVariantList values;
        for (const QString& t : types) values << t;
        const TBoundList list = BindList(QStringLiteral("jb.TYP_JB"), values, QStringLiteral("filtrTypyJ"));
        sql->Replace(QStringLiteral(":IsFTypyJ"),
                     values.isEmpty() ? kFilterLines[7] : QStringLiteral(" AND (0=:IsFTypyJ OR %1 ) ").arg(list.condition));
        for (auto it = list.params.cbegin(); it != list.params.cend(); ++it) ds.SetParam(it.key(), it.value());
        if (ds.Sql() != sql->Text()) {
            // The bound values are saved and set again around the change of text, so that the
            // chosen plans and the date bound by openLevel are still there afterwards.
            const QVariantMap keep = ds.Params();
            ds.SetSql(sql->Text());
            for (auto it = keep.cbegin(); it != keep.cend(); ++it) ds.SetParam(it.key(), it.value());
        }
    }
    if (active) {
        const bool positions = &ds == &qryBOrg0;
        const std::tuple<bool, const char*, const char*, QString> classification[] = {
            {f.IsFD, "IsFD", "filtrD", f.Dzial},     {f.IsFR, "IsFR", "filtrR", f.Rozdzial}, {f.IsFP, "IsFP", "filtrP", f.Par},
            {f.IsFP4, "IsFP4", "filtrP4", f.Par4},  {f.IsFZ, "IsFZ", "filtrZ", f.KodZ}};
        // For the position level these boxes are left to rowPasses, whose conditions are not in
        // that statement.
        if (!positions) {
            for (const auto& [on, flag, param, v] : classification) {
                if (!on) continue;
                ds.SetParam(QLatin1String(flag), 1);
                ds.SetParam(QLatin1String(param), v);
            }
        }
        // This filter works on expenditure alone. On another screen its flag stays 0, even when
        // the box is ticked.
        if (f.IsFZwzp && (Window ? Window->ScreenFlow : ScreenFlow) == QLatin1String("W")) {
            ds.SetParam(QStringLiteral("IsFZwzp"), 1);
            ds.SetParam(QStringLiteral("filtrZwzp"), f.Zwzp);
        }
        if (f.IsFGrpZ && f.GrpZ > 0) {
            ds.SetParam(QStringLiteral("IsFGrpZ"), 1);
            ds.SetParam(QStringLiteral("filtrGrpZ"), f.GrpZ);
        }
        if (!types.isEmpty()) ds.SetParam(QStringLiteral("IsFTypyJ"), 1);
    }
    // New values take effect only on opening. openLevel calls this while the dataset is closed, so
    // there the query is not run an extra time.
    if (wasOpen) {
        ds.Close();
        ds.Open();
    }
}

// The aggregates hold all flows at once and this keeps the one on screen, so changing the flow
// needs no new query. For positions the window's ticked codes must match as well, compared without
// padding: with DZIAL "801" ticked, a row of "852" is hidden. The grouped levels skip this part
// because their statement has already filtered them.
bool TdtmBudzetO::rowPasses(DataSet& ds, bool positions)
{
    if (kodOf(ds, "PRZEPLYW") != ScreenFlow) return false;
    if (!positions || !Window || !Window->Filtruj) return true;
    const TBudzetOFilter& f = Window->Filter;
    const std::tuple<bool, const char*, QString> boxes[] = {{f.IsFD, "DZIAL", f.Dzial},
                                                           {f.IsFR, "ROZDZIAL", f.Rozdzial},
                                                           {f.IsFP, "PAR", f.Par},
                                                           {f.IsFP4, "PAR4", f.Par4},
                                                           {f.IsFZ, "KOD_Z", f.KodZ}};
    for (const auto& [on, field, v] : boxes)
        if (on && kodOf(ds, field) != v.trimmed()) return false;
    return true;
}

void TdtmBudzetO::openLevel(Level& l, const TUchwala& u, const std::vector<int>& chosen, const QString& lastYear, int idPWyk)
{
    const LevelText& t = levelText(l.index);
    const bool positions = l.index == 0;
    l.agg.Close();
    TSqlLines sql(t.select);
    sql.Add(kAggregateFrom);
    // The list binds the positions' own column: the engine reads the chosen plans' positions
    // through their index instead of testing every position against the list.
    const TBoundList set = BindIds(QStringLiteral("poz.IDSPRAW"), chosen, QStringLiteral("IDS"));
    sql.Add(QStringLiteral("WHERE ") + set.condition);
    // The text is added line by line because the filter lines are placed by looking for the line
    // with GROUP.
    sql.Add(t.groupBy.split(QLatin1Char('\n')));
    sql.Add(t.orderBy);
    AddQryFiltr(sql, positions);
    l.sql = sql;
    bool stored = false;
    // One entry is kept per dataset: a later calculation overwrites the text that SetQryFiltr
    // works on instead of adding a second one.
    for (auto& [d, lines] : statements_)
        if (d == &l.agg) {
            lines = sql;
            stored = true;
        }
    if (!stored) statements_.emplace_back(&l.agg, sql);
    l.agg.SetSql(sql.Text());
    for (auto it = set.params.cbegin(); it != set.params.cend(); ++it) l.agg.SetParam(it.key(), it.value());
    l.agg.SetParam(QStringLiteral("DATA"), u.dataUod);
    // Gives each filter parameter a neutral value, so the fresh result is complete and the
    // statement has no unbound parameter when it opens.
    SetQryFiltr(l.agg, false);

    l.plan.Close();
    l.plan.SetParam(QStringLiteral("KOLEJ_U"), u.kolejU);
    l.plan.SetParam(QStringLiteral("ROK"), u.rokb);
    l.plan.SetParam(QStringLiteral("ID_UCHWALY"), u.idUchwaly);
    l.plan.SetParam(QStringLiteral("DATA_U"), u.dataU);
    l.plan.SetParam(QStringLiteral("StatusU"), 9);
    // The three comparison queries are opened before the aggregate, because its Plan, PlanUb and
    // PlanWyk fields are looked up in them. Opened the other way round, the first rows would be
    // calculated against closed or outdated data.
    l.plan.Open();
    l.lastYear.Close();
    l.lastYear.SetParam(QStringLiteral("ROK"), lastYear);
    l.lastYear.Open();
    l.execution.Close();
    l.execution.SetParam(QStringLiteral("ID_PWYK"), idPWyk);
    l.execution.Open();
    l.agg.Open();
    l.agg.First();
}

void TdtmBudzetO::openSumy(const TUchwala& u)
{
    // Each part is driven from the plans it sums (those the organ version links, or the adopted
    // ones before the resolution) and reads their positions through the index.
    const QString select = QStringLiteral("SELECT '%1' AS TYP, poz.PRZEPLYW, jb.TYP_JB, SUM(poz.WARTOSC) AS WARTOSC ");
    // DISTINCT makes a plan linked more than once to the version count a single time.
    const QStringList linked = {QStringLiteral("FROM (SELECT DISTINCT OJ.ID_BUD_J FROM PB_BUDZET_O_J OJ WHERE OJ.IDSPRAW=:IDSPRAW) OJ "),
                                QStringLiteral("JOIN PB_BUDZET_J bjz ON bjz.IDSPRAW = OJ.ID_BUD_J "),
                                QStringLiteral("JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = bjz.IDSPRAW "),
                                QStringLiteral("JOIN PB_S_JB jb ON jb.ID_JB=bjz.ID_JB ")};
    const QStringList tail = {QStringLiteral("GROUP BY jb.TYP_JB, poz.PRZEPLYW ")};
    TSqlLines sql;
    // For a plan resolution the linked plans are the plan, so they are labelled "P". Otherwise
    // they are changes, labelled "Z", and a second part adds the plan adopted before the
    // resolution as "P". The label and the flow form the field names that TUnitTypeSums::Rebuild
    // looks for, such as "Z_W" for a change in expenditure.
    if (u.isPlan()) {
        sql.Add(select.arg(QLatin1Char('P')));
        sql.Add(linked);
    } else {
        sql.Add(select.arg(QLatin1Char('Z')));
        sql.Add(linked);
        sql.Add(tail);
        // UNION removes equal rows, but none are lost here: each part is grouped by type and flow,
        // and the parts differ in the label.
        sql.Add(QStringLiteral("UNION "));
        sql.Add(select.arg(QLatin1Char('P')));
        sql.Add(QStringLiteral("FROM PB_UCHWALY u "));
        sql.Add(QStringLiteral("JOIN PB_BUDZET_J bj ON bj.ID_UCHWALY=u.ID_UCHWALY "));
        sql.Add(QStringLiteral("JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = bj.IDSPRAW "));
        sql.Add(QStringLiteral("JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB "));
        // The chain as at the resolution's DATA_UOD, its values bound.
        sql.Add(core::BuildUchwalyBeforeCondition(QStringLiteral(" WHERE "), std::nullopt, QStringLiteral("u"), true, QStringLiteral("bj")));
    }
    sql.Add(tail);
    // Orders by unit type, flow and label. The columns are given by position because the order
    // applies to the result of the whole union.
    sql.Add(QStringLiteral("ORDER BY 3, 2, 1 "));
    qryBOsumy.Close();
    qryBOsumy.SetSql(sql.Text());
    qryBOsumy.SetParam(QStringLiteral("IDSPRAW"), SelectedVersion());
    qryBOsumy.SetParam(QStringLiteral("ROK"), u.rokb);
    qryBOsumy.SetParam(QStringLiteral("StatusU"), 9);
    qryBOsumy.SetParam(QStringLiteral("DATA_U"), u.dataUod);
    qryBOsumy.SetParam(QStringLiteral("ID_UCHWALY"), u.idUchwaly);
    qryBOsumy.SetParam(QStringLiteral("KOLEJ_U"), u.kolejU);
    qryBOsumy.Open();
    qryBOsumy.First();
}

// Runs the whole calculation for the selected version. The levels sum the plans marked in
// memPlanyJ, while openSumy reads the links saved in PB_BUDZET_O_J, so the marks must be saved
// before this call for the two to agree. The resolution and the chosen plans are read once and
// passed on, which keeps all levels on the same data.
void TdtmBudzetO::CalcPlanOrganu()
{
    const TUchwala u = CurrentUchwala();
    const QString lastYear = QString::number(u.rokb.toInt() - 1);
    const std::vector<int> chosen = ChosenSet();
    // Has to be set before the levels open, as their calculated fields read it for each row.
    calc_ = CalcOptions();
    if (!qryPWykMain.Active()) OpenPWykMain();
    // An already open list may stand on another document, so the cursor is put back on the newest
    // one; with an empty list 0 is passed as the document.
    qryPWykMain.First();
    const int idPWyk = qryPWykMain.IsEmpty() ? 0 : value(qryPWykMain, "ID_PWYK").toInt();
    for (Level& l : levels()) openLevel(l, u, chosen, lastYear, idPWyk);
    openSumy(u);
}

// Finds a dataset by its member name, ignoring case and outer spaces, and returns nullptr for an
// unknown one. The macro makes the name from the member itself, so the two cannot drift apart, but
// a new dataset has to be added to the list to be found.
data::QueryDataSet* TdtmBudzetO::FindQuery(const QString& name)
{
#define TARVO_QUERY(q) {QStringLiteral(#q), &q}
    const std::pair<QString, data::QueryDataSet*> queries[] = {
        TARVO_QUERY(qryBudzetO),     TARVO_QUERY(qryO),           TARVO_QUERY(qryBudzetRob),   TARVO_QUERY(qryStdT),
        TARVO_QUERY(qryS_DZIAL),     TARVO_QUERY(qryS_ROZDZ),     TARVO_QUERY(qryS_PARD),      TARVO_QUERY(qryS_PARD4),
        TARVO_QUERY(qryS_PARW),      TARVO_QUERY(qryS_PARW4),     TARVO_QUERY(qryPB_S_KONTR),  TARVO_QUERY(qryPB_S_ZRFIN),
        TARVO_QUERY(qryPB_S_GRUPYZ), TARVO_QUERY(qryPB_ZADANIA),  TARVO_QUERY(qryPB_S_PROGRAMY_WPI), TARVO_QUERY(qryPB_S_JB),
        TARVO_QUERY(qryPB_S_JB_Inw), TARVO_QUERY(qryPB_GRUPY_PAR), TARVO_QUERY(qryPB_UCHWALY), TARVO_QUERY(qryPB_S_JB_TYPY),
        TARVO_QUERY(qryGrupyZInne),  TARVO_QUERY(qryPB_ZADANIA_R), TARVO_QUERY(qryZadaniaDysp), TARVO_QUERY(qryZadania0),
        TARVO_QUERY(qryBOrg0),       TARVO_QUERY(qryPlanPoZ),     TARVO_QUERY(qryUbR),         TARVO_QUERY(qryPWykZ),
        TARVO_QUERY(qryBOrgPar),     TARVO_QUERY(qryPlanPar),     TARVO_QUERY(qryUbRP),        TARVO_QUERY(qryPWykP),
        TARVO_QUERY(qryBOrgDzial),   TARVO_QUERY(qryPlanDzial),   TARVO_QUERY(qryUbRD),        TARVO_QUERY(qryPWykD),
        TARVO_QUERY(qryBOrgRozdz),   TARVO_QUERY(qryPlanRozdz),   TARVO_QUERY(qryUbRR),        TARVO_QUERY(qryPWykR),
        TARVO_QUERY(qryPWykMain),    TARVO_QUERY(qryBOsumy),      TARVO_QUERY(qryUchwUW),      TARVO_QUERY(qryRozdzSel),
        TARVO_QUERY(qryZadNSel)};
#undef TARVO_QUERY
    for (const auto& [n, q] : queries)
        if (n.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return q;
    return nullptr;
}

}  // namespace tarvo::organ_budget
