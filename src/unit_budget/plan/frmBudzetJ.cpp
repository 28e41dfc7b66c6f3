#include "unit_budget/plan/frmBudzetJ.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/dmMain.h"
#include "platform/ui/CellColourDelegate.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/NavigatorBar.h"
#include "core/Flows.h"
#include "core/Profile.h"
#include "core/editor/frmRichEditor.h"
#include "unit_budget/positions/PositionEntryAids.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GroupedHeader.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/WaitWindow.h"
#include "dictionaries/units/frmWybJed.h"
#include "dictionaries/tasks/frmZadania.h"
#include "unit_budget/positions/PlanPositionBinding.h"
#include "unit_budget/plan/dtmBudzetJ.h"

#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace tarvo::unit_budget {

namespace {

// The unit lists of the plan and request pages.
const QList<data::TableModel::Column> kUnitColumns = {{QStringLiteral("KOD_JB"), QStringLiteral("Kod"), 8},
                                                      {QStringLiteral("SKROT"), QStringLiteral("Skrót"), 16},
                                                      {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 40}};


core::TCommandRegistry* g_registry = nullptr;
std::function<bool()> g_serviceMode;
TTaskWindow g_taskWindow;
TfrmBudzetJ::TMemoEditor g_memoEditor;

// The caption of the justification editor for a flow.
QString JustificationCaption(const QString& flow)
{
    if (flow == QLatin1String("D")) return QStringLiteral("Uzasadnienie dochodów");
    if (flow == QLatin1String("S")) return QStringLiteral("Uzasadnienie stanu środków");
    if (flow == QLatin1String("P")) return QStringLiteral("Uzasadnienie przychodów");
    if (flow == QLatin1String("R")) return QStringLiteral("Uzasadnienie rozchodów");
    return QStringLiteral("Uzasadnienie wydatków");
}

void OpenThroughRegistry(const QString& name, const QVariantList& args)
{
    if (g_registry && g_registry->IsRegistered(name))
        g_registry->Open(name, args);
    else
        ui::dialogs().information(core::kFunctionUnavailable);
}

QPushButton* Button(const QString& caption, const char* name, QWidget* parent, QLayout* layout)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    layout->addWidget(b);
    return b;
}

QCheckBox* Box(const QString& caption, bool ticked, QLayout* layout)
{
    auto* b = new QCheckBox(caption);
    b->setChecked(ticked);
    layout->addWidget(b);
    return b;
}

// A column of a position grid: its field, its caption and the heading above it.
struct TPositionColumn {
    const char* field;
    const char* caption;
    const char* heading;
};

const std::vector<TPositionColumn> kBJPozColumns = {
    {"DZIAL", "[1]", "Dział"},
    {"ROZDZIAL", "[2]", "Rozdział"},
    {"PAR", "[3]", "Paragraf"},
    {"PAR4", "", "Paragraf"},
    {"KodZadania", "[4]", "Zadanie"},
    {"PLAN", "[5]", "Plan"},
    {"ZMIANA_P", "[6a]", "Zmiana"},
    {"ZMIANA_M", "[6b]", "Zmiana"},
    {"PlanNowy", "[7]", "Plan po zmianach"},
    {"5_6", "[8]", "[ 5 : 6 ]\r\n%"},
    {"PlanUb", "[9]", "Plan roku ubiegłego\r\n(po zmianach)"},
    {"8_10", "[10]", "[ 7 : 9 ]\r\n%"},
    {"WykPrzew", "[11]", "Przewidywane wykonanie"},
    {"8_14", "[12]", "[ 7 : 11 ]\r\n%"},
    {"Wyk1", "[13]", "Wykonanie \r\nI pólrocze r.ub."},
    {"8_12", "[14]", "[ 7 : 13 ]\r\n%"},
};

const std::vector<TPositionColumn> kBJPozPRColumns = {
    {"PAR", "[3]", "Paragraf"},
    {"PAR4", "", "Paragraf"},
    {"KodZadania", "[4]", "Zadanie"},
    {"PLAN", "[5]", "Plan"},
    {"ZMIANA_P", "[6a]", "Zmiana"},
    {"ZMIANA_M", "[6b]", "Zmiana"},
    {"PlanNowy", "[7]", "Plan po zmianach"},
    {"5_6", "[8]", "[ 5 : 6 ]\r\n%"},
    {"PlanUb", "[9]", "Plan roku ubiegłego\r\n(po zmianach)"},
    {"8_10", "[10]", "[ 7 : 9 ]\r\n%"},
    {"Wyk1", "[11]", "Wykonanie \r\nI pólrocze r.ub."},
    {"8_12", "[12]", "[ 7 : 13 ]\r\n%"},
    {"WykPrzew", "[13]", "Przewidywane wykonanie"},
    {"8_14", "[14]", "[ 7 : 11 ]\r\n%"},
};

// The columns of a position grid with the two-row heading; in the plan-values layout the change
// columns hide and the new plan and its percentage read as the change.
void SetUpPositionGrid(ui::DataGrid& grid, const std::vector<TPositionColumn>& columns, bool changeLayout)
{
    QStringList fields;
    for (const TPositionColumn& c : columns) {
        const QString f = QString::fromUtf8(c.field);
        fields << (changeLayout && f == QLatin1String("PLAN") ? QStringLiteral("PlanPoZm") : f);
    }
    grid.tableModel()->setColumns(fields);
    grid.tableModel()->setFooter(true, QStringLiteral("KodZadania"));
    auto* header = new ui::GroupedHeader(&grid);
    grid.setHorizontalHeader(header);
    header->setVisible(true);
    const QStringList shown = grid.tableModel()->columns();
    for (int col = 0; col < shown.size(); ++col) {
        const auto it = std::find_if(columns.begin(), columns.end(), [&](const TPositionColumn& c) {
            return shown[col] == QString::fromUtf8(c.field) || (shown[col] == QLatin1String("PlanPoZm") && QLatin1String(c.field) == QLatin1String("PLAN"));
        });
        if (it == columns.end()) continue;
        header->setSectionCaption(col, QString::fromUtf8(it->caption));
        QString heading = QString::fromUtf8(it->heading).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (!changeLayout && QLatin1String(it->field) == QLatin1String("PlanNowy")) heading = QStringLiteral("Zmiana");
        if (!changeLayout && QLatin1String(it->field) == QLatin1String("5_6")) heading = QStringLiteral("Zmiana %");
        const bool changeColumn = QLatin1String(it->field) == QLatin1String("ZMIANA_P") || QLatin1String(it->field) == QLatin1String("ZMIANA_M");
        if (changeColumn) {
            if (!changeLayout) grid.setColumnHidden(col, true);
            // "Zmiana" spans "Zwiększenie" and "Zmniejszenie".
            const bool increase = QLatin1String(it->field) == QLatin1String("ZMIANA_P");
            header->setSubCaption(col, increase ? QStringLiteral("Zwiększenie") : QStringLiteral("Zmniejszenie"));
            if (increase) {
                const int next = col + 1 < shown.size() && shown[col + 1] == QLatin1String("ZMIANA_M") ? col + 1 : col;
                header->addGroup(col, next, QStringLiteral("Zmiana"));
            }
            continue;
        }
        if (QLatin1String(it->field) == QLatin1String("PAR4")) continue;
        const int last = QLatin1String(it->field) == QLatin1String("PAR") && col + 1 < shown.size() && shown[col + 1] == QLatin1String("PAR4") ? col + 1 : col;
        header->addGroup(col, last, heading);
    }
}

bool FieldSet(const data::DataSet& d, const char* field)
{
    return d.Active() && !d.IsEmpty() && !d.FieldByName(QLatin1String(field)).IsNull();
}

}  // namespace

QString OpeningRefusal(int mode, int unitsInYear, bool yearHasResolution)
{
    if (unitsInYear <= 0) return kNoUnits;
    if (mode == bmPlans && !yearHasResolution) return kNoResolutions;
    return {};
}

void SetBudzetJTaskWindow(TTaskWindow window) { g_taskWindow = std::move(window); }

void SetBudzetJRegistry(core::TCommandRegistry* registry, std::function<bool()> serviceMode)
{
    g_registry = registry;
    g_serviceMode = std::move(serviceMode);
}

TfrmBudzetJ::TfrmBudzetJ(TdtmBudzetJ& dm, int mode, int fixedJbId, QWidget* parent)
    : ui::GuardedDialog(parent), dm_(dm), editor_(std::make_unique<TPlanPositionEditor>(dm.DB(), PositionLookupsOf(dm))), mode_(mode),
      fixedJbId_(fixedJbId)
{
    UseWaitWindow(*editor_);
    setObjectName(QStringLiteral("frmBudzetJ"));
    setWindowTitle(QStringLiteral("Budżet jednostki"));
    build();
    pgBudzetJ->setCurrentWidget(tabPlany);
    currentPage_ = pgBudzetJ->currentIndex();
    // The window sees keys before its controls, and Ctrl+Del / Ctrl+Ins go nowhere while it is open.
    qApp->installEventFilter(this);
}

TfrmBudzetJ::~TfrmBudzetJ()
{
    qApp->removeEventFilter(this);
    editor_->EditingChanged = nullptr;
    dm_.UpdateCommands = nullptr;
    dm_.EnablePrint = nullptr;
    dm_.Window.windowOpen = false;
}

