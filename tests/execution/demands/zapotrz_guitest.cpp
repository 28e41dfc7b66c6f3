// The demands and transfers windows offscreen: opened from the menu commands, a demand typed,
// saved and approved through the buttons, a transfer paid through the line editor.
#include "execution/demands/ZapotrzModuleFixture.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "execution/demands/frmZapotrzebowania.h"
#include "platform/data/NumberFormat.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MonthCalendar.h"
#include "platform/report/ReportPreview.h"
#include "support/OpenDispatchHost.h"
#include "support/PdfText.h"
#include "support/TestDatabase.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <cmath>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::execution;
using ui::Button;

class ZapotrzGui : public ZapotrzModuleFixture {
protected:
    void openSigned()
    {
        seed().close();
        start(QStringLiteral("2011"));
        dm->UserId = fullRights;
        module();
    }
    // Clicks a command of the main window's menu, the demands' commands registered as the main
    // window registers them (the window it opens is modal: it has closed when this returns).
    core::TDispatcher::Result clickMenu(const QString& item, TZapWindowContext context = {})
    {
        core::TCommandRegistry registry;
        RegisterZapotrzebowania(registry, [context] { return context; });
        OpenDispatchHost host;
        core::TDispatcher dispatcher(registry, host);
        return dispatcher.ItemClick(item);
    }
    // Signs in, opens "Zapotrzebowania" from its menu command and runs `act` in the window (which
    // closes it).
    void inDemandsWindow(const std::function<void(TfrmZapotrzebowania&)>& act)
    {
        openSigned();
        bool seen = false;
        WhenModalShown<TfrmZapotrzebowania>([&](TfrmZapotrzebowania& f) {
            seen = true;
            hands::Activate(f);
            act(f);
            if (f.isVisible()) f.close();
        });
        EXPECT_EQ(clickMenu(QStringLiteral("MMb_zapotrz")), core::TDispatcher::Result::Done);
        EXPECT_TRUE(seen);
    }
};

TEST_F(ZapotrzGui, DemandTypedSavedAndApprovedThroughTheWindow)
{
    const int z = AddDemand(seed(), {unit, QStringLiteral("2011"), 3, 20, QStringLiteral("1")});
    AddDemandLine(seed(), z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 4), 500);
    seed().commit();
    openSigned();
    bool seen = false;
    WhenModalShown<TfrmZapotrzebowania>([&](TfrmZapotrzebowania& f) {
        seen = true;
        TdtmZapotrzPrzel& m = f.Module();
        f.TopBar->ComboMonth->setCurrentIndex(3);  // "marzec"
        f.edNumer->setText(QStringLiteral("2"));
        f.cbOkres->setCurrentIndex(2);
        f.btnNew->click();
        ASSERT_NE(m.CurrentDemand(), z);
        ASSERT_TRUE(f.BitBtnEdit->isEnabled());
        f.BitBtnEdit->click();
        EXPECT_FALSE(f.BitBtnClose->isEnabled());
        EXPECT_FALSE(f.TopBar->Lookup_JB->isEnabled());
        f.edDzien->setDate(QDate(2011, 3, 10));
        f.edKwota->setText(QStringLiteral("300"));
        f.btnSetDay->click();
        f.edDzien->setDate(QDate(2011, 3, 20));
        // "Łącznie:" follows each amount as it is typed, before the demand is saved.
        EXPECT_EQ(f.lblLacznie->text(), QStringLiteral("Łącznie: 300,00"));
        f.edKwota->setText(QStringLiteral("200"));
        f.btnSetDay->click();
        EXPECT_EQ(f.lblLacznie->text(), QStringLiteral("Łącznie: 500,00"));
        f.BitBtnSave->click();
        EXPECT_FALSE(m.DemandEditMode()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(f.lblLacznie->text(), QStringLiteral("Łącznie: 500,00"));
        // Each side-panel figure stands on its caption's line.
        for (QLabel* figure : {f.lblPlan, f.lblRealizacja, f.lblHarm, f.lblZatw, f.lblZrealizowano})
            EXPECT_TRUE(figure->alignment() & Qt::AlignVCenter) << figure->text().toStdString();
        EXPECT_TRUE(f.BitBtnClose->isEnabled());
        EXPECT_EQ(f.Calendar->BoldDays(), QStringList{QStringLiteral("201103=10,20")});
        f.Calendar->setSelectedDate(QDate(2011, 3, 20));
        emit f.Calendar->clicked(QDate(2011, 3, 20));
        // The approved demand's line of the 4th is not a day of this demand.
        EXPECT_EQ(f.gridDoDnia->rowCount(), 0);
        f.Pages->setCurrentIndex(1);
        f.resize(1000, 620);
        QTest::qWait(20);
        EXPECT_TRUE(f.grab().save(buildDir() + QStringLiteral("/frmZapotrzebowania.png")));
        dialogs.answer(Button::Yes);
        f.BtZatw->click();
        EXPECT_EQ(m.CurrentDemandStatus(), int(zsApproved));
        f.close();
    });
    EXPECT_EQ(clickMenu(QStringLiteral("MMb_zapotrz"), TZapWindowContext{sourceDir() + QStringLiteral("/reports"), false}),
              core::TDispatcher::Result::Done);
    EXPECT_TRUE(seen);
    EXPECT_EQ(committed(QStringLiteral("SELECT SUM(p.WARTOSC) FROM PB_ZAPOTRZEB_POZ p JOIN PB_ZAPOTRZEB z ON z.ID_ZAPOTRZEB = p.ID_ZAPOTRZEB"
                                       " WHERE z.NUMER = '2' AND z.STATUS = 20"))
                  .toDouble(),
              500);
    EXPECT_EQ(dtmZapotrzPrzel(), nullptr);  // released when the window closed
}

