/*
 * Builds the modal window for program accounts, their rights, the rights profiles and the function
 * list, over data sets and operations held by a TdtmUzytkownicy. The widgets are bound straight to
 * those data sets, so moving in a grid moves its editors, and scroll hooks reload the dependent
 * rights and button states. Rights and group membership change only inside an edit:
 * BeginRightsEdit locks the pages, lists and closing, a save or discard handler follows, and
 * EndRightsEdit unlocks and reloads. The shared field editing_ tells the hooks, page handlers and
 * save slot which kind of edit is running. ShowUzytkownicy creates the data module first, then the
 * window, and blocks until it closes.
 */
#include "core/admin/frmUzytkownicy.h"

#include "platform/ui/Guarded.h"

#include "core/SqlRoutines.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/EscapeForgets.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvo::core {

namespace {

// Asked before a profile edit begins; a refusal leaves the window exactly as it was, because
// BeginRightsEdit has not run yet.
const QString kEditGroupQuestion =
    QStringLiteral("Edycja uprawnień grupy spowoduje zmianę uprawnień należących do niej użytkowników.\nCzy kontynuować?");
const QString kChangeGroupQuestion = QStringLiteral("Ta operacja spowoduje całkowitą zmianę uprawnień. Czy kontynuować?");

// The parent widget owns the button and the layout only places it, so callers keep the returned
// pointer without deleting it.
QPushButton* button(const QString& text, QWidget* parent, QBoxLayout* layout)
{
    auto* b = new QPushButton(text, parent);
    layout->addWidget(b);
    return b;
}

// The order of the columns matters to callers: styleRightsGrid and the unit grid stretch column 0,
// so NAZWA has to come first there. Callers that pass an empty list give the columns afterwards
// through declareColumns.
ui::DataGrid* grid(data::DataSet* ds, const QStringList& columns, QWidget* parent)
{
    auto* g = new ui::DataGrid(ds, parent);
    g->tableModel()->setColumns(columns);
    g->horizontalHeader()->setStretchLastSection(true);
    g->verticalHeader()->hide();
    return g;
}

// The field name goes through fromLatin1, so it has to be plain ASCII; Polish captions are passed
// elsewhere with fromUtf8.
ui::DBLineEdit* lineEdit(data::DataSet* ds, const char* field, QWidget* parent, bool readOnly = false)
{
    auto* e = new ui::DBLineEdit(parent);
    e->bind(ds, QString::fromLatin1(field));
    e->setReadOnly(readOnly);
    return e;
}

}  // namespace

