// The print of the first-generation schedules on a seeded copy: the print table from the unit
// and the organ schedules, the earlier adopted schedules, the unit, task and paragraph-group
// selections, and the printed pages of the shipped templates as text.

#include "execution/schedules1/HarmOFixture.h"

#include "execution/DataSetScope.h"
#include "execution/schedules1/dtmHarmDruk.h"
#include "execution/schedules1/frmHarmDruk.h"
#include "platform/report/Report.h"
#include "support/PdfText.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QMap>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::execution;

namespace {

// The two key lists differ only in the third name, ROZDZIAL against ROZDZ. The print lines built
// by unitLines use the short one.
const QStringList kKeys0 = QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4;ID_ZADANIA").split(QLatin1Char(';'));
const QStringList kKeysRozdz0 = QStringLiteral("PRZEPLYW;DZIAL;ROZDZ;PAR;PAR4;ID_ZADANIA").split(QLatin1Char(';'));

// The print rows, every flow, as "unit|DZIAL|ROZDZ|PAR|M1|SHOW|SHOWZ|SHOWJ".
QStringList printed(data::DataSet& t)
{
    // Lifts the data set's filter while it is in scope. Without it the rows of the other flow
    // would be missing, since PreparePrint leaves the table filtered by the print's flow.
    TAllRows all(t);
    QStringList out;
    for (int r = 0; r < t.RecordCount(); ++r) {
        t.MoveToIndex(r);
        auto f = [&](const char* n) { return t.FieldByName(n).AsString(); };
        auto b = [&](const char* n) { return t.FieldByName(n).AsBoolean() ? QStringLiteral("T") : QStringLiteral("F"); };
        out << QStringList{f("ID_JEDN"), f("DZIAL"), f("ROZDZ"), f("PAR"), QString::number(t.FieldByName("M1").AsDecimal().toDouble()),
                           b("SHOW"), b("SHOWZ"), b("SHOWJ")}
                   .join(QLatin1Char('|'));
    }
    // Sorted as text, so a comparison does not depend on the print's own row order. Expected lists
    // with several units must be sorted the same way, because ids of different lengths do not sort
    // numerically.
    out.sort();
    return out;
}

}  // namespace

