#include "analysis/history/HistPSql.h"

#include "dictionaries/tasks/TaskVersionAt.h"
#include "organ_budget/SqlLines.h"

#include <QStringList>

namespace tarvo::analysis {

THistLevels DefaultHistLevels() { return {true, true, true, true, true, true, true, false}; }

std::array<THistLevel, hlCount> HistLevelOrder(bool parFirst)
{
    if (parFirst) return {hlGrPar, hlParagraf, hlUchwala, hlDzial, hlRozdzial, hlZadanie, hlJB, hlZF};
    return {hlDzial, hlRozdzial, hlGrPar, hlParagraf, hlZadanie, hlUchwala, hlJB, hlZF};
}

namespace {

// The fourth digit decides which groups of a paragraph a position belongs to: every digit (0),
// the digit 0 (1), the digits 1 to 9 (2), the digits 8 and 9 (3). Compared as text, so that a
// position with a blank fourth digit joins only the groups of every digit.
const QString kGroupJoin = QStringLiteral(
    " left join (PB_GRUPY_PAR par join PB_S_GRUPY_PAR_X parx on (par.ID_GRPAR=parx.ID_GRPAR and parx.RODZAJ=0"
    " and (CAST(:H_DATAU AS DATE) between parx.DATA_OD and parx.DATA_DO) and parx.PRZEPLYW=:H_PRZEPLYW)) "
    " on (poz.PAR=par.PAR and (parx.PAR4G=0 or (parx.PAR4G=1 and poz.PAR4='0')"
    " or (parx.PAR4G=2 and poz.PAR4 between '1' and '9') or (parx.PAR4G=3 and poz.PAR4 in ('8','9')))) ");

const QString kSourceJoin = QStringLiteral(
    " LEFT OUTER JOIN ( PB_ZADANIA_K zk JOIN PB_S_ZRFIN zf ON zk.ID_ZF=zf.ID_ZRFIN) ON (poz.IDD=zk.IDD AND zad.ID_ZADANIA=zk.ID_ZADANIA) ");
const QString kInnerSourceJoin = QStringLiteral(
    " JOIN ( PB_ZADANIA_K zk JOIN PB_S_ZRFIN zf ON zk.ID_ZF=zf.ID_ZRFIN) ON (poz.IDD=zk.IDD AND zad.ID_ZADANIA=zk.ID_ZADANIA) ");

// The budget resolution's five values as one row, joined to every position.
const QString kFoldedRow = QStringLiteral(
    " CROSS JOIN (SELECT CAST(:B_DATA_U AS DATE) AS DATA_U, CAST(:B_NR_U AS VARCHAR(25)) AS NR_U,"
    " CAST(:B_KOLEJ_U AS INTEGER) AS KOLEJ_U, CAST(:B_TYPSPR AS VARCHAR(4)) AS TYPSPR, CAST(:B_PODTYP AS INTEGER) AS PODTYP"
    " FROM RDB$DATABASE) bu ");

// The WHERE the filter's conditions (each " AND ...") follow where nothing else stands before them.
const QString kEveryRow = QStringLiteral(" WHERE 1=1 ");

QString folded(const char* column)
{
    return QStringLiteral("CASE WHEN u.PODTYP=1 OR u.PODTYP=8 THEN bu.%1 ELSE u.%1 END").arg(QLatin1String(column));
}

// A level's part of the history: the columns the positions give it (`inner`), its items over
// those columns when ticked (`select`) and not (`blank`), and its grouping item.
struct TLevelItems {
    QString inner;
    QString select;
    QString blank;
    QString group;
};

TLevelItems levelItems(THistLevel level, bool isFolded)
{
    switch (level) {
    case hlGrPar:
        // The positions give the group's key (OneGroupOf); the group is joined to them by it.
        return {{}, QStringLiteral(" parx.KOD_GRPAR, parx.NAZWA as NAZWA_GRPAR, "), QStringLiteral(" NULL as KOD_GRPAR, NULL as NAZWA_GRPAR,"),
                QStringLiteral("parx.KOD_GRPAR, parx.NAZWA,")};
    case hlParagraf:
        return {QStringLiteral(" poz.PAR, poz.PAR4,"), QStringLiteral(" h.PAR, h.PAR4, "), QStringLiteral(" NULL as PAR, NULL as PAR4, "),
                QStringLiteral("h.PAR, h.PAR4,")};
    case hlUchwala: {
        const QString blank = QStringLiteral(
            " CAST(NULL as DATE) as DATA_U, CAST(NULL as varchar(25)) as NR_U, CAST(NULL as Integer) as KOLEJ_U,"
            " NULL as TYPSPR, CAST(NULL as Integer) as PODTYP, ");
        QString inner;
        if (!isFolded) inner = QStringLiteral(" u.DATA_U, u.NR_U, u.KOLEJ_U, u.TYPSPR, u.PODTYP,");
        else
            for (const char* c : {"DATA_U", "NR_U", "KOLEJ_U", "TYPSPR", "PODTYP"})
                inner += QLatin1Char(' ') + folded(c) + QStringLiteral(" as ") + QLatin1String(c) + QLatin1Char(',');
        return {inner, QStringLiteral(" h.DATA_U, h.NR_U, h.KOLEJ_U, h.TYPSPR, h.PODTYP, "), blank,
                QStringLiteral("h.DATA_U, h.NR_U, h.KOLEJ_U, h.TYPSPR, h.PODTYP,")};
    }
    case hlDzial:
        return {QStringLiteral(" poz.DZIAL,"), QStringLiteral(" h.DZIAL, "), QStringLiteral(" NULL as DZIAL, "), QStringLiteral("h.DZIAL,")};
    case hlRozdzial:
        return {QStringLiteral(" poz.ROZDZIAL,"), QStringLiteral(" h.ROZDZIAL, "), QStringLiteral(" NULL as ROZDZIAL, "),
                QStringLiteral("h.ROZDZIAL,")};
    case hlZadanie:
        return {QStringLiteral(" zad.KOD_Z, zad.NAZWA as NAZWA_Z,"), QStringLiteral(" h.KOD_Z, h.NAZWA_Z, "),
                QStringLiteral(" NULL as KOD_Z,  NULL as NAZWA_Z, "), QStringLiteral("h.KOD_Z,h.NAZWA_Z,")};
    case hlJB:
        return {QStringLiteral(" sjb.KOD_JB,"), QStringLiteral(" h.KOD_JB, "), QStringLiteral(" NULL as KOD_JB, "), QStringLiteral("h.KOD_JB,")};
    case hlZF:
        return {QStringLiteral(" zf.KOD_ZRFIN, zf.NAZWA as NAZWA_ZF,"),
                QStringLiteral(" CASE WHEN h.KOD_ZRFIN IS NULL THEN 'brak źródła' ELSE h.KOD_ZRFIN END as KOD_ZRFIN, h.NAZWA_ZF, "),
                QStringLiteral(" NULL as KOD_ZRFIN, NULL as NAZWA_ZF, "), QStringLiteral("h.KOD_ZRFIN, h.NAZWA_ZF,")};
    case hlCount: break;
    }
    return {};
}

void merge(THistStatement& into, const THistStatement& part)
{
    into.text += part.text;
    into.params.insert(part.params);
}

// The budget resolution's row (bu) joined to every row.
void foldedRow(THistStatement& s, const TBudgetResolution& b)
{
    s.text += kFoldedRow;
    s.params.insert(QStringLiteral("B_DATA_U"), b.dataU);
    s.params.insert(QStringLiteral("B_NR_U"), b.nrU);
    s.params.insert(QStringLiteral("B_KOLEJ_U"), b.kolejU);
    s.params.insert(QStringLiteral("B_TYPSPR"), b.typSpr);
    s.params.insert(QStringLiteral("B_PODTYP"), b.podtyp);
}

}  // namespace

THistStatement BuildHistFrom(const THistContext& ctx, const THistOptions&, bool tasks)
{
    // The plan versions are read first, then their positions through the plan's key: a condition
    // "IDSPRAW IN (...)" on the positions would have the server test every position of the county.
    // A plan's resolution and unit are joined to the plan, once, before its positions.
    THistStatement s;
    s.text = QStringLiteral("FROM (");
    merge(s, HistPlans(ctx));
    s.text += QStringLiteral(
        ") wyb JOIN PB_BUDZET_J bj ON bj.IDSPRAW = wyb.IDSPRAW JOIN PB_UCHWALY u ON (u.ID_UCHWALY=bj.ID_UCHWALY)"
        " LEFT OUTER JOIN PB_S_JB sjb ON sjb.ID_JB=bj.ID_JB JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = bj.IDSPRAW ");
    if (!tasks) return s;
    s.text += QStringLiteral(
        " LEFT OUTER JOIN PB_ZADANIA zad ON (zad.ID_ZADANIA=poz.ID_ZADANIA and (CAST(:H_DATAUOD AS DATE) between zad.DATAH_OD and zad.DATAH_DO)"
        " and (zad.ID_UCHWALY>=0)");
    // One version of a task, so that each position counts once.
    s.text += dictionaries::LatestTaskVersionAt(QStringLiteral("zad"), QStringLiteral("CAST(:H_DATAUOD AS DATE)")) + QStringLiteral(") ");
    s.params.insert(QStringLiteral("H_DATAUOD"), ctx.dataUod);
    return s;
}

namespace {

// The paragraph groups valid at the date under the flow (gp, gx), among `groups` when given.
THistStatement groupsOfFlow(const QDate& dataU, const QString& flow, const QStringList& groups)
{
    THistStatement s;
    QString chosen;
    if (!groups.isEmpty()) {
        QVariantList ids;
        for (const QString& id : groups) ids << id.toInt();
        const organ_budget::TBoundList bound = organ_budget::BindList(QStringLiteral("gx.ID_GRPAR"), ids, QStringLiteral("H_GR"));
        chosen = QStringLiteral(" and ") + bound.condition;
        s.params.insert(bound.params);
    }
    s.text = QStringLiteral(
                 " PB_GRUPY_PAR gp join PB_S_GRUPY_PAR_X gx on (gp.ID_GRPAR=gx.ID_GRPAR and gx.RODZAJ=0"
                 " and (CAST(:H_DATAU AS DATE) between gx.DATA_OD and gx.DATA_DO) and gx.PRZEPLYW=:H_PRZEPLYW")
             + chosen + QStringLiteral(") ");
    s.params.insert(QStringLiteral("H_DATAU"), dataU);
    s.params.insert(QStringLiteral("H_PRZEPLYW"), flow);
    return s;
}

// The narrowest first: the deepest in its tree, then the first by code.
const QString kNarrowestFirst = QStringLiteral(" coalesce(gx.LEVEL_GRP, 0) desc, gx.KOD_GRPAR, gx.ID_GRPAR");

}  // namespace

THistStatement OneGroupOf(const QDate& dataU, const QString& flow, const QStringList& groups)
{
    // Found per position through the paragraph's index: a few rows each.
    THistStatement s;
    s.text = QStringLiteral("(select first 1 gx.ID_GRPAR from");
    merge(s, groupsOfFlow(dataU, flow, groups));
    s.text += QStringLiteral(
                  "where gp.PAR=poz.PAR and (gx.PAR4G=0 or (gx.PAR4G=1 and poz.PAR4='0')"
                  " or (gx.PAR4G=2 and poz.PAR4 between '1' and '9') or (gx.PAR4G=3 and poz.PAR4 in ('8','9')))"
                  " order by")
              + kNarrowestFirst + QLatin1Char(')');
    return s;
}

THistStatement HistGroupCandidates(const QDate& dataU, const QString& flow, const QStringList& groups)
{
    THistStatement s;
    s.text = QStringLiteral("select gp.PAR, gx.PAR4G, gx.KOD_GRPAR, gx.NAZWA from");
    merge(s, groupsOfFlow(dataU, flow, groups));
    s.text += QStringLiteral("order by gp.PAR,") + kNarrowestFirst;
    return s;
}

THistStatement ParagraphGroupJoin(const QDate& dataU, const QString& flow)
{
    THistStatement s;
    s.text = kGroupJoin;
    s.params.insert(QStringLiteral("H_DATAU"), dataU);
    s.params.insert(QStringLiteral("H_PRZEPLYW"), flow);
    return s;
}

QString SourceJoin(bool outer) { return outer ? kSourceJoin : kInnerSourceJoin; }

THistStatement EarlierPlansSelect(const THistContext& ctx, bool distinct)
{
    THistStatement s;
    s.text = (distinct ? QStringLiteral("SELECT DISTINCT") : QStringLiteral("SELECT")) + QStringLiteral(
        " bj2.IDSPRAW FROM PB_BUDZET_J bj2 JOIN PB_UCHWALY u2 ON bj2.ID_UCHWALY=u2.ID_UCHWALY"
        " AND u2.ROKB = :W_ROKB AND bj2.STATUS = 9 AND u2.ID_UCHWALY <> :W_ID_UCHWALY"
        " AND (u2.DATA_U < :W_DATAU OR (u2.DATA_U = :W_DATAU AND u2.KOLEJ_U < :W_KOLEJ))");
    s.params.insert(QStringLiteral("W_ROKB"), ctx.rokb);
    s.params.insert(QStringLiteral("W_ID_UCHWALY"), ctx.idUchwaly);
    s.params.insert(QStringLiteral("W_DATAU"), ctx.dataU);
    s.params.insert(QStringLiteral("W_KOLEJ"), ctx.kolejU);
    return s;
}

THistStatement OrganPlansSelect(const THistContext& ctx)
{
    THistStatement s;
    s.text = QStringLiteral("SELECT OJ.ID_BUD_J FROM PB_BUDZET_O_J OJ WHERE OJ.IDSPRAW=:W_IDSPRAW");
    s.params.insert(QStringLiteral("W_IDSPRAW"), ctx.organIdSpraw);
    return s;
}

THistStatement HistPlans(const THistContext& ctx)
{
    THistStatement s = EarlierPlansSelect(ctx, true);
    if (ctx.organIdSpraw != 0) {
        s.text += QStringLiteral(" UNION ");
        merge(s, OrganPlansSelect(ctx));
    }
    return s;
}

THistStatement BuildHistSelect(const THistContext& ctx, const THistOptions& options, const QString& filter,
                               const QVariantMap& filterParams)
{
    // The filtered positions (h) give the ticked levels' columns, the amount and their group's
    // key; the sums are taken over them, the group joined by its key. A group chosen in the join's
    // condition would be looked for more than once per position.
    const bool isFolded = options.levels[hlUchwala] && options.folded.has_value();
    THistStatement inner;
    inner.text = QStringLiteral("SELECT");
    THistStatement s;
    s.text = QStringLiteral("SELECT ");
    QString group;
    for (THistLevel level : HistLevelOrder(options.parFirst)) {
        const TLevelItems items = levelItems(level, isFolded);
        s.text += options.levels[level] ? items.select : items.blank;
        if (!options.levels[level]) continue;
        group += items.group;
        inner.text += items.inner;
    }
    if (options.levels[hlGrPar]) {
        inner.text += QLatin1Char(' ');
        merge(inner, OneGroupOf(ctx.dataU, options.flow, options.groups));
        inner.text += QStringLiteral(" AS ID_GRPAR,");
    }
    inner.text += options.levels[hlZF] ? QStringLiteral(" zk.KWOTA AS WARTOSC ") : QStringLiteral(" poz.WARTOSC AS WARTOSC ");
    merge(inner, BuildHistFrom(ctx, options));
    if (options.levels[hlZF]) inner.text += kSourceJoin;
    if (isFolded) {
        foldedRow(inner, *options.folded);
    }
    inner.text += kEveryRow + filter;
    inner.params.insert(filterParams);

    // A null amount (a position without a financing row) shows as 0.
    s.text += QStringLiteral(" COALESCE(SUM(h.WARTOSC), 0) AS WARTOSC FROM (");
    merge(s, inner);
    s.text += QStringLiteral(") h ");
    if (options.levels[hlGrPar]) s.text += QStringLiteral("LEFT JOIN PB_S_GRUPY_PAR_X parx ON parx.ID_GRPAR = h.ID_GRPAR ");
    if (!group.isEmpty()) {
        group.chop(1);
        s.text += QStringLiteral("GROUP BY ") + group + QStringLiteral(" ORDER BY ") + group;
    }
    return s;
}

THistStatement BuildHistKeySelect(const THistContext& ctx, const THistOptions& options, const QString& filter,
                                  const QVariantMap& filterParams)
{
    // The same positions (and financing rows) as the history, under the same filter, each with its
    // keys only: the names and groups are found by the keys, the sums taken in the client.
    // The task versions are joined only where the financing rows or the filter need them; else
    // the position's task is named by its key (K_ZHIST null) from the versions read once.
    const bool tasks = options.levels[hlZF] || filter.contains(QLatin1String("zad."));
    THistStatement s;
    s.text = QStringLiteral(
        "SELECT bj.IDSPRAW AS K_PLAN, poz.PAR AS K_PAR, poz.PAR4 AS K_PAR4, poz.DZIAL AS K_DZIAL, poz.ROZDZIAL AS K_ROZDZIAL,");
    s.text += tasks ? QStringLiteral(" zad.ID_ZADANIA AS K_ZAD, zad.ID_ZHIST AS K_ZHIST,")
                    : QStringLiteral(" poz.ID_ZADANIA AS K_ZAD, CAST(NULL AS INTEGER) AS K_ZHIST,");
    s.text += options.levels[hlZF] ? QStringLiteral(" zf.ID_ZRFIN AS K_ZF, zk.KWOTA AS WARTOSC ")
                                   : QStringLiteral(" CAST(NULL AS INTEGER) AS K_ZF, poz.WARTOSC AS WARTOSC ");
    merge(s, BuildHistFrom(ctx, options, tasks));
    if (options.levels[hlZF]) s.text += kSourceJoin;
    s.text += kEveryRow + filter;
    s.params.insert(filterParams);
    return s;
}

THistStatement HistPlanNames(const THistContext& ctx, const THistOptions& options)
{
    const bool isFolded = options.levels[hlUchwala] && options.folded.has_value();
    THistStatement s;
    s.text = QStringLiteral("SELECT bj.IDSPRAW,");
    s.text += levelItems(hlUchwala, isFolded).inner;
    s.text += QStringLiteral(" sjb.KOD_JB FROM (");
    merge(s, HistPlans(ctx));
    s.text += QStringLiteral(
        ") wyb JOIN PB_BUDZET_J bj ON bj.IDSPRAW = wyb.IDSPRAW JOIN PB_UCHWALY u ON (u.ID_UCHWALY=bj.ID_UCHWALY)"
        " LEFT OUTER JOIN PB_S_JB sjb ON sjb.ID_JB=bj.ID_JB");
    if (isFolded) {
        foldedRow(s, *options.folded);
    }
    return s;
}

THistStatement BuildHistSumSelect(const THistContext& ctx, const THistOptions& chosen, const QString& filter,
                                  const QVariantMap& filterParams)
{
    // The total counts each position once: the groups are not joined.
    THistOptions options = chosen;
    options.levels[hlGrPar] = false;
    THistStatement s;
    if (!options.levels[hlZF]) {
        s.text = QStringLiteral("SELECT SUM(poz.WARTOSC) AS WARTOSC ");
        merge(s, BuildHistFrom(ctx, options));
        s.text += QStringLiteral(" WHERE poz.WARTOSC<>0 AND poz.WARTOSC IS NOT NULL ");
    } else {
        s.text = QStringLiteral("SELECT SUM(zk.KWOTA) AS WARTOSC ");
        merge(s, BuildHistFrom(ctx, options));
        s.text += kInnerSourceJoin;
        s.text += QStringLiteral(" WHERE zk.KWOTA<>0 AND zk.KWOTA IS NOT NULL ");
    }
    s.text += filter;
    s.params.insert(filterParams);
    return s;
}

}  // namespace tarvo::analysis
