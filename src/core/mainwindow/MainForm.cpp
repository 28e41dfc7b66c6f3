/*
 * Runs the main window from start-up to shutdown: it signs the user in, shows the command bars,
 * menus and resolution lists, and closes the database at the end. The constructor builds the
 * widgets without data; FormCreate then reads the configuration, opens the data module, binds the
 * grids and signs in, and FormShow completes the captions at the first showing. Buttons and menu
 * items of the command table share lower-case suffix keys in buttons_ and actions_, through which
 * ApplyMenuRights and rlcRokChange adjust both. dtmMain is null before FormCreate opens it and
 * after fatalStop or FormClose, so code that can run then tests it first.
 */
#include "core/mainwindow/MainForm.h"
#include "platform/data/NumberFormat.h"

#include "platform/ui/Guarded.h"
#include "platform/ui/GuardedDialog.h"

#include "core/mainwindow/AboutBox.h"
#include "core/ErrorLog.h"
#include "core/signin/Rights.h"
#include "core/upgrade/SchemaUpgrade.h"
#include "core/Utils.h"
#include "core/admin/ParamsPB.h"
#include "core/admin/Uzytkownicy.h"
#include "core/admin/frmParams.h"
#include "core/admin/frmUzytkownicy.h"
#include "core/mainwindow/dmMain.h"
#include "platform/db/EngineLock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <future>
#include <thread>

