// Sign-in, verification and password change on the template database: failure counting and
// locking, forced changes, old stored forms replaced by digests, upper-case logins.
#include "support/Accounts.h"

#include "core/signin/PassDlg.h"
#include "core/signin/Rights.h"
#include "platform/db/SqlTrace.h"
#include "platform/ui/DialogService.h"
#include "support/ScratchDatabase.h"

#include <QFile>
#include <deque>

using namespace tarvo;
using namespace tarvo::core;
using namespace tarvo::test;

namespace {

// Drives the sign-in code through scripted dialogs and reads the results back from the database. A
// test queues the entries for its dialogs, then calls signIn or runMode; the ShowDialog hook in
// context() takes one queued run per dialog and feeds it to TPassDlg::Ok until the dialog closes.
// Message texts, dialog modes and passwords handed on are collected in the fixture, whose
// signed-in user and rights carry over from one sign-in to the next within a test. What must be
// committed is read through a second attachment, which can't see open work.
const QString kWrongLogin = QStringLiteral("Podana nazwa użytkownika nie jest poprawna!");
const QString kWrongPassword = QStringLiteral("Podane hasło dostępu nie jest poprawne!");
const QString kInactive = QStringLiteral("Konto użytkownika nie jest aktywne!");
const QString kLocked = QStringLiteral("Przekroczono limit nieudanych prób zalogowania.\nKonto zostało zablokowane!\n"
                                       "W celu odblokowania konta skontaktuj się z administratorem.");
const QString kChanged = QStringLiteral("Hasło zostało zmienione.");
const QString kChangeRequired = QStringLiteral("Hasło użytkownika wymaga zmiany!");

using Press = std::pair<QString, QString>;  // the two fields when OK is pressed

// The order of queueing matters: a forced change opens a second dialog within the same call, so it
// needs its own run queued after the first. With no run left, the next dialog counts as cancelled,
// and several tests leave the queue short to cancel a forced change.
class SignIn : public ::testing::Test {
protected:
    // Queues one dialog run: its OK presses in order; still open after the last, it is cancelled.
    void run(std::vector<Press> presses) { runs.push_back(std::move(presses)); }

    TSignInContext context()
    {
        TSignInContext c;
        c.DB = &db.conn();
        c.User = &user;
        c.Rights = &rights;
        // The date comes from the fixture, so the sign-in and the expectations use one day even if
        // midnight passes during the test.
        c.Today = [d = today] { return d; };
        // The hook just records the text and returns, so the calling code runs on after a fatal
        // stop and must still end in a refusal.
        c.FatalStop = [this](const QString& text) { fatal << text; };
        c.ShowDialog = [this](TPassDlg& dlg) {
            // The mode is recorded and onShow called before OK is pressed, so onShow sees the
            // database as it is when the dialog opens.
            modes.push_back(dlg.mode());
            if (onShow) onShow(dlg);
            if (runs.empty()) return false;
            // Copied because pop_front destroys the queued run. Popping also drops presses left
            // over once the dialog closes, so they can't reach the next one.
            const std::vector<Press> presses = runs.front();
            runs.pop_front();
            for (const Press& p : presses) {
                const TPassDlg::Outcome o = dlg.Ok(p.first, p.second).outcome;
                // Stay means the dialog is still open, so the next press follows. The first other
                // outcome ends the run, and only Accept counts as success.
                if (o != TPassDlg::Outcome::Stay) return o == TPassDlg::Outcome::Accept;
            }
            return false;
        };
        return c;
    }

    bool signIn(const QString& login)
    {
        TSignInContext c = context();
        return LoginDlg(c, login);
    }

    bool runMode(const QString& login, TPassDlgMode mode, bool operatorsWindow = false)
    {
        TSignInContext c = context();
        c.OperatorsWindowOpen = operatorsWindow;
        // The hook is set with or without the operators window, so a test can also check that it
        // was not called.
        c.PasswordSet = [this](const QString& p) { passwordsSet << p; };
        return RunPassDlg(c, login, mode);
    }

