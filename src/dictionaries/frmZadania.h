#pragma once
// The task window: the task dictionary (mode 0, mode 5 after "Nowa wersja") and the editor of
// one task proposal of a unit plan (modes 1 to 4). The register's rules run in the module; the
// window hands them its choices (TZadaniaChoices) while it is open and builds its lists through
// the bound statements of ZadaniaRules.h. ShowZadania is the window as a function.

#include "dictionaries/ZadaniaRules.h"

#include <QDate>
#include <QDialog>
#include <memory>

class QComboBox;
class QDateEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace tarvo::core {
class TCommandRegistry;
}
namespace tarvo::ui {
class DataGrid;
class DBLineEdit;
class DBRichEdit;
class NavigatorBar;
}

namespace tarvo::dictionaries {

class TdtmSlwB;
class TReplacedStatement;

// What the opener knows of the settings: task versioning (`WnZad`).
struct TZadaniaOptions {
    bool versioning = false;
    QDate today = QDate::currentDate();
};

class TfrmZadania : public QDialog {
    Q_OBJECT
public:
    TfrmZadania(TdtmSlwB& dm, const TZadaniaOptions& options, QWidget* parent = nullptr);
    ~TfrmZadania() override;

    // Stores the opener's arguments and prepares the mode (the rows of modes 1 to 3).
    void Prepare(int mode, int idZadania, int idZhist, const QString& rf, int idJb, int idSpraw);
    int Mode() const { return choices_.mode; }
    int ResultId() const { return idZadania_; }
    bool Confirmed() const { return confirmed_; }

    void OpenTaskList();
    void OpenParentList();
    void OpenSubtaskList();
    void RefreshTaskDetails();
    QDate HistoryDate() const;

    QTabWidget* PageControl = nullptr;
    QWidget* tsZadania = nullptr;
    QWidget* tsOpis = nullptr;
    ui::DataGrid* gridZad = nullptr;
    ui::NavigatorBar* navZad = nullptr;
    QRadioButton* rbRzeczowe = nullptr;
    QRadioButton* rbFinansowe = nullptr;
    QComboBox* cbFlowFilter = nullptr;
    QRadioButton* rbAktualne = nullptr;
    QRadioButton* rbWszystkie = nullptr;
    QDateEdit* edHistDate = nullptr;
    ui::DBLineEdit* edKod = nullptr;
    ui::DBLineEdit* edNazwa = nullptr;
    QRadioButton* rbFlow1 = nullptr;
    QRadioButton* rbFlow2 = nullptr;
    QRadioButton* rbKindM = nullptr;
    QRadioButton* rbKindB = nullptr;
    QPushButton* btnUnit = nullptr;
    ui::DBRichEdit* reOpis = nullptr;
    ui::DBRichEdit* reCel = nullptr;
    QPushButton* btnNowaWersja = nullptr;
    QPushButton* btnZapisz = nullptr;
    QPushButton* btnAnuluj = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void relabelFlows();
    void save();
    void cancel();
    void newVersion();
    void pickUnit();
    bool greyRow(int row) const;

    TdtmSlwB& dm_;
    TZadaniaOptions options_;
    TZadaniaChoices choices_;
    std::unique_ptr<TReplacedStatement> listStatement_;
    int idZadania_ = 0, idZhist_ = 0, idJb_ = 0, idSpraw_ = 0;
    bool confirmed_ = true;
};

// The window as a function: the task id when it closed confirmed, else 0.
int ShowZadania(int mode, int idZadania, int idZhist, const QString& state, const QString& rf, int idJb, int idSpraw,
                const TZadaniaOptions& options = {}, QWidget* parent = nullptr);

}  // namespace tarvo::dictionaries
