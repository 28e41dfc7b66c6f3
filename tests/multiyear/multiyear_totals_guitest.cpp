// Every total a user reads in the multi-year windows over the branches that went wrong before (a
// third change of the forecast beside a later open one, a change started the same day, a request
// included in the resolution beside one still open, a task whose version cuts its period, a task
// moved to another unit from a date, other funds of a project in the budget year): each
// figure is read from its window as the hands reach it, and checked against the test's own
// statement over the stored rows, written from the rule the window states, never from the
// module's statement.

#include "support/MultiYearBranches.h"

#include "support/ActInWindow.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"
#include "support/SlwBFixture.h"
#include "support/TestDatabase.h"
#include "support/GridRows.h"
#include "support/WindowHands.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "multiyear/Multiyear.h"
#include "multiyear/eufunds/frmUE.h"
#include "multiyear/euprint/dtmUEDruk.h"
#include "multiyear/euprint/frmUEDruk.h"
#include "multiyear/forecast/ForecastGrids.h"
#include "multiyear/forecast/dtmWPF.h"
#include "multiyear/forecast/frmWPF.h"
#include "multiyear/investments/dtmWPI.h"
#include "multiyear/investments/frmWPI.h"
#include "multiyear/limits/dtmLimityWPF.h"
#include "multiyear/limits/frmLimityWPF.h"
#include "multiyear/requests/dtmWnioskiWPI.h"
#include "multiyear/requests/frmWnioskiWPI.h"
#include "platform/db/Connection.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/DataGrid.h"

#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>

