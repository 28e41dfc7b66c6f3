#pragma once
// The window of an import run by the import runner: the shared frame and pages (welcome with the
// transfer panel, file, summary, run) built from the kind's description, the kind's own pages
// between the file and the summary, and the road through them: "Dalej" hands the window's choices
// to the kind's runner, moves it on (the page stays with its message when it will not) and fills
// the page reached; on the last page the runner stores the file.

#include "exchange/wizard/ImportRunner.h"
#include "exchange/wizard/WizardFrame.h"
#include "exchange/wizard/WizardPages.h"

#include <QStringList>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tarvo::db {
class Connection;
}

namespace tarvo::exchange {

struct TImportWizardSpec {
    const char* name;         // the window's object name
    QString title;            // its caption
    QSize size;
    QString intro;            // the welcome page's text
    bool firstUnitChosen = true;
    TFilePageSpec file;
    const char* const* captions;   // each page's caption and subtitle
    const char* const* subtitles;
    int summaryPage = 0, runPage = 0;
    const char* summaryName = "lblPodsumowanie";
    bool summaryMemo = false;  // the summary in a read-only memo rather than a label
    QString running;           // the run page while the runner stores
    TWizardFrameStyle style;
};

class TImportWizard : public TWizardDialog {
public:
    // Builds the welcome and file pages; the kind adds its own pages, then calls FinishPages().
    TImportWizard(core::TParamsPB& params, db::Connection& conn, TImportRunner& runner, TImportWizardSpec spec, QWidget* parent);

    QPushButton* btnListaFTP = nullptr;  // the welcome page's fetch of every unit
    QLineEdit* edtPlik = nullptr;
    QPushButton* btnPlik = nullptr;
    QLabel* lblImport = nullptr;

protected:
    // The kind's runner's road.
    virtual int Page() const = 0;
    virtual bool NextPage() = 0;
    virtual void BackPage() = 0;
    virtual QString RunImport() = 0;
    virtual QStringList SummaryLines() const = 0;
    // The window's choices into the runner before it moves on.
    virtual void TakeChoices() {}
    // The runner moved on from `from`: the kind fills the page it reached.
    virtual void Entered(int from) { (void)from; }

    // A page of the kind, appended after those built so far.
    QVBoxLayout* AddKindPage() const { return frame_.AddPage(); }
    // The summary and run pages; the first page shown.
    void FinishPages();
    void ShowPage();

    std::optional<TWelcomePage> welcome_;
    TShowBoxes show_;  // the kind's show boxes, wherever its pages put them
    TSummaryPage summary_;

private:
    void next();

    TImportRunner& runner_;
    TImportWizardSpec spec_;
};

}  // namespace tarvo::exchange
