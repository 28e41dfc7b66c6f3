/*
 * Checks the decision rules of the task window as plain functions, with no window opened: facts
 * about the year, rights, mode, filters and current row go in, and flags and label texts come out.
 * The first test is a table in which each case alters a fresh copy of the same base facts and
 * judges the result with its own predicate. The second walks the yes-or-no rule that leaves
 * contracts out of the multi-year types. No case depends on another, so rows can be added or
 * reordered freely.
 */
#include "dictionaries/tasks/ZadaniaControls.h"
#include "dictionaries/tasks/ZadaniaRules.h"

#include <gtest/gtest.h>
#include <functional>

using namespace tarvo::dictionaries;

namespace {

// One row of the table: facts changes the base in place, and holds judges the finished controls. A
// predicate tests just the flags its case is about, so a change to some other flag does not show
// there.
struct ControlsCase {
    const char* name;
    std::function<void(TZadaniaFacts&)> facts;
    std::function<bool(const TZadaniaControls&)> holds;
};

// The dictionary of 2010 for a user with both rights, a material expenditure task listed.
TZadaniaFacts base()
{
    // Members not set here keep the defaults of TZadaniaFacts, and several cases lean on them: "no
    // disposer, no account" changes nothing at all. Altering a default there can change what a row
    // below proves.
    TZadaniaFacts f;
    f.year = 2010;
    f.sZad = true;
    f.sZadO = true;
    // 2 stands for material expenditure; the case that puts 1 here loses both the programme and
    // the kind controls.
    f.flowItem = 2;
    return f;
}

}  // namespace

