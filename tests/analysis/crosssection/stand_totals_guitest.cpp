// Every total a user reads in "Prezentacja przekrojowa budżetu" and "Historia zmian" (the window's
// RAZEM of each column, the print's grand total and a unit's group), checked case by case against
// statements of this test written from the rules of the plan as at a resolution: the unit plans
// adopted under the year's earlier resolutions (an earlier date, or the same date and a smaller
// order) and those the resolution's organ version links (an archived version links nothing);
// the plans of the years before by their resolutions' kinds and dates; the execution documents'
// rows under the flow, whatever the plan holds. Never the module's statements, never only the
// rows shown. The budget is that of tests/support/AnalysisBranches (its branches listed there).

#include "analysis/crosssection/StanDFixture.h"
#include "support/AnalysisBranches.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"
#include "support/PdfText.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include "analysis/Analysis.h"
#include "analysis/filter/FilterPanelWidget.h"
#include "analysis/history/frmHistP.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "core/mainwindow/dmMain.h"
#include "platform/data/NumberFormat.h"
#include "platform/db/Connection.h"
#include "platform/report/Report.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <map>
#include <set>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::analysis;
namespace hands = tarvo::test::hands;

namespace {

// The levels of a case, by the kinds' numbers (0: "--").
struct TLevelsCase {
    const char* name;
    TStanDLevels levels;
};
const TLevelsCase kDefault{"domyślne", {1, 2, 0, 4, 5, 6, 0}};
const TLevelsCase kNone{"bez poziomów", {0, 0, 0, 0, 0, 0, 0}};
const TLevelsCase kUnitFirst{"jednostka, dział", {2, 0, 0, 0, 0, 1, 0}};
const TLevelsCase kTaskOnly{"zadanie", {0, 0, 0, 0, 1, 0, 0}};
const TLevelsCase kSource{"dział, źródło", {1, 0, 0, 0, 0, 0, 2}};
const TLevelsCase kSourceTask{"zadanie, źródło, paragraf", {0, 0, 0, 3, 1, 0, 2}};
const TLevelsCase kGroup{"grupa, paragraf", {0, 0, 1, 2, 0, 0, 0}};

struct TCase {
    const char* flow;  // "W" or "D"
    TLevelsCase levels;
    bool hideZero = false;
    bool zmienione = false;  // change mode
    bool plan1 = false, planPoZ = false, plan2 = false, przWyk = false, wyk = false;  // budget mode
};

QString money(double v) { return data::formatNumber(v, data::kMoneyFormatWhole); }
QString percent(double a, double b)
{
    return b != 0 ? QString::number(std::fabs(a / b) * 100.0, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')) : QStringLiteral("0,00");
}
QString describe(const TCase& c)
{
    return QStringLiteral("%1 / %2%3%4%5%6%7%8%9")
        .arg(QLatin1String(c.flow), QString::fromUtf8(c.levels.name), c.hideZero ? QStringLiteral(" / zerowe ukryte") : QString(),
             c.zmienione ? QStringLiteral(" / Zmienione") : QString(), c.plan1 ? QStringLiteral(" / plan r-1") : QString(),
             c.planPoZ ? QStringLiteral(" / plan na dzień") : QString(), c.plan2 ? QStringLiteral(" / plan r-2") : QString(),
             c.przWyk ? QStringLiteral(" / przewidywane") : QString(), c.wyk ? QStringLiteral(" / wykonanie") : QString());
}

// A printed line (the first that starts with `start`) with its blanks made single.
QString printedLine(const QString& text, const QString& start)
{
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.simplified().startsWith(start)) return line.simplified();
    return {};
}

class AnalysisTotals : public StanDFixture {
protected:
    AnalysisTotals() { b = BuildAnalysisBranches(seed(), seeded); }

    void startAt(int idUchwaly)
    {
        seed().commit();
        start();
        SetStanDContext({[this] { return dm.get(); }});
        current(idUchwaly);
    }

    void registerWindows(core::TCommandRegistry& registry)
    {
        RegisterAnalysis(
            registry, {[this] { return dm.get(); }},
            [this] {
                THistPWindowContext c;
                c.frmPath = frmPath;
                c.today = [] { return QDate(2011, 4, 20); };
                c.show = [](report::Report&, bool, QWidget*) {};
                return c;
            },
            nullptr,
            [this] {
                TStanDWindowContext c;
                c.frmPath = frmPath;
                c.today = [] { return QDate(2011, 4, 20); };
                c.show = [this](report::Report& r, bool, QWidget*) {
                    const QString pdf = QDir(pdfDir.path()).filePath(QStringLiteral("StanD.pdf"));
                    r.ExportPdf(pdf);
                    printed << PdfText(pdf);
                };
                return c;
            });
    }

    template <typename Form>
    void openWindow(const char* command, const std::function<void(Form&)>& act)
    {
        core::TCommandRegistry registry;
        OpenDispatchHost host;
        core::TDispatcher dispatcher(registry, host);
        registerWindows(registry);
        bool shown = false;
        WhenModalReady<Form>([&](Form& f) {
            shown = true;
            act(f);
            if (f.isVisible()) f.reject();
        });
        dispatcher.ItemClick(QLatin1String(command));
        EXPECT_TRUE(shown);
    }

    // ---- the rules, in this test's own statements ----

