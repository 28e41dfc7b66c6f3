/*
 * Builds and runs one window that serves both as the units dictionary and as the unit picker. The
 * constructor creates the three pages, the navigator and the buttons. The first show event opens
 * the data sets, reads the rights and enables the fields accordingly. Pages edit the module's
 * shared data sets directly, so CanClose has to post and commit what is pending before it records
 * the chosen unit and closes data. ShowWybJed wraps this sequence: it holds the module, checks
 * that a picker has units to offer, sets the list's filter for the mode and restores it
 * afterwards.
 */
#include "dictionaries/units/frmWybJed.h"

#include "core/mainwindow/dmMain.h"
#include "dictionaries/WindowSupport.h"
#include "dictionaries/tasks/ZadaniaStd.h"
#include "dictionaries/dtmSlwB.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/EscapeForgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/LocateEdit.h"
#include "platform/ui/NavigatorBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvo::dictionaries {

namespace {

const QString kSearchFailed = QStringLiteral("Błąd wyszukiwania. Spróbuj ponownie! ");

// The values are tab indexes, compared in pageChanged with the index the tab widget sends, so they
// must follow the order of the addTab calls in the constructor.
enum Page { PageList = 0, PageDescription = 1, PageTypes = 2 };

ui::DBLineEdit* lineEdit(data::DataSet& ds, const char* field, QWidget* parent) { return BoundLineEdit(ds, field, parent); }

// The object name is built from the field, so DPOCZ gives edDPOCZ. The parent given here owns the
// editor.
ui::DBDateEdit* dateEdit(data::DataSet& ds, const char* field, QWidget* parent)
{
    auto* e = new ui::DBDateEdit(parent);
    e->setObjectName(QStringLiteral("ed") + QLatin1String(field));
    e->bind(&ds, QLatin1String(field));
    return e;
}

}  // namespace

// Builds the widgets without opening any of the window's main data sets; that waits for FormShow.
// Both references, the module and its data sets, must outlive the window, because the bound
// widgets keep using them.
TfrmWybJed::TfrmWybJed(TdtmSlwB& dm, core::TRights* rights, QWidget* parent) : ui::GuardedDialog(parent), dm_(dm), rights_(rights)
{
    setObjectName(QStringLiteral("frmWybJed"));
    resize(820, 600);
    ui::ForgetTypedOnEscape(this, {&dm_.qryJB, &dm_.tblTypyJB});
    auto* root = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    root->addWidget(PageControl);
    tsJednostki = buildListPage();
    tsOpis = buildDescriptionPage();
    tsTypy = buildTypesPage();
    PageControl->addTab(tsJednostki, QStringLiteral("Jednostki"));
    PageControl->addTab(tsOpis, QStringLiteral("Opis ..."));
    PageControl->addTab(tsTypy, QStringLiteral("Typy jednostek"));

    navJB = new ui::NavigatorBar(this);
    navJB->setButtonsVisible({ui::NavButton::First, ui::NavButton::Prior, ui::NavButton::Next, ui::NavButton::Last,
                              ui::NavButton::Insert, ui::NavButton::Delete, ui::NavButton::Edit, ui::NavButton::Post,
                              ui::NavButton::Cancel, ui::NavButton::Refresh});
    root->addWidget(navJB);

    auto* bottom = new QFrame(this);
    pnlBottom = bottom;
    bottom->setFrameShape(QFrame::StyledPanel);
    auto* buttons = new QHBoxLayout(bottom);
    btnGenStd = new QPushButton(QStringLiteral("Generuj zadania standardowe"), bottom);
    Button1 = new QPushButton(QStringLiteral("Kasuj"), bottom);
    // Stays hidden until BottomPanelDoubleClicked has counted three double clicks.
    Button1->setVisible(false);
    btnYes = new QPushButton(QStringLiteral("&Tak"), bottom);
    btnCancel = new QPushButton(QStringLiteral("Anuluj"), bottom);
    btnClose = new QPushButton(QStringLiteral("Zamknij"), bottom);
    buttons->addWidget(btnGenStd);
    buttons->addWidget(Button1);
    buttons->addStretch();
    buttons->addWidget(btnYes);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnClose);
    root->addWidget(bottom);
    // A QFrame has no double-click signal, so the panel's mouse events are caught in eventFilter,
    // which compares the sender with pnlBottom.
    bottom->installEventFilter(this);

    ui::connectGuarded(btnYes, &QPushButton::clicked, this, [this] { accept(); });
    ui::connectGuarded(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    ui::connectGuarded(btnClose, &QPushButton::clicked, this, [this] { reject(); });
    ui::connectGuarded(btnGenStd, &QPushButton::clicked, this, &TfrmWybJed::GenerateStdClick);
    ui::connectGuarded(Button1, &QPushButton::clicked, this, &TfrmWybJed::Button1Click);
    // Connected after the tabs are added and navJB exists. The first addTab already changes the
    // current index, and pageChanged would then use a null navigator.
    ui::connectGuarded(PageControl, &QTabWidget::currentChanged, this, &TfrmWybJed::pageChanged);
    // Lets the module send the user to the unit code without knowing the window. The description
    // page is brought forward first, so that the field is visible when it gets the focus.
    dm_.FocusUnitCode = [this] {
        PageControl->setCurrentWidget(tsOpis);
        edKod->setFocus();
    };
    // The dictionary is the default mode; ShowWybJed calls Prepare again with the flag it was
    // given.
    Prepare(1);
}

