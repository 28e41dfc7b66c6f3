/*
 * Shows the organ's schedules on two tabs: one chooses the mode, date and unit types, the other
 * shows the positions of one flow. The constructor sets only the title and size; AttachData builds
 * the widgets, because the grids are created over the module's datasets, so it has to run before
 * the first showing. The controls do not filter anything themselves: they call the data interface,
 * and the grids display its datasets. The first showing sets the starting mode, and positions are
 * asked for when their tab is opened or a flow is clicked.
 */
#include "execution/schedules2/frmHarmonogramyO.h"

#include "core/mainwindow/CommandRegistry.h"
#include "execution/schedules2/dtmHarmonogramy.h"
#include "execution/schedules2/frmHarmonogram.h"
#include "platform/data/DataSet.h"
#include "platform/data/TableModel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/MonthCalendar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvo::execution {

TfrmHarmonogramyO::TfrmHarmonogramyO(THarmonogramyOWindowContext ctx, QWidget* parent) : ui::GuardedDialog(parent), ctx_(std::move(ctx))
{
    setObjectName(QStringLiteral("frmHarmonogramyO"));
    setWindowTitle(QStringLiteral("Harmonogram organu"));
    setMinimumSize(800, 590);
    // As wide as the screen lets it (the window keeper brings it within the screen's room): the list
    // shows a unit's name whole beside its schedule's date, resolution and version.
    resize(1260, 640);
}

TfrmHarmonogramyO::~TfrmHarmonogramyO() = default;

// To be called once, as each call builds a full set of widgets. The data is kept by address and
// not owned, so it must outlive the window's use of it. The address is stored first because the
// page builders below already read from it.
void TfrmHarmonogramyO::AttachData(IHarmonogramyOData& data)
{
    data_ = &data;
    auto* root = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->addTab(buildChoicePage(), QStringLiteral("Wybór wersji"));
    PageControl->addTab(buildPositionsPage(), QStringLiteral("Harmonogram"));
    root->addWidget(PageControl, 1);
    // Asking again on each entry to the positions tab lets it follow what was changed on the
    // choice tab in the meantime.
    ui::connectGuarded(PageControl, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == pgHarmonogram) ShowPositions();
    });
    AddHarmBottomButtons(this, root, btnDrukuj, btnZamknij);
    ui::connectGuarded(btnDrukuj, &QPushButton::clicked, this, [this] {
        // The print is a function the opener may leave empty; the user then gets a message instead
        // of a call to an empty std::function, which would throw.
        if (ctx_.Print) ctx_.Print(*data_);
        else ui::dialogs().information(core::kFunctionUnavailable);
    });
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { accept(); });
}

