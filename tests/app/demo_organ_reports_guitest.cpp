// The organ reports of "Budżet organu" printed on the demo commune as a budget officer prints them:
// the window opened from the main window on a resolution, "Licz plan organu", the kind and the
// template chosen on "Raporty i wydruki", "w groszach" ticked, "Drukuj", the preview closed. Every
// total printed is held against the same figure read here from the database.

#include "app/DemoCommune.h"
#include "app/PrintedAmounts.h"
#include "support/ModalShown.h"
#include "support/WindowHands.h"

#include "organ_budget/plan/dtmBudzetO.h"
#include "organ_budget/MarkGrid.h"
#include "organ_budget/plan/frmBudzetO.h"
#include "organ_budget/reports/frmBudzetORaporty.h"
#include "platform/db/Connection.h"
#include "platform/data/TableModel.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/DataGrid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <map>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::organ_budget;

namespace {

using Lines = QList<QStringList>;
// Printed totals by what they total: each the amounts of its line, as printed (grosze).
using Totals = std::map<QString, QString>;

const std::pair<const char*, const char*> kFlows[] = {{"D", "Dochody"}, {"W", "Wydatki"}, {"S", "Stan środków"}};

// Texts as the test's messages print them.
std::map<std::string, std::string> readable(const Totals& totals)
{
    std::map<std::string, std::string> out;
    for (const auto& [k, v] : totals) out[k.toStdString()] = v.toStdString();
    return out;
}
std::string readable(const QStringList& list) { return list.join(QStringLiteral(", ")).toStdString(); }

QString amounts(const QStringList& cells, int from)
{
    QStringList out;
    for (int i = from; i < cells.size(); ++i) out << amountText(cells[i]);
    return out.join(QLatin1Char(' '));
}

}  // namespace

class DemoOrganReports : public DemoCommune {
protected:
    // Opens "Budżet organu" on the resolution `nr` of `rokb`, computes the plan of the version the
    // window selects and runs `body` on "Raporty i wydruki".
    void onReports(const QString& rokb, const QString& nr, const std::function<void(TfrmBudzetORaporty&)>& body)
    {
        current(rokb, nr);
        resolution = row(QStringLiteral("SELECT ID_UCHWALY, ROKB, TYPSPR, DATA_U, DATA_UOD, KOLEJ_U FROM PB_UCHWALY WHERE NR_U = :NR"),
                         {{QStringLiteral("NR"), nr}});
        bool shown = false;
        WhenModalShown<TfrmBudzetO>([&](TfrmBudzetO& f) {
            shown = true;
            hands::ChooseTab(f.Pages, TfrmBudzetO::pgUnitPlans);
            hands::Click(f.btnLicz);
            ASSERT_TRUE(f.Pages->isTabVisible(TfrmBudzetO::pgReports));
            hands::ChooseTab(f.Pages, TfrmBudzetO::pgReports);
            version = dtmBudzetO()->SelectedVersion();
            ASSERT_GT(version, 0);
            body(*f.Raporty);
            f.reject();
        });
        form->ItemClick(QStringLiteral("MMb_org"));
        EXPECT_TRUE(shown);
    }
    // "Drukuj" of the kind's template `fmt` (its row on "Formatka"), the preview closed: the lines
    // of every page, each as its texts from the left.
    Lines print(TfrmBudzetORaporty& t, int kind, int fmt)
    {
        if (t.Druk().ReportKind != kind) hands::Click(t.rgDrukButtons->button(kind));
        hands::ChooseTab(t.pgPar, TfrmBudzetORaporty::opFormatka);
        EXPECT_GT(t.gridFmt->rowCount(), fmt);
        hands::ClickRow(t.gridFmt, fmt);
        // A click on the box itself: it stands wide on its page, its middle far from its label.
        if (!t.cbGrosze->isChecked()) QTest::mouseClick(t.cbGrosze, Qt::LeftButton, {}, QPoint(6, t.cbGrosze->height() / 2));
        EXPECT_TRUE(t.cbGrosze->isChecked());
        bool previewed = false;
        WhenModalReady<report::ReportPreview>([&](report::ReportPreview& p) {
            previewed = true;
            p.reject();
        });
        hands::Click(t.btnDruk);
        EXPECT_TRUE(previewed);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        Lines lines;
        const report::PreparedReport& r = t.Report().Prepared();
        for (int p = 0; p < int(r.pages.size()); ++p) lines << r.pageLines(p);
        return lines;
    }

