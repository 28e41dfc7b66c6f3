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

// One result per formula, in their order, as TFormulaRunner::Run gives it for the formula alone.
std::vector<TFormulaResult> RunPlanFormulas(db::Connection& conn, const std::vector<TPlanFormula>& formulas,
                                            const TFormulaValues& values);

// Whether the text is a seeded plan formula answered from the shared read.
bool IsSeededPlanFormula(const QString& text);

}  // namespace tarvo::multiyear
