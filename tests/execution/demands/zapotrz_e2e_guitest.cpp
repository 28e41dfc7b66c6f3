// The budget year of one unit from schedule to payment: a plan adopted by a resolution of
// 15 January (85401 §4010 12 000 and §4210 1 001), its schedule split by schemes and made final,
// the organ schedule adopted, a demand for March approved without a question, a transfer of
// 1 000 approved, the expected execution on 31 March at 100 %, and the unit schedule's print. The
// database stays in the build folder as e2e.fdb.
#include "execution/demands/ZapotrzModuleFixture.h"

#include "execution/schedules1/dtmHarmDruk.h"
#include "execution/schedules1/dtmHarmJ.h"
#include "execution/schedules1/dtmHarmO.h"
#include "execution/expected/dtmPrzewidWykon.h"
#include "execution/schedules1/frmHarmDruk.h"
#include "execution/schedules1/frmHarmJ.h"
#include "platform/report/Report.h"
#include "support/PdfText.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QRegularExpression>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::execution;
using ui::Button;

namespace {
Decimal d(double v) { return Decimal::fromDouble(v, 4); }
}  // namespace

class ZapotrzEndToEnd : public SlwBFixture {
protected:
    int position(int plan, const char* par, double v) { return AddPosition85401(seed(), plan, par, v); }
};

