#pragma once
// "Słownik WPF": the forecast items in their order (top-level items bold, items that cannot be
// deleted on grey) with the edit band, the remarks band and the formula band (one formula at a
// time, chosen by the selector), each band with its own post and cancel. Inserting opens a numbered child of the current item below its last descendant;
// choosing another parent numbers the item under it. A standard item's identity is locked and its
// kind list also offers "Wyliczana".

#include "multiyear/dictionary/dtmSlownikWPF.h"
#include "platform/data/MemTable.h"
#include "platform/ui/GuardedDialog.h"

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

namespace tarvo::ui {
class DataGrid;
class DBLookupCombo;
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
    QWidget* pnlIdentity = nullptr;        // "Id" to "Nazwa": locked for a standard item
    ui::DBLookupCombo* cbParent = nullptr; // "Rodzic": the items that can be parents, and 0
    ui::DBLookupCombo* cbSuma = nullptr;   // the item's kind
    ui::DBLookupCombo* cbDrukuj = nullptr; // "Tak", "Nie"
    QLabel* lblVeralg = nullptr;           // "Wersja algorytmu", shown only for a version above 0
    ui::DBLineEdit* edVeralg = nullptr;
    ui::NavigatorBar* nav = nullptr;
    QComboBox* cbSQL = nullptr;      // "SQL ", "SQL JST ", "SQL Tarvo"
    ui::DBMemo* memSQL = nullptr;
    ui::DBMemo* memUwagi = nullptr;
    ui::NavigatorBar* navUwagi = nullptr;  // post and cancel of the remarks
    ui::NavigatorBar* navSQL = nullptr;    // post and cancel of the formulas
    QPushButton* btnZamknij = nullptr;

protected:
    bool CanClose(int result) override;

private:
    void formulaChosen(int index);
    void rowChanged();

    std::unique_ptr<TdtmSlownikWPF> dm_;
    data::MemTable memRodzaje_{QStringLiteral("memRodzaje")};  // the kinds; "Wyliczana" only while offered
    data::MemTable memTakNie_{QStringLiteral("memTakNie")};
    bool offerComputed_ = true;
};

// Shows the window modally over the main data module; a database failure is shown.
void ShowSlownikWPF(core::TdtmMain& main, QWidget* parent);

}  // namespace tarvo::multiyear
