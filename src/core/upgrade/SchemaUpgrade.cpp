/*
 * Brings a Firebird database up to the schema the program expects by running an ordered chain of
 * steps, and records progress as text in the VerDB row of CONF. UpgradeStepDue is the quick check
 * whether a numbered step is waiting. UpgradeSchema then refuses databases whose state does not
 * fit the chain, frees orphaned table pages and hands over to runChain, which passes one
 * UpgradeContext to the steps. The context supplies strict and tolerant statements, schema changes
 * that commit on their own, and probes that may answer from a catalog snapshot. That snapshot must
 * be dropped whenever the schema changes, and the chain must stay in ascending version order for
 * the skip and stop tests to hold.
 */
#include "core/upgrade/SchemaUpgrade.h"

#include "core/SqlRoutines.h"
#include "platform/db/ScriptRunner.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WaitWindow.h"

#include <QDebug>
#include <QRegularExpression>
#include <algorithm>

namespace tarvo::core {

// ---------- the program's user interface ----------

void DialogUpgradeUi::warning(const QString& text) { ui::dialogs().warning(text); }
void DialogUpgradeUi::error(const QString& text) { ui::dialogs().error(text); }
void DialogUpgradeUi::showWait(const QString& text) { ui::ShowWaitMessage(text, true); }
void DialogUpgradeUi::setWaitProgressMax(int maximum) { ui::SetWaitProgressMax(maximum); }
void DialogUpgradeUi::stepWaitProgress() { ui::StepWaitProgress(); }
void DialogUpgradeUi::hideWait() { ui::HideWaitMessage(); }
void DialogUpgradeUi::log(const QString& text) { qInfo().noquote() << "schema upgrade:" << text; }

// ---------- versions ----------

int CompareVersions(const QString& a, const QString& b)
{
    // Versions compare as bytes, not as numbers: "0.10" is below "0.2" because '1' is below '2' at
    // the third byte. A new step number has to sort after the existing ones in this sense.
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // Plain char may be signed, and then bytes from 0x80 up would compare as negative and sort
    // before ASCII.
    const auto ux = [](char c) { return static_cast<unsigned char>(c); };
    const qsizetype n = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (ux(x[i]) != ux(y[i])) return ux(x[i]) < ux(y[i]) ? -1 : 1;
    }
    // With a common prefix the shorter text is lower, so "0.97" comes before "0.971".
    if (x.size() == y.size()) return 0;
    return x.size() < y.size() ? -1 : 1;
}

QString UpgradeWarningText(bool onServer)
{
    // The backup advice is added only for a server database, which runChain recognises by a
    // non-empty host in the connection parameters.
    const QString before = QStringLiteral("Baza wymaga aktualizacji.Zanim program wykonana tę operację, wszyscy użytkownicy "
                                          "powinni się wylogować.\n");
    const QString ok = QStringLiteral("Aby kontynuować aktualizację, należy wcisnąć przycisk OK.");
    if (!onServer) return before + ok;
    return before
           + QStringLiteral("Baza znajduje się na serwerze i jest aktualizowana na miejscu: najpierw należy wykonać jej kopię "
                            "zapasową, bo aktualizacja przerwana w trakcie (awaria, wyłączenie komputera) może bazę "
                            "uszkodzić.\n")
           + ok;
}

// ---------- statements and probes ----------

namespace {

// Identifiers cannot be bound as parameters, so table and column are spliced in from constants
// while the name looked for is bound. The system tables hold unquoted names in upper case, so
// callers must pass them that way.
bool namedObjectExists(db::Connection& conn, const char* table, const char* column, const QString& name)
{
    return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :N").arg(QLatin1String(table), QLatin1String(column)),
                       {{QStringLiteral("N"), name}})
               .toInt()
           > 0;
}

}  // namespace

// Turns a database error into a returned result so a step can go on. It neither commits nor rolls
// back, so the statement's work stays pending with the caller's. A unique violation or lock
// conflict is also shown to the user; other errors are just logged.
db::SqlResult UpgradeContext::tolerant(const QString& sql, const QVariantMap& params)
{
    try {
        db::SqlResult r;
        r.rowsAffected = conn_.execute(sql, params);
        return r;
    } catch (const db::DbError& e) {
        ui_.log(QStringLiteral("passed over: %1\n%2").arg(e.text(), sql));
        if (e.kind() == db::ErrorKind::UniqueViolation) ui_.warning(kUniqueMessage);
        if (e.kind() == db::ErrorKind::LockConflict) ui_.warning(kLockMessage);
        return db::SqlResult::fromError(e);
    }
}

// Called before a schema statement runs, so a failed attempt counts too. The count lets runChain
// see that a repair touched the schema, and dropping the snapshot sends the probes back to the
// database.
void UpgradeContext::schemaChanged()
{
    ++schemaChanges_;
    catalog_.reset();
}

db::SqlResult UpgradeContext::tolerantScript(const QString& script)
{
    schemaChanged();
    // Makes the caller's pending work permanent first, so the rollbacks below cannot take it away.
    conn_.commit();
    const db::ScriptResult run = db::ScriptRunner::run(conn_, script);
    if (run.ok) {
        try {
            conn_.commit();
            return {};
        } catch (const db::DbError& e) {
            conn_.rollback();
            ui_.log(QStringLiteral("passed over: %1").arg(e.text()));
            return db::SqlResult::fromError(e);
        }
    }
    conn_.rollback();
    ui_.log(QStringLiteral("passed over: %1\n%2").arg(run.error->text(), run.failedStatement));
    return db::SqlResult::fromError(*run.error);
}

