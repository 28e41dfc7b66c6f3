// Sample templates over small datasets rendered to PDF, compared as pdftotext text with the
// golden files (TARVO_UPDATE_GOLDEN=1 rewrites them after a deliberate change).
#include "ReportFixtures.h"
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tarvo;
using namespace tarvo::report;
using namespace tarvo::report::test;

namespace {

// Six budget rows sorted by DZIAL and then ROZDZIAL, so the rows of one group stand next to each
// other. DZIAL 600 has two chapters and three rows (1 200.50 + 300 + 15 000 = 16 500.50), 700 has
// one chapter with two rows, and 801 a single row. Tests below hard-code these sums, so a changed
// amount must be carried into them and into the golden files.
std::unique_ptr<data::MemTable> planPositions()
{
    return makeTable(QStringLiteral("qryBO"),
                     {FieldDef::data("DZIAL", FieldType::String, 3), FieldDef::data("ROZDZIAL", FieldType::String, 5),
                      FieldDef::data("PAR", FieldType::String, 4), FieldDef::data("NAZWA", FieldType::String, 60),
                      FieldDef::data("WARTOSC", FieldType::Decimal)},
                     {{"600", "60014", "0690", "Wpływy z różnych opłat", money("1200.50")},
                      {"600", "60014", "0970", "Wpływy z różnych dochodów", money("300")},
                      {"600", "60016", "0750", "Dochody z najmu", money("15000")},
                      {"700", "70005", "0470", "Wpływy z opłat za trwały zarząd", money("2500.25")},
                      {"700", "70005", "0550", "Wpływy z opłat z tytułu użytkowania", money("1000000")},
                      {"801", "80101", "0830", "Wpływy z usług", money("99.99")}});
}

// The report of the groups sample with its function and variables supplied as a window would.
void setUpGroups(Report& r, data::DataSet& ds)
{
    // ASSERT_TRUE needs a function returning void, so the report is filled through a reference
    // instead of being returned. A failed assertion leaves this helper, not the test that called
    // it.
    ASSERT_TRUE(r.LoadFromFile(templatePath(QStringLiteral("groups.fr3"))));
    // The report is handed a plain pointer and the caller keeps the table. The tests declare the
    // table before the report, so it is destroyed after it.
    r.SetDataSet(QStringLiteral("qryBO"), &ds);
    // Registered by name alone, so its calls are answered by OnUserFunction below. The handler
    // compares against the upper-case spelling although the name is registered here in mixed case.
    r.AddFunction(QStringLiteral("A_DateToStr"));
    r.OnUserFunction = [](const QString& name, const QVariantList& args) -> QVariant {
        if (name == QLatin1String("A_DATETOSTR")) return args.value(0).toDate().toString(QStringLiteral("d.M.yyyy 'r.'"));
        return {};
    };
    // Returns true just for the two names it fills. For another name it leaves value untouched and
    // returns false.
    r.OnGetValue = [](const QString& name, QVariant& value) {
        if (name == QLatin1String("Przeplyw")) value = QStringLiteral("D");
        else if (name == QLatin1String("DataStanu")) value = QDate(2011, 3, 5);
        else return false;
        return true;
    };
    // Supplied in mixed case, while the test looks for URZĄD GMINY: the capitals have to come from
    // the rendering, not from this value.
    r.SetVariable(QStringLiteral("Jednostka"), QStringLiteral("Urząd Gminy"));
}

// Takes a loaded report with its datasets attached through the whole path: prepare, export to PDF,
// read the PDF back as text. The page count is taken from that text, and pages may be null when
// the caller does not need it.
QString renderToText(Report& r, const QString& name, int* pages = nullptr)
{
    // The directory and the PDF in it are removed on return, so the text has to be extracted
    // before that. A fresh directory per call also lets callers reuse the same name.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
    r.PrepareReport();
    r.ExportPdf(pdf);
    const QString text = pdfText(pdf);
    if (pages) *pages = pageCountOf(text);
    return text;
}

}  // namespace

