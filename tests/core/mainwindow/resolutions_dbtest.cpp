/*
 * Runs the main data module against a test database and checks its resolution lists: calculated
 * texts, filtering, adding, deleting, posting and moving between dates and years. Rows and INI
 * settings are prepared through the fixture first, and connect() then returns a module that has
 * already loaded them. Results are read from the module's datasets, where idsOf also fixes the row
 * order, or through seed(), a separate attachment that sees only what the module has committed.
 * Dialogs raised on the way are collected by the fixture and compared as texts.
 */
#include "support/MainModule.h"

#include "core/mainwindow/Resolutions.h"
#include "platform/data/DataError.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Field names are plain ASCII, so Latin-1 loses nothing here; expected texts with Polish letters
// go through fromUtf8 instead.
QString text(data::DataSet& ds, const char* field) { return ds.FieldByName(QString::fromLatin1(field)).AsString(); }
int idOf(data::DataSet& ds) { return ds.FieldByName(QStringLiteral("ID_UCHWALY")).AsInteger(); }

}  // namespace

using Resolutions = MainDbFixture;

// Covers the two calculated columns, s_STATUS and s_TYP, which are built from the status, the kind
// and the type number of a row.
TEST_F(Resolutions, CalculatedStatusAndTypeTexts)
{
    year(QStringLiteral("2011"));
    struct Case {
        int status;
        const char* typspr;
        int podtyp;
        const char* sStatus;
        const char* sTyp;
    };
    // A status without a text, such as 5, gives an empty s_STATUS. An unknown type falls back by
    // kind: 42 reads like type 0 for PB and like type 1 for KP.
    const Case cases[] = {
        {0, "PB", 0, "zamknnięty", "Plan - uchwała budżetowa"},
        {1, "KP", 1, "otwarty", "Korekta - autopoprawka"},
        {2, "PB", 8, "tymczasowy", "Plan - projekt"},
        {9, "KP", 3, "uchwalona", "Korekta - zarządzenie"},
        {5, "KP", 7, "", "Korekta - układ wykonawcz"},  // 26 characters cut to 25
        {1, "PB", 42, "otwarty", "Plan - uchwała budżetowa"},
        {1, "KP", 42, "otwarty", "Korekta - autopoprawka"},
    };
    // Rows are matched by id because the list has its own order, not that of the table above. The
    // values point into cases, which outlives the map.
    QHash<int, const Case*> byId;
    int day = 1;
    for (const Case& c : cases)
        byId[uchwala({QStringLiteral("2011"), c.status, QString::fromLatin1(c.typspr), c.podtyp, QDate(2011, 1, day++)})] = &c;

    auto dm = connect();
    ASSERT_TRUE(dm);
    // Without this count a row missing from the list would go unnoticed, as the loop below checks
    // only the rows it meets.
    ASSERT_EQ(dm->qryUchwaly.RecordCount(), int(std::size(cases)));
    for (dm->qryUchwaly.First(); !dm->qryUchwaly.Eof(); dm->qryUchwaly.Next()) {
        // value() gives a null pointer for an id that was not seeded, which the next line turns
        // into a failure.
        const Case* c = byId.value(idOf(dm->qryUchwaly));
        ASSERT_TRUE(c);
        EXPECT_EQ(text(dm->qryUchwaly, "s_STATUS"), QString::fromUtf8(c->sStatus)) << c->typspr << c->podtyp;
        EXPECT_EQ(text(dm->qryUchwaly, "s_TYP"), QString::fromUtf8(c->sTyp)) << c->typspr << c->podtyp;
    }
}

