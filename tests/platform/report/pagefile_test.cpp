// A long print keeps its prepared pages in a temporary file: every reader sees them as the same
// print held in memory, the file goes with the report, and a file that cannot be written is an
// error, not a print with pages missing.
#include "ReportFixtures.h"
#include "platform/ui/DialogService.h"
#include <QDirIterator>
#include <QSet>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>

using namespace tarvo;
using namespace tarvo::report;
using namespace tarvo::report::test;

namespace {

// Shapes, an image, colours, frames, fonts, a wrapped stretching text and the page count: every
// kind of item a page holds.
const char* const kShapes = R"(<report>
  <page left="10" top="10" bottom="10"/>
  <title height="12"><image width="20" height="10" file="herb.png"/><rect left="25" width="30" height="10" fill="#eeeeee" color="#102030"/>
    <line x1="60" y1="5" x2="100" y2="5" linewidth="0.5" color="#ff0000"/></title>
  <pagefooter height="6"><text left="100" width="80" height="5" align="right">Strona [Page] z [TotalPages]</text></pagefooter>
  <data dataset="d">
    <row height="5">
      <text width="15" height="5" frame="all">[Line]</text>
      <text left="15" width="40" height="5" stretch="true" wrap="true" frame="lr">[d.OPIS]</text>
      <text left="55" width="30" height="5" bold="true" color="#0000ff" fill="#ffffcc" align="right">[d.KWOTA]</text>
      <text left="85" width="40" height="5" size="7" italic="true">wiersz [Line] z [TotalPages] stron</text>
    </row>
  </data>
  <summary height="5"><text width="50" height="5">koniec: [SUM(d.KWOTA)]</text></summary>
</report>)";

// The folder and the rows that a test's reports print from. A report is handed the table as a bare
// pointer and the folder as a path, so a Printed has to outlive the reports it loads; the tests
// get this by declaring it before them, as locals are destroyed in reverse order.
struct Printed {
    QTemporaryDir dir;
    std::unique_ptr<data::MemTable> rows;

    Printed()
    {
        QImage logo(20, 10, QImage::Format_RGB32);
        logo.fill(Qt::red);
        logo.save(dir.filePath(QStringLiteral("herb.png")));
        std::vector<QVariantList> r;
        // Every seventh row (7, 14, up to 595: 85 rows) gets a long description that wraps in the
        // 40 mm column of kShapes. The amounts run through i % 97: row 96 has 96, row 97 has 0 and
        // row 98 has 1.
        for (int i = 1; i <= 600; ++i)
            r.push_back({QStringLiteral("Pozycja %1").arg(i),
                         i % 7 == 0 ? QStringLiteral("opis dłuższy, który się zawija w kolumnie %1").arg(i) : QStringLiteral("poz. %1").arg(i),
                         money(QByteArray::number(i % 97).constData())});
        rows = makeTable(QStringLiteral("d"),
                         {FieldDef::data("NAZWA", FieldType::String, 40), FieldDef::data("OPIS", FieldType::Memo),
                          FieldDef::data("KWOTA", FieldType::Decimal)},
                         r);
    }

    // The report over these rows; `limit` bytes of pages kept in memory.
    void load(Report& r, const QString& template_, qint64 limit) const
    {
        // The limit has to be in place before the caller prepares the report, since the pages are
        // made then.
        r.pageMemoryLimit = limit;
        if (template_ == QLatin1String("pages.fr3")) {
            ASSERT_TRUE(r.LoadFromFile(templatePath(template_)));
            r.SetDataSet(QStringLiteral("qry"), rows.get());
        } else {
            r.LoadFromText(QString::fromUtf8(kShapes), QStringLiteral("ksztalty.fr3"), dir.path());
            r.SetDataSet(QStringLiteral("d"), rows.get());
        }
    }
};

// Files in a folder, those without a name there (an unnamed temporary file) counted by the
// process's open descriptors that point into it.
int filesIn(const QString& folder)
{
    // The links under /proc/self/fd hold resolved paths, so the folder is resolved too, or the
    // prefixes might not match. The closing slash keeps a sibling out: /tmp/ab does not start with
    // /tmp/a/.
    const QString root = QDir(folder).canonicalPath() + QLatin1Char('/');
    QSet<QString> seen;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden); it.hasNext();) seen.insert(QFileInfo(it.next()).canonicalFilePath());
    // QDir::System is needed because the link of an unnamed or deleted file points at nothing, and
    // Qt leaves broken links out of a listing without it.
    for (QDirIterator it(QStringLiteral("/proc/self/fd"), QDir::AllEntries | QDir::System); it.hasNext();) {
        const QString target = QFile::symLinkTarget(it.next());
        // Linux adds " (deleted)" to the target of a file that has no name any more. Cutting it
        // off leaves the bare path, and as the set holds a path once, a named file that is also
        // open counts as 1, not 2.
        if (target.startsWith(root)) seen.insert(target.section(QStringLiteral(" (deleted)"), 0, 0));
    }
    return int(seen.size());
}