TEST_F(ZapotrzEndToEnd, FromTheScheduleToThePaymentAndTheExpectedExecution)
{
    const int unit = seeded.unitAll;
    const int resolution = uchwala({QStringLiteral("2011"), 1, QStringLiteral("PB"), 8, QDate(2011, 1, 15), 1, QStringLiteral("1/2011")});
    const int plan = AddPlanVersion(seed(), {unit, QStringLiteral("2011"), 9, 1, QStringLiteral("W"), resolution});
    position(plan, "4010", 12000);
    position(plan, "4210", 1001);
    const int organVersion = AddOrganVersion(seed(), resolution, QStringLiteral("2011"), 1);
    LinkOrganVersion(seed(), organVersion, plan);
    SetScheduleLevel(seed(), 0);
    seed().commit();
    seed().close();

    start(QStringLiteral("2011"));
    dm->UserId = fullRights;
    // Adopted after the start, as the adoption of the resolution leaves them.
    dm->DB.execute(QStringLiteral("UPDATE PB_UCHWALY_N SET STATUS = 9 WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), resolution}});
    dm->DB.execute(QStringLiteral("UPDATE PB_BUDZET_O SET STATUS = 9 WHERE IDSPRAW = :O"), {{QStringLiteral("O"), organVersion}});
    dm->DB.commit();
    data::RefreshDataSet(dm->qryUchwaly);
    ASSERT_TRUE(dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), resolution));
    dictionaries::TdtmSlwB& slw = module();
    if (!slw.qryJB.Active()) slw.qryJB.Open();
    ASSERT_TRUE(slw.qryJB.Locate(QStringLiteral("ID_JB"), unit));

    // The unit schedule: §4010 equal amounts every month, §4210 every quarter from February.
    {
        TdtmHarmJ harm(slw);
        harm.Create();
        harm.SetFlow(1);
        ASSERT_TRUE(harm.NewVersion()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        harm.LoadScheduleLines();
        ASSERT_EQ(harm.memQryPoz.RecordCount(), 2);
        ASSERT_TRUE(harm.memQryPoz.Locate(QStringLiteral("PAR"), QStringLiteral("401")));
        harm.GenerateSchema(0, 0, 11, {}, false);
        ASSERT_TRUE(harm.memQryPoz.Locate(QStringLiteral("PAR"), QStringLiteral("421")));
        harm.GenerateSchema(2, 1, 11, {}, false);  // "lutego"
        ASSERT_TRUE(harm.SaveSchedule()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        dialogs.answer(Button::Yes);
        ASSERT_TRUE(harm.MakeFinalVersion()) << dialogs.texts().join(QLatin1Char('|')).toStdString();

        // Its print (section FJ of frmH.ini) as the unit window hands it over.
        TfrmHarmJ form(harm);
        harm.FillPrintLines(form.memHarmJPoz);
        TdtmHarmDruk druk(slw, CurrentHarmPrintSource());
        druk.Create();
        druk.Options.pokazPozycje = 0;  // "wszystkie"
        ASSERT_TRUE(druk.PreparePrint()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        const QString reports = sourceDir() + QStringLiteral("/reports");
        const std::vector<THarmTemplate> list = ReadHarmTemplateList(reports + QStringLiteral("/frmH.ini"), QStringLiteral("FJ"));
        report::Report r;
        ASSERT_TRUE(LoadHarmReport(r, reports, list.front().file, druk));
        const QString pdf = buildDir() + QStringLiteral("/e2e_harmonogram.pdf");
        r.ExportPdf(pdf);
        druk.ClosePrint();
        // The total line: I .. XII and "Suma".
        const QString text = PdfText(pdf);
        QStringList total;
        for (const QString& line : text.split(QLatin1Char('\n')))
            if (line.trimmed().startsWith(QStringLiteral("Razem:")))
                total = line.trimmed().mid(6).split(QRegularExpression(QStringLiteral("\\s{2,}")), Qt::SkipEmptyParts);
        ASSERT_EQ(total.size(), 13) << text.toStdString();
        EXPECT_EQ(total[0].trimmed(), QStringLiteral("1 000,00"));
        EXPECT_EQ(total[1].trimmed(), QStringLiteral("1 250,00"));
        EXPECT_EQ(total[11].trimmed(), QStringLiteral("1 001,00"));
        EXPECT_EQ(total[12].trimmed(), QStringLiteral("13 001,00"));
    }

    // The organ schedule adopted: the unit's final schedule becomes the adopted one.
    {
        TdtmHarmO organ(slw);
        organ.Create();
        ASSERT_TRUE(organ.qryBudzetO.Locate(QStringLiteral("IDSPRAW"), organVersion));
        ASSERT_TRUE(organ.AdoptEnabled());
        dialogs.clear();
        dialogs.answer(Button::Yes);
        ASSERT_TRUE(organ.AdoptSchedule().adopted) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_HARM_J WHERE ID_BUDZET_J = :P AND STATUS = 9"), {{QStringLiteral("P"), plan}})
                  .toInt(),
              1);

    // A demand for March: 800 on the 10th and 200 on the 20th, within the schedule of March.
    ASSERT_TRUE(AcquireDtmZapotrzPrzel(TZapWindow::Demands));
    {
        TdtmZapotrzPrzel& m = *dtmZapotrzPrzel();
        m.SetUnit(unit);
        m.SetMonth(3);
        ASSERT_NE(m.NewDemand(3, {}, QStringLiteral("1")), 0);
        EXPECT_EQ(m.qryZapotrz.FieldByName("c_Harm").AsDecimal(), d(1000));
        ASSERT_TRUE(m.EnterDemandEditMode());
        m.SetDayAmount(QDate(2011, 3, 10), d(800));
        m.SetDayAmount(QDate(2011, 3, 20), d(200));
        dialogs.clear();
        ASSERT_TRUE(m.SaveDemand());
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        dialogs.answer(Button::Yes);
        ASSERT_TRUE(m.ApproveDemand());
        EXPECT_EQ(dialogs.texts(), QStringList{kAskApproveDemand});
    }
    ReleaseDtmZapotrzPrzel();

    // A transfer of 1 000 paying both days.
    ASSERT_TRUE(AcquireDtmZapotrzPrzel(TZapWindow::Transfers));
    {
        TdtmZapotrzPrzel& m = *dtmZapotrzPrzel();
        m.SetUnit(unit);
        m.SetMonth(3);
        ASSERT_NE(m.NewTransfer(), 0);
        ASSERT_TRUE(m.EnterTransferEditMode());
        ASSERT_EQ(m.memPrzelewyPoz.RecordCount(), 2);
        for (m.memPrzelewyPoz.First(); !m.memPrzelewyPoz.Eof(); m.memPrzelewyPoz.Next())
            m.SetTransferAmount(m.memPrzelewyPoz.FieldByName("ZAPOTRZEB").AsDecimal());
        dialogs.clear();
        ASSERT_TRUE(m.SaveTransfer()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        dialogs.answer(Button::Yes);
        ASSERT_TRUE(m.ApproveTransfer()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(m.qryZapotrz.FieldByName("c_PRZELANO_DRM").AsDecimal(), d(1000));  // "Zrealizowano:"
    }
    ReleaseDtmZapotrzPrzel();

    // The expected execution on 31 March at 100 %: the plan's amounts.
    ASSERT_TRUE(AcquireDtmPrzewidWykon());
    {
        TdtmPrzewidWykon& w = *dtmPrzewidWykon();
        w.SelectKind(0);
        ASSERT_NE(w.DodajWykonNagl(0, QDate(2011, 3, 31), {unit}, 100), 0) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    }
    ReleaseDtmPrzewidWykon();
    const QString amounts = committed(QStringLiteral("SELECT LIST(CAST(p.WARTOSC AS NUMERIC(18,2)), ';') FROM (SELECT pp.WARTOSC FROM PB_PWYK_J_POZ pp"
                                                     " JOIN PB_PWYK_J j ON j.ID_PWYK_J = pp.ID_PWYK_J WHERE j.ID_JB = :J ORDER BY pp.PAR) p"),
                                      {{QStringLiteral("J"), unit}})
                                .toString();
    EXPECT_EQ(amounts, QStringLiteral("12000.00;1001.00"));

    closeMainModule();
    const QString kept = buildDir() + QStringLiteral("/e2e.fdb");
    QFile::remove(kept);
    EXPECT_TRUE(QFile::copy(db.dir() + QStringLiteral("/test.fdb"), kept));
}
