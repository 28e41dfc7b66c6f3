#pragma once
// The unit plan window: a unit's plan versions (mode 0, "Budżet jednostki") or its budget requests
// and their versions (mode 1, "Wnioski"). The window holds the frame (the pages, the bottom buttons),
// the page switch with its guard, the close path and the command and editor states that
// BudzetJRights.h computes from the rights and the current rows; each page is a class of its own
// over the same data module (BudzetJVersionsPage, BudzetJRequestsPage, BudzetJPositionsPage with
// BudzetJSourcesPanel, BudzetJTasksPage, BudzetJInfoPage), which builds its controls into the
// window's members below.

#include "unit_budget/plan/BudzetJRights.h"
#include "unit_budget/positions/PlanPositionEditor.h"
#include "unit_budget/plan/TaskPage.h"
#include "unit_budget/requests/WnioskiPage.h"
#include "unit_budget/plan/dtmBudzetJ.h"
#include "platform/data/MemTable.h"

#include "platform/ui/GuardedDialog.h"
#include <array>
#include <optional>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QAction;
class QLabel;
class QGridLayout;
class QHBoxLayout;
class QScrollBar;
class QSplitter;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QKeyEvent;
class QTabWidget;
class QToolButton;

namespace tarvo::core {
class TCommandRegistry;
}

namespace tarvo::ui {
class CollapsibleBand;
class DataGrid;
class DBDateEdit;
class DBLineEdit;
class DBLookupCombo;
class DBMemo;
class DBNumberEdit;
class DBRichEdit;
class NavigatorBar;
}

namespace tarvo::unit_budget {

class TdtmBudzetJ;
class TBudzetJInfoPage;
class TBudzetJPositionsPage;
class TBudzetJRequestsPage;
class TBudzetJSourcesPanel;
class TBudzetJTasksPage;
class TBudzetJVersionsPage;

inline const QString kNoUnits = QStringLiteral("Brak zainicjowanych jednostek w systemie!");
inline const QString kNoResolutions = QStringLiteral("Brak zainicjowanych uchwał dla aktywnego okresu w systemie!");
inline const QString kNoPlan = QStringLiteral("Brak wybranego lub zainicjowanego planu dla aktualnej jednostki!");
inline const QString kNoRequestVersion =
    QStringLiteral("Brak wybranej lub zainicjowanej wersji wniosku o zmianę planu dla aktualnej jednostki!");
inline const QString kNoRequest = QStringLiteral("Brak wybranego lub zainicjowanego wniosku dla aktualnej jednostki!");
inline const QString kAskNewRequestVersion = QStringLiteral("Czy chcesz dodać nową wersję wniosku?");
inline const QString kSaveBeforeClose = QStringLiteral("Przed wyjściem należy zapisać albo anulować zmiany w planie.");
inline const QString kNoUnitBudgets = QStringLiteral("Brak zainicjowanych budżetów jednostkowych.");
inline const QString kNoRequests = QStringLiteral("Brak zainicjowanych wniosków.");

// Why the window may not open (empty when it may): the units valid in the year and whether the
// year has a resolution.
QString OpeningRefusal(int mode, int unitsInYear, bool yearHasResolution);

class TfrmBudzetJ : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmBudzetJ(TdtmBudzetJ& dm, int mode, int fixedJbId, QWidget* parent = nullptr);
    ~TfrmBudzetJ() override;

    int Mode() const { return mode_; }
    bool IsPlanMode() const { return mode_ == bmPlans; }
    bool IsWnioskiMode() const { return mode_ == bmWnioski; }
    int FixedJbId() const { return fixedJbId_; }
    bool SaveOnClose = true;
    QString CurrentFlow = QStringLiteral("W");
    int DefaultStdTaskId = 0;

    // Reads the rights (first call) or the current unit's level (later calls).
    void ApplyRights();
    // The level that applies to the current unit (5 lets its data be changed).
    core::TRightLevel UnitLevel() const { return unitLevel_; }
    // The facts of the current rows and the states they give; applied to the widgets.
    TBudzetJFacts CurrentFacts() const;
    const TBudzetJStates& States() const { return states_; }
    void UpdateStates();
    TResolutionFacts Resolution() const;

