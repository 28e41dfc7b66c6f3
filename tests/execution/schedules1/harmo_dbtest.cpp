// The organ schedule on a seeded copy: the statistics of the linked unit plans, the sums per unit
// and for the organ at two grouping levels, and the adoption of the organ schedule as one
// transaction (its questions, its refusal without an adopted organ version, a lock conflict).

#include "execution/schedules1/HarmOFixture.h"

#include "execution/DataSetScope.h"
#include "execution/schedules1/HarmSchema.h"
#include "execution/schedules1/frmHarmStat.h"
#include "organ_budget/resolutions/HarmStat.h"
#include "core/SqlRoutines.h"
#include "support/ModalShown.h"

#include <QLabel>
#include <algorithm>
#include <map>
#include <set>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::execution;
using ui::Button;

namespace {

// The rows of a month table in its order, every flow, each as the texts `row` makes of it (from
// its values and its amounts) joined by "|".
template <typename Row>
QStringList rowsInOrder(data::DataSet& t, Row row)
{
    TAllRows all(t);
    QStringList out;
    for (int r = 0; r < t.RecordCount(); ++r) {
        auto v = [&](const char* f) -> QVariant { return t.ValueAt(r, t.FieldByName(f).Index()); };
        auto amount = [&](const char* f) -> QString { return QString::number(t.ValueAt(r, t.FieldByName(f).Index()).value<Decimal>().toDouble()); };
        out << QStringList(row(v, amount)).join(QLatin1Char('|'));
    }
    return out;
}

// The rows of a month table as "unit|key fields|M1|M2|WARTOSC" texts, every flow.
QStringList rowsOf(data::DataSet& t)
{
    QStringList out = rowsInOrder(t, [](auto v, auto amount) {
        return QStringList{v("ID_JEDN").toString(), v("PRZEPLYW").toString(), v("DZIAL").toString(), v("ROZDZ").toString(),
                           v("PAR").toString(), amount("M1"), amount("M2"), amount("WARTOSC")};
    });
    out.sort();
    return out;
}

}  // namespace

class HarmO : public HarmOFixture {};

TEST_F(HarmO, StatisticsNameTheVersionUsedAndCountWhatIsMissing)
{
    const int o = AddOrganVersion(seed(), resolution, QStringLiteral("2010"), 1);
    const Unit a = unit(QStringLiteral("A1"), o), b = unit(QStringLiteral("B2"), o), c = unit(QStringLiteral("C3"), o),
               d = unit(QStringLiteral("D4"), o);
    unit(QStringLiteral("E5"), o);
    // Versions are written out of order: the highest of a kind counts, not the last written.
    version(a.plan, 3, 0);
    version(a.plan, 2, 1, QDate(2010, 5, 1));
    version(a.plan, 1, 1);
    version(b.plan, 2, 9);
    version(b.plan, 1, 10);
    version(c.plan, 1, 1, QDate(2010, 5, 1));
    version(c.plan, 2, 1);
    version(d.plan, 2, 1);
    version(d.plan, 1, 1);
    open(o);

    const THarmStatistics stat = BuildHarmStatistics(dm->DB, o, rights.get());
    ASSERT_EQ(stat.rows.size(), 5u);
    const std::pair<const char*, const char*> expected[] = {
        {"A1", "3 - ostateczna"}, {"B2", "2 - uchwalona"}, {"C3", "1 - zatwierdzona"}, {"D4", "2 - robocza"}, {"E5", "brak"}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(stat.rows[i].jb, QString::fromLatin1(expected[i].first));
        EXPECT_EQ(stat.rows[i].wersja, QString::fromLatin1(expected[i].second)) << expected[i].first;
        EXPECT_EQ(stat.rows[i].o, i < 2) << expected[i].first;
    }
    EXPECT_EQ(stat.adopted, 1);
    EXPECT_EQ(stat.sumO, 3);  // C3, D4 and E5
    EXPECT_EQ(stat.sumH, 1);  // E5
    EXPECT_EQ(stat.oTitle(), QStringLiteral("Wersja uchwalona"));
    EXPECT_TRUE(HarmStatMissingFinal(dm->DB, o, rights.get()));
    EXPECT_TRUE(HarmStatMissingSchedules(dm->DB, o, rights.get()));

    // The adoption of a resolution asks the same figures once they are installed.
    InstallHarmStat();
    EXPECT_EQ(organ_budget::HarmStatMissingSchedules(dm->DB, o), 1);
    EXPECT_EQ(organ_budget::HarmStatMissingFinal(dm->DB, o), 3);
    organ_budget::SetHarmStat({});
}

