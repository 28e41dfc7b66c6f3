#pragma once
// The page "Plany" of the unit plan window: the units, the unit's plan versions with their state
// filters, and the version commands (new version, copies, approve, archive, make final).

class QWidget;

namespace tarvo::unit_budget {

class TdtmBudzetJ;
class TfrmBudzetJ;

class TBudzetJVersionsPage {
public:
    TBudzetJVersionsPage(TfrmBudzetJ& w, TdtmBudzetJ& dm);

    QWidget* buildVersionsPage();
    void NewVersionClick();
    // The menu's "Nowa wersja": a new version with the requests included in the resolution.
    void NewVersionWithRequestsClick();
    void ApproveClick();
    void ArchiveClick();
    void MakeFinalClick();
    // The version list shows what the four state boxes tick (the data module's filter follows them).
    void ApplyVersionBoxes();

private:
    void versionBoxesChanged();
    void versionRadioChanged();

    TfrmBudzetJ& w_;
    TdtmBudzetJ& dm_;
};

}  // namespace tarvo::unit_budget
