// The unit schedules module of the second generation on a real database: levels, schedules,
// versions, the plan merged into positions, copies, approvals and their transactions.

#include "execution/schedules2/HarmonogramyFixture.h"

#include "core/SqlRoutines.h"
#include "platform/db/Connection.h"

using namespace tarvo;
using namespace tarvo::execution;
using namespace tarvo::test;

namespace {

// The tables keep the year as text; it is the same year the fixture adopts its resolution in and
// open() connects to by default, so rows seeded with it fall within the module's year.
const QString kRokb = QStringLiteral("2010");

QStringList texts(const ui::ScriptedDialogService& d) { return d.texts(); }

}  // namespace

// Each test seeds rows on the seed() connection and then opens the module, mostly through open(),
// which connects, builds the context and calls Create(). Most tests then put the module on the
// seeded unit with locateUnit() and call SetPrzeplyw() to choose a flow, which merges the plan
// into positions. Results are read twice where it matters: from the module's datasets, and from
// the tables through value() and count(), so a change that only reached the screen is noticed.
class HarmonogramyDb : public HarmonogramyFixture {
protected:
    // A schedule as of a date of the seeded unit with one version; the module positioned there.
    int scheduleWithVersion(const QDate& day = QDate(2010, 3, 1), int status = hwRobocza)
    {
        // No resolution is passed, so this is a schedule for a day; the resolution schedules of
        // the fixture carry the id of the adopted one.
        const int h = AddHarmonogram(seed(), {kRokb, seeded.unitAll, day});
        return AddHarmWersja(seed(), {h, 1, status});
    }
    // ASSERT_TRUE returns from this helper only: a failed lookup marks the test as failed, but the
    // caller's next lines still run.
    void locateUnit(TdtmHarmonogramy& m) { ASSERT_TRUE(m.qryJB.Locate(QStringLiteral("ID_JB"), seeded.unitAll)); }
    // Gives one line per position, the five key parts joined by slashes and then the plan, for
    // example "600/60016/430/0/0=120.00". A part the level leaves out stays as an empty place, so
    // the slashes keep their count. It walks the live cursor to the end, so a caller that needs a
    // certain row has to position again afterwards.
    QStringList positions(TdtmHarmonogramy& m)
    {
        QStringList rows;
        data::DataSet& p = m.qryHarmPos;
        for (p.First(); !p.Eof(); p.Next()) {
            QStringList key;
            for (const char* f : {"DZIAL", "ROZDZIAL", "PAR", "ID_ZADANIA", "ID_ZF"}) key << p.FieldByName(f).AsString().trimmed();
            const data::Field& plan = p.FieldByName("LU_PLAN");
            // A missing plan gives nothing after the equals sign, which keeps it apart from a plan
            // of 0.00. Fixing two decimals keeps the text independent of the scale the value
            // arrives in.
            rows << key.join(QLatin1Char('/')) + QLatin1Char('=') + (plan.IsNull() ? QString() : plan.AsDecimal().rescaled(2).toString());
        }
        return rows;
    }
};

// Create() adds the level rows that the year lacks. Both a repeated EnsureKlasBRows() and a second
// module on the same data must find the four rows and add none.
TEST_F(HarmonogramyDb, FourLevelRowsAreCreatedOnce)
{
    TdtmHarmonogramy& m = open();
    EXPECT_EQ(count(QStringLiteral("PB_HARM_KLAS_B WHERE ROKB = '2010'")), 4);
    EXPECT_EQ(m.qryHarmKlasB.RecordCount(), 4);
    QStringList flows;
    // The rows are read by index, so this also checks their display order: income, spending, then
    // the two remaining flows.
    for (int i = 0; i < 4; ++i) flows << m.qryHarmKlasB.ValueAt(i, m.qryHarmKlasB.FieldByName("C_PRZEPLYW").Index()).toString();
    EXPECT_EQ(flows, (QStringList{QStringLiteral("dochody"), QStringLiteral("wydatki"), QStringLiteral("przychody"), QStringLiteral("rozchody")}));
    EXPECT_TRUE(m.HasUnapprovedKlasB());
    m.EnsureKlasBRows();
    TdtmHarmonogramy again(context());
    again.Create();
    EXPECT_EQ(count(QStringLiteral("PB_HARM_KLAS_B WHERE ROKB = '2010'")), 4);
    // Only the year of the context gets rows; the neighbouring year must stay untouched.
    EXPECT_EQ(count(QStringLiteral("PB_HARM_KLAS_B WHERE ROKB = '2011'")), 0);
}

