/*
 * Builds the two position pages of the unit plan window, binds their widgets to the position
 * editor's memory tables, and handles their keys, flow switches and task view. Both pages show the
 * same position table, so one flow is loaded at a time. The pages and the sources panel must be
 * built before layOutGrids, which sets the columns and binds the editors once. LoadPositions then
 * gathers the window's choices into the editor's facts, loads the rows and sets what may be
 * edited. A switch of flow or task saves first, and goes on to load only if the save succeeded.
 * The editor reports back through its callbacks, which refresh the totals, the percentage and the
 * enabled states.
 */
#include "unit_budget/positions/BudzetJPositionsPage.h"

#include "unit_budget/plan/BudzetJPageSupport.h"
#include "unit_budget/plan/frmBudzetJ.h"
#include "unit_budget/positions/BudzetJSourcesPanel.h"
#include "platform/ui/CellColourDelegate.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/NavigatorBar.h"
#include "unit_budget/positions/PositionEntryAids.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GroupedHeader.h"
#include "platform/ui/Guarded.h"
#include "unit_budget/positions/PlanPositionBinding.h"
#include "unit_budget/plan/dtmBudzetJ.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace tarvo::unit_budget {

using namespace budzetj;

namespace {

// A column of a position grid: its field, its caption and the heading above it.
struct TPositionColumn {
    // The name written in the table below; SetUpPositionGrid replaces PLAN with PlanPoZm in the
    // change layout, so a match on this field has to accept both names.
    const char* field;
    // Text of the column's own section, the bracketed number; PAR4 leaves it empty because it
    // shares the heading of PAR.
    const char* caption;
    // Text of the group above the section. Its CR LF pairs become plain line feeds before they
    // reach the header.
    const char* heading;
};

// The order here is the order on the grid. PAR4 has to stay right after PAR and ZMIANA_M right
// after ZMIANA_P, since the joint headings look only at the next column. Headings such as "[ 7 : 9
// ]" quote the bracketed captions, here PlanNowy and PlanUb, so a renumbered caption needs its
// headings changed too.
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

// The revenue page has no section or chapter, so PAR is column 0 here and not 2, and Wyk1 stands
// before WykPrzew. SetUpPositionGrid finds columns by field name, so the two lists may differ in
// length and order.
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
    // The model gets field names first, because the footer labels, captions and groups below are
    // all set by the positions these names end up in.
    QStringList fields;
    for (const TPositionColumn& c : columns) {
        const QString f = QString::fromUtf8(c.field);
        // In the change layout the plan column reads PlanPoZm, the same field bindPositionEditors
        // gives the plan edits, so grid and edit show one value.
        fields << (changeLayout && f == QLatin1String("PLAN") ? QStringLiteral("PlanPoZm") : f);
    }
    grid.tableModel()->setColumns(fields);
    // The new header goes in before a column is hidden: Qt keeps the hidden state in the header,
    // so replacing it later would bring the change columns back.
    auto* header = new ui::GroupedHeader(&grid);
    grid.setHorizontalHeader(header);
    // Qt does not show a child added to a parent that is already visible, so the header is shown
    // explicitly.
    header->setVisible(true);
    // The totals stand under the grid, each under its column, whatever the rows scrolled; the
    // caption before the first of them, under the task.
    grid.setFooterCaption(QStringLiteral("OGÓŁEM:"));
    // The field types come from the data set behind the model, so its fields must already be
    // defined when the grid is set up.
    const data::DataSet& rows = *grid.tableModel()->dataSet();
    for (const QString& f : grid.tableModel()->columns()) {
        const data::FieldType type = rows.FieldByName(f).DataType();
        // Asking for the label reserves a footer cell for this field. showTotals applies the same
        // Float or Decimal test, so the two must change together.
        if (type == data::FieldType::Float || type == data::FieldType::Decimal) grid.footerLabel(f);
    }
    const QStringList shown = grid.tableModel()->columns();
    // Walks the columns actually shown and looks each one up in the table, mapping PlanPoZm back
    // to the PLAN entry for its caption and heading.
    for (int col = 0; col < shown.size(); ++col) {
        const auto it = std::find_if(columns.begin(), columns.end(), [&](const TPositionColumn& c) {
            return shown[col] == QString::fromUtf8(c.field) || (shown[col] == QLatin1String("PlanPoZm") && QLatin1String(c.field) == QLatin1String("PLAN"));
        });
        if (it == columns.end()) continue;
        header->setSectionCaption(col, QString::fromUtf8(it->caption));
        QString heading = QString::fromUtf8(it->heading).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Without the change layout ZMIANA_P and ZMIANA_M are hidden, so PlanNowy takes over the
        // heading "Zmiana" and 5_6 takes "Zmiana %".
        if (!changeLayout && QLatin1String(it->field) == QLatin1String("PlanNowy")) heading = QStringLiteral("Zmiana");
        if (!changeLayout && QLatin1String(it->field) == QLatin1String("5_6")) heading = QStringLiteral("Zmiana %");
        const bool changeColumn = QLatin1String(it->field) == QLatin1String("ZMIANA_P") || QLatin1String(it->field) == QLatin1String("ZMIANA_M");
        if (changeColumn) {
            // The columns are hidden and not left out, so the column positions are the same in
            // both layouts.
            if (!changeLayout) grid.setColumnHidden(col, true);
            // "Zmiana" spans "Zwiększenie" and "Zmniejszenie".
            const bool increase = QLatin1String(it->field) == QLatin1String("ZMIANA_P");
            header->setSubCaption(col, increase ? QStringLiteral("Zwiększenie") : QStringLiteral("Zmniejszenie"));
            if (increase) {
                // The group reaches over the next column only if that is ZMIANA_M. On the first
                // page ZMIANA_P is column 6 and ZMIANA_M column 7, so the group runs from 6 to 7;
                // otherwise it would cover column 6 alone.
                const int next = col + 1 < shown.size() && shown[col + 1] == QLatin1String("ZMIANA_M") ? col + 1 : col;
                header->addGroup(col, next, QStringLiteral("Zmiana"));
            }
            // The change columns have their group already; going on would lay a second one over
            // each of them from the table's heading.
            continue;
        }
        // PAR4 is covered by the group that PAR opens, so it gets none of its own.
        if (QLatin1String(it->field) == QLatin1String("PAR4")) continue;
        // For PAR the group takes in a following PAR4: columns 2 to 3 on the first page, 0 to 1 on
        // the revenue page. Other columns have a group one column wide.
        const int last = QLatin1String(it->field) == QLatin1String("PAR") && col + 1 < shown.size() && shown[col + 1] == QLatin1String("PAR4") ? col + 1 : col;
        header->addGroup(col, last, heading);
    }
}

// The box starts hidden, because updatePercentBoxes shows it only when the current row yields a
// percentage.
QDoubleSpinBox* PercentBox(const char* name)
{
    auto* b = new QDoubleSpinBox;
    b->setObjectName(QLatin1String(name));
    b->setDecimals(1);  // "#0.0"
    b->setSingleStep(0.1);
    // A QDoubleSpinBox runs from 0 to 99.99 by default, which would clamp negative percentages and
    // those of 100 and more; the wide range lets them through.
    b->setRange(-1e9, 1e9);
    b->setVisible(false);
    return b;
}

