/*
 * Runs the forecast export as a dialog whose state lives in the controller: the widgets pass row
 * choices in, and each step forward or back asks the controller for its page and shows that one.
 * Opening reads the resolutions before the dialog appears; leaving the resolution page fills the
 * forecasts, and reaching the summary fills the memo. Entering the last page writes the file at
 * once, with the path asked through a callback into this dialog.
 */
#include "exchange/forecast/frmWPFEksport.h"
#include "platform/ui/Guarded.h"

#include "exchange/wizard/WizardFrame.h"
#include "exchange/wizard/WizardPages.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WaitCursor.h"

#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::exchange {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// Both arrays are indexed by the controller's page number, so their order must follow its page
// order.
const char* const kTitles[] = {"Eksport WPF", "Wybór uchwały", "Wybór wniosku", "Podsumowanie", "Eksport"};
const char* const kSubtitles[] = {"Eksport Wieloletnich Prognoz Finansowych", "Wybierz uchwałę",
                                  "Wybierz prognozę  która chcesz  wyeksportować", "Sprawdź poprawność eksportowanych danych", ""};

}  // namespace

TfrmWPFEksport::TfrmWPFEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent)
    : TWizardDialog(parent, {TWizardEnter::NextThenFinish}), ctrl_(dm, params)
{
    setObjectName(s("frmWPFEksport"));
    setWindowTitle(s("Eksport prognozy WPF"));
    resize(780, 480);
    ctrl_.ChooseSaveFile = [this](const TSaveRequest& r) { return chooseSaveFile(r); };
    // Pages must be added in the controller's page order, because showPage hands its page number
    // straight to the frame.
    welcome_.emplace(frame_.AddPage(), params,
                     s("Eksport WPF do pliku XML\n") + QString(60, QLatin1Char('=')) + s("\nEksport danych będzie dotyczył wskazanej wersji WPF "));
    {
        QVBoxLayout* l = frame_.AddPage();
        grdUchwaly = MakeWizardGrid(l->parentWidget(), "grdUchwaly", {s("Numer"), s("Status"), s("Data Rozp."), s("Data Zatw.")});
        l->addWidget(grdUchwaly);
    }
    {
        QVBoxLayout* l = frame_.AddPage();
        l->addWidget(new QLabel(s("Wnioski"), l->parentWidget()));
        grdWnioski = MakeWizardGrid(l->parentWidget(), "grdWnioski",
                                    {s("Numer"), s("Rok"), s("Rok rozpoczęcia"), s("Rok zakończenia"), s("Status"), s("Wersja")});
        l->addWidget(grdWnioski);
    }
    memPodsumowanie = MakeSummaryPage(frame_.AddPage(), "memPodsumowanie", true).memo;
    lblEksport = MakeRunPage(frame_.AddPage(), "lblEksport");
    ui::connectGuarded(btnWstecz, &QPushButton::clicked, this, [this] {
        ctrl_.Back();
        showPage();
    });
    ui::connectGuarded(btnDalej, &QPushButton::clicked, this, &TfrmWPFEksport::next);
    // Only the first argument of the signal, the new current row, is taken. The connection comes
    // before the first fill, so the selection of row 0 made by FillWPFGrid also reaches the
    // controller.
    ui::connectGuarded(grdUchwaly, &QTableWidget::currentCellChanged, this, [this](int row) { ctrl_.resolutionRow = row; });
    ui::connectGuarded(grdWnioski, &QTableWidget::currentCellChanged, this, [this](int row) { ctrl_.forecastRow = row; });
    {
        // The wait cursor covers only the opening. A database error here leaves the constructor
        // and is shown by ShowWPFEksport, so no dialog appears.
        ui::WaitCursor wait;
        ctrl_.Open();
    }
    FillWPFGrid(grdUchwaly, ctrl_.Resolutions(), {u"NR_U", u"STATUS", u"DATAROZP", u"DATAZATW"});
    showPage();
}

void TfrmWPFEksport::showPage()
{
    const int page = ctrl_.Page();
    frame_.Show(page, page == kWPFPageExport, kTitles[page], kSubtitles[page]);
}

void TfrmWPFEksport::next()
{
    // Kept before Next changes the page, since the refill below depends on the page being left,
    // not the one entered.
    const int before = ctrl_.Page();
    try {
        ui::WaitCursor wait;
        ctrl_.Next();
    } catch (const db::DbError& e) {
        // Returning here skips every refresh, so the page on screen stays as it was.
        ui::dialogs().error(e.text());
        return;
    }
    // The chosen resolution's forecasts, read again on every entry.
    if (before == kWPFPageResolution)
        FillWPFGrid(grdWnioski, ctrl_.Forecasts(), {u"NR", u"ROK", u"ROK_OD", u"ROK_DO", u"STATUS", u"WERSJA"});
    if (ctrl_.Page() == kWPFPageSummary) memPodsumowanie->setPlainText(ctrl_.SummaryLines().join(QLatin1Char('\n')));
    showPage();
    // Past this point the export page was just reached, and the file is written without another
    // click.
    if (ctrl_.Page() != kWPFPageExport) return;
    lblEksport->setText(kWPFExporting);
    const TWPFExportOutcome out = ctrl_.WriteExportFile();
    if (!out.error.isEmpty()) ui::dialogs().error(out.label + QLatin1Char('\n') + out.error);
    lblEksport->setText(out.label);
}

// No filter and no default extension: the proposed name carries its own.
QString TfrmWPFEksport::chooseSaveFile(const TSaveRequest& r) { return ChooseSaveFile(this, r); }

void ShowWPFEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent)
{
    // The cursor waits while the constructor reads the database and is released before exec, so
    // the operator does not work under it. The catch releases it too, before the message; a second
    // reset does nothing.
    std::optional<ui::WaitCursor> wait(std::in_place);
    try {
        TfrmWPFEksport f(dm, params, parent);
        wait.reset();
        f.exec();
    } catch (const db::DbError& e) {
        wait.reset();
        ui::dialogs().error(e.text());
    }
}

}  // namespace tarvo::exchange
