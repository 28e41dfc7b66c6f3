#pragma once
// Sign-in, verification of a known login's password, and password change: the logic behind the
// dialog, driven by tests without widgets. Account state (failed attempts, lock, stored password)
// is written in a transaction of its own and committed at once, so a killed program loses none of
// it and the caller's open work is neither committed nor rolled back. The one exception is a
// password an administrator sets: it joins the operators window's work, committed when it closes.

#include "core/Config.h"

#include <QDate>
#include <QString>
#include <functional>

namespace tarvo::db {
class Connection;
}

namespace tarvo::core {

class TRights;
class TPassDlg;

// The signed-in user as the main window keeps it. No password is ever kept.
struct TSignedInUser {
    int UserId = 0;  // USER_.ID, 0 when nobody is signed in
    QString UserLogin;
    QString UserFullName;
    bool signedIn() const { return UserId != 0; }
    void clear() { *this = TSignedInUser(); }
};

// What a dialog run works on and whom it tells.
struct TSignInContext {
    db::Connection* DB = nullptr;
    TSignedInUser* User = nullptr;  // replaced only by a sign-in that succeeds in full
    TRights* Rights = nullptr;      // reopened for the new user when given
    // Set while the operators window is open: a password set then is an administrator's, stored
    // as a digest the user must change, and the random-password button shows.
    bool OperatorsWindowOpen = false;
    // The start-up's way out (shows the text followed by the closing note); an error box when unset.
    std::function<void(const QString&)> FatalStop;
    // Hands an administrator's new password to the operators window at the moment it is set,
    // the only moment it can be printed or mailed.
    std::function<void(const QString&)> PasswordSet;
    // The day the rules compare with; the system date when unset.
    std::function<QDate()> Today;
    // Shows one run and tells whether it closed with OK; the dialog window when unset.
    std::function<bool(TPassDlg&)> ShowDialog;
};

enum class TPassDlgMode { SignIn = 0, Verify = 1, Change = 2 };


// Texts and field states of one mode.
struct TPassDlgTexts {
    QString caption, label1, label2, label3;
    bool userEditable = true;
    bool userMasked = false;
    bool randomVisible = false;
};
TPassDlgTexts PassDlgTexts(TPassDlgMode mode, bool operatorsWindowOpen);

// One run of the dialog: its mode, its login, whether a change became due.
class TPassDlg {
public:
    TPassDlg(TSignInContext& ctx, TPassDlgMode mode, const QString& login);

    // Reads the CONF switch UsrCap; false (after the message) when the row is missing.
    bool Prepare();

    TPassDlgMode mode() const { return mode_; }
    TPassDlgTexts Texts() const { return PassDlgTexts(mode_, ctx_.OperatorsWindowOpen); }
    bool UpperCaseLogins() const { return upperCase_; }
    // The login as the login field shows it (upper-cased when logins are).
    QString InitialUserText() const;
    QString Login() const { return login_; }
    bool ChangeDue() const { return changeDue_; }
    // The account signed in or verified by the last successful OK.
    int AccountId() const { return accountId_; }
    QString AccountFullName() const { return fullName_; }

    enum class Outcome { Stay, Accept, Reject };
    enum class Focus { None, User, Haslo };
    struct Reply {
        Outcome outcome = Outcome::Stay;
        Focus focus = Focus::None;
        bool clearUser = false;
        bool clearHaslo = false;
    };
    // OK pressed with the texts of the two fields (login and password, or in the change mode the
    // new password and its repetition).
    Reply Ok(const QString& userText, const QString& hasloText);

    // The check behind OK in the sign-in and verification modes, for the login in userText.
    bool CheckUserPassword(const QString& userText, const QString& typed);
    // What the last refusal asks of the fields.
    const Reply& LastReply() const { return reply_; }

    // "Losuj hasło": a new random password, shown to the administrator.
    QString DrawPassword();

private:
    Reply signInOrVerify(const QString& userText, const QString& typed);
    Reply change(const QString& password, const QString& repeated);
    QDate today() const;

    TSignInContext& ctx_;
    TPassDlgMode mode_;
    QString login_;
    bool upperCase_ = false;
    bool changeDue_ = false;
    int accountId_ = 0;
    QString fullName_;
    Reply reply_;
};

// Runs the dialog; true when it ended with OK (and a change it made due succeeded too).
bool RunPassDlg(TSignInContext& ctx, const QString& login, TPassDlgMode mode);
// Sign-in; the login given shows in the login field.
bool LoginDlg(TSignInContext& ctx, const QString& login);
// The signed-in user verifies the password and then sets a new one.
bool ChangePasswordDlg(TSignInContext& ctx);

}  // namespace tarvo::core
