#pragma once
// "Historia zmian": the changes of the filtered plan positions resolution by resolution, grouped
// by the ticked levels, with their total, a copy to the clipboard and a print. The window binds
// widgets to TdtmHistP and forwards; its statements live in HistPSql.

#include "analysis/frame/AnalysisWindow.h"
#include "analysis/history/dtmHistP.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QWidget;

namespace tarvo::report {
class Report;
}
namespace tarvo::ui {
class DataGrid;
}

namespace tarvo::analysis {

using THistPWindowContext = TAnalysisWindowContext;

class TfrmHistP : public TAnalysisWindow {
    Q_OBJECT
public:
    TfrmHistP(TdtmHistP& dm, THistPWindowContext context, QWidget* parent = nullptr);
    ~TfrmHistP() override;

    TdtmHistP& Module() { return dm_; }

    // FormShow: the flow read, the flow dictionaries opened, the pairs set; the grid stays empty.
    void FormShow();
    void btnFiltrujClick();
    void sbtnCopyClick() override;
    void sbtnDrukujClick() override;
    void sbtnUstawWydrukClick() override;
    void Label1Click();  // "Paragraf"
    void Label2Click();  // "Nr uchwały"
    void Label6Click();  // "Data uchwały"
    void cbxZFClick();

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
    QRadioButton* rbProjAuto = nullptr;
    QRadioButton* rbUchBudzet = nullptr;
    ui::DataGrid* DBGrid1 = nullptr;
    std::array<QCheckBox*, hlCount> levels{};  // cbxGrPar, cbxParagraf, cbxUchwala, cbxDzial, cbxRozdzial, cbxZadanie, cbxJB, cbxZF
    QRadioButton* rbParFirst = nullptr;
    QRadioButton* rbDziFirst = nullptr;
    QLabel* lblSPlan = nullptr;
    QWidget* pnlUstDruk = nullptr;
    QCheckBox* cbxDW = nullptr;
    QCheckBox* cbxNS = nullptr;
    QComboBox* cbxRC = nullptr;
    QCheckBox* cbxKG = nullptr;
    QPlainTextEdit* memTeksNag = nullptr;

    // The sort directions ("Asc"/"Desc") of the paragraph, the resolution date and its number.
    QString ParDir = QStringLiteral("Asc"), DateDir = QStringLiteral("Asc"), NumDir = QStringLiteral("Asc");

private:
    void sortHistory();
    QString statusText() const;

    TdtmHistP& dm_;
    bool sorted_ = false;
};

// The window while it is open, else nullptr.
TfrmHistP* frmHistP();
// "Historia zmian": refused with "Brak uchwały." without a current resolution; a module that
// cannot be acquired leaves the window closed.
void ShowHistP(const THistPWindowContext& context, QWidget* parent = nullptr);

}  // namespace tarvo::analysis
