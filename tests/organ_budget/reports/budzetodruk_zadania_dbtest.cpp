// The organ reports of the property tasks on a database: the task list with the plan before by
// task (also for a plan resolution) and the earlier rows of "Wszystkie ", the programme's tasks and
// the other property tasks told apart by STATUS_WPI, the multi-year outlays as running totals of
// the task's own rows of the budget year, the layout by plan positions, the units query of the
// print's own, the detail datasets of other kinds left closed, the prints read back as text against
// golden files, and a sweep that prepares every statement of these kinds.

#include "organ_budget/reports/BudzetODruk.h"
#include "organ_budget/reports/BudzetOZadania.h"
#include "organ_budget/OrganFixture.h"
#include "organ_budget/reports/OrganPrintChecks.h"

#include "core/mainwindow/dmMain.h"
#include "platform/report/Report.h"
#include "support/PdfText.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::organ_budget;

namespace {

double num(const data::DataSet& ds, const char* field) { return const_cast<data::DataSet&>(ds).FieldByName(field).AsFloat(); }

}  // namespace

class BudzetOZadaniaDb : public OrganFixture {
protected:
    // The budget of 2011: an adopted plan resolution of 10 January (a unit plan with a programme
    // task W1 of 1 000 and a one-year property task I1 of 500 in 600/60014 §6050), and a change of
    // 1 March (current, its organ version selected) with W1 +200, I1 -100 and a task Z1 that is
    // not a property task. W1 has planned outlays of 10 a year from 2010 to 2015 and costs of 7,
    // all of its own for the budget year 2011, beside rows that do not count: one of a position
    // and one entered for 2012.
    void SetUp() override
    {
        db::Connection& c = seed();
        program = AddInvestmentProgramme(c, QStringLiteral("P01"), QStringLiteral("Drogi gminne"));
        group = AddTaskGroup(c, QStringLiteral("G1"), QStringLiteral("Transport"), 1);
        budget = AddFinancingSource(c, QStringLiteral("BUD"), QStringLiteral("W"));
        ue = AddFinancingSource(c, QStringLiteral("UE"), QStringLiteral("W"));
        const auto task = [&](const char* kod, const char* nazwa, const QString& rodzaj, int wpi, int prog) {
            TaskSpec t{seeded.unitAll, QLatin1String(kod), QString::fromUtf8(nazwa)};
            t.rodzaj = rodzaj;
            t.statusWpi = wpi;
            t.idProg = prog;
            t.grupaWzp = group;
            return AddTask(c, t);
        };
        wpi = task("W1", "Przebudowa drogi", QStringLiteral("M"), 1, program);
        inw = task("I1", "Zakup samochodu", QStringLiteral("M"), 0, 0);
        other = task("Z1", "Utrzymanie", QString(), 0, 0);
        AddTaskMembership(c, inw, group);

        pb = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
        const int before = plan(seeded.unitAll, pb, 9);
        const int wpiIdd = position(before, 1000, QStringLiteral("605"), wpi, QStringLiteral("W"), QStringLiteral("600"), QStringLiteral("60014"));
        position(before, 500, QStringLiteral("605"), inw, QStringLiteral("W"), QStringLiteral("600"), QStringLiteral("60014"));
        kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1), 1, 2);
        change = plan(seeded.unitAll, kp, 0);
        position(change, 200, QStringLiteral("605"), wpi, QStringLiteral("W"), QStringLiteral("600"), QStringLiteral("60014"));
        position(change, -100, QStringLiteral("605"), inw, QStringLiteral("W"), QStringLiteral("600"), QStringLiteral("60014"));
        position(change, 50, QStringLiteral("401"), other, QStringLiteral("W"), QStringLiteral("600"), QStringLiteral("60014"));
        version = organ(kp, 0, {change});

        for (int y = 2010; y <= 2015; ++y)
            AddPositionSource(c, {0, wpi, budget, 10, QString::number(y), pb, QStringLiteral("P"), QStringLiteral("2011")});
        AddPositionSource(c, {0, wpi, budget, 7, QStringLiteral("2009"), pb, QStringLiteral("U"), QStringLiteral("2011")});
        AddPositionSource(c, {wpiIdd, wpi, ue, 100, QStringLiteral("2011"), pb});
        AddPositionSource(c, {0, wpi, ue, 1000, QStringLiteral("2012"), pb, QStringLiteral("P"), QStringLiteral("2012")});
        AddPositionSource(c, {0, inw, budget, 5, QStringLiteral("2011"), pb});
        start();
        current(kp);
        selectVersion(version);
    }
    // A budget project of 2011 (of 1 December, current, its organ version selected): W1 300, I1 50.
    void projectCurrent()
    {
        currentProject([this](int unit) {
            position(unit, 300, QStringLiteral("605"), wpi, QStringLiteral("W"), QStringLiteral("600"), QStringLiteral("60014"));
            position(unit, 50, QStringLiteral("605"), inw, QStringLiteral("W"), QStringLiteral("600"), QStringLiteral("60014"));
        });
    }
    TBudzetODrukEnv env()
    {
        TBudzetODrukEnv e;
        e.frmPath = CopyShippedReports(reports);
        return e;
    }
    // A driver on `kind` with a template of the given letters.
    std::unique_ptr<TBudzetODruk> driver(int kind, const QString& letters)
    {
        auto d = std::make_unique<TBudzetODruk>(module(), env());
        d->ChooseKind(kind);
        d->Listed = {{kind, 0, QStringLiteral("BO_Pozycje"), QString(), letters}};
        d->CurrentFmt = 0;
        return d;
    }
    // The rows of a dataset as "key=value" texts of the given fields.
    static QStringList rows(data::DataSet& ds, const QStringList& fields)
    {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QStringList row;
            for (const QString& f : fields) {
                data::Field& v = ds.FieldByName(f);
                const data::FieldType t = v.DataType();
                const bool number = t == data::FieldType::Float || t == data::FieldType::Decimal;
                row << (number ? QString::number(v.AsFloat()) : v.AsString().trimmed());
            }
            out << row.join(QLatin1Char(' '));
        }
        return out;
    }

    int program = 0, group = 0, budget = 0, ue = 0, wpi = 0, inw = 0, other = 0, pb = 0, kp = 0, change = 0, version = 0;
    QTemporaryDir reports;
};