class HarmDruk : public HarmOFixture {
protected:
    // The unit window's print lines as it hands them over.
    void unitLines()
    {
        using data::FieldDef;
        using data::FieldType;
        // Builds the structure and opens the table, so a test calls it once, before its first
        // addLine. The same lines table serves all unit sources of the test.
        for (const char* f : {"ID_HARM", "ID_JEDN", "ID_ZADANIA"}) lines.AddField(FieldDef::data(QString::fromLatin1(f), FieldType::Integer));
        lines.AddField(FieldDef::data(QStringLiteral("DZIAL"), FieldType::String, 3));
        lines.AddField(FieldDef::data(QStringLiteral("ROZDZ"), FieldType::String, 5));
        lines.AddField(FieldDef::data(QStringLiteral("PAR"), FieldType::String, 3));
        lines.AddField(FieldDef::data(QStringLiteral("PAR4"), FieldType::String, 1));
        lines.AddField(FieldDef::data(QStringLiteral("WARTOSC"), FieldType::Decimal));
        for (int i = 1; i <= 12; ++i) lines.AddField(FieldDef::data(QStringLiteral("M%1").arg(i), FieldType::Decimal));
        lines.AddField(FieldDef::data(QStringLiteral("PRZEPLYW"), FieldType::String, 1));
        lines.Open();
    }
    void addLine(int unitId, const QString& rozdzial, const QString& par, double m1, const QString& flow = QStringLiteral("W"))
    {
        lines.Append();
        lines.FieldByName("ID_HARM").SetValue(1);
        lines.FieldByName("ID_JEDN").SetValue(unitId);
        lines.FieldByName("DZIAL").SetValue(rozdzial.left(3));
        lines.FieldByName("ROZDZ").SetValue(rozdzial);
        lines.FieldByName("PAR").SetValue(par);
        lines.FieldByName("PAR4").SetValue(QStringLiteral("0"));
        // The yearly value is twelve equal months, so a line with M1 of 100 carries 1200 and the
        // months add up to the value.
        lines.FieldByName("WARTOSC").SetAsDecimal(Decimal::fromDouble(m1 * 12));
        for (int i = 1; i <= 12; ++i) lines.FieldByName(QStringLiteral("M%1").arg(i)).SetAsDecimal(Decimal::fromDouble(m1));
        lines.FieldByName("PRZEPLYW").SetValue(flow);
        lines.Post();
    }
    // An adopted change resolution in force before the current one, with an adopted schedule of
    // the unit whose M1 is `m1` for each position given.
    // The resolution and its adopted plan.
    std::pair<int, int> earlierAdopted(int unitId, int podtyp, const std::vector<std::pair<QString, double>>& positions)
    {
        // Subtype 0 makes a budget resolution (PB), any other a change resolution (KP). Its date
        // of 1 March lies before the fixture's resolution of 1 June, which is what makes it an
        // earlier one.
        const int r = uchwala({QStringLiteral("2010"), 9, podtyp == 0 ? QStringLiteral("PB") : QStringLiteral("KP"), podtyp,
                               QDate(2010, 3, 1), 1, QStringLiteral("5/2010")});
        const int plan = AddPlanVersion(seed(), {unitId, QStringLiteral("2010"), 9, 1, QStringLiteral("W"), r});
        // Resolution, plan version and schedule version all get status 9. The check query in the
        // unit print test asks for that status at all three levels.
        const int h = version(plan, 1, 9);
        // Each position gets a plan value of twelve times m1 and a line with m1 in every month, so
        // plan and schedule agree.
        for (const auto& [par, m1] : positions) line(h, position(plan, m1 * 12, par), m1, m1);
        return {r, plan};
    }
    THarmPrintSource unitSource(int unitId)
    {
        THarmPrintSource src;
        src.kind = THarmPrintSource::Kind::Unit;
        src.lines = &lines;
        src.unitId = QString::number(unitId);
        src.flow = 1;
        src.typSpr = QStringLiteral("KP");
        src.keyFields = kKeys0;
        src.keyFieldsRozdz = kKeysRozdz0;
        // The query is built only when the print asks for the earlier lines. The fixture owns it
        // and the caller gets a bare pointer, valid until the next call replaces the query. The
        // lambda captures the fixture, so the source must not outlive it.
        src.prevLines = [this, unitId]() -> data::DataSet* {
            prev = std::make_unique<data::QueryDataSet>(dm->DB, PrevLinesSql(true));
            prev->SetParam(QStringLiteral("ROKB"), QStringLiteral("2010"));
            // The same day as the date of the fixture's current resolution.
            prev->SetParam(QStringLiteral("DATA_UOD"), QDate(2010, 6, 1));
            prev->SetParam(QStringLiteral("ID_JB"), unitId);
            prev->Open();
            return prev.get();
        };
        return src;
    }
    // Five units with one expenditure line each (M1 10, 20, ... 50) summed by the organ module.
    std::vector<Unit> fiveUnits()
    {
        // Units U1 to U5 are linked to one organ version, and each has the same classification,
        // 600/60016/430. In a general print they therefore fall into one row, while a print by
        // unit keeps five.
        const int o = AddOrganVersion(seed(), resolution, QStringLiteral("2010"), 1);
        std::vector<Unit> units;
        for (int i = 0; i < 5; ++i) {
            units.push_back(unit(QStringLiteral("U%1").arg(i + 1), o));
            // Unit i gets a plan of 120 * (i + 1) and months of 10 * (i + 1): the third unit has
            // 360 and 30 a month.
            line(version(units.back().plan, 1, 0), position(units.back().plan, 120.0 * (i + 1)), 10.0 * (i + 1), 10.0 * (i + 1));
        }
        // The module is opened after the seeding, and CountOrganSchedule then fills the tables
        // that organSource points to. A test that seeds its own units has to keep the same order.
        open(o);
        organ->CountOrganSchedule();
        return units;
    }
    THarmPrintSource organSource(bool split)
    {
        THarmPrintSource src;
        src.kind = THarmPrintSource::Kind::Organ;
        // The source points straight into the organ module's tables, so open() must have run first
        // and the module must stay alive as long as the print does.
        src.lines = &organ->memHarmJPoz;
        src.organLines = &organ->memHarmOPoz;
        // Opening the earlier lines is left to the moment the print asks for them, so resolutions
        // seeded after the module was created are still found.
        src.prevLines = [this]() -> data::DataSet* {
            organ->OpenPrevLines();
            return &organ->qryPrevJPoz;
        };
        src.flow = 1;
        src.split = split;
        src.typSpr = QStringLiteral("KP");
        // The key names come from the organ module here, while the unit source uses the constants
        // at the top.
        src.keyFields = organ->KeyFields();
        src.keyFieldsRozdz = organ->KeyFieldsRozdz();
        return src;
    }
    std::unique_ptr<TdtmHarmDruk> print(THarmPrintSource src)
    {
        // Takes the source by value and moves it in, so one source can serve several prints. After
        // Create the selection tables such as memJedn can already be read and ticked, before any
        // PreparePrint.
        auto druk = std::make_unique<TdtmHarmDruk>(module(), std::move(src));
        druk->Create();
        return druk;
    }

