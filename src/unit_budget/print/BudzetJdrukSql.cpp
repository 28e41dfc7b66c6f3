/*
 * Assembles the SQL of the unit budget prints as text with named parameters, without running
 * anything. PrintStatements is the entry for one print: it turns the kind and options into an
 * ordered list of dataset names and statements. The builders share fragments that refer to fixed
 * table aliases (poz for positions, bj for versions, zad for tasks, u for resolutions), so a query
 * must join those tables under those names before it appends a fragment. Most statements carry
 * only the values known from the options; parameters such as :DATAH or :IDSPRAW have to be bound
 * by whoever runs them.
 */
#include "unit_budget/print/BudzetJdrukSql.h"

#include "core/Utils.h"
#include "dictionaries/tasks/TaskVersionAt.h"

namespace tarvo::unit_budget {

namespace {

// Decoding as UTF-8 keeps the Polish letters intact, which the later search for "rozdział" in the
// level texts depends on.
QString L(const char* s) { return QString::fromUtf8(s); }

// Group ids are integers by type; their text cannot carry anything else.
QString IdList(const std::vector<int>& ids)
{
    // Ids 3 and 7 become "3, 7". An empty vector gives empty text, which is not valid inside IN
    // (), so ParGroupRestriction tests for that first.
    QStringList parts;
    for (int id : ids) parts << QString::number(id);
    return parts.join(QStringLiteral(", "));
}

// The version condition's bracket: the printed version, or the unit's versions in the organ version.
QString VersionOpen(const TJdrukOptions& o, const QString& head, const QString& column)
{
    // The head brings an opening bracket that stays open here. The subselect closes only its own
    // IN bracket, so the caller can add OR branches and must then write the final ")" itself.
    return o.organVersion ? head + column + QStringLiteral(" IN ( ") + OrganVersionSubselect()
                          : head + column + QStringLiteral(" =:IDSPRAW ");
}

// Begins with OR and therefore fits only inside the bracket VersionOpen leaves open. The subselect
// has its own bj and u, which hide the outer ones. Without the status test, the versions are
// limited by the unit and the chain condition alone.
QString EarlierAdoptedVersions(bool withStatus)
{
    return QStringLiteral(" OR bj.IDSPRAW IN(SELECT IDSPRAW FROM PB_BUDZET_J bj "
                          "    JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY ") +
           (withStatus ? QStringLiteral("    WHERE bj.STATUS = :StatusU     AND bj.ID_JB=:ID_JB ")
                       : QStringLiteral("    WHERE bj.ID_JB=:ID_JB ")) +
           ChainBefore() + QStringLiteral(") ");
}

// The same values go with each statement built through here, whether or not its text names all of
// them.
TSqlText Text(const TJdrukOptions& o, const QString& sql) { return {sql, CommonValues(o)}; }

// The paragraph-group sums' body (first line: the group sum itself).
QStringList GroupBody(const TJdrukOptions& o, const QString& flows)
{
    const QString list = FlowList(flows, QStringLiteral("DW"));
    QStringList b;
    // The group table is joined by PAR alone, so the CASE decides by PAR4: a position counts only
    // if its PAR4 occurs in the group's PAR4Gset text. Others add 0 instead of removing the row.
    // With PAR4Gset "0,7", a position with PAR4 "7" is added and one with "2" adds 0.
    b << QStringLiteral(" SUM(CASE WHEN (sgrp.PAR4Gset LIKE '%'||poz.PAR4||'%') THEN poz.WARTOSC ELSE 0 END) WARTOSC, ");
    // Adds five sums after the first one. GroupOrderBy counts on exactly these six columns, so a
    // category added here must change the number there as well.
    if (o.Has(QLatin1Char('K'))) {
        for (const char* kod : {"100", "200", "300", "400", "600"})
            b << QStringLiteral("  SUM(CASE WHEN (zad.GRUPA_WZP IN (SELECT ID_GRZ FROM PB_S_GRUPYZ WHERE KOD_0 = '%1') "
                                "AND (sgrp.PAR4Gset LIKE '%'||poz.PAR4||'%')) THEN poz.WARTOSC ELSE 0 END) as PlanPoZ_%1, ")
                     .arg(QLatin1String(kod));
    }
    // The columns from here to sgrp.NAZWA are repeated in GroupGroupBy and counted in
    // GroupOrderBy. Changing one without the others makes the statement invalid or sorts it by the
    // wrong column.
    b << (o.NoChapter() ? QStringLiteral(" poz.PRZEPLYW, poz.DZIAL, ") : QStringLiteral(" poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, "));
    // Explicit joins throughout: the server refuses a join condition that names a comma-joined table.
    b << QStringLiteral(" sgrp.KOD_GRPAR, sgrp.KOD_R, sgrp.LEVEL_GRP, sgrp.NAZWA ")
      << QStringLiteral(" FROM PB_BUDZET_J bj ")
      << QStringLiteral(" JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = bj.IDSPRAW ")
      << QStringLiteral(" JOIN PB_GRUPY_PAR grp ON grp.PAR=poz.PAR ")
      << QStringLiteral(" JOIN PB_S_GRUPY_PAR_X sgrp ON (sgrp.ID_GRPAR=grp.ID_GRPAR AND sgrp.RODZAJ=0 ")
      << QStringLiteral("   AND (:DATA_U BETWEEN sgrp.DATA_OD and sgrp.DATA_DO) ) ")
      << TaskJoin()
      << QStringLiteral(" JOIN PB_UCHWALY uchw ON bj.ID_UCHWALY = uchw.ID_UCHWALY ")
      << QStringLiteral(" WHERE poz.IDSPRAW = bj.IDSPRAW ")
      << TaskGroupRestriction(o) + ParGroupRestriction(o)
      << QStringLiteral(" AND poz.PRZEPLYW IN ( ") + list + QStringLiteral(") ")
      // A position counts in the groups of its own flow: an income and an expenditure paragraph
      // may share their number (231), and the groups of either flow may list it.
      << QStringLiteral(" AND sgrp.PRZEPLYW = poz.PRZEPLYW ")
      << QStringLiteral(" AND :DATA_U BETWEEN grp.DATA_OD AND grp.DATA_DO ")
      << BudgetPartRestriction(o);
    return b;
}

// Must list the columns of GroupBody that are not sums, including the same choice about the
// chapter, since the server rejects a plain select column missing from GROUP BY.
QString GroupGroupBy(const TJdrukOptions& o)
{
    return o.NoChapter() ? QStringLiteral(" GROUP BY poz.PRZEPLYW, poz.DZIAL, sgrp.KOD_GRPAR, sgrp.KOD_R, sgrp.LEVEL_GRP, sgrp.NAZWA ")
                         : QStringLiteral(" GROUP BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, sgrp.KOD_GRPAR, sgrp.KOD_R, sgrp.LEVEL_GRP, sgrp.NAZWA ");
}

// Flow, section, chapter, KOD_R, LEVEL_GRP, KOD_GRPAR and the kind column, by position: the
// columns after the kind and the sums (one, or six with the categories).
QString GroupOrderBy(const TJdrukOptions& o, int extra = 0)
{
    // Without categories or extra columns this is 3: kind 1, sum 2, flow 3. The order then reads
    // 3, 4, 5, 7, 8, 6, 1. Leaving out the chapter gives 3, 4, 6, 7, 5, 1. Six sums move the flow
    // to column 8.
    const int first = 2 + extra + (o.Has(QLatin1Char('K')) ? 6 : 1);  // PRZEPLYW
    QList<int> cols{first, first + 1};
    int next = first + 2;
    if (!o.NoChapter()) cols << next++;
    const int kodGrpar = next, kodR = next + 1, level = next + 2;
    cols << kodR << level << kodGrpar << 1;
    QStringList parts;
    for (int c : cols) parts << QString::number(c);
    return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", ")) + QLatin1Char(' ');
}

