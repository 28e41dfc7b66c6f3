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
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "support/FileBytes.h"
#include "support/Accounts.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"
#include "support/ReadOnlyWalk.h"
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
#include <algorithm>
#include <cmath>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

// What "Zaimportowano!" adds when the import stores a final version of a unit whose final version
// of the resolution was its first (B's seed: version 1 of the project is final).
const QString kVersion1BackToWorking =
    QStringLiteral("Dotychczasowa wersja ostateczna planu jednostki dla tej uchwały (wersja 1) jest teraz wersją roboczą.");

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
                                           [] { return QStringLiteral("JAN"); }, [this] { return rights.get(); }});
        core::TDispatcher dispatcher(registry, host);
        return dispatcher.ItemClick(QStringLiteral("MMb_import"));
    }
    int count(const QString& sql, const QVariantMap& p = {}) { return committed(sql, p).toInt(); }
    // The road of the hands from the welcome page to the summary with `file` typed in.
    void toSummary(TfrmImport& f, const QString& file)
    {
        tarvo::test::hands::Click(f.btnDalej);
        tarvo::test::hands::TypeInto(f.edtPlik, file);
        tarvo::test::hands::Click(f.btnDalej);
        ASSERT_EQ(f.Page(), kImportWarnings) << dialogs.texts().join(QLatin1Char('\n')).toStdString();
        tarvo::test::hands::Click(f.btnDalej);
        tarvo::test::hands::Click(f.btnDalej);
        ASSERT_EQ(f.Page(), kImportSummary);
    }
    // A's first version (final) written as a plan file in `place`, the code options on as an organ
    // works, and the session on the project: the file's path.
    QString finalVersionFile(test::ExportPlace& place)
    {
        const QString file = place.dir.filePath(QStringLiteral("plan_jb10.xml"));
        test::WritePlanFile(*a, planA.unitPlan, planA.project, {planA.projectV1}, file);
        place.params.Roz_jed_Regon = place.params.Roz_Zad_Kod = place.params.Roz_ZF_Kod = place.params.Roz_TZF_Kod = true;
        place.params.Roz_uchw_nazw = true;
        place.params.Save();
        start(plan.project);
        return file;
    }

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
    const int lastVersionBefore =
        count(QStringLiteral("SELECT COALESCE(MAX(IDSPRAW), 0) FROM PB_BUDZET_J WHERE ID_JB = :J"), {{QStringLiteral("J"), plan.unitPlan}});
    bool reached = false;
    QStringList summary;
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
        // The page says what the import stores before "Importuj", not a blank page.
        EXPECT_TRUE(f.lblPodsumowanie->isVisible());
        summary = f.lblPodsumowanie->text().split(QLatin1Char('\n'));
        reached = true;
        // Under "Zaimportowano!" the progress stands at its end, though the file's position rows
        // hold the export's sourced copies, which are not stored.
        dialogs.onShow = [&](const ui::DialogRequest& r) {
            if (!r.text.startsWith(kImportDone)) return;
            EXPECT_TRUE(f.pbImport->isVisible());
            EXPECT_EQ(f.pbImport->value(), f.pbImport->maximum());
            EXPECT_GT(f.pbImport->maximum(), 1);
        };
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        dialogs.onShow = nullptr;
    });
    EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
    EXPECT_TRUE(reached);
    // The file's first version is final: B's own final version 1 went back to working.
    EXPECT_EQ(dialogs.texts(), (QStringList{kImportChooseFile, kImportDone + QLatin1Char('\n') + kVersion1BackToWorking}));
    // The missing file is a warning, the import's end an information: neither asks anything.
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[0].kind, ui::DialogKind::Warning);
    EXPECT_EQ(dialogs.shown()[1].kind, ui::DialogKind::Information);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J WHERE ID_JB = :J"), {{QStringLiteral("J"), plan.unitPlan}}), versionsBefore + 2);
    // The summary named the units, the two versions and the positions the database now holds.
    ASSERT_GE(summary.size(), 7) << summary.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(summary[0], QStringLiteral("Informacje dla importowanego dokumentu:"));
    EXPECT_EQ(summary[2], QStringLiteral("Nazwa jednostki, z której są importowane dane: Szkoła Podstawowa nr 1"));
    EXPECT_EQ(summary[3], QStringLiteral("Nazwa jednostki, do której są importowane dane: ") +
                              committed(QStringLiteral("SELECT NAZWA FROM PB_S_JB WHERE ID_JB = :J"), {{QStringLiteral("J"), plan.unitPlan}})
                                  .toString()
                                  .trimmed());
    EXPECT_TRUE(summary.filter(QStringLiteral("Wersje planu do zapisania: ")).value(0).startsWith(QStringLiteral("Wersje planu do zapisania: 2 (")))
        << summary.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("Pozycje planu do zapisania: %1")
                                     .arg(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J j ON j.IDSPRAW = p.IDSPRAW"
                                                               " WHERE j.ID_JB = :J AND j.IDSPRAW > :V"),
                                                {{QStringLiteral("J"), plan.unitPlan}, {QStringLiteral("V"), lastVersionBefore}}))))
        << summary.join(QLatin1Char('|')).toStdString();
    // A's W 600 60016 430 of the first version arrived with its amount.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J j ON j.IDSPRAW = p.IDSPRAW"
                                   " WHERE j.ID_JB = :J AND j.WERSJA > 3 AND p.DZIAL = '600' AND p.PAR = '430' AND p.WARTOSC = 1200.5"),
                    {{QStringLiteral("J"), plan.unitPlan}}),
              1);
}