    QVariantMap row(const QString& sql, const QVariantMap& params)
    {
        db::Statement st(form->dtmMain->DB, sql);
        st.bindAll(params);
        st.execute();
        QVariantMap out;
        if (st.next())
            for (int i = 0; i < st.columnCount(); ++i) out.insert(st.column(i).name.toUpper(), st.value(i));
        return out;
    }
    // The sums of `sql` (key columns, then the amounts) by the key columns joined with '|'.
    std::map<QString, std::vector<double>> sums(const QString& sql, int keys, const QVariantMap& params)
    {
        std::map<QString, std::vector<double>> out;
        db::Statement st(form->dtmMain->DB, sql);
        st.bindAll(params);
        st.execute();
        while (st.next()) {
            QStringList key;
            for (int i = 0; i < keys; ++i) key << st.value(i).toString().trimmed();
            std::vector<double>& v = out[key.join(QLatin1Char('|'))];
            v.resize(size_t(st.columnCount() - keys));
            for (int i = keys; i < st.columnCount(); ++i) v[size_t(i - keys)] += st.isNull(i) ? 0.0 : st.doubleValue(i);
        }
        return out;
    }
    bool isPlan() const { return resolution.value(QStringLiteral("TYPSPR")).toString().trimmed() == QLatin1String("PB"); }
    QVariantMap params() const
    {
        return {{QStringLiteral("V"), version},
                {QStringLiteral("U"), resolution.value(QStringLiteral("ID_UCHWALY"))},
                {QStringLiteral("Y"), resolution.value(QStringLiteral("ROKB")).toString().trimmed()},
                {QStringLiteral("PREV"), QString::number(resolution.value(QStringLiteral("ROKB")).toString().toInt() - 1)},
                {QStringLiteral("D"), resolution.value(QStringLiteral("DATA_U"))},
                {QStringLiteral("OD"), resolution.value(QStringLiteral("DATA_UOD"))},
                {QStringLiteral("K"), resolution.value(QStringLiteral("KOLEJ_U"))}};
    }
    // The printed positions (those of the unit plans the organ version links) summed by `columns`
    // and flow: their sum and their number.
    std::map<QString, std::vector<double>> printedSums(const QString& columns, int keys)
    {
        return sums(QStringLiteral("SELECT %1%2p.PRZEPLYW, SUM(p.WARTOSC), COUNT(*) FROM PB_BUDZET_O_J oj"
                                   " JOIN PB_BUDZET_J_POZ p ON p.IDSPRAW = oj.ID_BUD_J JOIN PB_BUDZET_J bj ON bj.IDSPRAW = p.IDSPRAW"
                                   " JOIN PB_S_JB jb ON jb.ID_JB = bj.ID_JB WHERE oj.IDSPRAW = :V GROUP BY %1%2p.PRZEPLYW")
                        .arg(columns, columns.isEmpty() ? QString() : QStringLiteral(", ")),
                    keys + 1, params());
    }
    // The plan before the change by `columns` and flow: for a project the whole adopted plan of
    // the year before, for a change the adopted unit plans of the resolutions of the year passed
    // before it.
    std::map<QString, std::vector<double>> beforeSums(const QString& columns, int keys)
    {
        const QString earlier = isPlan() ? QStringLiteral("u.ROKB = :PREV")
                                         : QStringLiteral("u.ROKB = :Y AND u.ID_UCHWALY <> :U AND (u.DATA_U < :D OR (u.DATA_U = :D AND u.KOLEJ_U < :K))");
        return sums(QStringLiteral("SELECT %1%2p.PRZEPLYW, SUM(p.WARTOSC) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J bj ON bj.IDSPRAW = p.IDSPRAW"
                                   " JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY JOIN PB_S_JB jb ON jb.ID_JB = bj.ID_JB"
                                   " WHERE bj.STATUS = 9 AND %3 GROUP BY %1%2p.PRZEPLYW")
                        .arg(columns, columns.isEmpty() ? QString() : QStringLiteral(", "), earlier),
                    keys + 1, params());
    }
    // The totals a unit report prints, by flow: for each key of the level ("600" as "600|D", ...)
    // present in the printed positions, the line of each flow that has positions there or a plan
    // before; `label` makes the caption of the key and flow name.
    void expectLevel(Totals& expected, const QString& columns, int keys, const std::function<QString(const QStringList&, const QString&)>& label,
                     bool flowsWithoutPositions = true)
    {
        const auto printed = printedSums(columns, keys);
        const auto before = beforeSums(columns, keys);
        QSet<QString> levels;
        for (const auto& [k, v] : printed) {
            QStringList parts = k.split(QLatin1Char('|'));
            if (QStringLiteral("DWS").contains(parts.last())) levels.insert(QStringList(parts.mid(0, keys)).join(QLatin1Char('|')));
        }
        for (const QString& level : levels)
            for (const auto& [flow, name] : kFlows) {
                const QString key = (level.isEmpty() ? QString() : level + QLatin1Char('|')) + QLatin1String(flow);
                const auto p = printed.find(key);
                const auto b = before.find(key);
                const double amount = p == printed.end() ? 0 : p->second[0];
                const double planBefore = b == before.end() ? 0 : b->second[0];
                const bool positions = p != printed.end() && p->second[1] > 0;
                if (!positions && (!flowsWithoutPositions || planBefore == 0)) continue;
                expected[label(level.split(QLatin1Char('|')), QString::fromUtf8(name))] = money(planBefore) + QLatin1Char(' ') + money(amount);
            }
    }
    // The grand total of each flow: its plan before and its positions.
    void expectFlows(Totals& expected, const QString& flows)
    {
        const auto printed = printedSums(QString(), 0);
        const auto before = beforeSums(QString(), 0);
        for (const auto& [flow, name] : kFlows) {
            if (!flows.contains(QLatin1String(flow))) continue;
            const auto p = printed.find(QLatin1String(flow));
            const auto b = before.find(QLatin1String(flow));
            expected[QString::fromUtf8(name) + QStringLiteral(" ogółem")] =
                money(b == before.end() ? 0 : b->second[0]) + QLatin1Char(' ') + money(p == printed.end() ? 0 : p->second[0]);
        }
    }

