#pragma once
// The shared dictionaries data module. Windows of every subsystem hold it while they are open
// (AcquireDtmSlwB/ReleaseDtmSlwB count the holders; the first creates it, the last frees it) and
// bind to its datasets by name. Every editable dataset is bound once to the edit protocol with
// its row (EditProtocol.h); the unit rules sit here too, so that tests drive them without a
// window.

#include "core/ErrorLog.h"
#include "core/signin/Rights.h"
#include "dictionaries/units/UnitPeriod.h"
#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/DbError.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tarvo::core {
class TdtmMain;
}

namespace tarvo::dictionaries {

struct TGrupyPState;
struct TGrupyZWindow;
struct TZadaniaChoices;

// What the module needs of the program: the main data module and the signed-in user's rights.
struct TSlwBContext {
    std::function<core::TdtmMain*()> main;
    std::function<core::TRights*()> rights;
};
// Installed once at start-up (and by tests); acquiring without it fails.
void SetDtmSlwBContext(TSlwBContext context);

// The years a budget year may be (the budget years window offers no other); a date typed in the
// multi-year windows lies in them.
inline constexpr int kFirstBudgetYear = 2000;
inline constexpr int kLastBudgetYear = 2080;

// A budget year typed outside the years above.
inline const QString kYearOutOfRange = QStringLiteral("Rok budżetowy musi być liczbą z przedziału %1 - %2!")
                                           .arg(kFirstBudgetYear)
                                           .arg(kLastBudgetYear);

inline const QString kUnitDeleteRefused = QStringLiteral("Usuniecie tej jednostki nie jest mozliwe!");
inline const QString kKodNotUnique = QStringLiteral("Taki kod już istnieje - popraw!");
// A unit liquidated before it was created would exist on no day.
inline const QString kUnitDatesReversed =
    QStringLiteral("Data \"Zlikwidowana:\" nie może być wcześniejsza niż data \"Utworzona:\"!");

class TdtmSlwB {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmSlwB")};
    db::Connection& db_;
    core::TdtmMain& main_;
    core::TRights* rights_;

public:
    TdtmSlwB(core::TdtmMain& main, core::TRights* rights);
    ~TdtmSlwB();
    TdtmSlwB(const TdtmSlwB&) = delete;
    TdtmSlwB& operator=(const TdtmSlwB&) = delete;

    core::TdtmMain& Main() const { return main_; }
    core::TRights* Rights() const { return rights_; }
    db::Connection& DB() const;

    // ---- Datasets, each with its data source ----
    data::QueryDataSet qryLataB{db_};
    data::QueryDataSet qryJB{db_};
    data::QueryDataSet tblJB{db_};
    data::QueryDataSet qryJO{db_};
    data::QueryDataSet tblTypyJB{db_};
    data::MemTable memTypyJ;
    data::MemTable memKatJ;
    data::QueryDataSet qryS_JSTWyk{db_};
    data::QueryDataSet qryParams{db_};
    data::QueryDataSet qryPB_ZADANIA_GL{db_};
    data::QueryDataSet qryPB_ZADANIA{db_};
    data::QueryDataSet qryPB_ZADANIA_K{db_};
    data::QueryDataSet qryPB_ZADANIA_Kr{db_};
    data::QueryDataSet qryPB_ZADANIA_LUK{db_};
    data::QueryDataSet qryZ0{db_};
    data::QueryDataSet qryZADANIA_PARENT{db_};
    data::QueryDataSet qryZADANIA_POD{db_};
    data::QueryDataSet qryPB_SL_ZADANIA{db_};
    data::QueryDataSet qryPB_S_TYPY_WPF{db_};
    data::QueryDataSet qryPB_PROGRAMY_WPI{db_};
    data::QueryDataSet qryProjektyUE{db_};
    data::QueryDataSet qryPB_S_GRUPYZ{db_};
    data::QueryDataSet qryPB_GRUPYZ{db_};
    data::QueryDataSet qryPB_GRZ{db_};
    data::QueryDataSet qryPB_SL_GRZ{db_};
    data::QueryDataSet tblS_GrupyZ{db_};
    data::QueryDataSet qryDecyd{db_};
    data::QueryDataSet qryZrFin{db_};
    data::QueryDataSet qryTypyZrFin{db_};
    data::QueryDataSet qryKontr{db_};
    data::QueryDataSet tblTypyKontr{db_};
    data::QueryDataSet qryPB_S_GRUPY_PAR{db_};
    data::QueryDataSet qryPB_GRUPY_PAR{db_};
    data::QueryDataSet qryPar{db_};
    data::QueryDataSet qryUPB_S_GRUPY_PAR{db_};
    data::QueryDataSet qryPB_S_GRUPYP{db_};
    data::QueryDataSet tblS_GrupyP{db_};
    data::QueryDataSet qryPB_SL_PARAGRAFY{db_};
    data::QueryDataSet qryPB_GRUPY_P{db_};
    data::QueryDataSet TestQuery{db_};
    data::QueryDataSet qryRob{db_};

