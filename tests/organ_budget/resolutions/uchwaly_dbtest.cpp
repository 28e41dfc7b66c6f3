// The resolutions window's work on a real database: the allowed types and the order of new
// resolutions, storing a budget resolution with its organ version, deletion, adoption in both
// modes with its locks, and the shipped template.

#include "organ_budget/OrganFixture.h"

#include "core/mainwindow/dmMain.h"
#include "organ_budget/resolutions/HarmStat.h"
#include "organ_budget/resolutions/UchwalyService.h"
#include "platform/report/Report.h"
#include "support/PdfText.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::organ_budget;
using ui::Button;

namespace {

// Shared by most resolutions here, so their order within one date depends on KOLEJ_U alone. It is
// later than the 2010 dates of the seeded projects and corrections.
const QDate kDay(2011, 3, 5);

}  // namespace

// Base of the resolution tests. The service is built on first use from *dm, so start() has to come
// first, and svc has to be released before dm is replaced.
class Uchwaly : public OrganFixture {
protected:
    // The service of a mode over the main module, both rights held.
    TUchwalyService& service(int mode = umBudget)
    {
        // The service is kept while the mode stays the same. Asking for the other mode destroys
        // it, which invalidates references taken earlier and puts both rights back to true, so a
        // test that overrides IsAdopter keeps its override just until the mode changes.
        if (!svc || svc->Mode() != mode) {
            svc = std::make_unique<TUchwalyService>(*dm, mode);
            svc->IsEditor = [] { return true; };
            svc->IsAdopter = [] { return true; };
        }
        return *svc;
    }
    data::QueryDataSet& list(int mode = umBudget) { return mode == umForecast ? dm->qryUchwalyWPF : dm->qryUchwaly; }
    // Makes the resolution the current row, which Adopt() and Delete() work on. ASSERT_TRUE needs
    // a void function, and its failure leaves this helper, not the calling test.
    void currentIn(int mode, int id)
    {
        if (!list(mode).Active()) list(mode).Open();
        // Reloads the list before the search, so that rows added or changed by direct SQL since it
        // was opened are found with their present values.
        data::RefreshDataSet(list(mode));
        ASSERT_TRUE(list(mode).Locate(QStringLiteral("ID_UCHWALY"), id));
    }
    QVariant value(const QString& sql, const QVariantMap& params = {})
    {
        const QVariant v = dm->DB.scalar(sql, params);
        // Ends the transaction of the read, so the next call starts a new one and sees what
        // another connection has committed in between.
        dm->DB.commit();
        return v;
    }
    int status(const char* table, const char* key, int id)
    {
        // Table and key names can't be bound as parameters, so they are put into the text and just
        // the id is bound. A null STATUS converts to 0, the same number as the final state of a
        // version or plan.
        return value(QStringLiteral("SELECT STATUS FROM %1 WHERE %2 = :ID").arg(QLatin1String(table), QLatin1String(key)),
                     {{QStringLiteral("ID"), id}})
            .toInt();
    }
    int kolej(int id)
    {
        return value(QStringLiteral("SELECT KOLEJ_U FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID"), {{QStringLiteral("ID"), id}}).toInt();
    }
    int count(const QString& sql, int id) { return value(sql, {{QStringLiteral("ID"), id}}).toInt(); }
    int forecastResolution(int podtyp, int status, const QDate& day = kDay)
    {
        // Subtypes 0 and 8 are stored as PW, the others as KW: forecastResolution(8, 1) gives an
        // open PW numbered "W/8". Place 100 is the first place of open resolutions.
        return AddResolution(seed(), {QStringLiteral("2011"), status, podtyp == 0 || podtyp == 8 ? QStringLiteral("PW") : QStringLiteral("KW"),
                                      podtyp, day, 100, QStringLiteral("W/%1").arg(podtyp)},
                             QStringLiteral("PB_UCHWALY_N"));
    }
    // Adopts the current resolution answering the dialogs in order.
    bool adopt(std::initializer_list<Button> answers, int mode = umBudget)
    {
        // Forgets earlier dialogs, so the indexes into dialogs.texts() count from this adoption.
        // The answers are used in the order of the questions; an empty list suits calls that
        // should be refused at once or ask nothing.
        dialogs.clear();
        for (Button b : answers) dialogs.answer(b);
        return service(mode).Adopt();
    }

