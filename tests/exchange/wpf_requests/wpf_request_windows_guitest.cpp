// The two wizards driven by hand: A's "Eksport wniosków WPF" writes request 5/2009 of SP 12 into
// its exchange tree by "&Dalej >"; B's "Import wniosków WPF" (transfer off: no unit combo, no fetch
// button) takes the file typed into "Plik XML z danymi" (Enter moves on, never closes) and stores
// it; B's database read back.
#include "../WPFWnFixture.h"
#include "exchange/wpf_requests/frmWPFWnioskiEksport.h"
#include "exchange/wpf_requests/frmWPFWnioskiImport.h"
#include "support/WindowHands.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>

using namespace tarvo;
using namespace tarvo::exchange;
namespace hands = tarvo::test::hands;

class WPFWnWindows : public test::WPFWnExchange {};

TEST_F(WPFWnWindows, ARequestTravelsThroughBothWizardsByHand)
{
    // Carries the path of the exported file out of A's block into B's, where it is typed in by
    // hand.
    QString written;
    {
        A.start();
        TfrmWPFWnioskiEksport f(*A.dm, *A.params);
        f.Controller().dateFormat = QStringLiteral("yyyy-MM-dd");
        f.Controller().TransferWait = noWait;
        // A fixed clock, half past nothing in particular but always 30 June 2009 at 10:00, keeps
        // the export independent of the day the test runs.
        f.Controller().Clock = [] { return QDateTime(QDate(2009, 6, 30), QTime(10, 0)); };
        f.show();
        hands::Activate(f);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Eksport wniosków WPF"));
        EXPECT_EQ(f.lblCaption->text(), QStringLiteral("Eksport Wniosku WPF"));
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.pages->currentIndex(), int(kWPFWnPageChoice));
        EXPECT_EQ(f.lblSubtitle->text(), QStringLiteral("Wybierz jednostkę oraz wnoisek  który chcesz  wyeksportować"));
        EXPECT_EQ(f.cbJednostka->currentText(), QStringLiteral("SP 12 - Szkoła Podstawowa nr 12"));
        // Stops the test on another row count, since item() gives a null pointer for a cell that
        // does not exist.
        ASSERT_EQ(f.grdWnioski->rowCount(), 2);
        EXPECT_EQ(f.grdWnioski->item(0, 0)->text(), QStringLiteral("5/2009"));
        EXPECT_EQ(f.grdWnioski->item(0, 2)->text(), QStringLiteral("roboczy"));
        EXPECT_EQ(f.grdWnioski->item(0, 3)->text(), QStringLiteral("15.03.2009"));
        // Enter in the grid moves on to the summary; it does not close the window.
        hands::ClickRow(f.grdWnioski, 1);
        hands::ClickRow(f.grdWnioski, 0);
        hands::Screenshot(f, "frmWPFWnioskiEksport.png");
        hands::Press(f, Qt::Key_Return);
        ASSERT_TRUE(f.isVisible());
        ASSERT_EQ(f.pages->currentIndex(), int(kWPFWnPageSummary));
        EXPECT_EQ(f.lblPodsumowanie->text(), QStringLiteral("Do eksportu wybrano: Wniosek WPF\nRok Budżetowy:2009\nStatus:roboczy\n "));
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.lblEksport->text(), kWPFWnExported);
        EXPECT_TRUE(f.btnZakoncz->isVisible());
        EXPECT_TRUE(A.dialogs.texts().isEmpty()) << A.dialogs.texts().join(QLatin1Char('|')).toStdString();
        // Enter on the last page does not close it either.
        hands::Press(f, Qt::Key_Return);
        EXPECT_TRUE(f.isVisible());
        const QStringList files = A.filesUnder(A.exportDir());
        // Exactly one file may lie in the export folder; the check also guards files[0] below.
        ASSERT_EQ(files.size(), 1);
        written = files[0];
        hands::Click(f.btnZakoncz);
        EXPECT_FALSE(f.isVisible());
        // A is stopped before B starts, so the two sides never run at the same time in this test.
        A.stop();
    }
    {
        B.start();
        TfrmWPFWnioskiImport f(*B.dm, *B.params, QStringLiteral("JAN"));
        f.show();
        hands::Activate(f);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Import wniosków WPF"));
        EXPECT_FALSE(f.pnlJednostka->isVisible());
        EXPECT_FALSE(f.btnListaFTP->isVisible());
        hands::Click(f.btnDalej);
        // An empty file field keeps the page.
        hands::Press(f, Qt::Key_Return);
        // The whole list is compared, so the refusal must show this one message and nothing else.
        EXPECT_EQ(B.dialogs.texts(), QStringList{kWPFWnChooseFile});
        ASSERT_EQ(f.pages->currentIndex(), int(kWPFWnImportFile));
        hands::TypeInto(f.edtPlik, written);
        hands::Press(f, Qt::Key_Return);
        ASSERT_TRUE(f.isVisible());
        ASSERT_EQ(f.pages->currentIndex(), int(kWPFWnImportRequest));
        EXPECT_EQ(f.lblSubtitle->text(), QStringLiteral("Wniosek jednostkowy WPF"));
        ASSERT_EQ(f.grdWniosek->rowCount(), 1);
        EXPECT_EQ(f.grdWniosek->item(0, 0)->text(), QStringLiteral("5/2009"));
        EXPECT_EQ(f.grdWniosek->item(0, 1)->text(), QStringLiteral("10.03.2009"));
        EXPECT_EQ(f.grdWniosek->item(0, 2)->text(), QStringLiteral("roboczy"));
        // Column 4 is blank although the cell exists; its text is an empty string, not a missing
        // item.
        EXPECT_EQ(f.grdWniosek->item(0, 4)->text(), QString());  // approved before 2000: cleared
        EXPECT_EQ(f.chkMapZad->text(), QStringLiteral("zadań"));
        EXPECT_EQ(f.chkShowMapZF->text(), QStringLiteral("źródeł finansowania "));
        hands::Screenshot(f, "frmWPFWnioskiImport.png");
        hands::Click(f.btnDalej);
        // The collected dialog texts are printed on failure, because a refused step explains
        // itself there and not in the page index.
        ASSERT_EQ(f.pages->currentIndex(), int(kWPFWnImportSummary)) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(f.lblPodsumowanie->text().contains(QStringLiteral("Nazwa jednostki, do której są importowane dane: Szkoła Podstawowa nr 12")));
        EXPECT_TRUE(f.lblPodsumowanie->text().contains(QStringLiteral("Status wniosku : roboczy")));
        EXPECT_FALSE(f.lblPodsumowanie->text().contains(QStringLiteral("OSTRZEŻENIE")));
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.lblImport->text(), kWPFWnImported) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        hands::Click(f.btnZakoncz);
        B.stop();
    }
    // filter() keeps the entries containing the given text, here the task lines. The exact list
    // also fixes their order and their markers, +Z for the changed name and +N for the new task.
    EXPECT_EQ(requestContents(B).filter(QStringLiteral("ZAD|")),
              (QStringList{QStringLiteral("ZAD|ZAD-C|+Z|zmiana nazwy"), QStringLiteral("ZAD|ZAD-N|+N|nowe zadanie")}));
    EXPECT_EQ(requestContents(B).filter(QStringLiteral("ZF|")).size(), 12);
}

