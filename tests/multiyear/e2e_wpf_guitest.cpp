// The forecast and the investment plan of budget year 2012 end to end, through the main menu's
// commands and the windows' own widgets. The year's plans are adopted (income of group DB00,
// current expenditure of B000, capital expenditure of M000); a multi-year task gets its limits and
// their split into capital expenditure typed in the investment plan window, compared, and printed
// as the list of undertakings; then a forecast of 2012-2015 is made in the forecast window,
// fetched from the plans and the split, its debt typed, saved, printed, approved, verified and
// included in the resolution. The two prints (e2e_wpi_1.pdf, e2e_wpf.pdf) and the database
// (e2e_wpf.fdb) stay in the build folder for a reader to open.

#include "multiyear/investments/WpiFixture.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "multiyear/forecast/dtmWPF.h"
#include "multiyear/forecast/frmWPF.h"
#include "multiyear/investments/frmWPI.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/CollapsibleBand.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"
#include "support/PdfText.h"
#include "support/WindowHands.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace tarvo::multiyear {
namespace {

using namespace tarvo::test;
using test_support::money;

QString q(const char* t) { return QString::fromUtf8(t); }

class ForecastEndToEnd : public test_support::WpiFixture {
protected:
    ~ForecastEndToEnd() override
    {
        while (dtmWPF()) TdtmWPF::ReleaseInstance();
        SetWpfContext({});
        SetWpfEnv({});
    }

    int group(const char* kod, const char* przeplyw, const char* nazwa, const char* par)
    {
        ParagraphGroupSpec g;
        g.kod = q(kod);
        g.kod0 = q(kod);
        g.przeplyw = q(przeplyw);
        g.nazwa = q(nazwa);
        const int id = AddParagraphGroup(seed(), g);
        AddGroupParagraph(seed(), id, q(par));
        return id;
    }
    // An adopted plan version of the office under the resolution with one position.
    void plan(int idUchwaly, const char* przeplyw, const char* dzial, const char* rozdzial, const char* par, double wartosc)
    {
        const int v = AddPlanVersion(seed(), {seeded.unitAll, q("2012"), 9, 1, q(przeplyw), idUchwaly, QDate(2012, 1, 12)});
        PositionSpec p;
        p.idSpraw = v;
        p.dzial = q(dzial);
        p.rozdzial = q(rozdzial);
        p.par = q(par);
        p.wartosc = wartosc;
        p.przeplyw = q(przeplyw);
        AddPosition(seed(), p);
    }
    // The printed PDF of the next preview, kept under `name` in the build folder.
    QString printTo(const char* name)
    {
        const QString pdf = buildDir() + QLatin1Char('/') + q(name);
        QFile::remove(pdf);
        report::ReportPreview::askPdfPath = [pdf](QWidget*, const QString&) { return pdf; };
        WhenModalShown<report::ReportPreview>([this](report::ReportPreview& p) {
            ++previews;
            hands::Click(p.pdfButton());
            p.close();
        });
        return pdf;
    }
    QVariant forecastValue(int version, const char* item, const char* year)
    {
        return committed(q("SELECT CAST(w.WARTOSC AS NUMERIC(18,2)) FROM PB_WPF_PROG_WART w JOIN PB_WPF_PROG_POZ p ON p.IDD = w.IDD"
                           " WHERE p.ID_WPF_PROG = :V AND p.ID_S_POZ = :S AND w.ROK = :R"),
                         {{q("V"), version}, {q("S"), q(item)}, {q("R"), q(year)}});
    }

