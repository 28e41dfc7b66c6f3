#pragma once
// The data module of the multi-year investment plan. Up to budget year 2010 it serves the
// investment plan (tasks with STATUS_WPI = 1, resolution kinds PB and KP), from 2011 the
// undertakings of the multi-year forecast (tasks with a TYP_WPF, kinds PW and KW). For the tasks of
// its mode it holds the task list with per-task totals, the costs incurred before the budget year,
// the yearly limits by financing source and by paragraph group as at the current resolution, the
// budget-year amounts of the unit plans and the forecast's task limits.
//
// Limits are stored as signed changes, one row per resolution; their state as at the current
// resolution R is read everywhere through one statement fragment (AsAtResolution): the
// resolutions of the mode's kinds dated (DATAROZP) on or before R count as "before", R's own rows
// as increase and decrease. Every value of the context is a bound parameter.
//
// Shared by its holders through AcquireInstance/ReleaseInstance (the first makes it, the last
// frees it); it holds the dictionaries module meanwhile.

#include "core/ErrorLog.h"
#include "dictionaries/dtmSlwB.h"
#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Decimal.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace tarvo::core {
class TdtmMain;
}

namespace tarvo::multiyear {

struct TWpiContext {
    std::function<core::TdtmMain*()> main;
    // The program setting "Pobieraj umowy z zaangażowania" (PobUmZZaa); unset reads the settings.
    std::function<bool()> pobUmZZaa;
    // The report folder of the prints.
    std::function<QString()> frmPath;
};
// Installed once at start-up (and by tests); acquiring without a main module fails.
void SetWpiContext(TWpiContext context);
QString WpiFrmPath();

enum class TWpiMode { Wpi, Wpf };

// The budget year from which the module serves the forecast's undertakings.
inline constexpr int kFirstWpfYear = 2011;
inline TWpiMode WpiModeOf(int year) { return year >= kFirstWpfYear ? TWpiMode::Wpf : TWpiMode::Wpi; }
// The two resolution kinds of a mode: PB and KP, or PW and KW.
std::pair<QString, QString> ResolutionKindsOf(TWpiMode mode);

// The sums of a limit as at the resolution: before, increase, decrease and after.
struct TAsAt {
    Decimal przed, zw, zm;
    Decimal po() const { return przed + zw - zm; }
};

// The statement fragment that reads limits as at the resolution. `alias` is the limit table's
// alias, `amount` its amount column. It gives the select items PRZED, ZWIEKSZENIE, ZMNIEJSZENIE and
// PO (exact sums at two decimals) and the condition on the resolution of the row; the parameters
// are IDUCHWALY, DATAROZP, TYPSPR1 and TYPSPR2.
struct TAsAtFragment {
    QString sums;
    QString condition;
};
TAsAtFragment AsAtResolution(const QString& alias, const QString& amount);

class TdtmWPI {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmWPI")};
public:
    TdtmWPI(core::TdtmMain& main, dictionaries::TdtmSlwB& slw, bool pobUmZZaa);
    ~TdtmWPI();
    TdtmWPI(const TdtmWPI&) = delete;
    TdtmWPI& operator=(const TdtmWPI&) = delete;

    // Fixes the context (year, mode, resolution) and opens the datasets; throws on a refusal.
    void Open();
    void Close();

    // The first holder makes the module (hourglass meanwhile); a failure shows "Niepowodzenie
    // przy otwieraniu tabel bazy danych. [dtmWPI]" and gives false. The last release frees it;
    // a failure there shows "Niepowodzenie przy zwalnianiu zasobów modułu. [dtmWPI]".
    static bool AcquireInstance();
    static bool ReleaseInstance();
    static int UseCount();

    core::TdtmMain& Main() const { return main_; }
    dictionaries::TdtmSlwB& Slw() const { return slw_; }

    // ---- The context, fixed when the module opens ----
    int Rok() const { return rok_; }
    QString RokText() const { return QString::number(rok_); }
    TWpiMode Mode() const { return mode_; }
    // The mode's resolution kinds as a list text: "('PB','KP')" or "('PW','KW')" (for display and
    // the reports; statements bind the two codes).
    QString TypSprList() const;
    // The current resolution R: its id (0 when the year has none), DATAROZP, DATA_U, KOLEJ_U.
    int IdUchwaly() const { return idUchwaly_; }
    QDate DataRozp() const { return dataRozp_; }
    QDate DataU() const { return dataU_; }
    int KolejU() const { return kolejU_; }
    // Whether the contracts of the accounting module are offered: forecast mode, the setting on
    // and the table FK_DOKUMENTY present.
    bool ContractsAvailable() const { return contractsAvailable_; }
    // "Budżet na rok " + the year, for the window's label.
    QString BudzetLabel() const { return QStringLiteral("Budżet na rok ") + RokText(); }

