/*
 * Starts the real main window on the fixture's database copy and drives it through its buttons,
 * menus, year selector, filters and calendar. A test seeds rows, writes the program INI and calls
 * start(), which drops the seeding attachment, signs in through a scripted dialog and leaves the
 * outcome in started. Checks then read the window's widgets, the dialogs shown, the INI and log
 * files, or the database through a new attachment. Two cases go beyond the window in this process:
 * one also runs the upgrade tool, another sends a signal to a child process.
 */
#include "support/MainModule.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/signin/Passwords.h"
#include "core/mainwindow/dmMain.h"
#include "platform/data/TableModel.h"
#include "platform/ini/ProfileFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/text/Win1250.h"
#include "support/FileBytes.h"
#include "support/ScopedEnv.h"
#include "support/ToolRun.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <csignal>

using namespace tarvo;
using namespace tarvo::test;

namespace {

// The account inserted by the fixture, the scripted sign-in and the child process of the signal
// test must agree on these two values.
const QString kLogin = QStringLiteral("JAN");
const QString kPassword = QStringLiteral("Kwiecien-2011!");

}  // namespace

// The program's start on a copy of the template: WIN.INI names the program INI, which names the
// database; an operator with every right signs in through the sign-in logic.
class MainFormTest : public MainDbFixture {
protected:
    MainFormTest()
    {
        exePath = QDir(config.dir()).filePath(QStringLiteral("tarvo"));
        QFile win(config.winIni());
        EXPECT_TRUE(win.open(QIODevice::WriteOnly));
        win.write(QStringLiteral("[KWENDOR]\ntarvo=%1\n").arg(iniPath).toUtf8());
        win.close();
        // Without a VerHarm key the start asks which schedules to use; tests that do not want the
        // question write the INI again with the key.
        writeIni(QStringLiteral("DBBase=test.fdb\n"));

        // The statement passes ID 0 and takes the account's key from RETURNING. The next password
        // change lies in 2080, so this account signs in without being made to change its password.
        const QVariant id = seed().scalar(
            QStringLiteral("INSERT INTO USER_ (ID, USERID, PAS, PTYPE, PASS_HASH, LAST_PASS_CH, NEXT_PASS_CH, FAIL_CNT,"
                           " FAIL_MAX, FAIL_LAST, ISACTIVE, CREATOR, CR_DATE, OPERATOR_, OP_DATE, IMIE, NAZWISKO)"
                           " VALUES (0, :L, :P, 0, :H, CURRENT_DATE, DATE '2080-12-31', 0, 0, CURRENT_DATE, 1, 0,"
                           " CURRENT_DATE, 0, CURRENT_DATE, 'Jan', 'Kowalski') RETURNING ID"),
            {{QStringLiteral("L"), kLogin},
             {QStringLiteral("P"), core::PasswordHash(kPassword)},
             {QStringLiteral("H"), int(core::phArgon2id)}});
        userId = id.toInt();
        // Twenty bytes of 0xFF set all 160 bits, the same string for reading and for writing.
        seed().execute(QStringLiteral("INSERT INTO S_SEC_R (ID_SYS, USERID, HIST, LASTMODIFY, LASTOPERMOD, TYP, ID_POZ,"
                                      " RIGHTS_R, RIGHTS_W) VALUES (1, :U, 0, CURRENT_TIMESTAMP, 0, 0, 0, :R, :R)"),
                       {{QStringLiteral("U"), id}, {QStringLiteral("R"), QByteArray(20, char(0xFF))}});
        seed().commit();
    }
    // Replaces the whole file, so keys the program wrote at an earlier close are gone. The
    // argument holds complete lines, each with its own line end, that follow DBPath in the
    // [Config] section.
    void writeIni(const QString& config)
    {
        QFile f(iniPath);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Both values go in with a single arg call, so a percent sign in the folder's name is not
        // taken for a placeholder.
        f.write(QStringLiteral("[Config]\nDBPath=%1/\n%2").arg(db.dir(), config).toUtf8());
    }
    // Returns the window even when the start failed; look at started before touching its data
    // module. The seeding attachment is closed first, and the next seed() opens a new one.
    std::unique_ptr<core::TMainForm> start(bool signIn = true, const QStringList& arguments = {})
    {
        if (seedConn) {
            seedConn->close();
            seedConn.reset();
        }
        auto form = std::make_unique<core::TMainForm>(registry);
        form->UpgradeMessages = &upgradeUi;
        // Takes the place of the modal dialog by handing it the login and password directly. With
        // signIn false Ok is not called, which amounts to a cancel; an outcome other than Accept
        // ends the sign-in the same way.
        form->SignIn.ShowDialog = [signIn](core::TPassDlg& d) {
            return signIn && d.Ok(kLogin, kPassword).outcome == core::TPassDlg::Outcome::Accept;
        };
        started = form->FormCreate(exePath, arguments);
        return form;
    }
    // Reads the bytes on disk instead of asking the fixture's ini object, so the test sees exactly
    // what was written. A file that cannot be opened gives an empty text, which the callers'
    // checks then report.
    QString iniFileText()
    {
        QFile f(iniPath);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    QString exePath;
    int userId = 0;
    // Belongs to the fixture, so it outlives the window that a test holds in a local variable and
    // that registers its openers here.
    core::TCommandRegistry registry;
    // The result of the last FormCreate, set by start().
    bool started = false;
};

TEST_F(MainFormTest, NormalStartAndCloseWritesTheIniKeys)
{
    year(QStringLiteral("2011"));
    year(QStringLiteral("2012"));
    // Has to be queued before start(), because the question comes up while FormCreate runs.
    dialogs.answer(ui::Button::Yes);  // install the second-generation schedules
    auto form = start();
    ASSERT_TRUE(started) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form->Closing(), 0);
    EXPECT_EQ(form->User.UserLogin, kLogin);
    // The caption names the user in full, the user labels show the login.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Ruriraderu budżetu Jan Kowalski"));
    EXPECT_EQ(form->lblUser->text(), kLogin);
    EXPECT_EQ(form->lblUser2->text(), kLogin);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].buttons, (std::vector<ui::Button>{ui::Button::Yes, ui::Button::No, ui::Button::Ignore}));
    EXPECT_TRUE(dialogs.shown()[0].text.contains(QStringLiteral("Czy chcesz zainstalować nową wersję harmonogramów ?")));

    form->show();
    // The start picks the later year, 2012, so ROKB=2011 in the file proves that the choice made
    // here was saved.
    form->ChooseYear(QStringLiteral("2011"));
    form->close();
    // The window is gone before the file is read, so whatever it writes while closing or being
    // destroyed is in it.
    form.reset();

    const QString text = iniFileText();
    // VerHarm=1 is the stored form of the Yes answered above.
    for (const char* line : {"DBHost=\n", "SQLMonitor=\n", "VerHarm=1\n", "DBBase=test.fdb\n", "DBType=firebird-1.5\n",
                             "DBPort=0\n", "LiveUpdate=OFF\n", "ROKB=2011\n", "Interface=0\n", "GridU=0\n"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << "\n" << text.toStdString();
    // The folders differ from run to run, so the presence of the key is all that is checked.
    for (const char* key : {"MainPath=", "RootPath=", "DataPath=", "FrmPath="})
        EXPECT_TRUE(text.contains(QLatin1String(key))) << key;
}

// An account without first name and surname (as the schema's starting accounts come) leaves the
// title the program's caption alone, without blanks after it.
TEST_F(MainFormTest, AnAccountWithoutANameLeavesTheCaptionAlone)
{
    year(QStringLiteral("2011"));
    seed().execute(QStringLiteral("UPDATE USER_ SET IMIE = NULL, NAZWISKO = NULL WHERE ID = :ID"), {{QStringLiteral("ID"), userId}});
    seed().commit();
    // VerHarm is already set, so the start asks nothing and needs no scripted answer.
    writeIni(QStringLiteral("DBBase=test.fdb\nVerHarm=1\n"));
    auto form = start();
    ASSERT_TRUE(started) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Ruriraderu budżetu"));
    EXPECT_EQ(form->lblUser->text(), kLogin);
}

TEST_F(MainFormTest, MissingDatabaseFileEndsTheStart)
{
    writeIni(QStringLiteral("DBBase=missing.fdb\nVerHarm=1\n"));
    auto form = start();
    EXPECT_FALSE(started);
    EXPECT_EQ(form->Closing(), 1);
    // A failed start leaves no data module behind, so nothing may be read through it.
    EXPECT_FALSE(form->dtmMain);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral(
                                   "Błąd otwarcia podstawowych tabel bazy danych systemu. Program zakończy teraz pracę!")});
}