TEST_F(BudzetOZadaniaDb, OutlayColumnsAreRunningTotalsOfTheTasksOwnRowsUpToTheBudgetYear)
{
    auto d = driver(rkWPI, QStringLiteral("g"));
    d->BuildDatasets();
    data::DataSet& r = d->qryBOr.ds;
    ASSERT_TRUE(r.Active());
    // One row: the position's row and the row entered for 2012 (both from the source UE) do not count.
    ASSERT_EQ(r.RecordCount(), 1);
    r.First();
    EXPECT_EQ(r.FieldByName("KOD_Z").AsString().trimmed(), QStringLiteral("W1"));
    EXPECT_EQ(r.FieldByName("KOD_WPI").AsString().trimmed(), QStringLiteral("P01"));
    EXPECT_EQ(r.FieldByName("KOD_ZRFIN").AsString().trimmed(), QStringLiteral("BUD"));
    const std::pair<const char*, double> expected[] = {{"KWOTA_U", 7},  {"KWOTA_Pu", 10}, {"KWOTA_P0", 20}, {"KWOTA_P1", 30},
                                                       {"KWOTA_P2", 40}, {"KWOTA_Pn", 20}, {"KWOTA_P", 60},  {"KWOTA_RAZEM", 67}};
    for (const auto& [field, value] : expected) EXPECT_DOUBLE_EQ(num(r, field), value) << field;
    // The year limits travel as text parameters.
    EXPECT_FALSE(d->qryBOr.sql.Text().contains(QStringLiteral("<=2010")));
    EXPECT_EQ(d->qryBOr.params.value(QStringLiteral("RokPu")), QVariant(QStringLiteral("2010")));
    EXPECT_EQ(d->qryBOr.params.value(QStringLiteral("RokPn")), QVariant(QStringLiteral("2014")));
    EXPECT_EQ(MultiYearLimits(2011).value(QStringLiteral("RokP2")), QVariant(QStringLiteral("2013")));

    // The same sums by source over every task, bound as the report's source totals.
    data::DataSet& s = d->qryBOZrF.ds;
    ASSERT_TRUE(s.Active());
    EXPECT_EQ(rows(s, {QStringLiteral("KOD_ZRFIN"), QStringLiteral("KWOTA_P0"), QStringLiteral("KWOTA_RAZEM")}), QStringList{QStringLiteral("BUD 20 67")});
    report::Report rep;
    d->Bind(rep);
    EXPECT_EQ(rep.DataSetByName(QStringLiteral("frxDsZrFin")), &s);
    EXPECT_EQ(rep.DataSetByName(QStringLiteral("frDBDataSet1")), &r);
    // The task's name and unit follow the task row.
    EXPECT_EQ(d->qryBOrZad.ds.FieldByName("NAZWA").AsString(), QStringLiteral("Przebudowa drogi"));
    EXPECT_EQ(d->qryBOrJB.ds.FieldByName("ID_JB").AsInteger(), seeded.unitAll);
}

