/*
 * Checks the module's unit list against a real database: which units it shows, what a new unit
 * starts with, which posts and deletes it refuses, and how the full delete and the rule on unit
 * dates behave. Most tests seed and commit rows through seed(), call start(), act on the module's
 * datasets and read the outcome back with committed(), so they judge what reached the database as
 * well as what the list shows. Refusals are read from dialogs, which collects the messages and is
 * cleared between steps that count them. The last test calls no start() and works on the seed
 * connection alone.
 */
#include "dictionaries/SlwBFixture.h"

#include "platform/ui/DataGrid.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Gives false when the dataset refuses the post; the refusal's message is then found in dialogs.
// Tests that expect success print those texts if the post fails.
bool post(data::DataSet& ds) { return ui::runDataAction([&] { ds.Post(); }); }
bool remove(data::DataSet& ds) { return ui::runDataAction([&] { ds.Delete(); }); }

// Goes through SetValue, so the value is stored as given. The new-unit test enters its code with
// SetText instead, the way an operator types it.
void set(data::DataSet& ds, const char* field, const QVariant& v) { ds.FieldByName(QLatin1String(field)).SetValue(v); }

}  // namespace

class UnitsTest : public SlwBFixture {
protected:
    // The unit list of the module, open, with every unit shown.
    data::QueryDataSet& allUnits()
    {
        auto& m = module();
        // The filter keeps the list to units of the working year. With it on, unitDec05, which
        // ended on 30 December 2005, could not be located when the year is 2010.
        m.qryJB.SetFiltered(false);
        m.qryJB.Open();
        return m.qryJB;
    }
    // Returns the first value of any statement with one :ID parameter, not just a COUNT; one test
    // reads ID_PARENT with it. A NULL also comes back as 0.
    int count(const QString& sql, int id) { return committed(sql, {{QStringLiteral("ID"), id}}).toInt(); }
    int unitRows(int id) { return count(QStringLiteral("SELECT COUNT(*) FROM PB_S_JB WHERE ID_JB = :ID"), id); }
};

