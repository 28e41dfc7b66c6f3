/*
 * Builds and drives a five-page import wizard over an importer object that reads, checks and
 * stores the plan file. The constructor creates the widgets first, then the question handler and
 * the importer, and ends on the intro page. From there next() works as a state machine: it does
 * the work of the page being left and turns to the following one only if that work succeeded. The
 * importer's own questions come back through the nested Ui class while one of its calls is
 * running. A failed import can take the file's checks away, so the pages behind the warnings ask
 * for them again before going on.
 */
#include "exchange/plan/frmImport.h"
#include "platform/ui/Guarded.h"

#include "exchange/wizard/WizardFrame.h"
#include "exchange/wizard/WizardPages.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/folders/ExchangeFolders.h"
#include "exchange/transfer/TransferFetch.h"
#include "exchange/ui/ReconcileDialogs.h"
#include "exchange/ui/ReconcileLists.h"
#include "platform/data/NumberFormat.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::exchange {
namespace {

// An invalid date gives an empty text, so a version that has not been approved shows a blank cell.
QString dateText(const QDate& d) { return d.isValid() ? d.toString(data::kDateFormat) : QString(); }

// The amounts of the positions as the other amount columns show money.
const QString kImportMoneyFormat = QStringLiteral("###,###,###,##0.00");

}  // namespace

// The import's questions: boxes and questions through the dialog service, the reconciliation
// through the import windows' dialogs, the resolution through its dialog.
class TfrmImport::Ui : public IPlanImportUi {
public:
    // context() is static and is given the parameter, not parent_: dialogs_ is declared before
    // parent_ and is therefore initialised while parent_ still has no value.
    Ui(db::Connection& conn, QWidget* parent) : conn_(conn), dialogs_(conn, context(parent)), parent_(parent) {}

    void Information(const QString& text) override { dialogs_.Information(text); }
    void Error(const QString& text) override { dialogs_.Error(text); }
    int ChooseUnit(const QString& kind, const TExchangeTable& units, TMapping& mapping) override
    {
        return dialogs_.ChooseUnit(kind, units, mapping);
    }
    bool PairTasks(const QString& kind, TExchangeTable& tasks, int ownUnit, TMapping& mapping) override
    {
        return dialogs_.PairTasks(kind, tasks, ownUnit, mapping);
    }
    bool PairTypes(const QString& kind, TExchangeTable& types, TMapping& mapping) override { return dialogs_.PairTypes(kind, types, mapping); }
    bool PairSources(const QString& kind, TExchangeTable& sources, TMapping& mapping) override
    {
        return dialogs_.PairSources(kind, sources, mapping);
    }
    void SenderUnitName(const QString& name) override { dialogs_.SenderUnitName(name); }
    // The kind arrives as a plain number and is cast directly, so the importer's numbers have to
    // follow the values of ui::DialogKind. The button pressed is not reported back.
    void Box(int kind, const QString& caption, const QString& text) override
    {
        ui::DialogRequest r;
        r.kind = ui::DialogKind(kind);
        r.caption = caption;
        r.text = text;
        ui::dialogs().show(r);
    }
    // "No" is the default button, and whatever show() returns other than Yes counts as a refusal.
    bool Question(const QString& caption, const QString& text) override
    {
        ui::DialogRequest r;
        r.kind = ui::DialogKind::Warning;
        r.caption = caption;
        r.text = text;
        r.buttons = {ui::Button::Yes, ui::Button::No};
        r.defaultButton = ui::Button::No;
        return ui::dialogs().show(r) == ui::Button::Yes;
    }
    // Returns the id of the chosen resolution, or 0 when the dialog is not confirmed. The id
    // arrives through the callback and may be set before the operator gives up, so the dialog's
    // own result decides whether it counts.
    int ChooseResolution(const TExchangeTable& resolutions, const QString& rokb, bool addForbidden, bool planAdopted, TMapping& mapping) override
    {
        int chosen = 0;
        TReconcileDialogContext c = context(parent_);
        // The shared context says "Budzet"; this dialog runs under "Bud". The change is made on a
        // local copy, so the dialogs held in dialogs_ keep their kind.
        c.kind = QStringLiteral("Bud");
        c.resolutionChosen = [&](int id) { chosen = id; };
        TResolutionReconcileOptions o;
        o.rokb = rokb;
        o.addForbidden = addForbidden;
        o.filePlanAdopted = planAdopted;
        return ReconcileUchwala(conn_, mapping, resolutions, o, c) ? chosen : 0;
    }

private:
    static TReconcileDialogContext context(QWidget* parent)
    {
        TReconcileDialogContext c;
        c.kind = QStringLiteral("Budzet");
        c.parent = parent;
        return c;
    }
    db::Connection& conn_;
    TReconcileDialogs dialogs_;
    QWidget* parent_;
};

