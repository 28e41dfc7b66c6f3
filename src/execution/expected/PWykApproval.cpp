/*
 * Runs one UPDATE that marks either the document header or its unit parts as approved, so
 * approving a document together with its parts takes two calls.
 */
#include "execution/expected/PWykApproval.h"

#include "platform/db/Connection.h"

namespace tarvo::execution {

void ApprovePWyk(db::Connection& c, TPWykApproved what, int id, int user, const QDateTime& approvedAt, const QDateTime& changedAt)
{
    const QString table = what == TPWykApproved::Document ? QStringLiteral("PB_PWYK") : QStringLiteral("PB_PWYK_J");
    // PartsOfDocument pairs PB_PWYK_J with ID_PWYK, so one statement reaches every part of that
    // document.
    const QString key = what == TPWykApproved::Part ? QStringLiteral("ID_PWYK_J") : QStringLiteral("ID_PWYK");
    c.execute(QStringLiteral("UPDATE %1 SET STATUS = 9, DATAZATW = :AT, ZATWOPER = :U, LASTMODIFY = :NOW, LASTOPERMOD = :U"
                             " WHERE %2 = :ID")
                  .arg(table, key),
              {{QStringLiteral("ID"), id}, {QStringLiteral("AT"), approvedAt}, {QStringLiteral("NOW"), changedAt}, {QStringLiteral("U"), user}});
}

}  // namespace tarvo::execution
