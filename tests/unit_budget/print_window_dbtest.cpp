// The unit budget print window's logic on the print seed: finding the version, the header rows,
// the shipped report list and templates, and prints to PDF read back as text.
#include "PrintFixture.h"
#include "support/TestDatabase.h"

#include "unit_budget/BudzetJdrukLogic.h"

#include "platform/report/Report.h"
#include "platform/ui/DialogService.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarvo::test {
namespace {

using unit_budget::TBudzetJdrukEnv;
using unit_budget::TBudzetJdrukLogic;

// Runs the pdftotext program, which must be on the search path, and returns what it writes to
// standard output ("-" as the target). The -layout switch keeps a caption and its amount on one
// line, as the patterns in the totals test need. The wait ends after 30 seconds; if the program
// cannot start, the result is an empty string.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Adds recorded dialogs to the print seed, so a test can show that a warning came up, or that none
// did. The scope is declared after the service whose address it takes and is therefore destroyed
// first.
class PrintWindowDb : public PrintDbFixture {
protected:
    TBudzetJdrukEnv env(int uchwala) { return printEnv(uchwala); }
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped{&dialogs};
};

TEST_F(PrintWindowDb, VersionZeroTakesTheLatestAdoptedVersionBeforeTheResolution)
{
    TBudzetJdrukLogic w(env(plan.correction), 0, plan.unitPlan);
    ASSERT_TRUE(w.Open());
    // Version id 0 asks the logic to find the version itself. The environment is that of the
    // correction, yet the adopted budget's version is taken, not the correction's own.
    EXPECT_EQ(w.IdSpraw, budgetAdopted);
    EXPECT_TRUE(dialogs.shown().empty());
}

// A second adopted resolution is added on the budget's own date, so the date alone cannot decide
// and the order within the day has to: kolejU 2 must win.
TEST_F(PrintWindowDb, VersionZeroTakesTheHighestOrderOfTheLatestDate)
{
    db::Connection& c = seed();
    ResolutionSpec r;
    r.rokb = QStringLiteral("2011");
    r.status = 9;
    r.typspr = QStringLiteral("KP");
    r.podtyp = 2;
    r.dataU = QDate(2011, 1, 20);  // the budget's day, later in the day's order
    r.kolejU = 2;
    r.nr = QStringLiteral("III/2/2011");
    const int sameDay = AddResolution(c, r);
    PlanVersionSpec v;
    v.idJb = plan.unitPlan;
    v.rok = QStringLiteral("2011");
    v.status = 9;
    v.idUchwaly = sameDay;
    const int sameDayVersion = AddPlanVersion(c, v);
    // Committed before the window logic opens, so that the new resolution and version are there
    // for its queries.
    c.commit();
    TBudzetJdrukLogic w(env(plan.correction), 0, plan.unitPlan);
    ASSERT_TRUE(w.Open());
    EXPECT_EQ(w.IdSpraw, sameDayVersion);
    // Guards the comparison above: it would prove nothing if the new version and the budget's had
    // the same id.
    EXPECT_NE(w.IdSpraw, budgetAdopted);
}

TEST_F(PrintWindowDb, NothingToPrintWarnsAndDoesNotOpen)
{
    const TBudzetJdrukEnv e = env(plan.correction);
    // Two ways to have nothing: no unit at all, and a unit for which no version can be found. Both
    // end in the same single warning and a false from Open.
    for (int unit : {0, plan.unitEmpty}) {
        // The service is shared by both passes; without clearing it the second pass would count
        // two messages.
        dialogs.clear();
        TBudzetJdrukLogic w(e, 0, unit);
        EXPECT_FALSE(w.Open());
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].kind, ui::DialogKind::Warning);
        EXPECT_EQ(dialogs.shown()[0].text, " Nie ma nic do drukowania !!! ");
    }
}

TEST_F(PrintWindowDb, OpeningFillsHeaderReportListAndKind)
{
    TBudzetJdrukLogic w(env(plan.budget), budgetAdopted, plan.unitPlan);
    ASSERT_TRUE(w.Open());
    EXPECT_EQ(w.memNag.RecordCount(), 14);
    const QString nag0 = w.memNag.FieldByName("Nag0").AsString();
    // Only the start and the end are compared, so the resolution's number between them may change
    // with the seed while the wording and the date stay fixed.
    EXPECT_TRUE(nag0.startsWith("Załącznik nr _ \ndo uchwały nr ")) << nag0.toStdString();
    EXPECT_TRUE(nag0.endsWith("\nz dnia 20.01.2011")) << nag0.toStdString();
    EXPECT_EQ(w.ReportList.footVariants.size(), 2);
    // Each of the eight kinds needs at least one report in the shipped list, or choosing that kind
    // would leave nothing to print.
    for (int kind = 0; kind < 8; ++kind) EXPECT_FALSE(w.ReportList.Kind(kind).empty()) << kind;
    // A project: "Wszystkie " and disabled.
    EXPECT_EQ(w.view.pokazPozycje, 1);
    EXPECT_FALSE(w.view.pokazPozycjeEnabled);
    EXPECT_EQ(w.Variables().value("TylkoZmiany"), QVariant(true));
    w.ChooseKind(1);
    EXPECT_EQ(w.Przeplyw, "W");
    // The flows are held by the window logic and by its module, and choosing a kind must change
    // both, or the data read would not match the kind shown.
    EXPECT_EQ(w.Module().Przeplyw(), "W");
}