// A file with a value the reader does not take stops on the file page with the dataset, row and
// field named, and nothing of it is stored: no version, position, task, pair, and no task's name
// changed, though the paired tasks' versions are to be overwritten from the file.
TEST_F(ImportWindow, AFileWithAValueTheReaderRefusesStopsOnTheFilePageAndStoresNothing)
{
    test::ExportPlace place(false);
    place.params.Roz_jed_Regon = place.params.Roz_Zad_Kod = place.params.Roz_ZF_Kod = place.params.Roz_TZF_Kod = true;
    place.params.Roz_uchw_nazw = true;
    place.params.NadpisZad = true;
    place.params.Save();
    const auto taskName = [](const QString& name) {
        return [name](TPlanExportBuilder&, TExchangeTable&, TXMLDataset& xml) { xml.DataSet(kPlanTasks)->SetValue(0, u"NAZWA", name); };
    };
    const struct {
        const char* what;
        test::PlanFileEdit edit;
        QString refusal;
        QByteArray written = {}, typed = {};  // a number of the file retyped as a hand would
    } cases[] = {
        {"a position of 1e308",
         [](TPlanExportBuilder&, TExchangeTable&, TXMLDataset& xml) { xml.DataSet(kPlanPositions)->SetValue(0, u"WARTOSC", 1e308); },
         QStringLiteral("Błąd: Kwota w polu WARTOSC zbioru BUDZET_J_POZ (wiersz 1): Liczba 1E308 jest poza zakresem kwot"
                        " (od -9999999999999,9999 do 9999999999999,9999).")},
        {"a position one unit above the amounts' maximum, typed in full",
         [](TPlanExportBuilder&, TExchangeTable&, TXMLDataset& xml) { xml.DataSet(kPlanPositions)->SetValue(0, u"WARTOSC", 4321.25); },
         QStringLiteral("Błąd: Kwota w polu WARTOSC zbioru BUDZET_J_POZ (wiersz 1): Liczba 10000000000000,0001 jest poza zakresem kwot"
                        " (od -9999999999999,9999 do 9999999999999,9999)."),
         "value=\"4321.25\"", "value=\"10000000000000.0001\""},
        {"a position whose grosz the amount column cannot keep",
         [](TPlanExportBuilder&, TExchangeTable&, TXMLDataset& xml) { xml.DataSet(kPlanPositions)->SetValue(0, u"WARTOSC", 4321.25); },
         QStringLiteral("Błąd: Kwota w polu WARTOSC zbioru BUDZET_J_POZ (wiersz 1): Liczba 922337203685477,5807 jest poza zakresem kwot"
                        " (od -9999999999999,9999 do 9999999999999,9999)."),
         "value=\"4321.25\"", "value=\"922337203685477.5807\""},
        {"every version twice",
         [](TPlanExportBuilder&, TExchangeTable&, TXMLDataset& xml) {
             TExchangeTable& v = *xml.DataSet(kPlanVersions);
             for (int r = 0, n = v.RowCount(); r < n; ++r) {
                 const int copy = v.AppendRow();
                 for (int i = 0; i < v.FieldCount(); ++i) v.SetValue(copy, i, v.Value(r, i));
             }
         },
         QStringLiteral("Błąd: Wiersz 3 zbioru BUDZET_J powtarza klucz wiersza 1 (IDSPRAW = %1)!").arg(planA.projectV1)},
        {"a task's name with a control character", taskName(QStringLiteral("A\x01" "B")),
         QStringLiteral("Błąd: Tekst w polu NAZWA zbioru PB_ZADANIA (wiersz 1) zawiera znak sterujący (kod 1)!")},
        {"a task's name of two lines", taskName(QStringLiteral("Ala\r\nma kota")),
         QStringLiteral("Błąd: Tekst w polu NAZWA zbioru PB_ZADANIA (wiersz 1) zawiera podział wiersza, a to pole ma jeden wiersz!")},
        {"a task's name with a lone line feed", taskName(QStringLiteral("Ala\nma kota")),
         QStringLiteral("Błąd: Tekst w polu NAZWA zbioru PB_ZADANIA (wiersz 1) zawiera podział wiersza, a to pole ma jeden wiersz!")},
        {"a source's code with a tab",
         [](TPlanExportBuilder&, TExchangeTable&, TXMLDataset& xml) { xml.DataSet(kPlanSources)->SetValue(0, u"KOD_ZRFIN", QStringLiteral("Z\tF")); },
         QStringLiteral("Błąd: Tekst w polu KOD_ZRFIN zbioru PB_S_ZRFIN (wiersz 1) zawiera znak sterujący (kod 9)!")},
    };
    start(plan.project);
    // What an import would change, read on another desk.
    const auto stored = [&] {
        auto other = desk();
        QStringList out;
        for (const char* t : {"PB_BUDZET_J", "PB_BUDZET_J_POZ", "PB_ZADANIA", "PB_ZADANIA_K", "PB_MAPOWANIE", "PB_MAPOWANIE_ZF", "PB_S_ZRFIN"})
            out << QStringLiteral("%1 %2").arg(QLatin1String(t)).arg(other->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))).toInt());
        db::Statement q(*other, QStringLiteral("SELECT ID_ZADANIA, ID_ZHIST, NAZWA FROM PB_ZADANIA ORDER BY ID_ZADANIA, ID_ZHIST"));
        q.execute();
        while (q.next()) out << QStringLiteral("%1/%2 %3").arg(q.intValue(0)).arg(q.intValue(1)).arg(q.value(2).toString());
        return out;
    };
    const QStringList before = stored();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = place.dir.filePath(QStringLiteral("plan_jb10.xml"));
        test::WritePlanFile(*a, planA.unitPlan, planA.project, {planA.projectV1, planA.projectV2}, file, c.edit);
        if (!c.written.isEmpty()) {
            QByteArray bytes = test::readFileBytes(file);
            ASSERT_EQ(bytes.count(c.written), 1);
            test::writeFileBytes(file, bytes.replace(c.written, c.typed));
        }
        dialogs.clear();
        test::WhenModalShown<TfrmImport>([&](TfrmImport& f) {
            tarvo::test::hands::Click(f.btnDalej);
            tarvo::test::hands::TypeInto(f.edtPlik, file);
            QTest::keyClick(f.edtPlik, Qt::Key_Return);
            EXPECT_EQ(f.Page(), kImportFile);
            EXPECT_TRUE(f.isVisible());
            tarvo::test::hands::Click(f.btnAnuluj);
        });
        EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
        EXPECT_EQ(dialogs.texts(), QStringList{kImportBadFormat + QLatin1Char('\n') + c.refusal});
        EXPECT_EQ(stored(), before);
    }
}

