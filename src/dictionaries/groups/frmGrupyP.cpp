/*
 * Builds and runs the paragraph-groups dialog: an outer tab each for print and schedule groups,
 * and inside each a page of groups and a page of their paragraphs. Both outer tabs show the same
 * shared datasets, so the flow, year range and inner page chosen in one are mirrored into the
 * other. The rules of the module reach the widgets through state_, published with SetGrupyPWindow
 * and withdrawn on closing. Moving to another group reopens its members and the paragraphs still
 * to be added while the paragraph page is shown. The functions at the end open the dialog and
 * register it as a command.
 */
#include "dictionaries/groups/frmGrupyP.h"

#include "core/DataFiles.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/dtmSlwB.h"
#include "platform/data/TableModel.h"
#include "platform/data/TreeModel.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/EscapeForgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/NavigatorBar.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace tarvo::dictionaries {

namespace {

// Upper limit of the year filter in OpenQryGrupy; a group with a later DATA_DO is not listed when
// that filter is on.
const QDate kEnd(2080, 12, 31);
const QString kTip2010 = QStringLiteral("Zakłada nowe grupy \r\n(obowiązujące od 01.01.2010)");

QString text(data::DataSet& d, const char* f) { return d.FieldByName(QLatin1String(f)).AsString().trimmed(); }

// Subgroups painted apart from roots; a selected cell keeps the selection colours.
void paintSubgroups(ui::DataGrid* grid, int nameColumn)
{
    grid->horizontalHeader()->setStretchLastSection(true);
    data::TableModel* model = grid->tableModel();
    model->cellRole = [model, nameColumn](int row, int column, int role) -> QVariant {
        data::DataSet* ds = model->dataSet();
        const int parentField = ds->FieldByName(QStringLiteral("PARENT")).Index();
        // A root has PARENT 0; a null parent also converts to 0 and is painted as a root.
        const bool sub = ds->ValueAt(row, parentField).toInt() > 0;
        if (role == Qt::BackgroundRole) return sub ? QColor(0xF0, 0xFF, 0xFF) : QColor(Qt::white);
        if (role == Qt::FontRole && sub && column == nameColumn) {
            QFont f;
            f.setItalic(true);
            return f;
        }
        return {};
    };
}

// Button ids equal the positions of the labels, and the change handlers rely on that: id 0 is the
// first label. The first button starts checked, so the list of labels must not be empty.
QButtonGroup* choice(QWidget* parent, QLayout* layout, const QStringList& labels)
{
    auto* group = new QButtonGroup(parent);
    for (int i = 0; i < labels.size(); ++i) {
        auto* b = new QRadioButton(labels[i], parent);
        group->addButton(b, i);
        layout->addWidget(b);
    }
    group->button(0)->setChecked(true);
    return group;
}

}  // namespace

TfrmGrupyP::TfrmGrupyP(TdtmSlwB& dm, const TGrupyPContext& ctx, QWidget* parent) : ui::GuardedDialog(parent), dm_(dm), ctx_(ctx)
{
    setWindowTitle(QStringLiteral("Grupy paragrafów"));
    canWrite_ = ctx_.Level == core::rlReadWrite;
    state_.Rokb = ctx_.Rokb;
    // Read in ascending order whatever the order of clicking: with boxes 3 and 1 ticked the result
    // is "13".
    state_.Digits = [this] {
        QString s;
        for (int i = 0; i < 10; ++i)
            if (Tabs[tab()].digits[i]->isChecked()) s += QChar(u'0' + i);
        return s;
    };
    // The reverse of Digits: a box is ticked when its digit occurs in the set, so an empty set
    // clears all ten.
    state_.ShowDigits = [this](const QString& set) {
        for (int i = 0; i < 10; ++i) Tabs[tab()].digits[i]->setChecked(set.contains(QChar(u'0' + i)));
    };
    // The schedule tab has no code edit; its codes are typed in the grid, which takes the focus
    // instead.
    state_.FocusCode = [this] {
        if (tab() == 0)
            edKod->setFocus();
        else
            Tabs[1].grid->setFocus();
    };

    auto* root = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("Grupa:"), this));
    lblGrupa = new QLabel(this);
    head->addWidget(lblGrupa, 1);
    head->addWidget(new QLabel(QStringLiteral("Rok"), this));
    edRok = new QLineEdit(QString::number(ctx_.Rokb), this);
    edRok->setMaximumWidth(60);
    // The dialog watches this edit itself: eventFilter reloads the groups when it loses the focus.
    edRok->installEventFilter(this);
    head->addWidget(edRok);
    root->addLayout(head);

    PageControl = new QTabWidget(this);
    for (int t = 0; t < 2; ++t) {
        auto* inner = new QTabWidget;
        Tabs[t].inner = inner;
        inner->addTab(buildGroupsPage(t), QStringLiteral("Grupy"));
        inner->addTab(buildParagraphsPage(t), QStringLiteral("Paragrafy"));
        PageControl->addTab(inner, t == 0 ? QStringLiteral("Grupy dla wydruków") : QStringLiteral("Grupy dla harmonogramów"));
        // Connected after the pages are added, because QTabWidget also reports a change of page
        // when its first tab is inserted, and InnerChange needs the widgets of both outer tabs.
        ui::connectGuarded(inner, &QTabWidget::currentChanged, this, [this, t](int i) { InnerChange(t, i); });
    }
    root->addWidget(PageControl, 1);
    ui::connectGuarded(PageControl, &QTabWidget::currentChanged, this, [this](int i) { PageControlChange(i); });

    auto* bottom = new QHBoxLayout;
    btnGrupy2010 = new QPushButton(QStringLiteral("grupy 2010"), this);
    btnGrupy2010->setToolTip(kTip2010);
    btnGrupy2010->hide();
    btnZamknij = new QPushButton(QStringLiteral("Zamknij"), this);
    bottom->addWidget(btnGrupy2010);
    bottom->addStretch();
    bottom->addWidget(btnZamknij);
    root->addLayout(bottom);
    ui::connectGuarded(btnGrupy2010, &QPushButton::clicked, this, [this] { Grupy2010(); });
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { close(); });

    // Assignments follow the current group, the header shows it.
    dm_.qryPB_S_GRUPYP.AfterScroll = [this](data::DataSet& d) {
        lblGrupa->setText(d.IsEmpty() ? QString() : text(d, "KOD_GRPAR") + QStringLiteral("  ") + text(d, "NAZWA"));
        // While a group is in edit its assignments are left alone; on the groups page they are not
        // needed, and InnerChange opens them when the user turns to the paragraphs.
        if (inner_ == 1 && !d.IsEditing()) {
            OpenMembers();
            OpenQryParagrafy();
        }
    };
    // Published only now that all widgets exist, because the callbacks in state_ reach into the
    // digit boxes and grids of the active tab.
    SetGrupyPWindow(dm_, &state_);
    resize(860, 620);
    ui::ForgetTypedOnEscape(this, {&dm_.qryPB_S_GRUPYP, &dm_.qryPB_GRUPY_P});
}