// A bar used as a pair of step buttons: it rests at 0, and one press takes it to 1 or -1. The
// valueChanged handler in bindPositionEditors turns the press into a change of the position and
// sets the bar again.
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

// The task name of the position the editor stands on, beside "Nazwa zadania:" (none on an empty
// list). A stored task the pickers' lists no longer offer (now another unit's, say) is still named
// in their closed boxes: the list limits what can be chosen, not what a row shows.
void ShowTaskName(QLabel* shown, const data::DataSet& positions, std::initializer_list<QComboBox*> pickers)
{
    // An inactive or empty table gives empty texts, so the name of a previously shown task does
    // not linger.
    const bool row = positions.Active() && !positions.IsEmpty();
    if (shown) shown->setText(row ? positions.FieldByName("NazwaZadania").AsString() : QString());
    // QComboBox draws the placeholder only while no item is current, so a task found in the
    // picker's list is shown from the list and this code appears just for one that is not there.
    for (QComboBox* c : pickers)
        if (c) c->setPlaceholderText(row ? positions.FieldByName("KodZadania").AsString().trimmed() : QString());
}

}  // namespace

// Keeps references only and touches no widget. The window and the data module must outlive the
// page, and the controls come later through buildPositionPage.
TBudzetJPositionsPage::TBudzetJPositionsPage(TfrmBudzetJ& w, TdtmBudzetJ& dm) : w_(w), dm_(dm) {}

TBudzetJPositionsPage::~TBudzetJPositionsPage() = default;

// Builds one page for both uses: pr picks the revenue and expenditure set of window members,
// otherwise the income and spending set. The window's editor_ and sources_ must exist by now,
// since the grid and the source panel are taken from them.
QWidget* TBudzetJPositionsPage::buildPositionPage(bool pr)
{
    const char* name = pr ? "TabPrzyRoz" : "tabBJPoz";
    // These are references to the window's pointers, so the assignments further down fill the
    // window's own members.
    ui::DataGrid*& grid = pr ? w_.dbgrBJPozPR : w_.dbgrBJPoz;
    QWidget*& top = pr ? w_.pnlTopPR : w_.pnlTopDW;
    // The pairs hold addresses of the window's pointers, because the buttons do not exist yet. The
    // loop near the end can use the pointers themselves.
    const std::vector<std::pair<QRadioButton**, const char*>> radios =
        pr ? std::vector<std::pair<QRadioButton**, const char*>>{{&w_.rbPrzychody, "Przychody"}, {&w_.rbRozchody, "Rozchody"}}
           : std::vector<std::pair<QRadioButton**, const char*>>{{&w_.rbDochody, "Dochody"}, {&w_.rbWydatki, "Wydatki"}, {&w_.rbSrodki, "Stan środków"}};
        auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    auto* l = new QVBoxLayout(page);
    // The radios share this parent, and Qt makes sibling radio buttons exclusive. Each page has
    // its own panel, so choosing a flow on one page leaves the other page's choice alone.
    top = new QWidget(page);
    auto* bar = new QHBoxLayout(top);
    bar->setContentsMargins(0, 0, 0, 0);
    // The flows and the task view in one row, the two views' switches under them: in one row with
    // the comparison and the remarks they widened the window beyond a 1280 pixels' screen.
    auto* rows = new QVBoxLayout;
    rows->setSpacing(0);
    auto* first = new QHBoxLayout;
    auto* second = new QHBoxLayout;
    rows->addLayout(first);
    rows->addLayout(second);
    bar->addLayout(rows);
    for (const auto& [radio, caption] : radios) {
        *radio = new QRadioButton(QString::fromUtf8(caption), top);
        first->addWidget(*radio);
    }
    if (!pr) {
        w_.chkWgZadan = Box(QStringLiteral("W układzie zadań"), false, first);
        w_.lcWgZadan = new QComboBox(top);
        w_.lcWgZadan->setObjectName(QStringLiteral("lcWgZadan"));
        w_.lcWgZadan->setMinimumWidth(200);
        w_.lcWgZadan->setVisible(false);
        first->addWidget(w_.lcWgZadan);
        // clicked comes from the user and not from setChecked, so TaskViewClicked can put the box
        // back without being called again.
        ui::connectGuarded(w_.chkWgZadan, &QCheckBox::clicked, &w_, [this](bool on) { TaskViewClicked(on); });
        // activated is emitted on a user's choice only, so filling the list and setting its first
        // row in TaskViewClicked does not start another load.
        ui::connectGuarded(w_.lcWgZadan, qOverload<int>(&QComboBox::activated), &w_, [this](int row) { TaskViewChosen(row); });
        w_.chkPokazNiezgodnosci = Box(QStringLiteral("Pokaż niezgodności (Ctrl+N)"), false, second);
        w_.chkEdZadK = Box(QStringLiteral("Źródła finansowania (Ctrl+Z)"), false, second);
    }
    first->addStretch();
    second->addStretch();
    bar->addStretch();
    if (!pr) {
        w_.lblID_COMPARE = new QLabel(QStringLiteral("Pokazuj zmiany\nw stosunku do wersji:"), top);
        bar->addWidget(w_.lblID_COMPARE);
        w_.edID_COMPARE = new ui::DBLineEdit(top);
        w_.edID_COMPARE->setObjectName(QStringLiteral("edID_COMPARE"));
        w_.edID_COMPARE->setMaximumWidth(60);
        w_.edID_COMPARE->bind(&dm_.qryBudzetJ, QStringLiteral("ID_COMPARE"));
        bar->addWidget(w_.edID_COMPARE);
        // The order matters: the typed version number is posted, the prior plan is opened, the
        // calculated fields are worked out again, and only then are the totals summed and the grid
        // repainted. Totals taken earlier would still rest on the previous comparison.
        ui::connectGuarded(w_.edID_COMPARE, &QLineEdit::editingFinished, &w_, [this] {
            // The comparison columns of every row again against the version named.
            if (dm_.qryBudzetJ.Active() && dm_.qryBudzetJ.IsEditing()) dm_.qryBudzetJ.Post();
            dm_.OpenPriorPlan();
            if (w_.editor_->memBudzet_J_POZ.Active()) w_.editor_->memBudzet_J_POZ.RecalcFields();
            w_.editor_->ComputeColumnTotals();
            w_.dbgrBJPoz->viewport()->update();
        });
    }
    // Two "Uzasadnienie" buttons in one place, told apart by their pictures.
    for (auto [button, name, icon] : {std::tuple{pr ? &w_.spbUwagiPrzep21 : &w_.spbUwagiPrzep11, pr ? "spbUwagiPrzep21" : "spbUwagiPrzep11",
                                                 QStyle::SP_FileDialogContentsView},
                                      std::tuple{pr ? &w_.spbUwagiPrzep22 : &w_.spbUwagiPrzep12, pr ? "spbUwagiPrzep22" : "spbUwagiPrzep12",
                                                 QStyle::SP_FileIcon}}) {
        *button = new QToolButton(top);
        (*button)->setObjectName(QLatin1String(name));
        (*button)->setText(QStringLiteral("Uzasadnienie"));
        (*button)->setIcon(w_.style()->standardIcon(icon));
        (*button)->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // One of the pair shows once the flow is loaded and its justification known.
        (*button)->setVisible(false);
        bar->addWidget(*button);
        // Both buttons of the pair do the same; which of them is visible is settled by
        // UpdateJustificationButtons after a load.
        ui::connectGuarded(*button, &QToolButton::clicked, &w_, [this] { w_.spbUwagiPrzepClick(); });
    }
    l->addWidget(top);
    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    // Both grids stand on the same memory table, so they share its rows and its current row. Code
    // that loads or moves in it acts on both pages.
    grid = new ui::DataGrid(&w_.editor_->memBudzet_J_POZ, page);
    left->addWidget(grid, 1);
    left->addWidget(buildPositionEditor(pr));
    middle->addLayout(left, 1);
    // The source panel belongs to the first page only, but its widgets are bound together with the
    // position editors, so this page has to be built before layOutGrids.
    if (!pr) middle->addWidget(w_.sources_->buildSourcePanel());
    l->addLayout(middle, 1);
    grid->setObjectName(QLatin1String(pr ? "dbgrBJPozPR" : "dbgrBJPoz"));
    (pr ? w_.rbPrzychody : w_.rbWydatki)->setChecked(true);
    // Connected after the default flow is checked, and to clicked, so building the page does not
    // call SwitchFlow.
    for (const auto& [radio, flow] : pr ? std::vector<std::pair<QRadioButton*, const char*>>{{w_.rbPrzychody, "P"}, {w_.rbRozchody, "R"}}
                                        : std::vector<std::pair<QRadioButton*, const char*>>{{w_.rbDochody, "D"}, {w_.rbWydatki, "W"}, {w_.rbSrodki, "S"}}) {
        // The flow letter is copied into the handler as a QString, which stays valid after the
        // loop's list is gone.
        const QString f = QLatin1String(flow);
        ui::connectGuarded(radio, &QRadioButton::clicked, &w_, [this, f](bool) { SwitchFlow(f); });
    }
    return page;
}

