// The unit plan window offscreen under a change and a compared version: the plan before, the
// change and the plan after each position, last year's plan and expected execution beside them,
// and the totals under the rows, each checked against the database read by hand.
#include "unit_budget/BudzetJWindowFixture.h"

#include "support/OpenDispatchHost.h"
#include "support/Picture.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include "core/Profile.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "unit_budget/plan/frmBudzetJ.h"
#include "unit_budget/positions/BudzetJPositionsPage.h"
#include "unit_budget/positions/PlanPositionRules.h"
#include "core/editor/frmRichEditor.h"
#include "platform/text/Rtf.h"
#include "platform/ui/RichTextEdit.h"
#include "platform/db/DbError.h"
#include "platform/data/TableModel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GroupedHeader.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QToolButton>
#include "support/Accounts.h"
#include <QFocusEvent>
#include <QImage>
#include <algorithm>
#include <map>
#include <QPixmap>
#include <QKeyEvent>
#include <QScrollBar>
#include "platform/ui/DataWidgets.h"
#include "platform/ui/NavigatorBar.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include "platform/ui/CollapsibleBand.h"
#include <QPushButton>
#include <QTimer>
#include <QRadioButton>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QColor>
#include <QRegularExpression>
#include "platform/data/NumberFormat.h"
#include "platform/db/Connection.h"
#include <cmath>
#include <optional>
#include <vector>

using namespace tarvo;
using namespace tarvo::test;
using unit_budget::TfrmBudzetJ;

// ---- The comparison columns and the totals as the database gives them ----

namespace {

// The grid's row whose columns show these texts, -1 when none.
int GridRow(ui::DataGrid* grid, const std::vector<std::pair<const char*, QString>>& cells)
{
    data::TableModel& model = *grid->tableModel();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (row == model.footerRow()) continue;
        bool all = true;
        for (const auto& [field, text] : cells)
            all = all && model.data(model.index(row, model.columnOfField(QLatin1String(field)))).toString().trimmed() == text;
        if (all) return row;
    }
    return -1;
}

// The text the grid shows under `field` on `row`.
QString Cell(ui::DataGrid* grid, int row, const char* field)
{
    data::TableModel& model = *grid->tableModel();
    return model.data(model.index(row, model.columnOfField(QLatin1String(field)))).toString();
}

// The total the grid's footer shows under `field`.
QString Total(ui::DataGrid* grid, const char* field) { return grid->footerLabel(QLatin1String(field))->text(); }

// A figure as the grid shows it ("-1 234,56"), none for an empty cell.
std::optional<double> Figure(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const double v = t.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    EXPECT_TRUE(ok) << text.toStdString();
    return v;
}

// An amount as every amount column shows it.
QString Amount(double v) { return data::formatNumber(v, data::kMoneyFormat); }

// One position of a version as the database holds it, with its task's code and the figures the
// grid compares it with, each read by hand: the plan before it (`beforeCondition` picks the
// versions over `cb` and their resolutions over `cu`; the position of the same flow and
// classification, task, source and contractor), last year's adopted plan of its chapter,
// paragraph and task, and last year's latest expected execution of the same.
struct StoredPosition {
    QString rozdzial, par, task;
    double amount = 0, before = 0, lastYear = 0, expected = 0;
};
std::vector<StoredPosition> StoredPositions(db::Connection& c, int idSpraw, const QString& flow, const QString& beforeCondition,
                                            QVariantMap params)
{
    db::Statement st(c, QStringLiteral(
        "select trim(p.ROZDZIAL), trim(p.PAR), coalesce((select first 1 trim(z.KOD_Z) from PB_ZADANIA z"
        "   where z.ID_ZADANIA = p.ID_ZADANIA), ''), p.WARTOSC,"
        " (select coalesce(sum(c.WARTOSC), 0) from PB_BUDZET_J_POZ c join PB_BUDZET_J cb on cb.IDSPRAW = c.IDSPRAW"
        "   join PB_UCHWALY_N cu on cu.ID_UCHWALY = cb.ID_UCHWALY"
        "   where cb.ID_JB = v.ID_JB and c.PRZEPLYW = p.PRZEPLYW and c.DZIAL = p.DZIAL and c.ROZDZIAL = p.ROZDZIAL"
        "   and c.PAR = p.PAR and c.PAR4 = p.PAR4 and c.ID_ZADANIA = p.ID_ZADANIA and c.ID_ZRFIN = p.ID_ZRFIN"
        "   and c.ID_KONTR = p.ID_KONTR and (%1)),"
        " (select coalesce(sum(l.WARTOSC), 0) from PB_BUDZET_J_POZ l join PB_BUDZET_J lb on lb.IDSPRAW = l.IDSPRAW"
        "   where lb.ID_JB = v.ID_JB and lb.ROK = '2010' and lb.STATUS = 9 and l.ROZDZIAL = p.ROZDZIAL and l.PAR = p.PAR"
        "   and l.PAR4 = p.PAR4 and l.ID_ZADANIA = p.ID_ZADANIA),"
        " (select coalesce(sum(e.WARTOSC), 0) from PB_PWYK_J_POZ e join PB_PWYK_J ej on ej.ID_PWYK_J = e.ID_PWYK_J"
        "   where ej.ID_JB = v.ID_JB and e.ROZDZIAL = p.ROZDZIAL and e.PAR = p.PAR and e.PAR4 = p.PAR4"
        "   and e.ID_ZADANIA = p.ID_ZADANIA and ej.ID_PWYK = (select first 1 w.ID_PWYK from PB_PWYK w"
        "     join PB_PWYK_J wj on wj.ID_PWYK = w.ID_PWYK where w.ROKB = '2010' and wj.ID_JB = v.ID_JB"
        "     order by w.DATA_PWYK desc))"
        " from PB_BUDZET_J_POZ p join PB_BUDZET_J v on v.IDSPRAW = p.IDSPRAW"
        " where p.IDSPRAW = :S and p.PRZEPLYW = :F order by p.IDD").arg(beforeCondition));
    params.insert(QStringLiteral("S"), idSpraw);
    params.insert(QStringLiteral("F"), flow);
    for (auto it = params.cbegin(); it != params.cend(); ++it) st.bind(it.key(), it.value());
    st.execute();
    std::vector<StoredPosition> rows;
    while (st.next())
        rows.push_back({st.value(0).toString(), st.value(1).toString(), st.value(2).toString(), st.value(3).toDouble(),
                        st.value(4).toDouble(), st.value(5).toDouble(), st.value(6).toDouble()});
    return rows;
}

