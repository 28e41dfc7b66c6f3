// Operators, profiles and rights administered on a copy of the template database.
#include "AdminFixture.h"
#include "support/PdfText.h"

#include "core/signin/Passwords.h"
#include "core/signin/SecMenuCatalog.h"
#include "core/Utils.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <map>

using namespace tarvo;
using namespace tarvo::core;
using namespace tarvo::test;

namespace {

class OperatorsTest : public AdminFixture {};

// Every current rights row is exactly the stored form: 20 bytes, the marker bit in each.
void expectStoredForm(db::Connection& conn)
{
    // Only HIST = 0 is checked here; superseded rows are left out of the condition.
    db::Statement s(conn, QStringLiteral("SELECT USERID, TYP, ID_POZ, RIGHTS_R, RIGHTS_W FROM S_SEC_R WHERE HIST = 0"));
    s.execute();
    while (s.next())
        for (int c : {3, 4}) {
            const QByteArray v = s.value(c).toByteArray();
            // A value already in stored form comes back unchanged from FitRights, so comparing it
            // with its own fitted copy catches a wrong length or a lost marker bit without
            // spelling out the bytes.
            EXPECT_EQ(v, FitRights(v, 20)) << "holder " << s.value(0).toInt() << " typ " << s.value(1).toInt();
            EXPECT_EQ(v.size(), 20);
        }
    s.close();
}

// Full decoding turns the percent escapes back into characters, so a body with & or # compares as
// the text that was put in.
QString mailBody(const QUrl& url) { return QUrlQuery(url).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded); }

// Follows one new account from Append through its stored defaults to the mailed password, then
// tries the same login again.
TEST_F(OperatorsTest, NewOperatorGetsAMustChangeDigestAndTheDefaults)
{
    auto dm = module();
    EXPECT_TRUE(dm->CanEdit());
    // The digest columns are not even fields of the account list, so nothing bound to that list
    // can show or write them.
    for (const char* hidden : {"PAS", "PREV_PASS"}) EXPECT_EQ(dm->qryUsers.FindField(QLatin1String(hidden)), nullptr) << hidden;

    dm->qryUsers.Append();
    dm->qryUsers.FieldByName(QStringLiteral("USERID")).SetAsString(QStringLiteral("NOWAK"));
    dm->qryUsers.FieldByName(QStringLiteral("IMIE")).SetAsString(QStringLiteral("Anna"));
    dm->qryUsers.FieldByName(QStringLiteral("NAZWISKO")).SetAsString(QStringLiteral("Nowak"));
    dm->qryUsers.FieldByName(QStringLiteral("CONTACT")).SetAsString(QStringLiteral("anna@gmina.pl"));
    dm->qryUsers.Post();
    // No window is attached to report the cursor, so the test does. The scroll lands on the same
    // new account and must not drop its first password, which is asked for below.
    dm->AccountScrolled();

    EXPECT_EQ(rdb.column(QStringLiteral("NOWAK"), QStringLiteral("PASS_HASH")).toInt(), phArgon2idMustChange);
    const QString stored = rdb.column(QStringLiteral("NOWAK"), QStringLiteral("PAS")).toString();
    EXPECT_TRUE(IsArgon2idDigest(stored));
    // State -1 is the one that AccountStateChangesKeepTheirHistory deletes without a trace. The
    // next password change is due today, which agrees with the must-change digest.
    const struct {
        const char* column;
        QVariant expected;
    } defaults[] = {
        {"ISACTIVE", -1},       {"FAIL_CNT", 0},        {"FAIL_MAX", 0},     {"PTYPE", 0},
        {"CREATOR", adminId},   {"OPERATOR_", adminId}, {"CR_DATE", QDate::currentDate()},
        {"NEXT_PASS_CH", QDate::currentDate()},
    };
    for (const auto& d : defaults)
        EXPECT_EQ(rdb.column(QStringLiteral("NOWAK"), QLatin1String(d.column)), d.expected) << d.column;

    // The first password is known only in memory, and only to print or mail it now.
    ASSERT_TRUE(dm->HasFreshPassword());
    EXPECT_TRUE(dm->AccountButtons().printPassword);
    ASSERT_TRUE(dm->SendPassword());
    ASSERT_EQ(mailed.size(), 1u);
    const QString body = mailBody(mailed[0]);
    // Takes everything after the label up to the end of the body, so a stray character behind the
    // password would break the length check of 10.
    const QString password = body.section(QStringLiteral("Hasło: "), 1);
    EXPECT_EQ(password.size(), 10);
    // The digest was read before the mail was sent, so a match shows that the mailed text is the
    // very password stored at Post, not one generated for the mail.
    EXPECT_TRUE(PasswordMatches(password, stored, phArgon2idMustChange));

    // A second account with the same login is refused and stays in editing.
    dm->qryUsers.Append();
    dm->qryUsers.FieldByName(QStringLiteral("USERID")).SetAsString(QStringLiteral("NOWAK"));
    // Post reports the duplicate in a dialog and then throws, which keeps the typed row in Insert.
    // Cancel is needed afterwards to leave that state, and the count shows that only the first
    // account exists.
    EXPECT_THROW(dm->qryUsers.Post(), data::Abort);
    EXPECT_EQ(dialogs.texts().last(), kDuplicateLoginMessage);
    EXPECT_EQ(dm->qryUsers.State(), data::DataSetState::Insert);
    dm->qryUsers.Cancel();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM USER_ WHERE USERID = 'NOWAK'")), 1);
}