// The callback captures this window, while the module lives on after it. Left in place, it would
// reach into a destroyed object.
TfrmWybJed::~TfrmWybJed() { dm_.FocusUnitCode = nullptr; }

QWidget* TfrmWybJed::buildListPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    lblJst = new QLabel(page);
    lblJst->setObjectName(QStringLiteral("lblJst"));
    layout->addWidget(lblJst);

    auto* search = new QHBoxLayout;
    edLocateName = new ui::LocateEdit(page);
    edLocateName->bind(&dm_.qryJB, QStringLiteral("NAZWA"));
    edLocateName->setFailureMessage(kSearchFailed);
    edLocateName->setPlaceholderText(QStringLiteral("Szukaj nazwy"));
    edLocateID = new ui::LocateEdit(page);
    edLocateID->bind(&dm_.qryJB, QStringLiteral("KOD_JB"));
    edLocateID->setFailureMessage(kSearchFailed);
    edLocateID->setPlaceholderText(QStringLiteral("Szukaj kodu"));
    edPrzypiszKody = new QPushButton(QStringLiteral("Przypisz kody\nGUS i REGON"), page);
    search->addWidget(new QLabel(QStringLiteral("Nazwa:"), page));
    search->addWidget(edLocateName, 2);
    search->addWidget(new QLabel(QStringLiteral("Kod:"), page));
    search->addWidget(edLocateID, 1);
    search->addWidget(edPrzypiszKody);
    layout->addLayout(search);
    ui::connectGuarded(edPrzypiszKody, &QPushButton::clicked, this, [this] { dm_.AssignTerritorialCodes(); });

    gridJB = new ui::DataGrid(&dm_.qryJB, page);
    gridJB->setObjectName(QStringLiteral("gridJB"));
    gridJB->declareColumns({{QStringLiteral("KOD_JB"), QStringLiteral("Kod"), 8},
                            {QStringLiteral("SKROT"), QStringLiteral("Skrót"), 16},
                            {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 40},
                            {QStringLiteral("TYP_JB"), QStringLiteral("Typ"), 6},
                            {QStringLiteral("DPOCZ"), QStringLiteral("Od"), 10},
                            {QStringLiteral("DKON"), QStringLiteral("Do"), 10}});
    gridJB->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(gridJB, 1);
    ui::connectGuarded(gridJB, &QAbstractItemView::doubleClicked, this, &TfrmWybJed::gridDoubleClicked);

    // The standard tasks of the units are generated from here.
    bandZadStd = new ui::CollapsibleBand(QStringLiteral("Zadania standardowe"), page);
    bandZadStd->setObjectName(QStringLiteral("bandZadStd"));
    layout->addWidget(bandZadStd);
    // Needs bandZadStd to exist already, since the controls are put into its content widget.
    buildStdBand();
    return page;
}

