// The project report's path work on plain rows: the positions above "Program" left out, the level
// kinds below it with the running mean of their depth, a level code stored padded, the codes of each
// task per level kind ("-" where its path has none), and the unit-type condition.
#include "multiyear/euprint/EuProjectReport.h"

#include <gtest/gtest.h>

using namespace tarvo::multiyear;

namespace {

// Levels: 1 "Fundusze", 2 "Program" stored padded as CHAR(15), 3 "Priorytet", 4 "Działanie".
QString levelCode(int id)
{
    switch (id) {
    case 1: return QStringLiteral("Fundusze       ");
    case 2: return QStringLiteral("Program        ");
    case 3: return QStringLiteral("Priorytet      ");
    case 4: return QStringLiteral("Działanie      ");
    }
    return {};
}

// 10 Fundusze (depth 1) > 20 Program (2) > 30 Priorytet (3) > 40 Działanie (4);
// 20 > 50 Działanie (3), directly under the programme; 60 Program on its own (depth 1).
const QHash<int, TEuPathItem>& tree()
{
    static const QHash<int, TEuPathItem> t{
        {10, {10, 0, 1, 1, QStringLiteral("FS"), QStringLiteral("Fundusze strukturalne")}},
        {20, {20, 10, 2, 2, QStringLiteral("RPO"), QStringLiteral("Regionalny program")}},
        {30, {30, 20, 3, 3, QStringLiteral("P1"), QStringLiteral("Priorytet 1")}},
        {40, {40, 30, 4, 4, QStringLiteral("D1.1"), QStringLiteral("Działanie 1.1")}},
        {50, {50, 20, 3, 4, QStringLiteral("D9"), QStringLiteral("Działanie 9")}},
        {60, {60, 0, 1, 2, QStringLiteral("PO"), QStringLiteral("Program operacyjny")}},
    };
    return t;
}

TEuProjectReportData build(const std::vector<TEuTaskRow>& tasks)
{
    return BuildEuProjectReport(
        tasks, [](int id) { return tree().contains(id) ? std::optional<TEuPathItem>(tree().value(id)) : std::nullopt; }, levelCode,
        [](int id) { return id == 7 ? std::optional<TEuCategory>(TEuCategory{QStringLiteral("K07  "), QStringLiteral("Drogi")}) : std::nullopt; });
}

TEuTaskRow task(const char* kod, int klas, int kat = 0)
{
    TEuTaskRow t;
    t.kodZ = QLatin1String(kod);
    t.idKlasUE = klas;
    t.idKat = kat;
    return t;
}

}  // namespace

TEST(EuProjectReport, LevelKindsBelowTheProgrammeWithTheMeanDepth)
{
    // "Działanie" stands 2 below the programme on Z1's path and 1 below it on Z2's: mean 1.5;
    // "Priorytet" once at 1. Z3's programme has nothing below it.
    const TEuProjectReportData d = build({task("Z1", 40, 7), task("Z2", 50), task("Z3", 60)});
    ASSERT_EQ(d.klas.size(), 2u);
    EXPECT_EQ(d.klas[0].kodPoziom, QStringLiteral("Priorytet"));
    EXPECT_DOUBLE_EQ(d.klas[0].poziom, 1.0);
    EXPECT_EQ(d.klas[0].ilosc, 1);
    EXPECT_EQ(d.klas[1].kodPoziom, QStringLiteral("Działanie"));
    EXPECT_DOUBLE_EQ(d.klas[1].poziom, 1.5);
    EXPECT_EQ(d.klas[1].ilosc, 2);
    EXPECT_EQ(d.infoKlasUE, QStringLiteral("Priorytet\r\nDziałanie\r\n"));

    // Programmes once each; the position above the programme is in no list.
    ASSERT_EQ(d.programy.size(), 2u);
    EXPECT_EQ(d.programy[0].idKlasUE, 20);
    EXPECT_EQ(d.programy[1].idKlasUE, 60);
    QList<int> legend;
    for (const TEuLegendRow& l : d.legenda) legend << l.idKlasUE;
    EXPECT_EQ(legend, (QList<int>{60, 20, 50, 30, 40}));  // by parent, then code ("D9" before "P1")

    ASSERT_EQ(d.zadania.size(), 3u);
    const struct {
        int program;
        const char* klas;
        const char* kat;
        const char* nazwaKat;
    } expected[] = {{20, "P1\r\nD1.1\r\n", "K07", "Drogi"}, {20, "-\r\nD9\r\n", "-", ""}, {60, "-\r\n-\r\n", "-", ""}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.zadania[i].programUE, expected[i].program);
        EXPECT_EQ(d.zadania[i].klasUE, QString::fromUtf8(expected[i].klas));
        EXPECT_EQ(d.zadania[i].kodKat, QString::fromUtf8(expected[i].kat));
        EXPECT_EQ(d.zadania[i].nazwaKat, QString::fromUtf8(expected[i].nazwaKat));
    }
}