    std::unique_ptr<TUchwalyService> svc;
};

TEST_F(Uchwaly, AllowedTypesInBothModes)
{
    start();
    // With no resolutions in the year, a project, subtype 8, is the sole choice in either mode.
    EXPECT_EQ(service(umBudget).Allowed().types, std::vector<int>{8});
    EXPECT_EQ(service(umForecast).Allowed().label, QStringLiteral("PW - Projekt WPF"));
    // The service works on dm, so it goes first. A new start() then loads the rows seeded in
    // between.
    svc.reset();
    dm.reset();

    // An adopted project opens the way to subtypes 0 and 1. The correction of subtype 1 is left
    // open on purpose, to block the budget resolution below.
    resolution(QStringLiteral("PB"), 9, QDate(2010, 11, 15), 1, 8);
    const int autopoprawka = resolution(QStringLiteral("KP"), 1, QDate(2010, 12, 1), 100, 1);
    forecastResolution(8, 1);
    start();
    TAllowedTypes a = service(umBudget).Allowed();
    EXPECT_EQ(a.types, (std::vector<int>{0, 1}));
    EXPECT_EQ(a.defaultType, 1);
    EXPECT_EQ(service(umForecast).Allowed().label, QStringLiteral("KW - Korekta WPF"));
    EXPECT_EQ(service(umForecast).Allowed().types, (std::vector<int>{0, 1}));

    // The budget resolution waits for the open correction.
    EXPECT_EQ(service(umBudget).Save({kDay, kDay, QStringLiteral("I/1/2011"), 0}), 0);
    EXPECT_EQ(dialogs.texts().last(), kUnfinishedResolutions);
    // The helper binds one id, so the condition ID_UCHWALY > 0 merely gives the parameter a place
    // and lets the seeded ids through.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_UCHWALY_N WHERE PODTYP = 0 AND ROKB = '2011' AND ID_UCHWALY > :ID"), 0), 0);

    dm->DB.execute(QStringLiteral("UPDATE PB_UCHWALY_N SET STATUS = 9 WHERE ID_UCHWALY = :ID"), {{QStringLiteral("ID"), autopoprawka}});
    dm->DB.commit();
    ASSERT_GT(service(umBudget).Save({kDay, kDay, QStringLiteral("I/1/2011"), 0}), 0);
    // Storing the budget resolution is enough to move the choice on to subtypes 2 and 3; it has
    // not been adopted at this point.
    a = service(umBudget).Allowed();
    EXPECT_EQ(a.types, (std::vector<int>{2, 3}));
    EXPECT_EQ(a.defaultType, 3);
    // The forecast list is counted on its own.
    EXPECT_EQ(service(umForecast).Allowed().types, (std::vector<int>{0, 1}));
}

// Open resolutions of a date take places from 100 and adopted ones from 1. Here the second
// resolution is adopted first and moves from 101 to 1, then the first moves from 100 to 2: the
// final place follows the order of adoption, not of entry.
TEST_F(Uchwaly, OrderOfOpenAndAdoptedResolutionsOfOneDate)
{
    start();
    TUchwalyService& s = service();
    const int first = s.Save({kDay, kDay, QStringLiteral("1"), 8});
    const int second = s.Save({kDay, kDay, QStringLiteral("2"), 8});
    ASSERT_GT(first, 0);
    EXPECT_EQ(kolej(first), 100);
    EXPECT_EQ(kolej(second), 101);
    // After saving, the list stands on the new resolution.
    EXPECT_EQ(s.List().FieldByName("ID_UCHWALY").AsInteger(), second);
    // Status 0 marks the final organ version, without which the adoption would be refused.
    AddOrganVersion(dm->DB, first, QStringLiteral("2011"), 0);
    AddOrganVersion(dm->DB, second, QStringLiteral("2011"), 0);

    currentIn(umBudget, second);
    // Yes confirms the adoption, No leaves the schedules out.
    ASSERT_TRUE(adopt({Button::Yes, Button::No})) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(kolej(second), 1);
    EXPECT_EQ(status("PB_UCHWALY_N", "ID_UCHWALY", second), 9);
    currentIn(umBudget, first);
    ASSERT_TRUE(adopt({Button::Yes, Button::No})) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(kolej(first), 2);
    // A later date warns before it stores.
    dialogs.clear();
    dialogs.answer(Button::No);
    // The first date is one day after the second, which brings the warning. The answer No stores
    // nothing, hence the 0.
    EXPECT_EQ(s.Save({kDay, kDay.addDays(-1), QStringLiteral("3"), 2}), 0);
    EXPECT_TRUE(dialogs.texts().first().startsWith(QStringLiteral("UWAGA !!! Data uchwały jest późniejsza")));
}

