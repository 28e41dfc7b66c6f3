#include "platform/db/DbError.h"

namespace tarvo::db {
namespace {

constexpr long kUniqueKeyViolation = 335544665;
constexpr long kNoDuplicates = 335544349;
constexpr long kDeadlock = 335544336;
constexpr long kLockConflict = 335544345;
constexpr long kUpdateConflict = 335544451;

}  // namespace

DbError::DbError(QString text, QVector<long> codes, int sqlCode)
    : std::runtime_error(text.toStdString()),
      text_(std::move(text)),
      codes_(std::move(codes)),
      sqlCode_(sqlCode),
      kind_(classify(codes_, text_))
{
}

ErrorKind DbError::classify(const QVector<long>& codes, const QString& text)
{
    for (long c : codes) {
        if (c == kUniqueKeyViolation || c == kNoDuplicates) return ErrorKind::UniqueViolation;
    }
    for (long c : codes) {
        if (c == kDeadlock || c == kLockConflict || c == kUpdateConflict) return ErrorKind::LockConflict;
    }
    if (text.contains(QLatin1String("PRIMARY or UNIQUE KEY"))) return ErrorKind::UniqueViolation;
    if (text.contains(QLatin1String("deadlock"))) return ErrorKind::LockConflict;
    return ErrorKind::Other;
}

SqlResult SqlResult::fromError(const DbError& e)
{
    SqlResult r;
    switch (e.kind()) {
    case ErrorKind::UniqueViolation: r.status = Status::UniqueViolation; break;
    case ErrorKind::LockConflict: r.status = Status::LockConflict; break;
    case ErrorKind::Other: r.status = Status::Error; break;
    }
    r.errorText = e.text();
    return r;
}

}  // namespace tarvo::db