TEST_F(HarmO, StatisticsWithoutAnAdoptedVersionTitleTheFinalOneAndNothingMissing)
{
    const int o = AddOrganVersion(seed(), resolution, QStringLiteral("2010"), 1);
    const Unit a = unit(QStringLiteral("A1"), o);
    version(a.plan, 1, 0);
    open(o);
    const THarmStatistics stat = BuildHarmStatistics(dm->DB, o, rights.get());
    ASSERT_EQ(stat.rows.size(), 1u);
    EXPECT_EQ(stat.oTitle(), QStringLiteral("Wersja ostateczna"));
    EXPECT_EQ(stat.sumO, 0);
    EXPECT_EQ(stat.sumH, 0);
    EXPECT_FALSE(HarmStatMissingFinal(dm->DB, o, rights.get()));
    EXPECT_FALSE(HarmStatMissingSchedules(dm->DB, o, rights.get()));
}

TEST_F(HarmO, StatisticsOfAUserWithoutTheAllUnitsRightCountOnlyTheirUnits)
{
    const int o = AddOrganVersion(seed(), resolution, QStringLiteral("2010"), 1);
    const Unit a = unit(QStringLiteral("A1"), o), b = unit(QStringLiteral("B2"), o), c = unit(QStringLiteral("C3"), o);
    unit(QStringLiteral("D4"), o);
    version(b.plan, 1, 1);
    version(c.plan, 1, 0);
    // Every right but I_JB; the units A1 (read) and B2 (read and write).
    QByteArray all(20, char(0xFF));
    QByteArray none = rightsOf({});
    for (const core::SecMenuEntry& e : core::RightsCatalogue())
        if (QLatin1String(e.kodPoz) != QLatin1String("I_JB")) core::SetRightsBit(none, e.bitPoz, true);
    const int user = AddOperator(seed(), QStringLiteral("OLA"), none, none);
    SetUnitRight(seed(), user, a.id, true, false);
    SetUnitRight(seed(), user, b.id, true, true);
    open(o, user);
    ASSERT_EQ(rights->GetRightLevel(QStringLiteral("I_JB")), core::rlNone);
    const THarmStatistics stat = BuildHarmStatistics(dm->DB, o, rights.get());
    ASSERT_EQ(stat.rows.size(), 2u);
    EXPECT_EQ(stat.rows[0].jb, QStringLiteral("A1"));
    EXPECT_EQ(stat.rows[1].jb, QStringLiteral("B2"));
    EXPECT_EQ(stat.sumO, 2);
    EXPECT_EQ(stat.sumH, 1);
    // With every right all four count.
    const THarmStatistics full = BuildHarmStatistics(dm->DB, o, nullptr);
    EXPECT_EQ(full.rows.size(), 4u);
    EXPECT_EQ(full.sumH, 2);
}

// Three units: the first sums its final version (not the later approved one), the second its
// approved one while the resolution is open, the third has none.
class HarmOCount : public HarmOFixture, public ::testing::WithParamInterface<int> {
protected:
    void seedThree()
    {
        o = AddOrganVersion(seed(), resolution, QStringLiteral("2010"), 1);
        const Unit a = unit(QStringLiteral("A1"), o), b = unit(QStringLiteral("B2"), o);
        unit(QStringLiteral("C3"), o);
        const int a1 = position(a.plan, 1200, QStringLiteral("430")), a2 = position(a.plan, 600, QStringLiteral("430")),
                  a3 = position(a.plan, 240, QStringLiteral("421"), QStringLiteral("75023")),
                  a4 = position(a.plan, 50, QStringLiteral("097"), QStringLiteral("75023"), QStringLiteral("D"));
        const int b1 = position(b.plan, 360, QStringLiteral("430")), b2 = position(b.plan, 120, QStringLiteral("421"));
        const int aFinal = version(a.plan, 1, 0), aApproved = version(a.plan, 2, 1, QDate(2010, 5, 1));
        line(aFinal, a1, 100, 100);
        line(aFinal, a2, 50, 50);
        line(aFinal, a3, 20, 20);
        line(aFinal, a4, 50);
        line(aApproved, a1, 999, 999);  // must not count
        const int bApproved = version(b.plan, 1, 1, QDate(2010, 5, 1)), bWorking = version(b.plan, 2, 1);
        line(bApproved, b1, 30, 30);
        line(bApproved, b2, 10, 10);
        line(bWorking, b1, 777);  // must not count
    }
    int o = 0;
};