TEST_F(Uchwaly, BudgetResolutionTakesTheAdoptedUnitPlans)
{
    const int project = resolution(QStringLiteral("PB"), 9, QDate(2010, 11, 15), 1, 8);
    const int correction = resolution(QStringLiteral("KP"), 9, QDate(2010, 12, 1), 1, 1);
    // Plan a is linked to both adopted organ versions, b to the correction's alone, and c is an
    // archived second version for the same unit as a. The new budget version must take a once, add
    // b and leave c out.
    const int a = plan(seeded.unitAll, project, 9);
    const int b = plan(seeded.unitMarch05, correction, 9);
    const int c = plan(seeded.unitAll, project, 10, 2);
    organ(project, 9, {a});
    organ(project, 10, {c});
    organ(correction, 9, {a, b});
    start();
    const int id = service().Save({kDay, kDay, QStringLiteral("I/1/2011"), 0});
    ASSERT_GT(id, 0) << dialogs.texts().join('|').toStdString();
    const int version = value(QStringLiteral("SELECT IDSPRAW FROM PB_BUDZET_O WHERE ID_UCHWALY = :ID"), {{QStringLiteral("ID"), id}}).toInt();
    // The version created along with the resolution is final from the start, status 0, and has
    // number 1.
    EXPECT_EQ(status("PB_BUDZET_O", "IDSPRAW", version), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT WERSJA FROM PB_BUDZET_O WHERE IDSPRAW = :ID"), {{QStringLiteral("ID"), version}}).toInt(), 1);
    // LIST joins the ids with commas in the order it receives them, so the inner query sorts them
    // first. The expected text relies on a having a lower id than b, as it is seeded earlier.
    EXPECT_EQ(value(QStringLiteral("SELECT LIST(ID_BUD_J) FROM (SELECT ID_BUD_J FROM PB_BUDZET_O_J WHERE IDSPRAW = :ID ORDER BY ID_BUD_J)"),
                    {{QStringLiteral("ID"), version}})
                  .toString(),
              QStringLiteral("%1,%2").arg(a).arg(b));
    EXPECT_EQ(value(QStringLiteral("SELECT TYPSPR FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID"), {{QStringLiteral("ID"), id}}).toString(),
              QStringLiteral("PB"));
}

TEST_F(Uchwaly, AFailedLinkLeavesNeitherResolutionNorVersion)
{
    const int project = resolution(QStringLiteral("PB"), 9, QDate(2010, 11, 15), 1, 8);
    organ(project, 9, {plan(seeded.unitAll, project, 9)});
    seed().execute(QStringLiteral("CREATE EXCEPTION E_LINK_TEST 'links refused'"));
    seed().commit();
    // Makes the insert of a plan link fail, so Save() breaks off while storing the budget version.
    // Each definition is committed, because the service works on another connection and must meet
    // the trigger.
    seed().execute(QStringLiteral("CREATE TRIGGER T_LINK_TEST FOR PB_BUDZET_O_J BEFORE INSERT AS BEGIN EXCEPTION E_LINK_TEST; END"),
                   {});
    seed().commit();
    start();
    // Counted before the call and compared afterwards, since the seeded project already has a
    // resolution and a version of its own.
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM PB_UCHWALY_N WHERE ID_UCHWALY > :ID"), 0);
    const int versions = count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_O WHERE IDSPRAW > :ID"), 0);
    EXPECT_EQ(service().Save({kDay, kDay, QStringLiteral("I/1/2011"), 0}), 0);
    EXPECT_TRUE(dialogs.texts().last().contains(QStringLiteral("links refused")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_UCHWALY_N WHERE ID_UCHWALY > :ID"), 0), before);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_O WHERE IDSPRAW > :ID"), 0), versions);
}

