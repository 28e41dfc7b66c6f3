// The two forecast wizards opened by "Wyślij prognozę WPF" and "Pobierz prognozę WPF" and driven by
// hand: B's "Eksport prognozy WPF" writes its forecast by "&Dalej >" through the pages (the
// forecast page re-read after going back to another resolution); A's "Import WPF" takes the file
// typed into "Plik XML z danymi" (Enter moves on) and stores it; A's database read back.
#include "../EachOperator.h"
#include "../WPFFixture.h"
#include "exchange/forecast/frmWPFEksport.h"
#include "exchange/forecast/frmWPFImport.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "exchange/Exchange.h"
#include "core/signin/Rights.h"
#include "support/Accounts.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"
#include "support/ReadOnlyWalk.h"
#include "support/WindowHands.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>

using namespace tarvo;
using namespace tarvo::exchange;
namespace hands = tarvo::test::hands;

class WPFWindows : public test::WPFExchange {
protected:
    // Runs a main-menu command on a desk's module; `act` works in the window it opens.
    template <typename Form>
    void command(test::ExchangeDesk& d, const char* item, std::function<void(Form&)> act, core::TRights* rights = nullptr)
    {
        core::TCommandRegistry registry;
        RegisterExchangeOpeners(registry,
                                {[&d] { return d.dm.get(); }, [&d] { return d.params.get(); }, [] { return QString(); }, [rights] { return rights; }});
        test::OpenDispatchHost host;
        core::TDispatcher dispatcher(registry, host);
        bool acted = false;
        test::WhenModalShown<Form>([&](Form& f) {
            acted = true;
            act(f);
            if (f.isVisible()) f.reject();
        });
        EXPECT_EQ(dispatcher.ItemClick(QLatin1String(item)), core::TDispatcher::Result::Done);
        EXPECT_TRUE(acted);
    }
};

TEST_F(WPFWindows, AForecastTravelsThroughBothWizardsByHand)
{
    db::Connection& b = B.seed();
    test::AddResolution(b, {QStringLiteral("2009"), 1, QStringLiteral("KW"), 0, QDate(2009, 5, 5), 1, QStringLiteral("WPF/2/2009")},
                        QStringLiteral("PB_UCHWALY_N"));
    b.commit();
    const QString written = B.place.filePath(QStringLiteral("prognoza.xml"));
    {
        B.start();
        command<TfrmWPFEksport>(B, "MMb_ProgWPF_eksport", [&](TfrmWPFEksport& f) {
            f.Controller().dateFormat = QStringLiteral("yyyy-MM-dd");
            QString proposed;
            f.Controller().ChooseSaveFile = [&](const TSaveRequest& r) {
                proposed = r.name;
                return written;
            };
            hands::Activate(f);
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Eksport prognozy WPF"));
            EXPECT_EQ(f.wiz.caption->text(), QStringLiteral("Eksport WPF"));
            hands::Click(f.wiz.next);
            ASSERT_EQ(f.grdUchwaly->rowCount(), 2);
            EXPECT_EQ(f.grdUchwaly->item(0, 0)->text(), QStringLiteral("WPF/1/2009"));
            EXPECT_EQ(f.grdUchwaly->item(0, 1)->text(), QStringLiteral("roboczy"));
            // The second resolution has no forecasts; back, the first has one.
            hands::ClickRow(f.grdUchwaly, 1);
            hands::Click(f.wiz.next);
            EXPECT_EQ(f.grdWnioski->rowCount(), 0);
            hands::Click(f.wiz.back);
            hands::ClickRow(f.grdUchwaly, 0);
            hands::Click(f.wiz.next);
            ASSERT_EQ(f.wiz.pages->currentIndex(), int(kWPFPageForecast));
            ASSERT_EQ(f.grdWnioski->rowCount(), 1);
            EXPECT_EQ(f.grdWnioski->item(0, 0)->text(), QStringLiteral("P/1"));
            EXPECT_EQ(f.grdWnioski->item(0, 3)->text(), QStringLiteral("2012"));
            EXPECT_EQ(f.grdWnioski->item(0, 4)->text(), QStringLiteral("zatwierdzony"));
            hands::ClickRow(f.grdWnioski, 0);
            hands::Screenshot(f, "frmWPFEksport.png");
            hands::Click(f.wiz.next);
            EXPECT_EQ(f.memPodsumowanie->toPlainText(), QStringLiteral("Do eksportu wybrano:WPF\nRok Budżetowy:2009\nStatus:zatwierdzony\n "));
            hands::Click(f.wiz.next);
            EXPECT_EQ(f.lblEksport->text(), kWPFExported);
            EXPECT_EQ(proposed, QStringLiteral("ProgWPF_P_1_2009_03_01.xml"));
            EXPECT_TRUE(f.wiz.finish->isVisible());
            EXPECT_FALSE(f.wiz.next->isVisible());
            EXPECT_TRUE(B.dialogs.texts().isEmpty()) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
            hands::Click(f.wiz.finish);
            EXPECT_FALSE(f.isVisible());
        });
        B.stop();
    }
    {
        A.start();
        command<TfrmWPFImport>(A, "MMb_ProgWPF_import", [&](TfrmWPFImport& f) {
            hands::Activate(f);
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Import WPF"));
            hands::Click(f.wiz.next);
            // An empty file field keeps the page, and Enter in it does not close the window.
            hands::Press(f, Qt::Key_Return);
            EXPECT_EQ(B.dialogs.texts(), QStringList{kWPFChooseFile});
            EXPECT_TRUE(f.isVisible());
            ASSERT_EQ(f.wiz.pages->currentIndex(), int(kWPFImportFile));
            hands::TypeInto(f.edtPlik, written);
            hands::Press(f, Qt::Key_Return);
            ASSERT_EQ(f.wiz.pages->currentIndex(), int(kWPFImportList));
            ASSERT_EQ(f.grdWPF->rowCount(), 1);
            EXPECT_EQ(f.grdWPF->item(0, 0)->text(), QStringLiteral("P/1"));
            EXPECT_EQ(f.grdWPF->item(0, 5)->text(), QStringLiteral("01.03.2009"));
            EXPECT_EQ(f.grdWPF->item(0, 6)->text(), QStringLiteral("02.03.2009"));
            hands::Screenshot(f, "frmWPFImport.png");
            hands::Click(f.wiz.next);
            EXPECT_EQ(f.lblImport->text(), kWPFImported);
            hands::Click(f.wiz.finish);
        });
        A.stop();
    }
    EXPECT_EQ(Forecasts(A).join(QLatin1Char('\n')).toStdString(), Forecasts(B).join(QLatin1Char('\n')).toStdString());
}

