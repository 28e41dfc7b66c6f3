/*
 * Builds and runs the tabbed window in which a unit's schedules, their versions, their monthly
 * positions and their classification levels are browsed and changed. The constructor makes a bare
 * dialog; AttachData creates the pages over the data sets of the data object and then links hooks
 * to those sets. A row move or a fresh read reaches a hook, which calls UnitChanged or ApplyState,
 * and ApplyState asks the data object for one edit state and spreads it over the widgets. User
 * commands go the other way, straight to the data object. The free functions at the top build and
 * refresh the positions grid, the flow choice and the bottom buttons from nothing but their
 * arguments.
 */
#include "execution/schedules2/frmHarmonogram.h"

#include "core/mainwindow/CommandRegistry.h"
#include "platform/data/DataSet.h"
#include "platform/data/TableModel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/LocateEdit.h"
#include "platform/ui/MonthCalendar.h"
#include "platform/ui/NavigatorBar.h"
#include "platform/ui/RichTextEdit.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <iterator>

namespace tarvo::execution {

namespace {

// Gives an empty string when the set is null, closed or without rows, so labels fed from it go
// blank instead of keeping the previous row's text.
QString text(data::DataSet* ds, const char* field)
{
    if (!ds || !ds->Active() || ds->IsEmpty()) return {};
    return ds->FieldByName(field).DisplayText().trimmed();
}

// Delphi-style colour values $BBGGRR.
QColor bgr(unsigned v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

QToolButton* toolButton(const QString& caption, const QString& hint, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setToolTip(hint);
    return b;
}

// The hints hold Polish letters as UTF-8 bytes, hence the explicit conversion.
void hints(ui::NavigatorBar* bar, std::initializer_list<std::pair<ui::NavButton, const char*>> list)
{
    for (const auto& [b, hint] : list) bar->button(b)->setToolTip(QString::fromUtf8(hint));
}

}  // namespace

// Adds the dates to the days already bold, so a caller that wants a fresh marking clears the
// calendar first, as UnitChanged does. A closed set adds nothing. Rows are read by index, without
// stepping the set's current row.
void MarkCalendarBoldDays(data::DataSet& ds, const QString& field, ui::MonthCalendar& calendar)
{
    QStringList lines = calendar.BoldDays();
    if (ds.Active()) {
        const int f = ds.FieldByName(field).Index();
        for (int i = 0; i < ds.RecordCount(); ++i) ui::AddBoldDay(lines, ds.ValueAt(i, f).toDate());
    }
    calendar.SetBoldDays(lines);
}

// Lays the grid and an opaque label over one another in a single container and hands both back
// through the reference arguments. The container is their parent and frees them.
// ShowHarmLevelPositions later decides which of the two is seen.
QWidget* BuildHarmPositionsStack(data::DataSet* positions, ui::DataGrid*& grid, QLabel*& cover, QWidget* parent)
{
    auto* stack = new QWidget(parent);
    auto* sl = new QStackedLayout(stack);
    sl->setStackingMode(QStackedLayout::StackAll);
    grid = new ui::DataGrid(positions, stack);
    grid->setObjectName(QStringLiteral("gridPos"));
    // The classification columns in the order of kHarmGridKeyColumns, the plan, the sum and the
    // difference; the months keep the captions of their fields.
    static const char* const keyCaptions[] = {"Dział", "Rozdział", "Grupa paragrafów", "Paragraf", "4-ta cyfra",
                                              "Grupa zadań", "Zadanie", "Grupa źródeł", "Źródło finansowania"};
    // Captions and key columns are paired by position in the loop below; a column added to one
    // list alone stops the build here.
    static_assert(std::size(keyCaptions) == kHarmGridKeyColumns.size());
    QList<data::TableModel::Column> cols;
    for (size_t i = 0; i < kHarmGridKeyColumns.size(); ++i)
        cols.append({QLatin1String(kHarmGridKeyColumns[i]), QString::fromUtf8(keyCaptions[i])});
    cols.append({QStringLiteral("LU_PLAN"), QStringLiteral("Plan")});
    cols.append({QStringLiteral("C_SUM"), QStringLiteral("Suma miesięcy")});
    cols.append({QStringLiteral("C_DIF"), QStringLiteral("Różnica")});
    for (int m = 1; m <= 12; ++m) cols.append({QStringLiteral("M%1").arg(m), QString()});
    data::TableModel* model = grid->tableModel();
    grid->declareColumns(cols);
    // The function is stored in the very model it points to, so the captured pointer lives as long
    // as the function can be called.
    model->cellRole = [model](int row, int column, int role) -> QVariant {
        // Nine keys take columns 0 to 8, plan 9, sum 10, difference 11, and the months 12 to 23.
        // The number is written by hand, so it has to move together with the column list above.
        const int first = 12;  // the months follow the key columns, plan, sum and difference
        if (role == Qt::BackgroundRole && column >= first) {
            static const unsigned quarters[4] = {0xFFFFBF, 0xBFFFBF, 0xBFFFFF, 0xBFEFFF};
            // Three months share a colour: M1 in column 12 gives 0 / 3 = 0, M6 in column 17 gives
            // 5 / 3 = 1, and M12 in column 23 gives 11 / 3 = 3, the last index of the table.
            return bgr(quarters[(column - first) / 3]);
        }
        if (role == Qt::ForegroundRole && column == first - 1) {
            data::DataSet* ds = model->dataSet();
            const QVariant dif = ds->ValueAt(row, ds->FieldByName("C_DIF").Index());
            // A null difference keeps the normal text colour; a value other than zero, whether
            // above or below it, turns red.
            if (!dif.isNull() && dif.value<Decimal>() != Decimal(0, 4)) return QColor(Qt::red);
        }
        return {};
    };
    cover = new QLabel(QStringLiteral("Brak harmonogramów"), stack);
    cover->setAlignment(Qt::AlignCenter);
    // A label paints no background by default; without this the grid beneath would show through
    // and the palette colour set below would have no effect.
    cover->setAutoFillBackground(true);
    QPalette pal = cover->palette();
    // In blue-green-red order this is red FF, green FF, blue 80, a light yellow.
    pal.setColor(QPalette::Window, bgr(0x80FFFF));
    cover->setPalette(pal);
    QFont f = cover->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    cover->setFont(f);
    // The first widget added becomes the current one of the stacked layout and lies on top, so the
    // cover goes in before the grid.
    sl->addWidget(cover);
    sl->addWidget(grid);
    return stack;
}

// Creates four radio buttons whose group ids 0 to 3 follow the order of the names. ShowPositions
// uses the id as an index into THarmFlows, so the names and that table have to keep the same
// order.
QGroupBox* BuildHarmFlowBox(QWidget* parent, QButtonGroup*& flows, bool twoRows)
{
    auto* flowBox = new QGroupBox(QStringLiteral("Harmonogram:"), parent);
    // Exactly one of the two layouts is created, and the loop below tells by the grid pointer
    // which one to fill. In two rows, button 3 lands at row 3 / 2 = 1, column 3 % 2 = 1.
    auto* grid = twoRows ? new QGridLayout(flowBox) : nullptr;
    auto* row = twoRows ? nullptr : new QHBoxLayout(flowBox);
    flows = new QButtonGroup(flowBox);
    const char* const names[4] = {"dochody", "wydatki", "przychody", "rozchody"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(names[i]), flowBox);
        flows->addButton(b, i);
        if (grid)
            grid->addWidget(b, i / 2, i % 2);
        else
            row->addWidget(b);
    }
    // Checking a button from code does not emit idClicked, so this sets the starting choice
    // without loading positions. AttachData selects the matching first flow in the data.
    flows->button(0)->setChecked(true);
    return flowBox;
}

// Creates and places the buttons but connects nothing; the caller gets both pointers back and
// attaches its own handlers.
void AddHarmBottomButtons(QWidget* window, QBoxLayout* root, QPushButton*& print, QPushButton*& close)
{
    auto* bottom = new QHBoxLayout;
    print = new QPushButton(QStringLiteral("&Drukuj"), window);
    close = new QPushButton(QStringLiteral("&Zamknij"), window);
    bottom->addStretch();
    bottom->addWidget(print);
    bottom->addWidget(close);
    root->addLayout(bottom);
}

// The grid is visible just when the level was found and is approved; in the other cases the cover
// takes its place. Columns are set in both cases, so the grid is already right when it appears.
void ShowHarmLevelPositions(const THarmLevel& level, ui::DataGrid& grid, QLabel& cover)
{
    const bool approved = level.found && level.status == hkZatwierdzona;
    cover.setVisible(!approved);
    cover.raise();
    grid.setVisible(approved);
    ShowHarmLevelColumns(grid, level.parts);
}

// Touches the nine key columns 0 to 8; plan, sum, difference and the months keep their visibility.
void ShowHarmLevelColumns(ui::DataGrid& grid, const TKlasBParts& parts)
{
    const std::array<bool, 9> shown = KlasBGridColumns(parts);
    for (int c = 0; c < 9; ++c) grid.setColumnHidden(c, !shown[size_t(c)]);
}

// Makes the conversion of the unnamed namespace usable from other sources.
QColor HarmBgr(unsigned v) { return bgr(v); }

// Tells the window when a list moves to another row or is read again.
class TfrmHarmonogram::Hook : public data::DataLink {
public:
    // Registers with the set at once, so the set must not be null. Neither the set nor the owner
    // belongs to the hook.
    Hook(data::DataSet* ds, QObject* owner, std::function<void()> f) : ds_(ds), owner_(owner), f_(std::move(f)) { ds_->AddLink(this); }
    ~Hook() override
    {
        if (ds_) ds_->RemoveLink(this);
    }
    void dataSetChanged() override { run(); }
    void scrolled() override { run(); }
    // Once the set is gone the pointer is cleared, which keeps the destructor from unlinking from
    // a dead object.
    void dataSetDestroyed() override { ds_ = nullptr; }

private:
    // A re-read and a row move end in the same callback, which is not told which of them happened;
    // the handlers therefore work from the current state of the sets.
    void run() { ui::RunGuarded(owner_, f_); }
    data::DataSet* ds_;
    QObject* owner_;
    std::function<void()> f_;
};

// Leaves data_ and the page widgets unset until AttachData; CanClose, showEvent, ApplyState and
// Print test data_ for that reason.
TfrmHarmonogram::TfrmHarmonogram(THarmonogramyWindowContext ctx, QWidget* parent) : ui::GuardedDialog(parent), ctx_(std::move(ctx))
{
    setObjectName(QStringLiteral("frmHarmonogram"));
    setWindowTitle(QStringLiteral("Harmonogramy"));
    setMinimumSize(790, 530);
    // As wide as the screen lets it (the window keeper brings it within the screen's room): the
    // month calendar beside the units shows its days' heads and numbers whole.
    resize(1260, 640);
    // Ctrl+Del deletes rows in the lists elsewhere; here it does nothing.
    auto* swallow = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), this);
    // No slot is connected: the shortcut merely takes the key combination anywhere in this window
    // before a focused list gets it as a key press.
    swallow->setContext(Qt::WindowShortcut);
}

