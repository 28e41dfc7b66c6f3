// The engine without PDF: expressions and their formatting, template errors, groups that start
// pages and repeat their headers, names found without regard to case.
#include "ReportFixtures.h"
#include <set>
#include <QPainter>
#include <QTemporaryDir>

using namespace tarvo;
using namespace tarvo::report;
using namespace tarvo::report::test;

namespace {

// Checks the report engine by loading short templates over in-memory tables and reading the
// prepared pages: their text, the items with their places in millimetres and fonts, or, for
// frames, the pixels painted from them. A test binds its tables, variables and callbacks to a
// Report, loads a template, calls PrepareReport() and then looks at Prepared(). Counters captured
// by the callbacks show how often the engine asked for a value, which the text alone cannot tell.
// Tables and captured variables must outlive the preparations that use them. Several tests prepare
// one Report twice to show what is kept and what is worked out again.
std::unique_ptr<data::MemTable> oneRow()
{
    return makeTable(QStringLiteral("d"),
                     {FieldDef::data("KWOTA", FieldType::Decimal), FieldDef::data("ILE", FieldType::Integer),
                      FieldDef::data("NAZWA", FieldType::String, 40), FieldDef::data("DATA", FieldType::Date),
                      FieldDef::data("CENA", FieldType::Float), FieldDef::data("PUSTE", FieldType::String, 5)},
                     {{money("1234567.5"), 3, QStringLiteral("Zażółć gęślą"), QDate(2011, 3, 5), 2.5, QVariant()}});
}

// One text object with `content` over one row of `d`; returns what it prints.
QString printOne(const QString& content, Report& r, const QString& attrs = QString())
{
    // The content is escaped so that quotes and signs such as < or <> in an expression survive as
    // XML text, while the attributes go in as they are. Both places are filled in one arg() call,
    // so a percent sign in the first is not replaced by the second.
    r.LoadFromText(QStringLiteral("<report><data dataset='d'><row height='5'><text width='150' height='5' %1>%2</text></row></data></report>")
                       .arg(attrs, content.toHtmlEscaped()),
                   QStringLiteral("test.fr3"));
    // Loading a new template keeps the datasets, variables and functions already bound, so callers
    // may print many contents with one Report. The text of the first page alone is returned.
    r.PrepareReport();
    return r.Prepared().pageText(0);
}

}  // namespace

TEST(ReportExpressions, ValuesAndTheirFormats)
{
    auto d = oneRow();
    Report r;
    r.SetDataSet(QStringLiteral("d"), d.get());
    // Rok is a value set for the report and Przeplyw is answered by the callback below; one case
    // prints both side by side.
    r.SetVariable(QStringLiteral("Rok"), 2011);
    // Returning false tells the engine that the name is not answered here. The variable Nieznana
    // then prints as nothing instead of raising an error.
    r.OnGetValue = [](const QString& name, QVariant& v) {
        if (name.compare(QLatin1String("Przeplyw"), Qt::CaseInsensitive) != 0) return false;
        v = QStringLiteral("DWS");
        return true;
    };
    // The attributes go into the text element unchanged and are empty by default. Some results to
    // trace: Copy counts from 1, so position 8 of Zażółć gęślą is the g after the space and five
    // letters give gęślą; 10 div 3 is 3, 10 mod 3 is 1 and 7 / 2 is 3,5; a doubled opening bracket
    // prints one bracket.
    struct Case {
        const char* text;
        const char* expected;
        const char* attrs = "";
    } cases[] = {
        {"[d.\"KWOTA\"]", "1 234 567,50"},                       // decimals as money by default
        {"[d.\"KWOTA\"]", "1 234 568", "format='### ### ### ### ##0'"},
        {"[D.\"kwota\"]", "1 234 567,50"},                       // names without regard to case
        {"[d.KWOTA - 0.5]", "1 234 567,00"},                     // exact decimal arithmetic
        {"[d.\"ILE\" * 2 + 1]", "7"},
        {"[10 div 3] [10 mod 3] [7 / 2]", "3 1 3,5"},
        {"[d.CENA]", "2,5"},
        {"[d.\"DATA\"]", "05.03.2011"},
        {"[d.\"DATA\"]", "2011-03-05", "dateformat='yyyy-MM-dd'"},
        {"[FormatDateTime('MM.yyyy', d.DATA)]", "03.2011"},
        {"[FormatFloat('### ##0.00', d.CENA * 1000)]", "2 500,00"},
        // A figure's text made at once: a real field read where it is held, a decimal, a null,
        // a text, and FormatFloat or Null chosen by IIF (nested too).
        {"[FormatFloat('### ##0.00', d.CENA)]|[FormatFloat('# ##0', d.KWOTA)]|[FormatFloat('0.00', d.PUSTE)]|[FormatFloat('0.00', '2,5')]",
         "2,50|1 234 568||2,50"},
        {"[IIF(d.ILE > 5, FormatFloat('0.00', d.CENA), Null)]|[IIF(d.ILE > 2, IIF(False, 'x', FormatFloat('0.0', d.CENA)), Null)]|[Null]|",
         "|2,5||"},
        {"[IIF(d.ILE > 2, d.ILE, Null)] [IIF(d.ILE > 2, d.KWOTA, Null)]", "3 1 234 567,50"},
        {"[IIF(d.ILE > 2, 'dużo', 'mało')]", "dużo"},
        {"[not (1 = 2) and (3 >= 3)] [1 <> 1 or False]", "Tak Nie"},
        {"[UpperCase(d.NAZWA)] [Copy(d.NAZWA, 8, 5)] [Length(d.NAZWA)]", "ZAŻÓŁĆ GĘŚLĄ gęślą 12"},
        {"[Trim('  a ')]|[d.PUSTE]|[Nieznana]|", "a|||"},            // null field, unanswered variable
        {"[Rok] [Przeplyw] [przeplyw]", "2011 DWS DWS"},
        {"[[nawias] ['it''s']", "[nawias] it's"},
        {"[Line]. [Page]/[TotalPages]", "1. 1/1"},
        {"[-d.ILE] [Abs(-2.25)] [Round(2.5)]", "-3 2,25 3,00"},
        {"[Str(d.KWOTA) + ' / ' + Str(d.CENA * 2) + ' / ' + d.ILE]", "1234567,5 / 5 / 3"},  // numbers joined to text
    };
    for (const Case& c : cases) {
        // The trace adds the expression to a failure message, since the comparison inside the loop
        // is the same line for all cases.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(printOne(QString::fromUtf8(c.text), r, QString::fromUtf8(c.attrs)), QString::fromUtf8(c.expected));
    }
}

TEST(ReportExpressions, AVariableSetWhileThePagesAreLaidOutIsReadFromThenOn)
{
    // Three rows are needed: one before the variable is set, the one that sets it and one that can
    // see it.
    auto d = makeTable(QStringLiteral("d"), {FieldDef::data("ILE", FieldType::Integer)}, {{1}, {2}, {3}});
    Report r;
    r.SetDataSet(QStringLiteral("d"), d.get());
    // A function that sets a report variable on the second row; the name is the window's until then.
    r.AddFunction(QStringLiteral("Ustaw"), [&](const QString&, const QVariantList& args) -> QVariant {
        // The text is worked out from left to right, so on row 2 Nowa has already been read as
        // okna when this call sets it. The new value first shows on row 3. The empty result keeps
        // the call itself out of the printed line.
        if (args.value(0).toInt() == 2) r.SetVariable(QStringLiteral("Nowa"), QStringLiteral("raportu"));
        return QString();
    });
    r.OnGetValue = [](const QString& name, QVariant& v) {
        // This comparison heeds case, so it relies on the template spelling the name exactly as
        // here.
        if (name != QLatin1String("Nowa")) return false;
        v = QStringLiteral("okna");
        return true;
    };
    // The value set for the report wins over the callback, which would still answer okna on row 3.
    EXPECT_EQ(printOne(QStringLiteral("[d.ILE]: [Nowa][Ustaw(d.ILE)]"), r), QStringLiteral("1: okna\n2: okna\n3: raportu"));
}

TEST(ReportExpressions, ARegisteredVariableIsAskedOnEveryRowBeforeTheWindowsValues)
{
    auto d = makeTable(QStringLiteral("d"), {FieldDef::data("ILE", FieldType::Integer)}, {{1}, {2}});
    Report r;
    r.SetDataSet(QStringLiteral("d"), d.get());
    int asked = 0;
    // The value carries both the row and the number of the call: row number plus ten times the
    // count. Row 1 gives w11 and w21, row 2 gives w32 and w42, so a value kept from an earlier
    // place or row would show at once.
    r.AddVariable(QStringLiteral("Wiersz"), [&] { return QVariant(QStringLiteral("w%1").arg(d->FieldByName("ILE").AsInteger() + 10 * ++asked)); });
    QStringList window;
    // This callback would answer any name, so the list of names it receives is what shows that the
    // registered variable did not fall through to it.
    r.OnGetValue = [&](const QString& name, QVariant& v) {
        window << name;
        v = QStringLiteral("okna");
        return true;
    };
    const QString text = QStringLiteral("[wiersz] [WIERSZ] [Inna]");
    EXPECT_EQ(printOne(text, r), QStringLiteral("w11 w21 okna\nw32 w42 okna"));
    // Inna is asked for once on each of the two rows. Neither spelling of the registered variable
    // appears in the list.
    EXPECT_EQ(window, QStringList({QStringLiteral("Inna"), QStringLiteral("Inna")}));
    // A value set for the report comes before it.
    r.SetVariable(QStringLiteral("wiersz"), QStringLiteral("stała"));
    // The name was registered with a capital letter and set in lower case, yet the set value
    // replaces it for both spellings in the text.
    EXPECT_EQ(printOne(text, r), QStringLiteral("stała stała okna\nstała stała okna"));
}

