/*
 * Builds a window of three tabs over the datasets of one TdtmFundStrukt and opens it on command.
 * ShowFundStrukt creates the module, then the window, and runs it modally; the first show reads
 * the user's right and sets the starting state. From then on the datasets drive the window: a
 * scroll or a change of item state calls an apply method, which enables editors and delete buttons
 * by what the module answers. Typing goes through bound widgets straight into the datasets, and a
 * row in edit is posted on a tab change and on closing. The module must outlive the window, whose
 * destructor takes its callbacks off it again.
 */
#include "multiyear/eufunds/frmFundStrukt.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/dmMain.h"
#include "core/signin/Rights.h"
#include "multiyear/eufunds/dtmFundStrukt.h"
#include "platform/db/DbError.h"
#include "platform/ui/CellColourDelegate.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/NavigatorBar.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QCursor>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

namespace tarvo::multiyear {

namespace {

// Shown for both failures in ShowFundStrukt: no main module to work with, and a module that throws
// while it is built.
const QString kOpenFailed = QStringLiteral("Niepowodzenie przy otwieraniu tabel bazy danych. [dtmFundStrukt]");

// The packed value holds red in bits 16 to 23, green in bits 8 to 15 and blue in the low byte, so
// 0xFF8000 becomes QColor(255, 128, 0).
QColor colourOf(TRowColour c)
{
    const unsigned rgb = RgbOf(c);
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

// Bold, background and text colour of a styled row, as item roles.
QVariant styleRole(const TKlasUERowStyle& s, int role, const QFont& base)
{
    // The bold font is a copy of the caller's, so family and size stay the window's own. A role
    // for which the style has nothing special ends in the empty variant at the bottom.
    if (role == Qt::FontRole && s.bold) {
        QFont f = base;
        f.setBold(true);
        return f;
    }
    // Normal stands for "no colour of its own": it is tested before colourOf, so such a row never
    // gets an explicit colour.
    if (role == Qt::BackgroundRole && s.background != TRowColour::Normal) return colourOf(s.background);
    if (role == Qt::ForegroundRole && s.foreground != TRowColour::Normal) return colourOf(s.foreground);
    return {};
}

// Moving and editing sit in two separate bars because showEvent hides the editing one from a user
// without the right, while moving stays possible for everyone.
ui::NavigatorBar* movingNavigator(data::DataSet& d, QWidget* parent, const char* name)
{
    auto* nav = new ui::NavigatorBar(parent);
    nav->setObjectName(QLatin1String(name));
    nav->setDataSet(&d);
    nav->setButtonsVisible({ui::NavButton::First, ui::NavButton::Prior, ui::NavButton::Next, ui::NavButton::Last});
    return nav;
}

// There is no delete button among these on purpose of the layout: a row is deleted through "Usuń",
// whose handlers check for an empty list first and, for items and categories, ask a question.
ui::NavigatorBar* editingNavigator(data::DataSet& d, QWidget* parent, const char* name)
{
    auto* nav = new ui::NavigatorBar(parent);
    nav->setObjectName(QLatin1String(name));
    nav->setDataSet(&d);
    nav->setButtonsVisible({ui::NavButton::Insert, ui::NavButton::Edit, ui::NavButton::Post, ui::NavButton::Cancel});
    return nav;
}

// The parent widget owns the editor, so the returned pointer is only borrowed. Field and object
// names are read as Latin-1, which holds for the plain ASCII names passed here.
ui::DBLineEdit* lineEdit(data::DataSet& d, const char* field, QWidget* parent, const char* name)
{
    auto* e = new ui::DBLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->bind(&d, QLatin1String(field));
    return e;
}

ui::DBDateEdit* dateEdit(data::DataSet& d, const char* field, QWidget* parent, const char* name)
{
    auto* e = new ui::DBDateEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->bind(&d, QLatin1String(field));
    return e;
}

ui::DBMemo* memo(data::DataSet& d, const char* field, QWidget* parent, const char* name)
{
    auto* e = new ui::DBMemo(parent);
    e->setObjectName(QLatin1String(name));
    e->bind(&d, QLatin1String(field));
    // The cap keeps a multi-line field from taking the height that the grid above is meant to get
    // through its stretch factor.
    e->setMaximumHeight(60);
    return e;
}

QPushButton* button(const QString& text, QWidget* parent, const char* name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QLabel* usedLabel(const QString& text, QWidget* parent, const char* name)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setStyleSheet(QStringLiteral("color: red;"));
    // Its place stays when it hides, so that the buttons before it keep theirs.
    QSizePolicy keep = l->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    l->setSizePolicy(keep);
    // Hidden until an apply method finds the current row in use.
    l->setVisible(false);
    return l;
}

// The list part every tab has: the grid, the moving and the editing navigator, "Usuń" and the
// label of a row in use.
struct TListPart {
    // These are borrowed pointers. The page given to listPart owns the widgets, and each tab
    // builder copies the pointers into the window's members.
    ui::DataGrid* grid;
    ui::NavigatorBar* moving;
    ui::NavigatorBar* editing;
    QPushButton* usun;
    QLabel* used;
};

// The name is built into each object name: "Poziomy" gives gridPoziomy, navPoziomy,
// navPoziomyEdit, btnUsunPoziomy and lblPoziomyUzyte. Some members are spelled differently
// (btnUsunPoziom, lblPoziomUzyty), so a lookup by object name must use the spelling built here.
TListPart listPart(data::DataSet& d, QWidget* page, QVBoxLayout* layout, const QString& name, const QList<data::TableModel::Column>& columns,
                   const QString& usedText, int stretch)
{
    const QByteArray n = name.toLatin1();
    TListPart p;
    p.grid = new ui::DataGrid(&d, page);
    p.grid->setObjectName(QStringLiteral("grid") + name);
    p.grid->declareColumns(columns);
    layout->addWidget(p.grid, stretch);
    auto* navs = new QHBoxLayout;
    // The joined byte array is a temporary that lives to the end of this statement. That is
    // enough, since the helper turns the name into a QString before it returns.
    p.moving = movingNavigator(d, page, ("nav" + n).constData());
    p.editing = editingNavigator(d, page, ("nav" + n + "Edit").constData());
    p.usun = button(QStringLiteral("Usuń"), page, ("btnUsun" + n).constData());
    p.used = usedLabel(usedText, page, ("lbl" + n + "Uzyte").constData());
    navs->addWidget(p.moving);
    navs->addWidget(p.editing);
    navs->addWidget(p.usun);
    navs->addWidget(p.used);
    navs->addStretch();
    layout->addLayout(navs);
    return p;
}

}  // namespace

// Widgets are built first and callbacks set last, because the callbacks reach for the pages and
// editors. Until the first show writable_ is false, so a module that asks earlier is told the tree
// is read only.
TfrmFundStrukt::TfrmFundStrukt(TdtmFundStrukt& dm, core::TRights* rights, QWidget* parent)
    : ui::GuardedDialog(parent), dm_(dm), rights_(rights)
{
    setObjectName(QStringLiteral("frmFundStrukt"));
    setWindowTitle(QStringLiteral("Fundusze strukturalne"));
    resize(900, 700);
    auto* root = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    tsKlasUE = buildTreeTab();
    tsPoziomy = buildLevelsTab();
    tsKategorie = buildCategoriesTab();
    PageControl->addTab(tsKlasUE, QStringLiteral("Klasyfikacja programów operacyjnych"));
    PageControl->addTab(tsPoziomy, QStringLiteral("Poziomy klasyfikacji"));
    PageControl->addTab(tsKategorie, QStringLiteral("Kategorie interwencji"));
    root->addWidget(PageControl, 1);
    btnZamknij = button(QStringLiteral("&Zamknij"), this, "btnZamknij");
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnZamknij);
    root->addLayout(bottom);
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { reject(); });
    // Connected after the tabs are added: adding the first page to an empty tab widget changes its
    // current index, and tabChanged would then refresh the lists during construction.
    ui::connectGuarded(PageControl, &QTabWidget::currentChanged, this, [this](int index) { tabChanged(index); });

