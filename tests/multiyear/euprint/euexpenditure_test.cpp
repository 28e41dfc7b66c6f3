// The rows of the EU expenditure report without a database: which column a source's amount goes to,
// the budget-year and later-year rows, the classification roll-up and the cut classification text.

#include "multiyear/euprint/EuExpenditureRows.h"

#include <gtest/gtest.h>

#include <map>

using namespace tarvo;
using namespace tarvo::multiyear;

namespace {

// Inputs and expected values both pass through here, so the two sides of a comparison are built at
// scale 2 by the same conversion.
Decimal zl(double v) { return Decimal::fromDouble(v, 2); }

// A small tree: 1 "FS" > 2 "PO-KL" > 3 "P1"; 4 "P2" under 2; 9 "AAAAAAAAAA" > 10 "BBBBBBBBBB" (codes
// that outgrow the width), 20 and 21 a cycle.
TEuKlasLookup tree()
{
    // Each key repeats the item's own id; the second member is the parent's id, with 0 for a root
    // such as 1 or 9. The map is static because the returned lookup reads it after tree() has
    // ended, and a static needs no capture.
    static const std::map<int, TEuKlasItem> items{{1, {1, 0, QStringLiteral("FS"), QStringLiteral("Fundusze")}},
                                                  {2, {2, 1, QStringLiteral("PO-KL"), QStringLiteral("Program")}},
                                                  {3, {3, 2, QStringLiteral("P1"), QStringLiteral("Priorytet 1")}},
                                                  {4, {4, 2, QStringLiteral("P2"), QStringLiteral("Priorytet 2")}},
                                                  {9, {9, 0, QStringLiteral("AAAAAAAAAA"), QStringLiteral("Długi")}},
                                                  {10, {10, 9, QStringLiteral("BBBBBBBBBB"), QStringLiteral("Dłuższy")}},
                                                  {20, {20, 21, QStringLiteral("X"), QStringLiteral("Krąg")}},
                                                  {21, {21, 20, QStringLiteral("Y"), QStringLiteral("Krąg")}}};
    // An id that is not in the map gives nullopt, which is how the walk upwards learns that there
    // is no such position; the tests use 99 for that.
    return [](int id) -> std::optional<TEuKlasItem> {
        const auto it = items.find(id);
        if (it == items.end()) return std::nullopt;
        return it->second;
    };
}

// An amount of the budget year: it names its source, which selects the column together with the
// origin, and leaves the year empty. The task id is 100 + idUe, so all rows built here for one
// project belong to one task.
TEuAmount budgetYear(int idUe, int klas, int zf, int origin, double kwota, const char* task = "Zadanie")
{
    // The members are filled by position, so a change in the order of TEuAmount's fields must be
    // followed here, in later() and in the amount written out in LaterYears.
    return {idUe, 100 + idUe, QString::fromUtf8(task), QStringLiteral("Projekt %1").arg(idUe), klas, zf, {}, origin, zl(kwota)};
}

// An amount of a later year: the source is 0 and the year is set, since these rows are told apart
// by year and origin only. The task id follows the same 100 + idUe rule as in budgetYear().
TEuAmount later(int idUe, int klas, const char* rok, int origin, double kwota, const char* task = "Zadanie")
{
    return {idUe, 100 + idUe, QString::fromUtf8(task), QStringLiteral("Projekt %1").arg(idUe), klas, 0, QString::fromLatin1(rok), origin, zl(kwota)};
}

// Gives the first row that matches, or null. A negative klas and an empty rok mean "whichever", so
// a project is found by its id alone. The pointer leads into the caller's vector, which therefore
// has to be a named variable that outlives it.
const TEuExpenditureRow* find(const std::vector<TEuExpenditureRow>& rows, TEuExpenditureRowLevel kolej, int idUe, int klas = -1,
                              const QString& rok = QString())
{
    for (const TEuExpenditureRow& r : rows)
        if (r.kolej == kolej && r.idUe == idUe && (klas < 0 || r.idKlasUE == klas) && (rok.isEmpty() || r.rok == rok)) return &r;
    return nullptr;
}

TEST(EuExpenditureRows, ASourceGoesToTheFirstListItIsTickedIn)
{
    // The lists overlap on purpose: 3 is in both national lists, 5 in all three EU lists, 8 in EU
    // loans and bonds. Such sources show the precedence: loans before bonds, and pre-financing
    // before both.
    TEuSourceLists lists;
    lists.bkLoans = {1, 3};
    lists.bkBonds = {2, 3};
    lists.uePre = {5};
    lists.ueLoans = {5, 6, 8};
    lists.ueBonds = {5, 7, 8};
    struct Case {
        const char* name;
        int origin, zf;
        TEuColumn column;
    };
    // The origin picks the group first and only then do that group's lists count. Source 5 shows
    // it: ticked in the EU lists, it goes to UePre with origin 2, to BkInne with origin 1 and to
    // SrodkiInne with origin 3.
    const Case cases[] = {
        {"national loans", 1, 1, TEuColumn::BkPozyczki},
        {"national bonds", 1, 2, TEuColumn::BkObligacje},
        {"ticked in both national lists: a loan", 1, 3, TEuColumn::BkPozyczki},
        {"national, ticked nowhere", 1, 4, TEuColumn::BkInne},
        {"national source ticked only in an EU list", 1, 5, TEuColumn::BkInne},
        {"ticked in all three EU lists: pre-financing", 2, 5, TEuColumn::UePre},
        {"EU loans", 2, 6, TEuColumn::UePozyczki},
        {"EU bonds", 2, 7, TEuColumn::UeObligacje},
        {"EU loans and bonds: a loan", 2, 8, TEuColumn::UePozyczki},
        {"EU, ticked nowhere", 2, 9, TEuColumn::UeInne},
        {"EU source ticked only in a national list", 2, 1, TEuColumn::UeInne},
        {"origin 0", 0, 1, TEuColumn::None},
        {"other funds, ticked in an EU list or not", 3, 5, TEuColumn::SrodkiInne},
        {"other funds", 3, 30, TEuColumn::SrodkiInne},
    };
    for (const Case& c : cases) EXPECT_EQ(EuColumnOf(c.origin, c.zf, lists), c.column) << c.name;
}

TEST(EuExpenditureRows, BudgetYearColumnsTotalsAndTheRollUp)
{
    // Only 11 and 21 are ticked. Sources 12 and 22 are in no list, so they fall to the "Inne"
    // column of their origin.
    TEuSourceLists lists;
    lists.bkLoans = {11};
    lists.uePre = {21};
    // Project 1 on P1: national loan 100, national other 40, EU pre-financing 300, EU other 60,
    // other funds 9 (of two sources, 4 and 5) and an amount of origin 0 that no column takes.
    // Project 2 on P2: EU other 500.
    const std::vector<TEuAmount> rows{budgetYear(1, 3, 11, 1, 100), budgetYear(1, 3, 12, 1, 40), budgetYear(1, 3, 21, 2, 300),
                                      budgetYear(1, 3, 22, 2, 60),  budgetYear(1, 3, 30, 0, 7),   budgetYear(1, 3, 31, 3, 4),
                                      budgetYear(1, 3, 32, 3, 5),   budgetYear(2, 4, 22, 2, 500)};
    const std::vector<TEuExpenditureRow> out = BuildEuExpenditureRows(QStringLiteral("2010"), rows, {}, lists, tree());

    const TEuExpenditureRow* p1 = find(out, TEuExpenditureRowLevel::Project, 1);
    ASSERT_TRUE(p1);
    EXPECT_EQ(p1->bkPozyczki, zl(100));
    EXPECT_EQ(p1->bkInne, zl(40));
    EXPECT_EQ(p1->uePre, zl(300));
    EXPECT_EQ(p1->ueInne, zl(60));
    // The subtotals follow the origin: 100 + 40 national and 300 + 60 EU. RAZEM then adds the
    // other funds: 140 + 360 + 9 = 509, with the 7 of origin 0 left out.
    EXPECT_EQ(p1->bkRazem, zl(140));
    EXPECT_EQ(p1->ueRazem, zl(360));
    EXPECT_EQ(p1->srodkiInne, zl(9));
    EXPECT_EQ(p1->razem, zl(509));  // the other funds counted, origin 0 in no column and not in the total
    EXPECT_EQ(p1->nazwaP, QStringLiteral("Projekt 1"));
    // The text runs from the project's own position up to the root, with a space after each code,
    // the last one included. UE_KOLEJ, checked below, runs the other way, from the root down, and
    // holds ids instead of codes.
    EXPECT_EQ(p1->klasyfikacjaUE, QStringLiteral("P1 PO-KL FS "));

    // The programme holds both projects, each priority its own; the root the same as the programme.
    struct Roll {
        int klas;
        double razem, srodkiInne;
        const char* ueKolej;
    };
    // Positions 1 and 2 hold both projects, 509 + 500 = 1009, while 3 and 4 hold one each. The
    // other funds roll up along the same path, so 4 has none.
    for (const Roll& r : {Roll{1, 1009, 9, "1 "}, Roll{2, 1009, 9, "1 2 "}, Roll{3, 509, 9, "1 2 3 "}, Roll{4, 500, 0, "1 2 4 "}}) {
        // Classification rows carry idUe 0, so the position id is what tells them apart.
        const TEuExpenditureRow* k = find(out, TEuExpenditureRowLevel::Classification, 0, r.klas);
        ASSERT_TRUE(k) << r.klas;
        EXPECT_EQ(k->razem, zl(r.razem)) << r.klas;
        EXPECT_EQ(k->srodkiInne, zl(r.srodkiInne)) << r.klas;
        EXPECT_EQ(k->ueKolej, QString::fromLatin1(r.ueKolej)) << r.klas;
    }
    const TEuExpenditureRow& total = out.front();
    EXPECT_EQ(total.kolej, TEuExpenditureRowLevel::Total);
    EXPECT_EQ(total.nazwaP, QStringLiteral("Wydatki"));
    // The 60 of project 1 and the 500 of project 2. The total takes each project once, although
    // the same money also stands in several classification rows.
    EXPECT_EQ(total.ueInne, zl(560));
    EXPECT_EQ(total.srodkiInne, zl(9));
    EXPECT_EQ(total.razem, zl(1009));
    // No budget-year detail rows stay; the order: total, root, programme, P1, project 1, P2, project 2.
    std::vector<std::pair<TEuExpenditureRowLevel, int>> order;
    // A project row is identified by its project id and the other rows by their position id, which
    // is 0 for the total. The pairs fix the depth-first order: each position comes before its
    // children, and a project right after its own position.
    for (const TEuExpenditureRow& r : out) order.emplace_back(r.kolej, r.kolej == TEuExpenditureRowLevel::Project ? r.idUe : r.idKlasUE);
    using L = TEuExpenditureRowLevel;
    const std::vector<std::pair<L, int>> expected{{L::Total, 0}, {L::Classification, 1}, {L::Classification, 2}, {L::Classification, 3},
                                                  {L::Project, 1}, {L::Classification, 4}, {L::Project, 2}};
    EXPECT_EQ(order, expected);
}

TEST(EuExpenditureRows, LaterYears)
{
    struct Case {
        const char* name;
        std::vector<TEuAmount> budget, later;
        int idUe;
        std::vector<std::pair<QString, double>> years;  // the project's year rows: year, RAZEM
        double srodkiInne = 0;                           // of the first year row
        QString label{};                                 // the project row's label
        QString rok{};                                   // the project row's ROK
    };
    // The first case has a budget-year amount, so the project row is labelled with the project's
    // name and its ROK is empty. The second has later years only: the label is the name of the
    // first amount's task and ROK is the report's year. The sums are 5 + 7 + 11 = 23, without the
    // 13 of origin 0, and 100 + 50 = 150. The task 777 is written out in full because later()
    // would give it the same id as the first task.
    const Case cases[] = {
        {"origin 3 goes to SRODKI_INNE and into RAZEM",
         {budgetYear(1, 3, 12, 1, 10)},
         {later(1, 3, "2011", 1, 5), later(1, 3, "2011", 2, 7), later(1, 3, "2011", 3, 11), later(1, 3, "2011", 0, 13)},
         1,
         {{QStringLiteral("2011"), 23}},
         11,
         QStringLiteral("Projekt 1"),
         QString()},
        {"two tasks in one later year: one summed row",
         {},
         {later(2, 3, "2012", 2, 100, "Pierwsze"), {2, 777, QStringLiteral("Drugie"), QStringLiteral("Projekt 2"), 3, 0, QStringLiteral("2012"), 2, zl(50)},
          later(2, 3, "2013", 1, 1, "Pierwsze")},
         2,
         {{QStringLiteral("2012"), 150}, {QStringLiteral("2013"), 1}},
         0,
         QStringLiteral("Pierwsze"),
         QStringLiteral("2010")},
    };
    for (const Case& c : cases) {
        const std::vector<TEuExpenditureRow> out = BuildEuExpenditureRows(QStringLiteral("2010"), c.budget, c.later, {}, tree());
        const TEuExpenditureRow* p = find(out, TEuExpenditureRowLevel::Project, c.idUe);
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(p->nazwaP, c.label) << c.name;
        EXPECT_EQ(p->rok, c.rok) << c.name;
        std::vector<std::pair<QString, double>> years;
        const TEuExpenditureRow* first = nullptr;
        // Years are collected in the order of the output, so the comparison also catches a wrong
        // order or a year that comes twice.
        for (const TEuExpenditureRow& r : out)
            if (r.kolej == TEuExpenditureRowLevel::Year && r.idUe == c.idUe) {
                years.emplace_back(r.rok, r.razem.toDouble());
                if (!first) first = &r;
            }
        EXPECT_EQ(years, c.years) << c.name;
        ASSERT_TRUE(first) << c.name;
        EXPECT_EQ(first->srodkiInne, zl(c.srodkiInne)) << c.name;
        // A year row has no name of its own and shows its year in the name column.
        EXPECT_EQ(first->nazwaP, first->rok) << c.name;
    }
    // A project with later years only has zero columns and no classification roll-up of its own.
    const std::vector<TEuExpenditureRow> only = BuildEuExpenditureRows(QStringLiteral("2010"), {}, {later(5, 4, "2011", 2, 80)}, {}, tree());
    const TEuExpenditureRow* p = find(only, TEuExpenditureRowLevel::Project, 5);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->razem, zl(0));
    EXPECT_EQ(p->ueInne, zl(0));
    // The 80 of 2011 does not reach the grand total either, which covers the budget year only.
    EXPECT_EQ(only.front().razem, zl(0));
}

