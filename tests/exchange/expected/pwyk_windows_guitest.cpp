// The two wizards driven by hand: A's "Eksport Wykonania" writes SP 12's part by "&Dalej >" through
// its pages; B's "Import Wykonania" takes the file typed into "Plik XML z danymi" (Enter moves on)
// and stores it; the organ's database read back.
#include "../PWykFixture.h"
#include "exchange/expected/frmPWykExport.h"
#include "exchange/expected/frmPWykImport.h"
#include "support/WindowHands.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace tarvo;
using namespace tarvo::exchange;
namespace hands = tarvo::test::hands;

// Clicks and types through the export form on desk A and the import form on desk B, checking each
// page's widgets as it goes. A desk is started before its form is built, because the form is
// constructed on the desk's dm and params. In the first test the only link between the two sides
// is the path of the file found under A's export directory, and B's stored rows then show what
// arrived. The second test stays on A and judges the export by which files exist afterwards.
class PWykWindows : public test::PWykExchange {};

TEST_F(PWykWindows, AUnitsPartTravelsThroughBothWizardsByHand)
{
    // Declared outside both blocks because the export form is gone by the time the import form
    // needs the path.
    QString written;
    {
        A.start();
        TfrmPWykExport f(*A.dm, *A.params);
        f.Controller().dateFormat = QStringLiteral("yyyy-MM-dd");
        // Blocks without a time limit until the process has finished, so the label can be checked
        // as soon as the click returns.
        f.Controller().TransferWait = [](QProcess& p) {
            p.waitForFinished(-1);
            return false;
        };
        f.show();
        hands::Activate(f);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Eksport Wykonania"));
        hands::Click(f.btnDalej);
        // ASSERT rather than EXPECT: the next step clicks row 0, so the test must end here if the
        // grid is empty.
        ASSERT_EQ(f.grdDokumenty->rowCount(), 1);
        hands::ClickRow(f.grdDokumenty, 0);
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.pages->currentIndex(), int(kPWykPageUnits));
        // Nothing is picked in the box: SP 12 is already the current one of the two units, and its
        // part is what gets written.
        ASSERT_EQ(f.cbJednostka->count(), 2);
        EXPECT_EQ(f.cbJednostka->currentText(), QStringLiteral("SP 12 - Szkoła Podstawowa nr 12"));
        hands::Screenshot(f, "frmPWykExport.png");
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.lblPodsumowanie->text().toStdString(), "Do eksportu wybrano:\nWykonanie na dzień:31.03.2009\nRok Budżetowy:2009\nStatus:robocze");
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.lblEksport->text(), kPWykExported);
        EXPECT_TRUE(f.btnZakoncz->isVisible());
        EXPECT_TRUE(B.dialogs.texts().isEmpty()) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        const QStringList files = A.filesUnder(A.exportDir());
        ASSERT_EQ(files.size(), 1);
        written = files[0];
        hands::Click(f.btnZakoncz);
        EXPECT_FALSE(f.isVisible());
        A.stop();
    }
    {
        B.start();
        TfrmPWykImport f(*B.dm, *B.params, QStringLiteral("JAN"));
        f.show();
        hands::Activate(f);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Import Wykonania"));
        hands::Click(f.btnDalej);
        // An empty file field keeps the page.
        hands::Click(f.btnDalej);
        // Comparing with a one-element list also shows that the first click, which left the
        // opening page, raised no message.
        EXPECT_EQ(B.dialogs.texts(), QStringList{kPWykChooseFile});
        hands::TypeInto(f.edPlik, written);
        hands::Press(f, Qt::Key_Return);
        ASSERT_EQ(f.pages->currentIndex(), int(kPWykImportHeader));
        // QTableWidget::item() gives null for a cell without an item, so the row count must hold
        // before the cell's text is read.
        ASSERT_EQ(f.grdNaglowek->rowCount(), 1);
        EXPECT_EQ(f.grdNaglowek->item(0, 0)->text(), QStringLiteral("31.03.2009"));
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.pages->currentIndex(), int(kPWykImportUnitPart));
        EXPECT_EQ(f.grdJednostka->item(0, 0)->text(), QStringLiteral("Szkoła Podstawowa nr 12"));
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.pages->currentIndex(), int(kPWykImportSummary));
        EXPECT_TRUE(f.lblPodsumowanie->text().contains(QStringLiteral("Nazwa jednostki, do której są importowane dane: Szkoła Podstawowa nr 12")));
        hands::Screenshot(f, "frmPWykImport.png");
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.lblImport->text(), kPWykImported);
        hands::Click(f.btnZakoncz);
        B.stop();
    }
    // The rows are joined into one string, so their order counts as well as their number, and a
    // failure prints both whole lists.
    EXPECT_EQ(B.contents().join(QLatin1Char('\n')).toStdString(),
              (QStringList{QStringLiteral("2009-03-31|1|123456785|W|801|80101|421|0|-|1500.25"),
                           QStringLiteral("2009-03-31|1|123456785|W|801|80101|426|0|ZAD-1|320")})
                  .join(QLatin1Char('\n'))
                  .toStdString());
}