TEST_F(ZapotrzGui, TransferPaidThroughTheWindow)
{
    const int z = AddDemand(seed(), {unit, QStringLiteral("2011"), 3, 20, QStringLiteral("1")});
    AddDemandLine(seed(), z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 10), 800);
    AddDemandLine(seed(), z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 20), 200);
    seed().commit();
    openSigned();
    bool seen = false;
    WhenModalShown<TfrmPrzelewy>([&](TfrmPrzelewy& f) {
        seen = true;
        TdtmZapotrzPrzel& m = f.Module();
        f.TopBar->ComboMonth->setCurrentIndex(3);
        f.BtNew->click();
        ASSERT_NE(m.CurrentTransfer(), 0);
        f.BitBtnEdit->click();
        ASSERT_TRUE(m.TransferEditMode());
        EXPECT_EQ(m.memPrzelewyPoz.RecordCount(), 2);
        // Letters for an amount: refused naming the field, the row left as it was.
        dialogs.clear();
        hands::TypeInto(f.edKwota, QStringLiteral("8OO"));
        hands::Click(f.btnSetKwota);
        EXPECT_EQ(dialogs.texts(), QStringList{AmountRefusedText(kTransferAmountField, QStringLiteral("8OO"))});
        EXPECT_TRUE(dialogs.texts().value(0).contains(QStringLiteral("\"Kwota przelewu\"")));
        EXPECT_FALSE(m.memPrzelewyPoz.FieldByName("USED").AsBoolean());
        EXPECT_EQ(f.edKwota->selectedText(), QStringLiteral("8OO"));
        // An amount below zero: a transfer pays, it takes nothing back.
        dialogs.clear();
        hands::TypeInto(f.edKwota, QStringLiteral("-800"));
        hands::Click(f.btnSetKwota);
        EXPECT_EQ(dialogs.texts(), QStringList{AmountNegativeText(kTransferAmountField)});
        EXPECT_FALSE(m.memPrzelewyPoz.FieldByName("USED").AsBoolean());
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
        EXPECT_EQ(m.qryPrzelewy.FieldByName("c_STATUS").AsString(), QStringLiteral("zatwierdzony"));
        EXPECT_FALSE(f.BtDelete->isEnabled());
        f.close();
    });
    EXPECT_EQ(clickMenu(QStringLiteral("MMb_przelewy")), core::TDispatcher::Result::Done);
    EXPECT_TRUE(seen);
    EXPECT_EQ(committed(QStringLiteral("SELECT SUM(pz.WARTOSC) FROM PB_PRZELEWY_ZAPOTRZEB pz JOIN PB_PRZELEWY p ON p.ID_PRZELEW = pz.ID_PRZELEW"
                                       " WHERE p.STATUS = 20"))
                  .toDouble(),
              1000);
}

// A working transfer that already pays April's demand, edited under "marzec": "Łącznie:" is the
// transfer's total and follows each amount "Użyj" sets before the save; the save stores what it
// showed. Under "dochody" the unit has no transfer: "Od:" and "Do:" name no unit of another.
TEST_F(ZapotrzGui, TheTransferTotalFollowsUzyjAndNoTransferNamesNoUnits)
{
    const int march = AddDemand(seed(), {unit, QStringLiteral("2011"), 3, 20, QStringLiteral("1")});
    const int m10 = AddDemandLine(seed(), march, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 10), 800);
    const int m20 = AddDemandLine(seed(), march, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 20), 200);
    const int april = AddDemand(seed(), {unit, QStringLiteral("2011"), 4, 20, QStringLiteral("2")});
    const int a05 = AddDemandLine(seed(), april, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 4, 5), 300);
    const int receiver = AddUnit(seed(), {QStringLiteral("ZEAS"), QStringLiteral("JB"), QStringLiteral("Zespół Obsługi Szkół"), 0, QDate(2011, 1, 1),
                                          QDate(2099, 12, 31)});
    const int transfer = AddTransfer(seed(), unit, receiver, QStringLiteral("2011"), 1);
    AddTransferLine(seed(), transfer, a05, 300);
    seed().commit();
    const auto paid = [&] {
        return committed(QStringLiteral("SELECT SUM(WARTOSC) FROM PB_PRZELEWY_ZAPOTRZEB WHERE ID_PRZELEW = :P"), {{QStringLiteral("P"), transfer}})
            .toDouble();
    };
    const auto total = [](double v) { return QStringLiteral("Łącznie: ") + data::formatNumber(v, QStringLiteral("###,###,###,##0.00")); };
    const auto rowOfLine = [](TfrmPrzelewy& f, int line) {
        const data::DataSet& rows = f.Module().memPrzelewyPoz;
        for (int r = 0; r < rows.RecordCount(); ++r)
            if (rows.ValueAt(r, rows.FieldByName("ID_ZAPOTRZEB_POZ").Index()).toInt() == line) return r;
        return -1;
    };
    openSigned();
    bool seen = false;
    WhenModalShown<TfrmPrzelewy>([&](TfrmPrzelewy& f) {
        seen = true;
        hands::Activate(f);
        hands::TypeIntoList(f.TopBar->ComboMonth, QStringLiteral("marzec"));
        ASSERT_EQ(f.TopBar->ComboMonth->currentText(), QStringLiteral("marzec"));
        ASSERT_EQ(f.Module().CurrentTransfer(), transfer);
        EXPECT_EQ(f.cbOd->currentData().toInt(), unit);
        EXPECT_EQ(f.cbDo->currentData().toInt(), receiver);
        EXPECT_EQ(f.lblLacznie->text(), total(300));
        hands::Click(f.BitBtnEdit);
        ASSERT_TRUE(f.Module().TransferEditMode());
        // March's two lines typed and set by "Użyj": the total follows each before the save.
        for (const auto& [line, amount, shown] : {std::tuple{m10, "800", 1100.0}, std::tuple{m20, "200", 1300.0}}) {
            const int row = rowOfLine(f, line);
            ASSERT_GE(row, 0);
            hands::ClickRow(f.gridPoz, row, 1);
            hands::TypeInto(f.edKwota, QLatin1String(amount));
            hands::Click(f.btnSetKwota);
            EXPECT_EQ(f.lblLacznie->text(), total(shown));
        }
        // A line taken out again by 0: the total without it.
        hands::ClickRow(f.gridPoz, rowOfLine(f, m10), 1);
        hands::TypeInto(f.edKwota, QStringLiteral("0"));
        hands::Click(f.btnSetKwota);
        EXPECT_EQ(f.lblLacznie->text(), total(500));
        hands::TypeInto(f.edKwota, QStringLiteral("800"));
        hands::Click(f.btnSetKwota);
        EXPECT_EQ(f.lblLacznie->text(), total(1300));
        EXPECT_DOUBLE_EQ(paid(), 300);  // nothing stored before the save
        hands::Click(f.BitBtnSave);
        EXPECT_FALSE(f.Module().TransferEditMode()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(f.lblLacznie->text(), total(paid()));

        // "dochody": no transfer of the unit, and no units in "Od:" and "Do:".
        QAbstractButton* income = f.TopBar->RadioGroupPrzeplyw->button(0);
        QTest::mouseClick(income, Qt::LeftButton, {}, QPoint(6, income->height() / 2));
        ASSERT_TRUE(income->isChecked());
        EXPECT_EQ(f.Module().CurrentTransfer(), 0);
        EXPECT_EQ(f.cbOd->currentIndex(), -1);
        EXPECT_EQ(f.cbDo->currentIndex(), -1);
        EXPECT_EQ(f.cbOd->currentText(), QString());
        EXPECT_EQ(f.cbDo->currentText(), QString());
        EXPECT_EQ(f.lblLacznie->text(), QStringLiteral("Łącznie: "));
        f.close();
    });
    EXPECT_EQ(clickMenu(QStringLiteral("MMb_przelewy")), core::TDispatcher::Result::Done);
    EXPECT_TRUE(seen);
    EXPECT_DOUBLE_EQ(paid(), 1300);
    EXPECT_EQ(committed(QStringLiteral("SELECT LIST(ID_ZAPOTRZEB_POZ || '=' || CAST(WARTOSC AS INTEGER), ' ') FROM"
                                       " (SELECT ID_ZAPOTRZEB_POZ, WARTOSC FROM PB_PRZELEWY_ZAPOTRZEB WHERE ID_PRZELEW = :P ORDER BY ID_ZAPOTRZEB_POZ)"),
                        {{QStringLiteral("P"), transfer}})
                  .toString(),
              QStringLiteral("%1=800 %2=200 %3=300").arg(m10).arg(m20).arg(a05));
}

