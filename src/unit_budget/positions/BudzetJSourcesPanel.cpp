/*
 * Builds the source panel once into widget pointers that the window owns, then serves it through
 * two calls that work on those same pointers. The panel class keeps no state of its own beyond its
 * references to the window and the data module. Amounts and sums come from the window's position
 * editor, which must exist before buildSourcePanel runs because the grid is made over its
 * kbmZadaniaK table. Button clicks go back to that editor or to SetZrFinSort, and
 * updateSourceSummary then copies the editor's finished summary into the labels.
 */
#include "unit_budget/positions/BudzetJSourcesPanel.h"

#include "unit_budget/plan/BudzetJPageSupport.h"
#include "unit_budget/plan/frmBudzetJ.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/NavigatorBar.h"
#include "core/Profile.h"
#include "unit_budget/positions/PositionEntryAids.h"
#include "platform/ui/Guarded.h"
#include "unit_budget/plan/dtmBudzetJ.h"

#include <QGridLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvo::unit_budget {

using namespace budzetj;

TBudzetJSourcesPanel::TBudzetJSourcesPanel(TfrmBudzetJ& w, TdtmBudzetJ& dm) : w_(w), dm_(dm) {}

QWidget* TBudzetJSourcesPanel::buildSourcePanel()
{
    // The panel is created hidden and without a parent; the caller gets it as the return value and
    // places it.
    w_.pnlEdZadK = new QWidget;
    w_.pnlEdZadK->setObjectName(QStringLiteral("pnlEdZadK"));
    // The narrow width must stay equal to the one btnZwez sets again below, or the panel would not
    // return to its first size.
    w_.pnlEdZadK->setFixedWidth(380);
    w_.pnlEdZadK->setVisible(false);
    auto* l = new QVBoxLayout(w_.pnlEdZadK);
    l->setContentsMargins(0, 0, 0, 0);
    auto* widths = new QHBoxLayout;
    w_.btnRozszerz = Button(QStringLiteral("Rozszerz panel"), "btnRozszerz", w_.pnlEdZadK, widths);
    w_.btnZwez = Button(QStringLiteral("Zwęź panel"), "btnZwez", w_.pnlEdZadK, widths);
    // Just one of the two width buttons shows at a time: "Rozszerz panel" while the panel is
    // narrow, "Zwęź panel" while it is wide. Each handler swaps them together with the width.
    w_.btnZwez->setVisible(false);
    widths->addStretch();
    l->addLayout(widths);
    auto* g = new QGridLayout;
    w_.DBZrFin = new ui::DBLookupCombo;
    w_.DBZrFin->setObjectName(QStringLiteral("DBZrFin"));
    Labelled(g, 0, 0, QStringLiteral("Źr. fin."), w_.DBZrFin);
    w_.btnZrFinSort = new QToolButton;
    w_.btnZrFinSort->setText(QStringLiteral("..."));
    w_.btnZrFinSort->setPopupMode(QToolButton::InstantPopup);
    // The order of these two actions matters, as SetZrFinSort finds them again by position: 0 is
    // the code, 1 the name.
    auto* sortMenu = new QMenu(w_.btnZrFinSort);
    QAction* byCode = sortMenu->addAction(QStringLiteral("Sortuj wg kodu"));
    QAction* byName = sortMenu->addAction(QStringLiteral("Sortuj wg nazwy"));
    byCode->setCheckable(true);
    byName->setCheckable(true);
    w_.btnZrFinSort->setMenu(sortMenu);
    g->addWidget(w_.btnZrFinSort, 0, 2);
    w_.edZfPlan = Labelled(g, 1, 0, QStringLiteral("Plan:"), new ui::DBNumberEdit);
    w_.edZfZw = Labelled(g, 2, 0, QStringLiteral("Zwiększenie:"), new ui::DBNumberEdit);
    w_.edZfZm = Labelled(g, 3, 0, QStringLiteral("Zmniejszenie:"), new ui::DBNumberEdit);
    w_.lblWartosc = Labelled(g, 4, 0, QStringLiteral("Wartość:"), new QLabel);
    w_.lblSuma = Labelled(g, 5, 0, QStringLiteral("Suma:"), new QLabel);
    // The caption label is kept as well, because it is coloured and hidden together with its
    // value.
    w_.lblRoznica = Labelled(g, 6, 0, QStringLiteral("Różnica:"), new QLabel, &w_.lblRoznicaCaption);
    w_.lblRoznica->setStyleSheet(QStringLiteral("color: red"));
    w_.lblRoznicaCaption->setStyleSheet(QStringLiteral("color: red"));
    l->addLayout(g);
    auto* bar = new QHBoxLayout;
    w_.btnPrzepiszSumeZrodel = Button(QStringLiteral("Przepisz sumę"), "btnPrzepiszSumeZrodel", w_.pnlEdZadK, bar);
    w_.btnPrzepiszSumeZrodel->setToolTip(QStringLiteral("Przepisz sumę źródeł do pozycji planu/wniosku"));
    w_.spbUwagiZF = new QToolButton;
    w_.spbUwagiZF->setObjectName(QStringLiteral("spbUwagiZF"));
    w_.spbUwagiZF->setText(QStringLiteral("Uwagi"));
    w_.spbUwagiZF->setToolTip(QStringLiteral("Uwagi do źródła finansowania"));
    bar->addWidget(w_.spbUwagiZF);
    bar->addStretch();
    l->addLayout(bar);
    w_.navZadK = new ui::NavigatorBar(w_.pnlEdZadK);
    w_.navZadK->setObjectName(QStringLiteral("navZadK"));
    l->addWidget(w_.navZadK);
    // The grid holds the address of the editor's own table, so it shows what the editor loads
    // there without copying.
    w_.GridZrFin = new ui::DataGrid(&w_.editor_->kbmZadaniaK, w_.pnlEdZadK);
    w_.GridZrFin->setObjectName(QStringLiteral("GridZrFin"));
    l->addWidget(w_.GridZrFin, 1);
    w_.edUwagiZF = new ui::DBMemo;
    w_.edUwagiZF->setVisible(false);
    w_.edUwagiZF->setMaximumHeight(60);
    l->addWidget(w_.edUwagiZF);

    ui::connectGuarded(w_.spbUwagiZF, &QToolButton::clicked, &w_, [this] { w_.edUwagiZF->setVisible(!w_.edUwagiZF->isVisible()); });
    ui::connectGuarded(w_.btnRozszerz, &QPushButton::clicked, &w_, [this] {
        w_.pnlEdZadK->setFixedWidth(600);
        w_.btnRozszerz->setVisible(false);
        w_.btnZwez->setVisible(true);
    });
    ui::connectGuarded(w_.btnZwez, &QPushButton::clicked, &w_, [this] {
        w_.pnlEdZadK->setFixedWidth(380);
        w_.btnZwez->setVisible(false);
        w_.btnRozszerz->setVisible(true);
    });
    // Qt toggles a checkable action by itself when it is clicked, so choosing the order already in
    // use would clear its tick. The passed state is therefore ignored and SetZrFinSort sets both
    // ticks anew.
    ui::connectGuarded(byCode, &QAction::triggered, &w_, [this](bool) { SetZrFinSort(QStringLiteral("KOD_ZRFIN")); });
    ui::connectGuarded(byName, &QAction::triggered, &w_, [this](bool) { SetZrFinSort(QStringLiteral("NAZWA")); });
    // The click may end without a copy, for instance when the user declines the question; the
    // labels are read again in either case.
    ui::connectGuarded(w_.btnPrzepiszSumeZrodel, &QPushButton::clicked, &w_, [this] {
        w_.editor_->PrzepiszSumeClick();
        updateSourceSummary();
    });
    return w_.pnlEdZadK;
}

