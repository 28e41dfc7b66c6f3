// The plan procedures and the task walk of the upgraded schema on a small fixture.
#include "UpgradeFixture.h"

#include <QDate>

using namespace tarvo;
using namespace tarvo::core;

namespace {

// Each test gets its own database, since googletest builds a new fixture per test, and SetUp
// brings it to the newest schema first. The helpers build on one another in a fixed order: a
// resolution, a plan under it, a position in the plan, then cost rows on the position, each
// needing the key returned before.
class UpgradedSchema : public ::testing::Test {
protected:
    void SetUp() override { db.upgrade(); }
    QVariant insert(const QString& sql, const QVariantMap& params = {}) { return db.insert(sql, params); }
    QStringList rows(const QString& sql, const QVariantMap& params = {}) { return db.rows(sql, params, true); }
    // The row goes in with key 0 and its real key is read back by NR_U, so a number may be used
    // once per test. DATA_U and KOLEJ_U place the resolution in the chain; DATA_UOD is the day it
    // takes effect.
    QVariant resolution(const char* typ, QDate dataU, int kolej, QDate dataUod, const char* nr)
    {
        db.exec("INSERT INTO PB_UCHWALY_N (ID_UCHWALY, ROKB, STATUS, TYPSPR, DATA_U, KOLEJ_U, DATA_UOD, NR_U)"
                " VALUES (0, '2011', 9, :T, :U, :K, :UOD, :N)",
                {{"T", typ}, {"U", dataU}, {"K", kolej}, {"UOD", dataUod}, {"N", nr}});
        return db.scalar("SELECT ID_UCHWALY FROM PB_UCHWALY_N WHERE NR_U = :N", {{"N", nr}});
    }
    QVariant plan(const QVariant& res, int unit, int status)
    {
        return insert("INSERT INTO PB_BUDZET_J (IDSPRAW, ID_JB, ROK, STATUS, ID_UCHWALY) VALUES (0, :J, '2011', :S, :U) RETURNING IDSPRAW",
                      {{"J", unit}, {"S", status}, {"U", res}});
    }
    // The classification 600/60016 is fixed, so two positions of one unit, flow, paragraph and
    // task fall into one row of the plan procedures.
    QVariant position(const QVariant& plan, const char* flow, const char* par, int task, double value)
    {
        return insert("INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW, ID_ZRFIN,"
                      " ID_KONTR, STAT_KONTR) VALUES (0, :P, :Z, '600', '60016', :PAR, '0', :W, :F, 0, 0, ' ') RETURNING IDD",
                      {{"P", plan}, {"Z", task}, {"PAR", par}, {"W", value}, {"F", flow}});
    }
    // ID_UCHWALY stays 0, so the amount is tied to a resolution through IDD: cost row, position,
    // plan, resolution.
    void source(const QVariant& idd, int task, int zf, double amount)
    {
        db.exec("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ROKB, ID_ZF, IDD, ID_UCHWALY, KWOTA) VALUES (:Z, '2011', '2011', :F, :I, 0, :K)",
                {{"Z", task}, {"F", zf}, {"I", idd}, {"K", amount}});
    }
    test::BaseSchemaDatabase db;
};

}  // namespace

