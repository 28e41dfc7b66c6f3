#pragma once
// The rights and states of the changes of a second-generation schedule's versions, one rule for
// the unit schedules window's commands and for the import that stores a version: a version is
// approved ("Zatwierdź (uchwalona)") and archived ("Przenieś do archiwum") only while it is
// working, each under its right; an approved version loses its approval only to another approved
// version, after a question; no other path archives it.

#include <QString>
#include <QStringList>
#include <vector>

namespace tarvo::execution {

inline const QString kHarmNewRight = QStringLiteral("P_HJn");
inline const QString kHarmApproveRight = QStringLiteral("P_HJz");
inline const QString kHarmArchiveRight = QStringLiteral("P_HJa");

// A working version: the one the window changes, approves or archives.
bool HarmVersionOpen(int status);
// An approved version (also as sent, or as an older file says it: 9).
bool HarmVersionApproved(int status);

struct THarmVersionRow {
    int id = 0;
    int status = 0;
};

// What a new version of `status` added beside the schedule's `versions` changes, the window's
// way: it is a new version (its right asked); an approved one takes over the approval of those approved before it (asked first) and
// every other live version is archived; a working one archives the other working versions and
// leaves the approved one as it is; an archived one changes nothing else.
struct THarmVersionStore {
    QStringList rights;        // the rights the change asks, beside the schedules' own
    std::vector<int> archive;  // the versions archived
    std::vector<int> replaced; // the approved versions whose approval passes to the new one
};
THarmVersionStore HarmVersionStore(int status, const std::vector<THarmVersionRow>& versions);

}  // namespace tarvo::execution
