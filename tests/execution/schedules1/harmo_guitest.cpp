// The organ schedule windows offscreen, opened through the main window's command with the first
// schedule generation chosen: statistics, counting, the print window, and the adoption's
// shortfall answer closing the window; their pictures.

#include "execution/schedules1/HarmOFixture.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "execution/Execution.h"
#include "execution/schedules1/frmHarmDruk.h"
#include "execution/schedules1/dtmHarmJ.h"
#include "execution/schedules1/frmHarmJ.h"
#include "execution/schedules1/frmHarmO.h"
#include "execution/schedules1/frmHarmStat.h"
#include "organ_budget/resolutions/HarmStat.h"
#include "platform/ui/DataGrid.h"
#include "support/OpenDispatchHost.h"
#include "support/TestDatabase.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QToolButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>

using namespace tarvo;
using namespace tarvo::execution;
using namespace tarvo::test;
using ui::Button;

// Drives the schedule windows by button clicks over seeded database rows and checks what they
// show. Three tests run a menu command through TDispatcher::ItemClick; the fourth builds TfrmHarmJ
// itself. Modal windows are examined in WhenModalShown handlers, which must be set before the
// click or command that opens the window. A handler also closes its window, because the opening
// call returns only after that. Handlers nest: those for the statistics and print windows are set
// while the organ window's handler runs. The bool flags prove that a handler ran at all, since its
// checks would otherwise be skipped in silence.
class HarmOGui : public HarmOFixture {
protected:
    // Both settings live outside the fixture object, so they would outlast the test; resetting
    // them here gives the next test a clean start even after a failed assertion.
    ~HarmOGui() override
    {
        organ_budget::SetHarmStat({});
        SetHarmPrintRegistry(nullptr);
    }

    // Two units, one without a schedule; the resolution and its organ version adopted.
    void seedTwo()
    {
        // The organ version comes first because both units are attached to its number.
        o = AddOrganVersion(seed(), resolution, QStringLiteral("2010"), 1);
        const Unit a = unit(QStringLiteral("A1"), o);
        unit(QStringLiteral("B2"), o);
        // Only A1 gets a schedule line, so the organ schedule counted later holds exactly one
        // record, while B2 is the unit without a schedule.
        line(version(a.plan, 1, 0), position(a.plan, 1200), 100, 100);
        start(QStringLiteral("2010"));
        dm->UserId = fullRights;
        adoptResolution(o);
        // The adoption happens after start(), so the resolutions are read again before the cursor
        // is placed on the one under test.
        data::RefreshDataSet(dm->qryUchwaly);
        // A failed ASSERT in a helper leaves only the helper: the calling test would still run on,
        // with the cursor on another row.
        ASSERT_TRUE(dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), resolution));
    }
    int o = 0;
};

