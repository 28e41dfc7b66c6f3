// The investment plan window opened through the main menu's command and driven through its widgets:
// a limit typed on "Plan limitów", its split on "Grupy paragrafów", the comparison, the figures
// after reopening, the questions before an unsaved line is dropped, read-only grids under an
// adopted resolution, and "Drukuj" with its options panel.

#include "WpiWindowFixture.h"

#include "multiyear/investments/UndertakingsRead.h"
#include "multiyear/investments/frmWPI.h"
#include "support/AccountingStub.h"
#include "support/GridRows.h"
#include "support/OpenDispatchHost.h"
#include "support/PdfText.h"
#include "support/ReportFit.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "platform/report/ReportPreview.h"
#include "platform/data/NumberFormat.h"
#include "platform/db/Connection.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/RichTextEdit.h"
#include <QCheckBox>
#include <QRadioButton>
#include <QComboBox>
#include <QTemporaryDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace tarvo::multiyear {
namespace {

TEST_F(WpiWindow, ALimitAndItsSplitAreTypedComparedAndShownAgainAfterReopening)
{
    WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
        hands::Activate(f);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("WPF"));
        EXPECT_TRUE(f.WPIEditable());
        EXPECT_EQ(f.pgWPI->currentWidget(), f.tabListaWPF);
        EXPECT_FALSE(f.pgWPI->isTabVisible(f.pgWPI->indexOf(f.tabLista)));
        EXPECT_EQ(f.edKodZ->text(), QStringLiteral("INW1"));
        EXPECT_EQ(f.edNakSum->text(), QStringLiteral("400,00"));
        EXPECT_EQ(f.edWarK->text(), QStringLiteral("5 000,00"));
        EXPECT_EQ(f.edLimit->text(), QStringLiteral("brak"));
        EXPECT_EQ(f.lblNaklady->text(), QStringLiteral("Nakłady finansowe poniesione w latach 2010 - 2010"));
        EXPECT_EQ(f.lblPlan->text(), QStringLiteral("Planowane limity finansowe na lata 2011 - 2013"));
        hands::Screenshot(f, "frmWPI.png");

        // A new limits line: 2012, the source, 1 000 after the change.
        hands::ChooseTab(f.pgWPI, f.tabPlan);
        hands::Click(f.navLimity.insert);
        EXPECT_TRUE(f.pnlLimity->isVisible());
        hands::StepListTo(f.cbLimRok, QStringLiteral("2012"));
        hands::StepListTo(f.cbLimKod, zf);
        EXPECT_EQ(f.cbLimSkrot->currentData(), QVariant(zf));
        hands::TypeInto(f.edLimPO, QStringLiteral("1000"));
        hands::Press(f, Qt::Key_Return);
        EXPECT_EQ(f.edLimZW->text(), QStringLiteral("1 000,00"));
        EXPECT_EQ(f.edLimZM->text(), QStringLiteral("0,00"));
        // Escape in the increase gives back what it remembered.
        hands::TypeInto(f.edLimZW, QStringLiteral("7"));
        hands::PressEscape(f);
        EXPECT_EQ(f.edLimZW->text(), QStringLiteral("1 000,00"));
        hands::Screenshot(f, "frmWPI_plan.png");
        // The amounts of the new line show whole beside the three lists.
        for (QLineEdit* e : {f.edLimPlan, f.edLimZW, f.edLimZM, f.edLimPO})
            EXPECT_TRUE(LineShowsWhole(e, QStringLiteral("123 456 789,00"))) << e->objectName().toStdString() << " " << e->width();
        hands::Click(f.navLimity.post);
        EXPECT_FALSE(f.pnlLimity->isVisible());
        EXPECT_EQ(f.lblPOS->text(), QStringLiteral("1 000,00"));
        EXPECT_EQ(f.edPlanSum->text(), QStringLiteral("1 000,00"));
        EXPECT_EQ(f.edLKoszt->text(), QStringLiteral("1 400,00"));
        EXPECT_EQ(f.edRoznica->text(), QStringLiteral("-3 600,00"));
        EXPECT_EQ(f.edRoznica->palette().color(QPalette::Text), QColor(Qt::red));

        // Its split: 2012, the expenditure group (the income group is not offered), 1 000.
        hands::ChooseTab(f.pgWPI, f.tabGrPar);
        EXPECT_EQ(f.lblParPOS->text(), QStringLiteral("0.0"));
        hands::Click(f.navGrPar.insert);
        ASSERT_EQ(f.cbGrKod->count(), 1);
        hands::StepListTo(f.cbGrRok, QStringLiteral("2012"));
        hands::StepListTo(f.cbGrKod, group);
        hands::TypeInto(f.edGrPO, QStringLiteral("1000"));
        hands::Press(f, Qt::Key_Return);
        hands::Screenshot(f, "frmWPI_grupy.png");
        for (QLineEdit* e : {f.edGrPlan, f.edGrZW, f.edGrZM, f.edGrPO})
            EXPECT_TRUE(LineShowsWhole(e, QStringLiteral("123 456 789,00"))) << e->objectName().toStdString() << " " << e->width();
        hands::Click(f.navGrPar.post);
        EXPECT_EQ(f.lblParPOS->text(), QStringLiteral("1 000,00"));
        dialogs.clear();
        hands::Click(f.btnSprawdzLimity);
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Podsumowania roczne zgodne z planami limitów")});
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(r), core::TDispatcher::Result::Done);
    EXPECT_EQ(rValue(QStringLiteral("select cast(KWOTA as numeric(18,2)) from PB_ZADANIA_K where ID_ZADANIA = :Z and ID_UCHWALY = :U"
                                    " and ROK = '2012' and RODZAJ = 'P' and IDD = 0"))
                  .value<Decimal>(),
              money(1000));
    EXPECT_EQ(rValue(QStringLiteral("select cast(WARTOSC as numeric(18,2)) from PB_GRPAR_WPF where ID_ZADANIA = :Z and ID_UCHWALY = :U"
                                    " and ROK = '2012'"))
                  .value<Decimal>(),
              money(1000));

    WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
        EXPECT_EQ(f.lblPOS->text(), QStringLiteral("1 000,00"));
        hands::ChooseTab(f.pgWPI, f.tabPlan);
        auto* model = f.grdLimity->model();
        ASSERT_EQ(model->rowCount(), 1);
        EXPECT_EQ(model->index(0, 0).data().toString().trimmed(), QStringLiteral("2012"));
        EXPECT_EQ(model->index(0, 6).data().toString(), QStringLiteral("1 000,00"));
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(r), core::TDispatcher::Result::Done);
    EXPECT_EQ(dtmWPI(), nullptr);
}

