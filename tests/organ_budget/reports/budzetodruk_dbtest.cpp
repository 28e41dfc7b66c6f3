// The organ report driver on a database: the stored standard header texts and the paragraph-group
// list DrO12d, the print dates, the header texts restored after a failed print, the refusals of a
// print without a template, the designer's right, the executive layout's resolutions, a sweep that
// prepares every statement the driver builds, and the working print read back as text.

#include "organ_budget/reports/BudzetODruk.h"
#include "organ_budget/OrganFixture.h"
#include "organ_budget/reports/OrganPrintChecks.h"
#include "organ_budget/reports/PlanListsAsConditions.h"

#include "core/mainwindow/dmMain.h"
#include "platform/db/DbError.h"
#include "platform/report/Report.h"
#include "platform/ui/WaitWindow.h"
#include "support/PdfText.h"
#include "support/SqlPrepare.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::organ_budget;

namespace {

QVariant scalar(db::Connection& c, const QString& sql, const QVariantMap& params = {}) { return c.scalar(sql, params); }

// The rows of a statement, each as its values joined, sorted (orders that leave ties may differ);
// with `columns`, led by a line of its columns (name, type, scale, length).
QStringList sortedRows(db::Connection& c, const PrintStatement& s, bool columns = false)
{
    // Runs the statement afresh on the given connection instead of reading an open dataset, so two
    // texts of one query can be compared under the same parameters.
    db::Statement st(c, s.sql);
    st.bindAll(s.params);
    st.execute();
    QStringList rows;
    while (st.next()) {
        QStringList values;
        // Values are compared by their text alone, so a column that changed its type but prints
        // alike goes unnoticed here; the optional line of columns is there to catch that.
        for (int i = 0; i < st.columnCount(); ++i) values << st.value(i).toString();
        rows << values.join(QLatin1Char('|'));
    }
    // Sorting keeps duplicates, so two results are equal only if each row occurs equally often in
    // both. Without it, rows that tie in the statement's order could differ merely in sequence.
    std::sort(rows.begin(), rows.end());
    if (columns) {
        QStringList header;
        for (int i = 0; i < st.columnCount(); ++i) {
            const db::ColumnInfo& col = st.column(i);
            header << QStringLiteral("%1:%2:%3:%4").arg(col.name).arg(int(col.type)).arg(col.scale).arg(col.length);
        }
        // Put in front after the sort, so the columns stay the first entry. A result without rows
        // then still has one entry, and callers that count rows subtract 1.
        rows.prepend(header.join(QLatin1Char('|')));
    }
    return rows;
}

// A kind family that fails while it builds, as a database error would.
struct FailingFamily : IBudzetOKindFamily {
    // Answers for one kind only, so a test that registers this family leaves the other kinds to
    // the families already there.
    bool Handles(int kind) const override { return kind == rkWPI; }
    // The error is thrown before any dataset of the kind exists, which lets a test see what the
    // driver puts back when a print breaks off halfway.
    TKindBuild Build(TBudzetODruk&, int) override { throw db::DbError(QStringLiteral("błąd wymuszony")); }
};

}  // namespace