TfrmImport::TfrmImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent)
    : GuardedDialog(parent), dm_(dm), params_(params), login_(login)
{
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("Import planu"));
    resize(880, 560);

    auto* root = new QVBoxLayout(this);
    auto* title = new QHBoxLayout;
    lblOpis = new QLabel(this);
    lblOpis->setObjectName(QStringLiteral("lblOpis"));
    QFont f = lblOpis->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    lblOpis->setFont(f);
    title->addWidget(lblOpis, 1);
    title->addWidget(new QLabel(QStringLiteral("Uchwała"), this));
    lblNrU = new QLabel(this);
    lblNrU->setObjectName(QStringLiteral("lblNrU"));
    title->addWidget(lblNrU);
    title->addWidget(new QLabel(QStringLiteral("z dnia"), this));
    lblDataU = new QLabel(this);
    lblDataU->setObjectName(QStringLiteral("lblDataU"));
    title->addWidget(lblDataU);
    root->addLayout(title);
    // The stack's index is the page number: showPage() and Page() pass it through unchanged. The
    // blocks below therefore have to add their pages in the order of the kImport constants, and a
    // page put in between shifts the numbers of those after it.
    pages = new QStackedWidget(this);
    root->addWidget(pages, 1);

    // Page 0
    {
        auto* p = new QWidget(pages);
        pages->addWidget(p);
        welcome_.emplace(new QVBoxLayout(p), params_,
                         QStringLiteral("Import danych Planu z pliku\n\nDane z pliku XML zostaną zaimportowane jako kolejna wersja  Planu"));
        // The lambdas run only when the operator fetches a file, long after the constructor has
        // ended, so they may use members that are set further down.
        welcome_->AddTransferPanel(dm_.DB, {true, [this](const QString& unit) { return fetchUnitFile(unit); }, [this] { fetchAll(); }});
        // From here the public fields are second names for widgets that the wizard helpers
        // created; the window reads and fills them but did not build them itself. The file page
        // below does the same.
        pnlFtp = welcome_->panel;
        lcJBList = welcome_->units;
        btnSprawdz = welcome_->fetchAll;
    }
    // Page 1
    {
        auto* p = new QWidget(pages);
        pages->addWidget(p);
        auto* l = new QVBoxLayout(p);
        const TFilePage file = MakeFilePage(l, params_,
                                            {.text = QStringLiteral("Wskaż plik XML z danymi do Importu"), .button = "btnPrzegladaj",
                                             .groupTitle = QStringLiteral("Plik XML z danymi planu"),
                                             .dialogTitle = QStringLiteral("Wybierz plik XMLz danymi planu"), .dialogName = "dlgPlik", .allFilesToo = true});
        edtPlik = file.file;
        btnPrzegladaj = file.browse;
        const TShowBoxes show = MakeShowBoxes(l, MappingShowBoxes(QStringLiteral("Pokaż formatkę mapowania:"), "chkZadan", "chkZrodel", "chkTypow"));
        chkZadan = show.tasks;
        chkZrodel = show.sources;
        chkTypow = show.types;
        pbSprawdzanie = new QProgressBar(p);
        pbSprawdzanie->setObjectName(QStringLiteral("pbSprawdzanie"));
        l->addWidget(pbSprawdzanie);
        l->addStretch();
    }
    // Page 2
    {
        auto* p = new QWidget(pages);
        auto* l = new QVBoxLayout(p);
        memOstrz = new QPlainTextEdit(p);
        memOstrz->setObjectName(QStringLiteral("memOstrz"));
        memOstrz->setReadOnly(true);
        l->addWidget(memOstrz);
        pages->addWidget(p);
    }
    // Page 3
    {
        auto* p = new QWidget(pages);
        auto* l = new QVBoxLayout(p);
        auto* gh = new QGroupBox(QStringLiteral("Nagłówek planu"), p);
        auto* ghl = new QVBoxLayout(gh);
        grdNaglowek = MakeWizardGrid(gh, "grdNaglowek",
                               {QStringLiteral("Id planu"), QStringLiteral("Nazwa jednostki"), QStringLiteral("Rok"), QStringLiteral("Status"),
                                QStringLiteral("Data rozp."), QStringLiteral("Data zatw.")});
        ghl->addWidget(grdNaglowek);
        l->addWidget(gh, 1);
        auto* gp = new QGroupBox(QStringLiteral("Pozycje planu"), p);
        auto* gpl = new QVBoxLayout(gp);
        grdPozycje = MakeWizardGrid(gp, "grdPozycje",
                              {QStringLiteral("Id planu"), QStringLiteral("Przepływ"), QStringLiteral("Dział"), QStringLiteral("Rozdział"),
                               QStringLiteral("Paragraf"), QStringLiteral("Par4"), QStringLiteral("Wartość"), QStringLiteral("Id. Zadania"),
                               QStringLiteral("Źródło finansowania")});
        gpl->addWidget(grdPozycje);
        l->addWidget(gp, 2);
        pages->addWidget(p);
        // Moving to another header row refilters the positions. The signal also comes when only
        // the column changes, which just repeats the same filter. fillContents() blocks it while
        // it rebuilds the header grid.
        ui::connectGuarded(grdNaglowek, &QTableWidget::currentCellChanged, this, [this] { fillPositions(); });
    }
    // Page 4
    {
        auto* p = new QWidget(pages);
        auto* l = new QVBoxLayout(p);
        lblPodsumowanie = new QLabel(p);
        lblPodsumowanie->setObjectName(QStringLiteral("lblPodsumowanie"));
        lblPodsumowanie->setWordWrap(true);
        l->addWidget(lblPodsumowanie);
        lblImport = new QLabel(QStringLiteral("Import pliku ..."), p);
        lblImport->setObjectName(QStringLiteral("lblImport"));
        pbImport = new QProgressBar(p);
        pbImport->setObjectName(QStringLiteral("pbImport"));
        l->addWidget(lblImport);
        l->addWidget(pbImport);
        l->addStretch();
        // Label and bar appear only while Import() runs: next() shows them before the call and
        // hides them after it, whatever the result.
        lblImport->hide();
        pbImport->hide();
        pages->addWidget(p);
    }

    // Enter goes forward one page (the import itself only from its own page), never closes.
    const TWizardButtons buttons = AddWizardButtons(this, root);
    btnWstecz = buttons.back;
    btnDalej = buttons.next;
    btnAnuluj = buttons.cancel;
    // Qt lets a focused autoDefault button take the Enter key. With it left on, Enter on "<
    // Wstecz" or "Anuluj" would go back or close the window instead of going forward.
    btnWstecz->setAutoDefault(false);
    btnAnuluj->setAutoDefault(false);
    ui::connectGuarded(btnDalej, &QPushButton::clicked, this, [this] { next(); });
    ui::connectGuarded(btnWstecz, &QPushButton::clicked, this, [this] { back(); });
    ui::connectGuarded(btnAnuluj, &QPushButton::clicked, this, [this] { reject(); });
    // Hooked to the dialog's rejected signal and not to the button, so Esc and closing the window
    // end the import as well. accept() does not pass here. importer_ is still empty at this point;
    // it is created below, before the dialog can be shown.
    ui::connectGuarded(this, &QDialog::rejected, this, [this] { importer_->Cancel(); });

    // The current resolution and the import's place.
    TPlanImportContext c;
    c.rokb = dm_.CurrentYear();
    c.login = login_;
    c.today = QDate::currentDate();
    const data::DataSet& u = dm_.qryUchwaly;
    // Without a current resolution the context keeps its default id and date, and both labels in
    // the title row stay empty.
    if (u.Active() && !u.IsEmpty()) {
        c.currentResolution = u.FieldByName("ID_UCHWALY").AsInteger();
        c.resolutionDate = u.FieldByName("DATA_U").AsDate();
        lblNrU->setText(u.FieldByName("NR_U").AsString());
        lblDataU->setText(dateText(c.resolutionDate));
    }
    // The handler has to exist before the importer, which is given a reference to it. The header
    // declares ui_ before importer_, so on destruction the importer goes first and the reference
    // holds to the end.
    ui_ = std::make_unique<Ui>(dm_.DB, this);
    importer_ = std::make_unique<TPlanImporter>(dm_.DB, *ui_, options(), c);
    // The bar's end is set in next() from PositionsToStore(), so the number reported here has to
    // count stored positions and not rows of the file.
    importer_->afterPosition = [this](int n) {
        pbImport->setValue(n);
    };
    showPage(kImportIntro);
}

