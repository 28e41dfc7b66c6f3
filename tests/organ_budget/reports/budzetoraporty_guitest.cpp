// The tab "Raporty i wydruki" of the organ budget window: shown once the plan is computed, the
// options of the kinds, the template list, a print through "Drukuj", and the dictionaries
// module's paragraph-group filter given back when the window closes.

#include "organ_budget/OrganFixture.h"
#include "support/Accounts.h"
#include "support/ModalShown.h"
#include "support/PdfText.h"
#include "support/Picture.h"
#include "support/TestDatabase.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/signin/Rights.h"
#include "dictionaries/dtmSlwB.h"
#include "organ_budget/OrganBudget.h"
#include "organ_budget/plan/frmBudzetO.h"
#include "organ_budget/MarkGrid.h"
#include "organ_budget/reports/frmBudzetORaporty.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/CollapsibleBand.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <functional>
#include <map>
#include <set>
#include <tuple>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::organ_budget;

class BudzetORaportyWindow : public OrganFixture {
protected:
    ~BudzetORaportyWindow() override
    {
        SetBudzetODrukEnv({});
        while (dictionaries::dtmSlwB()) dictionaries::ReleaseDtmSlwB();
        dictionaries::SetDtmSlwBContext({});
    }
    // A 'PB' plan of 1000 and a change of it (250 expenditure, 90 income) in the organ version of
    // the current 'KP' resolution, an operator with every right, the dictionaries acquired and the
    // shipped templates in a folder of their own; returns the 'KP' resolution.
    int seedChangeAndStart()
    {
        const int pb = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
        position(plan(seeded.unitAll, pb, 9), 1000, QStringLiteral("401"));
        const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1), 1, 3);
        const int change = plan(seeded.unitAll, kp, 0);
        position(change, 250, QStringLiteral("401"));
        position(change, 90, QStringLiteral("097"), 0, QStringLiteral("D"), QStringLiteral("756"), QStringLiteral("75615"));
        organ(kp, 0, {change});
        startOn(kp);
        return kp;
    }
    // An operator with every right, the module started with `kp` current, the dictionaries
    // acquired and the shipped templates in a folder of their own.
    void startOn(int kp)
    {
        const int op = AddOperator(seed(), QStringLiteral("JAN"), QByteArray(20, char(0xFF)), QByteArray(20, char(0xFF)));
        start();
        current(kp);
        rights = std::make_unique<core::TRights>(dm->DB);
        rights->OpenUserRights(op);
        dictionaries::SetDtmSlwBContext({[this] { return dm.get(); }, [this] { return rights.get(); }});
        EXPECT_TRUE(dictionaries::AcquireDtmSlwB());
        CopyShippedReports(reports);
        SetBudzetODrukEnv([this] {
            TBudzetODrukEnv e;
            e.frmPath = reports.path() + QLatin1Char('/');
            e.operatorsRight = true;
            e.serviceMode = service;
            return e;
        });
    }
    QVariant committed(const QString& sql, const QVariantMap& params = {})
    {
        auto other = desk();
        const QVariant v = other->scalar(sql, params);
        other->close();
        return v;
    }
    // Opens the window (with the rights of `as` when given, else every right), computes the plan
    // and runs `body` on the report tab; closes the window.
    void onReportTab(const std::function<void(TfrmBudzetO&, TfrmBudzetORaporty&)>& body, core::TRights* as = nullptr)
    {
        bool shown = false;
        WhenModalShown<TfrmBudzetO>([&](TfrmBudzetO& f) {
            shown = true;
            f.Pages->setCurrentIndex(TfrmBudzetO::pgUnitPlans);
            f.btnLicz->click();
            f.Pages->setCurrentIndex(TfrmBudzetO::pgReports);
            body(f, *f.Raporty);
            f.reject();
        });
        core::TCommandRegistry registry;
        RegisterOrganBudget(registry, {[this] { return dm.get(); }, [this] { return service; }});
        if (as) ShowBudzetO(ReadBudzetORights(*as), nullptr, nullptr);
        else registry.Open(QStringLiteral("ShowBudzetO"), {});
        EXPECT_TRUE(shown);
    }
    QTemporaryDir reports;
    std::unique_ptr<core::TRights> rights;
};

