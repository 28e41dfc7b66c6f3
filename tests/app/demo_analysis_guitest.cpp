// The analysis windows of the demo as its user walks them from the main window, each figure
// compared with one computed by the test's own statement: the two schools whose tasks share the
// code "SZK" (each its own expected execution, its own heading of the change history), and the
// road line planned in 2025 only (not hidden as zero beside the plan of two years before).

#include "app/DemoCommune.h"

#include "analysis/crosssection/frmStanD.h"
#include "analysis/filter/FilterPanelWidget.h"
#include "analysis/history/frmHistP.h"
#include "platform/data/NumberFormat.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/CollapsibleBand.h"
#include "support/PdfText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::analysis;

namespace {

const QString kSchool1 = QStringLiteral("Działalność Szkoły Podstawowej nr 1");
const QString kSchool2 = QStringLiteral("Działalność Szkoły Podstawowej w Dąbrówce");

QString money(double v) { return data::formatNumber(v, data::kMoneyFormatWhole); }

// The rows of a grid whose fields hold the given texts (blanks around them not counting).
std::vector<int> rowsWith(const data::DataSet& g, const QList<std::pair<const char*, QString>>& values)
{
    std::vector<int> out;
    for (int r = 0; r < g.RecordCount(); ++r) {
        bool all = true;
        for (const auto& [field, value] : values)
            all = all && g.ValueAt(r, g.FieldByName(field).Index()).toString().trimmed() == value;
        if (all) out.push_back(r);
    }
    return out;
}

double columnSum(const data::DataSet& g, const char* field)
{
    double sum = 0;
    for (int r = 0; r < g.RecordCount(); ++r) sum += g.ValueAt(r, g.FieldByName(field).Index()).toDouble();
    return sum;
}

class DemoAnalysis : public DemoCommune {
protected:
    // The cross-section of the current resolution, `act` run in it, the window closed.
    void crossSection(const std::function<void(TfrmStanD&)>& act) { inWindow<TfrmStanD>("MMb_StanD", act); }
    // "Drukuj" of a window with `whilePreviewed` run while its preview stands (the print's data
    // prepared), then the preview's PDF: its text.
    QString print(QWidget* drukuj, const std::function<void()>& whilePreviewed = {})
    {
        bool previewed = false;
        const QString pdf = out.filePath(QStringLiteral("druk%1.pdf").arg(++printed));
        const auto ask = report::ReportPreview::askPdfPath;
        report::ReportPreview::askPdfPath = [&](QWidget*, const QString&) { return pdf; };
        WhenModalReady<report::ReportPreview>([&](report::ReportPreview& p) {
            previewed = true;
            if (whilePreviewed) whilePreviewed();
            p.pdfButton()->click();
            p.reject();
        });
        hands::Click(drukuj);
        report::ReportPreview::askPdfPath = ask;
        EXPECT_TRUE(previewed);
        return PdfText(pdf);
    }

    QTemporaryDir out;
    int printed = 0;
};

}  // namespace

