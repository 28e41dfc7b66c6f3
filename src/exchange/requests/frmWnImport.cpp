/*
 * Leads the user from a chosen file to a stored request, with the loaded file, the choices and the
 * open transaction held in importer_. next() does the work of the page being left: it loads the
 * file, reconciles it, takes the options and at last runs the import, and a failed step keeps the
 * page. Reconcile must succeed before ImportRequest can be reached, and its transaction stays open
 * while the user goes through the later pages. The options page belongs to a unit installation, so
 * both next() and back() pass over it at the organ.
 */
#include "exchange/requests/frmWnImport.h"
#include "platform/data/NumberFormat.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/folders/ExchangeFolders.h"
#include "exchange/wizard/WizardFrame.h"
#include "exchange/wizard/WizardPages.h"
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

// Takes file values as well as a resolution's QDate: a date with time is cut to its date, and a
// null or unreadable value gives an empty cell.
QString dateText(const QVariant& v)
{
    const QDate d = v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
    return d.isValid() ? d.toString(data::kDateFormat) : QString();
}

QRadioButton* radio(const char* text, const char* name, QWidget* parent)
{
    auto* r = new QRadioButton(s(text), parent);
    r->setObjectName(QLatin1String(name));
    return r;
}

// The values are page numbers and the indexes of both arrays below, and next() and back() step
// through them by one. A new page must therefore take the same place here, in the arrays and among
// the AddPage calls.
enum { kIntro, kFile, kRequest, kOptions, kSummary, kImport };
const char* const kCaptions[] = {"Import Wniosku", "Wybór pliku", "Wniosek", "Opcje Importu", "Podsumowanie i Informacje", "Import"};
const char* const kSubtitles[] = {"", "Wybierz plik XML z danymi do importu", "Wniosek jednostkowy", "", "", ""};

}  // namespace

TfrmWnImport::TfrmWnImport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent)
    : TWizardDialog(parent, {TWizardEnter::Nothing, false, true}), dm_(dm), params_(params)
{
    setObjectName(s("frmWnImport"));
    setWindowTitle(s("Import Wniosku"));
    resize(720, 500);
    TReconcileDialogContext c;
    c.kind = s("Wn");
    c.relinkEu = false;
    c.relinkProgrammes = false;
    c.parent = this;
    // Created before the importer, which is given a reference to the object behind ui_ and so
    // needs it to live as long as itself.
    dialogs_ = std::make_unique<TReconcileDialogs>(dm.DB, c);
    ui_ = dialogs_.get();
    importer_ = std::make_unique<TRequestImporter>(dm, params, *ui_);

    const TWizardFrame& frame = frame_;
    {
        welcome_.emplace(frame.AddPage(), params_,
                         importer_->Kind() == TInstallationKind::Organ ? s("Kreator wczyta wniosek o zmianę budżetu przesłany przez jednostkę.")
                                                                       : s("Kreator wczyta decyzję organu w sprawie wniosku o zmianę budżetu."));
        // The panel calls back into this window, so each fetch uses the parameters and the year
        // current at the time of the click.
        welcome_->AddTransferPanel(dm_.DB, {false, [this](const QString& unit) { return fetchUnitFile(unit); }, [this] { fetchAll(); }});
        pnlFtp = welcome_->panel;
        lcJBList = welcome_->units;
        btnSprawdz = welcome_->fetchAll;
    }
    {
        QVBoxLayout* l = frame.AddPage();
        const TFilePage file = MakeFilePage(l, params_, {.dialogTitle = s("Otwórz")});
        edtPlik = file.file;
        btnPlik = file.browse;
        l->addStretch();
    }

    QVBoxLayout* rl = frame.AddPage();
    QWidget* requestPage = rl->parentWidget();
    grdWniosek = MakeWizardGrid(requestPage, "grdWniosek", {s("Numer"), s("Data"), s("Status"), s("Podtyp"), s("Data rozp."), s("Data zatw.")});
    rl->addWidget(grdWniosek, 1);
    lblJednostka = new QLabel(requestPage);
    lblJednostka->setObjectName(s("lblJednostka"));
    rl->addWidget(lblJednostka);
    const TShowBoxes show = MakeShowBoxes(rl, MappingShowBoxes(s("Pokaż formatkę mapowania"), "chkMapZad", "chkShowMapZF", "chkShowMapTZF"));
    chkMapZad = show.tasks;
    chkShowMapZF = show.sources;
    chkShowMapTZF = show.types;

    QVBoxLayout* ol = frame.AddPage();
    QWidget* optionsPage = ol->parentWidget();
    tabsOpcje = new QTabWidget(optionsPage);
    tabsOpcje->setObjectName(s("tabsOpcje"));
    auto* accepted = new QWidget(tabsOpcje);
    auto* al = new QVBoxLayout(accepted);
    al->addWidget(new QLabel(s("Importowany wniosek o zmianę planu  został zatwierdzony. Wybierz opcję importu:"), accepted));
    rbWlacz = radio("Włącz wniosek do uchwały", "rbWlacz", accepted);
    rbZatwNiewyslany = radio("Importuj jako ''niewysłany''", "rbZatwNiewyslany", accepted);
    // Checked before the toggled signal is connected and before pnlUchwaly exists; fillOptions
    // sets the panel's visibility itself.
    rbWlacz->setChecked(true);
    al->addWidget(rbWlacz);
    al->addWidget(rbZatwNiewyslany);
    pnlUchwaly = new QWidget(accepted);
    auto* ul = new QVBoxLayout(pnlUchwaly);
    ul->setContentsMargins(0, 0, 0, 0);
    grdUchwaly = MakeWizardGrid(pnlUchwaly, "grdUchwaly", {s("Numer uchwały"), s("Status"), s("Data uchwały"), s("Typ")});
    ul->addWidget(grdUchwaly);
    al->addWidget(pnlUchwaly, 1);
    // fillOptions addresses the tabs by index: this one must stay 0 and the rejected one 1.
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

    memPodsumowanie = MakeSummaryPage(frame.AddPage(), "memPodsumowanie", true).memo;
    lblImport = MakeRunPage(frame.AddPage(), "lblImport");
    lblImport->setText(s("Trwa Import..."));
    lblImport->setAlignment(Qt::AlignCenter);

    // Choosing a resolution has a meaning only when the request is included into one, so the list
    // hides with the other option.
    ui::connectGuarded(rbWlacz, &QRadioButton::toggled, this, [this](bool on) { pnlUchwaly->setVisible(on); });
    ui::connectGuarded(btnWstecz, &QPushButton::clicked, this, [this] { back(); });
    ui::connectGuarded(btnDalej, &QPushButton::clicked, this, [this] { next(); });
    showPage(kIntro);
}