// A function with a real form prints through FormatFloat what its value prints: the real where the
// form gives one, the value (a null, a decimal, a real) where it declines; its arguments are
// worked out once either way, and elsewhere the function is asked for its value.
TEST(ReportExpressions, AFunctionsRealFormPrintsAsItsValue)
{
    // The four rows pick the four kinds of value from valueOf() below.
    auto d = makeTable(QStringLiteral("d"), {FieldDef::data("ILE", FieldType::Integer)}, {{1}, {2}, {3}, {4}});
    Report r;
    r.SetDataSet(QStringLiteral("d"), d.get());
    // Row 1 a real, 2 a null, 3 a decimal, 4 a negative real; the form declines the null and the decimal.
    auto valueOf = [](int row) -> QVariant {
        switch (row) {
        case 1: return 1234567.5;
        case 2: return QVariant();
        case 3: return QVariant::fromValue(Decimal(2500125, 3));
        // The decimal is 2500125 with three places, that is 2500.125. It lies halfway between two
        // hundredths, so its rounding to 2 500,13 must come out the same with and without the real
        // form.
        default: return -0.5;
        }
    };
    // Values counts calls of Figura for its value, reals counts calls of its real form, and
    // arguments counts how often the inner call Wiersz() is worked out.
    int values = 0, reals = 0, arguments = 0;
    r.AddFunction(QStringLiteral("Figura"), [&](const QString&, const QVariantList& args) {
        ++values;
        return valueOf(args.value(0).toInt());
    });
    r.AddFunction(QStringLiteral("Wiersz"), [&](const QString&, const QVariantList&) {
        ++arguments;
        return QVariant(d->FieldByName("ILE").AsInteger());
    });
    // The function stands in three places: directly in FormatFloat, in a FormatFloat chosen by
    // IIF, and alone. The first two can use a real form, while the third needs the value itself.
    const QString text = QStringLiteral("[FormatFloat('### ##0.00', Figura(Wiersz()))]|[IIF(d.ILE > 0, FormatFloat('#0', Figura(Wiersz())), Null)]|[Figura(Wiersz())]");
    // The first print has no real form yet and serves as the pattern for the second one.
    const QString asValues = printOne(text, r);
    EXPECT_EQ(asValues, QStringLiteral("1 234 567,50|1234568|1234567,5\n||\n2 500,13|2500|2 500,13\n-0,50|-1|-0,5"));
    // Three places on four rows make twelve calls.
    EXPECT_EQ(values, 12);
    // The count of the real form needs no reset, since that form is not registered until the next
    // statement.
    values = arguments = 0;
    // The form gives its number through the second parameter and returns true, or returns false to
    // decline. It must decline whatever is not a double: a null converted to a double would print
    // as 0,00 instead of nothing.
    r.AddRealForm(QStringLiteral("Figura"), [&](const QVariantList& args, double& out) {
        ++reals;
        const QVariant v = valueOf(args.value(0).toInt());
        if (v.typeId() != QMetaType::Double) return false;
        out = v.toDouble();
        return true;
    });
    EXPECT_EQ(printOne(text, r), asValues);
    EXPECT_EQ(reals, 8);       // the two FormatFloat places on each row
    EXPECT_EQ(values, 4 + 4);  // the declined rows' two places, and the plain place on every row
    // On the two rows where the form declines, both it and the function are called, yet Wiersz()
    // runs once for the place. The arguments already worked out are handed on to the second call.
    EXPECT_EQ(arguments, 12);  // once a place and row
}

// Whatever spelling the template or the registration uses, the callback gets the name in upper
// case, so its code can compare against one spelling.
TEST(ReportExpressions, RegisteredFunctionsGetUpperCaseNames)
{
    auto d = oneRow();
    Report r;
    r.SetDataSet(QStringLiteral("d"), d.get());
    QStringList calls;
    // Registered without a function of its own, this name is passed to OnUserFunction below.
    // GetImNaz has its own function and does not get there.
    r.AddFunction(QStringLiteral("Is_U_on_list"));
    r.AddFunction(QStringLiteral("GetImNaz"), [&](const QString& name, const QVariantList& args) -> QVariant {
        calls << name;
        return QStringLiteral("Jan Kowalski #%1").arg(args.value(0).toInt());
    });
    r.OnUserFunction = [&](const QString& name, const QVariantList& args) -> QVariant {
        calls << name;
        // A truth value prints as Tak or Nie. ILE is 3 in the row, so the answer here is true.
        return args.value(0).toInt() == 3;
    };
    EXPECT_EQ(printOne(QStringLiteral("[is_u_on_list(d.ILE)] [GETIMNAZ(7)]"), r), QStringLiteral("Tak Jan Kowalski #7"));
    // The list shows that each function ran once, in the order of the text.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("IS_U_ON_LIST"), QStringLiteral("GETIMNAZ")}));
}

TEST(ReportExpressions, ReadDataOnly)
{
    // Nothing in the language reaches SQL, files or processes: such names are unknown functions,
    // and errors are reported, never printed as text.
    auto d = oneRow();
    // The message is a part of the engine's error text, long enough to tell the cases apart.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"[Exec('rm -rf /')]", "Nieznana funkcja \"Exec\""},
        {"[SQL('DELETE FROM USER_')]", "Nieznana funkcja \"SQL\""},
        {"[LoadFile('/etc/passwd')]", "Nieznana funkcja \"LoadFile\""},
        {"[d.\"BRAK\"]", "nie ma pola \"BRAK\""},
        {"[qryInny.\"KWOTA\"]", "nieznany zbiór danych \"qryInny\""},
        {"[1 / 0]", "Dzielenie przez zero"},
        {"[Copy('a')]", "wymaga 3 argumentów"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Report r;
        r.SetDataSet(QStringLiteral("d"), d.get());
        try {
            // Loading and preparing both happen inside this call, so the check does not depend on
            // which of the two refuses the expression.
            printOne(QString::fromUtf8(c.text), r);
            ADD_FAILURE() << "no error";
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.message))) << e.text().toStdString();
            // The error must also name the template, which is the name printOne() gives when it
            // loads the text.
            EXPECT_TRUE(e.text().contains(QStringLiteral("test.fr3"))) << e.text().toStdString();
        }
    }
}

TEST(ReportTemplates, BadFilesAreRefusedNamingTheFileAndLeaveTheReportAsItWas)
{
    QTemporaryDir dir;
    // The file is closed when the local QFile goes out of scope, so its bytes are on disk before
    // the report opens it. Opening for writing empties an existing file, which lets the cases
    // below reuse one name.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // Twelve data elements inside one another go past the depth the engine accepts.
    QByteArray deep;
    for (int i = 0; i < 12; ++i) deep += "<data dataset='d'>";
    for (int i = 0; i < 12; ++i) deep += "</data>";
    QByteArray deepExpr = "((((((((((((((((((((((((((((((((((((((((((((((((((1))))))))))))))))))))))))))))))))))))))))))))))))))";
    // The bytes are written exactly as given, so a case may hold broken XML or nothing. The
    // largest one has kMaxTemplateBytes spaces between its tags, which makes it 17 bytes longer
    // than the limit: 8 for the opening tag and 9 for the closing one.
    struct Case {
        const char* what;
        QByteArray xml;
        const char* message;
    } cases[] = {
        {"not XML", "<report><title></report>", "niepoprawny XML"},
        {"empty", "", "plik jest pusty"},
        {"other root", "<raport/>", "elementem głównym musi być <report>"},
        {"unknown element", "<report><tytul/></report>", "nieznany element <tytul>"},
        {"unknown attribute", "<report><title height='5' kolor='red'/></report>", "nieznany atrybut \"kolor\""},
        {"bad number", "<report><title height='pięć'/></report>", "atrybut \"height\" elementu <title> ma złą wartość"},
        {"negative size", "<report><title height='5'><text width='-3'/></title></report>", "atrybut \"width\""},
        {"unclosed bracket", "<report><title><text>Suma [SUM(x</text></title></report>", "Brak nawiasu \"]\""},
        {"bad expression", "<report><title><text>[1 +* 2]</text></title></report>", "Błąd składni wyrażenia"},
        {"deep expression", "<report><title><text>[" + deepExpr + "]</text></title></report>", "zbyt głęboko zagnieżdżone"},
        {"data nesting", "<report>" + deep + "</report>", "zbyt głębokie zagnieżdżenie danych"},
        {"entities", "<!DOCTYPE r [<!ENTITY a 'aaaa'>]><report><title><text>&a;&a;</text></title></report>", "DTD"},
        {"data without dataset", "<report><data><row height='5'/></data></report>", "bez atrybutu \"dataset\""},
        {"link lists", "<report><data dataset='a'><data dataset='b' masterfields='X;Y' detailfields='X'/></data></report>",
         "różną długość"},
        {"group after row", "<report><data dataset='a'><row/><group condition='1'/></data></report>", "grupy muszą poprzedzać"},
        {"image outside", "<report><title><image width='5' height='5' file='../../etc/logo.png'/></title></report>",
         "poza folderem szablonu"},
        {"huge file", QByteArray("<report>") + QByteArray(int(kMaxTemplateBytes), ' ') + "</report>", "zbyt duży"},
        {"margins", "<report><page left='100' right='100'/></report>", "marginesy"},
    };
    // One Report goes through all the cases with a good template loaded. A case that damaged it
    // would show in the text and file name compared after each refusal.
    Report r;
    // Without this template the later comparisons would have nothing to compare with, so the test
    // stops here when it cannot be read.
    ASSERT_TRUE(r.LoadFromFile(templatePath(QStringLiteral("pages.fr3"))));
    const QString good = r.TemplateText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = write(QStringLiteral("Zły szablon.fr3"), c.xml);
        try {
            r.LoadFromFile(path);
            ADD_FAILURE() << "accepted";
        } catch (const ReportError& e) {
            // The name contains a space and Polish letters, so the message must carry it whole and
            // in quotes.
            EXPECT_TRUE(e.text().contains(QStringLiteral("\"Zły szablon.fr3\""))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.message))) << e.text().toStdString();
        }
        // A refused load must not leave half of the new template behind: text and file name still
        // belong to pages.fr3.
        EXPECT_EQ(r.TemplateText(), good);
        EXPECT_TRUE(r.FileName().endsWith(QLatin1String("pages.fr3")));
    }
    // A missing file is no error: the report is emptied and the caller decides.
    EXPECT_FALSE(r.LoadFromFile(dir.filePath(QStringLiteral("brak.fr3"))));
    // This is the difference from a bad file, which throws and keeps the old template: here the
    // call returns false and the old template is gone.
    EXPECT_TRUE(r.IsEmpty());
}