// The hooks go first, so that no data set can call into a window being torn down. The level
// callback captures this window too and is replaced by an empty one. The data object is used here
// and so has to outlive the window.
TfrmHarmonogram::~TfrmHarmonogram()
{
    hooks_.clear();
    if (data_) data_->RegisterKlasBBoxes({});
}

// Gives 1 while the second inner tab, the one for resolutions, is in front, and 0 otherwise, also
// before the tabs exist. HarmPageChanged filters the schedules by the same numbers.
int TfrmHarmonogram::Kind() const { return HarmPages && HarmPages->currentIndex() == 1 ? 1 : 0; }

// Call once, after construction and before showing: it installs the window's layout, builds the
// pages and links the hooks. The data object is kept by address and not owned.
void TfrmHarmonogram::AttachData(IHarmonogramyData& data)
{
    data_ = &data;
    // These sets are gathered so that ApplyState can put them on hold together when the unit may
    // not be written. The set of levels is not among them.
    for (data::DataSet* ds : {data_->GetHarmSource(), data_->GetVersionSource(), data_->GetPositionSource()})
        if (ds) unitHold_.Add(*ds);
    auto* root = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("Harmonogram jednostki"), this));
    lblJednostka = new QLabel(this);
    head->addWidget(lblJednostka);
    head->addWidget(new QLabel(QStringLiteral("na dzień"), this));
    lblNaDzien = new QLabel(this);
    head->addWidget(lblNaDzien);
    head->addWidget(new QLabel(QStringLiteral("Wersja:"), this));
    lblWersja = new QLabel(this);
    head->addWidget(lblWersja);
    head->addStretch();
    for (QLabel* l : {lblJednostka, lblNaDzien, lblWersja}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    root->addLayout(head);

    PageControl = new QTabWidget(this);
    // The tabs must be added in the order of the pg constants, since page indexes are compared
    // with them throughout.
    PageControl->addTab(buildSchedulesPage(), QStringLiteral("Harmonogramy"));
    PageControl->addTab(buildInfoPage(), QStringLiteral("Dodatkowe informacje"));
    PageControl->addTab(buildPositionsPage(), QStringLiteral("Harmonogram"));
    PageControl->addTab(buildLevelsPage(), QStringLiteral("Szczegółowość"));
    root->addWidget(PageControl, 1);
    // Connected after the tabs are in: adding the first tab already emits currentChanged, and
    // PageChanged should not run on a half-built window.
    ui::connectGuarded(PageControl, &QTabWidget::currentChanged, this, [this](int i) { PageChanged(i); });

    AddHarmBottomButtons(this, root, btnDrukuj, btnZamknij);
    ui::connectGuarded(btnDrukuj, &QPushButton::clicked, this, [this] { Print(); });
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { accept(); });

    // The data object calls this to show a set of levels. Signals are blocked while the boxes are
    // set, so that showing a value is not taken for a change by the user.
    data_->RegisterKlasBBoxes([this](const TKlasBParts& parts) {
        for (int i = 0; i < kKlasBPartCount; ++i) {
            QSignalBlocker block(cbKlasB[size_t(i)]);
            cbKlasB[size_t(i)]->setChecked(parts[size_t(i)]);
        }
        if (lblKlasBRaw) lblKlasBRaw->setText(text(data_->GetKlasBSource(), "KLAS_B"));
    });
    // The hooks come after the pages because their callbacks use widgets from several of them. A
    // move to another unit also marks the calendar anew.
    hooks_.push_back(std::make_unique<Hook>(data_->GetJBSource(), this, [this] { UnitChanged(); }));
    hooks_.push_back(std::make_unique<Hook>(data_->GetHarmSource(), this, [this] { ApplyState(); }));
    // Another version means other positions and perhaps other levels, so the positions page is
    // refreshed as well, but just while it is in front; otherwise PageChanged does it on entry.
    hooks_.push_back(std::make_unique<Hook>(data_->GetVersionSource(), this, [this] {
        ApplyState();
        if (PageControl->currentIndex() == pgHarmonogram) ShowPositions();
    }));
    // An open set without rows leaves the grid disabled, and so does a closed one.
    hooks_.push_back(std::make_unique<Hook>(data_->GetPositionSource(), this, [this] {
        data::DataSet* pos = data_->GetPositionSource();
        gridPos->setEnabled(pos->Active() && !pos->IsEmpty());
    }));
    // The status filter stays off while its box is hidden: an archived version stays listed as
    // such, with the working and approved ones.
    data_->SetPrzeplyw(THarmFlows[0]);
    // First fill of the labels, the calendar and the button states, without waiting for a list to
    // move.
    UnitChanged();
}