// "Porównaj z limitami" names the years after the budget year shown at the top of the window
// whose split differs from the limits after the resolution; the budget year itself is never named.
TEST_F(WpiWindow, TheComparisonNamesTheYearsAfterTheBudgetYearWhoseSplitDiffers)
{
    seed().execute(QStringLiteral("INSERT INTO PB_GRPAR_WPF (ID_ZADANIA, ID_GRPAR, ID_UCHWALY, ROK, WARTOSC) VALUES (:Z, :G, :U, :R, :W)"),
                   {{QStringLiteral("Z"), zad}, {QStringLiteral("G"), group}, {QStringLiteral("U"), adopted}, {QStringLiteral("R"), QStringLiteral("2011")},
                    {QStringLiteral("W"), 500}});
    for (const auto& [rok, wartosc] : {std::pair{"2012", 900}, std::pair{"2013", 700}})
        seed().execute(QStringLiteral("INSERT INTO PB_GRPAR_WPF (ID_ZADANIA, ID_GRPAR, ID_UCHWALY, ROK, WARTOSC) VALUES (:Z, :G, :U, :R, :W)"),
                       {{QStringLiteral("Z"), zad}, {QStringLiteral("G"), group}, {QStringLiteral("U"), adopted}, {QStringLiteral("R"), QLatin1String(rok)},
                        {QStringLiteral("W"), wartosc}});
    seed().commit();
    for (const char* rok : {"2011", "2012", "2013"}) row(zad, QStringLiteral("P"), QLatin1String(rok), zf, 700, adopted);
    // The years whose limits after R and whose split after R differ, by the test's own reading.
    const auto differing = [&]() {
        QStringList years;
        auto other = desk();
        db::Statement st(*other, QStringLiteral(
                                     "SELECT y.ROK FROM (SELECT ROK FROM PB_ZADANIA_K WHERE ID_ZADANIA = :Z AND IDD = 0 AND RODZAJ IN ('P', 'Z')"
                                     " UNION SELECT ROK FROM PB_GRPAR_WPF WHERE ID_ZADANIA = :Z) y"
                                     " WHERE COALESCE((SELECT SUM(KWOTA) FROM PB_ZADANIA_K WHERE ID_ZADANIA = :Z AND IDD = 0 AND RODZAJ IN ('P', 'Z') AND ROK = y.ROK), 0)"
                                     " <> COALESCE((SELECT SUM(WARTOSC) FROM PB_GRPAR_WPF WHERE ID_ZADANIA = :Z AND ROK = y.ROK), 0) ORDER BY y.ROK"));
        st.bind(QStringLiteral("Z"), zad);
        st.execute();
        while (st.next()) years << st.value(0).toString().trimmed();
        st.close();
        other->close();
        return years;
    };
    ASSERT_EQ(differing(), (QStringList{QStringLiteral("2011"), QStringLiteral("2012")}));
    WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
        hands::Activate(f);
        const QString budgetYear = f.lblBudzet->text().section(QLatin1Char(' '), -1);
        ASSERT_EQ(budgetYear, QStringLiteral("2011"));
        QString expected = QStringLiteral("Niezgodność z planami limitów dla:\n     ");
        for (const QString& y : differing())
            if (y != budgetYear) expected += QStringLiteral("\n     ") + y;
        hands::ChooseTab(f.pgWPI, f.tabGrPar);
        dialogs.clear();
        hands::Click(f.btnSprawdzLimity);
        EXPECT_EQ(dialogs.texts(), QStringList{expected});
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(r), core::TDispatcher::Result::Done);
}

// An existing line is edited in its grid's own cells: a click and a double click open the cell's
// editor over the cell, typing goes into the focused editor, Enter hands it over, the navigator
// saves; a text that is no amount is refused with its message and the editor opens again; Escape
// forgets the line. The totals stand in the footer of the yearly grid, each under its column.
TEST_F(WpiWindow, LimitAndGroupAmountsAreTypedInTheirCellsAndTheTotalsStandUnderTheirColumns)
{
    row(zad, QStringLiteral("P"), QStringLiteral("2012"), zf, 1200, adopted);
    row(zad, QStringLiteral("P"), QStringLiteral("2013"), zf, 800, adopted);
    seed().execute(QStringLiteral("INSERT INTO PB_GRPAR_WPF (ID_ZADANIA, ID_GRPAR, ID_UCHWALY, ROK, WARTOSC) VALUES (:Z, :G, :U, '2012', 500)"),
                   {{QStringLiteral("Z"), zad}, {QStringLiteral("G"), group}, {QStringLiteral("U"), adopted}});
    seed().commit();
    const auto sum = [&](const QString& sql) {
        return data::formatNumber(rValue(sql).value<Decimal>(), data::kMoneyFormat);
    };
    // A total of the footer stands exactly under its column and shows the figure read by SQL.
    const auto underItsColumn = [](ui::DataGrid* grid, QLabel* total, const char* field, const QString& figure) {
        SCOPED_TRACE(field);
        const int column = grid->tableModel()->columnOfField(QLatin1String(field));
        ASSERT_GE(column, 0);
        ASSERT_EQ(total->parentWidget(), grid->footer());
        EXPECT_TRUE(total->isVisible());
        const QPoint left = grid->footer()->mapTo(grid, total->geometry().topLeft());
        const QPoint cell = grid->viewport()->mapTo(grid, QPoint(grid->columnViewportPosition(column), 0));
        EXPECT_EQ(left.x(), cell.x());
        EXPECT_EQ(total->width(), grid->columnWidth(column));
        EXPECT_EQ(total->text(), figure);
        // The caption before the totals is read whole.
        QLabel* caption = nullptr;
        for (QLabel* l : grid->footer()->findChildren<QLabel*>())
            if (l->text() == QStringLiteral("Razem:")) caption = l;
        ASSERT_NE(caption, nullptr);
        EXPECT_TRUE(caption->isVisible());
        EXPECT_GE(caption->width(), caption->sizeHint().width());
    };
    // The cell editor open on (row, column) of the grid, over that cell.
    const auto editorOn = [](QAbstractItemView* grid, int row, int column) -> QLineEdit* {
        const QModelIndex cell = grid->model()->index(row, column);
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
        if (!editor) return nullptr;
        EXPECT_TRUE(grid->visualRect(cell).contains(editor->geometry().center()));
        EXPECT_EQ(QApplication::focusWidget(), editor);
        return editor;
    };
    WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
        hands::Activate(f);
        hands::ChooseTab(f.pgWPI, f.tabPlan);
        ui::DataGrid* grid = f.grdLimity;
        data::TableModel* m = grid->tableModel();
        ASSERT_EQ(m->rowCount(), 2);
        const int zw = m->columnOfField(QStringLiteral("C_ZW")), zm = m->columnOfField(QStringLiteral("C_ZM")),
                  po = m->columnOfField(QStringLiteral("C_PO")), plan = m->columnOfField(QStringLiteral("KWOTA"));
        EXPECT_EQ(f.pnlLimity->isVisible(), false);
        // The plan takes no typing.
        hands::DoubleClickRow(grid, 0, plan);
        EXPECT_FALSE(hands::EditorOpen(grid));
        EXPECT_FALSE(f.LimitsEditing());
        // 2012: 1 000 after the change, typed into the cell.
        hands::DoubleClickRow(grid, 0, po);
        QLineEdit* editor = editorOn(grid, 0, po);
        ASSERT_NE(editor, nullptr) << "the double click opened no editor on the cell";
        EXPECT_TRUE(f.LimitsEditing());
        EXPECT_FALSE(f.pnlLimity->isVisible());
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("1000"));
        QTest::keyClick(editor, Qt::Key_Return);
        hands::Settle();
        EXPECT_FALSE(hands::EditorOpen(grid));
        EXPECT_EQ(m->index(0, zw).data().toString(), QStringLiteral("0,00"));
        EXPECT_EQ(m->index(0, zm).data().toString(), QStringLiteral("200,00"));
        EXPECT_EQ(m->index(0, po).data().toString(), QStringLiteral("1 000,00"));
        hands::Click(f.navLimity.post);
        EXPECT_FALSE(f.LimitsEditing());
        EXPECT_EQ(rValue(QStringLiteral("select cast(KWOTA as numeric(18,2)) from PB_ZADANIA_K where ID_ZADANIA = :Z and ID_UCHWALY = :U"
                                        " and ROK = '2012' and RODZAJ = 'P' and IDD = 0"))
                      .value<Decimal>(),
                  money(-200));

        // A text that is no amount: its message, the editor again with the text; 50 then taken.
        hands::RefuseThenRetype(grid, 0, zw, QStringLiteral("abc"), kWpiNotANumber, QStringLiteral("50"), dialogs);
        EXPECT_EQ(m->index(0, po).data().toString(), QStringLiteral("1 250,00"));
        hands::Click(f.navLimity.post);
        EXPECT_EQ(rValue(QStringLiteral("select cast(KWOTA as numeric(18,2)) from PB_ZADANIA_K where ID_ZADANIA = :Z and ID_UCHWALY = :U"
                                        " and ROK = '2012' and RODZAJ = 'P' and IDD = 0"))
                      .value<Decimal>(),
                  money(50));

        // 2013 through the navigator's edit button: the editor opens on the row's cell; Escape
        // closes it and a second Escape forgets the line.
        hands::ClickRow(grid, 1, zw);
        hands::Click(f.navLimity.edit);
        editor = editorOn(grid, 1, zw);
        ASSERT_NE(editor, nullptr) << "the edit button opened no editor on the cell";
        QTest::keyClicks(editor, QStringLiteral("7"));
        QTest::keyClick(editor, Qt::Key_Escape);
        hands::Settle();
        EXPECT_TRUE(f.LimitsEditing());
        EXPECT_EQ(m->index(1, zw).data().toString(), QStringLiteral("0,00"));
        QTest::keyClick(grid, Qt::Key_Escape);
        EXPECT_FALSE(f.LimitsEditing());
        EXPECT_TRUE(f.isVisible());

        // The totals of the yearly grid under their columns, as the database sums the task's rows.
        const QString before = QStringLiteral("select sum(cast(KWOTA as numeric(18,2))) from PB_ZADANIA_K where ID_ZADANIA = :Z"
                                              " and RODZAJ in ('P', 'Z') and IDD = 0 and ROK >= '2011'");
        underItsColumn(f.grdPlanyLata, f.lblPrzedS, "PRZED", sum(before + QStringLiteral(" and ID_UCHWALY <> :U")));
        underItsColumn(f.grdPlanyLata, f.lblZWS, "ZWIEKSZENIE", sum(before + QStringLiteral(" and ID_UCHWALY = :U and KWOTA > 0")));
        underItsColumn(f.grdPlanyLata, f.lblPOS, "PO", sum(before));
        EXPECT_EQ(f.lblPOS->text(), QStringLiteral("2 050,00"));
        // The totals follow their columns when a column widens.
        f.grdPlanyLata->setColumnWidth(1, f.grdPlanyLata->columnWidth(1) + 40);
        underItsColumn(f.grdPlanyLata, f.lblPOS, "PO", sum(before));

        // "Grupy paragrafów": 2012 300 after the change, typed into the cell after a click and a
        // double click.
        hands::ChooseTab(f.pgWPI, f.tabGrPar);
        ui::DataGrid* groups = f.grdGrPar;
        ASSERT_EQ(groups->model()->rowCount(), 1);
        const int gpo = groups->tableModel()->columnOfField(QStringLiteral("PO"));
        hands::ClickRow(groups, 0, gpo);
        hands::DoubleClickRow(groups, 0, gpo);
        editor = editorOn(groups, 0, gpo);
        ASSERT_NE(editor, nullptr) << "the double click opened no editor on the group's cell";
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("300"));
        QTest::keyClick(editor, Qt::Key_Return);
        hands::Settle();
        hands::RefuseThenRetype(groups, 0, groups->tableModel()->columnOfField(QStringLiteral("ZMNIEJSZENIE")), QStringLiteral("abc"),
                                kWpiNotANumber, QStringLiteral("200"), dialogs);
        hands::Click(f.navGrPar.post);
        EXPECT_FALSE(f.GroupsEditing());
        const QString split = QStringLiteral("select sum(cast(WARTOSC as numeric(18,2))) from PB_GRPAR_WPF where ID_ZADANIA = :Z");
        underItsColumn(f.grdGrParLata, f.lblParPrzedS, "PRZED", sum(split + QStringLiteral(" and ID_UCHWALY <> :U")));
        underItsColumn(f.grdGrParLata, f.lblParPOS, "PO", sum(split));
        EXPECT_EQ(f.lblParPOS->text(), QStringLiteral("300,00"));
        hands::Screenshot(f, "frmWPI_grupy_komorki.png");
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(r), core::TDispatcher::Result::Done);
    EXPECT_EQ(rValue(QStringLiteral("select cast(WARTOSC as numeric(18,2)) from PB_GRPAR_WPF where ID_ZADANIA = :Z and ID_UCHWALY = :U"
                                    " and ROK = '2012'"))
                  .value<Decimal>(),
              money(-200));
    EXPECT_EQ(rValue(QStringLiteral("select count(*) from PB_ZADANIA_K where ID_ZADANIA = :Z and ID_UCHWALY = :U and ROK = '2013'")).toInt(), 0);
}

