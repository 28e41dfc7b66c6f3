/*
 * Turns the current state of the data module, together with the window's choices, into the plain
 * inputs of the position editor. PositionFactsOf gathers a snapshot, using the two rule functions
 * at the top for the layout and the right to write, so it has to be taken again after the current
 * version, request or resolution changes. The other functions connect the editor to datasets,
 * settings, the wait window and the source filter.
 */
#include "unit_budget/positions/PlanPositionBinding.h"

#include "unit_budget/plan/dtmBudzetJ.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "platform/ui/WaitWindow.h"

namespace tarvo::unit_budget {

// In plan mode the resolution arguments play no part. In request mode 'PB' with STATUS 9 gives
// true, 'PB' with STATUS 0 gives false, and no resolution at all gives false whatever the type.
bool IsChangeLayout(int mode, bool hasResolution, const QString& typspr, int resolutionStatus)
{
    if (mode == bmPlans) return typspr == QLatin1String("KP");
    return hasResolution && (typspr != QLatin1String("PB") || resolutionStatus == 9);
}

// The status is tested first, so even rlYes does not open an adopted or archived version.
bool VersionEditable(int status, bool approved, core::TRightLevel editApproved)
{
    if (status == bsAdopted || status == bsArchived) return false;
    return !approved || editApproved == core::rlYes;
}

// The editor gets bare pointers into the module, so the module must outlive every editor that uses
// them.
TPositionLookups PositionLookupsOf(TdtmBudzetJ& m)
{
    TPositionLookups l;
    l.tblZadania = &m.tblZadania;
    l.tblZadaniaPoz = &m.tblZadaniaPoz;
    l.tblKontr = &m.tblKontr;
    l.tblZrFin = &m.tblZrFin;
    l.qryPlanPoZ = &m.qryPlanPoZ;
    l.qryPlanStary = &m.qryPlanStary;
    l.qryPlanPrzew = &m.qryPlanPrzew;
    l.qryZadaniaKStare = &m.qryZadaniaKStare;
    l.qryZadaniaWn = &m.qryZadaniaWn;
    return l;
}

TPositionSettings PositionSettingsOf(core::TdtmMain& main)
{
    TPositionSettings s;
    core::ReadSettings(&main, [&s](const core::TParamsPB& p) {
        s.WymDzial = p.WymDzial;
        s.WymRozdzial = p.WymRozdzial;
        s.WymPar = p.WymPar;
        s.WymPar4 = p.WymPar4;
        s.PrzepDR = p.PrzepDR;
    });
    // A number other than 1 counts as 0 here, while Blk_S below keeps its number as configured.
    s.BlkMin = main.GetConfNum(QStringLiteral("BlkMin")) == 1 ? 1 : 0;
    s.Blk_S = main.GetConfNum(QStringLiteral("Blk_S"));
    return s;
}

void UseWaitWindow(TPlanPositionEditor& editor)
{
    editor.ShowWait = [](const QString& text) { ui::ShowWaitMessage(text); };
    editor.HideWait = [] { ui::HideWaitMessage(); };
}

void InstallZrFinFilter(TdtmBudzetJ& m, const TPlanPositionEditor& editor)
{
    // The filter holds the editor by reference and reads CurrentFlow at each record, so it follows
    // a flow change without being installed again, but the editor must live as long as the filter
    // can run.
    m.tblZrFin.OnFilterRecord = [&editor](data::DataSet& d) {
        return ZrFinAdmitted(editor.CurrentFlow, d.FieldByName("PRZEPLYW").AsString().trimmed());
    };
    m.tblZrFin.SetFiltered(true);
}

void OpenPreviousSourcePlans(TdtmBudzetJ& m)
{
    // The date stays invalid when there is no current request or resolution; it then goes to the
    // query as null, and the query is opened all the same.
    QDate date;
    if (m.IsWnioskiMode()) {
        if (m.CurrentWniosek()) date = m.qryWnioski.FieldByName("DATA_W").AsDate();
    } else if (m.CurrentUchwala()) {
        date = m.Main().qryUchwaly.FieldByName("DATA_UOD").AsDate();
    }
    m.qryZadaniaKStare.Close();
    m.qryZadaniaKStare.SetParam(QStringLiteral("DATA_U"), date.isValid() ? QVariant(date) : QVariant());
    m.qryZadaniaKStare.Open();
}

TPositionEditorFacts PositionFactsOf(TdtmBudzetJ& m, const TPositionWindowChoices& w)
{
    TPositionEditorFacts f;
    const int mode = m.ModeIndex();
    f.mode = mode;
    f.positionTable = ModePositionTable[mode];
    f.remarkSuffix = ModeRemarkSuffix[mode];
    f.versionTable = ModeVersionTable[mode];
    f.hasOwnVersions = m.HasOwnVersions();
    const int uchwala = m.CurrentUchwala();
    core::TdtmMain& main = m.Main();
    // Without a resolution the status is 0 and the dataset is not read, so a row left there cannot
    // influence the layout.
    const int resolutionStatus = uchwala ? main.qryUchwaly.FieldByName("STATUS").AsInteger() : 0;
    f.changeLayout = IsChangeLayout(mode, uchwala != 0, m.CurrentTypSpr(), resolutionStatus);
    f.versionId = m.CurrentVersion();
    f.requestId = m.CurrentWniosek();
    f.requestIncluded = f.requestId && m.qryWnioski.FieldByName("STATUS").AsInteger() == wsAdopted;
    f.unitId = m.CurrentJb();
    f.organVersionId = m.OrganVersion();
    f.year = m.CurrentYear();
    if (uchwala) {
        f.resolutionDate = main.qryUchwaly.FieldByName("DATA_UOD").AsDate();
        f.resolutionDataU = main.qryUchwaly.FieldByName("DATA_U").AsDate();
    }
    f.userId = main.UserId;
    // With no rights object the edit-approved right counts as given.
    const core::TRightLevel editApproved =
        m.Rights() ? m.Rights()->GetRightLevel(mode == bmPlans ? QStringLiteral("P_BJze") : QStringLiteral("P_Wze")) : core::rlYes;
    f.editApproved = editApproved == core::rlYes;
    if (mode == bmPlans) {
        f.stampTable = ModeVersionTable[bmPlans];
        f.stampKey = QStringLiteral("IDSPRAW");
        f.stampId = f.versionId;
        // With no current version, and likewise in request mode, versionEditable keeps its default
        // of true.
        if (f.versionId)
            f.versionEditable = VersionEditable(m.qryBudzetJ.FieldByName("STATUS").AsInteger(),
                                                !m.qryBudzetJ.FieldByName("DATAZATW").IsNull(), editApproved);
    } else {
        f.stampTable = ModeParentTable[bmWnioski];
        f.stampKey = ModeParentKey[bmWnioski];
        f.stampId = f.requestId;
    }
    f.page = w.page;
    f.flowChoice = w.flowChoice;
    f.taskViewOn = w.taskViewOn;
    f.taskViewId = w.taskViewId;
    // The summary has no standard task to offer, which -1 marks.
    f.defaultStdTaskId = f.hasOwnVersions ? w.defaultStdTaskId : -1;
    f.editable = w.editable;
    f.settings = w.settings;
    return f;
}

}  // namespace tarvo::unit_budget
