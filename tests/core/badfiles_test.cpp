// Files from outside that are not what they claim to be: each is refused with a message that
// names it, and left as it was.
#include "core/Config.h"
#include "core/Profile.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/ui/DialogService.h"
#include "support/FileBytes.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace tarvo;
using tarvo::test::readFileBytes;
using tarvo::test::writeFileBytes;

namespace {

// Gives n bytes from the full range 0 to 255, as bounded leaves its upper limit out. The cases ask
// for 3000 and 5000 of them, far too many to pass for INI text by chance.
QByteArray randomBytes(int n)
{
    QByteArray b(n, '\0');
    QRandomGenerator gen(16);  // the same bytes every run
    for (char& c : b) c = char(gen.bounded(256));
    return b;
}

// The start-up's reading of the configuration: false and the one message it showed.
QString startupMessage(const QString& exe)
{
    // The scope is declared after the service it is given, so it is destroyed first, while that
    // service still exists.
    ui::ScriptedDialogService dialogs;
    const ui::ScopedDialogService scope(&dialogs);
    core::TProfile shared;
    // ReadConfiguration takes no TProfile argument, so the program-wide one is swapped for a
    // local. The old pointer has to go back before this function returns, or the program would
    // keep a pointer to a destroyed object.
    core::TProfile* previous = core::setProgramIni(&shared);
    core::TStartup startup;
    core::TConfig c;
    const bool ok = startup.ReadConfiguration(c, exe);
    core::setProgramIni(previous);
    if (ok) return QStringLiteral("(read)");
    // Joining keeps a second dialog visible: its text would follow a '|' and the comparison with
    // the one expected message would fail.
    return dialogs.texts().join(QLatin1Char('|'));
}

// Turns the outcome of loading into text that can be compared; "(loaded)" matches no expected
// message. Only ReportError is caught, so an exception of another type fails the test.
QString reportMessage(const QString& templatePath)
{
    try {
        report::Report r;
        r.LoadFromFile(templatePath);
        return QStringLiteral("(loaded)");
    } catch (const report::ReportError& e) {
        return e.text();
    }
}

}  // namespace

