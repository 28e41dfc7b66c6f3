#pragma once
// What the organ print's source files share (BudzetODruk.cpp and BudzetODrukDetails.cpp).

#include <QDate>

namespace tarvo::organ_budget::detail {

// The empty date of the statements' date parameters.
inline const QDate kZeroDate(1899, 12, 30);

inline QDate orZero(const QDate& d) { return d.isValid() ? d : kZeroDate; }

}  // namespace tarvo::organ_budget::detail
