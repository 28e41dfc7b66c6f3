// The cross-section statements as text: the level lists for the numbered levels, the joins each
// choice needs, the change and budget statements with their totals and the execution statements,
// every value a parameter; and the grid's layout for the numbered levels.

#include "analysis/crosssection/StanDPrint.h"
#include "analysis/crosssection/StanDSql.h"
#include "analysis/filter/FilterPanel.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace tarvo::analysis;

namespace {

// Checks statement builders by comparing the text and bound values they return with expected ones
// put together here; no statement is run. A test takes the fixed context, makes options with a
// helper, changes what its case needs, and passes both to a builder with one shared filter
// condition and its parameter. The expected text is joined from the shared fragments below, so a
// changed fragment affects several tests at once. Some tests compare whole statements, where even
// doubled spaces count, and others look for fragments that must be present or absent. The
// context's values come back as expected parameters, so the two must be changed together.
THistContext context(int organ = 11)
{
    THistContext c;
    c.rokb = QStringLiteral("2011");
    c.idUchwaly = 7;
    // The two dates differ by a day, so a builder that mixed them up would fail: the default
    // statement must bind W_DATAU to 1 March and H_DATAUOD to 2 March.
    c.dataU = QDate(2011, 3, 1);
    c.dataUod = QDate(2011, 3, 2);
    c.kolejU = 2;
    c.organIdSpraw = organ;
    return c;
}

// Starts with AND because it is written to follow other conditions. Where it is the only
// condition, the builders are expected to turn that AND into the WHERE, as kWhereF shows.
const QString kF = QStringLiteral(" AND poz.PRZEPLYW=:F_PRZEPLYW");
const QVariantMap kFParams{{QStringLiteral("F_PRZEPLYW"), QStringLiteral("W")}};

// The unit plans read: the earlier adopted plans, and with an organ version also its plans.
const QString kChain = QStringLiteral(
    "SELECT DISTINCT bj2.IDSPRAW FROM PB_BUDZET_J bj2 JOIN PB_UCHWALY u2 ON bj2.ID_UCHWALY=u2.ID_UCHWALY"
    " AND u2.ROKB = :W_ROKB AND bj2.STATUS = 9 AND u2.ID_UCHWALY <> :W_ID_UCHWALY"
    " AND (u2.DATA_U < :W_DATAU OR (u2.DATA_U = :W_DATAU AND u2.KOLEJ_U < :W_KOLEJ))");
// Begins with UNION so that it can be put straight after kChain inside the same brackets. It
// belongs to a nonzero organ id only: with 0 neither this part nor W_IDSPRAW may appear.
const QString kOrgan = QStringLiteral(" UNION SELECT OJ.ID_BUD_J FROM PB_BUDZET_O_J OJ WHERE OJ.IDSPRAW=:W_IDSPRAW");
// Builds the expected FROM clause around a list of plan ids, which becomes the derived table wyb.
// The task join takes the version valid on H_DATAUOD and uses NOT EXISTS to refuse it when a
// version with a higher ID_ZHIST is valid too. Without that, a position whose task has two valid
// versions would be joined twice and its amount counted twice.
QString from(const QString& plans)
{
    return QStringLiteral("FROM (") + plans
           + QStringLiteral(
               ") wyb JOIN PB_BUDZET_J bj ON bj.IDSPRAW=wyb.IDSPRAW JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = bj.IDSPRAW"
               " JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY"
               " LEFT OUTER JOIN PB_ZADANIA zad ON (zad.ID_ZADANIA=poz.ID_ZADANIA and (CAST(:H_DATAUOD AS DATE) between zad.DATAH_OD and zad.DATAH_DO)"
               " and (zad.ID_UCHWALY>=0) and not exists (select 1 from PB_ZADANIA zad_lv where zad_lv.ID_ZADANIA=zad.ID_ZADANIA"
               " and zad_lv.ID_ZHIST>zad.ID_ZHIST and (CAST(:H_DATAUOD AS DATE) between zad_lv.DATAH_OD and zad_lv.DATAH_DO)"
               " and zad_lv.ID_UCHWALY>=0) )  LEFT OUTER JOIN PB_S_JB sjb ON sjb.ID_JB=bj.ID_JB ");
}
// The same without the tasks and units, which only a filter naming them joins, nor the resolutions,
// which only the plans of the year before by kind or date need.
QString plainFrom(const QString& plans)
{
    QString f = from(plans);
    // QString::remove drops each occurrence, but the chain's own join of PB_UCHWALY survives
    // because it uses the alias u2 and so doesn't match this text.
    f.remove(QStringLiteral(" JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY"));
    // Cutting at the task join also drops the unit join, since that one comes after it in from().
    // A change to the order of the joins there would break this shortcut.
    return f.left(f.indexOf(QStringLiteral(" LEFT OUTER JOIN PB_ZADANIA")));
}
// The spaces at both ends are part of the expected text. Before a GROUP BY fragment, which brings
// its own leading space, this gives two spaces in a row.
const QString kWhereF = QStringLiteral(" WHERE poz.PRZEPLYW=:F_PRZEPLYW ");
// The paragraph brings two columns and the task and the unit a code and a name each. The kinds
// without a level, here the group and the source, still appear as NULL under their usual names, so
// the result has the same twelve columns whichever levels are chosen.
const QString kDefaultS = QStringLiteral(
    " poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z, zad.NAZWA as NAZWA_Z,  sjb.KOD_JB, sjb.NAZWA as NAZWA_JB,"
    " NULL as KOD_GRPAR, NULL as NAZWA_GRPAR, NULL as KOD_ZRFIN, NULL as NAZWA_ZF,");
// Has the same order as the chosen part of kDefaultS, but without column aliases and without the
// NULL placeholders. The statement uses it twice, for GROUP BY and for ORDER BY.
const QString kDefaultG = QStringLiteral(" poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z, zad.NAZWA, sjb.KOD_JB, sjb.NAZWA");
const QString kAllPlaceholders = QStringLiteral(
    " NULL as DZIAL, NULL as ROZDZIAL, NULL as KOD_GRPAR, NULL as NAZWA_GRPAR, NULL as PAR, NULL as PAR4, NULL as KOD_Z, NULL as NAZWA_Z,"
    " NULL as KOD_JB, NULL as NAZWA_JB, NULL as KOD_ZRFIN, NULL as NAZWA_ZF,");

// Leaves the remaining options at the defaults of TStanDOptions. The flow is the same W that
// kFParams binds, so options and filter agree.
TStanDOptions with(TStanDLevels levels)
{
    TStanDOptions o;
    o.levels = levels;
    o.flow = QStringLiteral("W");
    return o;
}

// Gives the values for the placeholders of kChain and, with an organ, kOrgan. W_DATAU stands twice
// in the chain's text but needs one entry, because the binding is by name.
QVariantMap chainParams(bool organ = true)
{
    QVariantMap p{{QStringLiteral("W_ROKB"), QStringLiteral("2011")},
                  {QStringLiteral("W_ID_UCHWALY"), 7},
                  {QStringLiteral("W_DATAU"), QDate(2011, 3, 1)},
                  {QStringLiteral("W_KOLEJ"), 2}};
    if (organ) p.insert(QStringLiteral("W_IDSPRAW"), 11);
    return p;
}

}  // namespace

