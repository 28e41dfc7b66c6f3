// The shared SQL routines: typed results, the two conflict warnings, the CONF readers.
#include "support/ScratchDatabase.h"

#include "core/SqlRoutines.h"
#include "platform/ui/DialogService.h"

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::core;
using Status = db::SqlResult::Status;

namespace {

// Each test gets a new fixture object, hence a scratch database and a dialog recorder of its own.
// dialogs is declared before scope because scope holds its address: members are destroyed in
// reverse order, so the recorder outlives the scope that points to it.
class SqlRoutines : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.ddl("CREATE TABLE CONF (KOD VARCHAR(6) NOT NULL, IDPAR INTEGER NOT NULL, OPIS VARCHAR(50),"
               " PARNUM INTEGER, PARSTR VARCHAR(255), PARDAT DATE, PRIMARY KEY (KOD, IDPAR))");
        // The rows are picked for the readers: UchTmp has both values, Pusty has NULL in both, and
        // WnZad has two rows, IDPAR 29 and 30, with different values, so that a reader taking the
        // wrong one is noticed.
        db.conn().execute("INSERT INTO CONF (KOD, IDPAR, OPIS, PARNUM, PARSTR) VALUES ('UchTmp', 0, 'x', 1, 'tekst')");
        db.conn().execute("INSERT INTO CONF (KOD, IDPAR, PARNUM, PARSTR) VALUES ('Pusty', 0, NULL, NULL)");
        db.conn().execute("INSERT INTO CONF (KOD, IDPAR, PARNUM, PARSTR) VALUES ('WnZad', 29, 0, 'b')");
        db.conn().execute("INSERT INTO CONF (KOD, IDPAR, PARNUM, PARSTR) VALUES ('WnZad', 30, 7, 'c')");
        // Committed rows are visible to a second connection, and they are the state that the
        // rollbacks in the tests go back to.
        db.conn().commit();
    }
    test::ScratchDatabase db;
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scope{&dialogs};
};

}  // namespace

TEST_F(SqlRoutines, LockConflictWarnsAndFailsUntilTheOtherSideCommits)
{
    db::Connection a;
    a.open(db.params());
    db::Connection& b = db.conn();
    // Setting a column to itself changes no value, but Firebird still writes a new record version,
    // which holds the row against other transactions until a commit or rollback.
    const QString noOp = "UPDATE CONF SET PARNUM = PARNUM WHERE KOD = :KOD";
    ASSERT_TRUE(ExecSql(a, noOp, {{"KOD", "UchTmp"}}));

    const db::SqlResult blocked = ExecSql(b, noOp, {{"KOD", "UchTmp"}});
    EXPECT_EQ(blocked.status, Status::LockConflict);
    EXPECT_FALSE(blocked.ok());
    EXPECT_FALSE(blocked.errorText.isEmpty());
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, ui::DialogKind::Warning);
    EXPECT_EQ(dialogs.shown()[0].text, "Modyfikacja rekordu niemozliwa! Ktos inny modyfikuje ten rekord!");

    // Connection a has kept its transaction open since its update; this commit lets the row go. b
    // then repeats the statement without a rollback of its own, so the conflict must leave its
    // connection usable.
    a.commit();
    dialogs.clear();
    const db::SqlResult after = ExecSql(b, noOp, {{"KOD", "UchTmp"}});
    EXPECT_TRUE(after.ok()) << after.errorText.toStdString();
    EXPECT_EQ(after.rowsAffected, 1);
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(SqlRoutines, FailuresNeverPassForSuccess)
{
    // rows is compared only for statements that succeed; the failing cases carry -1 as a filler.
    struct Case {
        const char* sql;
        Status status;
        const char* warning;  // nullptr: no dialog
        int rows;
    } cases[] = {
        {"INSERT INTO CONF (KOD, IDPAR) VALUES ('UchTmp', 0)", Status::UniqueViolation, "Wartosc musi byc unikalna!", -1},
        {"INSERT INTO CONF (KOD, IDPAR) VALUES (NULL, 0)", Status::Error, nullptr, -1},
        {"UPDATE NO_SUCH_TABLE SET X = 1", Status::Error, nullptr, -1},
        {"UPDATE CONF SET PARNUM = 1 WHERE KOD = 'brak'", Status::Ok, nullptr, 0},
        {"DELETE FROM CONF WHERE KOD = 'WnZad'", Status::Ok, nullptr, 2},
    };
    // The cases run on one connection with no rollback between them, so a failed statement must
    // not spoil the next. An UPDATE that matches no row is Ok with 0 rows, and the DELETE counts
    // both WnZad rows, 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        dialogs.clear();
        const db::SqlResult r = ExecSql(db.conn(), c.sql);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.ok(), c.status == Status::Ok);
        EXPECT_EQ(r.errorText.isEmpty(), c.status == Status::Ok) << r.errorText.toStdString();
        EXPECT_EQ(dialogs.texts(), c.warning ? QStringList{c.warning} : QStringList{});
        if (r.ok()) EXPECT_EQ(r.rowsAffected, c.rows);
    }
    db.conn().rollback();
}