namespace tarvo::core {

namespace {

const QColor kEnabledColour(Qt::black);
// The number is the same grey as one integer: 130 * 65536 + 130 * 256 + 130 = 8553090.
const QColor kDisabledColour(130, 130, 130);  // 8553090

const QString kScheduleQuestion = QStringLiteral(
    " Ta wersja programu zawiera nową wersję harmonogramów.\n Można zachować starą wersję, albo zainstalować nową. \n"
    " (wybierz nie, jeśli chcesz pozostawić starą wersję) \n\n Czy chcesz zainstalować nową wersję harmonogramów ?");

const QString kGrPar2010Notice = QStringLiteral(
    "UWAGA !\nIstnieje możliwość dodania do słownika grup paragrafów\nnowych grup, wynikających z ustawy z dnia 27 "
    "sierpnia 2009 r.\no finansach publicznych (Dz. U. z dnia 24 września 2009 r.)\nW funkcji | Grupy paragrafów należy "
    "nacisnąć przycisk\n[grupy 2010] znajdujący się w lewym dolnym rogu.");

// The main window's title: the program's caption, then the signed-in user's name where the account
// has one (an account without first name and surname leaves the caption alone).
QString titleWithUser(const QString& caption, const QString& fullName)
{
    // simplified() trims the ends and folds inner blanks, so a name made of nothing but the space
    // between two empty parts becomes empty and adds nothing to the caption.
    const QString name = fullName.simplified();
    return name.isEmpty() ? caption : caption + QLatin1Char(' ') + name;
}

// Makes one collapsible group of a page. The box comes with a vertical layout, which makeButton
// relies on when it adds buttons through parent->layout().
QGroupBox* bar(const QString& title, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    box->setCheckable(true);  // a checked bar is expanded
    box->setChecked(true);
    new QVBoxLayout(box);
    box->layout()->setContentsMargins(4, 2, 4, 2);
    box->layout()->setSpacing(1);
    // Collapsing a bar hides its buttons.
    ui::connectGuarded(box, &QGroupBox::toggled, box, [box](bool on) {
        // The children are looked up at each toggle, so buttons added after the bar was made are
        // covered too. Only direct children are touched; anything nested follows its parent.
        for (QWidget* w : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->setVisible(on);
    });
    return box;
}

QString barTitle(TNavBar b)
{
    switch (b) {
    case TNavBar::Jednostka: return QStringLiteral("Jednostka");
    case TNavBar::Organ: return QStringLiteral("Organ");
    case TNavBar::Realizacja: return QStringLiteral("Realizacja");
    case TNavBar::Komunikacja: return QStringLiteral("Komunikacja");
    case TNavBar::Slowniki: return QStringLiteral("Słowniki");
    case TNavBar::Opcje: return QStringLiteral("Opcje");
    case TNavBar::Analiza: return QStringLiteral("Analiza");
    // This is the title before a year is known; rlcRokChange turns it into WPF for years after
    // 2010.
    case TNavBar::Wpf: return QStringLiteral("WPI");
    }
    // Reached only by a value outside the enumeration; the switch has no default, so that a
    // compiler can warn about a bar added without a title.
    return {};
}

}  // namespace

// Leaves a window that can be shown but holds no data: FormCreate has to follow. The openers
// registered here capture this window, so they may run only while it exists. They also read
// dtmMain and Rights when called, not now, because both are still null at this point.
TMainForm::TMainForm(TCommandRegistry& registry, QWidget* parent)
    : QMainWindow(parent), registry_(registry), dispatcher_(registry, *this)
{
    setObjectName(QStringLiteral("MainForm"));
    // Lends the window's own Ini to the whole program; the destructor takes it back.
    setProgramIni(&Ini);
    BaseCaption = kMainCaption;
    setWindowTitle(BaseCaption);

    SignIn.User = &User;
    // Lets the sign-in end the program through the window's fatalStop, which also drops Rights and
    // the data module.
    SignIn.FatalStop = [this](const QString& text) { fatalStop(text); };

    registry_.Register(QStringLiteral("ShowAbout"), [this](const QVariantList&) {
        // The about box has to work without a database as well; it then gets an empty version.
        ShowAbout(dtmMain ? dtmMain->VerDB : QString(), this);
    });
    registry_.Register(QStringLiteral("ChangePasswordDlg"), [this](const QVariantList&) { ChangePasswordDlg(SignIn); });
    registry_.Register(QStringLiteral("ShowParams"), [this](const QVariantList&) {
        if (!dtmMain) return;
        // The shared parameters keep their settings access after the window closes: made here
        // first so that it is not the window's own, gone with it.
        Params();
        TMainConf conf(*dtmMain);
        // Read only (level 3) shows the parameters and saves nothing.
        const bool writable = Rights && WriteGranted(Rights->GetRightLevel(QStringLiteral("P_Par")));
        ShowParams(conf, Config.IniPath, Config.MainPath, this, writable);
    });
    registry_.Register(QStringLiteral("ShowUzytkownicy"), [this](const QVariantList&) {
        if (!dtmMain) return;
        TUzytkownicyContext ctx;
        ctx.DB = &dtmMain->DB;
        ctx.Rights = Rights.get();
        ctx.User = &User;
        ctx.FrmPath = Config.FrmPath;
        ctx.ProgramTitle = kProgramTitle;
        const db::SqlResult nazwa = dtmMain->QueryValue(QStringLiteral("SELECT NAZWA AS wartosc FROM PARAMS"));
        // The name is optional: when the query fails, the field stays as it was made and the
        // window still opens.
        if (nazwa.ok()) ctx.NazwaJst = nazwa.value.toString();
        // Gives the accounts window a way to refresh the menus here after it changed rights, for
        // the login signed in at the moment of the call.
        ctx.ApplyMenuRights = [this] { SetCurrentUser(User.UserLogin); };
        ShowUzytkownicy(ctx, this);
    });
    buildUi();
    // Mode "0" with no facts and no lookup is the signed-out state, so menuState_ has a defined
    // value before the first sign-in.
    menuState_ = core::ApplyMenuRights(QStringLiteral("0"), {}, {});
}

TMainForm::~TMainForm()
{
    // Covers a window destroyed without a close event; after a normal close or Terminate the call
    // returns at once because closed_ is set.
    FormClose();
    // Withdrawn only if it still points to this window's Ini, so that an INI set by someone else
    // in the meantime stays in place.
    if (&programIni() == &Ini) setProgramIni(nullptr);
    // paramsConf_ dies with this window while the shared parameters live on. Clearing Conf keeps
    // them from pointing to a destroyed object, and the null is what Params() looks for when a
    // later window takes over.
    if (TParamsPB* p = ParamsPB(); p && p->Conf == paramsConf_.get()) p->Conf = nullptr;
}

// Returns the shared parameters and makes them at the first call. The settings access they use is
// owned here by paramsConf_. The result is null only when no parameters exist yet and there is no
// data module to make them from.
TParamsPB* TMainForm::Params()
{
    if (TParamsPB* p = ParamsPB()) {
        // Made earlier over a settings access that is gone; this window's serves from now on.
        if (!p->Conf && dtmMain) {
            paramsConf_ = std::make_unique<TMainConf>(*dtmMain);
            p->Conf = paramsConf_.get();
        }
        return p;
    }
    if (!dtmMain) return nullptr;
    paramsConf_ = std::make_unique<TMainConf>(*dtmMain);
    return &CreateParamsPB(Config.IniPath, paramsConf_.get(), Config.MainPath);
}

// ---------------------------------------------------------------- start-up

bool TMainForm::FormCreate(const QString& exePath, const QStringList& arguments)
{
    // Start-up goes in a fixed order: configuration, error log, data module, grids, sign-in, then
    // the stored interface settings. Each step needs the ones before it: the log path comes from
    // the configuration, and the sign-in needs the database. The method returns false when the
    // configuration or the data module is not to be had, or when the user gives up signing in.
    Startup.Closing = 0;
    User.clear();
    BaseCaption = kMainCaption;
    // value(0) gives an empty string when there are no arguments; ServiceMode tests this parameter
    // later.
    FirstParameter = arguments.value(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (AppException) AppException->setSignedInUser(QString());

    if (!Startup.ReadConfiguration(Config, exePath)) return false;  // restores the cursor
    if (AppException) AppException->setErrorLog(Config.ExceptLogPath());
    FillPodtypyUchwal();

    // The update program is not offered here; its switch is kept as the INI has it.
    if (settings(QStringLiteral("LiveUpdate")).isEmpty()) setSettings(QStringLiteral("LiveUpdate"), QStringLiteral("OFF"));

    DialogUpgradeUi dialogUi;
    // UpgradeMessages, when set, takes the place of the dialogs. dialogUi is declared first
    // because the reference may point to it and it has to live until the data module is made.
    UpgradeUi& upgradeUi = UpgradeMessages ? *UpgradeMessages : dialogUi;
    upgradeUi.settingsDefaults = [this] { WriteSettingsDefaults(Config.IniPath, Config.MainPath); };
    dtmMain = CreateMainDataModule(Startup, Config, Ini, upgradeUi);
    // Restored before the result is tested, so the wait cursor is gone on failure too and does not
    // cover the sign-in dialog.
    QApplication::restoreOverrideCursor();
    if (!dtmMain) return false;
    dtmMain->StartSqlMonitor(Config.SQLMonitor);

    Rights = std::make_unique<TRights>(dtmMain->DB);
    // SignIn gets plain pointers into the data module and to Rights; it owns neither, so both must
    // exist whenever LoginDlg is called.
    SignIn.DB = &dtmMain->DB;
    SignIn.Rights = Rights.get();
    bindDataModule();

    // Giving up here ends the program, whereas a cancelled sign-in in SetUserClick only leaves the
    // window signed out.
    if (!LoginDlg(SignIn, User.UserLogin)) {
        fatalStop(QStringLiteral("Rezygnacja z użytkowania programu."));
        return false;
    }
    dtmMain->UserId = User.UserId;
    SetUser->setChecked(true);
    SetCurrentUser(User.UserLogin);
    lblUser->setText(User.UserLogin);
    // Set separately, because SetCurrentUser above copied lblUser into lblUser2 while lblUser was
    // still empty.
    lblUser2->setText(User.UserLogin);
    setWindowTitle(titleWithUser(BaseCaption, User.UserFullName));

    if (settings(QStringLiteral("Interface")).isEmpty()) setSettings(QStringLiteral("Interface"), QStringLiteral("0"));
    // "1" selects the unit page; any other stored value falls back to the full page.
    Pages->setCurrentWidget(settings(QStringLiteral("Interface")) == QLatin1String("1") ? PageUnit : PageFull);
    if (settings(QStringLiteral("GridU")).isEmpty()) setSettings(QStringLiteral("GridU"), QStringLiteral("0"));
    // With "0" the toggled handler folds the band and hides its grid. With "1" nothing changes, as
    // a checkable group box starts checked, so no signal comes; bindDataModule has already set up
    // the unfolded state.
    WpfBand->setChecked(settings(QStringLiteral("GridU")) == QLatin1String("1"));

    askScheduleGeneration();
    return true;
}

void TMainForm::askScheduleGeneration()
{
    // "9" stands for a choice not yet made. Yes turns it into "1" and No into "0", and either is
    // written to the INI. Ignore leaves "9", so the method returns at the second test and writes
    // nothing.
    if (Config.VerHarm != QLatin1String("9")) return;
    const ui::Button b = ui::dialogs().ask(ui::DialogKind::Confirmation, kScheduleQuestion,
                                           {ui::Button::Yes, ui::Button::No, ui::Button::Ignore});
    if (b == ui::Button::Yes) Config.VerHarm = QStringLiteral("1");
    else if (b == ui::Button::No) Config.VerHarm = QStringLiteral("0");
    if (Config.VerHarm == QLatin1String("9")) return;
    // Ini works on a current section and entry, so both have to be selected before the text is
    // set.
    Ini.SetSection(QStringLiteral("Config"));
    Ini.SetEntry(QStringLiteral("VerHarm"));
    Ini.SetText(Config.VerHarm);
}

void TMainForm::fatalStop(const QString& text)
{
    // Does nothing when a stop is already marked in Closing. The loop below then empties the whole
    // stack of override cursors, since one restore removes only one level and a wait cursor could
    // stay over the message.
    if (Startup.Closing == 1) return;
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    Startup.FatalStop(text);
    // Rights was built on the data module's DB and therefore goes first. With dtmMain null, a
    // later FormClose or Terminate returns at once, so no closing keys are written after a fatal
    // stop.
    Rights.reset();
    dtmMain.reset();
}

QString TMainForm::settings(const QString& key)
{
    // Selects section and entry anew at each call, because Ini is shared and another user may have
    // moved its position. Callers treat an empty result as a key not set yet and store a default.
    Ini.SetSection(QStringLiteral("Settings"));
    Ini.SetEntry(key);
    return Ini.GetText();
}

void TMainForm::setSettings(const QString& key, const QString& value)
{
    Ini.SetSection(QStringLiteral("Settings"));
    Ini.SetEntry(key);
    Ini.SetText(value);
}

bool TMainForm::ServiceMode()
{
    // Both conditions must hold: a start parameter that the configuration accepts, and a Rights
    // object that allows the service functions. A database error while asking counts as a refusal.
    if (!Config.IsServiceMode(FirstParameter) || !Rights) return false;
    try {
        return Rights->ServiceFunctionsAllowed(true);
    } catch (const db::DbError&) {
        return false;
    }
}

// ---------------------------------------------------------------- shutdown

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The open windows close first through their own close path (checks, save on close); one that
    // stays open keeps the program running.
    if (!ui::CloseOpenWindows()) {
        event->ignore();
        return;
    }
    // Comes only after the other windows have closed, because FormClose destroys the data module
    // they may work with.
    ui::RunGuarded(this, [this] { FormClose(); });
    event->accept();
}

void TMainForm::FormClose()
{
    // closeEvent and the destructor both lead here, and Terminate sets the same flag, so the
    // shutdown work is done once. Without a data module there is nothing to commit or save.
    if (closed_ || !dtmMain) return;
    closed_ = true;
    try {
        dtmMain->DB.commit();
    } catch (const db::DbError&) {
        // nothing left to commit into
    }
    // Has to come before dtmMain is reset: the year to store is read from it.
    writeClosingKeys();
    // The grids were built over queries that are members of the data module, so they are deleted
    // before it. Setting the pointers to null keeps the band's toggled handler from using them.
    delete gridUchwaly;
    delete gridUchwalyWPF;
    gridUchwaly = gridUchwalyWPF = nullptr;
    try {
        Rights.reset();
        dtmMain.reset();
    } catch (...) {
        // the program ends anyway
    }
}

void TMainForm::writeClosingKeys()
{
    // Stores the year, the page and the state of the band; FormCreate reads the last two back.
    // dtmMain is used without a test, so a caller has to check it first, as FormClose and
    // Terminate do.
    setSettings(QStringLiteral("ROKB"), dtmMain->CurrentYear());
    setSettings(QStringLiteral("Interface"), Pages->currentWidget() == PageUnit ? QStringLiteral("1") : QStringLiteral("0"));
    setSettings(QStringLiteral("GridU"), WpfBand->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void TMainForm::Terminate()
{
    // Ends the work without FormClose's commit. Because closed_ is set, the destructor's call of
    // FormClose returns at once and cannot commit later what was meant to be rolled back.
    if (closed_ || !dtmMain) return;
    closed_ = true;
    writeClosingKeys();
    // Whatever window is open, its work is not finished: detaching rolls it back. The objects stay
    // for the windows still on the stack; the process ends without returning to them. The detach
    // can be held up inside the engine (a signal during the sign-in showed it spinning), so it gets
    // a bounded time: work never committed goes with the attachment when the process ends anyway.
    std::packaged_task<void()> detach([db = &dtmMain->DB] { db->close(); });
    // The future must be taken before the task is moved into the thread, as the local object is
    // empty afterwards. The thread is detached so that a stuck close() cannot hold up this method;
    // a packaged_task's future does not wait in its destructor either. dtmMain is not reset here,
    // since the thread may still be using its DB. When close() ends within three seconds, get()
    // passes on any exception it threw.
    std::future<void> done = detach.get_future();
    std::thread(std::move(detach)).detach();
    if (done.wait_for(std::chrono::seconds(3)) == std::future_status::timeout)
        db::MarkEngineHung();
    else
        done.get();
}

// ---------------------------------------------------------------- widgets

void TMainForm::buildUi()
{
    // Builds everything that needs no database. The order matters: both pages come before the year
    // signals are connected, because buildUnitPage creates rlcRok2.
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("Operator"), central));
    SetUser = new QToolButton(central);
    SetUser->setObjectName(QStringLiteral("SetUser"));
    SetUser->setCheckable(true);
    SetUser->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    SetUser->setToolTip(QStringLiteral("Aktualny użytkownik"));
    // clicked comes from the user only, not from setChecked, so code can set the button's state
    // without starting a sign-in.
    ui::connectGuarded(SetUser, &QToolButton::clicked, this, [this] { SetUserClick(); });
    header->addWidget(SetUser);
    lblUser = new QLabel(central);
    lblUser->setObjectName(QStringLiteral("lblUser"));
    lblUser->setMinimumWidth(200);
    header->addWidget(lblUser);
    header->addStretch();
    header->addWidget(new QLabel(QStringLiteral("Rok budżetowy:"), central));
    rlcRok = new QComboBox(central);
    rlcRok->setObjectName(QStringLiteral("rlcRok"));
    header->addWidget(rlcRok);
    layout->addLayout(header);

    Pages = new QStackedWidget(central);
    PageFull = buildFullPage();
    PageUnit = buildUnitPage();
    Pages->addWidget(PageFull);
    Pages->addWidget(PageUnit);
    layout->addWidget(Pages, 1);
    setCentralWidget(central);

    for (QComboBox* c : {rlcRok, rlcRok2})
        ui::connectGuarded(c, &QComboBox::currentTextChanged, this, [this](const QString& text) {
            // Both year lists end in ChooseYear, which refills the two of them and so keeps them
            // in step. The flag drops the signals that this refilling itself causes.
            if (!fillingYears_) ChooseYear(text);
        });
    buildMenu();
    resize(1100, 760);
}

QWidget* TMainForm::buildFullPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Pelny"));
    auto* row = new QHBoxLayout(page);