// Fills the band with a tick list over memZadS and the options beside it. The table belongs to the
// window, so ticks stay in memory until GenerateStdClick or SaveStdClick passes them on. Its
// fields must be defined and the table opened before the grid and the labels below refer to them
// by name.
void TfrmWybJed::buildStdBand()
{
    QWidget* box = bandZadStd->content();
    DefineMemZadS(memZadS);
    memZadS.Open();
    auto* row = new QHBoxLayout;
    gridZadS = new ui::DataGrid(&memZadS, box);
    gridZadS->setObjectName(QStringLiteral("gridZadS"));
    gridZadS->tableModel()->setColumns({QStringLiteral("IsStd"), QStringLiteral("KOD_Z"), QStringLiteral("Nazwa")});
    memZadS.FieldByName(QStringLiteral("IsStd")).Def().displayLabel = QStringLiteral("Wybór");
    memZadS.FieldByName(QStringLiteral("KOD_Z")).Def().displayLabel = QStringLiteral("Kod");
    memZadS.FieldByName(QStringLiteral("Nazwa")).Def().displayLabel = QStringLiteral("Nazwa grupy");
    // Draws the tick boxes. Column 0 is IsStd because it comes first in setColumns; its text is
    // blanked so that the box stands alone. The value is read by row number and not from the
    // current record, since painting goes through many rows and must not move the cursor.
    gridZadS->tableModel()->cellRole = [this](int r, int column, int role) -> QVariant {
        if (column != 0) return {};
        const bool ticked = memZadS.ValueAt(r, memZadS.FieldByName(QStringLiteral("IsStd")).Index()).toBool();
        if (role == Qt::CheckStateRole) return ticked ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole) return QString();
        return {};
    };
    gridZadS->horizontalHeader()->setStretchLastSection(true);
    gridZadS->setMinimumHeight(110);
    row->addWidget(gridZadS, 2);
    // A click on the code or the name leaves the tick alone; just the first column toggles it.
    ui::connectGuarded(gridZadS, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == 0) ToggleStdGroup(i.row());
    });

    auto* side = new QVBoxLayout;
    cbZadBiezace = new QCheckBox(QStringLiteral("Zadania bieżące"), box);
    cbZadMajatkowe = new QCheckBox(QStringLiteral("Zadania majątkowe"), box);
    side->addWidget(cbZadBiezace);
    side->addWidget(cbZadMajatkowe);
    gbUzupelnienie = new QGroupBox(QStringLiteral("Uzupełnienie nazwy dla"), box);
    auto* form = new QFormLayout(gbUzupelnienie);
    edZadS_G = new QLineEdit(gbUzupelnienie);
    edZadS_P = new QLineEdit(gbUzupelnienie);
    form->addRow(QStringLiteral("Części gminnej"), edZadS_G);
    form->addRow(QStringLiteral("Części powiatowej"), edZadS_P);
    side->addWidget(gbUzupelnienie);
    btnZapiszStd = new QPushButton(QStringLiteral("Zapisz ustawienia"), box);
    side->addWidget(btnZapiszStd);
    side->addStretch();
    row->addLayout(side, 1);
    bandZadStd->contentLayout()->addLayout(row);
    ui::connectGuarded(btnZapiszStd, &QPushButton::clicked, this, &TfrmWybJed::SaveStdClick);
}

