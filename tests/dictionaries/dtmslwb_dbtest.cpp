/*
 * Runs the dictionaries data module against a real database with no window of its own: datasets
 * are opened, edited, posted and deleted directly, and the results are read back from the tables.
 * Tests that need more than the standard rows insert and commit them through seed() before
 * start(), so the module finds them when it opens its data. Edits and posts pass through
 * ui::runDataAction, which turns a refusal into false and leaves its text in the recorded dialogs.
 * What counts as saved is judged by committed(), not by what the dataset still shows.
 */
#include "dictionaries/SlwBFixture.h"

#include "core/SqlRoutines.h"
#include "dictionaries/EditProtocol.h"
#include "platform/ui/DataGrid.h"

using namespace tarvo;
using namespace tarvo::test;
using dictionaries::AcquireDtmSlwB;
using dictionaries::dtmSlwB;
using dictionaries::ReleaseDtmSlwB;

namespace {

// False means the row could not be taken for editing; the reason is then found in dialogs, so
// callers clear that list first when they check the exact text.
bool edit(data::DataSet& ds) { return ui::runDataAction([&] { ds.Edit(); }); }
bool post(data::DataSet& ds) { return ui::runDataAction([&] { ds.Post(); }); }

}  // namespace

class SlwBModuleTest : public SlwBFixture {};

TEST_F(SlwBModuleTest, AcquiredTwiceAndReleasedOnceTheModuleAndItsDataStay)
{
    start();
    ASSERT_TRUE(AcquireDtmSlwB());
    dictionaries::TdtmSlwB* first = dtmSlwB();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->qryLataB.RecordCount(), 3);
    EXPECT_EQ(first->memTypyJ.RecordCount(), 2);
    // The second hold hands out the same instance and only raises the count to 2, so the first
    // release below leaves one holder, and the datasets must stay open for it.
    ASSERT_TRUE(AcquireDtmSlwB());
    EXPECT_EQ(dtmSlwB(), first);
    EXPECT_EQ(dictionaries::DtmSlwBUseCount(), 2);

    ASSERT_TRUE(ReleaseDtmSlwB());
    ASSERT_EQ(dtmSlwB(), first);
    EXPECT_TRUE(first->qryLataB.Active());
    EXPECT_EQ(first->qryLataB.RecordCount(), 3);

    // The last holder lets go: the count falls from 1 to 0 and the pointer is cleared, so a later
    // acquire has to build the module anew.
    ASSERT_TRUE(ReleaseDtmSlwB());
    EXPECT_EQ(dtmSlwB(), nullptr);
    EXPECT_EQ(dictionaries::DtmSlwBUseCount(), 0);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(SlwBModuleTest, ACreationThatFailsShowsTheErrorAndHoldsNothing)
{
    start();
    // An empty context gives the module nothing to work on, so creation fails. The failed acquire
    // must leave no half-made instance behind the pointer.
    dictionaries::SetDtmSlwBContext({});
    EXPECT_FALSE(AcquireDtmSlwB());
    EXPECT_EQ(dtmSlwB(), nullptr);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Niepowodzenie przy otwieraniu tabel bazy danych. [dtmSlwB]")});
    EXPECT_TRUE(ReleaseDtmSlwB());  // a release after a failed hold frees nothing
}

