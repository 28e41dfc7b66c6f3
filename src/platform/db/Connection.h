#pragma once
// The one connection of a workstation to its Firebird database, over the client's own C++
// interface. Embedded engine for a plain file path, server for host[/port]:path.
// One transaction per connection: read committed, record version, no wait, write. Nothing is
// committed implicitly; the next transaction starts when the next statement needs one.

#include "platform/db/DbError.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace tarvo::db {

class SqlTrace;
class Statement;

struct ConnectParams {
    QString host;            // empty: embedded engine on `path`
    int port = 0;            // 0: default port
    QString path;            // database file (on the host when host is set)
    QString user = QStringLiteral("SYSDBA");
    QString password;        // never logged
    QString role;
    // "host/port:path" or the path alone, as Firebird expects it.
    QString databaseString() const;
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Attaches with lc_ctype WIN1250, dialect 3. Throws DbError.
    void open(const ConnectParams& params);
    // Rolls back an open transaction and detaches. Never throws.
    void close();
    // close() then open() with the same parameters.
    void reconnect();
    bool isOpen() const;
    const ConnectParams& params() const;

    // Creates a new database file (page size 8192, default character set WIN1250) and stays
    // attached to it. Throws DbError.
    void createDatabase(const ConnectParams& params);

    // Deletes the attached database (on its server, too) and detaches. Throws DbError.
    void dropDatabase();

    bool inTransaction() const;
    // Tells transactions apart: a number of the running one (0 when none), new for each.
    quint64 transactionNumber() const;
    void commit();    // no-op without a transaction
    void rollback();  // no-op without a transaction

    // Convenience: one statement with named parameters (:NAME), no result rows kept.
    // Returns the rows affected. Throws DbError.
    int execute(const QString& sql, const QVariantMap& params = {});
    // First column of the first row (null QVariant when no row). Throws DbError.
    QVariant scalar(const QString& sql, const QVariantMap& params = {});
    // Column names of a table or view, in their order (empty when there is no such relation).
    QStringList columnNames(const QString& relation);

    void setTrace(SqlTrace* trace);  // not owned; nullptr switches tracing off
    SqlTrace* trace() const;

    // For the layer's own statements and benchmarks only.
    struct Impl;
    Impl& impl();

private:
    void attach(const ConnectParams& params, bool create);
    std::unique_ptr<Impl> d;
};

enum class ColumnType { Null, SmallInt, Integer, BigInt, Numeric, Double, Float, Date, Time, Timestamp, Char, VarChar, Text, Blob, Boolean };

struct ColumnInfo {
    QString name;        // alias as the query names it, upper case unless quoted
    QString relation;    // table of the column, empty for expressions
    QString field;       // column name in its table
    ColumnType type = ColumnType::VarChar;
    int scale = 0;       // decimals for Numeric
    int length = 0;      // characters for Char/VarChar
    bool nullable = true;
    bool raw = false;    // CHARACTER SET OCTETS/NONE: read and written as bytes (QByteArray)
};

// A prepared statement with named parameters. Values travel as QVariant:
//   null QVariant = SQL NULL; qint64/int; double; tarvo::Decimal; QDate; QTime; QDateTime;
//   QString (encoded to WIN1250; a character outside it throws DbError); QByteArray (raw bytes);
//   bool. A value is converted to the parameter's declared type ("12" into INTEGER, 7 into
//   NUMERIC(18,4), an ISO text into DATE); one that does not fit throws DbError.
// Read back: SMALLINT/INTEGER int, BIGINT qint64, NUMERIC/DECIMAL Decimal, FLOAT/DOUBLE double,
// DATE QDate, TIME QTime, TIMESTAMP QDateTime, BOOLEAN bool, text QString (CHAR right-trimmed),
// text blobs of any size QString; OCTETS/NONE text and binary blobs QByteArray (CHAR untrimmed).
// Columns are known after execute().
class Statement {
public:
    // Named: :NAME placeholders become parameters (EXECUTE BLOCK only in its header; trigger,
    // procedure and function definitions never). None: the text goes to the server unchanged.
    enum class ParamMode { Named, None };
    Statement(Connection& conn, const QString& sql, ParamMode mode = ParamMode::Named);
    ~Statement();
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;

    const QString& sql() const;
    QStringList parameterNames() const;  // distinct, in order of first appearance, upper case
    bool hasParameter(const QString& name) const;
    void bind(const QString& name, const QVariant& value);  // every occurrence of the name
    void bind(int index, const QVariant& value);             // by position in parameterNames()
    void bindAll(const QVariantMap& values);                 // a name missing from the map is an error when run
    void clearBindings();

    // Runs the statement; for a SELECT (or RETURNING) the rows are then read with next().
    void execute();
    // For text composed from outside the program (SQL fragments of report lists, stored
    // formulas): the statement is prepared in a read-only transaction of its own, refused with
    // DbError unless it is one SELECT, and its rows are read there. That transaction ends when the
    // rows are read or the cursor closes; the connection's own transaction is never touched.
    void executeReadOnlySelect();
    bool next();
    int columnCount() const;
    const ColumnInfo& column(int i) const;
    int columnIndex(const QString& name) const;  // case-insensitive; -1 when missing
    QVariant value(int i) const;
    QVariant value(const QString& name) const;   // throws DbError when missing
    // The current row's values read in place, without a QVariant, for loops over many rows. A
    // null reads 0 or empty; a column of another kind throws DbError.
    bool isNull(int i) const;
    qint64 intValue(int i) const;     // SMALLINT, INTEGER, BIGINT without decimals
    double doubleValue(int i) const;  // FLOAT, DOUBLE PRECISION; the integer and NUMERIC kinds converted
    // Text columns' bytes in their character set (decodeWin1250 gives value()'s text): CHAR
    // without its trailing blanks (OCTETS/NONE untrimmed), VARCHAR as stored; valid until the
    // next row is fetched.
    QByteArrayView textBytes(int i) const;
    int rowsAffected() const;
    bool isSelect() const;  // returns rows (SELECT, EXECUTE BLOCK with SUSPEND, RETURNING)
    void close();           // closes an open cursor

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

}  // namespace tarvo::db