// The versions before a correction `:K`: the unit's adopted versions in the other resolutions of
// its year dated before the day it takes effect, or on that day with a lower order number.
const QString kBeforeCorrection = QStringLiteral(
    "cb.STATUS = 9 and cu.ID_UCHWALY <> :K and exists (select 1 from PB_UCHWALY_N k where k.ID_UCHWALY = :K"
    " and cu.ROKB = k.ROKB and (cu.DATA_U < k.DATA_UOD or (cu.DATA_U = k.DATA_UOD and cu.KOLEJ_U < k.KOLEJ_U)))");
// The version `:W` of the project `:U` that a project version is compared with.
const QString kComparedVersion = QStringLiteral("cb.ID_UCHWALY = :U and cb.WERSJA = :W");

}  // namespace

// The plan of the unit before the correction of March: adopted versions of the budget resolution
// and of another change of the same day with a lower order number count; one of that day with a
// higher number, a later one, a final version and an adopted version of the correction itself do
// not. The correction changes a position of every flow: expenditure up and down, revenue up,
// outgoings down.
class BudzetJChangeWindow : public BudzetJWindow {
protected:
    BudzetJChangeWindow()
    {
        db::Connection& c = seed();
        const QString y = QStringLiteral("2011");
        const int sameDayBefore = AddResolution(c, {y, 1, QStringLiteral("KP"), 2, QDate(2011, 3, 10), 0, QStringLiteral("IV/4/2011")});
        const int sameDayAfter = AddResolution(c, {y, 1, QStringLiteral("KP"), 2, QDate(2011, 3, 10), 2, QStringLiteral("IV/6/2011")});
        const int later = AddResolution(c, {y, 1, QStringLiteral("KP"), 2, QDate(2011, 4, 20), 1, QStringLiteral("V/1/2011")});
        const auto version = [&](int uchwala, int status, int wersja) {
            PlanVersionSpec v;
            v.idJb = plan.unitPlan;
            v.rok = y;
            v.status = status;
            v.wersja = wersja;
            v.idUchwaly = uchwala;
            return AddPlanVersion(c, v);
        };
        const auto add = [&](int idSpraw, const char* flow, const char* rozdzial, const char* par, int task, double value, int source = 0) {
            PositionSpec p;
            p.idSpraw = idSpraw;
            p.przeplyw = QLatin1String(flow);
            p.rozdzial = QLatin1String(rozdzial);
            p.dzial = p.rozdzial.left(3);
            p.par = QLatin1String(par);
            p.idZadania = task;
            p.wartosc = value;
            p.idZrfin = source;
            AddPosition(c, p);
        };
        const int adopted = version(plan.budget, 9, 1);
        add(adopted, "W", "60016", "430", plan.taskW, 1000);
        add(adopted, "W", "80101", "421", 0, 400);
        add(adopted, "P", "95200", "952", plan.taskP, 8000, plan.sourceBudget);
        add(adopted, "R", "95200", "992", plan.taskR, 3000);
        add(version(sameDayBefore, 9, 1), "W", "60016", "430", plan.taskW, 250);
        add(version(sameDayAfter, 9, 1), "W", "60016", "430", plan.taskW, 7000);
        add(version(later, 9, 1), "W", "60016", "430", plan.taskW, 9000);
        add(version(plan.budget, 0, 2), "W", "60016", "430", plan.taskW, 5000);
        add(version(plan.correction, 9, 2), "W", "60016", "430", plan.taskW, 3333);
        // The correction's own version already changes both expenditure positions.
        add(plan.correctionV1, "P", "95200", "952", plan.taskP, 2000, plan.sourceBudget);
        add(plan.correctionV1, "R", "95200", "992", plan.taskR, -500);
        c.commit();
    }
    std::vector<StoredPosition> stored(const QString& flow)
    {
        auto c = db.connect();
        return StoredPositions(*c, plan.correctionV1, flow, kBeforeCorrection, {{QStringLiteral("K"), plan.correction}});
    }
};

