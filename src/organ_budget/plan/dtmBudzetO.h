#pragma once
// The organ budget data module: the organ plan versions of the current resolution, the unit plan
// versions offered for aggregation with their per-unit summary, the aggregated organ plan at four
// levels beside its comparison values, and the dictionary datasets the organ reports read.
// One module is shared while anybody holds it (AcquireDtmBudzetO/ReleaseDtmBudzetO count the
// holders). The window's choices that filter the module's datasets live in TBudzetOWindow, which
// the organ budget window points the module at while it exists; everything else is decided here,
// so that tests drive it without widgets.

#include "core/ErrorLog.h"
#include "organ_budget/SqlLines.h"
#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"
#include "platform/data/ReadOnlyQuery.h"
#include "platform/db/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tarvo::core {
class TdtmMain;
}

namespace tarvo::organ_budget {

// What the module needs of the program.
struct TBudzetOContext {
    std::function<core::TdtmMain*()> main;
    std::function<bool()> serviceMode;  // unset: never
};
// Installed once at start-up (and by tests); acquiring without a main module fails.
void SetBudzetOContext(TBudzetOContext context);
const TBudzetOContext& BudzetOContext();

// Status of organ and unit plan versions (PB_BUDZET_O.STATUS, PB_BUDZET_J.STATUS).
enum TBudzetOStatus { bosFinal = 0, bosWorking = 1, bosAdopted = 9, bosArchived = 10 };
// "ostateczna", "robocza", "uchwalona", "robocza archiwalna"; empty for any other code.
QString BudzetOStatusText(const QVariant& status);

// The window's choice of approval: "wszystkie", "zakończone" (DATAZATW set), "niezakończone".
enum class TApprovalChoice { All, Approved, NotApproved };
// A version passes a status set (bit n for status n, codes 0 to 15) and an approval choice.
bool VersionPasses(const QVariant& status, const QVariant& dataZatw, quint16 statusSet, TApprovalChoice approval);
// The status set of the window's boxes: final adds 0 and 9, working 1, archived 10.
quint16 VersionStatusSet(bool finalBox, bool workingBox, bool archivedBox);

// The classification and group filter of the aggregated plan, taken by the window.
struct TBudzetOFilter {
    bool IsFD = false, IsFR = false, IsFP = false, IsFP4 = false, IsFZ = false;
    QString Dzial, Rozdzial, Par, Par4, KodZ;
    bool IsFZwzp = false;  // task kind: only while the expenditure side is shown
    int Zwzp = 0;
    bool IsFGrpZ = false;  // task group, the applied one
    int GrpZ = 0;
    bool IsFTypyJ = false;  // unit types
    QStringList TypyJ;
};

// The organ budget window's state that the module's filters read while the window exists.
struct TBudzetOWindow {
    quint16 VersionStatusFilter = VersionStatusSet(true, true, true);
    TApprovalChoice VersionApproval = TApprovalChoice::All;
    quint16 UnitPlanStatusFilter = VersionStatusSet(true, true, true);
    TApprovalChoice UnitPlanApproval = TApprovalChoice::All;
    QString ScreenFlow = QStringLiteral("D");
    bool Filtruj = false;  // the popup's "Filtruj" ticked: the positions keep only the classification filter's rows
    TBudzetOFilter Filter;
};

// The current resolution as the aggregation and the verification need it.
struct TUchwala {
    int idUchwaly = 0;
    QString rokb;
    QString typspr;
    int podtyp = 0;
    QDate dataU, dataUod;
    int kolejU = 0;
    bool isPlan() const { return typspr.trimmed() == QLatin1String("PB"); }
};

// The calculated columns of one aggregated row (a looked-up `Plan`, `WARTOSC`, `PlanUb`, `PlanWyk`).
struct TPlanRowFigures {
    std::optional<tarvo::Decimal> zwiekszenie, zmniejszenie, planZm;
    std::optional<double> zP, uB, wykP;
    std::optional<tarvo::Decimal> plan;  // the 'PB' rule: the row's own sum
};
struct TCalcOptions {
    bool planResolution = false;  // TYPSPR 'PB'
    int currentUchwala = 0;
    // For rows that carry ID_UCHWALY: whether the row's resolution counts its increase and decrease
    // (unset: only the current resolution's rows do).
    std::function<bool(int idUchwaly)> countsResolution;
};
TPlanRowFigures CalcPlanRow(const std::optional<tarvo::Decimal>& plan, const tarvo::Decimal& wartosc,
                            const std::optional<tarvo::Decimal>& planUb, const std::optional<tarvo::Decimal>& planWyk,
                            std::optional<int> rowUchwala, const TCalcOptions& options);
// The same as the calculated-field handler of an aggregated or report dataset: reads its
// `Plan`, `WARTOSC`, `PlanUb`, `PlanWyk` (and `ID_UCHWALY`) and writes the calculated fields it has.
void CalcPlanFields(data::DataSet& ds, const TCalcOptions& options);
// Adds the lookup and calculated fields of an aggregated dataset (before it opens).
void AddPlanFields(data::DataSet& ds, data::DataSet* planBefore, data::DataSet* lastYear, data::DataSet* execution,
                   const QString& key);

class TdtmBudzetO {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmBudzetO")};
    core::TdtmMain& main_;
    db::Connection& db_;

public:
    explicit TdtmBudzetO(core::TdtmMain& main);
    ~TdtmBudzetO();
    TdtmBudzetO(const TdtmBudzetO&) = delete;
    TdtmBudzetO& operator=(const TdtmBudzetO&) = delete;

