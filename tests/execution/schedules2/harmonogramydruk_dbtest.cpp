// The schedule print on the seeded copy: the paragraph-group paths per connection, the header rows
// of both interfaces, the report query of the list entries with its refusals, and the unit and
// organ prints of a two-unit fixture read back from PDF and compared with golden text.

#include "execution/schedules2/HarmonogramyOFixture.h"

#include "platform/report/Report.h"
#include "support/PdfText.h"

#include <QFile>

using namespace tarvo;
using namespace tarvo::execution;
using namespace tarvo::test;

namespace {

// Checks the schedule print against a seeded database, from the paragraph-group path rows up to
// the text read back from the exported PDF. The helpers write groups, schedules and positions
// through seed(), start() then gives the module connection dm->DB, and a THarmonogramyDruk loads
// its list file, gets a unit or organ module attached and prepares the report. Path rows belong to
// the attachment that filled them, so a query that joins them has to run on that same connection.
// Messages gather in dialogs, which is cleared wherever a test expects exact texts from a second
// call.
int groupOf(db::Connection& c, const QString& kod, int rodzaj, int parent)
{
    ParagraphGroupSpec g;
    g.kod = kod;
    g.rodzaj = rodzaj;
    g.parent = parent;
    return AddParagraphGroup(c, g);
}

// Gives each path as "ancestor,group", ordered by the ids as numbers.
QStringList pathsOf(db::Connection& c)
{
    QStringList rows;
    db::Statement st(c, QStringLiteral("SELECT ID_GRP, ID_SUB FROM TEMP_PAR_IN_GRP ORDER BY ID_SUB, ID_GRP"));
    st.execute();
    while (st.next()) rows << st.value(0).toString() + QLatin1Char(',') + st.value(1).toString();
    // Ends the transaction of the select. The rows outlive this commit: tests read one
    // attachment's paths several times after a single fill and still find them.
    c.commit();
    return rows;
}

// Builds the same text as a row of pathsOf, ancestor first, so pair(p, g) stands for the path from
// group g up to its parent p.
QString pair(int a, int b) { return QStringLiteral("%1,%2").arg(a).arg(b); }

}  // namespace

