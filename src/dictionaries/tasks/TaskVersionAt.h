#pragma once
// The version of a task valid at a date, one per task. The register keeps the versions of a task
// apart in time, but rows written before it did so, or taken in from another installation, may
// hold two versions of one task valid on the same day: a statement that joins a position's task
// by the date alone would then count the position once per version. Of such versions the latest
// (the greatest ID_ZHIST) is the task's, as the task lists that show the current version take it.

#include <QString>

namespace tarvo::dictionaries {

// " and not exists (...)", appended to a join or a condition that takes the version of `alias`
// (a PB_ZADANIA row) valid at `date` (an SQL expression: a parameter, a cast, a column): it keeps
// that version only where no later version of the task is valid at the date. `adopted`: only the
// versions of the register (ID_UCHWALY >= 0) count as later ones, as the joins that take only
// those; else every version does.
inline QString LatestTaskVersionAt(const QString& alias, const QString& date, bool adopted = true)
{
    const QString later = alias + QStringLiteral("_lv");
    return QStringLiteral(" and not exists (select 1 from PB_ZADANIA %1 where %1.ID_ZADANIA=%2.ID_ZADANIA and %1.ID_ZHIST>%2.ID_ZHIST"
                          " and (%3 between %1.DATAH_OD and %1.DATAH_DO)%4) ")
        .arg(later, alias, date, adopted ? QStringLiteral(" and %1.ID_UCHWALY>=0").arg(later) : QString());
}

}  // namespace tarvo::dictionaries
