#pragma once
// The main window: the start-up that leads to it, the commands of its bars and menu, the list of
// the year's resolutions with its filter and calendar, and the shutdown. Rules live in the main
// data module, the menu rights function and the dispatcher; this window binds them to widgets.

#include "core/Config.h"
#include "core/mainwindow/Dispatcher.h"
#include "core/mainwindow/MenuRights.h"
#include "core/signin/PassDlg.h"
#include "core/Profile.h"

#include <QHash>
#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tarvo::ui {
class DataGrid;
}

namespace tarvo::core {

class TAppException;
class TMainConf;
class TParamsPB;
class TRights;
class TdtmMain;
class UpgradeUi;

class TMainForm : public QMainWindow, public TDispatchHost {
    Q_OBJECT
public:
    // Openers are registered into `registry` by the subsystems; the window adds the core's own.
    explicit TMainForm(TCommandRegistry& registry, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The start-up: configuration, error log, data module and connection, sign-in, rights and the
    // INI switches. False after a fatal stop (Closing is then 1).
    bool FormCreate(const QString& exePath, const QStringList& arguments);

    // Configuration and sign-in.
    TProfile Ini;
    TConfig Config;
    TStartup Startup;
    int Closing() const { return Startup.Closing; }
    TSignedInUser User;
    QString BaseCaption;
    QString FirstParameter;  // the first command-line parameter (the service word, when given)
    TAppException* AppException = nullptr;
    // Filled at creation; tests replace ShowDialog to answer the sign-in without a window.
    TSignInContext SignIn;
    // The upgrade's messages; the dialog service when unset.
    UpgradeUi* UpgradeMessages = nullptr;

    std::unique_ptr<TdtmMain> dtmMain;
    std::unique_ptr<TRights> Rights;

    // The program's parameters, made on first use over this window's data module (null before it
    // is connected). Their settings access lives as long as the window.
    TParamsPB* Params();

    // The end on a termination signal: the open work rolled back, the closing INI keys written.
    // The caller ends the process right after it.
    void Terminate();

    // Service functions: the service word as first parameter and the right to administer operators.
    bool ServiceMode();

    // Commands.
    TDispatcher::Result ItemClick(const QString& command);
    const TMenuState& MenuState() const { return menuState_; }
    void ApplyMenuRights(const QString& mode, const QString& login);
    void SetCurrentUser(const QString& login);
    void SetLoggedOut();
    void SetUserClick();  // after the user button was toggled
    void bMb_logoutClick();
    void rlcRokChange();
    // Selects a year in the selectors and runs the year change.
    void ChooseYear(const QString& rokb);

    // Filter panel and pop-up menu.
    void ShowFilterPanel();
    void FilterOk();
    void FilterOn(bool on);  // "Filtruj" / "Nie filtruj"
    void FilterClear();      // "Czyść"
    void FilterCancel();
    void TogglePopupFilter();
    void StanNaDzien();

    // Widgets that tests and other windows reach.
    QStackedWidget* Pages = nullptr;
    QWidget* PageFull = nullptr;
    QWidget* PageUnit = nullptr;
    QToolButton* SetUser = nullptr;
    QLabel* lblUser = nullptr;
    QLabel* lblUser2 = nullptr;
    QComboBox* rlcRok = nullptr;
    QComboBox* rlcRok2 = nullptr;
    QPushButton* bMb_logout = nullptr;
    QGroupBox* WpfBar = nullptr;
    QMenu* WpfMenu = nullptr;
    QGroupBox* WpfBand = nullptr;
    QGroupBox* FilterPanel = nullptr;
    QGroupBox* CalendarBar = nullptr;
    QCalendarWidget* Calendar = nullptr;
    QPushButton* btnStanNaDzien = nullptr;
    QAction* popFiltruj = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblBaza = nullptr;
    ui::DataGrid* gridUchwaly = nullptr;
    ui::DataGrid* gridUchwalyWPF = nullptr;
    QToolButton* Button(const QString& suffix) const { return buttons_.value(suffix.toLower()); }
    QAction* MenuItem(const QString& suffix) const { return actions_.value(suffix.toLower()); }
    QCheckBox* FilterBox(const QString& caption) const;

    // TDispatchHost
    bool CommandEnabled(const QString& command) override { return menuState_.Enabled(command); }
    QString VerHarm() override { return Config.VerHarm; }
    void SetCurrentUser() override { SetCurrentUser(User.UserLogin); }
    void YearChanged() override;
    void EnsurePlanProjectResolution() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<TMainConf> paramsConf_;

    void buildUi();
    QWidget* buildFullPage();
    QWidget* buildUnitPage();
    void buildMenu();
    void bindDataModule();
    void fillYearSelectors();
    void FormShow();
    void FormClose();
    void writeClosingKeys();
    void fatalStop(const QString& text);
    void askScheduleGeneration();
    QString settings(const QString& key);
    void setSettings(const QString& key, const QString& value);

    TCommandRegistry& registry_;
    TDispatcher dispatcher_;
    TMenuState menuState_;
    QHash<QString, QToolButton*> buttons_;
    QHash<QString, QAction*> actions_;
    QList<QWidget*> wpfSpacers_;
    QList<QCheckBox*> filterBoxes_;
    bool shown_ = false;
    bool closed_ = false;
    bool fillingYears_ = false;
};

}  // namespace tarvo::core
