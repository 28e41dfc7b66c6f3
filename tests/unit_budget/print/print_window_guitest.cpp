// The unit budget print window offscreen: its controls follow the kind, and its picture.
#include "unit_budget/print/PrintFixture.h"
#include "support/TestDatabase.h"

#include "unit_budget/print/frmBudzetJdruk.h"

#include "dictionaries/dtmSlwB.h"

#include "platform/data/NumberFormat.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <functional>

namespace tarvo::test {
namespace {

using namespace unit_budget;

// Returns the first page with exactly this caption, or -1. QTabWidget counts hidden tabs as well,
// so an index found once stays good while the kinds show and hide the page.
int tabIndex(QTabWidget* pages, const QString& caption)
{
    for (int i = 0; i < pages->count(); ++i)
        if (pages->tabText(i) == caption) return i;
    return -1;
}

// The tests share the seed and the environment of the print fixture. The helper builds the logic
// before the window, because the window works on a reference to it and has to be destroyed first.
class PrintWindowGui : public PrintDbFixture {
protected:
    // The correction's version in the window, shown.
    void openCorrection(const std::function<void(TfrmBudzetJdruk&, TBudzetJdrukLogic&)>& act)
    {
        TBudzetJdrukLogic logic(printEnv(plan.correction), plan.correctionV1, plan.unitPlan);
        // A failed ASSERT leaves only the function it stands in: if the version does not open, the
        // helper returns and the test's steps are never run, but the test still counts as failed.
        ASSERT_TRUE(logic.Open());
        TfrmBudzetJdruk w(logic);
        w.show();
        // The window and the logic live in this helper's frame, so the callback must not keep its
        // references after it returns.
        act(w, logic);
    }
};

TEST_F(PrintWindowGui, KindsDriveTheControlsAndTheWindowIsPictured)
{
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped(&dialogs);
    // This test builds its environment by hand from the running data module, with the resolution
    // selected there as an operator would have it, instead of taking it from printEnv().
    start(plan.budget);
    ASSERT_TRUE(selectResolution(plan.budget));
    QTemporaryDir dir;
    CopyShippedReports(dir);
    TBudzetJdrukEnv env;
    env.db = &dm->DB;
    env.current = UchwalaOf(dm->qryUchwaly);
    env.currentUnit = plan.unitPlan;
    // The closing slash is needed, because template names are appended to this path as they are.
    env.frmPath = dir.path() + QLatin1Char('/');
    // The program's settings file is placed in the same temporary directory, which lives as long
    // as the test.
    env.programIni = dir.filePath(QStringLiteral("tarvo.ini"));
    TBudzetJdrukLogic logic(env, budgetAdopted, plan.unitPlan);
    ASSERT_TRUE(logic.Open());
    TfrmBudzetJdruk w(logic);
    w.resize(980, 620);
    w.show();
    EXPECT_EQ(w.windowTitle(), "Wydruki");
    EXPECT_FALSE(w.cbPokaz->isEnabled());
    EXPECT_EQ(w.cbPokaz->currentText(), "Wszystkie ");
    EXPECT_EQ(w.cbPoziom->count(), 9);
    // isHidden() tells whether the control itself was hidden. It does not depend on which page is
    // in front, unlike isVisible(), so the controls can be checked without turning the pages.
    EXPECT_FALSE(w.chStan->isHidden());
    w.rgDruk->button(2)->click();
    // One kind may cover several flows: kind 2 gives both letters in one string.
    EXPECT_EQ(logic.Przeplyw, "PR");
    EXPECT_TRUE(w.cbPoziom->isHidden());
    EXPECT_TRUE(w.chStan->isHidden());
    w.rgDruk->button(4)->click();
    EXPECT_FALSE(w.chWpi->isHidden());
    w.rgDruk->button(1)->click();
    EXPECT_EQ(w.lstFmt->count(), 1);
    w.cbPostac->setCurrentIndex(2);
    // Carries the state of the controls over to the logic; the variables are read after it. Index
    // 2 of the list has to arrive as the number 2.
    w.ReadControls();
    EXPECT_EQ(logic.Variables().value("PgFtNum_Format"), QVariant(2));
    EXPECT_TRUE(w.grab().save(buildDir() + QStringLiteral("/frmBudzetJdruk.png")));
    EXPECT_TRUE(dialogs.shown().empty());
}

// "Parametry" as the kinds and the levels show it: the band "Poziom klasyfikacji" (its caption with
// its list, "Sumowanie") only for the kinds with the band, never for the task list or the WPI; in it
// the task boxes only while the level chosen has tasks.
TEST_F(PrintWindowGui, TheLevelBandAndItsTaskBoxesFollowTheKindAndTheLevel)
{
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped(&dialogs);
    openCorrection([&](TfrmBudzetJdruk& w, TBudzetJdrukLogic&) {
        // The caption has no member of its own in the window, so it is found through the form
        // layout, as the label that belongs to the list of levels.
        auto* form = qobject_cast<QFormLayout*>(w.cbPoziom->parentWidget()->layout());
        ASSERT_NE(form, nullptr);
        QWidget* caption = form->labelForField(w.cbPoziom);
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(qobject_cast<QLabel*>(caption)->text(), "Poziom klasyfikacji");
        const int parametry = tabIndex(w.pages, "Parametry");
        ASSERT_GE(parametry, 0);
        // Visibility is checked with isVisible() below, which is true only for controls of the
        // page in front, so "Parametry" has to be brought there first.
        w.pages->setCurrentIndex(parametry);
        // The level by keys: the first item from the top whose text has (or lacks) a task.
        const auto chooseLevel = [&](bool withTask) {
            w.cbPoziom->setFocus();
            // Home makes the search independent of the level left by the pass before. The loop
            // makes no more steps than the list has items, so it also ends when no item fits, and
            // the check after it then fails.
            QTest::keyClick(w.cbPoziom, Qt::Key_Home);
            for (int i = 0; i < w.cbPoziom->count() && w.cbPoziom->currentText().contains("zadanie") != withTask; ++i)
                QTest::keyClick(w.cbPoziom, Qt::Key_Down);
            ASSERT_EQ(w.cbPoziom->currentText().contains("zadanie"), withTask);
        };
        const struct {
            int kind;
            bool band;
        } cases[] = {{0, true}, {1, true}, {2, false}, {3, true}, {4, false}, {5, false}, {6, false}, {7, true}};
        for (const auto& c : cases) {
            // For a kind without the band no level can be chosen, and both passes expect
            // everything in it to be hidden.
            for (const bool withTask : {false, true}) {
                SCOPED_TRACE(QString("kind %1, %2").arg(c.kind).arg(withTask ? "level with tasks" : "level without tasks").toStdString());
                // Clicks near the left edge, where the mark stands. A radio button reacts only on
                // its mark and text, so the middle of a button stretched wide could miss both.
                QTest::mouseClick(w.rgDruk->button(c.kind), Qt::LeftButton, {}, QPoint(6, w.rgDruk->button(c.kind)->height() / 2));
                ASSERT_TRUE(w.rgDruk->button(c.kind)->isChecked());
                if (c.band) chooseLevel(withTask);
                for (QWidget* x : std::initializer_list<QWidget*>{caption, w.cbPoziom, w.chSumZad, w.chSumGrP})
                    EXPECT_EQ(x->isVisible(), c.band) << x->objectName().toStdString();
                // These boxes need both conditions: a kind with the band and a level with tasks.
                // With kind 1 on a level without tasks the band shows, but they do not.
                for (QCheckBox* x : {w.chZadStd, w.chZadPuste, w.chKodyZ}) EXPECT_EQ(x->isVisible(), c.band && withTask) << x->text().toStdString();
            }
        }
    });
    EXPECT_TRUE(dialogs.shown().empty());
}

// "w groszach" ticked on "Formatka" counts when "Drukuj" is clicked with another page in front:
// the preview's total has its grosze. The figure by the database: the change's expenditure.
// A city with county rights is offered both budget parts.
TEST_F(PrintWindowGui, GroszeTickedStayChosenWhateverPageIsInFront)
{
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped(&dialogs);
    // The expected total comes straight from the database and not from the logic, so an error in
    // the print's own statements cannot hide in it.
    const double total = committed(QStringLiteral("select sum(WARTOSC) from PB_BUDZET_J_POZ where IDSPRAW = :S and PRZEPLYW = 'W'"),
                                   {{QStringLiteral("S"), plan.correctionV1}})
                             .toDouble();
    TBudzetJdrukEnv env = printEnv(plan.correction);
    // The type of unit that is offered both budget parts; the two checks on the boxes below depend
    // on it.
    env.typJst = QStringLiteral("M");
    TBudzetJdrukLogic logic(env, plan.correctionV1, plan.unitPlan);
    ASSERT_TRUE(logic.Open());
    TfrmBudzetJdruk w(logic);
    w.show();
    hands::Activate(w);
    EXPECT_FALSE(w.chGminna->isHidden());
    EXPECT_FALSE(w.chPowiatowa->isHidden());
    hands::Click(w.rgDruk->button(1));
    const auto page = [&](const char* caption) {
        for (int i = 0; i < w.pages->count(); ++i)
            if (w.pages->tabText(i) == QLatin1String(caption)) return i;
        return -1;
    };
    // The box can be clicked only while its page is in front.
    hands::ChooseTab(w.pages, page("Formatka"));
    ASSERT_TRUE(w.chGrosze->isVisible());
    hands::Click(w.chGrosze);
    ASSERT_TRUE(w.chGrosze->isChecked());
    // Leaves the page with the box before printing: a value taken only from visible controls would
    // be lost at this point.
    hands::ChooseTab(w.pages, page("Nagłówek"));
    ASSERT_FALSE(w.chGrosze->isVisible());
    QList<QStringList> lines;
    // Queued before the click, because the click does not return while the modal preview is open.
    // The preview's own event loop runs this callback, which copies the first page's lines and
    // then closes the window. If no preview is active the list stays empty, and the check after
    // the click reports it.
    QTimer::singleShot(0, [&] {
        if (auto* preview = qobject_cast<report::ReportPreview*>(QApplication::activeModalWidget())) {
            lines = preview->report().Prepared().pageLines(0);
            preview->accept();
        }
    });
    hands::Click(w.btnDruk);
    ASSERT_FALSE(lines.isEmpty()) << "the preview showed";
    // The total is the last cell of the line whose first cell is "Razem". If there is no such line
    // the text stays empty and the comparison fails.
    QString razem;
    for (const QStringList& l : lines)
        if (!l.isEmpty() && l.first() == QLatin1String("Razem")) razem = l.last();
    // The format always has two decimals, so a total printed in whole units would not be equal to
    // it.
    EXPECT_EQ(razem, data::formatNumber(total, QStringLiteral("### ### ### ### ##0.00")));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(PrintWindowGui, DatesNoteAndServiceSqlBand)
{
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped(&dialogs);
    TBudzetJdrukEnv env = printEnv(plan.correction);
    env.serviceMode = true;
    TBudzetJdrukLogic logic(env, plan.correctionV1, plan.unitPlan);
    ASSERT_TRUE(logic.Open());
    // Set before the window is built: a template whose parameter is "g1" asks for the report
    // dates, and the band for them has to be there from the start. ChooseRow(0) makes the changed
    // row the current one.
    logic.KindRows[0].param = "g1";
    logic.ChooseRow(0);
    TfrmBudzetJdruk w(logic);
    w.show();
    EXPECT_FALSE(w.gbParFmt->isHidden());
    EXPECT_FALSE(w.gbSql->isHidden());
    EXPECT_EQ(w.lblParam->text(), "g1");
    EXPECT_TRUE(w.memNote->isHidden());
    // The same call shows the note and hides it again; the second call below checks the way back.
    w.ToggleDatesNote();
    ASSERT_FALSE(w.memNote->isHidden());
    const QStringList note = w.memNote->toPlainText().split('\n');
    // Checked as a requirement, since the lines are read by index next.
    ASSERT_EQ(note.size(), 6);
    EXPECT_EQ(note[0], "Stan na dzień:            " + env.current.dataU.toString("dd.MM.yyyy"));
    EXPECT_TRUE(note[3].startsWith("Wykonanie za ub. rok: z dnia     "));
    w.ToggleDatesNote();
    EXPECT_TRUE(w.memNote->isHidden());

    // Before a print the query has not been opened, so the label stays empty. After the print
    // ShowSql() is called again to bring the new state into the band.
    w.ShowSql("qryBO");
    EXPECT_TRUE(w.lblActive->text().isEmpty());
    w.ReadControls();
    report::Report r;
    ASSERT_TRUE(logic.Print(r));
    w.ShowSql("qryBO");
    EXPECT_EQ(w.lblActive->text(), "ACTIVE");
    // Below the statement the band adds a comment block with the parameters and their values, such
    // as IDSPRAW:= followed by the printed version's id.
    EXPECT_TRUE(w.memSql->toPlainText().contains("\n/*\n--------------------\n\n")) << w.memSql->toPlainText().toStdString();
    EXPECT_TRUE(w.memSql->toPlainText().contains(QString("IDSPRAW:=%1").arg(plan.correctionV1)));
    // Another entry chosen after the print clears the statement shown before it.
    w.ShowSql("dtmMain.qryRob");
    EXPECT_TRUE(w.memSql->toPlainText().isEmpty());
    w.pages->setCurrentIndex(0);
    EXPECT_TRUE(dialogs.shown().empty());
}


TEST_F(PrintWindowGui, GroupGridsFollowTheKindAndTheirChoices)
{
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped(&dialogs);
    TBudzetJdrukLogic logic(printEnv(plan.correction), plan.correctionV1, plan.unitPlan);
    ASSERT_TRUE(logic.Open());
    TfrmBudzetJdruk w(logic);
    w.show();
    const int paragrafy = tabIndex(w.pages, "Paragrafy");
    ASSERT_GE(tabIndex(w.pages, "Zadania"), 0);
    ASSERT_GE(paragrafy, 0);
    // Kind 3 prints several flows and has the band of levels, yet no page of paragraph groups, so
    // the page and the band do not follow the same rule.
    struct Case {
        int kind;
        bool tab;
    } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}, {4, false}, {7, true}};
    for (const Case& c : cases) {
        w.rgDruk->button(c.kind)->click();
        EXPECT_EQ(w.pages->isTabVisible(paragrafy), c.tab) << c.kind;
    }
    w.rgDruk->button(1)->click();
    const auto* model = w.gridGrupyP->tableModel();
    // Rows 0 and 1 are both used below: one is marked, the other stays plain for comparison.
    ASSERT_GE(model->rowCount(), 2);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Kod");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Nazwa");

