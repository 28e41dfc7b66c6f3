// Every total the prints by classification (kinds 0, 2, 8, 9) show, as printed, against the test's
// own statements over the stored plans, under the same choices: every detail level, "Pokaż pozycje
// planu" both ways, "ukryj pozycje zerowe" on and off, the unit types all or chosen with their
// "Uwzględnij w kwotach planu" off and on. The year is the organ chain of tests/support: a third
// change beside a later open one and a later adopted one, two changes on one date, an archived and
// a working version, last year's plan, a zero position, two tasks sharing a code.
//
// The rules the statements follow, as at the third change (its date, its order among the
// resolutions of that day):
// - the change: the positions of the unit plans its selected organ version links;
// - the plan before: the adopted unit plans of the other resolutions of the year passed before it
//   (an earlier date, or the same date and a smaller order);
// - "Zmienione": the plan before of a total is that of its whole section, chapter, flow or unit
//   (of the chosen unit types only with their "Uwzględnij w kwotach planu"), "Kwota" the change;
// - "Wszystkie ": the earlier plans print too: the plan after is the sum of the rows listed, the
//   plan before that sum less the change;
// - a paragraph group of a chapter: the state before of the group's paragraphs, their change and
//   the state after (the chosen unit types always apply to them).

#include "organ_budget/OrganFixture.h"
#include "support/OrganChain.h"

#include "organ_budget/reports/BudzetODruk.h"
#include "organ_budget/SelectionLists.h"
#include "platform/report/Report.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>
#include <map>
#include <set>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::organ_budget;

namespace {

enum UnitChoice { ucAll, ucTypeOutOfPlan, ucTypeInPlan };

struct Choice {
    int kind = rkWydatkiKlas;
    int level = 1;
    int pokaz = 0;  // 0 "Zmienione", 1 "Wszystkie "
    bool hideZero = true;
    UnitChoice units = ucAll;
};

std::ostream& operator<<(std::ostream& o, const Choice& c)
{
    return o << "kind " << c.kind << " level " << c.level << " (" << DetailLevel(c.level).text.toStdString() << ") "
             << (c.pokaz ? "Wszystkie" : "Zmienione") << (c.hideZero ? " zero hidden" : " zero shown")
             << (c.units == ucAll ? "" : c.units == ucTypeOutOfPlan ? " type ZB, plan box off" : " type ZB, plan box on");
}

// Whole units as printed: "210 000" is 210000.
qint64 figure(const QString& cell)
{
    QString digits = cell;
    digits.remove(QLatin1Char(' '));
    digits.remove(QChar(0xa0));
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    return ok ? v : std::numeric_limits<qint64>::min();
}

const std::map<QString, QString> kFlowNames = {{QStringLiteral("Dochody"), QStringLiteral("D")},
                                               {QStringLiteral("Wydatki"), QStringLiteral("W")},
                                               {QStringLiteral("Stan środków"), QStringLiteral("S")}};

bool unitKind(int kind) { return kind == rkDochodyJedKlas || kind == rkWydatkiJedKlas; }

QStringList flowsOf(int kind)
{
    if (kind == rkDochodyJedKlas) return {QStringLiteral("D"), QStringLiteral("S")};
    if (kind == rkDochodyKlas) return {QStringLiteral("D")};
    return {QStringLiteral("W")};
}

}  // namespace

class KlasyfTotalsDb : public OrganFixture {
protected:
    void SetUp() override
    {
        chain = SeedOrganChain(seed(), seeded);
        start();
        current(chain.change3);
        selectVersion(chain.organ3);
        units[seed().scalar(QStringLiteral("SELECT KOD_JB FROM PB_S_JB WHERE ID_JB = :J"), {{QStringLiteral("J"), chain.unitA}}).toString().trimmed()] = chain.unitA;
        units[QStringLiteral("ZB01")] = chain.unitB;
        units[seed().scalar(QStringLiteral("SELECT KOD_JB FROM PB_S_JB WHERE ID_JB = :J"), {{QStringLiteral("J"), chain.unitC}}).toString().trimmed()] = chain.unitC;
    }

