/*
 * Builds the widgets of the filter panel and keeps them in step with a TFilterPanel, which holds
 * the actual choices. A user action goes through a handler into panel_, and the fill functions
 * then redraw the affected widgets from panel_ and the dictionaries. Where the flow or the budget
 * part changes, the callback in sources_ runs between those two steps, so that the dictionaries
 * are current before they are shown. While syncing_ is set, signals caused by filling are not
 * written back to the panel. The widget arrays are indexed by the list constants, not by tab
 * position.
 */
#include "analysis/filter/FilterPanelWidget.h"

#include "platform/data/DataSet.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/Guarded.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvo::analysis {

namespace {

// Decodes the literal as UTF-8, which the Polish letters in the captions need.
QString s(const char* text) { return QString::fromUtf8(text); }

// One row builds one tab. Its position in the table sets the tab order, while `list` picks the
// slot in choosers, removers and grids, so rows can be reordered without touching the handlers.
// `chooser`, `remover` and `grid` are Qt object names; the two captions are shown to the user.
struct TCodeTab {
    TCodeList list;
    const char* caption;
    const char* chooser;
    const char* remover;
    const char* grid;
    const char* codeCaption;
};
// The tabs of "Filtry" in their order.
const TCodeTab kCodeTabs[] = {
    {clPar, "Paragraf", "lcParagraf1", "btnUsunPar", "dbgPar", "Paragraf"},
    {clPar4, "Paragraf (4-ta cyfra)", "lcParagraf2", "btnUsunPar4", "dbgPar4", "4-ta cyfra"},
    {clDzial, "Dział", "lcDzial", "btnUsunDzial", "dbgDzial", "Dział"},
    {clRozdzial, "Rozdział", "lcRozdzial", "btnUsunRozdzial", "dbgRozdzial", "Rozdział"},
    {clZadanie, "Zadanie", "lcZadanie", "btnUsunZad", "dbgZadanie", "Kod zadania"},
    {clJB, "Jednostka budżetowa", "lcJB", "btnUsunJB", "dbgJB", "Kod jednostki"},
    {clZF, "Źródło finansowania", "lcZF", "btnUsunZF", "dbgZF", "Kod źródła"},
};

// Same scheme for the check lists: `list` is the slot in checkLists, rbWszystkie and rbWybrane,
// and `all` and `chosen` are the object names of the two radio buttons beside the list.
struct TCheckTab {
    TCheckList list;
    const char* caption;
    const char* listName;
    const char* all;
    const char* chosen;
};
const TCheckTab kCheckTabs[] = {
    {ckZadNad, "Zadania nadrzędne", "cbxlZN", "rbZNWsz", "rbZNWy"},
    {ckTypJB, "Typy jednostek budżetowych", "cbxlTJ", "rbTJWsz", "rbTJWy"},
    {ckGrPar, "Grupy paragrafów", "cbxlGP", "rbGPWsz", "rbGPWy"},
    {ckGrZad, "Grupy zadań", "cbxlGZ", "rbGZWsz", "rbGZWy"},
    {ckRodzZad, "Rodzaje zadań", "cbxlRZ", "rbRZWsz", "rbRZWy"},
};

// A chooser adds its code when the user picks it from the open list or presses Enter on it; the
// letters typed into the closed list only move to the matching code.
class TChooserCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Receives the index of the item to add. It may be empty; both places that call it test it
    // first.
    std::function<void(int)> chosen;

    void showPopup() override
    {
        fromPopup_ = true;
        QComboBox::showPopup();
    }
    // Reached from the activated signal, which Qt also sends for a choice made in the closed list;
    // such an index is dropped unless showPopup ran before. The flag is cleared ahead of the
    // callback, so one opening gives at most one call.
    void picked(int index)
    {
        if (!fromPopup_) return;
        fromPopup_ = false;
        if (chosen) chosen(index);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Enter is consumed here and adds the code the closed list stands on. With nothing
        // selected the key goes to the base class. ChooserActivated resets the index to -1, so a
        // second Enter does not add the code again. The call is wrapped in RunGuarded because a
        // key event does not pass through connectGuarded.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentIndex() >= 0) {
            ui::RunGuarded(this, [this] {
                if (chosen) chosen(currentIndex());
            });
            return;
        }
        QComboBox::keyPressEvent(e);
    }

