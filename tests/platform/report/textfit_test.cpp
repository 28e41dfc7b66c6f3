// Texts that do not fit their boxes as the pages are prepared: nothing of them is hidden (they
// print smaller, wrap, and make their boxes and bands taller, moving down what stands below), and
// every device draws the lines the PDF shows, where the PDF shows them.
#include "ReportFixtures.h"
#include "support/ReportFit.h"

#include <QFontMetricsF>
#include <QTemporaryDir>

using namespace tarvo;
using namespace tarvo::report;
using namespace tarvo::report::test;

namespace {

const QString kSection756 = QStringLiteral(
    "Dochody od osób prawnych, od osób fizycznych i od innych jednostek nieposiadających osobowości prawnej oraz wydatki "
    "związane z ich poborem");

std::unique_ptr<data::MemTable> sections()
{
    return makeTable(QStringLiteral("d"),
                     {FieldDef::data("DZIAL", FieldType::String, 3), FieldDef::data("NAZWA", FieldType::String, 200),
                      FieldDef::data("WARTOSC", FieldType::Decimal)},
                     {{"750", "Administracja publiczna", money("1234567.89")},
                      {"756", kSection756, money("98765432.10")},
                      {"758", "Różne rozliczenia", money("1000")}});
}

// The items of a prepared report whose text is `text`.
std::vector<PreparedItem> itemsOf(const PreparedReport& r, const QString& text)
{
    std::vector<PreparedItem> found;
    for (const PreparedPage& p : r.pages)
        for (const PreparedItem& it : p.items)
            if (it.kind == PreparedItem::Text && it.text == text) found.push_back(it);
    return found;
}

}  // namespace

// Each layout a template may give a text too long for its box: the checks a reader makes (no
// text out of its box, none over another, no word broken where a smaller size fits) and the
// preview's page at each zoom it offers, the pictures' resolution and the PDF's all alike.
TEST(ReportTextFit, NothingIsHiddenAndEveryDeviceDrawsThePdfsLines)
{
    TARVO_REQUIRE_PDFTOTEXT();
    struct Case {
        const char* name;
        const char* bands;
        // What the case's layout shows besides the common checks.
        std::function<void(const PreparedReport&)> shows;
    };
    const Case cases[] = {
        {"a name that wraps in its row: the row grows and the next one starts under its last line",
         R"(<data dataset="d"><row height="5">
              <text left="0" width="15" height="5">[d.DZIAL]</text>
              <text left="15" width="70" height="5" wrap="true">[d.NAZWA]</text>
              <text left="85" width="35" height="5" align="right">[d.WARTOSC]</text></row></data>)",
         [](const PreparedReport& r) {
             const auto name = itemsOf(r, kSection756);
             ASSERT_EQ(name.size(), 1u);
             EXPECT_GT(name[0].rect.height(), 5.0);
             EXPECT_GE(r.placeLines(name[0]).size(), 2u);
             const auto next = itemsOf(r, QStringLiteral("Różne rozliczenia"));
             ASSERT_EQ(next.size(), 1u);
             EXPECT_GE(next[0].rect.top(), name[0].rect.bottom() - 1e-6);
         }},
        {"a centred title a little wider than its box prints a little smaller, whole",
         R"(<title height="8"><text left="10" width="140" height="6" size="11" bold="true" align="center">Wniosek nr 1/2027 jednostki GOPS Gminny Ośrodek Pomocy Społecznej</text></title>
            <data dataset="d"><row height="5"><text width="20" height="5">[d.DZIAL]</text></row></data>)",
         [](const PreparedReport& r) {
             const auto title = itemsOf(r, QStringLiteral("Wniosek nr 1/2027 jednostki GOPS Gminny Ośrodek Pomocy Społecznej"));
             ASSERT_EQ(title.size(), 1u);
             const double size = r.fonts[size_t(title[0].font)].pointSizeF();
             EXPECT_LT(size, 11.0);
             EXPECT_GE(size, 11.0 * kMinShrink);
             EXPECT_EQ(r.placeLines(title[0]).size(), 1u);
         }},
        {"a title far wider than its box wraps, and the line under it moves down",
         R"(<title height="12">
              <text left="0" width="120" height="6" size="11" bold="true" align="center">Wniosek nr 1/2027 jednostki GOPS Gminny Ośrodek Pomocy Społecznej w Zielonej Łące</text>
              <text left="0" top="6" width="120" height="5" align="center">Zmiany planu</text></title>
            <data dataset="d"><row height="5"><text width="20" height="5">[d.DZIAL]</text></row></data>)",
         [](const PreparedReport& r) {
             const auto under = itemsOf(r, QStringLiteral("Zmiany planu"));
             ASSERT_EQ(under.size(), 1u);
             EXPECT_GT(under[0].rect.top(), 10.0 + 6.0);
         }},
        {"column captions wider than their boxes in a framed header: smaller, or on two lines, the frames one height",
         R"(<columnheader height="6">
              <text left="0" width="60" height="6" frame="all" bold="true" align="center">Grupa paragrafów</text>
              <text left="60" width="23" height="6" frame="all" bold="true" align="center">Uchwała budż.</text>
              <text left="83" width="14" height="6" frame="all" bold="true" align="center" wrap="true">Lata realizacji</text></columnheader>
            <data dataset="d"><row height="5"><text width="20" height="5">[d.DZIAL]</text></row></data>)",
         [](const PreparedReport& r) {
             const auto a = itemsOf(r, QStringLiteral("Grupa paragrafów")), b = itemsOf(r, QStringLiteral("Uchwała budż.")),
                        c = itemsOf(r, QStringLiteral("Lata realizacji"));
             ASSERT_TRUE(a.size() == 1 && b.size() == 1 && c.size() == 1);
             EXPECT_EQ(r.placeLines(b[0]).size(), 1u);
             EXPECT_EQ(r.placeLines(c[0]).size(), 2u);
             EXPECT_DOUBLE_EQ(a[0].rect.height(), c[0].rect.height());
             EXPECT_DOUBLE_EQ(b[0].rect.height(), c[0].rect.height());
         }},
        {"a cross table's titles and figures in narrow columns",
         R"(<crosstab dataset="d" row='d."NAZWA"' column='d."DZIAL"' rowcaption="Wyszczególnienie" rowwidth="50" columnwidth="18"
                      height="5" headerheight="5" rowtotals="true">
              <rowfield value="'Wartość kosztorysowa'" title="Wartość kosztorysowa" width="20"/>
              <cell value='d."WARTOSC"' title="Plan"/></crosstab>)",
         [](const PreparedReport& r) {
             // The title column's caption takes two lines: the column titles' line grows.
             const auto caption = itemsOf(r, QStringLiteral("Wartość kosztorysowa"));
             ASSERT_FALSE(caption.empty());
             EXPECT_EQ(r.placeLines(caption[0]).size(), 2u);
             EXPECT_GT(caption[0].rect.height(), 5.0);
             // The figures of the narrow columns stay on one line each.
             for (const PreparedPage& p : r.pages)
                 for (const PreparedItem& it : p.items)
                     if (it.text.contains(QLatin1Char(',')) && it.text.front().isDigit()) EXPECT_EQ(r.placeLines(it).size(), 1u) << it.text.toStdString();
         }},
    };
    QTemporaryDir out;
    auto d = sections();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Report r;
        r.LoadFromText(QStringLiteral(R"(<report><page size="A4" orientation="portrait" left="15" top="10" right="15" bottom="10" fontsize="8"/>%1</report>)")
                           .arg(QString::fromUtf8(c.bands)),
                       QStringLiteral("fit.fr3"));
        r.SetDataSet(QStringLiteral("d"), d.get());
        r.PrepareReport();
        const QStringList cut = tarvo::test::CutReportTexts(r.Prepared());
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
        const QStringList over = tarvo::test::OverlappingReportTexts(r.Prepared());
        EXPECT_TRUE(over.isEmpty()) << over.join(QLatin1Char('\n')).toStdString();
        c.shows(r.Prepared());
        const QString pdf = out.filePath(QStringLiteral("fit.pdf"));
        r.ExportPdf(pdf);
        const auto words = tarvo::test::PdfWords(pdf);
        ASSERT_EQ(int(words.size()), r.PageCount());
        // The preview's zooms (50 % to 200 % of 96 dots per inch) and the pictures' 150.
        for (const double dpi : {48.0, 72.0, 96.0, 150.0, 192.0})
            for (int p = 0; p < r.PageCount(); ++p) {
                const QStringList differ = tarvo::test::DrawnTextsMissingFromPdf(tarvo::test::DrawnReportTexts(r, p, dpi), words[size_t(p)], p);
                EXPECT_TRUE(differ.isEmpty()) << dpi << " dpi:\n" << differ.join(QLatin1Char('\n')).toStdString();
            }
    }
}