// Shared ground for the report tests. A data method stores resolutions, unit plans and positions
// and leaves their ids in pb, kp and version; openChange or the end of changeFixture then makes
// the module stand on the change. Drivers are built after that, from env(), because they take the
// module as it is at that moment. Each test gets its own directory of templates, so removing one
// there affects no other test.
class BudzetODrukDb : public OrganFixture {
protected:
    // A budget of 2011 with one change: the change resolution is current and its organ version
    // selected.
    void changeFixture(int podtyp = 2)
    {
        // The second argument is the state: 9 is an adopted resolution, 1 one still open. The last
        // is the subtype, and for a change it decides the wording of the header and whether it
        // counts as an executive one.
        pb = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
        const int before = plan(seeded.unitAll, pb, 9);
        position(before, 1000, QStringLiteral("401"));
        position(before, 500, QStringLiteral("411"));
        position(before, 2000, QStringLiteral("097"), 0, QStringLiteral("D"), QStringLiteral("756"), QStringLiteral("75615"));
        kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1), 1, podtyp);
        const int change = plan(seeded.unitAll, kp, 0);
        // With the budget above, the change moves paragraph 401 from 1000 to 1100, 411 from 500 to
        // 460 and the income 097 from 2000 to 2300. One increase, one decrease and one income row
        // cover the three cases a print has to tell apart.
        position(change, 100, QStringLiteral("401"));
        position(change, -40, QStringLiteral("411"));
        position(change, 300, QStringLiteral("097"), 0, QStringLiteral("D"), QStringLiteral("756"), QStringLiteral("75615"));
        version = organ(kp, 0, {change});
        // The data is complete before the module starts, and the resolution is made current before
        // its version is selected, since the version belongs to that resolution.
        start();
        current(kp);
        selectVersion(version);
    }
    // Connects with the change `kp` current and its organ version `version` selected.
    void openChange()
    {
        start();
        current(kp);
        selectVersion(version);
    }
    TBudzetODrukEnv env(bool operatorsRight = true)
    {
        TBudzetODrukEnv e;
        // Each call copies the shipped templates into the test's directory, so a test that removes
        // a template has to do it after its last call of env().
        e.frmPath = CopyShippedReports(reports);
        e.operatorsRight = operatorsRight;
        // Read at the moment of the call: a test that wants service mode sets the flag before it
        // calls env().
        e.serviceMode = service;
        return e;
    }
    // A print of `kind` with the working template and the letters `param` at `level`; `partG`: a
    // city printing only the municipal part; `lists`: the window's lists chosen.
    std::unique_ptr<TBudzetODruk> print(int kind, const QString& param, int level, bool partG, TSelectionLists& selections, bool lists)
    {
        TBudzetODrukEnv e = env();
        // "M" marks a city, which can leave its district part out; partG needs both this and
        // czescPowiatowa set to false below.
        e.typJst = partG ? QStringLiteral("M") : QStringLiteral("G");
        auto d = std::make_unique<TBudzetODruk>(module(), e);
        // The driver keeps a bare pointer, so the caller's selections must outlive the returned
        // driver.
        d->Selections = &selections;
        // Sets all three marks each time, on or off, so one selections object can serve print
        // after print without a mark left over. The keys held in the lists stay as they are.
        for (int k : {int(skTypyJ), int(skRozdzSel), int(skZadNSel)}) selections.SetChosen(k, lists);
        // Must come before the next lines: choosing a kind fills Listed from the shipped
        // configuration, and the single entry with the wanted letters then replaces it. In the
        // other order the letters would be lost.
        d->ChooseKind(kind);
        d->Listed = {{kind, 0, QStringLiteral("BO_Pozycje"), QString(), param}};
        d->CurrentFmt = 0;
        d->Choices.level = level;
        d->Choices.czescPowiatowa = !partG;
        // The paragraph groups are not part of the selection lists but go in by id, so they are
        // switched with the same flag here.
        d->Choices.parGroups = lists ? std::vector<int>{seeded.group10, seeded.group100} : std::vector<int>{};
        return d;
    }
    // Reads the row the table stands on. ChooseKind moves it to the row of the chosen kind, so the
    // answer depends on the last kind chosen.
    QString nag(TBudzetODruk& d, const char* field) { return d.memNag.FieldByName(field).AsString(); }
    int confRows() { return scalar(dm->DB, QStringLiteral("SELECT COUNT(*) FROM CONF")).toInt(); }

    // The positions of the sweeps below: tasks with two versions, none or a later one at the
    // date, units, chapters and flows of both kinds, an adopted change before the current one.
    void sweepFixture()
    {
        // Tasks that find two versions or none at the date: two versions valid (and a proposal that
        // counts never), one whose only version is later, positions of no task; tasks of both budget
        // parts, of a statutory group and under a parent task; two units, two chapters, both flows;
        // an adopted change before the current one, whose plans count as the plan before too.
        const int twice = AddTask(seed(), {seeded.unitAll, QStringLiteral("Z1"), QStringLiteral("Zadanie 1")});
        // The same task id with a second history number makes another version of Z1, not another
        // task. A plain join of positions to tasks could therefore count a position of Z1 twice.
        TaskSpec again{seeded.unitAll, QStringLiteral("Z1"), QStringLiteral("Zadanie 1 (2)")};
        again.idZadania = twice;
        again.idZhist = 2;
        again.typPg = QStringLiteral("G");
        AddTask(seed(), again);
        TaskSpec proposal = again;
        proposal.idZhist = 3;
        // The negative resolution id is what makes this version a proposal, which must not be
        // taken although its other values equal those of the valid version.
        proposal.idUchwaly = -1;
        AddTask(seed(), proposal);
        TaskSpec late{seeded.unitMarch05, QStringLiteral("Z2"), QStringLiteral("Zadanie 2")};
        // The prints here are of 2011, so a version that starts in 2012 is not found at their
        // date, and positions of this task have to survive without one.
        late.datahOd = QDate(2012, 1, 1);
        const int later = AddTask(seed(), late);
        TaskSpec district{seeded.unitAll, QStringLiteral("Z3"), QStringLiteral("Zadanie powiatowe")};
        district.typPg = QStringLiteral("P");
        district.grupaWzp = seeded.group100;
        const int parent = AddTask(seed(), district);
        TaskSpec child{seeded.unitMarch05, QStringLiteral("Z4"), QStringLiteral("Zadanie podrzędne")};
        child.typPg = QStringLiteral("G");
        // Gives one task above another, which the option wgNadrz and the list of chosen parent
        // tasks need to have any effect.
        child.zadParent = parent;
        child.zadLevel = 2;
        child.grupaWzp = seeded.group10;
        const int sub = AddTask(seed(), child);
        // Paragraph groups: 401 in two groups of the flow (one of current spending, one counting
        // only the fourth digits 8 and 9), 411 in one, 430 in none, the income paragraph 097 in its own.
        const int salaries = AddParagraphGroup(seed(), {.kod = QStringLiteral("W01"), .nazwa = QStringLiteral("Wynagrodzenia"), .kod0 = QStringLiteral("B000")});
        AddGroupParagraph(seed(), salaries, QStringLiteral("401"));
        AddGroupParagraph(seed(), salaries, QStringLiteral("411"));
        const int digits89 = AddParagraphGroup(seed(), {.kod = QStringLiteral("W02"), .nazwa = QStringLiteral("Cyfry 8 i 9"), .par4Gset = QStringLiteral("89"), .par4G = 3});
        // Paragraph 401 now stands in two groups, so one position has to appear under both, while
        // a total over positions must not double it.
        AddGroupParagraph(seed(), digits89, QStringLiteral("401"));
        const int taxes = AddParagraphGroup(seed(), {.kod = QStringLiteral("D01"), .przeplyw = QStringLiteral("D"), .nazwa = QStringLiteral("Podatki")});
        AddGroupParagraph(seed(), taxes, QStringLiteral("097"));

        pb = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
        const int budgetAll = plan(seeded.unitAll, pb, 9), budgetMarch = plan(seeded.unitMarch05, pb, 9);
        struct Row {
            int plan, task;
            double amount;
            const char *par, *flow, *chapter;
        };
        // The rows are picked for the ways a sum can go wrong. The two of 120 and 80 agree in
        // plan, task, paragraph and chapter and have to make 200; the one of -12.25 lowers a sum
        // across units; 250.5 and 33.33 show lost decimals; and task 0 stands for a position
        // without a task.
        const Row budget[] = {{budgetAll, twice, 1000, "401", "W", "80101"},   {budgetAll, twice, 250.5, "411", "W", "80101"},
                              {budgetAll, twice, 40, "401", "W", "80104"},     {budgetAll, later, 300, "401", "W", "80101"},
                              {budgetAll, 0, 75, "401", "W", "80101"},         {budgetAll, parent, 600, "430", "W", "80104"},
                              {budgetAll, parent, 2000, "097", "D", "80101"},  {budgetMarch, sub, 120, "401", "W", "80101"},
                              {budgetMarch, sub, 80, "401", "W", "80101"},     {budgetMarch, later, 33.33, "411", "W", "80104"},
                              {budgetMarch, 0, 500, "097", "D", "80104"},      {budgetMarch, twice, -12.25, "401", "W", "80101"}};
        for (const Row& r : budget)
            position(r.plan, r.amount, QLatin1String(r.par), r.task, QLatin1String(r.flow), QStringLiteral("801"), QLatin1String(r.chapter));
        // Adopted a month before the printed change, so its 10 and 20 belong to the plan before
        // the change and not to the change itself.
        const int earlier = resolution(QStringLiteral("KP"), 9, QDate(2011, 2, 1), 1, 3);
        position(plan(seeded.unitAll, earlier, 9), 10, QStringLiteral("401"), twice);
        position(plan(seeded.unitMarch05, earlier, 9), 20, QStringLiteral("411"), sub, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80104"));
        kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1), 1, 3);
        const int change = plan(seeded.unitAll, kp, 0), changeMarch = plan(seeded.unitMarch05, kp, 0);
        position(change, 100, QStringLiteral("401"), twice);
        position(change, -40, QStringLiteral("411"), later);
        position(changeMarch, 300, QStringLiteral("097"), 0, QStringLiteral("D"));
        // A decrease of the same paragraph and task as an increase of another unit: increases and
        // decreases are told apart position by position, never by their sum.
        position(changeMarch, -30, QStringLiteral("401"), twice);
        version = organ(kp, 0, {change, changeMarch});
        openChange();
        compute();
        // Kept for forEverySweepPrint, which puts this task on the list of chosen tasks.
        // sweepFixture therefore has to run before it.
        sweepParent = parent;
    }
    // Every kind of print with each of eight option rows at four detail levels, built, handed to
    // `check` (with the description of the print in its trace).
    void forEverySweepPrint(const std::function<void(int kind, TBudzetODruk& d)>& check)
    {
        struct Options {
            bool wgNadrz, partG, lists, inPlan, wszystkie;
            const char* letters;
        };
        // Eight chosen rows instead of all 32 mixtures of the five flags, each with its own
        // letters. Every flag is on in some rows and off in others, so both branches of each are
        // built.
        const Options options[] = {{false, false, false, false, false, ""},   {true, false, false, false, true, "1"},
                                   {false, true, false, true, false, "R"},    {false, true, true, true, true, "1K"},
                                   {true, true, true, false, false, "RZ"},    {false, false, true, true, false, "12M"},
                                   {true, false, true, true, true, "K2Z"},    {false, true, false, false, true, "x1R"}};
        // One object serves the whole sweep. The keys are toggled once here, and print() only
        // marks the lists as chosen or not; toggling inside the loops would take the keys out
        // again on every second pass.
        TSelectionLists selections;
        selections.List(skTypyJ).Toggle(QStringLiteral("JB"));
        selections.List(skRozdzSel).Toggle(QStringLiteral("80101"));
        selections.List(skZadNSel).Toggle(QString::number(sweepParent));
        for (int kind = 0; kind < kReportKindCount; ++kind) {
            for (const Options& o : options) {
                for (int level : {0, 4, 10, 11}) {
                    // The loop variable is a reference into the array, so the pointer difference
                    // is the row's index. A copy of the row would make it meaningless.
                    const QString where =
                        QStringLiteral("kind %1 level %2 letters '%3' options %4").arg(kind).arg(level).arg(QLatin1String(o.letters)).arg(&o - options);
                    SCOPED_TRACE(where.toStdString());
                    const std::unique_ptr<TBudzetODruk> made = print(kind, QLatin1String(o.letters), level, o.partG, selections, o.lists);
                    TBudzetODruk& d = *made;
                    // These choices are set after print() and before BuildDatasets(), which reads
                    // them while it composes the statements.
                    d.Choices.wgNadrz = o.wgNadrz;
                    d.Choices.pokazPozycje = o.wszystkie ? 1 : 0;
                    d.Choices.unitTypesInPlan = d.Choices.taskKindsInPlan = d.Choices.taskGroupsInPlan = d.Choices.parGroupsInPlan = o.inPlan;
                    // A failed assertion leaves this method only, not the calling test, so the
                    // sweep stops here and the caller still goes on to judge what was counted so
                    // far.
                    ASSERT_NO_THROW(d.BuildDatasets());
                    // The driver and its datasets live only for this pass, so a check must not
                    // keep references to them.
                    check(kind, d);
                }
            }
        }
    }

    int pb = 0, kp = 0, version = 0, sweepParent = 0;
    // Removed with the fixture object at the end of each test, together with whatever a test
    // changed in it.
    QTemporaryDir reports;
};