// The forecast list reads PB_UCHWALY_N and takes only the kinds PW and KW of the current year.
TEST_F(Resolutions, ForecastListUsesItsOwnKindsAndOnlyTheCurrentYear)
{
    year(QStringLiteral("2011"));
    year(QStringLiteral("2012"));
    // The forecast resolutions live in a table of their own from a later schema version on.
    if (seed().scalar(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PB_UCHWALY_N'")).isNull()) {
        seed().execute(QStringLiteral(
            "CREATE TABLE PB_UCHWALY_N (ID_UCHWALY INTEGER NOT NULL PRIMARY KEY, ROKB CHAR(4), STATUS INTEGER,"
            " TYPSPR CHAR(4), DATAROZP DATE, DATAZATW DATE, LASTMODIFY TIMESTAMP, UWAGI BLOB SUB_TYPE TEXT,"
            " PODSTAWAP BLOB SUB_TYPE TEXT, DATA_U DATE, NR_U CHAR(25), TRESC_U BLOB SUB_TYPE TEXT, ID_DECYD INTEGER,"
            " STARTOPER INTEGER, LASTOPERMOD INTEGER, ZATWOPER INTEGER, DATA_UOD DATE, PODTYP INTEGER,"
            " STATUS_H INTEGER NOT NULL, KOLEJ_U INTEGER NOT NULL, ID_PWYK INTEGER)"));
        // Firebird makes a new table usable only after the commit, so this has to come before the
        // inserts below.
        seed().commit();
    }
    // Of these four rows two belong in the 2012 list: the PB row has a kind of the other list and
    // the last row is of 2011.
    uchwala({QStringLiteral("2012"), 1, QStringLiteral("PW"), 0, QDate(2012, 1, 5)}, QStringLiteral("PB_UCHWALY_N"));
    uchwala({QStringLiteral("2012"), 9, QStringLiteral("KW"), 7, QDate(2012, 3, 5)}, QStringLiteral("PB_UCHWALY_N"));
    uchwala({QStringLiteral("2012"), 1, QStringLiteral("PB"), 0, QDate(2012, 2, 5)}, QStringLiteral("PB_UCHWALY_N"));
    uchwala({QStringLiteral("2011"), 1, QStringLiteral("PW"), 0, QDate(2011, 2, 5)}, QStringLiteral("PB_UCHWALY_N"));
    // The start year is read from this entry while connecting, so it is set before connect().
    setIni(QStringLiteral("Settings"), QStringLiteral("ROKB"), QStringLiteral("2012"));

    auto dm = connect();
    ASSERT_TRUE(dm);
    ASSERT_EQ(dm->qryUchwalyWPF.RecordCount(), 2);
    // The newest date comes first: the KW row of 5 March, then the PW row of 5 January.
    dm->qryUchwalyWPF.First();
    EXPECT_EQ(text(dm->qryUchwalyWPF, "s_TYP"), QStringLiteral("Korekta - układ wykonawcz"));
    dm->qryUchwalyWPF.Next();
    EXPECT_EQ(text(dm->qryUchwalyWPF, "s_TYP"), QStringLiteral("Plan - uchwała budżetowa"));
    ASSERT_TRUE(dm->SetYear(QStringLiteral("2011")));
    // Only the PW row of 2011 is left, so the year switch reloads the forecast list as well.
    EXPECT_EQ(dm->qryUchwalyWPF.RecordCount(), 1);
}

// Steps one filter through its settings on the same five rows; a row has to pass both the status
// set and a type box.
TEST_F(Resolutions, FilterHidesByStatusSetAndTypeBoxes)
{
    year(QStringLiteral("2011"));
    const int order = uchwala({QStringLiteral("2011"), 1, QStringLiteral("PB"), 3, QDate(2011, 3, 1)});
    const int closedOrder = uchwala({QStringLiteral("2011"), 0, QStringLiteral("PB"), 3, QDate(2011, 3, 2)});
    const int resolution = uchwala({QStringLiteral("2011"), 1, QStringLiteral("PB"), 0, QDate(2011, 2, 1)});
    const int request = uchwala({QStringLiteral("2011"), 1, QStringLiteral("PB"), 9, QDate(2011, 1, 1)});
    const int odd = uchwala({QStringLiteral("2011"), 20, QStringLiteral("PB"), 0, QDate(2011, 1, 2)});
    auto dm = connect();
    ASSERT_TRUE(dm);
    // The unfiltered list runs from the newest date to the oldest, from 2 March down to 1 January,
    // whatever the order of insertion.
    EXPECT_EQ(idsOf(dm->qryUchwaly), (QList<int>{closedOrder, order, resolution, odd, request}));

    // This is a reference to the module's own filter, so the assignments below change it in place,
    // and ApplyUchwalyFilter() follows each round of changes.
    auto& f = dm->UchwalyFilter();
    f.On = true;  // before any button: the status set is empty
    dm->ApplyUchwalyFilter();
    EXPECT_TRUE(dm->qryUchwaly.IsEmpty());

    // Only the open box is ticked and resolutions are switched off. closedOrder fails on status 0,
    // resolution on its type 0, request on type 9 and odd on status 20, which leaves order.
    f.StatusSet = core::StatusSetFromBoxes(false, true, false, false);
    f.Uchwaly = false;
    dm->ApplyUchwalyFilter();
    EXPECT_EQ(idsOf(dm->qryUchwaly), QList<int>{order});

    // With every box ticked two rows still stay hidden: odd, because no box covers status 20, and
    // request, because type 9 belongs to neither type box.
    f.StatusSet = core::StatusSetFromBoxes(true, true, true, true);
    f.Uchwaly = true;
    dm->ApplyUchwalyFilter();
    EXPECT_EQ(idsOf(dm->qryUchwaly), (QList<int>{closedOrder, order, resolution}));

    // Switching the filter off brings back all five rows, including those that no combination of
    // boxes shows.
    f.On = false;
    dm->ApplyUchwalyFilter();
    EXPECT_EQ(dm->qryUchwaly.RecordCount(), 5);
}

// EnsurePlanProjectResolution() must find an existing project in the table and not just among the
// visible rows, or each call under a filter would add another one.
TEST_F(Resolutions, PlanProjectCreatedOnceAndMadeCurrentAlsoWhenTheFilterHidesIt)
{
    year(QStringLiteral("2011"));
    // An adopted PB resolution of the same year does not count as the plan project, so the first
    // call still has to create one.
    const int adopted = uchwala({QStringLiteral("2011"), 9, QStringLiteral("PB"), 0, QDate(2011, 1, 20)});
    auto dm = connect();
    ASSERT_TRUE(dm);
    // Set before the call because the new row records this user in STARTOPER.
    dm->UserId = 7;
    dm->EnsurePlanProjectResolution();
    const int project = idOf(dm->qryUchwaly);
    EXPECT_NE(project, adopted);
    EXPECT_GT(project, 0);
    // The project is dated 15 November of the year before the budget year, so 2011 gives
    // 2010-11-15.
    EXPECT_EQ(dm->qryUchwaly.FieldByName(QStringLiteral("DATA_U")).AsDate(), QDate(2010, 11, 15));
    EXPECT_EQ(dm->qryUchwaly.FieldByName(QStringLiteral("DATA_UOD")).AsDate(), QDate(2010, 11, 15));
    EXPECT_EQ(dm->qryUchwaly.FieldByName(QStringLiteral("STARTOPER")).AsInteger(), 7);
    EXPECT_EQ(dm->qryUchwaly.FieldByName(QStringLiteral("KOLEJ_U")).AsInteger(), 100);

    // Only adopted rows pass the filter: the project is hidden, yet not made twice.
    auto& f = dm->UchwalyFilter();
    f.On = true;
    f.StatusSet = core::StatusSetFromBoxes(false, false, false, true);
    dm->ApplyUchwalyFilter();
    dm->EnsurePlanProjectResolution();
    dm->EnsurePlanProjectResolution();
    f.On = false;
    dm->ApplyUchwalyFilter();
    dm->EnsurePlanProjectResolution();
    // With the filter off the adopted row of January 2011 is the newer one and stands first, so
    // being on the project shows that the call moved there.
    EXPECT_EQ(idOf(dm->qryUchwaly), project);

    // Counts in the table itself, where the filter has no effect. Status 2 with type 8 marks the
    // plan project.
    const QVariant count = dm->DB.scalar(QStringLiteral(
        "SELECT COUNT(*) FROM PB_UCHWALY WHERE ROKB = '2011' AND TYPSPR = 'PB' AND STATUS = 2 AND PODTYP = 8"));
    EXPECT_EQ(count.toInt(), 1);
}

TEST_F(Resolutions, DeleteRefusedWhileAUnitPlanRefersToTheResolution)
{
    year(QStringLiteral("2011"));
    const int used = uchwala({QStringLiteral("2011"), 1, QStringLiteral("PB"), 0, QDate(2011, 2, 1)});
    const int unused = uchwala({QStringLiteral("2011"), 1, QStringLiteral("PB"), 0, QDate(2011, 1, 1)});
    // One unit plan row pointing at the resolution is enough to block its deletion. It is
    // committed so that the module's own connection can see it.
    seed().execute(QStringLiteral("INSERT INTO PB_BUDZET_J (IDSPRAW, ROK, STATUS, ID_UCHWALY) VALUES (1, '2011', 1, :U)"),
                   {{QStringLiteral("U"), used}});
    seed().commit();
    auto dm = connect();
    ASSERT_TRUE(dm);

    ASSERT_TRUE(dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), used));
    // The refusal leaves Delete() as an Abort exception, after the user has been told the reason
    // in a dialog.
    EXPECT_THROW(dm->qryUchwaly.Delete(), data::Abort);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Usuniecie uchwały nie jest mozliwe!\nIstnieją projekty do tej uchwały.")});
    EXPECT_EQ(idsOf(dm->qryUchwaly), (QList<int>{used, unused}));

    // The second resolution has no unit plan, so the same check lets it go and only the used one
    // remains.
    ASSERT_TRUE(dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), unused));
    dm->qryUchwaly.Delete();
    dm->DB.commit();
    EXPECT_EQ(idsOf(dm->qryUchwaly), QList<int>{used});
}

