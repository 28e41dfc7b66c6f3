/*
 * Supplies the analysis windows with the current resolution, the organ budget version and the
 * dictionaries behind the filter panel. The constructor only prepares the statements; the Open
 * functions set the parameters and read the rows, and LoadCheckLists then passes them to Panel.
 * The flow dictionaries depend on Panel.Flow() and the resolution's dates, so both must be set
 * before OpenFlowDictionaries. The resolution is read afresh from the main module's qryUchwaly at
 * each call, so the getters follow its current record.
 */
#include "analysis/frame/AnalysisModule.h"

#include "analysis/filter/PanelDictionaries.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/tasks/TaskVersionAt.h"
#include "organ_budget/plan/dtmBudzetO.h"

namespace tarvo::analysis {

using data::DataSet;
using data::FieldDef;
using data::FieldType;

// False also when the context has no `main` function or that function returns null.
bool HasCurrentResolution(const TAnalysisContext& context)
{
    core::TdtmMain* main = context.main ? context.main() : nullptr;
    return main && main->qryUchwaly.Active() && !main->qryUchwaly.IsEmpty();
}

QString FlowWords(const QString& flow)
{
    const int i = FlowLetters().indexOf(flow);
    return i < 0 ? QStringLiteral("Przepływ nieznany") : FlowCaptions().at(i);
}

namespace {

// Dates are written in ISO form, such as 2024-03-05, and a null value as the word NULL.
QString serviceValue(const QVariant& v)
{
    if (v.isNull()) return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

}  // namespace

// Gives the statement as readable text, followed by its parameters in a comment block, sorted by
// name because they come from a QVariantMap.
QString ServiceSqlText(data::QueryDataSet* q)
{
    if (!q) return {};
    QString sql = q->Sql();
    // Only the first occurrence of each word gets a line break, whatever its case. "select A from
    // T where B=1 order by A" becomes three lines, while in a union the second select's "from"
    // stays inside its line.
    for (const char* word : {"FROM", "WHERE", "GROUP", "HAVING", "ORDER"}) {
        const int at = sql.indexOf(QLatin1String(word), 0, Qt::CaseInsensitive);
        if (at > 0) sql.insert(at, QLatin1Char('\n'));
    }
    QStringList lines{sql, QString(), QStringLiteral("/*------------------------------")};
    const QVariantMap& params = q->Params();
    for (auto it = params.cbegin(); it != params.cend(); ++it) lines << it.key() + QStringLiteral(":=") + serviceValue(it.value());
    lines << QStringLiteral("------------------------------*/");
    return lines.join(QLatin1Char('\n'));
}

TAnalysisModule::TAnalysisModule(core::TdtmMain& main, const TAnalysisDictionaries& dictionaries) : main_(main), db_(main.DB)
{
    setupDictionaries(dictionaries);
}

TAnalysisModule::~TAnalysisModule() = default;

// Sets names, statements, filters and calculated fields without opening anything. The check list
// queries rename their key to ID, because LoadPanelCheckLists reads every list by ID and NAZWA.
void TAnalysisModule::setupDictionaries(const TAnalysisDictionaries& d)
{
    taskKindsOfTheFlow_ = d.taskKindsOfTheFlow;
    auto named = [](data::QueryDataSet& q, const char* name, const QString& sql) {
        q.Name = QLatin1String(name);
        q.SetSql(sql);
        q.SetReadOnly(true);
    };
    named(qryDzialF, "qryDzialF",
          QStringLiteral("select DZIAL, NAZWA from S_DZIAL where CAST(:NOW AS DATE) between DPOCZ and DKON order by DZIAL"));
    named(qryRozdzialF, "qryRozdzialF",
          QStringLiteral("select ROZDZIAL, DZIAL, NAZWA from S_ROZDZ where CAST(:NOW AS DATE) between DPOCZ and DKON order by ROZDZIAL"));
    named(qryParF, "qryParF",
          QStringLiteral("select PAR, NAZWA, PRZEPLYW from S_PARD where PRZEPLYW=:PRZEPLYW and CAST(:NOW AS DATE) between DPOCZ and DKON"
                         " union select PAR, NAZWA, PRZEPLYW from S_PARW where PRZEPLYW=:PRZEPLYW and CAST(:NOW AS DATE) between DPOCZ and DKON"
                         " order by 1"));
    named(qryPar4F, "qryPar4F", QStringLiteral("select PAR4, NAZWA from S_PARD4 order by PAR4"));
    // The tasks by the register's version the rows are joined with: valid at the day the
    // statements take (NOW), adopted (a proposal joins no row), the latest where two are valid.
    const QString taskAtNow = QStringLiteral(" and CAST(:NOW AS DATE) between z.DATAH_OD and z.DATAH_DO and z.ID_UCHWALY>=0")
                              + dictionaries::LatestTaskVersionAt(QStringLiteral("z"), QStringLiteral("CAST(:NOW AS DATE)"));
    named(qryZadF, "qryZadF",
          QStringLiteral("select distinct z.KOD_Z, z.NAZWA, z.TYP_PG from PB_ZADANIA z where z.PRZEPLYW=:PRZEPLYW") + taskAtNow
              + QStringLiteral(" order by 1"));
    named(qryJBF, "qryJBF", QStringLiteral("select KOD_JB, NAZWA from PB_S_JB order by KOD_JB"));
    named(qryZFF, "qryZFF",
          QStringLiteral("select ID_ZRFIN, KOD_ZRFIN, NAZWA from PB_S_ZRFIN where PRZEPLYW=:PRZEPLYW")
              + (d.sourcesByCode ? QStringLiteral(" order by KOD_ZRFIN") : QString()));
    named(qryTypJBF, "qryTypJBF", QStringLiteral("select TYP_JB as ID, NAZWA from PB_S_JB_TYPY order by NAZWA"));
    named(qryGrParF, "qryGrParF",
          QStringLiteral("select ID_GRPAR as ID, NAZWA, PAR4GSET from PB_S_GRUPY_PAR_X where RODZAJ=0 and PRZEPLYW=:PRZEPLYW"
                         " and CAST(:NOW AS DATE) between DATA_OD and DATA_DO order by KOD_GRPAR, ID_GRPAR"));
    named(qryPB_GRUPY_PAR, "qryPB_GRUPY_PAR",
          QStringLiteral("select PAR, ID_GRPAR from PB_GRUPY_PAR where CAST(:NOW AS DATE) between DATA_OD and DATA_DO order by ID_GRPAR, PAR"));
    named(qryGrZadF, "qryGrZadF",
          QStringLiteral("select ID_GRZ as ID, NAZWA from PB_S_GRUPYZ where PRZEPLYW=:PRZEPLYW and TYP_GR=0"
                         " and CAST(:NOW AS DATE) between DATA_OD and DATA_DO order by KOD, ID_GRZ"));
    // The :PRZEPLYW parameter is in this statement only when taskKindsOfTheFlow is set.
    // OpenFlowDictionaries tests the same flag before setting it, so the two have to change
    // together.
    named(qryRodzZadF, "qryRodzZadF",
          QStringLiteral("select ID_GRZ as ID, NAZWA from PB_S_GRUPYZ where ")
              + (d.taskKindsOfTheFlow ? QStringLiteral("PRZEPLYW=:PRZEPLYW and ") : QString())
              + QStringLiteral("TYP_GR=1 and CAST(:NOW AS DATE) between DATA_OD and DATA_DO order by KOD, ID_GRZ"));
    named(qryZadNadF, "qryZadNadF",
          QStringLiteral("select distinct z.KOD_Z as ID, z.NAZWA, z.TYP_PG from PB_ZADANIA z where z.ZAD_LEVEL=0") + taskAtNow
              + QStringLiteral(" and z.PRZEPLYW=:PRZEPLYW order by 2"));
    // Rows come with the highest WERSJA first, and ILE counts the PB_BUDZET_O_J rows of each
    // version. OpenOrganVersions relies on both when it chooses a row.
    qryBudzetO.Name = QStringLiteral("qryBudzetO");
    qryBudzetO.SetReadOnly(true);
    qryBudzetO.SetSql(QStringLiteral(
        "select z.IDSPRAW, z.WERSJA, z.STATUS, (select count(w.IDSPRAW) from PB_BUDZET_O_J w where w.IDSPRAW=z.IDSPRAW) as ILE"
        " from PB_BUDZET_O z where z.ID_UCHWALY=:ID_UCHWALY and z.STATUS<>:STATUS order by z.WERSJA desc, z.IDSPRAW desc"));

    // The task choosers follow the budget part.
    const bool noPartPasses = d.tasksOfNoPartPass;
    // Panel is consulted each time the filter runs, so a new budget part takes effect with
    // RefilterTasks and needs no new query. With noPartPasses a task without TYP_PG is accepted
    // before Panel is asked; the parent tasks below have no such exception.
    qryZadF.OnFilterRecord = [this, noPartPasses](DataSet& ds) {
        const QString typ = ds.FieldByName("TYP_PG").AsString().trimmed();
        return (noPartPasses && typ.isEmpty()) || Panel.TaskPasses(typ);
    };
    qryZadNadF.OnFilterRecord = [this](DataSet& ds) { return Panel.TaskPasses(ds.FieldByName("TYP_PG").AsString().trimmed()); };
    qryZadF.SetFiltered(true);
    qryZadNadF.SetFiltered(true);

    qryBudzetO.AddField(FieldDef::calculated(QStringLiteral("c_status"), FieldType::String, 30));
    qryBudzetO.OnCalcFields = [](DataSet& ds) {
        ds.FieldByName("c_status").SetValue(organ_budget::BudzetOStatusText(ds.FieldByName("STATUS").Value()));
    };
}

// Gives 0 when there is no current resolution; the getters below likewise fall back to 0, an empty
// string or an invalid date.
int TAnalysisModule::IdUchwaly() const
{
    const DataSet& u = main_.qryUchwaly;
    return u.Active() && !u.IsEmpty() ? u.FieldByName("ID_UCHWALY").AsInteger() : 0;
}

QDate TAnalysisModule::DataU() const
{
    const DataSet& u = main_.qryUchwaly;
    return u.Active() && !u.IsEmpty() ? u.FieldByName("DATA_U").AsDate() : QDate();
}

QString TAnalysisModule::NrU() const
{
    const DataSet& u = main_.qryUchwaly;
    return u.Active() && !u.IsEmpty() ? u.FieldByName("NR_U").AsString().trimmed() : QString();
}

QString TAnalysisModule::TypSpr() const
{
    const DataSet& u = main_.qryUchwaly;
    return u.Active() && !u.IsEmpty() ? u.FieldByName("TYPSPR").AsString().trimmed() : QString();
}

int TAnalysisModule::Podtyp() const
{
    const DataSet& u = main_.qryUchwaly;
    return u.Active() && !u.IsEmpty() ? u.FieldByName("PODTYP").AsInteger() : 0;
}

// Gathers the resolution's values in one structure, which keeps its defaults when there is no
// resolution. The organ version is the row qryBudzetO stands on, so OpenOrganVersions has to run
// first for organIdSpraw to be filled.
THistContext TAnalysisModule::Context() const
{
    THistContext c;
    const DataSet& u = main_.qryUchwaly;
    if (u.Active() && !u.IsEmpty()) {
        c.rokb = u.FieldByName("ROKB").AsString().trimmed();
        c.idUchwaly = u.FieldByName("ID_UCHWALY").AsInteger();
        c.dataU = u.FieldByName("DATA_U").AsDate();
        c.dataUod = u.FieldByName("DATA_UOD").AsDate();
        // Without a DATA_UOD the resolution's own date DATA_U is used.
        if (!c.dataUod.isValid()) c.dataUod = c.dataU;
        c.kolejU = u.FieldByName("KOLEJ_U").AsInteger();
    }
    if (HasOrganVersion()) c.organIdSpraw = qryBudzetO.FieldByName("IDSPRAW").AsInteger();
    return c;
}

// Tasks are read for this day, the other dated dictionaries for DataU(). With DATA_U on 5 March
// and DATA_UOD on 1 January, the tasks are those valid on 1 January and the paragraphs those valid
// on 5 March.
QDate TAnalysisModule::TaskDate() const { return Context().dataUod; }

// The result is the row the cursor is left on, which Context() then reads. Status 9 is preferred,
// then status 0, then the highest version that has rows (ILE above 0), then the highest version of
// all. With versions 3, 2 and 1, none in status 9 or 0, and ILE 0, 4 and 2, the cursor stops on
// version 2.
void TAnalysisModule::OpenOrganVersions()
{
    qryBudzetO.Close();
    qryBudzetO.SetParam(QStringLiteral("ID_UCHWALY"), IdUchwaly());
    qryBudzetO.SetParam(QStringLiteral("STATUS"), 10);
    qryBudzetO.Open();
    if (!HasOrganVersion()) return;
    if (qryBudzetO.Locate(QStringLiteral("STATUS"), 9)) return;
    if (qryBudzetO.Locate(QStringLiteral("STATUS"), 0)) return;
    for (qryBudzetO.First(); !qryBudzetO.Eof(); qryBudzetO.Next())
        if (qryBudzetO.FieldByName("ILE").AsInteger() > 0) return;
    // The loop has run past the last row, so the cursor must be brought back.
    qryBudzetO.First();
}

void TAnalysisModule::OpenFixedDictionaries()
{
    const QDate now = DataU();
    for (data::QueryDataSet* q : {&qryDzialF, &qryRozdzialF}) {
        // Without a resolution NOW is null, and a comparison with null matches no row, so both
        // dictionaries open empty.
        q->SetParam(QStringLiteral("NOW"), now.isValid() ? QVariant(now) : QVariant());
        q->Open();
    }
    qryPar4F.Open();
    qryJBF.Open();
    qryTypJBF.Open();
    // Flow dictionaries that are still closed give empty check lists here; OpenFlowDictionaries
    // loads the lists again once they are open.
    LoadCheckLists();
}

// Reads everything that depends on the flow letter, so Panel must already hold the new one. All
// parameters are set before a query is reopened, since its rows are read with them.
void TAnalysisModule::OpenFlowDictionaries()
{
    const QString flow = Panel.Flow();
    for (data::QueryDataSet* q : {&qryParF, &qryZadF, &qryGrParF, &qryGrZadF, &qryZadNadF}) q->SetParam(QStringLiteral("PRZEPLYW"), flow);
    if (taskKindsOfTheFlow_) qryRodzZadF.SetParam(QStringLiteral("PRZEPLYW"), flow);
    // The financing sources take their letter from SourceFlow() instead of Flow(), and their
    // statement has no NOW, so they are reopened apart from the loop.
    qryZFF.SetParam(QStringLiteral("PRZEPLYW"), Panel.SourceFlow());
    for (data::QueryDataSet* q : {&qryGrZadF, &qryRodzZadF, &qryPB_GRUPY_PAR, &qryGrParF, &qryZadF, &qryParF, &qryZadNadF}) {
        const bool tasks = q == &qryZadF || q == &qryZadNadF;
        q->SetParam(QStringLiteral("NOW"), tasks ? TaskDate() : DataU());
        q->Close();
        q->Open();
    }
    qryZFF.Close();
    qryZFF.Open();
    LoadCheckLists();
    // Comes last, when both the data sets and the panel's check lists are up to date.
    FlowDictionariesRead();
}

// The parent task list is built from the rows that pass the filter, so the check lists are loaded
// after both refilters.
void TAnalysisModule::RefilterTasks()
{
    qryZadF.Refilter();
    qryZadNadF.Refilter();
    LoadCheckLists();
}

// The array is indexed by TCheckList, so the data sets have to stand in the order of its
// constants.
void TAnalysisModule::LoadCheckLists()
{
    LoadPanelCheckLists(Panel, {&qryZadNadF, &qryTypJBF, &qryGrParF, &qryGrZadF, &qryRodzZadF}, qryPB_GRUPY_PAR);
}

void TAnalysisModule::CloseAll()
{
    for (data::QueryDataSet* q : OwnDataSets()) q->Close();
    for (data::QueryDataSet* q : {&qryBudzetO, &qryDzialF, &qryRozdzialF, &qryParF, &qryPar4F, &qryZadF, &qryJBF, &qryZFF, &qryTypJBF,
                                  &qryGrParF, &qryPB_GRUPY_PAR, &qryGrZadF, &qryRodzZadF, &qryZadNadF})
        q->Close();
}

// The name must match exactly, including case; null means that no data set has it, and the caller
// has to allow for that.
data::QueryDataSet* TAnalysisModule::ServiceDataSet(const QString& name)
{
    for (data::QueryDataSet* q : ServiceDataSets())
        if (q->Name == name) return q;
    return nullptr;
}

}  // namespace tarvo::analysis
