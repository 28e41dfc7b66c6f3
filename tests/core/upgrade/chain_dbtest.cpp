// The driver: which steps run for a recorded version, and what each guard does when a step fails.
#include "UpgradeFixture.h"

#include "core/SqlRoutines.h"

using namespace tarvo;
using namespace tarvo::core;
using Status = UpgradeResult::Status;

namespace {

// Runs RunUpgradeChain on short chains made up in each test. The version lives in the VerDB row of
// CONF and each step writes a mark into T, so a test can compare what the chain reports with what
// stayed in the database. SetUp makes no VerDB row; tests that need one call setVersion first.
class UpgradeChainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.ddl("CREATE TABLE CONF (KOD VARCHAR(6) NOT NULL, IDPAR INTEGER NOT NULL, OPIS VARCHAR(50),"
               " PARNUM INTEGER, PARSTR VARCHAR(255), PARDAT DATE, PRIMARY KEY (KOD, IDPAR))");
        db.ddl("CREATE TABLE T (STEP VARCHAR(10))");
    }
    void setVersion(const QString& v)
    {
        // Deleting first makes this work whether or not the row is there; the commit keeps the
        // change out of the transaction the chain works in.
        db.conn().execute("DELETE FROM CONF WHERE KOD = 'VerDB'");
        db.conn().execute("INSERT INTO CONF (KOD, IDPAR, OPIS, PARSTR) VALUES ('VerDB', 0, 'Wersja bazy Tarvo', :V)", {{"V", v}});
        db.conn().commit();
    }
    QString version() { return db.conn().scalar("SELECT PARSTR FROM CONF WHERE KOD = 'VerDB'").toString(); }
    QStringList marks()
    {
        // Sorted as text, digits come before letters, so "repair" follows the numbers. A step that
        // ran twice is listed twice. The commit ends the transaction the read was part of.
        db::Statement s(db.conn(), "SELECT STEP FROM T ORDER BY STEP");
        s.execute();
        QStringList out;
        while (s.next()) out << s.value(0).toString();
        db.conn().commit();
        return out;
    }
    // A step that leaves its mark in T and, when told to, then fails like a strict statement.
    UpgradeStep step(const QString& number, StepGuard guard, bool fail = false, bool records = true)
    {
        // number and fail are captured by value because the body runs after this call has
        // returned. The mark goes in before the failure, so its presence afterwards tells whether
        // the step's work was kept. An empty number makes the step a repair.
        return {number, guard,
                [number, fail](UpgradeContext& c) {
                    c.strict("INSERT INTO T (STEP) VALUES (:S)", {{"S", number.isEmpty() ? QStringLiteral("repair") : number}});
                    if (fail) c.strict("INSERT INTO NO_SUCH_TABLE VALUES (1)");
                },
                records};
    }
    test::ScratchDatabase db;
    test::RecordingUpgradeUi ui;
};

}  // namespace

TEST_F(UpgradeChainTest, StepsAboveTheRecordedVersionRunAndRecordTheirNumbers)
{
    const std::vector<UpgradeStep> chain = {step({}, StepGuard::None),
                                            step("0.2", StepGuard::None, false, false),
                                            step("0.21", StepGuard::None, false, false),
                                            step("0.22", StepGuard::None),
                                            step("0.23", StepGuard::PassOver),
                                            step("0.46", StepGuard::Rollback)};
    // An empty version runs the chain from its beginning, as 0.1 does. With 0.46 no numbered step
    // is left to run, but the warning is still given; it depends on the version and not on whether
    // a step ran.
    const struct { const char* start; QStringList ran; const char* end; bool warned; } cases[] = {
        {"0.1", {"0.2", "0.21", "0.22", "0.23", "0.46"}, "0.46", true},
        {"", {"0.2", "0.21", "0.22", "0.23", "0.46"}, "0.46", true},
        {"0.2", {"0.21", "0.22", "0.23", "0.46"}, "0.46", true},
        {"0.22", {"0.23", "0.46"}, "0.46", true},  // 0.2 and 0.21 recorded nothing, yet are skipped
        {"0.46", {}, "0.46", true},
        {"0.89", {}, "0.89", false},  // at or above 0.89 no warning
    };
    for (const auto& c : cases) {
        // The cases share one database and one recorder, whose lists only grow, so version, marks
        // and recorder are all reset before each run.
        setVersion(QString::fromLatin1(c.start));
        db.conn().execute("DELETE FROM T");
        db.conn().commit();
        ui = {};
        const UpgradeResult r = RunUpgradeChain(db.conn(), ui, chain);
        EXPECT_EQ(r.status, Status::Done) << c.start;
        EXPECT_EQ(r.ran, c.ran) << c.start;
        EXPECT_EQ(version(), QString::fromLatin1(c.end)) << c.start;
        // The repair leaves a mark but is missing from r.ran, which lists numbered steps only.
        QStringList expectedMarks = c.ran;
        expectedMarks << "repair";  // the repair runs at every start
        expectedMarks.sort();
        EXPECT_EQ(marks(), expectedMarks) << c.start;
        EXPECT_EQ(ui.warnings.size(), c.warned ? 1 : 0) << c.start;
        if (c.warned) {
            EXPECT_EQ(ui.warnings.value(0), UpgradeWarningText());
        }
        EXPECT_TRUE(ui.errors.isEmpty()) << c.start;
    }
}

