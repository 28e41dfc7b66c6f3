/*
 * Puts the organ plan versions and the summed month schedule on two tabs, leaving the decisions to
 * the module passed in. The count button first shows the unit statistics, then has the module sum
 * the schedules and reveals the second tab; arriving there turns the same button into the print
 * button. Going back to the plan hides the second tab again, so returning to it takes a new count.
 * Both grids read tables that belong to the module, which therefore has to outlive the window.
 */
#include "execution/schedules1/frmHarmO.h"

#include "core/mainwindow/dmMain.h"
#include "dictionaries/WindowSupport.h"
#include "dictionaries/dtmSlwB.h"
#include "execution/OpenerChecks.h"
#include "execution/schedules1/dtmHarmO.h"
#include "execution/schedules1/frmHarmDruk.h"
#include "execution/schedules1/frmHarmJ.h"
#include "execution/schedules1/frmHarmStat.h"
#include "platform/data/TableModel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvo::execution {

namespace {

// Set at the end of the constructor and cleared by the destructor; it only points at the window
// and does not own it.
TfrmHarmO* g_form = nullptr;

QString s(const char* latin) { return QString::fromLatin1(latin); }

// The captions are the module's labels (months as Roman numerals).
QList<data::TableModel::Column> monthColumns(bool unit)
{
    // With the unit code there are 20 columns: 1 + 6 keys and value + 12 months M1 to M12 + SUM.
    // Without it there are 19.
    QList<data::TableModel::Column> cols;
    if (unit) cols.append({s("KOD_JB"), {}, 8});
    cols.append({{s("DZIAL"), {}, 5}, {s("ROZDZ"), {}, 7}, {s("PAR"), {}, 5}, {s("PAR4"), {}, 2}, {s("KOD_ZADANIA"), {}, 14},
                 {s("WARTOSC"), {}, 15}});
    for (int i = 1; i <= 12; ++i) cols.append({QStringLiteral("M%1").arg(i), {}, 13});
    cols.append({s("SUM"), {}, 15});
    return cols;
}

}  // namespace

TfrmHarmO* frmHarmO() { return g_form; }

TfrmHarmO::TfrmHarmO(TdtmHarmO& dm, QWidget* parent) : ui::GuardedDialog(parent), dm_(dm)
{
    setObjectName(s("frmHarmO"));
    setWindowTitle(QStringLiteral("Harmonogram organu"));
    resize(1000, 620);
    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(s("PageControl"));
    layout->addWidget(PageControl, 1);

    auto* plan = new QWidget(PageControl);
    auto* planLayout = new QVBoxLayout(plan);
    planLayout->addWidget(new QLabel(QStringLiteral("Wybierz budżet organu, do którego chcesz utworzyć harmonogram organu:"), plan));
    gridBudzetO = new ui::DataGrid(&dm_.qryBudzetO, plan);
    gridBudzetO->setObjectName(s("gridBudzetO"));
    gridBudzetO->declareColumns({{s("ROK"), {}, 5},
                                 {s("C_STATUS"), {}, 16},
                                 {s("WERSJA"), {}, 6},
                                 {s("DATAROZP"), {}, 10},
                                 {s("DATAZATW"), {}, 10}});
    gridBudzetO->horizontalHeader()->setStretchLastSection(true);
    planLayout->addWidget(gridBudzetO, 1);
    PageControl->addTab(plan, QStringLiteral("Plan organu"));

    auto* harm = new QWidget(PageControl);
    auto* harmLayout = new QVBoxLayout(harm);
    auto* top = new QHBoxLayout;
    cbSplit = new QCheckBox(QStringLiteral("Rozdziel na poszczególne jednostki"), harm);
    cbSplit->setObjectName(s("cbSplit"));
    cbSplit->setChecked(true);
    top->addWidget(cbSplit);
    top->addStretch(1);
    auto* flows = new QGroupBox(QStringLiteral("Pokaż pozycje harmonogramu dla:"), harm);
    auto* flowLayout = new QHBoxLayout(flows);
    rgFlow = new QButtonGroup(this);
    const QStringList names{QStringLiteral("dochody"), QStringLiteral("wydatki"), QStringLiteral("przychody"), QStringLiteral("rozchody")};
    for (int i = 0; i < names.size(); ++i) {
        auto* b = new QRadioButton(names[i], flows);
        rgFlow->addButton(b, i);
        flowLayout->addWidget(b);
    }
    // The button ids are the loop indexes 0 to 3, so Flow() has to lie in that range: button()
    // returns null for an unknown id. Checking a button from code does not emit idClicked, so the
    // module is not sent its own value back.
    rgFlow->button(dm_.Flow())->setChecked(true);
    top->addWidget(flows);
    harmLayout->addLayout(top);
    stackGrids = new QStackedWidget(harm);
    gridHarmJ = new ui::DataGrid(&dm_.memHarmJPoz, stackGrids);
    gridHarmJ->setObjectName(s("gridHarmJ"));
    gridHarmJ->declareColumns(monthColumns(true));
    gridHarmO = new ui::DataGrid(&dm_.memHarmOPoz, stackGrids);
    gridHarmO->setObjectName(s("gridHarmO"));
    gridHarmO->declareColumns(monthColumns(false));
    // The order of these two calls fixes the stack indexes SplitClick uses: 0 is the grid per
    // unit, 1 the organ grid. Index 0 shows first, which matches the box being ticked above.
    stackGrids->addWidget(gridHarmJ);
    stackGrids->addWidget(gridHarmO);
    harmLayout->addWidget(stackGrids, 1);
    PageControl->addTab(harm, QStringLiteral("Harmonogram organu"));
    // Nothing has been summed yet, so the page stays hidden until BtCountClick has filled the
    // tables.
    PageControl->setTabVisible(pgHarm, false);

    auto* bottom = new QHBoxLayout;
    BtCount = new QPushButton(QStringLiteral("Przelicz harmonogram"), this);
    BtCount->setObjectName(s("BtCount"));
    BtU = new QPushButton(QStringLiteral("Uchwal harmonogram"), this);
    BtU->setObjectName(s("BtU"));
    BtClose = new QPushButton(QStringLiteral("&Zamknij"), this);
    BtClose->setObjectName(s("BtClose"));
    bottom->addWidget(BtCount);
    bottom->addWidget(BtU);
    bottom->addStretch(1);
    bottom->addWidget(BtClose);
    layout->addLayout(bottom);

    ui::connectGuarded(BtCount, &QPushButton::clicked, this, &TfrmHarmO::BtCountClick);
    ui::connectGuarded(BtU, &QPushButton::clicked, this, &TfrmHarmO::BtUClick);
    ui::connectGuarded(BtClose, &QPushButton::clicked, this, [this] { reject(); });
    ui::connectGuarded(PageControl, &QTabWidget::currentChanged, this, &TfrmHarmO::PageChange);
    ui::connectGuarded(cbSplit, &QCheckBox::toggled, this, &TfrmHarmO::SplitClick);
    ui::connectGuarded(rgFlow, &QButtonGroup::idClicked, this, [this](int id) { dm_.SetFlow(id); });
    updateButtons();
    g_form = this;
}

