// The unit budget print window's logic on the print seed: finding the version, the header rows,
// the shipped report list and templates, and prints to PDF read back as text.
#include "unit_budget/print/PrintFixture.h"
#include "support/TestDatabase.h"

#include "unit_budget/print/BudzetJdrukLogic.h"

#include "platform/report/Report.h"
#include "platform/ui/DialogService.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>
#include <set>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarvo::test {
namespace {

using unit_budget::TBudzetJdrukEnv;
using unit_budget::TBudzetJdrukLogic;

// Runs the pdftotext command-line tool on the file. With "-layout" a label and its amount stay on
// the same text line, which the searches for totals rely on, and the closing "-" sends the text to
// standard output instead of a file. If the tool does not start, the result is an empty string and
// a search for a total finds nothing.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // The output is complete only once the process has ended, so the call blocks, for 30 seconds
    // at the most.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class PrintWindowDb : public PrintDbFixture {
protected:
    TBudzetJdrukEnv env(int uchwala) { return printEnv(uchwala); }
    ui::ScriptedDialogService dialogs;
    // Holds the address of the member above, so the order of the two matters: members are built in
    // the order declared and destroyed in reverse, and the dialog service thus outlives the scope
    // that points to it.
    ui::ScopedDialogService scoped{&dialogs};
};

// Version 0 leaves the choice to Open(), which writes the version it found to IdSpraw. The
// resolution is the correction, so the adopted budget before it has to come out, without a dialog.
TEST_F(PrintWindowDb, VersionZeroTakesTheLatestAdoptedVersionBeforeTheResolution)
{
    TBudzetJdrukLogic w(env(plan.correction), 0, plan.unitPlan);
    ASSERT_TRUE(w.Open());
    EXPECT_EQ(w.IdSpraw, budgetAdopted);
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(PrintWindowDb, VersionZeroTakesTheHighestOrderOfTheLatestDate)
{
    // Adds a second adopted resolution dated like the budget, so the date alone no longer decides
    // which version is the latest.
    db::Connection& c = seed();
    ResolutionSpec r;
    r.rokb = QStringLiteral("2011");
    r.status = 9;
    r.typspr = QStringLiteral("KP");
    r.podtyp = 2;
    r.dataU = QDate(2011, 1, 20);  // the budget's day, later in the day's order
    // Breaks the tie on 20.01.2011: among resolutions of that day the one with the higher order
    // has to win.
    r.kolejU = 2;
    r.nr = QStringLiteral("III/2/2011");
    const int sameDay = AddResolution(c, r);
    PlanVersionSpec v;
    v.idJb = plan.unitPlan;
    v.rok = QStringLiteral("2011");
    v.status = 9;
    v.idUchwaly = sameDay;
    const int sameDayVersion = AddPlanVersion(c, v);
    // Committed before the logic opens, because another connection would not see the rows until
    // then.
    c.commit();
    TBudzetJdrukLogic w(env(plan.correction), 0, plan.unitPlan);
    ASSERT_TRUE(w.Open());
    EXPECT_EQ(w.IdSpraw, sameDayVersion);
    // Says outright that the budget's version, which wins in the test above, lost to the later one
    // of the same day.
    EXPECT_NE(w.IdSpraw, budgetAdopted);
}

TEST_F(PrintWindowDb, NothingToPrintWarnsAndDoesNotOpen)
{
    const TBudzetJdrukEnv e = env(plan.correction);
    // Two ways to have nothing to print: no unit at all (0) and a unit of the seed without a plan
    // to print. The dialogs are cleared in each pass, so the count of one below belongs to that
    // unit alone.
    for (int unit : {0, plan.unitEmpty}) {
        dialogs.clear();
        TBudzetJdrukLogic w(e, 0, unit);
        EXPECT_FALSE(w.Open());
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].kind, ui::DialogKind::Warning);
        EXPECT_EQ(dialogs.shown()[0].text, " Nie ma nic do drukowania !!! ");
    }
}