// The next number comes from all versions of the schedule, archived ones included. Counting only
// the working ones would give number 1 a second time after the first is archived.
TEST_F(HarmonogramyDb, VersionsAreNumberedOneThenTwoWhateverTheirStatus)
{
    TdtmHarmonogramy& m = open();
    locateUnit(m);
    m.SetHarmKindFilter(0);
    // No answer is queued for this question; the row count below shows that the dialog's default
    // reply lets the creation go ahead.
    m.NewHarmonogram(0, QDate(2010, 3, 10));
    EXPECT_EQ(texts(dialogs), QStringList{QStringLiteral("Czy chcesz utworzyć nowy harmonogram na dzień: 10.03.2010?")});
    ASSERT_EQ(m.qryHarm.RecordCount(), 1);
    const int first = m.NewVersion(0);
    ASSERT_NE(first, 0);
    EXPECT_EQ(m.qryHarmVer.FieldByName("WERSJA").AsInteger(), 1);
    // The start date comes from the context's Today, 15.03.2010 at midnight, and not from the
    // machine's clock, so the check holds on whatever day the tests run.
    EXPECT_EQ(m.qryHarmVer.FieldByName("START_DATE").AsDateTime(), QDateTime(today, QTime(0, 0)));
    EXPECT_EQ(m.qryHarmVer.FieldByName("LU_START_LOGIN").AsString().trimmed(), QStringLiteral("JAN"));
    m.PrzeniesDoArchiwum();
    EXPECT_EQ(value(QStringLiteral("SELECT STATUS FROM PB_HARM_WERSJE WHERE ID_HARM_WERSJE = :V"), {{QStringLiteral("V"), first}}).toInt(),
              hwArchiwalna);
    const int second = m.NewVersion(0);
    EXPECT_EQ(value(QStringLiteral("SELECT WERSJA FROM PB_HARM_WERSJE WHERE ID_HARM_WERSJE = :V"), {{QStringLiteral("V"), second}}).toInt(), 2);
    // The same day again finds the schedule without asking.
    dialogs.clear();
    m.NewHarmonogram(0, QDate(2010, 3, 10));
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_EQ(count(QStringLiteral("PB_HARMONOGRAMY")), 1);
}

// With no schedule to hold the version, NewVersion() first offers to create one for the current
// resolution. After the refusal it warns, returns 0 and must leave no version row behind.
TEST_F(HarmonogramyDb, NewVersionWithoutScheduleWarnsAndCreatesNothing)
{
    TdtmHarmonogramy& m = open();
    locateUnit(m);
    m.SetHarmKindFilter(1);
    dialogs.answer(ui::Button::No);  // no schedule for the resolution
    EXPECT_EQ(m.NewVersion(1), 0);
    EXPECT_EQ(texts(dialogs), (QStringList{QStringLiteral("Czy chcesz utworzyć nowy harmonogram do uchwały nr 5/2010 z dnia 01.02.2010?"),
                                           kBrakHarmDlaWersji}));
    EXPECT_EQ(count(QStringLiteral("PB_HARM_WERSJE")), 0);
}

// A schedule that already has an approved version takes two questions before another is approved.
// Only two yes answers swap them, and the earlier version then goes back to working rather than to
// the archive.
TEST_F(HarmonogramyDb, ApprovalSwapYesAndNo)
{
    const int h = AddHarmonogram(seed(), {kRokb, seeded.unitAll, QDate(2010, 3, 1)});
    const int earlier = AddHarmWersja(seed(), {h, 1, hwZatwierdzona, QDate(2010, 3, 2)});
    const int chosen = AddHarmWersja(seed(), {h, 2, hwRobocza});
    struct Case {
        std::vector<ui::Button> answers;
        bool swapped;
    };
    // The swap has to be the last case. The two refusals leave both rows as seeded, so each
    // following round starts from the same state; after a swap the chosen version is already
    // approved.
    const Case cases[] = {{{ui::Button::No}, false}, {{ui::Button::Yes, ui::Button::No}, false}, {{ui::Button::Yes, ui::Button::Yes}, true}};
    TdtmHarmonogramy& m = open();
    locateUnit(m);
    for (const Case& c : cases) {
        ASSERT_TRUE(m.qryHarmVer.Locate(QStringLiteral("ID_HARM_WERSJE"), chosen));
        dialogs.clear();
        for (ui::Button b : c.answers) dialogs.answer(b);
        m.ZatwierdzWersje();
        // The number of dialogs must equal the number of answers: a No to the first question ends
        // the command before the second is asked.
        EXPECT_EQ(dialogs.texts().size(), int(c.answers.size()));
        const QString status = QStringLiteral("SELECT STATUS FROM PB_HARM_WERSJE WHERE ID_HARM_WERSJE = :V");
        EXPECT_EQ(value(status, {{QStringLiteral("V"), chosen}}).toInt(), c.swapped ? hwZatwierdzona : hwRobocza);
        EXPECT_EQ(value(status, {{QStringLiteral("V"), earlier}}).toInt(), c.swapped ? hwRobocza : hwZatwierdzona);
    }
    EXPECT_EQ(dialogs.texts().last(), kAskZmienZatwierdzona);
    // Going back to working also clears the approval's date and user, otherwise the earlier
    // version would still carry the marks of an approval it no longer has.
    EXPECT_TRUE(value(QStringLiteral("SELECT ZATW_DATE FROM PB_HARM_WERSJE WHERE ID_HARM_WERSJE = :V"), {{QStringLiteral("V"), earlier}}).isNull());
    EXPECT_TRUE(value(QStringLiteral("SELECT ZATW_USER FROM PB_HARM_WERSJE WHERE ID_HARM_WERSJE = :V"), {{QStringLiteral("V"), earlier}}).isNull());
    EXPECT_EQ(value(QStringLiteral("SELECT ZATW_USER FROM PB_HARM_WERSJE WHERE ID_HARM_WERSJE = :V"), {{QStringLiteral("V"), chosen}}).toInt(),
              fullRights);
    // After the swap the module must still stand on the version the user chose, with its status
    // text already renewed.
    EXPECT_EQ(m.qryHarmVer.FieldByName("ID_HARM_WERSJE").AsInteger(), chosen);
    EXPECT_EQ(m.qryHarmVer.FieldByName("C_STATUS").AsString(), QStringLiteral("zatwierdzona"));
}