TEST_F(BudzetORaportyWindow, KindsTemplatesPrintAndTheGroupFilterGivenBack)
{
    seedChangeAndStart();
    data::QueryDataSet& groups = dictionaries::dtmSlwB()->tblS_GrupyP;
    groups.Refilter();
    const int groupsShown = groups.RecordCount();

    bool shown = false;
    WhenModalShown<TfrmBudzetO>([&](TfrmBudzetO& f) {
        shown = true;
        EXPECT_FALSE(f.Pages->isTabVisible(TfrmBudzetO::pgReports));
        f.Pages->setCurrentIndex(TfrmBudzetO::pgUnitPlans);
        f.btnLicz->click();
        ASSERT_TRUE(f.Pages->isTabVisible(TfrmBudzetO::pgReports));
        f.Pages->setCurrentIndex(TfrmBudzetO::pgReports);
        TfrmBudzetORaporty& t = *f.Raporty;
        EXPECT_EQ(t.rgPoziomK->buttons().size(), 12);  // item 11 added at show, 12 only in service mode

        t.rgDrukButtons->button(rkWydatkiKlas)->click();
        EXPECT_EQ(t.Druk().ReportFlows, QStringLiteral("W"));
        EXPECT_FALSE(t.bandPoziomK->isHidden());
        EXPECT_FALSE(t.cbUklWyk->isHidden());
        EXPECT_EQ(t.lblUklWyk->text(), QStringLiteral("PB/2011-01-10"));
        EXPECT_TRUE(t.pgPar->isTabVisible(TfrmBudzetORaporty::opWydatki));
        EXPECT_FALSE(t.pgPar->isTabVisible(TfrmBudzetORaporty::opParametry));
        ASSERT_EQ(t.gridFmt->rowCount(), 1);
        EXPECT_EQ(t.gridFmt->item(0, 1)->text(), QStringLiteral("Zmiany wydatków w układzie klasyfikacji budżetowej"));
        EXPECT_FALSE(t.cbGrosze->isHidden());
        // With the executive layout ticked only "U" templates are listed.
        t.cbUklWyk->setChecked(true);
        ASSERT_EQ(t.gridFmt->rowCount(), 1);
        EXPECT_EQ(t.gridFmt->item(0, 1)->text(), QStringLiteral("Zmiany wydatków w układzie wykonawczym"));
        t.cbUklWyk->setChecked(false);
        EXPECT_EQ(t.gridFmt->rowCount(), 1);

        // Kind 6 puts the window's filter on the dictionaries module's paragraph groups.
        t.rgDrukButtons->button(rkJednostki)->click();
        EXPECT_TRUE(t.pgPar->isTabVisible(TfrmBudzetORaporty::opParametry));
        EXPECT_TRUE(t.bandPoziomK->isHidden());
        EXPECT_FALSE(t.cbDrukujPar->isHidden());

        t.rgDrukButtons->button(rkWydatkiKlas)->click();
        t.pgPar->setCurrentIndex(TfrmBudzetORaporty::opNaglowek);
        t.memNag[1]->setPlainText(QStringLiteral("Zmiany planu wydatków do <NR_U>"));
        QString printed;
        t.ShowReportFn = [&](report::Report& r, bool designer) {
            EXPECT_FALSE(designer);
            const QString pdf = QCoreApplication::applicationDirPath() + QStringLiteral("/budzeto_raporty.pdf");
            r.ExportPdf(pdf);
            printed = PdfText(pdf);
        };
        t.btnDruk->click();
        EXPECT_TRUE(printed.contains(QStringLiteral("Zmiany planu wydatków do KP/2011-03-01"))) << printed.toStdString();
        EXPECT_EQ(t.memNag[1]->toPlainText(), QStringLiteral("Zmiany planu wydatków do <NR_U>"));
        SavePicture(f, "frmBudzetO_raporty.png");
        t.rgDrukButtons->button(rkJednostki)->click();  // left with the window's filter on
        f.reject();
    });
    core::TCommandRegistry registry;
    RegisterOrganBudget(registry, {[this] { return dm.get(); }, [this] { return service; }});
    registry.Open(QStringLiteral("ShowBudzetO"), {});
    EXPECT_TRUE(shown);
    // The module outlives the window and filters by its own rule again.
    groups.Refilter();
    EXPECT_EQ(groups.RecordCount(), groupsShown);
}

// Unfolding "Poziom klasyfikacji" keeps the window on a 1280 × 800 screen with "Zmiana rozmiaru
// czcionki", "Drukuj" and "Zamknij" in reach; folded again, the window has its size from before.
TEST_F(BudzetORaportyWindow, TheLevelBandKeepsTheWindowOnTheScreenAndFoldsBackToItsSize)
{
    seedChangeAndStart();
    onReportTab([&](TfrmBudzetO& f, TfrmBudzetORaporty& t) {
        hands::Click(t.rgDrukButtons->button(rkWydatkiKlas));
        t.pgPar->setCurrentIndex(TfrmBudzetORaporty::opNaglowek);
        QApplication::processEvents();
        ASSERT_TRUE(t.bandPoziomK->isVisible());
        ASSERT_FALSE(t.bandPoziomK->isExpanded());
        const QSize before = f.size();
        const QRect screen(0, 0, 1280, 800);
        const auto inReach = [&](QWidget* w) {
            return screen.contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())) && w->visibleRegion().boundingRect() == w->rect();
        };
        QPushButton* close = nullptr;
        for (QPushButton* b : f.findChildren<QPushButton*>())
            if (b->isVisible() && b->text() == QStringLiteral("Zamknij")) close = b;
        ASSERT_NE(close, nullptr);
        hands::Click(t.bandPoziomK->captionButton());
        QApplication::processEvents();
        ASSERT_TRUE(t.bandPoziomK->isExpanded());
        EXPECT_TRUE(screen.contains(f.frameGeometry())) << f.frameGeometry().y() << " " << f.frameGeometry().height();
        for (QWidget* w : std::initializer_list<QWidget*>{static_cast<QWidget*>(t.spFont), static_cast<QWidget*>(t.btnDruk), static_cast<QWidget*>(close), static_cast<QWidget*>(t.rgPoziomK->buttons().last())})
            EXPECT_TRUE(inReach(w)) << w->metaObject()->className();
        hands::Click(t.rgPoziomK->button(0));
        EXPECT_EQ(t.rgPoziomK->checkedId(), 0);
        hands::Click(t.bandPoziomK->captionButton());
        QApplication::processEvents();
        EXPECT_EQ(f.size(), before);
        EXPECT_TRUE(WindowFaults(&f).isEmpty()) << WindowFaults(&f).join(QLatin1Char('\n')).toStdString();
    });
}