void TfrmBudzetJ::build()
{
    resize(1000, 680);
    auto* root = new QVBoxLayout(this);
    pgBudzetJ = new QTabWidget(this);
    pgBudzetJ->setObjectName(QStringLiteral("pgBudzetJ"));
    root->addWidget(pgBudzetJ);

    // "Wnioski": the units and their requests with the request commands.
    tabWnioski = buildRequestPage();
    pgBudzetJ->addTab(tabWnioski, QStringLiteral("Wnioski"));

    // "Plany": the units, the versions, their filters and commands.
    tabPlany = new QWidget;
    tabPlany->setObjectName(QStringLiteral("tabPlany"));
    {
        auto* l = new QVBoxLayout(tabPlany);
        auto* split = new QSplitter(Qt::Horizontal, tabPlany);
        auto* left = new QWidget(split);
        auto* ll = new QVBoxLayout(left);
        ll->setContentsMargins(0, 0, 0, 0);
        ll->addWidget(unitFilterBoxes(chkJedenTyp, chkUkryj, dbgrTypyJB, QStringLiteral("Ukryj jednostki bez wersji planu")));
        dbgrJB = new ui::DataGrid(&dm_.qryJB, left);
        dbgrJB->setObjectName(QStringLiteral("dbgrJB"));
        dbgrJB->declareColumns(kUnitColumns);
        ll->addWidget(dbgrJB);
        auto* right = new QWidget(split);
        auto* rl = new QVBoxLayout(right);
        auto* filters = new QGroupBox(QStringLiteral("Pokaż projekty"), right);
        auto* fl = new QHBoxLayout(filters);
        cbOstateczna = Box(QStringLiteral("wersja ostateczna"), true, fl);
        cbRobocza = Box(QStringLiteral("wersja robocza"), true, fl);
        cbZamknieta = Box(QStringLiteral("wersja zamknięta"), true, fl);
        cbArchiwalna = Box(QStringLiteral("wersja robocza archiwalna (tylko odczyt)"), false, fl);
        rbWszystkie = new QRadioButton(QStringLiteral("wszystkie"));
        rbZakonczone = new QRadioButton(QStringLiteral("zakończone"));
        rbNiezakonczone = new QRadioButton(QStringLiteral("niezakończone"));
        for (QRadioButton* r : {rbWszystkie, rbZakonczone, rbNiezakonczone}) fl->addWidget(r);
        rl->addWidget(filters);
        dbgrBudzetJ = new ui::DataGrid(&dm_.qryBudzetJ, right);
        dbgrBudzetJ->setObjectName(QStringLiteral("dbgrBudzetJ"));
        // The state in words first, then the version's number, kind and dates.
        dbgrBudzetJ->tableModel()->setColumns(
            {QStringLiteral("c_status"), QStringLiteral("WERSJA"), QStringLiteral("c_TypSpr"), QStringLiteral("DATAROZP"),
             QStringLiteral("DATAZATW"), QStringLiteral("ZATWOPERLOGIN"), QStringLiteral("DATAWYS"), QStringLiteral("LASTMODIFY")},
            {QStringLiteral("Status"), QStringLiteral("Wersja"), QStringLiteral("Rodzaj"), QStringLiteral("Data rozpoczęcia"),
             QStringLiteral("Data zatwierdzenia"), QStringLiteral("Zatwierdził"), QStringLiteral("Data wysłania"),
             QStringLiteral("Ostatnia zmiana")});
        rl->addWidget(dbgrBudzetJ);
        auto* bar = new QHBoxLayout;
        btnNowaWersja = Button(QStringLiteral("Nowa wersja"), "btnNowaWersja", right, bar);
        btnKopiujWersje = Button(QStringLiteral("Skopiuj dane z aktywnej wersji projektu"), "btnKopiujWersje", right, bar);
        btnZatwierdz = Button(QStringLiteral("Zatwierdź"), "btnZatwierdz", right, bar);
        btnArchiwum = Button(QStringLiteral("Przenieś do archiwum"), "btnArchiwum", right, bar);
        btnOstateczna = Button(QStringLiteral("Wersja ostateczna"), "btnOstateczna", right, bar);
        btnPrzepisz = Button(QStringLiteral("Przepisz dane z poprzedniego roku"), "btnPrzepisz", right, bar);
        bar->addStretch();
        rl->addLayout(bar);
        split->setStretchFactor(1, 3);
        l->addWidget(split);
    }
    pgBudzetJ->addTab(tabPlany, QStringLiteral("Plany"));

    TabWnioskiInfo = new QWidget;
    TabWnioskiInfo->setObjectName(QStringLiteral("TabWnioskiInfo"));
    pgBudzetJ->addTab(TabWnioskiInfo, QStringLiteral("Informacje dodatkowe"));
    tabWersionInfo = new QWidget;
    tabWersionInfo->setObjectName(QStringLiteral("tabWersionInfo"));
    pgBudzetJ->addTab(tabWersionInfo, QStringLiteral("Informacje dodatkowe"));
    const auto positionPage = [this](const char* name, ui::DataGrid*& grid, QWidget*& top,
                                     std::initializer_list<std::pair<QRadioButton**, const char*>> radios, bool pr) {
        auto* page = new QWidget;
        page->setObjectName(QLatin1String(name));
        auto* l = new QVBoxLayout(page);
        top = new QWidget(page);
        auto* bar = new QHBoxLayout(top);
        bar->setContentsMargins(0, 0, 0, 0);
        for (const auto& [radio, caption] : radios) {
            *radio = new QRadioButton(QString::fromUtf8(caption), top);
            bar->addWidget(*radio);
        }
        if (!pr) {
            chkWgZadan = Box(QStringLiteral("W układzie zadań"), false, bar);
            lcWgZadan = new QComboBox(top);
            lcWgZadan->setObjectName(QStringLiteral("lcWgZadan"));
            lcWgZadan->setMinimumWidth(200);
            lcWgZadan->setVisible(false);
            bar->addWidget(lcWgZadan);
            ui::connectGuarded(chkWgZadan, &QCheckBox::clicked, this, [this](bool on) { TaskViewClicked(on); });
            ui::connectGuarded(lcWgZadan, qOverload<int>(&QComboBox::activated), this, [this](int row) { TaskViewChosen(row); });
            chkPokazNiezgodnosci = Box(QStringLiteral("Pokaż niezgodności (Ctrl+N)"), false, bar);
            chkEdZadK = Box(QStringLiteral("Źródła finansowania (Ctrl+Z)"), false, bar);
        }
        bar->addStretch();
        if (!pr) {
            lblID_COMPARE = new QLabel(QStringLiteral("Pokazuj zmiany\nw stosunku do wersji:"), top);
            bar->addWidget(lblID_COMPARE);
            edID_COMPARE = new ui::DBLineEdit(top);
            edID_COMPARE->setObjectName(QStringLiteral("edID_COMPARE"));
            edID_COMPARE->setMaximumWidth(60);
            edID_COMPARE->bind(&dm_.qryBudzetJ, QStringLiteral("ID_COMPARE"));
            bar->addWidget(edID_COMPARE);
            ui::connectGuarded(edID_COMPARE, &QLineEdit::editingFinished, this, [this] {
                // The comparison columns of every row again against the version named.
                if (dm_.qryBudzetJ.Active() && dm_.qryBudzetJ.IsEditing()) dm_.qryBudzetJ.Post();
                dm_.OpenPriorPlan();
                if (editor_->memBudzet_J_POZ.Active()) editor_->memBudzet_J_POZ.RecalcFields();
                editor_->ComputeColumnTotals();
                dbgrBJPoz->viewport()->update();
            });
        }
        // Two "Uzasadnienie" buttons in one place, told apart by their pictures.
        for (auto [button, name, icon] : {std::tuple{pr ? &spbUwagiPrzep21 : &spbUwagiPrzep11, pr ? "spbUwagiPrzep21" : "spbUwagiPrzep11",
                                                     QStyle::SP_FileDialogContentsView},
                                          std::tuple{pr ? &spbUwagiPrzep22 : &spbUwagiPrzep12, pr ? "spbUwagiPrzep22" : "spbUwagiPrzep12",
                                                     QStyle::SP_FileIcon}}) {
            *button = new QToolButton(top);
            (*button)->setObjectName(QLatin1String(name));
            (*button)->setText(QStringLiteral("Uzasadnienie"));
            (*button)->setIcon(style()->standardIcon(icon));
            (*button)->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            bar->addWidget(*button);
            ui::connectGuarded(*button, &QToolButton::clicked, this, [this] { spbUwagiPrzepClick(); });
        }
        l->addWidget(top);
        auto* middle = new QHBoxLayout;
        auto* left = new QVBoxLayout;
        grid = new ui::DataGrid(&editor_->memBudzet_J_POZ, page);
        left->addWidget(grid, 1);
        left->addWidget(buildPositionEditor(pr));
        middle->addLayout(left, 1);
        if (!pr) middle->addWidget(buildSourcePanel());
        l->addLayout(middle, 1);
        return page;
    };
    tabBJPoz = positionPage("tabBJPoz", dbgrBJPoz, pnlTopDW, {{&rbDochody, "Dochody"}, {&rbWydatki, "Wydatki"}, {&rbSrodki, "Stan środków"}}, false);
    dbgrBJPoz->setObjectName(QStringLiteral("dbgrBJPoz"));
    rbWydatki->setChecked(true);
    pgBudzetJ->addTab(tabBJPoz, QStringLiteral("Dochody/Wydatki"));
    TabPrzyRoz = positionPage("TabPrzyRoz", dbgrBJPozPR, pnlTopPR, {{&rbPrzychody, "Przychody"}, {&rbRozchody, "Rozchody"}}, true);
    dbgrBJPozPR->setObjectName(QStringLiteral("dbgrBJPozPR"));
    rbPrzychody->setChecked(true);
    pgBudzetJ->addTab(TabPrzyRoz, QStringLiteral("Przychody/rozchody"));
    for (auto [radio, flow] : {std::pair{rbDochody, "D"}, std::pair{rbWydatki, "W"}, std::pair{rbSrodki, "S"},
                               std::pair{rbPrzychody, "P"}, std::pair{rbRozchody, "R"}}) {
        const QString f = QLatin1String(flow);
        ui::connectGuarded(radio, &QRadioButton::clicked, this, [this, f](bool) { SwitchFlow(f); });
    }
    tabZadania = buildTaskPage();
    pgBudzetJ->addTab(tabZadania, QStringLiteral("Zadania "));

    auto* bottom = new QHBoxLayout;
    btnPrzewWyk = Button(QStringLiteral("Przew. wykonanie"), "btnPrzewWyk", this, bottom);
    bottom->addStretch();
    btnZapisz = Button(QStringLiteral("Zapisz zmiany do bazy"), "btnZapisz", this, bottom);
    btnPrint = Button(QStringLiteral("Drukuj"), "btnPrint", this, bottom);
    btnClose = Button(QStringLiteral("&Zamknij"), "btnClose", this, bottom);
    btnCloseMenu = new QToolButton(this);
    btnCloseMenu->setObjectName(QStringLiteral("btnCloseMenu"));
    btnCloseMenu->setText(QStringLiteral("Zamknij"));
    btnCloseMenu->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(btnCloseMenu);
    QAction* saveClose = menu->addAction(QStringLiteral("Zamknij i zapisz zmiany"));
    QAction* dropClose = menu->addAction(QStringLiteral("Zamknij bez zapisywania zmian"));
    btnCloseMenu->setMenu(menu);
    btnCloseMenu->setVisible(false);
    bottom->addWidget(btnCloseMenu);
    root->addLayout(bottom);

    ui::connectGuarded(btnClose, &QPushButton::clicked, this, [this] { close(); });
    ui::connectGuarded(btnCloseMenu, &QToolButton::clicked, this, [this] {
        SaveOnClose = true;
        close();
    });
    ui::connectGuarded(saveClose, &QAction::triggered, this, [this] {
        SaveOnClose = true;
        close();
    });
    ui::connectGuarded(dropClose, &QAction::triggered, this, [this] {
        SaveOnClose = false;
        close();
    });
    ui::connectGuarded(btnPrint, &QPushButton::clicked, this, [this] { PrintClick(); });
    ui::connectGuarded(btnZapisz, &QPushButton::clicked, this, [this] { SavePositions(); });
    ui::connectGuarded(btnNowaWersja, &QPushButton::clicked, this, [this] { NewVersionClick(); });
    ui::connectGuarded(btnKopiujWersje, &QPushButton::clicked, this, [this] {
        dm_.CmdCopyVersion();
        UpdateStates();
    });
    ui::connectGuarded(btnPrzepisz, &QPushButton::clicked, this, [this] {
        dm_.CmdCopyPreviousYear();
        UpdateStates();
    });
    ui::connectGuarded(btnZatwierdz, &QPushButton::clicked, this, [this] { ApproveClick(); });
    ui::connectGuarded(btnArchiwum, &QPushButton::clicked, this, [this] { ArchiveClick(); });
    ui::connectGuarded(btnOstateczna, &QPushButton::clicked, this, [this] { MakeFinalClick(); });
    ui::connectGuarded(btnPrzewWyk, &QPushButton::clicked, this, [this] { PrzewWykClick(); });
    for (QCheckBox* b : {cbOstateczna, cbRobocza, cbZamknieta, cbArchiwalna})
        ui::connectGuarded(b, &QCheckBox::toggled, this, [this](bool) { versionBoxesChanged(); });
    for (QRadioButton* r : {rbWszystkie, rbZakonczone, rbNiezakonczone})
        ui::connectGuarded(r, &QRadioButton::clicked, this, [this](bool) { versionRadioChanged(); });
    ui::connectGuarded(pgBudzetJ, &QTabWidget::currentChanged, this, [this](int index) { pageChanged(index); });
    ui::connectGuarded(dbgrBudzetJ->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                       [this](const QModelIndex&, const QModelIndex&) { UpdateStates(); });
    buildMemoEditors();
    buildInfoHeaders();
    dm_.UpdateCommands = [this] {
        ApplyRights();
        UpdateStates();
    };
    dm_.EnablePrint = [this] { btnPrint->setEnabled(true); };
}

QWidget* TfrmBudzetJ::unitFilterBoxes(QCheckBox*& oneType, QCheckBox*& hide, ui::DataGrid*& types, const QString& hideCaption)
{
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    oneType = Box(QStringLiteral("Pokaż tylko jeden typ jednostek"), false, l);
    hide = Box(hideCaption, false, l);
    auto* search = new QToolButton(box);
    search->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    search->setToolTip(QStringLiteral("Wyszukaj jednostkę"));
    l->addWidget(search);
    ui::connectGuarded(search, &QToolButton::clicked, this, [this] { UnitSearch(); });
    auto* band = new ui::CollapsibleBand(QStringLiteral("Typy jednostek"), box);
    types = new ui::DataGrid(&dm_.qryTypyJB, band->content());
    types->declareColumns({{QStringLiteral("TYP_JB"), QStringLiteral("Typ"), 6},
                           {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 30}});
    band->contentLayout()->addWidget(types);
    band->setVisible(false);
    l->addWidget(band);
    ui::connectGuarded(oneType, &QCheckBox::clicked, this, [this](bool on) { SetOneUnitType(on); });
    ui::connectGuarded(hide, &QCheckBox::clicked, this, [this](bool on) { SetHideUnitsWithout(on); });
    return box;
}

QWidget* TfrmBudzetJ::buildRequestPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabWnioski"));
    auto* l = new QVBoxLayout(page);
    auto* split = new QSplitter(Qt::Horizontal, page);
    auto* left = new QWidget(split);
    auto* ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addWidget(unitFilterBoxes(chkJedenTypW, chkUkryjW, dbgrTypyJBW, QStringLiteral("Ukryj jednostki bez wniosków")));
    dbgrJBW = new ui::DataGrid(&dm_.qryJB, left);
    dbgrJBW->setObjectName(QStringLiteral("dbgrJBW"));
    dbgrJBW->declareColumns(kUnitColumns);
    ll->addWidget(dbgrJBW);
    auto* right = new QWidget(split);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    auto* filters = new QGroupBox(QStringLiteral("Pokaż wnioski"), right);
    auto* fl = new QHBoxLayout(filters);
    const char* captions[wbCount] = {"robocze", "zatwierdzone", "zweryfikowane", "przyjęte", "archiwalne", "odrzucone", "wysłane"};
    for (int i = 0; i < wbCount; ++i) {
        cbWnioski[i] = Box(QString::fromUtf8(captions[i]), false, fl);
        ui::connectGuarded(cbWnioski[i], &QCheckBox::clicked, this, [this, i](bool on) {
            WniosekBoxClicked(wniosekBoxes_, TWniosekBox(i), on);
            wniosekBoxesChanged();
        });
    }
    cbWszystkie = Box(QStringLiteral("Wszystkie"), false, fl);
    ui::connectGuarded(cbWszystkie, &QCheckBox::clicked, this, [this](bool on) {
        WszystkieClicked(wniosekBoxes_, on);
        wniosekBoxesChanged();
    });
    rl->addWidget(filters);
    dbgrWnioski = new ui::DataGrid(&dm_.qryWnioski, right);
    dbgrWnioski->setObjectName(QStringLiteral("dbgrWnioski"));
    dbgrWnioski->tableModel()->setColumns(
        {QStringLiteral("C_STATUS"), QStringLiteral("NR_W"), QStringLiteral("DATA_W"), QStringLiteral("C_PODTYP"),
         QStringLiteral("LU_DECYDENT"), QStringLiteral("LU_UCHWALA"), QStringLiteral("DATAZATW"), QStringLiteral("DATAWYS"),
         QStringLiteral("DATAWERYF")},
        {QStringLiteral("Status"), QStringLiteral("Numer wniosku"), QStringLiteral("Data wniosku"), QStringLiteral("Rodzaj"),
         QStringLiteral("Decydent"), QStringLiteral("Uchwała"), QStringLiteral("Data zatwierdzenia"), QStringLiteral("Data wysłania"),
         QStringLiteral("Data weryfikacji")});
    dbgrWnioski->tableModel()->cellRole = [this](int row, int, int role) -> QVariant {
        const data::DataSet& d = dm_.qryWnioski;
        const auto value = [&](const char* f) { return d.ValueAt(row, d.FieldByName(f).Index()); };
        TWniosekFacts facts;
        facts.status = value("STATUS").toInt();
        facts.approved = !value("DATAZATW").isNull();
        facts.verified = !value("DATAWERYF").isNull();
        const TWniosekRowStyle style = WniosekRowStyle(facts, row == d.CurrentIndex());
        const auto colour = [](const std::optional<TRgb>& c) -> QVariant {
            return c ? QVariant(QColor(c->red, c->green, c->blue)) : QVariant();
        };
        if (role == Qt::FontRole && style.bold) {
            QFont f = font();
            f.setBold(true);
            return f;
        }
        if (role == Qt::ForegroundRole) return colour(style.foreground);
        if (role == Qt::BackgroundRole) return colour(style.background);
        return {};
    };
    // The selected request keeps the colour of its state (maroon, aqua, green).
    ui::KeepCellColoursWhenSelected(dbgrWnioski);
    rl->addWidget(dbgrWnioski);

    BandNewW = new ui::CollapsibleBand(QStringLiteral("Nowy wniosek"), right);
    BandNewW->setObjectName(QStringLiteral("BandNewW"));
    {
        auto* bl = new QHBoxLayout;
        bl->addWidget(new QLabel(QStringLiteral("Numer wniosku:")));
        edNrW = new QLineEdit;
        edNrW->setObjectName(QStringLiteral("edNrW"));
        bl->addWidget(edNrW);
        chkKopiujBiezacy = Box(QStringLiteral("Kopiuj bieżący"), false, bl);
        chkKopiujBiezacy->setToolTip(QStringLiteral("Kopij dane z bieżącego wniosku"));
        BtNewWniosek = Button(QStringLiteral("OK"), "BtNewWniosek", BandNewW->content(), bl);
        BtCancelNew = Button(QStringLiteral("Anuluj"), "BtCancelNew", BandNewW->content(), bl);
        BandNewW->contentLayout()->addLayout(bl);
    }
    BandNewW->setExpanded(false);
    rl->addWidget(BandNewW);
    auto* bar = new QHBoxLayout;
    btnNowyWniosek = Button(QStringLiteral("Nowy wniosek"), "btnNowyWniosek", right, bar);
    btnZatwierdzWn = Button(QStringLiteral("Zatwierdź"), "btnZatwierdzWn", right, bar);
    btnWeryfikuj = Button(QStringLiteral("Weryfikuj (wer. ostat.)"), "btnWeryfikuj", right, bar);
    btnWlacz = Button(QStringLiteral("Włącz do uchwały"), "btnWlacz", right, bar);
    btnUsun = Button(QStringLiteral("Usuń z uchwały"), "btnUsun", right, bar);
    btnOdrzuc = Button(QStringLiteral("Odrzuć"), "btnOdrzuc", right, bar);
    btnArchiwumWn = Button(QStringLiteral("Przenieś do archiwum"), "btnArchiwumWn", right, bar);
    bar->addStretch();
    rl->addLayout(bar);
    split->setStretchFactor(1, 3);
    l->addWidget(split);

    // Expanding the band clears the number typed last.
    ui::connectGuarded(BandNewW, &ui::CollapsibleBand::expandedChanged, this, [this](bool expanded) {
        if (expanded) edNrW->clear();
    });
    ui::connectGuarded(btnNowyWniosek, &QPushButton::clicked, this, [this] {
        BandNewW->setExpanded(true);
        edNrW->setFocus();
    });
    ui::connectGuarded(BtNewWniosek, &QPushButton::clicked, this, [this] { NewWniosekOkClick(); });
    ui::connectGuarded(BtCancelNew, &QPushButton::clicked, this, [this] { BandNewW->setExpanded(false); });
    const std::pair<QPushButton*, TCommandResult (TdtmBudzetJ::*)()> commands[] = {
        {btnZatwierdzWn, &TdtmBudzetJ::CmdApproveWniosek}, {btnWeryfikuj, &TdtmBudzetJ::CmdVerifyWniosek},
        {btnWlacz, &TdtmBudzetJ::CmdIncludeWniosek},       {btnUsun, &TdtmBudzetJ::CmdExcludeWniosek},
        {btnOdrzuc, &TdtmBudzetJ::CmdRejectWniosek},       {btnArchiwumWn, &TdtmBudzetJ::CmdArchiveWniosek}};
    for (const auto& [button, command] : commands)
        ui::connectGuarded(button, &QPushButton::clicked, this, [this, command = command] { RequestCommandClick(command); });
    return page;
}

