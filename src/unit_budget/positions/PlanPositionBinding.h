#pragma once
// The position editor over the unit plan data module: the module's datasets the editor looks
// values up in, and the facts of the current resolution, version and request the editor needs
// before a load or a save. The window adds what only it knows (the page, the flow radio, the task
// view, the settings) and fills the editor's facts through PositionFactsOf.

#include "unit_budget/positions/PlanPositionEditor.h"

#include "core/signin/Rights.h"

namespace tarvo::core {
class TdtmMain;
}

namespace tarvo::unit_budget {

class TdtmBudzetJ;

// The positions are held as changes (ZMIANA_P, ZMIANA_M) rather than plan values: plan mode
// under a correction ('KP'); request mode under a resolution that is not a project ('PB') or
// that is adopted (STATUS 9).
bool IsChangeLayout(int mode, bool hasResolution, const QString& typspr, int resolutionStatus);

// Plan mode: a version is written only when it is neither adopted nor archived, and an approved
// one only with the edit-approved right at level 2.
bool VersionEditable(int status, bool approved, core::TRightLevel editApproved);

// What the window knows and the module does not.
struct TPositionWindowChoices {
    TPositionPage page = TPositionPage::DochodyWydatki;
    QString flowChoice = QStringLiteral("W");
    bool taskViewOn = false;
    int taskViewId = 0;
    int defaultStdTaskId = 0;
    bool editable = true;  // the page's editor enabled by the rights of the flow
    TPositionSettings settings;
};

TPositionLookups PositionLookupsOf(TdtmBudzetJ& m);
// The checks a posted position meets: the required classification and the copying of the section
// and chapter from the program settings, the negative-plan blocks from CONF.
TPositionSettings PositionSettingsOf(core::TdtmMain& main);
// Loads and saves show their messages in the program's wait window.
void UseWaitWindow(TPlanPositionEditor& editor);
// The source picker offers the sources of the editor's current flow (refilter the dictionary
// after each load).
void InstallZrFinFilter(TdtmBudzetJ& m, const TPlanPositionEditor& editor);
// The previous plan per source at the date of the positions (the request's DATA_W in request mode,
// else the resolution's DATA_UOD), opened for the source panel.
void OpenPreviousSourcePlans(TdtmBudzetJ& m);

TPositionEditorFacts PositionFactsOf(TdtmBudzetJ& m, const TPositionWindowChoices& w);

}  // namespace tarvo::unit_budget