TEST_P(HarmOCount, PerUnitRowsAndTheOrganTotalsSumTheChosenLines)
{
    seedThree();
    SetScheduleLevel(seed(), GetParam());
    open(o);
    organ->CountOrganSchedule();
    const QString a = QString::number(committed(QStringLiteral("SELECT ID_JB FROM PB_S_JB WHERE KOD_JB = 'A1'")).toInt());
    const QString b = QString::number(committed(QStringLiteral("SELECT ID_JB FROM PB_S_JB WHERE KOD_JB = 'B2'")).toInt());
    if (GetParam() == 0) {
        // Key DZIAL;ROZDZ;PAR;PAR4;ID_ZADANIA within the flow: A1's two 430 positions are one line.
        EXPECT_EQ(rowsOf(organ->memHarmJPoz),
                  (QStringList{a + "|D|750|75023|097|50|0|50", a + "|W|600|60016|430|150|150|1800", a + "|W|750|75023|421|20|20|240",
                               b + "|W|600|60016|421|10|10|120", b + "|W|600|60016|430|30|30|360"}));
        EXPECT_EQ(rowsOf(organ->memHarmOPoz),
                  (QStringList{"-1|D|750|75023|097|50|0|50", "-1|W|600|60016|421|10|10|120", "-1|W|600|60016|430|180|180|2160",
                               "-1|W|750|75023|421|20|20|240"}));
    } else {
        // One amount per unit and flow.
        EXPECT_EQ(rowsOf(organ->memHarmJPoz),
                  (QStringList{a + "|D||||50|0|50", a + "|W||||170|170|2040", b + "|W||||40|40|480"}));
        EXPECT_EQ(rowsOf(organ->memHarmOPoz), (QStringList{"-1|D||||50|0|50", "-1|W||||210|210|2520"}));
    }
    // The flow choice shows expenditure only; the organ's unit and version are -1.
    organ->SetFlow(1);
    EXPECT_EQ(organ->memHarmOPoz.RecordCount(), GetParam() == 0 ? 3 : 1);
    EXPECT_EQ(organ->memHarmOPoz.FieldByName("ID_HARM").AsInteger(), -1);
    // Every line puts its first amount in January and the rest in each later month.
    EXPECT_DOUBLE_EQ(organ->memHarmOPoz.FieldByName("SUM").AsDecimal().toDouble(),
                     organ->memHarmOPoz.FieldByName("M1").AsDecimal().toDouble() +
                         11 * organ->memHarmOPoz.FieldByName("M2").AsDecimal().toDouble());
}

INSTANTIATE_TEST_SUITE_P(Levels, HarmOCount, ::testing::Values(0, 6));

TEST_F(HarmO, AnAdoptedResolutionSumsOnlyFinalOrAdoptedSchedules)
{
    const int o = AddOrganVersion(seed(), resolution, QStringLiteral("2010"), 1);
    const Unit a = unit(QStringLiteral("A1"), o), b = unit(QStringLiteral("B2"), o);
    const int a1 = position(a.plan, 120), b1 = position(b.plan, 120);
    line(version(a.plan, 1, 9), a1, 10, 10);
    line(version(b.plan, 1, 1, QDate(2010, 5, 1)), b1, 10, 10);
    open(o, 0, true);
    organ->CountOrganSchedule();
    TAllRows all(organ->memHarmJPoz);
    ASSERT_EQ(organ->memHarmJPoz.RecordCount(), 1);
    EXPECT_EQ(organ->memHarmJPoz.FieldByName("ID_JEDN").AsString(), QString::number(a.id));
    EXPECT_EQ(organ->memHarmJPoz.FieldByName("KOD_JB").AsString(), QStringLiteral("A1"));
}

