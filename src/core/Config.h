#pragma once
// The configuration chain: the WIN.INI stand-in names the program INI file, whose section Config
// holds paths, database location and switches. Reading it fills in and writes back the defaults.

#include <QString>
#include <stdexcept>

namespace tarvo::core {

class TProfile;

// The environment variable whose value, when not empty, is the database password. A password in
// the program INI (DBDefPass, P1, Prosta) counts only from a file that only its owner can read.
inline constexpr const char* kDbPasswordVariable = "TARVO_DB_PASSWORD";

struct TConfig {
    QString IniPath;     // the program INI file
    QString MainPath;    // paths end with '/'
    QString RootPath;
    QString DataPath;
    QString DBType;
    QString DBPath;
    QString DBHost;      // empty: embedded database
    QString DBBase;
    QString DBPort;
    QString FrmPath;
    QString VerHarm;     // "0", "1", or "9" not decided yet
    QString SQLMonitor;  // empty: no SQL trace
    QString DBUser;
    QString DBPassword;
    QString ServiceWord;

    // The error log file inside DataPath.
    QString ExceptLogPath() const;
    // Service mode: the whole first command-line parameter equals the service word, case-sensitive.
    bool IsServiceMode(const QString& firstParameter) const;
};

// A configuration file exists but cannot be read; its text names the file.
class ConfigError : public std::runtime_error {
public:
    explicit ConfigError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// The WIN.INI entry of a program: its file name with the first dot and at most nine characters
// after it removed ("prog.exe" -> "prog").
QString WinIniEntryName(const QString& exePath);

// Where the program INI lies when WIN.INI does not name one: "Tarvo.ini" in the program folder
// (mainPath, ending with '/') when that folder is writable, else in the user's configuration folder.
QString DefaultProgramIniPath(const QString& mainPath, bool mainPathWritable);

// Reads the chain through the given profile object, which is left pointing at the program INI
// file. Throws ConfigError when the WIN.INI stand-in or the program INI cannot be read, or when
// the INI holds the database password but others may read it.
TConfig ReadConfig(TProfile& ini, const QString& exePath);
// The same on the shared program profile object.
TConfig ReadConfig(const QString& exePath);

// The fatal stop when the database or its basic tables cannot be opened.
inline const QString kBaseTablesMessage = QStringLiteral("Błąd otwarcia podstawowych tabel bazy danych systemu.");

// The start-up's one way out: shows the warning once and marks the program as closing.
class TStartup {
public:
    int Closing = 0;
    // A second call after the first does nothing. A reason, when given, follows on a line apart.
    void FatalStop(const QString& text, const QString& reason = {});
    // Reads the configuration chain; on any failure stops with the configuration message.
    bool ReadConfiguration(TConfig& config, const QString& exePath);
};

}  // namespace tarvo::core
