// The organ reports by paragraph and financing source, of revenue and disbursement and of income
// and expenditure in the classification, on a small budget: what each dataset holds under a plan
// and under a change resolution, the flows each kind lists, the paragraph-group changes, the
// financing-source split, a city printing one part, every statement prepared by Firebird, and the
// shipped templates printed and compared with their golden text.

#include "organ_budget/reports/BudzetODruk.h"
#include "organ_budget/OrganFixture.h"
#include "organ_budget/reports/OrganPrintChecks.h"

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

// A value as printed here: amounts whole.
QString value(const data::Field& f)
{
    // A null amount becomes empty text and a zero becomes "0", so the comparisons below tell
    // "PlanPoZ=" from "PlanPoZ=0".
    switch (f.Def().type) {
    case data::FieldType::Decimal:
    case data::FieldType::Float: return f.IsNull() ? QString() : QString::number(f.AsFloat(), 'f', 0);
    default: return f.AsString().trimmed();
    }
}

// One row of a dataset as "column=value" pairs of the named columns.
QString rowText(data::DataSet& ds, const QStringList& columns)
{
    QStringList parts;
    for (const QString& c : columns) parts << c + QLatin1Char('=') + value(ds.FieldByName(c));
    return parts.join(QLatin1Char(' '));
}
QStringList rows(data::DataSet& ds, const QStringList& columns)
{
    QStringList out;
    // A dataset that was not built gives an empty list, so a test expecting rows fails on the
    // comparison.
    if (!ds.Active()) return out;
    for (ds.First(); !ds.Eof(); ds.Next()) out << rowText(ds, columns);
    // The cursor goes back to the first row, so a caller can read the dataset again after listing
    // it.
    ds.First();
    return out;
}

}  // namespace