private:
    bool fromPopup_ = false;
};

// Parallel to FlowCaptions() and FlowLetters(): index i has to mean the same flow in all three,
// since ReadFlowLetter turns a button's index straight into a letter.
const char* const kFlowNames[5] = {"rbDochody", "rbWydatki", "rbPrzychody", "rbRozchody", "rbStanS"};

}  // namespace

// Creates and connects the widgets but reads no dictionary, so the choosers, grids and check lists
// stay empty until SyncFromPanel. The panel is kept by reference and must outlive the widget; the
// sources are moved in.
TFilterPanelWidget::TFilterPanelWidget(TFilterPanel& panel, TFilterSources sources, QWidget* parent)
    : QWidget(parent), panel_(panel), sources_(std::move(sources))
{
    setObjectName(QStringLiteral("pnlFiltr"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* flowRow = new QHBoxLayout;
    flowRow->addWidget(new QLabel(s("Przepływ:"), this));
    auto* flowGroup = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) {
        rbFlow[size_t(i)] = new QRadioButton(FlowCaptions().at(i), this);
        rbFlow[size_t(i)]->setObjectName(QLatin1String(kFlowNames[i]));
        flowGroup->addButton(rbFlow[size_t(i)]);
        flowRow->addWidget(rbFlow[size_t(i)]);
        // The signal is clicked, not toggled, because setChecked does not send it. SyncFromPanel
        // can therefore set the button without starting rbPrzeplywClick again.
        ui::connectGuarded(rbFlow[size_t(i)], &QRadioButton::clicked, this, [this] { rbPrzeplywClick(); });
    }
    rbFlow[0]->setChecked(true);
    flowRow->addStretch(1);
    Button4 = new QPushButton(s("Filtruj"), this);
    Button4->setObjectName(QStringLiteral("Button4"));
    flowRow->addWidget(Button4);
    layout->addLayout(flowRow);

    // "Filtry": the lists of chosen codes.
    JvScrollMaxBand1 = new ui::CollapsibleBand(s("Filtry"), this);
    JvScrollMaxBand1->setObjectName(QStringLiteral("JvScrollMaxBand1"));
    PageControl2 = new QTabWidget(JvScrollMaxBand1->content());
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    for (const TCodeTab& t : kCodeTabs) {
        auto* page = new QWidget(PageControl2);
        auto* pageLayout = new QHBoxLayout(page);
        auto* left = new QVBoxLayout;
        auto* chooser = new TChooserCombo(page);
        chooser->setObjectName(QLatin1String(t.chooser));
        // As wide as forty characters whatever its names (a paragraph's runs to two hundred): the
        // list of chosen codes beside it keeps the rest of the row for the codes and their names.
        chooser->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        chooser->setMinimumContentsLength(40);
        chooser->setMinimumWidth(320);
        chooser->setMaxVisibleItems(20);
        auto* remover = new QPushButton(s("Usuń"), page);
        remover->setObjectName(QLatin1String(t.remover));
        left->addWidget(chooser);
        left->addWidget(remover, 0, Qt::AlignLeft);
        left->addStretch(1);
        auto* grid = new QTableWidget(0, 2, page);
        grid->setObjectName(QLatin1String(t.grid));
        grid->setHorizontalHeaderLabels({s(t.codeCaption), s("Nazwa")});
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->verticalHeader()->setVisible(false);
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->setMinimumHeight(90);
        pageLayout->addLayout(left);
        pageLayout->addWidget(grid, 1);
        PageControl2->addTab(page, s(t.caption));
        // The array keeps the chooser as a plain QComboBox, so its `chosen` callback has to be set
        // below, while the real type is still at hand.
        choosers[t.list] = chooser;
        removers[t.list] = remover;
        grids[t.list] = grid;
        const TCodeList list = t.list;
        chooser->chosen = [this, list](int index) { ChooserActivated(list, index); };
        // The path of a pick is activated, picked, chosen, ChooserActivated, and from there into
        // the panel and the grid.
        ui::connectGuarded(chooser, &QComboBox::activated, this, [chooser](int index) { chooser->picked(index); });
        ui::connectGuarded(remover, &QPushButton::clicked, this, [this, list] { RemoveClick(list); });
    }
    // Connected after the tabs are in, because adding the first page to a QTabWidget already
    // changes the current tab.
    ui::connectGuarded(PageControl2, &QTabWidget::currentChanged, this, [this] {
        if (focusResult) focusResult();
    });
    JvScrollMaxBand1->contentLayout()->addWidget(PageControl2);
    layout->addWidget(JvScrollMaxBand1);

    // "Dodatkowe filtry".
    JvScrollMaxBand2 = new ui::CollapsibleBand(s("Dodatkowe filtry"), this);
    JvScrollMaxBand2->setObjectName(QStringLiteral("JvScrollMaxBand2"));
    auto* extra = new QHBoxLayout;
    auto* partBox = new QGroupBox(s("Część budżetu"), JvScrollMaxBand2->content());
    auto* partLayout = new QVBoxLayout(partBox);
    rbCBRazem = new QRadioButton(s("Gminna i powiatowa"), partBox);
    rbCBRazem->setObjectName(QStringLiteral("rbCBRazem"));
    rbCBGmina = new QRadioButton(s("Gminna"), partBox);
    rbCBGmina->setObjectName(QStringLiteral("rbCBGmina"));
    rbCBPowiat = new QRadioButton(s("Powiatowa"), partBox);
    rbCBPowiat->setObjectName(QStringLiteral("rbCBPowiat"));
    rbCBRazem->setChecked(true);
    // These three exclude one another through their common parent partBox, so they need no button
    // group.
    for (QRadioButton* rb : {rbCBRazem, rbCBGmina, rbCBPowiat}) {
        partLayout->addWidget(rb);
        ui::connectGuarded(rb, &QRadioButton::clicked, this, [this] { rbCBClick(); });
    }
    partLayout->addStretch(1);
    extra->addWidget(partBox);

    PageControl3 = new QTabWidget(JvScrollMaxBand2->content());
    PageControl3->setObjectName(QStringLiteral("PageControl3"));
    for (const TCheckTab& t : kCheckTabs) {
        auto* page = new QWidget(PageControl3);
        auto* pageLayout = new QHBoxLayout(page);
        auto* radios = new QVBoxLayout;
        auto* group = new QButtonGroup(page);
        auto* all = new QRadioButton(s("Wszystkie"), page);
        all->setObjectName(QLatin1String(t.all));
        auto* chosen = new QRadioButton(s("Wybrane"), page);
        chosen->setObjectName(QLatin1String(t.chosen));
        group->addButton(all);
        group->addButton(chosen);
        all->setChecked(true);
        radios->addWidget(all);
        radios->addWidget(chosen);
        radios->addStretch(1);
        auto* list = new QListWidget(page);
        list->setObjectName(QLatin1String(t.listName));
        list->setMinimumHeight(90);
        // Matches "Wszystkie" being checked; later fillCheckList sets this state from the pair.
        list->setEnabled(false);
        pageLayout->addLayout(radios);
        pageLayout->addWidget(list, 1);
        PageControl3->addTab(page, s(t.caption));
        checkLists[t.list] = list;
        rbWszystkie[t.list] = all;
        rbWybrane[t.list] = chosen;
        const TCheckList which = t.list;
        ui::connectGuarded(all, &QRadioButton::clicked, this, [this, which] { PairClick(which, false); });
        ui::connectGuarded(chosen, &QRadioButton::clicked, this, [this, which] { PairClick(which, true); });
        // Qt sends itemChanged for changes made by code as well, hence the syncing_ test. The
        // number in UserRole is the row in the pair's dictionary, not the position on screen: if
        // SortedRows gives 2, 0, 1, ticking the top item calls SetChecked with row 2.
        ui::connectGuarded(list, &QListWidget::itemChanged, this, [this, which](QListWidgetItem* item) {
            if (syncing_ || !item) return;
            panel_.SetChecked(which, item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked);
        });
    }
    extra->addWidget(PageControl3, 1);

    auto* side = new QVBoxLayout;
    hostBox_ = new QWidget(JvScrollMaxBand2->content());
    hostBox_->setObjectName(QStringLiteral("pnlHost"));
    side->addWidget(hostBox_);
    auto* paramBox = new QGroupBox(s("Parametry zadań"), JvScrollMaxBand2->content());
    auto* paramLayout = new QVBoxLayout(paramBox);
    chBiez = new QCheckBox(s("Bieżące"), paramBox);
    chBiez->setObjectName(QStringLiteral("chBiez"));
    chMaj = new QCheckBox(s("Majątkowe"), paramBox);
    chMaj->setObjectName(QStringLiteral("chMaj"));
    chWPI = new QCheckBox(s("WPI"), paramBox);
    chWPI->setObjectName(QStringLiteral("chWPI"));
    chUE = new QCheckBox(s("UE"), paramBox);
    chUE->setObjectName(QStringLiteral("chUE"));
    // Ticked before the connection below is made. The toggled signal also comes from setChecked,
    // so afterwards these lines would run readOptions and overwrite the panel's options with the
    // boxes' start values.
    chBiez->setChecked(true);
    chMaj->setChecked(true);
    for (QCheckBox* c : {chBiez, chMaj, chWPI, chUE}) {
        paramLayout->addWidget(c);
        ui::connectGuarded(c, &QCheckBox::toggled, this, [this] { readOptions(); });
    }
    side->addWidget(paramBox);
    side->addStretch(1);
    extra->addLayout(side);
    JvScrollMaxBand2->contentLayout()->addLayout(extra);
    layout->addWidget(JvScrollMaxBand2);

    // One band open at a time; both start closed.
    JvScrollMaxBand1->setExpanded(false);
    JvScrollMaxBand2->setExpanded(false);
    ui::connectGuarded(JvScrollMaxBand1, &ui::CollapsibleBand::aboutToExpand, this, [this] { JvScrollMaxBand2->setExpanded(false); });
    ui::connectGuarded(JvScrollMaxBand2, &ui::CollapsibleBand::aboutToExpand, this, [this] { JvScrollMaxBand1->setExpanded(false); });
    // This also writes false to the panel's SourceLevel, so a host that works with financing
    // sources has to call SetSourceLevel(true) after construction.
    SetSourceLevel(false);
}

// Copies all four boxes whichever one changed, which is why it must not run during SyncFromPanel.
// Say the panel has Biezace false and Wpi true while the boxes show the opposite: unticking chBiez
// would copy the old chWPI state and set Wpi to false before SyncFromPanel got to read it.
void TFilterPanelWidget::readOptions()
{
    if (syncing_) return;
    panel_.Biezace = chBiez->isChecked();
    panel_.Majatkowe = chMaj->isChecked();
    panel_.Wpi = chWPI->isChecked();
    panel_.Ue = chUE->isChecked();
}

// Call it after the dictionaries are read, since the choosers are filled from their current rows.
// The budget part buttons and the enabled state of the source tab are not touched here. A flow
// letter missing from FlowLetters() leaves the checked button as it was.
void TFilterPanelWidget::SyncFromPanel()
{
    syncing_ = true;
    for (int l = 0; l < clCount; ++l) {
        fillChooser(TCodeList(l));
        fillGrid(TCodeList(l));
    }
    for (int l = 0; l < ckCount; ++l) fillCheckList(TCheckList(l));
    const int flow = FlowLetters().indexOf(panel_.Flow());
    if (flow >= 0) rbFlow[size_t(flow)]->setChecked(true);
    chBiez->setChecked(panel_.Biezace);
    chMaj->setChecked(panel_.Majatkowe);
    chWPI->setChecked(panel_.Wpi);
    chUE->setChecked(panel_.Ue);
    syncing_ = false;
}

// Only the flag and the enabled state change; the tab's chooser and grid are neither cleared nor
// refilled.
void TFilterPanelWidget::SetSourceLevel(bool on)
{
    panel_.SourceLevel = on;
    choosers[clZF]->setEnabled(on);
    removers[clZF]->setEnabled(on);
    grids[clZF]->setEnabled(on);
}

// Rebuilds the list from the rows of the dictionary. A null or closed data set leaves it empty; an
// open one must have the list's code field and NAZWA.
void TFilterPanelWidget::fillChooser(TCodeList list)
{
    QComboBox* combo = choosers[list];
    // Clearing and adding items moves the current index, so signals are held back until the list
    // is complete. The previous blocking state is restored at the end, not simply switched off.
    const bool was = combo->blockSignals(true);
    combo->clear();
    if (data::DataSet* ds = sources_.dictionaries[list]; ds && ds->Active()) {
        const int code = ds->FieldByName(sources_.codeFields[list]).Index();
        const int name = ds->FieldByName("NAZWA").Index();
        for (int r = 0; r < ds->RecordCount(); ++r) {
            const QString c = ds->ValueAt(r, code).toString().trimmed();
            const QString n = ds->ValueAt(r, name).toString().trimmed();
            // The shown text joins code and name, so both are also kept apart for
            // ChooserActivated: the code in UserRole, the name in UserRole + 1. Code "010" with
            // name "Abc" is shown as "010  Abc".
            combo->addItem(c + QStringLiteral("  ") + n, c);
            combo->setItemData(combo->count() - 1, n, Qt::UserRole + 1);
        }
    }
    // An empty combo box selects the first item added to it. Resetting to -1 means no code is
    // preselected and Enter cannot add one by accident.
    combo->setCurrentIndex(-1);
    combo->blockSignals(was);
}

// Redraws the grid from the panel's Shown rows and puts the cursor on the row whose code equals
// `current`. With three rows and `current` equal to the third code, `select` ends as 2; with no
// match it stays 0, and with no rows it is -1 and no cell is set.
void TFilterPanelWidget::fillGrid(TCodeList list, const QString& current)
{
    QTableWidget* grid = grids[list];
    const std::vector<TChosenCode> rows = panel_.Shown(list);
    grid->setRowCount(int(rows.size()));
    int select = rows.empty() ? -1 : 0;
    for (int r = 0; r < int(rows.size()); ++r) {
        grid->setItem(r, 0, new QTableWidgetItem(rows[size_t(r)].code));
        grid->setItem(r, 1, new QTableWidgetItem(rows[size_t(r)].nazwa));
        if (rows[size_t(r)].code == current) select = r;
    }
    grid->resizeColumnToContents(0);
    if (select >= 0) grid->setCurrentCell(select, 0);
}

void TFilterPanelWidget::fillCheckList(TCheckList list)
{
    QListWidget* box = checkLists[list];
    const TCheckPair& pair = panel_.Pair(list);
    // The old value is restored at the end because SyncFromPanel calls this with syncing_ already
    // true. Setting it to false here would let the toggled signals of the option boxes through to
    // readOptions.
    const bool was = syncing_;
    syncing_ = true;
    box->clear();
    for (int row : panel_.SortedRows(list)) {
        // Passing `box` inserts the item at once, so each setter below already sends itemChanged,
        // the first of them before the row number is stored. Without syncing_ those signals would
        // write into the panel's ticks.
        auto* item = new QListWidgetItem(pair.dictionary[size_t(row)].nazwa, box);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setData(Qt::UserRole, row);
        item->setCheckState(pair.checked[size_t(row)] ? Qt::Checked : Qt::Unchecked);
    }
    rbWszystkie[list]->setEnabled(pair.Enabled());
    rbWybrane[list]->setEnabled(pair.Enabled());
    (pair.wybrane ? rbWybrane[list] : rbWszystkie[list])->setChecked(true);
    box->setEnabled(pair.ListEnabled());
    syncing_ = was;
}

// If no button is checked the panel's own letter is returned, so SetFlow is then given the flow it
// already has.
QString TFilterPanelWidget::ReadFlowLetter() const
{
    for (int i = 0; i < 5; ++i)
        if (rbFlow[size_t(i)]->isChecked()) return FlowLetters().at(i);
    return panel_.Flow();
}

void TFilterPanelWidget::rbPrzeplywClick()
{
    // The flow dictionaries' parameters follow the new letter (the host's flowChanged).
    if (!panel_.SetFlow(ReadFlowLetter())) return;
    // The order matters: SetFlow has stored the new letter, the callback re-reads the dictionaries
    // with it, and only then can SyncFromPanel show them. Filling first would show the previous
    // flow's codes.
    if (sources_.flowChanged) sources_.flowChanged();
    SyncFromPanel();
}

// The part is stored before the callback, whose filtering may depend on it. Afterwards only the
// task chooser and the parent task list are refilled; the other widgets keep their contents.
void TFilterPanelWidget::rbCBClick()
{
    panel_.BudgetPart = rbCBGmina->isChecked()    ? TBudgetPart::Gmina
                        : rbCBPowiat->isChecked() ? TBudgetPart::Powiat
                                                  : TBudgetPart::Razem;
    if (sources_.budgetPartChanged) sources_.budgetPartChanged();
    fillChooser(clZadanie);
    fillCheckList(ckZadNad);
}

// Adds the item at `index` to the panel, then redraws the grid with the cursor on that code. An
// index outside the list, such as -1 for no selection, does nothing.
void TFilterPanelWidget::ChooserActivated(TCodeList list, int index)
{
    QComboBox* combo = choosers[list];
    if (index < 0 || index >= combo->count()) return;
    const QString code = combo->itemData(index).toString();
    const QString nazwa = combo->itemData(index, Qt::UserRole + 1).toString();
    panel_.Add(list, code, nazwa);
    fillGrid(list, code);
    // Clears the chooser for the next pick; setCurrentIndex does not send activated, so this does
    // not come back here.
    combo->setCurrentIndex(-1);
    grids[list]->setFocus();
}

void TFilterPanelWidget::RemoveClick(TCodeList list)
{
    QTableWidget* grid = grids[list];
    const int row = grid->currentRow();
    if (row >= 0 && grid->item(row, 0)) {
        // The entry is named to the panel by the texts in the grid, not by row number. After the
        // refill the cursor goes to the first remaining row.
        panel_.Remove(list, grid->item(row, 0)->text(), grid->item(row, 1) ? grid->item(row, 1)->text() : QString());
        fillGrid(list);
    }
    grid->setFocus();
}

// The list is redrawn because its ticks and its enabled state are both taken from the pair that
// SetWybrane has just worked on.
void TFilterPanelWidget::PairClick(TCheckList list, bool wybrane)
{
    panel_.SetWybrane(list, wybrane);
    fillCheckList(list);
}

// Adds one row of four captioned read-only fields and returns pointers to them; the caller writes
// the texts. `names` is taken in the order number, date, status, version. The widgets belong to
// `owner`, the row to `layout`.
TResolutionHeader AddResolutionHeader(QWidget* owner, QBoxLayout* layout, const std::array<const char*, 4>& names)
{
    auto* top = new QHBoxLayout;
    const auto field = [owner, top](const QString& caption, const char* name, int chars) {
        top->addWidget(new QLabel(caption, owner));
        auto* e = new QLineEdit(owner);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        // Room for `chars` average characters plus 12 pixels for frame and margins: at 7 pixels a
        // character, 18 characters give 7 * 18 + 12 = 138.
        e->setMinimumWidth(e->fontMetrics().averageCharWidth() * chars + 12);
        top->addWidget(e);
        return e;
    };
    TResolutionHeader h;
    h.nrU = field(QStringLiteral("Uchwała"), names[0], 18);
    h.dataU = field(QStringLiteral("z dnia"), names[1], 10);
    h.status = field(QStringLiteral("Wersja budżetu organu"), names[2], 18);
    h.wersja = field(QStringLiteral("nr"), names[3], 3);
    top->addStretch(1);
    layout->addLayout(top);
    return h;
}

}  // namespace tarvo::analysis
