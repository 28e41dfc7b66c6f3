#include "exchange/forecast/frmWPFEksport.h"

#include "exchange/plan/WizardWidgets.h"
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

const char* const kTitles[] = {"Eksport WPF", "Wybór uchwały", "Wybór wniosku", "Podsumowanie", "Eksport"};
const char* const kSubtitles[] = {"Eksport Wieloletnich Prognoz Finansowych", "Wybierz uchwałę",
                                  "Wybierz prognozę  która chcesz  wyeksportować", "Sprawdź poprawność eksportowanych danych", ""};

}  // namespace

TfrmWPFEksport::TfrmWPFEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent)
    : GuardedDialog(parent), wiz(MakeWPFWizardFrame(this)), ctrl_(dm, params)
{
    setObjectName(s("frmWPFEksport"));
    setWindowTitle(s("Eksport prognozy WPF"));
    resize(780, 480);
    ctrl_.ChooseSaveFile = [this](const TSaveRequest& r) { return chooseSaveFile(r); };
    AddWPFTextPage(wiz.pages, s("Eksport WPF do pliku XML\n") + QString(60, QLatin1Char('=')) +
                                  s("\nEksport danych będzie dotyczył wskazanej wersji WPF "));
    {
        QWidget* p = AddWPFTextPage(wiz.pages, QString());
        grdUchwaly = MakeWizardGrid(p, "grdUchwaly", {s("Numer"), s("Status"), s("Data Rozp."), s("Data Zatw.")});
        p->layout()->addWidget(grdUchwaly);
    }
    {
        QWidget* p = AddWPFTextPage(wiz.pages, s("Wnioski"));
        grdWnioski = MakeWizardGrid(p, "grdWnioski", {s("Numer"), s("Rok"), s("Rok rozpoczęcia"), s("Rok zakończenia"), s("Status"), s("Wersja")});
        p->layout()->addWidget(grdWnioski);
    }
    {
        QWidget* p = AddWPFTextPage(wiz.pages, QString());
        memPodsumowanie = new QPlainTextEdit(p);
        memPodsumowanie->setObjectName(s("memPodsumowanie"));
        memPodsumowanie->setReadOnly(true);
        p->layout()->addWidget(memPodsumowanie);
    }
    {
        QWidget* p = AddWPFTextPage(wiz.pages, QString());
        lblEksport = new QLabel(p);
        lblEksport->setObjectName(s("lblEksport"));
        p->layout()->addWidget(lblEksport);
        static_cast<QVBoxLayout*>(p->layout())->addStretch();
    }
    connect(wiz.back, &QPushButton::clicked, this, [this] {
        ctrl_.Back();
        showPage();
    });
    connect(wiz.next, &QPushButton::clicked, this, &TfrmWPFEksport::next);
    connect(grdUchwaly, &QTableWidget::currentCellChanged, this, [this](int row) { ctrl_.resolutionRow = row; });
    connect(grdWnioski, &QTableWidget::currentCellChanged, this, [this](int row) { ctrl_.forecastRow = row; });
    {
        ui::WaitCursor wait;
        ctrl_.Open();
    }
    FillWPFGrid(grdUchwaly, ctrl_.Resolutions(), {u"NR_U", u"STATUS", u"DATAROZP", u"DATAZATW"});
    showPage();
}

void TfrmWPFEksport::showPage()
{
    const int page = ctrl_.Page();
    wiz.show(page, page == kWPFPageExport, s(kTitles[page]), s(kSubtitles[page]));
}

void TfrmWPFEksport::next()
{
    const int before = ctrl_.Page();
    try {
        ui::WaitCursor wait;
        ctrl_.Next();
    } catch (const db::DbError& e) {
        ui::dialogs().error(e.text());
        return;
    }
    // The chosen resolution's forecasts, read again on every entry.
    if (before == kWPFPageResolution)
        FillWPFGrid(grdWnioski, ctrl_.Forecasts(), {u"NR", u"ROK", u"ROK_OD", u"ROK_DO", u"STATUS", u"WERSJA"});
    if (ctrl_.Page() == kWPFPageSummary) memPodsumowanie->setPlainText(ctrl_.SummaryLines().join(QLatin1Char('\n')));
    showPage();
    if (ctrl_.Page() != kWPFPageExport) return;
    lblEksport->setText(kWPFExporting);
    const TWPFExportOutcome out = ctrl_.WriteExportFile();
    if (!out.error.isEmpty()) ui::dialogs().error(out.label + QLatin1Char('\n') + out.error);
    lblEksport->setText(out.label);
}

QString TfrmWPFEksport::chooseSaveFile(const TSaveRequest& r)
{
    // No filter and no default extension: the proposed name carries its own.
    QFileDialog d(this, r.title, r.folder);
    d.setObjectName(s("dlgZapisz"));
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.selectFile(r.name);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
    return d.selectedFiles().first();
}

void ShowWPFEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent)
{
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
