#pragma once
// The structural-funds dictionary window "Fundusze strukturalne": the tree of items with their
// voivodeships, the level names and the categories of intervention, each on its tab over the
// module's datasets. Level 5 of S_UE enables the editors; below it they are disabled and the
// editing navigators and "Usuń" hidden. The window binds the module's answers: what a root or an
// item with children or EU projects may do, the row colours, the last modification.

#include "platform/data/DataSet.h"
#include "platform/ui/GuardedDialog.h"

#include <functional>

class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

namespace tarvo::core {
class TCommandRegistry;
class TdtmMain;
class TRights;
}  // namespace tarvo::core

namespace tarvo::ui {
class DataGrid;
class DBDateEdit;
class DBLineEdit;
class DBLookupCombo;
class DBMemo;
class NavigatorBar;
}  // namespace tarvo::ui

namespace tarvo::multiyear {

class TdtmFundStrukt;

class TfrmFundStrukt : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmFundStrukt(TdtmFundStrukt& dm, core::TRights* rights, QWidget* parent = nullptr);
    ~TfrmFundStrukt() override;

    TdtmFundStrukt& Module() const { return dm_; }

    QTabWidget* PageControl = nullptr;
    QWidget* tsKlasUE = nullptr;
    QWidget* tsPoziomy = nullptr;
    QWidget* tsKategorie = nullptr;

    ui::DataGrid* gridKlasUE = nullptr;
    ui::NavigatorBar* navKlasUE = nullptr;
    ui::NavigatorBar* navKlasUEEdit = nullptr;
    ui::DBLineEdit* edKod = nullptr;
    ui::DBLineEdit* edNazwa = nullptr;
    QLabel* lblParent = nullptr;
    ui::DBLookupCombo* cbParent = nullptr;
    ui::DataGrid* GridKlasUEWoj = nullptr;
    QPushButton* BtApplyWojToChildren = nullptr;
    ui::DBLookupCombo* cbPoziom = nullptr;
    ui::DBDateEdit* edDataOd = nullptr;
    ui::DBDateEdit* edDataDo = nullptr;
    ui::DBMemo* edOpis = nullptr;
    QPushButton* btnUsunKlasUE = nullptr;
    QLabel* lblKlasUEUzyta = nullptr;
    QLabel* lblLastModify = nullptr;

    ui::DataGrid* gridPoziomy = nullptr;
    ui::NavigatorBar* navPoziomy = nullptr;
    ui::NavigatorBar* navPoziomyEdit = nullptr;
    ui::DBLineEdit* edPozKod = nullptr;
    ui::DBLineEdit* edPozNazwa = nullptr;
    QPushButton* btnUsunPoziom = nullptr;
    QLabel* lblPoziomUzyty = nullptr;

    ui::DataGrid* gridKategorie = nullptr;
    ui::NavigatorBar* navKategorie = nullptr;
    ui::NavigatorBar* navKategorieEdit = nullptr;
    ui::DBLineEdit* edKatKod = nullptr;
    ui::DBLineEdit* edKatNazwa = nullptr;
    ui::DBMemo* edKatOpis = nullptr;
    ui::DBDateEdit* edKatDataOd = nullptr;
    ui::DBDateEdit* edKatDataDo = nullptr;
    QPushButton* btnUsunKategoria = nullptr;
    QLabel* lblKategoriaUzyta = nullptr;

    QPushButton* btnZamknij = nullptr;

    bool Writable() const { return writable_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // What is being typed is posted; a refused post keeps the window open with the row in edit.
    bool CanClose(int result) override;

private:
    QWidget* buildTreeTab();
    QWidget* buildLevelsTab();
    QWidget* buildCategoriesTab();
    void applyItemState();
    void applyLevelState();
    void applyCategoryState();
    void tabChanged(int index);
    void deleteItem();
    void deleteLevel();
    void deleteCategory();
    void sizeColumns();

    TdtmFundStrukt& dm_;
    core::TRights* rights_;
    bool writable_ = false;
    data::ReadOnlyHold readOnly_;  // the three dictionaries, without the right to write them
    bool shown_ = false;
};

// What the opener needs of the program.
struct TFundStruktContext {
    std::function<core::TdtmMain*()> main;
    std::function<core::TRights*()> rights;
};

// Creates the module and the window under the hourglass, shows the window modally and frees
// both, also when showing fails. A module that cannot open shows its failure and nothing more.
void ShowFundStrukt(const TFundStruktContext& context, QWidget* parent = nullptr);
void RegisterFundStrukt(core::TCommandRegistry& registry, TFundStruktContext context);

}  // namespace tarvo::multiyear