TEST_F(Resolutions, DeleteRefusedWhenTheCheckCannotRun)
{
    year(QStringLiteral("2011"));
    const int id = uchwala({QStringLiteral("2011"), 1, QStringLiteral("PB"), 0, QDate(2011, 2, 1)});
    auto dm = connect();
    ASSERT_TRUE(dm);
    // A lost connection makes the check fail: the answer is unknown, so the row must stay.
    dm->DB.close();
    // The failed check ends in the same Abort as a refusal, but the single dialog is of the Error
    // kind.
    EXPECT_THROW(dm->qryUchwaly.Delete(), data::Abort);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, ui::DialogKind::Error);
    EXPECT_EQ(idsOf(dm->qryUchwaly), QList<int>{id});
    // Asked through seed(), since the module's own connection is closed by now.
    EXPECT_EQ(seed().scalar(QStringLiteral("SELECT COUNT(*) FROM PB_UCHWALY WHERE ID_UCHWALY = :I"),
                            {{QStringLiteral("I"), id}}).toInt(), 1);
}

TEST_F(Resolutions, PostKeepsTheSameResolutionCurrentAndStampsIt)
{
    year(QStringLiteral("2011"));
    const int later = uchwala({QStringLiteral("2011"), 1, QStringLiteral("PB"), 0, QDate(2011, 5, 1)});
    const int earlier = uchwala({QStringLiteral("2011"), 1, QStringLiteral("PB"), 0, QDate(2011, 1, 1)});
    auto dm = connect();
    ASSERT_TRUE(dm);
    // The post writes this user number into LASTOPERMOD, so it is set before editing.
    dm->UserId = 3;
    ASSERT_TRUE(dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), earlier));
    dm->qryUchwaly.Edit();
    dm->qryUchwaly.FieldByName(QStringLiteral("DATA_U")).SetValue(QDate(2011, 9, 1));  // moves to the top
    dm->qryUchwaly.Post();
    // The new date, 1 September, is later than 1 May, so the edited row moves from second to first
    // place while the cursor stays on it.
    EXPECT_EQ(idsOf(dm->qryUchwaly), (QList<int>{earlier, later}));
    EXPECT_EQ(idOf(dm->qryUchwaly), earlier);
    EXPECT_EQ(dm->qryUchwaly.FieldByName(QStringLiteral("LASTOPERMOD")).AsInteger(), 3);
    EXPECT_FALSE(dm->qryUchwaly.FieldByName(QStringLiteral("LASTMODIFY")).IsNull());
    // Committed by the post: another attachment sees it.
    EXPECT_EQ(seed().scalar(QStringLiteral("SELECT DATA_U FROM PB_UCHWALY WHERE ID_UCHWALY = :I"),
                            {{QStringLiteral("I"), earlier}}).toDate(), QDate(2011, 9, 1));
}