// "Wszystkie Zatwierdzone" writes the approved parts whose box "Zazn." stays ticked: a box
// unticked by hand (Space on it) leaves its unit out, and with every box unticked "&Dalej >" does
// not go on.
TEST_F(PWykWindows, AllApprovedWritesOnlyThePartsLeftTicked)
{
    A.params->WysFTP = false;
    A.params->Save();
    // Without a WHERE clause both units' parts change. The commit must come before the wizard
    // reads, since other transactions see only committed rows.
    A.seed().execute(QStringLiteral("UPDATE PB_PWYK_J SET STATUS = 9"));
    A.seed().commit();
    A.start();
    {
        TfrmPWykExport f(*A.dm, *A.params);
        f.Controller().dateFormat = QStringLiteral("yyyy-MM-dd");
        f.show();
        hands::Activate(f);
        hands::Click(f.btnDalej);
        hands::ClickRow(f.grdDokumenty, 0);
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.pages->currentIndex(), int(kPWykPageUnits));
        hands::ChooseTab(f.tabs, 1);
        ASSERT_EQ(f.grdZatwierdzone->rowCount(), 2);
        // Fixes which row is which: with SP 12 in row 0, the row ticked again below is SP 14.
        ASSERT_EQ(f.grdZatwierdzone->item(0, 1)->text(), QStringLiteral("Szkoła Podstawowa nr 12"));
        // Clicking column 0 makes the box's cell current, then Space flips it. The check for
        // Unchecked therefore also proves that the box started ticked.
        const auto untick = [&](int row) {
            hands::ClickRow(f.grdZatwierdzone, row, 0);
            QTest::keyClick(f.grdZatwierdzone, Qt::Key_Space);
            EXPECT_EQ(f.grdZatwierdzone->item(row, 0)->checkState(), Qt::Unchecked);
        };
        untick(0);
        untick(1);
        EXPECT_FALSE(f.btnDalej->isEnabled());
        // The same click and Space, but not through untick, which expects the box to end up
        // unticked.
        hands::ClickRow(f.grdZatwierdzone, 1, 0);
        QTest::keyClick(f.grdZatwierdzone, Qt::Key_Space);
        EXPECT_TRUE(f.btnDalej->isEnabled());
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.pages->currentIndex(), int(kPWykPageSummary));
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.lblEksport->text(), kPWykExported);
        EXPECT_TRUE(A.dialogs.texts().isEmpty() && B.dialogs.texts().isEmpty()) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        hands::Click(f.btnZakoncz);
    }
    A.stop();
    // Equality with the whole list: a file written for SP 12 would fail it just as a missing SP 14
    // file would.
    EXPECT_EQ(A.filesUnder(A.exportDir()),
              QStringList{A.exportDir() + QStringLiteral("/2009/Przewidywane_Wykonanie_2009_03_31/SP_14/SP_14_Przewidywane_Wykonanie_2009_03_31.xml")});
}