// Both handlers capture this dialog while the datasets belong to the module and live on, so they
// are detached first. After a normal close CanClose has already withdrawn the window and reset the
// kind, and the two tests below find nothing to do.
TfrmGrupyP::~TfrmGrupyP()
{
    dm_.qryPB_S_GRUPYP.AfterScroll = nullptr;
    dm_.qryPB_SL_PARAGRAFY.OnFilterRecord = nullptr;
    if (GrupyPWindow(dm_) == &state_) SetGrupyPWindow(dm_, nullptr);
    // Freed without closing (an error passed): the print groups are still what others see.
    ui::RunGuarded(this, [this] {
        if (GrupyPRodzaj(dm_) != 0) SetGrupyPRodzaj(dm_, 0);
    });
}

// The tab last accepted, not the one the widget shows: during a switch that is then refused the
// two differ, and the digit callbacks must still address the old tab.
int TfrmGrupyP::tab() const { return page_; }

bool TfrmGrupyP::editing() const { return dm_.qryPB_S_GRUPYP.IsEditing() || dm_.qryPB_GRUPY_P.IsEditing(); }

QWidget* TfrmGrupyP::buildChoices(int t)
{
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    auto* flowBox = new QGroupBox(w);
    auto* fl = new QHBoxLayout(flowBox);
    Tabs[t].flow = choice(flowBox, fl, {QStringLiteral("Dochody"), QStringLiteral("Wydatki")});
    auto* yearBox = new QGroupBox(w);
    auto* yl = new QHBoxLayout(yearBox);
    Tabs[t].years = choice(yearBox, yl, {QStringLiteral("wszystkie"), QStringLiteral("tylko dla roku budżetowego")});
    l->addWidget(flowBox);
    l->addWidget(yearBox);
    ui::connectGuarded(Tabs[t].flow, &QButtonGroup::idClicked, this, [this, t](int id) { FlowChange(t, id); });
    ui::connectGuarded(Tabs[t].years, &QButtonGroup::idClicked, this, [this, t](int id) { YearsChange(t, id); });
    return w;
}

QWidget* TfrmGrupyP::buildDigits(int t)
{
    auto* box = new QGroupBox(QStringLiteral("Czwarta cyfra"));
    auto* l = new QHBoxLayout(box);
    for (int i = 0; i < 10; ++i) {
        auto* c = new QCheckBox(QString::number(i), box);
        Tabs[t].digits[i] = c;
        l->addWidget(c);
        // Bound to clicked and not to toggled, so that ShowDigits can set the boxes from code
        // without putting a group into edit.
        ui::connectGuarded(c, &QCheckBox::clicked, this, [this] { DigitClicked(); });
    }
    return box;
}

