#pragma once
// The database side of demands for funds and transfers for one unit and budget year: the figures
// (plan, schedule, demanded, paid) read with a fixed handful of statements whatever the number of
// demands, the editors' rows, and the writes. Each save and approval is one transaction that
// first locks the unit's plan header of the year (the first one), then re-reads the figures and
// checks against them, so that two workstations cannot both spend what only one may: the second
// gets the lock message at once, or, once the first has committed, a check that counts it.

#include "execution/demands/ZapotrzRules.h"

#include <QDate>
#include <QString>
#include <vector>

namespace tarvo::db {
class Connection;
}

namespace tarvo::execution {

// A demand header as the lists show it.
struct TDemandHeader {
    int id = 0;
    QString prefix, numer, postfix;
    int okres = 0;
    int status = 0;
    QDate data, wyslane;
    QString uwagi;
    bool uwagiNull = true;  // no remarks stored (NULL, not an empty text)
    QString Number() const { return DemandNumber(prefix, numer, postfix); }
};

// The paying and receiving units of a transfer ("Od:", "Do:").
struct TTransferUnits {
    int idOd = 0, idDo = 0;
};

// The three parts of a demand's number as its editors hold them.
struct TDemandNumberParts {
    QString prefix, numer, postfix;
};

enum class TZapResult { Done, Refused, Failed };

// A row of a day view: approved demand lines equal in day, unit, flow, section, chapter and amount
// are one row, with what approved transfers paid on all of them.
struct TDayViewRow {
    QDate dzien;
    int idJb = 0;
    QString przeplyw, dzial, rozdzial;
    Decimal wartosc, przelano;
};

class TZapotrzWork {
public:
    // `zapHVO`: final schedule versions of adopted plans count as well.
    TZapotrzWork(db::Connection& conn, QString rok, int userId, bool zapHVO);

    const QString& Rok() const { return rok_; }
    bool ZapHVO() const { return zapHVO_; }
    // The plan counts versions whose resolution is dated on or before this day (31 December of
    // the year unless set).
    void SetPlanDate(const QDate& d) { planDate_ = d; }
    const QDate& PlanDate() const { return planDate_; }

    // Every figure of the unit with five statements.
    TZapFigures ReadFigures(int unit) const;
    // The figures `f` held against one version of a second-generation schedule (PB_HARM_WERSJE; 0:
    // none) in place of the adopted plans' schedules.
    TZapFigures WithScheduleVersion(TZapFigures f, int harmVersion) const;
    // The chapters of the adopted plan as of the plan date, by flow, section and chapter.
    std::vector<TPlanChapter> PlanChapters(int unit) const;
    // The unit's demands of the year (month 0: every month; `approvedOnly`: STATUS 20).
    std::vector<TDemandHeader> Demands(int unit, int month = 0, bool approvedOnly = false) const;
    // The stored lines of a demand as day rows.
    std::vector<TDayRow> StoredLines(int idZapotrzeb) const;
    // The transfer editor's rows: every non-zero line of flow `flow` of the unit's approved
    // demands of month `month` (0: all), used where transfer `idPrzelew` pays it.
    std::vector<TTransferRow> TransferRows(int unit, int idPrzelew, int month, const QString& flow, const TZapFigures& f) const;

    // The approved lines of flow `flow` dated `day` (or on and before it when `upTo`), of the unit
    // or, with unit 0, of every unit.
    std::vector<TDayViewRow> DayView(int unit, const QDate& day, bool upTo, const QString& flow) const;

    // The number a new demand of the unit is offered: the prefix and suffix of the unit's latest
    // demand of the year around the next free number; without an earlier demand the unit's code
    // and the year ("SP1/1/2026").
    TDemandNumberParts ProposedNumber(int unit) const;

