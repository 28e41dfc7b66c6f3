/*
 * Runs a wizard that writes one chosen request of a unit to an XML file. The constructor builds
 * the selection page, opens the controller, lists the units and shows the requests at hand. After
 * that the widgets drive the controller: picking a unit reloads the grid, and the grid's current
 * row is mirrored in ctrl_.requestRow. RunExport() then has the controller write the file and
 * reports how that ended.
 */
#include "exchange/wpf_requests/frmWPFWnioskiEksport.h"
#include "platform/ui/Guarded.h"

#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::exchange {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

const char* const kCaptions[] = {"Eksport Wniosku WPF", "Wybór wniosku", "Podsumowanie", "Eksport"};
const char* const kSubtitles[] = {"", "Wybierz jednostkę oraz wnoisek  który chcesz  wyeksportować", "Sprawdź poprawność eksportowanych danych", ""};

}  // namespace

// ctrl_ is a member, so it is constructed after the base class: the base constructor receives
// references to an object that does not exist yet and may keep them but not call through them.
TfrmWPFWnioskiEksport::TfrmWPFWnioskiEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent)
    : TExportWizard(params, ctrl_, ctrl_,
                    {{"frmWPFWnioskiEksport", s("Eksport wniosków WPF"), {720, 520},
                      s("Eksport wniosku WPF do pliku\n\nWybierz jednostkę i jej wniosek o zmianę wieloletniej prognozy "
                        "finansowej.\nWniosek z zadaniami, źródłami finansowania i proponowanymi wersjami zadań "
                        "zostanie zapisany do pliku XML."),
                      kCaptions, kSubtitles, kWPFWnPageSummary, kWPFWnPageExport, "lblPodsumowanie", false, kWPFWnExporting,
                      {TWizardEnter::NextOnly}},
                     kWPFWnWriteError},
                    parent),
      ctrl_(dm, params)
{
    {  // the unit and its request
        QVBoxLayout* l = AddKindPage();
        QWidget* p = l->parentWidget();
        auto* fl = new QFormLayout;
        cbJednostka = new QComboBox(p);
        cbJednostka->setObjectName(s("cbJednostka"));
        fl->addRow(s("Jednostka"), cbJednostka);
        l->addLayout(fl);
        l->addWidget(new QLabel(s("Wnioski"), p));
        grdWnioski = MakeWizardGrid(p, "grdWnioski", {s("Numer"), s("Data"), s("Status"), s("Data rozp."), s("Data zatw.")});
        l->addWidget(grdWnioski, 1);
    }
    // Qt passes -1 here when no cell is current, the same value fillRequests() sets for an empty
    // list.
    ui::connectGuarded(grdWnioski, &QTableWidget::currentCellChanged, this, [this](int row) { ctrl_.requestRow = row; });
    ui::connectGuarded(cbJednostka, &QComboBox::currentIndexChanged, this, [this] {
        ctrl_.ChooseUnit(cbJednostka->currentData().toInt());
        fillRequests();
    });

    {
        ui::WaitCursor wait;
        ctrl_.Open();
    }
    {
        // Adding the first item to an empty combo box makes it current, which would run
        // ChooseUnit() and refill the grid while the units are still being added. With the signal
        // blocked, fillRequests() has to be called by hand below, and it shows the requests as
        // Open() left them.
        const QSignalBlocker block(cbJednostka);
        for (const TWPFWnUnitRow& u : ctrl_.Units()) cbJednostka->addItem(u.kodJb + s(" - ") + u.nazwa, u.idJb);
        cbJednostka->setCurrentIndex(cbJednostka->count() > 0 ? 0 : -1);
    }
    fillRequests();
    FinishPages();
    lblPodsumowanie = summary_.label;
}

void TfrmWPFWnioskiEksport::fillRequests()
{
    const std::vector<TWPFWnRequestRow>& rows = ctrl_.Requests();
    // Resizing the grid or moving its current cell would emit currentCellChanged and change
    // requestRow halfway through the fill; the last line of this method sets it once instead.
    const QSignalBlocker block(grdWnioski);
    grdWnioski->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const TWPFWnRequestRow& w = rows[size_t(r)];
        grdWnioski->setItem(r, 0, WizardCell(w.nr));
        grdWnioski->setItem(r, 1, WizardCell(DayText(w.dataW)));
        grdWnioski->setItem(r, 2, WizardCell(w.StatusText()));
        grdWnioski->setItem(r, 3, WizardCell(DayText(w.datarozp)));
        grdWnioski->setItem(r, 4, WizardCell(DayText(w.datazatw)));
    }
    if (!rows.empty()) grdWnioski->setCurrentCell(0, 0);
    ctrl_.requestRow = rows.empty() ? -1 : 0;
}

TExportEnd TfrmWPFWnioskiEksport::RunExport()
{
    TWPFWnExportOutcome out;
    {
        ui::WaitCursor wait;
        out = ctrl_.WriteExportFile();
    }
    // A failed write hides the transfer result. After a good write, a transfer that ran and failed
    // gives just a warning, and one that did not run gives no message.
    if (!out.ok) ui::dialogs().error(out.message);
    else if (out.transfer.ran && !out.transfer.ok) ui::dialogs().warning(out.transfer.message);
    // The label shows the end of the run either way; a failure was shown in its box.
    return {kWPFWnExported};
}

void ShowWPFWnioskiEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent)
{
    // Held in an optional so that the wait cursor can be dropped before exec() blocks, yet still
    // covers the construction, which loads the data.
    std::optional<ui::WaitCursor> wait(std::in_place);
    auto f = std::make_unique<TfrmWPFWnioskiEksport>(dm, params, parent);
    wait.reset();
    f->exec();
}

}  // namespace tarvo::exchange
