// The demo commune of `tarvo-db create --demo` as a newcomer meets it through scripts/run: the
// starting administrator signs in, every window the main window's commands open shows without a
// message, and the figures of the organ budget and of the verification hold together.

#include "app/DemoCommune.h"

#include "support/GridRows.h"
#include "support/ModalShown.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"
#include "support/WindowWalk.h"

#include "analysis/crosssection/frmStanD.h"
#include "analysis/filter/FilterPanelWidget.h"
#include "analysis/history/frmHistP.h"
#include "app/Openers.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/mainwindow/dmMain.h"
#include "core/signin/PassDlg.h"
#include "dictionaries/groups/frmGrupyZ.h"
#include "execution/demands/ZapotrzRules.h"
#include "execution/demands/dtmZapotrzPrzel.h"
#include "execution/demands/frmZapotrzebowania.h"
#include "execution/schedules1/frmHarmStat.h"
#include "exchange/codec/WPFPgFile.h"
#include "exchange/forecast/frmWPFEksport.h"
#include "multiyear/eufunds/frmUE.h"
#include "multiyear/eufunds/frmFundStrukt.h"
#include "multiyear/investments/frmProgWPI.h"
#include "multiyear/investments/frmWPI.h"
#include "organ_budget/resolutions/KontrolaB.h"
#include "organ_budget/plan/dtmBudzetO.h"
#include "organ_budget/plan/frmBudzetO.h"
#include "organ_budget/reports/BudzetODrukOptions.h"
#include "organ_budget/reports/frmBudzetORaporty.h"
#include "unit_budget/print/frmWnioskiDruk.h"
#include "platform/data/NumberFormat.h"
#include "unit_budget/plan/dtmBudzetJ.h"
#include "unit_budget/plan/frmBudzetJ.h"
#include "platform/db/Connection.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"
#include "support/PdfText.h"
#include "support/ReportFit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QLabel>
#include <QPushButton>
#include <QAbstractButton>
#include <QRadioButton>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>

using namespace tarvo;
using namespace tarvo::test;

