#include "core/Config.h"

#include "core/Profile.h"
#include "platform/ini/ProfileFile.h"
#include "core/DataFiles.h"
#include "platform/ui/DialogService.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace tarvo::core {

namespace {

// Defaults of the two secrets; both can be replaced in section Config of the program INI file
// (keys DBDefPass and ServiceWord) and neither is ever written there by the program. The database
// password may also come from the environment, which then wins over the INI.
const QString kDefaultDbPassword = QStringLiteral("quillfern");
const QString kDefaultServiceWord = QStringLiteral("HopkIre");

// A password in the program INI counts only when nobody but the file's owner can read the file.
bool readableByOwnerOnly(const QString& iniPath)
{
    const QFileInfo file(ini::resolveProfilePath(iniPath));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    return file.exists() && !(file.permissions() & others);
}

void requireReadable(const QString& path)
{
    const ini::LoadStatus status = ini::ProfileFile::load(path).status();
    if (status == ini::LoadStatus::TooLarge || status == ini::LoadStatus::Unreadable)
        throw ConfigError(QStringLiteral("Nie można odczytać pliku konfiguracji \"%1\".").arg(path));
    if (status == ini::LoadStatus::NotText)
        throw ConfigError(QStringLiteral("Plik konfiguracji \"%1\" nie jest plikiem tekstowym.").arg(path));
}

QString withSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

}  // namespace

ConfigError::ConfigError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString TConfig::ExceptLogPath() const
{
    return withSlash(DataPath) + QStringLiteral("except.log");
}

bool TConfig::IsServiceMode(const QString& firstParameter) const
{
    return !ServiceWord.isEmpty() && firstParameter == ServiceWord;
}

QString WinIniEntryName(const QString& exePath)
{
    QString name = QFileInfo(exePath).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0) name.remove(dot, 10);
    return name;
}

QString DefaultProgramIniPath(const QString& mainPath, bool mainPathWritable)
{
    const QString folder = mainPathWritable ? withSlash(mainPath) : ini::userConfigDir() + QLatin1Char('/');
    return folder + QStringLiteral("Tarvo.ini");
}

TConfig ReadConfig(TProfile& ini, const QString& exePath)
{
    TConfig c;
    const QString exeFolder = withSlash(QFileInfo(exePath).absolutePath());

    requireReadable(ini::winIniPath());
    ini.SetDefaultText(QString());
    ini.SetFileName(QStringLiteral("WIN.INI"));
    ini.SetSection(QStringLiteral("KWENDOR"));
    ini.SetEntry(WinIniEntryName(exePath));
    c.IniPath = ini.GetText();
    // A file named in WIN.INI whose folder is gone is not silently replaced by a new one elsewhere.
    if (!c.IniPath.isEmpty() && !QFileInfo(ini::resolveProfilePath(c.IniPath)).absoluteDir().exists())
        throw ConfigError(QStringLiteral("Folder pliku konfiguracji \"%1\" nie istnieje.").arg(c.IniPath));
    if (c.IniPath.isEmpty()) {
        const bool writable = QFileInfo(exeFolder).isWritable();
        if (!writable) QDir().mkpath(ini::userConfigDir());
        c.IniPath = DefaultProgramIniPath(exeFolder, writable);
        ini.SetText(c.IniPath);
    }

    requireReadable(ini::resolveProfilePath(c.IniPath));
    ini.SetFileName(c.IniPath);
    ini.SetSection(QStringLiteral("Config"));

    auto read = [&ini](const char* key) {
        ini.SetEntry(QString::fromLatin1(key));
        return ini.GetText();
    };
    // An empty entry takes the default, which is written back.
    auto readOr = [&](const char* key, const QString& fallback) {
        QString v = read(key);
        if (v.isEmpty()) {
            v = fallback;
            ini.SetText(v);
        }
        return v;
    };

    c.MainPath = readOr("MainPath", exeFolder);
    c.RootPath = readOr("RootPath", c.MainPath);
    c.DataPath = readOr("DataPath", c.MainPath);
    c.DBType = readOr("DBType", QStringLiteral("firebird-1.5"));
    c.DBPath = readOr("DBPath", c.MainPath);
    c.DBHost = readOr("DBHost", QString());  // creates the empty entry
    c.DBBase = readOr("DBBase", QStringLiteral("selvanejb.gdb"));
    c.DBPort = readOr("DBPort", QStringLiteral("0"));
    // The folder as written stays in the INI; the one used may be the shipped one beside the program.
    c.FrmPath = ReportFolder(readOr("FrmPath", c.MainPath), exeFolder);

    c.DBUser = QStringLiteral("SYSDBA");
    const QString defaultPassword = read("DBDefPass");
    c.DBPassword = defaultPassword.isEmpty() ? kDefaultDbPassword : defaultPassword;
    QString passwordKey = defaultPassword.isEmpty() ? QString() : QStringLiteral("DBDefPass");
    const QString passType = read("PassType");
    if (passType == QLatin1String("1")) {
        const QString p1 = read("P1");
        if (!p1.isEmpty()) {
            c.DBPassword = p1;
            passwordKey = QStringLiteral("P1");
        }
        const QString p2 = read("P2");
        if (!p2.isEmpty()) c.DBUser = p2;
    } else if (passType == QLatin1String("9")) {
        c.DBPassword = read("Prosta");
        passwordKey = c.DBPassword.isEmpty() ? QString() : QStringLiteral("Prosta");
        c.DBUser = QStringLiteral("SYSDBA");
    }
    const QString environmentPassword = qEnvironmentVariable(kDbPasswordVariable);
    if (!environmentPassword.isEmpty()) {
        c.DBPassword = environmentPassword;
    } else if (!passwordKey.isEmpty() && !readableByOwnerOnly(c.IniPath)) {
        c.DBPassword.clear();
        throw ConfigError(QStringLiteral("Hasło bazy danych (klucz %1) w pliku \"%2\" jest przyjmowane tylko wtedy, "
                                         "gdy plik może czytać wyłącznie jego właściciel.")
                              .arg(passwordKey, c.IniPath));
    }

    c.VerHarm = readOr("VerHarm", QStringLiteral("9"));
    c.SQLMonitor = readOr("SQLMonitor", QString());  // creates the empty entry

    const QString serviceWord = read("ServiceWord");
    c.ServiceWord = serviceWord.isEmpty() ? kDefaultServiceWord : serviceWord;
    return c;
}

TConfig ReadConfig(const QString& exePath)
{
    return ReadConfig(programIni(), exePath);
}

void TStartup::FatalStop(const QString& text, const QString& reason)
{
    if (Closing == 1) return;
    QString message = text + QStringLiteral(" Program zakończy teraz pracę!");
    if (!reason.isEmpty()) message += QStringLiteral("\n\n") + reason;
    ui::dialogs().warning(message);
    Closing = 1;
}

bool TStartup::ReadConfiguration(TConfig& config, const QString& exePath)
{
    try {
        config = ReadConfig(exePath);
        return true;
    } catch (const ConfigError& e) {
        // The reason (the file, the key) follows the fixed message, and goes to the standard error.
        qWarning().noquote() << e.message();
        if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
        FatalStop(QStringLiteral("Błąd w odczycie konfiguracji systemu."), e.message());
        return false;
    } catch (...) {
        if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
        FatalStop(QStringLiteral("Błąd w odczycie konfiguracji systemu."));
        return false;
    }
}

}  // namespace tarvo::core
