#include "exchange/wpf_requests/frmWPFWnioskiImport.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/plan/WizardWidgets.h"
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

QString dateText(const QDate& d) { return d.isValid() && d.year() > 1900 ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }

const char* const kCaptions[] = {"Import Wniosku", "Wybór pliku", "Wniosek", "Podsumowanie i Informacje", "Import"};
const char* const kSubtitles[] = {"", "Wybierz plik XML z danymi do importu", "Wniosek jednostkowy WPF", "", ""};

}  // namespace

TfrmWPFWnioskiImport::TfrmWPFWnioskiImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent)
    : TWizardDialog(parent), dialogs_(dm.DB, {s("WPF"), QString(), false, false, false, s("ID_INWESTOR"), this}),
      ctrl_(dm, params, dialogs_, login)
{
    setObjectName(s("frmWPFWnioskiImport"));
    setWindowTitle(s("Import wniosków WPF"));
    resize(720, 520);

    {  // introduction, with the transfer's choices
        auto* p = new QWidget(pages);
        auto* l = new QVBoxLayout(p);
        l->addWidget(new QLabel(s("Import wniosku WPF z pliku\n\nWybierz plik XML z wnioskiem jednostki o zmianę wieloletniej "
                                  "prognozy finansowej.\nWniosek zostanie zapisany jako wniosek jednostki wraz z zadaniami "
                                  "i źródłami finansowania."),
                                p));
        pnlJednostka = new QGroupBox(s("Wybierz jednostkę budżetową dla ktorej  chcesz zaimportować dokument"), p);
        pnlJednostka->setObjectName(s("pnlJednostka"));
        auto* pl = new QVBoxLayout(pnlJednostka);
        cbJednostka = new QComboBox(pnlJednostka);
        cbJednostka->setObjectName(s("cbJednostka"));
        pl->addWidget(cbJednostka);
        btnListaFTP = new QPushButton(s("Sprawdź  nowe pliki na serwerze FTP"), p);
        btnListaFTP->setObjectName(s("btnListaFTP"));
        btnListaFTP->setAutoDefault(false);
        l->addWidget(pnlJednostka);
        l->addWidget(btnListaFTP);
        l->addStretch();
        const bool transfer = ctrl_.TransferOn();
        pnlJednostka->setVisible(transfer);
        btnListaFTP->setVisible(transfer);
        if (transfer) {
            db::Statement q(dm.DB, s("SELECT KOD_JB, NAZWA FROM PB_S_JB ORDER BY KOD_JB, NAZWA"));
            q.execute();
            while (q.next()) cbJednostka->addItem(q.value(0).toString().trimmed() + s(" - ") + q.value(1).toString().trimmed(), q.value(0));
            cbJednostka->setCurrentIndex(-1);
        }
        pages->addWidget(p);
    }
    {  // the file
        auto* p = new QWidget(pages);
        auto* l = new QVBoxLayout(p);
        l->addWidget(new QLabel(s("Plik XML z danymi"), p));
        auto* row = new QHBoxLayout;
        edtPlik = new QLineEdit(p);
        edtPlik->setObjectName(s("edtPlik"));
        btnPlik = new QPushButton(s("..."), p);
        btnPlik->setObjectName(s("btnPlik"));
        btnPlik->setAutoDefault(false);
        row->addWidget(edtPlik, 1);
        row->addWidget(btnPlik);
        l->addLayout(row);
        l->addStretch();
        pages->addWidget(p);
    }
    {  // the file's request
        auto* p = new QWidget(pages);
        auto* l = new QVBoxLayout(p);
        l->addWidget(new QLabel(s("Wniosek"), p));
        grdWniosek = MakeWizardGrid(p, "grdWniosek", {s("Numer"), s("Data"), s("Status"), s("Data rozp."), s("Data zatw.")});
        l->addWidget(grdWniosek, 1);
        auto* show = new QGroupBox(s("Pokaż formatkę mapowania"), p);
        auto* sl = new QHBoxLayout(show);
        chkMapZad = new QCheckBox(s("zadań"), show);
        chkMapZad->setObjectName(s("chkMapZad"));
        chkShowMapZF = new QCheckBox(s("źródeł finansowania "), show);
        chkShowMapZF->setObjectName(s("chkShowMapZF"));
        sl->addWidget(chkMapZad);
        sl->addWidget(chkShowMapZF);
        sl->addStretch();
        l->addWidget(show);
        pages->addWidget(p);
    }
    {  // summary
        auto* p = new QWidget(pages);
        auto* l = new QVBoxLayout(p);
        lblPodsumowanie = new QLabel(p);
        lblPodsumowanie->setObjectName(s("lblPodsumowanie"));
        l->addWidget(lblPodsumowanie);
        l->addStretch();
        pages->addWidget(p);
    }
    {  // import
        auto* p = new QWidget(pages);
        auto* l = new QVBoxLayout(p);
        lblImport = new QLabel(p);
        lblImport->setObjectName(s("lblImport"));
        l->addWidget(lblImport);
        l->addStretch();
        pages->addWidget(p);
    }

    connect(btnWstecz, &QPushButton::clicked, this, [this] {
        ctrl_.Back();
        showPage();
    });
    connect(btnDalej, &QPushButton::clicked, this, &TfrmWPFWnioskiImport::next);
    connect(btnPlik, &QPushButton::clicked, this, [this, &params] {
        QFileDialog d(this, s("Plik XML z danymi"), params.ExportDir);
        d.setObjectName(s("dlgOtworz"));
        d.setOption(QFileDialog::DontUseNativeDialog);
        d.setNameFilters({s("Pliki XML (*.xml)")});
        if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) edtPlik->setText(d.selectedFiles().first());
    });
    connect(btnListaFTP, &QPushButton::clicked, this, [this] {
        ui::WaitCursor wait;
        ctrl_.FetchAll();
    });
    ctrl_.Open();
    showPage();
}