TEST_F(PrintWindowDb, KindsToPdfTotalsEqualTheSums)
{
    for (int uchwala : {plan.budget, plan.correction}) {
        // Each resolution is printed with its own version, so every kind runs once for the budget
        // and once for the correction, and the golden names differ by typSpr.
        const int version = uchwala == plan.budget ? budgetAdopted : plan.correctionV1;
        TBudzetJdrukLogic w(env(uchwala), version, plan.unitPlan);
        ASSERT_TRUE(w.Open());
        for (int kind : {2, 4, 5, 6}) {
            // The task and flow kinds render their templates from the datasets they bind.
            SCOPED_TRACE(QStringLiteral("%1 kind %2").arg(w.sql.typSpr).arg(kind).toStdString());
            w.ChooseKind(kind);
            report::Report r;
            ASSERT_TRUE(w.Print(r));
            // typSpr is trimmed because padding from the database would otherwise end up in the
            // file name.
            const QString pdf = buildDir() + QStringLiteral("/unit_print_%1_%2.pdf").arg(w.sql.typSpr.trimmed()).arg(kind);
            r.ExportPdf(pdf);
            EXPECT_GE(r.PageCount(), 1);
            CompareGolden(QStringLiteral("unit_print_%1_%2").arg(w.sql.typSpr.trimmed()).arg(kind), pdfText(pdf));
        }
        // For these kinds the golden text is not the only check: the printed totals are also
        // recomputed from the rows, so a wrong sum is caught even if it was accepted into the
        // golden file.
        for (int kind : {0, 1, 3, 7}) {
            SCOPED_TRACE(QStringLiteral("%1 kind %2").arg(w.sql.typSpr).arg(kind).toStdString());
            w.ChooseKind(kind);
            w.controls.pages = {true, 2, 0, 2};
            report::Report r;
            ASSERT_TRUE(w.Print(r));
            const QString pdf = buildDir() + QStringLiteral("/unit_print_%1_%2.pdf").arg(w.sql.typSpr.trimmed()).arg(kind);
            r.ExportPdf(pdf);
            const QString text = pdfText(pdf);
            CompareGolden(QStringLiteral("unit_print_%1_%2").arg(w.sql.typSpr.trimmed()).arg(kind), text);
            // Totals of the rows the print read, by flow and section, stand in the text.
            data::DataSet& bo = w.Module().qryBO;
            QMap<QString, double> sums;
            double total = 0;
            for (bo.First(); !bo.Eof(); bo.Next()) {
                const double v = bo.FieldByName("WARTOSC").AsFloat();
                sums["Przepływ " + bo.FieldByName("PRZEPLYW").AsString()] += v;
                // The flow stands in front of the section to keep equal sections of two flows
                // apart: section 801 under W is summed as "W|Dział 801", separately from the one
                // under D.
                sums[bo.FieldByName("PRZEPLYW").AsString() + "|Dział " + bo.FieldByName("DZIAL").AsString()] += v;
                total += v;
            }
            for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
                // section('|', -1) drops the flow again, since the print shows just "Dział 801"; a
                // key without the bar stays whole. The line end after the amount matters: without
                // it a sum of 12 would also be found in 125.
                const QRegularExpression line(QRegularExpression::escape(it.key().section('|', -1)) + QStringLiteral("\\s+") +
                                              QRegularExpression::escape(WholeUnits(it.value())) + QStringLiteral("\\n"));
                EXPECT_TRUE(text.contains(line)) << it.key().toStdString() << " " << text.toStdString();
            }
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Razem\\s+") + QRegularExpression::escape(WholeUnits(total)))))
                << text.toStdString();
            // The page settings made before the print must show as page and page count, such as "1
            // / 3", at the end of a line.
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\s1\\s*/\\s*\\d+\\n")))) << text.toStdString();
        }
    }
}

TEST_F(PrintWindowDb, MissingTemplateNamesTheFileAndPrintsNothing)
{
    TBudzetJdrukEnv e = env(plan.budget);
    TBudzetJdrukLogic w(e, budgetAdopted, plan.unitPlan);
    ASSERT_TRUE(w.Open());
    w.ChooseKind(1);
    // Removed only after Open and ChooseKind have succeeded, so it is Print that has to notice the
    // absent file. The report must then stay empty, leaving no half-built pages to show or export.
    QFile::remove(e.frmPath + "BJ_Klas.fr3");
    report::Report r;
    EXPECT_FALSE(w.Print(r));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, ui::DialogKind::Error);
    EXPECT_TRUE(dialogs.shown()[0].text.contains("BJ_Klas.fr3"));
    EXPECT_TRUE(r.IsEmpty());
}

// The designer needs both flags together, and the clicks as well. The four cases cover each
// combination, and only the last one opens it.
TEST_F(PrintWindowDb, DesignerOnlyInServiceModeWithTheOperatorsRight)
{
    struct Case {
        bool service, right, opens;
    } cases[] = {{false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    for (const auto& c : cases) {
        TBudzetJdrukEnv e = env(plan.budget);
        e.serviceMode = c.service;
        e.operatorsRight = c.right;
        TBudzetJdrukLogic w(e, budgetAdopted, plan.unitPlan);
        ASSERT_TRUE(w.Open());
        // Four double clicks on the picture arm the designer for the next print.
        for (int i = 0; i < 4; ++i) w.PictureDoubleClicked();
        report::Report r;
        bool designer = false;
        ASSERT_TRUE(w.Print(r, &designer));
        EXPECT_EQ(designer, c.opens);
        // The second print comes without new clicks and must report false even in the last case:
        // the request is used up by one print.
        ASSERT_TRUE(w.Print(r, &designer));
        EXPECT_FALSE(designer);
        // The extra level item depends on service mode alone, not on the operator's right: 10
        // items with it, 9 without.
        EXPECT_EQ(w.LevelItems().size(), c.service ? 10 : 9);
    }
}

}  // namespace
}  // namespace tarvo::test