void TfrmBudzetJ::NewWniosekOkClick()
{
    const TCommandResult r = dm_.CmdNewWniosek(edNrW->text(), chkKopiujBiezacy->isChecked());
    if (r == TCommandResult::Done) {
        BandNewW->setExpanded(false);
        btnPrint->setEnabled(true);
    }
    UpdateStates();
}

void TfrmBudzetJ::RequestCommandClick(TCommandResult (TdtmBudzetJ::*command)())
{
    (dm_.*command)();
    UpdateStates();
    dbgrWnioski->viewport()->update();
}

void TfrmBudzetJ::wniosekBoxesChanged()
{
    for (int i = 0; i < wbCount; ++i) {
        const QSignalBlocker block(cbWnioski[i]);
        cbWnioski[i]->setChecked(wniosekBoxes_.ticked[i]);
    }
    {
        const QSignalBlocker block(cbWszystkie);
        cbWszystkie->setChecked(wniosekBoxes_.wszystkie);
    }
    if (dm_.qryWnioski.Active() && dm_.qryWnioski.IsEditing()) dm_.qryWnioski.Post();
    ApplyWniosekBoxes(wniosekBoxes_, dm_.Window);
    if (dm_.qryWnioski.Active()) dm_.qryWnioski.Refilter();
    UpdateStates();
    if (dm_.qryBudzetJ.Active()) dm_.qryBudzetJ.Refilter();
}

void TfrmBudzetJ::SetOneUnitType(bool on)
{
    dm_.Window.oneUnitType = on;
    unitFiltersChanged();
}

void TfrmBudzetJ::SetHideUnitsWithout(bool on)
{
    dm_.Window.hideUnitsWithout = on;
    unitFiltersChanged();
}

void TfrmBudzetJ::unitFiltersChanged()
{
    for (QCheckBox* b : {chkJedenTyp, chkJedenTypW}) {
        const QSignalBlocker block(b);
        b->setChecked(dm_.Window.oneUnitType);
    }
    for (QCheckBox* b : {chkUkryj, chkUkryjW}) {
        const QSignalBlocker block(b);
        b->setChecked(dm_.Window.hideUnitsWithout);
    }
    for (ui::DataGrid* g : {dbgrTypyJB, dbgrTypyJBW}) g->parentWidget()->parentWidget()->setVisible(dm_.Window.oneUnitType);
    if (!SavePositions()) return;
    dm_.Refilter();
    UpdateStates();
    if (onPositionPage()) LoadPositions();
}

QWidget* TfrmBudzetJ::buildTaskPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabZadania"));
    auto* l = new QVBoxLayout(page);
    auto* kinds = new QGroupBox(QStringLiteral("Wyświeltaj zadania:"), page);
    auto* kl = new QHBoxLayout(kinds);
    rbRzeczowe = new QRadioButton(QStringLiteral("Rzeczowe (dochody/wydatki)"));
    rbFinansowe = new QRadioButton(QStringLiteral("Finansowe (przychody/rozchody)"));
    rbRzeczowe->setChecked(true);
    kl->addWidget(rbRzeczowe);
    kl->addWidget(rbFinansowe);
    kl->addStretch();
    l->addWidget(kinds);
    dbgrZadaniaWn = new ui::DataGrid(&dm_.qryZadaniaWn, page);
    dbgrZadaniaWn->setObjectName(QStringLiteral("dbgrZadaniaWn"));
    dbgrZadaniaWn->declareColumns({{QStringLiteral("sStatus"), QStringLiteral("Status"), 22},
                                   {QStringLiteral("ID_ZHIST"), QStringLiteral("Historia"), 8},
                                   {QStringLiteral("PRZEPLYW"), QStringLiteral("Przepływ"), 10, core::FlowNames()},
                                   {QStringLiteral("KOD_Z"), QStringLiteral("Kod"), 14},
                                   {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 50}});
    l->addWidget(dbgrZadaniaWn);

    pnlZadButtons = new QWidget(page);
    auto* bl = new QVBoxLayout(pnlZadButtons);
    auto* bar = new QHBoxLayout;
    btnNoweZad = Button(QStringLiteral("Nowe zadanie"), "btnNoweZad", pnlZadButtons, bar);
    btnNowaWerZad = Button(QStringLiteral("Nowa wersja"), "btnNowaWerZad", pnlZadButtons, bar);
    btnEdycjaZad = Button(QStringLiteral("Zmień"), "btnEdycjaZad", pnlZadButtons, bar);
    btnZatwierdzZad = Button(QStringLiteral("Zatwierdź zadanie"), "btnZatwierdzZad", pnlZadButtons, bar);
    btnZatwierdzZadWszystkie = Button(QStringLiteral("Zatwierdź wszystkie"), "btnZatwierdzZadWszystkie", pnlZadButtons, bar);
    btnOdtwierdzZad = Button(QStringLiteral("Odtwierdź zadanie"), "btnOdtwierdzZad", pnlZadButtons, bar);
    bar->addStretch();
    bl->addLayout(bar);
    pnlNowaWersjaZad = new QWidget(pnlZadButtons);
    auto* nl = new QHBoxLayout(pnlNowaWersjaZad);
    nl->addWidget(new QLabel(QStringLiteral("Wybierz zadanie:")));
    lcZadAkt = new QComboBox(pnlNowaWersjaZad);
    lcZadAkt->setObjectName(QStringLiteral("lcZadAkt"));
    lcZadAkt->setMinimumWidth(300);
    nl->addWidget(lcZadAkt, 1);
    btnZadWnOK = Button(QStringLiteral("Dodaj"), "btnZadWnOK", pnlNowaWersjaZad, nl);
    btnZadWnAnuluj = Button(QStringLiteral("Anuluj"), "btnZadWnAnuluj", pnlNowaWersjaZad, nl);
    chkKopiujZad = Box(QStringLiteral("Skopiuj dane z aktualnej wersji zadania"), true, nl);
    pnlNowaWersjaZad->setVisible(false);
    bl->addWidget(pnlNowaWersjaZad);
    l->addWidget(pnlZadButtons);

    for (QRadioButton* r : {rbRzeczowe, rbFinansowe})
        ui::connectGuarded(r, &QRadioButton::clicked, this, [this](bool) {
            TaskKind = rbFinansowe->isChecked() ? QStringLiteral("F") : QStringLiteral("R");
            refreshTaskLists();
        });
    ui::connectGuarded(lcZadAkt, qOverload<int>(&QComboBox::activated), this, [this](int i) { dm_.qryZadAkt.MoveToIndex(i); });
    ui::connectGuarded(btnNoweZad, &QPushButton::clicked, this, [this] {
        pnlNowaWersjaZad->setVisible(false);
        ProposeTaskChange(1);
        UpdateTaskButtons();
    });
    ui::connectGuarded(btnNowaWerZad, &QPushButton::clicked, this, [this] { pnlNowaWersjaZad->setVisible(true); });
    ui::connectGuarded(btnZadWnAnuluj, &QPushButton::clicked, this, [this] { pnlNowaWersjaZad->setVisible(false); });
    ui::connectGuarded(btnZadWnOK, &QPushButton::clicked, this, [this] { btnZadWnOKClick(); });
    ui::connectGuarded(btnEdycjaZad, &QPushButton::clicked, this, [this] {
        pnlNowaWersjaZad->setVisible(false);
        ProposeTaskChange(4);
    });
    ui::connectGuarded(btnZatwierdzZad, &QPushButton::clicked, this, [this] {
        if (!dm_.qryZadaniaWn.Active() || dm_.qryZadaniaWn.IsEmpty()) return;
        dm_.ApproveZadania(dm_.CurrentVersion(), dm_.qryZadaniaWn.FieldByName("ID_ZADANIA").AsInteger());
        refreshTaskLists();
    });
    ui::connectGuarded(btnZatwierdzZadWszystkie, &QPushButton::clicked, this, [this] {
        dm_.ApproveZadania(dm_.CurrentVersion(), 0);
        refreshTaskLists();
    });
    ui::connectGuarded(btnOdtwierdzZad, &QPushButton::clicked, this, [this] { btnOdtwierdzZadClick(); });
    ui::connectGuarded(dbgrZadaniaWn->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                       [this](const QModelIndex&, const QModelIndex&) { UpdateTaskButtons(); });
    return page;
}

void TfrmBudzetJ::refreshTaskLists()
{
    const int task = dm_.qryZadaniaWn.Active() && !dm_.qryZadaniaWn.IsEmpty() ? dm_.qryZadaniaWn.FieldByName("ID_ZADANIA").AsInteger() : 0;
    dm_.OpenTaskProposals(TaskKind);
    if (task) dm_.qryZadaniaWn.Locate(QStringLiteral("ID_ZADANIA"), task);
    {
        const QSignalBlocker block(lcZadAkt);
        lcZadAkt->clear();
        data::DataSet& a = dm_.qryZadAkt;
        for (int i = 0; i < a.RecordCount(); ++i)
            lcZadAkt->addItem(a.ValueAt(i, a.FieldByName("KOD_Z").Index()).toString().trimmed() + QStringLiteral("  ") +
                              a.ValueAt(i, a.FieldByName("NAZWA").Index()).toString());
        lcZadAkt->setCurrentIndex(a.IsEmpty() ? -1 : a.CurrentIndex());
    }
    UpdateTaskButtons();
}

void TfrmBudzetJ::UpdateTaskButtons()
{
    const int version = dm_.CurrentVersion();
    data::DataSet& w = dm_.qryZadaniaWn;
    taskFacts_ = {};
    taskFacts_.exists = w.Active() && !w.IsEmpty();
    if (taskFacts_.exists && version) {
        const QVariantMap p{{QStringLiteral("ID_UCHWALY"), version}, {QStringLiteral("ID_ZADANIA"), w.FieldByName("ID_ZADANIA").AsInteger()}};
        const db::SqlResult approved = dm_.Main().QueryValue(
            QStringLiteral("select count(*) as WARTOSC from PB_ZADANIA where ID_ZADANIA=:ID_ZADANIA and ID_UCHWALY=:ID_UCHWALY"), p);
        taskFacts_.approvedRows = approved.ok() ? approved.value.toInt() : 0;
        const db::SqlResult open = dm_.Main().QueryValue(
            QStringLiteral("select count(z1.ID_ZADANIA) as WARTOSC from PB_ZADANIA z1 where z1.ID_UCHWALY=-:ID_UCHWALY and not exists"
                           " (select z2.ID_ZADANIA from PB_ZADANIA z2 where z1.ID_ZADANIA=z2.ID_ZADANIA and z2.ID_UCHWALY=:ID_UCHWALY )"),
            {{QStringLiteral("ID_UCHWALY"), version}});
        taskFacts_.unapprovedProposals = open.ok() && open.value.toInt() > 0;
    }
    UpdateStates();
    TTaskButtonFacts f;
    f.states = states_;
    f.proposalsEmpty = !taskFacts_.exists;
    const data::DataSet& owner = IsWnioskiMode() ? static_cast<const data::DataSet&>(dm_.qryWnioski) : dm_.qryBudzetJ;
    const bool hasOwner = IsWnioskiMode() ? dm_.CurrentWniosek() != 0 : version != 0;
    f.ownerStatus = hasOwner ? owner.FieldByName("STATUS").AsInteger() : -1;
    f.ownerApproved = hasOwner && FieldSet(owner, "DATAZATW");
    taskButtons_ = TaskButtons(f);
    btnNoweZad->setEnabled(taskButtons_.noweZadanie);
    btnNowaWerZad->setEnabled(taskButtons_.nowaWersja);
    btnNowaWerZad->setVisible(dm_.qryZadAkt.Active() && !dm_.qryZadAkt.IsEmpty());
    btnEdycjaZad->setText(taskButtons_.zmienCaption);
    btnEdycjaZad->setEnabled(taskButtons_.zmien);
    btnZatwierdzZad->setEnabled(taskButtons_.zatwierdz);
    btnZatwierdzZadWszystkie->setEnabled(taskButtons_.zatwierdzWszystkie);
    btnOdtwierdzZad->setEnabled(taskButtons_.odtwierdz);
    pnlNowaWersjaZad->setVisible(false);
}

