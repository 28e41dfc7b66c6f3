#pragma once
// The page "Wnioski" of the unit plan window: the units, the unit's budget requests with their
// state boxes, the band "Nowy wniosek" and the request commands.

#include "unit_budget/plan/dtmBudzetJ.h"

class QWidget;

namespace tarvo::unit_budget {

class TdtmBudzetJ;
class TfrmBudzetJ;

class TBudzetJRequestsPage {
public:
    TBudzetJRequestsPage(TfrmBudzetJ& w, TdtmBudzetJ& dm);

    QWidget* buildRequestPage();
    void NewWniosekOkClick();
    void RequestCommandClick(TCommandResult (TdtmBudzetJ::*command)());
    // The boxes as the window keeps them, shown again and applied to the request list.
    void wniosekBoxesChanged();

private:
    TfrmBudzetJ& w_;
    TdtmBudzetJ& dm_;
};

}  // namespace tarvo::unit_budget
