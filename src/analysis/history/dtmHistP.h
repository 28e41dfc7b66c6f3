#pragma once
// The data module of "Historia zmian": the filter panel's dictionaries read as valid on the current
// resolution's date, the panel's choices, the organ version and the adopted budget resolution of
// the current resolution, the history itself and its total. It only reads; every statement runs on
// the main module's connection with its values bound.

#include "analysis/filter/FilterPanel.h"
#include "analysis/history/HistPSql.h"
#include "platform/data/QueryDataSet.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace tarvo::core {
class TdtmMain;
}
namespace tarvo::report {
class Report;
}

namespace tarvo::analysis {

struct THistPContext {
    std::function<core::TdtmMain*()> main;
};
void SetHistPContext(THistPContext context);

// The print's options as the window's panel holds them.
struct THistPPrintOptions {
    bool dataW = true;
    bool nrS = true;
    bool kwotaGr = false;
    QString rozmiarCz = QStringLiteral("10");
    QString titleText = QStringLiteral("Historia zmian");
};

inline const QString kHistPTemplate = QStringLiteral("Analiza/HistP.fr3");
inline const QString kCopyingMessage = QStringLiteral("Kopiowanie danych do schowka systemowego.");

class TdtmHistP {
    core::TdtmMain& main_;
    db::Connection& db_;

public:
    explicit TdtmHistP(core::TdtmMain& main);
    ~TdtmHistP();
    TdtmHistP(const TdtmHistP&) = delete;
    TdtmHistP& operator=(const TdtmHistP&) = delete;

    core::TdtmMain& Main() const { return main_; }

    // The filter dictionaries.
    data::QueryDataSet qryDzialF{db_};
    data::QueryDataSet qryRozdzialF{db_};
    data::QueryDataSet qryParF{db_};
    data::QueryDataSet qryPar4F{db_};
    data::QueryDataSet qryZadF{db_};
    data::QueryDataSet qryJBF{db_};
    data::QueryDataSet qryZFF{db_};
    data::QueryDataSet qryTypJBF{db_};
    data::QueryDataSet qryGrParF{db_};
    data::QueryDataSet qryPB_GRUPY_PAR{db_};
    data::QueryDataSet qryGrZadF{db_};
    data::QueryDataSet qryRodzZadF{db_};
    data::QueryDataSet qryZadNadF{db_};
    // The history and its total.
    data::QueryDataSet qryHistP{db_};
    data::QueryDataSet qrySumaKwota{db_};
    // The organ versions of the current resolution and the adopted budget resolutions up to it.
    data::QueryDataSet qryBudzetO{db_};
    data::QueryDataSet qryUchBudzet{db_};

    TFilterPanel Panel;
    double SumaKwota = 0;

    // The acquire's openings: the budget resolutions, the organ versions, the fixed dictionaries.
    void Create();
    void Destroy();

    // The current resolution (fields of the main module's resolution list).
    int IdUchwaly() const;
    QDate DataU() const;
    QString NrU() const;
    QString RokB() const;
    // The resolution and its organ version (the first of qryBudzetO, ordered by IDSPRAW).
    THistContext Context() const;
    // The adopted budget resolution, when there is one up to the current resolution.
    std::optional<TBudgetResolution> BudgetResolution() const;

    // ReadFlowLetter's parameters: the flow dictionaries follow the panel's flow.
    void SetFlowParams();
    // Opens (or re-reads after a flow or budget-part change) the flow's dictionaries and fills the
    // panel's check lists from them, every item ticked.
    void OpenFlowDictionaries();
    // The task choosers after a change of the budget part.
    void RefilterTasks();
    // The check lists from their dictionaries (all ticked); `list` only, or all five.
    void LoadCheckLists();

    // "Filtruj": the statements built from the levels, the order and the panel, the history and
    // its total opened. A failed statement leaves the history as it was and passes the error on.
    void RefreshHistory(const THistOptions& options);
    const THistStatement& HistStatement() const { return hist_; }
    const THistStatement& SumStatement() const { return sum_; }

    // Header sorting: the client-side order of the three directions ("Asc"/"Desc").
    void SortHistory(const QString& parDir, const QString& dateDir, const QString& numDir);

    // The clipboard text of the history's rows (empty before "Filtruj").
    QString ClipboardText(const THistLevels& levels, const std::function<void()>& step = {});

    // The service panel: "ACTIVE"/"NOT ACTIVE" and the statement with its parameters.
    data::QueryDataSet* ServiceDataSet(const QString& name);
    QString ServiceText(const QString& name);

    // The print: the template of the report folder, or the built-in copy when it is missing.
    // Returns false before "Filtruj".
    bool PrepareReport(report::Report& report, const QString& frmPath, const THistOptions& options,
                       const THistPPrintOptions& print, const QDate& printDate);

private:
    void setupDataSets();
    void openHistory(const THistStatement& hist, const THistStatement& sum);

    THistStatement hist_, sum_;
    THistOptions lastOptions_;
};

TdtmHistP* dtmHistP();
// The shared module: the first hold creates it, the last release frees it; each failure shows its
// message followed by " [dtmHistP]".
bool AcquireDtmHistP();
bool ReleaseDtmHistP();
int DtmHistPUses();
// Whether the main module has a current resolution (the window works on it).
bool HistPHasResolution();

// The organ version's status in words ("ostateczna", "robocza", ...), empty for other values.
QString OrganVersionStatus(int status);
// The service panel's text of a dataset: its statement broken before FROM, WHERE, GROUP, HAVING
// and ORDER, then its parameters with their values.
QString ServiceSqlText(data::QueryDataSet* q);

// The resolution kind in words: "Plan - " / "Korekta - " and the kind's name.
QString TypUText(const QString& typSpr, const QVariant& podtyp);
// The flow in words as the print shows it.
QString FlowWords(const QString& flow);
// The layout carried by the program for a missing template.
QString BuiltInHistPLayout();

}  // namespace tarvo::analysis