class HarmonogramyDrukDb : public HarmonogramyOFixture {
protected:
    // Relations and procedures of the database: a print creates and drops none.
    QString objectCounts()
    {
        // Both counts come back as one string, so a single comparison before and after a print
        // shows a created or dropped relation as well as a procedure.
        return value(QStringLiteral("SELECT (SELECT COUNT(*) FROM RDB$RELATIONS) || '/' || (SELECT COUNT(*) FROM RDB$PROCEDURES)"
                                    " FROM RDB$DATABASE"))
            .toString();
    }
    // A unit module on the unit's schedule `schedule`.
    TdtmHarmonogramy& unitOn(int unit, int scheduleId)
    {
        // The module is made once and then reused, so a reference from an earlier call stays valid
        // and simply moves to the newly located unit and schedule.
        if (!harm) {
            harm = std::make_unique<TdtmHarmonogramy>(context());
            harm->Create();
        }
        EXPECT_TRUE(harm->qryJB.Locate(QStringLiteral("ID_JB"), unit));
        // The filter is set after the unit and before the schedule is looked up. Under 0 both a
        // dated schedule and one for a resolution can be located, which the header test relies on.
        harm->SetHarmKindFilter(0);
        EXPECT_TRUE(harm->qryHarm.Locate(QStringLiteral("ID_HARMONOGRAMY"), scheduleId));
        return *harm;
    }
    int scheduleOfVersion(int version)
    {
        // The fixture's schedule() returns a version id, while the module's list is keyed by
        // schedule id; this leads from one to the other.
        return value(QStringLiteral("SELECT ID_HARMONOGRAMY FROM PB_HARM_WERSJE WHERE ID_HARM_WERSJE = :V"), {{QStringLiteral("V"), version}}).toInt();
    }
    // A list file of one entry with the given tables fragment.
    THarmDrukEnv envWithEntry(const QString& tables)
    {
        THarmDrukEnv env = printEnv();
        QFile f(env.FrmPath + QStringLiteral("frm_Harm.ini"));
        // Truncating replaces whatever list stood there, so Frf0 is the only entry the print can
        // load.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The fragment is written as it is, semicolons and comment marks included, and the text
        // goes out as UTF-8 because of the description "Próba". The file is closed when f leaves
        // scope, before a caller reads the list.
        f.write(QStringLiteral("[FJ]\nFrf0=Harm_Klas.fr3\nFrf_o0=Próba\nFrf_sql_col0=pl.DZIAL, pl.ROZDZIAL, pl.PAR,\nFrf_sql_tbl0=%1\n"
                               "Frf_sql_grp0=pl.DZIAL, pl.ROZDZIAL, pl.PAR\nFrf_sql_ord0=pl.DZIAL\n")
                    .arg(tables)
                    .toUtf8());
        return env;
    }
    // The two-unit fixture of the golden prints: schedules of resolution 5/2010 at the level
    // section, chapter, paragraph; the first unit's version id.
    int twoUnits()
    {
        levels(QStringLiteral(";DZIAL;ROZDZIAL;PAR;PAR4"));
        const int a = schedule(seeded.unitAll, QDate(2010, 2, 1), adopted);
        const int b = schedule(second, QDate(2010, 2, 1), adopted);
        // The two 600/60016/430 rows add up to 1300 in M1 (1200.5 + 99.5) and also in M12 (300 +
        // 1000). The first unit alone has 1280.5 (1200.5 + 80) and 300 over its two rows of
        // paragraph 430.
        position(a, QStringLiteral("600"), 1200.5, QStringLiteral("60016"), QStringLiteral("430"), 300);
        position(a, QStringLiteral("700"), 80, QStringLiteral("70005"), QStringLiteral("430"));
        position(b, QStringLiteral("600"), 99.5, QStringLiteral("60016"), QStringLiteral("430"), 1000);
        // A section and an amount that the first unit does not have, so 5 000,00 in a printed text
        // tells whether the second unit's rows were taken.
        position(b, QStringLiteral("801"), 5000, QStringLiteral("80101"), QStringLiteral("421"));
        return a;
    }
    // Prints the prepared report into the build folder and gives its text.
    QString printed(THarmonogramyDruk& p, const QString& name)
    {
        report::Report r;
        // A refused Prepare puts its reason in a dialog; joining those texts to the failure shows
        // why nothing was printed.
        EXPECT_TRUE(p.Prepare(r)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        const QString pdf = buildDir() + QLatin1Char('/') + name;
        r.ExportPdf(pdf);
        return PdfText(pdf);
    }
};

TEST_F(HarmonogramyDrukDb, GroupPathsHoldEachGroupAndItsAncestorsOfTheSameKind)
{
    const int p = groupOf(seed(), QStringLiteral("P"), 1, 0);
    const int g = groupOf(seed(), QStringLiteral("G"), 1, p);
    // R is of kind 0 and H below it of kind 1. The walk up from H therefore ends at H itself, and
    // no path "R,H" is expected.
    const int other = groupOf(seed(), QStringLiteral("R"), 0, 0);
    const int h = groupOf(seed(), QStringLiteral("H"), 1, other);
    const int empty = groupOf(seed(), QStringLiteral("E"), 1, p);  // no paragraphs of its own
    AddGroupParagraph(seed(), g, QStringLiteral("430"));
    AddGroupParagraph(seed(), h, QStringLiteral("421"));
    start();
    // Taken before the first fill, so the comparison at the end covers filling twice and dropping.
    const QString before = objectCounts();
    ASSERT_TRUE(CreateParGroupPathTable(dm->DB));
    QStringList expected = {pair(g, g), pair(p, g), pair(h, h)};
    // std::sort orders as text while pathsOf orders by number ("10" against "9"), so both lists
    // are sorted the same way before they are compared.
    std::sort(expected.begin(), expected.end());
    QStringList got = pathsOf(dm->DB);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(got.join(QLatin1Char(' ')).contains(QStringLiteral(",%1").arg(empty)));
    // A second fill does not add the paths again.
    ASSERT_TRUE(CreateParGroupPathTable(dm->DB));
    EXPECT_EQ(pathsOf(dm->DB).size(), 3);
    DropParGroupPathTable(dm->DB);
    // Dropping clears this attachment's rows while the table itself stays, which is why it can
    // still be queried here.
    EXPECT_TRUE(pathsOf(dm->DB).isEmpty());
    EXPECT_EQ(objectCounts(), before);
}

TEST_F(HarmonogramyDrukDb, ACycleOfParentsIsReportedAndLeavesNoRows)
{
    const int a = groupOf(seed(), QStringLiteral("A"), 1, 0);
    const int b = groupOf(seed(), QStringLiteral("B"), 1, a);
    // A group needs its parent's id when it is added, so the loop A to B to A can only be closed
    // by an update once both exist.
    seed().execute(QStringLiteral("UPDATE PB_S_GRUPY_PAR_X SET PARENT = :B WHERE ID_GRPAR = :A"), {{QStringLiteral("A"), a}, {QStringLiteral("B"), b}});
    seed().commit();
    // A group without paragraphs yields no path, as E in the test above shows, so B needs one for
    // the walk to start and run into the cycle.
    AddGroupParagraph(seed(), b, QStringLiteral("430"));
    start();
    EXPECT_FALSE(CreateParGroupPathTable(dm->DB));
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts().first().startsWith(kGroupPathFailed));
    // The failed fill must not leave part of the paths behind, or a later query would sum over an
    // incomplete tree.
    EXPECT_TRUE(pathsOf(dm->DB).isEmpty());
    // The print does not open on such paths.
    EXPECT_EQ(PrintHarmonogramyO(*std::make_unique<TdtmHarmonogramyO>(context()), printEnv()), 0);
}