// Under a change resolution "Plan po zmianach" of each position is the adopted plan before the
// change plus the change, on both position pages and in every flow; the plan column shows the
// plan before, and the totals add both up. Each position shows its task, also in a flow reached
// by its radio.
TEST_F(BudzetJChangeWindow, ThePlanAfterTheChangeIsThePlanBeforePlusTheChange)
{
    // The figures by hand first, so that the reading below is known to tell them apart.
    const std::vector<StoredPosition> w = stored(QStringLiteral("W"));
    ASSERT_EQ(w.size(), 2u);
    EXPECT_DOUBLE_EQ(w[0].before, 1250);  // budget 1000 + the same day's earlier change 250
    EXPECT_DOUBLE_EQ(w[1].before, 400);
    begin(plan.correction);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        Focused(f);
        ClickRow(f.dbgrBudzetJ, RowOf(m().qryBudzetJ, "IDSPRAW", plan.correctionV1));
        ASSERT_EQ(m().CurrentVersion(), plan.correctionV1);
        const struct {
            QWidget* page;
            QAbstractButton* radio;  // the flow's radio; nullptr: the page's first flow
            const char* flow;
        } cases[] = {{f.tabBJPoz, nullptr, "W"}, {f.TabPrzyRoz, nullptr, "P"}, {f.TabPrzyRoz, f.rbRozchody, "R"}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.flow);
            ClickTab(f, c.page);
            ASSERT_EQ(f.pgBudzetJ->currentWidget(), c.page);
            if (c.radio) ClickBox(c.radio);
            ASSERT_EQ(f.Editor().CurrentFlow, QLatin1String(c.flow));
            ui::DataGrid* grid = c.page == f.tabBJPoz ? f.dbgrBJPoz : f.dbgrBJPozPR;
            const std::vector<StoredPosition> rows = stored(QLatin1String(c.flow));
            ASSERT_FALSE(rows.empty());
            ASSERT_EQ(grid->tableModel()->rowCount(), int(rows.size()));
            double before = 0, after = 0;
            for (const StoredPosition& r : rows) {
                SCOPED_TRACE(r.par.toStdString());
                ASSERT_NE(r.before, 0.0);
                std::vector<std::pair<const char*, QString>> key{{"PAR", r.par}};
                if (c.page == f.tabBJPoz) key.push_back({"ROZDZIAL", r.rozdzial});
                const int row = GridRow(grid, key);
                ASSERT_GE(row, 0);
                EXPECT_EQ(Cell(grid, row, "PlanPoZm"), Amount(r.before));
                EXPECT_EQ(Cell(grid, row, r.amount > 0 ? "ZMIANA_P" : "ZMIANA_M"), Amount(std::abs(r.amount)));
                EXPECT_EQ(Cell(grid, row, "PlanNowy"), Amount(r.before + r.amount));
                EXPECT_EQ(Cell(grid, row, "KodZadania").trimmed(), r.task);
                // A decrease that leaves a plan is no negative plan: nothing in red.
                const QVariant colour = grid->tableModel()->data(grid->tableModel()->index(row, 0), Qt::ForegroundRole);
                EXPECT_FALSE(colour.isValid() && colour.value<QColor>() == QColor(Qt::red));
                before += r.before;
                after += r.before + r.amount;
            }
            EXPECT_EQ(Total(grid, "PlanPoZm"), Amount(before));
            EXPECT_EQ(Total(grid, "PlanNowy"), Amount(after));
        }
        SavePicture(f, "frmBudzetJ_PlanPoZmianach.png");
    });
}