    // Read through another attachment: only what is committed.
    QVariant committed(const QString& login, const QString& column)
    {
        auto other = db.secondAttachment();
        // The column name goes into the text because a column can't be a bound parameter; the
        // login is bound.
        return other->scalar(QStringLiteral("SELECT %1 FROM USER_ WHERE USERID = :L").arg(column), {{"L", login}});
    }

    void expectStored(const QString& login, const QString& password, int passHash)
    {
        EXPECT_EQ(committed(login, "PASS_HASH").toInt(), passHash) << login.toStdString();
        // The code given here is phArgon2id whatever passHash says: both Argon2id codes store the
        // same kind of hash, and a plain or MD5 value left in PAS fails.
        EXPECT_TRUE(PasswordMatches(password, committed(login, "PAS").toString(), phArgon2id)) << login.toStdString();
    }

    // A null value deletes the row. A number updates it but doesn't insert it, so once deleted the
    // row can't be brought back through this method.
    void setUsrCap(const QVariant& parnum)
    {
        if (parnum.isNull())
            db.conn().execute("DELETE FROM CONF WHERE KOD = 'UsrCap'");
        else
            db.conn().execute("UPDATE CONF SET PARNUM = :N WHERE KOD = 'UsrCap'", {{"N", parnum}});
        db.conn().commit();
    }

    // Members are built in the order written: rights takes its connection from db, so db must
    // stand before it. They are destroyed in reverse, so scope goes before the dialog service it
    // points to.
    RightsDatabase db;
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scope{&dialogs};
    TSignedInUser user;
    TRights rights{db.conn()};
    const QDate today = QDate::currentDate();
    std::deque<std::vector<Press>> runs;
    std::vector<TPassDlgMode> modes;
    std::function<void(TPassDlg&)> onShow;
    QStringList fatal;
    QStringList passwordsSet;
};

}  // namespace

TEST_F(SignIn, WrongPasswordsCountUpToTheLimitAndAreCommittedAtOnce)
{
    // failCnt is the count stored beforehand. WCZESNIEJ starts at 2 of 3, so one wrong password
    // locks it. A limit of 0 means no limit: five failures leave BEZLIMITU active.
    struct Case {
        const char* login;
        int failCnt, failMax, wrongTries;
        bool locked;
    } cases[] = {
        {"LIMIT", 0, 3, 3, true},
        {"WCZESNIEJ", 2, 3, 1, true},  // two failures from earlier days
        {"BEZLIMITU", 0, 0, 5, false},
    };
    for (const Case& c : cases)
        db.addAccount(AccountSpec(c.login).password(PasswordHash("dobre1"), phArgon2id).failures(c.failCnt, c.failMax));
    // Work of another operation, open on the same connection: neither committed nor rolled back.
    db.conn().execute("INSERT INTO CONF (KOD, IDPAR, OPIS, PARNUM) VALUES ('Otwart', 0, 'x', 1)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login);
        dialogs.clear();
        std::vector<Press> wrong;
        for (int i = 0; i < c.wrongTries; ++i) wrong.push_back({c.login, QStringLiteral("zle%1").arg(i)});
        run(wrong);
        EXPECT_FALSE(signIn({}));
        QStringList expected;
        for (int i = 0; i < c.wrongTries; ++i) expected << kWrongPassword;
        if (c.locked) expected << kLocked;
        // The failure that reaches the limit shows two messages, the wrong password first and then
        // the lock.
        EXPECT_EQ(dialogs.texts(), expected);
        // The new count is visible from outside while the INSERT above is still open on the main
        // connection, so it must be written in a transaction of its own.
        EXPECT_EQ(committed(c.login, "FAIL_CNT").toInt(), c.failCnt + c.wrongTries);
        EXPECT_EQ(committed(c.login, "ISACTIVE").toInt(), c.locked ? 2 : 1);
        EXPECT_EQ(committed(c.login, "FAIL_LAST").toDate(), today);
        EXPECT_FALSE(user.signedIn());
    }
    auto other = db.secondAttachment();
    // Unseen from outside, the row wasn't committed; seen on its own connection, it wasn't rolled
    // back either.
    EXPECT_TRUE(other->scalar("SELECT 1 FROM CONF WHERE KOD = 'Otwart'").isNull());
    EXPECT_FALSE(db.conn().scalar("SELECT 1 FROM CONF WHERE KOD = 'Otwart'").isNull());

    // The locked account refuses even the right password, and that try counts too.
    dialogs.clear();
    run({{"LIMIT", "dobre1"}});
    EXPECT_FALSE(signIn({}));
    // The count goes to 4 with a limit of 3 and the lock message comes again, so the limit check
    // must hold beyond the limit and not just at it.
    EXPECT_EQ(dialogs.texts(), QStringList({kInactive, kLocked}));
    EXPECT_EQ(committed("LIMIT", "FAIL_CNT").toInt(), 4);
}