// The largest amount a file may hold, typed into the file by hand, is imported and read back to
// the grosz as the file wrote it: the amount column keeps every amount of the file's range.
TEST_F(ImportWindow, AnAmountAtTheTopOfTheFilesRangeIsStoredToTheGrosz)
{
    test::ExportPlace place(false);
    const QString file = finalVersionFile(place);
    QByteArray bytes = test::readFileBytes(file);
    ASSERT_GE(bytes.count("value=\"1200.5\""), 1);
    test::writeFileBytes(file, bytes.replace("value=\"1200.5\"", "value=\"9999999999999.99\""));
    const int lastBefore = count(QStringLiteral("SELECT MAX(IDSPRAW) FROM PB_BUDZET_J"));
    bool imported = false;
    test::WhenModalShown<TfrmImport>([&](TfrmImport& f) {
        toSummary(f, file);
        tarvo::test::hands::Click(f.btnDalej);  // "Importuj"
        imported = true;
    });
    EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
    ASSERT_TRUE(imported);
    EXPECT_TRUE(dialogs.texts().value(0).startsWith(kImportDone)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(committed(QStringLiteral("SELECT CAST(CAST(p.WARTOSC AS NUMERIC(18,2)) AS VARCHAR(30)) FROM PB_BUDZET_J_POZ p"
                                       " JOIN PB_BUDZET_J j ON j.IDSPRAW = p.IDSPRAW WHERE j.IDSPRAW > :V AND p.DZIAL = '600' AND p.PAR = '430'"),
                        {{QStringLiteral("V"), lastBefore}})
                  .toString(),
              QStringLiteral("9999999999999.99"));
}

TEST_F(ImportWindow, CancelLeavesNothingOfTheChecks)
{
    test::ExportPlace place(false);
    const QString file = finalVersionFile(place);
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
    EXPECT_EQ(dialogs.texts(), QStringList{kImportDone + QLatin1Char('\n') + kVersion1BackToWorking});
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

// The file's contents page lists each financed position once, in its flow, with its financing
// sources under it marked as sources with their own amounts, every amount in the money format;
// a position that names its source itself shows it. Figures read from the sender's database.
TEST_F(ImportWindow, TheContentsPageListsAFinancedPositionOnceWithItsSourcesUnderIt)
{
    test::ExportPlace place(false);
    const QString file = place.dir.filePath(QStringLiteral("plan_jb10.xml"));
    test::WritePlanFile(*a, planA.unitPlan, planA.project, {planA.projectV1}, file);
    place.params.Roz_jed_Regon = place.params.Roz_Zad_Kod = place.params.Roz_ZF_Kod = place.params.Roz_TZF_Kod = true;
    place.params.Roz_uchw_nazw = true;
    place.params.Save();

    // The money format by hand: blanks between thousands, a comma and two decimals.
    const auto money = [](double x) {
        QString whole = QString::number(std::llround(std::fabs(x) * 100) / 100);
        for (int i = int(whole.size()) - 3; i > 0; i -= 3) whole.insert(i, QLatin1Char(' '));
        return (x < 0 ? QStringLiteral("-") : QString()) + whole + QLatin1Char(',') +
               QStringLiteral("%1").arg(std::llround(std::fabs(x) * 100) % 100, 2, 10, QLatin1Char('0'));
    };
    const auto flow = [](const QString& f) {
        return f == QLatin1String("D") ? QStringLiteral("Dochody") : f == QLatin1String("W") ? QStringLiteral("Wydatki")
             : f == QLatin1String("P") ? QStringLiteral("Przychody") : f == QLatin1String("R") ? QStringLiteral("Rozchody") : QString();
    };
    QStringList expected;
    {
        db::Statement q(*a, QStringLiteral("SELECT p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4, p.WARTOSC, p.ID_ZADANIA, f.KOD_ZRFIN, f.NAZWA"
                                           " FROM PB_BUDZET_J_POZ p LEFT JOIN PB_S_ZRFIN f ON f.ID_ZRFIN = p.ID_ZRFIN WHERE p.IDSPRAW = :V"));
        q.bindAll({{QStringLiteral("V"), planA.projectV1}});
        q.execute();
        while (q.next())
            expected << QStringList{QString::number(planA.projectV1), flow(q.value(0).toString()), q.value(1).toString().trimmed(),
                                    q.value(2).toString().trimmed(), q.value(3).toString().trimmed(), q.value(4).toString().trimmed(),
                                    money(q.value(5).toDouble()), q.intValue(6) == 0 ? QString() : QString::number(q.intValue(6)),
                                    (q.value(7).toString().trimmed() + QLatin1Char(' ') + q.value(8).toString().trimmed()).trimmed()}
                            .join(QLatin1Char('|'));
        db::Statement k(*a, QStringLiteral("SELECT p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4, SUM(k.KWOTA), p.ID_ZADANIA, f.KOD_ZRFIN, f.NAZWA"
                                           " FROM PB_BUDZET_J_POZ p JOIN PB_ZADANIA_K k ON k.IDD = p.IDD JOIN PB_S_ZRFIN f ON f.ID_ZRFIN = k.ID_ZF"
                                           " WHERE p.IDSPRAW = :V AND p.ID_ZRFIN = 0"
                                           " GROUP BY p.IDD, p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4, p.ID_ZADANIA, f.KOD_ZRFIN, f.NAZWA"));
        k.bindAll({{QStringLiteral("V"), planA.projectV1}});
        k.execute();
        while (k.next())
            expected << QStringList{QString::number(planA.projectV1), flow(k.value(0).toString()) + QStringLiteral(" – źródło"),
                                    k.value(1).toString().trimmed(), k.value(2).toString().trimmed(), k.value(3).toString().trimmed(),
                                    k.value(4).toString().trimmed(), money(k.value(5).toDouble()),
                                    k.intValue(6) == 0 ? QString() : QString::number(k.intValue(6)),
                                    k.value(7).toString().trimmed() + QLatin1Char(' ') + k.value(8).toString().trimmed()}
                            .join(QLatin1Char('|'));
        a->commit();
    }
    ASSERT_TRUE(expected.filter(QStringLiteral(" – źródło")).size() >= 2);
    ASSERT_TRUE(expected.contains(QStringLiteral("%1|Wydatki|600|60016|430|0|1 200,50|%2|").arg(planA.projectV1).arg(planA.taskW)));

    start(plan.project);
    QStringList shown;
    test::WhenModalShown<TfrmImport>([&](TfrmImport& f) {
        tarvo::test::hands::Click(f.btnDalej);
        tarvo::test::hands::TypeInto(f.edtPlik, file);
        tarvo::test::hands::Click(f.btnDalej);
        ASSERT_EQ(f.Page(), kImportWarnings);
        tarvo::test::hands::Click(f.btnDalej);
        ASSERT_EQ(f.Page(), kImportContents);
        for (int r = 0; r < f.grdPozycje->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < f.grdPozycje->columnCount(); ++c) cells << f.grdPozycje->item(r, c)->text();
            shown << cells.join(QLatin1Char('|'));
        }
        EXPECT_EQ(f.grdPozycje->horizontalHeaderItem(8)->text(), QStringLiteral("Źródło finansowania"));
        EXPECT_EQ(test::WindowFaults(&f, 60).join(QLatin1Char('\n')).toStdString(), "");
        tarvo::test::hands::Click(f.btnAnuluj);
    });
    EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
    // Each source stands right under its position.
    for (int r = 0; r < shown.size(); ++r) {
        const QStringList cells = shown[r].split(QLatin1Char('|'));
        if (!cells[1].endsWith(QStringLiteral(" – źródło"))) continue;
        ASSERT_GT(r, 0);
        int above = r - 1;
        while (above > 0 && shown[above].split(QLatin1Char('|'))[1].endsWith(QStringLiteral(" – źródło"))) --above;
        const QStringList position = shown[above].split(QLatin1Char('|'));
        EXPECT_EQ(position[1] + QStringLiteral(" – źródło"), cells[1]) << shown[r].toStdString();
        EXPECT_EQ(position.mid(2, 4), cells.mid(2, 4)) << shown[r].toStdString();
    }
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

// A file of a final version imported twice: each import leaves the unit one final version of its
// plan for the resolution, the one it stored; the summary page says before "Importuj" what the
// import stores (units, resolution, versions, positions: the figures the database then holds) and
// which final version goes back to working, and "Zaimportowano!" says it went. The version's
// remarks, a memo, keep their line breaks.
TEST_F(ImportWindow, ImportingAFinalVersionLeavesTheUnitOneFinalVersion)
{
    test::ExportPlace place(false);
    const QString file = place.dir.filePath(QStringLiteral("plan_jb10.xml"));
    const QString remarks = QStringLiteral("Plan po uzgodnieniach:\r\n- wydatki bieżące\r\n\t- remonty");
    test::WritePlanFile(*a, planA.unitPlan, planA.project, {planA.projectV1}, file, [&](TPlanExportBuilder&, TExchangeTable&, TXMLDataset& xml) {
        ASSERT_EQ(xml.DataSet(kPlanVersions)->Value(0, u"STATUS").toInt(), 0);
        xml.DataSet(kPlanVersions)->SetValue(0, u"UWAGI", remarks);
    });
    place.params.Roz_jed_Regon = place.params.Roz_Zad_Kod = place.params.Roz_ZF_Kod = place.params.Roz_TZF_Kod = true;
    place.params.Roz_uchw_nazw = true;
    place.params.Save();
    start(plan.project);
    const QVariantMap unit{{QStringLiteral("J"), plan.unitPlan}, {QStringLiteral("U"), plan.project}};
    const auto finals = [&] {
        auto other = desk();
        db::Statement q(*other, QStringLiteral("SELECT WERSJA FROM PB_BUDZET_J WHERE ID_JB = :J AND ID_UCHWALY = :U AND STATUS = 0 ORDER BY WERSJA"));
        q.bindAll(unit);
        q.execute();
        QList<int> out;
        while (q.next()) out << int(q.intValue(0));
        return out;
    };
    ASSERT_EQ(finals(), QList<int>{1});  // B's own first version
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int earlier = finals().value(0);
        const int next = count(QStringLiteral("SELECT MAX(WERSJA) FROM PB_BUDZET_J WHERE ID_JB = :J AND ID_UCHWALY = :U"), unit) + 1;
        dialogs.clear();
        QString summary;
        test::WhenModalShown<TfrmImport>([&](TfrmImport& f) {
            toSummary(f, file);
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_TRUE(f.lblPodsumowanie->isVisible());
            summary = f.lblPodsumowanie->text();
            EXPECT_EQ(test::WindowFaults(&f, 60).join(QLatin1Char('\n')).toStdString(), "");
            if (round == 1) picture(f, "frmImport_podsumowanie.png");
            tarvo::test::hands::Click(f.btnDalej);
        });
        EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
        // The summary against what the database holds after the import.
        const QString unitName = committed(QStringLiteral("SELECT NAZWA FROM PB_S_JB WHERE ID_JB = :J"), unit).toString().trimmed();
        const QString senderName = a->scalar(QStringLiteral("SELECT NAZWA FROM PB_S_JB WHERE ID_JB = :J"), {{QStringLiteral("J"), planA.unitPlan}})
                                       .toString()
                                       .trimmed();
        const QString nrU = committed(QStringLiteral("SELECT NR_U FROM PB_UCHWALY WHERE ID_UCHWALY = :U"), unit).toString().trimmed();
        const QDate dataU = committed(QStringLiteral("SELECT DATA_U FROM PB_UCHWALY WHERE ID_UCHWALY = :U"), unit).toDate();
        const int positions = count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J j ON j.IDSPRAW = p.IDSPRAW"
                                                   " WHERE j.ID_JB = :J AND j.ID_UCHWALY = :U AND j.WERSJA = :W"),
                                    {{QStringLiteral("J"), plan.unitPlan}, {QStringLiteral("U"), plan.project}, {QStringLiteral("W"), next}});
        ASSERT_GT(positions, 0);
        EXPECT_EQ(summary.split(QLatin1Char('\n')),
                  (QStringList{QStringLiteral("Informacje dla importowanego dokumentu:"), QStringLiteral("Rok Budżetowy: 2011"),
                               QStringLiteral("Nazwa jednostki, z której są importowane dane: ") + senderName,
                               QStringLiteral("Nazwa jednostki, do której są importowane dane: ") + unitName,
                               QStringLiteral("Uchwała, do której zostanie zapisany plan: ") +
                                   (QStringLiteral("nr ") + nrU + QStringLiteral(" z dnia ") + dataU.toString(QStringLiteral("dd.MM.yyyy"))).trimmed(),
                               QStringLiteral("Wersje planu do zapisania: 1 (ostateczna)"),
                               QStringLiteral("Pozycje planu do zapisania: %1").arg(positions),
                               QStringLiteral("Importowany plan jest wersją ostateczną. Jednostka ma już wersję ostateczną planu dla tej uchwały"
                                              " (wersja %1): po imporcie będzie ona wersją roboczą, a ostateczną zostanie wersja zaimportowana.")
                                   .arg(earlier)}));
        EXPECT_EQ(dialogs.texts(), QStringList{kImportDone + QStringLiteral("\nDotychczasowa wersja ostateczna planu jednostki dla tej uchwały"
                                                                            " (wersja %1) jest teraz wersją roboczą.")
                                                                 .arg(earlier)});
        EXPECT_EQ(finals(), QList<int>{next});
        EXPECT_EQ(committed(QStringLiteral("SELECT STATUS FROM PB_BUDZET_J WHERE ID_JB = :J AND ID_UCHWALY = :U AND WERSJA = :W"),
                            {{QStringLiteral("J"), plan.unitPlan}, {QStringLiteral("U"), plan.project}, {QStringLiteral("W"), earlier}})
                      .toInt(),
                  1);
        EXPECT_EQ(committed(QStringLiteral("SELECT UWAGI FROM PB_BUDZET_J WHERE ID_JB = :J AND ID_UCHWALY = :U AND WERSJA = :W"),
                            {{QStringLiteral("J"), plan.unitPlan}, {QStringLiteral("U"), plan.project}, {QStringLiteral("W"), next}})
                      .toString(),
                  remarks);
    }
}

