// The EU projects window as the hands use it: opened by its command, "Kwota" only under a plan
// resolution, an increase typed on a placeholder under a change and entered, the editors below the
// right to write, and the list page kept while the project has no task.

#include "support/EuFunds.h"
#include "support/OpenDispatchHost.h"
#include "support/Picture.h"
#include "support/SlwBFixture.h"
#include "support/WindowHands.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "multiyear/eufunds/EuProjectRules.h"
#include "multiyear/eufunds/dtmUE.h"
#include "multiyear/eufunds/frmUE.h"
#include "multiyear/ResolutionState.h"
#include "platform/data/NumberFormat.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/NavigatorBar.h"

#include <QApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::multiyear;

namespace {

struct HideOnExit {
    QWidget& w;
    ~HideOnExit()
    {
        if (w.isVisible()) w.hide();
    }
};

}  // namespace

class EuProjectWindow : public SlwBFixture {
protected:
    EuProjectWindow()
    {
        db::Connection& c = seed();
        plan = AddResolution(c, {QStringLiteral("2010"), 1, QStringLiteral("PB"), 0, QDate(2010, 1, 10)});
        change = AddResolution(c, {QStringLiteral("2010"), 1, QStringLiteral("KP"), 0, QDate(2010, 3, 10), 2});
        unit = AddUnit(c, {QStringLiteral("SP1"), QStringLiteral("JB"), QStringLiteral("Szkoła")});
        zf = AddFinancingSource(c, QStringLiteral("01"));
        klas = c.scalar(QStringLiteral("SELECT FIRST 1 ID_KLAS_UE FROM PB_S_KLAS_UE WHERE POZIOM = 2")).toInt();
        project = AddEuProject(c, QStringLiteral("UE-1"), klas);
        empty = AddEuProject(c, QStringLiteral("UE-2"), klas);
        task = AddEuProjectTask(c, unit, project, QStringLiteral("Termomodernizacja szkoły"));
    }
    // Signs `user` in, makes `resolution` current and seeds the plan's limits, then runs MMb_ZadUE.
    core::TDispatcher::Result command(int resolution)
    {
        EXPECT_TRUE(dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), resolution));
        dm->UserId = rights->SignedInUserId();
        core::TCommandRegistry registry;
        RegisterUE(registry, {[this] { return dm.get(); }, [this] { return rights.get(); }, nullptr});
        core::TDispatcher dispatcher(registry, host);
        return dispatcher.ItemClick(QStringLiteral("MMb_ZadUE"));
    }
    // The project's task on "Plan limitów", as the hands get there.
    void showPlanOfTheProject(TfrmUE& f)
    {
        hands::Activate(f);
        ASSERT_TRUE(f.Module().qryProjektyUE.Locate(QStringLiteral("ID_UE"), project));
        hands::ChooseTab(f.PageControl, f.tsPlan);
        ASSERT_EQ(f.PageControl->currentWidget(), f.tsPlan);
    }
    void seedLimits() { AddPositionSource(seed(), {0, task, zf, 250, QStringLiteral("2010"), plan, QStringLiteral("P"), QStringLiteral("2010")}); }
    QStringList rowsOfChange()
    {
        QStringList out;
        auto other = desk();
        db::Statement st(*other, QStringLiteral("SELECT ROK, KWOTA FROM PB_ZADANIA_K WHERE ID_UCHWALY = :U AND IDD = 0 ORDER BY ROK"));
        st.bind(QStringLiteral("U"), change);
        st.execute();
        while (st.next()) out << st.value(0).toString() + QLatin1Char(' ') + QString::number(st.value(1).toDouble());
        st.close();
        other->close();
        return out;
    }
    OpenDispatchHost host;
    int plan = 0, change = 0, unit = 0, zf = 0, klas = 0, project = 0, empty = 0, task = 0;
};