TEST(TaskWindowControls, RightsModesFiltersAndTheRowDecideWhatIsShownAndEnabled)
{
    using F = TZadaniaFacts;
    using C = TZadaniaControls;
    // Cases are often paired to show which fact decides. A type with WPI unticked gives no
    // programme editor in 2010, while a type in 2011 does, so the year selects the fact that
    // counts.
    const std::vector<ControlsCase> cases = {
        {"2010: the WPI check box and its labels", [](F&) {},
         [](const C& c) { return c.wpiCheckKind && c.progLabel == QStringLiteral("Program WPI") && c.wpLabel == QStringLiteral("WPI"); }},
        {"2011: the WPF type panel and its labels", [](F& f) { f.year = 2011; },
         [](const C& c) { return !c.wpiCheckKind && c.progLabel == QStringLiteral("Program WPF") && c.wpLabel == QStringLiteral("WPF"); }},
        {"programme editor needs WPI ticked up to 2010", [](F& f) { f.wpiTicked = false; f.hasTypWpf = true; },
         [](const C& c) { return c.prog && !c.progEditor; }},
        {"programme editor needs a type from 2011", [](F& f) { f.year = 2011; f.hasTypWpf = true; },
         [](const C& c) { return c.prog && c.progEditor; }},
        {"programme only for material expenditure", [](F& f) { f.flowItem = 1; }, [](const C& c) { return !c.prog && !c.kind; }},
        {"no programme for financial rows", [](F& f) { f.rowMaterial = false; }, [](const C& c) { return !c.prog && c.kind; }},
        {"S_Zad missing in the dictionary: nothing edits",
         [](F& f) { f.sZad = false; f.wpiTicked = true; f.ueTicked = true; },
         [](const C& c) {
             // Both ticks are set so that the programme and EU editors are off because of the
             // missing right and not for want of a tick. The texts stay on because they follow
             // sZadO, which the base leaves true.
             return !c.editing && !c.groupListActions && !c.flowRadio && !c.kindRadio && !c.partRadio && !c.unitEditor && !c.groupEditor &&
                    !c.progEditor && !c.ueEditor && c.texts;
         }},
        {"S_Zad missing in mode 5 as well", [](F& f) { f.sZad = false; f.mode = 5; }, [](const C& c) { return !c.editing; }},
        {"S_ZadO missing: texts read only", [](F& f) { f.sZadO = false; }, [](const C& c) { return c.editing && !c.texts; }},
        {"rights do not bind the unit plan's modes", [](F& f) { f.sZad = false; f.sZadO = false; f.mode = 1; },
         [](const C& c) { return c.editing && c.texts && c.saveCancel && !c.tasksPage; }},
        {"mode 2 locks code, flow and kind", [](F& f) { f.mode = 2; },
         [](const C& c) { return c.codeReadOnly && c.flowReadOnly && !c.flowRadio && !c.kindRadio && !c.unitEditor && c.partRadio; }},
        {"mode 3 locks them too", [](F& f) { f.mode = 3; }, [](const C& c) { return c.codeReadOnly && !c.flowRadio; }},
        {"mode 4 does not", [](F& f) { f.mode = 4; }, [](const C& c) { return !c.codeReadOnly && c.flowRadio && c.kindRadio; }},
        {"a task in a plan position locks them", [](F& f) { f.inPlan = true; },
         [](const C& c) { return c.codeReadOnly && !c.flowRadio && !c.unitEditor; }},
        {"a parent with subtasks locks its flow only", [](F& f) { f.parents = true; f.hasSubtasks = true; },
         [](const C& c) { return !c.codeReadOnly && c.flowReadOnly && c.kindRadio; }},
        {"parents hide the level-1 controls and filters and show the subtasks",
         [](F& f) { f.parents = true; },
         [](const C& c) {
             // Setting parents alone is enough for the subtasks page; hasSubtasks matters only in
             // the case above, where it locks the flow.
             return !c.levelOne && !c.unitFilter && !c.partFilter && !c.groupFilter && !c.wpiFilter && !c.ueFilter && !c.ueCheck && !c.prog &&
                    c.subtasksPage;
         }},
        {"financial tasks: no kind, WPI or EU filter, no material texts", [](F& f) { f.financial = true; },
         [](const C& c) { return !c.kindFilter && !c.wpiFilter && !c.ueFilter && !c.materialTexts && c.unitFilter; }},
        {"kind filter enabled on expenditure only", [](F& f) { f.flowFilter = 2; },
         [](const C& c) { return c.kindFilter && c.kindFilterEnabled && c.wpiFilter && !c.flowRadio; }},
        {"on income the kind and WPI filters give way", [](F& f) { f.flowFilter = 1; },
         [](const C& c) { return c.kindFilter && !c.kindFilterEnabled && !c.wpiFilter; }},
        {"a chosen kind or part fixes the radios", [](F& f) { f.kindFilterAll = false; f.partFilterAll = false; },
         [](const C& c) { return !c.kindRadio && !c.partRadio && c.flowRadio; }},
        {"chosen unit, group, programme and EU filters disable the editors",
         [](F& f) { f.unitChosen = f.groupChosen = f.progChosen = f.ueChosen = true; f.wpiTicked = f.ueTicked = true; },
         [](const C& c) { return !c.unitEditor && !c.groupEditor && !c.progEditor && !c.ueEditor && c.editing; }},
        {"UE ticked enables the EU editor", [](F& f) { f.ueTicked = true; }, [](const C& c) { return c.ueEditor; }},
        {"the account follows the disposer", [](F& f) { f.hasDisposer = true; }, [](const C& c) { return c.account; }},
        {"no disposer, no account", [](F&) {}, [](const C& c) { return !c.account && c.tasksPage && !c.saveCancel; }},
    };
    for (const ControlsCase& k : cases) {
        SCOPED_TRACE(k.name);
        // A new copy for each case, since facts writes into it and a leftover change would leak
        // into the next row.
        TZadaniaFacts f = base();
        k.facts(f);
        EXPECT_TRUE(k.holds(ZadaniaControls(f)));
    }
}

TEST(TaskWindowControls, ContractTypesAreLeftOutFrom2011WithCommitmentsAndTheirDocuments)
{
    struct Case {
        int year;
        bool pobUmZZaa, documents, excluded;
    };
    // Contracts are excluded when the year is 2011 or later and both flags are true. The 2011 rows
    // switch off one flag at a time, 2010 shows the year's lower bound, and 2014 shows that the
    // rule goes on after 2011.
    for (const Case& c : {Case{2010, true, true, false}, Case{2011, true, true, true}, Case{2011, false, true, false},
                          Case{2011, true, false, false}, Case{2014, true, true, true}}) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(WpfTypesExcludeContracts(c.year, c.pobUmZZaa, c.documents), c.excluded);
    }
}