class UchwalyAdoption : public Uchwaly {
protected:
    // One open resolution with two organ versions: the final one (0) links a and b, the working
    // one (1) links a and c. Plan a is in both, so its state after adoption shows which version
    // wins. Schedules exist for a and c but not for b, which raises the questions about missing
    // schedules.
    void SetUp() override
    {
        kp = resolution(QStringLiteral("KP"), 1, kDay, 100, 2);
        a = plan(seeded.unitAll, kp, 0);
        b = plan(seeded.unitMarch05, kp, 0);
        c = plan(seeded.unitAll, kp, 1, 2);
        finalVersion = organ(kp, 0, {a, b});
        working = organ(kp, 1, {a, c}, {}, 2);
        harmA = AddScheduleVersion(seed(), {a, 0});
        harmC = AddScheduleVersion(seed(), {c, 1});
        // Comes after the seeding so that the module loads these rows; currentIn() needs the
        // module.
        start();
        currentIn(umBudget, kp);
    }
    int kp = 0, a = 0, b = 0, c = 0, finalVersion = 0, working = 0, harmA = 0, harmC = 0;
};

TEST_F(UchwalyAdoption, FinalVersionAndItsPlansAdoptedTheRestArchived)
{
    // This user id must turn up as the approving operator in ZATWOPER.
    dm->UserId = 7;
    ASSERT_TRUE(adopt({Button::Yes, Button::No})) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    // Belonging to the final version decides: a is adopted although the working version links it
    // too, while c, linked by the working version alone, is archived with 10.
    EXPECT_EQ(status("PB_BUDZET_J", "IDSPRAW", a), 9);
    EXPECT_EQ(status("PB_BUDZET_J", "IDSPRAW", b), 9);
    EXPECT_EQ(status("PB_BUDZET_J", "IDSPRAW", c), 10);
    EXPECT_EQ(status("PB_BUDZET_O", "IDSPRAW", finalVersion), 9);
    EXPECT_EQ(status("PB_BUDZET_O", "IDSPRAW", working), 10);
    EXPECT_EQ(status("PB_UCHWALY_N", "ID_UCHWALY", kp), 9);
    // "No" to the schedules leaves them.
    EXPECT_EQ(status("PB_HARM_J", "ID_HARM", harmA), 0);
    EXPECT_EQ(status("PB_HARM_J", "ID_HARM", harmC), 1);
    // Schedules have their own state in STATUS_H, which stays 1 while STATUS goes to 9.
    EXPECT_EQ(value(QStringLiteral("SELECT STATUS_H FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID"), {{QStringLiteral("ID"), kp}}).toInt(), 1);
    // The missing approval is set.
    EXPECT_EQ(value(QStringLiteral("SELECT DATAZATW FROM PB_BUDZET_O WHERE IDSPRAW = :ID"), {{QStringLiteral("ID"), finalVersion}}).toDate(),
              QDate::currentDate());
    EXPECT_EQ(value(QStringLiteral("SELECT ZATWOPER FROM PB_BUDZET_O WHERE IDSPRAW = :ID"), {{QStringLiteral("ID"), finalVersion}}).toInt(), 7);
    EXPECT_EQ(list().FieldByName("ID_UCHWALY").AsInteger(), kp);
    EXPECT_EQ(list().FieldByName("STATUS").AsInteger(), 9);
    // Never twice.
    EXPECT_FALSE(adopt({}));
}

