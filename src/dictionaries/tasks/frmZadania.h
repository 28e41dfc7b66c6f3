#pragma once
// The task window: the task dictionary (mode 0, mode 5 after "Nowa wersja") and the editor of
// one task proposal of a unit plan (modes 1 to 4). The register's rules run in the module; the
// window hands them its choices (TZadaniaChoices) while it is open and builds its lists through
// the bound statements of ZadaniaRules.h. ShowZadania is the window as a function.

#include "dictionaries/tasks/ZadaniaControls.h"
#include "dictionaries/tasks/ZadaniaRules.h"

#include <QDate>
#include "platform/ui/GuardedDialog.h"
#include <QList>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace tarvo::core {
class TCommandRegistry;
class TdtmMain;
}
namespace tarvo::ui {
class DateEdit;
class DataGrid;
class DBCheckBox;
class DBDateEdit;
class DBLineEdit;
class DBLookupCombo;
class DBNumberEdit;
class DBRichEdit;
class NavigatorBar;
}

namespace tarvo::dictionaries {

class TdtmSlwB;
class TReplacedStatement;

// What the opener knows of the settings: task versioning (`WnZad`) and whether contracts are
// taken from the commitments (`PobUmZZaa`).
struct TZadaniaOptions {
    bool versioning = false;
    QDate today = QDate::currentDate();
    bool pobUmZZaa = false;
};
// The options as the settings object holds them; while nobody holds one, one read for the
// occasion over the main module's CONF and program INI (all off without a main module).
TZadaniaOptions ZadaniaOptionsFromSettings(core::TdtmMain* main = nullptr);

class TfrmZadania : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmZadania(TdtmSlwB& dm, const TZadaniaOptions& options, QWidget* parent = nullptr);
    ~TfrmZadania() override;

    // Stores the opener's arguments and prepares the mode (the rows of modes 1 to 3).
    void Prepare(int mode, int idZadania, int idZhist, const QString& rf, int idJb, int idSpraw);
    int Mode() const { return choices_.mode; }
    int ResultId() const { return idZadania_; }
    bool Confirmed() const { return confirmed_; }

    void SetupWpfControls();
    void OpenTaskList();
    void OpenParentList();
    void OpenSubtaskList();
    void RefreshTaskDetails();
    QDate HistoryDate() const;
    // What the controls show now (the window applies it on every change).
    TZadaniaControls Controls() const { return ZadaniaControls(facts()); }
    // The membership period "Przypisz" gives.
    QDate MemberFrom() const { return memberFrom_; }
    QDate MemberTo() const { return memberTo_; }

