// Saving a forecast version: one transaction, a version changed elsewhere left alone.

#include "multiyear/forecast/ForecastLoad.h"
#include "multiyear/forecast/ForecastSave.h"
#include "platform/db/Connection.h"
#include "support/Builders.h"
#include "support/ForecastItems.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace tarvo::multiyear {
namespace {

using tarvo::Decimal;

Decimal d(const char* text) { return *Decimal::parse(QString::fromLatin1(text), 4); }

class ForecastSave : public ::testing::Test {
protected:
    // The order of these members matters: the connection needs the database and the version needs
    // the connection. They are destroyed in reverse, so the connection goes before its database.
    test::TestDatabase db;
    std::unique_ptr<db::Connection> conn = db.connect();
    int version = test::AddForecastVersion(*conn, {0, 1, QStringLiteral("2011"), QStringLiteral("2011"), QStringLiteral("2013")});

    // Built from the current value of version on each call, so a test that replaces the version
    // loads the new one.
    TWpfVersion stored() const { return {version, QStringLiteral("WPF"), 2011, 2013, wsOpen, {}}; }
    std::unique_ptr<TForecastModel> load() { return LoadForecast(*conn, test::ForecastItemsAs<TWpfItem>(), stored()); }

    // The forecast rows of the version: item, year and value of each amount and indicator.
    QStringList rows()
    {
        QStringList out;
        // The letter tells amounts (W) from indicators (I); amounts have no attribute and get a 0
        // to fill the column. UNION ALL keeps duplicate rows visible, and the ORDER BY makes two
        // results comparable as lists.
        db::Statement st(*conn, QStringLiteral(
                                    "SELECT 'W', p.ID_S_POZ, w.ROK, w.WARTOSC, 0 FROM PB_WPF_PROG_POZ p JOIN PB_WPF_PROG_WART w ON w.IDD = p.IDD"
                                    " WHERE p.ID_WPF_PROG = :V UNION ALL"
                                    " SELECT 'I', p.ID_S_POZ, k.ROK, k.WARTOSC, k.ATTR FROM PB_WPF_PROG_POZ p JOIN PB_WPF_PROG_WSK k ON k.IDD = p.IDD"
                                    " WHERE p.ID_WPF_PROG = :V ORDER BY 1, 2, 3"));
        st.bind(QStringLiteral("V"), version);
        st.execute();
        while (st.next())
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(st.value(0).toString(), st.value(1).toString().trimmed(), st.value(2).toString())
                       .arg(st.doubleValue(3), 0, 'f', 4)
                       .arg(st.value(4).toInt());
        // Ends the transaction of this read before the test goes on.
        conn->commit();
        return out;
    }
    // The query must use the parameter :V and return a single number.
    int count(const QString& sql)
    {
        const int n = conn->scalar(sql, {{QStringLiteral("V"), version}}).toInt();
        conn->commit();
        return n;
    }
};

// The second save has no new edits and must replace or update rows, not add to them. The typed
// values then have to appear in the tables and in a newly loaded model.
TEST_F(ForecastSave, TwiceGivesOneRowPerItemAndYearAndTheAmountsComeBack)
{
    auto m = load();
    ASSERT_TRUE(m->TypeAmount(QStringLiteral("A110"), 2011, d("1234567.89")));
    ASSERT_TRUE(m->TypeAmount(QStringLiteral("A110"), 2012, d("1300000.01")));
    // A typed indicator is stored with attribute -1. The one that follows from two typed amounts
    // gets -2: 1300000.01 / 1234567.89 gives 105.3000.
    ASSERT_TRUE(m->TypeIndicator(QStringLiteral("B100"), 2013, 104.25L));
    ASSERT_TRUE(m->TypeStartingValue(srA100, 2010, d("999.99")));
    ASSERT_TRUE(m->TypeStartingValue(srA110, 2008, d("12.5")));
    ASSERT_TRUE(m->TypeDebt(d("5000000")));
    ASSERT_TRUE(SaveForecast(*conn, version, *m).ok());
    EXPECT_FALSE(m->Changed);
    const QStringList first = rows();
    ASSERT_TRUE(SaveForecast(*conn, version, *m).ok());
    EXPECT_EQ(rows(), first);

    // 27 manual items: 3 amounts and 2 indicators each; the starting rows of the two computed or
    // summed items (A100, S100) and the debt (M100) besides.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_WPF_PROG_POZ WHERE ID_WPF_PROG = :V")), 27 + 3);
    // Counts the pairs of item and year that have more than one amount row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM (SELECT w.IDD, w.ROK FROM PB_WPF_PROG_WART w JOIN PB_WPF_PROG_POZ p"
                                   " ON p.IDD = w.IDD WHERE p.ID_WPF_PROG = :V GROUP BY w.IDD, w.ROK HAVING COUNT(*) > 1)")),
              0);
    EXPECT_TRUE(first.contains(QStringLiteral("W A110 2011 1234567.8900 0")));
    EXPECT_TRUE(first.contains(QStringLiteral("I A110 2012 105.3000 -2")));
    EXPECT_TRUE(first.contains(QStringLiteral("I B100 2013 104.2500 -1")));
    EXPECT_TRUE(first.contains(QStringLiteral("W A100 2010 999.9900 0")));
    EXPECT_TRUE(first.contains(QStringLiteral("W A110 2008 12.5000 0")));
    // The debt has no table of its own in these rows: it is stored as the M100 amount of 2010, the
    // year before the horizon.
    EXPECT_TRUE(first.contains(QStringLiteral("W M100 2010 5000000.0000 0")));

    // A second model, filled from the database alone.
    auto back = load();
    EXPECT_EQ(back->Amount(QStringLiteral("A110"), 2011).toString(), QStringLiteral("1234567.8900"));
    EXPECT_EQ(back->Amount(QStringLiteral("A110"), 2012).toString(), QStringLiteral("1300000.0100"));
    EXPECT_EQ(back->StartingValue(srA100, 2010).toString(), QStringLiteral("999.9900"));
    EXPECT_EQ(back->Debt().toString(), QStringLiteral("5000000.0000"));
    EXPECT_EQ(back->IndicatorAttr(QStringLiteral("B100"), 2013), waByHand);
}