TEST(ReportBands, GroupsStartPagesAndRepeatTheirHeaders)
{
    // Section 700 gets 80 rows, which at 5 mm take 400 mm and cannot fit one page. The other two
    // sections get 3 rows and stay on a page each.
    std::vector<QVariantList> rows;
    for (const char* dzial : {"600", "700", "801"})
        for (int i = 1; i <= (QByteArray(dzial) == "700" ? 80 : 3); ++i) rows.push_back({QString::fromLatin1(dzial), i});
    auto d = makeTable(QStringLiteral("d"), {FieldDef::data("DZIAL", FieldType::String, 3), FieldDef::data("NR", FieldType::Integer)}, rows);
    Report r;
    r.SetDataSet(QStringLiteral("d"), d.get());
    // COUNT() in the header is printed before the rows of the group, so the engine must know the
    // whole group by then. MAX in the footer covers the same rows. TotalPages likewise is not
    // known until the last page is laid out.
    r.LoadFromText(QStringLiteral(R"(<report>
      <pagefooter height="5"><text width="100" height="5">Strona [Page] z [TotalPages]</text></pagefooter>
      <data dataset="d">
        <group condition='d."DZIAL"' newpage="true" repeatheader="true">
          <header height="6"><text width="100" height="5">Dział [d.DZIAL] pozycji [COUNT()]</text></header>
          <footer height="6"><text width="100" height="5">Koniec działu [d.DZIAL], ostatnia [MAX(d.NR)]</text></footer>
        </group>
        <row height="5"><text width="100" height="5">[d.NR]</text></row>
      </data>
    </report>)"),
                   QStringLiteral("grupy.fr3"));
    r.PrepareReport();
    // 600 on page 1; 700 (80 rows of 5 mm) spans pages 2 and 3 with its header on both; 801 on 4.
    ASSERT_EQ(r.PageCount(), 4);
    // Section 700 appears twice, since page 3 starts with its repeated header. The repeated header
    // still shows 80, the count of the whole group and not of the rows on that page.
    const QStringList firstLines = {QStringLiteral("Dział 600 pozycji 3"), QStringLiteral("Dział 700 pozycji 80"),
                                    QStringLiteral("Dział 700 pozycji 80"), QStringLiteral("Dział 801 pozycji 3")};
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        const QStringList lines = r.Prepared().pageText(p).split(QLatin1Char('\n'));
        EXPECT_EQ(lines.first(), firstLines[p]);
        EXPECT_EQ(lines.last(), QStringLiteral("Strona %1 z 4").arg(p + 1));
    }
    EXPECT_TRUE(r.Prepared().pageText(2).contains(QStringLiteral("Koniec działu 700, ostatnia 80")));
    // The count heeds case, so the footer with a small letter in działu is not counted. The one
    // hit is the header, which is not repeated on the page where it first stands.
    EXPECT_EQ(r.Prepared().pageText(0).count(QStringLiteral("Dział")), 1);
}

TEST(ReportBands, VisibilityEmptyDataAndFooterVariants)
{
    // A dataset with no rows is enough here, since the title, the summary and the page footer do
    // not depend on rows.
    auto empty = makeTable(QStringLiteral("d"), {FieldDef::data("NR", FieldType::Integer)}, {});
    Report r;
    r.SetDataSet(QStringLiteral("d"), empty.get());
    // The callback reads this variable by reference. Changing it between two preparations changes
    // the answer without loading the template again.
    bool numbered = false;
    r.OnGetValue = [&](const QString& name, QVariant& v) {
        // A name other than this one leaves through the else branch with false, so the final
        // return is reached just when a value was given.
        if (name == QLatin1String("PgFtNum_IsNum")) v = numbered;
        else return false;
        return true;
    };
    // The second text in the title has the constant condition False, while the page footer's
    // condition is a variable asked from the window.
    r.LoadFromText(QStringLiteral(R"(<report>
      <title height="5"><text width="50" height="5">Tytuł</text><text left="60" width="50" height="5" visible="False">ukryty</text></title>
      <pagefooter height="5" visible="PgFtNum_IsNum"><text width="50" height="5">- [Page] -</text></pagefooter>
      <data dataset="d"><header height="5"><text width="50" height="5">Nagłówek</text></header>
        <row height="5"><text width="50" height="5">[d.NR]</text></row></data>
      <summary height="5"><text width="50" height="5">Razem [SUM(d.NR)] z [COUNT()]</text></summary>
    </report>)"),
                   QStringLiteral("stopka.fr3"));
    r.PrepareReport();
    ASSERT_EQ(r.PageCount(), 1);
    // The band over the empty dataset prints neither its header nor a row. The summary still
    // prints, with 0 for both the sum and the count over no rows.
    EXPECT_EQ(r.Prepared().pageText(0), QStringLiteral("Tytuł\nRazem 0 z 0"));
    numbered = true;
    // The same loaded template is prepared again. The condition of the page footer is worked out
    // anew, so the line with the page number appears now.
    r.PrepareReport();
    EXPECT_EQ(r.Prepared().pageText(0), QStringLiteral("Tytuł\nRazem 0 z 0\n- 1 -"));
}

