#pragma once
// The job list `Eksport.log` handed to the transfer program and the import record `Import.log`:
// Windows-1250 text, one line per job, lines ended by CR LF. A job line is the remote folder, a
// vertical bar and a local path (mode 3 adds one more line: the last unit's line, a bar and the
// exchange folder again). Both files live in the program's main folder. QtCore only: the fuzz
// target reads job lines too.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace tarvo::exchange {

enum class TTransferMode { Send = 1, FetchUnit = 2, FetchAll = 3 };

struct TJobLine {
    QString remoteFolder;
    QString local;
    QString extra;  // the third part of mode 3's last line
    bool operator==(const TJobLine&) const = default;
};

class TJobListError : public std::runtime_error {
public:
    explicit TJobListError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

inline const QString kJobListName = QStringLiteral("Eksport.log");
inline const QString kImportLogName = QStringLiteral("Import.log");

// Whether a text holds a control character (a line break among them), which no line may.
bool HasControlCharacter(QStringView s);

// One line; throws TJobListError when a part holds a line break or a bar (it would add a job or
// move the split).
QString JobLineText(const TJobLine& job);
// The parts of a line (split at the bars); empty optional for a line without a bar or with control
// characters.
std::optional<TJobLine> ParseJobLine(QStringView line);

// Mode 3: one line per unit's remote folder and the closing line.
QList<TJobLine> FetchAllJobs(const QStringList& remoteFolders, const QString& exportDir);

QByteArray JobListBytes(const QList<TJobLine>& jobs);
void WriteJobList(const QString& path, const QList<TJobLine>& jobs);
// The list holding one bare line (a document written for no transfer: its path only).
void WriteLogLine(const QString& path, const QString& line);
// The list's lines (Windows-1250, any line ends); a list above 1 MiB is refused.
QStringList ReadJobListLines(const QString& path);
QStringList ParseJobListLines(const QByteArray& bytes);

// Creates the record empty when missing; appends a bare file name as a line.
void EnsureImportLog(const QString& path);
void AppendImportLog(const QString& path, const QString& fileName);

}  // namespace tarvo::exchange
