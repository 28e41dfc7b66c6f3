// The balance of requests window as the main menu opens it: the three lists, the verify button,
// the positions page and the print, whose text is compared with golden files
// (TARVO_UPDATE_GOLDEN=1 rewrites them after a deliberate change).

#include "organ_budget/balance/BilansFixture.h"
#include "support/ModalShown.h"
#include "support/PdfText.h"
#include "support/Picture.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include "core/mainwindow/CommandRegistry.h"
#include "organ_budget/OrganBudget.h"
#include "organ_budget/balance/frmBilansW.h"
#include "platform/data/TableModel.h"
#include "platform/report/Report.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <functional>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::organ_budget;

namespace {

// Works in two modes chosen by the environment. In rewrite mode it stores the actual text and
// returns without comparing, so such a run can't fail on a difference; otherwise the golden file
// must exist and match. The ASSERT macros leave only this helper, and the calling test carries on.
void expectGolden(const QString& name, const QString& actual)
{
    const QString path = sourceDir() + QStringLiteral("/tests/organ_budget/balance/golden/") + name;
    QFile f(path);
    // An unset or non-numeric variable reads as 0, so only the number 1 switches to rewriting.
    if (qEnvironmentVariableIntValue("TARVO_UPDATE_GOLDEN") == 1) {
        // Opening a QFile for writing doesn't create missing folders, so the golden folder is made
        // first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(actual.toUtf8());
        return;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "missing golden file " << path.toStdString();
    // Neither open uses text mode, so line endings count in the comparison as well.
    EXPECT_EQ(QString::fromUtf8(f.readAll()).toStdString(), actual.toStdString()) << path.toStdString();
}

}  // namespace

class BilansWWindow : public BilansFixture {
protected:
    // Two requests of two units against an adopted plan, each with a task and a financing source.
    void seedBalance()
    {
        adoptedPlan(QDate(2011, 2, 1), 1, 125000.5);
        adoptedPlan(QDate(2011, 2, 1), 2, 8000.25, QStringLiteral("401"), QStringLiteral("W"), seeded.unitMarch05);
        const int task = AddTask(seed(), {seeded.unitAll, QStringLiteral("Z-01"), QStringLiteral("Remont szkoły")});
        const int zf = AddFinancingSource(seed(), QStringLiteral("ZW"));
        a = request(seeded.unitAll, QStringLiteral("WN/1/2011"));
        b = request(seeded.unitMarch05, QStringLiteral("WN/2/2011"));
        // This position alone carries the task and, through its id, the financing source for the
        // full 15000. The task name expected in the grid's tooltip and in the print comes from
        // here.
        const int idd = requestPosition(a.version, 15000, QStringLiteral("401"), task);
        AddPositionSource(seed(), {idd, task, zf, 15000, QStringLiteral("2011")});
        // A negative amount makes the balance subtract as well as add: 15000 - 2500.75 + 4000 =
        // 16499.25 over the three positions of both requests.
        requestPosition(a.version, -2500.75, QStringLiteral("430"));
        requestPosition(b.version, 4000, QStringLiteral("401"));
    }
    // The module as the window left it, balanced for the chosen requests.
    QString printed(TfrmBilansW& f, const char* golden)
    {
        report::Report r;
        // The date is fixed, so whatever the report takes from it is the same on each run and can
        // match the golden text.
        f.PrepareReport(r, QDate(2011, 6, 20));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("bilans.pdf"));
        // The order matters: the window fills the report, the report is then prepared, and only
        // after that exported. The temporary folder lives until the return, so the PDF still
        // exists while its text is read.
        r.PrepareReport();
        r.ExportPdf(pdf);
        const QString text = PdfText(pdf);
        // A mismatch is recorded but doesn't stop the function. The text goes back to the caller,
        // whose own checks for single phrases still apply when the golden file has just been
        // rewritten.
        expectGolden(QLatin1String(golden), text);
        return text;
    }