// Compares the whole change statement. A position counts in WARTOSC when its plan belongs to
// resolution S_ID and in WPLAN otherwise: 100 under resolution 7 and 40 under another one give
// WARTOSC 100 and WPLAN 40. COALESCE turns a sum without a value into 0.
TEST(StanDSqlTest, DefaultChangeStatementExactTextAndParameters)
{
    const TStanDStatement s = BuildKPStatement(context(), with(DefaultStanDLevels()), kF, kFParams);
    const QString expected = QStringLiteral("SELECT ") + kDefaultS
                             + QStringLiteral(" COALESCE(SUM(CASE WHEN bj.ID_UCHWALY=:S_ID THEN  poz.WARTOSC  ELSE 0 END), 0) AS WARTOSC, "
                                              "COALESCE(SUM(CASE WHEN bj.ID_UCHWALY<>:S_ID THEN  poz.WARTOSC  ELSE 0 END), 0) AS WPLAN ")
                             + from(kChain + kOrgan) + kWhereF + QStringLiteral(" GROUP BY ") + kDefaultG + QStringLiteral(" ORDER BY ") + kDefaultG;
    EXPECT_EQ(s.text.toStdString(), expected.toStdString());
    QVariantMap params = chainParams();
    // S_ID has the same value as W_ID_UCHWALY but is a parameter of its own: one selects the
    // column an amount counts in, the other keeps the resolution out of the chain.
    params.insert(QStringLiteral("S_ID"), 7);
    params.insert(QStringLiteral("H_DATAUOD"), QDate(2011, 3, 2));
    params.insert(kFParams);
    // Comparing the whole maps makes a surplus parameter fail as well as a missing one.
    EXPECT_EQ(s.params, params);
}

TEST(StanDSqlTest, LevelListsFollowTheNumbers)
{
    struct Case {
        const char* name;
        // The numbers stand in the fixed order section, chapter, group, paragraph, task, unit,
        // source, and 0 means the kind isn't chosen. Only their relative size matters for the
        // lists: {7, 0, 0, 1, 0, 0, 4} gives the paragraph (1), then the source (4), then DZIAL
        // (7), and the gaps between the numbers leave no trace.
        TStanDLevels levels;
        bool parents;
        // The select list goes on after the chosen kinds with NULL placeholders for the others,
        // while the group list stops there and is empty without a level. A missing source gets its
        // substitute text in the select list only; grouping uses the plain column.
        QString select, group;
    };
    const Case cases[] = {
        {"defaults", DefaultStanDLevels(), false, kDefaultS, kDefaultG},
        {"no level: placeholders only, no grouping", {0, 0, 0, 0, 0, 0, 0}, false, kAllPlaceholders, QString()},
        {"only the task, at 3", {0, 0, 0, 0, 3, 0, 0}, false,
         QStringLiteral(" zad.KOD_Z, zad.NAZWA as NAZWA_Z,  NULL as DZIAL, NULL as ROZDZIAL, NULL as KOD_GRPAR, NULL as NAZWA_GRPAR,"
                        " NULL as PAR, NULL as PAR4, NULL as KOD_JB, NULL as NAZWA_JB, NULL as KOD_ZRFIN, NULL as NAZWA_ZF,"),
         QStringLiteral(" zad.KOD_Z, zad.NAZWA")},
        {"parent tasks take the task's slot", {0, 0, 0, 0, 1, 0, 0}, true,
         QStringLiteral(" znad.KOD_Z, znad.NAZWA as NAZWA_Z,  NULL as DZIAL, NULL as ROZDZIAL, NULL as KOD_GRPAR, NULL as NAZWA_GRPAR,"
                        " NULL as PAR, NULL as PAR4, NULL as KOD_JB, NULL as NAZWA_JB, NULL as KOD_ZRFIN, NULL as NAZWA_ZF,"),
         QStringLiteral(" znad.KOD_Z, znad.NAZWA")},
        {"paragraph first, section last, gaps", {7, 0, 0, 1, 0, 0, 4}, false,
         QStringLiteral(" poz.PAR, poz.PAR4, case when zf.KOD_ZRFIN is null then 'brak źródła' else zf.KOD_ZRFIN end as KOD_ZRFIN,"
                        " zf.NAZWA as NAZWA_ZF, poz.DZIAL, NULL as ROZDZIAL, NULL as KOD_GRPAR, NULL as NAZWA_GRPAR, NULL as KOD_Z,"
                        " NULL as NAZWA_Z, NULL as KOD_JB, NULL as NAZWA_JB,"),
         QStringLiteral(" poz.PAR, poz.PAR4, zf.KOD_ZRFIN, zf.NAZWA, poz.DZIAL")},
        {"the group level", {1, 0, 2, 0, 0, 0, 0}, false,
         QStringLiteral(" poz.DZIAL, parx.KOD_GRPAR, parx.NAZWA as NAZWA_GRPAR, NULL as ROZDZIAL, NULL as PAR, NULL as PAR4, NULL as KOD_Z,"
                        " NULL as NAZWA_Z, NULL as KOD_JB, NULL as NAZWA_JB, NULL as KOD_ZRFIN, NULL as NAZWA_ZF,"),
         QStringLiteral(" poz.DZIAL, parx.KOD_GRPAR, parx.NAZWA")},
    };
    for (const Case& c : cases) {
        TStanDOptions o = with(c.levels);
        o.parentTasks = c.parents;
        const TStanDLists lists = StanDLevelLists(o);
        EXPECT_EQ(lists.select.toStdString(), c.select.toStdString()) << c.name;
        EXPECT_EQ(lists.group.toStdString(), c.group.toStdString()) << c.name;
    }
}