TEST_F(SignIn, InactiveAccountsAreRefusedWithTheirMessage)
{
    for (int state : {0, 2, 3, -10}) {
        SCOPED_TRACE(state);
        // Adding 10 keeps a minus sign out of the login: -10 gives STAN0 and 3 gives STAN13.
        const QString login = QStringLiteral("STAN%1").arg(state + 10);
        db.addAccount(AccountSpec(login).password(PasswordHash("dobre1"), phArgon2id).active(state));
        dialogs.clear();
        run({{login, "dobre1"}});
        EXPECT_FALSE(signIn({}));
        EXPECT_EQ(dialogs.texts(), QStringList{kInactive});
        // The password was right, yet the refusal counts as a failure. The state itself must stay,
        // so that refusing doesn't turn one inactive state into another.
        EXPECT_EQ(committed(login, "FAIL_CNT").toInt(), 1);
        EXPECT_EQ(committed(login, "ISACTIVE").toInt(), state);
    }
    EXPECT_FALSE(user.signedIn());
}

TEST_F(SignIn, ADueChangeIsForcedAtSignIn)
{
    struct Case {
        // Both day counts go back from today, and a negative one lies ahead: -100 puts the next
        // change 100 days from now. With ptype 1 a change is due once more than 30 days have
        // passed since the last. With ptype 0 the set day must be over and the last change older
        // than it: last 10 and next 1 days ago is due, last 1 and next 1 is not.
        int ptype, lastDaysAgo, nextDaysAgo;
        bool due;
    } cases[] = {
        {1, 30, -100, false},  // monthly: exactly 30 days is not yet due
        {1, 31, -100, true},
        {0, 400, -100, false},
        {0, 10, 0, false},     // the administrator's day is today: not yet
        {0, 10, 1, true},      // passed, no change since
        {0, 1, 1, false},      // changed on that day
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const QString login = QStringLiteral("TERMIN%1").arg(n++);
        db.addAccount(AccountSpec(login)
                          .password(PasswordHash("stare1"), phArgon2id)
                          .changes(c.ptype, today.addDays(-c.lastDaysAgo), today.addDays(-c.nextDaysAgo)));
        modes.clear();
        dialogs.clear();
        run({{login, "stare1"}});
        // Queued only when the change dialog is expected; an unused run would stay in the queue
        // and be fed to the next case's sign-in.
        if (c.due) run({{"nowe1", "nowe1"}});
        EXPECT_TRUE(signIn({}));
        EXPECT_EQ(modes.size(), c.due ? 2u : 1u);
        if (c.due) {
            EXPECT_EQ(modes.back(), TPassDlgMode::Change);
            // kChangeRequired is not among the texts: it comes when the forced change is
            // cancelled, as below.
            EXPECT_EQ(dialogs.texts(), QStringList{kChanged});
            expectStored(login, "nowe1", phArgon2id);
            EXPECT_EQ(committed(login, "LAST_PASS_CH").toDate(), today);
        }
        EXPECT_EQ(user.UserLogin, login);
    }

    // Cancelling the forced change fails the sign-in and leaves nobody new signed in.
    db.addAccount(AccountSpec("ODMOWA").password(PasswordHash("stare1"), phArgon2id).changes(1, today.addDays(-40), today));
    // The last case of the table is still signed in, and has to stay so.
    const TSignedInUser before = user;
    dialogs.clear();
    // With one run queued, the change dialog finds nothing left and is cancelled. It opens because
    // the last change was 40 days ago, past the 30, although the set day is only today.
    run({{"ODMOWA", "stare1"}});
    EXPECT_FALSE(signIn({}));
    EXPECT_EQ(dialogs.texts(), QStringList{kChangeRequired});
    EXPECT_EQ(user.UserLogin, before.UserLogin);
    EXPECT_EQ(user.UserId, before.UserId);
}