// "Pokazuj zmiany w stosunku do wersji:" typed on the page: the version names the one it is
// compared with, which stays stored; "Zmiana" is the plan less the compared version's plan, 0,00
// on every row of a copy of it, also after the window is opened again.
TEST_F(BudzetJWindow, TheComparedVersionTypedGivesTheChangeAgainstIt)
{
    AddPosition(seed(), {plan.projectV1, 0, QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("421"), QStringLiteral("0"),
                         640, QStringLiteral("W")});
    seed().commit();
    const auto expected = [this](int idSpraw) {
        auto c = db.connect();
        return StoredPositions(*c, idSpraw, QStringLiteral("W"), kComparedVersion,
                               {{QStringLiteral("U"), plan.project}, {QStringLiteral("W"), 1}});
    };
    const auto compared = [this](int idSpraw) {
        return committed(QStringLiteral("select ID_COMPARE from PB_BUDZET_J where IDSPRAW = :S"), {{QStringLiteral("S"), idSpraw}});
    };
    // Each row's "Zmiana" and "Zmiana %" against the stored figures, and their totals.
    const auto showsChanges = [](ui::DataGrid* grid, const std::vector<StoredPosition>& rows) {
        ASSERT_EQ(grid->tableModel()->rowCount(), int(rows.size()));
        double plan = 0, before = 0;
        for (const StoredPosition& r : rows) {
            const int row = GridRow(grid, {{"ROZDZIAL", r.rozdzial}, {"PAR", r.par}});
            ASSERT_GE(row, 0) << r.par.toStdString();
            EXPECT_EQ(Cell(grid, row, "PlanNowy"), Amount(r.amount - r.before)) << r.par.toStdString();
            if (r.before != 0)
                EXPECT_EQ(Cell(grid, row, "5_6"), Amount((r.amount - r.before) * 100 / r.before)) << r.par.toStdString();
            else
                EXPECT_EQ(Cell(grid, row, "5_6"), QString()) << r.par.toStdString();
            plan += r.amount;
            before += r.before;
        }
        EXPECT_EQ(Total(grid, "PlanNowy"), Amount(plan - before));
    };
    begin(plan.project);
    int copy = 0;
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        Focused(f);
        ClickRow(f.dbgrBudzetJ, RowOf(m().qryBudzetJ, "IDSPRAW", plan.projectV1));
        dialogs.answer(ui::Button::Yes);
        hands::Click(f.btnKopiujWersje);
        copy = m().CurrentVersion();
        ASSERT_NE(copy, plan.projectV1);
        ClickTab(f, f.tabBJPoz);
        ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.tabBJPoz);
        ASSERT_TRUE(f.edID_COMPARE->isVisible());
        // Nothing compared yet: the change is the plan itself.
        for (int row = 0; row < f.dbgrBJPoz->tableModel()->rowCount(); ++row)
            EXPECT_EQ(Cell(f.dbgrBJPoz, row, "PlanNowy"), Cell(f.dbgrBJPoz, row, "PLAN"));
        hands::TypeInto(f.edID_COMPARE, QStringLiteral("1"));
        QTest::keyClick(f.edID_COMPARE, Qt::Key_Tab);
        EXPECT_EQ(compared(copy), QVariant(1));
        const std::vector<StoredPosition> rows = expected(copy);
        ASSERT_EQ(rows.size(), 2u);
        for (const StoredPosition& r : rows) EXPECT_EQ(r.amount, r.before) << r.par.toStdString();
        showsChanges(f.dbgrBJPoz, rows);
        EXPECT_EQ(Cell(f.dbgrBJPoz, 0, "PlanNowy"), "0,00");
        EXPECT_EQ(Total(f.dbgrBJPoz, "5_6"), "0,00");
        // A version that names none compares with none, whatever the version before it named.
        ClickTab(f, f.tabPlany);
        ClickRow(f.dbgrBudzetJ, RowOf(m().qryBudzetJ, "IDSPRAW", plan.projectV1));
        ClickTab(f, f.tabBJPoz);
        ASSERT_EQ(m().CurrentVersion(), plan.projectV1);
        ASSERT_TRUE(compared(plan.projectV1).isNull());
        for (int row = 0; row < f.dbgrBJPoz->tableModel()->rowCount(); ++row)
            EXPECT_EQ(Cell(f.dbgrBJPoz, row, "PlanNowy"), Cell(f.dbgrBJPoz, row, "PLAN"));
        // Another version compared with the same: the differences it has.
        ClickTab(f, f.tabPlany);
        ClickRow(f.dbgrBudzetJ, RowOf(m().qryBudzetJ, "IDSPRAW", plan.projectV2));
        ClickTab(f, f.tabBJPoz);
        ASSERT_EQ(m().CurrentVersion(), plan.projectV2);
        hands::TypeInto(f.edID_COMPARE, QStringLiteral("1"));
        QTest::keyClick(f.edID_COMPARE, Qt::Key_Tab);
        showsChanges(f.dbgrBJPoz, expected(plan.projectV2));
    });
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        Focused(f);
        ClickRow(f.dbgrBudzetJ, RowOf(m().qryBudzetJ, "IDSPRAW", copy));
        ClickTab(f, f.tabBJPoz);
        ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.tabBJPoz);
        EXPECT_EQ(f.edID_COMPARE->text(), "1");
        showsChanges(f.dbgrBJPoz, expected(copy));
    });
}