TEST_F(BudzetODrukDb, HeaderRowsStartWithTheResolutionAndTheKindsFirstLine)
{
    // Subtype 3 makes the change an ordinance, which the header below names as "zarządzenia"; with
    // the default subtype 2 the same line says "uchwały".
    changeFixture(3);
    QFile ini(reports.filePath(QStringLiteral("FRM_O.ini")));
    TBudzetODruk d(module(), env());
    ASSERT_TRUE(d.memNag.Locate(QStringLiteral("KodW"), 2));
    // The number after "nr" in the first line stays open as an underscore, while the resolution's
    // own number and date are already filled in, the date as day, month, year.
    EXPECT_EQ(nag(d, "Nag0"), QStringLiteral("Załącznik nr _ \ndo zarządzenia nr KP/2011-03-01\nz dnia 01.03.2011"));
    // One row for each kind, made when the driver is constructed. Choosing a kind only moves to
    // its row.
    EXPECT_EQ(d.memNag.RecordCount(), kReportKindCount);
    d.ChooseKind(rkWydatkiKlas);
    ASSERT_EQ(d.Listed.size(), 1u);
    EXPECT_EQ(d.Listed[0].fmt, QStringLiteral("BO_Klas"));
    // Moving to the kind's row is a side effect of ChooseKind, and everything that reads or edits
    // a header text afterwards relies on it.
    EXPECT_EQ(d.memNag.FieldByName("KodW").AsInteger(), 2);
    EXPECT_EQ(d.ReportFlows, QStringLiteral("W"));
}

TEST_F(BudzetODrukDb, StandardTextSavedTwiceReplacesItsTextAndKeepsItsName)
{
    changeFixture();
    TBudzetODruk d(module(), env());
    d.ChooseKind(0);
    d.memNag.Edit();
    d.memNag.FieldByName("Nag1").SetValue(QStringLiteral("pierwsza"));
    // Posted before WriteStdNag, so the text saved is the one in the table and not one still being
    // edited.
    d.memNag.Post();
    d.WriteStdNag(QStringLiteral("Nag1"), 2);
    d.memNag.Edit();
    d.memNag.FieldByName("Nag1").SetValue(QStringLiteral("druga"));
    d.memNag.Post();
    d.WriteStdNag(QStringLiteral("Nag1"), 2);

    db::Connection& c = dm->DB;
    // The key of a stored text is the header field's name, an underscore and the version: "Nag1"
    // with version 2 gives "Nag1_2".
    const QVariantMap code{{QStringLiteral("K"), QStringLiteral("Nag1_2")}};
    // The second save has to update the row of the first. A plain insert each time would leave two
    // rows for one key, and reading back could then find either.
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM PB_S_STD_T WHERE KOD_GRP='BO' AND KOD_STD=:K"), code).toInt(), 1);
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT TRESC_STD FROM PB_S_STD_T WHERE KOD_GRP='BO' AND KOD_STD=:K"), code).toString(),
              QStringLiteral("druga"));
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT NAZWA_STD FROM PB_S_STD_T WHERE KOD_GRP='BO' AND KOD_STD=:K"), code).toString(),
              QStringLiteral("standardowa treść nagłówka część 1. wersja 2"));

    // Read back into another kind's header; a version never saved leaves the text as it is.
    d.ChooseKind(3);
    // Standard texts are shared by the kinds: the key holds no kind, so what was saved from kind 0
    // can be fetched into the header of kind 3.
    EXPECT_TRUE(d.ReadStdNag(QStringLiteral("Nag1"), 2));
    EXPECT_EQ(nag(d, "Nag1"), QStringLiteral("druga"));
    const QString nag0 = nag(d, "Nag0");
    // The false result tells a missing version apart from a stored text, and the field is not
    // emptied in that case.
    EXPECT_FALSE(d.ReadStdNag(QStringLiteral("Nag0"), 3));
    EXPECT_EQ(nag(d, "Nag0"), nag0);
}

TEST_F(BudzetODrukDb, StoredListReadsOnlyIntegersAndLeavesTheTableAlone)
{
    changeFixture();
    db::Connection& c = seed();
    c.execute(QStringLiteral("DELETE FROM CONF WHERE KOD = 'DrO12d'"));
    // The stored text starts as a list of ids and goes on as a statement. The ids later become
    // part of the SQL, so reading must take the numbers out and drop the rest.
    c.execute(QStringLiteral("INSERT INTO CONF (KOD, IDPAR, OPIS, PARSTR) VALUES ('DrO12d', 0, 'A100, B200', :P)"),
              {{QStringLiteral("P"), QStringLiteral("12, 15; DELETE FROM CONF")}});
    c.commit();
    TBudzetODruk d(module(), env());
    // Counted after the driver is constructed, so the comparison below covers LoadDrO12d alone.
    const int rows = confRows();
    d.LoadDrO12d();
    EXPECT_EQ(ParseIdList(d.GrPLists.List(QStringLiteral("GrPD")).ids), (std::vector<int>{12, 15}));
    EXPECT_EQ(d.GrPLists.List(QStringLiteral("GrPD")).codes, QStringLiteral("A100, B200"));
    // The variable is composed anew from the numbers read, each with a blank before it and joined
    // by commas, so "12, 15; DELETE FROM CONF" becomes " 12, 15".
    EXPECT_EQ(d.Variables().value(QStringLiteral("GrPListD")).toString(), QStringLiteral(" 12, 15"));
    EXPECT_EQ(confRows(), rows);
    // Shows that the count was taken on a filled table. Had the table been emptied earlier and the
    // one entry written again, it would hold a single row and the equal counts would prove
    // nothing.
    EXPECT_GT(rows, 1);
}