    // With all groups the grid is disabled and a double-click marks nothing.
    EXPECT_FALSE(w.gridGrupyP->isEnabled());
    // The signal is emitted by hand, because a disabled grid gets no clicks from the mouse. This
    // checks that the logic refuses the mark itself and does not depend on the grid being
    // disabled.
    emit w.gridGrupyP->doubleClicked(model->index(0, 0));
    EXPECT_TRUE(logic.parGroupSelection.isEmpty());

    w.rgGrupyP->button(1)->click();
    EXPECT_TRUE(w.gridGrupyP->isEnabled());
    // Makes the second row current before the double-click, because it is the current group that
    // is marked.
    w.gridGrupyP->setCurrentIndex(model->index(1, 0));
    emit w.gridGrupyP->doubleClicked(model->index(1, 0));
    EXPECT_EQ(model->data(model->index(1, 1), Qt::BackgroundRole).value<QColor>(), QColor(0, 255, 0));
    EXPECT_FALSE(model->data(model->index(0, 1), Qt::BackgroundRole).isValid());
    const QString marked = logic.ParGroupList();
    // Compared while the marked row is still the current one; the next move of the cursor would
    // make the two sides differ.
    EXPECT_EQ(marked, logic.ParGroups().FieldByName("ID_GRPAR").AsString());
    w.pages->setCurrentIndex(paragrafy);
    w.gridGrupyP->setCurrentIndex(model->index(0, 0));  // the marked row shows its lime
    EXPECT_TRUE(w.grab().save(buildDir() + QStringLiteral("/frmBudzetJdruk_paragrafy.png")));
    w.btnClearGrP->click();
    EXPECT_TRUE(logic.parGroupSelection.isEmpty());
    EXPECT_FALSE(model->data(model->index(1, 1), Qt::BackgroundRole).isValid());

