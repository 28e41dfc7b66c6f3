// The organ reports by budget classification (kinds 0, 2, 8, 9) on a database: the change's rows
// by paragraph group ('M' decreases, 'P' increases, 'S' the state before), the "x" variant, the
// plan's digit-0 column, the comparison year, the execution without documents, the flows of kind
// 8, the last year's rows, the parent units, the datasets left closed, the mended statements, a
// sweep that prepares every statement of these kinds, and the printed text of each kind.

#include "organ_budget/reports/BudzetODruk.h"
#include "organ_budget/reports/BudzetOKlasyf.h"
#include "organ_budget/OrganFixture.h"
#include "organ_budget/reports/OrganPrintChecks.h"

#include "platform/report/Report.h"
#include "support/PdfText.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QMap>
#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <map>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::organ_budget;

namespace {

struct Row {
    QString typ;
    double wartosc;
    bool operator==(const Row&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Row& r) { return o << r.typ.toStdString() << ':' << r.wartosc; }

}  // namespace

class KlasyfDb : public OrganFixture {
protected:
    // Paragraph groups of 2010-2080: W01 (401, 411), W02 (421), W03 (401 with the digit 1 only),
    // D01 (097).
    void groups()
    {
        gW1 = AddParagraphGroup(seed(), {.kod = QStringLiteral("W01"), .nazwa = QStringLiteral("Wynagrodzenia")});
        AddGroupParagraph(seed(), gW1, QStringLiteral("401"));
        AddGroupParagraph(seed(), gW1, QStringLiteral("411"));
        gW2 = AddParagraphGroup(seed(), {.kod = QStringLiteral("W02"), .nazwa = QStringLiteral("Zakupy")});
        AddGroupParagraph(seed(), gW2, QStringLiteral("421"));
        gD1 = AddParagraphGroup(seed(), {.kod = QStringLiteral("D01"), .przeplyw = QStringLiteral("D"), .nazwa = QStringLiteral("Podatki")});
        AddGroupParagraph(seed(), gD1, QStringLiteral("097"));
    }
    // The budget of 2011 adopted on 10 January; a change of 1 March (current, its organ version
    // selected): 401 +100, 411 -40, 421 untouched, 401 by a zero amount, income +300. `more`
    // adds to it before the module starts.
    void changeFixture(const std::function<void()>& more = {})
    {
        adoptedBudget();
        kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1), 1, 2);
        const int change = plan(seeded.unitAll, kp, 0);
        position(change, 100, QStringLiteral("401"));
        position(change, -40, QStringLiteral("411"));
        position(change, 0, QStringLiteral("401"), 0, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("1"));
        position(change, 300, QStringLiteral("097"), 0, QStringLiteral("D"), QStringLiteral("756"), QStringLiteral("75615"));
        begin(kp, change, more);
    }
    // The groups and the budget of 2011 adopted on 10 January: 401 1000, 411 500, 421 300, income 097 2000.
    void adoptedBudget()
    {
        groups();
        pb = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
        const int before = plan(seeded.unitAll, pb, 9);
        position(before, 1000, QStringLiteral("401"));
        position(before, 500, QStringLiteral("411"));
        position(before, 300, QStringLiteral("421"));
        position(before, 2000, QStringLiteral("097"), 0, QStringLiteral("D"), QStringLiteral("756"), QStringLiteral("75615"));
    }
    // A budget project of 2011 (current) with one unit plan.
    void projectFixture(const std::function<void()>& more = {})
    {
        groups();
        project = resolution(QStringLiteral("PB"), 1, QDate(2011, 6, 1), 1, 8);
        const int unit = plan(seeded.unitAll, project, 0);
        position(unit, 700, QStringLiteral("401"));
        position(unit, 60, QStringLiteral("401"), 0, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("1"));
        position(unit, 1200, QStringLiteral("097"), 0, QStringLiteral("D"), QStringLiteral("756"), QStringLiteral("75615"));
        begin(project, unit, more);
    }
    // The organ version of a resolution linking one plan, `more` added, the module started with
    // the resolution current and the version selected.
    void begin(int idUchwaly, int unitPlan, const std::function<void()>& more)
    {
        version = organ(idUchwaly, 0, {unitPlan});
        if (more) more();
        start();
        current(idUchwaly);
        selectVersion(version);
    }
    TBudzetODrukEnv env(const QString& typJst = QStringLiteral("G"))
    {
        TBudzetODrukEnv e;
        e.frmPath = sourceDir() + QStringLiteral("/reports/");
        e.typJst = typJst;
        return e;
    }
    std::unique_ptr<TBudzetODruk> druk(int kind, const QString& letters, int level = 0, const QString& typJst = QStringLiteral("G"))
    {
        auto d = std::make_unique<TBudzetODruk>(module(), env(typJst));
        d->ChooseKind(kind);
        d->Listed = {{kind, 0, QStringLiteral("BO_Klas"), QString(), letters}};
        d->CurrentFmt = 0;
        d->Choices.level = level;
        return d;
    }
    // The rows of a dataset as type and amount, in its order.
    static std::vector<Row> rows(data::DataSet& ds, const char* amount = "WARTOSC")
    {
        std::vector<Row> out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out.push_back({ds.FindField(QStringLiteral("TYP")) ? ds.FieldByName("TYP").AsString().trimmed() : QString(),
                           ds.FieldByName(amount).AsFloat()});
        return out;
    }
    // The rows of qryBOx of one group and section.
    static std::vector<Row> groupRows(TBudzetODruk& d, const QString& kod, const char* amount = "WARTOSC")
    {
        std::vector<Row> out;
        data::DataSet& ds = d.qryBOx.ds;
        for (ds.First(); !ds.Eof(); ds.Next())
            if (ds.FieldByName("KOD_GRPAR").AsString().trimmed() == kod)
                out.push_back({ds.FieldByName("TYP").AsString().trimmed(), ds.FieldByName(amount).AsFloat()});
        return out;
    }
    QString printed(TBudzetODruk& d, const QString& name)
    {
        report::Report r;
        QString text;
        EXPECT_TRUE(d.Print(r, [&](report::Report& rep, bool) {
            const QString pdf = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name + QStringLiteral(".pdf");
            rep.ExportPdf(pdf);
            text = PdfText(pdf);
        }));
        return text;
    }

    // A budget project of 2011 of 1 December made current after the start, its organ version
    // selected; `positions` fills its unit plan.
    // An adopted budget of 2010 with 401 of 700; its plan.
    int lastYear(const QString& par = QStringLiteral("401"), double amount = 700)
    {
        const int r2010 = AddResolution(seed(), {QStringLiteral("2010"), 9, QStringLiteral("PB"), 0, QDate(2010, 1, 20), 1, QStringLiteral("PB/2010")});
        const int p2010 = AddPlanVersion(seed(), {seeded.unitAll, QStringLiteral("2010"), 9, 1, QStringLiteral("W"), r2010});
        position(p2010, amount, par);
        return p2010;
    }

    int gW1 = 0, gW2 = 0, gD1 = 0;
    int pb = 0, kp = 0, project = 0, version = 0;
};