TEST(ReportFiles, NamesFoundWithoutRegardToCaseInsideTheFolderOnly)
{
    QTemporaryDir dir;
    // The folder and the file have mixed case, so that the names asked for below can differ from
    // both parts of the path.
    QDir(dir.path()).mkpath(QStringLiteral("BilansW"));
    QFile f(dir.filePath(QStringLiteral("BilansW/BilansW.fr3")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The expected path has the spelling found on disk. A search with other letters must return
    // this path and not the name it was given, which might not open where file names heed case.
    const QString expected = QDir::cleanPath(dir.filePath(QStringLiteral("BilansW/BilansW.fr3")));
    EXPECT_EQ(findFileNoCase(dir.path(), QStringLiteral("BilansW/BilansW.fr3")), expected);
    EXPECT_EQ(findFileNoCase(dir.path(), QStringLiteral("bilansw/BILANSW.FR3")), expected);
    // A slash at the end of the folder must not change the result, for instance by leaving two
    // slashes in the path.
    EXPECT_EQ(findFileNoCase(dir.path() + QStringLiteral("/"), QStringLiteral("BILANSW/bilansw.fr3")), expected);
    EXPECT_EQ(findFileNoCase(dir.path(), QStringLiteral("brak.fr3")), QString());
    EXPECT_EQ(findFileNoCase(dir.path(), QStringLiteral("BilansW")), QString());  // a folder is no template
    // This file really exists one level above the folder searched later. An empty answer there
    // comes from leaving the folder, not from a file that is absent.
    QFile outside(dir.filePath(QStringLiteral("Zewn.fr3")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    EXPECT_EQ(findFileNoCase(dir.path() + QStringLiteral("/BilansW"), QStringLiteral("../Zewn.fr3")), QString());
    // An empty name would point at the folder itself, so it too gives an empty path.
    EXPECT_EQ(findFileNoCase(dir.path(), QString()), QString());
}

TEST(ReportBands, ShapesImagesAndStretchingText)
{
    QTemporaryDir dir;
    // The picture has the same proportions as its 20 by 10 mm place in the template, and its pixel
    // size is checked below.
    QImage logo(20, 10, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(dir.filePath(QStringLiteral("herb.png"))));
    // Splitting at an empty separator yields the single letters, which are joined with spaces to
    // give the text places to wrap. The first row is one short word that needs no wrapping.
    auto d = makeTable(QStringLiteral("d"), {FieldDef::data("OPIS", FieldType::Memo)},
                       {{QStringLiteral("krótki")}, {QString(40, QLatin1Char('x')).split(QString()).join(QLatin1Char(' '))}});
    const QString text = QStringLiteral(R"(<report>
      <page left="10" top="10"/>
      <title height="12"><image width="20" height="10" file="herb.png"/><rect left="25" width="30" height="10" fill="#eeeeee"/>
        <line x1="60" y1="5" x2="100" y2="5" linewidth="0.5"/></title>
      <data dataset="d"><row height="5"><text width="20" height="5" stretch="true">[d.OPIS]</text></row></data>
      <summary height="5"><text width="50" height="5">koniec</text></summary>
    </report>)");
    Report r;
    r.SetDataSet(QStringLiteral("d"), d.get());
    // The third argument is the template's folder, from which herb.png is read.
    r.LoadFromText(text, QStringLiteral("ksztalty.fr3"), dir.path());
    r.PrepareReport();
    const auto& items = r.Prepared().pages.at(0).items;
    // Three items come from the title, one from each of the two rows and one from the summary, in
    // the order of the template. The checks below use these positions.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].kind, PreparedItem::Image);
    EXPECT_EQ(r.Prepared().images.at(items[0].image).size(), QSize(20, 10));
    EXPECT_EQ(items[1].kind, PreparedItem::Rect);
    // Places are given in page millimetres with the margins added: left 10 + 25 = 35, and top 10 +
    // 0 = 10.
    EXPECT_EQ(items[1].rect, QRectF(35, 10, 30, 10));
    EXPECT_EQ(items[2].kind, PreparedItem::Line);
    // A line keeps its two end points in the rectangle, so this one has no height: from 10 + 60 =
    // 70 to 10 + 100 = 110, both at 10 + 5 = 15.
    EXPECT_EQ(items[2].rect, QRectF(QPointF(70, 15), QPointF(110, 15)));
    // The short text keeps its 5 mm; the long one wraps over several lines and pushes the summary down.
    EXPECT_EQ(items[3].rect, QRectF(10, 22, 20, 5));
    // The second row starts right below the first one, at 22 + 5 = 27.
    EXPECT_EQ(items[4].rect.top(), 27);
    EXPECT_GT(items[4].rect.height(), 15);
    // The summary starts where the stretched text ends, so the height of the row grew along with
    // its text.
    EXPECT_DOUBLE_EQ(items[5].rect.top(), items[4].rect.bottom());
    EXPECT_EQ(items[5].text, QStringLiteral("koniec"));
    // Without a folder no image may be read.
    EXPECT_THROW(r.LoadFromText(text, QStringLiteral("ksztalty.fr3")), ReportError);
}

// A long print repeats its texts (the same unit or task under many groups) and measures each
// once, but in the width and size of the object that prints it: the same words wrap to more lines
// in a narrow cell or in larger letters than in a wide cell, on every row alike.
TEST(ReportBands, ARepeatedTextWrapsInEachObjectsOwnWidthAndSize)
{
    // Empty parts are dropped here, so the text has no space at its start or end, just sixty
    // letters with a space between neighbours.
    const QString words = QString(60, QLatin1Char('x')).split(QString(), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    // The three rows are equal on purpose: if a measured height were shared by text alone, the
    // three objects below would get the same height.
    auto d = makeTable(QStringLiteral("d"), {FieldDef::data("OPIS", FieldType::Memo)}, {{words}, {words}, {words}});
    Report r;
    r.SetDataSet(QStringLiteral("d"), d.get());
    // The first two objects differ in width alone, the last two in letter size alone. A height
    // that ignores either one is caught by one of the comparisons below.
    r.LoadFromText(QStringLiteral(R"(<report><page left="0" top="0"/><data dataset="d"><row height="5">
        <text left="0" width="20" height="5" stretch="true">[d.OPIS]</text>
        <text left="30" width="80" height="5" stretch="true">[d.OPIS]</text>
        <text left="120" width="80" height="5" size="20" stretch="true">[d.OPIS]</text>
      </row></data></report>)"),
                   QStringLiteral("powtorzenia.fr3"));
    r.PrepareReport();
    ASSERT_EQ(r.PageCount(), 1);
    const auto& items = r.Prepared().pages.at(0).items;
    // The items come row by row, three to a row, so object o of a row has the index row * 3 + o.
    ASSERT_EQ(items.size(), 9u);
    // The first row is the pattern. The later rows must repeat its heights, whether these are
    // measured again or taken from an earlier measurement.
    for (size_t row = 1; row < 3; ++row)
        for (size_t o = 0; o < 3; ++o) EXPECT_DOUBLE_EQ(items[row * 3 + o].rect.height(), items[o].rect.height()) << row << o;
    EXPECT_GT(items[0].rect.height(), items[1].rect.height());  // narrow over wide
    EXPECT_GT(items[2].rect.height(), items[1].rect.height());  // larger letters over smaller
    // If the wide text stayed on one line, the comparisons above would say little about wrapping.
    EXPECT_GT(items[1].rect.height(), 5);                        // the wide one wraps too
}

TEST(ReportBands, PageNumberingFollowsTheWindowsChoices)
{
    auto d = makeTable(QStringLiteral("qry"), {FieldDef::data("NR", FieldType::Integer)}, {{1}, {2}, {3}, {4}});
    // The first five members are the answers given to the template, the last two what page 2 must
    // show. In these cases format 1 prints the page alone and 2 adds the page count; text 1 puts
    // dashes around the number and 2 writes Strona before it; align 0, 1 and 2 stand for left,
    // centre and right.
    struct Case {
        bool isNum, isSep;
        int format, text, align;
        const char* secondPage;  // footer text of page 2 of 2
        Qt::Alignment alignment;
    } cases[] = {
        {false, true, 0, 0, 2, "", {}},
        {true, false, 1, 0, 2, "2", Qt::AlignRight},
        {true, true, 2, 0, 0, "2 / 2", Qt::AlignLeft},
        {true, true, 1, 1, 1, "- 2 -", Qt::AlignHCenter},
        {true, false, 2, 2, 2, "Strona: 2 / 2", Qt::AlignRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondPage);
        Report r;
        r.SetDataSet(QStringLiteral("qry"), d.get());
        // The answers come from the case of this round, captured by reference, and a name outside
        // the five is left unanswered.
        r.OnGetValue = [&](const QString& name, QVariant& v) {
            if (name == QLatin1String("PgFtNum_IsNum")) v = c.isNum;
            else if (name == QLatin1String("PgFtNum_IsSep")) v = c.isSep;
            else if (name == QLatin1String("PgFtNum_Format")) v = c.format;
            else if (name == QLatin1String("PgFtNum_Text")) v = c.text;
            else if (name == QLatin1String("PgFtNum_Align")) v = c.align;
            else return false;
            return true;
        };
        ASSERT_TRUE(r.LoadFromFile(templatePath(QStringLiteral("pagefooter.fr3"))));
        r.PrepareReport();
        // The second page is looked at, so that the number 2 can be told from the constant 1 that
        // a footer might print on a first page.
        ASSERT_EQ(r.PageCount(), 2);
        const auto& items = r.Prepared().pages[1].items;
        // The separator is the one line expected on the page, so the presence of any line item
        // tells whether it was printed.
        const bool rule = std::any_of(items.begin(), items.end(), [](const PreparedItem& i) { return i.kind == PreparedItem::Line; });
        EXPECT_EQ(rule, c.isSep);
        const PreparedItem* footer = nullptr;
        // Places are in millimetres, so a text starting below 250 belongs to the foot of the page
        // and not to the rows. If several match, the last one is taken.
        for (const auto& i : items)
            if (i.kind == PreparedItem::Text && i.rect.top() > 250) footer = &i;
        // With numbering switched off no text may stand at the foot, and there is nothing further
        // to compare in this case.
        if (!c.isNum) {
            EXPECT_EQ(footer, nullptr);
            continue;
        }
        ASSERT_NE(footer, nullptr);
        EXPECT_EQ(footer->text, QString::fromUtf8(c.secondPage));
        // The alignment also holds a vertical part, which the mask removes before the comparison.
        EXPECT_EQ(footer->align & Qt::AlignHorizontal_Mask, c.alignment);
    }
}

TEST(ReportBands, AggregatesReachNestedBands)
{
    // Units 1 and 2 have type A and unit 3 has type B, already in the order of the group
    // condition, since a group ends when its value changes.
    auto units = makeTable(QStringLiteral("jb"), {FieldDef::data("ID_JB", FieldType::Integer), FieldDef::data("TYP", FieldType::String, 1)},
                           {{1, "A"}, {2, "A"}, {3, "B"}});
    auto tasks = makeTable(QStringLiteral("zad"), {FieldDef::data("ID_ZAD", FieldType::Integer), FieldDef::data("ID_JB", FieldType::Integer)},
                           {{10, 1}, {11, 1}, {12, 2}, {13, 3}});
    // The amounts are powers of two, so a wrong sum shows exactly which positions were added or
    // left out.
    auto pos = makeTable(QStringLiteral("poz"), {FieldDef::data("ID_ZAD", FieldType::Integer), FieldDef::data("KW", FieldType::Decimal)},
                         {{10, money("1")}, {10, money("2")}, {11, money("4")}, {12, money("8")}, {13, money("16")}, {99, money("32")}});
    Report r;
    r.SetDataSet(QStringLiteral("jb"), units.get());
    r.SetDataSet(QStringLiteral("zad"), tasks.get());
    r.SetDataSet(QStringLiteral("poz"), pos.get());
    // The band over poz has a row without text. It prints nothing, but its links tell which
    // positions belong to a task, and through the task to a unit, a type and the whole report.
    r.LoadFromText(QStringLiteral(R"(<report>
      <title height="5"><text width="90" height="5">Razem [SUM(poz.KW)] w [COUNT(zad.ID_ZAD)] zadaniach</text></title>
      <data dataset="jb">
        <group condition="jb.TYP"><header height="5"><text width="90" height="5">Typ [jb.TYP]: [SUM(poz.KW)], max [MAX(poz.KW)]</text></header></group>
        <row height="5"><text width="90" height="5">Jednostka [jb.ID_JB]: [SUM(poz.KW)], średnio [AVG(poz.KW)]</text></row>
        <data dataset="zad" masterfields="ID_JB" detailfields="ID_JB">
          <row height="5"><text width="90" height="5">Zadanie [zad.ID_ZAD]: [SUM(poz.KW)] z [COUNT(poz.KW)]</text></row>
          <data dataset="poz" masterfields="ID_ZAD" detailfields="ID_ZAD"><row height="5"/></data>
        </data>
      </data>
    </report>)"),
                   QStringLiteral("sumy.fr3"));
    r.PrepareReport();
    // Unit 1 has tasks 10 and 11 with 1 + 2 + 4 = 7,00 over three positions, so its average is 7 /
    // 3. Type A adds the 8 of unit 2 and gets 15,00. The title has 31,00, the sum without the 32
    // of the unlinked position.
    EXPECT_EQ(r.Prepared().pageText(0), QStringLiteral("Razem 31,00 w 4 zadaniach\n"  // position 99 has no task
                                                       "Typ A: 15,00, max 8,00\n"
                                                       "Jednostka 1: 7,00, średnio 2,33333333333333\n"
                                                       "Zadanie 10: 3,00 z 2\n"
                                                       "Zadanie 11: 4,00 z 1\n"
                                                       "Jednostka 2: 8,00, średnio 8\n"
                                                       "Zadanie 12: 8,00 z 1\n"
                                                       "Typ B: 16,00, max 16,00\n"
                                                       "Jednostka 3: 16,00, średnio 16\n"
                                                       "Zadanie 13: 16,00 z 1"));
}

TEST(ReportBands, HeadersAreNotLeftAloneAtThePageFoot)
{
    // 53 rows of group A end 6 mm above the page foot: B's header would fit there, its first row not.
    std::vector<QVariantList> rows;
    // The 53 rows and their group header take 53 * 5 + 6 = 271 mm of the 277 mm left between the
    // margins.
    for (int i = 0; i < 53; ++i) rows.push_back({QStringLiteral("A")});
    rows.push_back({QStringLiteral("B")});
    auto d = makeTable(QStringLiteral("d"), {FieldDef::data("GR", FieldType::String, 1)}, rows);
    // The second, empty variant leaves the group out. The 54 rows then need 270 mm and fit one
    // page, which shows that the page break comes from the header.
    for (const char* header : {"<group condition='d.GR'><header height='6'><text width='50' height='5'>Grupa [d.GR]</text></header></group>",
                               ""}) {
        Report r;
        r.SetDataSet(QStringLiteral("d"), d.get());
        r.LoadFromText(QStringLiteral("<report><data dataset='d'>%1<row height='5'><text width='50' height='5'>[d.GR]</text></row></data></report>")
                           .arg(QString::fromLatin1(header)),
                       QStringLiteral("stopka.fr3"));
        r.PrepareReport();
        // An empty template part starts with the closing zero, so this is true just for the
        // variant with the group.
        const bool grouped = *header != 0;
        SCOPED_TRACE(grouped);
        ASSERT_EQ(r.PageCount(), grouped ? 2 : 1);
        // Group B's header would just fill the last 6 mm. It must move to page 2 together with its
        // first row, as the next check shows.
        EXPECT_FALSE(r.Prepared().pageText(0).contains(QStringLiteral("Grupa B")));
        if (grouped) EXPECT_EQ(r.Prepared().pageText(1), QStringLiteral("Grupa B\nB"));
    }
}

TEST(ReportOutput, FramesAreDrawnWhereTheirCellsAre)
{
    Report r;
    // The template has no data band and no dataset is bound; the title alone makes the page. Box
    // and cells start at the margins, so 10 mm is added to the places below.
    r.LoadFromText(QStringLiteral(R"(<report><page left="10" top="10"/>
      <title height="20">
        <text left="0" top="0" width="30" height="10" frame="all" linewidth="0.5"></text>
        <text left="40" top="0" width="20" height="10" frame="b" linewidth="0.5"></text>
        <text left="60" top="0" width="20" height="10" frame="b" linewidth="0.5"></text>
        <line x1="0" y1="15" x2="80" y2="15" linewidth="0.5" color="#ff0000"/>
      </title></report>)"),
                   QStringLiteral("ramki.fr3"));
    r.PrepareReport();
    // 10 pixels a millimetre.
    QImage img(2100, 2970, QImage::Format_RGB32);
    img.setDotsPerMeterX(10000);
    img.setDotsPerMeterY(10000);
    img.fill(Qt::white);
    {
        // The painter lives in its own block, so that it has finished with the image before the
        // pixels are read.
        QPainter p(&img);
        r.PaintPage(p, 0, QRectF(0, 0, img.width(), img.height()), false);
    }
    auto dark = [&](double xMm, double yMm) { return qGray(img.pixel(qRound(xMm * 10), qRound(yMm * 10))) < 128; };
    // The box spans 10 to 40 mm across and 10 to 20 mm down. The two cells with a bottom frame
    // span 50 to 70 and 70 to 90 mm, so 45 lies in the gap before them and 95 beyond their end.
    struct Probe {
        double x, y;
        bool dark;
    } probes[] = {
        {10, 15, true}, {40, 15, true}, {25, 10, true}, {25, 20, true},  // the four sides of the box
        {25, 15, false},                                                   // its inside
        {50, 20, true}, {60, 20, true}, {75, 20, true},                    // the joined bottom line
        {50, 10, false}, {60, 15, false}, {45, 20, false}, {95, 20, false}, // no other sides; gap
    };
    for (const Probe& p : probes) EXPECT_EQ(dark(p.x, p.y), p.dark) << p.x << " " << p.y;
    // Pixel 500, 250 is the point 50 mm across and 25 mm down, on the line drawn at 10 + 15 mm.
    EXPECT_EQ(QColor(img.pixel(500, 250)), QColor(Qt::red));  // the line keeps its colour
}

namespace {

// Sorted by section and chapter, so groups by either field come out whole. The amounts add up to
// 30 for section 600, 5 for section 700 and 35 in all, which tells from the sum how the rows were
// grouped.
std::unique_ptr<data::MemTable> sectionsAndChapters()
{
    return makeTable(QStringLiteral("d"),
                     {FieldDef::data("DZIAL", FieldType::String, 3), FieldDef::data("ROZDZIAL", FieldType::String, 5),
                      FieldDef::data("KWOTA", FieldType::Integer)},
                     {{"600", "60014", 10}, {"600", "60016", 20}, {"700", "70005", 5}});
}

}  // namespace

// A group's condition and a text's content can come from an expression the report reads once per
// preparation (a window decides which field groups); Null or '' makes one group, or no text.
TEST(ReportBands, GroupConditionsAndTextsGivenByExpressions)
{
    // The condition is the text of an expression, which the report then reads as if it stood in
    // the template. The title is template text, so a field in brackets inside it is filled in for
    // the group that prints it.
    struct Case {
        const char* name;
        QVariant condition, title;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"by section", QStringLiteral("d.\"DZIAL\""), QStringLiteral("Dział [d.\"DZIAL\"]"),
         QStringLiteral("Dział 600 razem 30\n60014\n60016\nDział 700 razem 5\n70005")},
        {"by chapter", QStringLiteral("d.\"ROZDZIAL\""), QStringLiteral("[d.\"ROZDZIAL\"]:"),
         QStringLiteral("60014: razem 10\n60014\n60016: razem 20\n60016\n70005: razem 5\n70005")},
        {"null: one group, no text", QVariant(), QVariant(), QStringLiteral("razem 35\n60014\n60016\n70005")},
        {"empty: one group, no text", QString(), QString(), QStringLiteral("razem 35\n60014\n60016\n70005")},
    };
    auto d = sectionsAndChapters();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Report r;
        r.SetDataSet(QStringLiteral("d"), d.get());
        // The counters start again with every case, as each case has a Report of its own.
        int conditionCalls = 0, titleCalls = 0;
        r.AddFunction(QStringLiteral("Warunek"), [&](const QString&, const QVariantList&) {
            ++conditionCalls;
            return c.condition;
        });
        r.AddFunction(QStringLiteral("Tytul"), [&](const QString&, const QVariantList&) {
            ++titleCalls;
            return c.title;
        });
        // The raw string needs the delimiter T, because the attribute values end in a parenthesis
        // followed by a quote, which would close a plain raw string.
        r.LoadFromText(QStringLiteral(R"T(<report><data dataset="d">
            <group conditiontext="Warunek()">
              <header height="5"><text width="40" height="5" textfrom="Tytul()"/><text left="40" width="40" height="5">razem [SUM(d.KWOTA)]</text></header>
            </group>
            <row height="5"><text width="40" height="5">[d.ROZDZIAL]</text></row>
          </data></report>)T"),
                       QStringLiteral("warunki.fr3"));
        r.PrepareReport();
        // Two texts standing side by side in the header are parted by a tab, which is turned into
        // a space to match the expected text.
        EXPECT_EQ(r.Prepared().pageText(0).replace(QLatin1Char('\t'), QLatin1Char(' ')), c.expected);
        // One call serves the whole preparation, even where the header prints for two or three
        // groups.
        EXPECT_EQ(conditionCalls, 1);
        EXPECT_EQ(titleCalls, 1);
        // A second preparation reads them again.
        r.PrepareReport();
        // A kept answer from the first preparation would be out of date once the window's choice
        // has changed.
        EXPECT_EQ(conditionCalls, 2);
    }
}

TEST(ReportBands, ExpressionGivenConditionOrTextThatIsNotAnExpressionNamesTheReport)
{
    auto d = sectionsAndChapters();
    // The first text is a field name whose double quote is not closed, the second has an opening
    // bracket without its end. Both are valid text values for the outer expression, so the trouble
    // shows when the result is read as a condition or a content.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {R"T(<group conditiontext="'d.&quot;DZIAL'"><header height="5"/></group>)T", "<row height='5'/>"},
        {"", R"T(<row height="5"><text width="40" height="5" textfrom="'Dział [d.DZIAL'"/></row>)T"},
    };
    for (const auto& [group, row] : cases) {
        SCOPED_TRACE(row);
        Report r;
        r.SetDataSet(QStringLiteral("d"), d.get());
        // The load is outside the try block and must succeed, since at this point the engine has
        // just the outer expression.
        r.LoadFromText(QStringLiteral("<report><data dataset='d'>%1%2</data></report>").arg(QLatin1String(group), QLatin1String(row)),
                       QStringLiteral("zle.fr3"));
        try {
            r.PrepareReport();
            ADD_FAILURE() << "prepared";
        } catch (const ReportError& e) {
            // The inner text is not written in the template, so the file name is what leads the
            // reader of the message to the right report.
            EXPECT_TRUE(e.text().contains(QStringLiteral("zle.fr3"))) << e.text().toStdString();
        }
    }
    // Both ways at once, or text beside textfrom, are refused when read.
    for (const char* bad : {R"T(<data dataset="d"><group condition="1" conditiontext="'1'"/><row height="5"/></data>)T",
                            R"T(<title height="5"><text width="9" height="5" textfrom="'a'">b</text></title>)T",
                            R"T(<title height="5" arrange="down"/>)T"}) {
        SCOPED_TRACE(bad);
        Report r;
        // The third template has a value that arrange does not accept. These three can be judged
        // without working anything out, so the load refuses them.
        EXPECT_THROW(r.LoadFromText(QStringLiteral("<report>%1</report>").arg(QLatin1String(bad)), QStringLiteral("zle.fr3")), ReportError);
    }
}

// Objects of a band set across stand side by side from the first one's left edge; a hidden one
// leaves no gap, and a width may come from an expression in pixels at 96 dpi.
TEST(ReportBands, ObjectsSideBySideHiddenOnesLeaveNoGapWidthsFromExpressions)
{
    // Pixels are given at 96 to the inch, so 96 of them make 25.4 mm.
    struct Case {
        const char* name;
        bool bVisible;
        int cPx;
        std::vector<std::pair<double, double>> expected;  // left, width of each text printed (mm, page margin 10)
    };
    // In the first case A starts at 10 + 5 = 15 and is 20 wide, B follows at 35, C at 45 and D at
    // 45 + 25.4 = 70.4. With B hidden, C moves up to 35 and D to 60.4. A width of zero still
    // leaves an item, and D then starts at the same place.
    const std::vector<Case> cases = {
        {"all shown", true, 96, {{15, 20}, {35, 10}, {45, 25.4}, {70.4, 5}}},
        {"middle hidden", false, 96, {{15, 20}, {35, 25.4}, {60.4, 5}}},
        {"width from pixels", true, 48, {{15, 20}, {35, 10}, {45, 12.7}, {57.7, 5}}},
        {"zero pixels", false, 0, {{15, 20}, {35, 0}, {35, 5}}},
    };
    auto d = sectionsAndChapters();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Report r;
        r.SetDataSet(QStringLiteral("d"), d.get());
        r.SetVariable(QStringLiteral("PokazB"), c.bVisible);
        // The left of 100 for B and of 0 for D have no effect in a band set across, and neither
        // have the plain widths where widthpx gives another.
        r.LoadFromText(QStringLiteral(R"T(<report><page left="10"/><title height="5" arrange="across">
              <text left="5" width="20" height="5">A</text>
              <text left="100" width="10" height="5" visible="PokazB">B</text>
              <line x1="0" y1="5" x2="190" y2="5"/>
              <text width="1" height="5" widthpx="Szer('C')">C</text>
              <text left="0" width="5" height="5" widthpx="Szer('D')">D</text>
            </title></report>)T"),
                       QStringLiteral("obok.fr3"));
        // The function is registered after the load, which is early enough, as the widths are not
        // worked out until PrepareReport().
        r.AddFunction(QStringLiteral("Szer"), [&](const QString&, const QVariantList& args) -> QVariant {
            // For D the result is 5 mm expressed in pixels, about 18.9, so the expected width of 5
            // holds just when fractions of a pixel are kept.
            return args.value(0).toString() == QLatin1String("C") ? QVariant(c.cPx) : QVariant(5 * 96 / 25.4);
        });
        r.PrepareReport();
        std::vector<std::pair<double, double>> got;
        // The line is left out of this list, as it takes no part in the row of texts.
        for (const PreparedItem& it : r.Prepared().pages[0].items)
            if (it.kind == PreparedItem::Text) got.emplace_back(it.rect.left(), it.rect.width());
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            // Turning pixels into millimetres leaves small rounding differences, hence a tolerance
            // instead of equality.
            EXPECT_NEAR(got[i].first, c.expected[i].first, 1e-6) << i;
            EXPECT_NEAR(got[i].second, c.expected[i].second, 1e-6) << i;
        }
        // The line keeps its own place.
        for (const PreparedItem& it : r.Prepared().pages[0].items)
            if (it.kind == PreparedItem::Line) {
                // The line starts at its own 0 plus the margin of 10, although it stands between B
                // and C in the template.
                EXPECT_NEAR(it.rect.left(), 10, 1e-6);
            }
    }
}