    // The print of `c` with the shipped template of its kind, as lines of cells.
    QList<QStringList> print(const Choice& c)
    {
        TBudzetODrukEnv e;
        e.frmPath = sourceDir() + QStringLiteral("/reports/");
        e.typJst = QStringLiteral("G");
        TBudzetODruk d(module(), e);
        d.ChooseKind(c.kind);
        EXPECT_FALSE(d.Listed.empty());
        d.Choices.level = c.level;
        d.Choices.pokazPozycje = c.pokaz;
        d.Controls.ukryjPozZerowe = c.hideZero;
        TSelectionLists selections;
        if (c.units != ucAll) {
            selections.List(skTypyJ).Toggle(QStringLiteral("ZB"));
            selections.SetChosen(skTypyJ, true);
            d.Selections = &selections;
            d.Choices.unitTypesInPlan = c.units == ucTypeInPlan;
        }
        QList<QStringList> lines;
        report::Report r;
        EXPECT_TRUE(d.Print(r, [&](report::Report& rep, bool) {
            rep.PrepareReport();
            for (int p = 0; p < rep.PageCount(); ++p) lines << rep.Prepared().pageLines(p);
        }));
        return lines;
    }

    // What one total stands for: a unit (its code, kinds 8, 9), flows, a section, a chapter, a
    // paragraph group.
    struct Scope {
        QString unit;
        QStringList flows;
        QString dzial, rozdzial, group;
    };
    enum Rows { Linked, Earlier, Both };

    // The sum (or the count) of the stored positions of `rows` within `scope`; `typeZB` keeps the
    // units of type ZB, `unitsIn` the units of those codes.
    qint64 own(Rows rows, const Scope& scope, bool typeZB, const QStringList& unitsIn = {}, bool count = false)
    {
        const QString linked = QStringLiteral("bj.IDSPRAW IN (SELECT ID_BUD_J FROM PB_BUDZET_O_J WHERE IDSPRAW = :V)");
        const QString earlier = QStringLiteral("(bj.STATUS = 9 AND u.ROKB = '2011' AND u.ID_UCHWALY <> :U"
                                               " AND (u.DATA_U < :D OR (u.DATA_U = :D AND u.KOLEJ_U < :K)))");
        QString sql = QStringLiteral("SELECT %1 FROM PB_BUDZET_J_POZ poz JOIN PB_BUDZET_J bj ON bj.IDSPRAW = poz.IDSPRAW"
                                     " JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY JOIN PB_S_JB jb ON jb.ID_JB = bj.ID_JB WHERE ")
                          .arg(count ? QStringLiteral("COUNT(*)") : QStringLiteral("COALESCE(SUM(poz.WARTOSC), 0)"));
        sql += rows == Linked ? linked : rows == Earlier ? earlier : QStringLiteral("(%1 OR %2)").arg(linked, earlier);
        QVariantMap p{{QStringLiteral("V"), chain.organ3}, {QStringLiteral("U"), chain.change3}, {QStringLiteral("D"), QDate(2011, 5, 10)},
                      {QStringLiteral("K"), 100}};
        QStringList flows;
        for (int i = 0; i < scope.flows.size(); ++i) {
            flows << QStringLiteral(":F%1").arg(i);
            p.insert(QStringLiteral("F%1").arg(i), scope.flows[i]);
        }
        sql += QStringLiteral(" AND poz.PRZEPLYW IN (%1)").arg(flows.join(QLatin1Char(',')));
        if (!scope.unit.isEmpty()) {
            sql += QStringLiteral(" AND bj.ID_JB = :JB");
            p.insert(QStringLiteral("JB"), units.at(scope.unit));
        }
        if (!unitsIn.isEmpty()) {
            QStringList ids;
            for (const QString& u : unitsIn) ids << QString::number(units.at(u));
            sql += QStringLiteral(" AND bj.ID_JB IN (%1)").arg(ids.join(QLatin1Char(',')));
        }
        if (!scope.dzial.isEmpty()) {
            sql += QStringLiteral(" AND poz.DZIAL = :DZ");
            p.insert(QStringLiteral("DZ"), scope.dzial);
        }
        if (!scope.rozdzial.isEmpty()) {
            sql += QStringLiteral(" AND poz.ROZDZIAL = :RZ");
            p.insert(QStringLiteral("RZ"), scope.rozdzial);
        }
        if (typeZB) sql += QStringLiteral(" AND jb.TYP_JB = 'ZB'");
        if (!scope.group.isEmpty()) {
            sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM PB_GRUPY_PAR g JOIN PB_S_GRUPY_PAR_X x ON x.ID_GRPAR = g.ID_GRPAR"
                                  " WHERE g.PAR = poz.PAR AND x.KOD_GRPAR = :G AND x.RODZAJ = 0 AND x.PRZEPLYW = poz.PRZEPLYW"
                                  " AND :D BETWEEN g.DATA_OD AND g.DATA_DO AND :D BETWEEN x.DATA_OD AND x.DATA_DO"
                                  " AND x.PAR4GSET CONTAINING poz.PAR4)");
            p.insert(QStringLiteral("G"), scope.group);
        }
        return qint64(std::llround(seed().scalar(sql, p).toDouble()));
    }
    bool rowsIn(Rows rows, const Scope& scope, bool typeZB) { return own(rows, scope, typeZB, {}, true) > 0; }

    // The units (codes) that have rows of `rows` in a flow under the unit choice.
    QStringList unitsWith(Rows rows, const QString& flow, bool typeZB)
    {
        QStringList out;
        for (const auto& [kod, id] : units) {
            (void)id;
            if (rowsIn(rows, {kod, {flow}}, typeZB)) out << kod;
        }
        return out;
    }

    // The figures a total of `scope` prints under `c`: "Zmienione" the plan before and "Kwota",
    // "Wszystkie " the plan before, the change and the plan after. `before` is the plan before a
    // total of "Zmienione" stands for (the whole scope's).
    QList<qint64> expected(const Choice& c, const Scope& scope, qint64 before)
    {
        const bool zb = c.units != ucAll;
        const qint64 change = own(Linked, scope, zb);
        if (c.pokaz == 0) return {before, change};
        const qint64 after = own(Both, scope, zb);
        return {after - change, change, after};
    }

    OrganChainSeed chain;
    std::map<QString, int> units;  // code -> id
};