// PositionAtDate() picks the latest resolution dated on or before the given day: 1 May 2011 lies
// between 10 March and 10 June and gives March. A day before them all gives the earliest.
TEST_F(Resolutions, PositionAtDate)
{
    year(QStringLiteral("2011"));
    const int jan = uchwala({QStringLiteral("2011"), 1, QStringLiteral("PB"), 0, QDate(2011, 1, 10)});
    const int mar = uchwala({QStringLiteral("2011"), 1, QStringLiteral("KP"), 2, QDate(2011, 3, 10)});
    const int jun = uchwala({QStringLiteral("2011"), 1, QStringLiteral("KP"), 2, QDate(2011, 6, 10)});
    auto dm = connect();
    ASSERT_TRUE(dm);
    int notified = 0;
    dm->OnUchwalyChanged = [&] { ++notified; };
    const struct {
        QDate date;
        int expected;
    } cases[] = {
        {QDate(2010, 12, 31), jan},  // before every resolution: the earliest
        {QDate(2011, 1, 10), jan},
        {QDate(2011, 5, 1), mar},
        {QDate(2011, 3, 10), mar},
        {QDate(2012, 1, 1), jun},
    };
    // The cases share one module, so each starts from the row where the previous one left the
    // cursor, and the moves go both ways.
    for (const auto& c : cases) {
        dm->PositionAtDate(c.date);
        EXPECT_EQ(idOf(dm->qryUchwaly), c.expected) << c.date.toString(Qt::ISODate).toStdString();
    }
    // Requires only that the callback ran at least once; the number of calls is left open.
    EXPECT_GT(notified, 0);
}