// The budget project of 2027 with the expected execution of 2026 and no unit level: the two
// schools' rows of 801/80101/401 each show their own task's expected execution (the first school's
// is not shown twice), the window's and the print's; the total is the document's, and the column
// adds up to it: a task of 2026 that 2027 does not plan stands in a row of its own.
TEST_F(DemoAnalysis, EachSchoolShowsItsOwnExpectedExecutionAndTheColumnAddsUpToItsTotal)
{
    start();
    current(QStringLiteral("2027"), QStringLiteral("projekt/2027"));
    const QString document = QStringLiteral(
        "SELECT SUM(p.WARTOSC) FROM PB_PWYK_J_POZ p JOIN PB_PWYK_J j ON j.ID_PWYK_J = p.ID_PWYK_J JOIN PB_PWYK d ON d.ID_PWYK = j.ID_PWYK"
        " WHERE d.ROKB = '2026' AND d.STATUS = 1 AND p.PRZEPLYW = 'W' ");
    auto school = [&](const QString& name) {
        return scalar(document + QStringLiteral("AND p.DZIAL = '801' AND p.ROZDZIAL = '80101' AND p.PAR = '401' AND p.PAR4 = '0'"
                                                " AND p.ID_ZADANIA IN (SELECT ID_ZADANIA FROM PB_ZADANIA WHERE KOD_Z = 'SZK' AND NAZWA = :N)"),
                      {{QStringLiteral("N"), name}});
    };
    const double first = school(kSchool1), second = school(kSchool2);
    ASSERT_NE(first, second);
    // The document's positions of a task and paragraph the project plans.
    const double shownTotal = scalar(document + QStringLiteral(
                                                    "AND EXISTS (SELECT 1 FROM PB_BUDZET_O o JOIN PB_UCHWALY_N u ON u.ID_UCHWALY = o.ID_UCHWALY"
                                                    " JOIN PB_BUDZET_O_J oj ON oj.IDSPRAW = o.IDSPRAW JOIN PB_BUDZET_J_POZ q ON q.IDSPRAW = oj.ID_BUD_J"
                                                    " WHERE u.NR_U = 'projekt/2027' AND q.PRZEPLYW = 'W' AND q.DZIAL = p.DZIAL AND q.ROZDZIAL = p.ROZDZIAL"
                                                    " AND q.PAR = p.PAR AND q.PAR4 = p.PAR4 AND q.ID_ZADANIA = p.ID_ZADANIA)"),
                                     {});
    const double documentTotal = scalar(document, {});
    ASSERT_LT(shownTotal, documentTotal);  // the document holds tasks the project has not

    crossSection([&](TfrmStanD& f) {
        ASSERT_TRUE(f.Module().BudgetMode());
        hands::Click(f.Panel->rbFlow[1]);  // "Wydatki"
        hands::TypeIntoList(f.levelCombos[skJB], QStringLiteral("-"));
        hands::Click(f.JvScrollMaxBand3->captionButton());
        hands::Click(f.cbxPrzWyk);
        hands::Click(f.Panel->Button4);
        const data::DataSet& g = f.Module().qryPB;
        for (const auto& [name, expected] : {std::pair{kSchool1, first}, std::pair{kSchool2, second}}) {
            const std::vector<int> rows = rowsWith(g, {{"DZIAL", QStringLiteral("801")}, {"ROZDZIAL", QStringLiteral("80101")},
                                                       {"PAR", QStringLiteral("401")}, {"KOD_Z", QStringLiteral("SZK")}, {"NAZWA_Z", name}});
            ASSERT_EQ(rows.size(), 1u) << name.toStdString();
            EXPECT_DOUBLE_EQ(g.ValueAt(rows[0], g.FieldByName("Pwyk").Index()).toDouble(), expected) << name.toStdString();
        }
        EXPECT_DOUBLE_EQ(columnSum(g, "Pwyk"), documentTotal);
        EXPECT_DOUBLE_EQ(f.Module().Totals.pwyk, documentTotal);
        EXPECT_EQ(f.lblPW->text(), money(documentTotal));

        // The print: each school's master row and the total, as the window shows them.
        const QString text = print(f.sbtnDrukuj, [&] {
            TStanDdruk& d = f.Print().Druk;
            const data::DataSet& master = *d.MasterSource;
            for (const auto& [name, expected] : {std::pair{kSchool1, first}, std::pair{kSchool2, second}}) {
                const std::vector<int> rows = rowsWith(master, {{"DZIAL", QStringLiteral("801")}, {"ROZDZIAL", QStringLiteral("80101")},
                                                                {"PAR", QStringLiteral("401")}, {"KOD_Z", QStringLiteral("SZK")}, {"NAZWA_Z", name}});
                ASSERT_EQ(rows.size(), 1u) << name.toStdString();
                EXPECT_DOUBLE_EQ(d.ExecutionFigure(true, d.LevelCount(), rows[0]).toDouble(), expected) << name.toStdString();
            }
            EXPECT_DOUBLE_EQ(d.ExecutionFigure(true, 0, 0).toDouble(), documentTotal);
        });
        EXPECT_TRUE(text.contains(money(first)) && text.contains(money(second))) << text.toStdString();
        EXPECT_TRUE(text.contains(money(documentTotal))) << text.toStdString();
    });
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// "Ukryj pozycje zerowe" with "Plan na rok 2025": the road line planned in 2025 alone is no zero
// row beside the plan of two years before; the window's total, the column's rows and the print's
// "Razem:" and section group all count it.
TEST_F(DemoAnalysis, ARowOfTwoYearsBeforeAloneIsShownAndCountedByWindowAndPrint)
{
    start();
    current(QStringLiteral("2027"), QStringLiteral("projekt/2027"));
    const QString twoYearsBefore = QStringLiteral(
        "SELECT SUM(p.WARTOSC) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J b ON b.IDSPRAW = p.IDSPRAW"
        " JOIN PB_UCHWALY_N u ON u.ID_UCHWALY = b.ID_UCHWALY WHERE b.ROK = '2025' AND b.STATUS = 9 AND p.PRZEPLYW = 'W'"
        " AND ((u.TYPSPR = 'PB' AND u.PODTYP = 8) OR (u.TYPSPR = 'KP' AND u.PODTYP = 1))");
    const double total = scalar(twoYearsBefore, {});
    const double roads = scalar(twoYearsBefore + QStringLiteral(" AND p.DZIAL = '600'"), {});
    // The line of 2025 alone: planned in neither later year.
    const double alone = scalar(twoYearsBefore + QStringLiteral(" AND p.DZIAL = '600' AND p.ROZDZIAL = '60016' AND p.PAR = '421'"
                                                                " AND NOT EXISTS (SELECT 1 FROM PB_BUDZET_J_POZ x JOIN PB_BUDZET_J y ON y.IDSPRAW = x.IDSPRAW"
                                                                " WHERE y.ROK IN ('2026', '2027') AND x.DZIAL = p.DZIAL AND x.ROZDZIAL = p.ROZDZIAL"
                                                                " AND x.PAR = p.PAR AND x.ID_ZADANIA = p.ID_ZADANIA)"),
                                {});
    ASSERT_GT(alone, 0);

    crossSection([&](TfrmStanD& f) {
        hands::Click(f.Panel->rbFlow[1]);  // "Wydatki"
        hands::Click(f.Panel->JvScrollMaxBand2->captionButton());
        hands::Click(f.chbPoz0);
        hands::Click(f.JvScrollMaxBand3->captionButton());
        hands::Click(f.cbxPlan_2);
        ASSERT_TRUE(f.chbPoz0->isChecked());
        hands::Click(f.Panel->Button4);
        const data::DataSet& g = f.Module().qryPB;
        const std::vector<int> rows = rowsWith(g, {{"DZIAL", QStringLiteral("600")}, {"ROZDZIAL", QStringLiteral("60016")}, {"PAR", QStringLiteral("421")}});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_DOUBLE_EQ(g.ValueAt(rows[0], g.FieldByName("PLANR_2").Index()).toDouble(), alone);
        EXPECT_DOUBLE_EQ(g.ValueAt(rows[0], g.FieldByName("TARVOR").Index()).toDouble(), 0);
        EXPECT_DOUBLE_EQ(columnSum(g, "PLANR_2"), total);
        EXPECT_DOUBLE_EQ(f.Module().Totals.planR_2, total);
        EXPECT_EQ(f.lblPlan_2->text(), money(total));

        const QString text = print(f.sbtnDrukuj, [&] {
            TStanDdruk& d = f.Print().Druk;
            data::DataSet& all = d.LevelRows(0);
            EXPECT_DOUBLE_EQ(all.ValueAt(0, all.FieldByName("PLANR_2").Index()).toDouble(), total);
            data::DataSet& sections = d.LevelRows(1);
            const std::vector<int> road = rowsWith(sections, {{"DZIAL", QStringLiteral("600")}});
            ASSERT_EQ(road.size(), 1u);
            EXPECT_DOUBLE_EQ(sections.ValueAt(road[0], sections.FieldByName("PLANR_2").Index()).toDouble(), roads);
        });
        EXPECT_TRUE(text.contains(QStringLiteral("Razem:"))) << text.toStdString();
        EXPECT_TRUE(text.contains(money(total))) << text.toStdString();
        EXPECT_TRUE(text.contains(money(alone))) << text.toStdString();
    });
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// "Historia zmian" of the change of 2026 printed in the order "Dzi, Rozdzi, Par, Zad, Uchw": the
// two schools' tasks sharing the code "SZK" print under two headings, each with its own name and
// its own positions' sum.
TEST_F(DemoAnalysis, TheChangeHistoryPrintsEachSchoolUnderAHeadingOfItsOwn)
{
    start();
    current(QStringLiteral("2026"), QStringLiteral("XXV/171/2026"));
    // The plans the history reads: adopted under the year's earlier resolutions, or linked to the
    // change's organ version.
    auto school = [&](const QString& name) {
        return scalar(QStringLiteral(
                          "SELECT SUM(p.WARTOSC) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J b ON b.IDSPRAW = p.IDSPRAW"
                          " WHERE p.PRZEPLYW = 'W' AND p.DZIAL = '801' AND p.ROZDZIAL = '80101' AND p.PAR = '401'"
                          " AND p.ID_ZADANIA IN (SELECT ID_ZADANIA FROM PB_ZADANIA WHERE KOD_Z = 'SZK' AND NAZWA = :N)"
                          " AND (b.IDSPRAW IN (SELECT b2.IDSPRAW FROM PB_BUDZET_J b2 JOIN PB_UCHWALY_N u2 ON u2.ID_UCHWALY = b2.ID_UCHWALY"
                          " JOIN PB_UCHWALY_N c ON c.NR_U = 'XXV/171/2026' WHERE b2.STATUS = 9 AND u2.ROKB = c.ROKB"
                          " AND u2.ID_UCHWALY <> c.ID_UCHWALY AND (u2.DATA_U < c.DATA_U OR (u2.DATA_U = c.DATA_U AND u2.KOLEJ_U < c.KOLEJ_U)))"
                          " OR b.IDSPRAW IN (SELECT oj.ID_BUD_J FROM PB_BUDZET_O_J oj JOIN PB_BUDZET_O o ON o.IDSPRAW = oj.IDSPRAW"
                          " JOIN PB_UCHWALY_N c ON c.ID_UCHWALY = o.ID_UCHWALY WHERE c.NR_U = 'XXV/171/2026'))"),
                      {{QStringLiteral("N"), name}});
    };
    const double first = school(kSchool1), second = school(kSchool2);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);

    bool shown = false;
    WhenModalReady<TfrmHistP>([&](TfrmHistP& f) {
        shown = true;
        hands::Activate(f);
        hands::Click(f.Panel->rbFlow[1]);  // "Wydatki"
        hands::Click(f.rbDziFirst);
        hands::Click(f.levels[size_t(hlGrPar)]);  // no paragraph groups
        ASSERT_FALSE(f.levels[size_t(hlGrPar)]->isChecked());
        hands::Click(f.Panel->Button4);
        const QString text = print(f.sbtnDrukuj);
        // Each heading of a task, simplified, with the figure it prints.
        QStringList headings;
        for (const QString& line : text.split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral("Zadanie SZK"))) headings << line.simplified();
        for (const auto& [name, expected] : {std::pair{kSchool1, first}, std::pair{kSchool2, second}}) {
            const QString heading = QStringLiteral("Zadanie SZK %1 %2").arg(name, money(expected));
            EXPECT_TRUE(headings.contains(heading)) << heading.toStdString() << "\n" << headings.join(QLatin1Char('\n')).toStdString();
        }
        hands::Click(f.btnZamknij);
    });
    form->ItemClick(QStringLiteral("MMb_HistP"));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

namespace {

// Steps a closed list with the Down key until its item names `name` (the name an item carries
// beside its code).
void stepToTask(QComboBox* list, const QString& name)
{
    list->setFocus();
    for (int i = 0; i <= list->count() && list->currentData(Qt::UserRole + 1).toString() != name; ++i) QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->currentData(Qt::UserRole + 1).toString(), name);
}

}  // namespace

