#pragma once
// The loaded forecast version in memory: one row per dictionary item (in KOLEJ order) with an
// amount per horizon year and an indicator per year after the first, the starting values of the
// three years before the horizon, the control rows and the debt at the end of the year before
// the horizon. Amounts are fixed point with four decimals, so sums and differences are exact;
// ratios (the debt-repayment items and the control ratios) are extended floating point in
// percent. The computation works on this model alone and never touches the database; the forecast
// window binds its grids to it.

#include "multiyear/forecast/WpfCodes.h"
#include "platform/db/Decimal.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <vector>

namespace tarvo::multiyear {

// A row of the item dictionary (PB_S_WPF).
struct TWpfItem {
    QString id;
    int kolej = 0;
    QString kod;
    QString nazwa;
    int poziom = 0;
    int parent = 0;  // KOLEJ of the parent, 0 at the top
    int suma = wkManual;
    int edycja = 0;
    int usuwanie = 0;
    int drukowanie = 1;
    int pokazywanie = 1;
    int veralg = 0;
    QDate dataOd;
    QDate dataDo;
    QString uwagi;
    QString sql;       // planned amount of a horizon year
    QString sqlJst;    // executed amount, sister database
    QString sqlTarvo;  // executed amount of the year before the horizon, own database
};

// What the Bestia forecast document and the forecast exchange read of a loaded version.
class IForecastSource {
public:
    virtual ~IForecastSource() = default;
    virtual QString Nr() const = 0;
    virtual int FirstYear() const = 0;
    virtual int LastYear() const = 0;
    virtual QStringList ItemIds() const = 0;  // KOLEJ order
    // The amount (or, for the ratio items, the percentage) of an item in a horizon year; 0 for an
    // unknown item or a year outside the horizon.
    virtual long double Value(const QString& id, int year) const = 0;
};

struct TForecastRow {
    TWpfItem item;
    bool ratio = false;                    // O100, O110, P100, Q100, R100: values in `ratios`
    std::vector<tarvo::Decimal> amounts;   // per horizon year
    std::vector<long double> ratios;       // per horizon year
    std::vector<long double> indicators;   // per horizon year; the first year's is unused
    std::vector<int> attrs;                // TWpfIndicatorAttr per horizon year
};

// A stored row of the version's amounts (PB_WPF_PROG_WART) or indicators (PB_WPF_PROG_WSK) as the
// load read it or the last save left it, values as the database gave them: what a save compares
// the cells with, so that it writes only what was changed here.
struct TForecastStoredRow {
    QVariant key;    // IDD_W or IDD_WSK
    QVariant idd;    // the position
    QVariant rok;    // as stored
    QVariant value;  // WARTOSC
    QVariant attr;   // ATTR of an indicator
};
struct TForecastStored {
    std::vector<TForecastStoredRow> amounts, indicators;
    // The indicator the load gave a year of a manual item without a stored row (attribute 0).
    long double defaultIndicator = 100.0L;
};

// The starting-values rows: the executed amounts of the three years before the horizon.
enum TStartingRow : int { srA110 = 0, srA130 = 1, srS100 = 2, srA100 = 3, srCount = 4 };
struct TStartingRowText {
    const char* lp;
    const char* kod;
    const char* nazwa;
    int edycja;
};
// "1." A110 "Dochody bieżące" ... "5." WART "(1+2-3)/4".
extern const std::array<TStartingRowText, 5> kStartingRows;

// The control rows ("Pozostałe wskaźniki"), 0-based: "1." limit ... "6." "Bilans budżetu".
enum TControlRow : int { crMaxRatio = 0, crMaxDebt = 1, crCurrent = 2, crCurrentWithSale = 3, crRatio = 4, crBalance = 5 };
extern const std::array<std::pair<const char*, const char*>, 6> kControlRows;  // LP, NAZWA

class TForecastModel : public IForecastSource {
public:
    // `items` in KOLEJ order; the horizon from `firstYear` to `lastYear` (at least one year).
    TForecastModel(std::vector<TWpfItem> items, int firstYear, int lastYear);

    // ---- IForecastSource ----
    QString Nr() const override { return nr_; }
    int FirstYear() const override { return first_; }
    int LastYear() const override { return last_; }
    QStringList ItemIds() const override;
    long double Value(const QString& id, int year) const override;

    void SetNr(const QString& nr) { nr_ = nr; }
    int YearCount() const { return last_ - first_ + 1; }
    bool InHorizon(int year) const { return year >= first_ && year <= last_; }

    const std::vector<TForecastRow>& Rows() const { return rows_; }
    TForecastRow& Row(int index) { return rows_[size_t(index)]; }
    int RowOf(const QString& id) const { return index_.value(id.trimmed(), -1); }
    bool Has(const QString& id) const { return RowOf(id) >= 0; }

    // One message for each item the built-in formulas need that the dictionary lacks: "Brak pozycji
    // <ID> w słowniku prognozy. Część pozycji nie zostanie wyliczona." The loader shows them once.
    const QStringList& MissingItemMessages() const { return missing_; }

    // Raw access to the cells (no sums, indicators or computation follow).
    tarvo::Decimal Amount(const QString& id, int year) const;
    void SetAmount(const QString& id, int year, const tarvo::Decimal& amount);
    long double Ratio(const QString& id, int year) const;
    long double Indicator(const QString& id, int year) const;
    int IndicatorAttr(const QString& id, int year) const;
    void SetIndicator(const QString& id, int year, long double value, int attr);

