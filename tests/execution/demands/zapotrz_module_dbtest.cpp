// The demands and transfers module as the two windows drive it: units offered, rights, the demand
// editor's save and approval, the transfer list per flow and the transfer editor.
#include "execution/demands/ZapotrzModuleFixture.h"

#include "execution/demands/ZapotrzRules.h"
#include "platform/report/Report.h"
#include "support/PdfText.h"
#include "support/TestDatabase.h"

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::execution;
using ui::Button;

namespace {
// Expected amounts are written as plain doubles and pass through this one conversion, so each
// comparison below is Decimal against Decimal.
Decimal d(double v) { return Decimal::fromDouble(v, 4); }
}  // namespace

// Adds nothing to the fixture; the separate class gives these tests a suite name of their own.
class ZapotrzModuleDb : public ZapotrzModuleFixture {};

// A unit that exists on some day of the year has demands of that year; one that ended before it
// or starts after it is not offered.
TEST_F(ZapotrzModuleDb, UnitsOfferedAreThoseExistingInTheYear)
{
    // The two units touch 2011 from outside: one ends on 31 December 2010, the other starts on 1
    // January 2012. A date comparison off by one day at either end would offer one of them.
    const int ended = AddUnit(seed(), {QStringLiteral("JB08"), QStringLiteral("JB"), QStringLiteral("Świetlica"), 0, QDate(2001, 1, 1), QDate(2010, 12, 31)});
    const int later = AddUnit(seed(), {QStringLiteral("JB09"), QStringLiteral("JB"), QStringLiteral("Klub"), 0, QDate(2012, 1, 1), QDate(2099, 12, 31)});
    seed().commit();
    TdtmZapotrzPrzel& m = open(TZapWindow::Demands);
    EXPECT_TRUE(m.qryFilteredJB.Locate(QStringLiteral("ID_JB"), unit));
    EXPECT_TRUE(m.qryFilteredJB.Locate(QStringLiteral("ID_JB"), lateUnit));  // starts on 2 January
    EXPECT_FALSE(m.qryFilteredJB.Locate(QStringLiteral("ID_JB"), ended));
    EXPECT_FALSE(m.qryFilteredJB.Locate(QStringLiteral("ID_JB"), later));
    // SetFlow has not been called, so W is the flow the module starts with.
    EXPECT_EQ(m.CurrentFlowLetter(), QStringLiteral("W"));
}

TEST_F(ZapotrzModuleDb, ZapHVOWarnsAtOpening)
{
    // UPDATE OR INSERT with MATCHING sets the switch whether or not the row already exists. It is
    // committed before open() because the warning is raised during opening.
    seed().execute(QStringLiteral("UPDATE OR INSERT INTO CONF (KOD, IDPAR, OPIS, PARNUM) VALUES ('ZapHVO', 0, 'x', 1) MATCHING (KOD, IDPAR)"));
    seed().commit();
    open(TZapWindow::Demands);
    EXPECT_TRUE(dialogs.texts().contains(kZapHVOWarning));
}