TEST_F(HarmonogramyDrukDb, TwoAttachmentsFillTheirOwnRowsAndReadOnlyThose)
{
    const int p = groupOf(seed(), QStringLiteral("P"), 1, 0);
    const int g = groupOf(seed(), QStringLiteral("G"), 1, p);
    AddGroupParagraph(seed(), g, QStringLiteral("430"));
    start();
    ASSERT_TRUE(CreateParGroupPathTable(dm->DB));
    // Another workstation prints after a new group came in.
    const int h = groupOf(seed(), QStringLiteral("H"), 1, 0);
    AddGroupParagraph(seed(), h, QStringLiteral("421"));
    // A second connection to the same database stands for the other workstation. It fills its rows
    // after H came in, so it has H's path on top of the two under G.
    auto other = db.connect();
    ASSERT_TRUE(CreateParGroupPathTable(*other));
    // Still "G,G" and "P,G" only: the first attachment keeps the state of its own fill and sees
    // neither H nor the rows of the other one.
    EXPECT_EQ(pathsOf(dm->DB).size(), 2);
    EXPECT_EQ(pathsOf(*other).size(), 3);
    EXPECT_TRUE(pathsOf(*other).contains(pair(h, h)));
    // One print's end leaves the other's rows alone.
    DropParGroupPathTable(dm->DB);
    EXPECT_TRUE(pathsOf(dm->DB).isEmpty());
    EXPECT_EQ(pathsOf(*other).size(), 3);
    other->close();
}

TEST_F(HarmonogramyDrukDb, TheUnitHeaderNamesTheDateOrTheResolution)
{
    levels(QStringLiteral(";DZIAL"));
    // Without a resolution the header names the schedule's date; the next schedule is given the
    // adopted one and must name its number instead.
    const int dated = schedule(seeded.unitAll, QDate(2010, 3, 15));
    const int forResolution = schedule(seeded.unitAll, QDate(2010, 2, 1), adopted);
    start();
    userId = fullRights;
    THarmonogramyDruk p(printEnv());
    p.LoadReportList();
    struct Case {
        int version;
        QString header;
    };
    TdtmHarmonogramy& u = unitOn(seeded.unitAll, scheduleOfVersion(dated));
    // Read while the dated schedule is still the current row. The header is expected to write the
    // date exactly as the field displays it.
    const QString shownDate = u.qryHarm.FieldByName("DATA_H").DisplayText();
    for (const Case& c : {Case{dated, QStringLiteral("na dzień ") + shownDate}, Case{forResolution, QStringLiteral("do uchwały 5/2010")}}) {
        // Moves the same module on, so u already stands on this case's schedule when it is
        // attached again to the one print object.
        unitOn(seeded.unitAll, scheduleOfVersion(c.version));
        p.AttachData(u);
        report::Report r;
        ASSERT_TRUE(p.PrepareHead(r));
        EXPECT_EQ(p.FrxDBHead.FieldByName("HEADER").AsString(), c.header);
        EXPECT_EQ(p.FrxDBHead.FieldByName("HARM_J_O").AsString(), QStringLiteral("Harmonogram jednostki Urząd Gminy"));
    }
    // An empty date text would let the first case pass with nothing after "na dzień", so it is
    // ruled out.
    EXPECT_FALSE(shownDate.isEmpty());
}