TEST(EuProjectReport, MeanDepthOfPathsOfDepthsTwoAndThree)
{
    // Kind 4 stands 2 below the programme on Z1's path and 3 below it on Z2's: mean 2.5.
    QHash<int, TEuPathItem> t{{1, {1, 0, 1, 2, QStringLiteral("PR"), {}}},  {2, {2, 1, 2, 3, QStringLiteral("A"), {}}},
                              {3, {3, 2, 3, 4, QStringLiteral("B"), {}}},   {5, {5, 1, 2, 5, QStringLiteral("E"), {}}},
                              {6, {6, 5, 3, 5, QStringLiteral("F"), {}}},   {7, {7, 6, 4, 4, QStringLiteral("G"), {}}}};
    const TEuProjectReportData d = BuildEuProjectReport(
        {task("Z1", 3), task("Z2", 7)}, [&t](int id) { return t.contains(id) ? std::optional<TEuPathItem>(t.value(id)) : std::nullopt; },
        levelCode, [](int) { return std::nullopt; });
    ASSERT_EQ(d.klas.size(), 3u);
    const struct {
        int idPoziom;
        double poziom;
        int ilosc;
    } expected[] = {{3, 1.0, 1}, {5, 1.5, 2}, {4, 2.5, 2}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.klas[i].idPoziom, expected[i].idPoziom);
        EXPECT_DOUBLE_EQ(d.klas[i].poziom, expected[i].poziom);
        EXPECT_EQ(d.klas[i].ilosc, expected[i].ilosc);
    }
    EXPECT_EQ(d.zadania[0].klasUE, QStringLiteral("A\r\n-\r\nB\r\n"));
    EXPECT_EQ(d.zadania[1].klasUE, QStringLiteral("-\r\nE\r\nG\r\n"));  // the first position of a kind
}

TEST(EuProjectReport, PathsWithoutAProgrammeOrWithACycle)
{
    // A path with no "Program" gives no kinds; a cycle ends the walk; a missing position none.
    QHash<int, TEuPathItem> t{{1, {1, 2, 1, 1, QStringLiteral("X"), {}}}, {2, {2, 1, 2, 3, QStringLiteral("Y"), {}}}};
    const TEuProjectReportData d = BuildEuProjectReport(
        {task("Z1", 1), task("Z2", 99)}, [&t](int id) { return t.contains(id) ? std::optional<TEuPathItem>(t.value(id)) : std::nullopt; },
        levelCode, [](int) { return std::nullopt; });
    EXPECT_TRUE(d.klas.empty());
    EXPECT_TRUE(d.programy.empty());
    EXPECT_TRUE(d.legenda.empty());
    ASSERT_EQ(d.zadania.size(), 2u);
    EXPECT_EQ(d.zadania[0].programUE, 0);
    EXPECT_EQ(d.zadania[0].klasUE, QString());
}

TEST(EuProjectReport, UnitTypeConditionBindsEachTickedType)
{
    const struct {
        bool all;
        QStringList ticked;
        const char* condition;
        QHash<QString, QString> params;
    } cases[] = {
        {true, {QStringLiteral("JB")}, "", {}},
        {false, {}, "j.TYP_JB IN (:TYP0)", {{QStringLiteral("TYP0"), QString()}}},
        {false, {QStringLiteral("JB"), QStringLiteral("x'")}, "j.TYP_JB IN (:TYP0, :TYP1)",
         {{QStringLiteral("TYP0"), QStringLiteral("JB")}, {QStringLiteral("TYP1"), QStringLiteral("x'")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        QHash<QString, QString> params{{QStringLiteral("OLD"), QStringLiteral("?")}};
        EXPECT_EQ(EuUnitTypeCondition(c.all, c.ticked, params), QLatin1String(c.condition));
        EXPECT_EQ(params, c.params);
    }
}

// The task list comes once per chapter of the positions that hold a task; the print lists each
// task once, its chapters in order and each once, so that its amounts stand under it once.
TEST(EuProjectReport, ATaskInSeveralChaptersIsOneLineWithItsChapters)
{
    const auto row = [](int id, const char* kod, const char* rozdzial) {
        TEuTaskRow r;
        r.idZadania = id;
        r.kodZ = QLatin1String(kod);
        r.rozdzial = QLatin1String(rozdzial);
        return r;
    };
    const std::vector<TEuTaskRow> rows{row(1, "Z1", "80104"), row(1, "Z1", "80101"), row(1, "Z1", "80104 "), row(2, "Z1", "92109"),
                                       row(3, "Z3", ""), row(4, "Z4", ""), row(4, "Z4", "60016")};
    QStringList lines;
    for (const TEuTaskRow& r : EuTasksOnce(rows)) lines << QStringLiteral("%1 %2 [%3]").arg(r.idZadania).arg(r.kodZ, r.rozdzial);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("1 Z1 [80101, 80104]"), QStringLiteral("2 Z1 [92109]"), QStringLiteral("3 Z3 []"),
                                  QStringLiteral("4 Z4 [60016]")}));
}
