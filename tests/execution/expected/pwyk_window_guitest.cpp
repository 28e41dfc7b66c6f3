// The expected-execution window and its print window offscreen: opening for a unit through the
// registry, the new-document band, the closing question, the buttons bound to their rules, and
// the pictures of the positions page and of the print window.

#include "execution/expected/PWykWindowFixture.h"

#include "core/signin/SecMenuCatalog.h"
#include "support/Builders.h"

#include "core/mainwindow/CommandRegistry.h"
#include "execution/expected/dtmPWykDruk.h"
#include "execution/expected/frmPWykDruk.h"
#include "platform/ui/CollapsibleBand.h"
#include "execution/expected/frmPrzewidWykon.h"
#include "execution/expected/frmSzacowanie.h"
#include "platform/report/Report.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "support/ModalShown.h"
#include "support/PdfText.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace tarvo::test {
namespace {

using namespace execution;

class PWykWindowGui : public PWykWindowDb {
protected:
    void plan3()
    {
        position(plan, "430", 0, 200);
        position(plan, "401", 0, 100);
        position(plan, "001", 0, 500, "D");
    }
};

TEST_F(PWykWindowGui, OpeningForAUnitLandsOnItsPage)
{
    plan3();
    start(q("2010"));
    dm->UserId = fullRights;
    core::TCommandRegistry registry;
    RegisterPrzewidWykon(registry, PWykEnv());
    struct Case {
        const char* flow;
        int unit;
        int page;
        const char* checked;
        QStringList warnings;
    };
    auto run = [&](const Case& c) {
        dialogs.clear();
        int page = -1;
        QString checked;
        WhenModalShown<TfrmPrzewidWykon>([&](TfrmPrzewidWykon& f) {
            page = f.pgMain->currentIndex();
            if (page == ppDochodyWydatki) checked = f.rgFlowDW->checkedButton()->text();
            if (page == ppPrzychodyRozchody) checked = f.rgFlowPR->checkedButton()->text();
            f.close();
        });
        registry.Open(q("ShowPrzewidWykonForUnit"), {c.unit, q(c.flow), q("2010")});
        EXPECT_EQ(page, c.page) << c.flow;
        EXPECT_EQ(checked, q(c.checked)) << c.flow;
        EXPECT_EQ(dialogs.texts(), c.warnings) << c.flow;
        EXPECT_EQ(dtmPrzewidWykon(), nullptr);  // released when the window closed
    };
    run({"D", seeded.unitAll, ppWykonanie, "", {kNoExecutions}});
    // A document with the unit JB01 only.
    {
        execution::PWykWorkingYear = q("2010");
        ASSERT_TRUE(AcquireDtmPrzewidWykon());
        ASSERT_NE(dtmPrzewidWykon()->DodajWykonNagl(ptExpected, QDate(2010, 6, 30), {seeded.unitAll}), 0);
        ReleaseDtmPrzewidWykon();
    }
    run({"W", seeded.unitMarch05, ppJednostkowe, "", {kNoUnitInExecution}});
    run({"D", seeded.unitAll, ppDochodyWydatki, "Dochody", {}});
    run({"W", seeded.unitAll, ppDochodyWydatki, "Wydatki", {}});
    run({"S", seeded.unitAll, ppDochodyWydatki, "Stan środków", {}});
    run({"P", seeded.unitAll, ppPrzychodyRozchody, "Przychody", {}});
    run({"R", seeded.unitAll, ppPrzychodyRozchody, "Rozchody", {}});
    run({"Z", seeded.unitAll, ppPrzychodyRozchody, "Rozchody", {}});
}

// On the page of the units the unit's name takes the grid's free width, every column in sight.
TEST_F(PWykWindowGui, TheUnitsNameTakesTheGridsFreeWidth)
{
    plan3();
    start(q("2010"));
    dm->UserId = fullRights;
    execution::PWykWorkingYear = q("2010");
    ASSERT_TRUE(AcquireDtmPrzewidWykon());
    ASSERT_NE(dtmPrzewidWykon()->DodajWykonNagl(ptExpected, QDate(2010, 6, 30), {seeded.unitAll}), 0);
    ReleaseDtmPrzewidWykon();
    core::TCommandRegistry registry;
    RegisterPrzewidWykon(registry, PWykEnv());
    bool shown = false;
    WhenModalShown<TfrmPrzewidWykon>([&](TfrmPrzewidWykon& f) {
        shown = true;
        hands::ChooseTab(f.pgMain, int(ppJednostkowe));
        ASSERT_EQ(f.pgMain->currentIndex(), int(ppJednostkowe));
        QApplication::processEvents();
        QHeaderView* h = f.gridUnits->horizontalHeader();
        const int last = h->logicalIndex(h->count() - 1);
        ASSERT_GT(f.gridUnits->model()->rowCount(), 0);
        EXPECT_GE(h->sectionViewportPosition(last) + h->sectionSize(last), h->viewport()->width() - 1);
        EXPECT_EQ(ColumnsNotWhole(f.gridUnits), QStringList());
        f.close();
    });
    registry.Open(q("ShowPrzewidWykonForUnit"), {seeded.unitAll, q("W"), q("2010")});
    EXPECT_TRUE(shown);
}

TEST_F(PWykWindowGui, ASecondDocumentOnADateIsRefusedInItsKindOnly)
{
    plan3();
    TdtmPrzewidWykon& m = open();
    newDocument(m, QDate(2010, 6, 30));
    {
        TfrmPrzewidWykon f(m, 0, q("0"));
        f.edNaDzien->setDate(QDate(2010, 6, 30));
        dialogs.clear();
        f.NewDocumentClick();
        EXPECT_EQ(dialogs.texts(), QStringList{DocumentExistsMessage(QDate(2010, 6, 30))});
        EXPECT_EQ(m.qryPB_PWYK.RecordCount(), 1);
    }
    m.SelectKind(2);
    {
        TfrmPrzewidWykon f(m, 2, q("0"));
        EXPECT_EQ(f.windowTitle(), q("Zaangażowanie"));
        f.edNaDzien->setDate(QDate(2010, 6, 30));
        dialogs.clear();
        f.NewDocumentClick();
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(q("|")).toStdString();
        ASSERT_EQ(m.qryPB_PWYK.RecordCount(), 1);
        EXPECT_EQ(m.qryPB_PWYK.FieldByName("TYP_WYK").AsInteger(), ptCommitment);
        // A commitment starts at 0 on every plan position.
        EXPECT_EQ(committed(q("SELECT SUM(p.WARTOSC) FROM PB_PWYK_J_POZ p JOIN PB_PWYK_J j ON j.ID_PWYK_J = p.ID_PWYK_J"
                              " WHERE j.ID_PWYK = :D"),
                            {{q("D"), m.CurrentDocument()}})
                      .toDouble(),
                  0.0);
    }
}

TEST_F(PWykWindowGui, ClosingAsksAfterAChangedOrAddedRow)
{
    plan3();
    TdtmPrzewidWykon& m = open();
    newDocument(m, QDate(2010, 6, 30));
    {
        TfrmPrzewidWykon f(m, 0, q("0"));
        f.show();
        f.pgMain->setCurrentIndex(ppDochodyWydatki);
        // A position added ("Dodaj pozycję") is not saved yet: closing asks; "Nie" stores nothing.
        TdtmPrzewidWykon::TNewPosition p;
        p.dzial = q("756");
        p.rozdzial = q("75615");
        p.par = q("031");
        p.par4 = q("0");
        ASSERT_TRUE(m.AddIncomePosition(p, 0, q("2010")));
        dialogs.clear();
        dialogs.answer(ui::Button::No);
        f.close();
        EXPECT_EQ(dialogs.texts(), QStringList{kCloseQuestion});
        EXPECT_EQ(stored(m.CurrentUnitDocument()).filter(q("031/")), QStringList());
    }
    {
        TfrmPrzewidWykon f(m, 0, q("0"));
        f.show();
        f.pgMain->setCurrentIndex(ppDochodyWydatki);
        f.rgFlowDW->button(1)->click();  // "Wydatki"
        EXPECT_TRUE(f.btnDodajPoz->isHidden());
        EXPECT_TRUE(f.btnZapiszDW->isEnabled());
        setValue(m, "430", 0, 150);
        EXPECT_TRUE(f.grab().save(buildDir() + q("/frmPrzewidWykon.png")));
        // Without R_PWe "Zapisz zmiany " stays disabled.
        f.Rights.R_PWe = false;
        f.UpdateButtons();
        EXPECT_FALSE(f.btnZapiszDW->isEnabled());
        EXPECT_FALSE(f.btnPrzeliczDW->isEnabled());
        dialogs.clear();
        dialogs.answer(ui::Button::Yes);
        f.close();
        EXPECT_EQ(dialogs.texts(), QStringList{kCloseQuestion});
        ASSERT_FALSE(dialogs.shown().empty());
        EXPECT_EQ(dialogs.shown().front().caption, q("Potwierdzenie"));
    }
    // Yes saved the changed value.
    EXPECT_EQ(committed(q("SELECT WARTOSC FROM PB_PWYK_J_POZ WHERE ID_PWYK_J = :J AND PAR = '430'"),
                        {{q("J"), m.CurrentUnitDocument()}})
                  .toDouble(),
              150.0);
}

// "Dodaj pozycję" through its dialog writes nothing by itself: closing without saving ("Nie")
// leaves both the document and the unit's project plan as they were; the position saved with the
// document ("Zapisz zmiany") reaches the project plan with a zero amount in the same save.
TEST_F(PWykWindowGui, AnAddedPositionIsStoredWithTheDocumentAndNowhereBefore)
{
    plan3();
    incomeClassification();
    const int project = uchwala({q("2010"), 1, q("PB"), 8, QDate(2009, 11, 15), 4, q("P/2010")});
    const int inProject = AddPlanVersion(seed(), {seeded.unitAll, q("2010"), 0, 4, q("W"), project});
    TdtmPrzewidWykon& m = open();
    newDocument(m, QDate(2010, 6, 30));
    const int unitDoc = m.CurrentUnitDocument();
    const QString inPlan = q("SELECT COUNT(*) FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :S AND ROZDZIAL = '75615' AND PAR = '031' AND PRZEPLYW = 'D'");
    const auto addThroughTheDialog = [&](TfrmPrzewidWykon& f) {
        hands::Activate(f);
        hands::ChooseTab(f.pgMain, f.pgMain->widget(ppDochodyWydatki));
        hands::Click(f.rgFlowDW->button(0));  // "Dochody"
        ASSERT_TRUE(f.btnDodajPoz->isVisible());
        ASSERT_TRUE(f.btnDodajPoz->isEnabled());
        WhenModalShown<execution::TfrmSzacowanie>([](execution::TfrmSzacowanie& d) {
            EXPECT_EQ(d.gridUchwaly->tableModel()->rowCount(), 1);
            EXPECT_TRUE(d.gridPar->tableModel()->dataSet()->Locate(q("PAR"), q("031")));
            hands::Click(d.btnDodaj);
        });
        hands::Click(f.btnDodajPoz);
        EXPECT_TRUE(m.kbmPB_PWYK_J_POZ.Locate(q("ROZDZIAL;PAR;PRZEPLYW"), {q("75615"), q("031"), q("D")}));
    };
    {
        TfrmPrzewidWykon f(m, 0, q("0"));
        f.show();
        addThroughTheDialog(f);
        // Nothing written while the position waits in the working copy.
        EXPECT_EQ(committed(inPlan, {{q("S"), inProject}}).toInt(), 0);
        dialogs.clear();
        dialogs.answer(ui::Button::No);
        hands::Click(f.btnZamknij);
        EXPECT_EQ(dialogs.texts(), QStringList{kCloseQuestion});
    }
    EXPECT_EQ(committed(inPlan, {{q("S"), inProject}}).toInt(), 0);
    EXPECT_EQ(stored(unitDoc).filter(q("031/")), QStringList());
    {
        TfrmPrzewidWykon f(m, 0, q("0"));
        f.show();
        addThroughTheDialog(f);
        hands::Click(f.btnZapiszDW);
        dialogs.clear();
        hands::Click(f.btnZamknij);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(committed(inPlan, {{q("S"), inProject}}).toInt(), 1);
    EXPECT_EQ(committed(q("SELECT SUM(WARTOSC) FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :S AND PAR = '031'"), {{q("S"), inProject}}).toDouble(), 0.0);
    const QStringList added = stored(unitDoc).filter(q("031/"));
    ASSERT_EQ(added.size(), 1);
    EXPECT_TRUE(added.front().endsWith(q("/D=0"))) << added.front().toStdString();
}

TEST_F(PWykWindowGui, TheServiceResetNeedsTheServiceModeAndTheOperatorsRight)
{
    plan3();
    TdtmPrzewidWykon& m = open();
    const int doc = newDocument(m, QDate(2010, 6, 30));
    ASSERT_TRUE(m.ZatwierdzWykonNagl());
    const QVariantMap id{{q("D"), doc}};
    const QString working = q("SELECT COUNT(*) FROM PB_PWYK_J WHERE ID_PWYK = :D AND STATUS = 1");
    struct Case {
        bool service, operators, done;
    };
    for (const Case& c : {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
        TPWykEnv env = PWykEnv();
        env.serviceMode = [c] { return c.service; };
        env.operatorsRight = [c] { return c.operators; };
        SetPWykEnv(env);
        TfrmPrzewidWykon f(m, 0, q("0"));
        EXPECT_EQ(!f.btnReset->isHidden(), c.service);
        dialogs.clear();
        dialogs.answer(ui::Button::Yes);
        f.ResetClick();
        EXPECT_EQ(dialogs.texts(), c.done ? QStringList{kResetQuestion} : QStringList{}) << c.service << c.operators;
        EXPECT_EQ(committed(working, id).toInt(), c.done ? 1 : 0) << c.service << c.operators;
    }
    EXPECT_EQ(committed(q("SELECT STATUS FROM PB_PWYK WHERE ID_PWYK = :D"), id).toInt(), 1);
}

// A commune's budget has no parts to choose: the print window offers no "Parametry" page, whose
// only content the parts are (an empty page otherwise).
TEST_F(PWykWindowGui, ACommuneIsOfferedNoParametersPage)
{
    execution::TPWykEnv env = execution::PWykEnv();
    env.typJst = [] { return q("G"); };
    execution::SetPWykEnv(env);
    TdtmPrzewidWykon& m = open();
    newDocument(m, QDate(2010, 6, 30));
    ASSERT_TRUE(AcquireDtmPWykDruk());
    {
        TfrmPWykDruk f(0, m, *dtmPWykDruk());
        f.show();
        hands::Settle();
        QStringList tabs;
        for (int i = 0; i < f.pages->count(); ++i)
            if (f.pages->isTabVisible(i)) tabs << f.pages->tabText(i);
        EXPECT_EQ(tabs, (QStringList{q("Nagłówek"), q("Formatka")}));
        EXPECT_TRUE(f.pnlParts->isHidden());
    }
    ReleaseDtmPWykDruk();
}

TEST_F(PWykWindowGui, AnAnnualExecutionIsDatedTheLastDayOfTheYear)
{
    TdtmPrzewidWykon& m = open();
    m.SelectKind(1);
    TfrmPrzewidWykon f(m, 1, q("0"));
    EXPECT_FALSE(f.pnlTyp->isHidden());
    f.cbTyp->setCurrentIndex(1);  // "Wykonanie Roczne"
    EXPECT_EQ(f.edNaDzien->date(), QDate(2010, 12, 31));
    EXPECT_FALSE(f.edNaDzien->isEnabled());
    f.NewDocumentClick();
    ASSERT_EQ(m.qryPB_PWYK.RecordCount(), 1);
    EXPECT_EQ(m.qryPB_PWYK.FieldByName("TYP_WYK").AsInteger(), ptAnnual);
    f.cbTyp->setCurrentIndex(0);
    EXPECT_EQ(f.edNaDzien->date(), QDate::currentDate());
    EXPECT_TRUE(f.edNaDzien->isEnabled());
}

TEST_F(PWykWindowGui, ThePrintWindowPreparesTheChosenEntry)
{
    plan3();
    TdtmPrzewidWykon& m = open();
    newDocument(m, QDate(2010, 6, 30));
    ASSERT_TRUE(AcquireDtmPWykDruk());
    {
        TfrmPWykDruk f(0, m, *dtmPWykDruk());
        f.show();
        f.showReports = false;
        EXPECT_FALSE(f.pnlParts->isHidden());  // TypJst "M"
        EXPECT_TRUE(f.pages->isTabVisible(2));
        EXPECT_EQ(f.pages->tabText(2), q("Parametry"));
        EXPECT_EQ(f.edNag[0]->text(), q("Przewidywane wykonanie "));
        // Outside the service mode the user reads the entries' descriptions, never the template
        // names ("PWYK_Klas"), on any page, the bands open.
        for (auto* band : f.findChildren<ui::CollapsibleBand*>()) band->setExpanded(true);
        const QStringList shown = hands::ShownTexts(f, f.pages);
        EXPECT_TRUE(shown.filter(q("PWYK")).isEmpty()) << shown.join(q("|")).toStdString();
        EXPECT_TRUE(shown.contains(q("Dochody - klasyfikacja budżetowa"))) << shown.join(q("|")).toStdString();
        f.rgWydruk->button(1)->click();  // "Wydatki"
        ASSERT_EQ(f.lstEntries->count(), 3);
        f.lstEntries->setCurrentRow(2);  // "gZ"
        EXPECT_FALSE(f.cbGrosze->isHidden());
        EXPECT_TRUE(f.Logic().OrderByTask());
        f.rgWydruk->button(2)->click();  // "Dochody i Wydatki"
        EXPECT_EQ(f.Logic().Flows(), q("DW"));
        EXPECT_TRUE(f.grab().save(buildDir() + q("/frmPWykDruk.png")));
        f.PrintClick();
        EXPECT_FALSE(f.LastReport().IsEmpty());
        EXPECT_EQ(dtmPWykDruk()->qryWykPoz_O.RecordCount(), 3);
        // Only "Część powiatowa": positions of tasks of part P, none here.
        f.cbGminna->setChecked(false);
        f.PrintClick();
        EXPECT_EQ(dtmPWykDruk()->qryWykPoz_O.RecordCount(), 0);
    }
    EXPECT_TRUE(ReleaseDtmPWykDruk());
}

// The printed header is the three lines of "Nagłówek" as typed, each once and in their order, and
// the value column is headed by the window's kind: "Zaangażowanie" for commitments, "Wykonanie"
// for the others.
TEST_F(PWykWindowGui, ThePrintsHeaderIsTheThreeLinesTypedAndTheValueColumnFollowsTheKind)
{
    plan3();
    TdtmPrzewidWykon& m = open();
    newDocument(m, QDate(2010, 6, 30));
    ASSERT_TRUE(AcquireDtmPWykDruk());
    for (const int kind : {0, 2}) {
        SCOPED_TRACE(kind);
        TfrmPWykDruk f(kind, m, *dtmPWykDruk());
        f.show();
        f.showReports = false;
        hands::Activate(f);
        hands::ChooseTab(f.pages, 0);  // "Nagłówek"
        for (auto* band : f.findChildren<ui::CollapsibleBand*>()) band->setExpanded(true);
        hands::TypeInto(f.edNag[1], q("Gmina Zielona Laka"));
        hands::TypeInto(f.edNag[2], q("Szkola Podstawowa nr 1"));
        hands::ChooseTab(f.pages, 1);  // "Formatka": the first entry, classification
        hands::Click(f.btnDrukuj);
        ASSERT_FALSE(f.LastReport().IsEmpty());
        const QString pdf = buildDir() + q("/pwyk_naglowek_%1.pdf").arg(kind);
        f.LastReport().ExportPdf(pdf);
        const QString text = PdfText(pdf);
        QStringList lines;
        for (const QString& l : text.split(QLatin1Char('\n'))) {
            const QString t = l.simplified();
            if (!t.isEmpty()) lines << t;
        }
        ASSERT_GE(lines.size(), 4) << text.toStdString();
        EXPECT_EQ(lines.mid(0, 3), (QStringList{q("Przewidywane wykonanie"), q("Gmina Zielona Laka"), q("Szkola Podstawowa nr 1")}))
            << text.toStdString();
        EXPECT_EQ(text.count(q("Przewidywane"), Qt::CaseInsensitive), 1) << text.toStdString();
        EXPECT_TRUE(lines[3].endsWith(kind == 2 ? q("Zaangażowanie") : q("Wykonanie"))) << lines[3].toStdString();
    }
    EXPECT_TRUE(ReleaseDtmPWykDruk());
}

// Text a row's "Wykonanie" cannot hold, typed and entered (Enter moves the cursor to the next row):
// the refusal is said once the editor has closed, the editor opens again on the same row with the
// text, and the amount typed over it is what "Zapisz zmiany " stores, every other row as it was; on
// both positions pages, on a row in the middle and on the last one.
TEST_F(PWykWindowGui, ARefusedAmountIsSaidAfterTheEditAndTheRetypedOneIsSaved)
{
    plan3();
    position(plan, "952", 0, 300, "P");
    position(plan, "992", 0, 40, "R");
    TdtmPrzewidWykon& m = open();
    newDocument(m, QDate(2010, 6, 30));
    const int unitDocument = m.CurrentUnitDocument();
    ASSERT_EQ(stored(unitDocument),
              (QStringList{q("001/0/D=500"), q("401/0/W=100"), q("430/0/W=200"), q("952/0/P=300"), q("992/0/R=40")}));
    TfrmPrzewidWykon f(m, 0, q("0"));
    f.show();
    hands::Activate(f);
    const struct {
        int page;
        QButtonGroup* flows;
        int flow;
        ui::DataGrid* grid;
        QPushButton* save;
        const char* par;
        const char* retyped;
    } cases[] = {
        {ppDochodyWydatki, f.rgFlowDW, 1, f.gridDW, f.btnZapiszDW, "401", "150,5"},
        {ppDochodyWydatki, f.rgFlowDW, 1, f.gridDW, f.btnZapiszDW, "430", "99"},
        {ppDochodyWydatki, f.rgFlowDW, 0, f.gridDW, f.btnZapiszDW, "001", "480"},
        {ppPrzychodyRozchody, f.rgFlowPR, 0, f.gridPR, f.btnZapiszPR, "952", "275"},
    };
    for (const auto& c : cases) {
        hands::ChooseTab(f.pgMain, c.page);
        ASSERT_EQ(f.pgMain->currentIndex(), c.page);
        // On the radio's mark: a radio stretched by its row takes clicks on its mark and text only.
        QAbstractButton* flow = c.flows->button(c.flow);
        QTest::mouseClick(flow, Qt::LeftButton, {}, QPoint(6, flow->height() / 2));
        ASSERT_TRUE(flow->isChecked());
        data::TableModel* model = c.grid->tableModel();
        data::DataSet& rows = *model->dataSet();
        int row = -1;
        for (int r = 0; r < rows.RecordCount(); ++r)
            if (rows.ValueAt(r, rows.FieldByName("PAR").Index()).toString().trimmed() == q(c.par)) row = r;
        ASSERT_GE(row, 0) << c.par;
        hands::RefuseThenRetype(c.grid, row, model->columnOfField(q("WARTOSC")), q("abc"),
                                q("Wpisana wartość nie jest liczbą."), q(c.retyped), dialogs);
        hands::Click(c.save);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << c.par << ": " << dialogs.texts().join(q("|")).toStdString();
    }
    EXPECT_EQ(stored(unitDocument),
              (QStringList{q("001/0/D=480"), q("401/0/W=150.5"), q("430/0/W=99"), q("952/0/P=275"), q("992/0/R=40")}));
    dialogs.clear();
    f.close();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << "nothing was left unsaved: " << dialogs.texts().join(q("|")).toStdString();
}

// An operator without the right to edit expected execution (every other right granted): the
// "Wykonanie" cell of both positions pages takes neither F2 nor typed keys, no command that writes
// the positions is offered, and closing asks nothing and stores nothing. The same hands with the
// right: the cell takes 7000 and the close question's "Tak" stores it.
TEST_F(PWykWindowGui, WithoutTheRightToEditTheAmountsNoCellOrCloseQuestionStoresThem)
{
    plan3();
    position(plan, "952", 0, 300, "P");
    QByteArray read(20, char(0xFF)), write(20, char(0xFF));
    for (const core::SecMenuEntry& e : core::RightsCatalogue())
        if (QLatin1String(e.kodPoz) == QLatin1String("R_PWe")) {
            core::SetRightsBit(read, e.bitPoz, false);
            core::SetRightsBit(write, e.bitPoz, false);
        }
    const int reader = AddOperator(seed(), q("BEZPWE"), read, write);
    seed().commit();
    for (const bool right : {false, true}) {
        SCOPED_TRACE(right ? "with the right" : "without the right");
        execution::ReleaseDtmPrzewidWykon();
        execution::PWykWorkingYear = q("2010");
        start(q("2010"), right ? fullRights : reader);
        dm->UserId = right ? fullRights : reader;
        ASSERT_TRUE(execution::AcquireDtmPrzewidWykon());
        TdtmPrzewidWykon& m = *execution::dtmPrzewidWykon();
        m.SelectKind(0);
        newDocument(m, right ? QDate(2010, 7, 31) : QDate(2010, 6, 30));
        const int unitDocument = m.CurrentUnitDocument();
        const QStringList before = stored(unitDocument);
        dialogs.clear();
        {
            TfrmPrzewidWykon f(m, 0, q("0"));
            f.show();
            hands::Activate(f);
            const struct {
                int page;
                QButtonGroup* flows;
                int flow;
                ui::DataGrid* grid;
                QPushButton* save;
                QPushButton* recalc;
                const char* par;
            } cases[] = {
                {ppDochodyWydatki, f.rgFlowDW, 1, f.gridDW, f.btnZapiszDW, f.btnPrzeliczDW, "430"},
                {ppPrzychodyRozchody, f.rgFlowPR, 0, f.gridPR, f.btnZapiszPR, f.btnPrzeliczPR, "952"},
            };
            for (const auto& c : cases) {
                hands::ChooseTab(f.pgMain, c.page);
                ASSERT_EQ(f.pgMain->currentIndex(), c.page);
                QAbstractButton* flow = c.flows->button(c.flow);
                QTest::mouseClick(flow, Qt::LeftButton, {}, QPoint(6, flow->height() / 2));
                data::DataSet& rows = *c.grid->tableModel()->dataSet();
                int row = -1;
                for (int r = 0; r < rows.RecordCount(); ++r)
                    if (rows.ValueAt(r, rows.FieldByName("PAR").Index()).toString().trimmed() == q(c.par)) row = r;
                ASSERT_GE(row, 0) << c.par;
                const int column = c.grid->tableModel()->columnOfField(q("WARTOSC"));
                c.grid->setFocus();
                hands::ClickRow(c.grid, row, column);
                QTest::keyClick(c.grid, Qt::Key_F2);
                EXPECT_EQ(hands::EditorOpen(c.grid), right) << c.par;
                if (hands::EditorOpen(c.grid)) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                hands::TypeAtFocus(q("7000"));
                if (QWidget* editor = c.grid->indexWidget(c.grid->currentIndex())) QTest::keyClick(editor, Qt::Key_Return);
                hands::Settle();
                const QString shown = c.grid->model()->index(row, column).data().toString();
                EXPECT_EQ(shown.contains(q("7 000")), right) << c.par << " shows " << shown.toStdString();
                EXPECT_EQ(c.save->isEnabled(), right);
                EXPECT_EQ(c.recalc->isEnabled(), right);
                EXPECT_EQ(f.btnDodajPoz->isEnabled() && f.btnDodajPoz->isVisible(), false);
            }
            EXPECT_FALSE(f.memoUwagiJ->isReadOnly());  // the remarks follow the unit and R_PW
            dialogs.answer(ui::Button::Yes);
            f.close();
            EXPECT_EQ(dialogs.texts(), right ? QStringList{kCloseQuestion} : QStringList{}) << dialogs.texts().join(q("|")).toStdString();
        }
        // The database read back: without the right as it was; with it "Tak" stored both amounts.
        QStringList expected = before;
        if (right) expected = QStringList{q("001/0/D=500"), q("401/0/W=100"), q("430/0/W=7000"), q("952/0/P=7000")};
        EXPECT_EQ(stored(unitDocument), expected);
        // Nor does the module store for the window without the right.
        if (!right) EXPECT_FALSE(m.Zapis_PozWyk(unitDocument));
    }
}

// "Uwagi:" of a unit document and of the document: a remark typed and then Escape is forgotten
// (the stored one shows again, the window stays, nothing reaches the database); left for another
// unit or another page it is posted for its own unit, as the remarks always are when their editor
// is left, and the unit chosen shows its own remarks; Escape over the stored remark closes the
// window.
TEST_F(PWykWindowGui, EscapeForgetsATypedRemarkAndLeavingTheRemarksPostsThem)
{
    plan3();
    TdtmPrzewidWykon& m = open();
    const int document = m.DodajWykonNagl(execution::ptExpected, QDate(2010, 6, 30), {seeded.unitAll, seeded.unitMarch05});
    ASSERT_NE(document, 0) << dialogs.texts().join(q("|")).toStdString();
    ASSERT_TRUE(m.qryPB_PWYK.Locate(q("ID_PWYK"), document));
    ASSERT_EQ(m.qryPB_PWYK_J.RecordCount(), 2);
    const auto remarks = [&] {
        auto other = desk();
        QStringList out;
        db::Statement st(*other, q("SELECT j.ID_JB, CAST(COALESCE(j.UWAGI, '') AS VARCHAR(200)) FROM PB_PWYK_J j WHERE j.ID_PWYK = :P ORDER BY j.ID_JB"));
        st.bind(q("P"), document);
        st.execute();
        while (st.next()) out << st.value(1).toString();
        st.close();
        out << other->scalar(q("SELECT CAST(COALESCE(UWAGI, '') AS VARCHAR(200)) FROM PB_PWYK WHERE ID_PWYK = :P"), {{q("P"), document}}).toString();
        other->close();
        return out.join(q("|"));
    };
    const int firstUnit = std::min(seeded.unitAll, seeded.unitMarch05);
    const bool firstIsAll = firstUnit == seeded.unitAll;
    const auto rowOf = [&](int unit) {
        data::DataSet& j = m.qryPB_PWYK_J;
        for (int r = 0; r < j.RecordCount(); ++r)
            if (j.ValueAt(r, j.FieldByName("ID_JB").Index()).toInt() == unit) return r;
        return -1;
    };
    {
        TfrmPrzewidWykon f(m, 0, q("0"));
        f.show();
        hands::Activate(f);
        hands::ChooseTab(f.pgMain, ppJednostkowe);
        ASSERT_EQ(f.pgMain->currentIndex(), ppJednostkowe);
        hands::ClickRow(f.gridUnits, rowOf(seeded.unitAll));
        ASSERT_FALSE(f.memoUwagiJ->isReadOnly());
        // Typed and Escape: forgotten, also when the unit is left afterwards.
        hands::Click(f.memoUwagiJ);
        hands::KeyClicks(f.memoUwagiJ, q("Do sprawdzenia"));
        QTest::keyClick(f.memoUwagiJ, Qt::Key_Escape);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.memoUwagiJ->toPlainText(), QString());
        hands::ClickRow(f.gridUnits, rowOf(seeded.unitMarch05));
        EXPECT_EQ(remarks(), q("||"));
        // Typed and another unit chosen: posted for the unit it was typed for.
        hands::ClickRow(f.gridUnits, rowOf(seeded.unitAll));
        hands::Click(f.memoUwagiJ);
        hands::KeyClicks(f.memoUwagiJ, q("Korekta"));
        hands::ClickRow(f.gridUnits, rowOf(seeded.unitMarch05));
        EXPECT_EQ(f.memoUwagiJ->toPlainText(), QString());
        EXPECT_EQ(remarks(), firstIsAll ? q("Korekta||") : q("|Korekta|"));
        // Typed and another page: posted as well.
        hands::Click(f.memoUwagiJ);
        hands::KeyClicks(f.memoUwagiJ, q("Druga"));
        hands::ChooseTab(f.pgMain, ppWykonanie);
        ASSERT_EQ(f.pgMain->currentIndex(), ppWykonanie);
        EXPECT_EQ(remarks(), firstIsAll ? q("Korekta|Druga|") : q("Druga|Korekta|"));
        // The document's remarks: Escape forgets what was typed, the second Escape closes.
        hands::Click(f.memoUwagi);
        hands::KeyClicks(f.memoUwagi, q("Wstępne"));
        QTest::keyClick(f.memoUwagi, Qt::Key_Escape);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.memoUwagi->toPlainText(), QString());
        QTest::keyClick(f.memoUwagi, Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
    }
    EXPECT_EQ(remarks(), firstIsAll ? q("Korekta|Druga|") : q("Druga|Korekta|"));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(q("|")).toStdString();
}

}  // namespace
}  // namespace tarvo::test

