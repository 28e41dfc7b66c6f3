// The forecast versions' workflow and the creation of a version, each one transaction.

#include "multiyear/forecast/ForecastLoad.h"
#include "multiyear/forecast/WpfVersions.h"
#include "platform/db/Connection.h"
#include "support/Builders.h"
#include "support/ForecastItems.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace tarvo::multiyear {
namespace {

// Runs the workflow steps and the creation of forecast versions against a test database, checking
// both the returned TWpfResult and the rows left in PB_WPF_PROG. The fixture holds one connection
// and one resolution. Tests seed versions in the state they need, call RunWpfStep or
// CreateWpfVersion, and read the outcome back through state() or a direct query. Reads on the
// shared connection end with a commit, so no transaction of theirs stays open when the next step
// starts.
const QDate kToday(2011, 5, 4);
// Expected when a version, or the resolution above it, is no longer in the state the operation
// needs. Creation returns it too, once the resolution has an adopted version.
const QString kChanged = QStringLiteral("Stan wersji zmienił się w międzyczasie.");

class WpfVersions : public ::testing::Test {
protected:
    // The members initialise in declaration order: conn needs db, and resolution needs conn.
    // Reordering them would use an object before it exists.
    test::TestDatabase db;
    std::unique_ptr<db::Connection> conn = db.connect();
    // Status 1 lets the steps run. The row goes to PB_UCHWALY_N, which the two-desk test later
    // locks and then sets to 9.
    int resolution = test::AddResolution(*conn, {QStringLiteral("2011"), 1, QStringLiteral("PW"), 0, QDate(2011, 3, 1), 1},
                                         QStringLiteral("PB_UCHWALY_N"));

