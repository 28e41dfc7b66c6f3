// "Import planu" opened by "Pobierz plan" and used through its widgets: a plan file of another
// installation typed into the file field, the warnings and the file's contents shown, and the
// import stored as new versions of the unit, read back from the database.
#include "../TransferStore.h"
#include "../PlanExportPlace.h"
#include "../PlanImportPlace.h"
#include "../PlanRows.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/Exchange.h"
#include "exchange/plan/frmImport.h"
#include "exchange/ui/ReconcileDialogs.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"
#include "support/UnitPlanFixture.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

void picture(QWidget& w, const char* name)
{
    const QString dir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absolutePath();
    EXPECT_TRUE(w.grab().save(dir + QLatin1Char('/') + QLatin1String(name)));
}

}  // namespace

class ImportWindow : public test::UnitPlanDbFixture {
protected:
    ImportWindow()
    {
        // The sending installation: the same seed in a database of its own.
        a = other.connect();
        planA = test::SeedUnitPlan(*a);
        test::GiveUnitItsRegon(*a);
        test::GiveUnitItsRegon(seed());
    }
    core::TDispatcher::Result command(test::ExportPlace& place)
    {
        RegisterExchangeOpeners(registry, {[this] { return dm.get(); }, [&place] { return &place.params; },
                                           [] { return QStringLiteral("JAN"); }});
        core::TDispatcher dispatcher(registry, host);
        return dispatcher.ItemClick(QStringLiteral("MMb_import"));
    }
    int count(const QString& sql, const QVariantMap& p = {}) { return committed(sql, p).toInt(); }

    test::TestDatabase other;
    std::unique_ptr<db::Connection> a;
    test::UnitPlanSeed planA;
    core::TCommandRegistry registry;
    test::OpenDispatchHost host;
};

TEST_F(ImportWindow, AFileTypedIntoThePageIsCheckedShownAndStoredAsNewVersions)
{
    test::ExportPlace place(false);
    const QString file = place.dir.filePath(QStringLiteral("plan_jb10.xml"));
    test::WritePlanFile(*a, planA.unitPlan, planA.project, {planA.projectV1, planA.projectV2}, file);
    {
        // Turn the code options on as an organ works: units by REGON, tasks and sources by code.
        place.params.Roz_jed_Regon = place.params.Roz_Zad_Kod = place.params.Roz_ZF_Kod = place.params.Roz_TZF_Kod = true;
        place.params.Roz_uchw_nazw = true;
        place.params.Save();
    }
    start(plan.project);
    const int versionsBefore = count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J WHERE ID_JB = :J"), {{QStringLiteral("J"), plan.unitPlan}});
    bool reached = false;
    test::WhenModalShown<TfrmImport>([&](TfrmImport& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Import planu"));
        EXPECT_EQ(f.lblOpis->text(), QStringLiteral("Informacje wstępne"));
        EXPECT_FALSE(f.pnlFtp->isVisible());
        EXPECT_FALSE(f.btnWstecz->isEnabled());
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        EXPECT_EQ(f.lblOpis->text(), QStringLiteral("Wybór pliku"));
        // Enter in the empty file field: the box, and the page stays.
        f.edtPlik->setFocus();
        QTest::keyClick(f.edtPlik, Qt::Key_Return);
        EXPECT_EQ(f.Page(), kImportFile);
        EXPECT_TRUE(f.isVisible());
        QTest::keyClicks(f.edtPlik, file);
        QTest::keyClick(f.edtPlik, Qt::Key_Return);
        ASSERT_EQ(f.Page(), kImportWarnings);
        EXPECT_EQ(f.lblOpis->text(), QStringLiteral("Błędy i ostrzeżenia"));
        EXPECT_TRUE(f.memOstrz->toPlainText().startsWith(QStringLiteral("Nazwa jednostki, z której są importowane dane: Szkoła Podstawowa nr 1")))
            << f.memOstrz->toPlainText().toStdString();
        EXPECT_TRUE(f.btnDalej->isEnabled());
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        EXPECT_EQ(f.lblOpis->text(), QStringLiteral("Dane zawarte w pliku"));
        EXPECT_EQ(f.grdNaglowek->rowCount(), 2);
        EXPECT_GT(f.grdPozycje->rowCount(), 0);
        picture(f, "frmImport.png");
        // Back to the warnings and on again keeps what was read.
        QTest::mouseClick(f.btnWstecz, Qt::LeftButton);
        EXPECT_EQ(f.Page(), kImportWarnings);
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        EXPECT_EQ(f.lblOpis->text(), QStringLiteral("Podsumowanie i import pliku"));
        EXPECT_EQ(f.btnDalej->text(), QStringLiteral("&Importuj"));
        reached = true;
        // Under "Zaimportowano!" the progress stands at its end, though the file's position rows
        // hold the export's sourced copies, which are not stored.
        dialogs.onShow = [&](const ui::DialogRequest& r) {
            if (r.text != kImportDone) return;
            EXPECT_TRUE(f.pbImport->isVisible());
            EXPECT_EQ(f.pbImport->value(), f.pbImport->maximum());
            EXPECT_GT(f.pbImport->maximum(), 1);
        };
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        dialogs.onShow = nullptr;
    });
    EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
    EXPECT_TRUE(reached);
    EXPECT_EQ(dialogs.texts(), (QStringList{kImportChooseFile, kImportDone}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J WHERE ID_JB = :J"), {{QStringLiteral("J"), plan.unitPlan}}), versionsBefore + 2);
    // A's W 600 60016 430 of the first version arrived with its amount.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J j ON j.IDSPRAW = p.IDSPRAW"
                                   " WHERE j.ID_JB = :J AND j.WERSJA > 3 AND p.DZIAL = '600' AND p.PAR = '430' AND p.WARTOSC = 1200.5"),
                    {{QStringLiteral("J"), plan.unitPlan}}),
              1);
}

