/*
 * Decides what the resolutions window offers, from facts gathered by its caller and without
 * touching the database. The answers for types and kinds belong together: the kinds that KindFor
 * gives are the ones counted in the facts AllowedTypes reads.
 */
#include "organ_budget/resolutions/UchwalyRules.h"

namespace tarvo::organ_budget {

TAllowedTypes AllowedTypes(const TUchwalyYearFacts& facts, int mode)
{
    const bool forecast = mode == umForecast;
    const QString change = forecast ? QStringLiteral("KW - Korekta WPF") : QStringLiteral("KP - Korekta planu");
    // The tests run from the latest stage of the year to the earliest, and the first that holds
    // wins: a year with a project and a budget gives types 2 and 3, not 0 and 1.
    if (facts.budget > 0 || facts.corrections > 0) return {{2, 3}, 3, change};
    if (facts.project > 0) return {{0, 1}, 1, change};
    return {{8}, 8, forecast ? QStringLiteral("PW - Projekt WPF") : QStringLiteral("PB - Plan budżetu")};
}

QString KindFor(int podtyp, int mode)
{
    const bool plan = podtyp == 0 || podtyp == 8;
    if (mode == umForecast) return plan ? QStringLiteral("PW") : QStringLiteral("KW");
    return plan ? QStringLiteral("PB") : QStringLiteral("KP");
}

std::vector<int> OpisTypes(int podtyp)
{
    if (podtyp == 2 || podtyp == 3 || podtyp == 9) return {2, 3, 9};
    return {podtyp};
}

QDate DataUodAfterDataU(const QDate& dataU, const QDate& dataUod) { return dataUod.isValid() ? dataUod : dataU; }

QStringList UchwalyGridFields(bool withOrder)
{
    // The fields and the captions of UchwalyGridCaptions match by position, so a column must be
    // added to both at the same place.
    QStringList fields{QStringLiteral("DATAROZP"), QStringLiteral("s_STATUS"), QStringLiteral("s_TYP"), QStringLiteral("NR_U"),
                       QStringLiteral("DATA_U")};
    if (withOrder) fields << QStringLiteral("KOLEJ_U");
    return fields;
}

QStringList UchwalyGridCaptions(bool withOrder)
{
    QStringList captions{QStringLiteral("Data rozp."), QStringLiteral("Status"), QStringLiteral("Typ"), QStringLiteral("Numer uchwały"),
                         QStringLiteral("Data uchwały")};
    if (withOrder) captions << QStringLiteral("Kolejność");
    return captions;
}

TUchwalyButtons UchwalyButtons(const TUchwalyFacts& f)
{
    const bool open = !f.adopted && !f.empty;
    // The values follow the field order of TUchwalyButtons. The first and the last ask only for
    // the editor's right, so a resolution can be added to an empty list and remarks stay open
    // after adoption.
    return {f.editor, open && f.editor, open && f.adopter, open && f.editor, f.editor};
}

}  // namespace tarvo::organ_budget
