#pragma once
// Bands both print windows show: the header with its three memos, the page footer with its page
// numbering, and the two budget parts of which one always stays ticked.

#include "unit_budget/print/PrintOptions.h"

namespace tarvo::data {
class MemTable;
}

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;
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

// The group "Nagłówek" with the three header memos side by side.
QGroupBox* MakeHeaderBand(QWidget* parent, QPlainTextEdit*& nag0, QPlainTextEdit*& nag1, QPlainTextEdit*& nag2);
// The three header memos written into the current header row (Nag0, Nag1, Nag2), posted.
void WriteHeaderMemos(data::MemTable& nag, const QPlainTextEdit* nag0, const QPlainTextEdit* nag1, const QPlainTextEdit* nag2);

// The group "Wydruk:" with one radio button per kind, the kind's index its id.
QGroupBox* MakeKindGroup(QWidget* parent, const QStringList& kinds, QButtonGroup*& group);

// Unticking one part while the other is unticked ticks the other again.
void KeepOnePartTicked(QCheckBox* gminna, QCheckBox* powiatowa, QWidget* context);

}  // namespace tarvo::unit_budget
