#pragma once
// The frame every exchange wizard shows its pages in: the page's caption (bold) and subtitle above
// the pages, and the row "< &Wstecz", "&Dalej >", "&Zakończ" (closes: accept), "Anuluj" (reject)
// below them; with the read-only grids and cells the pages list their rows in.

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
// current row) or its longest value, whichever is wider. A grid made by MakeWizardGrid calls it
// again by itself once its rows change.
void FitWizardColumns(QTableWidget* grid);
QTableWidgetItem* WizardCell(const QString& text, bool right = false);

struct TWizardButtons {
    QPushButton *back, *next, *cancel;
};
// The row "< &Wstecz", "&Dalej >" (the default button: Enter goes one page on, never closes) and
// "&Anuluj" at the foot of `root`, for a wizard whose last page has no "&Zakończ".
TWizardButtons AddWizardButtons(QWidget* owner, QBoxLayout* root);

// What Enter does in a wizard's frame.
enum class TWizardEnter {
    NextThenFinish,  // goes one page on; on the last page closes
    NextOnly,        // goes one page on; never closes the window
    Nothing,         // no button is the default
};

struct TWizardFrameStyle {
    TWizardEnter enter = TWizardEnter::NextThenFinish;
    bool largeCaption = true;     // the caption two points larger than the window's font
    bool hideBackOnFirst = false;  // "< &Wstecz" hidden (rather than disabled) on the first page
};

struct TWizardFrame {
    QLabel* caption = nullptr;
    QLabel* subtitle = nullptr;
    QStackedWidget* pages = nullptr;
    QPushButton *back = nullptr, *next = nullptr, *finish = nullptr, *cancel = nullptr;
    TWizardFrameStyle style;

    // A new page appended to the pages: its vertical layout (the page is its parent widget).
    QVBoxLayout* AddPage() const;
    // Shows `page` with its texts. The last page shows "&Zakończ" alone.
    void Show(int page, bool last, const QString& captionText, const QString& subtitleText) const;
    void Show(int page, bool last, const char* captionText, const char* subtitleText) const;
};
TWizardFrame MakeWizardFrame(QDialog* owner, TWizardFrameStyle style = {});

// A page wizard's dialog: its frame made at construction, the parts under the names the windows
// and their tests use.
class TWizardDialog : public ui::GuardedDialog {
public:
    explicit TWizardDialog(QWidget* parent, TWizardFrameStyle style = {});

    QLabel* lblCaption = nullptr;
    QLabel* lblSubtitle = nullptr;
    QStackedWidget* pages = nullptr;
    QPushButton *btnWstecz = nullptr, *btnDalej = nullptr, *btnZakoncz = nullptr, *btnAnuluj = nullptr;

protected:
    TWizardFrame frame_;
};

}  // namespace tarvo::exchange
