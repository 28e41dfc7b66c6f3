#pragma once
// The data module shared by the demands window and the transfers window (never open together):
// the units offered, the chosen unit, month and flow, the demand and transfer lists with their
// computed figures, and the editing tables of the current demand and transfer. The figures are
// read once per unit and flow and again after every write (TZapotrzWork), never per row; the
// window state (edit mode, which buttons work) lives here so that tests drive it without widgets.

#include "core/ErrorLog.h"
#include "core/signin/Rights.h"
#include "execution/demands/ZapotrzWork.h"
#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarvo::report {
class Report;
}

namespace tarvo::core {
class TdtmMain;
class TRights;
}

namespace tarvo::dictionaries {
class TdtmSlwB;
}

namespace tarvo::execution {

enum class TZapWindow { Demands, Transfers };

// The refusal of a day typed outside the demand's month (`first`: its first day).
QString DayOutsideDemandMonthText(const QDate& day, const QDate& first);

// What the demands window lets the user do in view mode.
struct TDemandButtons {
    bool edit = false, approve = false, headerEditors = false, secondNavigator = false, firstNavigatorInsert = false;
};
// What the transfers window lets the user do in view mode.
struct TTransferButtons {
    bool edit = false, approve = false, remove = false, units = false;
};

// A day of the printed demand: its income and expenditure (empty: none that day).
struct TPrintDay {
    QDate dzien;
    std::optional<Decimal> dochody, wydatki;
};

class TdtmZapotrzPrzel {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmZapotrzPrzel")};
public:
    TdtmZapotrzPrzel(dictionaries::TdtmSlwB& slwB, TZapWindow window);
    ~TdtmZapotrzPrzel();
    TdtmZapotrzPrzel(const TdtmZapotrzPrzel&) = delete;
    TdtmZapotrzPrzel& operator=(const TdtmZapotrzPrzel&) = delete;

    // Reads the switch (with its warning), opens the unit list on the dictionaries' current unit
    // and everything for it. False with "Nieprawidłowe informacje o roku budżetowym." without a year.
    bool Create();

    TZapotrzWork& Work() { return *work_; }
    dictionaries::TdtmSlwB& Slw() const { return slwB_; }
    // The level of the approval right of the open window (R_Zap1 or R_Prz1): at 1 the approval
    // button is hidden.
    int ApproveRightLevel();
    TZapWindow Window() const { return window_; }
    const TZapFigures& Figures() const { return figures_; }

    data::QueryDataSet qryFilteredJB;  // units existing in the year, by the window's rights rule
    data::MemTable qryZapotrz;          // the unit's demands of the year with their figures
    data::MemTable memZapotrzPoz;       // demand editor: one line per plan chapter
    data::MemTable memZapPozDays;       // demand editor: the day amounts of the lines
    data::MemTable qryPrzelewy;         // the unit's transfers, one row per flow of their lines
    // The current transfer's own row for its remarks ("Uwagi do przelewu:"), following qryPrzelewy:
    // a key typed there starts the edit (the row locked and read again), the post writes the
    // remarks alone over the value read, and the edit is posted before the transfer list moves or
    // is read again.
    data::QueryDataSet qryPrzelewUwagi;
    data::MemTable memPrzelewyPoz;      // transfer editor: the lines of the approved demands in view
    // The transfers window's "Pozycje zapotrzebowania:": the current demand's stored lines of the
    // chosen flow with an amount, each with what approved transfers paid on the demand's lines of
    // its chapter (c_PRZELANO); sorted by section and chapter.
    data::MemTable qryZapotrzPoz;

    // ---- Choices ----
    int Unit() const { return unit_; }
    void SetUnit(int idJb);
    // 0 "(wszystkie)", 1..12 the months.
    int MonthItem() const { return month_; }
    void SetMonth(int item);
    // 0 "dochody", 1 "wydatki".
    void SetFlow(int item);
    QString CurrentFlowLetter() const { return flow_ == 0 ? QStringLiteral("D") : QStringLiteral("W"); }
    // Re-reads the figures and both lists (keeping the current rows where they still exist).
    void Reload();

    // ---- Demands ----
    int CurrentDemand() const;
    int CurrentDemandStatus() const;
    // A new working demand of the month (the chosen month, or `okres`); its key or 0.
    int NewDemand(int okres, const QString& prefix = {}, const QString& numer = {}, const QString& postfix = {});
    // Writes what the user changed in the header editors of the current working demand over the
    // header as the list read it (TZapotrzWork::UpdateDemandHeader); false, the editors kept, when
    // refused.
    bool UpdateDemandHeader(const QString& prefix, const QString& numer, const QString& postfix, int okres, const QString& uwagi);
    // Asks the navigator's question, deletes the current working demand with its lines.
    bool DeleteDemand();
    // Rebuilds the editing tables for the current demand.
    void RebuildDemandEditor();
    TDemandButtons DemandButtons();
    bool DemandEditMode() const { return demandEdit_; }
    bool EnterDemandEditMode();
    // Checks and writes the editing tables; leaves edit mode when written.
    bool SaveDemand();
    // Leaves edit mode and re-reads the stored amounts.
    void DiscardDemand();
    // Asks, checks and approves the current demand.
    bool ApproveDemand();
    // The first day of the current demand's month (the day editor starts there); invalid without one.
    QDate DemandFirstDay() const;
    // A day row typed into the current line: appended (or changed), or taken off the line by 0, and
    // the line's total updated. A day outside the demand's month is refused with its message.
    bool SetDayAmount(const QDate& day, const Decimal& amount);
    // The current demand's total of the chosen flow as it is being edited: its day rows, also those
    // not yet saved.
    Decimal EditedDemandTotal() const;
    // Takes the current day row off its line (Delete in the day grid) — only in edit mode.
    bool RemoveDay();
    // Moves the current day row's date by `days` (Ctrl+arrows) — only in edit mode, within the month.
    bool MoveDay(int days);
    // The calendar's bold days of the current demand for the chosen flow.
    QStringList DemandDays() const;
    // The days of every unit's approved lines of the chosen flow (the transfers window's calendar
    // with "Pokaż kalendarz dla wszystkich jednostek").
    QStringList AllUnitsDays() const;