    // The unit plans the plan as at resolution `u` reads: adopted under the year's earlier
    // resolutions, or linked to an organ version of `u` that is not archived.
    QString plansAt() const
    {
        return QStringLiteral(
            "(bj.STATUS=9 AND u.ROKB='2011' AND bj.ID_UCHWALY<>:C AND (u.DATA_U<:D OR (u.DATA_U=:D AND u.KOLEJ_U<:K)))"
            " OR bj.IDSPRAW IN (SELECT oj.ID_BUD_J FROM PB_BUDZET_O_J oj JOIN PB_BUDZET_O o ON o.IDSPRAW=oj.IDSPRAW"
            " WHERE o.ID_UCHWALY=:C AND o.STATUS<>10)");
    }
    // The rows of a statement of this test.
    std::vector<QVariantList> rows(const QString& sql, const QVariantMap& params)
    {
        db::Statement st(seed(), sql);
        st.bindAll(params);
        st.execute();
        std::vector<QVariantList> out;
        while (st.next()) {
            QVariantList r;
            for (int i = 0; i < st.columnCount(); ++i) r << st.value(i);
            out.push_back(r);
        }
        return out;
    }
    QVariantMap resolutionValues(int u)
    {
        const QVariantList r = rows(QStringLiteral("SELECT DATA_U, KOLEJ_U, DATA_UOD FROM PB_UCHWALY WHERE ID_UCHWALY=:U"),
                                    {{QStringLiteral("U"), u}})
                                   .at(0);
        return {{QStringLiteral("C"), u}, {QStringLiteral("D"), r.value(0)}, {QStringLiteral("K"), r.value(1)}, {QStringLiteral("UOD"), r.value(2)}};
    }

    struct TGroupRow {
        double change = 0, plan = 0;
    };
    // The rows of the plan as at `u` by the chosen levels: per group its change (the positions of
    // plans of `u` itself) and its plan before (the others). Tasks by the code and name of their
    // version valid at the day of effect; units by id; sources by id (none: no financing row).
    std::map<QString, TGroupRow> changeGroups(int u, const TCase& c)
    {
        const bool source = c.levels.levels[skZF] > 0;
        QVariantMap v = resolutionValues(u);
        v.insert(QStringLiteral("F"), QLatin1String(c.flow));
        const QString sql =
            QStringLiteral("SELECT bj.ID_UCHWALY, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, z.KOD_Z, z.NAZWA, bj.ID_JB, %1, %2"
                           " FROM PB_BUDZET_J bj JOIN PB_UCHWALY u ON u.ID_UCHWALY=bj.ID_UCHWALY"
                           " JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW=bj.IDSPRAW"
                           " LEFT JOIN PB_ZADANIA z ON z.ID_ZADANIA=poz.ID_ZADANIA AND z.ID_UCHWALY>=0"
                           " AND CAST(:UOD AS DATE) BETWEEN z.DATAH_OD AND z.DATAH_DO %3"
                           " WHERE poz.PRZEPLYW=:F AND (%4)")
                .arg(source ? QStringLiteral("zk.ID_ZF") : QStringLiteral("0"), source ? QStringLiteral("zk.KWOTA") : QStringLiteral("poz.WARTOSC"),
                     source ? QStringLiteral(" LEFT JOIN PB_ZADANIA_K zk ON zk.IDD=poz.IDD AND zk.ID_ZADANIA=z.ID_ZADANIA") : QString(),
                     plansAt());
        std::map<QString, TGroupRow> groups;
        for (const QVariantList& r : rows(sql, v)) {
            QStringList key;
            const TStanDLevels& l = c.levels.levels;
            if (l[skDzial]) key << r[1].toString().trimmed();
            if (l[skRozdzial]) key << r[2].toString().trimmed();
            if (l[skPar]) key << r[3].toString().trimmed() + r[4].toString().trimmed();
            if (l[skZadanie]) key << r[5].toString().trimmed() + QLatin1Char('|') + r[6].toString().trimmed();
            if (l[skJB]) key << r[7].toString();
            if (l[skZF]) key << r[8].toString();
            TGroupRow& g = groups[key.join(QLatin1Char(';'))];
            const double amount = r[9].isNull() ? 0.0 : r[9].toDouble();
            (r[0].toInt() == u ? g.change : g.plan) += amount;
        }
        return groups;
    }

    struct TChangeTotals {
        double plan = 0, up = 0, down = 0;
    };
    TChangeTotals changeTotals(int u, const TCase& c)
    {
        TChangeTotals t;
        for (const auto& [key, g] : changeGroups(u, c)) {
            if (c.zmienione && g.change == 0) continue;
            t.plan += g.plan;
            if (g.change > 0) t.up += g.change;
            else t.down -= g.change;
        }
        return t;
    }

    // A plan column's total in budget mode: the positions of the flow (with the source level their
    // financing rows) of the plans the condition names.
    double planSum(const QString& plans, const QVariantMap& values, const TCase& c)
    {
        const bool source = c.levels.levels[skZF] > 0;
        QVariantMap v = values;
        v.insert(QStringLiteral("F"), QLatin1String(c.flow));
        const QString sql = QStringLiteral("SELECT SUM(%1) FROM PB_BUDZET_J bj JOIN PB_UCHWALY u ON u.ID_UCHWALY=bj.ID_UCHWALY"
                                           " JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW=bj.IDSPRAW %2 WHERE poz.PRZEPLYW=:F AND (%3)")
                                .arg(source ? QStringLiteral("zk.KWOTA") : QStringLiteral("poz.WARTOSC"),
                                     source ? QStringLiteral(" JOIN PB_ZADANIA_K zk ON zk.IDD=poz.IDD AND zk.ID_ZADANIA=poz.ID_ZADANIA") : QString(),
                                     plans);
        return seed().scalar(sql, v).toDouble();
    }
    // The rows of an execution document under the flow (of one unit where given).
    double documentSum(int document, const QString& flow, int unit = 0)
    {
        return seed()
            .scalar(QStringLiteral("SELECT SUM(p.WARTOSC) FROM PB_PWYK_J j JOIN PB_PWYK_J_POZ p ON p.ID_PWYK_J=j.ID_PWYK_J"
                                   " WHERE j.ID_PWYK=:D AND p.PRZEPLYW=:F AND (:JB=0 OR j.ID_JB=:JB)"),
                    {{QStringLiteral("D"), document}, {QStringLiteral("F"), flow}, {QStringLiteral("JB"), unit}})
            .toDouble();
    }