// Two rows for the same item and year, 1 and 2, are both set to 7. The save neither removes one of
// them nor adds a third, so a later load gets the same value from either row.
TEST_F(ForecastSave, DuplicatedStartingRowsAreSetAlike)
{
    const int a100 = test::AddForecastPosition(*conn, version, QStringLiteral("A100"));
    test::AddForecastAmount(*conn, a100, QStringLiteral("2010"), 1);
    test::AddForecastAmount(*conn, a100, QStringLiteral("2010"), 2);
    auto m = load();
    ASSERT_TRUE(m->TypeStartingValue(srA100, 2010, d("7")));
    ASSERT_TRUE(SaveForecast(*conn, version, *m).ok());
    const QStringList all = rows();
    EXPECT_EQ(all.filter(QStringLiteral("W A100 2010")), QStringList({QStringLiteral("W A100 2010 7.0000 0"),
                                                                     QStringLiteral("W A100 2010 7.0000 0")}));
}

// The model was loaded while the version was open, and the state changes before the save. The save
// must look at the state again in the database; a row that has disappeared counts as changed too.
// The model stays marked as changed, so the edits are not taken for saved.
TEST_F(ForecastSave, AVersionApprovedOrMovedOnMeanwhileIsNotWritten)
{
    const struct {
        const char* what;
        const char* change;
    } cases[] = {
        {"approved", "UPDATE PB_WPF_PROG SET DATAZATW = CURRENT_DATE WHERE ID_WPF_PROG = :V"},
        {"adopted", "UPDATE PB_WPF_PROG SET STATUS = 9 WHERE ID_WPF_PROG = :V"},
        {"rejected", "UPDATE PB_WPF_PROG SET STATUS = 11 WHERE ID_WPF_PROG = :V"},
        {"deleted", "DELETE FROM PB_WPF_PROG WHERE ID_WPF_PROG = :V"},
    };
    for (const auto& c : cases) {
        auto m = load();
        ASSERT_TRUE(m->TypeAmount(QStringLiteral("A110"), 2011, d("1")));
        auto other = db.connect();
        other->execute(QLatin1String(c.change), {{QStringLiteral("V"), version}});
        // Committed before the save, so what the save meets is a new state and not a lock.
        other->commit();
        const TForecastSaveResult r = SaveForecast(*conn, version, *m);
        EXPECT_EQ(r.status, TForecastSaveResult::Status::StateChanged) << c.what;
        EXPECT_EQ(r.text, kForecastStateChanged) << c.what;
        EXPECT_TRUE(m->Changed) << c.what;
        // Nothing was saved for this version earlier, so a single row here would come from the
        // refused save.
        EXPECT_TRUE(rows().isEmpty()) << c.what;
        other->execute(QStringLiteral("DELETE FROM PB_WPF_PROG"));
        other->commit();
        // Each case spoils its version, so the next one starts with a new open version under a new
        // id.
        version = test::AddForecastVersion(*other, {0, 1, QStringLiteral("2011"), QStringLiteral("2011"), QStringLiteral("2013")});
    }
}