TEST_F(BudzetORaportyWindow, ServiceModeSqlPanel)
{
    service = true;
    seedChangeAndStart();
    onReportTab([&](TfrmBudzetO& f, TfrmBudzetORaporty& t) {
        EXPECT_EQ(t.rgPoziomK->buttons().size(), 13);
        ASSERT_TRUE(t.bandSql->isVisibleTo(&t));
        // Folded it waits low and narrow; unfolded it lies over the tab.
        EXPECT_EQ(t.bandSql->geometry().top(), 373);
        EXPECT_EQ(t.bandSql->width(), 90);
        t.bandSql->captionButton()->click();
        EXPECT_EQ(t.bandSql->geometry().top(), 12);
        EXPECT_EQ(t.bandSql->width(), 720);
        // The statements of the last print.
        t.rgDrukButtons->button(rkWydatkiKlas)->click();
        t.ShowReportFn = [](report::Report&, bool) {};
        t.btnDruk->click();
        t.cbSqlQuery->setCurrentText(QStringLiteral("qryBO"));
        t.btnSqlReport->click();
        const QString report = t.memSql->toPlainText();
        EXPECT_TRUE(report.contains(QStringLiteral(" FROM PB_BUDZET_J_POZ poz "))) << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("\n\n/*--------------------\n\n")));
        EXPECT_TRUE(report.endsWith(QStringLiteral("--------------------*/")));
        // A query of the data module by its typed name, "ACTIVE" while it is open.
        t.edSqlModule->setText(QStringLiteral("qryBOrgPar"));
        t.btnSqlModule->click();
        EXPECT_EQ(t.lblSqlActive->text(), QStringLiteral("ACTIVE"));
        const QString module = t.memSql->toPlainText();
        EXPECT_TRUE(module.contains(QStringLiteral("SELECT"), Qt::CaseInsensitive)) << module.toStdString();
        EXPECT_TRUE(module.endsWith(QStringLiteral("--------------------*/")));
        t.edSqlModule->setText(QStringLiteral("qryNieMa"));
        t.btnSqlModule->click();
        EXPECT_EQ(t.lblSqlActive->text(), QString());
        EXPECT_EQ(t.memSql->toPlainText(), QString());
        // A report link: the dataset it reads, ERROR without such a link.
        for (auto [link, answer] : {std::pair{"frDBDataSet1", "qryBO"}, std::pair{"frxRoboczy", "qryBOrgPar"}, std::pair{"frxNieMa", "ERROR"}}) {
            t.edSqlLink->setText(QLatin1String(link));
            t.btnSqlLink->click();
            EXPECT_EQ(t.memSql->toPlainText(), QLatin1String(answer)) << link;
        }
        SavePicture(f, "frmBudzetO_raporty_sql.png");
        t.bandSql->captionButton()->click();
        EXPECT_EQ(t.bandSql->geometry().top(), 373);
    });
}

// The option pages' grids: each choice governs its grid's list, a grid without marks gives the row
// under its cursor, and a filter reaches the plan before only with its "Uwzględnij w kwotach planu".
// A box ticked on "Nagłówek" counts when "Drukuj" is clicked with the kind's page in front:
// "układ wykonawczy do uchwały " builds the executive layout (its list of resolutions read from
// the base resolution on). The caption "Jednostki" stands only with its list (kinds
// 8 to 12), and the window's header gives the resolution's date as the program writes dates.
TEST_F(BudzetORaportyWindow, AnOptionCountsWhateverPageIsInFrontAndNoCaptionStandsAlone)
{
    const int kp = seedChangeAndStart();
    const QDate dataU = committed(QStringLiteral("select DATA_U from PB_UCHWALY where ID_UCHWALY = :U"), {{QStringLiteral("U"), kp}}).toDate();
    onReportTab([&](TfrmBudzetO& f, TfrmBudzetORaporty& t) {
        EXPECT_TRUE(f.lblUchwala->text().endsWith(QStringLiteral(" z dnia ") + dataU.toString(QStringLiteral("dd.MM.yyyy"))))
            << f.lblUchwala->text().toStdString();
        bool printed = false;
        t.ShowReportFn = [&](report::Report&, bool) { printed = true; };
        hands::Click(t.rgDrukButtons->button(rkWydatkiKlas));
        ASSERT_EQ(t.pgPar->currentIndex(), TfrmBudzetORaporty::opWydatki);
        hands::ChooseTab(t.pgPar, TfrmBudzetORaporty::opNaglowek);
        ASSERT_TRUE(t.cbUklWyk->isVisible());
        hands::Click(t.cbUklWyk);
        ASSERT_TRUE(t.cbUklWyk->isChecked());
        ASSERT_EQ(t.gridFmt->rowCount(), 1);  // the executive layout's template
        hands::ChooseTab(t.pgPar, TfrmBudzetORaporty::opWydatki);
        ASSERT_FALSE(t.cbUklWyk->isVisible());
        hands::Click(t.btnDruk);
        EXPECT_TRUE(printed);
        TBudzetODruk& d = t.Druk();
        EXPECT_TRUE(d.Choices.uklWyk);
        ASSERT_TRUE(d.qryUWdet.ds.Active());
        EXPECT_TRUE(d.qryUWdet.ds.Locate(QStringLiteral("ID_UCHWALY"), committed(QStringLiteral(
            "select ID_UCHWALY from PB_UCHWALY where ROKB = '2011' and PODTYP < 3 and STATUS = 9 and DATA_U < :D order by DATA_U desc rows 1"),
            {{QStringLiteral("D"), dataU}})));

        // "Jednostki": the caption with its list, or neither.
        auto* form = qobject_cast<QFormLayout*>(t.cbJednostki->parentWidget()->layout());
        ASSERT_NE(form, nullptr);
        QWidget* caption = form->labelForField(t.cbJednostki);
        ASSERT_NE(caption, nullptr);
        for (int kind : {int(rkWydatkiKlas), int(rkWydatkiJedKlas), int(rkDochodyKlas)}) {
            SCOPED_TRACE(kind);
            hands::Click(t.rgDrukButtons->button(kind));
            const bool offered = kind == rkWydatkiJedKlas;
            EXPECT_EQ(t.cbJednostki->isHidden(), !offered);
            EXPECT_EQ(caption->isHidden(), !offered);
        }
    });
}