// A text's font size given by an expression: a number or a text holding one, read once per
// preparation where the text is first placed; what is no usable size leaves the text's own size
// (or the page's); the window's font change is added to it; a stretching text measures itself
// in the size it prints in.
TEST(ReportBands, FontSizeGivenByAnExpression)
{
    // A Case gives the answer of the size expression, the text's own size and the window's change,
    // then the size that must come out.
    struct Case {
        const char* name;
        QVariant size;
        const char* ownSize;  // the text's `size` attribute, "" none
        int delta;            // ChangeFontSize
        double expected;      // points the text prints in
    };
    // The order of the steps shows in the last two cases: 9 + 2 = 11 is usable, while 2 - 4 = -2
    // is not, and then the own size takes its place with the same change, 8 - 4 = 4.
    const std::vector<Case> cases = {
        {"text holding a number", QStringLiteral("9"), "", 0, 9},
        {"text with spaces and a decimal comma", QStringLiteral(" 10,5 "), "", 0, 10.5},
        {"a number", 12, "", 0, 12},
        {"a decimal", money("11.5"), "", 0, 11.5},
        {"null: the page's size", QVariant(), "", 0, 7},
        {"not a number: the text's own size", QStringLiteral("x"), "6.5", 0, 6.5},
        {"empty: the page's size", QString(), "", 0, 7},
        {"zero: the page's size", 0, "", 0, 7},
        {"a truth value is no size", true, "", 0, 7},
        {"above 200 counts as 200", 500, "", 0, 200},
        {"the window's font change added", QStringLiteral("9"), "", 2, 11},
        {"the change below 1 leaves the own size changed", QStringLiteral("2"), "8", -4, 4},
    };
    auto d = sectionsAndChapters();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Report r;
        r.SetDataSet(QStringLiteral("d"), d.get());
        int calls = 0;
        r.AddFunction(QStringLiteral("Rozmiar"), [&](const QString&, const QVariantList&) {
            ++calls;
            return c.size;
        });
        // An empty own size leaves the attribute out altogether, so that the page's font size of 7
        // is what remains.
        const QString own = *c.ownSize ? QStringLiteral(" size=\"%1\"").arg(QLatin1String(c.ownSize)) : QString();
        // Wide enough for the largest size, which the engine would otherwise print smaller.
        r.LoadFromText(QStringLiteral(R"T(<report><page size="A3" orientation="landscape" fontsize="7"/><data dataset="d">
            <row height="5"><text width="370" height="5" sizefrom="Rozmiar()"%1>[d.ROZDZIAL]</text><text left="370" width="30" height="5">stały</text></row>
          </data></report>)T").arg(own),
                       QStringLiteral("rozmiar.fr3"));
        // The change is made before the preparation, in which the sizes are worked out.
        r.ChangeFontSize(c.delta);
        r.PrepareReport();
        const PreparedReport& p = r.Prepared();
        int rows = 0;
        for (const PreparedItem& it : p.pages.at(0).items) {
            if (it.kind != PreparedItem::Text) continue;
            // The second text has no size expression and shows that the neighbour's size does not
            // spread to it. It prints in the page's 7 points plus the change, for example 7 - 4 =
            // 3, and in no less than 1.
            const double expected = it.text == QStringLiteral("stały") ? std::max(1, 7 + c.delta) : c.expected;
            EXPECT_DOUBLE_EQ(p.fonts.at(size_t(it.font)).pointSizeF(), expected) << it.text.toStdString();
            // Counts the texts that used the size expression. Without it the loop would pass on a
            // page with no such text.
            rows += it.text != QStringLiteral("stały");
        }
        EXPECT_EQ(rows, 3);
        // Three rows print the text, but the size is asked for once.
        EXPECT_EQ(calls, 1);
        r.PrepareReport();
        EXPECT_EQ(calls, 2);
    }
}