void TfrmBudzetJ::btnZadWnOKClick()
{
    data::DataSet& a = dm_.qryZadAkt;
    if (!a.Active() || a.IsEmpty()) return;
    if (dm_.NewerTaskProposalExists(a.FieldByName("ID_ZADANIA").AsInteger(), a.FieldByName("ID_ZHIST").AsInteger(), dm_.CurrentJb())) {
        ui::dialogs().information(kNewerTaskVersionExists);
    } else {
        ProposeTaskChange(chkKopiujZad->isChecked() ? 3 : 2);
        pnlNowaWersjaZad->setVisible(false);
    }
    UpdateTaskButtons();
}

void TfrmBudzetJ::btnOdtwierdzZadClick()
{
    if (!dm_.qryZadaniaWn.Active() || dm_.qryZadaniaWn.IsEmpty()) return;
    if (ui::dialogs().ask(ui::DialogKind::Confirmation, kAskUnapproveTask, {ui::Button::Yes, ui::Button::Cancel}) == ui::Button::Yes)
        dm_.UnapproveZadanie(dm_.CurrentVersion(), dm_.qryZadaniaWn.FieldByName("ID_ZADANIA").AsInteger());
    refreshTaskLists();
}

void TfrmBudzetJ::ProposeTaskChange(int proposeMode)
{
    const int version = dm_.CurrentVersion();
    const int unit = dm_.CurrentJb();
    if (!version) return;
    int task = 0, hist = 0;
    if (proposeMode == 2 || proposeMode == 3 || proposeMode == 4) {
        data::DataSet& from = proposeMode == 4 ? static_cast<data::DataSet&>(dm_.qryZadaniaWn) : dm_.qryZadAkt;
        if (!from.Active() || from.IsEmpty()) return;
        task = from.FieldByName("ID_ZADANIA").AsInteger();
        hist = from.FieldByName("ID_ZHIST").AsInteger();
    }
    data::MemTable& m = editor_->memBudzet_J_POZ;
    int markerIdd = 0;
    if (proposeMode <= 3) {
        m.Append();
        m.FieldByName("ID_ZADANIA").SetValue(task);
        m.FieldByName("PRZEPLYW").SetValue(QStringLiteral("Z"));
        m.FieldByName("STAT_KONTR").SetValue(proposeMode == 1 ? QStringLiteral("N") : QStringLiteral("Z"));
        m.FieldByName("ID_ZHIST").SetValue(hist);
        m.Post();
        markerIdd = m.FieldByName("idd").AsInteger();
    }
    QString status;
    if (m.Active() && m.Locate(QStringLiteral("ID_ZADANIA;ID_ZHIST"), QVariantList{task, hist}))
        status = m.FieldByName("STAT_KONTR").AsString();
    const TTaskWindow& window = g_taskWindow;
    const int got = window ? window(proposeMode, task, hist, status, TaskKind, unit, version)
                           : dictionaries::ShowZadania(proposeMode, task, hist, status, TaskKind, unit, version, this);
    dm_.qryJB.Locate(QStringLiteral("ID_JB"), unit);
    dm_.qryBudzetJ.Locate(QStringLiteral("IDSPRAW"), version);
    if (got >= 1) {
        if (proposeMode == 1 && m.Locate(QStringLiteral("idd"), markerIdd)) {
            m.Edit();
            m.FieldByName("ID_ZADANIA").SetValue(got);
            m.Post();
        }
        SavePositions();
    } else if (proposeMode <= 3) {
        LoadPositions();
    }
    refreshTaskLists();
}

namespace {

// A caption and a control on one row of an editor panel.
template <typename W>
W* Labelled(QGridLayout* g, int row, int col, const QString& caption, W* w, QLabel** label = nullptr)
{
    auto* l = new QLabel(caption);
    g->addWidget(l, row, col);
    g->addWidget(w, row, col + 1);
    if (label) *label = l;
    return w;
}

QDoubleSpinBox* PercentBox(const char* name)
{
    auto* b = new QDoubleSpinBox;
    b->setObjectName(QLatin1String(name));
    b->setDecimals(1);  // "#0.0"
    b->setSingleStep(0.1);
    b->setRange(-1e9, 1e9);
    b->setVisible(false);
    return b;
}

QScrollBar* RestingScrollBar(const char* name)
{
    auto* b = new QScrollBar(Qt::Vertical);
    b->setObjectName(QLatin1String(name));
    b->setRange(-1, 1);
    b->setValue(0);
    b->setPageStep(1);
    b->setFixedHeight(48);
    return b;
}

}  // namespace

void TfrmBudzetJ::editorTail(QGridLayout* g, QHBoxLayout* outer, int columns, const char* navName, const char* memoName,
                             const char* barName, ui::NavigatorBar*& nav, ui::DBMemo*& memo, QScrollBar*& bar)
{
    // Under the editors: the navigator, "Uwagi" showing the position's remark, and the ±1 scroll bar.
    nav = new ui::NavigatorBar;
    nav->setObjectName(QLatin1String(navName));
    g->addWidget(nav, 3, 0, 1, 5);
    auto* uwagi = new QToolButton;
    uwagi->setText(QStringLiteral("Uwagi"));
    uwagi->setToolTip(QStringLiteral("Uwagi do pozycji"));
    g->addWidget(uwagi, 3, 5);
    memo = new ui::DBMemo;
    memo->setObjectName(QLatin1String(memoName));
    memo->setVisible(false);
    memo->setMaximumHeight(60);
    g->addWidget(memo, 4, 0, 1, columns);
    bar = RestingScrollBar(barName);
    outer->addWidget(bar);
    ui::DBMemo* shown = memo;
    ui::connectGuarded(uwagi, &QToolButton::clicked, this, [shown] { shown->setVisible(!shown->isVisible()); });
}

QWidget* TfrmBudzetJ::buildPositionEditor(bool pr)
{
    auto* panel = new QWidget;
    panel->setObjectName(QLatin1String(pr ? "pnlEditPR" : "pnlEdit"));
    auto* outer = new QHBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* g = new QGridLayout;
    outer->addLayout(g, 1);
    const auto combo = [](const char* name) {
        auto* c = new ui::DBLookupCombo;
        c->setObjectName(QLatin1String(name));
        c->setMinimumWidth(90);
        return c;
    };
    const auto number = [](const char* name) {
        auto* e = new ui::DBNumberEdit;
        e->setObjectName(QLatin1String(name));
        return e;
    };
    if (!pr) {
        RxlcDzial = Labelled(g, 0, 0, QStringLiteral("Dział"), combo("RxlcDzial"));
        rxlcRozdzial = Labelled(g, 0, 2, QStringLiteral("Rozdział"), combo("rxlcRozdzial"));
        lcPar = Labelled(g, 0, 4, QStringLiteral("Paragraf"), combo("lcPar"), &lblParagraf);
        lcPar4 = combo("lcPar4");
        lcPar4->setMinimumWidth(50);
        g->addWidget(lcPar4, 0, 6);
        lcZadanie = Labelled(g, 1, 0, QStringLiteral("Zadanie"), combo("lcZadanie"), &lblZadanie);
        edNazwaZadania = Labelled(g, 1, 2, QStringLiteral("Nazwa zadania:"), new QLabel, &lblNazwaZadania);
        g->addWidget(edNazwaZadania, 1, 3, 1, 4);
        edPlan = Labelled(g, 2, 0, QStringLiteral("Plan:"), number("edPlan"));
        edZw = Labelled(g, 2, 2, QStringLiteral("Zwiększenie:"), number("edZw"));
        edZm = Labelled(g, 2, 4, QStringLiteral("Zmniejszenie:"), number("edZm"));
        spnProcentUb = PercentBox("spnProcentUb");
        g->addWidget(spnProcentUb, 2, 6);
        editorTail(g, outer, 7, "navPoz", "edUwagiPoz1", "ScrollBarDW", navPoz, edUwagiPoz1, ScrollBarDW);
    } else {
        lcParPR = Labelled(g, 0, 0, QStringLiteral("Paragraf"), combo("lcParPR"));
        lcPar4PR = combo("lcPar4PR");
        lcPar4PR->setMinimumWidth(50);
        g->addWidget(lcPar4PR, 0, 2);
        lcZadaniePR = Labelled(g, 0, 3, QStringLiteral("Zadanie"), combo("lcZadaniePR"));
        DBZrFinPR = Labelled(g, 1, 0, QStringLiteral("Źródło finansowania"), combo("DBZrFinPR"));
        lcKontr = Labelled(g, 1, 3, QStringLiteral("Podmiot"), combo("lcKontr"));
        edPlanPR = Labelled(g, 2, 0, QStringLiteral("Plan:"), number("edPlanPR"));
        edZwPR = Labelled(g, 2, 3, QStringLiteral("Zwiększenie:"), number("edZwPR"));
        edZmPR = Labelled(g, 2, 5, QStringLiteral("Zmniejszenie:"), number("edZmPR"));
        spnProcentUbPW = PercentBox("spnProcentUbPW");
        g->addWidget(spnProcentUbPW, 2, 7);
        editorTail(g, outer, 8, "navPozPR", "edUwagiPoz2", "ScrollBarPR", navPozPR, edUwagiPoz2, ScrollBarPR);
    }
    return panel;
}

QWidget* TfrmBudzetJ::buildSourcePanel()
{
    pnlEdZadK = new QWidget;
    pnlEdZadK->setObjectName(QStringLiteral("pnlEdZadK"));
    pnlEdZadK->setFixedWidth(380);
    pnlEdZadK->setVisible(false);
    auto* l = new QVBoxLayout(pnlEdZadK);
    l->setContentsMargins(0, 0, 0, 0);
    auto* widths = new QHBoxLayout;
    btnRozszerz = Button(QStringLiteral("Rozszerz panel"), "btnRozszerz", pnlEdZadK, widths);
    btnZwez = Button(QStringLiteral("Zwęź panel"), "btnZwez", pnlEdZadK, widths);
    btnZwez->setVisible(false);
    widths->addStretch();
    l->addLayout(widths);
    auto* g = new QGridLayout;
    DBZrFin = new ui::DBLookupCombo;
    DBZrFin->setObjectName(QStringLiteral("DBZrFin"));
    Labelled(g, 0, 0, QStringLiteral("Źr. fin."), DBZrFin);
    btnZrFinSort = new QToolButton;
    btnZrFinSort->setText(QStringLiteral("..."));
    btnZrFinSort->setPopupMode(QToolButton::InstantPopup);
    auto* sortMenu = new QMenu(btnZrFinSort);
    QAction* byCode = sortMenu->addAction(QStringLiteral("Sortuj wg kodu"));
    QAction* byName = sortMenu->addAction(QStringLiteral("Sortuj wg nazwy"));
    byCode->setCheckable(true);
    byName->setCheckable(true);
    btnZrFinSort->setMenu(sortMenu);
    g->addWidget(btnZrFinSort, 0, 2);
    edZfPlan = Labelled(g, 1, 0, QStringLiteral("Plan:"), new ui::DBNumberEdit);
    edZfZw = Labelled(g, 2, 0, QStringLiteral("Zwiększenie:"), new ui::DBNumberEdit);
    edZfZm = Labelled(g, 3, 0, QStringLiteral("Zmniejszenie:"), new ui::DBNumberEdit);
    lblWartosc = Labelled(g, 4, 0, QStringLiteral("Wartość:"), new QLabel);
    lblSuma = Labelled(g, 5, 0, QStringLiteral("Suma:"), new QLabel);
    lblRoznica = Labelled(g, 6, 0, QStringLiteral("Różnica:"), new QLabel, &lblRoznicaCaption);
    lblRoznica->setStyleSheet(QStringLiteral("color: red"));
    lblRoznicaCaption->setStyleSheet(QStringLiteral("color: red"));
    l->addLayout(g);
    auto* bar = new QHBoxLayout;
    btnPrzepiszSumeZrodel = Button(QStringLiteral("Przepisz sumę"), "btnPrzepiszSumeZrodel", pnlEdZadK, bar);
    btnPrzepiszSumeZrodel->setToolTip(QStringLiteral("Przepisz sumę źródeł do pozycji planu/wniosku"));
    spbUwagiZF = new QToolButton;
    spbUwagiZF->setObjectName(QStringLiteral("spbUwagiZF"));
    spbUwagiZF->setText(QStringLiteral("Uwagi"));
    spbUwagiZF->setToolTip(QStringLiteral("Uwagi do źródła finansowania"));
    bar->addWidget(spbUwagiZF);
    bar->addStretch();
    l->addLayout(bar);
    navZadK = new ui::NavigatorBar(pnlEdZadK);
    navZadK->setObjectName(QStringLiteral("navZadK"));
    l->addWidget(navZadK);
    GridZrFin = new ui::DataGrid(&editor_->kbmZadaniaK, pnlEdZadK);
    GridZrFin->setObjectName(QStringLiteral("GridZrFin"));
    l->addWidget(GridZrFin, 1);
    edUwagiZF = new ui::DBMemo;
    edUwagiZF->setVisible(false);
    edUwagiZF->setMaximumHeight(60);
    l->addWidget(edUwagiZF);

    ui::connectGuarded(spbUwagiZF, &QToolButton::clicked, this, [this] { edUwagiZF->setVisible(!edUwagiZF->isVisible()); });
    ui::connectGuarded(btnRozszerz, &QPushButton::clicked, this, [this] {
        pnlEdZadK->setFixedWidth(600);
        btnRozszerz->setVisible(false);
        btnZwez->setVisible(true);
    });
    ui::connectGuarded(btnZwez, &QPushButton::clicked, this, [this] {
        pnlEdZadK->setFixedWidth(380);
        btnZwez->setVisible(false);
        btnRozszerz->setVisible(true);
    });
    ui::connectGuarded(byCode, &QAction::triggered, this, [this](bool) { SetZrFinSort(QStringLiteral("KOD_ZRFIN")); });
    ui::connectGuarded(byName, &QAction::triggered, this, [this](bool) { SetZrFinSort(QStringLiteral("NAZWA")); });
    ui::connectGuarded(btnPrzepiszSumeZrodel, &QPushButton::clicked, this, [this] {
        editor_->PrzepiszSumeClick();
        updateSourceSummary();
    });
    return pnlEdZadK;
}