// Defined here because the header only declares Ui: the unique_ptr needs the complete class to
// delete it.
TfrmImport::~TfrmImport() = default;

// Read once, when the window is built, so a setting changed while it is open does not reach this
// importer. The three "show the mapping dialog" boxes are not part of it; next() passes them
// before each check.
TPlanImportOptions TfrmImport::options() const
{
    TPlanImportOptions o;
    o.reconcile.unitByRegon = params_.Roz_jed_Regon;
    o.reconcile.tasksByCode = params_.Roz_Zad_Kod;
    o.reconcile.sourcesByCode = params_.Roz_ZF_Kod;
    o.reconcile.typesByCode = params_.Roz_TZF_Kod;
    o.reconcile.overwriteTasks = params_.NadpisZad;
    o.resolutionsByNumber = params_.Roz_uchw_nazw;
    o.repeatAllowed = params_.Pon_Imp_Uchw;
    return o;
}

int TfrmImport::Page() const { return pages->currentIndex(); }

// Sets what depends on the page number alone. Whether "Dalej" is enabled depends on the checks
// instead, so it is left to next() and back().
void TfrmImport::showPage(int page)
{
    pages->setCurrentIndex(page);
    lblOpis->setText(ImportPageCaption(page));
    btnWstecz->setEnabled(page > kImportIntro);
    btnDalej->setText(page == kImportSummary ? QStringLiteral("&Importuj") : QStringLiteral("&Dalej >"));
    if (page == kImportFile) edtPlik->setFocus();
}

