// Two desks on the limits of one resolution: this desk (the module) reads a page's list, the other
// desk commits a change of R's rows, then this desk saves or deletes. The other desk's rows stay
// and this desk's change is written, or this desk is refused with the changed-rows message and
// nothing is written; a retry after a lock refusal does not write over what the other desk saved
// meanwhile. On the embedded engine and through the test run's server.

#include "multiyear/limits/LimitsFixture.h"

#include "core/SqlRoutines.h"
#include "multiyear/ResolutionState.h"

#include "platform/data/LoadedRows.h"
#include "support/Desks.h"

#include <functional>

namespace tarvo::test {
namespace {

using namespace multiyear;

QString q(const char* t) { return QString::fromUtf8(t); }

class LimitsDesks : public LimitsDb, public ::testing::WithParamInterface<DeskLink> {
protected:
    void SetUp() override
    {
        if (GetParam() == DeskLink::Server && !throughServer()) GTEST_SKIP() << kNoServer;
    }
    // R's rows of a table as "key|year|amount", read by the other desk.
    QStringList rOf(db::Connection& c, const char* table) { return stored(c, table, r); }
};

INSTANTIATE_TEST_SUITE_P(Desks, LimitsDesks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return DeskLinkName(info.param); });

using Sql = std::function<void(db::Connection&)>;

}  // namespace

// Each case on its own unit (or its unit's type or task): R holds 2012 +30 and 2013 -20 over the
// earlier resolution's 100 and 200; 2014 has only the earlier resolution's 300.
TEST_P(LimitsDesks, ASaveOrDeleteKeepsTheOtherDesksRowsOrIsRefused)
{
    struct Case {
        const char* name;
        TLimitLevel level;
        const char* otherSql;  // :K the entity, :JB its unit, :U R
        bool isDelete;
        const char* year;      // of this desk's change: 40 increase
        bool refused;
        QStringList after;     // R's rows of the level's table, entity first
    } cases[] = {
        {"a unit's other year", TLimitLevel::Unit, "UPDATE PB_LIMITY_WPF_JB SET KWOTA = -50 WHERE ID_JB = :K AND ID_UCHWALY = :U AND ROK = '2013'",
         false, "2012", false, {"%1|2012|40", "%1|2013|-50"}},
        {"a unit's same year", TLimitLevel::Unit, "UPDATE PB_LIMITY_WPF_JB SET KWOTA = 6000 WHERE ID_JB = :K AND ID_UCHWALY = :U AND ROK = '2012'",
         false, "2012", true, {"%1|2012|6000", "%1|2013|-20"}},
        {"a unit's year R had no row of", TLimitLevel::Unit,
         "INSERT INTO PB_LIMITY_WPF_JB (ID_JB, ID_UCHWALY, ROK, KWOTA) VALUES (:K, :U, '2014', 9)", false, "2014", true,
         {"%1|2012|30", "%1|2013|-20", "%1|2014|9"}},
        {"a unit's year deleted there", TLimitLevel::Unit, "DELETE FROM PB_LIMITY_WPF_JB WHERE ID_JB = :K AND ID_UCHWALY = :U AND ROK = '2012'",
         false, "2012", true, {"%1|2013|-20"}},
        {"a unit's same year deleted here", TLimitLevel::Unit,
         "UPDATE PB_LIMITY_WPF_JB SET KWOTA = 31 WHERE ID_JB = :K AND ID_UCHWALY = :U AND ROK = '2012'", true, "2012", true,
         {"%1|2012|31", "%1|2013|-20"}},
        {"a unit's other year deleted here", TLimitLevel::Unit,
         "UPDATE PB_LIMITY_WPF_JB SET KWOTA = -21 WHERE ID_JB = :K AND ID_UCHWALY = :U AND ROK = '2013'", true, "2012", false, {"%1|2013|-21"}},
        {"a type's same year", TLimitLevel::Type,
         "UPDATE PB_LIMITY_WPF_TYP SET KWOTA = 31 WHERE ID_TYP = :K AND ID_JB = :JB AND ID_UCHWALY = :U AND ROK = '2012'", false, "2012", true,
         {"%1|%2|2012|31", "%1|%2|2013|-20"}},
        {"a type's other year", TLimitLevel::Type,
         "UPDATE PB_LIMITY_WPF_TYP SET KWOTA = -21 WHERE ID_TYP = :K AND ID_JB = :JB AND ID_UCHWALY = :U AND ROK = '2013'", false, "2012", false,
         {"%1|%2|2012|40", "%1|%2|2013|-21"}},
        {"a task's same year", TLimitLevel::Task,
         "UPDATE PB_LIMITY_WPF_ZAD SET KWOTA = 31 WHERE ID_ZADANIA = :K AND ID_UCHWALY = :U AND ROK = '2012'", false, "2012", true,
         {"%1|2012|31", "%1|2013|-20"}},
    };
    const char* tables[] = {"PB_LIMITY_WPF_JB", "PB_LIMITY_WPF_TYP", "PB_LIMITY_WPF_ZAD"};
    // One unit per case, with its type's and task's rows: the cases do not meet.
    std::vector<std::pair<int, int>> entities;  // unit, task
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int u = AddUnit(seed(), {QStringLiteral("D%1").arg(i), QStringLiteral("JB"), QStringLiteral("Jednostka %1").arg(i)});
        const int t = task(QStringLiteral("ZD%1").arg(i), u);
        for (const auto& [rok, before, change] : {std::tuple{"2012", 100.0, 30.0}, std::tuple{"2013", 200.0, -20.0}}) {
            unitLimit(earlier, rok, before * 10, u);
            unitLimit(r, rok, change, u);
            typeLimit(earlier, rok, before * 5, type, u);
            typeLimit(r, rok, change, type, u);
            taskLimit(t, earlier, rok, before);
            taskLimit(t, r, rok, change);
        }
        unitLimit(earlier, "2014", 300, u);
        entities.emplace_back(u, t);
    }
    TdtmLimityWPF& m = open();
    auto other = desk();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto [u, t] = entities[i];
        choose(m, u, type, c.level == TLimitLevel::Task ? t : 0);
        data::DataSet& list = m.Limits(c.level);
        ASSERT_TRUE(list.Locate(q("ROK"), q(c.year)));
        const int key = c.level == TLimitLevel::Unit ? u : c.level == TLimitLevel::Type ? type : t;
        other->execute(QLatin1String(c.otherSql), {{q("K"), key}, {q("JB"), u}, {q("U"), r}});
        other->commit();
        dialogs.clear();
        const bool done = c.isDelete ? m.Delete(c.level) : m.Save({c.level, false, q(c.year), q("40"), q("0")});
        EXPECT_EQ(done, !c.refused);
        EXPECT_EQ(dialogs.texts(), c.refused ? QStringList{data::kRowsChangedMessage} : QStringList{});
        QStringList after;
        for (const QString& a : c.after) after << (c.level == TLimitLevel::Type ? a.arg(type).arg(u) : a.arg(key));
        const char* table = tables[int(c.level)];
        QStringList now;
        for (const QString& row : rOf(*other, table))
            if (row.startsWith(QString::number(key) + QLatin1Char('|')) && (c.level != TLimitLevel::Type || row.section(QLatin1Char('|'), 1, 1) == QString::number(u)))
                now << row;
        EXPECT_EQ(now, after);
    }
    other->close();
}

