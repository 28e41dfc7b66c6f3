// What the investment plan window decides without a widget: the year ranges of a task, the list
// filter of each mode, the panel's texts and colours, the change editors and the comparison.

#include "multiyear/investments/WpiPrint.h"
#include "multiyear/investments/WpiRules.h"

#include <gtest/gtest.h>

namespace tarvo::multiyear {
namespace {

// Rounds to two decimals, so the plain numbers in the tables below are compared as Decimal values
// at one scale: 75.5 stands for 75.50.
Decimal money(double v) { return Decimal::fromDouble(v, 2); }
// With dec below, gives the first and last day of a year, so each case's period covers whole
// calendar years.
QDate jan(int y) { return QDate(y, 1, 1); }
QDate dec(int y) { return QDate(y, 12, 31); }

// The budget year is 2011 throughout, and it belongs to the plan side: 2008-2013 gives 2008 to
// 2010 as years already incurred and 2011 to 2013 as planned ones. A task that lies wholly on one
// side leaves the other side's label and year list empty.
TEST(WpiRules, TheYearRangesSplitATaskAtTheBudgetYear)
{
    const struct {
        const char* name;
        QDate od, doDate;
        const char* naklady;
        const char* plan;
        QStringList lataNak, lataPlany;
        // Whether a side applies is kept apart from its year list. With the end before the start
        // the list is empty, yet the label is still made and the flag set; the start and end here
        // both lie on one side of 2011, and that side is the one set.
        bool setNak, setPlan;
    } cases[] = {
        {"2008-2013 in 2011", jan(2008), dec(2013), "Nakłady finansowe poniesione w latach 2008 - 2010",
         "Planowane limity finansowe na lata 2011 - 2013", {"2008", "2009", "2010"}, {"2011", "2012", "2013"}, true, true},
        {"ending 2009", jan(2007), dec(2009), "Nakłady finansowe poniesione w latach 2007 - 2009", "", {"2007", "2008", "2009"}, {}, true, false},
        {"starting 2012", jan(2012), dec(2014), "", "Planowane limity finansowe na lata 2012 - 2014", {}, {"2012", "2013", "2014"}, false, true},
        {"starting in the budget year", jan(2011), dec(2011), "", "Planowane limity finansowe na lata 2011 - 2011", {}, {"2011"}, false, true},
        {"end before start, before the year", jan(2009), dec(2008), "Nakłady finansowe poniesione w latach 2009 - 2008", "", {}, {}, true, false},
        {"end before start, after the year", jan(2014), dec(2012), "", "Planowane limity finansowe na lata 2014 - 2012", {}, {}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TYearRanges r = YearRanges(c.od, c.doDate, 2011);
        EXPECT_EQ(r.lblNaklady, QString::fromUtf8(c.naklady));
        EXPECT_EQ(r.lblPlan, QString::fromUtf8(c.plan));
        EXPECT_EQ(r.lataNak, c.lataNak);
        EXPECT_EQ(r.lataPlany, c.lataPlany);
        EXPECT_EQ(r.setNak, c.setNak);
        EXPECT_EQ(r.setPlan, c.setPlan);
        // The argument can only hide a side: true shows it when the range set it, false hides it
        // in every case.
        EXPECT_EQ(r.showNaklady(true), c.setNak);
        EXPECT_EQ(r.showPlan(true), c.setPlan);
        EXPECT_FALSE(r.showNaklady(false));
        EXPECT_FALSE(r.showPlan(false));
    }
    // The three points fit one row more than the count, up to six: 0 gives 1, 2 gives 3, and 8
    // gives 6 instead of 9.
    EXPECT_EQ(DropDownRows(8), 6);
    EXPECT_EQ(DropDownRows(2), 3);
    EXPECT_EQ(DropDownRows(0), 1);
}

TEST(WpiRules, TheInvestmentPlanFilterTakesTheYearTheUnitAndTheProgramme)
{
    // The fields are start, end, unit, programme, type and flow. The budget year is 2010 here, so
    // 2009-2011 is current, while the next row ended in 2008.
    const TTaskRow current{jan(2009), dec(2011), 5, 3, {}, "W"};
    const TTaskRow finished{jan(2005), dec(2008), 5, QVariant(), {}, "W"};
    // Programme 0 here and the null programme of the finished task must both count as having none.
    // That is also why the default filter drops this row: it sets no unit, but it asks for a
    // programme.
    const TTaskRow otherUnit{jan(2009), dec(2011), 6, 0, {}, "W"};
    const struct {
        const char* name;
        TWpiFilter f;
        bool current, finished, otherUnit;
    } cases[] = {
        {"defaults: this year, with a programme", {}, true, false, false},
        {"every year, every programme", {.tylkoBiezacy = false, .wpiProg = TProgChoice::All}, true, true, true},
        {"without a programme (null or 0)", {.tylkoBiezacy = false, .wpiProg = TProgChoice::Without}, false, true, true},
        {"unit 5", {.tylkoBiezacy = false, .wpiProg = TProgChoice::All, .idJb = 5}, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AcceptTask(c.f, TWpiMode::Wpi, 2010, current), c.current);
        EXPECT_EQ(AcceptTask(c.f, TWpiMode::Wpi, 2010, finished), c.finished);
        EXPECT_EQ(AcceptTask(c.f, TWpiMode::Wpi, 2010, otherUnit), c.otherUnit);
    }
}

// The budget year is 2011, and the three boxes sort tasks by it: running in the year, ended before
// it (2010), or starting after it (2013).
TEST(WpiRules, TheForecastFilterTakesItsBoxesTypeUnitProgrammeAndFlow)
{
    const TTaskRow running{jan(2010), dec(2013), 5, 3, 1, "W"};
    const TTaskRow finished{jan(2008), dec(2010), 5, 0, 2, "D"};
    const TTaskRow future{jan(2013), dec(2015), 6, QVariant(), 1, "W"};
    // Same dates, unit and type as the running task, but flow U. It is refused wherever the flow
    // condition holds, even when it matches the type or has no programme, and passes only once
    // flowPage is off.
    const TTaskRow contract{jan(2010), dec(2013), 5, 0, 1, "U"};
    const struct {
        const char* name;
        TWpiFilter f;
        bool running, finished, future, contract;
    } cases[] = {
        {"the three boxes", {}, true, true, true, false},
        {"finished and not started only", {.wRoku = false}, false, true, true, false},
        {"all boxes off", {.wRoku = false, .zakonczone = false, .nierozpoczete = false}, false, false, false, false},
        {"type 1", {.typWpf = 1}, true, false, true, false},
        {"unit 6", {.idJb = 6}, false, false, true, false},
        {"with a programme", {.wpfProg = TProgChoice::With}, true, false, false, false},
        {"without a programme", {.wpfProg = TProgChoice::Without}, false, true, true, false},
        {"the contracts page has no flow condition", {.flowPage = false}, true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AcceptTask(c.f, TWpiMode::Wpf, 2011, running), c.running);
        EXPECT_EQ(AcceptTask(c.f, TWpiMode::Wpf, 2011, finished), c.finished);
        EXPECT_EQ(AcceptTask(c.f, TWpiMode::Wpf, 2011, future), c.future);
        EXPECT_EQ(AcceptTask(c.f, TWpiMode::Wpf, 2011, contract), c.contract);
    }
}

// A missing amount gives the fixed text 0.0, not a formatted zero with a decimal comma. A limit
// reads brak in three cases: the amount is zero, it is absent, or the flag is false, even with 10
// given.
TEST(WpiRules, ThePanelShowsZeroWithoutARowBrakWithoutALimitAndColoursTheDifference)
{
    EXPECT_EQ(PanelAmount(std::nullopt), QStringLiteral("0.0"));
    EXPECT_EQ(PanelAmount(money(1234567.5)), QStringLiteral("1 234 567,50"));
    EXPECT_EQ(LimitText(true, money(10)), QStringLiteral("10,00"));
    EXPECT_EQ(LimitText(true, money(0)), QStringLiteral("brak"));
    EXPECT_EQ(LimitText(true, std::nullopt), QStringLiteral("brak"));
    EXPECT_EQ(LimitText(false, money(10)), QStringLiteral("brak"));
    const QColor text(Qt::black);
    // One hundredth either way is enough to change the colour; an exact zero hands back the colour
    // passed in.
    EXPECT_EQ(DifferenceColour(money(0.01), text), QColor(Qt::blue));
    EXPECT_EQ(DifferenceColour(money(-0.01), text), QColor(Qt::red));
    EXPECT_EQ(DifferenceColour(money(0), text), text);
}

// An amount typed as After is measured against the plan and replaces both changes: 1000 on 1200 is
// a decrease of 200, and 1500 an increase of 300, with the old decrease of 100 dropped. A positive
// increase or decrease clears the opposite one. A negative entry sets its own column to zero and
// leaves the other as it was.
TEST(WpiRules, TheChangeEditorsTakeTheTypedTextOrGiveBackWhatTheyRemember)
{
    const struct {
        const char* name;
        TChangeColumn column;
        const char* text;
        double plan, zw, zm;     // the line before: plan, increase, decrease
        double newZw, newZm;
    } cases[] = {
        {"1 000 as after on 1 200", TChangeColumn::After, "1 000", 1200, 0, 0, 0, 200},
        {"1 500 as after on 1 200", TChangeColumn::After, "1500", 1200, 0, 100, 300, 0},
        {"after equal to the plan", TChangeColumn::After, "1200", 1200, 50, 0, 0, 0},
        {"-50 as an increase keeps the decrease", TChangeColumn::Increase, "-50", 1200, 30, 20, 0, 20},
        {"an increase clears the decrease", TChangeColumn::Increase, "75,5", 1200, 0, 20, 75.5, 0},
        {"a decrease clears the increase", TChangeColumn::Decrease, "40", 1200, 30, 0, 0, 40},
        {"a negative decrease keeps the increase", TChangeColumn::Decrease, "-1", 1200, 30, 10, 30, 0},
        {"empty Enter restores", TChangeColumn::Increase, "", 1200, 30, 10, 30, 10},
        {"empty after restores", TChangeColumn::After, "", 1200, 0, 10, 0, 10},
        {"unreadable text restores", TChangeColumn::Decrease, "abc", 1200, 30, 10, 30, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TChangeEditor e;
        // Enter has to come before Accept, because empty or unreadable text is answered with the
        // values remembered here. The third argument is the amount after the change, for example
        // 1200 + 0 - 100 = 1100.
        e.Enter(money(c.zw), money(c.zm), money(c.plan + c.zw - c.zm));
        const TChangeValues v = e.Accept(c.column, QString::fromUtf8(c.text), money(c.plan));
        EXPECT_EQ(v.zw, money(c.newZw));
        EXPECT_EQ(v.zm, money(c.newZm));
    }
    // Escape gives back what was remembered and forgets it.
    TChangeEditor e;
    // The numbers agree with a plan of 100: 100 + 5 - 7 = 98.
    e.Enter(money(5), money(7), money(98));
    EXPECT_TRUE(e.Remembers());
    const TChangeValues back = e.Escape();
    EXPECT_EQ(back.zw, money(5));
    EXPECT_EQ(back.zm, money(7));
    // Remembers turns false only after the pair has been handed back, so the values must be taken
    // from what Escape returns.
    EXPECT_FALSE(e.Remembers());
}

// The budget year 2011 is left out even when its amounts differ, 1 against 2. A year found on one
// side only counts as a difference, whichever side it is.
TEST(WpiRules, TheComparisonReportsTheYearsThatDifferButNeverTheBudgetYear)
{
    // Builds a list in the order written, so a case can pass its years unsorted and show that the
    // result comes back in ascending order.
    const auto years = [](std::initializer_list<std::pair<const char*, double>> l) {
        QList<TYearAmount> out;
        for (const auto& [y, v] : l) out << TYearAmount{QLatin1String(y), money(v)};
        return out;
    };
    const struct {
        const char* name;
        // The split comes first and the limits second, in the order CompareWithLimits takes them.
        QList<TYearAmount> groups, limits;
        QStringList reported;
    } cases[] = {
        {"1000/1000 against 1000/900", years({{"2012", 1000}, {"2013", 900}}), years({{"2012", 1000}, {"2013", 1000}}), {"2013"}},
        {"equal", years({{"2012", 1000}}), years({{"2012", 1000}}), {}},
        {"a year only in the split, once", years({{"2014", 10}, {"2012", 5}}), years({{"2012", 5}}), {"2014"}},
        {"a year only in the limits", years({}), years({{"2013", 5}}), {"2013"}},
        {"the budget year is never reported", years({{"2011", 1}}), years({{"2011", 2}}), {}},
        {"sorted", years({{"2015", 1}, {"2012", 1}}), years({}), {"2012", "2015"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompareWithLimits(c.groups, c.limits, 2011), c.reported);
    }
    EXPECT_EQ(ComparisonMessage({QStringLiteral("2013")}), QStringLiteral("Niezgodność z planami limitów dla:\n     \n     2013"));
    // An empty list of years means agreement and has its own message, without the heading for
    // differences.
    EXPECT_EQ(ComparisonMessage({}), QStringLiteral("Podsumowania roczne zgodne z planami limitów"));
}

// The report variables of the options panel, by any spelling of their names.
TEST(WpiPrint, TheReportVariablesFollowTheOptionsPanel)
{
    // Only these four options are set; the values expected for nrs and grosze rest on the defaults
    // of TWpiPrintOptions. With programy on, zad is false and plan is true.
    TWpiPrintOptions o;
    o.programy = true;
    o.klasB = true;
    o.fsize = 10;
    o.dataW = false;
    const struct {
        const char* name;
        QVariant value;  // invalid: not a variable of the panel
    } cases[] = {{"zad", false}, {"PLAN", true}, {"kb", true},   {"dataw", false}, {"NrS", true},
                 {"grosze", false}, {"fsize", 10}, {"rokB", {}}, {"Date", {}}};
    for (const auto& c : cases) {
        QVariant v;
        // The return value says whether the name belongs to the panel, and the value itself comes
        // back through v. For rokB and Date only the refusal is checked, not what v holds.
        EXPECT_EQ(WpiReportVariable(o, QLatin1String(c.name), v), c.value.isValid()) << c.name;
        if (c.value.isValid()) EXPECT_EQ(v, c.value) << c.name;
    }
}

// The name column of the list: the markup of the bold titles taken out, the goal under the name,
// the classification lines under both.
TEST(WpiPrint, TheLineTextDropsTheMarkupAndAddsTheClassification)
{
    // A CR LF pair becomes a single line feed and breaks at the end are dropped, so a title with
    // an empty goal is followed directly by its classification line, with no blank line between.
    // Leading spaces stay, as the indented Budżet gminy row shows.
    const struct {
        const char* sNazwa;
        const char* klasB;
        const char* text;
    } cases[] = {
        {"<b>Budowa drogi</b>\r\nDojazd do szkoły", "", "Budowa drogi\nDojazd do szkoły"},
        {"<b>Budowa drogi</b>\r\n", "600 60016 605 0\n", "Budowa drogi\n600 60016 605 0"},
        {"<b>Wydatki bieżace</b>", "", "Wydatki bieżace"},
        {"      Budżet gminy", "", "      Budżet gminy"},
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UndertakingLineText(QString::fromUtf8(c.sNazwa), QString::fromUtf8(c.klasB)), QString::fromUtf8(c.text)) << c.sNazwa;
}

}  // namespace
}  // namespace tarvo::multiyear