// A stretching text grows by the lines of the size it prints in; a hidden one never asks for its size.
TEST(ReportBands, StretchingTextMeasuredInItsGivenSizeAndHiddenTextNotAsked)
{
    auto d = makeTable(QStringLiteral("d"), {FieldDef::data("OPIS", FieldType::Memo)},
                       {{QString(60, QLatin1Char('x')).split(QString()).join(QLatin1Char(' '))}});
    // Prepares a separate report for each size and returns the height of its one text. The size
    // comes from a variable here, not from a function as in the test above.
    auto heightIn = [&](const QVariant& size) {
        Report r;
        r.SetDataSet(QStringLiteral("d"), d.get());
        r.SetVariable(QStringLiteral("rozmiarCz"), size);
        r.LoadFromText(QStringLiteral(R"T(<report><page fontsize="8"/><data dataset="d">
            <row height="5"><text width="30" height="5" stretch="true" sizefrom="rozmiarCz">[d.OPIS]</text></row></data></report>)T"),
                       QStringLiteral("rozciagliwy.fr3"));
        r.PrepareReport();
        return r.Prepared().pages.at(0).items.at(0).rect.height();
    };
    // A null size falls back to the page's 8 points, so both texts wrap and measure alike.
    EXPECT_DOUBLE_EQ(heightIn(QStringLiteral("8")), heightIn(QVariant()));
    // Letters twice as large make higher lines and fit fewer to a line, so the height grows well
    // beyond one and a half times. Measuring in the page's size would give equal heights.
    EXPECT_GT(heightIn(QStringLiteral("16")), 1.5 * heightIn(QStringLiteral("8")));

    Report r;
    r.SetDataSet(QStringLiteral("d"), d.get());
    int calls = 0;
    r.AddFunction(QStringLiteral("Rozmiar"), [&](const QString&, const QVariantList&) {
        ++calls;
        return QVariant(9);
    });
    r.LoadFromText(QStringLiteral(R"T(<report><data dataset="d">
        <row height="5"><text width="30" height="5" visible="False" sizefrom="Rozmiar()">ukryty</text></row></data></report>)T"),
                   QStringLiteral("ukryty.fr3"));
    r.PrepareReport();
    // The text is hidden by a constant condition, which the engine must look at before it asks for
    // the size.
    EXPECT_EQ(calls, 0);
}