TEST_F(PrintWindowDb, OpeningFillsHeaderReportListAndKind)
{
    TBudzetJdrukLogic w(env(plan.budget), budgetAdopted, plan.unitPlan);
    ASSERT_TRUE(w.Open());
    // The header rows are in memNag as soon as Open() returns; no kind has to be chosen and
    // nothing has to be printed first.
    EXPECT_EQ(w.memNag.RecordCount(), 14);
    const QString nag0 = w.memNag.FieldByName("Nag0").AsString();
    // Only the two ends of the text are compared. The annex number is still a "_" to be filled in,
    // and the resolution's number in between is left unchecked.
    EXPECT_TRUE(nag0.startsWith("Załącznik nr _ \ndo uchwały nr ")) << nag0.toStdString();
    EXPECT_TRUE(nag0.endsWith("\nz dnia 20.01.2011")) << nag0.toStdString();
    EXPECT_EQ(w.ReportList.footVariants.size(), 2);
    // Each of the eight kinds, 0 to 7, needs at least one report in the list.
    for (int kind = 0; kind < 8; ++kind) EXPECT_FALSE(w.ReportList.Kind(kind).empty()) << kind;
    // A project: "Wszystkie " and disabled.
    EXPECT_EQ(w.view.pokazPozycje, 1);
    EXPECT_FALSE(w.view.pokazPozycjeEnabled);
    EXPECT_EQ(w.Variables().value("TylkoZmiany"), QVariant(true));
    w.ChooseKind(1);
    // The flow is checked on both sides, in the window's logic and in its module, because the
    // module's queries have to read the flow that the window shows.
    EXPECT_EQ(w.Przeplyw, "W");
    EXPECT_EQ(w.Module().Przeplyw(), "W");
}

TEST_F(PrintWindowDb, KindsToPdfTotalsEqualTheSums)
{
    // The same eight kinds are printed for the budget and for the correction, in two groups. Kinds
    // 2, 4, 5 and 6 are only compared with their golden text; kinds 0, 1, 3 and 7 also have their
    // totals recomputed from the rows the print read.
    for (int uchwala : {plan.budget, plan.correction}) {
        const int version = uchwala == plan.budget ? budgetAdopted : plan.correctionV1;
        TBudzetJdrukLogic w(env(uchwala), version, plan.unitPlan);
        ASSERT_TRUE(w.Open());
        for (int kind : {2, 4, 5, 6}) {
            // The task and flow kinds render their templates from the datasets they bind.
            SCOPED_TRACE(QStringLiteral("%1 kind %2").arg(w.sql.typSpr).arg(kind).toStdString());
            w.ChooseKind(kind);
            report::Report r;
            ASSERT_TRUE(w.Print(r));
            // The resolution's type and the kind are both in the name, so no print of this test
            // overwrites another. The type is trimmed to keep padding out of the file name, here
            // and in the golden's name.
            const QString pdf = buildDir() + QStringLiteral("/unit_print_%1_%2.pdf").arg(w.sql.typSpr.trimmed()).arg(kind);
            r.ExportPdf(pdf);
            EXPECT_GE(r.PageCount(), 1);
            CompareGolden(QStringLiteral("unit_print_%1_%2").arg(w.sql.typSpr.trimmed()).arg(kind), pdfText(pdf));
        }
        for (int kind : {0, 1, 3, 7}) {
            SCOPED_TRACE(QStringLiteral("%1 kind %2").arg(w.sql.typSpr).arg(kind).toStdString());
            w.ChooseKind(kind);
            w.controls.pages = {true, 2, 0, 2};
            report::Report r;
            ASSERT_TRUE(w.Print(r));
            const QString pdf = buildDir() + QStringLiteral("/unit_print_%1_%2.pdf").arg(w.sql.typSpr.trimmed()).arg(kind);
            r.ExportPdf(pdf);
            const QString text = pdfText(pdf);
            CompareGolden(QStringLiteral("unit_print_%1_%2").arg(w.sql.typSpr.trimmed()).arg(kind), text);
            // Totals of the rows the print read, by flow and section, stand in the text.
            data::DataSet& bo = w.Module().qryBO;
            QMap<QString, double> sums, flows;
            double total = 0;
            // Walks the rows the print has just read. The PDF is already written by now, so moving
            // the cursor cannot change it.
            for (bo.First(); !bo.Eof(); bo.Next()) {
                const double v = bo.FieldByName("WARTOSC").AsFloat();
                // The flow's total stands beside the flow's name.
                static const QMap<QString, QString> flowNames = {
                    {"D", "Dochody"}, {"W", "Wydatki"}, {"S", "Stan środków"}, {"P", "Przychody"}, {"R", "Rozchody"}};
                // The map holds two sorts of key. A "W" row of section 600 with 1000 adds 1000 to
                // "Wydatki" and 1000 to "W|Dział 600". The flow in front keeps the same section of
                // two flows apart.
                sums[flowNames.value(bo.FieldByName("PRZEPLYW").AsString())] += v;
                sums[bo.FieldByName("PRZEPLYW").AsString() + "|Dział " + bo.FieldByName("DZIAL").AsString()] += v;
                flows[flowNames.value(bo.FieldByName("PRZEPLYW").AsString())] += v;
                total += v;
            }
            for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
                // Takes the key's part after the last '|', so "W|Dział 600" is searched as "Dział
                // 600" while "Wydatki" stays whole. Only white space may stand between the label
                // and the amount, and the line must end after it, so a total of 1 500 is not found
                // in 1 500 000.
                const QRegularExpression line(QRegularExpression::escape(it.key().section('|', -1)) + QStringLiteral("\\s+") +
                                              QRegularExpression::escape(WholeUnits(it.value())) + QStringLiteral("\\n"));
                EXPECT_TRUE(text.contains(line)) << it.key().toStdString() << " " << text.toStdString();
            }
            // One flow closes with "Razem"; several each with their own total, never added together.
            if (flows.size() <= 1) {
                EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Razem\\s+") + QRegularExpression::escape(WholeUnits(total)))))
                    << text.toStdString();
            } else {
                // Looks for "Razem" with a capital at the start of a line only, so the lines that
                // close each flow, such as "Wydatki razem", do not count as a common total.
                EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("(^|\\n)\\s*Razem\\s")))) << text.toStdString();
                for (auto it = flows.cbegin(); it != flows.cend(); ++it)
                    EXPECT_TRUE(text.contains(QRegularExpression(QRegularExpression::escape(it.key()) + QStringLiteral(" razem\\s+") +
                                                                 QRegularExpression::escape(WholeUnits(it.value())))))
                        << it.key().toStdString() << " " << text.toStdString();
            }
            // The first page's number has to stand at the end of a line as "1 / n", whatever the
            // number of pages.
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\s1\\s*/\\s*\\d+\\n")))) << text.toStdString();
        }
    }
}