    auto* barsArea = new QScrollArea(page);
    barsArea->setWidgetResizable(true);
    barsArea->setFixedWidth(230);
    auto* bars = new QWidget;
    auto* barsLayout = new QVBoxLayout(bars);
    barsLayout->setSpacing(4);

    auto makeButton = [this](const TCommandDef& c, QWidget* parent) {
        const QString suffix = QLatin1String(c.suffix);
        auto* b = new QToolButton(parent);
        // For the suffix plan_pr the name is bMb_plan_pr; at the click mid(1) leaves Mb_plan_pr,
        // and the added M makes the command MMb_plan_pr. Renaming the object would therefore
        // change the command it sends.
        b->setObjectName(QStringLiteral("bMb_") + suffix);
        b->setText(QString::fromUtf8(c.button));
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The button gives "M" and its name without the first character: the menu item's command.
        ui::connectGuarded(b, &QToolButton::clicked, this, [this, b] { ItemClick(QLatin1Char('M') + b->objectName().mid(1)); });
        // Stored in lower case, as buildMenu does for actions_, so one key finds the button and
        // the menu item of a command.
        buttons_.insert(suffix.toLower(), b);
        parent->layout()->addWidget(b);
        return b;
    };

    QHash<TNavBar, QGroupBox*> groups;
    auto* main = bar(QStringLiteral("Ruriraderu"), bars);
    // The two budget bars share one box and are told apart by bold headings, so they get no entry
    // in groups.
    for (TNavBar b : {TNavBar::Jednostka, TNavBar::Organ}) {
        auto* heading = new QLabel(QStringLiteral("<b>%1</b>").arg(barTitle(b)), main);
        main->layout()->addWidget(heading);
        for (const TCommandDef& c : CommandTable())
            if (c.bar == b) makeButton(c, main);
    }
    barsLayout->addWidget(main);
    for (TNavBar b : {TNavBar::Realizacja, TNavBar::Komunikacja, TNavBar::Slowniki}) {
        groups[b] = bar(barTitle(b), bars);
        barsLayout->addWidget(groups[b]);
    }
    auto* koniec = bar(QStringLiteral("KONIEC"), bars);
    auto* close = new QPushButton(QStringLiteral("Zamknij program"), koniec);
    close->setObjectName(QStringLiteral("bZamknij"));
    ui::connectGuarded(close, &QPushButton::clicked, this, &QWidget::close);
    koniec->layout()->addWidget(close);
    bMb_logout = new QPushButton(QStringLiteral("Wyloguj"), koniec);
    bMb_logout->setObjectName(QStringLiteral("bMb_logout"));
    ui::connectGuarded(bMb_logout, &QPushButton::clicked, this, [this] { bMb_logoutClick(); });
    koniec->layout()->addWidget(bMb_logout);
    barsLayout->addWidget(koniec);
    groups[TNavBar::Opcje] = bar(barTitle(TNavBar::Opcje), bars);
    barsLayout->addWidget(groups[TNavBar::Opcje]);
    CalendarBar = bar(QStringLiteral("Kalendarz"), bars);
    CalendarBar->setObjectName(QStringLiteral("Kalendarz"));
    barsLayout->addWidget(CalendarBar);
    groups[TNavBar::Analiza] = bar(barTitle(TNavBar::Analiza), bars);
    barsLayout->addWidget(groups[TNavBar::Analiza]);
    WpfBar = bar(barTitle(TNavBar::Wpf), bars);
    WpfBar->setObjectName(QStringLiteral("WpfBar"));
    groups[TNavBar::Wpf] = WpfBar;
    barsLayout->addWidget(WpfBar);
    barsLayout->addStretch();
    // Runs after all bars are made. contains() skips Jednostka and Organ, whose buttons are
    // already in the main box; without it they would go to a null parent. Within a bar the buttons
    // keep the order of the table.
    for (const TCommandDef& c : CommandTable())
        if (groups.contains(c.bar)) makeButton(c, groups[c.bar]);
    // Empty items 3 to 5 of the multi-year group keep room for the extra buttons.
    for (int i = 0; i < 3; ++i) {
        auto* spacer = new QWidget(WpfBar);
        spacer->setFixedHeight(6);
        WpfBar->layout()->addWidget(spacer);
        // Kept in a list because rlcRokChange shows them for years after 2010 and hides them for
        // the others.
        wpfSpacers_ << spacer;
    }
    auto* unitInterface = new QPushButton(QStringLiteral("Interfejs jednostki"), bars);
    unitInterface->setObjectName(QStringLiteral("bInterfejsJednostki"));
    unitInterface->hide();  // the unit page is reached through the INI setting only
    ui::connectGuarded(unitInterface, &QPushButton::clicked, this, [this] { Pages->setCurrentWidget(PageUnit); });
    barsArea->setWidget(bars);
    row->addWidget(barsArea);

