#pragma once
// The header rows of the request print (memNag) and their placeholders. A print replaces the
// placeholders in the current row's memos for the time of the print; the guard puts the texts
// back on every way out of the print (empty template name, an error, a finished preview).

#include "unit_budget/print/PrintOptions.h"

#include "platform/data/MemTable.h"

#include <QDate>

namespace tarvo::unit_budget {

// Adds KodW, Nag0, Nag1, Nag2, Nag0f and their copies Nag0_o ... Nag0f_o.
void DefineRequestHeader(data::MemTable& nag);
// 14 rows: Nag0 "Wniosek nr " + NR_W and "z dnia " + the date in words (dotted when none),
// Nag2 the dotted line and "       znak sprawy".
void FillRequestHeader(data::MemTable& nag, const QString& nrW, const QDate& dataW);
// The request date as the header and the placeholder print it.
QString RequestDateText(const QDate& dataW);

class THeaderPlaceholderGuard {
public:
    THeaderPlaceholderGuard(data::MemTable& nag, const THeaderValues& values);
    ~THeaderPlaceholderGuard();
    THeaderPlaceholderGuard(const THeaderPlaceholderGuard&) = delete;
    THeaderPlaceholderGuard& operator=(const THeaderPlaceholderGuard&) = delete;

private:
    data::MemTable& nag_;
};

}  // namespace tarvo::unit_budget