    // The days of the current demand's stored lines, in date order (the print's "Pozycje").
    std::vector<TPrintDay> PrintDays() const;
    // The address lines of a unit: name; city; postcode, post office and street; phone; tax ids.
    QStringList AddressLines(int idJb) const;
    // The footer the demand print carries: the sender unit's city and the current demand's date as
    // the print writes them ("<city>, dnia <dd.mm.yyyy>"); empty without a demand.
    QString DemandFooterText() const;
    // The demand print: template `frmPath`/Zap.fr3 over "Zapotrzebowanie" (the current demand),
    // "Pozycje" (its days with DOCHODY and WYDATKI) and "Jednostka" (the sender), with the
    // variables Nadawca, Adresat, Ksie and Dyr. False with the message shown when the template
    // is missing or there is no demand.
    bool PrepareDemandPrint(report::Report& r, const QString& frmPath, const QString& nadawca, const QString& adresat, bool ksie,
                            bool dyr);
    data::MemTable memPrintDemand, memPrintDays;
    data::QueryDataSet qryPrintUnit;

    // ---- Transfers ----
    int CurrentTransfer() const;
    // A transfer is made from, and sent by, a unit the user writes, with the transfers right written.
    bool UnitWritable(int idJb) const { return unitLevels_.Level(idJb) == core::rlReadWrite; }
    bool MayMakeTransfer();
    int NewTransfer();
    bool DeleteTransfer();
    // Stores the sender or receiver the user changed in the current transfer, over the units the
    // list read (TZapotrzWork::SetTransferUnits), and reads the transfers again, the current one
    // staying current: the window shows what was stored. Refused, nothing is read again: the
    // choice stays on screen with the message.
    bool SetTransferUnits(int idOd, int idDo);
    // The remarks typed for the current transfer are posted (true when none were pending); a
    // refusal is shown and the remarks stay as typed.
    bool PostTransferRemarks();
    // Escape in the remarks: what was typed is forgotten and the stored remarks show again; false
    // when nothing was typed.
    bool ForgetTransferRemarks();
    // Told when a key in the remarks met a transfer another desk approved meanwhile (refused with
    // its message): the window reads the transfers again.
    std::function<void()> OnTransferClosed;
    // Refills qryZapotrzPoz for the current demand.
    void FillDemandLinesInView();
    void RebuildTransferEditor();
    TTransferButtons TransferButtons();
    TTransferInfo TransferInfoRow() const;
    bool TransferEditMode() const { return transferEdit_; }
    bool EnterTransferEditMode();
    // Types an amount into the current editor row: used when not 0.
    void SetTransferAmount(const Decimal& amount);
    // The current transfer's total of the chosen flow as it is being edited: its stored total with
    // the rows in view as "Użyj" left them, saved or not.
    Decimal EditedTransferTotal() const;
    bool SaveTransfer();
    void DiscardTransfer();
    bool ApproveTransfer();
    // The demand the transfer checks compare with: the first approved demand of the month in view.
    int TransferDemand() const;

private:
    bool checkDemandDay(const QDate& day) const;
    void setupTransferRemarks();
    void updateLineTotal();
    void setupTables();
    void fillDemands();
    void fillTransfers();
    void refilterEditor();
    // The save, discard and approve of the demand editor and of the transfer editor, one way each:
    // a save posts the row being typed and, once the work has written it, leaves edit mode and reads
    // everything again (a refused save keeps what was typed); a discard cancels that row, leaves edit
    // mode and rebuilds the editor from the stored amounts; an approval, when allowed, asks first
    // and reads everything again once approved.
    bool saveEditor(bool& editing, data::DataSet& rows, const std::function<TZapResult()>& save);
    void discardEditor(bool& editing, data::DataSet& rows, void (TdtmZapotrzPrzel::*rebuild)());
    bool approveAsked(bool allowed, const QString& question, const std::function<TZapResult()>& approve);
    std::vector<TDemandLine> editorLines() const;
    std::vector<TDayRow> editorDays() const;
    std::vector<TTransferRow> editorTransferRows() const;
    core::TRightLevel right(const QString& code);
    core::TRightLevel unitRight(int unit);

    dictionaries::TdtmSlwB& slwB_;
    core::TdtmMain& main_;
    core::TRights* rights_;
    TZapWindow window_;
    std::unique_ptr<TZapotrzWork> work_;
    core::TUnitRights unitLevels_{core::rlReadWrite};  // the user's level of every unit, read at creation
    TZapFigures figures_;
    int unit_ = 0;
    int month_ = 0;
    int flow_ = 1;
    bool demandEdit_ = false, transferEdit_ = false;
    // The editors' rows as loaded: a save writes only what changed since.
    std::vector<TDayRow> loadedDays_;
    QHash<int, TDemandHeader> loadedHeaders_;  // the demand headers as the list read them, by key
    std::vector<TTransferRow> loadedTransfer_;
};

TdtmZapotrzPrzel* dtmZapotrzPrzel();
// Acquires the dictionaries module and creates the data module for one of the two windows; false
// with the message shown when there are no units, no resolutions of the year or no budget year.
bool AcquireDtmZapotrzPrzel(TZapWindow window);
void ReleaseDtmZapotrzPrzel();

}  // namespace tarvo::execution