    // Resolutions, the forecast band, the filter panel and the calendar.
    auto* right = new QVBoxLayout;
    auto* title = new QLabel(kMainCaption, page);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont tf = title->font();
    tf.setPointSize(tf.pointSize() + 8);
    tf.setBold(true);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);
    right->addWidget(title);
    lblVersion = new QLabel(VersionLabelText(), page);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setAlignment(Qt::AlignCenter);
    // No database is open yet; bindDataModule and FormShow put in the real version.
    lblBaza = new QLabel(DatabaseLabelText(QString()), page);
    lblBaza->setObjectName(QStringLiteral("lblBaza"));
    lblBaza->setAlignment(Qt::AlignCenter);
    right->addWidget(lblVersion);
    right->addWidget(lblBaza);

    FilterPanel = new QGroupBox(QStringLiteral("Parametry filtrowania"), page);
    FilterPanel->setObjectName(QStringLiteral("FilterPanel"));
    auto* fl = new QGridLayout(FilterPanel);
    // The order is part of the filter: FilterOk reads the first four boxes as statuses and the
    // last two as Uchwaly and Zarzadzenia, all by index. FilterBox compares captions exactly, so a
    // changed text changes what it finds.
    const char* const boxes[] = {"zamknnięty", "otwarty", "tymczasowy", "uchwalona", "uchwały", "zarządzenia"};
    int i = 0;
    for (const char* caption : boxes) {
        auto* cb = new QCheckBox(QString::fromUtf8(caption), FilterPanel);
        cb->setChecked(true);
        filterBoxes_ << cb;
        // The four statuses fill row 0, columns 0 to 3; boxes 4 and 5 go to row 1, columns 0 and
        // 1.
        fl->addWidget(cb, i < 4 ? 0 : 1, i < 4 ? i : i - 4);
        ++i;
    }
    const std::pair<const char*, std::function<void()>> buttons[] = {
        {"OK", [this] { FilterOk(); }},
        {"Filtruj", [this] { FilterOn(true); }},
        {"Nie filtruj", [this] { FilterOn(false); }},
        {"Anuluj", [this] { FilterCancel(); }},
        {"Czyść", [this] { FilterClear(); }},
    };
    i = 0;
    for (const auto& [caption, action] : buttons) {
        auto* b = new QPushButton(QString::fromUtf8(caption), FilterPanel);
        b->setObjectName(QStringLiteral("btnFilter%1").arg(i));
        // Index 4 is the last entry of the list above, so a button inserted before it would take
        // over its tooltip, and the object names would shift as well.
        if (i == 4) b->setToolTip(QStringLiteral("Czyść parametry"));
        ui::connectGuarded(b, &QPushButton::clicked, this, action);
        fl->addWidget(b, 2, i++);
    }
    FilterPanel->hide();
    right->addWidget(FilterPanel);