    // The module asks at the moment it needs the answer instead of keeping a copy, so the answers
    // follow each tab change and the right read later in showEvent.
    dm_.TreeTabShown = [this] { return PageControl->currentWidget() == tsKlasUE; };
    dm_.TreeWritable = [this] { return writable_; };
    dm_.ItemStateChanged = [this] { applyItemState(); };
    dm_.qryPoziomy.AfterScroll = [this](data::DataSet&) { applyLevelState(); };
    dm_.qryKategorieUE.AfterScroll = [this](data::DataSet&) { applyCategoryState(); };
}

// The callbacks capture this window, and the module lives on after it. One left in place would run
// on a destroyed window at the dataset's next scroll.
TfrmFundStrukt::~TfrmFundStrukt()
{
    dm_.TreeTabShown = nullptr;
    dm_.TreeWritable = nullptr;
    dm_.ItemStateChanged = nullptr;
    dm_.qryPoziomy.AfterScroll = nullptr;
    dm_.qryKategorieUE.AfterScroll = nullptr;
}

// The grid and the editors under it are bound to the same dataset, so moving in the grid changes
// what the editors show. The voivodeship list is the exception: it shows a table in memory, and
// clicks on it are handed to the module.
QWidget* TfrmFundStrukt::buildTreeTab()
{
    data::DataSet& d = dm_.qryKlasUE;
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    const TListPart list = listPart(d, page, layout, QStringLiteral("KlasUE"),
                                    {{QStringLiteral("KOD"), QStringLiteral("Kod"), 14},
                                     {QStringLiteral("C_NAZWA"), QStringLiteral("Nazwa"), 60},
                                     {QStringLiteral("LU_POZ_KOD"), QStringLiteral("Poziom"), 16}},
                                    kKlasUEUsed, 3);
    gridKlasUE = list.grid;
    navKlasUE = list.moving;
    navKlasUEEdit = list.editing;
    btnUsunKlasUE = list.usun;
    lblKlasUEUzyta = list.used;
    gridKlasUE->tableModel()->cellRole = [this](int row, int, int role) -> QVariant {
        // The model asks for many roles per cell, so the others leave here before the module has
        // to work out a row style.
        if (role != Qt::FontRole && role != Qt::BackgroundRole && role != Qt::ForegroundRole) return {};
        return styleRole(dm_.TreeRowStyle(row, row == dm_.qryKlasUE.CurrentIndex()), role, font());
    };
    ui::KeepCellColoursWhenSelected(gridKlasUE);

    auto* form = new QFormLayout;
    edKod = lineEdit(d, "KOD", page, "edKod");
    edNazwa = lineEdit(d, "NAZWA", page, "edNazwa");
    cbParent = new ui::DBLookupCombo(page);
    cbParent->setObjectName(QStringLiteral("cbParent"));
    // The item's ID_PARENT holds the ID_KLAS_UE of its parent. The choices come from a dataset of
    // their own, not from the one behind the grid, so looking up a parent does not move the tree's
    // current row.
    cbParent->bind(&d, QStringLiteral("ID_PARENT"));
    cbParent->setList(&dm_.qryKlasUEParents, QStringLiteral("ID_KLAS_UE"), QStringLiteral("KOD"));
    // The parent's code with its name, and under which item it stands, open and closed: "3  Pomoc
    // techniczna" recurs under many programmes.
    cbParent->setListColumns({QStringLiteral("KOD"), QStringLiteral("C_NALEZY_DO"), QStringLiteral("NAZWA")}, 600,
                             QStringLiteral("C_KOD_NAZWA_GDZIE"));
    // The size hint now follows the 20 characters set below and not the longest entry, so a long
    // programme name cannot force the window wider.
    cbParent->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbParent->setMinimumContentsLength(20);
    lblParent = new QLabel(QStringLiteral("Należy do:"), page);
    form->addRow(QStringLiteral("Kod:"), edKod);
    form->addRow(QStringLiteral("Nazwa:"), edNazwa);
    form->addRow(lblParent, cbParent);

    auto* woj = new QHBoxLayout;
    GridKlasUEWoj = new ui::DataGrid(&dm_.memKlasUEWoj, page);
    GridKlasUEWoj->setObjectName(QStringLiteral("GridKlasUEWoj"));
    GridKlasUEWoj->declareColumns({{QStringLiteral("CHECKED"), QString(), 3}, {QStringLiteral("NAZWA"), QStringLiteral("Województwo"), 30}});
    // Cells cannot be typed into. A tick changes only through the click handler below, which
    // passes the row to the module.
    GridKlasUEWoj->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridKlasUEWoj->setMaximumHeight(110);
    GridKlasUEWoj->horizontalHeader()->hide();
    GridKlasUEWoj->verticalHeader()->hide();
    GridKlasUEWoj->horizontalHeader()->setStretchLastSection(true);
    GridKlasUEWoj->tableModel()->cellRole = [this](int row, int column, int role) -> QVariant {
        // Without this the cell would show the boolean as text beside its check box.
        if (column == 0 && role == Qt::DisplayRole) return QString();
        if (column == 0 && role == Qt::CheckStateRole) {
            // Read by row number and not from the current record, since painting covers all
            // visible rows.
            const bool on = dm_.memKlasUEWoj.ValueAt(row, dm_.memKlasUEWoj.FieldByName("CHECKED").Index()).toBool();
            return on ? Qt::Checked : Qt::Unchecked;
        }
        if (role == Qt::ForegroundRole) return palette().color(QPalette::WindowText);
        if (role == Qt::BackgroundRole) return palette().color(QPalette::Button);
        return {};
    };
    ui::connectGuarded(GridKlasUEWoj, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // Only the tick column counts; a click on the name does nothing here. The grid is disabled
        // for a root and for a user without the right, see applyItemState.
        if (index.column() != 0 || !GridKlasUEWoj->isEnabled()) return;
        dm_.ClickWojewodztwo(index.row());
    });
    BtApplyWojToChildren = button(QStringLiteral("Jak wyżej"), page, "BtApplyWojToChildren");
    ui::connectGuarded(BtApplyWojToChildren, &QPushButton::clicked, this, [this] { dm_.ApplyParentWojewodztwa(); });
    woj->addWidget(GridKlasUEWoj, 1);
    woj->addWidget(BtApplyWojToChildren, 0, Qt::AlignTop);
    form->addRow(QStringLiteral("Województwa:"), woj);

    cbPoziom = new ui::DBLookupCombo(page);
    cbPoziom->setObjectName(QStringLiteral("cbPoziom"));
    cbPoziom->bind(&d, QStringLiteral("ID_POZIOM"));
    // The choices are the very dataset that the levels tab edits, so a level posted there is one
    // offered here.
    cbPoziom->setList(&dm_.qryPoziomy, QStringLiteral("ID_POZIOM"), QStringLiteral("KOD"));
    form->addRow(QStringLiteral("Poziom klasyfikacji:"), cbPoziom);
    auto* dates = new QHBoxLayout;
    edDataOd = dateEdit(d, "DATA_OD", page, "edDataOd");
    edDataDo = dateEdit(d, "DATA_DO", page, "edDataDo");
    dates->addWidget(edDataOd);
    dates->addWidget(new QLabel(QStringLiteral("Data do:"), page));
    dates->addWidget(edDataDo);
    dates->addStretch();
    form->addRow(QStringLiteral("Data od:"), dates);
    edOpis = memo(d, "OPIS", page, "edOpis");
    form->addRow(QStringLiteral("Opis:"), edOpis);
    layout->addLayout(form);
    lblLastModify = new QLabel(page);
    lblLastModify->setObjectName(QStringLiteral("lblLastModify"));
    layout->addWidget(lblLastModify);
    ui::connectGuarded(btnUsunKlasUE, &QPushButton::clicked, this, [this] { deleteItem(); });
    return page;
}