// A unit created in March 2005 and one liquidated on 30 December 2005 are units of 2005; the
// latter is none of 2006.
TEST_F(UnitsTest, TheListShowsUnitsThatExistOnSomeDayOfTheYear)
{
    AddYear(seed(), QStringLiteral("2005"));
    AddYear(seed(), QStringLiteral("2006"));
    start(QStringLiteral("2005"));
    auto& m = module();
    m.qryJB.Open();
    struct Case {
        const char* year;
        QList<int> listed;
    };
    // The ids are compared as a list, so their order counts too. unitDec05 ends on 30 December
    // 2005 and drops out for 2006, while unitNoDates stays in both years because empty dates are
    // open.
    const Case cases[] = {
        {"2005", {seeded.unitAll, seeded.unitMarch05, seeded.unitDec05, seeded.unitNoDates}},
        {"2006", {seeded.unitAll, seeded.unitMarch05, seeded.unitNoDates}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(dm->SetYear(QLatin1String(c.year)));
        // The list stays open while the year changes under it, so it is filtered again before it
        // is read.
        m.RefilterUnits();
        EXPECT_EQ(idsOf(m.qryJB, QStringLiteral("ID_JB")), c.listed) << c.year;
    }
}

TEST_F(UnitsTest, UserUnitsOnlyHidesUnitsWithoutRightAndKeepsReadableOnes)
{
    const int user = AddOperator(seed(), QStringLiteral("OLA"), rightsOf({"S_JB"}), rightsOf({"S_JB"}));
    // Started as operator 0 because the unit rights below are written through dm, which is used
    // only after start(). OLA's rights are opened afterwards, once both grants exist.
    start(QStringLiteral("2010"), 0);
    SetUnitRight(dm->DB, user, seeded.unitAll, true, false);     // level 3
    SetUnitRight(dm->DB, user, seeded.unitMarch05, true, true);  // level 5
    rights->OpenUserRights(user);
    auto& m = module();
    m.qryJB.Open();
    // Before the switch, a unit without any grant is still listed: unitNoDates is here although
    // OLA got no right to it. unitDec05 is absent because it does not exist in 2010.
    EXPECT_EQ(idsOf(m.qryJB, QStringLiteral("ID_JB")), (QList<int>{seeded.unitAll, seeded.unitMarch05, seeded.unitNoDates}));
    m.SetUserUnitsOnly(true);
    // Read access is enough to stay listed: unitAll has level 3 only. unitNoDates, with no grant,
    // is the one that goes.
    EXPECT_EQ(idsOf(m.qryJB, QStringLiteral("ID_JB")), (QList<int>{seeded.unitAll, seeded.unitMarch05}));
    m.SetUserUnitsOnly(false);
    EXPECT_EQ(m.qryJB.RecordCount(), 3);
}

TEST_F(UnitsTest, ANewUnitGetsTheDefaultsAndPointsToItselfAfterThePost)
{
    start();
    auto& jb = allUnits();
    int focused = 0;
    // Counts the requests to put the cursor in the code field. The check below asks for at least
    // one, so extra calls during Append do no harm.
    module().FocusUnitCode = [&] { ++focused; };
    jb.Append();
    EXPECT_GE(focused, 1);
    // These values come from the local government's row in PARAMS; the next test deletes that row
    // and finds the same six fields NULL.
    for (const auto& [field, value] : std::initializer_list<std::pair<const char*, QString>>{
             {"WK", "02"}, {"PK", "11"}, {"GK", "05"}, {"GT", "2"}, {"PT", "1"}, {"REGON", "123456785"}})
        EXPECT_EQ(jb.FieldByName(QLatin1String(field)).AsString(), value) << field;
    // The default period runs from 2001 to the end of 2080, and an end from 2080 on counts as
    // open, so a new unit has no real closing date.
    EXPECT_EQ(jb.FieldByName(QStringLiteral("DPOCZ")).AsDate(), QDate(2001, 1, 1));
    EXPECT_EQ(jb.FieldByName(QStringLiteral("DKON")).AsDate(), QDate(2080, 12, 31));
    jb.FieldByName(QStringLiteral("KOD_JB")).SetText(QStringLiteral("nowa"));
    set(jb, "TYP_JB", QStringLiteral("JB"));
    ASSERT_TRUE(post(jb)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(jb.FieldByName(QStringLiteral("KOD_JB")).AsString(), QStringLiteral("NOWA"));
    const int id = jb.FieldByName(QStringLiteral("ID_JB")).AsInteger();
    EXPECT_GT(id, 0);
    // The committed ID_PARENT must equal the unit's own ID_JB. The next check asks the same of the
    // open list, so a right value in the database with a stale row on screen would still fail.
    EXPECT_EQ(count(QStringLiteral("SELECT ID_PARENT FROM PB_S_JB WHERE ID_JB = :ID"), id), id);
    EXPECT_EQ(jb.FieldByName(QStringLiteral("ID_PARENT")).AsInteger(), id);  // the list was refreshed
}

TEST_F(UnitsTest, WithoutTheLocalGovernmentRowNewUnitsGetEmptyCodes)
{
    // Deleted and committed before start(), so the module never sees a local government row in
    // this test.
    seed().execute(QStringLiteral("DELETE FROM PARAMS"));
    seed().commit();
    start();
    auto& jb = allUnits();
    jb.Append();
    for (const char* field : {"WK", "PK", "GK", "GT", "PT", "REGON"}) EXPECT_TRUE(jb.FieldByName(QLatin1String(field)).IsNull()) << field;
    // A missing row is passed over in silence here, unlike the codes button, which reports it.
    EXPECT_TRUE(dialogs.texts().isEmpty());
    jb.Cancel();
}

TEST_F(UnitsTest, AUnitThatFailsItsChecksIsNotPostedAndStaysAsTyped)
{
    start();
    auto& jb = allUnits();
    struct Case {
        const char* kod;
        const char* typ;
        QString message;
        ui::DialogKind kind;
    };
    // Each case breaks one check and keeps the other field valid, so the message can be traced to
    // its cause. The duplicate code is a warning; the two empty fields are errors.
    const Case cases[] = {
        {"", "JB", QStringLiteral("Kod jednostki nie może być pusty!"), ui::DialogKind::Error},
        {"JB01", "JB", dictionaries::kKodNotUnique, ui::DialogKind::Warning},
        {"NOWA", "", QStringLiteral("Należy wybrać typ jednostki!"), ui::DialogKind::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kod);
        // Without this the count of one dialog below would include the messages of earlier cases.
        dialogs.clear();
        jb.Append();
        set(jb, "KOD_JB", QLatin1String(c.kod));
        set(jb, "TYP_JB", QLatin1String(c.typ));
        EXPECT_FALSE(post(jb));
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].text, c.message);
        EXPECT_EQ(dialogs.shown()[0].kind, c.kind);
        // After a refusal the row must still be in insert state with its typed code, so that the
        // operator can correct it and post again.
        EXPECT_EQ(jb.State(), data::DataSetState::Insert);
        EXPECT_EQ(jb.FieldByName(QStringLiteral("KOD_JB")).AsString(), QLatin1String(c.kod));
        // Drops the refused row, so the next case appends to a list with no pending insert.
        jb.Cancel();
    }
}