// Works out the width at which names, the other visible columns, the frame and the scroll bar fit
// side by side, and makes it the minimum of the surrounding pane. The minimum can grow but not
// shrink, so a shorter list later does not make the layout jump. Without rows the names count as
// 0.
void TfrmHarmonogram::fitUnitsList()
{
    // Every unit's name whole: the names column as wide as the longest, the others as fitted.
    const QAbstractItemModel* model = gridJB->model();
    const QHeaderView* header = gridJB->horizontalHeader();
    const QFontMetrics fm(gridJB->font());
    // Room on both sides of the text inside a cell, taken from the style's focus margin, plus a
    // few pixels to spare.
    const int padding = 2 * (gridJB->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, gridJB) + 1) + 6;
    const int nameColumn = gridJB->tableModel()->columnOfField(QStringLiteral("NAZWA"));
    int names = 0, others = 0;
    for (int c = 0; c < model->columnCount(); ++c)
        if (c != nameColumn && !gridJB->isColumnHidden(c)) others += header->sectionSize(c);
    for (int r = 0; r < model->rowCount(); ++r)
        names = std::max(names, fm.horizontalAdvance(model->index(r, nameColumn).data().toString()) + padding);
    // isHidden reports whether the header itself was switched off, which also holds before the
    // window is shown, when isVisible would be false for everything.
    const int rowMarks = gridJB->verticalHeader()->isHidden() ? 0 : gridJB->verticalHeader()->sizeHint().width();
    // With names 310, other columns 120, a frame of 1, no row marks and a scroll bar of 17 this
    // gives 310 + 120 + 2 + 0 + 17 = 449. The scroll bar is counted even when it is not in view,
    // so its appearance does not cut the names.
    const int needed = names + others + 2 * gridJB->frameWidth() + rowMarks + gridJB->verticalScrollBar()->sizeHint().width();
    // On the pane that holds the list: the grid sets its own minimum anew whenever it refits.
    gridJB->parentWidget()->setMinimumWidth(std::max(gridJB->parentWidget()->minimumWidth(), needed));
}