// The order of the steps matters. The pages are built before the currentChanged signals are
// connected, because QTabWidget emits that signal when its first tab is added, and the handler
// would then run with widgets still missing. FormCreate comes after the building because it
// touches widgets from each page.
TfrmUzytkownicy::TfrmUzytkownicy(TdtmUzytkownicy& dm, QWidget* parent) : ui::GuardedDialog(parent), dm_(dm)
{
    setWindowTitle(QStringLiteral("Użytkownicy programu"));
    auto* root = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    root->addWidget(PageControl);
    // The order of these four calls fixes the page numbers: users 0, rights 1, profiles 2,
    // functions 3. PageControlChanging tests for page 1 by number, so a page inserted before the
    // rights page needs that test changed too.
    buildUsersPage();
    buildRightsPage();
    buildGroupsPage();
    buildMenuPage();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    btnClose = button(QStringLiteral("Zamknij"), this, bottom);
    root->addLayout(bottom);
    ui::connectGuarded(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    ui::connectGuarded(PageControl, &QTabWidget::currentChanged, this, [this](int i) { PageControlChanging(PageControl, i); });
    ui::connectGuarded(RightsPages, &QTabWidget::currentChanged, this, [this](int i) { PageControlChanging(RightsPages, i); });
    // As wide as the screen lets it (the window keeper takes it to the screen's room): the accounts
    // and an account's history read whole side by side.
    resize(1280, 660);
    FormCreate();
    // Escape forgets an account or a profile being typed.
    ui::ForgetTypedOnEscape(this, {&dm_.qryUsers, &dm_.qryUserGrp});
}

// The scroll hooks capture this window, while the data sets belong to the data module, which
// outlives it in ShowUzytkownicy. Clearing them keeps a later scroll from calling into a destroyed
// window.
TfrmUzytkownicy::~TfrmUzytkownicy()
{
    dm_.qryUsers.AfterScroll = nullptr;
    dm_.qryUserGrp.AfterScroll = nullptr;
    dm_.memSSecMenuUser.AfterScroll = nullptr;
}

// The list with its filters and password buttons stands on the left, the account's tabs and the
// delete/block band on the right. The editors and the grid share qryUsers, so they show the same
// current record without any copying between them.
void TfrmUzytkownicy::buildUsersPage()
{
    auto* page = new QWidget(PageControl);
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    DBFind = new QLineEdit(page);
    DBFind->setPlaceholderText(QStringLiteral("Szukaj loginu"));
    DBFind->installEventFilter(this);  // emptied when it gets the focus
    // textEdited comes only from typing, so the clearing done in eventFilter starts no search.
    // Text deleted down to nothing is ignored too, and the list stays on the account found last.
    ui::connectGuarded(DBFind, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (!t.isEmpty()) dm_.FindLogin(t);
    });
    left->addWidget(DBFind);
    GridU = grid(&dm_.qryUsers, {QStringLiteral("USERID"), QStringLiteral("IMIE"), QStringLiteral("NAZWISKO"),
                                 QStringLiteral("POSITION_"), QStringLiteral("CONTACT")},
                 page);
    left->addWidget(GridU);
    auto* hide = new QGroupBox(QStringLiteral("Ukryj konta:"), page);
    // Three boxes over two: in one row the group made the window wider than a 1280 px screen.
    auto* hideLayout = new QGridLayout(hide);
    // The order of the captions is the order of the account states, starting at -1: the box at
    // index i hides state i - 1.
    const char* hideTexts[] = {"przed pierwszym logowaniem", "nieaktywne", "aktywne", "zablokowane po przekroczeniu limitu",
                               "czasowo zablokowane"};
    // The first box (i = 0) stands for state -1 and the last (i = 4) for state 3. In the grid
    // layout i = 3 gives row 1, column 0, and i = 4 gives row 1, column 1.
    for (int i = 0; i < 5; ++i) {
        cbFilter[i] = new QCheckBox(QString::fromUtf8(hideTexts[i]), hide);
        hideLayout->addWidget(cbFilter[i], i / 3, i % 3);
        // Hiding accounts can leave a different one current, or none, so the buttons and combos
        // are worked out again after each toggle.
        ui::connectGuarded(cbFilter[i], &QCheckBox::toggled, this, [this, i](bool on) {
            dm_.SetStateHidden(i - 1, on);
            RefreshAccountState();
        });
    }
    left->addWidget(hide);
    auto* nav = new QHBoxLayout;
    btnNew = button(QStringLiteral("Nowy"), page, nav);
    btnPost = button(QStringLiteral("Zapisz"), page, nav);
    nav->addStretch();
    btnHaslo = button(QStringLiteral("Zmień &hasło ..."), page, nav);
    btnPrint = button(QStringLiteral("&Drukuj hasło ..."), page, nav);
    btnSend = button(QStringLiteral("&Wyślij hasło ..."), page, nav);
    left->addLayout(nav);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    UserPages = new QTabWidget(page);
    auto* account = new QWidget(UserPages);
    auto* af = new QFormLayout(account);
    auto* login = lineEdit(&dm_.qryUsers, "USERID", account);
    login->setObjectName(QStringLiteral("edLogin"));
    af->addRow(QStringLiteral("Login"), login);
    cbState = new QComboBox(account);
    // The state number travels as item data because it differs from the item's index: state -1
    // sits at index 0 and state 3 at index 4. RefreshAccountState finds the item again through the
    // same data.
    for (int state = -1; state <= 3; ++state) cbState->addItem(AccountStateText(state), state);
    // activated is emitted for a choice made by the operator, not for setCurrentIndex, so
    // RefreshAccountState can move the combo without writing a state back. The refresh after the
    // change shows what the record really holds, whatever was picked.
    ui::connectGuarded(cbState, &QComboBox::activated, this, [this](int index) {
        dm_.SetAccountState(cbState->itemData(index).toInt());
        RefreshAccountState();
    });
    af->addRow(QStringLiteral("Stan konta"), cbState);
    auto* failMax = lineEdit(&dm_.qryUsers, "FAIL_MAX", account);
    af->addRow(QStringLiteral("Maksymalna ilość prób logowania"), failMax);
    af->addRow(QStringLiteral("Próby logowania"), lineEdit(&dm_.qryUsers, "FAIL_CNT", account, true));
    auto* next = new ui::DBDateEdit(account);
    next->bind(&dm_.qryUsers, QStringLiteral("NEXT_PASS_CH"));
    af->addRow(QStringLiteral("Kolejna zmiana hasła"), next);
    // The dates the program keeps, shown as every date is and read-only (their fields are).
    const auto keptDate = [&](const char* field, const char* name) {
        // The object name lets the field be found with findChild; the editor itself is owned by
        // the account tab.
        auto* e = new ui::DBDateEdit(account);
        e->setObjectName(QString::fromLatin1(name));
        e->bind(&dm_.qryUsers, QString::fromLatin1(field));
        return e;
    };
    af->addRow(QStringLiteral("Ostatnia zmiana hasła"), keptDate("LAST_PASS_CH", "edLastPassCh"));
    af->addRow(QStringLiteral("Stworzone w dniu"), keptDate("CR_DATE", "edCrDate"));
    af->addRow(QStringLiteral("Ostatnio zmienione w dniu"), keptDate("OP_DATE", "edOpDate"));
    UserPages->addTab(account, QStringLiteral("Dane konta"));
    auto* person = new QWidget(UserPages);
    auto* pf = new QFormLayout(person);
    const std::pair<const char*, const char*> personal[] = {{"Imię", "IMIE"},         {"Nazwisko", "NAZWISKO"},
                                                            {"Telefon1", "TEL1"},     {"Telefon2", "TEL2"},
                                                            {"E-mail", "CONTACT"},    {"Stanowisko", "POSITION_"}};
    for (const auto& [label, field] : personal) pf->addRow(QString::fromUtf8(label), lineEdit(&dm_.qryUsers, field, person));
    // The combo lists units by NAZWA, but the account keeps the unit's ID_JB in ID_JEDN. The unit
    // grid on the rights page compares the same two fields to mark the account's own unit.
    auto* unit = new ui::DBLookupCombo(person);
    unit->setList(&dm_.qryJedn, QStringLiteral("ID_JB"), QStringLiteral("NAZWA"));
    unit->bind(&dm_.qryUsers, QStringLiteral("ID_JEDN"));
    pf->addRow(QStringLiteral("Jednostka"), unit);
    auto* note = new ui::DBMemo(person);
    note->bind(&dm_.qryUsers, QStringLiteral("NOTE"));
    pf->addRow(QStringLiteral("Uwagi"), note);
    UserPages->addTab(person, QStringLiteral("Dane użytkownika"));
    // Starts with no columns because declareColumns sets them next, with captions and widths.
    GridHist = grid(&dm_.qryUsersHist, {}, UserPages);
    GridHist->declareColumns({{QStringLiteral("OPER_DATE"), QStringLiteral("Data zmiany"), 10},
                              {QStringLiteral("C_OPER_TYPE"), QStringLiteral("Rodzaj zmiany"), 15},
                              {QStringLiteral("LAST_VALUE"), QStringLiteral("Poprzednia wartość"), 18},
                              {QStringLiteral("C_OPERATOR"), QStringLiteral("Zmienił"), 9},
                              {QStringLiteral("NOTE"), QStringLiteral("Uwagi"), 8}});
    // Every column at the width of its caption and its values, the remarks taking what the page
    // leaves them, a long one on as many lines as it needs: a state and its note read whole.
    GridHist->stretchField(QStringLiteral("NOTE"));
    GridHist->setWordWrap(true);
    GridHist->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    UserPages->addTab(GridHist, QStringLiteral("Historia zmian"));
    right->addWidget(UserPages);

    pnlDelete = new QGroupBox(QStringLiteral("Usuń / zablokuj użytkownika"), page);
    auto* band = new QVBoxLayout(pnlDelete);
    edNote = new QLineEdit(pnlDelete);
    edNote->setPlaceholderText(QStringLiteral("Uwagi"));
    band->addWidget(edNote);
    auto* bandButtons = new QHBoxLayout;
    BtDeleteUser = button(QStringLiteral("Usuń"), pnlDelete, bandButtons);
    BtBlockUser = button(QStringLiteral("Czasowo zablokuj"), pnlDelete, bandButtons);
    BtCancelB = button(QStringLiteral("Anuluj"), pnlDelete, bandButtons);
    band->addLayout(bandButtons);
    right->addWidget(pnlDelete);
    layout->addLayout(right, 1);
    PageControl->addTab(page, QStringLiteral("Użytkownicy"));

    // The first tab is brought forward because the login is typed there.
    ui::connectGuarded(btnNew, &QPushButton::clicked, this, [this] {
        ui::runDataAction([this] { dm_.qryUsers.Append(); });
        UserPages->setCurrentIndex(0);
    });
    // Without a pending edit there is nothing to post. The list is reloaded only after a
    // successful Post; doing it after a refusal would put the record still being typed at risk.
    ui::connectGuarded(btnPost, &QPushButton::clicked, this, [this] {
        if (!dm_.qryUsers.IsEditing()) return;
        if (ui::runDataAction([this] { dm_.qryUsers.Post(); })) {
            dm_.RefreshUsers();
            RefreshAccountState();
        }
    });
    ui::connectGuarded(btnHaslo, &QPushButton::clicked, this, &TfrmUzytkownicy::btnHasloClick);
    ui::connectGuarded(btnPrint, &QPushButton::clicked, this, &TfrmUzytkownicy::btnPrintClick);
    ui::connectGuarded(btnSend, &QPushButton::clicked, this, &TfrmUzytkownicy::btnSendClick);
    ui::connectGuarded(BtDeleteUser, &QPushButton::clicked, this, &TfrmUzytkownicy::BtDeleteUserClick);
    ui::connectGuarded(BtBlockUser, &QPushButton::clicked, this, &TfrmUzytkownicy::BtBlockUserClick);
    // Cancelling here means emptying the remark; no account is touched.
    ui::connectGuarded(BtCancelB, &QPushButton::clicked, edNote, &QLineEdit::clear);

    // Column titles sort; the pop-up menu shows and hides columns.
    GridU->horizontalHeader()->setSectionsClickable(true);
    // The clicked column is first translated to a field number, since the two numberings need not
    // agree; a negative result means no field stands behind the column. The indicator is set by
    // hand because the sorting is done by the data set and not by the view.
    ui::connectGuarded(GridU->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const int field = GridU->tableModel()->fieldOfColumn(column);
        if (field < 0) return;
        dm_.qryUsers.SortBy(dm_.qryUsers.FieldAt(field).FieldName());
        GridU->horizontalHeader()->setSortIndicatorShown(true);
        GridU->horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
    });
    GridU->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is made afresh for each click, so its ticks match the columns shown at that moment.
    // It can live on the stack because exec blocks until the menu is closed.
    ui::connectGuarded(GridU, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        // The loop runs over the model's columns, and hiding is a property of the view, so a
        // hidden column still gets an item and can be brought back.
        for (int c = 0; c < GridU->tableModel()->columnCount(); ++c) {
            QAction* item = menu.addAction(GridU->tableModel()->headerData(c, Qt::Horizontal).toString());
            item->setObjectName(QStringLiteral("pguItem%1").arg(c));
            item->setCheckable(true);
            item->setChecked(!GridU->isColumnHidden(c));
            ui::connectGuarded(item, &QAction::toggled, this, [this, c](bool on) { GridU->setColumnHidden(c, !on); });
        }
        menu.exec(GridU->viewport()->mapToGlobal(at));
    });
}