// "Wydruk": "Stopka zapotrzebowania:" shows the sender's city and the date of the demand shown, as
// the print carries them; another demand shown, its own date; the print of it carries the same line.
TEST_F(ZapotrzGui, ThePrintPagesFooterShowsTheCityAndTheDateThePrintCarries)
{
    seed().execute(QStringLiteral("UPDATE PB_S_JB SET MIASTO = 'Zielona Łąka' WHERE ID_JB = :J"), {{QStringLiteral("J"), unit}});
    const int march = AddDemand(seed(), {unit, QStringLiteral("2011"), 3, 20, QStringLiteral("1")});
    AddDemandLine(seed(), march, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 4), 500);
    const int april = AddDemand(seed(), {unit, QStringLiteral("2011"), 4, 1, QStringLiteral("2")});
    AddDemandLine(seed(), april, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 4, 6), 250);
    for (const auto& [demand, day] : {std::pair{march, QDate(2011, 3, 2)}, std::pair{april, QDate(2011, 4, 5)}})
        seed().execute(QStringLiteral("UPDATE PB_ZAPOTRZEB SET DATA = :D WHERE ID_ZAPOTRZEB = :Z"),
                       {{QStringLiteral("D"), day}, {QStringLiteral("Z"), demand}});
    seed().commit();
    // The footer of a demand as the database gives its parts.
    const auto footerOf = [&](int demand) {
        const QString city = committed(QStringLiteral("SELECT TRIM(MIASTO) FROM PB_S_JB WHERE ID_JB = :J"), {{QStringLiteral("J"), unit}}).toString();
        const QDate day = committed(QStringLiteral("SELECT DATA FROM PB_ZAPOTRZEB WHERE ID_ZAPOTRZEB = :Z"), {{QStringLiteral("Z"), demand}}).toDate();
        return city + QStringLiteral(", dnia ") + day.toString(QStringLiteral("dd.MM.yyyy"));
    };
    const QString pdf = buildDir() + QStringLiteral("/frmZapotrzebowania_druk.pdf");
    QFile::remove(pdf);
    const auto ask = report::ReportPreview::askPdfPath;
    report::ReportPreview::askPdfPath = [pdf](QWidget*, const QString&) { return pdf; };
    openSigned();
    bool seen = false;
    int previews = 0;
    WhenModalShown<TfrmZapotrzebowania>([&](TfrmZapotrzebowania& f) {
        seen = true;
        hands::Activate(f);
        ASSERT_EQ(f.Module().CurrentDemand(), march);
        hands::ChooseTab(f.Pages, 3);
        EXPECT_TRUE(f.lblStopka->isVisible());
        EXPECT_EQ(f.lblStopka->text(), footerOf(march));
        hands::ChooseTab(f.Pages, 0);
        hands::Click(f.navMove, ui::NavButton::Next);
        ASSERT_EQ(f.Module().CurrentDemand(), april);
        hands::ChooseTab(f.Pages, 3);
        EXPECT_EQ(f.lblStopka->text(), footerOf(april));
        WhenModalShown<report::ReportPreview>([&](report::ReportPreview& p) {
            ++previews;
            hands::Click(p.pdfButton());
            p.close();
        });
        hands::Click(f.BtPrint);
        f.close();
    });
    EXPECT_EQ(clickMenu(QStringLiteral("MMb_zapotrz"), TZapWindowContext{sourceDir() + QStringLiteral("/reports"), false}),
              core::TDispatcher::Result::Done);
    report::ReportPreview::askPdfPath = ask;
    EXPECT_TRUE(seen);
    EXPECT_EQ(previews, 1);
    const QString printed = PdfText(pdf);
    EXPECT_TRUE(printed.contains(footerOf(april))) << printed.toStdString();
}

namespace {

// The row of the day grid that shows `day`.
int dayRow(const data::DataSet& days, const QDate& day)
{
    const int f = days.FieldByName("DZIEN").Index();
    for (int row = 0; row < days.RecordCount(); ++row)
        if (days.ValueAt(row, f).toDate() == day) return row;
    return -1;
}

void clickDay(ui::DataGrid* grid, const data::DataSet& days, const QDate& day)
{
    const int row = dayRow(days, day);
    ASSERT_GE(row, 0) << day.toString(Qt::ISODate).toStdString();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 0)).center());
}

