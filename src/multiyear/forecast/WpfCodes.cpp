/*
 * Holds the rules that turn a forecast version's status and two dates into its text, its
 * visibility in the list and the buttons offered, and checks the typed horizon. The functions keep
 * no state and touch no database. An open version moves through approval and verification by its
 * dates alone, its status staying wsOpen, so most rules need both.
 */
#include "multiyear/forecast/WpfCodes.h"

#include <QRegularExpression>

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
    // The boxes add up, and two of them test a date whatever the status: an archived version with
    // an approval date is shown while "approved" is ticked, even with "archived" off.
    return f.all || (f.working && status == wsOpen) || (f.approved && dataZatw.isValid())
           || (f.verified && dataWeryf.isValid()) || (f.rejected && status == wsRejected)
           || (f.adopted && status == wsAdopted) || (f.archived && status == wsArchived);
}

bool WpfVersionEditable(int status, const QDate& dataZatw) { return status == wsOpen && !dataZatw.isValid(); }

TWpfButtonState UpdateWPFButtonStates(const TWpfButtonFacts& f)
{
    TWpfButtonState s;
    if (!f.hasVersion) return s;
    const bool open = f.status == wsOpen;
    const bool resolutionOpen = f.resolutionStatus == 1;
    s.tabs = true;
    // approve, verify and include each need what the step before left: an open version approved
    // but not verified gets verify, reject and archive, but no editing.
    s.approve = WpfVersionEditable(f.status, f.dataZatw);
    s.verify = open && f.dataZatw.isValid() && !f.dataWeryf.isValid();
    s.include = f.adoptedVersions == 0 && resolutionOpen && open && f.dataWeryf.isValid();
    s.exclude = resolutionOpen && f.status == wsAdopted;
    s.reject = open;
    s.archive = open;
    s.editing = s.approve;
    return s;
}

QString CheckForecastYears(const QString& rokOd, const QString& rokDo)
{
    // Four digits are required before toInt, so a failed conversion never reaches the comparison
    // below.
    static const QRegularExpression fourDigits(QStringLiteral("^\\d{4}$"));
    const QString od = rokOd.trimmed(), to = rokDo.trimmed();
    const QString refused = QStringLiteral("Rok zakończenia prognozy musi być liczbą z zakresu %1–2080.").arg(od);
    if (!fourDigits.match(od).hasMatch() || !fourDigits.match(to).hasMatch()) return refused;
    // From 2024, an end of 2024 or 2080 is accepted, 2023 or 2081 refused.
    if (to.toInt() < od.toInt() || to.toInt() > 2080) return refused;
    return {};
}

}  // namespace tarvo::multiyear
