#pragma once
// The balance of requests: the units' budget-change requests weighed against the plan in force
// before the current resolution. The module holds the three choices (unit types, units, request
// versions) as id lists, the request list, the two sides of the balance and the verification of
// the chosen requests; the window only binds widgets to it. Every list is limited to the units
// the user has a right to, and every value reaches SQL as a parameter.

#include "core/ErrorLog.h"
#include "core/signin/Rights.h"
#include "organ_budget/balance/BilansWRules.h"
#include "platform/data/QueryDataSet.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <array>
#include <functional>

namespace tarvo::core {
class TdtmMain;
}
namespace tarvo::report {
class Report;
}

namespace tarvo::organ_budget {

// What the module needs of the program.
struct TBilansWContext {
    std::function<core::TdtmMain*()> main;
    // GetRightLevel of the signed-in user; unset: every right granted (2).
    std::function<core::TRightLevel(const QString& code)> rightLevel;
    // The signed-in user's unit levels (GetUnitRightLevel for every unit); unset: every unit read and write.
    std::function<core::TUnitRights()> unitRights;
    std::function<QString()> frmPath;    // the report folder
    std::function<bool()> serviceMode;   // unset: never
    std::function<QDate()> today;        // unset: the system date
};
// Installed once at start-up (and by tests); acquiring without a main module fails.
void SetBilansWContext(TBilansWContext context);
const TBilansWContext& BilansWContext();

// The request filters of the settings page.
struct TWnioskiFilter {
    QDate od, doDnia;
    std::array<bool, swCount> stany{true, false, false, false, false, false, false};
    bool uchwala = true;      // "Uchwała" (PODTYP 2)
    bool zarzadzenie = true;  // "Zarządzenie" (PODTYP 3)
    QString nrW;              // "Wyrażenie w numerze wniosku"
};

// What a verification did.
struct TWeryfikacjaResult {
    bool done = false;       // committed
    int verified = 0;        // request rows changed
};

class TdtmBilansW {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmBilansW")};
    core::TdtmMain& main_;
    db::Connection& db_;

public:
    explicit TdtmBilansW(core::TdtmMain& main);
    ~TdtmBilansW();
    TdtmBilansW(const TdtmBilansW&) = delete;
    TdtmBilansW& operator=(const TdtmBilansW&) = delete;

    core::TdtmMain& Main() const { return main_; }

    // The id lists (see BilansWRules.h).
    static void AddToIdList(QString& list, const QString& id) { organ_budget::AddToIdList(list, id); }
    static void RemoveFromIdList(QString& list, const QString& id) { organ_budget::RemoveFromIdList(list, id); }
    static bool IsOnIdList(const QString& list, const QString& id) { return organ_budget::IsOnIdList(list, id); }
    static QString IdListToSql(const QString& list, bool quoted) { return organ_budget::IdListToSql(list, quoted); }

    QString TypyJB;      // chosen unit types
    QString Jednostki;   // chosen units
    QString Wnioski;     // chosen request versions (IDSPRAW)
    QString Permitted;   // the units the user has a right to, "1,2,3"

    TWnioskiFilter Filter;
    TPoziomy Poziomy = DefaultPoziomy();
    int PrzeplywIndex = 0;
    // Active columns of the positions grid (0..7) as of the last rebuild.
    std::array<bool, 8> Active = ActiveColumns(DefaultPoziomy());

    data::QueryDataSet qryTypyJB{db_};
    data::QueryDataSet qryJBAll{db_};
    data::QueryDataSet qryJB{db_};
    data::QueryDataSet qryWnioski{db_};
    data::QueryDataSet qryPlan{db_};
    data::QueryDataSet qryPozycje{db_};

    // The current resolution's id, date and year.
    int IdUchwaly() const;
    QDate DataU() const;
    QString RokB() const;
    QString CurrentYear() const;

    // Request-list parameters and the unit types, as the module is acquired.
    void Create();
    void Destroy();

