// Every total a user reads, window by window and print by print, on one database that holds every
// branch figures went wrong on before (tests/support/BudgetBranches.h): each figure is read from
// the real window or its print as the hands reach it, and held against the test's own statement
// over the stored document or plan under the same choices, written from the rule the window
// states, never from the module's statement and never as the sum of the rows the window shows.
// Each test is one group of windows over its own copy of the database; each prints the count of
// totals it compared.

#include "app/BranchesCommune.h"
#include "app/PrintedAmounts.h"
#include "execution/expected/frmPWykDruk.h"
#include "execution/expected/frmPrzewidWykon.h"
#include "execution/schedules2/frmHarmonogram.h"
#include "execution/schedules2/frmHarmonogramyDruk.h"
#include "execution/schedules2/frmHarmonogramyO.h"
#include "multiyear/requests/frmWnioskiWPI.h"
#include "analysis/Analysis.h"
#include "analysis/crosssection/frmStanD.h"
#include "analysis/filter/FilterPanelWidget.h"
#include "analysis/history/frmHistP.h"
#include "execution/demands/frmZapotrzebowania.h"
#include "support/ModalShown.h"
#include "support/GridRows.h"
#include "support/WindowHands.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MonthCalendar.h"

#include "organ_budget/plan/dtmBudzetO.h"
#include "organ_budget/plan/frmBudzetO.h"
#include "organ_budget/reports/frmBudzetORaporty.h"
#include "organ_budget/MarkGrid.h"
#include "platform/data/TableModel.h"
#include "platform/db/Connection.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"
#include "unit_budget/print/frmBudzetJdruk.h"
#include "unit_budget/print/frmWnioskiDruk.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>

using namespace tarvo;
using namespace tarvo::test;

namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

using Lines = QList<QStringList>;

// An amount as a window or a print shows it ("1 234,50", "-20 000", "1 234,50 zł"); none for a
// text that is no amount.
std::optional<double> amountOf(QString text)
{
    text.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).remove(q("zł")).replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// The table: every total read, with the figure the test's own statement gives.
class Table {
public:
    void add(const QString& where, const std::optional<double>& shown, double expected)
    {
        ++count_;
        if (!shown || std::fabs(*shown - expected) > 0.005)
            wrong_ << QStringLiteral("%1: shown %2, expected %3").arg(where, shown ? money(*shown) : q("nothing"), money(expected));
    }
    void add(const QString& where, const QString& shown, double expected) { add(where, amountOf(shown), expected); }
    // A total that should have been printed or shown and was not.
    void missing(const QString& where, double expected)
    {
        ++count_;
        wrong_ << QStringLiteral("%1: not shown, expected %2").arg(where, money(expected));
    }
    // A total printed that no statement stands for.
    void unexpected(const QString& where, const QString& shown)
    {
        ++count_;
        wrong_ << QStringLiteral("%1: shown %2, expected no such total").arg(where, shown);
    }
    // Printed totals (by caption, each its figures) against expected ones of the same captions.
    void compare(const QString& where, const std::map<QString, QList<double>>& printed, const std::map<QString, QList<double>>& expected)
    {
        for (const auto& [key, figures] : expected) {
            const auto p = printed.find(key);
            if (p == printed.end()) {
                missing(where + q(" / ") + key, figures.value(0));
                continue;
            }
            for (int i = 0; i < figures.size(); ++i)
                add(where + q(" / ") + key + (figures.size() > 1 ? QStringLiteral(" [%1]").arg(i + 1) : QString()),
                    i < p->second.size() ? std::optional<double>(p->second[i]) : std::nullopt, figures[i]);
        }
        for (const auto& [key, figures] : printed)
            if (!expected.count(key)) {
                QStringList shown;
                for (double f : figures) shown << money(f);
                unexpected(where + q(" / ") + key, shown.join(QLatin1Char(' ')));
            }
    }
    int count() const { return count_; }
    const QStringList& wrong() const { return wrong_; }

private:
    int count_ = 0;
    QStringList wrong_;
};

// The figures of a printed line after its caption.
QList<double> figuresOf(const QStringList& cells, int from = 1)
{
    QList<double> out;
    for (int i = from; i < cells.size(); ++i)
        if (const auto v = amountOf(cells[i])) out << *v;
    return out;
}

const std::map<QString, QString> kFlowNames = {{q("D"), q("Dochody")}, {q("W"), q("Wydatki")}, {q("S"), q("Stan środków")},
                                               {q("P"), q("Przychody")}, {q("R"), q("Rozchody")}};
QString flowOfName(const QString& name)
{
    for (const auto& [flow, n] : kFlowNames)
        if (n == name) return flow;
    return {};
}

}  // namespace

class Totals : public BranchesCommune {
protected:
    void TearDown() override
    {
        std::cout << "[ totals ] " << ::testing::UnitTest::GetInstance()->current_test_info()->name() << ": " << table.count()
                  << " totals compared, " << table.wrong().size() << " wrong" << std::endl;
        EXPECT_TRUE(table.wrong().isEmpty()) << table.wrong().join(QLatin1Char('\n')).toStdString();
    }

    BudgetBranches& b() { return branches(); }

    // ---- the test's own statements ----

    // The values of a resolution the statements bind: U its id, Y its year, D its date, K its
    // order on that day, OD its day of effect.
    QVariantMap resolutionValues(int u)
    {
        db::Statement st(form->dtmMain->DB, q("SELECT ROKB, DATA_U, KOLEJ_U, DATA_UOD, TYPSPR, PODTYP FROM PB_UCHWALY_N WHERE ID_UCHWALY = :U"));
        st.bindAll({{q("U"), u}});
        st.execute();
        EXPECT_TRUE(st.next()) << u;
        return {{q("U"), u},          {q("Y"), st.value(0).toString().trimmed()}, {q("D"), st.value(1)}, {q("K"), st.value(2)},
                {q("OD"), st.value(3)}, {q("TYPSPR"), st.value(4).toString().trimmed()}, {q("PODTYP"), st.value(5)}};
    }
    int resolutionOf(const char* nr)
    {
        return form->dtmMain->DB.scalar(q("SELECT ID_UCHWALY FROM PB_UCHWALY_N WHERE NR_U = :N"), {{q("N"), q(nr)}}).toInt();
    }
    // The adopted unit plans of the year's resolutions passed before the resolution :U (an earlier
    // date, or the same date and a smaller order), over bj (PB_BUDZET_J) and u (its resolution):
    // as at its own date (:D), or as at its day of effect (:OD) where a window takes the chain so.
    static QString earlier(const char* day = "D")
    {
        return q("(bj.STATUS = 9 AND u.ROKB = :Y AND u.ID_UCHWALY <> :U AND (u.DATA_U < :%1 OR (u.DATA_U = :%1 AND u.KOLEJ_U < :K)))")
            .arg(QLatin1String(day));
    }
    // The unit plans the organ version :V links.
    static QString linked() { return q("bj.IDSPRAW IN (SELECT oj.ID_BUD_J FROM PB_BUDZET_O_J oj WHERE oj.IDSPRAW = :V)"); }
    // The sums of `sql` (its first `keys` columns the key, joined by '|', then the amounts).
    std::map<QString, QList<double>> sums(const QString& sql, int keys, const QVariantMap& params)
    {
        std::map<QString, QList<double>> out;
        db::Statement st(form->dtmMain->DB, sql);
        st.bindAll(params);
        st.execute();
        while (st.next()) {
            QStringList key;
            for (int i = 0; i < keys; ++i) key << st.value(i).toString().trimmed();
            QList<double>& v = out[key.join(QLatin1Char('|'))];
            for (int i = keys; i < st.columnCount(); ++i) {
                if (v.size() <= i - keys) v << 0.0;
                v[i - keys] += st.isNull(i) ? 0.0 : st.doubleValue(i);
            }
        }
        return out;
    }
    double scalarOf(const QString& sql, const QVariantMap& params) { return form->dtmMain->DB.scalar(sql, params).toDouble(); }
    int unitPlan(int unit, int resolution)
    {
        return form->dtmMain->DB
            .scalar(q("SELECT MIN(IDSPRAW) FROM PB_BUDZET_J WHERE ID_JB = :J AND ID_UCHWALY = :U"), {{q("J"), unit}, {q("U"), resolution}})
            .toInt();
    }
    QString codeOf(int unit)
    {
        return form->dtmMain->DB.scalar(q("SELECT KOD_JB FROM PB_S_JB WHERE ID_JB = :J"), {{q("J"), unit}}).toString().trimmed();
    }
    QString nrOf(int resolution)
    {
        return form->dtmMain->DB.scalar(q("SELECT NR_U FROM PB_UCHWALY_N WHERE ID_UCHWALY = :U"), {{q("U"), resolution}}).toString().trimmed();
    }
    // Makes a resolution current by its id.
    void currentResolution(int u)
    {
        const QVariantMap r = resolutionValues(u);
        current(r.value(q("Y")).toString(), nrOf(u));
    }

    // The lines of the preview's pages while `print` runs in a window.
    Lines previewLines(QAbstractButton* drukuj)
    {
        Lines lines;
        bool previewed = false;
        WhenModalReady<report::ReportPreview>([&](report::ReportPreview& p) {
            previewed = true;
            const report::PreparedReport& r = p.report().Prepared();
            for (int page = 0; page < int(r.pages.size()); ++page) lines << r.pageLines(page);
            p.reject();
        });
        hands::Click(drukuj);
        EXPECT_TRUE(previewed) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        return lines;
    }

    Table table;
};

// ---- Unit budget: the print of a plan version and the print of a request ----

