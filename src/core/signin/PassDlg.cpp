/*
 * Checks a typed login and password against USER_, forces a password change where one is due,
 * writes new passwords and counts refused attempts. RunPassDlg drives the flow: it probes the
 * table, calls Prepare for the upper-case setting, shows the window, whose entries go through Ok,
 * and runs itself again in Change mode when ChangeDue says so. The signed-in user and the rights
 * are set last, from the account id, login and name that CheckUserPassword left in the dialog. The
 * reply_ member carries the outcome of one Ok, so each call starts by clearing it.
 */
#include "core/signin/PassDlg.h"

#include "core/signin/Passwords.h"
#include "core/signin/Rights.h"
#include "core/signin/frmPassDlg.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"

#include <optional>
#include <stdexcept>

namespace tarvo::core {

namespace {

const QString kWrongLogin = QStringLiteral("Podana nazwa użytkownika nie jest poprawna!");
const QString kWrongPassword = QStringLiteral("Podane hasło dostępu nie jest poprawne!");
const QString kInactive = QStringLiteral("Konto użytkownika nie jest aktywne!");
const QString kLocked = QStringLiteral("Przekroczono limit nieudanych prób zalogowania.\nKonto zostało zablokowane!\n"
                                       "W celu odblokowania konta skontaktuj się z administratorem.");
// The system's words, then ours: which of the two entries is wrong.
const QString kRepeatDiffers = QStringLiteral("Wprowadź poprawne hasło!\nPowtórzone hasło różni się od nowego hasła.");
const QString kEmptyPassword = QStringLiteral("Hasło nie może być puste!");
const QString kReused = QStringLiteral("Hasło jest identyczne z jednym z wcześniejszych haseł!");
const QString kChanged = QStringLiteral("Hasło zostało zmienione.");
const QString kSaveFailed = QStringLiteral("Błąd przy zapisie nowego hasła!\nHasło NIE zostało zmienione.");
const QString kChangeRequired = QStringLiteral("Hasło użytkownika wymaga zmiany!");
const QString kUsrCapMissing = QStringLiteral("Wystąpił odczytem parametru UsrCap");

// The account columns the dialog reads; the password forms are wiped when it goes.
struct Account {
    int id = 0;
    QString pas;
    int passHash = phPlain;
    QString prevPass;
    int ptype = 0;
    QDate lastChange, nextChange;
    int isActive = 0;
    QString fullName;