// Errors leave here as exceptions and end the step, unlike in tolerant. The work stays in the open
// transaction until someone commits it. Returns the number of rows affected.
int UpgradeContext::strict(const QString& sql, const QVariantMap& params)
{
    db::Statement s(conn_, sql);
    s.bindAll(params);
    s.execute();
    const int n = s.rowsAffected();
    s.close();
    return n;
}

QVariant UpgradeContext::value(const QString& sql, const QVariantMap& params)
{
    db::Statement s(conn_, sql);
    s.bindAll(params);
    s.execute();
    // No row gives an invalid QVariant, which reads as 0 through toInt and as true through isNull;
    // the probes below build on that.
    const QVariant v = s.next() ? s.value(0) : QVariant();
    s.close();
    return v;
}

// Runs one schema statement in a transaction of its own. The commit in front means that data a
// step wrote before calling this is permanent, even if the step fails later and is rolled back by
// runChain.
void UpgradeContext::ddl(const QString& sql)
{
    schemaChanged();
    conn_.commit();
    try {
        db::Statement s(conn_, sql, db::Statement::ParamMode::None);
        s.execute();
        s.close();
        conn_.commit();
    } catch (const db::DbError&) {
        conn_.rollback();
        throw;
    }
}

// For changes that may fail without ending the step. False means the statement was logged and
// passed over; a caller that depends on the change must look at the result.
bool UpgradeContext::tryDdl(const QString& sql)
{
    try {
        ddl(sql);
        return true;
    } catch (const db::DbError& e) {
        ui_.log(QStringLiteral("passed over: %1\n%2").arg(e.text(), sql));
        return false;
    }
}

bool UpgradeContext::columnExists(const QString& table, const QString& column)
{
    // The snapshot answers just for tables it was asked to read, where a missing entry is a firm
    // no. For other tables a missing entry means nothing, so the system table is queried.
    if (catalog_ && catalog_->tables.contains(table))
        return catalog_->columns.contains(table + QLatin1Char('.') + column);
    return value(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :T"
                                " AND RDB$FIELD_NAME = :C"),
                 {{QStringLiteral("T"), table}, {QStringLiteral("C"), column}})
               .toInt()
           > 0;
}

// A column that exists but still has a default counts as pending: addNotNullColumn drops its
// placeholder default last, so a remaining one marks a fill that was cut off.
bool UpgradeContext::requiredColumnPending(const QString& table, const QString& column)
{
    if (!columnExists(table, column)) return true;
    if (catalog_ && catalog_->tables.contains(table)) return catalog_->defaults.contains(table + QLatin1Char('.') + column);
    return !value(QStringLiteral("SELECT RDB$DEFAULT_SOURCE FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :T"
                                 " AND RDB$FIELD_NAME = :C"),
                  {{QStringLiteral("T"), table}, {QStringLiteral("C"), column}})
                .isNull();
}

// Counts characters, not bytes, and gives 0 for a missing column or one that is not a character
// type. The length is stored with the column's domain in RDB$FIELDS, hence the join.
int UpgradeContext::columnLength(const QString& table, const QString& column)
{
    return value(QStringLiteral("SELECT F.RDB$CHARACTER_LENGTH"
                                " FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
                                " WHERE RF.RDB$RELATION_NAME = :T AND RF.RDB$FIELD_NAME = :C"),
                 {{QStringLiteral("T"), table}, {QStringLiteral("C"), column}})
        .toInt();
}

bool UpgradeContext::columnNullable(const QString& table, const QString& column)
{
    // NOT NULL may be set on the column or on its domain, so the column's flag is tried first,
    // then the domain's, and no flag at all counts as 0. A column that does not exist also reads
    // as nullable.
    return value(QStringLiteral("SELECT COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0)"
                                " FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
                                " WHERE RF.RDB$RELATION_NAME = :T AND RF.RDB$FIELD_NAME = :C"),
                 {{QStringLiteral("T"), table}, {QStringLiteral("C"), column}})
               .toInt()
           == 0;
}

bool UpgradeContext::relationExists(const QString& name)
{
    // The found set is filled from column rows, so views are in it as well as tables.
    if (catalog_ && catalog_->tables.contains(name)) return catalog_->found.contains(name);
    return namedObjectExists(conn_, "RDB$RELATIONS", "RDB$RELATION_NAME", name);
}

bool UpgradeContext::triggerExists(const QString& name) { return namedObjectExists(conn_, "RDB$TRIGGERS", "RDB$TRIGGER_NAME", name); }

bool UpgradeContext::generatorExists(const QString& name) { return namedObjectExists(conn_, "RDB$GENERATORS", "RDB$GENERATOR_NAME", name); }

bool UpgradeContext::procedureExists(const QString& name) { return namedObjectExists(conn_, "RDB$PROCEDURES", "RDB$PROCEDURE_NAME", name); }