// Each case belongs to the page being left. A return without showPage() keeps the operator where
// he is, so that he can correct the input and press again.
void TfrmImport::next()
{
    switch (Page()) {
    case kImportIntro:
        try {
            // Called only for its exception; the folder it returns is not used. A folder error is
            // shown and holds the operator on the intro page.
            GetExportDir(params_);
        } catch (const TExchangeFolderError& e) {
            ui::dialogs().error(e.message());
            return;
        }
        welcome_->Leave(edtPlik);
        showPage(kImportFile);
        return;
    case kImportFile: {
        ui::WaitCursor wait;
        importer_->SetShowDialogs(chkZadan->isChecked(), chkZrodel->isChecked(), chkTypow->isChecked());
        // What the lists of the main module read so far belongs to no change: the import's one
        // transaction starts afresh (a run of this window before it is rolled back by the load).
        if (dm_.DB.inTransaction() && !importer_->InTransaction()) dm_.DB.commit();
        const bool go = importer_->LoadAndCheck(edtPlik->text().trimmed());
        // Copied before the result is looked at, so memOstrz matches the file read last even when
        // the window stays on the file page.
        memOstrz->setPlainText(importer_->Warnings().join(QLatin1Char('\n')));
        if (!go) return;
        showPage(kImportWarnings);
        // A file can be read well enough to show its warnings and still not be fit for import. The
        // warnings page then opens with "Dalej" off, and back() switches it on again for another
        // file.
        btnDalej->setEnabled(importer_->CanImport());
        return;
    }
    case kImportWarnings:
        // When this is false the window has already been moved by checksStand(), so nothing more
        // may be done to the page here.
        if (!checksStand()) return;
        fillContents();
        showPage(kImportContents);
        return;
    case kImportContents: {
        if (!checksStand() || !importer_->HasContents()) return;
        // Composing the summary can touch the database. On an error the operator stays on the
        // contents page and can try again; a lock conflict gets its own message instead of the
        // engine's text.
        try {
            lblPodsumowanie->setText(importer_->SummaryLines().join(QLatin1Char('\n')));
        } catch (const db::DbError& e) {
            ui::dialogs().error(e.is(db::ErrorKind::LockConflict) ? db::kLockConflictMessage : e.text());
            return;
        }
        showPage(kImportSummary);
        return;
    }
    case kImportSummary: {
        lblImport->show();
        pbImport->show();
        // Its end is the last position stored: the file's rows hold the export's copies too.
        const int positions = importer_->PositionsToStore();
        // A range of 0 to 0 would turn the bar into Qt's endless busy indicator. With no positions
        // to store it runs 0 to 1 and starts at 1, so it looks full; with 12 it runs 0 to 12 and
        // starts at 0.
        pbImport->setRange(0, std::max(1, positions));
        pbImport->setValue(positions == 0 ? 1 : 0);
        // Remembered before the import, because SetYear() below re-reads the resolutions and can
        // leave the set on another row. 0 stands for none, and then nothing is located.
        const int current = dm_.qryUchwaly.Active() && !dm_.qryUchwaly.IsEmpty() ? dm_.qryUchwaly.FieldByName("ID_UCHWALY").AsInteger() : 0;
        const bool done = importer_->Import();
        lblImport->hide();
        pbImport->hide();
        // A refused store leaves the import's checks standing: "Importuj" (or "< Wstecz" and on
        // again) tries it once more. Otherwise, whatever happened to them, the main module re-reads
        // the year's resolutions.
        if (!done && importer_->CanImport()) return;
        dm_.SetYear(dm_.CurrentYear());
        if (current != 0) dm_.qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), QVariantList{current});
        if (done) {
            accept();
        } else {
            // The checks are gone, so pressing "Importuj" again has nothing to store. "< Wstecz"
            // enables the button, and "Dalej" on the contents page then goes through
            // checksStand(), which reads the file again.
            btnDalej->setEnabled(false);
        }
        return;
    }
    default:
        return;
    }
}

