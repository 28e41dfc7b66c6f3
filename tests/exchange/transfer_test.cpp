// The transfer program's run: the argument list it gets, the job list it is handed, its exit codes
// and crashes reported, and the fetched file it names taken only inside the exchange folder.
#include "exchange/transfer/JobList.h"
#include "exchange/transfer/TransferRunner.h"
#include "support/FileBytes.h"
#include "support/ScopedEnv.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

// A main folder and a program folder whose names hold blanks and quotes.
struct TransferPlace {
    // The temporary folder and all below it go when the place is destroyed, so a runner or a path
    // taken from it is of use only while the place lives.
    QTemporaryDir dir;
    QString main, exportDir, program, record;

    TransferPlace()
    {
        // With blanks and both kinds of quotes in the path, an argument list joined into one
        // command line and split again would reach the program in pieces.
        main = dir.filePath(QStringLiteral("Main \"x\" 'y'"));
        exportDir = main + QStringLiteral("/Eksport");
        QDir().mkpath(exportDir);
        const QString programDir = dir.filePath(QStringLiteral("prog dir"));
        QDir().mkpath(programDir);
        program = programDir + QStringLiteral("/fake transfer.sh");
        QFile::copy(test::sourceDir() + QStringLiteral("/tests/exchange/fake_transfer.sh"), program);
        // The owner's execute right is set whatever mode the copied script came with; without it
        // the program could not be started.
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner);
        record = dir.filePath(QStringLiteral("record.txt"));
    }
    // A null `prog` stands for the place's own program; the test is isNull, so an empty but
    // non-null name would be handed on as it is.
    TTransferRunner runner(bool on = true, const QString& prog = {})
    {
        TTransferRunner r({on, prog.isNull() ? program : prog, main + QLatin1Char('/'), exportDir});
        r.ShowMessages = false;
        // Waits without a time limit (-1), so that Run comes back to the test after the program
        // has ended and its exit code, record and files can be read at once.
        r.Wait = [](QProcess& p) {
            p.waitForFinished(-1);
            return false;
        };
        return r;
    }
    // Splits at LF only and drops empty parts: the last line's end adds no entry, while the CR of
    // a job line stays at the end of its text.
    QStringList recorded() const { return QString::fromUtf8(test::readFileBytes(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

}  // namespace

// Four settings that must each leave the runner disabled. Run is called all the same and has to
// refuse by itself: no program started, no job list written.
TEST(ExchangeTransfer, TheProgramRunsOnlyWhenOnAndNamedByAnAbsolutePath)
{
    TransferPlace place;
    test::ScopedEnv rec("FAKE_TRANSFER_RECORD", place.record);
    const struct {
        const char* what;
        bool on;
        QString program;
    } cases[] = {
        {"transfer off", false, place.program},
        {"program missing", true, place.dir.filePath(QStringLiteral("brak.sh"))},
        {"a bare name is not looked up in PATH", true, QStringLiteral("sh")},
        {"a folder", true, place.dir.path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTransferRunner r = place.runner(c.on, c.program);
        EXPECT_FALSE(r.Enabled());
        const TTransferResult res = r.Run(TTransferMode::Send, {{QStringLiteral("/SP_12"), place.exportDir + QStringLiteral("/a.xml"), {}}});
        EXPECT_FALSE(res.ran);
        EXPECT_FALSE(QFile::exists(r.JobListPath()));
        // The fake program would write its record here, so a missing record shows that nothing was
        // started, whatever the result says.
        EXPECT_FALSE(QFile::exists(place.record));
    }
}

TEST(ExchangeTransfer, SendGetsTheModeAndTheListsFullPathAsItsOnlyArguments)
{
    TransferPlace place;
    test::ScopedEnv rec("FAKE_TRANSFER_RECORD", place.record);
    TTransferRunner r = place.runner();
    // This file is not created: the run is judged by the line handed over, and neither the runner
    // nor the fake program needs the file itself.
    const QString file = place.exportDir + QStringLiteral("/SP_12/2009/Uchwala/plan 1.xml");
    const TTransferResult res = r.Run(TTransferMode::Send, {{QStringLiteral("/budzet/2009/SP_12/Uchwala"), file, {}}});
    EXPECT_TRUE(res.ran);
    EXPECT_TRUE(res.ok) << res.message.toStdString();
    const QString jobList = place.main + QStringLiteral("/Eksport.log");
    EXPECT_EQ(r.JobListPath(), jobList);
    // Four recorded lines: the mode (Send arrives as "1"), the list's full path, the working
    // folder, which is the program's own, and the list's single line with its CR still on it. A
    // further argument would show as a further line.
    EXPECT_EQ(place.recorded(), (QStringList{QStringLiteral("1"), jobList, QStringLiteral("pwd=") + place.dir.filePath(QStringLiteral("prog dir")),
                                             QStringLiteral("/budzet/2009/SP_12/Uchwala|") + file + QLatin1Char('\r')}));
    // Comparing with toUtf8 holds as long as the temporary path is plain ASCII, since the list
    // itself is not UTF-8, as LinesOfTheThreeModes shows.
    EXPECT_EQ(test::readFileBytes(jobList), QByteArray("/budzet/2009/SP_12/Uchwala|") + file.toUtf8() + "\r\n");
}

// An empty expected message stands for success. The meaning of an exit code depends on the mode: 1
// is a failure for Send, but "nothing there" and so a success for FetchUnit and FetchAll. A
// program ended by a signal has no code of its own and is reported as -1.
TEST(ExchangeTransfer, FailuresAreReportedAndCountAsFailed)
{
    TransferPlace place;
    const struct {
        const char* what;
        const char* var;
        const char* value;
        TTransferMode mode;
        QString message;  // "" : ok
    } cases[] = {
        {"exit 3", "FAKE_TRANSFER_EXIT", "3", TTransferMode::Send, QStringLiteral("Program przesyłania plików zakończył się błędem (kod 3).")},
        {"a crash", "FAKE_TRANSFER_SIGNAL", "SEGV", TTransferMode::Send, QStringLiteral("Program przesyłania plików zakończył się błędem (kod -1).")},
        {"nothing to send is no answer of sending", "FAKE_TRANSFER_EXIT", "1", TTransferMode::Send,
         QStringLiteral("Program przesyłania plików zakończył się błędem (kod 1).")},
        {"nothing to fetch", "FAKE_TRANSFER_EXIT", "1", TTransferMode::FetchUnit, QString()},
        {"nothing new for any unit", "FAKE_TRANSFER_EXIT", "1", TTransferMode::FetchAll, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set for one turn of the loop, so that the exit code of one row does not stand beside the
        // signal of the next.
        test::ScopedEnv env(c.var, QString::fromLatin1(c.value));
        TTransferRunner r = place.runner();
        const TTransferResult res = r.Run(c.mode, {{QStringLiteral("/SP_12"), place.exportDir, {}}});
        EXPECT_TRUE(res.ran);
        EXPECT_EQ(res.ok, c.message.isEmpty());
        EXPECT_EQ(res.message, c.message);
        EXPECT_TRUE(res.fetchedFile.isEmpty());
    }
    // A program that cannot be started (no interpreter for it).
    const QString broken = place.dir.filePath(QStringLiteral("broken.sh"));
    // The file exists and is executable, so the failure comes at the start itself, when the system
    // finds no interpreter under the name in the first line.
    test::writeFileBytes(broken, "#!/nonexistent/shell\n");
    QFile::setPermissions(broken, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    TTransferRunner r = place.runner(true, broken);
    const TTransferResult res = r.Run(TTransferMode::Send, {});
    // Not run, as with the transfer switched off, but here a message names the program.
    EXPECT_FALSE(res.ran);
    EXPECT_EQ(res.message, QStringLiteral("Nie można uruchomić programu przesyłania plików: ") + broken);
}

TEST(ExchangeTransfer, AFetchedFileIsTakenOnlyInsideTheExchangeFolder)
{
    TransferPlace place;
    const QString inside = place.exportDir + QStringLiteral("/SP_12/plan.xml");
    QDir().mkpath(place.exportDir + QStringLiteral("/SP_12"));
    test::writeFileBytes(inside, "x");
    // Lies two levels above the exchange folder, which is <dir>/Main.../Eksport, so the row
    // "/../../plan.xml" leads to this very file. It exists, and the refusal is therefore for its
    // place and not for a missing file.
    const QString outside = place.dir.filePath(QStringLiteral("plan.xml"));
    test::writeFileBytes(outside, "x");
    const QString link = place.exportDir + QStringLiteral("/link.xml");
    // Without the link its row would be refused as a missing file and prove nothing about links,
    // hence the ASSERT.
    ASSERT_TRUE(QFile::link(outside, link));
    const QString outsideFolder = QStringLiteral("Program przesyłania plików wskazał plik spoza folderu wymiany: ");
    // A name with a line break reads as two lines, the first of them another file of the folder.
    const QString badName = QStringLiteral("Program przesyłania plików wskazał plik o nazwie z niedozwolonym znakiem: ");
    // In the refusal a line break reads as " / ", and CR LF counts as one break, not two; a tab is
    // shown as it is.
    const struct {
        const char* what;
        QString fetched;
        QString refused;  // empty: taken
    } cases[] = {
        {"inside", inside, {}},
        {"outside", outside, outsideFolder + outside},
        {"a link pointing out", link, outsideFolder + link},
        {"a way up", place.exportDir + QStringLiteral("/../../plan.xml"), outsideFolder + place.exportDir + QStringLiteral("/../../plan.xml")},
        {"a folder", place.exportDir + QStringLiteral("/SP_12"), outsideFolder + place.exportDir + QStringLiteral("/SP_12")},
        {"a relative name", QStringLiteral("plan.xml"), outsideFolder + QStringLiteral("plan.xml")},
        {"a name with a line break", inside + QStringLiteral("\nnowy.xml"), badName + inside + QStringLiteral(" / nowy.xml")},
        {"a name with CR LF", inside + QStringLiteral("\r\nnowy.xml"), badName + inside + QStringLiteral(" / nowy.xml")},
        {"a name with a carriage return", inside + QStringLiteral("\rnowy.xml"), badName + inside + QStringLiteral(" / nowy.xml")},
        {"a name with a tab", inside + QStringLiteral("\tnowy.xml"), badName + inside + QStringLiteral("\tnowy.xml")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The accepted row leaves "plan.xml" in this log; it is removed before each turn so that a
        // refused row cannot be judged by an earlier row's log.
        QFile::remove(place.main + QStringLiteral("/Import.log"));
        test::ScopedEnv env("FAKE_TRANSFER_FETCHED", c.fetched);
        TTransferRunner r = place.runner();
        const TTransferResult res = r.Run(TTransferMode::FetchUnit, {{QStringLiteral("/SP_12"), place.exportDir, {}}});
        EXPECT_EQ(res.ok, c.refused.isEmpty()) << res.message.toStdString();
        EXPECT_EQ(res.fetchedFile, c.refused.isEmpty() ? inside : QString());
        // The log takes the bare file name with CR LF, not the path, and a refused file adds
        // nothing to it.
        EXPECT_EQ(test::readFileBytes(r.ImportLogPath()), c.refused.isEmpty() ? QByteArray("plan.xml\r\n") : QByteArray());
        EXPECT_EQ(res.message, c.refused);
    }
}

TEST(ExchangeJobList, LinesOfTheThreeModes)
{
    // The list is written in Windows-1250: Ł is A3, ó is F3, ź is 9F. The expected literal is
    // split after \xf3 because the following "d" would otherwise be read as another hex digit.
    EXPECT_EQ(JobListBytes({{QStringLiteral("/budzet/2009/SP_12/Uchwala"), QStringLiteral("/e/Łódź.xml"), {}}}),
              QByteArray("/budzet/2009/SP_12/Uchwala|/e/\xa3\xf3" "d\x9f.xml\r\n"));
    // One line for each remote folder, then a closing line that repeats the last remote folder and
    // carries the local folder twice, as second and third field. Two folders give three lines;
    // with none the closing line still stands, its remote folder empty.
    EXPECT_EQ(JobListBytes(FetchAllJobs({QStringLiteral("/A"), QStringLiteral("/B")}, QStringLiteral("/e"))),
              QByteArray("/A|/e\r\n/B|/e\r\n/B|/e|/e\r\n"));
    EXPECT_EQ(JobListBytes(FetchAllJobs({}, QStringLiteral("/e"))), QByteArray("|/e|/e\r\n"));
    // A line break or a bar inside a field would read back as another line or another field, so
    // the writer throws instead of writing it.
    for (const TJobLine& bad : {TJobLine{QStringLiteral("/a\r\n/b"), QStringLiteral("/e"), {}}, TJobLine{QStringLiteral("/a|b"), QStringLiteral("/e"), {}},
                                TJobLine{QStringLiteral("/a"), QStringLiteral("/e\n"), {}}})
        EXPECT_THROW(JobLineText(bad), TJobListError);
    EXPECT_EQ(ParseJobLine(u"/A|/e|/e"), (std::optional<TJobLine>(TJobLine{QStringLiteral("/A"), QStringLiteral("/e"), QStringLiteral("/e")})));
    EXPECT_FALSE(ParseJobLine(u"no bar"));
    EXPECT_FALSE(ParseJobLine(u"/a|b\tc"));
    // CR LF, a bare LF and a last line ending in a lone CR are all accepted, and no CR is left in
    // the text.
    EXPECT_EQ(ParseJobListLines("a|b\r\nc|d\ne|f\r"), (QStringList{QStringLiteral("a|b"), QStringLiteral("c|d"), QStringLiteral("e|f")}));
}