    // Under status 1 the two dates tell the states apart: both null is open, zatw alone is
    // approved, both set is verified.
    int version(int status, const QDate& zatw = {}, const QDate& weryf = {}, int wersja = 1)
    {
        return test::AddForecastVersion(*conn, {resolution, status, QStringLiteral("2011"), {}, {}, wersja, QStringLiteral("WPF"), zatw, weryf});
    }
    // User 7 and kToday are fixed here, so the creation test can expect them in STARTOPER and
    // DATAROZP. A copySource of 0 asks for an empty version.
    TNewWpf newWpf(const char* nr, const char* rokDo, int copySource = 0, bool recalculate = false) const
    {
        TNewWpf n;
        n.idUchwaly = resolution;
        n.rok = QStringLiteral("2011");
        n.nr = QString::fromUtf8(nr);
        n.rokDo = QLatin1String(rokDo);
        n.userId = 7;
        n.today = kToday;
        n.copySource = copySource;
        n.recalculate = recalculate;
        return n;
    }
    // Gives "STATUS DATAZATW DATAWERYF LASTOPERMOD", or "gone" without a row. A null date becomes
    // empty text but keeps its separator, so a version approved but not verified reads "1
    // 2011-05-04  7" with two spaces.
    QString state(int id)
    {
        db::Statement st(*conn, QStringLiteral("SELECT STATUS, DATAZATW, DATAWERYF, LASTOPERMOD FROM PB_WPF_PROG WHERE ID_WPF_PROG = :V"));
        st.bind(QStringLiteral("V"), id);
        st.execute();
        QString s = QStringLiteral("gone");
        if (st.next())
            s = QStringLiteral("%1 %2 %3 %4")
                    .arg(st.value(0).toInt())
                    .arg(st.value(1).toDate().toString(Qt::ISODate), st.value(2).toDate().toString(Qt::ISODate))
                    .arg(st.value(3).toInt());
        st.close();
        conn->commit();
        return s;
    }
};

TEST_F(WpfVersions, EachStepMovesOnlyAVersionInTheStateItExpects)
{
    const QDate z(2011, 4, 1), w(2011, 4, 2);
    // Each case seeds one version from status, zatw and weryf and gives the state() text expected
    // after the step.
    const struct {
        const char* what;
        TWpfStep step;
        int status;
        QDate zatw, weryf;
        const char* after;  // empty: refused, state unchanged
    } cases[] = {
        {"approve an open one", TWpfStep::Approve, 1, {}, {}, "1 2011-05-04  7"},
        {"approve an approved one", TWpfStep::Approve, 1, z, {}, ""},
        {"verify an approved one", TWpfStep::Verify, 1, z, {}, "1 2011-04-01 2011-05-04 7"},
        {"verify an open one", TWpfStep::Verify, 1, {}, {}, ""},
        {"verify a verified one", TWpfStep::Verify, 1, z, w, ""},
        {"include a verified one", TWpfStep::Include, 1, z, w, "9 2011-04-01 2011-04-02 7"},
        {"include an approved one", TWpfStep::Include, 1, z, {}, ""},
        {"exclude an adopted one", TWpfStep::Exclude, 9, z, w, "1 2011-04-01 2011-04-02 7"},
        {"exclude an open one", TWpfStep::Exclude, 1, z, w, ""},
        {"reject an open one", TWpfStep::Reject, 1, z, {}, "11 2011-04-01  7"},
        {"reject a rejected one", TWpfStep::Reject, 11, {}, {}, ""},
        {"archive an open one", TWpfStep::Archive, 1, {}, {}, "10   7"},
        {"archive an adopted one", TWpfStep::Archive, 9, {}, {}, ""},
    };
    for (const auto& c : cases) {
        // Removes the previous case's version. An adopted one left at status 9 would make the
        // following include case fail for the wrong reason, as the two-desk test shows.
        conn->execute(QStringLiteral("DELETE FROM PB_WPF_PROG"));
        conn->commit();
        const int id = version(c.status, c.zatw, c.weryf);
        // Read before the step, so that a refusal can be shown to leave the dates and LASTOPERMOD
        // as they were too.
        const QString before = state(id);
        const TWpfResult r = RunWpfStep(*conn, c.step, resolution, id, 7, kToday);
        // The first character of an empty text is 0, so this expects ok exactly where an after
        // state is given.
        EXPECT_EQ(r.ok, *c.after != 0) << c.what;
        if (*c.after) EXPECT_EQ(state(id), QLatin1String(c.after)) << c.what;
        else {
            EXPECT_EQ(r.message, kChanged) << c.what;
            EXPECT_EQ(state(id), before) << c.what;
        }
    }
}

TEST_F(WpfVersions, IncludingRejectsTheOtherOpenVersionsAndExcludingReopensNone)
{
    const QDate z(2011, 4, 1), w(2011, 4, 2);
    const int chosen = version(1, z, w, 1);
    const int open = version(1, {}, {}, 2);
    // Approved but still status 1, so it counts among the open versions that the include rejects.
    const int approved = version(1, z, {}, 3);
    const int archived = version(10, {}, {}, 4);
    ASSERT_TRUE(RunWpfStep(*conn, TWpfStep::Include, resolution, chosen, 7, kToday).ok);
    // The space ends the status number, so a prefix cannot match a longer number.
    EXPECT_TRUE(state(chosen).startsWith(QStringLiteral("9 ")));
    EXPECT_TRUE(state(open).startsWith(QStringLiteral("11 ")));
    EXPECT_TRUE(state(approved).startsWith(QStringLiteral("11 ")));
    EXPECT_TRUE(state(archived).startsWith(QStringLiteral("10 ")));
    ASSERT_TRUE(RunWpfStep(*conn, TWpfStep::Exclude, resolution, chosen, 7, kToday).ok);
    // Excluding returns the chosen version to status 1, but the versions rejected with its
    // adoption stay at 11.
    EXPECT_TRUE(state(open).startsWith(QStringLiteral("11 ")));
}

TEST_F(WpfVersions, TwoDesksIncludingTwoVersionsAdoptOne)
{
    const QDate z(2011, 4, 1), w(2011, 4, 2);
    const int first = version(1, z, w, 1);
    const int second = version(1, z, w, 2);
    // A second connection, so that its uncommitted write conflicts with conn. Setting STATUS to
    // itself keeps the value but still locks the row until the rollback.
    auto desk = db.connect();
    // The other desk holds the resolution's row while it includes its version.
    desk->execute(QStringLiteral("UPDATE PB_UCHWALY_N SET STATUS = STATUS WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), resolution}});
    // The step reports the lock instead of the changed-state message, so it must take the
    // resolution's row before adopting.
    const TWpfResult blocked = RunWpfStep(*conn, TWpfStep::Include, resolution, first, 7, kToday);
    EXPECT_FALSE(blocked.ok);
    EXPECT_EQ(blocked.message, QStringLiteral("Modyfikacja rekordu niemozliwa! Ktos inny modyfikuje ten rekord!"));
    desk->rollback();
    // Adopting second also rejects first, so the late include finds first at 11 and another
    // version at 9.
    ASSERT_TRUE(RunWpfStep(*desk, TWpfStep::Include, resolution, second, 8, kToday).ok);
    const TWpfResult late = RunWpfStep(*conn, TWpfStep::Include, resolution, first, 7, kToday);
    EXPECT_FALSE(late.ok);
    EXPECT_EQ(late.message, kChanged);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_WPF_PROG WHERE STATUS = 9")).toInt(), 1);
    conn->commit();
    // Nor while the resolution is adopted itself.
    conn->execute(QStringLiteral("UPDATE PB_UCHWALY_N SET STATUS = 9 WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), resolution}});
    conn->commit();
    // The version itself is at 9 and could be excluded; the resolution's own status 9 is what
    // refuses the step.
    EXPECT_EQ(RunWpfStep(*conn, TWpfStep::Exclude, resolution, second, 7, kToday).message, kChanged);
}

TEST_F(WpfVersions, ANewVersionIsNumberedAboveEveryVersionOfTheResolution)
{
    // Neither seeded version is open, yet both count for numbering: the highest is 4, so the new
    // one gets 5.
    version(11, {}, {}, 4);
    version(10, {}, {}, 2);
    const auto items = test::ForecastItemsAs<TWpfItem>();
    const TWpfResult r = CreateWpfVersion(*conn, newWpf("Nr 1", "2014"), items);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    db::Statement st(*conn, QStringLiteral("SELECT WERSJA, ROK_OD, ROK_DO, STATUS, STARTOPER, DATAROZP FROM PB_WPF_PROG WHERE ID_WPF_PROG = :V"));
    st.bind(QStringLiteral("V"), r.id);
    st.execute();
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.value(0).toInt(), 5);
    EXPECT_EQ(st.value(1).toString(), QStringLiteral("2011"));
    EXPECT_EQ(st.value(2).toString(), QStringLiteral("2014"));
    EXPECT_EQ(st.value(3).toInt(), 1);
    EXPECT_EQ(st.value(4).toInt(), 7);
    EXPECT_EQ(st.value(5).toDate(), kToday);
    st.close();
    conn->commit();
    // An empty version holds no rows.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_WPF_PROG_POZ")).toInt(), 0);
    conn->commit();

    // 2010 lies one year below the accepted range, so the creation is refused with the range
    // message.
    const TWpfResult badYears =
        CreateWpfVersion(*conn, newWpf("Nr 2", "2010"), items);
    EXPECT_EQ(badYears.message, QStringLiteral("Rok zakończenia prognozy musi być liczbą z zakresu 2011–2080."));
    version(9, {}, {}, 6);
    const TWpfResult adopted =
        CreateWpfVersion(*conn, newWpf("Nr 3", "2014"), items);
    EXPECT_EQ(adopted.message, kChanged);
    // Two versions seeded at the start, one created and one adopted make four, so neither refused
    // creation left a row.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_WPF_PROG")).toInt(), 4);
    conn->commit();
}

TEST_F(WpfVersions, ACopyKeepsPastAndTypedAmountsAndProjectsTheRest)
{
    // Copying is asked for by resolution: copySource receives this id, not the id of the version
    // below it.
    const int source = test::AddResolution(*conn, {QStringLiteral("2011"), 9, QStringLiteral("PW"), 0, QDate(2011, 2, 1), 1},
                                           QStringLiteral("PB_UCHWALY_N"));
    const int adopted = test::AddForecastVersion(*conn, {source, 9, QStringLiteral("2011"), QStringLiteral("2010"), QStringLiteral("2013")});
    const int a110 = test::AddForecastPosition(*conn, adopted, QStringLiteral("A110"));
    const struct {
        const char* rok;
        double amount;
        int attr;  // 1: no indicator stored
    } rows[] = {{"2010", 100, 1}, {"2011", 200, waByHand}, {"2012", 500, waFromAmount}, {"2013", 999, waByHand}};
    for (const auto& r : rows) {
        test::AddForecastAmount(*conn, a110, QLatin1String(r.rok), r.amount);
        // The indicator 110 is a percentage of the previous year's amount, so 500 projects to 550.
        // 2010 gets none.
        if (r.attr != 1) test::AddForecastIndicator(*conn, a110, QLatin1String(r.rok), 110, r.attr);
    }
    const auto items = test::ForecastItemsAs<TWpfItem>();
    // Without recalculation 2012 keeps 500 and 2013 becomes 500 × 1.10 = 550. With it, 2012
    // becomes 200 × 1.10 = 220 and 2013 becomes 220 × 1.10 = 242.
    for (bool recalculate : {false, true}) {
        SCOPED_TRACE(recalculate);
        const TWpfResult r = CreateWpfVersion(*conn, newWpf("Kopia", "2013", source, recalculate), items);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        auto m = LoadForecast(*conn, items, {r.id, QStringLiteral("Kopia"), 2011, 2013, wsOpen, {}});
        // Typed by hand, so it survives both passes; projecting it from 2010 would have given 110.
        EXPECT_EQ(m->Amount(QStringLiteral("A110"), 2011).toString(), QStringLiteral("200.0000"));
        // 2012 was derived from an amount: kept unless everything is recalculated.
        EXPECT_EQ(m->Amount(QStringLiteral("A110"), 2012).toString(), recalculate ? QStringLiteral("220.0000") : QStringLiteral("500.0000"));
        // 2013 was not copied: projected from its indicator.
        EXPECT_EQ(m->Amount(QStringLiteral("A110"), 2013).toString(), recalculate ? QStringLiteral("242.0000") : QStringLiteral("550.0000"));
        // The source stores no amount for A100, so its value has to come from A110 below it.
        EXPECT_EQ(m->Amount(QStringLiteral("A100"), 2013).toString(), m->Amount(QStringLiteral("A110"), 2013).toString());
        // 2010 lies before the new version's first year, so it is read as a starting value and not
        // as an amount.
        EXPECT_EQ(m->StartingValue(srA110, 2010).toString(), QStringLiteral("100.0000"));
        // Rejects this pass's copy, so the next pass again starts with no open version under the
        // resolution.
        conn->execute(QStringLiteral("UPDATE PB_WPF_PROG SET STATUS = 11 WHERE ID_WPF_PROG = :V"), {{QStringLiteral("V"), r.id}});
        conn->commit();
    }
}

}  // namespace
}  // namespace tarvo::multiyear
