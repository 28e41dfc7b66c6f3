/*
 * Checks that units and resolutions exist before an execution window opens, warning the user about
 * the first one lacking.
 */
#include "execution/OpenerChecks.h"

#include "core/mainwindow/dmMain.h"
#include "dictionaries/dtmSlwB.h"
#include "execution/schedules1/frmHarmJ.h"
#include "platform/ui/DialogService.h"

namespace tarvo::execution {

bool UnitsAndResolutionsReady(dictionaries::TdtmSlwB& slw)
{
    if (!slw.qryJB.Active()) slw.qryJB.Open();
    if (slw.qryJB.IsEmpty()) {
        ui::dialogs().warning(dictionaries::EmptyUnitListMessage(
            slw.DB(), dictionaries::TUnitPeriod::Year(slw.Main().CurrentYear().toInt())));
        return false;
    }
    // Unlike the unit list, this dataset is not opened here: a closed one counts as having no
    // resolutions.
    data::DataSet& u = slw.Main().qryUchwaly;
    if (!u.Active() || u.IsEmpty()) {
        ui::dialogs().warning(kNoResolutionsMessage);
        return false;
    }
    return true;
}

}  // namespace tarvo::execution
