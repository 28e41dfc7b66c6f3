/*
 * Turns exceptions that escape event handlers into a log entry and a message to the user.
 * TarvoApplication::notify runs each event through DeliverGuarded, which passes a caught exception
 * to TAppException; that sorts out the quiet aborts, collects a report of windows, modules and
 * focus, appends it to the log and shows the message. RouteBoundaryExceptions leads the exception
 * sink of the ui layer to the same handler. The steps find the exception by rethrowing the current
 * one, so they must run inside a catch block. Data modules enter a shared list, from which the
 * report takes their names.
 */
#include "core/ErrorLog.h"

#include "platform/data/DataError.h"
#include "platform/text/Win1250.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace tarvo::core {

namespace {

const QString crlf = QStringLiteral("\r\n");

QString osText()
{
    utsname u{};
    if (uname(&u) != 0) return QStringLiteral("??? ver. 0.0 build 0 ");
    // "6.1.0-18-amd64": major, minor and the third number as the build.
    const QStringList parts = QString::fromLocal8Bit(u.release).split(QLatin1Char('.'));
    // Reads the leading digits of one part: "0-18-amd64" gives 0, and a part that is missing or
    // starts with no digit gives 0 too.
    auto number = [&](int i) {
        if (i >= parts.size()) return 0;
        QString digits;
        for (QChar c : parts[i]) {
            if (!c.isDigit()) break;
            digits += c;
        }
        return digits.toInt();
    };
    return QStringLiteral("%1 ver. %2.%3 build %4 %5")
        .arg(QString::fromLocal8Bit(u.sysname))
        .arg(number(0))
        .arg(number(1))
        .arg(number(2))
        .arg(QSysInfo::prettyProductName());
}

// Values of /proc/meminfo in kB by key.
double meminfoKb(const QByteArray& meminfo, const QByteArray& key, bool* found = nullptr)
{
    for (const QByteArray& line : meminfo.split('\n')) {
        // The colon makes the key match whole. From "MemTotal:   16384 kB" the rest is trimmed,
        // split at the space and read as 16384, which the caller shows as 16.0 MB.
        if (line.startsWith(key + ':')) {
            if (found) *found = true;
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toDouble();
        }
    }
    if (found) *found = false;
    return 0;
}

QString nameOf(const QObject* o)
{
    const QString name = o->objectName();
    return name.isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : name;
}

// A window's path is its name; a control's is its window's name, a dot and its own name.
QString namePath(const QWidget* w)
{
    const QWidget* window = w->window();
    if (window == w) return nameOf(w);
    return nameOf(window) + QLatin1Char('.') + nameOf(w);
}

// Name paths of the windows that hold a window, from the nearest outward.
QStringList parentPaths(const QWidget* window)
{
    QStringList paths;
    // Each step goes from a parent widget to its window and on to that window's parent, so a
    // window is listed once however deep the widget between them lies.
    for (const QWidget* p = window->parentWidget(); p; p = p->window()->parentWidget())
        paths << namePath(p->window());
    return paths;
}

QString listLine(const QString& head, const QStringList& names)
{
    QString line = head;
    for (int i = 0; i < names.size(); ++i) line += (i == 0 ? QStringLiteral(" ") : QStringLiteral(", ")) + names[i];
    return line;
}

QStringList windowNames()
{
    QStringList names;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        // Popups, tool tips and other top-level widgets of different types are left out of the
        // list.
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet) names << nameOf(w);
    }
    return names;
}

// A module registered as a QObject, or by its entry.
struct ModuleName {
    // Becomes null by itself when the module is destroyed. The entry below is a plain pointer, so
    // its owner has to take it out of the list.
    QPointer<QObject> object;
    const TDataModuleEntry* entry = nullptr;
};

QList<ModuleName>& dataModules()
{
    // Created at the first call, so an entry that is itself a static object can register during
    // program start. The list is then complete before that entry is, and so is destroyed after it.
    static QList<ModuleName> modules;
    return modules;
}

