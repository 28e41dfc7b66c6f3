/*
 * Shows candidate rows in grids whose marks live in the shared TSelectionLists, looked up by the
 * grid's kind, so a grid holds no marks of its own. A double click toggles the current key in the
 * list and repaints; while painting, the grid asks the list which rows to colour. On the print
 * page a radio switches its kind between all and chosen and shows or hides the matching tab. Two
 * radios also open their dataset first.
 */
#include "organ_budget/MarkGrid.h"

#include "organ_budget/plan/dtmBudzetO.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guarded.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvo::organ_budget {

// Without marks the constructor stops early: no colouring, no double click, and btnClear stays
// null. The cursor key source is registered before that point, so an unmarked grid still supplies
// its key.
TMarkGrid::TMarkGrid(TSelectionLists& lists, int kind, data::DataSet& ds, const QString& keyField, const QStringList& fields,
                     const QStringList& captions, bool marks, QWidget* parent)
    : QWidget(parent), lists_(lists), kind_(kind), ds_(ds), key_(keyField)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Grid = new ui::DataGrid(&ds, this);
    Grid->tableModel()->setColumns(fields, captions);
    Grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(Grid, 1);
    // The lists may outlive the grid (they belong to the window, the grid to its widgets).
    lists_.SetCurrentKeySource(kind_, [grid = QPointer<TMarkGrid>(this)] { return grid ? grid->CurrentKey() : QString(); });
    if (!marks) return;
    // Runs for each painted cell and ignores the column, so a marked row is coloured over its full
    // width. Marked trims the key and Toggle stores it trimmed, so a padded "75011 " still matches
    // the mark "75011".
    Grid->tableModel()->cellRole = [this](int row, int, int role) -> QVariant {
        if (role != Qt::BackgroundRole || !ds_.Active()) return {};
        const data::Field* f = ds_.FindField(key_);
        if (!f) return {};
        return lists_.List(kind_).Marked(ds_.ValueAt(row, f->Index()).toString()) ? QVariant(QColor(Qt::green)) : QVariant();
    };
    btnClear = new QPushButton(QStringLiteral("X"), this);
    btnClear->setToolTip(QStringLiteral("Usuń zaznaczenie"));
    layout->addWidget(btnClear, 0, Qt::AlignRight);
    ui::connectGuarded(Grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) { Toggle(); });
    ui::connectGuarded(btnClear, &QPushButton::clicked, this, &TMarkGrid::Clear);
}

// An empty string stands for no usable row: the dataset is closed or empty, or the key field is
// missing. Toggle relies on this to do nothing.
QString TMarkGrid::CurrentKey() const
{
    if (!ds_.Active() || ds_.IsEmpty()) return {};
    const data::Field* f = ds_.FindField(key_);
    return f ? f->AsString().trimmed() : QString();
}

void TMarkGrid::Toggle()
{
    const QString key = CurrentKey();
    if (key.isEmpty()) return;
    lists_.List(kind_).Toggle(key);
    // The mark changes outside the model, which therefore signals nothing; without this repaint
    // the old colour would stay.
    Grid->viewport()->update();
}

void TMarkGrid::Clear()
{
    // Empties the list of this kind only; the choice between all and chosen is left as it was.
    lists_.List(kind_).Clear();
    Grid->viewport()->update();
}