// Needs both pages built, as it dereferences both grids. The columns are set on each call, while
// the binding that follows takes effect on the first call only.
void TBudzetJPositionsPage::layOutGrids(bool changeLayout)
{
    SetUpPositionGrid(*w_.dbgrBJPoz, kBJPozColumns, changeLayout);
    SetUpPositionGrid(*w_.dbgrBJPozPR, kBJPozPRColumns, changeLayout);
    bindPositionEditors();
}

// Lays out the edit panel under the grid. Each Labelled call takes two columns, the label and then
// its editor, which is why lcPar, labelled in column 4, is followed by lcPar4 in column 6.
QWidget* TBudzetJPositionsPage::buildPositionEditor(bool pr)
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
        w_.RxlcDzial = Labelled(g, 0, 0, QStringLiteral("Dział"), combo("RxlcDzial"));
        w_.rxlcRozdzial = Labelled(g, 0, 2, QStringLiteral("Rozdział"), combo("rxlcRozdzial"));
        w_.lcPar = Labelled(g, 0, 4, QStringLiteral("Paragraf"), combo("lcPar"), &w_.lblParagraf);
        w_.lcPar4 = combo("lcPar4");
        w_.lcPar4->setMinimumWidth(50);
        g->addWidget(w_.lcPar4, 0, 6);
        w_.lcZadanie = Labelled(g, 1, 0, QStringLiteral("Zadanie"), combo("lcZadanie"), &w_.lblZadanie);
        w_.edNazwaZadania = Labelled(g, 1, 2, QStringLiteral("Nazwa zadania:"), new QLabel, &w_.lblNazwaZadania);
        // Placed a second time to widen it: the label now covers columns 3 to 6, so that a long
        // task name has room.
        g->addWidget(w_.edNazwaZadania, 1, 3, 1, 4);
        w_.edPlan = Labelled(g, 2, 0, QStringLiteral("Plan:"), number("edPlan"));
        w_.edZw = Labelled(g, 2, 2, QStringLiteral("Zwiększenie:"), number("edZw"));
        w_.edZm = Labelled(g, 2, 4, QStringLiteral("Zmniejszenie:"), number("edZm"));
        w_.spnProcentUb = PercentBox("spnProcentUb");
        g->addWidget(w_.spnProcentUb, 2, 6);
        // The 7 is the number of grid columns used above, 0 to 6, and becomes the width of the
        // remark memo; the other branch uses 0 to 7 and passes 8.
        editorTail(g, outer, 7, "navPoz", "edUwagiPoz1", "ScrollBarDW", w_.navPoz, w_.edUwagiPoz1, w_.ScrollBarDW);
    } else {
        w_.lcParPR = Labelled(g, 0, 0, QStringLiteral("Paragraf"), combo("lcParPR"));
        w_.lcPar4PR = combo("lcPar4PR");
        w_.lcPar4PR->setMinimumWidth(50);
        g->addWidget(w_.lcPar4PR, 0, 2);
        w_.lcZadaniePR = Labelled(g, 0, 3, QStringLiteral("Zadanie"), combo("lcZadaniePR"));
        w_.DBZrFinPR = Labelled(g, 1, 0, QStringLiteral("Źródło finansowania"), combo("DBZrFinPR"));
        w_.lcKontr = Labelled(g, 1, 3, QStringLiteral("Podmiot"), combo("lcKontr"));
        w_.edPlanPR = Labelled(g, 2, 0, QStringLiteral("Plan:"), number("edPlanPR"));
        w_.edZwPR = Labelled(g, 2, 3, QStringLiteral("Zwiększenie:"), number("edZwPR"));
        w_.edZmPR = Labelled(g, 2, 5, QStringLiteral("Zmniejszenie:"), number("edZmPR"));
        w_.spnProcentUbPW = PercentBox("spnProcentUbPW");
        g->addWidget(w_.spnProcentUbPW, 2, 7);
        editorTail(g, outer, 8, "navPozPR", "edUwagiPoz2", "ScrollBarPR", w_.navPozPR, w_.edUwagiPoz2, w_.ScrollBarPR);
    }
    return panel;
}

// Creates the part both panels have in common and hands the widgets back through the reference
// parameters, which are members of the window.
void TBudzetJPositionsPage::editorTail(QGridLayout* g, QHBoxLayout* outer, int columns, const char* navName, const char* memoName,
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
    // The remark starts hidden and takes no room until the button beside the navigator is pressed;
    // another press hides it again.
    memo->setVisible(false);
    memo->setMaximumHeight(60);
    g->addWidget(memo, 4, 0, 1, columns);
    bar = RestingScrollBar(barName);
    outer->addWidget(bar);
    // The handler keeps its own copy of the pointer, so it does not depend on the reference
    // parameter once the method has returned.
    ui::DBMemo* shown = memo;
    ui::connectGuarded(uwagi, &QToolButton::clicked, &w_, [shown] { shown->setVisible(!shown->isVisible()); });
}