// "Wszystkie " under a second change: every position prints once, on one line, with the sum of
// its rows of the earlier adopted versions and of the change (its plan after the change), and the
// lines of a chapter add up to the chapter's total. The figures by the database: the adopted
// versions of the resolutions before the change and the printed version, summed by position.
TEST_F(PrintWindowDb, AllPositionsOfASecondChangePrintEachPositionOnceWithItsPlanAfter)
{
    db::Connection& c = seed();
    // The first change has to be adopted, because only versions with status 9 count as earlier
    // ones. Left as it was, its 200 for road repairs would be missing from the sum.
    c.execute(QStringLiteral("UPDATE PB_BUDZET_J SET STATUS = 9 WHERE IDSPRAW = :V"), {{QStringLiteral("V"), plan.correctionV1}});
    const int second = AddResolution(c, {QStringLiteral("2011"), 1, QStringLiteral("KP"), 2, QDate(2011, 4, 20), 1, QStringLiteral("V/1/2011")});
    // This version is not adopted (status 1). It enters the sums only because it is the one
    // printed, which is why the query below picks it by its own id.
    const int secondV = AddPlanVersion(c, {.idJb = plan.unitPlan, .rok = QStringLiteral("2011"), .status = 1, .idUchwaly = second});
    AddPosition(c, position(secondV, "600", "60016", "430", plan.taskW, 300));
    // A reduction without a task: the amount of paragraph 421 after the change falls by 100.
    AddPosition(c, position(secondV, "801", "80101", "421", 0, -100));
    c.commit();

    // The positions by hand: each one's rows before the change and of the change, summed.
    std::multiset<std::pair<QString, QString>> expected;  // paragraph with its digit, amount
    // Totals by chapter, gathered from the same rows as the positions, so both checks at the end
    // rest on one query.
    QMap<QString, double> chapters;
    {
        auto other = desk();
        // Takes the printed version whatever its status, and the adopted versions of the other
        // 2011 resolutions that are earlier by date, or of the same date with a lower order. The
        // task is in the grouping though it is not selected: one paragraph under two tasks gives
        // two rows, just as it should print on two lines.
        db::Statement q(*other, QStringLiteral(
            "SELECT poz.ROZDZIAL, poz.PAR || poz.PAR4, SUM(poz.WARTOSC) FROM PB_BUDZET_J_POZ poz"
            " JOIN PB_BUDZET_J bj ON bj.IDSPRAW = poz.IDSPRAW JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY"
            " WHERE poz.PRZEPLYW = 'W' AND bj.ID_JB = :JB AND (bj.IDSPRAW = :V OR (bj.STATUS = 9 AND u.ROKB = '2011'"
            " AND u.ID_UCHWALY <> :U AND (u.DATA_U < :D OR (u.DATA_U = :D AND u.KOLEJ_U < 1))))"
            " GROUP BY poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA"));
        // The date bound here and the order 1 written in the query repeat those of the second
        // change above. If one is altered, the other has to follow.
        q.bindAll({{QStringLiteral("JB"), plan.unitPlan}, {QStringLiteral("V"), secondV}, {QStringLiteral("U"), second},
                   {QStringLiteral("D"), QDate(2011, 4, 20)}});
        q.execute();
        while (q.next()) {
            expected.insert({q.value(1).toString(), WholeUnits(q.value(2).toDouble())});
            chapters[q.value(0).toString()] += q.value(2).toDouble();
        }
        other->close();
    }
    // Road repairs: 1000 in the budget, 200 in the first change, 300 in this one.
    EXPECT_EQ(expected.count({QStringLiteral("4300"), QStringLiteral("1 500")}), 1u);

    TBudzetJdrukLogic w(env(second), secondV, plan.unitPlan);
    ASSERT_TRUE(w.Open());
    w.ChooseKind(1);
    w.controls.pokazPozycje = 1;  // "Wszystkie "
    report::Report r;
    ASSERT_TRUE(w.Print(r));
    const QString pdf = buildDir() + QStringLiteral("/unit_print_all_second_change.pdf");
    r.ExportPdf(pdf);
    const QString text = pdfText(pdf);
    // A multiset, because two positions may share both paragraph and amount, for example in
    // different chapters. A plain set would merge them and would also hide a position printed
    // twice.
    std::multiset<std::pair<QString, QString>> printed;
    // Picks the position lines: an indented four-digit paragraph, its name, then an amount in
    // groups of three digits that closes the line. The name is matched as short as possible, so "1
    // 500" is captured whole and not just its "500". Lines of chapters start with a word and do
    // not match.
    static const QRegularExpression line(QStringLiteral("^\\s+(\\d{4})\\s.*?\\s(-?\\d{1,3}(?: \\d{3})*)\\s*$"));
    for (const QString& l : text.split(QLatin1Char('\n')))
        if (const auto m = line.match(l); m.hasMatch()) printed.insert({m.captured(1), m.captured(2)});
    // Equality works both ways: a position left out, printed twice or split over two lines with
    // partial amounts fails here.
    EXPECT_EQ(printed, expected) << text.toStdString();
    for (auto it = chapters.cbegin(); it != chapters.cend(); ++it)
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Rozdział ") + it.key() + QStringLiteral("\\s+") +
                                                     QRegularExpression::escape(WholeUnits(it.value())) + QStringLiteral("\\n"))))
            << it.key().toStdString() << " " << text.toStdString();
}

