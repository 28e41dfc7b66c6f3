// The statements of the task-groups window and the standard-task code lists, without a database.

#include "dictionaries/groups/GrupyZ.h"
#include "dictionaries/tasks/ZadaniaStd.h"

#include <gtest/gtest.h>

using namespace tarvo::dictionaries;

// List tokens are whole codes after trimming: "100, " names 100 and not 10.
TEST(StdCodes, ACodeIsChosenOnlyByAWholeToken)
{
    struct Case {
        const char* list;
        const char* kod;
        bool chosen;
    };
    // The rows cover the edges of the match: "100,200" against "20" rules out a substring search,
    // " A1 " shows that the code is trimmed as well as the list, and the empty piece in "1,,2"
    // must not match an empty code.
    const Case cases[] = {
        {"100, ", "10", false}, {"100, ", "100", true},  {" 100 ,200,", "200", true}, {"100,200", "20", false},
        {"", "100", false},     {"A1, 100", " A1 ", true}, {"1,,2", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " / " + c.kod);
        EXPECT_EQ(IsStdGroup(QString::fromUtf8(c.kod), StdTokens(QString::fromUtf8(c.list))), c.chosen);
    }
    // The comma at the end adds no empty third token.
    EXPECT_EQ(StdTokens(QStringLiteral(" 100, 200, ")), (QStringList{QStringLiteral("100"), QStringLiteral("200")}));
    EXPECT_EQ(StdKinds(true, true), QStringLiteral("BM"));
    EXPECT_EQ(StdKinds(false, true), QStringLiteral("M"));
    EXPECT_TRUE(StdKinds(false, false).isEmpty());
}

// Every value of the candidate and member statements travels as a parameter; the fragments
// follow the choices.
TEST(GroupTaskStatements, ValuesAreBoundAndFragmentsFollowTheChoices)
{
    TGroupTasksSpec s;
    s.idGrz = 42;
    // Pasted into the SQL, the quote would end the literal and the dashes would comment out the
    // rest, so this value tells binding from concatenation.
    s.przeplyw = QStringLiteral("W'--");
    s.historyDate = QDate(2010, 5, 10);

    // Versioning and the year are still at their defaults, so the history date must leave no trace
    // in the text although it is set.
    TSqlText plain = BuildCandidateTasks(s);
    EXPECT_FALSE(plain.sql.contains(QStringLiteral("DATAHIST")));
    EXPECT_FALSE(plain.sql.contains(QStringLiteral("DATAOD")));
    EXPECT_FALSE(plain.sql.contains(QStringLiteral("42")));
    EXPECT_FALSE(plain.sql.contains(QStringLiteral("W'")));
    EXPECT_EQ(plain.params.value(QStringLiteral("PRZEPLYW")).toString(), QStringLiteral("W'--"));
    EXPECT_EQ(plain.params.value(QStringLiteral("ID_GRZ")).toInt(), 42);

    s.versioning = true;
    s.yearOnly = 2011;
    const TSqlText dated = BuildCandidateTasks(s);
    EXPECT_TRUE(dated.sql.contains(QStringLiteral("zad.ID_ZHIST>SL.ID_ZHIST AND :DATAHIST")));
    EXPECT_EQ(dated.params.value(QStringLiteral("DATAHIST")).toDate(), QDate(2010, 5, 10));
    EXPECT_EQ(dated.params.value(QStringLiteral("DATAOD")).toDate(), QDate(2011, 1, 1));
    // The year moves only the lower bound: 2011 gives 2011-01-01 for DATAOD, while DATADO is the
    // far end 2080-12-31 and not the end of 2011.
    EXPECT_EQ(dated.params.value(QStringLiteral("DATADO")).toDate(), QDate(2080, 12, 31));
    EXPECT_FALSE(dated.sql.contains(QStringLiteral("2011")));

    // Versioning and the year stay on, so it is this flag alone that takes the history date out of
    // both statements.
    s.current = false;  // "Wszystkie": every version
    EXPECT_FALSE(BuildCandidateTasks(s).sql.contains(QStringLiteral("DATAHIST")));
    EXPECT_FALSE(BuildGroupTasks(s).sql.contains(QStringLiteral("DATAHIST")));
    s.current = true;
    const TSqlText members = BuildGroupTasks(s);
    EXPECT_TRUE(members.sql.contains(QStringLiteral("zad.DATAH_OD is Null")));
    // The count catches a stray parameter: under the same choices the candidate statement binds
    // DATAHIST, DATAOD and DATADO beside the flow and the group.
    EXPECT_EQ(members.params.size(), 2);
}