// Each line's amounts count rounded to the split's four decimals, then they are summed: two
// halves of the fourth decimal make two units of it, two smaller remainders nothing.
TEST_F(HarmO, EachLineCountsItsAmountsRoundedToFourDecimals)
{
    const int o = AddOrganVersion(seed(), resolution, QStringLiteral("2010"), 1);
    const Unit a = unit(QStringLiteral("A1"), o);
    const int p1 = position(a.plan, 0.00005), p2 = position(a.plan, 0.00005);
    const int h = version(a.plan, 1, 0);
    line(h, p1, 0.00005, 0.00004);
    line(h, p2, 0.00005, 0.00004);
    open(o);
    organ->CountOrganSchedule();
    for (data::MemTable* t : {static_cast<data::MemTable*>(&organ->memHarmJPoz), static_cast<data::MemTable*>(&organ->memHarmOPoz)}) {
        SCOPED_TRACE(t->Name.toStdString());
        TAllRows all(*t);
        ASSERT_EQ(t->RecordCount(), 1);
        t->First();
        EXPECT_EQ(t->FieldByName("WARTOSC").AsDecimal().toString(), QStringLiteral("0.0002"));
        EXPECT_EQ(t->FieldByName("M1").AsDecimal().toString(), QStringLiteral("0.0002"));
        EXPECT_EQ(t->FieldByName("M2").AsDecimal().toString(), QStringLiteral("0.0000"));
        EXPECT_EQ(t->FieldByName("SUM").AsDecimal().toString(), QStringLiteral("0.0002"));
    }
}

// The server's rounding of each line matches Amount's, halves away from zero on both sides, for
// amounts of every size; each value is its own paragraph, so its own row.
TEST_F(HarmO, TheServerRoundsEachLineAsAmountDoes)
{
    const double values[] = {0.00005, -0.00005, 0.00015, -0.00025, 0.000049999, 1234567.12345, -1234567.12345, 0.1 + 0.2, 99999999.99995};
    const int o = AddOrganVersion(seed(), resolution, QStringLiteral("2010"), 1);
    const Unit a = unit(QStringLiteral("A1"), o);
    const int h = version(a.plan, 1, 0);
    std::map<QString, double> byPar;
    int n = 0;
    for (double v : values) {
        const QString par = QString::number(401 + n++);
        line(h, position(a.plan, v, par), v, -v);
        byPar[par] = v;
    }
    SetScheduleLevel(seed(), 0);
    open(o);
    organ->CountOrganSchedule();
    data::DataSet& t = organ->memHarmJPoz;
    TAllRows all(t);
    ASSERT_EQ(t.RecordCount(), int(byPar.size()));
    for (int r = 0; r < t.RecordCount(); ++r) {
        const double v = byPar.at(t.ValueAt(r, t.FieldByName("PAR").Index()).toString());
        SCOPED_TRACE(QString::number(v, 'g', 17).toStdString());
        EXPECT_EQ(t.ValueAt(r, t.FieldByName("WARTOSC").Index()).value<Decimal>(), Amount(v));
        EXPECT_EQ(t.ValueAt(r, t.FieldByName("M1").Index()).value<Decimal>(), Amount(v));
        EXPECT_EQ(t.ValueAt(r, t.FieldByName("M2").Index()).value<Decimal>(), Amount(-v));
    }
}

// The count takes from each unit plan the version ChooseScheduleVersion picks from the same
// versions (each case one unit, its versions' lines told apart by their amount), while the
// resolution is open and once it is adopted.
class HarmOChoice : public HarmOFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(HarmOChoice, TheCountSumsTheVersionTheRuleChooses)
{
    struct Version {
        int wersja, status;
        bool approved;
    };
    struct Case {
        const char* what;
        std::vector<Version> versions;  // in the order they are made
    };
    const Case cases[] = {
        {"final and a later approved", {{1, 0, false}, {2, 1, true}}},
        {"adopted among working ones", {{1, 1, false}, {2, 9, false}, {3, 1, false}}},
        {"two finals", {{1, 0, false}, {2, 0, false}}},
        {"approved and a later working one", {{1, 1, true}, {2, 1, false}}},
        {"two working ones", {{1, 1, false}, {2, 1, false}}},
        {"the higher version made first", {{2, 1, false}, {1, 1, false}}},
        {"two approved, the higher made first", {{3, 1, true}, {1, 1, true}, {2, 1, false}}},
        {"archived only", {{1, 10, false}}},
        {"no version", {}},
    };
    const bool adopted = GetParam();
    const int o = AddOrganVersion(seed(), resolution, QStringLiteral("2010"), 1);
    std::map<int, std::pair<const char*, double>> expected;  // unit -> case, its M1 (0: no row)
    int n = 0;
    for (const Case& c : cases) {
        const Unit u = unit(QStringLiteral("U%1").arg(++n), o);
        const int p = position(u.plan, 1000);
        std::vector<std::pair<int, THarmVersionFacts>> made;
        std::map<int, double> amountOf;
        for (size_t j = 0; j < c.versions.size(); ++j) {
            const Version& v = c.versions[j];
            const int h = version(u.plan, v.wersja, v.status, v.approved ? QDate(2010, 5, 1) : QDate());
            amountOf[h] = 10.0 * double(j + 1);
            line(h, p, amountOf[h]);
            made.push_back({v.wersja, {h, v.status, v.approved}});
        }
        std::stable_sort(made.begin(), made.end(), [](const auto& x, const auto& y) {
            return x.first != y.first ? x.first < y.first : x.second.idHarm < y.second.idHarm;
        });
        std::vector<THarmVersionFacts> facts;
        for (const auto& m : made) facts.push_back(m.second);
        const int chosen = ChooseScheduleVersion(facts, adopted);
        expected[u.id] = {c.what, chosen ? amountOf[chosen] : 0.0};
    }
    open(o, 0, adopted);
    organ->CountOrganSchedule();
    std::map<int, double> counted;
    data::DataSet& t = organ->memHarmJPoz;
    TAllRows all(t);
    for (int r = 0; r < t.RecordCount(); ++r)
        counted[t.ValueAt(r, t.FieldByName("ID_JEDN").Index()).toInt()] = t.ValueAt(r, t.FieldByName("M1").Index()).value<Decimal>().toDouble();
    for (const auto& [unitId, e] : expected) {
        const auto c = counted.find(unitId);
        EXPECT_EQ(c == counted.end() ? 0.0 : c->second, e.second) << e.first;
    }
}