// In the organ case the IN bracket opened here is closed by the text of OrganVersionSubselect, so
// no further bracket follows.
QString ProjectVersion(const TJdrukOptions& o)
{
    return o.organVersion ? QStringLiteral(" AND bj.IDSPRAW IN ( ") + OrganVersionSubselect()
                          : QStringLiteral(" AND bj.IDSPRAW = :IDSPRAW ");
}

// Covers only versions of the unit that meet the chain condition; the printed version is not
// added, because ChangeUnion reads it in separate parts.
QString StateBeforeVersions()
{
    return QStringLiteral(" AND bj.IDSPRAW IN( "
                          " SELECT IDSPRAW FROM PB_BUDZET_J bj "
                          " JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY "
                          " WHERE bj.ID_JB=:ID_JB ") +
           ChainBefore() + QStringLiteral(") ");
}

// The versions of the print resolution (any status) and the adopted ones of the chain before.
QString PrintAndChainVersions()
{
    // The chain condition is asked for with an empty prefix because it directly follows an opening
    // bracket, where a leading AND would be a syntax error. Three brackets are open at that point,
    // and the closing text ends all of them.
    return QStringLiteral(" AND bj.IDSPRAW IN ( SELECT IDSPRAW FROM PB_BUDZET_J bj "
                          " JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY "
                          " WHERE bj.ID_JB=:ID_JB "
                          " AND ((bj.ID_UCHWALY = :ID_UCHWALY) OR ( ") +
           ChainBefore(QString()) + QStringLiteral("))) ");
}

// Splits the figures into three rows per key: 'M' for negative amounts of the printed version, 'P'
// for the others including zero, and 'S' for the state before. Amounts of -500 and 200 on an
// earlier plan of 1000 give M -500, P 200 and S 1000 instead of one net figure.
QString ChangeUnion(const QString& body, const QString& groupBy)
{
    return QStringLiteral(" SELECT 'M', ") + body + QStringLiteral(" AND bj.IDSPRAW = :IDSPRAW  AND poz.WARTOSC < 0 ") + groupBy +
           QStringLiteral(" UNION ALL ") + QStringLiteral(" SELECT 'P', ") + body +
           QStringLiteral(" AND bj.IDSPRAW = :IDSPRAW  AND poz.WARTOSC >= 0 ") + groupBy + QStringLiteral(" UNION ALL ") +
           QStringLiteral(" SELECT 'S', ") + body + StateBeforeVersions() + groupBy;
}

// The sum has to remain the first element, since TaskGroupListQuery removes that one. The outer
// join to the task groups keeps positions whose task has no group; they come out with empty KOD
// and NAZWA.
QStringList TaskGroupBody(const TJdrukOptions& o, const QString& flows)
{
    return {QStringLiteral(" SUM(poz.WARTOSC) WARTOSC, "),
            QStringLiteral(" poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, "),
            QStringLiteral(" sgrz.KOD, sgrz.NAZWA "),
            QStringLiteral(" FROM PB_BUDZET_J_POZ poz "),
            QStringLiteral(" JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "),
            TaskJoin(),
            QStringLiteral(" LEFT OUTER JOIN PB_S_GRUPYZ sgrz ON zad.GRUPA_WZP=sgrz.ID_GRZ "),
            QStringLiteral(" WHERE poz.PRZEPLYW IN ( ") + FlowList(flows, QStringLiteral("DW")) + QStringLiteral(") "),
            TaskGroupRestriction(o) + ParGroupRestriction(o) + BudgetPartRestriction(o)};
}

// Names the five columns of TaskGroupBody that are not sums and must change together with them.
const QString kTaskGroupGroupBy = QStringLiteral(" GROUP BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, sgrz.KOD, sgrz.NAZWA ");

// The select list of a comparison query before its sum, and its GROUP BY columns.
struct CompareHead {
    // Ends with a comma so that the sum can follow directly; CompareTail takes that comma off
    // again.
    QString columns;  // "poz.DZIAL, poz.PRZEPLYW, "
    // When true, the rows are also sorted by the columns they are grouped by; only the KodZ level
    // asks for this.
    bool ordered = false;
};

// One column list serves both the select and the GROUP BY, so the two cannot drift apart. Only the
// P level drops the chapter under NoChapter. With task codes in use, KodZ groups by task without
// the paragraph; otherwise the paragraph columns stay in.
CompareHead CompareColumns(const TJdrukOptions& o, TCompareLevel level)
{
    switch (level) {
    case TCompareLevel::Poz:
        return {QStringLiteral("poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA, bj.ID_JB, poz.PRZEPLYW, ")};
    case TCompareLevel::D: return {QStringLiteral("poz.DZIAL, poz.PRZEPLYW, ")};
    case TCompareLevel::R: return {QStringLiteral("poz.DZIAL, poz.ROZDZIAL, poz.PRZEPLYW, ")};
    case TCompareLevel::P:
        return {QStringLiteral("poz.DZIAL, ") + (o.NoChapter() ? QString() : QStringLiteral("poz.ROZDZIAL, ")) +
                (o.UsesTaskCodes() ? QStringLiteral("zad.KOD_Z, ") : QString()) + QStringLiteral("poz.PAR, poz.PAR4, poz.PRZEPLYW, ")};
    case TCompareLevel::KodZ:
        return {o.UsesTaskCodes() ? QStringLiteral("poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, zad.KOD_Z, ")
                                  : QStringLiteral("poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z, "),
                true};
    case TCompareLevel::Sum: return {QStringLiteral("poz.PRZEPLYW, ")};
    }
    return {};
}

// Turns "poz.DZIAL, poz.PRZEPLYW, " into " GROUP BY poz.DZIAL, poz.PRZEPLYW ". The blank must be
// trimmed before the comma can be found at the end.
QString CompareTail(const TJdrukOptions& o, const CompareHead& head)
{
    QString cols = head.columns.trimmed();
    if (cols.endsWith(QLatin1Char(','))) cols.chop(1);
    QString s = QStringLiteral(" GROUP BY ") + cols + QLatin1Char(' ');
    if (head.ordered) s += QStringLiteral(" ORDER BY ") + cols + QLatin1Char(' ');
    return s;
}

QString Restrictions(const TJdrukOptions& o) { return TaskGroupRestriction(o) + ParGroupRestriction(o); }

// Kinds 4 and 6: current or property tasks by the hidden boxes.
QString TaskKindCondition(const TJdrukOptions& o)
{
    // Setting both boxes means the same as setting neither: no condition on the kind of task.
    if (o.majatkowe && !o.biezace) return QStringLiteral(" AND zad.RODZAJ='M' ");
    if (o.biezace && !o.majatkowe) return QStringLiteral(" AND zad.RODZAJ='B' ");
    return {};
}

// qryBOr from its FROM line on, without GROUP BY and ORDER BY.
QString InvestmentTasksBody(const TJdrukOptions& o)
{
    // Shared by the task list and the cost query, so the costs are read for the same tasks the
    // print shows. The WHERE bracket opened here collects the printed version and, if wanted, the
    // earlier ones.
    QString s = QStringLiteral(" FROM PB_BUDZET_J_POZ poz  JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "
                               " JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB ") +
                TaskJoin() + VersionOpen(o, QStringLiteral(" WHERE ("), QStringLiteral("poz.IDSPRAW"));
    // The earlier adopted versions by the resolution chain, as every other kind reads them: a
    // change adopted earlier on the same day (a smaller order) is among them too.
    if (o.wszystkie) s += EarlierAdoptedVersions(true);
    // The bracket must close before these conditions. AND binds tighter than OR, so otherwise they
    // would apply to the earlier versions alone.
    s += QStringLiteral(" ) ") + QStringLiteral(" AND poz.PRZEPLYW IN ( ") + FlowList(QStringLiteral("W"), QStringLiteral("W")) +
         QStringLiteral(") ") + Restrictions(o) + BudgetPartRestriction(o);
    // Kind 6 leaves out tasks with STATUS_WPI 1 unless wpi is set, while kind 5 keeps just those
    // tasks.
    if (o.kind == 6) {
        s += TaskKindCondition(o);
        if (!o.wpi) s += QStringLiteral(" AND zad.STATUS_WPI<>1 ");
    } else {
        s += QStringLiteral(" AND zad.STATUS_WPI=1 ");
    }
    return s;
}

}  // namespace

