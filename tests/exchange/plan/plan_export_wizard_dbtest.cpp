// The plan export wizard's logic on a real database: the plan list by subtype and scope, the
// pages skipped both ways, the files written per unit with their names and folders, the job list
// and the one run of the transfer program for the files written, a failing unit named while the
// others are written, a cancelled save dialog writing nothing.
#include "../PlanExportPlace.h"
#include "../ExchangeTestFiles.h"
#include "core/Profile.h"
#include "core/admin/ParamsPB.h"
#include "exchange/bestia/BestiaPlan.h"
#include "exchange/codec/ExchangeBytes.h"
#include "exchange/codec/KindSchema.h"
#include "exchange/codec/PlanFile.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/plan/PlanExportController.h"
#include "exchange/transfer/JobList.h"
#include "support/FileBytes.h"
#include "support/ScopedEnv.h"
#include "support/UnitPlanFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

// Stands in for the wizard's own waiting. The timeout of -1 means no limit, so the transfer
// program has ended by the time WriteExportFiles returns and its record can be read at once.
bool noWait(QProcess& p)
{
    p.waitForFinished(-1);
    return false;
}

}  // namespace

class PlanExportWizardDb : public test::UnitPlanDbFixture {
protected:
    // Each call runs start() again for the given resolution before it builds the controller, so
    // rows a test adds must be seeded first. Open() has already run when the controller is
    // returned; hooks set by the caller take effect only from then on.
    std::unique_ptr<TPlanExportController> wizard(test::ExportPlace& place, int resolution)
    {
        start(resolution);
        auto w = std::make_unique<TPlanExportController>(*dm, place.params, QStringLiteral("JAN"));
        w->Open();
        w->TransferWait = noWait;
        return w;
    }
    // A third version of unitPlan linked to the budget resolution's organ version.
    int linkThirdVersion()
    {
        db::Connection& c = seed();
        test::PlanVersionSpec v;
        v.idJb = plan.unitPlan;
        v.rok = QStringLiteral("2011");
        v.status = 1;
        v.wersja = 4;
        v.idUchwaly = plan.project;
        const int id = test::AddPlanVersion(c, v);
        // The link to the organ version is what brings this plan into an export of the budget
        // resolution; its own resolution is still the project one.
        test::LinkOrganVersion(c, plan.organVersion, id, plan.unitPlan, QStringLiteral("2011"));
        c.commit();
        return id;
    }
    // The unit's code ends up in folder and file names, so tests use this to give it characters
    // that need replacing. The tests here call it before they open a wizard.
    void renameUnit(int unit, const QString& code)
    {
        seed().execute(QStringLiteral("UPDATE PB_S_JB SET KOD_JB = :K WHERE ID_JB = :J"),
                       {{QStringLiteral("K"), code}, {QStringLiteral("J"), unit}});
        seed().commit();
    }
};

