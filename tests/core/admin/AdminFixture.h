/*
 * The constructor builds one administrator session, and module() hands it to the code under test
 * through ctx, so the module, the rights object and the tests' own SQL share one connection. A
 * test queues its replies in passAnswers and dialogs, runs an operation, then reads the result
 * from the database, from mailed or from the recorded dialog texts. A hook such as ApplyMenuRights
 * is put into ctx before module() is called.
 */
#pragma once
// The operators window's logic on a copy of the template database: a signed-in administrator
// with the operators right, scripted password windows and a captured mail handler.

#include "support/Accounts.h"
#include "support/Builders.h"

#include "core/signin/PassDlg.h"
#include "core/admin/Uzytkownicy.h"
#include "platform/ui/DialogService.h"

#include <QDir>
#include <QUrl>
#include <deque>

namespace tarvo::test {

inline QString adminPassword() { return QStringLiteral("Stare.Haslo1"); }

class AdminFixture : public ::testing::Test {
protected:
    AdminFixture()
    {
        adminId = rdb.addAccount(AccountSpec(QStringLiteral("ADMIN")).password(core::PasswordHash(adminPassword()), core::phArgon2id));
        const QByteArray admin = rightsWith({bitOf("P_Oper"), bitOf("I_JB")});
        rdb.setRights(adminId, admin, admin);
        // The strings are stored before the rights are opened for the account; a test that changes
        // them later has to open the rights again.
        rights.OpenUserRights(adminId);
        user.UserId = adminId;
        user.UserLogin = QStringLiteral("ADMIN");
        ctx.DB = &rdb.conn();
        ctx.Rights = &rights;
        ctx.User = &user;
        ctx.FrmPath = sourceDir() + QStringLiteral("/reports/");
        ctx.ProgramTitle = QStringLiteral("Tarvo Budżet");
        ctx.NazwaJst = QStringLiteral("Gmina Testowa");
        ctx.OpenUrl = [this](const QUrl& url) {
            mailed.push_back(url);
            return true;
        };
        // Each run of the password window answers with the next pair of texts.
        ctx.ShowPassDialog = [this](core::TPassDlg& dlg) {
            // A window nobody scripted fails the test and counts as refused, because front() on an
            // empty deque is undefined.
            if (passAnswers.empty()) {
                ADD_FAILURE() << "unexpected password window";
                return false;
            }
            // The pair is copied, so pop_front leaves both texts valid. Each run makes one
            // attempt, and whatever is not Accept closes the window as refused.
            const auto [first, second] = passAnswers.front();
            passAnswers.pop_front();
            return dlg.Ok(first, second).outcome == core::TPassDlg::Outcome::Accept;
        };
    }

    std::unique_ptr<core::TdtmUzytkownicy> module() { return std::make_unique<core::TdtmUzytkownicy>(ctx); }

    // A profile row (state -10) and its current function strings.
    int addProfile(const QString& code, const QByteArray& read, const QByteArray& write)
    {
        const int id = rdb.addAccount(AccountSpec(code).active(core::kProfileState));
        rdb.setRights(id, read, write);
        return id;
    }

    // Function rights are stored under type 0 and position 0, rights to a unit under type 1 and
    // the unit's id. Two empty arrays mean that the holder has no current row there.
    std::pair<QByteArray, QByteArray> current(int holder, int typ = 0, int unit = 0)
    {
        db::Statement s(rdb.conn(), QStringLiteral("SELECT RIGHTS_R, RIGHTS_W FROM S_SEC_R WHERE USERID = :U AND HIST = 0"
                                                   " AND TYP = :T AND ID_POZ = :P"));
        s.bind(QStringLiteral("U"), holder);
        s.bind(QStringLiteral("T"), typ);
        s.bind(QStringLiteral("P"), unit);
        s.execute();
        std::pair<QByteArray, QByteArray> r;
        if (s.next()) r = {s.value(0).toByteArray(), s.value(1).toByteArray()};
        s.close();
        return r;
    }

    int count(const QString& sql, const QVariantMap& params = {}) { return rdb.conn().scalar(sql, params).toInt(); }

    // Ticks a grid row by its right code.
    static void tick(data::DataSet& grid, const char* code, const char* field, bool on)
    {
        // A failed assertion leaves only this helper, and the cursor otherwise stays on the ticked
        // row for the caller to read.
        ASSERT_TRUE(grid.Locate(QStringLiteral("KOD_POZ"), QString::fromLatin1(code))) << code;
        grid.Edit();
        grid.FieldByName(QString::fromLatin1(field)).SetAsBoolean(on);
        grid.Post();
    }

    // Moves the grid's cursor to the row. It uses EXPECT because ASSERT cannot return from a
    // function that yields a value.
    static bool gridValue(data::DataSet& grid, const char* code, const char* field)
    {
        EXPECT_TRUE(grid.Locate(QStringLiteral("KOD_POZ"), QString::fromLatin1(code))) << code;
        return grid.FieldByName(QString::fromLatin1(field)).AsBoolean();
    }

    // Declaration order matters: rights is built from this connection, and scopedDialogs must be
    // destroyed before the dialogs it points to.
    RightsDatabase rdb;
    core::TRights rights{rdb.conn()};
    core::TSignedInUser user;
    int adminId = 0;
    core::TUzytkownicyContext ctx;
    std::deque<std::pair<QString, QString>> passAnswers;
    std::vector<QUrl> mailed;
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scopedDialogs{&dialogs};
};

}  // namespace tarvo::test