// The totals of the percentage columns are the ratios of their columns' totals, not sums of the
// rows' percentages; the looked-up amounts show as amounts.
// "Odśwież" of the position navigator reads the flow again from the database, never an empty
// grid: with a change not yet saved it asks first; "Anuluj" keeps the typed amount on screen,
// "Tak" saves it and reads the rows back, "Nie" reads them back without the change. The sources'
// navigator refreshes the same way.
TEST_F(BudzetJChangeWindow, RefreshOfThePositionsAsksAboutUnsavedChangesAndNeverEmptiesTheGrid)
{
    const auto stored = [&] {
        return committed(QStringLiteral("select WARTOSC from PB_BUDZET_J_POZ where IDD = :D"), {{QStringLiteral("D"), plan.kPlus}}).toDouble();
    };
    ASSERT_EQ(stored(), 200.0);
    const auto storedRows = [&] {
        return committed(QStringLiteral("select count(*) from PB_BUDZET_J_POZ where IDSPRAW = :S and PRZEPLYW = 'W'"),
                         {{QStringLiteral("S"), plan.correctionV1}})
            .toInt();
    };
    begin(plan.correction);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        Focused(f);
        ClickRow(f.dbgrBudzetJ, RowOf(m().qryBudzetJ, "IDSPRAW", plan.correctionV1));
        ClickTab(f, f.tabBJPoz);
        ASSERT_EQ(f.Editor().CurrentFlow, QLatin1String("W"));
        auto& mem = f.Editor().memBudzet_J_POZ;
        const int rows = storedRows();
        ASSERT_EQ(mem.RecordCount(), rows);
        const auto typeIncrease = [&](const QString& text) {
            const int row = GridRow(f.dbgrBJPoz, {{"ROZDZIAL", QStringLiteral("60016")}, {"PAR", QStringLiteral("430")}});
            ASSERT_GE(row, 0);
            ClickRow(f.dbgrBJPoz, row);
            hands::Click(f.navPoz, ui::NavButton::Edit);
            TypeAmount(f.edZw, text);
            hands::Click(f.navPoz, ui::NavButton::Post);
            ASSERT_EQ(mem.State(), data::DataSetState::Browse) << dialogs.texts().join('|').toStdString();
        };
        typeIncrease(QStringLiteral("1716001"));
        ASSERT_TRUE(f.navPoz->button(ui::NavButton::Refresh)->isEnabled());

        // "Anuluj": nothing read, the typed amount stays and is still to be saved.
        dialogs.clear();
        dialogs.answer(ui::Button::Cancel);
        hands::Click(f.navPoz, ui::NavButton::Refresh);
        EXPECT_EQ(dialogs.texts(), QStringList{unit_budget::kReloadQuestion});
        EXPECT_EQ(mem.RecordCount(), rows);
        EXPECT_EQ(Cell(f.dbgrBJPoz, GridRow(f.dbgrBJPoz, {{"PAR", QStringLiteral("430")}}), "ZMIANA_P"), Amount(1716001));
        EXPECT_TRUE(f.Editor().Modified);
        EXPECT_EQ(stored(), 200.0);

        // "Tak": saved, then read back; the grid holds the stored rows.
        dialogs.clear();
        dialogs.answer(ui::Button::Yes);
        hands::Click(f.navPoz, ui::NavButton::Refresh);
        EXPECT_EQ(dialogs.texts(), QStringList{unit_budget::kReloadQuestion});
        EXPECT_EQ(stored(), 1716001.0);
        EXPECT_EQ(mem.RecordCount(), storedRows());
        EXPECT_EQ(f.dbgrBJPoz->tableModel()->rowCount(), rows);
        ASSERT_NE(f.dbgrBJPoz->footer(), nullptr);
        EXPECT_EQ(Cell(f.dbgrBJPoz, GridRow(f.dbgrBJPoz, {{"PAR", QStringLiteral("430")}}), "ZMIANA_P"), Amount(1716001));
        EXPECT_FALSE(f.Editor().Modified);

        // "Nie": read back without the change.
        typeIncrease(QStringLiteral("5"));
        dialogs.clear();
        dialogs.answer(ui::Button::No);
        hands::Click(f.navPoz, ui::NavButton::Refresh);
        EXPECT_EQ(dialogs.texts(), QStringList{unit_budget::kReloadQuestion});
        EXPECT_EQ(stored(), 1716001.0);
        EXPECT_EQ(mem.RecordCount(), rows);
        EXPECT_EQ(Cell(f.dbgrBJPoz, GridRow(f.dbgrBJPoz, {{"PAR", QStringLiteral("430")}}), "ZMIANA_P"), Amount(1716001));

        // Nothing changed: read back at once, no question; the sources' navigator does the same.
        dialogs.clear();
        hands::Click(f.navPoz, ui::NavButton::Refresh);
        ClickBox(f.chkEdZadK);
        ASSERT_TRUE(f.navZadK->isVisible());
        hands::Click(f.navZadK, ui::NavButton::Refresh);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
        EXPECT_EQ(mem.RecordCount(), rows);
    });
    EXPECT_EQ(stored(), 1716001.0);
}