    data::DataSet& dsLataB = qryLataB;
    data::DataSet& dsJB = qryJB;
    data::DataSet& dsS_JB = tblJB;
    data::DataSet& dsJO = qryJO;
    data::DataSet& dsTypyJB = tblTypyJB;
    data::DataSet& dsTypyJ = memTypyJ;
    data::DataSet& dsKatJ = memKatJ;
    data::DataSet& srcqryS_JSTWyk = qryS_JSTWyk;
    data::DataSet& srcqryParams = qryParams;
    data::DataSet& dsPB_ZADANIA_GL = qryPB_ZADANIA_GL;
    data::DataSet& dsPB_ZADANIA = qryPB_ZADANIA;
    data::DataSet& dsPB_ZADANIA_K = qryPB_ZADANIA_K;
    data::DataSet& dsPB_ZADANIA_Kr = qryPB_ZADANIA_Kr;
    data::DataSet& srcZADANIA_LUK = qryPB_ZADANIA_LUK;
    data::DataSet& srcZadania_Parent = qryZADANIA_PARENT;
    data::DataSet& srcZadania_Pod = qryZADANIA_POD;
    data::DataSet& dsPB_SL_ZADANIA = qryPB_SL_ZADANIA;
    data::DataSet& dsPB_S_TYPY_WPF = qryPB_S_TYPY_WPF;
    data::DataSet& srcPB_PROGRAMY_WPI = qryPB_PROGRAMY_WPI;
    data::DataSet& dsProjektyUE = qryProjektyUE;
    data::DataSet& dsPB_S_GRUPYZ = qryPB_S_GRUPYZ;
    data::DataSet& dsPB_GRUPYZ = qryPB_GRUPYZ;
    data::DataSet& dsPB_GRZ = qryPB_GRZ;
    data::DataSet& dsPB_SL_GRZ = qryPB_SL_GRZ;
    data::DataSet& dsS_GrupyZ = tblS_GrupyZ;
    data::DataSet& dsDecyd = qryDecyd;
    data::DataSet& dsZrFin = qryZrFin;
    data::DataSet& dsTypyZrFin = qryTypyZrFin;
    data::DataSet& dsKontr = qryKontr;
    data::DataSet& dsTypyKontr = tblTypyKontr;