// Day zero of the OLE Automation date count.
QDate ZeroDate() { return QDate(1899, 12, 30); }

// The position in this list is the value of TJdrukOptions::level, so items must not be reordered.
// The wording matters too: NoChapter searches the text for "rozdział", and rewording an item can
// change the SQL.
const QStringList& PoziomyKlasyfikacji()
{
    static const QStringList levels = {
        L("dział, rozdział, paragraf, grupa"),
        L("dział, rozdział, paragraf"),
        L("dział, rozdział, grupa"),
        L("dział, paragraf"),
        L("dział, rozdział, paragraf, zadanie, grupa  "),
        L("dział, rozdział, paragraf, zadanie "),
        L("dział, paragraf, grupa"),
        L("dział, rozdział"),
        L("dział, rozdział, zadanie, grupa"),
        L("dział, rozdział, grupa, zadanie"),
    };
    return levels;
}

// An index outside the list gives empty text instead of failing.
QString TJdrukOptions::LevelText() const
{
    const QStringList& levels = PoziomyKlasyfikacji();
    return level >= 0 && level < levels.size() ? levels[level] : QString();
}

// True for levels 3 and 6, whose texts lack the word, but only while the level band is shown;
// otherwise the chapter stays whatever the level is. An index outside the list has empty text and
// so also counts as having no chapter.
bool TJdrukOptions::NoChapter() const { return LevelBandShown() && !LevelText().contains(QStringLiteral("rozdział")); }

// Kinds 1, 4, 5 and 6, like unknown numbers, fall to "W". PrintStatements picks its own flows per
// kind, so a change here has to be compared with it.
QString KindFlows(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral("D");
    case 2: return QStringLiteral("PR");
    case 3:
    case 7: return QStringLiteral("DWS");
    default: return QStringLiteral("W");
    }
}

// The result goes straight into the SQL text, so only the six known letters get through: "DXS"
// becomes 'D','S'. The fallback replaces only an empty string; a text made up solely of unknown
// letters gives an empty list.
QString FlowList(const QString& flows, const QString& fallback)
{
    static const QString kLetters = QStringLiteral("DWPRSZ");
    QStringList parts;
    for (QChar c : flows.isEmpty() ? fallback : flows)
        if (kLetters.contains(c)) parts << QStringLiteral("'%1'").arg(c);
    return parts.join(QLatin1Char(','));
}

// Finds tasks of the unit that a position with STAT_KONTR 'N' uses and that have no version with
// ID_UCHWALY of zero or more. TaskJoin would otherwise miss them, as its dated branch demands such
// a version. The aliases differ from those of the outer queries so the text can be nested in them.
QString NewTaskIdsQuery()
{
    return QStringLiteral("SELECT nz.ID_ZADANIA FROM PB_ZADANIA nz "
                          "WHERE nz.ID_ZADANIA IN (SELECT np.ID_ZADANIA FROM PB_BUDZET_J_POZ np WHERE np.STAT_KONTR='N') "
                          "AND NOT EXISTS (SELECT nzh.ID_ZADANIA FROM PB_ZADANIA nzh WHERE nzh.ID_ZADANIA=nz.ID_ZADANIA "
                          "AND nzh.ID_UCHWALY>=0) AND nz.ID_JB=:ID_JB_SLW");
}

// A task may have several rows in PB_ZADANIA, and each extra match would repeat the position and
// inflate its sums. The first branch therefore takes a version valid at :DATAH, narrowed further
// by LatestTaskVersionAt; the second admits new tasks. The whole choice is inside the ON
// condition, which lets a caller pass LEFT JOIN without losing positions at this point.
QString TaskJoin(const QString& join)
{
    return QLatin1Char(' ') + join +
           QStringLiteral(" PB_ZADANIA zad ON (zad.ID_ZADANIA=poz.ID_ZADANIA "
                          " and (((:DATAH between zad.DATAH_OD and zad.DATAH_DO) and (zad.ID_UCHWALY>=0)")
           + dictionaries::LatestTaskVersionAt(QStringLiteral("zad"), QStringLiteral(":DATAH"))
           + QStringLiteral(") or (zad.ID_ZADANIA in (") + NewTaskIdsQuery() + QStringLiteral(") )) )");
}

// The closing bracket at the end belongs to the "IN ( " the caller has written; adding another one
// unbalances the statement.
QString OrganVersionSubselect()
{
    return QStringLiteral("   SELECT ID_BUD_J    FROM PB_BUDZET_O_J    WHERE IDSPRAW = :IDSPRAW_O   AND ID_JB = :ID_JB_SLW) ");
}

// Tests a task column, so the query must already contain TaskJoin. The id is an integer and is
// written directly into the text.
QString TaskGroupRestriction(const TJdrukOptions& o)
{
    return o.taskGroup ? QStringLiteral(" AND zad.GRUPA_WZP = %1 ").arg(*o.taskGroup) : QString();
}

// Counts matching groups in a subselect instead of joining them, so a position found in two chosen
// groups is not summed twice. If groups 3 and 7 both list it, the count is 2, which passes the
// test, and the position still gives one row.
QString ParGroupCondition(const std::vector<int>& groups)
{
    return QStringLiteral(" AND (SELECT COUNT(*) FROM PB_GRUPY_PAR grp "
                          "JOIN PB_S_GRUPY_PAR_X grps ON grp.ID_GRPAR = grps.ID_GRPAR "
                          "WHERE grp.ID_GRPAR IN (") +
           IdList(groups) +
           QStringLiteral(") AND grp.PAR=poz.PAR AND grps.PAR4Gset LIKE '%'||poz.PAR4||'%')>0 ");
}

QString ParGroupRestriction(const TJdrukOptions& o)
{
    return o.parGroups.empty() ? QString() : ParGroupCondition(o.parGroups);
}

// Filters by the task's TYP_PG and so relies on the zad alias; with None nothing is added.
QString BudgetPartRestriction(const TJdrukOptions& o)
{
    switch (o.typPG) {
    case TTypPG::Gminna: return QStringLiteral(" AND zad.TYP_PG='G' ");
    case TTypPG::Powiatowa: return QStringLiteral(" AND zad.TYP_PG='P' ");
    case TTypPG::None: break;
    }
    return {};
}

// The blank in front separates the condition from text that ends without one, as ":ID_JB" does in
// PriorPlanQueryWith. The query around it needs the resolutions as u and the versions as bj.
QString ChainBefore(const QString& prefix)
{
    return QLatin1Char(' ') + core::BuildUchwalyBeforeCondition(prefix, std::nullopt, QStringLiteral("u"), true, QStringLiteral("bj"));
}

QVariantMap CommonValues(const TJdrukOptions& o)
{
    // Only values the options hold are given here. The dates serve the comparison columns and the
    // ID_PWYK entries select execution documents.
    const TReportDates& d = o.dates;
    return {{QStringLiteral("IDSPRAW_O"), o.organVersionId},
            {QStringLiteral("ID_JB_SLW"), o.currentUnit},
            {QStringLiteral("DATA_STAN"), d.dataStan},
            {QStringLiteral("DATA_UCHWB"), d.dataUchwB},
            {QStringLiteral("DATA_PROJ"), d.dataProj},
            {QStringLiteral("ID_PWYK_UBR"), d.idWykUbR},
            {QStringLiteral("ID_PWYK_NADZ"), d.idWykNaDz},
            {QStringLiteral("ID_PWYK"), d.idPWyk}};
}

// ---- Positions ----