// The plainest tab: two columns and two editors, with no row colours, so no cellRole is set on its
// grid.
QWidget* TfrmFundStrukt::buildLevelsTab()
{
    data::DataSet& d = dm_.qryPoziomy;
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    const TListPart list = listPart(d, page, layout, QStringLiteral("Poziomy"),
                                    {{QStringLiteral("KOD"), QStringLiteral("Kod"), 16}, {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 60}},
                                    kPoziomUsed, 1);
    gridPoziomy = list.grid;
    navPoziomy = list.moving;
    navPoziomyEdit = list.editing;
    btnUsunPoziom = list.usun;
    lblPoziomUzyty = list.used;
    gridPoziomy->horizontalHeader()->setStretchLastSection(true);
    auto* form = new QFormLayout;
    edPozKod = lineEdit(d, "KOD", page, "edPozKod");
    edPozNazwa = lineEdit(d, "NAZWA", page, "edPozNazwa");
    form->addRow(QStringLiteral("Kod:"), edPozKod);
    form->addRow(QStringLiteral("Nazwa:"), edPozNazwa);
    layout->addLayout(form);
    ui::connectGuarded(btnUsunPoziom, &QPushButton::clicked, this, [this] { deleteLevel(); });
    return page;
}

QWidget* TfrmFundStrukt::buildCategoriesTab()
{
    data::DataSet& d = dm_.qryKategorieUE;
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    const TListPart list = listPart(d, page, layout, QStringLiteral("Kategorie"),
                                    {{QStringLiteral("KOD"), QStringLiteral("Kod"), 16}, {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 60}},
                                    kKategoriaUsed, 1);
    gridKategorie = list.grid;
    navKategorie = list.moving;
    navKategorieEdit = list.editing;
    btnUsunKategoria = list.usun;
    lblKategoriaUzyta = list.used;
    gridKategorie->horizontalHeader()->setStretchLastSection(true);
    gridKategorie->tableModel()->cellRole = [this](int row, int, int role) -> QVariant {
        // Only the background is taken from the row's style. Bold and text colour, which styleRole
        // could also give, are not asked for on this tab.
        if (role != Qt::BackgroundRole) return {};
        return styleRole(dm_.KategoriaRowStyle(row, row == dm_.qryKategorieUE.CurrentIndex()), role, font());
    };
    ui::KeepCellColoursWhenSelected(gridKategorie);
    auto* form = new QFormLayout;
    edKatKod = lineEdit(d, "KOD", page, "edKatKod");
    edKatNazwa = lineEdit(d, "NAZWA", page, "edKatNazwa");
    edKatOpis = memo(d, "OPIS", page, "edKatOpis");
    edKatDataOd = dateEdit(d, "DATA_OD", page, "edKatDataOd");
    edKatDataDo = dateEdit(d, "DATA_DO", page, "edKatDataDo");
    form->addRow(QStringLiteral("Kod:"), edKatKod);
    form->addRow(QStringLiteral("Nazwa:"), edKatNazwa);
    form->addRow(QStringLiteral("Opis:"), edKatOpis);
    form->addRow(QStringLiteral("Data od:"), edKatDataOd);
    form->addRow(QStringLiteral("Data do:"), edKatDataDo);
    layout->addLayout(form);
    ui::connectGuarded(btnUsunKategoria, &QPushButton::clicked, this, [this] { deleteCategory(); });
    return page;
}

