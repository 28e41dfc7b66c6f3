// The balance of requests without a database: id lists, request states, the statements' shape,
// the balance arithmetic, the clipboard lines and the print variables.

#include "organ_budget/balance/BilansWRules.h"
#include "platform/report/Report.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::organ_budget;

namespace {

// Dereferences the parse result at once, so every literal passed here has to be one that parses.
Decimal money(const char* text) { return *Decimal::parse(QLatin1String(text), 4); }

}  // namespace

// An id list is one string with a comma before the first id, between ids and after the last. An id
// is therefore looked up together with its commas: ",1," does not occur in ",11,", although "1"
// does. The one-letter code "B" in ",JB,ZB," checks the same rule for text keys.
TEST(BilansWIdList, AddRemoveAndFindKeepIdsApart)
{
    // Starts as a null string: the first add has to write both outer commas, giving ",11,", and
    // the second only appends "1,".
    QString list;
    AddToIdList(list, QStringLiteral("11"));
    AddToIdList(list, QStringLiteral("1"));
    EXPECT_EQ(list, QStringLiteral(",11,1,"));
    struct Case {
        const char* list;
        const char* id;
        bool on;
    } const cases[] = {{",11,", "1", false}, {",11,", "11", true}, {",1,", "11", false},
                       {",11,1,", "1", true}, {"", "1", false},     {",JB,ZB,", "B", false}};
    // All cases share this one line, so the message carries the list and the id to tell which one
    // failed.
    for (const Case& c : cases) EXPECT_EQ(IsOnIdList(QLatin1String(c.list), QLatin1String(c.id)), c.on) << c.list << " " << c.id;

    // From ",11,1," only the whole entry goes. The call repeated below finds no such id and must
    // leave the list as it is.
    RemoveFromIdList(list, QStringLiteral("1"));
    EXPECT_EQ(list, QStringLiteral(",11,"));  // "11" is not "1"
    RemoveFromIdList(list, QStringLiteral("1"));
    EXPECT_EQ(list, QStringLiteral(",11,"));
    RemoveFromIdList(list, QStringLiteral("11"));
    EXPECT_TRUE(list.isEmpty());  // the last id gone: empty, not ","
    // Toggling adds an absent id and removes a present one, so two toggles of "7" lead back to the
    // empty list.
    ToggleOnIdList(list, QStringLiteral("7"));
    EXPECT_EQ(list, QStringLiteral(",7,"));
    ToggleOnIdList(list, QStringLiteral("7"));
    EXPECT_TRUE(list.isEmpty());
}

TEST(BilansWIdList, ToSqlQuotedAndUnquoted)
{
    // The outer commas have to go before the text can stand inside an SQL "in (...)". With quoting
    // on, each key gets its own pair of quotes: ",JB,ZB," gives 'JB','ZB'. An empty list gives
    // empty text in both modes, not a pair of quotes.
    struct Case {
        const char* list;
        bool quoted;
        const char* text;
    } const cases[] = {{"", false, ""},       {"", true, ""},           {",3,", false, "3"},
                       {",3,", true, "'3'"},  {",3,11,", false, "3,11"}, {",JB,ZB,", true, "'JB','ZB'"}};
    for (const Case& c : cases) EXPECT_EQ(IdListToSql(QLatin1String(c.list), c.quoted), QLatin1String(c.text)) << c.list;
    EXPECT_EQ(IdListInts(QStringLiteral(",3,11,")), (std::vector<int>{3, 11}));
    EXPECT_TRUE(IdListInts(QString()).empty());
}

TEST(BilansWStates, TickedBoxesBecomeAlternatives)
{
    // The braces set every box to false; without them the array would hold indeterminate values.
    std::array<bool, swCount> none{};
    // Nothing ticked means no request at all, so the result is a condition that is never true
    // rather than an empty text, which would let every request through.
    EXPECT_EQ(StatusCondition(none), QStringLiteral("and 0=1 "));
    std::array<bool, swCount> working{};
    // STATUS=1 alone is not enough for a working request, because approved, sent and verified
    // requests carry the same status and differ only in their dates. All three dates must be null.
    working[swRoboczy] = true;
    EXPECT_EQ(StatusCondition(working),
              QStringLiteral("and ((w.STATUS=1 and w.DATAZATW is null and w.DATAWERYF is null and w.DATAWYS is null) ) "));
    std::array<bool, swCount> two{};
    // The alternatives stand inside one outer bracket. Without it, "and a or b" would bind as
    // "(... and a) or b", and rows with STATUS 11 would escape the conditions placed before it.
    two[swPrzyjety] = two[swOdrzucony] = true;
    EXPECT_EQ(StatusCondition(two), QStringLiteral("and ((w.STATUS=9) or (w.STATUS=11) ) "));
}