TWyborPage::TWyborPage(TdtmBudzetO& dm, TSelectionLists& lists, data::DataSet& taskKinds, QWidget* parent)
    : QWidget(parent), dm_(dm), lists_(lists)
{
    auto* layout = new QHBoxLayout(this);
    auto* radios = new QVBoxLayout;
    // Each pair gets its own group box because radio buttons exclude each other within one parent.
    // The buttons come back through the references, and "Wszystkie" is checked before any handler
    // is connected, so building the page triggers nothing.
    const auto choice = [&](const QString& caption, QRadioButton*& all, QRadioButton*& some) {
        auto* box = new QGroupBox(caption, this);
        auto* l = new QHBoxLayout(box);
        all = new QRadioButton(QStringLiteral("Wszystkie"), box);
        some = new QRadioButton(QStringLiteral("Wybrane"), box);
        all->setChecked(true);
        l->addWidget(all);
        l->addWidget(some);
        radios->addWidget(box);
    };
    choice(QStringLiteral("Pokaż rozdziały:"), rbRozdzAll, rbRozdzSel);
    choice(QStringLiteral("Pokaż zadania (nadrzędne):"), rbZadAll, rbZadSel);
    choice(QStringLiteral("Pokaż rodzaje zadań:"), rbRodzAll, rbRodzSel);
    radios->addStretch();
    layout->addLayout(radios);

    Pages = new QTabWidget(this);
    gridRozdzSel = new TMarkGrid(lists, skRozdzSel, dm.qryRozdzSel, QStringLiteral("ROZDZIAL"),
                                 {QStringLiteral("ROZDZIAL"), QStringLiteral("NAZWA")}, {QStringLiteral("Rozdział"), QStringLiteral("Nazwa")},
                                 true, Pages);
    auto* zad = new QWidget(Pages);
    auto* zl = new QVBoxLayout(zad);
    gridZadNSel = new TMarkGrid(lists, skZadNSel, dm.qryZadNSel, QStringLiteral("ZAD_PARENT"),
                                {QStringLiteral("KOD_R"), QStringLiteral("PRZEPLYW"), QStringLiteral("NAZWA")},
                                {QStringLiteral("Kod"), QStringLiteral("Przepływ"), QStringLiteral("Nazwa")}, true, zad);
    cbFiltruj = new QCheckBox(QStringLiteral("filtruj"), zad);
    cbFiltruj->setChecked(true);
    zl->addWidget(gridZadNSel, 1);
    zl->addWidget(cbFiltruj);
    gridRodzZ = new TMarkGrid(lists, skRodzZ, taskKinds, QStringLiteral("ID_GRZ"), {QStringLiteral("KOD"), QStringLiteral("NAZWA")},
                              {QStringLiteral("Kod"), QStringLiteral("Nazwa")}, false, Pages);
    // The order of these three tabs is fixed: chosen and the task kind handler address them by
    // index 0, 1 and 2.
    Pages->addTab(gridRozdzSel, QStringLiteral("Rozdziały"));
    Pages->addTab(zad, QStringLiteral("Zadania"));
    Pages->addTab(gridRodzZ, QStringLiteral("Rodzaj zadania"));
    for (int i = 0; i < 3; ++i) Pages->setTabVisible(i, false);
    layout->addWidget(Pages, 1);

    // toggled fires in both directions, so going back to "Wszystkie" arrives here with false and
    // hides the tab.
    ui::connectGuarded(rbRozdzSel, &QRadioButton::toggled, this, [this](bool on) {
        if (on) dm_.OpenRozdzSel();
        chosen(skRozdzSel, on);
    });
    ui::connectGuarded(rbZadSel, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            // Opening comes first, because RefreshZadN refilters only an active dataset.
            dm_.OpenZadNSel();
            RefreshZadN();
        }
        chosen(skZadNSel, on);
    });
    ui::connectGuarded(rbRodzSel, &QRadioButton::toggled, this, [this](bool on) {
        chosen(skRodzZ, on);
        // The tab is made visible by chosen before it is brought to the front. No dataset is
        // opened here, since the task kinds come from the caller.
        if (on) Pages->setCurrentIndex(2);
    });
    ui::connectGuarded(cbFiltruj, &QCheckBox::toggled, this, [this](bool) { RefreshZadN(); });
}

void TWyborPage::chosen(int kind, bool on)
{
    lists_.SetChosen(kind, on);
    // Kind 12 gives page 0 and 13 gives page 1; whatever else is passed, here only 14, falls to
    // page 2.
    const int page = kind == skRozdzSel ? 0 : kind == skZadNSel ? 1 : 2;
    Pages->setTabVisible(page, on);
}

// The flows are asked for anew on each call and not watched, so a changed report shows in the grid
// only after the next call. While the dataset is closed the flows are just stored.
void TWyborPage::RefreshZadN()
{
    const QString flows = ReportFlows ? ReportFlows() : QString();
    dm_.ZadNSelFlows = cbFiltruj->isChecked() ? flows : QString();
    if (dm_.qryZadNSel.Active()) dm_.qryZadNSel.Refilter();
}

}  // namespace tarvo::organ_budget
