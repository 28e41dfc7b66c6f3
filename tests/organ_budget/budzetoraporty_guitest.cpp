// The tab "Raporty i wydruki" of the organ budget window: shown once the plan is computed, the
// options of the kinds, the template list, a print through "Drukuj", and the dictionaries
// module's paragraph-group filter given back when the window closes.

#include "organ_budget/OrganFixture.h"
#include "support/ModalShown.h"
#include "support/PdfText.h"
#include "support/Picture.h"
#include "support/TestDatabase.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/signin/Rights.h"
#include "dictionaries/dtmSlwB.h"
#include "organ_budget/OrganBudget.h"
#include "organ_budget/frmBudzetO.h"
#include "organ_budget/frmBudzetORaporty.h"
#include "platform/ui/CollapsibleBand.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::organ_budget;

// Lends objects of the fixture to two module-wide settings, the print environment and the
// dictionaries context, and takes them back when the test ends.
class BudzetORaportyWindow : public OrganFixture {
protected:
    // The functions given to both settings capture this object, so they must be withdrawn before
    // it goes. The body of a destructor runs before members and base class are destroyed, so the
    // rights and the data module still exist while the dictionaries module is released. The loop
    // goes on until the accessor is null, however many acquisitions are left.
    ~BudzetORaportyWindow() override
    {
        SetBudzetODrukEnv({});
        while (dictionaries::dtmSlwB()) dictionaries::ReleaseDtmSlwB();
        dictionaries::SetDtmSlwBContext({});
    }
    // Private copy of the report templates; it is deleted together with the fixture.
    QTemporaryDir reports;
    std::unique_ptr<core::TRights> rights;
};