    // ---- State read and written by the subsystems ----
    bool UserUnitsOnly() const { return userUnitsOnly_; }
    // Hides (or shows again) the units the user has no right to; refilters the unit list.
    void SetUserUnitsOnly(bool on);
    bool HasSubtasks = false;
    // Paragraph groups (GrupyPar.h).
    std::unique_ptr<TGrupyPState> GrupyP;
    // The task-groups window's choices while it is open (nullptr otherwise); the group rules
    // read them (GrupyZ.h).
    TGrupyZWindow* GrupyZWindow = nullptr;
    // The task window's choices while it is open (nullptr otherwise); new task rows and posts
    // read them.
    TZadaniaChoices* ZadaniaWindow = nullptr;
    // The flow letters of the organ budget window and of the unit budget print window while
    // they are open (empty otherwise); the paragraph and task group lists read them.
    void SetOrganReportFlows(const QString& flows) { organReportFlows_ = flows; }
    void SetUnitPrintFlows(const QString& flows) { unitPrintFlows_ = flows; }
    const QString& OrganReportFlows() const { return organReportFlows_; }
    const QString& UnitPrintFlows() const { return unitPrintFlows_; }

    // ---- Routines ----
    // Single value (column "wartosc") and one statement, on the module's scratch query: a duplicate
    // key or a lock conflict shows its shared message; no failure reads as success.
    db::SqlResult QueryValue(const QString& sql, const QVariantMap& params = {});
    db::SqlResult ExecSql(const QString& sql, const QVariantMap& params = {});
    // Whether the code in `codeField` of the dataset's current row is still free in `table`.
    // While inserting always tested; while editing only when `keyField` is given, the row itself
    // excluded. A taken code shows the warning; a failed count shows the database's text; both
    // give false. `table`, `codeField` and `keyField` are the program's own names, never input.
    bool IsKodUnique(data::DataSet& ds, const QString& table, const QString& codeField, const QString& keyField = {});
    // Opens the task list, the yearly texts of the year current in qryLataB and the multi-year
    // task types valid today.
    void OpenQryZadania();

    // ---- Standard tasks (ZadaniaStd.cpp) ----
    // The missing standard tasks of unit `idJb`: one per statutory group whose KOD_0 is among the
    // comma-separated `codes` and per kind in `kinds` ("B", "M"), each posted through the task
    // register's rules. False when a check or a failed read stopped it (its message shown; the
    // tasks posted before stay); `added` counts the new tasks.
    bool GenerateStdZadania(int idJb, const QString& codes, const QString& kinds, const QString& supplementG,
                            const QString& supplementP, int* added = nullptr);
    // The inner step over the groups of qryRob for one prefix and part letter.
    bool AppendStdZadania(const QString& prefix, const QString& part);

    // ---- Units ----
    // The window's code edit takes the focus (new unit, taken code).
    std::function<void()> FocusUnitCode;
    // Refilters the unit list after the budget year changed.
    void RefilterUnits();
    // "Przypisz kody GUS i REGON": the local government's territorial codes into every unit of
    // the list, its REGON where the unit has none. False when nothing could be assigned.
    bool AssignTerritorialCodes();
    // The hidden full delete of a unit with its tasks, plans and organ links, in one transaction.
    // Needs the units right 5; refused while requests, schedules, demands or expected execution
    // name the unit. True when the unit is gone.
    bool FullDeleteUnit(int idJb);

