/*
 * Declares the export dialog, which owns the controller that keeps the page and the chosen rows,
 * while the public widget pointers only display them.
 */
#pragma once
// "Eksport prognozy WPF": the five-page wizard over TWPFExportController (welcome, resolution,
// forecast, summary, export through a save dialog).
#include "exchange/forecast/WPFExport.h"
#include "exchange/forecast/WPFWizard.h"
#include "exchange/wizard/WizardFrame.h"
#include "exchange/wizard/WizardPages.h"

#include <optional>

class QLabel;
class QPlainTextEdit;
class QTableWidget;

namespace tarvo::exchange {

class TfrmWPFEksport : public TWizardDialog {
    Q_OBJECT
public:
    TfrmWPFEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent = nullptr);
    TWPFExportController& Controller() { return ctrl_; }

    // A read-only view of the inherited frame, bound to it for the dialog's whole life.
    const TWizardFrame& wiz{frame_};
    QTableWidget* grdUchwaly = nullptr;
    QTableWidget* grdWnioski = nullptr;
    QPlainTextEdit* memPodsumowanie = nullptr;
    QLabel* lblEksport = nullptr;

private:
    void showPage();
    void next();
    QString chooseSaveFile(const TSaveRequest& r);

    TWPFExportController ctrl_;
    // Filled in the constructor's body, because the page it is built on must first be added to the
    // frame.
    std::optional<TWelcomePage> welcome_;
};

void ShowWPFEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent);

}  // namespace tarvo::exchange