namespace tarvo::multiyear {
namespace {

using namespace tarvo::test;

QString q(const char* t) { return QString::fromUtf8(t); }

// The resolutions a figure is read as at, each written from its window's rule:
// the forecast's kinds started on or before R (R among them) for the undertakings, the requests
// and the forecast's limit items;
const QString kForecastAsAt = q("SELECT s.ID_UCHWALY FROM PB_UCHWALY_N s WHERE s.TYPSPR IN ('PW', 'KW')"
                                " AND (s.DATAROZP <= (SELECT r.DATAROZP FROM PB_UCHWALY_N r WHERE r.ID_UCHWALY = :R) OR s.ID_UCHWALY = :R)");
// every kind started on or before the budget's current change (itself among them) for the EU
// projects, which read the forecast's limits beside their own;
const QString kEuAsAt = q("SELECT s.ID_UCHWALY FROM PB_UCHWALY_N s"
                          " WHERE s.DATAROZP <= (SELECT r.DATAROZP FROM PB_UCHWALY_N r WHERE r.ID_UCHWALY = :KP) OR s.ID_UCHWALY = :KP");
// The same without the budget's change itself: the amounts before it.
const QString kEuBefore = q("SELECT s.ID_UCHWALY FROM PB_UCHWALY_N s"
                            " WHERE s.DATAROZP <= (SELECT r.DATAROZP FROM PB_UCHWALY_N r WHERE r.ID_UCHWALY = :KP) AND s.ID_UCHWALY <> :KP");
// R and the forecast's resolutions adopted before it in the order of the year (date, then
// KOLEJ_U) for the limits window.
const QString kAdoptedBefore = q("SELECT s.ID_UCHWALY FROM PB_UCHWALY_N s, PB_UCHWALY_N r WHERE r.ID_UCHWALY = :R AND s.STATUS = 9"
                                 " AND (s.DATA_U < r.DATA_U OR (s.DATA_U = r.DATA_U AND s.KOLEJ_U < r.KOLEJ_U))");

// The task-level limits of a task from a year on (`years` a condition on ROK) under a set.
QString limits(const char* task, const char* years, const QString& set)
{
    return q("(SELECT COALESCE(SUM(k.KWOTA), 0) FROM PB_ZADANIA_K k WHERE k.ID_ZADANIA = %1 AND k.IDD = 0"
             " AND k.RODZAJ IN ('P', 'Z') AND k.ROK %2 AND k.ID_UCHWALY IN (%3))")
        .arg(q(task), q(years), set);
}
// The costs incurred before the budget year.
QString incurred(const char* task)
{
    return q("(SELECT COALESCE(SUM(k.KWOTA), 0) FROM PB_ZADANIA_K k WHERE k.ID_ZADANIA = %1 AND k.RODZAJ = 'U' AND k.ROK < :ROK AND k.IDD = 0)")
        .arg(q(task));
}
// The financing rows of the task in the year's unit plans of status 0 or 9, of whichever unit
// (`extra` narrows them further).
QString budgetOf(const char* task, const QString& extra = QString())
{
    return q("(SELECT COALESCE(SUM(f.KWOTA), 0) FROM PB_ZADANIA_K f JOIN PB_BUDZET_J_POZ p ON p.IDD = f.IDD"
             " JOIN PB_BUDZET_J j ON j.IDSPRAW = p.IDSPRAW WHERE j.ROK = :ROK AND j.STATUS IN (0, 9) AND p.ID_ZADANIA = %1"
             " AND f.ID_ZADANIA = %1%2)")
        .arg(q(task), extra);
}
// The year's unit plans financing the task from sources without a limit of the budget year under
// the set: the budget year counts once in the total costs.
QString budgetOutsideLimits(const char* task, const QString& set)
{
    return q("(SELECT COALESCE(SUM(f.KWOTA), 0) FROM PB_ZADANIA_K f JOIN PB_BUDZET_J_POZ p ON p.IDD = f.IDD"
             " JOIN PB_BUDZET_J j ON j.IDSPRAW = p.IDSPRAW WHERE j.ROK = :ROK AND j.STATUS IN (0, 9) AND p.ID_ZADANIA = %1"
             " AND f.ID_ZADANIA = %1 AND NOT EXISTS (SELECT 1 FROM PB_ZADANIA_K l JOIN PB_S_ZRFIN lz ON lz.ID_ZRFIN = l.ID_ZF"
             " JOIN PB_S_ZRFIN fz ON fz.ID_ZRFIN = f.ID_ZF WHERE l.ID_ZADANIA = %1 AND l.IDD = 0 AND l.RODZAJ IN ('P', 'Z') AND l.ROK = :ROK"
             " AND lz.KOD_ZRFIN = fz.KOD_ZRFIN AND l.ID_UCHWALY IN (%2)))")
        .arg(q(task), set);
}
QString estimate(const char* task)
{
    return q("(SELECT z.WARTOSC_K FROM PB_ZADANIA z WHERE z.ID_ZADANIA = %1 AND z.ID_UCHWALY >= 0"
             " AND z.ID_ZHIST = (SELECT MAX(h.ID_ZHIST) FROM PB_ZADANIA h WHERE h.ID_ZADANIA = %1 AND h.ID_UCHWALY >= 0))")
        .arg(q(task));
}
// The split into the groups of a code of a year, every task, under a set.
QString split(const char* code, const char* year, const QString& set)
{
    return q("(SELECT COALESCE(SUM(g.WARTOSC), 0) FROM PB_GRPAR_WPF g JOIN PB_S_GRUPY_PAR_X x ON x.ID_GRPAR = g.ID_GRPAR"
             " WHERE x.KOD_GRPAR = '%1' AND g.ROK = '%2' AND g.ID_UCHWALY IN (%3))")
        .arg(q(code), q(year), set);
}
// The EU expenditure print: the task-level limits of a year of the origins given (1 national
// budget, 2 the Union, 3 other funds) under the EU set, of the tasks whose current version carries
// the project (0: any project).
QString euExpenditure(const char* year, const char* origins, const char* project)
{
    return q("(SELECT COALESCE(SUM(k.KWOTA), 0) FROM PB_ZADANIA_K k JOIN PB_S_ZRFIN zf ON zf.ID_ZRFIN = k.ID_ZF WHERE k.IDD = 0"
             " AND k.RODZAJ IN ('P', 'Z') AND k.ROK = '%1' AND zf.POCHODZENIE IN (%2) AND k.ID_UCHWALY IN (%3)"
             " AND k.ID_ZADANIA IN (SELECT z.ID_ZADANIA FROM PB_ZADANIA z WHERE z.ID_UE > 0 AND (z.ID_UE = %4 OR %4 = 0)"
             " AND z.ID_UCHWALY >= 0 AND z.ID_ZHIST = (SELECT MAX(h.ID_ZHIST) FROM PB_ZADANIA h WHERE h.ID_ZADANIA = z.ID_ZADANIA"
             " AND h.ID_UCHWALY >= 0)))")
        .arg(q(year), q(origins), kEuAsAt, q(project));
}
// The open request's changes of the road.
const QString kOpenChanges = q(" + (SELECT SUM(KWOTA) FROM PB_WNIOSKI_WPI_ZF WHERE ID_WNIOSKU = :OPEN AND ID_ZADANIA = :ROAD)");
// A unit plan's positions of the task in the budget year.
const QString kUnitPlanOfRoad = q("(SELECT SUM(p.WARTOSC) FROM PB_BUDZET_J_POZ p WHERE p.IDSPRAW = :PLAN AND p.ID_ZADANIA = :ROAD)");

struct Figure {
    const char* name;  // the window, the place and the caption a user reads
    QString sql;       // the figure as the window's rule gives it
};

// Every figure of the table, each a scalar over the stored rows (:ROK the budget year).
std::vector<Figure> figures()
{
    const QString total = q("%1 + %2 + %3").arg(incurred(":ROAD"), limits(":ROAD", ">= :ROK", kForecastAsAt),
                                                 budgetOutsideLimits(":ROAD", kForecastAsAt));
    return {
        // "Wnioski WPF", "Pozycje wniosku": an included request's changes are among R's rows.
        {"Wnioski W/INC, Planowane limity", limits(":ROAD", ">= :ROK", kForecastAsAt)},
        {"Wnioski W/INC, Łączne koszty finansowe", total},
        {"Wnioski W/INC, Różnica", total + q(" - (SELECT WARTOSC_K FROM PB_ZADANIA WHERE ID_ZADANIA = :ROAD AND ID_UCHWALY = -:INC)")},
        {"Wnioski W/INC, Budżet na rok bieżący",
         q("(SELECT SUM(f.KWOTA) FROM PB_ZADANIA_K f JOIN PB_BUDZET_J_POZ p ON p.IDD = f.IDD JOIN PB_BUDZET_J j ON j.IDSPRAW = p.IDSPRAW"
           " WHERE j.ROK = :ROK AND j.STATUS = 9 AND j.ID_JB = :JB AND p.ID_ZADANIA = :ROAD AND f.ID_ZADANIA = :ROAD)")},
        // An open request's changes wait outside the plan and are added.
        {"Wnioski W/OPEN, Planowane limity", limits(":ROAD", ">= :ROK", kForecastAsAt) + kOpenChanges},
        {"Wnioski W/OPEN, Łączne koszty finansowe", total + kOpenChanges},
        // "Przedsięwzięcia" under R.
        {"Przedsięwzięcia DR-1, Planowane limity", limits(":ROAD", ">= :ROK", kForecastAsAt)},
        {"Przedsięwzięcia DR-1, Łączne koszty finansowe", total},
        {"Przedsięwzięcia DR-1, Różnica", total + q(" - ") + estimate(":ROAD")},
        {"Przedsięwzięcia DR-1, Limit",
         q("(SELECT SUM(KWOTA) FROM PB_LIMITY_WPF_ZAD WHERE ID_ZADANIA = :ROAD AND (ID_UCHWALY = :R OR ID_UCHWALY IN (%1)))").arg(kAdoptedBefore)},
        {"Przedsięwzięcia DR-1, Planowane limity roczne 2012", limits(":ROAD", "= '2012'", kForecastAsAt)},
        {"Przedsięwzięcia DR-1, Planowane limity roczne 2013", limits(":ROAD", "= '2013'", kForecastAsAt)},
        {"Przedsięwzięcia DR-1, Planowane limity roczne 2014", limits(":ROAD", "= '2014'", kForecastAsAt)},
        {"Przedsięwzięcia DR-1, Grupy paragrafów, Razem po zmianie",
         q("(SELECT SUM(g.WARTOSC) FROM PB_GRPAR_WPF g WHERE g.ID_ZADANIA = :ROAD AND g.ROK >= :ROK AND g.ID_UCHWALY IN (%1))").arg(kForecastAsAt)},
        {"Przedsięwzięcia TERMO-1, Planowane limity", limits(":TERMO", ">= :ROK", kForecastAsAt)},
        // The street moved to another unit from 1 March: the unit plans of both units count.
        {"Przedsięwzięcia DR-2, Budżet na rok bieżący", budgetOf(":MOVED")},
        {"Przedsięwzięcia DR-2, Budżet jednostki, Razem", budgetOf(":MOVED")},
        {"Przedsięwzięcia DR-2, Budżet jednostki, BG", budgetOf(":MOVED", q(" AND f.ID_ZF = :BG"))},
        {"Przedsięwzięcia DR-2, Budżet jednostki, UE", budgetOf(":MOVED", q(" AND f.ID_ZF = :UE"))},
        {"Przedsięwzięcia DR-2, Łączne koszty finansowe",
         q("%1 + %2 + %3").arg(incurred(":MOVED"), limits(":MOVED", ">= :ROK", kForecastAsAt), budgetOutsideLimits(":MOVED", kForecastAsAt))},
        // "Projekty UE" under the budget's change started with R.
        {"Projekty UE DR-1, Planowane", limits(":ROAD", ">= :ROK", kEuAsAt)},
        {"Projekty UE DR-1, Różnica", estimate(":ROAD") + q(" - ") + limits(":ROAD", ">= :ROK", kEuAsAt) + q(" - ") + incurred(":ROAD")},
        {"Projekty UE TERMO-1, Planowane", limits(":TERMO", ">= :ROK", kEuAsAt)},
        {"Projekty UE TERMO-1, Różnica", estimate(":TERMO") + q(" - ") + limits(":TERMO", ">= :ROK", kEuAsAt) + q(" - ") + incurred(":TERMO")},
        {"Projekty UE DR-1, Plan limitów, suma przed zmianą", limits(":ROAD", ">= :ROK", kEuBefore)},
        {"Projekty UE DR-1, Plan limitów, Planowane limity", limits(":ROAD", ">= :ROK", kEuAsAt)},
        {"Projekty UE DR-1, Planowane limity 2012, Przed zmianą", limits(":ROAD", "= '2012'", kEuBefore)},
        {"Projekty UE DR-1, Planowane limity 2012, Po zmianie", limits(":ROAD", "= '2012'", kEuAsAt)},
        {"Projekty UE DR-1, Planowane limity 2014, Po zmianie", limits(":ROAD", "= '2014'", kEuAsAt)},
        {"Projekty UE DR-1, Planowany limit na bieżący rok budżetowy", limits(":ROAD", "= :ROK", kEuAsAt)},
        {"Projekty UE DR-1, Budżet jednostki, Różnica", kUnitPlanOfRoad + q(" - ") + limits(":ROAD", "= :ROK", kEuAsAt)},
        // Its print (both sources of the road have a limit of the budget year).
        {"Wydruk projektów UE DR-1 2012", limits(":ROAD", "= '2012'", kEuAsAt)},
        {"Wydruk projektów UE DR-1 2013", limits(":ROAD", "= '2013'", kEuAsAt)},
        {"Wydruk projektów UE DR-1 2014", limits(":ROAD", "= '2014'", kEuAsAt)},
        // Its expenditure print: the budget year by origin of the money, other funds among them,
        // the year after it, and the total of every project.
        {"Wydatki UE-DR 2012, Budżet krajowy", euExpenditure("2012", "1", ":PROJECT")},
        {"Wydatki UE-DR 2012, Unia europejska", euExpenditure("2012", "2", ":PROJECT")},
        {"Wydatki UE-DR 2012, Inne środki", euExpenditure("2012", "3", ":PROJECT")},
        {"Wydatki UE-DR 2012, Razem", euExpenditure("2012", "1, 2, 3", ":PROJECT")},
        {"Wydatki UE-DR 2013, Inne środki", euExpenditure("2013", "3", ":PROJECT")},
        {"Wydatki UE-DR 2013, Razem", euExpenditure("2013", "1, 2, 3", ":PROJECT")},
        {"Wydatki, klasyfikacja, Razem", euExpenditure("2012", "1, 2, 3", ":PROJECT")},
        {"Wydatki, Razem", euExpenditure("2012", "1, 2, 3", "0")},
        {"Wydatki, Inne środki", euExpenditure("2012", "3", "0")},
        // The forecast's items kept from the limits split into groups, as at R.
        {"WPF J110 2012", split("M000", "2012", kForecastAsAt)},
        {"WPF J110 2013", split("M000", "2013", kForecastAsAt)},
        {"WPF J110 2014", split("M000", "2014", kForecastAsAt)},
        {"WPF B150 2012", split("B000", "2012", kForecastAsAt)},
        // "Limity WPF": the adopted resolutions before R, and R.
        {"Limity WPF DR-1 2012, Plan", q("(SELECT SUM(KWOTA) FROM PB_LIMITY_WPF_ZAD WHERE ID_ZADANIA = :ROAD AND ROK = '2012' AND ID_UCHWALY IN (%1))")
                                           .arg(kAdoptedBefore)},
        {"Limity WPF DR-1 2012, Po zmianie",
         q("(SELECT SUM(KWOTA) FROM PB_LIMITY_WPF_ZAD WHERE ID_ZADANIA = :ROAD AND ROK = '2012' AND (ID_UCHWALY = :R OR ID_UCHWALY IN (%1)))")
             .arg(kAdoptedBefore)},
    };
}

// An amount as a window shows it ("1 234,50", a caption before a colon), as a number.
Decimal amountOf(const QString& shown)
{
    QString t = shown.mid(shown.lastIndexOf(QLatin1Char(':')) + 1).trimmed();
    t.remove(QLatin1Char(' ')).remove(QChar(0xA0)).replace(QLatin1Char(','), QLatin1Char('.'));
    return Decimal::parse(t, 2).value_or(Decimal(-999999999, 0));
}

// The text a grid shows in the column headed `header`, on the row whose column `keyHeader` shows `key`.
QString cell(QAbstractItemView* grid, const QString& keyHeader, const QString& key, const QString& header)
{
    const QAbstractItemModel* m = grid->model();
    int keyColumn = -1, column = -1;
    for (int c = 0; c < m->columnCount(); ++c) {
        const QString h = m->headerData(c, Qt::Horizontal).toString();
        if (h == keyHeader) keyColumn = c;
        if (h == header) column = c;
    }
    if (keyColumn < 0 || column < 0) return QStringLiteral("no column %1 or %2").arg(keyHeader, header);
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, keyColumn).data().toString().trimmed() == key) return m->index(r, column).data().toString();
    return QStringLiteral("no row %1").arg(key);
}
int rowOf(QAbstractItemView* grid, const QString& keyHeader, const QString& key) { return hands::RowShowing(grid, keyHeader, key); }

