// The unit schedules window (second generation) offscreen: the page it opens on, the refusal to
// leave the levels while one is not approved, the cover over a flow without schedules.

#include "execution/schedules2/HarmonogramyFixture.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "execution/schedules2/frmHarmonogram.h"
#include "support/GridRows.h"
#include "support/Accounts.h"
#include "support/OpenDispatchHost.h"
#include "core/signin/SecMenuCatalog.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MonthCalendar.h"
#include "platform/ui/RichTextEdit.h"
#include "platform/text/Rtf.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTabWidget>
#include <QTest>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>

using namespace tarvo;
using namespace tarvo::execution;
using namespace tarvo::test;

namespace {


}  // namespace

class HarmonogramyGui : public HarmonogramyFixture {
protected:
    // Opens the window through its opener and runs `act` on it once it shows.
    void show(const std::function<void(TfrmHarmonogram&)>& act) { EXPECT_TRUE(showWindow(act)); }
};

TEST_F(HarmonogramyGui, OpensOnTheLevelsWhileOneIsNotApproved)
{
    level(QStringLiteral("D"), QStringLiteral(";DZIAL;ROZDZIAL;PAR;PAR4"), hkZatwierdzona);
    level(QStringLiteral("W"), QStringLiteral(";DZIAL;ROZDZIAL"), hkNiezatwierdzona);
    level(QStringLiteral("P"), QString(), hkBrak);
    level(QStringLiteral("R"), QString(), hkBrak);
    start();
    userId = fullRights;
    show([&](TfrmHarmonogram& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Harmonogramy"));
        EXPECT_EQ(f.PageControl->currentIndex(), int(TfrmHarmonogram::pgSzczegolowosc));
        EXPECT_EQ(f.HarmPages->currentIndex(), 1);
        f.PageControl->setCurrentIndex(TfrmHarmonogram::pgHarmonogramy);
        EXPECT_EQ(f.PageControl->currentIndex(), int(TfrmHarmonogram::pgSzczegolowosc));
        EXPECT_EQ(dialogs.texts(), QStringList{kLevelsNotApproved});
        // The levels list and the boxes of the current level.
        EXPECT_EQ(f.gridKlasB->model()->index(1, 2).data().toString(), QStringLiteral("Dział, Rozdział"));
        f.gridKlasB->setCurrentIndex(f.gridKlasB->model()->index(1, 0));
        EXPECT_TRUE(f.cbKlasB[kbDzial]->isChecked());
        EXPECT_TRUE(f.cbKlasB[kbRozdzial]->isChecked());
        EXPECT_FALSE(f.cbKlasB[kbParagraf]->isChecked());
        EXPECT_FALSE(f.btnOdtwierdzKlasB->isVisible());
        f.resize(900, 600);
        QTest::qWait(20);
        EXPECT_TRUE(f.grab().save(buildDir() + QStringLiteral("/frmHarmonogram.png")));
    });
}

