/*
 * Shows the budget classification as six tabs bound to the datasets of one data module, three of
 * them with commands to add, edit and delete rows. A command button calls the module first and,
 * when that succeeds, SetOperation, which records the open operation, freezes the tab's list and
 * refreshes the buttons. While an operation is open, changing tabs, closing and filtering are held
 * back until the row is posted or cancelled. The filter choice goes to the module through
 * ApplyFilter. ShowKlasyfB owns both module and window, and the module must outlive the window.
 */
#include "dictionaries/classification/FrmKlasyfB.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/mainwindow/dmMain.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/EscapeForgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"

#include <QApplication>
#include <QBrush>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvo::dictionaries {

namespace {

// A text field chosen among fixed values by radio buttons. Private to this window until the
// platform's data-aware widgets offer one.
class TDBRadioGroup : public ui::BoundWidget<QGroupBox> {
public:
    // Each button carries its stored value as a property, so the caption can differ from what is
    // written: clicking "Wydatki" writes W. Only a user's click reaches the field, because
    // buttonClicked is not emitted when refresh() sets the checks.
    TDBRadioGroup(const QString& title, const QList<std::pair<QString, QString>>& items, QWidget* parent)
        : BoundWidget(title, parent), group_(new QButtonGroup(this))
    {
        auto* layout = new QHBoxLayout(this);
        for (const auto& [text, value] : items) {
            auto* b = new QRadioButton(text, this);
            b->setProperty("value", value);
            group_->addButton(b);
            layout->addWidget(b);
        }
        layout->addStretch();
        ui::connectGuarded(group_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* b) {
            if (updating_) return;
            const QString value = b->property("value").toString();
            link_.write([&](data::Field& f) { f.SetAsString(value); });
        });
    }
    // Finds a button by its stored value, not its caption; null when no button has that value.
    QAbstractButton* button(const QString& value) const
    {
        for (QAbstractButton* b : group_->buttons())
            if (b->property("value").toString() == value) return b;
        return nullptr;
    }

private:
    void refresh() override
    {
        updating_ = true;
        const data::Field* f = link_.field();
        const QString v = f ? f->AsString() : QString();
        // An exclusive group does not let its checked button be unchecked. Lifting exclusivity for
        // the loop allows a value that matches no button, or a missing field, to leave the whole
        // group blank instead of showing the previous row's choice.
        group_->setExclusive(false);
        for (QAbstractButton* b : group_->buttons()) b->setChecked(b->property("value").toString() == v);
        group_->setExclusive(true);
        showEnabled(link_.canWrite());
        updating_ = false;
    }

    QButtonGroup* group_;
};

ui::DBLineEdit* lineEdit(data::DataSet& ds, const char* field, QWidget* parent)
{
    auto* e = new ui::DBLineEdit(parent);
    e->link().autoEdit = false;  // edits start only by the window's commands
    e->bind(&ds, QLatin1String(field));
    return e;
}

ui::DBDateEdit* dateEdit(data::DataSet& ds, const char* field, QWidget* parent)
{
    auto* e = new ui::DBDateEdit(parent);
    e->link().autoEdit = false;
    e->bind(&ds, QLatin1String(field));
    return e;
}

ui::DBMemo* memo(data::DataSet& ds, QWidget* parent)
{
    auto* e = new ui::DBMemo(parent);
    e->link().autoEdit = false;
    e->bind(&ds, QStringLiteral("UWAGI"));
    e->setMaximumHeight(70);
    return e;
}

QPushButton* button(const QString& text, QWidget* parent, QBoxLayout* layout)
{
    auto* b = new QPushButton(text, parent);
    layout->addWidget(b);
    return b;
}

// Changes the caption on the dataset's field definition, so it belongs to the dataset and not to
// one widget. A field the dataset does not have is skipped.
void label(data::DataSet& ds, const char* field, const QString& text)
{
    if (data::Field* f = ds.FindField(QLatin1String(field))) f->Def().displayLabel = text;
}

}  // namespace