TEST_F(WpiWindow, AnUnsavedLineIsDroppedOnlyAfterTheQuestion)
{
    WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
        hands::Activate(f);
        hands::ChooseTab(f.pgWPI, f.tabPlan);
        hands::Click(f.navLimity.insert);
        hands::StepListTo(f.cbLimRok, QStringLiteral("2013"));
        const QString question =
            QStringLiteral("Plany limitów są w stanie edycji. Wprowadzone zmiany zostaną utracone.\n\rCzy chcesz kontynuować ?");
        // "No" keeps the page and the line.
        dialogs.answer(ui::Button::No);
        hands::ChooseTab(f.pgWPI, f.tabInfo);
        EXPECT_EQ(f.pgWPI->currentWidget(), f.tabPlan);
        EXPECT_TRUE(f.LimitsEditing());
        // A save without a source is refused and the line stays.
        hands::Click(f.navLimity.post);
        EXPECT_TRUE(f.LimitsEditing());
        // "No" on closing keeps the window open; "Yes" drops the line.
        dialogs.answer(ui::Button::No);
        hands::Click(f.btnZamknij);
        EXPECT_TRUE(f.isVisible());
        dialogs.answer(ui::Button::Yes);
        hands::Click(f.btnZamknij);
        EXPECT_EQ(dialogs.texts(), (QStringList{question, kWpiMissingSource, question, question}));
    });
    EXPECT_EQ(command(r), core::TDispatcher::Result::Done);
    EXPECT_EQ(committed(QStringLiteral("select count(*) from PB_ZADANIA_K where RODZAJ = 'P'")).toInt(), 0);
}

// "−" on a limits line under the current resolution removes that resolution's change of the line
// and nothing the adopted resolution decided: the line shows the adopted amount again. A line the
// current resolution does not change is told so, without the question. The split alike.
TEST_F(WpiWindow, ADeleteUnderTheResolutionRemovesItsChangeAndKeepsTheAdoptedRows)
{
    row(zad, QStringLiteral("P"), QStringLiteral("2012"), zf, 950000, adopted);
    row(zad, QStringLiteral("P"), QStringLiteral("2012"), zf, -15000, r);
    seed().execute(QStringLiteral("INSERT INTO PB_GRPAR_WPF (ID_ZADANIA, ID_GRPAR, ID_UCHWALY, ROK, WARTOSC) VALUES (:Z, :G, :A, '2012', 950000)"),
                   {{QStringLiteral("Z"), zad}, {QStringLiteral("G"), group}, {QStringLiteral("A"), adopted}});
    seed().execute(QStringLiteral("INSERT INTO PB_GRPAR_WPF (ID_ZADANIA, ID_GRPAR, ID_UCHWALY, ROK, WARTOSC) VALUES (:Z, :G, :R, '2012', -15000)"),
                   {{QStringLiteral("Z"), zad}, {QStringLiteral("G"), group}, {QStringLiteral("R"), r}});
    seed().commit();
    const QString rows = QStringLiteral("select list(ID_UCHWALY || ':' || cast(KWOTA as numeric(18,2)), ' ') from (select ID_UCHWALY, KWOTA"
                                        " from PB_ZADANIA_K where ID_ZADANIA = :Z and ROK = '2012' and IDD = 0 and RODZAJ in ('P', 'Z')"
                                        " order by ID_UCHWALY)");
    const QString groupRows = QStringLiteral("select list(ID_UCHWALY || ':' || cast(WARTOSC as numeric(18,2)), ' ') from (select ID_UCHWALY,"
                                             " WARTOSC from PB_GRPAR_WPF where ID_ZADANIA = :Z and ROK = '2012' order by ID_UCHWALY)");
    const QString adoptedRow = QStringLiteral("%1:950000.00").arg(adopted);
    ASSERT_EQ(rValue(rows).toString(), adoptedRow + QStringLiteral(" %1:-15000.00").arg(r));
    WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
        hands::Activate(f);
        ASSERT_TRUE(f.WPIEditable());
        hands::ChooseTab(f.pgWPI, f.tabPlan);
        auto* model = f.grdLimity->model();
        ASSERT_EQ(model->rowCount(), 1);
        EXPECT_EQ(model->index(0, 6).data().toString(), QStringLiteral("935 000,00"));
        // "No" keeps everything.
        dialogs.answer(ui::Button::No);
        hands::Click(f.navLimity.remove);
        EXPECT_EQ(rValue(rows).toString(), adoptedRow + QStringLiteral(" %1:-15000.00").arg(r));
        dialogs.answer(ui::Button::Yes);
        hands::Click(f.navLimity.remove);
        EXPECT_EQ(dialogs.texts(), (QStringList{kWpiDeleteQuestion, kWpiDeleteQuestion}));
        // The adopted limit shows again; its row is there.
        ASSERT_EQ(model->rowCount(), 1);
        EXPECT_EQ(model->index(0, 3).data().toString(), QStringLiteral("950 000,00"));
        EXPECT_EQ(model->index(0, 6).data().toString(), QStringLiteral("950 000,00"));
        EXPECT_EQ(f.lblPOS->text(), QStringLiteral("950 000,00"));
        // Again: the resolution no longer changes the line.
        dialogs.clear();
        hands::Click(f.navLimity.remove);
        EXPECT_EQ(dialogs.texts(), QStringList{kWpiLimitNotChanged});
        // The split's line likewise.
        hands::ChooseTab(f.pgWPI, f.tabGrPar);
        dialogs.clear();
        dialogs.answer(ui::Button::Yes);
        hands::Click(f.navGrPar.remove);
        EXPECT_EQ(dialogs.texts(), QStringList{kWpiDeleteQuestion});
        EXPECT_EQ(f.lblParPOS->text(), QStringLiteral("950 000,00"));
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(r), core::TDispatcher::Result::Done);
    // Read back: only the resolution's own rows went.
    EXPECT_EQ(rValue(rows).toString(), adoptedRow);
    EXPECT_EQ(rValue(groupRows).toString(), adoptedRow);
}