TEST_F(UchwalyAdoption, AnEarlierApprovalIsKept)
{
    // Date and operator are both filled in beforehand; adoption sets them just when they are
    // missing, so neither today's date nor the current user may replace them.
    dm->DB.execute(QStringLiteral("UPDATE PB_BUDZET_O SET DATAZATW = :D, ZATWOPER = 3 WHERE IDSPRAW = :ID"),
                   {{QStringLiteral("D"), QDate(2011, 2, 1)}, {QStringLiteral("ID"), finalVersion}});
    dm->DB.commit();
    ASSERT_TRUE(adopt({Button::Yes, Button::No})) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT DATAZATW FROM PB_BUDZET_O WHERE IDSPRAW = :ID"), {{QStringLiteral("ID"), finalVersion}}).toDate(),
              QDate(2011, 2, 1));
    EXPECT_EQ(value(QStringLiteral("SELECT ZATWOPER FROM PB_BUDZET_O WHERE IDSPRAW = :ID"), {{QStringLiteral("ID"), finalVersion}}).toInt(), 3);
}

TEST_F(UchwalyAdoption, SchedulesIgnoredMissingOnesAdoptTheExistingOnes)
{
    // B has no schedule at all: both questions come, Ignore passes each.
    ASSERT_TRUE(adopt({Button::Yes, Button::Yes, Button::Ignore, Button::Ignore}))
        << dialogs.texts().join('|').toStdString();
    EXPECT_TRUE(dialogs.texts().contains(kAdoptSchedulesQuestion));
    EXPECT_TRUE(dialogs.texts()[2].startsWith(QStringLiteral("Brak harmonogramów jednostkowych dla części jednostek!!!")));
    EXPECT_TRUE(dialogs.texts()[3].startsWith(QStringLiteral("Brak wersji OSTATECZNEJ części harmonogramów jednostkowych!!!")));
    // Schedules follow their plans: the one of a goes from 0 to 9, the one of c from 1 to 10.
    EXPECT_EQ(status("PB_HARM_J", "ID_HARM", harmA), 9);
    EXPECT_EQ(status("PB_HARM_J", "ID_HARM", harmC), 10);
    EXPECT_EQ(value(QStringLiteral("SELECT STATUS_H FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID"), {{QStringLiteral("ID"), kp}}).toInt(), 9);
}

TEST_F(UchwalyAdoption, SchedulesQuestionYesShowsTheListAndStops)
{
    // The third Yes asks to see the units without schedules instead of ignoring them. That ends
    // the adoption, and the two earlier confirmations must leave no change behind.
    EXPECT_FALSE(adopt({Button::Yes, Button::Yes, Button::Yes}));
    EXPECT_EQ(dialogs.texts().last(), QStringLiteral("Funkcja niedostępna w tej wersji programu."));
    EXPECT_EQ(status("PB_UCHWALY_N", "ID_UCHWALY", kp), 1);
    EXPECT_EQ(status("PB_BUDZET_J", "IDSPRAW", a), 0);
}

// A stray Enter at a question that warns of the adoption, or at the missing-schedules question
// whose "Ignoruj" adopts, answers "Nie": nothing is adopted.
TEST_F(UchwalyAdoption, EnterAtTheAdoptionQuestionsAdoptsNothing)
{
    struct Case {
        const char* name;
        // Its size is also the index of the question that gets the Enter: 0 is the adoption
        // question, 2 the one about missing schedules.
        std::vector<Button> before;  // answered by hand before the Enter
    };
    // Both cases can share one fixture, as neither may change a row. The loop variable c hides the
    // fixture's plan of that name.
    for (const Case& c : {Case{"adoption", {}}, Case{"missing schedules", {Button::Yes, Button::Yes}}}) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        for (Button b : c.before) dialogs.answer(b);
        dialogs.pressEnter();
        EXPECT_FALSE(service().Adopt());
        // Stops the test if the expected question did not come, because the next line indexes the
        // list at that place.
        ASSERT_GT(dialogs.shown().size(), c.before.size());
        EXPECT_EQ(dialogs.shown()[c.before.size()].defaultButton, Button::No) << dialogs.texts().join('|').toStdString();
        EXPECT_EQ(status("PB_UCHWALY_N", "ID_UCHWALY", kp), 1);
        EXPECT_EQ(status("PB_BUDZET_J", "IDSPRAW", a), 0);
    }
}

