// Exchange folders: safe name parts, the remote folder from the settings, the local document
// folder inside the exchange folder, and the received file repaired in memory.
#include "exchange/codec/ExchangeBytes.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/folders/ExchangeFolders.h"
#include "exchange/folders/SenderId.h"
#include "exchange/transfer/JobList.h"
#include "support/FileBytes.h"
#include "support/ScopedEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

// The function folds Polish letters to their base letters, keeps dots inside a name and turns the
// other characters listed here into one underscore apiece, so the 13 signs between a and b give 13
// underscores. A name made only of dots, or an empty one, becomes a single underscore, because an
// empty part or ".." would drop or climb a folder level when parts are joined into a path.
TEST(ExchangeFolders, SanitizedNameParts)
{
    const struct {
        QString in;
        // The length limit counts characters and keeps the front: 300 x's and a y with limit 256
        // give 256 x's, and "abc" with limit 2 gives "ab".
        int n;
        QString out;
    } cases[] = {
        {QStringLiteral("ŁÓDŹ-1"), 256, QStringLiteral("LODZ_1")},
        {QStringLiteral("Zażółć gęślą jaźń"), 256, QStringLiteral("Zazolc_gesla_jazn")},
        {QStringLiteral("a!\"'*-/:<>?@\\|b"), 256, u'a' + QString(13, u'_') + u'b'},
        {QStringLiteral("plan.xml"), 256, QStringLiteral("plan.xml")},
        {QString(300, u'x') + u'y', 256, QString(256, u'x')},
        {QStringLiteral("x\r\ny\tz"), 256, QStringLiteral("x__y_z")},
        {QStringLiteral(".."), 256, QStringLiteral("_")},
        {QStringLiteral("."), 256, QStringLiteral("_")},
        {QString(), 256, QStringLiteral("_")},
        {QStringLiteral("abc"), 2, QStringLiteral("ab")},
    };
    for (const auto& c : cases) EXPECT_EQ(SanitizeFileNamePart(c.in, c.n), c.out) << c.in.toStdString();
}

// A pattern has four slots, filled from left to right, and a slot that renders nothing leaves no
// empty segment behind. With root /budzet, the slots year, unit, kind word and Brak give
// /budzet/2009/SP_12/Uchwala. An own text applies to a Własny slot only, so of /gmina/x/y/z just
// gmina appears.
TEST(ExchangeFolders, RemoteFolderFromThePatternTheOwnTextsAndTheRoot)
{
    const struct {
        const char* what;
        TRemoteFolderSettings s;
        QString unit;
        TExchangeFamily family;
        QString out;
    } cases[] = {
        {"unit code alone", {QStringLiteral("/Kod jednostki/Brak/Brak/Brak"), {}, {}}, QStringLiteral("ŁÓDŹ-1"), TExchangeFamily::Plan, QStringLiteral("/LODZ_1")},
        {"own text missing renders nothing", {QStringLiteral("/Własny/Typ uchwaly/Brak/Brak"), {}, {}}, QStringLiteral("SP 12"), TExchangeFamily::Request,
         QStringLiteral("/Wniosek")},
        {"own text \"Brak\" renders nothing", {QStringLiteral("/Własny/Typ uchwaly/Brak/Brak"), QStringLiteral("Brak"), {}}, QStringLiteral("SP 12"),
         TExchangeFamily::Request, QStringLiteral("/Wniosek")},
        {"own text", {QStringLiteral("/Własny/Typ uchwaly/Brak/Brak"), QStringLiteral("/gmina/x/y/z"), {}}, QStringLiteral("SP 12"),
         TExchangeFamily::MultiYearRequest, QStringLiteral("/gmina/WniosekWPF")},
        {"root, year, unit and word", {QStringLiteral("/Rok budżetowy/Kod jednostki/Typ uchwaly/Brak"), {}, QStringLiteral("/budzet")},
         QStringLiteral("SP 12"), TExchangeFamily::Plan, QStringLiteral("/budzet/2009/SP_12/Uchwala")},
        {"empty pattern", {{}, {}, {}}, QStringLiteral("SP 12"), TExchangeFamily::Schedule, QString()},
        {"unknown kind name", {QStringLiteral("/Coś/Typ uchwaly/Brak/Brak"), {}, {}}, QStringLiteral("SP"), TExchangeFamily::Execution,
         QStringLiteral("/Wykonanie")},
        {"a 300-character code gives its first 256", {QStringLiteral("/Kod jednostki/Brak/Brak/Brak"), {}, {}}, QString(300, u'K'),
         TExchangeFamily::Plan, QLatin1Char('/') + QString(256, u'K')},
        {"a code with a line break stays one segment", {QStringLiteral("/Kod jednostki/Brak/Brak/Brak"), {}, {}}, QStringLiteral("x\r\ny|z"),
         TExchangeFamily::Plan, QStringLiteral("/x__y_z")},
    };
    // The year is 2009 for all the cases. An empty pattern with no root must give an empty string,
    // not a lone slash.
    for (const auto& c : cases) EXPECT_EQ(BuildRemoteFolder(c.s, c.unit, QStringLiteral("2009"), c.family), c.out) << c.what;
    // A unit code with a pipe or a line break is cleaned to underscores, but the same characters
    // in the configured root are refused, and the message names the setting so that the user can
    // find it.
    for (const char* bad : {"/a|b", "/a\r\nb"}) {
        try {
            BuildRemoteFolder({QStringLiteral("/Brak/Brak/Brak/Brak"), {}, QString::fromLatin1(bad)}, QStringLiteral("SP"), QStringLiteral("2009"),
                              TExchangeFamily::Plan);
            // This failure does not end the test, so the second root is still tried when the first
            // is wrongly accepted.
            ADD_FAILURE() << "accepted " << bad;
        } catch (const TExchangeFolderError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Ustawienie FTPFolderRoot zawiera niedozwolony znak"))) << e.message().toStdString();
        }
    }
    // An own text is held to the same rule as the root: a pipe in it throws instead of being
    // replaced.
    EXPECT_THROW(BuildRemoteFolder({QStringLiteral("/Własny/Brak/Brak/Brak"), QStringLiteral("/a|b"), {}}, QStringLiteral("SP"),
                                   QStringLiteral("2009"), TExchangeFamily::Plan),
                 TExchangeFolderError);
}