// A limits line moved to another year in its grid's year cell under the current resolution: the
// adopted resolution's rows stay as adopted, the current resolution's rows carry the move, and the
// figures as at the current resolution are what the database sums.
TEST_F(WpiWindow, ALineMovedToAnotherYearUnderTheResolutionLeavesTheAdoptedRows)
{
    row(zad, QStringLiteral("P"), QStringLiteral("2012"), zf, 950000, adopted);
    row(zad, QStringLiteral("P"), QStringLiteral("2012"), zf, -15000, r);
    seed().commit();
    const QString adoptedRows = QStringLiteral("select list(ROK || ':' || ID_ZF || ':' || cast(KWOTA as numeric(18,2)), ' ') from (select ROK,"
                                               " ID_ZF, KWOTA from PB_ZADANIA_K where ID_ZADANIA = :Z and ID_UCHWALY <> :U and IDD = 0"
                                               " and RODZAJ in ('P', 'Z') order by ROK, ID_ZF, KWOTA)");
    const QString adoptedBefore = rValue(adoptedRows).toString();
    // As at the current resolution: every limit row of the two resolutions, of a year or all.
    const auto asAtR = [&](const QString& year) {
        const QString sql = QStringLiteral("select coalesce(sum(cast(KWOTA as numeric(18,2))), 0) from PB_ZADANIA_K where ID_ZADANIA = :Z"
                                           " and IDD = 0 and RODZAJ in ('P', 'Z') and ROK >= '2011'") +
                            (year.isEmpty() ? QString() : QStringLiteral(" and ROK = '%1'").arg(year));
        return data::formatNumber(rValue(sql).value<Decimal>(), data::kMoneyFormat);
    };
    const QString totalBefore = asAtR({});
    WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
        // The window closes also when a check below gives up.
        [&] {
            hands::Activate(f);
            ASSERT_TRUE(f.WPIEditable());
            hands::ChooseTab(f.pgWPI, f.tabPlan);
            ui::DataGrid* grid = f.grdLimity;
            data::TableModel* m = grid->tableModel();
            ASSERT_EQ(m->rowCount(), 1);
            const int year = m->columnOfField(QStringLiteral("ROK")), po = m->columnOfField(QStringLiteral("C_PO"));
            // The year cell's chooser: 2013.
            hands::DoubleClickRow(grid, 0, year);
            auto* box = qobject_cast<QComboBox*>(grid->indexWidget(m->index(0, year)));
            ASSERT_NE(box, nullptr) << "the double click opened no chooser on the year";
            hands::StepListTo(box, QStringLiteral("2013"));
            QTest::keyClick(box, Qt::Key_Return);
            hands::Settle();
            EXPECT_TRUE(f.LimitsEditing());
            hands::Click(f.navLimity.post);
            EXPECT_FALSE(f.LimitsEditing());
            EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
            // Both years stand as the database sums them as at the resolution; the total is the
            // total before the move.
            ASSERT_EQ(m->rowCount(), 2);
            for (int i = 0; i < 2; ++i) {
                const QString y = m->index(i, year).data().toString().trimmed();
                EXPECT_EQ(m->index(i, po).data().toString(), asAtR(y)) << y.toStdString();
            }
            EXPECT_EQ(f.lblPOS->text(), asAtR({}));
            EXPECT_EQ(f.lblPOS->text(), totalBefore);
        }();
        if (f.LimitsEditing()) dialogs.answer(ui::Button::Yes);
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(r), core::TDispatcher::Result::Done);
    // Read back: the adopted rows are as adopted; 2013 holds the 935 000 as at the resolution.
    EXPECT_EQ(rValue(adoptedRows).toString(), adoptedBefore);
    EXPECT_EQ(asAtR(QStringLiteral("2012")), QStringLiteral("0,00"));
    EXPECT_EQ(asAtR(QStringLiteral("2013")), totalBefore);
    EXPECT_EQ(rValue(QStringLiteral("select count(*) from PB_ZADANIA_K where ID_ZADANIA = :Z and ID_UCHWALY = :U and ROK = '2013'")).toInt(), 1);
}

// A split line moved to another group or year under the resolution takes its whole amount along:
// the old group's year stands at 0 after the resolution, the new one holds what the old one held,
// and the split's total is the total before the move, each amount counted once. Where the
// resolution already changes the new group's year, the moved amount is added to that change. The
// adopted rows stay as adopted.
TEST_F(WpiWindow, ASplitLineMovedToAnotherGroupOrYearCountsItsAmountOnce)
{
    test::ParagraphGroupSpec g;
    g.kod = QStringLiteral("WB");
    g.nazwa = QStringLiteral("Wydatki bieżące");
    const int current = test::AddParagraphGroup(seed(), g);
    seed().execute(QStringLiteral("UPDATE PB_S_GRUPY_PAR_X SET WPF = 'T'"));
    const auto split = [&](int idGrpar, int idUchwaly, const char* rok, double wartosc) {
        seed().execute(QStringLiteral("INSERT INTO PB_GRPAR_WPF (ID_ZADANIA, ID_GRPAR, ID_UCHWALY, ROK, WARTOSC) VALUES (:Z, :G, :U, :R, :W)"),
                       {{QStringLiteral("Z"), zad}, {QStringLiteral("G"), idGrpar}, {QStringLiteral("U"), idUchwaly},
                        {QStringLiteral("R"), QLatin1String(rok)}, {QStringLiteral("W"), wartosc}});
    };
    split(group, adopted, "2012", 500);
    split(group, r, "2012", 200);
    split(current, r, "2013", 40);
    seed().commit();
    const QString adoptedRows = QStringLiteral("select list(ID_GRPAR || ':' || ROK || ':' || cast(WARTOSC as numeric(18,2)), ' ') from"
                                               " (select ID_GRPAR, ROK, WARTOSC from PB_GRPAR_WPF where ID_ZADANIA = :Z and ID_UCHWALY <> :U"
                                               " order by ID_GRPAR, ROK)");
    const QString adoptedBefore = rValue(adoptedRows).toString();
    // As at the resolution: the rows of the two resolutions of a group and year, or all.
    const auto asAtR = [&](int idGrpar, const QString& rok) {
        QString sql = QStringLiteral("select coalesce(sum(cast(WARTOSC as numeric(18,2))), 0) from PB_GRPAR_WPF where ID_ZADANIA = :Z");
        if (idGrpar) sql += QStringLiteral(" and ID_GRPAR = %1 and ROK = '%2'").arg(idGrpar).arg(rok);
        return rValue(sql).value<Decimal>();
    };
    const Decimal totalBefore = asAtR(0, {});
    const struct {
        const char* name;
        const char* field;  // the cell whose chooser moves the line
        QVariant to;
        int toGroup;
        const char* toYear;
        Decimal after;  // of the new group's year
    } cases[] = {
        // 500 + 200 move from WM to WB in 2012.
        {"to another group", "KOD_GRPAR", current, current, "2012", money(700)},
        // ... and on to 2013, where the resolution already gives WB 40.
        {"to another year with a change of its own", "ROK", QStringLiteral("2013"), current, "2013", money(740)},
    };
    int fromGroup = group;
    QString fromYear = QStringLiteral("2012");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
            [&] {
                hands::Activate(f);
                ASSERT_TRUE(f.WPIEditable());
                hands::ChooseTab(f.pgWPI, f.tabGrPar);
                ui::DataGrid* grid = f.grdGrPar;
                data::TableModel* m = grid->tableModel();
                int line = -1;
                for (int i = 0; i < m->rowCount(); ++i)
                    if (m->index(i, m->columnOfField(QStringLiteral("ROK"))).data().toString().trimmed() == fromYear &&
                        m->index(i, m->columnOfField(QStringLiteral("KOD_GRPAR"))).data().toString().trimmed() ==
                            (fromGroup == group ? QStringLiteral("WM") : QStringLiteral("WB")))
                        line = i;
                ASSERT_GE(line, 0);
                const int cell = m->columnOfField(QLatin1String(c.field));
                hands::DoubleClickRow(grid, line, cell);
                auto* box = qobject_cast<QComboBox*>(grid->indexWidget(m->index(line, cell)));
                ASSERT_NE(box, nullptr) << "the double click opened no chooser";
                hands::StepListTo(box, c.to);
                QTest::keyClick(box, Qt::Key_Return);
                hands::Settle();
                EXPECT_TRUE(f.GroupsEditing());
                hands::Click(f.navGrPar.post);
                EXPECT_FALSE(f.GroupsEditing());
                EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
                // The yearly totals as the database sums the split as at the resolution.
                EXPECT_EQ(f.lblParPOS->text(), data::formatNumber(asAtR(0, {}), data::kMoneyFormat));
            }();
            if (f.GroupsEditing()) dialogs.answer(ui::Button::Yes);
            hands::Click(f.btnZamknij);
        });
        EXPECT_EQ(command(r), core::TDispatcher::Result::Done);
        EXPECT_EQ(asAtR(fromGroup, fromYear), money(0));
        EXPECT_EQ(asAtR(c.toGroup, QLatin1String(c.toYear)), c.after);
        EXPECT_EQ(asAtR(0, {}), totalBefore);
        EXPECT_EQ(rValue(adoptedRows).toString(), adoptedBefore);
        fromGroup = c.toGroup;
        fromYear = QLatin1String(c.toYear);
    }
    // By hand: 500 + 200 + 40 before and after the moves.
    EXPECT_EQ(totalBefore, money(740));
}

