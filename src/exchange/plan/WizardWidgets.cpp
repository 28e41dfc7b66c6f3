/*
 * Builds the widgets that wizard windows share, namely an empty read-only grid, its cells and the
 * row of page buttons, and leaves filling the grid and connecting the buttons to the caller.
 */
#include "exchange/plan/WizardWidgets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

namespace tarvo::exchange {

QTableWidget* MakeWizardGrid(QWidget* parent, const char* name, const QStringList& captions)
{
    auto* g = new QTableWidget(0, int(captions.size()), parent);
    g->setObjectName(QLatin1String(name));
    g->setHorizontalHeaderLabels(captions);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

QTableWidgetItem* WizardCell(const QString& text, bool right)
{
    auto* i = new QTableWidgetItem(text);
    // Leaving out Qt::ItemIsEditable keeps the cell read-only by itself, whatever edit triggers
    // its grid has.
    i->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (right) i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

TWizardButtons AddWizardButtons(QWidget* owner, QBoxLayout* root)
{
    // The layout starts without a parent and addLayout() below hands it to root, while the buttons
    // belong to owner. The stretch comes first, so the buttons sit at the right.
    auto* row = new QHBoxLayout;
    row->addStretch();
    TWizardButtons b;
    b.back = new QPushButton(QStringLiteral("< &Wstecz"), owner);
    b.back->setObjectName(QStringLiteral("btnWstecz"));
    b.next = new QPushButton(QStringLiteral("&Dalej >"), owner);
    b.next->setObjectName(QStringLiteral("btnDalej"));
    b.next->setDefault(true);
    b.cancel = new QPushButton(QStringLiteral("&Anuluj"), owner);
    b.cancel->setObjectName(QStringLiteral("btnAnuluj"));
    row->addWidget(b.back);
    row->addWidget(b.next);
    row->addWidget(b.cancel);
    root->addLayout(row);
    return b;
}

}  // namespace tarvo::exchange