bool TfrmImport::checksStand()
{
    if (importer_->CanImport()) return true;
    // A failed import took the checks back with it: the file is read and checked again, and the
    // road goes on from the warnings.
    showPage(kImportFile);
    // Works because showPage() has just made the file page current, so this call takes the
    // kImportFile case. That case does not call checksStand(), so the nesting ends there. If the
    // file fails this time, the window stays on the file page.
    next();
    return false;
}

// Only turns the page: what the importer has loaded stays as it is until the file is checked
// again. "Dalej" is enabled in each case, since a bad check or a failed import may have switched
// it off.
void TfrmImport::back()
{
    if (Page() <= kImportIntro) return;
    btnDalej->setEnabled(true);
    showPage(Page() - 1);
}

// The fetcher is built anew for each call, so it takes the year and the TransferWait in force at
// that moment, including one set after the window was created.
QString TfrmImport::fetchUnitFile(const QString& unit)
{
    return TImportFetch{params_, dm_.CurrentYear(), TExchangeFamily::Plan, TransferWait}.FetchUnit(unit);
}

void TfrmImport::fetchAll() { TImportFetch{params_, dm_.CurrentYear(), TExchangeFamily::Plan, TransferWait}.FetchAll(dm_.DB); }

void TfrmImport::fillContents()
{
    const std::vector<TImportHeaderRow> h = importer_->Headers();
    // Changing the row count and the current cell would otherwise call fillPositions() on a
    // half-filled grid. The one call at the end replaces those signals.
    const QSignalBlocker block(grdNaglowek);
    grdNaglowek->setRowCount(int(h.size()));
    for (int r = 0; r < int(h.size()); ++r) {
        // fillPositions() reads the plan id back from this cell's text, so column 0 has to stay
        // the bare number.
        grdNaglowek->setItem(r, 0, WizardCell(QString::number(h[size_t(r)].idspraw), true));
        grdNaglowek->setItem(r, 1, WizardCell(h[size_t(r)].jbStr));
        grdNaglowek->setItem(r, 2, WizardCell(h[size_t(r)].rok));
        grdNaglowek->setItem(r, 3, WizardCell(h[size_t(r)].statusStr));
        grdNaglowek->setItem(r, 4, WizardCell(dateText(h[size_t(r)].dataRozp)));
        grdNaglowek->setItem(r, 5, WizardCell(dateText(h[size_t(r)].dataZatw)));
    }
    FitWizardColumns(grdNaglowek);
    if (!h.empty()) grdNaglowek->setCurrentCell(0, 0);
    fillPositions();
}

