/*
 * Builds the group boxes of a print window and hands the new controls back through reference
 * parameters or the TFooterBand struct. Choices travel as positions: a combo box index or radio
 * button id is passed on as a plain number. Header text goes from the memos into the current row
 * of a MemTable, and the two part checkboxes correct each other through their signals.
 */
#include "unit_budget/print/PrintBands.h"

#include "platform/data/MemTable.h"
#include "platform/ui/Guarded.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tarvo::unit_budget {

QGroupBox* MakeHeaderBand(QWidget* parent, QPlainTextEdit*& nag0, QPlainTextEdit*& nag1, QPlainTextEdit*& nag2)
{
    auto* box = new QGroupBox(QStringLiteral("Nagłówek"), parent);
    auto* l = new QHBoxLayout(box);
    nag0 = new QPlainTextEdit(box);
    nag1 = new QPlainTextEdit(box);
    nag2 = new QPlainTextEdit(box);
    // The three texts share whatever width the window has and wrap their lines in it: at their
    // natural width they made the window wider than a small screen.
    for (auto* m : {nag0, nag1, nag2}) {
        m->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // Ignored drops the editor's own size hint, so the minimum of 24 average characters
        // becomes the lower bound, and the equal stretch of 1 shares the row evenly.
        m->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        m->setMinimumWidth(m->fontMetrics().averageCharWidth() * 24);
        l->addWidget(m, 1);
    }
    return box;
}

void WriteHeaderMemos(data::MemTable& nag, const QPlainTextEdit* nag0, const QPlainTextEdit* nag1, const QPlainTextEdit* nag2)
{
    if (!nag.IsEditing()) nag.Edit();
    nag.FieldByName("Nag0").SetAsString(nag0->toPlainText());
    nag.FieldByName("Nag1").SetAsString(nag1->toPlainText());
    nag.FieldByName("Nag2").SetAsString(nag2->toPlainText());
    nag.Post();
}

TPageNumberOptions TFooterBand::PageNumbers() const
{
    // The order must follow the members of TPageNumberOptions: the last three are all int, so
    // swapping two would still compile.
    return {chSep->isChecked(), cbPostac->currentIndex(), cbTekst->currentIndex(), cbAlign->currentIndex()};
}

TFooterBand MakeFooterBand(QWidget* parent)
{
    TFooterBand b;
    b.box = new QGroupBox(QStringLiteral("Stopka strony / Numeracja stron"), parent);
    auto* l = new QFormLayout(b.box);
    b.cbFootVer = new QComboBox(b.box);
    b.chSep = new QCheckBox(QStringLiteral("Kreska oddzielająca"), b.box);
    b.chSep->setChecked(true);
    b.cbPostac = new QComboBox(b.box);
    b.cbPostac->addItems(PageNumberFormats());
    b.cbTekst = new QComboBox(b.box);
    b.cbTekst->addItems(PageNumberTexts());
    b.cbAlign = new QComboBox(b.box);
    b.cbAlign->addItems(PageNumberAligns());
    // Must come after addItems, because an index cannot be selected in an empty list. The other
    // two lists start at 0, which Qt selects with the first item.
    b.cbAlign->setCurrentIndex(2);
    l->addRow(QStringLiteral("Wersja stopki:"), b.cbFootVer);
    l->addRow(b.chSep);
    l->addRow(QStringLiteral("Postać"), b.cbPostac);
    l->addRow(QStringLiteral("Tekst"), b.cbTekst);
    l->addRow(QStringLiteral("Wyrównanie"), b.cbAlign);
    return b;
}

QGroupBox* MakeKindGroup(QWidget* parent, const QStringList& kinds, QButtonGroup*& group)
{
    auto* box = new QGroupBox(QStringLiteral("Wydruk:"), parent);
    auto* l = new QVBoxLayout(box);
    group = new QButtonGroup(parent);
    for (int i = 0; i < kinds.size(); ++i) {
        auto* rb = new QRadioButton(kinds[i], box);
        // The explicit id ties the button to its position in kinds; without it Qt would assign
        // negative ids.
        group->addButton(rb, i);
        l->addWidget(rb);
    }
    return box;
}

void KeepOnePartTicked(QCheckBox* gminna, QCheckBox* powiatowa, QWidget* context)
{
    // With only gminna ticked, unticking it gives g = p = false, KeepOnePart sets p, and powiatowa
    // is ticked. That fires the second handler, which finds one part ticked and changes nothing,
    // so the signals stop there.
    ui::connectGuarded(gminna, &QCheckBox::toggled, context, [gminna, powiatowa](bool) {
        bool g = gminna->isChecked(), p = powiatowa->isChecked();
        KeepOnePart(g, p, true);
        powiatowa->setChecked(p);
    });
    ui::connectGuarded(powiatowa, &QCheckBox::toggled, context, [gminna, powiatowa](bool) {
        bool g = gminna->isChecked(), p = powiatowa->isChecked();
        KeepOnePart(g, p, false);
        gminna->setChecked(g);
    });
}

}  // namespace tarvo::unit_budget
