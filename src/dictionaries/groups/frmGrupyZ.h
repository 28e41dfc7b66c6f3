#pragma once
// The task groups window ("Grupy zadań"): statutory and own groups of one flow, and on the page
// "Zadania" the member tasks of the current group with their dated memberships next to the tasks
// that may join it. The window binds the module's datasets; its logic is TGrupyZ (GrupyZ.h).

#include "core/signin/Rights.h"
#include "dictionaries/groups/GrupyZ.h"

#include "platform/ui/GuardedDialog.h"
#include <QTimer>
#include <memory>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tarvo::core {
class TCommandRegistry;
}

namespace tarvo::ui {
class DateEdit;
class DataGrid;
class DBDateEdit;
class DBLineEdit;
class DBMemo;
class NavigatorBar;
}

namespace tarvo::dictionaries {

class TdtmSlwB;

// What the opener knows: the versioning switch, the budget year, the current resolution's date.
struct TGrupyZOptions {
    bool versioning = false;
    int rokb = 0;
    QDate resolutionDate;
};

class TfrmGrupyZ : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmGrupyZ(TdtmSlwB& dm, core::TRights* rights, const TGrupyZOptions& options, QWidget* parent = nullptr);
    ~TfrmGrupyZ() override;

    TGrupyZ& Logic() { return *logic_; }
    bool CanWrite() const { return canWrite_; }

    QButtonGroup* rgPrzeplyw = nullptr;  // 0 "Dochody", 1 "Wydatki"
    QGroupBox* gbRodzaj = nullptr;
    QButtonGroup* rgRodzaj = nullptr;    // 0 "Grupy własne", 1 "Grupy na podst. Ustawy o f.p."
    QButtonGroup* rgPokaz = nullptr;     // 0 "wszystkie", 1 "tylko dla roku budżetowego"
    QGroupBox* gbPokaz = nullptr;
    QLineEdit* edRok = nullptr;
    QTabWidget* PageControl = nullptr;
    ui::DataGrid* gridGrupy = nullptr;
    ui::NavigatorBar* navGrupy = nullptr;
    ui::DBLineEdit* edKod = nullptr;
    ui::DBLineEdit* edNazwa = nullptr;
    ui::DBLineEdit* edKod0 = nullptr;
    ui::DBDateEdit* edDataOd = nullptr;
    ui::DBDateEdit* edDataDo = nullptr;
    ui::DBMemo* edUwagi = nullptr;
    ui::DataGrid* gridKandydaci = nullptr;
    ui::DataGrid* gridCzlonkowie = nullptr;
    ui::DBDateEdit* edCzlonekOd = nullptr;
    ui::DBDateEdit* edCzlonekDo = nullptr;
    QPushButton* btnDodaj = nullptr;
    QPushButton* btnUsun = nullptr;
    QGroupBox* gbHistoria = nullptr;
    QButtonGroup* rgHistoria = nullptr;  // 0 "Na dzień uchwały", 1 "Na wybrany dzień"
    QButtonGroup* rgAktualne = nullptr;  // 0 "Aktualne", 1 "Wszystkie"
    ui::DateEdit* edDataHist = nullptr;
    QPushButton* btnZamknij = nullptr;

    // The letters and digits typed in a task list so far, and the timer that looks them up.
    const QString& SearchKeys() const { return searchKeys_; }
    QTimer SearchTimer;
    void SearchTimerFired();

protected:
    void showEvent(QShowEvent* event) override;
    bool CanClose(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildGroupsPage();
    QWidget* buildTasksPage();
    void FormShow();
    void flowClicked(int id);
    void pageChanged(int index);
    void historyChanged();
    void showKod0();
    void yearEditLeft();

    TdtmSlwB& dm_;
    core::TRights* rights_;
    TGrupyZOptions options_;
    std::unique_ptr<TGrupyZ> logic_;
    bool canWrite_ = false;
    bool shown_ = false;
    bool checkingYear_ = false;
    QString searchKeys_;
    ui::DataGrid* searchGrid_ = nullptr;
};

// The opening routine of the main-menu command MMb_grz: holds the dictionaries module, shows the
// window modally and frees both.
void ShowGrupyZ(QWidget* parent = nullptr);

}  // namespace tarvo::dictionaries
