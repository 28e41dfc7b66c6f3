#include "exchange/requests/frmWnImport.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/folders/ExchangeFolders.h"
#include "exchange/plan/WizardWidgets.h"
#include "exchange/transfer/TransferFetch.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::exchange {
namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

QString dateText(const QVariant& v)
{
    const QDate d = v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QPushButton* button(const char* text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(s(text), parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QRadioButton* radio(const char* text, const char* name, QWidget* parent)
{
    auto* r = new QRadioButton(s(text), parent);
    r->setObjectName(QLatin1String(name));
    return r;
}

enum { kIntro, kFile, kRequest, kOptions, kSummary, kImport };
const char* const kCaptions[] = {"Import Wniosku", "Wybór pliku", "Wniosek", "Opcje Importu", "Podsumowanie i Informacje", "Import"};
const char* const kSubtitles[] = {"", "Wybierz plik XML z danymi do importu", "Wniosek jednostkowy", "", "", ""};

}  // namespace

TfrmWnImport::TfrmWnImport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent)
    : GuardedDialog(parent), dm_(dm), params_(params)
{
    setObjectName(s("frmWnImport"));
    setWindowTitle(s("Import Wniosku"));
    resize(720, 500);
    TReconcileDialogContext c;
    c.kind = s("Wn");
    c.relinkEu = false;
    c.relinkProgrammes = false;
    c.parent = this;
    dialogs_ = std::make_unique<TReconcileDialogs>(dm.DB, c);
    ui_ = dialogs_.get();
    importer_ = std::make_unique<TRequestImporter>(dm, params, *ui_);

    auto* root = new QVBoxLayout(this);
    lblCaption = new QLabel(this);
    lblCaption->setObjectName(s("lblCaption"));
    QFont f = lblCaption->font();
    f.setBold(true);
    lblCaption->setFont(f);
    lblSubtitle = new QLabel(this);
    lblSubtitle->setObjectName(s("lblSubtitle"));
    root->addWidget(lblCaption);
    root->addWidget(lblSubtitle);
    pages = new QStackedWidget(this);
    pages->setObjectName(s("pages"));
    root->addWidget(pages, 1);

    auto* intro = new QLabel(importer_->Kind() == TInstallationKind::Organ
                                 ? s("Kreator wczyta wniosek o zmianę budżetu przesłany przez jednostkę.")
                                 : s("Kreator wczyta decyzję organu w sprawie wniosku o zmianę budżetu."),
                             pages);
    intro->setWordWrap(true);
    transferOn_ = TImportFetch{params_, dm_.CurrentYear(), TExchangeFamily::Request, {}}.TransferOn();
    {
        auto* p = new QWidget(pages);
        auto* l = new QVBoxLayout(p);
        l->addWidget(intro);
        pnlFtp = new QWidget(p);
        pnlFtp->setObjectName(s("pnlFtp"));
        auto* fl = new QVBoxLayout(pnlFtp);
        fl->setContentsMargins(0, 0, 0, 0);
        fl->addWidget(new QLabel(s("Wybierz jednostkę budżetową dla ktorej  chcesz zaimportować dokument"), pnlFtp));
        lcJBList = new QComboBox(pnlFtp);
        lcJBList->setObjectName(s("lcJBList"));
        fl->addWidget(lcJBList);
        btnSprawdz = button("Sprawdź  nowe pliki na serwerze FTP", "btnSprawdz", pnlFtp);
        fl->addWidget(btnSprawdz);
        l->addWidget(pnlFtp);
        l->addStretch();
        pnlFtp->setVisible(transferOn_);
        if (transferOn_) {
            db::Statement q(dm_.DB, s("SELECT KOD_JB, NAZWA FROM PB_S_JB ORDER BY KOD_JB, NAZWA"));
            q.execute();
            while (q.next()) lcJBList->addItem(q.value(0).toString().trimmed() + QLatin1Char(' ') + q.value(1).toString().trimmed(), q.value(0).toString().trimmed());
            q.close();
            dm_.DB.commit();
            lcJBList->setCurrentIndex(-1);
        }
        pages->addWidget(p);
    }

    auto* filePage = new QWidget(pages);
    auto* fl = new QHBoxLayout(filePage);
    fl->addWidget(new QLabel(s("Plik XML z danymi"), filePage));
    edtPlik = new QLineEdit(filePage);
    edtPlik->setObjectName(s("edtPlik"));
    fl->addWidget(edtPlik, 1);
    btnPlik = button("...", "btnPlik", filePage);
    fl->addWidget(btnPlik);
    pages->addWidget(filePage);

    auto* requestPage = new QWidget(pages);
    auto* rl = new QVBoxLayout(requestPage);
    grdWniosek = MakeWizardGrid(requestPage, "grdWniosek", {s("Numer"), s("Data"), s("Status"), s("Podtyp"), s("Data rozp."), s("Data zatw.")});
    rl->addWidget(grdWniosek, 1);
    lblJednostka = new QLabel(requestPage);
    lblJednostka->setObjectName(s("lblJednostka"));
    rl->addWidget(lblJednostka);
    auto* show = new QGroupBox(s("Pokaż formatkę mapowania"), requestPage);
    auto* sl = new QHBoxLayout(show);
    chkMapZad = new QCheckBox(s("zadań"), show);
    chkMapZad->setObjectName(s("chkMapZad"));
    chkShowMapZF = new QCheckBox(s("źródeł finansowania "), show);
    chkShowMapZF->setObjectName(s("chkShowMapZF"));
    chkShowMapTZF = new QCheckBox(s("typy źródeł finansowania"), show);
    chkShowMapTZF->setObjectName(s("chkShowMapTZF"));
    for (QCheckBox* b : {chkMapZad, chkShowMapZF, chkShowMapTZF}) sl->addWidget(b);
    rl->addWidget(show);
    pages->addWidget(requestPage);

    auto* optionsPage = new QWidget(pages);
    auto* ol = new QVBoxLayout(optionsPage);
    tabsOpcje = new QTabWidget(optionsPage);
    tabsOpcje->setObjectName(s("tabsOpcje"));
    auto* accepted = new QWidget(tabsOpcje);
    auto* al = new QVBoxLayout(accepted);
    al->addWidget(new QLabel(s("Importowany wniosek o zmianę planu  został zatwierdzony. Wybierz opcję importu:"), accepted));
    rbWlacz = radio("Włącz wniosek do uchwały", "rbWlacz", accepted);
    rbZatwNiewyslany = radio("Importuj jako ''niewysłany''", "rbZatwNiewyslany", accepted);
    rbWlacz->setChecked(true);
    al->addWidget(rbWlacz);
    al->addWidget(rbZatwNiewyslany);
    pnlUchwaly = new QWidget(accepted);
    auto* ul = new QVBoxLayout(pnlUchwaly);
    ul->setContentsMargins(0, 0, 0, 0);
    grdUchwaly = MakeWizardGrid(pnlUchwaly, "grdUchwaly", {s("Numer uchwały"), s("Status"), s("Data uchwały"), s("Typ")});
    ul->addWidget(grdUchwaly);
    al->addWidget(pnlUchwaly, 1);
    tabsOpcje->addTab(accepted, s("Wniosek Zatwierdzony"));
    auto* rejected = new QWidget(tabsOpcje);
    auto* jl = new QVBoxLayout(rejected);
    jl->addWidget(new QLabel(s("Importowany wniosek o zmianę planu został odrzucony. Wybierz opcję importu:"), rejected));
    rbOdNiewyslany = radio("Importuj jako ''niewysłany''", "rbOdNiewyslany", rejected);
    rbOdrzucony = radio("Importuj jako ''odrzucony''", "rbOdrzucony", rejected);
    rbOdNiewyslany->setChecked(true);
    jl->addWidget(rbOdNiewyslany);
    jl->addWidget(rbOdrzucony);
    jl->addStretch();
    tabsOpcje->addTab(rejected, s("Wniosek Odrzucony"));
    ol->addWidget(tabsOpcje);
    pages->addWidget(optionsPage);

    memPodsumowanie = new QPlainTextEdit(pages);
    memPodsumowanie->setObjectName(s("memPodsumowanie"));
    memPodsumowanie->setReadOnly(true);
    pages->addWidget(memPodsumowanie);

    lblImport = new QLabel(s("Trwa Import..."), pages);
    lblImport->setObjectName(s("lblImport"));
    lblImport->setAlignment(Qt::AlignCenter);
    pages->addWidget(lblImport);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnWstecz = button("< &Wstecz", "btnWstecz", this);
    btnDalej = button("&Dalej >", "btnDalej", this);
    btnZakoncz = button("&Zakończ", "btnZakoncz", this);
    btnAnuluj = button("Anuluj", "btnAnuluj", this);
    for (QPushButton* b : {btnWstecz, btnDalej, btnZakoncz, btnAnuluj}) buttons->addWidget(b);
    root->addLayout(buttons);

    ui::connectGuarded(btnPlik, &QPushButton::clicked, this, [this] {
        QString folder;
        try {
            folder = GetExportDir(params_);
        } catch (const TExchangeFolderError&) {
        }
        const QString path = QFileDialog::getOpenFileName(this, s("Otwórz"), folder, s("Pliki XML (*.xml)"), nullptr,
                                                          QFileDialog::DontUseNativeDialog);
        if (!path.isEmpty()) edtPlik->setText(path);
    });
    ui::connectGuarded(btnSprawdz, &QPushButton::clicked, this, [this] { fetchAll(); });
    ui::connectGuarded(rbWlacz, &QRadioButton::toggled, this, [this](bool on) { pnlUchwaly->setVisible(on); });
    ui::connectGuarded(btnWstecz, &QPushButton::clicked, this, [this] { back(); });
    ui::connectGuarded(btnDalej, &QPushButton::clicked, this, [this] { next(); });
    ui::connectGuarded(btnZakoncz, &QPushButton::clicked, this, [this] { accept(); });
    ui::connectGuarded(btnAnuluj, &QPushButton::clicked, this, [this] { reject(); });
    showPage(kIntro);
}

TfrmWnImport::~TfrmWnImport() = default;

void TfrmWnImport::SetReconcileUi(IReconcileUi* ui)
{
    ui_ = ui ? ui : dialogs_.get();
    importer_ = std::make_unique<TRequestImporter>(dm_, params_, *ui_);
}

void TfrmWnImport::showPage(int page)
{
    page_ = page;
    pages->setCurrentIndex(page);
    lblCaption->setText(s(kCaptions[page]));
    lblSubtitle->setText(s(kSubtitles[page]));
    btnWstecz->setVisible(page > kIntro && page < kImport);
    btnDalej->setVisible(page < kImport);
    btnAnuluj->setVisible(page < kImport);
    btnZakoncz->setVisible(page == kImport);
    if (page == kFile) edtPlik->setFocus();
    if (page == kSummary) memPodsumowanie->setPlainText(importer_->SummaryLines().join(QLatin1Char('\n')));
}

void TfrmWnImport::back()
{
    int page = page_ - 1;
    if (page == kOptions && importer_->Kind() == TInstallationKind::Organ) --page;
    showPage(std::max(0, page));
}

void TfrmWnImport::fillOptions()
{
    resolutions_ = importer_->Resolutions();
    grdUchwaly->setRowCount(int(resolutions_.size()));
    for (int r = 0; r < int(resolutions_.size()); ++r) {
        const TImportResolution& u = resolutions_[size_t(r)];
        const QString cells[] = {u.nrU, u.StatusText(), dateText(u.dataU), u.TypeText()};
        for (int c = 0; c < 4; ++c) grdUchwaly->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    FitWizardColumns(grdUchwaly);
    if (!resolutions_.empty()) grdUchwaly->setCurrentCell(0, 0);
    const int status = importer_->HeaderStatus();
    tabsOpcje->setTabVisible(0, status == 9);
    tabsOpcje->setTabVisible(1, status == 11);
    tabsOpcje->setCurrentIndex(status == 11 ? 1 : 0);
    pnlUchwaly->setVisible(rbWlacz->isChecked());
}

void TfrmWnImport::takeOptions()
{
    const int status = importer_->HeaderStatus();
    if (status == 9) importer_->choice = rbWlacz->isChecked() ? TDecisionChoice::Include : TDecisionChoice::AsUnsent;
    else if (status == 11) importer_->choice = rbOdrzucony->isChecked() ? TDecisionChoice::AsRejected : TDecisionChoice::AsUnsent;
    const int row = grdUchwaly->currentRow();
    importer_->resolution = row >= 0 && size_t(row) < resolutions_.size() ? resolutions_[size_t(row)].id : 0;
}

void TfrmWnImport::fetchUnitFile()
{
    try {
        const QString file = TImportFetch{params_, dm_.CurrentYear(), TExchangeFamily::Request, TransferWait}.FetchUnit(lcJBList->currentData().toString());
        if (!file.isEmpty()) edtPlik->setText(file);
    } catch (const TExchangeFolderError& e) {
        ui::dialogs().error(e.message());
    }
}

void TfrmWnImport::fetchAll()
{
    try {
        TImportFetch{params_, dm_.CurrentYear(), TExchangeFamily::Request, TransferWait}.FetchAll(dm_.DB);
    } catch (const TExchangeFolderError& e) {
        ui::dialogs().error(e.message());
    }
}

void TfrmWnImport::next()
{
    switch (page_) {
    case kIntro:
        if (transferOn_) fetchUnitFile();
        break;
    case kFile: {
        const QString path = edtPlik->text().trimmed();
        if (path.isEmpty()) {
            ui::dialogs().warning(s("Wybierz plik do importu!"));
            return;
        }
        if (!QFile::exists(path)) {
            ui::dialogs().warning(s("Plik o podanej lokalizacji nie istnieje!"));
            return;
        }
        QStringList messages;
        bool ok = false;
        {
            ui::WaitCursor wait;
            ok = importer_->LoadImportFile(path, &messages);
        }
        for (const QString& m : messages) ui::dialogs().error(m);
        if (!ok) return;
        const TExchangeTable& w = importer_->File()[kRequestRequest];
        grdWniosek->setRowCount(1);
        const QString cells[] = {w.Value(0, u"NR_W").toString(), dateText(w.Value(0, u"DATA_W")), ImportedStatusText(w.Value(0, u"STATUS").toInt()),
                                 RequestSubtypeText(w.Value(0, u"PODTYP").toInt()), dateText(w.Value(0, u"DATAROZP")), dateText(w.Value(0, u"DATAZATW"))};
        for (int c = 0; c < 6; ++c) grdWniosek->setItem(0, c, new QTableWidgetItem(cells[c]));
        FitWizardColumns(grdWniosek);
        lblJednostka->setText(s("Jednostka: ") + importer_->FileUnitName());
        break;
    }
    case kRequest: {
        importer_->showTasks = chkMapZad->isChecked();
        importer_->showSources = chkShowMapZF->isChecked();
        importer_->showTypes = chkShowMapTZF->isChecked();
        bool ok = false;
        {
            ui::WaitCursor wait;
            ok = importer_->Reconcile();
        }
        if (!ok) return;
        if (importer_->Kind() == TInstallationKind::Organ) {
            showPage(kSummary);
            return;
        }
        importer_->choice = TRequestImporter::DefaultChoice(importer_->HeaderStatus());
        fillOptions();
        break;
    }
    case kOptions: takeOptions(); break;
    case kSummary: {
        showPage(kImport);
        importer_->Confirm = [](const QString& q) { return ui::dialogs().confirm(q, ui::Button::No); };
        {
            ui::WaitCursor wait;
            outcome = importer_->ImportRequest();
        }
        if (!outcome.stored && !outcome.declined && !outcome.message.isEmpty()) ui::dialogs().error(outcome.message);
        lblImport->setText(outcome.Label());
        return;
    }
    default: break;
    }
    showPage(page_ + 1);
}

void ShowWnImport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent)
{
    if (!TRequestImporter::YearHasResolutions(dm)) {
        ui::dialogs().information(kNoResolutions);
        return;
    }
    TfrmWnImport f(dm, params, parent);
    f.exec();
}

}  // namespace tarvo::exchange
