#pragma once
// "frmLimityWPF": the limits of the following years under the current forecast resolution, on four
// pages that nest: budget units, the WPF types of the selected unit, the unit's tasks of the
// selected type (or, for the type "umowy", its contracts). Each page lists its entities above and
// the selected entity's limits per year below; with the resolution open "Dodaj", "Edytuj" and
// "Usuń" work on the limits through the page's editing panel. While a panel is open the grids
// wait and no other page can be chosen.

#include "multiyear/limits/dtmLimityWPF.h"
#include "platform/ui/GuardedDialog.h"

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tarvo::ui {
class DataGrid;
}

namespace tarvo::multiyear {

class TfrmLimityWPF : public ui::GuardedDialog {
    Q_OBJECT
public:
    // The data module must be held (AcquireInstance) while the window lives.
    explicit TfrmLimityWPF(TdtmLimityWPF& dm, QWidget* parent = nullptr);
    ~TfrmLimityWPF() override;

    struct TPage {
        TLimitLevel level = TLimitLevel::Unit;
        QWidget* tab = nullptr;
        ui::DataGrid* entities = nullptr;
        ui::DataGrid* limits = nullptr;
        QPushButton* btnDodaj = nullptr;
        QPushButton* btnEdytuj = nullptr;
        QPushButton* btnUsun = nullptr;
        QWidget* pnlEdycja = nullptr;
        QLabel* lblTryb = nullptr;  // "Nowy limit" / "Zmiana limitu"
        QLineEdit* edRok = nullptr;
        QLineEdit* edPlan = nullptr;
        QLineEdit* edZw = nullptr;
        QLineEdit* edZm = nullptr;
        QLineEdit* edPo = nullptr;
        QPushButton* btnZapisz = nullptr;
        QPushButton* btnAnuluj = nullptr;
        bool editing = false;
        bool isNew = false;
        int editedRow = -1;  // the limit row being changed
    };

    QTabWidget* pgLimity = nullptr;
    std::array<TPage, 4> pages;  // units, types, tasks, contracts
    QPushButton* btnZamknij = nullptr;

    TPage& Page(TLimitLevel level) { return pages[size_t(level)]; }
    TdtmLimityWPF& Module() { return dm_; }

    void UpdateUnitButtons() { updateButtons(TLimitLevel::Unit); }
    void UpdateTypeButtons() { updateButtons(TLimitLevel::Type); }
    void UpdateTaskButtons() { updateButtons(TLimitLevel::Task); }
    void UpdateContractButtons() { updateButtons(TLimitLevel::Contract); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // An edit ends by "Zapisz" or "Anuluj": the window does not close over it.
    bool CanClose(int result) override;

private:
    void buildPage(TLimitLevel level, const QString& caption, const char* suffix);
    void updateButtons(TLimitLevel level);
    void updateAllButtons();
    void unitChosen();
    void typeChosen();
    void startEdit(TLimitLevel level, bool isNew);
    void endEdit(TLimitLevel level);
    void cancelEdit(TLimitLevel level);
    void save(TLimitLevel level);
    void remove(TLimitLevel level);
    TPage* pageOfEditor(QObject* editor, TLimitEditor* which);

    TdtmLimityWPF& dm_;
};

// Opens the window over the current forecast resolution (hourglass, wait window while the data
// module opens) and shows it modally; the module is released when it closes.
void ShowLimityWPF(QWidget* parent = nullptr);

}  // namespace tarvo::multiyear