TEST_F(UnitsTest, ACodeChangedToAnotherUnitsCodeIsRefusedAndTheOwnCodeIsNot)
{
    start();
    auto& jb = allUnits();
    ASSERT_TRUE(jb.Locate(QStringLiteral("ID_JB"), seeded.unitMarch05));
    // Changes the name and leaves the code JB02 alone. The uniqueness check must not take the
    // unit's own stored row for a duplicate.
    jb.Edit();
    set(jb, "NAZWA", QStringLiteral("Szkoła Podstawowa"));
    EXPECT_TRUE(post(jb)) << dialogs.texts().join(QLatin1Char('|')).toStdString();

    jb.Edit();
    set(jb, "KOD_JB", QStringLiteral("JB01"));
    EXPECT_FALSE(post(jb));
    EXPECT_EQ(dialogs.texts(), QStringList{dictionaries::kKodNotUnique});
    EXPECT_EQ(jb.State(), data::DataSetState::Edit);
    jb.Cancel();
    // Read from the database after the cancel: the refused code JB01 must not have been written.
    EXPECT_EQ(committed(QStringLiteral("SELECT KOD_JB FROM PB_S_JB WHERE ID_JB = :ID"), {{QStringLiteral("ID"), seeded.unitMarch05}}).toString(),
              QStringLiteral("JB02"));
}