// A unit's plan of an adopted resolution beside a version made final under it afterwards (until
// it is archived): "Budżet na rok bieżący" counts the unit's plan of that resolution once, the
// adopted one, and the final plan of an open resolution, as the database sums the counted plans.
TEST_F(WpiWindow, TheBudgetYearCountsAUnitsPlanOnceUnderAnAdoptedResolution)
{
    const int adoptedChange = test::AddResolution(seed(), {QStringLiteral("2011"), 9, QStringLiteral("KP"), 2, QDate(2011, 2, 1), 1, QStringLiteral("KP1")});
    const int openChange = test::AddResolution(seed(), {QStringLiteral("2011"), 1, QStringLiteral("KP"), 2, QDate(2011, 5, 1), 100, QStringLiteral("KP2")});
    const auto plan = [&](int resolution, int status, int wersja, double kwota) {
        const int v = test::AddPlanVersion(seed(), {seeded.unitAll, QStringLiteral("2011"), status, wersja, QStringLiteral("W"), resolution});
        const int idd = test::AddPlanPosition(seed(), {v, QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("605"), QStringLiteral("0"), zad, kwota});
        row(zad, QStringLiteral("P"), QStringLiteral("2011"), zf, kwota, resolution, idd);
    };
    plan(adoptedChange, 9, 1, 1000);   // adopted
    plan(adoptedChange, 0, 2, 1000);   // made final after the adoption
    plan(adoptedChange, 10, 3, 7000);  // archived
    plan(openChange, 0, 1, 250);       // the open resolution's final plan
    plan(openChange, 1, 2, 90);        // a working version
    seed().commit();
    // Per resolution and unit the adopted plan, else the final one.
    const QString counted = QStringLiteral(
        "select coalesce(sum(cast(k.KWOTA as numeric(18,2))), 0) from PB_ZADANIA_K k join PB_BUDZET_J_POZ p on p.IDD = k.IDD"
        " join PB_BUDZET_J bj on bj.IDSPRAW = p.IDSPRAW where k.ID_ZADANIA = :Z and k.ROKB = '2011' and bj.ROK = '2011' and (bj.STATUS = 9"
        " or (bj.STATUS = 0 and (select count(*) from PB_BUDZET_J a where a.ID_UCHWALY = bj.ID_UCHWALY and a.ID_JB = bj.ID_JB"
        " and a.STATUS = 9) = 0))");
    const QString expected = data::formatNumber(rValue(counted).value<Decimal>(), data::kMoneyFormat);
    WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
        [&] {
            hands::Activate(f);
            EXPECT_EQ(f.edKodZ->text(), QStringLiteral("INW1"));
            EXPECT_EQ(f.edBJSum->text(), expected);
            hands::ChooseTab(f.pgWPI, f.tabInfo);
            ASSERT_EQ(f.grdBudzet->model()->rowCount(), 1);
            const int suma = f.grdBudzet->tableModel()->columnOfField(QStringLiteral("SUMA"));
            EXPECT_EQ(f.grdBudzet->model()->index(0, suma).data().toString(), expected);
            EXPECT_EQ(f.lblBudzetSum->text(), expected);
        }();
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(r), core::TDispatcher::Result::Done);
    EXPECT_EQ(expected, QStringLiteral("1 250,00"));
}

// The budget year counts once: a source whose code has a limit of the year stands in
// "Łączne koszty finansowe" and in the printed list with that limit, its unit plans' amount (the
// same money spent) not added again; a source the unit plans alone finance adds its amount. The
// window's total, its difference and the printed task total of the year are what the database
// sums that way; "Budżet na rok bieżący" still shows the unit plans whole.
TEST_F(WpiWindow, TheTotalCostAndThePrintCountTheBudgetYearOnce)
{
    const int zf2 = test::AddFinancingSource(seed(), QStringLiteral("ZF2"));
    seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET TYP_WPF = (SELECT ID FROM PB_S_TYPY_WPF WHERE KOD = 'zad.inw.') WHERE ID_ZADANIA = :Z"),
                   {{QStringLiteral("Z"), zad}});
    row(zad, QStringLiteral("P"), QStringLiteral("2011"), zf, 600, adopted);
    row(zad, QStringLiteral("P"), QStringLiteral("2011"), zf, 50, r);
    row(zad, QStringLiteral("P"), QStringLiteral("2012"), zf, 1000, adopted);
    const int plan = test::AddPlanVersion(seed(), {seeded.unitAll, QStringLiteral("2011"), 0});
    for (const auto& [source, kwota] : {std::pair{zf, 650.0}, std::pair{zf2, 300.0}}) {
        const int idd = test::AddPosition(seed(), {plan, zad, QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("605")});
        test::AddPositionSource(seed(), {idd, zad, source, kwota, QStringLiteral("2011")});
    }
    seed().commit();
    const auto money_ = [&](const QString& sql) { return rValue(sql).value<Decimal>(); };
    const Decimal costs = money_(QStringLiteral("select coalesce(sum(cast(KWOTA as numeric(18,2))), 0) from PB_ZADANIA_K where ID_ZADANIA = :Z"
                                                " and IDD = 0 and RODZAJ = 'U' and ROK < '2011'"));
    const QString limits = QStringLiteral("select coalesce(sum(cast(KWOTA as numeric(18,2))), 0) from PB_ZADANIA_K where ID_ZADANIA = :Z"
                                          " and IDD = 0 and RODZAJ in ('P', 'Z') and ROK >= '2011'");
    // The unit plans' amounts of the year by source, of the sources without a limit of the year.
    const QString plans = QStringLiteral(
        "select coalesce(sum(cast(k.KWOTA as numeric(18,2))), 0) from PB_ZADANIA_K k join PB_BUDZET_J_POZ p on p.IDD = k.IDD"
        " join PB_BUDZET_J bj on bj.IDSPRAW = p.IDSPRAW where k.ID_ZADANIA = :Z and bj.ROK = '2011' and bj.STATUS in (0, 9)");
    const QString unlimited = QStringLiteral(
        " and not exists (select 1 from PB_ZADANIA_K l join PB_S_ZRFIN lz on lz.ID_ZRFIN = l.ID_ZF join PB_S_ZRFIN bz"
        " on bz.KOD_ZRFIN = lz.KOD_ZRFIN where bz.ID_ZRFIN = k.ID_ZF and l.ID_ZADANIA = k.ID_ZADANIA and l.IDD = 0"
        " and l.RODZAJ in ('P', 'Z') and l.ROK = '2011')");
    const Decimal total = costs + money_(limits) + money_(plans + unlimited);
    const Decimal year = money_(limits + QStringLiteral(" and ROK = '2011'")) + money_(plans + unlimited);
    const auto shown = [](const Decimal& d) { return data::formatNumber(d, data::kMoneyFormat); };
    const QString pdf = test::buildDir() + QStringLiteral("/frmWPI_rok_raz.pdf");
    QFile::remove(pdf);
    const auto ask = report::ReportPreview::askPdfPath;
    report::ReportPreview::askPdfPath = [pdf](QWidget*, const QString&) { return pdf; };
    WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
        [&] {
            hands::Activate(f);
            EXPECT_EQ(f.edKodZ->text(), QStringLiteral("INW1"));
            EXPECT_EQ(f.edBJSum->text(), shown(money_(plans)));
            EXPECT_EQ(f.edPlanSum->text(), shown(money_(limits)));
            EXPECT_EQ(f.edLKoszt->text(), shown(total));
            EXPECT_EQ(f.edRoznica->text(), shown(total - money(5000)));
            hands::Click(f.sbtnUstawWydruk);
            hands::Click(f.cbxGrosze);
            WhenModalShown<report::ReportPreview>([&](report::ReportPreview& p) {
                hands::Click(p.pdfButton());
                p.close();
            });
            hands::Click(f.sbtnDrukuj);
        }();
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(r), core::TDispatcher::Result::Done);
    report::ReportPreview::askPdfPath = ask;
    // Figured by hand: 400 + (650 + 1 000) + 300, and the year 650 + 300.
    EXPECT_EQ(total, money(2350));
    EXPECT_EQ(year, money(950));
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(shown(year))) << text.toStdString();
    EXPECT_FALSE(text.contains(shown(year + money(650)))) << text.toStdString();
}