TEST_F(BudzetORaportyWindow, OptionPagesGridsChoicesAndBoxesReachThePrint)
{
    AddTaskGroup(seed(), TaskGroupSpec{QStringLiteral("D1"), QStringLiteral("Dochody z majątku"), 2, QStringLiteral("D")});
    seedChangeAndStart();
    onReportTab([&](TfrmBudzetO& f, TfrmBudzetORaporty& t) {
        t.ShowReportFn = [](report::Report&, bool) {};
        TSelectionLists& lists = f.Selections;

        // Expenditure: the task kind under the cursor, then with its box also in the plan before.
        t.rgDrukButtons->button(rkWydatkiKlas)->click();
        ASSERT_EQ(t.pgPar->currentIndex(), TfrmBudzetORaporty::opWydatki);
        ASSERT_FALSE(t.gridRodzZW->CurrentKey().isEmpty()) << "the task kinds are listed";
        const QString kindKey = t.gridRodzZW->CurrentKey();
        EXPECT_TRUE(lists.GetSelectionList(skRodzZW).isEmpty()) << "\"Wszystkie\" restricts nothing";
        EXPECT_EQ(t.cbRodzZWPlan->text(), QStringLiteral("Uwzględnij w kwotach planu"));
        t.cbGrupaZW->setCurrentIndex(1);
        EXPECT_EQ(lists.GetSelectionList(skRodzZW), QStringList{kindKey});
        TBudzetODruk& d = t.Druk();
        struct Step {
            const char* what;
            bool inPlan;
        };
        for (const Step& step : {Step{"without the box", false}, Step{"with the box", true}}) {
            SCOPED_TRACE(step.what);
            t.cbRodzZWPlan->setChecked(step.inPlan);
            t.btnDruk->click();
            EXPECT_TRUE(d.qryBO.sql.Text().contains(QStringLiteral(":KRODZ")));
            EXPECT_EQ(d.qryBOPoZP.sql.Text().contains(QStringLiteral(":KRODZ")), step.inPlan);
        }
        t.pgWydatki->setCurrentIndex(0);
        SavePicture(f, "frmBudzetO_raporty_wydatki.png");
        t.cbGrupaZW->setCurrentIndex(0);
        t.btnDruk->click();
        EXPECT_FALSE(d.qryBO.sql.Text().contains(QStringLiteral(":KRODZ")));

        // Income: the task-group, paragraph-group and sum grids wait for their choice; the task
        // groups take the row under the cursor, marks or not.
        t.rgDrukButtons->button(rkDochodyKlas)->click();
        for (auto [choice, grid] : {std::pair{t.cbGrZD, t.gridGrZD}, std::pair{t.cbGrParD, t.gridGrParDSel}, std::pair{t.cbGrP0, t.gridGrP0}}) {
            EXPECT_FALSE(grid->isEnabled());
            choice->setCurrentIndex(1);
            EXPECT_TRUE(grid->isEnabled());
        }
        EXPECT_EQ(t.gridGrZD->btnClear, nullptr) << "the income task groups mark nothing";
        ASSERT_FALSE(t.gridGrZD->CurrentKey().isEmpty()) << "the income task group is listed";
        EXPECT_EQ(lists.GetSelectionList(skGrZD), QStringList{t.gridGrZD->CurrentKey()});
        t.btnDruk->click();
        EXPECT_TRUE(t.Druk().qryBO.sql.Text().contains(QStringLiteral(":KGRZAD")));
        EXPECT_TRUE(t.gridGrParDSel->Grid->isEnabled());

        // Unit types: marks in marking order.
        data::DataSet& types = dictionaries::dtmSlwB()->tblTypyJB;
        ASSERT_GE(types.RecordCount(), 2);
        t.cbTypyJ->setCurrentIndex(1);
        types.Last();
        t.gridTypyJ->Toggle();
        const QString last = t.gridTypyJ->CurrentKey();
        types.First();
        t.gridTypyJ->Toggle();
        EXPECT_EQ(lists.GetSelectionList(skTypyJ), (QStringList{last, t.gridTypyJ->CurrentKey()}));
        t.cbTypyJ->setCurrentIndex(0);
        EXPECT_TRUE(lists.GetSelectionList(skTypyJ).isEmpty());
    });
}