// "Pobierz prognozę WPF" by an operator who reads everything and by one who writes everything but
// the forecasts, then by one who writes everything but the forecasts' resolutions (the file brings
// a resolution A lacks): each is stopped at "Dalej" on the last page with the message naming the
// right, and nothing is stored; one who writes it all stores the forecast.
TEST_F(WPFWindows, AnOperatorBelowTheForecastsRightsStoresNothing)
{
    const QString written = B.place.filePath(QStringLiteral("prognoza.xml"));
    B.start();
    {
        TWPFExportController w(*B.dm, *B.params);
        w.dateFormat = QStringLiteral("yyyy-MM-dd");
        w.ChooseSaveFile = [&](const TSaveRequest&) { return written; };
        w.Open();
        w.Next();
        w.resolutionRow = 0;
        w.Next();
        w.forecastRow = 0;
        w.Next();
        w.Next();
        EXPECT_EQ(w.WriteExportFile().label, kWPFExported);
    }
    B.stop();
    db::Connection& a = A.seed();
    const auto rightText = [&](const char* code) { return test::RightLabel(a, QLatin1String(code)); };
    const QString prefix = QStringLiteral("Nie można wykonać importu. Operator nie ma uprawnienia do zapisu: ");
    const QString suffix = QStringLiteral(". Nic nie zostało zapisane.");
    const struct {
        const char* who;
        int id;
        QString refusal;  // empty: stored
    } operators[] = {
        // A reader holds not even the import command's own right, which is asked first.
        {"a reader", test::AddProfiledOperator(a, QStringLiteral("CZYTA"), {false, true, {}}), prefix + rightText("K_ImpWPF") + suffix},
        {"an operator without the forecasts' right", test::AddProfiledOperator(a, QStringLiteral("BEZPROG"), {true, true, {QStringLiteral("P_ProzyWPF")}}),
         prefix + rightText("P_ProzyWPF") + suffix},
        {"an operator without the forecast resolutions' right",
         test::AddProfiledOperator(a, QStringLiteral("BEZUCHW"), {true, true, {QStringLiteral("P_UchWPF")}}), prefix + rightText("P_UchWPF") + suffix},
        {"an operator who writes it all", test::AddProfiledOperator(a, QStringLiteral("PISZE"), {true, true, {}}), {}},
    };
    a.close();
    A.seedConn.reset();
    test::ForEachOperator(A, operators, [&](const auto& o, core::TRights& rights, const auto& committed, const auto& before) {
        // Both desks' windows speak through the dialog service installed last (B's).
        B.dialogs.clear();
        command<TfrmWPFImport>(
            A, "MMb_ProgWPF_import",
            [&](TfrmWPFImport& f) {
                hands::Activate(f);
                hands::Click(f.wiz.next);
                hands::TypeInto(f.edtPlik, written);
                hands::Click(f.wiz.next);
                ASSERT_EQ(f.wiz.pages->currentIndex(), int(kWPFImportList));
                hands::Click(f.wiz.next);
                EXPECT_EQ(f.lblImport->text(), o.refusal.isEmpty() ? kWPFImported : kWPFImportFailed);
                hands::Click(f.wiz.finish);
            },
            &rights);
        A.stop();
        if (o.refusal.isEmpty()) {
            // The forecast as sent, its number kept.
            EXPECT_EQ(Forecasts(A), Forecasts(B));
        } else {
            EXPECT_EQ(B.dialogs.texts().join(QLatin1Char('|')).toStdString(), o.refusal.toStdString());
            EXPECT_EQ(test::ChangedTables(before, test::TableChecksums(*committed)).join(QLatin1Char(' ')).toStdString(), "");
        }
    });
}