    int previews = 0;
    OpenDispatchHost host;
};

TEST_F(ForecastEndToEnd, PlansLimitsAndForecastOfTheYearFromTheMenuToTheIncludedForecast)
{
    year(q("2012"));
    group("DB00", "D", "Dochody bieżące", "001");
    const int current = group("B000", "W", "Wydatki bieżące", "430");
    const int capital = group("M000", "W", "Wydatki majątkowe", "605");
    seed().execute(q("UPDATE PB_S_GRUPY_PAR_X SET WPF = 'T' WHERE ID_GRPAR IN (:B, :M)"), {{q("B"), current}, {q("M"), capital}});
    seed().commit();
    const int zf = AddFinancingSource(seed(), q("BG"));
    // The budget resolution adopting the plans, and the one current now.
    const int adopted = uchwala({q("2012"), 9, q("PB"), 0, QDate(2012, 1, 12), 1, q("XII/80/2012")});
    const int budget = uchwala({q("2012"), 1, q("PB"), 2, QDate(2012, 2, 20), 1, q("XIII/85/2012")});
    plan(adopted, "D", "756", "75615", "001", 100000);
    plan(adopted, "W", "750", "75023", "430", 60000);
    plan(adopted, "W", "600", "60016", "605", 30000);
    const int pw = resolution(q("2012"), q("PW"), QDate(2012, 1, 20));
    TaskSpec t;
    t.idJb = seeded.unitAll;
    t.kod = q("DR-1");
    t.nazwa = q("Przebudowa drogi gminnej");
    t.dataOd = QDate(2012, 1, 1);
    t.dataDo = QDate(2014, 12, 31);
    t.typWpf = seed().scalar(q("select ID from PB_S_TYPY_WPF where KOD = 'zad.inw.'")).toInt();
    const int task = AddTask(seed(), t);
    estimate(task, 60000);

    start(q("2012"));
    ASSERT_TRUE(dm->qryUchwaly.Locate(q("ID_UCHWALY"), budget));
    ASSERT_TRUE(dm->qryUchwalyWPF.Locate(q("ID_UCHWALY"), pw));
    dm->UserId = 5;
    SetWpiContext({[this] { return dm.get(); }, [] { return false; }, [] { return sourceDir() + q("/reports"); }});
    SetWpfContext({[this] { return dm.get(); }});
    TWpfEnv env;
    env.serviceMode = [] { return false; };
    env.operatorsRight = [] { return true; };
    env.frmPath = [this] { return cfg.FrmPath; };
    env.programIni = [this] { return iniPath; };
    core::TCommandRegistry registry;
    RegisterWPI(registry);
    RegisterWpfWindow(registry, env);
    core::TDispatcher dispatcher(registry, host);
    const auto ask = report::ReportPreview::askPdfPath;

    // The investment plan: the limits of 2012-2014 and their split into capital expenditure.
    const struct {
        const char* rok;
        const char* kwota;
        double value;
    } limits[] = {{"2012", "30 000", 30000}, {"2013", "20000", 20000}, {"2014", "10 000,00", 10000}};
    QString wpi1;
    WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
        hands::Activate(f);
        ASSERT_EQ(f.edKodZ->text(), q("DR-1"));
        EXPECT_EQ(f.lblPlan->text(), q("Planowane limity finansowe na lata 2012 - 2014"));
        hands::ChooseTab(f.pgWPI, f.tabPlan);
        for (const auto& l : limits) {
            hands::Click(f.navLimity.insert);
            hands::StepListTo(f.cbLimRok, q(l.rok));
            hands::StepListTo(f.cbLimKod, zf);
            hands::TypeInto(f.edLimPO, q(l.kwota));
            hands::Press(f, Qt::Key_Return);  // Enter moves on, it stores nothing and closes nothing
            EXPECT_TRUE(f.pnlLimity->isVisible()) << l.rok;
            hands::Click(f.navLimity.post);
        }
        EXPECT_EQ(f.edPlanSum->text(), q("60 000,00"));
        hands::ChooseTab(f.pgWPI, f.tabGrPar);
        for (const auto& l : limits) {
            hands::Click(f.navGrPar.insert);
            hands::StepListTo(f.cbGrRok, q(l.rok));
            hands::StepListTo(f.cbGrKod, capital);
            hands::TypeInto(f.edGrPO, q(l.kwota));
            hands::Press(f, Qt::Key_Return);
            hands::Click(f.navGrPar.post);
        }
        EXPECT_EQ(f.lblParPOS->text(), q("60 000,00"));
        dialogs.clear();
        hands::Click(f.btnSprawdzLimity);
        EXPECT_EQ(dialogs.texts(), QStringList{q("Podsumowania roczne zgodne z planami limitów")});
        hands::Screenshot(f, "e2e_wpi.png");

        // The list of undertakings.
        dialogs.clear();
        hands::Click(f.sbtnUstawWydruk);
        wpi1 = printTo("e2e_wpi_1.pdf");
        hands::Click(f.sbtnDrukuj);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(q("|")).toStdString();
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(dispatcher.ItemClick(q("MMb_WPI")), core::TDispatcher::Result::Done);
    EXPECT_EQ(dtmWPI(), nullptr);
    EXPECT_EQ(previews, 1);
    for (const auto& l : limits)
        EXPECT_EQ(committed(q("select cast(sum(WARTOSC) as numeric(18,2)) from PB_GRPAR_WPF where ID_ZADANIA = :Z and ID_GRPAR = :G"
                              " and ROK = :R and ID_UCHWALY = :U"),
                            {{q("Z"), task}, {q("G"), capital}, {q("R"), q(l.rok)}, {q("U"), pw}})
                      .value<Decimal>(),
                  money(l.value))
            << l.rok;
    const QString listText = PdfText(wpi1);
    for (const char* expected : {"Przebudowa drogi gminnej", "Rok 2012", "Rok 2013", "Rok 2014", "30 000", "20 000", "10 000", "60 000",
                                 "1) Programy, projekty lub zadania razem"})
        EXPECT_TRUE(listText.contains(q(expected))) << expected << "\n" << listText.toStdString();

    // The forecast: a new version of 2012-2015, fetched, the debt typed, saved, printed, then
    // approved, verified and included.
    int version = 0;
    QString wpf;
    WhenModalReady<TfrmWPF>([&](TfrmWPF& f) {
        hands::Activate(f);
        hands::Click(f.bndNowy->captionButton());
        hands::TypeInto(f.edNowyNr, q("WPF 2012/1"));
        EXPECT_EQ(f.edNowyOd->text(), q("2012"));
        hands::TypeInto(f.edNowyDo, q("2015"));
        hands::Click(f.btnNowyOk);
        ASSERT_EQ(f.Module().qryProg.RecordCount(), 1) << dialogs.texts().join(q("|")).toStdString();
        version = f.Module().qryProg.FieldByName("ID_WPF_PROG").AsInteger();
        EXPECT_EQ(f.Module().qryProg.FieldByName("ROK_DO").AsString().trimmed(), q("2015"));

        hands::ChooseTab(f.pgMain, wpForecast);
        ASSERT_EQ(f.LoadedVersion(), version);
        dialogs.clear();
        hands::Click(f.btnPobierz);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(q("|")).toStdString();
        // The debt at the end of the year before, on "Pozostałe wskaźniki": Enter takes it and
        // leaves the window open.
        hands::ChooseTab(f.pgMain, wpOther);
        EXPECT_EQ(f.lblDlug->text(), q("Dług na koniec roku 2011:"));
        hands::TypeInto(f.edDlug, q("50 000"));
        hands::Press(f, Qt::Key_Return);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.Module().Prognoza->Amount(q("M100"), 2012), Decimal::fromInt(50000, 4));
        hands::ChooseTab(f.pgMain, wpForecast);
        hands::Screenshot(f, "e2e_wpf.png");
        hands::Click(f.btnZapisz);
        EXPECT_FALSE(f.Module().Prognoza->Changed);
        wpf = printTo("e2e_wpf.pdf");
        hands::Click(f.btnDrukuj);

        hands::ChooseTab(f.pgMain, wpVersions);
        for (QPushButton* step : {f.btnZatwierdz, f.btnWeryfikuj, f.btnWlacz}) {
            dialogs.clear();
            dialogs.answer(ui::Button::Yes);
            hands::Click(step);
            EXPECT_EQ(dialogs.texts().size(), 1) << step->text().toStdString() << dialogs.texts().join(q("|")).toStdString();
        }
        EXPECT_FALSE(f.btnWlacz->isEnabled());
        EXPECT_TRUE(f.btnUsunZUchwaly->isEnabled());
        if (f.isVisible()) f.close();
    });
    EXPECT_EQ(dispatcher.ItemClick(q("MMb_ProgWPF")), core::TDispatcher::Result::Done);
    report::ReportPreview::askPdfPath = ask;
    EXPECT_EQ(dtmWPF(), nullptr);
    EXPECT_EQ(previews, 2);
    ASSERT_GT(version, 0);