TEST_F(UpgradedSchema, PlanProceduresFollowTheResolutionChainAndCountOnlyFinalAndAdoptedPlans)
{
    // Two resolutions of one date ordered by KOLEJ_U, one earlier; a forecast resolution between
    // them never takes part.
    const QVariant r0 = resolution("PB", QDate(2011, 1, 10), 1, QDate(2011, 1, 1), "R0");
    const QVariant r1 = resolution("KP", QDate(2011, 3, 1), 1, QDate(2011, 3, 1), "R1");
    // Shares its date with r1 and follows it by KOLEJ_U, but takes effect four days later, so the
    // chain for 2 March holds r0 and r1 without it.
    const QVariant r2 = resolution("KP", QDate(2011, 3, 1), 2, QDate(2011, 3, 5), "R2");
    const QVariant pw = resolution("PW", QDate(2011, 2, 1), 1, QDate(2011, 2, 1), "PW");
    // Sorts the keys as text, where 10 comes before 9.
    const auto ids = [&](std::initializer_list<QVariant> list) {
        QStringList out;
        for (const QVariant& v : list) out << v.toString();
        out.sort();
        return out;
    };
    // PRZED_U stops before the given resolution and DO_U includes it: for r1 the first gives r0,
    // the second r0 and r1. An argument outside the chain gives no rows rather than an error.
    const struct { const char* sql; QVariant arg; QStringList expected; } chains[] = {
        {"SELECT ID_UCHWALY FROM GET_UCHWALY_PRZED_U(:A)", r2, ids({r0, r1})},
        {"SELECT ID_UCHWALY FROM GET_UCHWALY_PRZED_U(:A)", r1, ids({r0})},
        {"SELECT ID_UCHWALY FROM GET_UCHWALY_DO_U(:A)", r1, ids({r0, r1})},
        {"SELECT ID_UCHWALY FROM GET_UCHWALY_DO_U(:A)", r2, ids({r0, r1, r2})},
        {"SELECT ID_UCHWALY FROM GET_UCHWALY_DO_U(:A)", pw, {}},    // not a plan resolution
        {"SELECT ID_UCHWALY FROM GET_UCHWALY_DO_U(:A)", 999999, {}},  // no such resolution
        {"SELECT ID_UCHWALY FROM GET_UCHWALY_NA_DZIEN('2011', :A)", QDate(2010, 12, 31), {}},
        {"SELECT ID_UCHWALY FROM GET_UCHWALY_NA_DZIEN('2011', :A)", QDate(2011, 3, 2), ids({r0, r1})},  // by DATA_UOD
    };
    for (const auto& c : chains) EXPECT_EQ(rows(QString::fromLatin1(c.sql), {{"A", c.arg}}), c.expected) << c.sql << " " << c.arg.toString().toStdString();

    // Plans: final (0) and adopted (9) count; working (1) and archived (10) never do.
    const QVariant p0 = plan(r0, 1, 9);
    // a and b differ only in value, so they come out as one row of 150; c under r1 adds 30 and
    // makes it 180.
    const QVariant a = position(p0, "W", "300", 7, 100);
    const QVariant b = position(p0, "W", "300", 7, 50);
    position(plan(r0, 1, 1), "W", "300", 7, 1000);
    position(plan(r0, 1, 10), "W", "300", 7, 2000);
    const QVariant p1 = plan(r1, 1, 0);
    const QVariant c = position(p1, "W", "300", 7, 30);
    position(p1, "D", "069", 0, 5);
    // Another unit, so the 400 makes a row of its own. It has no cost rows, which keeps unit 2 out
    // of the results by financing source even on 31 December.
    position(plan(r2, 2, 9), "W", "300", 7, 400);
    // Source 41 gets 60 + 50 = 110 from a and b; source 42 gets 40 from a and, up to r1, 30 more
    // from c, which makes 70.
    source(a, 7, 41, 60);
    source(a, 7, 42, 40);
    source(b, 7, 41, 50);
    source(c, 7, 42, 30);

    const struct { const char* sql; QVariant arg; QStringList expected; } plans[] = {
        {"SELECT ID_JB, PRZEPLYW, PAR, ID_ZADANIA, WARTOSC FROM GET_PLAN_PRZED_U(:A)", r1, {"1|W|300|7|150"}},
        {"SELECT ID_JB, PRZEPLYW, PAR, ID_ZADANIA, WARTOSC FROM GET_PLAN_DO_U(:A)", r1, {"1|D|069|0|5", "1|W|300|7|180"}},
        {"SELECT ID_JB, PRZEPLYW, PAR, ID_ZADANIA, WARTOSC FROM GET_PLAN_DO_U(:A)", r2, {"1|D|069|0|5", "1|W|300|7|180", "2|W|300|7|400"}},
        {"SELECT ID_JB, PRZEPLYW, PAR, ID_ZADANIA, WARTOSC FROM GET_PLAN_NA_DZIEN('2011', :A)", QDate(2010, 6, 1), {}},
        {"SELECT ID_JB, PRZEPLYW, PAR, ID_ZADANIA, WARTOSC FROM GET_PLAN_NA_DZIEN('2011', :A)", QDate(2011, 2, 1), {"1|W|300|7|150"}},
        // By financing source: the cost rows' amounts, not the positions'.
        {"SELECT ID_JB, PAR, ID_ZF, WARTOSC FROM GET_PLAN_ZF_PRZED_U(:A)", r1, {"1|300|41|110", "1|300|42|40"}},
        {"SELECT ID_JB, PAR, ID_ZF, WARTOSC FROM GET_PLAN_ZF_DO_U(:A)", r1, {"1|300|41|110", "1|300|42|70"}},
        {"SELECT ID_JB, PAR, ID_ZF, WARTOSC FROM GET_PLAN_ZF_NA_DZIEN('2011', :A)", QDate(2011, 12, 31), {"1|300|41|110", "1|300|42|70"}},
    };
    for (const auto& p : plans) EXPECT_EQ(rows(QString::fromLatin1(p.sql), {{"A", p.arg}}), p.expected) << p.sql;
}