TEST_F(KlasyfDb, AChangeGivesDecreasesIncreasesAndTheStateBeforePerGroup)
{
    changeFixture();
    for (int kind : {int(rkWydatkiKlas), int(rkWydatkiJedKlas)}) {
        SCOPED_TRACE(kind);
        auto d = druk(kind, QString());
        d->BuildDatasets();
        ASSERT_TRUE(d->qryBOx.ds.Active());
        // The zero change counts as an increase; the state before is the adopted budget.
        EXPECT_EQ(groupRows(*d, QStringLiteral("W01")), (std::vector<Row>{{QStringLiteral("M"), -40}, {QStringLiteral("P"), 100}, {QStringLiteral("S"), 1500}}));
        // A group the change does not touch has its state alone.
        EXPECT_EQ(groupRows(*d, QStringLiteral("W02")), (std::vector<Row>{{QStringLiteral("S"), 300}}));
        // Increase, decrease and the plan before by group.
        data::DataSet& x1 = d->qryBOx1.ds;
        ASSERT_TRUE(x1.Locate(QStringLiteral("KOD_GRPAR"), QStringLiteral("W01")));
        EXPECT_EQ(x1.FieldByName("Zwiekszenie").AsFloat(), 100);
        EXPECT_EQ(x1.FieldByName("Zmniejszenie").AsFloat(), 40);
        EXPECT_EQ(x1.FieldByName("PlanPoZ").AsFloat(), 1500);
        // By flow and group the same three rows.
        EXPECT_EQ(rows(d->qryBOxGrPSum.ds).size(), 4u);
    }
}

TEST_F(KlasyfDb, WithXTheGroupRowIsThePlanBeforePlusIncreasesLessDecreases)
{
    changeFixture();
    auto d = druk(rkWydatkiKlas, QStringLiteral("x"));
    d->BuildDatasets();
    data::DataSet& g = d->qryBOxGrP.ds;
    ASSERT_TRUE(g.Active());
    ASSERT_EQ(g.RecordCount(), 2);
    for (g.First(); !g.Eof(); g.Next()) {
        SCOPED_TRACE(g.FieldByName("KOD_GRPAR").AsString().toStdString());
        EXPECT_EQ(g.FieldByName("WARTOSC").AsFloat(),
                  g.FieldByName("PlanPoZ").AsFloat() + g.FieldByName("Zwiekszenie").AsFloat() - g.FieldByName("Zmniejszenie").AsFloat());
    }
    ASSERT_TRUE(g.Locate(QStringLiteral("KOD_GRPAR"), QStringLiteral("W01")));
    EXPECT_EQ(g.FieldByName("WARTOSC").AsFloat(), 1560);
    // qryBOx is neither opened nor pointed at.
    EXPECT_FALSE(d->qryBOx.ds.Active());
    EXPECT_EQ(d->Links.count(QStringLiteral("frDBDataSet2")), 0u);
}

TEST_F(KlasyfDb, APlanCountsTheDigitZeroOutsideTheGroupsSetOnlyInPlanP40)
{
    projectFixture();
    // W01 takes the digit 1 only: the 401 of digit 0 stays out of the group's sums.
    dm->DB.execute(QStringLiteral("UPDATE PB_S_GRUPY_PAR_X SET PAR4GSET = '1' WHERE ID_GRPAR = :G"), {{QStringLiteral("G"), gW1}});
    dm->DB.commit();
    auto d = druk(rkWydatkiKlas, QString());
    d->BuildDatasets();
    data::DataSet& x = d->qryBOx.ds;
    ASSERT_TRUE(x.Active());
    ASSERT_EQ(x.RecordCount(), 1);
    EXPECT_EQ(x.FieldByName("TYP").AsString(), QStringLiteral("0"));
    EXPECT_EQ(x.FieldByName("WARTOSC").AsFloat(), 60);
    EXPECT_EQ(x.FieldByName("Plan_P40").AsFloat(), 700);
    EXPECT_EQ(rows(d->qryBOxGrP.ds), (std::vector<Row>{{QString(), 60}}));
    EXPECT_EQ(rows(d->qryBOxGrPSum.ds), (std::vector<Row>{{QString(), 60}}));
    // A plan has no increases or decreases and no change datasets.
    EXPECT_FALSE(x.FindField(QStringLiteral("Zwiekszenie")));
    EXPECT_EQ(d->qryBOx1.sql.Count(), 0);
    EXPECT_EQ(d->qryBOxGrP0.sql.Count(), 0);
}

TEST_F(KlasyfDb, TheComparisonYearIsTheLastYearOrWithTwoThisYearUpToTheResolution)
{
    // Adopted: 2010 (700 of last year), 2011 before the project (1000) and after it (50).
    projectFixture([this] {
        lastYear();
        const int early = resolution(QStringLiteral("KP"), 9, QDate(2011, 2, 1), 1, 1);
        position(plan(seeded.unitAll, early, 9), 1000, QStringLiteral("401"));
        const int late = resolution(QStringLiteral("KP"), 9, QDate(2011, 9, 1), 1, 1);
        position(plan(seeded.unitAll, late, 9), 50, QStringLiteral("401"));
    });
    // qryBOxU counts up to the resolution's date, the flow sums up to the date it takes effect
    // (1 January for the project).
    struct Case {
        const char* letters;
        double state;
        std::vector<Row> flowSums;
    };
    const Case cases[] = {{"1", 700, {{QString(), 700}}}, {"12", 1000, {}}};
    for (const auto& [letters, expected, flowSums] : cases) {
        SCOPED_TRACE(letters);
        auto d = druk(rkWydatkiKlas, QLatin1String(letters));
        d->BuildDatasets();
        ASSERT_EQ(d->Ctx.current.dataUod, QDate(2011, 1, 1));
        data::DataSet& u = d->qryBOxU.ds;
        ASSERT_TRUE(u.Active());
        ASSERT_EQ(u.RecordCount(), 1);
        EXPECT_EQ(u.FieldByName("WARTOSC").AsFloat(), expected);
        ASSERT_TRUE(d->qryBOxGrPSumU.ds.Active());
        EXPECT_EQ(rows(d->qryBOxGrPSumU.ds), flowSums);
        // The state columns travel with their dates as parameters.
        EXPECT_TRUE(d->qryBOxU.sql.Text().contains(QStringLiteral(":dataStan")));
    }
}