// Makes one set of save, discard and edit buttons for a rights grid. Only the edit button carries
// the kind; the save slot is shared by the sets and decides by editing_. Keeping the buttons in
// one panel lets FormCreate hide a set in one go.
TfrmUzytkownicy::TRightsButtons TfrmUzytkownicy::rightsButtons(QWidget* parent, TEditKind kind)
{
    TRightsButtons b;
    b.panel = new QWidget(parent);
    auto* l = new QHBoxLayout(b.panel);
    l->setContentsMargins(0, 0, 0, 0);
    l->addStretch();
    b.save = button(QStringLiteral("Zapisz zmiany"), b.panel, l);
    b.discard = button(QStringLiteral("Porzuć zmiany"), b.panel, l);
    b.edit = button(QStringLiteral("Edytuj uprawnienia"), b.panel, l);
    // Saving and discarding make sense only during an edit, so the set starts in the state that
    // EndRightsEdit later restores.
    b.save->setEnabled(false);
    b.discard->setEnabled(false);
    ui::connectGuarded(b.save, &QPushButton::clicked, this, &TfrmUzytkownicy::BtnSaveUserRightsClick);
    ui::connectGuarded(b.discard, &QPushButton::clicked, this, &TfrmUzytkownicy::BtnDiscardUserRightsClick);
    ui::connectGuarded(b.edit, &QPushButton::clicked, this, [this, kind] { BtnEditUserRightsClick(kind); });
    return b;
}