// A negative amount in "Zwiększenie" or "Zmniejszenie" of the change layout is refused with a
// message naming the field (a decrease has a field of its own); the refused amount stays selected
// and the post waits for another; "Anuluj zmiany" gives it up, the row keeps its amount and
// nothing negative is stored.
TEST_F(BudzetJChangeWindow, ANegativeIncreaseOrDecreaseIsRefusedNamingItsField)
{
    begin(plan.correction);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        Focused(f);
        ClickRow(f.dbgrBudzetJ, RowOf(m().qryBudzetJ, "IDSPRAW", plan.correctionV1));
        ClickTab(f, f.tabBJPoz);
        auto& mem = f.Editor().memBudzet_J_POZ;
        const int row = GridRow(f.dbgrBJPoz, {{"ROZDZIAL", QStringLiteral("60016")}, {"PAR", QStringLiteral("430")}});
        ASSERT_GE(row, 0);
        ClickRow(f.dbgrBJPoz, row);
        const struct {
            QLineEdit* edit;
            const char* field;
            QString message;
        } cases[] = {{f.edZw, "ZMIANA_P", unit_budget::kNegativeIncrease}, {f.edZm, "ZMIANA_M", unit_budget::kNegativeDecrease}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.field);
            const double before = mem.FieldByName(c.field).AsFloat();
            dialogs.clear();
            hands::Click(f.navPoz, ui::NavButton::Edit);
            hands::TypeInto(c.edit, QStringLiteral("-5000"));
            QTest::keyClick(c.edit, Qt::Key_Return);
            EXPECT_EQ(dialogs.texts(), QStringList{c.message}) << dialogs.texts().join('|').toStdString();
            // The refused amount stays, selected and with the focus, to be typed over; the post
            // waits for one the field takes (said again).
            EXPECT_EQ(QApplication::focusWidget(), c.edit);
            EXPECT_EQ(c.edit->selectedText(), QStringLiteral("-5000"));
            hands::Click(f.navPoz, ui::NavButton::Post);
            EXPECT_EQ(dialogs.texts(), (QStringList{c.message, c.message})) << dialogs.texts().join('|').toStdString();
            EXPECT_TRUE(c.message.contains(QStringLiteral("\"Zwiększenie\"")) && c.message.contains(QStringLiteral("\"Zmniejszenie\"")));
            EXPECT_DOUBLE_EQ(mem.FieldByName(c.field).AsFloat(), before);
            if (mem.IsEditing()) hands::Click(f.navPoz, ui::NavButton::Cancel);
        }
        hands::Click(f.btnZapisz);
    });
    EXPECT_EQ(committed(QStringLiteral("select WARTOSC from PB_BUDZET_J_POZ where IDD = :D"), {{QStringLiteral("D"), plan.kPlus}}).toDouble(),
              200.0);
}