    // ---- the window's hands ----

    void setChecked(QCheckBox* box, bool on, ui::CollapsibleBand* band)
    {
        if (box->isChecked() == on) return;
        if (!band->isExpanded()) hands::Click(band->captionButton());
        hands::Click(box);
        ASSERT_EQ(box->isChecked(), on);
    }
    void setLevels(TfrmStanD& f, const TStanDLevels& levels)
    {
        // Every combo first to "--", then each to its number: no number repeats on the way.
        for (QComboBox* c : f.levelCombos)
            if (c->currentIndex() != 0) hands::TypeIntoList(c, QStringLiteral("-"));
        for (int k = 0; k < skCount; ++k)
            if (levels[size_t(k)]) hands::TypeIntoList(f.levelCombos[size_t(k)], QString::number(levels[size_t(k)]));
        for (int k = 0; k < skCount; ++k) ASSERT_EQ(f.levelCombos[size_t(k)]->currentIndex(), levels[size_t(k)]) << k;
    }
    void setFlow(QWidget& f, TFilterPanelWidget* panel, const QString& flow)
    {
        hands::Click(panel->rbFlow[FlowLetters().indexOf(flow)]);
        (void)f;
    }
    // A date of a document lookup chosen with the arrow keys.
    void chooseDocument(QComboBox* c, const QString& date)
    {
        c->setFocus();
        const int target = c->findText(date);
        ASSERT_GE(target, 0) << date.toStdString();
        const Qt::Key key = target < c->currentIndex() ? Qt::Key_Up : Qt::Key_Down;
        for (int i = 0; i <= c->count() && c->currentText() != date; ++i) QTest::keyClick(c, key);
        ASSERT_EQ(c->currentText(), date);
    }

    AnalysisBranches b;
    QString frmPath = sourceDir() + QStringLiteral("/reports/");
    QTemporaryDir pdfDir;
    QStringList printed;
};

}  // namespace

// Change mode at the third change (an archived organ version beside the working one, a later
// change adopted): RAZEM of "Plan", "Zwiększenie", "Zmniejszenie", "%", "Plan po zmianie" and the
// print's "Razem:" under each choice of levels, flow, "Ukryj pozycje zerowe" and "Zmienione".
TEST_F(AnalysisTotals, ChangeModeTotalsAreThoseOfThePlanAsAtTheResolution)
{
    const std::vector<TCase> cases = {
        {"W", kDefault},
        {"W", kDefault, true},
        {"W", kDefault, false, true},
        {"W", kNone},
        {"W", kUnitFirst, true},
        {"W", kTaskOnly},
        {"W", kSource},
        {"W", kSourceTask, false, true},
        {"W", kGroup},
        {"D", kDefault},
        {"D", kSource},
        {"D", kNone, true},
    };
    startAt(b.changeC);
    openWindow<TfrmStanD>("MMb_StanD", [&](TfrmStanD& f) {
        hands::Activate(f);
        for (const TCase& c : cases) {
            SCOPED_TRACE(describe(c).toStdString());
            setFlow(f, f.Panel, QLatin1String(c.flow));
            setLevels(f, c.levels.levels);
            setChecked(f.chbPoz0, c.hideZero, f.Panel->JvScrollMaxBand2);
            if (c.zmienione != f.rbPPZmienione->isChecked()) {
                if (!f.Panel->JvScrollMaxBand2->isExpanded()) hands::Click(f.Panel->JvScrollMaxBand2->captionButton());
                hands::Click(c.zmienione ? f.rbPPZmienione : f.rbPPWszystkie);
            }
            hands::Click(f.Panel->Button4);
            if (c.levels.levels[skGrPar]) {
                // A paragraph of two groups counts under both: no total is read.
                for (QLabel* l : {f.lblSPlan, f.lblSZwiekszenie, f.lblSZmniejszenie, f.lblSProcent, f.lblSPlanPo})
                    EXPECT_EQ(l->text(), QStringLiteral("-"));
                continue;
            }
            const TChangeTotals t = changeTotals(b.changeC, c);
            EXPECT_EQ(f.lblSPlan->text(), money(t.plan));
            EXPECT_EQ(f.lblSZwiekszenie->text(), money(t.up));
            EXPECT_EQ(f.lblSZmniejszenie->text(), money(t.down));
            EXPECT_EQ(f.lblSPlanPo->text(), money(t.plan + t.up - t.down));
            EXPECT_EQ(f.lblSProcent->text(), percent(t.up - t.down, t.plan));
            // The print opens (a row without a financing row too) and closes with the same figures.
            const qsizetype before = printed.size();
            hands::Click(f.sbtnDrukuj);
            ASSERT_EQ(printed.size(), before + 1) << dialogs.texts().join(QLatin1Char('|')).toStdString();
            const QString razem = printedLine(printed.last(), QStringLiteral("Razem:"));
            EXPECT_EQ(razem, QStringLiteral("Razem: %1 %2 %3 %4 %5")
                                 .arg(money(t.plan), money(t.up), money(t.down), percent(t.up - t.down, t.plan), money(t.plan + t.up - t.down))
                                 .simplified())
                << printed.last().toStdString();
        }
        hands::Click(f.btnZamknij);
    });
}

