#pragma once
// What the investment plan window shows and decides without touching a widget: the year ranges of
// the current task, the task list's filter, the texts and colours of the current-task panel, the
// cell editors of the change columns and the yearly comparison of the group split with the limits.

#include "multiyear/investments/dtmWPI.h"
#include "platform/db/Decimal.h"

#include <QColor>
#include <QDate>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace tarvo::multiyear {

// The costs and limits years of a task running from `od` to `doDate` in budget year `rok`.
struct TYearRanges {
    QString lblNaklady;  // "Nakłady finansowe poniesione w latach s - e", or empty
    QString lblPlan;     // "Planowane limity finansowe na lata s - e", or empty
    bool setNak = false, setPlan = false;  // whether each year list is filled again (else it keeps its content)
    QStringList lataNak, lataPlany;
    // The pages shown for a list with rows.
    bool showNaklady(bool hasRows) const { return hasRows && !lblNaklady.isEmpty(); }
    bool showPlan(bool hasRows) const { return hasRows && !lblPlan.isEmpty(); }
};
TYearRanges YearRanges(const QDate& od, const QDate& doDate, int rok);
// The rows the drop-down of a year chooser shows for a list of `years` years.
inline int DropDownRows(int years) { return std::min(years, 5) + 1; }

// The state of the task list's filter controls.
enum class TProgChoice { All, With, Without };
struct TWpiFilter {
    // Up to 2010.
    bool tylkoBiezacy = true;
    TProgChoice wpiProg = TProgChoice::With;
    // From 2011.
    bool wRoku = true, zakonczone = true, nierozpoczete = true;
    TProgChoice wpfProg = TProgChoice::All;
    QVariant typWpf;          // null: every type
    bool flowPage = true;     // the page "Dochody/Wydatki": only flows D and W
    // Both.
    QVariant idJb;            // null: every unit
};
struct TTaskRow {
    QDate od, doDate;
    QVariant idJb, idProg, typWpf;
    QString przeplyw;
};
bool AcceptTask(const TWpiFilter& f, TWpiMode mode, int rok, const TTaskRow& row);

// The panel of the current task.
QString PanelAmount(const std::optional<Decimal>& value);  // "0.0" without a row
QString LimitText(bool limitsOpen, const std::optional<Decimal>& suma);  // "brak" without a positive sum
// Blue above the estimate, red below, the window-text colour when equal.
QColor DifferenceColour(const Decimal& roznica, const QColor& windowText);

// A typed amount ("1 200,50", "-50"); nothing for an empty or unreadable text.
std::optional<Decimal> ParseAmount(const QString& text);
// A typed amount as the page's editors take it: empty text gives nothing and no refusal; letters
// give the number's one message; an amount beyond the plans' money range (as a plan position's,
// 10^12 and more) a refusal naming the field it was typed into.
struct TWpiTypedAmount {
    std::optional<Decimal> value;
    QString refusal;  // empty when taken
};
TWpiTypedAmount CheckTypedAmount(const QString& text, const QString& field);

// The cell editors of the columns "Zwiększenie", "Zmniejszenie" and "Plan po zmianie" of a limits
// or group line. Entering one remembers the line's increase, decrease and after; Enter takes the
// typed text; an empty text or Escape gives the remembered values back; leaving acts as Enter.
enum class TChangeColumn { Increase, Decrease, After };
struct TChangeValues {
    Decimal zw, zm;
};
class TChangeEditor {
public:
    void Enter(const Decimal& zw, const Decimal& zm, const Decimal& po);
    bool Remembers() const { return remembered_.has_value(); }
    // The increase and decrease after the text typed into `column` on a line whose plan is `plan`.
    TChangeValues Accept(TChangeColumn column, const QString& text, const Decimal& plan);
    // The remembered values, then nothing is remembered.
    TChangeValues Escape();

private:
    struct Remembered {
        Decimal zw, zm, po;
    };
    std::optional<Remembered> remembered_;
};

// "Porównaj z limitami": years (not the budget year) whose group split after the change differs
// from the limits after the change by more than 0.001, or that only one of them has; sorted.
struct TYearAmount {
    QString rok;
    Decimal po;
};
QStringList CompareWithLimits(const QList<TYearAmount>& groups, const QList<TYearAmount>& limits, int rok);
QString ComparisonMessage(const QStringList& years);

}  // namespace tarvo::multiyear