    // The window opened by the main menu's command with the resolution kp current; `act` runs on
    // it once it is ready (and closes it).
    void openFromMenu(const std::function<void(TfrmBilansW&)>& act)
    {
        start();
        current(kp);
        core::TCommandRegistry registry;
        // The first callback captures the fixture and fetches dm when it is called, not while the
        // commands are being registered.
        RegisterOrganBudget(registry, {[this] { return dm.get(); }, [] { return false; }});
        // Guards against a silent pass: if the window never came up, the checks inside act would
        // simply not run.
        bool shown = false;
        // Must be set before the command is opened, because the window is modal and Open returns
        // only after act has closed it.
        WhenModalReady<TfrmBilansW>([&](TfrmBilansW& f) {
            shown = true;
            act(f);
        });
        registry.Open(QStringLiteral("ShowBilansW"), {});
        EXPECT_TRUE(shown);
    }

    // Filled by seedBalance; a test that doesn't call it has no requests here to refer to.
    Request a, b;
};

// Walks one session from choosing requests to the finished balance. The steps build on each other:
// the choice and the options set on the first page decide what the positions page shows.
TEST_F(BilansWWindow, ChooseRequestsBalanceAndPicture)
{
    seedBalance();
    openFromMenu([&](TfrmBilansW& f) {
        EXPECT_EQ(frmBilansW(), &f);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Bilans wniosków"));
        EXPECT_EQ(f.Pages->currentIndex(), int(TfrmBilansW::pgUstawienia));
        EXPECT_FALSE(f.bandSql->isVisibleTo(&f));
        EXPECT_EQ(f.cbPrzeplyw->currentText(), QStringLiteral("dochody"));
        EXPECT_TRUE(f.btnWeryfikuj->isVisibleTo(&f));
        EXPECT_FALSE(f.btnWeryfikuj->isEnabled());
        TdtmBilansW& m = f.Module();
        EXPECT_EQ(m.qryWnioski.RecordCount(), 2);
        // A click on a request chooses it; "X" empties the choice and the button follows.
        m.qryWnioski.First();
        // The click acts on the current record, hence the move to the first one before it; the
        // mark then appears in row 0.
        f.gridWnioskiClick();
        EXPECT_TRUE(f.btnWeryfikuj->isEnabled());
        EXPECT_EQ(f.gridWnioski->model()->index(0, 0).data().toString(), QStringLiteral("X"));
        // The title click toggles the whole choice. With one request of two chosen it clears the
        // choice, and with none chosen the next click chooses again.
        f.gridWnioskiTitleClick();
        EXPECT_FALSE(f.btnWeryfikuj->isEnabled());
        f.gridWnioskiTitleClick();
        EXPECT_TRUE(f.btnWeryfikuj->isEnabled());
        // Ticking no state at all empties the list and the choice.
        f.cbStany[swRoboczy]->setChecked(false);
        EXPECT_EQ(m.qryWnioski.RecordCount(), 0);
        // An empty list hides the button, whereas an empty choice only disables it.
        EXPECT_FALSE(f.btnWeryfikuj->isVisibleTo(&f));
        f.cbStany[swRoboczy]->setChecked(true);
        // Ticking the state again brings the requests back but not their marks, so they are chosen
        // anew. The three positions counted below belong to both requests.
        f.gridWnioskiTitleClick();

        f.cbPrzeplyw->setCurrentIndex(1);
        f.cbPoziomy[pzZadanie]->setChecked(true);
        f.Pages->setCurrentIndex(TfrmBilansW::pgPozycje);
        EXPECT_EQ(m.qryPozycje.RecordCount(), 3);
        // The task level was ticked above, so its column 5 is active. Column 6 was left off, and
        // its cells are therefore painted in the button colour.
        EXPECT_TRUE(m.Active[5]);
        EXPECT_FALSE(m.Active[6]);
        const QModelIndex task = f.gridPozycje->model()->index(1, 5);
        EXPECT_EQ(task.data(Qt::ToolTipRole).toString(), QStringLiteral("Remont szkoły"));
        EXPECT_EQ(f.gridPozycje->model()->index(0, 6).data(Qt::BackgroundRole).value<QColor>(), f.palette().color(QPalette::Button));
        EXPECT_EQ(f.gridPozycje->model()->headerData(8, Qt::Horizontal).toString(), QStringLiteral("C_PLAN"));
        SavePicture(f, "frmBilansW.png");
        f.Pages->setCurrentIndex(TfrmBilansW::pgUstawienia);
        // The grids are measured on the page just returned to, so pending layout events have to be
        // handled first.
        QApplication::processEvents();
        for (ui::DataGrid* g : {f.gridTypy, f.gridJB, f.gridWnioski})
            EXPECT_EQ(ColumnsNotWhole(g), QStringList()) << g->width();
        EXPECT_EQ(WindowFaults(&f), QStringList());
        f.reject();
    });
    // Closing the window must release both the window and its data module, or the next opening
    // would meet leftovers.
    EXPECT_EQ(frmBilansW(), nullptr);
    EXPECT_EQ(dtmBilansW(), nullptr);
}

