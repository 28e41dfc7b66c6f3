// The schedule print without a database: the footer text, the report list of frm_Harm.ini and
// the report query composed from an entry's fragments.

#include "execution/schedules2/HarmonogramyDruk.h"
#include "execution/schedules2/dtmHarmonogramyO.h"
#include "organ_budget/SqlLines.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::execution;

namespace {

// Checks the parts of the schedule print that need no database: the page footer, the reading of
// the list file, the query built from an entry's fragments and the splitting of version ids into
// IN lists. The reader tests write a small frm_Harm.ini into a temporary folder, each write
// replacing the one before, and read it back through ReadHarmReportList. The query tests fill an
// entry by hand and look at the composed text, where an empty result means the fragments were
// refused.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("frm_Harm.ini"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

}  // namespace

TEST(HarmDruk, FooterFromTheNumberAndTheText)
{
    struct Case {
        int postac, tekst;
        const char* footer;
    };
    // The first number picks the page form (1 the page, 2 page and total, 0 none) and the second
    // the text around it (0 bare, 1 dashes, 2 "Strona: "). With page form 0 the footer is empty
    // whatever the text form.
    const Case cases[] = {
        {2, 2, "Strona: [Page]/[TotalPages]"},
        {1, 1, "- [Page] -"},
        {1, 0, "[Page]"},
        {2, 1, "- [Page]/[TotalPages] -"},
        {0, 0, ""},
        {0, 1, ""},
        {0, 2, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(HarmFooterText(c.postac, c.tekst), QString::fromUtf8(c.footer)) << c.postac << "/" << c.tekst;
    EXPECT_EQ(HarmFooterFormats().size(), 3);
    // The leading blanks belong to the caption, so code that compares or trims it has to reckon
    // with them.
    EXPECT_EQ(HarmFooterAligns().last(), QStringLiteral("               do prawej"));
    EXPECT_EQ(HarmFlowTitle(0), QStringLiteral("DOCHODY"));
    EXPECT_EQ(HarmFlowTitle(3), QStringLiteral("ROZCHODY"));
}

TEST(HarmDruk, TheListStopsAtTheFirstEmptyTemplateName)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray ini;
        int entries;
    };
    // Reading starts at Frf0 and ends at the first number without a name: in the gap case Frf1 is
    // missing, so Frf2 is not reached and one entry remains. The last case has its section and
    // first key in lower case and must still give two.
    const Case cases[] = {
        {"Frf0 empty", "[FJ]\nFrf0=\nFrf1=B.fr3\n", 0},
        {"no section", "[Inne]\nFrf0=A.fr3\n", 0},
        {"gap after the first", "[FJ]\nFrf0=A.fr3\nFrf_o0=Pierwszy\nFrf2=C.fr3\n", 1},
        {"two", "[fj]\nfrf0=A.fr3\nFrf1=B.fr3\nFrf_sql_col1=pl.DZIAL,\n", 2},
    };
    for (const Case& c : cases) {
        const THarmReportList list = ReadHarmReportList(writeFile(dir, c.ini));
        EXPECT_EQ(int(list.entries.size()), c.entries) << c.name;
        // A list without entries is a normal result; the error text is kept for a file that is
        // refused.
        EXPECT_TRUE(list.error.isEmpty()) << c.name;
    }
    // The loop left the last case in the file anyway, but writing it again keeps these checks
    // independent of the order of the cases.
    const THarmReportList two = ReadHarmReportList(writeFile(dir, cases[3].ini));
    EXPECT_EQ(two.entries[1].lp, 1);
    // The trailing comma stays in the fragment, as the fixed lines of the query continue the
    // column list after it.
    EXPECT_EQ(two.entries[1].sqlColumns, QStringLiteral("pl.DZIAL,"));
}

TEST(HarmDruk, AListFileTooLargeIsRefusedNamingIt)
{
    QTemporaryDir dir;
    // A valid entry stands before 5 MiB of padding, so an empty list shows that the whole file was
    // refused and not merely that nothing was found in it.
    const QString path = writeFile(dir, "[FJ]\nFrf0=A.fr3\n" + QByteArray(5 * 1024 * 1024, ';'));
    const THarmReportList list = ReadHarmReportList(path);
    EXPECT_TRUE(list.entries.empty());
    EXPECT_TRUE(list.error.contains(QStringLiteral("frm_Harm.ini"))) << list.error.toStdString();
}