TEST_F(BudzetORaportyWindow, KindsTemplatesPrintAndTheGroupFilterGivenBack)
{
    // The budget holds 1000 on paragraph 401. The later resolution changes it by 250 and adds 90
    // of income.
    const int pb = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
    position(plan(seeded.unitAll, pb, 9), 1000, QStringLiteral("401"));
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1), 1, 3);
    const int change = plan(seeded.unitAll, kp, 0);
    position(change, 250, QStringLiteral("401"));
    position(change, 90, QStringLiteral("097"), 0, QStringLiteral("D"), QStringLiteral("756"), QStringLiteral("75615"));
    // The change is already chosen in the organ version, so the test can compute without ticking
    // anything.
    organ(kp, 0, {change});
    const int op = AddOperator(seed(), QStringLiteral("JAN"), QByteArray(20, char(0xFF)), QByteArray(20, char(0xFF)));
    start();
    current(kp);
    // The rights are read for the operator added above, and must be in place before the context
    // hands them out.
    rights = std::make_unique<core::TRights>(dm->DB);
    rights->OpenUserRights(op);
    dictionaries::SetDtmSlwBContext({[this] { return dm.get(); }, [this] { return rights.get(); }});
    // The test keeps an acquisition of its own. The window's release on closing is then not the
    // last one, and the reference taken below stays valid until the final check.
    ASSERT_TRUE(dictionaries::AcquireDtmSlwB());
    data::QueryDataSet& groups = dictionaries::dtmSlwB()->tblS_GrupyP;
    // Filters once by the module's own rule, to have a count to compare with after the window has
    // closed.
    groups.Refilter();
    const int groupsShown = groups.RecordCount();

    const QDir src(sourceDir() + QStringLiteral("/reports"));
    // Copies only the files lying directly in the folder; subfolders such as BilansW stay out of
    // the template list.
    for (const QString& f : src.entryList(QDir::Files)) QFile::copy(src.filePath(f), reports.filePath(f));
    SetBudzetODrukEnv([this] {
        TBudzetODrukEnv e;
        // The template path is handed over with its closing slash.
        e.frmPath = reports.path() + QLatin1Char('/');
        e.operatorsRight = true;
        return e;
    });

    bool shown = false;
    WhenModalShown<TfrmBudzetO>([&](TfrmBudzetO& f) {
        shown = true;
        // Reports need a computed plan, so their tab must appear only after the click on the
        // compute button.
        EXPECT_FALSE(f.Pages->isTabVisible(TfrmBudzetO::pgReports));
        f.Pages->setCurrentIndex(TfrmBudzetO::pgUnitPlans);
        f.btnLicz->click();
        ASSERT_TRUE(f.Pages->isTabVisible(TfrmBudzetO::pgReports));
        f.Pages->setCurrentIndex(TfrmBudzetO::pgReports);
        TfrmBudzetORaporty& t = *f.Raporty;
        EXPECT_EQ(t.rgPoziomK->buttons().size(), 12);  // item 11 added at show, 12 only in service mode

        // Choosing a kind decides which flow is reported, which option pages and bands are shown
        // and which templates are listed. For classified expenditure that is flow "W", the
        // expenditure page and a single template.
        t.rgDrukButtons->button(rkWydatkiKlas)->click();
        EXPECT_EQ(t.Druk().ReportFlows, QStringLiteral("W"));
        EXPECT_FALSE(t.bandPoziomK->isHidden());
        EXPECT_FALSE(t.cbUklWyk->isHidden());
        // The layout is labelled with the budget resolution of January, not with the change being
        // reported.
        EXPECT_EQ(t.lblUklWyk->text(), QStringLiteral("PB/2011-01-10"));
        EXPECT_TRUE(t.pgPar->isTabVisible(TfrmBudzetORaporty::opWydatki));
        EXPECT_FALSE(t.pgPar->isTabVisible(TfrmBudzetORaporty::opParametry));
        ASSERT_EQ(t.gridFmt->rowCount(), 1);
        EXPECT_EQ(t.gridFmt->item(0, 1)->text(), QStringLiteral("Zmiany wydatków w układzie klasyfikacji budżetowej"));
        EXPECT_FALSE(t.cbGrosze->isHidden());
        // With the executive layout ticked only "U" templates are listed: none ship.
        t.cbUklWyk->setChecked(true);
        EXPECT_EQ(t.gridFmt->rowCount(), 0);
        t.cbUklWyk->setChecked(false);
        EXPECT_EQ(t.gridFmt->rowCount(), 1);

        // Kind 6 puts the window's filter on the dictionaries module's paragraph groups.
        t.rgDrukButtons->button(rkJednostki)->click();
        // This kind swaps the options: the parameters page and the paragraph box appear, and the
        // level band goes away.
        EXPECT_TRUE(t.pgPar->isTabVisible(TfrmBudzetORaporty::opParametry));
        EXPECT_TRUE(t.bandPoziomK->isHidden());
        EXPECT_FALSE(t.cbDrukujPar->isHidden());

        t.rgDrukButtons->button(rkWydatkiKlas)->click();
        t.pgPar->setCurrentIndex(TfrmBudzetORaporty::opNaglowek);
        // The header holds a placeholder that is replaced on printing by the number and date of
        // the resolution, here KP/2011-03-01.
        t.memNag[1]->setPlainText(QStringLiteral("Zmiany planu wydatków do <NR_U>"));
        QString printed;
        // Stands in for the preview window. The report is exported to PDF and its text read back,
        // so the check covers the rendered page and not just the template. If printing never got
        // here, the text would stay empty and the check below would fail.
        t.ShowReportFn = [&](report::Report& r, bool designer) {
            EXPECT_FALSE(designer);
            const QString pdf = QCoreApplication::applicationDirPath() + QStringLiteral("/budzeto_raporty.pdf");
            r.ExportPdf(pdf);
            printed = PdfText(pdf);
        };
        t.btnDruk->click();
        EXPECT_TRUE(printed.contains(QStringLiteral("Zmiany planu wydatków do KP/2011-03-01"))) << printed.toStdString();
        // The substitution works on the printed copy only; the header field keeps the placeholder
        // for the next print.
        EXPECT_EQ(t.memNag[1]->toPlainText(), QStringLiteral("Zmiany planu wydatków do <NR_U>"));
        SavePicture(f, "frmBudzetO_raporty.png");
        t.rgDrukButtons->button(rkJednostki)->click();  // left with the window's filter on
        f.reject();
    });
    core::TCommandRegistry registry;
    RegisterOrganBudget(registry, {[this] { return dm.get(); }, [this] { return service; }});
    registry.Open(QStringLiteral("ShowBudzetO"), {});
    EXPECT_TRUE(shown);
    // The module outlives the window and filters by its own rule again.
    groups.Refilter();
    // Had the window left its filter on the shared table, refiltering could give another count
    // than at the start.
    EXPECT_EQ(groups.RecordCount(), groupsShown);
}