TFrmKlasyfB::TFrmKlasyfB(TdtmKlasyFb& dm, const TKlasyfContext& ctx, QWidget* parent)
    : ui::GuardedDialog(parent), dm_(dm), ctx_(ctx)
{
    setWindowTitle(QStringLiteral("Klasyfikacja budżetowa"));
    // The list tags come before the pages: the page builders use them to pick the dataset, and
    // buildButtons copies them into the click handlers.
    Rozdz.list = TList::Rozdz;
    ParD.list = TList::ParD;
    ParW.list = TList::ParW;

    auto* root = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    // Without tracking, mouse moves arrive only while a button is pressed, and eventFilter could
    // not clear the hint on a plain move.
    PageControl->setMouseTracking(true);
    PageControl->installEventFilter(this);
    // The order of the tabs must match Grids(), since PageControlChange uses the tab index to look
    // up the grid to focus.
    PageControl->addTab(buildDzialyPage(), QStringLiteral("Działy"));
    PageControl->addTab(buildEditPage(Rozdz), QStringLiteral("Rozdziały"));
    PageControl->addTab(buildParPage(ParD, false), QStringLiteral("Paragrafy - dochody"));
    PageControl->addTab(buildParPage(ParW, true), QStringLiteral("Paragrafy - wydatki"));
    PageControl->addTab(buildFourthPage(dm_.tblParW4, GridParW4), QStringLiteral("Czwarta cyfra paragrafów - wydatki"));
    PageControl->addTab(buildFourthPage(dm_.tblParD4, GridParD4), QStringLiteral("Czwarta cyfra paragrafów - dochody"));
    root->addWidget(PageControl);

    auto* bottom = new QHBoxLayout;
    lblHint = new QLabel(this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    bottom->addWidget(lblHint, 1);
    bottom->addWidget(new QLabel(QStringLiteral("Pokaż"), this));
    cbPokaz = new QComboBox(this);
    cbPokaz->addItems({QStringLiteral("wszystkie"), QStringLiteral("tylko dla roku b."), QStringLiteral("wg stanu na dzień")});
    bottom->addWidget(cbPokaz);
    // The year and the date share one place: the choice shows one of them at most.
    edRok = new QLineEdit(this);
    edRok->setFixedWidth(110);
    edData = new ui::DateEdit(this);
    edData->setCalendarPopup(true);
    edData->setFixedWidth(110);
    bottom->addWidget(edRok);
    bottom->addWidget(edData);
    btnZamknij = button(QStringLiteral("&Zamknij"), this, bottom);
    root->addLayout(bottom);

    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, &QDialog::accept);
    // Connected after the tabs are added, because adding the first tab already changes the current
    // index and would call the handler on a half-built window.
    ui::connectGuarded(PageControl, &QTabWidget::currentChanged, this, &TFrmKlasyfB::PageControlChange);
    ui::connectGuarded(cbPokaz, &QComboBox::currentIndexChanged, this, &TFrmKlasyfB::cbPokazChange);
    ui::connectGuarded(edRok, &QLineEdit::textChanged, this, &TFrmKlasyfB::edRokChange);
    // A date change filters only while the date box is the chosen one; the hidden box has no say
    // in the view.
    ui::connectGuarded(edData, &QDateEdit::dateChanged, this, [this] {
        if (edData->isVisibleTo(this)) ApplyFilter();
    });
    // When the module reports a bad period, the cursor goes to the start date of the list
    // concerned.
    dm_.OnPeriodError = [this](TList list) { Tab(list).dpocz->setFocus(); };
    resize(1040, 640);
    FormCreate();
    // Escape in a row being added or edited is "Anuluj zmiany".
    ui::ForgetTypedOnEscape(this, {}, [this] {
        // With no operation open there is nothing to cancel. Otherwise the list is found by its
        // open row or by its page being current, so an operation whose dataset has already left
        // edit state can still be ended from its own tab.
        if (!operation_) return false;
        for (TList list : {TList::Rozdz, TList::ParD, TList::ParW})
            if (dm_.DataSetOf(list).IsEditing() || Tab(list).page == PageControl->currentWidget()) {
                CancelClick(list);
                return true;
            }
        return false;
    });
}