TEST_F(SignIn, PlainStoredPasswordIsReplacedByADigestAndStillMustChange)
{
    db.addAccount(AccountSpec("JAWNE").password("jawne1", phPlain).previous("stare1"));
    // If the change dialog never opened, the checks in onShow would not run and nothing in them
    // could fail; this flag makes that visible.
    bool checkedAtChange = false;
    onShow = [&](TPassDlg& dlg) {
        if (dlg.mode() != TPassDlgMode::Change) return;
        // Before the user types the new password, the plain one is gone from the database.
        expectStored("JAWNE", "jawne1", phArgon2idMustChange);
        EXPECT_TRUE(MatchesPreviousPassword("stare1", committed("JAWNE", "PREV_PASS").toString()));
        EXPECT_TRUE(IsArgon2idDigest(committed("JAWNE", "PREV_PASS").toString()));
        checkedAtChange = true;
    };
    run({{"JAWNE", "jawne1"}});
    EXPECT_FALSE(signIn({}));  // change cancelled
    EXPECT_TRUE(checkedAtChange);

    onShow = nullptr;
    modes.clear();
    // The stored form is now phArgon2idMustChange and no longer plain, and it must still open the
    // change dialog after the earlier cancel.
    run({{"JAWNE", "jawne1"}});
    run({{"jawne1", "jawne1"}, {"stare1", "stare1"}, {"nowe1", "nowe1"}});  // current and previous refused
    EXPECT_TRUE(signIn({}));
    EXPECT_EQ(modes, (std::vector<TPassDlgMode>{TPassDlgMode::SignIn, TPassDlgMode::Change}));
    expectStored("JAWNE", "nowe1", phArgon2id);
    // The accepted change moves the current password to PREV_PASS, so jawne1 takes the place of
    // stare1.
    EXPECT_TRUE(MatchesPreviousPassword("jawne1", committed("JAWNE", "PREV_PASS").toString()));
    EXPECT_TRUE(IsArgon2idDigest(committed("JAWNE", "PREV_PASS").toString()));
    EXPECT_EQ(committed("JAWNE", "ISACTIVE").toInt(), 1);

    modes.clear();
    run({{"JAWNE", "nowe1"}});
    EXPECT_TRUE(signIn({}));
    EXPECT_EQ(modes.size(), 1u);
}

TEST_F(SignIn, Md5StoredPasswordIsAcceptedOnceAndReplaced)
{
    // Unlike a plain password, an MD5 one becomes phArgon2id directly, without the must-change
    // code. The plain previous password is hashed in the same sign-in.
    db.addAccount(AccountSpec("SKROT").password(PasswordDigest("Hasło1"), phMd5).previous("pierwsze"));
    run({{"SKROT", "Hasło1"}});
    EXPECT_TRUE(signIn({}));
    EXPECT_EQ(modes.size(), 1u) << "no change forced for a digest";
    expectStored("SKROT", "Hasło1", phArgon2id);
    EXPECT_TRUE(MatchesPreviousPassword("pierwsze", committed("SKROT", "PREV_PASS").toString()));
    EXPECT_TRUE(IsArgon2idDigest(committed("SKROT", "PREV_PASS").toString()));

    // The same password now has to match the Argon2id hash that replaced the MD5 digest.
    run({{"SKROT", "Hasło1"}});
    EXPECT_TRUE(signIn({}));
}

