// The forecast's Bestia document without a database: the symbol table, the element tree of a
// 2024-2027 forecast, items without a symbol left out wherever they stand, amounts with a point
// under a Polish locale, the header's presence rules, and a forecast that lacks a year of the
// document giving no document.
#include "../ExchangeTestFiles.h"
#include "BestiaTree.h"
#include "ForecastSource.h"
#include "exchange/bestia/BestiaWPF.h"
#include "multiyear/forecast/ForecastModel.h"
#include "support/FileBytes.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

using test::Forecast;

// An in-memory Forecast is given to TBestiaWPF, and the resulting bytes, or the file left by
// SaveToFile, are compared with hand-written expectations. One helper supplies the values and the
// other a writer with its header filled in and its clock fixed; a test then overrides only the
// settings it is about. The writer is handed the address of the forecast, so the forecast must be
// a named object that outlives it.
Forecast sample()
{
    Forecast f;
    f.set(QStringLiteral("Z999"), {5, 5, 5, 5});  // a code without a symbol, first in the table
    // The values belong to 2024, 2025, 2026 and 2027 in turn. They cover padding, zero, a negative
    // amount and a large one that must come out without a thousands separator.
    f.set(QStringLiteral("A100"), {1234.5, 0, -12, 1000000.25L});
    f.set(QStringLiteral("A110"), {1, 2, 3, 4});
    f.set(QStringLiteral("a100"), {9, 9, 9, 9});  // codes match case-sensitively
    // Rounding cases: 0.125 is exact in binary, so it is a true half and goes up to 0.13, while
    // -0.004 becomes 0.00 without a minus sign.
    f.set(QStringLiteral("W100"), {0.125L, -0.004L, 0, 7});
    return f;
}

TBestiaWPF writer(const Forecast& f)
{
    TBestiaWPF w;
    // DataPodjecia is expected as 2024-11-15, the day of this clock; the real clock would make the
    // expected tree change daily.
    w.Clock = [] { return QDateTime(QDate(2024, 11, 15), QTime(12, 30)); };
    // Only the address is passed, so a call with a temporary forecast would leave the returned
    // writer with a dangling pointer.
    w.SetForecastTable(&f);
    w.SetFirstYear(QString::number(f.first));
    w.SetLastYear(QString::number(f.last));
    w.SetUnitName(QStringLiteral("Gmina Żabno"));
    w.SetUnitType(QStringLiteral("G"));
    // The last code is empty on purpose, and the element tree below accordingly has no PT line.
    w.SetUnitCodes(QStringLiteral("12"), QStringLiteral("16"), QStringLiteral("09"), QStringLiteral("3"), QString());
    w.SetCategory(QStringLiteral("ZmianaWPF"));
    w.SetNumber(f.nr);
    w.SetRegon(QStringLiteral("851661065"));
    return w;
}

}  // namespace

TEST(BestiaWPF, ItemCodesHaveTheirSymbolsAndOthersNone)
{
    // The match is exact: a lower-case letter, a trailing blank or an unknown code gives an empty
    // symbol, not an error.
    const std::pair<const char*, const char*> cases[] = {
        {"A100", "1"}, {"A130", "1c"}, {"B150", "2e"}, {"C100", "3"},  {"D110", "4a"}, {"G120", "7b"}, {"J110", "10a"},
        {"L100", "12"}, {"M120", "13b"}, {"O110", "15a"}, {"W100", "23"}, {"Z100", ""}, {"a100", ""}, {"A100 ", ""}, {"", ""},
    };
    for (const auto& [code, symbol] : cases) EXPECT_EQ(ItemSymbol(QLatin1String(code)), QLatin1String(symbol)) << code;
    // Only the comma is replaced; the space between the thousands stays.
    EXPECT_EQ(DecimalPoint(QStringLiteral("1 234,50")), QStringLiteral("1 234.50"));
    // Halves are rounded away from zero on both sides, 0.125 to 0.13 and -0.125 to -0.13. What
    // rounds to zero loses its sign, and 1e12 is written out in full without an exponent.
    const std::pair<long double, const char*> amounts[] = {
        {0, "0.00"}, {-12, "-12.00"}, {1234.5, "1234.50"}, {0.125L, "0.13"}, {-0.125L, "-0.13"}, {-0.004L, "0.00"}, {1e12L, "1000000000000.00"},
    };
    for (const auto& [v, text] : amounts) EXPECT_EQ(BestiaForecastAmount(v), QLatin1String(text)) << double(v);
}

