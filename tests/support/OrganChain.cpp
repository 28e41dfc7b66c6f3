/*
 * Fills a test database with two linked budget stories and hands back the keys of the rows tests
 * refer to. Both seeding functions take units from an already seeded dictionary and write through
 * one small helper, which fills in the usual year, kind and flow. In each, a resolution comes
 * first, then the unit plans that carry its key, then their positions, and organ versions are
 * linked to plans by key. Each function commits once, as its last step.
 */
#include "support/OrganChain.h"

#include "platform/db/Connection.h"

namespace tarvo::test {

namespace {

// The year a row gets when the caller names none; rows of 2010 or 2012 must pass theirs
// explicitly.
const QString kYear = QStringLiteral("2011");

// Keeps a reference to the caller's connection, so it must not outlive it, and leaves the commit
// to the seeding function.
struct Seeder {
    db::Connection& conn;

    int resolution(int status, const QDate& day, int kolej, const char* nr, int podtyp = 2, const QString& typspr = QStringLiteral("KP"),
                   const QString& rokb = kYear)
    {
        return AddResolution(conn, {rokb, status, typspr, podtyp, day, kolej, QLatin1String(nr)});
    }
    // A second plan of the same unit under the same resolution is given `wersja` 2 here, beside
    // the first one's 1.
    int plan(int unit, int idUchwaly, int status, int wersja = 1, const QString& rok = kYear)
    {
        return AddPlanVersion(conn, {unit, rok, status, wersja, QStringLiteral("W"), idUchwaly});
    }
    // The paragraph's digit is fixed at "0", and task 0 marks a position without a task. Income
    // ("D") and funds ("S") must be named, as the flow defaults to "W".
    void position(int plan, const char* dzial, const char* rozdzial, const char* par, double wartosc, int task = 0,
                  const char* przeplyw = "W")
    {
        AddPosition(conn, {plan, task, QLatin1String(dzial), QLatin1String(rozdzial), QLatin1String(par), QStringLiteral("0"), wartosc,
                           QLatin1String(przeplyw)});
    }
    // The name is read as UTF-8 because it holds Polish letters, which Latin-1 would garble; codes
    // and paragraphs are plain ASCII.
    int group(const char* kod, const char* nazwa, const char* przeplyw, std::initializer_list<const char*> paragraphs)
    {
        const int g = AddParagraphGroup(conn, {.kod = QLatin1String(kod), .przeplyw = QLatin1String(przeplyw), .nazwa = QString::fromUtf8(nazwa)});
        for (const char* par : paragraphs) AddGroupParagraph(conn, g, QLatin1String(par));
        return g;
    }
};

}  // namespace

OrganChainSeed SeedOrganChain(db::Connection& conn, const DictionarySeed& dict)
{
    OrganChainSeed s;
    Seeder b{conn};
    s.unitA = dict.unitAll;
    s.unitC = dict.unitMarch05;
    // Only this unit is new; the other two come from `dict`, which must be seeded first.
    s.unitB = AddUnit(conn, {QStringLiteral("ZB01"), QStringLiteral("ZB"), QStringLiteral("Zakład komunalny")});
    s.taskA = AddTask(conn, {s.unitA, QStringLiteral("Z1"), QStringLiteral("Drogi gminne")});
    s.taskB = AddTask(conn, {s.unitB, QStringLiteral("Z1"), QStringLiteral("Oczyszczanie")});
    s.groupW10 = b.group("W10", "Zakup usług", "W", {"430", "421"});
    s.groupW20 = b.group("W20", "Wynagrodzenia", "W", {"401", "411"});
    // Paragraph 430 is also in W10, so adding up the groups counts it twice.
    s.groupW30 = b.group("W30", "Usługi", "W", {"430"});
    s.groupD10 = b.group("D10", "Podatki", "D", {"097", "083"});

    // The budget and its versions.
    s.budget = b.resolution(9, QDate(2011, 1, 10), 1, "XX/100/2011", 0, QStringLiteral("PB"));
    const int a0 = b.plan(s.unitA, s.budget, 9);
    b.position(a0, "921", "92109", "430", 55000, s.taskA);
    b.position(a0, "750", "75023", "430", 240000);
    b.position(a0, "801", "80101", "401", 100000);
    b.position(a0, "801", "80101", "411", 20000);
    b.position(a0, "756", "75615", "097", 500000, 0, "D");
    const int b0 = b.plan(s.unitB, s.budget, 9);
    b.position(b0, "801", "80101", "430", 7000, s.taskB);
    b.position(b0, "900", "90001", "421", 30000);
    b.position(b0, "756", "75615", "083", 40000, 0, "D");
    const int c0 = b.plan(s.unitC, s.budget, 9);
    b.position(c0, "801", "80104", "401", 50000);
    // Unit A has no other 801/80101 430 in 2011, so a figure of 999 there means the archived plan
    // was counted.
    b.position(b.plan(s.unitA, s.budget, 10, 2), "801", "80101", "430", 999);

    // The changes before the current one: the second on the current one's day, adopted first.
    s.change1 = b.resolution(9, QDate(2011, 3, 1), 1, "XXI/110/2011");
    b.position(b.plan(s.unitA, s.change1, 9), "750", "75023", "430", -30000);
    b.position(b.plan(s.unitB, s.change1, 9), "900", "90001", "421", 2000);
    s.change2 = b.resolution(9, QDate(2011, 5, 10), 1, "XXII/120/2011");
    // With the budget's 100 000 this makes 101 000 as at the third change; the later adopted 12
    // 345 would raise it to 113 345.
    b.position(b.plan(s.unitA, s.change2, 9), "801", "80101", "401", 1000);
    b.position(b.plan(s.unitC, s.change2, 9), "801", "80104", "401", -5000);

    // The current change, its final organ version and a working version beside.
    s.change3 = b.resolution(1, QDate(2011, 5, 10), 100, "XXII/121/2011");
    s.planA3 = b.plan(s.unitA, s.change3, 0);
    // Brings the task to 60 000 (55 000 + 5 000); the working version's 444 would show as 60 444.
    b.position(s.planA3, "921", "92109", "430", 5000, s.taskA);
    // Unlike the zero on 421 below, this one falls on a paragraph with 20 000 in the budget, so
    // the plan stays at 20 000.
    b.position(s.planA3, "801", "80101", "411", 0);
    b.position(s.planA3, "801", "80101", "421", 0);
    b.position(s.planA3, "756", "75615", "097", -20000, 0, "D");
    s.planB3 = b.plan(s.unitB, s.change3, 0);
    b.position(s.planB3, "801", "80101", "430", 3000, s.taskB);
    b.position(s.planB3, "756", "75615", "083", 10000, 0, "D");
    b.position(s.planB3, "756", "75615", "950", 1500, 0, "S");
    s.workingA3 = b.plan(s.unitA, s.change3, 1, 2);
    b.position(s.workingA3, "921", "92109", "430", 444, s.taskA);
    s.organ3 = AddOrganVersion(conn, s.change3, kYear, 0, 1);
    LinkOrganVersion(conn, s.organ3, s.planA3);
    LinkOrganVersion(conn, s.organ3, s.planB3);

    // Later resolutions, one open and one adopted, and last year's budget.
    s.change4 = b.resolution(1, QDate(2011, 8, 1), 100, "XXV/150/2011");
    b.position(b.plan(s.unitA, s.change4, 1), "921", "92109", "430", 77777, s.taskA);
    s.change5 = b.resolution(9, QDate(2011, 9, 1), 1, "XXVI/160/2011");
    b.position(b.plan(s.unitA, s.change5, 9), "801", "80101", "401", 12345);
    // The year is passed both here and to the plan below; left to the default, 88 888 would land
    // in 2011.
    const int lastYear = b.resolution(9, QDate(2010, 1, 20), 1, "L/10/2010", 0, QStringLiteral("PB"), QStringLiteral("2010"));
    b.position(b.plan(s.unitA, lastYear, 9, 1, QStringLiteral("2010")), "801", "80101", "401", 88888);
    conn.commit();
    return s;
}

ProjectBudgetSeed SeedProjectBudget(db::Connection& conn, const DictionarySeed& dict)
{
    ProjectBudgetSeed s;
    Seeder b{conn};
    // The year is added before the rows that carry it.
    AddYear(conn, s.rokb);
    const int a = dict.unitAll, c = dict.unitMarch05;
    s.project = b.resolution(9, QDate(2011, 11, 15), 1, "projekt/2012", 8, QStringLiteral("PB"), s.rokb);
    s.planA = b.plan(a, s.project, 9, 1, s.rokb);
    b.position(s.planA, "801", "80101", "401", 100000);
    b.position(s.planA, "852", "85214", "311", 441800);
    s.planC = b.plan(c, s.project, 9, 1, s.rokb);
    b.position(s.planC, "801", "80101", "430", 60000);
    s.archivedA = b.plan(a, s.project, 10, 2, s.rokb);
    b.position(s.archivedA, "801", "80101", "401", 1);
    s.archivedC = b.plan(c, s.project, 10, 2, s.rokb);
    b.position(s.archivedC, "801", "80101", "430", 2);
    // Schedules hang on the plan's key, not on the unit, so both versions belong to the same
    // adopted plan.
    s.scheduleA = AddScheduleVersion(conn, {s.planA, 9});
    s.archivedScheduleA = AddScheduleVersion(conn, {s.planA, 10, 2});
    s.projectOrgan = AddOrganVersion(conn, {s.project, s.rokb, 9, 1, QDate(2011, 11, 15)});
    // Only C's archived plan is linked, not A's: reading the links without looking at status gives
    // C 60 002 instead of 60 000.
    LinkOrganVersion(conn, s.projectOrgan, s.archivedC);
    s.budget = b.resolution(9, QDate(2011, 12, 20), 1, "XXX/200/2011", 0, QStringLiteral("PB"), s.rokb);
    s.budgetOrgan = AddOrganVersion(conn, {s.budget, s.rokb, 9, 1, QDate(2011, 12, 20)});
    // The plans carry the project's key, so from the budget resolution they are reached only
    // through these links.
    for (int organ : {s.projectOrgan, s.budgetOrgan})
        for (int plan : {s.planA, s.planC}) LinkOrganVersion(conn, organ, plan);

    s.correction = b.resolution(1, QDate(2012, 3, 1), 100, "III/20/2012", 2, QStringLiteral("KP"), s.rokb);
    s.correctionA = b.plan(a, s.correction, 0, 1, s.rokb);
    // On top of the 100 000 from the project's plan, this gives 105 000.
    b.position(s.correctionA, "801", "80101", "401", 5000);
    s.correctionOrgan = AddOrganVersion(conn, s.correction, s.rokb, 0, 1);
    LinkOrganVersion(conn, s.correctionOrgan, s.correctionA);
    s.request = AddRequest(conn, {a, s.rokb, QStringLiteral("WN/1/2012"), 1, 2, QDate(2012, 2, 15)});
    s.requestVersion = AddRequestVersion(conn, s.request, a, s.rokb);
    // The same helper writes request positions: the key is the request version's, and the last
    // argument names the table that takes the row.
    AddPosition(conn, {s.requestVersion, 0, QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("401"), QStringLiteral("0"), 3000,
                       QStringLiteral("W")},
                QStringLiteral("PB_WNIOSEK_J_POZ"));
    conn.commit();
    return s;
}

}  // namespace tarvo::test
