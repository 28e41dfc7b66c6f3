// The organ reports unit by unit ("Przychody i wydatki jednostek" and the two unit layouts by
// classification and by paragraph) on a database: the positions each kind lists and their order,
// the plan before per unit, section and chapter, the paragraph-group sum columns, what the unit
// types restrict, the group memberships following the position, the row filter of the
// paragraph-group datasets, every statement prepared, and the shipped templates printed.

#include "organ_budget/reports/BudzetODruk.h"
#include "organ_budget/reports/BudzetOJednostki.h"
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

QString amount(const data::Field& f) { return QString::number(f.AsFloat(), 'f', 2); }

// One position as the tests compare it: unit, flow, section, chapter, paragraph with its fourth
// digit, amount.
QString positionText(data::DataSet& ds)
{
    // Blanks are trimmed because a blank is also what separates the fields of the finished text;
    // padding left on a unit code would make equal positions compare as different and would shift
    // the parts when a test splits the text again.
    const auto f = [&](const char* name) { return ds.FieldByName(name).AsString().trimmed(); };
    // Paragraph and fourth digit are joined without a blank, so PAR 401 with PAR4 0 reads 4010.
    // The amount goes in through a second arg() call and is the change itself, not the plan
    // before: "JB02 W 801 80101 4010 30.00".
    return QStringLiteral("%1 %2 %3 %4 %5%6 %7")
        .arg(f("KOD_JB"), f("PRZEPLYW"), f("DZIAL"), f("ROZDZIAL"), f("PAR"), f("PAR4"))
        .arg(amount(ds.FieldByName("WARTOSC")));
}

// Walks the dataset in its own order, which makes the result a check of the sorting as well as of
// the content. The cursor ends at Eof, so a caller that wants the fields of a certain position has
// to go to it again.
QStringList positions(data::DataSet& ds)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next()) out << positionText(ds);
    return out;
}

// The value of a plan-before lookup of the position `text` (as positionText writes it).
QString lookupAt(data::DataSet& ds, const QString& text, const char* field)
{
    // The text includes the amount of the change, so a changed fixture amount breaks the match
    // even when the plan before is the same. The first match is returned and the cursor stays on
    // it.
    for (ds.First(); !ds.Eof(); ds.Next())
        if (positionText(ds) == text) return amount(ds.FieldByName(field));
    // A miss gives a text that can't equal an amount, so the comparison fails and its message
    // names the position that was looked for.
    return QStringLiteral("no position ") + text;
}

}  // namespace

