#pragma once
// The expected-execution window "Wykonanie": documents of a window kind, their unit documents and
// the positions of the current unit document on two pages. The data work is the module's
// (TdtmPrzewidWykon); the decisions are PrzewidWykonLogic's; the window binds them.

#include "execution/expected/PrzewidWykonLogic.h"

#include "platform/data/DataSet.h"
#include "platform/ui/GuardedDialog.h"
#include <functional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace tarvo::core {
class TCommandRegistry;
class TMainForm;
}

namespace tarvo::ui {
class DateEdit;
class CollapsibleBand;
class DataGrid;
class LocateEdit;
class NavigatorBar;
}

namespace tarvo::execution {

class TdtmPrzewidWykon;

// What the windows of expected execution take from the running program.
struct TPWykEnv {
    std::function<bool()> serviceMode;
    std::function<bool()> operatorsRight;  // the operators right, written
    std::function<QString()> typJst;
    std::function<QString()> frmPath;      // the report folder
};
void SetPWykEnv(TPWykEnv env);
const TPWykEnv& PWykEnv();

// "Nowe" when every unit existing on the document's date ("w dniu ...") has its part already.
inline const QString kEveryUnitInDocument = QStringLiteral("Każda jednostka istniejąca %1 ma już swoje wykonanie w tym dokumencie.");
inline const QString kChooseUnit = QStringLiteral("Wybierz jednostkę budżetową dla której chcesz zainicjować wykonanie!");
inline const QString kCloseQuestion = QStringLiteral("Pozycje wykonania uległy zmianie! Czy chcesz zapisać zmiany?");
// Ours: "Drukuj" with changes not saved; the print shows the stored positions.
inline const QString kPrintQuestion =
    QStringLiteral("Pozycje wykonania uległy zmianie! Czy chcesz zapisać zmiany?\n\nWydruk obejmuje pozycje zapisane w bazie danych.");
inline const QString kDeleteQuestion = QStringLiteral("Czy napewno chcesz usunąć wybrane wykonanie?");
inline const QString kApproveQuestion =
    QStringLiteral("Uwaga zatwierdzenie jest operacją nieodwracalną!\rCzy chcesz  zatwierdzić wybrane Wykonanie?");
inline const QString kResetQuestion = QStringLiteral(
    "Status \"zatwierdzone \" zostanie zniesiony!!!\nTa operacja jest niebezpieczna !!!\n\n\nCzy chcesz kontynuować ?");
QString DocumentExistsMessage(const QDate& date);

class TfrmPrzewidWykon : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmPrzewidWykon(TdtmPrzewidWykon& dm, int windowKind, const QString& openMode, QWidget* parent = nullptr);
    ~TfrmPrzewidWykon() override;

    int WindowKind() const { return kind_; }
    QString ChosenUnitTypes;
    TPWykRights Rights;