// Copies the stored settings into the band's controls. When LoadStdSettings returns false, the
// controls keep what they had. The name supplements are filled in even when their group is hidden,
// and GenerateStdClick and SaveStdClick pass them on in either case.
void TfrmWybJed::loadStdBand()
{
    TStdSettings settings;
    if (!LoadStdSettings(dm_, settings)) return;
    FillStdGroups(dm_, memZadS, settings.codes);
    edZadS_G->setText(settings.supplementG);
    edZadS_P->setText(settings.supplementP);
    gbUzupelnienie->setVisible(settings.countyCity);
    cbZadBiezace->setChecked(settings.current);
    cbZadMajatkowe->setChecked(settings.property);
}

void TfrmWybJed::ToggleStdGroup(int row)
{
    if (!bandZadStd->isEnabled() || row < 0 || row >= memZadS.RecordCount()) return;
    // Grid rows count from 0 and records from 1: a click on the third row has row 2 and goes to
    // record 3. The guard above keeps row + 1 between 1 and RecordCount.
    memZadS.SetRecNo(row + 1);
    memZadS.Edit();
    data::Field& f = memZadS.FieldByName(QStringLiteral("IsStd"));
    f.SetValue(!f.AsBoolean());
    memZadS.Post();
}

// Generates tasks for the current unit from the ticks as they stand on screen, saved or not. At
// least one kind and one group must be chosen; otherwise an error is shown and the band stays open
// for correction.
void TfrmWybJed::GenerateStdClick()
{
    THourglass wait;
    const QString kinds = StdKinds(cbZadBiezace->isChecked(), cbZadMajatkowe->isChecked());
    const QString codes = ChosenStdCodes(memZadS);
    if (kinds.isEmpty() || codes.isEmpty()) {
        // The normal cursor has to be back before the modal message opens, as wait would otherwise
        // hold the hourglass until the method returns.
        wait.restore();
        ui::dialogs().error(kStdNoChoice);
        return;
    }
    const int unit = CurrentUnitId();
    // With no current unit the id is 0 and nothing is generated, yet the band still collapses.
    if (unit) dm_.GenerateStdZadania(unit, codes, kinds, edZadS_G->text(), edZadS_P->text());
    bandZadStd->setExpanded(false);
}

// Unlike GenerateStdClick, this passes no unit and does not demand a choice, so an empty set of
// groups or kinds is handed over as well.
void TfrmWybJed::SaveStdClick()
{
    SaveStdSettings(dm_, ChosenStdCodes(memZadS), StdKinds(cbZadBiezace->isChecked(), cbZadMajatkowe->isChecked()), edZadS_G->text(),
                    edZadS_P->text());
    bandZadStd->setExpanded(false);
}