TEST(ReportGolden, TwoGroupLevelsWithSumsInTheirHeadersAFunctionAndVariables)
{
    TARVO_REQUIRE_PDFTOTEXT();
    auto ds = planPositions();
    Report r;
    setUpGroups(r, *ds);
    int pages = 0;
    const QString text = renderToText(r, QStringLiteral("groups"), &pages);
    EXPECT_EQ(pages, 1);
    // The header totals stand before the rows they sum.
    EXPECT_LT(text.indexOf(QStringLiteral("16 500,50")), text.indexOf(QStringLiteral("Dochody z najmu")));
    // The total of DZIAL 700: 2 500.25 + 1 000 000.
    EXPECT_TRUE(text.contains(QStringLiteral("1 002 500,25")));
    // The date 5 March 2011 from OnGetValue, passed through the user function; its format d.M.yyyy
    // writes no leading zeros.
    EXPECT_TRUE(text.contains(QStringLiteral("5.3.2011 r.")));
    EXPECT_TRUE(text.contains(QStringLiteral("Przepływ: D, jednostka URZĄD GMINY")));
    // 16 500.50 + 1 002 500.25 + 99.99 = 1 019 100.74, which rounds up to 1 019 101.
    EXPECT_TRUE(text.contains(QStringLiteral("1 019 101")));  // whole units in the summary
    expectGolden(QStringLiteral("groups.txt"), text);
    // The datasets are left where they were.
    EXPECT_EQ(ds->RecNo(), 1);
}

// Units hold tasks and tasks hold positions, joined by ID_JB and ID_ZAD. The data includes a unit
// without tasks (3) and a task without positions (13), so the golden file also fixes how empty
// details are printed.
TEST(ReportGolden, ThreeLevelMasterDetailLinkedByKeys)
{
    TARVO_REQUIRE_PDFTOTEXT();
    auto units = makeTable(QStringLiteral("frJB"),
                           {FieldDef::data("ID_JB", FieldType::Integer), FieldDef::data("KOD", FieldType::String, 10),
                            FieldDef::data("NAZWA", FieldType::String, 60)},
                           {{1, "SP1", "Szkoła Podstawowa nr 1"}, {2, "UG", "Urząd Gminy"}, {3, "OPS", "Ośrodek bez zadań"}});
    // Deliberately not in unit order: tasks 10 and 12 belong to unit 2, tasks 11 and 13 to unit 1.
    // Printing the table straight through would put Drogi gminne first.
    auto tasks = makeTable(QStringLiteral("frZad"),
                           {FieldDef::data("ID_ZAD", FieldType::Integer), FieldDef::data("ID_JB", FieldType::Integer),
                            FieldDef::data("NAZWA", FieldType::String, 60)},
                           {{10, 2, "Drogi gminne"}, {11, 1, "Remont sali"}, {12, 2, "Oświetlenie"}, {13, 1, "Zadanie bez pozycji"}});
    // Positions of tasks 10 and 11 are interleaved, so taking a consecutive run of rows would give
    // wrong totals; rows have to be matched by key.
    auto positions = makeTable(QStringLiteral("frPoz"),
                               {FieldDef::data("ID_ZAD", FieldType::Integer), FieldDef::data("PAR", FieldType::String, 4),
                                FieldDef::data("WARTOSC", FieldType::Decimal)},
                               {{10, "6050", money("50000")}, {11, "4270", money("1234.56")}, {10, "4300", money("700")},
                                {12, "4260", money("8000")}, {11, "4210", money("100")}});
    Report r;
    ASSERT_TRUE(r.LoadFromFile(templatePath(QStringLiteral("masterdetail.fr3"))));
    r.SetDataSet(QStringLiteral("frJB"), units.get());
    r.SetDataSet(QStringLiteral("FRZAD"), tasks.get());  // link names without regard to case
    r.SetDataSet(QStringLiteral("frPoz"), positions.get());
    int pages = 0;
    const QString text = renderToText(r, QStringLiteral("masterdetail"), &pages);
    EXPECT_EQ(pages, 1);
    // Each task lists only its own positions, with their total.
    const qsizetype sala = text.indexOf(QStringLiteral("Remont sali"));
    const qsizetype drogi = text.indexOf(QStringLiteral("Drogi gminne"));
    ASSERT_GE(sala, 0);
    // Unit 1 is printed before unit 2, so its task Remont sali comes first. This also rules out a
    // missing Drogi gminne (-1) and keeps the length passed to mid below positive.
    ASSERT_GT(drogi, sala);
    const QString salaPart = text.mid(sala, drogi - sala);
    // Task 11 has 1 234.56 + 100 = 1 334.56.
    EXPECT_TRUE(salaPart.contains(QStringLiteral("1 334,56")));
    // 6050 is a position of task 10, so finding it here would mean that the detail rows were not
    // filtered by their master.
    EXPECT_FALSE(salaPart.contains(QStringLiteral("6050")));
    // Task 10 has 50 000 + 700. The searched part runs to the end of the text, so it takes in the
    // later tasks too.
    EXPECT_TRUE(text.mid(drogi).contains(QStringLiteral("50 700,00")));
    expectGolden(QStringLiteral("masterdetail.txt"), text);
}

