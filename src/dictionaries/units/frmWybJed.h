#pragma once
// The units window: the units dictionary ("Słownik jednostek") and the unit picker ("Wybierz
// jednostkę ..."). It binds the module's unit list, unit types and the local government's row;
// the rules of units live in the module. ShowWybJed is the picker as a function.

#include "core/signin/Rights.h"
#include "platform/data/MemTable.h"

#include "platform/ui/GuardedDialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace tarvo::ui {
class CollapsibleBand;
class DataGrid;
class DBLineEdit;
class LocateEdit;
class NavigatorBar;
}

namespace tarvo::dictionaries {

class TdtmSlwB;

class TfrmWybJed : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmWybJed(TdtmSlwB& dm, core::TRights* rights, QWidget* parent = nullptr);
    ~TfrmWybJed() override;

    // flag != 0: the dictionary; 0: the picker.
    void Prepare(int flag);
    bool PickerMode() const { return picker_; }
    // ID_JB of the current unit (0 when none).
    int CurrentUnitId() const;
    // The unit current when the window closed.
    int ResultId = 0;

    QTabWidget* PageControl = nullptr;
    QWidget* tsJednostki = nullptr;
    QWidget* tsOpis = nullptr;
    QWidget* tsTypy = nullptr;
    ui::DataGrid* gridJB = nullptr;
    ui::DataGrid* gridTypy = nullptr;
    ui::LocateEdit* edLocateName = nullptr;
    ui::LocateEdit* edLocateID = nullptr;
    QPushButton* edPrzypiszKody = nullptr;
    QLabel* lblJst = nullptr;
    ui::CollapsibleBand* bandZadStd = nullptr;
    ui::CollapsibleBand* bandAdres = nullptr;
    ui::DBLineEdit* edKod = nullptr;
    QWidget* pnlOpis = nullptr;   // every unit field of the description page
    QWidget* pnlTypy = nullptr;   // the four unit-type fields
    ui::NavigatorBar* navJB = nullptr;
    QWidget* pnlBottom = nullptr;
    QPushButton* btnYes = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnGenStd = nullptr;
    QPushButton* Button1 = nullptr;  // "Kasuj"

    // The band "Zadania standardowe": the statutory groups to generate, the kinds and the name
    // supplements of a city with county rights.
    data::MemTable memZadS;
    ui::DataGrid* gridZadS = nullptr;
    QCheckBox* cbZadBiezace = nullptr;
    QCheckBox* cbZadMajatkowe = nullptr;
    QGroupBox* gbUzupelnienie = nullptr;
    QLineEdit* edZadS_G = nullptr;
    QLineEdit* edZadS_P = nullptr;
    QPushButton* btnZapiszStd = nullptr;
    // Ticks or unticks a group of the band's list.
    void ToggleStdGroup(int row);
    // "Generuj zadania standardowe" for the current unit and "Zapisz ustawienia"; either collapses
    // the band.
    void GenerateStdClick();
    void SaveStdClick();

    // Rights the window applies (read on show).
    bool UnitsWritable() const { return unitsWritable_; }
    bool TypesWritable() const { return typesWritable_; }

    // "Kasuj": asks, then runs the full delete of the current unit.
    void Button1Click();
    // A double click on the bottom panel; the third shows "Kasuj".
    void BottomPanelDoubleClicked();

protected:
    void showEvent(QShowEvent* event) override;
    bool CanClose(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildListPage();
    QWidget* buildDescriptionPage();
    QWidget* buildTypesPage();
    void FormShow();
    void pageChanged(int index);
    void gridDoubleClicked();
    void showLocalGovernment();
    void buildStdBand();
    void loadStdBand();

    TdtmSlwB& dm_;
    core::TRights* rights_;
    bool picker_ = false;
    bool shown_ = false;
    bool openedJB_ = false;
    bool unitsWritable_ = false;
    bool typesWritable_ = false;
    int bottomClicks_ = 0;
    QString typJst_;
};

// Opens the window modally, holding the module meanwhile; the ID_JB current when it closed with
// Yes, else 0 (also when the module cannot be held).
int ShowWybJed(int flag, QWidget* parent = nullptr);

}  // namespace tarvo::dictionaries