    // The page guard: whether the current page may be left for `to` (messages shown here).
    bool PageMayChange(int to);
    // The position editor of the two position pages.
    TPlanPositionEditor& Editor() { return *editor_; }
    // Loads the positions of the page's flow into the editor (the page's editor enabled by the states).
    void LoadPositions();
    // Saves the positions when a page holds them; false when the save failed (page, flow and
    // window then stay as they are).
    bool SavePositions();
    // The flow radio of "Dochody/Wydatki" ("D", "W", "S") or "Przychody/rozchody" ("P", "R"):
    // saves first; a failed save puts the radio back and keeps the old flow loaded.
    bool SwitchFlow(const QString& flow);
    QString FlowChoice = QStringLiteral("W");
    QString FlowChoicePR = QStringLiteral("P");

    // The printer button.
    void PrintClick();
    // "Przew. wykonanie": the expected execution of the unit for the flow and year of the rules.
    void PrzewWykClick();
    // "Zadania tylko dla wybranej jednoski": the task lists (the position pickers, the task view)
    // offer the current unit's tasks only while it is ticked (at start).
    void ZadaniaJednostekClick(bool on);
    // F5 on "Plany" and the magnifier buttons: the unit picker, then its unit.
    void UnitSearch();
    // The version commands of the "Plany" page.
    void NewVersionClick();
    void NewVersionWithRequestsClick();
    void ApproveClick();
    void ArchiveClick();
    void MakeFinalClick();
    // The request commands of the "Wnioski" page; each ends with the command states again.
    void NewWniosekOkClick();
    void RequestCommandClick(TCommandResult (TdtmBudzetJ::*command)());
    // The request list's boxes ("Wszystkie" over the others).
    const TWniosekBoxes& WniosekBoxes() const { return wniosekBoxes_; }
    // The task page: proposes a task change through the task window (1 new task, 2 new version
    // without the data, 3 new version copying the data, 4 open the current proposal).
    void ProposeTaskChange(int proposeMode);
    void UpdateTaskButtons();
    const TTaskButtons& TaskButtonStates() const { return taskButtons_; }
    QString TaskKind = QStringLiteral("R");
    // The unit list's boxes, mirrored between the plans and the requests page.
    void SetOneUnitType(bool on);
    void SetHideUnitsWithout(bool on);