// Lays out the unit's fields, all bound to qryJB, on pnlOpis inside a scroll area. Every field
// must have pnlOpis as an ancestor, because FormShow withdraws editing by disabling that one
// panel.
QWidget* TfrmWybJed::buildDescriptionPage()
{
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    pnlOpis = new QWidget(scroll);
    auto* layout = new QVBoxLayout(pnlOpis);
    data::DataSet& jb = dm_.qryJB;

    auto* main = new QGridLayout;
    edKod = lineEdit(jb, "KOD_JB", pnlOpis);
    edKod->setObjectName(QStringLiteral("edKod"));
    auto* typ = new ui::DBLookupCombo(pnlOpis);
    typ->bind(&jb, QStringLiteral("TYP_JB"));
    typ->setList(&dm_.tblTypyJB, QStringLiteral("TYP_JB"), QStringLiteral("NAZWA"));
    // The parent is picked from tblJB, a data set apart from the qryJB being edited, which
    // FormShow opens.
    auto* parentUnit = new ui::DBLookupCombo(pnlOpis);
    parentUnit->bind(&jb, QStringLiteral("ID_PARENT"));
    parentUnit->setList(&dm_.tblJB, QStringLiteral("ID_JB"), QStringLiteral("NAZWA"));
    int row = 0;
    // Each logical column takes two grid columns, label then field: col 0 uses 0 and 1, col 1 uses
    // 2 and 3. A span of 3 from col 0 covers grid columns 1 to 3, the full width. The lambda
    // captures row by reference, so the ++row between calls moves it down a line.
    auto add = [&](const QString& label, QWidget* w, int col = 0, int span = 1) {
        main->addWidget(new QLabel(label, pnlOpis), row, col * 2);
        main->addWidget(w, row, col * 2 + 1, 1, span);
    };
    add(QStringLiteral("Kod:"), edKod);
    add(QStringLiteral("Typ jednostki:"), typ, 1);
    ++row;
    add(QStringLiteral("Skrót:"), lineEdit(jb, "SKROT", pnlOpis));
    add(QStringLiteral("Kod Bestia:"), lineEdit(jb, "KOD_BESTIA", pnlOpis), 1);
    ++row;
    add(QStringLiteral("Nazwa:"), lineEdit(jb, "NAZWA", pnlOpis), 0, 3);
    ++row;
    add(QStringLiteral("REGON:"), lineEdit(jb, "REGON", pnlOpis));
    add(QStringLiteral("REGON (5 cyfr):"), lineEdit(jb, "REGON2", pnlOpis), 1);
    ++row;
    // Five short codes share one line, so they get a layout of their own, placed in the grid like
    // a field with span 3.
    auto* codes = new QHBoxLayout;
    for (const char* f : {"WK", "PK", "GK", "GT", "PT"}) {
        codes->addWidget(new QLabel(QLatin1String(f), pnlOpis));
        codes->addWidget(lineEdit(jb, f, pnlOpis));
    }
    main->addWidget(new QLabel(QStringLiteral("Kody terytorialne:"), pnlOpis), row, 0);
    main->addLayout(codes, row, 1, 1, 3);
    ++row;
    add(QStringLiteral("Utworzona:"), dateEdit(jb, "DPOCZ", pnlOpis));
    add(QStringLiteral("Zlikwidowana:"), dateEdit(jb, "DKON", pnlOpis), 1);
    ++row;
    add(QStringLiteral("Jednostka nadrzędna:"), parentUnit, 0, 3);
    layout->addLayout(main);

    bandAdres = FormBand(QStringLiteral("Informacje adresowe"), jb,
                         {{"Miejscowość:", "MIASTO"}, {"Ulica:", "ULICA"}, {"Kod pocztowy:", "PNA"}, {"Poczta:", "POCZTA"}}, pnlOpis);
    layout->addWidget(bandAdres);
    layout->addWidget(FormBand(QStringLiteral("Bank"), jb, {{"NIP:", "NIP"}, {"Bank:", "BANK"}, {"Konto:", "KONTO"}}, pnlOpis));
    layout->addWidget(FormBand(QStringLiteral("Informacje dodatkowe - kontakt"), jb,
                               {{"Telefon 1:", "TEL1"}, {"Telefon 2:", "TEL2"}, {"Telefon 3:", "TEL3"}, {"Osoba kontaktowa:", "KONTAKT"},
                                {"E-mail:", "EMAIL"}},
                               pnlOpis));
    layout->addWidget(FormBand(QStringLiteral("Informacje dodatkowe - kierownictwo"), jb,
                               {{"Stanowisko kierownika:", "KIEROWNIK_F"}, {"Kierownik:", "KIEROWNIK"},
                                {"Stanowisko księgowego:", "KSIEGOWY_F"}, {"Główny księgowy:", "KSIEGOWY"}},
                               pnlOpis));
    auto* remarks = new ui::CollapsibleBand(QStringLiteral("Uwagi"), pnlOpis);
    auto* memo = new ui::DBMemo(remarks->content());
    memo->bind(&jb, QStringLiteral("UWAGI"));
    memo->setObjectName(QStringLiteral("memUwagi"));
    remarks->contentLayout()->addWidget(memo);
    layout->addWidget(remarks);
    layout->addStretch();
    scroll->setWidget(pnlOpis);
    return scroll;
}