// Gives a rights grid its fonts, shading and rule for editable cells through two callbacks on its
// model. The callbacks hold plain pointers to the grid, the model and the data set, so the data
// set has to stay alive as long as the grid can be painted.
void TfrmUzytkownicy::styleRightsGrid(ui::DataGrid* g, bool shadeUnitGrouping)
{
    // The function's name takes the width; the ticks keep theirs.
    g->horizontalHeader()->setStretchLastSection(false);
    g->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    data::TableModel* model = g->tableModel();
    data::DataSet* ds = model->dataSet();
    // Cells are painted for many rows, not just the current one, so values are read by row number
    // with ValueAt and the data set's current record is left alone.
    model->cellRole = [this, model, ds, shadeUnitGrouping, g](int row, int column, int role) -> QVariant {
        const int field = model->fieldOfColumn(column);
        if (field < 0) return {};
        const QString name = ds->FieldAt(field).FieldName();
        if (role == Qt::FontRole && name == QLatin1String("NAZWA")) {
            const QString text = ds->ValueAt(row, field).toString();
            QFont font = g->font();
            // The leading spaces of the name carry its level: "Kadry" is bold, a name with one or
            // two spaces stays plain, and one with three or more is italic. Trimming NAZWA while
            // loading would therefore turn the whole list bold.
            if (!text.startsWith(QLatin1Char(' '))) font.setBold(true);
            if (text.startsWith(QStringLiteral("   "))) font.setItalic(true);
            return font;
        }
        // Rows whose TYP is 1 get a grey background in the tick columns while the name column
        // stays plain. The current row takes the darker 0xC0C0C0, so it can still be told from its
        // shaded neighbours.
        if (role == Qt::BackgroundRole && shadeUnitGrouping && name != QLatin1String("NAZWA") &&
            ds->ValueAt(row, ds->FieldByName(QStringLiteral("TYP")).Index()).toInt() == 1)
            return QColor(row == ds->CurrentIndex() ? 0xC0C0C0 : 0xE0E0E0);
        return {};
    };
    // Whether a tick can be changed depends on both the row's TYP_U and the column's field, as
    // RightsCellUsed decides. The row test comes before ValueAt so that a row past the last record
    // is never read. This rule works beside the setEditable switch that BeginRightsEdit and
    // EndRightsEdit turn.
    model->cellEditable = [model, ds](int row, int column) {
        const int field = model->fieldOfColumn(column);
        if (field < 0 || row >= ds->RecordCount()) return false;
        return RightsCellUsed(ds->ValueAt(row, ds->FieldByName(QStringLiteral("TYP_U")).Index()).toInt(), ds->FieldAt(field).FieldName());
    };
}

// Adds two inner tabs, functions at index 0 and units at index 1. UpdateUnitTab hides and leaves
// the unit tab by these numbers, so their order has to stay.
void TfrmUzytkownicy::buildRightsPage()
{
    auto* page = new QWidget(PageControl);
    auto* layout = new QVBoxLayout(page);
    RightsPages = new QTabWidget(page);
    layout->addWidget(RightsPages);

    auto* functions = new QWidget(RightsPages);
    auto* fl = new QVBoxLayout(functions);
    auto* groupBox = new QGroupBox(QStringLiteral("Przynależność do grupy:"), functions);
    auto* gl = new QHBoxLayout(groupBox);
    cbGroup = new QComboBox(groupBox);
    cbGroup->setEnabled(false);
    gl->addWidget(cbGroup, 1);
    BitBtnAcceptGrp = button(QStringLiteral("Zatwierdź zmiany"), groupBox, gl);
    BitBtnCancelGrp = button(QStringLiteral("Porzuć zmiany"), groupBox, gl);
    BitBtnClearGrp = button(QStringLiteral("Usuń wybór"), groupBox, gl);
    BitBtnEditGrp = button(QStringLiteral("Zmień grupę"), groupBox, gl);
    // These three finish a group change, so they wake only in an edit of kind Group; BitBtnEditGrp
    // is the one that starts it.
    for (QPushButton* b : {BitBtnAcceptGrp, BitBtnCancelGrp, BitBtnClearGrp}) b->setEnabled(false);
    fl->addWidget(groupBox);
    GridMenuRights = grid(&dm_.memSSecMenuUser, {QStringLiteral("NAZWA"), QStringLiteral("RIGHTS"), QStringLiteral("READ"),
                                                 QStringLiteral("WRITE")},
                          functions);
    styleRightsGrid(GridMenuRights, true);
    fl->addWidget(GridMenuRights);
    lblUwagiD = new QLabel(functions);
    fl->addWidget(lblUwagiD);
    UserRights = rightsButtons(functions, TEditKind::User);
    fl->addWidget(UserRights.panel);
    RightsPages->addTab(functions, QStringLiteral("Funkcje"));

    auto* units = new QWidget(RightsPages);
    auto* ul = new QVBoxLayout(units);
    GridJBRights = grid(&dm_.memSSecJB, {QStringLiteral("NAZWA"), QStringLiteral("READ"), QStringLiteral("WRITE")}, units);
    GridJBRights->horizontalHeader()->setStretchLastSection(false);
    GridJBRights->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Shows the name of the account's own unit in bold. Other roles and columns are turned away
    // first, so the lookups below run only for the name's font.
    GridJBRights->tableModel()->cellRole = [this](int row, int column, int role) -> QVariant {
        if (role != Qt::FontRole || GridJBRights->tableModel()->fieldOfColumn(column) != dm_.memSSecJB.FieldByName(QStringLiteral("NAZWA")).Index())
            return {};
        // With no current account the value stays null, and the null test below then leaves each
        // unit in the normal font, even one whose ID_JB were null.
        const QVariant own = dm_.qryUsers.Active() && !dm_.qryUsers.IsEmpty() ? dm_.qryUsers.FieldByName(QStringLiteral("ID_JEDN")).Value() : QVariant();
        QFont font = GridJBRights->font();
        font.setBold(!own.isNull() && dm_.memSSecJB.ValueAt(row, dm_.memSSecJB.FieldByName(QStringLiteral("ID_JB")).Index()) == own);
        return font;
    };
    ul->addWidget(GridJBRights);
    auto* shortcuts = new QHBoxLayout;
    BtSelectNone = button(QStringLiteral("Usuń wszystkie uprawnienia"), units, shortcuts);
    BtSelectRead = button(QStringLiteral("Wszystkie tylko do odczytu"), units, shortcuts);
    BtSelectRW = button(QStringLiteral("Wszystkie do odczytu i zapisu"), units, shortcuts);
    ul->addLayout(shortcuts);
    auto* types = new QGroupBox(QStringLiteral("Ustaw wszystkie jednostki danego typu:"), units);
    auto* tl = new QVBoxLayout(types);
    // Ticks set here for a kind of unit reach the unit grid above only when BtSetSelection calls
    // ApplyUnitTypes.
    GridJBTyp = grid(&dm_.memSSecJBTyp, {QStringLiteral("TYP_JB"), QStringLiteral("NAZWA"), QStringLiteral("READ"),
                                         QStringLiteral("WRITE"), QStringLiteral("CHANGE")},
                     types);
    GridJBTyp->setMaximumHeight(140);
    tl->addWidget(GridJBTyp);
    BtSetSelection = button(QStringLiteral("Ustaw uprawnienia"), types, tl);
    ul->addWidget(types);
    UnitRights = rightsButtons(units, TEditKind::Units);
    ul->addWidget(UnitRights.panel);
    RightsPages->addTab(units, QStringLiteral("Jednostki"));
    PageControl->addTab(page, QStringLiteral("Uprawnienia"));

    // The two flags are read and write: (false, false) takes the rights away, (true, false) leaves
    // reading, (true, true) gives both. The buttons work on the grid's data set, and storing the
    // result still takes the save button.
    ui::connectGuarded(BtSelectNone, &QPushButton::clicked, this, [this] { dm_.SetAllUnits(false, false); });
    ui::connectGuarded(BtSelectRead, &QPushButton::clicked, this, [this] { dm_.SetAllUnits(true, false); });
    ui::connectGuarded(BtSelectRW, &QPushButton::clicked, this, [this] { dm_.SetAllUnits(true, true); });
    ui::connectGuarded(BtSetSelection, &QPushButton::clicked, this, [this] { dm_.ApplyUnitTypes(); });
    ui::connectGuarded(BitBtnEditGrp, &QPushButton::clicked, this, &TfrmUzytkownicy::BitBtnEditGrpClick);
    ui::connectGuarded(BitBtnAcceptGrp, &QPushButton::clicked, this, &TfrmUzytkownicy::BitBtnAcceptGrpClick);
    ui::connectGuarded(BitBtnCancelGrp, &QPushButton::clicked, this, &TfrmUzytkownicy::BitBtnCancelGrpClick);
    ui::connectGuarded(BitBtnClearGrp, &QPushButton::clicked, this, &TfrmUzytkownicy::BitBtnClearGrpClick);
}

