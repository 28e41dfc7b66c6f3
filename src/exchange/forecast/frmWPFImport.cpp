/*
 * Runs the forecast import as a dialog over a controller that reads, checks and stores the file.
 * Each step forward copies the typed path into the controller and asks it to move; only when it
 * agrees are the grid and the shown page refreshed. Entering the last page starts the import at
 * once and puts its result text on the label. The operator's rights are handed over after
 * construction and before the dialog runs.
 */
#include "exchange/forecast/frmWPFImport.h"
#include "platform/ui/Guarded.h"

#include "core/admin/ParamsPB.h"
#include "exchange/folders/ExchangeFolders.h"
#include "exchange/wizard/WizardFrame.h"
#include "exchange/wizard/WizardPages.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WaitCursor.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::exchange {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

const char* const kTitles[] = {"Import WPF", "Wybór pliku", "WPF", "Import"};
const char* const kSubtitles[] = {"Import Wieloletnich Prognoz Finansowych", "Wybierz plik XML z danymi do importu", "WPF ", ""};

}  // namespace

TfrmWPFImport::TfrmWPFImport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent)
    : TWizardDialog(parent, {TWizardEnter::NextThenFinish}), ctrl_(dm, params)
{
    setObjectName(s("frmWPFImport"));
    setWindowTitle(s("Import WPF"));
    resize(780, 480);
    // Pages are added in the controller's page order, because showPage uses its page number both
    // for the frame and for the title arrays.
    welcome_.emplace(frame_.AddPage(), params,
                     s("Import WPF z wskazanego  pliku XML\n") + QString(60, QLatin1Char('=')) +
                         s("\nImport danych będzie dotyczył wskazanej wersji WPF."));
    {
        QVBoxLayout* l = frame_.AddPage();
        const TFilePage file = MakeFilePage(l, params, {});
        edtPlik = file.file;
        btnPlik = file.browse;
        l->addStretch();
    }
    {
        QVBoxLayout* l = frame_.AddPage();
        l->addWidget(new QLabel(s("Wniosek "), l->parentWidget()));
        // These seven headings must keep the order of the field list that next() passes to
        // FillWPFGrid.
        grdWPF = MakeWizardGrid(l->parentWidget(), "grdWPF",
                                {s("Numer"), s("Rok"), s("Rok rozp."), s("Rok zak."), s("Status"), s("Data rozp."), s("Data zatw.")});
        l->addWidget(grdWPF);
    }
    lblImport = MakeRunPage(frame_.AddPage(), "lblImport");
    ui::connectGuarded(btnWstecz, &QPushButton::clicked, this, [this] {
        ctrl_.Back();
        showPage();
    });
    ui::connectGuarded(btnDalej, &QPushButton::clicked, this, &TfrmWPFImport::next);
    ctrl_.Open();
    showPage();
}

void TfrmWPFImport::showPage()
{
    const int page = ctrl_.Page();
    frame_.Show(page, page == kWPFImportRun, kTitles[page], kSubtitles[page]);
    if (page == kWPFImportFile) edtPlik->setFocus();
}

void TfrmWPFImport::next()
{
    const int before = ctrl_.Page();
    // Copied before Next, so that the controller works with the path now in the edit and not one
    // from an earlier try.
    ctrl_.fileName = edtPlik->text();
    bool moved = false;
    {
        ui::WaitCursor wait;
        moved = ctrl_.Next();
    }
    // A refused step leaves the page and the grid untouched; the controller has already shown the
    // reason.
    if (!moved) return;
    // The list is filled only on leaving the file page, so going back and choosing another file
    // replaces the earlier rows.
    if (before == kWPFImportFile)
        FillWPFGrid(grdWPF, ctrl_.ForecastList(), {u"NR", u"ROK", u"ROK_OD", u"ROK_DO", u"STATUS", u"DATAROZP", u"DATAZATW"});
    showPage();
    if (ctrl_.Page() != kWPFImportRun) return;
    lblImport->setText(kWPFImporting);
    QString result;
    {
        ui::WaitCursor wait;
        result = ctrl_.ImportForecast();
    }
    lblImport->setText(result);
}

void ShowWPFImport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent, core::TRights* rights)
{
    std::optional<ui::WaitCursor> wait(std::in_place);
    TfrmWPFImport f(dm, params, parent);
    // Must come before exec, since the import runs inside the dialog; with null rights nothing is
    // checked.
    f.Controller().SetRights(rights);
    wait.reset();
    f.exec();
}

}  // namespace tarvo::exchange