// Prefers the focused control, then the active window, else returns an empty line. A control
// edName in window frmMain without a parent gives "Active control: frmMain.edName (owner/parent:
// frmMain)".
QString focusLine()
{
    if (const QWidget* control = QApplication::focusWidget()) {
        QString line = QStringLiteral("Active control: ") + namePath(control);
        const QWidget* owner = control->window();
        if (owner != control) {
            QStringList paths{namePath(owner)};
            paths += parentPaths(owner);
            line += QStringLiteral(" (owner/parent: ") + paths.join(QStringLiteral(", ")) + QLatin1Char(')');
        } else if (const QWidget* parent = control->parentWidget()) {
            line += QStringLiteral(" (owner: ") + namePath(parent) + QLatin1Char(')');
        }
        return line;
    }
    if (const QWidget* form = QApplication::activeWindow()) {
        QString line = QStringLiteral("Active form: ") + namePath(form);
        const QStringList parents = parentPaths(form);
        if (!parents.isEmpty()) line += QStringLiteral(" (parent: ") + parents.join(QStringLiteral(", ")) + QLatin1Char(')');
        return line;
    }
    return QString();
}

QString mb(double value) { return QString::asprintf("%.1f", value); }

}  // namespace

void RegisterDataModule(QObject* module)
{
    if (!module) return;
    // Registering the same live object twice keeps one place in the list.
    for (const ModuleName& m : dataModules())
        if (m.object == module) return;
    dataModules().append(ModuleName{QPointer<QObject>(module), nullptr});
}

TDataModuleEntry::TDataModuleEntry(QString name) : name_(std::move(name)) { dataModules().append(ModuleName{QPointer<QObject>(), this}); }

TDataModuleEntry::~TDataModuleEntry()
{
    // Without this the list would keep a dangling pointer, and the next report would read a name
    // through it.
    dataModules().removeIf([this](const ModuleName& m) { return m.entry == this; });
}

QStringList RegisteredDataModules()
{
    // Must come before the names are read, because nameOf dereferences the object.
    QStringList names;
    // A QObject module gone leaves its place empty.
    dataModules().removeIf([](const ModuleName& m) { return !m.entry && !m.object; });
    for (const ModuleName& m : dataModules()) names << (m.entry ? m.entry->Name() : nameOf(m.object));
    return names;
}

// A source that cannot be read leaves its figures at their initial values, so the report is still
// written.
SystemFigures ReadSystemFigures(const QString& folder)
{
    SystemFigures f;
    f.os = osText();
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        const QByteArray text = meminfo.readAll();
        bool available = false;
        const double availableKb = meminfoKb(text, "MemAvailable", &available);
        // MemAvailable also counts memory the kernel can reclaim; kernels that do not offer it
        // fall back to MemFree.
        f.ramFreeMb = (available ? availableKb : meminfoKb(text, "MemFree")) / 1024.0;
        f.ramTotalMb = meminfoKb(text, "MemTotal") / 1024.0;
        f.swapFreeMb = meminfoKb(text, "SwapFree") / 1024.0;
    }
    struct statvfs fs{};
    // Counts the blocks open to ordinary users: 262144 blocks of 4096 bytes give 1024.0 MB.
    if (statvfs(QFile::encodeName(folder).constData(), &fs) == 0)
        f.diskFreeMb = double(fs.f_bavail) * double(fs.f_frsize) / 1048576.0;
    return f;
}

// Rethrows the exception being handled to learn its type. Called outside a catch block, the bare
// throw would end the program.
QString CurrentExceptionMessage()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Nieznany błąd");
    }
}

// The log starts as a bare file name, which WriteReport places in the program folder.
// applicationDirPath needs an application object, hence the fallback to the current folder.
TAppException::TAppException(QObject* owner)
    : QObject(owner)
    , errorLog_(QStringLiteral("except.log"))
    , programFolder_(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath())
{
}

