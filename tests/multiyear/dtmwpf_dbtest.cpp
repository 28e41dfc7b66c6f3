// The forecast data module over the main data module on a copy of the template database.

#include "multiyear/forecast/dtmWPF.h"
#include "support/Builders.h"
#include "support/ForecastItems.h"
#include "support/MainModule.h"

#include <gtest/gtest.h>

namespace tarvo::multiyear {
namespace {

// Base for the tests of the forecast module. A test seeds its rows first and then calls `open()`,
// which connects, picks the year and the resolution and acquires the module; the queries are
// checked after that. `open()` takes one hold on the module, and the destructor gives back
// whatever holds are left.
class WpfModule : public test::MainDbFixture {
public:
    // Acquisitions are counted, and a test stopped by a failed assertion may leave one or more
    // behind, so the loop releases until `dtmWPF()` is null. This has to happen in the destructor
    // body, while `dm` still exists.
    ~WpfModule() override
    {
        while (dtmWPF()) TdtmWPF::ReleaseInstance();
        // The context set by `open()` holds a lambda that captures this fixture. It is cleared so
        // that a later test cannot call into a destroyed object.
        SetWpfContext({});
    }

    // Seeds a forecast resolution and returns its id. The defaults give an open one (status 1) of
    // 2011, first in its day; `kolejU` orders resolutions that share a date.
    int forecastResolution(const QDate& dataU, int status = 1, int kolejU = 1, const QString& rokb = QStringLiteral("2011"),
                           const QString& typspr = QStringLiteral("PW"))
    {
        return test::AddResolution(seed(), {rokb, status, typspr, 0, dataU, kolejU, QStringLiteral("WPF")},
                                   QStringLiteral("PB_UCHWALY_N"));
    }

    // Connects, makes 2011 and the forecast resolution `idUchwaly` current and acquires the module.
    TdtmWPF& open(int idUchwaly)
    {
        // The steps depend on each other: the year is set before the resolution is looked up, and
        // the context is set before the acquisition that needs it. They use EXPECT because the
        // ASSERT macros return without a value and cannot stand in a function that returns a
        // reference.
        dm = connect();
        EXPECT_TRUE(dm);
        EXPECT_TRUE(dm->SetYear(QStringLiteral("2011")));
        EXPECT_TRUE(dm->qryUchwalyWPF.Locate(QStringLiteral("ID_UCHWALY"), idUchwaly));
        // The lambda reads `dm` at each call instead of keeping the pointer it had here.
        SetWpfContext({[this] { return dm.get(); }});
        EXPECT_TRUE(TdtmWPF::AcquireInstance()) << dialogs.texts().join('|').toStdString();
        return *dtmWPF();
    }

