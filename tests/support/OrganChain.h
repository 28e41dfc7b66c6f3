#pragma once
// A year of resolutions on the branches that found faults in the organ's figures, written by plain
// SQL on top of the dictionaries seed (SeedDictionaries): the budget of 2011 and three changes of
// it, the second adopted on the day the third (the current one, still open) stands on; a later
// open change and a later adopted one that the figures as at the third never count; an archived
// and a working unit plan beside the counted ones; last year's adopted plan; a zero position; two
// tasks that share a code; three units of two types; paragraph groups that overlap.
//
// Figures (2011; units A = JB01 and C = JB02 of type JB, B = ZB01 of type ZB; paragraph, digit):
//   budget (PB, 2011-01-10, adopted):  A 921/92109 430/0 55 000 (task TA "Z1"); A 750/75023 430/0 240 000;
//                                      A 801/80101 401/0 100 000; A 801/80101 411/0 20 000;
//                                      A income 756/75615 097/0 500 000; B 801/80101 430/0 7 000 (task TB "Z1");
//                                      B 900/90001 421/0 30 000; B income 756/75615 083/0 40 000;
//                                      C 801/80104 401/0 50 000;
//                                      an archived version of A: 801/80101 430/0 999 (never counted)
//   change 1 (KP, 2011-03-01, adopted): A 750/75023 430/0 -30 000; B 900/90001 421/0 +2 000
//   change 2 (KP, 2011-05-10, adopted, KOLEJ_U 1): A 801/80101 401/0 +1 000; C 801/80104 401/0 -5 000
//   change 3 (KP, 2011-05-10, open, KOLEJ_U 100, current; its final organ version links A3 and B3):
//       A3: 921/92109 430/0 +5 000 (task TA); 801/80101 411/0 0; 801/80101 421/0 0 (a zero position:
//           no plan before, no change); A3's income 756/75615 097/0 -20 000
//       B3: 801/80101 430/0 +3 000 (task TB); income 756/75615 083/0 +10 000; funds 756/75615 950/0 +1 500
//       a working version of A beside A3 (not linked): 921/92109 430/0 +444
//   change 4 (KP, 2011-08-01, open): A 921/92109 430/0 +77 777
//   change 5 (KP, 2011-09-01, adopted): A 801/80101 401/0 +12 345
//   2010 budget (adopted): A 801/80101 401/0 88 888
// Paragraph groups (valid 2010-2080, every fourth digit): W10 "Zakup usług" 430, 421; W20
// "Wynagrodzenia" 401, 411; W30 "Usługi" 430 (beside W10); D10 "Podatki" 097, 083.

#include "support/Builders.h"

#include <QString>

namespace tarvo::test {

struct OrganChainSeed {
    int unitA = 0, unitB = 0, unitC = 0;
    int taskA = 0, taskB = 0;  // both coded "Z1"
    int budget = 0, change1 = 0, change2 = 0, change3 = 0, change4 = 0, change5 = 0;
    int planA3 = 0, planB3 = 0, workingA3 = 0;
    int organ3 = 0;  // the final organ version of change 3
    int groupW10 = 0, groupW20 = 0, groupW30 = 0, groupD10 = 0;
};

// Writes the rows above (after SeedDictionaries gave `dict`) and commits.
OrganChainSeed SeedOrganChain(db::Connection& conn, const DictionarySeed& dict);

// The year 2012 made from its project, as the resolutions window makes a budget resolution: the
// project (PB, type 8, 2011-11-15, adopted) with the adopted plans of units A = JB01 and C = JB02
// (A 801/80101 401/0 100 000 and 852/85214 311/0 441 800, C 801/80101 430/0 60 000), an archived
// version of A's plan (801/80101 401/0 1) and one of C's (801/80101 430/0 2) that the version
// linked before it was archived, A's adopted schedule and an archived one; its adopted organ
// version linking A, C and C's archived plan. The budget resolution (PB, type 0, 2011-12-20,
// adopted) whose only organ version (adopted) links A and C and has no plans of its own. The correction III/20/2012 (KP, type
// 2, 2012-03-01, open) with A's final plan 801/80101 401/0 +5 000 linked to its final organ
// version, and a working request of A dated 2012-02-15 (WN/1/2012: 801/80101 401/0 +3 000).
struct ProjectBudgetSeed {
    QString rokb = QStringLiteral("2012");
    int project = 0, budget = 0, correction = 0;
    int planA = 0, planC = 0, archivedA = 0, archivedC = 0, scheduleA = 0, archivedScheduleA = 0;
    int projectOrgan = 0, budgetOrgan = 0, correctionOrgan = 0, correctionA = 0;
    int request = 0, requestVersion = 0;
};
ProjectBudgetSeed SeedProjectBudget(db::Connection& conn, const DictionarySeed& dict);

}  // namespace tarvo::test
