#pragma once
// The error log: every exception that no window handles is appended as a report block to a plain
// text file (Windows-1250) before the error box shows, so that an administrator can see when, on
// which machine, for which user and in which window it happened. The block holds names of windows
// and controls and the error text only; no field contents (passwords included) are ever written.

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <stdexcept>

namespace tarvo::core {

// Ends the current step without a message and without a report (the start-up's fatal stop).
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "SilentAbort"; }
};

// The log file could not be opened or written; the text is the system's reason.
class ErrorLogWriteError : public std::runtime_error {
public:
    explicit ErrorLogWriteError(const QString& reason) : std::runtime_error(reason.toStdString()) {}
    QString reason() const { return QString::fromUtf8(what()); }
};

// Errors raised in the data grid, the data-aware edit boxes or their children (the grid's in-place
// editors) are shown but not logged. Other data-aware controls opt in with this dynamic property.
inline constexpr const char* kDataAwareProperty = "tarvoDataAware";

// Data modules name themselves here so that reports list every module that exists, in the order
// they were made. A module that is a QObject registers itself (it leaves the list when destroyed);
// any other holds a TDataModuleEntry, which names it while the module lives.
void RegisterDataModule(QObject* module);
QStringList RegisteredDataModules();

class TDataModuleEntry {
public:
    explicit TDataModuleEntry(QString name);
    ~TDataModuleEntry();
    TDataModuleEntry(const TDataModuleEntry&) = delete;
    TDataModuleEntry& operator=(const TDataModuleEntry&) = delete;
    const QString& Name() const { return name_; }

private:
    QString name_;
};

// Machine figures of a report block.
struct SystemFigures {
    QString os;               // the text after "O/S: "
    double ramFreeMb = 0;
    double ramTotalMb = 0;
    double swapFreeMb = 0;
    double diskFreeMb = 0;    // free space of the log's file system
};
SystemFigures ReadSystemFigures(const QString& folder);

// Text of the exception being handled (call inside a catch block).
QString CurrentExceptionMessage();

class TAppException : public QObject {
    Q_OBJECT
public:
    explicit TAppException(QObject* owner = nullptr);

    // The user name while nobody is signed in.
    static QString notSignedIn() { return QStringLiteral("Not Defined"); }

    QString ErrorLog() const { return errorLog_; }
    void setErrorLog(const QString& path) { errorLog_ = path; }
    QString UserName() const { return userName_; }
    void setUserName(const QString& name) { userName_ = name; }
    // Keeps UserName at the signed-in login, or "Not Defined" while nobody is signed in.
    void setSignedInUser(const QString& login) { userName_ = login.isEmpty() ? notSignedIn() : login; }
    QString Comment() const { return comment_; }
    void setComment(const QString& comment) { comment_ = comment; }
    bool Active() const { return active_; }
    void setActive(bool active) { active_ = active; }

    // Where the log goes when the folder of ErrorLog does not exist (the program's folder).
    QString programFolder() const { return programFolder_; }
    void setProgramFolder(const QString& folder) { programFolder_ = folder; }

    // Logs (when active and the sender is no data-aware control) and shows the error.
    void HandleException(QObject* sender, const QString& message);
    // The same for the exception being handled, from inside a catch block; SilentAbort passes quietly.
    void HandleCurrentException(QObject* sender);

    // Appends one report block; raises ErrorLogWriteError when the file cannot be written.
    void WriteReport(const QString& report);

    // The report text: windows, modules, the focus line and the error, lines joined by CR LF.
    QString ReportText(const QString& message) const;
    // The whole block as written to the file (before encoding).
    QString BlockText(const QString& report, const SystemFigures& figures) const;

    static bool IsDataAwareSender(const QObject* sender);

private:
    QString errorLog_;
    QString userName_;
    QString comment_;
    bool active_ = true;
    QString programFolder_;
};

// One line that no window shows (why the database could not be opened, why the program ended):
// written to the standard error and as a report block to the error log at `logPath`; a log that
// cannot be written is named on the standard error as well.
void LogWithoutWindow(const QString& logPath, const QString& text, const QString& userName = {});

// Points the guards of slots and event handlers (platform/ui/Guarded.h) at the handler; a null
// handler restores their default.
void RouteBoundaryExceptions(TAppException* handler);

// Delivers one event and hands any exception escaping it to the handler (when there is one).
bool DeliverGuarded(QObject* receiver, TAppException* handler, const std::function<bool()>& deliver);

// The program's application object. Slots and event handlers are entered through the guards of
// platform/ui/Guarded.h, which catch where Qt calls our code; notify stays as the last net for
// anything that still escapes, so that it ends in the error log instead of ending the program.
class TarvoApplication : public QApplication {
    Q_OBJECT
public:
    TarvoApplication(int& argc, char** argv);
    // Also routes the exceptions caught by the guarded slots and event handlers to it.
    void setExceptionHandler(TAppException* handler)
    {
        handler_ = handler;
        RouteBoundaryExceptions(handler);
    }
    TAppException* exceptionHandler() const { return handler_; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    QPointer<TAppException> handler_;
};

}  // namespace tarvo::core
