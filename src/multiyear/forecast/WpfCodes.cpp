#include "multiyear/forecast/WpfCodes.h"

namespace tarvo::multiyear {

QString WpfStatusText(int status, const QDate& dataZatw, const QDate& dataWeryf)
{
    switch (status) {
    case wsOpen:
        if (dataWeryf.isValid()) return QStringLiteral("zweryfikowany");
        if (dataZatw.isValid()) return QStringLiteral("zatwierdzony");
        return QStringLiteral("otwarty");
    case wsAdopted:
        return QStringLiteral("przyjęty");
    case wsArchived:
        if (dataWeryf.isValid()) return QStringLiteral("archiwalny-zweryfikowany");
        if (dataZatw.isValid()) return QStringLiteral("archiwalny-zatwierdzony");
        return QStringLiteral("archiwalny");
    case wsRejected:
        return QStringLiteral("odrzucony");
    default:
        return {};
    }
}

bool IsGroupIndicator(int attr) { return attr > 0; }

bool WpfVersionShown(const TWpfStatusFilter& f, int status, const QDate& dataZatw, const QDate& dataWeryf)
{
    return f.all || (f.working && status == wsOpen) || (f.approved && dataZatw.isValid())
           || (f.verified && dataWeryf.isValid()) || (f.rejected && status == wsRejected)
           || (f.adopted && status == wsAdopted) || (f.archived && status == wsArchived);
}

}  // namespace tarvo::multiyear