// The swap changes two rows and has to be one transaction. If the demotion of the earlier version
// survived while the approval of the chosen one failed, the schedule would be left with no
// approved version.
TEST_F(HarmonogramyDb, ApprovalSwapUnderALockLeavesBothVersions)
{
    const int h = AddHarmonogram(seed(), {kRokb, seeded.unitAll, QDate(2010, 3, 1)});
    const int earlier = AddHarmWersja(seed(), {h, 1, hwZatwierdzona, QDate(2010, 3, 2)});
    const int chosen = AddHarmWersja(seed(), {h, 2, hwRobocza});
    TdtmHarmonogramy& m = open();
    locateUnit(m);
    ASSERT_TRUE(m.qryHarmVer.Locate(QStringLiteral("ID_HARM_WERSJE"), chosen));
    auto other = db.connect();
    // The other connection changes only a remark and does not commit. That is enough, since an
    // uncommitted update holds the whole row and not just the column.
    other->execute(QStringLiteral("UPDATE PB_HARM_WERSJE SET UWAGI = 'x' WHERE ID_HARM_WERSJE = :V"), {{QStringLiteral("V"), chosen}});
    m.ZatwierdzWersje();
    // The lock is released only after the command has returned, so the approval meets it for its
    // whole run, and the status checks below read settled rows.
    other->rollback();
    EXPECT_EQ(dialogs.texts().last(), core::kLockMessage);
    EXPECT_EQ(value(QStringLiteral("SELECT STATUS FROM PB_HARM_WERSJE WHERE ID_HARM_WERSJE = :V"), {{QStringLiteral("V"), earlier}}).toInt(),
              hwZatwierdzona);
    EXPECT_EQ(value(QStringLiteral("SELECT STATUS FROM PB_HARM_WERSJE WHERE ID_HARM_WERSJE = :V"), {{QStringLiteral("V"), chosen}}).toInt(),
              hwRobocza);
}

TEST_F(HarmonogramyDb, LevelLockedElsewhereKeepsItsStatus)
{
    level(QStringLiteral("W"), QStringLiteral(";DZIAL"), hkNiezatwierdzona);
    TdtmHarmonogramy& m = open();
    ASSERT_TRUE(m.qryHarmKlasB.Locate(QStringLiteral("PRZEPLYW"), QStringLiteral("W")));
    auto other = db.connect();
    // Setting the column to itself changes no value but still holds the row until the rollback.
    other->execute(QStringLiteral("UPDATE PB_HARM_KLAS_B SET KLAS_B = KLAS_B WHERE ROKB = '2010' AND PRZEPLYW = 'W'"));
    m.ApproveKlasB();
    other->rollback();
    // The question comes before the lock is met, so the user confirms first and then learns that
    // the row is busy.
    EXPECT_EQ(texts(dialogs), (QStringList{AskApproveKlasB(QStringLiteral("Dział"), QStringLiteral("wydatki")), core::kLockMessage}));
    EXPECT_EQ(value(QStringLiteral("SELECT STATUS FROM PB_HARM_KLAS_B WHERE ROKB = '2010' AND PRZEPLYW = 'W'")).toInt(), hkNiezatwierdzona);
    // The dataset is checked as well as the table: a status set in memory before the failed write
    // must not stay on the screen.
    EXPECT_EQ(m.qryHarmKlasB.FieldByName("STATUS").AsInteger(), hkNiezatwierdzona);
}

TEST_F(HarmonogramyDb, LevelCommandsAndBoxes)
{
    TdtmHarmonogramy& m = open();
    TKlasBParts shown{};
    // The callback stands in for the window's check boxes: the module passes it the parts to show,
    // and the test keeps the last set.
    m.RegisterKlasBBoxes([&](const TKlasBParts& p) { shown = p; });
    ASSERT_TRUE(m.qryHarmKlasB.Locate(QStringLiteral("PRZEPLYW"), QStringLiteral("D")));
    m.KlasBBoxClicked(kbRozdzial, true);
    m.KlasBBoxClicked(kbParagraf, true);
    // Two clicks give four tokens. The chapter brings the section with it, though that box was
    // never clicked, and the paragraph box stands for both PAR and PAR4.
    EXPECT_EQ(value(QStringLiteral("SELECT KLAS_B FROM PB_HARM_KLAS_B WHERE ROKB = '2010' AND PRZEPLYW = 'D'")).toString(),
              QStringLiteral(";DZIAL;ROZDZIAL;PAR;PAR4"));
    EXPECT_TRUE(shown[kbDzial] && shown[kbRozdzial] && shown[kbParagraf]);
    m.ApproveKlasB();
    EXPECT_EQ(value(QStringLiteral("SELECT STATUS FROM PB_HARM_KLAS_B WHERE ROKB = '2010' AND PRZEPLYW = 'D'")).toInt(), hkZatwierdzona);
    EXPECT_EQ(dialogs.texts().last(), QStringLiteral("Czy na pewno chcesz zatwierdzić szczegółowość: Dział, Rozdział, Paragraf w harmonogramach"
                                                     " dla: dochody?\r\n\r\nTa operacja jest nieodwracalna!"));
    // An approved level only shows its boxes again.
    m.KlasBBoxClicked(kbDzial, false);
    // The box was clicked off, yet the callback reports it as ticked again: the module pushes the
    // stored level back so that the screen does not differ from the table.
    EXPECT_TRUE(shown[kbDzial]);
    EXPECT_EQ(value(QStringLiteral("SELECT KLAS_B FROM PB_HARM_KLAS_B WHERE ROKB = '2010' AND PRZEPLYW = 'D'")).toString(),
              QStringLiteral(";DZIAL;ROZDZIAL;PAR;PAR4"));
    // "Odtwierdź" needs the service functions.
    m.UnapproveKlasB();
    EXPECT_EQ(value(QStringLiteral("SELECT STATUS FROM PB_HARM_KLAS_B WHERE ROKB = '2010' AND PRZEPLYW = 'D'")).toInt(), hkZatwierdzona);
    // The flag is set before the second module is created, so the test holds whether the module
    // asks for it at Create() or at the command. The new module has its own cursor and must be
    // placed on the income row again.
    serviceFunctions = true;
    TdtmHarmonogramy service(context());
    service.Create();
    ASSERT_TRUE(service.qryHarmKlasB.Locate(QStringLiteral("PRZEPLYW"), QStringLiteral("D")));
    service.UnapproveKlasB();
    EXPECT_EQ(value(QStringLiteral("SELECT STATUS FROM PB_HARM_KLAS_B WHERE ROKB = '2010' AND PRZEPLYW = 'D'")).toInt(), hkNiezatwierdzona);
    // "Brak" empties the level.
    service.SetKlasBNone();
    // Emptying takes the level to its own status, neither approved nor unapproved, and clears the
    // tokens with it. The text check accepts both NULL and an empty string, as toString() gives
    // the same for either.
    EXPECT_EQ(value(QStringLiteral("SELECT STATUS FROM PB_HARM_KLAS_B WHERE ROKB = '2010' AND PRZEPLYW = 'D'")).toInt(), hkBrak);
    EXPECT_EQ(value(QStringLiteral("SELECT KLAS_B FROM PB_HARM_KLAS_B WHERE ROKB = '2010' AND PRZEPLYW = 'D'")).toString(), QString());
    EXPECT_EQ(dialogs.texts().last(), AskKlasBNone(QStringLiteral("dochody")));
}