// Columns come back in key order because rebuildPrimaryKey compares the list as a whole: (A, B)
// and (B, A) are different keys. A table without a primary key gives an empty list.
QStringList UpgradeContext::primaryKeyColumns(const QString& table)
{
    db::Statement s(conn_, QStringLiteral(
                               "SELECT S.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS RC"
                               " JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME"
                               " WHERE RC.RDB$RELATION_NAME = :T AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"
                               " ORDER BY S.RDB$FIELD_POSITION"));
    s.bind(QStringLiteral("T"), table);
    s.execute();
    QStringList cols;
    while (s.next()) cols << s.value(0).toString().trimmed();
    s.close();
    return cols;
}

bool UpgradeContext::confRowExists(const QString& code)
{
    // The snapshot holds the KOD values of the whole CONF table, so it can answer for any code.
    // Rows inserted other than through ensureConfRow are not in it until it is read again.
    if (catalog_) return catalog_->confKeys.contains(code);
    return value(QStringLiteral("SELECT COUNT(*) FROM CONF WHERE KOD = :K"), {{QStringLiteral("K"), code}}).toInt() > 0;
}

// Reads columns, defaults and CONF codes in two queries so that the following probes need none.
// The snapshot is built in a local and moved into place at the end, so a failing query leaves the
// previous one as it was.
void UpgradeContext::readCatalog(const QStringList& tables)
{
    Catalog catalog;
    QStringList params;
    QVariantMap values;
    for (const QString& table : tables) {
        // Tables A and B give the placeholders ":T0" and ":T1"; the binding names below are the
        // same without the colon.
        params << QStringLiteral(":T%1").arg(params.size());
        values.insert(params.last().mid(1), table);
        // Noted before the query, so a table that turns out not to exist is still covered and gets
        // a definite no.
        catalog.tables.insert(table);
    }
    // An empty IN () is not valid SQL, so without tables just the CONF codes are read.
    if (!tables.isEmpty()) {
        db::Statement s(conn_, QStringLiteral("SELECT RDB$RELATION_NAME, RDB$FIELD_NAME, RDB$DEFAULT_SOURCE FROM RDB$RELATION_FIELDS"
                                              " WHERE RDB$RELATION_NAME IN (%1)")
                                   .arg(params.join(QStringLiteral(", "))));
        s.bindAll(values);
        s.execute();
        while (s.next()) {
            const QString table = s.value(0).toString();
            catalog.found.insert(table);
            const QString key = table + QLatin1Char('.') + s.value(1).toString();
            catalog.columns.insert(key);
            if (!s.value(2).isNull()) catalog.defaults.insert(key);
        }
    }
    db::Statement conf(conn_, QStringLiteral("SELECT DISTINCT KOD FROM CONF"));
    conf.execute();
    while (conf.next()) {
        QString code = conf.value(0).toString();
        while (code.endsWith(QLatin1Char(' '))) code.chop(1);  // as KOD = :K compares
        catalog.confKeys.insert(code);
    }
    catalog_ = std::move(catalog);
}

// Returns true when the column was added by this call, so a caller can tell a new column from one
// that was already there.
bool UpgradeContext::addColumn(const QString& table, const QString& column, const QString& type)
{
    if (columnExists(table, column)) return false;
    ddl(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(table, column, type));
    return true;
}

// Adds a required column in three stages: add it with a placeholder default so existing rows
// satisfy NOT NULL, fill in the real values, then drop the default. The fill runs even when the
// column already existed, so it must give the same result when repeated.
bool UpgradeContext::addNotNullColumn(const QString& table, const QString& column, const QString& type,
                                      const QString& placeholder, const QString& fill, const QVariantMap& params)
{
    const bool added = !columnExists(table, column);
    if (added) ddl(QStringLiteral("ALTER TABLE %1 ADD %2 %3 DEFAULT %4 NOT NULL").arg(table, column, type, placeholder));
    conn_.commit();
    // A failing fill throws and leaves the default in place, and by that default
    // requiredColumnPending recognises the column as unfinished next time.
    strict(fill, params);
    conn_.commit();
    // Asks the database directly, because a default left by an earlier interrupted run has to go
    // even though this call did not add the column.
    const bool hasDefault = !value(QStringLiteral("SELECT RDB$DEFAULT_SOURCE FROM RDB$RELATION_FIELDS"
                                                  " WHERE RDB$RELATION_NAME = :T AND RDB$FIELD_NAME = :C"),
                                   {{QStringLiteral("T"), table}, {QStringLiteral("C"), column}})
                                 .isNull();
    if (added || hasDefault) ddl(QStringLiteral("ALTER TABLE %1 ALTER %2 DROP DEFAULT").arg(table, column));
    return added;
}

void UpgradeContext::rebuildPrimaryKey(const QString& table, const QString& constraint, const QStringList& columns)
{
    // Matching columns in the same order mean there is nothing to do. An empty list, as after a
    // run stopped between DROP and ADD, skips the drop and goes straight to adding.
    const QStringList current = primaryKeyColumns(table);
    if (current == columns) return;
    // The drop uses the same constraint name as the new key, so the existing key must already bear
    // that name.
    if (!current.isEmpty()) ddl(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(table, constraint));
    ddl(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 PRIMARY KEY (%3)")
            .arg(table, constraint, columns.join(QStringLiteral(", "))));
}

void UpgradeContext::createTable(const QString& name, const QString& createSql)
{
    // Only the name is checked: an existing table keeps its columns even if they differ from
    // createSql.
    if (!relationExists(name)) ddl(createSql);
}

void UpgradeContext::createTrigger(const QString& name, const QString& createSql)
{
    if (!triggerExists(name)) ddl(createSql);
}