// Any document, task or account naming the unit keeps it; a free unit goes at once, with its
// organ name.
TEST_F(UnitsTest, AUnitNamedElsewhereIsNotDeletedAndAFreeOneIsDeletedAtOnce)
{
    // Four units each get a different kind of reference: a task, a plan version, a PB_WNIOSEK_J
    // row and a user account. Each pass of the loop below therefore exercises a different reason
    // to refuse.
    const int task = AddTask(seed(), {seeded.unitMarch05, QStringLiteral("Z1")});
    AddPlanVersion(seed(), {seeded.unitAll, QStringLiteral("2010")});
    seed().execute(QStringLiteral("INSERT INTO PB_WNIOSEK_J (IDSPRAW, ID_JB, ROK, STATUS, WERSJA, ID_UCHWALY) VALUES (0, :ID, '2010', 0, 1, 0)"),
                   {{QStringLiteral("ID"), seeded.unitDec05}});
    const int withAccount = AddUnit(seed(), {QStringLiteral("JB05")});
    seed().execute(QStringLiteral("UPDATE USER_ SET ID_JEDN = :ID WHERE ID = :U"),
                   {{QStringLiteral("ID"), withAccount}, {QStringLiteral("U"), fullRights}});
    // An organ name does not hold the unit back. It belongs to the unit and must disappear with
    // it, which the last check of this test confirms.
    seed().execute(QStringLiteral("INSERT INTO PB_S_JO (ID_JB, NAZWA) VALUES (:ID, 'Biblioteka gminna')"),
                   {{QStringLiteral("ID"), seeded.unitNoDates}});
    seed().commit();
    ASSERT_GT(task, 0);
    start();
    auto& jb = allUnits();
    for (int id : {seeded.unitAll, seeded.unitMarch05, seeded.unitDec05, withAccount}) {
        SCOPED_TRACE(id);
        dialogs.clear();
        ASSERT_TRUE(jb.Locate(QStringLiteral("ID_JB"), id));
        EXPECT_FALSE(remove(jb));
        // The same text is expected whichever table holds the reference, and exactly once.
        EXPECT_EQ(dialogs.texts(), QStringList{dictionaries::kUnitDeleteRefused});
        EXPECT_EQ(unitRows(id), 1);
    }
    dialogs.clear();
    ASSERT_TRUE(jb.Locate(QStringLiteral("ID_JB"), seeded.unitNoDates));
    EXPECT_TRUE(remove(jb)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(unitRows(seeded.unitNoDates), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_S_JO WHERE ID_JB = :ID"), seeded.unitNoDates), 0);
}

TEST_F(UnitsTest, AUnitTypeNeedsItsCodeAndIsKeptWhileAUnitNamesIt)
{
    // No unit is given the type XX, so it can be deleted at the end; JB is in use and serves as
    // the refused case.
    AddUnitType(seed(), QStringLiteral("XX"), QStringLiteral("Nieużywany"), 0, 1);
    start();
    auto& types = module().tblTypyJB;
    ASSERT_TRUE(types.Locate(QStringLiteral("TYP_JB"), QStringLiteral("XX")));
    EXPECT_EQ(types.FieldByName(QStringLiteral("t_RODZAJ")).AsString(), QStringLiteral("wewnętrzna/organizacyjna"));
    EXPECT_EQ(types.FieldByName(QStringLiteral("t_BUDZET")).AsString(), QStringLiteral("pozabudżetowa"));

    // Sets a field other than TYP_JB, so the new row has content but no code, and the post must
    // fail on the code.
    types.Append();
    set(types, "RODZAJ", 1);
    EXPECT_FALSE(post(types));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Kod musi zostac podany!")});
    // The refused insert has to be dropped before Locate can move to another row.
    types.Cancel();

    dialogs.clear();
    ASSERT_TRUE(types.Locate(QStringLiteral("TYP_JB"), QStringLiteral("JB")));
    EXPECT_FALSE(remove(types));
    EXPECT_EQ(dialogs.texts().size(), 1);
    ASSERT_TRUE(types.Locate(QStringLiteral("TYP_JB"), QStringLiteral("XX")));
    EXPECT_TRUE(remove(types));
    // The type datasets commit nothing of their own: the next commit of the connection does.
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_S_JB_TYPY WHERE TYP_JB = 'XX'")).toInt(), 1);
    dm->DB.commit();
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_S_JB_TYPY WHERE TYP_JB = 'XX'")).toInt(), 0);
}

// The codes button: every unit gets the local government's codes, an empty REGON its REGON.
TEST_F(UnitsTest, TheCodesButtonKeepsAFilledRegonAndFillsAnEmptyOne)
{
    // Gives one unit a REGON of its own before the module starts. The others keep an empty one, so
    // both branches of the rule are met in one run.
    seed().execute(QStringLiteral("UPDATE PB_S_JB SET REGON = '111111111' WHERE ID_JB = :ID"), {{QStringLiteral("ID"), seeded.unitAll}});
    seed().commit();
    start();
    // Called for its effect: it opens the list unfiltered.
    allUnits();
    EXPECT_TRUE(module().AssignTerritorialCodes()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    auto regon = [&](int id) { return committed(QStringLiteral("SELECT REGON FROM PB_S_JB WHERE ID_JB = :ID"), {{QStringLiteral("ID"), id}}).toString(); };
    EXPECT_EQ(regon(seeded.unitAll), QStringLiteral("111111111"));
    EXPECT_EQ(regon(seeded.unitNoDates), QStringLiteral("123456785"));
    // The four are unitAll, unitMarch05, unitDec05 and unitNoDates, so a unit outside the working
    // year gets the codes too.
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_S_JB WHERE WK = '02' AND PK = '11' AND GK = '05' AND GT = '2' AND PT = '1'")).toInt(), 4);
    // After the run the list must stand on its first record.
    EXPECT_EQ(module().qryJB.RecNo(), 1);
}

TEST_F(UnitsTest, WithoutTheLocalGovernmentRowTheCodesButtonSaysSoAndChangesNothing)
{
    seed().execute(QStringLiteral("DELETE FROM PARAMS"));
    seed().commit();
    start();
    allUnits();
    EXPECT_FALSE(module().AssignTerritorialCodes());
    ASSERT_EQ(dialogs.shown().size(), 1u);
    // A missing local government row is reported as information, not as an error, though the call
    // still returns false.
    EXPECT_EQ(dialogs.shown()[0].kind, ui::DialogKind::Information);
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_S_JB WHERE WK IS NOT NULL OR REGON IS NOT NULL")).toInt(), 0);
}

// ---- the full delete ----------------------------------------------------------------------

class FullDeleteTest : public UnitsTest {
protected:
    // The unit with a row in every table the full delete empties, and a second unit alike.
    void SetUp() override
    {
        // The second unit is the control: a delete that forgot to limit a statement to the given
        // unit would empty its rows as well.
        for (int id : {seeded.unitAll, seeded.unitMarch05}) {
            // The task comes first because its id goes into the group, year, amount and position
            // rows that follow. The unit's id in the code keeps the two tasks apart, for example
            // Z7 and Z8 for units 7 and 8.
            const int task = AddTask(seed(), {id, QStringLiteral("Z%1").arg(id)});
            seed().execute(QStringLiteral("INSERT INTO PB_GRUPY_Z (ID_ZADANIA, ID_GRZ) VALUES (:Z, :G)"),
                           {{QStringLiteral("Z"), task}, {QStringLiteral("G"), seeded.group10}});
            seed().execute(QStringLiteral("INSERT INTO PB_ZADANIA_R (ID_ZADANIA, ROK) VALUES (:Z, '2010')"), {{QStringLiteral("Z"), task}});
            seed().execute(QStringLiteral("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ID_ZF, ROKB, IDD, ID_UCHWALY, KWOTA)"
                                          " VALUES (:Z, '2010', 0, '2010', GEN_ID(GEN_PB, 1), 0, 100)"),
                           {{QStringLiteral("Z"), task}});
            // The version's id ties the position, the remark and the organ link to this unit's
            // plan, so it must exist before those three are inserted.
            const int version = AddPlanVersion(seed(), {id, QStringLiteral("2010")});
            seed().execute(QStringLiteral("INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW,"
                                          " ID_ZRFIN, ID_KONTR, STAT_KONTR) VALUES (0, :V, :Z, '801', '80101', '401', '0', 10, 'W', 0, 0, 0)"),
                           {{QStringLiteral("V"), version}, {QStringLiteral("Z"), task}});
            seed().execute(QStringLiteral("INSERT INTO PB_UWAGI (IDSPRAW, KOD, PRZEPLYW, UWAGI) VALUES (:V, 'PRZB', 'W', 'uzasadnienie')"),
                           {{QStringLiteral("V"), version}});
            seed().execute(QStringLiteral("INSERT INTO PB_BUDZET_O_J (IDSPRAW, ROK, ID_BUD_J, ID_JB) VALUES (1, '2010', :V, :ID)"),
                           {{QStringLiteral("V"), version}, {QStringLiteral("ID"), id}});
            seed().execute(QStringLiteral("INSERT INTO PB_S_JO (ID_JB, NAZWA) VALUES (:ID, 'nazwa organu')"), {{QStringLiteral("ID"), id}});
        }
        // start() is left to the tests, since some of them seed more rows first.
        seed().commit();
    }
    // Rows of the unit in each table the full delete empties.
    std::vector<int> rowsOf(int id)
    {
        // Groups, amounts and years are counted through the unit's tasks, positions and remarks
        // through its plan versions. The other five tables are asked by ID_JB directly.
        const QString tasks = QStringLiteral("(SELECT ID_ZADANIA FROM PB_ZADANIA WHERE ID_JB = :ID)");
        const QString versions = QStringLiteral("(SELECT IDSPRAW FROM PB_BUDZET_J WHERE ID_JB = :ID)");
        std::vector<int> out;
        // Each statement holds :ID exactly once, as count() binds it. The order here fixes what
        // each place in the result means, which helps when a failed comparison prints two lists.
        for (const QString& sql : {QStringLiteral("SELECT COUNT(*) FROM PB_GRUPY_Z WHERE ID_ZADANIA IN ") + tasks,
                                   QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA_K WHERE ID_ZADANIA IN ") + tasks,
                                   QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA_R WHERE ID_ZADANIA IN ") + tasks,
                                   QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_JB = :ID"),
                                   QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_O_J WHERE ID_JB = :ID"),
                                   QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J_POZ WHERE IDSPRAW IN ") + versions,
                                   QStringLiteral("SELECT COUNT(*) FROM PB_UWAGI WHERE IDSPRAW IN ") + versions,
                                   QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J WHERE ID_JB = :ID"),
                                   QStringLiteral("SELECT COUNT(*) FROM PB_S_JO WHERE ID_JB = :ID"),
                                   QStringLiteral("SELECT COUNT(*) FROM PB_S_JB WHERE ID_JB = :ID")})
            out.push_back(count(sql, id));
        return out;
    }
    // One row in each of the ten tables, as SetUp makes them. A table added to rowsOf() needs a
    // row in SetUp, and the size 10 changed here and in the test that expects zeros, because
    // vectors of different length never compare equal.
    const std::vector<int> full = std::vector<int>(10, 1);
};

TEST_F(FullDeleteTest, RemovesTheUnitFromEveryTableAndLeavesOtherUnits)
{
    start();
    allUnits();
    // Proves the starting state: zeros after the delete mean something only if each table held a
    // row before it.
    ASSERT_EQ(rowsOf(seeded.unitAll), full);
    EXPECT_TRUE(module().FullDeleteUnit(seeded.unitAll)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rowsOf(seeded.unitAll), std::vector<int>(10, 0));
    EXPECT_EQ(rowsOf(seeded.unitMarch05), full);
    // The open list must have lost the unit too, not just the database.
    EXPECT_FALSE(module().qryJB.Locate(QStringLiteral("ID_JB"), seeded.unitAll));
}

TEST_F(FullDeleteTest, AFailingStepUndoesEveryStepBeforeIt)
{
    // The delete of the plan versions fails, after tasks, organ links and positions went.
    seed().execute(QStringLiteral("CREATE EXCEPTION E_TEST_STOP 'stop'"));
    // The trigger below names this exception, so the exception is committed before the trigger is
    // created.
    seed().commit();
    // The trigger fires on the delete from PB_BUDZET_J, and ParamMode::None sends its text without
    // treating any part of it as a parameter.
    db::Statement(seed(), QStringLiteral("CREATE TRIGGER T_TEST_STOP FOR PB_BUDZET_J BEFORE DELETE AS BEGIN EXCEPTION E_TEST_STOP; END"),
                  db::Statement::ParamMode::None)
        .execute();
    seed().commit();
    start();
    allUnits();
    EXPECT_FALSE(module().FullDeleteUnit(seeded.unitAll));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, ui::DialogKind::Error);
    // The database's own text must reach the operator; the exception's name in it shows that the
    // planned step failed and not some other one.
    EXPECT_TRUE(dialogs.shown()[0].text.contains(QStringLiteral("E_TEST_STOP"))) << dialogs.shown()[0].text.toStdString();
    // Ten ones again: the rows removed before the failing step are back, so the whole delete runs
    // as one transaction.
    EXPECT_EQ(rowsOf(seeded.unitAll), full);
}

TEST_F(FullDeleteTest, IsRefusedBelowTheWriteRightAndForUnitsWithDocuments)
{
    // The two lists differ in S_JB: it is in the first and missing from the second, which is
    // enough to see units but not to delete one.
    const int reader = AddOperator(seed(), QStringLiteral("OLA"), rightsOf({"S_JB", "I_JB"}), rightsOf({"I_JB"}));
    // PB_ZAPOTRZEB is not among the tables the full delete empties, so a row there makes the
    // delete refuse instead of removing the document.
    seed().execute(QStringLiteral("INSERT INTO PB_ZAPOTRZEB (ID_ZAPOTRZEB, PREFIX, NUMER, POSTFIX, ID_JB, ROK) VALUES (0, 'Z', 1, '', :ID, '2010')"), {{QStringLiteral("ID"), seeded.unitMarch05}});
    seed().commit();
    start(QStringLiteral("2010"), reader);
    allUnits();
    EXPECT_FALSE(module().FullDeleteUnit(seeded.unitAll));
    EXPECT_EQ(dialogs.texts().size(), 1);
    EXPECT_EQ(rowsOf(seeded.unitAll), full);

    // Switches to the operator with full rights, so the second refusal can come only from the
    // unit's document and not from a missing right.
    rights->OpenUserRights(fullRights);
    dialogs.clear();
    EXPECT_FALSE(module().FullDeleteUnit(seeded.unitMarch05));
    EXPECT_EQ(dialogs.texts().size(), 1);
    EXPECT_EQ(rowsOf(seeded.unitMarch05), full);
}

// The rule in a statement offers exactly the units the rule in memory does, at each bound of a
// year and of a date; and a list the rule leaves empty says why.
TEST_F(UnitsTest, TheStatementsRuleIsTheListsRuleAndAnEmptyListSaysWhy)
{
    struct Unit {
        const char* kod;
        QDate dpocz, dkon;
        bool emptyDates = false;
    };
    // The units sit on both sides of each bound of 2026: G-EVE ends the day before it and G-FIRST
    // on its first day, G-LAST starts on its last day and G-AFTER the day after. G-JUNE and G-JULY
    // meet at 30 June and 1 July for the dated periods.
    const Unit units[] = {
        {"G-EVE", QDate(2001, 1, 1), QDate(2025, 12, 31)}, {"G-FIRST", QDate(2001, 1, 1), QDate(2026, 1, 1)},
        {"G-LAST", QDate(2026, 12, 31), QDate(2080, 12, 31)}, {"G-AFTER", QDate(2027, 1, 1), QDate(2080, 12, 31)},
        {"G-JULY", QDate(2026, 7, 1), QDate(2080, 12, 31)}, {"G-JUNE", QDate(2001, 1, 1), QDate(2026, 6, 30)},
        {"G-OPEN", {}, {}, true},
    };
    for (const Unit& u : units) {
        UnitSpec spec{QLatin1String(u.kod), QStringLiteral("JB"), QLatin1String(u.kod), 0, u.dpocz, u.dkon};
        spec.emptyDates = u.emptyDates;
        AddUnit(seed(), spec);
    }
    seed().commit();
    // Years and days fall on the same bounds. For 30 June 2026, G-JUNE is in and G-JULY out; for 1
    // July it is the other way round.
    for (const dictionaries::TUnitPeriod& p :
         {dictionaries::TUnitPeriod::Year(2026), dictionaries::TUnitPeriod::Year(2025), dictionaries::TUnitPeriod::Year(2027),
          dictionaries::TUnitPeriod::Day(QDate(2026, 6, 30)), dictionaries::TUnitPeriod::Day(QDate(2026, 7, 1)),
          dictionaries::TUnitPeriod::Day(QDate(2026, 1, 1)), dictionaries::TUnitPeriod::Day(QDate(2025, 12, 31))}) {
        QStringList inMemory, inSql;
        // Reads all units, the fixture's own included, and lets UnitMeets choose. Both statements
        // sort by KOD_JB, so the two lists can be compared as they are.
        db::Statement all(seed(), QStringLiteral("SELECT TRIM(KOD_JB), DPOCZ, DKON FROM PB_S_JB ORDER BY KOD_JB"));
        all.execute();
        while (all.next())
            if (dictionaries::UnitMeets(all.value(1), all.value(2), p)) inMemory << all.value(0).toString();
        all.close();
        // Here the rule is built for the alias j; the statement after the loop uses it without
        // one, so both forms run against the database.
        db::Statement rule(seed(), QStringLiteral("SELECT TRIM(j.KOD_JB) FROM PB_S_JB j WHERE ") + dictionaries::UnitMeetsSql(QStringLiteral("j"))
                                       + QStringLiteral(" ORDER BY j.KOD_JB"));
        rule.bindAll(dictionaries::UnitMeetsParams(p));
        rule.execute();
        while (rule.next()) inSql << rule.value(0).toString();
        rule.close();
        EXPECT_EQ(inSql, inMemory) << p.Text().toStdString();
    }
    // By hand, the units of 2026 among those above.
    db::Statement q(seed(), QStringLiteral("SELECT TRIM(KOD_JB) FROM PB_S_JB WHERE KOD_JB STARTING WITH 'G-' AND ")
                                + dictionaries::UnitMeetsSql() + QStringLiteral(" ORDER BY KOD_JB"));
    q.bindAll(dictionaries::UnitMeetsParams(dictionaries::TUnitPeriod::Year(2026)));
    q.execute();
    QStringList of2026;
    while (q.next()) of2026 << q.value(0).toString();
    q.close();
    // The comparison above would still pass if both rules were wrong in the same way, so this list
    // is written out. G-EVE and G-AFTER are missing, and G-OPEN is in because empty dates are
    // open.
    EXPECT_EQ(of2026, QStringList({"G-FIRST", "G-JULY", "G-JUNE", "G-LAST", "G-OPEN"}));

    // Units of 2026 exist, so the message blames missing rights; asking for Write names the right
    // to save.
    EXPECT_EQ(dictionaries::EmptyUnitListMessage(seed(), dictionaries::TUnitPeriod::Year(2026)),
              QStringLiteral("Brak uprawnień do jednostek istniejących w roku 2026!"));
    EXPECT_EQ(dictionaries::EmptyUnitListMessage(seed(), dictionaries::TUnitPeriod::Year(2026), dictionaries::TUnitNeed::Write),
              QStringLiteral("Brak uprawnień do zapisu danych jednostek istniejących w roku 2026!"));
    // Moves every unit into 2001, so none exists on 31 October 2026 and the message speaks of
    // units, not rights. The change is never committed: the call below sees it because it uses the
    // same connection, and the rollback takes it away.
    seed().execute(QStringLiteral("UPDATE PB_S_JB SET DPOCZ = DATE '2001-01-01', DKON = DATE '2001-12-31'"));
    EXPECT_EQ(dictionaries::EmptyUnitListMessage(seed(), dictionaries::TUnitPeriod::Day(QDate(2026, 10, 31))),
              QStringLiteral("Brak jednostek istniejących w dniu 31.10.2026!"));
    seed().rollback();
}