    data::MemTable lines;
    // Keeps the query behind the last unitSource alive while a print reads from it.
    std::unique_ptr<data::QueryDataSet> prev;
};

TEST_F(HarmDruk, UnitPrintWithEveryPositionAddsEachEarlierAdoptedScheduleOnce)
{
    const Unit u = unit(QStringLiteral("A1"), 0);
    // January of the change is 5 for 430 and 7 for 421. The budget resolution below adds 1000 for
    // 430 only.
    const auto [change, changePlan] = earlierAdopted(u.id, 2, {{QStringLiteral("430"), 5}, {QStringLiteral("421"), 7}});
    earlierAdopted(u.id, 0, {{QStringLiteral("430"), 1000}});  // the budget resolution's schedule: the base
    // Beside the adopted schedules, what would count them twice: a final version of the change's
    // adopted plan, and the final schedule of the plan version the change's adoption archived.
    const QVariant idd430 = seed().scalar(QStringLiteral("SELECT IDD FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :P AND PAR = '430'"),
                                          {{QStringLiteral("P"), changePlan}});
    // A second schedule version on the adopted plan, for the same position 430 but with status 0.
    // If it were counted, January would jump by 70000.
    line(version(changePlan, 2, 0), idd430.toInt(), 70000, 70000);
    // A plan version with status 10 under the same change resolution. Its 30000 a month would also
    // show at once in the sum. Amounts this large make it plain which of the two was wrongly
    // included.
    const int archived = AddPlanVersion(seed(), {u.id, QStringLiteral("2010"), 10, 2, QStringLiteral("W"), change});
    line(version(archived, 1, 0), position(archived, 12 * 30000.0), 30000, 30000);
    open(0);
    unitLines();
    addLine(u.id, QStringLiteral("60016"), QStringLiteral("430"), 100);
    addLine(u.id, QStringLiteral("75023"), QStringLiteral("097"), 3, QStringLiteral("D"));
    const QString id = QString::number(u.id);
    // January of each paragraph in the adopted schedules of the adopted plans of the earlier
    // adopted resolutions of the unit.
    const auto adoptedM1 = [&](const char* par) {
        // Works out the expected sums straight from the tables, apart from the print's own query.
        // The three conditions on status 9 leave out both decoys: one fails on the schedule, the
        // other on the plan version.
        return committed(QStringLiteral("SELECT SUM(L.M1) FROM PB_HARM_J_POZ L JOIN PB_HARM_J H ON H.ID_HARM = L.ID_HARM AND H.STATUS = 9"
                                        " JOIN PB_BUDZET_J B ON B.IDSPRAW = H.ID_BUDZET_J AND B.STATUS = 9 AND B.ID_JB = :J"
                                        " JOIN PB_UCHWALY_N U ON U.ID_UCHWALY = B.ID_UCHWALY AND U.STATUS = 9"
                                        " JOIN PB_BUDZET_J_POZ P ON P.IDD = L.ID_BUDZET_J_POZ WHERE P.PAR = :PAR"),
                         {{QStringLiteral("J"), u.id}, {QStringLiteral("PAR"), QLatin1String(par)}})
            .toDouble();
    };
    // Checks the seeded data before the print: 5 from the change and 1000 from the budget
    // resolution, with neither decoy.
    ASSERT_EQ(adoptedM1("430"), 1005.0);

    auto druk = print(unitSource(u.id));
    EXPECT_EQ(druk->Options.pokazPozycje, 0);
    ASSERT_TRUE(druk->PreparePrint());
    // Paragraph 430 comes to 1005 + 100 = 1105. Paragraph 421 has no line in the window and gets a
    // row of its own with 7. The income row 097 is there because printed() ignores the flow
    // filter.
    EXPECT_EQ(printed(druk->memPrint),
              (QStringList{id + "|600|60016|421|" + QString::number(adoptedM1("421")) + "|T|T|T",
                           id + "|600|60016|430|" + QString::number(adoptedM1("430") + 100) + "|T|T|T", id + "|750|75023|097|3|T|T|T"}));
    // Filtered by the print's flow: expenditure.
    EXPECT_EQ(druk->memPrint.RecordCount(), 2);
    EXPECT_EQ(druk->memPrint.FieldByName("KOD_JEDN").AsString(), QStringLiteral("A1"));
    EXPECT_TRUE(dialogs.texts().isEmpty());

    // The last changes only: the window's own lines.
    druk->Options.pokazPozycje = 1;
    ASSERT_TRUE(druk->PreparePrint());
    // The same print object prepared again gives 430 as 100, not 1105, so nothing merged by the
    // first run is carried over.
    EXPECT_EQ(printed(druk->memPrint), (QStringList{id + "|600|60016|430|100|T|T|T", id + "|750|75023|097|3|T|T|T"}));
}