void TBudzetJPositionsPage::bindPositionEditors()
{
    // A second pass would connect each signal twice and wrap AfterScroll around itself, so one
    // scrollbar press or one exit from an edit would be handled twice.
    if (w_.positionsBound_) return;
    w_.positionsBound_ = true;
    data::MemTable& m = w_.editor_->memBudzet_J_POZ;
    data::MemTable& k = w_.editor_->kbmZadaniaK;
    // The first of the given columns also goes to setList beside the key, so the order counts:
    // tasks lead with their code, financing sources with their name.
    const auto list = [](ui::DBLookupCombo* c, data::DataSet* ds, const char* key, const QStringList& columns, int width) {
        c->setList(ds, QLatin1String(key), columns.first());
        c->setListColumns(columns, width);
    };
    const QString naz = QStringLiteral("NAZWA");
    list(w_.RxlcDzial, &dm_.tblDzial, "DZIAL", {QStringLiteral("DZIAL"), naz}, 400);
    list(w_.rxlcRozdzial, &dm_.tblRozdz, "ROZDZIAL", {QStringLiteral("ROZDZIAL"), naz}, 400);
    list(w_.lcZadanie, &dm_.tblZadania, "ID_ZADANIA", {QStringLiteral("KOD_Z"), naz}, 400);
    list(w_.lcZadaniePR, &dm_.tblZadania, "ID_ZADANIA", {QStringLiteral("KOD_Z"), naz}, 400);
    list(w_.DBZrFinPR, &dm_.tblZrFin, "ID_ZRFIN", {naz, QStringLiteral("KOD_ZRFIN")}, 400);
    list(w_.lcKontr, &dm_.tblKontr, "ID_KONTR", {naz}, 400);
    list(w_.DBZrFin, &dm_.tblZrFin, "ID_ZRFIN", {naz, QStringLiteral("KOD_ZRFIN")}, 400);
    // The paragraph pickers are bound to their fields here but get no list yet; applyFlowWidgets
    // assigns it, because it depends on the flow.
    for (auto [c, f] : {std::pair{w_.RxlcDzial, "DZIAL"}, {w_.rxlcRozdzial, "ROZDZIAL"}, {w_.lcPar, "PAR"}, {w_.lcPar4, "PAR4"},
                        {w_.lcZadanie, "ID_ZADANIA"}, {w_.lcParPR, "PAR"}, {w_.lcPar4PR, "PAR4"}, {w_.lcZadaniePR, "ID_ZADANIA"},
                        {w_.DBZrFinPR, "ID_ZRFIN"}, {w_.lcKontr, "ID_KONTR"}})
        c->bind(&m, QLatin1String(f));
    w_.DBZrFin->bind(&k, QStringLiteral("ID_ZF"));
    // The layout is read once, on this single pass, and fixes which field the plan edits are bound
    // to.
    const bool change = IsChangeLayout(w_.mode_, w_.Resolution());
    // Only PLAN changes its field, to PlanPoZm in the change layout; the increase and decrease
    // edits write ZMIANA_P and ZMIANA_M in either layout.
    for (auto [e, f] : {std::pair{w_.edPlan, "PLAN"}, {w_.edZw, "ZMIANA_P"}, {w_.edZm, "ZMIANA_M"}, {w_.edPlanPR, "PLAN"}, {w_.edZwPR, "ZMIANA_P"},
                        {w_.edZmPR, "ZMIANA_M"}})
        e->bind(&m, QLatin1String(change && QLatin1String(f) == QLatin1String("PLAN") ? "PlanPoZm" : f));
    // The sources' plan edit stays on PLAN in both layouts, unlike that of the positions.
    for (auto [e, f] : {std::pair{w_.edZfPlan, "PLAN"}, {w_.edZfZw, "ZMIANA_P"}, {w_.edZfZm, "ZMIANA_M"}}) e->bind(&k, QLatin1String(f));
    w_.edUwagiPoz1->bind(&m, QStringLiteral("UWAGI"));
    w_.edUwagiPoz2->bind(&m, QStringLiteral("UWAGI"));
    w_.edUwagiZF->bind(&k, QStringLiteral("UWAGI"));
    w_.navPoz->setDataSet(&m);
    w_.navPozPR->setDataSet(&m);
    w_.navZadK->setDataSet(&k);
    w_.GridZrFin->declareColumns({{QStringLiteral("ZrFin"), QStringLiteral("Źródło finansowania"), 30},
                               {QStringLiteral("PLAN"), QStringLiteral("Plan"), 15},
                               {QStringLiteral("ZMIANA_P"), QStringLiteral("Zwiększenie"), 15},
                               {QStringLiteral("ZMIANA_M"), QStringLiteral("Zmniejszenie"), 15},
                               {QStringLiteral("PlanNowy"), QStringLiteral("Plan po zmianach"), 15}});
    // Turns the text of a source's whole row red when its new plan is below zero. ValueAt reads
    // the painted row directly, so painting does not move the current row.
    w_.GridZrFin->tableModel()->cellRole = [this](int row, int, int role) -> QVariant {
        if (role != Qt::ForegroundRole) return {};
        const data::DataSet& d = w_.editor_->kbmZadaniaK;
        return ToCurrency(d.ValueAt(row, d.FieldByName("PlanNowy").Index())).units() < 0 ? QVariant(QColor(Qt::red)) : QVariant();
    };
    // The mismatch marking has colours of its own for the selected row.
    ui::KeepCellColoursWhenSelected(w_.dbgrBJPoz);
    // Called while painting, for each cell and role, so it must stay cheap and leave the table as
    // it is. The background comes from the editor's row colour, and a row without one falls
    // through to the default look.
    w_.dbgrBJPoz->tableModel()->cellRole = [this](int row, int, int role) -> QVariant {
        const data::DataSet& d = w_.editor_->memBudzet_J_POZ;
        const bool selected = row == d.CurrentIndex();
        if (role == Qt::BackgroundRole) {
            if (const auto c = w_.editor_->RowColour(row, selected)) return QColor(c->red, c->green, c->blue);
        }
        // Red text marks a negative new plan, except in flow S, where such a row keeps its normal
        // colour.
        if (role == Qt::ForegroundRole && w_.CurrentFlow != QLatin1String("S") &&
            ToCurrency(d.ValueAt(row, d.FieldByName("PlanNowy").Index())).units() < 0)
            return QColor(Qt::red);
        return {};
    };
    w_.editor_->TotalsChanged = [this] { showTotals(); };
    // Shown at once, since totals the editor worked out before the callback was set would
    // otherwise wait for the next change.
    showTotals();
    // The task's name follows the position's task: another row, or another task chosen for it.
    taskName_ = std::make_unique<ui::FieldLink>([this] { ShowTaskName(w_.edNazwaZadania, w_.editor_->memBudzet_J_POZ, {w_.lcZadanie, w_.lcZadaniePR}); });
    taskName_->bind(&m, QStringLiteral("NazwaZadania"));

    // Insert buttons append at the end and hand the focus to the first picker.
    for (ui::NavigatorBar* nav : {w_.navPoz, w_.navPozPR})
        nav->BeforeAction = [this](ui::NavButton b) {
            // Other buttons return true and keep the bar's own action. Insert returns false,
            // because insertPosition has already appended the row and the bar must not add
            // another.
            if (b != ui::NavButton::Insert) return true;
            insertPosition();
            return false;
        };
    // The rows live in the editor's memory tables: "Odśwież" reads the flow again through it.
    for (ui::NavigatorBar* nav : {w_.navPoz, w_.navPozPR, w_.navZadK}) nav->setReload([this] { ReloadPositions(); });
    // Inserting a source row is refused while another edit is open. Otherwise the row is appended,
    // the source picker gets the focus if it can take it, and the editor is told that a source is
    // being edited.
    w_.navZadK->BeforeAction = [this, &k](ui::NavButton b) {
        if (b != ui::NavButton::Insert) return true;
        if (!w_.editor_->CheckNoEditInProgress()) return false;
        k.Append();
        if (w_.DBZrFin->isEnabled() && w_.DBZrFin->isVisible()) w_.DBZrFin->setFocus();
        w_.editor_->SetZrFinEditing(true);
        return false;
    };

    // Choosing a section marks the position as edited, then applies the section rule to the row
    // and the chapter list. The focus moves on to the chapter only when the rule reports true, the
    // chapter picker is enabled, and the choice did not come from typing.
    ui::connectGuarded(w_.RxlcDzial, &QComboBox::activated, &w_, [this, &m](int) {
        w_.editor_->SetPositionEditing(true);
        if (ApplySectionRule(m, dm_.tblRozdz, dm_.Window.chapterSection, m.FieldByName("DZIAL").AsString()) && w_.rxlcRozdzial->isEnabled() &&
            typingIn_ != w_.RxlcDzial)
            w_.rxlcRozdzial->setFocus();
    });
    // A choice made with the mouse or from the open list moves on to the next control. While
    // typingIn_ names this picker the focus stays, so that the next character still reaches it.
    for (ui::DBLookupCombo* c : {w_.rxlcRozdzial, w_.lcPar, w_.lcPar4, w_.lcZadanie, w_.lcParPR, w_.lcPar4PR, w_.lcZadaniePR, w_.DBZrFinPR, w_.lcKontr})
        ui::connectGuarded(c, &QComboBox::activated, &w_, [this, c](int) {
            w_.editor_->SetPositionEditing(true);
            if (typingIn_ != c) c->nextInFocusChain()->setFocus();
        });
    // The source is reported as edited before SourceChosen runs, so the editor handles the choice
    // as part of an edit in progress.
    ui::connectGuarded(w_.DBZrFin, &QComboBox::activated, &w_, [this](int) {
        w_.editor_->SetZrFinEditing(true);
        w_.editor_->SourceChosen();
    });
    // The increase and decrease are handled when the field is left or Enter is pressed, not on
    // each digit, so half-typed amounts do not reach the editor. Both pages call the same two
    // methods, as they edit the same row.
    ui::connectGuarded(w_.edZw, &QLineEdit::editingFinished, &w_, [this] { w_.editor_->PositionIncreaseExit(); });
    ui::connectGuarded(w_.edZm, &QLineEdit::editingFinished, &w_, [this] { w_.editor_->PositionDecreaseExit(); });
    ui::connectGuarded(w_.edZwPR, &QLineEdit::editingFinished, &w_, [this] { w_.editor_->PositionIncreaseExit(); });
    ui::connectGuarded(w_.edZmPR, &QLineEdit::editingFinished, &w_, [this] { w_.editor_->PositionDecreaseExit(); });
    ui::connectGuarded(w_.edZfZw, &QLineEdit::editingFinished, &w_, [this] { w_.editor_->SourceIncreaseExit(); });
    ui::connectGuarded(w_.edZfZm, &QLineEdit::editingFinished, &w_, [this] { w_.editor_->SourceDecreaseExit(); });
    for (ui::DBNumberEdit* e : {w_.edPlan, w_.edPlanPR})
        ui::connectGuarded(e, &QLineEdit::editingFinished, &w_, [this] { updatePercentBoxes(); });
    for (QDoubleSpinBox* b : {w_.spnProcentUb, w_.spnProcentUbPW})
        // The window sets the boxes with their signals blocked, so a change that arrives is the user's.
        ui::connectGuarded(b, &QDoubleSpinBox::valueChanged, &w_, [&m](double v) { PercentChanged(m, v); });
    // The property "rest" holds where the bar stood before the press; unset, it reads as 0. From
    // 0, a press to 1 passes a step of 1 to ScrollBarPressed, which returns the place to rest at.
    for (QScrollBar* bar : {w_.ScrollBarDW, w_.ScrollBarPR})
        ui::connectGuarded(bar, &QScrollBar::valueChanged, &w_, [this, bar, &m](int value) {
            const int from = bar->property("rest").toInt();
            const int to = ScrollBarPressed(m, from, value - from);
            bar->setProperty("rest", to);
            // The bar is moved under a blocker, because going back from 1 to 0 would otherwise
            // count as a press of -1.
            const QSignalBlocker block(bar);
            bar->setValue(to);
        });
    // The grid asks for its colours at paint time, so setting the flag and repainting is enough;
    // no row is loaded again.
    ui::connectGuarded(w_.chkPokazNiezgodnosci, &QCheckBox::toggled, &w_, [this](bool on) {
        w_.editor_->ShowMismatches = on;
        w_.dbgrBJPoz->viewport()->update();
    });
    ui::connectGuarded(w_.chkEdZadK, &QCheckBox::toggled, &w_, [this](bool on) {
        // Without a position there is nothing to split among sources, so the tick is taken back.
        // The blocker avoids a nested call, and the lowered flag lets the rest of the handler hide
        // the panel.
        if (on && w_.editor_->memBudzet_J_POZ.IsEmpty()) {
            const QSignalBlocker block(w_.chkEdZadK);
            w_.chkEdZadK->setChecked(false);
            on = false;
        }
        // The previous source plans are opened only when the panel is about to show; switching it
        // off skips that work.
        if (on) OpenPreviousSourcePlans(dm_);
        w_.edUwagiZF->setVisible(false);
        w_.pnlEdZadK->setVisible(on);
    });
    // Moving to another position: the chapters of its section, the percentage and the sums.
    const auto scrolled = m.AfterScroll;
    // The handler that was there before is kept and called first, so this one adds to it and does
    // not replace it.
    m.AfterScroll = [this, scrolled](data::DataSet& d) {
        if (scrolled) scrolled(d);
        // During a load or the editor's own pass over the rows the cursor moves many times;
        // refiltering and recomputing on each move would be wasted. LoadPositions refreshes the
        // same widgets once at its end.
        if (!w_.editor_->Loaded || w_.editor_->Busy) return;
        if (!d.IsEmpty()) {
            // The section must be stored before the refilter, as the chapter list is meant to
            // follow the section of the row just reached.
            dm_.Window.chapterSection = d.FieldByName("DZIAL").AsString().trimmed();
            if (dm_.tblRozdz.Active()) dm_.tblRozdz.Refilter();
        }
        updatePercentBoxes();
        w_.sources_->updateSourceSummary();
        ShowTaskName(w_.edNazwaZadania, d, {w_.lcZadanie, w_.lcZadaniePR});
    };
    w_.editor_->EditingChanged = [this] { editingChanged(); };
    w_.editor_->SummaryChanged = [this] { w_.sources_->updateSourceSummary(); };
}

