// The SQL trace: statements and durations, never parameter values, in a private file.
#include "support/ScratchDatabase.h"

#include "platform/db/Connection.h"
#include "platform/db/SqlTrace.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarvo::db;

TEST(SqlTrace, RecordsStatementsWithoutValuesInAnOwnerOnlyFile)
{
    tarvo::test::ScratchDatabase db;
    QTemporaryDir dir;
    const QString file = dir.filePath("monitor.log");
    SqlTrace trace(file);
    trace.setActive(true);
    db.conn().setTrace(&trace);

    // The value is a text found nowhere in the SQL, so finding it in the file would prove that a
    // parameter value was written.
    db.conn().scalar("SELECT CAST(:HASLO AS VARCHAR(20)) FROM RDB$DATABASE", {{"HASLO", "tajne-haslo-123"}});
    // This statement fails on the server and must still leave its line in the trace.
    EXPECT_THROW(db.conn().execute("UPDATE NO_SUCH_TABLE SET X = :X", {{"X", 1}}), DbError);
    // 120 runs are more than the 100 statements that recent() holds.
    for (int i = 0; i < 120; ++i) db.conn().scalar("SELECT CAST(:N AS INTEGER) FROM RDB$DATABASE", {{"N", i}});

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    // The trace keeps the SQL as the caller wrote it, with :HASLO and not a question mark.
    EXPECT_TRUE(content.contains("SELECT CAST(:HASLO AS VARCHAR(20)) FROM RDB$DATABASE"));
    EXPECT_TRUE(content.contains("UPDATE NO_SUCH_TABLE SET X = :X"));
    EXPECT_FALSE(content.contains("tajne-haslo-123"));
    // One line for each statement: 1 select, 1 failed update and 120 in the loop make 122.
    EXPECT_EQ(content.count('\n'), 122);
    EXPECT_EQ(f.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());

    const QStringList recent = trace.recent();
    // The file keeps all 122 lines, while the list in memory drops the oldest and ends with the
    // newest.
    EXPECT_EQ(recent.size(), 100);
    EXPECT_TRUE(recent.last().endsWith("SELECT CAST(:N AS INTEGER) FROM RDB$DATABASE"));

    trace.setActive(false);
    db.conn().scalar("SELECT 1 AS AFTER_OFF FROM RDB$DATABASE");
    // The file is still open and read to its end, so it is rewound to search the whole content
    // again.
    f.seek(0);
    EXPECT_FALSE(f.readAll().contains("AFTER_OFF"));
}