TEST_F(HarmDruk, OrganGeneralPrintSumsTheTickedUnitsAndKeepsTheOthersApart)
{
    const std::vector<Unit> units = fiveUnits();
    auto druk = print(organSource(false));
    EXPECT_EQ(druk->Options.budzetOrganu, 0);
    druk->Options.pokazPozycje = 1;
    ASSERT_TRUE(druk->PreparePrint());
    // 10 + 20 + 30 + 40 + 50 = 150. The summed row belongs to no single unit and carries -1 as its
    // unit id.
    EXPECT_EQ(printed(druk->memPrint), QStringList{"-1|600|60016|430|150|T|T|T"});

    druk->Options.jednostkiWybrane = true;
    // SetEdit finds the row by its key and sets the tick. The assertion stops the test if the unit
    // is not in the list, as the sums below would then mean nothing.
    ASSERT_TRUE(TdtmHarmDruk::SetEdit(druk->memJedn, QStringLiteral("ID_JB"), units[0].id, true));
    ASSERT_TRUE(TdtmHarmDruk::SetEdit(druk->memJedn, QStringLiteral("ID_JB"), units[1].id, true));
    ASSERT_TRUE(druk->PreparePrint());
    // The row of a unit that is not ticked: its own amount under its own id, with SHOWJ off. The
    // row stays in the print table and is only marked as not shown.
    auto own = [&](int i) { return QString::number(units[size_t(i)].id) + QStringLiteral("|600|60016|430|%1|T|T|F").arg(10 * (i + 1)); };
    // The sum now covers the two ticked units, 10 + 20 = 30, and the other three keep 30, 40 and
    // 50 apart. The third unit's 30 is told from the sum by its id.
    QStringList expected{"-1|600|60016|430|30|T|T|T", own(2), own(3), own(4)};
    expected.sort();
    EXPECT_EQ(printed(druk->memPrint), expected);

    // Nothing ticked: no unit is printed.
    ASSERT_TRUE(TdtmHarmDruk::SetEdit(druk->memJedn, QStringLiteral("ID_JB"), units[0].id, false));
    ASSERT_TRUE(TdtmHarmDruk::SetEdit(druk->memJedn, QStringLiteral("ID_JB"), units[1].id, false));
    // Drops earlier messages so that the comparison below sees only what this PreparePrint
    // reports.
    dialogs.clear();
    EXPECT_FALSE(druk->PreparePrint());
    EXPECT_EQ(dialogs.texts(), QStringList{kNoUnitsPrinted});
}