void TBudzetJPositionsPage::showTotals()
{
    // The editor's totals: amounts summed, a percentage as the ratio of its columns' totals (a sum
    // of the rows' percentages means nothing).
    for (ui::DataGrid* grid : {w_.dbgrBJPoz, w_.dbgrBJPozPR}) {
        // The method can be called while a page's grid is not built yet, so a null grid is
        // skipped.
        if (!grid) continue;
        const data::DataSet& rows = *grid->tableModel()->dataSet();
        for (const QString& f : grid->tableModel()->columns()) {
            const data::FieldType type = rows.FieldByName(f).DataType();
            if (type == data::FieldType::Float || type == data::FieldType::Decimal) grid->setFooterText(f, w_.editor_->ColumnTotals.text(f));
        }
    }
}

// Works from two separate facts. EditIdle governs the top panels, the grids and the movement
// buttons, while NoEditInProgress governs the flow radios. The editor calls it through
// EditingChanged, and LoadPositions calls it once more after a load.
void TBudzetJPositionsPage::editingChanged()
{
    const bool idle = w_.editor_->EditIdle;
    for (QWidget* top : {w_.pnlTopDW, w_.pnlTopPR}) top->setEnabled(idle);
    const bool free = w_.editor_->NoEditInProgress();
    for (QRadioButton* r : {w_.rbDochody, w_.rbWydatki, w_.rbSrodki, w_.rbPrzychody, w_.rbRozchody}) r->setEnabled(free);
    const bool rows = !w_.editor_->memBudzet_J_POZ.IsEmpty();
    for (ui::DataGrid* g : {w_.dbgrBJPoz, w_.dbgrBJPozPR}) {
        // A grid without rows is disabled too. That overrides the enabling done earlier in
        // LoadPositions, so this method has to run after it.
        g->setEnabled(idle && rows);
        g->horizontalHeader()->setSectionsClickable(idle);
    }
    if (w_.navPoz) {
        // Moving or refreshing would leave the row being edited, so these five wait until the edit
        // ends. The remaining buttons are not touched here, as posting and cancelling are needed
        // during an edit.
        for (ui::NavButton b : {ui::NavButton::First, ui::NavButton::Prior, ui::NavButton::Next, ui::NavButton::Last, ui::NavButton::Refresh}) {
            w_.navPoz->button(b)->setEnabled(idle);
            w_.navPozPR->button(b)->setEnabled(idle);
        }
    }
    // An edit ended (posted or cancelled): the percentage of the row as it now stands. Not while
    // it goes on, when the user may be typing in the box itself.
    if (idle) updatePercentBoxes();
}