// Builds the units list on the left and the schedules above their versions on the right. The page
// has no parent here; addTab in AttachData takes it over. Buttons and menu actions created here
// get their enabled state from ApplyState.
QWidget* TfrmHarmonogram::buildSchedulesPage()
{
    auto* page = new QWidget;
    auto* l = new QHBoxLayout(page);

    auto* unitsPane = new QWidget(page);
    auto* units = new QVBoxLayout(unitsPane);
    units->setContentsMargins(0, 0, 0, 0);
    auto* search = new QGridLayout;
    edSzukajKod = new ui::LocateEdit(page);
    edSzukajKod->bind(data_->GetJBSource(), QStringLiteral("KOD_JB"));
    edSzukajNazwa = new ui::LocateEdit(page);
    edSzukajNazwa->bind(data_->GetJBSource(), QStringLiteral("NAZWA"));
    search->addWidget(new QLabel(QStringLiteral("(po identyfikatorze)"), page), 0, 0);
    search->addWidget(edSzukajKod, 1, 0);
    search->addWidget(new QLabel(QStringLiteral("(po nazwie)"), page), 0, 1);
    search->addWidget(edSzukajNazwa, 1, 1);
    units->addLayout(search);
    gridJB = new ui::DataGrid(data_->GetJBSource(), page);
    // The short type before the name, which takes the rest of the width: each caption in sight.
    gridJB->declareColumns({{QStringLiteral("KOD_JB"), QStringLiteral("Identyfikator"), 8},
                            {QStringLiteral("TYP_JB"), QStringLiteral("Typ"), 4},
                            {QStringLiteral("NAZWA"), QStringLiteral("Nazwa jednostki"), 20}});
    gridJB->stretchField(QStringLiteral("NAZWA"));
    units->addWidget(gridJB, 1);
    // The list keeps the room its names need (set once the units are read) and the schedules beside
    // it take the rest: what they show later never narrows it.
    l->addWidget(unitsPane, 0);

    auto* right = new QVBoxLayout;
    auto* harmBox = new QGroupBox(QStringLiteral("Harmonogramy:"), page);
    auto* hb = new QVBoxLayout(harmBox);
    HarmPages = new QTabWidget(harmBox);
    auto* naDzien = new QWidget;
    auto* nd = new QHBoxLayout(naDzien);
    Calendar = new ui::MonthCalendar(naDzien);
    // Dates of the year before the budget year to the year after; today chosen and shown first.
    const int year = data_->BudgetYear().toInt();
    // For budget year 2024 the range runs from 1 January 2023 to 31 December 2025. A year that
    // does not convert to a positive number leaves the calendar's own range.
    if (year > 0) Calendar->setDateRange(QDate(year - 1, 1, 1), QDate(year + 1, 12, 31));
    Calendar->setSelectedDate(QDate::currentDate());
    Calendar->setCurrentPage(Calendar->selectedDate().year(), Calendar->selectedDate().month());
    // Without this policy the widget does not emit customContextMenuRequested, and the menu
    // connected below would not open.
    Calendar->setContextMenuPolicy(Qt::CustomContextMenu);
    nd->addWidget(Calendar);
    gridHarm = new ui::DataGrid(data_->GetHarmSource(), naDzien);
    gridHarm->declareColumns({{QStringLiteral("DATA_H"), QStringLiteral("Data"), 10}, {QStringLiteral("LU_UCHWALY"), QStringLiteral("Uchwała"), 16}});
    // The list beside the calendar asks for the room of both its columns.
    gridHarm->stretchField(QStringLiteral("LU_UCHWALY"));
    nd->addWidget(gridHarm);
    HarmPages->addTab(naDzien, QStringLiteral("Na dzień"));
    gridUchwaly = new ui::DataGrid(data_->GetUchwalySource(), harmBox);
    gridUchwaly->declareColumns({{QStringLiteral("DATA_U"), QStringLiteral("Data uchwały"), 10},
                                 {QStringLiteral("NR_U"), QStringLiteral("Numer uchwały"), 16},
                                 {QStringLiteral("C_TYP"), QStringLiteral("Typ"), 20}});
    gridUchwaly->horizontalHeader()->setStretchLastSection(true);
    HarmPages->addTab(gridUchwaly, QStringLiteral("Do uchwały"));
    hb->addWidget(HarmPages);

    auto* navLine = new QHBoxLayout;
    navHarm = new ui::NavigatorBar(harmBox);
    navHarm->setDataSet(data_->GetHarmSource());
    // Insert and delete are left out because the two tool buttons beside the bar stand in for them
    // with their own conditions.
    navHarm->setButtonsVisible({ui::NavButton::First, ui::NavButton::Prior, ui::NavButton::Next, ui::NavButton::Last,
                                ui::NavButton::Edit, ui::NavButton::Post, ui::NavButton::Cancel});
    hints(navHarm, {{ui::NavButton::Last, "Ostatni harmonogram"},
                    {ui::NavButton::Next, "Następny harmonogram"},
                    {ui::NavButton::Prior, "Poprzedni harmonogram"},
                    {ui::NavButton::First, "Pierwszy harmonogram"},
                    {ui::NavButton::Edit, "Edytuj harmonogram"},
                    {ui::NavButton::Post, "Zapisz zmiany"},
                    {ui::NavButton::Cancel, "Cofnij zmiany"}});
    btnHarmInsert = toolButton(QStringLiteral("+"), QStringLiteral("Nowy harmonogram"), harmBox);
    btnHarmDelete = toolButton(QStringLiteral("-"), QStringLiteral("Usuń harmonogram"), harmBox);
    navLine->addWidget(navHarm);
    navLine->addWidget(btnHarmInsert);
    navLine->addWidget(btnHarmDelete);
    navLine->addStretch();
    hb->addLayout(navLine);
    right->addWidget(harmBox, 3);

    CalendarMenu = new QMenu(this);
    // The calendar menu, a double click on a resolution and the + button run through this one
    // action. It passes the kind of the inner tab in front and the date selected in the calendar,
    // also when the calendar is on the tab behind.
    actNaTenDzien = CalendarMenu->addAction(QStringLiteral("Harmonogram na ten dzień"));
    ui::connectGuarded(actNaTenDzien, &QAction::triggered, this,
                       [this] { data_->HarmonogramNaTenDzien(Kind(), Calendar->selectedDate()); });
    ui::connectGuarded(Calendar, &QWidget::customContextMenuRequested, this,
                       [this](const QPoint& p) { CalendarMenu->popup(Calendar->mapToGlobal(p)); });
    ui::connectGuarded(gridUchwaly, &QAbstractItemView::doubleClicked, this, [this] { actNaTenDzien->trigger(); });
    ui::connectGuarded(btnHarmInsert, &QToolButton::clicked, this, [this] { actNaTenDzien->trigger(); });
    ui::connectGuarded(btnHarmDelete, &QToolButton::clicked, this, [this] {
        data::DataSet* harm = data_->GetHarmSource();
        data::DataSet* ver = data_->GetVersionSource();
        // A schedule with versions stays; one without goes after the navigator's own question.
        if (harm->IsEmpty() || !ver->IsEmpty() || !data_->EditState(Kind()).harmDelete) return;
        // The bar shows no delete button, yet the command is sent through it, so the deletion
        // takes the navigator's usual path.
        navHarm->click(ui::NavButton::Delete);
        // The deleted schedule's date may still be bold in the calendar; this marks the days
        // afresh.
        UnitChanged();
    });
    // Connected after both tabs are added. Otherwise the first addTab would run HarmPageChanged
    // and, as PageControl is already set, ApplyState would get past its check and reach widgets
    // not yet created.
    ui::connectGuarded(HarmPages, &QTabWidget::currentChanged, this, [this](int i) { HarmPageChanged(i); });

    auto* verBox = new QGroupBox(QStringLiteral("Wersje:"), page);
    auto* vb = new QVBoxLayout(verBox);
    auto* verLine = new QHBoxLayout;
    navVer = new ui::NavigatorBar(verBox);
    navVer->setDataSet(data_->GetVersionSource());
    navVer->setButtonsVisible({ui::NavButton::First, ui::NavButton::Prior, ui::NavButton::Next, ui::NavButton::Last});
    hints(navVer, {{ui::NavButton::Last, "Ostatnia wersja"},
                   {ui::NavButton::Next, "Następna wersja"},
                   {ui::NavButton::Prior, "Poprzednia wersja"},
                   {ui::NavButton::First, "Pierwsza wersja"}});
    btnVerInsert = toolButton(QStringLiteral("+"), QStringLiteral("Nowa wersja"), verBox);
    // Despite its minus sign this button deletes nothing: it moves the version to the archive,
    // like the menu entry.
    btnVerDelete = toolButton(QStringLiteral("-"), QStringLiteral("Przenieś do archiwum"), verBox);
    btnVerMenu = new QPushButton(QStringLiteral("..."), verBox);
    btnZatwierdzWersje = new QPushButton(QStringLiteral("Zatwierdź"), verBox);
    verLine->addWidget(navVer);
    verLine->addWidget(btnVerInsert);
    verLine->addWidget(btnVerDelete);
    verLine->addWidget(btnVerMenu);
    verLine->addWidget(btnZatwierdzWersje);
    verLine->addStretch();
    vb->addLayout(verLine);
    VersionMenu = new QMenu(this);
    actNowaWersja = VersionMenu->addAction(QStringLiteral("Nowa wersja"));
    actKopiaWersji = VersionMenu->addAction(QStringLiteral("Zrób kopię wersji"));
    actZatwierdz = VersionMenu->addAction(QStringLiteral("Zatwierdź (uchwalona)"));
    actArchiwum = VersionMenu->addAction(QStringLiteral("Przenieś do archiwum"));
    ui::connectGuarded(btnVerMenu, &QPushButton::clicked, this,
                       [this] { VersionMenu->popup(btnVerMenu->mapToGlobal(QPoint(0, btnVerMenu->height()))); });
    ui::connectGuarded(actNowaWersja, &QAction::triggered, this, [this] { data_->NowaWersja(Kind()); });
    ui::connectGuarded(actKopiaWersji, &QAction::triggered, this, [this] { data_->KopiaWersji(Kind()); });
    ui::connectGuarded(actZatwierdz, &QAction::triggered, this, [this] { data_->ZatwierdzWersje(); });
    ui::connectGuarded(actArchiwum, &QAction::triggered, this, [this] { data_->PrzeniesDoArchiwum(); });
    ui::connectGuarded(btnZatwierdzWersje, &QPushButton::clicked, this, [this] { data_->ZatwierdzWersje(); });
    // Follows the enabled state that ApplyState gave the menu action, then refreshes the states,
    // since a new version changes what is allowed next.
    ui::connectGuarded(btnVerInsert, &QToolButton::clicked, this, [this] {
        if (actNowaWersja->isEnabled()) data_->NowaWersja(Kind());
        ApplyState();
    });
    ui::connectGuarded(btnVerDelete, &QToolButton::clicked, this, [this] {
        if (actArchiwum->isEnabled()) data_->PrzeniesDoArchiwum();
    });
    gridVer = new ui::DataGrid(data_->GetVersionSource(), verBox);
    gridVer->declareColumns({{QStringLiteral("WERSJA"), QStringLiteral("Wersja"), 6},
                             {QStringLiteral("C_STATUS"), QStringLiteral("Status"), 14},
                             {QStringLiteral("START_DATE"), QStringLiteral("Utworzona"), 10},
                             {QStringLiteral("ZATW_DATE"), QStringLiteral("Zatwierdzona"), 10},
                             {QStringLiteral("WYS_DATE"), QStringLiteral("Wysłana"), 10}});
    vb->addWidget(gridVer, 1);
    boxPokazWersje = new QGroupBox(QStringLiteral("Pokaż wersje:"), verBox);
    auto* pl = new QHBoxLayout(boxPokazWersje);
    const char* const labels[3] = {"Robocze", "Zatwierdzone", "Archiwalne"};
    for (int i = 0; i < 3; ++i) {
        cbPokaz[size_t(i)] = new QCheckBox(QString::fromUtf8(labels[i]), boxPokazWersje);
        // Working and approved start ticked, archived does not. Setting a box from code emits no
        // clicked signal, so these ticks by themselves apply no filter.
        cbPokaz[size_t(i)]->setChecked(i < 2);
        pl->addWidget(cbPokaz[size_t(i)]);
        ui::connectGuarded(cbPokaz[size_t(i)], &QCheckBox::clicked, this, [this] { StatusFilterChanged(); });
    }
    boxPokazWersje->hide();
    vb->addWidget(boxPokazWersje);
    right->addWidget(verBox, 2);
    l->addLayout(right, 1);
    return page;
}