TEST_F(BudzetODrukDb, StoredListIsWrittenOnlyFromItsBoxForKindTwelveAndInsertedWhenMissing)
{
    changeFixture();
    TBudzetODruk d(module(), env());
    db::Connection& c = dm->DB;
    c.execute(QStringLiteral("DELETE FROM CONF WHERE KOD = 'DrO12d'"));
    c.commit();
    // Loading a list that has no row also creates it, with IDPAR 0 and no ids. Saving can then
    // rely on the row being there.
    d.LoadDrO12d();
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT IDPAR FROM CONF WHERE KOD = 'DrO12d'")).toInt(), 0);

    // The codes are what the user sees and go to OPIS; the ids are what the statements use and go
    // to PARSTR. Both are given with the leading blank that the list carries for its first entry.
    d.GrPLists.SetGrPDLists(QStringLiteral("GrPD"), QStringLiteral(" A100"), QStringLiteral(" 7"));
    d.ChooseKind(rkDWKlas);
    // Saving needs three things at once: the kind rkDWKlas, the focus in the list's box (the
    // argument) and the right to write the organ budget. Each refusal below lacks exactly one of
    // them, so a condition dropped from the driver shows up by itself.
    EXPECT_FALSE(d.SaveDrO12d(false));  // the focus elsewhere
    d.ChooseKind(rkJednostki);
    EXPECT_FALSE(d.SaveDrO12d(true));   // another kind
    // The row exists since the load but its ids are still null, which proves that the refused
    // saves wrote nothing and did not merely return false.
    EXPECT_TRUE(scalar(c, QStringLiteral("SELECT PARSTR FROM CONF WHERE KOD = 'DrO12d'")).isNull());
    d.ChooseKind(rkDWKlas);
    // The list is shared: one who only reads the organ budget stores nothing.
    d.WritesOrganBudget = false;
    EXPECT_FALSE(d.SaveDrO12d(true));
    EXPECT_TRUE(scalar(c, QStringLiteral("SELECT PARSTR FROM CONF WHERE KOD = 'DrO12d'")).isNull());
    d.WritesOrganBudget = true;
    EXPECT_TRUE(d.SaveDrO12d(true));
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT PARSTR FROM CONF WHERE KOD = 'DrO12d'")).toString(), QStringLiteral(" 7"));
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT OPIS FROM CONF WHERE KOD = 'DrO12d'")).toString(), QStringLiteral(" A100"));
}

TEST_F(BudzetODrukDb, PrintDatesOfABudgetProjectFollowTheComparisonYear)
{
    // The seed holds the budget resolution of 2010 (15.01.2010); an older one and the project.
    AddResolution(seed(), {QStringLiteral("2010"), 9, QStringLiteral("PB"), 0, QDate(2009, 12, 20), 2, QStringLiteral("B/2010")});
    // Subtype 8 is the project of a budget and subtype 0 the budget itself. The print dates look
    // for the two separately, as dataProj and dataUchwB.
    AddResolution(seed(), {QStringLiteral("2010"), 9, QStringLiteral("PB"), 8, QDate(2009, 11, 15), 1, QStringLiteral("P/2010")});
    const int project = resolution(QStringLiteral("PB"), 1, QDate(2010, 11, 14), 1, 8);
    resolution(QStringLiteral("PB"), 9, QDate(2010, 12, 28), 2, 0);
    const int unit = plan(seeded.unitAll, project, 0);
    const int v = organ(project, 0, {unit});
    AddExpectedExecution(seed(), QStringLiteral("2010"), QDate(2010, 10, 31), 1);  // not adopted
    start();
    current(project);
    selectVersion(v);
    TBudzetODruk d(module(), env());
    // Only the letters vary between the calls, and the same driver is reused, so a date left over
    // from the previous print would be seen. The result is a copy, which later calls do not
    // change.
    const auto print = [&](const QString& param) {
        d.Listed = {{0, 0, QStringLiteral("BO_Pozycje"), QString(), param}};
        d.CurrentFmt = 0;
        d.SetmemParDr();
        return d.ParDr;
    };
    // Without "1" only the state date and the module's expected execution.
    TParDr p = print(QStringLiteral("g"));
    EXPECT_EQ(p.dataStan, QDate(2010, 11, 14));
    // Without the letter "1" no comparison is wanted, so the date of the budget resolution stays
    // invalid although suitable resolutions are stored.
    EXPECT_FALSE(p.dataUchwB.isValid());
    EXPECT_EQ(p.idPWyk, module().qryPWykMain.FieldByName("ID_PWYK").AsInteger());
    EXPECT_GT(p.idPWyk, 0);
    // "1": the budget documents of the year before; with "2" those of the budget year.
    p = print(QStringLiteral("1"));
    // Two budget resolutions belong to 2010, of 20.12.2009 and 15.01.2010. The later one wins,
    // even though the other was adopted before the year began.
    EXPECT_EQ(p.dataUchwB, QDate(2010, 1, 15));  // the latest of the year
    EXPECT_EQ(p.dataProj, QDate(2009, 11, 15));
    EXPECT_EQ(p.idPWyk, 0);  // no adopted document, although the module has one
    EXPECT_EQ(p.idWykUbR, 0);
    // An empty state date on the panel is passed on as empty here, unlike the print without "1"
    // above, which took the date of the project.
    EXPECT_FALSE(p.dataStan.isValid());  // the panel's state date left empty
    // The letters combine: "2" moves the comparison to the budget year, so the budget of
    // 28.12.2010 and the project of 14.11.2010, the printed one itself, are found.
    p = print(QStringLiteral("12"));
    EXPECT_EQ(p.dataUchwB, QDate(2010, 12, 28));
    EXPECT_EQ(p.dataProj, QDate(2010, 11, 14));
    // Three prints ran on this driver and the table still has one record, so each call replaces
    // the dates of the one before.
    EXPECT_EQ(d.memParDr.RecordCount(), 1);
    EXPECT_EQ(d.memParDr.FieldByName("dataProj").AsDate(), QDate(2010, 11, 14));
}

TEST_F(BudzetODrukDb, AdoptedExecutionDocumentsAreFoundByTheirDates)
{
    changeFixture();
    const int yearEnd = AddExpectedExecution(seed(), QStringLiteral("2010"), QDate(2010, 12, 31), 9);
    const int may = AddExpectedExecution(seed(), QStringLiteral("2011"), QDate(2011, 5, 31), 9);
    // Falls between the adopted document of May and the date asked for below, so it would be the
    // nearest one if the state were not looked at.
    AddExpectedExecution(seed(), QStringLiteral("2011"), QDate(2011, 6, 30), 1);
    seed().commit();
    TBudzetODruk d(module(), env());
    d.Listed = {{2, 0, QStringLiteral("BO_Pozycje"), QString(), QStringLiteral("12")}};
    d.CurrentFmt = 0;
    // The date asked for need not be that of a document: 15.06.2011 finds the latest adopted one
    // not after it, of 31.05.2011. The date printed is then that of the document found, not the
    // one typed in.
    d.Choices.wykNaDzien = QDate(2011, 6, 15);
    d.Choices.pwykNaDzien = QDate(2011, 7, 1);
    d.Choices.stanNaDzien = QDate(2011, 6, 1);
    d.SetmemParDr();
    EXPECT_EQ(d.ParDr.idWykNaDz, may);
    EXPECT_EQ(d.ParDr.idPWyk, may);  // the working document of June does not count
    EXPECT_EQ(d.ParDr.dataWykNaDz, QDate(2011, 5, 31));
    // Two documents serve one print: this one closes the year before the budget year, while the
    // ones above follow the dates chosen on the panel.
    EXPECT_EQ(d.ParDr.idWykUbR, yearEnd);  // "2": the year before the budget year ends 31.12.2010
    EXPECT_EQ(d.ParDr.dataStan, QDate(2011, 6, 1));
    const QStringList lines = d.PrintDateText();
    EXPECT_EQ(lines[4], QStringLiteral("Wykonanie na dzień:              31.05.2011"));
}

