// The organ's Bestia plan document without a database: the grouping of positions into the four
// sections (kinds, the city's budget parts, tasks), the element tree and its presence rules, the
// amounts with a point under a Polish locale, texts XML refuses, and the prefill of the data page.
#include "../ExchangeTestFiles.h"
#include "BestiaTree.h"
#include "exchange/bestia/BestiaPlan.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

// Positions and data pages are built by hand, given to TBestiaEksport, and checked at three
// depths: the grouped items from Aggregate, the bytes from DocumentBytes, and the file and log
// left by WriteDocument. A writer gets its page through TakeUnitData before any output is asked of
// it, because the page's unit type changes the grouping and its texts fill the header. The helpers
// supply valid defaults, so a test names only the fields it is about. Trimming the resolution's
// text and prefilling the page are free functions and are called directly as well.
TBestiaPosition pos(const char* flow, const char* dzial, const char* rozdzial, const char* par, const char* par4, double value,
                    const char* rodzaj = "Wlasne", const char* czesc = "", qint64 task = 0)
{
    TBestiaPosition p;
    p.przeplyw = QString::fromUtf8(flow);
    p.dzial = QString::fromUtf8(dzial);
    p.rozdzial = QString::fromUtf8(rozdzial);
    p.par = QString::fromUtf8(par);
    p.par4 = QString::fromUtf8(par4);
    // The double becomes a two-place Decimal before anything is added, so 100.10 and 0.2 are
    // expected to sum to exactly 100.30.
    p.wartosc = Decimal::fromDouble(value, 2);
    p.rodzaj = QString::fromUtf8(rodzaj);
    p.czesc = QString::fromUtf8(czesc);
    p.idZadania = task;
    // Zero stands for a position without a task and leaves the task fields at their defaults. Task
    // 7 gets the code "Z7", which the expected lines of the case with tasks show.
    if (task) {
        p.taskFound = true;
        p.taskName = QStringLiteral("Zadanie %1").arg(task);
        p.taskCode = QStringLiteral("Z%1").arg(task);
    }
    return p;
}

// A complete page whose symbol, kodBestia and organ stay at their defaults; tests that need those
// set them on the returned copy.
TBestiaPage page(int type = 0)
{
    TBestiaPage p;
    p.nazwa = QStringLiteral("Gmina Testowa");
    p.wk = QStringLiteral("02");
    p.pk = QStringLiteral("11");
    p.gk = QStringLiteral("05");
    p.gt = QStringLiteral("2");
    p.pt = QStringLiteral("1");
    p.regon = QStringLiteral("123456785");
    // An index into BestiaCategories, not a code: 2 is written as UchwalaBudzetowa in the element
    // tree below.
    p.kategoria = 2;
    // Also an index, into BestiaUnitTypes: 0 is written as Typ=G, and 1 is the city whose parts
    // are kept apart.
    p.typJednostki = type;
    p.rok = QStringLiteral("2009");
    p.numer = QStringLiteral("XV/12");
    p.dataWejscia = QDate(2009, 1, 1);
    p.dataPodjecia = QDate(2008, 12, 20);
    return p;
}

// The element tree as lines "path=text" (leaves) read back with QXmlStreamReader.
QStringList values(const std::vector<TBestiaItem>& items)
{
    QStringList out;
    // An empty field still leaves its space. An item without part and task therefore reads "801
    // 421 Wlasne   100.00" with three spaces before the amount, and the expected strings must
    // count them. Rozdzial and the fourth paragraph digit are not in the line; the element tree
    // test covers those.
    for (const TBestiaItem& i : items)
        out << i.dzial + QLatin1Char(' ') + i.par + QLatin1Char(' ') + i.rodzaj + QLatin1Char(' ') + i.czesc + QLatin1Char(' ') +
                   i.taskCode + QLatin1Char(' ') + BestiaAmount(i.wartosc);
    return out;
}

}  // namespace

