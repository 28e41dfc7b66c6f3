#pragma once
// The rights and states of the changes of a first-generation schedule version, one rule for the
// unit schedules window, the organ's adoption and the import that stores a version: a version is
// approved ("Zatwierdź", its date) under P_HJz, archived ("Wersja archiwalna") under P_HJa, adopted
// (status 9) only by the organ's adoption of the resolution's schedules; once the organ adopted
// them, no version of the resolution changes.

#include <QString>
#include <QStringList>

namespace tarvo::execution {

inline const QString kHarmJNewRight = QStringLiteral("P_HJn");
inline const QString kHarmJApproveRight = QStringLiteral("P_HJz");
inline const QString kHarmJArchiveRight = QStringLiteral("P_HJa");
// The organ's adoption: the command shown, and allowed.
inline const QString kHarmOAdoptShownRight = QStringLiteral("P_HOz");
inline const QString kHarmOAdoptRight = QStringLiteral("P_HO_U");

// The schedules of a resolution the organ adopted (STATUS_H 9) take no change; those of a budget
// resolution are the earlier plans' and are never changed from it.
bool HarmJSchedulesClosed(int statusH, bool budgetResolution);

// The rights a version stored with `status` (and an approval date when `approved`) asks, beside the
// unit schedules' own: the new version's, those of its status and, when it archives other versions
// (`archivesOthers`), the archive's.
QStringList HarmJStoreRights(int status, bool approved, bool archivesOthers);

}  // namespace tarvo::execution