// With status 1 the dates decide, the verification date first, then the sending date, then the
// approval date: a request with all three is "zweryfikowany", one approved and sent is "wysłany".
// Status 10 stays "archiwalny" even with an approval date. Status 0 and a null status give an
// empty text.
TEST(BilansWStates, StateText)
{
    // A default QVariant is invalid and counts as null, so it plays the part of an empty database
    // column.
    const QVariant none, day(QDate(2011, 3, 1));
    struct Case {
        QVariant status, zatw, weryf, wys;
        QString text;
    } const cases[] = {
        {1, none, none, none, QStringLiteral("roboczy")},   {1, day, none, none, QStringLiteral("zatwierdzony")},
        {1, day, none, day, QStringLiteral("wysłany")},     {1, day, day, none, QStringLiteral("zweryfikowany")},
        {1, day, day, day, QStringLiteral("zweryfikowany")}, {9, none, none, none, QStringLiteral("przyjęty")},
        {10, day, none, none, QStringLiteral("archiwalny")}, {11, none, none, none, QStringLiteral("odrzucony")},
        {0, none, none, none, QString()},                   {none, none, none, none, QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(RequestStateText(c.status, c.zatw, c.weryf, c.wys), c.text) << c.text.toStdString();
}

TEST(BilansWStatements, ValuesTravelAsParametersAndLevelsOffGiveTypedNulls)
{
    TBilansInput in;
    // Only the third level is on. A level that is off must still yield its column, as a null cast
    // to a type, so DZIAL is expected below as CAST(NULL AS CHAR(3)).
    in.poziomy = {false, false, true, false, false, false, false};
    in.przeplyw = 4;  // rozchody: expenditure paragraphs
    in.dataU = QDate(2011, 6, 1);
    in.rokb = QStringLiteral("2011");
    in.idUchwaly = 77;
    // Each version gets a numbered placeholder: 5 goes to WJ_0 and 12 to WJ_1.
    in.wersje = {5, 12};
    const TBilansSql sql = ComposeBilans(in);
    // Year, resolution id and flow letter are searched for as plain text in both statements.
    // Finding one would mean that it was pasted into the SQL instead of being bound, so the same
    // values are then looked up in the parameters.
    for (const QString& text : {sql.plan.Text(), sql.pozycje.Text()}) {
        EXPECT_FALSE(text.contains(QStringLiteral("2011"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("77"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("'R'"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("CAST(NULL AS CHAR(3)) as DZIAL")));
        // The fourth digit is matched by its presence in the set PAR4GSET, so one group row can
        // cover several digits; the equality on PAR4G must not appear.
        EXPECT_TRUE(text.contains(QStringLiteral("parx.PAR4GSET like '%' || poz.PAR4 || '%'")));
        EXPECT_FALSE(text.contains(QStringLiteral("PAR4G=")));
    }
    EXPECT_TRUE(sql.pozycje.Text().contains(QStringLiteral("(poz.IDSPRAW IN (:WJ_0, :WJ_1))")));
    EXPECT_EQ(sql.pozycjeParams.value(QStringLiteral("WJ_1")).toInt(), 12);
    EXPECT_EQ(sql.planParams.value(QStringLiteral("PRZ")).toString(), QStringLiteral("R"));
    EXPECT_EQ(sql.planParams.value(QStringLiteral("ROKB")).toString(), QStringLiteral("2011"));
    EXPECT_EQ(sql.planParams.value(QStringLiteral("ID_UCHWALY")).toInt(), 77);
    EXPECT_EQ(sql.planParams.value(QStringLiteral("DATA_U")).toDate(), QDate(2011, 6, 1));

    // The same input is reused with other levels. The flow is still 4 here, so the paragraph names
    // come from S_PARW; changing only the flow to 2 moves the join to S_PARD.
    in.poziomy = DefaultPoziomy();
    in.poziomy[pzParagraf] = true;
    EXPECT_TRUE(ComposeBilans(in).plan.Text().contains(QStringLiteral("join S_PARW spar")));
    in.przeplyw = 2;  // stan środków: income paragraphs
    EXPECT_TRUE(ComposeBilans(in).plan.Text().contains(QStringLiteral("join S_PARD spar")));
    // Composing is repeatable: equal input gives equal statements. The copy below differs only in
    // its versions, {5} against {5, 12}, and that alone must make the results unequal.
    EXPECT_TRUE(ComposeBilans(in) == ComposeBilans(in));
    TBilansInput other = in;
    other.wersje = {5};
    EXPECT_FALSE(ComposeBilans(in) == ComposeBilans(other));
}

TEST(BilansWFigures, IncreaseDecreaseAndPlanAfter)
{
    // A signed change is split into two amounts that are not negative, and at least one of them is
    // zero. For plan 1000 and change -50 the increase is 0, the decrease 50 and the plan after
    // 950. A missing plan counts as 0, so the same change then gives -50.
    struct Case {
        std::optional<Decimal> plan;
        const char* wartosc;
        const char *cPlan, *plus, *minus, *after;
    } const cases[] = {
        {std::nullopt, "-50", "0", "0", "50", "-50"},
        {money("1000"), "-50", "1000", "0", "50", "950"},
        {money("1000"), "250.5", "1000", "250.5", "0", "1250.5"},
        {money("1000"), "0", "1000", "0", "0", "1000"},
    };
    for (const Case& c : cases) {
        const TBilansFigures f = BilansFigures(c.plan, money(c.wartosc));
        EXPECT_EQ(f.plan, money(c.cPlan)) << c.wartosc;
        EXPECT_EQ(f.zwiekszenie, money(c.plus)) << c.wartosc;
        EXPECT_EQ(f.zmniejszenie, money(c.minus)) << c.wartosc;
        EXPECT_EQ(f.planPo, money(c.after)) << c.wartosc;
    }
}

TEST(BilansWClipboard, PlainAmountsAndActiveColumns)
{
    // Amounts use a decimal comma, no thousands separator and no padding zeros: 1234567.89 becomes
    // "1234567,89" and 1500 stays "1500".
    struct Case {
        const char* value;
        const char* text;
    } const cases[] = {{"1500", "1500"}, {"1500.5", "1500,5"}, {"-0.25", "-0,25"}, {"0", "0"}, {"1234567.89", "1234567,89"}};
    for (const Case& c : cases) EXPECT_EQ(PlainAmount(money(c.value)), QLatin1String(c.text));

    // Level columns appear in the header only when active, while the four amount columns are there
    // in both headers. Tabs separate the cells and CR LF ends the line.
    std::array<bool, 8> active = ActiveColumns(DefaultPoziomy());
    EXPECT_EQ(ClipboardHeader(active), QStringLiteral("Dział\tRozdział\tParagraf\t4-ta cyfra\tPlan\tZwiększenie\tZmniejszenie\tPlan po zmianie\r\n"));
    active = ActiveColumns({false, false, false, false, false, false, false});
    EXPECT_EQ(ClipboardHeader(active), QStringLiteral("Plan\tZwiększenie\tZmniejszenie\tPlan po zmianie\r\n"));
    // With every level off no level texts are needed. Plan 10 and change -3 give increase 0,
    // decrease 3 and plan after 7.
    EXPECT_EQ(ClipboardLine(active, {}, BilansFigures(money("10"), money("-3"))), QStringLiteral("10\t0\t3\t7\r\n"));
}

TEST(BilansWPrint, VariablesFollowColumnsAndOptions)
{
    // Each level variable must report its own flag, so the levels are a mixture of on and off;
    // with all of them equal, two swapped variables would go unnoticed.
    std::array<bool, 8> active = ActiveColumns({true, false, true, true, false, true, false});
    TBilansWPrintOptions o;
    o.kwotaGr = true;
    struct Case {
        const char* name;
        QVariant value;
    } const cases[] = {{"dzial", true},      {"rozdzial", false}, {"grpar", true},     {"paragraf", true},
                       {"zadanie", false},   {"jb", true},        {"zf", false},       {"przeplyw", QStringLiteral("wydatki")},
                       {"dataW", true},      {"nrS", true},       {"kwotaGr", true},   {"rozmiarCz", QStringLiteral("8")},
                       {"titleText", QStringLiteral("Bilans wniosków")}, {"nazwy", false}, {"ROKB", QStringLiteral("2011")}};
    for (const Case& c : cases) {
        QVariant v;
        // Asserted rather than expected, since the value is only worth comparing once the name is
        // known. The flow text and the year come back as they were passed in.
        ASSERT_TRUE(BilansWVariable(QLatin1String(c.name), active, QStringLiteral("wydatki"), o, QStringLiteral("2011"), v)) << c.name;
        EXPECT_EQ(v, c.value) << c.name;
    }
    QVariant v;
    // An unknown name is reported through the return value.
    EXPECT_FALSE(BilansWVariable(QStringLiteral("inna"), active, QString(), o, QString(), v));
}

TEST(BilansWService, StatementBrokenBeforeItsClauses)
{
    // The line break goes before the keyword and the space in front of it stays, hence "select a "
    // followed by a new line. "group by" and "order by" are kept whole.
    EXPECT_EQ(ServiceSqlText(QStringLiteral("select a from t where b=1 group by a order by a")),
              QStringLiteral("select a \nfrom t \nwhere b=1 \ngroup by a \norder by a"));
    EXPECT_EQ(ServiceSqlText(QString()), QString());
}

// The template shipped in the report folder is the layout the window carries for a missing file
// (TARVO_UPDATE_GOLDEN=1 writes it after a deliberate change of the layout).
TEST(BilansWPrint, ShippedTemplateIsTheCarriedLayout)
{
    const QString path = test::sourceDir() + QStringLiteral("/reports/BilansW/BilansW.fr3");
    // In update mode the file is written first and the checks below then run on what was written,
    // so they also show that the new file can be read back and loaded.
    if (qEnvironmentVariableIntValue("TARVO_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is flushed and closed when this block ends, before it is opened again for
        // reading.
        out.write(BuiltInBilansWLayout().toUtf8());
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).toStdString(), BuiltInBilansWLayout().toStdString());
    report::Report r;
    // Equal text does not prove a usable layout, so the file is also loaded as a report. Its first
    // data band must carry seven groups, as many as there are levels in the balance input.
    EXPECT_TRUE(r.LoadFromFile(path));
    EXPECT_EQ(r.Template().page.orientation, QPageLayout::Landscape);
    EXPECT_EQ(r.Template().data.at(0).groups.size(), 7u);
}
