// The sign-in window driven with keys in each of its modes, offscreen.
#include "support/Accounts.h"

#include "core/ErrorLog.h"
#include "core/signin/PassDlg.h"
#include "core/signin/Rights.h"
#include "core/signin/frmPassDlg.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>

using namespace tarvo;
using namespace tarvo::core;
using namespace tarvo::test;

namespace {

// Runs one step against each password window as it shows, in order.
class WindowDriver {
public:
    using Step = std::function<void(TFrmPassDlg&)>;
    // Create the driver before the call that opens the window: that call blocks in its own event
    // loop, and the timer runs the steps from inside it.
    explicit WindowDriver(std::deque<Step> steps) : steps_(std::move(steps))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(5);
    }
    // A step left over means that an expected window never opened, which would otherwise pass
    // unnoticed.
    ~WindowDriver() { EXPECT_TRUE(steps_.empty()) << steps_.size() << " window(s) never showed"; }

private:
    void poll()
    {
        auto* dlg = qobject_cast<TFrmPassDlg*>(QApplication::activeModalWidget());
        // The steps process events themselves, so the timer can fire again while one is running.
        // The mark keeps a window from being driven twice.
        if (!dlg || dlg->property("driven").toBool()) return;
        dlg->setProperty("driven", true);
        if (steps_.empty()) {
            ADD_FAILURE() << "unexpected window " << dlg->windowTitle().toStdString();
            // Without closing the window the blocking call under test would never return and the
            // run would hang.
            dlg->reject();
            return;
        }
        // The step leaves the queue before it runs, so a further window opened meanwhile would get
        // the next step and not this one again.
        Step step = std::move(steps_.front());
        steps_.pop_front();
        dlg->activateWindow();
        static_cast<void>(QTest::qWaitForWindowActive(dlg));  // the steps' focus checks tell when it did not
        step(*dlg);
        if (dlg->isVisible()) {
            ADD_FAILURE() << "the step left the window open";
            dlg->reject();
        }
    }

    std::deque<Step> steps_;
    QTimer timer_;
};

// Keys go where the focus is, as a user's would.
QWidget* focused(TFrmPassDlg& dlg)
{
    QWidget* w = QApplication::focusWidget();
    // The missing focus is recorded as a failure, and the key goes to the window itself so that
    // the test can carry on.
    if (!w) ADD_FAILURE() << "nothing has the focus";
    return w ? w : &dlg;
}

// The focus is looked up once per call, so the whole text goes to one field; the next call finds
// the new focus.
void type(TFrmPassDlg& dlg, const QString& text) { QTest::keyClicks(focused(dlg), text); }
void press(TFrmPassDlg& dlg, Qt::Key key) { QTest::keyClick(focused(dlg), key); }

void expectTexts(TFrmPassDlg& dlg, const char* caption, const char* label1, const char* label2, const char* label3)
{
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(caption));
    EXPECT_EQ(dlg.Label1->text(), QString::fromUtf8(label1));
    EXPECT_EQ(dlg.Label2->text(), QString::fromUtf8(label2));
    EXPECT_EQ(dlg.Label3->text(), QString::fromUtf8(label3));
    // Haslo is masked in every mode, while the meaning of the User field changes with the mode.
    EXPECT_EQ(dlg.Haslo->echoMode(), QLineEdit::Password);
}

class PassWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The account is stored with a hash of secret; its id is what a successful sign-in has to
        // report.
        id = db.addAccount(AccountSpec("KLAWISZ").password(PasswordHash(secret), phArgon2id));
        // The context holds plain pointers to the fixture's members, so it is usable only while
        // they live.
        ctx.DB = &db.conn();
        ctx.User = &user;
        ctx.Rights = &rights;
        // Records each password reported through the callback, so that a test can also show that
        // none was.
        ctx.PasswordSet = [this](const QString& p) { passwordsSet << p; };
    }

    // The order of the members matters: rights is built from db, and scope points at dialogs and
    // so has to be destroyed before it.
    RightsDatabase db;
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scope{&dialogs};
    TSignedInUser user;
    TRights rights{db.conn()};
    TSignInContext ctx;
    QStringList passwordsSet;
    const QString secret = QStringLiteral("Tajne-Klawisz-7");
    int id = 0;
};

}  // namespace

