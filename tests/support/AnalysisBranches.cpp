/*
 * Fills a test database with one connected budget story over 2009 to 2011: resolutions, unit
 * plans, organ versions and expected execution. Sources and tasks come first because plan rows
 * carry their ids; each plan needs the id of its resolution, and each link needs both an organ
 * version and a plan. The ids a test asks for are gathered in the returned structure. Amounts are
 * chosen so that many rows can be followed from budget through changes, and so that a row counted
 * by mistake shows in the sum.
 */
#include "support/AnalysisBranches.h"

#include "platform/db/Connection.h"

namespace tarvo::test {

namespace {

// A unit plan of the year with its positions and their financing rows.
int planWith(db::Connection& conn, int unit, const QString& rok, int status, int idUchwaly, std::initializer_list<PlannedPosition> positions)
{
    // The braces fill the plan's fields by position, so a reordering of them must be followed
    // here. The 1 and the "W" are the same for every plan, even one holding "D" positions, since
    // each position brings its own flow.
    return AddPlanWith(conn, {unit, rok, status, 1, QStringLiteral("W"), idUchwaly}, positions);
}

// `effect` stays a null date unless given; only the third change of 2011 passes one.
int resolution(db::Connection& conn, const QString& rokb, int status, const QString& typ, int podtyp, const QDate& day, int kolej,
               const QString& nr, const QDate& effect = {})
{
    return AddResolution(conn, {rokb, status, typ, podtyp, day, kolej, nr, effect});
}

// `unitPart` is the id returned for a unit within an execution document, not the unit's own id.
// Task 0 is passed for rows without a task.
void executionRow(db::Connection& conn, int unitPart, const char* dzial, const char* rozdzial, const char* par, int task, double amount,
                  const char* flow = "W")
{
    AddExpectedExecutionPosition(conn, {unitPart, QLatin1String(flow), QLatin1String(dzial), QLatin1String(rozdzial), QLatin1String(par),
                                        QStringLiteral("0"), task, amount});
}

}  // namespace

// The seed must already hold both units, as their ids go straight into tasks and plans.
AnalysisBranches BuildAnalysisBranches(db::Connection& conn, const DictionarySeed& seed)
{
    // `cDay` and `cEffect` are read below but not assigned here: their values come from the
    // structure itself, and the task history depends on them.
    AnalysisBranches b;
    b.unitA = seed.unitAll;
    b.unitB = seed.unitMarch05;
    b.sourceZ1 = AddFinancingSource(conn, QStringLiteral("Z1"));
    b.sourceZ2 = AddFinancingSource(conn, QStringLiteral("Z2"));
    // Of these years only, beside a database's own groups of later years.
    ParagraphGroupSpec wages{QStringLiteral("WYN"), QStringLiteral("W")};
    // Both the year and the date limit are set, so that the group ends with 2011 by either.
    wages.rokDo = QStringLiteral("2011");
    wages.dataDo = QDate(2011, 12, 31);
    b.groupWages = AddParagraphGroup(conn, wages);
    for (const char* par : {"401", "421"}) AddGroupParagraph(conn, b.groupWages, QLatin1String(par));

    // Tasks: ODP renamed and DRO moved to JB02 from C's day of effect; SZK of each unit.
    TaskSpec t;
    // One spec is reused from task to task, so whatever is not overwritten carries over; the
    // second ODP row keeps its unit, code, level and parent this way.
    t.idJb = b.unitA;
    t.kod = QStringLiteral("KOM");
    t.nazwa = QStringLiteral("Gospodarka komunalna");
    t.zadLevel = 0;
    b.taskParent = AddTask(conn, t);
    t.zadLevel = 1;
    t.zadParent = b.taskParent;
    t.kod = QStringLiteral("ODP");
    t.nazwa = QStringLiteral("Odpady komunalne");
    // The first row ends the day before C's effect and the second starts on that day, leaving
    // neither a gap nor an overlap in the history.
    t.datahDo = b.cEffect.addDays(-1);
    b.taskOdp = AddTask(conn, t);
    // Reusing the task's id with history number 2 makes this a later state of the same task. Plan
    // rows keep pointing at `taskOdp`, and the name depends on the day asked for.
    t.idZadania = b.taskOdp;
    t.idZhist = 2;
    t.nazwa = QStringLiteral("Gospodarka odpadami");
    t.datahOd = b.cEffect;
    t.datahDo = QDate(2080, 12, 31);
    AddTask(conn, t);
    // A fresh spec drops the id, history number, parent and dates of ODP, which would otherwise
    // pass to DRO.
    t = TaskSpec{};
    t.idJb = b.unitA;
    t.kod = QStringLiteral("DRO");
    t.nazwa = QStringLiteral("Drogi gminne");
    t.datahDo = b.cEffect.addDays(-1);
    b.taskDro = AddTask(conn, t);
    t.idZadania = b.taskDro;
    t.idZhist = 2;
    // Only the unit changes, the name and code stay. The plans below still hold DRO's positions
    // under JB01.
    t.idJb = b.unitB;
    t.datahOd = b.cEffect;
    t.datahDo = QDate(2080, 12, 31);
    AddTask(conn, t);
    t = TaskSpec{};
    t.kod = QStringLiteral("SZK");
    t.idJb = b.unitA;
    t.nazwa = QStringLiteral("Szkoła w Lipnie");
    b.taskSzkA = AddTask(conn, t);
    // The code stays SZK, so the two tasks differ by unit and name and a lookup by code alone
    // would be ambiguous.
    t.idJb = b.unitB;
    t.nazwa = QStringLiteral("Szkoła w Dąbrówce");
    b.taskSzkB = AddTask(conn, t);

    const int z1 = b.sourceZ1, z2 = b.sourceZ2;
    // The years before: 2009's proposal; 2010's proposal, self-amendment and a change of June.
    b.proposal2009 = resolution(conn, QStringLiteral("2009"), 9, QStringLiteral("PB"), 8, QDate(2008, 11, 15), 1, QStringLiteral("P/2009"));
    // A position reads division, chapter, paragraph, task, amount and flow, then optional pairs of
    // source and amount.
    planWith(conn, b.unitA, QStringLiteral("2009"), 9, b.proposal2009,
             {{"900", "90002", "430", b.taskOdp, 400000, "W"}, {"700", "70005", "430", 0, 22000, "W"}, {"756", "75615", "031", 0, 600000, "D"}});
    b.proposal2010 = resolution(conn, QStringLiteral("2010"), 9, QStringLiteral("PB"), 8, QDate(2009, 11, 15), 1, QStringLiteral("P/2010"));
    planWith(conn, b.unitA, QStringLiteral("2010"), 9, b.proposal2010,
             {{"900", "90002", "430", b.taskOdp, 450000, "W"}, {"600", "60016", "605", b.taskDro, 800000, "W"}, {"756", "75615", "031", 0, 700000, "D"}});
    b.amendment2010 = resolution(conn, QStringLiteral("2010"), 9, QStringLiteral("KP"), 1, QDate(2009, 12, 1), 1, QStringLiteral("A/2010"));
    // Amendments and changes hold differences, not new totals: 450000 proposed and 20000 here make
    // 470000 for 900/90002/430.
    planWith(conn, b.unitA, QStringLiteral("2010"), 9, b.amendment2010, {{"900", "90002", "430", b.taskOdp, 20000, "W"}});
    b.change2010 = resolution(conn, QStringLiteral("2010"), 9, QStringLiteral("KP"), 2, QDate(2010, 6, 20), 1, QStringLiteral("Z/2010"));
    // Raises 600/60016/605 from 800000 to 830000 and brings in 921/92109/427, which the proposal
    // lacks.
    planWith(conn, b.unitA, QStringLiteral("2010"), 9, b.change2010,
             {{"600", "60016", "605", b.taskDro, 30000, "W"}, {"921", "92109", "427", 0, 60000, "W"}});

    // 2011's budget: both units' plans adopted and linked to the adopted organ version.
    b.budget = resolution(conn, QStringLiteral("2011"), 9, QStringLiteral("PB"), 0, QDate(2011, 1, 10), 1, QStringLiteral("U/1/2011"));
    // Where sources are given they add up to the position, as 300000 and 200000 do to 500000.
    // Other rows have no sources at all, and 750/75023/421 is planned at zero, so both cases are
    // present.
    const int budgetA = planWith(conn, b.unitA, QStringLiteral("2011"), 9, b.budget,
                                 {{"900", "90002", "430", b.taskOdp, 500000, "W", z1, 300000, z2, 200000},
                                  {"600", "60016", "605", b.taskDro, 1000000, "W", z1, 1000000},
                                  {"801", "80101", "401", b.taskSzkA, 2000000, "W", z1, 2000000},
                                  {"750", "75023", "401", 0, 300000, "W"},
                                  {"750", "75023", "421", 0, 0, "W"},
                                  {"756", "75615", "031", 0, 800000, "D"},
                                  {"758", "75801", "292", 0, 200000, "D"}});
    // With JB01's 3800000 this unit's 960600 brings the "W" side of the budget to 4760600; the "D"
    // side is 1000000 and 5000.
    const int budgetB = planWith(conn, b.unitB, QStringLiteral("2011"), 9, b.budget,
                                 {{"801", "80101", "401", b.taskSzkB, 950600, "W", z1, 950600},
                                  {"801", "80101", "421", b.taskSzkB, 10000, "W"},
                                  {"801", "80101", "083", 0, 5000, "D"}});
    b.organBudget = AddOrganVersion(conn, {b.budget, QStringLiteral("2011"), 9, 1, QDate(2011, 1, 10)});
    // Both units' plans hang on one organ version. The two changes that follow get no organ
    // version.
    LinkOrganVersion(conn, b.organBudget, budgetA);
    LinkOrganVersion(conn, b.organBudget, budgetB);

    // Two changes adopted on one date, told apart by KOLEJ_U.
    b.changeA = resolution(conn, QStringLiteral("2011"), 9, QStringLiteral("KP"), 2, QDate(2011, 3, 1), 1, QStringLiteral("Z/1/2011"));
    // Takes 900/90002/430 from 500000 to 600000, all of the rise from Z1.
    planWith(conn, b.unitA, QStringLiteral("2011"), 9, b.changeA,
             {{"900", "90002", "430", b.taskOdp, 100000, "W", z1, 100000}, {"756", "75615", "031", 0, 50000, "D"}});
    b.changeB = resolution(conn, QStringLiteral("2011"), 9, QStringLiteral("KP"), 2, QDate(2011, 3, 1), 2, QStringLiteral("Z/2/2011"));
    // A negative amount lowers the plan and its source alike: 950600 becomes 900600.
    planWith(conn, b.unitB, QStringLiteral("2011"), 9, b.changeB, {{"801", "80101", "401", b.taskSzkB, -50000, "W", z1, -50000}});

    // The third change, in front: an archived organ version (made first) links JB02's plan, the
    // working one JB01's.
    b.changeC = resolution(conn, QStringLiteral("2011"), 1, QStringLiteral("KP"), 2, b.cDay, 1, QStringLiteral("Z/3/2011"), b.cEffect);
    // An uneven amount, easy to spot in a total: if this plan were counted, 900600 would turn into
    // 1024056.
    const int cB = planWith(conn, b.unitB, QStringLiteral("2011"), 1, b.changeC, {{"801", "80101", "401", b.taskSzkB, 123456, "W", z1, 123456}});
    b.organCArchived = AddOrganVersion(conn, {b.changeC, QStringLiteral("2011"), 10, 1});
    LinkOrganVersion(conn, b.organCArchived, cB);
    // Counted on top of the budget and the first change, 900/90002/430 reaches 644000,
    // 600/60016/605 falls to 800000 and 758/75801/292 rises to 210000. The 44000 comes from Z2, so
    // the split by source shifts too.
    const int cA = planWith(conn, b.unitA, QStringLiteral("2011"), 1, b.changeC,
                            {{"900", "90002", "430", b.taskOdp, 44000, "W", z2, 44000},
                             {"600", "60016", "605", b.taskDro, -200000, "W", z1, -200000},
                             {"758", "75801", "292", 0, 10000, "D"}});
    b.organC = AddOrganVersion(conn, {b.changeC, QStringLiteral("2011"), 1, 2});
    LinkOrganVersion(conn, b.organC, cA);

    // A later change whose plan is already adopted: it counts nowhere as at C.
    b.changeD = resolution(conn, QStringLiteral("2011"), 1, QStringLiteral("KP"), 2, QDate(2011, 5, 1), 1, QStringLiteral("Z/4/2011"));
    // The plan has status 9 while its resolution and organ version have 1, so a selection by plan
    // status alone would pick it up and add 777000.
    const int dA = planWith(conn, b.unitA, QStringLiteral("2011"), 9, b.changeD, {{"900", "90002", "430", b.taskOdp, 777000, "W", z1, 777000}});
    b.organD = AddOrganVersion(conn, {b.changeD, QStringLiteral("2011"), 1, 1});
    LinkOrganVersion(conn, b.organD, dA);

    // 2010's execution documents: rows that meet 2011's plan rows and rows that meet none
    // (921/92109/427 and 854/85401/401), a document of another status that counts nowhere.
    b.pwyk = AddExpectedExecution(conn, QStringLiteral("2010"), QDate(2010, 10, 31), 1);
    // Rows hang on a unit's part of the document, so each unit needs its part before its rows.
    const int pA = AddExpectedExecutionUnit(conn, b.pwyk, b.unitA, QStringLiteral("2010"));
    executionRow(conn, pA, "900", "90002", "430", b.taskOdp, 430000);
    executionRow(conn, pA, "600", "60016", "605", b.taskDro, 790000);
    executionRow(conn, pA, "921", "92109", "427", 0, 50000);
    executionRow(conn, pA, "756", "75615", "031", 0, 680000, "D");
    // 756/75616/031 has no plan row in 2011 either; with it the "D" side of this document comes to
    // 1989500.
    executionRow(conn, pA, "756", "75616", "031", 0, 1309500, "D");
    const int pB = AddExpectedExecutionUnit(conn, b.pwyk, b.unitB, QStringLiteral("2010"));
    executionRow(conn, pB, "801", "80101", "401", b.taskSzkB, 900000);
    // The "W" rows of both units now total 2509500.
    executionRow(conn, pB, "854", "85401", "401", 0, 339500);
    // A second document of the same year and status but a later day. Its 440000 for 900/90002/430
    // against 430000 shows which of the two a result was read from.
    b.wyk = AddExpectedExecution(conn, QStringLiteral("2010"), QDate(2010, 12, 31), 1);
    const int wA = AddExpectedExecutionUnit(conn, b.wyk, b.unitA, QStringLiteral("2010"));
    executionRow(conn, wA, "900", "90002", "430", b.taskOdp, 440000);
    executionRow(conn, wA, "921", "92109", "427", 0, 60000);
    const int wB = AddExpectedExecutionUnit(conn, b.wyk, b.unitB, QStringLiteral("2010"));
    executionRow(conn, wB, "854", "85401", "401", 0, 43650);
    // The id is not kept in the result. The row repeats a key used above with 999, so counting it
    // would disturb a known figure.
    const int other = AddExpectedExecution(conn, QStringLiteral("2010"), QDate(2010, 9, 30), 9);
    executionRow(conn, AddExpectedExecutionUnit(conn, other, b.unitA, QStringLiteral("2010")), "900", "90002", "430", b.taskOdp, 999);
    // Leaves nothing pending on the connection, so other connections can see the data too.
    conn.commit();
    return b;
}

}  // namespace tarvo::test