    // The task group choice reaches the variables and the statements.
    w.rgGrupaZ->button(1)->click();
    w.gridGrupyZ->setCurrentIndex(w.gridGrupyZ->tableModel()->index(0, 0));
    w.ReadControls();
    EXPECT_EQ(logic.Variables().value("IsGrupaZ"), QVariant(1));
    // Checked before the value is read, because with all groups chosen the result is empty, as the
    // end of the test shows.
    ASSERT_TRUE(logic.ChosenTaskGroup().has_value());
    EXPECT_EQ(*logic.ChosenTaskGroup(), logic.TaskGroups().FieldByName("ID_GRZ").AsInteger());
    w.rgGrupaZ->button(0)->click();
    w.ReadControls();
    EXPECT_FALSE(logic.ChosenTaskGroup().has_value());
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(PrintWindowGui, TheDictionariesGroupsFollowTheWindowsFlowsWhileItIsOpen)
{
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped(&dialogs);
    const TBudzetJdrukEnv env = printEnv(plan.correction);
    // The dictionary module gets functions instead of pointers, so it asks for the data module and
    // the rights when it needs them. The context has to be set before the module is acquired.
    dictionaries::SetDtmSlwBContext({[this] { return dm.get(); }, [this] { return rights.get(); }});
    ASSERT_TRUE(dictionaries::AcquireDtmSlwB()) << dialogs.texts().join('|').toStdString();
    // Valid until the module is released at the end of the test, so it can still be read after the
    // inner block.
    dictionaries::TdtmSlwB& slw = *dictionaries::dtmSlwB();
    {
        TBudzetJdrukLogic logic(env, plan.correctionV1, plan.unitPlan);
        ASSERT_TRUE(logic.Open());
        // Opening the logic is enough to pass on the flow of the first kind, before any kind is
        // chosen.
        EXPECT_EQ(slw.UnitPrintFlows(), "D");
        logic.ChooseKind(3);
        EXPECT_EQ(slw.UnitPrintFlows(), "DWS");
        logic.ChooseKind(1);
        EXPECT_EQ(slw.UnitPrintFlows(), "W");
        // The dictionary's own list of groups is narrowed to the flow as well, so every row left
        // in it has to be of the expenditure.
        for (int row = 0; row < slw.tblS_GrupyP.RecordCount(); ++row)
            EXPECT_EQ(slw.tblS_GrupyP.ValueAt(row, slw.tblS_GrupyP.FieldByName("PRZEPLYW").Index()).toString().trimmed(), "W");
    }
    // The block above has ended and the logic is gone, so the dictionary must no longer be limited
    // to its flows.
    EXPECT_TRUE(slw.UnitPrintFlows().isEmpty());
    dictionaries::ReleaseDtmSlwB();
    // The context is emptied because its functions hold the address of this test's fixture, which
    // does not outlive the test.
    dictionaries::SetDtmSlwBContext({});
}

// "Zadania" and "Paragrafy" on the smallest screen: each group's name reads whole in the column
// its code leaves, which reaches the grid's right edge (no empty half beside cut names).
TEST_F(PrintWindowGui, TheGroupsNamesTakeTheWidthTheirCodesLeave)
{
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped(&dialogs);
    // A long name, so that a column left at a narrow width would cut it.
    AddTaskGroup(seed(), QStringLiteral("300"), QStringLiteral("Zadania zlecone z zakresu administracji rządowej"));
    seed().commit();
    openCorrection([&](TfrmBudzetJdruk& w, TBudzetJdrukLogic&) {
        // The expenditure kind: its paragraph groups are the ones listed.
        QTest::mouseClick(w.rgDruk->button(1), Qt::LeftButton, {}, QPoint(8, w.rgDruk->button(1)->height() / 2));
        for (const char* tab : {"Zadania", "Paragrafy"}) {
            SCOPED_TRACE(tab);
            QTabBar* bar = w.pages->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabIndex(w.pages, QLatin1String(tab))).center());
            // Lets the page turned to the front get its layout; the widths measured below are not
            // final before that.
            QApplication::processEvents();
            ui::DataGrid* grid = QLatin1String(tab) == QLatin1String("Zadania") ? w.gridGrupyZ : w.gridGrupyP;
            ASSERT_TRUE(grid->isVisible());
            ASSERT_GE(grid->model()->rowCount(), 1);
            // Column 0 holds the code and column 1 the name.
            const int names = 1;
            QHeaderView* header = grid->horizontalHeader();
            // The column's left edge plus its width is its right edge, which may fall short of the
            // visible area by two pixels at most.
            EXPECT_GE(header->sectionViewportPosition(names) + header->sectionSize(names), header->viewport()->width() - 2);
            const QFontMetrics fm(grid->font());
            for (int row = 0; row < grid->model()->rowCount(); ++row) {
                const QString name = grid->model()->index(row, names).data().toString();
                // The width of each name in the grid's own font must fit in the column, else the
                // end of the name would be cut.
                EXPECT_GE(grid->columnWidth(names), fm.horizontalAdvance(name)) << name.toStdString();
            }
        }
    });
}

