#pragma once
// The plan formulas of a year run together. The seeded ones (the program's own texts, still stored
// as seeded) all sum the positions of the same plan versions, each under its own condition on the
// position: they are answered from one read of those versions' positions, summed by flow,
// paragraph, fourth digit and chapter, every condition then tested on the sums (exact to four
// places). Any other text, a user's own formula among them, runs through the formula runner as it
// stands. Both run in read-only transactions of their own; the connection's is never touched.

#include "multiyear/forecast/FormulaRunner.h"

#include <QString>
#include <vector>

namespace tarvo::multiyear {

struct TPlanFormula {
    QString itemId;
    QString text;  // the stored SQL of the item
};

// The seeded formulas of B150 and J110 sum the multi-year tasks' limits split into paragraph groups
// (PB_GRPAR_WPF), stored as one change per forecast resolution: with the forecast resolution known
// they are answered with the split as at it (the forecast resolutions of the kinds PW and KW
// started on or before it, itself included), as the list of undertakings counts it, never a later
// one. Without it they run as stored.
// One result per formula, in their order, as TFormulaRunner::Run gives it for the formula alone.
std::vector<TFormulaResult> RunPlanFormulas(db::Connection& conn, const std::vector<TPlanFormula>& formulas,
                                            const TFormulaValues& values);

// Whether the text is a seeded plan formula answered from the shared read.
bool IsSeededPlanFormula(const QString& text);
// Whether the text is a seeded formula of the limits split (B150, J110).
bool IsSeededLimitFormula(const QString& text);
// The statement of the seeded limit formulas (parameters ROK, KOD the group's code, R the forecast
// resolution): the split of a year and group as at R.
QString LimitSplitAsAtSql();

}  // namespace tarvo::multiyear