TEST(EuExpenditureRows, NoAmountsGiveOnlyTheTotalOfZeros)
{
    const std::vector<TEuExpenditureRow> out = BuildEuExpenditureRows(QStringLiteral("2010"), {}, {}, {}, tree());
    // Positions of the tree that hold no project give no rows, so the total stands alone.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kolej, TEuExpenditureRowLevel::Total);
    EXPECT_EQ(out[0].nazwaP, QStringLiteral("Wydatki"));
    for (const Decimal& d : {out[0].bkPozyczki, out[0].ueInne, out[0].bkRazem, out[0].ueRazem, out[0].srodkiInne, out[0].razem}) EXPECT_EQ(d, zl(0));
}

TEST(EuExpenditureRows, ClassificationTextIsCutAndTheWalkEnds)
{
    struct Case {
        const char* name;
        int id;
        QString text;
    };
    // The width is 20 characters: the first code with its space takes 11, which leaves 9 of the 10
    // letters of the second and no closing space. In the cycle 20 leads to 21 and back to 20,
    // where the walk stops with "X Y ".
    const Case cases[] = {
        {"self then ancestors", 3, QStringLiteral("P1 PO-KL FS ")},
        {"longer than 20: cut", 10, QStringLiteral("BBBBBBBBBB AAAAAAAAA")},
        {"a position not found", 99, QString()},
        {"a cycle ends at the position met twice", 20, QStringLiteral("X Y ")},
    };
    for (const Case& c : cases) EXPECT_EQ(EuKlasyfikacja(c.id, tree()), c.text) << c.name;
    // A project on a cycle still rolls up into each position once.
    const std::vector<TEuExpenditureRow> out =
        BuildEuExpenditureRows(QStringLiteral("2010"), {budgetYear(1, 20, 22, 2, 10)}, {}, {}, tree());
    int positions = 0;
    // The comparison adds 1 for each classification row. The result must be 2, for positions 20
    // and 21; a walk without a check for repeats would not end here.
    for (const TEuExpenditureRow& r : out) positions += r.kolej == TEuExpenditureRowLevel::Classification;
    EXPECT_EQ(positions, 2);
}

}  // namespace