// A change with "1": the state of the comparison year by group, linked to the change's rows, with
// the state columns by the print dates.
TEST_F(KlasyfDb, AChangeWithOneShowsTheComparisonYearsState)
{
    changeFixture([this] { lastYear(); });
    auto d = druk(rkWydatkiKlas, QStringLiteral("1"));
    d->Choices.stanNaDzien = QDate(2010, 12, 31);
    d->BuildDatasets();
    data::DataSet& u = d->qryBOxU.ds;
    ASSERT_TRUE(u.Active());
    ASSERT_TRUE(u.Locate(QStringLiteral("KOD_GRPAR"), QStringLiteral("W01")));
    EXPECT_EQ(u.FieldByName("WARTOSC").AsFloat(), 700);
    EXPECT_EQ(u.FieldByName("Plan_UPoZ").AsFloat(), 700);
    EXPECT_EQ(d->qryBOxU.master, &d->qryBOx.ds);
    EXPECT_EQ(d->qryBOxU.linkFields, QStringLiteral(" PRZEPLYW; DZIAL;ROZDZIAL; KOD_GRPAR"));
    ASSERT_TRUE(d->qryBOxGrPSumU.ds.Active());
    ASSERT_TRUE(d->qryBOxGrPSumU.ds.Locate(QStringLiteral("KOD_GRPAR"), QStringLiteral("W01")));
    EXPECT_EQ(d->qryBOxGrPSumU.ds.FieldByName("Plan_UPoZ").AsFloat(), 700);
}

TEST_F(KlasyfDb, WithoutExecutionDocumentsTheExecutionIsEmpty)
{
    changeFixture();
    auto d = druk(rkWydatkiKlas, QStringLiteral("1"));
    d->BuildDatasets();
    // No adopted execution document: the three ids are 0 and bound as such.
    EXPECT_EQ(d->ParDr.idWykUbR, 0);
    EXPECT_EQ(d->ParDr.idPWyk, 0);
    ASSERT_TRUE(d->qryBOxPWyk.ds.Active());
    EXPECT_EQ(d->qryBOxPWyk.ds.RecordCount(), 0);
    ASSERT_TRUE(d->qryBOxGrPSumPWyk.ds.Active());
    EXPECT_EQ(d->qryBOxGrPSumPWyk.ds.RecordCount(), 0);
    EXPECT_FALSE(d->qryBOxPWyk.sql.Text().contains(QStringLiteral("IN (0")));
}

TEST_F(KlasyfDb, KindEightPassesIncomeAndFundsAndKindZeroIncomeOnly)
{
    changeFixture([this] {
        const int funds = plan(seeded.unitAll, kp, 0);
        position(funds, 55, QStringLiteral("097"), 0, QStringLiteral("S"), QStringLiteral("756"), QStringLiteral("75615"));
        LinkOrganVersion(seed(), version, funds);
    });
    const std::pair<int, QStringList> cases[] = {{rkDochodyJedKlas, {QStringLiteral("D"), QStringLiteral("S")}}, {rkDochodyKlas, {QStringLiteral("D")}}};
    for (const auto& [kind, flows] : cases) {
        SCOPED_TRACE(kind);
        auto d = druk(kind, QString());
        d->BuildDatasets();
        QStringList seen;
        for (d->qryBO.ds.First(); !d->qryBO.ds.Eof(); d->qryBO.ds.Next()) {
            const QString f = d->qryBO.ds.FieldByName("PRZEPLYW").AsString().trimmed();
            if (!seen.contains(f)) seen << f;
        }
        seen.sort();
        EXPECT_EQ(seen, flows);
        EXPECT_EQ(d->Variables().value(QStringLiteral("Przeplyw")).toString(), kind == rkDochodyJedKlas ? QStringLiteral("D S") : QStringLiteral("D"));
    }
}

TEST_F(KlasyfDb, LastYearsAdoptedPlansJoinWithoutAmounts)
{
    changeFixture([this] { lastYear(QStringLiteral("421"), 900); });
    for (bool ubRok : {false, true}) {
        SCOPED_TRACE(ubRok);
        auto d = druk(rkWydatkiKlas, QString());
        d->Choices.ubRok = ubRok;
        d->BuildDatasets();
        data::DataSet& bo = d->qryBO.ds;
        const bool found = bo.Locate(QStringLiteral("PAR"), QStringLiteral("421"));
        EXPECT_EQ(found, ubRok);
        if (found) {
            EXPECT_EQ(bo.FieldByName("WARTOSC").AsFloat(), 0);
        }
        // This year's rows keep their amounts.
        ASSERT_TRUE(bo.Locate(QStringLiteral("PAR"), QStringLiteral("411")));
        EXPECT_EQ(bo.FieldByName("WARTOSC").AsFloat(), -40);
    }
}