TEST_F(UpgradeChainTest, AFailedStepStopsTheChainWithOneErrorThatNamesIt)
{
    // Each guard stops the chain here; they differ in the status and in whether the mark 0.31
    // stays. Without a guard the run is Fatal and the mark is gone too.
    const struct { StepGuard guard; Status status; bool workKept; } cases[] = {
        {StepGuard::None, Status::Fatal, false},
        {StepGuard::PassOver, Status::StepFailed, true},   // work before the failure stays
        {StepGuard::Rollback, Status::StepFailed, false},  // the step's work is rolled back
    };
    for (const auto& c : cases) {
        setVersion("0.1");
        db.conn().execute("DELETE FROM T");
        db.conn().commit();
        ui = {};
        // 0.30 succeeds first, which gives the version the run must stop at. The repair and 0.32
        // behind the failing step must leave no mark.
        const std::vector<UpgradeStep> chain = {step("0.30", StepGuard::PassOver), step("0.31", c.guard, true),
                                                step({}, StepGuard::None), step("0.32", StepGuard::Rollback)};
        const UpgradeResult r = RunUpgradeChain(db.conn(), ui, chain);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.failedStep, QStringLiteral("0.31"));
        EXPECT_EQ(r.ran, QStringList{"0.30"});
        // Nothing is recorded over the failed step, so the next start tries it again.
        EXPECT_EQ(version(), QStringLiteral("0.30"));
        EXPECT_EQ(marks(), c.workKept ? QStringList({"0.30", "0.31"}) : QStringList{"0.30"});
        ASSERT_EQ(ui.errors.size(), 1);
        EXPECT_TRUE(ui.errors[0].startsWith(QStringLiteral("Aktualizacja bazy do wersji 0.31 nie powiodła się."))) << ui.errors[0].toStdString();
        EXPECT_TRUE(ui.errors[0].contains(QStringLiteral("NO_SUCH_TABLE")));
    }
    // Once the fault is gone the next start goes on from the failed step.
    ui = {};
    // The last case left 0.30 recorded, so 0.30 is skipped and 0.31, now without its failure, is
    // the first to run.
    const UpgradeResult again = RunUpgradeChain(db.conn(), ui, {step("0.30", StepGuard::PassOver), step("0.31", StepGuard::Rollback),
                                                                step("0.32", StepGuard::Rollback)});
    EXPECT_EQ(again.ran, QStringList({"0.31", "0.32"}));
    EXPECT_EQ(version(), QStringLiteral("0.32"));
}

TEST_F(UpgradeChainTest, ARepairThatFailsEndsTheStart)
{
    setVersion("0.90");
    // The repair writes its mark and then fails: empty marks show both that the mark was undone
    // and that 0.91 was not reached. A repair has no number, so failedStep stays empty.
    const UpgradeResult r = RunUpgradeChain(db.conn(), ui, {step({}, StepGuard::None, true), step("0.91", StepGuard::Rollback)});
    EXPECT_EQ(r.status, Status::Fatal);
    EXPECT_TRUE(r.failedStep.isEmpty());
    EXPECT_TRUE(marks().isEmpty());
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors[0].startsWith(QStringLiteral("Naprawa danych przy aktualizacji bazy nie powiodła się.")));
}

TEST_F(UpgradeChainTest, RepairsShareOneTransactionUntilANumberedStepOrASchemaChange)
{
    const UpgradeStep addsColumn{{}, StepGuard::None, [](UpgradeContext& c) {
                                     c.addColumn("T", "EXTRA", "INTEGER");
                                     c.strict("INSERT INTO T (STEP) VALUES ('column')");
                                 }};
    // schemaChanged is true where a numbered step completed or a column was added, and false where
    // repairs only wrote rows or the numbered step failed. In the last case 'column' survives
    // because it was committed with the new column, while the mark of the repair after it is lost.
    const struct { const char* what; std::vector<UpgradeStep> chain; Status status; QStringList marks; bool schemaChanged; } cases[] = {
        {"repairs only", {step({}, StepGuard::None), step({}, StepGuard::None)}, Status::Done, {"repair", "repair"}, false},
        {"a failing repair takes the others' work with it", {step({}, StepGuard::None), step({}, StepGuard::None, true)},
         Status::Fatal, {}, false},
        {"a numbered step starts from the repairs' committed work",
         {step({}, StepGuard::None), step("0.91", StepGuard::Rollback, true)}, Status::StepFailed, {"repair"}, false},
        {"a step that ran", {step({}, StepGuard::None), step("0.91", StepGuard::Rollback)}, Status::Done, {"0.91", "repair"}, true},
        {"a repair's fill commits with the column it added", {addsColumn, step({}, StepGuard::None, true)}, Status::Fatal,
         {"column"}, true},
    };
    for (const auto& c : cases) {
        setVersion("0.90");
        db.conn().execute("DELETE FROM T");
        db.conn().commit();
        ui = {};
        const UpgradeResult r = RunUpgradeChain(db.conn(), ui, c.chain);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(marks(), c.marks) << c.what;
        EXPECT_EQ(r.schemaChanged, c.schemaChanged) << c.what;
    }
}