TEST_F(BudzetJChangeWindow, PercentageTotalsAreRatiosOfTheColumnTotals)
{
    // Version 2 of the project compared with version 1, its rows also on last year's plan.
    seed().execute(QStringLiteral("update PB_BUDZET_J set ID_COMPARE = 1 where IDSPRAW = :S"), {{QStringLiteral("S"), plan.projectV2}});
    seed().commit();
    const auto percent = [](double a, double b) { return b != 0 ? std::optional<double>(a * 100 / b) : std::nullopt; };
    const struct {
        int uchwala;
        int version;
        bool changeLayout;
        QString before;
        QVariantMap params;
    } cases[] = {
        {plan.project, plan.projectV2, false, kComparedVersion, {{QStringLiteral("U"), plan.project}, {QStringLiteral("W"), 1}}},
        {plan.correction, plan.correctionV1, true, kBeforeCorrection, {{QStringLiteral("K"), plan.correction}}},
    };
    begin(plan.project);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.changeLayout ? "change" : "plan values");
        ASSERT_TRUE(selectResolution(c.uchwala));
        std::vector<StoredPosition> rows;
        {
            auto conn = db.connect();
            rows = StoredPositions(*conn, c.version, QStringLiteral("W"), c.before, c.params);
        }
        ASSERT_EQ(rows.size(), 2u);
        // The columns' totals as the database gives them, and what each percentage total is.
        double amount = 0, before = 0, lastYear = 0, expected = 0;
        for (const StoredPosition& r : rows) {
            amount += r.amount;
            before += r.before;
            lastYear += r.lastYear;
            expected += r.expected;
        }
        const double after = c.changeLayout ? before + amount : amount - before;
        const std::optional<double> p5_6 = percent(c.changeLayout ? amount : after, before);
        const std::optional<double> p8_10 = c.changeLayout ? std::nullopt : percent(amount, lastYear);
        const std::optional<double> p8_14 = after != 0 ? percent(after, expected) : std::nullopt;
        show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
            Focused(f);
            ClickRow(f.dbgrBudzetJ, RowOf(m().qryBudzetJ, "IDSPRAW", c.version));
            ClickTab(f, f.tabBJPoz);
            ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.tabBJPoz);
            ui::DataGrid* grid = f.dbgrBJPoz;
            const int totals = grid->tableModel()->rowCount();
            ASSERT_EQ(totals, int(rows.size()));
            for (const auto& [field, want] : {std::pair{"5_6", p5_6}, std::pair{"8_10", p8_10}, std::pair{"8_14", p8_14}}) {
                SCOPED_TRACE(field);
                const std::optional<double> shown = Figure(Total(grid, field));
                ASSERT_EQ(shown.has_value(), want.has_value()) << Total(grid, field).toStdString();
                if (!want) continue;
                EXPECT_NEAR(*shown, *want, 0.006);
                // The case tells a ratio from a sum of the rows' percentages.
                double rowsSum = 0;
                for (int row = 0; row < totals; ++row) rowsSum += Figure(Cell(grid, row, field)).value_or(0);
                EXPECT_GT(std::abs(rowsSum - *want), 0.01);
            }
            // Last year's plan and the expected execution as amounts, under each row and in total.
            for (const StoredPosition& r : rows) {
                const int row = GridRow(grid, {{"ROZDZIAL", r.rozdzial}, {"PAR", r.par}});
                ASSERT_GE(row, 0);
                EXPECT_EQ(Cell(grid, row, "PlanUb"), r.lastYear != 0 ? Amount(r.lastYear) : QString()) << r.par.toStdString();
                EXPECT_EQ(Cell(grid, row, "WykPrzew"), r.expected != 0 ? Amount(r.expected) : QString()) << r.par.toStdString();
            }
            EXPECT_EQ(Total(grid, "PlanUb"), Amount(lastYear));
            EXPECT_EQ(Total(grid, "WykPrzew"), Amount(expected));
        });
    }
}