    // The grand total of each flow of a report that lists unit by unit: the plan before and the
    // positions of the units printed under the flow (of `units` alone when given), each line
    // captioned "<flow> ogółem", or `caption` for a report of one flow.
    void expectFlowsOfListedUnits(Totals& expected, const QString& flows, const QStringList& units = {}, const QString& caption = {})
    {
        const auto printed = printedSums(QStringLiteral("jb.KOD_JB"), 1);
        const auto before = beforeSums(QStringLiteral("jb.KOD_JB"), 1);
        for (const auto& [flow, name] : kFlows) {
            if (!flows.contains(QLatin1String(flow))) continue;
            double planBefore = 0, amount = 0;
            for (const auto& [key, v] : printed) {
                const QString unit = key.section(QLatin1Char('|'), 0, 0);
                if (key.section(QLatin1Char('|'), 1) != QLatin1String(flow) || v[1] == 0 || (!units.isEmpty() && !units.contains(unit))) continue;
                amount += v[0];
                if (const auto b = before.find(key); b != before.end()) planBefore += b->second[0];
            }
            expected[caption.isEmpty() ? QString::fromUtf8(name) + QStringLiteral(" ogółem") : caption] =
                money(planBefore) + QLatin1Char(' ') + money(amount);
        }
    }
    // The codes of the units of a type, as the database holds them.
    QStringList unitsOfType(const QString& type)
    {
        QStringList out;
        db::Statement st(form->dtmMain->DB, QStringLiteral("SELECT KOD_JB FROM PB_S_JB WHERE TYP_JB = :T ORDER BY KOD_JB"));
        st.bindAll({{QStringLiteral("T"), type}});
        st.execute();
        while (st.next()) out << st.value(0).toString().trimmed();
        return out;
    }
    // "Typy jednostek" at "Wybrane" on the page "Jednostki" and the row of `type` marked by a
    // double click in its grid.
    void chooseUnitType(TfrmBudzetORaporty& t, const QString& type)
    {
        hands::ChooseTab(t.pgPar, TfrmBudzetORaporty::opJednostki);
        chooseItem(t.cbTypyJ, 1);
        ui::DataGrid* grid = t.gridTypyJ->Grid;
        data::TableModel& m = *grid->tableModel();
        int row = -1;
        for (int r = 0; r < m.rowCount() && row < 0; ++r)
            if (m.data(m.index(r, m.columnOfField(QStringLiteral("TYP_JB")))).toString().trimmed() == type) row = r;
        ASSERT_GE(row, 0) << type.toStdString();
        hands::DoubleClickRow(grid, row, m.columnOfField(QStringLiteral("TYP_JB")));
        ASSERT_EQ(t.gridTypyJ->Selection(), QStringList{type});
    }
    // A closed list stepped by the arrow keys to its item `index`.
    static void chooseItem(QComboBox* list, int index)
    {
        list->setFocus();
        const Qt::Key key = index < list->currentIndex() ? Qt::Key_Up : Qt::Key_Down;
        for (int i = 0; i <= list->count() && list->currentIndex() != index; ++i) QTest::keyClick(list, key);
        ASSERT_EQ(list->currentIndex(), index);
    }

    QVariantMap resolution;
    int version = 0;
};

