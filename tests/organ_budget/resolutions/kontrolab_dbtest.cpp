// The formal verification on the database: which positions count into pWb, pDb and N + Ws, and
// which organ version is verified when none is given.

#include "organ_budget/OrganFixture.h"

#include "organ_budget/resolutions/KontrolaB.h"

#include "core/mainwindow/dmMain.h"

#include <vector>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::organ_budget;

namespace {

// Seeds paragraph groups, resolutions, plans and positions, runs TKontrolaB on an organ version
// and compares the verdict with amounts worked out by hand. The Kontrola fixture prepares the
// groups and one resolution; a test adds plans, links them through organ(), and verify() opens the
// resolution before it runs the check. The limit is met while pWb does not exceed pDb plus N + Ws,
// equality included. KontrolaWithoutGroups starts without that seeding and rebuilds the groups for
// each case. Amounts given to money() must parse, since the result is dereferenced unchecked.
Decimal money(const char* text) { return *Decimal::parse(QLatin1String(text), 4); }

}  // namespace

class Kontrola : public OrganFixture {
protected:
    Kontrola()
    {
        // Current expenditure: paragraphs 401 and 411 (every fourth digit, and 4110 alone for 412);
        // current revenue: 001.
        ParagraphGroupSpec w;
        w.kod = w.kod0 = QStringLiteral("B000");
        w.przeplyw = QStringLiteral("W");
        const int wb = AddParagraphGroup(seed(), w);
        AddGroupParagraph(seed(), wb, QStringLiteral("401"));
        AddGroupParagraph(seed(), wb, QStringLiteral("411"));
        // The spec is reused, so B001 keeps kod0 B000 and flow W; only its own code and the digit
        // set differ. That is how 412 counts as current expenditure with digit 0 but not with 7.
        w.kod = QStringLiteral("B001");
        w.par4Gset = QStringLiteral("0");
        AddGroupParagraph(seed(), AddParagraphGroup(seed(), w), QStringLiteral("412"));
        ParagraphGroupSpec d;
        d.kod = d.kod0 = QStringLiteral("DB00");
        d.przeplyw = QStringLiteral("D");
        AddGroupParagraph(seed(), AddParagraphGroup(seed(), d), QStringLiteral("001"));
        // The last argument is the order within the day, KOLEJ_U. At 5 it leaves room for a
        // resolution of the same date before it (4) and one after it (6).
        resolutionKp = resolution(QStringLiteral("KP"), 1, QDate(2011, 6, 1), 5);
    }
    // Verifies the organ version of the resolution of the test.
    TKontrolaVerdict verify(int version)
    {
        // dm is used only after start(). The version passed in is already seeded by then, because
        // the caller evaluates organ() as the argument.
        start();
        TKontrolaB k(dm->DB, version, resolutionKp);
        // An ASSERT cannot be used here: it returns without a value, and this method returns a
        // verdict.
        EXPECT_TRUE(k.OpenResolution());
        return k.Verify();
    }
    int resolutionKp = 0;
};

TEST_F(Kontrola, NothingCountedGivesZerosAndEquality)
{
    // The version links no plans, but the groups exist, so the zeros are a real result: 0 = 0 + 0
    // meets the limit.
    const TKontrolaVerdict v = verify(organ(resolutionKp, 0, {}));
    EXPECT_EQ(v.pWb, money("0"));
    EXPECT_EQ(v.pDb, money("0"));
    EXPECT_EQ(v.NWs, money("0"));
    EXPECT_EQ(v.sign, QStringLiteral("="));
    EXPECT_TRUE(v.met);
}

TEST_F(Kontrola, OneGroszOverBreaksTheLimit)
{
    // 110.01 stands against 80 + 30 = 110, so the excess is 0.01. The plan has status 0 and counts
    // because the organ version links it.
    const int p = plan(seeded.unitAll, resolutionKp, 0);
    position(p, 110.01, QStringLiteral("401"));
    position(p, 80, QStringLiteral("001"), 0, QStringLiteral("D"));
    // No paragraph group is seeded for 955, yet the amount counts into N + Ws.
    position(p, 30, QStringLiteral("955"), 0, QStringLiteral("P"));
    const TKontrolaVerdict v = verify(organ(resolutionKp, 0, {p}));
    EXPECT_EQ(v.pWb, money("110.01"));
    EXPECT_EQ(v.pDb, money("80"));
    EXPECT_EQ(v.NWs, money("30"));
    EXPECT_EQ(v.sign, QStringLiteral(">"));
    EXPECT_FALSE(v.met);
    EXPECT_EQ(v.verdict, QStringLiteral("Ograniczenie NIE jest spełnione"));
}