// "Importuj" refused while another desk holds the unit's final version of the resolution, which the
// import sends back to working: the refusal says why and stores nothing, the summary stays and
// the wizard can try again. "< Wstecz" and "Dalej >" show the same summary, and once the other desk
// has let the version go "Importuj" stores the file, read back from the database.
TEST_F(ImportWindow, AnImportRefusedByAnotherDeskIsTriedAgainFromTheSummary)
{
    test::ExportPlace place(false);
    const QString file = finalVersionFile(place);
    const QVariantMap unit{{QStringLiteral("J"), plan.unitPlan}, {QStringLiteral("U"), plan.project}};
    const QString versions = QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J WHERE ID_JB = :J AND ID_UCHWALY = :U");
    const int before = count(versions, unit);
    const int next = count(QStringLiteral("SELECT MAX(WERSJA) FROM PB_BUDZET_J WHERE ID_JB = :J AND ID_UCHWALY = :U"), unit) + 1;
    const int finalBefore = count(QStringLiteral("SELECT WERSJA FROM PB_BUDZET_J WHERE ID_JB = :J AND ID_UCHWALY = :U AND STATUS = 0"), unit);
    // The other desk edits the unit's final version and keeps it.
    auto other = desk();
    other->execute(QStringLiteral("UPDATE PB_BUDZET_J SET UWAGI = 'na drugim stanowisku' WHERE ID_JB = :J AND ID_UCHWALY = :U AND STATUS = 0"),
                   unit);
    bool imported = false;
    test::WhenModalShown<TfrmImport>([&](TfrmImport& f) {
        toSummary(f, file);
        ASSERT_FALSE(HasFatalFailure());
        const QString summary = f.lblPodsumowanie->text();
        ASSERT_FALSE(summary.isEmpty());
        dialogs.clear();
        tarvo::test::hands::Click(f.btnDalej);  // "Importuj"
        ASSERT_EQ(dialogs.texts(), QStringList{kImportFailed + QLatin1Char('\n') + db::kLockConflictMessage});
        EXPECT_EQ(dialogs.shown().front().kind, ui::DialogKind::Error);
        ASSERT_TRUE(f.isVisible());
        EXPECT_EQ(f.Page(), kImportSummary);
        EXPECT_TRUE(f.btnDalej->isEnabled());
        EXPECT_EQ(count(versions, unit), before);  // nothing of the store stays
        // Back and on again: the same summary, and "Importuj" still there.
        tarvo::test::hands::Click(f.btnWstecz);
        EXPECT_EQ(f.Page(), kImportContents);
        tarvo::test::hands::Click(f.btnDalej);
        ASSERT_EQ(f.Page(), kImportSummary);
        EXPECT_EQ(f.lblPodsumowanie->text(), summary);
        EXPECT_EQ(f.btnDalej->text(), QStringLiteral("&Importuj"));
        EXPECT_TRUE(f.btnDalej->isEnabled());
        // The other desk lets the version go; the import goes through.
        other->rollback();
        dialogs.clear();
        tarvo::test::hands::Click(f.btnDalej);
        imported = dialogs.texts().value(0).startsWith(kImportDone);
        EXPECT_TRUE(imported) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    });
    EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
    EXPECT_TRUE(imported);
    EXPECT_EQ(count(versions, unit), before + 1);
    // The unit's earlier final version went back to working, the one stored is the final one.
    EXPECT_EQ(committed(QStringLiteral("SELECT STATUS FROM PB_BUDZET_J WHERE ID_JB = :J AND ID_UCHWALY = :U AND WERSJA = :W"),
                        {{QStringLiteral("J"), plan.unitPlan}, {QStringLiteral("U"), plan.project}, {QStringLiteral("W"), finalBefore}})
                  .toInt(),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J WHERE ID_JB = :J AND ID_UCHWALY = :U AND STATUS = 0"), unit), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT WERSJA FROM PB_BUDZET_J WHERE ID_JB = :J AND ID_UCHWALY = :U AND STATUS = 0"), unit), next);
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J j ON j.IDSPRAW = p.IDSPRAW"
                                   " WHERE j.ID_JB = :J AND j.ID_UCHWALY = :U AND j.WERSJA = :W"),
                    {{QStringLiteral("J"), plan.unitPlan}, {QStringLiteral("U"), plan.project}, {QStringLiteral("W"), next}}),
              0);
}

