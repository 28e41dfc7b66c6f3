#pragma once
// "Historia zmian": the changes of the filtered plan positions resolution by resolution, grouped
// by the ticked levels, with their total, a copy to the clipboard and a print. The window binds
// widgets to TdtmHistP and forwards; its statements live in HistPSql.

#include "analysis/history/dtmHistP.h"
#include "platform/ui/GuardedDialog.h"

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;

namespace tarvo::report {
class Report;
}
namespace tarvo::ui {
class CollapsibleBand;
class DataGrid;
}

namespace tarvo::analysis {

class TFilterPanelWidget;

struct THistPWindowContext {
    QString frmPath;                   // the report folder
    bool serviceMode = false;
    std::function<QDate()> today;      // unset: the system date
    // Shows the prepared print: the preview, or the designer after the footer's clicks.
    std::function<void(report::Report&, bool designer, QWidget* parent)> show;
};

class TfrmHistP : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmHistP(TdtmHistP& dm, THistPWindowContext context, QWidget* parent = nullptr);
    ~TfrmHistP() override;

    TdtmHistP& Module() { return dm_; }

    // FormShow: the flow read, the flow dictionaries opened, the pairs set; the grid stays empty.
    void FormShow();
    void btnFiltrujClick();
    void sbtnCopyClick();
    void sbtnDrukujClick();
    void sbtnUstawWydrukClick();
    void pnlFooterClick();
    void Label1Click();  // "Paragraf"
    void Label2Click();  // "Nr uchwały"
    void Label6Click();  // "Data uchwały"
    void cbxZFClick();
    void Button1Click();  // the service panel's "pokaż"

    // The levels, order and "Plan budżetu" as ticked now.
    THistOptions Options() const;
    THistPPrintOptions PrintOptions() const;
    // Prepares the print as "Drukuj" does, without showing it; false before "Filtruj".
    bool PrepareReport(report::Report& report, const QDate& printDate);
    // Colours and enables the level columns and memos, and shows the total.
    void ApplyLevelColumns();

    QLineEdit* edNrU = nullptr;
    QLineEdit* edDataU = nullptr;
    QLineEdit* edStatus = nullptr;
    QLineEdit* edWersja = nullptr;
    TFilterPanelWidget* Panel = nullptr;
    QRadioButton* rbProjAuto = nullptr;
    QRadioButton* rbUchBudzet = nullptr;
    ui::DataGrid* DBGrid1 = nullptr;
    std::array<QCheckBox*, hlCount> levels{};  // cbxGrPar, cbxParagraf, cbxUchwala, cbxDzial, cbxRozdzial, cbxZadanie, cbxJB, cbxZF
    QRadioButton* rbParFirst = nullptr;
    QRadioButton* rbDziFirst = nullptr;
    QLabel* lblSPlan = nullptr;
    QPlainTextEdit* dbmNZZ = nullptr;
    QPlainTextEdit* dbmNZF = nullptr;
    QPlainTextEdit* dbmNGP = nullptr;
    QPushButton* sbtnCopy = nullptr;
    QPushButton* sbtnDrukuj = nullptr;
    QToolButton* sbtnUstawWydruk = nullptr;
    QPushButton* btnZamknij = nullptr;
    QLabel* pnlFooter = nullptr;
    QWidget* pnlUstDruk = nullptr;
    QCheckBox* cbxDW = nullptr;
    QCheckBox* cbxNS = nullptr;
    QComboBox* cbxRC = nullptr;
    QCheckBox* cbxKG = nullptr;
    QPlainTextEdit* memTeksNag = nullptr;
    ui::CollapsibleBand* scrlMaxSQL = nullptr;
    QComboBox* cbSql = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* lblSqlState = nullptr;
    QPlainTextEdit* memSql = nullptr;

    // The sort directions ("Asc"/"Desc") of the paragraph, the resolution date and its number.
    QString ParDir = QStringLiteral("Asc"), DateDir = QStringLiteral("Asc"), NumDir = QStringLiteral("Asc");
    // Clicks on the footer since the last print.
    int FooterClicks = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMemos();
    void sortHistory();
    QString statusText() const;

    TdtmHistP& dm_;
    THistPWindowContext context_;
    bool sorted_ = false;
};

// The window while it is open, else nullptr.
TfrmHistP* frmHistP();
// "Historia zmian": refused with "Brak uchwały." without a current resolution; a module that
// cannot be acquired leaves the window closed.
void ShowHistP(const THistPWindowContext& context, QWidget* parent = nullptr);

}  // namespace tarvo::analysis