TEST(HarmDruk, TheShippedListHasClassificationAndParagraphGroupEntries)
{
    const THarmReportList list = ReadHarmReportList(test::sourceDir() + QStringLiteral("/reports/frm_Harm.ini"));
    // An assertion and not an expectation, because the lines below index entries 0 and 1.
    ASSERT_GE(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].fmt, QStringLiteral("Harm_Klas.fr3"));
    // This entry can only give rows after CreateParGroupPathTable has filled the paths on the
    // connection that runs the query.
    EXPECT_TRUE(list.entries[1].sqlTables.contains(QStringLiteral("TEMP_PAR_IN_GRP")));
    for (const THarmReportEntry& e : list.entries) {
        EXPECT_TRUE(QFile::exists(test::sourceDir() + QStringLiteral("/reports/") + e.fmt)) << e.fmt.toStdString();
        EXPECT_LT(e.sqlTables.size(), 255);
    }
}

TEST(HarmDruk, TheQueryIsTheFixedLinesAroundTheFragmentsWithTheProgramsParameters)
{
    THarmReportEntry e;
    e.sqlColumns = QStringLiteral("pl.DZIAL,");
    e.sqlTables = QStringLiteral("PB_HARM_POS pl");
    e.sqlGroup = QStringLiteral("pl.DZIAL");
    e.sqlOrder = QStringLiteral("pl.DZIAL");
    // The version condition comes from the caller and not from the entry; it becomes the where
    // line, and the flow is added as a parameter after it.
    const QString sql = BuildHarmReportSql(e, QStringLiteral("pl.ID_HARM_WERSJE = :ID_HARM_WERSJE"));
    const QStringList lines = sql.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.first(), QStringLiteral("select"));
    EXPECT_TRUE(lines.contains(QStringLiteral("where pl.ID_HARM_WERSJE = :ID_HARM_WERSJE")));
    EXPECT_TRUE(lines.contains(QStringLiteral("and pl.PRZEPLYW = :PRZEPLYW")));
    // Each fragment keeps a line of its own, so the last four lines are the two clauses and their
    // fragments in this order.
    EXPECT_EQ(lines.mid(lines.size() - 4), QStringList({"group by", "pl.DZIAL", "order by", "pl.DZIAL"}));
    // An empty grouping leaves its clause out.
    e.sqlGroup.clear();
    EXPECT_FALSE(BuildHarmReportSql(e, QStringLiteral("1=1")).contains(QStringLiteral("group by")));
    // A fragment never brings parameters of its own.
    e.sqlTables = QStringLiteral("PB_HARM_POS pl where pl.ID_HARM_WERSJE = :OTHER or 1=1");
    QString why;
    // A refusal gives an empty query and writes the reason through the optional pointer, which the
    // calls above leave out.
    EXPECT_TRUE(BuildHarmReportSql(e, QStringLiteral("1=1"), &why).isEmpty());
    EXPECT_FALSE(why.isEmpty());
}

TEST(HarmDruk, VersionIdsGoInListsOfAtMostAThousand)
{
    struct Case {
        int ids;
        int lists;
    };
    // The cases sit on both sides of the limit: 1000 ids fit one list, 1001 need a second for the
    // last id, and 2500 split into 1000, 1000 and 500.
    for (const Case& c : {Case{1, 1}, Case{1000, 1}, Case{1001, 2}, Case{2500, 3}}) {
        std::vector<int> ids;
        for (int i = 0; i < c.ids; ++i) ids.push_back(i + 1);
        const organ_budget::TBoundList b = organ_budget::BindIds(QStringLiteral("pl.ID_HARM_WERSJE"), ids, QStringLiteral("V"), kHarmIdsPerInList);
        EXPECT_EQ(int(b.condition.count(QStringLiteral(" IN ("))), c.lists) << c.ids;
        // Splitting must neither lose nor repeat an id: there is one parameter for each, whatever
        // the number of lists.
        EXPECT_EQ(int(b.params.size()), c.ids);
        EXPECT_TRUE(b.condition.startsWith(QStringLiteral("(pl.ID_HARM_WERSJE IN (:V_0"))) << "values go as parameters";
    }
}