void TfrmBudzetJ::SetZrFinSort(const QString& field)
{
    ZrFinSort = ZrFinSortField(field);
    core::IniValue(QStringLiteral("DBZrFinSort"), ZrFinSort, QStringLiteral("Settings"));
    dm_.tblZrFin.SortBy(ZrFinSort);
    if (btnZrFinSort) {
        const QList<QAction*> actions = btnZrFinSort->menu()->actions();
        actions[0]->setChecked(ZrFinSort == QLatin1String("KOD_ZRFIN"));
        actions[1]->setChecked(ZrFinSort == QLatin1String("NAZWA"));
    }
}

void TfrmBudzetJ::bindPositionEditors()
{
    if (positionsBound_) return;
    positionsBound_ = true;
    data::MemTable& m = editor_->memBudzet_J_POZ;
    data::MemTable& k = editor_->kbmZadaniaK;
    const auto list = [](ui::DBLookupCombo* c, data::DataSet* ds, const char* key, const QStringList& columns, int width) {
        c->setList(ds, QLatin1String(key), columns.first());
        c->setListColumns(columns, width);
    };
    const QString naz = QStringLiteral("NAZWA");
    list(RxlcDzial, &dm_.tblDzial, "DZIAL", {QStringLiteral("DZIAL"), naz}, 400);
    list(rxlcRozdzial, &dm_.tblRozdz, "ROZDZIAL", {QStringLiteral("ROZDZIAL"), naz}, 400);
    list(lcZadanie, &dm_.tblZadania, "ID_ZADANIA", {QStringLiteral("KOD_Z"), naz}, 400);
    list(lcZadaniePR, &dm_.tblZadania, "ID_ZADANIA", {QStringLiteral("KOD_Z"), naz}, 400);
    list(DBZrFinPR, &dm_.tblZrFin, "ID_ZRFIN", {naz, QStringLiteral("KOD_ZRFIN")}, 400);
    list(lcKontr, &dm_.tblKontr, "ID_KONTR", {naz}, 400);
    list(DBZrFin, &dm_.tblZrFin, "ID_ZRFIN", {naz, QStringLiteral("KOD_ZRFIN")}, 400);
    for (auto [c, f] : {std::pair{RxlcDzial, "DZIAL"}, {rxlcRozdzial, "ROZDZIAL"}, {lcPar, "PAR"}, {lcPar4, "PAR4"},
                        {lcZadanie, "ID_ZADANIA"}, {lcParPR, "PAR"}, {lcPar4PR, "PAR4"}, {lcZadaniePR, "ID_ZADANIA"},
                        {DBZrFinPR, "ID_ZRFIN"}, {lcKontr, "ID_KONTR"}})
        c->bind(&m, QLatin1String(f));
    DBZrFin->bind(&k, QStringLiteral("ID_ZF"));
    const bool change = IsChangeLayout(mode_, Resolution());
    for (auto [e, f] : {std::pair{edPlan, "PLAN"}, {edZw, "ZMIANA_P"}, {edZm, "ZMIANA_M"}, {edPlanPR, "PLAN"}, {edZwPR, "ZMIANA_P"},
                        {edZmPR, "ZMIANA_M"}})
        e->bind(&m, QLatin1String(change && QLatin1String(f) == QLatin1String("PLAN") ? "PlanPoZm" : f));
    for (auto [e, f] : {std::pair{edZfPlan, "PLAN"}, {edZfZw, "ZMIANA_P"}, {edZfZm, "ZMIANA_M"}}) e->bind(&k, QLatin1String(f));
    edUwagiPoz1->bind(&m, QStringLiteral("UWAGI"));
    edUwagiPoz2->bind(&m, QStringLiteral("UWAGI"));
    edUwagiZF->bind(&k, QStringLiteral("UWAGI"));
    navPoz->setDataSet(&m);
    navPozPR->setDataSet(&m);
    navZadK->setDataSet(&k);
    GridZrFin->declareColumns({{QStringLiteral("ZrFin"), QStringLiteral("Źródło finansowania"), 30},
                               {QStringLiteral("PLAN"), QStringLiteral("Plan"), 15},
                               {QStringLiteral("ZMIANA_P"), QStringLiteral("Zwiększenie"), 15},
                               {QStringLiteral("ZMIANA_M"), QStringLiteral("Zmniejszenie"), 15},
                               {QStringLiteral("PlanNowy"), QStringLiteral("Plan po zmianach"), 15}});
    GridZrFin->tableModel()->cellRole = [this](int row, int, int role) -> QVariant {
        if (role != Qt::ForegroundRole) return {};
        const data::DataSet& d = editor_->kbmZadaniaK;
        return ToCurrency(d.ValueAt(row, d.FieldByName("PlanNowy").Index())).units() < 0 ? QVariant(QColor(Qt::red)) : QVariant();
    };
    // The mismatch marking has colours of its own for the selected row.
    ui::KeepCellColoursWhenSelected(dbgrBJPoz);
    dbgrBJPoz->tableModel()->cellRole = [this](int row, int, int role) -> QVariant {
        const data::DataSet& d = editor_->memBudzet_J_POZ;
        const bool selected = row == d.CurrentIndex();
        if (role == Qt::BackgroundRole) {
            if (const auto c = editor_->RowColour(row, selected)) return QColor(c->red, c->green, c->blue);
        }
        if (role == Qt::ForegroundRole && CurrentFlow != QLatin1String("S") &&
            ToCurrency(d.ValueAt(row, d.FieldByName("PlanNowy").Index())).units() < 0)
            return QColor(Qt::red);
        return {};
    };

    // Insert buttons append at the end and hand the focus to the first picker.
    for (ui::NavigatorBar* nav : {navPoz, navPozPR})
        nav->BeforeAction = [this](ui::NavButton b) {
            if (b != ui::NavButton::Insert) return true;
            insertPosition();
            return false;
        };
    navZadK->BeforeAction = [this, &k](ui::NavButton b) {
        if (b != ui::NavButton::Insert) return true;
        if (!editor_->CheckNoEditInProgress()) return false;
        k.Append();
        if (DBZrFin->isEnabled() && DBZrFin->isVisible()) DBZrFin->setFocus();
        editor_->SetZrFinEditing(true);
        return false;
    };

    ui::connectGuarded(RxlcDzial, &QComboBox::activated, this, [this, &m](int) {
        editor_->SetPositionEditing(true);
        if (ApplySectionRule(m, dm_.tblRozdz, dm_.Window.chapterSection, m.FieldByName("DZIAL").AsString()) && rxlcRozdzial->isEnabled())
            rxlcRozdzial->setFocus();
    });
    for (ui::DBLookupCombo* c : {rxlcRozdzial, lcPar, lcPar4, lcZadanie, lcParPR, lcPar4PR, lcZadaniePR, DBZrFinPR, lcKontr})
        ui::connectGuarded(c, &QComboBox::activated, this, [this, c](int) {
            editor_->SetPositionEditing(true);
            c->nextInFocusChain()->setFocus();
        });
    ui::connectGuarded(DBZrFin, &QComboBox::activated, this, [this](int) {
        editor_->SetZrFinEditing(true);
        editor_->SourceChosen();
    });
    ui::connectGuarded(edZw, &QLineEdit::editingFinished, this, [this] { editor_->PositionIncreaseExit(); });
    ui::connectGuarded(edZm, &QLineEdit::editingFinished, this, [this] { editor_->PositionDecreaseExit(); });
    ui::connectGuarded(edZwPR, &QLineEdit::editingFinished, this, [this] { editor_->PositionIncreaseExit(); });
    ui::connectGuarded(edZmPR, &QLineEdit::editingFinished, this, [this] { editor_->PositionDecreaseExit(); });
    ui::connectGuarded(edZfZw, &QLineEdit::editingFinished, this, [this] { editor_->SourceIncreaseExit(); });
    ui::connectGuarded(edZfZm, &QLineEdit::editingFinished, this, [this] { editor_->SourceDecreaseExit(); });
    for (ui::DBNumberEdit* e : {edPlan, edPlanPR})
        ui::connectGuarded(e, &QLineEdit::editingFinished, this, [this] { updatePercentBoxes(); });
    for (QDoubleSpinBox* b : {spnProcentUb, spnProcentUbPW})
        // The window sets the boxes with their signals blocked, so a change that arrives is the user's.
        ui::connectGuarded(b, &QDoubleSpinBox::valueChanged, this, [&m](double v) { PercentChanged(m, v); });
    for (QScrollBar* bar : {ScrollBarDW, ScrollBarPR})
        ui::connectGuarded(bar, &QScrollBar::valueChanged, this, [this, bar, &m](int value) {
            const int from = bar->property("rest").toInt();
            const int to = ScrollBarPressed(m, from, value - from);
            bar->setProperty("rest", to);
            const QSignalBlocker block(bar);
            bar->setValue(to);
        });
    ui::connectGuarded(chkPokazNiezgodnosci, &QCheckBox::toggled, this, [this](bool on) {
        editor_->ShowMismatches = on;
        dbgrBJPoz->viewport()->update();
    });
    ui::connectGuarded(chkEdZadK, &QCheckBox::toggled, this, [this](bool on) {
        if (on && editor_->memBudzet_J_POZ.IsEmpty()) {
            const QSignalBlocker block(chkEdZadK);
            chkEdZadK->setChecked(false);
            on = false;
        }
        if (on) OpenPreviousSourcePlans(dm_);
        edUwagiZF->setVisible(false);
        pnlEdZadK->setVisible(on);
    });
    // Moving to another position: the chapters of its section, the percentage and the sums.
    const auto scrolled = m.AfterScroll;
    m.AfterScroll = [this, scrolled](data::DataSet& d) {
        if (scrolled) scrolled(d);
        if (!editor_->Loaded || editor_->Busy) return;
        if (!d.IsEmpty()) {
            dm_.Window.chapterSection = d.FieldByName("DZIAL").AsString().trimmed();
            if (dm_.tblRozdz.Active()) dm_.tblRozdz.Refilter();
        }
        updatePercentBoxes();
        updateSourceSummary();
        if (edNazwaZadania) edNazwaZadania->setText(d.IsEmpty() ? QString() : d.FieldByName("NazwaZadania").AsString());
    };
    editor_->EditingChanged = [this] { editingChanged(); };
    editor_->SummaryChanged = [this] { updateSourceSummary(); };
}

void TfrmBudzetJ::editingChanged()
{
    const bool idle = editor_->EditIdle;
    for (QWidget* top : {pnlTopDW, pnlTopPR}) top->setEnabled(idle);
    const bool free = editor_->NoEditInProgress();
    for (QRadioButton* r : {rbDochody, rbWydatki, rbSrodki, rbPrzychody, rbRozchody}) r->setEnabled(free);
    const bool rows = !editor_->memBudzet_J_POZ.IsEmpty();
    for (ui::DataGrid* g : {dbgrBJPoz, dbgrBJPozPR}) {
        g->setEnabled(idle && rows);
        g->horizontalHeader()->setSectionsClickable(idle);
    }
    if (navPoz) {
        for (ui::NavButton b : {ui::NavButton::First, ui::NavButton::Prior, ui::NavButton::Next, ui::NavButton::Last, ui::NavButton::Refresh}) {
            navPoz->button(b)->setEnabled(idle);
            navPozPR->button(b)->setEnabled(idle);
        }
    }
}

void TfrmBudzetJ::updatePercentBoxes()
{
    const std::optional<double> v = PercentBoxValue(editor_->memBudzet_J_POZ, IsChangeLayout(mode_, Resolution()));
    for (QDoubleSpinBox* b : {spnProcentUb, spnProcentUbPW}) {
        if (!b) continue;
        b->setVisible(v.has_value());
        const QSignalBlocker block(b);
        if (v) b->setValue(*v);
    }
}

void TfrmBudzetJ::updateSourceSummary()
{
    if (!lblSuma) return;
    const TZrFinSummary& s = editor_->ZrFinSummary();
    lblSuma->setText(s.suma);
    lblWartosc->setText(s.wartosc);
    lblRoznica->setText(s.roznica);
    lblRoznica->setVisible(s.roznicaVisible);
    lblRoznicaCaption->setVisible(s.roznicaVisible);
}

void TfrmBudzetJ::applyFlowWidgets()
{
    const bool extra = dm_.qryJB.Active() && !dm_.qryJB.IsEmpty() && dm_.qryJB.FieldByName("BUDZET_TYPU").AsInteger() == 1;
    const TFlowWidgets w = FlowWidgets(FlowChoice, extra);
    for (QWidget* x : std::initializer_list<QWidget*>{(lcZadanie), lblZadanie}) x->setVisible(w.taskPicker);
    const bool funds = FlowChoice == QLatin1String("S");
    for (QWidget* x : std::initializer_list<QWidget*>{(edNazwaZadania), lblNazwaZadania, lblParagraf}) x->setVisible(!funds);
    lcPar4->setVisible(w.fourthDigit);
    chkEdZadK->setVisible(w.sourcesBox);
    chkPokazNiezgodnosci->setVisible(w.sourcesBox);
    chkPokazNiezgodnosci->setChecked(false);
    if (!w.sourcesBox || editor_->memBudzet_J_POZ.IsEmpty()) chkEdZadK->setChecked(false);
    const bool income = FlowChoice == QLatin1String("D");
    chkEdZadK->setText(income ? QStringLiteral("Źródła dochodów (Ctrl+Z)") : QStringLiteral("Źródła finansowania (Ctrl+Z)"));
    spbUwagiZF->setToolTip(income ? QStringLiteral("Uwagi do źródła dochodów") : QStringLiteral("Uwagi do źródła finansowania"));
    const bool pr = pgBudzetJ->currentWidget() == TabPrzyRoz;
    // Income paragraphs for flows D, S and P; expenditure paragraphs for W and R. The table is read
    // again so that its filter takes the flow just loaded.
    const QString flow = pr ? FlowChoicePR : FlowChoice;
    data::QueryDataSet* pars = flow == QLatin1String("W") || flow == QLatin1String("R") ? &dm_.tblParW : &dm_.tblParD;
    data::DataSet* par4s = pars == &dm_.tblParD ? &dm_.tblParD4 : &dm_.tblParW4;
    if (pars->Active()) data::RefreshDataSet(*pars);
    for (ui::DBLookupCombo* c : {lcPar, lcParPR}) {
        c->setList(pars, QStringLiteral("PAR"), QStringLiteral("PAR"));
        c->setListColumns({QStringLiteral("PAR"), QStringLiteral("NAZWA")}, 400);
    }
    for (ui::DBLookupCombo* c : {lcPar4, lcPar4PR}) {
        c->setList(par4s, QStringLiteral("PAR4"), QStringLiteral("PAR4"));
        c->setListColumns({QStringLiteral("PAR4"), QStringLiteral("NAZWA")}, 300);
    }
}