// Both tabs bind to the one groups dataset and differ in layout: the print tab edits code, name,
// dates and "WPF" in fields, while the schedule tab edits in the grid and adds a tree and a span
// of years.
QWidget* TfrmGrupyP::buildGroupsPage(int t)
{
    TTab& tb = Tabs[t];
    data::QueryDataSet& g = dm_.qryPB_S_GRUPYP;
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->addWidget(buildChoices(t));
    auto* body = new QHBoxLayout;
    tb.grid = new ui::DataGrid(&g, page);
    if (t == 0) {
        tb.grid->declareColumns({{QStringLiteral("Kod_X"), QStringLiteral("Kod"), 10},
                                 {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 40}});
    } else {
        tb.grid->declareColumns({{QStringLiteral("KOD_GRPAR"), QStringLiteral("Kod grupy"), 8},
                                 {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 40}});
        // This tab has no edits for code and name, so its grid has to accept typing.
        tb.grid->tableModel()->setEditable(true);
        Tree = new QTreeView(page);
        treeModel_ = new data::ParentTreeModel(&dm_.qryPB_S_GRUPYP, QStringLiteral("ID_GRPAR"), QStringLiteral("PARENT"),
                                               QStringLiteral("NAZWA"), this);
        Tree->setModel(treeModel_);
        Tree->setHeaderHidden(true);
        Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        body->addWidget(Tree, 1);
        ui::connectGuarded(Tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
            // Selecting a node moves the dataset. During an edit this is ignored, as moving to
            // another record would leave the row being typed.
            if (!i.isValid() || editing()) return;
            dm_.qryPB_S_GRUPYP.Locate(QStringLiteral("ID_GRPAR"), i.data(Qt::UserRole));
        });
    }
    paintSubgroups(tb.grid, 1);
    body->addWidget(tb.grid, 2);
    l->addLayout(body, 1);

    auto* form = new QHBoxLayout;
    if (t == 0) {
        edKod = new ui::DBLineEdit(page);
        edKod->setObjectName(QStringLiteral("edKod"));
        edKod->bind(&g, QStringLiteral("KOD_GRPAR"));
        edNazwa = new ui::DBLineEdit(page);
        edNazwa->setObjectName(QStringLiteral("edNazwa"));
        edNazwa->bind(&g, QStringLiteral("NAZWA"));
        // Group names run to forty characters and more ("Wydatki bieżące jednostek budżetowych").
        edNazwa->setMinimumWidth(edNazwa->fontMetrics().horizontalAdvance(QStringLiteral("Wydatki bieżące jednostek budżetowych gminy")) + 16);
        edDataOd = new ui::DBDateEdit(page);
        edDataOd->bind(&g, QStringLiteral("DATA_OD"));
        edDataDo = new ui::DBDateEdit(page);
        edDataDo->bind(&g, QStringLiteral("DATA_DO"));
        cbWPF = new ui::DBCheckBox(QStringLiteral("WPF"), page);
        cbWPF->setValues(QStringLiteral("T"), QStringLiteral("N"));
        cbWPF->bind(&g, QStringLiteral("WPF"));
        form->addWidget(edKod);
        form->addWidget(edNazwa, 2);
        form->addWidget(new QLabel(QStringLiteral("Wpis obowiązuje od"), page));
        form->addWidget(edDataOd);
        form->addWidget(new QLabel(QStringLiteral("do"), page));
        form->addWidget(edDataDo);
        form->addWidget(cbWPF);
    } else {
        edRokOd = new ui::DBLineEdit(page);
        edRokOd->bind(&g, QStringLiteral("ROK_OD"));
        edRokDo = new ui::DBLineEdit(page);
        edRokDo->bind(&g, QStringLiteral("ROK_DO"));
        form->addWidget(new QLabel(QStringLiteral("Wpis obowiązuje od"), page));
        form->addWidget(edRokOd);
        form->addWidget(new QLabel(QStringLiteral("do"), page));
        form->addWidget(edRokDo);
    }
    tb.parent = new ui::DBLookupCombo(page);
    // The combo stores the chosen group's ID_GRPAR in PARENT and shows its Kod_X. Its list carries
    // the same RODZAJ filter as the groups, so parents of the other kind are not offered.
    tb.parent->setList(&dm_.tblS_GrupyP, QStringLiteral("ID_GRPAR"), QStringLiteral("Kod_X"));
    tb.parent->bind(&g, QStringLiteral("PARENT"));
    form->addWidget(new QLabel(QStringLiteral("Grupa nadrzędna"), page));
    form->addWidget(tb.parent);
    l->addLayout(form);
    l->addWidget(buildDigits(t));

    auto* navs = new QHBoxLayout;
    tb.navMove = new ui::NavigatorBar(page);
    tb.navMove->setDataSet(&g);
    tb.navEdit = new ui::NavigatorBar(page);
    tb.navEdit->setDataSet(&g);
    tb.navEdit->setConfirmDelete(true);
    using ui::NavButton;
    if (t == 0) {
        tb.navMove->setButtonsVisible({NavButton::First, NavButton::Prior, NavButton::Next, NavButton::Last, NavButton::Refresh});
        tb.navEdit->setButtonsVisible({NavButton::Insert, NavButton::Delete, NavButton::Edit, NavButton::Post, NavButton::Cancel});
        navs->addWidget(tb.navMove);
        navs->addWidget(tb.navEdit);
    } else {
        tb.navMove->setButtonsVisible({NavButton::First, NavButton::Prior, NavButton::Next, NavButton::Last});
        tb.navEdit->setButtonsVisible({NavButton::Delete, NavButton::Edit, NavButton::Post, NavButton::Cancel});
        // The schedule tab's insert adds a root.
        btnInsertRoot = new QToolButton(page);
        btnInsertRoot->setText(QStringLiteral("+"));
        btnNowaPodgrupa = new QPushButton(QStringLiteral("Nowa podgrupa"), page);
        navs->addWidget(tb.navMove);
        navs->addWidget(btnInsertRoot);
        navs->addWidget(btnNowaPodgrupa);
        navs->addWidget(tb.navEdit);
        ui::connectGuarded(btnInsertRoot, &QToolButton::clicked, this, [this] { InsertRoot(); });
        ui::connectGuarded(btnNowaPodgrupa, &QPushButton::clicked, this, [this] { NowaPodgrupa(); });
    }
    navs->addStretch();
    l->addLayout(navs);
    return page;
}