TEST_F(Kontrola, WhatCounts)
{
    // Adopted plans of earlier resolutions count with the linked ones; a resolution on the same day
    // counts only when it comes first.
    const int earlier = resolution(QStringLiteral("KP"), 9, QDate(2011, 2, 1));
    const int sameDayFirst = resolution(QStringLiteral("KP"), 9, QDate(2011, 6, 1), 4);
    const int sameDayAfter = resolution(QStringLiteral("KP"), 9, QDate(2011, 6, 1), 6);
    const int later = resolution(QStringLiteral("KP"), 9, QDate(2011, 7, 1));
    struct Case {
        int idUchwaly;
        int unit;
        int status;
        const char* par;
        const char* par4;
        bool counts;
    };
    // Each refused row differs from a counted one in a single respect where possible, so a wrong
    // sum points to one rule.
    const Case cases[] = {
        {earlier, seeded.unitAll, 9, "401", "0", true},
        {earlier, seeded.unitAll, 0, "401", "0", false},       // not adopted
        {sameDayFirst, seeded.unitAll, 9, "411", "0", true},
        {sameDayAfter, seeded.unitAll, 9, "411", "0", false},  // greater KOLEJ_U
        {later, seeded.unitAll, 9, "401", "0", false},
        {earlier, seeded.unitDec05, 9, "401", "0", false},     // unit type with BUDZET 1
        {earlier, seeded.unitAll, 9, "412", "7", false},       // digit outside the group's set
        {earlier, seeded.unitAll, 9, "412", "0", true},
        {earlier, seeded.unitAll, 9, "999", "0", false},       // in no group
    };
    double expected = 0;
    // The amounts run 1, 2, 4 up to 256, so a wrong total shows which cases were miscounted. The
    // counted ones are 1, 4 and 128, giving 133.
    double amount = 1;
    for (const Case& c : cases) {
        const int p = plan(c.unit, c.idUchwaly, c.status);
        position(p, amount, QLatin1String(c.par), 0, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"),
                 QLatin1String(c.par4));
        if (c.counts) expected += amount;
        amount *= 2;  // each case its own bit
    }
    const int linked = plan(seeded.unitAll, resolutionKp, 0);
    // The nine cases add up to at most 511, so 1000 cannot be confused with any mix of them. The
    // expected total is 1133.
    position(linked, 1000, QStringLiteral("401"));
    const TKontrolaVerdict v = verify(organ(resolutionKp, 0, {linked}));
    // Comparing doubles exactly works here because the amounts are whole numbers.
    EXPECT_EQ(v.pWb.toDouble(), expected + 1000);
    EXPECT_EQ(v.sign, QStringLiteral(">"));
}

TEST_F(Kontrola, APlanCountsOnceHoweverManyWaysItCountsAndEveryPositionOfItCounts)
{
    // An adopted plan before the resolution that the organ version links as well (twice), with
    // several positions of one paragraph and digit in each flow: each position counts once.
    const int earlier = resolution(QStringLiteral("KP"), 9, QDate(2011, 2, 1));
    const int p = plan(seeded.unitAll, earlier, 9);
    // The flows get 1 + 2 + 4 = 7, 8 times that = 56 and 64 times that = 448. A plan counted twice
    // would give 14 in the first, and a lost position 3, 5 or 6.
    for (double amount : {1.0, 2.0, 4.0}) {
        position(p, amount, QStringLiteral("401"));
        position(p, amount * 8, QStringLiteral("001"), 0, QStringLiteral("D"));
        position(p, amount * 64, QStringLiteral("955"), 0, QStringLiteral("P"));
    }
    const TKontrolaVerdict v = verify(organ(resolutionKp, 0, {p, p}));
    EXPECT_EQ(v.pWb, money("7"));
    EXPECT_EQ(v.pDb, money("56"));
    EXPECT_EQ(v.NWs, money("448"));
}

TEST_F(Kontrola, TheAdoptedVersionIsPreferredToTheFinal)
{
    const int final0 = organ(resolutionKp, 0, {});
    start();
    EXPECT_EQ(VersionToVerify(dm->DB, resolutionKp), final0);
    // Status 9 marks the adopted version; it now wins over the one returned before.
    const int adopted = AddOrganVersion(seed(), {resolutionKp, QStringLiteral("2011"), 9, 2});
    EXPECT_EQ(VersionToVerify(dm->DB, resolutionKp), adopted);
    AddOrganVersion(seed(), {resolutionKp, QStringLiteral("2011"), 1, 3});
    const int other = resolution(QStringLiteral("KP"), 1, QDate(2011, 8, 1));
    // A resolution with no organ version gives 0 instead of an id.
    EXPECT_EQ(VersionToVerify(dm->DB, other), 0);
}

