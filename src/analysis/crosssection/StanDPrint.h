#pragma once
// The print of the cross-section: the grid's rows as the last "Filtruj" left them, the chosen
// levels above the last one as nested groups with their sums, the last one on each line, and the
// amounts of the mode. The templates (Analiza/StanDKP.fr3, Analiza/StanDPB.fr3) read the level of
// a group through GrupaPole(k) (the field of the k-th chosen level, '' past the last) and show its
// header while GrupaVisible(k).

#include "analysis/crosssection/dtmStanD.h"

#include <QDate>
#include <QString>

namespace tarvo::report {
class Report;
}

namespace tarvo::analysis {

inline const QString kStanDChangeTemplate = QStringLiteral("Analiza/StanDKP.fr3");
inline const QString kStanDBudgetTemplate = QStringLiteral("Analiza/StanDPB.fr3");

struct TStanDPrintOptions {
    bool dataW = true;
    bool nrS = true;
    QString titleText = QStringLiteral("Prezentacja przekrojowa budżetu");
};

// The fields of the chosen levels in their order.
QStringList StanDChosenFields(const TStanDLevels& levels);

// Loads the template of the mode from the report folder and binds the grid, the functions and
// the variables. False before "Filtruj". A missing template, or one the engine refuses, throws
// the engine's error naming the file.
bool PrepareStanDReport(TdtmStanD& m, report::Report& report, const QString& frmPath, const TStanDPrintOptions& print,
                        const QDate& printDate);

}  // namespace tarvo::analysis