    // Starting values of the years first-3 .. first-1.
    tarvo::Decimal StartingValue(TStartingRow row, int year) const;
    void SetStartingValue(TStartingRow row, int year, const tarvo::Decimal& amount);
    // Row "5." of the starting values: (1 + 2 - 3) / 4 × 100, 0 when row 4 is 0.
    long double StartingRatio(int year) const;

    long double Control(TControlRow row, int year) const;

    // The debt at the end of the year before the horizon.
    tarvo::Decimal Debt() const { return debt_; }
    void SetDebt(const tarvo::Decimal& debt) { debt_ = debt.rescaled(4); }

    // Whether the version may be edited, and whether it holds unsaved changes.
    bool Editable = true;
    bool Changed = false;
    // The version's stored rows as loaded (or as the last save left them).
    TForecastStored Stored;

    // ---- Computation ----
    // Recomputes the computed items and the control rows from `start` (to the last year when
    // `all`, else that year only); the debt chain, R100, O110, P100 and control rows 1 and 2
    // always run to the last year, since later years follow from earlier ones.
    void ComputeDerivedItems(int start, bool all);
    // Writes an amount (or a ratio of a ratio item) of a computed item and the indicators of this
    // year and the next that follow from it (attribute -3).
    void SetItemValue(int year, const QString& code, const tarvo::Decimal& amount);
    void SetItemValue(int year, const QString& code, long double ratio);
    // Projects the manual items over the years after the first by their indicators (an
    // indicator derived from an amount, -2, or lower keeps its amount unless `allIndicators`),
    // re-adds the sums and recomputes the years after the first. The first year is never projected.
    // A projection beyond the amounts' range throws tarvo::DecimalRangeError and changes nothing.
    void RecalculateByIndicators(bool allIndicators);

    // Re-adds the sum items of a year from their children: a child is added only into a parent
    // of kind 2 (a child of a manual or computed item is an "of which" line).
    void ResumYear(int year);

    // ---- Editing: what the grids let a user change, with the sums, indicators and computed items
    // kept current. Each gives false and changes nothing where the grid would be read-only (a
    // version that is not editable, an item that is not manual, a year outside the range). An
    // amount beyond the amounts' range, typed or following from what was typed (a sum, a
    // computed item, a projection), throws tarvo::DecimalRangeError and changes nothing. ----
    // The indicator a new or defaulted one takes (the indicators tab's default, 100 % at first).
    long double DefaultIndicator = 100.0L;
    // An amount typed into a year of a manual item. With `deriveIndicators` (a typed digit, a
    // fetch asked to) the year's indicator becomes the ratio to the year before with attribute
    // -2, and the next year's is derived again when it was derived from an amount. The change
    // goes up the chain of sum parents and the computed items of the year are recomputed.
    bool TypeAmount(const QString& id, int year, const tarvo::Decimal& amount, bool deriveIndicators = true);
    // Amounts of one year typed together (a fetch): each as TypeAmount takes it, in their order, the
    // computed items of the year recomputed once after the last; those TypeAmount would refuse are
    // passed over. An amount beyond the range throws and leaves the model as it was. Whether any
    // was taken.
    bool TypeAmounts(int year, const std::vector<std::pair<QString, tarvo::Decimal>>& amounts, bool deriveIndicators);
    // An indicator typed into a year after the first: attribute -1, or 0 when it equals the default.
    bool TypeIndicator(const QString& id, int year, long double value);
    // A group indicator's value written into a year after the first: attribute `idWg`, or 0 when
    // the value equals the default.
    bool AssignGroupIndicator(const QString& id, int year, long double value, int idWg);
    // The default indicator (attribute 0) for every manual item from `fromYear` to the last year.
    bool FillDefaultIndicators(int fromYear);
    // A starting value typed (rows 1 to 4); the allowed ratio of the horizon follows.
    bool TypeStartingValue(TStartingRow row, int year, const tarvo::Decimal& amount);
    // The debt at the end of the year before the horizon typed; a change recomputes from the first year.
    bool TypeDebt(const tarvo::Decimal& debt);

    // "TAK" for a P100 of 0 or more, "NIE" below.
    static QString P100Text(long double value);

private:
    // Runs `change`; where an amount leaves the range, the model is as it was and the error goes on.
    template <class F>
    void atomically(F&& change);
    // Without `compute` the computed items are left for the caller to recompute.
    void typeAmount(TForecastRow& target, int year, const tarvo::Decimal& amount, bool deriveIndicators, bool compute = true);
    void recalculateByIndicators(bool allIndicators);
    int col(int year) const { return year - first_; }
    const TForecastRow* row(const QString& id) const;
    TForecastRow* row(const QString& id);
    // Amount of an item in a horizon year; 0 when missing.
    tarvo::Decimal a(const char* id, int year) const;
    long double r(const char* id, int year) const;
    void writeIndicators(TForecastRow& row, int year);
    void computeFormula(const QString& id, int from, int to);
    bool hasAll(std::initializer_list<const char*> ids) const;

    std::vector<TForecastRow> rows_;
    QHash<QString, int> index_;
    int first_;
    int last_;
    QString nr_;
    QStringList missing_;
    tarvo::Decimal debt_{0, 4};
    std::array<std::array<tarvo::Decimal, 3>, srCount> starting_{};
    std::array<std::vector<long double>, 6> control_;
};

}  // namespace tarvo::multiyear
