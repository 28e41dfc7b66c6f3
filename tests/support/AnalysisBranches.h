#pragma once
// A small budget of 2011 that walks the branches where the analysis windows' figures went wrong
// before: two adopted changes on one date (the second by KOLEJ_U), a third change in front with a
// working organ version beside an archived one that links a unit plan, a later change whose plan
// is adopted (it must count nowhere as at the third), a task renamed and one moved to another unit
// from the third change's day of effect (after its date), two units' tasks sharing a code, a
// position with no financing row and one with no task, a zero position, income and expenditure,
// the plans of the two years before by both kinds that count and a change of the year before, and
// two execution documents of 2010 holding rows that no plan row of 2011 meets. Builds on
// SeedDictionaries (units JB01, JB02; years 2009-2011); every row is committed.

#include "support/Builders.h"

#include <QDate>

namespace tarvo::test {

struct AnalysisBranches {
    int unitA = 0, unitB = 0;  // JB01, JB02
    // 2011: the budget resolution (adopted, with an adopted organ version), the changes A and B
    // adopted on one date (KOLEJ_U 1 and 2), the change C in front (open; its working organ
    // version, and an archived one made before it), the later change D (open; its plan adopted).
    int budget = 0, changeA = 0, changeB = 0, changeC = 0, changeD = 0;
    int organBudget = 0, organC = 0, organCArchived = 0, organD = 0;
    // 2010: the proposal (PB 8), the self-amendment (KP 1), a change (KP 2) of 20 June; 2009: the proposal.
    int proposal2010 = 0, amendment2010 = 0, change2010 = 0, proposal2009 = 0;
    // Tasks: ODP renamed from C's day of effect (under the parent task KOM), DRO moved to JB02
    // then, SZK of each unit.
    int taskParent = 0, taskOdp = 0, taskDro = 0, taskSzkA = 0, taskSzkB = 0;
    // Expenditure sources (flow Z).
    int sourceZ1 = 0, sourceZ2 = 0;
    // A paragraph group of expenditure holding 401 and 421.
    int groupWages = 0;
    // The expected execution (31.10.2010) and the execution (31.12.2010) of 2010.
    int pwyk = 0, wyk = 0;
    // The day C takes task versions at (the renaming and moving day), its own date.
    QDate cDay = QDate(2011, 3, 20), cEffect = QDate(2011, 4, 1);
};

AnalysisBranches BuildAnalysisBranches(db::Connection& conn, const DictionarySeed& seed);

}  // namespace tarvo::test