// Budget mode at the budget resolution: RAZEM of the plan, the plans of the years before (as
// proposed, at a date, two years before), "%", the expected execution and the execution, and the
// print's "Razem:" and a unit's group, under each choice of columns (ticked and unticked), levels,
// flow and "Ukryj pozycje zerowe". An execution document's total is its own, a row without a plan
// row included.
TEST_F(AnalysisTotals, BudgetModeTotalsAreThoseOfTheirDocuments)
{
    const std::vector<TCase> cases = {
        {"W", kDefault},
        {"W", kDefault, false, false, true, true, true, true, true},
        {"W", kUnitFirst, false, false, false, false, false, true, true},
        {"W", kNone, true, false, true, true, true, true, true},
        {"W", kTaskOnly, false, false, true, false, false, false, true},
        {"D", kDefault, false, false, false, false, false, true, false},
        {"D", kUnitFirst, true, false, true, true, true, true, true},
        {"W", kSource, false, false, true, false, false, true, true},
        {"D", kSource, false, false, true, true, true},
        {"W", kDefault, true, false, false, false, false, true, false},
        {"W", kGroup, false, false, true, false, false, true, false},
    };
    startAt(b.budget);
    const QDate atDate(2010, 6, 30);
    QVariantMap values = resolutionValues(b.budget);
    values.insert(QStringLiteral("AT"), atDate);
    const QString year = QStringLiteral("bj.ROK='2011' AND (") + plansAt() + QStringLiteral(")");
    const QString proposed1 = QStringLiteral(
        "bj.STATUS=9 AND bj.ROK='2010' AND ((u.TYPSPR='PB' AND u.PODTYP=8) OR (u.TYPSPR='KP' AND u.PODTYP=1))");
    const QString atDay1 = QStringLiteral("bj.STATUS=9 AND bj.ROK='2010' AND u.DATA_U<=:AT");
    const QString proposed2 = QStringLiteral(
        "bj.STATUS=9 AND bj.ROK='2009' AND ((u.TYPSPR='PB' AND u.PODTYP=8) OR (u.TYPSPR='KP' AND u.PODTYP=1))");
    openWindow<TfrmStanD>("MMb_StanD", [&](TfrmStanD& f) {
        hands::Activate(f);
        // The day of "Plan po zmianach na dzień" typed once; the box ticked or not by each case.
        setChecked(f.cbxPlanPoZ, true, f.JvScrollMaxBand3);
        hands::Click(f.JvDateEdit1);
        QTest::keyClick(f.JvDateEdit1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(f.JvDateEdit1, atDate.toString(QStringLiteral("dd.MM.yyyy")));
        ASSERT_EQ(f.JvDateEdit1->date(), atDate);
        for (const TCase& c : cases) {
            SCOPED_TRACE(describe(c).toStdString());
            setFlow(f, f.Panel, QLatin1String(c.flow));
            setLevels(f, c.levels.levels);
            setChecked(f.chbPoz0, c.hideZero, f.Panel->JvScrollMaxBand2);
            setChecked(f.cbxPlan_1, c.plan1, f.JvScrollMaxBand3);
            setChecked(f.cbxPlanPoZ, c.planPoZ, f.JvScrollMaxBand3);
            setChecked(f.cbxPlan_2, c.plan2, f.JvScrollMaxBand3);
            setChecked(f.cbxPrzWyk, c.przWyk, f.JvScrollMaxBand3);
            setChecked(f.cbxWyk, c.wyk, f.JvScrollMaxBand3);
            const bool source = c.levels.levels[skZF] > 0;
            if (c.przWyk && !source) chooseDocument(f.lcPwyk, QStringLiteral("31.10.2010"));
            if (c.wyk && !source) chooseDocument(f.lcWyk, QStringLiteral("31.12.2010"));
            hands::Click(f.Panel->Button4);
            if (c.levels.levels[skGrPar]) {
                for (QLabel* l : {f.lblTarvoR, f.lblPlanUbR, f.lblPlanPoZ, f.lblPW, f.lblWyk, f.lblPlan_2}) EXPECT_EQ(l->text(), QStringLiteral("-"));
                continue;
            }
            const double tarvo = planSum(year, values, c);
            const double ubr = c.plan1 ? planSum(proposed1, values, c) : 0;
            const double ubrnd = c.planPoZ ? planSum(atDay1, values, c) : 0;
            const double r2 = c.plan2 ? planSum(proposed2, values, c) : 0;
            const double pw = c.przWyk && !source ? documentSum(b.pwyk, QLatin1String(c.flow)) : 0;
            const double wyk = c.wyk && !source ? documentSum(b.wyk, QLatin1String(c.flow)) : 0;
            EXPECT_EQ(f.lblTarvoR->text(), money(tarvo));
            EXPECT_EQ(f.lblPlanUbR->text(), money(ubr));
            EXPECT_EQ(f.lblPlanPoZ->text(), money(ubrnd));
            EXPECT_EQ(f.lblPBProcent->text(), percent(tarvo, ubrnd));
            EXPECT_EQ(f.lblPW->text(), money(pw));
            EXPECT_EQ(f.lblProcWyk->text(), percent(pw, ubrnd));
            EXPECT_EQ(f.lblWyk->text(), money(wyk));
            EXPECT_EQ(f.lblPlan_2->text(), money(r2));
            // The execution columns add up to their documents' totals: every row of a document
            // stands in the grid, one that meets no plan row too.
            double pwRows = 0, wykRows = 0;
            data::DataSet& g = f.Module().qryPB;
            for (int r = 0; r < g.RecordCount(); ++r) {
                pwRows += g.ValueAt(r, g.FieldByName("Pwyk").Index()).toDouble();
                wykRows += g.ValueAt(r, g.FieldByName("Wyk").Index()).toDouble();
            }
            EXPECT_DOUBLE_EQ(pwRows, pw);
            EXPECT_DOUBLE_EQ(wykRows, wyk);
            // The print: "Razem:" with the year's plan and each document's total, and a unit's
            // group with its own part of a document.
            const qsizetype before = printed.size();
            hands::Click(f.sbtnDrukuj);
            ASSERT_EQ(printed.size(), before + 1) << dialogs.texts().join(QLatin1Char('|')).toStdString();
            const QString razem = printedLine(printed.last(), QStringLiteral("Razem:"));
            QStringList figures{money(tarvo)};
            if (c.plan1) figures << money(ubr);
            if (c.planPoZ) figures << money(ubrnd) << percent(tarvo, ubrnd);
            if (c.przWyk && !source) {
                figures << money(pw);
                if (c.planPoZ) figures << percent(pw, ubrnd);
            }
            if (c.wyk && !source) figures << money(wyk);
            if (c.plan2) figures << money(r2);
            EXPECT_EQ(razem, (QStringLiteral("Razem: ") + figures.join(QLatin1Char(' '))).simplified()) << printed.last().toStdString();
            if (c.levels.levels[skJB] == 1 && c.przWyk) {
                const QString unitB = printedLine(printed.last(), QStringLiteral("Jedn. budżet. JB02"));
                EXPECT_TRUE(unitB.contains(money(documentSum(b.pwyk, QLatin1String(c.flow), b.unitB)))) << unitB.toStdString();
            }
        }
        hands::Click(f.btnZamknij);
    });
}

// "Historia zmian": RAZEM under each flow and choice of levels, at the third change (the archived
// organ version counts nowhere), at the later open change and at the budget resolution.
TEST_F(AnalysisTotals, ChangeHistoryTotalIsThatOfThePlanAsAtTheResolution)
{
    struct THistCase {
        int* resolution;
        const char* flow;
        bool source;
        bool noLevels;
    };
    const std::vector<THistCase> cases = {
        {&b.changeC, "W", false, false}, {&b.changeC, "W", true, false}, {&b.changeC, "D", false, true},
        {&b.changeC, "D", true, false},  {&b.changeD, "W", false, false}, {&b.budget, "W", false, true},
    };
    for (const THistCase& h : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(*h.resolution).arg(QLatin1String(h.flow)).arg(h.source).toStdString());
        startAt(*h.resolution);
        TCase c{h.flow, h.source ? kSource : kDefault};
        double expected = 0;
        for (const auto& [key, g] : changeGroups(*h.resolution, c)) expected += g.change + g.plan;
        openWindow<TfrmHistP>("MMb_HistP", [&](TfrmHistP& f) {
            hands::Activate(f);
            hands::Click(f.Panel->rbFlow[FlowLetters().indexOf(QLatin1String(h.flow))]);
            if (f.levels[hlZF]->isChecked() != h.source) hands::Click(f.levels[hlZF]);
            if (h.noLevels)
                for (QCheckBox* l : f.levels)
                    if (l->isChecked()) hands::Click(l);
            hands::Click(f.Panel->Button4);
            EXPECT_EQ(f.lblSPlan->text(), money(expected));
            hands::Click(f.btnZamknij);
        });
        dm.reset();
    }
}