// "Wydruki" of the unit plan: each kind by classification with "Pokaż pozycje planu" both ways
// (a budget resolution shows the whole plan), each flow's heading and total, each section's and
// chapter's heading, "Razem", against the positions of the printed version ("Zmienione") or of the
// version and the unit's plans adopted under the year's resolutions passed before it as at its day
// of effect ("Wszystkie ": a change adopted between its date and that day counts); under
// the budget resolution the unit's plans the organ version links. The task lists' "Razem": the
// property tasks outside the investment plan (kinds 4 and 6), the tasks of the plan (kind 5).
// The request's print: its version's flows, sections, chapters and "Razem".
TEST_F(Totals, UnitBudgetPrints)
{
    start();
    struct Version {
        const char* what;
        int resolution, unit;
    };
    const std::vector<Version> versions = {
        {"third change, the office (a task renamed, one moved, a zero position)", b().third, b().ug},
        {"third change, the welfare centre (an included request)", b().third, b().gops},
        {"third change, the cultural centre (the moved task)", b().third, b().gok},
        {"second change of 21 May, the office", b().maySecond, b().ug},
        {"second change of 21 May, the kindergarten (a zero position)", b().maySecond, b().prz},
        {"first change of 21 May, the plant liquidated in June", b().mayFirst, b().zgk},
        {"budget, the plant liquidated in June", b().budget, b().zgk},
        {"later open change, the office", b().later, b().ug},
        {"change of the day before the third's day of effect, the office (income and expenditure of paragraph 231 in one chapter)",
         b().dayBefore, b().ug},
    };
    struct Kind {
        int kind;
        const char* flows;
        bool oneTotal;  // "Razem" closes it; else a total per flow
    };
    const Kind kinds[] = {{0, "D", true}, {1, "W", true}, {3, "DWS", false}, {7, "DWS", false}};
    for (const Version& v : versions) {
        SCOPED_TRACE(v.what);
        currentResolution(v.resolution);
        QVariantMap p = resolutionValues(v.resolution);
        const bool budget = p.value(q("PODTYP")).toInt() == 0;
        const int version = unitPlan(v.unit, v.resolution);
        ASSERT_GT(version, 0) << v.what;
        p.insert(q("S"), version);
        p.insert(q("JB"), v.unit);
        p.insert(q("V"), form->dtmMain->DB.scalar(q("SELECT MIN(IDSPRAW) FROM PB_BUDZET_O WHERE ID_UCHWALY = :U AND STATUS <> 10"), {{q("U"), v.resolution}}));
        const QString own = budget ? q("(") + linked() + q(" AND bj.ID_JB = :JB)") : q("bj.IDSPRAW = :S");
        const QString where = QString::fromUtf8(v.what) + q(", ") + nrOf(v.resolution);
        bool shown = false;
        WhenModalShown<unit_budget::TfrmBudzetJdruk>([&](unit_budget::TfrmBudzetJdruk& w) {
            shown = true;
            hands::Activate(w);
            for (const Kind& k : kinds)
                for (int pokaz : {0, 1}) {
                    hands::Click(w.rgDruk->button(k.kind));
                    if (pokaz == 1 && !w.cbPokaz->isEnabled()) continue;
                    if (w.cbPokaz->isEnabled() && w.cbPokaz->currentIndex() != pokaz) {
                        w.cbPokaz->setFocus();
                        QTest::keyClick(w.cbPokaz, pokaz ? Qt::Key_Down : Qt::Key_Up);
                    }
                    if (w.chGrosze->isVisible() && !w.chGrosze->isChecked()) hands::Click(w.chGrosze);
                    const QString at = where + QStringLiteral(", kind %1, %2").arg(k.kind).arg(pokaz ? q("Wszystkie") : q("Zmienione"));
                    const Lines lines = previewLines(w.btnDruk);
                    // The totals printed: each flow's, section's and chapter's heading, the totals, and
                    // the paragraph groups closing each chapter (by their code).
                    std::map<QString, QList<double>> printed;
                    QString flow, chapter;
                    for (const QStringList& cells : lines) {
                        const QString first = cells.first().trimmed();
                        const QList<double> f = figuresOf(cells);
                        if (!flowOfName(first).isEmpty() && f.size() == 1) {
                            flow = flowOfName(first);
                            printed[flow] = f;
                        } else if ((first.startsWith(q("Dział ")) || first.startsWith(q("Rozdział "))) && f.size() == 1) {
                            printed[flow + q(" ") + first] = f;
                            if (first.startsWith(q("Rozdział "))) chapter = first.section(QLatin1Char(' '), 1, 1);
                        } else if (first.startsWith(q("Grupa ")) && f.size() == 1)
                            printed[flow + q(" ") + chapter + q(" Grupa ") + first.section(QLatin1Char(' '), 1, 1)] = f;
                        else if (first == q("Razem") || (first.endsWith(q(" razem")) && !flowOfName(first.chopped(6)).isEmpty()))
                            printed[first] = f;
                    }
                    // A print of several flows that holds one closes with "Razem": that flow's total.
                    if (!k.oneTotal && printed.count(q("Razem")) && !flow.isEmpty()) {
                        printed[kFlowNames.at(flow) + q(" razem")] = printed[q("Razem")];
                        printed.erase(q("Razem"));
                    }
                    // The same from the stored positions.
                    const QString rows = pokaz ? q("(") + own + q(" OR (bj.ID_JB = :JB AND ") + earlier("OD") + q("))") : own;
                    const QString sql = q("SELECT %1, COUNT(*), SUM(poz.WARTOSC) FROM PB_BUDZET_J_POZ poz JOIN PB_BUDZET_J bj ON bj.IDSPRAW = poz.IDSPRAW"
                                          " JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY WHERE %2 AND POSITION(poz.PRZEPLYW IN CAST(:FLOWS AS VARCHAR(10))) > 0 GROUP BY 1");
                    QVariantMap values = p;
                    values.insert(q("FLOWS"), q(k.flows));
                    std::map<QString, QList<double>> expected;
                    for (const auto& [key, figures] : sums(sql.arg(q("poz.PRZEPLYW"), rows), 1, values)) {
                        expected[key] = {figures[1]};
                        expected[k.oneTotal ? q("Razem") : kFlowNames.at(key) + q(" razem")] = {figures[1]};
                    }
                    for (const auto& [key, figures] : sums(sql.arg(q("poz.PRZEPLYW || ' Dział ' || poz.DZIAL"), rows), 1, values))
                        expected[key] = {figures[1]};
                    for (const auto& [key, figures] : sums(sql.arg(q("poz.PRZEPLYW || ' Rozdział ' || poz.ROZDZIAL"), rows), 1, values))
                        expected[key] = {figures[1]};
                    // Each chapter's paragraph groups of the position's own flow (print groups valid,
                    // with their paragraphs, on the resolution's day of effect), a position counting
                    // where the group takes its fourth digit; a group of 0 is not printed.
                    for (const auto& [key, figures] :
                         sums(q("SELECT poz.PRZEPLYW || ' ' || poz.ROZDZIAL || ' Grupa ' || TRIM(g.KOD_GRPAR), COUNT(*),"
                                " SUM(CASE WHEN POSITION(TRIM(poz.PAR4) IN g.PAR4GSET) > 0 THEN poz.WARTOSC ELSE 0 END)"
                                " FROM PB_BUDZET_J_POZ poz JOIN PB_BUDZET_J bj ON bj.IDSPRAW = poz.IDSPRAW JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY"
                                " JOIN PB_GRUPY_PAR gp ON gp.PAR = poz.PAR AND CAST(:OD AS DATE) BETWEEN gp.DATA_OD AND gp.DATA_DO"
                                " JOIN PB_S_GRUPY_PAR_X g ON g.ID_GRPAR = gp.ID_GRPAR AND g.RODZAJ = 0 AND g.PRZEPLYW = poz.PRZEPLYW"
                                " AND CAST(:OD AS DATE) BETWEEN g.DATA_OD AND g.DATA_DO WHERE ") +
                                  rows + q(" AND POSITION(poz.PRZEPLYW IN CAST(:FLOWS AS VARCHAR(10))) > 0 GROUP BY 1"),
                              1, values))
                        if (std::fabs(figures[1]) > 0.005) expected[key] = {figures[1]};
                    if (k.oneTotal && !expected.count(q("Razem"))) expected[q("Razem")] = {0.0};
                    table.compare(at, printed, expected);
                }
            // The task lists: property tasks outside the investment plan (4, 6), tasks of the plan (5).
            for (const auto& [kind, tasks] : {std::pair{4, "zad.RODZAJ = 'M' AND zad.STATUS_WPI <> 1"}, std::pair{5, "zad.STATUS_WPI = 1"},
                                              std::pair{6, "zad.RODZAJ = 'M' AND zad.STATUS_WPI <> 1"}})
                for (int pokaz : {0, 1}) {
                    hands::Click(w.rgDruk->button(kind));
                    if (pokaz == 1 && !w.cbPokaz->isEnabled()) continue;
                    if (w.cbPokaz->isEnabled() && w.cbPokaz->currentIndex() != pokaz) {
                        w.cbPokaz->setFocus();
                        QTest::keyClick(w.cbPokaz, pokaz ? Qt::Key_Down : Qt::Key_Up);
                    }
                    if (w.chGrosze->isVisible() && !w.chGrosze->isChecked()) hands::Click(w.chGrosze);
                    const Lines lines = previewLines(w.btnDruk);
                    std::map<QString, QList<double>> printed;
                    for (const QStringList& cells : lines)
                        if (cells.first().trimmed() == q("Razem")) printed[q("Razem")] = figuresOf(cells);
                    const QString rows = pokaz ? q("(") + own + q(" OR (bj.ID_JB = :JB AND ") + earlier("OD") + q("))") : own;
                    const double razem = scalarOf(
                        q("SELECT COALESCE(SUM(poz.WARTOSC), 0) FROM PB_BUDZET_J_POZ poz JOIN PB_BUDZET_J bj ON bj.IDSPRAW = poz.IDSPRAW"
                          " JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY JOIN PB_ZADANIA zad ON zad.ID_ZADANIA = poz.ID_ZADANIA"
                          " AND zad.ID_UCHWALY >= 0 AND :OD BETWEEN zad.DATAH_OD AND zad.DATAH_DO WHERE poz.PRZEPLYW = 'W' AND ") +
                            rows + q(" AND ") + QLatin1String(tasks),
                        p);
                    table.compare(where + QStringLiteral(", kind %1, %2").arg(kind).arg(pokaz ? q("Wszystkie") : q("Zmienione")), printed,
                                  {{q("Razem"), {razem}}});
                }
            w.reject();
        });
        registry.Open(q("ShowBudzetJdruk"), {version, v.unit});
        EXPECT_TRUE(shown);
    }

    // The request's print: its version's positions by flow, section and chapter, and "Razem".
    currentResolution(b().third);
    bool shown = false;
    WhenModalShown<unit_budget::TfrmWnioskiDruk>([&](unit_budget::TfrmWnioskiDruk& w) {
        shown = true;
        hands::Activate(w);
        for (const auto& [kind, flows] : {std::pair{0, "D"}, std::pair{1, "W"}, std::pair{2, "S"}, std::pair{3, "DWS"}}) {
            hands::Click(w.rgDruk->button(kind));
            if (w.chGrosze->isVisible() && !w.chGrosze->isChecked()) hands::Click(w.chGrosze);
            const Lines lines = previewLines(w.btnDruk);
            std::map<QString, QList<double>> printed;
            QString flow;
            for (const QStringList& cells : lines) {
                const QString first = cells.first().trimmed();
                const QList<double> f = figuresOf(cells);
                if (!flowOfName(first).isEmpty() && f.size() == 1) {
                    flow = flowOfName(first);
                    printed[flow] = f;
                } else if ((first.startsWith(q("Dział ")) || first.startsWith(q("Rozdział "))) && f.size() == 1)
                    printed[flow + q(" ") + first] = f;
                else if (first == q("Razem"))
                    printed[first] = f;
            }
            const QString sql = q("SELECT %1, SUM(p.WARTOSC) FROM PB_WNIOSEK_J_POZ p WHERE p.IDSPRAW = :S AND POSITION(p.PRZEPLYW IN CAST(:FLOWS AS VARCHAR(10))) > 0 GROUP BY 1");
            const QVariantMap values{{q("S"), b().requestVersion}, {q("FLOWS"), QLatin1String(flows)}};
            std::map<QString, QList<double>> expected{{q("Razem"), {0.0}}};
            for (const auto& [key, figures] : sums(sql.arg(q("p.PRZEPLYW")), 1, values)) {
                expected[key] = figures;
                expected[q("Razem")][0] += figures[0];
            }
            for (const char* level : {"p.PRZEPLYW || ' Dział ' || p.DZIAL", "p.PRZEPLYW || ' Rozdział ' || p.ROZDZIAL"})
                for (const auto& [key, figures] : sums(sql.arg(q(level)), 1, values)) expected[key] = figures;
            table.compare(QStringLiteral("request 2/2026, kind %1").arg(kind), printed, expected);
        }
        w.reject();
    });
    registry.Open(q("ShowWnioskiDruk"), {b().requestVersion, b().gops});
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// ---- Organ budget: the plan page's sums by unit type and the organ reports by unit and by paragraph ----

namespace {

// The choices of one organ print.
struct OrganPrint {
    int kind = 2;
    int fmt = 0;
    int level = 1;
    int pokaz = 0;  // 0 "Zmienione", 1 "Wszystkie "
    bool hideZero = true;
    int units = 0;  // 0 every type; 1 the resolution's chosen type, plan box off; 2 the same, box on
};

QString describe(const OrganPrint& c)
{
    return QStringLiteral("kind %1 fmt %2 level %3 %4 %5%6")
        .arg(c.kind)
        .arg(c.fmt)
        .arg(c.level)
        .arg(c.pokaz ? q("Wszystkie") : q("Zmienione"), c.hideZero ? q("zera ukryte") : q("zera pokazane"),
             c.units == 0 ? QString() : c.units == 1 ? q(" typ wybrany, bez planu") : q(" typ wybrany, w kwotach planu"));
}

}  // namespace

class OrganTotals : public Totals {
protected:
    // The statements' values for resolution `u` and its organ version (the one not archived).
    void at(int u, const QString& chosenType)
    {
        values = resolutionValues(u);
        plan = values.value(q("TYPSPR")).toString() == q("PB");
        values.insert(q("PREV"), QString::number(values.value(q("Y")).toString().toInt() - 1));
        version = form->dtmMain->DB.scalar(q("SELECT MIN(IDSPRAW) FROM PB_BUDZET_O WHERE ID_UCHWALY = :U AND STATUS <> 10"), {{q("U"), u}}).toInt();
        values.insert(q("V"), version);
        values.insert(q("TYP"), chosenType);
        type = chosenType;
    }
    // The plans before: the year's earlier adopted plans for a change; for a budget resolution or
    // its project last year's adopted plans.
    QString before() const { return plan ? q("(bj.STATUS = 9 AND u.ROKB = :PREV)") : earlier(); }
    // The window's hands on the report tab.
    void chooseTypes(organ_budget::TfrmBudzetORaporty& t, int units)
    {
        hands::ChooseTab(t.pgPar, organ_budget::TfrmBudzetORaporty::opJednostki);
        if (units == 0) {
            stepTo(t.cbTypyJ, 0);
            return;
        }
        stepTo(t.cbTypyJ, 1);
        ui::DataGrid* grid = t.gridTypyJ->Grid;
        data::TableModel& m = *grid->tableModel();
        if (t.gridTypyJ->Selection() != QStringList{type}) {
            t.gridTypyJ->Clear();
            int row = -1;
            for (int r = 0; r < m.rowCount() && row < 0; ++r)
                if (m.data(m.index(r, m.columnOfField(q("TYP_JB")))).toString().trimmed() == type) row = r;
            ASSERT_GE(row, 0) << type.toStdString();
            hands::DoubleClickRow(grid, row, m.columnOfField(q("TYP_JB")));
        }
        ASSERT_EQ(t.gridTypyJ->Selection(), QStringList{type});
        if (t.cbTypyJPlan->isChecked() != (units == 2)) QTest::mouseClick(t.cbTypyJPlan, Qt::LeftButton, {}, QPoint(6, t.cbTypyJPlan->height() / 2));
        ASSERT_EQ(t.cbTypyJPlan->isChecked(), units == 2);
    }
    static void stepTo(QComboBox* list, int index)
    {
        list->setFocus();
        const Qt::Key key = index < list->currentIndex() ? Qt::Key_Up : Qt::Key_Down;
        for (int i = 0; i <= list->count() && list->currentIndex() != index; ++i) QTest::keyClick(list, key);
        ASSERT_EQ(list->currentIndex(), index);
    }
    static void tick(QCheckBox* box, bool on)
    {
        if (box->isChecked() != on) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        ASSERT_EQ(box->isChecked(), on);
    }
    Lines print(organ_budget::TfrmBudzetORaporty& t, const OrganPrint& c)
    {
        if (t.Druk().ReportKind != c.kind) hands::Click(t.rgDrukButtons->button(c.kind));
        chooseTypes(t, c.units);
        hands::ChooseTab(t.pgPar, organ_budget::TfrmBudzetORaporty::opFormatka);
        EXPECT_GT(t.gridFmt->rowCount(), c.fmt);
        hands::ClickRow(t.gridFmt, c.fmt);
        if (t.cbGrosze->isVisible()) tick(t.cbGrosze, true);
        hands::ChooseTab(t.pgPar, organ_budget::TfrmBudzetORaporty::opNaglowek);
        if (t.cbPokazPozycje->isVisible()) stepTo(t.cbPokazPozycje, c.pokaz);
        if (t.cbUkryjZerowe->isVisible()) tick(t.cbUkryjZerowe, c.hideZero);
        if (t.bandPoziomK->isVisible()) {
            if (!t.bandPoziomK->isExpanded()) hands::Click(t.bandPoziomK->captionButton());
            hands::Click(t.rgPoziomK->button(c.level));
            EXPECT_TRUE(t.rgPoziomK->button(c.level)->isChecked());
        }
        Lines lines;
        bool previewed = false;
        WhenModalReady<report::ReportPreview>([&](report::ReportPreview& p) {
            previewed = true;
            p.reject();
        });
        hands::Click(t.btnDruk);
        EXPECT_TRUE(previewed) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        dialogs.clear();
        const report::PreparedReport& r = t.Report().Prepared();
        for (int p = 0; p < int(r.pages.size()); ++p) lines << r.pageLines(p);
        return lines;
    }
    // Opens "Budżet organu" on resolution `u`, computes its plan and runs `body` on the window.
    void onOrganWindow(int u, const std::function<void(organ_budget::TfrmBudzetO&)>& body)
    {
        currentResolution(u);
        bool shown = false;
        WhenModalShown<organ_budget::TfrmBudzetO>([&](organ_budget::TfrmBudzetO& f) {
            shown = true;
            hands::ChooseTab(f.Pages, organ_budget::TfrmBudzetO::pgUnitPlans);
            hands::Click(f.btnLicz);
            // No exception of the test's own statements crosses the window's event loop.
            try {
                body(f);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
            f.reject();
        });
        form->ItemClick(q("MMb_org"));
        EXPECT_TRUE(shown);
    }

    QVariantMap values;
    bool plan = false;
    int version = 0;
    QString type;
};

namespace {

// The sums of the plans of one print by unit, section, chapter and flow.
struct PlanCells {
    std::map<QString, double> linked, before;  // "unit|dzial|rozdzial|flow"
    std::map<QString, int> count;               // linked positions
    double sum(const std::map<QString, double>& m, const std::function<bool(const QStringList&)>& in) const
    {
        double s = 0;
        for (const auto& [key, v] : m)
            if (in(key.split(QLatin1Char('|')))) s += v;
        return s;
    }
    int positions(const std::function<bool(const QStringList&)>& in) const
    {
        int n = 0;
        for (const auto& [key, v] : count)
            if (in(key.split(QLatin1Char('|')))) n += v;
        return n;
    }
};

}  // namespace

// Kinds 6, 10, 11 (by unit) and 1, 3 (by paragraph) on the third change, the budget resolution
// and next year's project; kinds 6 and 10 also with one unit type chosen (its box off and on).
// "Zmienione": the plan before is the earlier adopted plans (last year's for a budget
// resolution), the amount the organ version's plans. Each unit's, section's and chapter's line of
// each flow, the flows' totals (of the units listed, when the report lists unit by unit); a
// paragraph's plan before and change and "Razem".
TEST_F(OrganTotals, UnitAndParagraphReports)
{
    start();
    const struct {
        int resolution;
        const char* type;
    } resolutions[] = {{b().third, "PS"}, {b().budget, "GK"}, {resolutionOf("projekt/2027"), "KU"}};
    for (const auto& r : resolutions) {
        at(r.resolution, q(r.type));
        const QString where = nrOf(r.resolution);
        onOrganWindow(r.resolution, [&](organ_budget::TfrmBudzetO& f) {
            hands::ChooseTab(f.Pages, organ_budget::TfrmBudzetO::pgReports);
            for (const OrganPrint& c : {OrganPrint{6, 0}, OrganPrint{6, 1}, OrganPrint{10, 0}, OrganPrint{11, 0}, OrganPrint{6, 0, 1, 0, true, 1},
                                        OrganPrint{6, 1, 1, 0, true, 2}, OrganPrint{10, 0, 1, 0, true, 1}, OrganPrint{10, 0, 1, 0, true, 2},
                                        OrganPrint{1, 0}, OrganPrint{3, 0}}) {
                const Lines lines = print(*f.Raporty, c);
                const bool typed = c.units != 0, planTyped = c.units == 2;
                // The stored sums under the choice.
                PlanCells cells;
                for (const auto& [rows, target] : {std::pair{linked(), &cells.linked}, std::pair{before(), &cells.before}}) {
                    const bool positions = target == &cells.linked;
                    for (const auto& [key, v] : sums(q("SELECT jb.KOD_JB, poz.DZIAL, poz.ROZDZIAL, poz.PRZEPLYW, SUM(poz.WARTOSC), COUNT(*)"
                                                       " FROM PB_BUDZET_J_POZ poz JOIN PB_BUDZET_J bj ON bj.IDSPRAW = poz.IDSPRAW"
                                                       " JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY JOIN PB_S_JB jb ON jb.ID_JB = bj.ID_JB"
                                                       " WHERE ") + rows + q(" AND (:T = 0 OR jb.TYP_JB = :TYP) GROUP BY 1, 2, 3, 4"),
                                                     4, [&] {
                                                         QVariantMap p = values;
                                                         p.insert(q("T"), (positions ? typed : planTyped) ? 1 : 0);
                                                         return p;
                                                     }())) {
                        (*target)[key] = v[0];
                        if (positions) cells.count[key] = int(v[1]);
                    }
                }
                std::map<QString, QList<double>> printed, expected;
                QString unit, chapter;
                if (c.kind == 1 || c.kind == 3) {
                    const QString flow = c.kind == 1 ? q("D") : q("W");
                    bool groups = false;  // after "Grupy paragrafów": the version's groups by code
                    for (const QStringList& line : lines) {
                        const QString first = line.first().trimmed();
                        if (first.startsWith(q("§ "))) printed[first] = figuresOf(line);
                        if (first == q("Razem")) printed[first] = figuresOf(line);
                        else if (groups && line.size() >= 2) printed[q("Grupa ") + first] = {amountOf(line.last()).value_or(NAN)};
                        if (first == q("Grupy paragrafów")) groups = true;
                    }
                    const QString sql = q("SELECT poz.PAR || poz.PAR4, SUM(poz.WARTOSC) FROM PB_BUDZET_J_POZ poz JOIN PB_BUDZET_J bj ON bj.IDSPRAW = poz.IDSPRAW"
                                          " JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY WHERE poz.PRZEPLYW = :F AND %1 GROUP BY 1");
                    QVariantMap p = values;
                    p.insert(q("F"), flow);
                    const auto change = sums(sql.arg(linked()), 1, p), was = sums(sql.arg(before()), 1, p);
                    double razem = 0;
                    for (const auto& [par, v] : change) {
                        const auto w = was.find(par);
                        // A budget resolution prints last year's plan beside the amount, its cell empty
                        // where last year had no such paragraph.
                        if (plan && w == was.end()) expected[q("§ ") + par] = {v[0]};
                        else expected[q("§ ") + par] = {w == was.end() ? 0.0 : w->second[0], v[0]};
                        razem += v[0];
                    }
                    expected[q("Razem")] = {razem};
                    // The organ version's plans by the print groups of the flow valid, with their
                    // paragraphs, on the day of effect; a position counts where its fourth digit is taken.
                    for (const auto& [code, v] :
                         sums(q("SELECT 'Grupa ' || TRIM(g.KOD_GRPAR), SUM(CASE WHEN POSITION(TRIM(poz.PAR4) IN g.PAR4GSET) > 0 THEN poz.WARTOSC ELSE 0 END)"
                                " FROM PB_BUDZET_J_POZ poz JOIN PB_BUDZET_J bj ON bj.IDSPRAW = poz.IDSPRAW JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY"
                                " JOIN PB_GRUPY_PAR gp ON gp.PAR = poz.PAR AND CAST(:OD AS DATE) BETWEEN gp.DATA_OD AND gp.DATA_DO"
                                " JOIN PB_S_GRUPY_PAR_X g ON g.ID_GRPAR = gp.ID_GRPAR AND g.RODZAJ = 0 AND g.PRZEPLYW = poz.PRZEPLYW"
                                " AND CAST(:OD AS DATE) BETWEEN g.DATA_OD AND g.DATA_DO WHERE poz.PRZEPLYW = :F AND ") +
                                  linked() + q(" GROUP BY 1"),
                              1, p))
                        expected[code] = v;
                } else {
                    for (const QStringList& line : lines) {
                        const QString first = line.first().trimmed();
                        if (line.size() == 1 && first.startsWith(q("Jednostka "))) unit = first.mid(10);
                        if (line.size() == 1 && first.startsWith(q("Rozdział "))) chapter = first.mid(9);
                        if (first.endsWith(q(" razem")) || first.endsWith(q(" ogółem"))) {
                            QString key = first;
                            if (c.kind == 6 && c.fmt == 0 && first.startsWith(q("Jednostka "))) key = chapter + q("/") + first;
                            if (c.kind == 6 && c.fmt == 1 && !first.startsWith(q("Jednostka ")) && !first.endsWith(q(" ogółem"))) key = unit + q("/") + first;
                            printed[key] = figuresOf(line);
                        }
                        if (c.kind != 6 && line.size() == 3 && !flowOfName(first).isEmpty()) printed[unit + q("/") + first] = figuresOf(line);
                    }
                    // Each key of a level present among the positions, each flow with positions there or
                    // (`withoutPositions`) a plan before.
                    const auto level = [&](int a, int b2, const std::function<QString(const QStringList&, const QString&)>& caption, bool withoutPositions) {
                        std::set<QString> keys;
                        for (const auto& [key, n] : cells.count) {
                            const QStringList k = key.split(QLatin1Char('|'));
                            keys.insert(k[a] + (b2 >= 0 ? q("|") + k[b2] : QString()));
                        }
                        for (const QString& key : keys) {
                            const QStringList kk = key.split(QLatin1Char('|'));
                            const auto in = [&](const QString& flow) {
                                return [&, flow](const QStringList& k) { return k[a] == kk[0] && (b2 < 0 || k[b2] == kk[1]) && k[3] == flow; };
                            };
                            for (const QString flow : {q("D"), q("W"), q("S")}) {
                                const double planBefore = cells.sum(cells.before, in(flow));
                                if (cells.positions(in(flow)) == 0 && (!withoutPositions || planBefore == 0)) continue;
                                expected[caption(kk, kFlowNames.at(flow))] = {planBefore, cells.sum(cells.linked, in(flow))};
                            }
                        }
                    };
                    if (c.kind == 6 && c.fmt == 0) {
                        level(1, -1, [](const QStringList& k, const QString& fl) { return q("Dział ") + k[0] + q(" - ") + fl + q(" razem"); }, true);
                        level(2, -1, [](const QStringList& k, const QString& fl) { return q("Rozdział ") + k[0] + q(" - ") + fl + q(" razem"); }, true);
                        level(2, 0, [](const QStringList& k, const QString& fl) { return k[0] + q("/Jednostka ") + k[1] + q(" - ") + fl + q(" razem"); },
                              false);
                    } else if (c.kind == 6) {
                        level(0, -1, [](const QStringList& k, const QString& fl) { return q("Jednostka ") + k[0] + q(" - ") + fl + q(" razem"); }, true);
                        level(0, 1, [](const QStringList& k, const QString& fl) { return k[0] + q("/Dział ") + k[1] + q(" - ") + fl + q(" razem"); }, true);
                        level(0, 2, [](const QStringList& k, const QString& fl) { return k[0] + q("/Rozdział ") + k[1] + q(" - ") + fl + q(" razem"); },
                              false);
                    } else {
                        level(0, -1, [](const QStringList& k, const QString& fl) { return k[0] + q("/") + fl; }, false);
                    }
                    // The flows' totals: by section every unit's, by unit those of the units listed.
                    for (const QString flow : {q("D"), q("W"), q("S")}) {
                        const auto ofFlow = [&](const QStringList& k) { return k[3] == flow; };
                        QStringList listedUnits;
                        for (const auto& [key, n] : cells.count)
                            if (key.section(QLatin1Char('|'), 3) == flow && n > 0) listedUnits << key.section(QLatin1Char('|'), 0, 0);
                        const double planBefore = c.kind == 6 && c.fmt == 0
                                                      ? cells.sum(cells.before, ofFlow)
                                                      : cells.sum(cells.before, [&](const QStringList& k) { return k[3] == flow && listedUnits.contains(k[0]); });
                        expected[kFlowNames.at(flow) + q(" ogółem")] = {planBefore, cells.sum(cells.linked, ofFlow)};
                    }
                }
                table.compare(where + q(", ") + describe(c), printed, expected);
            }
        });
    }
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// "RAZEM" of the plan page: each unit type's income, expenditure and their difference (the plan
// after the change: the plan before by the resolution chain as at the resolution's day of effect
// and the organ version's plans; for a budget resolution the organ version's plans), and the panel
// of two types marked.
TEST_F(OrganTotals, UnitTypeSumsOfThePlanPage)
{
    start();
    for (int u : {b().third, b().budget, resolutionOf("projekt/2027")}) {
        at(u, QString());
        const QString where = nrOf(u) + q(", RAZEM");
        const QString sql = q("SELECT jb.TYP_JB, poz.PRZEPLYW, SUM(poz.WARTOSC) FROM PB_BUDZET_J_POZ poz JOIN PB_BUDZET_J bj ON bj.IDSPRAW = poz.IDSPRAW"
                              " JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY JOIN PB_S_JB jb ON jb.ID_JB = bj.ID_JB WHERE %1 GROUP BY 1, 2");
        const auto change = sums(sql.arg(linked()), 2, values);
        const auto was = plan ? std::map<QString, QList<double>>{} : sums(sql.arg(earlier("OD")), 2, values);
        const auto amount = [&](const std::map<QString, QList<double>>& m, const QString& type, const char* flow) {
            const auto it = m.find(type + q("|") + QLatin1String(flow));
            return it == m.end() ? 0.0 : it->second[0];
        };
        onOrganWindow(u, [&](organ_budget::TfrmBudzetO& f) {
            hands::ChooseTab(f.Pages, organ_budget::TfrmBudzetO::pgPlan);
            hands::ChooseTab(f.PlanPages, 2);
            QTableWidget* t = f.tblSumy;
            ASSERT_GT(t->rowCount(), 0);
            QStringList marked;
            for (int row = 0; row < t->rowCount(); ++row) {
                const QString type = t->item(row, 0)->text().trimmed();
                const double d = amount(was, type, "D") + amount(change, type, "D"), w = amount(was, type, "W") + amount(change, type, "W");
                table.add(where + q(" / ") + type + q(" D"), t->item(row, 2)->text(), d);
                table.add(where + q(" / ") + type + q(" W"), t->item(row, 3)->text(), w);
                table.add(where + q(" / ") + type + q(" D-W"), t->item(row, 4)->text(), d - w);
                if ((type == q("UG") || type == q("PS")) && marked.size() < 2) {
                    hands::DoubleClickRow(t, row, 0);
                    marked << type;
                }
            }
            ASSERT_EQ(marked.size(), 2);
            // The panel: the two marked types added up, by flow.
            const char* flows[] = {"D", "W", "P", "R"};
            double dw = 0;
            for (int flow = 0; flow < 4; ++flow) {
                double before = 0, changed = 0;
                for (const QString& type : marked) {
                    before += amount(was, type, flows[flow]);
                    changed += amount(change, type, flows[flow]);
                }
                const QString at = where + QStringLiteral(" / panel UG+PS %1").arg(QLatin1String(flows[flow]));
                if (!plan) {
                    table.add(at + q(" Plan"), f.tblPanel->item(flow, 0)->text(), before);
                    table.add(at + q(" Zmiana"), f.tblPanel->item(flow, 1)->text(), changed);
                }
                table.add(at + q(" Plan po zmianach"), f.tblPanel->item(flow, 2)->text(), before + changed);
                if (flow == 0) dw += before + changed;
                if (flow == 1) dw -= before + changed;
            }
            table.add(where + q(" / panel UG+PS D-W"), f.lblDW->text(), dw);
        });
    }
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// ---- Demands and transfers: what a unit demanded and what was paid to it ----

// "Zapotrzebowania" and "Przelewy", July, expenditure, for the office and the welfare centre: the
// welfare centre's transfer pays a line of its own demand and one of the office's, so each unit's
// paid figures are the payments on its own demands' lines, whoever's transfer made them; the
// demanded figures the lines of its approved demands of the month.
TEST_F(Totals, DemandsAndTransfersPaid)
{
    start();
    currentResolution(b().third);
    const QString rok = b().rokb;
    // Paid on the unit's demand lines of the year (of July when `month`) by approved transfers.
    const auto paid = [&](int unit, int month) {
        return scalarOf(q("SELECT COALESCE(SUM(pz.WARTOSC), 0) FROM PB_PRZELEWY_ZAPOTRZEB pz JOIN PB_ZAPOTRZEB_POZ zp ON zp.ID_ZAPOTRZEB_POZ = pz.ID_ZAPOTRZEB_POZ"
                          " JOIN PB_ZAPOTRZEB z ON z.ID_ZAPOTRZEB = zp.ID_ZAPOTRZEB WHERE z.ID_JB = :J AND z.ROK = :R AND zp.PRZEPLYW = 'W'"
                          " AND (:M = 0 OR z.OKRES = :M) AND EXISTS (SELECT 1 FROM PB_PRZELEWY t WHERE t.ID_PRZELEW = pz.ID_PRZELEW AND t.STATUS = 20)"),
                        {{q("J"), unit}, {q("R"), rok}, {q("M"), month}});
    };
    // The lines of the unit's approved demands of July.
    const auto demanded = [&](int unit) {
        return scalarOf(q("SELECT COALESCE(SUM(zp.WARTOSC), 0) FROM PB_ZAPOTRZEB_POZ zp JOIN PB_ZAPOTRZEB z ON z.ID_ZAPOTRZEB = zp.ID_ZAPOTRZEB"
                          " WHERE z.ID_JB = :J AND z.ROK = :R AND z.OKRES = 7 AND z.STATUS = 20 AND zp.PRZEPLYW = 'W'"),
                        {{q("J"), unit}, {q("R"), rok}});
    };
    const auto july = [](execution::TZapTopBar* bar, int unit) {
        hands::StepListTo(bar->Lookup_JB, unit);
        ASSERT_EQ(bar->Lookup_JB->currentData().toInt(), unit);
        hands::TypeIntoList(bar->ComboMonth, q("lip"));  // "lipiec"
        ASSERT_EQ(bar->ComboMonth->currentIndex(), 7);
    };
    const std::pair<const char*, int> units[] = {{"UG", b().ug}, {"GOPS", b().gops}};
    bool shown = false;
    WhenModalShown<execution::TfrmZapotrzebowania>([&](execution::TfrmZapotrzebowania& f) {
        shown = true;
        hands::Activate(f);
        for (const auto& [code, unit] : units) {
            july(f.TopBar, unit);
            if (f.gridZapotrz->model()->rowCount() > 0) hands::ClickRow(f.gridZapotrz, 0);
            const QString at = q("Zapotrzebowania, lipiec, ") + QLatin1String(code) + q(" / ");
            table.add(at + q("Realizacja planu:"), f.lblRealizacja->text(), paid(unit, 0));
            table.add(at + q("Zrealizowano:"), f.lblZrealizowano->text(), paid(unit, 7));
            table.add(at + q("Zapotrzebowano:"), f.lblZatw->text(), demanded(unit));
        }
        f.close();
    });
    form->ItemClick(q("MMb_zapotrz"));
    EXPECT_TRUE(shown);
    shown = false;
    WhenModalShown<execution::TfrmPrzelewy>([&](execution::TfrmPrzelewy& f) {
        shown = true;
        hands::Activate(f);
        for (const auto& [code, unit] : units) {
            july(f.TopBar, unit);
            hands::ChooseTab(f.Pages, 1);
            const QString at = q("Przelewy, lipiec, ") + QLatin1String(code) + q(" / ");
            table.add(at + q("Zapotrzebowania na ten miesiąc:"), f.lblStZatw->text(), demanded(unit));
            table.add(at + q("Przelewy w tym miesiącu:"), f.lblStPrzel->text(), paid(unit, 7));
            hands::ChooseTab(f.Pages, 0);
        }
        f.close();
    });
    form->ItemClick(q("MMb_przelewy"));
    EXPECT_TRUE(shown);
    // The branch as the statements computed it: the welfare centre's own 20 000 of the transfer
    // that also paid the office 10 000.
    EXPECT_EQ(paid(b().gops, 7), 20000);
    EXPECT_EQ(paid(b().ug, 7), 10000);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// ---- Analysis: the cross-section's sums in change mode and the total of "Historia zmian" ----

// At the third change (an archived organ version linking the school's plan, a later open change
// whose office plan is adopted, a task renamed and one moved from its day of effect), income and
// expenditure, the levels the windows open with (section, chapter, paragraph, task, unit): the
// plan before, the increases and decreases (each group's change by its sign) and the plan after
// of the plan as at the resolution; "Historia zmian" its whole.
TEST_F(Totals, AnalysisCrossSectionAndHistory)
{
    start();
    const int u = b().third;
    currentResolution(u);
    QVariantMap v = resolutionValues(u);
    // The plans as at the third: adopted under the year's earlier resolutions, or linked to an
    // organ version of it that is not archived.
    const QString plansAt = earlier() + q(" OR bj.IDSPRAW IN (SELECT oj.ID_BUD_J FROM PB_BUDZET_O_J oj JOIN PB_BUDZET_O o"
                                            " ON o.IDSPRAW = oj.IDSPRAW WHERE o.ID_UCHWALY = :U AND o.STATUS <> 10)");
    struct Sums {
        double plan = 0, up = 0, down = 0, whole = 0;
    };
    // The groups by the opening levels (tasks by the code and name of their version in force on the
    // day of effect), each group's change by its sign; `changed` leaves out the groups unchanged.
    const auto sumsOf = [&](const QString& flow, bool changed) {
        QVariantMap p = v;
        p.insert(q("F"), flow);
        const auto groups = sums(q("SELECT poz.DZIAL, poz.ROZDZIAL, poz.PAR || poz.PAR4, COALESCE(z.KOD_Z, '') || '|' || COALESCE(z.NAZWA, ''), bj.ID_JB,"
                                   " SUM(CASE WHEN bj.ID_UCHWALY = :U THEN poz.WARTOSC ELSE 0 END), SUM(CASE WHEN bj.ID_UCHWALY = :U THEN 0 ELSE poz.WARTOSC END)"
                                   " FROM PB_BUDZET_J bj JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = bj.IDSPRAW"
                                   " LEFT JOIN PB_ZADANIA z ON z.ID_ZADANIA = poz.ID_ZADANIA AND z.ID_UCHWALY >= 0 AND CAST(:OD AS DATE) BETWEEN z.DATAH_OD AND z.DATAH_DO"
                                   " WHERE poz.PRZEPLYW = :F AND (") +
                                     plansAt + q(") GROUP BY 1, 2, 3, 4, 5"),
                                 5, p);
        Sums s;
        for (const auto& [key, g] : groups) {
            s.whole += g[0] + g[1];
            if (changed && g[0] == 0) continue;
            s.plan += g[1];
            (g[0] > 0 ? s.up : s.down) += std::fabs(g[0]);
        }
        return s;
    };
    inWindow<analysis::TfrmStanD>("MMb_StanD", [&](analysis::TfrmStanD& f) {
        const int opening[] = {1, 2, 0, 4, 5, 6, 0};
        for (int k = 0; k < analysis::skCount; ++k) ASSERT_EQ(f.levelCombos[size_t(k)]->currentIndex(), opening[k]) << k;
        for (const QString flow : {q("W"), q("D")})
            for (const bool changed : {false, true}) {
                hands::Click(f.Panel->rbFlow[analysis::FlowLetters().indexOf(flow)]);
                if (f.rbPPZmienione->isChecked() != changed) {
                    if (!f.Panel->JvScrollMaxBand2->isExpanded()) hands::Click(f.Panel->JvScrollMaxBand2->captionButton());
                    hands::Click(changed ? f.rbPPZmienione : f.rbPPWszystkie);
                }
                ASSERT_EQ(f.rbPPZmienione->isChecked(), changed);
                hands::Click(f.Panel->Button4);
                const Sums s = sumsOf(flow, changed);
                const QString at = q("przekrój ") + nrOf(u) + q(" ") + flow + (changed ? q(" Zmienione") : q(" Wszystkie")) + q(" / ");
                table.add(at + q("Plan"), f.lblSPlan->text(), s.plan);
                table.add(at + q("Zwiększenia"), f.lblSZwiekszenie->text(), s.up);
                table.add(at + q("Zmniejszenia"), f.lblSZmniejszenie->text(), s.down);
                table.add(at + q("Plan po zmianach"), f.lblSPlanPo->text(), s.plan + s.up - s.down);
            }
    });
    inWindow<analysis::TfrmHistP>("MMb_HistP", [&](analysis::TfrmHistP& f) {
        for (const QString flow : {q("W"), q("D")}) {
            hands::Click(f.Panel->rbFlow[analysis::FlowLetters().indexOf(flow)]);
            hands::Click(f.Panel->Button4);
            table.add(q("Historia zmian ") + nrOf(u) + q(" ") + flow + q(" / RAZEM"), f.lblSPlan->text(), sumsOf(flow, false).whole);
        }
    });
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// ---- Multi-year plan: the totals of a request's item ----

// "Wnioski WPF" of the office in 2012 as at the forecast's third change R: the road's planned
// limits of the request included in R (its changes are among R's rows, counted once) and of the
// request still open (its changes wait outside the plan and are added): the task's limits from
// the budget year on under the forecast's resolutions started on or before R.
TEST_F(Totals, MultiYearRequestItems)
{
    start();
    const MultiYearBranches& m = b().multiYear;
    ASSERT_TRUE(form->dtmMain->SetYear(m.rokb));
    ASSERT_TRUE(form->dtmMain->qryUchwalyWPF.Locate(q("ID_UCHWALY"), m.r));
    const QVariantMap p{{q("R"), m.r}, {q("ROAD"), m.road}, {q("ROK"), m.rokb}, {q("OPEN"), m.open}};
    const double limits =
        scalarOf(q("SELECT COALESCE(SUM(k.KWOTA), 0) FROM PB_ZADANIA_K k WHERE k.ID_ZADANIA = :ROAD AND k.IDD = 0 AND k.RODZAJ IN ('P', 'Z')"
                   " AND k.ROK >= :ROK AND k.ID_UCHWALY IN (SELECT s.ID_UCHWALY FROM PB_UCHWALY_N s WHERE s.TYPSPR IN ('PW', 'KW')"
                   " AND (s.DATAROZP <= (SELECT r.DATAROZP FROM PB_UCHWALY_N r WHERE r.ID_UCHWALY = :R) OR s.ID_UCHWALY = :R))"),
                 p);
    const double openChanges = scalarOf(q("SELECT COALESCE(SUM(KWOTA), 0) FROM PB_WNIOSKI_WPI_ZF WHERE ID_WNIOSKU = :OPEN AND ID_ZADANIA = :ROAD"), p);
    ASSERT_GT(limits, 0);
    ASSERT_NE(openChanges, 0);
    inWindow<multiyear::TfrmWnioskiWPI>("MMb_WPIwski", [&](multiyear::TfrmWnioskiWPI& f) {
        const int unit = hands::RowShowing(f.gridJB, q("Kod"), codeOf(b().ug));
        ASSERT_GE(unit, 0);
        hands::ClickRow(f.gridJB, unit);
        for (const auto& [nr, expected] : {std::pair{"W/INC", limits}, std::pair{"W/OPEN", limits + openChanges}}) {
            hands::ChooseTab(f.pgWnioski, f.tabWnioski);
            const int row = hands::RowShowing(f.gridWnioski, q("Numer"), q(nr));
            ASSERT_GE(row, 0) << nr;
            hands::ClickRow(f.gridWnioski, row);
            hands::ClickRow(f.gridWnioski, row);
            ASSERT_EQ(f.pgWnioski->currentWidget(), f.tabPozycje) << nr;
            const QString shown = f.lblLimity->text();
            table.add(q("Wnioski WPF ") + q(nr) + q(" / Planowane limity"), shown.mid(shown.lastIndexOf(QLatin1Char(':')) + 1), expected);
        }
        hands::Click(f.btnZamknij);
    });
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// ---- Schedules: "Ogółem" of the unit schedule's print ----

// "Harmonogram jednostki" (second generation), the office's and the welfare centre's schedule of
// 2026, expenditure: the print's "Ogółem" against the months of the shown version's positions.
TEST_F(Totals, UnitSchedulePrint)
{
    start();
    currentResolution(b().third);
    for (const int unit : {b().ug, b().gops}) {
        const QString code = codeOf(unit);
        inWindow<execution::TfrmHarmonogram>("MMb_harm_jed", [&](execution::TfrmHarmonogram& f) {
            hands::ChooseTab(f.PageControl, execution::TfrmHarmonogram::pgHarmonogramy);
            const int row = hands::RowShowing(f.gridJB, q("Identyfikator"), code);
            ASSERT_GE(row, 0) << code.toStdString();
            hands::ClickRow(f.gridJB, row);
            hands::ChooseTab(f.HarmPages, 0);  // "Na dzień": every schedule of the unit's year
            ASSERT_GT(f.gridHarm->model()->rowCount(), 0) << code.toStdString();
            hands::ClickRow(f.gridHarm, 0);
            // The schedule chosen, by the date and the resolution its row shows.
            const QDate day = QDate::fromString(hands::CellShowing(f.gridHarm, 0, q("Data")), q("dd.MM.yyyy"));
            const QString resolution = hands::CellShowing(f.gridHarm, 0, q("Uchwała")).trimmed();
            ASSERT_TRUE(day.isValid()) << code.toStdString();
            hands::ChooseTab(f.PageControl, execution::TfrmHarmonogram::pgHarmonogram);
            hands::Click(f.rgPrzeplyw->button(1));  // "wydatki"
            // The version shown: its positions' months.
            const int version = f.gridVer->model()->index(f.gridVer->currentIndex().row(), 0).data().toInt();
            const double ogolem = scalarOf(
                q("SELECT COALESCE(SUM(p.M1 + p.M2 + p.M3 + p.M4 + p.M5 + p.M6 + p.M7 + p.M8 + p.M9 + p.M10 + p.M11 + p.M12), 0)"
                  " FROM PB_HARM_POS p JOIN PB_HARM_WERSJE w ON w.ID_HARM_WERSJE = p.ID_HARM_WERSJE JOIN PB_HARMONOGRAMY h"
                  " ON h.ID_HARMONOGRAMY = w.ID_HARMONOGRAMY LEFT JOIN PB_UCHWALY u ON u.ID_UCHWALY = h.ID_UCHWALY"
                  " WHERE h.ID_JB = :J AND h.ROKB = :R AND h.DATA_H = :H AND COALESCE(u.NR_U, '') = :N AND w.WERSJA = :W"
                  " AND p.PRZEPLYW = 'W'"),
                {{q("J"), unit}, {q("R"), b().rokb}, {q("H"), day}, {q("N"), resolution}, {q("W"), version}});
            Lines lines;
            WhenModalShown<execution::TfrmHarmonogramyDruk>([&](execution::TfrmHarmonogramyDruk& p) {
                hands::Activate(p);
                hands::Click(p.rgPrzeplyw->button(1));  // "wydatki"
                lines = previewLines(p.btnDrukuj);
                p.close();
            });
            hands::Click(f.btnDrukuj);
            std::optional<double> printed;
            for (const QStringList& cells : lines)
                if (cells.first().trimmed().startsWith(q("Ogółem")) && !figuresOf(cells).isEmpty()) printed = figuresOf(cells).last();
            table.add(q("Harmonogram ") + code + q(" wersja ") + QString::number(version) + q(" / Ogółem"), printed, ogolem);
            EXPECT_GT(ogolem, 0);
        });
    }
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// ---- Schedules: the organ schedule's sums and plan ----

namespace {

// A day clicked in a month calendar: its month's page, then the cell of the day. A day from 15 on
// is the page's last cell of that number (the month before shows its last days first), an earlier
// day its first (the month after shows its first days last).
void ClickDay(QCalendarWidget* calendar, const QDate& day)
{
    calendar->setCurrentPage(day.year(), day.month());
    auto* view = calendar->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(view, nullptr);
    const QAbstractItemModel* m = view->model();
    QModelIndex cell;
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c) {
            const QModelIndex i = m->index(r, c);
            if (i.data().toString() != QString::number(day.day())) continue;
            if (!cell.isValid() || day.day() >= 15) cell = i;
        }
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    ASSERT_EQ(calendar->selectedDate(), day);
}

}  // namespace

// "Harmonogram organu" (second generation) of 2026: for the March change ("Do uchwały") and as of
// 31 October ("Na dzień"), every type and the types "GK" and "PS" alone, income and expenditure:
// each row's "Suma miesięcy" against the months of the approved versions of the schedules the Part
// chooses for the units valid at some time in the year (for the resolution; as of the day, the
// unit's latest schedule on or before it unless that one is a resolution's), the plant liquidated
// in June among them; each row's "Plan" against the final and adopted plans of the resolutions up
// to the March change (its date, its order on it) or in force on the day; the print's "Ogółem".
TEST_F(Totals, OrganSchedule)
{
    start();
    currentResolution(b().third);
    const QDate first(2026, 1, 1), last(2026, 12, 31);
    struct Case {
        const char* what;
        int resolution;  // 0: as of the day
        QStringList types;  // empty: every type
    };
    const Case cases[] = {{"Do uchwały XXV/171/2026", b().march, {}},
                          {"Na dzień 31.10.2026", 0, {}},
                          {"Na dzień 31.10.2026, typy GK i PS", 0, {q("GK"), q("PS")}}};
    inWindow<execution::TfrmHarmonogramyO>("MMb_harm_org", [&](execution::TfrmHarmonogramyO& f) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            hands::ChooseTab(f.PageControl, execution::TfrmHarmonogramyO::pgWybor);
            if (c.resolution) {
                hands::ChooseTab(f.HarmPages, 1);
                const int row = hands::RowShowing(f.gridUchwaly, q("Numer uchwały"), nrOf(c.resolution));
                ASSERT_GE(row, 0);
                hands::ClickRow(f.gridUchwaly, row);
            } else {
                hands::ChooseTab(f.HarmPages, 0);
                ClickDay(f.Calendar, b().scheduleDay);
            }
            if (f.chWszystkieTypy->isChecked() != c.types.isEmpty()) hands::Click(f.chWszystkieTypy);
            for (int r = 0; r < f.gridTypy->model()->rowCount(); ++r) {
                const QString type = hands::CellShowing(f.gridTypy, r, q("Typ")).trimmed();
                hands::ClickRow(f.gridTypy, r);
                if (f.gridTypy->model()->index(r, 0).data(Qt::BackgroundRole).isValid() != c.types.contains(type))
                    hands::DoubleClickRow(f.gridTypy, r);
            }
            // The chosen schedules' approved versions and the plan, by the test's own statements.
            const QVariantMap r = c.resolution ? resolutionValues(c.resolution) : QVariantMap{};
            QVariantMap p{{q("Y"), b().rokb}, {q("FIRST"), first}, {q("LAST"), last}, {q("DAY"), b().scheduleDay},
                          {q("R"), c.resolution}, {q("RD"), r.value(q("D"))}, {q("RK"), r.value(q("K"))},
                          {q("T1"), c.types.value(0)}, {q("T2"), c.types.value(1)}, {q("ALL"), c.types.isEmpty() ? 1 : 0}};
            const QString types = q(" AND (:ALL = 1 OR jb.TYP_JB IN (:T1, :T2))");
            const QString chosen = c.resolution ? q("h.ID_UCHWALY = :R")
                                                : q("h.ID_UCHWALY IS NULL AND h.DATA_H <= :DAY AND NOT EXISTS (SELECT 1 FROM PB_HARMONOGRAMY h2"
                                                    " WHERE h2.ID_JB = h.ID_JB AND h2.ROKB = h.ROKB AND h2.DATA_H > h.DATA_H AND h2.DATA_H <= :DAY)");
            // The list of schedules: every unit existing in some part of the year (of the types
            // chosen), each with its chosen schedule's date, resolution and approved version; by unit
            // and resolution: the rows, the versions and the schedules' days in the year (-1: none).
            {
                std::map<QString, QList<double>> listed;
                for (int row = 0; row < f.gridHarm->model()->rowCount(); ++row) {
                    const QString key = hands::CellShowing(f.gridHarm, row, q("Jednostka")).trimmed() + q("|") +
                                        hands::CellShowing(f.gridHarm, row, q("Numer uchwały")).trimmed();
                    const QDate day = QDate::fromString(hands::CellShowing(f.gridHarm, row, q("Data")).trimmed(), q("dd.MM.yyyy"));
                    QList<double>& v = listed[key];
                    if (v.isEmpty()) v = {0.0, 0.0, 0.0};
                    v[0] += 1;
                    v[1] += hands::CellShowing(f.gridHarm, row, q("Wersja")).trimmed().toInt();
                    v[2] += day.isValid() ? double(first.daysTo(day)) : -1.0;
                }
                const auto units = sums(q("SELECT TRIM(jb.KOD_JB), COALESCE(TRIM(u.NR_U), ''), COUNT(*), SUM(COALESCE(hv.WERSJA, 0)),"
                                          " SUM(COALESCE(DATEDIFF(DAY FROM CAST(:FIRST AS DATE) TO h.DATA_H), -1)) FROM PB_S_JB jb"
                                          " LEFT JOIN PB_HARMONOGRAMY h ON h.ID_JB = jb.ID_JB AND h.ROKB = :Y AND ") +
                                            chosen +
                                            q(" LEFT JOIN PB_UCHWALY u ON u.ID_UCHWALY = h.ID_UCHWALY"
                                              " LEFT JOIN PB_HARM_WERSJE hv ON hv.ID_HARMONOGRAMY = h.ID_HARMONOGRAMY AND hv.STATUS = 20"
                                              " WHERE (jb.DPOCZ IS NULL OR jb.DPOCZ <= :LAST) AND (jb.DKON IS NULL OR jb.DKON >= :FIRST)") +
                                            types + q(" GROUP BY 1, 2"),
                                        2, p);
                ASSERT_TRUE(units.count(codeOf(b().zgk) + q("|") + (c.resolution ? nrOf(c.resolution) : QString())));  // the plant liquidated in June
                table.compare(QString::fromUtf8(c.what) + q(" / lista harmonogramów"), listed, units);
            }
            const QString months = q("SELECT p.DZIAL || '/' || p.ROZDZIAL, SUM(p.M1 + p.M2 + p.M3 + p.M4 + p.M5 + p.M6 + p.M7 + p.M8 + p.M9 + p.M10 + p.M11 + p.M12)"
                                     " FROM PB_HARM_POS p JOIN PB_HARM_WERSJE w ON w.ID_HARM_WERSJE = p.ID_HARM_WERSJE"
                                     " JOIN PB_HARMONOGRAMY h ON h.ID_HARMONOGRAMY = w.ID_HARMONOGRAMY JOIN PB_S_JB jb ON jb.ID_JB = h.ID_JB"
                                     " WHERE w.STATUS = 20 AND h.ROKB = :Y AND p.PRZEPLYW = :F AND jb.DPOCZ <= :LAST AND jb.DKON >= :FIRST AND ")
                                   + chosen + types + q(" GROUP BY 1");
            const QString plan = q("SELECT poz.DZIAL || '/' || poz.ROZDZIAL, SUM(poz.WARTOSC) FROM PB_BUDZET_J_POZ poz"
                                   " JOIN PB_BUDZET_J bj ON bj.IDSPRAW = poz.IDSPRAW JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY"
                                   " JOIN PB_S_JB jb ON jb.ID_JB = bj.ID_JB WHERE bj.STATUS IN (0, 9) AND poz.PRZEPLYW = :F AND u.ROKB = :Y AND ")
                                 + (c.resolution ? q("(u.DATA_U < :RD OR (u.DATA_U = :RD AND u.KOLEJ_U <= :RK))") : q("u.DATA_UOD <= :DAY")) + types
                                 + q(" GROUP BY 1");
            for (const auto& [button, flow] : {std::pair{0, "D"}, std::pair{1, "W"}}) {
                hands::ChooseTab(f.PageControl, execution::TfrmHarmonogramyO::pgHarmonogram);
                hands::Click(f.rgPrzeplyw->button(button));
                p.insert(q("F"), QLatin1String(flow));
                const auto sumsOf = sums(months, 1, p);
                const auto planOf = sums(plan, 1, p);
                std::map<QString, QList<double>> shown, expected;
                for (int row = 0; row < f.gridPos->model()->rowCount(); ++row) {
                    const QString key = hands::CellShowing(f.gridPos, row, q("Dział")).trimmed() + q("/") +
                                        hands::CellShowing(f.gridPos, row, q("Rozdział")).trimmed();
                    shown[key + q(" Suma miesięcy")] = {amountOf(hands::CellShowing(f.gridPos, row, q("Suma miesięcy"))).value_or(NAN)};
                    if (const auto v = amountOf(hands::CellShowing(f.gridPos, row, q("Plan")))) shown[key + q(" Plan")] = {*v};
                }
                for (const auto& [key, v] : sumsOf) {
                    expected[key + q(" Suma miesięcy")] = v;
                    const auto it = planOf.find(key);
                    if (it != planOf.end()) expected[key + q(" Plan")] = it->second;
                }
                table.compare(QString::fromUtf8(c.what) + q(" ") + QLatin1String(flow), shown, expected);
                // The print of the expenditure: its "Ogółem".
                if (button != 1) continue;
                Lines lines;
                WhenModalShown<execution::TfrmHarmonogramyDruk>([&](execution::TfrmHarmonogramyDruk& d) {
                    hands::Activate(d);
                    hands::Click(d.rgPrzeplyw->button(1));  // "wydatki"
                    lines = previewLines(d.btnDrukuj);
                    d.close();
                });
                hands::Click(f.btnDrukuj);
                std::optional<double> printed;
                for (const QStringList& cells : lines)
                    if (cells.first().trimmed().startsWith(q("Ogółem")) && !figuresOf(cells).isEmpty()) printed = figuresOf(cells).last();
                double ogolem = 0;
                for (const auto& [key, v] : sumsOf) ogolem += v[0];
                table.add(QString::fromUtf8(c.what) + q(" W / wydruk Ogółem"), printed, ogolem);
            }
        }
    });
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// ---- Expected execution: the print's totals ----

// "Przewidywane wykonanie", the demo's document of 31 October, the office's part and that of the
// plant liquidated in June: the print of expenditure by classification, its "Plan" and "Wykonanie"
// of the flow, of each section and "Razem", against the unit's rows of the document and, for the
// plan, each row's position in the unit's plans adopted under the year's resolutions passed on or
// before the document's day (a change adopted that day counts, one of the day after, the open
// third change's final plan and a working version beside an adopted one do not); the prints by
// paragraph group of income and of expenditure, each chapter's group against the unit's rows of
// the group's flow that the group holds on the document's day (its paragraph, its fourth digit).
TEST_F(Totals, ExpectedExecutionPrint)
{
    start();
    currentResolution(b().third);
    inWindow<execution::TfrmPrzewidWykon>("MMb_pWyk", [&](execution::TfrmPrzewidWykon& f) {
        ASSERT_GT(f.gridDocs->model()->rowCount(), 0);
        hands::ClickRow(f.gridDocs, 0);
        hands::ChooseTab(f.pgMain, 1);  // "Wykonania jednostkowe"
        for (const int unit : {b().ug, b().zgk}) {
            const QString code = codeOf(unit);
            int row = -1;
            for (int r = 0; r < f.gridUnits->model()->rowCount() && row < 0; ++r)
                if (f.gridUnits->model()->index(r, 0).data().toString().trimmed() == code) row = r;
            ASSERT_GE(row, 0) << code.toStdString();
            hands::ClickRow(f.gridUnits, row);
            Lines lines;
            WhenModalShown<execution::TfrmPWykDruk>([&](execution::TfrmPWykDruk& p) {
                hands::Activate(p);
                hands::Click(p.rgWydruk->button(1));  // "Wydatki"
                ASSERT_GT(p.lstEntries->count(), 0);
                hands::ClickRow(p.lstEntries, 0);     // "Wydatki - klasyfikacja budżetowa"
                if (p.cbGrosze->isVisible() && !p.cbGrosze->isChecked()) hands::Click(p.cbGrosze);
                lines = previewLines(p.btnDrukuj);
                p.close();
            });
            hands::Click(f.btnDrukuj);
            // "Plan" and "Wykonanie" of each total.
            std::map<QString, QList<double>> printed, expected;
            for (const QStringList& cells : lines) {
                const QString first = cells.first().trimmed();
                const QList<double> figures = figuresOf(cells);
                if (figures.size() == 2 && (first == q("Wydatki") || first == q("Razem") || first.startsWith(q("Dział "))))
                    printed[first] = figures;
            }
            const QVariantMap p{{q("D"), b().pwyk}, {q("J"), unit}, {q("Y"), b().rokb}, {q("DAY"), b().pwykDay}};
            ASSERT_EQ(form->dtmMain->DB.scalar(q("SELECT DATA_PWYK FROM PB_PWYK WHERE ID_PWYK = :D"), p).toDate(), b().pwykDay);
            // Each row of the document with the unit's adopted plan of its flow, classification and task.
            const QString sql = q("SELECT %1, SUM(COALESCE(pl.W, 0)), SUM(p.WARTOSC) FROM PB_PWYK_J j JOIN PB_PWYK_J_POZ p ON p.ID_PWYK_J = j.ID_PWYK_J"
                                  " LEFT JOIN (SELECT poz.PRZEPLYW F, poz.DZIAL D, poz.ROZDZIAL R, poz.PAR P, poz.PAR4 P4, COALESCE(poz.ID_ZADANIA, 0) Z,"
                                  " SUM(poz.WARTOSC) W FROM PB_BUDZET_J_POZ poz JOIN PB_BUDZET_J bj ON bj.IDSPRAW = poz.IDSPRAW"
                                  " JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY WHERE bj.ID_JB = :J AND bj.ROK = :Y AND bj.STATUS = 9"
                                  " AND u.DATA_U <= :DAY GROUP BY 1, 2, 3, 4, 5, 6) pl ON pl.F = p.PRZEPLYW AND pl.D = p.DZIAL AND pl.R = p.ROZDZIAL"
                                  " AND pl.P = p.PAR AND pl.P4 = p.PAR4 AND pl.Z = COALESCE(p.ID_ZADANIA, 0)"
                                  " WHERE j.ID_PWYK = :D AND j.ID_JB = :J AND p.PRZEPLYW = 'W' GROUP BY 1");
            for (const auto& [key, v] : sums(sql.arg(q("'Dział ' || p.DZIAL")), 1, p)) expected[key] = v;
            for (const auto& [key, v] : sums(sql.arg(q("'Razem'")), 1, p)) expected[q("Wydatki")] = expected[q("Razem")] = v;
            ASSERT_TRUE(expected.count(q("Razem"))) << code.toStdString();
            table.compare(q("Przewidywane wykonanie ") + code, printed, expected);

            // The paragraph groups of income and of expenditure: each chapter's print groups of the
            // row's own flow that hold its paragraph on the document's day and take its fourth digit.
            for (const auto& [button, flow] : {std::pair{0, "D"}, std::pair{1, "W"}}) {
                Lines groups;
                WhenModalShown<execution::TfrmPWykDruk>([&](execution::TfrmPWykDruk& d) {
                    hands::Activate(d);
                    hands::Click(d.rgWydruk->button(button));
                    ASSERT_GT(d.lstEntries->count(), 1);
                    hands::ClickRow(d.lstEntries, 1);  // "... - grupy paragrafów i grupy zadań"
                    if (d.cbGrosze->isVisible() && !d.cbGrosze->isChecked()) hands::Click(d.cbGrosze);
                    groups = previewLines(d.btnDrukuj);
                    d.close();
                });
                hands::Click(f.btnDrukuj);
                std::map<QString, QList<double>> shown, byGroup;
                QString chapter;
                for (const QStringList& cells : groups) {
                    const QString first = cells.first().trimmed();
                    if (first == q("Grupy zadań")) break;
                    if (cells.size() == 1 && first.startsWith(QLatin1String(flow) + q(" "))) chapter = first.section(QLatin1Char(' '), 2, 2);
                    else if (cells.size() >= 2 && !chapter.isEmpty() && amountOf(cells.last()))
                        shown[chapter + q(" ") + first] = {*amountOf(cells.last())};
                }
                QVariantMap g = p;
                g.insert(q("F"), QLatin1String(flow));
                for (const auto& [key, v] : sums(q("SELECT p.ROZDZIAL || ' ' || TRIM(s.KOD_GRPAR), SUM(p.WARTOSC) FROM PB_PWYK_J j"
                                                   " JOIN PB_PWYK_J_POZ p ON p.ID_PWYK_J = j.ID_PWYK_J JOIN PB_GRUPY_PAR gp ON gp.PAR = p.PAR"
                                                   " AND CAST(:DAY AS DATE) BETWEEN gp.DATA_OD AND gp.DATA_DO JOIN PB_S_GRUPY_PAR_X s"
                                                   " ON s.ID_GRPAR = gp.ID_GRPAR AND s.RODZAJ = 0 AND s.PRZEPLYW = p.PRZEPLYW"
                                                   " AND CAST(:DAY AS DATE) BETWEEN s.DATA_OD AND s.DATA_DO AND POSITION(TRIM(p.PAR4) IN s.PAR4GSET) > 0"
                                                   " WHERE j.ID_PWYK = :D AND j.ID_JB = :J AND p.PRZEPLYW = :F GROUP BY 1"),
                                                 1, g))
                    byGroup[key] = v;
                table.compare(q("Przewidywane wykonanie ") + code + q(" grupy ") + QLatin1String(flow), shown, byGroup);
            }
        }
    });
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}
