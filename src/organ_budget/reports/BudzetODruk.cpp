/*
 * Turns the chosen report kind, template and options into SQL, opens the datasets and hands them
 * to the report engine. The constructor defines fields and handlers once; Print then substitutes
 * the header placeholders, runs BuildDatasets, loads the template, calls Bind and shows the
 * report. BuildDatasets reads the context, writes the plan-before queries and lets a kind family
 * add its own SQL, after which commonTail finishes, binds and opens them. Query text and values
 * wait in each TReportQuery until Apply copies them to its dataset. Ctx, ListParams and the row
 * marks belong to one print and are rebuilt by the next.
 */
#include "organ_budget/reports/BudzetODruk.h"
#include "organ_budget/reports/SumsBeforeTasks.h"
#include "organ_budget/reports/BudzetOKinds.h"
#include "organ_budget/reports/BudzetODrukInternal.h"

#include "core/Flows.h"
#include "core/SqlRoutines.h"
#include "core/Utils.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/tasks/TaskVersionAt.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/report/Report.h"
#include "platform/ui/DialogService.h"
#include "unit_budget/WaitScope.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace tarvo::organ_budget {

using data::FieldDef;
using data::FieldType;

namespace {

const QString kNoTemplate = QStringLiteral("Dla wybranego rodzaju wydruku nie ma formatki - wydruk niemożliwy !!!");
const QString kMissingTemplate = QStringLiteral("Brak pliku wzoru wydruku: ");

// Restores the typed header texts however the print ends.
struct NagGuard {
    TBudzetODruk& d;
    explicit NagGuard(TBudzetODruk& druk) : d(druk) { d.ConvertNag(0); }
    ~NagGuard()
    {
        // An exception that leaves a destructor ends the program, and this one may run while
        // another exception is already unwinding Print, so a failed restore is swallowed.
        try {
            d.ConvertNag(1);
        } catch (...) {
        }
    }
};

// A failed query and a missing row both come back as a null QVariant. Callers lean on that:
// toInt() then gives 0, toDate() an invalid date and toString() an empty text.
QVariant scalarOrNull(db::Connection& db, const QString& sql, const QVariantMap& params)
{
    const db::SqlResult r = core::QueryValue(db, sql, params);
    return r.ok() ? r.value : QVariant();
}

}  // namespace

namespace {
// The provider is a function-local static, so it is constructed on first use and does not depend
// on the initialisation order of other source files.
std::function<TBudzetODrukEnv()>& envProvider()
{
    static std::function<TBudzetODrukEnv()> provider;
    return provider;
}
}  // namespace

// Replaces the source of the environment for later calls of BudzetODrukEnv. A TBudzetODruk that
// already exists keeps the copy it was constructed with, and an empty function brings back the
// values read from the data module.
void SetBudzetODrukEnv(std::function<TBudzetODrukEnv()> provider) { envProvider() = std::move(provider); }

TBudzetODrukEnv BudzetODrukEnv(TdtmBudzetO& dm)
{
    if (envProvider()) return envProvider()();
    TBudzetODrukEnv env;
    env.typJst = dm.Main().TypJst.trimmed();
    // The hook itself may be unset, and calling an empty std::function throws, so it is tested
    // before the call. Members not assigned here keep the defaults of TBudzetODrukEnv.
    env.serviceMode = BudzetOContext().serviceMode && BudzetOContext().serviceMode();
    return env;
}

// Returns the one shared list by reference, so a caller can add to it or replace entries.
// BuildDatasets stops at the first family that handles the kind, therefore the order of the list
// decides when two families claim the same kind.
std::vector<std::shared_ptr<IBudzetOKindFamily>>& BudzetOKindFamilies()
{
    static std::vector<std::shared_ptr<IBudzetOKindFamily>> families = BuiltInKindFamilies();
    return families;
}

// Starts the query afresh, so that no value, filter link or master of the previous print survives.
// The new text stays in sql and reaches the dataset only through Apply; the code that runs
// optional queries skips those whose sql has no lines.
void TReportQuery::Reset(const QStringList& lines)
{
    ds.Close();
    sql = TSqlLines(lines);
    params.clear();
    masterFields.clear();
    linkFields.clear();
    master = nullptr;
}

// ---- construction ------------------------------------------------------------------------------