TEST(StanDSqlTest, EachChoiceBringsTheJoinsAndClausesItNeeds)
{
    struct Case {
        const char* name;
        // Changes the default options for the case, so a case states only what differs from the
        // default levels.
        std::function<void(TStanDOptions&)> choose;
        int organ;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    const std::vector<Case> cases = {
        {"no level: neither GROUP BY nor ORDER BY", [](TStanDOptions& o) { o.levels = {0, 0, 0, 0, 0, 0, 0}; }, 11, {},
         {"GROUP BY", "ORDER BY", "HAVING"}},
        {"parent tasks: an inner join, also without the task level",
         [](TStanDOptions& o) {
             // The task level is off here, yet the parent join must stay. Being an inner join, it
             // drops the positions whose task has no matching parent, so it decides which rows are
             // read and not just which columns are shown.
             o.parentTasks = true;
             o.levels = {1, 0, 0, 0, 0, 0, 0};
         },
         11, {" JOIN PB_ZADANIA znad ON (zad.ZAD_PARENT=znad.ID_ZADANIA and znad.ZAD_LEVEL=0 "}, {"LEFT OUTER JOIN PB_ZADANIA znad"}},
        {"the source level: outer financing join, amounts from it",
         [](TStanDOptions& o) { o.levels[skZF] = 3; }, 11,
         {" LEFT OUTER JOIN ( PB_ZADANIA_K zk JOIN PB_S_ZRFIN zf ON zk.ID_ZF=zf.ID_ZRFIN)", "THEN  zk.KWOTA  ELSE 0"}, {"poz.WARTOSC"}},
        {"the group level joins the groups at DATA_U", [](TStanDOptions& o) { o.levels[skGrPar] = 3; }, 11,
         {" left join (PB_GRUPY_PAR par join PB_S_GRUPY_PAR_X parx", "CAST(:H_DATAU AS DATE)", ":H_PRZEPLYW"}, {}},
        {"Zmienione: only changed rows", [](TStanDOptions& o) { o.zmienione = true; }, 11,
         {" HAVING SUM(CASE WHEN bj.ID_UCHWALY=:S_ID THEN poz.WARTOSC ELSE 0 END)<>0  ORDER BY"}, {"HAVING NOT"}},
        {"zero rows hidden", [](TStanDOptions& o) { o.hideZero = true; }, 11,
         {" HAVING NOT (SUM(CASE WHEN bj.ID_UCHWALY=:S_ID THEN poz.WARTOSC ELSE 0 END)=0 AND SUM(CASE WHEN bj.ID_UCHWALY<>:S_ID THEN "
          "poz.WARTOSC ELSE 0 END)=0) "},
         {}},
        {"Zmienione wins over zero rows",
         [](TStanDOptions& o) {
             // The changed-rows condition is the stricter one, so it makes the other needless. A
             // row with change 0 and plan 50 passes the zero check but not this one, while a row
             // with a nonzero change passes both.
             o.hideZero = true;
             o.zmienione = true;
         },
         11, {"<>0 "}, {"HAVING NOT"}},
        {"no organ version: the chain alone", [](TStanDOptions&) {}, 0, {}, {"PB_BUDZET_O_J", ":W_IDSPRAW"}},
    };
    for (const Case& c : cases) {
        TStanDOptions o = with(DefaultStanDLevels());
        c.choose(o);
        const TStanDStatement s = BuildKPStatement(context(c.organ), o, kF, kFParams);
        // The Polish literals are UTF-8 bytes, hence fromUtf8. The whole statement is printed on
        // failure, since a missing fragment alone wouldn't show what was built in its place.
        for (const char* p : c.present) EXPECT_TRUE(s.text.contains(QString::fromUtf8(p))) << c.name << ": " << p << "\n" << s.text.toStdString();
        for (const char* a : c.absent) EXPECT_FALSE(s.text.contains(QString::fromUtf8(a))) << c.name << ": " << a;
        // Every parameter the text names is bound, and nothing else.
        for (auto it = s.params.cbegin(); it != s.params.cend(); ++it)
            EXPECT_TRUE(s.text.contains(QLatin1Char(':') + it.key())) << c.name << ": " << it.key().toStdString();
    }
}

TEST(StanDSqlTest, ChangeTotalsExactTexts)
{
    const TStanDOptions o = with(DefaultStanDLevels());
    // The context has an organ version, but the expected text uses kChain without kOrgan: this
    // total covers the earlier adopted plans only.
    const TStanDStatement plan = BuildSumaPlanStatement(context(), o, kF, kFParams);
    EXPECT_EQ(plan.text.toStdString(), (QStringLiteral("SELECT SUM(poz.WARTOSC) AS SUMA ") + plainFrom(kChain)
                                        + QStringLiteral(" WHERE poz.WARTOSC<>0 AND poz.WARTOSC IS NOT NULL AND poz.PRZEPLYW=:F_PRZEPLYW "))
                                           .toStdString());
    // H_DATAUOD is there for the choice of the task version, so it has to go when the task join
    // goes.
    EXPECT_FALSE(plan.params.contains(QStringLiteral("H_DATAUOD")));
    TStanDOptions source = o;
    // With the source level the total adds zk.KWOTA and skips amounts that are zero or null. That
    // would discard positions without a financing row anyway, so an inner join is enough here,
    // unlike in the grid statement.
    source.levels[skZF] = 7;
    const TStanDStatement sourcePlan = BuildSumaPlanStatement(context(), source, kF, kFParams);
    // This fragment is also the tail of the outer join's text, so it can't tell the two apart. The
    // next check, that no LEFT OUTER stands before it, is what proves the inner join.
    EXPECT_TRUE(sourcePlan.text.contains(QStringLiteral(" JOIN ( PB_ZADANIA_K zk")));
    EXPECT_FALSE(sourcePlan.text.contains(QStringLiteral("LEFT OUTER JOIN ( PB_ZADANIA_K")));
    EXPECT_TRUE(sourcePlan.text.contains(QStringLiteral(" WHERE zk.KWOTA<>0 AND zk.KWOTA IS NOT NULL AND poz.PRZEPLYW=:F_PRZEPLYW ")));
}

// The totals and the grids' key statements join the tasks and the units only where a filter, the
// parent tasks or the financing rows name them.
TEST(StanDSqlTest, TasksAndUnitsJoinedOnlyWhereNamed)
{
    struct Case {
        const char* name;
        // The condition's text is what brings a join in: naming the alias zad must add the tasks,
        // and naming sjb the units.
        QString filter;
        bool parents, source;
        bool tasks, units;
    };
    const std::vector<Case> cases = {
        {"flow only", kF, false, false, false, false},
        {"a task condition", kF + QStringLiteral(" AND zad.RODZAJ<>'B'"), false, false, true, false},
        {"a unit condition", kF + QStringLiteral(" AND sjb.TYP_JB IN (:F_TJ0) "), false, false, false, true},
        {"parent tasks", kF, true, false, true, false},
        {"the source level", kF, false, true, true, false},
    };
    // The alias is part of the searched text, so the parent tasks' join, which reads the same
    // table as znad, isn't taken for this one.
    const QString taskJoin = QStringLiteral("LEFT OUTER JOIN PB_ZADANIA zad");
    const QString unitJoin = QStringLiteral("LEFT OUTER JOIN PB_S_JB sjb");
    for (const Case& c : cases) {
        TStanDOptions o = with(DefaultStanDLevels());
        o.parentTasks = c.parents;
        if (c.source) o.levels[skZF] = 7;
        const std::vector<std::pair<const char*, TStanDStatement>> statements = {
            {"plan total", BuildSumaPlanStatement(context(), o, c.filter, kFParams)},
            {"change grid", BuildStanDKeyStatement(context(), o, c.filter, kFParams, TStanDSums::Change)},
            {"budget grid", BuildStanDKeyStatement(context(), o, c.filter, kFParams, TStanDSums::Budget)},
        };
        for (const auto& [what, s] : statements) {
            EXPECT_EQ(s.text.contains(taskJoin), c.tasks) << c.name << ", " << what << "\n" << s.text.toStdString();
            EXPECT_EQ(s.text.contains(unitJoin), c.units) << c.name << ", " << what;
            // The parameter must come and go with the task join, because a value bound under a
            // name the text doesn't contain would not fit the statement.
            EXPECT_EQ(s.params.contains(QStringLiteral("H_DATAUOD")), c.tasks) << c.name << ", " << what;
        }
        if (c.source) continue;
        const TStanDStatement s = BuildStanDKeyStatement(context(), o, c.filter, kFParams, TStanDSums::Execution, 42);
        EXPECT_EQ(s.text.contains(taskJoin), c.tasks) << c.name << "\n" << s.text.toStdString();
        EXPECT_EQ(s.text.contains(unitJoin), c.units) << c.name;
    }
}

// The grid's key statement gives each position's amounts with the codes of the position and the
// ids of the task and the unit (the version of a joined task), which the grid sums; the names are
// the module's. Without a level it is the one row of the sums.
TEST(StanDSqlTest, TheGridsKeyStatementGivesPositionsByNarrowKeys)
{
    const TStanDOptions o = with(DefaultStanDLevels());
    // The task and unit ids are read from the position and its plan, so the keys need neither the
    // task nor the unit table. There is also no SUM and no GROUP BY: one row comes back for each
    // position, with its amount in one of the two columns and 0 in the other.
    const TStanDStatement change = BuildStanDKeyStatement(context(), o, kF, kFParams, TStanDSums::Change);
    EXPECT_EQ(change.text.toStdString(),
              (QStringLiteral("SELECT poz.DZIAL AS K_DZIAL, poz.ROZDZIAL AS K_ROZDZIAL, poz.PAR AS K_PAR, poz.PAR4 AS K_PAR4,"
                              " poz.ID_ZADANIA AS K_ZAD, bj.ID_JB AS K_JB,"
                              " CASE WHEN bj.ID_UCHWALY=:S_ID THEN  poz.WARTOSC  ELSE 0 END AS WARTOSC, "
                              "CASE WHEN bj.ID_UCHWALY<>:S_ID THEN  poz.WARTOSC  ELSE 0 END AS WPLAN ")
               + plainFrom(kChain + kOrgan) + kWhereF)
                  .toStdString());
    // Empty braces give seven zeros, so no level is chosen. The key list is then empty, which
    // explains the two spaces after SELECT, and the amounts are summed by the statement itself.
    const TStanDStatement total = BuildStanDKeyStatement(context(), with({}), kF, kFParams, TStanDSums::Change);
    EXPECT_TRUE(total.text.startsWith(QStringLiteral("SELECT  SUM(CASE WHEN bj.ID_UCHWALY=:S_ID THEN  poz.WARTOSC  ELSE 0 END) AS WARTOSC, ")))
        << total.text.toStdString();
    EXPECT_FALSE(total.text.contains(QStringLiteral("GROUP BY"))) << total.text.toStdString();
    TStanDOptions parents = o;
    // With parent tasks the key comes from the joined znad and not from the position. It needs
    // ID_ZHIST beside the id, because the versions of one task share ID_ZADANIA and the id alone
    // wouldn't say which one was joined.
    parents.parentTasks = true;
    parents.hideZero = true;
    const TStanDStatement budget = BuildStanDKeyStatement(context(), parents, kF, kFParams, TStanDSums::Budget);
    EXPECT_TRUE(budget.text.contains(QStringLiteral("znad.ID_ZADANIA AS K_ZAD, znad.ID_ZHIST AS K_ZHIST, bj.ID_JB AS K_JB,"))) << budget.text.toStdString();
    EXPECT_TRUE(budget.text.contains(QStringLiteral(" AS H_ROKB1 "))) << budget.text.toStdString();
    // Zero rows are to be hidden, yet no HAVING may appear: the rows are single positions here,
    // and whether a group is zero is known only after they have been summed.
    EXPECT_FALSE(budget.text.contains(QStringLiteral("HAVING")));
    EXPECT_FALSE(budget.text.contains(QStringLiteral("ORDER BY")));
    for (auto it = budget.params.cbegin(); it != budget.params.cend(); ++it)
        EXPECT_TRUE(budget.text.contains(QLatin1Char(':') + it.key())) << it.key().toStdString();
}

TEST(StanDSqlTest, BudgetColumnsOnAndOff)
{
    struct Case {
        const char* name;
        // The flags switch PlanUbR, PlanUbRnD and PlanR_2 in that order. A column that is off
        // stays in the result as a typed NULL, so readers find the same column names either way.
        bool plan1, planPoZ, plan2;
        std::vector<const char*> present;
        // The parameters the chosen columns add. The years count back from the context's 2011, so
        // S_ROKB1 is 2010 and S_ROKB2 is 2009, both bound as text.
        QVariantMap extra;
    };
    // The date limits PlanUbRnD and is inclusive: a 2010 resolution of 30 June still counts, one
    // of 1 July doesn't.
    const QDate date(2010, 6, 30);
    // The plans of two years before are narrowed by kind already in the list of plans, so PlanR_2
    // only tests the year. Those of the year before are listed without regard to kind or date,
    // since two columns with different conditions draw on them, and each column has to test its
    // own condition.
    const std::vector<Case> cases = {
        {"all off: blanks and the chain",
         false, false, false,
         {" CAST(NULL as DOUBLE PRECISION) as PlanUbR,  CAST(NULL as DOUBLE PRECISION) as PlanUbRnD,  CAST(NULL as DOUBLE PRECISION) as PlanR_2 FROM",
          " AND u2.KOLEJ_U < :W_KOLEJ)) UNION SELECT OJ.ID_BUD_J FROM PB_BUDZET_O_J OJ WHERE OJ.IDSPRAW=:W_IDSPRAW) wyb JOIN"},
         {}},
        {"all on",
         true, true, true,
         {" COALESCE(SUM(CASE WHEN bj.ROK=:S_ROKB1 and   (  (u.TYPSPR='PB' and u.PODTYP=8) or (u.TYPSPR='KP' and u.PODTYP=1) ) THEN   poz.WARTOSC   ELSE 0 END), 0) AS PlanUbR, ",
          " COALESCE(SUM(CASE WHEN bj.ROK=:S_ROKB1 and   u.DATA_U<=:S_DATAPOZ THEN   poz.WARTOSC   ELSE 0 END), 0) AS PlanUbRnD, ",
          " COALESCE(SUM(CASE WHEN bj.ROK=:S_ROKB2 THEN   poz.WARTOSC   ELSE 0 END), 0) AS PlanR_2 FROM",
          " WHERE OJ.IDSPRAW=:W_IDSPRAW UNION SELECT bj3.IDSPRAW FROM PB_BUDZET_J bj3 WHERE bj3.STATUS = 9 AND bj3.ROK = :S_ROKB1"
          " UNION SELECT bj4.IDSPRAW FROM PB_BUDZET_J bj4 JOIN PB_UCHWALY u4 ON bj4.ID_UCHWALY=u4.ID_UCHWALY"
          " WHERE bj4.STATUS = 9 AND bj4.ROK = :S_ROKB2 AND ((u4.TYPSPR='PB' and u4.PODTYP=8) OR (u4.TYPSPR='KP' and u4.PODTYP=1))) wyb JOIN"},
         {{QStringLiteral("S_ROKB1"), QStringLiteral("2010")}, {QStringLiteral("S_ROKB2"), QStringLiteral("2009")},
          {QStringLiteral("S_DATAPOZ"), date}}},
        {"only the date column brings the year before into the plans read",
         false, true, false,
         {" WHERE OJ.IDSPRAW=:W_IDSPRAW UNION SELECT bj3.IDSPRAW FROM PB_BUDZET_J bj3 WHERE bj3.STATUS = 9 AND bj3.ROK = :S_ROKB1) wyb JOIN",
          " CAST(NULL as DOUBLE PRECISION) as PlanUbR, "},
         {{QStringLiteral("S_ROKB1"), QStringLiteral("2010")}, {QStringLiteral("S_DATAPOZ"), date}}},
    };
    for (const Case& c : cases) {
        TStanDOptions o = with(DefaultStanDLevels());
        o.plan1 = c.plan1;
        o.planPoZ = c.planPoZ;
        // Set even where the column is off. The loop over the parameters below then shows that the
        // date isn't bound unless the text uses it.
        o.planPoZDate = date;
        o.plan2 = c.plan2;
        const TStanDStatement s = BuildPBStatement(context(), o, kF, kFParams);
        EXPECT_TRUE(s.text.startsWith(QStringLiteral("SELECT ") + kDefaultS + QStringLiteral(" COALESCE(SUM(CASE WHEN bj.ROK=:S_ROKB THEN poz.WARTOSC ELSE 0 END), 0) AS TarvoR, ")))
            << c.name << "\n" << s.text.toStdString();
        for (const char* p : c.present) EXPECT_TRUE(s.text.contains(QString::fromUtf8(p))) << c.name << ": " << p << "\n" << s.text.toStdString();
        EXPECT_EQ(s.params.value(QStringLiteral("S_ROKB")), QVariant(QStringLiteral("2011"))) << c.name;
        for (auto it = c.extra.cbegin(); it != c.extra.cend(); ++it) EXPECT_EQ(s.params.value(it.key()), it.value()) << c.name;
        for (auto it = s.params.cbegin(); it != s.params.cend(); ++it)
            EXPECT_TRUE(s.text.contains(QLatin1Char(':') + it.key())) << c.name << ": " << it.key().toStdString();
        // The grid's key statement sums the same columns over the plans, each marked once for the
        // columns it counts in: the resolutions are joined to the plans (for the year before by
        // kind or date), never to every position, and the years are not compared per position.
        const TStanDStatement keys = BuildStanDKeyStatement(context(), o, kF, kFParams, TStanDSums::Budget);
        // Each entry holds whether the column is on, the mark the plan list carries for it, and
        // the name of the amount. A plan whose K_R is 1 adds its positions' amounts to TarvoR;
        // with any other mark they add 0.
        const std::vector<std::tuple<bool, const char*, const char*>> columns{
            {true, "K_R", "TarvoR"}, {c.plan1, "K_UBR", "PlanUbR"}, {c.planPoZ, "K_UBRND", "PlanUbRnD"}, {c.plan2, "K_R2", "PlanR_2"}};
        for (const auto& [on, mark, name] : columns) {
            const QString summed = QStringLiteral("CASE wyb.%1 WHEN 1 THEN poz.WARTOSC ELSE 0 END AS %2").arg(QLatin1String(mark), QLatin1String(name));
            const QString blank = QStringLiteral("CAST(NULL as DOUBLE PRECISION) as %1").arg(QLatin1String(name));
            EXPECT_TRUE(keys.text.contains(on ? summed : blank)) << c.name << ": " << name << "\n" << keys.text.toStdString();
            // The character after the mark has to be checked because some marks begin others: a
            // bare search for K_R would also find K_R2, and K_UBR would find K_UBRND.
            EXPECT_EQ(keys.text.contains(QStringLiteral(" AS ") + QLatin1String(mark) + QLatin1Char(' ')) ||
                          keys.text.contains(QStringLiteral(" AS ") + QLatin1String(mark) + QLatin1Char(',')),
                      on)
                << c.name << ": " << mark;
        }
        EXPECT_EQ(keys.text.contains(QStringLiteral(" JOIN PB_UCHWALY pu ON")), c.plan1 || c.planPoZ) << c.name;
        EXPECT_FALSE(keys.text.contains(QStringLiteral(" JOIN PB_UCHWALY u ON"))) << c.name;
        EXPECT_FALSE(keys.text.contains(QStringLiteral("bj.ROK"))) << c.name;
        for (auto it = keys.params.cbegin(); it != keys.params.cend(); ++it) {
            EXPECT_TRUE(keys.text.contains(QLatin1Char(':') + it.key())) << c.name << ": " << it.key().toStdString();
            // Parameters with the same name must have the same value in both statements, or the
            // grid and the full statement would show different amounts. Names found in only one of
            // them are left out of the comparison.
            if (s.params.contains(it.key())) EXPECT_EQ(it.value(), s.params.value(it.key())) << c.name << ": " << it.key().toStdString();
        }
    }
}

TEST(StanDSqlTest, ExecutionStatementsBindTheDocumentAsAnInteger)
{
    TStanDOptions o = with(DefaultStanDLevels());
    // The execution rows come from other tables, so the unit key is taken from pwj, not bj, and no
    // chain of plans is read. The year bound is the one before the context's, 2010 for 2011.
    const TStanDStatement s = BuildStanDKeyStatement(context(), o, kF, kFParams, TStanDSums::Execution, 42);
    EXPECT_EQ(s.text.toStdString(),
              (QStringLiteral("SELECT poz.DZIAL AS K_DZIAL, poz.ROZDZIAL AS K_ROZDZIAL, poz.PAR AS K_PAR, poz.PAR4 AS K_PAR4,"
                              " poz.ID_ZADANIA AS K_ZAD, pwj.ID_JB AS K_JB, poz.WARTOSC AS WARTOSC "
                              " FROM PB_PWYK_J pwj JOIN PB_PWYK_J_POZ poz ON pwj.ID_PWYK_J=poz.ID_PWYK_J JOIN PB_PWYK pw ON pw.ID_PWYK=pwj.ID_PWYK "
                              " WHERE pw.STATUS=1 AND pw.ROKB=:S_ROKB1 AND pwj.ID_PWYK=:S_PWYK ")
               + kF)
                  .toStdString());
    // The type needs its own check: toInt() would turn the text "42" into 42 as well, so the value
    // check alone would pass for a string.
    EXPECT_EQ(s.params.value(QStringLiteral("S_PWYK")).typeId(), QMetaType::Int);
    EXPECT_EQ(s.params.value(QStringLiteral("S_PWYK")).toInt(), 42);
    EXPECT_EQ(s.params.value(QStringLiteral("S_ROKB1")), QVariant(QStringLiteral("2010")));

    // Both documents in one statement: each row says its document.
    const TStanDStatement both = BuildStanDKeyStatement(context(), o, kF, kFParams, TStanDSums::Execution, 42, 43);
    EXPECT_TRUE(both.text.startsWith(QStringLiteral("SELECT pwj.ID_PWYK AS K_PWYK, poz.DZIAL AS K_DZIAL,"))) << both.text.toStdString();
    EXPECT_TRUE(both.text.contains(QStringLiteral(" AND pwj.ID_PWYK IN (:S_PWYK, :S_PWYK2) "))) << both.text.toStdString();
    EXPECT_FALSE(both.text.contains(QStringLiteral("GROUP BY"))) << both.text.toStdString();
    for (const auto& [name, id] : {std::pair{"S_PWYK", 42}, std::pair{"S_PWYK2", 43}}) {
        EXPECT_EQ(both.params.value(QLatin1String(name)).typeId(), QMetaType::Int) << name;
        EXPECT_EQ(both.params.value(QLatin1String(name)).toInt(), id) << name;
    }
}

TEST(StanDSqlTest, PanelConditionsOnTheJoinsTheHostMade)
{
    TFilterPanel p;
    p.SetFlow(QStringLiteral("W"));
    p.SetDictionary(ckZadNad, {{QStringLiteral("ZN1"), QStringLiteral("Nadrzędne"), {}, {}}});
    // Group 5 has paragraph 401 and fourth digit 0, while group 6 has neither. The two forms of
    // the condition differ on this: without the join the group is spelled out as paragraph values,
    // with it both groups are named by id, the empty one included.
    p.SetDictionary(ckGrPar, {{QStringLiteral("5"), QStringLiteral("Płace"), {QStringLiteral("401")}, QStringLiteral("0")},
                              {QStringLiteral("6"), QStringLiteral("Puste"), {}, {}}});
    for (TCheckList l : {ckZadNad, ckGrPar}) {
        p.SetWybrane(l, true);
        for (int r = 0; r < int(p.Pair(l).dictionary.size()); ++r) p.SetChecked(l, r, true);
    }
    const TFilterConditions subquery = p.BuildFilterConditions();
    EXPECT_TRUE(subquery.text.contains(QStringLiteral("zad.ZAD_PARENT in ( SELECT ID_ZADANIA FROM PB_ZADANIA WHERE ")));
    EXPECT_TRUE(subquery.text.contains(QStringLiteral("(poz.PAR IN (:F_GP0P_0)) AND (poz.PAR4 IN (:F_GP0D_0))")));
    // The flags are read when the conditions are built, so the same panel gives both forms. They
    // may be set only for a statement that really joins znad and par, because the direct
    // conditions use these aliases and the statement would be invalid without them.
    p.ParentTaskJoin = true;
    p.GroupJoin = true;
    const TFilterConditions direct = p.BuildFilterConditions();
    EXPECT_TRUE(direct.text.contains(QStringLiteral(" AND ((znad.KOD_Z=:F_ZNK_0 AND znad.NAZWA=:F_ZNN_0)) "))) << direct.text.toStdString();
    EXPECT_TRUE(direct.text.contains(QStringLiteral(" AND ((par.ID_GRPAR IN (:F_GD_0, :F_GD_1))) "))) << direct.text.toStdString();
    EXPECT_FALSE(direct.text.contains(QStringLiteral("ZAD_PARENT")));
    // The dictionary holds the group's id as text, "5", but the value must be bound as an integer.
    EXPECT_EQ(direct.params.value(QStringLiteral("F_GD_0")).typeId(), QMetaType::Int);
}

TEST(StanDSqlTest, LayoutPlacesTheChosenKindsByNumberAndTheOthersInOrder)
{
    struct Case {
        const char* name;
        TStanDLevels levels;
        // A level number is a slot here, and the kinds without one fill the free slots in the
        // standard order. For {7, 0, 0, 0, 5, 0, 0} the task takes slot 5 and DZIAL slot 7;
        // ROZDZIAL, the group, the paragraph and the unit fill 1 to 4, and the source gets 6.
        std::array<TStanDKind, skCount> kinds;
        // Seven kinds make eight columns, because the paragraph always brings PAR4 right after
        // PAR. Whatever follows the paragraph is therefore one column further on than its slot.
        std::array<const char*, 8> fields;
    };
    const Case cases[] = {
        {"defaults", DefaultStanDLevels(), {skDzial, skRozdzial, skGrPar, skPar, skZadanie, skJB, skZF},
         {"DZIAL", "ROZDZIAL", "KOD_GRPAR", "PAR", "PAR4", "KOD_Z", "KOD_JB", "KOD_ZRFIN"}},
        {"only the task at 3", {0, 0, 0, 0, 3, 0, 0}, {skDzial, skRozdzial, skZadanie, skGrPar, skPar, skJB, skZF},
         {"DZIAL", "ROZDZIAL", "KOD_Z", "KOD_GRPAR", "PAR", "PAR4", "KOD_JB", "KOD_ZRFIN"}},
        {"the paragraph at 1 shifts the others by its fourth digit", {2, 0, 0, 1, 0, 0, 0},
         {skPar, skDzial, skRozdzial, skGrPar, skZadanie, skJB, skZF},
         {"PAR", "PAR4", "DZIAL", "ROZDZIAL", "KOD_GRPAR", "KOD_Z", "KOD_JB", "KOD_ZRFIN"}},
        {"gaps: 7 and 5", {7, 0, 0, 0, 5, 0, 0}, {skRozdzial, skGrPar, skPar, skJB, skZadanie, skZF, skDzial},
         {"ROZDZIAL", "KOD_GRPAR", "PAR", "PAR4", "KOD_JB", "KOD_Z", "KOD_ZRFIN", "DZIAL"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StanDLayout(c.levels), c.kinds) << c.name;
        const auto columns = StanDDataColumns(c.levels, false);
        for (size_t i = 0; i < 8; ++i) EXPECT_EQ(columns[i].field.toStdString(), c.fields[i]) << c.name << " column " << i;
    }
    // The pixel widths of each grid.
    const auto change = StanDDataColumns(DefaultStanDLevels(), false);
    const auto budget = StanDDataColumns(DefaultStanDLevels(), true);
    // The widths follow the default column order, so the fifth value, 16 or 15, belongs to PAR4.
    // The same column is narrower in the budget grid throughout.
    const std::array<int, 8> changeWidths{38, 46, 64, 36, 16, 110, 65, 120}, budgetWidths{28, 41, 38, 29, 15, 77, 59, 78};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(change[i].width, changeWidths[i]) << i;
        EXPECT_EQ(budget[i].width, budgetWidths[i]) << i;
    }
    // Repeats: both marked, others not; "--" never repeats.
    const auto repeated = RepeatedLevels({1, 1, 0, 0, 0, 3, 0});
    // The first two kinds share number 1 and are both marked, the single 3 is not. The four zeros
    // are equal too, but 0 is no choice and so doesn't count as a repeat.
    EXPECT_EQ(repeated, (std::array<bool, skCount>{true, true, false, false, false, false, false}));
    EXPECT_EQ(RepeatedLevels(DefaultStanDLevels()), (std::array<bool, skCount>{}));
}

// The parent-task print's statement comes from the builder and reads as the grid's statement with
// the insertions the window made: PLANPO before the first FROM in change mode, the task's own code
// beside the parent task in the select list, after it in GROUP BY and ORDER BY. With the source
// level the plan after sums the cost rows, not the positions once per cost row.
TEST(StanDSqlTest, ParentTaskVariantIsTheGridStatementWithTheInsertions)
{
    struct Case {
        const char* name;
        TStanDLevels levels;
        bool budget, zmienione;
    };
    const std::vector<Case> cases = {
        {"defaults, change", DefaultStanDLevels(), false, false},
        {"defaults, budget", DefaultStanDLevels(), true, false},
        {"task first, change, changed only", {2, 3, 0, 4, 1, 0, 0}, false, true},
        {"task last, budget", {1, 0, 0, 0, 2, 0, 0}, true, false},
        {"task alone, change", {0, 0, 0, 0, 1, 0, 0}, false, false},
        {"with the source level, change", {1, 0, 0, 0, 2, 0, 3}, false, false},
        {"with the group level, budget", {1, 0, 2, 3, 4, 0, 0}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TStanDOptions o;
        o.levels = c.levels;
        o.parentTasks = true;
        o.zmienione = c.zmienione;
        // The budget cases also switch on the year-before column, so the variant is checked with
        // its S_ROKB1 parameter and the joined resolutions as well.
        o.plan1 = c.budget;
        // Builds with the same context and filter each time, so the grid statement and its variant
        // can differ only through the options passed in.
        auto build = [&](const TStanDOptions& x) {
            return c.budget ? BuildPBStatement(context(), x, kF, kFParams) : BuildKPStatement(context(), x, kF, kFParams);
        };
        const TStanDStatement grid = build(o);
        TStanDOptions v = o;
        v.parentVariant = true;
        const TStanDStatement variant = build(v);
        QString expected = StanDParentTaskVariant(grid.text, c.budget, true);
        // The text insertion writes the sum over poz.WARTOSC, while the builder must sum the cost
        // rows when the source is joined. A position of 100 with cost rows of 60 and 40 appears
        // twice in the join: summing poz.WARTOSC gives 200, summing zk.KWOTA gives 100.
        if (o.Level(skZF)) expected.replace(QStringLiteral("SUM(poz.WARTOSC) as PLANPO"), QStringLiteral("SUM(zk.KWOTA) as PLANPO"));
        EXPECT_EQ(variant.text.toStdString(), expected.toStdString());
        // The insertions use columns the statement already joins and bring no placeholder of their
        // own, so the grid's parameters serve the variant unchanged.
        EXPECT_EQ(variant.params, grid.params);
        EXPECT_TRUE(variant.text.contains(QStringLiteral("zad.KOD_Z as KOD_ZZ")));
        EXPECT_EQ(variant.text.contains(QStringLiteral("as PLANPO")), !c.budget);
    }
    // Without parent tasks, or without the task level, the variant is the grid's statement.
    TStanDOptions o;
    o.parentVariant = true;
    const QString noParents = BuildKPStatement(context(), o, kF, kFParams).text;
    EXPECT_FALSE(noParents.contains(QStringLiteral("KOD_ZZ")));
    // The two ways report "nothing to insert" differently: the builder returns a statement without
    // KOD_ZZ, the text function returns an empty string, which a caller must not run as a
    // statement.
    EXPECT_TRUE(StanDParentTaskVariant(noParents, false, true).isEmpty());
    o.parentTasks = true;
    // Parent tasks stay on here but the task has number 0, so there is no parent task column to
    // put the task's own code beside.
    o.levels = {1, 2, 0, 4, 0, 6, 0};
    const QString noTask = BuildKPStatement(context(), o, kF, kFParams).text;
    EXPECT_FALSE(noTask.contains(QStringLiteral("KOD_ZZ")));
    EXPECT_TRUE(StanDParentTaskVariant(noTask, false, false).isEmpty());
}