QStringList PositionsLines(const TJdrukOptions& o, const QString& flows)
{
    // Returned as separate lines, not one text, because SourcesQuery reuses those after the FROM
    // line and skips the ordering.
    QStringList s;
    s << QStringLiteral(" SELECT bj.ID_UCHWALY, poz.IDD, ");
    // With ubRoku, last year's positions are read too, but their amount is shown as 0: they supply
    // a row to print without raising this year's plan. A position of 300 whose version has another
    // year is thus listed with 0.
    s << (o.ubRoku ? QStringLiteral(" CASE WHEN bj.ROK = :ROK THEN poz.WARTOSC ELSE 0 END AS WARTOSC, ") : QStringLiteral(" poz.WARTOSC, "));
    s << QStringLiteral(" poz.PRZEPLYW, ") << QStringLiteral(" poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, ")
      << QStringLiteral(" zad.KOD_Z, zad.GRUPA_WZP, poz.ID_ZADANIA, zad.NAZWA ")
      << QStringLiteral(" , uwP.KOD KOD_UP, uwP.UWAGI UWAGI_P ");
    // This FROM text must stay a line of its own, exactly as written, since SourcesQuery searches
    // for it. The remark joined at the end is the position's own, without a source or resolution,
    // and being an outer join it does not drop positions that have none.
    s << QStringLiteral(" FROM PB_BUDZET_J_POZ poz ") << QStringLiteral(" JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW ")
      << QStringLiteral(" JOIN PB_S_PRZEPLYWY prze ON prze.PRZEPLYW=poz.PRZEPLYW ") << TaskJoin()
      << QStringLiteral(" LEFT OUTER JOIN PB_UWAGI uwP ON (uwP.IDD = poz.IDD AND uwP.ID_ZF IS NULL AND uwP.ID_UCHWALY IS NULL) ");
    s << QStringLiteral(" WHERE poz.PRZEPLYW IN ( ") + FlowList(flows, QStringLiteral("DW")) + QStringLiteral(") ");
    s << Restrictions(o);
    // Opens the bracket around the alternative versions: the printed one, the earlier ones and
    // last year's. It is closed by the ubRoku line below in either case, so the conditions after
    // it restrict all the alternatives.
    s << VersionOpen(o, QStringLiteral(" AND ("), QStringLiteral("poz.IDSPRAW"));
    if (o.wszystkie) s << EarlierAdoptedVersions(true);
    s << (o.ubRoku ? QStringLiteral("OR (bj.ROK = :RokU AND bj.STATUS = :StatusU AND bj.ID_JB=:ID_JB) ) ") : QStringLiteral(" ) "));
    s << BudgetPartRestriction(o);
    // Without a chapter the ordering is written without it from the start.
    const bool noChapter = o.NoChapter();
    // With task codes the task comes before the paragraph, otherwise after it, so rows of one task
    // or one paragraph stay together for the report. Each variant contains the word ORDER, by
    // which SourcesQuery recognises and skips it.
    if (o.UsesTaskCodes())
        s << (noChapter ? QStringLiteral(" ORDER BY prze.KOLEJ1, poz.DZIAL, zad.KOD_Z, poz.PAR, poz.PAR4 ")
                        : QStringLiteral(" ORDER BY prze.KOLEJ1, poz.DZIAL, poz.ROZDZIAL, zad.KOD_Z, poz.PAR, poz.PAR4 "));
    else
        s << (noChapter ? QStringLiteral(" ORDER BY prze.KOLEJ1, poz.DZIAL, poz.PAR, poz.PAR4, zad.KOD_Z ")
                        : QStringLiteral(" ORDER BY prze.KOLEJ1, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z "));
    return s;
}

TSqlText PositionsQuery(const TJdrukOptions& o, const QString& flows) { return Text(o, PositionsLines(o, flows).join(QString())); }

// ---- Plan before the print resolution ----

QString PriorPlanKeys(const TJdrukOptions& o, TPriorLevel level)
{
    // The names must exist as columns in PriorPlanQuery at the same level. At level P, without a
    // chapter but with task codes, the result is PRZEPLYW;DZIAL;KOD_Z;PAR;PAR4.
    switch (level) {
    case TPriorLevel::Poz: return QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4;ID_ZADANIA");
    case TPriorLevel::JB: return QStringLiteral("PRZEPLYW");
    case TPriorLevel::D: return QStringLiteral("PRZEPLYW;DZIAL");
    case TPriorLevel::R: return QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL");
    case TPriorLevel::P:
        return QStringLiteral("PRZEPLYW;DZIAL;") + (o.NoChapter() ? QString() : QStringLiteral("ROZDZIAL;")) +
               (o.UsesTaskCodes() ? QStringLiteral("KOD_Z;") : QString()) + QStringLiteral("PAR;PAR4");
    case TPriorLevel::KodZ:
        return o.UsesTaskCodes() ? QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;KOD_Z") : QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4;KOD_Z");
    }
    return {};
}

namespace {

// The lines of a plan-before query from its WHERE line to its GROUP BY (both excluded).
QString PriorPlanConditions(const TJdrukOptions& o)
{
    // ChainBefore is what makes the sums a plan from before the print; the other parts repeat the
    // restrictions of the positions, so both sides cover the same tasks and paragraphs.
    return Restrictions(o) + ChainBefore() + BudgetPartRestriction(o);
}

}  // namespace

TSqlText PriorPlanQuery(const TJdrukOptions& o, TPriorLevel level)
{
    return PriorPlanQueryWith(o, level, TaskJoin(), PriorPlanConditions(o));
}

// The task join and the conditions come from the caller. Conditions must begin with a blank and a
// joining word, since they directly follow ":ID_JB", and may use only poz, bj, u and whatever the
// given join provides.
TSqlText PriorPlanQueryWith(const TJdrukOptions& o, TPriorLevel level, const QString& taskJoin, const QString& conditions)
{
    QString head, groupBy;
    const bool noChapter = o.NoChapter(), codes = o.UsesTaskCodes();
    switch (level) {
    case TPriorLevel::Poz:
        head = QStringLiteral(" SELECT poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA,");
        groupBy = QStringLiteral(" GROUP BY poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA, poz.PRZEPLYW");
        break;
    case TPriorLevel::P:
        // KOD_Z stands in a different place here than in the GROUP BY. That does not change the
        // grouping, and the key fields refer to columns by name.
        head = QStringLiteral(" SELECT poz.DZIAL, ") + (noChapter ? QString() : QStringLiteral("poz.ROZDZIAL, ")) +
               QStringLiteral("poz.PAR, poz.PAR4, ") + (codes ? QStringLiteral("zad.KOD_Z,") : QString());
        groupBy = QStringLiteral(" GROUP BY poz.DZIAL, ") + (noChapter ? QString() : QStringLiteral("poz.ROZDZIAL, ")) +
                  (codes ? QStringLiteral("zad.KOD_Z, ") : QString()) + QStringLiteral("poz.PAR, poz.PAR4, poz.PRZEPLYW");
        break;
    case TPriorLevel::R:
        head = QStringLiteral(" SELECT poz.DZIAL, poz.ROZDZIAL,");
        groupBy = QStringLiteral(" GROUP BY poz.DZIAL, poz.ROZDZIAL, poz.PRZEPLYW");
        break;
    case TPriorLevel::D:
        head = QStringLiteral(" SELECT poz.DZIAL,");
        groupBy = QStringLiteral(" GROUP BY poz.DZIAL, poz.PRZEPLYW");
        break;
    case TPriorLevel::KodZ:
        head = codes ? QStringLiteral(" SELECT poz.DZIAL, poz.ROZDZIAL, zad.KOD_Z,")
                     : QStringLiteral(" SELECT poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z,");
        groupBy = QStringLiteral(" GROUP BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, ") +
                  (codes ? QStringLiteral("zad.KOD_Z ") : QStringLiteral("poz.PAR, poz.PAR4, zad.KOD_Z"));
        break;
    case TPriorLevel::JB:
        head = QStringLiteral(" SELECT poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ");
        groupBy = QStringLiteral(" GROUP BY poz.PRZEPLYW");
        break;
    }
    // The JB head already holds the flow and the sum, so adding them again would give that query
    // duplicate columns.
    if (level != TPriorLevel::JB) head += QStringLiteral("        poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ");
    const QString sql = head + QStringLiteral(" FROM PB_BUDZET_J_POZ poz") + QStringLiteral(" JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW") +
                        QStringLiteral(" JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY") + taskJoin +
                        QStringLiteral(" WHERE bj.ID_JB = :ID_JB") + conditions + groupBy;
    return Text(o, sql);
}