namespace tarvo::test {
namespace {

using namespace execution;

// The rows of a grid: each row's cells joined by "|" (display texts, trimmed).
QStringList gridRows(QAbstractItemView* grid, const QList<int>& columns)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        QStringList cells;
        for (const int c : columns) cells << grid->model()->index(r, c).data().toString().trimmed();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// An amount typed into "Wykonanie" of 430, or a position added with "Dodaj pozycję", then another
// unit chosen on "Wykonania jednostkowe": the question comes before the working copy goes.
// "Anuluj" keeps the unit and what was typed (nothing stored); "Nie" drops it, nothing stored, and
// the close asks nothing more; "Tak" stores it and the other unit shows.
TEST_F(PWykWindowGui, ChoosingAnotherUnitAsksBeforeTheTypedAmountsGo)
{
    plan3();
    incomeClassification();
    const int second = AddUnit(seed(), {q("JB08"), q("JB"), q("Przedszkole"), 0, QDate(2001, 1, 1), QDate(2080, 12, 31)});
    seed().commit();
    const struct {
        const char* name;
        bool addPosition;  // "Dodaj pozycję" instead of an amount
        ui::Button answer;
        bool moved;
        QStringList stored;  // the first unit's positions afterwards
    } cases[] = {
        {"Anuluj", false, ui::Button::Cancel, false, {q("001/0/D=500"), q("401/0/W=100"), q("430/0/W=200")}},
        {"Nie", false, ui::Button::No, true, {q("001/0/D=500"), q("401/0/W=100"), q("430/0/W=200")}},
        {"Tak", false, ui::Button::Yes, true, {q("001/0/D=500"), q("401/0/W=100"), q("430/0/W=777")}},
        {"a position added, Tak", true, ui::Button::Yes, true, {q("001/0/D=500"), q("031/0/D=0"), q("401/0/W=100"), q("430/0/W=200")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TdtmPrzewidWykon& m = open();
        const int doc = m.DodajWykonNagl(ptExpected, QDate(2010, 6, 30), {seeded.unitAll, second});
        ASSERT_NE(doc, 0);
        ASSERT_TRUE(m.qryPB_PWYK_J.Locate(q("ID_JB"), seeded.unitAll));
        const int first = m.CurrentUnitDocument();
        {
            TfrmPrzewidWykon f(m, 0, q("0"));
            f.show();
            hands::Activate(f);
            hands::ChooseTab(f.pgMain, int(ppDochodyWydatki));
            if (c.addPosition) {
                hands::Click(f.rgFlowDW->button(0));  // "Dochody"
                WhenModalShown<execution::TfrmSzacowanie>([](execution::TfrmSzacowanie& d) {
                    EXPECT_TRUE(d.gridPar->tableModel()->dataSet()->Locate(q("PAR"), q("031")));
                    hands::Click(d.btnDodaj);
                });
                hands::Click(f.btnDodajPoz);
            } else {
                hands::Click(f.rgFlowDW->button(1));  // "Wydatki"
                data::TableModel* model = f.gridDW->tableModel();
                data::DataSet& rows = *model->dataSet();
                int row = -1;
                for (int r = 0; r < rows.RecordCount(); ++r)
                    if (rows.ValueAt(r, rows.FieldByName("PAR").Index()).toString().trimmed() == q("430")) row = r;
                ASSERT_GE(row, 0);
                hands::TypeIntoCell(f.gridDW, row, model->columnOfField(q("WARTOSC")), q("777"));
            }
            hands::ChooseTab(f.pgMain, int(ppJednostkowe));
            ASSERT_EQ(f.gridUnits->model()->rowCount(), 2);
            int other = -1;
            for (int r = 0; r < 2; ++r)
                if (f.gridUnits->model()->index(r, 0).data().toString().trimmed() == q("JB08")) other = r;
            ASSERT_GE(other, 0);
            dialogs.clear();
            dialogs.answer(c.answer);
            hands::ClickRow(f.gridUnits, other);
            hands::Settle();
            ASSERT_EQ(dialogs.texts(), QStringList{kCloseQuestion});
            EXPECT_EQ(dialogs.shown().front().buttons, (std::vector<ui::Button>{ui::Button::Yes, ui::Button::No, ui::Button::Cancel}));
            EXPECT_EQ(m.CurrentUnitDocument() != first, c.moved);
            EXPECT_EQ(f.gridUnits->currentIndex().row() == other, c.moved) << "the list shows another unit than the one in work";
            // The unit highlighted is the one in work (kept, the click's row is not highlighted).
            QStringList highlighted;
            for (const QModelIndex& i : f.gridUnits->selectionModel()->selectedRows()) highlighted << i.data().toString().trimmed();
            EXPECT_EQ(highlighted, QStringList{c.moved ? q("JB08") : q("JB01")});
            if (!c.moved) {
                // The typed amount waits on the positions page of the unit still chosen.
                hands::ChooseTab(f.pgMain, int(ppDochodyWydatki));
                hands::Click(f.rgFlowDW->button(1));  // "Wydatki"
                data::TableModel* model = f.gridDW->tableModel();
                EXPECT_EQ(gridRows(f.gridDW, {model->columnOfField(q("sPARPAR4")), model->columnOfField(q("WARTOSC"))}),
                          (QStringList{q("401  0|100,00"), q("430  0|777,00")}));
            }
            dialogs.clear();
            if (!c.moved) dialogs.answer(ui::Button::No);
            f.close();
            // Dropped or stored, nothing is left to ask about; kept, the close asks.
            EXPECT_EQ(dialogs.texts(), c.moved ? QStringList{} : QStringList{kCloseQuestion});
        }
        EXPECT_EQ(stored(first), c.stored);
        ReleaseDtmPrzewidWykon();
        closeMainModule();
        seed().execute(q("DELETE FROM PB_PWYK_J_POZ"));
        seed().execute(q("DELETE FROM PB_PWYK_J"));
        seed().execute(q("DELETE FROM PB_PWYK"));
        seed().execute(q("DELETE FROM PB_BUDZET_J_POZ WHERE PAR = '031'"));
        seed().commit();
    }
}

// "Dodaj pozycję" with lists longer than they show: a click on the row cut by a list's lower edge
// takes that row and leaves it highlighted (the list used to scroll under the pressed mouse, so that
// the release highlighted the next row while the clicked one was taken), in the sections and in the
// paragraphs; "Dodaj" then adds the paragraph clicked, and the save stores it.
TEST_F(PWykWindowGui, TheRowClickedAtAListsLowerEdgeIsTheOneHighlightedAndAdded)
{
    plan3();
    incomeClassification();
    for (int i = 40; i < 90; ++i) {
        const QString code = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        ParagraphSpec par;
        par.par = code;
        par.nazwa = q("Wpływy ") + code;
        par.przeplyw = q("D");
        par.dpocz = QDate(2001, 1, 1);
        par.dkon = QDate(2080, 12, 31);
        AddParagraph(seed(), par, false);
        AddSection(seed(), {QString::number(800 + i), q("Dział ") + QString::number(800 + i), QDate(2001, 1, 1), QDate(2080, 12, 31)});
    }
    TdtmPrzewidWykon& m = open();
    newDocument(m, QDate(2010, 6, 30));
    const int unitDoc = m.CurrentUnitDocument();
    QString clickedPar;
    {
        TfrmPrzewidWykon f(m, 0, q("0"));
        f.show();
        hands::Activate(f);
        hands::ChooseTab(f.pgMain, int(ppDochodyWydatki));
        WhenModalShown<execution::TfrmSzacowanie>([&](execution::TfrmSzacowanie& d) {
            hands::Activate(d);
            // A height that leaves the lists' last shown rows cut by their lower edge.
            d.resize(d.width(), d.height() + 10);
            QApplication::processEvents();
            for (ui::DataGrid* list : {d.gridDzial, d.gridPar}) {
                const int height = list->viewport()->height();
                int edge = -1;
                for (int r = 0; r < list->model()->rowCount() && edge < 0; ++r) {
                    const QRect cell = list->visualRect(list->model()->index(r, 0));
                    if (cell.top() < height && cell.bottom() >= height) edge = r;
                }
                ASSERT_GE(edge, 0) << "no row cut by the lower edge";
                const QString clicked = list->model()->index(edge, 0).data().toString();
                const QRect cell = list->visualRect(list->model()->index(edge, 0));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(cell.center().x(), (cell.top() + height) / 2));
                // The list may bring the row into sight once the click is over.
                QTest::qWait(QApplication::doubleClickInterval() + 100);
                QStringList highlighted;
                for (const QModelIndex& i : list->selectionModel()->selectedRows()) highlighted << i.data().toString();
                EXPECT_EQ(highlighted, QStringList{clicked});
                EXPECT_EQ(list->tableModel()->dataSet()->FieldAt(list->tableModel()->fieldOfColumn(0)).AsString().trimmed(), clicked);
                if (list == d.gridPar) clickedPar = clicked;
            }
            // A section of the income chapters for the position.
            ASSERT_TRUE(d.gridDzial->tableModel()->dataSet()->Locate(q("DZIAL"), q("756")));
            hands::Click(d.btnDodaj);
        });
        hands::Click(f.btnDodajPoz);
        ASSERT_FALSE(clickedPar.isEmpty());
        hands::Click(f.btnZapiszDW);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(q("|")).toStdString();
    }
    EXPECT_EQ(stored(unitDoc).filter(q("/D=")), (QStringList{q("001/0/D=500"), clickedPar + q("/0/D=0")}));
}

// "Drukuj" with an amount typed and not saved: the print reads the stored positions, so it asks
// first. "Anuluj" prints nothing; "Nie" prints the amount as stored and keeps the typed one on
// screen, unsaved; "Tak" saves it and prints it. Each print's expenditure is read off the data the
// print was given, against the stored positions read by the test.
TEST_F(PWykWindowGui, DrukujAsksAboutAmountsNotSaved)
{
    plan3();
    TdtmPrzewidWykon& m = open();
    newDocument(m, QDate(2010, 6, 30));
    const int unitDoc = m.CurrentUnitDocument();
    TfrmPrzewidWykon f(m, 0, q("0"));
    f.show();
    hands::Activate(f);
    hands::ChooseTab(f.pgMain, int(ppDochodyWydatki));
    hands::Click(f.rgFlowDW->button(1));  // "Wydatki"
    data::TableModel* model = f.gridDW->tableModel();
    data::DataSet& rows = *model->dataSet();
    int row = -1;
    for (int r = 0; r < rows.RecordCount(); ++r)
        if (rows.ValueAt(r, rows.FieldByName("PAR").Index()).toString().trimmed() == q("430")) row = r;
    ASSERT_GE(row, 0);
    hands::TypeIntoCell(f.gridDW, row, model->columnOfField(q("WARTOSC")), q("555"));
    const auto storedExpenditure = [&] {
        return committed(q("SELECT SUM(WARTOSC) FROM PB_PWYK_J_POZ WHERE ID_PWYK_J = :J AND PRZEPLYW = 'W'"), {{q("J"), unitDoc}}).toDouble();
    };
    const struct {
        const char* name;
        ui::Button answer;
        bool printed;
        double stored;  // the expenditure stored afterwards: 401 and 430
    } cases[] = {
        {"Anuluj", ui::Button::Cancel, false, 300},
        {"Nie", ui::Button::No, true, 300},
        {"Tak", ui::Button::Yes, true, 655},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double printed = -1;
        bool shown = false;
        WhenModalShown<TfrmPWykDruk>([&](TfrmPWykDruk& d) {
            shown = true;
            d.showReports = false;
            d.rgWydruk->button(1)->click();  // "Wydatki"
            hands::Click(d.btnDrukuj);
            printed = 0;
            data::MemTable& poz = dtmPWykDruk()->qryWykPoz_O;
            for (int r = 0; r < poz.RecordCount(); ++r) printed += poz.ValueAt(r, poz.FieldByName("WARTOSC").Index()).toDouble();
            hands::Click(d.btnZamknij);
        });
        dialogs.clear();
        dialogs.answer(c.answer);
        hands::Click(f.btnDrukuj);
        EXPECT_EQ(dialogs.texts(), QStringList{kPrintQuestion});
        EXPECT_EQ(shown, c.printed);
        EXPECT_EQ(storedExpenditure(), c.stored);
        if (c.printed) EXPECT_EQ(printed, storedExpenditure()) << "the print shows what is stored";
        // The typed amount stays on screen whatever the answer.
        EXPECT_EQ(gridRows(f.gridDW, {model->columnOfField(q("sPARPAR4")), model->columnOfField(q("WARTOSC"))}),
                  (QStringList{q("401  0|100,00"), q("430  0|555,00")}));
    }
    dialogs.clear();
    f.close();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << "saved by the last print: " << dialogs.texts().join(q("|")).toStdString();
}

// A unit liquidated in June keeps its document of the end of October: the list of unit documents
// shows its code and name, and "Jednostka:" of the positions page names it beside its positions.
TEST_F(PWykWindowGui, AUnitLiquidatedInTheYearIsNamedByItsDocument)
{
    const int closed = AddUnit(seed(), {q("JB09"), q("JB"), q("Szkoła Podstawowa w Lesie"), 0, QDate(2001, 1, 1), QDate(2010, 6, 15)});
    const int closedPlan = AddPlanVersion(seed(), {closed, q("2010"), 9, 1, q("W"), adopted});
    position(closedPlan, "430", 0, 900);
    const int doc = AddExpectedExecution(seed(), q("2010"), QDate(2010, 10, 31), 1);
    const int unitDoc = AddExpectedExecutionUnit(seed(), doc, closed, q("2010"));
    PlanPositionSpec p;
    p.par = q("430");
    p.wartosc = 450;
    p.przeplyw = q("W");
    AddExpectedExecutionPosition(seed(), unitDoc, p);
    seed().commit();
    start(q("2010"));
    dm->UserId = fullRights;
    core::TCommandRegistry registry;
    RegisterPrzewidWykon(registry, PWykEnv());
    bool shown = false;
    WhenModalShown<TfrmPrzewidWykon>([&](TfrmPrzewidWykon& f) {
        shown = true;
        hands::Activate(f);
        hands::ChooseTab(f.pgMain, int(ppJednostkowe));
        ASSERT_EQ(f.gridUnits->model()->rowCount(), 1);
        data::TableModel* units = f.gridUnits->tableModel();
        EXPECT_EQ(gridRows(f.gridUnits, {units->columnOfField(q("sKOD")), units->columnOfField(q("sNazwa"))}),
                  QStringList{committed(q("SELECT TRIM(KOD_JB) || '|' || TRIM(NAZWA) FROM PB_S_JB WHERE ID_JB = :J"), {{q("J"), closed}}).toString()});
        hands::ClickRow(f.gridUnits, 0);
        hands::ChooseTab(f.pgMain, int(ppDochodyWydatki));
        hands::Click(f.rgFlowDW->button(1));  // "Wydatki"
        EXPECT_EQ(f.lblUnitDW->text(), q("Szkoła Podstawowa w Lesie"));
        ASSERT_EQ(f.gridDW->model()->rowCount(), 1);
        f.close();
    });
    registry.Open(q("ShowPrzewidWykon"), {0});
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace tarvo::test