TEST_F(BudzetODrukDb, HeaderTextsComeBackAsTypedAfterAFailedPrint)
{
    changeFixture();
    auto& families = BudzetOKindFamilies();
    // The registry is shared by the whole process. The failing family goes to the front, so it is
    // found before the one that normally builds this kind.
    families.insert(families.begin(), std::make_shared<FailingFamily>());
    // The destructor takes the front entry out again on every way out of the test, a failed
    // assertion included. Otherwise later tests in the same process would fail on this kind. It
    // relies on nothing else being put in front meanwhile.
    struct Drop {
        ~Drop() { BudzetOKindFamilies().erase(BudzetOKindFamilies().begin()); }
    } drop;
    TBudzetODruk d(module(), env());
    d.ChooseKind(rkWPI);
    d.memNag.Edit();
    // The marks in angle brackets are replaced by the number and date for the length of a print.
    // The typed text with its marks has to return afterwards, or the next print would carry the
    // values of this one.
    d.memNag.FieldByName("Nag0").SetValue(QStringLiteral("do uchwały nr <NR_U> z <DATA_U>"));
    d.memNag.Post();
    report::Report r;
    bool shown = false;
    EXPECT_THROW(d.Print(r, [&](report::Report&, bool) { shown = true; }), db::DbError);
    // The error comes while the datasets are built, before the report is handed over for showing.
    EXPECT_FALSE(shown);
    EXPECT_EQ(nag(d, "Nag0"), QStringLiteral("do uchwały nr <NR_U> z <DATA_U>"));
    // The wait window may not have been created at all, which is as good as hidden. One that
    // stayed open after the error would block the user's view.
    EXPECT_EQ(ui::frmCzekajObliczenia() ? ui::frmCzekajObliczenia()->isVisible() : false, false);
}

TEST_F(BudzetODrukDb, PrintRefusesAKindWithoutTemplateAndNamesAMissingFile)
{
    changeFixture();
    TBudzetODrukEnv e = env();
    // Comes after env(), which copied the templates, and before the print, which looks for the
    // file.
    QFile::remove(reports.filePath(QStringLiteral("BO_Klas.fr3")));
    TBudzetODruk d(module(), e);
    report::Report r;
    bool shown = false;
    const auto show = [&](report::Report&, bool) { shown = true; };
    d.ChooseKind(rkWydatkiKlas);
    EXPECT_FALSE(d.Print(r, show));
    // Asserted before last() is called, which needs a list that is not empty.
    ASSERT_FALSE(dialogs.texts().isEmpty());
    EXPECT_TRUE(dialogs.texts().last().contains(QStringLiteral("BO_Klas.fr3"))) << dialogs.texts().last().toStdString();
    // An empty list with index -1 is the state of a kind that has no template at all. This is
    // refused with another message than a template that is listed but whose file is gone.
    d.Listed.clear();
    d.CurrentFmt = -1;
    // Clears the message about the missing file, so the exact comparison below sees only what this
    // print says.
    dialogs.clear();
    EXPECT_FALSE(d.Print(r, show));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Dla wybranego rodzaju wydruku nie ma formatki - wydruk niemożliwy !!!")});
    EXPECT_FALSE(shown);
}

TEST_F(BudzetODrukDb, DesignerOnlyWithTheOperatorsRight)
{
    changeFixture();
    compute();
    for (bool right : {false, true}) {
        SCOPED_TRACE(right);
        TBudzetODrukEnv e = env(right);
        TBudzetODruk d(module(), e);
        d.ChooseKind(rkWydatkiKlas);
        // Outside service mode four double clicks ask for the designer, and each of them still
        // returns false: the request takes effect only with the next print. Without the right the
        // same clicks change nothing.
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(d.PictureDoubleClicked());
        report::Report r;
        bool designer = false;
        ASSERT_TRUE(d.Print(r, [&](report::Report&, bool des) { designer = des; }));
        EXPECT_EQ(designer, right);
        // Once only.
        ASSERT_TRUE(d.Print(r, [&](report::Report&, bool des) { designer = des; }));
        EXPECT_FALSE(designer);
        // "wqd" on the command line opens the working print's designer, with the right too.
        e.args = {QStringLiteral("HopkIre"), QStringLiteral("wqd")};
        TBudzetODruk w(module(), e);
        ASSERT_TRUE(w.WorkingPrint(r, [&](report::Report&, bool des) { designer = des; }));
        EXPECT_EQ(designer, right);
    }
    // Set before env() is called in the next line, because env() copies the flag.
    service = true;
    TBudzetODruk s(module(), env(true));
    // In service mode the first double click is enough. It sets the counter to 4 at once, the
    // value that otherwise takes four clicks.
    EXPECT_TRUE(s.PictureDoubleClicked());
    EXPECT_EQ(s.DesignerCounter, 4);
}

TEST_F(BudzetODrukDb, ExecutiveLayoutListsTheBaseAndTheAdoptedExecutiveResolutions)
{
    pb = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
    const int exec1 = resolution(QStringLiteral("KP"), 9, QDate(2011, 2, 1), 1, 3);
    // Executive like the one before it, but still open. It has to show up among the rows without
    // being counted as a change.
    const int open = resolution(QStringLiteral("KP"), 1, QDate(2011, 2, 2), 100, 3);
    kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1), 101, 3);
    // The plans of the open resolution are stored in state 9 too, so only the state of the
    // resolution can keep it off the list.
    for (int u : {pb, exec1, open}) position(plan(seeded.unitAll, u, 9), 10);
    const int change = plan(seeded.unitAll, kp, 0);
    position(change, 5);
    version = organ(kp, 0, {change});
    openChange();
    TBudzetODruk d(module(), env());
    ASSERT_TRUE(d.qryUchwUW.ds.Active());
    EXPECT_EQ(d.qryUchwUW.ds.FieldByName("ID_UCHWALY").AsInteger(), pb);
    d.Choices.uklWyk = true;
    d.ChooseKind(rkWydatkiKlas);
    // The letter "U" asks the template for the executive layout; together with uklWyk it makes the
    // driver build the list of resolutions that IsUOnList answers from.
    d.Listed = {{rkWydatkiKlas, 0, QStringLiteral("BO_Pozycje"), QString(), QStringLiteral("U")}};
    d.CurrentFmt = 0;
    d.BuildDatasets();
    EXPECT_TRUE(d.IsUOnList(pb));
    EXPECT_TRUE(d.IsUOnList(exec1));
    EXPECT_FALSE(d.IsUOnList(open));
    // The comparison rests on the base budget and its date, not on the latest executive
    // resolution.
    EXPECT_EQ(d.Ctx.cmpId, pb);
    EXPECT_EQ(d.Ctx.cmpDate, QDate(2011, 1, 10));
    // The rows of the base, of the adopted executive resolution and of the printed one count
    // their changes; a row of a resolution off the list (the open one) does not. All of them stand
    // beside the plan before the base: each moves the plan by its amount.
    data::DataSet& bo = d.qryBO.ds;
    ASSERT_TRUE(bo.Active());
    QSet<int> resolutions;
    for (bo.First(); !bo.Eof(); bo.Next()) {
        const int u = bo.FieldByName("ID_UCHWALY").AsInteger();
        SCOPED_TRACE(u);
        resolutions.insert(u);
        const Decimal amount = bo.FieldByName("WARTOSC").AsDecimal();
        // For example, the adopted executive resolution has an amount of 10 and shows an increase
        // of 10, while the open one, also 10, shows 0. The zero is given with four decimals, the
        // scale of the amounts.
        EXPECT_EQ(bo.FieldByName("Zwiekszenie").AsDecimal(), u == open ? Decimal::fromInt(0, 4) : amount);
        // The planned amount after the change moves for the open resolution as well, so being off
        // the list affects only the column of increases.
        EXPECT_EQ(bo.FieldByName("PlanZm").AsDecimal(), bo.FieldByName("Plan").AsDecimal() + amount);
    }
    // Without this the loop could pass on a dataset that lacks the very row of the open
    // resolution.
    EXPECT_EQ(resolutions, (QSet<int>{pb, exec1, open, kp}));
}