// Kinds 6, 10 and 11 ("Przychody i wydatki jednostek" and the two unit layouts) on the project of
// 2027 and on the change of 2026: no total adds income, expenditure and funds together. Each
// section, chapter and unit (as each layout groups them) closes with one line per flow, and the
// report with one line per flow, each the plan before of its level and the sum of its positions
// as the database gives them; the sections printed are those of the printed positions only.
TEST_F(DemoOrganReports, TheUnitReportsTotalEachFlowOnItsOwn)
{
    start();
    for (const auto& [rokb, nr] : {std::pair{"2027", "projekt/2027"}, std::pair{"2026", "XXV/171/2026"}}) {
        SCOPED_TRACE(nr);
        onReports(QLatin1String(rokb), QLatin1String(nr), [&](TfrmBudzetORaporty& t) {
            struct Layout {
                int kind, fmt;
                const char* name;
            };
            for (const Layout& l : {Layout{rkJednostki, 0, "kind 6"}, Layout{rkJednostki, 1, "kind 6 J"}, Layout{rkDWJedKlas, 0, "kind 10"},
                                    Layout{rkDWJedPar, 0, "kind 11"}}) {
                SCOPED_TRACE(l.name);
                const Lines lines = print(t, l.kind, l.fmt);
                ASSERT_FALSE(lines.isEmpty());
                // The totals printed, each under the unit, section or chapter it closes.
                Totals printed;
                QStringList sectionsPrinted;
                QString unit, chapter;
                for (const QStringList& cells : lines) {
                    const QString first = cells.first().trimmed();
                    if (cells.size() == 1 && first.startsWith(QStringLiteral("Jednostka "))) unit = first.mid(10);
                    if (cells.size() == 1 && first.startsWith(QStringLiteral("Rozdział "))) chapter = first.mid(9);
                    if (cells.size() == 1 && first.startsWith(QStringLiteral("Dział ")) && l.kind == rkJednostki && l.fmt == 0)
                        sectionsPrinted << first.mid(6);
                    const bool total = first.endsWith(QStringLiteral(" razem")) || first.endsWith(QStringLiteral(" ogółem"));
                    if (total) {
                        QString key = first;
                        if (l.kind == rkJednostki && l.fmt == 0 && first.startsWith(QStringLiteral("Jednostka "))) key = chapter + QLatin1Char('/') + first;
                        if (l.kind == rkJednostki && l.fmt == 1 && !first.startsWith(QStringLiteral("Jednostka ")) && !first.endsWith(QStringLiteral(" ogółem")))
                            key = unit + QLatin1Char('/') + first;
                        printed[key] = amounts(cells, 1);
                    }
                    // The flows of a unit in kinds 10 and 11 head their positions.
                    if (l.kind != rkJednostki && cells.size() == 3)
                        for (const auto& [flow, name] : kFlows)
                            if (first == QString::fromUtf8(name)) printed[unit + QLatin1Char('/') + first] = amounts(cells, 1);
                }
                Totals expected;
                // By section first, the whole is the sections' plan before; unit first, that of
                // the units printed under each flow.
                if (l.kind == rkJednostki && l.fmt == 0) expectFlows(expected, QStringLiteral("DWS"));
                else expectFlowsOfListedUnits(expected, QStringLiteral("DWS"));
                const auto flowLine = [](const QString& caption) {
                    return [caption](const QStringList& k, const QString& flow) { return caption.arg(k.last()) + flow + QStringLiteral(" razem"); };
                };
                if (l.kind == rkJednostki && l.fmt == 0) {
                    expectLevel(expected, QStringLiteral("p.DZIAL"), 1, flowLine(QStringLiteral("Dział %1 - ")));
                    expectLevel(expected, QStringLiteral("p.ROZDZIAL"), 1, flowLine(QStringLiteral("Rozdział %1 - ")));
                    expectLevel(
                        expected, QStringLiteral("p.ROZDZIAL, jb.KOD_JB"), 2,
                        [](const QStringList& k, const QString& flow) { return k[0] + QStringLiteral("/Jednostka ") + k[1] + QStringLiteral(" - ") + flow + QStringLiteral(" razem"); },
                        false);
                    // A section prints when the organ version's plans have a position in it.
                    QStringList sections;
                    for (const auto& [k, v] : printedSums(QStringLiteral("p.DZIAL"), 1))
                        if (QStringLiteral("DWS").contains(k.section(QLatin1Char('|'), 1)) && !sections.contains(k.section(QLatin1Char('|'), 0, 0)))
                            sections << k.section(QLatin1Char('|'), 0, 0);
                    EXPECT_EQ(readable(sectionsPrinted), readable(sections));
                } else if (l.kind == rkJednostki) {
                    expectLevel(expected, QStringLiteral("jb.KOD_JB"), 1, flowLine(QStringLiteral("Jednostka %1 - ")));
                    expectLevel(
                        expected, QStringLiteral("jb.KOD_JB, p.DZIAL"), 2,
                        [](const QStringList& k, const QString& flow) { return k[0] + QStringLiteral("/Dział ") + k[1] + QStringLiteral(" - ") + flow + QStringLiteral(" razem"); });
                    expectLevel(
                        expected, QStringLiteral("jb.KOD_JB, p.ROZDZIAL"), 2,
                        [](const QStringList& k, const QString& flow) { return k[0] + QStringLiteral("/Rozdział ") + k[1] + QStringLiteral(" - ") + flow + QStringLiteral(" razem"); },
                        false);
                } else {
                    expectLevel(
                        expected, QStringLiteral("jb.KOD_JB"), 1, [](const QStringList& k, const QString& flow) { return k[0] + QLatin1Char('/') + flow; },
                        false);
                }
                EXPECT_EQ(readable(printed), readable(expected));
            }
        });
    }
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// Kinds 2, 8, 9 and 13 on the project of 2027 and on the change of 2026. "Wydatki według grup
// paragrafów ze stanem planu" closes its groups with the flow's total as the database sums the
// comparison year (every position once: a group holds its sub-groups and groups overlap) at the
// resolution's date, at "Stan na dzień" and at the dates of that year's budget resolution and
// project. The layout by classification prints the paragraphs of the organ version's plans only,
// each once (no key that only the plan before holds), and totals its flow; by unit, each unit's flows and the
// report's flows apart (kind 8 holds income and funds). Kind 13 lists property tasks only.
TEST_F(DemoOrganReports, TheClassificationAndTaskReportsTotalTheFlowAndListWhatTheyShould)
{
    start();
    for (const auto& [rokb, nr] : {std::pair{"2027", "projekt/2027"}, std::pair{"2026", "XXV/171/2026"}}) {
        SCOPED_TRACE(nr);
        onReports(QLatin1String(rokb), QLatin1String(nr), [&](TfrmBudzetORaporty& t) {
            const QVariantMap p = params();
            const auto totalsOf = [](const Lines& lines, const QStringList& captions, const QString& unitHeader = QString()) {
                Totals out;
                QString unit;
                for (const QStringList& cells : lines) {
                    const QString first = cells.first().trimmed();
                    if (!unitHeader.isEmpty() && cells.size() == 1 && first.startsWith(unitHeader)) unit = first.mid(unitHeader.size());
                    if (captions.contains(first)) out[(unit.isEmpty() ? QString() : unit + QLatin1Char('/')) + first] = amounts(cells, 1);
                }
                return out;
            };
            const auto before = beforeSums(QString(), 0);
            const auto printedPositions = printedSums(QString(), 0);
            const auto figure = [](const std::map<QString, std::vector<double>>& m, const QString& key) {
                const auto it = m.find(key);
                return it == m.end() ? 0.0 : it->second[0];
            };

            // By classification: the flow's plan before and amount, and the rows of the positions.
            {
                SCOPED_TRACE("kind 2");
                const Lines lines = print(t, rkWydatkiKlas, 0);
                const QString flow = money(figure(before, QStringLiteral("W"))) + QLatin1Char(' ') + money(figure(printedPositions, QStringLiteral("W")));
                EXPECT_EQ(readable(totalsOf(lines, {QStringLiteral("Wydatki razem"), QStringLiteral("Ogółem")})),
                          readable(Totals{{QStringLiteral("Wydatki razem"), flow}, {QStringLiteral("Ogółem"), flow}}));
                std::map<std::string, int> rows;
                static const QRegularExpression section(QStringLiteral("^\\d{3}$")), chapter(QStringLiteral("^\\d{5}$"));
                for (const QStringList& cells : lines)
                    if (cells.size() >= 3 && section.match(cells[0]).hasMatch() && chapter.match(cells[1]).hasMatch())
                        ++rows[cells.mid(0, 3).join(QLatin1Char(' ')).toStdString()];
                std::map<std::string, int> positions;
                for (const auto& [key, v] : sums(QStringLiteral("SELECT p.DZIAL, p.ROZDZIAL, TRIM(p.PAR) || TRIM(p.PAR4), COUNT(*) FROM PB_BUDZET_O_J oj"
                                                                " JOIN PB_BUDZET_J_POZ p ON p.IDSPRAW = oj.ID_BUD_J WHERE oj.IDSPRAW = :V AND p.PRZEPLYW = 'W'"
                                                                " GROUP BY 1, 2, 3"),
                                                 3, p))
                    positions[QString(key).replace(QLatin1Char('|'), QLatin1Char(' ')).toStdString()] = v[0] > 0 ? 1 : 0;
                // At the level "dział, rozdział, paragraf" a paragraph prints once, whatever tasks and
                // units its positions are of.
                EXPECT_EQ(rows, positions);
            }
            if (isPlan()) {
                SCOPED_TRACE("kind 2, ze stanem planu");
                hands::Click(t.rgDrukButtons->button(rkWydatkiKlas));
                hands::ChooseTab(t.pgPar, TfrmBudzetORaporty::opFormatka);
                hands::ClickRow(t.gridFmt, 1);
                ASSERT_TRUE(t.panelParFormatki->isVisible());
                hands::TypeInto(t.edStanNaDzien, QStringLiteral("30.06.2026"));
                const Lines lines = print(t, rkWydatkiKlas, 1);
                const auto state = sums(QStringLiteral("SELECT p.PRZEPLYW, SUM(p.WARTOSC),"
                                                       " SUM(CASE WHEN u.DATA_U <= :STAN THEN p.WARTOSC ELSE 0 END),"
                                                       " SUM(CASE WHEN u.DATA_U <= (SELECT MAX(DATA_U) FROM PB_UCHWALY WHERE TYPSPR = 'PB' AND PODTYP = 0"
                                                       " AND ROKB = :PREV) THEN p.WARTOSC ELSE 0 END),"
                                                       " SUM(CASE WHEN u.DATA_U <= (SELECT MAX(DATA_U) FROM PB_UCHWALY WHERE TYPSPR = 'PB' AND PODTYP = 8"
                                                       " AND ROKB = :PREV) THEN p.WARTOSC ELSE 0 END)"
                                                       " FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J bj ON bj.IDSPRAW = p.IDSPRAW"
                                                       " JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY"
                                                       " WHERE bj.ROK = :PREV AND bj.STATUS = 9 AND u.DATA_U <= :OD AND p.PRZEPLYW = 'W' GROUP BY 1"),
                                        1, [&] {
                                            QVariantMap q = p;
                                            q.insert(QStringLiteral("STAN"), QDate(2026, 6, 30));
                                            return q;
                                        }());
                ASSERT_EQ(state.count(QStringLiteral("W")), 1u);
                QStringList w;
                for (double v : state.at(QStringLiteral("W"))) w << money(v);
                EXPECT_EQ(readable(totalsOf(lines, {QStringLiteral("Wydatki razem"), QStringLiteral("Ogółem")})),
                          readable(Totals{{QStringLiteral("Wydatki razem"), w.join(QLatin1Char(' '))}, {QStringLiteral("Ogółem"), w.join(QLatin1Char(' '))}}));
            }

            // By unit: each flow of a unit on its own; kind 9, of expenditure alone, also the unit's
            // and the whole's total, kind 8 (income and funds) the total of each flow instead.
            for (const auto& [kind, flows] : {std::pair{int(rkDochodyJedKlas), QStringLiteral("DS")}, std::pair{int(rkWydatkiJedKlas), QStringLiteral("W")}}) {
                SCOPED_TRACE(kind);
                const Lines lines = print(t, kind, 0);
                Totals expected;
                const bool oneFlow = flows.size() == 1;
                expectFlowsOfListedUnits(expected, flows, {}, oneFlow ? QStringLiteral("Ogółem") : QString());
                QStringList captions{QStringLiteral("Ogółem")};
                const auto unitBefore = beforeSums(QStringLiteral("jb.KOD_JB"), 1);
                for (const auto& [key, v] : printedSums(QStringLiteral("jb.KOD_JB"), 1)) {
                    const QString unit = key.section(QLatin1Char('|'), 0, 0), flow = key.section(QLatin1Char('|'), 1);
                    if (!flows.contains(flow)) continue;
                    const QString figures = money(figure(unitBefore, key)) + QLatin1Char(' ') + money(v[0]);
                    for (const auto& [letter, name] : kFlows)
                        if (flow == QLatin1String(letter)) expected[unit + QLatin1Char('/') + QString::fromUtf8(name) + QStringLiteral(" razem")] = figures;
                    if (oneFlow) {
                        captions << QStringLiteral("Jednostka ") + unit + QStringLiteral(" razem");
                        expected[unit + QStringLiteral("/Jednostka ") + unit + QStringLiteral(" razem")] = figures;
                    }
                }
                for (const auto& [letter, name] : kFlows)
                    captions << QString::fromUtf8(name) + QStringLiteral(" razem") << QString::fromUtf8(name) + QStringLiteral(" ogółem");
                Totals printed = totalsOf(lines, captions, QStringLiteral("Jednostka "));
                // The whole closes the report after the last unit: its captions hold no unit.
                Totals byFlow;
                for (auto& [key, value] : printed)
                    byFlow[key.endsWith(QStringLiteral(" ogółem")) || key.endsWith(QStringLiteral("/Ogółem")) ? key.section(QLatin1Char('/'), -1) : key] = value;
                EXPECT_EQ(readable(byFlow), readable(expected));
            }

            // The one-year investment tasks: property tasks with outlays, never a current one.
            {
                SCOPED_TRACE("kind 13");
                const Lines lines = print(t, rkZadaniaInw, 0);
                QStringList listed;
                for (const QStringList& cells : lines)
                    if (cells.first().startsWith(QStringLiteral("Razem zadanie "))) listed << cells.first().mid(14).trimmed();
                QStringList property;
                for (const auto& [code, v] :
                     sums(QStringLiteral("SELECT z.KOD_Z, COUNT(*) FROM PB_ZADANIA z JOIN PB_ZADANIA_K k ON k.ID_ZADANIA = z.ID_ZADANIA"
                                         " JOIN PB_S_ZRFIN zr ON zr.ID_ZRFIN = k.ID_ZF"
                                         " WHERE z.RODZAJ = 'M' AND z.STATUS_WPI <> 1 AND z.ID_UCHWALY >= 0 AND :OD BETWEEN z.DATAH_OD AND z.DATAH_DO"
                                         " AND k.RODZAJ IN ('U', 'P') AND k.IDD = 0 AND k.ROKB <= :Y GROUP BY 1"),
                          1, p))
                    property << code;
                listed.sort();
                property.sort();
                EXPECT_EQ(readable(listed), readable(property));
                // The transport contract, a current task with outlays of the same kind, is there to be left out.
                EXPECT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA z JOIN PB_ZADANIA_K k ON k.ID_ZADANIA = z.ID_ZADANIA"
                                                " WHERE z.KOD_Z = 'DOWOZ-UM' AND z.RODZAJ = 'B' AND z.STATUS_WPI <> 1 AND k.IDD = 0"),
                                 {}),
                          0);
                EXPECT_FALSE(listed.contains(QStringLiteral("DOWOZ-UM")));
            }
        });
    }
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// "Wydatki jednostek w układzie klasyf.budż." and "Dochody i wydatki jedn. w układzie klasyf.budż."
// with "Typy jednostek" at "Wybrane" and the office's type alone marked (its box "Uwzględnij w
// kwotach planu" left as it stands), on the project of 2027 and on the change of 2026: only the
// units of the type print, and the whole's totals are theirs, the plan before of those units and
// their positions by flow as the database sums them, never the plan before of every type.
TEST_F(DemoOrganReports, AUnitTypeChosenTotalsTheUnitsOfThatTypeAlone)
{
    start();
    const QStringList office = unitsOfType(QStringLiteral("UG"));
    ASSERT_FALSE(office.isEmpty());
    for (const auto& [rokb, nr] : {std::pair{"2027", "projekt/2027"}, std::pair{"2026", "XXV/171/2026"}}) {
        SCOPED_TRACE(nr);
        onReports(QLatin1String(rokb), QLatin1String(nr), [&](TfrmBudzetORaporty& t) {
            chooseUnitType(t, QStringLiteral("UG"));
            ASSERT_FALSE(t.cbTypyJPlan->isChecked());
            for (const auto& [kind, flows] : {std::pair{int(rkWydatkiJedKlas), QStringLiteral("W")}, std::pair{int(rkDWJedKlas), QStringLiteral("DWS")}}) {
                SCOPED_TRACE(kind);
                const Lines lines = print(t, kind, 0);
                Totals printed;
                QStringList units;
                for (const QStringList& cells : lines) {
                    const QString first = cells.first().trimmed();
                    if (cells.size() == 1 && first.startsWith(QStringLiteral("Jednostka "))) units << first.mid(10);
                    if (first == QStringLiteral("Ogółem") || first.endsWith(QStringLiteral(" ogółem")) ||
                        (first.startsWith(QStringLiteral("Jednostka ")) && first.endsWith(QStringLiteral(" razem"))))
                        printed[first] = amounts(cells, 1);
                }
                EXPECT_EQ(readable(units), readable(office));
                Totals expected;
                const bool oneFlow = flows.size() == 1;
                expectFlowsOfListedUnits(expected, flows, office, oneFlow ? QStringLiteral("Ogółem") : QString());
                if (oneFlow) {
                    // The unit's own line: its plan before and its positions, by the unit's key.
                    const auto before = beforeSums(QStringLiteral("jb.KOD_JB"), 1);
                    const auto positions = printedSums(QStringLiteral("jb.KOD_JB"), 1);
                    for (const QString& unit : office) {
                        const QString key = unit + QLatin1Char('|') + flows;
                        const auto b = before.find(key);
                        const auto p = positions.find(key);
                        if (p == positions.end()) continue;
                        expected[QStringLiteral("Jednostka ") + unit + QStringLiteral(" razem")] =
                            money(b == before.end() ? 0 : b->second[0]) + QLatin1Char(' ') + money(p->second[0]);
                    }
                }
                EXPECT_EQ(readable(printed), readable(expected));
                // The whole is not the plan before of every type where the others hold plans.
                const auto all = beforeSums(QString(), 0);
                if (oneFlow && all.count(flows)) EXPECT_NE(printed[QStringLiteral("Ogółem")].section(QLatin1Char(' '), 0, 0), money(all.at(flows)[0]));
            }
        });
    }
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// "Zestawienie zadań" under the change of 2026 with "Pokaż pozycje planu" at "Wszystkie " and
// "uwzględniaj zadania WPI" ticked: the property tasks of the organ version's plans and of the
// adopted plans before it, a row per task, chapter and resolution. Each row prints the task's
// plan before (the adopted plans of the earlier resolutions of the year), its increase and
// decrease and the plan after, as the database gives them: the change's own rows move the plan by
// their amount; a row of an earlier resolution, whose amount is already inside the plan before,
// has no increase or decrease and the plan before as its plan after.
TEST_F(DemoOrganReports, TheTaskListsRowsOfEarlierResolutionsKeepThePlanBeforeAsThePlanAfter)
{
    start();
    onReports(QStringLiteral("2026"), QStringLiteral("XXV/171/2026"), [&](TfrmBudzetORaporty& t) {
        hands::Click(t.rgDrukButtons->button(rkZadania));
        hands::ChooseTab(t.pgPar, TfrmBudzetORaporty::opNaglowek);
        ASSERT_TRUE(t.cbPokazPozycje->isVisible());
        chooseItem(t.cbPokazPozycje, 1);
        hands::ChooseTab(t.pgPar, TfrmBudzetORaporty::opZadania);
        ASSERT_TRUE(t.cbWPI->isVisible());
        QTest::mouseClick(t.cbWPI, Qt::LeftButton, {}, QPoint(6, t.cbWPI->height() / 2));
        ASSERT_TRUE(t.cbWPI->isChecked());
        const Lines lines = print(t, rkZadania, 0);
        // The rows: chapter, task, plan before, increase, decrease, plan after.
        static const QRegularExpression chapter(QStringLiteral("^\\d{5}$"));
        QStringList printed;
        for (const QStringList& cells : lines)
            if (cells.size() == 6 && chapter.match(cells[0].trimmed()).hasMatch())
                printed << cells[0].trimmed() + QLatin1Char(' ') + cells[1].trimmed() + QLatin1Char(' ') + amounts(cells, 2);
        // The same rows from the database.
        QStringList expected;
        int earlierRows = 0;
        db::Statement st(form->dtmMain->DB,
                         QStringLiteral(
                             "SELECT p.ROZDZIAL, z.NAZWA, bj.ID_UCHWALY, SUM(p.WARTOSC),"
                             " (SELECT COALESCE(SUM(a.WARTOSC), 0) FROM PB_BUDZET_J_POZ a JOIN PB_BUDZET_J ab ON ab.IDSPRAW = a.IDSPRAW"
                             "  JOIN PB_UCHWALY au ON au.ID_UCHWALY = ab.ID_UCHWALY WHERE ab.STATUS = 9 AND au.ROKB = :Y AND au.ID_UCHWALY <> :U"
                             "  AND (au.DATA_U < :D OR (au.DATA_U = :D AND au.KOLEJ_U < :K)) AND a.ID_ZADANIA = p.ID_ZADANIA"
                             "  AND a.DZIAL = p.DZIAL AND a.ROZDZIAL = p.ROZDZIAL AND a.PRZEPLYW = 'W')"
                             " FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J bj ON bj.IDSPRAW = p.IDSPRAW"
                             " JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY"
                             " JOIN PB_ZADANIA z ON z.ID_ZADANIA = p.ID_ZADANIA AND :OD BETWEEN z.DATAH_OD AND z.DATAH_DO AND z.ID_UCHWALY >= 0"
                             " WHERE p.PRZEPLYW = 'W' AND z.RODZAJ = 'M'"
                             " AND (bj.IDSPRAW IN (SELECT ID_BUD_J FROM PB_BUDZET_O_J WHERE IDSPRAW = :V)"
                             "  OR (bj.STATUS = 9 AND u.ROKB = :Y AND u.ID_UCHWALY <> :U AND (u.DATA_U < :D OR (u.DATA_U = :D AND u.KOLEJ_U < :K))))"
                             " GROUP BY p.DZIAL, p.ROZDZIAL, p.ID_ZADANIA, z.NAZWA, bj.ID_UCHWALY"));
        st.bindAll(params());
        st.execute();
        while (st.next()) {
            const bool own = st.value(2).toInt() == resolution.value(QStringLiteral("ID_UCHWALY")).toInt();
            const double amount = st.doubleValue(3), before = st.doubleValue(4);
            earlierRows += own ? 0 : 1;
            expected << st.value(0).toString().trimmed() + QLatin1Char(' ') + st.value(1).toString().trimmed() + QLatin1Char(' ') +
                            QStringList{money(before), money(own && amount > 0 ? amount : 0), money(own && amount < 0 ? -amount : 0),
                                        money(own ? before + amount : before)}
                                .join(QLatin1Char(' '));
        }
        ASSERT_GT(earlierRows, 0);
        printed.sort();
        expected.sort();
        EXPECT_EQ(readable(printed), readable(expected));
    });
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// "Wydatki wg. paragrafów / żródeł" in the layout by financing source, on the project of 2027 and
// on the change of 2026: a line per source of the planned task financing of the organ version's
// plans and "Razem" under them, the same financing rows summed, as the database sums them (for the
// change its increase, decrease and the plan before of the rows shown, and the plan after).
TEST_F(DemoOrganReports, TheSourcesCloseWithTheTotalOfTheirLines)
{
    start();
    for (const auto& [rokb, nr] : {std::pair{"2027", "projekt/2027"}, std::pair{"2026", "XXV/171/2026"}}) {
        SCOPED_TRACE(nr);
        onReports(QLatin1String(rokb), QLatin1String(nr), [&](TfrmBudzetORaporty& t) {
            const Lines lines = print(t, rkWydatkiPar, 1);
            Totals printed;
            for (const QStringList& cells : lines)
                if (cells.size() >= 3 && cells[1].trimmed() == QStringLiteral("W")) printed[cells[0].trimmed()] = amounts(cells, 2);
            const QString change = isPlan() ? QString()
                                             : QStringLiteral(" SUM(CASE WHEN bj.ID_UCHWALY <> :U THEN zk.KWOTA ELSE 0 END),"
                                                              " SUM(CASE WHEN zk.KWOTA >= 0 AND bj.ID_UCHWALY = :U THEN zk.KWOTA ELSE 0 END),"
                                                              " SUM(CASE WHEN zk.KWOTA < 0 AND bj.ID_UCHWALY = :U THEN -zk.KWOTA ELSE 0 END),");
            const QString sql = QStringLiteral("SELECT %1%2 SUM(zk.KWOTA) FROM PB_ZADANIA_K zk JOIN PB_BUDZET_J_POZ p ON p.IDD = zk.IDD"
                                               " JOIN PB_BUDZET_J bj ON bj.IDSPRAW = p.IDSPRAW JOIN PB_S_ZRFIN s ON s.ID_ZRFIN = zk.ID_ZF"
                                               " JOIN PB_ZADANIA z ON z.ID_ZADANIA = p.ID_ZADANIA AND :OD BETWEEN z.DATAH_OD AND z.DATAH_DO"
                                               " AND z.ID_UCHWALY >= 0"
                                               " WHERE zk.RODZAJ = 'P' AND zk.ROK = :Y AND p.PRZEPLYW = 'W'"
                                               " AND bj.IDSPRAW IN (SELECT ID_BUD_J FROM PB_BUDZET_O_J WHERE IDSPRAW = :V)%3");
            Totals expected;
            for (const auto& [source, v] : sums(sql.arg(QStringLiteral("s.KOD_ZRFIN, "), change, QStringLiteral(" GROUP BY 1")), 1, params())) {
                QStringList figures;
                for (double x : v) figures << money(x);
                expected[source] = figures.join(QLatin1Char(' '));
            }
            ASSERT_FALSE(expected.empty());
            for (const auto& [key, v] : sums(sql.arg(QStringLiteral("'Razem', "), change, QString()), 1, params())) {
                QStringList figures;
                for (double x : v) figures << money(x);
                expected[QStringLiteral("Razem")] = figures.join(QLatin1Char(' '));
            }
            EXPECT_EQ(readable(printed), readable(expected));
        });
    }
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}