TEST_F(HarmDruk, OrganPrintByUnitCopiesTheRowsAndMergesEarlierLinesPerUnit)
{
    // Passing 0 leaves the unit without a link to the organ version, so CountOrganSchedule has no
    // line for it and its row can come only from the earlier schedules.
    const Unit other = unit(QStringLiteral("Z9"), 0);
    const std::vector<Unit> units = fiveUnits();
    // Seeded after fiveUnits has already opened the module. It still counts, because the earlier
    // lines are read during PreparePrint.
    earlierAdopted(units[0].id, 0, {{QStringLiteral("430"), 1}, {QStringLiteral("421"), 2}});
    earlierAdopted(other.id, 2, {{QStringLiteral("430"), 4}});
    auto druk = print(organSource(true));
    EXPECT_EQ(druk->Options.budzetOrganu, 1);
    EXPECT_EQ(druk->Options.pokazPozycje, 0);
    ASSERT_TRUE(druk->PreparePrint());
    const QString a = QString::number(units[0].id);
    QStringList rows = printed(druk->memPrint);
    // The organ's earlier lines include budget resolutions; a unit outside the organ version
    // gets rows of its own.
    EXPECT_TRUE(rows.contains(a + "|600|60016|430|11|T|T|T")) << rows.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(rows.contains(a + "|600|60016|421|2|T|T|T"));
    EXPECT_TRUE(rows.contains(QString::number(other.id) + "|600|60016|430|4|T|T|T"));
    // Five rows of the organ's units, the first unit's extra 421, and the row of the unit outside
    // the organ version.
    EXPECT_EQ(rows.size(), 7);
    // Sorted by unit first.
    EXPECT_EQ(druk->memPrint.SortFields(), QStringLiteral("ID_JEDN;DZIAL;ROZDZ;PAR;PAR4;ID_ZADANIA"));
}