TEST_F(SignIn, StartingAccountsKeepTheirForcedChange)
{
    // ADM as the upgrade made it: empty password, never signed in.
    EXPECT_EQ(committed("ADM", "ISACTIVE").toInt(), -1);
    // The second round shows that a cancelled change uses nothing up: the empty password is
    // accepted again and the change is asked for again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        modes.clear();
        run({{"ADM", ""}});
        EXPECT_FALSE(signIn({}));
        EXPECT_EQ(modes, (std::vector<TPassDlgMode>{TPassDlgMode::SignIn, TPassDlgMode::Change}));
        EXPECT_EQ(committed("ADM", "ISACTIVE").toInt(), -1);
    }
    run({{"ADM", ""}});
    run({{"", ""}, {"admin-1", "admin-1"}});  // an empty new password is refused
    EXPECT_TRUE(signIn({}));
    EXPECT_TRUE(dialogs.texts().contains(QStringLiteral("Hasło nie może być puste!")));
    // Only the completed change moves ISACTIVE from -1 to 1.
    EXPECT_EQ(committed("ADM", "ISACTIVE").toInt(), 1);
    expectStored("ADM", "admin-1", phArgon2id);
    EXPECT_EQ(user.UserLogin, "ADM");
    EXPECT_EQ(user.UserId, db.column("ADM", "ID").toInt());
}

TEST_F(SignIn, LoginsAreUpperCasedWhenTheSwitchSaysSo)
{
    db.addAccount(AccountSpec("NOWAK").password(PasswordHash("x1"), phArgon2id));
    db.addAccount(AccountSpec("kowal").password(PasswordHash("x1"), phArgon2id));
    struct Case {
        // With the switch at 1 the typed login is upper-cased before the look-up: nowak finds
        // NOWAK, but kowal becomes KOWAL and misses the account stored in lower case. At 0 the
        // login is looked up as typed.
        int usrCap;
        const char* typed;
        const char* signedIn;  // nullptr: the login is refused
    } cases[] = {
        {1, "nowak", "NOWAK"}, {1, "kowal", nullptr}, {0, "nowak", nullptr}, {0, "kowal", "kowal"}, {0, "NOWAK", "NOWAK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.usrCap << " " << c.typed);
        setUsrCap(c.usrCap);
        dialogs.clear();
        // A refused sign-in leaves the signed-in user alone, so without clearing, NOWAK from the
        // first case would still stand in the second.
        user.clear();
        run({{c.typed, "x1"}});
        EXPECT_EQ(signIn({}), c.signedIn != nullptr);
        EXPECT_EQ(user.UserLogin, c.signedIn ? QString::fromLatin1(c.signedIn) : QString());
        EXPECT_EQ(dialogs.texts(), c.signedIn ? QStringList{} : QStringList{kWrongLogin});
    }
}

TEST_F(SignIn, WithoutItsTablesOrSwitchTheDialogDoesNotShow)
{
    setUsrCap(QVariant());
    EXPECT_FALSE(signIn("ADM"));
    EXPECT_EQ(dialogs.texts(), QStringList{"Wystąpił odczytem parametru UsrCap"});
    // No recorded mode means ShowDialog was not called: the refusal comes before the dialog opens.
    EXPECT_TRUE(modes.empty());

    ScratchDatabase empty;
    TSignInContext c = context();
    // Just the connection is swapped; user and rights still belong to the fixture. Missing tables
    // go to FatalStop, while the missing switch above gave an ordinary message.
    c.DB = &empty.conn();
    EXPECT_FALSE(LoginDlg(c, "ADM"));
    EXPECT_EQ(fatal, QStringList{kBaseTablesMessage});
    EXPECT_TRUE(modes.empty());
}

TEST_F(SignIn, ChangeRefusesTheCurrentAndThePreviousPasswordOnly)
{
    db.addAccount(AccountSpec("ZMIANA").password(PasswordHash("a1"), phArgon2id));
    // Afterwards a2 is the current password and a1 the previous one, which the next run relies on.
    run({{"a2", "a2"}});
    EXPECT_TRUE(runMode("ZMIANA", TPassDlgMode::Change));
    dialogs.clear();
    // a2 and a1 are refused as current and previous, a3 with a4 because they differ, and the
    // fourth entry is accepted. The refusals keep the same dialog open, so one run serves all
    // four.
    run({{"a2", "a2"}, {"a1", "a1"}, {"a3", "a4"}, {"a3", "a3"}});
    EXPECT_TRUE(runMode("ZMIANA", TPassDlgMode::Change));
    const QString reused = QStringLiteral("Hasło jest identyczne z jednym z wcześniejszych haseł!");
    EXPECT_EQ(dialogs.texts(), QStringList({reused, reused, "Wprowadź poprawne hasło!\nPowtórzone hasło różni się od nowego hasła.", kChanged}));
    // Now a3 is current and a2 previous. Only one earlier password is remembered, so a1 is free
    // again.
    run({{"a1", "a1"}});  // the password before those two
    EXPECT_TRUE(runMode("ZMIANA", TPassDlgMode::Change));
    expectStored("ZMIANA", "a1", phArgon2id);
    EXPECT_TRUE(passwordsSet.isEmpty()) << "only an administrator's password is handed on";
}

TEST_F(SignIn, SwitchingUserChangesNothingBeforeTheCheckSucceeds)
{
    const int first = db.addAccount(AccountSpec("PIERWSZY").password(PasswordHash("p1"), phArgon2id));
    // The last change is 60 days back, so the right password leads on to a forced change.
    const int second = db.addAccount(AccountSpec("DRUGI").password(PasswordHash("d1"), phArgon2id).changes(1, today.addDays(-60), today));
    run({{"PIERWSZY", "p1"}});
    ASSERT_TRUE(signIn({}));
    ASSERT_EQ(user.UserId, first);

    run({{"DRUGI", "zle"}});                   // wrong password, then cancelled
    run({{"DRUGI", "d1"}});                    // right, but the due change is cancelled
    // Round one takes the wrong-password run. Round two takes the next one, and its change dialog
    // finds the queue empty. Neither may touch user or rights, which have to name the same account
    // throughout.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(signIn("PIERWSZY"));
        EXPECT_EQ(user.UserId, first);
        EXPECT_EQ(user.UserLogin, "PIERWSZY");
        EXPECT_EQ(user.UserFullName, "Jan Kowalski");
        EXPECT_EQ(rights.SignedInUserId(), first);
    }
    run({{"DRUGI", "d1"}});
    run({{"d2", "d2"}});
    EXPECT_TRUE(signIn("PIERWSZY"));
    EXPECT_EQ(user.UserId, second);
    // The rights switch together with the user, once the forced change is done.
    EXPECT_EQ(rights.SignedInUserId(), second);
}