    core::TdtmMain& Main() const { return main_; }
    db::Connection& DB() const { return db_; }

    // The window's state while it exists (nullptr otherwise: nothing is filtered by it).
    TBudzetOWindow* Window = nullptr;

    // ---- Versions of the current resolution and the unit plans offered ----
    data::QueryDataSet qryBudzetO{db_};
    data::DataSet& dsBudzetO = qryBudzetO;
    // Told of every change of the selected version.
    std::function<void()> OnVersionChanged;
    data::MemTable memPlanyJ{QStringLiteral("memPlanyJ")};
    data::DataSet& srcPlanyJ = memPlanyJ;
    data::MemTable memOJ_Sum{QStringLiteral("memOJ_Sum")};
    data::DataSet& dsOJ_Sum = memOJ_Sum;
    int UnitCount = 0;
    int ChosenCount = 0;
    QString ScreenFlow = QStringLiteral("D");
    data::QueryDataSet qryO{db_};
    data::QueryDataSet qryBudzetRob{db_};
    data::QueryDataSet qryStdT{db_};

    // ---- Dictionary datasets of the organ reports ----
    data::QueryDataSet qryS_DZIAL{db_}, qryS_ROZDZ{db_}, qryS_PARD{db_}, qryS_PARD4{db_}, qryS_PARW{db_}, qryS_PARW4{db_};
    data::QueryDataSet qryPB_S_KONTR{db_}, qryPB_S_ZRFIN{db_}, qryPB_S_GRUPYZ{db_}, qryPB_ZADANIA{db_};
    data::QueryDataSet qryPB_S_PROGRAMY_WPI{db_}, qryPB_S_JB{db_}, qryPB_S_JB_Inw{db_}, qryPB_GRUPY_PAR{db_};
    data::QueryDataSet qryPB_UCHWALY{db_}, qryPB_S_JB_TYPY{db_}, qryGrupyZInne{db_}, qryPB_ZADANIA_R{db_};
    data::QueryDataSet qryZadaniaDysp{db_}, qryZadania0{db_};

    // ---- The aggregated plan ----
    data::QueryDataSet qryBOrg0{db_}, qryBOrgPar{db_}, qryBOrgDzial{db_}, qryBOrgRozdz{db_};
    // The sums of each comparison (the plan before the resolution, the year before, the expected
    // execution) that the aggregated rows look up.
    data::ReadOnlyQuery qryPlanPoZ{db_}, qryUbR{db_}, qryPWykZ{db_};
    data::ReadOnlyQuery qryPlanPar{db_}, qryUbRP{db_}, qryPWykP{db_};
    data::ReadOnlyQuery qryPlanDzial{db_}, qryUbRD{db_}, qryPWykD{db_};
    data::ReadOnlyQuery qryPlanRozdz{db_}, qryUbRR{db_}, qryPWykR{db_};
    data::QueryDataSet qryPWykMain{db_};
    data::QueryDataSet qryBOsumy{db_};
    // The last adopted resolution of a type below 3 before the current one (the reports' base of a
    // correction); rebuilt at the window's show for a resolution of a type above 2.
    data::QueryDataSet qryUchwUW{db_};
    // The candidates of the print page's "Wybór": the chapters and the parent tasks of the selected
    // version's plans (and, for a correction, of the adopted plans before it). Built at the first
    // opening, later only bound again.
    data::QueryDataSet qryRozdzSel{db_};
    data::QueryDataSet qryZadNSel{db_};
    // The flow letters the parent tasks are narrowed to (the report's flows while "filtruj" is
    // ticked); empty: every flow.
    QString ZadNSelFlows;