TEST_F(PrintWindowDb, MissingTemplateNamesTheFileAndPrintsNothing)
{
    TBudzetJdrukEnv e = env(plan.budget);
    TBudzetJdrukLogic w(e, budgetAdopted, plan.unitPlan);
    ASSERT_TRUE(w.Open());
    w.ChooseKind(1);
    // Removed only after Open() and ChooseKind(), so the report is already on the list and Print()
    // is the first to miss its template.
    QFile::remove(e.frmPath + "BJ_Klas.fr3");
    report::Report r;
    EXPECT_FALSE(w.Print(r));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, ui::DialogKind::Error);
    EXPECT_TRUE(dialogs.shown()[0].text.contains("BJ_Klas.fr3"));
    // Besides returning false, Print() must leave the caller's report without content.
    EXPECT_TRUE(r.IsEmpty());
}

TEST_F(PrintWindowDb, DesignerOnlyInServiceModeWithTheOperatorsRight)
{
    // All four combinations of service mode and right; only the two together open the designer.
    struct Case {
        bool service, right, opens;
    } cases[] = {{false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    for (const auto& c : cases) {
        TBudzetJdrukEnv e = env(plan.budget);
        e.serviceMode = c.service;
        e.operatorsRight = c.right;
        TBudzetJdrukLogic w(e, budgetAdopted, plan.unitPlan);
        ASSERT_TRUE(w.Open());
        // The request for the designer: four double-clicks on the picture, made before the print.
        // They are made in every case, so only the mode and the right decide.
        for (int i = 0; i < 4; ++i) w.PictureDoubleClicked();
        report::Report r;
        bool designer = false;
        ASSERT_TRUE(w.Print(r, &designer));
        EXPECT_EQ(designer, c.opens);
        // The second print shows that a request counts once: without new double-clicks the
        // designer stays closed, even where it has just opened. The print itself succeeds in all
        // the cases.
        ASSERT_TRUE(w.Print(r, &designer));
        EXPECT_FALSE(designer);
        // The additional level depends on service mode alone; the operator's right plays no part
        // in it.
        EXPECT_EQ(w.LevelItems().size(), c.service ? 10 : 9);
    }
}

// The values of one column of the positions the last print read.
QStringList printed(TBudzetJdrukLogic& w, const char* field)
{
    QStringList out;
    data::DataSet& bo = w.Module().qryBO;
    // Trimmed, so that a code padded with spaces still equals a literal such as "421".
    for (int i = 0; i < bo.RecordCount(); ++i) out << bo.ValueAt(i, bo.FieldByName(field).Index()).toString().trimmed();
    return out;
}

// Searches from the first row and compares trimmed codes. On success the cursor stays on the row
// found, and the tests read its ID_GRPAR right after the call; on failure it stands past the last
// row.
bool locateCode(data::DataSet& ds, const char* field, const QString& code)
{
    for (ds.First(); !ds.Eof(); ds.Next())
        if (ds.FieldByName(field).AsString().trimmed() == code) return true;
    return false;
}

TEST_F(PrintWindowDb, ParagraphGroupGridListsTheKindsFlowsAndMarksSteerThePrint)
{
    db::Connection& c = seed();
    // A group with paragraph 430 alone, so that choosing it visibly drops 421 from the print.
    const int w03 = AddParagraphGroup(c, {QStringLiteral("W03")});
    AddGroupParagraph(c, w03, QStringLiteral("430"));
    c.commit();
    TBudzetJdrukLogic w(env(plan.correction), plan.correctionV1, plan.unitPlan);
    ASSERT_TRUE(w.Open());
    data::DataSet& groups = w.ParGroups();
    EXPECT_FALSE(locateCode(groups, "KOD_GRPAR", "W01")) << "income kind: expenditure groups are not listed";
    w.ChooseKind(1);
    // The reference taken before the change of kind is still used: ChooseKind() changes what the
    // same dataset lists.
    ASSERT_TRUE(locateCode(groups, "KOD_GRPAR", "W02"));
    const int w02 = groups.FieldByName("ID_GRPAR").AsInteger();
    ASSERT_TRUE(locateCode(groups, "KOD_GRPAR", "W01"));
    const int w01 = groups.FieldByName("ID_GRPAR").AsInteger();

    // All groups: a double-click marks nothing and the print is not restricted.
    EXPECT_FALSE(w.ToggleCurrentParGroup());
    EXPECT_TRUE(w.parGroupSelection.isEmpty());
    report::Report all;
    ASSERT_TRUE(w.Print(all));
    const QStringList allPars = printed(w, "PAR");
    // The base for the cases below: without a restriction both paragraphs are printed, so one
    // missing later is missing because of the groups chosen.
    ASSERT_TRUE(allPars.contains("421") && allPars.contains("430")) << allPars.join(' ').toStdString();

    struct Case {
        const char* what;
        QList<int> marks;      // groups double-clicked, in order (twice: unmarked again)
        QString list;          // GetListParam
        QStringList pars;      // paragraphs printed
    };
    // W01: 421 and 430; W02: 421 with the fourth digit 1, which no position has; W03: 430.
    const Case cases[] = {
        {"nothing marked: the group under the cursor", {}, QString::number(w03), {"430"}},
        {"one group marked", {w01}, QString::number(w01), {"421", "430"}},
        {"a group no position falls in", {w02}, QString::number(w02), {}},
        {"two marked, in the order of marking", {w02, w03}, QStringLiteral("%1, %2").arg(w02).arg(w03), {"430"}},
        {"marked and unmarked again", {w01, w03, w01}, QString::number(w03), {"430"}},
    };
    // From here on the groups restrict the print, and double-clicks are accepted.
    w.selectedParGroups = true;
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        w.ClearParGroups();
        for (int id : t.marks) {
            ASSERT_TRUE(groups.Locate("ID_GRPAR", id));
            EXPECT_TRUE(w.ToggleCurrentParGroup());
        }
        // The cursor stands on W03 in every case. Only with nothing marked may that matter: after
        // marking W01 alone the list must name W01 and not W03.
        ASSERT_TRUE(groups.Locate("ID_GRPAR", w03));
        EXPECT_EQ(w.ParGroupList(), t.list);
        for (int row = 0; row < groups.RecordCount(); ++row) {
            const int id = groups.ValueAt(row, groups.FieldByName("ID_GRPAR").Index()).toInt();
            // With nothing marked the list names the group under the cursor, yet no row may show
            // as marked. The list is split and whole numbers are compared, so that an id of 1 is
            // not found inside 12.
            EXPECT_EQ(w.ParGroupMarkedAt(row), !t.marks.isEmpty() && t.list.split(", ").contains(QString::number(id))) << id;
        }
        report::Report r;
        ASSERT_TRUE(w.Print(r));
        const QStringList pars = printed(w, "PAR");
        // The two loops together compare the paragraphs as sets: none too many and none missing,
        // however often each one is printed.
        for (const QString& par : pars) EXPECT_TRUE(t.pars.contains(par)) << par.toStdString();
        for (const QString& par : t.pars) EXPECT_TRUE(pars.contains(par)) << par.toStdString();
    }
    w.ClearParGroups();
    EXPECT_TRUE(w.parGroupSelection.isEmpty());

    // A kind without the tab prints every group whatever is marked.
    ASSERT_TRUE(groups.Locate("ID_GRPAR", w02));
    // W02 is marked on purpose: no position falls in it, so if the mark still counted for kind 2,
    // the restriction would show in sql.parGroups below.
    ASSERT_TRUE(w.ToggleCurrentParGroup());
    w.ChooseKind(2);
    report::Report flows;
    ASSERT_TRUE(w.Print(flows));
    EXPECT_TRUE(w.sql.parGroups.empty());
}

TEST_F(PrintWindowDb, ChosenTaskGroupRestrictsThePrintToItsTasks)
{
    TBudzetJdrukLogic w(env(plan.correction), plan.correctionV1, plan.unitPlan);
    ASSERT_TRUE(w.Open());
    w.ChooseKind(1);
    data::DataSet& taskGroups = w.TaskGroups();
    for (int row = 0; row < taskGroups.RecordCount(); ++row)
        EXPECT_EQ(taskGroups.ValueAt(row, taskGroups.FieldByName("TYP_GR").Index()).toInt(), 1);
    // Places the cursor on the group to print; the cases below only switch between all groups and
    // the chosen one.
    ASSERT_TRUE(taskGroups.Locate("ID_GRZ", plan.dict.group200));

    // The third case goes back to all groups, to show that the restriction does not outlast the
    // print it was chosen for.
    struct Case {
        int isGrupaZ;
        bool onlyGroup;
    } cases[] = {{0, false}, {1, true}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.isGrupaZ);
        w.controls.isGrupaZ = c.isGrupaZ;
        report::Report r;
        ASSERT_TRUE(w.Print(r));
        EXPECT_EQ(w.Variables().value("IsGrupaZ"), QVariant(c.isGrupaZ));
        const QStringList tasks = printed(w, "ID_ZADANIA");
        ASSERT_FALSE(tasks.isEmpty());
        EXPECT_TRUE(tasks.contains(QString::number(taskNew)));
        // The two counts are equal only when every printed position belongs to taskNew. Without
        // the restriction they must differ, so the seed has to keep positions of other tasks too.
        EXPECT_EQ(tasks.size() == tasks.count(QString::number(taskNew)), c.onlyGroup) << tasks.join(' ').toStdString();
    }
}

}  // namespace
}  // namespace tarvo::test
