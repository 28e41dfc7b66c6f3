// Two desks on one forecast version, each with the version loaded: A changes cells and saves, then
// B, which loaded the version before A's save, saves its own change. A's values stay and B's
// change is written, or B's whole save is refused with the changed-rows message, nothing of it
// written and its edits kept for a reload. On the embedded engine and through the test run's server.

#include "multiyear/forecast/ForecastLoad.h"
#include "multiyear/forecast/ForecastSave.h"
#include "platform/data/LoadedRows.h"
#include "platform/db/Connection.h"
#include "support/Builders.h"
#include "support/Desks.h"
#include "support/ForecastItems.h"
#include "support/TestDatabase.h"

#include <functional>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::multiyear;

namespace {

Decimal d(const char* text) { return *Decimal::parse(QString::fromLatin1(text), 4); }

using Edit = std::function<void(TForecastModel&)>;

Edit amount(const char* id, int year, const char* value)
{
    return [=](TForecastModel& m) { ASSERT_TRUE(m.TypeAmount(QLatin1String(id), year, d(value))); };
}
Edit indicator(const char* id, int year, long double value)
{
    return [=](TForecastModel& m) { ASSERT_TRUE(m.TypeIndicator(QLatin1String(id), year, value)); };
}
Edit starting(TStartingRow row, int year, const char* value)
{
    return [=](TForecastModel& m) { ASSERT_TRUE(m.TypeStartingValue(row, year, d(value))); };
}
Edit both(Edit a, Edit b)
{
    return [=](TForecastModel& m) {
        a(m);
        b(m);
    };
}

class ForecastDesks : public ::testing::TestWithParam<DeskLink> {
protected:
    void SetUp() override
    {
        if (GetParam() == DeskLink::Server && !testServer()) GTEST_SKIP() << kNoServer;
    }
    // A fresh copy with the version saved once by a single desk (A110 100/110/120, B120 50/60/70,
    // the starting values of A100 and the debt), then the two desks.
    void make()
    {
        a.reset();
        b.reset();
        db = std::make_unique<TestDatabase>();
        {
            auto c = db->connect();
            version = AddForecastVersion(*c, {0, 1, QStringLiteral("2011"), QStringLiteral("2011"), QStringLiteral("2013")});
            c->commit();
            auto m = load(*c);
            for (const Edit& e : {amount("A110", 2011, "100"), amount("A110", 2012, "110"), amount("A110", 2013, "120"),
                                  amount("B120", 2011, "50"), amount("B120", 2012, "60"), amount("B120", 2013, "70"),
                                  starting(srA100, 2010, "900")})
                e(*m);
            m->TypeDebt(d("5000"));
            ASSERT_TRUE(SaveForecast(*c, version, *m).ok());
            c->close();
        }
        a = AttachDesk(db->path(), GetParam());
        b = AttachDesk(db->path(), GetParam());
    }
    std::unique_ptr<TForecastModel> load(db::Connection& c)
    {
        auto m = LoadForecast(c, ForecastItemsAs<TWpfItem>(), {version, QStringLiteral("WPF"), 2011, 2013, wsOpen, {}});
        c.commit();
        return m;
    }
    // The stored value of an amount ("W") or indicator ("I") cell, and how many rows it has.
    QString cell(const char* table, const char* id, int year)
    {
        const QString t = QLatin1String(table) == QLatin1String("W") ? QStringLiteral("PB_WPF_PROG_WART") : QStringLiteral("PB_WPF_PROG_WSK");
        db::Statement st(*a, QStringLiteral("SELECT t.WARTOSC FROM %1 t JOIN PB_WPF_PROG_POZ p ON p.IDD = t.IDD"
                                            " WHERE p.ID_WPF_PROG = :V AND p.ID_S_POZ = :S AND t.ROK = :R")
                                 .arg(t));
        st.bind(QStringLiteral("V"), version);
        st.bind(QStringLiteral("S"), QLatin1String(id));
        st.bind(QStringLiteral("R"), QString::number(year));
        st.execute();
        QStringList values;
        while (st.next()) values << QString::number(st.doubleValue(0));
        st.close();
        a->commit();
        return values.join(QLatin1Char(','));
    }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<db::Connection> a, b;
    int version = 0;
};

INSTANTIATE_TEST_SUITE_P(Desks, ForecastDesks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return DeskLinkName(info.param); });

}  // namespace