// Types an amount over the amount editor and presses "Zapisz kwotę".
void typeAmount(TfrmZapotrzebowania& f, const QString& amount)
{
    f.edKwota->setFocus();
    f.edKwota->selectAll();
    QTest::keyClicks(f.edKwota, amount);
    f.btnSetDay->click();
}

}  // namespace

TEST_F(ZapotrzGui, DayRowsFollowTheDemandsMonthAndTheRowClicked)
{
    openSigned();
    int demand = 0;
    WhenModalShown<TfrmZapotrzebowania>([&](TfrmZapotrzebowania& f) {
        TdtmZapotrzPrzel& m = f.Module();
        const data::DataSet& days = m.memZapPozDays;
        f.TopBar->ComboMonth->setCurrentIndex(3);  // "marzec"
        f.cbOkres->setCurrentIndex(2);
        f.btnNew->click();
        demand = m.CurrentDemand();
        ASSERT_NE(demand, 0);
        f.BitBtnEdit->click();
        ASSERT_TRUE(m.DemandEditMode());
        // The day editor starts at the demand's first day.
        EXPECT_EQ(f.edDzien->date(), QDate(2011, 3, 1));
        // A day of April on a March demand is refused with its message.
        f.edDzien->setDate(QDate(2011, 4, 5));
        typeAmount(f, QStringLiteral("100"));
        ASSERT_FALSE(dialogs.shown().empty());
        EXPECT_EQ(dialogs.texts().back(), DayOutsideDemandMonthText(QDate(2011, 4, 5), QDate(2011, 3, 1)));
        EXPECT_EQ(dialogs.shown().back().kind, ui::DialogKind::Error);
        EXPECT_EQ(days.RecordCount(), 0);
        for (const auto& [day, amount] : {std::pair{10, "300"}, std::pair{20, "200"}, std::pair{25, "50"}}) {
            f.edDzien->setDate(QDate(2011, 3, day));
            typeAmount(f, QLatin1String(amount));
        }
        ASSERT_EQ(days.RecordCount(), 3);
        // Clicking a day brings its date and amount; the amount typed then goes to that day.
        clickDay(f.gridDays, days, QDate(2011, 3, 20));
        EXPECT_EQ(f.edDzien->date(), QDate(2011, 3, 20));
        EXPECT_EQ(Decimal::parse(f.edKwota->text(), 4), Decimal::fromInt(200, 4));
        // An amount that cannot be read is refused with its message, which names the field, and
        // stays typed, selected; 250 typed over it.
        dialogs.clear();
        typeAmount(f, QStringLiteral("2S0"));
        EXPECT_EQ(dialogs.texts(), QStringList{AmountRefusedText(kDayAmountField, QStringLiteral("2S0"))});
        EXPECT_TRUE(dialogs.texts().value(0).contains(QStringLiteral("\"Kwota na dzień\"")));
        EXPECT_EQ(f.edKwota->text(), QStringLiteral("2S0"));
        EXPECT_EQ(f.edKwota->selectedText(), QStringLiteral("2S0"));
        dialogs.clear();
        typeAmount(f, QStringLiteral("-250"));
        EXPECT_EQ(dialogs.texts(), QStringList{AmountNegativeText(kDayAmountField)});
        EXPECT_EQ(m.memZapotrzPoz.FieldByName("WARTOSC").AsDecimal(), Decimal::fromInt(550, 4));
        typeAmount(f, QStringLiteral("250"));
        // 0 takes the 25th off the line; Delete in the day grid the 10th.
        clickDay(f.gridDays, days, QDate(2011, 3, 25));
        typeAmount(f, QStringLiteral("0"));
        EXPECT_EQ(dayRow(days, QDate(2011, 3, 25)), -1);
        clickDay(f.gridDays, days, QDate(2011, 3, 10));
        QTest::keyClick(f.gridDays, Qt::Key_Delete);
        EXPECT_EQ(dayRow(days, QDate(2011, 3, 10)), -1);
        ASSERT_EQ(days.RecordCount(), 1);
        EXPECT_EQ(m.memZapotrzPoz.FieldByName("WARTOSC").AsDecimal(), Decimal::fromInt(250, 4));
        f.BitBtnSave->click();
        EXPECT_FALSE(m.DemandEditMode()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        // The print tab: the month and year line and the day list of the demand.
        f.Pages->setCurrentIndex(3);
        EXPECT_EQ(f.lblPrintMiesiac->text(), QStringLiteral("marzec"));
        EXPECT_EQ(f.lblPrintRok->text(), QStringLiteral("2011"));
        ASSERT_EQ(f.gridPrintDays->rowCount(), 1);
        EXPECT_EQ(f.gridPrintDays->item(0, 0)->text(), QStringLiteral("20.03.2011"));
        EXPECT_EQ(Decimal::parse(f.gridPrintDays->item(0, 1)->text(), 4), Decimal::fromInt(250, 4));
        EXPECT_TRUE(f.gridPrintDays->item(0, 2)->text().isEmpty());
        // The addressee is filled from the first unit of its list.
        EXPECT_EQ(f.memoAdresat->toPlainText(), m.AddressLines(f.LookupDoJB->currentData().toInt()).join(QLatin1Char('\n')));
        EXPECT_FALSE(f.memoAdresat->toPlainText().isEmpty());
        f.resize(1000, 620);
        QTest::qWait(20);
        EXPECT_TRUE(f.grab().save(buildDir() + QStringLiteral("/frmZapotrzebowania_wydruk.png")));
        f.close();
    });
    EXPECT_EQ(clickMenu(QStringLiteral("MMb_zapotrz")), core::TDispatcher::Result::Done);
    ASSERT_NE(demand, 0);
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_ZAPOTRZEB_POZ WHERE ID_ZAPOTRZEB=:Z"), {{QStringLiteral("Z"), demand}}).toInt(), 1);
    EXPECT_EQ(committed(QStringLiteral("SELECT WARTOSC FROM PB_ZAPOTRZEB_POZ WHERE ID_ZAPOTRZEB=:Z AND DZIEN='2011-03-20'"),
                        {{QStringLiteral("Z"), demand}})
                  .toDouble(),
              250);
}

// "Nowe zapotrzebowanie" with April's demand on screen and "maj" chosen: May's demand takes the
// next free number of the unit and year, not April's; a number typed that another demand of the
// year holds is refused, for a new demand and for a changed one alike.
TEST_F(ZapotrzGui, ANewDemandTakesTheNextFreeNumberAndATakenOneIsRefused)
{
    AddDemand(seed(), {unit, QStringLiteral("2011"), 4, 20, QStringLiteral("4"), QStringLiteral("JB01"), QStringLiteral("2011")});
    seed().commit();
    const QString taken = kDemandNumberTaken.arg(QStringLiteral("JB01/4/2011"));
    inDemandsWindow([&](TfrmZapotrzebowania& f) {
        TdtmZapotrzPrzel& m = f.Module();
        ASSERT_EQ(f.edNumer->text().trimmed(), QStringLiteral("4"));
        hands::StepListTo(f.cbOkres, 5);  // "maj"
        hands::Click(f.btnNew);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(m.CurrentDemandStatus(), 1);
        EXPECT_EQ(f.edNumer->text().trimmed(), QStringLiteral("5"));
        // April's number typed for a June demand, then for the May one.
        hands::StepListTo(f.cbOkres, 6);
        hands::TypeInto(f.edNumer, QStringLiteral("4"));
        hands::Click(f.btnNew);
        EXPECT_EQ(dialogs.texts(), QStringList{taken});
        dialogs.clear();
        hands::StepListTo(f.cbOkres, 5);
        hands::TypeInto(f.edNumer, QStringLiteral("4"));
        hands::Click(f.btnChange);
        EXPECT_EQ(dialogs.texts(), QStringList{taken});
    });
    EXPECT_EQ(committed(QStringLiteral("SELECT LIST(OKRES || ':' || TRIM(NUMER), ' ') FROM (SELECT OKRES, NUMER FROM PB_ZAPOTRZEB"
                                       " WHERE ID_JB = :J ORDER BY OKRES)"),
                        {{QStringLiteral("J"), unit}})
                  .toString(),
              QStringLiteral("4:4 5:5"));
}

// The month of a new demand chosen in "Miesiąc:" shows an empty list: the number's editors then
// offer the next demand's number with the prefix and suffix the unit's demands carry (without an
// earlier demand of the year, the unit's code and the year), and "Nowe zapotrzebowanie" stores the
// demand so numbered; a number typed over the offer is the one stored.
TEST_F(ZapotrzGui, ANewDemandInAMonthWithoutDemandsKeepsThePrefixAndTheYearOfItsNumber)
{
    AddDemand(seed(), {unit, QStringLiteral("2011"), 4, 20, QStringLiteral("4"), QStringLiteral("SP1"), QStringLiteral("2011")});
    const int other = AddUnit(seed(), {QStringLiteral("GOK"), QStringLiteral("JB"), QStringLiteral("Gminny Ośrodek Kultury"), 0,
                                       QDate(2001, 1, 1), QDate(2080, 12, 31)});
    seed().commit();
    const struct {
        const char* name;
        int unit;
        const char* month;     // typed into "Miesiąc:"
        QStringList offered;   // prefix, number, suffix the editors show
        const char* typedNumber;  // typed over the offered number, nullptr: left
        const char* stored;    // PREFIX/NUMER/POSTFIX of the new demand
    } cases[] = {
        {"after April's SP1/4/2011", unit, "maj", {QStringLiteral("SP1"), QStringLiteral("5"), QStringLiteral("2011")}, nullptr, "SP1/5/2011"},
        {"a number typed over the offer", unit, "cz", {QStringLiteral("SP1"), QStringLiteral("6"), QStringLiteral("2011")}, "12", "SP1/12/2011"},
        {"a unit without demands", other, "maj", {QStringLiteral("GOK"), QStringLiteral("1"), QStringLiteral("2011")}, nullptr, "GOK/1/2011"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int made = 0;
        inDemandsWindow([&](TfrmZapotrzebowania& f) {
            hands::StepListTo(f.TopBar->Lookup_JB, c.unit);
            hands::TypeIntoList(f.TopBar->ComboMonth, QString::fromUtf8(c.month));
            ASSERT_EQ(f.gridZapotrz->model()->rowCount(), 0);
            EXPECT_EQ((QStringList{f.edPrefix->text(), f.edNumer->text(), f.edPostfix->text()}), c.offered);
            if (c.typedNumber) hands::TypeInto(f.edNumer, QLatin1String(c.typedNumber));
            dialogs.clear();
            hands::Click(f.btnNew);
            EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
            made = f.Module().CurrentDemand();
            EXPECT_EQ(f.gridZapotrz->model()->rowCount(), 1);
        });
        EXPECT_EQ(committed(QStringLiteral("SELECT TRIM(PREFIX) || '/' || TRIM(NUMER) || '/' || TRIM(POSTFIX) FROM PB_ZAPOTRZEB"
                                           " WHERE ID_ZAPOTRZEB = :Z AND ID_JB = :J AND STATUS = 1"),
                            {{QStringLiteral("Z"), made}, {QStringLiteral("J"), c.unit}})
                      .toString(),
                  QLatin1String(c.stored));
        closeMainModule();
    }
}

// The figures of a demand in the window's format, each beside its caption; the number's parts and
// the day editor: a day typed over the date as in any date editor.
TEST_F(ZapotrzGui, FiguresGroupThousandsAndTheDayIsTypedByKeys)
{
    const int z = AddDemand(seed(), {unit, QStringLiteral("2011"), 3, 1, QStringLiteral("1"), QStringLiteral("JB01"), QStringLiteral("2011")});
    AddDemandLine(seed(), z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 4), 500);
    seed().commit();
    inDemandsWindow([&](TfrmZapotrzebowania& f) {
        TdtmZapotrzPrzel& m = f.Module();
        // The plan of the unit as of the end of the year: 13 001 (12 000 and 1 001).
        EXPECT_EQ(f.lblPlan->text(), QStringLiteral("13 001,00"));
        // Each figure stands on the line of its caption, right of it.
        for (QLabel* figure : {f.lblPlan, f.lblRealizacja, f.lblHarm, f.lblZatw, f.lblZrealizowano}) {
            QLabel* caption = nullptr;
            for (QLabel* l : figure->parentWidget()->findChildren<QLabel*>())
                if (l != figure && l->text().endsWith(QLatin1Char(':')) && std::abs(l->geometry().center().y() - figure->geometry().center().y()) < 4)
                    caption = l;
            ASSERT_NE(caption, nullptr) << figure->text().toStdString() << " stands on no caption's line";
            EXPECT_LT(caption->geometry().right(), figure->geometry().left());
        }
        for (QLineEdit* e : {f.edPrefix, f.edNumer, f.edPostfix})
            EXPECT_GE(e->width(), e->fontMetrics().horizontalAdvance(e->text()) + 4) << e->text().toStdString();
        hands::ChooseTab(f.Pages, 1);
        hands::Click(f.BitBtnEdit);
        ASSERT_TRUE(m.DemandEditMode());
        // A click on the day of the date, then its digits.
        QTest::mouseClick(f.edDzien, Qt::LeftButton, {}, QPoint(f.edDzien->fontMetrics().horizontalAdvance(QStringLiteral("0")) + 4, f.edDzien->height() / 2));
        QTest::keyClicks(f.edDzien, QStringLiteral("15"));
        EXPECT_EQ(f.edDzien->date(), QDate(2011, 3, 15));
        typeAmount(f, QStringLiteral("250"));
        hands::Click(f.BitBtnSave);
        EXPECT_FALSE(m.DemandEditMode()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    });
    EXPECT_EQ(committed(QStringLiteral("SELECT WARTOSC FROM PB_ZAPOTRZEB_POZ WHERE ID_ZAPOTRZEB = :Z AND DZIEN = '2011-03-15'"),
                        {{QStringLiteral("Z"), z}})
                  .toDouble(),
              250);
}

// "Nowe zapotrzebowanie" after May's demand was on screen: under "(wszystkie)" with no month chosen
// the new demand has none (the message says to choose one in "Miesiąc:", nothing stored); under "marzec" (an empty list, the month
// editor showing the month in view) it is March's and shows in March's list; a month chosen in
// "Okres zapotrzebowania:" is the new demand's, and the view follows it so that it shows.
TEST_F(ZapotrzGui, ANewDemandTakesTheMonthInViewNeverTheMonthOfTheDemandShownBefore)
{
    AddDemand(seed(), {unit, QStringLiteral("2011"), 5, 1, QStringLiteral("5")});
    seed().commit();
    const auto stored = [&] {
        return committed(QStringLiteral("SELECT LIST(OKRES, ' ') FROM (SELECT OKRES FROM PB_ZAPOTRZEB WHERE ID_JB = :J ORDER BY OKRES)"),
                         {{QStringLiteral("J"), unit}})
            .toString();
    };
    inDemandsWindow([&](TfrmZapotrzebowania& f) {
        TdtmZapotrzPrzel& m = f.Module();
        QAbstractItemModel* list = f.gridZapotrz->model();
        int monthColumn = -1;
        for (int c = 0; c < list->columnCount(); ++c)
            if (list->headerData(c, Qt::Horizontal).toString() == QStringLiteral("M-c")) monthColumn = c;
        ASSERT_GE(monthColumn, 0);
        const auto listed = [&] {
            QStringList months;
            for (int r = 0; r < list->rowCount(); ++r) months << list->index(r, monthColumn).data().toString();
            return months.join(QLatin1Char(' '));
        };
        ASSERT_EQ(f.cbOkres->currentText(), QStringLiteral("maj"));

        const struct {
            const char* name;
            const char* view;   // typed into "Miesiąc:", nullptr: as it stands
            int chosen;         // chosen in "Okres zapotrzebowania:", 0: none
            QString message;
            const char* stored; // the unit's demands by month afterwards
            const char* shownView;
            const char* listed; // the list's months
            int current;        // the month of the demand shown afterwards
        } cases[] = {
            {"(wszystkie), no month chosen", nullptr, 0, kNoMonthInView, "5", "(wszystkie)", "5", 5},
            {"marzec in view", "marzec", 0, {}, "3 5", "marzec", "3", 3},
            {"kwiecień chosen under marzec", nullptr, 4, {}, "3 4 5", "kwiecień", "4", 4},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            dialogs.clear();
            if (c.view) {
                hands::TypeIntoList(f.TopBar->ComboMonth, QString::fromUtf8(c.view));
                ASSERT_EQ(f.TopBar->ComboMonth->currentText(), QString::fromUtf8(c.view));
                // An empty list: the month editor shows the month in view, not the last demand's.
                EXPECT_EQ(list->rowCount(), 0);
                EXPECT_EQ(f.cbOkres->currentText(), QString::fromUtf8(c.view));
            }
            if (c.chosen) hands::StepListTo(f.cbOkres, c.chosen);
            hands::Click(f.btnNew);
            EXPECT_EQ(dialogs.texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
            EXPECT_EQ(stored(), QString::fromLatin1(c.stored));
            EXPECT_EQ(f.TopBar->ComboMonth->currentText(), QString::fromUtf8(c.shownView));
            EXPECT_EQ(listed(), QString::fromLatin1(c.listed));
            EXPECT_EQ(m.qryZapotrz.FieldByName(QStringLiteral("OKRES")).AsInteger(), c.current);
            EXPECT_EQ(f.cbOkres->currentData().toInt(), c.current);
        }
    });
    // Each new demand's dates are those of its own month.
    EXPECT_EQ(committed(QStringLiteral("SELECT LIST(DATA_OD || '..' || DATA_DO, ' ') FROM (SELECT DATA_OD, DATA_DO FROM PB_ZAPOTRZEB"
                                       " WHERE ID_JB = :J AND OKRES IN (3, 4) ORDER BY OKRES)"),
                        {{QStringLiteral("J"), unit}})
                  .toString(),
              QStringLiteral("2011-03-01..2011-03-31 2011-04-01..2011-04-30"));
}

// The transfers window with a unit of a long name: the receiver stepped to with the keys is the
// one its list keeps showing and the transfer stores (each step stores the unit stepped on; the
// list used to fall back to the unit the window had read first), and the window with the long
// name chosen opens within a 1280 × 800 screen with the name whole.
TEST_F(ZapotrzGui, TransfersWindowShowsALongUnitNameWholeWithinTheScreen)
{
    const QString longName = QStringLiteral("Zespół Ekonomiczno-Administracyjny Szkół i Przedszkoli Samorządowych w Zielonej Łące");
    const int zeas = AddUnit(seed(), {QStringLiteral("ZEAS"), QStringLiteral("JB"), longName, 0, QDate(2011, 1, 1), QDate(2099, 12, 31)});
    seed().commit();
    openSigned();
    bool seen = false;
    WhenModalShown<TfrmPrzelewy>([&](TfrmPrzelewy& f) {
        seen = true;
        hands::Activate(f);
        f.TopBar->ComboMonth->setCurrentIndex(3);
        hands::Click(f.BtNew);
        ASSERT_NE(f.Module().CurrentTransfer(), 0) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        hands::StepListTo(f.cbDo, zeas);
        hands::Settle();
        EXPECT_EQ(f.cbDo->currentText(), QStringLiteral("ZEAS - ") + longName);
        EXPECT_EQ(WindowFaults(&f).join(QLatin1Char('\n')).toStdString(), "");
        hands::Screenshot(f, "frmPrzelewy_dluga_nazwa.png");
        f.close();
    });
    EXPECT_EQ(clickMenu(QStringLiteral("MMb_przelewy")), core::TDispatcher::Result::Done);
    EXPECT_TRUE(seen);
    EXPECT_EQ(committed(QStringLiteral("SELECT ID_DO FROM PB_PRZELEWY")).toInt(), zeas);
    EXPECT_EQ(committed(QStringLiteral("SELECT ID_OD FROM PB_PRZELEWY")).toInt(), unit);
}

// "Zapotrzebowania": the current demand's stored lines of the flow in view with an amount, each
// with what approved transfers paid on the demand's lines of its chapter, its remarks (read only)
// and the two day grids under their captions. "Uwagi do przelewu:" typed for a working transfer
// is stored when left or at the close, forgotten by Escape, and shows again for it; an approved
// transfer's remarks are only read.
TEST_F(ZapotrzGui, TransfersWindowShowsTheDemandsLinesAndRemarksAndKeepsTheTransfersRemarks)
{
    const int march = AddDemand(seed(), {unit, QStringLiteral("2011"), 3, 20, QStringLiteral("1")});
    const int m10 = AddDemandLine(seed(), march, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 10), 800);
    AddDemandLine(seed(), march, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 20), 200);
    AddDemandLine(seed(), march, QStringLiteral("854"), QStringLiteral("85495"), QDate(2011, 3, 15), 0);
    AddDemandLine(seed(), march, QStringLiteral("756"), QStringLiteral("75615"), QDate(2011, 3, 15), 50, QStringLiteral("D"));
    seed().execute(QStringLiteral("UPDATE PB_ZAPOTRZEB SET UWAGI = :U WHERE ID_ZAPOTRZEB = :Z"),
                   {{QStringLiteral("U"), QStringLiteral("Wynagrodzenia nauczycieli za marzec")}, {QStringLiteral("Z"), march}});
    const int paidOne = AddTransfer(seed(), unit, unit, QStringLiteral("2011"), 20);
    AddTransferLine(seed(), paidOne, m10, 300);
    seed().execute(QStringLiteral("UPDATE PB_PRZELEWY SET UWAGI = :U WHERE ID_PRZELEW = :P"),
                   {{QStringLiteral("U"), QStringLiteral("Przelew zatwierdzony")}, {QStringLiteral("P"), paidOne}});
    seed().commit();
    // What the demand's lines of expenditure hold, by the test's own reading.
    struct Line {
        QString dzial, rozdzial;
        double kwota, zrealizowane;
    };
    std::vector<Line> expected;
    {
        auto other = desk();
        db::Statement st(*other, QStringLiteral(
                                     "SELECT zp.DZIAL, zp.ROZDZIAL, zp.WARTOSC, (SELECT SUM(pz.WARTOSC) FROM PB_PRZELEWY_ZAPOTRZEB pz"
                                     " JOIN PB_PRZELEWY p ON p.ID_PRZELEW = pz.ID_PRZELEW AND p.STATUS = 20"
                                     " JOIN PB_ZAPOTRZEB_POZ x ON x.ID_ZAPOTRZEB_POZ = pz.ID_ZAPOTRZEB_POZ"
                                     " WHERE x.ID_ZAPOTRZEB = zp.ID_ZAPOTRZEB AND x.PRZEPLYW = zp.PRZEPLYW AND x.DZIAL = zp.DZIAL"
                                     " AND x.ROZDZIAL = zp.ROZDZIAL) FROM PB_ZAPOTRZEB_POZ zp"
                                     " WHERE zp.ID_ZAPOTRZEB = :Z AND zp.PRZEPLYW = 'W' AND zp.WARTOSC <> 0 ORDER BY zp.DZIAL, zp.ROZDZIAL, zp.DZIEN"));
        st.bind(QStringLiteral("Z"), march);
        st.execute();
        while (st.next())
            expected.push_back({st.value(0).toString().trimmed(), st.value(1).toString().trimmed(), st.value(2).toDouble(), st.value(3).toDouble()});
        st.close();
        other->close();
    }
    ASSERT_EQ(expected.size(), 2u);
    const auto money = [](double v) { return data::formatNumber(v, QStringLiteral("###,###,###,##0.00")); };
    const auto remarksOf = [&](const QString& where) {
        return committed(QStringLiteral("SELECT UWAGI FROM PB_PRZELEWY WHERE ") + where, {{QStringLiteral("P"), paidOne}}).toString();
    };
    openSigned();
    bool seen = false;
    WhenModalShown<TfrmPrzelewy>([&](TfrmPrzelewy& f) {
        seen = true;
        hands::Activate(f);
        EXPECT_EQ(WindowFaults(&f).join(QLatin1Char('\n')).toStdString(), "");
        hands::TypeIntoList(f.TopBar->ComboMonth, QStringLiteral("marzec"));
        ASSERT_EQ(f.Module().CurrentDemand(), march);

        // The approved transfer: its remarks shown, not to be changed.
        ASSERT_EQ(f.Module().CurrentTransfer(), paidOne);
        EXPECT_EQ(f.memoUwagi->toPlainText(), remarksOf(QStringLiteral("ID_PRZELEW = :P")));
        EXPECT_TRUE(f.memoUwagi->isReadOnly());

        hands::ChooseTab(f.Pages, f.Pages->widget(1));
        EXPECT_EQ(WindowFaults(&f).join(QLatin1Char('\n')).toStdString(), "");
        hands::Screenshot(f, "frmPrzelewy_zapotrzebowania.png");
        const data::TableModel* m = f.gridZapotrzPoz->tableModel();
        ASSERT_EQ(m->rowCount(), int(expected.size()));
        for (int r = 0; r < int(expected.size()); ++r) {
            const auto cell = [&](const char* field) { return m->index(r, m->columnOfField(QLatin1String(field))).data().toString(); };
            EXPECT_EQ(cell("DZIAL"), expected[size_t(r)].dzial);
            EXPECT_EQ(cell("ROZDZIAL"), expected[size_t(r)].rozdzial);
            EXPECT_EQ(cell("WARTOSC"), money(expected[size_t(r)].kwota));
            EXPECT_EQ(cell("c_PRZELANO"), money(expected[size_t(r)].zrealizowane));
        }
        EXPECT_EQ(f.memoUwagiZap->toPlainText(),
                  committed(QStringLiteral("SELECT UWAGI FROM PB_ZAPOTRZEB WHERE ID_ZAPOTRZEB = :Z"), {{QStringLiteral("Z"), march}}).toString());
        EXPECT_TRUE(f.memoUwagiZap->isReadOnly());
        QStringList captions;
        for (const QLabel* l : f.findChildren<QLabel*>()) captions << l->text();
        for (const char* c : {"Pozycje zapotrzebowania:", "Uwagi do zapotrzebowania:", "Na dzień:", "Do dnia:", "Uwagi do przelewu:"})
            EXPECT_TRUE(captions.contains(QString::fromUtf8(c))) << c;

        // A new working transfer: its remarks typed, then left by a click on the transfer list.
        hands::ChooseTab(f.Pages, f.Pages->widget(0));
        hands::Click(f.BtNew);
        const int fresh = f.Module().CurrentTransfer();
        ASSERT_NE(fresh, paidOne);
        ASSERT_FALSE(f.memoUwagi->isReadOnly());
        hands::Click(f.memoUwagi);
        hands::TypeAtFocus(QStringLiteral("Na wynagrodzenia"));
        EXPECT_TRUE(committed(QStringLiteral("SELECT UWAGI FROM PB_PRZELEWY WHERE ID_PRZELEW = :P"), {{QStringLiteral("P"), fresh}}).isNull());
        hands::ClickRow(f.gridPrzelewy, 0, 0);
        EXPECT_EQ(committed(QStringLiteral("SELECT UWAGI FROM PB_PRZELEWY WHERE ID_PRZELEW = :P"), {{QStringLiteral("P"), fresh}}).toString(),
                  QStringLiteral("Na wynagrodzenia"));
        // The other transfer shows its own remarks; back on the new one, what was stored.
        ASSERT_EQ(f.Module().CurrentTransfer(), paidOne);
        EXPECT_EQ(f.memoUwagi->toPlainText(), remarksOf(QStringLiteral("ID_PRZELEW = :P")));
        ASSERT_TRUE(f.Module().qryPrzelewy.Locate(QStringLiteral("ID_PRZELEW"), fresh));
        EXPECT_EQ(f.memoUwagi->toPlainText(), QStringLiteral("Na wynagrodzenia"));
        // Typed again and forgotten by Escape: the stored remarks show, the window stays.
        hands::Click(f.memoUwagi);
        QTest::keyClick(f.memoUwagi, Qt::Key_End, Qt::ControlModifier);
        hands::TypeAtFocus(QStringLiteral(" i składki"));
        QTest::keyClick(f.memoUwagi, Qt::Key_Escape);
        hands::Settle();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.memoUwagi->toPlainText(), QStringLiteral("Na wynagrodzenia"));
        // Typed once more and the window closed by "Zamknij": stored, not lost.
        QTest::keyClick(f.memoUwagi, Qt::Key_End, Qt::ControlModifier);
        hands::TypeAtFocus(QStringLiteral(" i pochodne"));
        hands::Click(f.BitBtnClose);
        hands::Settle();
        EXPECT_FALSE(f.isVisible());
        if (f.isVisible()) f.close();
    });
    EXPECT_EQ(clickMenu(QStringLiteral("MMb_przelewy")), core::TDispatcher::Result::Done);
    EXPECT_TRUE(seen);
    EXPECT_EQ(remarksOf(QStringLiteral("ID_PRZELEW <> :P")), QStringLiteral("Na wynagrodzenia i pochodne"));
    EXPECT_EQ(remarksOf(QStringLiteral("ID_PRZELEW = :P")), QStringLiteral("Przelew zatwierdzony"));
}

