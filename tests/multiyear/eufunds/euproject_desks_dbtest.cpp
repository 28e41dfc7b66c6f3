// Two desks on one EU project task's limits: this desk (the module) has read the task's rows, the
// other desk commits a change of them, then this desk writes a change editor's value, the plan's
// "Kwota:" or a delete. The other desk's rows stay and this desk's value is written, or this desk
// is refused with the changed-rows message, nothing written, and the list shows what is stored.
// On the embedded engine and through the test run's server.

#include "support/Desks.h"
#include "support/EuFunds.h"
#include "support/SlwBFixture.h"

#include "core/SqlRoutines.h"

#include "multiyear/eufunds/dtmFundStrukt.h"
#include "multiyear/eufunds/dtmUE.h"
#include "platform/data/LoadedRows.h"

#include <functional>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::multiyear;

namespace {

class EuProjectDesks : public SlwBFixture, public ::testing::WithParamInterface<DeskLink> {
protected:
    void SetUp() override
    {
        if (GetParam() == DeskLink::Server && !throughServer()) GTEST_SKIP() << kNoServer;
        db::Connection& c = seed();
        plan = AddResolution(c, {QStringLiteral("2010"), 1, QStringLiteral("PB"), 0, QDate(2010, 1, 10)});
        change = AddResolution(c, {QStringLiteral("2010"), 1, QStringLiteral("KP"), 0, QDate(2010, 3, 10), 2});
        const int unit = AddUnit(c, {QStringLiteral("SP1"), QStringLiteral("JB"), QStringLiteral("Szkoła")});
        zf = AddFinancingSource(c, QStringLiteral("01"));
        const int klas = c.scalar(QStringLiteral("SELECT FIRST 1 ID_KLAS_UE FROM PB_S_KLAS_UE WHERE POZIOM = 2")).toInt();
        const int project = AddEuProject(c, QStringLiteral("UE-1"), klas);
        task = AddEuProjectTask(c, unit, project);
        for (const auto& [rok, kwota] : {std::pair{"2010", 250.0}, std::pair{"2011", 80.0}, std::pair{"2012", 50.0}})
            AddPositionSource(c, {0, task, zf, kwota, QLatin1String(rok), plan, QStringLiteral("P"), QStringLiteral("2010")});
        AddPositionSource(c, {0, task, zf, 30, QStringLiteral("2009"), plan, QStringLiteral("U"), QStringLiteral("2010")});
        start();
        dm->UserId = fullRights;
        other = desk();
    }
    void TearDown() override
    {
        ue.reset();
        fundStrukt.reset();
        if (other) other->close();
    }
    TdtmUE& open(int resolution, const QString& typSpr, const QDate& dataRozp)
    {
        ue.reset();
        fundStrukt = std::make_unique<TdtmFundStrukt>(*dm);
        ue = std::make_unique<TdtmUE>(*dm, *fundStrukt, TUeResolution{QStringLiteral("2010"), resolution, typSpr, dataRozp}, true);
        EXPECT_EQ(ue->SelectedTask(), task);
        return *ue;
    }
    // R's rows of the task: 2010 +10, 2011 +20, none of 2012; committed by the other desk.
    void resetRowsOf(int resolution)
    {
        other->execute(QStringLiteral("DELETE FROM PB_ZADANIA_K WHERE ID_ZADANIA = :T AND ID_UCHWALY = :U AND IDD = 0"),
                       {{"T", task}, {"U", resolution}});
        for (const auto& [rok, kwota] : {std::pair{"2010", 10.0}, std::pair{"2011", 20.0}})
            other->execute(QStringLiteral("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ROKB, ID_ZF, KWOTA, RODZAJ, IDD, ID_UCHWALY)"
                                          " VALUES (:T, :R, '2010', :ZF, :K, 'Z', 0, :U)"),
                           {{"T", task}, {"R", QLatin1String(rok)}, {"ZF", zf}, {"K", kwota}, {"U", resolution}});
        other->commit();
    }
    double amountOf(int resolution, const char* rok, const char* rodzaj = "PZ")
    {
        const QVariant v = other->scalar(QStringLiteral("SELECT SUM(KWOTA) FROM PB_ZADANIA_K WHERE ID_ZADANIA = :T AND ID_UCHWALY = :U AND IDD = 0"
                                                        " AND ROK = :R AND POSITION(RODZAJ IN CAST(:KINDS AS VARCHAR(4))) > 0"),
                                         {{"T", task}, {"U", resolution}, {"R", QLatin1String(rok)}, {"KINDS", QLatin1String(rodzaj)}});
        other->commit();
        return v.isNull() ? -1 : v.toDouble();
    }
    bool onRow(const char* rok) { return ue->qryZadaniaKUE.Locate(QStringLiteral("ROK;ID_ZF"), QVariantList{QLatin1String(rok), zf}); }