// The left side lists paragraphs that can still be added, the right side those in the group with
// their dates. Buttons, double clicks and the Return key all lead to AddParagraph and
// RemoveParagraph.
QWidget* TfrmGrupyP::buildParagraphsPage(int t)
{
    TTab& tb = Tabs[t];
    auto* page = new QWidget;
    auto* l = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    tb.gridPar = new ui::DataGrid(&dm_.qryPB_SL_PARAGRAFY, page);
    tb.gridPar->declareColumns({{QStringLiteral("PAR"), QStringLiteral("Paragraf"), 8},
                                {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 40}});
    tb.gridPar->installEventFilter(this);
    tb.gridPar->horizontalHeader()->setStretchLastSection(true);
    left->addWidget(tb.gridPar, 1);
    tb.band = new ui::CollapsibleBand(QStringLiteral("Filtr listy paragrafów"), page);
    tb.pokaz = new QComboBox(tb.band->content());
    tb.pokaz->addItems({QStringLiteral("wszystkie"), QStringLiteral("tylko dla roku b."), QStringLiteral("wg stanu na dzień")});
    // Set before the signal is connected: PokazChange also touches the other tab's combo and date,
    // which do not exist yet while the first tab is being built.
    tb.pokaz->setCurrentIndex(1);
    tb.data = new ui::DateEdit(QDate(ctx_.Rokb, 1, 1), tb.band->content());
    tb.data->setCalendarPopup(true);
    tb.data->hide();
    tb.band->contentLayout()->addWidget(new QLabel(QStringLiteral("Pokaż na lićie"), tb.band->content()));
    tb.band->contentLayout()->addWidget(tb.pokaz);
    tb.band->contentLayout()->addWidget(tb.data);
    tb.band->setExpanded(false);
    left->addWidget(tb.band);
    l->addLayout(left, 1);
    ui::connectGuarded(tb.pokaz, &QComboBox::currentIndexChanged, this, [this, t](int i) { PokazChange(t, i); });
    // A date counts only while its field is shown and the band is unfolded; a change made from
    // code while it is hidden does not refilter.
    ui::connectGuarded(tb.data, &QDateEdit::dateChanged, this, [this, t] {
        if (Tabs[t].data->isVisible() && Tabs[t].band->isExpanded()) ApplyParFilter();
    });
    // Folding the band applies the filter as it then stands, including a day that was chosen but
    // not changed.
    ui::connectGuarded(tb.band, &ui::CollapsibleBand::expandedChanged, this, [this](bool on) {
        if (!on) ApplyParFilter();
    });
    ui::connectGuarded(tb.gridPar, &QAbstractItemView::doubleClicked, this, [this] { AddParagraph(); });

    auto* box = new QGroupBox(QStringLiteral("Paragrafy w grupie"), page);
    auto* r = new QVBoxLayout(box);
    tb.gridMembers = new ui::DataGrid(&dm_.qryPB_GRUPY_P, box);
    tb.gridMembers->declareColumns({{QStringLiteral("PAR"), QStringLiteral("Paragraf"), 8},
                                    {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 40}});
    tb.gridMembers->installEventFilter(this);
    tb.gridMembers->horizontalHeader()->setStretchLastSection(true);
    r->addWidget(tb.gridMembers, 1);
    auto* dates = new QHBoxLayout;
    tb.memberOd = new ui::DBDateEdit(box);
    tb.memberOd->bind(&dm_.qryPB_GRUPY_P, QStringLiteral("DATA_OD"));
    tb.memberDo = new ui::DBDateEdit(box);
    tb.memberDo->bind(&dm_.qryPB_GRUPY_P, QStringLiteral("DATA_DO"));
    dates->addWidget(new QLabel(QStringLiteral("Wpis obowiązuje od"), box));
    dates->addWidget(tb.memberOd);
    dates->addWidget(new QLabel(QStringLiteral("do"), box));
    dates->addWidget(tb.memberDo);
    r->addLayout(dates);
    auto* buttons = new QHBoxLayout;
    tb.btnDodaj = new QPushButton(QStringLiteral("Dodaj paragraf"), box);
    tb.btnUsun = new QPushButton(QStringLiteral("Usuń przypisanie"), box);
    buttons->addWidget(tb.btnDodaj);
    buttons->addWidget(tb.btnUsun);
    r->addLayout(buttons);
    l->addWidget(box, 1);
    ui::connectGuarded(tb.btnDodaj, &QPushButton::clicked, this, [this] { AddParagraph(); });
    ui::connectGuarded(tb.btnUsun, &QPushButton::clicked, this, [this] { RemoveParagraph(); });
    ui::connectGuarded(tb.gridMembers, &QAbstractItemView::doubleClicked, this, [this] { RemoveParagraph(); });
    return page;
}

// A dialog gets a show event each time it reappears; shown_ limits the preparation to the first.
void TfrmGrupyP::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        ui::RunGuarded(this, [this] { FormShow(); });
    }
}