TEST_F(ImportWindow, AFileWithAnAmountBeyondTheRangeOrARepeatedRowIsRefusedOnTheFilePage)
{
    test::ExportPlace place(false);
    place.params.Roz_jed_Regon = place.params.Roz_Zad_Kod = place.params.Roz_ZF_Kod = place.params.Roz_TZF_Kod = true;
    place.params.Roz_uchw_nazw = true;
    place.params.Save();
    const struct {
        const char* what;
        test::PlanFileEdit edit;
        QString refusal;
    } cases[] = {
        {"a position of 1e308",
         [](TPlanExportBuilder&, TExchangeTable&, TXMLDataset& xml) { xml.DataSet(kPlanPositions)->SetValue(0, u"WARTOSC", 1e308); },
         QStringLiteral("Błąd: Kwota w polu WARTOSC zbioru BUDZET_J_POZ (wiersz 1): Liczba 1E308 jest poza zakresem kwot"
                        " (od -922337203685477,5807 do 922337203685477,5807).")},
        {"every version twice",
         [](TPlanExportBuilder&, TExchangeTable&, TXMLDataset& xml) {
             TExchangeTable& v = *xml.DataSet(kPlanVersions);
             for (int r = 0, n = v.RowCount(); r < n; ++r) {
                 const int copy = v.AppendRow();
                 for (int i = 0; i < v.FieldCount(); ++i) v.SetValue(copy, i, v.Value(r, i));
             }
         },
         QStringLiteral("Błąd: Wiersz 3 zbioru BUDZET_J powtarza klucz wiersza 1 (IDSPRAW = %1)!").arg(planA.projectV1)},
    };
    start(plan.project);
    const int versionsBefore = count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J"));
    const int positionsBefore = count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J_POZ"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = place.dir.filePath(QStringLiteral("plan_jb10.xml"));
        test::WritePlanFile(*a, planA.unitPlan, planA.project, {planA.projectV1, planA.projectV2}, file, c.edit);
        dialogs.clear();
        test::WhenModalShown<TfrmImport>([&](TfrmImport& f) {
            QTest::mouseClick(f.btnDalej, Qt::LeftButton);
            f.edtPlik->setFocus();
            QTest::keyClicks(f.edtPlik, file);
            QTest::keyClick(f.edtPlik, Qt::Key_Return);
            EXPECT_EQ(f.Page(), kImportFile);
            EXPECT_TRUE(f.isVisible());
            QTest::mouseClick(f.btnAnuluj, Qt::LeftButton);
        });
        EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
        EXPECT_EQ(dialogs.texts(), QStringList{kImportBadFormat + QLatin1Char('\n') + c.refusal});
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J")), versionsBefore);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J_POZ")), positionsBefore);
    }
}

