// A value a grid's cell refuses, on the demo commune as scripts/run starts it: in each window whose
// grid takes typed values, text the cell cannot hold is typed and entered; the program says why once
// the edit has ended and goes on, the editor opens again on the cell with the text, and the value
// typed over it is what the window stores, read back from the database. Among them the road that
// brought the program down: "Przewidywane wykonanie" of 2026, the office's "Wykonanie", where the
// window's own Enter moves the cursor to the next row while the grid still hands the text over.

#include "app/DemoCommune.h"

#include "support/Builders.h"
#include "support/GridRows.h"
#include "support/ModalShown.h"
#include "support/WindowHands.h"

#include "execution/expected/PrzewidWykonLogic.h"
#include "execution/expected/frmPrzewidWykon.h"
#include "platform/data/TableModel.h"
#include "platform/ui/DataGrid.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <functional>

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Letters in an amount, told as every amount editor tells them.
const QString kNotANumber = QStringLiteral("Wpisana wartość nie jest liczbą.");

class RefusedCells : public DemoCommune {
protected:
    // A row of revenue (§ 952) in the office's part of 2026's expected execution, which the demo
    // has none of, so that "Przychody/Rozchody" has a row to type into.
    void SetUp() override
    {
        auto conn = db.connect();
        ug = conn->scalar(QStringLiteral("SELECT ID_JB FROM PB_S_JB WHERE KOD_JB = 'UG'")).toInt();
        const int part = conn->scalar(QStringLiteral("SELECT j.ID_PWYK_J FROM PB_PWYK_J j JOIN PB_PWYK p ON p.ID_PWYK = j.ID_PWYK"
                                                     " WHERE j.ID_JB = :JB AND p.ROKB = '2026'"),
                                      {{QStringLiteral("JB"), ug}})
                             .toInt();
        ASSERT_NE(part, 0);
        PlanPositionSpec revenue;
        revenue.par = QStringLiteral("952");
        revenue.przeplyw = QStringLiteral("P");
        revenue.wartosc = 400000;
        AddExpectedExecutionPosition(*conn, part, revenue);
        conn->commit();
    }

    int ug = 0;
};

// One grid: the road through its window (the cell typed into, the text refused, the value typed
// over it and the window's save), and the condition of the stored rows that read the value back.
struct GridCase {
    const char* grid;
    const char* stored;
    double expected;
    std::function<void()> run;
};

}  // namespace

TEST_F(RefusedCells, InEveryEditableGridTheRefusedTextIsRetypedAndTheRetypedValueStored)
{
    start();
    ASSERT_FALSE(HasFatalFailure());
    form->ChooseYear(QStringLiteral("2026"));
    current(QStringLiteral("2026"), QStringLiteral("XXV/171/2026"));
    using execution::TfrmPrzewidWykon;
    const QString expected = QStringLiteral("SELECT SUM(p.WARTOSC) FROM PB_PWYK_J_POZ p JOIN PB_PWYK_J j ON j.ID_PWYK_J = p.ID_PWYK_J"
                                            " JOIN PB_PWYK d ON d.ID_PWYK = j.ID_PWYK WHERE d.ROKB = '2026' AND j.ID_JB = :JB AND ");
    // The positions page of the office's part, the flow's radio clicked on its mark (a radio
    // stretched by its row takes clicks on its mark and text only), and the row of a paragraph.
    const auto expectedExecution = [&](int page, int flow, const char* rozdzial, const char* par, const char* refused, const char* retyped) {
        inWindow<TfrmPrzewidWykon>("MMb_pWyk", [&](TfrmPrzewidWykon& f) {
            hands::ChooseTab(f.pgMain, execution::ppJednostkowe);
            const int unitRow = hands::RowHolding(f.gridUnits, {{"ID_JB", QString::number(ug)}});
            ASSERT_GE(unitRow, 0);
            hands::ClickRow(f.gridUnits, unitRow);
            hands::ChooseTab(f.pgMain, page);
            ASSERT_EQ(f.pgMain->currentIndex(), page);
            const bool dw = page == execution::ppDochodyWydatki;
            QAbstractButton* radio = (dw ? f.rgFlowDW : f.rgFlowPR)->button(flow);
            QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
            ASSERT_TRUE(radio->isChecked());
            ui::DataGrid* grid = dw ? f.gridDW : f.gridPR;
            const int row = hands::RowHolding(grid, {{"ROZDZIAL", QLatin1String(rozdzial)}, {"PAR", QLatin1String(par)}});
            ASSERT_GE(row, 0) << rozdzial << " " << par;
            hands::RefuseThenRetype(grid, row, grid->tableModel()->columnOfField(QStringLiteral("WARTOSC")), QLatin1String(refused),
                                    kNotANumber, QLatin1String(retyped), dialogs);
            ASSERT_TRUE(f.isVisible());
            hands::Click(dw ? f.btnZapiszDW : f.btnZapiszPR);
            EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        });
    };
    const std::vector<GridCase> grids = {
        {"Przewidywane wykonanie, Dochody/Wydatki (Wydatki)",
         "p.PRZEPLYW = 'W' AND p.ROZDZIAL = '75023' AND p.PAR = '430'", 250000,
         [&] { expectedExecution(execution::ppDochodyWydatki, 1, "75023", "430", "abc", "250000"); }},
        {"Przewidywane wykonanie, Dochody/Wydatki (Dochody)",
         "p.PRZEPLYW = 'D' AND p.ROZDZIAL = '75621' AND p.PAR = '001'", 3100000,
         [&] { expectedExecution(execution::ppDochodyWydatki, 0, "75621", "001", "31OOOOO", "3100000"); }},
        {"Przewidywane wykonanie, Przychody/Rozchody (Przychody)", "p.PRZEPLYW = 'P' AND p.ROZDZIAL = '60016' AND p.PAR = '952'", 380000,
         [&] { expectedExecution(execution::ppPrzychodyRozchody, 0, "60016", "952", "abc", "380000"); }},
    };
    const QVariantMap office{{QStringLiteral("JB"), ug}};
    const double totalBefore = scalar(expected + QLatin1String("1 = 1"), office);
    double changedBy = 0;
    for (const GridCase& g : grids) {
        SCOPED_TRACE(g.grid);
        const double before = scalar(expected + QLatin1String(g.stored), office);
        dialogs.clear();
        g.run();
        EXPECT_DOUBLE_EQ(scalar(expected + QLatin1String(g.stored), office), g.expected);
        changedBy += g.expected - before;
    }
    // Nothing else of the office's part changed.
    EXPECT_DOUBLE_EQ(scalar(expected + QLatin1String("1 = 1"), office), totalBefore + changedBy);
}