// The grid and the panel below it work on the same current record of tblTypyJB. The grid shows
// t_RODZAJ and t_BUDZET, while the combos are bound to RODZAJ and BUDZET. The edit fields sit on
// pnlTypy, which FormShow disables without the right, leaving the grid usable.
QWidget* TfrmWybJed::buildTypesPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    gridTypy = new ui::DataGrid(&dm_.tblTypyJB, page);
    gridTypy->declareColumns({{QStringLiteral("TYP_JB"), QStringLiteral("Typ"), 6},
                              {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 30},
                              {QStringLiteral("t_RODZAJ"), QStringLiteral("Rodzaj"), 14},
                              {QStringLiteral("t_BUDZET"), QStringLiteral("Budżet"), 14}});
    gridTypy->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(gridTypy, 1);
    pnlTypy = new QWidget(page);
    auto* form = new QFormLayout(pnlTypy);
    data::DataSet& types = dm_.tblTypyJB;
    form->addRow(QStringLiteral("Typ:"), lineEdit(types, "TYP_JB", pnlTypy));
    form->addRow(QStringLiteral("Nazwa:"), lineEdit(types, "NAZWA", pnlTypy));
    auto* rodzaj = new ui::DBLookupCombo(pnlTypy);
    rodzaj->setObjectName(QStringLiteral("lcRodzaj"));
    rodzaj->bind(&types, QStringLiteral("RODZAJ"));
    rodzaj->setList(&dm_.memTypyJ, QStringLiteral("ID_TYP"), QStringLiteral("TYP_J"));
    form->addRow(QStringLiteral("Rodzaj:"), rodzaj);
    auto* budzet = new ui::DBLookupCombo(pnlTypy);
    budzet->setObjectName(QStringLiteral("lcBudzet"));
    budzet->bind(&types, QStringLiteral("BUDZET"));
    budzet->setList(&dm_.memKatJ, QStringLiteral("ID_TYP"), QStringLiteral("TYP_J"));
    form->addRow(QStringLiteral("Kategoria:"), budzet);
    layout->addWidget(pnlTypy);
    return page;
}

// Sets the mode, title and buttons and nothing else, so it may be called repeatedly. The filter of
// the unit list is not touched here; ShowWybJed sets it to match the flag.
void TfrmWybJed::Prepare(int flag)
{
    picker_ = flag == 0;
    setWindowTitle(picker_ ? QStringLiteral("Wybierz jednostkę ...") : QStringLiteral("Słownik jednostek"));
    btnYes->setVisible(picker_);
    btnCancel->setVisible(picker_);
    btnClose->setVisible(!picker_);
    btnGenStd->setVisible(!picker_);
}

// Returns 0 for a closed or empty list, and callers test for that value before acting on a unit.
int TfrmWybJed::CurrentUnitId() const
{
    data::DataSet& jb = dm_.qryJB;
    if (!jb.Active() || jb.IsEmpty()) return 0;
    return jb.FieldByName(QStringLiteral("ID_JB")).AsInteger();
}

void TfrmWybJed::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt sends a show event each time the window is shown again, but data must be opened and
    // rights read once. The flag is set before FormShow runs, so a failed start is not repeated
    // either.
    if (shown_) return;
    shown_ = true;
    ui::RunGuarded(this, [this] { FormShow(); });
}