TFrmKlasyfB::~TFrmKlasyfB()
{
    // The module lives longer than the window, so a callback left in place would refer to a
    // destroyed window.
    dm_.OnPeriodError = nullptr;
    // The grids are child widgets and are destroyed after this destructor's body, when the
    // window's own members are already gone. Their colour callbacks use those members, so they are
    // removed first.
    for (ui::DataGrid* g : Grids()) g->tableModel()->cellRole = nullptr;
}

void TFrmKlasyfB::FormCreate()
{
    {
        // The handlers are already connected, so the starting values are set with signals blocked.
        // Otherwise a year that is not a number would raise its error message here, and the date,
        // whose box still counts as visible until it is hidden below, would apply the filter.
        const QSignalBlocker noFilterYet(cbPokaz);
        const QSignalBlocker noYearCheck(edRok);
        const QSignalBlocker noDateYet(edData);
        cbPokaz->setCurrentIndex(0);
        edRok->setText(ctx_.Rokb);
        edData->setDate(dm_.Today());
        edRok->setVisible(false);
        edData->setVisible(false);
    }
    dm_.SetFiltering(true);
    // The right is evaluated once, so a change of level takes effect the next time the window is
    // opened.
    canWrite_ = core::WriteGranted(ctx_.Level);
    UpdateButtons();
}

TFrmKlasyfB::TEditTab& TFrmKlasyfB::Tab(TList list)
{
    switch (list) {
    case TList::Rozdz: return Rozdz;
    case TList::ParD: return ParD;
    case TList::ParW: return ParW;
    }
    return Rozdz;
}

// Listed in tab order, which PageControlChange relies on: index 3 is the expenditure paragraphs in
// both places. The pointers are set while the pages are built.
QList<ui::DataGrid*> TFrmKlasyfB::Grids() const
{
    return {GridDzialy, Rozdz.grid, ParD.grid, ParW.grid, GridParW4, GridParD4};
}

// ---- Pages -----------------------------------------------------------------------------------

ui::DataGrid* TFrmKlasyfB::makeGrid(data::DataSet& ds, const char* codeField, const char* codeLabel, const char* nameLabel,
                                    bool greyEnded)
{
    label(ds, codeField, QString::fromUtf8(codeLabel));
    label(ds, "NAZWA", QString::fromUtf8(nameLabel));
    // Created without a parent; each page builder gives the grid to its page straight afterwards,
    // which settles who deletes it.
    auto* g = new ui::DataGrid(&ds);
    g->tableModel()->setColumns({QLatin1String(codeField), QStringLiteral("NAZWA")});
    g->verticalHeader()->hide();
    g->setColumnWidth(0, 80);
    g->installEventFilter(this);  // the name column takes the rest of the width
    if (greyEnded)
        g->tableModel()->cellRole = [this, &ds](int row, int, int role) -> QVariant {
            // Only the background is decided here; an empty QVariant means no special value. A
            // closed dataset has no rows to ask, so it leaves before ValueAt.
            if (role != Qt::BackgroundRole || !ds.Active()) return {};
            const data::Field* dkon = ds.FindField(QStringLiteral("DKON"));
            if (!dkon) return {};
            // If today is 10 May, a row ending on 9 May is grey and one ending on 10 May is not,
            // because the last day still counts as valid.
            const QVariant end = ds.ValueAt(row, dkon->Index());
            // An empty end counts as the earliest day, as everywhere in the classification.
            if (!end.isNull() && end.toDate() >= dm_.Today()) return {};
            return QBrush(palette().color(QPalette::Button));
        };
    return g;
}