// A text is as wide as the whole of it measures in its layout face, whether it is measured
// letter by letter (the letters of the Latin alphabets) or as a whole (other letters, controls,
// the soft hyphen), in each face a print uses; the width of a text asked again is the same.
TEST(ReportTextFit, ATextMeasuresAsItsWholeInEveryFace)
{
    const QStringList texts{
        QString(),
        QStringLiteral("1 234 567 890"),
        QStringLiteral("-12 345,67"),
        QStringLiteral("Zażółć gęślą jaźń ZAŻÓŁĆ GĘŚLĄ JAŹŃ"),
        QStringLiteral("Dział 756 - ") + kSection756,
        QStringLiteral("  spacje na brzegach  "),
        QStringLiteral("Strona 99999 z 99999"),
        QStringLiteral("1\u00A0234\u00A0567,00 fi fl ffi AV To Wa"),
        QStringLiteral("§ 4210 – „Zakup materiałów” (½)"),   // the dash and the quotes are outside the Latin letters
        QStringLiteral("ceny\u00ADtwórczy"),                  // a soft hyphen
        QStringLiteral("kolumna\tpo tabulatorze"),
        QStringLiteral("Ǆ ǅ ǆ ȁ ȃ ɏ"),
        QStringLiteral("Москва ελληνικά"),
        QStringLiteral("e\u0301 a\u0328"),                    // combining marks
    };
    TextSetter setter, numbered;
    int number = 0;
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "Liberation Sans"})
        for (const double points : {6.5, 8.0, 10.0, 14.0})
            for (const bool bold : {false, true}) {
                QFont designed{QString::fromLatin1(family)};
                designed.setPointSizeF(points);
                designed.setBold(bold);
                const QFontMetricsF metrics(layoutFont(designed));
                ++number;
                for (const QString& text : texts) {
                    SCOPED_TRACE(QStringLiteral("%1 %2 %3: %4").arg(QLatin1String(family)).arg(points).arg(bold).arg(text).toStdString());
                    const double whole = metrics.horizontalAdvance(text);
                    EXPECT_EQ(setter.pixels(designed, text), whole);
                    EXPECT_EQ(setter.pixels(designed, text), whole);
                    EXPECT_EQ(setter.width(designed, text), whole / kLayoutPxPerMm);
                    // A font a print numbers: the same width by its number.
                    EXPECT_EQ(numbered.pixels(number, designed, text), whole);
                }
            }
}