namespace {

// The positions of one task in the plan as at the resolution, by the test's statement: its
// change and its plan before.
std::pair<double, double> taskFigures(db::Connection& conn, int u, int task, const QString& plans)
{
    db::Statement st(conn, QStringLiteral("SELECT SUM(CASE WHEN bj.ID_UCHWALY=:C THEN poz.WARTOSC ELSE 0 END),"
                                          " SUM(CASE WHEN bj.ID_UCHWALY<>:C THEN poz.WARTOSC ELSE 0 END)"
                                          " FROM PB_BUDZET_J bj JOIN PB_UCHWALY u ON u.ID_UCHWALY=bj.ID_UCHWALY"
                                          " JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW=bj.IDSPRAW"
                                          " WHERE poz.ID_ZADANIA=:T AND (")
                                + plans + QStringLiteral(")"));
    const QVariantMap of{{QStringLiteral("U"), u}};
    st.bindAll({{QStringLiteral("C"), u},
                {QStringLiteral("T"), task},
                {QStringLiteral("D"), conn.scalar(QStringLiteral("SELECT DATA_U FROM PB_UCHWALY WHERE ID_UCHWALY=:U"), of)},
                {QStringLiteral("K"), conn.scalar(QStringLiteral("SELECT KOLEJ_U FROM PB_UCHWALY WHERE ID_UCHWALY=:U"), of)}});
    st.execute();
    st.next();
    return {st.value(0).toDouble(), st.value(1).toDouble()};
}

}  // namespace