// Seeds one adopted plan and one later change, then offers two steps to be called in order: open()
// makes the plan or the change current, and build() returns a print with its datasets built for
// that state. The expected figures in the tests all derive from the amounts seeded in SetUp().
class BudzetOParagrafyDb : public OrganFixture {
protected:
    // The budget of 2011 (adopted) and a change of it: expenditure 4010 in two sections (the one
    // of 801 a task financed by two sources), 4110 without a task, income 0970, revenue 952,
    // disbursement 992 and funds 961; two expenditure paragraph groups, the second taking only the
    // fourth digit 1.
    void SetUp() override
    {
        db::Connection& s = seed();
        srcA = AddFinancingSource(s, QStringLiteral("ZA"), QStringLiteral("W"));
        srcB = AddFinancingSource(s, QStringLiteral("ZB"), QStringLiteral("W"));
        // The task comes before the positions: the first of them refers to it, and source() reads
        // it from this member.
        task = AddTask(s, {seeded.unitAll, QStringLiteral("Z1")});
        ParagraphGroupSpec g40{QStringLiteral("G40")};
        g40.nazwa = QStringLiteral("Wynagrodzenia");
        g40.kod0 = QStringLiteral("B000");
        AddGroupParagraph(s, AddParagraphGroup(s, g40), QStringLiteral("401"));
        ParagraphGroupSpec g41{QStringLiteral("G41")};
        g41.nazwa = QStringLiteral("Składki");
        // The only 411 positions below are 4110, whose fourth digit 0 is outside this set. G41
        // therefore appears in the group datasets with a sum of 0.
        g41.par4Gset = QStringLiteral("1");
        AddGroupParagraph(s, AddParagraphGroup(s, g41), QStringLiteral("411"));

        pb = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
        before = plan(seeded.unitAll, pb, 9);
        // The two sources share the whole 1000 of this position, 600 and 400. The next line must
        // follow directly, because lastIdd changes with every call of position().
        source(position(before, 1000, QStringLiteral("401"), task), srcA, 600, pb);
        source(lastIdd, srcB, 400, pb);
        // The same paragraph in another section and without a task: it raises the plan of 4010 to
        // 1400 but adds nothing to the financing sources.
        position(before, 400, QStringLiteral("401"), 0, QStringLiteral("W"), QStringLiteral("754"), QStringLiteral("75412"));
        position(before, 500, QStringLiteral("411"));
        position(before, 2000, QStringLiteral("097"), 0, QStringLiteral("D"), QStringLiteral("756"), QStringLiteral("75615"));
        position(before, 700, QStringLiteral("952"), 0, QStringLiteral("P"), QStringLiteral("758"), QStringLiteral("75814"));
        position(before, 200, QStringLiteral("992"), 0, QStringLiteral("R"), QStringLiteral("758"), QStringLiteral("75814"));
        pbVersion = organ(pb, 9, {before});

        // Dated after the adopted plan, so that the amounts of that plan count as the plan before
        // this change.
        kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1), 1, 2);
        changePlan = plan(seeded.unitAll, kp, 0);
        source(position(changePlan, 100, QStringLiteral("401"), task), srcA, 100, kp);
        // The sign decides the column in a change: a positive amount is an increase, a negative
        // one a decrease.
        position(changePlan, -40, QStringLiteral("411"));
        position(changePlan, 300, QStringLiteral("097"), 0, QStringLiteral("D"), QStringLiteral("756"), QStringLiteral("75615"));
        position(changePlan, 50, QStringLiteral("952"), 0, QStringLiteral("P"), QStringLiteral("758"), QStringLiteral("75814"));
        // Funds occur in the change alone, with no plan before, and are listed only by a print
        // that asks for them.
        position(changePlan, 10, QStringLiteral("961"), 0, QStringLiteral("S"), QStringLiteral("758"), QStringLiteral("75814"));
        kpVersion = organ(kp, 0, {changePlan});
        // Firebird shows uncommitted rows to no other transaction, so the seed is committed before
        // a test reads it through the module.
        seed().commit();
    }
    int position(int idSpraw, double wartosc, const QString& par, int idTask = 0, const QString& przeplyw = QStringLiteral("W"),
                 const QString& dzial = QStringLiteral("801"), const QString& rozdzial = QStringLiteral("80101"))
    {
        // The qualified name is needed: this method hides the inherited one, and an unqualified
        // call would call itself. The id is kept for a second source of the same position.
        lastIdd = OrganFixture::position(idSpraw, wartosc, par, idTask, przeplyw, dzial, rozdzial);
        return lastIdd;
    }
    void source(int idd, int zf, double kwota, int idUchwaly)
    {
        // Writes the row for the fixture's own task, so it suits only positions of that task. A
        // position of another task needs AddPositionSource directly.
        AddPositionSource(seed(), {idd, task, zf, kwota, QStringLiteral("2011"), idUchwaly});
    }
    // The change (or the plan) current and its organ version selected.
    void open(bool changeCurrent)
    {
        // Tests that go through both the plan and the change call this twice; the module starts
        // once and only the current resolution and version switch.
        if (!dm) start();
        current(changeCurrent ? kp : pb);
        selectVersion(changeCurrent ? kpVersion : pbVersion);
    }
    TBudzetODrukEnv env(const QString& typJst = QStringLiteral("G"))
    {
        TBudzetODrukEnv e;
        e.frmPath = CopyShippedReports(reports);
        e.typJst = typJst;
        return e;
    }
    // A print of `kind` with a template of the given letters, built.
    std::unique_ptr<TBudzetODruk> build(int kind, const QString& param, const std::function<void(TBudzetODruk&)>& choose = {},
                                        const QString& typJst = QStringLiteral("G"))
    {
        auto d = std::make_unique<TBudzetODruk>(module(), env(typJst));
        d->ChooseKind(kind);
        // Replaces the list by a single row, so that ChooseTemplate(0) takes the given letters
        // whatever FRM_O.ini holds.
        d->Listed = {{kind, 0, QStringLiteral("BO_Pozycje"), QString(), param}};
        d->ChooseTemplate(0);
        // Runs after the kind and the template are set and before the datasets are built, so the
        // choices of the test shape the statements. An empty std::function must not be called,
        // hence the condition.
        if (choose) choose(*d);
        d->BuildDatasets();
        return d;
    }

    // lastIdd is the position added last, to which source() can attach a further financing source.
    int srcA = 0, srcB = 0, task = 0, lastIdd = 0;
    int pb = 0, before = 0, pbVersion = 0, kp = 0, changePlan = 0, kpVersion = 0;
    // The folder of template copies is deleted with the fixture, so each test works on its own
    // copies.
    QTemporaryDir reports;
};