TEST(ReportGolden, PageBreaksRepeatHeadersAndCountPages)
{
    TARVO_REQUIRE_PDFTOTEXT();
    std::vector<QVariantList> rows;
    // Numbered names let the rows be counted on the pages, and the equal amount of 10 makes a page
    // total ten times its number of rows.
    for (int i = 1; i <= 130; ++i) rows.push_back({QStringLiteral("Pozycja %1").arg(i), money("10")});
    auto ds = makeTable(QStringLiteral("qry"), {FieldDef::data("NAZWA", FieldType::String, 40), FieldDef::data("KWOTA", FieldType::Decimal)}, rows);
    Report r;
    ASSERT_TRUE(r.LoadFromFile(templatePath(QStringLiteral("pages.fr3"))));
    r.SetDataSet(QStringLiteral("qry"), ds.get());
    int pages = 0;
    const QString text = renderToText(r, QStringLiteral("pages"), &pages);
    // An assertion that stops the test, because the loop below indexes three page texts.
    ASSERT_EQ(pages, 3);
    // pdftotext ends a page with a form feed, so the split leaves an extra empty piece after the
    // last page; the loop stops before it.
    const QStringList pageTexts = text.split(QLatin1Char('\f'));
    int rowsSeen = 0;
    for (int p = 0; p < 3; ++p) {
        const QString& t = pageTexts[p];
        SCOPED_TRACE(p + 1);
        EXPECT_TRUE(t.contains(QStringLiteral("Strona %1 z 3").arg(p + 1)));
        EXPECT_TRUE(t.contains(QStringLiteral("Wydruk próbny")));
        EXPECT_TRUE(t.contains(QRegularExpression(QStringLiteral("Lp\\.\\s+Nazwa\\s+Kwota"))));
        EXPECT_EQ(t.contains(QStringLiteral("Wykaz pozycji")), p == 0);  // the title only once
        // The digits in the pattern keep the title and other wording out of the count. With 40
        // rows on a page the expected total reads 400,00; the text is built without a thousands
        // separator, so it suits pages of fewer than 100 rows.
        const int here = int(t.count(QRegularExpression(QStringLiteral("Pozycja \\d+"))));
        // The page total sums the rows of that page only.
        EXPECT_TRUE(t.contains(QStringLiteral("Na stronie: %1,00").arg(here * 10))) << t.toStdString();
        rowsSeen += here;
    }
    // Catches rows lost or printed twice at a page break, which the page totals alone would not
    // show.
    EXPECT_EQ(rowsSeen, 130);
    expectGolden(QStringLiteral("pages.txt"), text);
}

TEST(ReportGolden, UserPasswordSheet)
{
    TARVO_REQUIRE_PDFTOTEXT();
    auto users = makeTable(QStringLiteral("setUsers"),
                           {FieldDef::data("USERID", FieldType::String, 20), FieldDef::data("IMIE", FieldType::String, 30),
                            FieldDef::data("NAZWISKO", FieldType::String, 40)},
                           {{"JKOWAL", "Jan", "Kowalski"}});
    Report r;
    // The shipped template, found without regard to the case of its name.
    const QString path = findFileNoCase(testDir() + QStringLiteral("/../../../reports"), QStringLiteral("USERPASS.FR3"));
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(r.LoadFromFile(path));
    r.SetDataSet(QStringLiteral("setUsers"), users.get());
    r.SetVariable(QStringLiteral("Haslo"), QStringLiteral("Tymczasowe#1"));
    r.SetVariable(QStringLiteral("NazwaJst"), QStringLiteral("Gmina Próbna"));
    // A fixed date keeps the text equal to the golden file whatever day the test runs.
    r.SetVariable(QStringLiteral("DataWydruku"), QDate(2026, 12, 1));
    int pages = 0;
    const QString text = renderToText(r, QStringLiteral("userpass"), &pages);
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("JKOWAL")));
    EXPECT_TRUE(text.contains(QStringLiteral("Tymczasowe#1")));
    expectGolden(QStringLiteral("userpass.txt"), text);
}