// A working version with more positions than the grid shows at once: the totals stand in the
// footer under the rows, each under its column, "OGÓŁEM:" before them under the task, and they stay
// there while the rows scroll; the plan total is the database's sum of the flow's positions.
// "Nazwa zadania:" follows the task the picker chooses for a position, before it is posted, and
// goes back with a cancel.
TEST_F(BudzetJWindow, TheTotalsStandUnderTheScrolledRowsAndTheTaskNameFollowsThePicker)
{
    for (int i = 0; i < 30; ++i)
        AddPosition(seed(), {plan.projectV2, 0, QStringLiteral("801"), QStringLiteral("80101"), QString::number(440 + i), QStringLiteral("0"),
                             100.25 + i, QStringLiteral("W")});
    TaskSpec t;
    t.idJb = plan.unitPlan;
    t.kod = QStringLiteral("Q1");
    t.nazwa = QStringLiteral("Zakup pomocy dydaktycznych");
    const int task = AddTask(seed(), t);
    seed().commit();
    const double sum = committed(QStringLiteral("select sum(WARTOSC) from PB_BUDZET_J_POZ where IDSPRAW = :S and PRZEPLYW = 'W'"),
                                 {{QStringLiteral("S"), plan.projectV2}})
                           .toDouble();
    const QString taskName =
        committed(QStringLiteral("select NAZWA from PB_ZADANIA where ID_ZADANIA = :T"), {{QStringLiteral("T"), task}}).toString();
    begin(plan.project);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        ToPositions(f, m().qryBudzetJ, plan.projectV2);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(f.Editor().CurrentFlow, "W");
        ui::DataGrid* grid = f.dbgrBJPoz;
        data::TableModel& model = *grid->tableModel();
        ASSERT_EQ(model.rowCount(), f.Editor().memBudzet_J_POZ.RecordCount());
        QWidget* footer = grid->footer();
        ASSERT_NE(footer, nullptr);
        QLabel* total = grid->footerLabel(QStringLiteral("PLAN"));
        EXPECT_EQ(total->text(), Amount(sum));
        QLabel* caption = nullptr;
        for (QLabel* l : footer->findChildren<QLabel*>())
            if (l->text() == QStringLiteral("OGÓŁEM:")) caption = l;
        ASSERT_NE(caption, nullptr);
        // Each total under its column, the caption ending where the first total begins, under the task.
        const auto underItsColumn = [&](QLabel* l, const char* field) {
            const int column = model.columnOfField(QLatin1String(field));
            EXPECT_TRUE(l->isVisible()) << field;
            EXPECT_EQ(footer->mapTo(grid, l->geometry().topLeft()).x(), grid->viewport()->mapTo(grid, QPoint(grid->columnViewportPosition(column), 0)).x())
                << field;
            EXPECT_EQ(l->width(), grid->columnWidth(column)) << field;
        };
        underItsColumn(total, "PLAN");
        underItsColumn(grid->footerLabel(QStringLiteral("PlanNowy")), "PlanNowy");
        EXPECT_TRUE(caption->isVisible());
        EXPECT_EQ(caption->geometry().right() + 1, total->geometry().left());
        const int taskColumn = model.columnOfField(QStringLiteral("KodZadania"));
        EXPECT_GE(caption->geometry().right(), grid->columnViewportPosition(taskColumn));
        // Below the rows, whatever they scroll.
        const QPoint at = footer->mapTo(grid, QPoint());
        EXPECT_GT(at.y(), grid->viewport()->geometry().bottom());
        ASSERT_GT(grid->verticalScrollBar()->maximum(), 0) << "the rows fit: nothing to scroll";
        grid->scrollToBottom();
        hands::Settle();
        EXPECT_EQ(footer->mapTo(grid, QPoint()), at);
        EXPECT_EQ(total->text(), Amount(sum));
        underItsColumn(total, "PLAN");

        // "Nazwa zadania:": a position without a task, then the task chosen by its code's letter.
        const int row = GridRow(grid, {{"PAR", QStringLiteral("440")}});
        ASSERT_GE(row, 0);
        grid->scrollTo(model.index(row, 0));
        ClickRow(grid, row);
        ASSERT_EQ(f.Editor().memBudzet_J_POZ.FieldByName("PAR").AsString().trimmed(), QStringLiteral("440"));
        EXPECT_EQ(f.edNazwaZadania->text(), QString());
        hands::TypeIntoList(f.lcZadanie, QStringLiteral("Q"));
        ASSERT_EQ(f.lcZadanie->keyValue().toInt(), task);
        EXPECT_EQ(f.edNazwaZadania->text(), taskName);
        f.navPoz->click(ui::NavButton::Cancel);
        EXPECT_EQ(f.edNazwaZadania->text(), QString());
    });
}

// On a 1280 x 800 screen, under a change with last year's plan at hand, the income page's grid
// shows the percentage of last year's plan whole beside it, and the change editors of both
// position pages show an amount whole.
TEST_F(BudzetJChangeWindow, LastYearsPercentageAndTheChangeEditorsShowWhole)
{
    const int last = AddPlanVersion(seed(), {plan.unitPlan, QStringLiteral("2010"), 9, 1});
    for (const char* flow : {"P", "W"}) {
        PositionSpec p;
        p.idSpraw = last;
        p.przeplyw = QLatin1String(flow);
        p.rozdzial = QLatin1String(flow[0] == 'P' ? "95200" : "60016");
        p.dzial = p.rozdzial.left(3);
        p.par = QLatin1String(flow[0] == 'P' ? "952" : "430");
        p.idZadania = flow[0] == 'P' ? plan.taskP : plan.taskW;
        p.wartosc = 9624.68;
        AddPosition(seed(), p);
    }
    seed().commit();
    begin(plan.correction);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        Focused(f);
        ClickRow(f.dbgrBudzetJ, RowOf(m().qryBudzetJ, "IDSPRAW", plan.correctionV1));
        ASSERT_EQ(m().CurrentVersion(), plan.correctionV1);
        EXPECT_LE(f.frameGeometry().width(), 1280);
        for (QWidget* page : {f.tabBJPoz, f.TabPrzyRoz}) {
            ClickTab(f, page);
            ASSERT_EQ(f.pgBudzetJ->currentWidget(), page);
            QApplication::processEvents();
            const bool income = page == f.TabPrzyRoz;
            SCOPED_TRACE(income ? "Przychody/rozchody" : "Dochody/Wydatki");
            for (ui::DBNumberEdit* e : income ? std::vector{f.edZwPR, f.edZmPR} : std::vector{f.edZw, f.edZm})
                EXPECT_TRUE(LineShowsWhole(e, QStringLiteral("9 999 999,99"))) << e->objectName().toStdString() << " " << e->width();
            if (!income) continue;
            ui::DataGrid* grid = f.dbgrBJPozPR;
            EXPECT_FALSE(ColumnsNotWhole(grid).contains(QStringLiteral("[10]"))) << ColumnsNotWhole(grid).join(QLatin1Char('|')).toStdString();
        }
    });
}