TEST_F(HarmonogramyDb, UnknownTokenCountsAsNotApproved)
{
    // All flows start without schedules and W is then given its own level, which leaves W as the
    // one level under test.
    for (const QString& f : THarmFlows) level(f, QString(), hkBrak);
    level(QStringLiteral("W"), QStringLiteral(";DZIAL;KONTO"), hkZatwierdzona);
    scheduleWithVersion();
    TdtmHarmonogramy& m = open();
    locateUnit(m);
    EXPECT_TRUE(m.HasUnapprovedKlasB());
    ASSERT_TRUE(m.qryHarmKlasB.Locate(QStringLiteral("PRZEPLYW"), QStringLiteral("W")));
    EXPECT_EQ(m.qryHarmKlasB.FieldByName("C_KLAS_B").AsString(), QStringLiteral("Nieznany element szczegółowości: KONTO"));
    // The table says approved, but the shown status is computed: a token the module does not know
    // overrides the stored value.
    EXPECT_EQ(m.qryHarmKlasB.FieldByName("C_STATUS").AsString(), QStringLiteral("niezatwierdzona"));
    m.SetPrzeplyw(QStringLiteral("W"));
    // With an unreadable level there is no telling how to group the plan, so both datasets stay
    // closed and no positions are merged.
    EXPECT_FALSE(m.qryPlan.Active());
    EXPECT_FALSE(m.qryHarmPos.Active());
    m.ApproveKlasB();
    EXPECT_EQ(dialogs.texts().last(), QStringLiteral("Nieznany element szczegółowości: KONTO"));
}

// Of six plan rows two become positions. The two rows of 600/60016/430 add up to 100 + 20 = 120,
// the zero and the negative row give none, 801 already has a position and is not doubled, and the
// income row belongs to another flow.
TEST_F(HarmonogramyDb, PlanRowsBecomePositionsOnceAndOnlyAboveZero)
{
    level(QStringLiteral("W"), QStringLiteral(";DZIAL;ROZDZIAL;PAR;PAR4"), hkZatwierdzona);
    planRow(QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("430"), 100);
    planRow(QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("430"), 20);  // summed with the row above
    planRow(QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("421"), 0);
    planRow(QStringLiteral("700"), QStringLiteral("70005"), QStringLiteral("430"), -5);
    planRow(QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("401"), 50);
    planRow(QStringLiteral("756"), QStringLiteral("75601"), QStringLiteral("001"), 70, 0, QStringLiteral("D"));  // other flow
    const int v = scheduleWithVersion();
    AddHarmPos(seed(), {v, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("401"), QStringLiteral("0")});
    TdtmHarmonogramy& m = open();
    locateUnit(m);
    m.SetPrzeplyw(QStringLiteral("W"));
    ASSERT_TRUE(m.qryPlan.Active());
    EXPECT_EQ(positions(m), (QStringList{QStringLiteral("600/60016/430/0/0=120.00"), QStringLiteral("801/80101/401/0/0=50.00")}));
    m.qryHarmPos.First();
    // A position made from the plan has empty months, so the difference is the whole plan with a
    // minus sign: 0 - 120 = -120.
    EXPECT_EQ(m.qryHarmPos.FieldByName("C_DIF").AsDecimal(), Decimal::fromInt(-120, 4));
    // Shown again: nothing new.
    m.SetPrzeplyw(QStringLiteral("W"));
    EXPECT_EQ(count(QStringLiteral("PB_HARM_POS")), 2);
    // Comparing with 0 would not match NULL, so this also proves that unused key parts and months
    // are stored as zeros.
    EXPECT_EQ(count(QStringLiteral("PB_HARM_POS WHERE ID_GR_PAR = 0 AND ID_ZF = 0 AND M12 = 0")), 2);
}

