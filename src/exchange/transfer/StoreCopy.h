#pragma once
// A file copied where a file of its name may already stand (a plan sent again into the store, a
// fetched file into the exchange folder): written whole under a temporary name beside the target
// and then renamed over it in one step. Whatever stops the copy at any moment (a kill, a full disk,
// a failed read) leaves the old file whole or the new one whole, never neither and never half of
// one; the old file is never removed first. A temporary file a kill leaves behind ends in ".part",
// which no fetch takes and the next copy of that name replaces. QtCore and POSIX only.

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

}  // namespace tarvo::exchange