    QTabWidget* pgBudzetJ = nullptr;
    QWidget* tabWnioski = nullptr;
    QWidget* tabPlany = nullptr;
    QWidget* TabWnioskiInfo = nullptr;
    QWidget* tabWersionInfo = nullptr;
    QWidget* tabBJPoz = nullptr;
    QWidget* TabPrzyRoz = nullptr;
    QWidget* tabZadania = nullptr;
    ui::DataGrid* dbgrJB = nullptr;
    ui::DataGrid* dbgrBJPoz = nullptr;
    ui::DataGrid* dbgrBJPozPR = nullptr;
    QRadioButton* rbDochody = nullptr;
    QRadioButton* rbWydatki = nullptr;
    QRadioButton* rbSrodki = nullptr;
    QRadioButton* rbPrzychody = nullptr;
    QRadioButton* rbRozchody = nullptr;
    QPushButton* btnZapisz = nullptr;
    ui::DataGrid* dbgrBudzetJ = nullptr;
    ui::DataGrid* dbgrWnioski = nullptr;
    ui::DataGrid* dbgrJBW = nullptr;
    QPushButton* btnNowaWersja = nullptr;      // "Nowa wersja": an empty version
    QToolButton* btnNowaWersjaMenu = nullptr;  // its drop-down: the three ways to a new version
    QAction* mnuNowaWersja = nullptr;          // a new version with the requests already included
    QAction* mnuKopiujDane = nullptr;          // "Skopiuj dane z aktywnej wersji projektu"
    QAction* mnuPoprzedniRok = nullptr;        // "Przepisz dane z poprzedniego roku"
    QPushButton* btnKopiujWersje = nullptr;
    QPushButton* btnZatwierdz = nullptr;
    QPushButton* btnArchiwum = nullptr;
    QPushButton* btnOstateczna = nullptr;
    QPushButton* btnPrzepisz = nullptr;
    QPushButton* btnPrzewWyk = nullptr;
    QCheckBox* chkZadaniaJednostek = nullptr;  // "Zadania tylko dla wybranej jednoski"
    QCheckBox* cbOstateczna = nullptr;
    QCheckBox* cbRobocza = nullptr;
    QCheckBox* cbZamknieta = nullptr;
    QCheckBox* cbArchiwalna = nullptr;
    QRadioButton* rbWszystkie = nullptr;
    QRadioButton* rbZakonczone = nullptr;
    QRadioButton* rbNiezakonczone = nullptr;
    QPushButton* btnNowyWniosek = nullptr;  // opens the band "Nowy wniosek"
    ui::CollapsibleBand* BandNewW = nullptr;
    QLineEdit* edNrW = nullptr;
    QCheckBox* chkKopiujBiezacy = nullptr;
    QPushButton* BtNewWniosek = nullptr;  // "OK"
    QPushButton* BtCancelNew = nullptr;   // "Anuluj"
    QPushButton* btnZatwierdzWn = nullptr;
    QPushButton* btnWeryfikuj = nullptr;
    QPushButton* btnWlacz = nullptr;
    QPushButton* btnUsun = nullptr;
    QPushButton* btnOdrzuc = nullptr;
    QPushButton* btnArchiwumWn = nullptr;
    std::array<QCheckBox*, wbCount> cbWnioski{};
    QCheckBox* cbWszystkie = nullptr;
    QCheckBox* chkJedenTyp = nullptr;    // "Pokaż tylko jeden typ jednostek" (plans page)
    QCheckBox* chkJedenTypW = nullptr;   // the same on the requests page
    QCheckBox* chkUkryj = nullptr;       // "Ukryj jednostki bez wersji planu"
    QCheckBox* chkUkryjW = nullptr;      // "Ukryj jednostki bez wniosków"
    // Position pages: the editor panel of "Dochody/Wydatki" ...
    ui::DBLookupCombo* RxlcDzial = nullptr;
    ui::DBLookupCombo* rxlcRozdzial = nullptr;
    ui::DBLookupCombo* lcPar = nullptr;
    ui::DBLookupCombo* lcPar4 = nullptr;
    ui::DBLookupCombo* lcZadanie = nullptr;
    QLabel* lblZadanie = nullptr;
    QLabel* lblNazwaZadania = nullptr;
    QLabel* edNazwaZadania = nullptr;
    QLabel* lblParagraf = nullptr;
    ui::DBNumberEdit* edPlan = nullptr;
    ui::DBNumberEdit* edZw = nullptr;
    ui::DBNumberEdit* edZm = nullptr;
    QDoubleSpinBox* spnProcentUb = nullptr;
    QScrollBar* ScrollBarDW = nullptr;
    ui::NavigatorBar* navPoz = nullptr;
    ui::DBMemo* edUwagiPoz1 = nullptr;
    QCheckBox* chkPokazNiezgodnosci = nullptr;
    QCheckBox* chkEdZadK = nullptr;
    QWidget* pnlTopDW = nullptr;
    QCheckBox* chkWgZadan = nullptr;      // "W układzie zadań"
    QComboBox* lcWgZadan = nullptr;       // the task of that view
    ui::DBLineEdit* edID_COMPARE = nullptr;  // "Pokazuj zmiany / w stosunku do wersji:"
    QLabel* lblID_COMPARE = nullptr;
    // The task view: ticked, its task; the positions are saved and loaded again.
    void TaskViewClicked(bool on);
    void TaskViewChosen(int row);
    // ... its financing-source panel ...
    QWidget* pnlEdZadK = nullptr;
    ui::DBLookupCombo* DBZrFin = nullptr;
    QToolButton* btnZrFinSort = nullptr;
    ui::DBNumberEdit* edZfPlan = nullptr;
    ui::DBNumberEdit* edZfZw = nullptr;
    ui::DBNumberEdit* edZfZm = nullptr;
    QLabel* lblWartosc = nullptr;
    QLabel* lblSuma = nullptr;
    QLabel* lblRoznica = nullptr;
    QLabel* lblRoznicaCaption = nullptr;
    QPushButton* btnPrzepiszSumeZrodel = nullptr;
    QPushButton* btnRozszerz = nullptr;
    QPushButton* btnZwez = nullptr;
    ui::NavigatorBar* navZadK = nullptr;
    ui::DataGrid* GridZrFin = nullptr;
    ui::DBMemo* edUwagiZF = nullptr;
    QToolButton* spbUwagiZF = nullptr;  // shows the source's remark; its hint names the flow's sources
    // ... and of "Przychody/rozchody".
    ui::DBLookupCombo* lcParPR = nullptr;
    ui::DBLookupCombo* lcPar4PR = nullptr;
    ui::DBLookupCombo* lcZadaniePR = nullptr;
    ui::DBLookupCombo* DBZrFinPR = nullptr;
    ui::DBLookupCombo* lcKontr = nullptr;
    ui::DBNumberEdit* edPlanPR = nullptr;
    ui::DBNumberEdit* edZwPR = nullptr;
    ui::DBNumberEdit* edZmPR = nullptr;
    QDoubleSpinBox* spnProcentUbPW = nullptr;
    QScrollBar* ScrollBarPR = nullptr;
    ui::NavigatorBar* navPozPR = nullptr;
    ui::DBMemo* edUwagiPoz2 = nullptr;
    QWidget* pnlTopPR = nullptr;
    // "Uzasadnienie" of the current flow (two buttons per position page: the first shown while
    // the flow has a justification, the second while it has none).
    QToolButton* spbUwagiPrzep11 = nullptr;
    QToolButton* spbUwagiPrzep12 = nullptr;
    QToolButton* spbUwagiPrzep21 = nullptr;
    QToolButton* spbUwagiPrzep22 = nullptr;
    void spbUwagiPrzepClick();
    void UpdateJustificationButtons();
    // The memo columns: the version's remarks ("Uwagi:" on "Plany") and the request's texts.
    ui::DBRichEdit* edUwagiDoWersji = nullptr;
    // The version's "Informacje dodatkowe": the unit's requests included in the resolution.
    ui::DataGrid* dbgrWnioskiWersji = nullptr;
    QPushButton* btnEdPodstP = nullptr;
    ui::DBRichEdit* Ed_Tresc = nullptr;
    ui::DBRichEdit* Ed_Uwagi = nullptr;
    ui::DBRichEdit* Ed_UwagiJST = nullptr;
    QPushButton* SpeedButtonTrescEdit = nullptr;
    QPushButton* SpeedButtonUwagiEdit = nullptr;
    QPushButton* SpeedButtonUwagiJSTEdit = nullptr;
    void btnEdPodstPClick();
    void RequestTextEditClick(const QString& column);
    // The request's header on its "Informacje dodatkowe" (number, date, kind, decision maker),
    // edited in place with the general right at 5, and the person fields of both information
    // pages, whose pickers list the program's users (read only: the commands stamp them).
    QWidget* pnlWniosekNag = nullptr;
    ui::DBLineEdit* DBEdNrW = nullptr;
    ui::DBDateEdit* DBEdDataW = nullptr;
    ui::DBLookupCombo* lcPodtyp = nullptr;
    ui::DBLookupCombo* lcDecydent = nullptr;
    QWidget* pnlOsobyWniosku = nullptr;
    QWidget* pnlOsobyWersji = nullptr;
    // Picker of each person field by its column ("STARTOPER" ...), per page.
    std::vector<std::pair<QString, ui::DBLookupCombo*>> RequestPersons;
    std::vector<std::pair<QString, ui::DBLookupCombo*>> VersionPersons;
    // The rich-text editor the memo buttons open: (caption, text, writable, width, height) -> the
    // text it closed with, or nothing when it was only read. Tests answer it.
    using TMemoEditor = std::function<std::optional<QString>(const QString&, const QString&, bool, int, int)>;
    static void SetMemoEditor(TMemoEditor editor);
    // The order of the financing-source dictionary ("KOD_ZRFIN" or "NAZWA").
    QString ZrFinSort;
    void SetZrFinSort(const QString& field);