// ---- Financing sources ----

namespace {

// This function, LevelGroupColumns and SourcesLinkFields test the same three level flags. A detail
// added to one has to be added to the others, or the query fails or its rows no longer match their
// position.
QString LevelColumns(const TJdrukOptions& o)
{
    return (o.LevelHasChapter() ? QStringLiteral("        poz.ROZDZIAL, ") : QString()) +
           (o.LevelHasParagraph() ? QStringLiteral("        poz.PAR, poz.PAR4, ") : QString()) +
           (o.LevelHasTask() ? QStringLiteral("        zad.KOD_Z, ") : QString());
}

// Ends with a comma, so the caller must always put another column after it; both source queries
// add zk.ID_ZF.
QString LevelGroupColumns(const TJdrukOptions& o)
{
    return QStringLiteral(" poz.PRZEPLYW, poz.DZIAL, ") + (o.LevelHasChapter() ? QStringLiteral("poz.ROZDZIAL, ") : QString()) +
           (o.LevelHasParagraph() ? QStringLiteral("poz.PAR, poz.PAR4, ") : QString()) +
           (o.LevelHasTask() ? QStringLiteral("zad.KOD_Z, ") : QString());
}

}  // namespace

// A level with chapter and task but no paragraph gives PRZEPLYW;DZIAL;ROZDZIAL;KOD_Z.
QString SourcesLinkFields(const TJdrukOptions& o)
{
    return QStringLiteral("PRZEPLYW;DZIAL") + (o.LevelHasChapter() ? QStringLiteral(";ROZDZIAL") : QString()) +
           (o.LevelHasParagraph() ? QStringLiteral(";PAR;PAR4") : QString()) + (o.LevelHasTask() ? QStringLiteral(";KOD_Z") : QString());
}

TSqlText SourcesQuery(const TJdrukOptions& o, const QString& flows)
{
    QString s = QStringLiteral(" SELECT poz.PRZEPLYW, poz.DZIAL,") + LevelColumns(o) +
                QStringLiteral("        zk.ID_ZF ID_ZRFIN,         uwZ.KOD KOD_UZ, uwZ.UWAGI UWAGI_Z, ");
    // Only amounts from the print resolution count as changes, and decreases are turned positive.
    // Amounts of 300 and -120 there give Zwiekszenie 300 and Zmniejszenie 120, and add 180 to
    // KWOTA. A project has no such columns.
    if (!o.IsProject())
        s += QStringLiteral("        SUM(CASE WHEN (zk.KWOTA >= 0) AND (bj.ID_UCHWALY=:ID_UCHWALY) "
                            "            THEN zk.KWOTA ELSE 0 END) AS Zwiekszenie, "
                            "        SUM(CASE WHEN (zk.KWOTA < 0) AND (bj.ID_UCHWALY=:ID_UCHWALY) "
                            "            THEN -zk.KWOTA ELSE 0 END) AS Zmniejszenie, ");
    s += QStringLiteral("        SUM(zk.KWOTA) KWOTA  FROM PB_ZADANIA_K zk  JOIN PB_BUDZET_J_POZ poz ON poz.IDD = zk.IDD "
                        " JOIN PB_S_ZRFIN szrf ON szrf.ID_ZRFIN = zk.ID_ZF "
                        " LEFT OUTER JOIN PB_UWAGI uwZ ON (uwZ.IDD = zk.IDD AND uwZ.ID_ZF = zk.ID_ZF AND uwZ.ID_UCHWALY IS NULL) ");
    // Taking the joins and conditions from the position query keeps the sources tied to the same
    // versions and positions that are printed.
    const QStringList lines = PositionsLines(o, flows);
    // The search needs the exact text. If it were not found, the index would be -1 and the loop
    // would start at 0, copying the select lines into the middle of this statement.
    const int from = lines.indexOf(QStringLiteral(" FROM PB_BUDZET_J_POZ poz "));
    for (int i = from + 1; i < lines.size(); ++i)
        if (!lines[i].contains(QStringLiteral("ORDER"))) s += lines[i];
    // The remark is grouped by its expressions: the server knows no select-list aliases there.
    const QString cols = LevelGroupColumns(o);
    s += QStringLiteral(" AND zk.RODZAJ='P' AND zk.ROK=:ROK ") + QStringLiteral(" GROUP BY") + cols +
         QStringLiteral(" zk.ID_ZF, uwZ.KOD, uwZ.UWAGI ") + QStringLiteral(" ORDER BY") + cols + QStringLiteral(" zk.ID_ZF ");
    return Text(o, s);
}

// Gives the earlier plan for each source at the same level of detail as SourcesQuery, so the two
// can be matched by the level columns and ID_ZRFIN. The resolutions are joined as u because the
// chain condition needs them.
TSqlText PriorSourcesQuery(const TJdrukOptions& o)
{
    const QString cols = LevelGroupColumns(o);
    const QString s = QStringLiteral(" SELECT poz.PRZEPLYW, poz.DZIAL, ") + LevelColumns(o) +
                      QStringLiteral("        zk.ID_ZF ID_ZRFIN,         SUM(zk.KWOTA) PlanPoZ "
                                     " FROM PB_ZADANIA_K zk  JOIN PB_BUDZET_J_POZ poz ON poz.IDD = zk.IDD "
                                     " JOIN PB_S_ZRFIN szrf ON szrf.ID_ZRFIN = zk.ID_ZF "
                                     " JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "
                                     " JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY "
                                     " JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB ") +
                      TaskJoin() + QStringLiteral(" WHERE bj.ID_JB = :ID_JB ") + PriorPlanConditions(o) + Restrictions(o) +
                      QStringLiteral(" AND zk.RODZAJ='P' AND zk.ROK=:ROK ") + QStringLiteral(" GROUP BY") + cols +
                      QStringLiteral(" zk.ID_ZF ") + QStringLiteral(" ORDER BY") + cols + QStringLiteral(" zk.ID_ZF ");
    return Text(o, s);
}

// ---- Group sums ----

TSqlText GroupSumsQuery(const TJdrukOptions& o, const QString& flows)
{
    // The body is built once and, outside a project, used three times in the union, so the three
    // parts have the same columns in the same order. A project has no changes to split and gets
    // one part marked '0'.
    const QString body = GroupBody(o, flows).join(QString());
    const QString groupBy = GroupGroupBy(o);
    if (o.IsProject()) return Text(o, QStringLiteral(" SELECT '0', ") + body + ProjectVersion(o) + groupBy + GroupOrderBy(o));
    return Text(o, ChangeUnion(body, groupBy) + GroupOrderBy(o));
}

TSqlText GroupListQuery(const TJdrukOptions& o, const QString& flows)
{
    QStringList body = GroupBody(o, flows);
    // Drops the group sum and leaves the key columns, which makes this the list of groups the sums
    // are shown under. The category sums remain when option 'K' is on. Versions before the print
    // are included, so a group without a change in this print still gets its row.
    body.removeFirst();
    return Text(o, QStringLiteral(" SELECT distinct ") + body.join(QString()) +
                       (o.IsProject() ? ProjectVersion(o) : PrintAndChainVersions()) + GroupGroupBy(o));
}