TfrmHarmO::~TfrmHarmO()
{
    // If another window has registered since, the pointer is already its own and must stay.
    if (g_form == this) g_form = nullptr;
}

void TfrmHarmO::updateButtons()
{
    BtU->setVisible(dm_.AdoptVisible());
    BtU->setEnabled(dm_.AdoptEnabled());
    // Version 0 means that no organ plan is selected, so there is nothing to count.
    BtCount->setEnabled(dm_.CurrentOrganVersion() != 0);
}

void TfrmHarmO::BtCountClick()
{
    // The current tab, not the caption, decides whether the button prints or counts.
    if (PageControl->currentIndex() == pgHarm) {
        PrintOrganSchedule();
        return;
    }
    const int organ = dm_.CurrentOrganVersion();
    if (!organ) return;
    // The statistics run modally and their result is not used: the count goes ahead however the
    // user closes them.
    ShowHarmStat(dm_.SlwB().DB(), organ, dm_.SlwB().Rights(), this);
    {
        // The inner block limits the hourglass to the summing and ends it before the page
        // switches.
        dictionaries::THourglass wait;
        dm_.CountOrganSchedule();
    }
    // The tab is made visible before it is selected. The selection then fires PageChange, which
    // changes the button to printing.
    PageControl->setTabVisible(pgHarm, true);
    PageControl->setCurrentIndex(pgHarm);
}

void TfrmHarmO::PageChange(int page)
{
    if (page == pgHarm) {
        BtCount->setText(QStringLiteral("Drukuj harmonogram"));
        return;
    }
    // Reached when the plan page becomes current. Another plan may be picked there, so sums from
    // the earlier count are taken out of reach.
    PageControl->setTabVisible(pgHarm, false);
    BtCount->setText(QStringLiteral("Przelicz harmonogram"));
}

void TfrmHarmO::SplitClick() { stackGrids->setCurrentIndex(cbSplit->isChecked() ? 0 : 1); }

void TfrmHarmO::BtUClick()
{
    const TdtmHarmO::TAdoptResult r = dm_.AdoptSchedule();
    // Adopting can change what the module allows, so the buttons are refreshed even when the
    // window stays open.
    updateButtons();
    // The module decides separately whether to close and whether the schedule was adopted; a close
    // without adoption ends as Rejected.
    if (r.close) done(r.adopted ? QDialog::Accepted : QDialog::Rejected);
}

void TfrmHarmO::PrintOrganSchedule()
{
    // Lifts the filters from both tables so that the print can read the lines the grids currently
    // hide.
    dm_.memHarmJPoz.SetFiltered(false);
    dm_.memHarmOPoz.SetFiltered(false);
    // The destructor switches both filters back on when the method ends, also when ShowHarmDruk
    // throws.
    struct Refilter {
        TdtmHarmO& dm;
        ~Refilter()
        {
            dm.memHarmJPoz.SetFiltered(true);
            dm.memHarmOPoz.SetFiltered(true);
        }
    } refilter{dm_};
    ShowHarmDruk(this);
}

// ---- opener ------------------------------------------------------------------------------------

void ShowHarmO(QWidget* parent)
{
    // Declared first and so destroyed last: the dictionary module obtained through it is used by
    // everything below.
    dictionaries::TDtmSlwBHolder hold;
    if (!hold) return;
    dictionaries::TdtmSlwB& slw = *dictionaries::dtmSlwB();
    if (!UnitsAndResolutionsReady(slw)) return;
    dictionaries::THourglass wait;
    TdtmHarmO dm(slw);
    dm.Create();
    // Declared after the module, so the window is destroyed before the object it refers to.
    TfrmHarmO form(dm, parent);
    // The hourglass covers only the loading; it has to go before exec() hands the window to the
    // user.
    wait.restore();
    form.exec();
}

}  // namespace tarvo::execution