// Showing a flow writes missing positions, so it must check both the operator's right to the unit
// and the version's status. Each half of the test removes one of the two, and the end restores
// both.
TEST_F(HarmonogramyDb, ViewingWithoutTheRightToEditChangesNothing)
{
    level(QStringLiteral("W"), QStringLiteral(";DZIAL"), hkZatwierdzona);
    planRow(QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("430"), 100);
    const int approved = scheduleWithVersion(QDate(2010, 3, 1), hwZatwierdzona);
    scheduleWithVersion(QDate(2010, 3, 5), hwRobocza);
    {
        // A nonzero unitLevel replaces the seeded rights in the context. The version chosen below
        // is a working one, so only the missing right can stop the merge.
        unitLevel = core::rlRead;
        TdtmHarmonogramy& m = open();
        locateUnit(m);
        ASSERT_TRUE(m.qryHarm.Locate(QStringLiteral("DATA_H"), QDate(2010, 3, 5)));
        m.SetPrzeplyw(QStringLiteral("W"));
        EXPECT_TRUE(m.qryPlan.Active());
        EXPECT_EQ(count(QStringLiteral("PB_HARM_POS")), 0);
    }
    unitLevel = 0;
    // The module is built directly instead of through open(), because the connection from the
    // first half is still there.
    TdtmHarmonogramy m(context());
    m.Create();
    locateUnit(m);
    ASSERT_TRUE(m.qryHarm.Locate(QStringLiteral("DATA_H"), QDate(2010, 3, 1)));
    ASSERT_EQ(m.qryHarmVer.FieldByName("ID_HARM_WERSJE").AsInteger(), approved);
    m.SetPrzeplyw(QStringLiteral("W"));
    EXPECT_EQ(count(QStringLiteral("PB_HARM_POS")), 0);
    ASSERT_TRUE(m.qryHarm.Locate(QStringLiteral("DATA_H"), QDate(2010, 3, 5)));
    m.SetPrzeplyw(QStringLiteral("W"));
    // The same plan now gives a position, which proves that the zero counts above came from the
    // checks and not from an empty plan.
    EXPECT_EQ(count(QStringLiteral("PB_HARM_POS")), 1);
}

// Paragraphs are left out of the key, so chapter 60016 gets one position of 100 + 30 = 130 and
// 60014 keeps its 5; the paragraph place in the lines is empty.
TEST_F(HarmonogramyDb, SectionAndChapterLevelGroupsThePlan)
{
    level(QStringLiteral("W"), QStringLiteral(";DZIAL;ROZDZIAL"), hkZatwierdzona);
    planRow(QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("430"), 100);
    planRow(QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("421"), 30);
    planRow(QStringLiteral("600"), QStringLiteral("60014"), QStringLiteral("421"), 5);
    scheduleWithVersion();
    TdtmHarmonogramy& m = open();
    locateUnit(m);
    m.SetPrzeplyw(QStringLiteral("W"));
    EXPECT_EQ(positions(m), (QStringList{QStringLiteral("600/60014//0/0=5.00"), QStringLiteral("600/60016//0/0=130.00")}));
}

TEST_F(HarmonogramyDb, TaskAndSourceLevelReadsThePlanPerSource)
{
    level(QStringLiteral("W"), QStringLiteral(";ID_ZADANIA;ID_ZF"), hkZatwierdzona);
    const int task = AddTask(seed(), {seeded.unitAll, QStringLiteral("Z1"), QStringLiteral("Drogi")});
    const int zf1 = AddFinancingSource(seed(), QStringLiteral("ZF1"));
    const int zf2 = AddFinancingSource(seed(), QStringLiteral("ZF2"));
    const int idd = planRow(QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("605"), 100, task);
    // The plan position of 100 is split between two sources, 60 and 40. A level with the source in
    // it must yield two positions with these amounts, not one of 100 or two of 100 each.
    AddPositionSource(seed(), {idd, task, zf1, 60, kRokb});
    AddPositionSource(seed(), {idd, task, zf2, 40, kRokb});
    scheduleWithVersion();
    TdtmHarmonogramy& m = open();
    locateUnit(m);
    m.SetPrzeplyw(QStringLiteral("W"));
    // Sources are not part of the plain plan rows, so such a level has to read the plan through a
    // different routine.
    EXPECT_TRUE(m.qryPlan.Sql().contains(QStringLiteral("GET_PLAN_ZF_NA_DZIEN")));
    const QString t = QString::number(task);
    EXPECT_EQ(positions(m), (QStringList{QStringLiteral("///%1/%2=60.00").arg(t).arg(zf1), QStringLiteral("///%1/%2=40.00").arg(t).arg(zf2)}));
    // The cursor is wherever positions() left it, which does no harm here, as both rows belong to
    // the same task.
    EXPECT_EQ(m.qryHarmPos.FieldByName("LU_ZADANIA").AsString().trimmed(), QStringLiteral("Z1"));
}