TBudzetODruk::TBudzetODruk(TdtmBudzetO& dm, TBudzetODrukEnv env)
    : qryBO(dm.DB(), QStringLiteral("qryBO")), qryBOPR(dm.DB(), QStringLiteral("qryBOPR")), qryBOx(dm.DB(), QStringLiteral("qryBOx")),
      qryBOxU(dm.DB(), QStringLiteral("qryBOxU")), qryBOxPWyk(dm.DB(), QStringLiteral("qryBOxPWyk")),
      qryBOxz(dm.DB(), QStringLiteral("qryBOxz")), qryBOx1(dm.DB(), QStringLiteral("qryBOx1")),
      qryBOZad(dm.DB(), QStringLiteral("qryBOZad")), qryBOr(dm.DB(), QStringLiteral("qryBOr")),
      qryBOPoZ(dm.DB(), QStringLiteral("qryBOPoZ")), qryBOPoZP(dm.DB(), QStringLiteral("qryBOPoZP")),
      qryBOPoZR(dm.DB(), QStringLiteral("qryBOPoZR")), qryBOPoZD(dm.DB(), QStringLiteral("qryBOPoZD")),
      qryBOPoZJB(dm.DB(), QStringLiteral("qryBOPoZJB")), qryBOPoZSum(dm.DB(), QStringLiteral("qryBOPoZSum")),
      qryBOPoZKodZ(dm.DB(), QStringLiteral("qryBOPoZKodZ")), qryBOPoZPJB(dm.DB(), QStringLiteral("qryBOPoZPJB")),
      qryBOPoZZad(dm.DB(), QStringLiteral("qryBOPoZZad")), qryBOUbR(dm.DB(), QStringLiteral("qryBOUbR")),
      qryBOUbRJB(dm.DB(), QStringLiteral("qryBOUbRJB")), qryBOUbRD(dm.DB(), QStringLiteral("qryBOUbRD")),
      qryBOUbRR(dm.DB(), QStringLiteral("qryBOUbRR")), qryBOUbRP(dm.DB(), QStringLiteral("qryBOUbRP")),
      qryBOUbRKodZ(dm.DB(), QStringLiteral("qryBOUbRKodZ")), qryBOUbRSum(dm.DB(), QStringLiteral("qryBOUbRSum")),
      qryBOPWyk(dm.DB(), QStringLiteral("qryBOPWyk")), qryBOPWykJB(dm.DB(), QStringLiteral("qryBOPWykJB")),
      qryBOPWykD(dm.DB(), QStringLiteral("qryBOPWykD")), qryBOPWykR(dm.DB(), QStringLiteral("qryBOPWykR")),
      qryBOPWykP(dm.DB(), QStringLiteral("qryBOPWykP")), qryBOPWykKodZ(dm.DB(), QStringLiteral("qryBOPWykKodZ")),
      qryBOPWykSum(dm.DB(), QStringLiteral("qryBOPWykSum")), qryBOZrFSum(dm.DB(), QStringLiteral("qryBOZrFSum")),
      qryBOPoZZrF(dm.DB(), QStringLiteral("qryBOPoZZrF")), qryUchwUW(dm.DB(), QStringLiteral("qryUchwUW")),
      qryUWdet(dm.DB(), QStringLiteral("qryUWdet")), qryBOxGrP(dm.DB(), QStringLiteral("qryBOxGrP")),
      qryBOxGrP0(dm.DB(), QStringLiteral("qryBOxGrP0")), qryBOxGrPSum(dm.DB(), QStringLiteral("qryBOxGrPSum")),
      qryBOxGrPSumU(dm.DB(), QStringLiteral("qryBOxGrPSumU")), qryBOxGrPSumPWyk(dm.DB(), QStringLiteral("qryBOxGrPSumPWyk")),
      qryBOxFlowSum(dm.DB(), QStringLiteral("qryBOxFlowSum")), qryBOxFlowSumU(dm.DB(), QStringLiteral("qryBOxFlowSumU")),
      qryBOZrF(dm.DB(), QStringLiteral("qryBOZrF")),
      qryBOrJB(dm.DB(), QStringLiteral("qryBOrJB")), qryBOrZad(dm.DB(), QStringLiteral("qryBOrZad")), dm_(dm), env_(std::move(env))
{
    for (TReportQuery* q : AllQueries()) q->ds.SetReadOnly(true);

    // Print parameters: one row.
    for (const char* f : {"dataStan", "dataUchwB", "dataProj", "dataWykUbR", "dataWykNaDz", "dataPWyk"})
        memParDr.AddField(FieldDef::data(QLatin1String(f), FieldType::Date));
    for (const char* f : {"idWykUbR", "idWykNaDz", "idPWyk"}) memParDr.AddField(FieldDef::data(QLatin1String(f), FieldType::Integer));
    memParDr.Open();

    // Header texts: one row per kind.
    memNag.AddField(FieldDef::data(QStringLiteral("KodW"), FieldType::Integer));
    // Each header text has a twin with the suffix _o. ConvertNag keeps the typed text there while
    // the visible field holds the version with its placeholders replaced.
    for (const QString& f : NagFields()) {
        memNag.AddField(FieldDef::data(f, FieldType::Memo));
        memNag.AddField(FieldDef::data(f + QStringLiteral("_o"), FieldType::Memo));
    }
    memNag.Open();
    const TUchwala u = dm_.CurrentUchwala();
    const QString nrU = u.idUchwaly ? dm_.Main().qryUchwaly.FieldByName("NR_U").AsString() : QString();
    FrmO = ReadFrmO(env_.frmPath + QStringLiteral("FRM_O.ini"), u.typspr);
    // Every kind from 0 to kReportKindCount - 1 gets its row here, which is what lets ChooseKind
    // find the header texts by KodW. The default first line gives way to the one FRM_O.ini holds
    // for the kind, if there is one.
    for (int k = 0; k < kReportKindCount; ++k) {
        memNag.Append();
        memNag.FieldByName("KodW").SetValue(k);
        QString nag0 = DefaultNag0(u.podtyp, nrU, ShortDate(u.dataU));
        if (const auto it = FrmO.nag0.find(k); it != FrmO.nag0.end()) nag0 = ReplaceFirstLine(nag0, it->second);
        memNag.FieldByName("Nag0").SetValue(nag0);
        memNag.Post();
    }
    memNag.First();

    // The position dataset: plan-before lookups, the calculated columns, the flows filter.
    AddPlanFields(qryBO.ds, &qryBOPoZ.ds, nullptr, nullptr, QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4;ID_ZADANIA;ID_JB"));
    {
        // PlanOnce repeats Plan on the first row of a position and is null on its other rows, so a
        // total over it counts the plan once. A position with plan 1000 printed on three rows adds
        // 3000 through Plan but 1000 through PlanOnce.
        FieldDef once = FieldDef::calculated(QStringLiteral("PlanOnce"), FieldType::Decimal);
        once.displayFormat = QStringLiteral("### ### ### ### ##0");
        qryBO.ds.AddField(once);
        // The line a row prints on and, on a block's last row, the block whose paragraph groups
        // follow it (the classification prints).
        qryBO.ds.AddField(FieldDef::calculated(QStringLiteral("LineKey"), FieldType::String, 200));
        qryBO.ds.AddField(FieldDef::calculated(QStringLiteral("GrKey"), FieldType::String, 60));
        qryBOx.ds.AddField(FieldDef::calculated(QStringLiteral("GrKey"), FieldType::String, 60));
        for (const char* f : {"GrKey", "KOD_GRPAR", "NAZWA", "TYP"}) tblNoGroups.AddField(FieldDef::data(QLatin1String(f), FieldType::String, 60));
        tblNoGroups.AddField(FieldDef::data(QStringLiteral("WARTOSC"), FieldType::Decimal));
        tblNoGroups.Open();
        // GrKey must come out of the same BlockKeyOf as the GrKey of qryBO, since the two are
        // compared as text. Here the unit part depends on whether the query selects KOD_JB, while
        // in qryBO it depends on the report kind; a kind that lists units first therefore has to
        // select KOD_JB in both.
        qryBOx.ds.OnCalcFields = [this](data::DataSet& ds) {
            if (!classificationPrint()) return;
            // Kinds select different columns, so a field that is absent reads as null instead of
            // raising an error. The same small reader is used wherever a row key is built.
            const auto value = [&ds](const char* f) {
                const data::Field* x = ds.FindField(QLatin1String(f));
                return x ? x->Value() : QVariant();
            };
            ds.FieldByName("GrKey").SetValue(BlockKeyOf(value, ds.FindField(QStringLiteral("KOD_JB")) != nullptr, !NoChapterLevel));
        };
    }
    const std::pair<const char*, TReportQuery*> lookups[] = {{"PlanP", &qryBOPoZP},     {"PlanR", &qryBOPoZR},   {"PlanD", &qryBOPoZD},
                                                             {"PlanJB", &qryBOPoZJB},   {"PlanSum", &qryBOPoZSum},
                                                             {"PlanKodZ", &qryBOPoZKodZ}, {"PlanPJB", &qryBOPoZPJB}};
    // The flow alone is only the starting key of these lookups. setPlanLookups gives each one its
    // real key at every print, and commonTail may change it again to suit the level of detail.
    for (const auto& [name, q] : lookups) {
        FieldDef d = FieldDef::lookup(QLatin1String(name), FieldType::Decimal, 0, &q->ds, QStringLiteral("PRZEPLYW"),
                                      QStringLiteral("PRZEPLYW"), QStringLiteral("PLANPOZ"));
        d.displayFormat = QStringLiteral("### ### ### ### ##0");
        qryBO.ds.AddField(d);
    }
    qryBO.ds.OnCalcFields = [this](data::DataSet& ds) {
        // On paper "Plan przed zmianą" is the plan before the change as looked up: a plan
        // resolution's own amount is not put there (nothing came before the year's first one).
        TCalcOptions options = dm_.CalcOptions();
        options.planResolution = false;
        // The executive layout counts the changes of its resolutions (and the printed one's own);
        // its rows stand beside the plan before the base resolution.
        if (Choices.uklWyk) {
            const int current = options.currentUchwala;
            options.countsResolution = [this, current](int id) { return id == current || IsUOnList(id); };
        }
        CalcPlanFields(ds, options);
        // A row without a position of its own (a summed line) stands for its whole position.
        const data::Field& idd = ds.FieldByName("IDD");
        // While the rows are being opened the first rows are not known yet, so every row carries
        // its plan for the moment. commonTail calls RecalcFields once MarkFirstRowsOfPositions has
        // run, and only then do the repeated rows become null.
        const bool first = !firstRowsKnown_ || idd.IsNull() || idd.AsInteger() == 0 || firstRows_.contains(idd.AsInteger());
        ds.FieldByName("PlanOnce").SetValue(first ? ds.FieldByName("Plan").Value() : QVariant());
        if (classificationPrint()) {
            const auto value = [&ds](const char* f) {
                const data::Field* x = ds.FindField(QLatin1String(f));
                return x ? x->Value() : QVariant();
            };
            ds.FieldByName("LineKey").SetValue(LineKeyOf(value));
            const bool unitFirst = ReportKind == rkDochodyJedKlas || ReportKind == rkWydatkiJedKlas;
            // The key is left empty on every row except the last of its block, so that groups
            // matched on GrKey come out once, after the whole block, and not under each line.
            ds.FieldByName("GrKey").SetValue(blockEnds_.contains(rowIdentity(value)) ? BlockKeyOf(value, unitFirst, !NoChapterLevel) : QString());
        }
    };
    qryBO.ds.OnFilterRecord = [this](data::DataSet& ds) {
        // An empty ReportFlows lets all flows through. Otherwise the flow is searched for as a
        // substring, so PR accepts both P and R. A blank flow must be refused separately, because
        // QString::contains answers true for an empty text.
        if (!ReportFlows.isEmpty()) {
            const QString flow = ds.FieldByName("PRZEPLYW").AsString().trimmed();
            if (flow.isEmpty() || !ReportFlows.contains(flow)) return false;
        }
        if (!zeroLines_.isEmpty()) {
            const auto value = [&ds](const char* f) {
                const data::Field* x = ds.FindField(QLatin1String(f));
                return x ? x->Value() : QVariant();
            };
            const bool unitFirst = ReportKind == rkDochodyJedKlas || ReportKind == rkWydatkiJedKlas;
            // The key has to be composed exactly as HideZeroLines composes it: block, the
            // separator 0x1f, then line. A change on one side only would leave the zero lines on
            // the print.
            if (zeroLines_.contains(BlockKeyOf(value, unitFirst, !NoChapterLevel) + QChar(0x1f) + LineKeyOf(value))) return false;
        }
        // The positions follow the task under the cursor of qryBOr. With that query closed or
        // empty there is no task to compare with, so no position passes.
        if (InvestmentTaskFilter == 1) {
            if (!qryBOr.ds.Active() || qryBOr.ds.IsEmpty()) return false;
            return ds.FieldByName("ID_ZADANIA").Value() == qryBOr.ds.FieldByName("ID_ZADANIA").Value();
        }
        return true;
    };
    qryBO.ds.SetFiltered(true);

    // Standard code prefixes and the stored list.
    const auto conf = [this](const char* kod) {
        return scalarOrNull(dm_.DB(), QStringLiteral("SELECT PARSTR AS wartosc FROM CONF WHERE KOD=:KOD "),
                            {{QStringLiteral("KOD"), QLatin1String(kod)}})
            .toString();
    };
    // A prefix without a row in CONF becomes an empty text, because scalarOrNull turns the missing
    // value into null.
    PrefixStdB = conf("pzB");
    PrefixStdM = conf("pzM");
    Controls.prefixStdB = PrefixStdB;
    Controls.prefixStdM = PrefixStdM;
    Controls.typJst = env_.typJst;

    // The executive layout's base resolution.
    if (u.podtyp > 2) {
        // Takes the resolution with PODTYP below 3 and status 9 that has the latest date strictly
        // before the current one. The outer query repeats both conditions, since another
        // resolution of a different kind or status may bear the same date. It is read once here,
        // and closeAll leaves it open because readContext takes the base from it at each print.
        qryUchwUW.sql = TSqlLines{QStringLiteral(" SELECT * FROM PB_UCHWALY "),
                                  QStringLiteral(" WHERE DATA_U = (SELECT max(DATA_U) FROM PB_UCHWALY "),
                                  QStringLiteral("                 WHERE DATA_U < :DataU "),
                                  QStringLiteral("                 AND PODTYP < 3 "),
                                  QStringLiteral("                 AND STATUS = :StatusU) "),
                                  QStringLiteral(" AND PODTYP < 3 "),
                                  QStringLiteral(" AND STATUS = :StatusU ")};
        qryUchwUW.params = {{QStringLiteral("DataU"), u.dataUod}, {QStringLiteral("StatusU"), 9}};
        Apply(qryUchwUW);
        qryUchwUW.ds.Open();
        qryUchwUW.ds.First();
    }
    // Has to come last: choosing a kind moves to its row in memNag and lists templates from FrmO
    // and env_, all of which are filled above.
    ChooseKind(0);
}

TBudzetODruk::~TBudzetODruk() = default;

// The one list of the queries that the constructor, closeAll, FindQuery and Bind walk through. A
// new query must be added here too, or it will not be read-only, will stay open with the previous
// print's rows and will be unknown to the templates by name.
std::vector<TReportQuery*> TBudzetODruk::AllQueries()
{
    return {&qryBO,       &qryBOPR,      &qryBOx,      &qryBOxU,      &qryBOxPWyk,  &qryBOxz,      &qryBOx1,    &qryBOZad,
            &qryBOr,      &qryBOPoZ,     &qryBOPoZP,   &qryBOPoZR,    &qryBOPoZD,   &qryBOPoZJB,   &qryBOPoZSum, &qryBOPoZKodZ,
            &qryBOPoZPJB, &qryBOPoZZad,  &qryBOUbR,    &qryBOUbRJB,   &qryBOUbRD,   &qryBOUbRR,    &qryBOUbRP,  &qryBOUbRKodZ,
            &qryBOUbRSum, &qryBOPWyk,    &qryBOPWykJB, &qryBOPWykD,   &qryBOPWykR,  &qryBOPWykP,   &qryBOPWykKodZ,
            &qryBOPWykSum, &qryBOZrFSum, &qryBOPoZZrF, &qryUchwUW,    &qryUWdet,
            &qryBOxGrP,   &qryBOxGrP0,   &qryBOxGrPSum, &qryBOxGrPSumU, &qryBOxGrPSumPWyk, &qryBOxFlowSum, &qryBOxFlowSumU,
            &qryBOZrF,    &qryBOrJB,     &qryBOrZad};
}

TReportQuery* TBudzetODruk::FindQuery(const QString& name)
{
    for (TReportQuery* q : AllQueries())
        if (q->ds.Name.compare(name, Qt::CaseInsensitive) == 0) return q;
    return nullptr;
}

// ---- the tab's choices --------------------------------------------------------------------------

const TFmtRow* TBudzetODruk::CurrentTemplate() const
{
    // The pointer leads into Listed, so it is valid only until RefilterTemplates builds that list
    // again. An index of -1, set when no template fits, gives nullptr.
    return CurrentFmt >= 0 && CurrentFmt < int(Listed.size()) ? &Listed[CurrentFmt] : nullptr;
}

// Param is a set of switches tested by single characters, such as 1 for the print dates, F for the
// financing sources and x to leave out the paragraph groups. The tests are case-sensitive, so p
// and P are different switches. Without a template it is empty and every switch is off.
QString TBudzetODruk::Param() const
{
    const TFmtRow* t = CurrentTemplate();
    return t ? t->param : QString();
}

// The kind is kept in three places and they must change together. A header text still being edited
// is posted before Locate, so that it lands in the row of the old kind and not in that of the new
// one.
void TBudzetODruk::ChooseKind(int kind)
{
    ReportKind = kind;
    Choices.kind = kind;
    Controls.kind = kind;
    ReportFlows = ReportKindInfo(kind).flows;
    if (memNag.IsEditing()) memNag.Post();
    memNag.Locate(QStringLiteral("KodW"), kind);
    RefilterTemplates();
}

// The list depends on the kind and on the executive layout, so it has to be rebuilt after either
// changes. The choice falls back to the first template, or to -1 when none is listed, because the
// old index would point at a different template.
void TBudzetODruk::RefilterTemplates()
{
    Listed = ListedFmts(FrmO, ReportKind, Choices.uklWyk, env_.typJst);
    ChooseTemplate(Listed.empty() ? -1 : 0);
}

void TBudzetODruk::ChooseTemplate(int index)
{
    CurrentFmt = index;
    Controls.parFrf = Param();
}

// ---- header texts -------------------------------------------------------------------------------

void TBudzetODruk::ConvertNag(int mode)
{
    if (memNag.IsEditing()) memNag.Post();
    // Without a row there is nothing to edit, and the conversion is simply skipped.
    if (memNag.IsEmpty()) return;
    const TUchwala u = dm_.CurrentUchwala();
    const QString nrU = u.idUchwaly ? dm_.Main().qryUchwaly.FieldByName("NR_U").AsString() : QString();
    memNag.Edit();
    for (const QString& f : NagFields()) {
        data::Field& text = memNag.FieldByName(f);
        data::Field& saved = memNag.FieldByName(f + QStringLiteral("_o"));
        // Mode 0 saves the typed text and then fills in the placeholders from the saved copy; any
        // other mode puts the saved copy back. The calls must come in pairs on the same row: a
        // second 0 without a restore would save the substituted text over the typed one, and a
        // moved cursor would restore a different kind's row.
        if (mode == 0) {
            saved.SetValue(text.AsString());
            text.SetValue(ReplaceNagPlaceholders(saved.AsString(), nrU, u.dataUod));
        } else {
            text.SetValue(saved.AsString());
        }
    }
    memNag.Post();
}

bool TBudzetODruk::WriteStdNag(const QString& field, int version)
{
    if (memNag.IsEditing()) memNag.Post();
    // The stored texts are shared by every operator of the organ budget: written by its writers only.
    if (!WritesOrganBudget) return false;
    data::QueryDataSet& q = dm_.qryStdT;
    if (!q.Active()) q.Open();
    const QString code = StdTextCode(field, version);
    // The code made from the field and the version identifies a stored text, so writing the same
    // version again changes its row instead of adding another. The text comes from the header row
    // of the current kind.
    if (q.Locate(QStringLiteral("KOD_STD"), code)) {
        q.Edit();
    } else {
        q.Append();
        q.FieldByName("KOD_STD").SetValue(code);
        q.FieldByName("NAZWA_STD").SetValue(StdTextName(field, version));
    }
    q.FieldByName("TRESC_STD").SetValue(memNag.FieldByName(field).AsString());
    q.Post();
    return true;
}

// A set that is already open is refreshed first, so texts other operators have stored since are
// found. When the code has no row the method returns false and leaves the header as it was.
bool TBudzetODruk::ReadStdNag(const QString& field, int version)
{
    if (memNag.IsEditing()) memNag.Post();
    data::QueryDataSet& q = dm_.qryStdT;
    if (!q.Active()) q.Open();
    else data::RefreshDataSet(q);
    if (!q.Locate(QStringLiteral("KOD_STD"), StdTextCode(field, version))) return false;
    memNag.Edit();
    memNag.FieldByName(field).SetValue(q.FieldByName("TRESC_STD").AsString());
    memNag.Post();
    return true;
}

// ---- stored list DrO12d -------------------------------------------------------------------------

bool TBudzetODruk::SaveDrO12d(bool focusInEdGrPD)
{
    if (!focusInEdGrPD || ReportKind != rkDWKlas || !WritesOrganBudget) return false;
    const TGrPList& l = GrPLists.List(QStringLiteral("GrPD"));
    db::Connection& db = dm_.DB();
    // Any open transaction is committed first, so that the rollback after a failed update takes
    // back this update alone and not earlier work on the same connection.
    if (db.inTransaction()) db.commit();
    const db::SqlResult r = core::ExecSql(db, QStringLiteral("UPDATE CONF SET OPIS = :OPIS, PARSTR = :PARSTR WHERE KOD = :KOD "),
                                          {{QStringLiteral("OPIS"), l.codes},
                                           {QStringLiteral("PARSTR"), l.ids},
                                           {QStringLiteral("KOD"), QStringLiteral("DrO12d")}});
    if (!r.ok()) {
        db.rollback();
        if (!r.errorText.isEmpty()) ui::dialogs().error(r.errorText);
        return false;
    }
    db.commit();
    return true;
}

void TBudzetODruk::LoadDrO12d()
{
    db::Connection& db = dm_.DB();
    data::QueryDataSet q(db, QStringLiteral("SELECT * FROM CONF  WHERE KOD = 'DrO12d'"));
    q.SetReadOnly(true);
    q.Open();
    // SaveDrO12d only updates, so the row it writes to has to exist. When CONF has none it is
    // inserted here without a list, and the lists on the screen are left as they are.
    if (q.IsEmpty()) {
        q.Close();
        const db::SqlResult r = core::ExecSql(db, QStringLiteral("INSERT INTO CONF (KOD, IDPAR) values ('DrO12d', 0) "));
        if (r.ok()) db.commit();
        else db.rollback();
        return;
    }
    // The stored ids come back as integers only, whatever the row holds.
    QStringList ids;
    for (int id : ParseIdList(q.FieldByName("PARSTR").AsString())) ids << QString::number(id);
    QString shown;
    for (const QString& id : ids) AppendListItem(shown, id);
    GrPLists.SetGrPDLists(QStringLiteral("GrPD"), q.FieldByName("OPIS").AsString(), shown);
    // The query is closed before the commit ends the transaction it was reading in.
    q.Close();
    if (db.inTransaction()) db.commit();
}

// ---- print dates --------------------------------------------------------------------------------

void TBudzetODruk::SetmemParDr()
{
    // Fills ParDr first and then copies it into the single row of memParDr. The starting values
    // are the date of the resolution and the first document of qryPWykMain; a template with the
    // switch 1 replaces them with dates and documents found from the user's choices.
    const TUchwala u = dm_.CurrentUchwala();
    const QString param = Param();
    const QString y = ComparisonYear(u.rokb, param);
    ParDr = {};
    ParDr.dataStan = u.dataU;
    if (!dm_.qryPWykMain.Active()) dm_.OpenPWykMain();
    dm_.qryPWykMain.First();
    if (!dm_.qryPWykMain.IsEmpty()) {
        ParDr.dataPWyk = dm_.qryPWykMain.FieldByName("DATA_PWYK").AsDate();
        ParDr.idPWyk = dm_.qryPWykMain.FieldByName("ID_PWYK").AsInteger();
    }
    if (param.contains(QLatin1Char('1'))) {
        db::Connection& db = dm_.DB();
        // A plan resolution looks for the two resolutions below in the comparison year, any other
        // resolution in its own year.
        const QString r = u.isPlan() ? y : u.rokb;
        // Of several resolutions of the kind in that year the latest counts, and on the same date
        // the one with the highest KOLEJ_U. If there is none the date is invalid and its field in
        // memParDr stays null.
        const auto resolutionDate = [&](int podtyp) {
            return scalarOrNull(db, QStringLiteral("SELECT FIRST (1) DATA_U AS WARTOSC FROM PB_UCHWALY WHERE TYPSPR = 'PB' AND PODTYP = :PODTYP AND ROKB=:ROKB "
                                               "ORDER BY DATA_U DESC, KOLEJ_U DESC"),
                                {{QStringLiteral("PODTYP"), podtyp}, {QStringLiteral("ROKB"), r}})
                .toDate();
        };
        // Picks the last document with status 9 dated on or before the given day, or 0 if there is
        // none. For 30 June, with documents of 31 May and 31 July, it returns the one of 31 May.
        const auto document = [&](const QDate& day) {
            return scalarOrNull(db, QStringLiteral("SELECT FIRST (1) ID_PWYK AS WARTOSC FROM PB_PWYK WHERE  STATUS = :STATUS AND DATA_PWYK <= :DATA ORDER BY DATA_PWYK DESC"),
                                {{QStringLiteral("STATUS"), 9}, {QStringLiteral("DATA"), detail::orZero(day)}})
                .toInt();
        };
        const auto documentDate = [&](int id) {
            return scalarOrNull(db, QStringLiteral("SELECT DATA_PWYK AS WARTOSC FROM PB_PWYK WHERE ID_PWYK = :ID"), {{QStringLiteral("ID"), id}})
                .toDate();
        };
        ParDr.dataUchwB = resolutionDate(0);
        ParDr.dataProj = resolutionDate(8);
        // The comparison here is the year before y, taken at its last day: with y equal to 2024
        // the document is looked for up to 31 December 2023.
        ParDr.idWykUbR = document(QDate(y.toInt() - 1, 12, 31));
        ParDr.idWykNaDz = document(Choices.wykNaDzien);
        ParDr.idPWyk = document(Choices.pwykNaDzien);
        ParDr.dataStan = Choices.stanNaDzien;
        // The printed date is that of the document found, which may be earlier than the day
        // chosen. An id of 0 gives no date, and it also replaces whatever qryPWykMain supplied
        // above.
        ParDr.dataPWyk = ParDr.idPWyk > 0 ? documentDate(ParDr.idPWyk) : QDate();
        ParDr.dataWykUbR = ParDr.idWykUbR > 0 ? documentDate(ParDr.idWykUbR) : QDate();
        ParDr.dataWykNaDz = ParDr.idWykNaDz > 0 ? documentDate(ParDr.idWykNaDz) : QDate();
        if (db.inTransaction()) db.commit();
    }
    if (memParDr.IsEditing()) memParDr.Post();
    // Emptying the table before the append keeps it at exactly one row, however many times the
    // print is run.
    memParDr.EmptyTable();
    memParDr.Append();
    const std::pair<const char*, QDate> dates[] = {{"dataStan", ParDr.dataStan},     {"dataUchwB", ParDr.dataUchwB},
                                                   {"dataProj", ParDr.dataProj},     {"dataWykUbR", ParDr.dataWykUbR},
                                                   {"dataWykNaDz", ParDr.dataWykNaDz}, {"dataPWyk", ParDr.dataPWyk}};
    // Dates that were not found are left null instead of being written as invalid values, while
    // the ids below are written even when they are 0.
    for (const auto& [f, d] : dates)
        if (d.isValid()) memParDr.FieldByName(f).SetValue(d);
    memParDr.FieldByName("idWykUbR").SetValue(ParDr.idWykUbR);
    memParDr.FieldByName("idWykNaDz").SetValue(ParDr.idWykNaDz);
    memParDr.FieldByName("idPWyk").SetValue(ParDr.idPWyk);
    memParDr.Post();
}

// ---- fragments ----------------------------------------------------------------------------------

QString TBudzetODruk::uniqueParam(const QString& prefix) { return QStringLiteral("%1%2_").arg(prefix).arg(++paramSerial_); }

// The outer join keeps positions that have no task. The version condition matters for the amounts
// as well: if two versions of a task matched, each of its positions would appear twice and be
// summed twice. ApplyPlanBefore passes these same lines to SumsBeforeTaskJoin, so the text of the
// join should come from here everywhere.
QStringList TBudzetODruk::TaskJoin() const
{
    return {QStringLiteral(" LEFT OUTER JOIN PB_ZADANIA zad ON (zad.ID_ZADANIA=poz.ID_ZADANIA "),
            QStringLiteral(" and (:DATAH between zad.DATAH_OD and zad.DATAH_DO) and (zad.ID_UCHWALY>=0)")
                + dictionaries::LatestTaskVersionAt(QStringLiteral("zad"), QStringLiteral(":DATAH")) + QStringLiteral(") ")};
}

// The aliases are fixed, so a query that takes this condition must call PB_UCHWALY u and
// PB_BUDZET_J bj, as buildPlanBefore and readPlanLists do.
QString TBudzetODruk::BeforeCondition(const QString& prefix) const
{
    return core::BuildUchwalyBeforeCondition(prefix, std::nullopt, QStringLiteral("u"), true, QStringLiteral("bj"));
}

QStringList TBudzetODruk::EarlierPlans(bool) const
{
    return {QStringLiteral(" OR ") + EarlierCondition(Choices.tylkoZeZmianami) + QLatin1Char(' ')};
}

// Returns the first column of every row as integers. The map may hold more names than the
// statement uses, since readPlanLists passes one map to several statements.
std::vector<int> TBudzetODruk::planIds(const QString& sql, const QVariantMap& values)
{
    std::vector<int> out;
    db::Statement st(DB(), sql);
    st.bindAll(values);
    st.execute();
    while (st.next()) out.push_back(st.value(0).toInt());
    return out;
}

void TBudzetODruk::readPlanLists()
{
    // Finds the unit plans the print may draw on once, and keeps each set as a ready condition on
    // poz.IDSPRAW. The ids go into ListParams under a prefix of their own for each set, and
    // SetParamsSQL later gives a query only those its text names.
    const TUchwala& u = Ctx.current;
    const QVariantMap values{{QStringLiteral("IDSPRAW"), Ctx.idSpraw}, {QStringLiteral("KOLEJ_U"), u.kolejU},
                             {QStringLiteral("DATA_U"), u.dataUod},    {QStringLiteral("ROK"), u.rokb},
                             {QStringLiteral("ROKB"), u.rokb},         {QStringLiteral("StatusU"), 9},
                             {QStringLiteral("ID_UCHWALY"), u.idUchwaly}};
    const auto bind = [&](const std::vector<int>& list, const QString& prefix) {
        const TBoundList l = BindIds(QStringLiteral("poz.IDSPRAW"), list, prefix);
        ListParams.insert(l.params);
        return l.condition;
    };
    const QString earlier = QStringLiteral("SELECT bj.IDSPRAW FROM PB_BUDZET_J bj JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY WHERE ") +
                            BeforeCondition(QString());
    linkedCondition_ = bind(planIds(QStringLiteral("SELECT DISTINCT ID_BUD_J FROM PB_BUDZET_O_J WHERE IDSPRAW = :IDSPRAW"), values), QStringLiteral("LNK"));
    earlierCondition_ = bind(planIds(earlier, values), QStringLiteral("ERL"));
    earlierLinkedUnitsCondition_ = bind(
        planIds(earlier + QStringLiteral(" AND bj.ID_JB IN (SELECT ID_JB FROM PB_BUDZET_O_J OJ WHERE OJ.IDSPRAW=:IDSPRAW)"), values),
        QStringLiteral("ERLJ"));
    // readContext has just emptied ListParams, so a condition cached during the last print would
    // name parameters that no longer have values.
    lastYearConditions_.clear();
    // A condition that is never true, so that joining it with OR adds no rows outside the
    // executive layout.
    executiveCondition_ = QStringLiteral("(1=0)");
    if (!Choices.uklWyk) return;
    // Takes the plans of the base resolution whatever their status, and plans with status 9 of
    // resolutions with PODTYP 3 or more from the base up to the printed one, both ends included.
    // KOLEJ_U decides on equal dates: if the base has order 2, a resolution of the same day with
    // order 1 is left out and one with order 3 is taken.
    const QString executive = QStringLiteral(
        "SELECT bj.IDSPRAW FROM PB_BUDZET_J bj JOIN PB_UCHWALY uchw ON bj.ID_UCHWALY = uchw.ID_UCHWALY"
        " WHERE uchw.ID_UCHWALY = :IdUchw"
        " OR ((uchw.DATA_U > :DataUod OR (uchw.DATA_U = :DataUod AND uchw.KOLEJ_U >= :KolejU0))"
        " AND (uchw.DATA_U < :DataUdo OR (uchw.DATA_U = :DataUdo AND uchw.KOLEJ_U <= :KolejU))"
        " AND uchw.PODTYP >= 3 AND bj.STATUS = :StatusU)");
    executiveCondition_ = bind(planIds(executive, {{QStringLiteral("IdUchw"), Ctx.base.idUchwaly},
                                                   {QStringLiteral("DataUod"), Ctx.base.dataU},
                                                   {QStringLiteral("KolejU0"), Ctx.base.kolejU},
                                                   {QStringLiteral("DataUdo"), Ctx.current.dataU},
                                                   {QStringLiteral("KolejU"), Ctx.current.kolejU},
                                                   {QStringLiteral("StatusU"), 9}}),
                               QStringLiteral("EXE"));
}

// The ids of a year are read on the first request and reused for the rest of the print. The year
// is part of the parameter prefix, for example LY2023, so that conditions for two years can stand
// in one query.
QString TBudzetODruk::LastYearCondition(const QString& year)
{
    const auto it = lastYearConditions_.find(year);
    if (it != lastYearConditions_.end()) return it->second;
    const std::vector<int> ids = planIds(QStringLiteral("SELECT IDSPRAW FROM PB_BUDZET_J WHERE ROK = :ROK AND STATUS = :StatusU"),
                                         {{QStringLiteral("ROK"), year}, {QStringLiteral("StatusU"), 9}});
    const TBoundList l = BindIds(QStringLiteral("poz.IDSPRAW"), ids, QStringLiteral("LY%1").arg(year));
    ListParams.insert(l.params);
    return lastYearConditions_[year] = l.condition;
}

QStringList TBudzetODruk::ExecutiveBranch() const { return {QStringLiteral("  OR ") + executiveCondition_ + QLatin1Char(' ')}; }

// No keys means no restriction, so nothing is added to the query. Each call takes a fresh
// parameter name, because the same filter may be built several times in one print and each copy
// must keep its own values in ListParams.
QStringList TBudzetODruk::boundCondition(const QString& column, const QStringList& keys, const QString& prefix, const QString& lead)
{
    if (keys.isEmpty()) return {};
    QVariantList values;
    for (const QString& k : keys) values << k;
    const TBoundList l = BindList(column, values, uniqueParam(prefix));
    ListParams.insert(l.params);
    return {lead + l.condition + QLatin1Char(' ')};
}

QStringList TBudzetODruk::UnitTypeFilter(const QString& lead)
{
    return boundCondition(QStringLiteral("jb.TYP_JB"), Ctx.unitTypes, QStringLiteral("TYPJB"), lead);
}

// The filter reads zad, so it fits only queries that contain TaskJoin, and it also drops positions
// without a task, whose TYP_PG is null. A fixed parameter name is enough here because the letter
// is the same throughout the print.
QStringList TBudzetODruk::PartFilter()
{
    if (Ctx.partLetter.isEmpty()) return {};
    ListParams.insert(QStringLiteral("TYPPG"), Ctx.partLetter);
    return {QStringLiteral(" AND zad.TYP_PG=:TYPPG ")};
}

QStringList TBudzetODruk::ChapterFilter(const QString& lead)
{
    return boundCondition(QStringLiteral("poz.ROZDZIAL"), Ctx.chapters, QStringLiteral("ROZDZ"), lead);
}

QStringList TBudzetODruk::ParentTaskFilter()
{
    if (Ctx.parentTasks.empty()) return {};
    const TBoundList l = BindIds(QStringLiteral("zad.ZAD_PARENT"), Ctx.parentTasks, uniqueParam(QStringLiteral("ZADP")));
    ListParams.insert(l.params);
    return {QStringLiteral(" AND ") + l.condition + QLatin1Char(' ')};
}

// The condition is used as ParGroupCondition words it, without a lead of its own, unlike the other
// filters.
QStringList TBudzetODruk::ParGroupFilter()
{
    const TBoundList l = ParGroupCondition(Choices.parGroups, uniqueParam(QStringLiteral("GRPAR")));
    if (l.condition.isEmpty()) return {};
    ListParams.insert(l.params);
    return {l.condition};
}

// The positions query for kinds that no family handles. The choices of plans are joined with OR
// inside one bracket, so the filters after it apply to all of them; without the bracket AND would
// bind only to the last branch. Only the text is prepared here, and commonTail binds and opens it.
void TBudzetODruk::BuildBasePositions()
{
    TSqlLines s{QStringLiteral(" SELECT bj.ID_UCHWALY, poz.WARTOSC, poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.IDD, "),
                QStringLiteral("        CAST('B' AS CHAR(1)) AS RODZAJ, zad.KOD_Z, zad.GRUPA_WZP, jb.KOD_JB, poz.ID_ZADANIA, bj.ID_JB, zad.NAZWA "),
                QStringLiteral(" FROM PB_BUDZET_J_POZ poz "),
                QStringLiteral(" JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "),
                QStringLiteral(" JOIN PB_UCHWALY uchw ON bj.ID_UCHWALY = uchw.ID_UCHWALY "),
                QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB ")};
    s.Add(TaskJoin());
    s.Add(QStringLiteral(" WHERE ( "));
    s.Add(LinkedPlans());
    if (Choices.pokazPozycje == 1) s.Add(EarlierPlans(true));
    if (Choices.uklWyk) s.Add(ExecutiveBranch());
    s.Add(QStringLiteral(" ) "));
    s.Add(UnitTypeFilter());
    s.Add(PartFilter());
    s.Add(ChapterFilter());
    s.Add(ParentTaskFilter());
    s.Add(ParGroupFilter());
    s.Add(QStringLiteral(" ORDER BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z "));
    qryBO.ds.Close();
    qryBO.sql = s;
    // The filters are built anew, with new parameter names, for the comparison and execution
    // queries. The paragraph groups are not among them, so they narrow the positions only.
    ExecutionList = UnitTypeFilter() + PartFilter() + ChapterFilter() + ParentTaskFilter();
    ComparisonList = ExecutionList;
}

// ---- parameters ---------------------------------------------------------------------------------

void TBudzetODruk::SetParamsSQL(TReportQuery& q)
{
    const TUchwala& u = Ctx.current;
    static const QRegularExpression names(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QSet<QString> present;
    // Only parameters that occur in the text are given values. Names are compared in upper case,
    // so :StatusU and :STATUSU count as the same one. ListParams comes last and wins over a fixed
    // parameter of the same name.
    for (auto it = names.globalMatch(q.sql.Text()); it.hasNext();) present.insert(it.next().captured(1).toUpper());
    const auto has = [&](const char* n) { return present.contains(QLatin1String(n).toString().toUpper()); };
    const auto set = [&](const char* n, const QVariant& v) {
        if (has(n)) q.params.insert(QLatin1String(n), v);
    };
    set("KOLEJ_U", u.kolejU);
    set("DATA_U", u.dataUod);
    set("DATAH", u.dataUod);
    set("IDSPRAW", Ctx.idSpraw);
    set("ROK", u.rokb);
    set("ROKB", u.rokb);
    set("StatusU", 9);
    set("ID_UCHWALY", u.idUchwaly);
    set("RokU", ComparisonYear(u.rokb, Param()));
    for (auto it = ListParams.cbegin(); it != ListParams.cend(); ++it)
        if (present.contains(it.key().toUpper())) q.params.insert(it.key(), it.value());
}

void TBudzetODruk::Apply(TReportQuery& q)
{
    // Up to this point sql and params are only a description, and changing them later has no
    // effect on the dataset until Apply runs again. The dataset is left closed, and the caller
    // decides when to open it.
    q.ds.Close();
    q.ds.SetSql(q.sql.Text());
    for (auto it = q.params.cbegin(); it != q.params.cend(); ++it) q.ds.SetParam(it.key(), it.value());
}

void TBudzetODruk::ApplyPlanBefore(TReportQuery& q)
{
    Apply(q);
    // The rewritten text goes to the dataset only; q.sql keeps the plain form. TotalOfListedUnits
    // relies on this when it adds a condition to q.sql and applies it a second time. An empty
    // result means the query is run as it stands.
    const QString summed = SumsBeforeTaskJoin(q.sql, TaskJoin());
    if (!summed.isEmpty()) q.ds.SetSql(summed);  // the bound values stay
}

// ---- plan-before queries ------------------------------------------------------------------------

void TBudzetODruk::buildPlanBefore()
{
    // Apart from qryBOPoZ, these queries are left without GROUP BY on purpose. The filters below
    // and the kind families still append conditions after the WHERE, and the grouping, which must
    // follow them, is added in commonTail or by the kind itself.
    const QStringList joins = {QStringLiteral(" FROM PB_BUDZET_J_POZ poz "), QStringLiteral(" JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "),
                               QStringLiteral(" JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY ")};
    // The WHERE stands on a line of its own, the chain on the next: the financing-source split
    // takes the lines after the WHERE as the chain and the report's filters. The chain stays a
    // join from the resolutions: the plans before are most of the year's positions, and a list
    // of them bound on poz.IDSPRAW is tested item by item on every row read (twice the time).
    const QStringList where = {QStringLiteral(" WHERE "), BeforeCondition(QString())};
    // With the switch R the sums by chapter and by division also carry the part that falls in the
    // paragraph group B000. Otherwise the column is a constant 0, so the template finds PlanPoZB
    // either way.
    const QString planB = Param().contains(QLatin1Char('R'))
                              ? QStringLiteral(", SUM(CASE WHEN poz.PAR IN (SELECT PAR FROM PB_GRUPY_PAR grp \n"
                                               "                       JOIN PB_S_GRUPY_PAR_X sgrp ON (sgrp.ID_GRPAR=grp.ID_GRPAR AND sgrp.RODZAJ=0 \n"
                                               "                                       AND (:DATAH BETWEEN sgrp.DATA_OD and sgrp.DATA_DO)) \n"
                                               "                       WHERE sgrp.KOD_0='B000') \n"
                                               "      THEN poz.WARTOSC ELSE 0 END) AS PlanPoZB ")
                              : QStringLiteral(", 0 AS PlanPoZB ");
    // The unit and task joins are optional. A query built without them cannot take the filters on
    // jb or zad, which would name tables it does not contain.
    const auto build = [&](TReportQuery& q, const QString& select, const QString& extra, bool unitsAndTasks) {
        q.Reset({select});
        if (!extra.isEmpty()) q.sql.Add(extra.split(QLatin1Char('\n')));
        q.sql.Add(joins);
        if (unitsAndTasks) {
            q.sql.Add(QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB "));
            q.sql.Add(TaskJoin());
        }
        q.sql.Add(where);
    };
    const QString unit = PlanUnitColumn();
    build(qryBOPoZ,
          QStringLiteral(" SELECT poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA, %1 ID_JB, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ ").arg(unit),
          {}, false);
    // The parent unit is a column of PB_S_JB, which this query does not join by default. The join
    // has to go in before the WHERE that build has already written.
    if (ByParentUnit()) qryBOPoZ.sql.InsertBefore(QStringLiteral("WHERE"), {QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB ")});
    qryBOPoZ.sql.Add(QStringLiteral(" GROUP BY poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA, %1, poz.PRZEPLYW ").arg(unit));
    build(qryBOPoZP,
          QStringLiteral(" SELECT 0 as ID_JB, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ "), {}, true);
    build(qryBOPoZR, QStringLiteral(" SELECT 0 as ID_JB, poz.DZIAL, poz.ROZDZIAL, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ "), planB, true);
    build(qryBOPoZD, QStringLiteral(" SELECT 0 as ID_JB, poz.DZIAL, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ "), planB, true);
    build(qryBOPoZJB, QStringLiteral(" SELECT %1 ID_JB, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ ").arg(unit), {}, true);
    build(qryBOPoZSum, QStringLiteral(" SELECT poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ "), {}, true);
    build(qryBOPoZKodZ,
          QStringLiteral(" SELECT 0 as ID_JB, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ "),
          {}, true);
    build(qryBOPoZZad, QStringLiteral(" SELECT poz.DZIAL, poz.ROZDZIAL, poz.ID_ZADANIA, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ "), {},
          false);
    qryBOPoZPJB.Reset();
    // Filters that count in the plan amounts.
    if (Choices.unitTypesInPlan)
        for (TReportQuery* q : {&qryBOPoZP, &qryBOPoZR, &qryBOPoZD, &qryBOPoZJB, &qryBOPoZSum, &qryBOPoZKodZ})
            q->sql.Add(UnitTypeFilter());
    // qryBOPoZ needs none of these filters for the Plan lookup: it is searched by the full key of
    // a position, so amounts of positions that are not listed are never fetched.
    for (TReportQuery* q : {&qryBOPoZP, &qryBOPoZR, &qryBOPoZD, &qryBOPoZJB, &qryBOPoZSum, &qryBOPoZKodZ}) {
        q->sql.Add(PartFilter());
        q->sql.Add(ChapterFilter(QStringLiteral("  AND ")));
    }
}

void TBudzetODruk::setPlanLookups()
{
    // The plan before of a position is the unit's own: two units may share a line.
    const std::pair<const char*, QString> keys[] = {{"Plan", QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4;ID_ZADANIA;ID_JB")},
                                                   {"PlanP", QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4")},
                                                   {"PlanR", QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL")},
                                                   {"PlanD", QStringLiteral("PRZEPLYW;DZIAL")},
                                                   {"PlanJB", QStringLiteral("PRZEPLYW;ID_JB")},
                                                   {"PlanSum", QStringLiteral("PRZEPLYW")},
                                                   {"PlanKodZ", QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4;KOD_Z")},
                                                   {"PlanPJB", QStringLiteral("ID_JB;PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4")}};
    // The keys are set again at every print because commonTail changes some of them, by adding
    // KOD_Z or removing ROZDZIAL, and those changes would otherwise carry over to the next print.
    // The definitions are edited in place, after closeAll has closed qryBO.
    for (const auto& [name, key] : keys) {
        data::FieldDef& d = qryBO.ds.FieldByName(name).Def();
        d.keyFields = key;
        d.lookupKeyFields = key;
    }
}

// ---- the print ----------------------------------------------------------------------------------

void TBudzetODruk::readContext()
{
    // Everything that describes one print is thrown away and read again. The parameter counter
    // restarts together with ListParams, so names repeat from print to print and a query text kept
    // from an earlier print must not be reused.
    Ctx = {};
    ListParams.clear();
    paramSerial_ = 0;
    Ctx.current = dm_.CurrentUchwala();
    Ctx.nrU = Ctx.current.idUchwaly ? dm_.Main().qryUchwaly.FieldByName("NR_U").AsString() : QString();
    Ctx.idSpraw = dm_.SelectedVersion();
    // The printed resolution is its own base unless the executive layout is on and an earlier base
    // resolution was found.
    Ctx.base = Ctx.current;
    if (Choices.uklWyk && qryUchwUW.ds.Active() && !qryUchwUW.ds.IsEmpty()) {
        qryUchwUW.ds.First();
        Ctx.base.idUchwaly = qryUchwUW.ds.FieldByName("ID_UCHWALY").AsInteger();
        Ctx.base.dataU = qryUchwUW.ds.FieldByName("DATA_U").AsDate();
        Ctx.base.dataUod = qryUchwUW.ds.FieldByName("DATA_UOD").AsDate();
        Ctx.base.kolejU = qryUchwUW.ds.FieldByName("KOLEJ_U").AsInteger();
    }
    // A plan is compared with the year before it: for 2025 the year is 2024 and the date 31
    // December 2025, with -1 for the id and the order because no single resolution is the base.
    // Any other resolution is compared within its own year, up to the base.
    if (Ctx.current.isPlan()) {
        Ctx.cmpYear = QString::number(Ctx.current.rokb.toInt() - 1);
        Ctx.cmpDate = QDate(Ctx.current.rokb.toInt(), 12, 31);
        Ctx.cmpId = -1;
        Ctx.cmpKolej = -1;
    } else {
        Ctx.cmpYear = Ctx.current.rokb;
        Ctx.cmpDate = Ctx.base.dataU;
        Ctx.cmpId = Ctx.base.idUchwaly;
        Ctx.cmpKolej = Ctx.base.kolejU;
    }
    NoChapterLevel = !DetailLevel(Choices.level).chapter;
    Ctx.noChapter = NoChapterLevel;
    Ctx.partLetter = unit_budget::TypPGFilter(env_.typJst, Choices.czescGminna, Choices.czescPowiatowa);
    // Without Selections the lists stay empty, which the filters read as no restriction. Task ids
    // that are not numbers are dropped.
    if (Selections) {
        Ctx.unitTypes = Selections->GetSelectionList(skTypyJ);
        Ctx.chapters = Selections->GetSelectionList(skRozdzSel);
        for (const QString& id : Selections->GetSelectionList(skZadNSel))
            if (bool ok = false; id.toInt(&ok), ok) Ctx.parentTasks.push_back(id.toInt());
    }
    // Has to be the last step, since the plan lists use the version and the base resolution set
    // above and put their ids into the emptied ListParams.
    readPlanLists();
}

void TBudzetODruk::closeAll()
{
    // qryUchwUW is spared because only the constructor opens it, and readContext would otherwise
    // lose the base resolution after the first print.
    for (TReportQuery* q : AllQueries())
        if (q != &qryUchwUW) q->ds.Close();
    tblGrPar.Close();
}

void TBudzetODruk::BuildDatasets()
{
    const QString param = Param();
    // The order matters. The context comes first because every filter and query text is made from
    // it, and the plan-before queries are written before the kind's Build, which may still change
    // them. Nothing of the positions is opened until commonTail.
    readContext();
    InvestmentTaskFilter = 0;
    ReportFlows = PrintFlows(ReportKind);
    Links.clear();
    closeAll();
    // The filter and the calculated fields of qryBO consult these sets for every row, so keys from
    // the previous print would hide or mark rows of the new one while it opens.
    zeroLines_.clear();
    blockEnds_.clear();
    buildPlanBefore();
    setPlanLookups();
    SetmemParDr();
    if (Choices.uklWyk) {
        // Lists the resolutions of the executive layout in date order. The range is the same as in
        // readPlanLists, but the status tested here is that of the resolution, not of the unit
        // plan, so the two conditions cannot simply be exchanged.
        qryUWdet.Reset({QStringLiteral(" SELECT DISTINCT bj.ID_UCHWALY "), QStringLiteral("  FROM PB_BUDZET_J_POZ poz "),
                        QStringLiteral("  JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "),
                        QStringLiteral(" JOIN PB_UCHWALY uchw ON bj.ID_UCHWALY = uchw.ID_UCHWALY "),
                        QStringLiteral(" WHERE uchw.ID_UCHWALY = :IdUchw "), QStringLiteral("  OR ((uchw.DATA_U > :DataUod "),
                        QStringLiteral("     OR (uchw.DATA_U = :DataUod AND uchw.KOLEJ_U >= :KolejU0)) "),
                        QStringLiteral(" AND (uchw.DATA_U < :DataUdo "),
                        QStringLiteral("     OR (uchw.DATA_U = :DataUdo AND uchw.KOLEJ_U <= :KolejU)) "),
                        QStringLiteral(" AND uchw.PODTYP >= 3 "), QStringLiteral(" AND uchw.STATUS = :StatusU) "),
                        QStringLiteral(" ORDER BY uchw.DATA_U, uchw.KOLEJ_U ")});
        // DISTINCT needs the ordering columns selected.
        qryUWdet.sql.Replace(QStringLiteral("SELECT DISTINCT"), QStringLiteral(" SELECT DISTINCT bj.ID_UCHWALY, uchw.DATA_U, uchw.KOLEJ_U "));
        qryUWdet.params = {{QStringLiteral("IdUchw"), Ctx.base.idUchwaly}, {QStringLiteral("DataUod"), Ctx.base.dataU},
                           {QStringLiteral("KolejU0"), Ctx.base.kolejU},  {QStringLiteral("DataUdo"), Ctx.current.dataU},
                           {QStringLiteral("KolejU"), Ctx.current.kolejU}, {QStringLiteral("StatusU"), 9}};
        Apply(qryUWdet);
        qryUWdet.ds.Open();
    }
    Links[QStringLiteral("frDBDataSet1")] = &qryBO.ds;
    // A kind may have put its own filter on these two, and the handler would otherwise go on
    // hiding rows in a print of another kind.
    for (TReportQuery* q : {&qryBOx, &qryBOx1}) {
        q->ds.SetFiltered(false);
        q->ds.OnFilterRecord = nullptr;
    }
    TKindBuild build;
    bool built = false;
    for (const auto& family : BudzetOKindFamilies())
        if (family && family->Handles(ReportKind)) {
            build = family->Build(*this, ReportKind);
            built = true;
            break;
        }
    if (!built) BuildBasePositions();
    // Without a template file name the queries are only written and not opened, since their final
    // shape depends on the template's switches.
    if (CurrentTemplate() && !CurrentTemplate()->fmt.isEmpty()) commonTail(build);
    (void)param;
}

void TBudzetODruk::commonTail(const TKindBuild& b)
{
    const QString param = Param();
    const bool taskLevel = IsTaskLevel(param, Choices.level);
    // 1. The plan before by unit (or by parent unit).
    qryBOPoZPJB.Reset();
    // Copied from the paragraph query while that one still lacks the default grouping added
    // further down; grouping lines a kind has added are taken out. The copy therefore has the same
    // filters but its own select line and grouping by unit.
    qryBOPoZPJB.sql = WithoutGroupLines(qryBOPoZP.sql);
    if (ByParentUnit()) {
        qryBOPoZPJB.sql.Replace(QStringLiteral("SELECT"), QStringLiteral(" SELECT jb.ID_PARENT ID_JB, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ "));
        qryBOPoZPJB.sql.Add(QStringLiteral(" GROUP BY jb.ID_PARENT, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.PRZEPLYW "));
    } else {
        qryBOPoZPJB.sql.Replace(QStringLiteral("SELECT"), QStringLiteral(" SELECT bj.ID_JB, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ "));
        qryBOPoZPJB.sql.Add(QStringLiteral(" GROUP BY bj.ID_JB, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.PRZEPLYW "));
    }
    // 2. Default grouping; at task level the select lines follow the grouping, whatever the kind
    // put there, so that the lookup keys find their columns.
    const auto setKey = [this](const char* field, const QString& key) {
        data::FieldDef& d = qryBO.ds.FieldByName(field).Def();
        d.keyFields = key;
        d.lookupKeyFields = key;
    };
    // A kind that groups for itself has finished these queries already, and a second GROUP BY
    // would make them invalid.
    if (!b.ownGrouping) {
        qryBOPoZSum.sql.Add(QStringLiteral(" GROUP BY poz.PRZEPLYW "));
        qryBOPoZJB.sql.Add(QStringLiteral(" GROUP BY %1, poz.PRZEPLYW ").arg(PlanUnitColumn()));
        qryBOPoZD.sql.Add(QStringLiteral(" GROUP BY poz.DZIAL, poz.PRZEPLYW "));
        qryBOPoZR.sql.Add(QStringLiteral(" GROUP BY poz.DZIAL, poz.ROZDZIAL, poz.PRZEPLYW "));
        if (!qryBOPoZZad.sql.Contains(QStringLiteral("GROUP")))
            qryBOPoZZad.sql.Add(QStringLiteral(" GROUP BY poz.DZIAL, poz.ROZDZIAL, poz.ID_ZADANIA, poz.PRZEPLYW "));
        // At task level PlanP also needs the task code in its select, grouping and key, and
        // PlanKodZ becomes a sum per task without paragraphs. Each lookup key must name columns
        // its query really selects, so the three are changed together.
        if (taskLevel) {
            qryBOPoZP.sql.Replace(QStringLiteral("SELECT"), QStringLiteral(" SELECT 0 as ID_JB, poz.DZIAL, poz.ROZDZIAL, zad.KOD_Z, poz.PAR, poz.PAR4, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ "));
            qryBOPoZP.sql.Add(QStringLiteral(" GROUP BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, zad.KOD_Z, poz.PAR, poz.PAR4 "));
            setKey("PlanP", QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;KOD_Z;PAR;PAR4"));
            qryBOPoZKodZ.sql.Replace(QStringLiteral("SELECT"), QStringLiteral(" SELECT 0 as ID_JB, poz.DZIAL, poz.ROZDZIAL, zad.KOD_Z, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ "));
            qryBOPoZKodZ.sql.Add(QStringLiteral(" GROUP BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, zad.KOD_Z "));
            qryBOPoZKodZ.sql.Add(QStringLiteral(" ORDER BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, zad.KOD_Z "));
            setKey("PlanKodZ", QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;KOD_Z"));
        } else {
            qryBOPoZP.sql.Add(QStringLiteral(" GROUP BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4 "));
            setKey("PlanP", QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4"));
            qryBOPoZKodZ.sql.Add(QStringLiteral(" GROUP BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z "));
            qryBOPoZKodZ.sql.Add(QStringLiteral(" ORDER BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z "));
            setKey("PlanKodZ", QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4;KOD_Z"));
        }
    }
    // 3. The paragraph-group dataset, when a kind built it.
    if (!param.contains(QLatin1Char('x')) && b.wantsGrPar && qryBOx.sql.Count() > 0) {
        SetParamsSQL(qryBOx);
        Apply(qryBOx);
        qryBOx.ds.Open();
        qryBOx.ds.RecalcFields();
        for (TReportQuery* q : {&qryBOxU, &qryBOxPWyk})
            if ((Ctx.current.isPlan() || param.contains(QLatin1Char('1'))) && q->sql.Count() > 0) {
                if (q->params.isEmpty()) SetParamsSQL(*q);  // a builder that bound them keeps its values
                Apply(*q);
                q->ds.Open();
            }
    }
    // 4. Comparison year and execution.
    if (Ctx.current.isPlan() || param.contains(QLatin1Char('2'))) {
        SetQryBOUbR(ReportKind, ComparisonList);
        SetQryBOPWyk(ReportKind, ComparisonList);
    }
    // 5. The plan before and the positions.
    const bool sourcesOnly = (ReportKind == rkDochodyPar || ReportKind == rkWydatkiPar) && param.contains(QLatin1Char('F'));
    // These prints stop here: the plan before, SetZrFin and the positions are not run for them by
    // this method.
    if (ReportKind == rkZadania || sourcesOnly) return;
    const std::vector<TReportQuery*> before = {&qryBOPoZ, &qryBOPoZP, &qryBOPoZPJB, &qryBOPoZR, &qryBOPoZD, &qryBOPoZJB, &qryBOPoZSum, &qryBOPoZKodZ};
    for (TReportQuery* q : before) {
        // SetParamsSQL binds the values of the printed resolution, and the lines below must follow
        // it, because they replace the year, id, date and order with those of the comparison. In
        // the opposite order the plan before would be measured from the printed resolution itself.
        SetParamsSQL(*q);
        q->params.insert(QStringLiteral("ROK"), Ctx.cmpYear);
        q->params.insert(QStringLiteral("ID_UCHWALY"), Ctx.cmpId);
        q->params.insert(QStringLiteral("DATA_U"), Ctx.cmpDate);
        q->params.insert(QStringLiteral("KOLEJ_U"), Ctx.cmpKolej);
        q->params.insert(QStringLiteral("StatusU"), 9);
    }
    if (ReportKind != rkWPI && ReportKind != rkZadaniaInw) {
        if (NoChapterLevel) {
            QString master, link;
            DropChapterLevel(true, qryBOPoZP.sql, master, link);
            // The chapter is gone from the query, so it must go from the key as well:
            // PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4 becomes PRZEPLYW;DZIAL;PAR;PAR4.
            data::FieldDef& d = qryBO.ds.FieldByName("PlanP").Def();
            d.keyFields.remove(QStringLiteral(";ROZDZIAL"));
            d.lookupKeyFields.remove(QStringLiteral(";ROZDZIAL"));
        }
        // A report by unit opens the plan before of its whole once it knows the units it lists.
        const bool unitsFirst = ListsUnitsFirst(ReportKind, param);
        for (TReportQuery* q : before) {
            ApplyPlanBefore(*q);
            if (!unitsFirst || q != &qryBOPoZSum) q->ds.Open();
        }
    }
    if (param.contains(QLatin1Char('F'))) SetZrFin();
    // Reports on the flows PR alone, and the kind rkDWKlas, do not use qryBO; they open qryBOPR if
    // the kind has written a query for it.
    if (ReportFlows != QLatin1String("PR") && ReportKind != rkDWKlas) {
        SetParamsSQL(qryBO);
        const std::pair<const char*, QVariant> executive[] = {{"IdUchw", Ctx.base.idUchwaly}, {"DataUod", Ctx.base.dataU},
                                                              {"KolejU0", Ctx.base.kolejU},  {"DataUdo", Ctx.current.dataU},
                                                              {"KolejU", Ctx.current.kolejU}};
        if (Choices.uklWyk)
            for (const auto& [n, v] : executive) qryBO.params.insert(QLatin1String(n), v);
        // RokU here is always the year before the printed one, for example 2024 for 2025,
        // replacing the comparison year SetParamsSQL may have bound. It is taken out again when
        // the query does not name it.
        qryBO.params.insert(QStringLiteral("RokU"), QString::number(Ctx.current.rokb.toInt() - 1));
        if (!qryBO.sql.Text().contains(QLatin1String(":RokU"), Qt::CaseInsensitive)) qryBO.params.remove(QStringLiteral("RokU"));
        if (OptionVisibility({ReportKind, Ctx.current.typspr, Ctx.current.podtyp, env_.typJst, param}).levelBand) {
            // Where the user can choose the level of detail, chapter and task are dropped from the
            // ordering if they are not printed. Otherwise rows that belong to one printed line
            // would be scattered among the hidden levels.
            const TDetailLevel level = DetailLevel(Choices.level);
            TrimOrderBy(qryBO.sql, !level.chapter, !level.task);
        }
        // The task kinds open the plan before only as the lookups of their positions.
        if (ReportKind == rkWPI || ReportKind == rkZadaniaInw)
            for (TReportQuery* q : before) {
                ApplyPlanBefore(*q);
                q->ds.Open();
            }
        Apply(qryBO);
        // The steps from here depend on each other. The old first-row marks are switched off
        // before opening, zero lines are removed first because the later steps walk the rows that
        // remain, and RecalcFields comes last, since only then do PlanOnce and GrKey take up the
        // new marks.
        firstRowsKnown_ = false;
        qryBO.ds.Open();
        HideZeroLines();
        if (ListsUnitsFirst(ReportKind, param)) TotalOfListedUnits();
        MarkFirstRowsOfPositions();
        MarkBlockEnds();
        qryBO.ds.RecalcFields();
    } else if (qryBOPR.sql.Count() > 0) {
        SetParamsSQL(qryBOPR);
        Apply(qryBOPR);
        qryBOPR.ds.Open();
    }
}

// commonTail asks this twice: once to hold back qryBOPoZSum and once to open it through
// TotalOfListedUnits. Both must get the same answer, or the total would stay closed.
bool ListsUnitsFirst(int kind, const QString& param)
{
    return kind == rkDochodyJedKlas || kind == rkWydatkiJedKlas || kind == rkDWJedKlas || kind == rkDWJedPar ||
           (kind == rkJednostki && param.contains(QLatin1Char('J')));
}

// Notes the IDD of the first visible row of each position, a position being the combination of the
// key fields present. If the rows with IDD 11, 12 and 15 share one key, only 11 is noted, and
// PlanOnce is null on 12 and 15.
void TBudzetODruk::MarkFirstRowsOfPositions()
{
    firstRows_.clear();
    firstRowsKnown_ = false;
    data::DataSet& bo = qryBO.ds;
    // The investment kinds show the positions of one task at a time: each row stands alone.
    if (!bo.Active() || InvestmentTaskFilter != 0) return;
    const data::Field* idd = bo.FindField("IDD");
    if (!idd) return;
    std::vector<int> key;
    for (const char* f : {"PRZEPLYW", "DZIAL", "ROZDZIAL", "PAR", "PAR4", "ID_ZADANIA", "ID_JB"})
        if (const data::Field* field = bo.FindField(f)) key.push_back(field->Index());
    // The separator 0x1f keeps neighbouring values apart: without it 75 followed by 0 and 7
    // followed by 50 would make the same key.
    QSet<QString> seen;
    for (int row = 0; row < bo.RecordCount(); ++row) {
        QStringList values;
        for (int i : key) values << bo.ValueAt(row, i).toString().trimmed();
        if (!seen.contains(values.join(QChar(0x1f)))) {
            seen.insert(values.join(QChar(0x1f)));
            firstRows_.insert(bo.ValueAt(row, idd->Index()).toLongLong());
        }
    }
    firstRowsKnown_ = true;
}

// Decides together on LineKey and GrKey, the hiding of zero lines, the block ends and the
// paragraph groups in Bind. The two kinds that put the unit first are also tested by name in the
// handlers of qryBO, in HideZeroLines and in MarkBlockEnds, and those tests must agree.
bool TBudzetODruk::classificationPrint() const
{
    return ReportKind == rkDochodyKlas || ReportKind == rkWydatkiKlas || ReportKind == rkDochodyJedKlas || ReportKind == rkWydatkiJedKlas;
}

// Names the printed line within its block at the chosen level. With task and paragraph shown,
// KOD_Z A1, ID_ZADANIA 7, PAR 421 and PAR4 0 give A1|7|421|0. A level with neither gives an empty
// key, which is why the resolution of the executive layout is added only after that test.
QString TBudzetODruk::LineKeyOf(const std::function<QVariant(const char*)>& value) const
{
    const TDetailLevel level = DetailLevel(Choices.level);
    QStringList parts;
    if (level.task) parts << value("KOD_Z").toString().trimmed() << value("ID_ZADANIA").toString();
    if (level.paragraph) parts << value("PAR").toString().trimmed() << value("PAR4").toString().trimmed();
    if (parts.isEmpty()) return {};
    if (Choices.uklWyk) parts << value("ID_UCHWALY").toString();
    return parts.join(QLatin1Char('|'));
}

// Names the block of lines that belong together. PRZEPLYW W, DZIAL 801 and ROZDZIAL 80101 give
// W|801|80101, or W|801 when chapters are not printed; with the unit first, KOD_JB is put in
// front.
QString TBudzetODruk::BlockKeyOf(const std::function<QVariant(const char*)>& value, bool unitFirst, bool chapter) const
{
    QStringList parts;
    if (unitFirst) parts << value("KOD_JB").toString().trimmed();
    parts << value("PRZEPLYW").toString().trimmed() << value("DZIAL").toString().trimmed();
    if (chapter) parts << value("ROZDZIAL").toString().trimmed();
    return parts.join(QLatin1Char('|'));
}

// The calculation handler sees only field values and not a row number, so a block's last row is
// recognised by its content. IDD alone would not do, as summed rows may have none. Both
// MarkBlockEnds and the handler must build the identity here.
QString TBudzetODruk::rowIdentity(const std::function<QVariant(const char*)>& value) const
{
    QStringList parts;
    for (const char* f : {"IDD", "ID_UCHWALY", "PRZEPLYW", "DZIAL", "ROZDZIAL", "PAR", "PAR4", "ID_ZADANIA", "ID_JB", "KOD_JB"})
        parts << value(f).toString().trimmed();
    return parts.join(QLatin1Char('|'));
}

// In the executive layout every resolution on the list counts as a change, otherwise only the
// printed one. The calculation handler of qryBO applies the same rule through countsResolution.
bool TBudzetODruk::CountsAsChange(int idUchwaly)
{
    return idUchwaly == Ctx.current.idUchwaly || (Choices.uklWyk && IsUOnList(idUchwaly));
}

void TBudzetODruk::HideZeroLines()
{
    // The set must be empty while the sums are taken, because the filter of qryBO reads it and
    // would hide rows that have to be counted.
    zeroLines_.clear();
    data::DataSet& bo = qryBO.ds;
    if (!classificationPrint() || !Controls.ukryjPozZerowe || !bo.Active()) return;
    const bool unitFirst = ReportKind == rkDochodyJedKlas || ReportKind == rkWydatkiJedKlas;
    const data::Field* amount = bo.FindField("WARTOSC");
    const data::Field* resolution = bo.FindField("ID_UCHWALY");
    if (!amount) return;
    const data::Field* before = bo.FindField("Plan");
    const tarvo::Decimal zero = tarvo::Decimal::fromInt(0, 4);
    // A zero total is not enough to hide a line. An earlier +300 and a change of -300 add up to 0,
    // but the change is not 0, so the line stays. Changes of +500 and -500 cancel in both sums,
    // and the line is hidden unless one of its rows has a plan before.
    struct Sums {
        tarvo::Decimal all, change;
        bool planBefore = false;
    };
    QHash<QString, Sums> lines;
    // Row by row with the cursor: the plan before is looked up on the row the cursor stands on.
    bo.DisableControls();
    const auto value = [&bo](const char* f) {
        const data::Field* x = bo.FindField(QLatin1String(f));
        return x ? x->Value() : QVariant();
    };
    for (bo.First(); !bo.Eof(); bo.Next()) {
        const QString line = LineKeyOf(value);
        if (line.isEmpty()) {  // the level prints no lines
            lines.clear();
            break;
        }
        auto it = lines.find(BlockKeyOf(value, unitFirst, !NoChapterLevel) + QChar(0x1f) + line);
        if (it == lines.end()) it = lines.insert(BlockKeyOf(value, unitFirst, !NoChapterLevel) + QChar(0x1f) + line, Sums{zero, zero});
        const tarvo::Decimal a = amount->IsNull() ? zero : amount->AsDecimal();
        it->all += a;
        if (resolution && CountsAsChange(resolution->AsInteger())) it->change += a;
        if (before && !before->IsNull() && before->AsDecimal() != zero) it->planBefore = true;
    }
    bo.First();
    bo.EnableControls();
    for (auto it = lines.cbegin(); it != lines.cend(); ++it)
        if (it.value().all == zero && it.value().change == zero && !it.value().planBefore) zeroLines_.insert(it.key());
    // The filter sees the new keys only when it is run again; the first pass let these rows
    // through.
    if (!zeroLines_.isEmpty()) bo.Refilter();
}

void TBudzetODruk::MarkBlockEnds()
{
    blockEnds_.clear();
    data::DataSet& bo = qryBO.ds;
    if (!classificationPrint() || Choices.uklWyk || !DetailLevel(Choices.level).group || !bo.Active()) return;
    const bool unitFirst = ReportKind == rkDochodyJedKlas || ReportKind == rkWydatkiJedKlas;
    const auto valueAt = [&bo](int row) {
        return [&bo, row](const char* f) {
            const data::Field* x = bo.FindField(QLatin1String(f));
            return x ? bo.ValueAt(row, x->Index()) : QVariant();
        };
    };
    const int rows = bo.RecordCount();
    // A row ends its block when the next row has another key or there is no next row, so the rows
    // of a block must stand together in the ordering. For the chapters 80101, 80101, 80104 the
    // second and the third row are marked.
    for (int row = 0; row < rows; ++row) {
        const QString block = BlockKeyOf(valueAt(row), unitFirst, !NoChapterLevel);
        if (row + 1 == rows || BlockKeyOf(valueAt(row + 1), unitFirst, !NoChapterLevel) != block) blockEnds_.insert(rowIdentity(valueAt(row)));
    }
}

void TBudzetODruk::TotalOfListedUnits()
{
    // The units of each flow as the positions list them (the report's flows only).
    std::map<QString, std::vector<int>> units;
    // Narrows the plan-before total to the units the print really lists, which are known only
    // after the positions are open and zero lines are gone. It expects qryBOPoZSum to be grouped
    // and bound already, and adds its own values straight to that query.
    data::DataSet& bo = qryBO.ds;
    const data::Field* flow = bo.FindField("PRZEPLYW");
    const data::Field* unit = bo.FindField("ID_JB");
    if (!flow || !unit) return;
    for (int row = 0; row < bo.RecordCount(); ++row) {
        const QString f = bo.ValueAt(row, flow->Index()).toString().trimmed();
        const QVariant u = bo.ValueAt(row, unit->Index());
        if (f.isEmpty() || u.isNull()) continue;
        std::vector<int>& ids = units[f];
        if (std::find(ids.begin(), ids.end(), u.toInt()) == ids.end()) ids.push_back(u.toInt());
    }
    // Each flow's sum over its own units, the flow and the ids bound.
    const QString column = PlanUnitColumn();
    QStringList terms;
    QVariantMap params;
    for (const auto& [f, ids] : units) {
        const QString name = uniqueParam(QStringLiteral("SUMFLOW"));
        const TBoundList l = BindIds(column, ids, uniqueParam(QStringLiteral("SUMJB")));
        // The condition pairs each flow with its own units. If flow D lists units 3 and 5 but flow
        // W only 3, the plan of unit 5 in W stays out of the total, which one common list of units
        // would let in.
        terms << QStringLiteral("(poz.PRZEPLYW = :%1 AND %2)").arg(name, l.condition);
        params.insert(name, f);
        params.insert(l.params);
    }
    TReportQuery& q = qryBOPoZSum;
    q.ds.Close();
    // The condition belongs to the WHERE and so has to go before the grouping. With no unit listed
    // it becomes 1=0 and the query yields no totals, where leaving it out would total all units.
    q.sql.InsertBefore(QStringLiteral("GROUP"),
                       {QStringLiteral(" AND (") + (terms.isEmpty() ? QStringLiteral("1=0") : terms.join(QStringLiteral(" OR "))) + QStringLiteral(") ")});
    q.params.insert(params);
    ApplyPlanBefore(q);
    q.ds.Open();
}

QVariantMap TBudzetODruk::Variables() const
{
    // Works on a copy and overwrites what also lives in Choices and the report state, so values
    // the controls have not caught up with do not reach the template.
    TBudzetOPrintControls c = Controls;
    c.parFrf = Param();
    c.przeplyw = ReportFlows;
    c.kind = ReportKind;
    c.poziomK = Choices.level;
    c.uklWyk = Choices.uklWyk;
    c.pokazPozycje = Choices.pokazPozycje;
    c.czescGminna = Choices.czescGminna;
    c.czescPowiatowa = Choices.czescPowiatowa;
    c.typJst = env_.typJst;
    for (const QString& name : GrPListNames()) c.grPLists[name] = GrPLists.List(name).ids;
    QVariantMap v = BudzetOPrintVariables(c);
    // The kind of the printed resolution: a plan's paragraph groups have no state before a change.
    v.insert(QStringLiteral("TypSpr"), Ctx.current.typspr.isEmpty() ? dm_.CurrentUchwala().typspr : Ctx.current.typspr);
    return v;
}

void TBudzetODruk::Bind(report::Report& r)
{
    r.SetDataSet(QStringLiteral("frDBDataSet1"), &qryBO.ds);
    r.SetDataSet(QStringLiteral("frxDS5"), &qryUWdet.ds);
    r.SetDataSet(QStringLiteral("frxDsZrFin"), &qryBOZrFSum.ds);
    r.SetDataSet(QStringLiteral("frxRoboczy"), &dm_.qryBOrgPar);
    r.SetDataSet(QStringLiteral("memNag"), &memNag);
    r.SetDataSet(QStringLiteral("memParDr"), &memParDr);
    for (TReportQuery* q : AllQueries()) r.SetDataSet(q->ds.Name, &q->ds);
    r.SetDataSet(tblGrPar.Name, &tblGrPar);
    // The kind's own links are registered after the fixed names, so a kind that puts another
    // dataset under frDBDataSet1 has the last word.
    for (const auto& [link, ds] : Links)
        if (ds) r.SetDataSet(link, ds);
    const bool groups = classificationPrint() && DetailLevel(Choices.level).group && qryBOx.ds.Active();
    r.SetDataSet(QStringLiteral("frxDsGrupy"), groups ? static_cast<data::DataSet*>(&qryBOx.ds) : &tblNoGroups);
    const QVariantMap vars = Variables();
    // The variables are a snapshot taken at binding, so later changes of the choices do not affect
    // the report. The functions below hold a pointer to the object instead, and the report must
    // not call them after it is destroyed.
    r.OnGetValue = [vars](const QString& name, QVariant& value) { return unit_budget::AnswerVariable(vars, name, value); };
    r.AddFunction(QStringLiteral("A_DateToStr"), [](const QString&, const QVariantList& args) -> QVariant {
        return args.isEmpty() ? QString() : core::DateToLongText(args[0].toDate());
    });
    core::AddFlowNameFunction(r);
    r.AddFunction(QStringLiteral("Is_U_on_list"), [this](const QString&, const QVariantList& args) -> QVariant {
        return !args.isEmpty() && IsUOnList(args[0].toInt());
    });
    // The plan before the change of the whole report and of one unit, over the report's flows:
    // the totals of that column where a group spans several flows.
    // With a flow letter, of that flow alone: a total never adds the flows together where a report
    // holds several.
    r.AddFunction(QStringLiteral("PlanPoZ_Sum"), [this](const QString&, const QVariantList& args) -> QVariant {
        return QVariant::fromValue(PlanBeforeTotal(qryBOPoZSum.ds, 0, args.value(0).toString().trimmed().toUpper()));
    });
    // The first argument is the unit's id and the second an optional flow. QVariantList::value
    // returns an empty value for an argument that was not passed, so the template may leave the
    // flow out.
    r.AddFunction(QStringLiteral("PlanPoZ_JB"), [this](const QString&, const QVariantList& args) -> QVariant {
        return QVariant::fromValue(
            PlanBeforeTotal(qryBOPoZJB.ds, args.isEmpty() ? 0 : args[0].toInt(), args.value(1).toString().trimmed().toUpper()));
    });
    r.AddFunction(QStringLiteral("PlanPoZ_Przeplyw"), [this](const QString&, const QVariantList& args) -> QVariant {
        return QVariant::fromValue(PlanBeforeOfFlow(args.value(0).toString(), args.value(1).toString()));
    });
}

// Outside service mode each double click only counts, and the print that finds four or more of
// them opens in the designer. In service mode one click sets the counter to four and returns true.
// Without the operator's right nothing is counted.
bool TBudzetODruk::PictureDoubleClicked()
{
    if (!env_.operatorsRight) return false;
    if (env_.serviceMode) {
        DesignerCounter = 4;
        return true;
    }
    ++DesignerCounter;
    return false;
}

bool TBudzetODruk::Print(report::Report& r, const ShowReport& show)
{
    const TFmtRow* t = CurrentTemplate();
    if (!t || t->fmt.trimmed().isEmpty()) {
        ui::dialogs().warning(kNoTemplate);
        return false;
    }
    // The template is looked up without regard to letter case, and before any data is read, so a
    // missing file costs no queries and leaves the header texts untouched.
    const QString file = report::findFileNoCase(env_.frmPath, t->fmt + QStringLiteral(".fr3"));
    if (file.isEmpty()) {
        ui::dialogs().warning(kMissingTemplate + unit_budget::TemplatePath(env_.frmPath, t->fmt));
        return false;
    }
    // Lives until Print returns, so the report is built and shown with the placeholders replaced.
    // The show callback must therefore be finished with memNag when it returns, as the typed texts
    // are put back right after it.
    NagGuard nag(*this);
    {
        unit_budget::TWaitMessage wait(ui::WaitMessageStack::defaultText());
        // The inner block ends the wait message as soon as the data is ready, before the report
        // window or a later message appears.
        BuildDatasets();
    }
    r.LoadFromFile(file);
    // Scales the fonts of the template just loaded, so it has to come after LoadFromFile.
    if (Choices.fontChange != 0) r.ChangeFontSize(Choices.fontChange);
    r.printMode = Param().contains(QLatin1Char('p')) ? report::PrintMode::Scale : report::PrintMode::Default;
    Bind(r);
    bool designer = false;
    if (DesignerCounter >= 4) {
        // The counter is spent by this print even if the operator has no right to the designer, so
        // the next print opens normally.
        DesignerCounter = 0;
        designer = env_.operatorsRight;
    }
    if (show) show(r, designer);
    return true;
}

bool TBudzetODruk::WorkingPrint(report::Report& r, const ShowReport& show)
{
    // The name from FRM_O.ini is used as it is, without an added extension. No datasets are built
    // here: apart from frxRoboczy, which is the data module's own, the queries are bound as the
    // last full print left them, and header placeholders are not replaced.
    const QString name = FrmO.roboczy;
    const QString file = name.isEmpty() ? QString() : report::findFileNoCase(env_.frmPath, name);
    if (file.isEmpty()) {
        ui::dialogs().warning(kMissingTemplate + env_.frmPath + name);
        return false;
    }
    r.LoadFromFile(file);
    Bind(r);
    // The designer opens when wqd is the first or second argument and the operator has the right
    // to it; value() makes a shorter argument list harmless.
    const bool wqd = env_.args.value(0) == QLatin1String("wqd") || env_.args.value(1) == QLatin1String("wqd");
    if (show) show(r, wqd && env_.operatorsRight);
    return true;
}

}  // namespace tarvo::organ_budget