    // ---- Budget years, decision makers, financing sources, contractors (dtmSlwBSmall.cpp) ----
    // The year "Nowy" proposes: the latest stored year + 1, the current calendar year when none
    // is stored; always inside the spinner's range 2000 to 2080.
    int ProposedYear();
    // Appends the year and posts it; false when a check or the database refused (the row then
    // stays in insert, its message shown). A row a refusal left in insert takes the year typed
    // since in its place. On success the list stands on its last row.
    bool AddBudgetYear(int year);
    // "Anuluj" of the new year's panel: a row a refusal left in insert goes.
    void CancelNewYear();
    // Closing the years window: commits, re-reads the main module's years and makes the year
    // current in qryLataB the current budget year. False with "Musisz wprowadzić rok!!!" when no
    // year exists.
    bool CloseLataB();
    // Puts qryLataB on the working year (the main module's current budget year), so that the
    // windows listing the years open on it and closing them keeps it; false when it is not listed.
    bool LocateWorkingYear();
    // The decision makers window's default period for new rows (unset without the window: today
    // to 2080-12-31).
    std::optional<std::pair<QDate, QDate>> DecydPeriod;
    // The financing-source window's flow letter (Z, K or D): only its rows are listed and new rows
    // take it. Empty removes the filter.
    void SetZrFinFlow(const QString& letter);
    const QString& ZrFinFlow() const { return zrFinFlow_; }
    // Whether a financing source names the current financing-source type.
    bool ZrFinTypeAssigned();
    // Whether the current financing-source type is built in (RODZAJ "C"): it is not edited.
    bool ZrFinTypeBuiltIn();
    // The windows' code edits take the focus (new row, edit started, taken code).
    std::function<void()> FocusDecydKod, FocusZrFinKod, FocusKontrKod, FocusKontrTypKod;
    // Whether an edit of the window has the focus (an edit then starts without moving it).
    std::function<bool()> EditorFocused;
    // After every move in the financing-source types (the window shows whether the type is
    // built in and whether a source names it).
    std::function<void()> ZrFinTypeMoved;

    // Creation steps 1 to 5; throws when a dataset cannot be opened.
    void Create();
    // Before freeing: the main module's decision makers follow, the updatable queries close.
    void Destroy();

private:
    void setupDataSets();
    void setupUnits();
    void setupProgrammes();
    void setupSmallDictionaries();
    bool unitPasses(data::DataSet& ds);
    void readUnitRights();
    void checkUnitBeforePost(data::DataSet& ds);
    void unitDefaults(data::DataSet& ds);
    void checkUnitBeforeDelete(data::DataSet& ds);
    void repairParents(data::DataSet& ds);
    bool rightLevelIs(const QString& code, core::TRightLevel level);
    // A count that must be 0; a failed count is shown and refuses as well.
    bool countIsZero(const QString& sql, const QVariantMap& params, const QString& refusal);

    bool userUnitsOnly_ = false;
    QString organReportFlows_, unitPrintFlows_;
    // The user's unit rights, read once per open of the unit list rather than per row.
    std::optional<core::TUnitRights> unitRights_;
    QString zrFinFlow_;
    // The standard-task generation under way (its unit, kind, codes and count), else nullptr.
    struct TStdRun;
    TStdRun* stdRun_ = nullptr;
};

// A window that replaces a shared dataset's statement while it is open: the statement the module
// gave is back (and the dataset closed) when the window's scope ends.
class TReplacedStatement {
public:
    TReplacedStatement(data::QueryDataSet& ds, const QString& sql) : ds_(ds), saved_(ds.Sql()) { ds_.SetSql(sql); }
    ~TReplacedStatement() { ds_.SetSql(saved_); }
    TReplacedStatement(const TReplacedStatement&) = delete;
    TReplacedStatement& operator=(const TReplacedStatement&) = delete;

private:
    data::QueryDataSet& ds_;
    QString saved_;
};

// The module's one instance while anybody holds it, else nullptr.
TdtmSlwB* dtmSlwB();
// Creates the module at the first hold (hourglass cursor meanwhile); false with the error box
// when that fails.
bool AcquireDtmSlwB();
// Frees the module at the last release; false with the error box when freeing fails.
bool ReleaseDtmSlwB();
int DtmSlwBUseCount();

// Holds the module for a scope.
class TDtmSlwBHolder {
public:
    TDtmSlwBHolder() : held_(AcquireDtmSlwB()) {}
    ~TDtmSlwBHolder()
    {
        if (held_) ReleaseDtmSlwB();
    }
    TDtmSlwBHolder(const TDtmSlwBHolder&) = delete;
    TDtmSlwBHolder& operator=(const TDtmSlwBHolder&) = delete;
    bool held() const { return held_; }
    explicit operator bool() const { return held_; }

private:
    bool held_;
};

}  // namespace tarvo::dictionaries
