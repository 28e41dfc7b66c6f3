#pragma once
// The budget classification window ("Klasyfikacja budżetowa"): sections, chapters, income and
// expenditure paragraphs and their fourth digits in six tabs, with the view filter below. Only
// chapters and paragraphs are edited, through TdtmKlasyFb; while one of them is being added or
// edited (the operation flag) the window keeps to its tab and cannot be closed.

#include "core/signin/Rights.h"
#include "dictionaries/classification/dtmKlasyFb.h"

#include "platform/ui/GuardedDialog.h"
#include <QVariantList>
#include <functional>

class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace tarvo::core {
class TCommandRegistry;
class TMainForm;
}

namespace tarvo::ui {
class DateEdit;
class DataGrid;
class DBDateEdit;
class DBLineEdit;
class DBMemo;
}

namespace tarvo::dictionaries {

// What the window needs of the program.
struct TKlasyfContext {
    db::Connection* DB = nullptr;
    QString Rokb;                              // the current budget year
    core::TRightLevel Level = core::rlNone;    // the signed-in user's level of S_KlB
    std::function<QDate()> Today;              // empty: the system date
};

inline const QString kKlasyfCloseRefused =
    QStringLiteral("Przed zamknięciem formularza musisz dokończyć lub anulować rozpoczętą operację!");
inline const QString kKlasyfTabRefused =
    QStringLiteral("Przed zmianą zakładki musisz dokończyć lub anulować rozpoczętą operację!");
inline const QString kBadYearMessage = QStringLiteral("Neprawidłowo określony rok!");
inline const QString kDeleteCaption = QStringLiteral("Potwierdź usunięcie");
inline const QString kDeleteRozdzQuestion = QStringLiteral("Za chwilę rozdział zostanie usunięty. Czy kontynuować ?");
inline const QString kDeleteParQuestion = QStringLiteral("Za chwilę paragraf zostanie usunięty. Czy kontynuować ?");
inline const QString kNewRozdzHint = QStringLiteral("Dopisanie nowej pozycji do słownika rozdziałów");

class TFrmKlasyfB : public ui::GuardedDialog {
    Q_OBJECT
public:
    TFrmKlasyfB(TdtmKlasyFb& dm, const TKlasyfContext& ctx, QWidget* parent = nullptr);
    ~TFrmKlasyfB() override;

    using TList = TdtmKlasyFb::TList;
    // The widgets of one editable tab.
    struct TEditTab {
        TList list = TList::Rozdz;
        QWidget* page = nullptr;
        ui::DataGrid* grid = nullptr;
        ui::DBLineEdit* code = nullptr;
        ui::DBLineEdit* name = nullptr;
        ui::DBDateEdit* dpocz = nullptr;
        ui::DBDateEdit* dkon = nullptr;
        ui::DBMemo* uwagi = nullptr;
        QWidget* flags = nullptr;  // "Dotyczy:" of a paragraph tab
        QPushButton* btnNew = nullptr;
        QPushButton* btnEdit = nullptr;
        QPushButton* btnDelete = nullptr;
        QPushButton* btnCancel = nullptr;
        QPushButton* btnPost = nullptr;
    };

    QTabWidget* PageControl = nullptr;
    ui::DataGrid* GridDzialy = nullptr;
    QToolButton* btnPriorDzial = nullptr;
    QToolButton* btnNextDzial = nullptr;
    TEditTab Rozdz, ParD, ParW;
    ui::DataGrid* GridParW4 = nullptr;
    ui::DataGrid* GridParD4 = nullptr;
    QLabel* lblHint = nullptr;
    QComboBox* cbPokaz = nullptr;
    QLineEdit* edRok = nullptr;
    ui::DateEdit* edData = nullptr;
    QPushButton* btnZamknij = nullptr;

    bool Operation() const { return operation_; }
    TEditTab& Tab(TList list);
    QList<ui::DataGrid*> Grids() const;

    // The commands of the editable tabs, as their buttons call them.
    void NewClick(TList list);
    void EditClick(TList list);
    void DeleteClick(TList list);
    void PostClick(TList list);
    void CancelClick(TList list);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool CanClose(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    QWidget* buildDzialyPage();
    QWidget* buildEditPage(TEditTab& tab);
    QWidget* buildParPage(TEditTab& tab, bool expenditure);
    QLayout* buildButtons(TEditTab& tab);
    QWidget* buildFourthPage(data::DataSet& ds, ui::DataGrid*& grid);
    ui::DataGrid* makeGrid(data::DataSet& ds, const char* codeField, const char* codeLabel, const char* nameLabel, bool greyEnded);
    void PageControlChange(int index);
    void cbPokazChange(int index);
    void edRokChange(const QString& text);
    void ApplyFilter();
    void SetOperation(TEditTab& tab, bool on);
    void UpdateButtons();
    void FitColumns();

    TdtmKlasyFb& dm_;
    TKlasyfContext ctx_;
    bool canWrite_ = false;
    bool operation_ = false;
    int lockedPage_ = 0;
};

// The opening routine of the main-menu command MMb_klasb (mode 1, the only one): creates the data
// module and the window, shows it modally and frees both.
void ShowKlasyfB(int mode, const TKlasyfContext& ctx, QWidget* parent = nullptr);

// The window's context taken from the main window: its connection, year and user's rights.
TKlasyfContext KlasyfContextOf(core::TMainForm& form);

// Registers the opener "ShowKlasyfB"; `context` is asked each time the window opens.
void RegisterKlasyfB(core::TCommandRegistry& registry, std::function<TKlasyfContext()> context, QWidget* parent = nullptr);
void RegisterKlasyfB(core::TCommandRegistry& registry, core::TMainForm& form);

}  // namespace tarvo::dictionaries
