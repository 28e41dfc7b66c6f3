// The writes of the investment plan window on a real database: costs incurred, R's change rows of
// the limits, the move of a limits line and the delete of R's change, the group split, the comparison, and the
// conflicts with another workstation.

#include "WpiFixture.h"

#include "multiyear/investments/WpiEdits.h"
#include "platform/db/DbError.h"

namespace tarvo::multiyear {
namespace {

using test_support::money;

// Runs the save and delete functions of the plan window against a real database and checks the
// returned result, the dialog texts and the stored rows. SetUp makes the resolutions, sources and
// task, a test adds its own rows, and module() then opens the window on that task. Stored rows are
// read back over another connection, so a write left uncommitted would not show. A limit or group
// amount is typed as a raise and a cut, and R's row holds raise minus cut: 0 and 200 give -200.
// Case tables run in order on one database, so a case starts from the rows the one before left.
class WpiEditsDb : public test_support::WpiFixture {
protected:
    // Budget year 2011 with R a 'KW' resolution after an adopted 'PW' one; one forecast task.
    void SetUp() override
    {
        adopted = resolution(QStringLiteral("2011"), QStringLiteral("PW"), QDate(2011, 1, 10), 9);
        r = resolution(QStringLiteral("2011"), QStringLiteral("KW"), QDate(2011, 3, 10));
        zf = test::AddFinancingSource(seed(), QStringLiteral("Z1"));
        zf2 = test::AddFinancingSource(seed(), QStringLiteral("Z2"));
        zad = task(QStringLiteral("T1"));
    }
    // Call it after the test's rows are seeded, so that the window reads them when it opens. The
    // cursor must stand on the task, because the tests go on to read the detail pages and the list
    // totals of the current record.
    TdtmWPI& module()
    {
        TdtmWPI& m = open(QStringLiteral("2011"), r);
        EXPECT_TRUE(m.qryListZadWPI.Locate(QStringLiteral("ID_ZADANIA"), zad));
        return m;
    }
    // The committed rows of the task's limits as "RODZAJ ROK source resolution KWOTA IDD".
    QStringList limitRows()
    {
        // A connection of its own sees only what the module has committed.
        auto other = desk();
        // Both kinds P and Z are read, so a row left as Z after a save would show up in the
        // comparison. The sort by year, source, resolution and IDD keeps the text stable; the
        // expected lists put the adopted resolution's row before R's.
        db::Statement st(*other, QStringLiteral("select RODZAJ, ROK, ID_ZF, ID_UCHWALY, cast(KWOTA as numeric(18,2)), IDD from PB_ZADANIA_K"
                                                " where ID_ZADANIA = :Z and RODZAJ in ('P', 'Z') order by ROK, ID_ZF, ID_UCHWALY, IDD"));
        st.bind(0, zad);
        st.execute();
        QStringList out;
        while (st.next())
            out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(st.value(0).toString(), st.value(1).toString(), source(st.value(2).toInt()), who(st.value(3).toInt()),
                            st.value(4).value<Decimal>().toString(), st.value(5).toString());
        return out;
    }
    // Turns generated ids into fixed names so that the expected rows can be written as literals.
    // An id that is neither source comes out as its number, which makes a wrong source visible in
    // the failure text.
    QString source(int id) const { return id == zf ? QStringLiteral("Z1") : id == zf2 ? QStringLiteral("Z2") : QString::number(id); }
    QString who(int id) const { return id == r ? QStringLiteral("R") : id == adopted ? QStringLiteral("A") : QString::number(id); }