    // Owned by the fixture and lent to the forecast module through the context, so it must outlive
    // every hold on that module.
    std::unique_ptr<core::TdtmMain> dm;
};

// Two extra items lie just outside 1 January 2011, one on each side. The list must come out
// without them and otherwise match `kForecastItems` row by row.
TEST_F(WpfModule, TheItemsAreThoseValidOnTheFirstDayOf2011InTheirOrder)
{
    year(QStringLiteral("2011"));
    const int u = forecastResolution(QDate(2011, 3, 1));
    // Becomes valid on 2012-01-01, so it is still in the future for budget year 2011.
    seed().execute(QStringLiteral("INSERT INTO PB_S_WPF (ID, KOLEJ, KOD, NAZWA, POZIOM, PARENT, SUMA, EDYCJA, USUWANIE, DATA_OD, DATA_DO)"
                                  " VALUES ('X100', 99100, '99.', 'Później', 0, 0, 1, 1, 1, '2012-01-01', '2080-12-31')"));
    // Its last valid day is 2010-12-31, one day too early.
    seed().execute(QStringLiteral("INSERT INTO PB_S_WPF (ID, KOLEJ, KOD, NAZWA, POZIOM, PARENT, SUMA, EDYCJA, USUWANIE, DATA_OD, DATA_DO)"
                                  " VALUES ('X200', 99200, '99.', 'Dawniej', 0, 0, 1, 1, 1, '2001-01-01', '2010-12-31')"));
    // The plain inserts are committed before `open()` connects, since another connection does not
    // see uncommitted rows.
    seed().commit();
    TdtmWPF& m = open(u);
    const std::vector<TWpfItem> items = m.Items();
    // An equal count shows that X100 and X200 were left out, and it keeps the index into
    // `kForecastItems` in the loop below within range.
    ASSERT_EQ(items.size(), test::kForecastItems.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& e = test::kForecastItems[i];
        EXPECT_EQ(items[i].id, QLatin1String(e.id));
        EXPECT_EQ(items[i].kolej, e.kolej) << e.id;
        EXPECT_EQ(items[i].poziom, e.poziom) << e.id;
        EXPECT_EQ(items[i].parent, e.parent) << e.id;
        EXPECT_EQ(items[i].suma, e.suma) << e.id;
        EXPECT_EQ(items[i].veralg, e.veralg) << e.id;
    }
    // The model built from them needs no item it lacks.
    EXPECT_TRUE(TForecastModel(items, 2011, 2014).MissingItemMessages().isEmpty());
}

// The status text comes from the status together with the approval and verification dates, and the
// filter decides which versions are listed.
TEST_F(WpfModule, TheVersionListShowsStatusTextsThroughTheBoxes)
{
    year(QStringLiteral("2011"));
    const int u = forecastResolution(QDate(2011, 3, 1));
    const int other = forecastResolution(QDate(2011, 4, 1));
    const QDate z(2011, 3, 2), w(2011, 3, 3);
    // Status 1 gives three texts depending on the two dates, and status 10 gives two. Status 9
    // reads "przyjęty" even with both dates set. The order matters: the checks below pick versions
    // by their index here.
    const struct {
        int status;
        QDate zatw, weryf;
        const char* text;
    } versions[] = {
        {1, {}, {}, "otwarty"},          {1, z, {}, "zatwierdzony"},         {1, z, w, "zweryfikowany"},
        {9, z, w, "przyjęty"},           {10, z, {}, "archiwalny-zatwierdzony"}, {11, {}, {}, "odrzucony"},
        {10, {}, {}, "archiwalny"},
    };
    // Filled in the order of `versions`, so `ids[i]` belongs to `versions[i]`; the version numbers
    // run from 1 to 7.
    QList<int> ids;
    int wersja = 0;
    for (const auto& v : versions) {
        test::ForecastVersionSpec s;
        s.idUchwaly = u;
        s.status = v.status;
        s.wersja = ++wersja;
        s.dataZatw = v.zatw;
        s.dataWeryf = v.weryf;
        ids << test::AddForecastVersion(seed(), s);
    }
    test::AddForecastVersion(seed(), other, 1);                           // another resolution
    test::AddForecastVersion(seed(), u, 1, QStringLiteral("2010"));        // another year
    TdtmWPF& m = open(u);

    // Without a filter set, the rejected version (index 5) and the archived one that was not
    // approved (index 6) are hidden, while the approved archived one (index 4) is shown.
    EXPECT_EQ(test::idsOf(m.qryProg, QStringLiteral("ID_WPF_PROG")), ids.mid(0, 5));
    TWpfStatusFilter all;
    all.all = true;
    m.SetStatusFilter(all);
    // Must hold before the loop, which reads row `i` of the query as `versions[i]`.
    ASSERT_EQ(test::idsOf(m.qryProg, QStringLiteral("ID_WPF_PROG")), ids);
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(m.qryProg.ValueAt(i, m.qryProg.FieldByName("C_STATUS").Index()).toString(), QString::fromUtf8(versions[i].text));
    // With just the last flag set, both versions of status 10 are listed, approved or not.
    TWpfStatusFilter archived{false, false, false, false, false, false, true};
    m.SetStatusFilter(archived);
    EXPECT_EQ(test::idsOf(m.qryProg, QStringLiteral("ID_WPF_PROG")), (QList<int>{ids[4], ids[6]}));
}

// Both versions have a position for A110, so the current version alone decides which one is shown.
// `b100` is the id of the second version's A110 position, not of item B100.
TEST_F(WpfModule, ThePositionsFollowTheItemAndTheVersion)
{
    year(QStringLiteral("2011"));
    const int u = forecastResolution(QDate(2011, 3, 1));
    const int v1 = test::AddForecastVersion(seed(), u, 1);
    const int v2 = test::AddForecastVersion(seed(), {u, 1, QStringLiteral("2011"), {}, {}, 2});
    const int a110 = test::AddForecastPosition(seed(), v1, QStringLiteral("A110"));
    // 2012 is inserted before 2011 so that the expected order 10, 20 can only come from sorting by
    // year.
    test::AddForecastAmount(seed(), a110, QStringLiteral("2012"), 20);
    test::AddForecastAmount(seed(), a110, QStringLiteral("2011"), 10);
    test::AddForecastIndicator(seed(), a110, QStringLiteral("2012"), 200, waFromAmount);
    const int b100 = test::AddForecastPosition(seed(), v2, QStringLiteral("A110"));
    test::AddForecastAmount(seed(), b100, QStringLiteral("2011"), 99);
    TdtmWPF& m = open(u);

    ASSERT_TRUE(m.qryPB_S_WPF.Locate(QStringLiteral("ID"), QStringLiteral("A110")));
    ASSERT_TRUE(m.qryProg.Locate(QStringLiteral("ID_WPF_PROG"), v1));
    ASSERT_EQ(m.qryProgPoz.RecordCount(), 1);
    EXPECT_EQ(m.qryProgPoz.FieldByName("IDD").AsInteger(), a110);
    EXPECT_EQ(test::idsOf(m.qryProgWart, QStringLiteral("WARTOSC")), (QList<int>{10, 20}));  // by year
    EXPECT_EQ(m.qryProgWsk.RecordCount(), 1);

    // Only the version moves here; the item stays on A110, and the position, amounts and
    // indicators must all follow.
    ASSERT_TRUE(m.qryProg.Locate(QStringLiteral("ID_WPF_PROG"), v2));
    EXPECT_EQ(m.qryProgPoz.FieldByName("IDD").AsInteger(), b100);
    EXPECT_EQ(test::idsOf(m.qryProgWart, QStringLiteral("WARTOSC")), QList<int>{99});
    EXPECT_TRUE(m.qryProgWsk.IsEmpty());

    // An item without a position in the version.
    ASSERT_TRUE(m.qryPB_S_WPF.Locate(QStringLiteral("ID"), QStringLiteral("B100")));
    EXPECT_TRUE(m.qryProgPoz.IsEmpty());
    EXPECT_TRUE(m.qryProgWart.IsEmpty());
    EXPECT_TRUE(m.qryProgWsk.IsEmpty());
}

// The copy source: each case seeds the resolutions beside the current one (dated 1 March 2011)
// and gives the one expected (0: none, -1: the current one itself).
struct CopySourceCase {
    const char* what;
    int currentStatus;
    // Called after the current resolution is seeded. It takes the base class because `CopySource`
    // is declared below; the lambdas cast it back, which is valid as only `CopySource` tests run
    // these cases.
    int (*seedOthers)(WpfModule& f);
};

// The public using-declarations let the lambdas of the case table, which are not members, call
// these two functions.
class CopySource : public WpfModule, public ::testing::WithParamInterface<CopySourceCase> {
public:
    using WpfModule::forecastResolution;
    using WpfModule::seed;
};

const CopySourceCase kCopySourceCases[] = {
    {"none adopted", 1, [](WpfModule&) { return 0; }},
    {"the current one adopted", 9, [](WpfModule&) { return -1; }},
    {"an earlier one", 1, [](WpfModule& f) { return static_cast<CopySource&>(f).forecastResolution(QDate(2011, 2, 1), 9); }},
    {"a later one passed over", 1,
     [](WpfModule& f) {
         auto& c = static_cast<CopySource&>(f);
         // 10 January comes before the current 1 March and is expected; 1 April is adopted too but
         // comes later.
         const int earlier = c.forecastResolution(QDate(2011, 1, 10), 9);
         c.forecastResolution(QDate(2011, 4, 1), 9);
         return earlier;
     }},
    {"the same day by the order within the day", 1,
     [](WpfModule& f) {
         auto& c = static_cast<CopySource&>(f);
         // The current resolution has order 1 on the same day, the others 0 and 2. The one with 2
         // is expected, so only the date limits the choice and the order ranks those within a day.
         c.forecastResolution(QDate(2011, 3, 1), 9, 0);
         return c.forecastResolution(QDate(2011, 3, 1), 9, 2);
     }},
    {"a correction counts", 1,
     [](WpfModule& f) {
         return static_cast<CopySource&>(f).forecastResolution(QDate(2011, 2, 1), 9, 1, QStringLiteral("2011"),
                                                                QStringLiteral("KW"));
     }},
    {"another year or a budget resolution does not", 1,
     [](WpfModule& f) {
         auto& c = static_cast<CopySource&>(f);
         // Adopted and earlier, but of 2010. The test creates that year for every case so that
         // this row can be seeded.
         c.forecastResolution(QDate(2010, 12, 1), 9, 1, QStringLiteral("2010"));
         test::AddResolution(c.seed(), {QStringLiteral("2011"), 9, QStringLiteral("PB"), 0, QDate(2011, 2, 1), 1});
         return 0;
     }},
    {"rejected and archived do not", 1,
     [](WpfModule& f) {
         auto& c = static_cast<CopySource&>(f);
         c.forecastResolution(QDate(2011, 2, 1), 11);
         c.forecastResolution(QDate(2011, 2, 2), 10);
         return 0;
     }},
};

TEST_P(CopySource, IsTheLatestAdoptedForecastOnOrBeforeTheCurrentOne)
{
    const CopySourceCase& c = GetParam();
    year(QStringLiteral("2010"));
    year(QStringLiteral("2011"));
    const int current = forecastResolution(QDate(2011, 3, 1), c.currentStatus);
    int expected = c.seedOthers(*this);
    // The id of the current resolution is not known when the table is written, so -1 stands for it
    // until here.
    if (expected < 0) expected = current;
    TdtmWPF& m = open(current);
    EXPECT_EQ(m.CopySource(), expected);
    // Without a source the copy queries stay closed.
    EXPECT_EQ(m.qryProgPozKopia.Active(), expected != 0);
    EXPECT_EQ(m.qryProgWartKopia.Active(), expected != 0);
    EXPECT_EQ(m.qryProgWskKopia.Active(), expected != 0);
}

// The tests are named by index because the descriptions contain spaces, which GoogleTest does not
// allow in test names.
INSTANTIATE_TEST_SUITE_P(Cases, CopySource, ::testing::ValuesIn(kCopySourceCases),
                         [](const ::testing::TestParamInfo<CopySourceCase>& i) { return "case" + std::to_string(i.index); });

// Amounts up to the budget year are copied whatever their indicator, here 2010 and 2011. Later
// ones are copied only if the indicator was derived from the amount: 2012 is, 2013 was entered by
// hand and 2014 has no indicator. That leaves 1, 2, 3, while all three indicators are read.
TEST_F(WpfModule, TheCopyReadsTheAdoptedVersionsPastYearsAndAmountsDerivedFromAmounts)
{
    year(QStringLiteral("2011"));
    const int adopted = forecastResolution(QDate(2011, 2, 1), 9);
    const int current = forecastResolution(QDate(2011, 3, 1));
    const int v = test::AddForecastVersion(seed(), {adopted, 9, QStringLiteral("2011"), QStringLiteral("2010"), QStringLiteral("2014")});
    test::AddForecastVersion(seed(), {adopted, 11, QStringLiteral("2011"), {}, {}, 2});
    const int idd = test::AddForecastPosition(seed(), v, QStringLiteral("A110"));
    const struct {
        const char* rok;
        double amount;
        int attr;  // 1: no indicator
    } rows[] = {{"2010", 1, 1}, {"2011", 2, waByHand}, {"2012", 3, waFromAmount}, {"2013", 4, waByHand}, {"2014", 5, 1}};
    for (const auto& r : rows) {
        test::AddForecastAmount(seed(), idd, QLatin1String(r.rok), r.amount);
        if (r.attr != 1) test::AddForecastIndicator(seed(), idd, QLatin1String(r.rok), 100, r.attr);
    }
    TdtmWPF& m = open(current);
    ASSERT_EQ(m.CopySource(), adopted);
    ASSERT_TRUE(m.qryPB_S_WPF.Locate(QStringLiteral("ID"), QStringLiteral("A110")));
    ASSERT_EQ(m.qryProgPozKopia.RecordCount(), 1);
    EXPECT_EQ(test::idsOf(m.qryProgWartKopia, QStringLiteral("WARTOSC")), (QList<int>{1, 2, 3}));
    EXPECT_EQ(m.qryProgWskKopia.RecordCount(), 3);
    ASSERT_TRUE(m.qryPB_S_WPF.Locate(QStringLiteral("ID"), QStringLiteral("A120")));
    EXPECT_TRUE(m.qryProgPozKopia.IsEmpty());
    EXPECT_TRUE(m.qryProgWartKopia.IsEmpty());
}

TEST_F(WpfModule, AVersionLoadsItsHorizonStartingValuesDebtAndIndicators)
{
    year(QStringLiteral("2011"));
    const int u = forecastResolution(QDate(2011, 3, 1));
    const int v = test::AddForecastVersion(seed(), {u, 1, QStringLiteral("2011"), QStringLiteral("2011"), QStringLiteral("2013")});
    const int approved = test::AddForecastVersion(
        seed(), {u, 1, QStringLiteral("2011"), QStringLiteral("2011"), QStringLiteral("2012"), 2, QStringLiteral("B"), QDate(2011, 3, 2)});
    const int a110 = test::AddForecastPosition(seed(), v, QStringLiteral("A110"));
    // The horizon is 2011 to 2013. The years 2008 to 2010 become starting values, and 2014 lies
    // beyond the end.
    const struct {
        const char* rok;
        double amount;
    } a110Rows[] = {{"2008", 100}, {"2009", 200}, {"2010", 300}, {"2011", 1234567.89}, {"2012", 1000.5}, {"2014", 9}};
    for (const auto& r : a110Rows) test::AddForecastAmount(seed(), a110, QLatin1String(r.rok), r.amount);
    // A100 is stored for 2010 only. Its starting value is that stored 1000, not A110's 300,
    // whereas its 2011 amount is summed from A110.
    const int a100 = test::AddForecastPosition(seed(), v, QStringLiteral("A100"));
    test::AddForecastAmount(seed(), a100, QStringLiteral("2010"), 1000);
    // The amount of M100 in the year before the horizon is what `Debt()` returns.
    const int m100 = test::AddForecastPosition(seed(), v, QStringLiteral("M100"));
    test::AddForecastAmount(seed(), m100, QStringLiteral("2010"), 5000);
    const int b100 = test::AddForecastPosition(seed(), v, QStringLiteral("B100"));
    test::AddForecastIndicator(seed(), b100, QStringLiteral("2012"), 105, waByHand);
    test::AddForecastIndicator(seed(), b100, QStringLiteral("2011"), 999, waByHand);  // the first year has none
    TdtmWPF& m = open(u);

    ASSERT_TRUE(m.qryProg.Locate(QStringLiteral("ID_WPF_PROG"), v));
    // The argument is the indicator for years without a stored one: B100 has 105 for 2012 but gets
    // 101 with `waDefault` for 2013.
    TForecastModel* f = m.LoadCurrentVersion(101.0L);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->FirstYear(), 2011);
    EXPECT_EQ(f->LastYear(), 2013);
    EXPECT_EQ(f->Amount(QStringLiteral("A110"), 2011).toString(), QStringLiteral("1234567.8900"));
    EXPECT_EQ(f->Amount(QStringLiteral("A110"), 2012).toString(), QStringLiteral("1000.5000"));
    EXPECT_EQ(f->Amount(QStringLiteral("A100"), 2011).toString(), QStringLiteral("1234567.8900"));  // the sum
    EXPECT_EQ(f->StartingValue(srA110, 2008).toString(), QStringLiteral("100.0000"));
    EXPECT_EQ(f->StartingValue(srA110, 2010).toString(), QStringLiteral("300.0000"));
    EXPECT_EQ(f->StartingValue(srA100, 2010).toString(), QStringLiteral("1000.0000"));
    EXPECT_EQ(f->Debt().toString(), QStringLiteral("5000.0000"));
    EXPECT_EQ(f->Amount(QStringLiteral("M100"), 2011).toString(), QStringLiteral("5000.0000"));  // computed
    // The 30 agrees with 2010, where A110 is 300 and A100 is 1000. 2008 and 2009 have no A100
    // amount; they count as 0 but stay in the divisor of 3.
    EXPECT_NEAR(double(f->Ratio(QStringLiteral("O110"), 2011)), 10.0, 1e-12);  // (0 + 0 + 30) / 3
    EXPECT_EQ(f->Indicator(QStringLiteral("B100"), 2012), 105.0L);
    EXPECT_EQ(f->IndicatorAttr(QStringLiteral("B100"), 2012), waByHand);
    EXPECT_EQ(f->Indicator(QStringLiteral("B100"), 2013), 101.0L);
    EXPECT_EQ(f->IndicatorAttr(QStringLiteral("B100"), 2013), waDefault);
    EXPECT_EQ(f->Indicator(QStringLiteral("C100"), 2013), 0.0L);  // computed: written by the computation
    EXPECT_TRUE(f->Editable);
    EXPECT_FALSE(f->Changed);
    // The returned pointer is the model that `Prognoza` holds, so the caller must not delete it.
    EXPECT_EQ(m.Prognoza.get(), f);