void TfrmBudzetJ::insertPosition()
{
    data::MemTable& m = editor_->memBudzet_J_POZ;
    if (!m.Active()) return;
    m.Append();
    const bool pr = pgBudzetJ->currentWidget() == TabPrzyRoz;
    QWidget* first = pr ? static_cast<QWidget*>(lcParPR) : RxlcDzial;
    if (first->isEnabled() && first->isVisible()) first->setFocus();
    editor_->SetPositionEditing(true);
}

bool TfrmBudzetJ::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (SwallowedKey(k->key(), k->modifiers())) return true;
        if (e->type() == QEvent::KeyPress) {
            // Once per key (a key a control leaves goes on to its parents as the same event), at
            // a control of this window before the control sees it; nothing without a control.
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && w != this && w->window() == this && e != lastKey_) {
                lastKey_ = e;
                QTimer::singleShot(0, this, [this] { lastKey_ = nullptr; });
                bool consumed = false;
                ui::RunGuarded(this, [&] { consumed = handleKey(watched, k); });
                if (consumed) return true;
            }
        }
    }
    if (e->type() == QEvent::FocusIn && watched == rxlcRozdzial) {
        // Entering the chapter picker: the section rule when the chapters are of another section.
        ui::RunGuarded(this, [&] {
            data::MemTable& m = editor_->memBudzet_J_POZ;
            if (m.IsEditing() && (dm_.tblRozdz.IsEmpty() ||
                                  dm_.tblRozdz.FieldByName("DZIAL").AsString().trimmed() != m.FieldByName("DZIAL").AsString().trimmed()))
                ApplySectionRule(m, dm_.tblRozdz, dm_.Window.chapterSection, m.FieldByName("DZIAL").AsString());
        });
    }
    if (e->type() == QEvent::FocusIn && (watched == lcPar4 || watched == lcPar4PR))
        ui::RunGuarded(this, [&] { FourthDigitEntered(editor_->memBudzet_J_POZ); });
    return QDialog::eventFilter(watched, e);
}

bool TfrmBudzetJ::handleKey(QObject* target, QKeyEvent* e)
{
    QWidget* page = pgBudzetJ->currentWidget();
    auto* combo = qobject_cast<QComboBox*>(target);
    TKeyFacts f;
    f.key = e->key();
    f.modifiers = e->modifiers();
    f.positionsPage = page == tabBJPoz || page == TabPrzyRoz;
    f.incomePage = page == tabBJPoz;
    f.plansPage = page == tabPlany;
    f.popupOpen = combo && combo->view() && combo->view()->isVisible();
    f.versionWorking = dm_.CurrentVersion() != 0 && dm_.qryBudzetJ.FieldByName("STATUS").AsInteger() == bsWorking;
    const TKeyOutcome o = PositionPageKey(f);
    switch (o.action) {
    case TKeyAction::None: break;
    case TKeyAction::NextControl: focusNextChild(); break;
    case TKeyAction::PriorControl: focusPreviousChild(); break;
    case TKeyAction::InsertRow:
        if (pnlEdZadK->isVisible() && page == tabBJPoz)
            navZadK->click(ui::NavButton::Insert);
        else if (editor_->CheckNoEditInProgress())
            insertPosition();
        break;
    case TKeyAction::FocusGrid: {
        ui::DataGrid* g = page == tabBJPoz ? dbgrBJPoz : dbgrBJPozPR;
        if (g->isEnabled()) g->setFocus();
        break;
    }
    case TKeyAction::CancelEdit:
        if (editor_->memBudzet_J_POZ.IsEditing()) editor_->memBudzet_J_POZ.Cancel();
        if (page == tabBJPoz) chkEdZadK->setChecked(!chkEdZadK->isChecked());
        break;
    case TKeyAction::ToggleMismatch: chkPokazNiezgodnosci->setChecked(!chkPokazNiezgodnosci->isChecked()); break;
    case TKeyAction::UnitSearch: UnitSearch(); break;
    }
    return o.consumed;
}

void TfrmBudzetJ::SetMemoEditor(TMemoEditor editor) { g_memoEditor = std::move(editor); }

void TfrmBudzetJ::buildMemoEditors()
{
    // The version's remarks: read-only in place, edited in the rich-text editor.
    {
        auto* box = new QGroupBox(QStringLiteral("Uwagi:"), tabPlany);
        auto* l = new QHBoxLayout(box);
        edUwagiDoWersji = new ui::DBMemo(box);
        edUwagiDoWersji->setObjectName(QStringLiteral("edUwagiDoWersji"));
        edUwagiDoWersji->setReadOnly(true);
        edUwagiDoWersji->setMaximumHeight(60);
        edUwagiDoWersji->bind(&dm_.qryBudzetJ, QStringLiteral("UWAGI"));
        l->addWidget(edUwagiDoWersji, 1);
        btnEdPodstP = Button(QStringLiteral("Edytuj"), "btnEdPodstP", box, l);
        static_cast<QVBoxLayout*>(dbgrBudzetJ->parentWidget()->layout())->addWidget(box);
        ui::connectGuarded(btnEdPodstP, &QPushButton::clicked, this, [this] { btnEdPodstPClick(); });
    }
    {
        auto* l = new QVBoxLayout(tabWersionInfo);
        auto* box = new QGroupBox(QStringLiteral("Uwagi"), tabWersionInfo);
        auto* bl = new QHBoxLayout(box);
        auto* memo = new ui::DBMemo(box);
        memo->setReadOnly(true);
        memo->bind(&dm_.qryBudzetJ, QStringLiteral("UWAGI"));
        bl->addWidget(memo, 1);
        auto* edit = Button(QStringLiteral("Edytuj"), "SpeedButton1", box, bl);
        l->addWidget(box);
        ui::connectGuarded(edit, &QPushButton::clicked, this, [this] { btnEdPodstPClick(); });
    }
    // The request's texts on its "Informacje dodatkowe".
    auto* l = new QVBoxLayout(TabWnioskiInfo);
    for (auto [memo, button, caption, field, name] :
         {std::tuple{&Ed_Tresc, &SpeedButtonTrescEdit, "Treść wniosku (uzasadnienie)", "TRESC_W", "SpeedButtonTrescEdit"},
          std::tuple{&Ed_Uwagi, &SpeedButtonUwagiEdit, "Uwagi", "UWAGI", "SpeedButtonUwagiEdit"},
          std::tuple{&Ed_UwagiJST, &SpeedButtonUwagiJSTEdit, "Uwagi JST", "UWAGIJST", "SpeedButtonUwagiJSTEdit"}}) {
        auto* box = new QGroupBox(QString::fromUtf8(caption), TabWnioskiInfo);
        auto* bl = new QHBoxLayout(box);
        *memo = new ui::DBMemo(box);
        (*memo)->setReadOnly(true);
        (*memo)->bind(&dm_.qryWnioski, QLatin1String(field));
        bl->addWidget(*memo, 1);
        *button = Button(QStringLiteral("Edytuj"), name, box, bl);
        l->addWidget(box);
        const QString column = QLatin1String(field);
        ui::connectGuarded(*button, &QPushButton::clicked, this, [this, column] { RequestTextEditClick(column); });
    }
}

namespace {

// A picker of one person field: the user's name from the program's users, never typed.
ui::DBLookupCombo* PersonPicker(data::DataSet& ds, const char* column, data::DataSet& users, QWidget* parent)
{
    auto* picker = new ui::DBLookupCombo(parent);
    picker->setObjectName(QStringLiteral("lc") + QLatin1String(column));
    picker->setList(&users, QStringLiteral("ID"), QStringLiteral("NAME"));
    picker->setListColumns({QStringLiteral("NAME"), QStringLiteral("USERID")});
    picker->bind(&ds, QLatin1String(column));
    return picker;
}

// The person fields of a page: (caption, person column, date column) one per row.
struct TPersonRow {
    const char* caption;
    const char* person;
    const char* date;
};

QWidget* PersonBox(data::DataSet& ds, data::DataSet& users, std::initializer_list<TPersonRow> rows, QWidget* parent,
                   std::vector<std::pair<QString, ui::DBLookupCombo*>>& pickers)
{
    auto* box = new QGroupBox(QStringLiteral("Osoby"), parent);
    auto* g = new QGridLayout(box);
    int r = 0;
    for (const TPersonRow& row : rows) {
        g->addWidget(new QLabel(QString::fromUtf8(row.caption), box), r, 0);
        ui::DBLookupCombo* picker = PersonPicker(ds, row.person, users, box);
        g->addWidget(picker, r, 1);
        pickers.emplace_back(QLatin1String(row.person), picker);
        auto* date = new ui::DBLineEdit(box);
        date->setObjectName(QStringLiteral("ed") + QLatin1String(row.date));
        date->bind(&ds, QLatin1String(row.date));
        g->addWidget(date, r, 2);
        ++r;
    }
    g->setColumnStretch(1, 1);
    // The commands stamp these fields; here they are only shown.
    box->setEnabled(false);
    return box;
}

}  // namespace

void TfrmBudzetJ::buildInfoHeaders()
{
    // The request: number, date, kind of act and decision maker above its texts.
    auto* requestPage = static_cast<QVBoxLayout*>(TabWnioskiInfo->layout());
    auto* header = new QGroupBox(QStringLiteral("Wniosek"), TabWnioskiInfo);
    header->setObjectName(QStringLiteral("pnlWniosekNag"));
    pnlWniosekNag = header;
    auto* g = new QGridLayout(header);
    DBEdNrW = new ui::DBLineEdit(header);
    DBEdNrW->setObjectName(QStringLiteral("DBEdNrW"));
    DBEdNrW->bind(&dm_.qryWnioski, QStringLiteral("NR_W"));
    DBEdDataW = new ui::DBDateEdit(header);
    DBEdDataW->setObjectName(QStringLiteral("DBEdDataW"));
    DBEdDataW->bind(&dm_.qryWnioski, QStringLiteral("DATA_W"));
    memPodtyp_ = std::make_unique<data::MemTable>();
    memPodtyp_->AddField(data::FieldDef::data(QStringLiteral("PODTYP"), data::FieldType::Integer));
    memPodtyp_->AddField(data::FieldDef::data(QStringLiteral("NAZWA"), data::FieldType::String, 15));
    memPodtyp_->Open();
    for (int kind : RequestKinds()) {
        memPodtyp_->Append();
        memPodtyp_->FieldByName("PODTYP").SetAsInteger(kind);
        memPodtyp_->FieldByName("NAZWA").SetAsString(PodtypText(kind));
        memPodtyp_->Post();
    }
    lcPodtyp = new ui::DBLookupCombo(header);
    lcPodtyp->setObjectName(QStringLiteral("lcPodtyp"));
    lcPodtyp->setList(memPodtyp_.get(), QStringLiteral("PODTYP"), QStringLiteral("NAZWA"));
    lcPodtyp->bind(&dm_.qryWnioski, QStringLiteral("PODTYP"));
    lcDecydent = new ui::DBLookupCombo(header);
    lcDecydent->setObjectName(QStringLiteral("lcDecydent"));
    lcDecydent->setList(&dm_.Main().tblDecyd, QStringLiteral("ID_DECYD"), QStringLiteral("SKROT"));
    lcDecydent->setListColumns({QStringLiteral("SKROT"), QStringLiteral("KOD")}, 300);
    lcDecydent->bind(&dm_.qryWnioski, QStringLiteral("ID_DECYD"));
    int r = 0;
    for (auto [caption, editor] : {std::pair<const char*, QWidget*>{"Numer wniosku:", DBEdNrW},
                                   {"Data wniosku:", DBEdDataW},
                                   {"Rodzaj:", lcPodtyp},
                                   {"Decydent:", lcDecydent}}) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), header), r, 0);
        g->addWidget(editor, r, 1);
        ++r;
    }
    g->setColumnStretch(1, 1);
    requestPage->insertWidget(0, header);
    pnlOsobyWniosku = PersonBox(dm_.qryWnioski, dm_.qryUsers,
                                {{"Wprowadził:", "STARTOPER", "DATAROZP"},
                                 {"Ostatnio zmienił:", "LASTOPERMOD", "LASTMODIFY"},
                                 {"Zatwierdził:", "ZATWOPER", "DATAZATW"},
                                 {"Zweryfikował:", "WERYFOPER", "DATAWERYF"},
                                 {"Decyzja JST:", "DECYZJAJST_OPER", "DECYZJAJST"}},
                                TabWnioskiInfo, RequestPersons);
    pnlOsobyWniosku->setObjectName(QStringLiteral("pnlOsobyWniosku"));
    requestPage->insertWidget(1, pnlOsobyWniosku);
    // The version: its persons above its remarks.
    pnlOsobyWersji = PersonBox(dm_.qryBudzetJ, dm_.qryUsers,
                               {{"Wprowadził:", "STARTOPER", "DATAROZP"},
                                {"Ostatnio zmienił:", "LASTOPERMOD", "LASTMODIFY"},
                                {"Zatwierdził:", "ZATWOPER", "DATAZATW"}},
                               tabWersionInfo, VersionPersons);
    pnlOsobyWersji->setObjectName(QStringLiteral("pnlOsobyWersji"));
    static_cast<QVBoxLayout*>(tabWersionInfo->layout())->insertWidget(0, pnlOsobyWersji);
}

std::optional<QString> TfrmBudzetJ::editMemo(const QString& caption, const QString& text, bool writable, int width, int height)
{
    if (g_memoEditor) return g_memoEditor(caption, text, writable, width, height);
    data::MemTable memo;
    memo.AddField(data::FieldDef::data(QStringLiteral("UWAGI"), data::FieldType::Memo));
    memo.Open();
    memo.Append();
    memo.FieldByName("UWAGI").SetValue(text);
    memo.Post();
    memo.Edit();
    core::CreateRichEditorForm();
    core::frmRichEditor->setWindowTitle(caption);
    if (width > 0) core::frmRichEditor->resize(width, height);
    core::frmRichEditor->rtfDBEdit->Tresc->bind(&memo, QStringLiteral("UWAGI"));
    // Without the unit's write level the text is only read.
    core::frmRichEditor->rtfDBEdit->Tresc->setReadOnly(!writable);
    core::frmRichEditor->btnSaveChanges->setVisible(writable);
    core::ShowRichEditorForm();
    if (!writable) return std::nullopt;
    if (memo.IsEditing()) memo.Post();
    return memo.FieldByName("UWAGI").AsString();
}