// The right and the starting state are worked out once. A later show event, such as the one on
// restoring a minimised window, must not send the user back to the first tab and the first row.
void TfrmFundStrukt::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    ui::RunGuarded(this, [this] {
        try {
            // Only full read and write access opens the editors. A missing rights object counts as
            // no right, and a failed read is reported and then treated the same way.
            writable_ = rights_ && rights_->GetRightLevel(QStringLiteral("S_UE")) == core::rlReadWrite;
        } catch (const db::DbError& e) {
            ui::dialogs().error(e.text());
            writable_ = false;
        }
        // This sets the tree's editors by the right alone; applyItemState, called further down,
        // narrows them by the current item.
        for (QWidget* w : std::initializer_list<QWidget*>{edKod, edNazwa, cbParent, GridKlasUEWoj, BtApplyWojToChildren, cbPoziom, edDataOd,
                                                          edDataDo, edOpis, edPozKod, edPozNazwa, edKatKod, edKatNazwa, edKatOpis,
                                                          edKatDataOd, edKatDataDo})
            w->setEnabled(writable_);
        for (QWidget* w : std::initializer_list<QWidget*>{navKlasUEEdit, navPoziomyEdit, navKategorieEdit, btnUsunKlasUE, btnUsunPoziom,
                                                          btnUsunKategoria})
            w->setVisible(writable_);
        for (ui::NavigatorBar* n : {navKlasUEEdit, navPoziomyEdit, navKategorieEdit}) n->setEditingAllowed(writable_);
        // Without the right the dictionaries are only looked at: no field, list or grid changes a row.
        for (data::DataSet* d : std::initializer_list<data::DataSet*>{&dm_.qryKlasUE, &dm_.qryPoziomy, &dm_.qryKategorieUE})
            readOnly_.Add(*d);
        readOnly_.Set(!writable_);
        // The scrolls this may cause reach applyLevelState and applyCategoryState, which ignore
        // them while their tabs are not showing.
        dm_.qryKlasUE.First();
        dm_.qryPoziomy.First();
        dm_.qryKategorieUE.First();
        PageControl->setCurrentWidget(tsKlasUE);
        applyItemState();
        // With the tree tab in front this call and the next return at once. The levels and
        // categories get their state from tabChanged when their tab is opened.
        applyLevelState();
        applyCategoryState();
        sizeColumns();
    });
}

