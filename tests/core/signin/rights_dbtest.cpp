// Rights levels read from the upgraded database: the catalogue, user and profile strings, unit rows.
#include "support/Accounts.h"

#include "core/signin/Rights.h"

using namespace tarvo;
using namespace tarvo::core;
using namespace tarvo::test;

namespace {

// Bit positions of the catalogue entries used below.
constexpr int kPlan0 = 1, kP_BJ = 2, kP_BJn = 3, kP_HO = 26, kP_Oper = 54, kI_JB = 58;
// "X_Brak" stands for a right code that a window checks but the catalogue lacks.

class RightsLevels : public ::testing::Test {
protected:
    void SetUp() override
    {
        profile = db.addAccount(AccountSpec("PROFIL").active(-10));
        db.setRights(profile, rightsWith({kPlan0, kP_BJ, kP_HO, kI_JB}), rightsWith({kP_BJ}));
        // In the profile; own bits are differences: P_BJ write dropped, P_BJn and P_Oper added.
        member = db.addAccount(AccountSpec("CZLONEK").group(profile));
        db.setRights(member, rightsWith({kP_Oper}), rightsWith({kP_BJ, kP_BJn, kP_Oper}));
        // No profile: own bits are the rights.
        alone = db.addAccount(AccountSpec("SAM"));
        db.setRights(alone, rightsWith({kP_BJ, kPlan0}), rightsWith({kP_HO, kPlan0}));
        // A profile without a rights row: nothing granted.
        emptyProfile = db.addAccount(AccountSpec("PUSTY").active(-10));
        orphan = db.addAccount(AccountSpec("SIEROTA").group(emptyProfile));
        db.setRights(orphan, rightsWith({kP_BJ}), rightsWith({}));

        db.setRights(alone, rightsWith({1}), rightsWith({1}), 1, 7);  // unit 7 read and write
        db.setRights(alone, rightsWith({1}), rightsWith({}), 1, 8);   // unit 8 read only
        db.setRights(member, rightsWith({}), rightsWith({}), 1, 9);   // unit 9 row granting nothing
    }

    RightsDatabase db;
    int profile = 0, member = 0, alone = 0, emptyProfile = 0, orphan = 0;
};

}  // namespace

TEST_F(RightsLevels, LevelsOfCodesForUsersWithAndWithoutProfile)
{
    struct Case {
        int* user;
        const char* code;
        TRightLevel level;
    } cases[] = {
        {&member, "P_BJ", rlRead},         {&member, "P_HO", rlYes},        {&member, "P_BJn", rlYes},
        {&member, "P_Oper", rlReadWrite},  {&member, "I_JB", rlRead},       {&member, "Plan_0", rlGroup},
        {&member, "X_Brak", rlYes},       {&member, "p_bj", rlYes},        {&member, "R_Zap", rlNone},
        {&alone, "P_BJ", rlRead},          {&alone, "P_HO", rlWrite},       {&alone, "Plan_0", rlGroup},
        {&alone, "I_JB", rlNone},          {&alone, "X_Brak", rlYes},      {&orphan, "P_BJ", rlRead},
        {&orphan, "I_JB", rlNone},
    };
    TRights rights(db.conn());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "user " << *c.user << " code " << c.code);
        EXPECT_EQ(rights.GetRightLevel(QString::fromLatin1(c.code), *c.user), c.level);
        // The signed-in path reads the same from the record opened at sign-in.
        TRights signedIn(db.conn());
        signedIn.OpenUserRights(*c.user);
        EXPECT_EQ(signedIn.GetRightLevel(QString::fromLatin1(c.code)), c.level);
    }
}

TEST_F(RightsLevels, UnitLevelsCombineAllUnitsWithTheGivenUsersRows)
{
    struct Case {
        int* user;
        int unit;
        TRightLevel level;
    } cases[] = {
        {&alone, 7, rlReadWrite},  // I_JB refused, unit row read and write
        {&alone, 8, rlRead},
        {&alone, 9, rlNone},       // no row: the I_JB level
        {&member, 9, rlRead},      // row granting nothing: I_JB read stays
        {&member, 7, rlRead},      // another user's row does not count
    };
    TRights rights(db.conn());
    rights.OpenUserRights(alone);  // signed in as someone else: the given user still counts
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "user " << *c.user << " unit " << c.unit);
        EXPECT_EQ(rights.GetUnitRightLevel(c.unit, *c.user), c.level);
    }
    EXPECT_EQ(rights.GetUnitRightLevel(7), rlReadWrite) << "user 0 is the signed-in user";

    db.setRights(profile, rightsWith({kI_JB}), rightsWith({kI_JB}));
    EXPECT_EQ(rights.GetUnitRightLevel(9, member), rlReadWrite);
}

TEST_F(RightsLevels, NothingIsGrantedWhileNobodyIsSignedIn)
{
    TRights rights(db.conn());
    EXPECT_FALSE(rights.UserRightsOpen());
    EXPECT_EQ(rights.GetRightLevel("P_BJ"), rlNone);
    EXPECT_EQ(rights.GetRightLevel("X_Brak"), rlNone);
    EXPECT_EQ(rights.GetRightLevel("Plan_0"), rlGroup);
    EXPECT_EQ(rights.GetUnitRightLevel(7), rlNone);

    rights.OpenUserRights(alone);
    EXPECT_EQ(rights.GetRightLevel("X_Brak"), rlYes);
    rights.OpenUserRights(999999);  // no such account: closed again
    EXPECT_FALSE(rights.UserRightsOpen());
    EXPECT_EQ(rights.GetRightLevel("P_BJ"), rlNone);
}

TEST_F(RightsLevels, ServiceFunctionsNeedTheWordAndFullOperatorsRight)
{
    TRights rights(db.conn());
    EXPECT_FALSE(rights.ServiceFunctionsAllowed(true));
    rights.OpenUserRights(member);  // P_Oper read and write
    EXPECT_TRUE(rights.ServiceFunctionsAllowed(true));
    EXPECT_FALSE(rights.ServiceFunctionsAllowed(false));
    rights.OpenUserRights(alone);  // no P_Oper
    EXPECT_FALSE(rights.ServiceFunctionsAllowed(true));
}

TEST_F(RightsLevels, UserIdByLogin)
{
    EXPECT_EQ(GetUserIdByLogin(db.conn(), "SAM").toInt(), alone);
    EXPECT_TRUE(GetUserIdByLogin(db.conn(), "sam").isNull());
    EXPECT_TRUE(GetUserIdByLogin(db.conn(), "x' OR '1'='1").isNull());
}