TEST_F(PlanExportWizardDb, ThePlanListFollowsTheSubtypeAndTheScopeAndLeavesArchivedOut)
{
    // The flag decides whether the transfer program is set up; here the files are only written.
    test::ExportPlace place(false);
    struct Case {
        const char* what;
        int resolution;
        bool allPlans;
        int headerUnit;
        std::vector<int> expected;
    };
    // A project resolution lists plans by their own resolution, while a budget resolution lists
    // those linked to its organ version. With all plans chosen, the header unit no longer narrows
    // the list and the plan of JB11 joins the two of JB10.
    const std::vector<Case> cases = {
        {"project, chosen plan of JB10: V1 and V2, archived V3 left out", plan.project, false, plan.unitPlan,
         {plan.projectV1, plan.projectV2}},
        {"project, all plans: both units", plan.project, true, plan.unitPlan, {plan.projectV1, plan.projectV2, plan.otherV1}},
        {"budget, chosen plan of JB11: its linked version", plan.budget, false, plan.unitOther, {plan.otherV1}},
        {"budget, all plans: every linked version", plan.budget, true, plan.unitPlan,
         {plan.projectV1, plan.projectV2, plan.otherV1}},
        {"correction, chosen plan of JB12: nothing", plan.correction, false, plan.unitEmpty, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = wizard(place, c.resolution);
        w->allPlans = c.allPlans;
        w->headerJb = c.headerUnit;
        // The list is built directly, without walking the pages, so the outcome depends only on
        // the three values set above.
        w->BuildPlanList();
        std::vector<int> got;
        for (const TPlanListRow& r : w->planList) {
            got.push_back(r.idspraw);
            // A freshly built list has nothing ticked; the user has to choose, and the page test
            // relies on that.
            EXPECT_FALSE(r.ticked);
            EXPECT_EQ(r.StatusStr(), PlanVersionStatusText(r.status));
        }
        std::vector<int> want = c.expected;
        // Both sides are sorted because only the contents of the list are tested, not its order.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

TEST_F(PlanExportWizardDb, PagesAreSkippedBothWaysAndAPageWithNothingChosenStays)
{
    test::ExportPlace place(false);
    {
        SCOPED_TRACE("budget resolution on the unit tab: the plan list page is skipped both ways");
        auto w = wizard(place, plan.budget);
        // The unit tab is the starting one. A budget resolution takes its versions from the
        // organ's links, so there is nothing to tick and the second step leads from the period
        // page straight to the summary.
        EXPECT_TRUE(w->Next());
        EXPECT_EQ(w->Page(), kPagePeriod);
        EXPECT_TRUE(w->Next());
        EXPECT_EQ(w->Page(), kPageSummary);
        EXPECT_TRUE(w->LastPage());
        w->Back();
        EXPECT_EQ(w->Page(), kPagePeriod);
    }
    {
        SCOPED_TRACE("project resolution: nothing ticked keeps page 2");
        auto w = wizard(place, plan.project);
        w->allPlans = true;
        w->Next();
        w->Next();
        EXPECT_EQ(w->Page(), kPagePlans);
        // A refused step must return false and also leave the page where it is; both are checked.
        EXPECT_FALSE(w->Next());
        EXPECT_EQ(w->Page(), kPagePlans);
        // One tick is enough to let the wizard go on.
        w->planList[0].ticked = true;
        EXPECT_TRUE(w->Next());
        EXPECT_EQ(w->Page(), kPageSummary);
        w->Back();
        EXPECT_EQ(w->Page(), kPagePlans);
    }
    {
        SCOPED_TRACE("organ tab: pages 3 and 4, no organ version keeps page 3");
        auto w = wizard(place, plan.budget);
        w->Next();
        // The tab is switched on the period page, before the step that depends on it: the next
        // page is then the organ's plans and not the summary.
        w->SetTab(TExportTab::Organ);
        w->Next();
        EXPECT_EQ(w->Page(), kPageOrganPlans);
        ASSERT_EQ(w->OrganVersions().size(), 1u);
        EXPECT_TRUE(w->Next());
        EXPECT_EQ(w->Page(), kPageBestia);
        EXPECT_TRUE(w->Next());
        EXPECT_EQ(w->Page(), kPageSummary);
        w->Back();
        EXPECT_EQ(w->Page(), kPageBestia);
        // This call starts the session again on the project resolution, for which no organ version
        // exists. The first wizard is not used after this.
        auto p = wizard(place, plan.project);
        p->Next();
        p->SetTab(TExportTab::Organ);
        p->Next();
        EXPECT_TRUE(p->OrganVersions().empty());
        EXPECT_FALSE(p->Next());
        EXPECT_EQ(p->Page(), kPageOrganPlans);
    }
}

TEST_F(PlanExportWizardDb, TheSummaryHasTheLinesOfItsVariant)
{
    test::ExportPlace place(false);
    auto b = wizard(place, plan.budget);
    b->Next();
    b->Next();
    const QStringList budget = b->SummaryLines();
    ASSERT_EQ(budget.size(), 4);
    EXPECT_EQ(budget[0], QStringLiteral("Do eksportu do pliku wybrano wersję planu budżetowego/zmiany budżetu:"));
    EXPECT_EQ(budget[2], QStringLiteral("Rok budż: 2011"));
    EXPECT_TRUE(budget[3].startsWith(QStringLiteral("Status dokumentów:")));

    auto p = wizard(place, plan.project);
    p->headerJb = plan.unitPlan;
    p->Next();
    p->Next();
    ASSERT_EQ(p->planList.size(), 2u);
    p->planList[1].ticked = true;
    // The tick and the current row are set separately. Both point to the second plan, so a summary
    // that always took the first row would show the wrong version id.
    p->planRow = 1;
    p->Next();
    const QStringList chosen = p->SummaryLines();
    ASSERT_EQ(chosen.size(), 9);
    EXPECT_TRUE(chosen[3].startsWith(QStringLiteral("JB: ")));
    EXPECT_EQ(chosen[4], QStringLiteral("ID wersji: ") + QString::number(p->planList[1].idspraw));
    EXPECT_EQ(chosen[7], QStringLiteral("Typ dokumentu: ") + p->Resolution().typText);
    // Guards the comparison above, which two empty texts would also satisfy. QString() compares
    // equal to any empty string.
    EXPECT_NE(p->Resolution().typText.trimmed(), QString());
    EXPECT_EQ(chosen[8], QStringLiteral("Status dokumentu: ") + p->planList[1].StatusStr());

    // The summary is asked for without walking the pages: with all plans chosen its last line is a
    // fixed text that needs no ticked row.
    auto a = wizard(place, plan.project);
    a->allPlans = true;
    EXPECT_EQ(a->SummaryLines().last(), QStringLiteral("Status dokumentów:uchwalony"));
}

TEST_F(PlanExportWizardDb, BudgetResolutionWritesOneFilePerUnitHoldingItsLinkedVersions)
{
    // The version is added before the wizard opens, so that JB10 has three linked versions in one
    // file and the test can tell one file per unit from one file per version.
    const int third = linkThirdVersion();
    test::ExportPlace place(false);
    auto w = wizard(place, plan.budget);
    w->allPlans = true;
    w->Next();
    w->Next();
    ASSERT_EQ(w->Page(), kPageSummary);
    const TExportOutcome out = w->WriteExportFiles();
    EXPECT_EQ(out.Message(), kExported) << out.Message().toStdString();
    // JB10 and JB11 have linked versions and get a file each; JB12 has none and gets no file.
    ASSERT_EQ(out.written.size(), 2);
    EXPECT_FALSE(out.transfer.ran);
    const QStringList files = place.filesUnder(place.exportDir());
    // The folder is searched as well, so a file written but not reported would be found.
    ASSERT_EQ(files.size(), 2);
    const test::FileContents jb10 = test::readPlanFile(out.written[0]);
    EXPECT_EQ(jb10.unitCode, QStringLiteral("JB10"));
    QList<int> want{plan.projectV1, plan.projectV2, third};
    // The ids are sorted to match the order in which readPlanFile returns them.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(jb10.versions, want);
    EXPECT_TRUE(out.written[0].contains(QStringLiteral("/Eksport/2011/Uchwała_nr_")));
    EXPECT_TRUE(QFileInfo(out.written[0]).dir().dirName() == QStringLiteral("JB10"));
}

TEST_F(PlanExportWizardDb, AmendingResolutionWritesAFilePerTickedRowEachWithTheUnitsVersions)
{
    test::ExportPlace place(false);
    // A slash in the code would split the path into two folders, so it has to become an underscore
    // both in the folder and in the file name: SP/12 gives SP_12.
    renameUnit(plan.unitPlan, QStringLiteral("SP/12"));
    auto w = wizard(place, plan.project);
    w->allPlans = true;
    w->Next();
    w->Next();
    // Ticks the two listed plans of this unit and leaves the plan of the other unit unticked.
    for (TPlanListRow& r : w->planList) r.ticked = r.idJb == plan.unitPlan;
    ASSERT_TRUE(w->Next());
    const TExportOutcome out = w->WriteExportFiles();
    EXPECT_EQ(out.Message(), kExported) << out.Message().toStdString();
    // The files follow the ticked rows, so one unit gets two files, and each holds both of its
    // versions and not only the ticked one.
    ASSERT_EQ(out.written.size(), 2);
    for (const QString& f : out.written) {
        SCOPED_TRACE(f.toStdString());
        EXPECT_EQ(QFileInfo(f).dir().dirName(), QStringLiteral("SP_12"));
        EXPECT_TRUE(QFileInfo(f).fileName().startsWith(QStringLiteral("SP_12_")));
        const test::FileContents c = test::readPlanFile(f);
        QList<int> want{plan.projectV1, plan.projectV2};
        std::sort(want.begin(), want.end());
        EXPECT_EQ(c.versions, want);
    }
    // Both files belong to the same unit and sit in the same folder, so without distinct names the
    // second would overwrite the first.
    EXPECT_NE(out.written[0], out.written[1]);
}

TEST_F(PlanExportWizardDb, ChosenPlanWithTransferListsExactlyTheWrittenFileAndRunsOnce)
{
    test::ExportPlace place(true);
    test::ScopedEnv rec("FAKE_TRANSFER_RECORD", place.record);
    auto w = wizard(place, plan.project);
    // Checked first, because with transfer off the checks on the folder layout and the job list
    // would fail for an unrelated reason.
    ASSERT_TRUE(w->TransferOn());
    w->headerJb = plan.unitPlan;
    w->Next();
    w->Next();
    w->planList[0].ticked = true;
    w->Next();
    const TExportOutcome out = w->WriteExportFiles();
    // The transfer program reports its own run: no "Wyeksportowano!" for a chosen plan.
    EXPECT_TRUE(out.Ok());
    EXPECT_TRUE(out.Message().isEmpty()) << out.Message().toStdString();
    ASSERT_EQ(out.written.size(), 1);
    const QString file = out.written[0];
    EXPECT_TRUE(QFileInfo(file).fileName().contains(QStringLiteral("Uchwala_nr_"))) << file.toStdString();
    // With transfer on, the path runs unit, year, then document kind. This differs from the layout
    // of the budget test with transfer off, where the unit's folder comes last.
    EXPECT_TRUE(file.contains(QStringLiteral("/JB10/2011/Uchwala/Uchwala_nr_"))) << file.toStdString();
    EXPECT_EQ(test::readPlanFile(file).versions, QList<int>{plan.projectV1});
    ASSERT_TRUE(out.transfer.ran);
    EXPECT_TRUE(out.transfer.ok) << out.transfer.message.toStdString();
    const QStringList rec2 = place.recorded();
    // Fatal, since the next line reads the first entry of the record.
    ASSERT_GE(rec2.size(), 4);
    EXPECT_EQ(rec2[0], QStringLiteral("1"));
    const QStringList jobs = ReadJobListLines(place.main + kJobListName);
    ASSERT_EQ(jobs.size(), 1);
    const std::optional<TJobLine> job = ParseJobLine(jobs[0]);
    ASSERT_TRUE(job);
    // The job line is parsed back and not compared as text, so the check rests on the file it
    // names and not on the layout of the line.
    EXPECT_EQ(job->local, file);
}

TEST_F(PlanExportWizardDb, AFailingUnitIsNamedTheOthersWrittenAndOnlyTheyTravel)
{
    for (bool transfer : {false, true}) {
        SCOPED_TRACE(transfer ? "transfer on" : "transfer off");
        // A new place for each round, so files from the round without transfer cannot be counted
        // in the second.
        test::ExportPlace place(transfer);
        test::ScopedEnv rec("FAKE_TRANSFER_RECORD", place.record);
        auto w = wizard(place, plan.budget);
        w->allPlans = true;
        w->Next();
        w->Next();
        // The hook runs before a unit is exported, so throwing here imitates a failure of that
        // unit alone. The exception's text must reach the message after the unit's code.
        w->BeforeUnit = [](const TExportUnit& u) {
            if (u.kodJb == QLatin1String("JB10")) throw std::runtime_error("dysk pełny");
        };
        const TExportOutcome out = w->WriteExportFiles();
        ASSERT_EQ(out.written.size(), 1);
        EXPECT_EQ(test::readPlanFile(out.written[0]).unitCode, QStringLiteral("JB11"));
        EXPECT_EQ(out.Message(), kExportFailed + QStringLiteral("\nJB10: dysk pełny"));
        // The folder holds just the file of JB11, so the failed unit leaves nothing behind, not
        // even an empty file.
        EXPECT_EQ(place.filesUnder(place.exportDir()), QStringList{out.written[0]});
        if (transfer) {
            ASSERT_TRUE(out.transfer.ran);
            const QStringList jobs = ReadJobListLines(place.main + kJobListName);
            ASSERT_EQ(jobs.size(), 1);
            // The job list is built from the files really written; listing JB10 would send the
            // transfer program after a file that does not exist.
            EXPECT_EQ(ParseJobLine(jobs[0])->local, out.written[0]);
        } else {
            EXPECT_FALSE(out.transfer.ran);
        }
    }
    {
        SCOPED_TRACE("every unit fails: the transfer program does not run");
        test::ExportPlace place(true);
        test::ScopedEnv rec("FAKE_TRANSFER_RECORD", place.record);
        auto w = wizard(place, plan.budget);
        w->allPlans = true;
        w->Next();
        w->Next();
        // Now both units fail. With nothing written there is nothing to send, and the missing
        // record file proves that the program was not started.
        w->BeforeUnit = [](const TExportUnit&) { throw std::runtime_error("dysk pełny"); };
        const TExportOutcome out = w->WriteExportFiles();
        EXPECT_TRUE(out.written.isEmpty());
        EXPECT_FALSE(out.transfer.ran);
        EXPECT_FALSE(QFile::exists(place.record));
        EXPECT_EQ(out.failures.size(), 2);
    }
    {
        SCOPED_TRACE("a failing transfer program is reported");
        test::ExportPlace place(true);
        test::ScopedEnv rec("FAKE_TRANSFER_RECORD", place.record);
        test::ScopedEnv code("FAKE_TRANSFER_EXIT", QStringLiteral("3"));
        auto w = wizard(place, plan.budget);
        w->allPlans = true;
        w->Next();
        w->Next();
        const TExportOutcome out = w->WriteExportFiles();
        EXPECT_EQ(out.written.size(), 2);
        EXPECT_TRUE(out.transfer.ran);
        EXPECT_FALSE(out.transfer.ok);
        EXPECT_FALSE(out.transfer.message.isEmpty());
    }
}

TEST_F(PlanExportWizardDb, ACancelledSaveDialogWritesNothingAndKeepsTheWindow)
{
    test::ExportPlace place(false);
    auto w = wizard(place, plan.project);
    w->headerJb = plan.unitPlan;
    w->Next();
    w->Next();
    w->planList[0].ticked = true;
    w->Next();
    TSaveRequest asked;
    // An empty path is the dialog's answer for a cancelled choice. The request is kept so that its
    // title, folder and proposed name can be checked afterwards.
    w->ChooseSaveFile = [&](const TSaveRequest& r) {
        asked = r;
        return QString();
    };
    const TExportOutcome out = w->WriteExportFiles();
    EXPECT_TRUE(out.cancelled);
    EXPECT_TRUE(out.keepOpen);
    EXPECT_TRUE(out.Message().isEmpty());
    // The whole temporary folder is searched, not only the export folder, so a file written
    // elsewhere in it would be noticed too.
    EXPECT_TRUE(place.filesUnder(place.dir.path()).isEmpty());
    EXPECT_EQ(asked.title, kPlanSaveTitle);
    EXPECT_EQ(asked.folder, place.exportDir());
    EXPECT_TRUE(asked.name.startsWith(QStringLiteral("JB10_Plan")));

    const QString chosen = place.dir.filePath(QStringLiteral("wybrany.xml"));
    // The same wizard is used again after the cancel: the choices made on the pages must still
    // stand, and a second attempt writes the ticked plan to the path given.
    w->ChooseSaveFile = [&](const TSaveRequest&) { return chosen; };
    const TExportOutcome saved = w->WriteExportFiles();
    EXPECT_EQ(saved.written, QStringList{chosen});
    EXPECT_EQ(test::readPlanFile(chosen).versions, QList<int>{plan.projectV1});
}

TEST_F(PlanExportWizardDb, OrganTabWritesBestiaDocumentsByTheUnitsChoice)
{
    renameUnit(plan.unitPlan, QStringLiteral("SP 12"));
    // Transfer is set up here on purpose, so that a missing record shows that the organ tab does
    // not run it, and not merely that it was switched off.
    test::ExportPlace place(true);
    test::ScopedEnv rec("FAKE_TRANSFER_RECORD", place.record);
    // Walks from the first page over the organ's plans to the Bestia page, fills that page in and
    // goes on to the summary. The year 2009 and the number XV/12 differ from those of the
    // resolution, so the file names show which of the two are used.
    auto open = [&] {
        auto w = wizard(place, plan.budget);
        w->Next();
        w->SetTab(TExportTab::Organ);
        w->Next();
        w->Next();
        w->bestiaPage.kategoria = 2;
        w->bestiaPage.rok = QStringLiteral("2009");
        w->bestiaPage.numer = QStringLiteral("XV/12");
        w->Next();
        return w;
    };
    const QString bestia = place.dir.filePath(QStringLiteral("Bestia"));
    {
        SCOPED_TRACE("chosen units: one document per unit, named by the unit, no transfer run");
        auto w = open();
        w->SetOrganUnits(TOrganUnits::ChosenUnits);
        // The unit is chosen by its code as stored, with the space. Only the file name turns it
        // into SP_12, and the slash of XV/12 is replaced in the same way.
        w->ToggleChosen(QStringLiteral("SP 12"));
        const TExportOutcome out = w->WriteExportFiles();
        EXPECT_TRUE(out.Ok());
        EXPECT_TRUE(out.Message().isEmpty()) << out.Message().toStdString();  // "Wybrany plan": nothing told
        ASSERT_EQ(out.written.size(), 1);
        EXPECT_EQ(out.written[0], bestia + QStringLiteral("/SP_12_UchwalaBudzetowa_2009_nr_XV_12.xml"));
        EXPECT_FALSE(out.transfer.ran);
        EXPECT_FALSE(QFile::exists(place.record));
        // The document is still entered in the job list, although no run of the transfer program
        // follows.
        EXPECT_EQ(ReadJobListLines(place.main + kJobListName), QStringList{out.written[0]});
        const QByteArray doc = test::readFileBytes(out.written[0]);
        EXPECT_TRUE(doc.contains("<Typ>JB</Typ>"));
        // projectV1's W 600 60016 4300 1200.50 and projectV2's positions of unitPlan.
        EXPECT_TRUE(doc.contains("<Rozdzial>60016</Rozdzial>"));
        EXPECT_FALSE(doc.contains("<ID>"));
    }
    {
        SCOPED_TRACE("chosen types travel bound: a quote in a type is only a value");
        auto w = open();
        w->SetOrganUnits(TOrganUnits::ChosenTypes);
        // Pasted into the statement, this text would close the list and add a condition that is
        // true for every row, and the document would fill with positions. As a bound value it is
        // just a type that no unit has, so no position may appear.
        w->ToggleChosen(QStringLiteral("x') or ('1'='1"));
        QString asked;
        w->ChooseSaveFile = [&](const TSaveRequest& r) {
            asked = r.title + QLatin1Char('|') + r.name;
            return place.dir.filePath(QStringLiteral("typy.xml"));
        };
        const TExportOutcome out = w->WriteExportFiles();
        EXPECT_TRUE(out.Ok());
        EXPECT_TRUE(out.Message().isEmpty()) << out.Message().toStdString();  // "Wybrany plan": nothing told
        ASSERT_EQ(out.written.size(), 1);
        // The proposed name has no unit in front, because one document covers all units of the
        // chosen types.
        EXPECT_EQ(asked, kBestiaSaveTitle + QStringLiteral("|UchwalaBudzetowa_2009_nr_XV_12"));
        const QByteArray doc = test::readFileBytes(out.written[0]);
        EXPECT_FALSE(doc.contains("<Pozycja>"));
    }
    {
        SCOPED_TRACE("all units through the save dialog; cancelled writes nothing");
        auto w = open();
        w->ChooseSaveFile = [](const TSaveRequest&) { return QString(); };
        const TExportOutcome out = w->WriteExportFiles();
        EXPECT_TRUE(out.cancelled);
        // Here a cancelled dialog does not ask to keep the window open, unlike on the unit tab,
        // where keepOpen is true.
        EXPECT_FALSE(out.keepOpen);
        EXPECT_TRUE(out.written.isEmpty());
        const QString all = place.dir.filePath(QStringLiteral("all.xml"));
        w->ChooseSaveFile = [&](const TSaveRequest&) { return all; };
        const TExportOutcome saved = w->WriteExportFiles();
        EXPECT_EQ(saved.written, QStringList{all});
        const QByteArray doc = test::readFileBytes(all);
        // Every linked version's own expenditure on 600 60016 430 summed into one element.
        const double sum = committed(QStringLiteral("SELECT SUM(p.WARTOSC) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_O_J oj ON oj.ID_BUD_J = p.IDSPRAW "
                                                    "WHERE oj.IDSPRAW = :O AND p.PRZEPLYW = 'W' AND p.DZIAL = '600' AND p.ROZDZIAL = '60016' "
                                                    "AND p.PAR = '430' AND COALESCE(p.ID_ZRFIN, 0) = 0"),
                                     {{QStringLiteral("O"), plan.organVersion}})
                               .toDouble();
        // The position of projectV1 alone is 1200.50, so a larger sum proves that other linked
        // versions contribute. Without this, a document that left them out could still pass.
        EXPECT_GT(sum, 1200.5);
        // The document writes amounts with two decimals and a point, so the number is formatted
        // the same way before the search.
        const QByteArray want = "<Wartosc>" + QByteArray::number(sum, 'f', 2) + "</Wartosc>";
        EXPECT_TRUE(doc.contains(want)) << doc.toStdString();
    }
}

TEST_F(PlanExportWizardDb, BestiaTasksCarryTheNameAndCodeOfTheVersionValidOnTheResolutionsDay)
{
    // taskW: "Remonty" to 2010-12-31, "Remonty dróg" from 2011-01-01; the second version gets a
    // code of its own so that the code read is seen to come from that version too.
    seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET KOD_Z = 'Z01D' WHERE ID_ZADANIA = :T AND ID_ZHIST = 2"),
                   {{QStringLiteral("T"), plan.taskW}});
    seed().commit();
    struct Case {
        const char* what;
        bool withTasks;
        QString name, code;
    };
    // The date is the same in both rows; only the switch for carrying tasks differs. With it off,
    // name and code must stay empty instead of falling back to some version of the task.
    const Case cases[] = {
        {"tasks carried: the version valid on 2011-01-20", true, QStringLiteral("Remonty dróg"), QStringLiteral("Z01D")},
        {"tasks not carried: neither is read", false, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBestiaSelection sel;
        sel.organVersion = plan.organVersion;
        sel.dataU = QDate(2011, 1, 20);
        sel.ekspZadBestia = c.withTasks;
        // The positions are prepared directly, without wizard or file, since the name and code are
        // checked in the rows themselves.
        const std::vector<TBestiaPosition> positions = PrepareBestiaPositions(seed(), sel);
        seed().commit();
        int seen = 0;
        for (const TBestiaPosition& p : positions) {
            if (p.idZadania != plan.taskW) continue;
            ++seen;
            // The task counts as found in both cases, so leaving out its name must not be taken
            // for a missing task.
            EXPECT_TRUE(p.taskFound);
            EXPECT_EQ(p.taskName, c.name);
            EXPECT_EQ(p.taskCode, c.code);
        }
        // The loop skips positions of other tasks and would pass without checking anything if none
        // named taskW.
        EXPECT_GT(seen, 0);
    }
}

TEST_F(PlanExportWizardDb, EveryPacketOfAWrittenFileCarriesTheExportsMoment)
{
    test::ExportPlace place(false);
    auto w = wizard(place, plan.project);
    const QDateTime moment(QDate(2011, 3, 1), QTime(10, 0, 5, 123));
    // The clock is replaced after the window has opened, so it governs the writing only. The 123
    // milliseconds show that the stamps keep that precision.
    w->Clock = [&] { return moment; };
    w->headerJb = plan.unitPlan;
    w->Next();
    w->Next();
    w->planList[0].ticked = true;
    w->Next();
    const QString chosen = place.dir.filePath(QStringLiteral("wybrany.xml"));
    w->ChooseSaveFile = [&](const TSaveRequest&) { return chosen; };
    ASSERT_EQ(w->WriteExportFiles().written, QStringList{chosen});
    const QStringList stamps = test::PacketStamps(test::readFileBytes(chosen));
    ASSERT_FALSE(stamps.isEmpty());
    // The expected list repeats the one moment as many times as there are packets, so a single
    // packet stamped from another clock fails the test.
    EXPECT_EQ(stamps, QStringList(stamps.size(), moment.toString(Qt::ISODateWithMs)));
}

// The plan header is dated when the window opened (DataWykonania); its packets carry the moment
// they were written, minutes later.
TEST_F(PlanExportWizardDb, ThePlanHeaderCarriesTheMomentTheWindowOpened)
{
    test::ExportPlace place(false);
    start(plan.project);
    // Built by hand and not through wizard(), because the clock must be in place before Open()
    // takes the opening time.
    TPlanExportController w(*dm, place.params, QStringLiteral("JAN"));
    QDateTime now(QDate(2011, 3, 1), QTime(9, 0, 0));
    w.Clock = [&] { return now; };
    w.TransferWait = noWait;
    w.Open();
    // A copy is needed: the clock's lambda holds now by reference, so moving now forward also
    // moves what the wizard sees.
    const QDateTime opened = now;
    now = now.addSecs(600);  // ten minutes on the pages
    w.headerJb = plan.unitPlan;
    w.Next();
    w.Next();
    w.planList[0].ticked = true;
    w.Next();
    const QString chosen = place.dir.filePath(QStringLiteral("plan.xml"));
    w.ChooseSaveFile = [&](const TSaveRequest&) { return chosen; };
    ASSERT_EQ(w.WriteExportFiles().written, QStringList{chosen});
    EXPECT_EQ(test::readPlanFile(chosen).dataWykonania, opened);
    const QStringList stamps = test::PacketStamps(test::readFileBytes(chosen));
    ASSERT_FALSE(stamps.isEmpty());
    // The header keeps 9:00:00 while each packet carries 9:10:00, so the two times are shown to
    // come from separate readings of the clock.
    EXPECT_EQ(stamps, QStringList(stamps.size(), now.toString(Qt::ISODateWithMs)));
}

// The Bestia document carries the resolution's text whole: a text stored without a terminator
// keeps its last letter, one stored with a closing line break loses that break alone.
TEST_F(PlanExportWizardDb, BestiaDocumentCarriesTheResolutionsTextWhole)
{
    test::ExportPlace place(true);
    const QVariantMap budget{{QStringLiteral("U"), plan.budget}};
    // Each case carries its own query for the expected text. The first takes the stored text as it
    // is, the second cuts the last two characters, which are the closing carriage return and line
    // feed.
    const struct {
        const char* what;
        QString stored;
        QString expectedSql;  // what the element must hold, read from the stored text
    } cases[] = {
        {"no terminator", QStringLiteral("Uchwała budżetowa Gminy na rok 2011"),
         QStringLiteral("SELECT CAST(TRESC_U AS VARCHAR(200)) FROM PB_UCHWALY WHERE ID_UCHWALY = :U")},
        {"a closing line break", QStringLiteral("Uchwała budżetowa Gminy na rok 2011\r\n"),
         QStringLiteral("SELECT CAST(SUBSTRING(TRESC_U FROM 1 FOR CHAR_LENGTH(TRESC_U) - 2) AS VARCHAR(200)) FROM PB_UCHWALY WHERE ID_UCHWALY = :U")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        seed().execute(QStringLiteral("UPDATE PB_UCHWALY SET TRESC_U = :T WHERE ID_UCHWALY = :U"),
                       {{QStringLiteral("T"), c.stored}, {QStringLiteral("U"), plan.budget}});
        seed().commit();
        // The expectation is read back from the database, so anything the storing does to the text
        // applies equally to both sides.
        const QString expected = committed(c.expectedSql, budget).toString();
        // Checks the query itself: in both cases the text must end with the last digit of the
        // year, or the comparison would be against a wrongly cut text.
        ASSERT_TRUE(expected.endsWith(QLatin1String("2011")));
        auto w = wizard(place, plan.budget);
        // Four steps lead over the period, the organ's plans and the Bestia page to the summary.
        // The Bestia page keeps the values it opened with, since only the text matters here.
        w->Next();
        w->SetTab(TExportTab::Organ);
        w->Next();
        w->Next();
        w->Next();
        const QString file = place.dir.filePath(QStringLiteral("tekst.xml"));
        w->ChooseSaveFile = [&](const TSaveRequest&) { return file; };
        const TExportOutcome out = w->WriteExportFiles();
        ASSERT_EQ(out.written, QStringList{file}) << out.Message().toStdString();
        // A real parser is used because the text has to be compared after its character references
        // are resolved, not as raw bytes.
        QXmlStreamReader xml(test::readFileBytes(file));
        QString rtf;
        bool found = false;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("RTF")) {
                rtf = xml.readElementText();
                found = true;
            }
        // The reader also reports its end after an error, so a malformed document would simply
        // stop the loop; this check tells the two apart.
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        // Tells a missing element from an empty one, as the text would be empty in both cases.
        EXPECT_TRUE(found);
        EXPECT_EQ(rtf, expected);
    }
}

// The organ version was computed from the unit's final version, and the unit has made another one
// final since (by hand or by an imported plan): the Bestia document is not written, the failure
// names each unit version the organ version counts that is no longer the unit's plan, and the
// folder stays empty. Once the organ counts the unit's final version, the document is written.
TEST_F(PlanExportWizardDb, ABestiaDocumentOfAnOrganVersionCountingReplacedVersionsIsNotWritten)
{
    renameUnit(plan.unitPlan, QStringLiteral("SP 12"));
    db::Connection& c = seed();
    test::PlanVersionSpec v;
    v.idJb = plan.unitPlan;
    v.rok = QStringLiteral("2011");
    // This is the unit's new final version. projectV1 is moved to status 1 below, so the unit does
    // not have two final versions at once.
    v.status = 0;
    v.wersja = 5;
    v.idUchwaly = plan.project;
    const int v5 = test::AddPlanVersion(c, v);
    c.execute(QStringLiteral("UPDATE PB_BUDZET_J SET STATUS = 1 WHERE IDSPRAW = :V"), {{QStringLiteral("V"), plan.projectV1}});
    c.commit();
    test::ExportPlace place(false);
    // Runs the whole export from a new session and returns its outcome, so the same steps can be
    // tried before and after the links are put right.
    const auto write = [&] {
        auto w = wizard(place, plan.budget);
        w->Next();
        w->SetTab(TExportTab::Organ);
        w->Next();
        w->Next();
        w->bestiaPage.kategoria = 2;
        w->bestiaPage.rok = QStringLiteral("2011");
        w->bestiaPage.numer = QStringLiteral("III/1");
        w->Next();
        w->ChooseSaveFile = [&](const TSaveRequest&) { return place.dir.filePath(QStringLiteral("bestia.xml")); };
        TExportOutcome out = w->WriteExportFiles();
        // The session is closed here, so the second call reads the changed links afresh through a
        // session of its own.
        dm.reset();
        return out;
    };
    const TExportOutcome refused = write();
    EXPECT_TRUE(refused.written.isEmpty());
    // Two lines are expected for one unit, because the organ version is linked to versions 1 and 2
    // and neither is the final version 5. Each line names the linked version and the one that
    // replaced it.
    EXPECT_EQ(refused.failures, QStringList{kBestiaStaleLinks.arg(1).arg(QStringLiteral("SP 12 - wersja 1 (wersja ostateczna: 5)\n"
                                                                                         "SP 12 - wersja 2 (wersja ostateczna: 5)"))});
    EXPECT_FALSE(QFile::exists(place.dir.filePath(QStringLiteral("bestia.xml"))));
    // The organ counts the unit's final version now.
    auto d = desk();
    // Only the links of this unit are removed. The link of JB11 stays, so the organ version still
    // counts both units after the new one is added.
    d->execute(QStringLiteral("DELETE FROM PB_BUDZET_O_J WHERE IDSPRAW = :O AND ID_JB = :J"), {{QStringLiteral("O"), plan.organVersion}, {QStringLiteral("J"), plan.unitPlan}});
    test::LinkOrganVersion(*d, plan.organVersion, v5, plan.unitPlan, QStringLiteral("2011"));
    // The change is committed and the connection closed before the export runs again, so the new
    // session finds the corrected link.
    d->commit();
    d->close();
    const TExportOutcome written = write();
    EXPECT_TRUE(written.failures.isEmpty()) << written.failures.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(written.written, QStringList{place.dir.filePath(QStringLiteral("bestia.xml"))});
}