// A request dated in the budget year but written for the next year's budget is not offered:
// the list holds the working requests of the year's budget dated this year, as the database has them.
TEST_F(BilansWWindow, ARequestOfTheNextBudgetYearIsNotListed)
{
    seedBalance();
    // The date lies in 2011 like those of the listed requests, so the budget year 2012 is what
    // keeps this one out.
    const int next = AddRequest(seed(), {seeded.unitAll, QStringLiteral("2012"), QStringLiteral("WN/1/2012"), 1, 2, QDate(2011, 3, 1)});
    // It gets a version too, so that a missing version can't be the reason for its absence.
    AddRequestVersion(seed(), next, seeded.unitAll, QStringLiteral("2012"));
    start();
    current(kp);
    QStringList expected;
    {
        // The expected numbers come from plain SQL run outside the window's own query, so a
        // mistake in that query can't hide itself.
        auto other = desk();
        db::Statement q(*other, QStringLiteral("SELECT NR_W FROM PB_WNIOSKI WHERE ROKB = '2011' AND STATUS = 1"
                                               " AND DATA_W BETWEEN '2011-01-01' AND CURRENT_DATE ORDER BY NR_W"));
        q.execute();
        while (q.next()) expected << q.value(0).toString().trimmed();
        other->close();
    }
    // Pins the expected list first; otherwise two empty lists would agree and prove nothing.
    ASSERT_EQ(expected, (QStringList{QStringLiteral("WN/1/2011"), QStringLiteral("WN/2/2011")}));
    core::TCommandRegistry registry;
    RegisterOrganBudget(registry, {[this] { return dm.get(); }, [] { return false; }});
    bool shown = false;
    WhenModalReady<TfrmBilansW>([&](TfrmBilansW& f) {
        shown = true;
        data::TableModel& model = *f.gridWnioski->tableModel();
        // Looked up by field name, so that rearranging the grid's columns doesn't break the test.
        const int column = model.columnOfField(QStringLiteral("NR_W"));
        ASSERT_GE(column, 0);
        QStringList listed;
        for (int row = 0; row < model.rowCount(); ++row) listed << model.data(model.index(row, column)).toString().trimmed();
        // Compares the order as well, so the window has to list the requests by number as the SQL
        // does.
        EXPECT_EQ(listed, expected);
        f.reject();
    });
    registry.Open(QStringLiteral("ShowBilansW"), {});
    EXPECT_TRUE(shown);
}