// Seeds a budget and builds the report datasets on it. A test calls one of the two seeding
// methods, adds rows of its own if it needs them (such as paragraph groups, which it then
// commits), calls compute(), and after that creates drivers with druk() and lets them build their
// datasets. The expected sums in the tests are worked out from the amounts seeded here, so
// changing one amount means recalculating each test that uses it.
class BudzetOJednostkiDb : public OrganFixture {
protected:
    // Three units (JB01, JB02 of type "JB", JB05 of type "ZB") with an adopted budget and a change
    // of all three; the change resolution is current and its organ version selected.
    void changeFixture()
    {
        // The third unit has the other type, so a restriction to "ZB" must leave exactly this one.
        // The plan versions of the adopted budget come first and supply the plan before; those of
        // the change supply the listed positions.
        zb = AddUnit(seed(), {QStringLiteral("JB05"), QStringLiteral("ZB"), QStringLiteral("Zakład budżetowy")});
        pb = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
        const int before1 = plan(seeded.unitAll, pb, 9);
        position(before1, 1000, QStringLiteral("401"));
        position(before1, 500, QStringLiteral("411"));
        position(before1, 2000, QStringLiteral("097"), 0, QStringLiteral("D"), QStringLiteral("756"), QStringLiteral("75615"));
        // Flow P is seeded with a large amount so that it would show at once if it slipped into a
        // listing or a sum: no expected value below contains the 7000.
        position(before1, 7000, QStringLiteral("952"), 0, QStringLiteral("P"), QStringLiteral("952"), QStringLiteral("95200"));
        const int before2 = plan(seeded.unitMarch05, pb, 9);
        position(before2, 300, QStringLiteral("401"));
        // The same paragraph of the same unit in a second section, 200 here beside 300 in 801. The
        // layout by paragraph must merge the two into 500 while the layout by classification keeps
        // them apart.
        position(before2, 200, QStringLiteral("401"), 0, QStringLiteral("W"), QStringLiteral("750"), QStringLiteral("75011"));
        // Flow S shares section, chapter and paragraph with the 300 of flow W. A sum that mixes
        // the flows gives 360 and one that separates them 300, which is how the tests tell the two
        // apart.
        position(before2, 60, QStringLiteral("401"), 0, QStringLiteral("S"));
        const int before5 = plan(zb, pb, 9);
        position(before5, 4000, QStringLiteral("401"));

        kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1), 1, 2);
        const int change1 = plan(seeded.unitAll, kp, 0);
        position(change1, 100, QStringLiteral("401"));
        position(change1, -40, QStringLiteral("411"));
        position(change1, 300, QStringLiteral("097"), 0, QStringLiteral("D"), QStringLiteral("756"), QStringLiteral("75615"));
        position(change1, 50, QStringLiteral("952"), 0, QStringLiteral("P"), QStringLiteral("952"), QStringLiteral("95200"));
        // Flow R appears in the change alone, without a plan before. Together with the P position
        // it makes nine changed positions, of which the reports list seven.
        position(change1, 70, QStringLiteral("992"), 0, QStringLiteral("R"), QStringLiteral("758"), QStringLiteral("75818"));
        const int change2 = plan(seeded.unitMarch05, kp, 0);
        position(change2, 20, QStringLiteral("401"), 0, QStringLiteral("W"), QStringLiteral("750"), QStringLiteral("75011"));
        position(change2, 30, QStringLiteral("401"));
        position(change2, 5, QStringLiteral("401"), 0, QStringLiteral("S"));
        const int change5 = plan(zb, kp, 0);
        position(change5, 400, QStringLiteral("401"));
        // The organ version gathers the three unit versions of the change; a unit left out of this
        // list would not belong to the version selected below.
        version = organ(kp, 0, {change1, change2, change5});
        // Seeding comes before start(); the current resolution and its organ version are chosen
        // after it, in that order, and both ids must already exist. Computing is left to the test,
        // which may still add rows.
        start();
        current(kp);
        selectVersion(version);
    }
    // A budget project of 2011 with two units, compared with the adopted budget of 2010.
    void projectFixture()
    {
        // The year 2010 is written out in this resolution and its plan version because the short
        // helpers used elsewhere take no budget year. JB01 alone gets a plan for that year.
        const int b2010 = AddResolution(seed(), {QStringLiteral("2010"), 9, QStringLiteral("PB"), 0, QDate(2010, 1, 12), 1,
                                                 QStringLiteral("PB/2010")});
        const int old1 = AddPlanVersion(seed(), {seeded.unitAll, QStringLiteral("2010"), 9, 1, QStringLiteral("W"), b2010});
        position(old1, 900, QStringLiteral("401"));
        position(old1, 2500, QStringLiteral("097"), 0, QStringLiteral("D"), QStringLiteral("756"), QStringLiteral("75615"));
        const int project = resolution(QStringLiteral("PB"), 1, QDate(2011, 11, 15), 1, 8);
        const int p1 = plan(seeded.unitAll, project, 0);
        position(p1, 1200, QStringLiteral("401"));
        position(p1, 3000, QStringLiteral("097"), 0, QStringLiteral("D"), QStringLiteral("756"), QStringLiteral("75615"));
        // JB02 has positions in the project but no budget of 2010 to compare with, so the reports
        // also run over a unit whose plan before is empty.
        const int p2 = plan(seeded.unitMarch05, project, 0);
        position(p2, 250, QStringLiteral("401"), 0, QStringLiteral("W"), QStringLiteral("750"), QStringLiteral("75011"));
        position(p2, 80, QStringLiteral("401"), 0, QStringLiteral("S"));
        version = organ(project, 0, {p1, p2});
        start();
        current(project);
        selectVersion(version);
    }
    TBudzetODrukEnv env()
    {
        // The templates are copied into the temporary folder held by the fixture, so the path in
        // the result is good for as long as the fixture lives.
        TBudzetODrukEnv e;
        e.frmPath = CopyShippedReports(reports);
        e.operatorsRight = true;
        return e;
    }
    // A driver on `kind` with one template of the letters `param`.
    std::unique_ptr<TBudzetODruk> druk(int kind, const QString& param = QString())
    {
        // ChooseKind() fills Listed with the templates of the kind, so the single test entry must
        // replace the list after that call. CurrentFmt then points at index 0, the one entry left,
        // and its letters steer the layout: with "J", for instance, the unit comes first in the
        // order.
        auto d = std::make_unique<TBudzetODruk>(module(), env());
        d->ChooseKind(kind);
        d->Listed = {{kind, 0, QStringLiteral("BO_Pozycje"), QString(), param}};
        d->CurrentFmt = 0;
        return d;
    }
    // The row of a plan-before dataset whose fields hold the values.
    QString sumOf(TReportQuery& q, const QString& keys, const QVariantList& values, const char* column)
    {
        // The check for an open dataset doesn't end the test, it adds the dataset's name to the
        // failure. A key that isn't found returns "no row", which no expected amount equals, so a
        // missing row can't pass for a sum of 0.00.
        EXPECT_TRUE(q.ds.Active()) << q.ds.Name.toStdString();
        if (!q.ds.Locate(keys, values)) return QStringLiteral("no row");
        return amount(q.ds.FieldByName(column));
    }

    // Filled by the seeding methods. After projectFixture() just version is set and the other
    // three are still 0, so a test on the project must not use them.
    int pb = 0, kp = 0, zb = 0, version = 0;
    QTemporaryDir reports;
};