// Every statement of the module is valid on the upgraded schema.
TEST_F(SlwBModuleTest, EveryDatasetOpens)
{
    start();
    auto& m = module();
    m.OpenQryZadania();
    // The lists of one task or group open for the one the window has chosen (none here).
    for (data::QueryDataSet* q : {&m.qryZADANIA_POD, &m.qryPB_GRZ}) q->SetParam(QStringLiteral("ID_ZADANIA"), 0);
    m.qryPB_GRUPY_PAR.SetParam(QStringLiteral("ID_GRPAR"), 0);
    for (data::QueryDataSet* q :
         {&m.qryJB, &m.tblJB, &m.qryJO, &m.qryS_JSTWyk, &m.qryParams, &m.qryPB_ZADANIA_K, &m.qryPB_ZADANIA_Kr, &m.qryPB_ZADANIA_LUK,
          &m.qryZ0, &m.qryZADANIA_PARENT, &m.qryZADANIA_POD, &m.qryPB_PROGRAMY_WPI, &m.qryPB_S_GRUPYZ, &m.qryPB_GRZ, &m.qryPB_SL_GRZ,
          &m.qryPB_S_GRUPY_PAR, &m.qryPB_GRUPY_PAR, &m.qryPar, &m.qryUPB_S_GRUPY_PAR, &m.qryPB_SL_PARAGRAFY, &m.qryPB_GRUPY_P}) {
        // The name is streamed into the failure and the checks are EXPECTs, so one broken
        // statement is reported by its dataset and the others are still tried.
        EXPECT_NO_THROW(q->Open()) << q->Name.toStdString();
        EXPECT_TRUE(q->Active()) << q->Name.toStdString();
    }
    EXPECT_EQ(m.tblS_GrupyZ.RecordCount(), 3);  // the statutory groups
    // The exact count pins the column list of this query: a column added to it fails here and has
    // to be weighed first.
    EXPECT_EQ(m.qryParams.FieldCount(), 9);      // never the mail password
    EXPECT_FALSE(m.qryParams.CanModify());
}