    // This version has an approval date, so it loads as not editable. It has no positions: amounts
    // read as zero, and without an argument the indicator is 100.
    ASSERT_TRUE(m.qryProg.Locate(QStringLiteral("ID_WPF_PROG"), approved));
    f = m.LoadCurrentVersion();
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->Editable);
    EXPECT_EQ(f->Nr(), QStringLiteral("B"));
    EXPECT_EQ(f->Amount(QStringLiteral("A110"), 2011).toString(), QStringLiteral("0.0000"));
    EXPECT_EQ(f->Indicator(QStringLiteral("A110"), 2012), 100.0L);
}

// `open()` holds the module once and the explicit acquisition makes it two. The first release must
// leave the same instance with its queries open; the second destroys it.
TEST_F(WpfModule, TheModuleLivesWhileAnybodyHoldsIt)
{
    year(QStringLiteral("2011"));
    const int u = forecastResolution(QDate(2011, 3, 1));
    TdtmWPF& m = open(u);
    EXPECT_TRUE(TdtmWPF::AcquireInstance());
    EXPECT_EQ(dtmWPF(), &m);
    EXPECT_EQ(TdtmWPF::UseCount(), 2);
    EXPECT_TRUE(TdtmWPF::ReleaseInstance());
    EXPECT_EQ(dtmWPF(), &m);
    EXPECT_TRUE(m.qryProg.Active());
    EXPECT_TRUE(TdtmWPF::ReleaseInstance());
    EXPECT_EQ(dtmWPF(), nullptr);
    // No dialog may have appeared so far, because the last check compares the whole list of texts
    // with a single message.
    EXPECT_TRUE(dialogs.texts().isEmpty());

    // Without the main module the acquisition fails with the module's name.
    SetWpfContext({});
    // `dm` is still connected; the empty context alone makes the acquisition fail, and no instance
    // may be left behind.
    EXPECT_FALSE(TdtmWPF::AcquireInstance());
    EXPECT_EQ(dtmWPF(), nullptr);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Niepowodzenie przy otwieraniu tabel bazy danych. [dtmWPF]")});
}

}  // namespace
}  // namespace tarvo::multiyear