QByteArray readAll(const QString& path)
{
    // An unreadable file and an empty one both give an empty array, so a caller comparing two
    // results first checks that one of them has content.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void expectSameItem(const PreparedItem& a, const PreparedItem& b, const std::string& where)
{
    EXPECT_EQ(a.kind, b.kind) << where;
    EXPECT_EQ(a.frame, b.frame) << where;
    EXPECT_EQ(a.totalPages, b.totalPages) << where;
    EXPECT_EQ(a.wrap, b.wrap) << where;
    // The font is an index into the report's own fonts table, so equal numbers mean that both
    // prints numbered their fonts in the same order.
    EXPECT_EQ(a.font, b.font) << where;
    EXPECT_EQ(a.image, b.image) << where;
    EXPECT_EQ(a.align, b.align) << where;
    EXPECT_EQ(a.lineWidth, b.lineWidth) << where;
    EXPECT_TRUE(a.color == b.color) << where;
    EXPECT_TRUE(a.fill == b.fill) << where;
    EXPECT_EQ(a.rect, b.rect) << where;
    EXPECT_EQ(a.text, b.text) << where;
}

}  // namespace

TEST(ReportPageFile, PagesReadBackAsTheSamePrintHeldInMemory)
{
    Printed data;
    for (const char* name : {"pages.fr3", "ksztalty.fr3"}) {
        Report held, filed;
        data.load(held, QString::fromLatin1(name), PreparedPages::kDefaultMemoryLimit);
        data.load(filed, QString::fromLatin1(name), 1);
        held.PrepareReport();
        filed.PrepareReport();
        // Had both prints landed in the same kind of store, the comparison below would prove
        // nothing about the file.
        EXPECT_FALSE(held.Prepared().pages.inFile()) << name;
        ASSERT_TRUE(filed.Prepared().pages.inFile()) << name;
        const int n = held.PageCount();
        ASSERT_GT(n, PreparedPages::kKeptPages * 2) << name;
        ASSERT_EQ(filed.PageCount(), n) << name;
        // Forward, then backward: pages come from the file in both directions.
        std::vector<int> order;
        for (int p = 0; p < n; ++p) order.push_back(p);
        // For n = 4 the order is 0 1 2 3 3 2 1 0: the last page is asked for twice running, and
        // the early ones come back after all the others have been read.
        for (int p = n - 1; p >= 0; --p) order.push_back(p);
        for (int p : order) {
            const std::string where = std::string(name) + " page " + std::to_string(p + 1);
            EXPECT_EQ(filed.Prepared().pageText(p), held.Prepared().pageText(p)) << where;
            const PreparedPage& a = filed.Prepared().pages[size_t(p)];
            const PreparedPage& b = held.Prepared().pages[size_t(p)];
            EXPECT_EQ(a.sizeMm, b.sizeMm) << where;
            EXPECT_EQ(a.orientation, b.orientation) << where;
            // Fatal, because the loop below indexes b.items by the size of a.items.
            ASSERT_EQ(a.items.size(), b.items.size()) << where;
            for (size_t i = 0; i < a.items.size(); ++i) expectSameItem(a.items[i], b.items[i], where + " item " + std::to_string(i));
        }
        // The page count reaches the pages written before it was known.
        const QString total = QStringLiteral("Strona 1 z %1").arg(n);
        EXPECT_TRUE(filed.Prepared().pageText(0).contains(total)) << name;
        // A page read a few pages ago is still there; range-for walks every page.
        const PreparedPage& first = filed.Prepared().pages[0];
        // Reads pages 1 to kKeptPages - 1, which with page 0 makes exactly kKeptPages pages;
        // `first` must still be valid at that limit.
        for (int p = 1; p < PreparedPages::kKeptPages; ++p) (void)filed.Prepared().pages[size_t(p)];
        EXPECT_EQ(first.items.size(), held.Prepared().pages[0].items.size()) << name;
        size_t walked = 0;
        for (const PreparedPage& page : filed.Prepared().pages) walked += page.items.size();
        size_t expected = 0;
        for (const PreparedPage& page : held.Prepared().pages) expected += page.items.size();
        EXPECT_EQ(walked, expected) << name;
    }
}

