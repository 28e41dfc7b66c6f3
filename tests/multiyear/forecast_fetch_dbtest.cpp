// Amounts of a forecast fetched by the items' formulas, on a copy of the template database.

#include "multiyear/forecast/ForecastFetch.h"
#include "multiyear/forecast/FormulaRunner.h"
#include "platform/db/Connection.h"
#include "support/Builders.h"
#include "support/ForecastItems.h"
#include "support/TestDatabase.h"

#include <QHash>
#include <gtest/gtest.h>

namespace tarvo::multiyear {
namespace {

using tarvo::Decimal;

// Each fetched amount is the id of the resolution the formula was filled with, so a test reads
// which resolution a year was taken as of.
const char* const kResolutionId = "select ID_UCHWALY as wartosc from PB_UCHWALY_N where ID_UCHWALY = #idUchwaly#";

class ForecastFetch : public ::testing::Test {
protected:
    test::TestDatabase db;
    std::unique_ptr<db::Connection> conn = db.connect();

    // `formulas`: other items' formulas by id.
    TForecastModel model(const QString& a110Sql = QLatin1String(kResolutionId), const QHash<QString, QString>& formulas = {})
    {
        auto items = test::ForecastItemsAs<TWpfItem>();
        for (TWpfItem& it : items) {
            if (formulas.contains(it.id)) it.sql = formulas.value(it.id);
            if (it.id == QLatin1String("A110")) it.sql = a110Sql;
            if (it.id == QLatin1String("B100")) it.sql = QLatin1String(kResolutionId);
            if (it.id == QLatin1String("A110")) it.sqlTarvo = QStringLiteral("select #rok# || '.5' as wartosc from rdb$database");
            if (it.id == QLatin1String("A100")) it.sqlTarvo = QStringLiteral("select 1000 as wartosc from rdb$database");
            if (it.id == QLatin1String("A110")) it.sqlJst = QStringLiteral("select #rok# as wartosc from rdb$database");
        }
        TForecastModel m(items, 2011, 2013);
        for (const TWpfItem& it : items)
            if (it.suma == wkManual)
                for (int y = 2012; y <= 2013; ++y) m.SetIndicator(it.id, y, 100.0L, waByHand);
        return m;
    }
    int resolution(const QString& rokb, int podtyp, const QDate& dataU, int kolejU = 1)
    {
        return test::AddResolution(*conn, {rokb, 1, QStringLiteral("PB"), podtyp, dataU, kolejU});
    }
    static QString amount(const TForecastModel& m, const char* id, int year) { return m.Amount(QLatin1String(id), year).toString(); }
};

TEST_F(ForecastFetch, TheFirstYearIsTakenAsOfTheCurrentResolutionLaterYearsAsOfTheirProject)
{
    const int current = resolution(QStringLiteral("2011"), 2, QDate(2011, 3, 1));
    resolution(QStringLiteral("2011"), 8, QDate(2011, 1, 1));  // a project of the first year: not used
    resolution(QStringLiteral("2012"), 8, QDate(2011, 11, 5), 2);
    const int project2012 = resolution(QStringLiteral("2012"), 8, QDate(2011, 11, 5), 1);
    resolution(QStringLiteral("2012"), 2, QDate(2011, 10, 1));  // not a project
    TForecastModel m = model();
    const TPlanResolution cur{current, QDate(2011, 3, 1)};
    for (int y = 2011; y <= 2013; ++y) ASSERT_TRUE(FetchBudgetValues(*conn, m, y, cur, true).ok);
    EXPECT_EQ(amount(m, "A110", 2011), QStringLiteral("%1.0000").arg(current));
    EXPECT_EQ(amount(m, "A110", 2012), QStringLiteral("%1.0000").arg(project2012));
    EXPECT_EQ(amount(m, "A110", 2013), QStringLiteral("0.0000"));  // no project of 2013
    EXPECT_EQ(amount(m, "A100", 2012), QStringLiteral("%1.0000").arg(project2012));
    EXPECT_EQ(amount(m, "C100", 2012), QStringLiteral("0.0000"));  // A100 - B100, the same resolution
    // Formula items of a later year: indicators derived from the fetched amounts; the others kept.
    EXPECT_EQ(m.IndicatorAttr(QStringLiteral("A110"), 2012), waFromAmount);
    EXPECT_EQ(m.IndicatorAttr(QStringLiteral("A110"), 2013), waDefault);  // no resolution: reset, not derived
    EXPECT_EQ(m.IndicatorAttr(QStringLiteral("D110"), 2012), waByHand);
    EXPECT_TRUE(m.Changed);

    // Without deriving, the indicators of the year stay at the default.
    TForecastModel n = model();
    ASSERT_TRUE(FetchBudgetValues(*conn, n, 2012, cur, false).ok);
    EXPECT_EQ(n.IndicatorAttr(QStringLiteral("A110"), 2012), waDefault);
    EXPECT_EQ(n.Indicator(QStringLiteral("A110"), 2012), 100.0L);
}

TEST_F(ForecastFetch, AFailingFormulaRestoresEveryValueOfTheFetch)
{
    const int current = resolution(QStringLiteral("2011"), 2, QDate(2011, 3, 1));
    // A110 comes first and succeeds; B100's formula fails after it.
    auto items = test::ForecastItemsAs<TWpfItem>();
    for (TWpfItem& it : items) {
        if (it.id == QLatin1String("A110")) it.sql = QLatin1String(kResolutionId);
        if (it.id == QLatin1String("B100")) it.sql = QStringLiteral("select wartosc from NO_SUCH_TABLE");
    }
    TForecastModel f(items, 2011, 2013);
    f.SetAmount(QStringLiteral("A110"), 2011, Decimal::fromInt(5, 4));
    f.ResumYear(2011);
    const TFetchResult r = FetchBudgetValues(*conn, f, 2011, {current, QDate(2011, 3, 1)}, true);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains(QStringLiteral("NO_SUCH_TABLE"))) << r.message.toStdString();
    EXPECT_EQ(amount(f, "A110", 2011), QStringLiteral("5.0000"));
    EXPECT_EQ(amount(f, "A100", 2011), QStringLiteral("5.0000"));
    EXPECT_FALSE(f.Changed);