    // Page "Zadania ".
    ui::DataGrid* dbgrZadaniaWn = nullptr;
    QRadioButton* rbRzeczowe = nullptr;
    QRadioButton* rbFinansowe = nullptr;
    QWidget* pnlZadButtons = nullptr;
    QPushButton* btnNoweZad = nullptr;
    QPushButton* btnNowaWerZad = nullptr;
    QPushButton* btnEdycjaZad = nullptr;
    QPushButton* btnZatwierdzZad = nullptr;
    QPushButton* btnZatwierdzZadWszystkie = nullptr;
    QPushButton* btnOdtwierdzZad = nullptr;
    QWidget* pnlNowaWersjaZad = nullptr;
    QComboBox* lcZadAkt = nullptr;  // "Wybierz zadanie:" over the unit's valid tasks
    QPushButton* btnZadWnOK = nullptr;
    QPushButton* btnZadWnAnuluj = nullptr;
    QCheckBox* chkKopiujZad = nullptr;
    ui::DataGrid* dbgrTypyJB = nullptr;  // band "Typy jednostek" of the plans page
    ui::DataGrid* dbgrTypyJBW = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnClose = nullptr;
    QToolButton* btnCloseMenu = nullptr;

protected:
    bool CanClose(int result) override;
    void showEvent(QShowEvent* e) override;

private:
    friend class TBudzetJInfoPage;
    friend class TBudzetJPositionsPage;
    friend class TBudzetJRequestsPage;
    friend class TBudzetJSourcesPanel;
    friend class TBudzetJTasksPage;
    friend class TBudzetJVersionsPage;

