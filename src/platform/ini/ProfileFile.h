#pragma once
// Profile (INI) files with the semantics of the Windows private-profile functions: sections and
// entries found without regard to case, the first match wins, values trimmed and freed of one pair
// of surrounding quotes. Writes change only the line they need and keep every other line byte for
// byte (encoding, comments, order, CRLF or LF), and replace the file atomically.
//
// Encoding: a file whose bytes are valid UTF-8 is UTF-8, any other file Windows-1250; changed lines
// are written in the encoding the file was read in; a new file is UTF-8.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace tarvo::ini {

// Section, entry, default text and file name are cut to this many characters, as is a value read.
constexpr qsizetype MaxNameLength = 255;
constexpr qsizetype MaxValueLength = 255;
// A larger file is not read (entries give their defaults) and never rewritten.
constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

enum class Encoding { Utf8, Win1250 };

enum class LoadStatus {
    Ok,          // read (also an empty file)
    Missing,     // no such file: reads give defaults, a write creates it
    TooLarge,    // over MaxFileSize
    Unreadable,  // a folder, no permission, read error
    NotText,     // control bytes that no profile file holds: never read, never rewritten
};

class ProfileFile {
public:
    // Loads path; never throws. Anything but Ok/Missing leaves the object unusable for writing.
    static ProfileFile load(const QString& path);

    const QString& path() const { return path_; }
    LoadStatus status() const { return status_; }
    Encoding encoding() const { return encoding_; }

    // The entry's value (trimmed, quotes stripped, at most MaxValueLength characters), or no value
    // when the section or entry is missing.
    std::optional<QString> value(const QString& section, const QString& entry) const;
    QString value(const QString& section, const QString& entry, const QString& defaultText) const;

    // Sets the entry in memory: replaces the first matching entry of the first matching section,
    // else adds it after the last entry of that section, else appends section and entry.
    // False (nothing changed) when the names or value would break the file's structure, or when the
    // value cannot be written in the file's encoding.
    bool setValue(const QString& section, const QString& entry, const QString& value);

    // Writes the file atomically (temporary file and rename). False when the file was not loaded
    // cleanly or the write fails.
    bool save() const;

    // The file's bytes as they would be saved.
    QByteArray bytes() const;

private:
    struct Line {
        QByteArray raw;      // without the line end
        QByteArray ending;   // "\r\n", "\n" or empty (last line without one)
    };
    enum class Kind { Other, Section, Entry };
    struct Parsed {
        Kind kind = Kind::Other;
        QString name;           // section or entry name, trimmed
        qsizetype valueStart = 0;  // Entry: index in the decoded text where the value starts
    };

    Parsed parse(const Line& line) const;
    QString decode(const QByteArray& raw) const;
    // Index of the first line of the section's header, -1 when missing.
    qsizetype findSection(const QString& section) const;
    // Index of the first matching entry inside the section starting at header, -1 when missing.
    qsizetype findEntry(qsizetype header, const QString& entry) const;
    QByteArray newLineEnding() const;

    QString path_;
    LoadStatus status_ = LoadStatus::Missing;
    Encoding encoding_ = Encoding::Utf8;
    QByteArray bom_;
    QList<Line> lines_;
};

// The file a profile file name addresses: "WIN.INI" (any case) is the WIN.INI stand-in, a bare
// file name lies in the user's configuration folder (where Windows would look in its own folder),
// any other name is used as it stands.
QString resolveProfilePath(const QString& fileName);

// $TARVO_WININI, else $XDG_CONFIG_HOME/tarvo/win.ini, else ~/.config/tarvo/win.ini.
QString winIniPath();
// $XDG_CONFIG_HOME/tarvo, else ~/.config/tarvo (no trailing slash).
QString userConfigDir();

// One read or write of one entry, as the Windows private-profile functions do it. Names are cut
// to MaxNameLength characters; an empty section, entry or file name reads the default and writes
// nothing. The WIN.INI stand-in's folder is created when a write needs it.
QString readEntry(const QString& fileName, const QString& section, const QString& entry,
                  const QString& defaultText);
bool writeEntry(const QString& fileName, const QString& section, const QString& entry,
                const QString& value);

}  // namespace tarvo::ini