// ---- font size and paper ----

namespace {

// The bounding box of a word in points, 72 to the inch, as pdftotext reports it.
struct Word {
    double xMin, yMin, xMax, yMax;
};

// The first word equal to `word` in pdftotext -bbox output, and the page width in points.
Word findWord(const QString& bbox, const QString& word, double* pageWidth = nullptr)
{
    static const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\""));
    // Reads the first page element, so the width belongs to the first page even if the word stands
    // on a later one. Without a match the captured text is empty and the width becomes 0.
    if (pageWidth) *pageWidth = page.match(bbox).captured(1).toDouble();
    // The word must fill the whole element, so a longer word containing it does not match.
    // Escaping makes its characters literal.
    const QRegularExpression re(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">%1</word>")
                                    .arg(QRegularExpression::escape(word)));
    const auto m = re.match(bbox);
    if (!m.hasMatch()) {
        // Marks the test as failed without stopping it; the caller goes on with an all-zero box.
        ADD_FAILURE() << "word not found: " << word.toStdString();
        return {};
    }
    return {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()};
}

// Landscape A4 is 297 mm wide, which leaves 277 mm between the margins. The second text spans 217
// to 277 mm and is right-aligned, so the end of Koniec shows where the right margin lands after
// scaling. The literal is UTF-8 and is loaded through fromUtf8.
const char* kWideTemplate = R"(<report>
  <page size="A4" orientation="landscape" left="10" top="10" right="10" bottom="10"/>
  <title height="20">
    <text left="0" top="0" width="60" height="8" size="10">Początek</text>
    <text left="217" top="0" width="60" height="8" size="10" align="right">Koniec</text>
  </title>
</report>)";

}  // namespace

// Reads the sizes from the prepared report instead of a PDF, so it runs without pdftotext.
TEST(ReportOutput, FontSizeChangeReachesEveryTextObject)
{
    auto ds = planPositions();
    // The change is added to both sizes: 4 turns 12 and 9 into 16 and 13. The clamped cases expect
    // the same sizes as the limits, 7 the same as 4 and -9 the same as -6.
    struct Case {
        int delta;
        double title, body;  // the 12-point title and the 9-point default text
    } cases[] = {{0, 12, 9}, {4, 16, 13}, {-6, 6, 3}, {-9, 6, 3}, {7, 16, 13}};  // -9 and 7 are clamped
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        Report r;
        setUpGroups(r, *ds);
        r.ChangeFontSize(c.delta);
        r.PrepareReport();
        QList<double> sizes;
        for (const QFont& f : r.Prepared().fonts) sizes << f.pointSizeF();
        EXPECT_TRUE(sizes.contains(c.title));
        EXPECT_TRUE(sizes.contains(c.body));
        // Also fails on a leftover size, such as a text object that kept its designed 9 points
        // while the others grew.
        for (double s : sizes) EXPECT_TRUE(s == c.title || s == c.body) << s;
    }
    // A 5-point text cannot shrink below one point.
    Report small;
    small.LoadFromText(QStringLiteral("<report><title height='5'><text width='20' height='5' size='5'>x</text></title></report>"),
                       QStringLiteral("small.fr3"));
    // 5 - 6 would give -1, so the size is held at 1.
    small.ChangeFontSize(-6);
    small.PrepareReport();
    EXPECT_EQ(small.Prepared().fonts.front().pointSizeF(), 1.0);
}

