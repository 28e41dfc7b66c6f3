#pragma once
// The data module of "Prezentacja przekrojowa budżetu": on the analysis module frame (the filter
// dictionaries, the current resolution) the organ version shown, the expected-execution and execution
// documents of the year before, the grid of the mode (qryKP for a change resolution, qryPB for a
// budget one) with its calculated fields, the execution rows matched to it and the nine totals.
// It only reads; every statement runs on the main module's connection with its values bound.

#include "core/ErrorLog.h"
#include "analysis/crosssection/StanDGrid.h"
#include "analysis/crosssection/StanDSql.h"
#include "analysis/frame/AnalysisModule.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <array>
#include <functional>

namespace tarvo::core {
class TdtmMain;
}

namespace tarvo::analysis {

void SetStanDContext(TAnalysisContext context);

inline const QString kNoOrganVersion = QStringLiteral("Brak wersji w budżecie organu.");

// What "Filtruj" takes from the window besides the panel.
struct TStanDRequest {
    TStanDOptions options;
    std::array<QString, clCount> lookups;  // the single code of each lookup (empty: none)
    QString taskName;                      // the name of the task chosen by its code (empty: any of the code)
    bool przWyk = false;                   // "Przewidywane wykonanie w ..." ticked
    bool wyk = false;                      // "Wykonanie w ..." ticked
};

// The nine totals.
struct TStanDTotals {
    double plan = 0, zwiekszenie = 0, zmniejszenie = 0;
    double tarvoR = 0, planUbR = 0, planUbRnD = 0, planR_2 = 0, pwyk = 0, wyk = 0;
};

class TdtmStanD : public TAnalysisModule {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmStanD")};
public:
    explicit TdtmStanD(core::TdtmMain& main);

    // The expected-execution and execution documents of the year before.
    data::QueryDataSet qryPWYK{db_};
    data::QueryDataSet qryWykonanie{db_};
    // The grid of each mode, the execution rows matched to it and the totals.
    TStanDGrid qryKP{db_};
    TStanDGrid qryPB{db_};
    TStanDGrid qryPrzewWyk{db_};
    TStanDGrid qryWyk{db_};
    // The plan before the change: the grid's plan column summed over every row its statement gave
    // (the rows hidden as zero hold none of it).
    TStanDGrid qrySumaPlan{db_};
    // The changed rows of the grid's levels, whose changes the increase and decrease totals sum.
    TStanDGrid qrySumaZmiany{db_};
    // The budget totals: those of the grid's statement; the execution totals: the documents'
    // under the filter (the grid shows each of their rows, one that meets no plan row too).
    TStanDGrid qrySumaPB{db_};
    TStanDGrid qrySumaPW{db_};
    TStanDGrid qrySumaWyk{db_};

    TStanDTotals Totals;
    // Read by the print ("rokpoprz").
    bool RokPoprz = false;

    // The acquire's openings: the organ versions (the shown one chosen), the fixed dictionaries
    // and the execution documents of the year before.
    void Create();

    // A 'PB' resolution: budget mode.
    bool BudgetMode() const { return TypSpr() == QLatin1String("PB"); }

    // DBZrFinSort's value: "KOD_ZRFIN" or "NAZWA" sorts the sources; others change nothing.
    // Returns whether the value was one of the two.
    bool SortSources(const QString& field);

    // "Filtruj". False (nothing changed) for a budget proposal without an organ version whose
    // unit versions are linked; a failed statement leaves grid and totals as they were and
    // passes the error on.
    bool Refresh(const TStanDRequest& request);
    const TStanDRequest& LastRequest() const { return last_; }
    // The panel's conditions of the last "Filtruj" (the print builds its statements from them).
    const TFilterConditions& LastFilter() const { return lastFilter_; }
    bool Filtered() const { return filtered_; }
    // The grid of the mode.
    data::QueryDataSet& Grid() { return BudgetMode() ? qryPB : qryKP; }
    // Whether the execution columns were read by the last "Filtruj".
    bool PWykOn() const { return pwykOn_; }
    bool WykOn() const { return wykOn_; }

    // The text "Kopiuj do schowka" puts on the clipboard (empty before "Filtruj"): the chosen
    // levels' columns in the grid's order, then the amounts of the mode.
    QString ClipboardText(const std::function<void()>& step = {});

protected:
    std::vector<data::QueryDataSet*> ServiceDataSets() override;
    std::vector<data::QueryDataSet*> OwnDataSets() override;

private:
    void setupDataSets();
    // The grids and totals "Filtruj" replaces.
    // The execution grids before the budget grid, which finds its rows' amounts in them.
    std::array<TStanDGrid*, 9> results() { return {&qryKP, &qryPrzewWyk, &qryWyk, &qryPB, &qrySumaPlan, &qrySumaZmiany, &qrySumaPB, &qrySumaPW, &qrySumaWyk}; }

    TStanDRequest last_;
    TFilterConditions lastFilter_;
    bool filtered_ = false;
    bool pwykOn_ = false, wykOn_ = false;
};

TdtmStanD* dtmStanD();
bool AcquireDtmStanD();
bool ReleaseDtmStanD();
int DtmStanDUses();
bool StanDHasResolution();

}  // namespace tarvo::analysis
