#include "exchange/wpf_requests/frmWPFWnioskiEksport.h"

#include "exchange/plan/WizardWidgets.h"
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

QString dateText(const QDate& d) { return d.isValid() && d.year() > 1900 ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }

const char* const kCaptions[] = {"Eksport Wniosku WPF", "Wybór wniosku", "Podsumowanie", "Eksport"};
const char* const kSubtitles[] = {"", "Wybierz jednostkę oraz wnoisek  który chcesz  wyeksportować", "Sprawdź poprawność eksportowanych danych", ""};

}  // namespace

TfrmWPFWnioskiEksport::TfrmWPFWnioskiEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent)
    : TWizardDialog(parent), ctrl_(dm, params)
{
    setObjectName(s("frmWPFWnioskiEksport"));
    setWindowTitle(s("Eksport wniosków WPF"));
    resize(720, 520);
    ctrl_.ChooseSaveFile = [this](const TSaveRequest& r) { return chooseSaveFile(r); };


    {  // introduction
        auto* p = new QWidget(pages);
        auto* l = new QVBoxLayout(p);
        l->addWidget(new QLabel(s("Eksport wniosku WPF do pliku\n\nWybierz jednostkę i jej wniosek o zmianę wieloletniej prognozy "
                                  "finansowej.\nWniosek z zadaniami, źródłami finansowania i proponowanymi wersjami zadań "
                                  "zostanie zapisany do pliku XML."),
                                p));
        l->addStretch();
        pages->addWidget(p);
    }
    {  // the unit and its request
        auto* p = new QWidget(pages);
        auto* l = new QVBoxLayout(p);
        auto* fl = new QFormLayout;
        cbJednostka = new QComboBox(p);
        cbJednostka->setObjectName(s("cbJednostka"));
        fl->addRow(s("Jednostka"), cbJednostka);
        l->addLayout(fl);
        l->addWidget(new QLabel(s("Wnioski"), p));
        grdWnioski = MakeWizardGrid(p, "grdWnioski", {s("Numer"), s("Data"), s("Status"), s("Data rozp."), s("Data zatw.")});
        l->addWidget(grdWnioski, 1);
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
    {  // export
        auto* p = new QWidget(pages);
        auto* l = new QVBoxLayout(p);
        lblEksport = new QLabel(p);
        lblEksport->setObjectName(s("lblEksport"));
        l->addWidget(lblEksport);
        l->addStretch();
        pages->addWidget(p);
    }

    connect(btnWstecz, &QPushButton::clicked, this, [this] {
        ctrl_.Back();
        showPage();
    });
    connect(btnDalej, &QPushButton::clicked, this, &TfrmWPFWnioskiEksport::next);
    connect(grdWnioski, &QTableWidget::currentCellChanged, this, [this](int row) { ctrl_.requestRow = row; });
    connect(cbJednostka, &QComboBox::currentIndexChanged, this, [this] {
        ctrl_.ChooseUnit(cbJednostka->currentData().toInt());
        fillRequests();
    });

    {
        ui::WaitCursor wait;
        ctrl_.Open();
    }
    {
        const QSignalBlocker block(cbJednostka);
        for (const TWPFWnUnitRow& u : ctrl_.Units()) cbJednostka->addItem(u.kodJb + s(" - ") + u.nazwa, u.idJb);
        cbJednostka->setCurrentIndex(cbJednostka->count() > 0 ? 0 : -1);
    }
    fillRequests();
    showPage();
}

void TfrmWPFWnioskiEksport::fillRequests()
{
    const std::vector<TWPFWnRequestRow>& rows = ctrl_.Requests();
    const QSignalBlocker block(grdWnioski);
    grdWnioski->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const TWPFWnRequestRow& w = rows[size_t(r)];
        grdWnioski->setItem(r, 0, WizardCell(w.nr));
        grdWnioski->setItem(r, 1, WizardCell(dateText(w.dataW)));
        grdWnioski->setItem(r, 2, WizardCell(w.StatusText()));
        grdWnioski->setItem(r, 3, WizardCell(dateText(w.datarozp)));
        grdWnioski->setItem(r, 4, WizardCell(dateText(w.datazatw)));
    }
    if (!rows.empty()) grdWnioski->setCurrentCell(0, 0);
    ctrl_.requestRow = rows.empty() ? -1 : 0;
}

void TfrmWPFWnioskiEksport::showPage()
{
    const int page = ctrl_.Page();
    if (page == kWPFWnPageSummary) lblPodsumowanie->setText(ctrl_.SummaryLines().join(QLatin1Char('\n')));
    pages->setCurrentIndex(page);
    if (QLayout* l = pages->currentWidget()->layout()) l->activate();
    lblCaption->setText(s(kCaptions[page]));
    lblSubtitle->setText(s(kSubtitles[page]));
    const bool last = page == kWPFWnPageExport;
    btnWstecz->setVisible(!last);
    btnDalej->setVisible(!last);
    btnAnuluj->setVisible(!last);
    btnWstecz->setEnabled(page > kWPFWnPageIntro);
    btnZakoncz->setVisible(last);
    // Enter moves on through the pages; it never closes the window.
    btnDalej->setDefault(!last);
    btnZakoncz->setDefault(false);
}

void TfrmWPFWnioskiEksport::next()
{
    std::optional<QString> stay;
    try {
        ui::WaitCursor wait;
        stay = ctrl_.Next();
    } catch (const db::DbError& e) {
        stay = kWPFWnWriteError + QLatin1Char('\n') + (e.is(db::ErrorKind::LockConflict) ? db::kLockConflictMessage : e.text());
    }
    if (stay) {
        if (!stay->isEmpty()) ui::dialogs().warning(*stay);
        return;
    }
    showPage();
    if (ctrl_.Page() == kWPFWnPageExport) runExport();
}

void TfrmWPFWnioskiEksport::runExport()
{
    lblEksport->setText(kWPFWnExporting);
    TWPFWnExportOutcome out;
    {
        ui::WaitCursor wait;
        out = ctrl_.WriteExportFile();
    }
    if (!out.ok) ui::dialogs().error(out.message);
    else if (out.transfer.ran && !out.transfer.ok) ui::dialogs().warning(out.transfer.message);
    // The label shows the end of the run either way; a failure was shown in its box.
    lblEksport->setText(kWPFWnExported);
}

QString TfrmWPFWnioskiEksport::chooseSaveFile(const TSaveRequest& r)
{
    QFileDialog d(this, r.title, r.folder);
    d.setObjectName(s("dlgZapisz"));
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setNameFilters({s("Pliki XML (*.xml)")});
    d.setDefaultSuffix(s("xml"));
    d.selectFile(r.name);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
    return d.selectedFiles().first();
}

void ShowWPFWnioskiEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent)
{
    std::optional<ui::WaitCursor> wait(std::in_place);
    auto f = std::make_unique<TfrmWPFWnioskiEksport>(dm, params, parent);
    wait.reset();
    f->exec();
}

}  // namespace tarvo::exchange