// Climbs from the sender through its parents, so a child inside a grid counts as the grid.
// HandleException shows errors from such senders without logging them. A null sender gives false.
bool TAppException::IsDataAwareSender(const QObject* sender)
{
    // The data grid and the data-aware edit boxes; anything else may mark itself with the property.
    static const char* const dataAwareClasses[] = {"tarvo::ui::DataGrid", "tarvo::ui::DBLineEdit",
                                                   "tarvo::ui::DBNumberEdit", "tarvo::ui::DBDateEdit"};
    for (const QObject* o = sender; o; o = o->parent()) {
        if (o->property(kDataAwareProperty).toBool()) return true;
        // Matching by class name also accepts derived classes.
        for (const char* name : dataAwareClasses)
            if (o->inherits(name)) return true;
        // The window itself has been checked by now; the climb stops here so that a window's
        // parent cannot mark everything in it as data-aware.
        if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow()) break;
    }
    return false;
}

QString TAppException::ReportText(const QString& message) const
{
    // Collecting the names never stops the report; a failure only shortens it.
    QStringList lines;
    // Lines gathered before a failure stay in the report, and the error message is added after the
    // block in either case.
    try {
        lines << listLine(QStringLiteral("Created forms:"), windowNames());
        lines << listLine(QStringLiteral("Created modules:"), RegisteredDataModules());
        lines << focusLine();
    } catch (...) {
    }
    lines << QString() << QStringLiteral("Error: ") + message;
    return lines.join(crlf);
}

QString TAppException::BlockText(const QString& report, const SystemFigures& figures) const
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    // The block opens with an empty line and closes with twenty dashes, which keeps reports apart
    // in the file.
    QString block = crlf;
    block += locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
             locale.toString(now.time(), QLocale::LongFormat) + crlf;
    block += QStringLiteral("O/S: ") + figures.os + crlf;
    block += QStringLiteral("RAM: %1 MB/%2 MB").arg(mb(figures.ramFreeMb), mb(figures.ramTotalMb)) + crlf;
    block += QStringLiteral("SWAP: %1 MB").arg(mb(figures.swapFreeMb)) + crlf;
    block += QStringLiteral("HDD: %1 MB").arg(mb(figures.diskFreeMb)) + crlf;
    block += crlf;
    block += QStringLiteral("Program: ") + QCoreApplication::applicationFilePath() + crlf;
    if (!comment_.isEmpty()) block += QStringLiteral("Info: ") + comment_ + crlf;
    if (!userName_.isEmpty()) block += QStringLiteral("User: ") + userName_ + crlf;
    block += report + crlf;
    block += QString(20, QLatin1Char('-')) + crlf;
    return block;
}

void TAppException::WriteReport(const QString& report)
{
    // A path written on Windows (C:\dane\except.log) has no folder here: only its file name counts.
    const qsizetype slash = errorLog_.lastIndexOf(QLatin1Char('/'));
    // For "C:\dane\except.log" slash is -1 and cut is 7, so the folder is empty and mid(8) leaves
    // "except.log". A bare name has cut -1 and is kept whole.
    const qsizetype cut = qMax(slash, errorLog_.lastIndexOf(QLatin1Char('\\')));
    const QString folder = slash < 0 ? QString() : errorLog_.left(slash + 1);
    if (folder.isEmpty() || !QDir(folder).exists())
        errorLog_ = QDir(programFolder_).filePath(errorLog_.mid(cut + 1));  // kept for the rest of the run

    // Comes after the path is settled, because the free disk space is measured for the folder that
    // receives the log.
    const QByteArray bytes =
        text::encodeWin1250Lossy(BlockText(report, ReadSystemFigures(QFileInfo(errorLog_).absolutePath())));
    // O_APPEND makes each write land at the current end of the file, even when another copy has
    // written since the opening.
    const int fd = ::open(QFile::encodeName(errorLog_).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw ErrorLogWriteError(QString::fromLocal8Bit(std::strerror(errno)));
    // One write of the whole block, so that reports of two program copies do not interleave.
    qsizetype done = 0;
    // Goes round again only after a short write or an interrupting signal. A write of zero bytes
    // counts as an input/output error, so the loop cannot spin forever.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Saved before close, which may change errno.
            const int err = n < 0 ? errno : EIO;
            ::close(fd);
            throw ErrorLogWriteError(QString::fromLocal8Bit(std::strerror(err)));
        }
        done += n;
    }
    // Some file systems report a failed write only at close, so its result counts as well.
    if (::close(fd) != 0) throw ErrorLogWriteError(QString::fromLocal8Bit(std::strerror(errno)));
}