void TBudzetJPositionsPage::updatePercentBoxes()
{
    // No value means that the row has no percentage to show, and both boxes are then hidden.
    const std::optional<double> v = PercentBoxValue(w_.editor_->memBudzet_J_POZ, IsChangeLayout(w_.mode_, w_.Resolution()));
    for (QDoubleSpinBox* b : {w_.spnProcentUb, w_.spnProcentUbPW}) {
        if (!b) continue;
        b->setVisible(v.has_value());
        // Blocked because setValue rounds to one decimal and reports the change: a percentage of
        // 33.333 would come back as 33.3 and be taken by PercentChanged for the user's entry.
        const QSignalBlocker block(b);
        if (v) b->setValue(*v);
    }
}

// Fits captions, visibility and paragraph lists to the loaded flow. Widgets of the first page
// follow FlowChoice even when the other page is open; only the paragraph tables depend on which
// page is current.
void TBudzetJPositionsPage::applyFlowWidgets()
{
    // An empty or closed unit list counts as an ordinary budget, and the type is not read then.
    const bool extra = dm_.qryJB.Active() && !dm_.qryJB.IsEmpty() && dm_.qryJB.FieldByName("BUDZET_TYPU").AsInteger() == 1;
    const TFlowWidgets w = FlowWidgets(w_.FlowChoice, extra);
    for (QWidget* x : std::initializer_list<QWidget*>{(w_.lcZadanie), w_.lblZadanie}) x->setVisible(w.taskPicker);
    const bool funds = w_.FlowChoice == QLatin1String("S");
    for (QWidget* x : std::initializer_list<QWidget*>{(w_.edNazwaZadania), w_.lblNazwaZadania, w_.lblParagraf}) x->setVisible(!funds);
    w_.lcPar4->setVisible(w.fourthDigit);
    w_.chkEdZadK->setVisible(w.sourcesBox);
    w_.chkPokazNiezgodnosci->setVisible(w.sourcesBox);
    // Signals are left on here on purpose: the toggled handler clears ShowMismatches, so each load
    // starts without the marking.
    w_.chkPokazNiezgodnosci->setChecked(false);
    // Unticking runs the box's handler, which hides the source panel. That is needed when the flow
    // has no sources or the list came out empty.
    if (!w.sourcesBox || w_.editor_->memBudzet_J_POZ.IsEmpty()) w_.chkEdZadK->setChecked(false);
    const bool income = w_.FlowChoice == QLatin1String("D");
    w_.chkEdZadK->setText(income ? QStringLiteral("Źródła dochodów (Ctrl+Z)") : QStringLiteral("Źródła finansowania (Ctrl+Z)"));
    w_.spbUwagiZF->setToolTip(income ? QStringLiteral("Uwagi do źródła dochodów") : QStringLiteral("Uwagi do źródła finansowania"));
    const bool pr = w_.pgBudzetJ->currentWidget() == w_.TabPrzyRoz;
    // Income paragraphs for flows D, S and P; expenditure paragraphs for W and R. The table is read
    // again so that its filter takes the flow just loaded.
    const QString flow = pr ? w_.FlowChoicePR : w_.FlowChoice;
    data::QueryDataSet* pars = flow == QLatin1String("W") || flow == QLatin1String("R") ? &dm_.tblParW : &dm_.tblParD;
    // The fourth-digit list is chosen by the paragraph table just picked, so the two cannot belong
    // to different sides of the budget.
    data::DataSet* par4s = pars == &dm_.tblParD ? &dm_.tblParD4 : &dm_.tblParW4;
    if (pars->Active()) data::RefreshDataSet(*pars);
    // Both pages' pickers get the same lists, since they edit the same table and only one flow is
    // loaded.
    for (ui::DBLookupCombo* c : {w_.lcPar, w_.lcParPR}) {
        c->setList(pars, QStringLiteral("PAR"), QStringLiteral("PAR"));
        c->setListColumns({QStringLiteral("PAR"), QStringLiteral("NAZWA")}, 400);
    }
    for (ui::DBLookupCombo* c : {w_.lcPar4, w_.lcPar4PR}) {
        c->setList(par4s, QStringLiteral("PAR4"), QStringLiteral("PAR4"));
        c->setListColumns({QStringLiteral("PAR4"), QStringLiteral("NAZWA")}, 300);
    }
}