void TfrmFundStrukt::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    sizeColumns();
}

// Column 1, the name, gets what is left after 250 pixels for the others, but at least 120. A
// viewport of 880 gives 630; one of 300 would give 50 and so gets 120.
void TfrmFundStrukt::sizeColumns()
{
    // A resize may arrive before buildTreeTab has made the grid.
    if (!gridKlasUE) return;
    gridKlasUE->setColumnWidth(1, std::max(120, gridKlasUE->viewport()->width() - 250));
}

// The rows in edit are posted in turn, whatever the result code says. The first refusal ends the
// loop, so datasets after it stay in edit untouched.
bool TfrmFundStrukt::CanClose(int)
{
    for (data::DataSet* d : std::initializer_list<data::DataSet*>{&dm_.qryKlasUE, &dm_.qryPoziomy, &dm_.qryKategorieUE})
        if (d->Active() && d->IsEditing() && !ui::runDataAction([d] { d->Post(); })) return false;
    return true;
}

// An item with children but no EU projects, for example, keeps its code and name editable while
// its parent is locked, "Usuń" is disabled and the "in use" label stays hidden.
void TfrmFundStrukt::applyItemState()
{
    const TdtmFundStrukt::TItemState& s = dm_.ItemState();
    // A root is read only; an item with children keeps its parent.
    const bool open = writable_ && !s.root;
    for (QWidget* w : std::initializer_list<QWidget*>{edKod, edNazwa, cbPoziom, edDataOd, edDataDo, edOpis, GridKlasUEWoj})
        w->setEnabled(open);
    cbParent->setEnabled(open && !s.hasChildren);
    // The right is not tested here because showEvent has already hidden the button from a user
    // without it.
    btnUsunKlasUE->setEnabled(!s.hasChildren && !s.usedInEu && !dm_.qryKlasUE.IsEmpty());
    lblKlasUEUzyta->setVisible(s.usedInEu);
    lblLastModify->setText(dm_.LastModified());
}