    auto* gridHolder = new QWidget(page);
    // Stays empty until bindDataModule finds it by this name and puts the grid in; the grid needs
    // a query that does not exist yet.
    gridHolder->setObjectName(QStringLiteral("gridHolder"));
    new QVBoxLayout(gridHolder);
    gridHolder->layout()->setContentsMargins(0, 0, 0, 0);
    right->addWidget(gridHolder, 3);

    WpfBand = new QGroupBox(QStringLiteral("Uchwały WPF"), page);
    WpfBand->setObjectName(QStringLiteral("WpfBand"));
    WpfBand->setCheckable(true);
    new QVBoxLayout(WpfBand);
    ui::connectGuarded(WpfBand, &QGroupBox::toggled, this, [this](bool on) {
        // The band can be toggled while no grid exists: before bindDataModule and after FormClose.
        if (gridUchwalyWPF) gridUchwalyWPF->setVisible(on);
        // Folded, the band may take two text lines, enough for its title: with a font height of 15
        // that is 30 pixels. Unfolded, the limit is lifted again.
        WpfBand->setMaximumHeight(on ? QWIDGETSIZE_MAX : WpfBand->fontMetrics().height() * 2);
    });
    right->addWidget(WpfBand, 1);

    auto* calendarPanel = new QWidget(page);
    calendarPanel->setObjectName(QStringLiteral("CalendarPanel"));
    auto* cl = new QHBoxLayout(calendarPanel);
    Calendar = new QCalendarWidget(calendarPanel);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    Calendar->setGridVisible(true);
    // Month and day names in Polish whatever the desktop's language.
    Calendar->setLocale(QLocale(QLocale::Polish, QLocale::Poland));
    Calendar->setFirstDayOfWeek(Qt::Monday);
    btnStanNaDzien = new QPushButton(QStringLiteral("Stan na dzień"), calendarPanel);
    btnStanNaDzien->setObjectName(QStringLiteral("btnStanNaDzien"));
    ui::connectGuarded(Calendar, &QCalendarWidget::selectionChanged, this, [this] {
        btnStanNaDzien->setText(QStringLiteral("Stan na dzień ") + Calendar->selectedDate().toString(data::kDateFormat));
    });
    ui::connectGuarded(btnStanNaDzien, &QPushButton::clicked, this, [this] { StanNaDzien(); });
    cl->addWidget(Calendar);
    cl->addWidget(btnStanNaDzien, 0, Qt::AlignTop);
    cl->addStretch();
    // This bar holds no buttons of its own; its check mark shows and hides the calendar panel on
    // the right side of the page.
    ui::connectGuarded(CalendarBar, &QGroupBox::toggled, calendarPanel, &QWidget::setVisible);
    right->addWidget(calendarPanel);
    row->addLayout(right, 1);

    popFiltruj = new QAction(QStringLiteral("Filtruj"), this);
    popFiltruj->setObjectName(QStringLiteral("popFiltruj"));
    popFiltruj->setCheckable(true);
    ui::connectGuarded(popFiltruj, &QAction::triggered, this, [this] { TogglePopupFilter(); });
    return page;
}

QWidget* TMainForm::buildUnitPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Jednostka"));
    auto* layout = new QVBoxLayout(page);
    auto* header = new QHBoxLayout;
    lblUser2 = new QLabel(page);
    lblUser2->setObjectName(QStringLiteral("lblUser2"));
    header->addWidget(lblUser2);
    header->addStretch();
    header->addWidget(new QLabel(QStringLiteral("Rok budżetowy:"), page));
    rlcRok2 = new QComboBox(page);
    rlcRok2->setObjectName(QStringLiteral("rlcRok2"));
    header->addWidget(rlcRok2);
    layout->addLayout(header);

    // The unit page's buttons give commands the dispatcher does not know: they only re-apply the rights.
    auto* tabs = new QTabWidget(page);
    const char* const pages[][2] = {{"Wnioski", "wnioski_j"}, {"Uchwały", "uchwaly_j"}, {"Realizacja", "realizacja_j"},
                                    {"Słowniki", "slowniki_j"}, {"Opcje", "opcje_j"}};
    for (const auto& p : pages) {
        auto* w = new QWidget(tabs);
        auto* l = new QVBoxLayout(w);
        auto* b = new QPushButton(QString::fromUtf8(p[0]), w);
        // These buttons are not entered in buttons_, so ApplyMenuRights neither enables nor
        // disables them.
        b->setObjectName(QStringLiteral("bMb_") + QLatin1String(p[1]));
        ui::connectGuarded(b, &QPushButton::clicked, this, [this, b] { ItemClick(QLatin1Char('M') + b->objectName().mid(1)); });
        l->addWidget(b);
        l->addStretch();
        tabs->addTab(w, QString::fromUtf8(p[0]));
    }
    layout->addWidget(tabs, 1);
    auto* bottom = new QHBoxLayout;
    auto* logout = new QPushButton(QStringLiteral("Wyloguj"), page);
    ui::connectGuarded(logout, &QPushButton::clicked, this, [this] { bMb_logoutClick(); });
    auto* close = new QPushButton(QStringLiteral("Zamknij program"), page);
    ui::connectGuarded(close, &QPushButton::clicked, this, &QWidget::close);
    auto* standard = new QPushButton(QStringLiteral("Interfejs standardowy"), page);
    standard->setObjectName(QStringLiteral("bInterfejsStandardowy"));
    ui::connectGuarded(standard, &QPushButton::clicked, this, [this] { Pages->setCurrentWidget(PageFull); });
    bottom->addWidget(logout);
    bottom->addWidget(close);
    bottom->addStretch();
    bottom->addWidget(standard);
    layout->addLayout(bottom);
    return page;
}

