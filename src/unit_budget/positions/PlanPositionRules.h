#pragma once
// The plan position editor's rules as plain functions over plain values: the computed comparison
// columns, the task code shown in prints, the amounts a user types, the checks of a posted row,
// the colour of a row whose financing split does not match, and the totals under the grid. The
// editor (PlanPositionEditor.h) calls them; tests drive them by tables.

#include "platform/db/Decimal.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace tarvo::data {
class DataSet;
}

namespace tarvo::unit_budget {

// The pages that show positions and the flow each radio choice gives.
enum class TPositionPage { DochodyWydatki, PrzychodyRozchody, Zadania };

// Currency precision of every amount the editor computes with.
inline constexpr int kCurrencyScale = 4;
tarvo::Decimal ToCurrency(double value);
tarvo::Decimal ToCurrency(const QVariant& value);  // null and non-numbers: 0

// ---- Computed columns of a position ----
struct TPositionCalcInput {
    bool changeLayout = false;
    tarvo::Decimal plan, zmianaP, zmianaM;
    tarvo::Decimal planPoZm, planUb, wykPrzew;  // comparison values; no matching row counts as 0
};
struct TPositionCalc {
    tarvo::Decimal planNowy;
    std::optional<double> p5_6, p8_10, p8_14;  // empty: shown blank
};
TPositionCalc CalcPositionFields(const TPositionCalcInput& in);

// The amount written to WARTOSC: PLAN, or the signed change ZMIANA_P - ZMIANA_M.
tarvo::Decimal PositionAmount(bool changeLayout, const tarvo::Decimal& plan, const tarvo::Decimal& zmianaP,
                              const tarvo::Decimal& zmianaM);
// A stored amount split back into the layout's fields.
struct TSplitAmount {
    tarvo::Decimal plan, zmianaP, zmianaM;
};
TSplitAmount SplitAmount(bool changeLayout, const tarvo::Decimal& wartosc);

// The task code the prints show: empty for standard-task codes (exactly one of "SB_" and "SM_"
// in the code, and that one at its start).
QString KodZadFR(const QString& kodZadania);

// ---- Amounts typed by the user ----
inline const QString kNotANumber = QStringLiteral("Wpisana wartość nie jest liczbą.");
inline const QString kOutOfRange = QStringLiteral("Wartość wykracza poza dopuszczalny zakres.");
// An increase or a decrease is entered as a positive amount, each in its own field.
inline const QString kNegativeIncrease =
    QStringLiteral("Kwota w polu \"Zwiększenie\" nie może być ujemna. Zmniejszenie należy wpisać w polu \"Zmniejszenie\".");
inline const QString kNegativeDecrease =
    QStringLiteral("Kwota w polu \"Zmniejszenie\" nie może być ujemna. Zwiększenie należy wpisać w polu \"Zwiększenie\".");
struct TAmountText {
    enum class Status { Ok, NotANumber, OutOfRange };
    Status status = Status::Ok;
    tarvo::Decimal value;
};
// Empty text is 0; blanks group thousands; comma or dot before the decimals; |value| < 10^12.
TAmountText ParseAmountText(const QString& text);

// ---- Financing split against the position ----
struct TRgb {
    int red = 0, green = 0, blue = 0;
    bool operator==(const TRgb&) const = default;
};
// Background of a position while "Pokaż niezgodności" is on; none when the split matches.
std::optional<TRgb> MismatchColour(const tarvo::Decimal& sZrFin, const tarvo::Decimal& amount, bool selected);

// What the source summary shows: "Suma:", "Wartość:" and "Różnica:" (hidden when it is
// within 0.00001).
struct TZrFinSummary {
    QString suma, wartosc, roznica;
    bool roznicaVisible = false;
};
TZrFinSummary ZrFinSummaryOf(const tarvo::Decimal& sum, const tarvo::Decimal& amount);
TZrFinSummary EmptyZrFinSummary();
QString CurrencyText(const tarvo::Decimal& value);

// Sources the source picker offers for a flow: W the sources marked "Z", D those marked "D".
bool ZrFinAdmitted(const QString& flow, const QString& sourcePrzeplyw);

// ---- Checks of a posted position ----
struct TPositionSettings {
    bool WymDzial = false, WymRozdzial = false, WymPar = false, WymPar4 = false;
    bool PrzepDR = false;
    int BlkMin = 0;  // CONF BlkMin: 1 refuses a negative plan
    int Blk_S = 0;   // CONF Blk_S: 0 skips the check for the funds flow
};

struct TCheckOutcome {
    QStringList warnings;  // shown as warnings, the post goes on unless refused
    QStringList errors;    // shown as errors
    bool refused = false;
};

// [1]/[2]: the plan after the change may not be negative.
TCheckOutcome CheckNegativePlan(TPositionPage page, const QString& flow, const TPositionSettings& s,
                                const tarvo::Decimal& planAfterChange);
// [3]: the same for a financing source.
TCheckOutcome CheckNegativeSourcePlan(const TPositionSettings& s, const tarvo::Decimal& planAfterChange);

struct TClassification {
    QString dzial, rozdzial, par, par4;
};
// One error per missing required field, by the settings and the page.
TCheckOutcome CheckRequiredClassification(TPositionPage page, const QString& flow, const TPositionSettings& s,
                                          const TClassification& c);

inline const QString kDuplicatePosition = QStringLiteral(
    "BŁĄD!! W wierszach planu nie mogą się powtarzać wartości zestawu Dział, Rozdział, Paragraf, Kod zadania.");
inline const QString kDuplicateSource = QStringLiteral("Nie można zapisać dwóch pozycji dla tego samego źródła finansowania.");
inline const QString kSourceFieldsMissing =
    QStringLiteral("Przed zapisaniem do bazy należy uzupełnić pola \"Źródło finansowania\" i \"Kwota\"");
inline const QString kSourceLoadFailed = QStringLiteral("Błąd wczytywania źródeł.");
inline const QString kSourceSaveFailed = QStringLiteral("Błąd zapisu danych o źródłach finansowania!!");
inline const QString kZeroPositionQuestion =
    QStringLiteral("Pozycja nie została rozpisana na źródła finansowania. Czy wyzerować pozycję planu?");
inline const QString kEditInProgress = QStringLiteral("Pozycje budżetu albo źródła finansowania są w trybie edycji!");
// Ours: the sources of a position that did not load in full are kept as they are in the database.
inline const QString kSourcesReadOnly = QStringLiteral(
    "Źródła finansowania tej pozycji nie zostały wczytane w całości i nie mogą być zmieniane. Wczytaj pozycje ponownie.");

// ---- Totals under the grid ----
// The summed columns, by name.
const QStringList& SummedPositionFields();
// Sums of the named fields over every row the table shows, each taken at currency precision; the
// percentage columns as the ratio of their columns' totals.
struct TColumnTotals {
    QHash<QString, tarvo::Decimal> sums;
    std::optional<double> p5_6, p8_10, p8_14;
    tarvo::Decimal sum(const QString& field) const { return sums.value(field); }
    // What the totals row shows under a field (ratios and sums alike); "" for none.
    QString text(const QString& field) const;
};
TColumnTotals ComputeColumnTotals(tarvo::data::DataSet& positions, const QStringList& fields, bool changeLayout);

// The sums behind the totals kept row by row (each row's share under its key field), so that a
// post or a delete changes them by that row alone instead of summing every row again.
class TColumnSums {
public:
    // Every row of the table, by the fields named and the ratio columns' inputs.
    void Reset(tarvo::data::DataSet& positions, const QStringList& fields, const QString& keyField);
    // The current row's share replaces the one it had (a new row adds its own).
    void UpdateCurrent(tarvo::data::DataSet& positions);
    // The share of the row with this key leaves the sums.
    void Remove(const QVariant& key);
    TColumnTotals Totals(bool changeLayout) const;

private:
    QStringList names_;
    std::vector<int> columns_;  // field index by name, -1 for a field the table lacks
    std::vector<tarvo::Decimal> acc_;
    QHash<qint64, std::vector<tarvo::Decimal>> shares_;
    int key_ = -1;
};

}  // namespace tarvo::unit_budget
