/*
 * Lets the user pick a category and runs the export once with it. ShowWPFBestia takes the forecast
 * from the forecast module and opens the dialog modally; execute calls ExportBestiaWPF, shows its
 * message and closes. The dialog only borrows the forecast, which must stay alive while it is
 * open.
 */
#include "exchange/bestia/frmWPFBestia.h"
#include "platform/ui/Guarded.h"

#include "core/mainwindow/dmMain.h"
#include "exchange/bestia/BestiaWPF.h"
#include "multiyear/forecast/dtmWPF.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/EnterStop.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvo::exchange {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

}  // namespace

TfrmWPFBestia::TfrmWPFBestia(core::TdtmMain& dm, core::TParamsPB& params, const multiyear::IForecastSource* forecast, QWidget* parent)
    : GuardedDialog(parent), dm_(dm), params_(params), forecast_(forecast)
{
    setObjectName(s("frmWPFBestia"));
    setWindowTitle(s("Eksport do Bestii"));
    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(s("Kategoria"), this));
    ComboBoxKategorie = new QComboBox(this);
    ComboBoxKategorie->setObjectName(s("ComboBoxKategorie"));
    ComboBoxKategorie->setEditable(true);
    ComboBoxKategorie->addItems({s("ProjektWPF"), s("WPF"), s("ZmianaWPF")});
    ComboBoxKategorie->setCurrentIndex(0);
    root->addWidget(ComboBoxKategorie);
    auto* buttons = new QHBoxLayout;
    btnAnuluj = new QPushButton(s("Anuluj"), this);
    btnAnuluj->setObjectName(s("btnAnuluj"));
    btnWykonaj = new QPushButton(s("Wykonaj"), this);
    btnWykonaj->setObjectName(s("btnWykonaj"));
    buttons->addStretch();
    for (QPushButton* b : {btnAnuluj, btnWykonaj}) {
        // An auto-default button in a dialog is pressed by Enter, which could start the export
        // from the category box.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    ui::connectGuarded(btnAnuluj, &QPushButton::clicked, this, &QDialog::reject);
    ui::connectGuarded(btnWykonaj, &QPushButton::clicked, this, &TfrmWPFBestia::execute);
    // Enter in the category writes nothing and never closes the dialog.
    ui::StopEnterAtWindow(this);
}

void TfrmWPFBestia::execute()
{
    TBestiaWPFOutcome out;
    // Without a forecast the database and the folder are not touched; only the message is
    // prepared.
    if (!forecast_) {
        out.message = kBestiaWPFError + s("\nW oknie prognozy nie wczytano żadnej wersji.");
    } else {
        // Limited to this branch, so the wait cursor is gone before a message box opens.
        ui::WaitCursor wait;
        // currentText also returns a category typed by hand, not just a listed one.
        out = ExportBestiaWPF(dm_.DB, params_, *forecast_, ComboBoxKategorie->currentText(), Clock);
    }
    if (out.ok) ui::dialogs().information(out.message);
    else if (out.message == kBestiaWPFBadItems) ui::dialogs().warning(out.message);
    else ui::dialogs().error(out.message);
    // Runs after a failure too, so another attempt means opening the dialog again.
    accept();
}

void ShowWPFBestia(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent)
{
    // Held in an optional so that it covers the preparation below and can be dropped before exec,
    // which blocks until the dialog closes.
    std::optional<ui::WaitCursor> wait(std::in_place);
    const multiyear::TdtmWPF* module = multiyear::dtmWPF();
    // With no module or no loaded forecast the pointer is null; the dialog still opens, and
    // execute reports the lack.
    TfrmWPFBestia f(dm, params, module ? module->Prognoza.get() : nullptr, parent);
    wait.reset();
    f.exec();
}

}  // namespace tarvo::exchange
