// Every window the program's registry opens, shown on a database with some of everything, as a
// user first sees it, every page of its tabs walked: no error shows (every query the window opens
// has its parameters), no grid header is a raw field name, no caption, button text or lookup's
// choice is cut off, no status column shows a bare code. A screenshot of each window goes to the build folder.

#include "support/MainModule.h"
#include "support/UnitPlanFixture.h"
#include "support/WindowCheck.h"
#include "support/WindowWalk.h"

#include "app/Openers.h"
#include "core/admin/ParamsPB.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/signin/Passwords.h"
#include "platform/data/MemTable.h"
#include "platform/data/TableModel.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

using namespace tarvo;
using namespace tarvo::test;

namespace {

const QString kLogin = QStringLiteral("JAN");
const QString kPassword = QStringLiteral("Kwiecien-2011!");
// The service word the program's configuration holds by default.
const QString kServiceWord = QStringLiteral("HopkIre");

}  // namespace

// The checks see what a user sees: a button, a column caption and a value too narrow for their text.
TEST(WindowCheckTest, FindsCutOffTexts)
{
    QDialog window;
    window.resize(400, 300);
    auto* button = new QPushButton(QStringLiteral("Weryfikuj (wer. ostat.)"), &window);
    button->setGeometry(10, 10, 60, 24);
    auto* label = new QLabel(QStringLiteral("Zatwierdzone przez operatora"), &window);
    label->setGeometry(10, 40, 50, 20);
    auto* lookup = new QComboBox(&window);
    lookup->addItem(QStringLiteral("-- wszystkie --"));
    lookup->setGeometry(200, 10, 70, 24);
    data::MemTable table;
    table.AddField(data::FieldDef::data(QStringLiteral("NAZWA_TYPU"), data::FieldType::String, 40));
    table.Open();
    table.Append();
    table.FieldByName(QStringLiteral("NAZWA_TYPU")).SetAsString(QStringLiteral("Oświata i wychowanie"));
    table.Post();
    auto* grid = new QTableView(&window);
    data::TableModel model(&table);
    grid->setModel(&model);
    grid->setGeometry(10, 70, 380, 200);
    grid->horizontalHeader()->resizeSection(0, 40);
    window.show();
    QApplication::processEvents();
    WindowCheck check(&window);
    check.run();
    const QString all = check.faults.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("text cut off: Weryfikuj"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("text cut off: Zatwierdzone"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("choice cut off: -- wszystkie --"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("raw column caption NAZWA_TYPU"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("column caption cut off: NAZWA_TYPU"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("value cut off in NAZWA_TYPU (40 px): Oświata i wychowanie"))) << all.toStdString();
}

// A control another widget stands over is found where a hand aims at it (a radio's mark, a
// button's middle); one beside the other widget, one merely scrolled out of sight and one whose
// own child takes the click (a spin box's editor) are not.
TEST(WindowCheckTest, FindsControlsOthersStandOver)
{
    QDialog window;
    window.resize(400, 300);
    auto* covered = new QRadioButton(QStringLiteral("Zadania inwestycyjne (jednoroczne)"), &window);
    covered->setGeometry(10, 10, 300, 24);
    auto* free = new QRadioButton(QStringLiteral("WPI"), &window);
    free->setGeometry(10, 40, 300, 24);
    auto* print = new QPushButton(QStringLiteral("Drukuj"), &window);
    print->setGeometry(10, 70, 120, 28);
    auto* spin = new QSpinBox(&window);
    spin->setGeometry(150, 70, 80, 28);
    auto* scroll = new QScrollArea(&window);
    scroll->setGeometry(10, 110, 200, 80);
    auto* inside = new QWidget;
    inside->resize(180, 400);
    auto* far = new QPushButton(QStringLiteral("Dalej"), inside);
    far->setGeometry(10, 300, 100, 28);
    scroll->setWidget(inside);
    // A band laid over the radio's mark and the button's middle, not over the radio beside it.
    auto* band = new QFrame(&window);
    band->setObjectName(QStringLiteral("bandSql"));
    band->setAutoFillBackground(true);
    band->setGeometry(0, 8, 90, 20);
    auto* over = new QFrame(&window);
    over->setObjectName(QStringLiteral("panelOver"));
    over->setGeometry(50, 72, 40, 20);
    window.show();
    QApplication::processEvents();
    WindowCheck check(&window);
    check.run();
    const QString all = check.faults.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("covered by bandSql: Zadania inwestycyjne (jednoroczne)"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("covered by panelOver: Drukuj"))) << all.toStdString();
    for (const char* whole : {"WPI", "Dalej", "QSpinBox"})
        EXPECT_FALSE(all.contains(QStringLiteral(": ") + QLatin1String(whole))) << whole << "\n" << all.toStdString();
    // Moved off the mark, the band stands over nothing a hand aims at.
    band->move(0, 200);
    over->hide();
    WindowCheck again(&window);
    again.run();
    EXPECT_FALSE(again.faults.join(QLatin1Char('\n')).contains(QStringLiteral("covered"))) << again.faults.join(QLatin1Char('\n')).toStdString();
}

// The program as it starts: the unit plan seed, an operator with every right signed in, 2011
// the working year.
class AllWindowsTest : public UnitPlanDbFixture {
protected:
    AllWindowsTest()
    {
        exePath = QDir(config.dir()).filePath(QStringLiteral("tarvo"));
        QFile win(config.winIni());
        EXPECT_TRUE(win.open(QIODevice::WriteOnly));
        win.write(QStringLiteral("[KWENDOR]\ntarvo=%1\n").arg(iniPath).toUtf8());
        win.close();
        QFile ini(iniPath);
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Config]\nDBPath=%1/\nDBBase=test.fdb\nVerHarm=1\nROKB=2011\n").arg(db.dir()).toUtf8());
        ini.close();
        // A second-generation schedule of the first unit of the year with a working version and a
        // line, the levels decided: the schedule window shows its versions and its months.
        const int unit = seed()
                             .scalar(QStringLiteral("SELECT FIRST 1 ID_JB FROM PB_S_JB WHERE DPOCZ <= DATE '2011-12-31'"
                                                    " AND DKON >= DATE '2011-01-01' ORDER BY KOD_JB"))
                             .toInt();
        for (const char* flow : {"D", "W"}) AddHarmKlasB(seed(), QStringLiteral("2011"), QLatin1String(flow), QStringLiteral(";DZIAL;ROZDZIAL"), 9);
        for (const char* flow : {"P", "R"}) AddHarmKlasB(seed(), QStringLiteral("2011"), QLatin1String(flow), QString(), 11);
        const int schedule = AddHarmonogram(seed(), {QStringLiteral("2011"), unit, QDate(2011, 2, 1), 0});
        const int version = AddHarmWersja(seed(), {schedule, 1, 1});
        for (const char* flow : {"D", "W"}) {
            HarmPosSpec line{version, QLatin1String(flow), QStringLiteral("801"), QStringLiteral("80101")};
            line.m1 = 1000;
            AddHarmPos(seed(), line);
        }
        seed().execute(QStringLiteral("UPDATE USER_ SET PAS = :P, PASS_HASH = :H WHERE ID = :U"),
                       {{QStringLiteral("P"), core::PasswordHash(kPassword)},
                        {QStringLiteral("H"), int(core::phArgon2id)},
                        {QStringLiteral("U"), fullRights}});
        seed().commit();
        // A request for multi-year tasks of the first unit, included into the year's forecast
        // resolution, with a new version of a task and its financing: the requests window shows its
        // dates, resolution and decision in bold, the item's kind and the financing sources.
        db::Connection& c = seed();
        const int pw = AddResolution(c, {QStringLiteral("2011"), 1, QStringLiteral("PW"), 0, QDate(2011, 1, 20), 1, QStringLiteral("XXV/171/2011")},
                                     QStringLiteral("PB_UCHWALY_N"));
        TaskSpec t;
        t.idJb = plan.dict.unitAll;
        t.kod = QStringLiteral("WPF/DROGA");
        t.nazwa = QStringLiteral("Przebudowa drogi gminnej");
        t.typWpf = AddMultiYearTaskType(c, QStringLiteral("inwest"), QStringLiteral("Inwestycje"));
        t.grupaWzp = plan.dict.group10;
        t.rodzaj = QStringLiteral("M");
        t.typPg = QStringLiteral("G");
        t.dataOd = QDate(2011, 1, 1);
        t.dataDo = QDate(2014, 12, 31);
        const int task = AddTask(c, t);
        MultiYearRequestSpec r;
        r.idJb = plan.dict.unitAll;
        r.rokb = QStringLiteral("2011");
        r.nr = QStringLiteral("WPF/1/2011");
        r.status = 9;
        r.dataW = QDate(2011, 2, 1);
        r.dataZatw = QDate(2011, 2, 10);
        r.dataWeryf = QDateTime(QDate(2011, 2, 12), QTime(9, 15));
        r.decyzja = QDateTime(QDate(2011, 2, 15), QTime(10, 30));
        r.idUchwaly = pw;
        const int w = AddMultiYearRequest(c, r);
        AddMultiYearRequestItem(c, w, task, QStringLiteral("ZW+Z"), 2, QDate(2011, 1, 1));
        AddMultiYearRequestChange(c, w, task, plan.sourceUe, QStringLiteral("2012"), 150000);
    }

    // Opens every window the registry knows from the main window of the program started with
    // or without the service word, looks at each page of each and fails on every finding.
    void walkEveryWindow(bool service)
    {
        QStringList faults;
        seedConn->close();
        seedConn.reset();
        // The program's settings are made once per process, by its one main window: a walk before
        // this one in the same process left them over its own INI file and main window.
        core::FreeParamsPB();
        core::TMainForm form(registry);
        app::RegisterOpeners(registry, form);
        form.UpgradeMessages = &upgradeUi;
        form.SignIn.ShowDialog = [](core::TPassDlg& d) {
            return d.Ok(kLogin, kPassword).outcome == core::TPassDlg::Outcome::Accept;
        };
        ASSERT_TRUE(form.FormCreate(exePath, service ? QStringList{kServiceWord} : QStringList{}))
            << dialogs.texts().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(form.ServiceMode(), service);
        form.show();
        form.ChooseYear(QStringLiteral("2011"));
        QApplication::processEvents();
        // The main window as the walk leaves it (the forecast resolutions' band open among the rest).
        lookAtMainWindow(form, faults);

        const QString folder = QCoreApplication::applicationDirPath();
        QStringList opened;  // openers that showed a window
        QString current;     // what is being opened
        int shots = 0;
        QList<QPointer<QWidget>> seen;
        QSet<QString> editable;  // "window title/grid" of the grids that opened an editor on F2
        // An error a window caught and showed while it opened or its pages were walked (a query that
        // failed to open) is a fault as well; what its own checks say as it is closed is not.
        size_t checked = 0;  // the dialogs looked at
        auto takeErrors = [&] {
            for (; checked < dialogs.shown().size(); ++checked)
                if (dialogs.shown()[checked].kind == ui::DialogKind::Error && IsQueryFailure(dialogs.shown()[checked].text))
                    faults << current + QStringLiteral(": ") + dialogs.shown()[checked].text;
        };

        // Each window that goes modal is looked at on every page of its tabs, photographed and closed.
        QTimer watcher;
        watcher.setInterval(20);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !qobject_cast<QDialog*>(w) || w->inherits("tarvo::ui::WaitWindow")) return;
            for (const QPointer<QWidget>& s : seen)
                if (s == w) return;
            seen << w;
            watcher.stop();
            QApplication::processEvents();
            opened << current;
            const QString title = w->windowTitle();
            auto look = [&](const QString& page) {
                QApplication::processEvents();
                WindowCheck check(w);
                check.tryEditors = !service;
                check.run();
                for (const QString& f : check.faults) {
                    const QString line = QStringLiteral("%1 \"%2\"%3: %4").arg(current, title, page, f);
                    if (!faults.contains(line)) faults << line;
                }
                for (const QString& g : check.editable) editable.insert(title + QLatin1Char('/') + g);
                w->grab().save(QStringLiteral("%1/allwindows-%2%3-%4.png").arg(folder, service ? QStringLiteral("service-") : QString()).arg(++shots, 2, 10, QLatin1Char('0')).arg(current));
            };
            LookAtEveryPage(w, look, [&](const QString& error) {
                if (IsQueryFailure(error)) faults << current + QStringLiteral(": ") + error;
            });
            takeErrors();
            w->close();
            QApplication::processEvents();
            if (w->isVisible()) w->hide();
            checked = dialogs.shown().size();
            watcher.start();
        });

        auto show = [&](const QString& name, auto&& open) {
            current = name;
            dialogs.clear();
            checked = 0;
            seen.clear();
            watcher.start();
            try {
                open();
            } catch (const std::exception& e) {
                faults << name + QStringLiteral(": ") + QString::fromLocal8Bit(e.what());
            }
            watcher.stop();
            takeErrors();
        };
        QStringList visited;
        for (const core::TCommandDef& c : core::CommandTable()) {
            const QString opener = QLatin1String(c.opener);
            if (!opener.isEmpty() && !registry.IsRegistered(opener)) continue;
            show(QLatin1String(c.suffix), [&] { form.ItemClick(c.command()); });
            visited << opener;
        }
        visited << QStringLiteral("ShowHarmonogramy") << QStringLiteral("ShowHarmonogramyO");
        // The schedule exchange commands open the generation that [Config] VerHarm names (not "0" here).
        visited << QStringLiteral("ShowHrmEksport") << QStringLiteral("ShowHrmImport");
        // The windows opened from other windows find the budget resolution current, as they would.
        form.ChooseYear(QStringLiteral("2011"));
        EXPECT_TRUE(form.dtmMain->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), plan.budget));
        // Openers that no command reaches directly: the windows opened from other windows.
        const std::vector<std::pair<QString, QVariantList>> inner = {
            {QStringLiteral("ShowBudzetJdruk"), {plan.projectV1, plan.unitPlan}},
            {QStringLiteral("ShowWnioskiDruk"), {plan.requestOpenV1, plan.unitPlan}},
            {QStringLiteral("ShowHarmJ"), {}},
            {QStringLiteral("ShowHarmO"), {}},
            {QStringLiteral("ShowHarmDruk"), {}},
            {QStringLiteral("ShowKontrolaB"), {0, plan.budget}},
            {QStringLiteral("ShowLimity"), {}},
            {QStringLiteral("ShowPrzewidWykonForUnit"), {plan.unitPlan, QStringLiteral("D"), QStringLiteral("2011")}},
            {QStringLiteral("ShowPWykDruk"), {0}},
            {QStringLiteral("ShowUEDruk"), {}},
            {QStringLiteral("ShowWPFBestia"), {}},
            // The first generation's schedule exchange, which the schedule commands open under VerHarm "0".
            {QStringLiteral("ShowHrm0Eksport"), {}},
            {QStringLiteral("ShowHrm0Import"), {}},
        };
        for (const auto& [name, args] : inner) {
            show(name, [&] { registry.Open(name, args); });
            visited << name;
        }
        // Openers that need the data of the window that calls them.
        visited << QStringLiteral("PrintHarmonogramy") << QStringLiteral("PrintHarmonogramyO")
                << QStringLiteral("ShowWskGrupoweWPF");
        for (const QString& name : registry.Names())
            EXPECT_TRUE(visited.contains(name)) << name.toStdString() << " is not opened by this test";

        EXPECT_GE(opened.size(), 25) << opened.join(QLatin1Char(' ')).toStdString();
        // The grids the windows let a user type into, as the fixture leaves them on opening.
        if (!service) {
            EXPECT_FALSE(editable.isEmpty());
        }
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        form.close();
        core::FreeParamsPB();
    }

    // The main window itself: the checks of every window, and each of its controls in reach.
    static void lookAtMainWindow(QWidget& form, QStringList& faults)
    {
        QApplication::processEvents();
        WindowCheck check(&form);
        check.run();
        for (const QString& f : check.faults) faults << QStringLiteral("main window: ") + f;
    }

    QString exePath;
    core::TCommandRegistry registry;
};

TEST_F(AllWindowsTest, EveryWindowShowsCaptionsWholeAndStatusesAsTexts) { walkEveryWindow(false); }

// Started with the service word, as the administrator: the service panels ("SQL" bands, the
// template parameters, the designer's extra choices) stand over no control and cut none, and
// every window stays on the screen.
TEST_F(AllWindowsTest, InServiceModeNoPanelCoversOrCutsAControl) { walkEveryWindow(true); }
