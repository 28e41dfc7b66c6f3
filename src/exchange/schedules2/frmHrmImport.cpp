#include "exchange/schedules2/frmHrmImport.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/plan/WizardWidgets.h"
#include "exchange/mapping/Mapping.h"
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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::exchange {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

QString dateText(const QDate& d) { return d.isValid() && d.year() > 1900 ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }

const char* const kCaptions[] = {"Import Harmonogramu", "Wybór pliku", "Harmonogram", "Wybór uchwały", "Podsumowanie i Informacje", "Import"};
const char* const kSubtitles[] = {"", "Wybierz plik XML z danymi do importu", "Importowany harmonogram",
                                  "Wybierz uchwałę której dotyczy importowany harmonogram", "Podsumowanie i informacje", ""};

void fillResolutionGrid(QTableWidget* g, const std::vector<THrmResolutionRow>& rows)
{
    g->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const THrmResolutionRow& u = rows[size_t(r)];
        g->setItem(r, 0, WizardCell(dateText(u.datarozp)));
        g->setItem(r, 1, WizardCell(u.StatusText()));
        g->setItem(r, 2, WizardCell(u.KindText()));
        g->setItem(r, 3, WizardCell(u.nrU));
        g->setItem(r, 4, WizardCell(dateText(u.dataU)));
    }
    if (g->rowCount() > 0) g->setCurrentCell(0, 0);
}

}  // namespace