// The whole table: each kind at each detail level with both choices of the positions shown, the
// zero positions and the unit choices taken in turn. Every total printed is checked; the sections
// printed are those the rows listed hold; the zero position prints only when not hidden; the
// paragraph groups print (at the levels with "grupa") after each chapter, each against its rows.
TEST_F(KlasyfTotalsDb, EveryTotalAsPrintedAgreesWithTheStoredPlans)
{
    std::vector<Choice> choices;
    int turn = 0;
    for (int kind : {int(rkDochodyKlas), int(rkWydatkiKlas), int(rkDochodyJedKlas), int(rkWydatkiJedKlas)})
        for (int level = 0; level <= 12; ++level)
            for (int pokaz : {0, 1}) {
                Choice c{kind, level, pokaz, turn % 2 == 0, UnitChoice(turn % 3)};
                choices.push_back(c);
                ++turn;
            }
    int totalsChecked = 0, groupsChecked = 0;
    for (const Choice& c : choices) {
        SCOPED_TRACE(testing::Message() << c);
        const bool zb = c.units != ucAll;
        const bool planZb = c.units == ucTypeInPlan;
        const bool byUnit = unitKind(c.kind);
        const TDetailLevel level = DetailLevel(c.level);
        const QList<QStringList> lines = print(c);
        ASSERT_FALSE(lines.isEmpty());
        QString unit, flow, dzial, rozdzial;
        std::set<std::string> sections;
        bool zeroLine = false;
        std::map<QString, QList<qint64>> groupRows;  // group -> figures of the current block
        const auto block = [&] { return unit + QLatin1Char('|') + flow + QLatin1Char('|') + dzial + QLatin1Char('|') + rozdzial; };
        QString groupsBlock;
        // The paragraph groups of a block, checked when the block is left.
        const auto checkGroups = [&] {
            if (groupsBlock.isEmpty()) return;
            const QStringList parts = groupsBlock.split(QLatin1Char('|'));
            std::map<QString, QList<qint64>> want;
            for (const char* g : {"W10", "W20", "W30", "D10"}) {
                Scope s{parts[0], {parts[1]}, parts[2], parts[3], QLatin1String(g)};
                const qint64 change = own(Linked, s, zb), before = own(Earlier, s, zb);
                if (!rowsIn(Both, s, zb)) continue;
                // A group of zeros is a zero position too.
                if (c.hideZero && change == 0 && before == 0) continue;
                want[QLatin1String(g)] = c.pokaz ? QList<qint64>{before, change, before + change} : QList<qint64>{before, change};
            }
            EXPECT_EQ(groupRows, want) << "groups of " << groupsBlock.toStdString();
            groupsChecked += int(groupRows.size());
            groupRows.clear();
            groupsBlock.clear();
        };
        for (const QStringList& cells : lines) {
            const QString first = cells.first();
            QList<qint64> figures;
            for (int i = 1; i < cells.size(); ++i) figures << figure(cells[i]);
            if (first.startsWith(QStringLiteral("Grupa "))) {
                if (groupsBlock.isEmpty()) groupsBlock = block();
                groupRows[first.section(QLatin1Char(' '), 1, 1)] = figures;
                continue;
            }
            checkGroups();
            if (first.startsWith(QStringLiteral("Jednostka ")) && !first.endsWith(QStringLiteral(" razem"))) {
                unit = first.mid(10).trimmed();
                continue;
            }
            if (kFlowNames.count(first)) {
                flow = kFlowNames.at(first);
                continue;
            }
            if (first.startsWith(QStringLiteral("Dział ")) && !first.endsWith(QStringLiteral(" razem"))) {
                dzial = first.mid(6).trimmed();
                rozdzial.clear();
                sections.insert((unit + QLatin1Char('|') + flow + QLatin1Char('|') + dzial).toStdString());
                continue;
            }
            if (first.startsWith(QStringLiteral("Rozdział "))) {
                rozdzial = first.mid(9).trimmed();
                // The chapter's plan before: the whole chapter's, or that of its lines with "Wszystkie ".
                const Scope s{unit, {flow}, dzial, rozdzial};
                const qint64 want = own(Earlier, s, c.pokaz ? zb : planZb);
                EXPECT_EQ(figures.value(0, 0), want) << "chapter " << rozdzial.toStdString();
                ++totalsChecked;
                continue;
            }
            if (first == QLatin1String("801") && cells.contains(QStringLiteral("4210"))) zeroLine = true;
            const auto check = [&](const QString& what, const Scope& s, qint64 before) {
                EXPECT_EQ(figures, expected(c, s, before)) << what.toStdString() << " in " << block().toStdString();
                ++totalsChecked;
            };
            if (first.startsWith(QStringLiteral("Dział ")) && first.endsWith(QStringLiteral(" razem"))) {
                const Scope s{unit, {flow}, dzial};
                check(first, s, own(Earlier, s, planZb));
            } else if (first.endsWith(QStringLiteral(" razem")) && kFlowNames.count(first.chopped(6))) {
                const Scope s{unit, {flow}};
                check(first, s, own(Earlier, s, planZb));
            } else if (first.startsWith(QStringLiteral("Jednostka ")) && first.endsWith(QStringLiteral(" razem"))) {
                const Scope s{unit, flowsOf(c.kind)};
                check(first, s, own(Earlier, s, planZb));
            } else if (first == QStringLiteral("Ogółem")) {
                // By unit the plan before of the whole is that of the units listed.
                const QString f = flowsOf(c.kind).first();
                const Scope s{QString(), flowsOf(c.kind)};
                check(first, s, byUnit ? own(Earlier, s, planZb, unitsWith(Linked, f, zb)) : own(Earlier, s, planZb));
            } else if (first.endsWith(QStringLiteral(" ogółem"))) {
                const QString f = kFlowNames.at(first.chopped(7));
                const Scope s{QString(), {f}};
                check(first, s, own(Earlier, s, planZb, unitsWith(Linked, f, zb)));
            }
        }
        checkGroups();
        // The sections printed: those holding rows the print lists (its change, with "Wszystkie "
        // the earlier plans too).
        std::set<std::string> want;
        for (const QString& f : flowsOf(c.kind))
            for (const char* dz : {"750", "756", "801", "900", "921"})
                for (const auto& [kod, id] : units) {
                    (void)id;
                    const Scope s{kod, {f}, QLatin1String(dz)};
                    if (!rowsIn(c.pokaz ? Both : Linked, s, zb)) continue;
                    want.insert(((byUnit ? kod : QString()) + QLatin1Char('|') + f + QLatin1Char('|') + QLatin1String(dz)).toStdString());
                }
        EXPECT_EQ(sections, want);
        // The zero position (unit A's 421, no plan before, no change) prints on the paragraph levels
        // of expenditure only when it is not hidden.
        const bool zeroListed = !zb && level.paragraph && (c.kind == rkWydatkiKlas || c.kind == rkWydatkiJedKlas);
        EXPECT_EQ(zeroLine, zeroListed && !c.hideZero);
    }
    // The prints were read: a table that found no total would pass as well.
    EXPECT_GT(totalsChecked, 0);
    EXPECT_GT(groupsChecked, 0);
}

