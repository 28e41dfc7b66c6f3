// The generated county: what it holds and that a second request reuses the cached file.
#include "support/CountyData.h"
#include "support/TestDatabase.h"

#include "core/upgrade/SchemaUpgrade.h"
#include "core/upgrade/UpgradeProcedures.h"
#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarvo::test {
namespace {

// The sizes return as expected counts in the tests below: 10 units, 40 budget positions and 5
// change positions for a unit. Changing one here means changing the checks too.
CountySpec smallCounty()
{
    CountySpec s;
    s.units = 10;
    s.tasksPerUnit = 3;
    s.positionsPerUnit = 40;
    s.changesPerUnit = 5;
    return s;
}

TEST(CountyData, HoldsTheYearsResolutionsPlansAndTheirLinks)
{
    const County& c = CachedCounty(smallCounty());
    // Asserted, since the next line reads the tenth unit.
    ASSERT_EQ(c.units.size(), 10u);
    EXPECT_EQ(c.unitTypes[9], QStringLiteral("ZB"));
    ASSERT_EQ(c.changes.size(), 3u);
    // The open change is kept apart from the three finished ones; a non-zero id shows that it was
    // created.
    ASSERT_NE(c.openChange.id, 0);
    EXPECT_EQ(c.resolutions().size(), 6u);
    // Two changes a day, told apart by their order.
    EXPECT_EQ(c.changes[0].dataU, c.changes[1].dataU);
    // Both resolutions carry the same date, so only this number can put them in order.
    EXPECT_LT(c.changes[0].kolejU, c.changes[1].kolejU);

    TestDatabase db(c.path);
    auto conn = db.connect();
    // Returns the first value of the query as an integer, which serves for status fields as well
    // as for counts.
    auto count = [&](const QString& sql, const QVariantMap& p = {}) { return conn->scalar(sql, p).toInt(); };
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :S"),
                    {{QStringLiteral("S"), c.budget.unitPlans[1]}}),
              40);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :S"),
                    {{QStringLiteral("S"), c.changes[2].unitPlans[1]}}),
              5);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_O_J WHERE IDSPRAW = :O"),
                    {{QStringLiteral("O"), c.openChange.organVersion}}),
              10);
    // The organ version of the open change is still a working one, with status 0, while the unit
    // plans of the budget are adopted, with status 9.
    EXPECT_EQ(count(QStringLiteral("SELECT STATUS FROM PB_BUDZET_O WHERE IDSPRAW = :O"), {{QStringLiteral("O"), c.openChange.organVersion}}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT STATUS FROM PB_BUDZET_J WHERE IDSPRAW = :S"), {{QStringLiteral("S"), c.budget.unitPlans[0]}}), 9);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_LATA")), 2);
    // Every position with a task is financed in full.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J_POZ poz WHERE poz.ID_ZADANIA <> 0 AND poz.WARTOSC <>"
                                   " (SELECT SUM(k.KWOTA) FROM PB_ZADANIA_K k WHERE k.IDD = poz.IDD)")),
              0);
    // The comparison above would also find nothing wrong in a county without financing rows, so
    // there must be some.
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA_K")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_S_GRUPY_PAR_X WHERE KOD_0 IN ('B000', 'DB00')")), 2);
}

TEST(CountyData, SecondRequestReusesTheFile)
{
    const County& a = CachedCounty(smallCounty());
    const QDateTime built = QFileInfo(a.path).lastModified();
    const County& b = CachedCounty(smallCounty());
    // The second request gives back the very same object, and the unchanged file time shows that
    // nothing was rebuilt on disk.
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(QFileInfo(b.path).lastModified(), built);
    CountySpec other = smallCounty();
    other.sources = false;
    // One differing option must change the key; otherwise a county without sources could be served
    // from the file of one that has them.
    EXPECT_NE(other.key(), smallCounty().key());
}

}  // namespace
}  // namespace tarvo::test