TEST_F(SqlRoutines, QueryValueReadsTheWartoscColumnOfTheFirstRow)
{
    // The second case sorts IDPAR downwards, so 30 comes before 29 and the value is 7, found
    // although the column is not the first. A NULL value and a missing row both give Ok with a
    // null value; a result without the column is an Error.
    struct Case {
        const char* sql;
        Status status;
        QVariant value;
    } cases[] = {
        {"SELECT PARSTR AS wartosc FROM CONF WHERE KOD = 'UchTmp'", Status::Ok, QString("tekst")},
        {"SELECT KOD, PARNUM AS WARTOSC FROM CONF WHERE IDPAR > 0 ORDER BY IDPAR DESC", Status::Ok, 7},
        {"SELECT PARSTR AS wartosc FROM CONF WHERE KOD = 'Pusty'", Status::Ok, QVariant()},
        {"SELECT PARSTR AS wartosc FROM CONF WHERE KOD = 'brak'", Status::Ok, QVariant()},
        {"SELECT PARSTR FROM CONF", Status::Error, QVariant()},
        {"SELECT wartosc FROM CONF", Status::Error, QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const db::SqlResult r = QueryValue(db.conn(), c.sql);
        EXPECT_EQ(r.status, c.status) << r.errorText.toStdString();
        EXPECT_EQ(r.value, c.value);
    }
    EXPECT_EQ(QueryValue(db.conn(), "SELECT COUNT(*) AS wartosc FROM CONF WHERE KOD = :K", {{"K", "WnZad"}}).value,
              QVariant(qint64(2)));
    EXPECT_TRUE(dialogs.shown().empty());
}

// A parameter the caller's map lacks is an error naming it, never a NULL that reads as no row or
// touches nothing; NULL by name is a value like any other.
TEST_F(SqlRoutines, AParameterMissingFromTheMapIsAnError)
{
    // With S bound to NULL, PARSTR = NULL is never true, so only the two WnZad rows count. A
    // missing S treated as NULL would give the same 2, which is why the status has to tell the two
    // calls apart.
    const QString count = "SELECT COUNT(*) AS wartosc FROM CONF WHERE KOD = :K OR PARSTR = :S";
    const db::SqlResult missing = QueryValue(db.conn(), count, {{"K", "WnZad"}});
    EXPECT_EQ(missing.status, Status::Error);
    EXPECT_TRUE(missing.errorText.contains("parametr S nie został ustawiony")) << missing.errorText.toStdString();
    EXPECT_EQ(QueryValue(db.conn(), count, {{"K", "WnZad"}, {"S", QVariant()}}).value, QVariant(qint64(2)));

    const QString update = "UPDATE CONF SET PARNUM = :N WHERE KOD = :K";
    const db::SqlResult unset = ExecSql(db.conn(), update, {{"K", "UchTmp"}});
    EXPECT_EQ(unset.status, Status::Error);
    EXPECT_TRUE(unset.errorText.contains("parametr N nie został ustawiony")) << unset.errorText.toStdString();
    // Still 1: the refused update has not touched the row. The same update with N given as NULL
    // does, and the NULL it writes reads as 0.
    EXPECT_EQ(GetConfNum(db.conn(), "UchTmp"), 1);
    EXPECT_EQ(ExecSql(db.conn(), update, {{"K", "UchTmp"}, {"N", QVariant()}}).rowsAffected, 1);
    EXPECT_EQ(GetConfNum(db.conn(), "UchTmp"), 0);
    EXPECT_TRUE(dialogs.shown().empty());
    db.conn().rollback();
}

TEST_F(SqlRoutines, ScriptsStopAtTheFirstFailureAndSayWhich)
{
    // SET TERM makes ^ the terminator, so semicolons within the block do not end the statement. :N
    // there is the block's own variable, not a parameter, and the colon and semicolon in 'a:b; c'
    // have to survive as text.
    const db::SqlResult ok = ExecSqlScript(db.conn(),
        "SET TERM ^ ;\n"
        "EXECUTE BLOCK AS DECLARE VARIABLE N INTEGER = 5; BEGIN\n"
        "  UPDATE CONF SET PARNUM = :N WHERE KOD = 'UchTmp';\n"
        "END^\n"
        "SET TERM ; ^\n"
        "UPDATE CONF SET PARSTR = 'a:b; c' WHERE KOD = 'Pusty';\n");
    EXPECT_TRUE(ok.ok()) << ok.errorText.toStdString();
    EXPECT_EQ(GetConfNum(db.conn(), "UchTmp"), 5);
    EXPECT_EQ(GetConfStr(db.conn(), "Pusty"), "a:b; c");

    const db::SqlResult bad = ExecSqlScript(db.conn(),
        "UPDATE CONF SET PARNUM = 6 WHERE KOD = 'UchTmp';\n"
        "INSERT INTO CONF (KOD, IDPAR) VALUES ('UchTmp', 0);\n"
        "UPDATE CONF SET PARNUM = 8 WHERE KOD = 'UchTmp';\n");
    EXPECT_EQ(bad.status, Status::UniqueViolation);
    EXPECT_TRUE(bad.errorText.contains("INSERT INTO CONF (KOD, IDPAR) VALUES ('UchTmp', 0)"));
    EXPECT_EQ(dialogs.texts(), QStringList{"Wartosc musi byc unikalna!"});
    // 6 rather than 8 shows that the third statement did not run, and rather than 5 that the first
    // one's work stays when the script fails.
    EXPECT_EQ(GetConfNum(db.conn(), "UchTmp"), 6);
}

TEST_F(SqlRoutines, ConfReaders)
{
    // A num of -1 tells a missing key from a row whose PARNUM is NULL; the text reader gives an
    // empty string for both.
    struct Case {
        const char* code;
        const char* str;
        int num;
    } cases[] = {
        {"UchTmp", "tekst", 1},
        {"Pusty", "", 0},   // null PARNUM reads 0
        {"WnZad", "b", 0},  // lowest IDPAR first
        {"brak", "", -1},
        {"uchtmp", "", -1},  // keys are case-sensitive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(GetConfStr(db.conn(), c.code), c.str);
        EXPECT_EQ(GetConfNum(db.conn(), c.code), c.num);
    }
}

TEST_F(SqlRoutines, EnsureVerDbRowCreatesTheVersionRowOnceAndCommits)
{
    ASSERT_EQ(GetConfStr(db.conn(), "VerDB"), "");
    EXPECT_TRUE(EnsureVerDbRow(db.conn()));
    EXPECT_FALSE(db.conn().inTransaction());

    db::Connection other;
    other.open(db.params());
    // Read through a second connection, the row can be found only if it was committed.
    db::Statement s(other, "SELECT KOD, IDPAR, OPIS, PARSTR FROM CONF WHERE KOD = 'VerDB'");
    s.execute();
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.value("IDPAR"), QVariant(0));
    EXPECT_EQ(s.value("OPIS").toString(), "Wersja bazy Tarvo");
    EXPECT_EQ(s.value("PARSTR").toString(), "0.1");
    EXPECT_FALSE(s.next());

    // A version already recorded must survive: the second call finds the row, leaves 0.90 alone
    // and still returns true.
    db.conn().execute("UPDATE CONF SET PARSTR = '0.90' WHERE KOD = 'VerDB'");
    db.conn().commit();
    EXPECT_TRUE(EnsureVerDbRow(db.conn()));
    EXPECT_EQ(GetConfStr(db.conn(), "VerDB"), "0.90");
    EXPECT_TRUE(dialogs.shown().empty());
}