// The change history of 2026 with the second school's task chosen under "Zadanie": only its task's
// rows are listed and "RAZEM:" is its own positions' sum, not that of both tasks sharing "SZK"; of
// the two schools chosen, "Usuń" takes away the one whose row is selected.
TEST_F(DemoAnalysis, TheChangeHistoryOfOneSchoolsTaskCountsThatTaskAlone)
{
    start();
    current(QStringLiteral("2026"), QStringLiteral("XXV/171/2026"));
    // A school's expenditure under the change: the earlier adopted plans and the plans linked to it.
    const auto school = [&](const QString& name) {
        return scalar(QStringLiteral(
                          "SELECT SUM(p.WARTOSC) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J b ON b.IDSPRAW = p.IDSPRAW"
                          " WHERE p.PRZEPLYW = 'W'"
                          " AND p.ID_ZADANIA IN (SELECT ID_ZADANIA FROM PB_ZADANIA WHERE KOD_Z = 'SZK' AND NAZWA = :N)"
                          " AND (b.IDSPRAW IN (SELECT b2.IDSPRAW FROM PB_BUDZET_J b2 JOIN PB_UCHWALY_N u2 ON u2.ID_UCHWALY = b2.ID_UCHWALY"
                          " JOIN PB_UCHWALY_N c ON c.NR_U = 'XXV/171/2026' WHERE b2.STATUS = 9 AND u2.ROKB = c.ROKB"
                          " AND u2.ID_UCHWALY <> c.ID_UCHWALY AND (u2.DATA_U < c.DATA_U OR (u2.DATA_U = c.DATA_U AND u2.KOLEJ_U < c.KOLEJ_U)))"
                          " OR b.IDSPRAW IN (SELECT oj.ID_BUD_J FROM PB_BUDZET_O_J oj JOIN PB_BUDZET_O o ON o.IDSPRAW = oj.IDSPRAW"
                          " JOIN PB_UCHWALY_N c ON c.ID_UCHWALY = o.ID_UCHWALY WHERE c.NR_U = 'XXV/171/2026'))"),
                      {{QStringLiteral("N"), name}});
    };
    const double own = school(kSchool2);
    ASSERT_GT(own, 0);
    const double first = school(kSchool1);
    ASSERT_GT(first, 0);

    bool shown = false;
    WhenModalReady<TfrmHistP>([&](TfrmHistP& f) {
        shown = true;
        hands::Activate(f);
        hands::Click(f.Panel->rbFlow[1]);  // "Wydatki"
        hands::Click(f.Panel->JvScrollMaxBand1->captionButton());
        hands::ChooseTab(f.Panel->PageControl2, 4);  // "Zadanie"
        hands::TypeIntoList(f.Panel->choosers[clZadanie], QStringLiteral("SZK"));
        stepToTask(f.Panel->choosers[clZadanie], kSchool2);
        hands::Press(f, Qt::Key_Return);
        ASSERT_EQ(f.Panel->grids[clZadanie]->rowCount(), 1);
        EXPECT_EQ(f.Panel->grids[clZadanie]->item(0, 1)->text(), kSchool2);
        hands::Click(f.Panel->Button4);
        const data::DataSet& g = f.Module().qryHistP;
        ASSERT_GT(g.RecordCount(), 0);
        for (int r = 0; r < g.RecordCount(); ++r)
            EXPECT_EQ(g.ValueAt(r, g.FieldByName("NAZWA_Z").Index()).toString().trimmed(), kSchool2) << r;
        EXPECT_EQ(f.lblSPlan->text(), money(own));

        // The first school's task chosen beside it, then the second's removed from the list: the
        // first school's alone remains.
        hands::Activate(f);
        hands::TypeIntoList(f.Panel->choosers[clZadanie], QStringLiteral("SZK"));
        stepToTask(f.Panel->choosers[clZadanie], kSchool1);
        hands::Press(f, Qt::Key_Return);
        QTableWidget* chosen = f.Panel->grids[clZadanie];
        ASSERT_EQ(chosen->rowCount(), 2);
        for (int r = 0; r < chosen->rowCount(); ++r)
            if (chosen->item(r, 1)->text() == kSchool2) hands::ClickRow(chosen, r);
        hands::Click(f.Panel->removers[clZadanie]);
        ASSERT_EQ(chosen->rowCount(), 1);
        EXPECT_EQ(chosen->item(0, 1)->text(), kSchool1);
        hands::Click(f.Panel->Button4);
        EXPECT_EQ(f.lblSPlan->text(), money(first));
        hands::Click(f.btnZamknij);
    });
    form->ItemClick(QStringLiteral("MMb_HistP"));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// The cross-section of the change of 2026 with the second school's task chosen in the task lookup:
// the rows are that task's and the plan, increase and decrease totals count its positions alone.
TEST_F(DemoAnalysis, TheCrossSectionOfOneSchoolsTaskTotalsThatTaskAlone)
{
    start();
    current(QStringLiteral("2026"), QStringLiteral("XXV/171/2026"));
    const QString task = QStringLiteral(" AND p.PRZEPLYW = 'W' AND p.ID_ZADANIA IN (SELECT ID_ZADANIA FROM PB_ZADANIA WHERE KOD_Z = 'SZK' AND NAZWA = :N)");
    const QVariantMap name{{QStringLiteral("N"), kSchool2}};
    const double before = scalar(QStringLiteral(
                                     "SELECT SUM(p.WARTOSC) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J b ON b.IDSPRAW = p.IDSPRAW"
                                     " WHERE b.IDSPRAW IN (SELECT b2.IDSPRAW FROM PB_BUDZET_J b2 JOIN PB_UCHWALY_N u2 ON u2.ID_UCHWALY = b2.ID_UCHWALY"
                                     " JOIN PB_UCHWALY_N c ON c.NR_U = 'XXV/171/2026' WHERE b2.STATUS = 9 AND u2.ROKB = c.ROKB"
                                     " AND u2.ID_UCHWALY <> c.ID_UCHWALY AND (u2.DATA_U < c.DATA_U OR (u2.DATA_U = c.DATA_U AND u2.KOLEJ_U < c.KOLEJ_U)))")
                                     + task,
                                 name);
    // The change's own positions, summed per row of the grid (paragraph and unit under the task).
    const QString changes = QStringLiteral(
                                "SELECT SUM(p.WARTOSC) AS S FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J b ON b.IDSPRAW = p.IDSPRAW"
                                " JOIN PB_UCHWALY_N c ON c.NR_U = 'XXV/171/2026' AND c.ID_UCHWALY = b.ID_UCHWALY"
                                " WHERE b.IDSPRAW IN (SELECT oj.ID_BUD_J FROM PB_BUDZET_O_J oj JOIN PB_BUDZET_O o ON o.IDSPRAW = oj.IDSPRAW"
                                " WHERE o.ID_UCHWALY = c.ID_UCHWALY AND o.STATUS = 9)")
                            + task + QStringLiteral(" GROUP BY p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4, b.ID_JB");
    const double increase = scalar(QStringLiteral("SELECT COALESCE(SUM(S), 0) FROM (") + changes + QStringLiteral(") WHERE S > 0"), name);
    const double decrease = scalar(QStringLiteral("SELECT COALESCE(-SUM(S), 0) FROM (") + changes + QStringLiteral(") WHERE S < 0"), name);
    ASSERT_GT(before, 0);

    crossSection([&](TfrmStanD& f) {
        ASSERT_FALSE(f.Module().BudgetMode());
        hands::Click(f.Panel->rbFlow[1]);  // "Wydatki"
        hands::TypeIntoList(f.lookups[clZadanie], QStringLiteral("SZK"));
        stepToTask(f.lookups[clZadanie], kSchool2);
        hands::Click(f.Panel->Button4);
        const data::DataSet& g = f.Module().qryKP;
        ASSERT_GT(g.RecordCount(), 0);
        for (int r = 0; r < g.RecordCount(); ++r)
            EXPECT_EQ(g.ValueAt(r, g.FieldByName("NAZWA_Z").Index()).toString().trimmed(), kSchool2) << r;
        EXPECT_DOUBLE_EQ(columnSum(g, "WPLAN"), before);
        EXPECT_EQ(f.lblSPlan->text(), money(before));
        EXPECT_EQ(f.lblSZwiekszenie->text(), money(increase));
        EXPECT_EQ(f.lblSZmniejszenie->text(), money(decrease));
        EXPECT_EQ(f.lblSPlanPo->text(), money(before + increase - decrease));
    });
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// The project of 2027 with both execution columns of 2026 and the plan columns unticked: each
// total is the latest document's under the flow (rows of paragraphs and tasks 2027 does not plan
// among them), expenditure and income, and the print's unit group is the unit's part of it.
TEST_F(DemoAnalysis, TheExecutionTotalsAreTheDocumentsWhateverThePlanHolds)
{
    start();
    current(QStringLiteral("2027"), QStringLiteral("projekt/2027"));
    const QString latest = QStringLiteral("(SELECT FIRST 1 ID_PWYK FROM PB_PWYK WHERE ROKB = '2026' AND STATUS = 1 ORDER BY DATA_PWYK DESC)");
    auto documentSum = [&](const char* flow, const QString& unit = {}) {
        return scalar(QStringLiteral("SELECT COALESCE(SUM(p.WARTOSC), 0) FROM PB_PWYK_J_POZ p JOIN PB_PWYK_J j ON j.ID_PWYK_J = p.ID_PWYK_J"
                                     " JOIN PB_S_JB s ON s.ID_JB = j.ID_JB WHERE j.ID_PWYK = ") + latest +
                          QStringLiteral(" AND p.PRZEPLYW = :F") + (unit.isEmpty() ? QString() : QStringLiteral(" AND s.KOD_JB = :U")),
                      {{QStringLiteral("F"), QLatin1String(flow)}, {QStringLiteral("U"), unit}});
    };
    crossSection([&](TfrmStanD& f) {
        hands::Click(f.JvScrollMaxBand3->captionButton());
        hands::Click(f.cbxPrzWyk);
        hands::Click(f.cbxWyk);
        for (const auto& [button, flow] : {std::pair{1, "W"}, std::pair{0, "D"}}) {
            SCOPED_TRACE(flow);
            hands::Click(f.Panel->rbFlow[size_t(button)]);
            hands::Click(f.Panel->Button4);
            const double total = documentSum(flow);
            ASSERT_GT(total, 0);
            EXPECT_EQ(f.lblPW->text(), money(total));
            EXPECT_EQ(f.lblWyk->text(), money(total));
            EXPECT_DOUBLE_EQ(columnSum(f.Module().qryPB, "Pwyk"), total);
        }
        // Expenditure by unit first: the print's group of UG is UG's part of the document.
        hands::Click(f.Panel->rbFlow[1]);
        for (QComboBox* c : f.levelCombos) hands::TypeIntoList(c, QStringLiteral("-"));
        hands::TypeIntoList(f.levelCombos[skJB], QStringLiteral("1"));
        hands::TypeIntoList(f.levelCombos[skDzial], QStringLiteral("2"));
        hands::Click(f.Panel->Button4);
        const QString text = print(f.sbtnDrukuj);
        QString ug;
        for (const QString& line : text.split(QLatin1Char('\n')))
            if (line.simplified().startsWith(QStringLiteral("Jedn. budżet. UG"))) ug = line.simplified();
        EXPECT_TRUE(ug.contains(money(documentSum("W", QStringLiteral("UG"))))) << ug.toStdString() << "\n" << text.toStdString();
    });
}