// The profile list and its two editors share qryUserGrp, while the rights grid shows
// memSSecMenuGrp, refilled by the AfterScroll hook when another profile becomes current.
void TfrmUzytkownicy::buildGroupsPage()
{
    auto* page = new QWidget(PageControl);
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    GridGrp = grid(&dm_.qryUserGrp, {QStringLiteral("USERID"), QStringLiteral("POSITION_")}, page);
    left->addWidget(GridGrp);
    auto* edits = new QFormLayout;
    edits->addRow(QStringLiteral("Grupa"), lineEdit(&dm_.qryUserGrp, "USERID", page));
    edits->addRow(QStringLiteral("Nazwa"), lineEdit(&dm_.qryUserGrp, "POSITION_", page));
    left->addLayout(edits);
    auto* nav = new QHBoxLayout;
    btnNewGrp = button(QStringLiteral("Nowa grupa"), page, nav);
    btnPostGrp = button(QStringLiteral("Zapisz"), page, nav);
    btnDeleteGrp = button(QStringLiteral("Usuń grupę"), page, nav);
    left->addLayout(nav);
    layout->addLayout(left, 2);
    auto* right = new QVBoxLayout;
    GridGrpRights = grid(&dm_.memSSecMenuGrp, {QStringLiteral("NAZWA"), QStringLiteral("RIGHTS"), QStringLiteral("READ"),
                                               QStringLiteral("WRITE")},
                         page);
    styleRightsGrid(GridGrpRights, true);
    right->addWidget(GridGrpRights);
    GroupRights = rightsButtons(page, TEditKind::Profile);
    right->addWidget(GroupRights.panel);
    layout->addLayout(right, 3);
    PageControl->addTab(page, QStringLiteral("Profile uprawnień"));

    ui::connectGuarded(btnNewGrp, &QPushButton::clicked, this, [this] { ui::runDataAction([this] { dm_.qryUserGrp.Append(); }); });
    // Short-circuiting keeps Post from running without a pending edit, and the group combo is
    // refilled only when Post succeeded. The refill is needed because the combo on the rights page
    // holds its own copy of the profile names.
    ui::connectGuarded(btnPostGrp, &QPushButton::clicked, this, [this] {
        if (dm_.qryUserGrp.IsEditing() && ui::runDataAction([this] { dm_.qryUserGrp.Post(); })) fillGroupCombo();
    });
    // The combo is refilled only after a real deletion, so the removed profile cannot be picked
    // for an account any longer.
    ui::connectGuarded(btnDeleteGrp, &QPushButton::clicked, this, [this] {
        if (dm_.DeleteProfile()) fillGroupCombo();
    });
}