// A task moved to another unit from 1 March: "Budżet na rok bieżący", "Budżet jednostki" and the
// classification lines of the printed list count the unit plans of the year that plan it, of its
// former unit and of its new one alike (an archived and a working version left out), as the
// database has them; the list shows it under its new unit.
TEST_F(WpiWindow, AMovedTaskKeepsWhatItsFormerUnitPlannedForIt)
{
    seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET TYP_WPF = (SELECT ID FROM PB_S_TYPY_WPF WHERE KOD = 'zad.inw.'),"
                                  " DATAH_DO = DATE '2011-02-28' WHERE ID_ZADANIA = :Z"),
                   {{QStringLiteral("Z"), zad}});
    test::TaskSpec moved;
    moved.idZadania = zad;
    moved.idZhist = 2;
    moved.idJb = seeded.unitMarch05;
    moved.kod = QStringLiteral("INW1");
    moved.nazwa = QStringLiteral("Budowa drogi");
    moved.typWpf = seed().scalar(QStringLiteral("SELECT ID FROM PB_S_TYPY_WPF WHERE KOD = 'zad.inw.'")).toInt();
    moved.dataOd = QDate(2010, 3, 1);
    moved.dataDo = QDate(2013, 11, 30);
    moved.datahOd = QDate(2011, 3, 1);
    AddTask(seed(), moved);
    const int budget = AddResolution(seed(), {QStringLiteral("2011"), 9, QStringLiteral("PB"), 0, QDate(2010, 12, 20), 1, QStringLiteral("PB/2011")});
    const int change = AddResolution(seed(), {QStringLiteral("2011"), 1, QStringLiteral("KP"), 2, QDate(2011, 4, 1), 100, QStringLiteral("KP/2011")});
    // A version of a unit's plan with one position of the task, financed (or not) by the amount.
    const auto plan = [&](int unit, int resolution, int status, int wersja, const char* dzial, const char* rozdzial, const char* par4,
                          double kwota, const QString& rok = QStringLiteral("2011"), bool financed = true) {
        const int v = test::AddPlanVersion(seed(), {unit, rok, status, wersja, QStringLiteral("W"), resolution});
        const int idd = test::AddPosition(seed(), {v, zad, QLatin1String(dzial), QLatin1String(rozdzial), QStringLiteral("605"), QLatin1String(par4), kwota});
        if (financed) row(zad, QStringLiteral("P"), rok, zf, kwota, 0, idd, rok);
        return v;
    };
    const int former = plan(seeded.unitAll, budget, 9, 1, "600", "60016", "0", 1000);  // the former unit's adopted plan
    test::AddPosition(seed(), {former, zad, QStringLiteral("600"), QStringLiteral("60095"), QStringLiteral("605"), QStringLiteral("0"), 1});  // no financing
    plan(seeded.unitAll, budget, 10, 2, "801", "80101", "0", 999);                        // its archived version
    plan(seeded.unitMarch05, change, 0, 1, "600", "60016", "7", 250);                     // the new unit's final plan
    plan(seeded.unitMarch05, change, 1, 2, "900", "90015", "0", 90);                      // its working version
    plan(seeded.unitMarch05, 0, 0, 1, "630", "63003", "0", 70, QStringLiteral("2012"));   // next year's plan
    seed().commit();
    // The financing rows of the task in the unit plans of the year of status 0 or 9, whichever unit.
    const QString counted = QStringLiteral(" from PB_ZADANIA_K k join PB_BUDZET_J_POZ p on p.IDD = k.IDD and p.ID_ZADANIA = k.ID_ZADANIA"
                                           " join PB_BUDZET_J bj on bj.IDSPRAW = p.IDSPRAW where k.ID_ZADANIA = :Z and bj.ROK = '2011'"
                                           " and bj.STATUS in (0, 9)");
    const QString expected =
        data::formatNumber(rValue(QStringLiteral("select coalesce(sum(cast(k.KWOTA as numeric(18,2))), 0)") + counted).value<Decimal>(),
                           data::kMoneyFormat);
    QStringList lines;
    {
        auto other = desk();
        db::Statement st(*other, QStringLiteral("select distinct p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4") + counted + QStringLiteral(" order by 1, 2, 3, 4"));
        st.bindAll({{QStringLiteral("Z"), zad}});
        st.execute();
        while (st.next())
            lines << QStringList{st.value(0).toString().trimmed(), st.value(1).toString().trimmed(), st.value(2).toString().trimmed(),
                                 st.value(3).toString().trimmed()}
                         .join(QLatin1Char(' '));
        st.close();
        other->close();
    }
    const QString pdf = test::buildDir() + QStringLiteral("/frmWPI_przeniesione.pdf");
    QFile::remove(pdf);
    const auto ask = report::ReportPreview::askPdfPath;
    report::ReportPreview::askPdfPath = [pdf](QWidget*, const QString&) { return pdf; };
    WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
        [&] {
            hands::Activate(f);
            EXPECT_EQ(f.edKodZ->text(), QStringLiteral("INW1"));
            EXPECT_EQ(hands::RowShowing(f.gridListaWPF, QStringLiteral("JB"), QStringLiteral("JB02")), 0);
            EXPECT_EQ(f.edBJSum->text(), expected);
            hands::ChooseTab(f.pgWPI, f.tabInfo);
            ASSERT_EQ(f.grdBudzet->model()->rowCount(), 1);
            const int suma = f.grdBudzet->tableModel()->columnOfField(QStringLiteral("SUMA"));
            EXPECT_EQ(f.grdBudzet->model()->index(0, suma).data().toString(), expected);
            EXPECT_EQ(f.lblBudzetSum->text(), expected);
            hands::ChooseTab(f.pgWPI, f.tabListaWPF);
            hands::Click(f.sbtnUstawWydruk);
            if (!f.cbxK->isChecked()) hands::Click(f.cbxK);
            WhenModalShown<report::ReportPreview>([&](report::ReportPreview& p) {
                hands::Click(p.pdfButton());
                p.close();
            });
            hands::Click(f.sbtnDrukuj);
        }();
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(r), core::TDispatcher::Result::Done);
    report::ReportPreview::askPdfPath = ask;
    // By hand: 1 000 + 250, under 600 60016 605 0 and 605 7.
    EXPECT_EQ(expected, QStringLiteral("1 250,00"));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("600 60016 605 0"), QStringLiteral("600 60016 605 7")}));
    const QString text = PdfText(pdf);
    for (const QString& line : lines) EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    for (const char* rozdzial : {"80101", "90015", "63003", "60095"}) EXPECT_FALSE(text.contains(QLatin1String(rozdzial))) << rozdzial << "\n" << text.toStdString();
}

