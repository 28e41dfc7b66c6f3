/*
 * Sorts database failures into a unique key conflict, a lock conflict or anything else, and turns
 * a caught error into a result value. Construction runs classify(), which asks matches() for each
 * conflict in turn, and fromError() later reads the stored kind. Status codes decide, and the
 * message text counts only when there are none.
 */
#include "platform/db/DbError.h"

namespace tarvo::db {
namespace {

constexpr long kUniqueKeyViolation = 335544665;
constexpr long kNoDuplicates = 335544349;
constexpr long kDeadlock = 335544336;
constexpr long kLockConflict = 335544345;
constexpr long kUpdateConflict = 335544451;

}  // namespace

// The base class copies the text before text_ moves it away. kind_ is declared last, so codes_ and
// text_ are filled when classify() reads them.
DbError::DbError(QString text, QVector<long> codes, int sqlCode)
    : std::runtime_error(text.toStdString()),
      text_(std::move(text)),
      codes_(std::move(codes)),
      sqlCode_(sqlCode),
      kind_(classify(codes_, text_))
{
}

bool DbError::matches(ErrorKind k, const QVector<long>& codes, const QString& text)
{
    // No recursion without end here: classify() calls matches() with the two conflict kinds only.
    if (k == ErrorKind::Other) return classify(codes, text) == ErrorKind::Other;
    if (k == ErrorKind::RowChanged) return false;
    if (codes.isEmpty()) {
        return text.contains(k == ErrorKind::UniqueViolation ? QLatin1String("PRIMARY or UNIQUE KEY")
                                                             : QLatin1String("deadlock"));
    }
    // One matching code anywhere in the vector is enough, so an error carrying 335544665 and
    // 335544336 matches both kinds.
    for (long c : codes) {
        const bool unique = c == kUniqueKeyViolation || c == kNoDuplicates;
        const bool lock = c == kDeadlock || c == kLockConflict || c == kUpdateConflict;
        if ((k == ErrorKind::UniqueViolation && unique) || (k == ErrorKind::LockConflict && lock)) return true;
    }
    return false;
}

ErrorKind DbError::classify(const QVector<long>& codes, const QString& text)
{
    if (matches(ErrorKind::UniqueViolation, codes, text)) return ErrorKind::UniqueViolation;
    if (matches(ErrorKind::LockConflict, codes, text)) return ErrorKind::LockConflict;
    return ErrorKind::Other;
}

DbError DbError::plain(QString text)
{
    DbError e(std::move(text));
    e.kind_ = ErrorKind::Other;
    return e;
}

SqlResult SqlResult::fromError(const DbError& e)
{
    SqlResult r;
    switch (e.kind()) {
    case ErrorKind::UniqueViolation: r.status = Status::UniqueViolation; break;
    case ErrorKind::LockConflict: r.status = Status::LockConflict; break;
    // SqlResult has no status for a changed row, so it becomes a plain Error.
    case ErrorKind::RowChanged:
    case ErrorKind::Other: r.status = Status::Error; break;
    }
    r.errorText = e.text();
    return r;
}

}  // namespace tarvo::db