// Both editors are bound to a field named UWAGI, but of different sets: the upper one to the
// schedule, the lower one to the version. What is typed there and still pending is stored by
// CanClose.
QWidget* TfrmHarmonogram::buildInfoPage()
{
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    auto* harm = new QGroupBox(QStringLiteral("Uwagi do harmonogramu"), page);
    auto* hl = new QVBoxLayout(harm);
    edUwagiHarm = new ui::DBRichEdit(harm);
    edUwagiHarm->bind(data_->GetHarmSource(), QStringLiteral("UWAGI"));
    hl->addWidget(edUwagiHarm);
    auto* ver = new QGroupBox(QStringLiteral("Uwagi do wersji"), page);
    auto* vl = new QVBoxLayout(ver);
    edUwagiWersji = new ui::DBRichEdit(ver);
    edUwagiWersji->bind(data_->GetVersionSource(), QStringLiteral("UWAGI"));
    vl->addWidget(edUwagiWersji);
    auto* people = new QGroupBox(QStringLiteral("Osoby"), page);
    auto* gl = new QGridLayout(people);
    // The order is shared with the rows of the table in updatePeople, which fills the labels by
    // the same index.
    const char* const captions[4] = {"Sporządził:", "Zatwierdził:", "Wysłał:", "Ostatnio edytował:"};
    for (int i = 0; i < 4; ++i) {
        gl->addWidget(new QLabel(QString::fromUtf8(captions[i]), people), i, 0);
        lblOsoby[size_t(i)] = new QLabel(people);
        gl->addWidget(lblOsoby[size_t(i)], i, 1);
    }
    l->addWidget(harm, 1);
    l->addWidget(ver, 1);
    l->addWidget(people);
    return page;
}