TEST_F(BilansWWindow, VerifyButtonOnlyAtLevelTwoAndServicePanel)
{
    // One request is enough to keep the list from being empty, which would hide the verify button
    // by itself and blur what the access level does.
    request(seeded.unitAll, QStringLiteral("WN/1"));
    wz = core::rlReadWrite;
    open();
    // Drops the module left by open(), so that ShowBilansW acquires its own under the context set
    // below.
    ReleaseDtmBilansW();
    // Changes a copy of the current context, so everything except the service mode stays as the
    // fixture set it up.
    TBilansWContext c = BilansWContext();
    c.serviceMode = [] { return true; };
    SetBilansWContext(c);
    bool shown = false;
    WhenModalReady<TfrmBilansW>([&](TfrmBilansW& f) {
        shown = true;
        EXPECT_FALSE(f.btnWeryfikuj->isVisibleTo(&f));
        EXPECT_TRUE(f.bandSql->isVisibleTo(&f));
        f.cbSqlQuery->setCurrentText(QStringLiteral("qryWnioski"));
        f.btnPokaz->click();
        EXPECT_EQ(f.lblSqlState->text(), QStringLiteral("ACTIVE"));
        EXPECT_TRUE(f.memSql->toPlainText().contains(QStringLiteral("\nfrom PB_WNIOSKI")));
        f.cbSqlQuery->setCurrentText(QStringLiteral("qryPozycje"));
        f.btnPokaz->click();
        // No balance has been made in this session, so the positions query was never opened, while
        // the requests query is active from the start.
        EXPECT_EQ(f.lblSqlState->text(), QStringLiteral("NOT ACTIVE"));
        f.reject();
    });
    ShowBilansW();
    EXPECT_TRUE(shown);
}

// An empty context gives the window nothing to acquire its data module from. ShowBilansW must then
// return without a modal loop, so no handler is set, and exactly one message must appear.
TEST_F(BilansWWindow, FailedAcquisitionLeavesTheWindowClosed)
{
    start();
    SetBilansWContext({});
    ShowBilansW();
    EXPECT_EQ(frmBilansW(), nullptr);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Niepowodzenie przy otwieraniu tabel bazy danych. [dtmBilansW]")});
}

TEST_F(BilansWWindow, PrintOfTheCarriedLayoutAndOfTheShippedTemplate)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "pdftotext is missing";
    seedBalance();
    open();
    ReleaseDtmBilansW();
    bool shown = false;
    WhenModalReady<TfrmBilansW>([&](TfrmBilansW& f) {
        shown = true;
        TdtmBilansW& m = f.Module();
        // Nothing is chosen yet, so the title click chooses both requests.
        m.ClickWnioskiTitle();
        f.cbPrzeplyw->setCurrentIndex(1);
        f.cbPoziomy[pzZadanie]->setChecked(true);
        f.cbPoziomy[pzJednostka]->setChecked(true);
        f.cbNazwy->setChecked(true);
        f.btnFiltrujClick();
        ASSERT_EQ(m.qryPozycje.RecordCount(), 3);
        // No template in the report folder: the layout the window carries.
        const QString carried = printed(f, "bilansw_builtin.txt");
        // With names switched on, a level prints as code and name, as in "Z-01 - Remont szkoły".
        EXPECT_TRUE(carried.contains(QStringLiteral("Razem:")));
        EXPECT_TRUE(carried.contains(QStringLiteral("Z-01 - Remont szkoły")));

        // The shipped template, the section level off and amounts with grosze: "Razem:" sums every line.
        frmPath = sourceDir() + QStringLiteral("/reports/");
        f.cbPoziomy[pzDzial]->setChecked(false);
        f.cbKwotaGr->setChecked(true);
        f.cbNazwy->setChecked(false);
        f.btnFiltrujClick();
        const QString shipped = printed(f, "bilansw_shipped.txt");
        // The total is the second adopted plan plus the positions: 8000.25 + 16499.25 = 24499.50.
        // The plan of 125000.50 has no part in it.
        EXPECT_TRUE(shipped.contains(QStringLiteral("24 499,50")));
        EXPECT_FALSE(shipped.contains(QStringLiteral("Oświata")));
        f.reject();
    });
    ShowBilansW();
    EXPECT_TRUE(shown);
}

