#pragma once
// A file copied where a file of its name may already stand (a plan sent again into the store, a
// fetched file into the exchange folder): written whole under a temporary name beside the target
// and then renamed over it in one step. Whatever stops the copy at any moment (a kill, a full disk,
// a failed read) leaves the old file whole or the new one whole, never neither and never half of
// one; the old file is never removed first. QtCore and POSIX only.
//
// Two desks may send one name at the same time, so each copy writes a temporary file of its own,
// "<name>.<pid>.<16 hex digits>.part", created exclusively and held under a lock (flock) from its
// creation until it has taken the target's name: a copy renames only its own file and says the
// truth about it. A temporary file whose lock nobody holds is what a killed copy left; the next copy
// of that name removes it, and never one another copy still writes. No fetch takes a ".part" file.

#include <QString>
#include <functional>
#include <optional>

namespace tarvo::exchange {

inline const QString kPartSuffix = QStringLiteral(".part");

// Where a copy stands when `at` is told: the temporary file made (empty), each piece of it written,
// all of it written and flushed to the disk, the target replaced.
enum class TCopyStep { Created, Piece, Written, Renamed };

struct TCopyHooks {
    // Called after each step; false makes the copy fail there (as a failed write would).
    std::function<bool(TCopyStep)> at;
    qint64 pieceSize = 1 << 20;
};

// Copies `source` to `target` (whose folder exists). The Polish reason when it fails; the target
// is then as it was and the temporary file removed.
std::optional<QString> CopyReplacing(const QString& source, const QString& target, const TCopyHooks& hooks = {});

// Whether `name` (a file name without its folder) is a temporary file of a copy to `targetName`.
bool IsCopyTemporaryOf(const QString& name, const QString& targetName);

}  // namespace tarvo::exchange