// A new line of limits, of costs or of the split opens its editors under the grid without making
// the window wider than it was, nor wider than the screen: every editor stays within the window.
TEST_F(WpiWindow, ANewLinesEditorsStayWithinTheWindow)
{
    test::AddFinancingSource(seed(), QStringLiteral("ZF2"));
    seed().execute(QStringLiteral("UPDATE PB_S_ZRFIN SET SKROT = 'Dotacja celowa z BP', NAZWA = 'Dotacja celowa z budżetu państwa na zadania własne gminy' WHERE PRZEPLYW = 'Z'"));
    seed().commit();
    WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
        hands::Activate(f);
        const struct {
            QWidget* tab;
            const TLineButtons& nav;
            QWidget* panel;
        } lines[] = {{f.tabPlan, f.navLimity, f.pnlLimity}, {f.tabNaklady, f.navNaklady, f.pnlNaklady}, {f.tabGrPar, f.navGrPar, f.pnlGrPar}};
        for (const auto& l : lines) {
            SCOPED_TRACE(l.panel->objectName().toStdString());
            hands::ChooseTab(f.pgWPI, l.tab);
            QApplication::processEvents();
            const int width = f.width();
            hands::Click(l.nav.insert);
            QApplication::processEvents();
            ASSERT_TRUE(l.panel->isVisible());
            hands::Screenshot(f, (l.panel->objectName() + QStringLiteral(".png")).toLatin1().constData());
            EXPECT_EQ(f.width(), width);
            test::WindowCheck check(&f);
            check.run();
            EXPECT_TRUE(check.faults.isEmpty()) << check.faults.join(QLatin1Char('\n')).toStdString();
            for (QWidget* w : l.panel->findChildren<QWidget*>()) {
                if (!w->isVisible()) continue;
                const QRect at(w->mapTo(&f, QPoint(0, 0)), w->size());
                EXPECT_TRUE(f.rect().contains(at)) << w->objectName().toStdString();
            }
            hands::Click(l.nav.cancel);
            EXPECT_FALSE(l.panel->isVisible());
        }
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(r), core::TDispatcher::Result::Done);
}

TEST_F(WpiWindow, UnderAnAdoptedResolutionTheGridsAreOnlyRead)
{
    WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
        EXPECT_FALSE(f.WPIEditable());
        for (const TLineButtons* b : {&f.navLimity, &f.navNaklady, &f.navGrPar})
            for (QToolButton* t : {b->insert, b->edit, b->remove, b->post, b->cancel}) EXPECT_FALSE(t->isEnabled()) << t->objectName().toStdString();
        hands::ChooseTab(f.pgWPI, f.tabPlan);
        hands::Click(f.navLimity.insert);
        EXPECT_FALSE(f.LimitsEditing());
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(adopted), core::TDispatcher::Result::Done);
}

TEST_F(WpiWindow, TheBudgetYearChoosesTheCaptionAndThePages)
{
    const struct {
        const char* year;
        const char* caption;
        bool wpf;
    } cases[] = {{"2010", "WPI", false}, {"2011", "WPF", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
            EXPECT_EQ(f.windowTitle(), QLatin1String(c.caption));
            EXPECT_EQ(f.pgWPI->isTabVisible(f.pgWPI->indexOf(f.tabLista)), !c.wpf);
            EXPECT_EQ(f.pgWPI->isTabVisible(f.pgWPI->indexOf(f.tabListaWPF)), c.wpf);
            EXPECT_EQ(f.pgWPI->isTabVisible(f.pgWPI->indexOf(f.tabGrPar)), c.wpf);
            EXPECT_EQ(f.pgWPI->currentWidget(), c.wpf ? f.tabListaWPF : f.tabLista);
            EXPECT_EQ(f.edLimit->isVisible(), c.wpf);
            // Contracts are not offered without the setting.
            EXPECT_FALSE(f.pcWPF->isTabVisible(f.pcWPF->indexOf(f.tabG3)));
            EXPECT_EQ(f.lblBudzet->text(), QStringLiteral("Budżet na rok ") + QLatin1String(c.year));
            hands::Click(f.btnZamknij);
        });
        EXPECT_EQ(command(0, QLatin1String(c.year)), core::TDispatcher::Result::Done);
        closeMainModule();
    }
}

// "Nakłady": an existing cost is edited in the grid's own cells, as the limits are: a double click
// on its date, F2 on its amount, or a key typed onto a cell opens the cell's editor; a date that is
// no date and an amount that is no amount are refused with their messages and the editor opens
// again; an amount left empty keeps the amount; the navigator saves; Escape forgets the edit. A new
// cost has its editors under the grid.
TEST_F(WpiWindow, CostsAreTypedInTheirCellsWithTheirDateAndABadDateIsRefused)
{
    const auto stored = [&](const char* column) {
        return committed(QStringLiteral("select %1 from PB_ZADANIA_K where RODZAJ = 'U' and ID_ZADANIA = :Z").arg(QLatin1String(column)),
                         {{QStringLiteral("Z"), zad}});
    };
    const QDate dateBefore = stored("DATA").toDate();
    ASSERT_NE(dateBefore, QDate(2010, 6, 15));
    WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
        hands::Activate(f);
        hands::ChooseTab(f.pgWPI, f.tabNaklady);
        ui::DataGrid* grid = f.grdNaklady;
        data::TableModel* m = grid->tableModel();
        ASSERT_EQ(m->rowCount(), 1);
        const int data = m->columnOfField(QStringLiteral("DATA")), kwota = m->columnOfField(QStringLiteral("KWOTAD"));
        ASSERT_GE(data, 0);
        ASSERT_GE(kwota, 0);
        // The 2010 cost of 400: a double click on its date opens the cell's editor over the cell.
        hands::DoubleClickRow(grid, 0, data);
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(m->index(0, data)));
        ASSERT_NE(editor, nullptr) << "the double click opened no editor on the cost's date";
        EXPECT_TRUE(f.CostsEditing());
        EXPECT_FALSE(f.pnlNaklady->isVisible());
        QTest::keyClick(editor, Qt::Key_Escape);
        hands::Settle();
        // A date that is no date: its message, the editor again with the text; the date then taken.
        hands::RefuseThenRetype(grid, 0, data, QStringLiteral("2010-13-40"), kWpiBadDate, QStringLiteral("2010-06-15"), dialogs);
        EXPECT_EQ(m->index(0, data).data().toString(), QStringLiteral("15.06.2010"));
        // Letters in the amount refused; 450 then taken.
        hands::RefuseThenRetype(grid, 0, kwota, QStringLiteral("abc"), kWpiNotANumber, QStringLiteral("450"), dialogs);
        EXPECT_EQ(m->index(0, kwota).data().toString(), QStringLiteral("450,00"));
        // F2 on the amount, its text deleted and Enter: an empty amount keeps the amount.
        hands::ClickRow(grid, 0, kwota);
        QTest::keyClick(grid, Qt::Key_F2);
        editor = qobject_cast<QLineEdit*>(grid->indexWidget(m->index(0, kwota)));
        ASSERT_NE(editor, nullptr) << "F2 opened no editor on the amount";
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClick(editor, Qt::Key_Return);
        hands::Settle();
        EXPECT_EQ(m->index(0, kwota).data().toString(), QStringLiteral("450,00"));
        EXPECT_EQ(stored("DATA").toDate(), dateBefore);  // nothing stored before the save
        hands::Click(f.navNaklady.post);
        EXPECT_FALSE(f.CostsEditing()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(stored("DATA").toDate(), QDate(2010, 6, 15));
        EXPECT_EQ(f.edNakSum->text(), QStringLiteral("450,00"));

        // A key typed onto the amount opens its editor with the key; Escape closes the editor and a
        // second Escape forgets the edit: nothing is stored.
        hands::ClickRow(grid, 0, kwota);
        grid->setFocus();
        hands::TypeAtFocus(QStringLiteral("9"));
        editor = qobject_cast<QLineEdit*>(grid->indexWidget(m->index(0, kwota)));
        ASSERT_NE(editor, nullptr) << "typing opened no editor on the amount";
        EXPECT_EQ(editor->text(), QStringLiteral("9"));
        QTest::keyClick(editor, Qt::Key_Escape);
        hands::Settle();
        EXPECT_TRUE(f.CostsEditing());
        QTest::keyClick(grid, Qt::Key_Escape);
        EXPECT_FALSE(f.CostsEditing());
        // Through the navigator's edit button, which opens the editor on the current cell.
        hands::ClickRow(grid, 0, kwota);
        hands::Click(f.navNaklady.edit);
        editor = qobject_cast<QLineEdit*>(grid->indexWidget(m->index(0, kwota)));
        ASSERT_NE(editor, nullptr) << "the edit button opened no editor on the amount";
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("475"));
        QTest::keyClick(editor, Qt::Key_Return);
        hands::Settle();
        hands::Click(f.navNaklady.post);
        EXPECT_FALSE(f.CostsEditing());

        // A second cost of the same year and source is refused.
        hands::Click(f.navNaklady.insert);
        EXPECT_TRUE(f.pnlNaklady->isVisible());
        hands::StepListTo(f.cbNakRok, QStringLiteral("2010"));
        hands::StepListTo(f.cbNakKod, zf);
        hands::TypeInto(f.edNakKwota, QStringLiteral("-5"));
        dialogs.clear();
        hands::Click(f.navNaklady.post);
        EXPECT_EQ(dialogs.texts(), QStringList{kWpiNotUnique});
        // Escape in the year chooser forgets the line.
        hands::Click(f.cbNakRok);
        QTest::keyClick(f.cbNakRok, Qt::Key_Escape);
        EXPECT_FALSE(f.CostsEditing());
        EXPECT_TRUE(f.isVisible());
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(r), core::TDispatcher::Result::Done);
    EXPECT_EQ(committed(QStringLiteral("select count(*) from PB_ZADANIA_K where RODZAJ = 'U' and ID_ZADANIA = :Z"), {{QStringLiteral("Z"), zad}})
                  .toInt(),
              1);
    EXPECT_EQ(stored("DATA").toDate(), QDate(2010, 6, 15));
    EXPECT_EQ(stored("cast(KWOTA as numeric(18,2))").value<Decimal>(), money(475));
}