// The sections can only be viewed here: the page has no command buttons, and its edits do not
// start editing when typed in.
QWidget* TFrmKlasyfB::buildDzialyPage()
{
    auto* page = new QWidget(PageControl);
    auto* layout = new QVBoxLayout(page);
    GridDzialy = makeGrid(dm_.TblDzialy, "DZIAL", "Dział", "Nazwa", true);
    GridDzialy->setParent(page);
    layout->addWidget(GridDzialy, 1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Dział"), lineEdit(dm_.TblDzialy, "DZIAL", page));
    form->addRow(QString(), lineEdit(dm_.TblDzialy, "NAZWA", page));
    form->addRow(QStringLiteral("Data od:"), dateEdit(dm_.TblDzialy, "DPOCZ", page));
    form->addRow(QStringLiteral("Data do:"), dateEdit(dm_.TblDzialy, "DKON", page));
    form->addRow(QStringLiteral("Uwagi:"), memo(dm_.TblDzialy, page));
    layout->addLayout(form);
    return page;
}

QWidget* TFrmKlasyfB::buildEditPage(TEditTab& tab)
{
    // The chapters tab: the current section above its chapters, with a navigator over the sections.
    tab.page = new QWidget(PageControl);
    tab.page->setMouseTracking(true);
    tab.page->installEventFilter(this);
    auto* layout = new QVBoxLayout(tab.page);
    auto* section = new QHBoxLayout;
    // This is the same dataset as on the first tab, so stepping through sections here also moves
    // the current row there.
    auto* code = lineEdit(dm_.TblDzialy, "DZIAL", tab.page);
    code->setMaximumWidth(60);
    section->addWidget(code);
    section->addWidget(lineEdit(dm_.TblDzialy, "NAZWA", tab.page), 1);
    btnPriorDzial = new QToolButton(tab.page);
    btnPriorDzial->setArrowType(Qt::LeftArrow);
    btnPriorDzial->setToolTip(QStringLiteral("Poprzedni dział"));
    btnNextDzial = new QToolButton(tab.page);
    btnNextDzial->setArrowType(Qt::RightArrow);
    btnNextDzial->setToolTip(QStringLiteral("Następny dział"));
    section->addWidget(btnPriorDzial);
    section->addWidget(btnNextDzial);
    layout->addLayout(section);
    ui::connectGuarded(btnPriorDzial, &QToolButton::clicked, this, [this] { ui::runDataAction([this] { dm_.TblDzialy.Prior(); }); });
    ui::connectGuarded(btnNextDzial, &QToolButton::clicked, this, [this] { ui::runDataAction([this] { dm_.TblDzialy.Next(); }); });

    data::QueryDataSet& ds = dm_.DataSetOf(tab.list);
    tab.grid = makeGrid(ds, "ROZDZIAL", "Rozdział", "Nazwa", true);
    tab.grid->setParent(tab.page);
    layout->addWidget(tab.grid, 1);
    auto* form = new QFormLayout;
    tab.code = lineEdit(ds, "ROZDZIAL", tab.page);
    tab.name = lineEdit(ds, "NAZWA", tab.page);
    tab.dpocz = dateEdit(ds, "DPOCZ", tab.page);
    tab.dkon = dateEdit(ds, "DKON", tab.page);
    tab.uwagi = memo(ds, tab.page);
    form->addRow(QStringLiteral("Rozdział"), tab.code);
    form->addRow(QString(), tab.name);
    form->addRow(QStringLiteral("Data od:"), tab.dpocz);
    form->addRow(QStringLiteral("Data do:"), tab.dkon);
    form->addRow(QStringLiteral("Uwagi:"), tab.uwagi);
    layout->addLayout(form);

    layout->addLayout(buildButtons(tab));
    tab.btnNew->setToolTip(kNewRozdzHint);
    // Lets the button receive moves with no mouse button pressed, which eventFilter needs to keep
    // the hint on display.
    tab.btnNew->setMouseTracking(true);
    tab.btnNew->installEventFilter(this);  // the hint label shows its hint
    return tab.page;
}

QWidget* TFrmKlasyfB::buildParPage(TEditTab& tab, bool expenditure)
{
    tab.page = new QWidget(PageControl);
    auto* layout = new QVBoxLayout(tab.page);
    data::QueryDataSet& ds = dm_.DataSetOf(tab.list);
    tab.grid = makeGrid(ds, "PAR", "Paragraf", "Nazwa", true);
    tab.grid->setParent(tab.page);
    layout->addWidget(tab.grid, 1);

    auto* form = new QFormLayout;
    tab.code = lineEdit(ds, "PAR", tab.page);
    tab.name = lineEdit(ds, "NAZWA", tab.page);
    form->addRow(QStringLiteral("Paragraf"), tab.code);
    form->addRow(QString(), tab.name);

    // The five flags the window offers; S stays as stored.
    auto* flags = new QGroupBox(QStringLiteral("Dotyczy:"), tab.page);
    auto* flagLayout = new QHBoxLayout(flags);
    const std::pair<const char*, const char*> boxes[] = {
        {"gmin", "IsG"}, {"powiatów", "IsP"}, {"województw", "IsW"}, {"miast na pr. pow.", "IsM"}, {"związków JST", "IsZ"}};
    for (const auto& [text, field] : boxes) {
        auto* box = new ui::DBCheckBox(QString::fromUtf8(text), flags);
        box->setObjectName(QLatin1String(field));
        // The flags are bound to a dataset of their own, not to the PAR row, and unlike the other
        // edits they keep their automatic editing. That is why UpdateButtons enables the group
        // only while the row is open.
        box->bind(dm_.FlagsOf(tab.list), QLatin1String(field));
        flagLayout->addWidget(box);
    }
    flagLayout->addStretch();
    tab.flags = flags;
    form->addRow(flags);

    // The two paragraph lists share the PRZEPLYW field but offer different values: W or R for
    // expenditure, and D, P or S for income. A stored value outside the offered set shows no
    // button checked.
    const QList<std::pair<QString, QString>> flows =
        expenditure ? QList<std::pair<QString, QString>>{{QStringLiteral("Wydatki"), QStringLiteral("W")},
                                                         {QStringLiteral("Rozchody"), QStringLiteral("R")}}
                    : QList<std::pair<QString, QString>>{{QStringLiteral("Dochody"), QStringLiteral("D")},
                                                         {QStringLiteral("Przychody"), QStringLiteral("P")},
                                                         {QStringLiteral("Stan środków"), QStringLiteral("S")}};
    auto* flow = new TDBRadioGroup(QString(), flows, tab.page);
    flow->setObjectName(QStringLiteral("rgPrzeplyw"));
    flow->link().autoEdit = false;
    flow->bind(&ds, QStringLiteral("PRZEPLYW"));
    form->addRow(flow);
    // Only expenditure paragraphs have a group to choose, so the income tab has no such box.
    if (expenditure) {
        auto* grupa = new ui::DBLookupCombo(tab.page);
        grupa->setObjectName(QStringLiteral("cbGrupa"));
        grupa->link().autoEdit = false;
        grupa->setList(&dm_.TblGpParw, QStringLiteral("GRUPA"), QStringLiteral("NAZWA"));
        grupa->bind(&ds, QStringLiteral("GRUPA"));
        form->addRow(QStringLiteral("Grupa:"), grupa);
    }
    tab.dpocz = dateEdit(ds, "DPOCZ", tab.page);
    tab.dkon = dateEdit(ds, "DKON", tab.page);
    tab.uwagi = memo(ds, tab.page);
    form->addRow(QStringLiteral("Data od:"), tab.dpocz);
    form->addRow(QStringLiteral("Data do:"), tab.dkon);
    form->addRow(QStringLiteral("Uwagi:"), tab.uwagi);
    layout->addLayout(form);

    layout->addLayout(buildButtons(tab));
    return tab.page;
}

// Requires tab.page to exist, as it becomes the buttons' parent. The returned layout has no owner
// until the caller adds it to the page's layout.
QLayout* TFrmKlasyfB::buildButtons(TEditTab& tab)
{
    auto* buttons = new QHBoxLayout;
    tab.btnNew = button(QStringLiteral("&Dopisz nową"), tab.page, buttons);
    tab.btnEdit = button(QStringLiteral("&Edytuj"), tab.page, buttons);
    tab.btnDelete = button(QStringLiteral("&Usuń"), tab.page, buttons);
    buttons->addStretch();
    tab.btnCancel = button(QStringLiteral("Anuluj zmiany"), tab.page, buttons);
    tab.btnPost = button(QStringLiteral("&Zatwierdź zmiany"), tab.page, buttons);
    // The handlers keep a copy of the list's tag and look the tab up again through Tab() when
    // clicked, so they hold no reference to this function's parameter.
    const TList list = tab.list;
    ui::connectGuarded(tab.btnNew, &QPushButton::clicked, this, [this, list] { NewClick(list); });
    ui::connectGuarded(tab.btnEdit, &QPushButton::clicked, this, [this, list] { EditClick(list); });
    ui::connectGuarded(tab.btnDelete, &QPushButton::clicked, this, [this, list] { DeleteClick(list); });
    ui::connectGuarded(tab.btnCancel, &QPushButton::clicked, this, [this, list] { CancelClick(list); });
    ui::connectGuarded(tab.btnPost, &QPushButton::clicked, this, [this, list] { PostClick(list); });
    return buttons;
}

// The grid is handed back through the reference because the window needs it later in Grids(), for
// column widths and for cleanup. Ended rows are not greyed on these pages.
QWidget* TFrmKlasyfB::buildFourthPage(data::DataSet& ds, ui::DataGrid*& grid)
{
    auto* page = new QWidget(PageControl);
    auto* layout = new QVBoxLayout(page);
    grid = makeGrid(ds, "PAR4", "4.cyfra", "Opis", false);
    grid->setParent(page);
    layout->addWidget(grid, 1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Uwagi"), memo(ds, page));
    layout->addLayout(form);
    return page;
}

// ---- Commands --------------------------------------------------------------------------------

void TFrmKlasyfB::SetOperation(TEditTab& tab, bool on)
{
    // The flag is set before UpdateButtons, which reads it. The page is remembered so
    // PageControlChange can return to it, and the grid is disabled so that the user cannot move to
    // another row while one is open.
    operation_ = on;
    lockedPage_ = PageControl->currentIndex();
    tab.grid->setEnabled(!on);
    UpdateButtons();
}

void TFrmKlasyfB::UpdateButtons()
{
    for (TEditTab* tab : {&Rozdz, &ParD, &ParW}) {
        // The command buttons follow the state of their own dataset, whereas the navigator and the
        // filter below follow the window-wide operation flag. Posting and cancelling need only an
        // open row, since adding and editing already required the write right.
        const bool open = dm_.DataSetOf(tab->list).IsEditing();
        tab->btnNew->setEnabled(canWrite_ && !open);
        tab->btnEdit->setEnabled(canWrite_ && !open);
        tab->btnDelete->setEnabled(canWrite_ && !open);
        tab->btnPost->setEnabled(open);
        tab->btnCancel->setEnabled(open);
        // Only the paragraph tabs have flags; the chapters tab leaves this pointer unset.
        if (tab->flags) tab->flags->setEnabled(open);
    }
    // Stepping to another section would change the context of a chapter that is still being
    // edited.
    btnPriorDzial->setEnabled(!operation_);
    btnNextDzial->setEnabled(!operation_);
    // A filter change re-reads the lists, so it waits for the open row.
    cbPokaz->setEnabled(!operation_);
    edRok->setEnabled(!operation_);
    edData->setEnabled(!operation_);
}

void TFrmKlasyfB::NewClick(TList list)
{
    TEditTab& tab = Tab(list);
    // A failed append is cancelled at once, so no half-started row stays behind. SetOperation has
    // not run yet, so the list and the tabs remain usable.
    if (!ui::runDataAction([&] { dm_.Append(list); })) {
        dm_.Cancel(list);
        return;
    }
    SetOperation(tab, true);
    tab.code->setFocus();
}

void TFrmKlasyfB::EditClick(TList list)
{
    TEditTab& tab = Tab(list);
    // A refused edit returns before anything in the window has changed.
    if (!dm_.Edit(list)) return;
    SetOperation(tab, true);
    tab.name->setFocus();
}

void TFrmKlasyfB::DeleteClick(TList list)
{
    // A row still in use is refused before anything is asked.
    if (!dm_.Deletable(list)) return;
    ui::DialogRequest r;
    r.kind = ui::DialogKind::Confirmation;
    r.caption = kDeleteCaption;
    r.text = list == TList::Rozdz ? kDeleteRozdzQuestion : kDeleteParQuestion;
    r.buttons = {ui::Button::Yes, ui::Button::No, ui::Button::Cancel};
    r.defaultButton = ui::Button::No;  // a stray Enter deletes nothing
    // Both No and Cancel leave the row alone; only an explicit Yes goes on.
    if (ui::dialogs().show(r) != ui::Button::Yes) return;
    dm_.Delete(list);
    UpdateButtons();
}

void TFrmKlasyfB::PostClick(TList list)
{
    TEditTab& tab = Tab(list);
    // A refused post leaves the row open, the list disabled and the flag set.
    if (!dm_.Post(list)) return;
    SetOperation(tab, false);
    // The grid can take the focus only because SetOperation has just enabled it again; a disabled
    // widget would not accept it.
    tab.grid->setFocus();
}

// Serves both the button and the Escape key, so the two leave the window in the same state.
void TFrmKlasyfB::CancelClick(TList list)
{
    TEditTab& tab = Tab(list);
    dm_.Cancel(list);
    SetOperation(tab, false);
    tab.grid->setFocus();
}

// ---- Tabs, closing, filter -------------------------------------------------------------------

void TFrmKlasyfB::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ui::RunGuarded(this, [this] {
        operation_ = false;
        PageControl->setCurrentIndex(0);
        // Needed even though PageControlChange also sets the focus: when the first tab is already
        // current, setting the index emits no signal.
        GridDzialy->setFocus();
        UpdateButtons();
        FitColumns();
    });
}

void TFrmKlasyfB::PageControlChange(int index)
{
    if (operation_ && index != lockedPage_) {
        {
            // The tab has already changed when this handler runs, so it is switched back. Signals
            // are blocked to keep that switch from calling the handler again, and the message
            // comes after the old page is back.
            const QSignalBlocker block(PageControl);
            PageControl->setCurrentIndex(lockedPage_);
        }
        ui::dialogs().error(kKlasyfTabRefused);
        return;
    }
    // Tabs 0 to 3 put the focus in their list; the two fourth-digit tabs leave it where it is. An
    // index of -1 means no tab is current.
    if (index >= 0 && index < 4) Grids()[index]->setFocus();
}

bool TFrmKlasyfB::CanClose(int)
{
    // An open row must be posted or cancelled first, whatever result the dialog would close with.
    if (operation_) {
        ui::dialogs().error(kKlasyfCloseRefused);
        return false;
    }
    return true;
}

void TFrmKlasyfB::cbPokazChange(int index)
{
    // Index 1 is the year and 2 the date; with 0 both boxes are hidden. Choosing the year applies
    // the one already in the box immediately.
    edRok->setVisible(index == 1);
    edData->setVisible(index == 2);
    // The date applies once it is changed.
    if (index != 2) ApplyFilter();
}

void TFrmKlasyfB::edRokChange(const QString& text)
{
    bool ok = false;
    // Only the success flag matters, as the filter takes the text itself. Spaces around the number
    // are tolerated, so " 2024 " passes and "20x4" is refused before any list is re-read.
    text.trimmed().toInt(&ok);
    if (!ok) {
        ui::dialogs().error(kBadYearMessage);
        edRok->setFocus();
        return;
    }
    if (edRok->isVisibleTo(this)) ApplyFilter();
}

void TFrmKlasyfB::ApplyFilter()
{
    // The year and the date are both filled in whatever the choice; the kind tells the module
    // which view is wanted.
    TViewFilter f;
    f.kind = cbPokaz->currentIndex() == 1 ? TViewFilterKind::Year
             : cbPokaz->currentIndex() == 2 ? TViewFilterKind::Date
                                             : TViewFilterKind::All;
    f.year = edRok->text();
    f.date = edData->date();
    dm_.SetViewFilter(f);
}

// ---- Hint and column widths ------------------------------------------------------------------

void TFrmKlasyfB::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ui::RunGuarded(this, [this] { FitColumns(); });
}