// A task renamed from the change's day of effect, after its date: both windows offer it under the
// name its rows are joined with, and the chosen task finds its rows.
TEST_F(AnalysisTotals, ATaskRenamedFromTheDayOfEffectIsOfferedUnderTheNameItsRowsCarry)
{
    startAt(b.changeC);
    const auto [change, before] = taskFigures(seed(), b.changeC, b.taskOdp, plansAt());
    ASSERT_NE(change + before, 0.0);
    openWindow<TfrmStanD>("MMb_StanD", [&](TfrmStanD& f) {
        hands::Activate(f);
        hands::Click(f.Panel->rbFlow[1]);
        QComboBox* task = f.lookups[clZadanie];
        hands::TypeIntoList(task, QStringLiteral("ODP"));
        ASSERT_EQ(task->currentData().toString(), QStringLiteral("ODP"));
        EXPECT_EQ(task->currentData(Qt::UserRole + 1).toString(), QStringLiteral("Gospodarka odpadami"));
        // No item names the task as it was called before the day of effect.
        for (int i = 0; i < task->count(); ++i) EXPECT_NE(task->itemData(i, Qt::UserRole + 1).toString(), QStringLiteral("Odpady komunalne"));
        hands::Click(f.Panel->Button4);
        EXPECT_EQ(f.lblSPlan->text(), money(before));
        EXPECT_EQ(f.lblSZwiekszenie->text(), money(std::max(change, 0.0)));
        EXPECT_EQ(f.lblSPlanPo->text(), money(before + change));
        // The list shows each task's name whole beside its code; the field its code.
        const QFontMetrics fm = task->view()->fontMetrics();
        EXPECT_GE(task->view()->minimumWidth(), fm.horizontalAdvance(QStringLiteral("ODP  Gospodarka odpadami")));
        EXPECT_EQ(task->currentText(), QStringLiteral("ODP"));
        EXPECT_EQ(task->toolTip(), QStringLiteral("Gospodarka odpadami"));
        for (const QString& fault : WindowFaults(&f)) EXPECT_FALSE(fault.contains(QStringLiteral("ODP"))) << fault.toStdString();
        hands::Click(f.btnZamknij);
    });
    openWindow<TfrmHistP>("MMb_HistP", [&](TfrmHistP& f) {
        hands::Activate(f);
        hands::Click(f.Panel->rbFlow[1]);
        QComboBox* chooser = f.Panel->choosers[clZadanie];
        hands::TypeIntoList(chooser, QStringLiteral("ODP"));
        hands::Press(f, Qt::Key_Return);
        ASSERT_EQ(f.Panel->grids[clZadanie]->rowCount(), 1);
        EXPECT_EQ(f.Panel->grids[clZadanie]->item(0, 1)->text(), QStringLiteral("Gospodarka odpadami"));
        hands::Click(f.Panel->Button4);
        EXPECT_EQ(f.lblSPlan->text(), money(before + change));
        hands::Click(f.btnZamknij);
    });
}

// The third change has an archived organ version (made first) beside its working one: both
// windows show the working version and read its plans; the archived one's JB02 +123 456 counts in
// neither.
TEST_F(AnalysisTotals, AnArchivedOrganVersionCountsInNeitherWindow)
{
    startAt(b.changeC);
    const double archived = seed()
                                .scalar(QStringLiteral("SELECT SUM(poz.WARTOSC) FROM PB_BUDZET_O_J oj JOIN PB_BUDZET_J_POZ poz"
                                                       " ON poz.IDSPRAW=oj.ID_BUD_J WHERE oj.IDSPRAW=:O"),
                                        {{QStringLiteral("O"), b.organCArchived}})
                                .toDouble();
    ASSERT_EQ(archived, 123456.0);
    TCase c{"W", kNone};
    const TChangeTotals t = changeTotals(b.changeC, c);
    openWindow<TfrmHistP>("MMb_HistP", [&](TfrmHistP& f) {
        hands::Activate(f);
        EXPECT_EQ(f.edStatus->text(), QStringLiteral("robocza"));
        EXPECT_EQ(f.edWersja->text(), QStringLiteral("2"));
        hands::Click(f.Panel->rbFlow[1]);
        hands::Click(f.Panel->Button4);
        EXPECT_EQ(f.lblSPlan->text(), money(t.plan + t.up - t.down));
        hands::Click(f.btnZamknij);
    });
    openWindow<TfrmStanD>("MMb_StanD", [&](TfrmStanD& f) {
        hands::Activate(f);
        EXPECT_EQ(f.DBEdit3->text(), QStringLiteral("robocza"));
        EXPECT_EQ(f.DBEdit4->text(), QStringLiteral("2"));
        hands::Click(f.btnZamknij);
    });
}

