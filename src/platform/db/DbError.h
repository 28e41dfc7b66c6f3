#pragma once
// Errors of the database layer: the Firebird status vector and its full text, classified so
// that callers can tell the two conflicts users cause from everything else.

#include <QString>
#include <QVariant>
#include <QVector>
#include <stdexcept>

namespace tarvo::db {

enum class ErrorKind {
    UniqueViolation,  // 335544665 unique key, 335544349 unique index
    LockConflict,     // 335544336 deadlock, 335544345 lock conflict, 335544451 update conflict
    RowChanged,       // a write found the row changed or deleted since it was read (never the server's)
    Other,
};

// The shared message of a lock conflict: another workstation holds the row.
inline const QString kLockConflictMessage =
    QStringLiteral("Modyfikacja rekordu niemozliwa! Ktos inny modyfikuje ten rekord!");

class DbError : public std::runtime_error {
public:
    DbError(QString text, QVector<long> codes = {}, int sqlCode = 0);
    const QString& text() const { return text_; }
    const QVector<long>& codes() const { return codes_; }  // gds codes in status-vector order
    int sqlCode() const { return sqlCode_; }
    ErrorKind kind() const { return kind_; }
    // Whether the error is (also) of a kind: a server error can name a duplicate key and a lock
    // conflict at once.
    bool is(ErrorKind k) const { return matches(k, codes_, text_); }
    // Classification by the status codes; by the message text ("PRIMARY or UNIQUE KEY",
    // "deadlock") only when there are no codes. A duplicate key wins over a lock conflict.
    static ErrorKind classify(const QVector<long>& codes, const QString& text);
    static bool matches(ErrorKind k, const QVector<long>& codes, const QString& text);
    // An error raised by this layer itself (bad value, closed connection): never a conflict,
    // whatever its text quotes.
    static DbError plain(QString text);

private:
    QString text_;
    QVector<long> codes_;
    int sqlCode_;
    ErrorKind kind_;
};

// Typed outcome of the shared single-value and statement routines: never success after a failure.
struct SqlResult {
    enum class Status { Ok, UniqueViolation, LockConflict, Error };
    Status status = Status::Ok;
    QVariant value;        // the value read (null QVariant for SQL NULL or no row)
    QString errorText;     // full server text when status != Ok
    int rowsAffected = -1; // for statements, where the server tells

    bool ok() const { return status == Status::Ok; }
    explicit operator bool() const { return ok(); }
    static SqlResult fromError(const DbError& e);
};

}  // namespace tarvo::db