// Covers the path where choosing a unit replaces typing a file name: moving on from the first page
// runs the fetch and fills the file field.
TEST_F(WPFWnWindows, WithTransferOnTheChosenUnitsFileIsFetchedIntoTheFileField)
{
    // The organ's transfer program brings A's file into B's exchange folder.
    const QString sent = exportRequest();
    ASSERT_FALSE(sent.isEmpty());
    // The unit's folder must exist first, because QFile::copy does not create directories.
    QDir().mkpath(B.exportDir() + QStringLiteral("/SP_12"));
    const QString fetched = B.exportDir() + QStringLiteral("/SP_12/wniosek.xml");
    ASSERT_TRUE(QFile::copy(sent, fetched));
    B.params->WysFTP = true;
    // The setting is saved before B starts and before the window is built, as the window's visible
    // controls depend on it.
    B.params->Save();
    test::ScopedEnv bring{"FAKE_TRANSFER_FETCHED", fetched};
    // Clears what the export above may have recorded, so that entry 0 read below belongs to the
    // fetch.
    QFile::remove(A.record);

    B.start();
    TfrmWPFWnioskiImport f(*B.dm, *B.params, QStringLiteral("JAN"));
    f.Controller().TransferWait = noWait;
    f.show();
    hands::Activate(f);
    ASSERT_TRUE(f.pnlJednostka->isVisible());
    EXPECT_TRUE(f.btnListaFTP->isVisible());
    EXPECT_EQ(f.pnlJednostka->title(), QStringLiteral("Wybierz jednostkę budżetową dla ktorej  chcesz zaimportować dokument"));
    EXPECT_EQ(f.btnListaFTP->text(), QStringLiteral("Sprawdź  nowe pliki na serwerze FTP"));
    hands::StepListTo(f.cbJednostka, QStringLiteral("SP 12"));
    hands::Click(f.btnDalej);
    ASSERT_EQ(f.pages->currentIndex(), int(kWPFWnImportFile)) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
    // Canonical paths make two spellings of one file equal. A path that does not exist would give
    // an empty string and fail against the real file.
    EXPECT_EQ(QFileInfo(f.edtPlik->text()).canonicalFilePath(), QFileInfo(fetched).canonicalFilePath());
    EXPECT_EQ(A.recorded().value(0), QStringLiteral("2"));
    // Three steps remain: from the file page to the request, from there to the summary, and from
    // the summary to the import itself.
    hands::Click(f.btnDalej);
    hands::Click(f.btnDalej);
    hands::Click(f.btnDalej);
    EXPECT_EQ(f.lblImport->text(), kWPFWnImported) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
    hands::Click(f.btnZakoncz);
    B.stop();
    EXPECT_EQ(requestContents(B).filter(QStringLiteral("ZAD|")).size(), 2);
}