TEST_P(ForecastDesks, SaveKeepsTheOtherDesksValuesOrIsRefused)
{
    struct Check {
        const char* table;
        const char* id;
        int year;
        const char* value;
    };
    struct Case {
        const char* name;
        Edit a, b;
        bool refused;
        std::vector<Check> after;
    } cases[] = {
        {"A's amount, B's amount of another item", amount("A110", 2012, "111"), amount("B120", 2012, "66"), false,
         {{"W", "A110", 2012, "111"}, {"W", "B120", 2012, "66"}, {"W", "A110", 2013, "120"}}},
        {"A's amount, B's amount of another year of the same item", amount("A110", 2011, "101"), amount("A110", 2013, "133"), false,
         {{"W", "A110", 2011, "101"}, {"W", "A110", 2012, "110"}, {"W", "A110", 2013, "133"}}},
        // A year's indicator follows its amount: B's amount rewrites the indicator A's amount derived.
        {"A's amount, B's amount of the next year", amount("A110", 2012, "111"), amount("A110", 2013, "133"), true,
         {{"W", "A110", 2012, "111"}, {"W", "A110", 2013, "120"}}},
        {"A's indicator, B's starting value and amount", indicator("B120", 2013, 104.0L),
         both(starting(srA100, 2009, "800"), amount("A110", 2011, "101")), false,
         {{"I", "B120", 2013, "104"}, {"W", "A100", 2009, "800"}, {"W", "A110", 2011, "101"}, {"W", "A100", 2010, "900"}}},
        {"A's debt, B's amount", [](TForecastModel& m) { m.TypeDebt(d("7000")); }, amount("B120", 2011, "55"), false,
         {{"W", "M100", 2010, "7000"}, {"W", "B120", 2011, "55"}}},
        {"the same amount", amount("B120", 2012, "61"), amount("B120", 2012, "62"), true, {{"W", "B120", 2012, "61"}}},
        {"the same starting value", starting(srA100, 2010, "901"), starting(srA100, 2010, "902"), true, {{"W", "A100", 2010, "901"}}},
        {"A's amount, B's of the same cell and another", amount("A110", 2011, "105"), both(amount("B120", 2013, "77"), amount("A110", 2011, "106")),
         true, {{"W", "A110", 2011, "105"}, {"W", "B120", 2013, "70"}}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        make();
        auto mb = load(*b);
        auto ma = load(*a);
        t.a(*ma);
        ASSERT_TRUE(SaveForecast(*a, version, *ma).ok());
        t.b(*mb);
        const TForecastSaveResult r = SaveForecast(*b, version, *mb);
        EXPECT_EQ(r.ok(), !t.refused);
        if (t.refused) {
            EXPECT_EQ(r.status, TForecastSaveResult::Status::RowsChanged);
            EXPECT_EQ(r.text, data::kRowsChangedMessage);
            EXPECT_TRUE(mb->Changed);  // B's edits stay for a reload
        }
        for (const Check& c : t.after) EXPECT_EQ(cell(c.table, c.id, c.year), QLatin1String(c.value)) << c.id << ' ' << c.year;
        // One row per cell, whoever wrote it.
        for (const char* id : {"A110", "B120"})
            for (int y = 2011; y <= 2013; ++y) EXPECT_EQ(cell("W", id, y).count(QLatin1Char(',')), 0) << id << ' ' << y;
    }
}

// A save that succeeded is what the next save compares with: B saves twice while A saves between.
TEST_P(ForecastDesks, ASecondSaveComparesWithWhatTheFirstWrote)
{
    make();
    auto mb = load(*b);
    ASSERT_TRUE(mb->TypeAmount(QStringLiteral("B120"), 2011, d("51")));
    ASSERT_TRUE(SaveForecast(*b, version, *mb).ok());
    auto ma = load(*a);
    ASSERT_TRUE(ma->TypeAmount(QStringLiteral("A110"), 2013, d("121")));
    ASSERT_TRUE(SaveForecast(*a, version, *ma).ok());
    ASSERT_TRUE(mb->TypeAmount(QStringLiteral("B120"), 2011, d("52")));
    EXPECT_TRUE(SaveForecast(*b, version, *mb).ok());
    EXPECT_EQ(cell("W", "B120", 2011), QStringLiteral("52"));
    EXPECT_EQ(cell("W", "A110", 2013), QStringLiteral("121"));
    // A's next change of B's cell is refused: A loaded 51.
    ASSERT_TRUE(ma->TypeAmount(QStringLiteral("B120"), 2011, d("53")));
    EXPECT_EQ(SaveForecast(*a, version, *ma).status, TForecastSaveResult::Status::RowsChanged);
    EXPECT_EQ(cell("W", "B120", 2011), QStringLiteral("52"));
}
