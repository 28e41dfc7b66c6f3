/*
 * Building a PrintSeed fills the database through the given connection, and the ids left in its
 * fields tell a benchmark what to print. The constructor goes in order of dependence: years and
 * unit, then tasks and paragraph groups, then resolutions, and last the documents that point at
 * them. The rows of all four documents come from fillVersion, which reads firstTask and positions,
 * so both must be set before its first call.
 */
#pragma once
// One unit's plans for the print benchmarks: the year and the year before, 200 tasks in one task
// group, two paragraph groups, last year's and this year's adopted plan and a version of a change
// resolution (each of `positions` expenditure rows over sections, chapters, paragraphs and tasks),
// and an adopted expected-execution document of as many rows.
#include "support/Builders.h"

#include "platform/db/Connection.h"

namespace tarvo::bench {

struct PrintSeed {
    // Here change is the id of the change resolution and printed the id of the plan version made
    // under it, the one version filled with negative amounts.
    int unit = 0, change = 0, printed = 0, firstTask = 0;

    // `positions` expenditure rows of a plan version (or an execution document), values signed by `sign`.
    void fillVersion(db::Connection& c, int id, int sign, bool execution = false) const
    {
        // The two tables differ in their leading columns, so the column list and the constants for
        // it are chosen together: a plan row has three columns more and takes 0, 0 and '' for
        // them. Changing one string without the other shifts the values.
        const QString into = execution ? QStringLiteral("PB_PWYK_J_POZ (ID_PWYK_J_POZ, ID_PWYK_J, ")
                                       : QStringLiteral("PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZRFIN, ID_KONTR, STAT_KONTR, ");
        const QString extra = execution ? QString() : QStringLiteral("0, 0, '', ");
        // The whole loop runs on the server, which saves a round trip for each row. For I = 8 and
        // sign 1 it writes section 700, chapter 70001, paragraph 401, the ninth task and the
        // amount 100 + 296 = 396. The same task, section, chapter and paragraph meet again after
        // 4200 rows, the least common multiple of 200, 6, 7 and 4.
        db::Statement fill(c, QStringLiteral("EXECUTE BLOCK (N INTEGER = :N, V INTEGER = :V, S INTEGER = :S, T0 INTEGER = :T0) AS "
                                             "DECLARE I INTEGER = 0; DECLARE D INTEGER; BEGIN\n"
                                             "  WHILE (I < N) DO BEGIN\n"
                                             "    D = 600 + 50 * MOD(I, 6);\n"
                                             "    INSERT INTO %1 ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW)"
                                             "    VALUES (GEN_ID(GEN_PB, 1), :V, %2 :T0 + MOD(:I, 200), :D, (:D || LPAD(MOD(:I, 7), 2, '0')),"
                                             "      DECODE(MOD(:I, 4), 0, '401', 1, '411', 2, '421', '430'), '0', :S * (100 + MOD(:I * 37, 900)), 'W');\n"
                                             "    I = I + 1;\n"
                                             "  END\n"
                                             "END")
                                  .arg(into, extra));
        fill.bind(QStringLiteral("N"), positions);
        fill.bind(QStringLiteral("V"), id);
        fill.bind(QStringLiteral("S"), sign);
        // Rows reach their tasks as T0 + 0 up to T0 + 199, so the 200 tasks must have consecutive
        // ids.
        fill.bind(QStringLiteral("T0"), firstTask);
        fill.execute();
        // Work the caller left pending on this connection is committed along with the rows.
        c.commit();
    }

    int positions = 0;

    PrintSeed(db::Connection& c, int rows) : positions(rows)
    {
        test::AddYear(c, QStringLiteral("2010"));
        test::AddYear(c, QStringLiteral("2011"));
        test::AddUnitType(c, QStringLiteral("JB"), QStringLiteral("Jednostka budżetowa"));
        unit = test::AddUnit(c, {QStringLiteral("JB01")});
        const int grp = test::AddTaskGroup(c, QStringLiteral("100"), QStringLiteral("Oświata"));
        for (int i = 0; i < 200; ++i) {
            const int id = test::AddTask(c, {unit, QStringLiteral("Z%1").arg(i, 3, 10, QLatin1Char('0'))});
            if (i == 0) firstTask = id;
        }
        // There is no WHERE, so every task in the table gets the group; the statement has to
        // follow the loop that adds them.
        c.execute(QStringLiteral("UPDATE PB_ZADANIA SET GRUPA_WZP = :G, RODZAJ = 'M'"), {{QStringLiteral("G"), grp}});
        // Paragraph groups: salaries (401, 411), goods (421, 430).
        const int salaries = test::AddParagraphGroup(c, {QStringLiteral("W01")});
        const int goods = test::AddParagraphGroup(c, {QStringLiteral("W02")});
        for (const char* par : {"401", "411"}) test::AddGroupParagraph(c, salaries, QString::fromLatin1(par));
        for (const char* par : {"421", "430"}) test::AddGroupParagraph(c, goods, QString::fromLatin1(par));

        const int lastYear = test::AddResolution(c, {QStringLiteral("2010"), 9, QStringLiteral("PB"), 0, QDate(2010, 1, 10), 1});
        const int budget = test::AddResolution(c, {QStringLiteral("2011"), 9, QStringLiteral("PB"), 0, QDate(2011, 1, 10), 1});
        change = test::AddResolution(c, {QStringLiteral("2011"), 1, QStringLiteral("KP"), 2, QDate(2011, 3, 1), 1});
        fillVersion(c, test::AddPlanVersion(c, {unit, QStringLiteral("2010"), 9, 1, QStringLiteral("W"), lastYear}), 1);
        fillVersion(c, test::AddPlanVersion(c, {unit, QStringLiteral("2011"), 9, 1, QStringLiteral("W"), budget}), 1);
        printed = test::AddPlanVersion(c, {unit, QStringLiteral("2011"), 1, 2, QStringLiteral("W"), change});
        fillVersion(c, printed, -1);
        const int pwyk = c.scalar(QStringLiteral("INSERT INTO PB_PWYK (ID_PWYK, ROKB, DATA_PWYK, STATUS) VALUES (GEN_ID(GEN_PB, 1), '2011',"
                                                 " DATE '2011-02-01', 9) RETURNING ID_PWYK"))
                             .toInt();
        const int pwykJ = c.scalar(QStringLiteral("INSERT INTO PB_PWYK_J (ID_PWYK_J, ID_JB, ROK, ID_PWYK, STATUS) VALUES (GEN_ID(GEN_PB, 1),"
                                                  " :JB, '2011', :P, 9) RETURNING ID_PWYK_J"),
                                   {{QStringLiteral("JB"), unit}, {QStringLiteral("P"), pwyk}})
                              .toInt();
        c.commit();
        fillVersion(c, pwykJ, 1, true);
    }
};

}  // namespace tarvo::bench
