#pragma once
// What the plan exchange wizards build alike: their read-only grids and cells, and the row of
// "< &Wstecz", "&Dalej >" (the default button: Enter goes one page on, never closes) and "&Anuluj".

#include <QString>
#include <QStringList>

class QBoxLayout;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace tarvo::exchange {

QTableWidget* MakeWizardGrid(QWidget* parent, const char* name, const QStringList& captions);
QTableWidgetItem* WizardCell(const QString& text, bool right = false);

struct TWizardButtons {
    QPushButton *back, *next, *cancel;
};
// Adds the row at the foot of `root`.
TWizardButtons AddWizardButtons(QWidget* owner, QBoxLayout* root);

}  // namespace tarvo::exchange
