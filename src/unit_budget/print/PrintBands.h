#pragma once
// Bands both print windows show: the page footer with its page numbering, and the two budget parts
// of which one always stays ticked.

#include "unit_budget/print/PrintOptions.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QWidget;

namespace tarvo::unit_budget {

struct TFooterBand {
    QGroupBox* box = nullptr;  // "Stopka strony / Numeracja stron"
    QComboBox* cbFootVer = nullptr;
    QCheckBox* chSep = nullptr;
    QComboBox* cbPostac = nullptr;
    QComboBox* cbTekst = nullptr;
    QComboBox* cbAlign = nullptr;
    TPageNumberOptions PageNumbers() const;
};
TFooterBand MakeFooterBand(QWidget* parent);

// The group "Wydruk:" with one radio button per kind, the kind's index its id.
QGroupBox* MakeKindGroup(QWidget* parent, const QStringList& kinds, QButtonGroup*& group);

// Unticking one part while the other is unticked ticks the other again.
void KeepOnePartTicked(QCheckBox* gminna, QCheckBox* powiatowa, QWidget* context);

}  // namespace tarvo::unit_budget