// The other connection has changed the version's row and not committed, which keeps the row
// locked. The save reports this with its own status and does not treat it as a changed state or a
// general error.
TEST_F(ForecastSave, AVersionHeldAtAnotherDeskGivesTheLockMessage)
{
    auto m = load();
    ASSERT_TRUE(m->TypeAmount(QStringLiteral("A110"), 2011, d("1")));
    auto other = db.connect();
    other->execute(QStringLiteral("UPDATE PB_WPF_PROG SET NR = 'Edytowana' WHERE ID_WPF_PROG = :V"), {{QStringLiteral("V"), version}});
    const TForecastSaveResult r = SaveForecast(*conn, version, *m);
    EXPECT_EQ(r.status, TForecastSaveResult::Status::Locked);
    EXPECT_EQ(r.text, QStringLiteral("Modyfikacja rekordu niemozliwa! Ktos inny modyfikuje ten rekord!"));
    EXPECT_TRUE(m->Changed);
    // Releases the row before the tables are read.
    other->rollback();
    EXPECT_TRUE(rows().isEmpty());
}

// A save that fails partway must undo the rows it has already written, while the model keeps the
// edits for another attempt.
TEST_F(ForecastSave, ARefusedRowLeavesTheDatabaseAndTheEditsAsTheyWere)
{
    auto m = load();
    ASSERT_TRUE(m->TypeAmount(QStringLiteral("A110"), 2011, d("100")));
    ASSERT_TRUE(SaveForecast(*conn, version, *m).ok());
    const QStringList before = rows();
    conn->execute(QStringLiteral("CREATE EXCEPTION WPF_REFUSED 'Odmowa zapisu'"));
    // The exception is committed first because the trigger's text refers to it.
    conn->commit();
    // Refuses only an indicator of 2013 typed by hand (-1). Other rows pass, so the save can get
    // some way before it fails.
    conn->execute(QStringLiteral("CREATE TRIGGER WPF_REFUSE FOR PB_WPF_PROG_WSK BEFORE INSERT OR UPDATE AS BEGIN"
                                 " IF (NEW.ROK = '2013' AND NEW.ATTR = -1) THEN EXCEPTION WPF_REFUSED; END"));
    conn->commit();
    ASSERT_TRUE(m->TypeAmount(QStringLiteral("A110"), 2011, d("200")));
    // Sets off the trigger. The new amount of A110 is acceptable by itself, so the old 100 in the
    // rows afterwards shows that the whole save was rolled back.
    ASSERT_TRUE(m->TypeIndicator(QStringLiteral("Z150"), 2013, 99.0L));
    const TForecastSaveResult r = SaveForecast(*conn, version, *m);
    EXPECT_EQ(r.status, TForecastSaveResult::Status::Error);
    // The message starts with the fixed text and also carries the database's own reason.
    EXPECT_TRUE(r.text.startsWith(kForecastSaveFailed)) << r.text.toStdString();
    EXPECT_TRUE(r.text.contains(QStringLiteral("Odmowa zapisu"))) << r.text.toStdString();
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(m->Changed);
    EXPECT_EQ(m->Amount(QStringLiteral("A110"), 2011).toString(), QStringLiteral("200.0000"));
}

}  // namespace
}  // namespace tarvo::multiyear