void TMainForm::buildMenu()
{
    auto addItem = [this](QMenu* menu, const TCommandDef& c) {
        const QString suffix = QLatin1String(c.suffix);
        QAction* a = menu->addAction(QString::fromUtf8(c.menu));
        // The object name is the command itself, so the click passes it on unchanged, unlike the
        // buttons, whose names are converted.
        a->setObjectName(QStringLiteral("MMb_") + suffix);
        ui::connectGuarded(a, &QAction::triggered, this, [this, a] { ItemClick(a->objectName()); });
        actions_.insert(suffix.toLower(), a);
    };
    const std::pair<const char*, QList<TNavBar>> menus[] = {
        {"&Budżet", {TNavBar::Jednostka, TNavBar::Organ}},
        {"&Realizacja", {TNavBar::Realizacja}},
        {"&Komunikacja", {TNavBar::Komunikacja}},
        {"&Słowniki", {TNavBar::Slowniki}},
        {"&Analiza", {TNavBar::Analiza}},
        {"&WPI", {TNavBar::Wpf}},
        {"&Opcje", {TNavBar::Opcje}},
    };
    for (const auto& [title, bars] : menus) {
        QMenu* m = menuBar()->addMenu(QString::fromUtf8(title));
        // Remembered so that rlcRokChange can retitle the menu along with its bar.
        if (bars.contains(TNavBar::Wpf)) WpfMenu = m;
        for (TNavBar b : bars)
            for (const TCommandDef& c : CommandTable())
                if (c.bar == b) addItem(m, c);
        if (bars.contains(TNavBar::Opcje)) {
            // The two entries below do not come from the command table and are not in actions_, so
            // ApplyMenuRights leaves them alone and a signed-out user can still sign in or quit.
            m->addSeparator();
            QAction* logout = m->addAction(QStringLiteral("Wyloguj"));
            ui::connectGuarded(logout, &QAction::triggered, this, [this] { bMb_logoutClick(); });
            QAction* end = m->addAction(QStringLiteral("Koniec"));
            end->setObjectName(QStringLiteral("MMb_koniec"));
            ui::connectGuarded(end, &QAction::triggered, this, &QWidget::close);
        }
    }
}

void TMainForm::bindDataModule()
{
    // Called by FormCreate once the data module exists and before the sign-in. The grids cannot be
    // made in buildUi, because each is built over a query of the module.
    auto* holder = PageFull->findChild<QWidget*>(QStringLiteral("gridHolder"));
    gridUchwaly = new ui::DataGrid(&dtmMain->qryUchwaly, holder);
    gridUchwaly->setObjectName(QStringLiteral("gridUchwaly"));
    holder->layout()->addWidget(gridUchwaly);
    gridUchwalyWPF = new ui::DataGrid(&dtmMain->qryUchwalyWPF, WpfBand);
    gridUchwalyWPF->setObjectName(QStringLiteral("gridUchwalyWPF"));
    WpfBand->layout()->addWidget(gridUchwalyWPF);
    // The toggled handler had no grid to act on until now, so the visibility and height for the
    // band's present state are set here directly.
    gridUchwalyWPF->setVisible(WpfBand->isChecked());
    WpfBand->setMaximumHeight(WpfBand->isChecked() ? QWIDGETSIZE_MAX : WpfBand->fontMetrics().height() * 2);
    for (ui::DataGrid* g : {gridUchwaly, gridUchwalyWPF}) {
        g->declareColumns({{QStringLiteral("DATAROZP"), QStringLiteral("Data rozpoczęcia"), 10},
                           {QStringLiteral("s_STATUS"), QStringLiteral("Status"), 14},
                           {QStringLiteral("s_TYP"), QStringLiteral("Typ"), 20},
                           {QStringLiteral("NR_U"), QStringLiteral("Numer uchwały"), 16},
                           {QStringLiteral("DATA_U"), QStringLiteral("Data uchwały"), 10}});
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        g->horizontalHeader()->setStretchLastSection(true);
        g->verticalHeader()->hide();
    }
    // Unfolded, the forecast resolutions keep several rows in sight: the list above takes the
    // band's share of the height and the calendar below its own, which left barely two.
    constexpr int kWpfRowsKept = 5;
    // Header, five rows and the frame at top and bottom: with a header of 25, rows of 30 and a
    // frame of 1 the minimum is 25 + 150 + 2 = 177 pixels.
    gridUchwalyWPF->setMinimumHeight(gridUchwalyWPF->horizontalHeader()->sizeHint().height() +
                                     kWpfRowsKept * gridUchwalyWPF->verticalHeader()->defaultSectionSize() + 2 * gridUchwalyWPF->frameWidth());
    gridUchwaly->setContextMenuPolicy(Qt::CustomContextMenu);
    ui::connectGuarded(gridUchwaly, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(this);
        QAction* verify = menu.addAction(QStringLiteral("Weryfikacja"));
        verify->setEnabled(User.signedIn());  // nothing but the about box works signed out
        ui::connectGuarded(verify, &QAction::triggered, this, [this] {
            if (User.signedIn()) registry_.Open(QStringLiteral("ShowKontrolaB"), {0, 0});
        });
        ui::connectGuarded(menu.addAction(QStringLiteral("Parametry filtrowania")), &QAction::triggered, this, [this] { ShowFilterPanel(); });
        // The action belongs to the window and is only lent to this short-lived menu, so its check
        // mark carries over from one opening to the next.
        menu.addAction(popFiltruj);
        // A scroll area reports this position relative to its viewport; mapping from the grid
        // itself would shift the menu by the headers and the frame.
        menu.exec(gridUchwaly->viewport()->mapToGlobal(pos));
    });
    fillYearSelectors();
    lblBaza->setText(DatabaseLabelText(dtmMain->VerDB));
}

