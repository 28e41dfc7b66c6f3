/*
 * Runs the configuration reader against a real INI file in a temporary program folder and checks
 * when a database password found there is accepted. The fixture writes the file with chosen keys
 * and permission bits, and each test sets the password's environment variable before reading.
 * Accepted reads are checked for user and password and for what was written back to the file;
 * refused ones for a message that names the file or key but not the secret. The last test follows
 * a refusal through the startup object to the dialog and the message log.
 */
#include "core/Config.h"
#include "core/Profile.h"
#include "platform/ui/DialogService.h"
#include "support/FileBytes.h"
#include "support/ScopedEnv.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarvo::core;
using tarvo::test::readFileBytes;
using tarvo::test::ScopedEnv;
using tarvo::test::writeFileBytes;

namespace {

// Collects what the program writes to its message log.
QStringList* g_messages = nullptr;
// Qt takes a plain function as message handler, so the list is reached through g_messages; text
// arriving while that is null is dropped.
void collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (g_messages) *g_messages << text;
}

struct DbPasswordFixture : ::testing::Test {
    tarvo::test::TempConfig config;
    QTemporaryDir programDir;
    QString exe() const { return programDir.filePath("tarvo"); }
    QString programIni() const { return programDir.filePath("Tarvo.ini"); }
    // The mode is set after the write because the file has to exist first. ASSERT_TRUE leaves only
    // this helper, so a failed setPermissions marks the test as failed but the caller goes on.
    void writeIni(const QByteArray& keys, QFile::Permissions mode)
    {
        writeFileBytes(programIni(), "[Config]\n" + keys);
        ASSERT_TRUE(QFile::setPermissions(programIni(), mode));
    }
};

// Owner write is part of the three wider modes too, so ReadConfig can store defaults and the next
// case can overwrite the same file.
const QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
const QFile::Permissions kGroupToo = kOwnerOnly | QFile::ReadGroup;
const QFile::Permissions kEveryone = kOwnerOnly | QFile::ReadGroup | QFile::ReadOther;
const QFile::Permissions kOthersOnly = kOwnerOnly | QFile::ReadOther;

}  // namespace

TEST_F(DbPasswordFixture, PasswordFromTheIniOnlyWhenOthersCannotReadItOrFromTheEnvironment)
{
    struct Case {
        const char* why;
        QByteArray keys;
        QFile::Permissions mode;
        // nullopt and an empty string are separate cases, and neither may count as a password.
        std::optional<QString> environment;
        bool refused;
        QString user, password;
    };
    // Refusal needs a password in the file, a group or other read bit, and no usable environment
    // value. With P1 empty, or 9 without Prosta, the file holds no password, so even kEveryone is
    // accepted.
    const Case cases[] = {
        {"default replaced, readable by all", "DBDefPass=inne\n", kEveryone, std::nullopt, true, {}, {}},
        {"P1, readable by the group", "PassType=1\nP1=tajne\nP2=ADMIN\n", kGroupToo, std::nullopt, true, {}, {}},
        {"Prosta, readable by others", "PassType=9\nProsta=proste\n", kOthersOnly, std::nullopt, true, {}, {}},
        {"P1, owner only", "PassType=1\nP1=tajne\nP2=ADMIN\n", kOwnerOnly, std::nullopt, false, "ADMIN", "tajne"},
        {"Prosta, owner only", "PassType=9\nProsta=proste\n", kOwnerOnly, std::nullopt, false, "SYSDBA", "proste"},
        {"environment wins over a readable INI", "PassType=1\nP1=tajne\nP2=ADMIN\n", kEveryone, "zsrodowiska",
         false, "ADMIN", "zsrodowiska"},
        {"environment wins over an owner-only INI", "DBDefPass=inne\n", kOwnerOnly, "zsrodowiska", false, "SYSDBA",
         "zsrodowiska"},
        {"empty environment is no password", "DBDefPass=inne\n", kEveryone, "", true, {}, {}},
        {"no password in the INI", "PabbCcan=6\nT8=\nG3=SCLBB\n", kEveryone, std::nullopt, false, "ADMIN", "quillfern"},
        {"9 without Prosta holds no password", "PassType=9\n", kEveryone, std::nullopt, false, "SYSDBA", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScopedEnv variable(kDbPasswordVariable, c.environment);
        writeIni(c.keys, c.mode);
        TProfile ini;
        if (c.refused) {
            try {
                ReadConfig(ini, exe());
                ADD_FAILURE() << "the password was accepted";
            } catch (const ConfigError& e) {
                EXPECT_TRUE(e.message().contains(programIni())) << e.message().toStdString();
                for (const char* secret : {"inne", "tajne", "proste"})
                    EXPECT_FALSE(e.message().contains(QLatin1String(secret))) << e.message().toStdString();
            }
            continue;
        }
        const TConfig cfg = ReadConfig(ini, exe());
        EXPECT_EQ(cfg.DBUser, c.user);
        EXPECT_EQ(cfg.DBPassword, c.password);
        // The defaults written back leave the file as private as it was, and no password in it.
        const QFile::Permissions shared = QFile::ReadGroup | QFile::ReadOther;
        // Just the group and other bits are compared: kOwnerOnly must give neither, kEveryone must
        // still give both.
        EXPECT_EQ(QFile::permissions(programIni()) & shared, c.mode & shared);
        if (c.environment && !c.environment->isEmpty()) {
            EXPECT_FALSE(readFileBytes(programIni()).contains(c.environment->toUtf8()));
        }
    }
}

TEST_F(DbPasswordFixture, OwnerOnlyIniStaysPrivateWhenDefaultsAreWrittenAndReadsAgain)
{
    ScopedEnv variable(kDbPasswordVariable, std::nullopt);
    writeIni("PassType=1\nP1=tajne\n", kOwnerOnly);
    TProfile first;
    EXPECT_EQ(ReadConfig(first, exe()).DBPassword, "tajne");
    // Without proof of a write, the second read would say nothing about whether writing keeps the
    // file owner-only.
    EXPECT_TRUE(readFileBytes(programIni()).contains("DBBase=selvanejb.gdb"));  // defaults were written
    TProfile second;
    EXPECT_EQ(ReadConfig(second, exe()).DBPassword, "tajne");
}

TEST_F(DbPasswordFixture, RefusedPasswordEndsTheStartWithTheConfigurationMessageAndNamesNoSecret)
{
    ScopedEnv variable(kDbPasswordVariable, std::nullopt);
    writeIni("PassType=1\nP1=tajne\n", kEveryone);
    tarvo::ui::ScriptedDialogService dialogs;
    tarvo::ui::ScopedDialogService scoped(&dialogs);
    QStringList messages;
    g_messages = &messages;
    // Keep ASSERT checks out of the stretch up to the restore: an early return would leave the
    // handler installed and g_messages pointing at a dead local list.
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    TStartup startup;
    TConfig cfg;
    const bool ok = startup.ReadConfiguration(cfg, exe());
    qInstallMessageHandler(previous);
    g_messages = nullptr;

    EXPECT_FALSE(ok);
    EXPECT_EQ(startup.Closing, 1);
    // The user sees the reason too: the password's key and that only the owner may read the file.
    ASSERT_EQ(dialogs.texts().size(), 1);
    const QString shown = dialogs.texts().first();
    EXPECT_TRUE(shown.startsWith("Błąd w odczycie konfiguracji systemu. Program zakończy teraz pracę!\n\n")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("(klucz P1)") && shown.contains("wyłącznie jego właściciel")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("tajne"));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.join('\n').contains("P1"));
    EXPECT_FALSE(messages.join('\n').contains("tajne"));
}
