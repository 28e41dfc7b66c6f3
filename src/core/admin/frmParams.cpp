/*
 * Builds the parameters window in code and carries values between its widgets and a TParamsForm
 * record, while dm_ loads, checks and stores them. The constructor creates the pages and ends with
 * FormShow, which fills the widgets once and locks them when writing is not allowed. Saving runs
 * the folder check, gathers the widgets through FormState and hands the record to dm_. Folder
 * edits and the choice of a unit take another path: they reach dm_ at once, without waiting for
 * the save button. Closing is allowed only after the REGON and folder checks, and it detaches the
 * unit list before dm_ is closed.
 */
#include "core/admin/frmParams.h"

#include "platform/ui/Guarded.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/EscapeForgets.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvo::core {

namespace {

// Constructing the layout with the widget as its parent installs it on the page. add() and the
// later addStretch() and addLayout() calls cast to QVBoxLayout without a check, so a page must
// keep this layout type.
QWidget* page(QTabWidget* tabs, const QString& caption)
{
    auto* w = new QWidget(tabs);
    new QVBoxLayout(w);
    tabs->addTab(w, caption);
    return w;
}

void add(QWidget* page, QWidget* w) { static_cast<QVBoxLayout*>(page->layout())->addWidget(w); }

}  // namespace

// Pairs the box with a pointer to its TParamsForm member. FormShow and FormState walk these pairs,
// so one call here is enough to have a switch loaded, gathered and disabled in read-only mode.
QCheckBox* TfrmParams::flagBox(const QString& caption, bool TParamsForm::*flag, QWidget* pageWidget)
{
    auto* box = new QCheckBox(caption, pageWidget);
    add(pageWidget, box);
    flagBoxes_.emplace_back(box, flag);
    return box;
}