void TfrmGrupyP::FormShow()
{
    // With this flag up the change handlers return at once, so resetting the tabs does not reload
    // lists that are loaded just below anyway.
    mirroring_ = true;
    PageControl->setCurrentIndex(0);
    for (TTab& tb : Tabs) tb.inner->setCurrentIndex(0);
    mirroring_ = false;
    page_ = inner_ = 0;
    state_.Rodzaj = 0;
    SetGrupyPRodzaj(dm_, 0);
    OpenQryGrupy();
    for (QWidget* w : std::initializer_list<QWidget*>{Tabs[0].navEdit, edKod, edNazwa, edDataOd, edDataDo, Tabs[0].parent})
        w->setEnabled(canWrite_);
    Tabs[0].navEdit->setEditingAllowed(canWrite_);
    // Below the right to write them the groups of both tabs and their paragraphs are only looked
    // at: nothing puts a group or an assignment into edit, the digit boxes and "WPF" neither.
    rightsHold_.Add(dm_.qryPB_S_GRUPYP);
    rightsHold_.Add(dm_.qryPB_GRUPY_P);
    rightsHold_.Set(!canWrite_);
    for (TTab& tb : Tabs)
        for (QCheckBox* digit : tb.digits) digit->setEnabled(canWrite_);
    Tabs[1].navEdit->setEditingAllowed(canWrite_);
    for (QWidget* w : std::initializer_list<QWidget*>{btnInsertRoot, btnNowaPodgrupa}) w->setEnabled(canWrite_);
    UpdateMemberButtons();
    // The standard groups are offered until they exist; an installation that never decided gets
    // the offer (and the main window's reminder) unless they are there already.
    if (ctx_.ReadSetting && ctx_.WriteSetting && ctx_.ReadSetting(QStringLiteral("GrPar2010")).isNull() && !StdGrupyPresent(dm_))
        ctx_.WriteSetting(QStringLiteral("GrPar2010"), QStringLiteral("NO"));
    // Shown only for a stored "NO". A missing entry hides it, which is what remains when the
    // groups were found to exist, and so does the "OK" written after a successful generation.
    btnGrupy2010->setVisible(ctx_.ReadSetting && ctx_.ReadSetting(QStringLiteral("GrPar2010")) == QLatin1String("NO"));
}

// Refused while a group or an assignment is in edit, so typed data is neither lost nor saved
// unasked.
bool TfrmGrupyP::CanClose(int)
{
    if (editing()) {
        ui::dialogs().error(kGrupyEditing);
        return false;
    }
    SetGrupyPWindow(dm_, nullptr);
    // The module outlives the window: other windows see the print groups again.
    state_.Rodzaj = 0;
    SetGrupyPRodzaj(dm_, 0);
    return true;
}

// The signal arrives when the widget has already turned the page, so a refusal has to turn it back
// to page_. The flag keeps that second change from entering this method again.
void TfrmGrupyP::PageControlChange(int index)
{
    if (mirroring_) return;
    if (editing()) {
        ui::dialogs().error(kGrupyEditing);
        mirroring_ = true;
        PageControl->setCurrentIndex(page_);
        mirroring_ = false;
        return;
    }
    // Both are updated before the datasets are re-read, because handlers running during the
    // re-read may ask for the active tab or its digits.
    page_ = index;
    state_.Rodzaj = index;
    SetGrupyPRodzaj(dm_, index);
    RebuildTree();
}

// The same refusal as for the outer tabs. An accepted change is copied to the other outer tab, so
// that both stand on the same inner page and inner_ describes either.
void TfrmGrupyP::InnerChange(int t, int index)
{
    if (mirroring_) return;
    if (editing()) {
        ui::dialogs().error(kGrupyEditing);
        mirroring_ = true;
        Tabs[t].inner->setCurrentIndex(inner_);
        mirroring_ = false;
        return;
    }
    inner_ = index;
    mirroring_ = true;
    Tabs[1 - t].inner->setCurrentIndex(index);
    mirroring_ = false;
    // The year governs the list of groups, so it can be changed only on the groups page.
    edRok->setReadOnly(index != 0);
    OpenQryParagrafy();
    UpdateMemberButtons();
    OpenMembers();
}

void TfrmGrupyP::FlowChange(int t, int id)
{
    // idClicked is emitted for user clicks only, not for setChecked, so this mirroring needs no
    // guard flag. The same holds in YearsChange.
    Tabs[1 - t].flow->button(id)->setChecked(true);
    state_.Przeplyw = id == 0 ? QStringLiteral("D") : QStringLiteral("W");
    OpenQryGrupy();
}

void TfrmGrupyP::YearsChange(int t, int id)
{
    Tabs[1 - t].years->button(id)->setChecked(true);
    OpenQryGrupy();
}

// The statement picks the flow and, if asked, the year; the kind of group is not in it but comes
// from the dataset's RODZAJ filter. That is why changing the outer tab needs no new statement.
void TfrmGrupyP::OpenQryGrupy()
{
    data::QueryDataSet& g = dm_.qryPB_S_GRUPYP;
    g.Close();
    QString sql = QStringLiteral("select * from PB_S_GRUPY_PAR_X WHERE PRZEPLYW=:PRZEPLYW ");
    g.SetParam(QStringLiteral("PRZEPLYW"), state_.Przeplyw);
    // Both tabs hold the same choice, so reading the first is enough. For 2010 the groups with
    // DATA_DO from 2010-01-01 on are listed, and one that ended on 2009-12-31 is not.
    if (Tabs[0].years->checkedId() == 1) {
        sql += QStringLiteral("AND DATA_DO BETWEEN :DATAOD AND :DATADO");
        g.SetParam(QStringLiteral("DATAOD"), QDate(edRok->text().toInt(), 1, 1));
        g.SetParam(QStringLiteral("DATADO"), kEnd);
    }
    g.SetSql(sql + QStringLiteral(" ORDER BY KOD_R "));
    g.Open();
    // The list of possible parents is re-read too, so that the lookup matches the newly opened
    // groups.
    data::RefreshDataSet(dm_.tblS_GrupyP);
    RebuildTree();
    UpdateMemberButtons();
}