TEST_F(PassWindow, SignInByKeys)
{
    const QString logFile = db.files().dir() + QStringLiteral("/except.log");
    // The step runs while LoginDlg below is still waiting, so it can look at user before and after
    // each attempt.
    WindowDriver driver({[&](TFrmPassDlg& dlg) {
        expectTexts(dlg, "Logowanie do systemu", "Podaj nazwę użytkownika oraz hasło dostępu do systemu", "Nazwa użytkownika:",
                    "Hasło dostępu:");
        EXPECT_FALSE(dlg.btnRandom->isVisible());
        EXPECT_FALSE(dlg.User->isReadOnly());
        EXPECT_EQ(QApplication::focusWidget(), dlg.User);

        type(dlg, "klawisz");
        EXPECT_EQ(dlg.User->text(), "KLAWISZ");  // logins are upper case in the template
        press(dlg, Qt::Key_Return);              // Enter in the login field moves on
        EXPECT_EQ(QApplication::focusWidget(), dlg.Haslo);
        EXPECT_TRUE(dlg.isVisible());

        type(dlg, "zle");
        press(dlg, Qt::Key_Return);
        EXPECT_EQ(dialogs.texts(), QStringList{"Podane hasło dostępu nie jest poprawne!"});
        // After a wrong password the field is emptied and keeps the focus, so the next text starts
        // from nothing.
        EXPECT_EQ(dlg.Haslo->text(), QString());
        EXPECT_EQ(QApplication::focusWidget(), dlg.Haslo);
        EXPECT_EQ(user.UserId, 0) << "nobody is signed in before the check succeeds";

        // An error reported while a password is typed writes no field contents.
        type(dlg, secret);
        // The error is reported while the whole password stands in the field, the moment at which
        // a report could pick it up.
        TAppException handler;
        handler.setErrorLog(logFile);
        handler.HandleException(nullptr, QStringLiteral("Błąd testowy"));
        press(dlg, Qt::Key_Return);
    }});
    // Returns only when the window has closed, so the checks below see the final state.
    EXPECT_TRUE(LoginDlg(ctx, QString()));
    EXPECT_EQ(user.UserLogin, "KLAWISZ");
    EXPECT_EQ(user.UserId, id);

    QFile log(logFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("testowy")) << "the report was written";
    // Looks for the first part of the password only, so a partly written one is found as well.
    EXPECT_FALSE(text.contains("Tajne")) << text.toStdString();
}