TEST_F(HarmonogramyGui, AFlowWithoutSchedulesShowsTheCover)
{
    level(QStringLiteral("D"), QStringLiteral(";DZIAL"), hkZatwierdzona);
    level(QStringLiteral("W"), QString(), hkBrak);
    level(QStringLiteral("P"), QString(), hkBrak);
    level(QStringLiteral("R"), QString(), hkBrak);
    AddPlanPosition(seed(), {plan, QStringLiteral("756"), QStringLiteral("75601"), QStringLiteral("001"), QStringLiteral("0"), 0, 70,
                             QStringLiteral("D")});
    const int h = AddHarmonogram(seed(), {QStringLiteral("2010"), seeded.unitAll, QDate(2010, 2, 1), adopted});
    AddHarmWersja(seed(), {h, 1, hwRobocza});
    start();
    userId = fullRights;
    show([&](TfrmHarmonogram& f) {
        EXPECT_EQ(f.PageControl->currentIndex(), int(TfrmHarmonogram::pgHarmonogramy));
        EXPECT_EQ(f.gridHarm->model()->rowCount(), 1);
        EXPECT_TRUE(f.PageControl->isTabVisible(TfrmHarmonogram::pgHarmonogram));
        f.PageControl->setCurrentIndex(TfrmHarmonogram::pgHarmonogram);
        EXPECT_EQ(f.PageControl->currentIndex(), int(TfrmHarmonogram::pgHarmonogram));
        EXPECT_FALSE(f.pnlBrak->isVisibleTo(&f));
        EXPECT_EQ(f.gridPos->model()->rowCount(), 1);  // the plan row taken in
        EXPECT_TRUE(f.gridPos->isColumnHidden(1));     // no chapter at this level
        EXPECT_FALSE(f.gridPos->isColumnHidden(0));
        f.rgPrzeplyw->button(1)->click();
        EXPECT_TRUE(f.pnlBrak->isVisibleTo(&f));
        EXPECT_FALSE(f.gridPos->isVisibleTo(&f));
        EXPECT_EQ(f.pnlBrak->text(), QStringLiteral("Brak harmonogramów"));
        f.resize(900, 600);
        QTest::qWait(20);
        EXPECT_TRUE(f.grab().save(buildDir() + QStringLiteral("/frmHarmonogram_brak.png")));
    });
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// "Harmonogram jednostki" of the second generation opens this window; "&Drukuj" says that the
// print is not available until someone registers it.
TEST_F(HarmonogramyGui, TheMenuCommandOpensTheWindowAndThePrintIsUnavailable)
{
    for (const QString& f : THarmFlows) level(f, QStringLiteral(";DZIAL"), hkZatwierdzona);
    const int h = AddHarmonogram(seed(), {QStringLiteral("2010"), seeded.unitAll, QDate(2010, 2, 1), adopted});
    AddHarmWersja(seed(), {h, 1, hwRobocza});
    start();
    userId = fullRights;
    core::TCommandRegistry registry;
    RegisterHarmonogramy(registry, [this] { return context(); }, [] { return false; });
    OpenDispatchHost host;
    core::TDispatcher dispatcher(registry, host);
    bool seen = false;
    WhenModalShown<TfrmHarmonogram>([&](TfrmHarmonogram& f) {
        seen = true;
        EXPECT_EQ(f.PageControl->currentIndex(), int(TfrmHarmonogram::pgHarmonogramy));
        EXPECT_TRUE(f.btnDrukuj->isEnabled());
        f.btnDrukuj->click();
        f.close();
    });
    EXPECT_EQ(dispatcher.ItemClick(QStringLiteral("MMb_harm_jed")), core::TDispatcher::Result::Done);
    EXPECT_TRUE(seen);
    EXPECT_EQ(dialogs.texts(), QStringList{core::kFunctionUnavailable});
}

// A working version's months are typed into the grid as in any editable grid: F2 on a cell, or
// the digits typed straight onto it; a move to another row posts them and so does the close.
TEST_F(HarmonogramyGui, AWorkingVersionsMonthsAreTypedIntoTheGrid)
{
    const int version = workingIncomeChapters();
    show([&](TfrmHarmonogram& f) {
        hands::Activate(f);
        hands::ChooseTab(f.PageControl, TfrmHarmonogram::pgHarmonogram);
        ASSERT_EQ(f.gridPos->model()->rowCount(), 2);
        data::TableModel* model = f.gridPos->tableModel();
        const int march = model->columnOfField(QStringLiteral("M3"));
        const int april = model->columnOfField(QStringLiteral("M4"));
        hands::TypeIntoCell(f.gridPos, 0, march, QStringLiteral("100"));
        // Digits typed onto a cell open its editor with them.
        hands::ClickRow(f.gridPos, 0, april);
        hands::TypeAtFocus(QStringLiteral("250"));
        ASSERT_NE(f.gridPos->indexWidget(model->index(0, april)), nullptr) << "typing opened no editor";
        QTest::keyClick(f.gridPos->indexWidget(model->index(0, april)), Qt::Key_Return);
        hands::ClickRow(f.gridPos, 1, march);
        hands::TypeIntoCell(f.gridPos, 1, march, QStringLiteral("50"));
        // The plan, the sum and the difference are read only.
        const int plan = model->columnOfField(QStringLiteral("LU_PLAN"));
        hands::ClickRow(f.gridPos, 1, plan);
        QTest::keyClick(f.gridPos, Qt::Key_F2);
        EXPECT_EQ(f.gridPos->indexWidget(model->index(1, plan)), nullptr);
    });
    const auto month = [&](const char* rozdzial, const char* m) {
        return value(QStringLiteral("SELECT %1 FROM PB_HARM_POS WHERE ID_HARM_WERSJE = :V AND ROZDZIAL = :R").arg(QLatin1String(m)),
                     {{QStringLiteral("V"), version}, {QStringLiteral("R"), QLatin1String(rozdzial)}})
            .toDouble();
    };
    EXPECT_EQ(month("75601", "M3"), 100);
    EXPECT_EQ(month("75601", "M4"), 250);
    EXPECT_EQ(month("75615", "M3"), 50);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// Text a month cannot hold, typed onto a cell and entered: the refusal is said once the editor has
// closed, the editor opens again with the text, and the amount typed over it is what the close
// stores; the other months stay as they were.
TEST_F(HarmonogramyGui, ARefusedMonthIsSaidAfterTheEditAndTheRetypedOneIsStored)
{
    level(QStringLiteral("D"), QStringLiteral(";DZIAL;ROZDZIAL"), hkZatwierdzona);
    for (const char* flow : {"W", "P", "R"}) level(QLatin1String(flow), QString(), hkBrak);
    planRow(QStringLiteral("756"), QStringLiteral("75601"), QStringLiteral("001"), 1200, 0, QStringLiteral("D"));
    const int h = AddHarmonogram(seed(), {QStringLiteral("2010"), seeded.unitAll, QDate(2010, 2, 1), adopted});
    const int version = AddHarmWersja(seed(), {h, 1, hwRobocza});
    start();
    userId = fullRights;
    show([&](TfrmHarmonogram& f) {
        hands::Activate(f);
        hands::ChooseTab(f.PageControl, TfrmHarmonogram::pgHarmonogram);
        ASSERT_EQ(f.gridPos->model()->rowCount(), 1);
        const int march = f.gridPos->tableModel()->columnOfField(QStringLiteral("M3"));
        hands::RefuseThenRetype(f.gridPos, 0, march, QStringLiteral("12x"), QStringLiteral("Wpisana wartość nie jest liczbą."), QStringLiteral("300"),
                                dialogs);
    });
    EXPECT_EQ(value(QStringLiteral("SELECT M3 FROM PB_HARM_POS WHERE ID_HARM_WERSJE = :V"), {{QStringLiteral("V"), version}}).toDouble(), 300);
    EXPECT_EQ(value(QStringLiteral("SELECT COALESCE(M1, 0) + COALESCE(M2, 0) + COALESCE(M4, 0) FROM PB_HARM_POS WHERE ID_HARM_WERSJE = :V"),
                    {{QStringLiteral("V"), version}})
                  .toDouble(),
              0);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// A month typed and entered stays in the row until the row is left; a flow chosen, or the page
// left, meanwhile stores it first: the grid shows it again and the database holds it.
TEST_F(HarmonogramyGui, AMonthTypedIsStoredWhenTheFlowOrThePageChangesBeforeTheRowIsLeft)
{
    const int version = workingIncomeAndSpending();
    const auto stored = [&](const char* month) {
        return value(QStringLiteral("SELECT %1 FROM PB_HARM_POS WHERE ID_HARM_WERSJE = :V AND PRZEPLYW = 'D'").arg(QLatin1String(month)),
                     {{QStringLiteral("V"), version}})
            .toDouble();
    };
    show([&](TfrmHarmonogram& f) {
        hands::Activate(f);
        hands::ChooseTab(f.PageControl, TfrmHarmonogram::pgHarmonogram);
        ASSERT_EQ(f.gridPos->model()->rowCount(), 1);
        data::TableModel* model = f.gridPos->tableModel();
        data::DataSet* positions = f.gridPos->tableModel()->dataSet();
        const int january = model->columnOfField(QStringLiteral("M1"));
        const int february = model->columnOfField(QStringLiteral("M2"));

        hands::TypeIntoCell(f.gridPos, 0, january, QStringLiteral("4000"));
        ASSERT_TRUE(positions->IsEditing()) << "Enter leaves the row in edit";
        EXPECT_EQ(stored("M1"), 0);
        hands::Click(f.rgPrzeplyw->button(1));  // "wydatki"
        EXPECT_EQ(f.gridPos->model()->index(0, model->columnOfField(QStringLiteral("ROZDZIAL"))).data().toString(), QStringLiteral("80101"));
        hands::Click(f.rgPrzeplyw->button(0));  // "dochody"
        EXPECT_EQ(stored("M1"), 4000);
        EXPECT_EQ(positions->FieldByName("M1").AsFloat(), 4000);

        hands::TypeIntoCell(f.gridPos, 0, february, QStringLiteral("500"));
        ASSERT_TRUE(positions->IsEditing());
        hands::ChooseTab(f.PageControl, TfrmHarmonogram::pgHarmonogramy);
        EXPECT_EQ(stored("M2"), 500);
        hands::ChooseTab(f.PageControl, TfrmHarmonogram::pgHarmonogram);
        EXPECT_EQ(positions->FieldByName("M2").AsFloat(), 500);
        // "Suma miesięcy" is the row's twelve months as stored.
        const double months = value(QStringLiteral("SELECT M1 + M2 + M3 + M4 + M5 + M6 + M7 + M8 + M9 + M10 + M11 + M12 FROM PB_HARM_POS"
                                                   " WHERE ID_HARM_WERSJE = :V AND PRZEPLYW = 'D'"),
                                    {{QStringLiteral("V"), version}})
                                  .toDouble();
        EXPECT_EQ(months, 4500);
        EXPECT_EQ(positions->FieldByName("C_SUM").AsFloat(), months);
    });
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// "Przenieś do archiwum": Enter on its question archives nothing; "Tak" archives the version, which
// stays listed among the versions as "archiwalna".
TEST_F(HarmonogramyGui, AnArchivedVersionStaysListedAndEnterOnTheQuestionArchivesNothing)
{
    for (const QString& f : THarmFlows) level(f, QStringLiteral(";DZIAL"), hkZatwierdzona);
    const int h = AddHarmonogram(seed(), {QStringLiteral("2010"), seeded.unitAll, QDate(2010, 2, 1), adopted});
    AddHarmWersja(seed(), {h, 1, hwZatwierdzona});
    const int working = AddHarmWersja(seed(), {h, 2, hwRobocza});
    start();
    userId = fullRights;
    const auto status = [&] {
        return value(QStringLiteral("SELECT STATUS FROM PB_HARM_WERSJE WHERE ID_HARM_WERSJE = :V"), {{QStringLiteral("V"), working}}).toInt();
    };
    show([&](TfrmHarmonogram& f) {
        hands::Activate(f);
        ASSERT_EQ(f.PageControl->currentIndex(), int(TfrmHarmonogram::pgHarmonogramy));
        ASSERT_EQ(f.gridVer->model()->rowCount(), 2);
        hands::ClickRow(f.gridVer, 0);
        ASSERT_EQ(f.gridVer->model()->index(0, 0).data().toInt(), 2);

        dialogs.clear();
        dialogs.pressEnter();
        hands::Click(f.btnVerDelete);
        EXPECT_EQ(dialogs.texts(), QStringList{kAskArchiwum});
        EXPECT_EQ(status(), hwRobocza);

        dialogs.answer(ui::Button::Yes);
        hands::Click(f.btnVerDelete);
        EXPECT_EQ(status(), hwArchiwalna);
        ASSERT_EQ(f.gridVer->model()->rowCount(), 2);
        EXPECT_EQ(f.gridVer->model()->index(0, 0).data().toInt(), 2);
        EXPECT_EQ(f.gridVer->model()->index(0, 1).data().toString(), QStringLiteral("archiwalna"));
        EXPECT_EQ(f.gridVer->model()->index(1, 1).data().toString(), QStringLiteral("zatwierdzona"));
        EXPECT_EQ(f.lblWersja->text(), QStringLiteral("2 archiwalna"));
        EXPECT_FALSE(f.btnVerDelete->isEnabled());
    });
}

// On "Na dzień" the schedules listed beside the calendar show their dates and resolutions whole
// on a 1280 x 800 screen, and the month calendar its days' heads in Polish ("niedz.") and every
// day's number whole.
TEST_F(HarmonogramyGui, TheSchedulesBesideTheCalendarShowWhole)
{
    level(QStringLiteral("D"), QStringLiteral(";DZIAL;ROZDZIAL"), hkZatwierdzona);
    for (const char* flow : {"W", "P", "R"}) level(QLatin1String(flow), QString(), hkBrak);
    planRow(QStringLiteral("756"), QStringLiteral("75601"), QStringLiteral("001"), 1200, 0, QStringLiteral("D"));
    AddHarmonogram(seed(), {QStringLiteral("2010"), seeded.unitAll, QDate(2010, 2, 1), adopted});
    AddHarmonogram(seed(), {QStringLiteral("2010"), seeded.unitAll, QDate(2010, 3, 15), adopted});
    start();
    userId = fullRights;
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    show([&](TfrmHarmonogram& f) {
        hands::Activate(f);
        hands::ChooseTab(f.PageControl, TfrmHarmonogram::pgHarmonogramy);
        ASSERT_EQ(f.PageControl->currentIndex(), int(TfrmHarmonogram::pgHarmonogramy));
        hands::ChooseTab(f.HarmPages, 0);
        QApplication::processEvents();
        ASSERT_GE(f.gridHarm->model()->rowCount(), 2);
        EXPECT_LE(f.frameGeometry().width(), 1280);
        EXPECT_EQ(ColumnsNotWhole(f.gridHarm), QStringList()) << f.gridHarm->width();
        EXPECT_EQ(ColumnsNotWhole(f.gridJB), QStringList()) << f.gridJB->width();
        const QStringList faults = WindowFaults(&f).filter(QStringLiteral("value cut off"));
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        // The calendar takes the days of the year before the budget year to the year after.
        EXPECT_EQ(f.Calendar->minimumDate(), QDate(2009, 1, 1));
        EXPECT_EQ(f.Calendar->maximumDate(), QDate(2011, 12, 31));
        f.grab().save(buildDir() + QStringLiteral("/frmHarmonogram_nadzien.png"));
    });
    QLocale::setDefault(QLocale::system());
}

// The units' list keeps its width and every name whole on a 1280 x 800 screen whatever the other
// side of the page shows: a unit with a year of schedules as at a date and schedules to
// resolutions of long numbers chosen, "Do uchwały" and back, a version chosen, the schedule's page
// and back.
TEST_F(HarmonogramyGui, TheUnitsListKeepsItsWidthWhateverTheSchedulesShow)
{
    for (const char* flow : {"D", "W", "P", "R"}) level(QLatin1String(flow), QString(), hkZatwierdzona);
    const int welfare = AddUnit(seed(), {QStringLiteral("GOPS"), QStringLiteral("JB"), QStringLiteral("Gminny Ośrodek Pomocy Społecznej w Zielonej Łące")});
    AddUnit(seed(), {QStringLiteral("SP1"), QStringLiteral("JB"), QStringLiteral("Szkoła Podstawowa nr 1 im. Marii Skłodowskiej-Curie")});
    for (int month = 1; month <= 12; ++month) AddHarmonogram(seed(), {QStringLiteral("2010"), welfare, QDate(2010, month, 10)});
    int lastVersion = 0;
    for (const auto& [nr, day] : {std::pair{"XXVIII/190/2010", 5}, std::pair{"XXXIII/1245/2010", 20}}) {
        const int r = AddResolution(seed(), {QStringLiteral("2010"), 9, QStringLiteral("KP"), 2, QDate(2010, 6, day), 1, QLatin1String(nr)});
        lastVersion = AddHarmWersja(seed(), {AddHarmonogram(seed(), {QStringLiteral("2010"), welfare, QDate(2010, 6, day), r}), 1, hwRobocza});
    }
    ASSERT_GT(lastVersion, 0);
    seed().commit();
    start();
    userId = fullRights;
    show([&](TfrmHarmonogram& f) {
        hands::Activate(f);
        QApplication::processEvents();
        EXPECT_LE(f.frameGeometry().width(), 1280);
        const int width = f.gridJB->width();
        const auto whole = [&](const char* step) {
            QApplication::processEvents();
            EXPECT_GE(f.gridJB->width(), width) << step;
            EXPECT_EQ(CellsNotWhole(f.gridJB), QStringList()) << step << ": " << f.gridJB->width() << " px";
        };
        whole("opened");
        hands::ClickRow(f.gridJB, hands::RowShowing(f.gridJB, QStringLiteral("Identyfikator"), QStringLiteral("GOPS")));
        whole("the welfare centre chosen");
        hands::ChooseTab(f.HarmPages, 1);
        whole("\"Do uchwały\"");
        // Each resolution chosen, the latest (of the longest number, with a schedule) last.
        for (int row = f.gridUchwaly->model()->rowCount() - 1; row >= 0; --row) {
            hands::ClickRow(f.gridUchwaly, row);
            whole("a resolution chosen");
        }
        ASSERT_EQ(f.gridUchwaly->currentIndex().row(), hands::RowShowing(f.gridUchwaly, QStringLiteral("Numer uchwały"), QStringLiteral("XXXIII/1245/2010")));
        ASSERT_GT(f.gridVer->model()->rowCount(), 0);
        hands::ClickRow(f.gridVer, 0);
        whole("a version chosen");
        hands::ChooseTab(f.PageControl, TfrmHarmonogram::pgHarmonogram);
        hands::ChooseTab(f.PageControl, TfrmHarmonogram::pgHarmonogramy);
        whole("the schedule's page and back");
        hands::ChooseTab(f.HarmPages, 0);
        whole("\"Na dzień\" again");
        // Whatever room the schedules beside it ask for, down to the narrowest the window lets
        // itself be (a smaller screen, other fonts), the list keeps its names whole.
        f.resize(f.minimumSizeHint().expandedTo(f.minimumSize()).width(), f.height());
        QApplication::processEvents();
        EXPECT_EQ(CellsNotWhole(f.gridJB), QStringList()) << "the narrowest window: " << f.gridJB->width() << " px";
        EXPECT_LE(f.frameGeometry().width(), 1280);
    });
}

// An operator who writes the unit but only reads "Harmonogram jednostki" (P_HJ) changes nothing of
// its schedules: the months open no editor whatever is typed onto them, and neither remark takes a
// key; nothing is stored. The same operator with P_HJ written changes January of the line
// (12 500 → 13 000) and both remarks, and the close stores them.
TEST_F(HarmonogramyGui, OnlyTheWriteLevelOfTheUnitSchedulesChangesThem)
{
    level(QStringLiteral("W"), QStringLiteral(";DZIAL;ROZDZIAL"), hkZatwierdzona);
    for (const char* flow : {"D", "P", "R"}) level(QLatin1String(flow), QString(), hkBrak);
    planRow(QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("401"), 150000);
    const int h = AddHarmonogram(seed(), {QStringLiteral("2010"), seeded.unitAll, QDate(2010, 2, 1), adopted});
    const int version = AddHarmWersja(seed(), {h, 1, hwRobocza});
    HarmPosSpec line{version, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101")};
    line.m1 = 12500;
    AddHarmPos(seed(), line);
    seed().execute(QStringLiteral("UPDATE PB_HARMONOGRAMY SET UWAGI = 'Uwagi harmonogramu' WHERE ID_HARMONOGRAMY = :H"), {{QStringLiteral("H"), h}});
    seed().execute(QStringLiteral("UPDATE PB_HARM_WERSJE SET UWAGI = 'Uwagi wersji' WHERE ID_HARM_WERSJE = :V"), {{QStringLiteral("V"), version}});
    // Everything of the schedules but P_HJ itself, both ways; P_HJ read, or read and written.
    const std::initializer_list<const char*> others{"P_HJn", "P_HJz", "P_HJa", "P_HJkb", "I_JB"};
    QByteArray all = rightsOf(others), allAndSchedules = rightsOf({"P_HJn", "P_HJz", "P_HJa", "P_HJkb", "I_JB", "P_HJ"});
    const int reader = AddOperator(seed(), QStringLiteral("CZYTA"), allAndSchedules, all);
    const int writer = AddOperator(seed(), QStringLiteral("PISZE"), allAndSchedules, allAndSchedules);
    for (const int u : {reader, writer}) SetUnitRight(seed(), u, seeded.unitAll, true, true);
    seed().commit();
    // January as stored, and the text of both remarks (stored as rich text once written).
    const auto stored = [&] {
        const QVariantMap key{{QStringLiteral("V"), version}};
        return QStringList{value(QStringLiteral("SELECT CAST(M1 AS INTEGER) FROM PB_HARM_POS WHERE ID_HARM_WERSJE = :V"), key).toString(),
                           text::memoPlainText(value(QStringLiteral("SELECT h.UWAGI FROM PB_HARMONOGRAMY h JOIN PB_HARM_WERSJE v"
                                                                    " ON v.ID_HARMONOGRAMY = h.ID_HARMONOGRAMY WHERE v.ID_HARM_WERSJE = :V"),
                                                     key)
                                                   .toString())
                               .trimmed(),
                           text::memoPlainText(value(QStringLiteral("SELECT UWAGI FROM PB_HARM_WERSJE WHERE ID_HARM_WERSJE = :V"), key).toString())
                               .trimmed()}
            .join(QLatin1Char('|'));
    };
    const struct {
        const char* name;
        int user;
        const char* after;
    } cases[] = {
        {"P_HJ read", reader, "12500|Uwagi harmonogramu|Uwagi wersji"},
        {"P_HJ read and written", writer, "13000|Uwagi harmonogramu nowe|Uwagi wersji nowe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closeMainModule();
        start(QStringLiteral("2010"), c.user);
        userId = c.user;
        ASSERT_EQ(rights->GetRightLevel(QStringLiteral("P_HJ")), c.user == reader ? core::rlRead : core::rlReadWrite);
        ASSERT_EQ(rights->GetUnitRightLevel(seeded.unitAll), core::rlReadWrite);
        show([&](TfrmHarmonogram& f) {
            hands::Activate(f);
            hands::ChooseTab(f.PageControl, TfrmHarmonogram::pgHarmonogram);
            hands::Click(f.rgPrzeplyw->button(1));  // "wydatki"
            ASSERT_EQ(f.gridPos->model()->rowCount(), 1);
            const int january = f.gridPos->tableModel()->columnOfField(QStringLiteral("M1"));
            // F2 on January, the digits typed over it and Enter; then the digits typed onto it.
            f.gridPos->setFocus();
            hands::ClickRow(f.gridPos, 0, january);
            QTest::keyClick(f.gridPos, Qt::Key_F2);
            if (auto* editor = qobject_cast<QLineEdit*>(f.gridPos->indexWidget(f.gridPos->currentIndex()))) {
                editor->selectAll();
                QTest::keyClicks(editor, QStringLiteral("13000"));
                QTest::keyClick(editor, Qt::Key_Return);
            } else {
                hands::TypeAtFocus(QStringLiteral("13000"));
                EXPECT_FALSE(hands::EditorOpen(f.gridPos)) << "typing opened an editor";
            }
            hands::Settle();
            hands::ChooseTab(f.PageControl, TfrmHarmonogram::pgInformacje);
            for (ui::DBRichEdit* remark : {f.edUwagiHarm, f.edUwagiWersji}) {
                QTest::mouseClick(remark->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
                QTest::keyClick(remark, Qt::Key_End, Qt::ControlModifier);
                hands::KeyClicks(remark, QStringLiteral(" nowe"));
            }
            hands::ChooseTab(f.PageControl, TfrmHarmonogram::pgHarmonogramy);
        });
        EXPECT_EQ(stored(), QLatin1String(c.after));
    }
}

// The unit list offers what every unit list offers the operator: an operator made with the seeded
// profile "Oper J" (which holds no "Wszystkie jednostki") and a right to one unit sees that unit
// only, never another unit's versions and figures; with the all-units right read he sees every
// unit of the year; without any unit the window says why and does not open. The units expected are
// read from the database by the test's own statement over the operator's unit rights.
TEST_F(HarmonogramyGui, TheUnitListOffersTheUnitsTheOperatorMayRead)
{
    const int other = AddUnit(seed(), {QStringLiteral("GOK"), QStringLiteral("JB"), QStringLiteral("Gminny Ośrodek Kultury")});
    const int otherPlan = AddPlanVersion(seed(), {other, QStringLiteral("2010"), 9, 1, QStringLiteral("W"), adopted});
    AddPlanPosition(seed(), {otherPlan, QStringLiteral("921"), QStringLiteral("92109"), QStringLiteral("480"), QStringLiteral("0"), 0, 5000});
    const int h = AddHarmonogram(seed(), {QStringLiteral("2010"), other, QDate(2010, 2, 1), adopted});
    AddHarmWersja(seed(), {h, 1, hwRobocza});
    for (const char* flow : {"D", "W", "P", "R"}) level(QLatin1String(flow), QString(), hkBrak);
    // The profile as the database seeds it: its function rights read by the test.
    db::Statement profile(seed(), QStringLiteral("SELECT s.RIGHTS_R, s.RIGHTS_W FROM S_SEC_R s JOIN USER_ u ON u.ID = s.USERID"
                                                 " WHERE u.ISACTIVE = -10 AND u.USERID = 'Oper J' AND s.TYP = 0 AND s.HIST = 0"));
    profile.execute();
    ASSERT_TRUE(profile.next()) << "no seeded profile \"Oper J\"";
    const QByteArray read = profile.value(0).toByteArray(), write = profile.value(1).toByteArray();
    profile.close();
    ASSERT_FALSE(core::TestRightsBit(read, bitOf("I_JB"))) << "the profile reads every unit: all of them are then offered, read only";
    const int operJ = AddOperator(seed(), QStringLiteral("OPERJ"), read, write);
    SetUnitRight(seed(), operJ, seeded.unitAll, true, true);
    // The all-units right read, and every unit listed (not only those he writes, "I_JB_RW").
    QByteArray readAll = read, writeAll = write;
    core::SetRightsBit(readAll, bitOf("I_JB"), true);
    for (QByteArray* rights : {&readAll, &writeAll}) core::SetRightsBit(*rights, bitOf("I_JB_RW"), false);
    const int reader = AddOperator(seed(), QStringLiteral("CZYTA"), readAll, writeAll);
    SetUnitRight(seed(), reader, seeded.unitAll, true, true);
    const int nobody = AddOperator(seed(), QStringLiteral("NIKT"), read, write);
    seed().commit();
    // The year's units the operator reads: all of them with the all-units right, else his own.
    const auto unitsOf = [&](int op, bool all) {
        QStringList codes;
        db::Statement s(seed(), all ? QStringLiteral("SELECT TRIM(KOD_JB) FROM PB_S_JB WHERE (DPOCZ IS NULL OR DPOCZ <= '2010-12-31')"
                                                     " AND (DKON IS NULL OR DKON >= '2010-01-01') ORDER BY KOD_JB")
                                    : QStringLiteral("SELECT TRIM(j.KOD_JB) FROM PB_S_JB j JOIN S_SEC_R r ON r.ID_POZ = j.ID_JB"
                                                     " WHERE r.USERID = :U AND r.TYP = 1 AND r.HIST = 0 ORDER BY j.KOD_JB"));
        if (!all) s.bind(QStringLiteral("U"), op);
        s.execute();
        while (s.next()) codes << s.value(0).toString();
        return codes;
    };
    const struct {
        const char* name;
        int op;
        bool all;
    } cases[] = {{"Oper J, one unit", operJ, false}, {"all units read", reader, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closeMainModule();
        start(QStringLiteral("2010"), c.op);
        userId = c.op;
        const QStringList want = unitsOf(c.op, c.all);
        ASSERT_FALSE(want.isEmpty());
        show([&](TfrmHarmonogram& f) {
            hands::Activate(f);
            QStringList shown;
            const data::TableModel& m = *f.gridJB->tableModel();
            const int kod = m.columnOfField(QStringLiteral("KOD_JB"));
            for (int r = 0; r < m.rowCount(); ++r) shown << m.index(r, kod).data().toString().trimmed();
            EXPECT_EQ(shown, want);
        });
    }
    // No unit at all: the message, and no window.
    closeMainModule();
    start(QStringLiteral("2010"), nobody);
    userId = nobody;
    dialogs.clear();
    EXPECT_FALSE(showWindow([](TfrmHarmonogram&) { ADD_FAILURE() << "the window opened with no unit"; }));
    ASSERT_EQ(dialogs.texts().size(), 1);
    const auto need = rights->GetRightLevel(QStringLiteral("I_JB_RW")) != core::rlNone ? dictionaries::TUnitNeed::Write : dictionaries::TUnitNeed::Read;
    EXPECT_EQ(dialogs.texts().front(), dictionaries::EmptyUnitListMessage(seed(), dictionaries::TUnitPeriod::Year(2010), need));
}