TEST(ReportPageFile, FilesWrittenFromTheFileAreTheFilesOfThePrintInMemory)
{
    Printed data;
    QTemporaryDir out;
    Report held, filed;
    data.load(held, QStringLiteral("ksztalty.fr3"), PreparedPages::kDefaultMemoryLimit);
    data.load(filed, QStringLiteral("ksztalty.fr3"), 1);
    held.PrepareReport();
    filed.PrepareReport();
    ASSERT_TRUE(filed.Prepared().pages.inFile());
    for (const char* ext : {"csv", "html"}) {
        held.Export(out.filePath(QStringLiteral("held.%1").arg(QLatin1String(ext))));
        filed.Export(out.filePath(QStringLiteral("filed.%1").arg(QLatin1String(ext))));
        const QByteArray a = readAll(out.filePath(QStringLiteral("held.%1").arg(QLatin1String(ext))));
        EXPECT_FALSE(a.isEmpty()) << ext;
        EXPECT_EQ(readAll(out.filePath(QStringLiteral("filed.%1").arg(QLatin1String(ext)))), a) << ext;
    }
    // The skip ends the test here, so it stands after the CSV and HTML comparisons, which need no
    // outside tool.
    if (!havePdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is missing: the PDF comparison is left out";
    held.Export(out.filePath(QStringLiteral("held.pdf")));
    filed.Export(out.filePath(QStringLiteral("filed.pdf")));
    // PDFs are compared by their extracted text, as the files themselves carry data such as a
    // creation time. The print in memory is first checked on its own, by page count and last
    // footer, so that the equality at the end vouches for the other one too.
    const QString a = pdfText(out.filePath(QStringLiteral("held.pdf")));
    EXPECT_EQ(pageCountOf(a), held.PageCount());
    EXPECT_TRUE(a.contains(QStringLiteral("Strona %1 z %1").arg(held.PageCount())));
    EXPECT_EQ(pdfText(out.filePath(QStringLiteral("filed.pdf"))), a);
}

TEST(ReportPageFile, TheFileGoesWithTheLastCopyOfThePages)
{
    Printed data;
    QTemporaryDir folder;
    QString lastPage;
    {
        Report r;
        data.load(r, QStringLiteral("pages.fr3"), 1);
        // A folder of its own, apart from the one with herb.png, so filesIn counts just the page
        // file. It is set before PrepareReport, which creates the file.
        r.pageFolder = folder.path();
        r.PrepareReport();
        ASSERT_EQ(filesIn(folder.path()), 1);
        r.PrepareReport();  // the pages prepared before go with their file
        ASSERT_EQ(filesIn(folder.path()), 1);
        const PreparedReport copy = r.Prepared();
        lastPage = r.Prepared().pageText(r.PageCount() - 1);
        // Clear() drops the report's hold on the pages while `copy` keeps its own, so the text
        // must still be readable and the file still there. It goes when the block ends and both
        // are destroyed.
        r.Clear();
        EXPECT_EQ(copy.pageText(int(copy.pages.size()) - 1), lastPage);
        EXPECT_EQ(filesIn(folder.path()), 1);
    }
    // Shows that the text compared above was that of a real last page and not two empty strings.
    EXPECT_TRUE(lastPage.contains(QStringLiteral("Pozycja 600")));
    EXPECT_EQ(filesIn(folder.path()), 0);
}

TEST(ReportPageFile, PagesThatCannotBeWrittenAreAPolishError)
{
    Printed data;
    QTemporaryDir dir;
    // No folder: a plain file stands where the folder should be.
    const QString notAFolder = dir.filePath(QStringLiteral("plik"));
    {
        QFile f(notAFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Report r;
    data.load(r, QStringLiteral("pages.fr3"), 1);
    r.pageFolder = notAFolder;
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scope(&dialogs);
    // ShowReport turns the failure into a dialog and a false result; PrepareReport, called
    // directly further down, throws ReportError instead.
    EXPECT_FALSE(r.ShowReport());
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, ui::DialogKind::Error);
    EXPECT_TRUE(dialogs.shown()[0].text.startsWith(
        QStringLiteral("Wydruk \"pages.fr3\": Nie można utworzyć pliku tymczasowego na strony wydruku w folderze \"%1\"")
            .arg(QDir::toNativeSeparators(notAFolder))))
        << dialogs.shown()[0].text.toStdString();

    // A full disk: the file takes a few pages and refuses the rest.
    r.pageFolder = dir.path();
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error instead, and that is the path under test.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Just the soft limit is lowered: an ordinary process may raise it back up to the hard limit,
    // but could not undo a lowered hard limit.
    small.rlim_cur = 20000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    try {
        r.PrepareReport();
    } catch (const ReportError& e) {
        error = e.text();
    }
    // The limit covers all files the process writes, so it is lifted before the check below can
    // report, and before the signal's old handling returns. If nothing was thrown, `error` is
    // still empty and that check fails.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Wydruk \"pages.fr3\": Nie można zapisać stron wydruku w pliku tymczasowym \"")))
        << error.toStdString();
}
