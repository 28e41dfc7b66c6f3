#include "exchange/schedules1/frmHrm0Import.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/Resolutions.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/plan/WizardWidgets.h"
#include "exchange/schedules1/Hrm0Export.h"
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

QString dateText(const QVariant& v)
{
    const QDate d = v.toDate();
    return d.isValid() && d.year() > 1900 ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

const char* const kCaptions[] = {"Import Harmonogramu", "Wybór pliku", "Harmonogram", "Wybór uchwały", "Podsumowanie i Informacje", "Import"};
const char* const kSubtitles[] = {"", "Wybierz plik XML z danymi do importu", "Importowany harmonogram",
                                  "Wybierz uchwałę której dotyczy importowany harmonogram", "Podsumowanie i informacje", ""};

void fillResolutionGrid(QTableWidget* g, const std::vector<THrm0ResolutionRow>& rows)
{
    const QSignalBlocker block(g);
    g->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const THrm0ResolutionRow& u = rows[size_t(r)];
        g->setItem(r, 0, WizardCell(dateText(u.datarozp)));
        g->setItem(r, 1, WizardCell(core::UchwalaStatusText(u.status)));
        g->setItem(r, 2, WizardCell(core::UchwalaTypText(u.typspr, u.podtyp, false)));
        g->setItem(r, 3, WizardCell(u.nrU));
        g->setItem(r, 4, WizardCell(dateText(u.dataU)));
        g->item(r, 0)->setData(Qt::UserRole, u.id);
    }
    if (!rows.empty()) g->setCurrentCell(0, 0);
}

int selectedId(QTableWidget* g)
{
    const int r = g->currentRow();
    return r >= 0 && g->item(r, 0) ? g->item(r, 0)->data(Qt::UserRole).toInt() : 0;
}

}  // namespace

TfrmHrm0Import::TfrmHrm0Import(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent)
    : TWizardDialog(parent), dialogs_(dm.DB, {s("Hrm0"), QString(), false, false, false, s("ID_INWESTOR"), this}),
      ctrl_(dm, params, dialogs_, login)
{
    setObjectName(s("frmHrm0Import"));
    setWindowTitle(s("Import Harmonogramu"));
    resize(760, 540);
    const TWizardFrame& frame = frame_;

    {  // welcome, with the transfer's choices
        QVBoxLayout* l = frame.AddPage();
        QWidget* p = l->parentWidget();
        l->addWidget(new QLabel(s("Import Harmonogramu z wskazanego  pliku XML\n\nWersje harmonogramu z pliku zostaną dołączone "
                                  "do uchwalonych planów jednostki, pozycja po pozycji."),
                                p));
        auto* panel = new QGroupBox(s("Wybierz jednostkę budżetową dla ktorej  chcesz zaimportować dokument"), p);
        panel->setObjectName(s("pnlJednostka"));
        auto* pl = new QVBoxLayout(panel);
        lcJBList = new QComboBox(panel);
        lcJBList->setObjectName(s("lcJBList"));
        pl->addWidget(lcJBList);
        btnListaFTP = new QPushButton(s("Sprawdź  nowe pliki na serwerze FTP"), p);
        btnListaFTP->setAutoDefault(false);
        l->addWidget(panel);
        l->addWidget(btnListaFTP);
        l->addStretch();
        const bool transfer = ctrl_.TransferOn();
        panel->setVisible(transfer);
        btnListaFTP->setVisible(transfer);
        if (transfer) {
            db::Statement q(dm.DB, s("SELECT KOD_JB, NAZWA FROM PB_S_JB ORDER BY KOD_JB, NAZWA"));
            q.execute();
            while (q.next()) lcJBList->addItem(q.value(0).toString() + s(" - ") + q.value(1).toString(), q.value(0));
        }
    }
    {  // the file
        QVBoxLayout* l = frame.AddPage();
        QWidget* p = l->parentWidget();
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
    }
    {  // the file's versions
        QVBoxLayout* l = frame.AddPage();
        QWidget* p = l->parentWidget();
        grdHarm = MakeWizardGrid(p, "grdHarm", {s("Wersja"), s("Status"), s("Data rozpoczęcia"), s("Data zatwierdzenia")});
        l->addWidget(grdHarm, 1);
        chkMapZad = new QCheckBox(s("Pokaż formatkę mapowania zdań"), p);
        chkMapZad->setObjectName(s("chkMapZad"));
        l->addWidget(chkMapZad);
    }
    {  // the resolutions
        QVBoxLayout* l = frame.AddPage();
        QWidget* p = l->parentWidget();
        const QStringList cols{s("Data Rozp."), s("Status"), s("Typ"), s("Nr Uchwały"), s("Data Uchwały")};
        l->addWidget(new QLabel(s("Uchwały z pliku importowanego"), p));
        DBGrid_UchwalaImp = MakeWizardGrid(p, "DBGrid_UchwalaImp", cols);
        l->addWidget(DBGrid_UchwalaImp, 1);
        auto* row = new QHBoxLayout;
        btnPrzypisz = new QPushButton(s("Przypisz Uchwałę -->"), p);
        btnCofnij = new QPushButton(s("Cofnij "), p);
        for (QPushButton* b : {btnPrzypisz, btnCofnij}) {
            b->setAutoDefault(false);
            row->addWidget(b);
        }
        row->addStretch();
        l->addLayout(row);
        l->addWidget(new QLabel(s("Uchwały "), p));
        DBGrid_Uchwala = MakeWizardGrid(p, "DBGrid_Uchwala", cols);
        l->addWidget(DBGrid_Uchwala, 1);
    }
    {  // summary
        QVBoxLayout* l = frame.AddPage();
        QWidget* p = l->parentWidget();
        mPodsuowanie = new QPlainTextEdit(p);
        mPodsuowanie->setObjectName(s("mPodsuowanie"));
        mPodsuowanie->setReadOnly(true);
        l->addWidget(mPodsuowanie);
    }
    {  // import
        QVBoxLayout* l = frame.AddPage();
        QWidget* p = l->parentWidget();
        lblImport = new QLabel(p);
        lblImport->setObjectName(s("lblImport"));
        l->addWidget(lblImport);
        l->addStretch();
    }
    connect(btnWstecz, &QPushButton::clicked, this, [this] {
        ctrl_.Back();
        showPage();
    });
    connect(btnDalej, &QPushButton::clicked, this, &TfrmHrm0Import::next);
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
        ctrl_.Assign(selectedId(DBGrid_UchwalaImp), selectedId(DBGrid_Uchwala));
        fillResolutionGrid(DBGrid_UchwalaImp, ctrl_.OpenFileResolutions());
    });
    connect(btnCofnij, &QPushButton::clicked, this, [this] {
        ctrl_.Undo();
        fillResolutionGrid(DBGrid_UchwalaImp, ctrl_.OpenFileResolutions());
    });
    ctrl_.Open();
    showPage();
}