QWidget* TfrmHarmonogram::buildPositionsPage()
{
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    auto* flowBox = BuildHarmFlowBox(page, rgPrzeplyw, true);
    // idClicked comes from clicks by the user, so ShowPositions can check a button itself to
    // restore the old flow without starting again.
    ui::connectGuarded(rgPrzeplyw, &QButtonGroup::idClicked, this, [this] { ShowPositions(); });
    l->addWidget(flowBox);

    QWidget* stack = BuildHarmPositionsStack(data_->GetPositionSource(), gridPos, pnlBrak, page);
    l->addWidget(stack, 1);
    return page;
}

// Box i stands for part i, both in the click handler and in the callback registered by AttachData.
// The list beside the boxes colours its rows by status.
QWidget* TfrmHarmonogram::buildLevelsPage()
{
    auto* page = new QWidget;
    auto* l = new QHBoxLayout(page);
    auto* box = new QGroupBox(QStringLiteral("Szczegółowość podziałki:"), page);
    auto* bl = new QVBoxLayout(box);
    for (int i = 0; i < kKlasBPartCount; ++i) {
        cbKlasB[size_t(i)] = new QCheckBox(QString::fromUtf8(KlasBPartInfo(i).label), box);
        bl->addWidget(cbKlasB[size_t(i)]);
        // The index is captured by value because the loop variable is gone by the time of a click.
        // The new state goes to the data object, which decides what to do with it.
        ui::connectGuarded(cbKlasB[size_t(i)], &QCheckBox::clicked, this, [this, i](bool on) { data_->KlasBBoxClicked(i, on); });
    }
    lblKlasBRaw = new QLabel(box);
    lblKlasBRaw->setVisible(ctx_.ServiceMode);
    bl->addWidget(lblKlasBRaw);
    bl->addStretch();
    l->addWidget(box);

    auto* right = new QVBoxLayout;
    gridKlasB = new ui::DataGrid(data_->GetKlasBSource(), page);
    data::TableModel* model = gridKlasB->tableModel();
    model->setColumns({QStringLiteral("C_PRZEPLYW"), QStringLiteral("C_STATUS"), QStringLiteral("C_KLAS_B")});
    gridKlasB->horizontalHeader()->setStretchLastSection(true);
    model->cellRole = [model](int row, int column, int role) -> QVariant {
        data::DataSet* ds = model->dataSet();
        // The flow column is bold and the status column italic; the third keeps the list's font.
        if (role == Qt::FontRole && column < 2) {
            QFont font;
            font.setBold(column == 0);
            font.setItalic(column == 1);
            return font;
        }
        if (role != Qt::BackgroundRole) return {};
        // The colour rests on the status worked out from both the stored status and the level
        // text, not on the stored status alone.
        const int status = EffectiveKlasBStatus(ds->ValueAt(row, ds->FieldByName("STATUS").Index()).toInt(),
                                                ds->ValueAt(row, ds->FieldByName("KLAS_B").Index()).toString());
        // The current row gets a darker shade of the same colour, so its status stays readable
        // while it is selected. Rows of other statuses keep the default background.
        const bool selected = row == ds->CurrentIndex();
        if (status == hkZatwierdzona) return selected ? QColor(Qt::gray) : QColor(0xE3, 0xE3, 0xE3);
        if (status == hkBrak) return selected ? QColor(0x80, 0, 0) : QColor(Qt::red);
        return {};
    };
    right->addWidget(gridKlasB, 1);
    auto* buttons = new QHBoxLayout;
    btnZatwierdzKlasB = new QPushButton(QStringLiteral("Zatwierdź"), page);
    btnOdtwierdzKlasB = new QPushButton(QStringLiteral("Odtwierdź"), page);
    btnBrakKlasB = new QPushButton(QStringLiteral("Brak"), page);
    buttons->addWidget(btnZatwierdzKlasB);
    buttons->addWidget(btnOdtwierdzKlasB);
    buttons->addWidget(btnBrakKlasB);
    buttons->addStretch();
    right->addLayout(buttons);
    l->addLayout(right, 1);
    ui::connectGuarded(btnZatwierdzKlasB, &QPushButton::clicked, this, [this] { data_->ApproveKlasB(); });
    ui::connectGuarded(btnBrakKlasB, &QPushButton::clicked, this, [this] { data_->SetKlasBNone(); });
    ui::connectGuarded(btnOdtwierdzKlasB, &QPushButton::clicked, this, [this] { data_->UnapproveKlasB(); });
    // The rights of this page are applied once, at creation.
    const THarmEditState s = data_->EditState(Kind());
    box->setEnabled(s.levelsEnabled);
    btnZatwierdzKlasB->setEnabled(s.levelsEnabled);
    btnBrakKlasB->setEnabled(s.levelsEnabled);
    // Shown in service mode alone, and then just when the edit state grants it.
    btnOdtwierdzKlasB->setVisible(ctx_.ServiceMode && s.unapproveShown);
    return page;
}

