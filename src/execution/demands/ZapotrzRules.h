#pragma once
// Demands for funds and the transfers that pay them: the rules that need no database. Amounts are
// compared in fixed point (four places), so an amount exactly at the schedule or the plan passes.
//
// A demand asks, month by month, for money per section, chapter, flow and day; a transfer pays
// chosen demand lines. Both are held against the unit's adopted plan, its schedule and what
// approved transfers have already paid; the figures come in TZapFigures, read once per unit.

#include "platform/db/Decimal.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tarvo::execution {

// STATUS of a demand header and of a transfer header.
enum TZapotrzStatus : int { zsFinal = 0, zsWorking = 1, zsAdopted = 9, zsArchived = 10, zsApproved = 20 };
QString DemandStatusText(int status);
QString TransferStatusText(int status);

// "NUMER", with "PREFIX/" in front and "/POSTFIX" behind when they are given.
QString DemandNumber(const QString& prefix, const QString& numer, const QString& postfix);
// The next free number of a unit's demands of one year: one above the highest of `taken` that is
// a whole number ("1" when none is).
QString NextDemandNumber(const QStringList& taken);
// The number a transfer line shows: at most 15 characters.
QString TransferDemandNumber(const QString& demandNumber);
// "styczeń" .. "grudzień"; empty outside 1..12.
QString MonthName(int month);
// First and last day of month `okres` of the year `rok`.
QDate DemandFrom(const QString& rok, int okres);
QDate DemandTo(const QString& rok, int okres);
// The plan date of the month choice: 31 December for item 0 ("(wszystkie)"), else the day before
// the first day of the chosen month.
QDate PlanDateForMonth(const QString& rok, int monthItem);

inline const QString kNoBudgetYear = QStringLiteral("Nieprawidłowe informacje o roku budżetowym.");
inline const QString kZapHVOWarning = QStringLiteral("Niektóre wartości harmonogramów mogą w przyszłości ulec zmianie!!!");
inline const QString kNoMonth = QStringLiteral("Należy podać okres zapotrzebowania.");
// Ours: "Nowe zapotrzebowanie" under "(wszystkie)" has no month in view to take.
inline const QString kNoMonthInView =
    QStringLiteral("Należy podać okres zapotrzebowania: wybierz miesiąc nowego zapotrzebowania w polu \"Miesiąc:\".");
// Ours: two demands of a unit and year never share a number.
inline const QString kDemandNumberTaken = QStringLiteral("Zapotrzebowanie o numerze %1 już istnieje w tym roku.\rPodaj inny numer.");
inline const QString kAskDemandChapterSchedule = QStringLiteral(
    "Niektóre pozycje zapotrzebowania powodują przekroczenie harmonogramu\rdla poszczególnych rozdziałów.\r\rCzy kontynuować mimo to?");
inline const QString kAskDemandChapterPlan = QStringLiteral(
    "Niektóre pozycje zapotrzebowania powodują przekroczenie planu budżetu\rdla poszczególnych rozdziałów.\r\rCzy kontynuować mimo to?");
inline const QString kAskDemandUnitSchedule =
    QStringLiteral("Zapotrzebowanie powoduje przekroczenie harmonogramu jednostki.\r\rCzy kontynuować mimo to?");
inline const QString kAskDemandUnitPlan =
    QStringLiteral("Zapotrzebowanie powoduje przekroczenie planu budżetu jednostki.\r\rCzy kontynuować mimo to?");
inline const QString kAskApproveDemand = QStringLiteral("Czy zatwierdzić zapotrzebowanie?\r\rTa operacja jest nieodwracalna!!!");
inline const QString kAskTransferChapterSchedule = QStringLiteral(
    "Niektóre pozycje przelewu powodują przekroczenie harmonogramu\rdla poszczególnych rozdziałów.\r\rCzy kontynuować mimo to?");
inline const QString kAskTransferChapterPlan = QStringLiteral(
    "Niektóre pozycje przelewu powodują przekroczenie planu budżetu\rdla poszczególnych rozdziałów.\r\rCzy kontynuować mimo to?");
inline const QString kAskTransferUnitSchedule =
    QStringLiteral("Przelew powoduje przekroczenie harmonogramu jednostki.\r\rCzy kontynuować mimo to?");
inline const QString kTransferOverPlan =
    QStringLiteral("Przelew powoduje przekroczenie planu budżetu jednostki.\r\rNie można kontynuować!!!");