TEST_F(BudzetOZadaniaDb, TheProgrammeKindAndTheOneYearKindSplitThePropertyTasksByStatus)
{
    // Outlays of the task that is no property task: neither layout lists it.
    AddPositionSource(seed(), {0, other, budget, 15, QStringLiteral("2011"), pb});
    seed().commit();
    struct Case {
        int kind;
        QString letters;
        QString task;
        QString programme;  // empty outside any programme
    };
    const Case cases[] = {{rkWPI, QStringLiteral("g"), QStringLiteral("W1"), QStringLiteral("P01")},
                          {rkZadaniaInw, QStringLiteral("g"), QStringLiteral("I1"), QString()},
                          {rkWPI, QStringLiteral("g_"), QStringLiteral("W1"), QStringLiteral("P01")},
                          {rkZadaniaInw, QStringLiteral("g_"), QStringLiteral("I1"), QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1 letters %2").arg(c.kind).arg(c.letters).toStdString());
        auto d = driver(c.kind, c.letters);
        d->BuildDatasets();
        EXPECT_EQ(d->ReportFlows, QStringLiteral("W"));
        QStringList tasks = rows(d->qryBOr.ds, {QStringLiteral("KOD_Z")});
        tasks.removeDuplicates();
        EXPECT_EQ(tasks, QStringList{c.task});
        QStringList programmes = rows(d->qryBOr.ds, {QStringLiteral("KOD_WPI")});
        programmes.removeDuplicates();
        EXPECT_EQ(programmes, QStringList{c.programme});
        // The positions: expenditure of property tasks of the kind only.
        d->InvestmentTaskFilter = 0;
        d->qryBO.ds.Refilter();
        QStringList positions = rows(d->qryBO.ds, {QStringLiteral("KOD_Z"), QStringLiteral("PRZEPLYW")});
        positions.removeDuplicates();
        EXPECT_EQ(positions, QStringList{c.task + QStringLiteral(" W")});
    }
}

TEST_F(BudzetOZadaniaDb, ByPositionsTheTaskRowsCarryTheirPositionsAndFinancingAndTheOtherDetailsStayClosed)
{
    TSelectionLists selections;
    auto d = driver(rkWPI, QStringLiteral("g_1"));
    d->Selections = &selections;
    d->Choices.pokazPozycje = 1;
    // "Jednostki" is not offered for this kind; its last value "Tylko ze zmianmi" still holds the
    // earlier plans to the units of the organ version.
    d->Choices.tylkoZeZmianami = true;
    // An earlier print of another kind left its statements in the unit and cost details.
    d->qryBOxU.sql = TSqlLines{QStringLiteral("SELECT 1 AS X FROM RDB$DATABASE")};
    d->qryBOxPWyk.sql = TSqlLines{QStringLiteral("SELECT 1 AS X FROM RDB$DATABASE")};
    // The dictionaries module is about while the report prints.
    ASSERT_TRUE(dictionaries::AcquireDtmSlwB());
    d->BuildDatasets();
    EXPECT_FALSE(d->qryBOxU.ds.Active());
    EXPECT_FALSE(d->qryBOxPWyk.ds.Active());
    EXPECT_EQ(d->qryBOxU.sql.Count(), 0);
    for (TReportQuery* q : {&d->qryBO, &d->qryBOr})
        EXPECT_TRUE(q->sql.Text().contains(QStringLiteral(" OR ") + d->EarlierCondition(true))) << q->sql.Text().toStdString();
    EXPECT_NE(d->EarlierCondition(true), d->EarlierCondition(false));
    // With "Wszystkie " the earlier adopted plan adds to the task row.
    EXPECT_EQ(rows(d->qryBOr.ds, {QStringLiteral("KOD_Z"), QStringLiteral("WARTOSC"), QStringLiteral("KOD_WPI")}),
              QStringList{QStringLiteral("W1 1200 P01")});
    d->qryBOr.ds.First();
    EXPECT_EQ(d->qryBO.ds.RecordCount(), 2);  // the change and the earlier position of W1
    EXPECT_TRUE(d->qryBOx.ds.Active());       // opened by the common part of the print
    QStringList financing = rows(d->qryBOx.ds, {QStringLiteral("ID_ZADANIA"), QStringLiteral("KOD_ZRFIN")});
    financing.removeDuplicates();
    EXPECT_TRUE(financing.contains(QStringLiteral("%1 BUD").arg(wpi)));
    EXPECT_EQ(rows(d->qryBOx1.ds, {QStringLiteral("KOD_ZRFIN"), QStringLiteral("KWOTA")}), QStringList{QStringLiteral("UE 100")});
    report::Report rep;
    d->Bind(rep);
    EXPECT_EQ(rep.DataSetByName(QStringLiteral("frDBDataSet3")), &d->qryBOr.ds);
    EXPECT_EQ(rep.DataSetByName(QStringLiteral("frDBDataSet2")), &d->qryBOx.ds);
    EXPECT_EQ(rep.DataSetByName(QStringLiteral("frxDS5")), &d->qryBOx1.ds);
    EXPECT_EQ(d->qryBOrJB.ds.FieldByName("KOD_JB").AsString().trimmed(), QStringLiteral("JB01"));

    // The print's units query is its own: the dictionaries module's stays free of it, and works
    // on after the print's datasets are gone.
    dictionaries::TdtmSlwB* slw = dictionaries::dtmSlwB();
    ASSERT_TRUE(slw);
    EXPECT_EQ(slw->qryJB.MasterSource(), nullptr);
    d.reset();
    slw->qryJB.Close();
    slw->qryJB.Open();
    for (slw->qryJB.First(); !slw->qryJB.Eof(); slw->qryJB.Next()) {
    }
    EXPECT_GT(slw->qryJB.RecordCount(), 0);
}

TEST_F(BudzetOZadaniaDb, EachTaskRowOfThePrintCarriesOnlyItsOwnPositions)
{
    TaskSpec t{seeded.unitAll, QStringLiteral("I2"), QStringLiteral("Budowa wiaty")};
    t.rodzaj = QStringLiteral("M");
    const int second = AddTask(seed(), t);
    position(change, 70, QStringLiteral("606"), second, QStringLiteral("W"), QStringLiteral("600"), QStringLiteral("60016"));
    seed().commit();
    auto d = driver(rkZadaniaInw, QStringLiteral("g_"));
    d->BuildDatasets();
    data::DataSet& r = d->qryBOr.ds;
    ASSERT_EQ(r.RecordCount(), 2);
    for (r.First(); !r.Eof(); r.Next()) {
        const QString kod = r.FieldByName("KOD_Z").AsString().trimmed();
        SCOPED_TRACE(kod.toStdString());
        EXPECT_EQ(rows(d->qryBO.ds, {QStringLiteral("KOD_Z"), QStringLiteral("PAR"), QStringLiteral("WARTOSC")}),
                  QStringList{kod == QLatin1String("I1") ? QStringLiteral("I1 605 -100") : QStringLiteral("I2 606 70")});
        EXPECT_EQ(d->qryBOrZad.ds.FieldByName("KOD_Z").AsString().trimmed(), kod);
    }
    // The same in the printed text: the second task's position stands under the second task.
    d->Listed = {{rkZadaniaInw, 0, QStringLiteral("BO_ZadPozycje"), QString(), QStringLiteral("g_")}};
    d->CurrentFmt = 0;
    report::Report rep;
    QString printed;
    ASSERT_TRUE(d->Print(rep, [&](report::Report& x, bool) {
        const QString pdf = QCoreApplication::applicationDirPath() + QStringLiteral("/budzeto_zadania_dwa.pdf");
        x.ExportPdf(pdf);
        printed = PdfText(pdf);
    }));
    const int first = printed.indexOf(QStringLiteral("Zadanie I1")), secondTask = printed.indexOf(QStringLiteral("Zadanie I2"));
    ASSERT_GE(first, 0);
    ASSERT_GT(secondTask, first) << printed.toStdString();
    EXPECT_GT(printed.indexOf(QStringLiteral("60016")), secondTask) << printed.toStdString();
    EXPECT_LT(printed.indexOf(QStringLiteral("60014")), secondTask) << printed.toStdString();
    EXPECT_EQ(printed.count(QStringLiteral("60016")), 1) << printed.toStdString();
}

// A task whose register holds two versions valid on the resolution's day (rows written before the
// register kept versions apart, or taken in from another installation) prints once, under its
// latest version: its row, its positions and its plan before each counted once, as the plans'
// own rows give them.
TEST_F(BudzetOZadaniaDb, ATaskWithTwoVersionsValidOnTheDayPrintsOnceUnderItsLatest)
{
    TaskSpec again{seeded.unitAll, QStringLiteral("I1"), QStringLiteral("Zakup samochodu osobowego")};
    again.idZadania = inw;
    again.idZhist = 2;
    again.rodzaj = QStringLiteral("M");
    AddTask(seed(), again);
    seed().commit();
    const auto sum = [&](int resolution) {
        return seed()
            .scalar(QStringLiteral("SELECT COALESCE(SUM(p.WARTOSC), 0) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J b ON b.IDSPRAW = p.IDSPRAW"
                                   " WHERE p.ID_ZADANIA = :Z AND b.ID_UCHWALY = :U"),
                    {{QStringLiteral("Z"), inw}, {QStringLiteral("U"), resolution}})
            .toDouble();
    };
    const double planBefore = sum(pb), changed = sum(kp);
    ASSERT_EQ(planBefore, 500.0);
    ASSERT_EQ(changed, -100.0);

    // The one-year property tasks by positions: one task row, one position, the latest name.
    auto d = driver(rkZadaniaInw, QStringLiteral("g_"));
    d->BuildDatasets();
    EXPECT_EQ(rows(d->qryBOr.ds, {QStringLiteral("KOD_Z")}), QStringList{QStringLiteral("I1")});
    d->qryBOr.ds.First();
    EXPECT_EQ(rows(d->qryBO.ds, {QStringLiteral("KOD_Z"), QStringLiteral("WARTOSC")}), QStringList{QStringLiteral("I1 %1").arg(changed)});
    EXPECT_EQ(d->qryBOrZad.ds.RecordCount(), 1);
    EXPECT_EQ(d->qryBOrZad.ds.FieldByName("NAZWA").AsString().trimmed(), again.nazwa);

    // The task list: the change once, with the plan before of the earlier resolution once.
    auto list = driver(rkZadania, QStringLiteral("g"));
    list->BuildDatasets();
    data::DataSet& z = list->qryBOZad.ds;
    QStringList got;
    for (z.First(); !z.Eof(); z.Next())
        got << QStringLiteral("%1 %2 %3").arg(z.FieldByName("KOD_Z").AsString().trimmed()).arg(num(z, "WARTOSC")).arg(num(z, "Plan"));
    EXPECT_EQ(got, QStringList{QStringLiteral("I1 %1 %2").arg(changed).arg(planBefore)});
}

TEST_F(BudzetOZadaniaDb, WithTheProgrammeLetterTheTasksComeByProgrammeFirst)
{
    for (const QString& letters : {QStringLiteral("g_"), QStringLiteral("g_P")}) {
        auto d = driver(rkWPI, letters);
        d->BuildDatasets();
        const int order = d->qryBOr.sql.Find(QStringLiteral("ORDER"));
        ASSERT_GE(order, 0);
        EXPECT_EQ(d->qryBOr.sql.Line(order).contains(QStringLiteral("pWPI.KOD")), letters.contains(QLatin1Char('P')));
    }
}

TEST_F(BudzetOZadaniaDb, TaskListShowsTheChangesOfPropertyTasksWithThePlanBeforeAndEarlierRowsWithoutChanges)
{
    struct Case {
        bool withWpi;
        int pokaz;
        QStringList rows;  // KOD_Z, ID_UCHWALY is the change's, WARTOSC, Plan, Zwiekszenie, Zmniejszenie
    };
    const Case cases[] = {
        {false, 0, {QStringLiteral("I1 kp -100 500 0 100")}},
        {true, 0, {QStringLiteral("I1 kp -100 500 0 100"), QStringLiteral("W1 kp 200 1000 200 0")}},
        {true, 1,
         {QStringLiteral("I1 pb 500 500 0 0"), QStringLiteral("I1 kp -100 500 0 100"), QStringLiteral("W1 pb 1000 1000 0 0"),
          QStringLiteral("W1 kp 200 1000 200 0")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("WPI %1 pokaz %2").arg(c.withWpi).arg(c.pokaz).toStdString());
        auto d = driver(rkZadania, QStringLiteral("g"));
        d->Choices.zadaniaWPI = c.withWpi;
        d->Choices.pokazPozycje = c.pokaz;
        d->BuildDatasets();
        data::DataSet& z = d->qryBOZad.ds;
        ASSERT_TRUE(z.Active());
        EXPECT_FALSE(d->qryBO.ds.Active());
        QStringList got;
        for (z.First(); !z.Eof(); z.Next())
            got << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(z.FieldByName("KOD_Z").AsString().trimmed(),
                            z.FieldByName("ID_UCHWALY").AsInteger() == kp ? QStringLiteral("kp") : QStringLiteral("pb"))
                       .arg(num(z, "WARTOSC"))
                       .arg(num(z, "Plan"))
                       .arg(num(z, "Zwiekszenie"))
                       .arg(num(z, "Zmniejszenie"));
        EXPECT_EQ(got, c.rows);
        report::Report rep;
        d->Bind(rep);
        EXPECT_EQ(rep.DataSetByName(QStringLiteral("frDBDataSet2")), &z);
    }
}

TEST_F(BudzetOZadaniaDb, TaskListTakesThePlanBeforeFromTheYearsEarlierResolutionsAlsoForAProject)
{
    projectCurrent();
    auto d = driver(rkZadania, QStringLiteral("g"));
    d->Choices.zadaniaWPI = true;
    d->BuildDatasets();
    // The comparison base of a project is the year before; the task list keeps to 2011.
    EXPECT_EQ(d->Ctx.cmpYear, QStringLiteral("2010"));
    EXPECT_EQ(d->qryBOPoZZad.params.value(QStringLiteral("ROK")), QVariant(QStringLiteral("2011")));
    data::DataSet& before = d->qryBOPoZZad.ds;
    ASSERT_TRUE(before.Active());
    EXPECT_EQ(before.Lookup(QStringLiteral("ID_ZADANIA;DZIAL;ROZDZIAL"), {inw, QStringLiteral("600"), QStringLiteral("60014")},
                            QStringLiteral("PLANPOZ"))
                  .toDouble(),
              500.0);  // adopted in January; the change's plan is not adopted
}

TEST_F(BudzetOZadaniaDb, ChosenTaskGroupsRestrictTheTasksThroughParameters)
{
    TSelectionLists selections;
    selections.List(skGrZ).Toggle(QString::number(group));
    selections.SetChosen(skGrZ, true);
    for (int kind : {int(rkZadania), int(rkZadaniaInw)}) {
        auto d = driver(kind, QStringLiteral("g"));
        d->Selections = &selections;
        d->Choices.zadaniaWPI = true;
        d->BuildDatasets();
        TReportQuery& q = kind == rkZadania ? d->qryBOZad : d->qryBOr;
        EXPECT_TRUE(q.sql.Text().contains(QStringLiteral("PB_GRUPY_Z")));
        EXPECT_FALSE(q.sql.Text().contains(QStringLiteral("IN (%1)").arg(group)));
        QStringList tasks = rows(q.ds, {QStringLiteral("KOD_Z")});
        tasks.removeDuplicates();
        EXPECT_EQ(tasks, QStringList{QStringLiteral("I1")});  // W1 is not a member of the group
    }
}

TEST_F(BudzetOZadaniaDb, EveryStatementOfTheTaskKindsIsPrepared)
{
    db::Connection& c = dm->DB;
    TSelectionLists selections;
    selections.List(skGrZ).Toggle(QString::number(group));
    selections.List(skTypyJ).Toggle(QStringLiteral("A"));
    const QStringList letters = {QString(), QStringLiteral("g"), QStringLiteral("_"), QStringLiteral("g_P"), QStringLiteral("_x1"),
                                 QStringLiteral("2F"), QStringLiteral("_2"), QStringLiteral("1Z")};
    QStringList failures;
    for (const bool project : {false, true}) {
        if (project) projectCurrent();
        for (int kind : {int(rkZadania), int(rkWPI), int(rkZadaniaInw)})
            for (int i = 0; i < 4 * int(letters.size()); ++i) {
                const QString param = letters[i % letters.size()];
                const bool lists = i / letters.size() % 2, more = i / letters.size() >= 2;
                TBudzetODrukEnv e = env();
                e.typJst = more ? QStringLiteral("M") : QStringLiteral("G");
                auto d = std::make_unique<TBudzetODruk>(module(), e);
                d->Selections = &selections;
                selections.SetChosen(skGrZ, lists);
                selections.SetChosen(skTypyJ, lists);
                d->ChooseKind(kind);
                d->Listed = {{kind, 0, QStringLiteral("BO_Pozycje"), QString(), param}};
                d->CurrentFmt = 0;
                d->Choices.pokazPozycje = more ? 1 : 0;
                d->Choices.tylkoZeZmianami = lists;
                d->Choices.zadaniaWPI = more;
                d->Choices.uklWyk = lists && more;
                d->Choices.czescPowiatowa = !more;
                const QString where = QStringLiteral("%1 kind %2 letters '%3' lists %4 more %5")
                                          .arg(project ? QStringLiteral("PB") : QStringLiteral("KP"))
                                          .arg(kind)
                                          .arg(param)
                                          .arg(lists)
                                          .arg(more);
                try {
                    d->BuildDatasets();
                } catch (const std::exception& ex) {
                    failures << where + QStringLiteral(": ") + QString::fromUtf8(ex.what());
                    continue;
                }
                failures << UnpreparedStatements(c, *d, where);
            }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.mid(0, 5).join(QLatin1Char('\n')).toStdString() << "\n(" << failures.size() << " failures)";
}

TEST_F(BudzetOZadaniaDb, ShippedTemplatesPrintAsTheirGoldenText)
{
    struct Case {
        bool project;
        int kind;
        int fmt;  // the row of the kind's list
        const char* golden;
    };
    const Case cases[] = {{false, rkZadania, 0, "BO_Zadania_KP"},      {false, rkWPI, 0, "BO_ZadWielolet_WPI_KP"},
                          {false, rkWPI, 2, "BO_ZadPozycje_WPI_P_KP"}, {false, rkZadaniaInw, 1, "BO_ZadPozycje_Inw_KP"},
                          {true, rkZadania, 0, "BO_Zadania_PB"},       {true, rkWPI, 1, "BO_ZadPozycje_WPI_PB"},
                          {true, rkZadaniaInw, 0, "BO_ZadWielolet_Inw_PB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        if (c.project && !dm->qryUchwaly.FieldByName("TYPSPR").AsString().startsWith(QLatin1String("PB"))) projectCurrent();
        TBudzetODruk d(module(), env());
        d.Choices.zadaniaWPI = true;
        d.ChooseKind(c.kind);
        ASSERT_GT(int(d.Listed.size()), c.fmt);
        d.ChooseTemplate(c.fmt);
        report::Report r;
        QString printed;
        ASSERT_TRUE(d.Print(r, [&](report::Report& rep, bool) {
            const QString pdf = QCoreApplication::applicationDirPath() + QStringLiteral("/%1.pdf").arg(QLatin1String(c.golden));
            rep.ExportPdf(pdf);
            printed = PdfText(pdf);
        }));
        ExpectGoldenText(sourceDir() + QStringLiteral("/tests/organ_budget/reports/golden/%1.txt").arg(QLatin1String(c.golden)), printed);
    }
}