// A budget project compares with last year's whole adopted plan, but lists its own positions only:
// a position of last year that the project no longer has (the road grant of section 600) prints
// on no row and no section of its own, while "Plan przed zmianą" of the flow and of the whole
// counts it as the database holds it.
TEST_F(BudzetORaportyWindow, AProjectListsItsOwnPositionsAndComparesWithLastYearsWholePlan)
{
    const int lastYear = AddResolution(seed(), {QStringLiteral("2010"), 9, QStringLiteral("PB"), 0, QDate(2009, 12, 20), 1, QStringLiteral("PB/2010")});
    const int adopted = AddPlanVersion(seed(), {seeded.unitAll, QStringLiteral("2010"), 9, 1, QStringLiteral("W"), lastYear});
    position(adopted, 1000, QStringLiteral("031"), 0, QStringLiteral("D"), QStringLiteral("756"), QStringLiteral("75615"));
    position(adopted, 1000, QStringLiteral("629"), 0, QStringLiteral("D"), QStringLiteral("600"), QStringLiteral("60016"));
    // The grant raised by a change of last year: one row of the plan before, made by two plans.
    const int lastChange = AddResolution(seed(), {QStringLiteral("2010"), 9, QStringLiteral("KP"), 2, QDate(2010, 3, 20), 1, QStringLiteral("KP/2010")});
    const int changed = AddPlanVersion(seed(), {seeded.unitAll, QStringLiteral("2010"), 9, 1, QStringLiteral("W"), lastChange});
    position(changed, 350, QStringLiteral("629"), 0, QStringLiteral("D"), QStringLiteral("600"), QStringLiteral("60016"));
    const int project = resolution(QStringLiteral("PB"), 1, QDate(2010, 11, 15), 1, 8);
    const int plan2011 = plan(seeded.unitAll, project, 0);
    position(plan2011, 1200, QStringLiteral("031"), 0, QStringLiteral("D"), QStringLiteral("756"), QStringLiteral("75615"));
    organ(project, 0, {plan2011});
    seedChangeAndStart();
    dm->qryUchwaly.Close();
    dm->qryUchwaly.Open();
    current(project);
    onReportTab([&](TfrmBudzetO&, TfrmBudzetORaporty& t) {
        // Under a project the choice of the positions is hidden, and its caption with it.
        EXPECT_FALSE(t.cbPokazPozycje->isVisibleTo(&t));
        EXPECT_FALSE(t.lblPokazPozycje->isVisibleTo(&t));
        // The units' kind: the paragraph groups' code boxes show a code whole on their page.
        hands::Click(t.rgDrukButtons->button(rkJednostki));
        QLineEdit* code = t.edGrP.at(QStringLiteral("GrPD"));
        for (QWidget* page = code; page && page->parentWidget(); page = page->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget()); tabs && tabs->indexOf(page) >= 0)
                tabs->setCurrentIndex(tabs->indexOf(page));
        QApplication::processEvents();
        code->setText(QStringLiteral("DB00"));
        EXPECT_TRUE(code->isVisible());
        EXPECT_GE(code->contentsRect().width(), code->fontMetrics().horizontalAdvance(QStringLiteral("DB00")) + 8) << code->width();
        hands::Click(t.rgDrukButtons->button(rkDochodyKlas));
        ASSERT_GT(t.gridFmt->rowCount(), 0);
        QString printed;
        t.ShowReportFn = [&](report::Report& r, bool) {
            const QString pdf = QCoreApplication::applicationDirPath() + QStringLiteral("/budzeto_raporty_projekt.pdf");
            r.ExportPdf(pdf);
            printed = PdfText(pdf);
        };
        hands::Click(t.btnDruk);
        // The plan before and the amount of a total line, as printed.
        const auto figures = [&](const QString& caption) {
            for (const QString& line : printed.split(QLatin1Char('\n')))
                if (line.trimmed().startsWith(caption)) return line.mid(line.indexOf(caption) + caption.size()).simplified();
            return QString();
        };
        EXPECT_FALSE(printed.contains(QStringLiteral("Dział 600"))) << printed.toStdString();
        EXPECT_EQ(printed.count(QStringLiteral("6290")), 0) << printed.toStdString();
        EXPECT_EQ(figures(QStringLiteral("Dział 756 razem")), QStringLiteral("1 000 1 200")) << printed.toStdString();
        EXPECT_EQ(figures(QStringLiteral("Dochody razem")), QStringLiteral("2 350 1 200")) << printed.toStdString();
        EXPECT_EQ(figures(QStringLiteral("Ogółem")), QStringLiteral("2 350 1 200")) << printed.toStdString();
    });
}