// Follows one demand through the order of calls the module expects: NewDemand, header,
// EnterDemandEditMode, day amounts, SaveDemand, ApproveDemand. The header is changed outside edit
// mode, the amounts inside it.
TEST_F(ZapotrzModuleDb, DemandTypedSavedAndApproved)
{
    TdtmZapotrzPrzel& m = open(TZapWindow::Demands);
    m.SetMonth(3);
    // A result of 0 means that no demand was created. The new demand becomes the current one,
    // which is why the fields below are read without a Locate.
    ASSERT_NE(m.NewDemand(0, {}, QStringLiteral("1")), 0);
    EXPECT_EQ(m.qryZapotrz.FieldByName("c_Status").AsString(), QStringLiteral("robocze"));
    // The month's schedule, 1000, is the limit that the amounts typed below are measured against:
    // 800 + 200 reaches it exactly, 1000.01 passes it.
    EXPECT_EQ(m.qryZapotrz.FieldByName("c_Harm").AsDecimal(), d(1000));
    ASSERT_EQ(m.memZapotrzPoz.RecordCount(), 1);  // the plan's one chapter of the flow
    ASSERT_TRUE(m.UpdateDemandHeader(QStringLiteral("ZAP"), QStringLiteral("1"), QStringLiteral("2011"), 3, QStringLiteral("pilne")));
    EXPECT_EQ(m.qryZapotrz.FieldByName("c_NUMER").AsString(), QStringLiteral("ZAP/1/2011"));
    EXPECT_EQ(m.qryZapotrz.FieldByName("UWAGI").AsString(), QStringLiteral("pilne"));
    ASSERT_TRUE(m.EnterDemandEditMode());
    // Month 4 differs from the stored month 3, so a call that wrongly went through would move the
    // demand; DemandDays below still reports 201103.
    EXPECT_FALSE(m.UpdateDemandHeader({}, QStringLiteral("1"), {}, 4, {}));  // not while the lines are edited
    // Each call sets one day, and the row's WARTOSC is the sum over its days: 800 + 200 = 1000.
    m.SetDayAmount(QDate(2011, 3, 10), d(800));
    m.SetDayAmount(QDate(2011, 3, 20), d(200));
    EXPECT_EQ(m.memZapotrzPoz.FieldByName("WARTOSC").AsDecimal(), d(1000));
    ASSERT_TRUE(m.SaveDemand()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.texts().isEmpty());  // exactly the schedule: no question
    EXPECT_FALSE(m.DemandEditMode());
    EXPECT_EQ(m.qryZapotrz.FieldByName("c_WARTOSC").AsDecimal(), d(1000));
    EXPECT_EQ(m.DemandDays(), QStringList{QStringLiteral("201103=10,20")});

    // The reply is lined up before the call, because the question is asked while ApproveDemand
    // runs.
    dialogs.answer(Button::Yes);
    ASSERT_TRUE(m.ApproveDemand());
    EXPECT_EQ(m.CurrentDemandStatus(), int(zsApproved));
    // The button state and the method are checked separately: approval has to disable the button
    // and also make a direct call fail.
    EXPECT_FALSE(m.DemandButtons().edit);
    EXPECT_FALSE(m.EnterDemandEditMode());

    // A second demand of the month one grosz over the chapter's schedule: the first question answered No keeps the
    // window in edit mode with what was typed.
    ASSERT_NE(m.NewDemand(0, {}, QStringLiteral("2")), 0);
    ASSERT_TRUE(m.EnterDemandEditMode());
    m.SetDayAmount(QDate(2011, 3, 25), d(1000.01));
    // Earlier messages are dropped so that the exact list comparison below sees only what this
    // save asks.
    dialogs.clear();
    dialogs.answer(Button::No);
    EXPECT_FALSE(m.SaveDemand());
    // Equality with a one-element list also proves that No ends the save at once, with no further
    // question.
    EXPECT_EQ(dialogs.texts(), QStringList{kAskDemandChapterSchedule});
    EXPECT_TRUE(m.DemandEditMode());
    EXPECT_EQ(m.memZapotrzPoz.FieldByName("WARTOSC").AsDecimal(), d(1000.01));
    m.DiscardDemand();
    EXPECT_EQ(m.memZapotrzPoz.FieldByName("WARTOSC").AsDecimal(), d(0));  // the stored amounts again
}

TEST_F(ZapotrzModuleDb, UnitLevelFiveWithoutTheRightAddsButCannotEditOrApprove)
{
    const int clerk = AddOperator(seed(), QStringLiteral("EWA"), rightsOf({}), rightsOf({}));
    SetUnitRight(seed(), clerk, unit, true, true);
    // Status 1 is a working demand, so the refusals below come from the clerk's missing rights and
    // not from an approval.
    AddDemand(seed(), {unit, QStringLiteral("2011"), 3, 1, QStringLiteral("9")});
    seed().commit();
    TdtmZapotrzPrzel& m = open(TZapWindow::Demands, clerk);
    ASSERT_NE(m.CurrentDemand(), 0);
    const TDemandButtons b = m.DemandButtons();
    EXPECT_FALSE(b.edit);
    EXPECT_FALSE(b.approve);
    EXPECT_TRUE(b.firstNavigatorInsert);
    EXPECT_FALSE(m.EnterDemandEditMode());
    // Adding succeeds as firstNavigatorInsert promises, although editing was refused just above.
    EXPECT_NE(m.NewDemand(3), 0);
}