TEST_F(MainFormTest, CancelledSignInEndsTheStart)
{
    writeIni(QStringLiteral("DBBase=test.fdb\nVerHarm=0\n"));
    // The database opens normally here; it is the cancelled sign-in that ends the start, and the
    // data module must be released all the same.
    auto form = start(false);
    EXPECT_FALSE(started);
    EXPECT_EQ(form->Closing(), 1);
    EXPECT_FALSE(form->dtmMain);
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("Rezygnacja z użytkowania programu. Program zakończy teraz pracę!")});
}

TEST_F(MainFormTest, SignedOutOnlyTheAboutBoxWorksAndScreenshots)
{
    year(QStringLiteral("2012"));
    // Two resolutions of the year, with different statuses, fill the list for the pictures taken
    // below.
    uchwala({QStringLiteral("2012"), 1, QStringLiteral("PB"), 0, QDate(2012, 1, 15), 1, QStringLiteral("XII/100/2011")});
    uchwala({QStringLiteral("2012"), 9, QStringLiteral("PB"), 0, QDate(2011, 12, 20), 1, QStringLiteral("XI/90/2011")});
    writeIni(QStringLiteral("DBBase=test.fdb\nVerHarm=1\n"));
    auto form = start();
    ASSERT_TRUE(started);
    form->show();
    // Lets pending layout and paint events run, so the picture shows the finished window.
    QApplication::processEvents();
    // The pictures land beside the test program.
    const QString folder = QCoreApplication::applicationDirPath();
    EXPECT_TRUE(form->grab().save(folder + QStringLiteral("/mainwin-signed-in.png")));
    EXPECT_TRUE(form->Button(QStringLiteral("uchw"))->isEnabled());
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lblBaza"))->text(), QStringLiteral("baza: ") + form->dtmMain->VerDB);

    // Signing out keeps the window and its data module; VerDB is still read through it further
    // down.
    form->bMb_logoutClick();
    QApplication::processEvents();
    EXPECT_TRUE(form->grab().save(folder + QStringLiteral("/mainwin-signed-out.png")));
    EXPECT_EQ(form->User.UserId, 0);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Ruriraderu budżetu"));
    EXPECT_EQ(form->bMb_logout->text(), QStringLiteral("Zaloguj"));
    // The button and the menu item are checked separately, since each carries its own enabled
    // state.
    for (const core::TCommandDef& c : core::CommandTable()) {
        const bool about = QLatin1String(c.suffix) == QLatin1String("about");
        EXPECT_EQ(form->Button(QLatin1String(c.suffix))->isEnabled(), about) << c.suffix;
        EXPECT_EQ(form->MenuItem(QLatin1String(c.suffix))->isEnabled(), about) << c.suffix;
    }
    // A disabled command is refused by the dispatcher too, so a call that goes round the greyed
    // button opens nothing.
    EXPECT_EQ(form->ItemClick(QStringLiteral("MMb_uchw")), core::TDispatcher::Result::Refused);
    EXPECT_EQ(form->Button(QStringLiteral("jed"))->palette().color(QPalette::ButtonText), QColor(130, 130, 130));

    // The about box still opens, with the version and the database's schema version.
    QStringList aboutTexts;
    // Queued before the command because the about box is modal: ItemClick does not return until it
    // closes, and the timer fires inside the box's own event loop. It gathers the labels first and
    // then closes the box.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        for (QLabel* l : box->findChildren<QLabel*>()) aboutTexts << l->text();
        box->close();
    });
    EXPECT_EQ(form->ItemClick(QStringLiteral("MMb_about")), core::TDispatcher::Result::Done);
    EXPECT_EQ(aboutTexts, (QStringList{QStringLiteral("Ruriraderu Budżetu"), QStringLiteral("wersja: 1.2.0 (25.01.2011)"),
                                       QStringLiteral("baza: ") + form->dtmMain->VerDB}));
    // The core's own windows are registered by the main window.
    for (const char* opener : {"ShowAbout", "ChangePasswordDlg", "ShowParams", "ShowUzytkownicy"})
        EXPECT_TRUE(registry.IsRegistered(QLatin1String(opener))) << opener;
}