TEST_F(BudzetODrukDb, EveryStatementTheDriverBuildsIsPrepared)
{
    changeFixture(3);
    compute();
    db::Connection& c = dm->DB;
    struct Options {
        bool uklWyk, wszystkie, tylkoZmiany, wgNadrz, lists, partG, unitTypesInPlan;
    };
    const Options options[] = {{false, false, false, false, false, false, false}, {true, true, true, true, true, true, true},
                               {false, true, false, true, true, false, false},    {true, false, true, false, false, true, true}};
    const QStringList letters = {QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("12M"), QStringLiteral("F"),
                                 QStringLiteral("RZ"), QStringLiteral("x1F"), QStringLiteral("2RFZ"), QStringLiteral("1M2pC")};
    TSelectionLists selections;
    selections.List(skTypyJ).Toggle(QStringLiteral("A"));
    selections.List(skRozdzSel).Toggle(QStringLiteral("80101"));
    selections.List(skZadNSel).Toggle(QStringLiteral("3"));
    QStringList failures;
    int combination = 0;
    for (const char* typspr : {"KP", "PB"}) {
        // The second round works on a budget project instead of a change. It replaces the current
        // resolution and computes again, as the figures of the first round belong to the change.
        if (QLatin1String(typspr) == QLatin1String("PB")) {
            currentProject([this](int unit) { position(unit, 77); });
            compute();
        }
        for (int kind = 0; kind < kReportKindCount; ++kind) {
            for (int level = 0; level < 13; ++level) {
                // Letters and options run through their tables at different steps, so neighbouring
                // kinds and levels get different mixtures without building all of them. Kind 2 at
                // level 5 takes letters[7], "2RFZ", and options[(6 + 5) % 4], which is the last
                // row.
                const QString param = letters[(kind + level) % letters.size()];
                const Options& o = options[(kind * 3 + level) % std::size(options)];
                const std::unique_ptr<TBudzetODruk> made = print(kind, param, level, o.partG, selections, o.lists);
                TBudzetODruk& d = *made;
                d.Choices.uklWyk = o.uklWyk;
                d.Choices.pokazPozycje = o.wszystkie ? 1 : 0;
                d.Choices.tylkoZeZmianami = o.tylkoZmiany;
                d.Choices.wgNadrz = o.wgNadrz;
                d.Choices.unitTypesInPlan = o.unitTypesInPlan;
                const QString where = QStringLiteral("%1 kind %2 level %3 letters '%4' options %5")
                                          .arg(QLatin1String(typspr)).arg(kind).arg(level).arg(param)
                                          .arg(&o - options);
                ++combination;
                // An error in one combination is noted and the sweep goes on, so a single run
                // shows all the combinations that fail.
                try {
                    d.BuildDatasets();
                } catch (const std::exception& ex) {
                    failures << where + QStringLiteral(": ") + QString::fromUtf8(ex.what());
                    continue;
                }
                // Prepares the statements on the database without reading their rows, so a wrong
                // column or table name is found even where the data would give no rows.
                failures << UnpreparedStatements(c, d, where);
            }
        }
    }
    // Guards the sweep itself: loops that ran short would leave the list of failures empty and
    // look like a success.
    EXPECT_EQ(combination, 2 * kReportKindCount * 13);
    EXPECT_TRUE(failures.isEmpty()) << failures.mid(0, 5).join(QLatin1Char('\n')).toStdString() << "\n(" << failures.size()
                                    << " failures)";
}