TEST_F(SignIn, AnAdministratorsPasswordIsADigestTheUserMustChange)
{
    // The account starts locked, with 3 of 3 failures, so the checks below also show that setting
    // a password unlocks it.
    db.addAccount(AccountSpec("PRACOWNIK").password(PasswordHash("p1"), phArgon2id).active(2).failures(3, 3));
    // The operators window may hold the same row (an edit of it begun): the password is set in
    // the window's transaction, and committed before it is said to be changed.
    db.conn().execute("UPDATE USER_ SET TEL1 = TEL1 WHERE USERID = 'PRACOWNIK'");
    run({{"tymczas1", "tymczas1"}});
    EXPECT_TRUE(runMode("PRACOWNIK", TPassDlgMode::Change, true));
    // With the operators window open, the typed password is handed on through the hook.
    EXPECT_EQ(passwordsSet, QStringList{"tymczas1"});
    EXPECT_EQ(committed("PRACOWNIK", "PASS_HASH").toInt(), phArgon2idMustChange) << "committed at once";
    // A wrong password afterwards counts, at once.
    run({{"PRACOWNIK", "zle"}});
    EXPECT_FALSE(runMode("PRACOWNIK", TPassDlgMode::Verify));
    EXPECT_TRUE(fatal.isEmpty());
    // One wrong entry gives 1 and not 4, so the administrator's change had set the count back to
    // 0.
    EXPECT_EQ(db.column("PRACOWNIK", "FAIL_CNT").toInt(), 1);
    db.conn().commit();
    expectStored("PRACOWNIK", "tymczas1", phArgon2idMustChange);
    // The state went from 2 back to 1 with the new password, and the one failure since then
    // doesn't lock the account again.
    EXPECT_EQ(committed("PRACOWNIK", "ISACTIVE").toInt(), 1);
    EXPECT_EQ(committed("PRACOWNIK", "FAIL_CNT").toInt(), 1);

    modes.clear();
    run({{"PRACOWNIK", "tymczas1"}});
    // phArgon2idMustChange forces this second dialog; the user's own password is then stored as
    // phArgon2id, which ends the duty to change.
    run({{"wlasne1", "wlasne1"}});
    EXPECT_TRUE(signIn({}));
    EXPECT_EQ(modes.size(), 2u);
    expectStored("PRACOWNIK", "wlasne1", phArgon2id);
}

