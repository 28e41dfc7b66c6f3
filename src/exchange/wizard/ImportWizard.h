#pragma once
// The window of an import run by the import runner: the shared pages (welcome with the transfer
// panel, file, summary, run) built from the kind's description, the kind's own pages between the
// file and the summary, and the road through them: "Dalej" hands the window's choices to the
// kind's runner, moves it on (the page stays with its message when it will not) and lets the kind
// fill the page reached; on the last page the runner stores the file, and a store refused brings
// the window back to the summary, from where the import is tried again.

#include "exchange/ui/ReconcileDialogs.h"
#include "exchange/wizard/ImportRunner.h"
#include "exchange/wizard/KindWizard.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tarvo::db {
class Connection;
}

namespace tarvo::exchange {

struct TImportWizardSpec {
    TWizardSpec wizard;
    QString word;                 // the reconciliation dialogs' word of the kind
    bool firstUnitChosen = true;  // the transfer panel's unit list starts on its first unit
    TFilePageSpec file{};
};

class TImportWizard : public TKindWizard {
public:
    // Builds the welcome and file pages; the kind adds its own pages, then calls FinishPages().
    // `runner` is the kind's member, made after this frame over its dialogs `Dialogs()`.
    TImportWizard(core::TParamsPB& params, db::Connection& conn, TImportRunner& runner, TImportWizardSpec spec, QWidget* parent);

    QPushButton* btnListaFTP = nullptr;  // the welcome page's fetch of every unit
    QLineEdit* edtPlik = nullptr;
    QPushButton* btnPlik = nullptr;
    QLabel* lblImport = nullptr;
    // The page pairing the file's resolutions by hand, for the kinds that have one.
    QTableWidget* DBGrid_UchwalaImp = nullptr;
    QTableWidget* DBGrid_Uchwala = nullptr;
    QPushButton* btnPrzypisz = nullptr;
    QPushButton* btnCofnij = nullptr;

protected:
    // The reconciliation dialogs of the kind's runner.
    IReconcileUi& Dialogs() { return dialogs_; }
    // The window's choices into the runner before it moves on.
    virtual void TakeChoices() {}
    // The runner moved on from `from`: the kind fills the page it reached.
    virtual void Entered(int from) { (void)from; }

    // The kind's resolution page, appended after those built so far.
    void AddResolutionPage(const QString& assignText);
    void FinishPages() { lblImport = TKindWizard::FinishPages("lblImport"); }

    TShowBoxes show_;  // the kind's show boxes, wherever its pages put them

private:
    int Page() const final { return runner_.Page(); }
    void BackPage() final { runner_.Back(); }
    void NextPage() final;
    QStringList SummaryLines() const final { return runner_.SummaryLines(); }
    void Shown(int page) final;

    TReconcileDialogs dialogs_;
    TImportRunner& runner_;
};

}  // namespace tarvo::exchange