TEST_F(BudzetODrukDb, ThePrintOfAKindShowsItsPositionsUnderTheReplacedHeader)
{
    changeFixture();
    compute();
    TBudzetODruk d(module(), env());
    d.ChooseKind(rkWydatkiKlas);
    d.memNag.Edit();
    d.memNag.FieldByName("Nag1").SetValue(QStringLiteral("Zmiany wydatków do uchwały <NR_U> z dnia <DATA_U>"));
    d.memNag.Post();
    report::Report r;
    QString printed;
    // The PDF is made inside the callback, while the replaced header texts are in place and the
    // datasets are open. After Print returns the texts are the typed ones again.
    ASSERT_TRUE(d.Print(r, [&](report::Report& rep, bool designer) {
        EXPECT_FALSE(designer);
        const QString pdf = QCoreApplication::applicationDirPath() + QStringLiteral("/budzeto_pozycje.pdf");
        rep.ExportPdf(pdf);
        printed = PdfText(pdf);
    }));
    EXPECT_TRUE(printed.contains(QStringLiteral("Zmiany wydatków do uchwały KP/2011-03-01 z dnia 01.03.2011"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("do uchwały nr KP/2011-03-01"))) << printed.toStdString();
    // Chapter 75615 occurs only in the income positions of the fixture, so its absence shows that
    // no income row got into the print.
    EXPECT_FALSE(printed.contains(QStringLiteral("75615")));  // kind 2 prints the expenditure only
    // The paragraph is printed with its fourth digit, so the stored 401 appears as 4010.
    EXPECT_TRUE(printed.contains(QStringLiteral("4010"))) << printed.toStdString();
    // The plan before the change beside the change.
    EXPECT_TRUE(printed.contains(QStringLiteral("1 000"))) << printed.toStdString();
    // The typed text returns after a print that succeeded as well, not only after one that failed.
    EXPECT_EQ(nag(d, "Nag1"), QStringLiteral("Zmiany wydatków do uchwały <NR_U> z dnia <DATA_U>"));
}

TEST_F(BudzetODrukDb, WorkingPrintMatchesItsGoldenText)
{
    changeFixture();
    compute();
    TBudzetODruk d(module(), env());
    report::Report r;
    QString printed;
    ASSERT_TRUE(d.WorkingPrint(r, [&](report::Report& rep, bool designer) {
        EXPECT_FALSE(designer);
        const QString pdf = QCoreApplication::applicationDirPath() + QStringLiteral("/budzeto_roboczy.pdf");
        rep.ExportPdf(pdf);
        printed = PdfText(pdf);
    }));
    QFile golden(sourceDir() + QStringLiteral("/tests/organ_budget/reports/golden/BO_Roboczy.txt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
    // Blanks and line ends at both ends are cut from the two texts, as they depend on how the text
    // is drawn from the PDF and how the file was saved. Everything between them has to agree
    // exactly.
    EXPECT_EQ(printed.trimmed(), QString::fromUtf8(golden.readAll()).trimmed()) << printed.toStdString();

    // Without its entry the working print names what it misses.
    QFile::remove(reports.filePath(QStringLiteral("BO_Roboczy.fr3")));
    dialogs.clear();
    // The callback is empty on purpose: a missing template has to be noticed before anything is
    // shown. The driver is the one that printed a moment ago, so the file is looked for at each
    // print.
    EXPECT_FALSE(d.WorkingPrint(r, {}));
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts().first().contains(QStringLiteral("BO_Roboczy.fr3")));
}

TEST_F(BudzetODrukDb, ChosenValuesTravelAsParametersNeverAsText)
{
    changeFixture();
    compute();
    TSelectionLists selections;
    // Keys as long as their columns allow, quotes and all.
    const QString hostile = QStringLiteral("7=7')");
    selections.List(skRozdzSel).Toggle(hostile);
    selections.SetChosen(skRozdzSel, true);
    selections.List(skTypyJ).Toggle(QStringLiteral("'a"));
    selections.SetChosen(skTypyJ, true);
    TBudzetODrukEnv e = env();
    e.typJst = QStringLiteral("M");
    TBudzetODruk d(module(), e);
    d.Selections = &selections;
    d.ChooseKind(rkWydatkiKlas);
    d.Choices.czescPowiatowa = false;
    d.Choices.unitTypesInPlan = true;
    d.BuildDatasets();
    for (TReportQuery* q : d.AllQueries()) {
        SCOPED_TRACE(q->ds.Name.toStdString());
        EXPECT_FALSE(q->sql.Text().contains(QStringLiteral("7=7")));
        // The doubled quote is looked for as well, since a key that was escaped and then written
        // into the text would also break the rule that values go in as parameters.
        EXPECT_FALSE(q->sql.Text().contains(QStringLiteral("''a")));
        EXPECT_FALSE(q->sql.Text().contains(QStringLiteral("'a'")));
        EXPECT_FALSE(q->sql.Text().contains(QStringLiteral("TYP_PG='G'")));
    }
    EXPECT_TRUE(d.qryBO.ds.Active());
    // The statement ran and found nothing, so the key was compared as a plain value. Had it been
    // read as a condition, it could have let rows through.
    EXPECT_EQ(d.qryBO.ds.RecordCount(), 0);  // no chapter and no unit type of that name
    EXPECT_TRUE(d.qryBO.sql.Text().contains(QStringLiteral(":TYPPG")));
    // Nothing chosen: no IN list at all.
    selections.SetChosen(skRozdzSel, false);
    selections.SetChosen(skTypyJ, false);
    d.BuildDatasets();
    EXPECT_FALSE(d.qryBO.sql.Text().contains(QStringLiteral("IN ()")));
    EXPECT_FALSE(d.qryBO.sql.Text().contains(QStringLiteral("poz.ROZDZIAL IN")));
}

TEST_F(BudzetODrukDb, AtTaskLevelTheDefaultGroupingSelectsWhatTheLookupsKeyOn)
{
    changeFixture();
    compute();
    for (int kind : {int(rkPrzychodyRozchody), int(rkWPI), int(rkDWKlas), int(rkZadaniaInw), int(rkWydatkiKlas)}) {
        for (const QString& param : {QStringLiteral("Z"), QString()}) {
            SCOPED_TRACE(QStringLiteral("kind %1 letters '%2'").arg(kind).arg(param).toStdString());
            TBudzetODruk d(module(), env());
            d.ChooseKind(kind);
            d.Listed = {{kind, 0, QStringLiteral("BO_Pozycje"), QString(), param}};
            d.CurrentFmt = 0;
            // The level at which rows are kept by task, where the plan before has to be found for
            // each task as well.
            d.Choices.level = 5;
            d.BuildDatasets();
            // Pairs a lookup field of the main dataset with the query it reads from. The keys of
            // the field and the grouping of the query are composed separately, and a key the query
            // does not select would find no value.
            const std::pair<const char*, TReportQuery*> lookups[] = {{"PlanP", &d.qryBOPoZP}, {"PlanKodZ", &d.qryBOPoZKodZ}};
            for (const auto& [field, q] : lookups) {
                const data::FieldDef& def = d.qryBO.ds.FieldByName(field).Def();
                // PlanKodZ is keyed on the task code with any letters, PlanP only when the letter
                // "Z" asks for it.
                EXPECT_EQ(def.keyFields.contains(QStringLiteral("KOD_Z")), param == QLatin1String("Z") || QLatin1String(field) == QLatin1String("PlanKodZ"));
                const QString select = q->sql.Line(0).toUpper();
                const int group = q->sql.Find(QStringLiteral("GROUP"));
                // Find gives a negative number when the statement has no grouping, and Line()
                // below needs a real index.
                ASSERT_GE(group, 0);
                for (const QString& key : def.lookupKeyFields.split(QLatin1Char(';'))) {
                    // The dot in front ties the match to a column with its table alias, so a key
                    // that is merely the tail of a longer name does not count.
                    EXPECT_TRUE(select.contains(QLatin1Char('.') + key.toUpper())) << field << " " << key.toStdString();
                    EXPECT_TRUE(q->sql.Line(group).toUpper().contains(QLatin1Char('.') + key.toUpper())) << field << " " << key.toStdString();
                }
                EXPECT_TRUE(PrepareError(dm->DB, q->sql.Text()).isEmpty()) << PrepareError(dm->DB, q->sql.Text()).toStdString();
            }
        }
    }
}

// Each print reads the unit plans its statements count once and binds them as lists. On a year with
// last year's budget, an earlier adopted budget, execution change and other change of two units,
// and a change of one of them, every statement of every kind gives the rows of the conditions the lists stand for,
// whatever the options that choose the plans.
TEST_F(BudzetODrukDb, PlansReadAsListsGiveTheRowsOfTheConditionsTheyStandFor)
{
    // Later than the budget of 15.01.2010 in the seed, so this one is the last year's budget that
    // the lists have to pick up.
    const int r2010 = AddResolution(seed(), {QStringLiteral("2010"), 9, QStringLiteral("PB"), 0, QDate(2010, 1, 20), 1, QStringLiteral("PB/2010")});
    for (const auto& [unit, par, amount] : {std::tuple{seeded.unitAll, "401", 700.0}, std::tuple{seeded.unitMarch05, "411", 50.0}})
        position(AddPlanVersion(seed(), {unit, QStringLiteral("2010"), 9, 1, QStringLiteral("W"), r2010}), amount, QLatin1String(par));
    pb = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
    const int budget = plan(seeded.unitAll, pb, 9);
    position(budget, 1000, QStringLiteral("401"));
    position(budget, 500, QStringLiteral("411"));
    position(budget, 2000, QStringLiteral("097"), 0, QStringLiteral("D"), QStringLiteral("756"), QStringLiteral("75615"));
    position(plan(seeded.unitMarch05, pb, 9), 300, QStringLiteral("401"));
    const int exec = resolution(QStringLiteral("KP"), 9, QDate(2011, 2, 1), 1, 3);
    position(plan(seeded.unitAll, exec, 9), 10, QStringLiteral("401"));
    position(plan(seeded.unitMarch05, exec, 9), 20, QStringLiteral("411"));
    // A change that is no execution change: earlier, but not of the executive layout.
    position(plan(seeded.unitMarch05, resolution(QStringLiteral("KP"), 9, QDate(2011, 2, 15), 1, 2), 9), 30, QStringLiteral("401"));
    kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1), 1, 3);
    const int change = plan(seeded.unitAll, kp, 0);
    position(change, 100, QStringLiteral("401"));
    position(change, -40, QStringLiteral("411"));
    position(change, 300, QStringLiteral("097"), 0, QStringLiteral("D"), QStringLiteral("756"), QStringLiteral("75615"));
    // Only one of the two units takes part in the change. The other has earlier plans but no
    // linked one, so the list of earlier plans and the one limited to linked units hold different
    // plans.
    version = organ(kp, 0, {change});
    openChange();
    compute();
    db::Connection& c = dm->DB;

    struct Options {
        bool uklWyk, wszystkie, tylkoZmiany, ubRok;
        const char* letters;
    };
    // The rows mix the options that decide which plans a statement counts, with letters that ask
    // for a comparison with the year before, for the budget year, or for none.
    const Options options[] = {{false, false, false, false, ""},     {true, false, false, true, "1"},   {false, true, false, true, "2"},
                               {false, true, true, false, "1M"},     {true, true, true, true, "12F"},   {false, false, false, true, "x1"},
                               {true, true, false, false, "RZ"},     {false, true, true, true, "2RFZ"}};
    int compared = 0;
    QSet<QString> listed;  // the lists some print held plans in
    for (int kind = 0; kind < kReportKindCount; ++kind) {
        for (const Options& o : options) {
            for (int level : {0, 4, 10}) {
                const QString where = QStringLiteral("kind %1 level %2 letters '%3' options %4").arg(kind).arg(level).arg(QLatin1String(o.letters)).arg(&o - options);
                SCOPED_TRACE(where.toStdString());
                TBudzetODruk d(module(), env());
                d.ChooseKind(kind);
                d.Listed = {{kind, 0, QStringLiteral("BO_Pozycje"), QString(), QLatin1String(o.letters)}};
                d.CurrentFmt = 0;
                d.Choices.level = level;
                d.Choices.uklWyk = o.uklWyk;
                d.Choices.pokazPozycje = o.wszystkie ? 1 : 0;
                d.Choices.tylkoZeZmianami = o.tylkoZmiany;
                d.Choices.ubRok = o.ubRok;
                ASSERT_NO_THROW(d.BuildDatasets());
                for (const auto& [name, list] : {std::pair{"linked", d.LinkedCondition()}, std::pair{"earlier", d.EarlierCondition(false)},
                                                 std::pair{"earlier of linked units", d.EarlierCondition(true)},
                                                 std::pair{"executive", d.ExecutiveCondition()},
                                                 std::pair{"last year", d.LastYearCondition(QStringLiteral("2010"))}})
                    if (list != QLatin1String("(1=0)")) listed.insert(QLatin1String(name));
                const std::vector<PrintStatement> lists = OpenPrintStatements(d);
                // Returns one statement for each of the given ones in the same order, with the
                // lists written out as the conditions they came from, so the index pairs them.
                const std::vector<PrintStatement> conditions = PlanListsAsConditions(d, lists);
                for (size_t i = 0; i < lists.size(); ++i) {
                    // Equal texts mean that the statement uses no list, and running it twice would
                    // prove nothing.
                    if (lists[i].sql == conditions[i].sql) continue;
                    ++compared;
                    EXPECT_EQ(sortedRows(c, lists[i]), sortedRows(c, conditions[i])) << lists[i].sql.toStdString();
                }
            }
        }
    }
    EXPECT_GT(compared, 0);
    // Two empty lists agree with almost any condition, so each of the five has to have held plans
    // in at least one print for the comparisons to mean something.
    EXPECT_EQ(listed, (QSet<QString>{QStringLiteral("linked"), QStringLiteral("earlier"), QStringLiteral("earlier of linked units"),
                                     QStringLiteral("executive"), QStringLiteral("last year")}));
}