// Three units print the same expenditure line: JB01, the kindergarten JB11 under it and JB02. Each
// line of the print by classification and of the print by unit carries that unit's own plan before the change; "wg. jednostki
// nadrzędnej", offered for the units' kinds too, puts JB11 under JB01 with the plan before of both
// printed once. The plan before by the database: the adopted positions of the earlier resolutions.
TEST_F(BudzetORaportyWindow, EachUnitsLineCarriesItsOwnPlanBeforeAndByParentThePlanOfItsChildrenOnce)
{
    const int parent = seeded.unitAll, other = seeded.unitMarch05;
    const int child = AddUnit(seed(), {QStringLiteral("JB11"), QStringLiteral("JB"), QStringLiteral("Przedszkole"), parent});
    const int pb = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1), 1, 2);
    std::vector<int> changes;
    for (auto [unit, before, change] : {std::tuple{parent, 1000.0, 10.0}, std::tuple{child, 300.0, 20.0}, std::tuple{other, 70.0, 5.0}}) {
        position(plan(unit, pb, 9), before, QStringLiteral("401"));
        changes.push_back(plan(unit, kp, 0));
        position(changes.back(), change, QStringLiteral("401"));
    }
    const int version = AddOrganVersion(seed(), {kp, QStringLiteral("2011"), 0, 1, {}});
    for (int p : changes) LinkOrganVersion(seed(), version, p);
    startOn(kp);
    // The plan before of line 401 of the given units.
    const auto planBefore = [&](const QString& units) {
        return committed(QStringLiteral("SELECT SUM(poz.WARTOSC) FROM PB_BUDZET_J_POZ poz JOIN PB_BUDZET_J bj ON bj.IDSPRAW = poz.IDSPRAW"
                                        " JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY"
                                        " WHERE poz.PAR = '401' AND poz.PRZEPLYW = 'W' AND bj.STATUS = 9 AND u.ROKB = '2011'"
                                        " AND u.DATA_U < (SELECT DATA_U FROM PB_UCHWALY WHERE ID_UCHWALY = :KP) AND bj.ID_JB IN (") +
                             units + QStringLiteral(")"),
                         {{QStringLiteral("KP"), kp}})
            .toDouble();
    };
    const auto unitIds = [](std::initializer_list<int> ids) {
        QStringList l;
        for (int id : ids) l << QString::number(id);
        return l.join(QLatin1Char(','));
    };
    onReportTab([&](TfrmBudzetO&, TfrmBudzetORaporty& t) {
        t.ShowReportFn = [](report::Report&, bool) {};
        for (auto [kind, byParent] : {std::pair{int(rkWydatkiKlas), false}, std::pair{int(rkWydatkiKlas), true},
                                      std::pair{int(rkWydatkiJedKlas), false}, std::pair{int(rkWydatkiJedKlas), true}}) {
            SCOPED_TRACE(kind);
            SCOPED_TRACE(byParent ? "by parent unit" : "by unit");
            hands::Click(t.rgDrukButtons->button(kind));
            hands::ChooseTab(t.pgPar, TfrmBudzetORaporty::opNaglowek);
            ASSERT_TRUE(t.cbWgNadrz->isVisible()) << "offered for the expenditure, of the units too";
            if (t.cbWgNadrz->isChecked() != byParent) hands::Click(t.cbWgNadrz);
            hands::Click(t.btnDruk);
            data::DataSet& bo = t.Druk().qryBO.ds;
            ASSERT_TRUE(bo.Active());
            std::map<int, double> plan, once;
            std::map<int, int> onceRows;
            for (bo.First(); !bo.Eof(); bo.Next()) {
                const int unit = bo.FieldByName("ID_JB").AsInteger();
                plan[unit] = bo.FieldByName("Plan").AsFloat();
                if (const data::Field* shown = bo.FindField("PlanOnce"); shown && !shown->IsNull()) {
                    once[unit] += shown->AsFloat();
                    ++onceRows[unit];
                }
            }
            const std::map<int, double> expected =
                byParent ? std::map<int, double>{{parent, planBefore(unitIds({parent, child}))}, {other, planBefore(unitIds({other}))}}
                         : std::map<int, double>{{parent, planBefore(unitIds({parent}))},
                                                 {child, planBefore(unitIds({child}))},
                                                 {other, planBefore(unitIds({other}))}};
            EXPECT_EQ(plan, expected);
            EXPECT_EQ(once, expected);
            for (const auto& [unit, rows] : onceRows) EXPECT_EQ(rows, 1) << unit;
        }
    });
}

