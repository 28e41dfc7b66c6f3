// Every print the windows offer, prepared on the demo commune with the branches of the budget on
// it (a unit without a plan before, a row without a source, a task moved between units) as the
// administrator prepares them: each window of the main window's commands and the windows opened
// from them, each print button pressed for each kind and entry its print window lists. No print
// writes a date year first, and no heading ends in a dash with nothing after it.

#include "app/BranchesCommune.h"

#include "support/PrintWalk.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <algorithm>
#include <iostream>

using namespace tarvo;
using namespace tarvo::test;

namespace {

class PrintWalkTest : public BranchesCommune {
protected:
    void walkYear(const char* year, const char* budget)
    {
        waysOfYear(year, budget, [this](const QString& way, const std::function<void()>& open) {
            SCOPED_TRACE(way.toStdString());
            walk.through(way, open);
        });
    }
    PrintWalk walk;
};

}  // namespace

TEST_F(PrintWalkTest, NoPrintWritesADateYearFirstOrAHeadingEndingInADash)
{
    start();
    form->show();
    walkYear("2026", "XXV/171/2026");
    walkYear("2027", "projekt/2027");
    std::cout << "print walk: " << walk.opened.size() << " windows\n" << walk.opened.join(QLatin1Char('\n')).toStdString() << std::endl;
    std::cout << "print walk: " << walk.messages.size() << " messages\n" << walk.messages.join(QLatin1Char('\n')).toStdString() << std::endl;
    std::cout << "print walk: " << walk.prints.size() << " prints\n" << walk.prints.join(QLatin1Char('\n')).toStdString() << std::endl;
    std::cout << "print walk: " << walk.pressed.size() << " commands pressed\n" << walk.pressed.join(QLatin1Char('\n')).toStdString() << std::endl;
    EXPECT_GE(walk.prints.size(), 20);
    // The prints that wait for a command or a document are reached: the organ plan's prints once it
    // is counted, the cross-section's once filtered, the multi-year request's of the office's
    // open request.
    const auto reached = [&](const char* pattern) {
        const QRegularExpression re(QString::fromUtf8(pattern));
        return std::any_of(walk.prints.cbegin(), walk.prints.cend(), [&](const QString& p) { return re.match(p).hasMatch(); });
    };
    for (const char* print : {"^2026 (MMb_org|ShowBudzetO) \"Budżet organu\".* after \\[Licz plan organu\\] → \"Podgląd wydruku\"",
                              "^2027 (MMb_org|ShowBudzetO) \"Budżet organu\".* after \\[Licz plan organu\\] → \"Podgląd wydruku\"",
                              "^2026 MMb_StanD \"Prezentacja przekrojowa budżetu\".* after \\[Filtruj\\] → \"Podgląd wydruku\"",
                              "^2027 MMb_WPIwski \"Wnioski WPF\".* → \"Podgląd wydruku\""})
        EXPECT_TRUE(reached(print)) << print;
    EXPECT_TRUE(walk.faults.isEmpty()) << walk.faults.join(QLatin1Char('\n')).toStdString();
}

// The walk's own reading of a print: a date written year first and a heading that ends in a dash
// are found; a page number between dashes and a code with its name are not.
TEST(PrintWalkReading, FindsADateYearFirstAndADanglingDash)
{
    const struct {
        const char* text;
        bool found;
    } cases[] = {
        {"Okres realizacji 2025-03-01 - 2028-10-31", true},
        {"Data od 2011/01/01", true},
        {"Źródło finans. brak źródła -", true},
        {"Okres realizacji 01.03.2025 - 31.10.2028", false},
        {"- 3 -", false},
        {"Źródło finans. ZF1 - Dotacje celowe", false},
        {"Uchwała nr XXVIII/190/2026", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString t = QString::fromUtf8(c.text);
        EXPECT_EQ(window_check::isoDate(t) || print_walk::danglingDash(t), c.found);
    }
}