void TFrmKlasyfB::FitColumns()
{
    // The name column gets what the code column leaves: in a grid 600 wide with a code column of
    // 80, that is 600 - 80 - 23 = 497. A grid only 90 wide would give -13, so the width stops at
    // 0.
    for (ui::DataGrid* g : Grids())
        if (g->model()->columnCount() > 1) g->setColumnWidth(1, std::max(0, g->width() - g->columnWidth(0) - 23));
}

bool TFrmKlasyfB::eventFilter(QObject* watched, QEvent* event)
{
    return ui::GuardedEvent(this, [&] {
        const QEvent::Type t = event->type();
        if (watched == Rozdz.btnNew && (t == QEvent::Enter || t == QEvent::MouseMove)) {
            lblHint->setText(Rozdz.btnNew->toolTip());
            // A move the button ignores would reach its page, which clears the hint.
            if (t == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) return true;
        } else if ((watched == Rozdz.page || watched == PageControl) && t == QEvent::MouseMove) {
            // Moving off the button onto its page or the tab control removes the hint.
            lblHint->clear();
        } else if (t == QEvent::Resize) {
            // A grid can be resized without the window, for example when its page is first laid
            // out, so it is refitted on its own resize as well.
            for (ui::DataGrid* g : Grids())
                if (watched == g && g->model()->columnCount() > 1)
                    g->setColumnWidth(1, std::max(0, g->width() - g->columnWidth(0) - 23));
        }
        return QDialog::eventFilter(watched, event);
    });
}

