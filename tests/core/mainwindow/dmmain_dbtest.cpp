#include "support/MainModule.h"

#include "platform/db/ScriptRunner.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace tarvo;
using namespace tarvo::test;

using MainDataModule = MainDbFixture;

TEST_F(MainDataModule, ConnectOpensTheSharedDataSetsAndReadsTheVersion)
{
    auto dm = connect();
    ASSERT_TRUE(dm);
    for (data::DataSet* ds : {static_cast<data::DataSet*>(&dm->TblUser), static_cast<data::DataSet*>(&dm->DBRights),
                              static_cast<data::DataSet*>(&dm->qryLata), static_cast<data::DataSet*>(&dm->memMain),
                              static_cast<data::DataSet*>(&dm->qryUchwaly), static_cast<data::DataSet*>(&dm->qryUchwalyWPF),
                              static_cast<data::DataSet*>(&dm->tblConf), static_cast<data::DataSet*>(&dm->tblDecyd)})
        EXPECT_TRUE(ds->Active()) << ds->Name.toStdString();
    EXPECT_EQ(dm->memMain.RecordCount(), 1);
    // The accounts stay open for the session, without their password digests.
    EXPECT_TRUE(dm->TblUser.FindField(QStringLiteral("USERID")));
    EXPECT_FALSE(dm->TblUser.FindField(QStringLiteral("PAS")));
    EXPECT_FALSE(dm->TblUser.FindField(QStringLiteral("PREV_PASS")));
    EXPECT_EQ(dm->VerDB, dm->DB.scalar(QStringLiteral("SELECT PARSTR FROM CONF WHERE KOD = 'VerDB'")).toString());
    EXPECT_FALSE(dm->VerDB.isEmpty());
    EXPECT_EQ(dm->TypInst, QStringLiteral("JST"));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();

    // Connecting again starts afresh: still one record of the current year.
    dm->Connect(upgradeUi);
    EXPECT_EQ(dm->memMain.RecordCount(), 1);
    EXPECT_TRUE(dm->qryUchwalyWPF.Active());
}

TEST_F(MainDataModule, ConfReadersFollowEveryWriteThroughTheSharedRoutines)
{
    auto dm = connect();
    ASSERT_TRUE(dm);
    EXPECT_EQ(dm->GetConfStr(QStringLiteral("NoSuch")), QString());
    EXPECT_EQ(dm->GetConfNum(QStringLiteral("NoSuch")), -1);

    ASSERT_TRUE(dm->ExecSql(QStringLiteral("INSERT INTO CONF (KOD, IDPAR, OPIS, PARNUM, PARSTR) VALUES ('TstK', 0, 'x', NULL, 'a')")));
    EXPECT_EQ(dm->GetConfStr(QStringLiteral("TstK")), QStringLiteral("a"));
    EXPECT_EQ(dm->GetConfNum(QStringLiteral("TstK")), 0);  // null reads 0

    // A second read of the same key with the table positioned on it must still see the change.
    ASSERT_TRUE(dm->ExecSql(QStringLiteral("update conf set PARNUM = 5, PARSTR = :S where KOD = 'TstK'"),
                            {{QStringLiteral("S"), QStringLiteral("b")}}));
    EXPECT_EQ(dm->GetConfStr(QStringLiteral("TstK")), QStringLiteral("b"));
    EXPECT_EQ(dm->GetConfNum(QStringLiteral("TstK")), 5);

    ASSERT_TRUE(dm->ExecSqlScript(QStringLiteral("DELETE FROM CONF WHERE KOD = 'TstK';")));
    EXPECT_EQ(dm->GetConfNum(QStringLiteral("TstK")), -1);
}

TEST_F(MainDataModule, MissingDatabaseFileStopsTheStart)
{
    cfg.DBBase = QStringLiteral("no-such.fdb");
    core::TStartup startup;
    auto dm = core::CreateMainDataModule(startup, cfg, ini, upgradeUi);
    EXPECT_FALSE(dm);
    EXPECT_EQ(startup.Closing, 1);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral(
                                   "Błąd otwarcia podstawowych tabel bazy danych systemu. Program zakończy teraz pracę!")});
}

TEST_F(MainDataModule, SqlMonitorWritesTheStatementsIntoItsFile)
{
    auto dm = connect();
    ASSERT_TRUE(dm);
    const QString trace = QDir(config.dir()).filePath(QStringLiteral("sql.log"));
    dm->StartSqlMonitor(trace);
    ASSERT_TRUE(dm->QueryValue(QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_LATA")));
    dm.reset();
    QFile f(trace);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("FROM PB_LATA"));
}

TEST_F(MainDataModule, ConnectAttachesAgainOnlyWhenTheUpgradeChangedTheSchema)
{
    // Attachments are numbered in order; a probe kept attached holds the database open, so that
    // the module's attachments take the numbers after the probe's.
    const struct { const char* what; const char* before; qint64 attachments; } cases[] = {
        {"nothing to upgrade", nullptr, 1},
        {"a repair adds a column", "ALTER TABLE PB_BUDZET_J DROP VAL_I3", 2},
    };
    for (const auto& c : cases) {
        auto probe = db.connect();
        if (c.before) {
            probe->execute(QString::fromLatin1(c.before));
            probe->commit();
        }
        const qint64 probeId = probe->scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toLongLong();
        probe->commit();
        auto dm = connect();
        ASSERT_TRUE(dm) << c.what;
        EXPECT_EQ(dm->DB.scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toLongLong(),
                  probeId + c.attachments)
            << c.what;
        EXPECT_TRUE(dm->DB.columnNames(QStringLiteral("PB_BUDZET_J")).contains(QStringLiteral("VAL_I3"))) << c.what;
        EXPECT_TRUE(dm->qryUchwaly.Active()) << c.what;
    }
}

// The start on a database at the base schema upgrades it as a copy while the module's one
// attachment is closed, and goes on with that attachment on the upgraded file: the file is another
// one, its owner's only, with no copy left beside it, and the module reads the program's version
// and the upgrade's tables through it.
TEST_F(MainDataModule, TheStartUpgradesADatabaseAtTheBaseSchemaAsACopyPutInPlace)
{
    const QString path = QDir(db.dir()).filePath(QStringLiteral("base.fdb"));
    {
        db::Connection c;
        db::ConnectParams p;
        p.path = path;
        c.createDatabase(p);
        QFile f(sourceDir() + QStringLiteral("/schema/base.sql"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const db::ScriptResult r = db::ScriptRunner::run(c, QString::fromUtf8(f.readAll()));
        ASSERT_TRUE(r.ok) << r.error->text().toStdString();
        c.commit();
    }
    const auto inode = [](const QString& file) {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : 0;
    };
    const ino_t before = inode(path);
    cfg.DBBase = QStringLiteral("base.fdb");
    auto dm = connect();
    ASSERT_TRUE(dm);
    EXPECT_NE(inode(path), before);
    EXPECT_FALSE(QFileInfo::exists(path + core::kUpgradeCopySuffix));
    EXPECT_EQ(QFile(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(QFileInfo(dm->DB.params().path).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    EXPECT_EQ(dm->VerDB, core::ProgramSchemaVersion());
    EXPECT_GT(dm->DB.scalar(QStringLiteral("SELECT COUNT(*) FROM S_SEC_MENU")).toInt(), 0);
    EXPECT_TRUE(dm->qryUchwaly.Active());
    dm.reset();
    // The next start finds it at the program's version: the same file, nothing copied.
    const ino_t upgraded = inode(path);
    dm = connect();
    ASSERT_TRUE(dm);
    EXPECT_EQ(inode(path), upgraded);
}
