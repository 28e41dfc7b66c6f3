#pragma once
// The page "Zadania " of the unit plan window: the task changes proposed in the current version
// (plans) or request (requests), their kinds, and the buttons that propose, approve and unapprove
// them through the task window.

class QWidget;

namespace tarvo::unit_budget {

class TdtmBudzetJ;
class TfrmBudzetJ;

class TBudzetJTasksPage {
public:
    TBudzetJTasksPage(TfrmBudzetJ& w, TdtmBudzetJ& dm);

    QWidget* buildTaskPage();
    // The proposals and the unit's valid tasks read again, the current proposal kept.
    void refreshTaskLists();
    void UpdateTaskButtons();
    void ProposeTaskChange(int proposeMode);

private:
    void btnZadWnOKClick();
    void btnOdtwierdzZadClick();

    TfrmBudzetJ& w_;
    TdtmBudzetJ& dm_;
};

}  // namespace tarvo::unit_budget
