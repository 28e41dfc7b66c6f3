#include "execution/schedules2/HarmVersionRules.h"

#include "execution/schedules2/HarmKlasB.h"

namespace tarvo::execution {

bool HarmVersionOpen(int status) { return status == hwRobocza; }

bool HarmVersionApproved(int status) { return status == hwZatwierdzona || status == hwWyslana || status == 9; }

THarmVersionStore HarmVersionStore(int status, const std::vector<THarmVersionRow>& versions)
{
    THarmVersionStore out;
    auto ask = [&out](const QString& right) {
        if (!out.rights.contains(right)) out.rights << right;
    };
    // Every version stored is a new one: "Nowa wersja" (and "Na ten dzień") ask it.
    ask(kHarmNewRight);
    if (status == hwArchiwalna) {
        ask(kHarmArchiveRight);
        return out;
    }
    const bool approves = HarmVersionApproved(status);
    if (approves) ask(kHarmApproveRight);
    for (const THarmVersionRow& v : versions) {
        if (v.status == hwArchiwalna) continue;
        if (HarmVersionApproved(v.status)) {
            // Only an approval takes another's place; the window's archive never reaches it.
            if (!approves) continue;
            out.replaced.push_back(v.id);
        }
        out.archive.push_back(v.id);
        ask(kHarmArchiveRight);
    }
    return out;
}

}  // namespace tarvo::execution