TfrmWnImport::~TfrmWnImport() = default;

// The importer holds its dialogs by reference, so changing them means building a new importer. A
// file already loaded, the choices and a started reconciliation go with the old one; call this
// before the file page is left. Null brings back the window's own dialogs, and the rights are
// handed over again because a new importer has none.
void TfrmWnImport::SetReconcileUi(IReconcileUi* ui)
{
    ui_ = ui ? ui : dialogs_.get();
    importer_ = std::make_unique<TRequestImporter>(dm_, params_, *ui_);
    importer_->SetRights(rights_);
}

void TfrmWnImport::SetRights(core::TRights* rights)
{
    // Kept here as well, for the importer that SetReconcileUi may build later.
    rights_ = rights;
    importer_->SetRights(rights);
}

void TfrmWnImport::showPage(int page)
{
    page_ = page;
    frame_.Show(page, page == kImport, kCaptions[page], kSubtitles[page]);
    if (page == kFile) edtPlik->setFocus();
    // The summary is read on entry, after next() has run takeOptions, so it reflects the options
    // just chosen.
    if (page == kSummary) memPodsumowanie->setPlainText(importer_->SummaryLines().join(QLatin1Char('\n')));
}

void TfrmWnImport::back()
{
    int page = page_ - 1;
    // Undoes the jump in next(): at the organ, going back from the summary (4) gives 3, the
    // options page, and then 2, the request page. At a unit it stops at 3.
    if (page == kOptions && importer_->Kind() == TInstallationKind::Organ) --page;
    showPage(std::max(0, page));
}

