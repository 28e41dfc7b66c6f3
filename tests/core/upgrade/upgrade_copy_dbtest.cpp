// The upgrade of a database file through a copy beside it: what the file and the connection are
// after the upgrade of a database at the base schema, of one at the program's version, of one that
// another attachment holds open, and with a copy a killed run left.

#include "UpgradeFixture.h"

#include "support/FileBytes.h"
#include "support/ScopedEnv.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace tarvo;
using namespace tarvo::core;
using namespace tarvo::test;
using Status = UpgradeResult::Status;

namespace {

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

TEST(UpgradeCopy, TheFileIsUpgradedAsACopyThatTakesItsNameOnlyWhenNothingElseHasItOpen)
{
    BaseSchemaDatabase db;
    const QString path = db.params().path;
    const QString copy = path + kUpgradeCopySuffix;
    const auto verDbRows = [&] { return db.count(QStringLiteral("SELECT COUNT(*) FROM CONF WHERE KOD = 'VerDB'")); };
    const QString heldText = QStringLiteral("plik bazy jest otwarty przez inny program lub inne połączenie");

    struct Case {
        const char* name;
        bool heldOpen;       // another attachment has the file open
        bool leftover;       // a killed run left its copy
        Status status;
        bool replaced;       // the file is another one afterwards: the upgraded copy
        int verDbRows;       // the version row: none at the base schema
    };
    const Case cases[] = {
        {"held open by another attachment", true, false, Status::Fatal, false, 0},
        {"at the base schema, a copy left by a killed run", false, true, Status::Done, true, 1},
        {"at the program's version", false, false, Status::Done, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.leftover) writeFileBytes(copy, QByteArray(8192, '\x5A'));
        std::unique_ptr<db::Connection> other;
        if (c.heldOpen) {
            other = std::make_unique<db::Connection>();
            other->open(db.params());
        }
        const ino_t before = inodeOf(path);
        db.ui = {};
        UpgradeResult r;
        {
            const ScopedEnv bound("TARVO_ENGINE_TIMEOUT", QStringLiteral("1"));
            r = UpgradeDatabase(db.conn(), db.ui);
        }
        other.reset();
        EXPECT_EQ(r.status, c.status) << r.errorText.toStdString();
        EXPECT_EQ(r.reopened, c.replaced);
        EXPECT_EQ(inodeOf(path) != before, c.replaced);
        EXPECT_FALSE(QFileInfo::exists(copy));
        // The connection is attached to the file again, whatever became of it.
        ASSERT_TRUE(db.conn().isOpen());
        EXPECT_EQ(db.conn().params().path, path);
        EXPECT_EQ(verDbRows(), c.verDbRows);
        if (c.verDbRows) {
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT PARSTR FROM CONF WHERE KOD = 'VerDB'")).toString(), ProgramSchemaVersion());
        }
        if (c.heldOpen) {
            ASSERT_EQ(db.ui.errors.size(), 1);
            EXPECT_TRUE(db.ui.errors[0].contains(heldText)) << db.ui.errors[0].toStdString();
            EXPECT_TRUE(db.ui.errors[0].contains(QStringLiteral("Baza nie została zmieniona."))) << db.ui.errors[0].toStdString();
        } else {
            EXPECT_TRUE(db.ui.errors.isEmpty()) << db.ui.errors.join(QLatin1Char('|')).toStdString();
        }
        // The Part's warning on the embedded engine, where the file is never changed half-way.
        EXPECT_EQ(db.ui.warnings, c.replaced ? QStringList{UpgradeWarningText()} : QStringList{});
        EXPECT_EQ(r.ran.isEmpty() ? QString() : r.ran.constLast(), c.replaced ? ProgramSchemaVersion() : QString());
        // Only its owner may read or write the database file.
        EXPECT_EQ(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
    }
}