TfrmHrmImport::TfrmHrmImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent)
    : TWizardDialog(parent), dialogs_(dm.DB, {kKindSchedule, QString(), false, false, false, s("ID_INWESTOR"), this}),
      ctrl_(dm, params, dialogs_, login)
{
    setObjectName(s("frmHrmImport"));
    setWindowTitle(s("Import Harmonogramu"));
    resize(760, 560);

    {  // welcome, with the transfer's choices
        auto* p = new QWidget(pages);
        auto* l = new QVBoxLayout(p);
        l->addWidget(new QLabel(s("Import Harmonogramu z wskazanego  pliku XML\n\nHarmonogram zostanie zapisany jako nowa wersja "
                                  "harmonogramu jednostki; jego wcześniejsze wersje staną się archiwalne."),
                                p));
        btnListaFTP = new QPushButton(s("Sprawdź  nowe pliki na serwerze FTP"), p);
        btnListaFTP->setObjectName(s("btnListaFTP"));
        btnListaFTP->setAutoDefault(false);
        auto* panel = new QGroupBox(s("Wybierz jednostkę budżetową dla ktorej  chcesz zaimportować dokument"), p);
        panel->setObjectName(s("pnlJednostka"));
        auto* pl = new QVBoxLayout(panel);
        lcJBList = new QComboBox(panel);
        lcJBList->setObjectName(s("lcJBList"));
        pl->addWidget(lcJBList);
        l->addWidget(btnListaFTP);
        l->addWidget(panel);
        l->addStretch();
        const bool transfer = ctrl_.TransferOn();
        panel->setVisible(transfer);
        btnListaFTP->setVisible(transfer);
        if (transfer) {
            db::Statement q(dm.DB, s("SELECT KOD_JB, NAZWA FROM PB_S_JB ORDER BY KOD_JB, NAZWA"));
            q.execute();
            while (q.next()) lcJBList->addItem(q.value(0).toString() + s(" - ") + q.value(1).toString(), q.value(0));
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
        btnPlik->setAutoDefault(false);
        row->addWidget(edtPlik, 1);
        row->addWidget(btnPlik);
        l->addLayout(row);
        l->addStretch();
        pages->addWidget(p);
    }
    {  // the file's schedule
        auto* p = new QWidget(pages);
        auto* l = new QVBoxLayout(p);
        grdHarmonogram = MakeWizardGrid(p, "grdHarmonogram", {s("Rok"), s("Data Harm."), s("Uchwała"), s("Status"), s("Data Zatwierdzenia")});
        l->addWidget(grdHarmonogram, 1);
        chkMapZad = new QCheckBox(s("Pokaż formatkę mapowania zdań"), p);
        chkMapZad->setObjectName(s("chkMapZad"));
        chkMapZF = new QCheckBox(s("Pokaż formatkę map.  źródeł"), p);
        chkMapZF->setObjectName(s("chkMapZF"));
        l->addWidget(chkMapZad);
        l->addWidget(chkMapZF);
        pages->addWidget(p);
    }
    {  // the resolution
        auto* p = new QWidget(pages);
        auto* l = new QVBoxLayout(p);
        const QStringList captions{s("Data Rozp."), s("Status"), s("Typ"), s("Nr Uchwały"), s("Data Uchwały")};
        l->addWidget(new QLabel(s("Uchwały z pliku importowanego"), p));
        DBGrid_UchwalaImp = MakeWizardGrid(p, "DBGrid_UchwalaImp", captions);
        l->addWidget(DBGrid_UchwalaImp, 1);
        auto* row = new QHBoxLayout;
        btnPrzypisz = new QPushButton(s("Wybierz uchwałe "), p);
        btnPrzypisz->setObjectName(s("btnPrzypisz"));
        btnCofnij = new QPushButton(s("Cofnij "), p);
        btnCofnij->setObjectName(s("btnCofnij"));
        for (QPushButton* b : {btnPrzypisz, btnCofnij}) {
            b->setAutoDefault(false);
            row->addWidget(b);
        }
        row->addStretch();
        l->addLayout(row);
        l->addWidget(new QLabel(s("Uchwały "), p));
        DBGrid_Uchwala = MakeWizardGrid(p, "DBGrid_Uchwala", captions);
        l->addWidget(DBGrid_Uchwala, 1);
        pages->addWidget(p);
    }
    {  // summary
        auto* p = new QWidget(pages);
        auto* l = new QVBoxLayout(p);
        mPodsuowanie = new QPlainTextEdit(p);
        mPodsuowanie->setObjectName(s("mPodsuowanie"));
        mPodsuowanie->setReadOnly(true);
        l->addWidget(mPodsuowanie);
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
    connect(btnDalej, &QPushButton::clicked, this, &TfrmHrmImport::next);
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
    connect(btnPrzypisz, &QPushButton::clicked, this, [this] {
        ctrl_.AssignResolution(DBGrid_UchwalaImp->currentRow(), DBGrid_Uchwala->currentRow());
        fillResolutions();
    });
    connect(btnCofnij, &QPushButton::clicked, this, [this] {
        ctrl_.UndoResolutions();
        fillResolutions();
    });
    ctrl_.Open();
    showPage();
}

void TfrmHrmImport::showPage()
{
    const int page = ctrl_.Page();
    if (page == kHrmImportSummary) mPodsuowanie->setPlainText(ctrl_.SummaryLines().join(QLatin1Char('\n')));
    pages->setCurrentIndex(page);
    if (QLayout* l = pages->currentWidget()->layout()) l->activate();
    lblCaption->setText(s(kCaptions[page]));
    lblSubtitle->setText(s(kSubtitles[page]));
    const bool last = page == kHrmImportRun;
    btnWstecz->setVisible(!last);
    btnDalej->setVisible(!last);
    btnAnuluj->setVisible(!last);
    btnWstecz->setEnabled(page > kHrmImportIntro);
    btnZakoncz->setVisible(last);
    // Enter moves on through the pages; on the last one, after the import, it closes.
    (last ? btnZakoncz : btnDalej)->setDefault(true);
    if (page == kHrmImportFile) edtPlik->setFocus();
}

void TfrmHrmImport::fillSchedule()
{
    THrmImportController& c = ctrl_;
    const TExchangeTable& h = c.FileTable(kHrmSchedule);
    const TExchangeTable& v = c.FileTable(kHrmVersion);
    const TExchangeTable& u = c.FileTable(kHrmResolutions);
    grdHarmonogram->setRowCount(1);
    grdHarmonogram->setItem(0, 0, WizardCell(h.Value(0, u"ROKB").toString()));
    grdHarmonogram->setItem(0, 1, WizardCell(dateText(h.Value(0, u"DATA_H").toDate())));
    grdHarmonogram->setItem(0, 2, WizardCell(u.RowCount() > 0 ? u.Value(0, u"NR_U").toString() : QString()));
    grdHarmonogram->setItem(0, 3, WizardCell(c.VersionStatusText()));
    grdHarmonogram->setItem(0, 4, WizardCell(dateText(v.Value(0, u"ZATW_DATE").toDate())));
}

void TfrmHrmImport::fillResolutions()
{
    fillResolutionGrid(DBGrid_UchwalaImp, ctrl_.UnpairedFileResolutions());
    fillResolutionGrid(DBGrid_Uchwala, ctrl_.OwnResolutions());
}

void TfrmHrmImport::next()
{
    const int page = ctrl_.Page();
    if (page == kHrmImportIntro && ctrl_.TransferOn() && lcJBList->currentIndex() >= 0) {
        ui::WaitCursor wait;
        if (ctrl_.FetchForUnit(lcJBList->currentData().toString())) edtPlik->setText(ctrl_.fileName);
    }
    ctrl_.fileName = edtPlik->text();
    ctrl_.showTaskMapping = chkMapZad->isChecked();
    ctrl_.showSourceMapping = chkMapZF->isChecked();
    bool moved = false;
    {
        ui::WaitCursor wait;
        moved = ctrl_.Next();
    }
    if (!moved) return;
    if (page == kHrmImportFile) fillSchedule();
    if (ctrl_.Page() == kHrmImportResolution) fillResolutions();
    showPage();
    if (ctrl_.Page() == kHrmImportRun) {
        lblImport->setText(kHrmImporting);
        QString result;
        {
            ui::WaitCursor wait;
            result = ctrl_.Run();
        }
        lblImport->setText(result);
    }
}

void ShowHrmImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent)
{
    std::optional<ui::WaitCursor> wait(std::in_place);
    const int count = dm.DB.scalar(s("SELECT COUNT(*) FROM PB_UCHWALY WHERE ROKB = :ROKB"), {{s("ROKB"), dm.CurrentYear()}}).toInt();
    if (count == 0) {
        wait.reset();
        ui::dialogs().warning(kHrmNoResolutions);
        return;
    }
    auto f = std::make_unique<TfrmHrmImport>(dm, params, login, parent);
    wait.reset();
    f->exec();
}

}  // namespace tarvo::exchange
