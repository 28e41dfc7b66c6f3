// The forecast print: its report tables and variables from a version in memory, the shipped
// template and the built-in layout (the same pages), a template the loader refuses, and a
// 30-year horizon whose columns continue over further pages.

#include "multiyear/forecast/ForecastReport.h"
#include "platform/report/ReportError.h"
#include "support/ForecastItems.h"
#include "support/PdfText.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarvo::multiyear {
namespace {

QString q(const char* t) { return QString::fromUtf8(t); }

// The version printed by these tests, from 2011 to `last`, with the same figures on every run so
// that the golden texts hold. Codes are cut to a letter and a dot, "A110" becoming "A.".
TForecastModel forecast(int last)
{
    std::vector<TWpfItem> items = test::ForecastItemsAs<TWpfItem>();
    for (TWpfItem& it : items) {
        it.kod = it.id.left(1) + QLatin1Char('.');
        it.nazwa = q("Pozycja ") + it.id + (it.id == q("A100") ? q(", z tego:") : QString());
        // The whole `||` expression is the condition: 1 for the A items and P100, 0 for the
        // others. This choice yields the five printed items counted in the first test.
        it.drukowanie = it.id.startsWith(QLatin1Char('A')) || it.id == q("P100") ? 1 : 0;
    }
    TForecastModel m(items, 2011, last);
    for (int y = 2011; y <= last; ++y) {
        // Raw numbers with four decimal places: 10000.0000 in 2011, then 123.4567 more each year,
        // so 10123.4567 in 2012. Neighbouring year columns therefore never print the same amount
        // for A110.
        m.TypeAmount(q("A110"), y, tarvo::Decimal(100000000 + 1234567 * (y - 2011), 4));
        m.TypeAmount(q("A130"), y, tarvo::Decimal(25000000, 4));
    }
    m.TypeStartingValue(srA110, 2010, tarvo::Decimal(90000000, 4));
    m.TypeDebt(tarvo::Decimal(123456789, 4));
    return m;
}

QString sourceGolden(const char* name) { return test::sourceDir() + q("/tests/multiyear/forecast/golden/") + q(name); }

// Exports the report and reads the text back from the PDF. Callers that need a layout call Load
// first; using the same name again writes to the same path.
QString pdfOf(TWpfReport& r, const QTemporaryDir& dir, const char* name)
{
    const QString pdf = dir.filePath(q(name));
    r.Report().ExportPdf(pdf);
    return test::PdfText(pdf);
}

TEST(WpfReport, TablesAndVariablesFollowTheOptions)
{
    const TForecastModel m = forecast(2014);
    const struct {
        bool szacowane;
        // Six control rows, or with `szacowane` one for each row and year: 6 * 4 = 24. The counts
        // are read without any Load, so the constructor alone fills the tables.
        int controlRows;
    } cases[] = {{false, 6}, {true, 6 * 4}};
    for (const auto& c : cases) {
        TWpfPrintOptions o;
        o.szacowane = c.szacowane;
        TWpfReport r(m, o);
        EXPECT_EQ(r.memRapWKontr.RecordCount(), c.controlRows);
        EXPECT_EQ(r.memRapWPocz.RecordCount(), 5 * 3);
        // A100, A110, A120, A130 and P100, four years each.
        EXPECT_EQ(r.memRapProg.RecordCount(), 5 * 4);
    }
}

TEST(WpfReport, TheShippedTemplateAndTheBuiltInLayoutPrintTheSamePages)
{
    if (QStandardPaths::findExecutable(q("pdftotext")).isEmpty()) GTEST_SKIP() << "pdftotext is missing";
    const TForecastModel m = forecast(2014);
    QTemporaryDir dir;
    // A fixed date, the same for both layouts, keeps the golden texts independent of the day the
    // test runs.
    TWpfReport shipped(m, {}, QDate(2011, 5, 1));
    shipped.Load(test::sourceDir() + q("/reports"));
    EXPECT_FALSE(shipped.BuiltIn());
    const QString fromFile = pdfOf(shipped, dir, "wpf.pdf");
    test::ExpectGoldenText(sourceGolden("wpf.txt"), fromFile);

    TWpfReport builtIn(m, {}, QDate(2011, 5, 1));
    builtIn.Load(dir.path());  // a report folder without the template
    EXPECT_TRUE(builtIn.BuiltIn());
    test::ExpectGoldenText(sourceGolden("wpf_builtin.txt"), pdfOf(builtIn, dir, "wpf_builtin.pdf"));
    // Beyond matching its own golden file, the built-in text must equal the shipped template's, so
    // a change to one layout has to be made in the other as well.
    EXPECT_EQ(pdfOf(builtIn, dir, "wpf_builtin.pdf"), fromFile);
}

TEST(WpfReport, ThirtyYearsContinueOverFurtherPages)
{
    if (QStandardPaths::findExecutable(q("pdftotext")).isEmpty()) GTEST_SKIP() << "pdftotext is missing";
    const TForecastModel m = forecast(2040);
    QTemporaryDir dir;
    TWpfPrintOptions o;
    o.grosze = false;
    o.rozmiar = 6;
    TWpfReport r(m, o, QDate(2011, 5, 1));
    // The folder is empty, so the built-in layout is what gets tested on the 30 years from 2011 to
    // 2040.
    r.Load(dir.path());
    const QString text = pdfOf(r, dir, "wpf_30.pdf");
    EXPECT_GT(r.Report().PageCount(), 3);
    test::ExpectGoldenText(sourceGolden("wpf_30.txt"), text);
}

TEST(WpfReport, ATemplateTheLoaderRefusesIsShownNotReplaced)
{
    const TForecastModel m = forecast(2012);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(q("wpf"));
    QFile f(dir.filePath(q("wpf/wpf.FR3")));  // names are matched without regard to case
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<report><crosstab dataset='frxPrognoza'/></report>");
    // Closed before Load, so the buffered text is on disk when the loader reads it.
    f.close();
    // Declared outside the try block, so its state can still be checked after the exception.
    TWpfReport r(m, {});
    try {
        r.Load(dir.path());
        ADD_FAILURE() << "the broken template was taken";
    } catch (const report::ReportError& e) {
        EXPECT_TRUE(e.text().contains(q("wpf.FR3"))) << e.text().toStdString();
    }
    // A missing template leads to the built-in layout, but a broken one must not: the error
    // reaches the caller, and no fallback hides it.
    EXPECT_FALSE(r.BuiltIn());
}

}  // namespace
}  // namespace tarvo::multiyear
