#pragma once
// "Słownik WPF": the forecast items in their order with the edit band and the formula band
// (one formula at a time, chosen by the selector). Inserting opens a numbered child of the current
// item below its last descendant.

#include "multiyear/dictionary/dtmSlownikWPF.h"
#include "platform/ui/GuardedDialog.h"

#include <memory>

class QComboBox;
class QPushButton;

namespace tarvo::ui {
class DataGrid;
class DBMemo;
class DBLineEdit;
class NavigatorBar;
}  // namespace tarvo::ui

namespace tarvo::multiyear {

class TfrmSlownikWPF : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmSlownikWPF(core::TdtmMain& main, QWidget* parent = nullptr);
    ~TfrmSlownikWPF() override;

    TdtmSlownikWPF& Module() { return *dm_; }

    ui::DataGrid* grid = nullptr;
    ui::NavigatorBar* nav = nullptr;
    QComboBox* cbSQL = nullptr;      // "SQL ", "SQL JST ", "SQL Tarvo"
    ui::DBMemo* memSQL = nullptr;
    ui::DBMemo* memUwagi = nullptr;
    QPushButton* btnZamknij = nullptr;

protected:
    bool CanClose(int result) override;

private:
    void formulaChosen(int index);
    void rowChanged();

    std::unique_ptr<TdtmSlownikWPF> dm_;
    std::vector<ui::DBLineEdit*> identity_;
};

// Shows the window modally over the main data module; a database failure is shown.
void ShowSlownikWPF(core::TdtmMain& main, QWidget* parent);

}  // namespace tarvo::multiyear
