#pragma once
// The schema upgrade: a fixed chain of numbered steps that brings the database from the version
// recorded in CONF row VerDB up to the one the program expects, with small repairs between some
// steps that run at every start. It knows no widgets: messages, the wait window and the log of
// passed-over errors go through UpgradeUi, which the program fills with its dialog service and the
// tarvo-db tool with the console.

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tarvo::core {

// What the upgrade says to whoever runs it.
class UpgradeUi {
public:
    virtual ~UpgradeUi() = default;
    virtual void warning(const QString& text) = 0;
    virtual void error(const QString& text) = 0;
    virtual void showWait(const QString& text) = 0;
    virtual void setWaitProgressMax(int maximum) = 0;
    virtual void stepWaitProgress() = 0;
    virtual void hideWait() = 0;
    // A failure of a statement that the chain passes over by design.
    virtual void log(const QString& text) = 0;
    // Writes every missing program setting with its default (the settings object's load and save);
    // the program sets settingsDefaults, the tool leaves it empty.
    virtual void writeSettingsDefaults()
    {
        if (settingsDefaults) settingsDefaults();
    }
    std::function<void()> settingsDefaults;
};

// The program's form: the dialog service and the wait window; passed-over errors go to qInfo.
class DialogUpgradeUi : public UpgradeUi {
public:
    void warning(const QString& text) override;
    void error(const QString& text) override;
    void showWait(const QString& text) override;
    void setWaitProgressMax(int maximum) override;
    void stepWaitProgress() override;
    void hideWait() override;
    void log(const QString& text) override;
};

// Version texts compare byte by byte; a text that is a prefix of another is the smaller one.
// Negative, zero or positive like strcmp.
int CompareVersions(const QString& a, const QString& b);
inline bool VersionBelow(const QString& a, const QString& b) { return CompareVersions(a, b) < 0; }

inline const QString kUpgradeProblemMessage = QStringLiteral("Wystąpił problem z aktualizacją bazy");
inline const QString kUpgradeWarnBelow = QStringLiteral("0.89");
// Steps above this one warn as well, whatever the start.
inline const QString kUpgradeLastQuietStep = QStringLiteral("0.90");
// The warning before an upgrade. A database on a server is upgraded where it lies, so a run cut
// off there can leave it damaged: the warning then also asks for a backup first.
QString UpgradeWarningText(bool onServer = false);

// A step's own failure that is no database error (a missing object it needs, a bad value).
class StepError : public std::runtime_error {
public:
    explicit StepError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// The program's start stops on a refused schema with the refusal's own text.
class SchemaRefused : public StepError {
public:
    using StepError::StepError;
};

// The services a step body works with: its statements, probes and the connection.
class UpgradeContext {
public:
    UpgradeContext(db::Connection& conn, UpgradeUi& ui) : conn_(conn), ui_(ui) {}
    db::Connection& conn() { return conn_; }
    UpgradeUi& ui() { return ui_; }

    // Tolerant: a failure is passed over and logged; a duplicate key and a lock conflict also show
    // their warning. Gives the typed result.
    db::SqlResult tolerant(const QString& sql, const QVariantMap& params = {});
    // Tolerant script (SET TERM understood), committed when it succeeds.
    db::SqlResult tolerantScript(const QString& script);
    // Strict: throws db::DbError, which ends the step.
    int strict(const QString& sql, const QVariantMap& params = {});
    QVariant value(const QString& sql, const QVariantMap& params = {});  // strict single value
    // A schema change on its own: the work before it is committed, then the change itself, since
    // Firebird applies metadata at commit. Strict, or tolerant (false when passed over).
    void ddl(const QString& sql);
    bool tryDdl(const QString& sql);
    void commit() { conn_.commit(); }

    // Probes of the system tables (names as stored, upper case).
    bool columnExists(const QString& table, const QString& column);
    // A required column whose addition was cut short (it still carries the placeholder default)
    // counts as not added yet, so that the next run fills it and drops the default.
    bool requiredColumnPending(const QString& table, const QString& column);
    int columnLength(const QString& table, const QString& column);  // characters; 0 when missing or no text
    bool columnNullable(const QString& table, const QString& column);
    bool relationExists(const QString& name);  // table or view
    bool triggerExists(const QString& name);
    bool generatorExists(const QString& name);
    bool procedureExists(const QString& name);
    QStringList primaryKeyColumns(const QString& table);
    bool confRowExists(const QString& code);
    // The every-start repairs read the columns of `tables` and every CONF key at once; the probes
    // above answer from that reading until this context changes the schema or forgets it (before a
    // numbered step, whose statements it does not follow).
    void readCatalog(const QStringList& tables);
    void forgetCatalog() { catalog_.reset(); }
    // Schema changes made through ddl(), tryDdl() and tolerantScript().
    int schemaChanges() const { return schemaChanges_; }

    // Adds a column when it is missing; true when it was added.
    bool addColumn(const QString& table, const QString& column, const QString& type);
    // A NOT NULL column on a table that may hold rows. Firebird refuses ADD ... NOT NULL without a
    // default there and cannot set NOT NULL later, so the column comes with the default
    // `placeholder`, `fill` (an UPDATE of the rows still at the placeholder) gives the real values,
    // and the default goes. Does the parts that are still missing; true when it was added.
    bool addNotNullColumn(const QString& table, const QString& column, const QString& type,
                          const QString& placeholder, const QString& fill, const QVariantMap& params = {});
    // Drops the primary key and adds it again on `columns`, unless it is already so.
    void rebuildPrimaryKey(const QString& table, const QString& constraint, const QStringList& columns);
    // Creates the object with `createSql` unless a relation / trigger / generator of the name exists.
    void createTable(const QString& name, const QString& createSql);
    void createTrigger(const QString& name, const QString& createSql);
    void createGenerator(const QString& name);
    // The usual key trigger: BEFORE INSERT POSITION 0 that draws `column` from GEN_PB.
    void createKeyTrigger(const QString& trigger, const QString& table, const QString& column);
    // A table whose first column `key` is its primary key (constraint `pk`, unnamed when empty)
    // filled by the key trigger `trigger`; `columns` are the other columns' definitions.
    void createKeyedTable(const QString& table, const QString& key, const QString& pk, const QString& trigger,
                          const QString& columns);
    // Inserts a CONF row when its key is missing (tolerant).
    void ensureConfRow(const QString& code, int idpar, const QString& opis, const QVariant& parnum,
                       const QVariant& parstr);
    // Writes the version into the VerDB row (tolerant).
    void recordVersion(const QString& version);

private:
    struct Catalog {
        QSet<QString> tables;   // whose columns were read
        QSet<QString> found;    // of those, the ones the database holds (a relation has columns)
        QSet<QString> columns;  // "TABLE.COLUMN"
        QSet<QString> defaults; // "TABLE.COLUMN" of the columns with a default
        QSet<QString> confKeys;
    };
    void schemaChanged();

    db::Connection& conn_;
    UpgradeUi& ui_;
    std::optional<Catalog> catalog_;
    int schemaChanges_ = 0;
};

// How a step's failure is handled.
enum class StepGuard {
    None,      // the every-start repairs and the first steps: the start cannot go on
    PassOver,  // the work done before the failure is kept (committed); the number is not recorded
    Rollback,  // the step's open work is rolled back; the number is not recorded
};

struct UpgradeStep {
    QString number;         // empty: a repair that runs at every start
    StepGuard guard = StepGuard::None;
    std::function<void(UpgradeContext&)> body;
    bool records = true;    // writes its number into VerDB when it succeeds
};

// The program's chain, in running order.
const std::vector<UpgradeStep>& UpgradeChain();
// Steps up to 0.52 with their repairs (the first routine of the chain).
std::vector<UpgradeStep> UpgradeStepsOld();
// Steps 0.53 to 0.80 with their every-start statements, 0.81 to 0.90, and the steps after 0.90.
std::vector<UpgradeStep> UpgradeSteps053();
std::vector<UpgradeStep> UpgradeSteps081();
std::vector<UpgradeStep> UpgradeStepsRulings();
// The version the program expects: the last step of the chain.
QString ProgramSchemaVersion();

struct UpgradeOptions {
    QString until;  // stop after this step number; empty: the whole chain
    // The creation of the database runs the upgrade itself (the demo): its own creation mark does
    // not refuse it.
    bool creating = false;
};

// The VerDB row as one read of CONF found it: `answered` false when CONF could not be read.
struct SchemaVersionRead {
    bool answered = false;
    bool found = false;
    QString version;
};

struct UpgradeResult {
    enum class Status {
        Done,          // every due step ran
        NoVersionRow,  // VerDB missing: nothing ran
        StepFailed,    // a step failed; later steps did not run
        Fatal,         // a repair or an unguarded step failed: the start cannot go on
        NewerSchema,   // VerDB is above the program's version: nothing ran
        UnknownVersion,  // VerDB missing, empty or no version, on a schema the chain has worked on: nothing ran
        LowerVersion,  // VerDB is below steps whose work the schema already holds: nothing ran
        Unfinished,    // the database's creation was cut off: nothing ran
    };
    Status status = Status::Done;
    QString startVersion;
    QString version;        // VerDB after the run
    QString failedStep;     // number of the failed step, "" for a repair
    QString errorText;
    QStringList ran;        // numbers of the steps that ran and succeeded
    bool schemaChanged = false;  // a step ran, or a repair changed the schema
    bool reopened = false;       // the connection was closed and opened again on the upgraded file
    bool ok() const { return status == Status::Done; }
    // The schema's version was refused before anything ran.
    bool refused() const
    {
        return status == Status::NewerSchema || status == Status::UnknownVersion || status == Status::LowerVersion
               || status == Status::Unfinished;
    }
};

// Runs `chain` from the version recorded in VerDB. Steps above that version run in order; the
// chain stops at the first step that fails, with one error that names it. The every-start repairs
// share one transaction, committed before the next numbered step or at the end, unless one of them
// changes the schema.
UpgradeResult RunUpgradeChain(db::Connection& conn, UpgradeUi& ui, const std::vector<UpgradeStep>& chain,
                              const UpgradeOptions& options = {});
// The program's upgrade. A database of a newer schema, one whose version is no step of the chain, or
// one whose version lies below the steps whose work it already holds, or one whose creation was cut
// off (its creation mark still there, or no table at all), is refused with nothing
// changed (the status and its text; nothing is shown).
// Then the engine's leftovers of an interrupted table creation are freed, the version row is
// made ("0.1" for a database of the base schema), and the whole chain runs.
// `read`, when given and answered, is the version row as UpgradeStepDue has just read it on `conn`:
// it is not read again.
UpgradeResult UpgradeSchema(db::Connection& conn, UpgradeUi& ui, const UpgradeOptions& options = {},
                            const SchemaVersionRead* read = nullptr);
// The upgrade of the database `conn` is attached to, as the program's start and tarvo-db run it.
// A database file of the embedded engine that a numbered step is due on is not upgraded where it
// lies: a kill inside the engine in the middle of a schema change can leave a file the engine
// itself no longer reads. The file is locked against every attachment (the engine takes the same
// lock), copied beside itself (kUpgradeCopySuffix, owner-only), the copy is upgraded and closed,
// and it takes the file's name by one rename; so a kill leaves the old file or the upgraded one,
// and a copy left by a killed run is deleted by the next one. `conn` is then attached again, to
// the upgraded file (`reopened`). Nothing is copied for a database at the program's version, on a
// server (the file is not ours there), or for a name that is no plain file: UpgradeSchema runs
// on `conn` as it is. A copy or rename that fails leaves the file as it was, with the Fatal status
// and the reason said through `ui`. Throws what UpgradeSchema throws, with the copy removed and
// `conn` attached to the file again.
UpgradeResult UpgradeDatabase(db::Connection& conn, UpgradeUi& ui, const UpgradeOptions& options = {});
inline const QString kUpgradeCopySuffix = QStringLiteral(".upgrading");
// Whether UpgradeSchema would run a numbered step on the database: it has no version row, or its
// version lies below a step of the chain (up to `options.until`).
// `read`, when given, takes the version row as read.
bool UpgradeStepDue(db::Connection& conn, const UpgradeOptions& options = {}, SchemaVersionRead* read = nullptr);
// The table a database's creation makes first and drops when it is complete.
inline const QString kCreationMark = QStringLiteral("TARVO$CREATING");
// The texts of the refusals.
QString NewerSchemaText(const QString& version);
QString UnknownVersionText(const QString& version);
QString LowerVersionText(const QString& version, const QString& schemaStep);
QString UnfinishedText();
// The highest step of the chain whose work the schema shows (by an object that step makes), or an
// empty text when it shows none.
QString HighestStepShown(UpgradeContext& c);
// Frees relation ids that own pages but no relation; throws StepError when some stay.
void RepairOrphanRelationPages(db::Connection& conn);

}  // namespace tarvo::core
