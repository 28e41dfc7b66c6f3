#pragma once
// What the plan exchange wizards build alike: their read-only grids and cells, and the row of
// "< &Wstecz", "&Dalej >" (the default button: Enter goes one page on, never closes) and "&Anuluj".

#include "platform/ui/GuardedDialog.h"

#include <QString>
#include <QStringList>

class QBoxLayout;
class QDialog;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace tarvo::exchange {

QTableWidget* MakeWizardGrid(QWidget* parent, const char* name, const QStringList& captions);
// Sizes each column but a stretched last one to its caption (in bold, as it shows over the
// current row) or its longest value, whichever is wider; a window calls it after filling the grid.
void FitWizardColumns(QTableWidget* grid);
QTableWidgetItem* WizardCell(const QString& text, bool right = false);

struct TWizardButtons {
    QPushButton *back, *next, *cancel;
};
// Adds the row at the foot of `root`.
TWizardButtons AddWizardButtons(QWidget* owner, QBoxLayout* root);

// The frame of a page wizard: the page's caption (bold) and subtitle above its pages, and the row
// "< &Wstecz", "&Dalej >", "&Zakończ" (closes: accept), "Anuluj" (reject) below them.
struct TWizardFrame {
    QLabel* caption = nullptr;
    QLabel* subtitle = nullptr;
    QStackedWidget* pages = nullptr;
    QPushButton *back = nullptr, *next = nullptr, *finish = nullptr, *cancel = nullptr;

    // A new page appended to the pages: its vertical layout (the page is its parent widget).
    QVBoxLayout* AddPage() const;
    // Shows `page` with its texts. The last page shows "&Zakończ" alone. Enter moves on through the
    // pages ("&Dalej >" the default button) and on the last one closes.
    void Show(int page, bool last, const char* captionText, const char* subtitleText) const;
};
TWizardFrame MakeWizardFrame(QDialog* owner);

// A page wizard's dialog: its frame made at construction, the parts under the names the windows
// and their tests use.
class TWizardDialog : public ui::GuardedDialog {
public:
    explicit TWizardDialog(QWidget* parent);

    QLabel* lblCaption = nullptr;
    QLabel* lblSubtitle = nullptr;
    QStackedWidget* pages = nullptr;
    QPushButton *btnWstecz = nullptr, *btnDalej = nullptr, *btnZakoncz = nullptr, *btnAnuluj = nullptr;

protected:
    TWizardFrame frame_;
};

}  // namespace tarvo::exchange