void TfrmBudzetJ::spbUwagiPrzepClick()
{
    if (!dm_.CurrentVersion() || !editor_->Facts.hasOwnVersions) return;
    const int request = dm_.CurrentWniosek();
    const int version = dm_.CurrentVersion();
    const std::optional<QString> text =
        editMemo(JustificationCaption(editor_->CurrentFlow), editor_->Justification(), states_.memosWritable, 660, 300);
    if (text) editor_->SaveJustification(*text);
    if (request) dm_.qryWnioski.Locate(QStringLiteral("ID_WNIOSKU"), request);
    dm_.qryBudzetJ.Locate(QStringLiteral("IDSPRAW"), version);
    UpdateJustificationButtons();
}

void TfrmBudzetJ::UpdateJustificationButtons()
{
    const bool shown = editor_->Facts.hasOwnVersions;
    const bool has = shown && editor_->HasJustification();
    const bool pr = pgBudzetJ->currentWidget() == TabPrzyRoz;
    spbUwagiPrzep11->setVisible(shown && !pr && has);
    spbUwagiPrzep12->setVisible(shown && !pr && !has);
    spbUwagiPrzep21->setVisible(shown && pr && has);
    spbUwagiPrzep22->setVisible(shown && pr && !has);
}

void TfrmBudzetJ::btnEdPodstPClick()
{
    const int version = dm_.CurrentVersion();
    if (!version) return;
    editor_->Facts.versionId = version;
    const QVariant shown = dm_.qryBudzetJ.FieldByName("UWAGI").Value();
    const std::optional<QString> text = editMemo(QStringLiteral("Edycja uwag do wersji projektu"), shown.toString(), states_.memosWritable);
    if (!text || !editor_->SaveVersionRemarks(shown, *text)) return;
    data::RefreshDataSet(dm_.qryBudzetJ, QStringLiteral("IDSPRAW"));
}

void TfrmBudzetJ::RequestTextEditClick(const QString& column)
{
    const int request = dm_.CurrentWniosek();
    if (!request) return;
    editor_->Facts.requestId = request;
    const QString caption = column == QLatin1String("TRESC_W") ? QStringLiteral("Edycja treści (uzasadnienia) wniosku")
                            : column == QLatin1String("UWAGI") ? QStringLiteral("Edycja uwag do wniosku")
                                                                : QStringLiteral("Edycja uwag JST do wniosku");
    const QVariant shown = dm_.qryWnioski.FieldByName(column).Value();
    const std::optional<QString> text = editMemo(caption, shown.toString(), states_.memosWritable);
    if (!text || !editor_->SaveRequestText(column, shown, *text)) return;
    data::RefreshDataSet(dm_.qryWnioski, QStringLiteral("ID_WNIOSKU"));
}

void TfrmBudzetJ::PrzewWykClick()
{
    const TResolutionFacts r = Resolution();
    const TExpectedExecutionChoice choice = ExpectedExecutionChoice(CurrentFlow, dm_.CurrentYear(), r.typspr, IsPlanMode());
    dm_.LoadExpectedExecution();
    const int unit = dm_.CurrentJb();
    const int version = dm_.CurrentVersion();
    const QVariant dataU = r.exists ? dm_.Main().qryUchwaly.FieldByName("DATA_U").Value() : QVariant();
    OpenThroughRegistry(QStringLiteral("ShowPrzewidWykonForUnit"), {unit, choice.flow, choice.year, dataU, 0});
    // Back to the unit and the version with the new figures.
    data::RefreshDataSet(dm_.qryJB, QStringLiteral("ID_JB"));
    dm_.qryJB.Locate(QStringLiteral("ID_JB"), unit);
    if (version) dm_.qryBudzetJ.Locate(QStringLiteral("IDSPRAW"), version);
    dm_.LoadExpectedExecution();
    if (editor_->memBudzet_J_POZ.Active()) editor_->memBudzet_J_POZ.RecalcFields();
}

void TfrmBudzetJ::UnitSearch()
{
    const int unit = dictionaries::ShowWybJed(0, this);
    if (unit) dm_.qryJB.Locate(QStringLiteral("ID_JB"), unit);
}

void TfrmBudzetJ::TaskViewClicked(bool on)
{
    data::DataSet& tasks = dm_.tblZadania;
    if (on && (!tasks.Active() || tasks.IsEmpty())) {
        ui::dialogs().information(QStringLiteral("Brak odpowiednich danych w słowniku zadań!"));
        const QSignalBlocker block(chkWgZadan);
        chkWgZadan->setChecked(false);
        return;
    }
    if (!SavePositions()) {
        const QSignalBlocker block(chkWgZadan);
        chkWgZadan->setChecked(!on);
        return;
    }
    {
        const QSignalBlocker block(lcWgZadan);
        lcWgZadan->clear();
        if (on) {
            for (int row = 0; row < tasks.RecordCount(); ++row)
                lcWgZadan->addItem(tasks.ValueAt(row, tasks.FieldByName("KOD_Z").Index()).toString().trimmed() + QStringLiteral("  ") +
                                       tasks.ValueAt(row, tasks.FieldByName("NAZWA").Index()).toString(),
                                   tasks.ValueAt(row, tasks.FieldByName("ID_ZADANIA").Index()));
            lcWgZadan->setCurrentIndex(0);
            taskViewId_ = lcWgZadan->itemData(0).toInt();
        }
    }
    lcWgZadan->setVisible(on);
    lcWgZadan->setEnabled(on);
    LoadPositions();
}

void TfrmBudzetJ::TaskViewChosen(int row)
{
    if (!SavePositions()) return;
    taskViewId_ = lcWgZadan->itemData(row).toInt();
    LoadPositions();
}

TResolutionFacts TfrmBudzetJ::Resolution() const
{
    TResolutionFacts r;
    const data::DataSet& u = dm_.Main().qryUchwaly;
    r.exists = dm_.CurrentUchwala() != 0;
    if (r.exists) {
        r.typspr = u.FieldByName(QStringLiteral("TYPSPR")).AsString().trimmed();
        r.status = u.FieldByName(QStringLiteral("STATUS")).AsInteger();
        r.podtyp = u.FieldByName(QStringLiteral("PODTYP")).AsInteger();
    }
    return r;
}

void TfrmBudzetJ::ApplyRights()
{
    core::TRights* rights = dm_.Rights();
    if (!rightsLoaded_) {
        const TRightsReading reading = ReadRightSlots(mode_, Resolution(), [rights](const QString& code) {
            return rights ? rights->GetRightLevel(code) : core::rlNone;
        });
        slots_ = reading.rightSlots;
        unitLevel_ = reading.unitLevel;
        rightsLoaded_ = true;
        return;
    }
    const int unit = dm_.CurrentJb();
    if (unit && rights && slots_[slGeneral] == core::rlNone)
        unitLevel_ = UnitLevelAfterMove(slots_, unitLevel_, rights->GetUnitRightLevel(unit));
}

TBudzetJFacts TfrmBudzetJ::CurrentFacts() const
{
    TBudzetJFacts f;
    f.mode = mode_;
    f.rightSlots = slots_;
    f.unitLevel = unitLevel_;
    f.resolution = Resolution();
    const data::DataSet& v = dm_.qryBudzetJ;
    f.version.exists = dm_.CurrentVersion() != 0;
    if (f.version.exists) {
        f.version.status = v.FieldByName(QStringLiteral("STATUS")).AsInteger();
        f.version.approved = FieldSet(v, "DATAZATW");
    }
    if (mode_ == bmWnioski) {
        const data::DataSet& w = dm_.qryWnioski;
        f.request.exists = dm_.CurrentWniosek() != 0;
        if (f.request.exists) {
            f.request.status = w.FieldByName(QStringLiteral("STATUS")).AsInteger();
            f.request.approved = FieldSet(w, "DATAZATW");
            f.request.hasVersions = f.version.exists;
        }
    }
    f.task = taskFacts_;
    if (CurrentFlow == QLatin1String("P") || CurrentFlow == QLatin1String("R"))
        f.flowPR = CurrentFlow;
    else
        f.flow = CurrentFlow;
    return f;
}

void TfrmBudzetJ::UpdateStates()
{
    states_ = BudzetJStates(CurrentFacts());
    dm_.Window.UnitRightLevel = unitLevel_;
    btnNowaWersja->setEnabled(states_.newVersion);
    btnKopiujWersje->setEnabled(states_.newVersion && dm_.CurrentVersion() != 0);
    btnZatwierdz->setEnabled(states_.approveVersion);
    btnArchiwum->setEnabled(states_.archiveVersion);
    btnOstateczna->setEnabled(states_.makeFinal);
    btnPrzepisz->setEnabled(states_.newVersion);
    btnNowyWniosek->setEnabled(states_.newRequest);
    BandNewW->setEnabled(states_.newRequest);
    btnZatwierdzWn->setEnabled(states_.approveRequest);
    btnWeryfikuj->setEnabled(states_.verifyRequest);
    btnWlacz->setEnabled(states_.includeRequest);
    btnUsun->setEnabled(states_.removeRequest);
    btnOdrzuc->setEnabled(states_.rejectRequest);
    btnArchiwumWn->setEnabled(states_.archiveRequest);
    cbWnioski[wbArchiwalne]->setEnabled(states_.archiveRequest);
    if (pnlWniosekNag) pnlWniosekNag->setEnabled(states_.requestHeaderEditable);
    if (SpeedButtonTrescEdit) {
        SpeedButtonTrescEdit->setEnabled(states_.requestHeaderEditable);
        SpeedButtonUwagiEdit->setEnabled(states_.remarksEdit);
        SpeedButtonUwagiJSTEdit->setEnabled(states_.organRemarksEdit);
    }
    // In request mode the printer follows the unit's requests.
    btnPrint->setEnabled(IsWnioskiMode() ? dm_.qryWnioski.Active() && !dm_.qryWnioski.IsEmpty() : states_.printing);
}

void TfrmBudzetJ::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!prepared_) {
        prepared_ = true;
        ui::runDataAction([this] { prepare(); });
    }
}

void TfrmBudzetJ::prepare()
{
    ui::ShowWaitMessage(QStringLiteral("Otwieranie modułu ..."), true);
    ui::SetWaitProgressMax(8);
    struct Hide {
        ~Hide() { ui::HideWaitMessage(); }
    } hide;
    const TResolutionFacts r = Resolution();
    const bool own = HasOwnVersions(mode_, r);
    const bool service = g_serviceMode && g_serviceMode();
    btnCloseMenu->setVisible(service);
    btnClose->setVisible(!service);
    ui::StepWaitProgress();
    const bool pb = r.exists && r.typspr == QLatin1String("PB");
    btnPrzepisz->setVisible(IsPlanMode() && pb);
    btnPrzewWyk->setVisible(IsPlanMode() && pb && own);
    // The compare-version edit: the plan-values layout of a window with its own versions.
    const bool compare = IsPlanMode() && own && !IsChangeLayout(mode_, r);
    lblID_COMPARE->setVisible(compare);
    edID_COMPARE->setVisible(compare);
    dm_.Window.windowOpen = true;
    dm_.Window.mode = mode_;
    dm_.Window.allUnitsLevel = slots_[slAllUnits];
    ui::StepWaitProgress();
    const bool tasksVisible = dm_.Main().GetConfNum(QStringLiteral("WnZad")) == 1 && slots_[slTasks] != core::rlNone;
    // Hiding the shown page moves the tab widget to another one; that is no page change of the
    // user's, so the page guard does not run for it.
    QSignalBlocker pagesQuiet(pgBudzetJ);
    if (IsPlanMode()) {
        pgBudzetJ->setTabVisible(pgBudzetJ->indexOf(tabWnioski), false);
        pgBudzetJ->setTabVisible(pgBudzetJ->indexOf(TabWnioskiInfo), false);
        pgBudzetJ->setTabVisible(pgBudzetJ->indexOf(tabWersionInfo), own);
        pgBudzetJ->setTabVisible(pgBudzetJ->indexOf(tabZadania), IsProjectResolution(r) && tasksVisible);
        dbgrJB->parentWidget()->setVisible(fixedJbId_ == 0);
    } else {
        pgBudzetJ->setTabVisible(pgBudzetJ->indexOf(tabPlany), false);
        pgBudzetJ->setTabVisible(pgBudzetJ->indexOf(tabWersionInfo), false);
        pgBudzetJ->setTabVisible(pgBudzetJ->indexOf(tabZadania), tasksVisible);
        dbgrJBW->parentWidget()->setVisible(fixedJbId_ == 0);
        setWindowTitle(QStringLiteral("Wnioski"));
        pgBudzetJ->setCurrentWidget(tabWnioski);
    }
    currentPage_ = pgBudzetJ->currentIndex();
    pagesQuiet.unblock();
    ui::StepWaitProgress();
    if (!states_.showArchivedBox) {
        cbArchiwalna->setChecked(false);
        cbArchiwalna->setVisible(false);
    }
    {
        const bool decides = slots_[slInclude] == core::rlYes || slots_[slReject] == core::rlYes ||
                             slots_[slRemove] == core::rlYes || slots_[slOrganRemarks] == core::rlYes;
        wniosekBoxes_ = InitialWniosekBoxes(IsWnioskiMode() && decides, slots_[slArchived] == core::rlYes);
        // The requests' archive box takes the plans' archive box's state.
        wniosekBoxes_.ticked[wbArchiwalne] = cbArchiwalna->isChecked();
        cbWnioski[wbArchiwalne]->setVisible(wniosekBoxes_.archiveVisible);
        wniosekBoxesChanged();
    }
    ui::StepWaitProgress();
    if (fixedJbId_ && !dm_.qryJB.Locate(QStringLiteral("ID_JB"), fixedJbId_)) fixedJbId_ = 0;
    if (!fixedJbId_ && dm_.qryJB.Active()) dm_.qryJB.First();
    ui::StepWaitProgress();
    UpdateStates();
    if (!states_.showArchivedBox) {
        cbArchiwalna->setChecked(false);
        cbArchiwalna->setVisible(false);
    }
    ui::StepWaitProgress();
    {
        QString sort = core::IniValue(QStringLiteral("DBZrFinSort"), {}, QStringLiteral("Settings")).toString().trimmed();
        if (sort.isEmpty()) sort = QStringLiteral("KOD_ZRFIN");
        SetZrFinSort(sort);
    }
    ui::StepWaitProgress();
    ui::StepWaitProgress();
}