void TfrmWnImport::fillOptions()
{
    // The copy is kept in grid order, so that takeOptions can turn the selected row into a
    // resolution id.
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
    // Status 9 is an accepted request and shows tab 0; 11 is a rejected one and shows tab 1. The
    // hidden tab's buttons are then not read by takeOptions either.
    tabsOpcje->setTabVisible(0, status == 9);
    tabsOpcje->setTabVisible(1, status == 11);
    tabsOpcje->setCurrentIndex(status == 11 ? 1 : 0);
    // Set explicitly, since toggled comes only when the button changes and it may have been
    // checked all along.
    pnlUchwaly->setVisible(rbWlacz->isChecked());
}

// Turns the widgets into the importer's choice. For a status other than 9 or 11 the choice set on
// leaving the request page stays.
void TfrmWnImport::takeOptions()
{
    const int status = importer_->HeaderStatus();
    if (status == 9) importer_->choice = rbWlacz->isChecked() ? TDecisionChoice::Include : TDecisionChoice::AsUnsent;
    else if (status == 11) importer_->choice = rbOdrzucony->isChecked() ? TDecisionChoice::AsRejected : TDecisionChoice::AsUnsent;
    const int row = grdUchwaly->currentRow();
    // The selected row is passed on whatever the choice is; 0 stands for no selection, as when the
    // year's list is empty.
    importer_->resolution = row >= 0 && size_t(row) < resolutions_.size() ? resolutions_[size_t(row)].id : 0;
}

QString TfrmWnImport::fetchUnitFile(const QString& unit)
{
    return TImportFetch{params_, dm_.CurrentYear(), TExchangeFamily::Request, TransferWait}.FetchUnit(unit);
}

void TfrmWnImport::fetchAll() { TImportFetch{params_, dm_.CurrentYear(), TExchangeFamily::Request, TransferWait}.FetchAll(dm_.DB); }

// A return keeps the user on the page or follows a page already shown by the case itself; a break
// goes on to the next page at the end.
void TfrmWnImport::next()
{
    switch (page_) {
    case kIntro: welcome_->Leave(edtPlik); break;
    case kFile: {
        // A path of spaces alone counts as empty and gets the first warning, not the one about a
        // missing file.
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
        // Messages are shown even when the load succeeded; only a false result stops the wizard.
        for (const QString& m : messages) ui::dialogs().error(m);
        if (!ok) return;
        // The preview comes from row 0 of the file's request table, exactly as the file has it,
        // before anything is reconciled.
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
        // The three boxes must be handed over before Reconcile, which runs with these settings.
        importer_->showTasks = chkMapZad->isChecked();
        importer_->showSources = chkShowMapZF->isChecked();
        importer_->showTypes = chkShowMapTZF->isChecked();
        bool ok = false;
        {
            ui::WaitCursor wait;
            ok = importer_->Reconcile();
        }
        // No message here: the user stays on the request page and can start the step again with
        // Next.
        if (!ok) return;
        if (importer_->Kind() == TInstallationKind::Organ) {
            showPage(kSummary);
            return;
        }
        // The starting choice; takeOptions replaces it for statuses 9 and 11 when the options page
        // is left.
        importer_->choice = TRequestImporter::DefaultChoice(importer_->HeaderStatus());
        fillOptions();
        break;
    }
    case kOptions: takeOptions(); break;
    case kSummary: {
        showPage(kImport);
        // Until this is set the importer's default agrees to a replacement without asking. It is
        // set right before the run, so it also holds for an importer rebuilt by SetReconcileUi.
        // The default button is "Nie", so an existing request is not replaced by a stray Enter.
        importer_->Confirm = [](const QString& q) { return ui::dialogs().confirm(q, ui::Button::No); };
        {
            ui::WaitCursor wait;
            outcome = importer_->ImportRequest();
        }
        // A declined replacement is the user's own answer and gets no error box.
        if (!outcome.stored && !outcome.declined && !outcome.message.isEmpty()) ui::dialogs().error(outcome.message);
        lblImport->setText(outcome.Label());
        return;
    }
    default: break;
    }
    showPage(page_ + 1);
}

void ShowWnImport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent, core::TRights* rights)
{
    // Asked before the window is built, so in a year with no resolution the user sees just the
    // message, whichever kind of installation this is.
    if (!TRequestImporter::YearHasResolutions(dm)) {
        ui::dialogs().information(kNoResolutions);
        return;
    }
    TfrmWnImport f(dm, params, parent);
    // Must precede exec: the constructor made the importer without rights, and without them
    // nothing is checked.
    f.SetRights(rights);
    f.exec();
}

}  // namespace tarvo::exchange