QWidget* TfrmHarmonogramyO::buildChoicePage()
{
    auto* page = new QWidget;
    auto* l = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;

    auto* harmBox = new QGroupBox(QStringLiteral("Harmonogramy:"), page);
    auto* hb = new QVBoxLayout(harmBox);
    HarmPages = new QTabWidget(harmBox);
    Calendar = new ui::MonthCalendar;
    // An empty or non-numeric year converts to 0 and leaves the calendar's own range. For 2024 the
    // range is 1 January 2023 to 31 December 2025.
    const int year = ctx_.Rokb.toInt();
    if (year > 0) Calendar->setDateRange(QDate(year - 1, 1, 1), QDate(year + 1, 12, 31));
    // The starting date is set before selectionChanged is connected, so it does not reach the
    // module as a date chosen by the user.
    const QDate today = QDate::currentDate();
    Calendar->setSelectedDate(today);
    Calendar->setCurrentPage(today.year(), today.month());
    HarmPages->addTab(Calendar, QStringLiteral("Na dzień"));
    gridUchwaly = new ui::DataGrid(data_->GetUchwalySource(), harmBox);
    gridUchwaly->declareColumns({{QStringLiteral("DATA_U"), QStringLiteral("Data uchwały"), 10},
                                 {QStringLiteral("NR_U"), QStringLiteral("Numer uchwały"), 16},
                                 {QStringLiteral("C_TYP"), QStringLiteral("Typ"), 20}});
    gridUchwaly->tableModel()->setEditable(false);
    gridUchwaly->horizontalHeader()->setStretchLastSection(true);
    HarmPages->addTab(gridUchwaly, QStringLiteral("Do uchwały"));
    hb->addWidget(HarmPages);
    left->addWidget(harmBox, 2);
    // Connected after both tabs are added, so building them sends no mode; showEvent sends the
    // first one. The tab "Do uchwały" is mode 1, "Na dzień" is mode 0.
    ui::connectGuarded(HarmPages, &QTabWidget::currentChanged, this, [this](int i) { data_->SetHarmMode(i == 1 ? 1 : 0); });
    ui::connectGuarded(Calendar, &QCalendarWidget::selectionChanged, this, [this] { DateChosen(Calendar->selectedDate()); });

    auto* typeBox = new QGroupBox(QStringLiteral("Typy jednostek:"), page);
    auto* tb = new QVBoxLayout(typeBox);
    chWszystkieTypy = new QCheckBox(QStringLiteral("Uwzględnij wszystkie typy jednostek"), typeBox);
    chWszystkieTypy->setChecked(true);
    tb->addWidget(chWszystkieTypy);
    gridTypy = new ui::DataGrid(data_->GetJBTypeSource(), typeBox);
    gridTypy->declareColumns({{QStringLiteral("TYP_JB"), QStringLiteral("Typ"), 6},
                              {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 30}});
    data::TableModel* types = gridTypy->tableModel();
    types->setEditable(false);
    // Marks the types the module holds as selected: bright green, or dark green on the current
    // row, so that the mark stays visible there. Colours are $BBGGRR, where the middle byte is
    // green. Other rows get an empty value, meaning no colour of their own.
    types->cellRole = [this, types](int row, int, int role) -> QVariant {
        if (role != Qt::BackgroundRole) return {};
        data::DataSet* ds = types->dataSet();
        const QString type = ds->ValueAt(row, ds->FieldByName("TYP_JB").Index()).toString().trimmed();
        if (!data_->IsJBTypeSelected(type)) return {};
        return row == ds->CurrentIndex() ? HarmBgr(0x008000) : HarmBgr(0x00FF00);
    };
    // The type's name takes the width its code leaves.
    gridTypy->stretchField(QStringLiteral("NAZWA"));
    tb->addWidget(gridTypy, 1);
    left->addWidget(typeBox, 1);
    // clicked is not emitted by setChecked, so setting the box from code sends nothing to the
    // module.
    ui::connectGuarded(chWszystkieTypy, &QCheckBox::clicked, this, [this](bool on) { data_->SetAllUnits(on); });
    ui::connectGuarded(gridTypy, &QAbstractItemView::doubleClicked, this, [this] { ToggleType(); });
    l->addLayout(left, 2);

    gridHarm = new ui::DataGrid(data_->GetHarmSource(), page);
    gridHarm->declareColumns({{QStringLiteral("KOD_JB"), QStringLiteral("Jednostka"), 8},
                              {QStringLiteral("NAZWA"), QStringLiteral("Nazwa jednostki"), 40},
                              {QStringLiteral("DATA_H"), QStringLiteral("Data"), 10},
                              {QStringLiteral("NR_U"), QStringLiteral("Numer uchwały"), 16},
                              {QStringLiteral("WERSJA"), QStringLiteral("Wersja"), 6}});
    // The unit's name takes the width the other columns leave: they show whole, the name as far as
    // the grid reaches.
    gridHarm->stretchField(QStringLiteral("NAZWA"));
    data::TableModel* list = gridHarm->tableModel();
    list->setEditable(false);
    // A unit without an approved version stands out: red on yellow (olive when selected).
    list->cellRole = [list](int row, int, int role) -> QVariant {
        if (role != Qt::BackgroundRole && role != Qt::ForegroundRole) return {};
        data::DataSet* ds = list->dataSet();
        // A null WERSJA is the sign of a missing version; rows that have one get no colours of
        // their own.
        if (!ds->ValueAt(row, ds->FieldByName("WERSJA").Index()).isNull()) return {};
        if (role == Qt::ForegroundRole) return QColor(Qt::red);
        // In $BBGGRR, 0x00FFFF is full green and red, which gives yellow; 0x008080 is the same at
        // half strength, the olive of the current row.
        return row == ds->CurrentIndex() ? HarmBgr(0x008080) : HarmBgr(0x00FFFF);
    };
    l->addWidget(gridHarm, 3);
    return page;
}

QWidget* TfrmHarmonogramyO::buildPositionsPage()
{
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    // The helper sets rgPrzeplyw through its reference parameter, so the connection below has to
    // come after it. BuildHarmPositionsStack sets gridPos and pnlBrak in the same way.
    auto* flowBox = BuildHarmFlowBox(page, rgPrzeplyw, false);
    ui::connectGuarded(rgPrzeplyw, &QButtonGroup::idClicked, this, [this] { ShowPositions(); });
    l->addWidget(flowBox);
    QWidget* stack = BuildHarmPositionsStack(data_->GetPositionSource(), gridPos, pnlBrak, page);
    gridPos->tableModel()->setEditable(false);
    l->addWidget(stack, 1);
    return page;
}

void TfrmHarmonogramyO::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first showing with data attached sets the starting state. A showing without data
    // leaves shown_ false, so a later one can still do it.
    if (shown_ || !data_) return;
    // Set before the work, so a start that fails is not repeated at the next showing.
    shown_ = true;
    ui::RunGuarded(this, [this] {
        // The window opens in resolution mode. setCurrentIndex emits currentChanged only when the
        // index changes: from tab 0 the handler sends mode 1, while on tab 1 it would stay silent,
        // so the mode is sent directly.
        if (HarmPages->currentIndex() == 1) data_->SetHarmMode(1);
        else HarmPages->setCurrentIndex(1);
        PageControl->setCurrentIndex(pgWybor);
    });
}

void TfrmHarmonogramyO::DateChosen(const QDate& day)
{
    // An invalid date leaves the module's date as it was.
    if (day.isValid()) data_->SetHarmDate(day);
}

void TfrmHarmonogramyO::ToggleType()
{
    data_->ToggleJBType();
    // The green marks are worked out from the module's answer while painting, so the grid must be
    // repainted to show the change.
    gridTypy->viewport()->update();
}

void TfrmHarmonogramyO::ShowPositions()
{
    // The radio id indexes THarmFlows, so both must keep the same order: id 2 takes THarmFlows[2].
    // With no button checked the id is -1 and the first flow is used.
    const int flow = std::max(0, rgPrzeplyw->checkedId());
    // The module is switched to the flow first, so that the grid is not revealed over the previous
    // flow's positions. The level is then looked up for the same flow and decides between grid and
    // cover.
    data_->SetPrzeplyw(THarmFlows[size_t(flow)]);
    ShowHarmLevelPositions(HarmLevelOf(*data_->GetKlasBSource(), THarmFlows[size_t(flow)]), *gridPos, *pnlBrak);
}

}  // namespace tarvo::execution