TEST_F(ImportWindow, CancelLeavesNothingOfTheChecks)
{
    test::ExportPlace place(false);
    const QString file = place.dir.filePath(QStringLiteral("plan_jb10.xml"));
    test::WritePlanFile(*a, planA.unitPlan, planA.project, {planA.projectV1}, file);
    place.params.Roz_jed_Regon = place.params.Roz_Zad_Kod = place.params.Roz_ZF_Kod = place.params.Roz_TZF_Kod = true;
    place.params.Roz_uchw_nazw = true;
    place.params.Save();
    start(plan.project);
    const int pairs = count(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE"));
    test::WhenModalShown<TfrmImport>([&](TfrmImport& f) {
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        f.edtPlik->setFocus();
        QTest::keyClicks(f.edtPlik, file);
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        EXPECT_EQ(f.Page(), kImportWarnings);
        QTest::mouseClick(f.btnAnuluj, Qt::LeftButton);
    });
    EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
    EXPECT_EQ(dialogs.texts(), QStringList{});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE")), pairs);
    EXPECT_FALSE(dm->DB.inTransaction());
}

TEST_F(ImportWindow, APlanSentThroughTheTransferProgramIsFetchedOnDalejAndImported)
{
    test::TransferStore transfer;
    test::ExportPlace place(false);
    place.params.Roz_jed_Regon = place.params.Roz_Zad_Kod = place.params.Roz_ZF_Kod = place.params.Roz_TZF_Kod = true;
    place.params.Roz_uchw_nazw = true;
    place.params.Save();
    test::TransferStore::Use(place);
    // A's export of its two project versions, sent into the unit's remote folder of plans.
    const QString file = transfer.dir.filePath(QStringLiteral("JB10_plan.xml"));
    test::WritePlanFile(*a, planA.unitPlan, planA.project, {planA.projectV1, planA.projectV2}, file);
    transfer.Send(BuildRemoteFolder(TRemoteFolderSettings::Of(place.params), QStringLiteral("JB10"), QStringLiteral("2011"), TExchangeFamily::Plan),
                  file);
    start(plan.project);
    const int lastBefore = count(QStringLiteral("SELECT MAX(IDSPRAW) FROM PB_BUDZET_J"));
    bool reached = false;
    test::WhenModalShown<TfrmImport>([&](TfrmImport& f) {
        f.TransferWait = test::TransferStore::Wait;
        ASSERT_TRUE(f.pnlFtp->isVisible());
        tarvo::test::hands::StepListTo(f.lcJBList, QStringLiteral("JB10"));
        // Enter in the unit list is "Dalej": the fetch, and the file page; the window stays.
        QTest::keyClick(f.lcJBList, Qt::Key_Return);
        EXPECT_TRUE(f.isVisible());
        ASSERT_EQ(f.Page(), kImportFile);
        // The file the program fetched into the exchange folder is the one to import.
        EXPECT_EQ(f.edtPlik->text(), place.exportDir() + QStringLiteral("/JB10_plan.xml"));
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        ASSERT_EQ(f.Page(), kImportWarnings) << f.memOstrz->toPlainText().toStdString();
        ASSERT_TRUE(f.btnDalej->isEnabled()) << f.memOstrz->toPlainText().toStdString();
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        ASSERT_EQ(f.Page(), kImportSummary);
        picture(f, "frmImport_transfer.png");
        reached = true;
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
    });
    EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
    EXPECT_TRUE(reached);
    EXPECT_EQ(dialogs.texts(), QStringList{kImportDone});
    // The program's record of fetched files names it.
    EXPECT_EQ(test::readFileBytes(place.main + QStringLiteral("Import.log")), QByteArray("JB10_plan.xml\r\n"));
    // The new versions hold A's positions, cost rows and remarks, equal by natural keys.
    auto b = desk();
    const QStringList got = test::PlanRows(*b, QStringLiteral("j.IDSPRAW > :LAST AND j.ID_JB = :J"),
                                     {{QStringLiteral("LAST"), lastBefore}, {QStringLiteral("J"), plan.unitPlan}});
    const QStringList sent = test::PlanRows(*a, QStringLiteral("j.IDSPRAW IN (:V1, :V2)"),
                                      {{QStringLiteral("V1"), planA.projectV1}, {QStringLiteral("V2"), planA.projectV2}});
    EXPECT_FALSE(got.isEmpty());
    EXPECT_EQ(got.join(QLatin1Char('\n')).toStdString(), sent.join(QLatin1Char('\n')).toStdString());
}

// The reconciliation dialogs that the boxes of page 1 ask for name the unit that sent the file in
// their "Nazwa jednostki".
TEST_F(ImportWindow, TheReconciliationDialogsNameTheSendingUnit)
{
    test::ExportPlace place(false);
    const QString file = place.dir.filePath(QStringLiteral("plan_jb10.xml"));
    const QString sender = QStringLiteral("Szkoła Podstawowa nr 1 im. Kopernika");
    test::WritePlanFile(*a, planA.unitPlan, planA.project, {planA.projectV1}, file,
                        [&](TPlanExportBuilder& b, TExchangeTable&, TXMLDataset&) { b.FileTable(kPlanUnit).SetValue(0, u"NAZWA", sender); });
    place.params.Roz_jed_Regon = place.params.Roz_Zad_Kod = place.params.Roz_ZF_Kod = place.params.Roz_TZF_Kod = true;
    place.params.Roz_uchw_nazw = true;
    place.params.Save();
    start(plan.project);
    QStringList shown;  // each dialog's name: its "Nazwa jednostki"
    // Each dialog pairs what is left by code, adding what is missing, and closes.
    auto pairAll = [&](auto& d) {
        shown << d.objectName() + QStringLiteral(": ") + d.edtNazwaJed->text();
        if (!d.chkDopisz->isChecked()) tarvo::test::hands::Click(d.chkDopisz);
        tarvo::test::hands::Click(d.btnUzgodnij);
        tarvo::test::hands::Click(d.btnZamknij);
    };
    test::WhenModalShown<TfrmImport>([&](TfrmImport& f) {
        tarvo::test::hands::Click(f.btnDalej);
        for (QCheckBox* box : {f.chkZadan, f.chkTypow, f.chkZrodel}) tarvo::test::hands::Click(box);
        tarvo::test::hands::TypeInto(f.edtPlik, file);
        test::WhenModalReady<TfrmUzgZadan>([&](TfrmUzgZadan& t) {
            pairAll(t);
            test::WhenModalReady<TfrmUzgSlownik>([&](TfrmUzgSlownik& ty) {
                pairAll(ty);
                test::WhenModalReady<TfrmUzgSlownik>([&](TfrmUzgSlownik& zf) { pairAll(zf); });
            });
        });
        tarvo::test::hands::Click(f.btnDalej);
        EXPECT_EQ(f.Page(), kImportWarnings);
        tarvo::test::hands::Click(f.btnAnuluj);
    });
    EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("frmUzgZadan: ") + sender, QStringLiteral("frmUzgTypZF: ") + sender,
                                  QStringLiteral("frmUzgZrFin: ") + sender}));
}