// Sets a password for an existing account and follows it to the places it may reach, the sheet and
// the mail, and to the columns it must not reach.
TEST_F(OperatorsTest, PasswordSetByTheAdministratorIsPrintedAndMailedFromMemoryOnly)
{
    rdb.addAccount(AccountSpec(QStringLiteral("KOWAL")).password(PasswordHash(QStringLiteral("Pierwsze1")), phArgon2id));
    rdb.conn().execute(QStringLiteral("UPDATE USER_ SET CONTACT = 'jan.kowalski@gmina.pl' WHERE USERID = 'KOWAL'"));
    rdb.conn().commit();
    auto dm = module();
    // Three lower-case letters are enough to stand on KOWAL; the check after the password change
    // confirms which account was found.
    ASSERT_TRUE(dm->FindLogin(QStringLiteral("kow")));
    EXPECT_FALSE(dm->AccountButtons().printPassword);  // nothing set in this window yet

    // The &, # and space would split or cut the mail link if they were not escaped, so this
    // password also tests the encoding.
    const QString fresh = QStringLiteral("Nowe&Has#o 7");
    // Two windows run in this order: the administrator confirms with login and own password, then
    // types the new password twice. A third window would find the queue empty and fail the test.
    passAnswers = {{QStringLiteral("ADMIN"), adminPassword()}, {fresh, fresh}};
    ASSERT_TRUE(dm->ChangePassword());
    EXPECT_EQ(dm->qryUsers.FieldByName(QStringLiteral("USERID")).AsString().trimmed(), QStringLiteral("KOWAL"));

    EXPECT_EQ(rdb.column(QStringLiteral("KOWAL"), QStringLiteral("PASS_HASH")).toInt(), phArgon2idMustChange);
    EXPECT_TRUE(PasswordMatches(fresh, rdb.column(QStringLiteral("KOWAL"), QStringLiteral("PAS")).toString(), phArgon2idMustChange));
    // Looks for the plain text in both password columns and in two free-text ones; a single hit
    // would mean it was saved readable.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM USER_ WHERE PAS = :P OR PREV_PASS = :P OR CONTACT = :P OR NOTE = :P"),
                    {{QStringLiteral("P"), fresh}}),
              0);

    // The sheet, written as a PDF, holds the login and the password just set.
    report::Report sheet;
    // The report takes the password from the module's memory, since the database holds only its
    // digest.
    dm->PreparePasswordReport(sheet);
    const QString pdf = QCoreApplication::applicationDirPath() + QStringLiteral("/userpass.pdf");
    sheet.ExportPdf(pdf);
    const QString printed = PdfText(pdf);
    EXPECT_TRUE(printed.contains(QStringLiteral("KOWAL"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(fresh)) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Jan Kowalski")));

    // The mail carries the whole password, however it is spelled.
    ASSERT_TRUE(dm->SendPassword());
    ASSERT_EQ(mailed.size(), 1u);
    EXPECT_EQ(mailed[0].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mailed[0].path(), QStringLiteral("jan.kowalski@gmina.pl"));
    EXPECT_EQ(QUrlQuery(mailed[0]).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Tarvo Budżet"));
    EXPECT_EQ(mailBody(mailed[0]), QStringLiteral("Pan/Pani Jan Kowalski: Login: KOWAL, Hasło: ") + fresh);

    // Another account in the list: the password is gone for good.
    dm->qryUsers.First();
    dm->AccountScrolled();
    dm->FindLogin(QStringLiteral("KOWAL"));
    EXPECT_FALSE(dm->HasFreshPassword());
    EXPECT_FALSE(dm->AccountButtons().sendPassword);
    EXPECT_FALSE(dm->SendPassword());
    report::Report again;
    EXPECT_THROW(dm->PreparePasswordReport(again), report::ReportError);
}

// A member's row stores only where it differs from the profile: effective rights are the stored
// bits XOR the profile's bits. A profile change therefore has to rewrite the members' rows as
// well, or an old difference would change its meaning.
TEST_F(OperatorsTest, AProfileChangeReachesEveryMemberThroughTheXorRule)
{
    const int bj = bitOf("P_BJ"), zap = bitOf("R_Zap"), lata = bitOf("S_Lata");
    const int profile = addProfile(QStringLiteral("KSIEG"), rightsWith({bj, zap}), rightsWith({bj}));
    // Member A differs from the profile on S_Lata (granted) and on P_BJ write (refused).
    const int a = rdb.addAccount(AccountSpec(QStringLiteral("CZLONEK_A")).group(profile));
    // Read: {P_BJ, R_Zap} XOR {S_Lata} gives all three. Write: {P_BJ} XOR {S_Lata, P_BJ} gives
    // S_Lata alone, so A may only read P_BJ.
    rdb.setRights(a, rightsWith({lata}), rightsWith({lata, bj}));
    // Member B follows the profile in everything and is inactive, so the list that hides
    // inactive accounts does not show it.
    const int b = rdb.addAccount(AccountSpec(QStringLiteral("CZLONEK_B")).group(profile).active(0));
    rdb.setRights(b, rightsWith({}), rightsWith({}));
    EXPECT_EQ(rights.GetRightLevel(QStringLiteral("P_BJ"), a), rlRead);
    EXPECT_EQ(rights.GetRightLevel(QStringLiteral("P_BJ"), b), rlReadWrite);

    auto dm = module();
    dm->SetRightsEditing(true);  // "Edytuj uprawnienia"
    dm->SetStateHidden(0, true);
    // The save below must find its members in the database, because B is missing from the list at
    // this point.
    EXPECT_FALSE(dm->qryUsers.Locate(QStringLiteral("ID"), b));
    ASSERT_TRUE(dm->qryUserGrp.Locate(QStringLiteral("ID"), profile));
    // Fills the grid for the profile the cursor stands on, so Locate has to come first.
    dm->LoadProfileRights();
    EXPECT_TRUE(gridValue(dm->memSSecMenuGrp, "P_BJ", "WRITE"));
    // The profile now refuses P_BJ write and R_Zap altogether; S_Lata stays as it was.
    tick(dm->memSSecMenuGrp, "P_BJ", "WRITE", false);
    tick(dm->memSSecMenuGrp, "R_Zap", "READ", false);
    ASSERT_TRUE(dm->SaveProfileGridRights()) << dialogs.texts().join(QLatin1Char('|')).toStdString();

    // A on P_BJ is the telling case. Its stored write difference, XORed with the profile's new 0,
    // would turn into a grant; rlRead shows that the difference was recalculated. B gains nothing
    // and loses what the profile lost.
    const struct {
        int member;
        const char* code;
        TRightLevel level;
    } expected[] = {
        {a, "P_BJ", rlRead},  {a, "R_Zap", rlNone}, {a, "S_Lata", rlReadWrite},
        {b, "P_BJ", rlRead},  {b, "R_Zap", rlNone}, {b, "S_Lata", rlNone},
    };
    for (const auto& e : expected)
        EXPECT_EQ(rights.GetRightLevel(QLatin1String(e.code), e.member), e.level) << e.member << " " << e.code;

    // History: the members' old rows hold their effective rights then, the profile's its old row.
    for (int m : {a, b}) EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM S_SEC_R WHERE USERID = :U AND HIST = 1"), {{QStringLiteral("U"), m}}), 1);
    db::Statement h(rdb.conn(), QStringLiteral("SELECT RIGHTS_R, RIGHTS_W FROM S_SEC_R WHERE USERID = :U AND HIST = 1"));
    h.bind(QStringLiteral("U"), a);
    h.execute();
    ASSERT_TRUE(h.next());
    // A's own read string never held R_Zap, so finding the bit here proves that history keeps the
    // combined rights and not the stored differences.
    EXPECT_TRUE(TestRightsBit(h.value(0).toByteArray(), zap));  // effective then: granted by the profile
    EXPECT_TRUE(TestRightsBit(h.value(0).toByteArray(), lata));
    // The opposite case: the stored write string did have the P_BJ bit, as a refusal, while the
    // effective right was off.
    EXPECT_FALSE(TestRightsBit(h.value(1).toByteArray(), bj));
    h.close();
    h = db::Statement(rdb.conn(), QStringLiteral("SELECT RIGHTS_R FROM S_SEC_R WHERE USERID = :U AND HIST = 1"));
    h.bind(QStringLiteral("U"), profile);
    h.execute();
    ASSERT_TRUE(h.next());
    // A profile belongs to no other profile, so its old row is kept exactly as it was stored.
    EXPECT_EQ(h.value(0).toByteArray(), rightsWith({bj, zap}));
    h.close();
    expectStoredForm(rdb.conn());
}

// Saves the same member's grid twice, first untouched and then with two changes, and compares the
// stored strings with the XOR of grid and profile.
TEST_F(OperatorsTest, AUserInAProfileStoresOnlyTheDifferences)
{
    const int bj = bitOf("P_BJ"), bjn = bitOf("P_BJn");
    // P_BJn is a yes-or-no right: it appears in the RIGHTS column, is kept in the write string
    // alone and gives the level rlYes.
    const int profile = addProfile(QStringLiteral("PLAN"), rightsWith({bj}), rightsWith({bj, bjn}));
    const int u = rdb.addAccount(AccountSpec(QStringLiteral("PLANISTA")).group(profile));
    auto dm = module();
    dm->SetRightsEditing(true);  // "Edytuj uprawnienia"
    ASSERT_TRUE(dm->FindLogin(QStringLiteral("PLANISTA")));
    dm->LoadUserRights();
    EXPECT_TRUE(gridValue(dm->memSSecMenuUser, "P_BJ", "READ"));
    EXPECT_TRUE(gridValue(dm->memSSecMenuUser, "P_BJn", "RIGHTS"));

    // The grid shows the combined rights. Saved unchanged, they equal the profile's, so both
    // differences come out as the empty template and the right still arrives through the profile.
    ASSERT_TRUE(dm->SaveUserGridRights());
    EXPECT_EQ(current(u).first, RightsTemplateEmpty());
    EXPECT_EQ(current(u).second, RightsTemplateEmpty());
    EXPECT_EQ(rights.GetRightLevel(QStringLiteral("P_BJn"), u), rlYes);

    tick(dm->memSSecMenuUser, "P_BJn", "RIGHTS", false);
    tick(dm->memSSecMenuUser, "S_Lata", "WRITE", true);  // ticks read too
    EXPECT_TRUE(gridValue(dm->memSSecMenuUser, "S_Lata", "READ"));
    ASSERT_TRUE(dm->SaveUserGridRights());
    // Read: wanted {P_BJ, S_Lata} XOR profile {P_BJ} leaves S_Lata.
    EXPECT_EQ(current(u).first, rightsWith({bitOf("S_Lata")}));
    // Write: wanted {P_BJ, S_Lata} XOR profile {P_BJ, P_BJn} leaves S_Lata as a grant and P_BJn as
    // a refusal.
    EXPECT_EQ(current(u).second, rightsWith({bitOf("S_Lata"), bjn}));
    EXPECT_EQ(rights.GetRightLevel(QStringLiteral("P_BJn"), u), rlNone);
    EXPECT_EQ(rights.GetRightLevel(QStringLiteral("S_Lata"), u), rlReadWrite);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM S_SEC_R WHERE USERID = :U AND HIST > 0"), {{QStringLiteral("U"), u}}), 1);

    // Leaving the profile leaves no rights at all.
    ASSERT_TRUE(dm->ClearGroup());
    EXPECT_TRUE(rdb.column(QStringLiteral("PLANISTA"), QStringLiteral("GRUPA")).isNull());
    for (const char* code : {"P_BJ", "P_BJn", "S_Lata"}) EXPECT_EQ(rights.GetRightLevel(QLatin1String(code), u), rlNone) << code;
    expectStoredForm(rdb.conn());
}

// Tries each way the signed-in administrator could lose the operators right: the own grid, a
// change of profile, the own profile's grid, and a change made outside the module.
TEST_F(OperatorsTest, TheSignedInAdministratorKeepsTheOperatorsRight)
{
    const int bare = addProfile(QStringLiteral("GOLA"), rightsWith({}), rightsWith({}));
    int menuRefreshes = 0;
    ctx.ApplyMenuRights = [&] { ++menuRefreshes; };
    auto dm = module();
    dm->SetRightsEditing(true);  // "Edytuj uprawnienia"
    ASSERT_TRUE(dm->FindLogin(QStringLiteral("ADMIN")));
    dm->LoadUserRights();
    // Counts current and history rows together, so a refused save that had already moved a row to
    // history would show.
    const int rows = count(QStringLiteral("SELECT COUNT(*) FROM S_SEC_R"));

    // Own grid without operators write: refused, nothing written.
    tick(dm->memSSecMenuUser, "P_Oper", "WRITE", false);
    EXPECT_FALSE(dm->SaveUserGridRights());
    EXPECT_EQ(dialogs.texts().last(), kOwnOperRightMessage);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM S_SEC_R")), rows);

    // Joining a profile without it, or leaving every profile, keeps it.
    ASSERT_TRUE(dm->AcceptGroup(bare));
    // Only the operators right is carried over. The all-units right, which the administrator also
    // had, follows the bare profile and goes.
    EXPECT_EQ(rights.GetRightLevel(kOperatorsRight, adminId), rlReadWrite);
    EXPECT_EQ(rights.GetRightLevel(kAllUnitsRight, adminId), rlNone);
    ASSERT_TRUE(dm->FindLogin(QStringLiteral("ADMIN")));
    ASSERT_TRUE(dm->ClearGroup());
    EXPECT_EQ(rights.GetRightLevel(kOperatorsRight, adminId), rlReadWrite);

    // Taking it from the administrator's own profile is refused.
    ASSERT_TRUE(dm->FindLogin(QStringLiteral("ADMIN")));
    const int admins = addProfile(QStringLiteral("ADMINI"), rightsWith({bitOf("P_Oper")}), rightsWith({bitOf("P_Oper")}));
    // This profile was added after the module had read its list, so the list is read again before
    // Locate can find it.
    data::RefreshDataSet(dm->qryUserGrp);
    ASSERT_TRUE(dm->AcceptGroup(admins));
    ASSERT_TRUE(dm->qryUserGrp.Locate(QStringLiteral("ID"), admins));
    dm->LoadProfileRights();
    tick(dm->memSSecMenuGrp, "P_Oper", "READ", false);  // clears write too
    EXPECT_FALSE(dm->SaveProfileGridRights());
    EXPECT_EQ(dialogs.texts().last(), kOwnGroupOperRightMessage);
    EXPECT_EQ(rights.GetRightLevel(kOperatorsRight, adminId), rlReadWrite);

    // Lost elsewhere meanwhile: closing says so, and the work is committed all the same.
    rdb.conn().execute(QStringLiteral("UPDATE USER_ SET GRUPA = NULL WHERE ID = :ID"), {{QStringLiteral("ID"), adminId}});
    rdb.conn().execute(QStringLiteral("UPDATE S_SEC_R SET RIGHTS_W = :W WHERE USERID = :ID AND HIST = 0 AND TYP = 0"),
                       {{QStringLiteral("W"), RightsTemplateEmpty()}, {QStringLiteral("ID"), adminId}});
    EXPECT_FALSE(dm->Close());
    EXPECT_EQ(dialogs.texts().last(), kOwnOperRightMessage);
    // Counted over the whole sequence: the refused saves and the three profile changes add no
    // refresh of their own beyond this one.
    EXPECT_EQ(menuRefreshes, 1);
    // A second connection sees only committed work, so these rows prove the commit although Close
    // returned false. The three are the bare profile, leaving it, and ADMINI; refused saves and
    // the direct UPDATE leave no history.
    auto other = rdb.secondAttachment();
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT COUNT(*) FROM S_SEC_R WHERE USERID = :U AND HIST > 0"),
                            {{QStringLiteral("U"), adminId}})
                  .toInt(),
              3);  // one per change of profile
}