TEST_F(BudzetODrukDb, PlanBeforeSummedFirstGivesTheRowsOfEveryPositionJoinedToItsTask)
{
    sweepFixture();
    db::Connection& c = dm->DB;
    // A kind that was not counted reads as 0 at the end and so fails the check by name, instead of
    // being passed over.
    std::map<int, int> summedByKind;
    int declined = 0;
    forEverySweepPrint([&](int kind, TBudzetODruk& d) {
        for (TReportQuery* q : {&d.qryBOPoZ, &d.qryBOPoZP, &d.qryBOPoZPJB, &d.qryBOPoZR, &d.qryBOPoZD, &d.qryBOPoZJB, &d.qryBOPoZSum,
                                &d.qryBOPoZKodZ}) {
            // Which of these queries a print opens depends on its kind, level and letters; those
            // left closed have nothing to compare.
            if (!q->ds.Active()) continue;
            const QString plain = q->sql.Text();
            // sql holds the text as composed and ds.Sql() the one that was run. They differ where
            // the positions are summed before the tasks are joined. A statement left as it was
            // counts as declined only if it joins the tasks, since the others gain nothing from
            // summing first.
            if (q->ds.Sql() == plain) {
                declined += plain.contains(QLatin1String("PB_ZADANIA zad")) ? 1 : 0;
                continue;
            }
            ++summedByKind[kind];
            // Both texts run with the same parameters and are compared with their columns too,
            // because a sum taken in two steps could keep the value and change the type or scale.
            EXPECT_EQ(sortedRows(c, {q->ds.Sql(), q->ds.Params()}, true), sortedRows(c, {plain, q->ds.Params()}, true))
                << q->ds.Name.toStdString() << "\n" << q->ds.Sql().toStdString();
        }
    });
    // Every kind of the organ's reports by paragraph, classification and unit reads its plan before
    // summed first.
    for (int kind : {rkDochodyPar, rkWydatkiPar, rkWydatkiKlas, rkWydatkiJedKlas, rkJednostki, rkDWJedKlas})
        EXPECT_GT(summedByKind[kind], 0) << kind;
    EXPECT_EQ(declined, 0);
}

TEST_F(BudzetODrukDb, GroupStatementsSummedFirstGiveTheRowsOfEveryPositionJoinedToItsGroups)
{
    sweepFixture();
    db::Connection& c = dm->DB;
    std::map<int, int> summedByKind;
    int declined = 0, rows = 0;
    const std::set<int> classification = {rkDochodyKlas, rkWydatkiKlas, rkDochodyJedKlas, rkWydatkiJedKlas};
    forEverySweepPrint([&](int kind, TBudzetODruk& d) {
        // Other kinds are still built by the sweep, which costs time but keeps its list of prints
        // the same for both tests.
        if (!classification.count(kind)) return;
        for (TReportQuery* q : {&d.qryBOx1, &d.qryBOxGrP, &d.qryBOxGrP0, &d.qryBOxGrPSum, &d.qryBOxGrPSumU}) {
            if (!q->ds.Active()) continue;
            const QString plain = q->sql.Text();
            if (q->ds.Sql() == plain) {
                ++declined;
                // Reported at once with its text, so the trace names the very print. Here each
                // active statement has to be summed first, without the exception for statements
                // that join no task.
                ADD_FAILURE() << "not summed first: " << q->ds.Name.toStdString() << "\n" << plain.toStdString();
                continue;
            }
            ++summedByKind[kind];
            const QStringList summed = sortedRows(c, {q->ds.Sql(), q->ds.Params()}, true);
            // The first entry is the line of columns and not a row, hence the 1 taken off.
            rows += int(summed.size()) - 1;
            EXPECT_EQ(summed, sortedRows(c, {plain, q->ds.Params()}, true)) << q->ds.Name.toStdString() << "\n" << q->ds.Sql().toStdString();
        }
    });
    // The classification kinds, of revenue and spending, totals and by unit, read their groups
    // summed first.
    for (int kind : classification) EXPECT_GT(summedByKind[kind], 0) << kind;
    EXPECT_EQ(declined, 0);
    // Equal results could all be empty, so at least one statement has to have returned a row.
    EXPECT_GT(rows, 0);
}
