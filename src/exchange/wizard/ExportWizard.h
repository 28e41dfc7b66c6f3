#pragma once
// The window of an export run by the export runner: the shared pages (welcome, summary, export)
// built from the kind's description, the kind's own pages of choice between, and the road through
// them: "Dalej" moves the kind's export on (the page stays with its message when it will not),
// the kind fills the page reached, and on the export page the kind writes. The save dialog the
// runner asks for is the window's.

#include "exchange/wizard/ExportRunner.h"
#include "exchange/wizard/KindWizard.h"

namespace tarvo::exchange {

struct TExportWizardSpec {
    TWizardSpec wizard;
    QString nextFailure{};            // what a database failure on the way is shown under
    bool nextFailureAsError = false;  // shown as an error rather than a warning
};

// How the export ended: the export page's text, and whether the window closes (sent through the
// transfer program).
struct TExportEnd {
    QString label;
    bool close = false;
};

class TExportWizard : public TKindWizard {
public:
    // Builds the welcome page; the kind adds its pages, then calls FinishPages().
    TExportWizard(core::TParamsPB& params, TExportRunner& runner, TExportPages& pages, TExportWizardSpec spec, QWidget* parent);

    QLabel* lblEksport = nullptr;

protected:
    // Writes the file(s) and tells what went wrong; the export page's end.
    virtual TExportEnd RunExport() = 0;
    // The export moved on from `from`: the kind fills the page it reached.
    virtual void Entered(int from) { (void)from; }

    void FinishPages();

private:
    int Page() const final { return pages_.Page(); }
    void BackPage() final { pages_.Back(); }
    void NextPage() final;
    QStringList SummaryLines() const final { return pages_.SummaryLines(); }

    TExportRunner& runner_;
    TExportPages& pages_;
    QString nextFailure_;
    bool nextFailureAsError_;
};

}  // namespace tarvo::exchange