void UpgradeContext::createGenerator(const QString& name)
{
    if (!generatorExists(name)) ddl(QStringLiteral("CREATE GENERATOR %1").arg(name));
}

void UpgradeContext::createKeyTrigger(const QString& trigger, const QString& table, const QString& column)
{
    // Key values come from the one generator GEN_PB, which must exist when the trigger is created.
    // The assignment has no condition, so a key given in the INSERT is overwritten.
    createTrigger(trigger, QStringLiteral("CREATE TRIGGER %1 FOR %2 ACTIVE BEFORE INSERT POSITION 0 AS\n"
                                          "BEGIN\n  NEW.%3 = GEN_ID(GEN_PB, 1);\nEND")
                               .arg(trigger, table, column));
}

// Table and trigger are checked separately, so if a run stopped after creating the table, the next
// one adds just the trigger.
void UpgradeContext::createKeyedTable(const QString& table, const QString& key, const QString& pk, const QString& trigger,
                                      const QString& columns)
{
    // With pk "PK_X" the key clause reads "CONSTRAINT PK_X PRIMARY KEY (...)"; with an empty pk it
    // is plain "PRIMARY KEY (...)" and the server chooses the name.
    const QString constraint = pk.isEmpty() ? QString() : QStringLiteral("CONSTRAINT %1 ").arg(pk);
    createTable(table, QStringLiteral("CREATE TABLE %1 (%2 INTEGER NOT NULL, %3, %4PRIMARY KEY (%2))")
                           .arg(table, key, columns, constraint));
    createKeyTrigger(trigger, table, key);
}

void UpgradeContext::ensureConfRow(const QString& code, int idpar, const QString& opis, const QVariant& parnum,
                                   const QVariant& parstr)
{
    // An existing row keeps its values, so settings the user has changed survive repeated runs.
    if (confRowExists(code)) return;
    const db::SqlResult r =
        tolerant(QStringLiteral("INSERT INTO CONF (KOD, IDPAR, OPIS, PARNUM, PARSTR) VALUES (:KOD, :IDPAR, :OPIS, :PARNUM, :PARSTR)"),
                 {{QStringLiteral("KOD"), code},
                  {QStringLiteral("IDPAR"), idpar},
                  {QStringLiteral("OPIS"), opis},
                  {QStringLiteral("PARNUM"), parnum},
                  {QStringLiteral("PARSTR"), parstr}});
    // Keeps the snapshot in step with the table. After a failed insert the code stays out, so a
    // later call tries again.
    if (r.ok() && catalog_) catalog_->confKeys.insert(code);
}

void UpgradeContext::recordVersion(const QString& version)
{
    // Written in the same transaction as the step's last uncommitted work, so both become
    // permanent together. A failed write is passed over, and the version then stays at its old
    // value.
    tolerant(QStringLiteral("UPDATE CONF SET PARSTR = :V WHERE KOD = 'VerDB'"), {{QStringLiteral("V"), version}});
}

// ---------- the driver ----------

namespace {

// The VerDB row: found or not, and its text.
bool readVersion(db::Connection& conn, QString* version)
{
    // If there are several VerDB rows, the one with the lowest IDPAR decides. A NULL value reads
    // as empty text with the row still reported as found.
    db::Statement s(conn, QStringLiteral("SELECT PARSTR FROM CONF WHERE KOD = 'VerDB' ORDER BY IDPAR"));
    s.execute();
    const bool found = s.next();
    if (found) *version = s.value(0).toString();
    s.close();
    return found;
}

QString failureText(const UpgradeStep& step, const QString& error)
{
    // An empty number stands for a repair; the failures before and after the chain borrow this
    // wording by passing an empty UpgradeStep.
    if (step.number.isEmpty())
        return QStringLiteral("Naprawa danych przy aktualizacji bazy nie powiodła się.\n%1").arg(error);
    return QStringLiteral("Aktualizacja bazy do wersji %1 nie powiodła się.\n%2").arg(step.number, error);
}

}  // namespace