// The main window's title ends with the name of the account signed in, as the README shows it
// for the demo's ADM: the name read from the account's own row.
TEST_F(DemoCommune, TheMainWindowsTitleEndsWithTheNameOfTheAccountSignedIn)
{
    start();
    const QString name = form->dtmMain->DB
                             .scalar(QStringLiteral("SELECT TRIM(IMIE) || ' ' || TRIM(NAZWISKO) FROM USER_ WHERE USERID = :U"),
                                     {{QStringLiteral("U"), signInLogin}})
                             .toString();
    ASSERT_FALSE(name.trimmed().isEmpty());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Ruriraderu budżetu ") + name);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Ruriraderu budżetu Tomasz Kalinowski"));
    QFile readme(sourceDir() + QStringLiteral("/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(readme.readAll()).simplified().contains(QLatin1Char('"') + form->windowTitle() + QLatin1Char('"')));
}

// Every window of the main window's commands and the dialogs windows open from inside them, in both
// years of the demo, on every page a user reaches without changing anything (tab pages, the panels
// behind a radio choice, a wizard's pages up to its summary), shows what it
// holds as a user must read it (WindowCheck): amounts in the money format, dates without a time,
// no cell, caption or list entry cut at the window's opening size, a caption over every column,
// navigators whose moves follow the rows of their lists.
TEST_F(DemoCommune, EveryWindowOfTheMainWindowOpensWithoutAMessage)
{
    start();
    ASSERT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    QString way;         // the way into the window being opened
    QStringList faults;  // what WindowCheck found, by window and page
    QSet<QString> pictured;
    // Looks at a window on every page, pictures it once and closes it as a user would close it.
    const auto lookAt = [&](QWidget* w, QStringList& shown) {
        const QString name = w->objectName().isEmpty()
                                 ? QString::fromLatin1(w->metaObject()->className()).section(QStringLiteral("::"), -1)
                                 : w->objectName();
        shown << name;
        if (!w->inherits("tarvo::ui::WaitWindow"))
            LookAtEveryPage(w, [&](const QString& page) {
                for (const QString& f : WindowFaults(w)) {
                    const QString line = QStringLiteral("%1 \"%2\"%3: %4").arg(way, w->windowTitle(), page, f);
                    if (!faults.contains(line)) faults << line;
                }
            }, [&](const QString& error) {
                if (IsQueryFailure(error)) faults << QStringLiteral("%1 \"%2\": %3").arg(way, w->windowTitle(), error);
            });
        if (!pictured.contains(name)) {
            pictured.insert(name);
            w->grab().save(buildDir() + QStringLiteral("/demo_") + name + QStringLiteral(".png"));
        }
    };
    const auto lookAndClose = [&](QWidget* w, QStringList& shown) {
        lookAt(w, shown);
        w->close();
    };
    // Whatever shows modally is looked at and closed; a window of its own after the command.
    QStringList shown;
    QTimer closer;
    closer.setInterval(20);
    bool looking = false;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || looking) return;
        looking = true;
        lookAndClose(w, shown);
        looking = false;
    });
    closer.start();

    // Runs one way into a window and checks that a window showed and no message did.
    const auto open = [&](const std::string& what, const std::function<bool()>& run) {
        SCOPED_TRACE(what);
        way = QString::fromStdString(what);
        dialogs.clear();
        shown.clear();
        const bool done = run();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != form.get() && w->isVisible() && !w->inherits("QMenu")) lookAndClose(w, shown);
        QApplication::processEvents();
        EXPECT_TRUE(done);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(shown.isEmpty()) << "no window showed";
    };
    // Clicks the first of `path`'s buttons in `outer` as a user clicks it and looks at the window
    // that then shows modally over it; along the rest of the path, at the windows that one opens
    // in turn (a print window's "Drukuj" and the preview it shows); each is closed after.
    std::function<void(QWidget*, QStringList)> pressThrough = [&](QWidget* outer, QStringList path) {
        const QString button = path.takeFirst();
        QAbstractButton* press = nullptr;
        for (QAbstractButton* b : outer->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->isEnabled() && window_check::plainText(b->text()) == button) press = b;
        if (!press) {
            ADD_FAILURE() << "no button " << button.toStdString() << " in " << outer->windowTitle().toStdString();
            return;
        }
        bool met = false;
        QTimer innerPoll;
        innerPoll.setInterval(20);
        QObject::connect(&innerPoll, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || w == outer || w->inherits("tarvo::ui::WaitWindow")) return;
            innerPoll.stop();
            met = true;
            lookAt(w, shown);
            if (!path.isEmpty()) pressThrough(w, path);
            w->close();
        });
        innerPoll.start();
        hands::Click(press);
        innerPoll.stop();
        EXPECT_TRUE(met) << "no window showed after " << button.toStdString() << " in " << outer->windowTitle().toStdString();
    };
    // Looks at the dialogs a window opens from inside it: `run` opens the window, the buttons of
    // `path` are clicked as a user clicks them (see pressThrough), then the window is closed.
    const auto through = [&](const std::string& what, const std::function<bool()>& run, const QStringList& path) {
        SCOPED_TRACE(what);
        way = QString::fromStdString(what);
        dialogs.clear();
        shown.clear();
        looking = true;  // the windows are this walk's, not the closer's
        bool reached = false;
        QTimer outerPoll;
        outerPoll.setInterval(20);
        QObject::connect(&outerPoll, &QTimer::timeout, [&] {
            QWidget* outer = QApplication::activeModalWidget();
            if (!outer || reached || outer->inherits("tarvo::ui::WaitWindow")) return;
            reached = true;
            outerPoll.stop();
            pressThrough(outer, path);
            outer->close();
        });
        outerPoll.start();
        const bool done = run();
        outerPoll.stop();
        looking = false;
        QApplication::processEvents();
        EXPECT_TRUE(done);
        EXPECT_TRUE(reached) << "no window showed";
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(shown.isEmpty()) << "no dialog showed over the window";
    };
    int opened = 0;
    // The year of the project first (the program starts on it), then the adopted year.
    const struct {
        const char* year;
        const char* budget;  // the resolution whose organ budget "Weryfikacja" checks
    } years[] = {{"2027", "projekt/2027"}, {"2026", "XXV/171/2026"}};
    for (const auto& [year, budget] : years) {
        form->ChooseYear(QLatin1String(year));
        ASSERT_EQ(form->dtmMain->CurrentYear(), QLatin1String(year));
        for (const core::TCommandDef& c : core::CommandTable()) {
            const QString opener = QLatin1String(c.opener);
            // The schedules are the dispatcher's own branch (by the generation in VerHarm); the
            // password change has a test of its own.
            const bool schedule = c.command() == QLatin1String("MMb_harm_jed") || c.command() == QLatin1String("MMb_harm_org");
            if (!schedule && (opener.isEmpty() || !registry.IsRegistered(opener) || opener == QLatin1String("ChangePasswordDlg"))) continue;
            open(std::string(year) + " " + c.command().toStdString() + " " + opener.toStdString(),
                 [&] { return form->ItemClick(c.command()) == core::TDispatcher::Result::Done; });
            ++opened;
        }
        // "Weryfikacja" of the resolution list's menu, on the year's budget resolution chosen in the
        // list ("Plan - projekt" made the temporary project current, which has no organ version).
        current(QLatin1String(year), QLatin1String(budget));
        open(std::string(year) + " Weryfikacja", [&] {
            registry.Open(QStringLiteral("ShowKontrolaB"), {0, 0});
            return true;
        });
        // The dialogs a window opens from inside it, over the demo's rows: the EU projects' print
        // ("Drukuj" of the EU projects window; its kind "Wydatki" shows the five source lists) and
        // the schedule statistics of the budget resolution's organ version (the organ schedule's
        // count and the adoption of a resolution show them).
        // The year's first unit plan version with positions, for the plan print a unit's plan opens.
        const QVariantList unitPlan = [&]() -> QVariantList {
            db::Statement q(form->dtmMain->DB,
                            QStringLiteral("SELECT FIRST 1 B.IDSPRAW, B.ID_JB FROM PB_BUDZET_J B WHERE B.ROK = :Y AND B.ID_UCHWALY >= 0"
                                           " AND EXISTS (SELECT 1 FROM PB_BUDZET_J_POZ P WHERE P.IDSPRAW = B.IDSPRAW) ORDER BY B.ID_JB, B.IDSPRAW"));
            q.bind(QStringLiteral("Y"), QLatin1String(year));
            q.execute();
            return q.next() ? QVariantList{q.value(0), q.value(1)} : QVariantList{};
        }();
        EXPECT_FALSE(unitPlan.isEmpty()) << year;
        const std::pair<const char*, QVariantList> inner[] = {
            {"ShowUEDruk", {}},
            {"ShowBudzetJdruk", unitPlan},
            {"ShowWPFBestia", {}},
            {"ShowLimity", {}},
            // The first schedule generation's windows, which the schedule commands open under VerHarm "0".
            {"ShowHarmO", {}},
            {"ShowHarmJ", {}},
            {"ShowHarmDruk", {}},
        };
        for (const auto& [opener, args] : inner)
            open(std::string(year) + " " + opener, [&, opener = opener, args = args] {
                registry.Open(QLatin1String(opener), args);
                return true;
            });
        // The print windows of the second-generation schedules, each through its window's "Drukuj"
        // (a unit's schedule prints once it has a version: the adopted year's have).
        for (const char* command : {"MMb_harm_jed", "MMb_harm_org"}) {
            if (QLatin1String(command) == QLatin1String("MMb_harm_jed") && QLatin1String(year) != QLatin1String("2026")) continue;
            through(std::string(year) + " " + command + " Drukuj",
                    [&] { return form->ItemClick(QLatin1String(command)) == core::TDispatcher::Result::Done; }, {QStringLiteral("Drukuj")});
        }
        // The print window of the unit's plan through its window's "Drukuj", and the preview its
        // own "Drukuj" shows (the demo holds no requests to print).
        through(std::string(year) + " MMb_jed Drukuj Drukuj",
                [&] { return form->ItemClick(QStringLiteral("MMb_jed")) == core::TDispatcher::Result::Done; },
                {QStringLiteral("Drukuj"), QStringLiteral("Drukuj")});
        // The expected execution of a unit, as its plan opens it: the year of the project has none
        // yet, and says so.
        if (QLatin1String(year) == QLatin1String("2026"))
            open(std::string(year) + " ShowPrzewidWykonForUnit", [&] {
                registry.Open(QStringLiteral("ShowPrzewidWykonForUnit"), {unitPlan.value(1), QStringLiteral("D"), QLatin1String(year)});
                return true;
            });
        const int organVersion = organ_budget::VersionToVerify(form->dtmMain->DB, form->dtmMain->qryUchwaly.FieldByName("ID_UCHWALY").AsInteger());
        EXPECT_GT(organVersion, 0) << year;
        open(std::string(year) + " Statystyki harmonogramów", [&] {
            execution::ShowHarmStat(form->dtmMain->DB, organVersion, nullptr, form.get());
            return true;
        });
    }
    closer.stop();
    EXPECT_GE(opened, 40);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DemoCommune, TheOrganPlanIsTheSumOfItsUnitPlansAndTheVerificationHasFigures)
{
    start();
    const struct {
        const char* rokb;
        const char* nr;
        int status;  // of the organ version
    } resolutions[] = {{"2026", "XXI/145/2025", 9}, {"2026", "XXV/171/2026", 9}, {"2027", "projekt/2027", 0}};
    for (const auto& res : resolutions) {
        SCOPED_TRACE(res.nr);
        current(QLatin1String(res.rokb), QLatin1String(res.nr));
        const int idUchwaly = form->dtmMain->qryUchwaly.FieldByName("ID_UCHWALY").AsInteger();
        const int version = organ_budget::VersionToVerify(form->dtmMain->DB, idUchwaly);
        ASSERT_GT(version, 0);
        EXPECT_EQ(int(scalar(QStringLiteral("SELECT STATUS FROM PB_BUDZET_O WHERE IDSPRAW = :V"), {{QStringLiteral("V"), version}})), res.status);

        ASSERT_TRUE(organ_budget::AcquireDtmBudzetO()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        organ_budget::TdtmBudzetO& m = *organ_budget::dtmBudzetO();
        m.qryBudzetO.Open();
        ASSERT_TRUE(m.qryBudzetO.Locate(QStringLiteral("IDSPRAW"), version));
        m.LoadPlanyJ();
        for (const char* flow : {"W", "D"}) {
            SCOPED_TRACE(flow);
            m.ScreenFlow = QLatin1String(flow);
            m.CalcPlanOrganu();
            double organ = 0;
            for (m.qryBOrgDzial.First(); !m.qryBOrgDzial.Eof(); m.qryBOrgDzial.Next())
                organ += m.qryBOrgDzial.FieldByName("WARTOSC").AsFloat();
            const double units = scalar(QStringLiteral("SELECT SUM(p.WARTOSC) FROM PB_BUDZET_O_J oj"
                                                       " JOIN PB_BUDZET_J_POZ p ON p.IDSPRAW = oj.ID_BUD_J"
                                                       " WHERE oj.IDSPRAW = :V AND p.PRZEPLYW = :F"),
                                        {{QStringLiteral("V"), version}, {QStringLiteral("F"), QLatin1String(flow)}});
            EXPECT_NE(units, 0.0);
            EXPECT_NEAR(organ, units, 0.005);
        }
        organ_budget::ReleaseDtmBudzetO();

        organ_budget::TKontrolaB k(form->dtmMain->DB, version, idUchwaly);
        ASSERT_TRUE(k.OpenResolution());
        const organ_budget::TKontrolaVerdict v = k.Verify();
        EXPECT_TRUE(v.notRun.isEmpty()) << v.notRun.toStdString();
        EXPECT_GT(v.pWb.toDouble(), 0.0);
        EXPECT_GT(v.pDb.toDouble(), 0.0);
    }
    // Every unit has a plan last year under the budget resolution and a final one this year.
    EXPECT_EQ(int(scalar(QStringLiteral("SELECT COUNT(DISTINCT ID_JB) FROM PB_BUDZET_J WHERE ROK = '2026' AND STATUS = 9"), {})), 6);
    EXPECT_EQ(int(scalar(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J WHERE ROK = '2027' AND STATUS = 0"), {})), 6);
    EXPECT_EQ(int(scalar(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J WHERE ROK = '2027' AND STATUS = 1"), {})), 1);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// "Historia zmian" on the change of 2026: the budget resolution and the change, each with its
// expenditure, adding up to the plans adopted before the change and those of its organ version.
TEST_F(DemoCommune, TheChangeHistoryOfTheYearAddsUpToThePlanInForce)
{
    start();
    current(QStringLiteral("2026"), QStringLiteral("XXV/171/2026"));
    const double expected = scalar(QStringLiteral(
        "SELECT SUM(p.WARTOSC) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J bj ON bj.IDSPRAW = p.IDSPRAW"
        " JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY WHERE p.PRZEPLYW = 'W' AND ("
        " (u.NR_U = 'XXI/145/2025' AND bj.STATUS = 9)"
        " OR bj.IDSPRAW IN (SELECT oj.ID_BUD_J FROM PB_BUDZET_O_J oj JOIN PB_BUDZET_O o ON o.IDSPRAW = oj.IDSPRAW"
        " JOIN PB_UCHWALY c ON c.ID_UCHWALY = o.ID_UCHWALY WHERE c.NR_U = 'XXV/171/2026'))"), {});
    ASSERT_GT(expected, 0.0);
    bool shown = false;
    WhenModalReady<analysis::TfrmHistP>([&](analysis::TfrmHistP& f) {
        shown = true;
        f.Panel->rbFlow[1]->click();  // "Wydatki"
        for (analysis::THistLevel l : {analysis::hlGrPar, analysis::hlParagraf, analysis::hlDzial, analysis::hlRozdzial,
                                       analysis::hlZadanie, analysis::hlJB})
            f.levels[size_t(l)]->click();
        f.Panel->Button4->click();
        data::DataSet& h = f.Module().qryHistP;
        ASSERT_EQ(h.RecordCount(), 2);
        double total = 0;
        QStringList kinds;
        for (h.First(); !h.Eof(); h.Next()) {
            total += h.FieldByName("WARTOSC").AsFloat();
            kinds << h.FieldByName("TypU").AsString();
        }
        EXPECT_EQ(kinds, (QStringList{QStringLiteral("Plan - uchwała budżetowa"), QStringLiteral("Korekta - uchwała")}));
        EXPECT_NEAR(total, expected, 0.005);
        EXPECT_NEAR(f.Module().SumaKwota, expected, 0.005);
        f.btnZamknij->click();
    });
    form->ItemClick(QStringLiteral("MMb_HistP"));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// "Budżet jednostki" under the change of 2026: each expenditure position of the office's version
// of the change shows its plan after the change as the plan adopted before it plus the change
// (75023/430: 240 000 less 20 000), and the totals add both up.
TEST_F(DemoCommune, TheUnitPlanOfTheChangeIsThePlanAdoptedBeforeItPlusTheChange)
{
    start();
    current(QStringLiteral("2026"), QStringLiteral("XXV/171/2026"));
    // Each position of the change with the plan of the budget resolution under the same key.
    struct Position {
        QString rozdzial, par;
        double change = 0, before = 0;
    };
    std::vector<Position> positions;
    {
        db::Statement st(form->dtmMain->DB, QStringLiteral(
            "SELECT TRIM(p.ROZDZIAL), TRIM(p.PAR), p.WARTOSC,"
            " (SELECT COALESCE(SUM(a.WARTOSC), 0) FROM PB_BUDZET_J_POZ a JOIN PB_BUDZET_J ab ON ab.IDSPRAW = a.IDSPRAW"
            "  JOIN PB_UCHWALY au ON au.ID_UCHWALY = ab.ID_UCHWALY WHERE au.NR_U = 'XXI/145/2025' AND ab.STATUS = 9"
            "  AND ab.ID_JB = bj.ID_JB AND a.PRZEPLYW = p.PRZEPLYW AND a.DZIAL = p.DZIAL AND a.ROZDZIAL = p.ROZDZIAL"
            "  AND a.PAR = p.PAR AND a.PAR4 = p.PAR4 AND a.ID_ZADANIA = p.ID_ZADANIA)"
            " FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J bj ON bj.IDSPRAW = p.IDSPRAW JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY"
            " JOIN PB_S_JB j ON j.ID_JB = bj.ID_JB WHERE u.NR_U = 'XXV/171/2026' AND j.KOD_JB = 'UG' AND p.PRZEPLYW = 'W'"
            " ORDER BY p.IDD"));
        st.execute();
        while (st.next())
            positions.push_back({st.value(0).toString(), st.value(1).toString(), st.value(2).toDouble(), st.value(3).toDouble()});
    }
    ASSERT_EQ(positions.size(), 2u);
    const auto amount = [](double v) { return data::formatNumber(v, data::kMoneyFormat); };
    bool shown = false;
    const auto check = [&](unit_budget::TfrmBudzetJ& f) {
        hands::Activate(f);
        const auto cell = [](ui::DataGrid* grid, int row, const char* field) {
            data::TableModel& m = *grid->tableModel();
            return m.data(m.index(row, m.columnOfField(QLatin1String(field)))).toString();
        };
        const int ug = hands::RowHolding(f.dbgrJB, {{"KOD_JB", QStringLiteral("UG")}});
        ASSERT_GE(ug, 0);
        hands::ClickRow(f.dbgrJB, ug, f.dbgrJB->tableModel()->columnOfField(QStringLiteral("KOD_JB")));
        ASSERT_EQ(f.dbgrBudzetJ->tableModel()->rowCount(), 1);
        hands::ClickRow(f.dbgrBudzetJ, 0);
        hands::ChooseTab(f.pgBudzetJ, f.tabBJPoz);
        ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.tabBJPoz);
        ASSERT_EQ(f.Editor().CurrentFlow, QStringLiteral("W"));
        ui::DataGrid* grid = f.dbgrBJPoz;
        double before = 0, after = 0;
        for (const Position& p : positions) {
            SCOPED_TRACE(p.rozdzial.toStdString() + "/" + p.par.toStdString());
            const int row = hands::RowHolding(grid, {{"ROZDZIAL", p.rozdzial}, {"PAR", p.par}});
            ASSERT_GE(row, 0);
            EXPECT_EQ(cell(grid, row, "PlanPoZm"), amount(p.before));
            EXPECT_EQ(cell(grid, row, "PlanNowy"), amount(p.before + p.change));
            before += p.before;
            after += p.before + p.change;
        }
        const int office = hands::RowHolding(grid, {{"ROZDZIAL", QStringLiteral("75023")}, {"PAR", QStringLiteral("430")}});
        ASSERT_GE(office, 0);
        EXPECT_EQ(cell(grid, office, "PlanNowy"), QStringLiteral("220 000,00"));
        // The totals in the footer under the grid.
        EXPECT_EQ(grid->footerLabel(QStringLiteral("PlanPoZm"))->text(), amount(before));
        EXPECT_EQ(grid->footerLabel(QStringLiteral("PlanNowy"))->text(), amount(after));
        hands::Screenshot(f, "demo_frmBudzetJ_Korekta.png");
    };
    WhenModalReady<unit_budget::TfrmBudzetJ>([&](unit_budget::TfrmBudzetJ& f) {
        shown = true;
        check(f);
        hands::Click(f.btnClose);
        if (f.isVisible()) f.close();
    });
    form->ItemClick(QStringLiteral("MMb_jed"));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// The forecast's undertakings of the project year in "Przedsięwzięcia": the road, the school's
// thermal upgrade and the transport contract, with their limits as the project leaves them.
TEST_F(DemoCommune, TheUndertakingsOfTheForecastAreListedWithTheirLimits)
{
    start();
    ASSERT_EQ(form->dtmMain->CurrentYear(), QStringLiteral("2027"));
    bool shown = false;
    WhenModalShown<multiyear::TfrmWPI>([&](multiyear::TfrmWPI& f) {
        shown = true;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("WPF"));
        QAbstractItemModel* list = f.gridListaWPF->model();
        QStringList codes;
        for (int r = 0; r < list->rowCount(); ++r) codes << list->index(r, 1).data().toString().trimmed();
        EXPECT_EQ(codes.size(), 3) << codes.join(QLatin1Char(' ')).toStdString();
        const struct {
            const char* kod;
            const char* plan;  // the limits from the budget year as the project leaves them
            const char* naklady;
        } cases[] = {{"DOWOZ-UM", "450 000,00", "0,00"}, {"DR-ZLD", "2 996 000,00", "240 000,00"}, {"TERMO-SP1", "870 000,00", "0,00"}};
        for (const auto& c : cases) {
            const int r = codes.indexOf(QLatin1String(c.kod));
            ASSERT_GE(r, 0) << c.kod;
            hands::ClickRow(f.gridListaWPF, r);
            EXPECT_EQ(f.edKodZ->text(), QLatin1String(c.kod));
            EXPECT_EQ(f.edPlanSum->text(), QLatin1String(c.plan)) << c.kod;
            EXPECT_EQ(f.edNakSum->text(), QLatin1String(c.naklady)) << c.kod;
        }
        hands::Screenshot(f, "demo_frmWPI_lista.png");
        hands::Click(f.btnZamknij);
    });
    form->ItemClick(QStringLiteral("MMb_WPI"));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// What a newcomer finds of the multi-year windows' dictionaries: the road programme dated over its
// years in "Programy WPF" and its undertaking under "Z programem WPF", and the voivodeships that
// "Fundusze strukturalne" marks its regional programmes with.
TEST_F(DemoCommune, TheProgrammeAndTheVoivodeshipsOfTheMultiYearWindowsAreThere)
{
    start();
    for (const char* year : {"2026", "2027"}) {
        SCOPED_TRACE(year);
        form->ChooseYear(QLatin1String(year));
        bool shown = false;
        WhenModalShown<multiyear::TfrmProgWPI>([&](multiyear::TfrmProgWPI& f) {
            shown = true;
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Programy WPF"));
            ASSERT_EQ(f.GridProgWPI->model()->rowCount(), 1);
            EXPECT_EQ(f.GridProgWPI->model()->index(0, 0).data().toString().trimmed(), QStringLiteral("WPI-DR"));
            EXPECT_EQ(f.edDataOd->date(), QDate(2025, 1, 1));
            EXPECT_EQ(f.edDataDo->date(), QDate(2028, 12, 31));
            hands::Screenshot(f, "demo_frmProgWPI.png");
            hands::Click(f.btnZamknij);
        });
        form->ItemClick(QStringLiteral("MMb_WPIprg"));
        EXPECT_TRUE(shown);
    }
    bool listed = false;
    WhenModalShown<multiyear::TfrmWPI>([&](multiyear::TfrmWPI& f) {
        hands::Activate(f);
        hands::Click(f.rbtnFZProg);
        hands::Click(f.btnFiltruj);
        QAbstractItemModel* list = f.gridListaWPF->model();
        ASSERT_EQ(list->rowCount(), 1);
        listed = list->index(0, 1).data().toString().trimmed() == QStringLiteral("DR-ZLD");
        EXPECT_EQ(f.edNakSum->text(), QStringLiteral("240 000,00"));
        hands::Click(f.btnZamknij);
    });
    form->ItemClick(QStringLiteral("MMb_WPI"));
    EXPECT_TRUE(listed);
    QStringList voivodeships;
    WhenModalShown<multiyear::TfrmFundStrukt>([&](multiyear::TfrmFundStrukt& f) {
        QAbstractItemModel* woj = f.GridKlasUEWoj->model();
        for (int r = 0; r < woj->rowCount(); ++r) voivodeships << woj->index(r, 1).data().toString();
        hands::Screenshot(f, "demo_frmFundStrukt.png");
        hands::Click(f.btnZamknij);
    });
    form->ItemClick(QStringLiteral("MMb_KlasUE"));
    EXPECT_EQ(voivodeships.size(), 16) << voivodeships.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(voivodeships.contains(QStringLiteral("mazowieckie")));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// "Wyślij prognozę WPF" on the project year: the forecast resolution lists the year's forecast, and
// the file made of it carries its typed items and their values.
TEST_F(DemoCommune, TheForecastExportListsTheProjectYearsForecastWithItsItems)
{
    start();
    ASSERT_EQ(form->dtmMain->CurrentYear(), QStringLiteral("2027"));
    bool shown = false;
    WhenModalShown<exchange::TfrmWPFEksport>([&](exchange::TfrmWPFEksport& f) {
        shown = true;
        hands::Click(f.wiz.next);
        ASSERT_EQ(f.grdUchwaly->rowCount(), 1);
        EXPECT_EQ(f.grdUchwaly->item(0, 0)->text(), QStringLiteral("projekt WPF/2027"));
        hands::Click(f.wiz.next);
        ASSERT_EQ(f.grdWnioski->rowCount(), 1);
        QStringList row;
        for (int c = 0; c < f.grdWnioski->columnCount(); ++c) row << f.grdWnioski->item(0, c)->text();
        EXPECT_EQ(row, (QStringList{QStringLiteral("1/2027"), QStringLiteral("2027"), QStringLiteral("2027"), QStringLiteral("2036"),
                                    QStringLiteral("roboczy"), QStringLiteral("1")}));
        hands::Screenshot(f, "demo_frmWPFEksport.png");
        hands::Click(f.wiz.next);
        EXPECT_EQ(f.memPodsumowanie->toPlainText(), QStringLiteral("Do eksportu wybrano:WPF\nRok Budżetowy:2027\nStatus:roboczy\n "));
        // The items the forecast window stores (the typed ones and the starting values) with every
        // value: 18 items, 173 values.
        const exchange::TExchangeTable& items = f.Controller().FileTable(exchange::kWPFPgItems);
        QStringList codes;
        for (int r = 0; r < items.RowCount(); ++r) codes << items.Value(r, u"ID_S_POZ").toString().trimmed();
        codes.sort();
        EXPECT_EQ(codes.join(QLatin1Char(' ')), QStringLiteral("A100 A110 A120 A130 B100 B110 B120 B150 D100 D110 G110 G120 J100 J110 K100 M100 S100 V100"));
        EXPECT_EQ(f.Controller().FileTable(exchange::kWPFPgValues).RowCount(), 173);
        f.reject();
    });
    form->ItemClick(QStringLiteral("MMb_ProgWPF_eksport"));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// "Projekty UE" on the project year: the school's thermal upgrade in the register with its task, and
// a limit of the year typed on "Plan limitów" and stored by Enter under the year's resolution.
TEST_F(DemoCommune, TheEuProjectListsItsTaskAndTakesALimitByEnter)
{
    start();
    ASSERT_EQ(form->dtmMain->CurrentYear(), QStringLiteral("2027"));
    bool shown = false;
    WhenModalShown<multiyear::TfrmUE>([&](multiyear::TfrmUE& f) {
        shown = true;
        QAbstractItemModel* projects = f.gridProjekty->model();
        ASSERT_EQ(projects->rowCount(), 1);
        EXPECT_EQ(f.Ed_KodGrp->text(), QStringLiteral("POIS.10.03-SP1"));
        QAbstractItemModel* tasks = f.gridZadania->model();
        ASSERT_EQ(tasks->rowCount(), 1);
        QStringList row;
        for (int c = 0; c < tasks->columnCount(); ++c) row << tasks->index(0, c).data().toString().trimmed();
        EXPECT_TRUE(row.contains(QStringLiteral("TERMO-SP1"))) << row.join(QLatin1Char('|')).toStdString();
        hands::Screenshot(f, "demo_frmUE.png");

        hands::ChooseTab(f.PageControl, f.tsPlan);
        hands::TypeInto(f.KwotaCalcEdit, QStringLiteral("120000"));
        hands::Press(f, Qt::Key_Return);
        EXPECT_TRUE(f.isVisible());
        // A row per year and source from the budget year on that the project or a resolution
        // entered before it (the forecast's adopted one among them) gives the task a limit.
        EXPECT_EQ(f.gridN0->model()->rowCount(),
                  int(scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT k.ROK, k.ID_ZF FROM PB_ZADANIA_K k"
                                            " JOIN PB_UCHWALY_N u ON u.ID_UCHWALY = k.ID_UCHWALY"
                                            " JOIN PB_ZADANIA z ON z.ID_ZADANIA = k.ID_ZADANIA AND z.ID_UE IS NOT NULL"
                                            " WHERE k.IDD = 0 AND k.RODZAJ IN ('P', 'Z') AND k.ROK >= '2027' AND (u.NR_U = 'projekt/2027'"
                                            " OR u.DATAROZP < (SELECT DATAROZP FROM PB_UCHWALY_N WHERE NR_U = 'projekt/2027')))"),
                             {})));
        hands::Screenshot(f, "demo_frmUE_limity.png");
        hands::Click(f.btnZamknij);
    });
    form->ItemClick(QStringLiteral("MMb_ZadUE"));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(k.KWOTA) FROM PB_ZADANIA_K k"
                                    " JOIN PB_UCHWALY_N u ON u.ID_UCHWALY = k.ID_UCHWALY WHERE u.NR_U = 'projekt/2027' AND k.ROK = '2027'"
                                    " AND EXISTS (SELECT 1 FROM PB_ZADANIA z WHERE z.ID_ZADANIA = k.ID_ZADANIA AND z.ID_UE IS NOT NULL)"),
                     {}),
              120000.0);
}

// The cross-section from the main window after signing in: the open change with its totals and
// its print saved as PDF from the preview ("Prezentacja przekrojowa budżetu", "Razem:"), then the
// year's budget resolution with the plan of the year before and, when the demo has a final
// expected-execution document of that year, its column.
// The analysis of the demo as its user walks it: the change history of a paragraph copied to the
// clipboard and printed, then the cross-section of the open change and of the budget printed, each
// print through the preview's PDF button.
TEST_F(DemoCommune, TheChangeHistoryAndTheCrossSectionCopyAndPrintThroughThePreview)
{
    start();
    QTemporaryDir out;
    int saved = 0;
    const auto askBefore = report::ReportPreview::askPdfPath;
    report::ReportPreview::askPdfPath = [&](QWidget*, const QString&) { return out.filePath(QStringLiteral("druk%1.pdf").arg(++saved)); };
    struct Restore {
        std::function<QString(QWidget*, const QString&)> ask;
        ~Restore() { report::ReportPreview::askPdfPath = ask; }
    } restore{askBefore};
    // "Drukuj", the preview's PDF button, the preview closed: the printed text.
    auto print = [&](QPushButton* drukuj) {
        bool previewed = false;
        WhenModalReady<report::ReportPreview>([&](report::ReportPreview& p) {
            previewed = true;
            p.pdfButton()->click();
            p.reject();
        });
        drukuj->click();
        EXPECT_TRUE(previewed);
        return PdfText(out.filePath(QStringLiteral("druk%1.pdf").arg(saved)));
    };

    // "Historia zmian" of the first expenditure paragraph the open change touches: each
    // resolution's figure, copied and printed with the total the window shows.
    current(QStringLiteral("2026"), QStringLiteral("XXV/171/2026"));
    const QString par = form->dtmMain->DB
                            .scalar(QStringLiteral("SELECT FIRST 1 p.PAR FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J bj ON bj.IDSPRAW = p.IDSPRAW"
                                                   " JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY"
                                                   " WHERE u.NR_U = 'XXV/171/2026' AND p.PRZEPLYW = 'W' ORDER BY p.PAR"))
                            .toString()
                            .trimmed();
    ASSERT_FALSE(par.isEmpty());
    bool shown = false;
    WhenModalReady<analysis::TfrmHistP>([&](analysis::TfrmHistP& f) {
        shown = true;
        hands::Activate(f);
        f.Panel->rbFlow[1]->click();  // "Wydatki"
        hands::Click(f.Panel->JvScrollMaxBand1->captionButton());
        hands::ChooseTab(f.Panel->PageControl2, 0);  // "Paragraf"
        hands::TypeIntoList(f.Panel->choosers[analysis::clPar], par);
        hands::Press(f, Qt::Key_Return);
        ASSERT_EQ(f.Panel->grids[analysis::clPar]->rowCount(), 1);
        for (analysis::THistLevel l : {analysis::hlGrPar, analysis::hlDzial, analysis::hlRozdzial, analysis::hlZadanie, analysis::hlJB})
            f.levels[size_t(l)]->click();
        f.Panel->Button4->click();
        data::DataSet& h = f.Module().qryHistP;
        ASSERT_GT(h.RecordCount(), 1);
        QString expected;
        for (h.First(); !h.Eof(); h.Next())
            expected += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t\r\n")
                            .arg(h.FieldByName("PAR").AsString().trimmed(), h.FieldByName("PAR4").AsString().trimmed(),
                                 h.FieldByName("NR_U").AsString(), h.FieldByName("DATA_U").AsDate().toString(QStringLiteral("dd.MM.yyyy")),
                                 h.FieldByName("TypU").AsString(), QString::number(h.FieldByName("WARTOSC").AsFloat(), 'f', 2)
                                                                       .remove(QRegularExpression(QStringLiteral("\\.?0+$"))));
        QGuiApplication::clipboard()->clear();
        f.sbtnCopy->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
                  (QStringLiteral("Paragraf\t4-ta cyfra\tNr uchwały\tData uchwały\tTyp uchwały\tKwota\t\r\n") + expected).toStdString());
        const QString text = print(f.sbtnDrukuj);
        for (const char* part : {"Historia zmian", "Wydatki", "XXV/171/2026", "Razem:"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(f.lblSPlan->text())) << f.lblSPlan->text().toStdString() << "\n" << text.toStdString();
        hands::Screenshot(f, "demo_frmHistP.png");
        f.btnZamknij->click();
    });
    form->ItemClick(QStringLiteral("MMb_HistP"));
    EXPECT_TRUE(shown);
    auto open = [&](const std::function<void(analysis::TfrmStanD&)>& act) {
        bool shown = false;
        WhenModalReady<analysis::TfrmStanD>([&](analysis::TfrmStanD& f) {
            shown = true;
            act(f);
            f.btnZamknij->click();
        });
        form->ItemClick(QStringLiteral("MMb_StanD"));
        EXPECT_TRUE(shown);
    };

    current(QStringLiteral("2026"), QStringLiteral("XXV/171/2026"));
    open([&](analysis::TfrmStanD& f) {
        f.Panel->rbFlow[1]->click();  // "Wydatki"
        f.Panel->Button4->click();
        ASSERT_GT(f.Module().qryKP.RecordCount(), 0);
        EXPECT_NE(f.lblSPlan->text(), QStringLiteral("0"));
        const QString text = print(f.sbtnDrukuj);
        for (const char* part : {"Prezentacja przekrojowa budżetu", "Uchwała XXV/171/2026", "Razem:", "Dział "})
            EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
        // The total of the print is the window's.
        EXPECT_TRUE(text.contains(f.lblSPlan->text())) << f.lblSPlan->text().toStdString() << "\n" << text.toStdString();
    });

    current(QStringLiteral("2026"), QStringLiteral("XXI/145/2025"));
    open([&](analysis::TfrmStanD& f) {
        ASSERT_TRUE(f.Module().BudgetMode());
        f.Panel->rbFlow[1]->click();
        f.cbxPlan_1->setChecked(true);
        const bool document = f.Module().qryPWYK.Active() && !f.Module().qryPWYK.IsEmpty();
        if (document) f.cbxPrzWyk->setChecked(true);
        f.Panel->Button4->click();
        ASSERT_GT(f.Module().qryPB.RecordCount(), 0);
        const QString text = print(f.sbtnDrukuj);
        for (const char* part : {"Prezentacja przekrojowa budżetu", "Plan na rok", "2025", "Razem:"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Przewidywane")), document) << text.toStdString();
    });
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// "Grupy zadań" opens as it always does, on the income groups of the budget year, and the demo
// gives it something to show there: the own group of the property income with its tasks.
TEST_F(DemoCommune, TheTaskGroupsOpenOnTheIncomeGroupsOfTheYearWithTheirTasks)
{
    start();
    bool shown = false;
    WhenModalShown<dictionaries::TfrmGrupyZ>([&](dictionaries::TfrmGrupyZ& f) {
        shown = true;
        EXPECT_EQ(f.rgPrzeplyw->checkedId(), 0);  // "Dochody"
        EXPECT_EQ(f.rgPokaz->checkedId(), 1);     // "tylko dla roku budżetowego"
        QAbstractItemModel* groups = f.gridGrupy->model();
        ASSERT_EQ(groups->rowCount(), 1);
        EXPECT_EQ(groups->index(0, 0).data().toString().trimmed(), QStringLiteral("MIEN"));
        hands::ChooseTab(f.PageControl, 1);  // "Zadania"
        EXPECT_EQ(f.gridCzlonkowie->model()->rowCount(), 2);
        hands::Screenshot(f, "demo_frmGrupyZ.png");
        hands::Click(f.btnZamknij);
    });
    form->ItemClick(QStringLiteral("MMb_grz"));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// The demands of the demo are held against the adopted schedules of the first generation: the
// welfare centre's May demand meets the month's schedule of both chapters and is saved without
// a question; a day that takes a chapter past its month's schedule asks first.
TEST_F(DemoCommune, TheDemandsMeetTheirSchedulesAndAskOnlyBeyondThem)
{
    start();
    current(QStringLiteral("2026"), QStringLiteral("XXV/171/2026"));
    const int gops = int(scalar(QStringLiteral("SELECT ID_JB FROM PB_S_JB WHERE KOD_JB = 'GOPS'"), {}));
    bool shown = false;
    WhenModalShown<execution::TfrmZapotrzebowania>([&](execution::TfrmZapotrzebowania& f) {
        shown = true;
        hands::Activate(f);
        hands::StepListTo(f.TopBar->Lookup_JB, gops);
        ASSERT_EQ(f.Module().Unit(), gops);
        // May's demand, with the month's schedule of the unit beside it.
        ASSERT_EQ(f.Module().CurrentDemandStatus(), 1);
        EXPECT_NE(f.lblHarm->text(), QString());
        EXPECT_NE(f.lblHarm->text(), QStringLiteral("0,00"));
        hands::ChooseTab(f.Pages, 1);  // "Pozycje zapotrzebowania"
        const data::DataSet& lines = f.Module().memZapotrzPoz;
        for (int r = 0; r < lines.RecordCount(); ++r) {
            const double harm = lines.ValueAt(r, lines.FieldByName("c_HARM").Index()).value<Decimal>().toDouble();
            const double wanted = lines.ValueAt(r, lines.FieldByName("WARTOSC").Index()).value<Decimal>().toDouble();
            if (wanted > 0) EXPECT_GE(harm, wanted) << r;
        }
        dialogs.clear();
        hands::Click(f.BitBtnEdit);
        hands::Click(f.BitBtnSave);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(f.Module().DemandEditMode());
        // A day of 200 000 more on the chapter of 85219 goes past its schedule of May.
        hands::Click(f.BitBtnEdit);
        f.edDzien->setFocus();
        f.edDzien->setDate(QDate(2026, 5, 12));
        hands::TypeInto(f.edKwota, QStringLiteral("200000"));
        hands::Click(f.btnSetDay);
        dialogs.answer(ui::Button::No);
        hands::Click(f.BitBtnSave);
        ASSERT_FALSE(dialogs.texts().isEmpty());
        EXPECT_EQ(dialogs.texts().first(), execution::kAskDemandChapterSchedule);
        EXPECT_TRUE(f.Module().DemandEditMode());
        hands::Click(f.BitBtnCancel);
        hands::Click(f.BitBtnClose);
    });
    form->ItemClick(QStringLiteral("MMb_zapotrz"));
    EXPECT_TRUE(shown);
}

// The prints of the demo as a reader checks them, each through its window's "Drukuj" and the
// preview: no text sticks out of its box or stands over another, the preview's pages show the
// lines the PDF saved through its button shows, where it shows them, and what the faults of the
// walk were is printed right: the cross-section of the project's income with the long name of
// section 756, the change's cross-section with its long task name, the budget's cross-section
// naming positions without a task, the change history in its default settings with each
// paragraph under its paragraph group, the welfare centre's request under its whole title and
// the organ's expenditure by paragraph groups with the plan's state under whole headings.
TEST_F(DemoCommune, ThePrintsShowEveryTextWholeAndThePreviewIsThePdf)
{
    start();
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("druk.pdf"));
    const auto askBefore = report::ReportPreview::askPdfPath;
    report::ReportPreview::askPdfPath = [&](QWidget*, const QString&) { return pdf; };
    struct Restore {
        std::function<QString(QWidget*, const QString&)> ask;
        ~Restore() { report::ReportPreview::askPdfPath = ask; }
    } restore{askBefore};
    // "Drukuj", then the preview as shown: the checks of every print, then `look` at its pages.
    const auto print = [&](QAbstractButton* drukuj, const std::function<void(const report::PreparedReport&)>& look) {
        bool previewed = false;
        WhenModalReady<report::ReportPreview>([&](report::ReportPreview& p) {
            previewed = true;
            hands::Click(p.pdfButton());
            const report::Report& r = p.report();
            const QStringList cut = CutReportTexts(r.Prepared());
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
            const QStringList over = OverlappingReportTexts(r.Prepared());
            EXPECT_TRUE(over.isEmpty()) << over.join(QLatin1Char('\n')).toStdString();
            const auto words = PdfWords(pdf);
            EXPECT_EQ(int(words.size()), r.PageCount());
            QStringList differ;
            for (int page = 0; page < std::min(r.PageCount(), int(words.size())); ++page)
                differ << DrawnTextsMissingFromPdf(DrawnReportTexts(r, page, 96 * p.zoom()), words[size_t(page)], page);
            EXPECT_TRUE(differ.isEmpty()) << differ.join(QLatin1Char('\n')).toStdString();
            look(r.Prepared());
            p.reject();
        });
        hands::Click(drukuj);
        EXPECT_TRUE(previewed);
    };
    // Every text of the pages in their order.
    const auto texts = [](const report::PreparedReport& r) {
        QStringList all;
        for (int page = 0; page < int(r.pages.size()); ++page)
            for (const QStringList& line : r.pageLines(page)) all << line;
        return all;
    };
    const auto stanD = [&](const std::function<void(analysis::TfrmStanD&)>& act) {
        bool shown = false;
        WhenModalReady<analysis::TfrmStanD>([&](analysis::TfrmStanD& f) {
            shown = true;
            hands::Activate(f);
            act(f);
            hands::Click(f.btnZamknij);
        });
        form->ItemClick(QStringLiteral("MMb_StanD"));
        EXPECT_TRUE(shown);
    };
    const auto text = [&](const QString& sql) { return form->dtmMain->DB.scalar(sql).toString().trimmed(); };

    {
        SCOPED_TRACE("the project's income by section: the name of 756 on as many lines as it takes");
        current(QStringLiteral("2027"), QStringLiteral("projekt/2027"));
        const QString name = text(QStringLiteral("SELECT NAZWA FROM S_DZIAL WHERE DZIAL = '756'"));
        ASSERT_TRUE(name.endsWith(QStringLiteral("oraz wydatki związane z ich poborem"))) << name.toStdString();
        stanD([&](analysis::TfrmStanD& f) {
            hands::Click(f.Panel->rbFlow[0]);  // "Dochody"
            hands::Click(f.Panel->Button4);    // "Filtruj"
            print(f.sbtnDrukuj, [&](const report::PreparedReport& r) {
                EXPECT_TRUE(texts(r).filter(name).size() > 0) << texts(r).join(QLatin1Char('\n')).toStdString();
            });
        });
    }
    {
        SCOPED_TRACE("the change's expenditure: the road's task name above its unit");
        current(QStringLiteral("2026"), QStringLiteral("XXV/171/2026"));
        const QString task = text(QStringLiteral("SELECT FIRST 1 NAZWA FROM PB_ZADANIA WHERE NAZWA LIKE '%Dąbrówka%'"));
        ASSERT_FALSE(task.isEmpty());
        stanD([&](analysis::TfrmStanD& f) {
            hands::Click(f.Panel->rbFlow[1]);  // "Wydatki"
            hands::Click(f.Panel->Button4);
            print(f.sbtnDrukuj, [&](const report::PreparedReport& r) { EXPECT_FALSE(texts(r).filter(task).isEmpty()); });
        });
    }
    {
        SCOPED_TRACE("the budget's income: positions without a task are named so, not by an empty heading");
        current(QStringLiteral("2026"), QStringLiteral("XXI/145/2025"));
        ASSERT_GT(int(form->dtmMain->DB
                          .scalar(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J bj ON bj.IDSPRAW = p.IDSPRAW"
                                                 " JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY"
                                                 " WHERE u.NR_U = 'XXI/145/2025' AND p.PRZEPLYW = 'D' AND p.ID_ZADANIA = 0"))
                          .toInt()),
                  0);
        stanD([&](analysis::TfrmStanD& f) {
            hands::Click(f.Panel->rbFlow[0]);
            hands::Click(f.Panel->Button4);
            print(f.sbtnDrukuj, [&](const report::PreparedReport& r) {
                const QStringList all = texts(r);
                static const QRegularExpression empty(QStringLiteral("^Zadanie\\s*-?\\s*$"));
                EXPECT_TRUE(all.filter(empty).isEmpty()) << all.join(QLatin1Char('\n')).toStdString();
                EXPECT_TRUE(all.contains(QStringLiteral("Zadanie (brak)"))) << all.join(QLatin1Char('\n')).toStdString();
            });
        });
    }
    {
        SCOPED_TRACE("the change history in its default settings: paragraphs in order under their groups");
        current(QStringLiteral("2026"), QStringLiteral("XXV/171/2026"));
        bool shown = false;
        WhenModalReady<analysis::TfrmHistP>([&](analysis::TfrmHistP& f) {
            shown = true;
            hands::Activate(f);
            hands::Click(f.Panel->Button4);
            ASSERT_GT(f.Module().qryHistP.RecordCount(), 1);
            print(f.sbtnDrukuj, [&](const report::PreparedReport& r) {
                static const QRegularExpression group(QStringLiteral("^(Grupa paragrafów \\S+ - |Poza grupami paragrafów$)"));
                static const QRegularExpression paragraph(QStringLiteral("^(\\d{3,4}) (\\d?)\\s*- "));
                QStringList groups, seen, under;
                for (const QString& t : texts(r)) {
                    if (group.match(t).hasMatch()) {
                        groups << t;
                        under.clear();
                        continue;
                    }
                    const auto m = paragraph.match(t);
                    if (!m.hasMatch()) continue;
                    const QString code = m.captured(1) + QLatin1Char(' ') + m.captured(2);
                    EXPECT_FALSE(groups.isEmpty()) << code.toStdString() << " before any paragraph group";
                    EXPECT_FALSE(seen.contains(code)) << code.toStdString() << " printed twice";
                    if (!under.isEmpty()) EXPECT_LT(under.last(), code) << "under " << groups.value(groups.size() - 1).toStdString();
                    seen << code;
                    under << code;
                }
                EXPECT_FALSE(groups.isEmpty());
                EXPECT_GT(seen.size(), 1);
                EXPECT_EQ(groups.size(), QSet<QString>(groups.begin(), groups.end()).size()) << groups.join(QLatin1Char('\n')).toStdString();
            });
            hands::Click(f.btnZamknij);
        });
        form->ItemClick(QStringLiteral("MMb_HistP"));
        EXPECT_TRUE(shown);
    }
    {
        SCOPED_TRACE("the welfare centre's request: its title whole");
        current(QStringLiteral("2027"), QStringLiteral("projekt/2027"));
        db::Statement st(form->dtmMain->DB, QStringLiteral("SELECT FIRST 1 v.IDSPRAW, v.ID_JB, w.NR_W, j.NAZWA FROM PB_WNIOSEK_J v"
                                                           " JOIN PB_S_JB j ON j.ID_JB = v.ID_JB"
                                                           " JOIN PB_WNIOSKI w ON w.ID_WNIOSKU = v.ID_UCHWALY WHERE j.KOD_JB = 'GOPS'"));
        st.execute();
        ASSERT_TRUE(st.next());
        const int version = st.value(0).toInt(), unit = st.value(1).toInt();
        const QString title = QStringLiteral("Wniosek nr %1 jednostki GOPS %2").arg(st.value(2).toString().trimmed(), st.value(3).toString().trimmed());
        bool shown = false;
        WhenModalShown<unit_budget::TfrmWnioskiDruk>([&](unit_budget::TfrmWnioskiDruk& w) {
            shown = true;
            hands::Activate(w);
            hands::Click(w.rgDruk->button(1));  // "Wydatki w układzie klasyfikacji budżetowej"
            print(w.btnDruk, [&](const report::PreparedReport& r) {
                const QStringList all = texts(r);
                EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const QString& t) { return t.simplified() == title; }))
                    << title.toStdString() << "\n" << all.join(QLatin1Char('\n')).toStdString();
            });
            w.reject();
        });
        registry.Open(QStringLiteral("ShowWnioskiDruk"), {version, unit});
        EXPECT_TRUE(shown);
    }
    {
        SCOPED_TRACE("the organ's expenditure by paragraph groups with the plan's state: its headings whole");
        current(QStringLiteral("2027"), QStringLiteral("projekt/2027"));
        bool shown = false;
        WhenModalReady<organ_budget::TfrmBudzetO>([&](organ_budget::TfrmBudzetO& f) {
            shown = true;
            hands::Activate(f);
            f.Pages->setCurrentIndex(organ_budget::TfrmBudzetO::pgUnitPlans);
            hands::Click(f.btnLicz);
            f.Pages->setCurrentIndex(organ_budget::TfrmBudzetO::pgReports);
            organ_budget::TfrmBudzetORaporty& t = *f.Raporty;
            hands::Click(t.rgDrukButtons->button(organ_budget::rkWydatkiKlas));
            ASSERT_EQ(t.gridFmt->rowCount(), 2);
            EXPECT_EQ(t.gridFmt->item(1, 1)->text(), QStringLiteral("Wydatki według grup paragrafów ze stanem planu"));
            hands::ClickRow(t.gridFmt, 1, 1);
            print(t.btnDruk, [&](const report::PreparedReport& r) {
                for (const char* heading : {"Grupa paragrafów", "Plan", "Stan na dzień", "Uchwała budż.", "Projekt"})
                    EXPECT_TRUE(texts(r).contains(QString::fromUtf8(heading))) << heading;
            });
            f.reject();
        });
        form->ItemClick(QStringLiteral("MMb_org"));
        EXPECT_TRUE(shown);
    }
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}