TEST_F(HarmonogramyDrukDb, WithoutInterfaceOrApprovedVersionsNothingIsAsked)
{
    levels(QStringLiteral(";DZIAL"));
    TdtmHarmonogramyO& o = openOrgan();
    // Mode 1 lists the schedules of a resolution. None was added, so the organ has no approved
    // version to print.
    o.SetHarmMode(1);
    THarmonogramyDruk p(printEnv());
    p.LoadReportList();
    report::Report r;
    // No unit or organ data is attached yet; the answer is the same message as for an organ
    // without versions.
    EXPECT_FALSE(p.Prepare(r));
    EXPECT_EQ(dialogs.texts(), QStringList{kBrakDanychHarm});
    dialogs.clear();
    p.AttachOrganData(o);
    EXPECT_FALSE(p.Prepare(r));
    EXPECT_EQ(dialogs.texts(), QStringList{kBrakDanychHarm});
    // The refusal comes before the positions are queried, so their dataset was never opened.
    EXPECT_FALSE(p.FrxDBHarmPos.Active());
}

TEST_F(HarmonogramyDrukDb, AnEntryThatIsNotOneSelectIsRefusedNamingTheFileAndTheEntry)
{
    const int a = twoUnits();
    start();
    // A selectable procedure that deletes rows when it is read: joined into a query that begins
    // with select, it would still empty the positions.
    seed().execute(QStringLiteral("CREATE PROCEDURE HARM_WIPE RETURNS (X INTEGER) AS BEGIN DELETE FROM PB_HARM_POS; X = 1; SUSPEND; END"));
    seed().commit();
    userId = fullRights;
    TdtmHarmonogramy& u = unitOn(seeded.unitAll, scheduleOfVersion(a));
    // The baseline for the last check: after all four refusals the table must hold as many
    // positions as before.
    const int rows = count(QStringLiteral("PB_HARM_POS"));
    // The fragments try a second statement after a semicolon, the same with a trailing comment
    // mark that would swallow the lines below, a joined procedure with side effects, and a
    // condition that is true for every version.
    const char* const refused[] = {
        "PB_HARM_POS pl; delete from PB_HARM_POS",
        "PB_HARM_POS pl where 1=1; update PB_HARM_POS set M1 = 0 --",
        "PB_HARM_POS pl cross join HARM_WIPE w",
        "PB_HARM_POS pl where pl.ID_HARM_WERSJE = :ID_HARM_WERSJE or 1=1 --",
    };
    for (const char* tables : refused) {
        SCOPED_TRACE(tables);
        THarmonogramyDruk p(envWithEntry(QLatin1String(tables)));
        p.LoadReportList();
        p.AttachData(u);
        p.FlowIndex = 1;
        // Clearing per fragment lets the next check demand exactly one message for this refusal.
        dialogs.clear();
        report::Report r;
        EXPECT_FALSE(p.Prepare(r));
        ASSERT_EQ(dialogs.texts().size(), 1);
        EXPECT_TRUE(dialogs.texts().first().contains(QStringLiteral("frm_Harm.ini"))) << dialogs.texts().first().toStdString();
        EXPECT_TRUE(dialogs.texts().first().contains(QStringLiteral("Frf0"))) << dialogs.texts().first().toStdString();
        EXPECT_FALSE(p.FrxDBHarmPos.Active());
    }
    EXPECT_EQ(count(QStringLiteral("PB_HARM_POS")), rows);
}