    // ---- Datasets ----
    data::QueryDataSet qryListZadWPI;
    data::QueryDataSet qryNakPoniesione;
    data::QueryDataSet qryNakPoniesioneLata;
    data::QueryDataSet qryNakPoniesioneSuma;
    data::QueryDataSet qryNakPoniesioneZ;
    data::QueryDataSet qryPlanyL;
    data::QueryDataSet qryZmianyL;
    data::QueryDataSet qryPlanySumaLata;
    data::QueryDataSet qryPlanySuma;
    data::QueryDataSet qryBudzetJ;
    data::QueryDataSet qryBudzetJSuma;
    // The financing sources (ID_ZF) of each task whose code has a limit of the budget year as at R:
    // the unit plans' amounts of those sources are that year's limit spent, counted once.
    data::QueryDataSet qryLimityRokB;
    data::QueryDataSet qrySlGrPar;
    data::QueryDataSet qryGrParPlany;
    data::QueryDataSet qryGrParZmiany;
    data::QueryDataSet qryGrParSumaLata;
    data::QueryDataSet qryGrParSuma;
    data::QueryDataSet qryLimityZ;
    // The multi-year task types valid on 1 January of the year: the module's own list, without
    // "umowy" while contracts come from the accounting module.
    data::QueryDataSet qryTypyWPF;
    data::MemTable kbmLataNak;
    data::MemTable kbmLataPlany;
    // The accounting module's contracts (opened only while ContractsAvailable): the list of the
    // latest usable version of each contract dated up to R's DATA_U, and for the current one its
    // amounts by year and source before, in and after the budget year and by WPF group. Read only.
    data::QueryDataSet qryUmowy;
    data::QueryDataSet qryUmowyMaxV;
    data::QueryDataSet qryNakUmowyPoniesione;
    data::QueryDataSet qryNakUmowyLata;
    data::QueryDataSet qryNakUmowySuma;
    data::QueryDataSet qryUmowyB;
    data::QueryDataSet qryUmowyBS;
    data::QueryDataSet qryUmowyL;
    data::QueryDataSet qryUmowyLS;
    data::QueryDataSet qryUmowyLSuma;
    data::QueryDataSet qryUmGrPar;
    data::QueryDataSet qryUmGrParLata;
    data::QueryDataSet qryUmGrParSuma;

    // ---- Data sources: what the grids, totals and handlers read. The contracts view points
    // them at its own datasets; everything built on them follows. ----
    data::DataSet* dsListZadWPI = &qryListZadWPI;
    data::DataSet* dsNakPoniesione = &qryNakPoniesione;
    data::DataSet* dsNakPoniesioneLata = &qryNakPoniesioneLata;
    data::DataSet* dsNakPoniesioneSuma = &qryNakPoniesioneSuma;
    data::DataSet* dsPlanyL = &qryPlanyL;
    data::DataSet* dsZmianyL = &qryZmianyL;
    data::DataSet* dsPlanySumaLata = &qryPlanySumaLata;
    data::DataSet* dsPlanySuma = &qryPlanySuma;
    data::DataSet* dsBudzetJ = &qryBudzetJ;
    data::DataSet* dsBudzetJSuma = &qryBudzetJSuma;
    data::DataSet* dsGrParPlany = &qryGrParPlany;
    data::DataSet* dsGrParZmiany = &qryGrParZmiany;
    data::DataSet* dsGrParSumaLata = &qryGrParSumaLata;
    data::DataSet* dsGrParSuma = &qryGrParSuma;
    data::DataSet* dsSlGrPar = &qrySlGrPar;
    data::DataSet* dsLataNak = &kbmLataNak;
    data::DataSet* dsLataPlany = &kbmLataPlany;
    data::DataSet* dsLimity = &qryLimityZ;
    data::DataSet* dsUchwaly = nullptr;  // the main module's resolution list of the mode