INSTANTIATE_TEST_SUITE_P(OpenAndAdopted, HarmOChoice, ::testing::Bool());

// A null code and a blank one are the same key: the lines sum together per unit and in the
// organ's total, and each unit row keeps what its own first line held (null or empty).
TEST_F(HarmO, ANullCodeAndABlankOneSumAsOneKey)
{
    const int o = AddOrganVersion(seed(), resolution, QStringLiteral("2010"), 1);
    const Unit a = unit(QStringLiteral("A1"), o), b = unit(QStringLiteral("B2"), o);
    const int pa = position(a.plan, 10), pb = position(b.plan, 20);
    seed().execute(QStringLiteral("UPDATE PB_BUDZET_J_POZ SET PAR4 = NULL WHERE IDD = :P"), {{QStringLiteral("P"), pa}});
    seed().execute(QStringLiteral("UPDATE PB_BUDZET_J_POZ SET PAR4 = '' WHERE IDD = :P"), {{QStringLiteral("P"), pb}});
    seed().commit();
    line(version(a.plan, 1, 0), pa, 10);
    line(version(b.plan, 1, 0), pb, 20);
    SetScheduleLevel(seed(), 0);
    open(o);
    organ->CountOrganSchedule();
    organ->SetFlow(1);
    ASSERT_EQ(organ->memHarmOPoz.RecordCount(), 1);
    EXPECT_EQ(organ->memHarmOPoz.FieldByName("M1").AsDecimal().toDouble(), 30.0);
    ASSERT_EQ(organ->memHarmJPoz.RecordCount(), 2);
    for (int r = 0; r < 2; ++r) {
        data::DataSet& t = organ->memHarmJPoz;
        const QVariant par4 = t.ValueAt(r, t.FieldByName("PAR4").Index());
        const bool unitA = t.ValueAt(r, t.FieldByName("ID_JEDN").Index()).toString() == QString::number(a.id);
        EXPECT_EQ(par4.isNull(), unitA) << r;
        EXPECT_EQ(par4.toString(), QString());
    }
}