// Each case compares whole lists, so the number and the order of the groups matter as much as
// their sums.
TEST(BestiaPlan, PositionsAreGroupedByClassificationKindPartAndTask)
{
    struct Case {
        const char* what;
        // Passed to page(): 0 is a commune, 1 a city.
        int type;
        // Passed to the writer's constructor; only with it does the task separate positions of one
        // classification.
        bool withTasks;
        std::vector<TBestiaPosition> positions;
        QStringList wydatki;
        QStringList dochody;
    };
    // The group is looked up among all earlier positions, not just the previous one: with own 1,
    // commissioned 2, own 4 the last amount goes back to the first group, giving 5.00 and 2.00.
    // The part counts only for a city: amounts 10 and 20 stay two lines for type 1 and become one
    // line of 30.00 with an empty part for type 0. A group whose amounts cancel out, 5.5 and -5.5,
    // is kept and shows 0.00.
    const std::vector<Case> cases = {
        {"own and commissioned on one classification stay apart", 0, false,
         {pos("W", "801", "80101", "421", "0", 100, "Wlasne"), pos("W", "801", "80101", "421", "0", 50, "Zlecone")},
         {QStringLiteral("801 421 Wlasne   100.00"), QStringLiteral("801 421 Zlecone   50.00")}, {}},
        {"two own ones are summed", 0, false,
         {pos("W", "801", "80101", "421", "0", 100.10, "Wlasne"), pos("W", "801", "80101", "421", "0", 0.2, "Wlasne")},
         {QStringLiteral("801 421 Wlasne   100.30")}, {}},
        {"own, commissioned, own again: the third joins the first of its group", 0, false,
         {pos("W", "801", "80101", "421", "0", 1, "Wlasne"), pos("W", "801", "80101", "421", "0", 2, "Zlecone"),
          pos("W", "801", "80101", "421", "0", 4, "Wlasne")},
         {QStringLiteral("801 421 Wlasne   5.00"), QStringLiteral("801 421 Zlecone   2.00")}, {}},
        {"a city keeps the municipal and district parts apart", 1, false,
         {pos("W", "600", "60016", "430", "0", 10, "Wlasne", "Gminna"), pos("W", "600", "60016", "430", "0", 20, "Wlasne", "Powiatowa")},
         {QStringLiteral("600 430 Wlasne Gminna  10.00"), QStringLiteral("600 430 Wlasne Powiatowa  20.00")}, {}},
        {"a commune sums them and writes no part", 0, false,
         {pos("W", "600", "60016", "430", "0", 10, "Wlasne", "Gminna"), pos("W", "600", "60016", "430", "0", 20, "Wlasne", "Powiatowa")},
         {QStringLiteral("600 430 Wlasne   30.00")}, {}},
        {"with tasks, two tasks of one classification stay apart with their codes", 0, true,
         {pos("W", "600", "60016", "430", "0", 10, "Wlasne", "", 7), pos("W", "600", "60016", "430", "0", 20, "Wlasne", "", 8)},
         {QStringLiteral("600 430 Wlasne  Z7 10.00"), QStringLiteral("600 430 Wlasne  Z8 20.00")}, {}},
        {"income carrying a source and expenditure carrying one are left out", 0, false,
         [] {
             // pos has no parameter for the source, so a lambda builds the vector and sets idZrfin
             // on single elements before the case takes it.
             std::vector<TBestiaPosition> v{pos("D", "756", "75615", "031", "0", 7), pos("D", "756", "75615", "031", "0", 9),
                                            pos("W", "801", "80101", "421", "0", 3)};
             // The second income and the sole expenditure get a source. What remains is the income
             // of 7, and the expenditure list must be empty rather than hold a zero item.
             v[1].idZrfin = 12;
             v[2].idZrfin = 12;
             return v;
         }(),
         {}, {QStringLiteral("756 031 Wlasne   7.00")}},
        {"a negative amount and a sum to zero", 0, false,
         {pos("W", "801", "80101", "421", "0", -12, "Wlasne"), pos("W", "801", "80101", "422", "0", 5.5),
          pos("W", "801", "80101", "422", "0", -5.5)},
         {QStringLiteral("801 421 Wlasne   -12.00"), QStringLiteral("801 422 Wlasne   0.00")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new writer for each case, so neither the page nor the task setting of one case can
        // reach the next.
        TBestiaEksport w(c.withTasks);
        // Must precede Aggregate, which needs the unit type to decide whether the part belongs to
        // the group.
        w.TakeUnitData(page(c.type));
        const TBestiaSections s = w.Aggregate(c.positions);
        EXPECT_EQ(values(s.wydatki), c.wydatki);
        EXPECT_EQ(values(s.dochody), c.dochody);
    }
}

// Here the kind does not separate: 100 own and 50 commissioned on paragraph 952 become one item of
// 150.00. Kind, part and task stay empty in the result, hence the leading space and the four
// spaces before the amount in the expected lines.
TEST(BestiaPlan, RevenueAndOutgoingsAreGroupedByParagraphAlone)
{
    TBestiaEksport w(false);
    w.TakeUnitData(page());
    // The flow letter picks the section: P goes to przychody and R to rozchody, as D and W go to
    // dochody and wydatki in the test above.
    const TBestiaSections s = w.Aggregate({pos("P", "", "", "952", "", 100, "Wlasne"), pos("P", "", "", "952", "", 50, "Zlecone"),
                                           pos("R", "", "", "992", "0", 30)});
    EXPECT_EQ(values(s.przychody), QStringList{QStringLiteral(" 952    150.00")});
    EXPECT_EQ(values(s.rozchody), QStringList{QStringLiteral(" 992    30.00")});
}

TEST(BestiaPlan, TheDocumentsElementTreeReadsBackInItsOrder)
{
    TBestiaEksport w(false);
    TBestiaPage p = page();
    // A symbol of blanks counts as none: the expected tree has no Symbol line, although the field
    // is not empty.
    p.symbol = QStringLiteral(" ");
    w.TakeUnitData(p);
    // Three of the positions have an empty fourth digit, which the document must write as P4=0.
    // The amounts are given short and come out padded, 1234.5 as 1234.50.
    const QByteArray bytes = w.DocumentBytes({pos("D", "756", "75615", "031", "", 1234.5), pos("W", "801", "80101", "421", "0", -12),
                                              pos("P", "", "", "952", "", 10), pos("R", "", "", "992", "", 3)},
                                             QStringLiteral("abcde"));
    // The byte order mark has to be the very first bytes, directly followed by the declaration.
    // The assertion ends the test here, since comparing the tree makes little sense when the start
    // is wrong.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // Dochody and Wydatki items carry the full classification and the kind, while Przychody and
    // Rozchody items have only paragraph, fourth digit and amount. BestiaTree gives no line for an
    // element without attributes and text, so this list cannot show an empty element.
    const QStringList want = {
        QStringLiteral("DokumentPlanistyczny@Wersja=0.1"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/Jednostka/Nazwa=Gmina Testowa"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/Jednostka/Typ=G"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/Jednostka/Regon=123456785"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/Jednostka/WK=02"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/Jednostka/PK=11"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/Jednostka/GK=05"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/Jednostka/GT=2"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/Jednostka/PT=1"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/Kategoria=UchwalaBudzetowa"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/RokBudzetowy=2009"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/Numer=XV/12"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/DataWejscia=2009-01-01"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/DataPodjecia=2008-12-20"),
        QStringLiteral("DokumentPlanistyczny/Naglowek/OrganPodejmujacy=Rada"),
        QStringLiteral("DokumentPlanistyczny/Zalaczniki/Dochody/Pozycja/Dzial=756"),
        QStringLiteral("DokumentPlanistyczny/Zalaczniki/Dochody/Pozycja/Rozdzial=75615"),
        QStringLiteral("DokumentPlanistyczny/Zalaczniki/Dochody/Pozycja/Paragraf=031"),
        QStringLiteral("DokumentPlanistyczny/Zalaczniki/Dochody/Pozycja/P4=0"),
        QStringLiteral("DokumentPlanistyczny/Zalaczniki/Dochody/Pozycja/Rodzaj=Wlasne"),
        QStringLiteral("DokumentPlanistyczny/Zalaczniki/Dochody/Pozycja/Wartosc=1234.50"),
        QStringLiteral("DokumentPlanistyczny/Zalaczniki/Wydatki/Pozycja/Dzial=801"),
        QStringLiteral("DokumentPlanistyczny/Zalaczniki/Wydatki/Pozycja/Rozdzial=80101"),
        QStringLiteral("DokumentPlanistyczny/Zalaczniki/Wydatki/Pozycja/Paragraf=421"),
        QStringLiteral("DokumentPlanistyczny/Zalaczniki/Wydatki/Pozycja/P4=0"),
        QStringLiteral("DokumentPlanistyczny/Zalaczniki/Wydatki/Pozycja/Rodzaj=Wlasne"),
        QStringLiteral("DokumentPlanistyczny/Zalaczniki/Wydatki/Pozycja/Wartosc=-12.00"),
        QStringLiteral("DokumentPlanistyczny/Zalaczniki/Przychody/Pozycja/Paragraf=952"),
        QStringLiteral("DokumentPlanistyczny/Zalaczniki/Przychody/Pozycja/P4=0"),
        QStringLiteral("DokumentPlanistyczny/Zalaczniki/Przychody/Pozycja/Wartosc=10.00"),
        QStringLiteral("DokumentPlanistyczny/Zalaczniki/Rozchody/Pozycja/Paragraf=992"),
        QStringLiteral("DokumentPlanistyczny/Zalaczniki/Rozchody/Pozycja/P4=0"),
        QStringLiteral("DokumentPlanistyczny/Zalaczniki/Rozchody/Pozycja/Wartosc=3.00"),
        QStringLiteral("DokumentPlanistyczny/Zalaczniki/Tekst/RTF=abcde"),
    };
    EXPECT_EQ(test::BestiaTree(bytes), want);
    // Empty sections are present; no text leaves out Tekst; the unit's ID when it has one.
    p.kodBestia = QStringLiteral("B-77");
    // The changed page is handed over again before the second document; the same writer then
    // serves for both.
    w.TakeUnitData(p);
    const QByteArray empty = w.DocumentBytes({}, QString());
    // Searched in the raw bytes, because BestiaTree would pass over these empty sections silently.
    for (const char* e : {"<Dochody/>", "<Wydatki/>", "<Przychody/>", "<Rozchody/>", "<ID>B-77</ID>"})
        EXPECT_TRUE(empty.contains(e)) << e;
    // The open prefix, without a closing bracket, matches the element in any form: filled, empty
    // or with attributes.
    EXPECT_FALSE(empty.contains("<Tekst"));
    EXPECT_FALSE(empty.contains("<Symbol"));
}

TEST(BestiaPlan, AKeptDocumentIsWellFormedWithPointAmountsUnderAPolishLocale)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bestia_plan.xml"));
    const QString log = dir.filePath(QStringLiteral("Eksport.log"));
    {
        // The locale object lives only in this block, around the writing. A Polish locale uses a
        // decimal comma, so a formatter that followed it would give 1234,50.
        test::PolishLocale pl(dir.filePath(QStringLiteral("locale")));
        // If the C locale could not be set, the amount checks below would pass without having
        // tested anything.
        EXPECT_TRUE(pl.cLocaleSet());
        TBestiaEksport w(false);
        w.TakeUnitData(page());
        w.WriteDocument(file, {pos("W", "801", "80101", "421", "0", 1234.5), pos("W", "801", "80102", "421", "0", -12)},
                        QStringLiteral("Treść uchwały."), log);
    }
    const QByteArray bytes = test::readFileBytes(file);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("<Wartosc>1234.50</Wartosc>"));
    EXPECT_TRUE(bytes.contains("<Wartosc>-12.00</Wartosc>"));
    EXPECT_TRUE(bytes.contains("<RTF>Treść uchwały.</RTF>"));
    // One written document adds exactly one line to the log: the path in the file system's
    // encoding, ended by CR and LF.
    EXPECT_EQ(test::readFileBytes(log), QFile::encodeName(file) + "\r\n");
    // The outside check runs only where xmllint is installed; elsewhere the byte checks above have
    // to do.
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (!xmllint.isEmpty()) {
        QProcess p;
        p.start(xmllint, {QStringLiteral("--noout"), file});
        // The exit code means something only once the process has ended, so a timeout of 30
        // seconds stops the test.
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
}

// The resolution's text loses only what ends it as stored: a NUL terminator or one line break,
// never a letter of the text.
TEST(BestiaPlan, TheResolutionsTextKeepsItsLastLetterAndDropsOnlyWhatEndsIt)
{
    // A NUL goes first, then one line break, where CR LF counts as a single break. "Treść", CR LF
    // and NUL therefore lose both endings, while "Akapit" with two CR LF pairs keeps one of them.
    // A text ending in a letter, a digit or the closing brace of RTF comes back unchanged.
    const struct {
        QString stored, written;
    } cases[] = {
        {QStringLiteral("Uchwała budżetowa na rok 2027"), QStringLiteral("Uchwała budżetowa na rok 2027")},
        {QStringLiteral("abcde"), QStringLiteral("abcde")},
        {QStringLiteral("Treść\r\n"), QStringLiteral("Treść")},
        {QStringLiteral("Treść\n"), QStringLiteral("Treść")},
        {QStringLiteral("Treść\r"), QStringLiteral("Treść")},
        {QStringLiteral("Treść") + QChar(0), QStringLiteral("Treść")},
        {QStringLiteral("Treść\r\n") + QChar(0), QStringLiteral("Treść")},
        {QStringLiteral("Akapit\r\n\r\n"), QStringLiteral("Akapit\r\n")},
        {QStringLiteral("{\\rtf1 Treść}"), QStringLiteral("{\\rtf1 Treść}")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_EQ(BestiaRtfText(c.stored), c.written);
    }
    // The same rule seen through a whole document: the final 7 must still stand before the closing
    // tag.
    TBestiaEksport w(false);
    w.TakeUnitData(page());
    EXPECT_TRUE(w.DocumentBytes({}, QStringLiteral("na rok 2027")).contains("<RTF>na rok 2027</RTF>"));
}

TEST(BestiaPlan, ATextXmlRefusesStopsTheDocumentNamingTheElement)
{
    struct Case {
        const char* what;
        QString nazwa;
        QString tresc;
        const char* element;
    };
    // XML 1.0 permits neither U+0001 nor U+000B, and a surrogate without its partner is no
    // character at all. The literal "ab\x01" "cd!" is split because a hex escape takes every hex
    // digit that follows, so c and d would otherwise become part of it.
    const Case cases[] = {
        {"a control character in the resolution's text", QStringLiteral("Gmina"), QStringLiteral("ab\x01" "cd!"), "RTF"},
        {"a control character in the name", QStringLiteral("Gmina\x0B"), QString(), "Nazwa"},
        {"a lone surrogate in the name", QStringLiteral("Gmina") + QChar(0xD800), QString(), "Nazwa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case makes the check for leftovers speak of this case alone.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("doc.xml"));
        TBestiaEksport w(false);
        TBestiaPage p = page();
        p.nazwa = c.nazwa;
        w.TakeUnitData(p);
        try {
            w.WriteDocument(file, {}, c.tresc, dir.filePath(QStringLiteral("Eksport.log")));
            // Records the failure without leaving the case, so the folder is still examined
            // afterwards.
            ADD_FAILURE() << "written";
        } catch (const TBestiaError& e) {
            // The message has to name the element, so that the user knows which text to correct.
            EXPECT_TRUE(e.message().contains(QLatin1String(c.element))) << e.message().toStdString();
        }
        // Neither the document nor the log may exist: the text must be refused before the log line
        // is written.
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
}

TEST(BestiaPlan, ThePageIsPrefilledFromTheOrgansCodes)
{
    // County code "00" gives the voivodship whether pt is empty or "3". With "11" the answer
    // depends on pt: "1" makes a Powiat and "3" a Gmina. When both codes are empty the result is
    // Gmina.
    const struct {
        const char* pt;
        const char* pk;
        const char* type;
    } cases[] = {
        {"1", "11", "P - Powiat"},
        {"2", "61", "M - Miasto na prawach powiatu"},
        {"", "00", "W - Województwo"},
        {"3", "00", "W - Województwo"},
        {"3", "11", "G - Gmina"},
        {"", "", "G - Gmina"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pt) + "/" + c.pk);
        // Filled by position, so the order of the members matters: name, REGON, then the codes wk,
        // pk, gk, gt and pt. The name says Powiat in every case, which shows that the type comes
        // from the codes and not from the name.
        TOrganIdentity o{QStringLiteral("Powiat X"), QStringLiteral("123"), QStringLiteral("02"), QString::fromLatin1(c.pk),
                         QStringLiteral("01"), QStringLiteral("1"), QString::fromLatin1(c.pt)};
        const TBestiaPage p = PrefillBestiaPage(o, QStringLiteral("2011"), QStringLiteral("XV/12"), QDate(2011, 1, 1), QDate(2010, 12, 20));
        // Compared by label through the list, so the test does not depend on the index itself.
        EXPECT_EQ(BestiaUnitTypes().value(p.typJednostki), QString::fromUtf8(c.type));
        EXPECT_EQ(p.nazwa, QStringLiteral("Powiat X"));
        EXPECT_EQ(BestiaCategories().value(p.kategoria), QStringLiteral("ProjektBudzetu"));
        EXPECT_EQ(BestiaOrgans().value(p.organ), QStringLiteral("Rada"));
        EXPECT_EQ(p.numer, QStringLiteral("XV/12"));
        EXPECT_EQ(p.dataWejscia, QDate(2011, 1, 1));
        EXPECT_EQ(p.dataPodjecia, QDate(2010, 12, 20));
        EXPECT_EQ(p.rok, QStringLiteral("2011"));
    }
    EXPECT_EQ(BestiaCategories().size(), 8);
    // Labels and codes are separate lists and both must have 11 entries; a type added to one needs
    // its partner in the other.
    EXPECT_EQ(BestiaUnitTypes().size(), 11);
    EXPECT_EQ(BestiaUnitTypeCodes().size(), 11);
}
