#pragma once
// "Eksport Wniosku": the thin four-page wizard over TRequestExport: an introduction, "Wybór
// wniosku" (the unit, "Pokaż Wnioski" and the list), "Podsumowanie" and "Eksport". The buttons
// "< &Wstecz", "&Dalej >", "&Zakończ" and "Anuluj"; no button is the dialog's default, so Enter in
// the list never writes or closes.
#include "exchange/requests/RequestExport.h"
#include "exchange/wizard/WizardFrame.h"
#include "exchange/wizard/WizardPages.h"

#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QTableWidget;

namespace tarvo::exchange {

class TfrmWnEksport : public TWizardDialog {
    Q_OBJECT
public:
    TfrmWnEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent = nullptr);
    TRequestExport& Export() { return export_; }

    // "Wybór wniosku"
    QComboBox* cbJednostka;
    QRadioButton *rbWyslane, *rbNieWyslane;
    QTableWidget* grdWnioski;
    // "Podsumowanie"
    QPlainTextEdit* memPodsumowanie;
    // "Eksport"
    QLabel* lblEksport;
    TRequestExportResult result;

private:
    void showPage(int page);
    void fillList();
    void next();
    QString chooseSaveFile(const TRequestSaveRequest& r);

    TRequestExport export_;
    int page_ = 0;
    std::optional<TWelcomePage> welcome_;
};

// Opens the window modally.
// `rights`: the signed-in operator's (none: nothing checked).
void ShowWnEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent = nullptr, core::TRights* rights = nullptr);

}  // namespace tarvo::exchange