// Codes that differ only in trailing blanks are one key, though the server sums them apart and
// may give another key's lines between them ("43" sorts before "43!", which sorts before "43"
// with a no-break space): the organ adds the later run to the key's row made by the first, and
// its amounts are those of every line of the key.
TEST_F(HarmO, AKeyWhoseLinesComeApartIsOneOrganRow)
{
    const int o = AddOrganVersion(seed(), resolution, QStringLiteral("2010"), 1);
    const Unit a = unit(QStringLiteral("A1"), o), b = unit(QStringLiteral("B2"), o);
    const QString blank = QStringLiteral("43") + QChar(0xA0), other = QStringLiteral("43!"), plain = QStringLiteral("43");
    const int a1 = position(a.plan, 100, blank), a2 = position(a.plan, 200, other), a3 = position(a.plan, 400, plain);
    const int b1 = position(b.plan, 800, plain), b2 = position(b.plan, 1600, QStringLiteral("44"));
    const int ha = version(a.plan, 1, 0), hb = version(b.plan, 1, 0);
    line(ha, a1, 1, 1);
    line(ha, a2, 2, 2);
    line(ha, a3, 4, 4);
    line(hb, b1, 8, 8);
    line(hb, b2, 16, 16);
    SetScheduleLevel(seed(), 0);
    open(o);
    organ->CountOrganSchedule();
    // A1's "43" lines with and without the no-break space are two rows of the unit.
    {
        TAllRows units(organ->memHarmJPoz);
        EXPECT_EQ(organ->memHarmJPoz.RecordCount(), 5);
    }
    const QStringList rows = rowsInOrder(organ->memHarmOPoz, [](auto v, auto amount) {
        return QStringList{v("ID_JEDN").toString(), v("ID_HARM").toString(), v("PRZEPLYW").toString(),
                           v("PAR").toString().toUtf8().toPercentEncoding(), amount("WARTOSC"), amount("M1"), amount("M2"),
                           amount("SUM")};
    });
    EXPECT_EQ(rows, (QStringList{"-1|-1|W|43|1300|13|13|156", "-1|-1|W|43%21|200|2|2|24", "-1|-1|W|44|1600|16|16|192"}));
}

// Each unit's lines are summed apart and the organ's rows are the keys' sums over the units, in
// the order of their keys whichever unit brought them first: a key in several units, keys of
// units that interleave, units with no schedule or no lines, one unit only. Each case is its own
// organ version; its units are made in the order given (so their ids rise in that order).
TEST_F(HarmO, TheOrganRowsSumEveryUnitsRowsOfTheirKeyInKeyOrder)
{
    struct Line {
        const char* par;
        double wartosc, first, rest;
        const char* flow = "W";
    };
    struct UnitLines {
        bool schedule;  // whether the plan has a schedule version (its lines below)
        std::vector<Line> lines;
    };
    struct Case {
        const char* what;
        std::vector<UnitLines> units;
        QStringList organ;  // "flow|par|M1|M2|WARTOSC", in the table's order
    };
    const Case cases[] = {
        {"a key in every unit",
         {{true, {{"430", 100, 1, 1}}}, {true, {{"430", 200, 2, 2}}}, {true, {{"430", 400, 4, 4}}}},
         {"W|430|7|7|700"}},
        {"keys of the units interleave",
         {{true, {{"421", 10, 1, 0}, {"430", 20, 2, 0}}}, {true, {{"410", 30, 3, 0}, {"425", 40, 4, 0}, {"440", 50, 5, 0}}},
          {true, {{"430", 60, 6, 1}, {"097", 70, 7, 0, "D"}}}},
         {"D|097|7|0|70", "W|410|3|0|30", "W|421|1|0|10", "W|425|4|0|40", "W|430|8|1|80", "W|440|5|0|50"}},
        {"a later unit brings the first key",
         {{true, {{"450", 1, 1, 0}}}, {true, {{"401", 2, 2, 0}, {"450", 4, 4, 0}}}},
         {"W|401|2|0|2", "W|450|5|0|5"}},
        {"units with no schedule or no lines",
         {{false, {}}, {true, {}}, {true, {{"430", 5, 5, 5}, {"421", 6, 6, 0}}}, {false, {}}},
         {"W|421|6|0|6", "W|430|5|5|5"}},
        {"one unit only", {{true, {{"421", 1, 1, 1}, {"430", 2, 2, 2}, {"430", 4, 4, 4}}}}, {"W|421|1|1|1", "W|430|6|6|6"}},
    };
    SetScheduleLevel(seed(), 0);
    std::vector<int> versions;
    int made = 0;
    for (const Case& c : cases) {
        const int o = AddOrganVersion(seed(), resolution, QStringLiteral("2010"), 1, int(versions.size()) + 1);
        versions.push_back(o);
        for (const UnitLines& ul : c.units) {
            const Unit u = unit(QStringLiteral("K%1").arg(++made), o);
            if (!ul.schedule) continue;
            const int h = version(u.plan, 1, 0);
            for (const Line& l : ul.lines)
                line(h, position(u.plan, l.wartosc, QLatin1String(l.par), QStringLiteral("60016"), QLatin1String(l.flow)), l.first, l.rest);
        }
    }
    open(versions.front());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(organ->qryBudzetO.Locate(QStringLiteral("IDSPRAW"), versions[i]));
        organ->CountOrganSchedule();
        const QStringList rows = rowsInOrder(organ->memHarmOPoz, [](auto v, auto amount) {
            EXPECT_EQ(v("ID_JEDN").toString(), QStringLiteral("-1"));
            return QStringList{v("PRZEPLYW").toString(), v("PAR").toString(), amount("M1"), amount("M2"), amount("WARTOSC")};
        });
        EXPECT_EQ(rows, c.organ);
        // The unit rows: a row per unit and key, and together the organ's sums.
        std::map<QString, Decimal> byKey;
        int unitRows = 0;
        {
            data::DataSet& j = organ->memHarmJPoz;
            TAllRows units(j);
            for (int r = 0; r < j.RecordCount(); ++r, ++unitRows) {
                auto v = [&](const char* f) { return j.ValueAt(r, j.FieldByName(f).Index()); };
                byKey[v("PRZEPLYW").toString() + QLatin1Char('|') + v("PAR").toString()] += v("WARTOSC").value<Decimal>();
            }
        }
        int expectedUnitRows = 0;
        for (const UnitLines& ul : c.units) {
            std::set<QString> keys;
            for (const Line& l : ul.lines) keys.insert(QLatin1String(l.flow) + QLatin1Char('|') + QLatin1String(l.par));
            expectedUnitRows += int(keys.size());
        }
        EXPECT_EQ(unitRows, expectedUnitRows);
        QStringList summed;
        for (const auto& [key, total] : byKey) summed << key + QLatin1Char('|') + QString::number(total.toDouble());
        QStringList organTotals;
        for (const QString& row : c.organ) {
            const QStringList parts = row.split(QLatin1Char('|'));
            organTotals << parts[0] + QLatin1Char('|') + parts[1] + QLatin1Char('|') + parts[4];
        }
        EXPECT_EQ(summed, organTotals);
    }
}