// ---- Opening ---------------------------------------------------------------------------------

void ShowKlasyfB(int mode, const TKlasyfContext& ctx, QWidget* parent)
{
    Q_UNUSED(mode);  // mode 1 is the only one
    // Without a database there is nothing to show, and the command ends without a message.
    if (!ctx.DB) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<TdtmKlasyFb> dtmKlasyFb;
    try {
        dtmKlasyFb = std::make_unique<TdtmKlasyFb>(*ctx.DB, ctx.Today);
    } catch (const std::exception& e) {
        // The override cursor applies to the whole application and is stacked, so each path must
        // restore it once. Here that happens before the message, so the user does not answer it
        // under an hourglass.
        QApplication::restoreOverrideCursor();
        ui::dialogs().error(QStringLiteral("Niepowodzenie przy otwieraniu tabel bazy danych. [dtmKlasyFb]\n") +
                            QString::fromUtf8(e.what()));
        return;
    }
    auto FrmKlasyfB = std::make_unique<TFrmKlasyfB>(*dtmKlasyFb, ctx, parent);
    // Restored before exec(), which does not return until the window is closed.
    QApplication::restoreOverrideCursor();
    FrmKlasyfB->exec();
    // The window goes first: it is bound to the module's datasets.
    FrmKlasyfB.reset();
    dtmKlasyFb.reset();
}