TEST_F(Kontrola, TheServicePanelListsTheStatementAndItsParameters)
{
    const int version = organ(resolutionKp, 0, {});
    start();
    TKontrolaB k(dm->DB, version, resolutionKp);
    ASSERT_TRUE(k.OpenResolution());
    // Opening the resolution leaves the dump empty; it is filled by Verify().
    EXPECT_EQ(k.LastStatementDump(), QString());
    k.Verify();
    const QStringList lines = k.LastStatementDump().split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 10);
    EXPECT_EQ(lines.first(), QStringLiteral("  SELECT "));
    const int start = int(lines.indexOf(QStringLiteral("/*--------------------")));
    // indexOf gives -1 when the marker is absent, and 0 would mean that no statement stands before
    // it.
    ASSERT_GT(start, 0);
    // Skips the marker and the line after it, then compares through to the end, so an extra,
    // missing or reordered parameter fails. The date and KOLEJ_U are those the fixture gave the
    // resolution.
    EXPECT_EQ(lines.mid(start + 2),
              (QStringList{QStringLiteral("ROK:=2011"), QStringLiteral("ID_UCHWALY:=%1").arg(resolutionKp),
                           QStringLiteral("IDSPRAW:=%1").arg(version), QStringLiteral("DATA_U:=2011-06-01"),
                           QStringLiteral("KOLEJ_U:=5"), QStringLiteral("StatusU:=9"), QStringLiteral("--------------------*/")}));
    // No value is written into the statement itself.
    EXPECT_FALSE(k.LastStatementDump().section(QStringLiteral("/*"), 0, 0).contains(QString::number(resolutionKp)));
}

// Without the groups of current expenditure and revenue both sums would be zero whatever the plans
// hold, and zero never breaks the limit: the check says it could not run instead.
class KontrolaWithoutGroups : public OrganFixture {};

TEST_F(KontrolaWithoutGroups, AMissingGroupOfCurrentFlowsIsNoVerdict)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> groups;  // code, flow; valid from 2010
        QDate from;
        const char* missing;  // empty: the check runs
    };
    // A group is found only when code, flow and validity all fit: DB00 on flow W is still missing,
    // and groups valid from 1 July do not serve a resolution of 1 June.
    const Case cases[] = {
        {"none", {}, QDate(2010, 1, 1), "B000, DB00"},
        {"expenditure only", {{"B000", "W"}}, QDate(2010, 1, 1), "DB00"},
        {"revenue only", {{"DB00", "D"}}, QDate(2010, 1, 1), "B000"},
        {"revenue on the wrong flow", {{"B000", "W"}, {"DB00", "W"}}, QDate(2010, 1, 1), "DB00"},
        {"both, valid only later", {{"B000", "W"}, {"DB00", "D"}}, QDate(2011, 7, 1), "B000, DB00"},
        {"both", {{"B000", "W"}, {"DB00", "D"}}, QDate(2010, 1, 1), ""},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so the groups of the previous pass must go. The paragraph
        // rows are removed before the groups they belong to.
        seed().execute(QStringLiteral("DELETE FROM PB_GRUPY_PAR"));
        seed().execute(QStringLiteral("DELETE FROM PB_S_GRUPY_PAR_X"));
        for (const auto& [kod, przeplyw] : c.groups) {
            ParagraphGroupSpec g;
            g.kod = g.kod0 = QLatin1String(kod);
            g.przeplyw = QLatin1String(przeplyw);
            g.dataOd = c.from;
            AddGroupParagraph(seed(), AddParagraphGroup(seed(), g), QStringLiteral("401"));
        }
        // The groups are written through seed() but read through dm->DB, so they are committed
        // before the check.
        seed().commit();
        const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 6, 1));
        const int p = plan(seeded.unitAll, kp, 0);
        position(p, 500, QStringLiteral("401"));
        TKontrolaB k(dm->DB, organ(kp, 0, {p}), kp);
        dm->DB.commit();
        ASSERT_TRUE(k.OpenResolution());
        const TKontrolaVerdict v = k.Verify();
        // Tests the first character: an empty text means that no group is missing and a verdict is
        // expected.
        if (*c.missing) {
            EXPECT_EQ(k.MissingGroups().join(QStringLiteral(", ")), QLatin1String(c.missing));
            EXPECT_EQ(v.notRun, QStringLiteral("Brak grup paragrafów bieżących (%1) ważnych w dniu 01.06.2011"
                                               " — weryfikacja nie może być wykonana.")
                                    .arg(QLatin1String(c.missing)));
            // The reason for not running also stands as the verdict, so a caller showing only the
            // verdict still sees it.
            EXPECT_EQ(v.verdict, v.notRun);
            EXPECT_FALSE(v.met);
            EXPECT_TRUE(v.formula.isEmpty());
        } else {
            EXPECT_TRUE(v.notRun.isEmpty());
            EXPECT_EQ(v.pWb, money("500"));
            // DB00 also holds paragraph 401 here, but the position is on flow W. Had it counted as
            // revenue too, 500 against 500 would have met the limit.
            EXPECT_EQ(v.verdict, QStringLiteral("Ograniczenie NIE jest spełnione"));
        }
    }
}
