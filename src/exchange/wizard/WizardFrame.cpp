/*
 * Builds the shared window furniture of the exchange wizards: read-only grids whose columns follow
 * their contents, a plain button row, and a full frame with caption, subtitle, stacked pages and
 * four buttons. A wizard makes the frame once, appends its pages with AddPage and then calls Show
 * for each step, which switches the page and sets the texts, the visible buttons and the one Enter
 * presses. Finish and cancel close the dialog by themselves, while back and next are left for the
 * wizard to connect. The widgets belong to their Qt parents, so the structs merely carry pointers
 * to them.
 */
#include "exchange/wizard/WizardFrame.h"
#include "platform/ui/Guarded.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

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
    FitWizardColumns(g);
    // The columns fit their values again whenever the rows change (once for a whole fill).
    auto* refit = new QTimer(g);
    // Starting a pending timer restarts it, so filling 200 cells in one go leads to one
    // measurement, made when control returns to the event loop. Measuring in each signal would
    // walk the whole grid for every cell.
    refit->setSingleShot(true);
    refit->setInterval(0);
    QObject::connect(refit, &QTimer::timeout, g, [g] { FitWizardColumns(g); });
    const auto again = [refit] { refit->start(); };
    QAbstractItemModel* m = g->model();
    QObject::connect(m, &QAbstractItemModel::dataChanged, refit, again);
    QObject::connect(m, &QAbstractItemModel::rowsInserted, refit, again);
    QObject::connect(m, &QAbstractItemModel::rowsRemoved, refit, again);
    QObject::connect(m, &QAbstractItemModel::modelReset, refit, again);
    return g;
}

void FitWizardColumns(QTableWidget* g)
{
    QHeaderView* header = g->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int margin = g->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, g);
    for (int c = 0; c < g->columnCount(); ++c) {
        // The header sets the width of a stretched last section itself from the space left over.
        if (header->stretchLastSection() && c == g->columnCount() - 1) continue;
        const QTableWidgetItem* item = g->horizontalHeaderItem(c);
        // With a caption 60 pixels wide and a header margin of 4, this gives 60 + 8 + 4 = 72. If
        // the longest value takes 90, its 90 + 12 = 102 wins and the column becomes 102 wide.
        const int caption = item ? fm.horizontalAdvance(item->text()) + 2 * margin + 4 : 0;
        // The values of every row, not only those scrolled into view.
        int values = 0;
        for (int r = 0; r < g->rowCount(); ++r)
            if (const QTableWidgetItem* cell = g->item(r, c)) values = std::max(values, g->fontMetrics().horizontalAdvance(cell->text()) + 12);
        g->setColumnWidth(c, std::max(caption, values));
    }
}

QTableWidgetItem* WizardCell(const QString& text, bool right)
{
    auto* i = new QTableWidgetItem(text);
    // Leaving out the editable flag keeps the cell read-only even in a table that has edit
    // triggers.
    i->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (right) i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

TWizardButtons AddWizardButtons(QWidget* owner, QBoxLayout* root)
{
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

TWizardFrame MakeWizardFrame(QDialog* owner, TWizardFrameStyle style)
{
    TWizardFrame f;
    f.style = style;
    // Constructing the layout on the dialog installs it there, so the dialog must not have a
    // layout yet.
    auto* root = new QVBoxLayout(owner);
    f.caption = new QLabel(owner);
    f.caption->setObjectName(QStringLiteral("lblCaption"));
    QFont font = f.caption->font();
    font.setBold(true);
    if (style.largeCaption) font.setPointSize(font.pointSize() + 2);
    f.caption->setFont(font);
    f.subtitle = new QLabel(owner);
    f.subtitle->setObjectName(QStringLiteral("lblSubtitle"));
    root->addWidget(f.caption);
    root->addWidget(f.subtitle);
    f.pages = new QStackedWidget(owner);
    f.pages->setObjectName(QStringLiteral("pages"));
    // The stretch of 1 gives spare height to the pages, keeping the caption at the top and the
    // buttons at the bottom.
    root->addWidget(f.pages, 1);
    auto* row = new QHBoxLayout;
    f.back = new QPushButton(QStringLiteral("< &Wstecz"), owner);
    f.next = new QPushButton(QStringLiteral("&Dalej >"), owner);
    f.finish = new QPushButton(QStringLiteral("&Zakończ"), owner);
    f.cancel = new QPushButton(QStringLiteral("Anuluj"), owner);
    // The names are matched to the buttons by position, so this array and the list in the loop
    // below must keep the same order.
    const char* const names[] = {"btnWstecz", "btnDalej", "btnZakoncz", "btnAnuluj"};
    int i = 0;
    row->addStretch();
    for (QPushButton* b : {f.back, f.next, f.finish, f.cancel}) {
        b->setObjectName(QLatin1String(names[i++]));
        // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
        // then take over Enter. Switching that off leaves the choice to Show.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    root->addLayout(row);
    ui::connectGuarded(f.finish, &QPushButton::clicked, owner, &QDialog::accept);
    ui::connectGuarded(f.cancel, &QPushButton::clicked, owner, &QDialog::reject);
    return f;
}

// The frame is made after the base class is constructed, so the dialog can already serve as parent
// of its widgets. The public members are second pointers to the same widgets, not copies.
TWizardDialog::TWizardDialog(QWidget* parent, TWizardFrameStyle style) : ui::GuardedDialog(parent), frame_(MakeWizardFrame(this, style))
{
    lblCaption = frame_.caption;
    lblSubtitle = frame_.subtitle;
    pages = frame_.pages;
    btnWstecz = frame_.back;
    btnDalej = frame_.next;
    btnZakoncz = frame_.finish;
    btnAnuluj = frame_.cancel;
}

// Pages are numbered from 0 in the order of these calls, and Show expects that number.
QVBoxLayout* TWizardFrame::AddPage() const
{
    auto* p = new QWidget(pages);
    pages->addWidget(p);
    return new QVBoxLayout(p);
}

// At least one page must have been added before this runs, because the current page is used
// without a null test. Activating its layout applies pending geometry at once instead of waiting
// for the event loop.
void TWizardFrame::Show(int page, bool last, const QString& captionText, const QString& subtitleText) const
{
    pages->setCurrentIndex(page);
    if (QLayout* l = pages->currentWidget()->layout()) l->activate();
    caption->setText(captionText);
    subtitle->setText(subtitleText);
    // On page 0 the back button is visible but disabled, or hidden when the style says so; from
    // page 1 on it is visible and enabled until the last page hides it.
    back->setVisible(!last && (page > 0 || !style.hideBackOnFirst));
    next->setVisible(!last);
    cancel->setVisible(!last);
    back->setEnabled(page > 0);
    finish->setVisible(last);
    switch (style.enter) {
    // Making one button the default clears the default of the others in the dialog, so the button
    // of the previous step needs no reset.
    case TWizardEnter::NextThenFinish: (last ? finish : next)->setDefault(true); break;
    case TWizardEnter::NextOnly:
        // On the last page both buttons lose the default, so Enter cannot close the window through
        // either of them.
        next->setDefault(!last);
        finish->setDefault(false);
        break;
    case TWizardEnter::Nothing: break;
    }
}

void TWizardFrame::Show(int page, bool last, const char* captionText, const char* subtitleText) const
{
    Show(page, last, QString::fromUtf8(captionText), QString::fromUtf8(subtitleText));
}

}  // namespace tarvo::exchange