// Runs the same rule through the user's grid and the profile's grid, which have separate save
// methods.
TEST_F(OperatorsTest, UnitGroupingFunctionsNeedTheAllUnitsRead)
{
    const int profile = addProfile(QStringLiteral("WPI"), rightsWith({}), rightsWith({}));
    rdb.addAccount(AccountSpec(QStringLiteral("INWEST")));
    auto dm = module();
    dm->SetRightsEditing(true);  // "Edytuj uprawnienia"
    ASSERT_TRUE(dm->FindLogin(QStringLiteral("INWEST")));
    dm->LoadUserRights();
    ASSERT_TRUE(dm->qryUserGrp.Locate(QStringLiteral("ID"), profile));
    dm->LoadProfileRights();

    for (data::MemTable* grid : {&dm->memSSecMenuUser, &dm->memSSecMenuGrp}) {
        const bool user = grid == &dm->memSSecMenuUser;
        auto save = [&] { return user ? dm->SaveUserGridRights() : dm->SaveProfileGridRights(); };
        tick(*grid, "P_WPI", "READ", true);
        // The refusal keeps the tick in the grid, so adding read on I_JB is all it takes for the
        // same save to pass.
        EXPECT_FALSE(save()) << grid->Name.toStdString();
        EXPECT_EQ(dialogs.texts().last(), kUnitGroupingMessage);
        tick(*grid, "I_JB", "READ", true);
        EXPECT_TRUE(save()) << grid->Name.toStdString();
    }
}

