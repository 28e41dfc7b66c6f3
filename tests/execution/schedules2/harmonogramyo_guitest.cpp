// The organ schedule window and the schedule print window offscreen, opened through the command
// registry as the main window opens them: the list's colours, the unit types, the sums page, the
// print window with its choices, the paths a print leaves behind (none), and the task codes the
// summed positions show.

#include "execution/schedules2/HarmonogramyOFixture.h"

#include "core/mainwindow/CommandRegistry.h"
#include "execution/schedules2/Harmonogramy.h"
#include "execution/schedules2/HarmonogramyO.h"
#include "execution/schedules2/frmHarmonogram.h"
#include "platform/report/Report.h"
#include "execution/schedules2/frmHarmonogramyDruk.h"
#include "platform/data/TableModel.h"
#include "platform/ui/DataGrid.h"
#include "support/Picture.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <tuple>

using namespace tarvo;
using namespace tarvo::execution;
using namespace tarvo::test;

class HarmonogramyOGui : public HarmonogramyOFixture {
protected:
    void SetUp() override
    {
        levels(QStringLiteral(";DZIAL"));
        planRow(QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("430"), 1000);
        const int a = schedule(seeded.unitAll, QDate(2010, 2, 1), adopted);
        schedule(second, QDate(2010, 2, 1), adopted, hwRobocza);
        position(a, QStringLiteral("600"), 400, {}, {}, 600);
        position(a, QStringLiteral("700"), 30);
        start();
        userId = fullRights;
        RegisterHarmonogramyO(registry, [this] { return context(); }, [this] {
            THarmDrukEnv env = printEnv();
            env.ServiceMode = serviceMode;
            return env;
        });
    }
    // Opens the window through the registry and runs `act` on it once it shows.
    void show(const std::function<void(TfrmHarmonogramyO&)>& act)
    {
        bool seen = false;
        WhenModalShown<TfrmHarmonogramyO>([&](TfrmHarmonogramyO& f) {
            seen = true;
            act(f);
            f.close();
        });
        registry.Open(QStringLiteral("ShowHarmonogramyO"));
        EXPECT_TRUE(seen);
    }
    QVariant cell(ui::DataGrid* grid, int row, int column, int role = Qt::DisplayRole)
    {
        return grid->model()->index(row, column).data(role);
    }
    QString objectCounts()
    {
        return value(QStringLiteral("SELECT (SELECT COUNT(*) FROM RDB$RELATIONS) || '/' || (SELECT COUNT(*) FROM RDB$PROCEDURES)"
                                    " FROM RDB$DATABASE"))
            .toString();
    }

    core::TCommandRegistry registry;
    bool serviceMode = false;
};