// PoziomUsed is asked only while the levels are in front. Scrolls skipped meanwhile do no harm,
// since tabChanged calls this again when the tab is opened.
void TfrmFundStrukt::applyLevelState()
{
    if (PageControl->currentWidget() != tsPoziomy) return;
    const bool used = dm_.PoziomUsed();
    lblPoziomUzyty->setVisible(used);
    btnUsunPoziom->setEnabled(!used && !dm_.qryPoziomy.IsEmpty());
}

// Works for the categories as applyLevelState does for the levels, and relies on the same later
// call from tabChanged.
void TfrmFundStrukt::applyCategoryState()
{
    if (PageControl->currentWidget() != tsKategorie) return;
    const bool used = dm_.KategoriaUsed();
    lblKategoriaUzyta->setVisible(used);
    btnUsunKategoria->setEnabled(!used && !dm_.qryKategorieUE.IsEmpty());
}

// The signal comes when the new tab is already in front, so a row still in edit on the tab just
// left is posted here.
void TfrmFundStrukt::tabChanged(int)
{
    // Each tab shows its list as it stands now, from the first row.
    for (data::DataSet* d : std::initializer_list<data::DataSet*>{&dm_.qryKlasUE, &dm_.qryPoziomy, &dm_.qryKategorieUE}) {
        // A refused post leaves this dataset in edit and skips its refresh, which would otherwise
        // discard what was typed. The other datasets are still refreshed.
        if (d->IsEditing() && !ui::runDataAction([d] { d->Post(); })) continue;
        data::RefreshDataSet(*d);
        d->First();
    }
    // At most one of these two calls does anything, the one whose tab is in front. The tree's
    // state arrives through the module's ItemStateChanged.
    applyLevelState();
    applyCategoryState();
}