TEST(BestiaWPF, AFourYearForecastGivesItsElementTree)
{
    const Forecast f = sample();
    const QByteArray bytes = writer(f).DocumentBytes();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The header comes first; the items are appended below through a lambda, in the order in which
    // the document writes them.
    QStringList want{
        QStringLiteral("DokumentPlanistyczny@Wersja=1.0"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/Jednostka/Nazwa=Gmina Żabno"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/Jednostka/Typ=G"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/Jednostka/Regon=851661065"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/Jednostka/WK=12"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/Jednostka/PK=16"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/Jednostka/GK=09"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/Jednostka/GT=3"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/Kategoria=ZmianaWPF"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/RokBudzetowy=2024"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/Numer=12/2024"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/DataWejscia=2024-01-01"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/DataPodjecia=2024-11-15"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/OstRokLimituWydatkowWPF=2027"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/OstRokPrognozyDluguWPF=2027"),
    };
    // Appends one item: its symbol, four elements for earlier years that are always 0.00, then two
    // lines for each forecast year, because BestiaTree lists the Rok attribute separately from the
    // amount.
    auto item = [&](const char* symbol, std::initializer_list<const char*> years) {
        const QString p = QStringLiteral("DokumentPlanistyczny/Zalaczniki/WPF/Pozycja");
        want << p + QStringLiteral("@Symbol=") + QLatin1String(symbol);
        for (const char* e : {"Wykonanie03", "Wykonanie02", "Plan3Kwartal01", "PrzewidywaneWykonanie01"})
            want << p + QLatin1Char('/') + QLatin1String(e) + QStringLiteral("=0.00");
        int y = 2024;
        for (const char* v : years) {
            want << p + QStringLiteral("/Prognoza@Rok=") + QString::number(y++);
            want << p + QStringLiteral("/Prognoza=") + QLatin1String(v);
        }
    };
    // Z999 stands before the first item and a100 between the second and the third. Neither leaves
    // a line, so a code without a symbol must be skipped without ending the run over the items.
    item("1", {"1234.50", "0.00", "-12.00", "1000000.25"});
    item("1a", {"1.00", "2.00", "3.00", "4.00"});
    item("23", {"0.13", "0.00", "0.00", "7.00"});
    // Joined into one string, so that a failure is printed as a difference of lines.
    EXPECT_EQ(test::BestiaTree(bytes).join(QLatin1Char('\n')).toStdString(), want.join(QLatin1Char('\n')).toStdString());
    // The description is present and empty; the symbol of the unit is never written.
    EXPECT_TRUE(bytes.contains("<Opis/>"));
    EXPECT_FALSE(bytes.contains("<Symbol>"));
}

TEST(BestiaWPF, HeaderElementsFollowTheirPresenceRules)
{
    const Forecast f = sample();
    struct Case {
        const char* what;
        QString typ, regon;
        bool typWritten, regonWritten;
    };
    // Type and REGON are each decided on their own, and blanks count as empty.
    const Case cases[] = {
        {"both given", QStringLiteral("G"), QStringLiteral("851661065"), true, true},
        {"both empty", QString(), QString(), false, false},
        {"blanks only", QStringLiteral("  "), QStringLiteral(" "), false, false},
        {"a type only", QStringLiteral("M"), QString(), true, false},
    };
    for (const Case& c : cases) {
        TBestiaWPF w = writer(f);
        w.SetUnitType(c.typ);
        w.SetRegon(c.regon);
        // Unlike type and REGON, the five unit codes are written even when empty, and as an
        // opening and a closing tag rather than in the short form.
        w.SetUnitCodes({}, {}, {}, {}, {});
        // A category outside the fixed names must pass unchanged, including its dash and Polish
        // letters.
        w.SetCategory(QStringLiteral("Wieloletnia prognoza – własna"));
        const QByteArray bytes = w.DocumentBytes();
        EXPECT_EQ(bytes.contains("<Typ>"), c.typWritten) << c.what;
        EXPECT_EQ(bytes.contains("<Regon>"), c.regonWritten) << c.what;
        for (const char* e : {"<WK></WK>", "<PK></PK>", "<GK></GK>", "<GT></GT>", "<PT></PT>"}) EXPECT_TRUE(bytes.contains(e)) << c.what << e;
        EXPECT_TRUE(QString::fromUtf8(bytes).contains(QStringLiteral("<Kategoria>Wieloletnia prognoza – własna</Kategoria>"))) << c.what;
    }
}