TEST_F(PassWindow, VerifyByKeysAndCancelByEscape)
{
    // Two windows open in this test, one after the other: the first step serves the verification,
    // the second the sign-in that is cancelled.
    WindowDriver driver({[&](TFrmPassDlg& dlg) {
                             expectTexts(dlg, "Weryfikacja hasła", "Podaj hasło dostępu do systemu", "Nazwa użytkownika:",
                                         "Hasło dostępu:");
                             EXPECT_TRUE(dlg.User->isReadOnly());
                             EXPECT_EQ(dlg.User->text(), "KLAWISZ");
                             EXPECT_EQ(QApplication::focusWidget(), dlg.Haslo);
                             press(dlg, Qt::Key_Backtab);  // the login is out of the tab order
                             EXPECT_NE(QApplication::focusWidget(), dlg.User);
                             // Shift+Tab has moved the focus away, so it is put back before
                             // typing.
                             dlg.Haslo->setFocus();
                             type(dlg, secret);
                             press(dlg, Qt::Key_Return);
                         },
                         [&](TFrmPassDlg& dlg) {
                             type(dlg, "KLAWISZ");
                             press(dlg, Qt::Key_Escape);
                         }});
    EXPECT_TRUE(RunPassDlg(ctx, "KLAWISZ", TPassDlgMode::Verify));
    EXPECT_EQ(user.UserId, 0) << "verification signs nobody in";
    // Escape makes the sign-in return false without any message, as the empty list of dialogs
    // confirms.
    EXPECT_FALSE(LoginDlg(ctx, QString()));
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(PassWindow, ChangeByKeysWithTheRandomPassword)
{
    QString drawn;
    WindowDriver driver({[&](TFrmPassDlg& dlg) {
        expectTexts(dlg, "Zmiana hasła", "Podaj nowe hasło dostępu do systemu", "Nowe hasło dostępu:", "Powtórz nowe hasło:");
        // In this mode User takes the new password and Haslo its repetition, so both are masked.
        EXPECT_EQ(dlg.User->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dlg.User->text(), QString());
        EXPECT_TRUE(dlg.btnRandom->isVisible()) << "the operators window is open";
        EXPECT_EQ(QApplication::focusWidget(), dlg.User);

        type(dlg, "abc1");
        EXPECT_EQ(dlg.User->text(), "abc1") << "a new password keeps its case";
        press(dlg, Qt::Key_Return);
        // Return in the first field only moved the focus on, so this goes into the repetition and
        // makes the two differ.
        type(dlg, "abc2");
        press(dlg, Qt::Key_Return);
        EXPECT_EQ(dialogs.texts(), QStringList{"Wprowadź poprawne hasło!\nPowtórzone hasło różni się od nowego hasła."});
        // After the mismatch the focus returns to the first field.
        EXPECT_EQ(QApplication::focusWidget(), dlg.User);

        dialogs.clear();
        // The button fills both fields with the same drawn password and shows it in a dialog.
        QTest::mouseClick(dlg.btnRandom, Qt::LeftButton);
        drawn = dlg.User->text();
        EXPECT_EQ(dlg.Haslo->text(), drawn);
        EXPECT_EQ(dialogs.texts(), QStringList{"Wylosowane hasło:\n" + drawn});
        // The click may have moved the focus to the button, and Return has to be pressed in the
        // repetition field to finish.
        dlg.Haslo->setFocus();
        press(dlg, Qt::Key_Return);
    }});
    // Set before the window opens, because this is what makes the random button visible.
    ctx.OperatorsWindowOpen = true;
    EXPECT_TRUE(RunPassDlg(ctx, "KLAWISZ", TPassDlgMode::Change));
    EXPECT_EQ(drawn.size(), 10);
    EXPECT_EQ(passwordsSet, QStringList{drawn});
    // A password set from the operators window is stored with the must-change mark. The hash
    // itself is still Argon2id, as the next check shows.
    EXPECT_EQ(db.column("KLAWISZ", "PASS_HASH").toInt(), phArgon2idMustChange);
    EXPECT_TRUE(PasswordMatches(drawn, db.column("KLAWISZ", "PAS").toString(), phArgon2id));
}

// Without the operators window the same change has no random button, stores the plain phArgon2id
// mark and does not call PasswordSet.
TEST_F(PassWindow, RandomButtonOnlyForTheAdministrator)
{
    WindowDriver driver({[&](TFrmPassDlg& dlg) {
        EXPECT_FALSE(dlg.btnRandom->isVisible());
        type(dlg, "nowe-1");
        // The first Return moves to the repetition, and the second one, with both texts equal,
        // finishes the change.
        press(dlg, Qt::Key_Return);
        type(dlg, "nowe-1");
        press(dlg, Qt::Key_Return);
    }});
    EXPECT_TRUE(RunPassDlg(ctx, "KLAWISZ", TPassDlgMode::Change));
    EXPECT_EQ(db.column("KLAWISZ", "PASS_HASH").toInt(), phArgon2id);
    EXPECT_TRUE(passwordsSet.isEmpty());
}
