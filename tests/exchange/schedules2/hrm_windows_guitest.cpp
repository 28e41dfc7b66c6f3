// The two schedule wizards opened by "Wyślij harmonogram" and "Pobierz harmonogram" of the second
// generation and driven by hand: A's "Eksport Harmonogramu" sends SP 12's resolution schedule by
// "&Dalej >" through its pages; B's "Import Harmonogramu" takes the file typed into "Plik XML z
// danymi", the resolution chosen on its page, and stores it; B's database read back. A year
// without resolutions opens no import window.
#include "../EachOperator.h"
#include "../HrmFixture.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "exchange/Exchange.h"
#include "exchange/schedules2/frmHrmEksport.h"
#include "exchange/schedules2/frmHrmImport.h"
#include "core/signin/Rights.h"
#include "support/Accounts.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"
#include "support/ReadOnlyWalk.h"
#include "support/WindowHands.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

using namespace tarvo;
using namespace tarvo::exchange;
namespace hands = tarvo::test::hands;

namespace {

QString q(const char* t) { return QString::fromUtf8(t); }

}  // namespace

class HrmWindows : public test::HrmExchange {
protected:
    core::TDispatcher::Result command(test::ExchangeDesk& d, const char* item, core::TRights* rights = nullptr)
    {
        core::TCommandRegistry registry;
        RegisterExchangeOpeners(registry,
                                {[&d] { return d.dm.get(); }, [&d] { return d.params.get(); }, [] { return q("JAN"); }, [rights] { return rights; }});
        core::TDispatcher dispatcher(registry, host);
        return dispatcher.ItemClick(QString::fromLatin1(item));
    }
    test::OpenDispatchHost host;  // VerHarm "1": the second generation
};

