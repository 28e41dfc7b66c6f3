// Cross tables of the report engine: totals, several values per column, columns continued on
// further pages with the row titles again, an empty dataset, the font size and number picture by
// expression, and the template's rules for the element.
#include "ReportFixtures.h"

using namespace tarvo;
using namespace tarvo::report;
using namespace tarvo::report::test;

namespace {

// Prints cross tables from small in-memory tables and compares the text of the prepared pages with
// the expected lines. A test fills a table with cells() or makeTable(), binds it to a Report as
// dataset c, loads a template and prepares it. The checks then read pageText(), where a newline
// parts printed lines and a tab parts the cells of one line, or look up a printed item's font.
// Datasets and variables are set before PrepareReport(), and the table must outlive the Report,
// which gets a plain pointer to it. The last test binds no data, because there the loading itself
// must refuse the template.
QString q(const char* t) { return QString::fromUtf8(t); }

// A row lists its values in the order line title, column title, A, B, because makeTable() sets
// fields by position. The caller keeps the returned pointer for as long as a report uses the
// table.
std::unique_ptr<data::MemTable> cells(const std::vector<QVariantList>& rows)
{
    return makeTable(q("c"),
                     {FieldDef::data("WIERSZ", FieldType::String, 40), FieldDef::data("KOL", FieldType::String, 10),
                      FieldDef::data("A", FieldType::Decimal), FieldDef::data("B", FieldType::Decimal)},
                     rows);
}

// The attributes replace %1 and the cell elements %2 in a single arg() call, so a percent sign
// inside the attributes is not taken for the second place. Attribute values are quoted with
// apostrophes, since the field names inside them need double quotes.
QString crossXml(const QString& attrs, const QString& cellsXml = q("<cell value='c.\"A\"'/>"))
{
    return q("<report><page orientation='landscape'/><crosstab dataset='c' row='c.\"WIERSZ\"' column='c.\"KOL\"' rowcaption='Wiersz' %1>"
             "<header height='8'><text width='100' height='6'>Tytuł tabeli</text></header>%2</crosstab></report>")
        .arg(attrs, cellsXml);
}

QStringList allText(const Report& r)
{
    QStringList pages;
    for (int p = 0; p < r.PageCount(); ++p) pages << r.Prepared().pageText(p);
    return pages;
}

// Columns stand in the order in which the rows first name them, so 2012 comes before 2011 until
// sortcolumns is set. The two rows for Dochody in 2012 add up to 10 + 2.5 = 12,50.
TEST(ReportCrossTab, LinesAndColumnsInTheirOrderWithOptionalTotals)
{
    auto d = cells({{q("Dochody"), q("2012"), money("10"), money("1")},
                    {q("Dochody"), q("2011"), money("5"), money("1")},
                    {q("Wydatki"), q("2012"), money("7"), money("1")},
                    {q("Dochody"), q("2012"), money("2.5"), money("1")}});  // meets the first row's cell
    // Wydatki has no value for 2011, and an empty cell leaves no text in the line. Its line
    // therefore reads the same in both column orders, and the swap shows in the other lines. The
    // totals of the columns are 12.5 + 7 = 19,50 and 5,00, which give 24,50 in the corner.
    const struct {
        const char* attrs;
        QStringList lines;
    } cases[] = {
        {"", {q("Tytuł tabeli"), q("Wiersz\t2012\t2011"), q("Dochody\t12,50\t5,00"), q("Wydatki\t7,00")}},
        {"rowtotals='true' columntotals='true'",
         {q("Tytuł tabeli"), q("Wiersz\t2012\t2011\tRazem"), q("Dochody\t12,50\t5,00\t17,50"), q("Wydatki\t7,00\t7,00"),
          q("Razem\t19,50\t5,00\t24,50")}},
        // Sorted columns: the years in order, each cell moved with its column, the totals alike.
        {"sortcolumns='true' rowtotals='true' columntotals='true'",
         {q("Tytuł tabeli"), q("Wiersz\t2011\t2012\tRazem"), q("Dochody\t5,00\t12,50\t17,50"), q("Wydatki\t7,00\t7,00"),
          q("Razem\t5,00\t19,50\t24,50")}},
    };
    for (const auto& c : cases) {
        Report r;
        r.SetDataSet(q("c"), d.get());
        r.LoadFromText(crossXml(q(c.attrs)), q("x.fr3"));
        r.PrepareReport();
        // A wrong page count ends the whole test here, because the next line reads page 0 and
        // needs it to exist.
        ASSERT_EQ(r.PageCount(), 1) << c.attrs;
        EXPECT_EQ(r.Prepared().pageText(0).split(q("\n")), c.lines) << c.attrs;
    }
}

// With two cell elements a column title covers two values, and the totals column is split the same
// way. Each value is summed by itself: 5 + 7 = 12,00 for Plan and 6 + 8 = 14,00 for Wykonanie.
TEST(ReportCrossTab, TwoValuesPerColumnUnderTheirTitles)
{
    auto d = cells({{q("Dochody"), q("2011"), money("5"), money("6")}, {q("Dochody"), q("2012"), money("7"), money("8")}});
    Report r;
    r.SetDataSet(q("c"), d.get());
    r.LoadFromText(crossXml(q("rowtotals='true'"), q("<cell value='c.\"A\"' title='Plan'/><cell value='c.\"B\"' title='Wykonanie'/>")),
                   q("x.fr3"));
    r.PrepareReport();
    const QString text = r.Prepared().pageText(0);
    EXPECT_TRUE(text.contains(q("2011\t2012\tRazem"))) << text.toStdString();
    EXPECT_TRUE(text.contains(q("Plan\tWykonanie\tPlan\tWykonanie\tPlan\tWykonanie"))) << text.toStdString();
    EXPECT_TRUE(text.contains(q("Dochody\t5,00\t6,00\t7,00\t8,00\t12,00\t14,00"))) << text.toStdString();
}

// Thirty columns at eight a page fill three pages and leave six columns for the fourth.
TEST(ReportCrossTab, ThirtyColumnsContinueOnFurtherPagesWithTheRowTitles)
{
    std::vector<QVariantList> rows;
    // Both lines get the same thirty years, 2011 to 2040, so a page holds exactly one caption line
    // and two data lines below any header.
    for (const char* line : {"Dochody ogółem", "Wydatki ogółem"})
        for (int y = 2011; y < 2041; ++y) rows.push_back({q(line), QString::number(y), money("1"), money("0")});
    auto d = cells(rows);
    Report r;
    r.SetDataSet(q("c"), d.get());
    r.LoadFromText(crossXml(q("rowwidth='60' columnwidth='25'")), q("x.fr3"));
    r.PrepareReport();
    // Landscape A4 without 20 mm of margins: (277 - 60) / 25 = 8 columns a page.
    ASSERT_EQ(r.PageCount(), 4);
    QStringList years;
    for (int p = 0; p < r.PageCount(); ++p) {
        const QStringList lines = r.Prepared().pageText(p).split(q("\n"));
        const int header = p == 0 ? 1 : 0;  // the title before the table on its first page only
        ASSERT_EQ(lines.size(), header + 3) << p;
        EXPECT_TRUE(lines[header].startsWith(q("Wiersz\t"))) << p;
        EXPECT_TRUE(lines[header + 1].startsWith(q("Dochody ogółem\t"))) << p;
        EXPECT_TRUE(lines[header + 2].startsWith(q("Wydatki ogółem\t"))) << p;
        // The first part is the caption Wiersz, repeated on each page. Without dropping it the
        // list would hold 34 entries instead of the 30 years.
        years << lines[header].split(q("\t")).mid(1);
    }
    // The count catches a column lost or printed twice where the table breaks; the first and last
    // year show that the order runs on over the pages.
    ASSERT_EQ(years.size(), 30);
    EXPECT_EQ(years.first(), q("2011"));
    EXPECT_EQ(years.last(), q("2040"));
}

// Without rows there are no lines or columns to build, so even the caption line and the requested
// totals are left out. The header band alone still makes one page.
TEST(ReportCrossTab, AnEmptyDatasetPrintsTheHeaderOnly)
{
    auto d = cells({});
    Report r;
    r.SetDataSet(q("c"), d.get());
    r.LoadFromText(crossXml(q("rowtotals='true' columntotals='true'")), q("x.fr3"));
    r.PrepareReport();
    ASSERT_EQ(r.PageCount(), 1);
    EXPECT_EQ(r.Prepared().pageText(0), q("Tytuł tabeli"));
}

TEST(ReportCrossTab, FontSizeAndNumberPictureComeFromExpressions)
{
    auto d = cells({{q("Dochody"), q("2011"), money("1234.56"), money("0")}, {q("Razem"), q("2011"), q("1234.56"), money("0")}});
    for (const bool grosze : {true, false}) {
        Report r;
        r.SetDataSet(q("c"), d.get());
        r.SetVariable(q("grosze"), grosze);
        r.SetVariable(q("rozmiar"), 6);
        // The format attribute stands in double quotes because its expression holds text in
        // apostrophes. It is worked out to a number picture, so 1234.56 prints as 1 234,56 with
        // two decimals or rounded to 1 235 without.
        r.LoadFromText(crossXml(q("fontsize='rozmiar' format=\"IIF(grosze, '### ##0.00', '### ##0')\"")), q("x.fr3"));
        r.PrepareReport();
        const QString text = r.Prepared().pageText(0);
        EXPECT_TRUE(text.contains(grosze ? q("Dochody\t1 234,56") : q("Dochody\t1 235"))) << text.toStdString();
        // This stays false when no item with the text is found, so a missing title fails the check
        // just as a wrong size does. An item holds an index into the fonts of the prepared report,
        // not a font.
        bool sized = false;
        for (const PreparedItem& it : r.Prepared().pages[0].items)
            if (it.text == q("Dochody")) sized = r.Prepared().fonts[size_t(it.font)].pointSizeF() == 6.0;
        EXPECT_TRUE(sized) << grosze;
    }
}

// A list whose titles repeat (the same source under two tasks): the key makes the lines, the
// further title columns and the boldness come from each line's first row.
TEST(ReportCrossTab, AKeyMakesTheLinesWhereTitlesRepeatWithFurtherTitleColumns)
{
    auto d = makeTable(q("c"),
                       {FieldDef::data("KLUCZ", FieldType::String, 10), FieldDef::data("WIERSZ", FieldType::String, 40),
                        FieldDef::data("JB", FieldType::String, 20), FieldDef::data("LIM", FieldType::Decimal),
                        FieldDef::data("KOL", FieldType::String, 10), FieldDef::data("A", FieldType::Decimal),
                        FieldDef::data("B", FieldType::Integer)},
                       {{q("1"), q("Droga"), q("Urząd"), money("350"), q("2012"), money("100"), 1},
                        {q("1a"), q("  Budżet gminy"), q(""), money("0"), q("2012"), money("100"), 0},
                        {q("2"), q("Szkoła"), q("SP 1"), money("20"), q("2012"), money("40"), 1},
                        {q("2a"), q("  Budżet gminy"), q(""), money("0"), q("2012"), money("40"), 0},
                        {q("1"), q("Droga"), q("Urząd"), money("999"), q("2013"), money("50"), 1},  // not the first row
                        {q("1a"), q("  Budżet gminy"), q(""), money("0"), q("2013"), money("50"), 0}});
    // (An empty cell has no text of its own in the page's lines.)
    const struct {
        const char* attrs;
        QStringList lines;
    } cases[] = {
        // Without the key the two sources meet in one line under the first task.
        {"", {q("Wiersz\tJednostka\tLimit\t2012\t2013"), q("Droga\tUrząd\t350\t100\t50"), q("Budżet gminy\t0\t140\t50"),
              q("Szkoła\tSP 1\t20\t40")}},
        {"rowkey='c.\"KLUCZ\"'",
         {q("Wiersz\tJednostka\tLimit\t2012\t2013"), q("Droga\tUrząd\t350\t100\t50"), q("Budżet gminy\t0\t100\t50"),
          q("Szkoła\tSP 1\t20\t40"), q("Budżet gminy\t0\t40")}},
    };
    for (const auto& c : cases) {
        Report r;
        r.SetDataSet(q("c"), d.get());
        // The format here is itself an expression, a text in apostrophes, so the picture must keep
        // its inner quotes. It applies to the further title column Limit as well, which is why 350
        // prints without decimals.
        r.LoadFromText(q("<report><page orientation='landscape'/><crosstab dataset='c' row='c.\"WIERSZ\"' column='c.\"KOL\"'"
                         " rowcaption='Wiersz' rowbold='c.\"B\" = 1' format=\"'### ##0'\" %1>"
                         "<rowfield value='c.\"JB\"' title='Jednostka' width='30'/><rowfield value='c.\"LIM\"' title='Limit' width='20'/>"
                         "<cell value='c.\"A\"'/></crosstab></report>")
                           .arg(q(c.attrs)),
                       q("x.fr3"));
        r.PrepareReport();
        QStringList lines = r.Prepared().pageText(0).split(q("\n"));
        // The source titles start with two spaces of indent, which the expected lines leave out.
        for (QString& l : lines) l = l.trimmed();
        EXPECT_EQ(lines, c.lines) << c.attrs;
        // The task lines are bold, the source lines are not.
        for (const PreparedItem& it : r.Prepared().pages[0].items)
            if (it.text == q("Droga") || it.text.trimmed() == q("Budżet gminy"))
                EXPECT_EQ(r.Prepared().fonts[size_t(it.font)].bold(), it.text == q("Droga")) << c.attrs;
    }
}

// Both tables read the same dataset but different fields, so the printed 5,00 or 6,00 tells which
// one ran. Hiding the second table hides its header band too.
TEST(ReportCrossTab, AVisibilityExpressionChoosesOneOfSeveralTables)
{
    auto d = cells({{q("Dochody"), q("2011"), money("5"), money("6")}});
    for (const bool first : {true, false}) {
        Report r;
        r.SetDataSet(q("c"), d.get());
        r.SetVariable(q("pierwsza"), first);
        r.LoadFromText(q("<report><crosstab dataset='c' row='c.\"WIERSZ\"' column='c.\"KOL\"' rowcaption='Pierwsza' visible='pierwsza'>"
                         "<cell value='c.\"A\"'/></crosstab>"
                         "<crosstab dataset='c' row='c.\"WIERSZ\"' column='c.\"KOL\"' rowcaption='Druga' visible='not pierwsza'>"
                         "<header height='8'><text width='100' height='6'>Nagłówek drugiej</text></header>"
                         "<cell value='c.\"B\"'/></crosstab></report>"),
                       q("x.fr3"));
        r.PrepareReport();
        EXPECT_EQ(r.Prepared().pageText(0).split(q("\n")),
                  first ? QStringList({q("Pierwsza\t2011"), q("Dochody\t5,00")})
                        : QStringList({q("Nagłówek drugiej"), q("Druga\t2011"), q("Dochody\t6,00")}));
    }
}

TEST(ReportCrossTab, TheTemplateRulesOfTheElement)
{
    // The second member is a part of the expected message. No dataset is bound in this test, so
    // the refusal must come from reading the template, before a row is needed.
    const struct {
        const char* xml;
        const char* refusal;
    } cases[] = {
        {"<report><crosstab row='1' column='1'><cell value='1'/></crosstab></report>", "bez atrybutu \"dataset\""},
        {"<report><crosstab dataset='c' column='1'><cell value='1'/></crosstab></report>", "wymaga atrybutów"},
        {"<report><crosstab dataset='c' row='1' column='1'/></report>", "bez elementu <cell>"},
        {"<report><crosstab dataset='c' row='1' column='1'><cell/></crosstab></report>", "<cell> bez atrybutu"},
        {"<report><crosstab dataset='c' row='1' column='1' colour='red'><cell value='1'/></crosstab></report>", "nieznany atrybut"},
        {"<report><crosstab dataset='c' row='1' column='1'><row height='5'/><cell value='1'/></crosstab></report>",
         "nieznany element <row>"},
        {"<report><crosstab dataset='c' row='1' column='1'><rowfield title='x'/><cell value='1'/></crosstab></report>",
         "<rowfield> bez atrybutu"},
        {"<report><crosstab dataset='c' row='1' column='1'><rowfield value='1' colour='red'/><cell value='1'/></crosstab></report>",
         "nieznany atrybut"},
    };
    for (const auto& c : cases) {
        Report r;
        try {
            r.LoadFromText(q(c.xml), q("x.fr3"));
            // Reaching this line means the template was accepted. ADD_FAILURE records that and
            // lets the loop go on, so one run reports all the cases that fail.
            ADD_FAILURE() << c.xml;
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.text().contains(q(c.refusal))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(q("x.fr3"))) << e.text().toStdString();
        }
    }
}

}  // namespace
