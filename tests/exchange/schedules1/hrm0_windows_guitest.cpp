// The two first-generation schedule wizards opened as the main window opens them with the first
// generation chosen ("Wyślij harmonogram" and "Pobierz harmonogram", VerHarm "0") and driven by
// hand: A's export under the budget resolution writes SP 12's adopted versions and closes after
// the transfer; B's import takes the file typed into "Plik XML z danymi" and lands it; the
// resolutions page pairs by hand only with two own adopted resolutions.
#include "Hrm0Fixture.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "exchange/Exchange.h"
#include "exchange/schedules1/frmHrm0Eksport.h"
#include "exchange/schedules1/frmHrm0Import.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"
#include "support/WindowHands.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>

using namespace tarvo;
using namespace tarvo::exchange;
namespace hands = tarvo::test::hands;

class Hrm0Windows : public test::Hrm0Exchange {
protected:
    core::TDispatcher::Result command(test::ExchangeDesk& d, const char* item)
    {
        core::TCommandRegistry registry;
        RegisterExchangeOpeners(registry, {[&d] { return d.dm.get(); }, [&d] { return d.params.get(); }, [] { return QStringLiteral("JAN"); }});
        test::OpenDispatchHost host;
        host.verHarm = QStringLiteral("0");
        core::TDispatcher dispatcher(registry, host);
        return dispatcher.ItemClick(QLatin1String(item));
    }
    // A's budget-resolution file of SP 12 written through the export window.
    QString exportByHand()
    {
        A.start();
        EXPECT_TRUE(A.dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), budget[&A]));
        bool closed = false;
        test::WhenModalShown<TfrmHrm0Eksport>([&](TfrmHrm0Eksport& f) {
            f.Controller().dateFormat = QStringLiteral("yyyy-MM-dd");
            f.Controller().TransferWait = [](QProcess& p) {
                p.waitForFinished(-1);
                return false;
            };
            hands::Activate(f);
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Eksport Harmonogramu"));
            hands::Click(f.btnDalej);
            ASSERT_EQ(f.pages->currentIndex(), int(kHrm0PageChoice));
            EXPECT_EQ(f.lblCaption->text(), QStringLiteral("Wybór  Harmonogramu"));
            // Budget mode: every adopted version goes, the version list is not shown.
            EXPECT_TRUE(f.rbWybrana->isChecked());
            EXPECT_TRUE(f.rbWszystkie->isEnabled());
            EXPECT_FALSE(f.GridHarm->isVisible());
            hands::StepListTo(f.lcJednostka, sp12[&A]);
            EXPECT_EQ(f.lcJednostka->currentText(), QStringLiteral("SP 12 - Szkoła Podstawowa nr 12"));
            // "Wszystkie Uchwalone " hides the unit; "Wybrana Jednostka" shows it again.
            hands::Click(f.rbWszystkie);
            EXPECT_FALSE(f.lcJednostka->isVisible());
            hands::Click(f.rbWybrana);
            EXPECT_TRUE(f.lcJednostka->isVisible());
            hands::Screenshot(f, "frmHrm0Eksport.png");
            // Enter on the unit list moves on, it never closes the window.
            f.lcJednostka->setFocus();
            hands::Press(f, Qt::Key_Return);
            ASSERT_EQ(f.pages->currentIndex(), int(kHrm0PageSummary));
            EXPECT_TRUE(f.isVisible());
            EXPECT_EQ(f.mPodsumowanie->toPlainText(),
                      QStringLiteral("Do eksportu wybrano:Harmonogram\nRok Budżetowy:2009\nStatus:zatwierdzony\n "));
            hands::Click(f.btnDalej);
            EXPECT_EQ(f.lblEksport->text(), kHrm0Exported);
            closed = !f.isVisible();
            if (!closed) f.close();
        });
        EXPECT_EQ(command(A, "MMb_Hrm_eksport"), core::TDispatcher::Result::Done);
        EXPECT_TRUE(closed);
        A.stop();
        const QStringList files = A.filesUnder(A.exportDir());
        EXPECT_EQ(files.size(), 1);
        return files.value(0);
    }
};

TEST_F(Hrm0Windows, ABudgetFileTravelsThroughBothWizardsByHand)
{
    const QString file = exportByHand();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(A.recorded().value(0), QStringLiteral("1"));

    B.start();
    test::WhenModalShown<TfrmHrm0Import>([&](TfrmHrm0Import& f) {
        hands::Activate(f);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Import Harmonogramu"));
        hands::Click(f.btnDalej);
        // An empty file field keeps the page.
        hands::Press(f, Qt::Key_Return);
        EXPECT_EQ(B.dialogs.texts(), QStringList{kHrm0ChooseFile});
        ASSERT_EQ(f.pages->currentIndex(), int(kHrm0ImportFile));
        hands::TypeInto(f.edtPlik, file);
        hands::Press(f, Qt::Key_Return);
        ASSERT_EQ(f.pages->currentIndex(), int(kHrm0ImportSchedule));
        ASSERT_EQ(f.grdHarm->rowCount(), 3);
        EXPECT_EQ(f.grdHarm->item(0, 1)->text(), QStringLiteral("zatwierdzony"));
        // The file's resolutions all match: the resolutions page is passed over.
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.pages->currentIndex(), int(kHrm0ImportSummary));
        EXPECT_TRUE(f.mPodsuowanie->toPlainText().contains(QStringLiteral("Nazwa jednostki, do której są importowane dane: Szkoła Podstawowa nr 12")));
        EXPECT_TRUE(f.mPodsuowanie->toPlainText().contains(QStringLiteral("Status harmonogramu : zatwierdzony")));
        hands::Screenshot(f, "frmHrm0Import.png");
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.lblImport->text(), kHrm0Imported);
        hands::Click(f.btnZakoncz);
    });
    EXPECT_EQ(command(B, "MMb_Hrm_import"), core::TDispatcher::Result::Done);
    B.stop();
    QStringList a = schedules(A);
    a.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("XX/5/2009")); });
    EXPECT_EQ(schedules(B).join(QLatin1Char('\n')).toStdString(), a.join(QLatin1Char('\n')).toStdString());
}