TEST(BestiaWPF, AForecastTheDocumentCannotReadGivesNoDocument)
{
    Forecast f = sample();
    struct Case {
        const char* what;
        // Receives both the forecast and the writer, so a case can damage either the values or the
        // settings.
        std::function<void(Forecast&, TBestiaWPF&)> spoil;
        bool forecastError;  // the "słownik" message; otherwise another error
    };
    // The document's years may not reach past the forecast at either end: with data for 2024-2027,
    // both 2023 and 2028 are refused.
    const Case cases[] = {
        {"a year before the forecast's first", [](Forecast&, TBestiaWPF& w) { w.SetFirstYear(QStringLiteral("2023")); }, true},
        {"a year after the forecast's last", [](Forecast&, TBestiaWPF& w) { w.SetLastYear(QStringLiteral("2028")); }, true},
        {"a value that is not a number", [](Forecast& g, TBestiaWPF&) { g.values.insert(QStringLiteral("A110/2025"), std::nanl("")); }, true},
        {"no forecast at all", [](Forecast&, TBestiaWPF& w) { w.SetForecastTable(nullptr); }, true},
        {"a control character in the number", [](Forecast&, TBestiaWPF& w) { w.SetNumber(QStringLiteral("12\x01")); }, false},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        // Each case spoils its own copy; otherwise the NaN put into one forecast would also fail
        // the cases after it.
        Forecast g = f;
        TBestiaWPF w = writer(g);
        w.SetForecastTable(&g);
        c.spoil(g, w);
        const QString file = dir.filePath(QStringLiteral("WPF_nr_x.xml"));
        try {
            w.SaveToFile(file);
            ADD_FAILURE() << c.what << ": written";
        } catch (const TBestiaForecastError& e) {
            EXPECT_TRUE(c.forecastError) << c.what;
            EXPECT_EQ(e.message(), kBestiaWPFBadItems);
        } catch (const TBestiaError& e) {
            EXPECT_FALSE(c.forecastError) << c.what << e.message().toStdString();
        }
        // All cases share this path, so a file left by one would be reported by the following ones
        // too.
        EXPECT_FALSE(QFile::exists(file)) << c.what;
    }
    TBestiaWPF w;
    // The year setters check their text at once, so a bad year fails before any document is begun.
    EXPECT_THROW(w.SetFirstYear(QStringLiteral("2024a")), TBestiaError);
    EXPECT_THROW(w.SetLastYear(QString()), TBestiaError);
}

TEST(BestiaWPF, AKeptDocumentIsWellFormedWithPointAmountsUnderAPolishLocale)
{
    QTemporaryDir dir;
    // Written to the build folder, so the document is still there after the run; the temporary
    // folder holds only the locale.
    const QString file = test::buildDir() + QStringLiteral("/bestia_wpf.xml");
    {
        test::PolishLocale pl(dir.filePath(QStringLiteral("locale")));
        EXPECT_TRUE(pl.cLocaleSet());
        const Forecast f = sample();
        writer(f).SaveToFile(file);
        // A second document of the number replaces the first without asking.
        writer(f).SaveToFile(file);
    }
    const QByteArray bytes = test::readFileBytes(file);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("<Prognoza Rok=\"2024\">1234.50</Prognoza>"));
    EXPECT_TRUE(bytes.contains("<Prognoza Rok=\"2026\">-12.00</Prognoza>"));
    // Catches an amount such as -12,00 in any element, not just in those named above.
    EXPECT_FALSE(bytes.contains(",00<"));
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (!xmllint.isEmpty()) {
        QProcess p;
        p.start(xmllint, {QStringLiteral("--noout"), file});
        // Reading the exit code needs a finished process, so a timeout ends the test here.
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
}