TEST_F(SignIn, NoPasswordReachesTheSqlTrace)
{
    const QString traceFile = db.files().dir() + QStringLiteral("/trace.sql");
    db::SqlTrace trace(traceFile);
    trace.setActive(true);
    // The trace is attached before the accounts are made, so the setup runs under it too.
    db.conn().setTrace(&trace);

    const QString plain = QStringLiteral("Jawne-Sekret-1");
    const QString md5Password = QStringLiteral("Skrot-Sekret-2");
    const QString md5 = PasswordDigest(md5Password);
    db.addAccount(AccountSpec("SLAD1").password(plain, phPlain));
    db.addAccount(AccountSpec("SLAD2").password(md5, phMd5).failures(0, 5));
    run({{"SLAD1", plain}});
    run({{"Nowe-Sekret-3", "Nowe-Sekret-3"}});
    EXPECT_TRUE(signIn({}));
    // The first entry is wrong and, with a limit of 5, leaves the dialog open for the right one,
    // so the handling of a refused password is traced as well.
    run({{"SLAD2", "Zle-Sekret-4"}, {"SLAD2", md5Password}});
    EXPECT_TRUE(signIn({}));
    run({{"Admin-Sekret-5", "Admin-Sekret-5"}});
    EXPECT_TRUE(runMode("SLAD2", TPassDlgMode::Change, true));
    run({{"SLAD2", "Admin-Sekret-5"}});
    run({{"Wlasne-Sekret-6", "Wlasne-Sekret-6"}});  // the administrator's password must be changed
    // The forced change applies in Verify mode too, not just at sign-in, so this call needs both
    // runs.
    EXPECT_TRUE(runMode("SLAD2", TPassDlgMode::Verify));
    // Detached before the test ends: trace is a local and is destroyed before the fixture's
    // connection, which would otherwise be left with a dangling pointer.
    db.conn().setTrace(nullptr);

    QFile f(traceFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file and the lines kept in memory are searched together, since either could hold a
    // secret.
    const QString text = QString::fromUtf8(f.readAll()) + trace.recent().join('\n');
    // Without this check an empty trace would pass the searches below.
    EXPECT_TRUE(text.contains("USER_")) << "the trace saw the sign-in's statements";
    // "Sekret" is part of each plain password in this test, so it also catches a shortened one,
    // and Wlasne-Sekret-6, which isn't listed by itself.
    QStringList secrets{plain, md5Password, md5, "Nowe-Sekret-3", "Zle-Sekret-4", "Admin-Sekret-5", "Sekret"};
    for (const QString& login : {QStringLiteral("SLAD1"), QStringLiteral("SLAD2")}) {
        secrets << committed(login, "PAS").toString() << committed(login, "PREV_PASS").toString();
        // The part after the last $ is searched by itself in case the trace holds only a piece of
        // the stored text.
        secrets << committed(login, "PAS").toString().section('$', -1);  // the digest's hash part
    }
    for (const QString& s : secrets) {
        // contains() is true for an empty string, so an empty entry would fail the check with no
        // secret in the trace.
        if (s.isEmpty()) continue;
        EXPECT_FALSE(text.contains(s)) << s.toStdString();
    }
}