// A band over a dataset read forward lays out the pages of the walk over the rows in memory:
// groups two deep whose outer header repeats on each page and whose headers and footers show
// their rows' values, a band header and footer, a nested band, page numbers; it reads each row
// once, in order, stepping back one row at most (to the last row of a group that ends).
TEST(ReportBands, ABandReadForwardPrintsThePagesOfTheRowsInMemory)
{
    // The sections get 12, 90, 12 and 1 rows, 115 in all. NR runs on without repeating, so it
    // names a row uniquely and can serve as the link to the notes.
    std::vector<QVariantList> rows;
    int nr = 0;
    for (const char* dzial : {"600", "700", "801"})
        for (const char* rozdzial : {"01", "02", "03"})
            for (int i = 0; i < (QByteArray(dzial) == "700" ? 30 : 4); ++i)
                rows.push_back({QString::fromLatin1(dzial), QString::fromLatin1(dzial) + QString::fromLatin1(rozdzial), ++nr});
    rows.push_back({QStringLiteral("900"), QStringLiteral("90001"), ++nr});  // a group of one row at the end
    auto d = makeTable(QStringLiteral("d"),
                       {FieldDef::data("DZIAL", FieldType::String, 3), FieldDef::data("ROZDZIAL", FieldType::String, 5),
                        FieldDef::data("NR", FieldType::Integer)},
                       rows);
    // The notes hang on the first row, on row 50 with two of them, and on the last row. Row 50
    // lies inside section 700, and most rows have no note.
    auto notes = makeTable(QStringLiteral("n"), {FieldDef::data("NR", FieldType::Integer), FieldDef::data("UWAGA", FieldType::String, 20)},
                           {{1, QStringLiteral("pierwsza")}, {50, QStringLiteral("środkowa")}, {50, QStringLiteral("druga")}, {nr, QStringLiteral("ostatnia")}});
    // The group footers print NR, which must be that of the last row of the group that ends. When
    // the change is noticed the dataset already stands on the next row, and this is why a step
    // back is needed.
    const QString text = QStringLiteral(R"(<report>
      <title height="6"><text width="100" height="5">Wykaz od [d.NR]</text></title>
      <pageheader height="5"><text width="100" height="5">Nagłówek strony [Page]</text></pageheader>
      <pagefooter height="5"><text width="100" height="5">Strona [Page] z [TotalPages]</text></pagefooter>
      <data dataset="d">
        <group condition='d."DZIAL"' repeatheader="true">
          <header height="6"><text width="100" height="5">Dział [d.DZIAL]</text></header>
          <footer height="6"><text width="100" height="5">Koniec działu [d.DZIAL] na [d.NR]</text></footer>
        </group>
        <group condition='d."ROZDZIAL"'>
          <header height="5"><text width="100" height="5">Rozdział [d.ROZDZIAL]</text></header>
          <footer height="5"><text width="100" height="5">Koniec rozdziału [d.ROZDZIAL] na [d.NR]</text></footer>
        </group>
        <header height="5"><text width="100" height="5">Pozycje</text></header>
        <row height="5"><text width="100" height="5">[d.NR] [Line]</text></row>
        <data dataset="n" masterfields="NR" detailfields="NR"><row height="4"><text width="100" height="4">uwaga [n.UWAGA]</text></row></data>
        <footer height="5"><text width="100" height="5">Ostatnia [d.NR]</text></footer>
      </data>
      <summary height="5"><text width="100" height="5">Koniec wykazu</text></summary>
    </report>)");
    // Both ways of reading use the same table and template, so the pages can differ through the
    // access alone. The notes stay in memory in both runs.
    auto pagesOf = [&](Report::Access access) {
        Report r;
        r.SetDataSet(QStringLiteral("d"), d.get(), access);
        r.SetDataSet(QStringLiteral("n"), notes.get());
        r.LoadFromText(text, QStringLiteral("wykaz.fr3"));
        r.PrepareReport();
        QStringList pages;
        for (int p = 0; p < r.PageCount(); ++p) pages << r.Prepared().pageText(p);
        return pages;
    };
    const QStringList inMemory = pagesOf(Report::Access::InMemory);
    ASSERT_GE(inMemory.size(), 3);  // 700 spans pages: its header repeats
    // Page 2 starts with its page header and then the section header repeated for the rows that go
    // on from page 1.
    EXPECT_TRUE(inMemory[1].startsWith(QStringLiteral("Nagłówek strony 2\nDział 700")));

    std::vector<int> visited;
    // The log starts after the run in memory, so it holds the moves of the forward run alone.
    d->AfterScroll = [&](data::DataSet& ds) { visited.push_back(ds.CurrentIndex()); };
    EXPECT_EQ(pagesOf(Report::Access::Forward), inMemory);
    d->AfterScroll = nullptr;
    // The furthest row reached so far. A later move may go one row behind it but no further, and
    // it is brought up to date after the check.
    int furthest = -1;
    for (int row : visited) {
        EXPECT_GE(row, furthest - 1) << "stepped back more than one row";
        furthest = std::max(furthest, row);
    }
    // The walk must reach the last row, index 114; a walk that stopped early would pass the check
    // on steps back.
    EXPECT_EQ(furthest, int(rows.size()) - 1);
}

// Over a dataset read forward nothing counts or sums its rows, and no band reads it twice: each
// such template is refused with the engine's error, naming the dataset.
// A group of a band read forward whose condition joins a row's own fields (a whole number, a
// text, a missing text) ends exactly where the joined value changes, as over the rows in memory.
TEST(ReportBands, AForwardGroupOverTheRowsOwnFieldsEndsWhereTheirValueChanges)
{
    const QVariant none;
    // The pairs change in different ways: the number alone, the text to missing, the text back to
    // a value and the number to missing. The last row repeats the pair a/1 of the start.
    auto d = makeTable(QStringLiteral("d"), {FieldDef::data("T", FieldType::String, 5), FieldDef::data("K", FieldType::Integer)},
                       {{QStringLiteral("a"), 1}, {QStringLiteral("a"), 1}, {QStringLiteral("a"), 2}, {none, 2}, {none, 2},
                        {QStringLiteral("b"), 2}, {QStringLiteral("b"), none}, {QStringLiteral("b"), none}, {QStringLiteral("a"), 1}});
    // The condition stands in apostrophes in the XML, so those inside it are written as entities.
    // A missing text is shown as a dash in the joined value, and the slash keeps the two parts
    // from running together.
    const QString text = QStringLiteral(R"(<report><data dataset="d">
        <group condition='IIF(d."T" = &apos;&apos;, &apos;-&apos;, d."T") + &apos;/&apos; + d."K"'>
          <header height="5"><text width="100" height="5">Grupa [d.T]/[d.K]</text></header>
        </group>
        <row height="5"><text width="100" height="5">[d.T]/[d.K] [Line]</text></row>
      </data></report>)");
    // The one page of `templ` over `table`, read forward or in memory.
    auto pageOf = [](data::DataSet& table, const QString& templ, Report::Access access) {
        Report r;
        r.SetDataSet(QStringLiteral("d"), &table, access);
        r.LoadFromText(templ, QStringLiteral("grupy.fr3"));
        r.PrepareReport();
        // More than one page gives an empty text, which fails the comparison instead of passing on
        // the first page alone.
        return r.PageCount() == 1 ? r.Prepared().pageText(0) : QString();
    };
    const QString forward = pageOf(*d, text, Report::Access::Forward);
    // A group ends when its value changes and does not gather equal rows from afar, so a/1 has a
    // group at the start and another at the end. Line runs on through the groups, from 1 to 9.
    EXPECT_EQ(forward, QStringLiteral("Grupa a/1\na/1 1\na/1 2\nGrupa a/2\na/2 3\nGrupa /2\n/2 4\n/2 5\nGrupa b/2\nb/2 6\n"
                                      "Grupa b/\nb/ 7\nb/ 8\nGrupa a/1\na/1 9"));
    EXPECT_EQ(forward, pageOf(*d, text, Report::Access::InMemory));

    // Groups of one field each: a change told in place (two whole numbers, two texts) and one that
    // is not (a missing value) end their groups alike; a value not worked out on a changed row is
    // worked out when a later row needs it.
    auto single = makeTable(QStringLiteral("d"), {FieldDef::data("T", FieldType::String, 5), FieldDef::data("K", FieldType::Integer)},
                            {{QStringLiteral("a"), 1}, {QStringLiteral("a"), 2}, {QStringLiteral("a"), none}, {QStringLiteral("a"), none},
                             {QStringLiteral("a"), 3}, {QStringLiteral("b"), 3}, {QStringLiteral("b"), 3}, {none, 3}, {none, 4},
                             {QStringLiteral("b"), 4}, {QStringLiteral("b"), none}, {QStringLiteral("b"), 5}});
    // The condition on T is the outer group and the one on K the inner. A change of T must end the
    // inner group too.
    const QString twoLevels = QStringLiteral(R"(<report><data dataset="d">
        <group condition='d."T"'><header height="5"><text width="100" height="5">T [d.T]</text></header></group>
        <group condition='d."K"'><header height="5"><text width="100" height="5">K [d.K]</text></header></group>
        <row height="5"><text width="100" height="5">[d.T]/[d.K] [Line]</text></row>
      </data></report>)");
    const QString bySingle = pageOf(*single, twoLevels, Report::Access::Forward);
    // Between rows 5 and 6 the text goes from a to b while K stays 3, and still a new K 3 header
    // prints. The same happens between rows 9 and 10 with K 4.
    EXPECT_EQ(bySingle, QStringLiteral("T a\nK 1\na/1 1\nK 2\na/2 2\nK \na/ 3\na/ 4\nK 3\na/3 5\nT b\nK 3\nb/3 6\nb/3 7\nT \nK 3\n/3 8\n"
                                       "K 4\n/4 9\nT b\nK 4\nb/4 10\nK \nb/ 11\nK 5\nb/5 12"));
    EXPECT_EQ(bySingle, pageOf(*single, twoLevels, Report::Access::InMemory));
}