// The list is checked before the question is asked, so an empty list raises no dialog; a "no"
// leaves the row as it is.
void TfrmFundStrukt::deleteItem()
{
    if (dm_.qryKlasUE.IsEmpty() || !ui::dialogs().confirmIrreversible(kKlasUEDeleteQuestion)) return;
    ui::runDataAction([this] { dm_.qryKlasUE.Delete(); });
}

// A level is deleted without a question. Its button is enabled only for a level that PoziomUsed
// does not report as used.
void TfrmFundStrukt::deleteLevel()
{
    if (dm_.qryPoziomy.IsEmpty()) return;
    ui::runDataAction([this] { dm_.qryPoziomy.Delete(); });
    // Another row may now be current, so the label and the button are worked out anew, also after
    // a refused delete.
    applyLevelState();
}

void TfrmFundStrukt::deleteCategory()
{
    // Categories share the wording of the question with the tree's items.
    if (dm_.qryKategorieUE.IsEmpty() || !ui::dialogs().confirmIrreversible(kKlasUEDeleteQuestion)) return;
    ui::runDataAction([this] { dm_.qryKategorieUE.Delete(); });
    applyCategoryState();
}

void ShowFundStrukt(const TFundStruktContext& context, QWidget* parent)
{
    // Both an unset function and one that returns null end in the error below, before any module
    // is built.
    core::TdtmMain* main = context.main ? context.main() : nullptr;
    if (!main) {
        ui::dialogs().error(kOpenFailed);
        return;
    }
    ui::WaitCursor wait;
    std::unique_ptr<TdtmFundStrukt> dm;
    try {
        dm = std::make_unique<TdtmFundStrukt>(*main);
    } catch (const std::exception&) {
        // The hourglass goes before the message, so the user answers it with a normal pointer. The
        // rollback ends whatever transaction the failed start may have left open on the shared
        // connection.
        wait.restore();
        main->DB.rollback();
        ui::dialogs().error(kOpenFailed);
        return;
    }
    // A null rights object is accepted here: the window then opens read only.
    auto form = std::make_unique<TfrmFundStrukt>(*dm, context.rights ? context.rights() : nullptr, parent);
    // Must come before exec, which returns only when the window closes; otherwise the hourglass
    // would stay for the whole session.
    wait.restore();
    form->exec();
    form.reset();  // the window goes before its module
    dm.reset();
}

// The context moves into the registered closure and lives as long as it does. Its functions and
// the active window are asked at each opening, so the command works with the state of that moment.
void RegisterFundStrukt(core::TCommandRegistry& registry, TFundStruktContext context)
{
    registry.Register(QStringLiteral("ShowFundStrukt"),
                      [context = std::move(context)](const QVariantList&) { ShowFundStrukt(context, QApplication::activeWindow()); });
}

}  // namespace tarvo::multiyear