void TMainForm::fillYearSelectors()
{
    // Clearing and filling a combo box sends currentTextChanged. While the flag is set the handler
    // ignores it; otherwise each refill would call ChooseYear, which refills again.
    fillingYears_ = true;
    QStringList years;
    data::DataSet& lata = dtmMain->qryLata;
    for (int i = 0; i < lata.RecordCount(); ++i)
        years << lata.ValueAt(i, lata.FieldByName(QStringLiteral("ROKB")).Index()).toString().trimmed();
    for (QComboBox* c : {rlcRok, rlcRok2}) {
        c->clear();
        c->addItems(years);
        // The lists are filled from the table, so a current year missing there leaves the first
        // entry selected.
        c->setCurrentText(dtmMain->CurrentYear());
    }
    fillingYears_ = false;
}

QCheckBox* TMainForm::FilterBox(const QString& caption) const
{
    for (QCheckBox* b : filterBoxes_)
        if (b->text() == caption) return b;
    return nullptr;
}

// ---------------------------------------------------------------- rights and commands

TDispatcher::Result TMainForm::ItemClick(const QString& command) { return dispatcher_.ItemClick(command); }

// Works out the state of the table's commands and puts it on their buttons and menu items. Mode
// "0" means signed out and "1" signed in. Without a data module the facts keep their defaults, and
// without Rights the lookup stays empty.
void TMainForm::ApplyMenuRights(const QString& mode, const QString& login)
{
    TMenuFacts facts;
    if (dtmMain) facts = ReadMenuFacts(*dtmMain);
    TRightLookup lookup;
    if (Rights) {
        lookup = [this](const QString& code) {
            try {
                return int(Rights->GetRightLevel(code));
            } catch (const db::DbError&) {
                return int(rlNone);  // unreadable rights grant nothing
            }
        };
    }
    // The qualifier is needed: a bare ApplyMenuRights would name this method, not the function
    // that works out the state.
    menuState_ = core::ApplyMenuRights(mode, facts, lookup);
    for (auto it = buttons_.begin(); it != buttons_.end(); ++it) {
        const bool on = menuState_.Enabled(QStringLiteral("mmb_") + it.key());
        QToolButton* b = it.value();
        b->setEnabled(on);
        QPalette p = b->palette();
        p.setColor(QPalette::ButtonText, on ? kEnabledColour : kDisabledColour);
        // The line before sets the colour for all states of the widget, so the disabled grey has
        // to be put in after it. Reversed, an enabled button that is disabled later would show
        // black text.
        p.setColor(QPalette::Disabled, QPalette::ButtonText, kDisabledColour);
        b->setPalette(p);
        if (QAction* a = actions_.value(it.key())) a->setEnabled(on);
    }
    for (const QString& suffix : {QStringLiteral("plan_pr")}) {
        // This command is also hidden, not just disabled, when the menu state says so. Lookups by
        // suffix test the result, as the table may lack the entry.
        if (QToolButton* b = buttons_.value(suffix)) b->setVisible(menuState_.planPrVisible);
        if (QAction* a = actions_.value(suffix)) a->setVisible(menuState_.planPrVisible);
    }
    (void)login;
}

// The common way to refresh the rights, used after a sign-in, a year change and a filter change.
// An empty login leads to the signed-out state, so callers can pass User.UserLogin without testing
// it.
void TMainForm::SetCurrentUser(const QString& login)
{
    if (AppException) AppException->setSignedInUser(login);
    if (login.isEmpty()) SetLoggedOut();
    else ApplyMenuRights(QStringLiteral("1"), login);
    lblUser2->setText(lblUser->text());
}

void TMainForm::SetLoggedOut()
{
    if (AppException) AppException->setSignedInUser(QString());
    // Touches only the menus and the user named in error reports; clearing User, the labels and
    // the open rights is left to SetUserClick.
    ApplyMenuRights(QStringLiteral("0"), QString());
}

void TMainForm::SetUserClick()
{
    // The button has already switched when this runs, so its state is the one wanted: checked asks
    // for a sign-in, unchecked for a sign-out. Code that calls this method itself must switch the
    // button first, as bMb_logoutClick does.
    if (SetUser->isChecked()) {
        bool ok = false;
        if (dtmMain) {
            // The user table is open only around the dialog.
            dtmMain->TblUser.Open();
            ok = LoginDlg(SignIn, User.UserLogin);
            dtmMain->TblUser.Close();
        }
        if (ok) {
            // Needs no test of dtmMain, since ok can be true only when the data module was there.
            dtmMain->UserId = User.UserId;
            lblUser->setText(User.UserLogin);
            SetCurrentUser(User.UserLogin);
        } else {
            // Unchecking the button sends a failed or cancelled sign-in into the signed-out branch
            // below, where the previous user's data are cleared.
            SetUser->setChecked(false);
            SetLoggedOut();
        }
    } else {
        SetLoggedOut();
    }
    // The state is read again because a failed sign-in may have changed it since the first test.
    // From here on the captions, title and user data follow the final state.
    if (SetUser->isChecked()) {
        SetUser->setToolTip(QStringLiteral("Wyloguj się z systemu"));
        bMb_logout->setText(QStringLiteral("Wyloguj ") + User.UserLogin);
        setWindowTitle(titleWithUser(BaseCaption, User.UserFullName));
    } else {
        SetUser->setToolTip(QStringLiteral("Zaloguj się do systemu"));
        bMb_logout->setText(QStringLiteral("Zaloguj"));
        lblUser->clear();
        lblUser2->clear();
        User.clear();
        if (Rights) Rights->CloseUserRights();
        if (dtmMain) dtmMain->UserId = 0;
        setWindowTitle(BaseCaption);
        SetLoggedOut();
    }
}

void TMainForm::bMb_logoutClick()
{
    // setChecked sends no clicked signal, so SetUserClick has to be called explicitly and runs
    // once.
    SetUser->setChecked(!SetUser->isChecked());
    SetUserClick();
}