TSqlText GroupPrevYearQuery(const TJdrukOptions& o, const QString& flows)
{
    QString s = QStringLiteral(" SELECT '0', ");
    // These three sums stand before the group sum, which is why GroupOrderBy is told of 3 extra
    // columns below. Without categories, the flow then becomes column 6: kind 1, dates 2 to 4,
    // group sum 5.
    if (o.Has(QLatin1Char('1'))) {
        // The dates of the comparison columns are parameters, never text in a local format.
        for (const auto& [param, column] : {std::pair{"DATA_STAN", "Plan_UPoZ"}, std::pair{"DATA_UCHWB", "Plan_UUchw"},
                                            std::pair{"DATA_PROJ", "Plan_UProj"}})
            s += QStringLiteral(" SUM(case when uchw.DATA_U <= :%1 AND (sgrp.PAR4Gset LIKE '%'||poz.PAR4||'%')"
                                "         then poz.WARTOSC else 0 end) as %2, ")
                     .arg(QLatin1String(param), QLatin1String(column));
    }
    // Versions are chosen here by unit, year, status and date, not by :IDSPRAW, because the
    // figures come from last year's resolutions and not from the printed version.
    s += GroupBody(o, flows).join(QString()) + QStringLiteral(" AND bj.ID_JB = :ID_JB_SLW ") + QStringLiteral(" AND bj.ROK = :RokU ") +
         QStringLiteral(" AND bj.STATUS = :StatusU ") + QStringLiteral(" AND uchw.DATA_U <= :Data_U ") + GroupGroupBy(o) +
         GroupOrderBy(o, o.Has(QLatin1Char('1')) ? 3 : 0);
    return Text(o, s);
}

TSqlText TaskGroupSumsQuery(const TJdrukOptions& o, const QString& flows)
{
    // Follows the same pattern as the paragraph-group sums: a single part marked '0' for a
    // project, otherwise decreases, increases and the earlier state as separate rows.
    const QString body = TaskGroupBody(o, flows).join(QString());
    if (o.IsProject())
        return Text(o, QStringLiteral(" SELECT '0', ") + body + ProjectVersion(o) + kTaskGroupGroupBy + QStringLiteral(" ORDER BY 2, 3, 4, 5 "));
    return Text(o, ChangeUnion(body, kTaskGroupGroupBy) + QStringLiteral(" ORDER BY 2, 3, 4, 5 "));
}

TSqlText TaskGroupListQuery(const TJdrukOptions& o, const QString& flows)
{
    QStringList body = TaskGroupBody(o, flows);
    body.removeFirst();
    QString version;
    // In the other branch the text "1 = 1" stands before the chain condition, because that one
    // starts with a joining word and needs something on its left.
    if (o.IsProject()) {
        version = ProjectVersion(o);
    } else {
        // The print resolution's own versions count too, as in the paragraph-group list: a task
        // group found only there still gets the row its decreases and increases follow.
        version = QStringLiteral(" AND bj.IDSPRAW IN ( SELECT IDSPRAW FROM PB_BUDZET_J bj "
                                 " JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY "
                                 " WHERE bj.ID_JB=:ID_JB "
                                 " AND ((bj.ID_UCHWALY = :ID_UCHWALY) OR (1 = 1") +
                  ChainBefore() + QStringLiteral("))) ");
    }
    // With the sum removed and no kind column, positions 1, 2 and 3 are the flow, section and
    // chapter.
    return Text(o, QStringLiteral(" SELECT distinct ") + body.join(QString()) + version + kTaskGroupGroupBy +
                       QStringLiteral(" ORDER BY 1, 2, 3 "));
}

// ---- Last year and execution ----

QString CompareKeys(const TJdrukOptions& o, TCompareLevel level)
{
    // The comparison queries are matched by the same keys as the earlier plan, with Sum
    // corresponding to JB. At the Poz level they also return ID_JB, which is not a key but cannot
    // split rows, since both queries read one unit.
    switch (level) {
    case TCompareLevel::Poz: return PriorPlanKeys(o, TPriorLevel::Poz);
    case TCompareLevel::D: return PriorPlanKeys(o, TPriorLevel::D);
    case TCompareLevel::R: return PriorPlanKeys(o, TPriorLevel::R);
    case TCompareLevel::P: return PriorPlanKeys(o, TPriorLevel::P);
    case TCompareLevel::KodZ: return PriorPlanKeys(o, TPriorLevel::KodZ);
    case TCompareLevel::Sum: return PriorPlanKeys(o, TPriorLevel::JB);
    }
    return {};
}

TSqlText PrevYearQuery(const TJdrukOptions& o, TCompareLevel level)
{
    // The sum PlanPoZ is limited by DATA_UOD, while the optional columns are limited by DATA_U, so
    // they need not add up to it.
    const CompareHead head = CompareColumns(o, level);
    QString s = QStringLiteral(" SELECT ") + head.columns + QStringLiteral("SUM(poz.WARTOSC) as PlanPoZ ");
    // The columns are cumulative, not separate periods. With limits at days 20, 5 and 30, a
    // resolution of day 10 counts in the first and third columns but not in the second.
    if (o.Has(QLatin1Char('1')))
        for (const auto& [param, column] : {std::pair{"DATA_STAN", "Plan_UPoZ"}, std::pair{"DATA_UCHWB", "Plan_UUchw"},
                                            std::pair{"DATA_PROJ", "Plan_UProj"}})
            s += QStringLiteral(", SUM(case when U.DATA_U <= :%1         then poz.WARTOSC else 0 end) as %2 ")
                     .arg(QLatin1String(param), QLatin1String(column));
    s += QStringLiteral(" FROM PB_BUDZET_J_POZ poz  JOIN PB_BUDZET_J bj ON poz.IDSPRAW=bj.IDSPRAW "
                        " JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY  JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB ") +
         TaskJoin() + QStringLiteral(" WHERE bj.ID_JB = :ID_JB") + Restrictions(o) + QStringLiteral(" AND bj.STATUS = :StatusU ") +
         QStringLiteral(" AND bj.ROK = :ROKU ") + QStringLiteral(" AND U.DATA_UOD <= :DATA_U ") + BudgetPartRestriction(o) +
         CompareTail(o, head);
    return Text(o, s);
}

TSqlText ExecutionQuery(const TJdrukOptions& o, TCompareLevel level)
{
    // The execution tables take the aliases poz and bj that the plan queries use, which is why the
    // column lists, task join and restrictions can be reused unchanged.
    const CompareHead head = CompareColumns(o, level);
    QString s = QStringLiteral(" SELECT ") + head.columns + QStringLiteral("SUM(poz.WARTOSC) as PlanWyk ");
    QString documents = QStringLiteral(":ID_PWYK");
    // Three documents are read instead of one, and the CASE columns separate them. Documents with
    // 10, 20 and 30 give these three values, and PlanWyk holds 60. If two parameters name the same
    // document, it is read once but appears in both columns.
    if (o.Has(QLatin1Char('1'))) {
        documents = QStringLiteral(":ID_PWYK_UBR, :ID_PWYK_NADZ, :ID_PWYK");
        for (const auto& [param, column] : {std::pair{"ID_PWYK_UBR", "Wyk_UbR"}, std::pair{"ID_PWYK_NADZ", "Wyk_NaDz"},
                                            std::pair{"ID_PWYK", "Wyk_PWyk"}})
            s += QStringLiteral(", SUM(case when bj.ID_PWYK = :%1           then poz.WARTOSC else 0 end) as %2 ")
                     .arg(QLatin1String(param), QLatin1String(column));
    }
    s += QStringLiteral(" FROM PB_PWYK_J_POZ poz  JOIN PB_PWYK_J bj ON poz.ID_PWYK_J = bj.ID_PWYK_J "
                        " JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB ") +
         TaskJoin() + QStringLiteral(" WHERE bj.ID_PWYK IN (") + documents + QStringLiteral(") ") +
         QStringLiteral(" AND bj.ID_JB = :ID_JB ") + Restrictions(o) + BudgetPartRestriction(o) + CompareTail(o, head);
    return Text(o, s);
}