// Expenditure with "Wszystkie " at the level "dział, rozdział, paragraf": a paragraph prints once,
// whatever resolutions its rows come from and however the print orders them, with its plan before,
// its change and the plan after (921/92109/4300: 55 000 before, 5 000 of this change, 60 000 after;
// 750/75023/4300: 240 000 less 30 000 of the first change, nothing now). At "dział, rozdział,
// grupa" no paragraph prints: each chapter closes with its paragraph groups.
TEST_F(KlasyfTotalsDb, AParagraphPrintsOnceWithItsPlanBeforeChangeAndAfter)
{
    for (int kind : {int(rkWydatkiKlas), int(rkWydatkiJedKlas)}) {
        SCOPED_TRACE(kind);
        Choice c{kind, 1, 1, true, ucAll};
        QString unit, dzial, rozdzial;
        std::map<std::string, QList<qint64>> printed, want;
        for (const QStringList& cells : print(c)) {
            const QString first = cells.first();
            if (first.startsWith(QStringLiteral("Jednostka ")) && !first.endsWith(QStringLiteral(" razem"))) unit = first.mid(10);
            if (first.startsWith(QStringLiteral("Dział ")) && !first.endsWith(QStringLiteral(" razem"))) dzial = first.mid(6);
            if (first.startsWith(QStringLiteral("Rozdział "))) rozdzial = first.mid(9);
            if (cells.size() < 3 || first != dzial || cells[1] != rozdzial) continue;
            const std::string key = (unit + QLatin1Char('|') + cells[0] + QLatin1Char('/') + cells[1] + QLatin1Char('/') + cells[2]).toStdString();
            EXPECT_EQ(printed.count(key), 0u) << "printed twice: " << key;
            QList<qint64> figures;
            for (int i = 3; i < cells.size(); ++i) figures << figure(cells[i]);
            printed[key] = figures;
        }
        // Each paragraph of the change and of the earlier plans, by the test's statements.
        db::Statement q(seed(), QStringLiteral(
            "SELECT DISTINCT jb.KOD_JB, poz.DZIAL, poz.ROZDZIAL, poz.PAR || poz.PAR4 FROM PB_BUDZET_J_POZ poz JOIN PB_BUDZET_J bj ON bj.IDSPRAW = poz.IDSPRAW"
            " JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY JOIN PB_S_JB jb ON jb.ID_JB = bj.ID_JB WHERE poz.PRZEPLYW = 'W'"
            " AND (bj.IDSPRAW IN (SELECT ID_BUD_J FROM PB_BUDZET_O_J WHERE IDSPRAW = :V) OR (bj.STATUS = 9 AND u.ROKB = '2011'"
            " AND u.ID_UCHWALY <> :U AND (u.DATA_U < :D OR (u.DATA_U = :D AND u.KOLEJ_U < 100))))"));
        q.bindAll({{QStringLiteral("V"), chain.organ3}, {QStringLiteral("U"), chain.change3}, {QStringLiteral("D"), QDate(2011, 5, 10)}});
        q.execute();
        std::vector<QStringList> paragraphs;
        while (q.next()) paragraphs.push_back({q.value(0).toString().trimmed(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
        q.close();
        for (const QStringList& p : paragraphs) {
            const QString u = kind == rkWydatkiJedKlas ? p[0] : QString();
            const std::string key = (u + QLatin1Char('|') + p[1] + QLatin1Char('/') + p[2] + QLatin1Char('/') + p[3]).toStdString();
            const QString lineSql = QStringLiteral(
                "SELECT COALESCE(SUM(poz.WARTOSC), 0) FROM PB_BUDZET_J_POZ poz JOIN PB_BUDZET_J bj ON bj.IDSPRAW = poz.IDSPRAW"
                " JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY JOIN PB_S_JB jb ON jb.ID_JB = bj.ID_JB WHERE poz.PRZEPLYW = 'W'"
                " AND poz.DZIAL = :DZ AND poz.ROZDZIAL = :RZ AND poz.PAR || poz.PAR4 = :P %2 AND %1");
            const QVariantMap values{{QStringLiteral("V"), chain.organ3}, {QStringLiteral("U"), chain.change3}, {QStringLiteral("D"), QDate(2011, 5, 10)},
                                     {QStringLiteral("DZ"), p[1]}, {QStringLiteral("RZ"), p[2]}, {QStringLiteral("P"), p[3]}, {QStringLiteral("JB"), u}};
            const QString ofUnit = u.isEmpty() ? QString() : QStringLiteral("AND jb.KOD_JB = :JB");
            QVariantMap bound = values;
            if (u.isEmpty()) bound.remove(QStringLiteral("JB"));
            const qint64 change = qint64(seed().scalar(lineSql.arg(QStringLiteral("bj.IDSPRAW IN (SELECT ID_BUD_J FROM PB_BUDZET_O_J WHERE IDSPRAW = :V)"), ofUnit), bound).toDouble());
            bound.remove(QStringLiteral("V"));
            const qint64 before = qint64(seed().scalar(lineSql.arg(QStringLiteral(
                "bj.STATUS = 9 AND u.ROKB = '2011' AND u.ID_UCHWALY <> :U AND (u.DATA_U < :D OR (u.DATA_U = :D AND u.KOLEJ_U < 100))"), ofUnit), bound).toDouble());
            if (change == 0 && before == 0) continue;  // the zero position is hidden
            want[key] = {before, change, before + change};
        }
        EXPECT_EQ(printed, want);
        const std::string road = (QString(kind == rkWydatkiJedKlas ? QStringLiteral("JB01") : QString()) + QStringLiteral("|921/92109/4300")).toStdString();
        EXPECT_EQ(printed[road], (QList<qint64>{55000, 5000, 60000}));
        const std::string office = (QString(kind == rkWydatkiJedKlas ? QStringLiteral("JB01") : QString()) + QStringLiteral("|750/75023/4300")).toStdString();
        EXPECT_EQ(printed[office], (QList<qint64>{210000, 0, 210000}));

        // "dział, rozdział, grupa": the chapters close with their groups, no paragraph prints.
        Choice groups{kind, 2, 1, true, ucAll};
        int groupLines = 0;
        for (const QStringList& cells : print(groups)) {
            EXPECT_FALSE(cells.size() > 2 && (cells[2] == QLatin1String("4300") || cells[2] == QLatin1String("4010"))) << cells.join('|').toStdString();
            if (cells.first().startsWith(QStringLiteral("Grupa "))) ++groupLines;
        }
        EXPECT_GT(groupLines, 0);
    }
}