// A task with two history versions and a proposal: each position of the schedule shows once, under
// the code of the task's current version, and the flow's months add up to the stored ones.
TEST_F(HarmonogramyDb, APositionOfATaskWithSeveralVersionsShowsOnce)
{
    level(QStringLiteral("W"), QStringLiteral(";ID_ZADANIA"), hkZatwierdzona);
    // On the test's day, 15.03.2010, the first version has ended and the second is valid; the
    // third is only a proposal starting in June. The plan row points at the first one's id, so a
    // join that does not pick a single version would repeat the position.
    const int task = AddTask(seed(), {seeded.unitAll, QStringLiteral("Z1"), QStringLiteral("Drogi"), 1, 0, QDate(2001, 1, 1), QDate(2009, 12, 31)});
    AddTask(seed(), {seeded.unitAll, QStringLiteral("Z1N"), QStringLiteral("Drogi gminne"), 2, task, QDate(2010, 1, 1), QDate(2080, 12, 31)});
    AddTask(seed(), {seeded.unitAll, QStringLiteral("Z1P"), QStringLiteral("Propozycja"), 3, task, QDate(2010, 6, 1), QDate(2080, 12, 31), -1});
    planRow(QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("605"), 100, task);
    scheduleWithVersion();
    TdtmHarmonogramy& m = open();
    locateUnit(m);
    m.SetPrzeplyw(QStringLiteral("W"));
    // The dataset is compared with the stored rows of the same version and flow, so a row
    // multiplied by the join shows up as a difference.
    EXPECT_EQ(m.qryHarmPos.RecordCount(),
              committed(QStringLiteral("SELECT COUNT(*) FROM PB_HARM_POS WHERE PRZEPLYW = 'W' AND ID_HARM_WERSJE = :V"),
                        {{QStringLiteral("V"), m.qryHarmPos.FieldByName("ID_HARM_WERSJE").AsInteger()}})
                  .toInt());
    EXPECT_EQ(m.qryHarmPos.FieldByName("LU_ZADANIA").AsString().trimmed(), QStringLiteral("Z1N"));
}

TEST_F(HarmonogramyDb, PlanStatementRunsForEveryAllowedLevelAndBothKinds)
{
    start();
    int runs = 0;
    // Every combination of level parts is one number, with bit i standing for part i; a mask of 5
    // means parts 0 and 2. Combinations the module does not allow are skipped.
    for (int mask = 0; mask < (1 << kKlasBPartCount); ++mask) {
        TKlasBParts p{};
        for (int i = 0; i < kKlasBPartCount; ++i) p[size_t(i)] = (mask >> i) & 1;
        if (!KlasBAllowed(p)) continue;
        for (bool forResolution : {false, true}) {
            const TPlanStatement st = BuildPlanStatement(p, forResolution);
            db::Statement s(dm->DB, st.sql);
            QVariantMap params{{QStringLiteral("PRZEPLYW"), QStringLiteral("W")}, {QStringLiteral("ID_JB"), seeded.unitAll}};
            // The two kinds take different parameters: the resolution's id, or the year and a day.
            // The comma keeps both inserts under the else without braces.
            if (forResolution) params.insert(QStringLiteral("ID_UCHWALY"), adopted);
            else params.insert(QStringLiteral("ROKB"), kRokb), params.insert(QStringLiteral("NA_DZIEN"), QDate(2010, 12, 31));
            s.bindAll(params);
            ASSERT_NO_THROW(s.execute()) << st.sql.toStdString();
            // The rows are fetched and dropped, since an error in a statement may appear only
            // while its rows are read.
            while (s.next()) {
            }
            ++runs;
        }
    }
    // 81 allowed combinations times two kinds. The fixed total fails the test if the set of
    // allowed levels changes, or if the loop skips everything and so checks nothing.
    EXPECT_EQ(runs, 162);
}

