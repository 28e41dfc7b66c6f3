#pragma once
// The paragraph groups window ("Grupy paragrafów"): print groups and schedule groups, each as a
// tree, with the paragraphs of each group. It works on the datasets of the dictionaries module,
// whose rules (GrupyPar.h) read the window's state through TGrupyPWindow while it is open.

#include "core/signin/Rights.h"
#include "dictionaries/groups/GrupyPar.h"

#include "platform/data/DataSet.h"
#include "platform/ui/GuardedDialog.h"
#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeView;

namespace tarvo::core {
class TCommandRegistry;
class TMainForm;
}

namespace tarvo::data {
class ParentTreeModel;
}

namespace tarvo::ui {
class DateEdit;
class CollapsibleBand;
class DataGrid;
class DBCheckBox;
class DBDateEdit;
class DBLineEdit;
class DBLookupCombo;
class NavigatorBar;
}

namespace tarvo::dictionaries {

class TdtmSlwB;

// What the window needs of the program.
struct TGrupyPContext {
    int Rokb = 0;                              // the current budget year
    core::TRightLevel Level = core::rlNone;    // the user's level of S_GrP
    QString MainPath;                          // the program folder, ending with '/'
    QString ProgramPath;                       // where the program runs: data files not in MainPath
    // The entry of the program INI's section Settings; a missing entry reads as a null string.
    std::function<QString(const QString&)> ReadSetting;
    std::function<void(const QString&, const QString&)> WriteSetting;
};

inline const QString kGrupyEditing = QStringLiteral("Jesteś w trybie edycji !!!\rZakończ lub anuluj wprowadzanie zmian");
inline const QString kGrupyBadYear = QStringLiteral("Neprawidłowo określony rok!");

class TfrmGrupyP : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmGrupyP(TdtmSlwB& dm, const TGrupyPContext& ctx, QWidget* parent = nullptr);
    ~TfrmGrupyP() override;

    // One top tab's widgets (0 print groups, 1 schedule groups).
    struct TTab {
        QTabWidget* inner = nullptr;
        QButtonGroup* flow = nullptr;   // 0 "Dochody", 1 "Wydatki"
        QButtonGroup* years = nullptr;  // 0 "wszystkie", 1 "tylko dla roku budżetowego"
        ui::DataGrid* grid = nullptr;
        ui::NavigatorBar* navMove = nullptr;
        ui::NavigatorBar* navEdit = nullptr;
        ui::DBLookupCombo* parent = nullptr;
        std::array<QCheckBox*, 10> digits{};
        ui::DataGrid* gridPar = nullptr;     // the assignable paragraphs
        ui::DataGrid* gridMembers = nullptr; // "Paragrafy w grupie"
        ui::DBDateEdit* memberOd = nullptr;
        ui::DBDateEdit* memberDo = nullptr;
        QPushButton* btnDodaj = nullptr;
        QPushButton* btnUsun = nullptr;
        ui::CollapsibleBand* band = nullptr;
        QComboBox* pokaz = nullptr;
        ui::DateEdit* data = nullptr;
    };

    QTabWidget* PageControl = nullptr;
    TTab Tabs[2];
    QLabel* lblGrupa = nullptr;
    QLineEdit* edRok = nullptr;
    ui::DBLineEdit* edKod = nullptr;
    ui::DBLineEdit* edNazwa = nullptr;
    ui::DBDateEdit* edDataOd = nullptr;
    ui::DBDateEdit* edDataDo = nullptr;
    ui::DBCheckBox* cbWPF = nullptr;
    ui::DBLineEdit* edRokOd = nullptr;
    ui::DBLineEdit* edRokDo = nullptr;
    QToolButton* btnInsertRoot = nullptr;
    QPushButton* btnNowaPodgrupa = nullptr;
    QTreeView* Tree = nullptr;
    QPushButton* btnGrupy2010 = nullptr;
    QPushButton* btnZamknij = nullptr;

    void OpenQryGrupy();
    void OpenQryParagrafy();
    void AddParagraph();
    void RemoveParagraph();
    void NowaPodgrupa();
    void InsertRoot();
    void Grupy2010();

protected:
    void showEvent(QShowEvent* event) override;
    bool CanClose(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildGroupsPage(int tab);
    QWidget* buildParagraphsPage(int tab);
    QWidget* buildChoices(int tab);
    QWidget* buildDigits(int tab);
    void FormShow();
    void PageControlChange(int index);
    void InnerChange(int tab, int index);
    void FlowChange(int tab, int id);
    void YearsChange(int tab, int id);
    void PokazChange(int tab, int index);
    void ApplyParFilter();
    void OpenMembers();
    void UpdateMemberButtons();
    void RebuildTree();
    void DigitClicked();
    bool editing() const;
    int tab() const;

    TdtmSlwB& dm_;
    TGrupyPContext ctx_;
    TGrupyPWindow state_;
    bool canWrite_ = false;
    data::ReadOnlyHold rightsHold_;  // the groups and assignments below the right to write them
    bool shown_ = false;
    bool mirroring_ = false;
    int page_ = 0;
    int inner_ = 0;
    data::ParentTreeModel* treeModel_ = nullptr;
};

// The opening routine of the main-menu command MMb_grp: holds the dictionaries module, shows the
// window modally and frees both.
void ShowGrupyP(const TGrupyPContext& ctx, QWidget* parent = nullptr);
TGrupyPContext GrupyPContextOf(core::TMainForm& form);
// Registers the opener "ShowGrupyP"; `context` is asked each time the window opens.
void RegisterGrupyP(core::TCommandRegistry& registry, std::function<TGrupyPContext()> context, QWidget* parent = nullptr);
void RegisterGrupyP(core::TCommandRegistry& registry, core::TMainForm& form);

}  // namespace tarvo::dictionaries