TKlasyfContext KlasyfContextOf(core::TMainForm& form)
{
    TKlasyfContext ctx;
    // Before the main data module exists the context goes back with no database assigned.
    if (!form.dtmMain) return ctx;
    ctx.DB = &form.dtmMain->DB;
    ctx.Rokb = form.dtmMain->CurrentYear();
    // Without a rights object the level keeps the default of a new context.
    if (form.Rights) ctx.Level = form.Rights->GetRightLevel(QStringLiteral("S_KlB"));
    return ctx;
}

// The context is passed as a function and called at each opening, so the year and the right are
// those of that moment and not of registration. A call without arguments uses mode 1.
void RegisterKlasyfB(core::TCommandRegistry& registry, std::function<TKlasyfContext()> context, QWidget* parent)
{
    registry.Register(QStringLiteral("ShowKlasyfB"), [context = std::move(context), parent](const QVariantList& args) {
        ShowKlasyfB(args.value(0, 1).toInt(), context(), parent);
    });
}

void RegisterKlasyfB(core::TCommandRegistry& registry, core::TMainForm& form)
{
    // The form is captured by reference and is also the parent, so it must still exist whenever
    // the command runs.
    RegisterKlasyfB(registry, [&form] { return KlasyfContextOf(form); }, &form);
}

}  // namespace tarvo::dictionaries
