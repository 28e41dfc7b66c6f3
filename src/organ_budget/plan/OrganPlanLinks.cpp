/*
 * Finds the unit plan versions an organ version links that no longer stand for their units, and
 * words the refusal built on them. StaleUnitLinks runs one query and sorts its rows into two lists
 * by status; StaleLinksRefusal turns those lists into a message, an empty string meaning that
 * nothing is refused.
 */
#include "organ_budget/plan/OrganPlanLinks.h"

#include "platform/db/Connection.h"

namespace tarvo::organ_budget {

TStaleLinks StaleUnitLinks(db::Connection& c, int organVersion, bool lock)
{
    const QVariantMap version{{QStringLiteral("N"), organVersion}};
    if (lock) {
        db::Statement q(c, QStringLiteral("SELECT IDSPRAW FROM PB_BUDZET_J WHERE IDSPRAW IN (SELECT ID_BUD_J FROM PB_BUDZET_O_J WHERE IDSPRAW = :N)"
                                          " WITH LOCK"));
        q.bindAll(version);
        q.execute();
        // The body is empty because the fetch itself does the work: WITH LOCK locks a record as it
        // is read, so the loop has to run to the end.
        while (q.next()) {
        }
    }
    TStaleLinks out;
    db::Statement q(c, QStringLiteral(
                           "SELECT jb.KOD_JB, bj.WERSJA, bj.STATUS,"
                           " (SELECT MIN(f.WERSJA) FROM PB_BUDZET_J f WHERE f.ID_JB = bj.ID_JB AND f.ID_UCHWALY = bj.ID_UCHWALY AND f.STATUS = 0"
                           "   AND NOT EXISTS (SELECT 1 FROM PB_BUDZET_O_J l WHERE l.IDSPRAW = oj.IDSPRAW AND l.ID_BUD_J = f.IDSPRAW))"
                           " FROM PB_BUDZET_O_J oj JOIN PB_BUDZET_J bj ON bj.IDSPRAW = oj.ID_BUD_J JOIN PB_S_JB jb ON jb.ID_JB = bj.ID_JB"
                           " WHERE oj.IDSPRAW = :N AND bj.STATUS IN (1, 10) ORDER BY jb.KOD_JB, bj.WERSJA"));
    q.bindAll(version);
    q.execute();
    while (q.next()) {
        const QString line = QStringLiteral("%1 - wersja %2").arg(q.value(0).toString().trimmed(), q.value(1).toString());
        // A working version with no unlinked final version beside it has a null column 3 and goes
        // into neither list.
        if (q.value(2).toInt() == 10) out.archived << line;
        else if (!q.isNull(3)) out.replaced << line + QStringLiteral(" (wersja ostateczna: %1)").arg(q.value(3).toInt());
    }
    return out;
}

QString StaleLinksRefusal(const TStaleLinks& stale)
{
    if (!stale.archived.isEmpty()) return kArchivedPlansLinked.arg(stale.archived.join(QLatin1Char('\n')));
    if (!stale.replaced.isEmpty()) return kReplacedPlansLinked.arg(stale.replaced.join(QLatin1Char('\n')));
    return {};
}

}  // namespace tarvo::organ_budget
