/*
 * Runs a wizard that reads a request from an XML file and imports it. The constructor adds the
 * page that shows the file's request and its mapping options, then opens the controller. When the
 * user moves on from the file page, Entered() asks the controller for the request list and copies
 * it into the grid.
 */
#include "exchange/wpf_requests/frmWPFWnioskiImport.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::exchange {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

const char* const kCaptions[] = {"Import Wniosku", "Wybór pliku", "Wniosek", "Podsumowanie i Informacje", "Import"};
const char* const kSubtitles[] = {"", "Wybierz plik XML z danymi do importu", "Wniosek jednostkowy WPF", "", ""};

}  // namespace

// The base class is constructed first, which is what lets ctrl_ be given Dialogs() from it. In
// turn the base receives ctrl_ as a bare reference and cannot call it until this constructor's
// body runs.
TfrmWPFWnioskiImport::TfrmWPFWnioskiImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent)
    : TImportWizard(params, dm.DB, ctrl_,
                    {{"frmWPFWnioskiImport", s("Import wniosków WPF"), {720, 520},
                      s("Import wniosku WPF z pliku\n\nWybierz plik XML z wnioskiem jednostki o zmianę wieloletniej "
                        "prognozy finansowej.\nWniosek zostanie zapisany jako wniosek jednostki wraz z zadaniami "
                        "i źródłami finansowania."),
                      kCaptions, kSubtitles, kWPFWnImportSummary, kWPFWnImportRun, "lblPodsumowanie", false, kWPFWnImporting,
                      {TWizardEnter::NextOnly}},
                     s("WPF"),
                     false},
                    parent),
      ctrl_(dm, params, Dialogs(), login)
{
    // These public pointers are aliases of widgets held by the base wizard's welcome page, not new
    // widgets; the same goes for the check boxes and the summary label below.
    pnlJednostka = welcome_->panel;
    cbJednostka = welcome_->units;
    {  // the file's request
        QVBoxLayout* l = AddKindPage();
        QWidget* p = l->parentWidget();
        l->addWidget(new QLabel(s("Wniosek"), p));
        grdWniosek = MakeWizardGrid(p, "grdWniosek", {s("Numer"), s("Data"), s("Status"), s("Data rozp."), s("Data zatw.")});
        l->addWidget(grdWniosek, 1);
        show_ = MakeShowBoxes(l, MappingShowBoxes(s("Pokaż formatkę mapowania"), "chkMapZad", "chkShowMapZF"));
        chkMapZad = show_.tasks;
        chkShowMapZF = show_.sources;
    }
    ctrl_.Open();
    FinishPages();
    lblPodsumowanie = summary_.label;
}

void TfrmWPFWnioskiImport::Entered(int from)
{
    // The list is rebuilt just on arrival from the file page, since that is where its source can
    // change; coming back from a later page leaves the grid and its current row alone.
    if (from != kWPFWnImportFile) return;
    ctrl_.FillRequestList();
    const std::vector<TWPFWnListRow>& rows = ctrl_.RequestList();
    // Shrinking the row count drops rows left from a file chosen earlier, and setItem() deletes
    // the cell it replaces, so the grid can be refilled without clearing it.
    grdWniosek->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const TWPFWnListRow& w = rows[size_t(r)];
        grdWniosek->setItem(r, 0, WizardCell(w.nr));
        grdWniosek->setItem(r, 1, WizardCell(DayText(w.dataW)));
        grdWniosek->setItem(r, 2, WizardCell(w.StatusText()));
        grdWniosek->setItem(r, 3, WizardCell(DayText(w.datarozp)));
        grdWniosek->setItem(r, 4, WizardCell(DayText(w.datazatw)));
    }
    if (!rows.empty()) grdWniosek->setCurrentCell(0, 0);
}

void ShowWPFWnioskiImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent, core::TRights* rights)
{
    std::optional<ui::WaitCursor> wait(std::in_place);
    auto f = std::make_unique<TfrmWPFWnioskiImport>(dm, params, login, parent);
    // The rights have to reach the controller before exec(), which does not return until the
    // wizard is closed.
    f->Controller().SetRights(rights);
    wait.reset();
    f->exec();
}

}  // namespace tarvo::exchange