    // A text that is not one SELECT gives its item's message.
    for (TWpfItem& it : items)
        if (it.id == QLatin1String("B100")) it.sql = QStringLiteral("delete from PB_WPF_PROG");
    TForecastModel g(items, 2011, 2011);
    const TFetchResult refused = FetchBudgetValues(*conn, g, 2011, {current, QDate(2011, 3, 1)}, true);
    EXPECT_EQ(refused.message, TFormulaRunner::NotSelectText(QStringLiteral("B100")));
}

TEST_F(ForecastFetch, OpeningAVersionTakesOverChangedLimitsOnly)
{
    const int current = resolution(QStringLiteral("2011"), 2, QDate(2011, 3, 1));
    TForecastModel m = model();
    m.SetAmount(QStringLiteral("A110"), 2011, Decimal::fromInt(current, 4));
    ASSERT_TRUE(RefreshItemFromFormula(*conn, m, QStringLiteral("A110"), 2011, 2013, {current, QDate(2011, 3, 1)}).ok);
    EXPECT_EQ(m.IndicatorAttr(QStringLiteral("A110"), 2012), waByHand);  // 2012 and 2013 were 0 already: kept
    EXPECT_FALSE(m.Changed);
    m.SetAmount(QStringLiteral("A110"), 2011, Decimal::fromInt(1, 4));
    ASSERT_TRUE(RefreshItemFromFormula(*conn, m, QStringLiteral("A110"), 2011, 2013, {current, QDate(2011, 3, 1)}).ok);
    EXPECT_EQ(amount(m, "A110", 2011), QStringLiteral("%1.0000").arg(current));
    EXPECT_TRUE(m.Changed);
    // Not for a version that cannot be edited.
    m.Editable = false;
    m.Changed = false;
    m.SetAmount(QStringLiteral("A110"), 2011, Decimal::fromInt(1, 4));
    ASSERT_TRUE(RefreshItemFromFormula(*conn, m, QStringLiteral("A110"), 2011, 2013, {current, QDate(2011, 3, 1)}).ok);
    EXPECT_EQ(amount(m, "A110", 2011), QStringLiteral("1.0000"));
    EXPECT_FALSE(m.Changed);
}

// The limit items refreshed over the horizon, both items' formulas of a year run together: each
// item takes every year's result, one whose formula fails in a later year keeps all its amounts
// and gives its message while the other is refreshed; a second refresh with the kept results takes
// them over as they were found, without running the formulas again.
TEST_F(ForecastFetch, TheLimitItemsAreRefreshedWholeAndASecondRefreshTakesTheKeptResults)
{
    const int current = resolution(QStringLiteral("2011"), 2, QDate(2011, 3, 1));
    const int project2012 = resolution(QStringLiteral("2012"), 8, QDate(2011, 11, 5));
    const TPlanResolution cur{current, QDate(2011, 3, 1)};
    TForecastModel m = model(QLatin1String(kResolutionId),
                             {{QStringLiteral("B150"), QLatin1String(kResolutionId)},
                              {QStringLiteral("J110"), QStringLiteral("select 1 / (#rok# - 2012) as wartosc from rdb$database")}});
    m.SetAmount(QStringLiteral("J110"), 2011, Decimal::fromInt(7, 4));
    TLimitFormulaResults kept;
    const TFetchResult first = RefreshLimitItems(*conn, m, cur, kept);
    EXPECT_FALSE(first.ok);
    EXPECT_FALSE(first.message.isEmpty());
    EXPECT_EQ(amount(m, "B150", 2011), QStringLiteral("%1.0000").arg(current));
    EXPECT_EQ(amount(m, "B150", 2012), QStringLiteral("%1.0000").arg(project2012));
    EXPECT_EQ(amount(m, "B150", 2013), QStringLiteral("0.0000"));  // no project of 2013
    EXPECT_EQ(amount(m, "J110", 2011), QStringLiteral("7.0000"));  // 2011's result (-1) not taken: 2012 failed
    ASSERT_TRUE(kept.filled);

    // What the formulas read changes, the model is typed over: the kept results come back.
    const int project2013 = resolution(QStringLiteral("2013"), 8, QDate(2012, 11, 5));
    m.TypeAmount(QStringLiteral("B150"), 2012, Decimal::fromInt(5, 4), true);
    const TFetchResult second = RefreshLimitItems(*conn, m, cur, kept);
    EXPECT_EQ(second.message, first.message);
    EXPECT_EQ(amount(m, "B150", 2012), QStringLiteral("%1.0000").arg(project2012));
    EXPECT_EQ(amount(m, "B150", 2013), QStringLiteral("0.0000"));
    // Run afresh, the formulas see the new project.
    TLimitFormulaResults fresh;
    RefreshLimitItems(*conn, m, cur, fresh);
    EXPECT_EQ(amount(m, "B150", 2013), QStringLiteral("%1.0000").arg(project2013));
}

TEST_F(ForecastFetch, StartingValuesComeFromTheOwnAndTheSisterDatabase)
{
    TForecastModel m = model();
    const TFetchResult alone = FetchStartingValues(*conn, nullptr, m);
    EXPECT_TRUE(alone.ok);
    EXPECT_EQ(alone.message,
              QStringLiteral("Nie wskazano bazy danych programu księgowego. Wartości za lata 2008 i 2009 należy wpisać ręcznie."));
    EXPECT_EQ(m.StartingValue(srA110, 2010).toString(), QStringLiteral("2010.5000"));
    EXPECT_EQ(m.StartingValue(srA100, 2010).toString(), QStringLiteral("1000.0000"));
    EXPECT_EQ(m.StartingValue(srA110, 2009).toString(), QStringLiteral("0.0000"));
    EXPECT_NEAR(double(m.StartingRatio(2010)), 201.05, 1e-9);

    test::TestDatabase sisterDb;
    auto sister = sisterDb.connect();
    const TFetchResult both = FetchStartingValues(*conn, sister.get(), m);
    EXPECT_TRUE(both.ok);
    EXPECT_TRUE(both.message.isEmpty());
    EXPECT_EQ(m.StartingValue(srA110, 2008).toString(), QStringLiteral("8.0000"));  // '08'
    EXPECT_EQ(m.StartingValue(srA110, 2009).toString(), QStringLiteral("9.0000"));
    EXPECT_EQ(m.StartingValue(srA130, 2009).toString(), QStringLiteral("0.0000"));  // no formula given here
}

}  // namespace
}  // namespace tarvo::multiyear