    QTabWidget* PageControl = nullptr;
    QWidget* tsZadania = nullptr;
    QWidget* tsOpis = nullptr;
    QTabWidget* pcOpis = nullptr;
    QWidget* tsGrupy = nullptr;
    QWidget* tsPodrzedne = nullptr;
    ui::DataGrid* gridZad = nullptr;
    ui::NavigatorBar* navZad = nullptr;
    ui::NavigatorBar* navEdit = nullptr;
    // Filters.
    QRadioButton* rbRzeczowe = nullptr;
    QRadioButton* rbFinansowe = nullptr;
    QRadioButton* rbPodrzedne = nullptr;
    QRadioButton* rbNadrzedne = nullptr;
    QComboBox* cbFlowFilter = nullptr;
    QComboBox* cbKindFilter = nullptr;
    QComboBox* cbPartFilter = nullptr;
    QComboBox* cbUnitFilter = nullptr;   // "Wszystkie"/"Wybrana"
    QComboBox* cbUnitList = nullptr;
    QComboBox* cbGroupFilter = nullptr;  // "Wszystkie"/"Wybrany"
    QComboBox* cbGroupList = nullptr;
    QComboBox* cbProgFilter = nullptr;
    QComboBox* cbProgList = nullptr;
    QComboBox* cbUeFilter = nullptr;
    QComboBox* cbUeList = nullptr;
    // Each filter's caption, shown while its box is.
    std::vector<std::pair<QLabel*, QWidget*>> filterCaptions_;
    QWidget* histBox = nullptr;
    QRadioButton* rbNaDzienUchwaly = nullptr;
    QRadioButton* rbNaWybranyDzien = nullptr;
    QRadioButton* rbAktualne = nullptr;
    QRadioButton* rbWszystkie = nullptr;
    ui::DateEdit* edHistDate = nullptr;
    // The task.
    ui::DBLineEdit* edKod = nullptr;
    ui::DBLineEdit* edNazwa = nullptr;
    QLabel* lblUnit = nullptr;
    QLabel* lblJednostkaR = nullptr;  // captions of the editors a parent task does not have
    QLabel* lblParent = nullptr;
    QLabel* lblGroup = nullptr;
    QLabel* lblInwestor = nullptr;
    QLabel* lblDysp = nullptr;
    QPushButton* btnUnit = nullptr;
    QPushButton* btnInwestor = nullptr;
    QPushButton* btnDysp = nullptr;
    QLabel* lblKonto = nullptr;
    ui::DBLineEdit* edKonto = nullptr;
    ui::DBLookupCombo* cbParent = nullptr;
    ui::DBLookupCombo* cbGroup = nullptr;
    QWidget* flowBox = nullptr;
    QWidget* kindBox = nullptr;
    QWidget* partBox = nullptr;
    QRadioButton* rbFlow1 = nullptr;
    QRadioButton* rbFlow2 = nullptr;
    QRadioButton* rbKindM = nullptr;
    QRadioButton* rbKindB = nullptr;
    QRadioButton* rbPartG = nullptr;
    QRadioButton* rbPartP = nullptr;
    QLabel* lblProg = nullptr;
    ui::DBLookupCombo* cbProg = nullptr;
    ui::DBCheckBox* cbWpi = nullptr;
    QGroupBox* gbTypWpf = nullptr;
    ui::DBLookupCombo* cbTypWpf = nullptr;
    QCheckBox* cbUe = nullptr;
    ui::DBLookupCombo* cbUeEdit = nullptr;
    ui::DBDateEdit* edDataOd = nullptr;
    ui::DBDateEdit* edDataDo = nullptr;
    ui::DBDateEdit* edDatahOd = nullptr;
    ui::DBDateEdit* edDatahDo = nullptr;
    ui::DBNumberEdit* edWartosc = nullptr;
    ui::DBRichEdit* reOpis = nullptr;
    ui::DBRichEdit* reCel = nullptr;
    QList<ui::DBRichEdit*> reYearly;
    QLabel* lblRok = nullptr;
    QComboBox* cbRok = nullptr;          // "Rok budżetowy" of the yearly texts
    // Groups and subtasks.
    ui::DataGrid* gridGrz = nullptr;     // the task's groups
    ui::DataGrid* gridSlGrz = nullptr;   // the groups it may join
    QPushButton* btnPrzypisz = nullptr;
    QPushButton* btnUsunGrupe = nullptr;
    ui::DataGrid* gridPod = nullptr;
    QPushButton* btnUsunPrzypisanie = nullptr;
    QPushButton* btnNowaWersja = nullptr;
    QPushButton* btnZapisz = nullptr;
    QPushButton* btnAnuluj = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    bool CanClose(int result) override;

private:
    class TaskLink;
    void build();
    QWidget* buildFilters();
    QWidget* buildTaskEditors();
    QWidget* buildGroupsPage();
    QWidget* buildSubtasksPage();
    void connectControls();
    void relabelFlows();
    void save();
    void cancel();
    void newVersion();
    void pickUnit(const QString& field);
    void typWpfToggled(bool on);
    void assignGroup();
    void removeGroup();
    void unassignSubtask();
    void yearChosen();
    void filtersChanged(bool parentsToo);
    void parentsToggled();
    void taskMoved();
    void applyControls();
    TZadaniaFacts facts() const;
    bool greyRow(int row) const;

    TdtmSlwB& dm_;
    TZadaniaOptions options_;
    TZadaniaChoices choices_;
    std::unique_ptr<TReplacedStatement> listStatement_, groupsStatement_, typesStatement_;
    std::unique_ptr<TaskLink> taskLink_;
    int idZadania_ = 0, idZhist_ = 0, idJb_ = 0, idSpraw_ = 0;
    bool confirmed_ = true;
    bool sZad_ = false, sZadO_ = false;
    bool openedJB_ = false;
    bool busy_ = false;
    QDate memberFrom_, memberTo_;
};

// The window as a function: the task id when it closed confirmed, else 0. Without options the
// settings decide them.
int ShowZadania(int mode, int idZadania, int idZhist, const QString& state, const QString& rf, int idJb, int idSpraw,
                QWidget* parent = nullptr);
int ShowZadania(int mode, int idZadania, int idZhist, const QString& state, const QString& rf, int idJb, int idSpraw,
                const TZadaniaOptions& options, QWidget* parent = nullptr);

}  // namespace tarvo::dictionaries