TEST_F(MainFormTest, YearSelectorSwitchesTheListAndTheMultiYearGroup)
{
    year(QStringLiteral("2010"));
    year(QStringLiteral("2011"));
    // The earlier year gets the one resolution, so the list's count tells which year it shows.
    uchwala({QStringLiteral("2010"), 1, QStringLiteral("PB"), 0, QDate(2010, 1, 15)});
    writeIni(QStringLiteral("DBBase=test.fdb\nVerHarm=1\n"));
    auto form = start();
    ASSERT_TRUE(started);
    form->show();
    // Of the two years the start takes the later one.
    EXPECT_EQ(form->dtmMain->CurrentYear(), QStringLiteral("2011"));
    EXPECT_EQ(form->WpfBar->title(), QStringLiteral("WPF"));
    EXPECT_EQ(form->Button(QStringLiteral("WPI"))->text(), QStringLiteral("Przedsięwzięcia"));
    EXPECT_FALSE(form->Button(QStringLiteral("jed"))->isEnabled());  // no resolutions, no units

    // Changing one selector must carry over to the data module, the second selector, the list and
    // the group's captions. For 2011 the group reads WPF with "Przedsięwzięcia"; for 2010 it reads
    // WPI with "Zadania", and the limits button and the forecast band are hidden.
    form->rlcRok->setCurrentText(QStringLiteral("2010"));
    EXPECT_EQ(form->dtmMain->CurrentYear(), QStringLiteral("2010"));
    EXPECT_EQ(form->rlcRok2->currentText(), QStringLiteral("2010"));
    EXPECT_EQ(form->dtmMain->qryUchwaly.RecordCount(), 1);
    EXPECT_EQ(form->WpfBar->title(), QStringLiteral("WPI"));
    EXPECT_EQ(form->Button(QStringLiteral("WPI"))->text(), QStringLiteral("Zadania"));
    EXPECT_TRUE(form->Button(QStringLiteral("limityWPF"))->isHidden());
    EXPECT_TRUE(form->WpfBand->isHidden());
}