    int adopted = 0, r = 0, zf = 0, zf2 = 0, zad = 0;
};

// Covers the four ways an edit can meet R's row: absent or present, with a zero or a nonzero
// result. Zero without a row stores nothing, yet zero with a row leaves it in place at 0.00 and
// does not delete it.
TEST_F(WpiEditsDb, ALimitEditStoresRsChangeRowOnlyWhenItIsNeeded)
{
    row(zad, QStringLiteral("P"), QStringLiteral("2012"), zf, 1200, adopted);
    row(zad, QStringLiteral("P"), QStringLiteral("2013"), zf, 500, adopted);
    row(zad, QStringLiteral("P"), QStringLiteral("2013"), zf, 40, r);
    TdtmWPI& m = module();
    // The expected rows accumulate: the -200 stored by the second case is still in the lists of
    // the third and fourth, so the order of the cases matters.
    const struct {
        const char* name;
        TLimitLine old, now;
        QStringList rows;
    } cases[] = {
        {"an edit to 0 without R's row stores nothing",
         {QStringLiteral("2012"), zf},
         {QStringLiteral("2012"), zf},
         {"P 2012 Z1 A 1200.00 0", "P 2013 Z1 A 500.00 0", "P 2013 Z1 R 40.00 0"}},
        {"1 000 typed after on 1 200 stores -200",
         {QStringLiteral("2012"), zf},
         {QStringLiteral("2012"), zf, money(0), money(200)},
         {"P 2012 Z1 A 1200.00 0", "P 2012 Z1 R -200.00 0", "P 2013 Z1 A 500.00 0", "P 2013 Z1 R 40.00 0"}},
        {"an edit with R's row updates it",
         {QStringLiteral("2013"), zf},
         {QStringLiteral("2013"), zf, money(15), money(0)},
         {"P 2012 Z1 A 1200.00 0", "P 2012 Z1 R -200.00 0", "P 2013 Z1 A 500.00 0", "P 2013 Z1 R 15.00 0"}},
        {"an edit to 0 with R's row keeps the row at 0",
         {QStringLiteral("2013"), zf},
         {QStringLiteral("2013"), zf},
         {"P 2012 Z1 A 1200.00 0", "P 2012 Z1 R -200.00 0", "P 2013 Z1 A 500.00 0", "P 2013 Z1 R 0.00 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SaveLimit(m, zad, c.old, c.now), TWpiSave::Saved);
        EXPECT_EQ(limitRows(), c.rows);
    }
    // The grid and the list show it at once.
    ASSERT_TRUE(m.qryPlanyL.Locate(QStringLiteral("ROK;ID_ZF"), {QStringLiteral("2012"), zf}));
    // 1200 of the adopted resolution and -200 of R give 1000.
    EXPECT_EQ(m.qryPlanyL.FieldByName("C_PO").AsDecimal(), money(1000));
    // The save refreshes the list as well, and the cursor must still be on the same task
    // afterwards; otherwise the next check would read another task's total.
    EXPECT_EQ(m.qryListZadWPI.FieldByName("ID_ZADANIA").AsInteger(), zad);
    // The task's total over both years: 1000 for 2012, and 500 + 0 for 2013.
    EXPECT_EQ(m.qryListZadWPI.FieldByName("C_PO").AsDecimal(), money(1500));
    // Successful saves show no dialog. The texts are not cleared between the cases, so this covers
    // all four.
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
}

// An empty old line means a new one. It differs from an edit in that a zero amount is still
// stored: without R's row the new year and source would have nothing in the table to show them.
TEST_F(WpiEditsDb, ANewLineStoresRsRowEvenWithZeroAndADuplicateIsRefused)
{
    row(zad, QStringLiteral("P"), QStringLiteral("2012"), zf, 100, adopted);
    TdtmWPI& m = module();
    EXPECT_EQ(SaveLimit(m, zad, std::nullopt, {QStringLiteral("2013"), zf2}), TWpiSave::Saved);
    EXPECT_EQ(limitRows(), (QStringList{"P 2012 Z1 A 100.00 0", "P 2013 Z2 R 0.00 0"}));
    ASSERT_EQ(m.qryPlanyL.RecordCount(), 2);

    // In the first case the key 2012/Z1 belongs only to the adopted resolution, and it still
    // counts as used. A missing year gives the same message as a missing source.
    const struct {
        const char* name;
        std::optional<TLimitLine> old;
        TLimitLine now;
        QString message;
    } refused[] = {
        {"a new line on a year and source an earlier resolution has", std::nullopt, {QStringLiteral("2012"), zf, money(5)}, kWpiNotUnique},
        {"a move onto a used year and source", TLimitLine{QStringLiteral("2013"), zf2}, {QStringLiteral("2012"), zf}, kWpiNotUnique},
        {"no source", std::nullopt, {QStringLiteral("2014"), 0, money(5)}, kWpiMissingSource},
        {"no year", std::nullopt, {QString(), zf, money(5)}, kWpiMissingSource},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // Refused stands for input turned down with a message; Failed, in the tests below, for a
        // save that the database or another desk stopped.
        EXPECT_EQ(SaveLimit(m, zad, c.old, c.now), TWpiSave::Refused);
        EXPECT_EQ(dialogs.texts(), QStringList{c.message});
        EXPECT_EQ(limitRows(), (QStringList{"P 2012 Z1 A 100.00 0", "P 2013 Z2 R 0.00 0"}));
    }
}

// A move changes the key of the whole line, so the rows of all resolutions go along, while a
// delete is limited to R's row. Rows with an IDD other than 0 belong to a plan position and take
// part in neither.
TEST_F(WpiEditsDb, AMoveTakesTheLimitRowsOfEveryResolutionAndADeleteOnlyRsChange)
{
    row(zad, QStringLiteral("P"), QStringLiteral("2012"), zf, 300, adopted);
    row(zad, QStringLiteral("Z"), QStringLiteral("2012"), zf, -50, r);  // a kind Z row becomes P when the program starts
    row(zad, QStringLiteral("P"), QStringLiteral("2012"), zf, 77, r, 7);  // a plan position's financing row
    TdtmWPI& m = module();
    // A source change together with a typed change: the move first, then R's row under the new key.
    EXPECT_EQ(SaveLimit(m, zad, TLimitLine{QStringLiteral("2012"), zf}, {QStringLiteral("2012"), zf2, money(0), money(80)}), TWpiSave::Saved);
    // R's old -50 is replaced, not added to: 0 - 80 gives -80. The row has also turned from kind Z
    // to P, and the 77 with IDD 7 is still under Z1.
    EXPECT_EQ(limitRows(), (QStringList{"P 2012 Z1 R 77.00 7", "P 2012 Z2 A 300.00 0", "P 2012 Z2 R -80.00 0"}));
    // The delete takes R's change of the line; the adopted resolution's row and the plan
    // position's row stay, and the line shows the adopted 300 again.
    dialogs.answer(ui::Button::No);
    // The answer has to be queued before the call, as the question is asked inside it. With No the
    // three rows stay.
    EXPECT_EQ(DeleteLimit(m, zad, QStringLiteral("2012"), zf2), TWpiSave::NotConfirmed);
    EXPECT_EQ(limitRows().size(), 3);
    dialogs.answer(ui::Button::Yes);
    EXPECT_EQ(DeleteLimit(m, zad, QStringLiteral("2012"), zf2), TWpiSave::Saved);
    EXPECT_EQ(limitRows(), (QStringList{"P 2012 Z1 R 77.00 7", "P 2012 Z2 A 300.00 0"}));
    // Both calls asked, the declined one too; the texts have piled up since the start of the test.
    EXPECT_EQ(dialogs.texts(), (QStringList{kWpiDeleteQuestion, kWpiDeleteQuestion}));
    // The plan position's row under Z1 makes no line of its own here, so only 2012/Z2 is left.
    ASSERT_EQ(m.qryPlanyL.RecordCount(), 1);
    EXPECT_EQ(m.qryPlanyL.FieldByName("C_PO").AsDecimal(), money(300));
    // A line R does not change: said so, nothing asked, nothing removed.
    dialogs.clear();
    EXPECT_EQ(DeleteLimit(m, zad, QStringLiteral("2012"), zf2), TWpiSave::Refused);
    EXPECT_EQ(dialogs.texts(), QStringList{kWpiLimitNotChanged});
    EXPECT_EQ(limitRows(), (QStringList{"P 2012 Z1 R 77.00 7", "P 2012 Z2 A 300.00 0"}));
}

// The move and R's new row must be one transaction. If the move were committed by itself, the
// adopted 300 would be left under 2013/Z2 although the user was told that the save failed.
TEST_F(WpiEditsDb, ACombinedEditThatFailsChangesNothing)
{
    row(zad, QStringLiteral("P"), QStringLiteral("2012"), zf, 300, adopted);
    // The database refuses R's new change row of 777 (after the move has run).
    seed().execute(QStringLiteral("CREATE EXCEPTION E_WPI_TEST 'refused for the test'"));
    // The exception is committed first, so that it exists when the trigger naming it is created.
    seed().commit();
    // The trigger stops only an insert of exactly 777, so the adopted row of 300 can be moved
    // before the save fails.
    seed().execute(QStringLiteral("CREATE TRIGGER T_WPI_TEST FOR PB_ZADANIA_K BEFORE INSERT AS BEGIN"
                                  " IF (NEW.KWOTA = 777) THEN EXCEPTION E_WPI_TEST; END"));
    seed().commit();
    TdtmWPI& m = module();
    // A raise of 777 and a cut of 0 make the amount the trigger refuses. The adopted row must be
    // back under 2012/Z1 afterwards.
    EXPECT_EQ(SaveLimit(m, zad, TLimitLine{QStringLiteral("2012"), zf}, {QStringLiteral("2013"), zf2, money(777), money(0)}), TWpiSave::Failed);
    EXPECT_EQ(limitRows(), QStringList{"P 2012 Z1 A 300.00 0"});
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].contains(QStringLiteral("refused for the test")));
}

TEST_F(WpiEditsDb, AChangeRowHeldAtAnotherDeskRefusesTheSaveWithTheLockMessage)
{
    row(zad, QStringLiteral("P"), QStringLiteral("2012"), zf, 300, adopted);
    row(zad, QStringLiteral("P"), QStringLiteral("2012"), zf, 10, r);
    TdtmWPI& m = module();
    auto other = desk();
    // Left uncommitted on purpose: the open transaction keeps R's row locked while this desk
    // saves.
    other->execute(QStringLiteral("update PB_ZADANIA_K set KWOTA = 11 where ID_ZADANIA = :Z and ID_UCHWALY = :U"),
                   {{QStringLiteral("Z"), zad}, {QStringLiteral("U"), r}});
    EXPECT_EQ(SaveLimit(m, zad, TLimitLine{QStringLiteral("2012"), zf}, {QStringLiteral("2012"), zf, money(50), money(0)}), TWpiSave::Failed);
    EXPECT_EQ(dialogs.texts(), QStringList{db::kLockConflictMessage});
    // Rolled back before the rows are read, so neither the other desk's 11 nor this desk's 50 may
    // appear; R's row is still 10.
    other->rollback();
    other->close();
    EXPECT_EQ(limitRows(), (QStringList{"P 2012 Z1 A 300.00 0", "P 2012 Z1 R 10.00 0"}));
}

// Costs belong to the task and are keyed by year and source. The checks on the key are those of
// the limits, but a cost is stored as the amount itself and not as a difference.
TEST_F(WpiEditsDb, CostsAreCheckedAndStoredAsRowsOfKindU)
{
    TdtmWPI& m = module();
    // ROKB is read back too, to show that a new cost gets the budget year of the open window,
    // 2011, although the typed row does not give it.
    const auto costs = [&] {
        auto other = desk();
        db::Statement st(*other, QStringLiteral("select ROK, ID_ZF, cast(KWOTA as numeric(18,2)), ROKB from PB_ZADANIA_K where ID_ZADANIA = :Z"
                                                " and RODZAJ = 'U' and IDD = 0 order by ROK, ID_ZF"));
        st.bind(0, zad);
        st.execute();
        QStringList out;
        while (st.next())
            out << QStringLiteral("%1 %2 %3 %4").arg(st.value(0).toString(), source(st.value(1).toInt()),
                                                     st.value(2).value<Decimal>().toString(), st.value(3).toString());
        return out;
    };
    const struct {
        const char* name;
        std::optional<TCostRow> old;
        TCostRow now;
        TWpiSave result;
        QStringList messages, rows;
    } cases[] = {
        {"a new cost", std::nullopt, {QStringLiteral("2009"), zf, money(120)}, TWpiSave::Saved, {}, {"2009 Z1 120.00 2011"}},
        {"a negative amount is stored as 0", std::nullopt, {QStringLiteral("2010"), zf, money(-5)}, TWpiSave::Saved, {},
         {"2009 Z1 120.00 2011", "2010 Z1 0.00 2011"}},
        {"the same year and source again", std::nullopt, {QStringLiteral("2009"), zf, money(1)}, TWpiSave::Refused, {kWpiNotUnique},
         {"2009 Z1 120.00 2011", "2010 Z1 0.00 2011"}},
        {"no source", std::nullopt, {QStringLiteral("2008"), 0, money(1)}, TWpiSave::Refused, {kWpiMissingSource},
         {"2009 Z1 120.00 2011", "2010 Z1 0.00 2011"}},
        {"an edit keeping its key", TCostRow{QStringLiteral("2009"), zf, {}, {}, QStringLiteral("2011")},
         {QStringLiteral("2009"), zf, money(130)}, TWpiSave::Saved, {}, {"2009 Z1 130.00 2011", "2010 Z1 0.00 2011"}},
        {"an edit onto a used key", TCostRow{QStringLiteral("2009"), zf, {}, {}, QStringLiteral("2011")},
         {QStringLiteral("2010"), zf, money(130)}, TWpiSave::Refused, {kWpiNotUnique}, {"2009 Z1 130.00 2011", "2010 Z1 0.00 2011"}},
        {"an edit to another source", TCostRow{QStringLiteral("2009"), zf, {}, {}, QStringLiteral("2011")},
         {QStringLiteral("2009"), zf2, money(130)}, TWpiSave::Saved, {}, {"2009 Z2 130.00 2011", "2010 Z1 0.00 2011"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        EXPECT_EQ(SaveCost(m, zad, c.old, c.now), c.result);
        EXPECT_EQ(dialogs.texts(), c.messages);
        EXPECT_EQ(costs(), c.rows);
    }
    // The grid and the list follow the stored rows: 130 for 2009 and 0 for 2010 make two records
    // and a total of 130.
    EXPECT_EQ(m.qryNakPoniesione.RecordCount(), 2);
    EXPECT_EQ(m.qryListZadWPI.FieldByName("C_NAKLADY").AsDecimal(), money(130));
    dialogs.answer(ui::Button::Yes);
    EXPECT_EQ(DeleteCost(m, zad, {QStringLiteral("2010"), zf, {}, {}, QStringLiteral("2011")}), TWpiSave::Saved);
    EXPECT_EQ(costs(), QStringList{"2009 Z2 130.00 2011"});
}

// The split works like the limits: R's row holds the difference to the earlier resolutions, and at
// most one row of R exists for a year and group.
TEST_F(WpiEditsDb, TheGroupSplitUpdatesOneRowOfRAndTheComparisonFindsTheYearsThatDiffer)
{
    test::ParagraphGroupSpec g;
    g.kod = QStringLiteral("WM");
    g.nazwa = QStringLiteral("Wydatki majątkowe");
    const int group = test::AddParagraphGroup(seed(), g);
    // Sets the flag on all rows of the table, the new group's among them, before the window is
    // opened.
    seed().execute(QStringLiteral("UPDATE PB_S_GRUPY_PAR_X SET WPF = 'T'"));
    seed().execute(QStringLiteral("INSERT INTO PB_GRPAR_WPF (ID_ZADANIA, ID_GRPAR, ID_UCHWALY, ROK, WARTOSC) VALUES (:Z, :G, :U, '2012', 500)"),
                   {{QStringLiteral("Z"), zad}, {QStringLiteral("G"), group}, {QStringLiteral("U"), adopted}});
    seed().commit();
    row(zad, QStringLiteral("P"), QStringLiteral("2012"), zf, 1000, adopted);
    row(zad, QStringLiteral("P"), QStringLiteral("2013"), zf, 1000, adopted);
    TdtmWPI& m = module();
    const auto groupRows = [&] {
        // The inner select sorts the years before LIST joins them, so the text can be compared as
        // it stands.
        return committed(QStringLiteral("select list(ROK || ':' || cast(WARTOSC as numeric(18,2)), ' ') from (select ROK, WARTOSC from PB_GRPAR_WPF"
                                        " where ID_ZADANIA = :Z and ID_UCHWALY = :U order by ROK)"),
                         {{QStringLiteral("Z"), zad}, {QStringLiteral("U"), r}})
            .toString();
    };
    // 300 typed after on 500: R's row -200; a second edit updates the same row.
    EXPECT_EQ(SaveGroup(m, zad, {QStringLiteral("2012"), group, money(0), money(200)}), TWpiSave::Saved);
    EXPECT_EQ(groupRows(), QStringLiteral("2012:-200.00"));
    EXPECT_EQ(SaveGroup(m, zad, {QStringLiteral("2012"), group, money(500), money(0)}), TWpiSave::Saved);
    EXPECT_EQ(groupRows(), QStringLiteral("2012:500.00"));
    EXPECT_EQ(SaveGroup(m, zad, {QStringLiteral("2013"), group, money(900), money(0)}), TWpiSave::Saved);
    EXPECT_EQ(groupRows(), QStringLiteral("2012:500.00 2013:900.00"));
    // Group 0 means that none was chosen; the save is refused before anything is stored.
    EXPECT_EQ(SaveGroup(m, zad, {QStringLiteral("2013"), 0, money(1)}), TWpiSave::Refused);
    EXPECT_EQ(dialogs.texts(), QStringList{kWpiMissingGroup});
    ASSERT_EQ(m.qryGrParSuma.RecordCount(), 1);
    // 2012 gives 500 adopted + 500 by R, 2013 gives 900 by R, together 1900.
    EXPECT_EQ(m.qryGrParSuma.FieldByName("PO").AsDecimal(), money(1900));

    // Limits 1 000 / 1 000 against a split of 1 000 / 900: only 2013.
    EXPECT_EQ(CompareGroupsWithLimits(m), QStringList{QStringLiteral("2013")});
    dialogs.clear();
    ShowComparison(m);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Niezgodność z planami limitów dla:\n     \n     2013")});
    // Raises 2013 from 900 to 1000, equal to its limit, so no year differs any more.
    EXPECT_EQ(SaveGroup(m, zad, {QStringLiteral("2013"), group, money(1000), money(0)}), TWpiSave::Saved);
    EXPECT_TRUE(CompareGroupsWithLimits(m).isEmpty());

    // A delete takes R's row of the year and group; the adopted 500 stays.
    dialogs.answer(ui::Button::Yes);
    EXPECT_EQ(DeleteGroup(m, zad, QStringLiteral("2012"), group), TWpiSave::Saved);
    EXPECT_EQ(committed(QStringLiteral("select list(ID_UCHWALY || ':' || cast(WARTOSC as numeric(18,2))) from PB_GRPAR_WPF where ROK = '2012'"))
                  .toString(),
              QStringLiteral("%1:500.00").arg(adopted));
    EXPECT_EQ(groupRows(), QStringLiteral("2013:1000.00"));
    dialogs.clear();
    // R has no row for 2012 now. The delete is refused with a message and no question, although
    // the adopted row still shows the line.
    EXPECT_EQ(DeleteGroup(m, zad, QStringLiteral("2012"), group), TWpiSave::Refused);
    EXPECT_EQ(dialogs.texts(), QStringList{kWpiGroupNotChanged});
}

}  // namespace
}  // namespace tarvo::multiyear
