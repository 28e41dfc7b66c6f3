#pragma once
// The data module of "Historia zmian": on the analysis module frame (the filter dictionaries, the
// panel's choices, the current resolution and its organ versions) the adopted budget resolution of
// the current resolution, the history itself and its total. It only reads; every statement runs on
// the main module's connection with its values bound.

#include "core/ErrorLog.h"
#include "analysis/frame/AnalysisModule.h"
#include "analysis/history/HistPGrid.h"
#include "analysis/history/HistPSql.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

namespace tarvo::report {
class Report;
}

namespace tarvo::analysis {

using THistPContext = TAnalysisContext;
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

class TdtmHistP : public TAnalysisModule {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmHistP")};
public:
    explicit TdtmHistP(core::TdtmMain& main);

    // The history (read narrow and summed in code) and its total.
    THistPGrid qryHistP{db_};
    data::QueryDataSet qrySumaKwota{db_};
    // The adopted budget resolutions up to the current one.
    data::QueryDataSet qryUchBudzet{db_};

    double SumaKwota = 0;

    // The acquire's openings: the budget resolutions, the organ versions, the fixed dictionaries.
    void Create();

    QString RokB() const;
    // The adopted budget resolution, when there is one up to the current resolution.
    std::optional<TBudgetResolution> BudgetResolution() const;

    // "Filtruj": the statements built from the levels, the order and the panel, the history and
    // its total opened. A failed statement leaves the history as it was and passes the error on.
    // HistStatement is the history as one grouped statement: the grid reads the same positions
    // narrow and gives that statement's rows.
    void RefreshHistory(const THistOptions& options);
    const THistStatement& HistStatement() const { return reading_.hist; }
    const THistStatement& SumStatement() const { return reading_.sum; }
    // The levels, order and flow the rows were read with at the last "Filtruj".
    const THistOptions& ReadOptions() const { return reading_.options; }

    // Header sorting: the client-side order of the three directions ("Asc"/"Desc").
    void SortHistory(const QString& parDir, const QString& dateDir, const QString& numDir);

    // The clipboard text of the history's rows (empty before "Filtruj").
    QString ClipboardText(const THistLevels& levels, const std::function<void()>& step = {});

    // The print of the rows as read with `options` (the last "Filtruj"'s): the template of the
    // report folder, or the built-in copy when it is missing. Returns false before "Filtruj".
    bool PrepareReport(report::Report& report, const QString& frmPath, const THistOptions& options,
                       const THistPPrintOptions& print, const QDate& printDate);

protected:
    std::vector<data::QueryDataSet*> ServiceDataSets() override;
    std::vector<data::QueryDataSet*> OwnDataSets() override;
    // The paragraphs' names of the rows follow the dictionary of the flow they were read with.
    void FlowDictionariesRead() override;

private:
    void setupDataSets();
    struct TReading {
        THistStatement hist, sum, narrow;
        THistContext ctx;
        THistOptions options;
    };
    void openHistory(const TReading& reading);
    // The names of the rows' paragraphs from the flow's dictionary as it stands, the rows recalculated.
    void takeParagraphNames();

    TReading reading_;
    QHash<QString, QString> parNames_;
};

TdtmHistP* dtmHistP();
// The shared module: the first hold creates it, the last release frees it; each failure shows its
// message followed by " [dtmHistP]".
bool AcquireDtmHistP();
bool ReleaseDtmHistP();
int DtmHistPUses();
// Whether the main module has a current resolution (the window works on it).
bool HistPHasResolution();

// The resolution kind in words: "Plan - " / "Korekta - " and the kind's name.
QString TypUText(const QString& typSpr, const QVariant& podtyp);
// The layout carried by the program for a missing template.
QString BuiltInHistPLayout();

}  // namespace tarvo::analysis