// "Skasuj zapotrzebowanie" asks first: Enter on the question (its default "Nie") deletes nothing,
// "Tak" deletes the demand with its lines.
TEST_F(ZapotrzGui, EnterOnTheDeleteQuestionKeepsTheDemand)
{
    const int z = AddDemand(seed(), {unit, QStringLiteral("2011"), 3, 1, QStringLiteral("1"), QStringLiteral("JB01"), QStringLiteral("2011")});
    AddDemandLine(seed(), z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 4), 500);
    seed().commit();
    const auto stored = [&] {
        return committed(QStringLiteral("SELECT COUNT(*) FROM PB_ZAPOTRZEB WHERE ID_ZAPOTRZEB = :Z"), {{QStringLiteral("Z"), z}}).toInt() +
               committed(QStringLiteral("SELECT COUNT(*) FROM PB_ZAPOTRZEB_POZ WHERE ID_ZAPOTRZEB = :Z"), {{QStringLiteral("Z"), z}}).toInt();
    };
    inDemandsWindow([&](TfrmZapotrzebowania& f) {
        TdtmZapotrzPrzel& m = f.Module();
        f.TopBar->ComboMonth->setCurrentIndex(3);  // "marzec"
        ASSERT_EQ(m.CurrentDemand(), z);
        ASSERT_TRUE(f.btnDelete->isEnabled());
        dialogs.clear();
        dialogs.pressEnter();
        hands::Click(f.btnDelete);
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Usunąć bieżący rekord?")});
        EXPECT_EQ(stored(), 2);
        dialogs.answer(Button::Yes);
        hands::Click(f.btnDelete);
        EXPECT_EQ(stored(), 0);
    });
}