// Bypasses HandleException and so opens no dialog. A temporary handler writes the report, and if
// that fails the reason goes to the warning output instead of the caller.
void LogWithoutWindow(const QString& logPath, const QString& text, const QString& userName)
{
    qWarning().noquote() << text;
    TAppException log;
    log.setErrorLog(logPath);
    log.setProgramFolder(QCoreApplication::applicationDirPath());
    if (!userName.isEmpty()) log.setUserName(userName);
    try {
        log.WriteReport(log.ReportText(text));
    } catch (const ErrorLogWriteError& e) {
        qWarning().noquote() << "error log:" << e.reason();
    }
}

void TAppException::HandleException(QObject* sender, const QString& message)
{
    // An inactive handler or a data-aware sender skips the log and goes straight to the plain
    // message at the end.
    if (active_ && !IsDataAwareSender(sender)) {
        const QString report = ReportText(message);
        try {
            WriteReport(report);
        } catch (const std::exception& e) {
            const QString br = QStringLiteral("\n");
            QString text = QStringLiteral("Wystąpił błąd: ") + br + report + br + br +
                           QStringLiteral("Uwaga: nie powiodła się próba zapisu treści tego błędu do pliku: ") + br +
                           errorLog_ + br + br + QStringLiteral("z powodu błędu: ") + br + QString::fromUtf8(e.what());
            // The report was joined with CRLF for the log; the dialog and the console get plain
            // line feeds.
            text.replace(crlf, br);
            // A dialog needs a QApplication; without one the text goes to standard output.
            if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
                ui::DialogRequest box;
                box.kind = ui::DialogKind::Error;
                box.caption = QStringLiteral("BŁĄD");
                box.text = text;
                ui::dialogs().show(box);
            } else {
                std::fputs(text.toLocal8Bit().constData(), stdout);
                std::fputs("\n", stdout);
                std::fflush(stdout);
            }
            // The text above already holds the error, so returning here spares the user a second
            // message.
            return;
        }
    }
    // Also reached after a successful write, so a logged error is shown to the user too.
    ui::dialogs().error(message);
}

void TAppException::HandleCurrentException(QObject* sender)
{
    // Rethrowing sorts the exception by type: the two abort types end quietly and everything else
    // is reported. The caller must be inside a catch block.
    try {
        throw;
    } catch (const SilentAbort&) {
    } catch (const data::Abort&) {
        // A step that has told the user why it stopped (a refused post, a check) ends here quietly.
    } catch (...) {
        // The exception is still current here, so CurrentExceptionMessage can rethrow it once
        // more.
        HandleException(sender, CurrentExceptionMessage());
    }
}

void RouteBoundaryExceptions(TAppException* handler)
{
    if (!handler) {
        ui::SetExceptionSink({});
        return;
    }
    // The sink may outlive the handler. The guarded pointer then reads null, and the message goes
    // to the warning output.
    ui::SetExceptionSink([guard = QPointer<TAppException>(handler)](QObject* origin) {
        if (guard)
            guard->HandleCurrentException(origin);
        else
            qWarning("Unhandled exception in a slot or event handler: %s", qPrintable(CurrentExceptionMessage()));
    });
}

// Keeps exceptions from travelling through Qt's event loop. An event whose delivery threw is
// reported as not handled (false), whether the exception was a quiet abort or a real error.
bool DeliverGuarded(QObject* receiver, TAppException* handler, const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (const SilentAbort&) {
    } catch (const data::Abort&) {
    } catch (...) {
        if (handler)
            handler->HandleCurrentException(receiver);
        else
            qWarning("Unhandled exception in an event handler: %s", qPrintable(CurrentExceptionMessage()));
    }
    return false;
}

TarvoApplication::TarvoApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TarvoApplication::notify(QObject* receiver, QEvent* event)
{
    // Nested deliveries pass through here too, so an exception is caught at the innermost event.
    // handler_ is read at each call, so main can set it to null before the handler is destroyed.
    return DeliverGuarded(receiver, handler_, [&] { return QApplication::notify(receiver, event); });
}

}  // namespace tarvo::core