// The flow decides which dictionary supplies the names, and a table name cannot be a bound
// parameter, so one of two fixed names is put into the text. The join uses HIST besides the code
// because a code may occur in more than one version.
void TfrmGrupyP::OpenMembers()
{
    data::QueryDataSet& a = dm_.qryPB_GRUPY_P;
    const QString table = state_.Przeplyw == QLatin1String("D") ? QStringLiteral("S_PARD") : QStringLiteral("S_PARW");
    a.Close();
    a.SetSql(QStringLiteral("select PB_GRUPY_PAR.par,PB_GRUPY_PAR.ID_GRPAR,PB_GRUPY_PAR.DATA_OD,PB_GRUPY_PAR.DATA_DO,PB_GRUPY_PAR.HIST,"
                            "SL.Nazwa from PB_GRUPY_PAR INNER JOIN %1 SL on (SL.par=PB_GRUPY_PAR.par)and(SL.HIST=PB_GRUPY_PAR.HIST)"
                            " WHERE ID_GRPAR=:ID_GRPAR ORDER BY PB_GRUPY_PAR.par")
                 .arg(table));
    data::DataSet& g = dm_.qryPB_S_GRUPYP;
    // With no current group the id 0 is bound, since an empty list has no key to read.
    a.SetParam(QStringLiteral("ID_GRPAR"), g.IsEmpty() ? QVariant(0) : g.FieldByName(QStringLiteral("ID_GRPAR")).Value());
    a.Open();
}

// Lists the paragraphs that can still be added to the current group. The cursor goes back to the
// same paragraph or, when that has just been added and left the list, to the one after it, so
// several can be added in a row.
void TfrmGrupyP::OpenQryParagrafy()
{
    data::QueryDataSet& p = dm_.qryPB_SL_PARAGRAFY;
    QVariant current, after;
    if (p.Active() && !p.IsEmpty()) {
        current = p.FieldByName(QStringLiteral("PAR")).Value();
        // RecNo counts from 1 and ValueAt from 0, so passing RecNo unchanged addresses the
        // following row: on record 4 of 9 it reads the fifth. On the last record there is none.
        if (p.RecNo() < p.RecordCount()) after = p.ValueAt(p.RecNo(), p.FieldByName(QStringLiteral("PAR")).Index());
    }
    const QString table = state_.Przeplyw == QLatin1String("D") ? QStringLiteral("S_PARD") : QStringLiteral("S_PARW");
    p.Close();
    // Leaves out paragraphs that ended before the group begins and those the group holds already,
    // compared by code and version.
    p.SetSql(QStringLiteral("select PAR,NAZWA,DPOCZ,DKON,HIST from %1  SLOWNIK WHERE SLOWNIK.DKON>=:DATAOD "
                            "AND NOT EXISTS(SELECT * FROM PB_GRUPY_PAR WHERE ID_GRPAR=:ID AND PB_GRUPY_PAR.PAR=SLOWNIK.PAR AND "
                            "PB_GRUPY_PAR.HIST=SLOWNIK.HIST)ORDER BY SLOWNIK.PAR ")
                 .arg(table));
    data::DataSet& g = dm_.qryPB_S_GRUPYP;
    const bool has = g.Active() && !g.IsEmpty();
    p.SetParam(QStringLiteral("DATAOD"), has ? g.FieldByName(QStringLiteral("DATA_OD")).Value() : QVariant(QDate(ctx_.Rokb, 1, 1)));
    p.SetParam(QStringLiteral("ID"), has ? g.FieldByName(QStringLiteral("ID_GRPAR")).Value() : QVariant(0));
    // The filter reads the combo and the date at the moment it runs, so a changed choice needs
    // only a refilter and no new query.
    p.OnFilterRecord = [this](data::DataSet& d) {
        const TTab& tb = Tabs[tab()];
        const QDate od = d.FieldByName(QStringLiteral("DPOCZ")).Value().toDate();
        const QDate to = d.FieldByName(QStringLiteral("DKON")).Value().toDate();
        switch (tb.pokaz->currentIndex()) {
        case 1:
            // Any overlap with the budget year is enough. For 2010 a paragraph valid from
            // 2010-06-01 is shown and one that ended on 2009-12-31 is not; a missing date leaves
            // that side open.
            return (od.isNull() || od.year() <= ctx_.Rokb) && (to.isNull() || ctx_.Rokb <= to.year());
        case 2:
            // Compares whole dates, and the first and last day of validity both count as valid.
            return (od.isNull() || od <= tb.data->date()) && (to.isNull() || tb.data->date() <= to);
        default:
            return true;
        }
    };
    p.SetFiltered(true);
    p.Open();
    if (!current.isNull() && !p.Locate(QStringLiteral("PAR"), current) && !after.isNull()) p.Locate(QStringLiteral("PAR"), after);
}

void TfrmGrupyP::ApplyParFilter()
{
    // A closed list is left alone; it is filtered when it is next opened.
    if (dm_.qryPB_SL_PARAGRAFY.Active()) dm_.qryPB_SL_PARAGRAFY.Refilter();
}

