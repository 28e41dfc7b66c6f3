#pragma once
// What the analysis windows share around their grids: the filter panel over their module's
// dictionaries, the names of the grid's current row (task, financing source, paragraph group),
// the footer ("Kopiuj do schowka", "Drukuj", the print options' button, the panel whose clicks
// open the report designer, "Zamknij"), the common print options, the service panel, the copy
// under the wait window, the print shown in the preview or the designer, and the opening of a
// window on the shared module of its kind.

#include "analysis/frame/AnalysisModule.h"
#include "platform/ui/GuardedDialog.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QDate>
#include <array>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace tarvo::data {
class DataSet;
}
namespace tarvo::report {
class Report;
}
namespace tarvo::ui {
class CollapsibleBand;
}

namespace tarvo::analysis {

class TFilterPanelWidget;

struct TAnalysisWindowContext {
    QString frmPath;                // the report folder
    bool serviceMode = false;
    std::function<QDate()> today;   // unset: the system date
    // Shows the prepared print: the preview, or the designer after more than five clicks on the
    // footer (unset: the report's own).
    std::function<void(report::Report&, bool designer, QWidget* parent)> show;
};

// A check box with its caption and object name.
QCheckBox* NamedCheck(const QString& caption, const char* name, QWidget* parent, bool checked = false);
// The radio buttons of one choice (caption and object name each) added to `row`, after the
// choice's caption when it has one; the first is chosen.
std::vector<QRadioButton*> AddRadioChoice(QBoxLayout* row, QWidget* parent, const QString& caption,
                                          std::initializer_list<std::pair<const char*, const char*>> buttons);

inline const QString kCopyingMessage = QStringLiteral("Kopiowanie danych do schowka systemowego.");

// The options both prints take: "Datę wydruku" and "Numeracje stron" (ticked), "Kwoty z groszami"
// and "Rozmiar czcionki"; each window places them in its own panel.
struct TCommonPrintOptions {
    QCheckBox* date = nullptr;
    QCheckBox* pages = nullptr;
    QCheckBox* cents = nullptr;
    QComboBox* size = nullptr;
    QHBoxLayout* sizeRow = nullptr;  // the size with its caption
};

class TAnalysisWindow : public ui::GuardedDialog {
    Q_OBJECT
public:
    TAnalysisWindow(TAnalysisModule& module, TAnalysisWindowContext context, QWidget* parent = nullptr);
    ~TAnalysisWindow() override;

    virtual void sbtnCopyClick() = 0;
    virtual void sbtnDrukujClick() = 0;
    virtual void sbtnUstawWydrukClick() = 0;
    // The service panel's "pokaż".
    void Button1Click();

    TFilterPanelWidget* Panel = nullptr;
    QPlainTextEdit* dbmNZZ = nullptr;  // the task's name
    QPlainTextEdit* dbmNZF = nullptr;  // the financing source's name
    QPlainTextEdit* dbmNGP = nullptr;  // the paragraph group's name
    QPushButton* sbtnCopy = nullptr;
    QPushButton* sbtnDrukuj = nullptr;
    QToolButton* sbtnUstawWydruk = nullptr;
    QPushButton* btnZamknij = nullptr;
    QLabel* pnlFooter = nullptr;
    // Clicks on the footer since the last print.
    int FooterClicks = 0;
    ui::CollapsibleBand* scrlMaxSQL = nullptr;
    QComboBox* cbqq = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* Label51 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The filter panel, its choosers over the module's dictionaries; the window's own choices go
    // into its band "Dodatkowe filtry" (HostBox). `flowChanged` and `budgetPartChanged` follow
    // the module's re-reading.
    void addFilterPanel(QBoxLayout* layout, std::function<void()> flowChanged, std::function<void()> budgetPartChanged);
    // The three name memos side by side.
    void addNameMemos(QBoxLayout* layout);
    // The names of the rows' current row (nothing from a closed or empty dataset).
    void showNames(const data::DataSet& rows);
    // A memo in the window colour while its level is shown, in the button face otherwise; with
    // `enable` also enabled only then.
    void colourNameMemos(bool groups, bool tasks, bool sources, bool enable);
    // The footer's row; the window places its print options before it.
    QHBoxLayout* footerRow();
    TCommonPrintOptions commonPrintOptions(QWidget* parent, const QStringList& sizes, const QString& size,
                                           const std::array<const char*, 4>& names);
    // The service panel over the module's datasets; `folded` and `unfolded` widths when given.
    void addServicePanel(QBoxLayout* layout, const QStringList& datasets, int folded = 0, int unfolded = 0);
    // The copy of `rows` rows under the wait window, one step a row.
    void copyToClipboard(int rows, const std::function<QString(const std::function<void()>& step)>& text);
    // The print in the preview, or in the designer after more than five clicks on the footer.
    bool designerNext() const;
    void showPrint(report::Report& report);

    TAnalysisWindowContext context_;

private:
    TAnalysisModule& module_;
};

// "Brak uchwały.", as the organ's windows say it.
void NoResolutionWarning();

// Opens an analysis window on the shared module of its kind: "Brak uchwały." without a current
// resolution, nothing when the module cannot be held; `global` points at the window while it is
// open.
template <typename Form, typename Module>
void ShowAnalysisWindow(const TAnalysisWindowContext& context, QWidget* parent, bool (*hasResolution)(), bool (*acquire)(),
                        bool (*release)(), Module* (*module)(), Form*& global)
{
    ui::WaitCursor cursor;
    if (!hasResolution()) {
        cursor.restore();
        NoResolutionWarning();
        return;
    }
    if (!acquire()) return;
    struct Release {
        bool (*release)();
        ~Release() { release(); }
    } released{release};
    Form form(*module(), context, parent ? parent : QApplication::activeWindow());
    struct Global {
        Form*& global;
        explicit Global(Form*& g, Form* f) : global(g) { global = f; }
        ~Global() { global = nullptr; }
    } shown(global, &form);
    form.FormShow();
    cursor.restore();
    form.exec();
}

}  // namespace tarvo::analysis
