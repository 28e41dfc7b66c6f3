#pragma once
// The unit budget print window "Wydruki". Its logic is TBudzetJdrukLogic; the window shows the
// controls, copies them into the logic before a print and shows the preview (or the designer).

#include "unit_budget/print/BudzetJdrukLogic.h"

#include "platform/ui/GuardedDialog.h"
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace tarvo::core {
class TCommandRegistry;
}
namespace tarvo::ui {
class DateEdit;
class DataGrid;
}

namespace tarvo::unit_budget {

class TfrmBudzetJdruk : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmBudzetJdruk(TBudzetJdrukLogic& logic, QWidget* parent = nullptr);

    TBudzetJdrukLogic& Logic() { return logic_; }
    // Copies the controls into the logic (the header memos into the current header row).
    void ReadControls();
    // "Drukuj": print into a report and preview it (or open the designer).
    void btnDrukClick();

    QButtonGroup* rgDruk = nullptr;
    QListWidget* lstFmt = nullptr;
    QPlainTextEdit* memNag0 = nullptr;
    QPlainTextEdit* memNag1 = nullptr;
    QPlainTextEdit* memNag2 = nullptr;
    QComboBox* cbFootVer = nullptr;
    QCheckBox* chSep = nullptr;
    QComboBox* cbPostac = nullptr;
    QComboBox* cbTekst = nullptr;
    QComboBox* cbAlign = nullptr;
    QCheckBox* chGrosze = nullptr;
    QCheckBox* chUbRoku = nullptr;
    QComboBox* cbPokaz = nullptr;
    QComboBox* cbPoziom = nullptr;
    QCheckBox* chZadStd = nullptr;
    QCheckBox* chZadPuste = nullptr;
    QCheckBox* chSumZad = nullptr;
    QCheckBox* chSumGrP = nullptr;
    QCheckBox* chGminna = nullptr;
    QCheckBox* chPowiatowa = nullptr;
    QCheckBox* chWpi = nullptr;
    QCheckBox* chStan = nullptr;
    QCheckBox* chKodyZ = nullptr;
    // "Parametry formatki" (template letter "1") with the note behind "?".
    QGroupBox* gbParFmt = nullptr;
    ui::DateEdit* dtStan = nullptr;
    ui::DateEdit* dtWyk = nullptr;
    ui::DateEdit* dtPWyk = nullptr;
    QCheckBox* chTylkoUchw = nullptr;
    QPushButton* btnNote = nullptr;
    QPlainTextEdit* memNote = nullptr;
    // "?": shows the report dates, or hides the note when it is shown.
    void ToggleDatesNote();
    // Service mode: the template letters under the kinds and the band "SQL".
    QLabel* lblParam = nullptr;
    QGroupBox* gbSql = nullptr;
    QComboBox* cbSqlName = nullptr;
    QLineEdit* edSqlName = nullptr;
    QLabel* lblActive = nullptr;
    QPlainTextEdit* memSql = nullptr;
    void ShowSql(const QString& name);
    // "Zadania": "Pokaż: " 0 "Wszystkie", 1 "Wybrany rodzaj", and the statutory task groups.
    QButtonGroup* rgGrupaZ = nullptr;
    ui::DataGrid* gridGrupyZ = nullptr;
    // "Paragrafy": "Pokaż: " 0 "Wszystkie grupy paragrafów", 1 "Wybrane grupy paragrafów"; the
    // groups of the kind's flows, the marked ones in lime; "Usuń zaznaczenie".
    QButtonGroup* rgGrupyP = nullptr;
    ui::DataGrid* gridGrupyP = nullptr;
    QPushButton* btnClearGrP = nullptr;
    QTabWidget* pages = nullptr;
    QPushButton* btnDruk = nullptr;
    QLabel* lblTop = nullptr;

private:
    void kindChosen(int kind);
    QWidget* groupPage(const QString& all, const QString& chosen, QButtonGroup*& choice, ui::DataGrid*& grid,
                       data::DataSet& groups, const QString& codeField);
    void applyKind();
    // The level band as the kind shows it; the task boxes in it only for a level with tasks.
    void applyLevel();
    TBudzetJdrukLogic& logic_;
    QFormLayout* formPar_ = nullptr;  // "Parametry"
    bool levelBand_ = false;          // the kind shows the level band
};

// Opens the window for a version and a unit: the warning when there is nothing to print.
// `env` gives what the window reads of the program.
void ShowBudzetJdruk(const TBudzetJdrukEnv& env, int idSpraw, int idJb, QWidget* parent = nullptr);
// Registers "ShowBudzetJdruk" and "ShowWnioskiDruk" (arguments: version id, unit id).
void RegisterPrintWindows(core::TCommandRegistry& registry, std::function<TBudzetJdrukEnv()> env);

}  // namespace tarvo::unit_budget