TEST_F(Hrm0Windows, TheResolutionsPagePairsByHandOnlyWithTwoOwnAdoptedResolutions)
{
    const QString file = exportByHand();
    ASSERT_FALSE(file.isEmpty());
    // B's XX/3 numbered otherwise, and only the budget adopted.
    db::Connection& b = B.seed();
    b.execute(QStringLiteral("UPDATE PB_UCHWALY SET NR_U = 'XX/3a/2009' WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), change[&B][1]}});
    b.execute(QStringLiteral("UPDATE PB_UCHWALY SET STATUS = 1 WHERE ID_UCHWALY <> :U"), {{QStringLiteral("U"), budget[&B]}});
    b.commit();

    B.start();
    test::WhenModalShown<TfrmHrm0Import>([&](TfrmHrm0Import& f) {
        hands::Activate(f);
        hands::Click(f.btnDalej);
        hands::TypeInto(f.edtPlik, file);
        hands::Click(f.btnDalej);
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.pages->currentIndex(), int(kHrm0ImportResolutions));
        EXPECT_TRUE(f.btnPrzypisz->isVisible());
        ASSERT_EQ(f.DBGrid_UchwalaImp->rowCount(), 4);
        ASSERT_EQ(f.DBGrid_Uchwala->rowCount(), 1);
        hands::ClickRow(f.DBGrid_UchwalaImp, 0);
        hands::Click(f.btnPrzypisz);
        EXPECT_EQ(f.DBGrid_UchwalaImp->rowCount(), 4);
        hands::Screenshot(f, "frmHrm0Import_uchwaly.png");
        hands::Click(f.btnDalej);
        EXPECT_EQ(B.dialogs.texts(), QStringList{kHrm0PairingUnfinished});
        EXPECT_EQ(f.pages->currentIndex(), int(kHrm0ImportResolutions));
        hands::Click(f.btnAnuluj);
    });
    EXPECT_EQ(command(B, "MMb_Hrm_import"), core::TDispatcher::Result::Done);
    B.stop();
    EXPECT_EQ(versionsOf(B, changePlanB), QStringList{QStringLiteral("1:9")});
}

// The usual budget, the unit's plan adopted under the budget resolution itself: its adopted
// schedule goes with the changes' and B lands it on its adopted plan of SP 12 under its own budget
// resolution.
TEST_F(Hrm0Windows, TheBudgetResolutionsOwnScheduleTravelsByHand)
{
    const int planB = budgetsOwnPlan();
    const QString file = exportByHand();
    ASSERT_FALSE(file.isEmpty());

    B.start();
    test::WhenModalShown<TfrmHrm0Import>([&](TfrmHrm0Import& f) {
        hands::Activate(f);
        hands::Click(f.btnDalej);
        hands::TypeInto(f.edtPlik, file);
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.pages->currentIndex(), int(kHrm0ImportSchedule));
        EXPECT_EQ(f.grdHarm->rowCount(), 4);
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.pages->currentIndex(), int(kHrm0ImportSummary)) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.lblImport->text(), kHrm0Imported);
        hands::Click(f.btnZakoncz);
    });
    EXPECT_EQ(command(B, "MMb_Hrm_import"), core::TDispatcher::Result::Done);
    B.stop();
    EXPECT_EQ(B.dialogs.texts(), QStringList{});
    EXPECT_EQ(versionsOf(B, planB), QStringList{QStringLiteral("1:9")});
    QStringList a = schedules(A);
    a.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("XX/5/2009")); });
    ASSERT_EQ(a.filter(QStringLiteral("XX/1/2009|")).size(), 3);
    EXPECT_EQ(schedules(B).join(QLatin1Char('\n')).toStdString(), a.join(QLatin1Char('\n')).toStdString());
}

TEST_F(Hrm0Windows, TheImportOfAYearWithoutResolutionsOpensNothing)
{
    test::AddYear(B.seed(), QStringLiteral("2010"));
    B.seed().commit();
    B.start();
    ASSERT_TRUE(B.dm->SetYear(QStringLiteral("2010")));
    EXPECT_EQ(command(B, "MMb_Hrm_import"), core::TDispatcher::Result::Done);
    EXPECT_EQ(B.dialogs.texts(), QStringList{kHrm0NoResolutions});
    B.stop();
}