void TfrmGrupyP::PokazChange(int t, int index)
{
    if (mirroring_) return;
    // Unlike a button group, a combo box also signals changes made from code, so without the flag
    // the two tabs would call each other's handler.
    mirroring_ = true;
    Tabs[1 - t].pokaz->setCurrentIndex(index);
    mirroring_ = false;
    for (TTab& tb : Tabs) tb.data->setVisible(index == 2);
    // Choosing a state on a given day only shows the date field; the list follows when the date
    // changes or the band is folded.
    if (index != 2) ApplyParFilter();
}

void TfrmGrupyP::UpdateMemberButtons()
{
    // Assignments need both the right to write and a current group. The state of the print tab's
    // buttons is also what AddParagraph and RemoveParagraph test, whichever tab is in use.
    const bool on = canWrite_ && dm_.qryPB_S_GRUPYP.Active() && !dm_.qryPB_S_GRUPYP.IsEmpty();
    for (QWidget* w : std::initializer_list<QWidget*>{Tabs[0].btnDodaj, Tabs[0].btnUsun, Tabs[0].memberOd, Tabs[0].memberDo})
        w->setEnabled(on);
    // The schedule tab's buttons follow the print tab's.
    Tabs[1].btnDodaj->setEnabled(on);
    Tabs[1].btnUsun->setEnabled(on);
}

void TfrmGrupyP::AddParagraph()
{
    // Double clicks and the Return key arrive here without passing the button, so its enabled
    // state is tested again.
    if (!Tabs[0].btnDodaj->isEnabled()) return;
    data::DataSet& p = dm_.qryPB_SL_PARAGRAFY;
    data::DataSet& a = dm_.qryPB_GRUPY_P;
    if (!p.Active() || p.IsEmpty() || !a.Active()) return;
    const QVariant par = p.FieldByName(QStringLiteral("PAR")).Value();
    const QVariant hist = p.FieldByName(QStringLiteral("HIST")).Value();
    // A paragraph already in the group is not added twice; the members' cursor simply moves to it.
    if (a.Locate(QStringLiteral("PAR;HIST"), {par, hist})) return;
    const bool added = ui::runDataAction([&] {
        a.Append();
        a.FieldByName(QStringLiteral("PAR")).SetValue(par);
        a.FieldByName(QStringLiteral("HIST")).SetValue(hist);
        a.Post();
    });
    // A refused post can leave the new row open, and that would block changing tabs and closing,
    // so it is cancelled.
    if (!added) {
        if (a.IsEditing()) a.Cancel();
        return;
    }
    a.Locate(QStringLiteral("PAR;HIST"), {par, hist});
    // Reopened so that the added paragraph leaves the list of candidates.
    OpenQryParagrafy();
}

void TfrmGrupyP::RemoveParagraph()
{
    if (!Tabs[0].btnUsun->isEnabled()) return;
    data::DataSet& a = dm_.qryPB_GRUPY_P;
    if (!a.Active() || a.IsEmpty()) return;
    ui::runDataAction([&] { a.Delete(); });
    // Runs whether or not the delete succeeded, so the list again matches what the group really
    // holds.
    OpenQryParagrafy();
}

void TfrmGrupyP::InsertRoot()
{
    data::DataSet& g = dm_.qryPB_S_GRUPYP;
    ui::runDataAction([&] {
        // The fields are written after Insert so that they replace anything an insert handler has
        // filled in: parent 0 makes the row a root.
        g.Insert();
        g.FieldByName(QStringLiteral("PARENT")).SetValue(0);
        g.FieldByName(QStringLiteral("PAR4G")).SetValue(0);
    });
}

void TfrmGrupyP::NowaPodgrupa()
{
    data::DataSet& g = dm_.qryPB_S_GRUPYP;
    if (!g.Active() || g.IsEmpty()) return;
    // Read before the cursor moves, as after Next or Append the current row is no longer the
    // parent.
    const QVariant id = g.FieldByName(QStringLiteral("ID_GRPAR")).Value();
    // The new row should stand directly below its parent: with the parent at 3 of 5 the cursor
    // goes to 4 and the row is inserted there; with the parent at 5 of 5 there is no next row, so
    // it is appended.
    const bool last = g.RecNo() == g.RecordCount();
    ui::runDataAction([&] {
        if (last) {
            g.Append();
        } else {
            g.Next();
            g.Insert();
        }
        g.FieldByName(QStringLiteral("PARENT")).SetValue(id);
    });
}

void TfrmGrupyP::DigitClicked()
{
    data::DataSet& g = dm_.qryPB_S_GRUPYP;
    // The box has already changed when the click arrives, so without the right to write the stored
    // digits are shown again.
    if (!canWrite_) {
        state_.ShowDigits(g.Active() && !g.IsEmpty() ? text(g, "PAR4GSET") : QString());
        return;
    }
    if (!g.IsEditing() && g.Active() && !g.IsEmpty()) {
        // Noted before Edit, because entering edit may show the stored set again. With "13" stored
        // and 5 just ticked, "135" is kept and put back below; if the edit is refused, the boxes
        // return to "13".
        const QString ticked = state_.Digits();
        if (!ui::runDataAction([&] { g.Edit(); })) {
            state_.ShowDigits(text(g, "PAR4GSET"));
            return;
        }
        state_.ShowDigits(ticked);
    }
}

void TfrmGrupyP::RebuildTree()
{
    // The tree and its model are created together, so testing the model covers both.
    if (treeModel_) Tree->expandAll();
}