// The source is the newest approved version across all the unit's schedules, not only the current
// one. The February version holds 1 and the March one 2 and 3, so a sum of 5 can only come from
// March.
TEST_F(HarmonogramyDb, NowaWersjaCopiesTheNewestApprovedVersion)
{
    const int h1 = AddHarmonogram(seed(), {kRokb, seeded.unitAll, QDate(2010, 2, 1)});
    const int old = AddHarmWersja(seed(), {h1, 1, hwZatwierdzona});
    AddHarmPos(seed(), {old, QStringLiteral("W"), QStringLiteral("600"), {}, {}, {}, 0, 0, 1});
    const int h2 = AddHarmonogram(seed(), {kRokb, seeded.unitAll, QDate(2010, 3, 1)});
    const int newest = AddHarmWersja(seed(), {h2, 1, hwZatwierdzona});
    AddHarmPos(seed(), {newest, QStringLiteral("W"), QStringLiteral("700"), {}, {}, {}, 0, 0, 2});
    AddHarmPos(seed(), {newest, QStringLiteral("D"), QStringLiteral("756"), {}, {}, {}, 0, 0, 3});
    AddHarmonogram(seed(), {kRokb, seeded.unitAll, QDate(2010, 4, 1)});
    TdtmHarmonogramy& m = open();
    locateUnit(m);
    ASSERT_TRUE(m.qryHarm.Locate(QStringLiteral("DATA_H"), QDate(2010, 4, 1)));
    m.NowaWersja(0);
    const int id = m.qryHarmVer.FieldByName("ID_HARM_WERSJE").AsInteger();
    // Numbers run within one schedule: the April schedule had no versions, so its first is 1
    // although the copied version belongs to another schedule.
    EXPECT_EQ(m.qryHarmVer.FieldByName("WERSJA").AsInteger(), 1);
    EXPECT_EQ(count(QStringLiteral("PB_HARM_POS WHERE ID_HARM_WERSJE = :V"), {{QStringLiteral("V"), id}}), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT SUM(M1) FROM PB_HARM_POS WHERE ID_HARM_WERSJE = :V"), {{QStringLiteral("V"), id}}).toDouble(), 5.0);
    // "Zrób kopię wersji" copies the current one.
    m.KopiaWersji(0);
    // This copy is taken from the version made just above, which the module still stands on; it
    // therefore gets number 2 and the same two rows.
    const int copy = m.qryHarmVer.FieldByName("ID_HARM_WERSJE").AsInteger();
    EXPECT_EQ(m.qryHarmVer.FieldByName("WERSJA").AsInteger(), 2);
    EXPECT_EQ(count(QStringLiteral("PB_HARM_POS WHERE ID_HARM_WERSJE = :V"), {{QStringLiteral("V"), copy}}), 2);
}

TEST_F(HarmonogramyDb, NowaWersjaWithoutApprovedVersionIsEmpty)
{
    AddHarmonogram(seed(), {kRokb, seeded.unitAll, QDate(2010, 4, 1)});
    TdtmHarmonogramy& m = open();
    locateUnit(m);
    m.NowaWersja(0);
    EXPECT_EQ(texts(dialogs), QStringList{kAskNowaWersja});
    // Having nothing to copy is not an error: after the question the version is still created,
    // only without positions.
    EXPECT_EQ(count(QStringLiteral("PB_HARM_WERSJE")), 1);
    EXPECT_EQ(count(QStringLiteral("PB_HARM_POS")), 0);
}

TEST_F(HarmonogramyDb, NowaWersjaWhoseCopyFailsLeavesNoVersion)
{
    const int h1 = AddHarmonogram(seed(), {kRokb, seeded.unitAll, QDate(2010, 2, 1)});
    const int approved = AddHarmWersja(seed(), {h1, 1, hwZatwierdzona});
    // This row is in the table before the constraint is added. Its copy carries the same -999 into
    // a new row, which the constraint then refuses.
    AddHarmPos(seed(), {approved, QStringLiteral("W"), QStringLiteral("600"), {}, {}, {}, 0, 0, -999});
    // A rule the copy breaks (existing rows are not checked).
    seed().execute(QStringLiteral("ALTER TABLE PB_HARM_POS ADD CONSTRAINT CHK_HARM_POS_TEST CHECK (M1 <> -999)"));
    // The constraint has to be committed before the module's own connection can meet it.
    seed().commit();
    TdtmHarmonogramy& m = open();
    locateUnit(m);
    ASSERT_TRUE(m.qryHarm.Locate(QStringLiteral("ID_HARMONOGRAMY"), h1));
    m.NowaWersja(0);
    ASSERT_EQ(dialogs.texts().size(), 2);
    EXPECT_TRUE(dialogs.texts()[1].startsWith(kNewVersionFailed));
    // The version row is written before its positions, so a failed copy must undo it too; only the
    // approved version may remain, in the table and in the dataset.
    EXPECT_EQ(count(QStringLiteral("PB_HARM_WERSJE")), 1);
    EXPECT_EQ(m.qryHarmVer.RecordCount(), 1);
}

TEST_F(HarmonogramyDb, CopyVersionIsOneStatementOfAllFlows)
{
    const int src = scheduleWithVersion();
    // One income row and two spending rows of 1.5 each, so a copy limited to one flow would miss
    // both the count of 3 and the sum of 4.5.
    for (int i = 0; i < 3; ++i) AddHarmPos(seed(), {src, i ? QStringLiteral("W") : QStringLiteral("D"), QString::number(600 + i), {}, {}, {}, 0, 0, 1.5});
    const int h2 = AddHarmonogram(seed(), {kRokb, seeded.unitAll, QDate(2010, 5, 1)});
    const int dst = AddHarmWersja(seed(), {h2, 1, hwRobocza});
    TdtmHarmonogramy& m = open();
    // The unit is not located first: the copy goes by the two ids it is given and does not depend
    // on where the module stands.
    m.CopyVersion(src, dst);
    EXPECT_EQ(count(QStringLiteral("PB_HARM_POS WHERE ID_HARM_WERSJE = :V"), {{QStringLiteral("V"), dst}}), 3);
    EXPECT_EQ(value(QStringLiteral("SELECT SUM(M1) FROM PB_HARM_POS WHERE ID_HARM_WERSJE = :V"), {{QStringLiteral("V"), dst}}).toDouble(), 4.5);
}

TEST_F(HarmonogramyDb, ResolutionPageOfAYearWithoutAdoptedResolution)
{
    TdtmHarmonogramy& m = open(QStringLiteral("2011"));
    EXPECT_TRUE(m.qryUchwaly.IsEmpty());
    // Page 1 works on resolutions and has none in this year, so its button is off, while page 0
    // needs only a day and stays usable.
    EXPECT_FALSE(m.EditState(1).naTenDzienEnabled);
    EXPECT_TRUE(m.EditState(0).naTenDzienEnabled);
    // The command is called although its button is disabled; it must do nothing by itself, without
    // even a message, and not rely on the window to hold it back.
    m.HarmonogramNaTenDzien(1, QDate(2011, 3, 1));
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_EQ(count(QStringLiteral("PB_HARMONOGRAMY")), 0);
}

TEST_F(HarmonogramyDb, ResolutionFilterAndResolutionSchedule)
{
    AddHarmonogram(seed(), {kRokb, seeded.unitAll, QDate(2010, 3, 1)});
    TdtmHarmonogramy& m = open();
    locateUnit(m);
    EXPECT_EQ(m.qryUchwaly.FieldByName("C_TYP").AsString(), QStringLiteral("Plan - uchwała budżetowa"));
    m.SetHarmKindFilter(1);
    EXPECT_TRUE(m.qryHarm.IsEmpty());
    // The day is left empty on purpose: a resolution schedule takes its date from the resolution,
    // here 01.02.2010.
    m.HarmonogramNaTenDzien(1, {});
    ASSERT_EQ(m.qryHarm.RecordCount(), 1);
    EXPECT_EQ(m.qryHarm.FieldByName("DATA_H").AsDate(), QDate(2010, 2, 1));
    EXPECT_EQ(m.qryHarm.FieldByName("LU_UCHWALY").AsString().trimmed(), QStringLiteral("5/2010"));
    m.SetHarmKindFilter(0);
    // Kind 0 does not filter by kind, so the schedule of the day and that of the resolution both
    // show.
    EXPECT_EQ(m.qryHarm.RecordCount(), 2);
}

// A failed read of the highest number must not look like a schedule without versions, which would
// start at 1. The command reports the failure and returns 0.
TEST_F(HarmonogramyDb, AFailedVersionNumberReadIsReportedNotTakenForOne)
{
    AddHarmonogram(seed(), {kRokb, seeded.unitAll, QDate(2010, 4, 1)});
    TdtmHarmonogramy& m = open();
    locateUnit(m);
    ASSERT_FALSE(m.qryHarm.IsEmpty());
    dm->DB.close();  // every statement fails from here on
    EXPECT_EQ(m.NewVersion(0), 0);
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].startsWith(kNewVersionFailed + kVersionNumberFailed)) << dialogs.texts()[0].toStdString();
    // The count does not go through the closed connection, so it can still confirm that no version
    // was written.
    EXPECT_EQ(count(QStringLiteral("PB_HARM_WERSJE")), 0);
}