    // ---- Writes (each one transaction; the lock message or the database's error shown) ----
    // A new demand header (STATUS 1, today, the signed-in user); its key. Without a month:
    // refused with "Należy podać okres zapotrzebowania.". Without a number it takes the next free
    // number of the unit and year; a number another demand of the unit and year holds is refused
    // with a message.
    int NewDemand(int unit, int okres, const QString& prefix = {}, const QString& numer = {}, const QString& postfix = {});
    // Changes the number, month and remarks of a working demand from the header as it was read
    // (`loaded`) to the editors' values (`typed`): only what the user changed is written, each
    // column where the row still holds what was read (its month range follows the month), so that
    // another desk's change of another column stays. A column another desk changed meanwhile
    // refuses the whole change with the changed-rows message; a number another demand of the unit
    // and year holds, with its own message. Nothing is written then.
    bool UpdateDemandHeader(const TDemandHeader& loaded, const TDemandHeader& typed);
    // Deletes a working demand with its lines.
    bool DeleteDemand(int idZapotrzeb);
    // Checks the day rows (CheckDayRows) and the lines of `flow` (questions through `ask`) against
    // figures re-read under the lock, and writes what changed since `loaded` (the day rows as the
    // editor loaded them): refused without writing on a bad day row, a No or a duplicate day;
    // Failed with the changed-rows message when another workstation changed or deleted a row the
    // save writes (or added its day) since the load, nothing written.
    TZapResult SaveDemand(int unit, int idZapotrzeb, const std::vector<TDemandLine>& lines, const std::vector<TDayRow>& days,
                          const std::vector<TDayRow>& loaded, const QString& flow, const TAsk& ask);
    // Checks the stored lines of `flow` and approves (STATUS 20, once).
    TZapResult ApproveDemand(int unit, int idZapotrzeb, const QString& flow, const TAsk& ask);

    // A new transfer from the unit to itself; its key.
    int NewTransfer(int unit);
    bool DeleteTransfer(int idPrzelew);
    // Sets the paying and receiving units of a working transfer from those the window read
    // (`loaded`) to those chosen: only a side the user changed is written, where the row still holds
    // the unit read, so that another desk's change of the other side stays; a side another desk
    // changed meanwhile refuses the change with the changed-rows message, nothing written.
    bool SetTransferUnits(int idPrzelew, const TTransferUnits& loaded, const TTransferUnits& chosen);
    // Checks the rows in view (user's `used`/`wartosc` over figures re-read under the lock) against
    // the current demand's figures and writes what changed since `loaded` (the rows as the editor
    // loaded them), as SaveDemand does.
    TZapResult SaveTransfer(int unit, int idPrzelew, int idZapotrzeb, int month, const QString& flow,
                            const std::vector<TTransferRow>& rowsInView, const std::vector<TTransferRow>& loaded, const TAsk& ask);
    // Checks the transfer's stored rows in view and approves it (STATUS 20, once).
    TZapResult ApproveTransfer(int unit, int idPrzelew, int idZapotrzeb, int month, const QString& flow, const TAsk& ask);

private:
    void lockUnitPlan(int unit);
    QStringList demandNumbers(int unit) const;
    // Whether another demand (not `except`) of the unit and year has this number; says so.
    bool numberTaken(int unit, const QString& prefix, const QString& numer, const QString& postfix, int except) const;
    TDemandHeader demand(int idZapotrzeb) const;
    TZapResult guarded(const std::function<TZapResult()>& work);
    bool write(const std::function<void()>& work);
    // Deletes a header that is not approved with its lines, in one transaction.
    bool deleteWithLines(const char* header, const char* lines, const char* key, int id, const QString& refusal);
    // The demand's or transfer's row locked and read again in the operation's transaction;
    // refused (data::StateChanged with `refusal`) when it is gone or approved.
    void requireNotApproved(const char* header, const char* key, int id, const QString& refusal);

    db::Connection& conn_;
    QString rok_;
    int userId_;
    bool zapHVO_;
    QDate planDate_;
};

// The checks' questions asked through the dialog service (Yes/No).
TAsk ConfirmByDialog();

// Reads CONF ZapHVO (1 = on).
bool ReadZapHVO(db::Connection& conn);

}  // namespace tarvo::execution