bool TfrmBudzetJ::PageMayChange(int to)
{
    QWidget* from = pgBudzetJ->widget(currentPage_);
    // A request whose header is being edited is posted; a refused post keeps the page.
    if (dm_.qryWnioski.Active() && dm_.qryWnioski.IsEditing() && !ui::runDataAction([this] { dm_.qryWnioski.Post(); }))
        return false;
    const bool own = HasOwnVersions(mode_, Resolution());
    if (!own) return true;
    if (onPositionPage() || from == tabZadania) {
        // Refused silently while a row is being edited; a failed save keeps the page.
        const data::DataSetState st = editor_->memBudzet_J_POZ.State();
        if (st == data::DataSetState::Edit || st == data::DataSetState::Insert || !editor_->NoEditInProgress()) return false;
        if (!SavePositions()) return false;
    }
    if (from == tabPlany && dm_.CurrentVersion() == 0 && to != currentPage_) {
        ui::dialogs().information(IsPlanMode() ? kNoPlan : kNoRequestVersion);
        return false;
    }
    if (from == tabWnioski && to != currentPage_) {
        if (dm_.CurrentWniosek() == 0) {
            ui::dialogs().information(kNoRequest);
            return false;
        }
        if (dm_.CurrentVersion() != 0) return true;
        const int status = dm_.qryWnioski.FieldByName(QStringLiteral("STATUS")).AsInteger();
        if (status == wsAdopted || status == wsArchived || status == wsRejected) {
            ui::dialogs().information(kNoRequestVersion);
            return true;
        }
        if (!ui::dialogs().confirm(kNoRequestVersion + QStringLiteral("\r") + kAskNewRequestVersion)) return false;
        if (dm_.NewVersion() == 0) return false;
        btnPrint->setEnabled(true);
        return true;
    }
    return true;
}

void TfrmBudzetJ::pageChanged(int index)
{
    if (index == currentPage_) return;
    if (!PageMayChange(index)) {
        QSignalBlocker block(pgBudzetJ);
        pgBudzetJ->setCurrentIndex(currentPage_);
        return;
    }
    currentPage_ = index;
    QWidget* page = pgBudzetJ->widget(index);
    // The information pages read the users again for their person fields.
    if (page == TabWnioskiInfo || page == tabWersionInfo) {
        if (dm_.qryUsers.Active())
            data::RefreshDataSet(dm_.qryUsers);
        else
            dm_.qryUsers.Open();
    }
    if (!gridsLaidOut_ && (page == tabBJPoz || page == TabPrzyRoz)) {
        gridsLaidOut_ = true;
        const bool change = IsChangeLayout(mode_, Resolution());
        SetUpPositionGrid(*dbgrBJPoz, kBJPozColumns, change);
        SetUpPositionGrid(*dbgrBJPozPR, kBJPozPRColumns, change);
        bindPositionEditors();
    }
    if (page == tabZadania)
        CurrentFlow = QStringLiteral("Z");
    else if (page == TabPrzyRoz)
        CurrentFlow = FlowChoicePR;
    else if (page == tabBJPoz)
        CurrentFlow = FlowChoice;
    dm_.Window.CurrentFlow = CurrentFlow;
    if (page == tabBJPoz || page == TabPrzyRoz) {
        dm_.LoadLastYearPlan(9, false);
        dm_.LoadExpectedExecution();
        dm_.OpenPriorPlan();
    }
    if (HasOwnVersions(mode_, Resolution())) {
        const QVariantMap p{{QStringLiteral("ID_JB"), dm_.CurrentJb()}};
        const QString where = QStringLiteral(" FROM PB_ZADANIA WHERE ID_JB=:ID_JB AND KOD_Z LIKE 'SB_%' ");
        const db::SqlResult n = dm_.Main().QueryValue(QStringLiteral("SELECT COUNT(*) AS WARTOSC") + where, p);
        DefaultStdTaskId = 0;
        if (n.ok() && n.value.toInt() > 0) {
            const db::SqlResult first =
                dm_.Main().QueryValue(QStringLiteral("SELECT FIRST 1 ID_ZADANIA AS WARTOSC") + where + QStringLiteral("ORDER BY KOD_Z"), p);
            if (first.ok()) DefaultStdTaskId = first.value.toInt();
        }
    } else {
        DefaultStdTaskId = -1;
    }
    if (page == tabBJPoz || page == TabPrzyRoz) {
        editor_->Busy = false;
        LoadPositions();
    }
    if (page == tabZadania) {
        bindPositionEditors();
        refreshTaskLists();
        LoadPositions();
        UpdateTaskButtons();
        pnlZadButtons->setVisible(states_.taskPanelVisible);
        const bool approving = slots_[slApproveTasks] != core::rlNone;
        for (QPushButton* b : {btnZatwierdzZad, btnZatwierdzZadWszystkie, btnOdtwierdzZad}) b->setVisible(approving);
    }
    editor_->SetPositionEditing(false);
    editor_->SetZrFinEditing(false);
    const bool notRequests = page != tabWnioski;
    btnPrzewWyk->setEnabled(notRequests);
    UpdateStates();
}

void TfrmBudzetJ::versionBoxesChanged()
{
    dm_.Window.showFinal = cbOstateczna->isChecked();
    dm_.Window.showWorking = cbRobocza->isChecked();
    dm_.Window.showClosed = cbZamknieta->isChecked();
    dm_.Window.showArchived = cbArchiwalna->isChecked();
    dm_.Refilter();
    UpdateStates();
}

void TfrmBudzetJ::versionRadioChanged()
{
    const bool all = rbWszystkie->isChecked();
    const bool finished = rbZakonczone->isChecked();
    {
        const QSignalBlocker b1(cbOstateczna), b2(cbRobocza), b3(cbZamknieta), b4(cbArchiwalna);
        cbOstateczna->setChecked(true);
        cbRobocza->setChecked(!finished);
        cbZamknieta->setChecked(all || finished);
        if (cbArchiwalna->isVisible() || all) cbArchiwalna->setChecked((all || finished) && states_.showArchivedBox);
    }
    versionBoxesChanged();
}

void TfrmBudzetJ::NewVersionClick()
{
    dm_.CmdNewVersion(false);
    UpdateStates();
}

void TfrmBudzetJ::ApproveClick()
{
    dm_.CmdApprove();
    UpdateStates();
}

void TfrmBudzetJ::ArchiveClick()
{
    dm_.CmdArchive();
    UpdateStates();
}

void TfrmBudzetJ::MakeFinalClick()
{
    dm_.CmdMakeFinal();
    UpdateStates();
}

void TfrmBudzetJ::PrintClick()
{
    dm_.LoadLastYearPlan(9, false);
    dm_.LoadExpectedExecution();
    dm_.OpenPriorPlan();
    const TResolutionFacts r = Resolution();
    const int unit = dm_.CurrentJb();
    if (IsPlanMode()) {
        if (HasOwnVersions(mode_, r) && dm_.CurrentVersion() == 0 && !IsChangeLayout(mode_, r)) {
            ui::dialogs().information(kNoUnitBudgets);
            return;
        }
        OpenThroughRegistry(QStringLiteral("ShowBudzetJdruk"), {dm_.CurrentVersion(), unit});
    } else {
        if (dm_.CurrentVersion() == 0) {
            ui::dialogs().information(kNoRequests);
            return;
        }
        OpenThroughRegistry(QStringLiteral("ShowWnioskiDruk"), {dm_.CurrentVersion(), unit});
    }
}

bool TfrmBudzetJ::CanClose(int)
{
    const data::DataSetState st = editor_->memBudzet_J_POZ.State();
    if (st == data::DataSetState::Edit || st == data::DataSetState::Insert) {
        ui::dialogs().warning(kSaveBeforeClose);
        return false;
    }
    if (dm_.qryWnioski.Active() && dm_.qryWnioski.State() != data::DataSetState::Browse) {
        if (!ui::runDataAction([this] { dm_.qryWnioski.Post(); })) return false;
    }
    if (dm_.qryBudzetJ.Active() && dm_.qryBudzetJ.State() != data::DataSetState::Browse) {
        if (!ui::runDataAction([this] { dm_.qryBudzetJ.Post(); })) return false;
    }
    editor_->Busy = true;
    if (SaveOnClose && !SavePositions()) {
        // The save failed: the window stays open with the rows kept.
        editor_->Busy = false;
        return false;
    }
    return true;
}

bool TfrmBudzetJ::onPositionPage() const
{
    QWidget* page = pgBudzetJ->widget(currentPage_);
    return page == tabBJPoz || page == TabPrzyRoz;
}

void TfrmBudzetJ::LoadPositions()
{
    TPositionWindowChoices c;
    QWidget* page = pgBudzetJ->widget(currentPage_);
    const bool pr = page == TabPrzyRoz;
    c.page = page == tabZadania ? TPositionPage::Zadania : pr ? TPositionPage::PrzychodyRozchody : TPositionPage::DochodyWydatki;
    c.flowChoice = pr ? FlowChoicePR : FlowChoice;
    c.defaultStdTaskId = DefaultStdTaskId;
    c.taskViewOn = page == tabBJPoz && chkWgZadan->isChecked();
    c.taskViewId = taskViewId_;
    UpdateStates();
    c.editable = page == tabZadania ? states_.taskPanelVisible : pr ? states_.positionsPREditable : states_.positionsEditable;
    editor_->Facts = PositionFactsOf(dm_, c);
    editor_->LoadPositions();
    InstallZrFinFilter(dm_, *editor_);
    (pr ? dbgrBJPozPR : dbgrBJPoz)->setEnabled(true);
    btnZapisz->setEnabled(c.editable);
    if (page == tabBJPoz || page == TabPrzyRoz) {
        applyFlowWidgets();
        // The editors of the page follow its editability; the plan edits show the plan before the
        // change and stay shut in the change layout, the increase and decrease edits work only there.
        const bool change = IsChangeLayout(mode_, Resolution());
        const std::vector<QWidget*> pickers =
            pr ? std::vector<QWidget*>{lcParPR, lcPar4PR, lcZadaniePR, DBZrFinPR, lcKontr, spnProcentUbPW}
               : std::vector<QWidget*>{RxlcDzial, rxlcRozdzial, lcPar, lcPar4, lcZadanie, spnProcentUb, DBZrFin, btnPrzepiszSumeZrodel};
        for (QWidget* w : pickers) w->setEnabled(c.editable);
        // New positions of the task view take its task.
        lcZadanie->setEnabled(c.editable && !c.taskViewOn);
        for (QWidget* w : std::initializer_list<QWidget*>{(edPlan), edPlanPR, edZfPlan}) w->setEnabled(c.editable && !change);
        for (QWidget* w : std::initializer_list<QWidget*>{(edZw), edZm, edZwPR, edZmPR, edZfZw, edZfZm}) w->setEnabled(c.editable && change);
        for (ui::NavigatorBar* n : {navPoz, navPozPR, navZadK}) n->setEditingAllowed(c.editable);
        edUwagiPoz1->setReadOnly(!c.editable);
        edUwagiPoz2->setReadOnly(!c.editable);
        edUwagiZF->setReadOnly(!c.editable);
        updatePercentBoxes();
        updateSourceSummary();
        editingChanged();
        UpdateJustificationButtons();
    }
}

bool TfrmBudzetJ::SavePositions()
{
    if (!editor_->Loaded || !editor_->Modified) return true;
    return editor_->SavePositions();
}

void TfrmBudzetJ::syncFlowRadios()
{
    const QSignalBlocker b1(rbDochody), b2(rbWydatki), b3(rbSrodki), b4(rbPrzychody), b5(rbRozchody);
    rbDochody->setChecked(FlowChoice == QLatin1String("D"));
    rbWydatki->setChecked(FlowChoice == QLatin1String("W"));
    rbSrodki->setChecked(FlowChoice == QLatin1String("S"));
    rbPrzychody->setChecked(FlowChoicePR == QLatin1String("P"));
    rbRozchody->setChecked(FlowChoicePR == QLatin1String("R"));
}

bool TfrmBudzetJ::SwitchFlow(const QString& flow)
{
    const bool pr = flow == QLatin1String("P") || flow == QLatin1String("R");
    if ((pr ? FlowChoicePR : FlowChoice) == flow) return true;
    if (!editor_->CheckNoEditInProgress() || !SavePositions()) {
        syncFlowRadios();
        return false;
    }
    (pr ? FlowChoicePR : FlowChoice) = flow;
    syncFlowRadios();
    if (onPositionPage()) {
        CurrentFlow = flow;
        dm_.Window.CurrentFlow = flow;
        LoadPositions();
    }
    return true;
}

void ShowBudzetJ(int mode, int unitId, QWidget* parent)
{
    const TBudzetJContext& context = DtmBudzetJContext();
    core::TdtmMain* main = context.main ? context.main() : nullptr;
    if (!main) return;
    const int year = main->CurrentYear().toInt();
    const db::SqlResult units = main->QueryValue(
        QStringLiteral("select count(*) as wartosc from PB_S_JB where DPOCZ <= :YEAR_END and DKON >= :YEAR_START"),
        {{QStringLiteral("YEAR_END"), QDate(year, 12, 31)}, {QStringLiteral("YEAR_START"), QDate(year, 1, 1)}});
    const bool hasResolution = main->qryUchwaly.Active() && !main->qryUchwaly.IsEmpty();
    const QString refusal = OpeningRefusal(mode, units.ok() ? units.value.toInt() : 0, hasResolution);
    if (!refusal.isEmpty()) {
        ui::dialogs().information(refusal);
        return;
    }
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    if (!TdtmBudzetJ::AcquireInstance(mode)) {
        QApplication::restoreOverrideCursor();
        return;
    }
    struct Release {
        ~Release()
        {
            QApplication::restoreOverrideCursor();
            TdtmBudzetJ::ReleaseInstance();
        }
    } release;
    TfrmBudzetJ form(*dtmBudzetJ(), mode, unitId, parent);
    form.ApplyRights();
    QApplication::restoreOverrideCursor();
    form.exec();
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

}  // namespace tarvo::unit_budget