TEST_F(UpgradeChainTest, TheRepairsReadingOfTheCatalogFollowsWhatTheyChange)
{
    UpgradeContext c(db.conn(), ui);
    // Naming a table that does not exist is allowed here; it then simply has no columns.
    c.readCatalog({"T", "NO_SUCH_TABLE"});
    EXPECT_TRUE(c.columnExists("T", "STEP"));
    EXPECT_FALSE(c.columnExists("NO_SUCH_TABLE", "STEP"));
    EXPECT_TRUE(c.columnExists("CONF", "KOD"));  // a table it did not read is asked for
    // A key a repair adds is there at the next look: written once, without a duplicate-key warning.
    c.ensureConfRow("TstK", 0, "x", 1, {});
    c.ensureConfRow("TstK", 0, "x", 1, {});
    db.conn().commit();
    EXPECT_EQ(db.conn().scalar("SELECT COUNT(*) FROM CONF WHERE KOD = 'TstK'").toInt(), 1);
    // So is a column: added once, without a failing second attempt.
    EXPECT_TRUE(c.addColumn("T", "EXTRA", "INTEGER"));
    EXPECT_TRUE(c.columnExists("T", "EXTRA"));
    // False means that there was nothing to add. The empty logs below show that no refused
    // statement lies behind it.
    EXPECT_FALSE(c.addColumn("T", "EXTRA", "INTEGER"));
    EXPECT_TRUE(ui.warnings.isEmpty());
    EXPECT_TRUE(ui.logs.isEmpty());
}

TEST_F(UpgradeChainTest, WithoutTheVersionRowNothingRuns)
{
    // SetUp leaves CONF without a VerDB row. Even the repair, which otherwise runs whatever the
    // version, is held back.
    const UpgradeResult r = RunUpgradeChain(db.conn(), ui, {step({}, StepGuard::None), step("0.2", StepGuard::None)});
    EXPECT_EQ(r.status, Status::NoVersionRow);
    EXPECT_EQ(ui.errors, QStringList{kUpgradeProblemMessage});
    EXPECT_TRUE(marks().isEmpty());
    // The program's upgrade makes the row first and runs the whole chain in the same start.
    EnsureVerDbRow(db.conn());
    EXPECT_EQ(version(), QStringLiteral("0.1"));
}

TEST_F(UpgradeChainTest, UntilStopsAfterTheGivenStep)
{
    setVersion("0.1");
    // The repair sits behind 0.41 and so beyond the stop: its mark must be missing as well as that
    // of 0.42.
    const std::vector<UpgradeStep> chain = {step("0.40", StepGuard::PassOver), step("0.41", StepGuard::PassOver),
                                            step({}, StepGuard::None), step("0.42", StepGuard::PassOver)};
    UpgradeOptions o;
    o.until = "0.41";
    const UpgradeResult r = RunUpgradeChain(db.conn(), ui, chain, o);
    EXPECT_EQ(r.ran, QStringList({"0.40", "0.41"}));
    EXPECT_EQ(marks(), QStringList({"0.40", "0.41"}));
    EXPECT_EQ(r.version, QStringLiteral("0.41"));
}

TEST_F(UpgradeChainTest, TolerantStatementsPassFailuresOverAndWarnOfDuplicates)
{
    db.ddl("CREATE TABLE K (ID INTEGER NOT NULL PRIMARY KEY)");
    UpgradeContext c(db.conn(), ui);
    EXPECT_TRUE(c.tolerant("INSERT INTO K VALUES (1)"));
    // tolerant() hands the failure back as a result and the caller goes on. A duplicate key is
    // both warned of and logged, another error only logged, so the two failures make one warning
    // and two log entries. The first insert is unharmed: one row at the end.
    const db::SqlResult dup = c.tolerant("INSERT INTO K VALUES (1)");
    EXPECT_EQ(dup.status, db::SqlResult::Status::UniqueViolation);
    EXPECT_EQ(ui.warnings, QStringList{QStringLiteral("Wartosc musi byc unikalna!")});
    const db::SqlResult other = c.tolerant("UPDATE NO_SUCH_TABLE SET X = 1");
    EXPECT_EQ(other.status, db::SqlResult::Status::Error);
    EXPECT_EQ(ui.warnings.size(), 1);  // other errors are only logged
    EXPECT_EQ(ui.logs.size(), 2);
    EXPECT_FALSE(c.tryDdl("ALTER TABLE K ADD ID INTEGER"));  // the column exists: passed over
    db.conn().commit();
    EXPECT_EQ(db.conn().scalar("SELECT COUNT(*) FROM K").toInt(), 1);
}