// Without the earlier schedules nothing merges into the print rows: each source row becomes a
// print row as it stands, the same at a second print.
TEST_F(HarmDruk, PrintsWithoutEarlierSchedulesCopyEverySourceRow)
{
    const std::vector<Unit> units = fiveUnits();
    unitLines();
    // The value 7 differs from the unit's 10 in the organ schedule, so a print that read the wrong
    // table would show it.
    addLine(units[0].id, QStringLiteral("60016"), QStringLiteral("430"), 7);
    addLine(units[0].id, QStringLiteral("75023"), QStringLiteral("421"), 3, QStringLiteral("D"));
    auto byUnit = [&](int i) { return QString::number(units[size_t(i)].id) + QStringLiteral("|600|60016|430|%1|T|T|T").arg(10 * (i + 1)); };
    // Needs sorting because the ids are compared as text, the way printed() orders them.
    QStringList everyUnit{byUnit(0), byUnit(1), byUnit(2), byUnit(3), byUnit(4)};
    everyUnit.sort();
    const QString u0 = QString::number(units[0].id);
    struct Case {
        const char* name;
        THarmPrintSource source;
        QStringList rows;
    };
    const std::vector<Case> cases = {
        {"the organ in general", organSource(false), {"-1|600|60016|430|150|T|T|T"}},
        {"the organ by unit", organSource(true), everyUnit},
        {"a unit", unitSource(units[0].id), {u0 + "|600|60016|430|7|T|T|T", u0 + "|750|75023|421|3|T|T|T"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The source is copied out of the case, so the case itself stays as it was.
        auto druk = print(c.source);
        druk->Options.pokazPozycje = 1;
        // The second pass shows that PreparePrint starts from an empty table: rows left over would
        // come out twice or with doubled amounts.
        for (int time = 0; time < 2; ++time) {
            ASSERT_TRUE(druk->PreparePrint());
            EXPECT_EQ(printed(druk->memPrint), c.rows);
        }
    }
}

// Two units' tasks share the code "SZK", and one of them was renamed before the resolution's
// date: each line carries its own task's code and the name of its version valid at that date,
// in the general print and in the print by unit.
TEST_F(HarmDruk, EveryTaskLineCarriesItsOwnTasksNameValidAtTheResolutionsDate)
{
    const int o = AddOrganVersion(seed(), resolution, QStringLiteral("2010"), 1);
    const Unit a = unit(QStringLiteral("A1"), o), b = unit(QStringLiteral("B1"), o);
    TaskSpec before{a.id, QStringLiteral("SZK"), QStringLiteral("Szkoła (nazwa dawna)")};
    // The old name ends on 31 January and the new one begins on 1 February, so on the resolution's
    // date, 1 June, only the new one is valid.
    before.datahDo = QDate(2010, 1, 31);
    const int first = AddTask(seed(), before);
    TaskSpec renamed{a.id, QStringLiteral("SZK"), QStringLiteral("Szkoła Podstawowa nr 1")};
    // Reusing the id makes this a second version of the same task and not a new task. A lookup by
    // id alone would find both names.
    renamed.idZadania = first;
    renamed.idZhist = 2;
    renamed.datahOd = QDate(2010, 2, 1);
    AddTask(seed(), renamed);
    const int second = AddTask(seed(), {b.id, QStringLiteral("SZK"), QStringLiteral("Szkoła Podstawowa w Dąbrówce")});
    // The lines share the classification and differ in the task, so even in the general print they
    // have to stay two rows.
    line(version(a.plan, 1, 0), position(a.plan, 120, QStringLiteral("430"), QStringLiteral("60016"), QStringLiteral("W"), first), 10, 10);
    line(version(b.plan, 1, 0), position(b.plan, 240, QStringLiteral("430"), QStringLiteral("60016"), QStringLiteral("W"), second), 20, 20);
    open(o);
    organ->CountOrganSchedule();
    const QDate date = dm->qryUchwaly.FieldByName("DATA_U").Value().toDate();
    ASSERT_TRUE(date.isValid());
    // Reads the expected code and name straight from the task table. The date condition picks the
    // one version whose validity covers the day, and TRIM removes the padding of the code.
    const auto taskAt = [&](int task) {
        return committed(QStringLiteral("SELECT TRIM(KOD_Z) || '|' || NAZWA FROM PB_ZADANIA WHERE ID_ZADANIA = :Z AND ID_UCHWALY >= 0"
                                        " AND :D BETWEEN DATAH_OD AND DATAH_DO"),
                         {{QStringLiteral("Z"), task}, {QStringLiteral("D"), date}})
            .toString();
    };
    // Makes sure the lookup itself picks the renamed version, since the comparisons below rely on
    // it.
    ASSERT_EQ(taskAt(first), QStringLiteral("SZK|Szkoła Podstawowa nr 1"));
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split ? "by unit" : "in general");
        THarmPrintSource src = organSource(split);
        src.taskDate = date;
        auto druk = print(src);
        druk->Options.pokazPozycje = 1;
        ASSERT_TRUE(druk->PreparePrint());
        // Keyed by task id, because both tasks share the code SZK and a map by code would hide a
        // mix-up between them.
        QMap<int, QString> tasks;
        TAllRows all(druk->memPrint);
        for (int r = 0; r < druk->memPrint.RecordCount(); ++r) {
            druk->memPrint.MoveToIndex(r);
            tasks[druk->memPrint.FieldByName("ID_ZADANIA").AsInteger()] =
                druk->memPrint.FieldByName("KOD_ZAD").AsString() + QLatin1Char('|') + druk->memPrint.FieldByName("ZADANIE").AsString();
        }
        // Exactly two ids: neither task was lost in the sum and no row came out under another
        // task.
        EXPECT_EQ(tasks.size(), 2);
        EXPECT_EQ(tasks.value(first), taskAt(first));
        EXPECT_EQ(tasks.value(second), taskAt(second));
    }
}

