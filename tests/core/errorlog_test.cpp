/*
 * Feeds errors to the exception logger and checks both the log file and the dialogs it raises.
 * Each test gets fresh folders for data and program and a scripted dialog service that records
 * boxes in place of showing them. Reports go to the configured path, or beside the program when
 * its folder is missing; if the file cannot be written, the report goes into the box. Further
 * tests cover senders whose errors are shown but not logged, and exceptions caught around event
 * delivery.
 */
#include "core/ErrorLog.h"

#include "platform/text/Win1250.h"
#include "platform/ui/DialogService.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarvo::core;
using namespace tarvo::ui;

namespace {

// Gives an empty list when the file cannot be opened, so callers check the size before indexing.
// The text is decoded from Windows-1250 and split on CR LF, the line ending the log uses.
QStringList logLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return tarvo::text::decodeWin1250(f.readAll()).split(QStringLiteral("\r\n"));
}

class ErrorLogTest : public ::testing::Test {
protected:
    // The two folders are separate so that a log beside the program can be told from one at the
    // configured path. Clearing the user is what makes the first report say "Not Defined".
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(programDir.isValid());
        log.setErrorLog(dir.filePath(QStringLiteral("except.log")));
        log.setProgramFolder(programDir.path());
        log.setSignedInUser(QString());
    }

    QTemporaryDir dir;
    QTemporaryDir programDir;
    // `scope` holds a pointer to `fake`, so it is declared after it and destroyed first.
    ScriptedDialogService fake;
    ScopedDialogService scope{&fake};
    TAppException log;
};

}  // namespace

TEST_F(ErrorLogTest, BlockLinesInOrder)
{
    log.HandleException(nullptr, QStringLiteral("Błąd dzielenia przez zero"));
    log.setSignedInUser(QStringLiteral("kowalski"));
    log.HandleException(nullptr, QStringLiteral("Drugi"));

    const QStringList lines = logLines(log.ErrorLog());
    // A report takes 15 lines, so two fill indexes 0 to 29; the check keeps the fixed indexes
    // below within range.
    ASSERT_GE(lines.size(), 30);
    const QRegularExpression ram(QStringLiteral("^RAM: \\d+\\.\\d MB/\\d+\\.\\d MB$"));
    // Both names match this pattern, so the extra prefix checks below are what fix the order of
    // the two lines.
    const QRegularExpression mb(QStringLiteral("^(SWAP|HDD): \\d+\\.\\d MB$"));
    EXPECT_EQ(lines[0], QString());
    EXPECT_FALSE(lines[1].isEmpty());  // date and time
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("O/S: "))) << lines[2].toStdString();
    EXPECT_TRUE(ram.match(lines[3]).hasMatch()) << lines[3].toStdString();
    EXPECT_TRUE(mb.match(lines[4]).hasMatch() && lines[4].startsWith(QStringLiteral("SWAP"))) << lines[4].toStdString();
    EXPECT_TRUE(mb.match(lines[5]).hasMatch() && lines[5].startsWith(QStringLiteral("HDD"))) << lines[5].toStdString();
    EXPECT_EQ(lines[6], QString());
    EXPECT_EQ(lines[7], QStringLiteral("Program: ") + QCoreApplication::applicationFilePath());
    EXPECT_EQ(lines[8], QStringLiteral("User: Not Defined"));  // no "Info: " line: no comment
    EXPECT_TRUE(lines[9].startsWith(QStringLiteral("Created forms:")));
    EXPECT_TRUE(lines[10].startsWith(QStringLiteral("Created modules:")));
    EXPECT_EQ(lines[12], QString());
    EXPECT_EQ(lines[13], QStringLiteral("Error: Błąd dzielenia przez zero"));
    EXPECT_EQ(lines[14], QStringLiteral("--------------------"));
    // The second report is appended, for the signed-in user.
    EXPECT_EQ(lines[15], QString());
    // Each line of the second report lies 15 after its twin: the user at 8 + 15 = 23, the error at
    // 13 + 15 = 28.
    EXPECT_EQ(lines[23], QStringLiteral("User: kowalski"));
    EXPECT_EQ(lines[28], QStringLiteral("Error: Drugi"));
    EXPECT_EQ(lines[29], QStringLiteral("--------------------"));

    // The file is Windows-1250 and each error was still shown in the standard box.
    QFile f(log.ErrorLog());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The literal is split because "d" is a hex digit and would otherwise be read as part of the
    // escape before it.
    EXPECT_TRUE(f.readAll().contains("Error: B\xb3\xb9" "d"));
    EXPECT_EQ(fake.texts(), (QStringList{QStringLiteral("Błąd dzielenia przez zero"), QStringLiteral("Drugi")}));
    EXPECT_EQ(fake.shown()[0].kind, DialogKind::Error);
}

