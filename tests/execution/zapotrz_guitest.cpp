// The demands and transfers windows offscreen: opened from the menu commands, a demand typed,
// saved and approved through the buttons, a transfer paid through the line editor.
#include "ZapotrzModuleFixture.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "execution/frmZapotrzebowania.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MonthCalendar.h"
#include "support/OpenDispatchHost.h"
#include "support/TestDatabase.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::execution;
using ui::Button;

// Both tests seed and commit their rows first, then call openSigned(), register the window's steps
// and only then send the menu command, because the window is modal and the steps run while it is
// open.
class ZapotrzGui : public ZapotrzModuleFixture {
protected:
    // Call it after the test's rows are committed, as it closes the seeding connection. The user
    // id with full rights is set before module() is called, so the window finds the rights already
    // in place.
    void openSigned()
    {
        seed().close();
        start(QStringLiteral("2011"));
        dm->UserId = fullRights;
        module();
    }
};

TEST_F(ZapotrzGui, DemandTypedSavedAndApprovedThroughTheWindow)
{
    // Demand 1 of March is already approved (status 20) and holds 500 on the 4th. It is there to
    // be told apart from the demand typed below.
    const int z = AddDemand(seed(), {unit, QStringLiteral("2011"), 3, 20, QStringLiteral("1")});
    AddDemandLine(seed(), z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 4), 500);
    seed().commit();
    openSigned();
    core::TCommandRegistry registry;
    RegisterZapotrzebowania(registry, [] { return TZapWindowContext{sourceDir() + QStringLiteral("/reports"), false}; });
    OpenDispatchHost host;
    core::TDispatcher dispatcher(registry, host);
    bool seen = false;
    // Nothing runs here yet: the steps wait until ItemClick() shows the window, and seen proves
    // afterwards that they ran.
    WhenModalShown<TfrmZapotrzebowania>([&](TfrmZapotrzebowania& f) {
        seen = true;
        TdtmZapotrzPrzel& m = f.Module();
        // March at index 3 means that one entry stands before January.
        f.TopBar->ComboMonth->setCurrentIndex(3);  // "marzec"
        f.edNumer->setText(QStringLiteral("2"));
        f.cbOkres->setCurrentIndex(2);
        f.btnNew->click();
        // Had the button left the cursor on the approved demand, the typing below would go to the
        // wrong row.
        ASSERT_NE(m.CurrentDemand(), z);
        ASSERT_TRUE(f.BitBtnEdit->isEnabled());
        f.BitBtnEdit->click();
        // During the edit the window's close button and Lookup_JB are off; the close button must
        // come back after the save.
        EXPECT_FALSE(f.BitBtnClose->isEnabled());
        EXPECT_FALSE(f.TopBar->Lookup_JB->isEnabled());
        // The button takes the day and the amount together, so both are filled before each click.
        // The two days make 300 + 200 = 500.
        f.edDzien->setDate(QDate(2011, 3, 10));
        f.edKwota->setText(QStringLiteral("300"));
        f.btnSetDay->click();
        f.edDzien->setDate(QDate(2011, 3, 20));
        f.edKwota->setText(QStringLiteral("200"));
        f.btnSetDay->click();
        f.BitBtnSave->click();
        // A refused save would leave the edit mode on, and the dialog texts then tell why.
        EXPECT_FALSE(m.DemandEditMode()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(f.BitBtnClose->isEnabled());
        EXPECT_EQ(f.Calendar->BoldDays(), QStringList{QStringLiteral("201103=10,20")});
        f.Calendar->setSelectedDate(QDate(2011, 3, 20));
        // The signal is sent by hand, as setting the date in code is no mouse click.
        emit f.Calendar->clicked(QDate(2011, 3, 20));
        // The approved demand's line of the 4th is not a day of this demand.
        EXPECT_EQ(f.gridDoDnia->rowCount(), 0);
        f.Pages->setCurrentIndex(1);
        f.resize(1000, 620);
        QTest::qWait(20);
        EXPECT_TRUE(f.grab().save(buildDir() + QStringLiteral("/frmZapotrzebowania.png")));
        // The answer has to be ready beforehand, because the question comes up inside click().
        dialogs.answer(Button::Yes);
        f.BtZatw->click();
        EXPECT_EQ(m.CurrentDemandStatus(), int(zsApproved));
        f.close();
    });
    EXPECT_EQ(dispatcher.ItemClick(QStringLiteral("MMb_zapotrz")), core::TDispatcher::Result::Done);
    EXPECT_TRUE(seen);
    // Demand 1 is approved with 500 too, so without the NUMER condition the sum would be 1000.
    EXPECT_EQ(committed(QStringLiteral("SELECT SUM(p.WARTOSC) FROM PB_ZAPOTRZEB_POZ p JOIN PB_ZAPOTRZEB z ON z.ID_ZAPOTRZEB = p.ID_ZAPOTRZEB"
                                       " WHERE z.NUMER = '2' AND z.STATUS = 20"))
                  .toDouble(),
              500);
    EXPECT_EQ(dtmZapotrzPrzel(), nullptr);  // released when the window closed
}

