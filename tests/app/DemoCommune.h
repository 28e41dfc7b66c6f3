#pragma once
// The demo commune of `tarvo-db create --demo` and the program over it as scripts/run starts it:
// one demo database per test suite, made by the tool, a copy of it for each test, the main
// window with every subsystem's openers, and the first sign-in of an account with the empty
// password (ADM unless a test signs in another).

#include "support/ActInWindow.h"
#include "support/ModalShown.h"
#include "support/QuietUpgradeUi.h"
#include "support/TestDatabase.h"
#include "support/ToolRun.h"
#include "support/WindowHands.h"

#include "app/Openers.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/mainwindow/dmMain.h"
#include "core/signin/PassDlg.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace tarvo::test {

class DemoCommune : public ::testing::Test {
protected:
    static QTemporaryDir*& demoDir()
    {
        static QTemporaryDir* dir = nullptr;
        return dir;
    }
    static QString demoPath() { return demoDir()->filePath(QStringLiteral("demo.fdb")); }
    static void SetUpTestSuite()
    {
        demoDir() = new QTemporaryDir;
        const ToolRun r = runTool({QStringLiteral("create"), demoPath(), QStringLiteral("--demo")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete demoDir();
        demoDir() = nullptr;
    }

    // The program as scripts/run starts it: the data files and reports of the source tree, the
    // second-generation schedules; the account `signInLogin` signs in with the empty password and
    // sets a new one.
    void start()
    {
        ASSERT_TRUE(QFile::exists(demoPath()));
        const QString exePath = QDir(config.dir()).filePath(QStringLiteral("tarvo"));
        const QString iniPath = QDir(config.dir()).filePath(QStringLiteral("Tarvo.ini"));
        QFile win(config.winIni());
        ASSERT_TRUE(win.open(QIODevice::WriteOnly));
        win.write(QStringLiteral("[KWENDOR]\ntarvo=%1\n").arg(iniPath).toUtf8());
        win.close();
        QFile ini(iniPath);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Config]\nMainPath=%1/src/app/\nDataPath=%2/\nDBPath=%3/\nDBBase=%4\nFrmPath=%1/reports/\nVerHarm=1\n")
                      .arg(sourceDir(), config.dir(), db.dir(), QFileInfo(db.path()).fileName())
                      .toUtf8());
        ini.close();
        form = std::make_unique<core::TMainForm>(registry);
        app::RegisterOpeners(registry, *form);
        form->UpgradeMessages = &upgradeUi;
        form->SignIn.ShowDialog = [this](core::TPassDlg& d) {
            const QString chosen = QStringLiteral("Zielona-Laka-2027!");
            const bool change = d.mode() == core::TPassDlgMode::Change;
            return (change ? d.Ok(chosen, chosen) : d.Ok(signInLogin, QString())).outcome == core::TPassDlg::Outcome::Accept;
        };
        ASSERT_TRUE(form->FormCreate(exePath, {})) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(form->User.UserLogin, signInLogin);
        // The forced change of the empty password is the one message of the first sign-in.
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Hasło zostało zmienione.")});
        dialogs.clear();
    }
    // Makes a resolution of the demo current by its number.
    void current(const QString& rokb, const QString& nr)
    {
        ASSERT_TRUE(form->dtmMain->SetYear(rokb));
        ASSERT_TRUE(form->dtmMain->qryUchwaly.Locate(QStringLiteral("NR_U"), nr)) << nr.toStdString();
    }
    double scalar(const QString& sql, const QVariantMap& params) { return form->dtmMain->DB.scalar(sql, params).toDouble(); }

    // Runs `act` on the window of type Form that `command` of the main window opens.
    template <typename Form>
    void inWindow(const char* command, std::function<void(Form&)> act)
    {
        EXPECT_TRUE(ActInWindow<Form>([&] { form->ItemClick(QLatin1String(command)); }, std::move(act))) << command;
    }

    // The ways into every window in one year, each handed to `way` (its name, and what opens it):
    // every command of the main window (the schedules' too; not the password change), then, with
    // the year's budget resolution `budget` current, the windows other windows open: the organ
    // budget again (its versions open its other pages), the verification, the prints, the plan
    // print and expected execution of a unit (`unit`, SP1 unless told).
    void waysOfYear(const char* year, const char* budget, const std::function<void(const QString&, const std::function<void()>&)>& way,
                    const char* unit = "SP1")
    {
        form->ChooseYear(QLatin1String(year));
        ASSERT_EQ(form->dtmMain->CurrentYear(), QLatin1String(year));
        for (const core::TCommandDef& c : core::CommandTable()) {
            const QString opener = QLatin1String(c.opener);
            // The schedule commands open the generation the program INI names: no opener of their own.
            const bool schedule = c.command() == QLatin1String("MMb_harm_jed") || c.command() == QLatin1String("MMb_harm_org");
            if (!schedule && (opener.isEmpty() || !registry.IsRegistered(opener) || opener == QLatin1String("ChangePasswordDlg")))
                continue;
            way(QLatin1String(year) + QLatin1Char(' ') + c.command(), [&] { form->ItemClick(c.command()); });
        }
        current(QLatin1String(year), QLatin1String(budget));
        const QVariantList unitPlan = [&]() -> QVariantList {
            db::Statement q(form->dtmMain->DB,
                            QStringLiteral("SELECT FIRST 1 B.IDSPRAW, B.ID_JB FROM PB_BUDZET_J B JOIN PB_S_JB J ON J.ID_JB = B.ID_JB"
                                           " WHERE B.ROK = :Y AND B.ID_UCHWALY >= 0 AND J.KOD_JB = :K"
                                           " AND EXISTS (SELECT 1 FROM PB_BUDZET_J_POZ P WHERE P.IDSPRAW = B.IDSPRAW) ORDER BY B.IDSPRAW"));
            q.bind(QStringLiteral("Y"), QLatin1String(year));
            q.bind(QStringLiteral("K"), QLatin1String(unit));
            q.execute();
            return q.next() ? QVariantList{q.value(0), q.value(1)} : QVariantList{};
        }();
        const std::vector<std::pair<const char*, QVariantList>> inner = {
            {"ShowBudzetO", {}},
            {"ShowKontrolaB", {0, 0}},
            {"ShowUEDruk", {}},
            {"ShowBudzetJdruk", unitPlan},
            {"ShowWPFBestia", {}},
            {"ShowLimity", {}},
            {"ShowHarmO", {}},
            {"ShowHarmJ", {}},
            {"ShowHarmDruk", {}},
            {"ShowPrzewidWykonForUnit", {unitPlan.value(1), QStringLiteral("W"), QLatin1String(year)}},
        };
        for (const auto& [opener, args] : inner) {
            if (QLatin1String(opener) == QLatin1String("ShowBudzetJdruk") && unitPlan.isEmpty()) continue;
            way(QLatin1String(year) + QLatin1Char(' ') + QLatin1String(opener),
                [&, opener = opener, args = args] { registry.Open(QLatin1String(opener), args); });
        }
    }

    QString signInLogin = QStringLiteral("ADM");
    TempConfig config;
    TestDatabase db{demoPath()};
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scopedDialogs{&dialogs};
    QuietUpgradeUi upgradeUi;
    core::TCommandRegistry registry;
    std::unique_ptr<core::TMainForm> form;
};

}  // namespace tarvo::test