// Ours: a transfer pays, it never takes back.
inline const QString kTransferAmountNegative = QStringLiteral("Kwota w polu \"Kwota przelewu\" nie może być ujemna.");
inline const QString kAskApproveTransfer = QStringLiteral("Czy zatwierdzić przelew?\r\rTa operacja jest nieodwracalna!!!");
// A save, change or delete of a demand or transfer another desk approved or deleted meanwhile.
inline const QString kDemandClosedForSave = QStringLiteral(
    "Zapotrzebowanie zostało w międzyczasie zatwierdzone lub usunięte przez innego użytkownika.\n"
    "Zmian nie zapisano; pozostają na ekranie.");
inline const QString kTransferClosedForSave = QStringLiteral(
    "Przelew został w międzyczasie zatwierdzony lub usunięty przez innego użytkownika.\n"
    "Zmian nie zapisano; pozostają na ekranie.");
// A key typed in the remarks of a transfer another desk approved since it was shown.
inline const QString kTransferRemarksClosed = QStringLiteral(
    "Przelew został w międzyczasie zatwierdzony przez innego użytkownika.\n"
    "Jego uwag nie można już zmienić.");

// The key of a chapter of one flow, and of such a chapter in one month.
QString ChapterKey(const QString& flow, const QString& dzial, const QString& rozdzial);
QString MonthKey(int okres, const QString& flow);
QString MonthChapterKey(int okres, const QString& flow, const QString& dzial, const QString& rozdzial);

// The unit's figures of one budget year, read at once (TZapotrzWork::ReadFigures). Absent keys
// read 0; `HasSchedule` tells an empty schedule from a zero one.
// A chapter of the adopted plan (flow, section, chapter).
struct TPlanChapter {
    QString przeplyw, dzial, rozdzial;
};

struct TZapFigures {
    // Plan as of the plan date: per flow and per flow/chapter, and its chapters in order.
    QHash<QString, Decimal> plan, planChapter;
    std::vector<TPlanChapter> chapters;
    // Schedule months 1..12 (index 0 unused): per flow and per flow/chapter.
    QHash<QString, std::vector<Decimal>> harm, harmChapter;
    // Paid by approved transfers on the lines of the unit's own demands of the year (whichever
    // transfer pays them): per flow and per flow/chapter.
    QHash<QString, Decimal> paidYear, paidYearChapter;
    // The same by the month of the demand paid: per month/flow and month/flow/chapter.
    QHash<QString, Decimal> paidMonth, paidMonthChapter;
    // Demanded by the unit's approved demands: per month/flow and month/flow/chapter.
    QHash<QString, Decimal> demandedMonth, demandedMonthChapter;
    // Per demand: its line total per flow, paid on its lines per flow and per flow/chapter
    // (keys prefixed by the demand id and "|").
    QHash<QString, Decimal> demandTotal, demandPaid, demandPaidChapter;
    // Per transfer: its line total per flow (any status) and the demanded amounts of the lines it pays.
    QHash<QString, Decimal> transferTotal;
    QHash<int, Decimal> transferDemanded;

    static Decimal get(const QHash<QString, Decimal>& h, const QString& key) { return h.value(key, Decimal(0, 4)); }
    bool HasSchedule(const QString& flow) const { return harm.contains(flow); }
    Decimal Harm(const QString& flow, int month) const;
    Decimal HarmChapter(const QString& flow, const QString& dzial, const QString& rozdzial, int month) const;
};

// Computed columns of a demand header for the chosen flow. `harm` is empty when the month is
// empty or the flow has no schedule; `budzet` empty when the flow has no plan.
struct TDemandFigures {
    std::optional<Decimal> harm, budzet;
    Decimal wartosc, przelano, przelanoDrm, zatw, przelanoPlan;
};
TDemandFigures DemandFiguresOf(const TZapFigures& f, int idZapotrzeb, int okres, const QString& flow);

// One line of the demand editor: a plan chapter of a flow with the demanded amount and figures.
struct TDemandLine {
    QString dzial, rozdzial, przeplyw;
    Decimal wartosc, cHarm, cBudzet, cZatw, cPrzelano, cPrzelanoDrm, cPrzelanoPlan;
};
// One day amount of a line (a stored line of PB_ZAPOTRZEB_POZ when id is not 0).
struct TDayRow {
    int id = 0;
    QString dzial, rozdzial, przeplyw;
    QDate dzien;
    Decimal wartosc;
};

// The editor's lines of a demand: one per plan chapter, with the demand's stored total and the
// figures of the demand's month; the stored lines as day rows.
std::vector<TDemandLine> BuildDemandLines(const std::vector<TPlanChapter>& plan, const TZapFigures& f, int idZapotrzeb, int okres,
                                          const std::vector<TDayRow>& stored);
// The line's amount after its day rows changed: the sum of its day amounts.
Decimal LineTotal(const std::vector<TDayRow>& days, const QString& flow, const QString& dzial, const QString& rozdzial);