void TfrmHrm0Import::showPage()
{
    const int page = ctrl_.Page();
    if (page == kHrm0ImportSummary) mPodsuowanie->setPlainText(ctrl_.SummaryLines().join(QLatin1Char('\n')));
    frame_.Show(page, page == kHrm0ImportRun, kCaptions[page], kSubtitles[page]);
    if (page == kHrm0ImportFile) edtPlik->setFocus();
}

void TfrmHrm0Import::fillSchedule()
{
    TExchangeTable& v = ctrl_.FileTable(kHrm0Versions);
    grdHarm->setRowCount(v.RowCount());
    for (int r = 0; r < v.RowCount(); ++r) {
        grdHarm->setItem(r, 0, WizardCell(v.Value(r, u"WERSJA").toString(), true));
        grdHarm->setItem(r, 1, WizardCell(Hrm0StatusText(v.Value(r, u"STATUS").toInt())));
        grdHarm->setItem(r, 2, WizardCell(dateText(v.Value(r, u"DATAROZP"))));
        grdHarm->setItem(r, 3, WizardCell(dateText(v.Value(r, u"DATAZATW"))));
    }
}

void TfrmHrm0Import::fillResolutions()
{
    fillResolutionGrid(DBGrid_UchwalaImp, ctrl_.OpenFileResolutions());
    fillResolutionGrid(DBGrid_Uchwala, ctrl_.OwnResolutions());
    btnPrzypisz->setVisible(ctrl_.SeveralVersions());
    btnCofnij->setVisible(ctrl_.SeveralVersions());
}

void TfrmHrm0Import::next()
{
    const int page = ctrl_.Page();
    if (page == kHrm0ImportIntro && ctrl_.TransferOn() && lcJBList->currentIndex() >= 0) {
        ui::WaitCursor wait;
        if (ctrl_.FetchForUnit(lcJBList->currentData().toString())) edtPlik->setText(ctrl_.fileName);
    }
    ctrl_.fileName = edtPlik->text();
    ctrl_.showTaskMapping = chkMapZad->isChecked();
    ctrl_.ownChoice = selectedId(DBGrid_Uchwala);
    bool moved = false;
    {
        ui::WaitCursor wait;
        moved = ctrl_.Next();
    }
    if (!moved) return;
    if (page == kHrm0ImportFile) fillSchedule();
    if (ctrl_.Page() == kHrm0ImportResolutions) fillResolutions();
    showPage();
    if (ctrl_.Page() == kHrm0ImportRun) {
        lblImport->setText(kHrm0Importing);
        QString result;
        {
            ui::WaitCursor wait;
            result = ctrl_.Run();
        }
        lblImport->setText(result);
    }
}

void ShowHrm0Import(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent)
{
    std::optional<ui::WaitCursor> wait(std::in_place);
    if (dm.DB.scalar(s("SELECT COUNT(*) FROM PB_UCHWALY WHERE ROKB = :ROKB"), {{s("ROKB"), dm.CurrentYear()}}).toInt() == 0) {
        wait.reset();
        ui::dialogs().warning(kHrm0NoResolutions);
        return;
    }
    TfrmHrm0Import f(dm, params, login, parent);
    wait.reset();
    f.exec();
}

}  // namespace tarvo::exchange