TEST_F(HarmDruk, SelectedTasksWithNothingTickedHideEveryTaskLine)
{
    const int o = AddOrganVersion(seed(), resolution, QStringLiteral("2010"), 1);
    const Unit u = unit(QStringLiteral("A1"), o);
    const int task = AddTask(seed(), {u.id, QStringLiteral("Z1"), QStringLiteral("Zadanie 1")});
    const int other = AddTask(seed(), {u.id, QStringLiteral("Z2"), QStringLiteral("Zadanie 2")});
    const int group = AddTaskGroup(seed(), QStringLiteral("G1"), QStringLiteral("Grupa 1"), 1);
    // Only the first task joins the group. The second is there to stay hidden once the group is
    // ticked.
    AddTaskMembership(seed(), task, group);
    const int h = version(u.plan, 1, 0);
    line(h, position(u.plan, 120, QStringLiteral("430"), QStringLiteral("60016"), QStringLiteral("W"), task), 10, 10);
    line(h, position(u.plan, 240, QStringLiteral("430"), QStringLiteral("60016"), QStringLiteral("W"), other), 20, 20);
    const int grp = AddParagraphGroup(seed(), {QStringLiteral("P1")});
    AddGroupParagraph(seed(), grp, QStringLiteral("430"));
    open(o);
    organ->CountOrganSchedule();
    auto druk = print(organSource(true));
    EXPECT_TRUE(druk->Options.drukujZadania);
    druk->Options.pokazPozycje = 1;
    // Turns on the choice by task group while no group is ticked yet, which has to mean no task
    // and not every task.
    druk->Options.zadaniaWybrane = true;
    ASSERT_TRUE(druk->PreparePrint());
    const QString a = QString::number(u.id);
    // Both rows remain in the table with their amounts. Only the middle flag, SHOWZ, is off.
    EXPECT_EQ(printed(druk->memPrint), (QStringList{a + "|600|60016|430|10|T|F|T", a + "|600|60016|430|20|T|F|T"}));

    // The ticked group's task shows; a paragraph group without 430 hides both lines.
    ASSERT_TRUE(TdtmHarmDruk::SetEdit(druk->memZad, QStringLiteral("ID_GRZ"), group, true));
    // Turns on the choice by paragraph group with none ticked, which switches SHOW off for both
    // rows. SHOWZ follows the task group alone, so the first row now reads F|T|T.
    druk->Options.grupyParWybrane = true;
    ASSERT_TRUE(druk->PreparePrint());
    EXPECT_EQ(printed(druk->memPrint), (QStringList{a + "|600|60016|430|10|F|T|T", a + "|600|60016|430|20|F|F|T"}));
    ASSERT_TRUE(TdtmHarmDruk::SetEdit(druk->memParGrp, QStringLiteral("ID_GRPAR"), grp, true));
    ASSERT_TRUE(druk->PreparePrint());
    // With P1 ticked, 430 is allowed again and SHOW returns to T on both. The second row still has
    // SHOWZ off, as its task is in no ticked group.
    EXPECT_EQ(printed(druk->memPrint), (QStringList{a + "|600|60016|430|10|T|T|T", a + "|600|60016|430|20|T|F|T"}));
}

TEST_F(HarmDruk, WithoutAScheduleWindowNothingIsPrinted)
{
    open(0);
    auto druk = print({});
    // An empty source leads to two messages in this order: first that there is no schedule to
    // print from, then that no unit is printed.
    EXPECT_FALSE(druk->PreparePrint());
    EXPECT_EQ(dialogs.texts(), (QStringList{kNoScheduleSource, kNoUnitsPrinted}));
}

TEST_F(HarmDruk, AMissingTemplateNamesTheFileAndPrintsNothing)
{
    open(0);
    auto druk = print({});
    report::Report report;
    // The loader answers false and names the file it looked for. The print was never prepared, so
    // the failure comes from the missing template alone.
    EXPECT_FALSE(LoadHarmReport(report, config.dir(), QStringLiteral("Brak"), *druk));
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts().front().contains(QStringLiteral("Brak.fr3"))) << dialogs.texts().front().toStdString();
    EXPECT_TRUE(report.IsEmpty());
}