TEST_F(OperatorsTest, UnitRightsByUnitAndByTypeWithHistory)
{
    db::Connection& c = rdb.conn();
    AddUnitType(c, QStringLiteral("SZ"), QStringLiteral("Szkoły"));
    AddUnitType(c, QStringLiteral("UG"), QStringLiteral("Urząd"));
    // Maps the short numbers used below to the ids the database gave the units.
    std::map<int, int> unit;  // 1, 2: schools; 3: the office
    for (const auto& [n, type] : {std::pair{1, "SZ"}, std::pair{2, "SZ"}, std::pair{3, "UG"}})
        unit[n] = AddUnit(c, {.kod = QString::number(n), .typ = QLatin1String(type)});
    const int u = rdb.addAccount(AccountSpec(QStringLiteral("SZKOLY")));
    auto dm = module();
    dm->SetRightsEditing(true);  // "Edytuj uprawnienia"
    ASSERT_TRUE(dm->FindLogin(QStringLiteral("SZKOLY")));
    dm->LoadUserRights();
    // Without any right to all units, the page starts with the units that can be read.
    EXPECT_EQ(dm->UnitTab(), TUnitTab::WithRead);

    // Schools read and write by their type, the office read only.
    ASSERT_TRUE(dm->memSSecJBTyp.Locate(QStringLiteral("TYP_JB"), QStringLiteral("SZ")));
    dm->memSSecJBTyp.Edit();
    // Ticking write on the type also ticks its read and marks the type as changed; the two checks
    // below rely on that.
    dm->memSSecJBTyp.FieldByName(QStringLiteral("WRITE")).SetAsBoolean(true);
    dm->memSSecJBTyp.Post();
    EXPECT_TRUE(dm->memSSecJBTyp.FieldByName(QStringLiteral("CHANGE")).AsBoolean());
    EXPECT_TRUE(dm->memSSecJBTyp.FieldByName(QStringLiteral("READ")).AsBoolean());
    // Carries the marks of the types over to the rows of their units: units 1 and 2 get both
    // rights, while unit 3 is of a type left alone and is ticked by hand.
    dm->ApplyUnitTypes();
    ASSERT_EQ(dm->memSSecJB.RecordCount(), 3);
    ASSERT_TRUE(dm->memSSecJB.Locate(QStringLiteral("ID_JB"), unit[3]));
    dm->memSSecJB.Edit();
    dm->memSSecJB.FieldByName(QStringLiteral("READ")).SetAsBoolean(true);
    dm->memSSecJB.Post();
    ASSERT_TRUE(dm->SaveUnitGridRights());

    const struct {
        int unit;
        bool read, write;
    } expected[] = {{1, true, true}, {2, true, true}, {3, true, false}};
    for (const auto& e : expected) {
        const auto [r, w] = current(u, 1, unit[e.unit]);
        // For a unit row the right is bit 1, of the first string for reading and of the second for
        // writing.
        EXPECT_EQ(TestRightsBit(r, 1), e.read) << e.unit;
        EXPECT_EQ(TestRightsBit(w, 1), e.write) << e.unit;
    }

    // All read only: only the two changed units move to history, unchanged.
    dm->SetAllUnits(true, false);
    ASSERT_TRUE(dm->SaveUnitGridRights());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM S_SEC_R WHERE USERID = :U AND TYP = 1 AND HIST = 1"), {{QStringLiteral("U"), u}}), 2);
    // The superseded rows must still carry the write bit, as they did before the change.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM S_SEC_R WHERE USERID = :U AND TYP = 1 AND HIST = 1 AND RIGHTS_W = :W"),
                    {{QStringLiteral("U"), u}, {QStringLiteral("W"), rightsWith({1})}}),
              2);
    EXPECT_FALSE(TestRightsBit(current(u, 1, unit[1]).second, 1));
    expectStoredForm(c);

    // The page follows the all-units right.
    const struct {
        bool read, write;
        TUnitTab tab;
    } tabs[] = {{false, false, TUnitTab::WithRead}, {true, false, TUnitTab::WithoutRead}, {true, true, TUnitTab::Hidden}};
    for (const auto& t : tabs) {
        tick(dm->memSSecMenuUser, "I_JB", "WRITE", t.write);
        tick(dm->memSSecMenuUser, "I_JB", "READ", t.read);
        EXPECT_EQ(dm->UnitTab(), t.tab) << t.read << t.write;
    }
}

