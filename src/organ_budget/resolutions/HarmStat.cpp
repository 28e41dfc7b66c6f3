/*
 * Answers the adoption's questions about schedules through one replaceable set of functions. Each
 * call looks first for an installed function and, finding none, counts with its own query or shows
 * a message.
 */
#include "organ_budget/resolutions/HarmStat.h"

#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

namespace tarvo::organ_budget {

namespace {

THarmStat& installed()
{
    static THarmStat stat;
    return stat;
}

// The condition goes inside the NOT EXISTS, so it narrows which schedules count. With three linked
// plans, one without schedules, one with a STATUS 1 schedule and one with a STATUS 0 schedule, the
// empty condition gives 1 and " AND h.STATUS = 0" gives 2.
int countLinked(db::Connection& conn, int idSpraw, const QString& scheduleCondition)
{
    return conn
        .scalar(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_O_J oj WHERE oj.IDSPRAW = :ID AND NOT EXISTS"
                               " (SELECT 1 FROM PB_HARM_J h WHERE h.ID_BUDZET_J = oj.ID_BUD_J%1)")
                    .arg(scheduleCondition),
                {{QStringLiteral("ID"), idSpraw}})
        .toInt();
}

}  // namespace

void SetHarmStat(THarmStat stat)
{
    installed() = std::move(stat);
}

int HarmStatMissingSchedules(db::Connection& conn, int idSpraw)
{
    if (installed().missingSchedules) return installed().missingSchedules(conn, idSpraw);
    return countLinked(conn, idSpraw, {});
}

int HarmStatMissingFinal(db::Connection& conn, int idSpraw)
{
    if (installed().missingFinal) return installed().missingFinal(conn, idSpraw);
    return countLinked(conn, idSpraw, QStringLiteral(" AND h.STATUS = 0"));
}

void ShowHarmStat(int idSpraw)
{
    if (installed().show) return installed().show(idSpraw);
    ui::dialogs().information(QStringLiteral("Funkcja niedostępna w tej wersji programu."));
}

}  // namespace tarvo::organ_budget