    // ---- Routines ----
    // The current resolution (the current row of the main module's resolution list); idUchwaly 0
    // when there is none.
    TUchwala CurrentUchwala() const;
    // The selected organ version (current row of qryBudzetO), 0 when none.
    int SelectedVersion() const;

    // Reloads memPlanyJ, memOJ_Sum, UnitCount and ChosenCount for the current resolution and the
    // selected version.
    void LoadPlanyJ();
    // The version memPlanyJ's links were read for and its last-change stamp then: a save of the
    // links writes only while the stamp, which every save of a version's links advances, stands.
    int PlanyJVersion = 0;
    QVariant PlanyJStamp;
    // The links of an organ version go; the caller commits.
    void DeleteBudzetOJ(int idSpraw);
    void setCalcFieldsStatus(data::DataSet& ds);
    // The validity of a dictionary row at the current resolution.
    bool IsValidAtResolution(data::DataSet& ds);
    // The ids of the chosen unit plans that the list's filter shows.
    std::vector<int> ChosenSet();
    // Binds the expected-execution documents as the window does: the resolution's DATA_U, and its
    // budget year for a change resolution, the year before for a 'PB' one; opens them.
    void OpenPWykMain();
    // For a current resolution of a type above 2: qryUchwUW built as of its DATA_UOD and opened;
    // otherwise left as it is. Whether it was rebuilt.
    bool OpenUchwUW();
    void OpenRozdzSel();
    void OpenZadNSel();
    // Binds the standard report parameters (SetParamsSQL) that the dataset's statement names.
    void SetParamsSQL(data::QueryDataSet& ds) const;

    // "Licz plan organu": builds and opens the aggregated plan of the chosen set.
    void CalcPlanOrganu();
    // The filter clauses into an aggregated statement, before its GROUP BY (the first five not for
    // the positions, which the row filter narrows instead).
    void AddQryFiltr(TSqlLines& sql, bool positions) const;
    // Binds the clauses of an aggregated dataset: every flag off, then, when active, from the
    // window's filter. Reopens the dataset when it was open.
    void SetQryFiltr(data::QueryDataSet& ds, bool active);
    // The statement last built for an aggregated dataset (empty before the first computation).
    const TSqlLines* Statement(const data::QueryDataSet& ds) const;
    // The options the calculated fields follow, from the current resolution.
    TCalcOptions CalcOptions() const;

    void Create();
    void Destroy();

    // The module's query of that name (the service panel's second "pokaż"), else nullptr.
    data::QueryDataSet* FindQuery(const QString& name);

private:
    struct Level;
    void setupDataSets();
    void setupDictionaries();
    void setupAggregation();
    bool versionPasses(data::DataSet& ds);
    bool planPasses(data::DataSet& ds);
    bool rowPasses(data::DataSet& ds, bool positions);
    void openLevel(Level& level, const TUchwala& u, const std::vector<int>& chosen, const QString& lastYear, int idPWyk);
    void openSumy(const TUchwala& u);
    std::vector<Level>& levels();

    std::vector<Level>* levels_ = nullptr;
    std::vector<std::pair<const data::QueryDataSet*, TSqlLines>> statements_;
    TCalcOptions calc_;
};

// The module's one instance while anybody holds it, else nullptr.
TdtmBudzetO* dtmBudzetO();
// With the hourglass: counts one use more, creating the module at the first; false with the
// error box "Niepowodzenie przy otwieraniu tabel bazy danych. [dtmBudzetO]" when that fails.
bool AcquireDtmBudzetO();
// Counts one use less, freeing the module at zero; false with the error box
// "Niepowodzenie przy zwalnianiu zasobów modułu. [dtmBudzetO]" when freeing fails.
bool ReleaseDtmBudzetO();
int DtmBudzetOUseCount();

}  // namespace tarvo::organ_budget