// Positions without a financing row under the source level: the grid's plan cell and the
// print's group show 0 under "brak źródła", in budget and in change mode; the change print opens.
TEST_F(AnalysisTotals, RowsWithoutAFinancingRowShowZeroUnderBrakZrodla)
{
    for (int u : {b.budget, b.changeC}) {
        SCOPED_TRACE(u);
        startAt(u);
        openWindow<TfrmStanD>("MMb_StanD", [&](TfrmStanD& f) {
            hands::Activate(f);
            const bool budget = u == b.budget;
            hands::Click(f.Panel->rbFlow[0]);  // income: no position has a financing row
            setLevels(f, kSource.levels);
            hands::Click(f.Panel->Button4);
            ui::DataGrid* g = budget ? f.DBGrid3 : f.DBGrid1;
            data::DataSet& rows = f.Module().Grid();
            ASSERT_GT(rows.RecordCount(), 0);
            const int plan = g->tableModel()->columnOfField(budget ? QStringLiteral("TARVOR") : QStringLiteral("WPLAN"));
            const int code = g->tableModel()->columnOfField(QStringLiteral("KOD_ZRFIN"));
            ASSERT_GE(plan, 0);
            ASSERT_GE(code, 0);
            for (int r = 0; r < rows.RecordCount(); ++r) {
                EXPECT_EQ(g->model()->index(r, code).data().toString(), QStringLiteral("brak źródła"));
                EXPECT_EQ(g->model()->index(r, plan).data().toString(), QStringLiteral("0"));
            }
            const qsizetype before = printed.size();
            hands::Click(f.sbtnDrukuj);
            ASSERT_EQ(printed.size(), before + 1) << dialogs.texts().join(QLatin1Char('|')).toStdString();
            const QString heading = printedLine(printed.last(), QStringLiteral("Źródło finans. brak źródła"));
            EXPECT_FALSE(heading.isEmpty()) << printed.last().toStdString();
            EXPECT_TRUE(heading.endsWith(QStringLiteral(" 0"))) << heading.toStdString();
            hands::Click(f.btnZamknij);
        });
        dm.reset();
    }
}

// The parent-task print of a budget resolution prints the plan of the year before only while its
// column is ticked, with the figure of the year before's plans of the parent's tasks.
TEST_F(AnalysisTotals, TheParentTaskPrintShowsTheYearBeforeOnlyWhenTicked)
{
    startAt(b.budget);
    const double ubr = seed()
                           .scalar(QStringLiteral("SELECT SUM(poz.WARTOSC) FROM PB_BUDZET_J bj JOIN PB_UCHWALY u ON u.ID_UCHWALY=bj.ID_UCHWALY"
                                                  " JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW=bj.IDSPRAW WHERE poz.ID_ZADANIA IN"
                                                  " (SELECT z.ID_ZADANIA FROM PB_ZADANIA z WHERE z.ZAD_PARENT=:P) AND bj.STATUS=9 AND bj.ROK='2010'"
                                                  " AND ((u.TYPSPR='PB' AND u.PODTYP=8) OR (u.TYPSPR='KP' AND u.PODTYP=1))"),
                                   {{QStringLiteral("P"), b.taskParent}})
                           .toDouble();
    ASSERT_EQ(ubr, 470000.0);
    openWindow<TfrmStanD>("MMb_StanD", [&](TfrmStanD& f) {
        hands::Activate(f);
        hands::Click(f.Panel->rbFlow[1]);
        setChecked(f.cbxPZNad, true, f.Panel->JvScrollMaxBand2);
        for (bool ticked : {false, true}) {
            SCOPED_TRACE(ticked);
            setChecked(f.cbxPlan_1, ticked, f.JvScrollMaxBand3);
            hands::Click(f.Panel->Button4);
            const qsizetype before = printed.size();
            hands::Click(f.sbtnDrukuj);
            ASSERT_EQ(printed.size(), before + 1) << dialogs.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(printed.last().contains(QStringLiteral("Plan roku poprzedniego")), ticked) << printed.last().toStdString();
            EXPECT_EQ(printedLine(printed.last(), QStringLiteral("Razem:")).contains(money(ubr)), ticked) << printed.last().toStdString();
        }
        hands::Click(f.btnZamknij);
    });
}

// "Historia zmian" shows the resolutions' dates as the window shows its own.
TEST_F(AnalysisTotals, TheChangeHistoryShowsDatesAsTheProgramWritesThem)
{
    startAt(b.changeC);
    openWindow<TfrmHistP>("MMb_HistP", [&](TfrmHistP& f) {
        hands::Activate(f);
        EXPECT_EQ(f.edDataU->text(), QStringLiteral("20.03.2011"));
        hands::Click(f.Panel->rbFlow[1]);
        hands::Click(f.Panel->Button4);
        const int column = f.DBGrid1->tableModel()->columnOfField(QStringLiteral("DATA_U"));
        ASSERT_GE(column, 0);
        QStringList dates;
        for (int r = 0; r < f.Module().qryHistP.RecordCount(); ++r) dates << f.DBGrid1->model()->index(r, column).data().toString();
        dates.removeDuplicates();
        dates.sort();
        EXPECT_EQ(dates, (QStringList{QStringLiteral("01.03.2011"), QStringLiteral("10.01.2011"), QStringLiteral("20.03.2011")}));
        hands::Click(f.btnZamknij);
    });
}

namespace {

// The lines of a print from the one that starts with `start` up to the next that starts with
// `next` (not included), each with its blanks made single.
QStringList printedSection(const QString& text, const QString& start, const QString& next)
{
    QStringList out;
    bool in = false;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.simplified();
        if (in && line.startsWith(next)) break;
        if (line.startsWith(start)) in = true;
        if (in && !line.isEmpty()) out << line;
    }
    return out;
}

}  // namespace