namespace {

// The chain from the version in VerDB, or from `startVersion` when the caller has just read it.
UpgradeResult runChain(db::Connection& conn, UpgradeUi& ui, const std::vector<UpgradeStep>& chain,
                       const UpgradeOptions& options, const QString* startVersion)
{
    // Numbered steps run when they are above the start version, while unnumbered ones are repairs
    // that run on every pass at their place in the chain. The first failure ends the run, whatever
    // the step's guard.
    UpgradeResult result;
    UpgradeContext ctx(conn, ui);
    try {
        if (startVersion) result.startVersion = *startVersion;
        else if (!readVersion(conn, &result.startVersion)) {
            ui.error(kUpgradeProblemMessage);
            result.status = UpgradeResult::Status::NoVersionRow;
            return result;
        }
    } catch (const db::DbError& e) {
        ui.error(kUpgradeProblemMessage);
        result.status = UpgradeResult::Status::NoVersionRow;
        result.errorText = e.text();
        return result;
    }
    // Steps after 0.90 retype columns across tables: their users must be signed out as well.
    const bool lateStepDue = std::any_of(chain.begin(), chain.end(), [&](const UpgradeStep& s) {
        return !s.number.isEmpty() && VersionBelow(kUpgradeLastQuietStep, s.number) && VersionBelow(result.startVersion, s.number);
    });
    if (VersionBelow(result.startVersion, kUpgradeWarnBelow) || lateStepDue)
        ui.warning(UpgradeWarningText(!conn.params().host.isEmpty()));

    for (const UpgradeStep& step : chain) {
        const bool numbered = !step.number.isEmpty();
        // Stops at the first numbered step above the limit, which works because the numbers
        // ascend.
        if (numbered && !options.until.isEmpty() && VersionBelow(options.until, step.number)) break;
        // Compares with the version at the start of the run, which does not move as steps
        // complete; a step equal to it counts as done.
        if (numbered && !VersionBelow(result.startVersion, step.number)) continue;
        QString error;
        // Remembered so that a repair that changed the schema can be told from one that only wrote
        // data.
        const int schemaChanges = ctx.schemaChanges();
        try {
            if (numbered) {
                // Without this commit, a rollback of the failing step would also undo the repairs
                // that ran before it.
                conn.commit();  // the repairs' work before it
                // A snapshot read by an earlier step or repair may be stale, so a numbered step
                // starts with probes that go to the database.
                ctx.forgetCatalog();
            }
            step.body(ctx);
            // A step with records unset leaves VerDB alone, so it stays due on the next start
            // until a later step records its own number.
            if (numbered && step.records) ctx.recordVersion(step.number);
            // A repair's fill after a column it added commits with that column.
            if (numbered || ctx.schemaChanges() != schemaChanges) conn.commit();
            // Listed after the commit, so a step whose commit failed is not reported as run.
            if (numbered) result.ran << step.number;
        } catch (const db::DbError& e) {
            error = e.text();
        } catch (const StepError& e) {
            error = e.text();
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        // Tests for null rather than empty: an exception with an empty message must still count as
        // a failure.
        if (!error.isNull()) {
            try {
                // Work a pass-over step did before its failure stays, as it always has.
                if (step.guard == StepGuard::PassOver) conn.commit();
                else conn.rollback();
            } catch (const db::DbError& e) {
                conn.rollback();
                error += QLatin1Char('\n') + e.text();
            }
            // The guard decides how serious the outcome is: unguarded steps end as Fatal, guarded
            // ones as StepFailed. It also decided above whether pending work was kept; schema
            // changes had been committed by ddl in either case.
            result.status = step.guard == StepGuard::None ? UpgradeResult::Status::Fatal
                                                           : UpgradeResult::Status::StepFailed;
            result.failedStep = step.number;
            result.errorText = error;
            ui.error(failureText(step, error));
            break;
        }
        // With the limit at "0.53", running step 0.53 ends the loop here, so the repairs that
        // follow it are left out.
        if (numbered && !options.until.isEmpty() && CompareVersions(step.number, options.until) >= 0) break;
    }
    // Any numbered step counts as a schema change, even one that touched only data.
    result.schemaChanged = ctx.schemaChanges() > 0 || !result.ran.isEmpty();
    if (result.status == UpgradeResult::Status::Done) {
        try {
            conn.commit();  // the repairs after the last numbered step
        } catch (const db::DbError& e) {
            conn.rollback();
            result.status = UpgradeResult::Status::Fatal;
            result.errorText = e.text();
            ui.error(failureText(UpgradeStep{}, e.text()));
        }
    }
    // Only a numbered step writes the version; a start that ran none keeps the one it began with.
    if (result.ran.isEmpty() && result.ok()) {
        // No numbered step ran and nothing failed, so the version need not be read again.
        result.version = result.startVersion;
        return result;
    }
    // Read back rather than taken from the list of steps run, because a step may not record its
    // number or the write may have been passed over. If the read fails, the version stays empty
    // and the status is unchanged.
    try {
        readVersion(conn, &result.version);
        conn.commit();
    } catch (const db::DbError&) {
        conn.rollback();
    }
    return result;
}

}  // namespace

UpgradeResult RunUpgradeChain(db::Connection& conn, UpgradeUi& ui, const std::vector<UpgradeStep>& chain,
                              const UpgradeOptions& options)
{
    // Goes straight to the chain: none of the checks in UpgradeSchema apply, and the version is
    // read from VerDB.
    return runChain(conn, ui, chain, options, nullptr);
}

const std::vector<UpgradeStep>& UpgradeChain()
{
    // Built once, on first use. The groups are joined in the order they run, so each must begin
    // above the numbers of the one before it.
    static const std::vector<UpgradeStep> chain = [] {
        std::vector<UpgradeStep> c = UpgradeStepsOld();
        for (auto group : {UpgradeSteps053, UpgradeSteps081, UpgradeStepsRulings}) {
            std::vector<UpgradeStep> steps = group();
            c.insert(c.end(), steps.begin(), steps.end());
        }
        return c;
    }();
    return chain;
}

QString ProgramSchemaVersion()
{
    QString last;
    // The last numbered step in the chain, not a computed maximum; repairs behind it are ignored.
    for (const UpgradeStep& step : UpgradeChain())
        if (!step.number.isEmpty()) last = step.number;
    return last;
}

// True when a numbered step is waiting or the version row is missing; repairs alone do not make an
// upgrade due. The optional read result is filled when the query succeeds and can be handed to
// UpgradeSchema to save a second read.
bool UpgradeStepDue(db::Connection& conn, const UpgradeOptions& options, SchemaVersionRead* read)
{
    QString version;
    bool hasRow = false;
    try {
        hasRow = readVersion(conn, &version);
        conn.commit();
        if (read) *read = SchemaVersionRead{true, hasRow, version};
    } catch (const db::DbError&) {
        // No parameters table to read: the upgrade refuses such a database as it lies.
        try {
            conn.rollback();
        } catch (const db::DbError&) {
        }
        return false;
    }
    // What to do without a row depends on what the schema already holds, which UpgradeSchema finds
    // out.
    if (!hasRow) return true;
    for (const UpgradeStep& step : UpgradeChain()) {
        if (step.number.isEmpty()) continue;
        // At version "0.97" with the limit "0.97", step 0.971 ends the loop and nothing is due;
        // with the limit "0.971" it is due.
        if (!options.until.isEmpty() && VersionBelow(options.until, step.number)) break;
        if (VersionBelow(version, step.number)) return true;
    }
    return false;
}

// ---------- before the chain ----------

namespace {

// Relation ids that own pages but no relation: a table creation killed in its commit leaves them,
// and the next table created gets the same id and cannot build its index.
int orphanRelationPages(db::Connection& conn)
{
    // One table owns several pages, so the ids are counted, not the rows.
    const int n = conn.scalar(QStringLiteral("SELECT COUNT(DISTINCT P.RDB$RELATION_ID) FROM RDB$PAGES P"
                                             " WHERE P.RDB$RELATION_ID IS NOT NULL AND NOT EXISTS (SELECT 1 FROM"
                                             " RDB$RELATIONS R WHERE R.RDB$RELATION_ID = P.RDB$RELATION_ID)"))
                      .toInt();
    conn.commit();
    return n;
}

// A version the chain writes: the base schema's "0.1" or the number of one of its steps.
bool knownVersion(const QString& v)
{
    if (v == QLatin1String("0.1")) return true;
    const std::vector<UpgradeStep>& chain = UpgradeChain();
    // The match is exact: a version with a stray space or other extra character is not known.
    return std::any_of(chain.begin(), chain.end(), [&](const UpgradeStep& s) { return !s.number.isEmpty() && s.number == v; });
}

// The numbered step before `number` in the chain ("0.1" before the first).
QString stepBefore(const QString& number)
{
    // Gives the lowest version that may stand beside a schema already showing the given step. A
    // number not in the chain would yield the last numbered step.
    QString before = QStringLiteral("0.1");
    for (const UpgradeStep& step : UpgradeChain()) {
        if (step.number.isEmpty()) continue;
        if (step.number == number) break;
        before = step.number;
    }
    return before;
}

// Whether the schema already holds work of the chain (its first steps' objects).
bool holdsUpgradeWork(UpgradeContext& c)
{
    // The single probes come first because HighestStepShown may go through its whole list of
    // marks; the || stops at the first hit.
    return c.relationExists(QStringLiteral("V_BJP_PARD")) || c.relationExists(QStringLiteral("PB_MAPOWANIE"))
           || c.relationExists(QStringLiteral("S_SEC_MENU")) || c.columnExists(QStringLiteral("USER_"), QStringLiteral("GRUPA"))
           || !HighestStepShown(c).isEmpty();
}

// Shows no dialog itself; the message travels in errorText. Start and final version are the same
// because no step has run.
UpgradeResult refused(UpgradeResult::Status status, const QString& version, const QString& text)
{
    UpgradeResult r;
    r.status = status;
    r.startVersion = r.version = version;
    r.errorText = text;
    return r;
}

}  // namespace

QString HighestStepShown(UpgradeContext& c)
{
    enum class Kind { Relation, Column, Procedure, Index, Text, KeyColumn, IndexColumn };
    struct Mark {
        const char* step;
        Kind kind;
        // Names a relation, procedure or index depending on the kind; column is read just by the
        // kinds that look inside one.
        const char* name;
        const char* column;
        const char* text = nullptr;  // Text: a row whose column holds it
    };  // KeyColumn: the column is part of the table's primary key; IndexColumn: part of the named index
    // An object each of these steps makes and no later step removes, newest first.
    static const Mark marks[] = {
        {"0.998", Kind::Text, "S_SEC_MENU", "NAZWA", "Pobierz wniosek WPF"},
        {"0.997", Kind::Relation, "PB_BUDZET_J_WN_POZ", nullptr},
        // A plan formula in the form without the task join (gone only if the user has changed every one).
        {"0.996", Kind::Text, "PB_S_WPF", "SQL", "poz.IDSPRAW = bj.IDSPRAW\nwhere "},
        {"0.995", Kind::IndexColumn, "PB_ZADANIA_K_IDD", "ID_ZADANIA"},
        {"0.994", Kind::Index, "PB_WNIOSEK_J_POZ_IDSPRAW", nullptr},
        {"0.993", Kind::KeyColumn, "PB_LIMITY_WPF_TYP", "ID_JB"},
        {"0.987", Kind::Index, "PB_MAPOWANIE_GPAR_SRC_ZEWN", nullptr},
        // A plan formula in the form that picks the plan versions first (gone only if the user has
        // changed every one of them).
        {"0.983", Kind::Text, "PB_S_WPF", "SQL", "from (Select bj.IDSPRAW, bj.ID_UCHWALY from PB_BUDZET_J bj"},
        {"0.98", Kind::Index, "PB_WPF_PROG_WSK_IDD", nullptr},
        {"0.971", Kind::Index, "PB_BUDZET_J_STATUS", nullptr},
        {"0.97", Kind::Index, "PB_ZADANIA_K_RODZAJ", nullptr},
        {"0.96", Kind::Index, "PB_UWAGI_IDD", nullptr},
        {"0.93", Kind::Procedure, "TEMP_GRP_PATH", nullptr},
        {"0.90", Kind::Column, "PB_S_WPF", "VERALG"},
        {"0.88", Kind::Column, "PB_S_WPF", "SKROT"},
        {"0.86", Kind::Column, "PB_S_JB", "KOD_BESTIA"},
        {"0.85", Kind::Relation, "PB_WPF_PROG_WSK", nullptr},
        {"0.80", Kind::Relation, "PB_GRPAR_WPF", nullptr},
        {"0.77", Kind::Relation, "PB_WNIOSKI_WPI", nullptr},
        {"0.72", Kind::Column, "PB_PWYK", "TYP_WYK"},
        {"0.69", Kind::Relation, "PB_UWAGI", nullptr},
        {"0.68", Kind::Relation, "USER_HIST", nullptr},
        {"0.63", Kind::Relation, "PB_S_GRUPY_PAR_X", nullptr},
        {"0.53", Kind::Column, "PB_WNIOSKI", "DATAWERYF"},
        {"0.46", Kind::Relation, "PB_WNIOSKI", nullptr},
        {"0.42", Kind::Relation, "PB_PWYK", nullptr},
        {"0.41", Kind::Relation, "PB_ZADANIA_UE", nullptr},
        {"0.36", Kind::Column, "USER_", "GRUPA"},
        {"0.31", Kind::Relation, "PB_ZAPOTRZEB", nullptr},
        {"0.25", Kind::Relation, "PB_HARM_J", nullptr},
        {"0.2", Kind::Relation, "V_BJP_PARD", nullptr},
    };
    // The first hit wins, so a new mark belongs at the top, above the older ones.
    for (const Mark& m : marks) {
        const QString name = QLatin1String(m.name);
        bool shown = false;
        switch (m.kind) {
        case Kind::Relation: shown = c.relationExists(name); break;
        case Kind::Column: shown = c.columnExists(name, QLatin1String(m.column)); break;
        case Kind::Procedure: shown = c.procedureExists(name); break;
        case Kind::KeyColumn: shown = c.primaryKeyColumns(name).contains(QLatin1String(m.column)); break;
        case Kind::Index:
            shown = c.value(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :N"), {{QStringLiteral("N"), name}})
                        .toInt()
                    > 0;
            break;
        case Kind::IndexColumn:
            shown = c.value(QStringLiteral("SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = :N AND RDB$FIELD_NAME = :C"),
                            {{QStringLiteral("N"), name}, {QStringLiteral("C"), QLatin1String(m.column)}})
                        .toInt()
                    > 0;
            break;
        case Kind::Text:
            // The column is checked first because the table may not exist yet, and selecting from
            // it would then throw. CONTAINING looks for the text anywhere in the value and ignores
            // case.
            shown = c.columnExists(name, QLatin1String(m.column))
                    && c.value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 CONTAINING :T").arg(name, QLatin1String(m.column)),
                               {{QStringLiteral("T"), QLatin1String(m.text)}})
                               .toInt()
                           > 0;
            break;
        }
        if (shown) return QLatin1String(m.step);
    }
    return {};
}

void RepairOrphanRelationPages(db::Connection& conn)
{
    // Creating a table takes the orphaned id and dropping it frees the id together with its pages.
    // A sound database (every start but the one after such a kill) reads the pages once.
    const int found = orphanRelationPages(conn);
    if (found == 0) return;
    // Two orphaned ids allow up to four rounds of create and drop. The count is taken again before
    // each round, so the loop ends as soon as none is left.
    for (int i = 0; i < found + 2 && orphanRelationPages(conn) > 0; ++i) {
        for (const char* sql : {"CREATE TABLE TARVO$SCRATCH (X INTEGER)", "DROP TABLE TARVO$SCRATCH"}) {
            db::Statement s(conn, QString::fromLatin1(sql), db::Statement::ParamMode::None);
            s.execute();
            s.close();
            // Each statement gets its own commit, since the table must really exist before it is
            // dropped and the id is released only once the drop is committed.
            conn.commit();
        }
    }
    // UpgradeSchema catches this and reports it as Fatal, so the chain does not start on a
    // database where creating a table would fail.
    if (orphanRelationPages(conn) > 0)
        throw StepError(QStringLiteral("W bazie zostały strony tabeli, której tworzenie przerwano, i nie udało się "
                                       "ich zwolnić. Należy wykonać kopię zapasową bazy i odtworzyć ją z tej kopii."));
}

QString NewerSchemaText(const QString& version)
{
    return QStringLiteral("Baza danych ma wersję %1, nowszą niż wersja %2, którą zna ten program. Program nie będzie "
                          "na niej pracował; należy użyć nowszej wersji programu.")
        .arg(version, ProgramSchemaVersion());
}

QString UnknownVersionText(const QString& version)
{
    return QStringLiteral("Baza danych nie ma poprawnie zapisanej wersji (wiersz VerDB tabeli CONF: \"%1\"), a zawiera "
                          "już zmiany aktualizacji, więc nie wiadomo, od którego kroku ją kontynuować. Aktualizacja nie "
                          "została wykonana; należy wpisać w tym wierszu wersję, do której baza była aktualizowana.")
        .arg(version);
}

QString LowerVersionText(const QString& version, const QString& schemaStep)
{
    return QStringLiteral("Baza danych ma zapisaną wersję %1 (wiersz VerDB tabeli CONF), a zawiera już zmiany aktualizacji "
                          "do wersji %2, więc wiersz wersji pochodzi zapewne ze starszej kopii. Ponowne wykonanie "
                          "wcześniejszych kroków zniszczyłoby dane (członkostwa w grupach, profile uprawnień). "
                          "Aktualizacja nie została wykonana; należy wpisać w tym wierszu wersję, do której baza była "
                          "aktualizowana.")
        .arg(version, schemaStep);
}

QString UnfinishedText()
{
    return QStringLiteral("Tworzenie tej bazy danych zostało przerwane, więc nie zawiera ona wszystkich tabel. "
                          "Aktualizacja nie została wykonana; należy utworzyć bazę od nowa poleceniem "
                          "\"tarvo-db create PLIK --replace\".");
}

// The checks run in order: unfinished creation, newer schema, unknown version, version below the
// schema's actual state, then orphaned pages. A refusal returns before the chain starts, with its
// text in the result for the caller to show.
UpgradeResult UpgradeSchema(db::Connection& conn, UpgradeUi& ui, const UpgradeOptions& options, const SchemaVersionRead* read)
{
    UpgradeContext ctx(conn, ui);
    QString version;
    bool hasRow = false;
    const bool versionRead = read && read->answered;
    try {
        // A creation cut off: its mark is still there, or not even the mark was made (a database
        // whose CONF answered has tables).
        const bool noTables =
            !versionRead
            && conn.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")).toInt() == 0;
        // While the database is being created the mark is expected, so the creating option turns
        // that test off.
        if (noTables || (!options.creating && ctx.relationExists(kCreationMark))) {
            conn.rollback();
            return refused(UpgradeResult::Status::Unfinished, version, UnfinishedText());
        }
        if (versionRead) {
            hasRow = read->found;
            version = read->version;
        } else {
            hasRow = readVersion(conn, &version);
            conn.commit();
        }
        if (hasRow && !version.isEmpty() && VersionBelow(ProgramSchemaVersion(), version))
            return refused(UpgradeResult::Status::NewerSchema, version, NewerSchemaText(version));
        // Without a version the chain would start from its beginning, which is right only for a
        // database that holds nothing of it yet.
        const bool known = hasRow && knownVersion(version);
        // An unknown text in the row enters here, and so does a missing row in a schema that
        // already holds upgrade work. A missing row in an untouched schema passes on and gets its
        // row before the chain starts.
        if (!known && (hasRow || holdsUpgradeWork(ctx))) {
            // A blank version on a schema without upgrade work means the chain has not begun, so
            // the base version is written and the run continues from there.
            if (hasRow && version.trimmed().isEmpty() && !holdsUpgradeWork(ctx)) {
                ctx.strict(QStringLiteral("UPDATE CONF SET PARSTR = '0.1' WHERE KOD = 'VerDB'"));
                conn.commit();
                version = QStringLiteral("0.1");
            } else {
                conn.rollback();
                return refused(UpgradeResult::Status::UnknownVersion, version, UnknownVersionText(version));
            }
        }
        // A version below work the schema holds (a version row from an old copy) would run steps
        // again that are made for a schema without it. The step after the version may have done
        // part of its work before it was cut off; it runs again. A database at the program's own
        // version holds no work above it: the usual start reads none of the marks.
        if (known && VersionBelow(version, ProgramSchemaVersion())) {
            const QString shown = HighestStepShown(ctx);
            conn.commit();
            // If 0.96 comes directly before 0.97 and the schema shows 0.97, a recorded "0.96" is
            // accepted, as 0.97 may have been cut off before writing its number. A recorded "0.93"
            // is refused.
            if (!shown.isEmpty() && VersionBelow(version, stepBefore(shown)))
                return refused(UpgradeResult::Status::LowerVersion, version, LowerVersionText(version, shown));
        }
        // Comes after the refusals, so a database that is turned away does not get the scratch
        // table.
        RepairOrphanRelationPages(conn);
    } catch (const std::exception& e) {
        // The rollback can fail as well, for instance on a lost connection; that error is dropped
        // so the original one is reported.
        try {
            conn.rollback();
        } catch (const db::DbError&) {
        }
        // Both exception types carry their message as a QString; anything else offers just what()
        // in the local encoding.
        const StepError* step = dynamic_cast<const StepError*>(&e);
        const db::DbError* dbe = dynamic_cast<const db::DbError*>(&e);
        const QString text = step ? step->text() : dbe ? dbe->text() : QString::fromLocal8Bit(e.what());
        ui.error(failureText(UpgradeStep{}, text));
        return refused(UpgradeResult::Status::Fatal, version, text);
    }
    // A database with the row has its version by now; the chain starts from it.
    if (hasRow) return runChain(conn, ui, UpgradeChain(), options, &version);
    // Reached without a version row and without upgrade work in the schema. runChain then reads
    // the version itself and ends with NoVersionRow if there is still no row.
    EnsureVerDbRow(conn);
    return runChain(conn, ui, UpgradeChain(), options, nullptr);
}

}  // namespace tarvo::core