// Unfolded by a click on its title, "Uchwały WPF" shows several forecast resolutions at the window's
// starting size on a 1280 × 800 screen with the calendar shown below (it showed barely two), and the
// resolutions' list above keeps more rows than it; folded again, the list takes the room back.
TEST_F(MainFormTest, TheForecastResolutionsBandShowsSeveralRows)
{
    year(QStringLiteral("2011"));
    writeIni(QStringLiteral("DBBase=test.fdb\nVerHarm=1\n"));
    auto form = start();
    ASSERT_TRUE(started);
    form->show();
    hands::Activate(*form);
    // The starting state the measurements depend on: the band folded and the calendar taking its
    // share of the height.
    ASSERT_TRUE(form->WpfBand->isVisible());
    ASSERT_TRUE(form->Calendar->isVisible());
    ASSERT_FALSE(form->WpfBand->isChecked());
    QAbstractItemView* list = form->findChild<QAbstractItemView*>(QStringLiteral("gridUchwaly"));
    QAbstractItemView* wpf = form->findChild<QAbstractItemView*>(QStringLiteral("gridUchwalyWPF"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(wpf, nullptr);
    // Kept for the last check, where folding the band must give back exactly this height.
    const int folded = list->viewport()->height();
    hands::ClickTitleCheck(form->WpfBand);
    ASSERT_TRUE(form->WpfBand->isChecked());
    ASSERT_TRUE(wpf->isVisible());
    // Counts whole rows: the division drops a partly visible one, so 110 pixels at 24 a row make
    // 4. The cast needs both grids to be table views.
    const auto rows = [](QAbstractItemView* g) {
        return g->viewport()->height() / static_cast<QTableView*>(g)->verticalHeader()->defaultSectionSize();
    };
    EXPECT_GE(rows(wpf), 4) << wpf->viewport()->height();
    EXPECT_GT(rows(list), rows(wpf)) << list->viewport()->height();
    EXPECT_TRUE(QRect(0, 0, 1280, 800).contains(form->frameGeometry()));
    EXPECT_TRUE(WindowFaults(form.get()).isEmpty()) << WindowFaults(form.get()).join(QLatin1Char('\n')).toStdString();
    SavePicture(*form, "mainform_wpf_band.png");
    hands::ClickTitleCheck(form->WpfBand);
    ASSERT_FALSE(wpf->isVisible());
    EXPECT_EQ(list->viewport()->height(), folded);
}

// The list of the year's resolutions shows their dates as the program writes dates (day, month,
// year), each cell as the test's own reading of the row writes it.
TEST_F(MainFormTest, TheResolutionsListShowsItsDatesAsTheProgramWritesThem)
{
    year(QStringLiteral("2026"));
    uchwala({QStringLiteral("2026"), 9, QStringLiteral("PB"), 0, QDate(2026, 1, 28), 1, QStringLiteral("XX/1/2026")});
    uchwala({QStringLiteral("2026"), 1, QStringLiteral("KP"), 2, QDate(2026, 10, 1), 1, QStringLiteral("XXX/9/2026")});
    // uchwala() stores one date in all the date columns, so this moves DATAROZP apart: three days
    // before 1 October 2026 is 28 September 2026. The two columns then differ in day and month,
    // and a mix-up between them would show.
    seed().execute(QStringLiteral("UPDATE PB_UCHWALY_N SET DATAROZP = DATEADD(-3 DAY TO DATA_U) WHERE NR_U = 'XXX/9/2026'"));
    seed().commit();
    // By the test's own statement: "dd.mm.yyyy" of each date, empty where there is none.
    QHash<QString, QStringList> expected;
    {
        // Uses an attachment of its own, closed again before the program starts.
        auto other = desk();
        db::Statement st(*other, QStringLiteral("SELECT TRIM(NR_U), "
                                                "LPAD(EXTRACT(DAY FROM DATA_U), 2, '0') || '.' || LPAD(EXTRACT(MONTH FROM DATA_U), 2, '0') || '.' "
                                                "|| EXTRACT(YEAR FROM DATA_U), COALESCE(LPAD(EXTRACT(DAY FROM DATAROZP), 2, '0') || '.' "
                                                "|| LPAD(EXTRACT(MONTH FROM DATAROZP), 2, '0') || '.' || EXTRACT(YEAR FROM DATAROZP), '')"
                                                " FROM PB_UCHWALY_N WHERE ROKB = '2026'"));
        st.execute();
        while (st.next()) expected.insert(st.value(0).toString(), {st.value(1).toString(), st.value(2).toString()});
        st.close();
        other->close();
    }
    // Guards the comparison: both rows must have been read, and under different numbers.
    ASSERT_EQ(expected.size(), 2);
    writeIni(QStringLiteral("DBBase=test.fdb\nVerHarm=1\n"));
    auto form = start();
    ASSERT_TRUE(started);
    form->show();
    ASSERT_EQ(form->dtmMain->CurrentYear(), QStringLiteral("2026"));
    const data::TableModel* m = form->gridUchwaly->tableModel();
    ASSERT_EQ(m->rowCount(), 2);
    // Finds the column by its field, so the order of the grid's columns does not matter.
    const auto cell = [&](int row, const char* field) { return m->index(row, m->columnOfField(QLatin1String(field))).data().toString(); };
    for (int r = 0; r < m->rowCount(); ++r) {
        // Rows are paired by number and not by position, so the list's sorting plays no part. The
        // number is trimmed here as the statement trims it.
        const QString nr = cell(r, "NR_U").trimmed();
        SCOPED_TRACE(nr.toStdString());
        ASSERT_TRUE(expected.contains(nr));
        EXPECT_EQ(cell(r, "DATA_U"), expected[nr][0]);
        EXPECT_EQ(cell(r, "DATAROZP"), expected[nr][1]);
    }
    // Pins the test's own reading to fixed texts, so that a wrong statement and a wrong grid
    // cannot simply agree with each other.
    EXPECT_EQ(expected[QStringLiteral("XXX/9/2026")], (QStringList{QStringLiteral("01.10.2026"), QStringLiteral("28.09.2026")}));

    // "Stan na dzień" names the day moved to on the calendar the same way.
    ASSERT_TRUE(form->Calendar->isVisible());
    // The calendar widget keeps its days in an inner view, found by the object name Qt gives it;
    // the key press has to go to that view.
    auto* days = form->Calendar->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(days, nullptr);
    days->setFocus();
    const QDate before = form->Calendar->selectedDate();
    QTest::keyClick(days, Qt::Key_Right);
    const QDate next = before.addDays(1);
    // Makes sure the key really moved the selection by a day before the button's text is judged.
    ASSERT_EQ(form->Calendar->selectedDate(), next);
    // The expected text is put together from day, month and year by hand, independent of the
    // locale.
    EXPECT_EQ(form->btnStanNaDzien->text(),
              QStringLiteral("Stan na dzień ") + QString::asprintf("%02d.%02d.%04d", next.day(), next.month(), next.year()));
}

TEST_F(MainFormTest, FilterPanelAndThePlanProjectCommand)
{
    year(QStringLiteral("2012"));
    uchwala({QStringLiteral("2012"), 1, QStringLiteral("PB"), 0, QDate(2012, 1, 15)});
    // Works whether or not the key is already there, so the template's content does not matter.
    seed().execute(QStringLiteral("UPDATE OR INSERT INTO CONF (KOD, IDPAR, OPIS, PARNUM) VALUES ('UchTmp', 0, 'x', 1)"
                                  " MATCHING (KOD, IDPAR)"));
    seed().commit();
    writeIni(QStringLiteral("DBBase=test.fdb\nVerHarm=1\n"));
    auto form = start();
    ASSERT_TRUE(started);
    form->show();
    EXPECT_TRUE(form->Button(QStringLiteral("plan_pr"))->isHidden());

    // The pop-up switch before any button: the status set is still empty, so nothing shows.
    form->TogglePopupFilter();
    // The year does hold a resolution, so an empty list comes from the filter alone.
    EXPECT_TRUE(form->dtmMain->qryUchwaly.IsEmpty());
    EXPECT_FALSE(form->Button(QStringLiteral("plan_pr"))->isHidden());

    // With this one box cleared, applying the panel's filter leaves the year's resolution out and
    // closes the panel.
    form->ShowFilterPanel();
    form->FilterBox(QStringLiteral("otwarty"))->setChecked(false);
    form->FilterOn(true);
    EXPECT_TRUE(form->FilterPanel->isHidden());
    EXPECT_TRUE(form->dtmMain->qryUchwaly.IsEmpty());

    // Has to undo both steps: the pop-up switch, which hides the plan project button again, and
    // the panel, whose box is checked once more.
    form->FilterClear();
    EXPECT_FALSE(form->dtmMain->UchwalyFilter().On);
    EXPECT_TRUE(form->FilterBox(QStringLiteral("otwarty"))->isChecked());
    EXPECT_EQ(form->dtmMain->qryUchwaly.RecordCount(), 1);
    EXPECT_TRUE(form->Button(QStringLiteral("plan_pr"))->isHidden());
}

TEST_F(MainFormTest, ServiceModeNeedsTheWordFromTheSettingsAndTheOperatorsRight)
{
    // The word is compared with its case, so "hopkire" fails. A word from the settings replaces
    // the default: with "Inne-Slowo" set, "HopkIre" no longer works. The right word without the
    // operators' right is not enough either.
    const struct {
        const char* iniWord;  // empty: the default word
        const char* parameter;
        bool operatorsRight;
        bool serviceMode;
    } cases[] = {
        {"", "HopkIre", true, true},
        {"", "hopkire", true, false},
        {"", "HopkIre", false, false},
        {"Inne-Slowo", "HopkIre", true, false},
        {"Inne-Slowo", "Inne-Slowo", true, true},
    };
    for (const auto& c : cases) {
        writeIni(QStringLiteral("DBBase=test.fdb\nVerHarm=1\nServiceWord=%1\n").arg(QLatin1String(c.iniWord)));
        // Every right, or every right but the one to administer operators.
        QByteArray rights(20, char(0xFF));
        if (!c.operatorsRight) {
            // The position is read from the catalogue, so the test follows it. On later passes
            // seed() attaches again here, since start() closed the attachment.
            const int bit = seed().scalar(QStringLiteral("SELECT BIT_POZ FROM S_SEC_MENU WHERE KOD_POZ = 'P_Oper'")).toInt();
            // Bits count from the top of each byte: position 10 lies in byte 1 under the mask 0x80
            // >> 2 = 0x20, which turns 0xFF into 0xDF.
            rights[bit / 8] = char(rights[bit / 8] & ~(0x80 >> (bit % 8)));
        }
        seed().execute(QStringLiteral("UPDATE S_SEC_R SET RIGHTS_R = :R, RIGHTS_W = :R WHERE USERID = :U"),
                       {{QStringLiteral("R"), rights}, {QStringLiteral("U"), userId}});
        seed().commit();
        // The word reaches the program as a command-line argument.
        auto form = start(true, {QString::fromLatin1(c.parameter)});
        ASSERT_TRUE(started);
        EXPECT_EQ(form->ServiceMode(), c.serviceMode) << c.iniWord << " " << c.parameter;
        // The window goes before the next pass rewrites the INI and the rights.
        form.reset();
    }
}

TEST_F(MainFormTest, RightsOfTheCatalogueGovernTheCommandsAndMissingCodesDoNot)
{
    year(QStringLiteral("2012"));
    // No right at all, and the contractors' right gone from the catalogue.
    seed().execute(QStringLiteral("UPDATE S_SEC_R SET RIGHTS_R = :R, RIGHTS_W = :R WHERE USERID = :U"),
                   {{QStringLiteral("R"), QByteArray(20, char(0x80))}, {QStringLiteral("U"), userId}});
    // With its code gone from the catalogue a command has nothing to govern it, so the
    // contractors' button stays enabled, while "dec", whose code is still there, is disabled.
    seed().execute(QStringLiteral("DELETE FROM S_SEC_MENU WHERE KOD_POZ = 'S_Kon'"));
    seed().commit();
    writeIni(QStringLiteral("DBBase=test.fdb\nVerHarm=1\n"));
    auto form = start();
    ASSERT_TRUE(started);
    EXPECT_TRUE(form->Button(QStringLiteral("kontr"))->isEnabled());
    EXPECT_FALSE(form->Button(QStringLiteral("dec"))->isEnabled());
    EXPECT_FALSE(form->MenuItem(QStringLiteral("dec"))->isEnabled());
    EXPECT_TRUE(form->Button(QStringLiteral("pass"))->isEnabled());  // "-x" is no catalogue code
    EXPECT_EQ(form->ItemClick(QStringLiteral("MMb_dec")), core::TDispatcher::Result::Refused);
}

TEST_F(MainFormTest, StartingAccountSignsInChangesThePasswordAsForcedAndWorks)
{
    year(QStringLiteral("2012"));
    writeIni(QStringLiteral("DBBase=test.fdb\nVerHarm=1\n"));
    // This test does not go through start(), whose scripted dialog knows a single answer, so it
    // has to close the seeding attachment itself.
    if (seedConn) {
        seedConn->close();
        seedConn.reset();
    }
    core::TMainForm form(registry);
    form.UpgradeMessages = &upgradeUi;
    const QString chosen = QStringLiteral("Nowe-Haslo-2012!");
    QList<core::TPassDlgMode> modes;
    // Called once for each dialog. The sign-in gets the starting account with an empty password,
    // the change gets the new password twice, and the modes are noted in the order they come.
    form.SignIn.ShowDialog = [&](core::TPassDlg& d) {
        modes << d.mode();
        const bool change = d.mode() == core::TPassDlgMode::Change;
        const auto reply = change ? d.Ok(chosen, chosen) : d.Ok(QStringLiteral("ADM"), QString());
        return reply.outcome == core::TPassDlg::Outcome::Accept;
    };
    ASSERT_TRUE(form.FormCreate(exePath, {})) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    // One sign-in and then one forced change; a second sign-in or a skipped change would alter
    // this list.
    EXPECT_EQ(modes, (QList<core::TPassDlgMode>{core::TPassDlgMode::SignIn, core::TPassDlgMode::Change}));
    EXPECT_EQ(form.User.UserLogin, QStringLiteral("ADM"));
    // Read through a new attachment while the window is still open, so the new hash must already
    // be committed.
    EXPECT_EQ(seed().scalar(QStringLiteral("SELECT PASS_HASH FROM USER_ WHERE USERID = 'ADM'")).toInt(), int(core::phArgon2id));
    EXPECT_TRUE(form.Button(QStringLiteral("pass"))->isEnabled());
    dialogs.clear();
    // No opener is registered under this command, so Done comes with the message and no window.
    EXPECT_EQ(form.ItemClick(QStringLiteral("MMb_StanD")), core::TDispatcher::Result::Done);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Funkcja niedostępna w tej wersji programu.")});
}

TEST_F(MainFormTest, ScheduleGenerationQuestionAndItsAnswers)
{
    const struct {
        ui::Button answer;
        const char* stored;
    } cases[] = {{ui::Button::Yes, "1"}, {ui::Button::No, "0"}, {ui::Button::Ignore, "9"}};
    for (const auto& c : cases) {
        // Writes the INI without VerHarm on each pass, which brings the question back whatever the
        // pass before stored.
        writeIni(QStringLiteral("DBBase=test.fdb\n"));
        dialogs.clear();
        dialogs.answer(c.answer);
        auto form = start();
        ASSERT_TRUE(started);
        EXPECT_EQ(form->Config.VerHarm, QLatin1String(c.stored));
        // Read from the file through the fixture's own access, so it proves that the answer was
        // saved and not just kept in memory.
        EXPECT_EQ(iniText(QStringLiteral("Config"), QStringLiteral("VerHarm")), QLatin1String(c.stored));
        form.reset();
        // Undecided, the question comes back at the next start.
        dialogs.clear();
        // No answer is queued for this start. After "1" or "0" it must not ask at all; after "9"
        // it asks exactly once.
        form = start();
        EXPECT_EQ(dialogs.shown().size(), QLatin1String(c.stored) == QLatin1String("9") ? 1u : 0u) << c.stored;
        form.reset();
    }
}

namespace {

// Qt takes a plain function as its message handler, with no room for a context, so the target list
// has to be reached through a global.
QStringList* g_messages = nullptr;
void collectMessages(QtMsgType, const QMessageLogContext&, const QString& text)
{
    // Messages that arrive while no test is collecting are dropped.
    if (g_messages) *g_messages << text;
}

// Every account, profile, membership and rights string, bytes as they are stored.
QStringList accountsAndRights(db::Connection& c)
{
    // Used for comparing before and after: whole rows in a fixed order, so a changed, added or
    // lost row shows. The last statement counts the columns of the database's relations, which
    // catches a schema change that left the rows alone.
    QStringList out;
    for (const char* sql : {"SELECT * FROM USER_ ORDER BY ID", "SELECT * FROM S_SEC_R ORDER BY USERID, ID_SYS, HIST, TYP, ID_POZ",
                            "SELECT * FROM CONF ORDER BY KOD, IDPAR", "SELECT COUNT(*) FROM RDB$RELATION_FIELDS"}) {
        db::Statement st(c, QString::fromLatin1(sql));
        st.execute();
        while (st.next()) {
            QStringList cells;
            for (int i = 0; i < st.columnCount(); ++i) {
                const QVariant v = st.value(i);
                // Null is kept apart from an empty text, and binary values are written in hex so
                // that no decoding can hide a changed byte.
                cells << (v.isNull() ? QStringLiteral("<null>")
                          : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                : v.toString());
            }
            out << cells.join(QLatin1Char('|'));
        }
    }
    // Ends the reading transaction, so the next call on this attachment starts a new one and sees
    // what others have committed since.
    c.commit();
    return out;
}

}  // namespace

// A schema the program does not know, newer or without its version, is refused by the program's
// start and by the tool alike, with nothing run on it.
TEST_F(MainFormTest, NewerOrUnversionedSchemaIsRefusedByTheProgramAndTheTool)
{
    const QString logPath = QDir(config.dir()).filePath(QStringLiteral("except.log"));
    // Accounts in two profiles with rights set by hand, and one with rights of its own only.
    const QVariant admin = seed().scalar(QStringLiteral("SELECT ID FROM USER_ WHERE ISACTIVE = -10 AND USERID = 'Admin'"));
    // Profiles are rows of USER_ themselves, marked by ISACTIVE = -10; an account joins one by
    // storing its key in GRUPA.
    const QVariant radny = seed().scalar(QStringLiteral("SELECT ID FROM USER_ WHERE ISACTIVE = -10 AND USERID = 'Radny'"));
    ASSERT_FALSE(admin.isNull() || radny.isNull());
    seed().execute(QStringLiteral("UPDATE USER_ SET GRUPA = :G WHERE ID = :U"), {{QStringLiteral("G"), admin}, {QStringLiteral("U"), userId}});
    for (const char* login : {"EWA", "PIOTR"}) {
        seed().execute(QStringLiteral("INSERT INTO USER_ (ID, USERID, PAS, PTYPE, PASS_HASH, LAST_PASS_CH, NEXT_PASS_CH, FAIL_CNT,"
                                      " FAIL_MAX, FAIL_LAST, ISACTIVE, CREATOR, CR_DATE, OPERATOR_, OP_DATE, GRUPA)"
                                      " VALUES (0, :L, '', 0, 0, CURRENT_DATE, CURRENT_DATE, 0, 0, CURRENT_DATE, 1, 0, CURRENT_DATE, 0,"
                                      " CURRENT_DATE, :G)"),
                       {{QStringLiteral("L"), QString::fromLatin1(login)}, {QStringLiteral("G"), radny}});
    }
    // Different strings for reading and writing, with varied bytes, so that a reset, a swap or a
    // partial overwrite would be noticed.
    seed().execute(QStringLiteral("UPDATE S_SEC_R SET RIGHTS_R = :R, RIGHTS_W = :W WHERE USERID = :U"),
                   {{QStringLiteral("R"), QByteArray::fromHex("a0849aa5839ef3b08080c1c2c3c4c5c6c7c8c9ca")},
                    {QStringLiteral("W"), QByteArray::fromHex("8080808098808280808080808080808080808081")},
                    {QStringLiteral("U"), radny}});
    seed().commit();

    // The change is run on a version row freshly set to the program's version, so the cases do not
    // build on each other.
    struct Case {
        const char* name;
        const char* change;  // made to the version row
        QString message;
    };
    // Three refusals with a text each: newer, unknown and lower. Versions must match a step
    // exactly, so "0.90 " with its trailing blank is unknown, and a deleted row gives the same
    // message as an empty one.
    const Case cases[] = {
        {"0.999", "UPDATE CONF SET PARSTR = '0.999' WHERE KOD = 'VerDB'", core::NewerSchemaText(QStringLiteral("0.999"))},
        {"1.0", "UPDATE CONF SET PARSTR = '1.0' WHERE KOD = 'VerDB'", core::NewerSchemaText(QStringLiteral("1.0"))},
        {"deleted", "DELETE FROM CONF WHERE KOD = 'VerDB'", core::UnknownVersionText(QString())},
        {"empty", "UPDATE CONF SET PARSTR = '' WHERE KOD = 'VerDB'", core::UnknownVersionText(QString())},
        // No step of the chain (0.100 sorts below 0.2; 0.48, 0.99 and 0.991 were never steps).
        {"0.100", "UPDATE CONF SET PARSTR = '0.100' WHERE KOD = 'VerDB'", core::UnknownVersionText(QStringLiteral("0.100"))},
        {"0.48", "UPDATE CONF SET PARSTR = '0.48' WHERE KOD = 'VerDB'", core::UnknownVersionText(QStringLiteral("0.48"))},
        {"0.99", "UPDATE CONF SET PARSTR = '0.99' WHERE KOD = 'VerDB'", core::UnknownVersionText(QStringLiteral("0.99"))},
        {"0.991", "UPDATE CONF SET PARSTR = '0.991' WHERE KOD = 'VerDB'", core::UnknownVersionText(QStringLiteral("0.991"))},
        {"0.90 ", "UPDATE CONF SET PARSTR = '0.90 ' WHERE KOD = 'VerDB'", core::UnknownVersionText(QStringLiteral("0.90 "))},
        // Below the work the schema holds: the chain would clear memberships and remake the profiles.
        {"0.1", "UPDATE CONF SET PARSTR = '0.1' WHERE KOD = 'VerDB'",
         core::LowerVersionText(QStringLiteral("0.1"), core::ProgramSchemaVersion())},
        {"0.35", "UPDATE CONF SET PARSTR = '0.35' WHERE KOD = 'VerDB'",
         core::LowerVersionText(QStringLiteral("0.35"), core::ProgramSchemaVersion())},
        {"0.94", "UPDATE CONF SET PARSTR = '0.94' WHERE KOD = 'VerDB'",
         core::LowerVersionText(QStringLiteral("0.94"), core::ProgramSchemaVersion())},
        {"a version row from an old copy", "UPDATE CONF SET PARSTR = '0.62' WHERE KOD = 'VerDB'",
         core::LowerVersionText(QStringLiteral("0.62"), core::ProgramSchemaVersion())},
    };
    for (const Case& c : cases) {
        // Deletes and inserts instead of updating, because the "deleted" case leaves no row to
        // update.
        seed().execute(QStringLiteral("DELETE FROM CONF WHERE KOD = 'VerDB'"));
        seed().execute(QStringLiteral("INSERT INTO CONF (KOD, IDPAR, OPIS, PARSTR) VALUES ('VerDB', 0, 'Wersja bazy Tarvo', :V)"),
                       {{QStringLiteral("V"), core::ProgramSchemaVersion()}});
        seed().execute(QString::fromLatin1(c.change));
        seed().commit();
        // Taken after the case's own change, so that change does not count as a difference.
        const QStringList before = accountsAndRights(seed());

        dialogs = {};
        // Clears the log so that a message found later was written by this pass.
        QFile::remove(logPath);
        QStringList messages;
        // Set before the handler is installed and cleared after it is taken out, so the handler
        // finds the list for as long as it is in place.
        g_messages = &messages;
        const QtMessageHandler previous = qInstallMessageHandler(collectMessages);
        auto form = start();
        // EXPECT and not ASSERT: returning here would leave the handler installed and g_messages
        // pointing at a list that no longer exists.
        EXPECT_FALSE(started) << c.name;
        // The program adds its closing sentence to the message; the tool's output below is
        // searched for the message alone.
        EXPECT_EQ(dialogs.texts(), QStringList{c.message + QStringLiteral(" Program zakończy teraz pracę!")}) << c.name;
        // The refusal is written down as well: the standard error and the error log.
        qInstallMessageHandler(previous);
        g_messages = nullptr;
        EXPECT_TRUE(messages.join('\n').contains(c.message)) << c.name;
        // The log is stored in Windows-1250, so it is decoded before the Polish text can be
        // compared.
        EXPECT_TRUE(text::decodeWin1250(test::readFileBytes(logPath)).contains(c.message)) << c.name;
        form.reset();
        // start() closed the seeding attachment, so this reads the file afresh after the program's
        // refusal.
        EXPECT_EQ(accountsAndRights(seed()), before) << c.name;

        // The check above attached again; the tool gets the database with no attachment of the
        // test's on it.
        seed().close();
        seedConn.reset();
        const test::ToolRun tool = test::runTool({QStringLiteral("upgrade"), db.path()});
        // Exit code 1 together with the program's message; the comparison that follows shows that
        // the tool changed nothing either.
        EXPECT_EQ(tool.exitCode, 1) << c.name;
        EXPECT_TRUE(tool.err.contains(c.message)) << c.name << "\n" << tool.err.toStdString();
        EXPECT_EQ(accountsAndRights(seed()), before) << c.name;
    }
}

// The reason of a failed open goes to the standard error and the error log; the user sees the
// fixed message only, and no password appears anywhere.
TEST_F(MainFormTest, TheReasonOfAFailedOpenIsLogged)
{
    const QString logPath = QDir(config.dir()).filePath(QStringLiteral("except.log"));
    const QString secret = QStringLiteral("Sekretne-Haslo-42");
    // Puts a known password where the program looks for one, so the last check of each pass has a
    // definite text to search for.
    test::ScopedEnv password(core::kDbPasswordVariable, secret);
    struct Case {
        const char* name;
        // Gets the path of the database copy and damages it in place; for the missing file it does
        // nothing, as the INI points elsewhere.
        std::function<void(const QString& path)> make;
        const char* reason;  // a part of the engine's text
    };
    // Each case spoils the copy further.
    const Case cases[] = {
        {"missing", [](const QString&) {}, "No such file or directory"},
        {"truncated", [](const QString& p) { QFile(p).resize(8192 * 3); }, "File size is less than expected"},
        {"not a database", [](const QString& p) { test::writeFileBytes(p, QByteArray(20000, 'x')); }, "is not a valid database"},
        {"empty", [](const QString& p) { test::writeFileBytes(p, QByteArray()); }, "File size is less than expected"},
    };
    // The cases overwrite the database file, so the test must not be attached to it.
    if (seedConn) {
        seedConn->close();
        seedConn.reset();
    }
    for (const Case& c : cases) {
        // For the "missing" case a file that does not exist is named, which leaves the copy whole
        // for the truncated case after it.
        writeIni(QStringLiteral("DBBase=%1\nVerHarm=1\n")
                     .arg(QLatin1String(c.name) == QLatin1String("missing") ? QStringLiteral("missing.fdb") : QStringLiteral("test.fdb")));
        c.make(db.path());
        QFile::remove(logPath);
        dialogs = {};
        QStringList messages;
        g_messages = &messages;
        const QtMessageHandler previous = qInstallMessageHandler(collectMessages);
        auto form = start();
        // Taken out before the first check, so the failure reports of the test run with the usual
        // handler.
        qInstallMessageHandler(previous);
        g_messages = nullptr;
        EXPECT_FALSE(started) << c.name;
        // The user sees this one text whatever the cause; the cause itself is looked for in the
        // log and the collected messages.
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral(
                                       "Błąd otwarcia podstawowych tabel bazy danych systemu. Program zakończy teraz pracę!")})
            << c.name;
        // The texts searched for are plain ASCII, so reading the log as Latin-1 is enough here.
        const QString log = QString::fromLatin1(test::readFileBytes(logPath));
        EXPECT_TRUE(log.contains(QLatin1String(c.reason))) << c.name << "\n" << log.toStdString();
        EXPECT_TRUE(messages.join('\n').contains(QLatin1String(c.reason))) << c.name;
        EXPECT_FALSE(log.contains(secret) || messages.join('\n').contains(secret)) << c.name;
    }
}