    void build();
    void refreshUnitLevel();
    void prepare();
    void pageChanged(int index);
    // The unit list at the left of the plans and the requests page, under its filter boxes.
    ui::DataGrid* unitList(QSplitter* split, QCheckBox*& oneType, QCheckBox*& hide, ui::DataGrid*& types, const QString& hideCaption,
                           const char* name);
    QWidget* unitFilterBoxes(QCheckBox*& oneType, QCheckBox*& hide, ui::DataGrid*& types, const QString& hideCaption);
    void unitFiltersChanged();
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool onPositionPage() const;

    TdtmBudzetJ& dm_;
    std::unique_ptr<TPlanPositionEditor> editor_;
    int mode_;
    int fixedJbId_;
    bool rightsLoaded_ = false;
    TRightSlots slots_{};
    core::TRightLevel unitLevel_ = core::rlReadWrite;
    core::TRightLevel windowLevel_ = core::rlReadWrite;  // the first reading's level of every unit
    int unitLevelOf_ = -1;                                // the unit unitLevel_ was read for (-1 none yet)
    TBudzetJStates states_;
    int currentPage_ = -1;
    bool prepared_ = false;
    bool gridsLaidOut_ = false;
    TWniosekBoxes wniosekBoxes_;
    TTaskRowFacts taskFacts_;
    bool positionsBound_ = false;
    int taskViewId_ = 0;
    const QEvent* lastKey_ = nullptr;
    TTaskButtons taskButtons_;
    std::unique_ptr<data::MemTable> memPodtyp_;  // the kinds the request's kind picker lists
    std::unique_ptr<TBudzetJVersionsPage> versions_;
    std::unique_ptr<TBudzetJRequestsPage> requests_;
    std::unique_ptr<TBudzetJPositionsPage> positions_;
    std::unique_ptr<TBudzetJSourcesPanel> sources_;
    std::unique_ptr<TBudzetJTasksPage> tasks_;
    std::unique_ptr<TBudzetJInfoPage> info_;
};

// Opens the window modally and frees it afterwards; the opening checks first.
void ShowBudzetJ(int mode, int unitId, QWidget* parent = nullptr);
// The opener registry the window's print and expected-execution buttons go through, and whether
// the program runs in service mode (the close button with its drop-down).
void SetBudzetJRegistry(core::TCommandRegistry* registry, std::function<bool()> serviceMode = {});
// The task window the task page opens (ShowZadania of the dictionaries by default; tests answer it):
// (mode, ID_ZADANIA, ID_ZHIST, status letter, task kind, ID_JB, IDSPRAW) -> the confirmed task or 0.
using TTaskWindow = std::function<int(int, int, int, const QString&, const QString&, int, int)>;
void SetBudzetJTaskWindow(TTaskWindow window);

}  // namespace tarvo::unit_budget
