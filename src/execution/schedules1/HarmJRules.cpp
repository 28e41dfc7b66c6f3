#include "execution/schedules1/HarmJRules.h"

#include "execution/schedules1/dtmHarmJ.h"

namespace tarvo::execution {

bool HarmJSchedulesClosed(int statusH, bool budgetResolution) { return statusH == 9 && !budgetResolution; }

QStringList HarmJStoreRights(int status, bool approved, bool archivesOthers)
{
    // Every version stored is a new one, as "Nowa wersja" makes it.
    QStringList out{kHarmJNewRight};
    if (status == hjAdopted) out << kHarmOAdoptShownRight << kHarmOAdoptRight;
    if (approved) out << kHarmJApproveRight;
    if (status == hjArchived || archivesOthers) out << kHarmJArchiveRight;
    return out;
}

}  // namespace tarvo::execution
