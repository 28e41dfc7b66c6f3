/*
 * Runs the configuration reading against real files in temporary folders and checks both the
 * values returned and the bytes left on disk. An entry in WIN.INI, keyed by the program's name,
 * leads to the program INI, whose [Config] section supplies paths, database settings and the
 * login. Missing or empty settings take defaults, and the tests pin which of these are written
 * back. Each test puts its files in place first and then reads with a new TProfile, so a later
 * read in the same test sees what the earlier one left on disk.
 */
#include "core/Config.h"
#include "core/DataFiles.h"
#include "core/Profile.h"
#include "platform/ini/ProfileFile.h"
#include "platform/ui/DialogService.h"
#include "support/TestDatabase.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarvo::core;

using tarvo::test::readFileBytes;
using tarvo::test::writeFileBytes;

namespace {

// A private WIN.INI stand-in and an empty program folder.
struct ConfigFixture : ::testing::Test {
    tarvo::test::TempConfig config;
    QTemporaryDir programDir;
    // The trailing slash matters: the expected paths are compared as plain text, and file names
    // are appended straight to this one.
    QString folder() const { return programDir.path() + "/"; }
    // No program file is created; the reading works from the path's folder and name.
    QString exe(const QString& name = "tarvo") const { return programDir.filePath(name); }
    QString programIni() const { return programDir.filePath("Tarvo.ini"); }
};

}  // namespace

TEST_F(ConfigFixture, FirstStartWritesTheChainAndTheDefaults)
{
    TProfile ini;
    const TConfig c = ReadConfig(ini, exe());

    EXPECT_EQ(readFileBytes(config.winIni()), ("[KWENDOR]\ntarvo=" + programIni() + "\n").toUtf8());
    const QString f = folder();
    // The whole file is compared, so key order counts too. DBHost and SQLMonitor are written even
    // though their defaults are empty.
    EXPECT_EQ(QString::fromUtf8(readFileBytes(programIni())),
              "[Config]\n"
              "MainPath=" + f + "\n"
              "RootPath=" + f + "\n"
              "DataPath=" + f + "\n"
              "DBType=firebird-1.5\n"
              "DBPath=" + f + "\n"
              "DBHost=\n"
              "DBBase=selvanejb.gdb\n"
              "DBPort=0\n"
              "FrmPath=" + f + "\n"
              "VerHarm=9\n"
              "SQLMonitor=\n");

    EXPECT_EQ(c.IniPath, programIni());
    EXPECT_EQ(ini.FileName(), programIni());
    for (const QString& path : {c.MainPath, c.RootPath, c.DataPath, c.DBPath, c.FrmPath})
        EXPECT_EQ(path, f);
    EXPECT_EQ(c.DBType, "firebird-1.5");
    EXPECT_EQ(c.DBHost, "");
    EXPECT_EQ(c.DBBase, "selvanejb.gdb");
    EXPECT_EQ(c.DBPort, "0");
    EXPECT_EQ(c.VerHarm, "9");
    EXPECT_EQ(c.SQLMonitor, "");
    // The login comes from built-in defaults and is absent from the file text above.
    EXPECT_EQ(c.DBUser, "SYSDBA");
    EXPECT_EQ(c.DBPassword, "quillfern");
    EXPECT_EQ(c.ExceptLogPath(), f + "except.log");

    // A second start reads the same and changes no byte.
    const QByteArray before = readFileBytes(programIni());
    TProfile again;
    EXPECT_EQ(ReadConfig(again, exe()).MainPath, f);
    EXPECT_EQ(readFileBytes(programIni()), before);
}