TEST_F(UchwalyAdoption, APlanLockedElsewhereLeavesEveryRowAsItWas)
{
    auto other = db.connect();
    // Changes no value but locks the row of c until the rollback. Plan c belongs to the working
    // version, so the conflict arises over a plan that is to be archived, and the final version's
    // rows must be undone as well.
    other->execute(QStringLiteral("UPDATE PB_BUDZET_J SET STATUS = STATUS WHERE IDSPRAW = :ID"), {{QStringLiteral("ID"), c}});
    EXPECT_FALSE(adopt({Button::Yes, Button::Yes, Button::Ignore, Button::Ignore}));
    EXPECT_EQ(dialogs.texts().last(), db::kLockConflictMessage);
    other->rollback();
    EXPECT_EQ(status("PB_UCHWALY_N", "ID_UCHWALY", kp), 1);
    EXPECT_EQ(status("PB_BUDZET_O", "IDSPRAW", finalVersion), 0);
    EXPECT_EQ(status("PB_BUDZET_O", "IDSPRAW", working), 1);
    EXPECT_EQ(status("PB_BUDZET_J", "IDSPRAW", a), 0);
    EXPECT_EQ(status("PB_BUDZET_J", "IDSPRAW", c), 1);
    EXPECT_EQ(status("PB_HARM_J", "ID_HARM", harmA), 0);
    // The approval date belongs to the same unit of work, so it must not survive the failed
    // adoption.
    EXPECT_TRUE(value(QStringLiteral("SELECT DATAZATW FROM PB_BUDZET_O WHERE IDSPRAW = :ID"), {{QStringLiteral("ID"), finalVersion}}).isNull());
}

TEST_F(UchwalyAdoption, TwoWorkstationsNeverShareFirstPlace)
{
    // An open resolution of the same date, next in order at 101. Both desks would give place 1 if
    // they looked for a free place at the same time.
    const int sibling = AddResolution(dm->DB, {QStringLiteral("2011"), 1, QStringLiteral("KP"), 2, kDay, 101, QStringLiteral("KP/2")});
    AddOrganVersion(dm->DB, sibling, QStringLiteral("2011"), 0);
    // A separate module with its own connection and list, loaded once the sibling exists so that
    // it can be located.
    auto second = connect();
    ASSERT_TRUE(second && second->SetYear(QStringLiteral("2011")));
    ASSERT_TRUE(second->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), sibling));
    TUchwalyService other(*second, umBudget);
    other.IsAdopter = [] { return true; };

    // While the other workstation adopts (it holds the year), this one is told and changes nothing.
    second->DB.scalar(QStringLiteral("SELECT ROKB FROM PB_LATA WHERE ROKB = '2011' WITH LOCK"));
    EXPECT_FALSE(adopt({Button::Yes, Button::No}));
    EXPECT_EQ(dialogs.texts().last(), db::kLockConflictMessage);
    second->DB.rollback();

    ASSERT_TRUE(adopt({Button::Yes, Button::No})) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    dialogs.clear();
    // The other desk loaded its list before kp was adopted, yet it must find place 1 taken and use
    // 2, so the place has to come from the database rather than from its list.
    for (Button x : {Button::Yes, Button::No}) dialogs.answer(x);
    ASSERT_TRUE(other.Adopt()) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(kolej(kp), 1);
    EXPECT_EQ(kolej(sibling), 2);
}

// A second workstation that loaded the list before the first adopted the same resolution is told
// that it is adopted already (not that a final version is missing), and nothing changes.
TEST_F(UchwalyAdoption, ASecondDeskAdoptingTheSameResolutionIsToldItIsAdopted)
{
    auto second = connect();
    ASSERT_TRUE(second && second->SetYear(QStringLiteral("2011")));
    ASSERT_TRUE(second->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), kp));
    TUchwalyService other(*second, umBudget);
    other.IsAdopter = [] { return true; };
    dm->UserId = 7;
    ASSERT_TRUE(adopt({Button::Yes, Button::No})) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    // Kept for comparison: an unchanged LASTMODIFY shows that the second attempt did not write to
    // the row at all, which the status alone could not prove.
    const QVariant adoptedAt = value(QStringLiteral("SELECT LASTMODIFY FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID"), {{QStringLiteral("ID"), kp}});

    ASSERT_EQ(second->qryUchwaly.FieldByName("STATUS").AsInteger(), 1);  // its list is as loaded
    dialogs.clear();
    // These answers stay unused: the refusal is the single dialog shown, so the adopted state is
    // noticed before the first question.
    for (Button x : {Button::Yes, Button::No}) dialogs.answer(x);
    EXPECT_FALSE(other.Adopt());
    EXPECT_EQ(dialogs.texts(), QStringList{kAlreadyAdopted});
    EXPECT_EQ(status("PB_UCHWALY_N", "ID_UCHWALY", kp), 9);
    EXPECT_EQ(value(QStringLiteral("SELECT LASTMODIFY FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID"), {{QStringLiteral("ID"), kp}}), adoptedAt);
    EXPECT_EQ(kolej(kp), 1);
    // Its list now shows the resolution adopted.
    EXPECT_EQ(second->qryUchwaly.FieldByName("STATUS").AsInteger(), 9);
}

