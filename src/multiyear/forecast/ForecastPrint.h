#pragma once
// The rows the forecast print lays out, taken from the loaded version in item order and
// ascending years: the items with their footnote marks, the control rows and the starting values.

#include "multiyear/forecast/ForecastModel.h"

#include <QString>
#include <vector>

namespace tarvo::multiyear {

struct TRapProgRow {
    QString nazwa;    // "1. Dochody ogółem [7], z tego:"
    QString rok;      // the first year followed by "  [6]"
    int poziom = 0;
    QString wartosc;  // the amount as plain text; "TAK [**]" or "NIE [**]" for P100
};
struct TRapValueRow {
    QString nazwa;  // LP and name
    QString rok;
    long double wartosc = 0;
};
struct TForecastPrint {
    std::vector<TRapProgRow> prog;     // memRapProg: the printed items (DRUKOWANIE 1)
    std::vector<TRapValueRow> wKontr;  // memRapWKontr: the first year only unless `estimated`
    std::vector<TRapValueRow> wPocz;   // memRapWPocz: the five starting rows
};

// The item's printed name: its code, a blank and its name with the item's footnote mark.
QString ForecastPrintName(const TWpfItem& item);
TForecastPrint ForecastPrintRows(const TForecastModel& model, bool estimated);

}  // namespace tarvo::multiyear