TEST_F(HarmonogramyOGui, TheListTheTypesAndTheSums)
{
    show([&](TfrmHarmonogramyO& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Harmonogram organu"));
        EXPECT_EQ(f.PageControl->currentIndex(), int(TfrmHarmonogramyO::pgWybor));
        EXPECT_EQ(f.HarmPages->currentIndex(), 1);
        EXPECT_TRUE(f.chWszystkieTypy->isChecked());
        // JB01 has an approved version; JB02 only a working one: red on yellow.
        ASSERT_EQ(f.gridHarm->model()->rowCount(), 4);
        EXPECT_EQ(cell(f.gridHarm, 0, 4).toString(), QStringLiteral("1"));
        EXPECT_FALSE(cell(f.gridHarm, 1, 0, Qt::ForegroundRole).isNull());
        EXPECT_EQ(cell(f.gridHarm, 1, 0, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        EXPECT_EQ(cell(f.gridHarm, 1, 0, Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xFF, 0));
        EXPECT_TRUE(cell(f.gridHarm, 0, 0, Qt::BackgroundRole).isNull());
        // A chosen unit type is drawn on lime.
        f.gridTypy->setCurrentIndex(f.gridTypy->model()->index(1, 0));
        f.ToggleType();
        EXPECT_EQ(cell(f.gridTypy, 1, 0, Qt::BackgroundRole).value<QColor>(), QColor(0, 0x80, 0));
        f.gridTypy->setCurrentIndex(f.gridTypy->model()->index(0, 0));
        EXPECT_EQ(cell(f.gridTypy, 1, 0, Qt::BackgroundRole).value<QColor>(), QColor(0, 0xFF, 0));
        f.resize(900, 620);
        QTest::qWait(20);
        SavePicture(f, "frmHarmonogramyO.png");

        // The sums of the expenditure: the cover goes, the section column shows, a difference is red.
        f.PageControl->setCurrentIndex(TfrmHarmonogramyO::pgHarmonogram);
        f.rgPrzeplyw->button(1)->click();
        EXPECT_FALSE(f.pnlBrak->isVisibleTo(&f));
        EXPECT_FALSE(f.gridPos->isColumnHidden(0));
        EXPECT_TRUE(f.gridPos->isColumnHidden(1));
        ASSERT_EQ(f.gridPos->model()->rowCount(), 2);
        EXPECT_EQ(cell(f.gridPos, 1, 11, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));  // 700: 30 against no plan
        EXPECT_TRUE(cell(f.gridPos, 0, 11, Qt::ForegroundRole).isNull());                         // 600: 1 000 against 1 000
        // Income has no schedules: the cover.
        f.rgPrzeplyw->button(0)->click();
        EXPECT_TRUE(f.pnlBrak->isVisibleTo(&f));
    });
}

TEST_F(HarmonogramyOGui, ThePrintWindowOpensFromDrukujAndLeavesNoPaths)
{
    const int p = AddParagraphGroup(seed(), {QStringLiteral("P"), QStringLiteral("W"), 1});
    const int g = AddParagraphGroup(seed(), {QStringLiteral("G"), QStringLiteral("W"), 1, p});
    AddGroupParagraph(seed(), g, QStringLiteral("430"));
    const QString before = objectCounts();
    bool printShown = false;
    show([&](TfrmHarmonogramyO& f) {
        WhenModalShown<TfrmHarmonogramyDruk>([&](TfrmHarmonogramyDruk& d) {
            printShown = true;
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Harmonogramy - wydruk"));
            EXPECT_FALSE(d.btnProjektuj->isVisible());
            EXPECT_GE(d.lstFormatki->count(), 2);
            EXPECT_EQ(d.rgAlign->checkedId(), 2);
            EXPECT_TRUE(d.chKreska->isChecked());
            // The paths stand while the window is open.
            EXPECT_EQ(dm->DB.scalar(QStringLiteral("SELECT COUNT(*) FROM TEMP_PAR_IN_GRP")).toInt(), 2);
            dm->DB.commit();
            d.resize(640, 460);
            QTest::qWait(20);
            SavePicture(d, "frmHarmonogramyDruk.png");
            d.close();
        });
        f.btnDrukuj->click();
    });
    EXPECT_TRUE(printShown);
    EXPECT_EQ(dm->DB.scalar(QStringLiteral("SELECT COUNT(*) FROM TEMP_PAR_IN_GRP")).toInt(), 0);
    dm->DB.commit();
    EXPECT_EQ(objectCounts(), before);
}

// "&Projektuj" and the templates' file names are for whoever designs the prints: a user reads the
// entries' descriptions alone, on either page.
TEST_F(HarmonogramyOGui, TheDesignerButtonAndTheTemplateNamesOnlyWithTheServiceFunctions)
{
    for (bool service : {false, true}) {
        SCOPED_TRACE(service ? "service" : "user");
        serviceMode = service;
        THarmDrukEnv env = printEnv();
        env.ServiceMode = service;
        TfrmHarmonogramyDruk d(env);
        d.show();
        EXPECT_EQ(d.btnProjektuj->isVisible(), service);
        const THarmReportEntry* entry = d.Logic().CurrentEntry();
        ASSERT_NE(entry, nullptr);
        ASSERT_FALSE(entry->fmt.isEmpty());
        const QStringList shown = hands::ShownTexts(d, d.Pages);
        EXPECT_TRUE(shown.contains(entry->opis)) << shown.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(shown.contains(entry->fmt), service) << shown.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(HarmonogramyOGui, TheUnitWindowsDrukujOpensThePrintWithItsInterface)
{
    RegisterHarmonogramy(registry, [this] { return context(); }, [] { return false; });
    bool printShown = false;
    WhenModalShown<TfrmHarmonogram>([&](TfrmHarmonogram& f) {
        WhenModalShown<TfrmHarmonogramyDruk>([&](TfrmHarmonogramyDruk& d) {
            printShown = true;
            d.ReadControls();
            report::Report r;
            d.Logic().FlowIndex = 1;
            EXPECT_TRUE(d.Logic().PrepareHead(r));
            EXPECT_EQ(d.Logic().FrxDBHead.FieldByName("HEADER").AsString(), QStringLiteral("do uchwały 5/2010"));
            d.close();
        });
        ASSERT_TRUE(f.btnDrukuj->isEnabled());
        f.btnDrukuj->click();
        f.close();
    });
    registry.Open(QStringLiteral("ShowHarmonogramy"));
    EXPECT_TRUE(printShown);
}

// At the task level a task with an earlier register version and a proposal pending beside its
// current one (the proposal valid longer): each summed position shows once, under the code of the
// task's register version valid today, never the proposal's.
class HarmonogramyOTaskGui : public HarmonogramyOGui {
protected:
    void SetUp() override
    {
        levels(QStringLiteral(";ID_ZADANIA"));
        task = AddTask(seed(), {seeded.unitAll, QStringLiteral("DR"), QStringLiteral("Drogi"), 1, 0, QDate(2001, 1, 1), QDate(2009, 12, 31)});
        AddTask(seed(), {seeded.unitAll, QStringLiteral("DR-G"), QStringLiteral("Drogi gminne"), 2, task, QDate(2010, 1, 1), QDate(2030, 12, 31)});
        AddTask(seed(), {seeded.unitAll, QStringLiteral("DR-P"), QStringLiteral("Drogi (propozycja)"), 3, task, QDate(2010, 6, 1),
                         QDate(2080, 12, 31), -plan});
        other = AddTask(seed(), {seeded.unitAll, QStringLiteral("SW"), QStringLiteral("Świetlica")});
        planRow(QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("430"), 1000, task);
        planRow(QStringLiteral("921"), QStringLiteral("92109"), QStringLiteral("430"), 50, other);
        const int a = schedule(seeded.unitAll, QDate(2010, 2, 1), adopted);
        schedule(second, QDate(2010, 2, 1), adopted, hwRobocza);
        for (const auto& [t, m1, m12] : {std::tuple{task, 400.0, 600.0}, std::tuple{other, 50.0, 0.0}}) {
            HarmPosSpec p;
            p.idWersji = a;
            p.idZadania = t;
            p.m1 = m1;
            p.m12 = m12;
            AddHarmPos(seed(), p);
        }
        start();
        userId = fullRights;
        RegisterHarmonogramyO(registry, [this] { return context(); }, [this] { return printEnv(); });
    }
    int task = 0, other = 0;
};

TEST_F(HarmonogramyOTaskGui, APositionShowsOnceUnderItsTasksRegisterCode)
{
    // The code of each task's register version valid today; the positions as stored, one a task.
    const auto registerCode = [&](int t) {
        return value(QStringLiteral("SELECT KOD_Z FROM PB_ZADANIA WHERE ID_ZADANIA = :T AND ID_UCHWALY >= 0"
                                    " AND CURRENT_DATE BETWEEN DATAH_OD AND DATAH_DO"),
                     {{QStringLiteral("T"), t}})
            .toString()
            .trimmed();
    };
    const int tasks = value(QStringLiteral("SELECT COUNT(DISTINCT ID_ZADANIA) FROM PB_HARM_POS WHERE PRZEPLYW = 'W'")).toInt();
    show([&](TfrmHarmonogramyO& f) {
        hands::ChooseTab(f.PageControl, int(TfrmHarmonogramyO::pgHarmonogram));
        hands::Click(f.rgPrzeplyw->button(1));
        const data::TableModel* m = f.gridPos->tableModel();
        const int code = m->columnOfField(QStringLiteral("LU_ZADANIA"));
        ASSERT_GE(code, 0);
        ASSERT_EQ(m->rowCount(), tasks);
        QStringList shown;
        for (int i = 0; i < m->rowCount(); ++i) shown << cell(f.gridPos, i, code).toString().trimmed();
        shown.sort();
        QStringList expected{registerCode(task), registerCode(other)};
        expected.sort();
        EXPECT_EQ(shown, expected);
        EXPECT_FALSE(shown.contains(QStringLiteral("DR-P")));
    });
}

// "Wybór wersji" as it opens on a 1280 x 800 screen, units of long names with their schedules of a
// resolution numbered as the councils number them: every column of the list, the unit's name
// included, and every field shows its text whole without scrolling sideways, on both pages of
// "Harmonogramy:" (the month calendar's weekday heads and day numbers too).
TEST_F(HarmonogramyOGui, TheVersionChoiceShowsEveryColumnWhole)
{
    seed().execute(QStringLiteral("UPDATE PB_S_JB SET NAZWA = 'Gminny Ośrodek Pomocy Społecznej w Zielonej Łące' WHERE ID_JB = :J"),
                   {{QStringLiteral("J"), seeded.unitAll}});
    seed().execute(QStringLiteral("UPDATE PB_UCHWALY_N SET NR_U = 'XXV/171/2010' WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), adopted}});
    seed().commit();
    closeMainModule();
    start();
    userId = fullRights;
    // The program's own language: the calendar heads its columns with the Polish day names.
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    show([&](TfrmHarmonogramyO& f) {
        hands::Activate(f);
        ASSERT_EQ(f.PageControl->currentIndex(), int(TfrmHarmonogramyO::pgWybor));
        for (const int page : {1, 0}) {
            SCOPED_TRACE(page);
            hands::ChooseTab(f.HarmPages, page);
            QApplication::processEvents();
            const QStringList cut = ColumnsNotWhole(f.gridHarm), faults = WindowFaults(&f, 60);
            EXPECT_TRUE(cut.isEmpty()) << f.gridHarm->width() << ": " << cut.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(faults.isEmpty()) << f.width() << ": " << faults.join(QLatin1Char('\n')).toStdString();
        }
        SavePicture(f, "frmHarmonogramyO_wybor.png");
    });
    QLocale::setDefault(QLocale::system());
}