TEST_F(HarmOGui, TheOrganCommandOpensTheFirstGenerationCountsPrintsAndAdopts)
{
    seedTwo();
    core::TCommandRegistry registry;
    RegisterExecution(registry);
    OpenDispatchHost host;
    // With "0" the menu commands open the first generation's windows, TfrmHarmO for the organ and
    // TfrmHarmJ for a unit.
    host.verHarm = QStringLiteral("0");
    core::TDispatcher dispatcher(registry, host);
    bool seen = false, statShown = false, printShown = false;
    WhenModalShown<TfrmHarmO>([&](TfrmHarmO& f) {
        seen = true;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Harmonogram organu"));
        // The schedule page stays hidden until the schedule has been counted; the same check is
        // made the other way round after BtCount.
        EXPECT_FALSE(f.PageControl->isTabVisible(TfrmHarmO::pgHarm));
        EXPECT_TRUE(f.BtU->isEnabled());
        // Set before BtCount is clicked, because the statistics open inside that click and block
        // it until they are closed.
        WhenModalShown<TfrmHarmStat>([&](TfrmHarmStat& s) {
            statShown = true;
            // 300 high; as wide as its three columns need, at least 300.
            EXPECT_EQ(s.height(), 300);
            EXPECT_GE(s.width(), 300);
            EXPECT_TRUE(WindowFaults(&s).isEmpty()) << WindowFaults(&s).join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(s.LabelSumO->text(), QStringLiteral("1"));
            EXPECT_EQ(s.LabelSumH->text(), QStringLiteral("1"));
            // "Użyta wersja" is as wide as its caption and its texts ("1 - ostateczna").
            const int wersja = s.gridStat->tableModel()->columnOfField(QStringLiteral("WERSJA"));
            QHeaderView* header = s.gridStat->horizontalHeader();
            EXPECT_EQ(s.gridStat->model()->headerData(wersja, Qt::Horizontal).toString(), QStringLiteral("Użyta wersja"));
            EXPECT_GE(header->sectionSize(wersja), header->fontMetrics().horizontalAdvance(QStringLiteral("Użyta wersja")));
            for (int row = 0; row < s.gridStat->model()->rowCount(); ++row) {
                const QString text = s.gridStat->model()->index(row, wersja).data().toString();
                // The 6 extra pixels demand some room around the text: a value 80 pixels wide
                // needs a column of at least 86.
                EXPECT_GE(header->sectionSize(wersja), s.gridStat->fontMetrics().horizontalAdvance(text) + 6) << text.toStdString();
            }
            EXPECT_TRUE(s.grab().save(buildDir() + QStringLiteral("/frmHarmStat.png")));
            // Closing the statistics lets the pending BtCount click go on, and the schedule page
            // is there once that click returns.
            s.BtOk->click();
        });
        // The same button has two roles. This first click counts and shows the statistics;
        // afterwards its caption is "Drukuj harmonogram" and the next click opens the print
        // window.
        f.BtCount->click();
        EXPECT_TRUE(statShown);
        EXPECT_TRUE(f.PageControl->isTabVisible(TfrmHarmO::pgHarm));
        EXPECT_EQ(f.PageControl->currentIndex(), int(TfrmHarmO::pgHarm));
        EXPECT_EQ(f.BtCount->text(), QStringLiteral("Drukuj harmonogram"));
        f.rgFlow->button(1)->click();
        EXPECT_EQ(f.Module().memHarmJPoz.RecordCount(), 1);
        EXPECT_TRUE(f.grab().save(buildDir() + QStringLiteral("/frmHarmO.png")));
        // Unticking the split switches the stack to gridHarmO, and the print window opened below
        // must take over the choice as budzetOrganu 0.
        f.cbSplit->setChecked(false);
        EXPECT_EQ(f.stackGrids->currentWidget(), f.gridHarmO);

        WhenModalShown<TfrmHarmDruk>([&](TfrmHarmDruk& d) {
            printShown = true;
            EXPECT_EQ(d.Module().Source().kind, THarmPrintSource::Kind::Organ);
            EXPECT_EQ(d.Module().Options.budzetOrganu, 0);  // the split was unticked
            EXPECT_TRUE(d.gbJednostki->isVisible());
            EXPECT_EQ(d.memFrm.RecordCount(), 1);  // no frmH.ini in this report folder
            EXPECT_EQ(d.rgFormat->button(2)->text(), QStringLiteral("<nr strony> / <ilość stron>"));
            // The template designer is armed by repeated clicks on BtDesign; seven are enough, and
            // the check follows the last of them.
            for (int i = 0; i < 7; ++i) d.BtDesign->click();
            EXPECT_TRUE(d.DesignArmed());
            EXPECT_TRUE(d.grab().save(buildDir() + QStringLiteral("/frmHarmDruk.png")));
            d.close();
        });
        f.BtCount->click();
        EXPECT_TRUE(printShown);

        // The adoption's shortfall question: No ends the command and closes the window.
        dialogs.answer(Button::Yes);
        // Answers are used in the order they are queued, Yes for the first question and No for the
        // shortfall. Both must be queued before BtU is clicked, as the questions come up within
        // that click.
        dialogs.answer(Button::No);
        f.BtU->click();
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(dispatcher.ItemClick(QStringLiteral("MMb_harm_org")), core::TDispatcher::Result::Done);
    EXPECT_TRUE(seen);
    EXPECT_EQ(statusH(), 1);
    // The global window pointer must be null again once the command has returned, or later code
    // could reach a window that is gone.
    EXPECT_EQ(frmHarmO(), nullptr);
}

// "Statystyki harmonogramów" with a unit's adopted schedule version titles its yes/no column
// "Wersja uchwalona": that caption (bold over the current row), the unit codes and the versions used
// show whole at the dialog's opening size, which stays 300 high and fits a screen of 1280 x 800.
TEST_F(HarmOGui, TheStatisticsShowTheirCaptionsAndValuesWhole)
{
    o = AddOrganVersion(seed(), resolution, QStringLiteral("2010"), 1);
    const Unit a = unit(QStringLiteral("A1"), o);
    const Unit b = unit(QStringLiteral("B2"), o);
    unit(QStringLiteral("C3"), o);
    // The two schedules differ on purpose: A1 has version 1 with status 9, B2 has version 2 with
    // status 1 and a date. C3 has none, so the statistics cover a unit without a schedule too.
    line(version(a.plan, 1, 9), position(a.plan, 1200), 100, 100);
    line(version(b.plan, 2, 1, QDate(2010, 2, 1)), position(b.plan, 800), 50, 50);
    seed().commit();
    start(QStringLiteral("2010"));
    dm->UserId = fullRights;
    ASSERT_TRUE(dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), resolution));
    core::TCommandRegistry registry;
    RegisterExecution(registry);
    OpenDispatchHost host;
    host.verHarm = QStringLiteral("0");
    core::TDispatcher dispatcher(registry, host);
    bool statShown = false;
    WhenModalShown<TfrmHarmO>([&](TfrmHarmO& f) {
        hands::Activate(f);
        WhenModalShown<TfrmHarmStat>([&](TfrmHarmStat& s) {
            statShown = true;
            hands::Activate(s);
            // Pending layout and activation events are handled first, so the sizes measured below
            // are the settled ones.
            QApplication::processEvents();
            EXPECT_EQ(s.height(), 300);
            EXPECT_GE(s.width(), 300);
            EXPECT_LE(s.frameGeometry().width(), 1280);
            QAbstractItemModel* model = s.gridStat->model();
            QHeaderView* header = s.gridStat->horizontalHeader();
            // This o is a column index and hides the fixture's member o, which holds the organ
            // version.
            const int o = s.gridStat->tableModel()->columnOfField(QStringLiteral("O"));
            EXPECT_EQ(model->headerData(o, Qt::Horizontal).toString(), QStringLiteral("Wersja uchwalona"));
            // Captions are measured in bold, their widest form, so a column that passes does not
            // cut its caption when the current cell moves into it.
            QFont bold = header->font();
            bold.setBold(true);
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int c = 0; c < model->columnCount(); ++c) {
                const QString caption = model->headerData(c, Qt::Horizontal).toString();
                // The style's header margin counts on both sides: with a margin of 4, a caption
                // 100 pixels wide needs a section of at least 108.
                EXPECT_LE(QFontMetrics(bold).horizontalAdvance(caption) + 2 * margin, header->sectionSize(c)) << caption.toStdString();
                // The right edge of each section must lie inside the viewport, so every column is
                // visible without scrolling sideways.
                EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), header->viewport()->width()) << caption.toStdString();
                for (int r = 0; r < model->rowCount(); ++r) {
                    const QString shown = model->index(r, c).data().toString();
                    EXPECT_LE(s.gridStat->fontMetrics().horizontalAdvance(shown) + 4, header->sectionSize(c)) << shown.toStdString();
                }
            }
            // Status 9 reads "uchwalona", whereas the final version with status 0 in the test
            // above reads "ostateczna".
            EXPECT_EQ(model->index(0, s.gridStat->tableModel()->columnOfField(QStringLiteral("WERSJA"))).data().toString(),
                      QStringLiteral("1 - uchwalona"));
            const QStringList faults = WindowFaults(&s);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(s.grab().save(buildDir() + QStringLiteral("/frmHarmStat_uchwalona.png")));
            hands::Click(s.BtOk);
        });
        hands::Click(f.BtCount);
        EXPECT_TRUE(statShown);
        // The organ window is modal as well; without this close ItemClick would not return.
        f.close();
    });
    EXPECT_EQ(dispatcher.ItemClick(QStringLiteral("MMb_harm_org")), core::TDispatcher::Result::Done);
    EXPECT_TRUE(statShown);
}