// "Jednostki" = "Tylko ze zmianmi" chosen for the units' kind stays chosen but never applies to a
// kind that does not offer it: "Wszystkie " of the expenditure by classification lists the
// adopted positions of a unit without a change (JB02) too, as the database holds them.
TEST_F(BudzetORaportyWindow, AChoiceHiddenForTheKindNeverApplies)
{
    const int pb = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
    position(plan(seeded.unitAll, pb, 9), 1000, QStringLiteral("401"));
    position(plan(seeded.unitMarch05, pb, 9), 70, QStringLiteral("421"));
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1), 1, 2);
    const int change = plan(seeded.unitAll, kp, 0);
    position(change, 10, QStringLiteral("401"));
    organ(kp, 0, {change});
    startOn(kp);
    // The units whose expenditure the print lists: of the linked plans, and of the earlier adopted
    // ones (of the linked units only with "Tylko ze zmianmi").
    const auto units = [&](bool linkedUnitsOnly) {
        std::set<int> out;
        auto desk2 = desk();
        db::Statement st(*desk2, QStringLiteral(
            "SELECT DISTINCT bj.ID_JB FROM PB_BUDZET_J_POZ poz JOIN PB_BUDZET_J bj ON bj.IDSPRAW = poz.IDSPRAW"
            " JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY WHERE poz.PRZEPLYW = 'W' AND (bj.IDSPRAW = :C"
            " OR (bj.STATUS = 9 AND u.ROKB = '2011' AND u.DATA_U < :D AND (:ONLY = 0 OR bj.ID_JB IN"
            " (SELECT b2.ID_JB FROM PB_BUDZET_J b2 WHERE b2.IDSPRAW = :C))))"));
        st.bindAll({{QStringLiteral("C"), change}, {QStringLiteral("D"), QDate(2011, 3, 1)}, {QStringLiteral("ONLY"), linkedUnitsOnly ? 1 : 0}});
        st.execute();
        while (st.next()) out.insert(st.value(0).toInt());
        st.close();
        desk2->close();
        return out;
    };
    ASSERT_EQ(units(false).size(), 2u);
    onReportTab([&](TfrmBudzetO&, TfrmBudzetORaporty& t) {
        t.ShowReportFn = [](report::Report&, bool) {};
        const auto printedUnits = [&] {
            hands::Click(t.btnDruk);
            std::set<int> out;
            data::DataSet& bo = t.Druk().qryBO.ds;
            for (bo.First(); !bo.Eof(); bo.Next()) out.insert(bo.FieldByName("ID_JB").AsInteger());
            return out;
        };
        hands::Click(t.rgDrukButtons->button(rkWydatkiJedKlas));
        hands::ChooseTab(t.pgPar, TfrmBudzetORaporty::opJednostki);
        hands::TypeIntoList(t.cbJednostki, QStringLiteral("T"));
        ASSERT_EQ(t.cbJednostki->currentIndex(), 1);
        hands::ChooseTab(t.pgPar, TfrmBudzetORaporty::opNaglowek);
        hands::TypeIntoList(t.cbPokazPozycje, QStringLiteral("W"));
        ASSERT_EQ(t.cbPokazPozycje->currentIndex(), 1);
        EXPECT_EQ(printedUnits(), units(true)) << "offered, the choice applies";

        hands::Click(t.rgDrukButtons->button(rkWydatkiKlas));
        ASSERT_TRUE(t.cbJednostki->isHidden());
        EXPECT_EQ(t.cbJednostki->currentIndex(), 1) << "the choice is kept";
        EXPECT_EQ(printedUnits(), units(false)) << "hidden, it does not apply";
    });
}

// The executive layout prints each resolution's rows of a position on lines of their own: the plan
// before the base resolution stands on the first of them only, so the column adds up to the plan
// before of the positions as the database holds it.
TEST_F(BudzetORaportyWindow, TheExecutiveLayoutPrintsAPositionsPlanBeforeOnce)
{
    const int pb = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
    position(plan(seeded.unitAll, pb, 9), 1000, QStringLiteral("401"));
    const int base = resolution(QStringLiteral("KP"), 9, QDate(2011, 2, 1), 1, 2);
    position(plan(seeded.unitAll, base, 9), 200, QStringLiteral("401"));
    const int executive = resolution(QStringLiteral("KP"), 9, QDate(2011, 3, 1), 1, 3);
    position(plan(seeded.unitAll, executive, 9), 30, QStringLiteral("401"));
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 3);
    const int change = plan(seeded.unitAll, kp, 0);
    position(change, 5, QStringLiteral("401"));
    organ(kp, 0, {change});
    startOn(kp);
    // The plan before the base resolution, and the amounts of the resolutions the layout lists.
    const double before = committed(QStringLiteral(
        "SELECT SUM(poz.WARTOSC) FROM PB_BUDZET_J_POZ poz JOIN PB_BUDZET_J bj ON bj.IDSPRAW = poz.IDSPRAW"
        " JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY WHERE poz.PRZEPLYW = 'W' AND bj.STATUS = 9 AND u.ROKB = '2011'"
        " AND u.DATA_U < (SELECT DATA_U FROM PB_UCHWALY WHERE ID_UCHWALY = :B)"),
        {{QStringLiteral("B"), base}}).toDouble();
    const double amounts = committed(QStringLiteral(
        "SELECT SUM(poz.WARTOSC) FROM PB_BUDZET_J_POZ poz JOIN PB_BUDZET_J bj ON bj.IDSPRAW = poz.IDSPRAW"
        " WHERE poz.PRZEPLYW = 'W' AND bj.ID_UCHWALY IN (:B, :E, :K)"),
        {{QStringLiteral("B"), base}, {QStringLiteral("E"), executive}, {QStringLiteral("K"), kp}}).toDouble();
    ASSERT_EQ(before, 1000.0);
    onReportTab([&](TfrmBudzetO&, TfrmBudzetORaporty& t) {
        QString printed;
        t.ShowReportFn = [&](report::Report& r, bool) {
            const QString pdf = QCoreApplication::applicationDirPath() + QStringLiteral("/budzeto_raporty_wykonawczy.pdf");
            r.ExportPdf(pdf);
            printed = PdfText(pdf);
        };
        hands::Click(t.rgDrukButtons->button(rkWydatkiKlas));
        hands::ChooseTab(t.pgPar, TfrmBudzetORaporty::opNaglowek);
        hands::Click(t.cbUklWyk);
        ASSERT_EQ(t.gridFmt->rowCount(), 1);
        hands::Click(t.btnDruk);
        // The position's lines: "801 80101 4010" and then the plan before (on one line) and the amount.
        double planColumn = 0, amountColumn = 0;
        int lines = 0, withPlan = 0;
        for (const QString& l : printed.split(QLatin1Char('\n'))) {
            const QStringList cells = l.trimmed().split(QRegularExpression(QStringLiteral("\\s{2,}")));
            if (cells.size() < 4 || cells[0] != QLatin1String("801") || cells[2] != QLatin1String("4010")) continue;
            ++lines;
            const auto number = [](QString c) { return c.remove(QLatin1Char(' ')).toDouble(); };
            amountColumn += number(cells.last());
            if (cells.size() == 5) {
                ++withPlan;
                planColumn += number(cells[3]);
            }
        }
        EXPECT_EQ(lines, 3) << printed.toStdString();
        EXPECT_EQ(withPlan, 1) << printed.toStdString();
        EXPECT_EQ(planColumn, before) << printed.toStdString();
        EXPECT_EQ(amountColumn, amounts) << printed.toStdString();
    });
}