    // The per-task totals of the task list from the task queries (qryPlanySuma,
    // qryNakPoniesioneSuma, qryBudzetJSuma, qryLimityZ), whichever view the data sources show,
    // each found through a hash of its rows; the contract list's totals are kept apart from the
    // contract queries. After a source's rows change (a reopen, a post), RebuildTotals brings the
    // hashes up to date.
    TAsAt PlanOf(int idZadania) const;
    Decimal NakladyOf(int idZadania) const;
    // The unit plans' amounts of the budget year of a task (of every unit that plans it).
    Decimal BudzetOf(int idZadania) const;
    // The same by financing source (ID_ZRFIN), in the forecast also of the tasks of a WPF type
    // outside the module's list.
    struct TSourceSum {
        int idZf = 0;
        Decimal suma;
    };
    std::vector<TSourceSum> BudzetBySourceOf(int idZadania) const;
    Decimal LimitOf(int idZadania) const;
    void RebuildTotals();
    // Fills the calculated totals of the current row of `list` (C_PLAN, C_ZW, C_ZM, C_PO,
    // C_NAKLADY, C_BUDZET, C_LACZNIE, C_ROZNICA) from the totals of its kind (the contract list's
    // own, or the tasks'); the list needs ID_ZADANIA and WARTOSC_K. C_LACZNIE counts each
    // year once: the costs of the years before, the limits from the budget year on, and the unit
    // plans' amounts only of the sources that have no limit of the budget year.
    void CalcTotals(data::DataSet& list) const;
    // Adds the calculated total fields to a list that shows them.
    static void AddTotalFields(data::DataSet& list);

    // The sums of R's changes of the current task by year and source (from dsZmianyL), which the
    // limits grid shows beside "before".
    TAsAt ChangesOf(const QString& rok, int idZf) const;
    void RebuildChanges();

    // Up to 2010: the task list holds the tasks of the current programme (false), or of every
    // programme and none (true: "Wszystkie" and "Bez programu WPI", which the list filter narrows).
    void ListAllProgrammes(bool all);

    // Points the data sources at the contract queries (true) or back at the task queries, and
    // brings the totals up to date.
    void SetContractsView(bool on);
    bool ContractsView() const { return contractsView_; }

private:
    void setupDataSets();
    void readContext();
    void bindContext(data::QueryDataSet& q) const;
    std::vector<data::QueryDataSet*> contractQueries();

    core::TdtmMain& main_;
    dictionaries::TdtmSlwB& slw_;
    bool pobUmZZaa_ = false;
    int rok_ = 0;
    TWpiMode mode_ = TWpiMode::Wpi;
    int idUchwaly_ = 0;
    QDate dataRozp_, dataU_;
    int kolejU_ = 0;
    bool contractsAvailable_ = false;
    bool contractsView_ = false;

    // The sums of a kind of list, by task (or contract).
    struct TTotals {
        QHash<int, TAsAt> plan;
        QHash<int, Decimal> naklady;
        QHash<int, Decimal> budzet;
        QHash<int, Decimal> budzetBezLimitu;  // of the sources without a budget-year limit
        QHash<int, std::vector<TSourceSum>> budzetZf;
        // `limited`: ID_ZADANIA and ID_ZF of the sources with a budget-year limit (none: every
        // budget amount is outside the limits, as the contracts' plan starts after the year).
        void read(const data::DataSet* plan, const data::DataSet* naklady, const data::DataSet* budzet, const data::DataSet* limited);
    };
    TTotals tasks_, contracts_;
    QHash<int, Decimal> limity_;
    QHash<QString, TAsAt> changes_;
};

// The condition of an accounting document (alias `a`) that counts as a contract version: a first
// document, a WPF type, dated up to :DATA_DOK, of kind 'U', not deleted and approved.
QString CountedContract(const QString& a);

// The condition of a unit plan version (alias `a`) whose amounts count in the budget year: the
// adopted version, or the final one of a resolution under which the unit has no adopted version.
// A version made final after its resolution was adopted stays final until it is archived, and
// would otherwise count the unit's plan twice.
QString CountedUnitPlan(const QString& a);

// The module while somebody holds it, else nullptr.
TdtmWPI* dtmWPI();

// Holds the module for a scope.
class TDtmWPIHolder {
public:
    TDtmWPIHolder() : held_(TdtmWPI::AcquireInstance()) {}
    ~TDtmWPIHolder()
    {
        if (held_) TdtmWPI::ReleaseInstance();
    }
    TDtmWPIHolder(const TDtmWPIHolder&) = delete;
    TDtmWPIHolder& operator=(const TDtmWPIHolder&) = delete;
    explicit operator bool() const { return held_; }

private:
    bool held_;
};

}  // namespace tarvo::multiyear