TEST(ReportOutput, LargerFontsAndScalingChangeThePdf)
{
    TARVO_REQUIRE_PDFTOTEXT();
    QTemporaryDir dir;
    // Renders the wide template with one font change and print mode, and returns the word boxes of
    // its PDF. PrepareReport is not called here, so the test relies on ExportPdf laying out the
    // pages itself.
    auto bboxOf = [&](int delta, PrintMode mode) {
        Report r;
        r.LoadFromText(QString::fromUtf8(kWideTemplate), QStringLiteral("wide.fr3"));
        r.ChangeFontSize(delta);
        r.printMode = mode;
        // The offset of 10 keeps the minus sign of a small negative change out of the file name: 0
        // gives w10 and 4 gives w14, each followed by the mode number.
        const QString pdf = dir.filePath(QStringLiteral("w%1%2.pdf").arg(delta + 10).arg(int(mode)));
        r.ExportPdf(pdf);
        return pdfText(pdf, {QStringLiteral("-bbox")});
    };
    double plainWidth = 0, scaledWidth = 0;
    const Word plain = findWord(bboxOf(0, PrintMode::Default), QStringLiteral("Koniec"), &plainWidth);
    const Word big = findWord(bboxOf(4, PrintMode::Default), QStringLiteral("Koniec"));
    const Word scaled = findWord(bboxOf(0, PrintMode::Scale), QStringLiteral("Koniec"), &scaledWidth);
    // Landscape A4 as designed; scaled onto portrait A4 paper.
    EXPECT_NEAR(plainWidth, 841.89, 1);
    // 210 mm × 72 / 25.4 = 595.28 points; the landscape width of 297 mm gives 841.89 in the same
    // way.
    EXPECT_NEAR(scaledWidth, 595.28, 1);
    // The right-aligned word ends at the text's right edge (10 + 277 mm less the inner padding).
    const double mm = 72 / 25.4;
    EXPECT_NEAR(plain.xMax, (287 - 0.5) * mm, 3);
    // The whole page shrinks by 210 / 297, about 0.707, margins included, so the edge moves from
    // about 812 to about 574 points.
    EXPECT_NEAR(scaled.xMax, (287 - 0.5) * mm * 210 / 297, 3);
    // 14 points against 10: the word is taller and wider by that ratio.
    EXPECT_NEAR((big.xMax - big.xMin) / (plain.xMax - plain.xMin), 1.4, 0.05);
    EXPECT_NEAR((scaled.xMax - scaled.xMin) / (plain.xMax - plain.xMin), 210.0 / 297, 0.05);
}

TEST(ReportOutput, PrinterGetsThePagesOfItsRangeScaledToItsPaper)
{
    TARVO_REQUIRE_PDFTOTEXT();
    QTemporaryDir dir;
    // A printer writing PDF stands in for a real one; its paper is A4 portrait.
    auto printer = [&](const QString& name) {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(dir.filePath(name));
        // Margins of 5 mm on both sides leave 200 mm of the 210 mm paper width for printing, the
        // figure used in the scaled check below.
        p->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
        return p;
    };
    for (PrintMode mode : {PrintMode::Default, PrintMode::Scale}) {
        SCOPED_TRACE(int(mode));
        Report r;
        r.LoadFromText(QString::fromUtf8(kWideTemplate), QStringLiteral("wide.fr3"));
        r.printMode = mode;
        const QString name = QStringLiteral("wide%1.pdf").arg(int(mode));
        auto p = printer(name);
        ASSERT_TRUE(r.PrintTo(*p));
        // The printer is destroyed before its file is read back, so the PDF is no longer in use by
        // its writer.
        p.reset();
        double width = 0;
        const Word w = findWord(pdfText(dir.filePath(name), {QStringLiteral("-bbox")}), QStringLiteral("Koniec"), &width);
        const double mm = 72 / 25.4;
        if (mode == PrintMode::Default) {
            // The printer was set to portrait, so this width shows that the default mode replaces
            // the paper layout with that of the report page.
            EXPECT_NEAR(width, 841.89, 1);  // the page as designed
            EXPECT_NEAR(w.xMax, (287 - 0.5) * mm, 3);
        } else {
            EXPECT_NEAR(width, 595.28, 1);  // scaled into the printable width, 5 mm from the edge
            // The designed 297 mm are fitted into 200 mm and shifted by the left margin: 5 + 286.5
            // × 200 / 297 is about 197.9 mm, or 561 points.
            EXPECT_NEAR(w.xMax, 5 * mm + (287 - 0.5) * mm * 200 / 297, 3);
        }
    }

    // As many rows as in the page break test, so the same template again gives three pages.
    auto ds = makeTable(QStringLiteral("qry"), {FieldDef::data("NAZWA", FieldType::String, 40), FieldDef::data("KWOTA", FieldType::Decimal)},
                        std::vector<QVariantList>(130, QVariantList{QStringLiteral("Pozycja"), money("1")}));
    Report r;
    ASSERT_TRUE(r.LoadFromFile(templatePath(QStringLiteral("pages.fr3"))));
    r.SetDataSet(QStringLiteral("qry"), ds.get());
    auto p = printer(QStringLiteral("range.pdf"));
    p->setPrintRange(QPrinter::PageRange);
    // The range reaches past the last page, so pages 2 and 3 are printed and the end is cut
    // without an error. The first printed page still calls itself 2 of 3, since numbering follows
    // the whole report and not the range.
    p->setFromTo(2, 5);
    ASSERT_TRUE(r.PrintTo(*p));
    p.reset();
    const QString text = pdfText(dir.filePath(QStringLiteral("range.pdf")));
    EXPECT_EQ(pageCountOf(text), 2);
    EXPECT_TRUE(text.split(QLatin1Char('\f')).first().contains(QStringLiteral("Strona 2 z 3")));
}