// Takes one account through block, unblock and delete, and sets it against an account in state -1,
// which is removed from the table.
TEST_F(OperatorsTest, AccountStateChangesKeepTheirHistory)
{
    rdb.addAccount(AccountSpec(QStringLiteral("NIGDY")).active(-1));
    const int active = rdb.addAccount(AccountSpec(QStringLiteral("CZYNNY")));
    auto dm = module();

    ASSERT_TRUE(dm->FindLogin(QStringLiteral("NIGDY")));
    EXPECT_EQ(dm->AccountButtons().band, QStringLiteral("Usuń użytkownika"));
    EXPECT_FALSE(dm->AccountButtons().blockUser);
    // The row itself disappears and no history is written, not even with a reason given. An
    // account that was active is kept and only set to state 0, as the last step below shows.
    ASSERT_TRUE(dm->DeleteUser(QStringLiteral("pomyłka")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM USER_ WHERE USERID = 'NIGDY'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM USER_HIST")), 0);

    // BlockUser works as a switch: the first call takes state 1 to 3, the second takes 3 back to
    // 1. DeleteUser then sets 0. The text in lastValue is the state before the step, not the one
    // after it.
    const struct {
        std::function<bool()> action;
        int state;
        const char* lastValue;
        const char* band;
    } steps[] = {
        {[&] { return dm->BlockUser(QStringLiteral("urlop")); }, 3, "aktywne", "Usuń / odblokuj użytkownika"},
        {[&] { return dm->BlockUser(QString()); }, 1, "czasowo zablokowane", "Usuń / zablokuj użytkownika"},
        {[&] { return dm->DeleteUser(QStringLiteral("odszedł")); }, 0, "aktywne", "Usuń użytkownika"},
    };
    for (const auto& s : steps) {
        ASSERT_TRUE(dm->FindLogin(QStringLiteral("CZYNNY")));
        ASSERT_TRUE(s.action());
        EXPECT_EQ(rdb.column(QStringLiteral("CZYNNY"), QStringLiteral("ISACTIVE")).toInt(), s.state);
        // The account is looked up again after each step, so the buttons and the history list are
        // read for this account in its new state.
        ASSERT_TRUE(dm->FindLogin(QStringLiteral("CZYNNY")));
        EXPECT_EQ(dm->AccountButtons().band, QString::fromUtf8(s.band));
        EXPECT_EQ(dm->qryUsersHist.FieldByName(QStringLiteral("LAST_VALUE")).AsString(), QString::fromUtf8(s.lastValue));
        EXPECT_EQ(dm->qryUsersHist.FieldByName(QStringLiteral("C_OPER_TYPE")).AsString(), QStringLiteral("Zmiana stanu konta"));
        EXPECT_EQ(dm->qryUsersHist.FieldByName(QStringLiteral("C_OPERATOR")).AsString().trimmed(), QStringLiteral("ADMIN"));
    }
    EXPECT_FALSE(dm->AccountButtons().deleteUser);  // already inactive
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM USER_HIST WHERE USER_ID = :U AND OPER_TYPE = 1"), {{QStringLiteral("U"), active}}), 3);

    // The state chosen on the account page is written without a history row.
    ASSERT_TRUE(dm->SetAccountState(1));
    EXPECT_EQ(rdb.column(QStringLiteral("CZYNNY"), QStringLiteral("ISACTIVE")).toInt(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM USER_HIST WHERE USER_ID = :U"), {{QStringLiteral("U"), active}}), 3);
}

// The account list was read before another desk's wrong passwords locked the account out; the
// administrator's save of the account's name afterwards keeps the lock-out and the count.
TEST_F(OperatorsTest, AnAdministratorsSaveKeepsALockOutMadeAtAnotherDesk)
{
    // No failures so far and a limit of 3, so the three wrong passwords below are just enough to
    // lock the account.
    const int id = rdb.addAccount(AccountSpec(QStringLiteral("KASIA")).password(PasswordHash(QStringLiteral("dobre1")), phArgon2id).failures(0, 3));
    auto dm = module();
    ASSERT_TRUE(dm->qryUsers.Locate(QStringLiteral("ID"), id));
    EXPECT_EQ(dm->AccountButtons().stateText, AccountStateText(1));

    {
        // A connection of its own stands for the other desk, so the module's list still holds
        // state 1 when the lock-out is written.
        const std::unique_ptr<db::Connection> desk = rdb.secondAttachment();
        TSignedInUser deskUser;
        TRights deskRights(*desk);
        TSignInContext sc;
        sc.DB = desk.get();
        sc.User = &deskUser;
        sc.Rights = &deskRights;
        // Tries zle0, zle1 and zle2, stopping as soon as the window would no longer stay open.
        // Returning false ends the dialog without a sign-in.
        sc.ShowDialog = [](TPassDlg& dlg) {
            for (int i = 0; i < 3; ++i)
                if (dlg.Ok(QStringLiteral("KASIA"), QStringLiteral("zle%1").arg(i)).outcome != TPassDlg::Outcome::Stay) break;
            return false;
        };
        EXPECT_FALSE(LoginDlg(sc, QString()));
    }
    EXPECT_EQ(rdb.column(QStringLiteral("KASIA"), QStringLiteral("ISACTIVE")).toInt(), 2);

    // The account page's edit and "Zapisz", as the window runs them.
    dm->qryUsers.Edit();
    EXPECT_EQ(dm->AccountButtons().stateText, AccountStateText(2)) << "the edit shows the account as it stands";
    dm->qryUsers.FieldByName(QStringLiteral("NAZWISKO")).SetAsString(QStringLiteral("Nowak-Kowalska"));
    dm->qryUsers.Post();
    data::RefreshDataSet(dm->qryUsers, QStringLiteral("ID"));
    EXPECT_TRUE(dm->Close());

    // Had Post written back the values first read, the state would be 1 and the count 0 again, and
    // the account would be unlocked by a change of name.
    EXPECT_EQ(rdb.column(QStringLiteral("KASIA"), QStringLiteral("ISACTIVE")).toInt(), 2);
    EXPECT_EQ(rdb.column(QStringLiteral("KASIA"), QStringLiteral("FAIL_CNT")).toInt(), 3);
    EXPECT_EQ(rdb.column(QStringLiteral("KASIA"), QStringLiteral("NAZWISKO")).toString(), QStringLiteral("Nowak-Kowalska"));
}

// Checks the three answers to a delete: refused because of a member, declined in the question, and
// carried out.
TEST_F(OperatorsTest, AProfileWithMembersCannotBeDeleted)
{
    const int used = addProfile(QStringLiteral("UZYWANA"), rightsWith({}), rightsWith({}));
    const int unused = addProfile(QStringLiteral("PUSTA"), rightsWith({}), rightsWith({}));
    // The member is inactive and hidden from the list, so the check cannot rely on the accounts
    // being shown.
    rdb.addAccount(AccountSpec(QStringLiteral("CZLONEK")).group(used).active(0));
    auto dm = module();
    dm->SetStateHidden(0, true);  // the member is not even on the list

    ASSERT_TRUE(dm->qryUserGrp.Locate(QStringLiteral("ID"), used));
    EXPECT_FALSE(dm->DeleteProfile());
    EXPECT_EQ(dialogs.texts().last(), kProfileHasMembersMessage);
    ASSERT_TRUE(dm->qryUserGrp.Locate(QStringLiteral("ID"), unused));
    // A delete asks first, "Nie" the button Enter presses: a stray Enter deletes nothing.
    dialogs.pressEnter();
    // False covers both a refusal and a declined question, so the dialog text is what tells them
    // apart.
    EXPECT_FALSE(dm->DeleteProfile());
    EXPECT_EQ(dialogs.texts().last(), kDeleteProfileQuestion);
    EXPECT_EQ(dialogs.shown().back().defaultButton, ui::Button::No);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM USER_ WHERE ID = :B"), {{QStringLiteral("B"), unused}}), 1);
    dialogs.answer(ui::Button::Yes);
    EXPECT_TRUE(dm->DeleteProfile());
    // One of the two remains, the profile with the member.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM USER_ WHERE ID IN (:A, :B)"), {{QStringLiteral("A"), used}, {QStringLiteral("B"), unused}}), 1);
}

// Read without write on the operators right still opens the module, but neither list can be
// changed and the account actions do nothing.
TEST_F(OperatorsTest, WithoutTheOperatorsRightEverythingIsReadOnly)
{
    const QByteArray readOnly = rightsWith({bitOf("P_Oper")});
    rdb.setRights(adminId, readOnly, rightsWith({}));
    // The fixture opened the rights while write was still granted, so they are opened again before
    // the module is built.
    rights.OpenUserRights(adminId);
    auto dm = module();
    EXPECT_FALSE(dm->CanEdit());
    EXPECT_FALSE(dm->qryUsers.CanModify());
    EXPECT_FALSE(dm->qryUserGrp.CanModify());
    ASSERT_TRUE(dm->FindLogin(QStringLiteral("ADMIN")));
    // The action itself refuses, whatever state its button is in; the column read at the end
    // confirms that the account stayed active.
    EXPECT_FALSE(dm->BlockUser(QString()));
    EXPECT_FALSE(dm->AccountButtons().deleteUser);
    EXPECT_EQ(rdb.column(QStringLiteral("ADMIN"), QStringLiteral("ISACTIVE")).toInt(), 1);
}

}  // namespace

namespace {

// Checks how one tick changes the neighbouring cell, then saves a grid loaded from a write bit
// that had no read bit.
TEST_F(OperatorsTest, GridRulesAndAWriteOnlyRightThatSavingDrops)
{
    const int lata = bitOf("S_Lata");
    const int u = rdb.addAccount(AccountSpec(QStringLiteral("PISARZ")));
    rdb.setRights(u, rightsWith({}), rightsWith({lata}));  // write without read: level 4
    auto dm = module();
    dm->SetRightsEditing(true);  // "Edytuj uprawnienia"
    ASSERT_TRUE(dm->FindLogin(QStringLiteral("PISARZ")));
    dm->LoadUserRights();
    // Neither cell is ticked although the write bit is stored: the grid shows write only together
    // with read.
    EXPECT_FALSE(gridValue(dm->memSSecMenuUser, "S_Lata", "READ"));
    EXPECT_FALSE(gridValue(dm->memSSecMenuUser, "S_Lata", "WRITE"));

    data::MemTable& g = dm->memSSecMenuUser;
    // The first two rows run in sequence on S_Dec: write on brings read with it, then read off
    // takes write away. In the last three, field and other are the same cell, so a tick on a cell
    // that the entry does not use must leave it null.
    const struct {
        const char* code;
        const char* field;
        bool value;
        const char* other;
        QVariant otherAfter;  // null: the cell the entry's kind does not use stays empty
    } rules[] = {
        {"S_Dec", "WRITE", true, "READ", true},   {"S_Dec", "READ", false, "WRITE", false},
        {"P_BJn", "READ", true, "READ", QVariant()}, {"P_BJ", "RIGHTS", true, "RIGHTS", QVariant()},
        {"Plan_0", "READ", true, "READ", QVariant()},
    };
    for (const auto& r : rules) {
        tick(g, r.code, r.field, r.value);
        // Reads the row on which tick left the cursor, so no second Locate is needed.
        EXPECT_EQ(g.FieldByName(QLatin1String(r.other)).Value(), r.otherAfter) << r.code << " " << r.field;
    }
    tick(g, "S_Dec", "READ", false);  // back as it was

    // The save writes what the grid shows, so the stray write bit of S_Lata is dropped without
    // anyone having touched that row.
    ASSERT_TRUE(dm->SaveUserGridRights());
    EXPECT_EQ(rights.GetRightLevel(QStringLiteral("S_Lata"), u), rlNone);
    EXPECT_FALSE(TestRightsBit(current(u).second, lata));
}

}  // namespace