namespace tarvo::test {
namespace {

// A county kept for the schema before the last steps (their indexes dropped, the plan formulas as
// seeded, the version written back) is copied and upgraded, not built again: a row only the kept
// file holds is there, and so are the steps' indexes, the rewritten formulas and the program's version.
TEST(CountyData, ACountyOfAnOlderSchemaIsUpgradedNotBuiltAgain)
{
    CountySpec spec = smallCounty();
    spec.units = 3;
    // The fresh county goes into one folder and the aged copy into the other. The second folder
    // holds no file of the current schema, so the later request has just the old one to start
    // from.
    QTemporaryDir built, kept;
    // Kept so that the variable can be put back for the tests that follow.
    const QByteArray before = qgetenv("TARVO_COUNTY_DIR");
    qputenv("TARVO_COUNTY_DIR", built.path().toUtf8());
    const County& fresh = CachedCounty(spec);
    const QString name = QFileInfo(fresh.path).completeBaseName();
    // The schema version is what follows the last dash of the file name. The part up to and
    // including the dash is kept and the version replaced by 0.971.
    const QString older = name.left(name.lastIndexOf(QLatin1Char('-')) + 1) + QStringLiteral("0.971");
    const QString olderFile = QDir(kept.path()).filePath(older + QStringLiteral(".fdb"));
    ASSERT_TRUE(QFile::copy(fresh.path, olderFile));
    // A copy takes over the permissions of its source, so writing is allowed explicitly before the
    // database is altered.
    QFile(olderFile).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The description beside the database has to carry the same base name.
    ASSERT_TRUE(QFile::copy(QDir(built.path()).filePath(name + QStringLiteral(".json")),
                            QDir(kept.path()).filePath(older + QStringLiteral(".json"))));
    {
        auto conn = openDatabase(olderFile);
        // The work of the steps after 0.971: the forecast indexes, the mapping indexes, the type limits' key,
        // the units' and request lines' indexes, the financing rows' indexes, the requests the
        // plan versions carry and the exchange commands' own rights.
        for (const char* sql : {"DELETE FROM S_SEC_MENU WHERE KOD_POZ IN ('K_ImpH', 'K_ExpH', 'K_ImpWPF', 'K_ExpWPF', 'K_ImpWnWPF', 'K_ExpWnWPF')",
                                "DROP TABLE PB_BUDZET_J_WN_POZ", "DROP INDEX PB_BUDZET_J_ID_JB", "DROP INDEX PB_WNIOSEK_J_POZ_IDSPRAW", "DROP INDEX PB_WPF_PROG_POZ_PROG", "DROP INDEX PB_WPF_PROG_WART_IDD", "DROP INDEX PB_WPF_PROG_WSK_IDD",
                                "DROP INDEX PB_MAPOWANIE_SRC_ZEWN", "DROP INDEX PB_MAPOWANIE_ZF_SRC_ZEWN", "DROP INDEX PB_MAPOWANIE_UCHWALY_SRC_ZEWN",
                                "DROP INDEX PB_MAPOWANIE_JED_SRC_ZEWN", "DROP INDEX PB_MAPOWANIE_TYP_ZF_SRC_ZEWN", "DROP INDEX PB_MAPOWANIE_UE_SRC_ZEWN",
                                "DROP INDEX PB_MAPOWANIE_WPI_SRC_ZEWN", "DROP INDEX PB_MAPOWANIE_GPAR_SRC_ZEWN",
                                "ALTER TABLE PB_LIMITY_WPF_TYP DROP CONSTRAINT PB_LIMITY_WPF_TYP_PRIMARY",
                                "ALTER TABLE PB_LIMITY_WPF_TYP ADD CONSTRAINT PB_LIMITY_WPF_TYP_PRIMARY PRIMARY KEY (ID_TYP, ID_UCHWALY, ROK)"}) {
            conn->execute(QString::fromLatin1(sql));
            // Committed after each statement, because Firebird carries out schema changes at
            // commit: the primary key below is dropped and then added again under the same name.
            conn->commit();
        }
        for (const char* ix : {"IDD", "RODZAJ"}) {
            conn->execute(QStringLiteral("DROP INDEX PB_ZADANIA_K_%1").arg(QLatin1String(ix)));
            conn->commit();
            // Puts the index back over a single column. The upgrade has to widen it, which the
            // segment count at the end of the test checks.
            conn->execute(QStringLiteral("CREATE INDEX PB_ZADANIA_K_%1 ON PB_ZADANIA_K (%1)").arg(QLatin1String(ix)));
            conn->commit();
        }
        // The plan formulas as seeded before the steps that rewrote them.
        for (const core::WpfFormulaRewrite& r : core::WpfPlanFormulaRewrites())
            conn->execute(QStringLiteral("UPDATE PB_S_WPF SET %1 = :T WHERE ID = :ID").arg(QLatin1String(r.column)),
                          {{QStringLiteral("T"), r.was}, {QStringLiteral("ID"), QString::fromUtf8(r.id)}});
        // The stored version must say 0.971 like the file name, as the upgrade steps to run depend
        // on it.
        conn->execute(QStringLiteral("UPDATE CONF SET PARSTR = '0.971' WHERE KOD = 'VerDB'"));
        // A marker: a county built anew would not have the year 1999, so finding it later proves
        // that this file was upgraded.
        conn->execute(QStringLiteral("INSERT INTO PB_LATA (ROKB) VALUES ('1999')"));
        conn->commit();
        // The database must be free again before the next request opens it for the upgrade.
        conn->close();
    }

    qputenv("TARVO_COUNTY_DIR", kept.path().toUtf8());
    const County& upgraded = CachedCounty(spec);
    // Restored right after the request, ahead of the checks, since a failed assertion would leave
    // the test early. A null value means that the variable was not set at all, so it is removed
    // rather than set to an empty text.
    if (before.isNull()) qunsetenv("TARVO_COUNTY_DIR");
    else qputenv("TARVO_COUNTY_DIR", before);

    EXPECT_EQ(QFileInfo(upgraded.path).dir().path(), QDir(kept.path()).path());
    EXPECT_EQ(upgraded.units, fresh.units);
    // The ids must match the fresh county's, because the upgrade keeps the rows instead of
    // generating new ones.
    EXPECT_EQ(upgraded.budget.unitPlans, fresh.budget.unitPlans);
    TestDatabase db(upgraded.path);
    auto conn = db.connect();
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_LATA WHERE ROKB = '1999'")).toInt(), 1);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME IN"
                                          " ('PB_WPF_PROG_POZ_PROG', 'PB_WPF_PROG_WART_IDD', 'PB_WPF_PROG_WSK_IDD')"))
                  .toInt(),
              3);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT PARSTR FROM CONF WHERE KOD = 'VerDB'")).toString().trimmed(),
              core::ProgramSchemaVersion());
    // The formula A110 is rewritten twice. The text that the first set of rewrites produces is
    // looked up as the starting text in the second set, and the database must hold the outcome of
    // that later step.
    const QString a110 = core::WpfPlanFormulaRewrites().front().now;
    const auto rewritten = core::WpfPlanFormulaTaskJoinRewrites();
    const auto last = std::find_if(rewritten.begin(), rewritten.end(), [&a110](const core::WpfFormulaRewrite& r) { return r.was == a110; });
    // Without a match the iterator below could not be dereferenced.
    ASSERT_NE(last, rewritten.end());
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT SQL FROM PB_S_WPF WHERE ID = 'A110'")).toString(), last->now);
    // Two segments show that the narrow index was replaced and not just found under its name and
    // left alone.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = 'PB_ZADANIA_K_IDD'")).toInt(), 2);
}

}  // namespace
}  // namespace tarvo::test