    // The window's show: no type, unit or request chosen, the dates 1 January to 31 December of
    // the year, the permitted units read (with progress) and the lists opened.
    void Start(const std::function<void(int count)>& start = {}, const std::function<void()>& step = {});
    // Why the list of units is empty: no unit of the year, or none the user may read.
    QString EmptyUnitsMessage();
    // The permitted list from qryJBAll and the unit rights; `step` is called once per unit read.
    void LoadPermitted(const std::function<void(int count)>& start = {}, const std::function<void()>& step = {});
    void OpenJednostki();
    void OpenWnioski();
    // Rebuilds the balance; false when the statements are unchanged and nothing was reopened.
    bool BuildBilans();

    // Clicks on the three lists: a row's key toggled, or "X" (all or none).
    void ClickTyp();
    void ClickJednostka();
    void ClickWniosek();
    void ClickTypyTitle();
    void ClickJednostkiTitle();
    void ClickWnioskiTitle();

    // "Weryfikuj": shown at P_Wz level exactly 2 (and, once a list is open, with "Roboczy" or
    // "Zatwierdzony" ticked); enabled while a request version is chosen.
    bool WeryfikujAllowed() const;
    bool WeryfikujVisible() const;
    bool WeryfikujEnabled() const { return !Wnioski.isEmpty(); }
    // Verifies the chosen requests after the user's confirmation: one transaction of updates that
    // re-check each request's state; a lock conflict verifies none.
    TWeryfikacjaResult Weryfikuj();

    // The clipboard text of the positions (empty when there are none).
    QString ClipboardText(const std::function<void()>& step = {});

    // The statement a service-panel choice shows: "qryPozycje", "qryPlan", "qryWnioski".
    QString ServiceText(const QString& dataset);
    bool ServiceActive(const QString& dataset);

    // The print: the template "BilansW/BilansW.fr3" of the report folder, or the carried layout
    // when there is none; qryPozycje as frxDBBilansW and the print's variables.
    void PrepareReport(report::Report& report, const QString& frmPath, const TBilansWPrintOptions& options,
                       const QString& przeplyw, const QDate& printDate);

    // The totals of the balance by section (level 0), chapter (1) and over all (2): each position
    // once, however many paragraph groups list it, as the lines would total without the groups;
    // the column C_PLAN, C_ZWIEKSZENIE, C_ZMNIEJSZENIE or C_PLAN_PO. The report function
    // SumaBilansu(level, column, section, chapter).
    tarvo::Decimal Total(int level, const QString& column, const QString& dzial, const QString& rozdzial) const;

private:
    void setupDataSets();
    void calcPozycje(data::DataSet& ds);
    void buildTotals(const TBilansInput& in);
    core::TRightLevel rightLevel(const QString& code) const;
    void toggleTitle(data::QueryDataSet& ds, QString& list, const char* field);
    data::QueryDataSet& serviceDataSet(const QString& dataset);

    QHash<QString, tarvo::Decimal> plan_;  // plan lines by their key values
    QHash<QString, TBilansFigures> totals_;  // by "", "D|<section>", "R|<section>|<chapter>"
    TBilansSql built_;
    bool haveBuilt_ = false;
    bool wnioskiOpened_ = false;
    int weryfikujLevel_ = -1;
    core::TUnitRights unitLevels_{core::rlReadWrite};  // read with the permitted units
};

// The module's one instance while anybody holds it, else nullptr.
TdtmBilansW* dtmBilansW();
// With the hourglass: counts one use more, creating the module at the first; false with
// "Niepowodzenie przy otwieraniu tabel bazy danych. [dtmBilansW]" when that fails.
bool AcquireDtmBilansW();
// Counts one use less, freeing the module at zero; false with
// "Niepowodzenie przy zwalnianiu zasobów modułu. [dtmBilansW]" when freeing fails.
bool ReleaseDtmBilansW();

// The key of a balance line: its key values joined (nulls kept apart from empty texts).
QString BilansKey(const data::DataSet& ds);

}  // namespace tarvo::organ_budget