// Passes the field through ZrFinSortField first, and the setting, the sort and the ticks all use
// that result, not the argument, so the three agree.
void TBudzetJSourcesPanel::SetZrFinSort(const QString& field)
{
    w_.ZrFinSort = ZrFinSortField(field);
    core::IniValue(QStringLiteral("DBZrFinSort"), w_.ZrFinSort, QStringLiteral("Settings"));
    dm_.tblZrFin.SortBy(w_.ZrFinSort);
    // Without the button there are no ticks to set, and the order still takes effect.
    if (w_.btnZrFinSort) {
        const QList<QAction*> actions = w_.btnZrFinSort->menu()->actions();
        actions[0]->setChecked(w_.ZrFinSort == QLatin1String("KOD_ZRFIN"));
        actions[1]->setChecked(w_.ZrFinSort == QLatin1String("NAZWA"));
    }
}

// Computes nothing: the texts and the visibility are taken as the editor last worked them out. One
// label stands for all in the null test, since buildSourcePanel creates them together.
void TBudzetJSourcesPanel::updateSourceSummary()
{
    if (!w_.lblSuma) return;
    const TZrFinSummary& s = w_.editor_->ZrFinSummary();
    w_.lblSuma->setText(s.suma);
    w_.lblWartosc->setText(s.wartosc);
    w_.lblRoznica->setText(s.roznica);
    w_.lblRoznica->setVisible(s.roznicaVisible);
    w_.lblRoznicaCaption->setVisible(s.roznicaVisible);
}

}  // namespace tarvo::unit_budget
