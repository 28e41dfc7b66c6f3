/*
 * Composes the SQL of the income and expenditure reports by classification, plain or unit by unit,
 * as lists of lines that later steps append to, filter and reuse. Build makes the positions in
 * qryBO and a shared body of paragraph-group sums, gives both the option filters, and hands the
 * body through qryBOx to SetQryGrPar, which derives the group, section, flow and comparison
 * statements. SetQryBOxPWyk then adds the execution sums linked to those results. SetKolumnowy
 * comes last, because it rebuilds qryBO from its finished text. The queries, list parameters and
 * links live in the TBudzetODruk passed along.
 */
#include "organ_budget/reports/BudzetOKlasyf.h"
#include "organ_budget/reports/SumsBeforeTasks.h"

#include <algorithm>

namespace tarvo::organ_budget {

namespace {

// Tests whether the group's digit set contains the position's PAR4 as a substring: with PAR4Gset
// '057', PAR4 '5' passes and '6' does not. The statement must have the aliases sgrp and poz.
const QString kInSet = QStringLiteral("(sgrp.PAR4Gset LIKE '%'||poz.PAR4||'%')");
// Serves both select lists and GROUP BY clauses, so it must hold no column alias. It ends without
// a comma, and a column put after it brings its own.
const QString kGroupCols = QStringLiteral("sgrp.KOD_GRPAR, sgrp.KOD_R, sgrp.LEVEL_GRP, sgrp.NAZWA ");

bool unitKind(int kind) { return kind == rkDochodyJedKlas || kind == rkWydatkiJedKlas; }
// Whatever is not income is treated as expenditure in this family, with flow W instead of D;
// Handles keeps other kinds out.
bool incomeKind(int kind) { return kind == rkDochodyKlas || kind == rkDochodyJedKlas; }
// The match is case sensitive, so the option 'x' is not found in a parameter that holds 'X'.
bool has(const QString& param, char letter) { return param.contains(QLatin1Char(letter)); }

// The code the group datasets of the unit kinds sum under: the unit's, or by parent unit the
// parent's (jbp, joined after the unit by parentJoin), as the positions print.
QString unitCode(const TBudzetODruk& d) { return d.ByParentUnit() ? QStringLiteral("jbp.KOD_JB") : QStringLiteral("jb.KOD_JB"); }
// The ON clause names jb, so these lines must follow the PB_S_JB join. As an inner join it leaves
// out rows whose unit has no matching parent.
QStringList parentJoin(const TBudzetODruk& d)
{
    if (!d.ByParentUnit()) return {};
    return {QStringLiteral(" JOIN PB_S_JB jbp ON jbp.ID_JB=jb.ID_PARENT ")};
}
// Gives the code with a trailing comma, so that it can be put in front of further columns, and
// nothing in the totals mode. The same text goes into select lists, GROUP BY and ORDER BY.
QString unitColumn(const TBudzetODruk& d, int mode) { return mode == gpmUnits ? QLatin1Char(' ') + unitCode(d) + QStringLiteral(", ") : QString(); }
// The link counterpart of unitColumn: statements that select the unit code must also be matched on
// it, or a detail would show the rows of other units.
QString unitKey(int mode) { return mode == gpmUnits ? QStringLiteral(" KOD_JB; ") : QString(); }

// The sgrp join of the classification statements: groups of kind 0 valid at DATA_U.
QStringList groupJoin()
{
    // Needs PB_GRUPY_PAR joined as grp before it. A paragraph assigned to two valid groups yields
    // two rows, so sums made over this join hold for one group and cannot simply be added up
    // across groups.
    return {QStringLiteral(" JOIN PB_S_GRUPY_PAR_X sgrp ON (sgrp.ID_GRPAR=grp.ID_GRPAR AND sgrp.RODZAJ=0 "),
            QStringLiteral("   AND (:DATA_U BETWEEN sgrp.DATA_OD and sgrp.DATA_DO) ) ")};
}

// The positions of the linked plans.
QString linkedCondition(const TBudzetODruk& d) { return QStringLiteral(" AND ") + d.LinkedCondition() + QLatin1Char(' '); }

// The positions of the adopted plans of the earlier resolutions of the year.
QString beforeCondition(const TBudzetODruk& d) { return QStringLiteral(" AND ") + d.EarlierCondition(false) + QLatin1Char(' '); }

// The positions of the linked plans or of the earlier adopted ones.
QString bothCondition(const TBudzetODruk& d)
{
    // The outer brackets keep the OR inside one condition. Without them AND would bind tighter,
    // and the earlier plans would pass without the flow test and the filters that stand before it.
    return QStringLiteral(" AND (") + d.LinkedCondition() + QStringLiteral(" OR ") + d.EarlierCondition(false) + QStringLiteral(") ");
}

QString groupLine(const TBudzetODruk& d, int mode, bool noChapter)
{
    // The columns must match the plain columns selected by classificationBody: the unit code in
    // the unit mode, the chapter unless the report has no chapter level, then the group columns. A
    // column selected but not grouped makes the server reject the statement.
    return (mode == gpmUnits ? QStringLiteral(" GROUP BY ") + unitCode(d) + QStringLiteral(", poz.PRZEPLYW, poz.DZIAL, ") : QStringLiteral(" GROUP BY poz.PRZEPLYW, poz.DZIAL, ")) +
           (noChapter ? QString() : QStringLiteral("poz.ROZDZIAL, ")) + kGroupCols;
}

// With "M": the same sum for the county part's tasks.
QStringList twinColumn(const QString& param)
{
    // Empty without "M", so callers can add it unconditionally. It is led by a comma and so must
    // follow a select list that ends without one.
    if (!has(param, 'M')) return {};
    return {QStringLiteral(", SUM(case when zad.TYP_PG = 'P' AND ") + kInSet + QStringLiteral(" then poz.WARTOSC else 0 end) as WARTOSC_P ")};
}

// Increase, decrease (negated) and the plan before, each over the group's digits: each column led
// by " , " (`leadingCommas`), or followed by a comma but the last.
QStringList changeColumns(bool leadingCommas)
{
    // With leading commas the six lines continue a select list; otherwise they open one. The last
    // line ends bare in both forms, so the caller adds a comma when more columns follow.
    const QString lead = leadingCommas ? QStringLiteral(" , ") : QStringLiteral("        ");
    const QString indent = leadingCommas ? QStringLiteral("    ") : QStringLiteral("          ");
    const QString comma = leadingCommas ? QString() : QStringLiteral(", ");
    // Amounts of 100 and -30 in the current resolution and 500 in an earlier one give Zwiekszenie
    // 100, Zmniejszenie 30 and PlanPoZ 500. A zero amount falls under the increases, which changes
    // no sum.
    return {lead + QStringLiteral("SUM(CASE WHEN (poz.WARTOSC >= 0) AND (bj.ID_UCHWALY=:ID_UCHWALY) AND ") + kInSet,
            indent + QStringLiteral("THEN poz.WARTOSC ELSE 0 END) AS Zwiekszenie ") + comma,
            lead + QStringLiteral("SUM(CASE WHEN (poz.WARTOSC < 0) AND (bj.ID_UCHWALY=:ID_UCHWALY) AND ") + kInSet,
            indent + QStringLiteral("THEN -poz.WARTOSC ELSE 0 END) AS Zmniejszenie ") + comma,
            lead + QStringLiteral("SUM(CASE WHEN bj.ID_UCHWALY<>:ID_UCHWALY AND ") + kInSet,
            indent + QStringLiteral("THEN poz.WARTOSC ELSE 0 END) AS PlanPoZ ")};
}

// The state columns by the print dates (bound as parameters), with "M" their county twins; each
// line as `lead` + column + `trail`. Over the group's fourth digits, or over every position of the
// flow without `groupTest`.
QStringList stateColumns(const QString& param, const QString& lead, const QString& trail, bool groupTest = true)
{
    // The columns are cumulative, not separate periods: a position counts in the column of each
    // date that is not before the date of its resolution.
    static const std::pair<const char*, const char*> cols[] = {{"dataStan", "Plan_UPoZ"}, {"dataUchwB", "Plan_UUchw"}, {"dataProj", "Plan_UProj"}};
    const QString inSet = groupTest ? QStringLiteral(" AND ") + kInSet : QString();
    QStringList out;
    // The first pass writes the three plain columns and the second their _P twins, so a statement
    // gains three columns, or six with "M". The ORDER BY numbers in SetQryBOxU count on that.
    for (const QString& part : {QString(), QStringLiteral("zad.TYP_PG = 'P' AND ")}) {
        if (!part.isEmpty() && !has(param, 'M')) break;
        for (const auto& [p, c] : cols)
            out << lead + QStringLiteral("SUM(case when %1uchw.DATA_U <= :%2%3 then poz.WARTOSC else 0 end) as %4%5")
                              .arg(part, QLatin1String(p), inSet, QLatin1String(c), part.isEmpty() ? QString() : QStringLiteral("_P")) +
                       trail;
    }
    return out;
}

void bindStateDates(TBudzetODruk& d, TReportQuery& q)
{
    // An unset date is bound as a day in 1899, so that resolutions dated later fail the <= test
    // and the column sums to 0.
    const auto orZero = [](const QDate& day) { return day.isValid() ? day : QDate(1899, 12, 30); };
    // Looking for one name is enough because stateColumns writes the three dates together, and a
    // statement without them gets no parameters it does not name. The SQL must therefore be
    // complete before this call.
    if (!q.sql.Text().contains(QLatin1String(":dataStan"))) return;
    q.params.insert(QStringLiteral("dataStan"), orZero(d.ParDr.dataStan));
    q.params.insert(QStringLiteral("dataUchwB"), orZero(d.ParDr.dataUchwB));
    q.params.insert(QStringLiteral("dataProj"), orZero(d.ParDr.dataProj));
}

// The lines of `sql` from its main FROM line on (the first that starts with FROM: a sub-select
// in the select list holds the word too), without those holding any of `skip`.
QStringList fromPart(const TSqlLines& sql, const QStringList& skip)
{
    QStringList out;
    // Stays -1 when no line starts with FROM, and then the result is empty. The main FROM must
    // open its own line; the sub-select of rodzajColumn keeps its FROM inside a line and is passed
    // over.
    int from = -1;
    for (int i = 0; i < sql.Count() && from < 0; ++i)
        if (sql.Line(i).trimmed().startsWith(QLatin1String("FROM "), Qt::CaseInsensitive)) from = i;
    for (int i = std::max(from, 0); from >= 0 && i < sql.Count(); ++i) {
        const QString& l = sql.Line(i);
        // A line is dropped whole when it holds a skip word anywhere, in either letter case.
        // "GROUP" removes the grouping but spares tables such as PB_GRUPY_PAR, which are spelt
        // differently.
        if (std::none_of(skip.begin(), skip.end(), [&](const QString& w) { return l.contains(w, Qt::CaseInsensitive); })) out << l;
    }
    return out;
}

// The standard parameters of a paragraph-group statement and its flow; the statement runs with
// the positions summed before the groups and the task are joined where it has that shape
// (SumsBeforeGroupJoin), its lines stay as built.
void bindGroupStatement(TBudzetODruk& d, TReportQuery& q, const QString& flow)
{
    d.SetParamsSQL(q);
    q.params.insert(QStringLiteral("PRZEPLYW"), flow);
    bindStateDates(d, q);
    d.Apply(q);
    // The rewritten text goes to the dataset alone. SetQryGrPar still cuts later statements out of
    // q.sql, so these lines must not change here. An empty result means that the statement runs as
    // written.
    const QString summed = SumsBeforeGroupJoin(q.sql);
    if (!summed.isEmpty()) q.ds.SetSql(summed);  // the bound values stay
}

// ---- the flow totals of the group sums ----

// The positions of the flow with the report's filters, without the paragraph groups: the from-part
// of the totals by flow, each position counted once.
TSqlLines flowFromPart(TBudzetODruk& d)
{
    // A position of 100 whose paragraph lies in two groups appears in both group sums, 200
    // together, but once here. The aliases match those of the body, so the same filter lines fit
    // both statements.
    TSqlLines b{QStringLiteral(" FROM PB_BUDZET_J_POZ poz "), QStringLiteral(" JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW ")};
    b.Add(d.TaskJoin());
    b.Add({QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB "), QStringLiteral(" JOIN PB_UCHWALY uchw ON bj.ID_UCHWALY = uchw.ID_UCHWALY "),
           QStringLiteral(" WHERE 1=1 "), QStringLiteral(" AND poz.PRZEPLYW=:PRZEPLYW ")});
    return b;
}

// The select of a total by flow: the amount, with "M" its county twin.
QStringList flowSelect(const QString& param)
{
    // The county twin tests the task, so the from-part added after this must contain the task
    // join.
    QStringList l{QStringLiteral(" SELECT poz.PRZEPLYW, SUM(poz.WARTOSC) AS WARTOSC ")};
    if (has(param, 'M')) l << QStringLiteral(", SUM(case when zad.TYP_PG = 'P' then poz.WARTOSC else 0 end) as WARTOSC_P ");
    return l;
}

// A total by flow bound as the group sums are (the same dates, the state dates, the flow) and
// opened.
void openFlowTotal(TBudzetODruk& d, TReportQuery& q, const QString& flow)
{
    // The SQL must be whole before this call, since the dataset opens at once. No rewriting is
    // tried as in bindGroupStatement, because there is no group join to sum ahead of.
    d.SetParamsSQL(q);
    q.params.insert(QStringLiteral("PRZEPLYW"), flow);
    bindStateDates(d, q);
    d.Apply(q);
    q.ds.Open();
}

// Makes q a detail of master on fields of the same name on both sides, so both statements must
// select the fields listed. It only sets the link; opening is left to the caller.
void link(TReportQuery& q, TReportQuery& master, const QString& fields)
{
    q.master = &master.ds;
    q.masterFields = fields;
    q.linkFields = fields;
}

// ---- the family's option filters ----

struct TKlasFilters {
    // A list stays empty when nothing is chosen, so adding it then leaves a statement unchanged.
    QStringList taskKinds, taskGroups, parGroups, parGroupSums;
};

// Numbers the parameter prefixes so that two lists bound in one report cannot share a name: a
// first call with RODZ gives KRODZ1_, a following one with GRZAD gives KGRZAD2_. Build sets it
// back to 0, so the same choices give the same names again.
int serial = 0;
QString prefix(const char* p) { return QStringLiteral("K%1%2_").arg(QLatin1String(p)).arg(++serial); }

// Keys that are not whole numbers are dropped without notice: "12 " gives 12 and "abc" nothing. A
// list with no usable key then counts as no choice.
std::vector<int> toIds(const QStringList& keys)
{
    std::vector<int> ids;
    for (const QString& k : keys)
        if (bool ok = false; k.trimmed().toInt(&ok), ok) ids.push_back(k.trimmed().toInt());
    return ids;
}

TKlasFilters klasFilters(TBudzetODruk& d, int kind)
{
    TKlasFilters f;
    const bool income = incomeKind(kind);
    std::vector<int> kinds, groups, parGroups, sums;
    // Income and expenditure keep separate selection lists. Without a Selections object the
    // paragraph groups from Choices can still apply.
    if (d.Selections) {
        kinds = toIds(d.Selections->GetSelectionList(income ? skRodzZD : skRodzZW));
        groups = toIds(d.Selections->GetSelectionList(income ? skGrZD : skGrZW));
        parGroups = toIds(d.Selections->GetSelectionList(income ? skGrParDSel : skGrParSel));
        sums = toIds(d.Selections->GetSelectionList(income ? skGrP0 : skGrP));
    }
    // The order of the two fallbacks matters: the summed groups fall back to the paragraph groups
    // after these have taken the value from Choices. With nothing chosen anywhere both stay empty
    // and no filter is made.
    if (parGroups.empty()) parGroups = d.Choices.parGroups;
    if (sums.empty()) sums = parGroups;
    // The condition texts hold named placeholders, and their values go into the driver's list
    // parameters here. A condition added without this call would refer to names that have no
    // value.
    const auto bind = [&](const TBoundList& l) { d.ListParams.insert(l.params); };
    if (!kinds.empty()) {
        const TBoundList l = BindIds(QStringLiteral("zad.GRUPA_WZP"), kinds, prefix("RODZ"));
        bind(l);
        f.taskKinds << QStringLiteral(" AND ") + l.condition + QLatin1Char(' ');
    }
    if (!groups.empty()) {
        const TBoundList l = BindIds(QStringLiteral("ID_GRZ"), groups, prefix("GRZAD"));
        bind(l);
        // IN with a sub-select lets a task that belongs to several chosen groups count once, where
        // a join would repeat its positions.
        f.taskGroups << QStringLiteral(" AND poz.ID_ZADANIA IN( SELECT ID_ZADANIA FROM PB_GRUPY_Z ")
                     << QStringLiteral(" WHERE ") + l.condition + QStringLiteral(" ) ");
    }
    if (!parGroups.empty()) {
        const TBoundList l = ParGroupCondition(parGroups, prefix("PARGR"));
        bind(l);
        // Added as ParGroupCondition returns it, without the " AND " that the other three lists
        // get here.
        f.parGroups << l.condition;
    }
    if (!sums.empty()) {
        // The condition names sgrp, so this list fits statements that join the groups. The
        // positions and the totals by flow have no such alias and must not get it.
        const TBoundList l = BindIds(QStringLiteral("sgrp.ID_GRPAR"), sums, prefix("SUMGR"));
        bind(l);
        f.parGroupSums << QStringLiteral(" AND ") + l.condition + QLatin1Char(' ');
    }
    return f;
}

// ---- qryBO ----

QString baseOrderingLine(int kind, const QString& param, bool executive, bool taskLevel)
{
    // RODZAJ can be ordered by name because positions gives the computed column that alias. It
    // separates the B rows from the M rows before the finer levels.
    const QString head = QStringLiteral(" ORDER BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, ") +
                         (kind == rkDochodyKlas && has(param, 'R') ? QStringLiteral("RODZAJ, ") : QString());
    // The unit kinds put the unit first; the executive option and "J" have no effect on their
    // ordering.
    if (unitKind(kind))
        return taskLevel ? QStringLiteral(" ORDER BY KOD_JB, poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, zad.KOD_Z, poz.PAR, poz.PAR4, uchw.DATA_U, uchw.KOLEJ_U ")
                         : QStringLiteral(" ORDER BY KOD_JB, poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z, uchw.DATA_U, uchw.KOLEJ_U ");
    // Tested before "J", so the executive layout wins when both are set. Here the unit follows the
    // date and order number of the resolution instead of preceding them.
    if (executive)
        return head + (taskLevel ? QStringLiteral("zad.KOD_Z, poz.PAR, poz.PAR4, uchw.DATA_U, uchw.KOLEJ_U, KOD_JB ")
                                 : QStringLiteral("poz.PAR, poz.PAR4, uchw.DATA_U, uchw.KOLEJ_U, KOD_JB, zad.KOD_Z "));
    // Without "J" the unit stands below task and paragraph but above the resolution. With it the
    // unit moves above the task, which at task level puts it directly under the chapter.
    if (!has(param, 'J'))
        return head + (taskLevel ? QStringLiteral("zad.KOD_Z, poz.PAR, poz.PAR4, KOD_JB, uchw.DATA_U, uchw.KOLEJ_U ")
                                 : QStringLiteral("poz.PAR, poz.PAR4, zad.KOD_Z, KOD_JB, uchw.DATA_U, uchw.KOLEJ_U "));
    return head + (taskLevel ? QStringLiteral("KOD_JB, zad.KOD_Z, poz.PAR, poz.PAR4, uchw.DATA_U, uchw.KOLEJ_U ")
                             : QStringLiteral("poz.PAR, poz.PAR4, KOD_JB, zad.KOD_Z, uchw.DATA_U, uchw.KOLEJ_U "));
}

// Two tasks may share a code: the task's id follows its code, so that each task's rows stay together.
QString orderingLine(int kind, const QString& param, bool executive, bool taskLevel)
{
    QString line = baseOrderingLine(kind, param, executive, taskLevel);
    const QString code = QStringLiteral("zad.KOD_Z");
    const int at = line.indexOf(code);
    // For example "zad.KOD_Z, poz.PAR" becomes "zad.KOD_Z, poz.ID_ZADANIA, poz.PAR". The comma is
    // part of the inserted text, so this also works where the code closes the line.
    if (at >= 0) line.insert(at + code.size(), QStringLiteral(", poz.ID_ZADANIA"));
    return line;
}

QStringList rodzajColumn(const QString& tail)
{
    // Gives B to paragraphs of a group under KOD_0 'B000' that is valid at :DATAH, and M to the
    // others. The aliases grp and sgrp belong to the sub-select. The caller passes ", " as `tail`
    // when more columns follow.
    return {QStringLiteral(" CASE WHEN poz.PAR IN (SELECT PAR FROM PB_GRUPY_PAR grp "),
            QStringLiteral("                       JOIN PB_S_GRUPY_PAR_X sgrp ON (sgrp.ID_GRPAR=grp.ID_GRPAR AND sgrp.RODZAJ=0 "),
            QStringLiteral("                                       AND (:DATAH BETWEEN sgrp.DATA_OD and sgrp.DATA_DO)) "),
            QStringLiteral("                       WHERE sgrp.KOD_0='B000') "), QStringLiteral("      THEN 'B' ELSE 'M' END AS RODZAJ") + tail};
}

// Returns the statement with its WHERE brackets closed but without ORDER BY, so that Build can
// append AND filters first and the ordering after them.
TSqlLines positions(TBudzetODruk& d, int kind)
{
    const QString param = d.Param();
    const bool income = incomeKind(kind);
    TSqlLines s{QStringLiteral(" SELECT bj.ID_UCHWALY, ")};
    s.Add(d.Choices.ubRok ? QStringLiteral(" ") + TBudzetODruk::YearAmount() + QStringLiteral(" AS WARTOSC, ") : QStringLiteral(" poz.WARTOSC, "));
    s.Add({QStringLiteral(" poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, "), QStringLiteral(" poz.IDD as IDD, ")});
    if (has(param, 'R')) s.Add(rodzajColumn(QStringLiteral(", ")));
    else s.Add(QStringLiteral(" zad.RODZAJ, "));
    // By parent unit the parent's code and id take the names KOD_JB and ID_JB, so links and
    // lookups that use these names work in both cases.
    s.Add(d.ByParentUnit() ? QStringLiteral(" zad.KOD_Z, zad.GRUPA_WZP, jb.KOD_PARENT KOD_JB, poz.ID_ZADANIA, jb.ID_PARENT ID_JB, zad.NAZWA ")
                            : QStringLiteral(" zad.KOD_Z, zad.GRUPA_WZP, jb.KOD_JB, poz.ID_ZADANIA, bj.ID_JB, zad.NAZWA "));
    const QStringList plans = {QStringLiteral(" JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "),
                               QStringLiteral(" JOIN PB_UCHWALY uchw ON bj.ID_UCHWALY = uchw.ID_UCHWALY ")};
    s.Add(QStringLiteral(" FROM PB_BUDZET_J_POZ poz "));
    if (income) {
        s.Add(d.TaskJoin());
        s.Add(plans);
    } else {
        s.Add(plans);
        s.Add(d.TaskJoin());
    }
    // The outer join keeps a position whose unit the view does not hold; its jb columns are then
    // null.
    s.Add(QStringLiteral(" LEFT OUTER JOIN V_PB_S_JB jb ON jb.ID_JB=bj.ID_JB "));
    // Opens two brackets around the alternative sources of rows, and the code below closes both in
    // each combination of options. Filters added later then apply to the whole choice and not just
    // to its last alternative.
    s.Add(QStringLiteral(" WHERE ((") + d.LinkedCondition() + QLatin1Char(' '));
    const bool all = d.Choices.pokazPozycje == 1;
    // Expenditure leaves the earlier plans out when the current document is a plan; income takes
    // them whenever all positions are shown.
    if (all && (income || !d.Ctx.current.isPlan())) s.Add(d.EarlierPlans(false));
    // Last year's adopted plans join with the option "ubiegły rok" (their amounts zeroed above).
    const QString lastYear = d.Choices.ubRok ? QStringLiteral("OR ") + d.LastYearCondition(QString::number(d.Ctx.current.rokb.toInt() - 1)) +
                                                   QStringLiteral(" ) ")
                                             : QString();
    // The executive branch is an alternative to showing all positions; when both options are set,
    // showing all wins.
    const bool executive = !all && d.Choices.uklWyk;
    // For income the inner bracket closes before the executive branch and last year's condition;
    // for expenditure last year's condition falls inside it. lastYear carries its own closing
    // bracket, so it replaces the plain " ) " and must not be added beside it.
    if (income) {
        s.Add(QStringLiteral(" ) "));
        if (executive) s.Add(d.ExecutiveBranch());
        s.Add(d.Choices.ubRok ? lastYear : QStringLiteral(" ) "));
    } else {
        s.Add(d.Choices.ubRok ? lastYear : QStringLiteral(" ) "));
        if (executive) s.Add(d.ExecutiveBranch());
        s.Add(QStringLiteral(" ) "));
    }
    return s;
}

// ---- the classification body ----

TSqlLines classificationBody(TBudzetODruk& d, int kind)
{
    // Holds no SELECT and no GROUP BY: callers put a type column or other columns in front, and
    // conditions and grouping behind. Keep the pieces on their own lines, because SetQryGrPar
    // later drops lines by the words they hold.
    const QString param = d.Param();
    TSqlLines b{QStringLiteral(" SUM(CASE "), QStringLiteral("  WHEN ") + kInSet, QStringLiteral("  THEN poz.WARTOSC ELSE 0 END) WARTOSC, poz.PRZEPLYW, "),
                QStringLiteral(" poz.DZIAL, ") + d.ChapterColumn() + QLatin1Char(' ')};
    if (unitKind(kind)) b.Add(QLatin1Char(' ') + unitCode(d) + QStringLiteral(", "));
    b.Add(QStringLiteral(" ") + kGroupCols);
    if (has(param, 'M'))
        b.Add({QStringLiteral(", SUM(case when zad.TYP_PG = 'P' "), QStringLiteral("  AND ") + kInSet,
               QStringLiteral("      then poz.WARTOSC else 0 end) as WARTOSC_P ")});
    // Every table joined explicitly: a later ON clause may name any table before it.
    b.Add(QStringLiteral(" FROM PB_GRUPY_PAR grp "));
    b.Add(groupJoin());
    // The join on PAR brings in the whole paragraph, and the digit test inside the SUM decides
    // which PAR4 counts. A group can therefore come out as a row with the sum 0.
    b.Add({QStringLiteral(" JOIN PB_BUDZET_J_POZ poz ON grp.PAR=poz.PAR "), QStringLiteral(" JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW ")});
    b.Add(d.TaskJoin());
    b.Add(QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB "));
    if (unitKind(kind)) b.Add(parentJoin(d));
    // The flow is tested on the position and on the group, so that a group of the other flow does
    // not collect amounts through a paragraph they share.
    b.Add({QStringLiteral(" JOIN PB_UCHWALY uchw ON bj.ID_UCHWALY = uchw.ID_UCHWALY "),
           QStringLiteral(" WHERE 1=1 "), QStringLiteral(" AND poz.PRZEPLYW=:PRZEPLYW "), QStringLiteral(" AND sgrp.PRZEPLYW=:PRZEPLYW "),
           QStringLiteral(" AND :DATA_U BETWEEN grp.DATA_OD AND grp.DATA_DO ")});
    return b;
}

// ---- task kinds by paragraph group (kinds 2 and 9) ----

void buildTaskKindsByGroup(TBudzetODruk& d, const TKlasFilters& f)
{
    const QString param = d.Param();
    const QString c = d.ChapterColumn();
    const bool k = has(param, 'K');
    TReportQuery& q = d.qryBOxz;
    q.Reset({QStringLiteral(" SELECT SUM(CASE "), QStringLiteral("  WHEN ") + kInSet,
             QStringLiteral("  THEN poz.WARTOSC ELSE 0 END) WARTOSC, poz.PRZEPLYW, "), QStringLiteral(" poz.DZIAL, ") + c});
    // With "K" the rows go down to the paragraph group and carry increase, decrease and plan
    // before. Otherwise the task kind stands directly under the section and chapter.
    if (k) {
        q.sql.Add({QStringLiteral(" sgrp.KOD_GRPAR, "), QStringLiteral(" sgrp.NAZWA AS NAZ_GRPAR, sgrp.LEVEL_GRP ")});
        // The task-kind columns follow these lines, so the last one needs the comma that
        // changeColumns leaves out.
        QStringList cols = changeColumns(true);
        cols.last() += QStringLiteral(", ");
        q.sql.Add(cols);
    }
    q.sql.Add(QStringLiteral(" grz.KOD, grz.NAZWA, grz.KOD_0 "));
    q.sql.Add(QStringLiteral(" FROM PB_GRUPY_PAR grp "));
    q.sql.Add(groupJoin());
    q.sql.Add({QStringLiteral(" JOIN PB_BUDZET_J_POZ poz ON grp.PAR=poz.PAR "), QStringLiteral(" JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW ")});
    q.sql.Add(d.TaskJoin());
    // The outer join keeps positions of tasks that have no kind; they come as a row whose kind
    // code and name are null.
    q.sql.Add({QStringLiteral(" LEFT OUTER JOIN PB_S_GRUPYZ grz ON zad.GRUPA_WZP=grz.ID_GRZ "), QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB "),
               QStringLiteral(" WHERE 1=1 "), QStringLiteral(" AND poz.PRZEPLYW=:PRZEPLYW "), QStringLiteral(" AND sgrp.PRZEPLYW=:PRZEPLYW "),
               QStringLiteral(" AND :DATA_U BETWEEN grp.DATA_OD AND grp.DATA_DO "), QStringLiteral(" AND ( ")});
    q.sql.Add(d.LinkedPlans());
    // The earlier adopted plans always count here, whatever the positions shown.
    q.sql.Add(d.EarlierPlans(true));
    // Closes the bracket opened after AND, so that the filters below hold for the linked and the
    // earlier plans alike.
    q.sql.Add(QStringLiteral(" ) "));
    q.sql.Add(f.taskKinds);
    q.sql.Add(f.parGroupSums);
    q.sql.Add(d.PartFilter());
    if (k) {
        q.sql.Add(QStringLiteral(" GROUP BY poz.PRZEPLYW, poz.DZIAL, ") + c +
                  QStringLiteral("sgrp.KOD_GRPAR, sgrp.NAZWA, sgrp.LEVEL_GRP, grz.KOD, grz.NAZWA, grz.KOD_0 "));
        q.sql.Add(QStringLiteral(" ORDER BY poz.PRZEPLYW, poz.DZIAL, ") + c + QStringLiteral("sgrp.KOD_GRPAR, grz.KOD "));
        // The master must carry KOD_GRPAR. In a change this is qryBOx1, which has one row per
        // group where qryBOx can have three, one for each type.
        link(q, d.Ctx.current.isPlan() ? d.qryBOx : d.qryBOx1, QStringLiteral("DZIAL") + d.ChapterKey() + QStringLiteral(";KOD_GRPAR"));
    } else {
        q.sql.Add(QStringLiteral(" GROUP BY poz.PRZEPLYW, poz.DZIAL, ") + c + QStringLiteral("grz.KOD, grz.NAZWA, grz.KOD_0 "));
        q.sql.Add(QStringLiteral(" ORDER BY poz.PRZEPLYW, poz.DZIAL, ") + c + QStringLiteral("grz.KOD "));
        link(q, d.qryBO, QStringLiteral("DZIAL") + d.ChapterKey());
    }
    // The flow is fixed because Build calls this for expenditure kinds alone.
    bindGroupStatement(d, q, QStringLiteral("W"));
    d.Links[QStringLiteral("frDBDataSet3")] = &q.ds;
    // When the chosen level shows no groups, the statement is bound and published but not opened
    // here.
    if (DetailLevel(d.Choices.level).group) q.ds.Open();
}

// ---- the plan-before statements of the unit kinds ----

void unitPlanBefore(TBudzetODruk& d, bool taskLevel)
{
    // By parent unit the sums stand under the parent, as the positions do.
    const QString unit = d.PlanUnitColumn();
    // Takes the text by value because replace alters it in place. In the select the expression
    // from PlanUnitColumn gets the alias ID_JB, so the lookup keys keep working, while GROUP BY
    // repeats it without the alias.
    const auto byUnit = [&](QString text) {
        return text.replace(QStringLiteral("SELECT bj.ID_JB,"), QStringLiteral("SELECT ") + unit + QStringLiteral(" ID_JB,"))
            .replace(QStringLiteral("BY bj.ID_JB,"), QStringLiteral("BY ") + unit + QLatin1Char(','));
    };
    // Changes a plan-before statement and the lookup field of qryBO together. The key must name
    // columns found in both, and these columns must be the level at which the plan is summed, or
    // the lookup would find the amount of a different level.
    const auto set = [&](TReportQuery& q, const QString& select, const QString& group, const char* field, const QString& key) {
        // An empty select keeps the statement's own select and adds just the grouping.
        if (!select.isEmpty()) q.sql.Replace(QStringLiteral("SELECT"), byUnit(select));
        q.sql.Add(byUnit(group));
        // Without a field name the lookup keeps the key it already has.
        if (!field) return;
        data::FieldDef& def = d.qryBO.ds.FieldByName(field).Def();
        def.keyFields = key;
        def.lookupKeyFields = key;
    };
    // The order of task and paragraph decides which is the subtotal. At task level PlanKodZ sums a
    // task over its paragraphs and PlanP is one paragraph within the task. Otherwise PlanP sums a
    // paragraph over its tasks and PlanKodZ is one task within the paragraph.
    if (taskLevel) {
        set(d.qryBOPoZP, QStringLiteral(" SELECT bj.ID_JB, poz.DZIAL, poz.ROZDZIAL, zad.KOD_Z, poz.PAR, poz.PAR4, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ "),
            QStringLiteral(" GROUP BY bj.ID_JB, poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, zad.KOD_Z, poz.PAR, poz.PAR4 "), "PlanP",
            QStringLiteral("ID_JB;PRZEPLYW;DZIAL;ROZDZIAL;KOD_Z;PAR;PAR4"));
        set(d.qryBOPoZKodZ, QStringLiteral(" SELECT bj.ID_JB, poz.DZIAL, poz.ROZDZIAL, zad.KOD_Z, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ "),
            QStringLiteral(" GROUP BY bj.ID_JB, poz.DZIAL, poz.ROZDZIAL, zad.KOD_Z, poz.PRZEPLYW "), "PlanKodZ",
            QStringLiteral("ID_JB;PRZEPLYW;DZIAL;ROZDZIAL;KOD_Z"));
    } else {
        set(d.qryBOPoZP, QStringLiteral(" SELECT bj.ID_JB, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ "),
            QStringLiteral(" GROUP BY bj.ID_JB, poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4 "), "PlanP",
            QStringLiteral("ID_JB;PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4"));
        set(d.qryBOPoZKodZ,
            QStringLiteral(" SELECT bj.ID_JB, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ "),
            QStringLiteral(" GROUP BY bj.ID_JB, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z, poz.PRZEPLYW "), "PlanKodZ",
            QStringLiteral("ID_JB;PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4;KOD_Z"));
    }
    set(d.qryBOPoZR, QStringLiteral(" SELECT bj.ID_JB, poz.DZIAL, poz.ROZDZIAL, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ "),
        QStringLiteral(" GROUP BY bj.ID_JB, poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL "), "PlanR", QStringLiteral("ID_JB;PRZEPLYW;DZIAL;ROZDZIAL"));
    set(d.qryBOPoZD, QStringLiteral(" SELECT bj.ID_JB, poz.DZIAL, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ "),
        QStringLiteral(" GROUP BY bj.ID_JB, poz.PRZEPLYW, poz.DZIAL "), "PlanD", QStringLiteral("ID_JB;PRZEPLYW;DZIAL"));
    set(d.qryBOPoZJB, QString(), QStringLiteral(" GROUP BY bj.ID_JB, poz.PRZEPLYW "), nullptr, {});
    set(d.qryBOPoZSum, QString(), QStringLiteral(" GROUP BY poz.PRZEPLYW "), nullptr, {});
    // The grouping the common tail leaves to a kind that groups itself.
    set(d.qryBOPoZZad, QString(), QStringLiteral(" GROUP BY poz.DZIAL, poz.ROZDZIAL, poz.ID_ZADANIA, poz.PRZEPLYW "), nullptr, {});
}

// The lookup keys of the six plan-before statements, for their detail links.
QString lookupKey(TBudzetODruk& d, const char* field) { return d.qryBO.ds.FieldByName(field).Def().lookupKeyFields; }

}  // namespace

// Fits statements that have poz joined with sgrp. The text ends without a comma, so the caller
// adds one before further columns.
QString GroupSumColumn() { return QStringLiteral("SUM(CASE   WHEN ") + kInSet + QStringLiteral("  THEN poz.WARTOSC ELSE 0 END) WARTOSC"); }

bool TBudzetOKlasyf::Handles(int kind) const
{
    return kind == rkDochodyKlas || kind == rkWydatkiKlas || kind == rkDochodyJedKlas || kind == rkWydatkiJedKlas;
}

TKindBuild TBudzetOKlasyf::Build(TBudzetODruk& d, int kind)
{
    serial = 0;
    const QString param = d.Param();
    const bool income = incomeKind(kind);
    const bool units = unitKind(kind);
    const QString flow = income ? QStringLiteral("D") : QStringLiteral("W");
    const bool taskLevel = IsTaskLevel(param, d.Choices.level);
    const bool groupLevel = DetailLevel(d.Choices.level).group;

    // 1. The positions and the lists.
    d.qryBO.params.clear();
    TSqlLines bo = positions(d, kind);
    const TKlasFilters f = klasFilters(d, kind);
    // 3. The classification body, and beside it the from-part of the totals by flow, which gets
    // every filter of the body but the choice of the groups summed.
    TSqlLines body = classificationBody(d, kind);
    // bo, body and flowBody end in an open list of AND conditions, so a filter can be added to
    // them as plain lines. Grouping and ordering must wait until the last filter is in.
    TSqlLines flowBody = flowFromPart(d);
    // Build adds to these six statements and does not reset them, so their base text must be in
    // place before it runs.
    const std::vector<TReportQuery*> before = {&d.qryBOPoZD, &d.qryBOPoZR, &d.qryBOPoZP, &d.qryBOPoZJB, &d.qryBOPoZSum, &d.qryBOPoZKodZ};
    const auto toBefore = [&](const QStringList& lines) {
        for (TReportQuery* q : before) q->sql.Add(lines);
    };
    // Both lists go to the driver at the end of the filters; the execution list is also passed to
    // SetQryBOxPWyk below.
    QStringList execution, comparison;
    // A filter of the positions and the body; with its "Uwzględnij w kwotach planu" also of the
    // plan before and the two lists.
    const auto filter = [&](const QStringList& lines, bool inPlan) {
        bo.Add(lines);
        body.Add(lines);
        flowBody.Add(lines);
        // With the option off, the filter still narrows the positions and the group sums, but the
        // plan before keeps its full amount.
        if (!inPlan) return;
        execution << lines;
        comparison << lines;
        toBefore(lines);
    };
    // 4. The option filters.
    filter(f.taskKinds, d.Choices.taskKindsInPlan);
    // Read once and used twice: added to the positions now, and to the body and the totals by flow
    // in step 6.
    const QStringList chapters = d.ChapterFilter();
    const QStringList parents = d.ParentTaskFilter();
    bo.Add(chapters);
    bo.Add(parents);
    filter(f.taskGroups, d.Choices.taskGroupsInPlan);
    // The part filter reaches both lists whatever the options are, but it is not added to the
    // plan-before statements here.
    const QStringList part = d.PartFilter();
    bo.Add(part);
    body.Add(part);
    flowBody.Add(part);
    execution << part;
    comparison << part;
    bo.Add(f.parGroups);
    // Expenditure sums follow the chosen paragraph groups in any case, income sums only with the
    // option set. The execution list gets the condition for income alone.
    if (!income || d.Choices.parGroupsInPlan) {
        comparison << f.parGroups;
        toBefore(f.parGroups);
        body.Add(f.parGroups);
        flowBody.Add(f.parGroups);
        if (income) execution << f.parGroups;
    }
    body.Add(f.parGroupSums);
    const QStringList unitTypes = d.UnitTypeFilter();
    bo.Add(unitTypes);
    body.Add(unitTypes);
    flowBody.Add(unitTypes);
    // This option governs the two lists; the plan-before statements get no unit-type filter here.
    if (d.Choices.unitTypesInPlan) {
        execution << unitTypes;
        comparison << unitTypes;
    }
    // 5. The ordering and the plan before.
    QString order = orderingLine(kind, param, d.Choices.uklWyk, taskLevel);
    // Above paragraph level the rows of one task must stand together, so the paragraph leaves the
    // ordering: "poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z" becomes "poz.ROZDZIAL, zad.KOD_Z".
    // The text searched for must match the spelling in baseOrderingLine exactly.
    if (!income && !DetailLevel(d.Choices.level).paragraph) order.replace(QStringLiteral(", poz.PAR, poz.PAR4"), QString());
    bo.Add(order);
    // Must come after the last filter: it closes the plan-before statements with GROUP BY, and an
    // AND line added later would land behind it.
    if (units) unitPlanBefore(d, taskLevel);
    // 6. The chapter and parent-task filters reach the body too.
    body.Add(chapters);
    body.Add(parents);
    flowBody.Add(chapters);
    flowBody.Add(parents);
    d.qryBO.sql = bo;
    d.ExecutionList = execution;
    d.ComparisonList = comparison;

    // 7. The paragraph-group datasets.
    d.qryBOx.Reset(body.Lines());
    SetQryGrPar(d, flow, units ? gpmUnits : gpmTotals, flowBody);
    SetQryBOxPWyk(d, flow, kind, execution);

    // 8. Task-kind columns and the plan before as details of the positions.
    if (has(param, 'K')) {
        // Splits the plan before into five more columns by the KOD_0 code of the task's kind. An
        // amount whose kind lies outside these five codes stays in PlanPoZ and appears in none of
        // them.
        QString cols;
        for (const char* code : {"100", "200", "300", "400", "600"})
            cols += QStringLiteral(", SUM(CASE WHEN (zad.GRUPA_WZP IN (SELECT ID_GRZ FROM PB_S_GRUPYZ WHERE KOD_0 = '%1') )"
                                   " THEN poz.WARTOSC ELSE 0 END) as PlanPoZ_%1")
                        .arg(QLatin1String(code));
        std::vector<TSqlLines*> lines;
        for (TReportQuery* q : before) lines.push_back(&q->sql);
        InsertPoZColumns(lines, cols);
    }
    // Pairs each plan-before statement with the lookup field of the positions that shows it. The
    // link reuses the keys of that field, so the key changes made by unitPlanBefore carry over and
    // this must run after it.
    const std::pair<TReportQuery*, const char*> details[] = {{&d.qryBOPoZJB, "PlanJB"}, {&d.qryBOPoZD, "PlanD"}, {&d.qryBOPoZR, "PlanR"},
                                                             {&d.qryBOPoZP, "PlanP"},   {&d.qryBOPoZKodZ, "PlanKodZ"}, {&d.qryBOPoZSum, "PlanSum"}};
    for (const auto& [q, field] : details) {
        const bool r = q == &d.qryBOPoZD || q == &d.qryBOPoZR;
        // "K" links all six statements, while "R" alone links just the section and chapter plans.
        if (has(param, 'K') || (r && has(param, 'R'))) link(*q, d.qryBO, lookupKey(d, field));
    }
    if (!income) buildTaskKindsByGroup(d, f);

    // 10. The column layout.
    SetKolumnowy(d, flow);
    TKindBuild b;
    // Tells the driver that unitPlanBefore has already added the GROUP BY lines to the plan-before
    // statements.
    b.ownGrouping = units;
    b.wantsGrPar = income || groupLevel;
    return b;
}

// ---- the paragraph-group builders ----

void SetQryGrPar(TBudzetODruk& d, const QString& flow, int mode, const TSqlLines& flowBody)
{
    const QString param = d.Param();
    const bool noChapter = d.NoChapterLevel;
    // A copy, taken before the reset below empties qryBOx, where Build left the body.
    const TSqlLines body = d.qryBOx.sql;
    const QString uCol = unitColumn(d, mode);
    const QString grLine = groupLine(d, mode, noChapter);
    const QString chapterKey = d.ChapterKey();
    const QStringList twin = twinColumn(param);
    const QString linked = linkedCondition(d);
    const QStringList fromBody = fromPart(body, {QStringLiteral("GROUP")});
    // Leaves out the chapter, so these sums stand one level above the body: by section and group,
    // and in the unit mode per unit.
    const QString selectGroup = QStringLiteral(" SELECT ") + GroupSumColumn() + QStringLiteral(", ") + uCol + QStringLiteral("poz.PRZEPLYW, poz.DZIAL, ") + kGroupCols;
    const QString groupByGroup = QStringLiteral(" GROUP BY ") + uCol + QStringLiteral("poz.PRZEPLYW, poz.DZIAL, ") + kGroupCols;
    for (TReportQuery* q : {&d.qryBOx, &d.qryBOxU, &d.qryBOx1, &d.qryBOxGrP, &d.qryBOxGrP0, &d.qryBOxGrPSum, &d.qryBOxGrPSumU, &d.qryBOxFlowSum,
                            &d.qryBOxFlowSumU})
        q->Reset();
    // The totals by flow: the plan of the printed positions, and the comparison year's state beside
    // the group sums of that state.
    TReportQuery& flowSum = d.qryBOxFlowSum;
    TReportQuery& flowSumU = d.qryBOxFlowSumU;
    // qryBOxU carries the same three tests, so the total by flow and the group sums describe one
    // and the same state.
    const QStringList comparisonState = {QStringLiteral(" AND bj.ROK = :RokU "), QStringLiteral(" AND bj.STATUS = :StatusU "),
                                         QStringLiteral(" AND uchw.DATA_U <= :Data_U ")};
    // Only assembles the text; the callers open it, in a change just when qryBOxU has been built.
    const auto stateTotal = [&] {
        flowSumU.sql.Add(flowSelect(param));
        if (has(param, '1')) flowSumU.sql.Add(stateColumns(param, QStringLiteral(", "), QStringLiteral(" "), false));
        flowSumU.sql.Add(flowBody.Lines());
        flowSumU.sql.Add(comparisonState);
        flowSumU.sql.Add(QStringLiteral(" GROUP BY poz.PRZEPLYW "));
    };
    TReportQuery& x = d.qryBOx;
    // Links qryBOxU to qryBOx in the plan case; for a change SetQryBOxU sets the same key itself.
    const QString flowKey = (mode == gpmUnits ? QStringLiteral(" KOD_JB; PRZEPLYW; DZIAL") : QStringLiteral(" PRZEPLYW; DZIAL")) + chapterKey +
                            QStringLiteral("; KOD_GRPAR");

    if (!d.Ctx.current.isPlan()) {
        // Done first because the comparison sums by flow further down are cut out of the lines of
        // qryBOxU and are skipped when it has none.
        if (has(param, '1')) SetQryBOxU(d, flow, mode, body);
        // 'M' decreases, 'P' increases (zero included), 'S' the state before.
        const std::pair<const char*, QString> parts[] = {
            {"M", linked + QStringLiteral(" AND poz.WARTOSC < 0 ")}, {"P", linked + QStringLiteral(" AND poz.WARTOSC >= 0 ")}, {"S", beforeCondition(d)}};
        // Writes up to three rows per group, one for each type. With -30 and 100 in the linked
        // plans and 500 before, these are M -30, P 100 and S 500. The decrease keeps its sign
        // here, unlike the column Zmniejszenie.
        for (const auto& [type, cond] : parts) {
            if (x.sql.Count() > 0) x.sql.Add(QStringLiteral(" UNION ALL "));
            // A UNION takes its column names from the first branch, so the alias is needed just
            // there. The count is 0 only for that branch, as the later ones have UNION ALL and
            // earlier lines in front.
            x.sql.Add(QStringLiteral(" SELECT '%1'%2, ").arg(QLatin1String(type), x.sql.Count() == 0 ? QStringLiteral(" AS TYP") : QString()));
            x.sql.Add(body.Lines());
            x.sql.Add({cond, grLine});
        }
        TReportQuery& g = d.qryBOxGrP;
        // With "x" one row per group holds increase, decrease and plan before side by side;
        // otherwise the types come as separate rows, as in qryBOx.
        if (has(param, 'x')) {
            g.sql.Add(selectGroup);
            g.sql.Add(twin);
            g.sql.Add(changeColumns(true));
            g.sql.Add(fromBody);
            g.sql.Add({bothCondition(d), groupByGroup,
                       QStringLiteral(" ORDER BY ") + uCol + QStringLiteral(" poz.PRZEPLYW, poz.DZIAL, sgrp.KOD_GRPAR")});
        } else {
            for (const auto& [type, cond] : parts) {
                if (g.sql.Count() > 0) g.sql.Add(QStringLiteral(" UNION ALL "));
                g.sql.Add(QStringLiteral(" SELECT '%1'%2, ").arg(QLatin1String(type), g.sql.Count() == 0 ? QStringLiteral(" AS TYP") : QString()) +
                          GroupSumColumn() + QStringLiteral(", ") + uCol + QStringLiteral("poz.PRZEPLYW, poz.DZIAL, ") + QStringLiteral(" ") + kGroupCols);
                g.sql.Add(twin);
                g.sql.Add(fromBody);
                g.sql.Add({cond, groupByGroup});
            }
            // The ordering of a UNION cannot use the table aliases of its branches, hence the
            // numbers. In the totals mode 3, 4 and 5 are flow, section and group code.
            g.sql.Add(QStringLiteral(" ORDER BY 3, 4, 5 "));
        }
        // The groups of each section, with the section's name.
        TReportQuery& g0 = d.qryBOxGrP0;
        g0.sql.Add(QStringLiteral(" SELECT ") + uCol + QStringLiteral("poz.PRZEPLYW, poz.DZIAL, ") + QStringLiteral(" ") + kGroupCols +
                   QStringLiteral(", dz.NAZWA DZIAL_N "));
        // The section join goes in just before the main WHERE. The flag matters because the
        // task-group filter brings a second line that starts with WHERE, and a JOIN placed there
        // would end up inside its sub-select.
        bool joined = false;
        for (const QString& l : fromBody) {
            if (!joined && l.trimmed().startsWith(QLatin1String("WHERE"), Qt::CaseInsensitive)) {
                g0.sql.Add(QStringLiteral(" JOIN S_DZIAL dz ON poz.DZIAL = dz.DZIAL "));
                joined = true;
            }
            g0.sql.Add(l);
        }
        // The linked plans, and with "Wszystkie " the earlier adopted ones (of the linked units with
        // "Tylko ze zmianami").
        g0.sql.Add(QStringLiteral(" AND (") + d.LinkedCondition() + QLatin1Char(' '));
        if (d.Choices.pokazPozycje == 1) g0.sql.Add(d.EarlierPlans());
        g0.sql.Add({QStringLiteral(" ) "), QStringLiteral(" GROUP BY ") + uCol + QStringLiteral("poz.PRZEPLYW, poz.DZIAL, ") + kGroupCols +
                                               QStringLiteral(", dz.NAZWA ")});
        link(g, g0, unitKey(mode) + QStringLiteral("PRZEPLYW;DZIAL;KOD_GRPAR"));
        bindGroupStatement(d, g, flow);
        g.ds.Open();
        bindGroupStatement(d, g0, flow);
        g0.ds.Open();
        d.Links[QStringLiteral("frxDGrPar")] = &g.ds;
        d.Links[QStringLiteral("frxDGrPar0")] = &g0.ds;
        // By flow and group: the same without the section.
        TReportQuery& sum = d.qryBOxGrPSum;
        // Works on copies of the lines of qryBOxGrP, which binding has left as built. Taking
        // "poz.DZIAL," out of both the select and the GROUP BY makes the server sum across the
        // sections.
        for (QString l : g.sql.Lines()) {
            const bool section = l.contains(QLatin1String("poz.DZIAL,"));
            // The numbered ordering is dropped because removing a column shifts the numbers. The
            // "x" ordering names the section, so it is kept and just loses that name.
            if (l.contains(QLatin1String("ORDER BY")) && !section) continue;
            sum.sql.Add(l.remove(QStringLiteral("poz.DZIAL,")));
        }
        // In the totals mode the columns are now type, amount, flow, group code and KOD_R, so the
        // rows go by flow, KOD_R, group code and type.
        if (!has(param, 'x')) sum.sql.Add(QStringLiteral(" ORDER BY 3, 5, 4, 1 "));
        // In a change qryBOxU has text only with the option "1".
        if (d.qryBOxU.sql.Count() > 1) {
            TReportQuery& su = d.qryBOxGrPSumU;
            su.sql.Add(QStringLiteral(" SELECT ") + GroupSumColumn() + QStringLiteral(", poz.PRZEPLYW, ") + kGroupCols);
            su.sql.Add(twin);
            if (has(param, '1')) su.sql.Add(stateColumns(param, QStringLiteral(", "), QStringLiteral(" ")));
            // The comparison conditions come over together with the tables. The old ordering must
            // go, because its numbers refer to a different select list.
            su.sql.Add(fromPart(d.qryBOxU.sql, {QStringLiteral("GROUP"), QStringLiteral("ORDER")}));
            su.sql.Add({QStringLiteral("GROUP BY poz.PRZEPLYW, ") + kGroupCols, QStringLiteral(" ORDER BY 2, 4, 3 ")});
            link(su, sum, QStringLiteral("PRZEPLYW;KOD_GRPAR"));
            bindGroupStatement(d, su, flow);
            su.ds.Open();
            stateTotal();
            openFlowTotal(d, flowSumU, flow);
        }
        bindGroupStatement(d, sum, flow);
        sum.ds.Open();
        d.Links[QStringLiteral("frxDS5")] = &sum.ds;
        // The plan after the change by flow, with its increase, decrease and plan before.
        flowSum.sql.Add(flowSelect(param));
        // These repeat the sums of changeColumns without the digit test, which needs sgrp and has
        // no place in a statement that joins no groups.
        flowSum.sql.Add({QStringLiteral(", SUM(CASE WHEN (poz.WARTOSC >= 0) AND (bj.ID_UCHWALY=:ID_UCHWALY) THEN poz.WARTOSC ELSE 0 END) AS Zwiekszenie "),
                         QStringLiteral(", SUM(CASE WHEN (poz.WARTOSC < 0) AND (bj.ID_UCHWALY=:ID_UCHWALY) THEN -poz.WARTOSC ELSE 0 END) AS Zmniejszenie "),
                         QStringLiteral(", SUM(CASE WHEN bj.ID_UCHWALY<>:ID_UCHWALY THEN poz.WARTOSC ELSE 0 END) AS PlanPoZ ")});
        flowSum.sql.Add(flowBody.Lines());
        flowSum.sql.Add({bothCondition(d), QStringLiteral(" GROUP BY poz.PRZEPLYW ")});
        openFlowTotal(d, flowSum, flow);
        // By flow, section, chapter, unit and group, the kind last: the rows of one group of a
        // block (a unit's chapter) stand together, as the prints read them.
        const int group = 5 + (noChapter ? 0 : 1) + (mode == gpmUnits ? 1 : 0);
        // Column 1 is the type, 2 the amount, 3 the flow and 4 the section. With both chapter and
        // unit the group code is column 7, which gives "3, 4, 5, 6, 7, 1"; with neither it is
        // column 5, which gives "3, 4, 5, 1".
        QStringList order{QStringLiteral("3"), QStringLiteral("4")};
        for (int column = 5; column <= group; ++column) order << QString::number(column);
        x.sql.Add(QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")) + QStringLiteral(", 1 "));
        // Increase, decrease and the plan before by section, chapter and group; the body's sums,
        // its flow column and any filter on the group's digits left out.
        TReportQuery& x1 = d.qryBOx1;
        x1.sql.Add(QStringLiteral(" SELECT "));
        QStringList cols = changeColumns(false);
        cols.last() += QStringLiteral(", ");
        x1.sql.Add(cols);
        for (int i = 1; i < body.Count(); ++i) {
            const QString& l = body.Line(i);
            // These words mark the lines that make up the body's amounts. The flow shares a line
            // with THEN and goes with them, so qryBOx1 has no PRZEPLYW and its links do without
            // it. A new body line that holds one of these words would vanish here too.
            const QString up = l.toUpper();
            if (up.contains(QLatin1String("CASE")) || up.contains(QLatin1String("THEN")) || up.contains(QLatin1String("PAR4G")) ||
                l.contains(QLatin1String("WARTOSC_")))
                continue;
            x1.sql.Add(l);
        }
        x1.sql.Add({bothCondition(d), grLine,
                    QStringLiteral(" ORDER BY poz.DZIAL, ") + (noChapter ? QString() : QStringLiteral("poz.ROZDZIAL, ")) + QStringLiteral("sgrp.KOD_GRPAR ")});
        // Without "x" the typed rows hang as details on the single row that qryBOx1 has for the
        // group. With "x" they are neither linked nor published here.
        if (!has(param, 'x')) {
            link(x, x1, unitKey(mode) + QStringLiteral("DZIAL") + chapterKey + QStringLiteral(";KOD_GRPAR"));
            d.Links[QStringLiteral("frDBDataSet2")] = &x.ds;
        }
        bindGroupStatement(d, x1, flow);
        link(x1, d.qryBO, unitKey(mode) + QStringLiteral("DZIAL") + chapterKey);
        d.Links[QStringLiteral("frDBDataSet4")] = &x1.ds;
        x1.ds.Open();
    } else {
        // Plan_P40 counts the positions of digit '0' without the group's digit test.
        x.sql.Add({QStringLiteral(" SELECT '0' AS TYP, "), QStringLiteral(" SUM(CASE WHEN poz.PAR4 = '0' "),
                   QStringLiteral("         THEN poz.WARTOSC ELSE 0 END) as Plan_P40, ")});
        x.sql.Add(body.Lines());
        x.sql.Add({linked, grLine});
        TReportQuery& u = d.qryBOxU;
        u.sql.Add(QStringLiteral(" SELECT '0' AS TYP, "));
        if (has(param, '1')) u.sql.Add(stateColumns(param, QStringLiteral(" "), QStringLiteral(", ")));
        u.sql.Add(body.Lines());
        u.sql.Add({QStringLiteral(" AND bj.ROK = :RokU "), QStringLiteral(" AND bj.STATUS = :StatusU "), QStringLiteral(" AND uchw.DATA_U <= :Data_U "),
                   grLine});
        // Must be read before the ORDER BY is added to x further down. It already contains the
        // linked-plans condition, so the statements made from it need not add it.
        const QStringList xFrom = fromPart(x.sql, {QStringLiteral("GROUP")});
        TReportQuery& g = d.qryBOxGrP;
        g.sql.Add(selectGroup);
        g.sql.Add(twin);
        g.sql.Add(xFrom);
        // No type column leads this select, so in the totals mode 2, 3 and 4 are flow, section and
        // group code.
        g.sql.Add({QStringLiteral("GROUP BY ") + uCol + QStringLiteral("poz.PRZEPLYW, poz.DZIAL, ") + kGroupCols, QStringLiteral(" ORDER BY 2, 3, 4 ")});
        link(g, d.qryBO, unitKey(mode) + QStringLiteral("DZIAL"));
        bindGroupStatement(d, g, flow);
        g.ds.Open();
        d.Links[QStringLiteral("frDBDataSet4")] = &g.ds;
        // Builds the plan sums and their comparison twin from one pattern, so that both have the
        // flow and group columns they are linked by. The state columns go to the twin alone.
        const auto flowSums = [&](TReportQuery& q, const QStringList& from, bool state) {
            q.sql.Add(QStringLiteral(" SELECT ") + GroupSumColumn() + QStringLiteral(", poz.PRZEPLYW, ") + kGroupCols);
            q.sql.Add(twin);
            if (state && has(param, '1')) q.sql.Add(stateColumns(param, QStringLiteral(", "), QStringLiteral(" ")));
            q.sql.Add(from);
            q.sql.Add({QStringLiteral("GROUP BY poz.PRZEPLYW, ") + kGroupCols, QStringLiteral(" ORDER BY 2, 3 ")});
        };
        flowSums(d.qryBOxGrPSum, xFrom, false);
        flowSums(d.qryBOxGrPSumU, fromPart(u.sql, {QStringLiteral("GROUP")}), true);
        d.Links[QStringLiteral("frxDS5")] = &d.qryBOxGrPSum.ds;
        link(d.qryBOxGrPSumU, d.qryBOxGrPSum, QStringLiteral("PRZEPLYW;KOD_GRPAR"));
        bindGroupStatement(d, d.qryBOxGrPSum, flow);
        d.qryBOxGrPSum.ds.Open();
        bindGroupStatement(d, d.qryBOxGrPSumU, flow);
        d.qryBOxGrPSumU.ds.Open();
        flowSum.sql.Add(flowSelect(param));
        flowSum.sql.Add(flowBody.Lines());
        flowSum.sql.Add({linked, QStringLiteral(" GROUP BY poz.PRZEPLYW ")});
        openFlowTotal(d, flowSum, flow);
        stateTotal();
        openFlowTotal(d, flowSumU, flow);
        // Added only after the from-parts of x and u have been taken. Column names can be used
        // here because neither statement is a UNION.
        const QString order = QStringLiteral(" ORDER BY ") + uCol + QStringLiteral("poz.PRZEPLYW, poz.DZIAL") +
                              (noChapter ? QString() : QStringLiteral(", poz.ROZDZIAL")) + QStringLiteral(", sgrp.KOD_GRPAR");
        x.sql.Add(order);
        link(x, d.qryBO, unitKey(mode) + QStringLiteral("DZIAL") + chapterKey);
        d.Links[QStringLiteral("frDBDataSet2")] = &x.ds;
        u.sql.Add(order);
        link(u, x, flowKey);
    }
    // qryBOx is opened by the driver with these values; qryBOxU carries the resolution's own date.
    d.SetParamsSQL(x);
    x.params.insert(QStringLiteral("PRZEPLYW"), flow);
    d.Apply(x);
    TReportQuery& u = d.qryBOxU;
    // In a change without the option "1" qryBOxU is empty, and there is nothing to bind.
    if (u.sql.Count() > 0) {
        d.SetParamsSQL(u);
        u.params.insert(QStringLiteral("PRZEPLYW"), flow);
        u.params.insert(QStringLiteral("DATA_U"), d.Ctx.current.dataU);
        // Replaces DATAH where the standard parameters have set it, and does not bring it into a
        // statement that lacks it.
        if (u.params.contains(QStringLiteral("DATAH"))) u.params.insert(QStringLiteral("DATAH"), d.Ctx.current.dataU);
        u.params.insert(QStringLiteral("RokU"), ComparisonYear(d.Ctx.current.rokb, param));
        bindStateDates(d, u);
        d.Apply(u);
    }
}

// The body comes as an argument because SetQryGrPar has already emptied qryBOx. The flow is not
// written into the text, which holds the placeholder :PRZEPLYW; SetQryGrPar binds it at its end.
void SetQryBOxU(TBudzetODruk& d, const QString& flow, int mode, const TSqlLines& body)
{
    (void)flow;
    const QString param = d.Param();
    const bool noChapter = d.NoChapterLevel;
    TReportQuery& u = d.qryBOxU;
    u.Reset({QStringLiteral(" SELECT '0' AS TYP, ")});
    u.sql.Add(stateColumns(param, QStringLiteral(" "), QStringLiteral(", ")));
    u.sql.Add(body.Lines());
    u.sql.Add({QStringLiteral(" AND bj.ROK = :RokU "), QStringLiteral(" AND bj.STATUS = :StatusU "), QStringLiteral(" AND uchw.DATA_U <= :Data_U "),
               groupLine(d, mode, noChapter)});
    // In the totals mode with a chapter the columns are type 1, states 2 to 4, amount 5, flow 6,
    // section 7, chapter 8 and group code 9. "M" adds three twin states, which moves flow to group
    // code to 9 to 12.
    if (has(param, 'M')) u.sql.Add(noChapter ? QStringLiteral(" ORDER BY 9, 10, 12, 1 ") : QStringLiteral(" ORDER BY 9, 10, 11, 12, 1 "));
    else u.sql.Add(noChapter ? QStringLiteral(" ORDER BY 6, 7, 9, 1 ") : QStringLiteral(" ORDER BY 6, 7, 8, 9, 1 "));
    link(u, d.qryBOx,
         (mode == gpmUnits ? QStringLiteral(" KOD_JB; PRZEPLYW; DZIAL") : QStringLiteral(" PRZEPLYW; DZIAL")) + d.ChapterKey() +
             QStringLiteral("; KOD_GRPAR"));
}

void SetQryBOxPWyk(TBudzetODruk& d, const QString& flow, int kind, const QStringList& filterLines)
{
    const QString param = d.Param();
    const bool units = unitKind(kind);
    const QString c = d.ChapterColumn();
    std::vector<int> documents;
    QVariantMap params;
    QStringList rest;
    // With "1" three execution documents are summed at once, each also in a column of its own;
    // otherwise the main execution document alone is read.
    if (has(param, '1')) {
        documents = {d.ParDr.idWykUbR, d.ParDr.idWykNaDz, d.ParDr.idPWyk};
        static const std::pair<const char*, const char*> cols[] = {{"idWykUbR", "Wyk_UbR"}, {"idWykNaDz", "Wyk_NaDz"}, {"idPWyk", "Wyk_PWyk"}};
        for (const QString& part : {QString(), QStringLiteral("zad.TYP_PG = 'P' AND ")}) {
            if (!part.isEmpty() && !has(param, 'M')) break;
            for (const auto& [p, col] : cols)
                rest << QStringLiteral(", SUM(case when %1bj.ID_PWYK = :%2  AND %3 then poz.WARTOSC else 0 end) as %4%5 ")
                            .arg(part, QLatin1String(p), kInSet, QLatin1String(col), part.isEmpty() ? QString() : QStringLiteral("_P"));
        }
        params = {{QStringLiteral("idWykUbR"), d.ParDr.idWykUbR}, {QStringLiteral("idWykNaDz"), d.ParDr.idWykNaDz},
                  {QStringLiteral("idPWyk"), d.ParDr.idPWyk}};
    } else {
        data::QueryDataSet& main = d.Module().qryPWykMain;
        // The dataset is opened on demand. When it holds no document the id 0 is used, so the list
        // of documents to bind does not end up empty.
        if (!main.Active()) d.Module().OpenPWykMain();
        documents = {main.IsEmpty() ? 0 : main.FieldByName("ID_PWYK").AsInteger()};
    }
    const TBoundList docs = BindIds(QStringLiteral("bj.ID_PWYK"), documents, QStringLiteral("KDOC"));
    params.insert(docs.params);
    // Both statements below share these lines. The execution tables take the plan's aliases poz
    // and bj, so that filter lines written for the plan fit here. There is no uchw among the
    // tables shown, and a filter line that needs it cannot be passed in.
    rest << QStringLiteral(" FROM PB_GRUPY_PAR grp ") << groupJoin() << QStringLiteral(" JOIN PB_PWYK_J_POZ poz ON grp.PAR=poz.PAR ")
         << QStringLiteral(" JOIN PB_PWYK_J bj ON poz.ID_PWYK_J = bj.ID_PWYK_J ") << d.TaskJoin() << QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB ")
         << (units ? parentJoin(d) : QStringList()) << QStringLiteral(" WHERE 1=1 ") << QStringLiteral(" AND poz.PRZEPLYW=:PRZEPLYW ")
         << QStringLiteral(" AND ") + docs.condition + QLatin1Char(' ')
         << filterLines;
    TReportQuery& q = d.qryBOxPWyk;
    q.Reset({QStringLiteral(" SELECT SUM(CASE "), QStringLiteral("  WHEN ") + kInSet, QStringLiteral("  THEN poz.WARTOSC ELSE 0 END) WARTOSC, poz.PRZEPLYW, "),
             QStringLiteral(" poz.DZIAL, ") + c});
    if (units) q.sql.Add(QLatin1Char(' ') + unitCode(d) + QStringLiteral(", "));
    q.sql.Add(QStringLiteral(" ") + kGroupCols);
    // The shared lines open with a comma-led column or with FROM, so the select list before them
    // must end without a comma.
    q.sql.Add(rest);
    const QString lead = units ? unitCode(d) + QStringLiteral(", poz.PRZEPLYW, poz.DZIAL, ") : QStringLiteral("poz.PRZEPLYW, poz.DZIAL, ");
    q.sql.Add({QStringLiteral(" GROUP BY ") + lead + c + kGroupCols, QStringLiteral(" ORDER BY ") + lead + c + QStringLiteral("sgrp.KOD_GRPAR ")});
    d.SetParamsSQL(q);
    q.params.insert(params);
    q.params.insert(QStringLiteral("PRZEPLYW"), flow);
    link(q, d.qryBOx,
         (units ? QStringLiteral(" KOD_JB; PRZEPLYW; DZIAL") : QStringLiteral(" PRZEPLYW; DZIAL")) + d.ChapterKey() + QStringLiteral("; KOD_GRPAR"));
    // Bound here but not opened, unlike the sums by flow and group below.
    d.Apply(q);

    // By flow and group, every execution position of the group's paragraphs.
    TReportQuery& s = d.qryBOxGrPSumPWyk;
    s.Reset({QStringLiteral("SELECT SUM(poz.WARTOSC) WARTOSC, poz.PRZEPLYW, ") + kGroupCols});
    s.sql.Add(rest);
    s.sql.Add({QStringLiteral("GROUP BY poz.PRZEPLYW, ") + kGroupCols, QStringLiteral(" ORDER BY 2, 3 ")});
    d.SetParamsSQL(s);
    s.params.insert(params);
    s.params.insert(QStringLiteral("PRZEPLYW"), flow);
    // The master was opened by SetQryGrPar, which Build therefore calls before this function.
    link(s, d.qryBOxGrPSum, QStringLiteral("PRZEPLYW;KOD_GRPAR"));
    d.Apply(s);
    s.ds.Open();
}

void SetKolumnowy(TBudzetODruk& d, const QString& flow)
{
    const QString param = d.Param();
    // Without "C" the positions statement stays as Build made it.
    if (!has(param, 'C')) return;
    // The year's amounts: last year's plans joined with "uwzględnij dane z ub.roku" add nothing.
    const bool lastYearRows = d.Choices.ubRok;
    // By parent unit the lines stand under the parent, as the positions of the other layouts do.
    const bool parent = d.ByParentUnit();
    // Positions of the same classification, task and unit are merged across resolutions. A merged
    // row has no single resolution or position id, so 0 is selected to keep both columns present.
    TSqlLines s{(lastYearRows ? QStringLiteral(" SELECT SUM(") + TBudzetODruk::YearAmount() + QStringLiteral(") AS WARTOSC, poz.PRZEPLYW ")
                              : QStringLiteral(" SELECT SUM(poz.WARTOSC) AS WARTOSC, poz.PRZEPLYW ")),
                QStringLiteral(" , poz.DZIAL "),
                QStringLiteral(" , poz.ROZDZIAL "),
                QStringLiteral(" , poz.PAR, poz.PAR4 "),
                QStringLiteral(" , poz.ID_ZADANIA, zad.KOD_Z, zad.GRUPA_WZP, zad.NAZWA "),
                parent ? QStringLiteral(" , jb.KOD_PARENT KOD_JB, jb.ID_PARENT ID_JB ") : QStringLiteral(" , jb.KOD_JB, bj.ID_JB "),
                QStringLiteral(" , 0 as ID_UCHWALY "),
                QStringLiteral(" , 0 as IDD, ")};
    // RODZAJ is column 15 of this select, and the GROUP BY below refers to it by that number. A
    // column added before it would shift the number.
    const bool r = has(param, 'R');
    if (r) s.Add(rodzajColumn(QStringLiteral(" ")));
    else s.Add(QStringLiteral(" '-' AS RODZAJ "));
    // Reuses the tables, conditions and filters of the finished positions. The old ordering must
    // go because it names the resolution's date, which is no longer grouped.
    s.Add(fromPart(d.qryBO.sql, {QStringLiteral("ORDER BY")}));
    d.ListParams.insert(QStringLiteral("KOLPRZ"), flow);
    s.Add(QStringLiteral(" AND poz.PRZEPLYW IN ( :KOLPRZ )"));
    // Tests single positions before they are summed, so a line made of 50 and -50 still appears,
    // with the amount 0.
    if (d.Controls.ukryjPozZerowe) s.Add(QStringLiteral(" AND poz.WARTOSC <> 0 "));
    // The kind column is grouped by its expression: the server does not group by a select alias
    // that stands for a sub-select.
    s.Add({QStringLiteral(" GROUP BY "), QStringLiteral("  poz.PRZEPLYW "), QStringLiteral(" , poz.DZIAL "), QStringLiteral(" , poz.ROZDZIAL "),
           QStringLiteral(" , poz.PAR, poz.PAR4 "), QStringLiteral(" , poz.ID_ZADANIA, zad.KOD_Z, zad.GRUPA_WZP, zad.NAZWA "),
           (parent ? QStringLiteral(" , jb.KOD_PARENT, jb.ID_PARENT") : QStringLiteral(" , jb.KOD_JB, bj.ID_JB")) + (r ? QStringLiteral(", 15") : QString())});
    s.Add(QStringLiteral(" ORDER BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, ") + (r ? QStringLiteral("RODZAJ, ") : QString()) +
          QStringLiteral("poz.PAR, poz.PAR4, zad.KOD_Z, ") + (parent ? QStringLiteral("jb.KOD_PARENT ") : QStringLiteral("jb.KOD_JB ")));
    d.qryBO.sql = s;
}

}  // namespace tarvo::organ_budget