// Filters the importer's positions by the plan id of the current header row. With headers 15 and
// 16 and the second row current, plan is 16 and only positions whose idspraw is 16 remain. Without
// a current row plan is 0.
void TfrmImport::fillPositions()
{
    const int row = grdNaglowek->currentRow();
    const int plan = row >= 0 && grdNaglowek->item(row, 0) ? grdNaglowek->item(row, 0)->text().toInt() : 0;
    std::vector<TImportPositionRow> all = importer_->Positions();
    std::erase_if(all, [&](const TImportPositionRow& p) { return p.idspraw != plan; });
    grdPozycje->setRowCount(int(all.size()));
    for (int r = 0; r < int(all.size()); ++r) {
        const TImportPositionRow& p = all[size_t(r)];
        grdPozycje->setItem(r, 0, WizardCell(QString::number(p.idspraw), true));
        grdPozycje->setItem(r, 1, WizardCell(p.przeplyw));
        grdPozycje->setItem(r, 2, WizardCell(p.dzial));
        grdPozycje->setItem(r, 3, WizardCell(p.rozdzial));
        grdPozycje->setItem(r, 4, WizardCell(p.par));
        grdPozycje->setItem(r, 5, WizardCell(p.par4));
        // A position without an amount gets a blank cell, while a stored zero is still formatted
        // as a number. The task id in the next column differs: there 0 itself is shown as blank.
        grdPozycje->setItem(r, 6, WizardCell(p.wartosc ? data::formatNumber(*p.wartosc, kImportMoneyFormat) : QString(), true));
        grdPozycje->setItem(r, 7, WizardCell(p.idZadania == 0 ? QString() : QString::number(p.idZadania), true));
        grdPozycje->setItem(r, 8, WizardCell(p.source));
    }
    FitWizardColumns(grdPozycje);
}

// The rights have to be set before exec(), since the checks start from the window's buttons. The
// dialog's result is not passed on: after a finished import next() has already refreshed the main
// module.
void ShowImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent, core::TRights* rights)
{
    TfrmImport f(dm, params, login, parent);
    f.Importer().SetRights(rights);
    f.exec();
}

}  // namespace tarvo::exchange