TEST_F(KlasyfDb, ByParentUnitThePositionsPrintUnderTheParent)
{
    int child = 0;
    changeFixture([&] {
        child = AddUnit(seed(), {QStringLiteral("JB11"), QStringLiteral("JB"), QStringLiteral("Przedszkole"), seeded.unitAll});
        const int childPlan = plan(child, kp, 0);
        position(childPlan, 7, QStringLiteral("421"));
        LinkOrganVersion(seed(), version, childPlan);
    });
    for (bool wgNadrz : {false, true}) {
        SCOPED_TRACE(wgNadrz);
        auto d = druk(rkWydatkiJedKlas, QString());
        d->Choices.wgNadrz = wgNadrz;
        d->BuildDatasets();
        data::DataSet& bo = d->qryBO.ds;
        ASSERT_TRUE(bo.Locate(QStringLiteral("PAR"), QStringLiteral("421")));
        EXPECT_EQ(bo.FieldByName("KOD_JB").AsString().trimmed(), wgNadrz ? QStringLiteral("JB01") : QStringLiteral("JB11"));
        EXPECT_EQ(bo.FieldByName("ID_JB").AsInteger(), wgNadrz ? seeded.unitAll : child);
        // The group sums of the units' kind stand under the same unit code as the positions: the
        // change's increases ('P') and the state before ('S') of group W02 (paragraph 421) by unit.
        std::map<QString, double> sums, expected;
        data::DataSet& x = d->qryBOx.ds;
        ASSERT_TRUE(x.Active());
        for (x.First(); !x.Eof(); x.Next())
            if (x.FieldByName("KOD_GRPAR").AsString().trimmed() == QLatin1String("W02"))
                sums[x.FieldByName("TYP").AsString().trimmed() + QLatin1Char('|') + x.FieldByName("KOD_JB").AsString().trimmed()] +=
                    x.FieldByName("WARTOSC").AsFloat();
        auto other = desk();
        const QString code = wgNadrz ? QStringLiteral("p.KOD_JB") : QStringLiteral("j.KOD_JB");
        db::Statement q(*other, QStringLiteral(
            "SELECT 'P', %1, SUM(poz.WARTOSC) FROM PB_BUDZET_J_POZ poz JOIN PB_BUDZET_J bj ON bj.IDSPRAW = poz.IDSPRAW"
            " JOIN PB_S_JB j ON j.ID_JB = bj.ID_JB JOIN PB_S_JB p ON p.ID_JB = j.ID_PARENT"
            " WHERE poz.PAR = '421' AND poz.WARTOSC >= 0 AND bj.IDSPRAW IN (SELECT ID_BUD_J FROM PB_BUDZET_O_J WHERE IDSPRAW = :V) GROUP BY %1"
            " UNION ALL SELECT 'S', %1, SUM(poz.WARTOSC) FROM PB_BUDZET_J_POZ poz JOIN PB_BUDZET_J bj ON bj.IDSPRAW = poz.IDSPRAW"
            " JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY JOIN PB_S_JB j ON j.ID_JB = bj.ID_JB JOIN PB_S_JB p ON p.ID_JB = j.ID_PARENT"
            " WHERE poz.PAR = '421' AND bj.STATUS = 9 AND u.ROKB = '2011' AND u.DATA_U < :D GROUP BY %1").arg(code));
        q.bindAll({{QStringLiteral("V"), version}, {QStringLiteral("D"), QDate(2011, 3, 1)}});
        q.execute();
        while (q.next()) expected[q.value(0).toString() + QLatin1Char('|') + q.value(1).toString().trimmed()] += q.value(2).toDouble();
        q.close();
        other->close();
        EXPECT_EQ(sums, expected);
    }
}

TEST_F(KlasyfDb, WithoutAGroupLevelExpenditureLeavesTheGroupDatasetsClosed)
{
    changeFixture();
    struct Case {
        int kind, level;
        bool grPar, xz;
    };
    const Case cases[] = {{rkWydatkiKlas, 0, true, true},    {rkWydatkiKlas, 1, false, false}, {rkWydatkiJedKlas, 1, false, false},
                          {rkDochodyKlas, 1, true, false},   {rkDochodyJedKlas, 1, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " level " << c.level);
        auto d = druk(c.kind, QString(), c.level);
        d->BuildDatasets();
        EXPECT_EQ(d->qryBOx.ds.Active(), c.grPar);
        EXPECT_EQ(d->qryBOxz.ds.Active(), c.xz);
    }
}

TEST_F(KlasyfDb, TaskKindsByGroupAlwaysCountTheEarlierAdoptedPlans)
{
    changeFixture();
    auto d = druk(rkWydatkiKlas, QStringLiteral("K"));
    d->Choices.pokazPozycje = 0;  // "Zmienione"
    d->BuildDatasets();
    ASSERT_TRUE(d->qryBOxz.ds.Active());
    double total = 0, before = 0;
    for (d->qryBOxz.ds.First(); !d->qryBOxz.ds.Eof(); d->qryBOxz.ds.Next()) {
        total += d->qryBOxz.ds.FieldByName("WARTOSC").AsFloat();
        before += d->qryBOxz.ds.FieldByName("PlanPoZ").AsFloat();
    }
    EXPECT_EQ(total, 1860);
    EXPECT_EQ(before, 1800);
    // The plan before of the positions gets the task-kind columns 100 to 600, without 500.
    for (const char* f : {"PlanPoZ_100", "PlanPoZ_200", "PlanPoZ_300", "PlanPoZ_400", "PlanPoZ_600"})
        EXPECT_TRUE(d->qryBOPoZP.ds.FindField(QLatin1String(f))) << f;
    EXPECT_FALSE(d->qryBOPoZP.ds.FindField(QStringLiteral("PlanPoZ_500")));
    EXPECT_EQ(d->qryBOPoZP.master, &d->qryBO.ds);
}

TEST_F(KlasyfDb, APlanResolutionNeverListsEarlierPlansInExpenditure)
{
    projectFixture();
    for (int kind : {int(rkDochodyKlas), int(rkWydatkiKlas)}) {
        auto d = druk(kind, QString());
        d->Choices.pokazPozycje = 1;  // "Wszystkie "
        d->BuildDatasets();
        EXPECT_EQ(d->qryBO.sql.Text().contains(d->EarlierPlans().front()), kind == rkDochodyKlas) << kind;
    }
}

// "M": the county part's twin sums tasks of the part 'P'; the budget part chosen filters the
// positions and the groups alike.
TEST_F(KlasyfDb, TheCountyTwinSumsTheCountyPartsTasks)
{
    projectFixture([this] {
        const int task = AddTask(seed(), {.idJb = seeded.unitAll, .kod = QStringLiteral("Z1"), .nazwa = QStringLiteral("Drogi powiatowe")});
        seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET TYP_PG = 'P' WHERE ID_ZADANIA = :Z"), {{QStringLiteral("Z"), task}});
        seed().commit();
        const int county = plan(seeded.unitAll, project, 0);
        position(county, 250, QStringLiteral("401"), task);
        LinkOrganVersion(seed(), version, county);
    });
    struct Case {
        bool gminna;
        double wartosc, county;
    };
    const Case cases[] = {{true, 1010, 250}, {false, 250, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gminna);
        auto d = druk(rkWydatkiKlas, QStringLiteral("M"), 0, QStringLiteral("M"));
        d->Choices.czescGminna = c.gminna;
        d->BuildDatasets();
        for (data::DataSet* ds : {&d->qryBOx.ds, &d->qryBOxGrPSum.ds}) {
            SCOPED_TRACE(ds->Name.toStdString());
            ASSERT_TRUE(ds->Locate(QStringLiteral("KOD_GRPAR"), QStringLiteral("W01")));
            EXPECT_EQ(ds->FieldByName("WARTOSC").AsFloat(), c.wartosc);
            EXPECT_EQ(ds->FieldByName("WARTOSC_P").AsFloat(), c.county);
        }
    }
}