TSqlText GroupExecutionQuery(const TJdrukOptions& o, const QString& flows)
{
    // The one fragment goes into the select, the GROUP BY and the ORDER BY, so the chapter is
    // present in all three or in none.
    const QString chapter = o.NoChapter() ? QString() : QStringLiteral("poz.ROZDZIAL, ");
    QString s = QStringLiteral(" SELECT SUM(CASE WHEN (sgrp.PAR4Gset LIKE '%'||poz.PAR4||'%')  THEN poz.WARTOSC ELSE 0 END) WARTOSC, "
                               "poz.PRZEPLYW, ") +
                QStringLiteral(" poz.DZIAL, ") + chapter + QStringLiteral(" sgrp.KOD_GRPAR, sgrp.KOD_R, sgrp.LEVEL_GRP, sgrp.NAZWA ");
    QString documents = QStringLiteral(":ID_PWYK");
    if (o.Has(QLatin1Char('1'))) {
        documents = QStringLiteral(":ID_PWYK_UBR, :ID_PWYK_NADZ, :ID_PWYK");
        for (const auto& [param, column] : {std::pair{"ID_PWYK_UBR", "Wyk_UbR"}, std::pair{"ID_PWYK_NADZ", "Wyk_NaDz"},
                                            std::pair{"ID_PWYK", "Wyk_PWyk"}})
            s += QStringLiteral(", SUM(case when bj.ID_PWYK = :%1  AND (sgrp.PAR4Gset LIKE '%'||poz.PAR4||'%')"
                                "           then poz.WARTOSC else 0 end) as %2 ")
                     .arg(QLatin1String(param), QLatin1String(column));
    }
    // Groups are first joined on 1=1, and only the later condition grp.PAR=poz.PAR ties them to
    // positions. Without it, each position would meet every group. The test that sgrp and poz
    // share a flow keeps equal paragraph numbers of different flows apart.
    s += QStringLiteral(" FROM PB_PWYK_J bj join PB_GRUPY_PAR grp on 1=1 "
                        " JOIN PB_S_GRUPY_PAR_X sgrp ON (sgrp.ID_GRPAR=grp.ID_GRPAR AND sgrp.RODZAJ=0 "
                        "   AND (:DATA_U BETWEEN sgrp.DATA_OD and sgrp.DATA_DO) ) "
                        " JOIN PB_PWYK_J_POZ poz ON grp.PAR=poz.PAR ") +
         TaskJoin() + QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB ") + QStringLiteral(" WHERE poz.ID_PWYK_J = bj.ID_PWYK_J ") +
         QStringLiteral(" AND poz.PRZEPLYW IN (") + FlowList(flows, QStringLiteral("DW")) + QStringLiteral(") ") +
         QStringLiteral(" AND sgrp.PRZEPLYW = poz.PRZEPLYW ") +
         QStringLiteral(" AND bj.ID_PWYK IN (") + documents + QStringLiteral(") ") + QStringLiteral(" AND bj.ID_JB = :ID_JB ") +
         Restrictions(o) + BudgetPartRestriction(o) + QStringLiteral(" GROUP BY poz.PRZEPLYW, poz.DZIAL, ") + chapter +
         QStringLiteral("sgrp.KOD_GRPAR, sgrp.KOD_R, sgrp.LEVEL_GRP, sgrp.NAZWA ") + QStringLiteral(" ORDER BY poz.PRZEPLYW, poz.DZIAL, ") +
         chapter + QStringLiteral("sgrp.KOD_R, sgrp.LEVEL_GRP, sgrp.KOD_GRPAR ");
    return Text(o, s);
}

QString ExecutionListSql()
{
    // Newest first. Unlike the other builders this returns bare text, so :DataU and :RokB both
    // have to be bound by the caller.
    return QStringLiteral("SELECT * FROM PB_PWYK WHERE DATA_PWYK <= :DataU AND ROKB = :RokB ORDER BY DATA_PWYK DESC");
}

// ---- Report dates ----

TSqlText LastYearResolutionDateQuery(const QString& rokb, int podtyp)
{
    // The latest of several, not whichever the server meets first.
    return {QStringLiteral("SELECT FIRST (1) DATA_U AS WARTOSC FROM PB_UCHWALY WHERE TYPSPR = 'PB' AND PODTYP = :Podtyp "
                           "AND ROKB = :RokPoprz ORDER BY DATA_U DESC, KOLEJ_U DESC"),
            {{QStringLiteral("PODTYP"), podtyp}, {QStringLiteral("ROKPOPRZ"), QString::number(rokb.trimmed().toInt() - 1)}}};
}

// Picks the latest document dated no later than dataU that holds data of this unit; the join to
// PB_PWYK_J is what rules out documents of other units only. If there is none, the query returns
// no row.
TSqlText ExecutionDocumentQuery(int idJb, const QDate& dataU, bool onlyAdopted)
{
    QString s = QStringLiteral(" SELECT FIRST (1) wyk.ID_PWYK AS WARTOSC FROM PB_PWYK wyk  JOIN PB_PWYK_J wykj ON wyk.ID_PWYK = wykj.ID_PWYK "
                               " WHERE DATA_PWYK <= :DataU  AND wykj.ID_JB = :ID_JB ");
    if (onlyAdopted) s += QStringLiteral(" AND wyk.STATUS = 9");
    s += QStringLiteral(" ORDER BY DATA_PWYK DESC ");
    // Both parameters are bound here and no common values are added. The key DATAU differs in case
    // from :DataU in the text, so names have to be matched without regard to case.
    return {s, {{QStringLiteral("DATAU"), dataU}, {QStringLiteral("ID_JB"), idJb}}};
}

// ---- Task reports ----

TSqlText TaskListQuery(const TJdrukOptions& o)
{
    // The resolution is part of the grouping, so a task changed by two resolutions gives two rows.
    // The test 1=1 allows each optional condition after it to begin with AND.
    QString s = QStringLiteral(" SELECT bj.ID_UCHWALY, sum(poz.WARTOSC) AS WARTOSC, poz.DZIAL, poz.ROZDZIAL, "
                               " poz.ID_ZADANIA, zad.KOD_Z, zad.GRUPA_WZP, sgrz.NAZWA NAZWA_WZP, sgrz.KOD KOD_WZP, zad.NAZWA "
                               " FROM PB_BUDZET_J_POZ poz  JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW ") +
                TaskJoin(QStringLiteral("LEFT JOIN")) +
                QStringLiteral(" LEFT JOIN PB_S_GRUPYZ sgrz ON sgrz.ID_GRZ=zad.GRUPA_WZP  JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB "
                               " WHERE 1=1 ") +
                TaskGroupRestriction(o);
    if (!o.wpi) s += QStringLiteral(" AND zad.STATUS_WPI <> 1 ");
    s += TaskKindCondition(o) + QStringLiteral(" AND poz.PRZEPLYW IN ( ") + FlowList(QStringLiteral("W"), QStringLiteral("W")) +
         QStringLiteral(") ") + BudgetPartRestriction(o) + VersionOpen(o, QStringLiteral(" AND ("), QStringLiteral("bj.IDSPRAW"));
    // Without the status test, unlike the position and investment queries; the unit and the chain
    // condition decide which earlier versions are added.
    if (o.wszystkie) s += EarlierAdoptedVersions(false);
    s += QStringLiteral(" ) ") +
         QStringLiteral(" GROUP BY poz.DZIAL, poz.ROZDZIAL, poz.ID_ZADANIA, zad.KOD_Z, zad.GRUPA_WZP, sgrz.KOD, zad.NAZWA, sgrz.NAZWA, bj.ID_UCHWALY ") +
         QStringLiteral(" ORDER BY sgrz.KOD, poz.DZIAL, poz.ROZDZIAL, zad.KOD_Z, bj.ID_UCHWALY ");
    return Text(o, s);
}

TSqlText PriorTaskPlanQuery(const TJdrukOptions& o)
{
    // Explicit joins: the server refuses a join condition that names a comma-joined table.
    const QString s = QStringLiteral(" SELECT poz.DZIAL, poz.ROZDZIAL, poz.ID_ZADANIA, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ "
                                     " FROM PB_BUDZET_J_POZ poz "
                                     " JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "
                                     " JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY ") +
                      TaskJoin() + QStringLiteral(" WHERE poz.IDSPRAW = bj.IDSPRAW ") + TaskGroupRestriction(o) + BudgetPartRestriction(o) +
                      QStringLiteral(" AND bj.ID_JB = :ID_JB ") + ChainBefore() +
                      // The task list is of expenditure, and its rows meet this plan by task,
                      // section and chapter alone: a task's income there must not answer for it.
                      QStringLiteral(" AND poz.PRZEPLYW = 'W' ") +
                      QStringLiteral(" GROUP BY poz.DZIAL, poz.ROZDZIAL, poz.ID_ZADANIA, poz.PRZEPLYW ");
    return Text(o, s);
}