// Once the log has moved beside the program it has to stay there, so that the reports of one run
// do not end up in two files.
TEST_F(ErrorLogTest, MissingDataFolderMovesLogBesideProgramForTheRestOfTheRun)
{
    const QString missing = dir.filePath(QStringLiteral("brak/except.log"));
    log.setErrorLog(missing);
    log.HandleException(nullptr, QStringLiteral("pierwszy"));
    const QString besideProgram = QDir(programDir.path()).filePath(QStringLiteral("except.log"));
    EXPECT_EQ(log.ErrorLog(), besideProgram);

    // If the logger tried the configured path again, the second report would now succeed there,
    // and the check that `missing` does not exist would fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("brak")));  // the folder appears later: no matter
    log.HandleException(nullptr, QStringLiteral("drugi"));
    EXPECT_FALSE(QFile::exists(missing));
    const QStringList lines = logLines(besideProgram);
    EXPECT_TRUE(lines.contains(QStringLiteral("Error: pierwszy")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Error: drugi")));

    // A bare file name and a path from a Windows configuration have no folder here either.
    for (const QString& given : {QStringLiteral("except.log"), QStringLiteral("C:\\Dane\\except.log")}) {
        SCOPED_TRACE(given.toStdString());
        log.setErrorLog(given);
        log.WriteReport(QStringLiteral("Error: trzeci"));
        EXPECT_EQ(log.ErrorLog(), besideProgram);
    }
    // Two whole lines match, one for each path given above, so both reports were appended to the
    // same file.
    EXPECT_EQ(logLines(besideProgram).count(QStringLiteral("Error: trzeci")), 2);
}

TEST_F(ErrorLogTest, UnwritableLogShowsFailureBoxWithWholeReport)
{
    // A folder where the file should be: cannot be opened for writing, whoever runs the test.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("except.log")));
    log.HandleException(nullptr, QStringLiteral("Nie można zapisać"));

    ASSERT_EQ(fake.shown().size(), 1u);  // the failure box replaces the standard one
    const DialogRequest& box = fake.shown()[0];
    EXPECT_EQ(box.caption, QStringLiteral("BŁĄD"));
    EXPECT_EQ(box.kind, DialogKind::Error);
    // ReportText can be called again for comparison because its lines hold forms, modules, focus
    // and the error, but no time. The box uses plain line feeds, hence the replacement.
    QString report = log.ReportText(QStringLiteral("Nie można zapisać"));
    report.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QString head = QStringLiteral("Wystąpił błąd: \n") + report +
                         QStringLiteral("\n\nUwaga: nie powiodła się próba zapisu treści tego błędu do pliku: \n") +
                         log.ErrorLog() + QStringLiteral("\n\nz powodu błędu: \n");
    EXPECT_TRUE(box.text.startsWith(head)) << box.text.toStdString();
    EXPECT_GT(box.text.size(), head.size());  // the system's reason follows
}

TEST_F(ErrorLogTest, WhatIsNotLogged)
{
    QTableView grid;
    grid.setProperty(kDataAwareProperty, true);
    // The editor carries no data-aware mark of its own. Its parent is the grid's viewport, so the
    // mark has to be found by going up through the parents.
    QLineEdit inPlaceEditor(grid.viewport());
    QLineEdit plainEdit;
    QLineEdit dataEdit;
    dataEdit.setProperty(kDataAwareProperty, true);

    const struct { const char* name; bool active; QObject* sender; bool logged; } cases[] = {
        {"plain control", true, &plainEdit, true},
        {"inactive", false, &plainEdit, false},
        {"data-aware edit", true, &dataEdit, false},
        {"grid", true, &grid, false},
        {"grid editor", true, &inPlaceEditor, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The existence of the file is the evidence in each case, so the one left by the case
        // before must go; the recorded boxes are cleared for the same reason.
        QFile::remove(log.ErrorLog());
        fake.clear();
        log.setActive(c.active);
        log.HandleException(c.sender, QStringLiteral("Wartość nie jest liczbą"));
        EXPECT_EQ(QFile::exists(log.ErrorLog()), c.logged);
        EXPECT_EQ(fake.texts(), QStringList{QStringLiteral("Wartość nie jest liczbą")});  // always shown
    }
}

TEST_F(ErrorLogTest, EscapingExceptionsReachTheLogExceptSilentAbort)
{
    QObject receiver;
    EXPECT_TRUE(DeliverGuarded(&receiver, &log, [] { return true; }));
    // The return type is spelled out because a lambda that only throws would be deduced as void.
    // SilentAbort must give false like any other exception, but leave neither a box nor a log.
    EXPECT_FALSE(DeliverGuarded(&receiver, &log, []() -> bool { throw SilentAbort(); }));
    EXPECT_TRUE(fake.shown().empty());
    EXPECT_FALSE(QFile::exists(log.ErrorLog()));

    // Comes after the checks for silence, since from here on a box and a log file are expected.
    EXPECT_FALSE(DeliverGuarded(&receiver, &log, []() -> bool { throw std::runtime_error("Brak pliku"); }));
    EXPECT_EQ(fake.texts(), QStringList{QStringLiteral("Brak pliku")});
    EXPECT_TRUE(logLines(log.ErrorLog()).contains(QStringLiteral("Error: Brak pliku")));
}