// A window chooses the levels and columns: group conditions and titles come from its functions,
// value columns stand side by side with a hidden one leaving no gap and widths in pixels.
TEST(ReportGolden, LevelsAndColumnsChosenByTheWindow)
{
    TARVO_REQUIRE_PDFTOTEXT();
    auto ds = planPositions();
    // One choice made in the window. A column missing from the map is a hidden one; the titles run
    // parallel to the levels, in the same order.
    struct Case {
        const char* golden;
        QStringList levels;     // conditions of the chosen levels
        QStringList titles;
        QHash<QString, std::pair<QString, int>> columns;  // header, pixels
    };
    // The first case shows both levels and three columns of 110, 64 and 110 pixels. The second
    // drops the ROZDZIAL level and the PROCENT column, so WYK has to move up beside PLAN.
    const std::vector<Case> cases = {
        {"chosenlevels_two.txt",
         {QStringLiteral("qryBO.\"DZIAL\""), QStringLiteral("qryBO.\"ROZDZIAL\"")},
         {QStringLiteral("Dział [qryBO.\"DZIAL\"]"), QStringLiteral("Rozdział [qryBO.\"ROZDZIAL\"]")},
         {{QStringLiteral("PLAN"), {QStringLiteral("Plan"), 110}}, {QStringLiteral("PROCENT"), {QStringLiteral("%"), 64}},
          {QStringLiteral("WYK"), {QStringLiteral("Wykonanie"), 110}}}},
        {"chosenlevels_one.txt",
         {QStringLiteral("qryBO.\"DZIAL\"")},
         {QStringLiteral("Dział [qryBO.\"DZIAL\"]")},
         {{QStringLiteral("PLAN"), {QStringLiteral("Plan"), 98}}, {QStringLiteral("WYK"), {QStringLiteral("Wykonanie"), 98}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        Report r;
        ASSERT_TRUE(r.LoadFromFile(templatePath(QStringLiteral("chosenlevels.fr3"))));
        r.SetDataSet(QStringLiteral("qryBO"), ds.get());
        // Level numbers start at 1. A number beyond the chosen levels, or a call without arguments
        // (which reads as 0), gives an invalid QVariant: with one level chosen, 2 has no condition
        // and no title.
        auto level = [&c](const QVariantList& args, const QStringList& of) -> QVariant {
            const int k = args.value(0).toInt();
            return k >= 1 && k <= of.size() ? QVariant(of.at(k - 1)) : QVariant();
        };
        // These handlers hold references to c and level, which live for this pass of the loop; the
        // report is rendered before the pass ends.
        r.AddFunction(QStringLiteral("GrupaCondition"), [&](const QString&, const QVariantList& a) { return level(a, c.levels); });
        r.AddFunction(QStringLiteral("GrupaNazwa"), [&](const QString&, const QVariantList& a) { return level(a, c.titles); });
        // With one level chosen, level 1 is visible and level 2 is not.
        r.AddFunction(QStringLiteral("GrupaVisible"),
                      [&](const QString&, const QVariantList& a) { return QVariant(a.value(0).toInt() <= c.levels.size()); });
        r.AddFunction(QStringLiteral("KolumnaVisible"),
                      [&](const QString&, const QVariantList& a) { return QVariant(c.columns.contains(a.value(0).toString())); });
        // For a hidden column the lookup yields a default pair, so the header is empty and the
        // width 0 instead of an error.
        r.AddFunction(QStringLiteral("KolumnaHeader"),
                      [&](const QString&, const QVariantList& a) { return QVariant(c.columns.value(a.value(0).toString()).first); });
        r.AddFunction(QStringLiteral("KolumnaWidth"),
                      [&](const QString&, const QVariantList& a) { return QVariant(c.columns.value(a.value(0).toString()).second); });
        expectGolden(QString::fromLatin1(c.golden), renderToText(r, QStringLiteral("chosenlevels")));
    }
}