TSqlText InvestmentTasksQuery(const TJdrukOptions& o)
{
    // Adds up a task's positions over sections and chapters, giving one row for a task code, task
    // and unit.
    return Text(o, QStringLiteral(" SELECT zad.KOD_Z, poz.ID_ZADANIA, bj.ID_JB, SUM(poz.WARTOSC) WARTOSC ") + InvestmentTasksBody(o) +
                       QStringLiteral(" GROUP BY zad.KOD_Z, poz.ID_ZADANIA, bj.ID_JB ") + QStringLiteral(" ORDER BY zad.KOD_Z "));
}

TSqlText TaskCostsQuery(const TJdrukOptions& o)
{
    // Only the tasks the print lists (qryBOr), not every task of the year: the rows shown are the
    // same, the amount read is bounded by the print.
    return Text(o, QStringLiteral(" SELECT * FROM PB_ZADANIA_K zk  JOIN PB_S_ZRFIN zr ON zr.ID_ZRFIN=zk.ID_ZF "
                                  " WHERE zk.ROKB=:ROKB  AND zk.RODZAJ IN ('U', 'P') "
                                  " AND zk.ID_ZADANIA IN (SELECT poz.ID_ZADANIA ") +
                       InvestmentTasksBody(o) + QStringLiteral(") ORDER BY zk.ROK, zr.KOD_ZRFIN "));
}

// Here zad stands for the cost table PB_ZADANIA_K, not for the tasks. The shared restrictions,
// which test task columns such as GRUPA_WZP through zad, must not be appended to this query.
TSqlText PositionCostsQuery(const TJdrukOptions& o)
{
    return Text(o, QStringLiteral(" SELECT  poz.DZIAL,poz.ROZDZIAL,poz.PAR,poz.PAR4, "
                                  "  zad.ID_ZADANIA, zad.ROK, zad.KWOTA, zad.RODZAJ, zad.DATA, zad.ROKB, zad.ID_UCHWALY, zad.ID_ZF, "
                                  "  zr.ID_ZRFIN, zr.PRZEPLYW, zr.KOD_ZRFIN, zr.SKROT, zr.NAZWA, zr.OPIS "
                                  " FROM PB_ZADANIA_K zad  JOIN PB_S_ZRFIN zr ON zr.ID_ZRFIN=zad.ID_ZF "
                                  " JOIN PB_BUDZET_J_POZ poz ON zad.idd=poz.IDD "
                                  " WHERE zad.ROKB=:ROKB  AND zad.RODZAJ IN ('P') "
                                  " ORDER BY poz.DZIAL,poz.ROZDZIAL,poz.PAR,poz.PAR4,zr.KOD_ZRFIN "));
}

// ---- One print ----

std::vector<std::pair<QString, TSqlText>> PrintStatements(const TJdrukOptions& o)
{
    // The names are those of the datasets the statements are meant for, and they are added in the
    // order listed below.
    std::vector<std::pair<QString, TSqlText>> out;
    auto add = [&](const char* name, TSqlText t) { out.emplace_back(QString::fromLatin1(name), std::move(t)); };
    static const std::pair<const char*, TPriorLevel> prior[] = {{"qryBOPoZ", TPriorLevel::Poz}, {"qryBOPoZP", TPriorLevel::P},
                                                                {"qryBOPoZR", TPriorLevel::R},  {"qryBOPoZD", TPriorLevel::D},
                                                                {"qryBOPoZKodZ", TPriorLevel::KodZ}, {"qryBOPoZJB", TPriorLevel::JB}};
    static const std::pair<const char*, TCompareLevel> ubr[] = {{"qryBOUbR", TCompareLevel::Poz}, {"qryBOUbRD", TCompareLevel::D},
                                                                {"qryBOUbRR", TCompareLevel::R},  {"qryBOUbRP", TCompareLevel::P},
                                                                {"qryBOUbRKodZ", TCompareLevel::KodZ}, {"qryBOUbRSum", TCompareLevel::Sum}};
    static const std::pair<const char*, TCompareLevel> wyk[] = {{"qryBOPWyk", TCompareLevel::Poz}, {"qryBOPWykD", TCompareLevel::D},
                                                                {"qryBOPWykR", TCompareLevel::R},  {"qryBOPWykP", TCompareLevel::P},
                                                                {"qryBOPWykKodZ", TCompareLevel::KodZ}, {"qryBOPWykSum", TCompareLevel::Sum}};
    // The plan before the print is prepared at all six levels for any kind, even one the switch
    // does not know.
    for (const auto& [name, level] : prior) add(name, PriorPlanQuery(o, level));
    switch (o.kind) {
    case 0:
    case 1:
    case 3:
    case 7: {
        const bool income = o.kind == 0;
        // Flow S appears in the positions of kinds 3 and 7, and in those of kind 0 when
        // zeStanemSrodkow is set.
        const QString positions = income ? (o.zeStanemSrodkow ? QStringLiteral("DS") : QStringLiteral("D"))
                                         : (o.kind == 1 ? QStringLiteral("W") : QStringLiteral("DWS"));
        // Kind 0 sums the same flows it lists, so "DS" there covers S as well, whereas kinds 3 and
        // 7 leave S out of their group sums. The task groups and group execution use the narrower
        // list that follows, which never contains S.
        const QString sums = o.kind == 1 ? QStringLiteral("W") : (income ? positions : QStringLiteral("DW"));
        const QString others = o.kind == 1 ? QStringLiteral("W") : (income ? QStringLiteral("D") : QStringLiteral("DW"));
        add("qryBO", PositionsQuery(o, positions));
        add("qryBOx", GroupSumsQuery(o, sums));
        add("qryBOx1", GroupListQuery(o, sums));
        // Last year's group sums exist for a project only, while the comparisons by position level
        // below are added for all four kinds.
        if (o.IsProject()) add("qryBOxU", GroupPrevYearQuery(o, sums));
        add("qryBOxz", TaskGroupSumsQuery(o, others));
        add("qryBOxz1", TaskGroupListQuery(o, others));
        for (const auto& [name, level] : ubr) add(name, PrevYearQuery(o, level));
        for (const auto& [name, level] : wyk) add(name, ExecutionQuery(o, level));
        add("qryBOxPWyk", GroupExecutionQuery(o, others));
        // Sources belong to the income and expenditure kinds alone, and only when the report's
        // parameters contain 'F'. They take the same flows as the positions, so each source row
        // has a position to belong to.
        if ((o.kind == 0 || o.kind == 1) && o.Has(QLatin1Char('F'))) {
            add("qryBOZrF", SourcesQuery(o, positions));
            add("qryBOPoZZrF", PriorSourcesQuery(o));
        }
        break;
    }
    // Without group queries, which fits the empty group table the print logic binds for this kind.
    case 2: add("qryBO", PositionsQuery(o, QStringLiteral("PR"))); break;
    case 4:
        add("qryBOZad", TaskListQuery(o));
        add("qryBOPoZZad", PriorTaskPlanQuery(o));
        break;
    case 5:
    case 6:
        // The names qryBOx and qryBOx1 carry task and position costs here, not paragraph groups,
        // so code reading those datasets must look at the kind first.
        add("qryBOr", InvestmentTasksQuery(o));
        add("qryBOx", TaskCostsQuery(o));
        add("qryBOx1", PositionCostsQuery(o));
        add("qryBO", PositionsQuery(o, QStringLiteral("W")));
        break;
    default: break;
    }
    return out;
}

}  // namespace tarvo::unit_budget