// The memo is bound to the same data set as the grid, so it shows the remarks of the function the
// grid stands on.
void TfrmUzytkownicy::buildMenuPage()
{
    auto* page = new QWidget(PageControl);
    auto* layout = new QVBoxLayout(page);
    GridMenu = grid(&dm_.qrySSecMenu, {}, page);
    GridMenu->declareColumns({{QStringLiteral("KOD_POZ"), QStringLiteral("Kod"), 10},
                              {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 40},
                              {QStringLiteral("c_TYP_U"), QStringLiteral("Rodzaj"), 20},
                              {QStringLiteral("c_TYP"), QStringLiteral("Typ"), 18},
                              {QStringLiteral("c_SYSTEM"), QStringLiteral("System"), 8}});
    layout->addWidget(GridMenu);
    layout->addWidget(new QLabel(QStringLiteral("Uwagi do funkcji:"), page));
    memUwagi = new ui::DBMemo(page);
    memUwagi->bind(&dm_.qrySSecMenu, QStringLiteral("UWAGI"));
    memUwagi->setMaximumHeight(90);
    layout->addWidget(memUwagi);
    PageControl->addTab(page, QStringLiteral("Funkcje programu"));
}

// Finishes the window once its widgets exist: hides the commands a viewer may not use, installs
// the scroll hooks and loads the first state. Setting a hook does not run it, so the first
// profile's rights, the group combo and the button states are fetched by direct calls at the end.
void TfrmUzytkownicy::FormCreate()
{
    // The hold is registered once here and then switched on by BeginRightsEdit and off by
    // EndRightsEdit, covering the editors bound to the profile list.
    profilesHold_.Add(dm_.qryUserGrp);
    // Hiding is enough to last for the window's life, because the code that starts and ends edits
    // changes only whether these widgets are enabled, not whether they are visible.
    if (!dm_.CanEdit()) {
        // View only: nothing that changes anything is offered.
        for (QWidget* w : std::initializer_list<QWidget*>{btnNew, btnPost, BtDeleteUser, btnHaslo, UserRights.panel, UnitRights.panel,
                                                          GroupRights.panel, BitBtnEditGrp, BitBtnAcceptGrp, BitBtnCancelGrp,
                                                          BitBtnClearGrp, btnNewGrp, btnPostGrp, btnDeleteGrp, BtSelectNone,
                                                          BtSelectRead, BtSelectRW, BtSetSelection})
            w->hide();
        memUwagi->setReadOnly(true);
    }
    // A setting that cannot be read must not stop the window from opening; the login field then
    // simply accepts letters as typed.
    try {
        if (GetConfNum(*dm_.Context().DB, QStringLiteral("UsrCap")) == 1)
            if (auto* login = findChild<QLineEdit*>(QStringLiteral("edLogin"))) {
                // setText does not emit textEdited, so the handler does not call itself. It does
                // move the cursor to the end, hence the saved position: with "JaN" typed and the
                // cursor after the second letter, the text becomes "JAN" and the cursor stays
                // there.
                ui::connectGuarded(login, &QLineEdit::textEdited, login, [login](const QString& t) {
                    if (t != t.toUpper()) {
                        const int pos = login->cursorPosition();
                        login->setText(t.toUpper());
                        login->setCursorPosition(pos);
                    }
                });
            }
    } catch (const std::exception&) {
    }
    // The data module handles the new account first, because RefreshAccountState reads the button
    // states from it.
    dm_.qryUsers.AfterScroll = [this](data::DataSet&) {
        dm_.AccountScrolled();
        RefreshAccountState();
    };
    // While an edit runs the profile rights are not reloaded, as that would overwrite ticks not
    // yet saved.
    dm_.qryUserGrp.AfterScroll = [this](data::DataSet&) {
        if (editing_ == TEditKind::None) dm_.LoadProfileRights();
    };
    dm_.memSSecMenuUser.AfterScroll = [this](data::DataSet& ds) {
        lblUwagiD->setText(ds.FieldByName(QStringLiteral("UWAGI_D")).AsString().trimmed());
    };
    dm_.LoadProfileRights();
    fillGroupCombo();
    PageControl->setCurrentIndex(0);
    // The unit shortcuts belong to a rights edit.
    for (QWidget* w : std::initializer_list<QWidget*>{BtSelectNone, BtSelectRead, BtSelectRW, BtSetSelection}) w->setEnabled(false);
    RefreshAccountState();
}

// Rebuilds the combo from freshly read profiles. Item 0 means no group and carries a null value,
// which AcceptGroup receives when it is chosen. Clearing loses the selection, so
// RefreshAccountState at the end selects the current account's group again.
void TfrmUzytkownicy::fillGroupCombo()
{
    cbGroup->clear();
    cbGroup->addItem(QStringLiteral("(brak)"), QVariant());
    data::RefreshDataSet(dm_.qryUserGroups, QStringLiteral("ID"));
    for (int i = 0; i < dm_.qryUserGroups.RecordCount(); ++i) {
        auto value = [&](const char* f) {
            return dm_.qryUserGroups.ValueAt(i, dm_.qryUserGroups.FieldByName(QString::fromLatin1(f)).Index());
        };
        // The code is trimmed before joining, so "KSIEG  " and "Księgowość" read "KSIEG -
        // Księgowość". The profile's ID goes along as item data and is what gets compared with the
        // account's GRUPA.
        cbGroup->addItem(value("USERID").toString().trimmed() + QStringLiteral(" - ") + value("POSITION_").toString(), value("ID"));
    }
    RefreshAccountState();
}

// Brings the buttons, captions and combos in line with the current account. It stores nothing
// itself, so it can be called after any action, even one that was refused. An account id of 0
// means there is no current account.
void TfrmUzytkownicy::RefreshAccountState()
{
    const TAccountButtons b = dm_.AccountButtons();
    const bool canEdit = dm_.CanEdit();
    btnPrint->setEnabled(b.printPassword);
    btnSend->setEnabled(b.sendPassword);
    BtDeleteUser->setEnabled(b.deleteUser);
    BtBlockUser->setEnabled(b.blockUser);
    // An empty caption from the data module means the default one; without this the text chosen
    // for a previous account would stay on the button.
    BtBlockUser->setText(b.blockCaption.isEmpty() ? QStringLiteral("Czasowo zablokuj") : b.blockCaption);
    pnlDelete->setTitle(b.band.isEmpty() ? QStringLiteral("Usuń / zablokuj użytkownika") : b.band);
    cbState->setEnabled(canEdit && dm_.CurrentAccountId() != 0);
    if (dm_.CurrentAccountId() != 0)
        cbState->setCurrentIndex(cbState->findData(dm_.qryUsers.FieldByName(QStringLiteral("ISACTIVE")).AsInteger()));
    btnHaslo->setEnabled(canEdit && dm_.CurrentAccountId() != 0);
    // During a group edit the combo holds the operator's choice and must not be set back.
    // Otherwise a null GRUPA selects item 0, and so does a group that is not in the list: findData
    // gives -1 and std::max raises it to 0.
    if (editing_ != TEditKind::Group && dm_.CurrentAccountId() != 0) {
        const QVariant grupa = dm_.qryUsers.FieldByName(QStringLiteral("GRUPA")).Value();
        const int index = grupa.isNull() ? 0 : cbGroup->findData(grupa.toInt());
        cbGroup->setCurrentIndex(std::max(0, index));
    }
}