// "?" of "Parametry formatki" in service mode (the SQL band below): the note shows its six lines
// whole and the list of templates beside it keeps every template in sight; the window stays on
// the screen.
TEST_F(PrintWindowGui, TheDatesNoteShowsWholeAndLeavesTheTemplatesTheirRows)
{
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped(&dialogs);
    TBudzetJdrukEnv env = printEnv(plan.correction);
    env.serviceMode = true;
    TBudzetJdrukLogic logic(env, plan.correctionV1, plan.unitPlan);
    ASSERT_TRUE(logic.Open());
    // Three templates of the kind, each with the report dates.
    logic.KindRows.resize(3, logic.KindRows.front());
    // The rows are copies of the first one, so each gets its own position and description, and all
    // of them get the parameter that brings up the band with the dates.
    for (int i = 0; i < 3; ++i) {
        logic.KindRows[size_t(i)].lp = i;
        logic.KindRows[size_t(i)].param = QStringLiteral("g1");
        logic.KindRows[size_t(i)].opis = QStringLiteral("Formatka %1").arg(i);
    }
    // Chosen again, because the row has been changed since the logic opened.
    logic.ChooseRow(0);
    TfrmBudzetJdruk w(logic);
    w.show();
    QApplication::processEvents();
    QTabBar* bar = w.pages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabIndex(w.pages, QStringLiteral("Formatka"))).center());
    ASSERT_FALSE(w.gbParFmt->isHidden());
    hands::Click(w.btnNote);
    QApplication::processEvents();
    ASSERT_FALSE(w.memNote->isHidden());
    const int lines = w.memNote->document()->blockCount();
    EXPECT_EQ(lines, 6);
    // The end of the last line is measured in the note's visible area. If its bottom lies within
    // the height, that line shows whole.
    QTextCursor last(w.memNote->document()->lastBlock());
    last.movePosition(QTextCursor::EndOfBlock);
    EXPECT_LE(w.memNote->cursorRect(last).bottom(), w.memNote->viewport()->height()) << "the note's last line is cut";
    // Goes with the check above: a note scrolled down could show its last line while the first was
    // out of sight.
    EXPECT_EQ(w.memNote->verticalScrollBar()->value(), 0);
    ASSERT_EQ(w.lstFmt->count(), 3);
    EXPECT_LE(w.lstFmt->visualItemRect(w.lstFmt->item(2)).bottom(), w.lstFmt->viewport()->height()) << "a template out of sight";
    // The list must have room for three full rows, not just have the third one partly in view.
    EXPECT_GE(w.lstFmt->viewport()->height(), 3 * w.lstFmt->sizeHintForRow(0));
    // Of the faults found, only those of controls reaching beyond their bounds count here.
    for (const QString& f : WindowFaults(&w)) EXPECT_FALSE(f.contains(QStringLiteral("beyond"))) << f.toStdString();
}