// Where each option's condition goes, with and without its "Uwzględnij w kwotach planu".
TEST_F(KlasyfDb, OptionsReachThePlanBeforeAndTheListsAsRouted)
{
    changeFixture();
    struct Case {
        int kind, list;
        const char* param;  // the generated parameter's prefix
        bool inPlan;
        bool body, before, execution, comparison;
    };
    const Case cases[] = {
        {rkWydatkiKlas, skRodzZW, ":KRODZ", false, true, false, false, false},
        {rkWydatkiKlas, skRodzZW, ":KRODZ", true, true, true, true, true},
        {rkDochodyKlas, skRodzZD, ":KRODZ", true, true, true, true, true},
        {rkDochodyKlas, skGrZD, ":KGRZAD", false, true, false, false, false},
        {rkDochodyKlas, skGrZD, ":KGRZAD", true, true, true, true, true},
        {rkDochodyKlas, skGrParDSel, ":KPARGR", false, false, false, false, false},
        {rkDochodyKlas, skGrParDSel, ":KPARGR", true, true, true, true, true},
        {rkWydatkiKlas, skGrParSel, ":KPARGR", false, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " list " << c.list << " in plan " << c.inPlan);
        TSelectionLists selections;
        const int key = c.list == skGrParDSel ? gD1 : c.list == skGrParSel ? gW1 : seeded.group10;
        selections.List(c.list).Toggle(QString::number(key));
        selections.SetChosen(c.list, true);
        auto d = druk(c.kind, QString());
        d->Selections = &selections;
        d->Choices.taskKindsInPlan = d->Choices.taskGroupsInPlan = d->Choices.parGroupsInPlan = c.inPlan;
        d->BuildDatasets();
        const QString p = QLatin1String(c.param);
        EXPECT_TRUE(d->qryBO.sql.Text().contains(p));
        EXPECT_EQ(d->qryBOx.sql.Text().contains(p), c.body);
        EXPECT_EQ(d->qryBOPoZP.sql.Text().contains(p), c.before);
        EXPECT_EQ(d->ExecutionList.join(QLatin1Char(' ')).contains(p), c.execution);
        EXPECT_EQ(d->ComparisonList.join(QLatin1Char(' ')).contains(p), c.comparison);
        EXPECT_EQ(d->qryBOxPWyk.sql.Text().contains(p), c.execution);
    }
}

// The ordering of the positions by kind, letters, executive layout and detail level, after the
// common tail trimmed it; a task's id follows its code (two tasks may share a code).
TEST_F(KlasyfDb, PositionsAreOrderedByKindLettersAndLevel)
{
    changeFixture();
    struct Case {
        int kind;
        const char* letters;
        bool executive;
        int level;
        const char* order;
    };
    const Case cases[] = {
        {rkDochodyKlas, "R", false, 5,
         " ORDER BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, RODZAJ, poz.PAR, poz.PAR4, zad.KOD_Z, poz.ID_ZADANIA, KOD_JB, uchw.DATA_U, uchw.KOLEJ_U "},
        {rkDochodyKlas, "JZ", false, 5,
         " ORDER BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, KOD_JB, zad.KOD_Z, poz.ID_ZADANIA, poz.PAR, poz.PAR4, uchw.DATA_U, uchw.KOLEJ_U "},
        {rkWydatkiKlas, "R", true, 5,
         " ORDER BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, uchw.DATA_U, uchw.KOLEJ_U, KOD_JB, zad.KOD_Z, poz.ID_ZADANIA "},
        {rkWydatkiKlas, "", false, 10, " ORDER BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, zad.KOD_Z, poz.ID_ZADANIA, KOD_JB, uchw.DATA_U, uchw.KOLEJ_U "},
        {rkWydatkiJedKlas, "Z", false, 5,
         " ORDER BY KOD_JB, poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, zad.KOD_Z, poz.ID_ZADANIA, poz.PAR, poz.PAR4, uchw.DATA_U, uchw.KOLEJ_U "},
        // Without the task level the tail drops the task and upper-cases the line; kind 8 keeps the
        // paragraph.
        {rkDochodyJedKlas, "", false, 7, " ORDER BY KOD_JB, POZ.PRZEPLYW, POZ.DZIAL, POZ.ROZDZIAL, POZ.PAR, POZ.PAR4, POZ.ID_ZADANIA, UCHW.DATA_U, UCHW.KOLEJ_U "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " letters " << c.letters << " level " << c.level);
        auto d = druk(c.kind, QLatin1String(c.letters), c.level);
        d->Choices.uklWyk = c.executive;
        d->BuildDatasets();
        const int line = d->qryBO.sql.Find(QStringLiteral("ORDER BY"));
        ASSERT_GE(line, 0);
        EXPECT_EQ(d->qryBO.sql.Line(line), QLatin1String(c.order));
        EXPECT_TRUE(d->qryBO.ds.Active());
    }
}

// "C": the positions summed by flow, classification, task and unit; "R" names the current
// expenditure paragraphs 'B'. With "uwzględnij dane z ub.roku" last year's plan (401 of 700) joins
// the rows but adds nothing to the year's amounts.
TEST_F(KlasyfDb, TheColumnLayoutSumsThePositionsOfTheFlow)
{
    changeFixture([this] {
        lastYear();
        const int second = plan(seeded.unitAll, kp, 0);
        position(second, 50, QStringLiteral("401"));
        LinkOrganVersion(seed(), version, second);
        const int b = AddParagraphGroup(seed(), {.kod = QStringLiteral("B01"), .nazwa = QStringLiteral("Bieżące"), .kod0 = QStringLiteral("B000")});
        AddGroupParagraph(seed(), b, QStringLiteral("401"));
    });
    struct Case {
        const char* letters;
        bool hideZero;
        int rowCount;
        const char* rodzaj401;
        const char* rodzaj411;
        bool ubRok = false;
    };
    const Case cases[] = {{"C", true, 2, "-", "-"}, {"C", false, 3, "-", "-"}, {"CR", true, 2, "B", "M"}, {"C", true, 2, "-", "-", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.letters << " hide zero " << c.hideZero << " last year " << c.ubRok);
        auto d = druk(rkWydatkiKlas, QLatin1String(c.letters));
        d->Controls.ukryjPozZerowe = c.hideZero;
        d->Choices.ubRok = c.ubRok;
        d->BuildDatasets();
        data::DataSet& bo = d->qryBO.ds;
        EXPECT_EQ(bo.RecordCount(), c.rowCount);
        ASSERT_TRUE(bo.Locate(QStringLiteral("PAR;PAR4"), QVariantList{QStringLiteral("401"), QStringLiteral("0")}));
        EXPECT_EQ(bo.FieldByName("WARTOSC").AsFloat(), 150);
        EXPECT_EQ(bo.FieldByName("ID_UCHWALY").AsInteger(), 0);
        EXPECT_EQ(bo.FieldByName("RODZAJ").AsString().trimmed(), QLatin1String(c.rodzaj401));
        ASSERT_TRUE(bo.Locate(QStringLiteral("PAR"), QStringLiteral("411")));
        EXPECT_EQ(bo.FieldByName("RODZAJ").AsString().trimmed(), QLatin1String(c.rodzaj411));
        EXPECT_TRUE(d->qryBO.sql.Text().contains(QStringLiteral(":KOLPRZ")));
    }
}