// Posts the sets in turn, positions before the versions and schedules above them, and stops at the
// first refusal; sets later in the list then keep their pending edits. Without data there is
// nothing to store and the window may close.
bool TfrmHarmonogram::CanClose(int)
{
    if (!data_) return true;
    // What is typed into a month, a remark or a level is stored; a refused post keeps the window.
    for (data::DataSet* ds : {data_->GetPositionSource(), data_->GetVersionSource(), data_->GetHarmSource(), data_->GetKlasBSource()})
        if (!ui::runDataAction([ds] { ds->PostPending(); })) return false;
    return true;
}

// The setup runs on the first show with data attached; hiding and showing the window again leaves
// the user's tabs as they were.
void TfrmHarmonogram::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_ || !data_) return;
    shown_ = true;
    fitUnitsList();
    ui::RunGuarded(this, [this] {
        HarmPages->setCurrentIndex(1);
        // The line above reaches this function through the signal when the tab really changes; the
        // direct call covers the case where tab 1 was already in front and no signal comes.
        HarmPageChanged(1);
        // With unapproved levels PageChanged would send the window back from the levels page and
        // warn, so it is silenced for this opening move. page_ is then read from the control,
        // since later moves are compared with it.
        reverting_ = true;
        PageControl->setCurrentIndex(data_->HasUnapprovedKlasB() ? pgSzczegolowosc : pgHarmonogramy);
        page_ = PageControl->currentIndex();
        reverting_ = false;
    });
}

// The tab has already changed when this signal arrives, so a refusal means going back to page_.
// Two things can refuse: levels not yet approved, which hold the user on the current page, and a
// typed month that cannot be stored. page_ takes the new index after both have passed.
void TfrmHarmonogram::PageChanged(int index)
{
    // Going back changes the tab and emits the signal again; the flag ends that second call at
    // once.
    if (reverting_) return;
    if (index != page_ && data_->HasUnapprovedKlasB()) {
        reverting_ = true;
        PageControl->setCurrentIndex(page_);
        reverting_ = false;
        // The warning comes after the old page is back, so it appears over the page the user has
        // to finish.
        ui::dialogs().warning(kLevelsNotApproved);
        return;
    }
    // A month typed on the positions page is stored before the page is left; a refusal keeps it.
    if (page_ == pgHarmonogram && index != page_ &&
        !ui::runDataAction([this] { data_->GetPositionSource()->PostPending(); })) {
        reverting_ = true;
        PageControl->setCurrentIndex(page_);
        reverting_ = false;
        return;
    }
    page_ = index;
    if (index == pgHarmonogram) ShowPositions();
}

// The navigator and the two buttons beside it serve the list of days and are hidden on the
// resolutions tab. The states are worked out again because they depend on Kind(), which has just
// changed.
void TfrmHarmonogram::HarmPageChanged(int index)
{
    data_->SetHarmKindFilter(index == 1 ? 1 : 0);
    const bool naDzien = index == 0;
    navHarm->setVisible(naDzien);
    btnHarmInsert->setVisible(naDzien);
    btnHarmDelete->setVisible(naDzien);
    ApplyState();
}