// Opens the data, fills the header and the band, then applies the rights. The enabling at the end
// depends on the levels read just before it.
void TfrmWybJed::FormShow()
{
    bandZadStd->setExpanded(false);
    // Must be read before Open, which makes the data set active. CanClose uses it to close the
    // list just when this window opened it.
    openedJB_ = !dm_.qryJB.Active();
    dm_.qryJB.Open();
    dm_.qryParams.Open();
    dm_.qryS_JSTWyk.Open();
    showLocalGovernment();
    bandAdres->setExpanded(true);
    PageControl->setCurrentWidget(tsJednostki);
    gridJB->setFocus();
    loadStdBand();
    dm_.tblJB.Open();

    // Missing rights or a database error count as no right, so the window still opens, with the
    // editing concerned switched off. Errors are caught for each code, so one failed reading does
    // not stop the others.
    auto level = [this](const char* code) {
        try {
            return rights_ ? rights_->GetRightLevel(QLatin1String(code)) : core::rlNone;
        } catch (const db::DbError& e) {
            ui::dialogs().error(e.text());
            return core::rlNone;
        }
    };
    // The three codes are tested for exact levels: the unit fields need rlReadWrite, while types
    // and standard tasks need rlYes.
    unitsWritable_ = level("S_JB") == core::rlReadWrite;
    typesWritable_ = level("S_JBtj") == core::rlYes;
    pnlOpis->setEnabled(unitsWritable_);
    edPrzypiszKody->setEnabled(unitsWritable_);
    pnlTypy->setEnabled(typesWritable_);
    bandZadStd->setEnabled(level("S_JBzs") == core::rlYes);
    btnGenStd->setEnabled(bandZadStd->isEnabled());
    // The navigator was set up before the rights were known, and the tab widget sends no signal
    // when the list page was already current, so the update is made by hand.
    pageChanged(PageControl->currentIndex());
}

// Shows the local government's row above the list and moves qryS_JSTWyk to the matching ID_JST.
// Both data sets must be open by then; without a row in qryParams the label is cleared and the
// position is left alone.
void TfrmWybJed::showLocalGovernment()
{
    data::DataSet& p = dm_.qryParams;
    if (!p.Active() || p.IsEmpty()) {
        lblJst->clear();
        return;
    }
    auto v = [&](const char* f) { return p.FieldByName(QLatin1String(f)).AsString().trimmed(); };
    typJst_ = v("TYPJST");
    // One arg call with seven strings replaces all the places in a single pass, so a percent sign
    // followed by a digit in a name is not taken for a place.
    lblJst->setText(QStringLiteral("%1   REGON: %2   Kody: %3 %4 %5 %6 %7")
                        .arg(v("NAZWA"), v("REGON"), v("WK"), v("PK"), v("GK"), v("GT"), v("PT")));
    dm_.qryS_JSTWyk.Locate(QStringLiteral("ID_JST"), p.FieldByName(QStringLiteral("IDJST")).Value());
}

// Points the one navigator at the data set of the visible page, with the editing right that
// belongs to it. On the list page it is hidden but still bound to qryJB, so it does not stay on
// the types after leaving their page.
void TfrmWybJed::pageChanged(int index)
{
    navJB->setVisible(index != PageList);
    const bool types = index == PageTypes;
    navJB->setDataSet(types ? &dm_.tblTypyJB : &dm_.qryJB);
    navJB->setEditingAllowed(types ? typesWritable_ : unitsWritable_);
}

// In the picker a double click equals Tak; in the dictionary it does nothing.
void TfrmWybJed::gridDoubleClicked()
{
    if (picker_) accept();
}

bool TfrmWybJed::eventFilter(QObject* watched, QEvent* event)
{
    return ui::GuardedEvent(this, [&] {
        if (watched == pnlBottom && event->type() == QEvent::MouseButtonDblClick) {
            BottomPanelDoubleClicked();
            // Returning true ends the handling of the double click here; other events go on to the
            // base class.
            return true;
        }
        return QDialog::eventFilter(watched, event);
    });
}

void TfrmWybJed::BottomPanelDoubleClicked()
{
    // Counts 1, 2, 3 and shows the button on the third. The count starts again when Button1Click
    // resets it, not with time.
    if (++bottomClicks_ >= 3) Button1->setVisible(true);
}