// "Pobierz plan" by operators below what the file writes: one who reads everything (no "Pobierz
// dane" either), one who writes everything but only reads the sending unit (and writes another),
// one who writes everything but the unit's plan. Each is stopped on the file page with the message naming the
// unit or the right, and nothing of the file is stored: every table reads back the same.
TEST_F(ImportWindow, AnOperatorBelowTheUnitsOrThePlansRightStoresNothing)
{
    test::ExportPlace place(false);
    const QString file = finalVersionFile(place);
    const int reader = test::AddProfiledOperator(seed(), QStringLiteral("CZYTA"), {false, true, {}});
    const int otherUnit = test::AddProfiledOperator(seed(), QStringLiteral("INNA"), {true, false, {}}, {{plan.unitPlan, false}, {plan.unitOther, true}});
    const int withoutPlan = test::AddProfiledOperator(seed(), QStringLiteral("BEZPLANU"), {true, true, {QStringLiteral("P_BJ")}});
    const QString unitText = test::UnitLabel(seed(), plan.unitPlan);
    const QString prefix = QStringLiteral("Nie można wykonać importu. Operator nie ma uprawnienia do zapisu");
    const QString suffix = QStringLiteral(". Nic nie zostało zapisane.");
    const struct {
        const char* who;
        int id;
        QString refusal;
    } operators[] = {
        // The reader reads every unit: the sending unit's data is the first he may not write.
        {"a reader", reader, prefix + QStringLiteral(" danych jednostki ") + unitText + suffix},
        {"an operator who only reads the sending unit", otherUnit, prefix + QStringLiteral(" danych jednostki ") + unitText + suffix},
        {"an operator without the unit plan's right", withoutPlan, prefix + QStringLiteral(": ") + test::RightLabel(seed(), QStringLiteral("P_BJ")) + suffix},
    };
    for (const auto& o : operators) {
        SCOPED_TRACE(o.who);
        dm.reset();
        start(plan.project, QStringLiteral("2011"), o.id);
        auto committedDesk = desk();
        const auto before = test::TableChecksums(*committedDesk);
        dialogs.clear();
        test::WhenModalShown<TfrmImport>([&](TfrmImport& f) {
            tarvo::test::hands::Click(f.btnDalej);
            tarvo::test::hands::TypeInto(f.edtPlik, file);
            tarvo::test::hands::Click(f.btnDalej);
            // Stopped on the file page.
            EXPECT_EQ(f.Page(), kImportFile);
            EXPECT_EQ(dialogs.texts().join(QLatin1Char('|')).toStdString(), o.refusal.toStdString());
            tarvo::test::hands::Click(f.btnAnuluj);
        });
        EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
        EXPECT_EQ(test::ChangedTables(before, test::TableChecksums(*committedDesk)).join(QLatin1Char(' ')).toStdString(), "");
        committedDesk->close();
    }
}

