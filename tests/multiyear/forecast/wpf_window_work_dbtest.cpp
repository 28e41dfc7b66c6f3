// The forecast window's own database steps: a version's horizon changed, the adoption revoked,
// detached versions attached, a formula stored, and the sister database found through the INIs.

#include "multiyear/forecast/WpfFixture.h"

#include "multiyear/forecast/WpfWindowWork.h"
#include "platform/db/Connection.h"
#include "support/ScopedEnv.h"
#include "unit_budget/plan/dtmBudzetJ.h"

#include <QFile>
#include <QTemporaryDir>

namespace tarvo::test {
namespace {

using namespace multiyear;

// Decodes UTF-8, so the Polish messages in the tests compare correctly, which a Latin-1 reading
// would not allow.
QString q(const char* t) { return QString::fromUtf8(t); }

class WpfWork : public WpfDb {};

// Two versions of one resolution get the same rows and only the first is shortened, so a deletion
// not limited to the version would show in the second one's count.
TEST_F(WpfWork, ShorteningTheHorizonDeletesTheLaterYearsAtOnce)
{
    year(q("2011"));
    const int u = forecastResolution();
    const int v = AddForecastVersion(seed(), {u, 1, q("2011"), q("2011"), q("2014")});
    const int other = AddForecastVersion(seed(), {u, 1, q("2011"), q("2011"), q("2014"), 2});
    const int a = AddForecastPosition(seed(), v, q("A110"));
    const int b = AddForecastPosition(seed(), other, q("A110"));
    // Each position gets four amounts, 2011 to 2014, but three indicators, as the first year of a
    // horizon has none. Cutting the end to 2012 must therefore leave two amounts and one
    // indicator.
    for (int idd : {a, b})
        for (int y = 2011; y <= 2014; ++y) {
            AddForecastAmount(seed(), idd, QString::number(y), 10.0 * y);
            if (y > 2011) AddForecastIndicator(seed(), idd, QString::number(y), 100, 0);
        }
    // Rows still in an open transaction would be invisible to any other transaction, so they are
    // committed before the window's steps run.
    seed().commit();
    core::TdtmMain& m = start(u);
    // An empty string means the change was made; a refusal returns its text instead.
    ASSERT_EQ(ChangeWpfVersion(m.DB, v, q("WPF/2"), q("2011"), q("2012"), 7, QDate(2011, 5, 1)), QString());
    EXPECT_EQ(committed(q("SELECT COUNT(*) FROM PB_WPF_PROG_WART WHERE IDD = :I"), {{q("I"), a}}).toInt(), 2);
    EXPECT_EQ(committed(q("SELECT COUNT(*) FROM PB_WPF_PROG_WSK WHERE IDD = :I"), {{q("I"), a}}).toInt(), 1);
    EXPECT_EQ(committed(q("SELECT COUNT(*) FROM PB_WPF_PROG_WART WHERE IDD = :I"), {{q("I"), b}}).toInt(), 4);  // another version
    // One string checks three columns at once. TRIM and trimmed() drop padding, and a NULL in any
    // of the columns would make the whole concatenation NULL and fail the comparison. The 7 is the
    // number passed to the call above.
    EXPECT_EQ(committed(q("SELECT TRIM(NR) || '|' || TRIM(ROK_DO) || '|' || LASTOPERMOD FROM PB_WPF_PROG WHERE ID_WPF_PROG = :V"), {{q("V"), v}})
                  .toString()
                  .trimmed(),
              q("WPF/2|2012|7"));
}

TEST_F(WpfWork, AChangeOfYearsIsRefusedWithItsReason)
{
    year(q("2011"));
    const int u = forecastResolution();
    const int open = AddForecastVersion(seed(), {u, 1, q("2011"), q("2011"), q("2014")});
    // Differs from the open version by carrying a date. Its case below asks for 2013, a year
    // within the range, so the refusal can only come from the version's state.
    const int approved = AddForecastVersion(seed(), {u, 1, q("2011"), q("2011"), q("2014"), 2, q("WPF"), QDate(2011, 4, 1)});
    seed().commit();
    core::TdtmMain& m = start(u);
    // The cases share one database, so their order matters: the one accepted change comes last,
    // and the refused ones before it still meet the open version with its end in 2014. The end
    // years try both sides of the range: 2010 and 2081 are refused, 2080 is taken.
    const struct {
        int version;
        const char* od;
        const char* to;
        QString refusal;
    } cases[] = {
        {open, "2011", "2010", q("Rok zakończenia prognozy musi być liczbą z zakresu 2011–2080.")},
        {open, "2011", "2081", q("Rok zakończenia prognozy musi być liczbą z zakresu 2011–2080.")},
        {open, "2011", "20x3", q("Rok zakończenia prognozy musi być liczbą z zakresu 2011–2080.")},
        {approved, "2011", "2013", unit_budget::kVersionStateChanged},
        {open, "2011", "2080", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChangeWpfVersion(m.DB, c.version, q("N"), q(c.od), q(c.to), 1, QDate(2011, 5, 1)), c.refusal) << c.to;
    // A refusal must also write nothing: the end stays 2014, not the 2013 asked for.
    EXPECT_EQ(committed(q("SELECT ROK_DO FROM PB_WPF_PROG WHERE ID_WPF_PROG = :V"), {{q("V"), approved}}).toString().trimmed(), q("2014"));
}

TEST_F(WpfWork, RevokingReopensTheResolutionAndItsAdoptedVersionOnly)
{
    year(q("2011"));
    const int u = forecastResolution(QDate(2011, 3, 1), 9);
    // Both dates are filled, so that the test can see revoking empty them both.
    const int adopted = AddForecastVersion(seed(), {u, 9, q("2011"), {}, {}, 1, q("WPF"), QDate(2011, 3, 2), QDate(2011, 3, 3)});
    // Belongs to the same resolution with status 11, which a reset of all the resolution's
    // versions would turn into 1.
    const int rejected = AddForecastVersion(seed(), {u, 11, q("2011"), {}, {}, 2});
    seed().commit();
    core::TdtmMain& m = start(u);
    ASSERT_EQ(RevokeWpfAdoption(m.DB, u), QString());
    // COALESCE stands in for an emptied date, since NULL joined with || would turn the whole
    // result into NULL.
    EXPECT_EQ(committed(q("SELECT STATUS || '|' || STATUS_H || '|' || COALESCE(DATAZATW, '-') FROM PB_UCHWALY_N WHERE ID_UCHWALY = :U"),
                        {{q("U"), u}})
                  .toString(),
              q("1|1|-"));
    EXPECT_EQ(committed(q("SELECT STATUS || '|' || COALESCE(DATAZATW, '-') || '|' || COALESCE(DATAWERYF, '-') FROM PB_WPF_PROG"
                          " WHERE ID_WPF_PROG = :V"),
                        {{q("V"), adopted}})
                  .toString(),
              q("1|-|-"));
    EXPECT_EQ(committed(q("SELECT STATUS FROM PB_WPF_PROG WHERE ID_WPF_PROG = :V"), {{q("V"), rejected}}).toInt(), 11);
}

TEST_F(WpfWork, DetachedVersionsGoToTheFirstForecastResolution)
{
    year(q("2011"));
    // Dated 2 January, before the other resolution's 1 March, which makes it the first one and the
    // expected target.
    const int u = AddResolution(seed(), {q("2011"), 1, q("PW"), 8, QDate(2011, 1, 2), 1, q("WPF/0")}, q("PB_UCHWALY_N"));
    const int later = forecastResolution(QDate(2011, 3, 1));
    // A resolution id of 0 marks a version that belongs to none.
    const int detached = AddForecastVersion(seed(), 0, 1);
    const int own = AddForecastVersion(seed(), later, 1);
    seed().commit();
    // Started on the later resolution on purpose: detached versions must go to the first one, not
    // to the one the window has open.
    core::TdtmMain& m = start(later);
    AttachUnassignedVersions(m.DB);
    EXPECT_EQ(committed(q("SELECT ID_UCHWALY FROM PB_WPF_PROG WHERE ID_WPF_PROG = :V"), {{q("V"), detached}}).toInt(), u);
    // A version that already has a resolution is not moved, even though an earlier one exists.
    EXPECT_EQ(committed(q("SELECT ID_UCHWALY FROM PB_WPF_PROG WHERE ID_WPF_PROG = :V"), {{q("V"), own}}).toInt(), later);
}

TEST_F(WpfWork, AFormulaIsStoredInItsColumnOnlyAndAnEmptyTextClearsIt)
{
    year(q("2011"));
    // No resolution is needed here, because formulas are kept with the items in PB_S_WPF.
    core::TdtmMain& m = start(0);
    // The column name is accepted in lower case too.
    EXPECT_EQ(StoreItemFormula(m.DB, q("A110"), q("sqljst"), q("select 1 as wartosc from rdb$database")), QString());
    EXPECT_EQ(committed(q("SELECT SQLJST FROM PB_S_WPF WHERE ID = 'A110'")).toString(), q("select 1 as wartosc from rdb$database"));
    // Text of spaces alone counts as empty and is stored as NULL, not as spaces.
    EXPECT_EQ(StoreItemFormula(m.DB, q("A110"), q("SQLJST"), q("  ")), QString());
    EXPECT_TRUE(committed(q("SELECT SQLJST FROM PB_S_WPF WHERE ID = 'A110'")).isNull());
    // Only the three formula columns: a name that is none of them never reaches the statement.
    EXPECT_FALSE(StoreItemFormula(m.DB, q("A110"), q("NAZWA = 'x', SQL"), q("x")).isEmpty());
    // Pasted into an UPDATE, that name would have set NAZWA to 'x' as well, so the unchanged value
    // shows that no such statement ran.
    EXPECT_NE(committed(q("SELECT NAZWA FROM PB_S_WPF WHERE ID = 'A110'")).toString(), q("x"));
}

// The path is found in two steps: win.ini names the sister INI, and GDBPath there names the
// database. The password comes from the program's own INI. No database is opened, hence the plain
// TEST.
TEST(WpfSister, TheSisterDatabaseComesThroughBothIniFiles)
{
    QTemporaryDir dir;
    const QString winIni = dir.filePath(q("win.ini"));
    const QString sisterIni = dir.filePath(q("selvane.ini"));
    const QString programIni = dir.filePath(q("Tarvo.ini"));
    // Makes the lookup read the test's win.ini in place of the machine's.
    ScopedEnv env("TARVO_WININI", winIni);
    // Truncate replaces the earlier text, so each call sets the whole content. The file is closed
    // when the lambda returns, which puts the text on disk before the lookup reads it. A failed
    // ASSERT leaves only the lambda, not the test.
    const auto write = [](const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    const struct {
        const char* gdb;  // nullptr: no sister INI named
        const char* host;
        int port;
        const char* path;
    } cases[] = {
        {"/data/ksiegowosc.fdb", "", 0, "/data/ksiegowosc.fdb"},
        {"serwer:/data/k.fdb", "serwer", 0, "/data/k.fdb"},
        {"serwer/3051:/data/k.fdb", "serwer", 3051, "/data/k.fdb"},
        {"C:\\Selvane\\K.GDB", "", 0, "C:\\Selvane\\K.GDB"},
    };
    write(programIni, "[Config]\nSelvanePass=tajne\n");
    for (const auto& c : cases) {
        write(winIni, "[KWENDOR]\nSELVANE=" + sisterIni.toUtf8() + "\n");
        // QByteArray makes the + join text, as two plain literals could not be added. The
        // backslashes are written singly and must come back unchanged, so the reader may not treat
        // them as escapes.
        write(sisterIni, QByteArray("[ConfigSelvane]\nGDBPath=") + c.gdb + "\n");
        const auto p = SisterDatabase(programIni);
        // Stops the test here if nothing was found, since the lines below dereference the result.
        ASSERT_TRUE(p) << c.gdb;
        EXPECT_EQ(p->host, q(c.host)) << c.gdb;
        EXPECT_EQ(p->port, c.port) << c.gdb;
        EXPECT_EQ(p->path, q(c.path)) << c.gdb;
        // None of the files names a user, so this one is fixed by the lookup.
        EXPECT_EQ(p->user, q("SYSDBA"));
        EXPECT_EQ(p->password, q("tajne"));
    }
    // A sister INI without GDBPath gives no result, rather than one with an empty path.
    write(sisterIni, "[ConfigSelvane]\n");
    EXPECT_FALSE(SisterDatabase(programIni));
    // Here the search ends one step earlier, as win.ini names no sister INI.
    write(winIni, "[KWENDOR]\n");
    EXPECT_FALSE(SisterDatabase(programIni));
}

}  // namespace
}  // namespace tarvo::test
