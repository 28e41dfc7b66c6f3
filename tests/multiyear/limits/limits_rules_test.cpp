// The limits' editors coupled, the year checks and the consistency checks with their amounts.

#include "multiyear/limits/LimityRules.h"

#include <gtest/gtest.h>

namespace tarvo::multiyear {
namespace {

// Decodes the literal as UTF-8, so the Polish messages below compare letter for letter with those
// the rules give.
QString q(const char* t) { return QString::fromUtf8(t); }
// Only for literals that parse as an amount, since the result is dereferenced at once. The decimal
// separator may be a comma, as in "100,01".
Decimal d(const char* t) { return *Decimal::parse(q(t), 2); }

// Leaving "after" splits its difference from the plan into an increase or a decrease; leaving
// either of those recomputes "after" as plan + increase - decrease, e.g. 100 + 10 - 30 = 80.
TEST(LimitEditors, LeavingAnEditorCouplesTheOthers)
{
    // The texts stand as plan, increase, decrease, after. 130,5 over a plan of 100 gives an
    // increase of "30,50", while the typed "130,5" keeps its form. If the editor left is empty or
    // unreadable ("8O" ends in a letter), all four texts stay as they were.
    const struct {
        const char* what;
        TLimitEditor left;
        TLimitTexts before;
        TLimitTexts after;
    } cases[] = {
        {"after below the plan", TLimitEditor::After, {"100", "5", "0", "80"}, {"100", "0", "20", "80"}},
        {"after above the plan", TLimitEditor::After, {"100", "0", "7", "130,5"}, {"100", "30,50", "0", "130,5"}},
        {"after equal to the plan", TLimitEditor::After, {"100", "3", "4", "100"}, {"100", "0", "0", "100"}},
        {"after negative", TLimitEditor::After, {"0", "0", "0", "-10"}, {"0", "0", "10", "-10"}},
        {"increase", TLimitEditor::Increase, {"100", "25", "0", "0"}, {"100", "25", "0", "125"}},
        {"decrease", TLimitEditor::Decrease, {"100", "0", "1 000", "0"}, {"100", "0", "1 000", "-900"}},
        {"both", TLimitEditor::Decrease, {"100", "10", "30", "0"}, {"100", "10", "30", "80"}},
        {"unreadable after: nothing", TLimitEditor::After, {"100", "1", "2", "8O"}, {"100", "1", "2", "8O"}},
        {"empty increase: nothing", TLimitEditor::Increase, {"100", "", "2", "9"}, {"100", "", "2", "9"}},
    };
    for (const auto& c : cases) {
        // A copy, because the rule rewrites the texts in place.
        TLimitTexts t = c.before;
        LimitEditorLeft(c.left, t);
        // All four texts are compared, so a change to the plan or to the editor just left fails
        // too.
        EXPECT_EQ(QStringList({t.plan, t.zw, t.zm, t.po}), QStringList({c.after.plan, c.after.zw, c.after.zm, c.after.po})) << c.what;
    }
}

// A digit only resets, with no arithmetic: the sums wait until the editor is left. Typing into
// "after" zeroes both changes; typing into one change zeroes the other and puts the plan back into
// "after".
TEST(LimitEditors, ADigitResetsTheEditorsPartners)
{
    const struct {
        TLimitEditor typedInto;
        TLimitTexts after;
    } cases[] = {
        {TLimitEditor::After, {"100", "0", "0", "90"}},
        {TLimitEditor::Increase, {"100", "5", "0", "100"}},
        {TLimitEditor::Decrease, {"100", "0", "10", "100"}},
    };
    for (const auto& c : cases) {
        // 90 is neither the plan nor 100 + 5 - 10 = 95, so a reset to the plan can be told from a
        // kept or a computed value.
        TLimitTexts t{q("100"), q("5"), q("10"), q("90")};
        LimitDigitTyped(c.typedInto, t);
        EXPECT_EQ(QStringList({t.plan, t.zw, t.zm, t.po}), QStringList({c.after.plan, c.after.zw, c.after.zm, c.after.po}))
            << int(c.typedInto);
    }
}

// Both ends of each range are accepted. Spaces around a year are ignored (" 2013 "), but one
// inside it ("20 12") is refused.
TEST(LimitYears, UnitsAndTypesTakeTheRangeTasksAndContractsTheirOwnYears)
{
    const QString task = q("Przedział lat dla wybranego zadania: 2011 - 2015 !");
    const QString contract = q("Przedział lat dla wybranej umowy: 2011 - 2015 !");
    // Only the years of these dates count: 2011 passes although the period starts in March. Units
    // and types ignore them, so 1900 is accepted there.
    const QDate from(2011, 3, 1), to(2015, 6, 30);
    const struct {
        TLimitLevel level;
        const char* year;
        // Empty where the year is accepted; the missing refusal is turned into an empty string for
        // the comparison.
        QString refusal;
    } cases[] = {
        {TLimitLevel::Unit, "1900", {}},       {TLimitLevel::Unit, "2080", {}},       {TLimitLevel::Unit, "1899", LimitBadInput(TLimitField::Year)},
        {TLimitLevel::Type, "2081", LimitBadInput(TLimitField::Year)}, {TLimitLevel::Type, "", LimitBadInput(TLimitField::Year)}, {TLimitLevel::Type, "20 12", LimitBadInput(TLimitField::Year)},
        {TLimitLevel::Task, "2011", {}},       {TLimitLevel::Task, "2015", {}},       {TLimitLevel::Task, "2010", task},
        {TLimitLevel::Task, "2016", task},     {TLimitLevel::Task, "", task},         {TLimitLevel::Contract, "2016", contract},
        {TLimitLevel::Contract, " 2013 ", {}},
    };
    for (const auto& c : cases) {
        const std::optional<QString> r = LimitYearRefusal(c.level, q(c.year), from, to);
        EXPECT_EQ(r.value_or(QString()), c.refusal) << int(c.level) << " " << c.year;
    }
}

// A minimum is quoted for the limit after the change, a maximum for the change itself. With 300
// already given to types, 50 of it this type's stored change, and a unit limit of 500, the new
// change may be at most 500 - (300 - 50) = 250, so 251 is refused.
TEST(LimitChecks, TheFirstFailingCheckGivesItsMessageWithTheAmount)
{
    // The "\n\r" and the spelling, "wartosc" here but "wartość" in the tasks' minimum, must match
    // the rule's text exactly.
    const QString minTypes = q("Limit nie może być mniejszy od sumy limitów na typy WPF na dany rok.\n\rMinimalna wartosc limitu: ");
    const QString maxTypes =
        q("Suma limitów na typy WPF nie może być wieksza od limitu na jednostkę budżetową na dany rok.\n\rMaksymalna wartosc limitu: ");
    const QString minTasks = q("Limit nie może być mniejszy od sumy limitów na zadania na dany rok.\n\rMinimalna wartość limitu: ");
    const QString maxTasks = q("Suma limitów na zadania nie może być wieksza od limitu na typ WPF na dany rok.\n\rMaksymalna wartosc limitu: ");
    using L = TLimitLevel;
    // Not the same as zero: without a unit limit even 9999 passes for a type, while a missing sum
    // of sibling limits just adds nothing.
    const std::optional<Decimal> none;
    const struct {
        const char* what;
        // In order: the level, the plan, the stored change, the new change, the sum one level
        // below, the sum on the same level, the limit above.
        TLimitCheck check;
        QString refusal;
    } cases[] = {
        {"unit 500 vs types 600", {L::Unit, d("0"), d("0"), d("500"), d("600"), none, none}, minTypes + q("600")},
        {"unit equal to its types", {L::Unit, d("100"), d("0"), d("500"), d("600"), none, none}, {}},
        {"unit without types", {L::Unit, d("0"), d("0"), d("-5"), none, none, none}, {}},
        {"a big minimum grouped", {L::Unit, d("0"), d("0"), d("1"), d("1234567"), none, none}, minTypes + q("1 234 567")},
        {"first type limit above the unit", {L::Type, d("0"), d("0"), d("600"), none, none, d("500")}, maxTypes + q("500")},
        {"types within the unit", {L::Type, d("0"), d("0"), d("200"), none, d("300"), d("500")}, {}},
        {"types above the unit", {L::Type, d("0"), d("0"), d("201"), none, d("300"), d("500")}, maxTypes + q("200")},
        {"a type's own change replaced", {L::Type, d("100"), d("50"), d("251"), none, d("300"), d("500")}, maxTypes + q("250")},
        {"a type without a unit limit", {L::Type, d("0"), d("0"), d("9999"), none, d("300"), none}, {}},
        {"type below its tasks", {L::Type, d("300"), d("0"), d("-150"), d("200"), d("300"), d("500")}, minTasks + q("200")},
        {"tasks above the type", {L::Task, d("0"), d("0"), d("101"), none, d("200"), d("300")}, maxTasks + q("100")},
        {"first task above the type", {L::Task, d("0"), d("0"), d("301"), none, none, d("300")}, maxTasks + q("300")},
        {"a contract above the type", {L::Contract, d("0"), d("0"), d("101"), none, none, d("100")}, maxTasks + q("100")},
        {"cents do not round a refusal away", {L::Contract, d("0"), d("0"), d("100,01"), none, none, d("100")}, maxTasks + q("100")},
    };
    for (const auto& c : cases) {
        const std::optional<QString> r = LimitConsistencyRefusal(c.check);
        EXPECT_EQ(r.value_or(QString()), c.refusal) << c.what;
    }
}

}  // namespace
}  // namespace tarvo::multiyear