void TBudzetJPositionsPage::insertPosition()
{
    data::MemTable& m = w_.editor_->memBudzet_J_POZ;
    // Before the first load the table may be closed, and appending to it would fail.
    if (!m.Active()) return;
    m.Append();
    const bool pr = w_.pgBudzetJ->currentWidget() == w_.TabPrzyRoz;
    // The first field to fill is the section on the first page and the paragraph on the revenue
    // page, which has no section.
    QWidget* first = pr ? static_cast<QWidget*>(w_.lcParPR) : w_.RxlcDzial;
    if (first->isEnabled() && first->isVisible()) first->setFocus();
    w_.editor_->SetPositionEditing(true);
}

// Turns a key press into facts, lets PositionPageKey decide, and carries out the action. The
// return value tells the caller whether the key is used up or should still reach the control.
bool TBudzetJPositionsPage::handleKey(QObject* target, QKeyEvent* e)
{
    QWidget* page = w_.pgBudzetJ->currentWidget();
    auto* combo = qobject_cast<QComboBox*>(target);
    // A character typed into a closed picker searches its list: "852" must reach 852, not stop at
    // 801 with the focus gone on after the "8".
    if (combo && !(combo->view() && combo->view()->isVisible()) && !e->text().isEmpty() && e->text().at(0).isPrint() &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // Set before the picker itself sees the key, because its activated handlers check this
        // pointer when the search selects an item.
        typingIn_ = combo;
        // A zero timer fires once control is back in the event loop, so the mark covers the
        // handling of this key and is gone for a later choice with the mouse.
        QTimer::singleShot(0, &w_, [this] { typingIn_ = nullptr; });
    }
    TKeyFacts f;
    f.key = e->key();
    f.modifiers = e->modifiers();
    f.positionsPage = page == w_.tabBJPoz || page == w_.TabPrzyRoz;
    f.incomePage = page == w_.tabBJPoz;
    f.plansPage = page == w_.tabPlany;
    f.popupOpen = combo && combo->view() && combo->view()->isVisible();
    // The status is read only when a version is current, so an empty version list does not lead to
    // a field being read from no row.
    f.versionWorking = dm_.CurrentVersion() != 0 && dm_.qryBudzetJ.FieldByName("STATUS").AsInteger() == bsWorking;
    const TKeyOutcome o = PositionPageKey(f);
    switch (o.action) {
    case TKeyAction::None: break;
    case TKeyAction::NextControl: w_.focusNextChild(); break;
    case TKeyAction::PriorControl: w_.focusPreviousChild(); break;
    case TKeyAction::InsertRow:
        // With the source panel open on the first page a new row means a new source; otherwise it
        // means a new position, provided no other edit is open.
        if (w_.pnlEdZadK->isVisible() && page == w_.tabBJPoz)
            w_.navZadK->click(ui::NavButton::Insert);
        else if (w_.editor_->CheckNoEditInProgress())
            insertPosition();
        break;
    case TKeyAction::FocusGrid: {
        ui::DataGrid* g = page == w_.tabBJPoz ? w_.dbgrBJPoz : w_.dbgrBJPozPR;
        if (g->isEnabled()) g->setFocus();
        break;
    }
    case TKeyAction::CancelEdit:
        // The row under edit gives up its changes. On the first page the source box is flipped as
        // well, through its handler, so the panel opens or closes with the same key.
        if (w_.editor_->memBudzet_J_POZ.IsEditing()) w_.editor_->memBudzet_J_POZ.Cancel();
        if (page == w_.tabBJPoz) w_.chkEdZadK->setChecked(!w_.chkEdZadK->isChecked());
        break;
    case TKeyAction::ToggleMismatch: w_.chkPokazNiezgodnosci->setChecked(!w_.chkPokazNiezgodnosci->isChecked()); break;
    case TKeyAction::UnitSearch: w_.UnitSearch(); break;
    }
    return o.consumed;
}

// Reads the flow of the page named by currentPage_, so that index must be set before the call. It
// does not save: callers that may hold changes go through SavePositions first.
void TBudzetJPositionsPage::LoadPositions()
{
    TPositionWindowChoices c;
    QWidget* page = w_.pgBudzetJ->widget(w_.currentPage_);
    const bool pr = page == w_.TabPrzyRoz;
    c.page = page == w_.tabZadania ? TPositionPage::Zadania : pr ? TPositionPage::PrzychodyRozchody : TPositionPage::DochodyWydatki;
    c.flowChoice = pr ? w_.FlowChoicePR : w_.FlowChoice;
    c.defaultStdTaskId = w_.DefaultStdTaskId;
    c.taskViewOn = page == w_.tabBJPoz && w_.chkWgZadan->isChecked();
    c.taskViewId = w_.taskViewId_;
    c.settings = PositionSettingsOf(dm_.Main());
    // The states are worked out again before editable is taken from them, or the page would keep
    // the rights of an earlier unit or version.
    w_.UpdateStates();
    c.editable = page == w_.tabZadania ? w_.states_.taskPanelVisible : pr ? w_.states_.positionsPREditable : w_.states_.positionsEditable;
    // The editor works from this set of facts, so it has to be complete before its LoadPositions
    // is called.
    w_.editor_->Facts = PositionFactsOf(dm_, c);
    // The tasks of the flow being loaded: the positions' task codes and the task pickers.
    if (dm_.tblZadania.Active()) dm_.tblZadania.Refilter();
    // Both task tables are filtered again before the load, so that the task codes of the new rows
    // are looked up among the tasks of this flow.
    if (dm_.tblZadaniaPoz.Active()) dm_.tblZadaniaPoz.Refilter();
    w_.editor_->LoadPositions();
    // Installed after the load, as it is given the editor in its loaded state.
    InstallZrFinFilter(dm_, *w_.editor_);
    // The sources' lists (name and code) as wide as the flow's sources ask, within the screen.
    for (QComboBox* c : {static_cast<QComboBox*>(w_.DBZrFin), static_cast<QComboBox*>(w_.DBZrFinPR)}) FitListWithinScreen(c, 400);
    (pr ? w_.dbgrBJPozPR : w_.dbgrBJPoz)->setEnabled(true);
    w_.btnZapisz->setEnabled(c.editable);
    if (page == w_.tabBJPoz || page == w_.TabPrzyRoz) {
        applyFlowWidgets();
        // The editors of the page follow its editability; the plan edits show the plan before the
        // change and stay shut in the change layout, the increase and decrease edits work only there.
        const bool change = IsChangeLayout(w_.mode_, w_.Resolution());
        const std::vector<QWidget*> pickers =
            pr ? std::vector<QWidget*>{w_.lcParPR, w_.lcPar4PR, w_.lcZadaniePR, w_.DBZrFinPR, w_.lcKontr, w_.spnProcentUbPW}
               : std::vector<QWidget*>{w_.RxlcDzial, w_.rxlcRozdzial, w_.lcPar, w_.lcPar4, w_.lcZadanie, w_.spnProcentUb, w_.DBZrFin, w_.btnPrzepiszSumeZrodel};
        for (QWidget* w : pickers) w->setEnabled(c.editable);
        // New positions of the task view take its task.
        w_.lcZadanie->setEnabled(c.editable && !c.taskViewOn);
        // Together with the next line this gives three cases: editable with the change layout
        // opens only the increase and decrease, editable without it opens only the plan, and not
        // editable shuts them all.
        for (QWidget* w : std::initializer_list<QWidget*>{(w_.edPlan), w_.edPlanPR, w_.edZfPlan}) w->setEnabled(c.editable && !change);
        for (QWidget* w : std::initializer_list<QWidget*>{(w_.edZw), w_.edZm, w_.edZwPR, w_.edZmPR, w_.edZfZw, w_.edZfZm}) w->setEnabled(c.editable && change);
        for (ui::NavigatorBar* n : {w_.navPoz, w_.navPozPR, w_.navZadK}) n->setEditingAllowed(c.editable);
        w_.edUwagiPoz1->setReadOnly(!c.editable);
        w_.edUwagiPoz2->setReadOnly(!c.editable);
        w_.edUwagiZF->setReadOnly(!c.editable);
        updatePercentBoxes();
        w_.sources_->updateSourceSummary();
        // The task name of the position the grid opens on, as a move to another position shows it.
        ShowTaskName(pr ? nullptr : w_.edNazwaZadania, w_.editor_->memBudzet_J_POZ, {w_.lcZadanie, w_.lcZadaniePR});
        // Runs near the end because it corrects what was set above, such as a grid enabled
        // although it has no rows.
        editingChanged();
        w_.UpdateJustificationButtons();
    }
}