// ---- adoption ------------------------------------------------------------------------------

class HarmOAdopt : public HarmOFixture {
protected:
    // An adopted resolution whose organ version links A1 (final v1, working v2) and, unless
    // `complete`, B2 without any schedule.
    void seedAdoption(bool complete)
    {
        o = AddOrganVersion(seed(), resolution, QStringLiteral("2010"), 1);
        const Unit a = unit(QStringLiteral("A1"), o);
        aFinal = version(a.plan, 1, 0);
        aWorking = version(a.plan, 2, 1);
        if (!complete) unit(QStringLiteral("B2"), o);
        open(o, 0, true);
    }
    int o = 0, aFinal = 0, aWorking = 0;
};

TEST_F(HarmOAdopt, IgnoreToBothQuestionsAdoptsInOneGoAndClosesTheWindow)
{
    seedAdoption(false);
    ASSERT_TRUE(organ->AdoptEnabled());
    dialogs.answer(Button::Yes);     // continue
    dialogs.answer(Button::Ignore);  // units without schedules
    dialogs.answer(Button::Ignore);  // units without a final schedule
    const TdtmHarmO::TAdoptResult r = organ->AdoptSchedule();
    EXPECT_TRUE(r.adopted);
    EXPECT_TRUE(r.close);
    ASSERT_EQ(dialogs.shown().size(), 3u);
    EXPECT_EQ(dialogs.shown()[0].text, kAskAdoptSchedule);
    EXPECT_EQ(dialogs.shown()[1].text, kMissingSchedulesQuestion);
    EXPECT_EQ(dialogs.shown()[1].kind, ui::DialogKind::Error);
    EXPECT_EQ(dialogs.shown()[2].text, kMissingFinalQuestion);
    EXPECT_EQ(status(aFinal), 9);
    EXPECT_EQ(status(aWorking), 10);
    EXPECT_EQ(statusH(), 9);
    EXPECT_EQ(dm->qryUchwaly.FieldByName("STATUS_H").AsInteger(), 9);
    EXPECT_FALSE(organ->AdoptEnabled());
}

TEST_F(HarmOAdopt, NoOrYesToAShortfallQuestionStopsWithNothingChanged)
{
    seedAdoption(false);
    for (Button answer : {Button::No, Button::Yes}) {
        dialogs.clear();
        dialogs.answer(Button::Yes);
        dialogs.answer(answer);
        bool listed = false;
        if (answer == Button::Yes)
            WhenModalShown<TfrmHarmStat>([&](TfrmHarmStat& f) {
                listed = true;
                EXPECT_EQ(f.LabelSumH->text(), QStringLiteral("1"));
                f.accept();
            });
        const TdtmHarmO::TAdoptResult r = organ->AdoptSchedule();
        EXPECT_FALSE(r.adopted);
        EXPECT_TRUE(r.close);  // the window closes after the answer
        EXPECT_EQ(listed, answer == Button::Yes);
        EXPECT_EQ(status(aFinal), 0);
        EXPECT_EQ(status(aWorking), 1);
        EXPECT_EQ(statusH(), 1);
    }
}