TfrmParams::TfrmParams(TConfAccess& conf, TParamsPB& params, QWidget* parent, bool writable)
    : ui::GuardedDialog(parent), dm_(conf, params, writable), params_(params)
{
    setWindowTitle(QStringLiteral("Parametry"));
    auto* root = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    root->addWidget(PageControl);

    // Global switches.
    QWidget* global = page(PageControl, QStringLiteral("Parametry globalne"));
    cbUsrCap = flagBox(QStringLiteral("Identyfikator użytkownika WIELKIMI literami"), &TParamsForm::UsrCap, global);
    cbZapHVO = flagBox(QStringLiteral("Dodanie wersji ostatecznej harmonogramu do informacji w zapotrzebowaniach i przelewach"),
                       &TParamsForm::ZapHVO, global);
    cbUchTmp = flagBox(QStringLiteral("Tworzenie tymczasowego planu-projektu"), &TParamsForm::UchTmp, global);
    cbWnZad = flagBox(QStringLiteral("Wniosek  o  zmianę zadania"), &TParamsForm::WnZad, global);
    cbBlkMin = flagBox(QStringLiteral("Blokuj wprowadzenie ujemnych wartości planu"), &TParamsForm::BlkMin, global);
    auto* scale = new QGroupBox(QStringLiteral("Podziałka klasyfikacyjna w harmonogramach: "), global);
    auto* scaleLayout = new QVBoxLayout(scale);
    rgHKlB = new QButtonGroup(this);
    for (int level = 0; level < kHKlBLevels; ++level) {
        auto* radio = new QRadioButton(HKlBCaption(level), scale);
        // The button's id is the level itself, so checkedId() can be stored as HKlB with no
        // translation.
        rgHKlB->addButton(radio, level);
        scaleLayout->addWidget(radio);
    }
    add(global, scale);
    static_cast<QVBoxLayout*>(global->layout())->addStretch();

    // Workstation settings.
    QWidget* local = page(PageControl, QStringLiteral("Parametry lokalne"));
    LocalPages = new QTabWidget(local);
    add(local, LocalPages);

    QWidget* folders = page(LocalPages, QStringLiteral("Katalogi"));
    auto* folderForm = new QFormLayout;
    static_cast<QVBoxLayout*>(folders->layout())->addLayout(folderForm);
    // The first pass (false) builds the export folder row, the second (true) the Bestia one. The
    // handlers capture the edit and the flag by value because both change with the pass.
    for (bool bestia : {false, true}) {
        auto* edit = new QLineEdit(folders);
        auto* pick = new QPushButton(QStringLiteral("..."), folders);
        pick->setFixedWidth(30);
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(pick);
        folderForm->addRow(bestia ? QStringLiteral("Katalog dokumentów Bestia") : QStringLiteral("Katalog eksportu"), row);
        // textEdited reports typing only, not setText(). That lets folderEdited put text back
        // without calling itself, and it obliges code that sets a folder to call folderEdited on
        // its own.
        ui::connectGuarded(edit, &QLineEdit::textEdited, this, [this, edit, bestia] { folderEdited(edit, bestia); });
        ui::connectGuarded(pick, &QPushButton::clicked, this, [this, edit, bestia] { chooseFolder(edit, bestia); });
        (bestia ? edBestiaDir : edExportDir) = edit;
        pickButtons_.push_back(pick);
    }
    static_cast<QVBoxLayout*>(folders->layout())->addStretch();

    QWidget* editing = page(LocalPages, QStringLiteral("Edycja Danych"));
    flagBox(QStringLiteral("Wymagany dział"), &TParamsForm::WymDzial, editing);
    flagBox(QStringLiteral("Wymagany rozdział"), &TParamsForm::WymRozdzial, editing);
    flagBox(QStringLiteral("Wymagany paragraf"), &TParamsForm::WymPar, editing);
    flagBox(QStringLiteral("Wymagana 4 cyfra paragr."), &TParamsForm::WymPar4, editing);
    flagBox(QStringLiteral("Przepisywanie Dział, Rozdział"), &TParamsForm::PrzepDR, editing);
    // Hidden but still registered, so the stored value is loaded into the box and goes back
    // unchanged with a save.
    flagBox(QStringLiteral("Nowy wpis klawiszem Enter na ostatnim polu"), &TParamsForm::EnterNew, editing)->setVisible(false);
    static_cast<QVBoxLayout*>(editing->layout())->addStretch();

    QWidget* comm = page(LocalPages, QStringLiteral("Komunikacja"));
    flagBox(QStringLiteral("Rozp.  Jednstek Budżetowych na podstawie kodu REGON"), &TParamsForm::Roz_jed_Regon, comm);
    flagBox(QStringLiteral("Rozp.  Uchwały na podstawie numeru"), &TParamsForm::Roz_uchw_nazw, comm);
    flagBox(QStringLiteral("Zezwalaj na ponowny import uchwalonego planu"), &TParamsForm::Pon_Imp_Uchw, comm);
    flagBox(QStringLiteral("Rozp.  Zadań na podstawie kodu"), &TParamsForm::Roz_Zad_Kod, comm);
    flagBox(QStringLiteral("Rozp.  Źródeł finans. na podstawie kodu"), &TParamsForm::Roz_ZF_Kod, comm);
    flagBox(QStringLiteral("Rozp.  Typów źródeł finans. na podstawie kodu"), &TParamsForm::Roz_TZF_Kod, comm);
    flagBox(QStringLiteral("Nadpisuj dane w zadaniu podczas importu planu"), &TParamsForm::NadpisZad, comm);
    flagBox(QStringLiteral("Wymuszaj zatwierdzenia wniosku przed eksportem"), &TParamsForm::Wym_zatw_wn, comm);
    flagBox(QStringLiteral("Eksport tylko zatwierdzonych wniosków"), &TParamsForm::Eksp_zatw_wn, comm);
    flagBox(QStringLiteral("Eksport pozycji wraz z zadaniami"), &TParamsForm::Eksp_zad_bestia, comm);
    flagBox(QStringLiteral("Pobieraj umowy z zaangażowania"), &TParamsForm::PobUmZZaa, comm);
    cbLiveUpdate = flagBox(QStringLiteral("Automatyczne aktualizacje"), &TParamsForm::LiveUpdate, comm);
    cbWysFTP = flagBox(QStringLiteral("Pobieranie/Wysyłanie plików na serwer FTP "), &TParamsForm::WysFTP, comm);
    pnlFTP = new QGroupBox(comm);
    auto* ftp = new QFormLayout(pnlFTP);
    for (int i = 0; i < kFtpLevels; ++i) {
        cbFtpLevel[i] = new QComboBox(pnlFTP);
        cbFtpLevel[i]->addItems(FtpLevelNames());
        edFtpOwn[i] = new QLineEdit(pnlFTP);
        auto* row = new QHBoxLayout;
        row->addWidget(cbFtpLevel[i]);
        row->addWidget(edFtpOwn[i]);
        ftp->addRow(QStringLiteral("Poziom %1").arg(i + 1), row);
        // Connected only after the items are added and the own-name field exists: filling an empty
        // combo box moves its index from -1 to 0, and the handler would then use a field not yet
        // created.
        ui::connectGuarded(cbFtpLevel[i], &QComboBox::currentIndexChanged, this, [this, i] { ftpLevelChanged(i); });
    }
    edFtpRoot = new QLineEdit(pnlFTP);
    ftp->addRow(QStringLiteral("Katalog nadrzędny"), edFtpRoot);
    add(comm, pnlFTP);
    static_cast<QVBoxLayout*>(comm->layout())->addStretch();

    // The unit's identity.
    QWidget* jst = page(PageControl, QStringLiteral("Dane o JST"));
    GridJst = new ui::DataGrid(&dm_.qryJstWyk, jst);
    // The codes of the territorial register.
    GridJst->declareColumns({{QStringLiteral("WK"), QStringLiteral("Woj."), 4},
                             {QStringLiteral("PK"), QStringLiteral("Pow."), 4},
                             {QStringLiteral("GK"), QStringLiteral("Gm."), 4},
                             {QStringLiteral("GT"), QStringLiteral("Typ gm."), 4},
                             {QStringLiteral("PT"), QStringLiteral("Typ pow."), 4},
                             {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 40}});
    add(jst, GridJst);
    auto* identity = new QFormLayout;
    static_cast<QVBoxLayout*>(jst->layout())->addLayout(identity);
    auto* codes = new QHBoxLayout;
    // These codes are read-only views of the qryParams row; they change when another unit is
    // chosen in the grid above, not by typing.
    for (const char* code : {"WK", "PK", "GK", "GT", "PT"}) {
        auto* e = new ui::DBLineEdit(jst);
        e->bind(&dm_.qryParams, QString::fromLatin1(code));
        e->setReadOnly(true);
        e->setMaximumWidth(40);
        codes->addWidget(e);
    }
    codes->addStretch();
    identity->addRow(QStringLiteral("Kod GUS"), codes);
    const std::pair<const char*, const char*> fields[] = {{"Kod REGON", "REGON"}, {"JST", "NAZWA"}, {"Typ JST", "TYPJST"}};
    for (const auto& [caption, field] : fields) {
        auto* e = new ui::DBLineEdit(jst);
        e->bind(&dm_.qryParams, QString::fromLatin1(field));
        // The name follows the chosen unit and cannot be typed; REGON and the unit kind stay
        // editable in the same row.
        e->setReadOnly(QLatin1String(field) == QLatin1String("NAZWA"));
        if (QLatin1String(field) == QLatin1String("REGON")) edRegon = e;
        identity->addRow(QString::fromUtf8(caption), e);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSave = new QPushButton(QStringLiteral("Zapisz parametry"), this);
    btnClose = new QPushButton(QStringLiteral("Zamknij"), this);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    root->addLayout(buttons);
    ui::connectGuarded(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    ui::connectGuarded(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    resize(720, 560);
    // Must come after all the widgets are created, since it fills them without testing for null.
    FormShow();
    // Escape forgets a REGON or kind being typed into the unit's row.
    ui::ForgetTypedOnEscape(this, {&dm_.qryParams});
}

TfrmParams::~TfrmParams() = default;

// Fills the window from dm_. The shown_ flag makes a later call do nothing; a second fill would
// overwrite edits not yet saved.
void TfrmParams::FormShow()
{
    if (shown_) return;
    shown_ = true;
    const TParamsForm f = dm_.Show();
    for (const auto& [box, flag] : flagBoxes_) box->setChecked(f.*flag);
#ifdef Q_OS_WIN
    cbLiveUpdate->setVisible(params_.LiveUpdateAvailable);
#else
    cbLiveUpdate->setVisible(false);  // the update program is not offered here; its keys are kept
#endif
    // Without the FTP program the switch and its panel are hidden, yet they are still filled
    // below, so a save returns the values that were loaded.
    cbWysFTP->setVisible(params_.ProgFTPExists);
    pnlFTP->setVisible(params_.ProgFTPExists);
    edExportDir->setText(f.ExportDir);
    edBestiaDir->setText(f.BestiaDir);
    // The folders to fall back on if a refused one is dropped at closing.
    keptExportDir_ = f.ExportDir;
    keptBestiaDir_ = f.BestiaDir;
    // button() gives null for a level that has no radio button. Nothing is then checked, and
    // FormState turns that into level 0.
    if (QAbstractButton* b = rgHKlB->button(f.HKlB)) b->setChecked(true);
    for (int i = 0; i < kFtpLevels; ++i) {
        cbFtpLevel[i]->setCurrentIndex(f.FtpLevel[i]);
        edFtpOwn[i]->setText(f.FtpOwn[i]);
        // Called directly because setCurrentIndex() sends no signal when the index does not
        // change: a stored level 0 equals the combo's initial 0, and the own-name field would stay
        // visible.
        ftpLevelChanged(i);
    }
    edFtpRoot->setText(f.FtpRoot);
    // The list stands on the unit kept; choosing another one rewrites the identity row.
    dm_.qryJstWyk.Locate(QStringLiteral("ID_JST"), dm_.RememberedIdJst());
    GridJst->sync()->followDataSet();
    // Attached only after the list was positioned, so that opening the window does not itself
    // count as choosing a unit. The handler captures this window, and CanClose removes it.
    dm_.qryJstWyk.AfterScroll = [this](data::DataSet& ds) { dm_.SelectJst(ds.FieldByName(QStringLiteral("ID_JST")).AsInteger()); };
    if (!dm_.Writable()) {
        // Only shown: no switch, choice or folder takes a change, and nothing is offered to save.
        for (const auto& [box, flag] : flagBoxes_) box->setEnabled(false);
        for (QAbstractButton* b : rgHKlB->buttons()) b->setEnabled(false);
        for (QWidget* w : pickButtons_) w->setEnabled(false);
        for (QLineEdit* e : {edExportDir, edBestiaDir, edFtpRoot}) e->setReadOnly(true);
        for (int i = 0; i < kFtpLevels; ++i) {
            cbFtpLevel[i]->setEnabled(false);
            edFtpOwn[i]->setReadOnly(true);
        }
        btnSave->hide();
    }
}

// "Własny" is recognised by being the last of FtpLevelNames(), so a new name must be added before
// it. The text is hidden, not cleared, and FormState still returns it.
void TfrmParams::ftpLevelChanged(int level)
{
    // The own name counts only while its level is "Własny".
    edFtpOwn[level]->setVisible(cbFtpLevel[level]->currentIndex() == FtpLevelNames().size() - 1);
}

// Passes the text to dm_ on each edit and receives the folder it holds. Only an emptied field is
// refilled with that folder; other text stays as typed, even when it differs, so the user can go
// on correcting it.
void TfrmParams::folderEdited(QLineEdit* edit, bool bestia)
{
    const QString kept = bestia ? dm_.BestiaDirEdited(edit->text()) : dm_.ExportDirEdited(edit->text());
    if (edit->text().isEmpty()) edit->setText(kept);
}

void TfrmParams::chooseFolder(QLineEdit* edit, bool bestia)
{
    const QString dir = QFileDialog::getExistingDirectory(this, QString(), edit->text());
    // An empty result means the choice was cancelled, and the current folder stays.
    if (dir.isEmpty()) return;
    edit->setText(dir);
    folderEdited(edit, bestia);
}

// Starts from a default record and overwrites what the widgets hold, hidden ones included. A
// TParamsForm member without a widget here would therefore come back with its default.
TParamsForm TfrmParams::FormState() const
{
    TParamsForm f;
    for (const auto& [box, flag] : flagBoxes_) f.*flag = box->isChecked();
    // checkedId() is -1 when no radio button is checked, which max() turns into 0.
    f.HKlB = std::max(0, rgHKlB->checkedId());
    for (int i = 0; i < kFtpLevels; ++i) {
        f.FtpLevel[i] = cbFtpLevel[i]->currentIndex();
        f.FtpOwn[i] = edFtpOwn[i]->text();
    }
    f.FtpRoot = edFtpRoot->text();
    f.ExportDir = edExportDir->text();
    f.BestiaDir = edBestiaDir->text();
    return f;
}

// True means the save must stop. dm_ answers 0 for no refusal and 1 for the export folder; another
// value is taken as the Bestia folder.
bool TfrmParams::folderRefused()
{
    if (!dm_.Writable()) return false;
    const int refused = dm_.FolderRefused(edExportDir->text(), edBestiaDir->text());
    if (refused == 0) return false;
    // The field shows the folder typed, to be mended.
    QLineEdit* field = refused == 1 ? edExportDir : edBestiaDir;
    // Index 0 is "Katalogi" and index 1 is "Parametry lokalne", in the order the constructor adds
    // them. Both tabs are switched so that the field is on view before it is selected.
    LocalPages->setCurrentIndex(0);
    PageControl->setCurrentIndex(1);
    ui::SelectRefused(field);
    return true;
}

bool TfrmParams::btnSaveClick()
{
    if (!dm_.Writable() || folderRefused()) return false;
    const TParamsForm f = FormState();
    const bool ok = dm_.Save(f);
    // Taken from params_ and not from the typed text, whether or not the save succeeded, so
    // closing falls back to what is really held.
    keptExportDir_ = params_.ExportDir;
    keptBestiaDir_ = params_.BestiaDir;
    // Runs after f was gathered, so this save received the empty name and "Brak" only fills the
    // field afterwards.
    for (int i = 0; i < kFtpLevels; ++i)
        if (edFtpOwn[i]->text().isEmpty()) edFtpOwn[i]->setText(QStringLiteral("Brak"));
    return ok;
}

// Returning false keeps the window open. The REGON is checked first, in read-only mode too, while
// the folders are checked only when writing is allowed.
bool TfrmParams::CanClose(int)
{
    if (!dm_.RegonAccepted()) return false;
    // A folder typed is in use at once: one refused is never kept. Closing offers to drop it (the
    // folders held before stay in use and stored); "Nie" keeps the window open on the field.
    if (dm_.Writable()) {
        const auto [which, refusal] = dm_.FolderRefusal(edExportDir->text(), edBestiaDir->text());
        if (which != 0) {
            QLineEdit* field = which == 1 ? edExportDir : edBestiaDir;
            if (!ui::dialogs().confirm(kDropRefusedFolderQuestion.arg(refusal), ui::Button::No)) {
                LocalPages->setCurrentIndex(0);
                PageControl->setCurrentIndex(1);
                ui::SelectRefused(field);
                return false;
            }
            // Both folders go back, not just the refused one: if the export folder is refused, an
            // unsaved change of the Bestia folder is dropped as well. folderEdited is needed to
            // pass the restored text to dm_, because setText() does not.
            for (QLineEdit* e : {edExportDir, edBestiaDir}) {
                const bool bestia = e == edBestiaDir;
                e->setText(bestia ? keptBestiaDir_ : keptExportDir_);
                folderEdited(e, bestia);
            }
        }
    }
    // Removed before dm_ closes, so that a scroll during closing cannot choose a unit. The early
    // returns above leave it attached, since the window then stays in use.
    dm_.qryJstWyk.AfterScroll = nullptr;
    dm_.Close();
    return true;
}

void ShowParams(TConfAccess& conf, const QString& iniFileName, const QString& mainPath, QWidget* parent, bool writable)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TParamsPB& params = CreateParamsPB(iniFileName, &conf, mainPath);
    TfrmParams frm(conf, params, parent, writable);
    // Restored before exec(), otherwise the wait cursor would stay over the window for as long as
    // it is open.
    QApplication::restoreOverrideCursor();
    frm.exec();
}

}  // namespace tarvo::core