// Hides the button before anything else, so each attempt costs three new double clicks, even when
// the user declines or there is no current unit.
void TfrmWybJed::Button1Click()
{
    Button1->setVisible(false);
    bottomClicks_ = 0;
    const int id = CurrentUnitId();
    if (id == 0) return;
    // The code goes into the question so that the user sees which unit would be deleted; the
    // deletion itself goes by id.
    const QString kod = dm_.qryJB.FieldByName(QStringLiteral("KOD_JB")).AsString();
    if (!ui::dialogs().confirmIrreversible(QStringLiteral(" Skasować ") + kod)) return;
    dm_.FullDeleteUnit(id);
}

// Ends the editing session. The result code is not looked at, so pending edits are posted and
// committed whatever its value is. Both data sets are tried even if the first refuses, and after
// any refusal nothing is committed or closed.
bool TfrmWybJed::CanClose(int)
{
    bool ok = true;
    [&] {
        // What is being typed is saved; a refused save keeps the window open.
        for (data::DataSet* ds : {static_cast<data::DataSet*>(&dm_.qryJB), static_cast<data::DataSet*>(&dm_.tblTypyJB)})
            if (ds->Active() && ds->IsEditing() && !ui::runDataAction([&] { ds->Post(); })) ok = false;
        if (!ok) return;
        dm_.DB().commit();
        // Taken while qryJB is still open: after Close, CurrentUnitId would return 0. Posting
        // comes earlier still, so that the id is read from a saved record.
        ResultId = CurrentUnitId();
        if (openedJB_) dm_.qryJB.Close();
        dm_.qryS_JSTWyk.Close();
        dm_.qryParams.Close();
    }();
    return ok;
}

int ShowWybJed(int flag, QWidget* parent)
{
    // Declared before the form and so destroyed after it, which keeps the module held while the
    // window's destructor clears its callback.
    TDtmSlwBHolder hold;
    if (!hold) return 0;
    TdtmSlwB& dm = *dtmSlwB();
    // The picker offers the units of the year's documents (the list's own filter), the dictionary
    // every unit; a picker with nothing to offer says why instead.
    if (flag == 0) {
        // The list is opened for this test just when it was closed, and then closed again.
        // FormShow thus finds it as the caller left it and decides correctly whether CanClose
        // should close it.
        const bool opened = !dm.qryJB.Active();
        if (opened) dm.qryJB.Open();
        const bool none = dm.qryJB.IsEmpty();
        if (opened) dm.qryJB.Close();
        if (none) {
            // Current year 2026 gives the period 01.01.2026 to 31.12.2026. The need is left at
            // Read, so the last of the possible messages speaks of reading rights.
            ui::dialogs().warning(EmptyUnitListMessage(dm.DB(), TUnitPeriod::Year(dm.Main().CurrentYear().toInt())));
            return 0;
        }
    }
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Override cursors form a stack, so one set needs exactly one restore. The flag tells the
    // handler whether that has happened; a second restore could remove a cursor set by someone
    // else.
    bool cursor = true;
    int id = 0;
    try {
        TfrmWybJed form(dm, dm.Rights(), parent);
        form.Prepare(flag);
        // Done before exec, whose show event opens the list if it is still closed, so the
        // dictionary shows every unit from the start.
        if (flag != 0) dm.qryJB.SetFiltered(false);
        QApplication::restoreOverrideCursor();
        cursor = false;
        // CanClose sets ResultId for a rejected window too, so the id is taken over just for
        // Accepted and stays 0 otherwise.
        if (form.exec() == QDialog::Accepted) id = form.ResultId;
    } catch (...) {
        if (cursor) QApplication::restoreOverrideCursor();
        // The list is shared through the module, so the filter has to come back on the failing
        // path as well, before the exception goes on.
        ui::runDataAction([&] { dm.qryJB.SetFiltered(true); });
        throw;
    }
    // The form is already destroyed here. For a picker the filter was never switched off by this
    // function, and the call just confirms it.
    ui::runDataAction([&] { dm.qryJB.SetFiltered(true); });
    return id;
}

}  // namespace tarvo::dictionaries