TEST_F(BudzetOParagrafyDb, ParagraphKindsListTheirFlowParagraphFirstWithThePlanBeforeOfTheWholeParagraph)
{
    open(true);
    struct Case {
        int kind;
        int pokaz;
        QStringList positions;  // paragraph, section, amount, plan before of the paragraph
    };
    // The plan before belongs to the paragraph, not to the row: 4010 has 1000 in section 801 and
    // 400 in 754, so each of its rows carries 1400. The 100 of the change is not part of it.
    const Case cases[] = {
        {rkWydatkiPar, 0, {QStringLiteral("4010 801 100 1400"), QStringLiteral("4110 801 -40 500")}},
        // "Wszystkie ": the earlier adopted plans too, still paragraph first.
        {rkWydatkiPar,
         1,
         {QStringLiteral("4010 754 400 1400"), QStringLiteral("4010 801 1000 1400"), QStringLiteral("4010 801 100 1400"),
          QStringLiteral("4110 801 500 500"), QStringLiteral("4110 801 -40 500")}},
        {rkDochodyPar, 0, {QStringLiteral("0970 756 300 2000")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 10 + c.pokaz);
        auto d = build(c.kind, QStringLiteral("g"), [&](TBudzetODruk& p) { p.Choices.pokazPozycje = c.pokaz; });
        data::DataSet& q = d->qryBO.ds;
        ASSERT_TRUE(q.Active());
        QStringList got;
        for (q.First(); !q.Eof(); q.Next())
            got << QStringLiteral("%1%2 %3 %4 %5")
                       .arg(q.FieldByName("PAR").AsString(), q.FieldByName("PAR4").AsString(), q.FieldByName("DZIAL").AsString(),
                            value(q.FieldByName("WARTOSC")), value(q.FieldByName("PlanP")));
        // Rows of one paragraph and section keep the database's order between them.
        if (c.pokaz == 1) {
            // Rows 1 and 2 are the two of 4010 in 801, the rest those of 4110. Descending text
            // order puts "1000" before "100 " and "500" before "-40", which is the order expected
            // above.
            std::sort(got.begin() + 1, got.begin() + 3, std::greater<>());
            std::sort(got.begin() + 3, got.end(), std::greater<>());
        }
        EXPECT_EQ(got, c.positions);
        // This link follows the kind: here it reads the paragraph groups, for the revenue and
        // classification kinds it reads qryBOPR.
        EXPECT_EQ(d->Links.at(QStringLiteral("frDBDataSet2")), &d->qryBOx.ds);
    }
    // The paragraph groups of the version: a fourth digit outside the group's set counts nothing.
    auto d = build(rkWydatkiPar, QStringLiteral("g"));
    // G40 gets the 100 of 4010. G41 stays in the list with 0 instead of -40.
    EXPECT_EQ(rows(d->qryBOx.ds, {QStringLiteral("KOD_GRPAR"), QStringLiteral("WARTOSC")}),
              (QStringList{QStringLiteral("KOD_GRPAR=G40 WARTOSC=100"), QStringLiteral("KOD_GRPAR=G41 WARTOSC=0")}));
    EXPECT_TRUE(d->qryBO.sql.Text().contains(QStringLiteral("ORDER BY poz.PRZEPLYW, poz.PAR, poz.PAR4")));
    // The dataset of financing sources needs the letter "F", which this template lacks.
    EXPECT_FALSE(d->qryBOZrF.ds.Active());
}

// The total under the sources counts the financing rows the sources list: the earlier plans only
// where the lines take them ("Wszystkie "), never the positions without financing rows.
TEST_F(BudzetOParagrafyDb, SourcesSplitTheTaskFinancingAndTheFlowTotalsCountTheLinesAbove)
{
    struct Case {
        bool change;
        int pokaz;
        QStringList sources;
        QString total;
    };
    const QStringList withChange = {QStringLiteral("KOD_ZRFIN"), QStringLiteral("PlanPoZ"), QStringLiteral("Zwiekszenie"),
                                    QStringLiteral("Zmniejszenie"), QStringLiteral("KWOTA")};
    // With the earlier plans ZA has 600 + 100 = 700 and ZB 400, together 1100. The 400 of section
    // 754 and the 500 of 4110 have no financing rows, so the plan before totals 1000 and not 1900.
    const Case cases[] = {
        // Without "Wszystkie " the sources of the change alone, and their total.
        {true, 0, {QStringLiteral("KOD_ZRFIN=ZA PlanPoZ=0 Zwiekszenie=100 Zmniejszenie=0 KWOTA=100")},
         QStringLiteral("PlanPoZ=0 Zwiekszenie=100 Zmniejszenie=0 KWOTA=100")},
        {true, 1,
         {QStringLiteral("KOD_ZRFIN=ZA PlanPoZ=600 Zwiekszenie=100 Zmniejszenie=0 KWOTA=700"),
          QStringLiteral("KOD_ZRFIN=ZB PlanPoZ=400 Zwiekszenie=0 Zmniejszenie=0 KWOTA=400")},
         QStringLiteral("PlanPoZ=1000 Zwiekszenie=100 Zmniejszenie=0 KWOTA=1100")},
        // A plan: the amounts only.
        {false, 0, {QStringLiteral("KOD_ZRFIN=ZA KWOTA=600"), QStringLiteral("KOD_ZRFIN=ZB KWOTA=400")}, QStringLiteral("KWOTA=1000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change * 10 + c.pokaz);
        open(c.change);
        auto d = build(rkWydatkiPar, QStringLiteral("gF"), [&](TBudzetODruk& p) { p.Choices.pokazPozycje = c.pokaz; });
        // Under a plan the dataset has no columns for the plan before and the changes, so only the
        // code and the amount are read.
        const QStringList columns = c.change ? withChange : QStringList{QStringLiteral("KOD_ZRFIN"), QStringLiteral("KWOTA")};
        EXPECT_EQ(rows(d->qryBOZrF.ds, columns), c.sources);
        // mid(1) drops KOD_ZRFIN, as the total stands for the sources together.
        EXPECT_EQ(rows(d->qryBOZrFSum.ds, columns.mid(1)), QStringList{c.total});
        EXPECT_EQ(d->qryBOZrF.ds.FindField(QStringLiteral("Zwiekszenie")) != nullptr, c.change);
        // No positions, no plan before; the flow bound, never written into the text.
        EXPECT_FALSE(d->qryBO.ds.Active());
        EXPECT_FALSE(d->qryBOPoZP.ds.Active());
        EXPECT_EQ(d->Links.at(QStringLiteral("frxDsZrFin")), &d->qryBOZrF.ds);
        for (TReportQuery* q : {&d->qryBOZrF, &d->qryBOZrFSum}) {
            EXPECT_TRUE(q->sql.Text().contains(QStringLiteral(":FLOWS")));
            EXPECT_FALSE(q->sql.Text().contains(QStringLiteral("'W'")));
        }
    }
}

// Builds the classification kind with "F" under the change and under the plan, and checks which
// positions reach the split and which of its columns and datasets exist only for a change.
TEST_F(BudzetOParagrafyDb, TheSplitOfThePositionsLeavesOutPositionsWithoutFinancingAndAPlanHasNoBeforeSplit)
{
    for (bool change : {true, false}) {
        SCOPED_TRACE(change);
        open(change);
        auto d = build(rkDWKlas, QStringLiteral("F"), [](TBudzetODruk& p) { p.Choices.level = 5; });
        EXPECT_TRUE(d->qryBOZrFSum.ds.Active());
        // Only the financed position of 4010 in 801; 4110, 754 and the income have no financing rows.
        QStringList got = rows(d->qryBOZrFSum.ds, {QStringLiteral("DZIAL"), QStringLiteral("PAR"), QStringLiteral("KWOTA")});
        // The change has one financing row, 100 from ZA. The plan has two for the same position,
        // 600 and 400, and they stay separate rows.
        const QStringList expected = change ? QStringList{QStringLiteral("DZIAL=801 PAR=401 KWOTA=100")}
                                            : QStringList{QStringLiteral("DZIAL=801 PAR=401 KWOTA=600"), QStringLiteral("DZIAL=801 PAR=401 KWOTA=400")};
        EXPECT_EQ(got, expected);
        EXPECT_EQ(d->qryBOZrFSum.ds.FindField(QStringLiteral("Zmniejszenie")) != nullptr, change);
        // The split of the plan before makes sense only where something came earlier, so it is
        // open for the change and closed for the plan.
        EXPECT_EQ(d->qryBOPoZZrF.ds.Active(), change);
    }
}

TEST_F(BudzetOParagrafyDb, RevenueAndClassificationKindsListTheirOwnFlows)
{
    open(true);
    struct Case {
        int kind;
        bool zeStanem;
        QString flows;
    };
    // The letters are the flows in alphabetical order. The switch for funds adds S to income and
    // expenditure, while revenue and disbursement stay PR with it on.
    const Case cases[] = {{rkPrzychodyRozchody, true, QStringLiteral("PR")},
                          {rkDWKlas, false, QStringLiteral("DW")},
                          {rkDWKlas, true, QStringLiteral("DSW")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flows.toStdString());
        auto d = build(c.kind, QStringLiteral("g"), [&](TBudzetODruk& p) {
            p.Choices.zeStanem = c.zeStanem;
            // The earlier plans are needed here: the change has no disbursement position, so
            // without them the first case would never meet an R.
            p.Choices.pokazPozycje = 1;
        });
        data::DataSet& q = d->qryBOPR.ds;
        ASSERT_TRUE(q.Active());
        QString flows;
        for (q.First(); !q.Eof(); q.Next())
            if (!flows.contains(q.FieldByName("PRZEPLYW").AsString())) flows += q.FieldByName("PRZEPLYW").AsString();
        // Sorted because the test asks which flows are listed, not in what order the rows bring
        // them.
        std::sort(flows.begin(), flows.end());
        EXPECT_EQ(flows, c.flows);
        EXPECT_FALSE(d->qryBO.ds.Active());
        EXPECT_EQ(d->Links.at(QStringLiteral("frDBDataSet2")), &q);
        // The flows travel as parameters.
        EXPECT_TRUE(d->qryBOPR.sql.Text().contains(QStringLiteral("poz.PRZEPLYW IN (:PRZ_0")));
        EXPECT_FALSE(d->qryBOPR.sql.Text().contains(QStringLiteral("PRZEPLYW='")));
        // Without "x" no paragraph-group dataset.
        EXPECT_FALSE(d->qryBOxGrP.ds.Active());
        EXPECT_EQ(d->Links.count(QStringLiteral("frxDGrPar")), 0u);
    }
}

// Reads the paragraph-group dataset of the letter "x" and checks that plan before, increase and
// decrease make up the amount of each row. The letter "M" may add a column but must leave these
// figures as they are.
TEST_F(BudzetOParagrafyDb, GroupChangesAddUpToThePlanAfterTheChangeWithTheEarlierPlansAlways)
{
    open(true);
    for (const QString& param : {QStringLiteral("x"), QStringLiteral("xM")}) {
        SCOPED_TRACE(param.toStdString());
        auto d = build(rkDWKlas, param);  // "Zmienione": the earlier plans still count
        data::DataSet& g = d->qryBOxGrP.ds;
        ASSERT_TRUE(g.Active());
        EXPECT_EQ(d->Links.at(QStringLiteral("frxDGrPar")), &g);
        // G40 has 400 in section 754, untouched by the change, and 1000 + 100 = 1100 in 801. G41
        // has a row only in 801, where paragraph 411 occurs, and its digit set keeps that row at
        // 0.
        EXPECT_EQ(rows(g, {QStringLiteral("DZIAL"), QStringLiteral("KOD_GRPAR"), QStringLiteral("PlanPoZ"), QStringLiteral("Zwiekszenie"),
                           QStringLiteral("Zmniejszenie"), QStringLiteral("WARTOSC")}),
                  (QStringList{QStringLiteral("DZIAL=754 KOD_GRPAR=G40 PlanPoZ=400 Zwiekszenie=0 Zmniejszenie=0 WARTOSC=400"),
                               QStringLiteral("DZIAL=801 KOD_GRPAR=G40 PlanPoZ=1000 Zwiekszenie=100 Zmniejszenie=0 WARTOSC=1100"),
                               QStringLiteral("DZIAL=801 KOD_GRPAR=G41 PlanPoZ=0 Zwiekszenie=0 Zmniejszenie=0 WARTOSC=0")}));
        // Compared as decimals, so the sum must match exactly, without floating-point rounding.
        for (g.First(); !g.Eof(); g.Next())
            EXPECT_EQ(g.FieldByName("WARTOSC").AsDecimal(),
                      g.FieldByName("PlanPoZ").AsDecimal() + g.FieldByName("Zwiekszenie").AsDecimal() - g.FieldByName("Zmniejszenie").AsDecimal());
        EXPECT_EQ(g.FindField(QStringLiteral("WARTOSC_P")) != nullptr, param.contains(QLatin1Char('M')));
    }
}

TEST_F(BudzetOParagrafyDb, ACityPrintingOnePartRestrictsTheSourcesAndTheirTotals)
{
    // A second task of the county part with its own financed increase.
    const int county = AddTask(seed(), {seeded.unitAll, QStringLiteral("Z2")});
    // There is no WHERE clause: the new task becomes P and every other one G, so the task seeded
    // in SetUp() falls into the municipality's part.
    seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET TYP_PG = CASE WHEN ID_ZADANIA = :P THEN 'P' ELSE 'G' END"),
                   {{QStringLiteral("P"), county}});
    // Added to the plan already linked to the organ version of the change, so no further link is
    // needed.
    const int idd = position(changePlan, 70, QStringLiteral("401"), county);
    AddPositionSource(seed(), {idd, county, srcB, 70, QStringLiteral("2011"), kp});
    seed().commit();
    open(true);
    for (int kind : {int(rkDochodyPar), int(rkWydatkiPar)}) {
        SCOPED_TRACE(kind);
        // Both settings matter: the unit type "M" for a city and the county part turned off.
        // Together they bring the restriction on TYP_PG into the statement.
        auto d = build(kind, QStringLiteral("F"), [](TBudzetODruk& p) { p.Choices.czescPowiatowa = false; }, QStringLiteral("M"));
        ASSERT_TRUE(d->qryBOZrFSum.ds.Active());
        EXPECT_TRUE(d->qryBOZrFSum.sql.Text().contains(QStringLiteral("zad.TYP_PG=:TYPPG")));
        // The seeded financing belongs to expenditure, so amounts are compared for that kind
        // alone; for income the text of the statement is checked.
        if (kind == rkWydatkiPar) {
            // The county's 70 from ZB must stay out. Unrestricted, ZB would be a second row and
            // the increase would total 170.
            EXPECT_EQ(rows(d->qryBOZrF.ds, {QStringLiteral("KOD_ZRFIN"), QStringLiteral("Zwiekszenie")}),
                      QStringList{QStringLiteral("KOD_ZRFIN=ZA Zwiekszenie=100")});
            // The part of the municipality: the financing the lines above list, neither the county's
            // task nor the positions without a task.
            EXPECT_EQ(rows(d->qryBOZrFSum.ds, {QStringLiteral("PlanPoZ"), QStringLiteral("Zwiekszenie"), QStringLiteral("Zmniejszenie")}),
                      QStringList{QStringLiteral("PlanPoZ=0 Zwiekszenie=100 Zmniejszenie=0")});
        }
    }
}

// Combines both resolutions, four kinds and eight sets of letters, 64 prints in all, and collects
// every failure instead of stopping at the first.
TEST_F(BudzetOParagrafyDb, EveryStatementOfTheseKindsIsPrepared)
{
    // One key is marked in each list here; the loop then only switches the lists on and off.
    TSelectionLists selections;
    selections.List(skTypyJ).Toggle(QStringLiteral("JB"));
    selections.List(skRozdzSel).Toggle(QStringLiteral("80101"));
    selections.List(skZadNSel).Toggle(QString::number(task));
    const QStringList letters = {QString(), QStringLiteral("F"), QStringLiteral("x"), QStringLiteral("xM1"), QStringLiteral("RJ"),
                                 QStringLiteral("D2F"), QStringLiteral("ZC"), QStringLiteral("12xF")};
    QStringList failures;
    for (bool change : {true, false}) {
        open(change);
        // Starts again for each resolution and runs to 32, so round % 13 passes through the levels
        // 0 to 12.
        int round = 0;
        for (int kind : {int(rkDochodyPar), int(rkWydatkiPar), int(rkPrzychodyRozchody), int(rkDWKlas)})
            for (const QString& param : letters) {
                // Every option in turn: ticked on odd rounds, the level rotating.
                const bool on = ++round % 2 == 1;
                for (int k : {int(skTypyJ), int(skRozdzSel), int(skZadNSel)}) selections.SetChosen(k, on);
                const QString where = QStringLiteral("%1 kind %2 '%3' %4").arg(change ? QStringLiteral("KP") : QStringLiteral("PB")).arg(kind).arg(param).arg(on);
                // An exception from one combination is noted with its description, and the
                // remaining ones still run.
                try {
                    auto d = build(kind, param, [&](TBudzetODruk& p) {
                        p.Selections = &selections;
                        p.Choices.level = round % 13;
                        p.Choices.pokazPozycje = on ? 1 : 0;
                        p.Choices.tylkoZeZmianami = on;
                        p.Choices.wgNadrz = on;
                        p.Choices.zeStanem = on;
                        p.Choices.unitTypesInPlan = on;
                        // The opposite of the other switches on purpose: odd rounds also use the
                        // unit type "M", and a city with the county part off gets the restriction
                        // to one part.
                        p.Choices.czescPowiatowa = !on;
                        p.Controls.rodzajeZadan = on ? 1 : 0;
                    }, on ? QStringLiteral("M") : QStringLiteral("G"));
                    failures << UnpreparedStatements(dm->DB, *d, where);
                } catch (const std::exception& ex) {
                    failures << where + QStringLiteral(": ") + QString::fromUtf8(ex.what());
                }
            }
    }
    // At most five failures are written out, followed by their full number.
    EXPECT_TRUE(failures.isEmpty()) << failures.mid(0, 5).join(QLatin1Char('\n')).toStdString() << "\n(" << failures.size() << " failures)";
}

TEST_F(BudzetOParagrafyDb, ShippedTemplatesPrintTheirGoldenText)
{
    struct Case {
        int kind;
        int templ;  // the row of the kind's list in FRM_O.ini
        const char* name;
    };
    const Case cases[] = {{rkDochodyPar, 0, "dochody_par"},     {rkWydatkiPar, 0, "wydatki_par"},  {rkWydatkiPar, 1, "wydatki_zrfin"},
                          {rkPrzychodyRozchody, 0, "przych_rozch"}, {rkDWKlas, 0, "dw_klas"}};
    for (bool change : {false, true}) {
        open(change);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Made without build(), which would replace the list of templates: here the rows must
            // come from the shipped FRM_O.ini.
            TBudzetODruk d(module(), env());
            d.ChooseKind(c.kind);
            // Stops before ChooseTemplate() if the list is shorter than the row the case needs.
            ASSERT_GT(int(d.Listed.size()), c.templ);
            d.ChooseTemplate(c.templ);
            d.Choices.pokazPozycje = 1;
            report::Report r;
            QString printed;
            // Print() hands the finished report to this callback, which exports it to a PDF and
            // keeps the text for the comparison.
            ASSERT_TRUE(d.Print(r, [&](report::Report& rep, bool) {
                // The name lacks the resolution type, so the change overwrites the file of the
                // plan; the text has been read by then.
                const QString pdf = QCoreApplication::applicationDirPath() + QStringLiteral("/budzeto_%1.pdf").arg(QLatin1String(c.name));
                rep.ExportPdf(pdf);
                printed = PdfText(pdf);
            }));
            // One golden file per case and resolution type, for example BO_dochody_par_PB.txt and
            // BO_dochody_par_KP.txt.
            ExpectGoldenText(sourceDir() + QStringLiteral("/tests/organ_budget/reports/golden/BO_%1_%2.txt")
                                               .arg(QLatin1String(c.name), change ? QStringLiteral("KP") : QStringLiteral("PB")),
                             printed);
        }
    }
}