TEST_F(BilansWWindow, SixFooterClicksArmTheDesigner)
{
    seedBalance();
    open();
    ReleaseDtmBilansW();
    // The counter is static and outlives the window, so it is reset here and again at the end to
    // keep tests independent of their order.
    TfrmBilansW::FooterClicks = 0;
    bool shown = false;
    WhenModalReady<TfrmBilansW>([&](TfrmBilansW& f) {
        shown = true;
        for (int i = 0; i < kDesignerClicks; ++i) f.FooterClick();
        EXPECT_EQ(TfrmBilansW::FooterClicks, kDesignerClicks);
        // Without a balance "Drukuj" only folds the options away; the clicks stay.
        f.btnUstawieniaWydrukuClick();
        // isHidden reads the panel's own flag, so the answer doesn't depend on which page is in
        // front.
        EXPECT_FALSE(f.pnlWydruk->isHidden());
        f.btnDrukujClick();
        EXPECT_TRUE(f.pnlWydruk->isHidden());
        EXPECT_EQ(TfrmBilansW::FooterClicks, kDesignerClicks);
        f.reject();
    });
    ShowBilansW();
    EXPECT_TRUE(shown);
    TfrmBilansW::FooterClicks = 0;
}

// On a 1280 x 800 screen every list of "Ustawienia" shows its values whole: a unit's shortcut of
// 25 characters under "Skrót", every request state under "Status", a request number of 25
// characters; the window stays within the screen (the walk's own check).
TEST_F(BilansWWindow, EveryListShowsItsValuesWholeOnTheSmallestScreen)
{
    const int unit = AddUnit(seed(), {QStringLiteral("SP-PODST-12/A"), QStringLiteral("JB"), QStringLiteral("Szkoła Podstawowa nr 12 im. Jana Pawła II")});
    // The shortcut is set directly in the table to exactly 25 characters, the widest case the
    // column must hold.
    seed().execute(QStringLiteral("UPDATE PB_S_JB SET SKROT = :S WHERE ID_JB = :J"),
                   {{QStringLiteral("S"), QStringLiteral("Szkoła Podstawowa nr 12 w")}, {QStringLiteral("J"), unit}});
    request(unit, QStringLiteral("WN/2011/SP-PODST-12/00001"));
    // The next three requests share the status 1 and differ in their later dates; the last three
    // differ in the status number itself.
    request(unit, QStringLiteral("WN/2"), 1, QDate(2011, 3, 2));
    request(unit, QStringLiteral("WN/3"), 1, QDate(2011, 3, 2), QDate(2011, 3, 3));
    request(unit, QStringLiteral("WN/4"), 1, QDate(2011, 3, 2), {}, QDateTime(QDate(2011, 3, 4), QTime(9, 0)));
    request(unit, QStringLiteral("WN/5"), 9, QDate(2011, 3, 2));
    request(unit, QStringLiteral("WN/6"), 10, QDate(2011, 3, 2));
    request(unit, QStringLiteral("WN/7"), 11, QDate(2011, 3, 2));
    seed().commit();
    openFromMenu([&](TfrmBilansW& f) {
        hands::Activate(f);
        // A click toggles, so only the boxes still unticked are clicked; clicking a ticked one
        // would drop its requests from the seven expected.
        for (QCheckBox* box : f.cbStany)
            if (!box->isChecked()) hands::Click(box);
        EXPECT_EQ(f.Module().qryWnioski.RecordCount(), 7);
        hands::Settle();
        const QStringList faults = WindowFaults(&f);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        SavePicture(f, "frmBilansW_ustawienia.png");
        f.reject();
    });
}