TEST_F(HrmWindows, AResolutionScheduleTravelsThroughBothWizardsByHand)
{
    A.start();
    bool shown = false;
    test::WhenModalReady<TfrmHrmEksport>([&](TfrmHrmEksport& f) {
        shown = true;
        f.Controller().dateFormat = q("yyyy-MM-dd");
        f.Controller().TransferWait = [](QProcess& p) {
            p.waitForFinished(-1);
            return false;
        };
        hands::Activate(f);
        EXPECT_EQ(f.windowTitle(), q("Eksport Harmonogramu"));
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.pages->currentIndex(), int(kHrmPageChoice));
        EXPECT_FALSE(f.rgZakres->isVisible());
        hands::StepListTo(f.lcJednostka, sp12[&A]);
        ASSERT_EQ(f.GridHarm->rowCount(), 2);
        EXPECT_EQ(f.GridHarm->item(0, 1)->text(), q("20.01.2009"));
        EXPECT_EQ(f.GridHarm->item(0, 2)->text(), q("XX/1/2009"));
        hands::ClickRow(f.GridHarm, 1);
        EXPECT_EQ(f.GridWersje->item(0, 1)->text(), q("zatwierdzony"));
        hands::ClickRow(f.GridHarm, 0);
        ASSERT_EQ(f.GridWersje->rowCount(), 1);
        EXPECT_EQ(f.GridWersje->item(0, 1)->text(), q("roboczy"));
        hands::ClickRow(f.GridWersje, 0);
        hands::Screenshot(f, "frmHrmEksport.png");
        // Enter in the unit list goes one page on, never closes.
        QTest::keyClick(f.lcJednostka, Qt::Key_Return);
        EXPECT_TRUE(f.isVisible());
        ASSERT_EQ(f.pages->currentIndex(), int(kHrmPageSummary));
        EXPECT_EQ(f.mPodsumowanie->toPlainText(), q("Do eksportu wybrano:Harmonogram\nRok Budżetowy:2009\nStatus:roboczy\n "));
        hands::Click(f.btnDalej);
        // Sent through the transfer program: the window closes.
        EXPECT_EQ(f.lblEksport->text(), kHrmExported);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(command(A, "MMb_Hrm_eksport"), core::TDispatcher::Result::Done);
    EXPECT_TRUE(shown);
    A.stop();
    const QStringList files = A.filesUnder(A.exportDir());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(A.recorded().value(0), q("1"));

    B.params->Roz_uchw_nazw = false;
    B.params->Save();
    {
        // A later change resolution of B's year, listed above the budget resolution the schedule
        // is for: the one chosen on the pairing page is not the list's first.
        auto b = B.db.connect();
        test::AddResolution(*b, {q("2009"), 9, q("KP"), 2, QDate(2009, 2, 10), 2, q("XX/2/2009")});
        b->commit();
        b->close();
    }
    B.start();
    shown = false;
    test::WhenModalReady<TfrmHrmImport>([&](TfrmHrmImport& f) {
        shown = true;
        f.Controller().dateFormat = q("yyyy-MM-dd");
        hands::Activate(f);
        EXPECT_EQ(f.windowTitle(), q("Import Harmonogramu"));
        EXPECT_FALSE(f.btnListaFTP->isVisible());
        hands::Click(f.btnDalej);
        // Nothing typed: the page stays with its message.
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.pages->currentIndex(), int(kHrmImportFile));
        EXPECT_EQ(B.dialogs.texts(), QStringList{kHrmChooseFile});
        hands::TypeInto(f.edtPlik, files[0]);
        // Enter in the file field goes one page on, never closes.
        QTest::keyClick(f.edtPlik, Qt::Key_Return);
        EXPECT_TRUE(f.isVisible());
        ASSERT_EQ(f.pages->currentIndex(), int(kHrmImportSchedule)) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        // The detail levels were asked for, captioned "Tarvo", and taken.
        EXPECT_TRUE(B.dialogs.texts().contains(kHrmNoLevelsQuestion));
        ASSERT_EQ(f.grdHarmonogram->rowCount(), 1);
        EXPECT_EQ(f.grdHarmonogram->item(0, 1)->text(), q("20.01.2009"));
        EXPECT_EQ(f.grdHarmonogram->item(0, 2)->text(), q("XX/1/2009"));
        EXPECT_EQ(f.grdHarmonogram->item(0, 3)->text(), q("roboczy"));
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.pages->currentIndex(), int(kHrmImportResolution));
        EXPECT_EQ(f.DBGrid_UchwalaImp->rowCount(), 1);
        ASSERT_EQ(f.DBGrid_Uchwala->rowCount(), 2);
        int budget = -1;
        for (int r = 0; r < f.DBGrid_Uchwala->rowCount(); ++r)
            if (f.DBGrid_Uchwala->item(r, 3)->text() == q("XX/1/2009")) budget = r;
        ASSERT_GT(budget, 0) << "the budget resolution stands first: the choice would not show";
        // Next before the choice: the message, the page stays.
        B.dialogs.clear();
        hands::Click(f.btnDalej);
        EXPECT_EQ(B.dialogs.texts(), QStringList{kHrmResolutionsUnfinished});
        EXPECT_EQ(f.pages->currentIndex(), int(kHrmImportResolution));
        hands::ClickRow(f.DBGrid_UchwalaImp, 0);
        hands::ClickRow(f.DBGrid_Uchwala, budget);
        hands::Screenshot(f, "frmHrmImport.png");
        hands::Click(f.btnPrzypisz);
        EXPECT_EQ(f.DBGrid_UchwalaImp->rowCount(), 0);
        // The highlight stays on the resolution chosen, the one the schedule is stored for.
        EXPECT_EQ(f.DBGrid_Uchwala->currentRow(), budget);
        EXPECT_EQ(f.DBGrid_Uchwala->item(f.DBGrid_Uchwala->currentRow(), 3)->text(), q("XX/1/2009"));
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.pages->currentIndex(), int(kHrmImportSummary)) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(f.mPodsuowanie->toPlainText().contains(q("Nazwa jednostki, do której są importowane dane: Szkoła Podstawowa nr 12")));
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.lblImport->text(), kHrmImported);
        hands::Click(f.btnZakoncz);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(command(B, "MMb_Hrm_import"), core::TDispatcher::Result::Done);
    EXPECT_TRUE(shown);
    B.stop();
    QStringList expected;
    for (const QString& l : schedules(A))
        if (l.startsWith(QLatin1String("2009-01-20"))) expected << l;
    EXPECT_EQ(schedules(B).join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(scalar(B, "SELECT ID_UCHWALY FROM PB_HARMONOGRAMY").toInt(), resolution[&B]);
}