TEST_F(Resolutions, YearSwitchMakesTheLatestResolutionOfTheNewYearCurrent)
{
    year(QStringLiteral("2011"));
    year(QStringLiteral("2012"));
    uchwala({QStringLiteral("2011"), 1, QStringLiteral("PB"), 0, QDate(2011, 1, 10)});
    uchwala({QStringLiteral("2012"), 1, QStringLiteral("PB"), 0, QDate(2012, 1, 10)});
    const int latest2012 = uchwala({QStringLiteral("2012"), 1, QStringLiteral("KP"), 2, QDate(2012, 4, 10)});
    setIni(QStringLiteral("Settings"), QStringLiteral("ROKB"), QStringLiteral("2011"));
    auto dm = connect();
    ASSERT_TRUE(dm);
    EXPECT_EQ(dm->CurrentYear(), QStringLiteral("2011"));
    EXPECT_EQ(dm->qryUchwaly.RecordCount(), 1);

    ASSERT_TRUE(dm->SetYear(QStringLiteral("2012")));
    EXPECT_EQ(dm->CurrentYear(), QStringLiteral("2012"));
    // The list of years has to move along with the current year, not only the resolutions.
    EXPECT_EQ(dm->qryLata.FieldByName(QStringLiteral("ROKB")).AsString(), QStringLiteral("2012"));
    EXPECT_EQ(dm->qryUchwaly.RecordCount(), 2);
    // The list starts with the newest date, so the correction of 10 April comes before the plan of
    // 10 January.
    EXPECT_EQ(idOf(dm->qryUchwaly), latest2012);
    // A year that is not in the database is refused and the current year stays as it was.
    EXPECT_FALSE(dm->SetYear(QStringLiteral("1999")));
    EXPECT_EQ(dm->CurrentYear(), QStringLiteral("2012"));
}

TEST_F(Resolutions, StartYearFromTheIniFallsBackToTheLatest)
{
    year(QStringLiteral("2010"));
    year(QStringLiteral("2011"));
    const struct {
        const char* inIni;
        const char* current;
    } cases[] = {{"", "2011"}, {"2010", "2010"}, {"2030", "2011"}};
    // Each round connects a new module, because the entry is read at that point. 2010 exists and
    // is kept; 2030 does not, so the latest year, 2011, is taken.
    for (const auto& c : cases) {
        setIni(QStringLiteral("Settings"), QStringLiteral("ROKB"), QString::fromLatin1(c.inIni));
        auto dm = connect();
        ASSERT_TRUE(dm);
        EXPECT_EQ(dm->CurrentYear(), QString::fromLatin1(c.current)) << c.inIni;
        EXPECT_EQ(dm->qryLata.FieldByName(QStringLiteral("ROKB")).AsString(), QString::fromLatin1(c.current));
        // The year actually chosen is written back, so 2030 in the file is replaced by 2011.
        EXPECT_EQ(iniText(QStringLiteral("Settings"), QStringLiteral("ROKB")), QString::fromLatin1(c.current));
    }
}

// With no year to fall back to, connecting still succeeds, the list is empty and no year is
// written to the INI.
TEST_F(Resolutions, NoYearsLeavesTheCurrentYearEmpty)
{
    auto dm = connect();
    ASSERT_TRUE(dm);
    EXPECT_EQ(dm->CurrentYear(), QString());
    EXPECT_TRUE(dm->qryUchwaly.IsEmpty());
    EXPECT_EQ(iniText(QStringLiteral("Settings"), QStringLiteral("ROKB")), QString());
}