class MultiYearTotals : public SlwBFixture {
protected:
    void SetUp() override
    {
        b = SeedMultiYearBranches(seed(), seeded.unitAll, seeded.unitMarch05);
        start(b.rokb);
        ASSERT_TRUE(dm->qryUchwalyWPF.Locate(q("ID_UCHWALY"), b.r));
        ASSERT_TRUE(dm->qryUchwaly.Locate(q("ID_UCHWALY"), b.kp));
        dm->UserId = rights->SignedInUserId();
        const auto main = [this] { return dm.get(); };
        RegisterWnioskiWPI(registry, {main, [] { return true; }, [] { return QDate(2012, 6, 15); }, {}});
        SetWpiContext({main, [] { return false; }, {}});
        RegisterWPI(registry);
        RegisterUE(registry, {main, [this] { return rights.get(); }, nullptr});
        RegisterUEDruk(registry, {main, [] { return sourceDir() + q("/reports"); }});
        SetWpfContext({main});
        RegisterWpfWindow(registry, {});
        RegisterMultiyearOpeners(registry, main);
    }
    void TearDown() override
    {
        SetWpiContext({});
        SetWpfContext({});
        SetWpfEnv({});
        SetWnioskiContext({});
    }
    // Runs the main menu's command with `act` on its window once it shows.
    template <typename Form>
    void command(const char* name, std::function<void(Form&)> act)
    {
        core::TDispatcher dispatcher(registry, host);
        EXPECT_TRUE(ActInWindow<Form>([&] { EXPECT_EQ(dispatcher.ItemClick(q(name)), core::TDispatcher::Result::Done); }, std::move(act)))
            << name;
    }
    Decimal expected(const QString& sql)
    {
        const QVariantMap params{{q("R"), b.r},       {q("KP"), b.kp},       {q("ROK"), b.rokb},         {q("ROAD"), b.road},
                                 {q("TERMO"), b.termo}, {q("INC"), b.included}, {q("OPEN"), b.open}, {q("JB"), seeded.unitAll},
                                 {q("PLAN"), b.unitPlan}, {q("MOVED"), b.moved}, {q("BG"), b.bg}, {q("UE"), b.ue},
                                 {q("PROJECT"), b.project}};
        auto other = desk();
        db::Statement st(*other, q("SELECT CAST(") + sql + q(" AS NUMERIC(18, 2)) FROM RDB$DATABASE"));
        st.bindAll(params);
        st.execute();
        const QVariant v = st.next() ? st.value(0) : QVariant();
        st.close();
        other->close();
        return v.isNull() ? Decimal(0, 2) : v.value<Decimal>().rescaled(2);
    }

