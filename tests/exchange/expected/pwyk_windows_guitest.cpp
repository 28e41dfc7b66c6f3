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
#include <QTableWidget>

using namespace tarvo;
using namespace tarvo::exchange;
namespace hands = tarvo::test::hands;

class PWykWindows : public test::PWykExchange {};

TEST_F(PWykWindows, AUnitsPartTravelsThroughBothWizardsByHand)
{
    QString written;
    {
        A.start();
        TfrmPWykExport f(*A.dm, *A.params);
        f.Controller().dateFormat = QStringLiteral("yyyy-MM-dd");
        f.Controller().TransferWait = [](QProcess& p) {
            p.waitForFinished(-1);
            return false;
        };
        f.show();
        hands::Activate(f);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Eksport Wykonania"));
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.grdDokumenty->rowCount(), 1);
        hands::ClickRow(f.grdDokumenty, 0);
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.pages->currentIndex(), int(kPWykPageUnits));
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
        EXPECT_EQ(B.dialogs.texts(), QStringList{kPWykChooseFile});
        hands::TypeInto(f.edPlik, written);
        hands::Press(f, Qt::Key_Return);
        ASSERT_EQ(f.pages->currentIndex(), int(kPWykImportHeader));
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
    EXPECT_EQ(B.contents().join(QLatin1Char('\n')).toStdString(),
              (QStringList{QStringLiteral("2009-03-31|1|123456785|W|801|80101|421|0|-|1500.25"),
                           QStringLiteral("2009-03-31|1|123456785|W|801|80101|426|0|ZAD-1|320")})
                  .join(QLatin1Char('\n'))
                  .toStdString());
}
