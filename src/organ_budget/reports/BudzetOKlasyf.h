#pragma once
// The organ reports by budget classification: income (kind 0) and expenditure (kind 2), and the
// same by unit (kinds 8 and 9). The family builds the position dataset qryBO, the classification
// body it leaves in qryBOx and the task kinds by paragraph group (qryBOxz); the builders of the
// paragraph-group datasets below serve other kinds as well.
//
// The classification body is a select list without its SELECT word, a from-part (one line holds
// "FROM", one "WHERE") and the report's filter lines, without GROUP BY or ORDER BY. Its columns:
// WARTOSC, PRZEPLYW, DZIAL, ROZDZIAL (unless no chapter level), KOD_JB (by unit), KOD_GRPAR,
// KOD_R, LEVEL_GRP, NAZWA and, with "M", WARTOSC_P (the county part).

#include "organ_budget/reports/BudzetODruk.h"

namespace tarvo::organ_budget {

class TBudzetOKlasyf : public IBudzetOKindFamily {
public:
    bool Handles(int kind) const override;
    TKindBuild Build(TBudzetODruk& d, int kind) override;
};

// Mode 1: by unit (kinds 8 and 9), mode 2: totals (kinds 0 and 2).
enum TGrParMode { gpmUnits = 1, gpmTotals = 2 };

// The paragraph-group datasets from the classification body left in qryBOx: qryBOx (the plan by
// section, chapter and group; for a change in rows 'M' decreases, 'P' increases and 'S' the state
// before, the first column named TYP), qryBOxU, qryBOx1, qryBOxGrP, qryBOxGrP0, qryBOxGrPSum and
// qryBOxGrPSumU, and beside the two group sums their totals by flow, qryBOxFlowSum and
// qryBOxFlowSumU, over `flowBody` (the positions of the flow with the report's filters: a from-part
// with its WHERE). Opens all but qryBOx and qryBOxU, whose parameters it binds.
void SetQryGrPar(TBudzetODruk& d, const QString& flow, int mode, const TSqlLines& flowBody);
// qryBOxU of a change with "1": the comparison year's state by the print dates.
void SetQryBOxU(TBudzetODruk& d, const QString& flow, int mode, const TSqlLines& body);
// The execution by classification and group: qryBOxPWyk (bound, not opened) and
// qryBOxGrPSumPWyk (opened).
void SetQryBOxPWyk(TBudzetODruk& d, const QString& flow, int kind, const QStringList& filterLines);
// With "C" in the letters: qryBO as sums by flow, classification, task and unit.
void SetKolumnowy(TBudzetODruk& d, const QString& flow);

// The sum of a group's positions whose fourth digit is in the group's set.
QString GroupSumColumn();

}  // namespace tarvo::organ_budget