    MultiYearBranches b;
    core::TCommandRegistry registry;
    OpenDispatchHost host;
    QMap<QString, QString> shown;  // what each figure of the table showed
};

TEST_F(MultiYearTotals, EveryFigureIsTheStoredRowsUnderItsWindowsResolution)
{
    // The requests: each opened by two clicks on its row, its one item's totals read.
    command<TfrmWnioskiWPI>("MMb_WPIwski", [&](TfrmWnioskiWPI& f) {
        hands::ClickRow(f.gridJB, rowOf(f.gridJB, q("Kod"), q("JB01")));
        for (const char* nr : {"W/INC", "W/OPEN"}) {
            hands::ChooseTab(f.pgWnioski, f.tabWnioski);
            const int row = rowOf(f.gridWnioski, q("Numer"), q(nr));
            ASSERT_GE(row, 0) << nr;
            hands::ClickRow(f.gridWnioski, row);
            hands::ClickRow(f.gridWnioski, row);
            ASSERT_EQ(f.pgWnioski->currentWidget(), f.tabPozycje) << nr;
            const QString at = q("Wnioski %1, ").arg(q(nr));
            shown[at + q("Planowane limity")] = f.lblLimity->text();
            shown[at + q("Łączne koszty finansowe")] = f.lblKoszty->text();
            if (q(nr) == q("W/INC")) {
                shown[at + q("Różnica")] = f.lblRoznica->text();
                shown[at + q("Budżet na rok bieżący")] = f.lblBudzet->text();
            }
        }
        hands::Click(f.btnZamknij);
    });

    // "Przedsięwzięcia": the road's totals, its yearly limits and its split; the upgrade's limits.
    command<TfrmWPI>("MMb_WPI", [&](TfrmWPI& f) {
        hands::ClickRow(f.gridListaWPF, rowOf(f.gridListaWPF, q("Kod"), q("TERMO-1")));
        shown[q("Przedsięwzięcia TERMO-1, Planowane limity")] = f.edPlanSum->text();
        hands::ClickRow(f.gridListaWPF, rowOf(f.gridListaWPF, q("Kod"), q("DR-1")));
        const QString at = q("Przedsięwzięcia DR-1, ");
        shown[at + q("Planowane limity")] = f.edPlanSum->text();
        shown[at + q("Łączne koszty finansowe")] = f.edLKoszt->text();
        shown[at + q("Różnica")] = f.edRoznica->text();
        shown[at + q("Limit")] = f.edLimit->text();
        hands::ChooseTab(f.pgWPI, f.tabPlan);
        for (const char* year : {"2012", "2013", "2014"})
            shown[q("Przedsięwzięcia DR-1, Planowane limity roczne %1").arg(q(year))] = cell(f.grdPlanyLata, q("Rok"), q(year), q("Plan po zmianie"));
        hands::ChooseTab(f.pgWPI, f.tabGrPar);
        shown[q("Przedsięwzięcia DR-1, Grupy paragrafów, Razem po zmianie")] = f.lblParPOS->text();
        // The street, listed under the unit it belongs to now.
        hands::ChooseTab(f.pgWPI, f.tabListaWPF);
        const int street = rowOf(f.gridListaWPF, q("Kod"), q("DR-2"));
        ASSERT_GE(street, 0);
        EXPECT_EQ(cell(f.gridListaWPF, q("Kod"), q("DR-2"), q("JB")).trimmed(), q("JB02"));
        hands::ClickRow(f.gridListaWPF, street);
        shown[q("Przedsięwzięcia DR-2, Budżet na rok bieżący")] = f.edBJSum->text();
        shown[q("Przedsięwzięcia DR-2, Łączne koszty finansowe")] = f.edLKoszt->text();
        hands::ChooseTab(f.pgWPI, f.tabInfo);
        shown[q("Przedsięwzięcia DR-2, Budżet jednostki, Razem")] = f.lblBudzetSum->text();
        for (const char* kod : {"BG", "UE"})
            shown[q("Przedsięwzięcia DR-2, Budżet jednostki, %1").arg(q(kod))] = cell(f.grdBudzet, q("Kod"), q(kod), q("Kwota"));
        hands::Click(f.btnZamknij);
    });

    // "Projekty UE": the task list, then the road's limits and its unit budget.
    command<TfrmUE>("MMb_ZadUE", [&](TfrmUE& f) {
        const int project = rowOf(f.gridProjekty, q("Kod"), q("UE-DR"));
        ASSERT_GE(project, 0);
        hands::ClickRow(f.gridProjekty, project);
        for (const char* task : {"DR-1", "TERMO-1"}) {
            const QString at = q("Projekty UE %1, ").arg(q(task));
            shown[at + q("Planowane")] = cell(f.gridZadania, q("Kod zadania"), q(task), q("Planowane"));
            shown[at + q("Różnica")] = cell(f.gridZadania, q("Kod zadania"), q(task), q("Różnica"));
        }
        hands::ClickRow(f.gridZadania, rowOf(f.gridZadania, q("Kod zadania"), q("DR-1")));
        hands::ChooseTab(f.PageControl, f.tsPlan);
        const QString at = q("Projekty UE DR-1, ");
        shown[at + q("Plan limitów, suma przed zmianą")] = f.edSumaPrzedZad->text();
        shown[at + q("Plan limitów, Planowane limity")] = f.edSumaPoZad->text();
        shown[at + q("Planowane limity 2012, Przed zmianą")] = cell(f.ExRxDBGrid1, q("Rok"), q("2012"), q("Przed zmianą"));
        shown[at + q("Planowane limity 2012, Po zmianie")] = cell(f.ExRxDBGrid1, q("Rok"), q("2012"), q("Po zmianie"));
        shown[at + q("Planowane limity 2014, Po zmianie")] = cell(f.ExRxDBGrid1, q("Rok"), q("2014"), q("Po zmianie"));
        hands::ChooseTab(f.PageControl, f.tsBudzet);
        shown[at + q("Planowany limit na bieżący rok budżetowy")] = f.lblPlanRB->text();
        shown[at + q("Budżet jednostki, Różnica")] = cell(f.gridPlanJ, q("Wersja"), q("1"), q("Różnica"));
        // The project print of the budget year and the two after it, as its preview has it.
        WhenModalShown<TfrmUEDruk>([&](TfrmUEDruk& p) {
            hands::Activate(p);
            WhenModalShown<report::ReportPreview>([&](report::ReportPreview& preview) {
                data::DataSet& k = p.Module().qryZadaniaK;
                double years[3] = {0, 0, 0};
                for (int r = 0; r < k.RecordCount(); ++r)
                    if (k.ValueAt(r, k.FieldByName("ID_ZADANIA").Index()).toInt() == b.road)
                        for (int i = 0; i < 3; ++i)
                            years[i] += k.ValueAt(r, k.FieldByName(i == 0 ? "KWOTA" : i == 1 ? "KWOTAN1" : "KWOTAN2").Index()).toDouble();
                for (int i = 0; i < 3; ++i)
                    shown[q("Wydruk projektów UE DR-1 %1").arg(2012 + i)] = QString::number(years[i], 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
                preview.close();
            });
            hands::Click(p.btnDrukuj);
            // "Wydatki": the project's row of the budget year and of the year after it, the
            // classification position above it and the grand total, as the print has them.
            const int klas = committed(q("SELECT ID_KLAS_UE FROM PB_ZADANIA_UE WHERE ID_UE = :P"), {{q("P"), b.project}}).toInt();
            hands::Click(p.rgWydruki->button(1));
            WhenModalShown<report::ReportPreview>([&](report::ReportPreview& preview) {
                data::DataSet& w = p.Module().memRaport_1;
                const auto at = [&](int row, const char* field) { return w.ValueAt(row, w.FieldByName(field).Index()); };
                const auto amount = [&](int row, const char* field) {
                    return QString::number(at(row, field).toDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
                };
                for (int r = 0; r < w.RecordCount(); ++r) {
                    const int kolej = at(r, "KOLEJ").toInt();
                    const bool road = at(r, "ID_UE").toInt() == b.project;
                    if (kolej == -2) {
                        shown[q("Wydatki, Razem")] = amount(r, "RAZEM");
                        shown[q("Wydatki, Inne środki")] = amount(r, "SRODKI_INNE");
                    } else if (kolej == 0 && road) {
                        shown[q("Wydatki UE-DR 2012, Budżet krajowy")] = amount(r, "BK_RAZEM");
                        shown[q("Wydatki UE-DR 2012, Unia europejska")] = amount(r, "UE_RAZEM");
                        shown[q("Wydatki UE-DR 2012, Inne środki")] = amount(r, "SRODKI_INNE");
                        shown[q("Wydatki UE-DR 2012, Razem")] = amount(r, "RAZEM");
                    } else if (kolej == 1 && road && at(r, "ROK").toString().trimmed() == q("2013")) {
                        shown[q("Wydatki UE-DR 2013, Inne środki")] = amount(r, "SRODKI_INNE");
                        shown[q("Wydatki UE-DR 2013, Razem")] = amount(r, "RAZEM");
                    } else if (kolej == -1 && at(r, "ID_KLAS_UE").toInt() == klas) {
                        shown[q("Wydatki, klasyfikacja, Razem")] = amount(r, "RAZEM");
                    }
                }
                preview.close();
            });
            hands::Click(p.btnDrukuj);
            hands::Click(p.btnZamknij);
        });
        hands::Click(f.BitBtnPrint);
        hands::Click(f.btnZamknij);
    });

    // The forecast's version of R opened on its grid: the limit items of each year.
    command<TfrmWPF>("MMb_ProgWPF", [&](TfrmWPF& f) {
        hands::ClickRow(f.grdWersje, 0);
        hands::ChooseTab(f.pgMain, wpForecast);
        TForecastGridModel* grid = f.ForecastGrid();
        ASSERT_NE(grid, nullptr);
        for (int r = 0; r < grid->rowCount(); ++r)
            for (const char* item : {"J110", "B150"})
                if (grid->ItemOf(r) == q(item))
                    for (int year : {2012, 2013, 2014})
                        if (q(item) == q("J110") || year == 2012)
                            shown[q("WPF %1 %2").arg(q(item)).arg(year)] = grid->index(r, grid->ColumnOf(year)).data().toString();
        dialogs.answer(ui::Button::No);  // the limit items taken over: not saved
        hands::Click(f.btnZamknij);
    });

    // "Limity WPF": the road's limit of 2012 on the tasks' page of its unit and type.
    command<TfrmLimityWPF>("MMb_limityWPF", [&](TfrmLimityWPF& f) {
        TfrmLimityWPF::TPage& units = f.Page(TLimitLevel::Unit);
        hands::ClickRow(units.entities, rowOf(units.entities, q("Kod jednostki"), q("JB01")));
        hands::ChooseTab(f.pgLimity, f.Page(TLimitLevel::Type).tab);
        TfrmLimityWPF::TPage& types = f.Page(TLimitLevel::Type);
        hands::ClickRow(types.entities, rowOf(types.entities, q("Kod typu"), q("zad.inw.")));
        hands::ChooseTab(f.pgLimity, f.Page(TLimitLevel::Task).tab);
        TfrmLimityWPF::TPage& tasks = f.Page(TLimitLevel::Task);
        hands::ClickRow(tasks.entities, rowOf(tasks.entities, q("Kod zadania"), q("DR-1")));
        shown[q("Limity WPF DR-1 2012, Plan")] = cell(tasks.limits, q("Rok"), q("2012"), q("Plan"));
        shown[q("Limity WPF DR-1 2012, Po zmianie")] = cell(tasks.limits, q("Rok"), q("2012"), q("Po zmianie"));
        hands::Click(f.btnZamknij);
    });

    const std::vector<Figure> table = figures();
    for (const Figure& fig : table) {
        SCOPED_TRACE(fig.name);
        ASSERT_TRUE(shown.contains(q(fig.name))) << "not read from its window";
        EXPECT_EQ(amountOf(shown.value(q(fig.name))), expected(fig.sql)) << shown.value(q(fig.name)).toStdString();
    }
    // Every figure read has its statement.
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        EXPECT_TRUE(std::any_of(table.begin(), table.end(), [&](const Figure& f) { return q(f.name) == it.key(); })) << it.key().toStdString();
}

}  // namespace
}  // namespace tarvo::multiyear