TEST(BadFiles, AreRefusedByNameAndLeftUnchanged)
{
    const QString configStop = QStringLiteral("Błąd w odczycie konfiguracji systemu. Program zakończy teraz pracę!\n\n");
    struct Case {
        const char* name;
        // Makes the files in `dir`; gives the file that must stay as it was.
        std::function<QString(const QDir& dir, const QString& winIni)> make;
        // Runs the reading; gives the message.
        std::function<QString(const QDir& dir)> read;
        QString expected;  // the message, with %1 for the file made
    };
    // No file is made at this path, only its folder prog. The last part, tarvo, is the key that
    // the cases write under [KWENDOR].
    const auto exe = [](const QDir& d) { return d.filePath(QStringLiteral("prog/tarvo")); };
    const Case cases[] = {
        {"WIN.INI of random bytes",
         [](const QDir&, const QString& winIni) {
             writeFileBytes(winIni, randomBytes(3000));
             return winIni;
         },
         [&](const QDir& d) { return startupMessage(exe(d)); },
         configStop + QStringLiteral("Plik konfiguracji \"%1\" nie jest plikiem tekstowym.")},
        {"program INI of random bytes",
         [](const QDir& d, const QString& winIni) {
             const QString ini = d.filePath(QStringLiteral("Tarvo.ini"));
             writeFileBytes(winIni, QStringLiteral("[KWENDOR]\ntarvo=%1\n").arg(ini).toUtf8());
             writeFileBytes(ini, randomBytes(5000));
             return ini;
         },
         [&](const QDir& d) { return startupMessage(exe(d)); },
         configStop + QStringLiteral("Plik konfiguracji \"%1\" nie jest plikiem tekstowym.")},
        {"program INI in a folder that is gone",
         [](const QDir& d, const QString& winIni) {
             // WIN.INI itself is good here and is the file that must not change. The folder gone
             // is not made, so the INI path leads nowhere.
             writeFileBytes(winIni, QStringLiteral("[KWENDOR]\ntarvo=%1\n").arg(d.filePath(QStringLiteral("gone/Tarvo.ini"))).toUtf8());
             return winIni;
         },
         [&](const QDir& d) { return startupMessage(exe(d)); },
         configStop + QStringLiteral("Folder pliku konfiguracji \"") + QStringLiteral("%2") + QStringLiteral("\" nie istnieje.")},
        {"report template that is a pipe",
         [](const QDir& d, const QString&) {
             const QString fifo = d.filePath(QStringLiteral("reports/FRM_J.fr3"));
             // Opening a pipe for reading normally waits until something opens it for writing, and
             // nothing here does. The template has to be refused by its kind before such an open,
             // or the test would hang.
             EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
             return fifo;
         },
         [](const QDir& d) { return reportMessage(d.filePath(QStringLiteral("reports/FRM_J.fr3"))); },
         QStringLiteral("Szablon wydruku \"FRM_J.fr3\" nie jest zwykłym plikiem.")},
        {"image linked from the report folder to outside it",
         [](const QDir& d, const QString&) {
             writeFileBytes(d.filePath(QStringLiteral("herb.png")), QByteArray("\x89PNG\r\n\x1a\n", 8));
             // The first argument is the target, the second the link. The template's 'herb.png'
             // thus names an entry inside reports whose real file lies one folder up, and a check
             // of the written path alone would accept it.
             QFile::link(d.filePath(QStringLiteral("herb.png")), d.filePath(QStringLiteral("reports/herb.png")));
             const QString tpl = d.filePath(QStringLiteral("reports/herb.fr3"));
             writeFileBytes(tpl, "<report><title><image width='5' height='5' file='herb.png'/></title></report>");
             return d.filePath(QStringLiteral("herb.png"));
         },
         [](const QDir& d) { return reportMessage(d.filePath(QStringLiteral("reports/herb.fr3"))); },
         QStringLiteral("Błąd w szablonie wydruku \"herb.fr3\" (wiersz 1): obraz \"herb.png\" leży poza folderem szablonu.")},
    };
    for (const Case& c : cases) {
        test::TempConfig config;
        QTemporaryDir tmp;
        const QDir d(tmp.path());
        d.mkpath(QStringLiteral("prog"));
        d.mkpath(QStringLiteral("reports"));
        const QString file = c.make(d, config.winIni());
        // isFile is false for the pipe, so its content is read neither here nor after the call;
        // such a read could block.
        const QFileInfo before(file);
        const QByteArray bytes = before.isFile() ? readFileBytes(file) : QByteArray();
        // Taken after make and before read, so only what the reading adds or removes can differ.
        // The list covers the top folder alone; prog has its own check below.
        const QStringList entries = d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);

        const QString message = c.read(d);
        // The table is const, so a copy is filled in. A message without a placeholder, such as the
        // pipe's, passes through both replacements unchanged.
        QString expected = QString(c.expected).replace(QStringLiteral("%1"), file);
        expected.replace(QStringLiteral("%2"), d.filePath(QStringLiteral("gone/Tarvo.ini")));
        EXPECT_EQ(message, expected) << c.name;

        // Nothing written, nothing made beside it.
        if (before.isFile()) EXPECT_EQ(readFileBytes(file), bytes) << c.name;
        EXPECT_EQ(d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), entries) << c.name;
        EXPECT_FALSE(d.exists(QStringLiteral("gone"))) << c.name;
        // With an unusable configuration the start-up must not fall back to writing a default
        // Tarvo.ini beside the program.
        EXPECT_TRUE(QDir(d.filePath(QStringLiteral("prog"))).isEmpty()) << c.name;
    }
}
