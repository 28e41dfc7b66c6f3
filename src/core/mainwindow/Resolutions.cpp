/*
 * Holds the wording, filter rule, dates and SQL text for the year's resolutions, without touching
 * a database. The data module calls the two text functions for its calculated columns, asks
 * TUchwalyFilter::Accepts about each record while the list is filtered, and takes its statements
 * from the functions at the end. Both lists share one column list and one sort order, so a change
 * to either affects both.
 */
#include "core/mainwindow/Resolutions.h"

#include "core/Utils.h"

namespace tarvo::core {

QString UchwalaStatusText(const QVariant& status)
{
    if (status.isNull()) return {};
    switch (status.toInt()) {
    case 0: return QStringLiteral("zamknnięty");
    case 1: return QStringLiteral("otwarty");
    case 2: return QStringLiteral("tymczasowy");
    case 9: return QStringLiteral("uchwalona");
    default: return {};
    }
}

QString UchwalaTypText(const QString& typspr, const QVariant& podtyp, bool forecast)
{
    const QString kind = typspr.trimmed();
    const QString plan = forecast ? QStringLiteral("PW") : QStringLiteral("PB");
    const QString correction = forecast ? QStringLiteral("KW") : QStringLiteral("KP");
    QString prefix;
    // An unknown kind leaves the prefix empty, and the text then begins with " - ".
    if (kind == plan) prefix = QStringLiteral("Plan");
    else if (kind == correction) prefix = QStringLiteral("Korekta");

    const auto& types = PodtypyUchwal();
    int index = podtyp.isNull() ? -1 : IndexOfPodtyp(podtyp.toInt());
    // A null or unknown PODTYP takes the name of type 0 for a plan and of type 1 for anything
    // else. With the prefix "Korekta" 10 of the 25 characters are used, which leaves 15 for the
    // name.
    if (index < 0) index = IndexOfPodtyp(kind == plan ? 0 : 1);
    const QString name = index >= 0 ? types.at(index).name : QString();
    return (prefix + QStringLiteral(" - ") + name).left(kUchwalaTextWidth);
}

bool TUchwalyFilter::Accepts(const QVariant& status, const QVariant& podtyp) const
{
    if (!On) return true;
    if (status.isNull()) return false;
    const int s = status.toInt();
    // The range test must come before the shift, since StatusSet has just 16 bits.
    if (s < 0 || s > 15 || !(StatusSet & (1u << s))) return false;
    const int p = podtyp.isNull() ? -1 : podtyp.toInt();
    const bool resolution = p == 0 || p == 1 || p == 2 || p == 7 || p == 8;
    // A null PODTYP became -1 and so fails both groups, as do codes such as 4 or 9.
    return (Uchwaly && resolution) || (Zarzadzenia && p == 3);
}

quint16 StatusSetFromBoxes(bool closed, bool open, bool temporary, bool adopted)
{
    // Closed and adopted together give 1 + 512 = 513; no box ticked gives 0, which admits no
    // status.
    quint16 set = 0;
    if (closed) set |= 1u << 0;
    if (open) set |= 1u << 1;
    if (temporary) set |= 1u << 2;
    if (adopted) set |= 1u << 9;
    return set;
}

QDate PlanProjectDate(const QString& rokb)
{
    bool ok = false;
    const int year = rokb.trimmed().toInt(&ok);
    // "2024" gives 15 November 2023; text that is not a number gives an invalid date.
    return ok ? QDate(year - 1, 11, 15) : QDate();
}

namespace {

// The VALUES list of UchwalyInsertSql follows this order, so a column added here needs its
// parameter at the same place there.
const char* const kColumns =
    "ID_UCHWALY, ROKB, STATUS, TYPSPR, DATAROZP, STARTOPER, DATAZATW, ZATWOPER, LASTMODIFY, LASTOPERMOD,"
    " UWAGI, PODSTAWAP, DATA_U, NR_U, TRESC_U, ID_DECYD, DATA_UOD, PODTYP, STATUS_H, KOLEJ_U";

// Newest first: TdtmMain::PositionAtDate relies on DATA_U descending. The key at the end keeps
// rows with equal dates in a fixed order.
const char* const kOrder = " ORDER BY DATA_U DESC, KOLEJ_U DESC, DATAROZP DESC, STATUS, ID_UCHWALY";

}  // namespace

QString UchwalySelectSql()
{
    return QStringLiteral("SELECT %1 FROM PB_UCHWALY WHERE ROKB = :ROKB%2").arg(QLatin1String(kColumns), QLatin1String(kOrder));
}

QString UchwalyInsertSql()
{
    // The key comes back from the insert trigger.
    return QStringLiteral(
        "INSERT INTO PB_UCHWALY (%1) VALUES (:ID_UCHWALY, :ROKB, :STATUS, :TYPSPR, :DATAROZP, :STARTOPER,"
        " :DATAZATW, :ZATWOPER, :LASTMODIFY, :LASTOPERMOD, :UWAGI, :PODSTAWAP, :DATA_U, :NR_U, :TRESC_U,"
        " :ID_DECYD, :DATA_UOD, :PODTYP, :STATUS_H, :KOLEJ_U) RETURNING ID_UCHWALY")
        .arg(QLatin1String(kColumns));
}

QString UchwalyDeleteSql()
{
    return QStringLiteral("DELETE FROM PB_UCHWALY WHERE ID_UCHWALY=:ID_UCHWALY");
}

// The table name goes into the text as it is, so it must be a name chosen by the program;
// TdtmMain::Connect passes one of two fixed ones.
QString UchwalyWpfSelectSql(const QString& table)
{
    return QStringLiteral("SELECT %1, ID_PWYK FROM %2 WHERE TYPSPR IN ('PW', 'KW') AND ROKB = :ROKB%3")
        .arg(QLatin1String(kColumns), table, QLatin1String(kOrder));
}

}  // namespace tarvo::core