// Watches the year edit and the four paragraph grids. The whole body runs inside GuardedEvent,
// because Qt does not support exceptions thrown through its event handling.
bool TfrmGrupyP::eventFilter(QObject* watched, QEvent* event)
{
    return ui::GuardedEvent(this, [&] {
        // A year that is not a whole number keeps the old list and takes the focus back. Returning
        // false lets the edit still handle its own loss of focus.
        if (watched == edRok && event->type() == QEvent::FocusOut) {
            bool ok = false;
            edRok->text().toInt(&ok);
            if (!ok) {
                ui::dialogs().error(kGrupyBadYear);
                edRok->setFocus();
            } else {
                OpenQryGrupy();
            }
            return false;
        }
        // Return on a grid adds or removes the current paragraph. The event is then swallowed, so
        // it does not travel on to the dialog, where Return may press a default button.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return && canWrite_) {
            for (TTab& tb : Tabs) {
                if (watched == tb.gridPar) {
                    AddParagraph();
                    return true;
                }
                if (watched == tb.gridMembers) {
                    RemoveParagraph();
                    return true;
                }
            }
        }
        return QDialog::eventFilter(watched, event);
    });
}

void TfrmGrupyP::Grupy2010()
{
    TGrPar2010File file;
    QString error;
    if (!ReadGrPar2010(core::FindDataFile({ctx_.MainPath, ctx_.ProgramPath}, kGrPar2010File), file, error)) {
        ui::dialogs().error(error);
        return;
    }
    // Fragments left out by the parser are only reported; the generation goes on with the codes
    // that were recognised.
    if (!file.Skipped.isEmpty())
        ui::dialogs().warning(QStringLiteral("W pliku %1 pominięto fragmenty, które nie są kodami paragrafów: %2")
                                  .arg(kGrPar2010File, file.Skipped.join(QStringLiteral(", "))));
    // Raised only around the generation, so that the rules reading the window can tell these
    // inserts from the user's own.
    state_.Generating = true;
    const bool done = GenerateStdGrupy(dm_, file);
    state_.Generating = false;
    // The list is reloaded after a rollback as well, so it shows what the database really
    // contains.
    OpenQryGrupy();
    if (!done) return;
    // Storing "OK" ends the offer: FormShow shows the button only for "NO".
    if (ctx_.WriteSetting) ctx_.WriteSetting(QStringLiteral("GrPar2010"), QStringLiteral("OK"));
    btnGrupy2010->hide();
    ui::dialogs().information(kGrPar2010Done);
}

// ---- opening ---------------------------------------------------------------------------------

void ShowGrupyP(const TGrupyPContext& ctx, QWidget* parent)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Declared before the dialog and therefore destroyed after it: the dialog's destructor still
    // works on the module's datasets.
    TDtmSlwBHolder holder;
    if (!holder) {
        QApplication::restoreOverrideCursor();
        return;
    }
    std::unique_ptr<TfrmGrupyP> frm;
    try {
        frm = std::make_unique<TfrmGrupyP>(*dtmSlwB(), ctx, parent);
    } catch (...) {
        // The override cursor is application-wide and does not reset itself, so each way out of
        // the construction has to restore it.
        QApplication::restoreOverrideCursor();
        throw;
    }
    // Restored before exec, otherwise the modal dialog would run under the wait cursor.
    QApplication::restoreOverrideCursor();
    frm->exec();
}

// Without the main data module or the rights object, the year and the level keep the defaults of
// TGrupyPContext. The two setting functions hold a reference to the form, so the context must not
// outlive it.
TGrupyPContext GrupyPContextOf(core::TMainForm& form)
{
    TGrupyPContext ctx;
    if (form.dtmMain) ctx.Rokb = form.dtmMain->CurrentYear().toInt();
    if (form.Rights) ctx.Level = form.Rights->GetRightLevel(QStringLiteral("S_GrP"));
    ctx.MainPath = form.Config.MainPath;
    ctx.ProgramPath = core::ProgramFolder();
    // Gives a null string for a missing entry and an empty but non-null one for an entry without
    // text; FormShow depends on this difference through isNull().
    ctx.ReadSetting = [&form](const QString& key) {
        // A marker default tells a missing entry from an empty one.
        const QString missing = QStringLiteral("\x01");
        form.Ini.SetSection(QStringLiteral("Settings"));
        form.Ini.SetEntry(key);
        // The default text belongs to the shared Ini object, so it is put back after the read and
        // other readers do not receive the marker.
        const QString saved = form.Ini.DefaultText();
        form.Ini.SetDefaultText(missing);
        const QString value = form.Ini.GetText();
        form.Ini.SetDefaultText(saved);
        return value == missing ? QString() : value.isNull() ? QStringLiteral("") : value;
    };
    ctx.WriteSetting = [&form](const QString& key, const QString& value) {
        form.Ini.SetSection(QStringLiteral("Settings"));
        form.Ini.SetEntry(key);
        form.Ini.SetText(value);
    };
    return ctx;
}

void RegisterGrupyP(core::TCommandRegistry& registry, std::function<TGrupyPContext()> context, QWidget* parent)
{
    // The context is built anew at each call of the command, so the dialog gets the year and
    // rights in force at that moment, not those at registration.
    registry.Register(QStringLiteral("ShowGrupyP"),
                      [context = std::move(context), parent](const QVariantList&) { ShowGrupyP(context(), parent); });
}

void RegisterGrupyP(core::TCommandRegistry& registry, core::TMainForm& form)
{
    RegisterGrupyP(registry, [&form] { return GrupyPContextOf(form); }, &form);
}

}  // namespace tarvo::dictionaries