TEST_F(HarmonogramyDrukDb, TheParagraphGroupEntrySumsEachGroupWithItsSubGroups)
{
    const int p = groupOf(seed(), QStringLiteral("P"), 1, 0);
    const int g = groupOf(seed(), QStringLiteral("G"), 1, p);
    AddGroupParagraph(seed(), g, QStringLiteral("430"));
    const int a = twoUnits();
    start();
    userId = fullRights;
    TdtmHarmonogramy& u = unitOn(seeded.unitAll, scheduleOfVersion(a));
    // The entry joins TEMP_PAR_IN_GRP, so the paths must be filled on dm->DB before the positions
    // are opened; otherwise the join finds no rows.
    ASSERT_TRUE(CreateParGroupPathTable(dm->DB));
    THarmonogramyDruk d(printEnv());
    d.LoadReportList();
    d.AttachData(u);
    d.FlowIndex = 1;
    // Entries count from 0, so this is the second one of the list, the one by paragraph groups.
    d.Current = 1;
    ASSERT_TRUE(d.PreparePositions()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    // G sums the unit's two rows of paragraph 430: 1200.5 + 80 = 1280.5 in M1 and 300 in M12. P
    // has no paragraph of its own and gets the same sums through the path "P,G". The second unit's
    // 99.5 and 1000 stay out.
    EXPECT_EQ(rowsOf(d.FrxDBHarmPos, {QStringLiteral("KOD_GRPAR"), QStringLiteral("M1"), QStringLiteral("M12")}),
              QStringList({"G|1280.5|300", "P|1280.5|300"}));
    DropParGroupPathTable(dm->DB);
}

TEST_F(HarmonogramyDrukDb, UnitAndOrganPrintsOfTwoUnits)
{
    const int a = twoUnits();
    start();
    userId = fullRights;
    TdtmHarmonogramy& u = unitOn(seeded.unitAll, scheduleOfVersion(a));
    // Locating the schedule must also put the version query on the version the fixture made, since
    // the positions are printed for that version.
    ASSERT_EQ(u.qryHarmVer.FieldByName("ID_HARM_WERSJE").AsInteger(), a);
    THarmonogramyDruk unitPrint(printEnv());
    unitPrint.LoadReportList();
    unitPrint.AttachData(u);
    unitPrint.FlowIndex = 1;
    // Number form 2 with text form 2 gives "Strona: [Page]/[TotalPages]", hence "Strona: 1/1" on a
    // report of one page.
    unitPrint.FooterPostac = 2;
    unitPrint.FooterTekst = 2;
    unitPrint.Nag[0] = QStringLiteral("Załącznik nr 1");
    const QString unitText = printed(unitPrint, QStringLiteral("harm2_unit.pdf"));
    EXPECT_TRUE(unitText.contains(QStringLiteral("Harmonogram jednostki Urząd Gminy do uchwały 5/2010"))) << unitText.toStdString();
    EXPECT_TRUE(unitText.contains(QStringLiteral("WYDATKI")));
    EXPECT_TRUE(unitText.contains(QStringLiteral("Strona: 1/1")));
    EXPECT_FALSE(unitText.contains(QStringLiteral("5 000,00")));  // the other unit's line
    ExpectGoldenText(sourceDir() + QStringLiteral("/tests/execution/schedules2/golden/harm2_unit.txt"), unitText);

    TdtmHarmonogramyO o(context());
    o.Create();
    // Chooses the schedules of a resolution, so both units' approved versions are listed and
    // summed and the header names 5/2010.
    o.SetHarmMode(1);
    THarmonogramyDruk organPrint(printEnv());
    organPrint.LoadReportList();
    organPrint.AttachOrganData(o);
    organPrint.FlowIndex = 1;
    organPrint.FooterPostac = 1;
    organPrint.FooterTekst = 1;
    organPrint.FooterAlign = 1;
    const QString organText = printed(organPrint, QStringLiteral("harm2_organ.pdf"));
    EXPECT_TRUE(organText.contains(QStringLiteral("Harmonogram organu do uchwały 5/2010"))) << organText.toStdString();
    EXPECT_TRUE(organText.contains(QStringLiteral("1 300,00")));  // 600 60016 430 of both units in January
    EXPECT_TRUE(organText.contains(QStringLiteral("5 000,00")));
    // Spaces are removed from a copy because the gaps in text read back from a PDF may vary;
    // organText itself stays whole for the golden comparison.
    EXPECT_TRUE(QString(organText).remove(QLatin1Char(' ')).contains(QStringLiteral("\n-1-")));  // "- [Page] -"
    ExpectGoldenText(sourceDir() + QStringLiteral("/tests/execution/schedules2/golden/harm2_organ.txt"), organText);
}
