#pragma once
// The financing sources window ("Źródła / kierunki finansowania"): sources, directions or income
// sources of the module's qryZrFin as "Pokaż:" chooses (the window's own record filter, gone
// when it closes), and the financing-source types on their own page.

#include "platform/data/MemTable.h"

#include "platform/data/DataSet.h"
#include "platform/ui/GuardedDialog.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

namespace tarvo::core {
class TRights;
}

namespace tarvo::ui {
class DataGrid;
class DBLineEdit;
class NavigatorBar;
}

namespace tarvo::dictionaries {

class TdtmSlwB;

class TfrmZrFin : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmZrFin(TdtmSlwB& dm, core::TRights* rights, QWidget* parent = nullptr);
    ~TfrmZrFin() override;

    // "Pokaż:": 0 "źródła" (Z), 1 "kierunki" (K), 2 "źr. doch." (D).
    void ShowFlow(int choice);

    QTabWidget* PageControl = nullptr;
    QWidget* tsZrodla = nullptr;
    QWidget* tsTypy = nullptr;
    QButtonGroup* rgPokaz = nullptr;
    ui::DataGrid* gridZrFin = nullptr;
    ui::NavigatorBar* navZrFin = nullptr;
    QWidget* pnlZrFin = nullptr;     // code, short name, full name and description
    ui::DBLineEdit* edKod = nullptr;
    ui::DataGrid* gridTypy = nullptr;
    ui::NavigatorBar* navTypy = nullptr;
    QWidget* pnlTypy = nullptr;
    QLabel* lblPrzypisany = nullptr;
    QPushButton* btnZamknij = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool CanClose(int result) override;

private:
    QWidget* buildSourcesPage();
    QWidget* buildTypesPage();
    void typeMoved();
    void pageChanged();

    TdtmSlwB& dm_;
    core::TRights* rights_;
    data::MemTable memPochodzenie_{QStringLiteral("memPochodzenie")};
    data::ReadOnlyHold readOnly_;  // both dictionaries, without the right to write them
    bool shown_ = false;
};

void ShowZrFin(QWidget* parent = nullptr);

}  // namespace tarvo::dictionaries