TEST_F(ZapotrzModuleDb, TransfersListedPerFlowAndPaidThroughTheEditor)
{
    db::Connection& c = seed();
    const int z = AddDemand(c, {unit, QStringLiteral("2011"), 3, 20, QStringLiteral("1")});
    const int w1 = AddDemandLine(c, z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 10), 800);
    AddDemandLine(c, z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 20), 200);
    const int inc = AddDemandLine(c, z, QStringLiteral("756"), QStringLiteral("75615"), QDate(2011, 3, 20), 40, QStringLiteral("D"));
    // This transfer pays a line of each flow, 100 of W and 40 of D, while the next one pays no
    // line at all. Both are therefore expected under either flow.
    const int both = AddTransfer(c, unit, unit, QStringLiteral("2011"), 1, QDate(2011, 3, 11));
    AddTransferLine(c, both, w1, 100);
    AddTransferLine(c, both, inc, 40);
    const int bare = AddTransfer(c, unit, unit, QStringLiteral("2011"), 1, QDate(2011, 3, 12));
    c.commit();

    TdtmZapotrzPrzel& m = open(TZapWindow::Transfers);
    // Walks the whole list and leaves the cursor at its end, so a transfer has to be located again
    // before it is edited. The comparisons check the order too.
    const auto listed = [&m] {
        QList<int> ids;
        for (m.qryPrzelewy.First(); !m.qryPrzelewy.Eof(); m.qryPrzelewy.Next()) ids << m.qryPrzelewy.FieldByName("ID_PRZELEW").AsInteger();
        return ids;
    };
    EXPECT_EQ(listed(), (QList<int>{both, bare}));
    m.SetFlow(0);
    EXPECT_EQ(listed(), (QList<int>{both, bare}));
    m.SetFlow(1);

    ASSERT_TRUE(m.qryPrzelewy.Locate(QStringLiteral("ID_PRZELEW"), bare));
    EXPECT_EQ(m.memPrzelewyPoz.RecordCount(), 0);  // outside edit mode only used rows
    ASSERT_TRUE(m.EnterTransferEditMode());
    // Edit mode offers the two W lines of the demand, 800 and 200; the D line belongs to the other
    // flow and stays out.
    EXPECT_EQ(m.memPrzelewyPoz.RecordCount(), 2);
    m.SetTransferAmount(d(700));
    ASSERT_TRUE(m.SaveTransfer()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m.qryPrzelewy.FieldByName("c_Wartosc").AsDecimal(), d(700));
    dialogs.answer(Button::Yes);
    ASSERT_TRUE(m.ApproveTransfer()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m.qryPrzelewy.FieldByName("c_STATUS").AsString(), QStringLiteral("zatwierdzony"));
    // Only the transfer just approved counts. The other one is still at status 1, and its 100 on a
    // W line would make this 800.
    EXPECT_EQ(m.qryZapotrz.FieldByName("c_PRZELANO").AsDecimal(), d(700));
    EXPECT_FALSE(m.TransferButtons().remove);
}

// The printed demand: sender and addressee, the month, the days with their amounts and totals.
TEST_F(ZapotrzModuleDb, DemandPrintedToPdf)
{
    db::Connection& c = seed();
    c.execute(QStringLiteral("UPDATE PB_S_JB SET MIASTO = 'Dębica', PNA = '39-200', POCZTA = 'Dębica', ULICA = 'Rynek 1',"
                             " TEL1 = '14 123', NIP = '872', REGON = '690' WHERE ID_JB = :J"),
              {{QStringLiteral("J"), unit}});
    const int z = AddDemand(c, {unit, QStringLiteral("2011"), 3, 20, QStringLiteral("7"), QStringLiteral("ZAP")});
    AddDemandLine(c, z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 10), 800);
    AddDemandLine(c, z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 20), 200);
    // The large D amount exercises the grouping of thousands, and being in another flow it stays
    // out of the W total, 800 + 200 = 1 000,00.
    AddDemandLine(c, z, QStringLiteral("756"), QStringLiteral("75615"), QDate(2011, 3, 20), 1234567.89, QStringLiteral("D"));
    c.commit();
    TdtmZapotrzPrzel& m = open(TZapWindow::Demands);
    const QStringList sender = m.AddressLines(unit);
    ASSERT_EQ(sender.size(), 5);
    EXPECT_EQ(sender[2], QStringLiteral("39-200 Dębica, Rynek 1"));
    EXPECT_EQ(sender[4], QStringLiteral("NIP 872REGON 690"));

    report::Report r;
    // With true and false as the last two arguments, the text carries "Główny Księgowy" and lacks
    // "Dyrektor jednostki".
    ASSERT_TRUE(m.PrepareDemandPrint(r, sourceDir() + QStringLiteral("/reports"), sender.join(QLatin1Char('\n')),
                                     QStringLiteral("Urząd Gminy"), true, false));
    const QString pdf = buildDir() + QStringLiteral("/zap.pdf");
    r.ExportPdf(pdf);
    // The text is read back from the exported file, so the checks cover the template and the
    // export as well as the prepared data.
    const QString text = PdfText(pdf);
    for (const char* expected : {"ZAPOTRZEBOWANIE NA ŚRODKI FINANSOWE", "NA MIESIĄC MARZEC 2011 ROKU", "nr ZAP/7", "10.03.2011", "800,00",
                                 "1 234 567,89", "Razem", "1 000,00", "Dębica, dnia", "Główny Księgowy", "Urząd Gminy"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Dyrektor jednostki")));

    // A missing template names the file and prints nothing.
    report::Report missing;
    // The folder passed is the build directory instead of the reports folder, so Zap.fr3 is not
    // found there.
    EXPECT_FALSE(m.PrepareDemandPrint(missing, buildDir(), {}, {}, true, true));
    EXPECT_TRUE(dialogs.texts().last().contains(QStringLiteral("Zap.fr3")));
}