// A file whose classification this installation lacks stops on page 2 with its errors alone: no
// unit was identified, so no unit names are compared.
TEST_F(ImportWindow, AClassificationErrorIsShownAloneOnTheWarningsPage)
{
    test::ExportPlace place(false);
    const QString file = place.dir.filePath(QStringLiteral("plan_999.xml"));
    test::WritePlanFile(*a, planA.unitPlan, planA.project, {planA.projectV1}, file, [&](TPlanExportBuilder& b, TExchangeTable&, TXMLDataset&) {
        TExchangeTable& p = b.FileTable(kPlanPositions);
        const int r = p.AppendRow();
        for (int i = 0; i < p.FieldCount(); ++i) p.SetValue(r, i, p.Value(0, i));
        p.SetValue(r, u"IDD", 999001);
        p.SetValue(r, u"DZIAL", QStringLiteral("999"));
        p.SetValue(r, u"ROZDZIAL", QStringLiteral("60016"));
        p.SetValue(r, u"PAR", QStringLiteral("430"));
        p.SetValue(r, u"PAR4", QStringLiteral("0"));
        p.SetValue(r, u"PRZEPLYW", QStringLiteral("W"));
    });
    place.params.Roz_jed_Regon = place.params.Roz_Zad_Kod = place.params.Roz_ZF_Kod = place.params.Roz_TZF_Kod = true;
    place.params.Roz_uchw_nazw = true;
    place.params.Save();
    start(plan.project);
    test::WhenModalShown<TfrmImport>([&](TfrmImport& f) {
        tarvo::test::hands::Click(f.btnDalej);
        tarvo::test::hands::TypeInto(f.edtPlik, file);
        tarvo::test::hands::Click(f.btnDalej);
        ASSERT_EQ(f.Page(), kImportWarnings);
        EXPECT_EQ(f.memOstrz->toPlainText(), QStringLiteral("Błąd: Dział 999 wskazany w pliku importowym nie istnieje!\n"
                                                            "Błąd: Rozdział 60016 dla działu 999 wskazany w pliku importowym nie istnieje!"));
        EXPECT_FALSE(f.btnDalej->isEnabled());
        tarvo::test::hands::Click(f.btnAnuluj);
    });
    EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
}