void TMainForm::ChooseYear(const QString& rokb)
{
    // An empty text or the year already in use asks for no change, so neither reloads anything.
    if (!dtmMain || rokb.isEmpty() || rokb == dtmMain->CurrentYear()) return;
    if (dtmMain->SetYear(rokb)) rlcRokChange();
    // Runs even when SetYear refuses: both lists then go back from the rejected choice to the year
    // still in use.
    fillYearSelectors();
}

void TMainForm::rlcRokChange()
{
    // The rights are worked out again first, as the menu facts come from the data module, whose
    // year may have changed.
    SetCurrentUser(User.UserLogin);
    // Compared as text, which orders four-digit years correctly: "2011" gives true, while "2010"
    // and "2009" give false. Without a data module the result is false too.
    const bool wpf = dtmMain && dtmMain->CurrentYear() > QLatin1String("2010");
    WpfBar->setTitle(wpf ? QStringLiteral("WPF") : QStringLiteral("WPI"));
    if (WpfMenu) WpfMenu->setTitle(wpf ? QStringLiteral("&WPF") : QStringLiteral("&WPI"));
    for (const QString& suffix : {QStringLiteral("wpi")}) {
        if (QToolButton* b = buttons_.value(suffix)) b->setText(wpf ? QStringLiteral("Przedsięwzięcia") : QStringLiteral("Zadania"));
        if (QAction* a = actions_.value(suffix)) a->setText(wpf ? QStringLiteral("Przedsięwzięcia") : QStringLiteral("Zadania"));
    }
    for (QWidget* s : wpfSpacers_) s->setVisible(wpf);
    // Written in lower case to match the keys of buttons_ and actions_; a suffix in its original
    // case would not be found.
    for (const char* suffix : {"uchwwpf", "limitywpf", "progwpf", "slwwpf"}) {
        if (QToolButton* b = buttons_.value(QLatin1String(suffix))) b->setVisible(wpf);
        if (QAction* a = actions_.value(QLatin1String(suffix))) a->setVisible(wpf);
    }
    WpfBand->setVisible(wpf);
}

void TMainForm::YearChanged()
{
    if (!dtmMain) return;
    // The years are reloaded before the lists are filled, since fillYearSelectors reads qryLata.
    // rlcRokChange comes last so that titles and rights fit the year now current.
    dtmMain->ReloadYears();
    fillYearSelectors();
    rlcRokChange();
}

void TMainForm::EnsurePlanProjectResolution()
{
    // The temporary resolution is made by an operator who writes the requests, whose plans it holds.
    if (dtmMain) dtmMain->EnsurePlanProjectResolution(Rights && WriteGranted(Rights->GetRightLevel(QStringLiteral("P_W"))));
}

// ---------------------------------------------------------------- show, filter, calendar

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window gets this event each time it is shown again, so the flag limits FormShow to the
    // first time.
    if (!shown_) {
        shown_ = true;
        ui::RunGuarded(this, [this] { FormShow(); });
    }
}

void TMainForm::FormShow()
{
    QString version = VersionLabelText();
    QStringList parts = QCoreApplication::applicationVersion().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (!parts.isEmpty()) {
        while (parts.size() < 4) parts << QStringLiteral("0");
        version += QStringLiteral(" / build: ") + parts.mid(0, 4).join(QLatin1Char('.'));
    }
    lblVersion->setText(version);
    lblBaza->setText(DatabaseLabelText(dtmMain ? dtmMain->VerDB : QString()));
    bMb_logout->setText(QStringLiteral("Wyloguj ") + User.UserLogin);
    Calendar->setSelectedDate(QDate::currentDate());
    if (settings(QStringLiteral("GrPar2010")) == QLatin1String("NO"))
        ui::dialogs().information(kGrPar2010Notice);
    // The bars were built with the WPI titles and all commands visible; this call fits them to the
    // year that was opened.
    rlcRokChange();
}

void TMainForm::ShowFilterPanel() { FilterPanel->show(); }

void TMainForm::FilterOk()
{
    // Copies the boxes into the filter without applying it: the list is filtered anew only through
    // ApplyUchwalyFilter, which FilterOn calls after this.
    FilterPanel->hide();
    if (!dtmMain) return;
    TUchwalyFilter& f = dtmMain->UchwalyFilter();
    f.StatusSet = StatusSetFromBoxes(filterBoxes_[0]->isChecked(), filterBoxes_[1]->isChecked(),
                                     filterBoxes_[2]->isChecked(), filterBoxes_[3]->isChecked());
    f.Uchwaly = filterBoxes_[4]->isChecked();
    f.Zarzadzenia = filterBoxes_[5]->isChecked();
}

void TMainForm::FilterOn(bool on)
{
    FilterOk();
    if (!dtmMain) return;
    dtmMain->UchwalyFilter().On = on;
    // Keeps the check mark of the context menu in line with the filter. setChecked does not send
    // triggered, so TogglePopupFilter is not set off.
    popFiltruj->setChecked(on);
    dtmMain->ApplyUchwalyFilter();
    SetCurrentUser(User.UserLogin);  // the plan-project command follows the list as filtered
}

void TMainForm::FilterClear()
{
    // The boxes are checked first because FilterOn takes them over through FilterOk; the filter
    // then allows everything and is switched off as well.
    for (QCheckBox* b : filterBoxes_) b->setChecked(true);
    FilterOn(false);
}

// The filter held by the data module stays as it was, since the boxes are not read.
void TMainForm::FilterCancel() { FilterPanel->hide(); }

void TMainForm::TogglePopupFilter()
{
    if (!dtmMain) return;
    TUchwalyFilter& f = dtmMain->UchwalyFilter();
    // Takes over the two kinds of document only; StatusSet stays as FilterOk last stored it.
    f.Uchwaly = filterBoxes_[4]->isChecked();
    f.Zarzadzenia = filterBoxes_[5]->isChecked();
    f.On = !f.On;
    // Qt has already switched the check mark by itself at the click; setting it from On makes the
    // filter's own state decide.
    popFiltruj->setChecked(f.On);
    dtmMain->ApplyUchwalyFilter();
    SetCurrentUser(User.UserLogin);
}

void TMainForm::StanNaDzien()
{
    // Uses the date selected in the calendar, which FormShow sets to today; without a data module
    // the button does nothing.
    if (dtmMain) dtmMain->PositionAtDate(Calendar->selectedDate());
}

}  // namespace tarvo::core