TEST_F(ConfigFixture, StoredValuesWinAndEmptyOnesTakeDefaults)
{
    // WIN.INI names a program INI elsewhere; its own MainPath is the base of the other paths.
    QTemporaryDir elsewhere;
    const QString iniPath = elsewhere.filePath("inny.ini");
    // Section and key differ in case from what the program writes, and spaces surround the equals
    // sign; the entry must still be found.
    writeFileBytes(config.winIni(), ("[kwendor]\nTARVO = " + iniPath + "\n").toUtf8());
    // RootPath is present but empty, which counts as missing, so it takes MainPath. DataPath lacks
    // its final slash, and ExceptLogPath has to add one: /var/log/tarvo becomes
    // /var/log/tarvo/except.log.
    writeFileBytes(iniPath, "; Tarvo\n[config]\nMainPath=/opt/tarvo/\nRootPath=\nDBHost=serwer\n"
                        "DataPath=/var/log/tarvo\nVerHarm=1\n[Settings]\nGridU=1\n");
    TProfile ini;
    const TConfig c = ReadConfig(ini, exe());
    EXPECT_EQ(c.IniPath, iniPath);
    EXPECT_EQ(c.MainPath, "/opt/tarvo/");
    EXPECT_EQ(c.RootPath, "/opt/tarvo/");
    EXPECT_EQ(c.DBPath, "/opt/tarvo/");
    EXPECT_EQ(c.DBHost, "serwer");
    EXPECT_EQ(c.VerHarm, "1");
    EXPECT_EQ(c.ExceptLogPath(), "/var/log/tarvo/except.log");
    EXPECT_FALSE(QFile::exists(programIni()));
    // RootPath is filled in on its own line, while missing keys are added at the end of [config],
    // ahead of [Settings]. The comment line, the section's spelling and the unrelated section
    // survive, and DataPath keeps its stored form without a slash.
    EXPECT_EQ(readFileBytes(iniPath), QByteArray("; Tarvo\n[config]\nMainPath=/opt/tarvo/\nRootPath=/opt/tarvo/\n"
                                             "DBHost=serwer\nDataPath=/var/log/tarvo\nVerHarm=1\n"
                                             "DBType=firebird-1.5\nDBPath=/opt/tarvo/\nDBBase=selvanejb.gdb\n"
                                             "DBPort=0\nFrmPath=/opt/tarvo/\nSQLMonitor=\n"
                                             "[Settings]\nGridU=1\n"));
}