    // Copying is off, so an Account goes to readAccount by reference and no second one holding the
    // password forms arises.
    Account() = default;
    Account(const Account&) = delete;
    Account& operator=(const Account&) = delete;
    ~Account()
    {
        WipeSecret(pas);
        WipeSecret(prevPass);
    }
};

// Locates a login exactly (USERID is case-sensitive); false when no row has it.
bool readAccount(db::Connection& db, const QString& login, Account& a)
{
    // NULL columns read as 0, an empty string or a null date, so a NULL ISACTIVE counts as
    // inactive further on. When no row matches, the struct keeps its defaults and only the result
    // tells the caller.
    db::Statement s(db, QStringLiteral("SELECT ID, PAS, PASS_HASH, PREV_PASS, PTYPE, LAST_PASS_CH, NEXT_PASS_CH, ISACTIVE,"
                                       " IMIE, NAZWISKO FROM USER_ WHERE USERID = :LOGIN"));
    s.bind(QStringLiteral("LOGIN"), login);
    s.execute();
    const bool found = s.next();
    if (found) {
        a.id = s.value(0).toInt();
        a.pas = s.value(1).toString();
        a.passHash = s.value(2).toInt();
        a.prevPass = s.value(3).toString();
        a.ptype = s.value(4).toInt();
        a.lastChange = s.value(5).toDate();
        a.nextChange = s.value(6).toDate();
        a.isActive = s.value(7).toInt();
        a.fullName = s.value(8).toString() + QLatin1Char(' ') + s.value(9).toString();
    }
    s.close();
    return found;
}

// Writes one UPDATE of USER_ in an autonomous transaction: committed at once, whatever becomes
// of the connection's own transaction. `declarations` are the block's parameters
// ("ID INTEGER = :ID, ..."), which the update reads as :ID and so on. When the row is locked,
// perhaps by this connection's own open work (an administrator editing the account), the update
// joins that work instead; a lock held by another workstation fails it here too.
void writeAccountNow(db::Connection& db, const QString& declarations, const QString& update, const QVariantMap& params)
{
    try {
        // Both texts go in through one two-argument arg call, which fills %1 and %2 in a single
        // pass. The block's parameters bear the same names as the placeholders in the update, and
        // that is what lets the fallback below run the same text with the same values as a plain
        // statement.
        db.execute(QStringLiteral("EXECUTE BLOCK (%1) AS BEGIN IN AUTONOMOUS TRANSACTION DO %2; END").arg(declarations, update),
                   params);
    } catch (const db::DbError& e) {
        // Only a lock conflict is retried; any other database error goes to the caller, which
        // reports it.
        if (!e.is(db::ErrorKind::LockConflict)) throw;
        db.execute(update, params);
    }
}

// Without a FatalStop handler this shows a message and returns, so callers must still return their
// own failure afterwards.
void fatalStop(const TSignInContext& ctx, const QString& text)
{
    if (ctx.FatalStop)
        ctx.FatalStop(text);
    else
        ui::dialogs().error(text);
}

}  // namespace

TPassDlgTexts PassDlgTexts(TPassDlgMode mode, bool operatorsWindowOpen)
{
    // The values are assigned by position: four texts, then three flags. Reordering the fields of
    // TPassDlgTexts would swap captions or flags without a compile error where the types agree.
    // The operators-window state matters in Change mode alone.
    TPassDlgTexts t;
    switch (mode) {
    case TPassDlgMode::SignIn:
        t = {QStringLiteral("Logowanie do systemu"), QStringLiteral("Podaj nazwę użytkownika oraz hasło dostępu do systemu"),
             QStringLiteral("Nazwa użytkownika:"), QStringLiteral("Hasło dostępu:"), true, false, false};
        break;
    case TPassDlgMode::Verify:
        t = {QStringLiteral("Weryfikacja hasła"), QStringLiteral("Podaj hasło dostępu do systemu"),
             QStringLiteral("Nazwa użytkownika:"), QStringLiteral("Hasło dostępu:"), false, false, false};
        break;
    case TPassDlgMode::Change:
        t = {QStringLiteral("Zmiana hasła"), QStringLiteral("Podaj nowe hasło dostępu do systemu"),
             QStringLiteral("Nowe hasło dostępu:"), QStringLiteral("Powtórz nowe hasło:"), true, true, operatorsWindowOpen};
        break;
    }
    return t;
}

TPassDlg::TPassDlg(TSignInContext& ctx, TPassDlgMode mode, const QString& login) : ctx_(ctx), mode_(mode), login_(login)
{
}

// The context may supply the day. The expiry checks and the dates written to USER_ all take it
// from here, so they agree with one another.
QDate TPassDlg::today() const { return ctx_.Today ? ctx_.Today() : QDate::currentDate(); }

// Must run before Ok, because it loads the upper-case setting that the login lookup depends on. A
// missing UsrCap row gives its own message and false, while a database error takes the fatal path.
bool TPassDlg::Prepare()
{
    changeDue_ = false;
    try {
        db::Statement s(*ctx_.DB, QStringLiteral("SELECT PARNUM FROM CONF WHERE KOD = :KOD ORDER BY IDPAR"));
        s.bind(QStringLiteral("KOD"), QStringLiteral("UsrCap"));
        s.execute();
        const bool found = s.next();
        // With several UsrCap rows the lowest IDPAR wins. Only the value 1 turns upper-casing on;
        // a NULL PARNUM reads 0 and leaves it off.
        upperCase_ = found && s.value(0).toInt() == 1;
        s.close();
        if (!found) {
            ui::dialogs().error(kUsrCapMissing);
            return false;
        }
    } catch (const db::DbError&) {
        fatalStop(ctx_, kBaseTablesMessage);
        return false;
    }
    // In Change mode the login names an existing account exactly and isn't typed by anyone, so it
    // stays as passed in.
    if (mode_ != TPassDlgMode::Change && upperCase_) login_ = login_.toUpper();
    return true;
}

// In Change mode the first box takes the new password, so the login must not be filled in there.
QString TPassDlg::InitialUserText() const { return mode_ == TPassDlgMode::Change ? QString() : login_; }

// The meaning of the two texts depends on the mode: login and password when signing in or
// verifying, new password and its repetition when changing.
TPassDlg::Reply TPassDlg::Ok(const QString& userText, const QString& hasloText)
{
    reply_ = {};
    return mode_ == TPassDlgMode::Change ? change(userText, hasloText) : signInOrVerify(userText, hasloText);
}

// Runs its checks in a fixed order: the login exists, the password matches, the account is active.
// The id and name are cleared first and set again only on success, so a refused attempt leaves no
// identity from an earlier one. On refusal reply_ says which box to clear and focus.
bool TPassDlg::CheckUserPassword(const QString& userText, const QString& typed)
{
    reply_ = {};
    accountId_ = 0;
    fullName_.clear();
    changeDue_ = false;  // due for the account checked now, not for one tried before
    const QString login = upperCase_ ? userText.toUpper() : userText;
    Account a;
    if (!readAccount(*ctx_.DB, login, a)) {
        ui::dialogs().error(kWrongLogin);
        reply_.clearUser = true;
        reply_.focus = Focus::User;
        return false;
    }
    const QDate day = today();
    // The planned date itself is still in time: with a last change on 1 April and the next on 1
    // May, the change falls due on 2 May. A next date not later than the last change switches this
    // rule off, as do two null dates.
    if (day > a.nextChange && a.lastChange < a.nextChange) changeDue_ = true;
    // Accounts with PTYPE 1 also expire 30 days after the last change: changed on 1 April, still
    // good on 1 May, due on 2 May. A null last change stays null after addDays and sorts before
    // today, so it counts as due.
    if (a.ptype == 1 && day > a.lastChange.addDays(30)) changeDue_ = true;

    if (!PasswordMatches(typed, a.pas, a.passHash)) {
        ui::dialogs().error(kWrongPassword);
        reply_.clearHaslo = true;
        reply_.focus = Focus::Haslo;
        return false;
    }
    // Plain text, an administrator's password and a first sign-in all ask for a new password.
    // The first sign-in's activation is written with that change, so a cancelled change asks again.
    if (a.passHash == phPlain || a.passHash == phArgon2idMustChange || a.isActive == -1) changeDue_ = true;

    // The digest can be made here because the typed text has just matched the stored form. Plain
    // text becomes phArgon2idMustChange, not phArgon2id: once the row is rewritten nothing else
    // would recall that a change is owed, and cancelling it would drop the demand. The previous
    // password is digested as well, with NULL kept for an empty one.
    if (a.passHash == phPlain || a.passHash == phMd5) {
        // An old stored form is replaced by a digest now; plain text keeps its forced change.
        writeAccountNow(*ctx_.DB, QStringLiteral("ID INTEGER = :ID, PAS VARCHAR(128) = :PAS, H SMALLINT = :H, PREV VARCHAR(128) = :PREV"),
                        QStringLiteral("UPDATE USER_ SET PAS = :PAS, PASS_HASH = :H, PREV_PASS = :PREV WHERE ID = :ID"),
                        {{QStringLiteral("ID"), a.id},
                         {QStringLiteral("PAS"), PasswordHash(typed)},
                         {QStringLiteral("H"), a.passHash == phPlain ? phArgon2idMustChange : phArgon2id},
                         {QStringLiteral("PREV"), a.prevPass.isEmpty() ? QVariant() : QVariant(PreviousPasswordDigest(a.prevPass))}});
    }
    // Tested after the password, so the inactive message appears only to someone who typed the
    // right one. The value 2, which the failure limit sets, is refused here like 0.
    if (a.isActive != 1 && a.isActive != -1) {
        ui::dialogs().error(kInactive);
        reply_.clearHaslo = true;
        reply_.focus = Focus::Haslo;
        return false;
    }
    login_ = login;
    accountId_ = a.id;
    fullName_ = a.fullName;
    return true;
}

TPassDlg::Reply TPassDlg::signInOrVerify(const QString& userText, const QString& typed)
{
    try {
        if (CheckUserPassword(userText, typed)) {
            reply_.outcome = Outcome::Accept;
            return reply_;
        }
        // CheckUserPassword doesn't say why it refused, so the id is looked up again with the same
        // upper-casing. An unknown login has no row to count against and keeps the reply already
        // prepared.
        const QString login = upperCase_ ? userText.toUpper() : userText;
        const QVariant id = ctx_.DB->scalar(QStringLiteral("SELECT ID FROM USER_ WHERE USERID = :LOGIN"),
                                            {{QStringLiteral("LOGIN"), login}});
        if (id.isNull()) return reply_;
        // Counted and committed at once; the limit locks the account in the same statement.
        writeAccountNow(*ctx_.DB, QStringLiteral("ID INTEGER = :ID, TODAY DATE = :TODAY"),
                        QStringLiteral("UPDATE USER_ SET FAIL_CNT = FAIL_CNT + 1, FAIL_LAST = :TODAY,"
                                       " ISACTIVE = IIF(FAIL_MAX > 0 AND FAIL_CNT + 1 >= FAIL_MAX, 2, ISACTIVE) WHERE ID = :ID"),
                        {{QStringLiteral("ID"), id}, {QStringLiteral("TODAY"), today()}});
        db::Statement s(*ctx_.DB, QStringLiteral("SELECT FAIL_CNT, FAIL_MAX FROM USER_ WHERE ID = :ID"));
        s.bind(QStringLiteral("ID"), id);
        s.execute();
        const bool locked = s.next() && s.value(1).toInt() > 0 && s.value(0).toInt() >= s.value(1).toInt();
        s.close();
        if (locked) {
            ui::dialogs().error(kLocked);
            // Drops the clear-and-focus hints of the failed check, since the locked account is
            // answered with Reject instead of another try.
            reply_ = {};
            reply_.outcome = Outcome::Reject;
        }
        return reply_;
    } catch (const std::exception&) {
        // Any failure while checking or counting ends in Reject, so a database error can't pass as
        // an accepted password.
        fatalStop(ctx_, kBaseTablesMessage);
        reply_ = {};
        reply_.outcome = Outcome::Reject;
        return reply_;
    }
}

TPassDlg::Reply TPassDlg::change(const QString& password, const QString& repeated)
{
    // The answer for each refused entry: focus returns to the first box, which holds the new
    // password in this mode.
    Reply stay;
    stay.focus = Focus::User;
    if (password != repeated) {
        ui::dialogs().error(kRepeatDiffers);
        return reply_ = stay;
    }
    if (password.isEmpty()) {
        ui::dialogs().error(kEmptyPassword);
        return reply_ = stay;
    }
    try {
        Account a;
        // Caught below, so a vanished account is reported as a failed save.
        if (!readAccount(*ctx_.DB, login_, a)) throw std::runtime_error("no account");
        // Only the current password and the stored previous one are barred. PREV_PASS then takes
        // the outgoing password: going from A, with B as previous, to C leaves A as previous, and
        // B may be used again.
        if (PasswordMatches(password, a.pas, a.passHash) || MatchesPreviousPassword(password, a.prevPass)) {
            ui::dialogs().error(kReused);
            return reply_ = stay;
        }
        const bool byAdministrator = ctx_.OperatorsWindowOpen;
        const QVariantMap values{
            {QStringLiteral("ID"), a.id},
            {QStringLiteral("TODAY"), today()},
            {QStringLiteral("PAS"), PasswordHash(password)},
            {QStringLiteral("H"), byAdministrator ? phArgon2idMustChange : phArgon2id},
            {QStringLiteral("PREV"), a.pas.isEmpty() ? QVariant() : QVariant(PreviousPasswordForm(a.pas, a.passHash))}};
        const QString update = QStringLiteral(
            "UPDATE USER_ SET LAST_PASS_CH = :TODAY, PREV_PASS = :PREV, PAS = :PAS, PASS_HASH = :H,"
            " ISACTIVE = 1, FAIL_CNT = 0 WHERE ID = :ID");
        if (byAdministrator) {
            // An operation of the operators window, which may hold this very row in an edit: in its
            // transaction, committed before the password is said to be changed.
            try {
                ctx_.DB->execute(update, values);
                ctx_.DB->commit();
            } catch (...) {
                // A failing rollback is swallowed so that the rethrow below still carries the
                // original error to the outer handler.
                try {
                    ctx_.DB->rollback();
                } catch (const std::exception&) {
                    // the transaction is gone either way
                }
                throw;
            }
        } else {
            writeAccountNow(*ctx_.DB,
                            QStringLiteral("ID INTEGER = :ID, TODAY DATE = :TODAY, PAS VARCHAR(128) = :PAS,"
                                           " H SMALLINT = :H, PREV VARCHAR(128) = :PREV"),
                            update, values);
        }
        accountId_ = a.id;
    } catch (const std::exception&) {
        ui::dialogs().error(kSaveFailed);
        return reply_ = stay;
    }
    // Runs after the write has succeeded and outside the try, so an error in the callback isn't
    // reported as a failed save.
    if (ctx_.OperatorsWindowOpen && ctx_.PasswordSet) ctx_.PasswordSet(password);
    ui::dialogs().information(kChanged);
    reply_ = {};
    reply_.outcome = Outcome::Accept;
    return reply_;
}

// Nothing is stored here; the drawn password takes effect only once it passes through Ok in Change
// mode.
QString TPassDlg::DrawPassword()
{
    const QString password = RandomPassword();
    ui::dialogs().information(QStringLiteral("Wylosowane hasło:\n") + password);
    return password;
}

bool RunPassDlg(TSignInContext& ctx, const QString& login, TPassDlgMode mode)
{
    TPassDlg dlg(ctx, mode, login);
    try {
        // Reads one id just to prove that USER_ can be queried before a window opens; an empty
        // table passes.
        ctx.DB->scalar(QStringLiteral("SELECT FIRST 1 ID FROM USER_"));
    } catch (const db::DbError&) {
        fatalStop(ctx, kBaseTablesMessage);
        return false;
    }
    if (!dlg.Prepare()) return false;
    bool ok = ctx.ShowDialog ? ctx.ShowDialog(dlg) : ShowPassDlgWindow(dlg);
    // The nested call can't recurse further, because Change mode is excluded by this condition. It
    // receives the login as CheckUserPassword normalised it, and cancelling it fails the whole
    // sign-in.
    if (ok && mode != TPassDlgMode::Change && dlg.ChangeDue()) {
        ok = RunPassDlg(ctx, dlg.Login(), TPassDlgMode::Change);
        if (!ok) ui::dialogs().error(kChangeRequired);
    }
    if (ok && mode == TPassDlgMode::SignIn) {
        // Only now, with the password checked (and changed where due), does the signed-in user change.
        if (ctx.User) {
            ctx.User->UserId = dlg.AccountId();
            ctx.User->UserLogin = dlg.Login();
            ctx.User->UserFullName = dlg.AccountFullName();
        }
        if (ctx.Rights) ctx.Rights->OpenUserRights(dlg.AccountId());
    }
    return ok;
}

bool LoginDlg(TSignInContext& ctx, const QString& login) { return RunPassDlg(ctx, login, TPassDlgMode::SignIn); }

bool ChangePasswordDlg(TSignInContext& ctx)
{
    const QString login = ctx.User ? ctx.User->UserLogin : QString();
    // The new password is asked for only after the current one has been verified; a cancelled or
    // rejected verification ends here.
    return RunPassDlg(ctx, login, TPassDlgMode::Verify) && RunPassDlg(ctx, login, TPassDlgMode::Change);
}

}  // namespace tarvo::core
