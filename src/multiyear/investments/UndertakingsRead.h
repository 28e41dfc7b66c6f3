#pragma once
// The list of undertakings read from the database as at the module's resolution: the tasks of the
// five WPF types that the window's list filter accepts, their limits by year and source, the unit
// plans' amounts of the budget year, the paragraph-group split and the liability limits, then the
// list built from them (Undertakings.h).

#include "multiyear/investments/Undertakings.h"
#include "multiyear/investments/WpiRules.h"

#include <QVariantMap>
#include <functional>

namespace tarvo::multiyear {

class TdtmWPI;

// The print options the list reads.
struct TUndertakingOptions {
    bool cel = false;               // "Cel"
    bool parentUnit = false;        // "Nazwa nadrzędnej JB"
    bool limityWyliczane = false;   // "Limity zobowiązań wyliczane"
    bool zadaniaWpi = false;        // "Zadania WPI"
    bool klasB = false;             // "Klasyfikację budżetową"
};

// The WPF types of the parts, by their codes.
inline const QString kTypeUe = QStringLiteral("ue");
inline const QString kTypePpp = QStringLiteral("ppp");
inline const QString kTypeInne = QStringLiteral("zad.inw.");
inline const QString kTypeUmowy = QStringLiteral("umowy");
inline const QString kTypeGwarancje = QStringLiteral("gwarancje");

// The two WPF groups the expenditure rows sum.
inline const QString kGroupCurrent = QStringLiteral("Wydatki bieżące");
inline const QString kGroupCapital = QStringLiteral("Wydatki majątkowe");
QString MissingGroupWarning(const QString& name);

// The statements the list reads: the task versions of the WPF types, their limits by year and
// source as at R, the financing sources' codes and names (the unit plans' amounts of the budget
// year by source come from the module, TdtmWPI::BudzetBySourceOf), the group split as at R, the
// classifications the tasks are planned under in the unit plans of the budget year (of whichever
// unit plans them), and (while
// the accounting module's contracts are offered) the payments of each contract's latest counted
// version by year from the budget year and source; and their parameters (the groups of current
// and capital expenditure given).
struct TUndertakingStatements {
    QString tasks, limits, sources, groups, classification, contracts;
};
TUndertakingStatements UndertakingStatements();
QVariantMap UndertakingParams(const TdtmWPI& m, int g1, int g2);

// Reads the inputs; `accepts` is the task list's filter. A missing group is warned about (its rows
// stay empty).
TUndertakingInput ReadUndertakings(TdtmWPI& m, const TUndertakingOptions& o, const std::function<bool(const TTaskRow&)>& accepts);
std::vector<TUndertakingRow> BuildUndertakingsList(TdtmWPI& m, const TUndertakingOptions& o,
                                                   const std::function<bool(const TTaskRow&)>& accepts);

}  // namespace tarvo::multiyear