// Kind 6, "Parametry", "Wydatki": a paragraph group picked in the groups' list by its name leaves
// the group's code in sight, every column of the list whole on a 1280 x 800 screen.
TEST_F(BudzetORaportyWindow, APickedParagraphGroupKeepsItsCodeInSight)
{
    for (const char* code : {"WYN", "MEDIA"})
        seed().execute(QStringLiteral("INSERT INTO PB_S_GRUPY_PAR_X (ID_GRPAR, PRZEPLYW, KOD_GRPAR, NAZWA, DATA_OD, DATA_DO, PARENT, KOD_R,"
                                      " LEVEL_GRP, ROK_OD, ROK_DO, RODZAJ, PAR4G, PAR4GSET, WPF, KOD_0) VALUES (0, 'W', :K,"
                                      " 'Wynagrodzenia i składki od nich naliczane oraz pozostałe wydatki bieżące jednostek',"
                                      " DATE '2000-01-01', DATE '2080-12-31', 0, :K, 0, '2000', '2080', 0, 0, '0123456789', 'N', :K)"),
                       {{QStringLiteral("K"), QLatin1String(code)}});
    seedChangeAndStart();
    onReportTab([&](TfrmBudzetO& f, TfrmBudzetORaporty& t) {
        hands::Click(t.rgDrukButtons->button(rkJednostki));
        ASSERT_TRUE(t.pgPar->isTabVisible(TfrmBudzetORaporty::opParametry));
        hands::ChooseTab(t.pgPar, TfrmBudzetORaporty::opParametry);
        hands::ChooseTab(t.pgGrP, 1);
        ASSERT_EQ(t.pgGrP->tabText(1), QStringLiteral("Wydatki"));
        ui::DataGrid* grid = t.gridGrupyP;
        ASSERT_NE(grid, nullptr);
        QApplication::processEvents();
        ASSERT_GT(grid->model()->rowCount(), 0);
        EXPECT_LE(f.frameGeometry().width(), 1280);
        hands::ClickRow(grid, 0, 1);  // the group's name
        hands::DoubleClickRow(grid, 1, 1);  // picked
        QApplication::processEvents();
        EXPECT_EQ(grid->horizontalHeader()->sectionViewportPosition(0), 0);
        EXPECT_EQ(ColumnsNotWhole(grid), QStringList()) << grid->width();
    });
}

// The header texts' right click: "Zapisz tekst standardowy" is offered to the operator who writes
// the organ budget (P_BO read and write) and stores the shared row; one who only reads it gets
// "Wczytaj tekst standardowy" alone, and no row is stored. The rows read back by the test's SQL.
TEST_F(BudzetORaportyWindow, OnlyWhoWritesTheOrganBudgetIsOfferedToSaveAStandardText)
{
    const std::vector<ReaderOrWriter> cases = ReaderAndWriterOf(seed(), "P_BO");
    seedChangeAndStart();
    const QString all = QStringLiteral("SELECT COUNT(*) FROM PB_S_STD_T WHERE KOD_GRP = 'BO'");
    const int before = committed(all).toInt();
    for (const ReaderOrWriter& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        core::TRights as(dm->DB);
        as.OpenUserRights(c.op);
        hands::StdTextMenu menu;
        onReportTab(
            [&](TfrmBudzetO& f, TfrmBudzetORaporty& r) {
                f.show();
                hands::Activate(f);
                for (int tab = 0; tab < r.pgPar->count(); ++tab)
                    if (r.pgPar->tabText(tab) == QStringLiteral("Nagłówek")) hands::ChooseTab(r.pgPar, tab);
                menu = hands::SaveStdTextThroughMenu(r.memNag[0], r.memNag[0]->viewport(), c.typed, c.writes);
            },
            &as);
        EXPECT_EQ(menu.items.contains(QStringLiteral("Zapisz tekst standardowy")), c.writes) << menu.items.join('|').toStdString();
        EXPECT_TRUE(menu.items.contains(QStringLiteral("Wczytaj tekst standardowy")));
        EXPECT_EQ(menu.saved, c.writes);
        EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_S_STD_T WHERE KOD_GRP = 'BO' AND TRESC_STD CONTAINING :T"),
                            {{QStringLiteral("T"), c.typed}})
                      .toInt(),
                  c.writes ? 1 : 0);
    }
    EXPECT_EQ(committed(all).toInt(), before + 1);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}