    // Header and footer
    QLabel* lblTitle = nullptr;
    QLineEdit* edDocDate = nullptr;
    QPushButton* btnDrukuj = nullptr;
    QPushButton* btnZamknij = nullptr;
    QPushButton* btnReset = nullptr;
    QTabWidget* pgMain = nullptr;
    // "Wykonanie"
    ui::DataGrid* gridDocs = nullptr;
    QPlainTextEdit* memoUwagi = nullptr;
    QPushButton* btnZatwierdz = nullptr;
    ui::CollapsibleBand* bandNew = nullptr;
    ui::DateEdit* edNaDzien = nullptr;
    QPushButton* btnDodajDoc = nullptr;
    QPushButton* btnAnulujDoc = nullptr;
    QButtonGroup* rgInit = nullptr;
    ui::DataGrid* gridTypy = nullptr;
    QWidget* pnlTyp = nullptr;
    QComboBox* cbTyp = nullptr;
    QGroupBox* gbSzacowanie = nullptr;
    QSpinBox* edWsp = nullptr;
    // "Wykonania jednostkowe"
    ui::LocateEdit* edSzukajNazwa = nullptr;
    ui::LocateEdit* edSzukajKod = nullptr;
    ui::DataGrid* gridUnits = nullptr;
    QPlainTextEdit* memoUwagiJ = nullptr;
    QPushButton* btnNowe = nullptr;
    QPushButton* btnOstateczna = nullptr;
    QPushButton* btnCofnij = nullptr;
    QPushButton* btnUsun = nullptr;
    QWidget* pnlAdd = nullptr;
    QComboBox* cbJednostka = nullptr;
    QPushButton* btnDodajJ = nullptr;
    QPushButton* btnAnulujJ = nullptr;
    QGroupBox* gbSzacowanieJ = nullptr;
    QSpinBox* edWspJ = nullptr;
    // "Dochody/Wydatki" and "Przychody/Rozchody"
    QLabel* lblUnitDW = nullptr;
    QButtonGroup* rgFlowDW = nullptr;
    ui::DataGrid* gridDW = nullptr;
    ui::NavigatorBar* navDW = nullptr;
    QLabel* lblTaskDW = nullptr;
    QPushButton* btnZapiszDW = nullptr;
    QPushButton* btnPrzeliczDW = nullptr;
    QPushButton* btnDodajPoz = nullptr;
    QLabel* lblUnitPR = nullptr;
    QButtonGroup* rgFlowPR = nullptr;
    ui::DataGrid* gridPR = nullptr;
    ui::NavigatorBar* navPR = nullptr;
    QLabel* lblTaskPR = nullptr;
    QPushButton* btnZapiszPR = nullptr;
    QPushButton* btnPrzeliczPR = nullptr;

    // Handlers (tests call them as the widgets do).
    void ApplyKindCaptions();
    void UpdateButtons();
    TPWykFacts Facts() const;
    void NewDocumentClick();
    void TypChanged();
    void InitChanged();
    void TypeDoubleClicked();
    void ApproveClick();
    void ResetClick();
    void NoweClick();
    void AddUnitClick();
    void FinalClick();
    void UndoFinalClick();
    void DeleteClick();
    void SavePositions();
    void RecalculateClick();
    void AddPositionClick();
    void PrintClick();
    void PageChanged(int page);
    void FlowChanged();
    // Lands on a page with a flow item (ShowPrzewidWykonForUnit).
    void Land(const TPWykLanding& landing);
    // "Uwagi:" left: the remarks of the document (or of the unit document) are posted.
    void PostRemarks(bool unitDocument);
    // Escape in "Uwagi:": a remark typed and not yet posted is forgotten, the stored one shows
    // again. False when there was nothing to forget.
    bool ForgetRemarks(bool unitDocument);
    // Before the working copy is read again for another document or unit document (or a command
    // reads it again): with changes the user may save, asks whether to save them ("Tak": saved;
    // "Nie": dropped; "Anuluj", or a save refused: false, nothing moves).
    bool LeaveWorkingCopy();

protected:
    bool CanClose(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildDocumentsPage();
    QWidget* buildUnitsPage();
    QWidget* buildPositionsPage(bool income);
    void fillUnitChoice();
    // Why "Nowe" has no unit to offer.
    QString noUnitToAdd();
    void refreshTexts();
    bool askSaveOnClose();
    // With changes the user may save: `question` with "Tak" (saved; false when the save is refused),
    // "Nie" (dropped when `dropOnNo`, else kept unsaved) and "Anuluj" (false).
    bool askAboutChanges(const QString& question, bool dropOnNo);

    TdtmPrzewidWykon& dm_;
    data::ReadOnlyHold documentsHold_;
    int kind_;
    QString openMode_;
    bool closing_ = false;
    int lastPage_ = 0;
};

// Opens the window of a window kind from the menu (the budget year's documents).
void ShowPrzewidWykon(int windowKind, QWidget* parent = nullptr);
// Opens it for a unit of the unit budget window: the newest expected execution, the unit's
// document in it and the page of the flow.
void ShowPrzewidWykonForUnit(int idJb, const QString& flow, const QString& year, QWidget* parent = nullptr);

// Registers both openers and the print window; the environment comes from the main window.
void RegisterPrzewidWykon(core::TCommandRegistry& registry, TPWykEnv env);
void RegisterPrzewidWykon(core::TCommandRegistry& registry, core::TMainForm& form);

}  // namespace tarvo::execution