TEST_F(HarmOAdopt, WithoutShortfallTheWindowStaysOpenAndNoAnswersStop)
{
    seedAdoption(true);
    dialogs.answer(Button::No);
    TdtmHarmO::TAdoptResult r = organ->AdoptSchedule();
    EXPECT_FALSE(r.adopted);
    EXPECT_FALSE(r.close);
    EXPECT_EQ(statusH(), 1);
    dialogs.answer(Button::Yes);
    r = organ->AdoptSchedule();
    EXPECT_TRUE(r.adopted);
    EXPECT_FALSE(r.close);
    EXPECT_EQ(status(aFinal), 9);
    EXPECT_EQ(statusH(), 9);
}

TEST_F(HarmOAdopt, ALockOnOneScheduleRollsEverythingBack)
{
    seedAdoption(true);
    auto other = db.connect();
    other->execute(QStringLiteral("UPDATE PB_HARM_J SET UWAGI = 'x' WHERE ID_HARM = :H"), {{QStringLiteral("H"), aWorking}});
    dialogs.answer(Button::Yes);
    const TdtmHarmO::TAdoptResult r = organ->AdoptSchedule();
    other->rollback();
    other->close();
    EXPECT_FALSE(r.adopted);
    EXPECT_TRUE(dialogs.texts().contains(core::kLockMessage)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(status(aFinal), 0);
    EXPECT_EQ(status(aWorking), 1);
    EXPECT_EQ(statusH(), 1);
    EXPECT_TRUE(organ->AdoptEnabled());
}

TEST_F(HarmOAdopt, WithoutAnAdoptedOrganVersionNothingIsAskedOrChanged)
{
    o = AddOrganVersion(seed(), resolution, QStringLiteral("2010"), 0);
    const Unit a = unit(QStringLiteral("A1"), o);
    aFinal = version(a.plan, 1, 0);
    aWorking = version(a.plan, 2, 1);
    open(o, 0, true);
    seed().execute(QStringLiteral("UPDATE PB_BUDZET_O SET STATUS = 0 WHERE IDSPRAW = :O"), {{QStringLiteral("O"), o}});
    seed().commit();
    const TdtmHarmO::TAdoptResult r = organ->AdoptSchedule();
    EXPECT_FALSE(r.adopted);
    EXPECT_FALSE(r.close);
    EXPECT_EQ(dialogs.texts(), QStringList{kNoAdoptedOrganVersion});
    EXPECT_EQ(status(aFinal), 0);
    EXPECT_EQ(status(aWorking), 1);
    EXPECT_EQ(statusH(), 1);
}

TEST_F(HarmOAdopt, TheButtonFollowsTheResolutionAndTheRights)
{
    seedAdoption(true);
    EXPECT_TRUE(organ->AdoptVisible());
    EXPECT_TRUE(organ->AdoptEnabled());
    organ.reset();
    // A user without P_HO_U sees the button disabled; without P_HOz not at all.
    for (const char* missing : {"P_HO_U", "P_HOz"}) {
        QByteArray r(20, char(0xFF));
        for (const core::SecMenuEntry& e : core::RightsCatalogue())
            if (QLatin1String(e.kodPoz) == QLatin1String(missing)) core::SetRightsBit(r, e.bitPoz, false);
        const int user = AddOperator(seed(), QString::fromLatin1(missing).remove(QLatin1Char('_')), r, r);
        core::TRights limited(dm->DB);
        limited.OpenUserRights(user);
        dictionaries::SetDtmSlwBContext({[this] { return dm.get(); }, [&limited] { return &limited; }});
        while (dictionaries::dtmSlwB()) dictionaries::ReleaseDtmSlwB();
        TdtmHarmO m(module());
        m.Create();
        const bool u = QLatin1String(missing) == QLatin1String("P_HO_U");
        EXPECT_EQ(m.AdoptEnabled(), !u) << missing;
        EXPECT_EQ(m.AdoptVisible(), u) << missing;
        while (dictionaries::dtmSlwB()) dictionaries::ReleaseDtmSlwB();
    }
}
