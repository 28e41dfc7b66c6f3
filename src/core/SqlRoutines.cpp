/*
 * Runs single values, statements and scripts on the caller's connection and turns database errors
 * into result values. QueryValue, ExecSql and ExecSqlScript pass an error to failed, which shows
 * the conflict warnings before handing back the result. The CONF readers do not catch, so their
 * errors travel on to the caller. EnsureVerDbRow joins both halves: it reads through GetConfStr,
 * inserts through ExecSql and then commits by itself.
 */
#include "core/SqlRoutines.h"

#include "platform/db/ScriptRunner.h"
#include "platform/ui/DialogService.h"

namespace tarvo::core {
namespace {

// The failed result of an error, after the warnings that belong to it; an error that names both
// conflicts shows both, the duplicate key first.
db::SqlResult failed(const db::DbError& e, db::SqlResult r)
{
    if (e.is(db::ErrorKind::UniqueViolation)) ui::dialogs().warning(kUniqueMessage);
    if (e.is(db::ErrorKind::LockConflict)) ui::dialogs().warning(kLockMessage);
    return r;
}

db::SqlResult failed(const db::DbError& e) { return failed(e, db::SqlResult::fromError(e)); }

// The column name goes into the SQL text because a parameter can stand only for a value; the key
// is bound. The found flag separates a missing row from a row holding null, which GetConfNum turns
// into -1 and 0.
QVariant confValue(db::Connection& conn, const char* column, const QString& code, bool* found)
{
    db::Statement s(conn, QStringLiteral("SELECT %1 FROM CONF WHERE KOD = :KOD ORDER BY IDPAR")
                              .arg(QLatin1String(column)));
    s.bind(QStringLiteral("KOD"), code);
    s.execute();
    *found = s.next();
    const QVariant v = *found ? s.value(0) : QVariant();
    s.close();
    return v;
}

}  // namespace

db::SqlResult QueryValue(db::Connection& conn, const QString& sql, const QVariantMap& params)
{
    try {
        db::Statement s(conn, sql);
        s.bindAll(params);
        s.execute();
        // Checked before the first fetch, so a query lacking the column is an Error even when it
        // has no rows.
        const int column = s.columnIndex(QStringLiteral("wartosc"));
        if (column < 0) {
            db::SqlResult r;
            r.status = db::SqlResult::Status::Error;
            r.errorText = QStringLiteral("Wynik zapytania nie ma kolumny \"wartosc\".");
            return r;
        }
        db::SqlResult r;
        if (s.next()) r.value = s.value(column);
        s.close();
        return r;
    } catch (const db::DbError& e) {
        return failed(e);
    }
}

db::SqlResult ExecSql(db::Connection& conn, const QString& sql, const QVariantMap& params)
{
    try {
        db::SqlResult r;
        r.rowsAffected = conn.execute(sql, params);
        return r;
    } catch (const db::DbError& e) {
        return failed(e);
    }
}

db::SqlResult ExecSqlScript(db::Connection& conn, const QString& script)
{
    const db::ScriptResult run = db::ScriptRunner::run(conn, script);
    if (run.ok) return {};
    db::SqlResult r = db::SqlResult::fromError(*run.error);
    // failedIndex counts from zero: a failure at index 2 is reported as statement 3.
    r.errorText = QStringLiteral("%1\n\nPolecenie nr %2 skryptu:\n%3")
                      .arg(run.error->text())
                      .arg(run.failedIndex + 1)
                      .arg(run.failedStatement);
    // Handing over r keeps the longer text; the one-argument form would build a new result from
    // the error alone.
    return failed(*run.error, r);
}

QString GetConfStr(db::Connection& conn, const QString& code)
{
    bool found = false;
    const QVariant v = confValue(conn, "PARSTR", code, &found);
    return found ? v.toString() : QString();
}

int GetConfNum(db::Connection& conn, const QString& code)
{
    bool found = false;
    const QVariant v = confValue(conn, "PARNUM", code, &found);
    if (!found) return -1;
    return v.isValid() ? v.toInt() : 0;
}

db::SqlResult EnsureVerDbRow(db::Connection& conn)
{
    // This read stands outside the try, so a failing one leaves as DbError before anything is
    // inserted.
    if (!GetConfStr(conn, QStringLiteral("VerDB")).isEmpty()) return {};
    db::SqlResult r = ExecSql(conn,
                              QStringLiteral("INSERT INTO CONF (KOD, IDPAR, OPIS, PARSTR) VALUES "
                                             "('VerDB', 0, 'Wersja bazy Tarvo', '0.1')"));
    try {
        conn.commit();
    } catch (const db::DbError& e) {
        return failed(e);
    }
    return r;
}

}  // namespace tarvo::core
