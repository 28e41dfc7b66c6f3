/*
 * Declares a modal dialog over a data module that the caller supplies and that must outlive the
 * window. At most one rights edit can be recorded at a time, as a single kind value covers the
 * user, unit, profile and group cases. The widgets and button handlers are public, so code outside
 * the class can reach the controls and run the same steps as the buttons.
 */
#pragma once
// The operators window ("Użytkownicy programu"): accounts, their profiles and rights, the rights
// profiles and the catalogue of functions. The logic lives in TdtmUzytkownicy.

#include "core/admin/Uzytkownicy.h"

#include "platform/data/DataSet.h"
#include "platform/ui/GuardedDialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tarvo::ui {
class DataGrid;
class DBMemo;
}

namespace tarvo::core {

class TfrmUzytkownicy : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmUzytkownicy(TdtmUzytkownicy& dm, QWidget* parent = nullptr);
    ~TfrmUzytkownicy() override;

    // The three rights grids each have these buttons.
    struct TRightsButtons {
        // These pointers are plain references to widgets: copying the struct copies the pointers,
        // and it deletes nothing. Null means the button has not been built.
        QWidget* panel = nullptr;
        QPushButton* save = nullptr;     // "Zapisz zmiany"
        QPushButton* discard = nullptr;  // "Porzuć zmiany"
        QPushButton* edit = nullptr;     // "Edytuj uprawnienia"
    };
    // The kinds exclude each other, since the window stores one value. None is the starting state
    // and means that no edit is open.
    enum class TEditKind { None, User, Units, Profile, Group };

    // The widget pointers from here on have no initialisers, unlike those in TRightsButtons, so
    // nothing may read them before construction has set them.
    QTabWidget* PageControl;
    QTabWidget* UserPages;
    QTabWidget* RightsPages;
    QLineEdit* DBFind;
    ui::DataGrid* GridU;
    // Valid indexes are 0 to 4; code that loops over the filters must keep to this size.
    QCheckBox* cbFilter[5];
    QPushButton* btnNew;
    QPushButton* btnPost;
    QPushButton* btnHaslo;
    QPushButton* btnPrint;
    QPushButton* btnSend;
    QGroupBox* pnlDelete;
    QLineEdit* edNote;
    QPushButton* BtDeleteUser;
    QPushButton* BtBlockUser;
    QPushButton* BtCancelB;
    QComboBox* cbState;
    ui::DataGrid* GridHist;
    QComboBox* cbGroup;
    QPushButton* BitBtnAcceptGrp;
    QPushButton* BitBtnCancelGrp;
    QPushButton* BitBtnClearGrp;
    QPushButton* BitBtnEditGrp;
    ui::DataGrid* GridMenuRights;
    QLabel* lblUwagiD;
    TRightsButtons UserRights, UnitRights, GroupRights;
    ui::DataGrid* GridJBRights;
    ui::DataGrid* GridJBTyp;
    QPushButton* BtSelectNone;
    QPushButton* BtSelectRead;
    QPushButton* BtSelectRW;
    QPushButton* BtSetSelection;
    ui::DataGrid* GridGrp;
    QPushButton* btnNewGrp;
    QPushButton* btnPostGrp;
    QPushButton* btnDeleteGrp;
    ui::DataGrid* GridGrpRights;
    ui::DataGrid* GridMenu;
    ui::DBMemo* memUwagi;
    QPushButton* btnClose;

    TEditKind Editing() const { return editing_; }
    void BeginRightsEdit(TEditKind kind);
    void EndRightsEdit();
    void UpdateUnitTab();
    void RefreshAccountState();

    // Handlers, as the buttons call them.
    void BtnEditUserRightsClick(TEditKind kind);
    void BtnSaveUserRightsClick();
    void BtnDiscardUserRightsClick();
    void BitBtnEditGrpClick();
    void BitBtnAcceptGrpClick();
    void BitBtnCancelGrpClick();
    void BitBtnClearGrpClick();
    void BtDeleteUserClick();
    void BtBlockUserClick();
    void btnHasloClick();
    void btnPrintClick();
    void btnSendClick();

protected:
    bool CanClose(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void buildUsersPage();
    void buildRightsPage();
    void buildGroupsPage();
    void buildMenuPage();
    TRightsButtons rightsButtons(QWidget* parent, TEditKind kind);
    void PageControlChanging(QTabWidget* tabs, int index);
    void TabUserRightsShow();
    void fillGroupCombo();
    void styleRightsGrid(ui::DataGrid* grid, bool shadeUnitGrouping);

    // Held by reference and not owned, so it cannot be swapped for another module during the
    // window's life.
    TdtmUzytkownicy& dm_;
    // A member rather than a local, because an edit spans many events between its start and its
    // end.
    data::ReadOnlyHold profilesHold_;  // the profile list during an edit
    TEditKind editing_ = TEditKind::None;
    int lockedPage_ = 0, lockedRightsPage_ = 0;
    int rememberedUser_ = 0, rememberedGroup_ = 0;
};

// Creates the module and the window, shows it modally and frees both.
void ShowUzytkownicy(const TUzytkownicyContext& ctx, QWidget* parent = nullptr);

}  // namespace tarvo::core