TEST_F(UpgradedSchema, TheTaskWalkReturnsTheTaskAndItsAncestorsAndEndsAtMissingParentsAndCycles)
{
    // Each pair is a task and its parent: a chain of three, a task that is its own parent, one
    // whose parent 99 does not exist, and a ring 40, 41, 42.
    const struct { int id; int parent; } tasks[] = {{10, 0}, {11, 10}, {12, 11}, {20, 20}, {30, 99}, {40, 41}, {41, 42}, {42, 40}};
    for (const auto& t : tasks) {
        db.exec("INSERT INTO PB_ZADANIA (ID_ZADANIA, ID_ZHIST, ID_UCHWALY, ZAD_PARENT, KOD_Z, STATUS_WPI) VALUES (:I, 0, 0, :P, :K, 0)",
                {{"I", t.id}, {"P", t.parent}, {"K", QStringLiteral("Z%1").arg(t.id)}});
    }
    // A second version of task 12. Its ancestors exist as version 0 only, yet asking for version 3
    // must still return them: the version picks the starting row and is not demanded of the
    // parents.
    db.exec("INSERT INTO PB_ZADANIA (ID_ZADANIA, ID_ZHIST, ID_UCHWALY, ZAD_PARENT, KOD_Z, STATUS_WPI) VALUES (12, 3, 0, 11, 'Z12b', 0)");
    const struct { int id; int hist; QStringList expected; } cases[] = {
        {12, 0, {"10|Z10", "11|Z11", "12|Z12"}},
        {12, 3, {"10|Z10", "11|Z11", "12|Z12b"}},
        {10, 0, {"10|Z10"}},                      // top level: parent 0
        {20, 0, {"20|Z20"}},                      // its own parent
        {30, 0, {"30|Z30"}},                      // the parent is missing
        {40, 0, {"40|Z40", "41|Z41", "42|Z42"}},  // a cycle ends at the first task returned again
        {12, 7, {}},                              // no such version
    };
    // The version is matched exactly: 12/7 gives nothing and does not fall back to version 0.
    for (const auto& c : cases)
        EXPECT_EQ(rows("SELECT ID_ZADANIA, KOD_Z FROM ZADANIE_AND_PARENT(CURRENT_DATE, :I, :H)", {{"I", c.id}, {"H", c.hist}}), c.expected)
            << c.id << "/" << c.hist;
}