TEST_F(HrmWindows, AYearWithoutResolutionsOpensNoImportWindow)
{
    auto b = B.db.connect();
    b->execute(q("DELETE FROM PB_UCHWALY WHERE ROKB = '2009'"));
    b->commit();
    b->close();
    B.start();
    EXPECT_EQ(command(B, "MMb_Hrm_import"), core::TDispatcher::Result::Done);
    EXPECT_EQ(B.dialogs.texts(), QStringList{kHrmNoResolutions});
    B.stop();
}

// "Wyślij harmonogram" marks the version it sends: an operator who only reads the unit's schedules,
// and one who reads the unit, is told so and sends nothing (no file, the version unmarked, every
// table as it was); one who writes them sends it.
TEST_F(HrmWindows, AnOperatorWhoMayNotWriteTheSchedulesSendsNothing)
{
    db::Connection& a = A.seed();
    const QString unitText = test::UnitLabel(a, sp12[&A]);
    const QString scheduleRight = test::RightLabel(a, q("P_HJ"));
    const QString prefix = q("Nie można wysłać dokumentu. Operator nie ma uprawnienia do zapisu");
    const QString suffix = q(". Nic nie zostało zapisane.");
    const struct {
        const char* who;
        int id;
        QString refusal;  // empty: sent
    } operators[] = {
        {"an operator who only reads the schedules", test::AddProfiledOperator(a, q("BEZHJ"), {true, true, {q("P_HJ")}}),
         prefix + q(": ") + scheduleRight + suffix},
        {"an operator who only reads the unit", test::AddProfiledOperator(a, q("INNA"), {true, false, {}}, {{sp12[&A], false}}),
         prefix + q(" danych jednostki ") + unitText + suffix},
        {"an operator who writes them", test::AddProfiledOperator(a, q("PISZE"), {true, true, {}}), {}},
    };
    a.close();
    A.seedConn.reset();
    test::ForEachOperator(A, operators, [&](const auto& o, core::TRights& rights, const auto& committed, const auto& before) {
        const int filesBefore = int(A.filesUnder(A.exportDir()).size());
        B.dialogs.clear();
        test::WhenModalReady<TfrmHrmEksport>([&](TfrmHrmEksport& f) {
            f.Controller().dateFormat = q("yyyy-MM-dd");
            f.Controller().TransferWait = [](QProcess& p) {
                p.waitForFinished(-1);
                return false;
            };
            hands::Activate(f);
            hands::Click(f.btnDalej);
            hands::StepListTo(f.lcJednostka, sp12[&A]);
            hands::ClickRow(f.GridHarm, 0);
            hands::ClickRow(f.GridWersje, 0);
            hands::Click(f.btnDalej);
            ASSERT_EQ(f.pages->currentIndex(), int(kHrmPageSummary));
            hands::Click(f.btnDalej);
            if (f.isVisible()) f.reject();
        });
        EXPECT_EQ(command(A, "MMb_Hrm_eksport", &rights), core::TDispatcher::Result::Done);
        A.stop();
        if (o.refusal.isEmpty()) {
            EXPECT_EQ(int(A.filesUnder(A.exportDir()).size()), filesBefore + 1);
        } else {
            // Both desks' windows speak through the dialog service installed last (B's).
            EXPECT_EQ(B.dialogs.texts().join(QLatin1Char('|')).toStdString(), (kHrmExportError + QLatin1Char('\n') + o.refusal).toStdString());
            EXPECT_EQ(int(A.filesUnder(A.exportDir()).size()), filesBefore);
            EXPECT_EQ(test::ChangedTables(before, test::TableChecksums(*committed)).join(QLatin1Char(' ')).toStdString(), "");
        }
    });
}