// In service mode, with the band "SQL" and a report list whose templates ask for the report dates
// (the band "Parametry formatki" shown, then its note), every kind is chosen by a click on its mark
// as the mouse finds it there, "?" and "Drukuj" are met where they are aimed at, and the window
// stays on a 1280 × 800 screen with nothing standing over another control.
TEST_F(PrintWindowGui, InServiceModeEveryKindIsClickedWithTheSqlBandShown)
{
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped(&dialogs);
    TBudzetJdrukEnv env = printEnv(plan.correction);
    env.serviceMode = true;
    // Every list's template asks for the dates, and a second one does too.
    QFile ini(env.frmPath + QStringLiteral("FRM_J.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(ini.readAll());
    ini.close();
    // There must be at least one entry for each of the eight kinds. Without this check a change in
    // the file's format would make the replacement do nothing, and the test would run without the
    // band it is about.
    const qsizetype lists = text.count(QStringLiteral("Frf_p0=g\n"));
    ASSERT_GE(lists, 8);
    // The line end is part of the search, so only entries that are exactly "g" are replaced. Each
    // becomes "g1" and is followed by a second template, numbered 1, with the same parameter.
    text.replace(QStringLiteral("Frf_p0=g\n"), QStringLiteral("Frf_p0=g1\nFrf1=BJ_Klas\nFrf_o1=Plan z datami sprawozdań\nFrf_p1=g1\n"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(text.toUtf8());
    ini.close();
    TBudzetJdrukLogic logic(env, plan.correctionV1, plan.unitPlan);
    ASSERT_TRUE(logic.Open());
    TfrmBudzetJdruk w(logic);
    w.show();
    hands::Activate(w);
    ASSERT_TRUE(w.gbSql->isVisible());
    ASSERT_TRUE(w.gbParFmt->isVisible());
    const QList<QAbstractButton*> kinds = w.rgDruk->buttons();
    ASSERT_EQ(kinds.size(), 8);
    // The order matters: the first pass leaves the note closed, the second opens it and repeats
    // every check with less room in the window.
    for (bool note : {false, true}) {
        SCOPED_TRACE(note ? "the dates' note shown" : "as opened");
        if (note) {
            // The helper returns the control that really took the click, so anything lying over
            // the button would be named instead of it.
            EXPECT_EQ(hands::ClickAsShown(w.btnNote), w.btnNote);
            ASSERT_TRUE(w.memNote->isVisible());
        }
        EXPECT_EQ(hands::ChoicesNotTaken(w.rgDruk), QStringList());
        ASSERT_TRUE(w.gbParFmt->isVisible());
        QWidget* taker = hands::ClickAsShown(w.cbSqlName);
        // A child of the list may take the click for it, so the list itself and anything inside it
        // are both accepted.
        EXPECT_TRUE(taker == w.cbSqlName || w.cbSqlName->isAncestorOf(taker));
        // The click opens the list's popup. It is closed before the window is examined, so that it
        // does not stand over other controls.
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        const QStringList faults = WindowFaults(&w);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(w.grab().save(buildDir() + QStringLiteral("/frmBudzetJdruk_service.png")));
    EXPECT_TRUE(dialogs.shown().empty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

}  // namespace
}  // namespace tarvo::test