// A whole-year file (the budget resolution's, subtype 0) lacking resolutions of ours that plans,
// costs, requests or remarks name: the import is refused naming each and what names it, and
// nothing is deleted or stored. A file lacking only a resolution nothing names deletes it after
// "Tak"; the budget resolution's organ plan then links the unit's adopted plans of that resolution
// alone, not the adopted plan of a change resolution the same file brings.
TEST_F(ImportWindow, AWholeYearFileNeverDeletesAResolutionAnythingNamesAndLinksOnlyTheBudgetsPlans)
{
    test::ExportPlace place(false);
    place.params.Roz_jed_Regon = place.params.Roz_Zad_Kod = place.params.Roz_ZF_Kod = place.params.Roz_TZF_Kod = true;
    place.params.Roz_uchw_nazw = true;
    place.params.Save();
    // At A the budget and the correction are adopted, each with an adopted version of the unit.
    a->execute(QStringLiteral("UPDATE PB_UCHWALY_N SET STATUS = 9, DATAZATW = DATE '2011-03-20' WHERE ID_UCHWALY IN (:B, :K)"),
               {{QStringLiteral("B"), planA.budget}, {QStringLiteral("K"), planA.correction}});
    a->execute(QStringLiteral("UPDATE PB_BUDZET_J SET STATUS = 9 WHERE IDSPRAW = :V"), {{QStringLiteral("V"), planA.correctionV1}});
    test::PlanVersionSpec bv;
    bv.idJb = planA.unitPlan;
    bv.rok = QStringLiteral("2011");
    bv.status = 9;
    bv.idUchwaly = planA.budget;
    bv.dataZatw = QDate(2011, 3, 20);
    const int budgetV = test::AddPlanVersion(*a, bv);
    test::AddPosition(*a, {budgetV, 0, QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("421"), QStringLiteral("0"), 777, QStringLiteral("W")});
    a->commit();
    // A's resolutions of the year the file carries: `numbers` of them.
    const auto wholeYearFile = [&](const QString& name, const QStringList& numbers) {
        const QString file = place.dir.filePath(name);
        test::WritePlanFile(*a, planA.unitPlan, planA.budget, {budgetV, planA.correctionV1}, file, [&](TPlanExportBuilder& b, TExchangeTable& header, TXMLDataset&) {
            TExchangeTable& r = b.FileTable(kPlanResolutions);
            r = MakePlanTable(PlanDataset(kPlanResolutions));
            db::Statement q(*a, QStringLiteral("SELECT ID_UCHWALY, ROKB, STATUS, TYPSPR, DATA_U, NR_U, PODTYP, KOLEJ_U, DATAZATW FROM PB_UCHWALY"
                                               " WHERE ROKB = '2011'"));
            q.execute();
            while (q.next()) {
                if (!numbers.contains(q.value(5).toString().trimmed())) continue;
                const int row = r.AppendRow();
                const char* f[] = {"ID_UCHWALY", "ROKB", "STATUS", "TYPSPR", "DATA_U", "NR_U", "PODTYP", "KOLEJ_U", "DATAZATW"};
                for (int i = 0; i < 9; ++i) r.SetValue(row, QString::fromLatin1(f[i]), q.value(i));
            }
            q.close();
            a->commit();
            EXPECT_EQ(header.Value(0, u"PODTYP").toInt(), 0);
        });
        return file;
    };
    const QString budgetNr = committed(QStringLiteral("SELECT TRIM(NR_U) FROM PB_UCHWALY WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), plan.budget}}).toString();
    const QString projectNr = committed(QStringLiteral("SELECT TRIM(NR_U) FROM PB_UCHWALY WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), plan.project}}).toString();
    const QString correctionNr =
        committed(QStringLiteral("SELECT TRIM(NR_U) FROM PB_UCHWALY WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), plan.correction}}).toString();

    // What names each of our resolutions, as the refusal should list it (the test's own counts).
    const auto named = [&](int resolution) {
        const struct {
            const char* table;
            const char* what;
        } tables[] = {{"PB_BUDZET_J", "plany jednostek"}, {"PB_BUDZET_O", "plany organu"}, {"PB_ZADANIA_K", "koszty zadań"},
                      {"PB_HARMONOGRAMY", "harmonogramy"}, {"PB_WNIOSKI", "wnioski o zmianę planu"}, {"PB_UWAGI", "uwagi"}};
        QStringList out;
        for (const auto& t : tables) {
            const int n = count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_UCHWALY = :U").arg(QLatin1String(t.table)), {{QStringLiteral("U"), resolution}});
            if (n > 0) out << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(t.what)).arg(n);
        }
        return out.join(QStringLiteral(", "));
    };
    start(plan.budget);
    {
        SCOPED_TRACE("the file lacks the project and the correction, which our plans name");
        ASSERT_FALSE(named(plan.project).isEmpty());
        ASSERT_FALSE(named(plan.correction).isEmpty());
        const QString file = wholeYearFile(QStringLiteral("tylko_budzet.xml"), {budgetNr});
        auto committedDesk = desk();
        const auto before = test::TableChecksums(*committedDesk);
        dialogs.clear();
        test::WhenModalShown<TfrmImport>([&](TfrmImport& f) {
            tarvo::test::hands::Click(f.btnDalej);
            tarvo::test::hands::TypeInto(f.edtPlik, file);
            tarvo::test::hands::Click(f.btnDalej);
            ASSERT_EQ(f.Page(), kImportWarnings);
            EXPECT_FALSE(f.btnDalej->isEnabled());
            tarvo::test::hands::Click(f.btnAnuluj);
        });
        EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
        // Named in the order of their resolutions, with what names each; no question asked.
        EXPECT_EQ(dialogs.texts().join(QLatin1Char('|')).toStdString(),
                  (QStringLiteral("Nie można wykonać importu! W importowanym pliku nie ma uchwał roku, których nie można usunąć, bo są z nimi"
                                  " związane dane:\nUchwała nr %1: %2.\nUchwała nr %3: %4.")
                       .arg(projectNr, named(plan.project), correctionNr, named(plan.correction)))
                      .toStdString());
        EXPECT_EQ(test::ChangedTables(before, test::TableChecksums(*committedDesk)).join(QLatin1Char(' ')).toStdString(), "");
        committedDesk->close();
    }
    {
        SCOPED_TRACE("the file lacks only a resolution nothing names");
        const int stranger = seed().scalar(QStringLiteral("INSERT INTO PB_UCHWALY_N (ID_UCHWALY, ROKB, STATUS, TYPSPR, PODTYP, NR_U, KOLEJ_U, DATA_U)"
                                                          " VALUES (0, '2011', 1, 'KP', 2, 'OBCA/1', 50, '2011-05-01') RETURNING ID_UCHWALY"))
                                 .toInt();
        seed().commit();
        seed().close();
        seedConn.reset();
        const QString file = wholeYearFile(QStringLiteral("caly_rok.xml"), {budgetNr, projectNr, correctionNr});
        // The budget's organ version as the seed links it (versions of the project among them).
        const QVariantMap links{{QStringLiteral("J"), plan.unitPlan}, {QStringLiteral("B"), plan.budget}};
        const int otherResolutionsLinked = count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_O_J l JOIN PB_BUDZET_O o ON o.IDSPRAW = l.IDSPRAW"
                                                                " JOIN PB_BUDZET_J j ON j.IDSPRAW = l.ID_BUD_J WHERE o.ID_UCHWALY = :B AND j.ID_JB = :J"
                                                                " AND j.ID_UCHWALY <> :B"),
                                                 links);
        dm.reset();
        start(plan.budget);
        dialogs.clear();
        dialogs.answer(ui::Button::Yes);
        test::WhenModalShown<TfrmImport>([&](TfrmImport& f) {
            toSummary(f, file);
            ASSERT_FALSE(HasFatalFailure());
            tarvo::test::hands::Click(f.btnDalej);
        });
        EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
        ASSERT_TRUE(dialogs.texts().join(QLatin1Char('|')).contains(kImportDone)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_UCHWALY_N WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), stranger}}), 0);
        // The correction's adopted plan came with the file and stands in the correction's organ plan.
        const QVariantMap unit{{QStringLiteral("J"), plan.unitPlan}, {QStringLiteral("B"), plan.budget}, {QStringLiteral("K"), plan.correction}};
        ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J WHERE ID_JB = :J AND ID_UCHWALY = :K AND STATUS = 9"), unit), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_O_J l JOIN PB_BUDZET_O o ON o.IDSPRAW = l.IDSPRAW"
                                       " JOIN PB_BUDZET_J j ON j.IDSPRAW = l.ID_BUD_J WHERE o.ID_UCHWALY = :K AND j.ID_JB = :J AND j.STATUS = 9"),
                        unit),
                  1);
        // The budget's organ plans link the unit's adopted budget plan and no plan of another resolution
        // beyond those linked before (the file brings no plan of the project: its versions stay as they were).
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_O_J l JOIN PB_BUDZET_O o ON o.IDSPRAW = l.IDSPRAW"
                                       " JOIN PB_BUDZET_J j ON j.IDSPRAW = l.ID_BUD_J WHERE o.ID_UCHWALY = :B AND j.ID_JB = :J AND j.ID_UCHWALY <> :B"),
                        unit),
                  otherResolutionsLinked);
        EXPECT_EQ(committed(QStringLiteral("SELECT LIST(WERSJA || ':' || STATUS) FROM (SELECT WERSJA, STATUS FROM PB_BUDZET_J WHERE ID_JB = :J"
                                           " AND ID_UCHWALY = :P ORDER BY WERSJA)"),
                            {{QStringLiteral("J"), plan.unitPlan}, {QStringLiteral("P"), plan.project}})
                      .toString(),
                  QStringLiteral("1:0,2:1,3:10"));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_O_J l JOIN PB_BUDZET_O o ON o.IDSPRAW = l.IDSPRAW"
                                       " JOIN PB_BUDZET_J j ON j.IDSPRAW = l.ID_BUD_J WHERE o.ID_UCHWALY = :B AND j.ID_JB = :J AND j.STATUS = 9"),
                        unit),
                  1);
    }
}
