// The list of undertakings built from synthetic parts: its order and keys, the task, programme,
// category and section totals, a task without a budget-year row, the liability limit, and the
// list without programme rows.

#include "multiyear/investments/Undertakings.h"

#include <gtest/gtest.h>

namespace tarvo::multiyear {
namespace {

// Builds amounts at scale 2, the scale the expected strings show, so 150 prints as "150.00" in
// lines().
Decimal money(double v) { return Decimal::fromDouble(v, 2); }

// Spaces the row keys of the parts: the first test expects offsets of kN + 10000, 2 * kN + 20000
// and so on. It is also the programme key of a task without a programme, so the programme ids used
// here (3 to 9) stay below it.
constexpr qint64 kN = 1000;
// Ids of the current and the capital expenditure group. They appear in no expected row, because
// the split amounts reach the builder already paired by year.
constexpr int kG1 = 71, kG2 = 72;

// A task with a fixed unit and a fixed period; the "2010 - 2013" expected below depends on these
// dates. A zero prog means no programme and leaves its name empty. The budget amount and the
// contract flag keep their defaults, and a test that needs them sets them afterwards.
TUndertakingTask task(int id, const char* kod, qint64 prog = 0, double wartosc = 0, double lim = 0)
{
    TUndertakingTask t;
    t.id = id;
    t.kodZ = QLatin1String(kod);
    t.nazwaZ = QStringLiteral("Zadanie ") + QLatin1String(kod);
    t.nazwaJb = QStringLiteral("Urząd");
    t.dataOd = QDate(2010, 1, 1);
    t.dataDo = QDate(2013, 12, 31);
    t.idProg = prog;
    t.nazwaP = prog ? QStringLiteral("P%1").arg(prog) : QString();
    t.wartoscK = money(wartosc);
    t.lim = money(lim);
    return t;
}

// The id ties the amount to the task of the same id. The return fills the struct by position, so a
// change in its field order must be followed here.
TUndertakingSource source(int id, const char* rok, double kwota, const char* zf = "ZF1")
{
    return {id, QLatin1String(rok), QLatin1String(zf), QStringLiteral("Źródło ") + QLatin1String(zf), money(kwota)};
}

// "key rok kind text amount" of every row, in the list's order.
QStringList lines(const std::vector<TUndertakingRow>& rows)
{
    // Names are cut at 24 characters to keep the expected list readable, so a difference further
    // on does not show here. An amount that is not set prints as "-", distinct from "0.00".
    QStringList out;
    for (const TUndertakingRow& r : rows)
        out << QStringLiteral("%1 %2 %3 %4 %5").arg(r.idProg).arg(r.rok).arg(r.sZrodlo).arg(r.sNazwa.left(24)).arg(r.kwotaP ? r.kwotaP->toString() : QStringLiteral("-"));
    return out;
}

TEST(Undertakings, SectionsComeInTheirOrderWithTheirKeysAndTotals)
{
    TUndertakingInput in;
    in.rok = 2011;
    in.n = kN;
    in.g1 = kG1;
    in.g2 = kG2;
    in.ue.tasks = {task(1, "UE1", 5, 900, 40)};
    in.ue.sources = {source(1, "2011", 100)};
    // The pair is current, then capital expenditure of the year: 30 + 70 matches the 100 of the
    // task's source. The other part gets no split, so its two expenditure rows stand at 0.00
    // although its task has 50.
    in.ue.groups.insert(QStringLiteral("2011"), {money(30), money(70)});
    in.inne.tasks = {task(2, "INW")};
    in.inne.sources = {source(2, "2011", 50)};
    const std::vector<TUndertakingRow> rows = BuildUndertakingsTable(in);
    // Key offsets of category c and sections 2 and 3: with kN = 1000 they are 22000, 33000 and
    // 44000. Category c then starts at -12 + 22000 = 21988 and its tasks without a programme stand
    // at 1000 + 22000 = 23000, so keys never fall from one expected row to the next.
    const qint64 c = 2 * kN + 20000, s2 = 3 * kN + 30000, s3 = 4 * kN + 40000;
    const QStringList expected{
        "-25 2011 -5  150.00",
        "-24 2011 -4 <b>Wydatki bieżace</b> 30.00",
        "-23 2011 -4 <b>Wydatki majatkowe</b> 70.00",
        "-19 2011 -5 1) Programy, projekty lu 150.00",
        "-14 2011 -4 <b>Wydatki bieżace</b> 30.00",
        "-13 2011 -4 <b>Wydatki majatkowe</b> 70.00",
        "-12 2011 -2 a) programy, projekty lu 100.00",
        "-11 2011 -3 <b>Wydatki bieżace</b> 30.00",
        "-10 2011 -3 <b>Wydatki majatkowe</b> 70.00",
        "5 2011 -1 Program - P5 100.00",
        "5 2011 0 <b>Zadanie UE1</b>\r\n 100.00",
        "5 2011 1       Źródło ZF1 100.00",
        QStringLiteral("%1 2011 -2 b) programy, projekty lu 0.00").arg(-12 + kN + 10000),
        QStringLiteral("%1 2011 -3 <b>Wydatki bieżace</b> 0.00").arg(-11 + kN + 10000),
        QStringLiteral("%1 2011 -3 <b>Wydatki majatkowe</b> 0.00").arg(-10 + kN + 10000),
        QStringLiteral("%1 2011 -2 c) programy, projekty lu 50.00").arg(-12 + c),
        QStringLiteral("%1 2011 -3 <b>Wydatki bieżace</b> 0.00").arg(-11 + c),
        QStringLiteral("%1 2011 -3 <b>Wydatki majatkowe</b> 0.00").arg(-10 + c),
        QStringLiteral("%1 2011 -1 Zadania bez programu 50.00").arg(kN + c),
        QStringLiteral("%1 2011 0 <b>Zadanie INW</b>\r\n 50.00").arg(kN + c),
        QStringLiteral("%1 2011 1       Źródło ZF1 50.00").arg(kN + c),
        QStringLiteral("%1 2011 -5 2) umowy, których realiz 0.00").arg(-19 + s2),
        QStringLiteral("%1 2011 -4 <b>Wydatki bieżace</b> 0.00").arg(-11 + s2),
        QStringLiteral("%1 2011 -4 <b>Wydatki majatkowe</b> 0.00").arg(-10 + s2),
        QStringLiteral("%1 2011 -5 3) gwarancje i poręczeni 0.00").arg(-19 + s3),
        QStringLiteral("%1 2011 -4 <b>Wydatki bieżace</b> 0.00").arg(-11 + s3),
        QStringLiteral("%1 2011 -4 <b>Wydatki majatkowe</b> 0.00").arg(-10 + s3),
    };
    // Compared as one text, so a failure shows the differing lines in their context instead of two
    // whole lists.
    EXPECT_EQ(lines(rows).join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    // The section and grand totals carry the budget year's outlays and liability limits.
    EXPECT_EQ(rows[0].cPoniesione, money(900));
    EXPECT_EQ(rows[0].lim, money(40));
    // The full titles are checked here because lines() cuts them. Row 3 follows the three grand
    // total rows; row 21 follows the last source row of category c.
    EXPECT_EQ(rows[3].sNazwa, kUndertakingsSection1);
    EXPECT_EQ(rows[21].sNazwa, kUndertakingsSection2);
    // The task total names the unit and the period; its source rows do not.
    EXPECT_EQ(rows[10].nazwaJb, QStringLiteral("Urząd"));
    EXPECT_EQ(rows[10].cLataR, QStringLiteral("2010 - 2013"));
    EXPECT_EQ(rows[11].nazwaJb, QString());
    // The period of a source row is a single space, not an empty string.
    EXPECT_EQ(rows[11].cLataR, QStringLiteral(" "));
    EXPECT_EQ(rows[11].cZrfin, QStringLiteral("ZF <b>Źródło ZF1</b>"));
}

TEST(Undertakings, AnEuTaskWithoutProgrammeComesAfterTheProgrammesUnderItsOwnTitle)
{
    std::vector<TUndertakingRow> t;
    TUndertakingPart part;
    part.tasks = {task(1, "BEZ"), task(2, "Z7", 7), task(3, "Z3", 3)};
    part.sources = {source(1, "2011", 10), source(2, "2011", 20), source(3, "2011", 30)};
    // Adds the programme, task and source rows of one part; the category and section rows come
    // from BuildUndertakingsTable. The tasks go in as none, 7, 3, so the order expected below
    // cannot come from the input order.
    AddPartRows(t, part, 2011, kN);
    QStringList programmes;
    for (const TUndertakingRow& r : t)
        if (r.sZrodlo == ukProgramme) programmes << r.sNazwa;
    EXPECT_EQ(programmes, (QStringList{"Program - P3", "Program - P7", "Zadania bez programu"}));
}

TEST(Undertakings, ATaskWithLaterLimitsOnlyGetsABudgetYearTotalAndLaterProgrammeRowsRepeatItsFigures)
{
    std::vector<TUndertakingRow> t;
    TUndertakingPart part;
    TUndertakingTask later = task(1, "L", 4, 800, 350);
    // No source pays in 2011, so this amount is what the task's 2011 row must show.
    later.budzet = money(25);
    part.tasks = {later};
    part.sources = {source(1, "2012", 100), source(1, "2013", 50)};
    AddPartRows(t, part, 2011, kN);
    // Takes the first row of a year and kind, which is enough with a single task. A missing row
    // fails the check and yields an empty row, so the end iterator is never dereferenced.
    const auto find = [&](const char* rok, int kind) {
        const auto it = std::find_if(t.begin(), t.end(), [&](const TUndertakingRow& r) { return r.rok == QLatin1String(rok) && r.sZrodlo == kind; });
        EXPECT_NE(it, t.end()) << rok << " " << kind;
        return it == t.end() ? TUndertakingRow{} : *it;
    };
    const TUndertakingRow b = find("2011", ukTask);
    EXPECT_EQ(b.kwotaP, money(25));
    EXPECT_EQ(b.cRok, QStringLiteral("Rok 2011"));
    EXPECT_EQ(b.cLataR, QStringLiteral("2010 - 2013"));
    EXPECT_EQ(find("2012", ukTask).kwotaP, money(100));
    const TUndertakingRow p2011 = find("2011", ukProgramme), p2013 = find("2013", ukProgramme);
    EXPECT_EQ(p2011.cPoniesione, money(800));
    EXPECT_EQ(p2011.lim, money(350));
    // The amount is the year's own, but the outlays and the limit below repeat the task's 800 and
    // 350. Summing those two over a programme's years would count them more than once.
    EXPECT_EQ(p2013.kwotaP, money(50));
    EXPECT_EQ(p2013.cPoniesione, money(800));
    EXPECT_EQ(p2013.lim, money(350));
}

// The printed lines come whole, each with its years in order: a source first paid in a later year
// stays under its own task, not under the budget year's last task.
TEST(Undertakings, APrintedLineKeepsItsPlaceWhenItsFirstAmountIsInALaterYear)
{
    std::vector<TUndertakingRow> t;
    TUndertakingPart part;
    part.tasks = {task(1, "A"), task(2, "B")};
    // ZF2 of task 1 has no 2011 amount; it is the line that could slip behind task 2 if rows were
    // taken year by year.
    part.sources = {source(1, "2011", 10), source(1, "2012", 20, "ZF2"), source(2, "2011", 30)};
    AddPartRows(t, part, 2011, kN);
    QStringList order;
    for (const TUndertakingRow* r : PrintOrder(t))
        order << QStringLiteral("%1 %2 %3 %4").arg(r->id).arg(r->sZrodlo).arg(r->kodZrfin).arg(r->rok);
    // Each entry is id, kind, source code and year. Programme rows have id 0, and rows without a
    // source code leave a double space. "1 1 ZF2 2012" comes before "2 0  2011": the line's place
    // outranks the year.
    EXPECT_EQ(order, (QStringList{"0 -1  2011", "0 -1  2012", "1 0  2011", "1 0  2012", "1 1 ZF1 2011", "1 1 ZF2 2012", "2 0  2011",
                                  "2 1 ZF1 2011"}));
}

// A contract of the accounting module shows no outlays and gets no budget-year row of its own; a
// task of the same part still does.
TEST(Undertakings, AContractHasNoOutlaysAndNoBudgetYearRowOfItsOwn)
{
    std::vector<TUndertakingRow> t;
    TUndertakingPart part;
    TUndertakingTask contract = task(7, "UM/7", 0, 300, 300);
    contract.contract = true;
    // The ordinary task has no sources at all, yet must still get a 2011 row with its outlays of
    // 500.
    part.tasks = {contract, task(8, "UMZ", 0, 500)};
    part.sources = {source(7, "2012", 300)};
    AddPartRows(t, part, 2011, kN);
    QStringList totals;
    for (const TUndertakingRow& r : t)
        if (r.sZrodlo == ukTask) totals << QStringLiteral("%1 %2 %3 %4").arg(r.id).arg(r.rok).arg(r.cPoniesione.toString()).arg(r.lim.toString());
    // The contract's 300 of outlays shows as 0.00 while its limit of 300 stays. These are rows in
    // table order, where 2011 precedes 2012, so task 8 comes before contract 7.
    EXPECT_EQ(totals, (QStringList{"8 2011 500.00 0.00", "7 2012 0.00 300.00"}));
}

TEST(Undertakings, TheLiabilityLimit)
{
    // With a forecast limit, computing subtracts just poAfter: 500 - 100 = 400, whatever the
    // task's value. A zero limit counts as none, and computing then starts from the value and
    // takes off poFrom and the outlays; without computing it stays 0.
    const struct {
        const char* name;
        double p;
        bool computed;
        double wartosc, poAfter, poFrom, naklady, lim;
    } cases[] = {
        {"the forecast's limit as it stands", 500, false, 900, 100, 150, 50, 500},
        {"computed from the forecast's limit", 500, true, 900, 100, 150, 50, 400},
        {"computed without one: 500 - (100 + 50)", 0, true, 500, 0, 100, 50, 350},
        {"not computed and no limit", 0, false, 500, 0, 100, 50, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LiabilityLimit(money(c.p), c.computed, money(c.wartosc), money(c.poAfter), money(c.poFrom), money(c.naklady)), money(c.lim));
    }
}

TEST(Undertakings, TheTaskListWithoutProgrammesDropsTheirRows)
{
    TUndertakingInput in;
    in.rok = 2011;
    in.n = kN;
    in.inne.tasks = {task(2, "INW", 9)};
    in.inne.sources = {source(2, "2011", 50), source(2, "2012", 60)};
    // Programme 9 must vanish from the rows, yet its task's amounts must still reach the totals.
    in.dropProgrammes = true;
    const std::vector<TUndertakingRow> rows = BuildUndertakingsTable(in);
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](const TUndertakingRow& r) { return r.sZrodlo == ukProgramme; }));
    // The category and section totals were summed before: 2012 is there with 60.
    const auto grand = std::find_if(rows.begin(), rows.end(), [](const TUndertakingRow& r) { return r.idProg == -25 && r.rok == "2012"; });
    // Stops the test here if the 2012 grand total is missing, since the next line dereferences the
    // iterator.
    ASSERT_NE(grand, rows.end());
    EXPECT_EQ(grand->kwotaP, money(60));
}

}  // namespace
}  // namespace tarvo::multiyear
