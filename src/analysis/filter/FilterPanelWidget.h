#pragma once
// The filter panel as the user sees it: the flow buttons with "Filtruj", the band "Filtry" with
// the seven tabs of chosen codes and the band "Dodatkowe filtry" with the budget part, the five
// check lists and the task parameters. Only one band is open at a time; both start closed. The
// widget shows and edits a TFilterPanel; the host re-reads its dictionaries when told.

#include "analysis/filter/FilterPanel.h"

#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QBoxLayout;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace tarvo::data {
class DataSet;
}
namespace tarvo::ui {
class CollapsibleBand;
}

namespace tarvo::analysis {

// The choosers' dictionaries and what the host does when the flow or budget part changes.
struct TFilterSources {
    // Per code list (TCodeList order): the dataset, its code field and its name field.
    std::array<data::DataSet*, clCount> dictionaries{};
    std::array<const char*, clCount> codeFields{};
    std::function<void()> flowChanged;        // the flow dictionaries re-read (and the check lists)
    std::function<void()> budgetPartChanged;  // the task dictionaries re-filtered
};

class TFilterPanelWidget : public QWidget {
    Q_OBJECT
public:
    TFilterPanelWidget(TFilterPanel& panel, TFilterSources sources, QWidget* parent = nullptr);

    // Fills every widget from the panel (after the dictionaries were read, after a filtering).
    void SyncFromPanel();
    // The host's financing-source level: the source tab's chooser, button and grid follow it.
    void SetSourceLevel(bool on);
    // A box of the band "Dodatkowe filtry" where the host puts its own choices.
    QWidget* HostBox() const { return hostBox_; }

    // The flow letter of the checked flow button.
    QString ReadFlowLetter() const;
    // Handlers as the user reaches them.
    void rbPrzeplywClick();
    void rbCBClick();
    void ChooserActivated(TCodeList list, int index);
    void RemoveClick(TCodeList list);
    void PairClick(TCheckList list, bool wybrane);

    std::array<QRadioButton*, 5> rbFlow{};  // rbDochody, rbWydatki, rbPrzychody, rbRozchody, rbStanS
    QPushButton* Button4 = nullptr;         // "Filtruj"
    ui::CollapsibleBand* JvScrollMaxBand1 = nullptr;  // "Filtry"
    ui::CollapsibleBand* JvScrollMaxBand2 = nullptr;  // "Dodatkowe filtry"
    QTabWidget* PageControl2 = nullptr;
    std::array<QComboBox*, clCount> choosers{};     // lcDzial, lcRozdzial, lcParagraf1, lcParagraf2, lcZadanie, lcJB, lcZF
    std::array<QPushButton*, clCount> removers{};   // btnUsunDzial ...
    std::array<QTableWidget*, clCount> grids{};     // dbgDzial ...
    QTabWidget* PageControl3 = nullptr;
    std::array<QListWidget*, ckCount> checkLists{};        // cbxlZN, cbxlTJ, cbxlGP, cbxlGZ, cbxlRZ
    std::array<QRadioButton*, ckCount> rbWszystkie{};      // rbZNWsz ...
    std::array<QRadioButton*, ckCount> rbWybrane{};        // rbZNWy ...
    QRadioButton* rbCBRazem = nullptr;
    QRadioButton* rbCBGmina = nullptr;
    QRadioButton* rbCBPowiat = nullptr;
    QCheckBox* chBiez = nullptr;
    QCheckBox* chMaj = nullptr;
    QCheckBox* chWPI = nullptr;
    QCheckBox* chUE = nullptr;

    // Called when the focus should go to the result grid (a tab change of "Filtry").
    std::function<void()> focusResult;

private:
    void fillChooser(TCodeList list);
    void fillGrid(TCodeList list, const QString& current = {});
    void fillCheckList(TCheckList list);
    void readOptions();

    TFilterPanel& panel_;
    TFilterSources sources_;
    QWidget* hostBox_ = nullptr;
    bool syncing_ = false;
};

// The band above the analysis windows: the resolution's number and date, the organ version's
// status and number, read-only, in a row added to `layout`. `names` are the editors' object names.
struct TResolutionHeader {
    QLineEdit* nrU = nullptr;
    QLineEdit* dataU = nullptr;
    QLineEdit* status = nullptr;
    QLineEdit* wersja = nullptr;
};
TResolutionHeader AddResolutionHeader(QWidget* owner, QBoxLayout* layout, const std::array<const char*, 4>& names);

}  // namespace tarvo::analysis