// What was paid and demanded in a month stands above its schedule: the test of every demand and
// transfer line (`amount` the new one's, `paid` what approved transfers paid in the month).
bool OverSchedule(const Decimal& amount, const Decimal& paid, const Decimal& harm);

// A month of a chapter whose schedule lies below what approved transfers paid on the unit's demands
// of that month.
struct TScheduleShortfall {
    int month = 0;
    QString przeplyw, dzial, rozdzial;
    Decimal harm, paid;
};
// The months and chapters that a change of the schedule (the unit's figures `before` and `after`
// it) lowered below what was paid in them, by month, flow and chapter; a month already below
// before the change is the change's only where it lowered it further.
std::vector<TScheduleShortfall> ScheduleBelowPaid(const TZapFigures& before, const TZapFigures& after);
// "maj, Wydatki 855 85502: w harmonogramie 100 000,00, przekazano 262 000,00".
QString ScheduleShortfallText(const TScheduleShortfall& s);

// A question answered Yes (true) or No.
using TAsk = std::function<bool(const QString&)>;

// The demand check over the lines of `flow`; false at the first No.
bool CheckDemand(const std::vector<TDemandLine>& lines, const QString& flow, const Decimal& headerPrzelanoDrm,
                 const Decimal& headerPrzelanoPlan, const TAsk& ask);

// Day rows a demand save refuses: a day outside the demand's month (of the budget year), a row
// without a day, a negative amount. Only rows that the save would write are checked (new rows and
// loaded rows whose day or amount changed, not 0); the first fault's message, empty when none.
inline const QString kDayOutsideDemandMonth = QStringLiteral("Dzień %1 w rozdziale %2 nie należy do okresu zapotrzebowania (%3 - %4).");
inline const QString kDayMissing = QStringLiteral("Należy podać dzień w rozdziale %1.");
inline const QString kDayAmountNegative = QStringLiteral("Kwota dnia %1 w rozdziale %2 nie może być ujemna.");
QString CheckDayRows(const std::vector<TDayRow>& days, const std::vector<TDayRow>& loaded, const QString& rok, int okres);

// What a demand save writes over the day rows as loaded: loaded line id (0 = new) with its
// values, loaded ids deleted (gone from the view, left the plan, or set to 0; a new row of 0 is
// not written); or a refusal.
struct TDemandSavePlan {
    std::vector<TDayRow> writes;
    std::vector<int> deletes;
    QString error;  // "Dzień … występuje dwa razy w rozdziale …." when two day rows of a line share a day
};
TDemandSavePlan PlanDemandSave(const std::vector<TDemandLine>& lines, const std::vector<TDayRow>& days, const std::vector<TDayRow>& loaded);

// One row of the transfer editor: a stored line of an approved demand in view.
struct TTransferRow {
    int idPrzelewPoz = 0, idZapotrzeb = 0, idZapotrzebPoz = 0;
    bool used = false;
    QString numerZap;
    int okres = 0;
    QString dzial, rozdzial, przeplyw;
    QDate dzien;
    Decimal harm, budzet, zapotrzeb, zrealizowane, wartosc, przelewy, cPrzelanoPlan;
};
// The plans of the chapters a transfer pays and the schedules of the chapters and months it pays,
// each counted once.
struct TTransferInfo {
    Decimal budzet, harm;
};
TTransferInfo TransferInfo(const std::vector<TTransferRow>& rows);
// After an amount is typed and left: a row is in use when its amount is not 0.
inline bool UsedAfterEdit(const Decimal& amount) { return amount.units() != 0; }

// The transfer check over the rows in view against the current demand's figures. A row paying a
// negative amount and the unit plan test are hard stops: `error` shows them and the check refuses.
bool CheckTransfer(const std::vector<TTransferRow>& rows, const Decimal& demandHarm, const Decimal& demandBudzet,
                   const Decimal& demandPrzelanoPlan, const TAsk& ask, const std::function<void(const QString&)>& error);

// What a transfer save writes over the rows in view: used rows (id 0 = new), ids deleted.
struct TTransferSavePlan {
    std::vector<TTransferRow> writes;
    std::vector<int> deletes;
};
TTransferSavePlan PlanTransferSave(const std::vector<TTransferRow>& rowsInView);

// The calendar's bold days: for every day of the demand (date, has income, has expenditure) in
// date order, the days of the chosen flow grouped by month as "yyyymm=dd,dd".
struct TDemandDay {
    QDate day;
    bool dochody = false, wydatki = false;
};
QStringList MarkDemandDays(const std::vector<TDemandDay>& days, bool income);

}  // namespace tarvo::execution