    // What the database holds: the plan's income, the split by year, the debt, the state; the
    // print shows the debt carried into 2012.
    EXPECT_EQ(forecastValue(version, "A110", "2012").value<Decimal>(), money(100000));
    EXPECT_EQ(forecastValue(version, "J110", "2012").value<Decimal>(), money(30000));
    EXPECT_EQ(forecastValue(version, "J110", "2013").value<Decimal>(), money(20000));
    EXPECT_EQ(forecastValue(version, "J110", "2014").value<Decimal>(), money(10000));
    EXPECT_EQ(forecastValue(version, "J110", "2015").value<Decimal>(), money(0));
    // The debt is kept as the year before's; the later years' debt is computed from it.
    EXPECT_EQ(forecastValue(version, "M100", "2011").value<Decimal>(), money(50000));
    EXPECT_EQ(committed(q("SELECT ZATWOPER || '|' || WERYFOPER || '|' || STATUS FROM PB_WPF_PROG WHERE ID_WPF_PROG = :V"), {{q("V"), version}})
                  .toString(),
              q("5|5|9"));
    const QString forecastText = PdfText(wpf);
    for (const char* expected : {"Wieloletnia Prognoza Finansowa", "100 000,00", "50 000,00", "30 000,00"})
        EXPECT_TRUE(forecastText.contains(q(expected))) << expected << "\n" << forecastText.toStdString();

    // The database as the session left it.
    closeMainModule();
    const QString kept = buildDir() + q("/e2e_wpf.fdb");
    QFile::remove(kept);
    EXPECT_TRUE(QFile::copy(db.path(), kept)) << db.path().toStdString();
}

}  // namespace
}  // namespace tarvo::multiyear