// Without letters kind rkJednostki orders by section, chapter and unit, which puts JB02 with 750
// ahead of JB01 with 756. With "J" the unit leads, yet the section still outranks the flow: W in
// 750 precedes S in 801. In rkDWJedKlas the flow outranks the section, so for JB02 the S position
// comes before both W positions.
TEST_F(BudzetOJednostkiDb, EachKindListsIncomeExpenditureAndFundsInItsOwnOrder)
{
    changeFixture();
    compute();
    struct Case {
        int kind;
        QString param;
        QStringList expected;
    };
    // Flow order of PB_S_PRZEPLYWY: S, D, W; revenue (P) and disbursement (R) never listed.
    const Case cases[] = {
        {rkJednostki, QString(),
         {"JB02 W 750 75011 4010 20.00", "JB01 D 756 75615 0970 300.00", "JB01 W 801 80101 4010 100.00",
          "JB01 W 801 80101 4110 -40.00", "JB02 S 801 80101 4010 5.00", "JB02 W 801 80101 4010 30.00",
          "JB05 W 801 80101 4010 400.00"}},
        {rkJednostki, QStringLiteral("J"),
         {"JB01 D 756 75615 0970 300.00", "JB01 W 801 80101 4010 100.00", "JB01 W 801 80101 4110 -40.00",
          "JB02 W 750 75011 4010 20.00", "JB02 S 801 80101 4010 5.00", "JB02 W 801 80101 4010 30.00",
          "JB05 W 801 80101 4010 400.00"}},
        {rkDWJedKlas, QStringLiteral("J"),
         {"JB01 D 756 75615 0970 300.00", "JB01 W 801 80101 4010 100.00", "JB01 W 801 80101 4110 -40.00",
          "JB02 S 801 80101 4010 5.00", "JB02 W 750 75011 4010 20.00", "JB02 W 801 80101 4010 30.00",
          "JB05 W 801 80101 4010 400.00"}},
        // By paragraph the sections do not order: only unit, flow letter and paragraph are compared.
        {rkDWJedPar, QString(),
         {"JB01 D 0970", "JB01 W 4010", "JB01 W 4110", "JB02 S 4010", "JB02 W 4010", "JB02 W 4010", "JB05 W 4010"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1 letters '%2'").arg(c.kind).arg(c.param).toStdString());
        auto d = druk(c.kind, c.param);
        d->BuildDatasets();
        EXPECT_EQ(d->ReportFlows, QStringLiteral("DWS"));
        QStringList listed = positions(d->qryBO.ds);
        // The two W 4010 positions of JB02 tie in this order, so which section comes first is left
        // open. Parts 0, 1 and 4 of the text are kept: "JB02 W 750 75011 4010 20.00" becomes "JB02
        // W 4010".
        if (c.kind == rkDWJedPar)
            for (QString& p : listed) {
                const QStringList f = p.split(QLatin1Char(' '));
                p = QStringList{f[0], f[1], f[4]}.join(QLatin1Char(' '));
            }
        EXPECT_EQ(listed, c.expected);
    }
}

// The letter "J" changes what a section sum means. Without it the sum runs over the units and the
// unit sum is held within a chapter; with it the section sum belongs to one unit and the unit sum
// covers its sections together.
TEST_F(BudzetOJednostkiDb, KindSixSumsTheSectionsOverAllUnitsUnlessUnitFirst)
{
    changeFixture();
    compute();
    // By section first: the section and chapter columns summed over every unit, flows side by
    // side; the unit sums per section, chapter and unit.
    auto d = druk(rkJednostki);
    d->BuildDatasets();
    // Expenditure in 801 before the change: 1000 + 500 of JB01, 300 of JB02 and 4000 of JB05 give
    // 5800. The 60 of flow S stands in a column of its own in the same row.
    EXPECT_EQ(sumOf(d->qryBOPoZD, QStringLiteral("DZIAL"), {QStringLiteral("801")}, "PLANPOZ_W"), QStringLiteral("5800.00"));
    EXPECT_EQ(sumOf(d->qryBOPoZD, QStringLiteral("DZIAL"), {QStringLiteral("801")}, "PLANPOZ_S"), QStringLiteral("60.00"));
    EXPECT_EQ(sumOf(d->qryBOPoZD, QStringLiteral("DZIAL"), {QStringLiteral("756")}, "PLANPOZ_D"), QStringLiteral("2000.00"));
    EXPECT_EQ(sumOf(d->qryBOPoZR, QStringLiteral("DZIAL;ROZDZIAL"), {QStringLiteral("750"), QStringLiteral("75011")}, "PLANPOZ_W"),
              QStringLiteral("200.00"));
    EXPECT_EQ(sumOf(d->qryBOPoZJB, QStringLiteral("DZIAL;ROZDZIAL;ID_JB"), {QStringLiteral("801"), QStringLiteral("80101"), seeded.unitMarch05},
                    "PLANPOZ_W"),
              QStringLiteral("300.00"));
    // The row reached by the last search has unit 0, since a sum over several units belongs to
    // none of them.
    EXPECT_EQ(d->qryBOPoZD.ds.FieldByName("ID_JB").AsInteger(), 0);
    // The lookups of the positions read the same sums.
    EXPECT_EQ(lookupAt(d->qryBO.ds, QStringLiteral("JB02 W 801 80101 4010 30.00"), "PlanD"), QStringLiteral("5860.00"));
    // The lookup adds the flows together: 300 of W and 60 of S for JB02 in chapter 80101. By the
    // same rule PlanD above is 5800 + 60 = 5860.
    EXPECT_EQ(lookupAt(d->qryBO.ds, QStringLiteral("JB02 W 801 80101 4010 30.00"), "PlanJB"), QStringLiteral("360.00"));
    EXPECT_EQ(lookupAt(d->qryBO.ds, QStringLiteral("JB02 W 750 75011 4010 20.00"), "PlanJB"), QStringLiteral("200.00"));
    // At paragraph level the flow does count, so the 60 of S on the same paragraph stays out, as
    // does the 1000 that JB01 has there.
    EXPECT_EQ(lookupAt(d->qryBO.ds, QStringLiteral("JB02 W 801 80101 4010 30.00"), "PlanP"), QStringLiteral("300.00"));
    EXPECT_EQ(d->qryBOPoZJB.masterFields, QStringLiteral("DZIAL;ROZDZIAL;ID_JB"));
    EXPECT_EQ(d->qryBOPoZD.masterFields, QStringLiteral("DZIAL"));

    // Unit first: all three per unit.
    d = druk(rkJednostki, QStringLiteral("J"));
    d->BuildDatasets();
    // For JB01 alone section 801 holds 1000 + 500. The unit is part of the key now; a search by
    // section alone could stop at the row of another unit.
    EXPECT_EQ(sumOf(d->qryBOPoZD, QStringLiteral("ID_JB;DZIAL"), {seeded.unitAll, QStringLiteral("801")}, "PLANPOZ_W"), QStringLiteral("1500.00"));
    EXPECT_EQ(sumOf(d->qryBOPoZJB, QStringLiteral("ID_JB"), {seeded.unitAll}, "PLANPOZ_D"), QStringLiteral("2000.00"));
    EXPECT_EQ(lookupAt(d->qryBO.ds, QStringLiteral("JB02 W 801 80101 4010 30.00"), "PlanD"), QStringLiteral("360.00"));
    // The unit sum no longer stops at a chapter: 300 + 60 in 801 and 200 in 750 make 560, while
    // PlanD for the same position is 360.
    EXPECT_EQ(lookupAt(d->qryBO.ds, QStringLiteral("JB02 W 801 80101 4010 30.00"), "PlanJB"), QStringLiteral("560.00"));
    EXPECT_EQ(d->qryBOPoZR.masterFields, QStringLiteral("ID_JB;DZIAL;ROZDZIAL"));
}

TEST_F(BudzetOJednostkiDb, KindElevenPlanBeforeNeverMatchesBySection)
{
    changeFixture();
    compute();
    // JB02 had paragraph 4010 in two sections: 300 in 801 and 200 in 750.
    auto d = druk(rkDWJedPar);
    d->BuildDatasets();
    // Both positions find the same 500 = 300 + 200, because unit, flow and paragraph are equal and
    // the section takes no part in the key. The 60 of flow S stays out.
    for (const char* text : {"JB02 W 801 80101 4010 30.00", "JB02 W 750 75011 4010 20.00"})
        EXPECT_EQ(lookupAt(d->qryBO.ds, QLatin1String(text), "PlanP"), QStringLiteral("500.00")) << text;
    // Section and chapter hold fixed zeros in each row of this dataset. A lookup that still
    // matched by the position's real section would find nothing, which is why the key fields
    // checked below leave both out.
    for (d->qryBOPoZP.ds.First(); !d->qryBOPoZP.ds.Eof(); d->qryBOPoZP.ds.Next()) {
        EXPECT_EQ(d->qryBOPoZP.ds.FieldByName("DZIAL").AsString(), QStringLiteral("000"));
        EXPECT_EQ(d->qryBOPoZP.ds.FieldByName("ROZDZIAL").AsString(), QStringLiteral("00000"));
    }
    EXPECT_FALSE(d->qryBOPoZP.ds.Locate(QStringLiteral("DZIAL;ROZDZIAL"), {QStringLiteral("801"), QStringLiteral("80101")}));
    EXPECT_EQ(d->qryBO.ds.FieldByName("PlanP").Def().keyFields, QStringLiteral("ID_JB;PRZEPLYW;PAR;PAR4"));
    EXPECT_EQ(d->qryBO.ds.FieldByName("PlanKodZ").Def().keyFields, QStringLiteral("ID_JB;PRZEPLYW;PAR;PAR4;KOD_Z"));

    // The layout by classification keeps them apart, per unit.
    d = druk(rkDWJedKlas);
    d->BuildDatasets();
    EXPECT_EQ(lookupAt(d->qryBO.ds, QStringLiteral("JB02 W 801 80101 4010 30.00"), "PlanP"), QStringLiteral("300.00"));
    EXPECT_EQ(lookupAt(d->qryBO.ds, QStringLiteral("JB02 W 750 75011 4010 20.00"), "PlanP"), QStringLiteral("200.00"));
    // This layout separates the flows in its higher sums too: section 801 of JB02 gives 300 for a
    // W position, where rkJednostki with the unit first gives 360. In the same way the unit sum at
    // the S position is 60 alone.
    EXPECT_EQ(lookupAt(d->qryBO.ds, QStringLiteral("JB02 W 801 80101 4010 30.00"), "PlanD"), QStringLiteral("300.00"));
    EXPECT_EQ(lookupAt(d->qryBO.ds, QStringLiteral("JB02 S 801 80101 4010 5.00"), "PlanJB"), QStringLiteral("60.00"));
}

TEST_F(BudzetOJednostkiDb, ParagraphGroupColumnsSumTheirFlowAndAnEmptyListGivesZero)
{
    changeFixture();
    const int salaries = AddParagraphGroup(seed(), {QStringLiteral("W01"), QStringLiteral("W")});
    AddGroupParagraph(seed(), salaries, QStringLiteral("401"));
    const int taxes = AddParagraphGroup(seed(), {QStringLiteral("D01"), QStringLiteral("D")});
    AddGroupParagraph(seed(), taxes, QStringLiteral("097"));
    // A group whose fourth digits leave out the positions' 0.
    ParagraphGroupSpec narrow{QStringLiteral("W02"), QStringLiteral("W")};
    narrow.par4Gset = QStringLiteral("79");
    const int fourth = AddParagraphGroup(seed(), narrow);
    AddGroupParagraph(seed(), fourth, QStringLiteral("411"));
    // The groups are added after changeFixture(), so they are committed here, before anything is
    // computed or read.
    seed().commit();
    compute();
    auto d = druk(rkJednostki);
    d->GrPLists.SetGrPDLists(QStringLiteral("GrPD"), QStringLiteral("D01"), QString::number(taxes));
    d->GrPLists.SetGrPDLists(QStringLiteral("GrPW"), QStringLiteral("W01"), QString::number(salaries));
    // An income group in an expenditure list: it counts expenditure only, so nothing.
    d->GrPLists.SetGrPDLists(QStringLiteral("GrPWa"), QStringLiteral("D01"), QString::number(taxes));
    // Paragraph 411 has 500 before the change, but the position's fourth digit 0 is not in this
    // group's set "79", so the column must stay 0.00 although paragraph and flow fit.
    d->GrPLists.SetGrPDLists(QStringLiteral("GrPWb"), QStringLiteral("W02"), QString::number(fourth));
    d->BuildDatasets();
    struct Expect {
        const char* column;
        const char* value;
    };
    // Expenditure before the change: 401 1000 + 300 + 200 + 4000; 411 500; income 097 2000.
    const Expect sums[] = {{"PLANPOZGD", "2000.00"},  {"PLANPOZGDA", "0.00"}, {"PLANPOZGDB", "0.00"},
                           {"PLANPOZGW", "5500.00"}, {"PLANPOZGWA", "0.00"}, {"PLANPOZGWB", "0.00"}};
    // The column is added up over the rows, so the result doesn't depend on how many rows this
    // dataset returns. The 60 of flow S on paragraph 401 must not appear in PLANPOZGW: 5560 would
    // mean that it was counted.
    TReportQuery& sum = d->qryBOPoZSum;
    for (const Expect& e : sums) {
        SCOPED_TRACE(e.column);
        double all = 0;
        for (sum.ds.First(); !sum.ds.Eof(); sum.ds.Next()) all += sum.ds.FieldByName(e.column).AsFloat();
        EXPECT_EQ(QString::number(all, 'f', 2), QLatin1String(e.value));
    }
    // Empty lists are 0 columns; the chosen ids travel as parameters.
    for (TReportQuery* q : {&d->qryBOPoZD, &d->qryBOPoZR, &d->qryBOPoZP, &d->qryBOPoZKodZ, &d->qryBOPoZJB, &d->qryBOPoZSum}) {
        // Two ways a list reaches the statement: an empty one becomes the constant 0 under its
        // column name, so the template still finds the column, and a filled one becomes parameters
        // with the prefix GRPW_. Its ids must not be written into an IN list.
        SCOPED_TRACE(q->ds.Name.toStdString());
        const QString text = q->sql.Text();
        EXPECT_TRUE(text.contains(QStringLiteral(", 0 AS PlanPoZGDa")));
        EXPECT_TRUE(text.contains(QStringLiteral("as PlanPoZGW")));
        EXPECT_TRUE(text.contains(QStringLiteral(":GRPW_")));
        EXPECT_FALSE(text.contains(QStringLiteral("IN (") + QString::number(salaries)));
        EXPECT_TRUE(q->ds.Active());
    }
    // The section sums carry the group columns per section too.
    EXPECT_EQ(sumOf(d->qryBOPoZD, QStringLiteral("DZIAL"), {QStringLiteral("750")}, "PLANPOZGW"), QStringLiteral("200.00"));
}

// The chosen type narrows the listed positions in both passes, leaving JB05. The plan before
// follows only when unitTypesInPlan is set: 4000 for JB05 alone against 5860 = 5800 + 60 for the
// units together.
TEST_F(BudzetOJednostkiDb, UnitTypesRestrictThePlanBeforeOnlyWithTheirBox)
{
    changeFixture();
    compute();
    TSelectionLists selections;
    selections.List(skTypyJ).Toggle(QStringLiteral("ZB"));
    selections.SetChosen(skTypyJ, true);
    for (bool inPlan : {false, true}) {
        SCOPED_TRACE(inPlan ? "Uwzględnij w kwotach planu" : "positions only");
        auto d = druk(rkJednostki);
        // The driver gets a pointer to the selections, which are declared outside the loop and so
        // outlive each driver that uses them.
        d->Selections = &selections;
        d->Choices.unitTypesInPlan = inPlan;
        d->BuildDatasets();
        EXPECT_EQ(positions(d->qryBO.ds), QStringList{QStringLiteral("JB05 W 801 80101 4010 400.00")});
        EXPECT_EQ(lookupAt(d->qryBO.ds, QStringLiteral("JB05 W 801 80101 4010 400.00"), "PlanD"),
                  inPlan ? QStringLiteral("4000.00") : QStringLiteral("5860.00"));
        // The condition on the unit type belongs in the comparison just when the box is ticked,
        // and the type itself must not stand as a quoted literal in the positions' statement.
        EXPECT_EQ(d->ComparisonList.join(QString()).contains(QStringLiteral("jb.TYP_JB")), inPlan);
        EXPECT_FALSE(d->qryBO.sql.Text().contains(QStringLiteral("'ZB'")));
    }
}

TEST_F(BudzetOJednostkiDb, GroupMembershipsFollowTheCurrentPositionsParagraph)
{
    changeFixture();
    const int salaries = AddParagraphGroup(seed(), {QStringLiteral("W01"), QStringLiteral("W")});
    AddGroupParagraph(seed(), salaries, QStringLiteral("401"));
    const int insurance = AddParagraphGroup(seed(), {QStringLiteral("W02"), QStringLiteral("W")});
    AddGroupParagraph(seed(), insurance, QStringLiteral("411"));
    const int both = AddParagraphGroup(seed(), {QStringLiteral("W03"), QStringLiteral("W")});
    AddGroupParagraph(seed(), both, QStringLiteral("401"));
    AddGroupParagraph(seed(), both, QStringLiteral("411"));
    // A membership ended before the resolution does not count.
    seed().execute(QStringLiteral("UPDATE PB_GRUPY_PAR SET DATA_DO = :D WHERE ID_GRPAR = :G AND PAR = '411'"),
                   {{QStringLiteral("D"), QDate(2010, 12, 31)}, {QStringLiteral("G"), both}});
    seed().commit();
    compute();
    for (int kind : {int(rkJednostki), int(rkDWJedKlas), int(rkDWJedPar)}) {
        SCOPED_TRACE(kind);
        auto d = druk(kind);
        d->BuildDatasets();
        // The template reaches the memberships under this dataset name, so the print depends on
        // the link pointing at tblGrPar.
        ASSERT_EQ(d->Links[QStringLiteral("frDBDataSet4")], &d->tblGrPar);
        // The break leaves qryBO on the wanted position, and tblGrPar is then read without being
        // reopened. The ids are right only if the memberships follow the cursor of the positions
        // by themselves.
        const auto groupsAt = [&](const QString& text) {
            data::DataSet& bo = d->qryBO.ds;
            for (bo.First(); !bo.Eof(); bo.Next())
                if (positionText(bo) == text) break;
            QList<int> ids;
            for (d->tblGrPar.First(); !d->tblGrPar.Eof(); d->tblGrPar.Next()) ids << d->tblGrPar.FieldByName("ID_GRPAR").AsInteger();
            return ids;
        };
        // Paragraph 401 is in W01 and in the still valid part of W03. For 411 the W03 membership
        // ended on 31 December 2010, before the resolution of 1 March 2011, so W02 alone remains;
        // 097 is in no group.
        EXPECT_EQ(groupsAt(QStringLiteral("JB01 W 801 80101 4010 100.00")), (QList<int>{salaries, both}));
        EXPECT_EQ(groupsAt(QStringLiteral("JB01 W 801 80101 4110 -40.00")), QList<int>{insurance});
        EXPECT_EQ(groupsAt(QStringLiteral("JB01 D 756 75615 0970 300.00")), QList<int>{});
    }
}

TEST_F(BudzetOJednostkiDb, ParagraphGroupRowsOfTheUnitLayoutsFollowChapterAndUnit)
{
    changeFixture();
    compute();
    // Swaps the statement of a paragraph-group dataset for three fixed rows and opens it again, so
    // what is counted afterwards depends on the row filter and not on seeded groups. The first
    // SELECT gives the columns the names the filter reads.
    const auto openRows = [](TReportQuery& q) {
        q.ds.Close();
        q.ds.SetSql(QStringLiteral("SELECT CAST('80101' AS VARCHAR(5)) ROZDZIAL, CAST('JB01' AS VARCHAR(10)) KOD_JB FROM RDB$DATABASE "
                                   "UNION ALL SELECT '75011', 'JB02' FROM RDB$DATABASE "
                                   "UNION ALL SELECT '80101', 'JB02' FROM RDB$DATABASE"));
        q.ds.Open();
    };
    for (int kind : {int(rkDWJedKlas), int(rkDWJedPar), int(rkJednostki)}) {
        SCOPED_TRACE(kind);
        auto d = druk(kind);
        d->BuildDatasets();
        for (TReportQuery* q : {&d->qryBOx, &d->qryBOx1}) {
            data::DataSet& bo = d->qryBO.ds;
            ASSERT_TRUE(bo.Locate(QStringLiteral("KOD_JB;ROZDZIAL"), {QStringLiteral("JB02"), QStringLiteral("75011")}));
            openRows(*q);
            // On JB02 with chapter 75011 one of the three rows fits. The unit alone would let two
            // through, so the chapter must count as well. rkJednostki doesn't filter and keeps the
            // three.
            EXPECT_EQ(q->ds.RecordCount(), kind == rkJednostki ? 3 : 1);
            if (kind != rkJednostki) EXPECT_EQ(q->ds.FieldByName("ROZDZIAL").AsString(), QStringLiteral("75011"));
            ASSERT_TRUE(bo.Locate(QStringLiteral("KOD_JB"), QStringLiteral("JB05")));
            // The position has moved while the rows stayed open, so the filter has to be evaluated
            // again. JB05 is in chapter 80101, which two rows have; the expected 0 shows that the
            // unit is compared too.
            q->ds.Refilter();
            EXPECT_EQ(q->ds.RecordCount(), kind == rkJednostki ? 3 : 0);
        }
    }
}

// Every statement of the three kinds prepared by the engine, letters and options rotated.
class BudzetOJednostkiSweep : public BudzetOJednostkiDb {
protected:
    // Builds 24 drivers, three kinds times eight letter sets, and varies the options by index
    // instead of trying each combination. Failures are collected, so one broken statement doesn't
    // hide the others.
    void sweep()
    {
        compute();
        const int group = AddParagraphGroup(seed(), {QStringLiteral("W01"), QStringLiteral("W")});
        AddGroupParagraph(seed(), group, QStringLiteral("401"));
        seed().commit();
        const QStringList letters = {QString(), QStringLiteral("J"), QStringLiteral("1"), QStringLiteral("2J"), QStringLiteral("F"),
                                     QStringLiteral("JFR"), QStringLiteral("12M"), QStringLiteral("xZ")};
        TSelectionLists selections;
        selections.List(skTypyJ).Toggle(QStringLiteral("JB"));
        selections.List(skRozdzSel).Toggle(QStringLiteral("80101"));
        QStringList failures;
        for (int kind : {int(rkJednostki), int(rkDWJedKlas), int(rkDWJedPar)}) {
            for (int i = 0; i < letters.size(); ++i) {
                // Neighbouring letter sets alternate between options on and off, and a kind of the
                // other parity starts with the opposite value, so a letter set isn't tied to one
                // setting.
                const bool options = (i + kind) % 2 == 1;
                TBudzetODrukEnv e = env();
                e.typJst = options ? QStringLiteral("M") : QStringLiteral("G");
                TBudzetODruk d(module(), e);
                d.Selections = &selections;
                // The ticked entries were set once before the loops; here the lists are just
                // switched on or off. Both are set in each pass, since the selections are shared
                // and would otherwise keep the state of the previous driver.
                selections.SetChosen(skTypyJ, options);
                selections.SetChosen(skRozdzSel, options);
                d.ChooseKind(kind);
                d.Listed = {{kind, 0, QStringLiteral("BO_Pozycje"), QString(), letters[i]}};
                d.CurrentFmt = 0;
                // Steps of 5 modulo 13 give the eight letter sets of a kind eight different
                // levels: from a kind with remainder 0 they would be 0, 5, 10, 2, 7, 12, 4 and 9.
                d.Choices.level = (i * 5 + kind) % 13;
                d.Choices.pokazPozycje = options ? 1 : 0;
                d.Choices.tylkoZeZmianami = i % 3 == 0;
                // The period of four is chosen against the period of two of the options: among the
                // passes with selections switched on, two have this box set and two don't.
                d.Choices.unitTypesInPlan = i % 4 < 2;
                d.Choices.czescPowiatowa = !options;
                if (options) d.GrPLists.SetGrPDLists(QStringLiteral("GrPW"), QStringLiteral("W01"), QString::number(group));
                const QString where = QStringLiteral("kind %1 letters '%2'").arg(kind).arg(letters[i]);
                try {
                    d.BuildDatasets();
                } catch (const std::exception& ex) {
                    failures << where + QStringLiteral(": ") + QString::fromUtf8(ex.what());
                    // Statements are prepared only for a driver whose datasets were built; after
                    // an exception the pass ends with its message recorded.
                    continue;
                }
                EXPECT_TRUE(d.qryBO.ds.Active()) << where.toStdString();
                failures << UnpreparedStatements(dm->DB, d, where);
            }
        }
        EXPECT_TRUE(failures.isEmpty()) << failures.mid(0, 5).join(QLatin1Char('\n')).toStdString() << "\n(" << failures.size()
                                        << " failures)";
    }
};

TEST_F(BudzetOJednostkiSweep, ChangeResolution)
{
    changeFixture();
    sweep();
}

TEST_F(BudzetOJednostkiSweep, BudgetProject)
{
    projectFixture();
    sweep();
}

// The shipped templates of the three kinds read back as text; the PDFs stay in the build folder.
// The footer text closes the print when one is typed (and adds no page of its own when none is).
class BudzetOJednostkiPrint : public BudzetOJednostkiDb {
protected:
    // Prints each template that ChooseKind() lists for a kind and compares the text of the PDF
    // with the stored one. druk() isn't used because it would replace that list with its test
    // entry. An ASSERT that fails here leaves the whole helper, so the remaining templates are not
    // printed.
    void expectGolden(const QString& typ, const QString& footer = QString())
    {
        for (int kind : {int(rkJednostki), int(rkDWJedKlas), int(rkDWJedPar)}) {
            TBudzetODruk d(module(), env());
            d.ChooseKind(kind);
            ASSERT_FALSE(d.Listed.empty());
            // The footer is posted to the heading data before the first print and applies to each
            // template of this driver.
            d.memNag.Edit();
            d.memNag.FieldByName("Nag0f").SetValue(footer);
            d.memNag.Post();
            for (int i = 0; i < int(d.Listed.size()); ++i) {
                d.ChooseTemplate(i);
                // The resolution type is part of the name, so the change and the project have
                // separate PDFs and separate expected texts for the same template.
                const QString name = QStringLiteral("%1_%2").arg(d.Listed[i].fmt, typ);
                SCOPED_TRACE(name.toStdString());
                ASSERT_NE(d.Listed[i].fmt, QStringLiteral("BO_Pozycje"));
                report::Report r;
                QString printed;
                // The PDF is exported inside the callback, while Print() is still running. If the
                // callback were not called, printed would stay empty and the comparison would get
                // an empty text.
                ASSERT_TRUE(d.Print(r, [&](report::Report& rep, bool) {
                    const QString pdf = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name + QStringLiteral(".pdf");
                    rep.ExportPdf(pdf);
                    printed = PdfText(pdf);
                }));
                ExpectGoldenText(sourceDir() + QStringLiteral("/tests/organ_budget/reports/golden/") + name + QStringLiteral(".txt"), printed);
            }
        }
    }
};

TEST_F(BudzetOJednostkiPrint, ChangeResolution)
{
    changeFixture();
    compute();
    expectGolden(QStringLiteral("KP"), QStringLiteral("Sporządził: Skarbnik Gminy"));
}

// No footer is passed, so these expected texts cover the print without a closing text, and the
// change resolution above covers the one with it.
TEST_F(BudzetOJednostkiPrint, BudgetProject)
{
    projectFixture();
    compute();
    expectGolden(QStringLiteral("PB"));
}