// The other desk holds R's row of 2012 (its save is under way): this desk's save is refused with
// the lock message; once that desk committed, the same save (the panel still open) is refused,
// not written over; read again, it goes through.
TEST_P(LimitsDesks, ARetryAfterALockRefusalDoesNotWriteOverTheOtherDesksSave)
{
    unitLimit(earlier, "2012", 100);
    unitLimit(r, "2012", 30);
    TdtmLimityWPF& m = open();
    choose(m, unit);
    ASSERT_TRUE(m.qryJBLimity.Locate(q("ROK"), q("2012")));
    auto other = desk();
    other->execute(q("UPDATE PB_LIMITY_WPF_JB SET KWOTA = 6000 WHERE ID_JB = :J AND ID_UCHWALY = :U"), {{q("J"), unit}, {q("U"), r}});
    const TLimitSave typed{TLimitLevel::Unit, false, q("2012"), q("0"), q("1000")};
    EXPECT_FALSE(m.Save(typed));
    EXPECT_EQ(dialogs.texts(), QStringList{core::kLockMessage});
    other->commit();
    dialogs.clear();
    EXPECT_FALSE(m.Save(typed));
    EXPECT_EQ(dialogs.texts(), QStringList{data::kRowsChangedMessage});
    EXPECT_EQ(rOf(*other, "PB_LIMITY_WPF_JB"), QStringList{QStringLiteral("%1|2012|6000").arg(unit)});
    m.Refresh(TLimitLevel::Unit, q("2012"));
    dialogs.clear();
    EXPECT_TRUE(m.Save(typed));
    EXPECT_EQ(rOf(*other, "PB_LIMITY_WPF_JB"), QStringList{QStringLiteral("%1|2012|-1000").arg(unit)});
    other->close();
}

// The other desk adopts the resolution after this desk read its limits: this desk's save or
// delete reads the resolution again under lock in its own transaction and is refused with the
// message, nothing written; an adoption not committed yet holds the resolution (the lock message).
TEST_P(LimitsDesks, ASaveOrDeleteUnderAResolutionTheOtherDeskAdoptedIsRefused)
{
    unitLimit(earlier, "2012", 100);
    unitLimit(r, "2012", 30);
    TdtmLimityWPF& m = open();
    choose(m, unit);
    auto other = desk();
    const struct {
        const char* name;
        bool isDelete;
        bool commits;
        QString refusal;
    } cases[] = {
        {"a save", false, true, kResolutionClosedForSave},
        {"a delete", true, true, kResolutionClosedForSave},
        {"a save while the adoption is not committed", false, false, core::kLockMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m.qryJBLimity.Locate(q("ROK"), q("2012")));
        other->execute(q("UPDATE PB_UCHWALY_N SET STATUS = 9 WHERE ID_UCHWALY = :U"), {{q("U"), r}});
        if (c.commits) other->commit();
        dialogs.clear();
        EXPECT_FALSE(c.isDelete ? m.Delete(TLimitLevel::Unit) : m.Save({TLimitLevel::Unit, false, q("2012"), q("40"), q("0")}));
        other->rollback();
        EXPECT_EQ(dialogs.texts(), QStringList{c.refusal});
        EXPECT_EQ(rOf(*other, "PB_LIMITY_WPF_JB"), QStringList{QStringLiteral("%1|2012|30").arg(unit)});
        other->execute(q("UPDATE PB_UCHWALY_N SET STATUS = 1 WHERE ID_UCHWALY = :U"), {{q("U"), r}});
        other->commit();
    }
    other->close();
}

}  // namespace tarvo::test