// The mended statements: explicit joins, the position's own amount in the sign tests, the type
// column named, no date or id written into the text.
TEST_F(KlasyfDb, StatementsJoinExplicitlyAndBindEveryValue)
{
    changeFixture();
    const QRegularExpression dateLiteral(QStringLiteral("'\\d{1,4}[-./]\\d{1,2}[-./]\\d{1,4}'"));
    for (int kind : {int(rkDochodyKlas), int(rkWydatkiKlas), int(rkDochodyJedKlas), int(rkWydatkiJedKlas)}) {
        SCOPED_TRACE(kind);
        auto d = druk(kind, QStringLiteral("1M"), 0, QStringLiteral("M"));
        d->BuildDatasets();
        const QString x = d->qryBOx.sql.Text();
        EXPECT_FALSE(x.contains(QStringLiteral("bj, PB_GRUPY_PAR")));
        EXPECT_TRUE(x.contains(QStringLiteral(" AND poz.WARTOSC < 0 ")));
        EXPECT_FALSE(x.contains(QStringLiteral("AND WARTOSC")));
        EXPECT_TRUE(d->qryBOx.ds.FindField(QStringLiteral("TYP")));
        EXPECT_TRUE(d->qryBOx.ds.FindField(QStringLiteral("WARTOSC_P")));
        for (TReportQuery* q : d->AllQueries()) {
            SCOPED_TRACE(q->ds.Name.toStdString());
            EXPECT_FALSE(dateLiteral.match(q->sql.Text()).hasMatch()) << q->sql.Text().toStdString();
            EXPECT_FALSE(q->sql.Text().contains(QStringLiteral("ID_PWYK = 0")));
            EXPECT_FALSE(q->sql.Text().contains(QStringLiteral("IN ( 'D')")));
        }
    }
}

TEST_F(KlasyfDb, EveryStatementOfTheClassificationKindsIsPrepared)
{
    changeFixture();
    TSelectionLists selections;
    for (const auto& [kind, key] : std::initializer_list<std::pair<int, int>>{{skRodzZD, seeded.group100},
                                                                               {skRodzZW, seeded.group100},
                                                                               {skGrZD, seeded.group10},
                                                                               {skGrZW, seeded.group10},
                                                                               {skGrParDSel, gD1},
                                                                               {skGrParSel, gW1},
                                                                               {skGrP0, gD1},
                                                                               {skGrP, gW2},
                                                                               {skTypyJ, 0},
                                                                               {skRozdzSel, 0},
                                                                               {skZadNSel, 3}}) {
        selections.List(kind).Toggle(kind == skTypyJ ? QStringLiteral("JB") : kind == skRozdzSel ? QStringLiteral("80101") : QString::number(key));
        selections.SetChosen(kind, true);
    }
    const QStringList letters = {QString(), QStringLiteral("1"), QStringLiteral("x1M"), QStringLiteral("KR"), QStringLiteral("CR"),
                                 QStringLiteral("C"), QStringLiteral("JZ2"), QStringLiteral("xK1"), QStringLiteral("M1R")};
    QStringList failures;
    for (const char* typspr : {"KP", "PB"}) {
        if (QLatin1String(typspr) == QLatin1String("PB")) currentProject([this](int unit) { position(unit, 77); });
        for (int kind : {int(rkDochodyKlas), int(rkWydatkiKlas), int(rkDochodyJedKlas), int(rkWydatkiJedKlas)}) {
            for (int level = 0; level < 13; ++level) {
                for (int variant = 0; variant < 2; ++variant) {
                    const QString param = letters[(kind + level + variant) % letters.size()];
                    const bool on = (level + variant) % 2 == 1;
                    auto d = druk(kind, param, level, on ? QStringLiteral("M") : QStringLiteral("G"));
                    d->Selections = on ? &selections : nullptr;
                    d->Choices.uklWyk = level % 3 == 0;
                    d->Choices.ubRok = on;
                    d->Choices.wgNadrz = !on;
                    d->Choices.pokazPozycje = level % 2;
                    d->Choices.tylkoZeZmianami = variant == 1;
                    d->Choices.taskKindsInPlan = d->Choices.taskGroupsInPlan = d->Choices.parGroupsInPlan = d->Choices.unitTypesInPlan = on;
                    d->Choices.czescPowiatowa = !on;
                    const QString where = QStringLiteral("%1 kind %2 level %3 letters '%4' variant %5").arg(QLatin1String(typspr)).arg(kind).arg(level).arg(param).arg(variant);
                    try {
                        d->BuildDatasets();
                    } catch (const std::exception& ex) {
                        failures << where + QStringLiteral(": ") + QString::fromUtf8(ex.what());
                        continue;
                    }
                    failures << UnpreparedStatements(dm->DB, *d, where);
                }
            }
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.mid(0, 5).join(QLatin1Char('\n')).toStdString() << "\n(" << failures.size() << " failures)";
}

// "Wszystkie " under a second change: each position prints once, with its plan before (the
// adopted budget and first change), the change of this resolution and the plan after; the
// section's, the flow's and the whole print's totals carry the same three figures, and the lines
// add up to them. The figures by the database, summed by position.
TEST_F(KlasyfDb, AllPositionsOfASecondChangePrintEachPositionOnceWithItsPlanBeforeChangeAndAfter)
{
    adoptedBudget();
    kp = resolution(QStringLiteral("KP"), 9, QDate(2011, 3, 1), 1, 2);
    const int first = plan(seeded.unitAll, kp, 9);
    position(first, 100, QStringLiteral("401"));
    position(first, -40, QStringLiteral("411"));
    const int kp2 = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 15), 1, 2);
    const int second = plan(seeded.unitAll, kp2, 0);
    position(second, 50, QStringLiteral("401"));
    position(second, -30, QStringLiteral("421"));
    begin(kp2, second, {});

    // By position: the adopted rows before the change, and the change's own.
    struct Figures {
        double before = 0, change = 0;
    };
    QMap<QString, Figures> byPosition;  // paragraph with its digit
    {
        auto other = desk();
        db::Statement q(*other, QStringLiteral(
            "SELECT poz.PAR || poz.PAR4, SUM(CASE WHEN bj.IDSPRAW = :V THEN 0 ELSE poz.WARTOSC END),"
            " SUM(CASE WHEN bj.IDSPRAW = :V THEN poz.WARTOSC ELSE 0 END)"
            " FROM PB_BUDZET_J_POZ poz JOIN PB_BUDZET_J bj ON bj.IDSPRAW = poz.IDSPRAW JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY"
            " WHERE poz.PRZEPLYW = 'W' AND (bj.IDSPRAW = :V OR (bj.STATUS = 9 AND u.ROKB = '2011' AND u.ID_UCHWALY <> :U"
            " AND (u.DATA_U < :D OR (u.DATA_U = :D AND u.KOLEJ_U < 1))))"
            " GROUP BY poz.PAR, poz.PAR4, poz.ID_ZADANIA, bj.ID_JB"));
        q.bindAll({{QStringLiteral("V"), second}, {QStringLiteral("U"), kp2}, {QStringLiteral("D"), QDate(2011, 4, 15)}});
        q.execute();
        while (q.next()) byPosition[q.value(0).toString()] = {q.value(1).toDouble(), q.value(2).toDouble()};
        other->close();
    }
    ASSERT_EQ(byPosition.size(), 3);
    EXPECT_EQ(byPosition.value(QStringLiteral("4010")).before, 1100.0);
    // Whole units with a blank between thousands, as the template prints without "w groszach".
    const auto whole = [](double v) {
        QString digits = QString::number(qint64(std::llround(std::abs(v))));
        for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(' '));
        return v < 0 ? QLatin1Char('-') + digits : digits;
    };

    auto d = druk(rkWydatkiKlas, QString());
    d->Choices.pokazPozycje = 1;  // "Wszystkie "
    const QString text = printed(*d, QStringLiteral("budzeto_klasyf_all_second_change"));
    QMap<QString, QStringList> lines;
    Figures total;
    for (const QString& l : text.split(QLatin1Char('\n'))) {
        const QStringList cells = l.trimmed().split(QRegularExpression(QStringLiteral("\\s{2,}")));
        if (cells.size() == 6 && cells[0] == QLatin1String("801") && cells[1] == QLatin1String("80101")) {
            EXPECT_FALSE(lines.contains(cells[2])) << "printed twice: " << l.toStdString();
            lines[cells[2]] = cells.mid(3);
        }
    }
    for (auto it = byPosition.cbegin(); it != byPosition.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const Figures& f = it.value();
        EXPECT_EQ(lines.value(it.key()), (QStringList{whole(f.before), whole(f.change), whole(f.before + f.change)})) << text.toStdString();
        total.before += f.before;
        total.change += f.change;
    }
    EXPECT_EQ(lines.size(), byPosition.size()) << text.toStdString();
    const QString totals = QStringLiteral("\\s+") + QRegularExpression::escape(whole(total.before)) + QStringLiteral("\\s+") +
                           QRegularExpression::escape(whole(total.change)) + QStringLiteral("\\s+") +
                           QRegularExpression::escape(whole(total.before + total.change)) + QStringLiteral("\\n");
    for (const char* label : {"Dział 801 razem", "Wydatki razem", "Ogółem"})
        EXPECT_TRUE(text.contains(QRegularExpression(QString::fromUtf8(label) + totals))) << label << "\n" << text.toStdString();
}