void TfrmWPFWnioskiImport::showPage()
{
    const int page = ctrl_.Page();
    if (page == kWPFWnImportSummary) lblPodsumowanie->setText(ctrl_.SummaryLines().join(QLatin1Char('\n')));
    pages->setCurrentIndex(page);
    if (QLayout* l = pages->currentWidget()->layout()) l->activate();
    lblCaption->setText(s(kCaptions[page]));
    lblSubtitle->setText(s(kSubtitles[page]));
    const bool last = page == kWPFWnImportRun;
    btnWstecz->setVisible(!last);
    btnDalej->setVisible(!last);
    btnAnuluj->setVisible(!last);
    btnWstecz->setEnabled(page > kWPFWnImportIntro);
    btnZakoncz->setVisible(last);
    // Enter moves on through the pages; it never closes the window.
    btnDalej->setDefault(!last);
    btnZakoncz->setDefault(false);
    if (page == kWPFWnImportFile) edtPlik->setFocus();
}

void TfrmWPFWnioskiImport::fillRequestPage()
{
    ctrl_.FillRequestList();
    const std::vector<TWPFWnListRow>& rows = ctrl_.RequestList();
    grdWniosek->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const TWPFWnListRow& w = rows[size_t(r)];
        grdWniosek->setItem(r, 0, WizardCell(w.nr));
        grdWniosek->setItem(r, 1, WizardCell(dateText(w.dataW)));
        grdWniosek->setItem(r, 2, WizardCell(w.StatusText()));
        grdWniosek->setItem(r, 3, WizardCell(dateText(w.datarozp)));
        grdWniosek->setItem(r, 4, WizardCell(dateText(w.datazatw)));
    }
    if (!rows.empty()) grdWniosek->setCurrentCell(0, 0);
}

void TfrmWPFWnioskiImport::next()
{
    const int page = ctrl_.Page();
    if (page == kWPFWnImportIntro && ctrl_.TransferOn()) {
        ui::WaitCursor wait;
        if (ctrl_.FetchForUnit(cbJednostka->currentIndex() >= 0 ? cbJednostka->currentData().toString() : QString()))
            edtPlik->setText(ctrl_.fileName);
    }
    ctrl_.fileName = edtPlik->text();
    ctrl_.showTaskMapping = chkMapZad->isChecked();
    ctrl_.showSourceMapping = chkShowMapZF->isChecked();
    bool moved = false;
    {
        ui::WaitCursor wait;
        moved = ctrl_.Next();
    }
    if (!moved) return;
    if (page == kWPFWnImportFile) fillRequestPage();
    showPage();
    if (ctrl_.Page() == kWPFWnImportRun) {
        lblImport->setText(kWPFWnImporting);
        QString result;
        {
            ui::WaitCursor wait;
            result = ctrl_.Run();
        }
        lblImport->setText(result);
    }
}

void ShowWPFWnioskiImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent)
{
    std::optional<ui::WaitCursor> wait(std::in_place);
    auto f = std::make_unique<TfrmWPFWnioskiImport>(dm, params, login, parent);
    wait.reset();
    f->exec();
}

}  // namespace tarvo::exchange