// Turns the ticked boxes into a comma-separated list of status numbers. With the first two ticked
// it holds three: working, approved and, appended last, sent. Nothing ticked passes an empty text.
void TfrmHarmonogram::StatusFilterChanged()
{
    // In the order of the check boxes, as box i selects entry i.
    const int statuses[3] = {hwRobocza, hwZatwierdzona, hwArchiwalna};
    QStringList list;
    for (int i = 0; i < 3; ++i)
        if (cbPokaz[size_t(i)]->isChecked()) list << QString::number(statuses[i]);
    // Sent versions show with the approved ones.
    if (cbPokaz[1]->isChecked()) list << QString::number(hwWyslana);
    data_->SetVersionStatusFilter(list.join(QStringLiteral(", ")));
}

// Switches the data to the chosen flow, then lets that flow's level decide between grid and cover
// and which key columns show. It runs on entering the page, on a flow click and when the version
// changes while the page is open.
void TfrmHarmonogram::ShowPositions()
{
    // checkedId gives -1 when no button is checked; that counts as the first flow and keeps the
    // index valid.
    const int flow = std::max(0, rgPrzeplyw->checkedId());
    if (!ui::runDataAction([&] { data_->SetPrzeplyw(THarmFlows[size_t(flow)]); })) {
        // The row typed could not be stored: the flow it belongs to stays chosen.
        const int shown = HarmFlowIndex(data_->CurrentFlow());
        // An unknown current flow gives a negative index, and the buttons then stay as clicked.
        if (shown >= 0) rgPrzeplyw->button(shown)->setChecked(true);
        return;
    }
    ShowHarmLevelPositions(data_->Level(THarmFlows[size_t(flow)]), *gridPos, *pnlBrak);
    data::DataSet* pos = data_->GetPositionSource();
    if (pos->Active()) gridPos->setEnabled(!pos->IsEmpty());
    ApplyState();
}

// Brings the parts that depend on the chosen unit up to date: list width, bold days and states.
// The days are cleared first because the marking adds to what is there, and dates of the previous
// unit would otherwise stay bold.
void TfrmHarmonogram::UnitChanged()
{
    fitUnitsList();
    Calendar->ClearBoldDays();
    MarkCalendarBoldDays(*data_->GetHarmSource(), QStringLiteral("DATA_H"), *Calendar);
    ApplyState();
}

// The one place that turns the edit state into enabled, visible and editable widgets. It asks for
// a fresh state at each call and can be repeated freely, so code that changes schedules or
// versions calls it afterwards. A new command needs its line here, for both its menu action and
// its button.
void TfrmHarmonogram::ApplyState()
{
    if (!data_ || !PageControl) return;
    const THarmEditState s = data_->EditState(Kind());
    // A unit only read: its schedules, versions and positions are looked at, nothing takes a change.
    unitHold_.Set(!s.unitWritable);
    edUwagiHarm->setUserReadOnly(!s.harmRemarksEditable);
    actNaTenDzien->setEnabled(s.naTenDzienEnabled);
    btnHarmInsert->setEnabled(s.naTenDzienEnabled);
    btnHarmDelete->setEnabled(s.harmDelete);
    // Hiding the tab in front makes the tab widget pick another one, which arrives in PageChanged
    // like a user's move.
    PageControl->setTabVisible(pgInformacje, s.hasVersions);
    PageControl->setTabVisible(pgHarmonogram, s.hasVersions);
    btnDrukuj->setEnabled(s.hasVersions);
    edUwagiWersji->setUserReadOnly(!s.versionEditable);
    // Months can be typed just while the version is editable; the grid itself stays open for
    // reading.
    gridPos->tableModel()->setEditable(s.versionEditable);
    actNowaWersja->setEnabled(s.nowaWersja);
    btnVerInsert->setEnabled(s.nowaWersja);
    actKopiaWersji->setEnabled(s.kopiaWersji);
    actZatwierdz->setEnabled(s.zatwierdz);
    btnZatwierdzWersje->setEnabled(s.zatwierdz);
    actArchiwum->setEnabled(s.archiwum);
    btnVerDelete->setEnabled(s.archiwum);
    updateHeader();
    updatePeople();
}

void TfrmHarmonogram::updateHeader()
{
    lblJednostka->setText(text(data_->GetJBSource(), "SKROT"));
    lblNaDzien->setText(text(data_->GetHarmSource(), "DATA_H"));
    data::DataSet* ver = data_->GetVersionSource();
    // Version 2 with status Robocza gives "2 Robocza". With no version both parts are empty and
    // trimming removes the lone space.
    lblWersja->setText((text(ver, "WERSJA") + QLatin1Char(' ') + text(ver, "C_STATUS")).trimmed());
}

// Fills one line per role with login, name and date, leaving out what is empty: "jk", "" and
// "2024-03-05" become "jk  2024-03-05", with no gap for the missing name. A role without data gets
// an empty label, which also clears the previous version's entry.
void TfrmHarmonogram::updatePeople()
{
    data::DataSet* ver = data_->GetVersionSource();
    const char* const who[4][3] = {{"LU_START_LOGIN", "LU_START_NAME", "START_DATE"},
                                   {"LU_ZATW_LOGIN", "LU_ZATW_NAME", "ZATW_DATE"},
                                   {"LU_WYS_LOGIN", "LU_WYS_NAME", "WYS_DATE"},
                                   {"LU_LAST_LOGIN", "LU_LAST_NAME", "LAST_DATE"}};
    for (int i = 0; i < 4; ++i) {
        QStringList parts;
        for (const char* f : who[i]) {
            const QString t = text(ver, f);
            if (!t.isEmpty()) parts << t;
        }
        lblOsoby[size_t(i)]->setText(parts.join(QStringLiteral("  ")));
    }
}

// Printing is supplied by the opener through the context; when no function was given, the user is
// told that it is unavailable.
void TfrmHarmonogram::Print()
{
    if (!data_) return;
    if (ctx_.Print) ctx_.Print(*data_);
    else ui::dialogs().information(core::kFunctionUnavailable);
}

}  // namespace tarvo::execution