// The printed text of each kind for a change and for a plan, against its golden file.
TEST_F(KlasyfDb, EachKindPrintsItsSectionsAndTotals)
{
    changeFixture();
    const std::pair<int, const char*> kinds[] = {{rkDochodyKlas, "BO_Klas"}, {rkWydatkiKlas, "BO_Klas"}, {rkDochodyJedKlas, "BO_KlasJ"}, {rkWydatkiJedKlas, "BO_KlasJ"}};
    for (const char* typspr : {"KP", "PB"}) {
        if (QLatin1String(typspr) == QLatin1String("PB"))
            currentProject([this](int unit) {
                position(unit, 1234, QStringLiteral("401"));
                position(unit, 800, QStringLiteral("097"), 0, QStringLiteral("D"), QStringLiteral("756"), QStringLiteral("75615"));
            });
        for (const auto& [kind, fmt] : kinds) {
            SCOPED_TRACE(testing::Message() << typspr << " kind " << kind);
            TBudzetODruk d(module(), env());
            d.ChooseKind(kind);
            ASSERT_FALSE(d.Listed.empty());
            EXPECT_EQ(d.Listed.front().fmt, QLatin1String(fmt));
            const QString name = QStringLiteral("budzeto_klasyf_%1_%2").arg(QLatin1String(typspr)).arg(kind);
            const QString text = printed(d, name);
            ExpectGoldenText(sourceDir() + QStringLiteral("/tests/organ_budget/reports/golden/") + name + QStringLiteral(".txt"), text);
            // One flow closes with "Ogółem"; the income and funds of kind 8 each with their own.
            if (kind == rkDochodyJedKlas) {
                EXPECT_FALSE(text.contains(QStringLiteral("Ogółem"))) << text.toStdString();
                EXPECT_TRUE(text.contains(QStringLiteral("Dochody ogółem"))) << text.toStdString();
                EXPECT_TRUE(text.contains(QStringLiteral("Stan środków ogółem"))) << text.toStdString();
            } else {
                EXPECT_TRUE(text.contains(QStringLiteral("Ogółem")));
            }
            EXPECT_TRUE(text.contains(QStringLiteral(" razem")));
            // Every total line fills both amount columns: the plan before and the amount.
            for (const QString& line : text.split(QLatin1Char('\n'))) {
                const QString t = line.trimmed();
                if (t.contains(QStringLiteral(" razem")) || t.startsWith(QStringLiteral("Ogółem")) || t.contains(QStringLiteral(" ogółem")))
                    EXPECT_GE(t.split(QRegularExpression(QStringLiteral("\\s{2,}"))).size(), 3) << line.toStdString();
            }
            // The year's first resolution had no plan before it: its amount is not printed as one.
            if (QLatin1String(typspr) == QLatin1String("PB")) {
                EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("1 234\\s{2,}1 234")))) << text.toStdString();
                EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("800\\s{2,}800")))) << text.toStdString();
            }
        }
    }
}