// The event is passed on after the clearing, so the field still takes the focus normally.
bool TfrmUzytkownicy::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBFind && event->type() == QEvent::FocusIn) DBFind->clear();
    return QDialog::eventFilter(watched, event);
}

// currentChanged arrives after the page has already changed, so a move made during an edit is
// undone here rather than prevented. With an edit begun on page 1, a click on page 2 arrives as
// index 2, differs from the locked 1, and page 1 is put back.
void TfrmUzytkownicy::PageControlChanging(QTabWidget* tabs, int index)
{
    if (editing_ != TEditKind::None) {
        // No page changes until the editing ends.
        const int locked = tabs == PageControl ? lockedPage_ : lockedRightsPage_;
        if (index != locked) {
            // Blocks the signal for the return to the locked page, so this handler is not entered
            // a second time.
            QSignalBlocker block(tabs);
            tabs->setCurrentIndex(locked);
        }
        return;
    }
    // The user's rights are loaded when the rights page is opened, which leaves scrolling through
    // the account list free of that work here.
    if (tabs == PageControl && index == 1) TabUserRightsShow();
}

void TfrmUzytkownicy::TabUserRightsShow()
{
    // Painting is off while the rows are replaced, so a half-filled list is not drawn.
    GridMenuRights->setUpdatesEnabled(false);
    dm_.LoadUserRights();
    GridMenuRights->setUpdatesEnabled(true);
    UpdateUnitTab();
}

// Fits the unit tab to the data module's answer: hidden, shown without the READ column, or shown
// whole. When the tab is hidden the functions tab is selected, so the operator is not left on a
// page that is gone.
void TfrmUzytkownicy::UpdateUnitTab()
{
    const TUnitTab tab = dm_.UnitTab();
    RightsPages->setTabVisible(1, tab != TUnitTab::Hidden);
    GridJBRights->setColumnHidden(GridJBRights->tableModel()->columnOfField(QStringLiteral("READ")), tab == TUnitTab::WithoutRead);
    if (tab == TUnitTab::Hidden) RightsPages->setCurrentIndex(0);
}

// Puts the window into an edit of the given kind. Kind Group opens the combo and its three
// buttons; the other kinds open the rights grids with their save and discard buttons. Whatever is
// switched off here has to be switched on again in EndRightsEdit, or it stays dead after the first
// edit.
void TfrmUzytkownicy::BeginRightsEdit(TEditKind kind)
{
    // Set first, because the scroll hook and the page handlers look at it to know that an edit is
    // running.
    editing_ = kind;
    lockedPage_ = PageControl->currentIndex();
    lockedRightsPage_ = RightsPages->currentIndex();
    // The current account and profile are kept so that EndRightsEdit can return to them after its
    // reload; 0 stands for none.
    rememberedUser_ = dm_.CurrentAccountId();
    rememberedGroup_ = dm_.qryUserGrp.IsEmpty() ? 0 : dm_.qryUserGrp.FieldByName(QStringLiteral("ID")).AsInteger();
    const bool rights = kind != TEditKind::Group;
    for (TRightsButtons* b : {&UserRights, &UnitRights, &GroupRights}) {
        b->save->setEnabled(rights);
        b->discard->setEnabled(rights);
        b->edit->setEnabled(false);
    }
    dm_.SetRightsEditing(rights);
    // The four grids open together whatever the kind. The locked pages keep the operator on the
    // one where the edit began, and the save slot stores only the part named by editing_.
    for (ui::DataGrid* g : {GridMenuRights, GridJBRights, GridJBTyp, GridGrpRights}) g->tableModel()->setEditable(rights);
    for (QPushButton* b : {BitBtnAcceptGrp, BitBtnCancelGrp, BitBtnClearGrp}) b->setEnabled(!rights);
    cbGroup->setEnabled(!rights);
    BitBtnEditGrp->setEnabled(false);
    // The profile list, its editors and its commands wait for the edit to end.
    GridGrp->setEnabled(false);
    profilesHold_.Set(true);
    for (QPushButton* b : {btnNewGrp, btnPostGrp, btnDeleteGrp}) b->setEnabled(false);
    // The rights in the grids belong to the current account, so another one must not be chosen
    // before they are saved or dropped.
    GridU->setEnabled(false);
    btnClose->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{BtSelectNone, BtSelectRead, BtSelectRW, BtSetSelection}) w->setEnabled(rights);
}