// "Filtruj paragrafy występujące w podgrupach paragrafów" with the levels paragraph group,
// paragraph, unit: under a group the print leaves out a paragraph (and its units) that, with its
// fourth digit, belongs to a sub-group of that group, so that it stands under the sub-group
// alone; the group's figure still counts every position of the group. A sub-group of the digits
// 1-9 does not hold a paragraph's digit 0. Unticked, every paragraph of the group is printed.
TEST_F(AnalysisTotals, TheSubGroupFilterPrintsAParagraphUnderTheSubGroupThatHoldsIt)
{
    ParagraphGroupSpec g;
    g.kod = QStringLiteral("BIE");
    g.nazwa = QStringLiteral("Bieżące");
    const int parent = AddParagraphGroup(seed(), g);
    for (const char* par : {"401", "421", "430"}) AddGroupParagraph(seed(), parent, QLatin1String(par));
    g.parent = parent;
    g.level = 1;
    g.kod = QStringLiteral("BWY");
    g.nazwa = QStringLiteral("Wynagrodzenia bieżące");
    AddGroupParagraph(seed(), AddParagraphGroup(seed(), g), QStringLiteral("401"));
    g.kod = QStringLiteral("BIN");
    g.nazwa = QStringLiteral("Usługi z czwartą cyfrą");
    g.par4G = 2;
    g.par4Gset = QStringLiteral("123456789");
    AddGroupParagraph(seed(), AddParagraphGroup(seed(), g), QStringLiteral("430"));
    const TLevelsCase levels{"grupa, paragraf, jednostka", {0, 0, 1, 2, 0, 3, 0}};

    for (int u : {b.changeC, b.budget}) {
        SCOPED_TRACE(u);
        const bool budget = u == b.budget;
        startAt(u);
        // The positions of the group as at the resolution, by this test's statement: the figure
        // of its heading (the plan, before the change in change mode) and its units per paragraph.
        QVariantMap v = resolutionValues(u);
        const QString plans = budget ? QStringLiteral("bj.ROK='2011' AND (") + plansAt() + QStringLiteral(")") : plansAt();
        double heading = 0;
        std::map<QString, std::set<int>> units;
        for (const QVariantList& r : rows(QStringLiteral("SELECT poz.PAR, bj.ID_JB, poz.WARTOSC, bj.ID_UCHWALY FROM PB_BUDZET_J bj"
                                                         " JOIN PB_UCHWALY u ON u.ID_UCHWALY=bj.ID_UCHWALY JOIN PB_BUDZET_J_POZ poz"
                                                         " ON poz.IDSPRAW=bj.IDSPRAW WHERE poz.PRZEPLYW='W' AND poz.PAR IN ('401','421','430')"
                                                         " AND (") + plans + QStringLiteral(")"),
                                         v)) {
            if (budget || r[3].toInt() != u) heading += r[2].toDouble();
            units[r[0].toString().trimmed()].insert(r[1].toInt());
        }
        ASSERT_EQ(units.size(), 3u);
        openWindow<TfrmStanD>("MMb_StanD", [&](TfrmStanD& f) {
            hands::Activate(f);
            hands::Click(f.Panel->rbFlow[1]);
            setLevels(f, levels.levels);
            hands::Click(f.Panel->Button4);
            for (bool filter : {true, false}) {
                SCOPED_TRACE(filter);
                // "Drukuj" hides the print options: they are shown again to be read and set.
                if (!f.pnlOpcjeWydruku->isVisible()) hands::Click(f.sbtnUstawWydruk);
                if (filter) ASSERT_TRUE(f.chbPodgrupy->isChecked());
                if (f.chbPodgrupy->isChecked() != filter) hands::Click(f.chbPodgrupy);
                const qsizetype before = printed.size();
                hands::Click(f.sbtnDrukuj);
                ASSERT_EQ(printed.size(), before + 1) << dialogs.texts().join(QLatin1Char('|')).toStdString();
                const QStringList section = printedSection(printed.last(), QStringLiteral("Grupa parag. BIE"), QStringLiteral("Grupa parag."));
                ASSERT_FALSE(section.isEmpty()) << printed.last().toStdString();
                EXPECT_TRUE((section.first() + QLatin1Char(' ')).contains(QLatin1Char(' ') + money(heading) + QLatin1Char(' ')))
                    << section.first().toStdString() << " / " << money(heading).toStdString();
                // 401 stands in BWY; 430 with the digit 0 in no sub-group of BIE.
                const QStringList shown = filter ? QStringList{QStringLiteral("421"), QStringLiteral("430")}
                                                 : QStringList{QStringLiteral("401"), QStringLiteral("421"), QStringLiteral("430")};
                QStringList paragraphs;
                int unitLines = 0, expectedUnits = 0;
                for (const QString& line : section) {
                    if (line.startsWith(QStringLiteral("Paragraf "))) paragraphs << line.mid(9, 3);
                    if (line.startsWith(QStringLiteral("Jedn. budżet."))) ++unitLines;
                }
                for (const QString& p : shown) expectedUnits += int(units[p].size());
                EXPECT_EQ(paragraphs, shown) << section.join(QLatin1Char('\n')).toStdString();
                EXPECT_EQ(unitLines, expectedUnits) << section.join(QLatin1Char('\n')).toStdString();
                // The sub-group prints its paragraph either way.
                const QStringList sub = printedSection(printed.last(), QStringLiteral("Grupa parag. BWY"), QStringLiteral("Grupa parag."));
                EXPECT_EQ(sub.filter(QStringLiteral("Paragraf 401 0")).size(), 1) << sub.join(QLatin1Char('\n')).toStdString();
            }
            hands::Click(f.btnZamknij);
        });
        dm.reset();
    }
}