// The paragraph-group templates of the county part and of the plan's state print their sums.
TEST_F(KlasyfDb, GroupTemplatesPrintTheCountyPartAndTheState)
{
    projectFixture([this] { lastYear(); });
    const std::pair<int, QString> cases[] = {{rkDochodyKlas, QStringLiteral("BO_KlasM")}, {rkWydatkiKlas, QStringLiteral("BO_Klas1")}};
    for (const auto& [kind, fmt] : cases) {
        SCOPED_TRACE(fmt.toStdString());
        TBudzetODruk d(module(), env(QStringLiteral("M")));
        d.ChooseKind(kind);
        const auto it = std::find_if(d.Listed.begin(), d.Listed.end(), [&](const TFmtRow& r) { return r.fmt == fmt; });
        ASSERT_NE(it, d.Listed.end());
        d.ChooseTemplate(int(it - d.Listed.begin()));
        const QString text = printed(d, QStringLiteral("budzeto_") + fmt);
        EXPECT_TRUE(text.contains(QStringLiteral("Ogółem"))) << text.toStdString();
        EXPECT_TRUE(text.contains(kind == rkDochodyKlas ? QStringLiteral("D01") : QStringLiteral("W01"))) << text.toStdString();
    }
}

// The group-sum templates total each flow as its positions sum, each position once: a group holds
// its sub-groups, another group may hold the same paragraphs and a paragraph may be in none, so
// the group rows add up to more (or less) than the flow. The county part's template totals the
// project's income and its county part; the state's template the comparison year's expenditure
// at the resolution's date and at the print dates.
TEST_F(KlasyfDb, GroupTemplatesTotalTheFlowOnceWhateverGroupsHoldItsPositions)
{
    projectFixture([this] {
        position(lastYear(), 45, QStringLiteral("430"));  // of no group
        // A parent of the expenditure groups (W01: 401, 411; W02: 421), a group beside W01 and a
        // parent of the income group.
        const int all = AddParagraphGroup(seed(), {.kod = QStringLiteral("W00"), .level = 1, .nazwa = QStringLiteral("Wydatki bieżące")});
        for (const char* par : {"401", "411", "421"}) AddGroupParagraph(seed(), all, QLatin1String(par));
        const int salaries = AddParagraphGroup(seed(), {.kod = QStringLiteral("WYN"), .level = 1, .nazwa = QStringLiteral("Wynagrodzenia")});
        AddGroupParagraph(seed(), salaries, QStringLiteral("401"));
        const int income = AddParagraphGroup(seed(), {.kod = QStringLiteral("D00"), .przeplyw = QStringLiteral("D"), .level = 1});
        AddGroupParagraph(seed(), income, QStringLiteral("097"));
        const int task = AddTask(seed(), {.idJb = seeded.unitAll, .kod = QStringLiteral("ZP"), .nazwa = QStringLiteral("Zadanie powiatu")});
        seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET TYP_PG = 'P' WHERE ID_ZADANIA = :Z"), {{QStringLiteral("Z"), task}});
        const int county = plan(seeded.unitAll, project, 0);
        position(county, 150, QStringLiteral("097"), task, QStringLiteral("D"), QStringLiteral("756"), QStringLiteral("75615"));
        LinkOrganVersion(seed(), version, county);
        seed().commit();
    });
    const auto sum = [&](const QString& sql) { return dm->DB.scalar(sql, {{QStringLiteral("V"), version}}).toDouble(); };
    const auto whole = [](double v) { return QString::number(v, 'f', 0); };
    // The project's income and its county part; last year's expenditure adopted by the day the
    // project takes effect, then as at the budget resolution of last year (the state date and the
    // project date are left empty).
    const double income = sum(QStringLiteral("SELECT SUM(p.WARTOSC) FROM PB_BUDZET_O_J oj JOIN PB_BUDZET_J_POZ p ON p.IDSPRAW = oj.ID_BUD_J"
                                             " WHERE oj.IDSPRAW = :V AND p.PRZEPLYW = 'D'"));
    const double incomeCounty = sum(QStringLiteral("SELECT SUM(p.WARTOSC) FROM PB_BUDZET_O_J oj JOIN PB_BUDZET_J_POZ p ON p.IDSPRAW = oj.ID_BUD_J"
                                                   " JOIN PB_ZADANIA z ON z.ID_ZADANIA = p.ID_ZADANIA WHERE oj.IDSPRAW = :V AND p.PRZEPLYW = 'D'"
                                                   " AND z.TYP_PG = 'P'"));
    const double lastYearsPlan = sum(QStringLiteral("SELECT SUM(p.WARTOSC) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J bj ON bj.IDSPRAW = p.IDSPRAW"
                                                    " JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY WHERE bj.ROK = '2010' AND bj.STATUS = 9"
                                                    " AND u.DATA_U <= '2011-01-01' AND p.PRZEPLYW = 'W'"));
    ASSERT_EQ(incomeCounty, 150);
    ASSERT_EQ(lastYearsPlan, 745);
    struct Case {
        int kind;
        const char* fmt;
        const char* flow;
        QStringList figures;  // of the flow's line and of "Ogółem"
        TReportQuery TBudzetODruk::*groups;
    };
    const Case cases[] = {{rkDochodyKlas, "BO_KlasM", "Dochody razem", {whole(income), whole(incomeCounty)}, &TBudzetODruk::qryBOxGrPSum},
                          {rkWydatkiKlas, "BO_Klas1", "Wydatki razem", {whole(lastYearsPlan), "0", whole(lastYearsPlan), "0"}, &TBudzetODruk::qryBOxGrPSumU}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fmt);
        TBudzetODruk d(module(), env(QStringLiteral("M")));
        d.ChooseKind(c.kind);
        const auto it = std::find_if(d.Listed.begin(), d.Listed.end(), [&](const TFmtRow& r) { return r.fmt == QLatin1String(c.fmt); });
        ASSERT_NE(it, d.Listed.end());
        d.ChooseTemplate(int(it - d.Listed.begin()));
        QList<QStringList> lines;
        report::Report r;
        ASSERT_TRUE(d.Print(r, [&](report::Report& rep, bool) {
            rep.PrepareReport();
            for (int p = 0; p < rep.PageCount(); ++p) lines << rep.Prepared().pageLines(p);
        }));
        std::map<std::string, std::string> totals;
        for (const QStringList& cells : lines)
            if (cells.first() == QLatin1String(c.flow) || cells.first() == QStringLiteral("Ogółem"))
                totals[cells.first().toStdString()] = cells.mid(1).join(QLatin1Char('|')).remove(QRegularExpression(QStringLiteral("\\s"))).toStdString();
        const std::string figures = c.figures.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(totals, (std::map<std::string, std::string>{{c.flow, figures}, {"Ogółem", figures}}));
        // The group rows of the flow add up to more than it: the fixture's groups nest and overlap.
        double rows = 0;
        data::DataSet& g = (d.*c.groups).ds;
        for (g.First(); !g.Eof(); g.Next()) rows += g.FieldByName("WARTOSC").AsFloat();
        EXPECT_GT(rows, c.figures.first().toDouble());
    }
}