// Page 3 shows the sending unit's name whole, as long as a school's full name is.
TEST_F(ImportWindow, TheFilesContentsShowTheSendingUnitsNameWhole)
{
    test::ExportPlace place(false);
    const QString file = place.dir.filePath(QStringLiteral("plan_jb10.xml"));
    const QString sender = QStringLiteral("Szkoła Podstawowa im. Jana Kochanowskiego w Dąbrówce");
    test::WritePlanFile(*a, planA.unitPlan, planA.project, {planA.projectV1, planA.projectV2}, file,
                        [&](TPlanExportBuilder& b, TExchangeTable&, TXMLDataset&) { b.FileTable(kPlanUnit).SetValue(0, u"NAZWA", sender); });
    place.params.Roz_jed_Regon = place.params.Roz_Zad_Kod = place.params.Roz_ZF_Kod = place.params.Roz_TZF_Kod = true;
    place.params.Roz_uchw_nazw = true;
    place.params.Save();
    start(plan.project);
    bool reached = false;
    test::WhenModalShown<TfrmImport>([&](TfrmImport& f) {
        tarvo::test::hands::Click(f.btnDalej);
        tarvo::test::hands::TypeInto(f.edtPlik, file);
        tarvo::test::hands::Click(f.btnDalej);
        ASSERT_EQ(f.Page(), kImportWarnings);
        ASSERT_TRUE(f.btnDalej->isEnabled()) << f.memOstrz->toPlainText().toStdString();
        tarvo::test::hands::Click(f.btnDalej);
        ASSERT_EQ(f.grdNaglowek->rowCount(), 2);
        EXPECT_EQ(f.grdNaglowek->item(0, 1)->text(), sender);
        EXPECT_EQ(test::WindowFaults(&f, 60).join(QLatin1Char('\n')).toStdString(), "");
        picture(f, "frmImport_zawartosc.png");
        reached = true;
        tarvo::test::hands::Click(f.btnAnuluj);
    });
    EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
    EXPECT_TRUE(reached);
}