TEST_F(WpiWindow, ACostBeyondTheMoneyRangeIsRefusedNamingItsFieldAndNothingIsStored)
{
    const int zf2 = test::AddFinancingSource(seed(), QStringLiteral("ZF2"));
    const auto costs = [&] {
        return committed(QStringLiteral("select count(*) from PB_ZADANIA_K where RODZAJ = 'U' and ID_ZADANIA = :Z"),
                         {{QStringLiteral("Z"), zad}});
    };
    const auto costOf = [&](int idZf) {
        return committed(QStringLiteral("select cast(KWOTA as numeric(18,2)) from PB_ZADANIA_K where RODZAJ = 'U' and ID_ZADANIA = :Z"
                                        " and ID_ZF = :F"),
                         {{QStringLiteral("Z"), zad}, {QStringLiteral("F"), idZf}});
    };
    const QVariant before = costOf(zf);
    const QString refusal = QStringLiteral("Kwota w polu \"Kwota\" wykracza poza dopuszczalny zakres");
    WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
        hands::Activate(f);
        hands::ChooseTab(f.pgWPI, f.tabNaklady);
        ui::DataGrid* grid = f.grdNaklady;
        const int kwota = grid->tableModel()->columnOfField(QStringLiteral("KWOTAD"));
        ASSERT_GE(kwota, 0);
        // In the cell of the stored cost: refused with the field named, the editor again; 450 then taken.
        hands::RefuseThenRetype(grid, 0, kwota, QStringLiteral("1000000000000"), refusal, QStringLiteral("450"), dialogs);
        EXPECT_EQ(costOf(zf), before) << "stored before the save";
        hands::Click(f.navNaklady.post);
        EXPECT_FALSE(f.CostsEditing()) << dialogs.texts().join(QLatin1Char('|')).toStdString();

        // A new cost typed beyond the range: refused, the row stays in its editors with the text.
        hands::Click(f.navNaklady.insert);
        hands::StepListTo(f.cbNakRok, QStringLiteral("2010"));
        hands::StepListTo(f.cbNakKod, zf2);
        hands::TypeInto(f.edNakKwota, QStringLiteral("99 999 999 999 999 999"));
        dialogs.clear();
        hands::Click(f.navNaklady.post);
        ASSERT_EQ(dialogs.texts().size(), 1);
        EXPECT_TRUE(dialogs.texts().front().startsWith(refusal)) << dialogs.texts().front().toStdString();
        EXPECT_TRUE(f.CostsEditing());
        EXPECT_TRUE(f.pnlNaklady->isVisible());
        EXPECT_EQ(f.edNakKwota->text(), QStringLiteral("99 999 999 999 999 999"));
        EXPECT_TRUE(costOf(zf2).isNull()) << "a refused cost was stored";
        // The largest amount of the range is taken.
        hands::TypeInto(f.edNakKwota, QStringLiteral("999 999 999 999,99"));
        postCostAndClose(f);
    });
    EXPECT_EQ(command(r), core::TDispatcher::Result::Done);
    EXPECT_EQ(costOf(zf).value<Decimal>(), money(450));
    EXPECT_EQ(costOf(zf2).value<Decimal>(), Decimal(99999999999999, 2));
    EXPECT_EQ(costs().toInt(), 2);
}

// "Nakłady" → a new cost: its editors stand under captions as the limits' do, and its date is
// typed as the program writes dates (dd.MM.yyyy) into the program's date editor, which stands
// empty: a click into the blank and the whole date typed, or Ctrl+A over a date stepped in; the
// editor shows and the cost is stored with the day typed (not the blank's minimum date stepped by
// the digits, nor today's date).
TEST_F(WpiWindow, ANewCostTakesItsDateAsTheProgramWritesDates)
{
    const struct {
        const char* road;
        const char* typed;
        QDate want;
        bool stepFirst;  // the date stepped in with the arrow, then selected whole
    } cases[] = {
        {"a click into the empty editor", "30.06.2025", QDate(2025, 6, 30), false},
        {"a click into the empty editor", "15.03.2025", QDate(2025, 3, 15), false},
        {"a click into the empty editor", "31.12.2010", QDate(2010, 12, 31), false},
        {"the arrow, then Ctrl+A", "20.05.2010", QDate(2010, 5, 20), true},
    };
    int n = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.road) + ": " + c.typed);
        const int source = test::AddFinancingSource(seed(), QStringLiteral("ZF%1").arg(n++));
        WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
            hands::Activate(f);
            hands::ChooseTab(f.pgWPI, f.tabNaklady);
            hands::Click(f.navNaklady.insert);
            ASSERT_TRUE(f.pnlNaklady->isVisible());
            QStringList captions;
            for (const QLabel* l : f.pnlNaklady->findChildren<QLabel*>())
                if (l->isVisible()) captions << l->text();
            EXPECT_EQ(captions, (QStringList{QStringLiteral("Rok:"), QStringLiteral("Data:"), QStringLiteral("Kwota:"), QStringLiteral("Źródło:")}));
            hands::StepListTo(f.cbNakRok, QStringLiteral("2010"));
            ASSERT_EQ(f.edNakData->text(), QStringLiteral(" ")) << "the new cost's date does not stand empty";
            hands::Click(f.edNakData);
            if (c.stepFirst) {
                QTest::keyClick(f.edNakData, Qt::Key_Up);
                QTest::keyClick(f.edNakData, Qt::Key_A, Qt::ControlModifier);
            }
            QTest::keyClicks(f.edNakData, QLatin1String(c.typed));
            EXPECT_EQ(f.edNakData->text(), QLatin1String(c.typed)) << "while typing";
            QTest::keyClick(f.edNakData, Qt::Key_Tab);
            EXPECT_EQ(f.edNakData->text(), QLatin1String(c.typed)) << "after Tab";
            hands::StepListTo(f.cbNakKod, source);
            hands::TypeInto(f.edNakKwota, QStringLiteral("12"));
            postCostAndClose(f);
        });
        EXPECT_EQ(command(r), core::TDispatcher::Result::Done);
        EXPECT_EQ(committed(QStringLiteral("select DATA from PB_ZADANIA_K where RODZAJ = 'U' and ID_ZADANIA = :Z and ID_ZF = :F"),
                            {{QStringLiteral("Z"), zad}, {QStringLiteral("F"), source}})
                      .toDate(),
                  c.want);
    }
}

}  // namespace
}  // namespace tarvo::multiyear
