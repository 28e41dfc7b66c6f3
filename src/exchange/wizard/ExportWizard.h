#pragma once
// The window of an export run by the export runner: the shared frame and pages (welcome, summary,
// the export page) built from the kind's description, the kind's own pages of choice between,
// and the road through them: "Dalej" moves the kind's export on (the page stays with its message
// when it will not), the kind fills the page reached, and on the export page the kind writes.
// The save dialog the runner asks for is the window's.

#include "exchange/wizard/ExportRunner.h"
#include "exchange/wizard/WizardFrame.h"
#include "exchange/wizard/WizardPages.h"

#include <QStringList>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace tarvo::exchange {

struct TExportWizardSpec {
    const char* name;  // the window's object name
    QString title;     // its caption
    QSize size;
    QString intro;     // the welcome page's text
    const char* const* captions;  // each page's caption and subtitle
    const char* const* subtitles;
    int summaryPage = 0, exportPage = 0;
    const char* summaryName = "lblPodsumowanie";
    bool summaryMemo = false;  // the summary in a read-only memo rather than a label
    QString running;           // the export page while the file is written
    QString nextFailure;       // what a database failure on the way is shown under
    bool nextFailureAsError = false;  // shown as an error rather than a warning
    TWizardFrameStyle style;
};

// How the export ended: the export page's text, and whether the window closes (sent through the
// transfer program).
struct TExportEnd {
    QString label;
    bool close = false;
};

class TExportWizard : public TWizardDialog {
public:
    // Builds the welcome page (the settings read there); the kind adds its pages, then calls
    // FinishPages().
    TExportWizard(core::TParamsPB& params, TExportRunner& runner, TExportWizardSpec spec, QWidget* parent);

    QLabel* lblEksport = nullptr;

protected:
    virtual int Page() const = 0;
    // The message that keeps the page (empty: it stays silently), or nothing when it moved on.
    virtual std::optional<QString> NextPage() = 0;
    virtual void BackPage() = 0;
    virtual QStringList SummaryLines() const = 0;
    // Writes the file(s) and tells what went wrong; the export page's end.
    virtual TExportEnd RunExport() = 0;
    // The export moved on from `from`: the kind fills the page it reached.
    virtual void Entered(int from) { (void)from; }
    // A page was shown: the kind sets what depends on it.
    virtual void Shown(int page) { (void)page; }

    QVBoxLayout* AddKindPage() const { return frame_.AddPage(); }
    // The summary and export pages; the first page shown.
    void FinishPages();
    void ShowPage();

    std::optional<TWelcomePage> welcome_;
    TSummaryPage summary_;

private:
    void next();

    TExportRunner& runner_;
    TExportWizardSpec spec_;
};

}  // namespace tarvo::exchange