// Ends an edit for both outcomes, saved or dropped: it reverses BeginRightsEdit and loads the
// rights again. It therefore has to run after the saving, since ticks not stored by then are lost.
void TfrmUzytkownicy::EndRightsEdit()
{
    // Cleared before the refill below, because RefreshAccountState leaves the group combo alone as
    // long as a group edit is running.
    editing_ = TEditKind::None;
    for (TRightsButtons* b : {&UserRights, &UnitRights, &GroupRights}) {
        b->save->setEnabled(false);
        b->discard->setEnabled(false);
        b->edit->setEnabled(true);
    }
    dm_.SetRightsEditing(false);
    for (ui::DataGrid* g : {GridMenuRights, GridJBRights, GridJBTyp, GridGrpRights}) g->tableModel()->setEditable(false);
    for (QPushButton* b : {BitBtnAcceptGrp, BitBtnCancelGrp, BitBtnClearGrp}) b->setEnabled(false);
    // Outside an edit the grids show the database: the shortcuts that change them are off.
    for (QWidget* w : std::initializer_list<QWidget*>{BtSelectNone, BtSelectRead, BtSelectRW, BtSetSelection}) w->setEnabled(false);
    cbGroup->setEnabled(false);
    BitBtnEditGrp->setEnabled(true);
    GridGrp->setEnabled(true);
    profilesHold_.Set(false);
    for (QPushButton* b : {btnNewGrp, btnPostGrp, btnDeleteGrp}) b->setEnabled(true);
    GridU->setEnabled(true);
    btnClose->setEnabled(true);
    fillGroupCombo();
    // Back to the records the edit began on; a remembered 0 means there was none to find.
    if (rememberedUser_) dm_.qryUsers.Locate(QStringLiteral("ID"), rememberedUser_);
    if (rememberedGroup_) dm_.qryUserGrp.Locate(QStringLiteral("ID"), rememberedGroup_);
    // The rights are loaded by direct calls, since the scroll hooks cannot be relied on when the
    // records found are already the current ones.
    dm_.LoadUserRights();
    dm_.LoadProfileRights();
    UpdateUnitTab();
    RefreshAccountState();
}

// Only a profile edit asks first, because it changes the rights of each user in the group and not
// just one account.
void TfrmUzytkownicy::BtnEditUserRightsClick(TEditKind kind)
{
    if (kind == TEditKind::Profile && !ui::dialogs().confirm(kEditGroupQuestion)) return;
    BeginRightsEdit(kind);
}

// Serves the save buttons of the three sets and stores the part that editing_ names. Any other
// state leaves saved false, so nothing is stored and the edit is not ended.
void TfrmUzytkownicy::BtnSaveUserRightsClick()
{
    bool saved = false;
    switch (editing_) {
    case TEditKind::User: saved = dm_.SaveUserGridRights(); break;
    case TEditKind::Units: saved = dm_.SaveUnitGridRights(); break;
    case TEditKind::Profile: saved = dm_.SaveProfileGridRights(); break;
    default: break;
    }
    if (saved) EndRightsEdit();  // a refusal leaves the grid in editing
}

// Needs no undo of its own, as the reload in EndRightsEdit replaces the unsaved ticks.
void TfrmUzytkownicy::BtnDiscardUserRightsClick() { EndRightsEdit(); }

// The account is tested first, so the question is not asked when there is nobody to move to
// another group.
void TfrmUzytkownicy::BitBtnEditGrpClick()
{
    if (dm_.CurrentAccountId() == 0 || !ui::dialogs().confirm(kChangeGroupQuestion)) return;
    BeginRightsEdit(TEditKind::Group);
}

// Returns to the account the edit began on, since AcceptGroup is given only the group and not the
// account. If none was remembered, the current one is used.
void TfrmUzytkownicy::BitBtnAcceptGrpClick()
{
    const int account = dm_.CurrentAccountId();
    dm_.qryUsers.Locate(QStringLiteral("ID"), rememberedUser_ ? rememberedUser_ : account);
    // The combo still holds the operator's choice here, even if Locate scrolled, because
    // RefreshAccountState skips it while editing_ is Group. "(brak)" passes a null value.
    dm_.AcceptGroup(cbGroup->currentData());
    EndRightsEdit();
}

void TfrmUzytkownicy::BitBtnCancelGrpClick() { EndRightsEdit(); }

// Takes the account out of its group without looking at the combo, and ends the edit at once.
void TfrmUzytkownicy::BitBtnClearGrpClick()
{
    dm_.ClearGroup();
    EndRightsEdit();
}

// The remark is handed over and then emptied whatever the outcome, so it cannot slip into an
// action on the next account.
void TfrmUzytkownicy::BtDeleteUserClick()
{
    dm_.DeleteUser(edNote->text());
    edNote->clear();
    RefreshAccountState();
}

// The same button can carry another caption from the data module, so the refresh afterwards also
// renews its text.
void TfrmUzytkownicy::BtBlockUserClick()
{
    dm_.BlockUser(edNote->text());
    edNote->clear();
    RefreshAccountState();
}

// The refresh lets the data module decide again which password buttons apply to the account.
void TfrmUzytkownicy::btnHasloClick()
{
    dm_.ChangePassword();
    RefreshAccountState();
}

void TfrmUzytkownicy::btnPrintClick() { dm_.PrintPassword(this); }

void TfrmUzytkownicy::btnSendClick() { dm_.SendPassword(); }

// The disabled close button covers only one way out; this also holds the dialog open for Escape
// and the title bar. The edit is tested first, so the data module's Close is not called while one
// is running.
bool TfrmUzytkownicy::CanClose(int)
{
    if (editing_ != TEditKind::None) return false;  // closing waits for the editing to end
    return dm_.Close();                             // false: the signed-in user lost the operators right
}

// Runs the window modally and returns when it is closed. If the data module cannot be created, the
// operator sees the reason and no window appears.
void ShowUzytkownicy(const TUzytkownicyContext& ctx, QWidget* parent)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<TdtmUzytkownicy> dm;
    try {
        dm = std::make_unique<TdtmUzytkownicy>(ctx);
    } catch (const std::exception& e) {
        // The hourglass is taken off before the message, so the operator does not answer it under
        // a waiting cursor.
        QApplication::restoreOverrideCursor();
        ui::dialogs().error(QStringLiteral("Niepowodzenie przy otwieraniu tabel bazy danych. [dtmUzytkownicy]\n") +
                            QString::fromUtf8(e.what()));
        return;
    }
    // Declared after the data module and so destroyed before it, which lets the window's
    // destructor clear its hooks on data sets that still exist.
    TfrmUzytkownicy frm(*dm, parent);
    QApplication::restoreOverrideCursor();
    frm.exec();
}

}  // namespace tarvo::core