TEST_F(HarmDruk, ShippedTemplatesPrintTheUnitAndTheOrganSchedule)
{
    const std::vector<Unit> units = fiveUnits();
    const QString reports = sourceDir() + QStringLiteral("/reports");
    const QString golden = sourceDir() + QStringLiteral("/tests/execution/schedules1/golden/");
    for (const char* section : {"FJ", "FO"}) {
        // FJ covers the unit's schedule and FO the organ's, so both kinds of source go through a
        // real template.
        const bool unitPrint = QLatin1String(section) == QLatin1String("FJ");
        std::unique_ptr<TdtmHarmDruk> druk;
        if (unitPrint) {
            // Reached once, as FJ occurs once in the list. A second call would add the same fields
            // to the table again.
            unitLines();
            addLine(units[0].id, QStringLiteral("60016"), QStringLiteral("430"), 100);
            // An amount with a fraction, so that the golden text also covers the printing of
            // decimals.
            addLine(units[0].id, QStringLiteral("75023"), QStringLiteral("421"), 12.5);
            druk = print(unitSource(units[0].id));
        } else {
            druk = print(organSource(false));
        }
        druk->Options.pokazPozycje = 1;
        druk->Options.pages.format = 2;
        druk->Options.pages.text = 2;
        const std::vector<THarmTemplate> list =
            ReadHarmTemplateList(reports + QStringLiteral("/frmH.ini"), HarmTemplateSection(druk->Source().kind, druk->Options.budzetOrganu));
        ASSERT_FALSE(list.front().file.isEmpty()) << section;
        // Must come before the template is loaded and exported, as the report takes its rows from
        // the prepared print.
        ASSERT_TRUE(druk->PreparePrint()) << section;
        report::Report report;
        ASSERT_TRUE(LoadHarmReport(report, reports, list.front().file, *druk)) << section;
        const QString pdf = buildDir() + QStringLiteral("/harm1_%1.pdf").arg(QLatin1String(section));
        report.ExportPdf(pdf);
        // Compares the text extracted from the PDF and not the bytes of the file.
        ExpectGoldenText(golden + QStringLiteral("harm1_%1.txt").arg(QLatin1String(section)), PdfText(pdf));
        druk->ClosePrint();
    }
}

TEST_F(HarmDruk, TheUnitListOfAUserWithoutTheAllUnitsRightFollowsTheirUnitRights)
{
    const Unit a = unit(QStringLiteral("A1"), 0), b = unit(QStringLiteral("B2"), 0);
    // The third unit gets no right at all and must be missing from both lists.
    unit(QStringLiteral("C3"), 0);
    // Without I_JB: with I_JB_RW the units written as well as read, without it any unit right.
    for (const bool readEnough : {false, true}) {
        QByteArray r = rightsOf({});
        for (const core::SecMenuEntry& e : core::RightsCatalogue()) {
            const QLatin1String code(e.kodPoz);
            // Every right but I_JB is granted, and I_JB_RW is also held back when reading is to be
            // enough. The user is then limited by nothing else in the catalogue.
            if (code != QLatin1String("I_JB") && (code != QLatin1String("I_JB_RW") || !readEnough)) core::SetRightsBit(r, e.bitPoz, true);
        }
        // Both passes run on the same database, so each adds an operator under a name of its own.
        const int user = AddOperator(seed(), readEnough ? QStringLiteral("OLA") : QStringLiteral("ALA"), r, r);
        // A1 may be read but not written, and B2 may be both. A1 is therefore the unit whose place
        // in the list depends on I_JB_RW, while B2 appears in both passes.
        SetUnitRight(seed(), user, a.id, true, false);
        SetUnitRight(seed(), user, b.id, true, true);
        open(0, user);
        auto druk = print({});
        QStringList codes;
        for (druk->memJedn.First(); !druk->memJedn.Eof(); druk->memJedn.Next())
            codes << druk->memJedn.FieldByName("KOD_JB").AsString().trimmed();
        EXPECT_TRUE(codes.contains(QStringLiteral("B2"))) << readEnough;
        EXPECT_EQ(codes.contains(QStringLiteral("A1")), readEnough) << readEnough;
        EXPECT_FALSE(codes.contains(QStringLiteral("C3"))) << readEnough;
        // The print goes first, then the organ module, then the main module they were created
        // over. The next pass can then sign in afresh as the other operator.
        druk.reset();
        organ.reset();
        closeMainModule();
    }
}