TEST_F(ConfigFixture, DatabaseLoginByPassType)
{
    struct Case {
        const char* why;
        QByteArray keys;
        QString user, password;
    };
    // With PassType 1, P1 is the password and P2 the user, and each falls back to its default
    // separately. With 9 the password is Prosta, or empty when that is missing, and P2 is ignored.
    // Another value, or none, leaves the default login. DBDefPass replaces the default password,
    // but does not fill in for a missing Prosta.
    const Case cases[] = {
        {"no PassType", "P1=tajne\nP2=ADMIN\n", "SYSDBA", "quillfern"},
        {"1 with P1 and P2", "PassType=1\nP1=tajne\nP2=ADMIN\n", "ADMIN", "tajne"},
        {"1 with neither", "PassType=1\n", "SYSDBA", "quillfern"},
        {"1 with an empty P1", "PassType=1\nP1=\nP2=ADMIN\n", "ADMIN", "quillfern"},
        {"9 with Prosta", "PassType=9\nProsta=proste\nP2=ADMIN\n", "SYSDBA", "proste"},
        {"9 without Prosta", "PassType=9\nP1=tajne\n", "SYSDBA", ""},
        {"other PassType", "PassType=2\nP1=tajne\nP2=ADMIN\n", "SYSDBA", "quillfern"},
        {"configured default", "DBDefPass=inne\n", "SYSDBA", "inne"},
        {"configured default, 1 with P1", "DBDefPass=inne\nPassType=1\nP1=tajne\n", "SYSDBA", "tajne"},
        {"configured default, 9 without Prosta", "DBDefPass=inne\nPassType=9\n", "SYSDBA", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        writeFileBytes(programIni(), "[Config]\n" + c.keys);
        QFile::setPermissions(programIni(), QFile::ReadOwner | QFile::WriteOwner);  // it may hold a password
        TProfile ini;
        const TConfig cfg = ReadConfig(ini, exe());
        EXPECT_EQ(cfg.DBUser, c.user);
        EXPECT_EQ(cfg.DBPassword, c.password);
        // Neither the login keys nor the built-in password are written by the program.
        const QByteArray written = readFileBytes(programIni());
        // Equal counts catch both a key that was added and one that was lost or doubled.
        EXPECT_EQ(written.count("PassType"), c.keys.count("PassType"));
        EXPECT_EQ(written.count("Prosta"), c.keys.count("Prosta"));
        EXPECT_FALSE(written.contains("quillfern"));
        // DBDefPass may appear only where the case itself supplied it, so the default password
        // setting is not added to the INI.
        EXPECT_FALSE(written.contains("DBDefPass") && !c.keys.contains("DBDefPass"));
    }
}

TEST_F(ConfigFixture, WinIniEntryIsTheProgramNameCutAtItsFirstDot)
{
    struct Case {
        const char* program;
        const char* entry;
    };
    // At most ten characters are removed, starting at the first dot. From "prog.verylongname" that
    // takes ".verylongn" and leaves "prog" and "ame"; from "a.b.c" the four characters ".b.c" are
    // all there is to take.
    const Case cases[] = {
        {"prog", "prog"},
        {"a.b.c", "a"},
        {"prog.verylongname", "progame"},  // the dot and nine characters go
        {"Tarvo.exe", "Tarvo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(WinIniEntryName(programDir.filePath(c.program)), c.entry);
        TProfile ini;
        ReadConfig(ini, exe(c.program));
        // The reading has stored the entry under the shortened name. Its value is the same
        // Tarvo.ini for each program name, and the empty fallback makes a missing entry fail.
        EXPECT_EQ(tarvo::ini::readEntry("WIN.INI", "KWENDOR", c.entry, ""), programIni());
    }
}

TEST_F(ConfigFixture, ProgramIniOutsideAnUnwritableProgramFolder)
{
    // The flag says whether the program folder can be written to. Passing it in lets both outcomes
    // be checked without such a folder on disk.
    EXPECT_EQ(DefaultProgramIniPath("/opt/tarvo/", true), "/opt/tarvo/Tarvo.ini");
    EXPECT_EQ(DefaultProgramIniPath("/opt/tarvo/", false), tarvo::ini::userConfigDir() + "/Tarvo.ini");
}

TEST_F(ConfigFixture, ServiceModeNeedsTheWholeWordInItsCase)
{
    TProfile ini;
    TConfig c = ReadConfig(ini, exe());
    struct Case {
        const char* parameter;
        bool service;
    };
    // The parameter is compared exactly as given: a leading space is not trimmed, a longer word
    // does not match by its beginning, and an empty parameter is refused.
    const Case builtIn[] = {{"HopkIre", true}, {"hopkire", false}, {"HopkIre2", false},
                            {" HopkIre", false}, {"", false}};
    for (const Case& k : builtIn) EXPECT_EQ(c.IsServiceMode(k.parameter), k.service) << k.parameter;

    // The first reading has already created the program INI, so this adds a key to an existing
    // file. The new word takes effect with the next ReadConfig and replaces the built-in one
    // instead of joining it.
    ASSERT_TRUE(tarvo::ini::writeEntry(programIni(), "Config", "ServiceWord", "Serwis"));
    TProfile again;
    c = ReadConfig(again, exe());
    EXPECT_TRUE(c.IsServiceMode("Serwis"));
    EXPECT_FALSE(c.IsServiceMode("HopkIre"));
    // The built-in word must not reach the INI, where a user could read it.
    EXPECT_FALSE(readFileBytes(programIni()).contains("HopkIre"));
}

TEST_F(ConfigFixture, UnreadableConfigurationStopsTheStartOnce)
{
    // The program INI named in WIN.INI is a folder: no defaults may be written over it.
    ASSERT_TRUE(QDir().mkpath(programIni()));
    TProfile ini;
    EXPECT_THROW(ReadConfig(ini, exe()), ConfigError);

    tarvo::ui::ScriptedDialogService dialogs;
    const tarvo::ui::ScopedDialogService scope(&dialogs);
    TProfile shared;
    // ReadConfiguration reports through a dialog and its result where ReadConfig throws. The local
    // profile is installed only for this call and removed before it goes out of scope.
    TProfile* previous = setProgramIni(&shared);
    TStartup startup;
    TConfig c;
    EXPECT_FALSE(startup.ReadConfiguration(c, exe()));
    setProgramIni(previous);
    EXPECT_EQ(startup.Closing, 1);
    // Closing is already 1, so this second stop must add no dialog; the count of one below proves
    // it.
    startup.FatalStop("Błąd otwarcia podstawowych tabel bazy danych systemu.");
    // Has to be an ASSERT, because the lines after it index the first dialog.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, tarvo::ui::DialogKind::Warning);
    // The fixed message, then the reason naming the file.
    EXPECT_TRUE(dialogs.shown()[0].text.startsWith("Błąd w odczycie konfiguracji systemu. Program zakończy teraz pracę!\n\n"))
        << dialogs.shown()[0].text.toStdString();
    // The fixed message has "konfiguracji" followed by "systemu", so the word with an opening
    // quote can only come from the reason.
    EXPECT_TRUE(dialogs.shown()[0].text.contains("konfiguracji \"")) << dialogs.shown()[0].text.toStdString();
}

// An installation whose MainPath holds only the database and the INI (as scripts/run makes it)
// finds the data files and the report folder the build puts beside the program.
TEST_F(ConfigFixture, DataFilesAndReportsAreFoundInMainPathThenBesideTheProgram)
{
    QTemporaryDir mainDir;
    const QString mainPath = mainDir.path() + "/";
    writeFileBytes(programIni(), ("[Config]\nMainPath=" + mainPath + "\n").toUtf8());
    writeFileBytes(config.winIni(), ("[KWENDOR]\ntarvo=" + programIni() + "\n").toUtf8());

    // Nothing anywhere: the name in MainPath, for the message that names it.
    TProfile ini;
    TConfig c = ReadConfig(ini, exe());
    // The order is the search priority. The list serves all three stages, since MainPath stays the
    // same throughout.
    const QStringList folders{c.MainPath, folder()};
    EXPECT_EQ(c.MainPath, mainPath);
    // When no folder has the file, the result is still a path: the first folder with the name
    // asked for.
    EXPECT_EQ(FindDataFile(folders, "GrPar2010.dat"), mainPath + "GrPar2010.dat");
    EXPECT_EQ(c.FrmPath, mainPath);

    // Beside the program: found there, the report folder too (its INI entry stays as written).
    writeFileBytes(programDir.filePath("GrPar2010.dat"), "401\n");
    QDir(programDir.path()).mkpath("reports");
    // The report folder gets a template as well, because a folder without one is not shown to be
    // enough.
    writeFileBytes(programDir.filePath("reports/Zap.fr3"), "<report/>");
    TProfile again;
    c = ReadConfig(again, exe());
    EXPECT_EQ(FindDataFile(folders, "GrPar2010.dat"), programDir.filePath("GrPar2010.dat"));
    EXPECT_EQ(c.FrmPath, folder() + "reports/");
    // The first reading stored MainPath as FrmPath. The reports folder is used only in memory, so
    // the stored and the returned value differ here.
    EXPECT_TRUE(QString::fromUtf8(readFileBytes(programIni())).contains("FrmPath=" + mainPath + "\n"));

    // MainPath first, its name matched without regard to case; a FrmPath with templates wins.
    writeFileBytes(mainDir.filePath("grpar2010.DAT"), "411\n");
    writeFileBytes(mainDir.filePath("Zap.fr3"), "<report/>");
    TProfile third;
    c = ReadConfig(third, exe());
    // The path comes back with the name as spelled on disk, grpar2010.DAT, not as requested. The
    // copy beside the program still exists but is now second.
    EXPECT_EQ(FindDataFile(folders, "GrPar2010.dat"), mainDir.filePath("grpar2010.DAT"));
    // A template now lies in the stored FrmPath, so reports beside the program is no longer used.
    EXPECT_EQ(c.FrmPath, mainPath);
}