// Two desks on one schedule version, on the embedded engine and through the test run's server:
// this one edits a position of a working version while the other approves or archives the
// version. The post (or a delete) reads the version again under lock and is refused with its
// message, nothing written and the row left in edit with what was typed; a change the other desk
// has not committed holds the version (the lock message).
class HarmonogramyDesks : public HarmonogramyDb, public ::testing::WithParamInterface<DeskLink> {
protected:
    void SetUp() override
    {
        // The check sits in SetUp so that the server run is skipped before the test body touches
        // data; a machine without the server reports a skip and not a failure.
        if (GetParam() == DeskLink::Server && !throughServer()) GTEST_SKIP() << kNoServer;
    }
};

INSTANTIATE_TEST_SUITE_P(Desks, HarmonogramyDesks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return DeskLinkName(info.param); });

TEST_P(HarmonogramyDesks, APositionWrittenIntoAVersionTheOtherDeskClosedIsRefused)
{
    level(QStringLiteral("W"), QStringLiteral(";DZIAL;ROZDZIAL;PAR;PAR4"), hkZatwierdzona);
    const int v = scheduleWithVersion();
    // No plan rows are seeded here, so this is the only position and its months are all zero; the
    // checks below rely on M1 = 0 to recognise it as unchanged.
    AddHarmPos(seed(), {v, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("401"), QStringLiteral("0")});
    TdtmHarmonogramy& m = open();
    locateUnit(m);
    m.SetPrzeplyw(QStringLiteral("W"));
    ASSERT_EQ(m.qryHarmVer.FieldByName("ID_HARM_WERSJE").AsInteger(), v);
    const struct {
        const char* name;
        int status;
        bool commits;
        bool remove;  // a delete instead of an edit
        QString refusal;
    } cases[] = {
        {"approved", hwZatwierdzona, true, false, kVersionClosedForSave},
        {"archived", hwArchiwalna, true, false, kVersionClosedForSave},
        {"approved, then a delete", hwZatwierdzona, true, true, kVersionClosedForSave},
        {"an approval not committed yet", hwZatwierdzona, false, false, core::kLockMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data::DataSet& p = m.qryHarmPos;
        ASSERT_FALSE(p.IsEmpty());
        p.First();
        // The edit starts while the version is still a working one, so it is allowed; only the
        // check made at the post can notice what the other desk does next.
        if (!c.remove) {
            ASSERT_TRUE(ui::runDataAction([&] { p.Edit(); }));
            p.FieldByName("M1").SetValue(5);
        }
        auto other = desk();
        other->execute(QStringLiteral("UPDATE PB_HARM_WERSJE SET STATUS = :S WHERE ID_HARM_WERSJE = :V"), {{"S", c.status}, {"V", v}});
        // A case that does not commit keeps the row locked through the post, which then cannot
        // read the version and gets the lock message in place of the refusal.
        if (c.commits) other->commit();
        dialogs.clear();
        EXPECT_FALSE(c.remove ? DeleteRow(p) : PostRow(p));
        other->rollback();
        EXPECT_EQ(texts(dialogs), QStringList{c.refusal});
        // One check covers both kinds of case: the typed 5 was not written, and the row was not
        // deleted.
        EXPECT_EQ(count(QStringLiteral("PB_HARM_POS WHERE ID_HARM_WERSJE = :V AND M1 = 0"), {{"V", v}}), 1);
        if (!c.remove) {
            // A refused post must not lose the user's work, so the row stays in edit with the 5 in
            // it. Cancel() then drops it, so that the next case starts from a row that is not
            // being edited.
            EXPECT_EQ(p.State(), data::DataSetState::Edit);
            EXPECT_EQ(p.FieldByName("M1").AsInteger(), 5);
            p.Cancel();
        }
        // The version is a working one again for the next case.
        other->execute(QStringLiteral("UPDATE PB_HARM_WERSJE SET STATUS = 1 WHERE ID_HARM_WERSJE = :V"), {{"V", v}});
        other->commit();
        other->close();
    }
}