TEST(ExchangeFolders, DocumentFoldersStayInsideTheExchangeFolder)
{
    QTemporaryDir dir;
    // The export folder does not exist yet, so LocalDocumentFolder has to create it along with the
    // levels below it.
    const QString exportDir = dir.filePath(QStringLiteral("Eksport"));
    const QString made = LocalDocumentFolder(exportDir, QStringLiteral("SP 12"), QStringLiteral("2009"), TExchangeFamily::Plan,
                                             QStringLiteral("Uchwala_nr_XV/12_z_2009-03-17"));
    // The levels are unit, year, kind word and document. The slash in XV/12 becomes an underscore,
    // otherwise the document name would open a fifth level.
    EXPECT_EQ(made, exportDir + QStringLiteral("/SP_12/2009/Uchwala/Uchwala_nr_XV_12_z_2009_03_17"));
    EXPECT_TRUE(QFileInfo(made).isDir());
    // These codes would climb out, start at the root of the disk or add a level if they were
    // joined into the path as they stand. The document name ".." below tries the same at the last
    // level.
    for (const QString& code : {QStringLiteral(".."), QStringLiteral("a/../b"), QStringLiteral("x\r\ny"), QStringLiteral("SP/12"),
                                QStringLiteral("/etc")}) {
        const QString path = LocalDocumentFolder(exportDir, code, QStringLiteral("2009"), TExchangeFamily::Request, QStringLiteral(".."));
        EXPECT_TRUE(LiesInside(exportDir, path)) << path.toStdString();
        // Three slashes in the relative path mean exactly four levels. If the slash of SP/12
        // survived, there would be four slashes and five levels, although the path would still lie
        // inside the export folder.
        EXPECT_EQ(QDir(exportDir).relativeFilePath(path).count(QLatin1Char('/')), 3) << path.toStdString();
        // Sent, the file is one job of the transfer program.
        const QString remote = BuildRemoteFolder({QStringLiteral("/Kod jednostki/Typ uchwaly/Brak/Brak"), {}, {}}, code, QStringLiteral("2009"),
                                                 TExchangeFamily::Request);
        // One job contributes one line end. With the code x\r\ny, an uncleaned folder name would
        // add a second and split the job in two.
        EXPECT_EQ(JobListBytes({{remote, path + QStringLiteral("/w.xml"), {}}}).count("\r\n"), 1) << remote.toStdString();
    }
    // A link out of the exchange folder is outside.
    ASSERT_TRUE(QFile::link(dir.path(), exportDir + QStringLiteral("/out")));
    // By its text this path is below the export folder, but the link leads to the parent, so
    // LiesInside must resolve links even when the last part, x, does not exist.
    EXPECT_FALSE(LiesInside(exportDir, exportDir + QStringLiteral("/out/x")));
    // Eksport2 begins with the same letters as Eksport, so comparing the paths as plain string
    // prefixes would wrongly accept it.
    EXPECT_FALSE(LiesInside(exportDir, dir.filePath(QStringLiteral("Eksport2/x"))));
    try {
        // On Linux /proc takes no new folders, not even from root, so the failure does not depend
        // on the rights of the user who runs the test.
        MakeFolder(QStringLiteral("/proc/tarvo/x"));
        ADD_FAILURE() << "made";
    } catch (const TExchangeFolderError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nie można utworzyć folderu: /proc/tarvo/x"));
    }
}