// Each refusal is the one dialog shown, so the right and the number of final versions are checked
// before the user is asked to confirm.
TEST_F(UchwalyAdoption, RefusedWithoutTheRightOrAFinalVersion)
{
    service().IsAdopter = [] { return false; };
    EXPECT_FALSE(adopt({}));
    EXPECT_EQ(dialogs.texts(), QStringList{kNoAdoptRight});
    service().IsAdopter = [] { return true; };
    // Makes the working version final too, which leaves two with status 0 and no way to choose
    // between them.
    dm->DB.execute(QStringLiteral("UPDATE PB_BUDZET_O SET STATUS = 0 WHERE IDSPRAW = :ID"), {{QStringLiteral("ID"), working}});
    dm->DB.commit();
    EXPECT_FALSE(adopt({}));
    EXPECT_EQ(dialogs.texts(), QStringList{kManyFinalVersions});
    // Sets both versions to 1, so none is final.
    dm->DB.execute(QStringLiteral("UPDATE PB_BUDZET_O SET STATUS = 1 WHERE ID_UCHWALY = :ID"), {{QStringLiteral("ID"), kp}});
    dm->DB.commit();
    EXPECT_FALSE(adopt({}));
    EXPECT_EQ(dialogs.texts(), QStringList{kFinalVersionMissing});
    EXPECT_EQ(status("PB_UCHWALY_N", "ID_UCHWALY", kp), 1);
}

TEST_F(Uchwaly, ForecastAdoption)
{
    const int pw = forecastResolution(8, 1);
    // Starts with status 1, which does not count as included in the resolution, so the first
    // attempt is refused.
    const int included = AddForecastVersion(seed(), pw, 1);
    start();
    currentIn(umForecast, pw);
    EXPECT_FALSE(adopt({}, umForecast));
    EXPECT_EQ(dialogs.texts(), QStringList{kForecastMissing});
    dm->DB.execute(QStringLiteral("UPDATE PB_WPF_PROG SET STATUS = 9 WHERE ID_WPF_PROG = :ID"), {{QStringLiteral("ID"), included}});
    // Added after the included version was set to 9, to show that a version left open is archived
    // with 10 and does not block the adoption.
    const int open = AddForecastVersion(dm->DB, pw, 1);
    ASSERT_TRUE(adopt({}, umForecast)) << dialogs.texts().join('|').toStdString();
    // Forecast adoption asks no questions, unlike the budget mode.
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_EQ(status("PB_WPF_PROG", "ID_WPF_PROG", open), 10);
    EXPECT_EQ(status("PB_WPF_PROG", "ID_WPF_PROG", included), 9);
    EXPECT_EQ(status("PB_UCHWALY_N", "ID_UCHWALY", pw), 9);
    EXPECT_EQ(kolej(pw), 1);
}