// SIGTERM (a logout, a service stop) while a resolution is in edit, with its row written but not
// committed and a modal window open: the program ends within moments with exit code 0, the row
// is as it was, and the INI holds the keys of a close.
TEST_F(MainFormTest, TerminationSignalEndsTheProgramInOrder)
{
    year(QStringLiteral("2011"));
    const int id = uchwala({QStringLiteral("2011"), 1, QStringLiteral("PB"), 0, QDate(2011, 1, 15), 1, QStringLiteral("XI/90/2010")});
    writeIni(QStringLiteral("DBBase=test.fdb\nVerHarm=1\n"));
    // uchwala() has opened the attachment, so it can be closed without a check.
    seedConn->close();
    seedConn.reset();

    // A child process takes the signal, since the test's own process would otherwise have to end.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child shares nothing with the fixture but files, so it learns from its environment where
    // WIN.INI lies, and it draws offscreen.
    env.insert(QStringLiteral("TARVO_WININI"), config.winIni());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TARVO_SIGNALLED), {exePath, kLogin, kPassword});
    ASSERT_TRUE(p.waitForStarted());
    // Waits for the first whole line. The loop also ends when the child closes or stays silent for
    // 60 seconds, and the check below then fails with its error output.
    QByteArray out;
    while (!out.contains('\n') && p.waitForReadyRead(60000)) out += p.readAllStandardOutput();
    // The line names the resolution in edit, which tells that the child has reached the state to
    // be interrupted; a signal sent sooner would test something else.
    ASSERT_EQ(out, QStringLiteral("editing %1\n").arg(id).toUtf8()) << p.readAllStandardError().toStdString();

    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_LT(clock.elapsed(), 5000);
    // Tells an orderly end from the default action of SIGTERM, which Qt would report as a crash.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    // The one trace of the end: a line on the standard error and a block in the error log.
    const QString line = QStringLiteral("Program zakończył pracę na sygnał SIGTERM: otwarta praca została wycofana.");
    // Counted and not just searched for, so a message written twice fails as well.
    EXPECT_EQ(err.count(line), 1) << err.toStdString();
    const QString log = text::decodeWin1250(test::readFileBytes(QDir(config.dir()).filePath(QStringLiteral("except.log"))));
    EXPECT_EQ(log.count(line), 1) << log.toStdString();

    // A new attachment after the child's end: the old number shows that the uncommitted change was
    // rolled back.
    EXPECT_EQ(seed().scalar(QStringLiteral("SELECT NR_U FROM PB_UCHWALY WHERE ID_UCHWALY = :ID"), {{QStringLiteral("ID"), id}}).toString(),
              QStringLiteral("XI/90/2010"));
    const QString text = iniFileText();
    // Interface and GridU are 1 here, where the normal close above writes 0.
    for (const char* line : {"ROKB=2011\n", "Interface=1\n", "GridU=1\n"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << "\n" << text.toStdString();
}

TEST_F(MainFormTest, TheSharedParametersOutliveTheOptionsWindowWithASettingsAccessOfTheirOwn)
{
    year(QStringLiteral("2012"));
    writeIni(QStringLiteral("DBBase=test.fdb\nVerHarm=1\n"));
    auto form = start();
    ASSERT_TRUE(started);
    // The shared parameters live outside the window and may be left from an earlier test of the
    // same run; dropping them makes the options window create them anew.
    core::FreeParamsPB();
    // The options window made the shared parameters over its own settings access and left them
    // pointing at it once it closed; the next reload then read freed memory.
    QTimer::singleShot(0, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    // Opens the modal options window and returns once the timer queued above has closed it.
    registry.Open(QStringLiteral("ShowParams"));
    core::TParamsPB* p = core::ParamsPB();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(form->Params(), p);
    ASSERT_NE(p->Conf, nullptr);
    // The reload goes through Conf after the options window has gone, which works only if that
    // access belongs to something still alive.
    EXPECT_NO_THROW(p->Load());
    // The parameters object must survive the main window, with its Conf cleared; p is read again
    // on the next line.
    form.reset();
    EXPECT_EQ(p->Conf, nullptr);  // nothing left pointing at the closed window's access
    // Leaves no shared parameters without an access behind for the tests that follow.
    core::FreeParamsPB();
}
