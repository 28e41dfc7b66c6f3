#pragma once
// What the window of every document kind's import and export has alike: the frame with the
// welcome page (where the exchange settings are read), the kind's own pages, the summary and the
// last page, and each page shown with its caption, subtitle and buttons.

#include "exchange/wizard/WizardFrame.h"
#include "exchange/wizard/WizardPages.h"

#include <QSize>
#include <QStringList>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace tarvo::exchange {

// A kind's window as its description gives it.
struct TWizardSpec {
    const char* name;  // the window's object name
    QString title;     // its caption
    QSize size;
    QString intro;                 // the welcome page's text
    const char* const* captions;   // each page's caption and subtitle
    const char* const* subtitles;
    int summaryPage = 0, lastPage = 0;
    const char* summaryName = "lblPodsumowanie";
    bool summaryMemo = false;  // the summary in a read-only memo rather than a label
    QString running{};         // the last page while the file is written or stored
    TWizardFrameStyle style{};
};

class TKindWizard : public TWizardDialog {
protected:
    // The frame and the welcome page.
    TKindWizard(core::TParamsPB& params, TWizardSpec spec, QWidget* parent);

    virtual int Page() const = 0;
    virtual void BackPage() = 0;
    virtual void NextPage() = 0;  // "Dalej"
    virtual QStringList SummaryLines() const = 0;
    // A page was shown: the kind sets what depends on it.
    virtual void Shown(int page) { (void)page; }

    // A page of the kind, appended after those built so far.
    QVBoxLayout* AddKindPage() const { return frame_.AddPage(); }
    // The summary and the last page (its label under `lastName`); the first page shown.
    QLabel* FinishPages(const char* lastName);
    void ShowPage();

    std::optional<TWelcomePage> welcome_;
    TSummaryPage summary_;
    TWizardSpec spec_;
};

}  // namespace tarvo::exchange