TEST_F(Uchwaly, DeletionTakesVersionsAndLinksOfAnyType)
{
    const int budget = resolution(QStringLiteral("PB"), 1, kDay, 100, 0);
    const int change = resolution(QStringLiteral("KP"), 1, kDay, 101, 2);
    const int withPlans = resolution(QStringLiteral("KP"), 1, kDay, 102, 2);
    // The plan belongs to the third resolution but is linked by the versions of the other two.
    // Deleting those must remove the links and leave the plan, which then prevents the deletion of
    // its own resolution.
    const int p = plan(seeded.unitAll, withPlans, 1);
    const int budgetVersion = organ(budget, 0, {p});
    const int changeVersion = organ(change, 1, {p});
    start();
    for (int id : {budget, change}) {
        currentIn(umBudget, id);
        dialogs.clear();
        // No answer is queued; the fixture's own reply lets the deletion go on.
        ASSERT_TRUE(service().Delete()) << dialogs.texts().join('|').toStdString();
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Czy na pewno chcesz usunąć tę uchwałę ?")});
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID"), id), 0);
    }
    for (int v : {budgetVersion, changeVersion}) {
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_O WHERE IDSPRAW = :ID"), v), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_O_J WHERE IDSPRAW = :ID"), v), 0);
    }
    currentIn(umBudget, withPlans);
    dialogs.clear();
    EXPECT_FALSE(service().Delete());
    EXPECT_EQ(dialogs.texts().last(), core::kUchwalaDeleteRefused);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID"), withPlans), 1);
}

TEST_F(Uchwaly, ForecastDeletionDetachesItsVersions)
{
    const int pw = forecastResolution(8, 1);
    const int included = AddForecastVersion(seed(), pw, 9);
    const int open = AddForecastVersion(seed(), pw, 10);
    start();
    currentIn(umForecast, pw);
    // Yes to the deletion itself, No to detaching the forecast: the second question alone must be
    // able to stop everything.
    dialogs.answer(Button::Yes);
    dialogs.answer(Button::No);
    EXPECT_FALSE(service(umForecast).Delete());
    EXPECT_EQ(dialogs.texts().last(),
              QStringLiteral("Do uchwały jest włączony WPF. Usunięcie uchwały spowoduje jego wyłaczenie z uchwały.\n Czy chcesz kontynuować ?"));
    EXPECT_EQ(status("PB_WPF_PROG", "ID_WPF_PROG", included), 9);
    dialogs.clear();
    ASSERT_TRUE(service(umForecast).Delete());
    // Forecast versions outlive their resolution. The included one (9) and the archived one (10)
    // both return to status 1 and lose their link.
    for (int v : {included, open}) {
        EXPECT_EQ(status("PB_WPF_PROG", "ID_WPF_PROG", v), 1);
        EXPECT_TRUE(value(QStringLiteral("SELECT ID_UCHWALY FROM PB_WPF_PROG WHERE ID_WPF_PROG = :ID"), {{QStringLiteral("ID"), v}}).isNull());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID"), pw), 0);
}

TEST_F(Uchwaly, ShippedTemplatePrintsTheResolution)
{
    // Uses 2012, so that year is added as well and start() is told to open it instead of the
    // default one.
    AddResolution(seed(), {QStringLiteral("2012"), 1, QStringLiteral("KP"), 2, QDate(2012, 3, 5), 100, QStringLiteral("XII/34/2012")});
    AddYear(seed(), QStringLiteral("2012"));
    seed().commit();
    start(QStringLiteral("2012"));
    const QString reports = sourceDir() + QStringLiteral("/reports/");
    const std::vector<TFrmTemplate> list = ReadFrmTemplates(reports + QStringLiteral("FRM.ini"));
    // The test reads the shipped index of templates, so adding a template to FRM.ini means
    // changing this count.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, QStringLiteral("Uchwala"));
    report::Report r;
    ASSERT_TRUE(service().PrepareReport(r, reports, list[0].name, {true, 1, 2, 1}));
    const QString pdf = QCoreApplication::applicationDirPath() + QStringLiteral("/uchwala.pdf");
    r.ExportPdf(pdf);
    const QString printed = PdfText(pdf);
    // The template writes the date in words: 2012-03-05 becomes "5 marca 2012 r.", with the Polish
    // month name in the genitive.
    EXPECT_TRUE(printed.contains(QStringLiteral("5 marca 2012 r."))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Strona: 1"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("XII/34/2012")));

    dialogs.clear();
    // The template's file name is its name plus ".fr3". A name without such a file makes
    // PrepareReport() return false and show a dialog naming the file.
    EXPECT_FALSE(service().PrepareReport(r, reports, QStringLiteral("Brak"), {}));
    EXPECT_TRUE(dialogs.texts().last().contains(QStringLiteral("Brak.fr3")));
}
