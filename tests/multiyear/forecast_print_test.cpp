// The rows of the forecast print.

#include "multiyear/forecast/ForecastPrint.h"
#include "support/ForecastItems.h"

#include <gtest/gtest.h>

namespace tarvo::multiyear {
namespace {

// A mark goes before the first comma of the name when there is one, as for A100. Without a comma
// it goes at the end for B110 and P100 but in front of the name for J100. C100 has no mark, and
// its comma changes nothing.
TEST(ForecastPrint, ItemNamesCarryTheirFootnoteMarks)
{
    const struct {
        const char* id;
        const char* kod;
        const char* nazwa;
        const char* printed;
    } cases[] = {
        {"A100", "1.", "Dochody ogółem, z tego:", "1. Dochody ogółem [7], z tego:"},
        {"M100", "13.", "Kwota długu, w tym:", "13. Kwota długu [16], w tym:"},
        {"J100", "10.", "Wydatki majątkowe", " [13]Wydatki majątkowe"},
        {"B110", "a)", "na wynagrodzenia", "a) na wynagrodzenia [9]"},
        {"P100", "16.", "Spełnienie wskaźnika", "16. Spełnienie wskaźnika [21]"},
        {"C100", "3.", "Wynik budżetu, po", "3. Wynik budżetu, po"},
    };
    for (const auto& c : cases) {
        TWpfItem it;
        it.id = QLatin1String(c.id);
        it.kod = QString::fromUtf8(c.kod);
        it.nazwa = QString::fromUtf8(c.nazwa);
        QString expected = QString::fromUtf8(c.printed);
        // An expected text that starts with a space is written without its code. Adding code and
        // separator here gives two spaces in front of the mark: "10.  [13]Wydatki majątkowe".
        if (expected.startsWith(QLatin1Char(' '))) expected = it.kod + QLatin1Char(' ') + expected;
        EXPECT_EQ(ForecastPrintName(it), expected) << c.id;
    }
}

TEST(ForecastPrint, RowsInItemOrderAndYearsWithTheFirstYearMarked)
{
    auto items = test::ForecastItemsAs<TWpfItem>();
    for (TWpfItem& it : items) {
        it.kod = QStringLiteral("x");
        // The id becomes the name, so that a printed row can be traced back to its item.
        it.nazwa = it.id;
        if (it.id == QLatin1String("Z150")) it.drukowanie = 0;
    }
    TForecastModel m(items, 2012, 2013);
    m.SetAmount(QStringLiteral("A110"), 2013, *tarvo::Decimal::parse(QStringLiteral("1234.5"), 4));
    m.SetItemValue(2012, QStringLiteral("P100"), -1.0L);
    m.SetItemValue(2013, QStringLiteral("P100"), 0.0L);
    m.SetStartingValue(srA110, 2011, tarvo::Decimal::fromInt(50, 4));
    m.SetStartingValue(srA100, 2011, tarvo::Decimal::fromInt(200, 4));
    const TForecastPrint p = ForecastPrintRows(m, false);
    // 43 of the 44 items for two years each. The years of an item stand together, so index 3 is
    // the second item, A110, in 2013.
    ASSERT_EQ(p.prog.size(), 43u * 2);
    EXPECT_EQ(p.prog[0].rok, QStringLiteral("2012  [6]"));
    EXPECT_EQ(p.prog[1].rok, QStringLiteral("2013"));
    EXPECT_EQ(p.prog[0].nazwa, QStringLiteral("x  [7]A100"));  // no comma: the mark goes first
    EXPECT_EQ(p.prog[3].nazwa, QStringLiteral("x A110"));
    EXPECT_EQ(p.prog[3].wartosc, QStringLiteral("1234.5000"));
    EXPECT_EQ(p.prog[3].poziom, 1);
    // Finds the first of the two P100 rows, the one for 2012; the next row is 2013.
    const auto p100 = std::find_if(p.prog.begin(), p.prog.end(), [](const TRapProgRow& r) { return r.nazwa.contains(QStringLiteral("P100")); });
    ASSERT_NE(p100, p.prog.end());
    EXPECT_EQ(p100->wartosc, QStringLiteral("NIE [**]"));
    EXPECT_EQ((p100 + 1)->wartosc, QStringLiteral("TAK [**]"));
    EXPECT_EQ(p.prog.back().nazwa, QStringLiteral("x Z140"));  // Z150 is not printed

    ASSERT_EQ(p.wKontr.size(), 6u);  // the first year only
    EXPECT_EQ(p.wKontr[0].nazwa, QStringLiteral("1. Maksymalny limit zadłużenia"));
    EXPECT_EQ(ForecastPrintRows(m, true).wKontr.size(), 12u);
    ASSERT_EQ(p.wPocz.size(), 15u);
    EXPECT_EQ(p.wPocz[2].nazwa, QStringLiteral("1. Dochody bieżące"));
    EXPECT_EQ(p.wPocz[2].rok, QStringLiteral("2011"));
    EXPECT_EQ(p.wPocz[2].wartosc, 50.0L);
    EXPECT_EQ(p.wPocz[14].nazwa, QStringLiteral("5. (1+2-3)/4"));
    EXPECT_EQ(p.wPocz[14].wartosc, 25.0L);
}

}  // namespace
}  // namespace tarvo::multiyear