// Two workstations start to edit one budget year, one task group, or membership rows of one task:
// the second is refused at once and stays in browse until the first lets the rows go by
// cancelling or by saving. A task's memberships are locked together.
TEST_F(SlwBModuleTest, TheSecondWorkstationCannotEditRowsTheFirstEdits)
{
    const int task = AddTask(seed(), {seeded.unitAll, QStringLiteral("Z1")});
    // One task joins two groups, so each workstation can stand on a different membership row of
    // the same task.
    for (int group : {seeded.group10, seeded.group100})
        seed().execute(QStringLiteral("INSERT INTO PB_GRUPY_Z (ID_ZADANIA, ID_GRZ) VALUES (:Z, :G)"),
                       {{QStringLiteral("Z"), task}, {QStringLiteral("G"), group}});
    seed().commit();
    start();
    auto& first = module();
    auto dm2 = connect();
    ASSERT_TRUE(dm2);
    core::TRights rights2(dm2->DB);
    // Built directly instead of through AcquireDtmSlwB, which would hand back the first module.
    // With its own connection and rights it stands for another workstation.
    dictionaries::TdtmSlwB second(*dm2, &rights2);
    second.Create();
    for (dictionaries::TdtmSlwB* m : {&first, &second}) m->qryPB_S_GRUPYZ.Open();

    struct Case {
        const char* what;
        // A pointer to member lets one case pick the same dataset out of both modules.
        data::QueryDataSet dictionaries::TdtmSlwB::*dataSet;
        std::function<void(dictionaries::TdtmSlwB&)> toFirst, toSecond;
    };
    auto year = [](dictionaries::TdtmSlwB& m) { ASSERT_TRUE(m.qryLataB.Locate(QStringLiteral("ROKB"), QStringLiteral("2010"))); };
    auto group = [&](int id) {
        // The id is captured by value because the returned function is called long after group()
        // has ended.
        return [id](dictionaries::TdtmSlwB& m) { ASSERT_TRUE(m.qryPB_S_GRUPYZ.Locate(QStringLiteral("ID_GRZ"), id)); };
    };
    // In the first two cases both sides want the same row. In the third they stand in groups 10
    // and 100, so the refusal can only come from locking the task's memberships together.
    const Case cases[] = {
        {"year", &dictionaries::TdtmSlwB::qryLataB, year, year},
        {"task group", &dictionaries::TdtmSlwB::qryPB_S_GRUPYZ, group(seeded.group10), group(seeded.group10)},
        {"memberships of one task", &dictionaries::TdtmSlwB::qryPB_GRUPYZ, group(seeded.group10), group(seeded.group100)},
    };
    for (const Case& c : cases) {
        for (bool byCancel : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (byCancel ? " cancel" : " post"));
            data::QueryDataSet& mine = first.*c.dataSet;
            data::QueryDataSet& theirs = second.*c.dataSet;
            c.toFirst(first);
            c.toSecond(second);
            // With no row there would be nothing to lock, and the refusal checked below would
            // prove nothing.
            ASSERT_FALSE(theirs.IsEmpty());
            ASSERT_TRUE(edit(mine)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
            dialogs.clear();
            EXPECT_FALSE(edit(theirs));
            EXPECT_EQ(theirs.State(), data::DataSetState::Browse);
            EXPECT_EQ(dialogs.texts(), QStringList{core::kLockMessage});

            // Both ways out must free the rows. The post carries no changed field, so even an
            // unchanged row has to give up its lock.
            if (byCancel) mine.Cancel();
            else EXPECT_TRUE(post(mine)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
            dialogs.clear();
            c.toSecond(second);
            EXPECT_TRUE(edit(theirs)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
            // Ends the second edit so that the next round starts with no lock held by either side.
            theirs.Cancel();
        }
    }
    // Pairs the explicit Create() above, while the connection and the rights it was given still
    // exist.
    second.Destroy();
}

// Investment programmes: listed in the years their period covers; both dates are needed.
TEST_F(SlwBModuleTest, ProgrammesOfTheYearAndTheirDates)
{
    struct Programme {
        const char* kod;
        QDate od, d;
    };
    // Traced for 2010: P1 ended on 2009-12-31 and P3 begins on 2011-01-01, so both are left out.
    // P2 begins on 2010-06-01 and is listed, as part of the year is enough.
    const Programme programmes[] = {{"P1", QDate(2008, 1, 1), QDate(2009, 12, 31)},
                                    {"P2", QDate(2010, 6, 1), QDate(2012, 12, 31)},
                                    {"P3", QDate(2011, 1, 1), QDate(2011, 12, 31)}};
    for (const Programme& p : programmes)
        seed().execute(QStringLiteral("INSERT INTO PB_S_PROGRAMY_WPI (ID_PROG, KOD, NAZWA, DATA_OD, DATA_DO) VALUES (0, :K, :K, :OD, :DO)"),
                       {{QStringLiteral("K"), QLatin1String(p.kod)}, {QStringLiteral("OD"), p.od}, {QStringLiteral("DO"), p.d}});
    seed().commit();
    start();
    auto& wpi = module().qryPB_PROGRAMY_WPI;
    wpi.Open();
    QStringList listed;
    for (int i = 0; i < wpi.RecordCount(); ++i) listed << wpi.ValueAt(i, wpi.FieldByName(QStringLiteral("KOD")).Index()).toString();
    EXPECT_EQ(listed, QStringList{QStringLiteral("P2")});

    wpi.Append();
    wpi.FieldByName(QStringLiteral("KOD")).SetValue(QStringLiteral("P4"));
    wpi.FieldByName(QStringLiteral("DATA_OD")).SetValue(QDate(2010, 1, 1));
    EXPECT_FALSE(post(wpi));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Należy uzupełnić pola z datami rozpoczęcia i zakończenia programu WPI.")});
    // The refused row stays in Insert with its values, so filling in DATA_DO and posting again
    // saves the same row.
    EXPECT_EQ(wpi.State(), data::DataSetState::Insert);
    wpi.FieldByName(QStringLiteral("DATA_DO")).SetValue(QDate(2010, 12, 31));
    EXPECT_TRUE(post(wpi)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_S_PROGRAMY_WPI WHERE KOD = 'P4'")).toInt(), 1);
}

// Codes reach the database as values: quotes are stored as typed and still found as duplicates.
TEST_F(SlwBModuleTest, CodesWithQuotesAreStoredVerbatimAndCaughtAsDuplicates)
{
    start();
    auto& m = module();
    m.qryJB.SetFiltered(false);
    m.qryJB.Open();
    // Pasted into SQL text between quotes, the second code would read 'x', NAZWA='y' and set
    // another column. The count of units named y at the end of the test shows that it did not.
    for (const QString& kod : {QStringLiteral("A'B"), QStringLiteral("x', NAZWA='y")}) {
        SCOPED_TRACE(kod.toStdString());
        dialogs.clear();
        m.qryJB.Append();
        m.qryJB.FieldByName(QStringLiteral("KOD_JB")).SetValue(kod);
        m.qryJB.FieldByName(QStringLiteral("TYP_JB")).SetValue(QStringLiteral("JB"));
        m.qryJB.FieldByName(QStringLiteral("NAZWA")).SetValue(QStringLiteral("Nowa"));
        ASSERT_TRUE(post(m.qryJB)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(committed(QStringLiteral("SELECT NAZWA FROM PB_S_JB WHERE KOD_JB = :K"), {{QStringLiteral("K"), kod}}).toString(),
                  QStringLiteral("Nowa"));

        // The same code a second time: the check for duplicates must also pass it as a value, or
        // the quote would break the check's own statement.
        m.qryJB.Append();
        m.qryJB.FieldByName(QStringLiteral("KOD_JB")).SetValue(kod);
        m.qryJB.FieldByName(QStringLiteral("TYP_JB")).SetValue(QStringLiteral("JB"));
        EXPECT_FALSE(post(m.qryJB));
        EXPECT_EQ(dialogs.texts(), QStringList{dictionaries::kKodNotUnique});
        EXPECT_EQ(m.qryJB.State(), data::DataSetState::Insert);
        // Drops the refused row, so the next round's Append starts from a dataset in browse.
        m.qryJB.Cancel();
    }
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_S_JB WHERE NAZWA = 'y'")).toInt(), 0);
}

TEST_F(SlwBModuleTest, ADuplicateYearShowsOneMessageAndStaysInInsert)
{
    start();
    auto& m = module();
    m.qryLataB.Append();
    m.qryLataB.FieldByName(QStringLiteral("ROKB")).SetValue(QStringLiteral("2010"));
    EXPECT_FALSE(post(m.qryLataB));
    EXPECT_EQ(dialogs.texts(), QStringList{core::kUniqueMessage});
    EXPECT_EQ(m.qryLataB.State(), data::DataSetState::Insert);
    // The year is corrected in the row still being inserted, with no second Append. 2012 is not
    // among the years present, so it is accepted.
    m.qryLataB.FieldByName(QStringLiteral("ROKB")).SetValue(QStringLiteral("2012"));
    EXPECT_TRUE(post(m.qryLataB));
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_LATA WHERE ROKB = '2012'")).toInt(), 1);
}

// A count that cannot be made is no count of zero: the delete is refused with the database's text.
TEST_F(SlwBModuleTest, AFailingCountRefusesTheDelete)
{
    // Deleting a unit asks this table whether the unit is in use. With the table gone that count
    // fails, while the unit itself could still be deleted.
    seed().execute(QStringLiteral("DROP TABLE PB_WNIOSKI_WPI"));
    seed().commit();
    start();
    auto& m = module();
    // Unfiltered, so that Locate reaches the unit whatever filter the dataset carries.
    m.qryJB.SetFiltered(false);
    m.qryJB.Open();
    ASSERT_TRUE(m.qryJB.Locate(QStringLiteral("ID_JB"), seeded.unitNoDates));
    EXPECT_FALSE(ui::runDataAction([&] { m.qryJB.Delete(); }));
    // Stops the test here if no dialog came, as the next lines index the first one.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, ui::DialogKind::Error);
    EXPECT_TRUE(dialogs.shown()[0].text.contains(QStringLiteral("PB_WNIOSKI_WPI"))) << dialogs.shown()[0].text.toStdString();
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_S_JB WHERE ID_JB = :ID"), {{QStringLiteral("ID"), seeded.unitNoDates}}).toInt(), 1);
}

// The module's routines give the failure, never success; a taken code is told apart from a
// failed count.
TEST_F(SlwBModuleTest, QueryValueAndExecSqlReportFailures)
{
    start();
    auto& m = module();
    EXPECT_EQ(m.QueryValue(QStringLiteral("SELECT COUNT(*) AS wartosc FROM NO_SUCH_TABLE")).status, db::SqlResult::Status::Error);
    EXPECT_EQ(m.ExecSql(QStringLiteral("UPDATE NO_SUCH_TABLE SET X = 1")).status, db::SqlResult::Status::Error);
    EXPECT_EQ(m.ExecSql(QStringLiteral("INSERT INTO PB_LATA (ROKB) VALUES ('2010')")).status, db::SqlResult::Status::UniqueViolation);
    // Three calls have failed, yet one text was shown: the missing table is reported by status
    // alone, the taken year by status and message.
    EXPECT_EQ(dialogs.texts(), QStringList{core::kUniqueMessage});
    // Still the three years from the start: the refused insert left no row, and the connection
    // goes on working after the failures.
    EXPECT_EQ(m.QueryValue(QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_LATA")).value.toInt(), 3);
}