// A NUL becomes a space; a lone CR, a lone LF and a CR LF pair each become one CR LF; a last line
// without an end gets one. Empty input stays empty and gains no line end.
TEST(ExchangeBytes, NulsAndLineEndsAreRepairedInMemoryOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plik.xml"));
    // The length is given because the data starts with a NUL, at which a constructor without a
    // length would stop and yield an empty array.
    const QByteArray original("\0abc\nde\r\nf\rg", 12);
    test::writeFileBytes(path, original);
    // The file is made read-only, and its bytes and modification time are compared after the load,
    // so a repair written back to disk would be noticed.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    const QDateTime mtime = QFileInfo(path).lastModified();
    EXPECT_EQ(LoadExchangeBytes(path), QByteArray(" abc\r\nde\r\nf\r\ng\r\n"));
    EXPECT_EQ(test::readFileBytes(path), original);
    EXPECT_EQ(QFileInfo(path).lastModified(), mtime);
    // In a\r\r\nb the first CR stands alone and the second pairs with the LF, which makes two line
    // ends, not three. In \r\n\r the last CR already ends the text, so nothing more is appended.
    const std::pair<QByteArray, QByteArray> repairs[] = {
        {QByteArray("a\r\r\nb\r\n"), QByteArray("a\r\n\r\nb\r\n")},
        {QByteArray(), QByteArray()},
        {QByteArray("abc"), QByteArray("abc\r\n")},
        {QByteArray("abc\r"), QByteArray("abc\r\n")},
        {QByteArray("\n\nx"), QByteArray("\r\n\r\nx\r\n")},
        {QByteArray("x\0", 2), QByteArray("x \r\n")},
        {QByteArray("\0\0\r\n", 4), QByteArray("  \r\n")},
        {QByteArray("\r\n\r"), QByteArray("\r\n\r\n")},
    };
    // The input is shown in hex because NULs and line ends would be unreadable in a failure
    // message.
    for (const auto& [in, out] : repairs) EXPECT_EQ(RepairExchangeBytes(in), out) << in.toHex().toStdString();
    EXPECT_THROW(LoadExchangeBytes(dir.filePath(QStringLiteral("brak.xml"))), TExchangeError);
}

TEST(ExchangeSenderId, DrawnOnceWrittenBackTheSameOnTheNextRead)
{
    QTemporaryDir dir;
    test::ScopedEnv winIni("TARVO_WININI", dir.filePath(QStringLiteral("win.ini")));
    const QString ini = dir.filePath(QStringLiteral("Tarvo.ini"));
    const QString mainPath = dir.path() + QLatin1Char('/');
    // The id is kept outside the blocks so that the settings object that drew it is gone before
    // the next one reads the file; the two can agree only through what was stored.
    int first = 0;
    {
        core::TParamsPB params(ini, nullptr, mainPath);
        params.Load();
        EXPECT_TRUE(params.ID_SRC.isEmpty()) << "no id before an export needs one";
        first = SenderId(params);
        EXPECT_GE(first, 1);
        EXPECT_LE(first, 1978773390);
    }
    {
        core::TParamsPB params(ini, nullptr, mainPath);
        // Load is not called here, yet ID_SRC holds the stored id after the call.
        EXPECT_EQ(SenderId(params), first);
        EXPECT_EQ(params.ID_SRC, QString::number(first));
    }
    // A value that is no id is drawn anew; a stored one is kept through the settings' save.
    for (const char* bad : {"abc", "0", "1978773391", "-5"}) {
        core::TParamsPB params(ini, nullptr, mainPath);
        params.Load();
        params.ID_SRC = QString::fromLatin1(bad);
        // The bad value is saved first, so SenderId meets it in the file as well as in the field.
        params.Save();
        const int id = SenderId(params);
        EXPECT_NE(QString::number(id), QString::fromLatin1(bad));
        // A fresh object shows that the new id has replaced the bad one in the file, not only in
        // memory.
        core::TParamsPB again(ini, nullptr, mainPath);
        EXPECT_EQ(SenderId(again), id);
    }
}

TEST(ExchangeFolders, ExportAndBestiaFoldersAreMadeWithTheirDefaults)
{
    QTemporaryDir dir;
    test::ScopedEnv winIni("TARVO_WININI", dir.filePath(QStringLiteral("win.ini")));
    core::TParamsPB params(dir.filePath(QStringLiteral("Tarvo.ini")), nullptr, dir.path() + QLatin1Char('/'));
    // The main path ends in a slash, and the result must not contain a doubled one.
    EXPECT_EQ(GetExportDir(params), dir.path() + QStringLiteral("/Eksport"));
    EXPECT_EQ(GetBestiaDir(params), dir.path() + QStringLiteral("/Bestia"));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Eksport"))).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Bestia"))).isDir());
    params.ExportDir = dir.filePath(QStringLiteral("a/b/c"));
    // Saving puts the field and the file in agreement, so the result does not depend on which of
    // them GetExportDir reads. The three nested levels are then made in one call.
    params.Save();
    EXPECT_EQ(GetExportDir(params), dir.filePath(QStringLiteral("a/b/c")));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("a/b/c"))).isDir());
    params.ExportDir = QStringLiteral("/proc/tarvo-eksport");
    params.Save();
    // A configured folder that cannot be made throws; there is no silent return to the default
    // folder.
    EXPECT_THROW(GetExportDir(params), TExchangeFolderError);
}