    int plan = 0, change = 0, zf = 0, task = 0;
    std::unique_ptr<db::Connection> other;
    std::unique_ptr<TdtmFundStrukt> fundStrukt;
    std::unique_ptr<TdtmUE> ue;
};

INSTANTIATE_TEST_SUITE_P(Desks, EuProjectDesks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return DeskLinkName(info.param); });

Decimal money(double v) { return Decimal::fromDouble(v, 2); }

}  // namespace

TEST_P(EuProjectDesks, AValueWrittenKeepsTheOtherDesksRowsOrIsRefused)
{
    using Write = std::function<bool(TdtmUE&)>;
    const Write increase30 = [](TdtmUE& m) { return m.ApplyChange(TUeChangeEditor::Increase, money(30)); };
    const Write amount30 = [](TdtmUE& m) { return m.SetLimitAmount(money(30)); };
    const Write remove = [](TdtmUE& m) { return m.DeleteLimit(); };
    struct Case {
        const char* name;
        bool planResolution;
        const char* otherYear;  // the other desk sets R's amount of the year to 6000 (adds the row where R has none)
        const char* year;       // where this desk writes
        Write write;
        bool refused;
        std::vector<std::pair<const char*, double>> after;  // R's amounts; -1: no row
    } cases[] = {
        {"an increase, the other desk's other year", false, "2011", "2010", increase30, false, {{"2010", 30}, {"2011", 6000}}},
        {"an increase, the same year", false, "2010", "2010", increase30, true, {{"2010", 6000}, {"2011", 20}}},
        {"an increase on a placeholder, the year added there", false, "2012", "2012", increase30, true, {{"2012", 6000}}},
        {"a delete, the same year", false, "2010", "2010", remove, true, {{"2010", 6000}}},
        {"a delete, the other desk's other year", false, "2011", "2010", remove, false, {{"2010", -1}, {"2011", 6000}}},
        {"the plan's amount, the other desk's other year", true, "2011", "2010", amount30, false, {{"2010", 30}, {"2011", 6000}}},
        {"the plan's amount, the same year", true, "2010", "2010", amount30, true, {{"2010", 6000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int r = c.planResolution ? plan : change;
        // The plan's own rows are the plan resolution's: the change reads them as "before".
        if (!c.planResolution) resetRowsOf(change);
        else
            other->execute(QStringLiteral("UPDATE PB_ZADANIA_K SET RODZAJ = 'P', KWOTA = CASE ROK WHEN '2010' THEN 250 WHEN '2011' THEN 80 ELSE 50 END"
                                          " WHERE ID_ZADANIA = :T AND ID_UCHWALY = :U AND IDD = 0 AND RODZAJ <> 'U'"),
                           {{"T", task}, {"U", plan}});
        other->commit();
        TdtmUE& m = c.planResolution ? open(plan, QStringLiteral("PB"), QDate(2010, 1, 10)) : open(change, QStringLiteral("KP"), QDate(2010, 3, 10));
        m.RefreshTaskTotals();
        ASSERT_TRUE(onRow(c.year));
        other->execute(QStringLiteral("UPDATE OR INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ROKB, ID_ZF, KWOTA, RODZAJ, IDD, ID_UCHWALY)"
                                      " VALUES (:T, :R, '2010', :ZF, 6000, 'Z', 0, :U) MATCHING (ID_ZADANIA, ROKB, ROK, ID_ZF, IDD, ID_UCHWALY)"),
                       {{"T", task}, {"R", QLatin1String(c.otherYear)}, {"ZF", zf}, {"U", r}});
        other->commit();
        dialogs.clear();
        EXPECT_EQ(c.write(m), !c.refused);
        EXPECT_EQ(dialogs.texts(), c.refused ? QStringList{data::kRowsChangedMessage} : QStringList{});
        for (const auto& [rok, v] : c.after) EXPECT_EQ(amountOf(r, rok), v) << rok;
        // The list shows what is stored.
        if (c.refused) {
            ASSERT_TRUE(onRow(c.otherYear));
            EXPECT_EQ(m.qryZadaniaKUE.FieldByName("KWOTA").Value().value<Decimal>(), money(6000));
        }
    }
}

// A cost incurred another desk changed since the list read it is not deleted.
TEST_P(EuProjectDesks, ACostChangedAtAnotherDeskIsNotDeleted)
{
    TdtmUE& m = open(change, QStringLiteral("KP"), QDate(2010, 3, 10));
    m.RefreshTaskTotals();
    ASSERT_EQ(m.qryZadaniaKUEu.RecordCount(), 1);
    other->execute(QStringLiteral("UPDATE PB_ZADANIA_K SET KWOTA = 35 WHERE ID_ZADANIA = :T AND RODZAJ = 'U'"), {{"T", task}});
    other->commit();
    EXPECT_FALSE(m.DeleteIncurred());
    EXPECT_EQ(dialogs.texts(), QStringList{data::kRowsChangedMessage});
    EXPECT_EQ(amountOf(plan, "2009", "U"), 35.0);
    // Read again (the refusal did it), the delete goes through.
    dialogs.clear();
    EXPECT_TRUE(m.DeleteIncurred());
    EXPECT_EQ(amountOf(plan, "2009", "U"), -1.0);
}

// A new project named with a classification item or a category of intervention the other desk
// deletes meanwhile: committed, the delete refuses the post with its message; still uncommitted,
// the other desk holds the row (the lock message). Either way no project is stored and the row
// stays as typed.
TEST_P(EuProjectDesks, AProjectOfAnItemOrCategoryTheOtherDeskDeletedIsRefused)
{
    // An item and two categories nothing names yet, made before the lists are read.
    const int parentItem = other->scalar(QStringLiteral("SELECT FIRST 1 ID_KLAS_UE FROM PB_S_KLAS_UE WHERE POZIOM = 2")).toInt();
    const int poziom = other->scalar(QStringLiteral("SELECT FIRST 1 ID_POZIOM FROM PB_S_POZ_KLAS_UE")).toInt();
    const int leaf = AddKlasUE(*other, {QStringLiteral("LZ"), parentItem, 3, poziom});
    const int category1 = AddKategoriaUE(*other, QStringLiteral("K1"));
    const int category2 = AddKategoriaUE(*other, QStringLiteral("K2"));
    TdtmUE& m = open(change, QStringLiteral("KP"), QDate(2010, 3, 10));
    const struct {
        const char* name;
        int klas, kat;
        const char* deletes;
        int deleted;
        bool commits;
        QString refusal;
    } cases[] = {
        {"an item deleted", leaf, 0, "DELETE FROM PB_S_KLAS_UE WHERE ID_KLAS_UE = :ID", leaf, true, kProjektKlasGone},
        {"a category deleted", parentItem, category1, "DELETE FROM PB_S_KATEGORIE_UE WHERE ID_KAT = :ID", category1, true, kProjektKategoriaGone},
        {"a category's delete not committed", parentItem, category2, "DELETE FROM PB_S_KATEGORIE_UE WHERE ID_KAT = :ID", category2, false,
         core::kLockMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data::DataSet& p = m.qryProjektyUE;
        p.Append();
        p.FieldByName("KOD").SetValue(QStringLiteral("UE-NOWY"));
        p.FieldByName("ID_KLAS_UE").SetValue(c.klas);
        if (c.kat) p.FieldByName("ID_KAT").SetValue(c.kat);
        p.FieldByName("DATA_OD").SetValue(QDate(2010, 1, 1));
        p.FieldByName("DATA_DO").SetValue(QDate(2012, 12, 31));
        EXPECT_EQ(other->execute(QLatin1String(c.deletes), {{"ID", c.deleted}}), 1);
        if (c.commits) other->commit();
        dialogs.clear();
        EXPECT_FALSE(PostRow(p));
        other->rollback();
        EXPECT_EQ(dialogs.texts(), QStringList{c.refusal});
        EXPECT_EQ(p.State(), data::DataSetState::Insert);
        EXPECT_EQ(p.FieldByName("KOD").AsString().trimmed(), QStringLiteral("UE-NOWY"));
        p.Cancel();
        EXPECT_EQ(other->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA_UE WHERE KOD = 'UE-NOWY'")).toInt(), 0);
        other->commit();
    }
}
