#include "exchange/forecast/frmWPFImport.h"

#include "core/admin/ParamsPB.h"
#include "exchange/folders/ExchangeFolders.h"
#include "exchange/plan/WizardWidgets.h"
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
    : GuardedDialog(parent), wiz(MakeWPFWizardFrame(this)), ctrl_(dm, params)
{
    setObjectName(s("frmWPFImport"));
    setWindowTitle(s("Import WPF"));
    resize(780, 480);
    AddWPFTextPage(wiz.pages, s("Import WPF z wskazanego  pliku XML\n") + QString(60, QLatin1Char('=')) +
                                  s("\nImport danych będzie dotyczył wskazanej wersji WPF."));
    {
        QWidget* p = AddWPFTextPage(wiz.pages, s("Plik XML z danymi"));
        auto* row = new QHBoxLayout;
        edtPlik = new QLineEdit(p);
        edtPlik->setObjectName(s("edtPlik"));
        btnPlik = new QPushButton(s("..."), p);
        btnPlik->setObjectName(s("btnPlik"));
        btnPlik->setAutoDefault(false);
        row->addWidget(edtPlik, 1);
        row->addWidget(btnPlik);
        static_cast<QVBoxLayout*>(p->layout())->addLayout(row);
        static_cast<QVBoxLayout*>(p->layout())->addStretch();
    }
    {
        QWidget* p = AddWPFTextPage(wiz.pages, s("Wniosek "));
        grdWPF = MakeWizardGrid(p, "grdWPF", {s("Numer"), s("Rok"), s("Rok rozp."), s("Rok zak."), s("Status"), s("Data rozp."), s("Data zatw.")});
        p->layout()->addWidget(grdWPF);
    }
    {
        QWidget* p = AddWPFTextPage(wiz.pages, QString());
        lblImport = new QLabel(p);
        lblImport->setObjectName(s("lblImport"));
        p->layout()->addWidget(lblImport);
        static_cast<QVBoxLayout*>(p->layout())->addStretch();
    }
    connect(wiz.back, &QPushButton::clicked, this, [this] {
        ctrl_.Back();
        showPage();
    });
    connect(wiz.next, &QPushButton::clicked, this, &TfrmWPFImport::next);
    connect(btnPlik, &QPushButton::clicked, this, [this, &params] {
        QString dir;
        try {
            dir = GetExportDir(params);
        } catch (const TExchangeFolderError&) {
            dir = params.ExportDir;
        }
        QFileDialog d(this, s("Plik XML z danymi"), dir);
        d.setObjectName(s("dlgOtworz"));
        d.setOption(QFileDialog::DontUseNativeDialog);
        if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) edtPlik->setText(d.selectedFiles().first());
    });
    ctrl_.Open();
    showPage();
}

void TfrmWPFImport::showPage()
{
    const int page = ctrl_.Page();
    wiz.show(page, page == kWPFImportRun, s(kTitles[page]), s(kSubtitles[page]));
    if (page == kWPFImportFile) edtPlik->setFocus();
}

void TfrmWPFImport::next()
{
    const int before = ctrl_.Page();
    ctrl_.fileName = edtPlik->text();
    bool moved = false;
    {
        ui::WaitCursor wait;
        moved = ctrl_.Next();
    }
    if (!moved) return;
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

void ShowWPFImport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent)
{
    std::optional<ui::WaitCursor> wait(std::in_place);
    TfrmWPFImport f(dm, params, parent);
    wait.reset();
    f.exec();
}

}  // namespace tarvo::exchange