TEST_F(HarmOGui, TheUnitCommandOpensTheFirstGenerationUnitWindow)
{
    seedTwo();
    core::TCommandRegistry registry;
    RegisterExecution(registry);
    OpenDispatchHost host;
    host.verHarm = QStringLiteral("0");
    core::TDispatcher dispatcher(registry, host);
    bool seen = false;
    WhenModalShown<TfrmHarmJ>([&](TfrmHarmJ& f) {
        seen = true;
        // Only the kind of window matters here, so it is closed at once and the command can
        // finish.
        f.close();
    });
    EXPECT_EQ(dispatcher.ItemClick(QStringLiteral("MMb_harm_jed")), core::TDispatcher::Result::Done);
    EXPECT_TRUE(seen);
}

// The unit schedule window's "Drukuj" opens the same print window over the unit's lines.
TEST_F(HarmOGui, TheUnitWindowPrintsItsLinesThroughThePrintWindow)
{
    // Organ version 0 leaves the unit without one; the unit window is expected to print without
    // it.
    const Unit a = unit(QStringLiteral("A1"), 0);
    line(version(a.plan, 1, 1), position(a.plan, 1200), 100, 100);
    start(QStringLiteral("2010"));
    dm->UserId = fullRights;
    ASSERT_TRUE(dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), resolution));
    core::TCommandRegistry registry;
    RegisterExecution(registry);
    dictionaries::TdtmSlwB& slw = module();
    if (!slw.qryJB.Active()) slw.qryJB.Open();
    // TdtmHarmJ is given the dictionary module but no unit number, so the cursor of qryJB must
    // stand on the wanted unit before harm is created.
    ASSERT_TRUE(slw.qryJB.Locate(QStringLiteral("ID_JB"), a.id));
    TdtmHarmJ harm(slw);
    harm.Create();
    // Declared after harm, the form is destroyed before the data module it works on.
    TfrmHarmJ form(harm);
    form.show();
    QApplication::processEvents();
    form.HarmPageControl->setCurrentIndex(TfrmHarmJ::pgHarm);
    form.rgFlow->button(1)->click();  // "wydatki"
    bool shown = false;
    WhenModalShown<TfrmHarmDruk>([&](TfrmHarmDruk& d) {
        shown = true;
        EXPECT_EQ(d.Module().Source().kind, THarmPrintSource::Kind::Unit);
        EXPECT_EQ(d.Module().Source().unitId, QString::number(a.id));
        // The organ and unit groups stay hidden for a single unit, while the organ window's print
        // shows gbJednostki.
        EXPECT_FALSE(d.gbOrgan->isVisible());
        EXPECT_FALSE(d.gbJednostki->isVisible());
        EXPECT_TRUE(d.gbPokaz->isVisible());  // a change resolution
        // PreparePrint fills memPrint, so the count is read only after it; the one seeded line
        // gives one record.
        EXPECT_TRUE(d.Module().PreparePrint());
        EXPECT_EQ(d.Module().memPrint.RecordCount(), 1);
        d.close();
    });
    form.BtPrint->click();
    EXPECT_TRUE(shown);
    form.close();
}