TEST_F(ZapotrzGui, TransferPaidThroughTheWindow)
{
    // One approved demand with two days, 800 + 200, gives the transfer its two lines.
    const int z = AddDemand(seed(), {unit, QStringLiteral("2011"), 3, 20, QStringLiteral("1")});
    AddDemandLine(seed(), z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 10), 800);
    AddDemandLine(seed(), z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 20), 200);
    seed().commit();
    openSigned();
    core::TCommandRegistry registry;
    RegisterZapotrzebowania(registry, [] { return TZapWindowContext{}; });
    OpenDispatchHost host;
    core::TDispatcher dispatcher(registry, host);
    bool seen = false;
    WhenModalShown<TfrmPrzelewy>([&](TfrmPrzelewy& f) {
        seen = true;
        TdtmZapotrzPrzel& m = f.Module();
        f.TopBar->ComboMonth->setCurrentIndex(3);
        f.BtNew->click();
        ASSERT_NE(m.CurrentTransfer(), 0);
        f.BitBtnEdit->click();
        ASSERT_TRUE(m.TransferEditMode());
        // Going into edit has filled the lines, one for each line of the demand.
        EXPECT_EQ(m.memPrzelewyPoz.RecordCount(), 2);
        // The amounts are in the order of the records. The button works on the current record, so
        // Next() is needed to bring 200 to the second line.
        for (const char* amount : {"800", "200"}) {
            f.edKwota->setText(QLatin1String(amount));
            f.btnSetKwota->click();
            m.memPrzelewyPoz.Next();
        }
        f.BitBtnSave->click();
        EXPECT_FALSE(m.TransferEditMode()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        f.resize(1100, 620);
        QTest::qWait(20);
        EXPECT_TRUE(f.grab().save(buildDir() + QStringLiteral("/frmPrzelewy.png")));
        dialogs.answer(Button::Yes);
        f.BtZatw->click();
        // The status is read as the window's query shows it, so the query must already hold the
        // approved state. An approved transfer can no longer be deleted.
        EXPECT_EQ(m.qryPrzelewy.FieldByName("c_STATUS").AsString(), QStringLiteral("zatwierdzony"));
        EXPECT_FALSE(f.BtDelete->isEnabled());
        f.close();
    });
    EXPECT_EQ(dispatcher.ItemClick(QStringLiteral("MMb_przelewy")), core::TDispatcher::Result::Done);
    EXPECT_TRUE(seen);
    // Both paid lines are counted in the database, 800 + 200, and only under an approved transfer.
    EXPECT_EQ(committed(QStringLiteral("SELECT SUM(pz.WARTOSC) FROM PB_PRZELEWY_ZAPOTRZEB pz JOIN PB_PRZELEWY p ON p.ID_PRZELEW = pz.ID_PRZELEW"
                                       " WHERE p.STATUS = 20"))
                  .toDouble(),
              1000);
}