TEST(ReportBands, ABandReadForwardRefusesWhatWouldReadItsRowsAgain)
{
    // Two sections of one row each; what is refused depends on the template and not on the amount
    // of data.
    auto d = makeTable(QStringLiteral("d"), {FieldDef::data("DZIAL", FieldType::String, 3), FieldDef::data("KW", FieldType::Decimal)},
                       {{QStringLiteral("600"), money("1")}, {QStringLiteral("700"), money("2")}});
    // This table stays in memory and is the outer band in the nested case, where d would be read
    // once for each of its rows.
    auto m = makeTable(QStringLiteral("m"), {FieldDef::data("DZIAL", FieldType::String, 3)}, {{QStringLiteral("600")}});
    struct Case {
        const char* name;
        const char* body;
    };
    // The row band shared by most of the cases; it replaces %1 in the body and reads one field,
    // which a forward walk allows.
    const QString row = QStringLiteral("<row height='5'><text width='50' height='5'>[d.KW]</text></row>");
    for (const Case& c : std::vector<Case>{
             {"a group's sum", "<data dataset='d'><group condition='d.\"DZIAL\"'><footer height='5'><text width='50' height='5'>[SUM(d.KW)]</text>"
                               "</footer></group>%1</data>"},
             {"a group's count", "<data dataset='d'><group condition='d.\"DZIAL\"'><header height='5'><text width='50' height='5'>[COUNT()]</text>"
                                 "</header></group>%1</data>"},
             {"the band's footer", "<data dataset='d'>%1<footer height='5'><text width='50' height='5'>[MAX(d.KW)]</text></footer></data>"},
             {"the summary", "<data dataset='d'>%1</data><summary height='5'><text width='50' height='5'>[SUM(d.KW)]</text></summary>"},
             {"the page footer", "<pagefooter height='5'><text width='50' height='5'>[SUM(d.KW)]</text></pagefooter><data dataset='d'>%1</data>"},
             {"a nested band", "<data dataset='m'><row height='5'/><data dataset='d' masterfields='DZIAL' detailfields='DZIAL'>%1</data></data>"},
             {"a cross table", "<crosstab dataset='d' row='d.\"DZIAL\"' column='d.\"DZIAL\"'><cell value='d.\"KW\"'/></crosstab>"},
         }) {
        SCOPED_TRACE(c.name);
        Report r;
        r.SetDataSet(QStringLiteral("d"), d.get(), Report::Access::Forward);
        r.SetDataSet(QStringLiteral("m"), m.get());
        // Loading succeeds, since the template itself is sound; how the dataset may be read is
        // checked in the preparation.
        r.LoadFromText(QStringLiteral("<report>%1</report>").arg(QString::fromLatin1(c.body).arg(row)), QStringLiteral("sumy.fr3"));
        try {
            r.PrepareReport();
            ADD_FAILURE() << "prepared";
        } catch (const ReportError& e) {
            // The message opens with the report's name and must also hold the dataset's name in
            // quotes, as the next check asks.
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Wydruk \"sumy.fr3\": "))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QStringLiteral("\"d\""))) << e.text().toStdString();
        }
        // Bound again in memory, the same template prints.
        r.SetDataSet(QStringLiteral("d"), d.get());
        // The loaded template is kept while the dataset is bound anew, so the refusal above came
        // from the way of reading and not from the template.
        EXPECT_NO_THROW(r.PrepareReport());
    }
}

// Functions and variables registered as steady are asked once per place of the template and
// preparation when what they are given does not change; anything that follows the rows (a
// field among the arguments, a function or variable not registered so, the page and line
// numbers, an aggregate) is asked on every row, and the next preparation asks again.
TEST(ReportExpressions, SteadyFunctionsAndVariablesAreAskedOncePerPlaceAndPreparation)
{
    auto d = makeTable(QStringLiteral("d"), {FieldDef::data("NR", FieldType::Integer)}, {{1}, {2}, {3}, {4}});
    Report r;
    r.SetDataSet(QStringLiteral("d"), d.get());
    // Counts the calls by the name as the callback receives it; for Stala the argument is added,
    // so its places in the template are counted apart.
    QMap<QString, int> asked;
    // The number of the preparation a row is asked in: one for all rows of one preparation,
    // another for the next, none outside.
    std::set<quint64> preparations;
    // Part of every answer below, so that a value kept from an earlier preparation can be told
    // from a new one.
    int version = 1;
    r.AddFunction(QStringLiteral("Stala"), [&](const QString& name, const QVariantList& args) -> QVariant {
        // Functions receive their name in upper case, which is why the keys below read STALA(1),
        // while variables keep the spelling of the template.
        asked[name + QLatin1Char('(') + args.value(0).toString() + QLatin1Char(')')] += 1;
        return args.value(0).toLongLong() * 10 + version;
    }, Report::Calls::Steady);
    // Registered without Steady, so it is asked on each row even when its argument does not
    // change.
    r.AddFunction(QStringLiteral("Zmienna"), [&](const QString& name, const QVariantList& args) -> QVariant {
        asked[name] += 1;
        return args.value(0).toLongLong() + version;
    });
    r.AddSteadyVariable(QStringLiteral("ROZMIAR"));
    r.AddSteadyVariable(QStringLiteral("Line"));  // the engine's own stay as they are
    r.OnGetValue = [&](const QString& name, QVariant& v) {
        asked[name] += 1;
        // The comparison ignores case, as the template writes the name in two ways and the
        // registration in a third.
        if (name.compare(QLatin1String("rozmiar"), Qt::CaseInsensitive) == 0) v = 7 + version;
        else if (name == QLatin1String("wiersz")) {
            // The value follows the current row. The number of the preparation is noted here
            // because this code runs while the report is being laid out.
            v = d->FieldByName("NR").Value();
            preparations.insert(r.Preparing());
        } else return false;
        return true;
    };
    r.LoadFromText(QStringLiteral(R"(<report>
      <data dataset="d"><row height="5">
        <text width="150" height="5">[Stala(1)] [Stala(1 + Rozmiar)] [Stala(d.NR * 100)] [Zmienna(Stala(2))] [rozmiar] [wiersz] [IIF(Rozmiar > 0, 'a', 'b')][Page]/[Line] [SUM(Stala(3))]</text>
      </row></data></report>)"),
                   QStringLiteral("stale.fr3"));
    r.PrepareReport();
    // On row 1 with version 1, Stala(1) is 1 * 10 + 1 = 11. Rozmiar is 7 + 1 = 8, so Stala(1 + 8)
    // is 91. Stala(100) is 1001, and Zmienna(Stala(2)) is 21 + 1 = 22.
    EXPECT_EQ(r.Prepared().pageText(0), QStringLiteral("11 91 1001 22 8 1 a1/1 31\n"
                                                       "11 91 2001 22 8 2 a1/2 31\n"
                                                       "11 91 3001 22 8 3 a1/3 31\n"
                                                       "11 91 4001 22 8 4 a1/4 31"));
    // Stala(1) and Stala(9) once each; Stala(3) once inside the sum; Stala(2) once though
    // Zmienna around it is asked on every row; Stala of a field once for each row.
    EXPECT_EQ(asked.value(QStringLiteral("STALA(1)")), 1);
    EXPECT_EQ(asked.value(QStringLiteral("STALA(9)")), 1);
    EXPECT_EQ(asked.value(QStringLiteral("STALA(2)")), 1);
    EXPECT_EQ(asked.value(QStringLiteral("STALA(3)")), 1);
    // The argument is 100, 200, 300 and 400 in turn, so the steady function has to be asked again
    // although the place is the same.
    for (int nr = 1; nr <= 4; ++nr) EXPECT_EQ(asked.value(QStringLiteral("STALA(%1)").arg(nr * 100)), 1) << nr;
    EXPECT_EQ(asked.value(QStringLiteral("ZMIENNA")), 4);
    // Each of the three places that names the steady variable asks once; the other one every row.
    EXPECT_EQ(asked.value(QStringLiteral("Rozmiar")), 2);
    EXPECT_EQ(asked.value(QStringLiteral("rozmiar")), 1);
    EXPECT_EQ(asked.value(QStringLiteral("wiersz")), 4);
    // The set holds one number for the four rows. The test stops if it is empty, because the next
    // line reads its first element.
    ASSERT_EQ(preparations.size(), 1u);
    const quint64 first = *preparations.begin();
    EXPECT_NE(first, 0u);
    // Outside a preparation the number is zero, which is why zero must not be used for a running
    // one.
    EXPECT_EQ(r.Preparing(), 0u);

    // The next preparation asks again and prints what the answers now are.
    asked.clear();
    preparations.clear();
    version = 2;
    r.PrepareReport();
    ASSERT_EQ(preparations.size(), 1u);
    EXPECT_NE(*preparations.begin(), 0u);
    EXPECT_NE(*preparations.begin(), first);
    // With version 2, Rozmiar is 9, so Stala(1 + 9) is 10 * 10 + 2 = 102. Stala(2) is 22, and
    // Zmienna adds 2 to it and gives 24.
    EXPECT_TRUE(r.Prepared().pageText(0).startsWith(QStringLiteral("12 102 1002 24 9 1 a1/1 32\n"))) << r.Prepared().pageText(0).toStdString();
    EXPECT_EQ(asked.value(QStringLiteral("STALA(1)")), 1);
    EXPECT_EQ(asked.value(QStringLiteral("STALA(400)")), 1);
    // The two places written with a capital letter are asked once each again, as in the first
    // preparation.
    EXPECT_EQ(asked.value(QStringLiteral("Rozmiar")), 2);
}