TEST_F(EuProjectWindow, UnderAChangeAnIncreaseTypedOnAPlaceholderIsStoredOnce)
{
    start();
    seedLimits();
    WhenModalShown<TfrmUE>([&](TfrmUE& f) {
        HideOnExit guard{f};
        hands::Activate(f);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Projekty współfinansowane przez Unię Europejską"));
        EXPECT_EQ(f.PageControl->currentWidget(), f.tsLista);
        ASSERT_TRUE(f.Module().qryProjektyUE.Locate(QStringLiteral("ID_UE"), project));
        ASSERT_EQ(f.Module().qryZadaniaUE.RecordCount(), 1);
        EXPECT_GE(f.Module().memKlas.RecordCount(), 1);
        SavePicture(f, "frmUE.png");

        f.PageControl->setCurrentWidget(f.tsPlan);
        ASSERT_EQ(f.PageControl->currentWidget(), f.tsPlan);
        // Under a change: "Przed zmianą"/"Po zmianie" and the change editors, no "Kwota".
        EXPECT_TRUE(f.gridN0->isColumnHidden(3));
        EXPECT_FALSE(f.gridN0->isColumnHidden(4));
        EXPECT_TRUE(f.ZwCalcEdit->isVisible());
        EXPECT_FALSE(f.KwotaCalcEdit->isVisible());
        ASSERT_EQ(f.Module().qryZadaniaKUE.RecordCount(), 1);
        EXPECT_FALSE(f.btnUsunLimit->isEnabled());  // a placeholder offers no delete
        // A negative change is refused naming its field; the amount stays in the editor.
        for (QLineEdit* e : {f.ZmCalcEdit, f.ZwCalcEdit}) {
            hands::TypeInto(e, QStringLiteral("-5"));
            QTest::keyClick(e, Qt::Key_Return);
            EXPECT_EQ(e->text(), QStringLiteral("-5"));
            EXPECT_EQ(QApplication::focusWidget(), e);
        }
        EXPECT_EQ(dialogs.texts(), (QStringList{kDecreaseNegative, kIncreaseNegative}));
        EXPECT_TRUE(rowsOfChange().isEmpty());
        dialogs.clear();
        hands::TypeInto(f.ZwCalcEdit, QStringLiteral("100"));
        EXPECT_TRUE(f.Modified);
        QTest::keyClick(f.ZwCalcEdit, Qt::Key_Return);
        EXPECT_FALSE(f.Modified);
        EXPECT_EQ(f.PoCalcEdit->text(), QStringLiteral("350,00"));
        EXPECT_EQ(f.edSumaPoZad->text(), QStringLiteral("350,00"));
        SavePicture(f, "frmUE_limity.png");
        // Leaving the page does not write it again.
        f.PageControl->setCurrentWidget(f.tsLista);
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(change), core::TDispatcher::Result::Done);
    EXPECT_EQ(rowsOfChange(), QStringList{QStringLiteral("2010 100")});
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(EuProjectWindow, UnderAChangeTheLimitsBeforeItCountTheForecastResolutionsToo)
{
    // The undertaking's limit of 2011 set by a forecast resolution (PW) before the change, beside
    // the plan's 250 of 2010, and a forecast change (KW) dated after it, which does not count yet.
    const int wpf = AddResolution(seed(), {QStringLiteral("2010"), 9, QStringLiteral("PW"), 0, QDate(2010, 2, 1)}, QStringLiteral("PB_UCHWALY_N"));
    const int later = AddResolution(seed(), {QStringLiteral("2010"), 1, QStringLiteral("KW"), 0, QDate(2010, 4, 1)}, QStringLiteral("PB_UCHWALY_N"));
    seedLimits();
    AddPositionSource(seed(), {0, task, zf, 300, QStringLiteral("2011"), wpf, QStringLiteral("P"), QStringLiteral("2010")});
    AddPositionSource(seed(), {0, task, zf, 40, QStringLiteral("2011"), later, QStringLiteral("Z"), QStringLiteral("2010")});
    start();
    // Before the change: every resolution's task-level limits of the budget year on, entered before it.
    const auto before = [&](const QString& rok) {
        return committed(QStringLiteral("SELECT CAST(SUM(k.KWOTA) AS NUMERIC(18, 2)) FROM PB_ZADANIA_K k"
                                        " JOIN PB_UCHWALY_N u ON u.ID_UCHWALY = k.ID_UCHWALY"
                                        " WHERE k.ID_ZADANIA = :T AND k.IDD = 0 AND k.RODZAJ IN ('P', 'Z') AND k.ROK %1"
                                        " AND u.DATAROZP < (SELECT DATAROZP FROM PB_UCHWALY_N WHERE ID_UCHWALY = :U)")
                             .arg(rok),
                         {{QStringLiteral("T"), task}, {QStringLiteral("U"), change}})
            .value<Decimal>();
    };
    const Decimal total = before(QStringLiteral(">= '2010'")), of2011 = before(QStringLiteral("= '2011'"));
    ASSERT_EQ(total, Decimal::fromDouble(550, 2));
    WhenModalShown<TfrmUE>([&](TfrmUE& f) {
        HideOnExit guard{f};
        showPlanOfTheProject(f);
        // One placeholder per year and source, each with what stood before the change.
        data::DataSet& rows = f.Module().qryZadaniaKUE;
        ASSERT_EQ(rows.RecordCount(), 2);
        ASSERT_TRUE(rows.Locate(QStringLiteral("ROK"), QStringLiteral("2011")));
        EXPECT_EQ(rows.FieldByName("C_PRZED").Value().value<Decimal>(), of2011);
        EXPECT_EQ(f.edSumaPrzedZad->text(), data::formatNumber(total, data::kMoneyFormat));
        EXPECT_EQ(f.edSumaPoZad->text(), data::formatNumber(total, data::kMoneyFormat));
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(change), core::TDispatcher::Result::Done);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(EuProjectWindow, UnderAPlanOnlyTheAmountColumns)
{
    start();
    seedLimits();
    WhenModalShown<TfrmUE>([&](TfrmUE& f) {
        HideOnExit guard{f};
        ASSERT_TRUE(f.Module().qryProjektyUE.Locate(QStringLiteral("ID_UE"), project));
        f.PageControl->setCurrentWidget(f.tsPlan);
        EXPECT_FALSE(f.gridN0->isColumnHidden(3));
        EXPECT_TRUE(f.gridN0->isColumnHidden(4));
        EXPECT_TRUE(f.gridN0->isColumnHidden(5));
        EXPECT_TRUE(f.KwotaCalcEdit->isVisible());
        EXPECT_FALSE(f.ZwCalcEdit->isVisible());
        EXPECT_EQ(f.lblPlan->text(), QStringLiteral("Planowane limity finansowe na lata 2010 - 2012"));
        hands::PressEscape(f);
    });
    EXPECT_EQ(command(plan), core::TDispatcher::Result::Done);
}

TEST_F(EuProjectWindow, BelowTheRightEveryEditorIsDisabledAndAnEmptyListKeepsTheListPage)
{
    const int reader = AddOperator(seed(), QStringLiteral("OLA"), rightsOf({"P_UE"}), rightsOf({}));
    start(QStringLiteral("2010"), reader);
    WhenModalShown<TfrmUE>([&](TfrmUE& f) {
        HideOnExit guard{f};
        EXPECT_FALSE(f.Module().CanWrite());
        for (QWidget* w : std::initializer_list<QWidget*>{f.ZwCalcEdit, f.ZmCalcEdit, f.PoCalcEdit, f.KwotaCalcEdit, f.NavGrp2, f.Ed_KodGrp,
                                                          f.ButtonBJToUE, f.btnDodajLimit, f.btnDodajNaklad})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        ASSERT_TRUE(f.Module().qryProjektyUE.Locate(QStringLiteral("ID_UE"), empty));
        EXPECT_EQ(f.Module().qryZadaniaUE.RecordCount(), 0);
        f.PageControl->setCurrentWidget(f.tsPlan);
        EXPECT_EQ(f.PageControl->currentWidget(), f.tsLista);
        hands::PressEscape(f);
    });
    EXPECT_EQ(command(change), core::TDispatcher::Result::Done);
}

// A task that starts before the budget year: its costs incurred per year show under the limits and
// on "Nakłady"; a cost added there joins its year's sum (two sources of one year are one row).
TEST_F(EuProjectWindow, CostsIncurredShowPerYearAndAnAddedCostJoinsItsYear)
{
    start();
    db::Connection& c = seed();
    const int second = AddFinancingSource(c, QStringLiteral("02"));
    const int third = AddFinancingSource(c, QStringLiteral("03"));
    AddPositionSource(c, {0, task, zf, 30, QStringLiteral("2009"), plan, QStringLiteral("U"), QStringLiteral("2010")});
    AddPositionSource(c, {0, task, second, 20, QStringLiteral("2009"), plan, QStringLiteral("U"), QStringLiteral("2010")});
    WhenModalShown<TfrmUE>([&](TfrmUE& f) {
        HideOnExit guard{f};
        showPlanOfTheProject(f);
        EXPECT_TRUE(f.gridNU->isVisible());
        EXPECT_EQ(f.lblPlanNU->text(), QStringLiteral("Nakłady poniesione w latach 2009 - 2009"));
        data::DataSet& perYear = f.Module().qryZadaniaKSumNU;
        ASSERT_EQ(perYear.RecordCount(), 1);
        EXPECT_EQ(perYear.FieldByName("ROK").AsString(), QStringLiteral("2009"));
        EXPECT_EQ(perYear.FieldByName("KWOTA").AsFloat(), 50.0);

        hands::ChooseTab(f.PageControl, f.tsNaklady);
        ASSERT_EQ(f.PageControl->currentWidget(), f.tsNaklady);
        EXPECT_TRUE(f.gridNakladyLata->isVisible());
        EXPECT_EQ(f.gridNaklady->model()->rowCount(), 2);
        EXPECT_EQ(f.gridNakladyLata->model()->rowCount(), 1);
        EXPECT_EQ(f.edRokN->currentText(), QStringLiteral("2009"));  // the only year before the budget year
        hands::StepListTo(f.edZrFinN, third);
        hands::TypeInto(f.KwotaN, QStringLiteral("15"));
        hands::Click(f.btnDodajNaklad);
        EXPECT_EQ(f.gridNaklady->model()->rowCount(), 3);
        ASSERT_EQ(f.gridNakladyLata->model()->rowCount(), 1);
        EXPECT_EQ(perYear.FieldByName("KWOTA").AsFloat(), 65.0);
        EXPECT_EQ(f.RxCalcEdit1->text(), QStringLiteral("65,00"));
        SavePicture(f, "frmUE_naklady.png");
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(plan), core::TDispatcher::Result::Done);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// "Edycja projektu UE": the position and the category read as code and name (codes repeat from
// level to level); a category chosen, a description typed and posted are stored; on "Nakłady" a cost
// is stored with the day typed for it.
TEST_F(EuProjectWindow, TheProjectEditorNamesItsChoicesAndStoresTheDescriptionAndTheCostsDay)
{
    db::Connection& c = seed();
    const int kat = AddKategoriaUE(c, QStringLiteral("013"));
    c.execute(QStringLiteral("UPDATE PB_S_KATEGORIE_UE SET NAZWA = 'Efektywność energetyczna budynków' WHERE ID_KAT = :K"), {{"K", kat}});
    c.commit();
    const QString position = c.scalar(QStringLiteral("SELECT TRIM(KOD) || '  ' || TRIM(NAZWA) FROM PB_S_KLAS_UE WHERE ID_KLAS_UE = :K"),
                                      {{"K", klas}})
                                 .toString();
    start();
    WhenModalShown<TfrmUE>([&](TfrmUE& f) {
        HideOnExit guard{f};
        hands::Activate(f);
        ASSERT_TRUE(f.Module().qryProjektyUE.Locate(QStringLiteral("ID_UE"), project));
        f.bandProjekt->setFocus();
        QTest::keyClick(f.bandProjekt, Qt::Key_Space);
        ASSERT_TRUE(f.bandProjekt->isChecked());
        EXPECT_EQ(f.Ed_KlasUEGrp->currentText(), position);
        hands::Click(f.NavGrp2, ui::NavButton::Edit);
        f.Ed_KatGrp->setFocus();  // the closed list stepped down to the category
        for (int i = 0; i <= f.Ed_KatGrp->count() && f.Ed_KatGrp->keyValue() != kat; ++i) QTest::keyClick(f.Ed_KatGrp, Qt::Key_Down);
        ASSERT_EQ(f.Ed_KatGrp->keyValue(), kat);
        EXPECT_EQ(f.Ed_KatGrp->currentText(), QStringLiteral("013  Efektywność energetyczna budynków"));
        hands::Click(f.Ed_Opis);
        hands::KeyClicks(f.Ed_Opis, QStringLiteral("Docieplenie ścian i wymiana okien"));
        hands::Click(f.NavGrp2, ui::NavButton::Post);
        SavePicture(f, "frmUE_projekt.png");

        hands::ChooseTab(f.PageControl, f.tsNaklady);
        ASSERT_EQ(f.PageControl->currentWidget(), f.tsNaklady);
        hands::StepListTo(f.edZrFinN, zf);
        hands::TypeInto(f.KwotaN, QStringLiteral("40"));
        hands::Click(f.edDataN);
        f.edDataN->selectAll();
        QTest::keyClicks(f.edDataN, QStringLiteral("20.05.2009"));
        QTest::keyClick(f.edDataN, Qt::Key_Tab);
        hands::Click(f.btnDodajNaklad);
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(plan), core::TDispatcher::Result::Done);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(committed(QStringLiteral("SELECT ID_KAT || '/' || OPIS FROM PB_ZADANIA_UE WHERE ID_UE = :P"), {{"P", project}}).toString(),
              QStringLiteral("%1/Docieplenie ścian i wymiana okien").arg(kat));
    EXPECT_EQ(committed(QStringLiteral("SELECT DATA FROM PB_ZADANIA_K WHERE ID_ZADANIA = :Z AND RODZAJ = 'U'"), {{"Z", task}}).toDate(),
              QDate(2009, 5, 20));
}

// A project's "Data od:" or "Data do:" emptied by the hands (the date selected whole and deleted)
// and the project posted: the emptied date is stored as a project without it gets it, 1 January of
// the budget year or 31 December 2080, and the other date stays as it was.
TEST_F(EuProjectWindow, AnEmptiedProjectDateIsStoredAsTheDefaultOfAnEmptyDate)
{
    seed().execute(QStringLiteral("UPDATE PB_ZADANIA_UE SET DATA_OD = DATE '2010-02-01', DATA_DO = DATE '2011-06-30' WHERE ID_UE = :P"),
                   {{"P", project}});
    seed().commit();
    start();
    const auto dates = [&] {
        return committed(QStringLiteral("SELECT DATA_OD || '/' || DATA_DO FROM PB_ZADANIA_UE WHERE ID_UE = :P"), {{"P", project}}).toString();
    };
    WhenModalShown<TfrmUE>([&](TfrmUE& f) {
        HideOnExit guard{f};
        hands::Activate(f);
        ASSERT_TRUE(f.Module().qryProjektyUE.Locate(QStringLiteral("ID_UE"), project));
        f.bandProjekt->setFocus();
        QTest::keyClick(f.bandProjekt, Qt::Key_Space);
        ASSERT_TRUE(f.bandProjekt->isChecked());
        const struct {
            ui::DBDateEdit* edit;
            const char* stored;
            const char* shown;  // what the emptied editor shows after the post
        } cases[] = {
            {f.Ed_DataDoGrp, "2010-02-01/2080-12-31", "31.12.2080"},
            {f.Ed_DataOdGrp, "2010-01-01/2080-12-31", "01.01.2010"},
        };
        for (const auto& c : cases) {
            hands::Click(f.NavGrp2, ui::NavButton::Edit);
            hands::Click(c.edit);
            QTest::keyClick(c.edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(c.edit, Qt::Key_Delete);
            hands::Click(f.NavGrp2, ui::NavButton::Post);
            EXPECT_EQ(dates(), QLatin1String(c.stored)) << c.edit->objectName().toStdString();
            EXPECT_EQ(c.edit->text(), QLatin1String(c.shown)) << c.edit->objectName().toStdString();
        }
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(plan), core::TDispatcher::Result::Done);
}

// The sums under the limits: a caption shows only beside a value shown, before and after the change
// under a change resolution only, the costs of earlier years only for a task that started before
// the budget year.
TEST_F(EuProjectWindow, ASumsCaptionShowsOnlyWithItsValue)
{
    start();
    const struct {
        const char* name;
        bool change;
        QDate dataOd;
        bool beforeAfter, incurred;
    } cases[] = {
        {"plan, an earlier start", false, QDate(2009, 1, 1), false, true},
        {"change, an earlier start", true, QDate(2009, 1, 1), true, true},
        {"plan, a start in the budget year", false, QDate(2010, 1, 1), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET DATA_OD = :D WHERE ID_ZADANIA = :Z"), {{"D", c.dataOd}, {"Z", task}});
        seed().commit();
        WhenModalShown<TfrmUE>([&](TfrmUE& f) {
            HideOnExit guard{f};
            showPlanOfTheProject(f);
            const auto captionShown = [&f](const char* text) {
                for (QLabel* l : f.tsPlan->findChildren<QLabel*>())
                    if (l->text() == QString::fromUtf8(text)) return l->isVisible();
                ADD_FAILURE() << text << " is not on the page";
                return false;
            };
            EXPECT_EQ(captionShown("Przed zmianą:"), c.beforeAfter);
            EXPECT_EQ(captionShown("Po zmianie:"), c.beforeAfter);
            EXPECT_EQ(f.edSumaPrzedZad->isVisible(), c.beforeAfter);
            EXPECT_EQ(captionShown("Nakłady z lat ubiegłych:"), c.incurred);
            EXPECT_EQ(f.edSumaZadNU->isVisible(), c.incurred);
            hands::Click(f.btnZamknij);
        });
        EXPECT_EQ(command(c.change ? change : plan), core::TDispatcher::Result::Done);
    }
}

// Under a plan resolution "Kwota:" edits the current limit row: a new amount typed and entered is
// the row's, stored once, with nothing refused.
TEST_F(EuProjectWindow, UnderAPlanTheAmountEditsTheCurrentRow)
{
    start();
    seedLimits();
    WhenModalShown<TfrmUE>([&](TfrmUE& f) {
        HideOnExit guard{f};
        hands::Activate(f);
        ASSERT_TRUE(f.Module().qryProjektyUE.Locate(QStringLiteral("ID_UE"), project));
        hands::ChooseTab(f.PageControl, f.tsPlan);
        ASSERT_EQ(f.gridN0->model()->rowCount(), 1);
        EXPECT_EQ(f.KwotaCalcEdit->text(), QStringLiteral("250,00"));
        hands::TypeInto(f.KwotaCalcEdit, QStringLiteral("300"));
        QTest::keyClick(f.KwotaCalcEdit, Qt::Key_Return);
        EXPECT_EQ(f.gridN0->model()->rowCount(), 1);
        EXPECT_EQ(f.KwotaCalcEdit->text(), QStringLiteral("300,00"));
        EXPECT_EQ(f.edSumaZad->text(), QStringLiteral("300,00"));
        // Tabbing out after another amount writes it as well.
        hands::TypeInto(f.KwotaCalcEdit, QStringLiteral("320"));
        QTest::keyClick(f.KwotaCalcEdit, Qt::Key_Tab);
        EXPECT_EQ(f.edSumaZad->text(), QStringLiteral("320,00"));
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(plan), core::TDispatcher::Result::Done);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    auto other = desk();
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT LIST(ROK || ':' || CAST(KWOTA AS INTEGER)) FROM PB_ZADANIA_K WHERE ID_UCHWALY = :U AND IDD = 0"),
                            {{QStringLiteral("U"), plan}})
                  .toString(),
              QStringLiteral("2010:320"));
    other->close();
}

// "Dodaj" with a year and source another desk has stored meanwhile is refused as a repeated key,
// and the row then shows the amount stored, not the one this desk read.
TEST_F(EuProjectWindow, AnAddRefusedAsARepeatShowsTheStoredAmount)
{
    start();
    seedLimits();
    AddPositionSource(seed(), {0, task, zf, 80, QStringLiteral("2011"), plan, QStringLiteral("P"), QStringLiteral("2010")});
    WhenModalShown<TfrmUE>([&](TfrmUE& f) {
        HideOnExit guard{f};
        hands::Activate(f);
        ASSERT_TRUE(f.Module().qryProjektyUE.Locate(QStringLiteral("ID_UE"), project));
        hands::ChooseTab(f.PageControl, f.tsPlan);
        ASSERT_EQ(f.gridN0->model()->rowCount(), 2);
        {
            auto other = desk();
            other->execute(QStringLiteral("UPDATE PB_ZADANIA_K SET KWOTA = 6000000 WHERE ID_ZADANIA = :T AND ROK = '2011' AND IDD = 0"),
                           {{QStringLiteral("T"), task}});
            other->commit();
            other->close();
        }
        hands::ClickRow(f.gridN0, 0);
        hands::TypeIntoList(f.edRok, QStringLiteral("2011"));
        ASSERT_EQ(f.edRok->currentText(), QStringLiteral("2011"));
        hands::TypeInto(f.KwotaCalcEdit, QStringLiteral("90"));
        hands::Click(f.btnDodajLimit);
        ASSERT_EQ(f.gridN0->model()->rowCount(), 2);
        QStringList shown;
        for (int r = 0; r < 2; ++r) shown << f.gridN0->model()->index(r, 0).data().toString().trimmed() + QLatin1Char(' ') +
                                                f.gridN0->model()->index(r, 3).data().toString();
        EXPECT_TRUE(shown.contains(QStringLiteral("2011 6 000 000,00"))) << shown.join(QLatin1Char('|')).toStdString();
        // The money format, with the blank at the millions the locale's grouping left out.
        EXPECT_EQ(f.KwotaCalcEdit->text(), QStringLiteral("6 000 000,00"));
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(plan), core::TDispatcher::Result::Done);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("[Rok][Żródło finansowania] - Wartosc musi byc unikalna!")});
}

// "Dodaj" with text that is no amount, on either page, says so and adds nothing.
TEST_F(EuProjectWindow, AnAddWithAnUnreadableAmountSaysSo)
{
    start();
    AddPositionSource(seed(), {0, task, zf, 30, QStringLiteral("2009"), plan, QStringLiteral("U"), QStringLiteral("2010")});
    WhenModalShown<TfrmUE>([&](TfrmUE& f) {
        HideOnExit guard{f};
        hands::Activate(f);
        ASSERT_TRUE(f.Module().qryProjektyUE.Locate(QStringLiteral("ID_UE"), project));
        hands::ChooseTab(f.PageControl, f.tsPlan);
        ASSERT_EQ(f.gridN0->model()->rowCount(), 0);
        hands::StepListTo(f.edZrFin, zf);
        hands::TypeInto(f.KwotaCalcEdit, QStringLiteral("sto zl"));
        hands::Click(f.btnDodajLimit);
        EXPECT_EQ(f.gridN0->model()->rowCount(), 0);
        hands::ChooseTab(f.PageControl, f.tsNaklady);
        ASSERT_EQ(f.PageControl->currentWidget(), f.tsNaklady);
        hands::StepListTo(f.edZrFinN, zf);
        hands::TypeInto(f.KwotaN, QStringLiteral("12,3,4"));
        hands::Click(f.btnDodajNaklad);
        EXPECT_EQ(f.gridNaklady->model()->rowCount(), 1);
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(plan), core::TDispatcher::Result::Done);
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("Nieprawidłowa kwota: sto zl"), QStringLiteral("Nieprawidłowa kwota: 12,3,4")}));
}

// Under an adopted resolution a limit typed, added or deleted is refused as the investment plan
// and the multi-year limits refuse it: what was adopted stays as it was.
TEST_F(EuProjectWindow, UnderAnAdoptedResolutionNoLimitIsWritten)
{
    const int adopted = AddResolution(seed(), {QStringLiteral("2010"), 9, QStringLiteral("PB"), 0, QDate(2010, 1, 5)});
    AddPositionSource(seed(), {0, task, zf, 250, QStringLiteral("2010"), adopted, QStringLiteral("P"), QStringLiteral("2010")});
    start();
    const auto adoptedRows = [&] {
        auto other = desk();
        const QString rows = other->scalar(QStringLiteral("SELECT LIST(ROK || ':' || CAST(KWOTA AS INTEGER)) FROM PB_ZADANIA_K"
                                                          " WHERE ID_UCHWALY = :U AND IDD = 0"),
                                           {{QStringLiteral("U"), adopted}})
                                 .toString();
        other->close();
        return rows;
    };
    WhenModalShown<TfrmUE>([&](TfrmUE& f) {
        HideOnExit guard{f};
        showPlanOfTheProject(f);
        ASSERT_EQ(f.gridN0->model()->rowCount(), 1);
        // The amount of the adopted row retyped.
        hands::TypeInto(f.KwotaCalcEdit, QStringLiteral("300"));
        QTest::keyClick(f.KwotaCalcEdit, Qt::Key_Return);
        EXPECT_EQ(adoptedRows(), QStringLiteral("2010:250"));
        // A new year added.
        hands::TypeIntoList(f.edRok, QStringLiteral("2011"));
        ASSERT_EQ(f.edRok->currentText(), QStringLiteral("2011"));
        hands::StepListTo(f.edZrFin, zf);
        hands::TypeInto(f.KwotaCalcEdit, QStringLiteral("50000"));
        hands::Click(f.btnDodajLimit);
        EXPECT_EQ(adoptedRows(), QStringLiteral("2010:250"));
        // The row deleted.
        hands::ClickRow(f.gridN0, 0);
        dialogs.answer(ui::Button::Yes);
        hands::Click(f.btnUsunLimit);
        EXPECT_EQ(f.gridN0->model()->rowCount(), 1);
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(adopted), core::TDispatcher::Result::Done);
    EXPECT_EQ(adoptedRows(), QStringLiteral("2010:250"));
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA_K WHERE ID_ZADANIA = :T AND IDD = 0"), {{QStringLiteral("T"), task}}).toInt(), 1);
    // Each write refused with the message the other multi-year windows give.
    EXPECT_GE(dialogs.texts().count(kResolutionClosedForSave), 3) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    for (const QString& t : dialogs.texts()) EXPECT_TRUE(t == kResolutionClosedForSave || t.startsWith(QStringLiteral("Czy"))) << t.toStdString();
}

// A project's name retyped in "Edycja projektu UE" and then Escape: the name shows as stored and
// the window stays open; so does a limit retyped in "Kwota:". A second Escape with nothing typed
// closes the window, and nothing typed was stored.
TEST_F(EuProjectWindow, EscapeForgetsWhatWasTypedAndClosingStoresNothing)
{
    start();
    seedLimits();
    const auto name = [&] { return committed(QStringLiteral("SELECT NAZWA FROM PB_ZADANIA_UE WHERE ID_UE = :P"), {{"P", project}}).toString(); };
    const QString stored = name();
    bool stayed = false;
    WhenModalShown<TfrmUE>([&](TfrmUE& f) {
        HideOnExit guard{f};
        hands::Activate(f);
        ASSERT_TRUE(f.Module().qryProjektyUE.Locate(QStringLiteral("ID_UE"), project));
        f.bandProjekt->setFocus();
        QTest::keyClick(f.bandProjekt, Qt::Key_Space);
        ASSERT_TRUE(f.bandProjekt->isChecked());
        hands::TypeInto(f.Ed_NazwaGrp, QStringLiteral("Nowa nazwa projektu"));
        ASSERT_EQ(f.Ed_NazwaGrp->text(), QStringLiteral("Nowa nazwa projektu"));
        QTest::keyClick(f.Ed_NazwaGrp, Qt::Key_Escape);
        stayed = f.isVisible();
        EXPECT_EQ(f.Ed_NazwaGrp->text(), stored);
        EXPECT_EQ(name(), stored);
        hands::ChooseTab(f.PageControl, f.tsPlan);
        ASSERT_EQ(f.PageControl->currentWidget(), f.tsPlan);
        hands::TypeInto(f.KwotaCalcEdit, QStringLiteral("999"));
        QTest::keyClick(f.KwotaCalcEdit, Qt::Key_Escape);
        stayed = stayed && f.isVisible();
        EXPECT_EQ(f.KwotaCalcEdit->text(), QStringLiteral("250,00"));
        QTest::keyClick(f.KwotaCalcEdit, Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(command(plan), core::TDispatcher::Result::Done);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(name(), stored);
    EXPECT_EQ(committed(QStringLiteral("SELECT LIST(ROK || ':' || CAST(KWOTA AS INTEGER)) FROM PB_ZADANIA_K WHERE ID_ZADANIA = :T AND IDD = 0"),
                        {{"T", task}})
                  .toString(),
              QStringLiteral("2010:250"));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// Under the plan resolution a negative "Kwota:", typed over the current row's limit or for a new
// year, and a negative cost on "Nakłady" are refused, each naming its field: the editor keeps the
// amount and the focus, and nothing is stored. The amount retyped is stored.
TEST_F(EuProjectWindow, ANegativePlannedLimitOrCostIsRefusedAndTheEditorKept)
{
    start();
    seedLimits();
    const auto rows = [&] {
        return committed(QStringLiteral("SELECT LIST(RODZAJ || ROK || ':' || CAST(KWOTA AS INTEGER), ' ') FROM"
                                        " (SELECT RODZAJ, ROK, KWOTA FROM PB_ZADANIA_K WHERE ID_ZADANIA = :T AND IDD = 0 ORDER BY RODZAJ, ROK)"),
                         {{"T", task}})
            .toString();
    };
    WhenModalShown<TfrmUE>([&](TfrmUE& f) {
        HideOnExit guard{f};
        showPlanOfTheProject(f);
        ASSERT_EQ(f.gridN0->model()->rowCount(), 1);
        // Over the current row, entered.
        hands::TypeInto(f.KwotaCalcEdit, QStringLiteral("-50"));
        QTest::keyClick(f.KwotaCalcEdit, Qt::Key_Return);
        EXPECT_EQ(f.KwotaCalcEdit->text(), QStringLiteral("-50"));
        EXPECT_EQ(QApplication::focusWidget(), f.KwotaCalcEdit);
        EXPECT_EQ(rows(), QStringLiteral("P2010:250"));
        hands::TypeInto(f.KwotaCalcEdit, QStringLiteral("300"));
        QTest::keyClick(f.KwotaCalcEdit, Qt::Key_Return);
        EXPECT_EQ(rows(), QStringLiteral("P2010:300"));
        // A new year, added.
        hands::TypeIntoList(f.edRok, QStringLiteral("2011"));
        ASSERT_EQ(f.edRok->currentText(), QStringLiteral("2011"));
        hands::StepListTo(f.edZrFin, zf);
        hands::TypeInto(f.KwotaCalcEdit, QStringLiteral("-90"));
        hands::Click(f.btnDodajLimit);
        EXPECT_EQ(f.KwotaCalcEdit->text(), QStringLiteral("-90"));
        EXPECT_EQ(QApplication::focusWidget(), f.KwotaCalcEdit);
        EXPECT_EQ(f.gridN0->model()->rowCount(), 1);
        // A cost incurred.
        hands::ChooseTab(f.PageControl, f.tsNaklady);
        ASSERT_EQ(f.PageControl->currentWidget(), f.tsNaklady);
        hands::StepListTo(f.edZrFinN, zf);
        hands::TypeInto(f.KwotaN, QStringLiteral("-15"));
        hands::Click(f.btnDodajNaklad);
        EXPECT_EQ(f.KwotaN->text(), QStringLiteral("-15"));
        EXPECT_EQ(QApplication::focusWidget(), f.KwotaN);
        EXPECT_EQ(f.gridNaklady->model()->rowCount(), 0);
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(plan), core::TDispatcher::Result::Done);
    EXPECT_EQ(rows(), QStringLiteral("P2010:300"));
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("Kwota limitu w polu \"Kwota:\" nie może być ujemna."),
                                            QStringLiteral("Kwota limitu w polu \"Kwota:\" nie może być ujemna."),
                                            QStringLiteral("Kwota nakładów w polu \"Kwota:\" nie może być ujemna.")}))
        << dialogs.texts().join(QLatin1Char('|')).toStdString();
}