bool TBudzetJPositionsPage::SavePositions()
{
    // The editor posts a row still in edit first: it may be the only change there is.
    if (!w_.editor_->Loaded) return true;
    return w_.editor_->SavePositions();
}

// Yes saves and then loads, and a failed save stops the reload so the changes stay on screen. No
// loads at once and drops the changes. Without unsaved changes no question is asked.
void TBudzetJPositionsPage::ReloadPositions()
{
    if (!w_.editor_->CheckNoEditInProgress()) return;
    if (w_.editor_->Loaded && w_.editor_->Modified) {
        const ui::Button answer = ui::dialogs().ask(ui::DialogKind::Confirmation, kReloadQuestion,
                                                    {ui::Button::Yes, ui::Button::No, ui::Button::Cancel}, ui::Button::Yes);
        // Tested against both Yes and No, so Cancel or any other way out of the question leaves
        // the rows as they are.
        if (answer != ui::Button::Yes && answer != ui::Button::No) return;
        if (answer == ui::Button::Yes && !SavePositions()) return;
    }
    LoadPositions();
}

// Puts the radios back to the stored choices. It is needed after a refused switch, because the
// click has already moved the mark to the new flow.
void TBudzetJPositionsPage::syncFlowRadios()
{
    const QSignalBlocker b1(w_.rbDochody), b2(w_.rbWydatki), b3(w_.rbSrodki), b4(w_.rbPrzychody), b5(w_.rbRozchody);
    w_.rbDochody->setChecked(w_.FlowChoice == QLatin1String("D"));
    w_.rbWydatki->setChecked(w_.FlowChoice == QLatin1String("W"));
    w_.rbSrodki->setChecked(w_.FlowChoice == QLatin1String("S"));
    w_.rbPrzychody->setChecked(w_.FlowChoicePR == QLatin1String("P"));
    w_.rbRozchody->setChecked(w_.FlowChoicePR == QLatin1String("R"));
}

// Returns true when the flow is already chosen or the switch went through. Clicking "Dochody"
// while FlowChoice is "W" saves the W rows, stores "D" and loads it; if the save fails, "W" stays
// stored and marked.
bool TBudzetJPositionsPage::SwitchFlow(const QString& flow)
{
    const bool pr = flow == QLatin1String("P") || flow == QLatin1String("R");
    if ((pr ? w_.FlowChoicePR : w_.FlowChoice) == flow) return true;
    // An open edit stops the switch before a save is tried, because the second test is skipped
    // when the first fails.
    if (!w_.editor_->CheckNoEditInProgress() || !SavePositions()) {
        syncFlowRadios();
        return false;
    }
    (pr ? w_.FlowChoicePR : w_.FlowChoice) = flow;
    syncFlowRadios();
    // Away from the position pages only the choice is stored. On them both copies of the current
    // flow are set before the load, so the filters that run during it see the new flow.
    if (w_.onPositionPage()) {
        w_.CurrentFlow = flow;
        dm_.Window.CurrentFlow = flow;
        LoadPositions();
    }
    return true;
}

void TBudzetJPositionsPage::TaskViewClicked(bool on)
{
    data::DataSet& tasks = dm_.tblZadania;
    // The view needs at least one task. This check is also what makes row 0 valid when the list is
    // filled below.
    if (on && (!tasks.Active() || tasks.IsEmpty())) {
        ui::dialogs().information(QStringLiteral("Brak odpowiednich danych w słowniku zadań!"));
        const QSignalBlocker block(w_.chkWgZadan);
        w_.chkWgZadan->setChecked(false);
        return;
    }
    if (!SavePositions()) {
        const QSignalBlocker block(w_.chkWgZadan);
        // The click has already changed the box, so after a failed save the opposite of on is its
        // former state.
        w_.chkWgZadan->setChecked(!on);
        return;
    }
    {
        const QSignalBlocker block(w_.lcWgZadan);
        w_.lcWgZadan->clear();
        if (on) {
            // The tasks are copied into the list with ID_ZADANIA as item data, so a later refilter
            // of the task table does not change what a row of the list stands for.
            for (int row = 0; row < tasks.RecordCount(); ++row)
                w_.lcWgZadan->addItem(tasks.ValueAt(row, tasks.FieldByName("KOD_Z").Index()).toString().trimmed() + QStringLiteral("  ") +
                                       tasks.ValueAt(row, tasks.FieldByName("NAZWA").Index()).toString(),
                                   tasks.ValueAt(row, tasks.FieldByName("ID_ZADANIA").Index()));
            w_.lcWgZadan->setCurrentIndex(0);
            // Setting the first row by code does not emit activated, so its task has to be stored
            // here for the load that follows.
            w_.taskViewId_ = w_.lcWgZadan->itemData(0).toInt();
        }
    }
    w_.lcWgZadan->setVisible(on);
    w_.lcWgZadan->setEnabled(on);
    LoadPositions();
}

void TBudzetJPositionsPage::TaskViewChosen(int row)
{
    // Saving comes before the task changes; if it fails, taskViewId_ and the loaded rows stay with
    // the former task.
    if (!SavePositions()) return;
    w_.taskViewId_ = w_.lcWgZadan->itemData(row).toInt();
    LoadPositions();
}

}  // namespace tarvo::unit_budget
