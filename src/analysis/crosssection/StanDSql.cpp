#include "analysis/crosssection/StanDSql.h"

#include "dictionaries/tasks/TaskVersionAt.h"

namespace tarvo::analysis {

TStanDLevels DefaultStanDLevels() { return {1, 2, 0, 4, 5, 6, 0}; }

std::array<bool, skCount> RepeatedLevels(const TStanDLevels& levels)
{
    std::array<bool, skCount> out{};
    for (int a = 0; a < skCount; ++a)
        for (int b = 0; b < skCount; ++b)
            if (a != b && levels[size_t(a)] > 0 && levels[size_t(a)] == levels[size_t(b)]) out[size_t(a)] = true;
    return out;
}

namespace {

struct TFragments {
    const char* select;
    const char* group;
    const char* placeholder;
};

const TFragments kFragments[skCount] = {
    {" poz.DZIAL,", " poz.DZIAL,", " NULL as DZIAL,"},
    {" poz.ROZDZIAL,", " poz.ROZDZIAL,", " NULL as ROZDZIAL,"},
    {" parx.KOD_GRPAR, parx.NAZWA as NAZWA_GRPAR,", " parx.KOD_GRPAR, parx.NAZWA,", " NULL as KOD_GRPAR, NULL as NAZWA_GRPAR,"},
    {" poz.PAR, poz.PAR4,", " poz.PAR, poz.PAR4,", " NULL as PAR, NULL as PAR4,"},
    {" zad.KOD_Z, zad.NAZWA as NAZWA_Z, ", " zad.KOD_Z, zad.NAZWA,", " NULL as KOD_Z, NULL as NAZWA_Z,"},
    {" sjb.KOD_JB, sjb.NAZWA as NAZWA_JB,", " sjb.KOD_JB, sjb.NAZWA,", " NULL as KOD_JB, NULL as NAZWA_JB,"},
    {" case when zf.KOD_ZRFIN is null then 'brak źródła' else zf.KOD_ZRFIN end as KOD_ZRFIN, zf.NAZWA as NAZWA_ZF,",
     " zf.KOD_ZRFIN, zf.NAZWA,", " NULL as KOD_ZRFIN, NULL as NAZWA_ZF,"},
};
const TFragments kParentTask = {" znad.KOD_Z, znad.NAZWA as NAZWA_Z, ", " znad.KOD_Z, znad.NAZWA,", nullptr};
const TFragments kParentTaskVariant = {" znad.KOD_Z, znad.NAZWA as NAZWA_Z, zad.KOD_Z as KOD_ZZ,", " znad.KOD_Z, znad.NAZWA, zad.KOD_Z ,", nullptr};

// The tasks and parent tasks valid at DATA_UOD, one version of each.
const QString kDataUod = QStringLiteral("CAST(:H_DATAUOD AS DATE)");
const QString kParentJoin = QStringLiteral(
    " JOIN PB_ZADANIA znad ON (zad.ZAD_PARENT=znad.ID_ZADANIA and znad.ZAD_LEVEL=0 "
    " and (CAST(:H_DATAUOD AS DATE) between znad.DATAH_OD and znad.DATAH_DO) and (znad.ID_UCHWALY>=0)")
    + dictionaries::LatestTaskVersionAt(QStringLiteral("znad"), kDataUod) + QStringLiteral(") ");

// The execution documents' rows with their units and tasks (after FROM).
const QString kExecutionFrom = QStringLiteral(
    " PB_PWYK_J pwj JOIN PB_PWYK_J_POZ poz ON pwj.ID_PWYK_J=poz.ID_PWYK_J  JOIN PB_PWYK pw ON pw.ID_PWYK=pwj.ID_PWYK "
    " LEFT OUTER JOIN PB_S_JB sjb ON sjb.ID_JB=pwj.ID_JB LEFT OUTER JOIN PB_ZADANIA zad ON  (zad.ID_ZADANIA=poz.ID_ZADANIA and"
    " (CAST(:H_DATAUOD AS DATE) between zad.DATAH_OD and zad.DATAH_DO) and (zad.ID_UCHWALY>=0)")
    + dictionaries::LatestTaskVersionAt(QStringLiteral("zad"), kDataUod) + QStringLiteral(") ");

void merge(TStanDStatement& into, const TStanDStatement& part)
{
    into.text += part.text;
    into.params.insert(part.params);
}

// The amount: the financing rows with the source level, else the positions.
QString amount(const TStanDOptions& o) { return o.Level(skZF) ? QStringLiteral(" zk.KWOTA ") : QStringLiteral(" poz.WARTOSC "); }

QString yearBefore(const QString& rokb, int years) { return QString::number(rokb.toInt() - years); }

// The parent tasks and the paragraph groups after the base joins, as the options ask.
TStanDStatement optionalJoins(const THistContext& ctx, const TStanDOptions& o)
{
    TStanDStatement s;
    if (o.parentTasks) {
        s.text += kParentJoin;
        s.params.insert(QStringLiteral("H_DATAUOD"), ctx.dataUod);
    }
    if (o.Level(skGrPar)) merge(s, ParagraphGroupJoin(ctx.dataU, o.flow));
    return s;
}

void appendFilter(TStanDStatement& s, const QString& filter, const QVariantMap& params)
{
    s.text += filter;
    s.params.insert(params);
}

// The plan statements' WHERE: their own conditions, then the filter's (each begins with " AND ").
void appendWhere(TStanDStatement& s, const QString& own, const QString& filter, const QVariantMap& params)
{
    s.text += StanDWhere(own + filter);
    s.params.insert(params);
}

// " GROUP BY G" + having + " ORDER BY G", or only the having without levels.
void appendGrouping(TStanDStatement& s, const QString& group, const QString& having = {})
{
    if (!group.isEmpty()) s.text += QStringLiteral(" GROUP BY ") + group;
    s.text += having;
    if (!group.isEmpty()) s.text += QStringLiteral(" ORDER BY ") + group;
}

// `value` summed, or as it stands where the reader sums the positions itself.
QString summedIf(bool summed, const QString& value) { return summed ? QStringLiteral("SUM(") + value + QStringLiteral(")") : value; }

// The change and the plan; `summed` false: each position's own.
QString changeSums(const QString& a, bool summed = true)
{
    return QStringLiteral(" ") + summedIf(summed, QStringLiteral("CASE WHEN bj.ID_UCHWALY=:S_ID THEN ") + a + QStringLiteral(" ELSE 0 END"))
           + QStringLiteral(" AS WARTOSC, ")
           + summedIf(summed, QStringLiteral("CASE WHEN bj.ID_UCHWALY<>:S_ID THEN ") + a + QStringLiteral(" ELSE 0 END"))
           + QStringLiteral(" AS WPLAN ");
}

// The plans of the years before, or their blanks; `zeroWhenEmpty`: a column shown sums to 0 where
// its rows hold no amount.
QString budgetColumns(const TStanDOptions& o, bool zeroWhenEmpty = false)
{
    const QString a = amount(o);
    const QString blank = QStringLiteral(" CAST(NULL as DOUBLE PRECISION) as %1, ");
    auto summed = [zeroWhenEmpty](const QString& sum) { return zeroWhenEmpty ? QStringLiteral("COALESCE(") + sum + QStringLiteral(", 0)") : sum; };
    QString out;
    const QString ubr = QStringLiteral("PlanUbR");
    const QString ubrnd = QStringLiteral("PlanUbRnD");
    const QString r2 = QStringLiteral("PlanR_2");
    out += o.plan1 ? QStringLiteral(" ") + summed(QStringLiteral("SUM(CASE WHEN bj.ROK=:S_ROKB1 and   (  (u.TYPSPR='PB' and u.PODTYP=8) or (u.TYPSPR='KP' and u.PODTYP=1) )"
                                                                 " THEN  ") + a + QStringLiteral("  ELSE 0 END)"))
                         + QStringLiteral(" AS ") + ubr + QStringLiteral(", ")
                   : blank.arg(ubr);
    out += o.planPoZ ? QStringLiteral(" ") + summed(QStringLiteral("SUM(CASE WHEN bj.ROK=:S_ROKB1 and   u.DATA_U<=:S_DATAPOZ THEN  ") + a
                                                    + QStringLiteral("  ELSE 0 END)"))
                           + QStringLiteral(" AS ") + ubrnd + QStringLiteral(", ")
                     : blank.arg(ubrnd);
    // The last column closes the list: no comma after it.
    out += o.plan2 ? QStringLiteral(" ") + summed(QStringLiteral("SUM(CASE WHEN bj.ROK=:S_ROKB2 THEN  ") + a + QStringLiteral("  ELSE 0 END)"))
                         + QStringLiteral(" AS ") + r2 + QStringLiteral(" ")
                   : QString(blank).arg(r2).chopped(2) + QStringLiteral(" ");
    return out;
}

void bindBudget(TStanDStatement& s, const THistContext& ctx, const TStanDOptions& o)
{
    s.params.insert(QStringLiteral("S_ROKB"), ctx.rokb);
    if (s.text.contains(QLatin1String(":S_ROKB1"))) s.params.insert(QStringLiteral("S_ROKB1"), yearBefore(ctx.rokb, 1));
    if (s.text.contains(QLatin1String(":S_ROKB2"))) s.params.insert(QStringLiteral("S_ROKB2"), yearBefore(ctx.rokb, 2));
    if (s.text.contains(QLatin1String(":S_DATAPOZ"))) s.params.insert(QStringLiteral("S_DATAPOZ"), o.planPoZDate);
}

// Budget mode's columns tell the plans apart by the plan's year and, for the year before, by its
// resolution's kind or date: the same for every position of a plan. The chosen plans (alias wyb)
// carry a mark per column, 1 or 0 (K_R the year, K_R1 the year before, K_UBR the year before as
// adopted, K_UBRND the year before at the chosen date, K_R2 two years before), worked out once a
// plan; the sums then add the positions whose plan is marked, and the positions need neither the
// resolutions nor a comparison of texts each. DISTINCT keeps the engine from folding the marks into
// the positions' reading (the plans are distinct already). With `resolutions` the plans whose
// resolution is missing are left out, as the resolutions' join of the positions leaves them out.
TStanDStatement markedBudgetPlans(const THistContext& ctx, const TStanDOptions& o, bool resolutions)
{
    TStanDStatement s;
    s.text = QStringLiteral("(SELECT DISTINCT c.IDSPRAW, CASE WHEN pb.ROK=:S_ROKB THEN 1 ELSE 0 END AS K_R");
    if (o.hideZero) s.text += QStringLiteral(", CASE WHEN pb.ROK=:S_ROKB1 THEN 1 ELSE 0 END AS K_R1");
    if (o.plan1)
        s.text += QStringLiteral(", CASE WHEN pb.ROK=:S_ROKB1 AND ((pu.TYPSPR='PB' AND pu.PODTYP=8) OR (pu.TYPSPR='KP' AND pu.PODTYP=1))"
                                 " THEN 1 ELSE 0 END AS K_UBR");
    if (o.planPoZ) s.text += QStringLiteral(", CASE WHEN pb.ROK=:S_ROKB1 AND pu.DATA_U<=:S_DATAPOZ THEN 1 ELSE 0 END AS K_UBRND");
    if (o.plan2) s.text += QStringLiteral(", CASE WHEN pb.ROK=:S_ROKB2 THEN 1 ELSE 0 END AS K_R2");
    s.text += QStringLiteral(" FROM (");
    merge(s, StanDChosenPlans(ctx, o, TStanDPlans::Budget));
    s.text += QStringLiteral(") c JOIN PB_BUDZET_J pb ON pb.IDSPRAW=c.IDSPRAW");
    if (resolutions || o.plan1 || o.planPoZ) s.text += QStringLiteral(" JOIN PB_UCHWALY pu ON pu.ID_UCHWALY=pb.ID_UCHWALY");
    s.text += QStringLiteral(") wyb JOIN PB_BUDZET_J bj ON bj.IDSPRAW=wyb.IDSPRAW JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = bj.IDSPRAW");
    return s;
}

// The budget columns over the marked plans, as budgetColumns names them.
QString markedBudgetColumns(const TStanDOptions& o, bool summed = true)
{
    const QString a = amount(o).trimmed();
    auto sum = [&a, summed](const char* mark, const char* name) {
        return summedIf(summed, QStringLiteral("CASE wyb.%1 WHEN 1 THEN %2 ELSE 0 END").arg(QLatin1String(mark), a)) + QStringLiteral(" AS ")
               + QLatin1String(name);
    };
    auto blank = [](const char* name) { return QStringLiteral("CAST(NULL as DOUBLE PRECISION) as %1").arg(QLatin1String(name)); };
    return QStringLiteral(" ") + QStringList{sum("K_R", "TarvoR"), o.plan1 ? sum("K_UBR", "PlanUbR") : blank("PlanUbR"),
                                             o.planPoZ ? sum("K_UBRND", "PlanUbRnD") : blank("PlanUbRnD"),
                                             o.plan2 ? sum("K_R2", "PlanR_2") : blank("PlanR_2")}
                                       .join(QStringLiteral(", "))
           + QStringLiteral(" ");
}

}  // namespace

TStanDLists StanDLevelLists(const TStanDOptions& options)
{
    std::array<QString, skCount> selects, groups;
    QString placeholders;
    for (int k = 0; k < skCount; ++k) {
        const int n = options.levels[size_t(k)];
        if (n < 1 || n > skCount) {
            placeholders += QString::fromUtf8(kFragments[k].placeholder);
            continue;
        }
        const TFragments& f = k != skZadanie || !options.parentTasks ? kFragments[k]
                              : options.ParentVariant()             ? kParentTaskVariant
                                                                    : kParentTask;
        // A repeated number is refused before; the later kind would take the slot.
        selects[size_t(n - 1)] = QString::fromUtf8(f.select);
        groups[size_t(n - 1)] = QString::fromUtf8(f.group);
    }
    TStanDLists out;
    for (int n = 0; n < skCount; ++n) {
        out.select += selects[size_t(n)];
        out.group += groups[size_t(n)];
    }
    out.select += placeholders;
    out.group.chop(1);
    return out;
}

TStanDStatement StanDChosenPlans(const THistContext& ctx, const TStanDOptions& options, TStanDPlans plans)
{
    TStanDStatement s = EarlierPlansSelect(ctx, true);
    if (plans != TStanDPlans::Earlier && ctx.organIdSpraw != 0) {
        s.text += QStringLiteral(" UNION ");
        merge(s, OrganPlansSelect(ctx));
    }
    if (plans != TStanDPlans::Budget) return s;
    if (options.plan1 || options.planPoZ) {
        s.text += QStringLiteral(" UNION SELECT bj3.IDSPRAW FROM PB_BUDZET_J bj3 WHERE bj3.STATUS = 9 AND bj3.ROK = :S_ROKB1");
        s.params.insert(QStringLiteral("S_ROKB1"), yearBefore(ctx.rokb, 1));
    }
    if (options.plan2) {
        s.text += QStringLiteral(
            " UNION SELECT bj4.IDSPRAW FROM PB_BUDZET_J bj4 JOIN PB_UCHWALY u4 ON bj4.ID_UCHWALY=u4.ID_UCHWALY"
            " WHERE bj4.STATUS = 9 AND bj4.ROK = :S_ROKB2 AND ((u4.TYPSPR='PB' and u4.PODTYP=8) OR (u4.TYPSPR='KP' and u4.PODTYP=1))");
        s.params.insert(QStringLiteral("S_ROKB2"), yearBefore(ctx.rokb, 2));
    }
    return s;
}

TStanDStatement StanDPlanSource(const THistContext& ctx, const TStanDOptions& options, TStanDPlans plans)
{
    TStanDStatement s;
    s.text = QStringLiteral("(");
    merge(s, StanDChosenPlans(ctx, options, plans));
    s.text += QStringLiteral(
        ") wyb JOIN PB_BUDZET_J bj ON bj.IDSPRAW=wyb.IDSPRAW JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = bj.IDSPRAW"
        " JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY");
    return s;
}

TStanDStatement StanDFrom(const THistContext& ctx, const TStanDOptions& options, TStanDPlans plans)
{
    TStanDStatement s = StanDPlanSource(ctx, options, plans);
    s.text.prepend(QStringLiteral("FROM "));
    s.text += StanDTaskJoin() + QStringLiteral(" LEFT OUTER JOIN PB_S_JB sjb ON sjb.ID_JB=bj.ID_JB ");
    s.params.insert(QStringLiteral("H_DATAUOD"), ctx.dataUod);
    merge(s, optionalJoins(ctx, options));
    return s;
}

bool StanDJoinsTasks(const TStanDOptions& options, const QString& filter)
{
    return options.parentTasks || options.Level(skZF) || filter.contains(QLatin1String("zad."));
}

bool StanDJoinsUnits(const QString& filter) { return filter.contains(QLatin1String("sjb.")); }

QString StanDTaskJoin()
{
    return QStringLiteral(" LEFT OUTER JOIN PB_ZADANIA zad ON (zad.ID_ZADANIA=poz.ID_ZADANIA and (CAST(:H_DATAUOD AS DATE) between zad.DATAH_OD"
                          " and zad.DATAH_DO) and (zad.ID_UCHWALY>=0)")
           + dictionaries::LatestTaskVersionAt(QStringLiteral("zad"), kDataUod) + QStringLiteral(") ");
}

QString StanDParentTaskJoin() { return kParentJoin; }

namespace {

const QString kTaskJoin = StanDTaskJoin();

// The FROM text of a plan statement with only the joins its filter and levels need.
TStanDStatement neededFrom(const THistContext& ctx, const TStanDOptions& options, TStanDPlans plans, const QString& filter)
{
    const QString resolutions = QStringLiteral(" JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY");
    TStanDStatement s;
    if (plans == TStanDPlans::Budget) {
        // The plans of the year before by kind or date are told apart by the plans' marks; the
        // resolutions are joined to the positions only for a filter naming them.
        s = markedBudgetPlans(ctx, options, false);
        if (filter.contains(QLatin1String("u."))) s.text += resolutions;
    } else {
        s = StanDPlanSource(ctx, options, plans);
        // The resolutions only for a filter naming them.
        if (!filter.contains(QLatin1String("u."))) s.text.remove(s.text.lastIndexOf(resolutions), resolutions.size());
    }
    s.text.prepend(QStringLiteral("FROM "));
    if (StanDJoinsTasks(options, filter)) {
        s.text += kTaskJoin;
        s.params.insert(QStringLiteral("H_DATAUOD"), ctx.dataUod);
    }
    if (StanDJoinsUnits(filter)) s.text += QStringLiteral(" LEFT OUTER JOIN PB_S_JB sjb ON sjb.ID_JB=bj.ID_JB ");
    merge(s, optionalJoins(ctx, options));
    return s;
}

// " FROM" an execution document's rows with the joins its filter and levels need, and its WHERE
// without the filter.
TStanDStatement executionFrom(const THistContext& ctx, const TStanDOptions& options, const QString& filter, int idPwyk, int idPwyk2)
{
    TStanDStatement s;
    s.text = QStringLiteral(
        " FROM PB_PWYK_J pwj JOIN PB_PWYK_J_POZ poz ON pwj.ID_PWYK_J=poz.ID_PWYK_J JOIN PB_PWYK pw ON pw.ID_PWYK=pwj.ID_PWYK ");
    if (StanDJoinsUnits(filter)) s.text += QStringLiteral(" LEFT OUTER JOIN PB_S_JB sjb ON sjb.ID_JB=pwj.ID_JB ");
    if (options.parentTasks || filter.contains(QLatin1String("zad."))) {
        s.text += kTaskJoin;
        s.params.insert(QStringLiteral("H_DATAUOD"), ctx.dataUod);
    }
    merge(s, optionalJoins(ctx, options));
    s.text += idPwyk2 ? QStringLiteral(" WHERE pw.STATUS=1 AND pw.ROKB=:S_ROKB1 AND pwj.ID_PWYK IN (:S_PWYK, :S_PWYK2) ")
                      : QStringLiteral(" WHERE pw.STATUS=1 AND pw.ROKB=:S_ROKB1 AND pwj.ID_PWYK=:S_PWYK ");
    s.params.insert(QStringLiteral("S_ROKB1"), yearBefore(ctx.rokb, 1));
    s.params.insert(QStringLiteral("S_PWYK"), idPwyk);
    if (idPwyk2) s.params.insert(QStringLiteral("S_PWYK2"), idPwyk2);
    return s;
}

}  // namespace

QString StanDWhere(const QString& conditions)
{
    QString c = conditions.trimmed();
    if (c.isEmpty()) return {};
    if (c.startsWith(QLatin1String("AND "), Qt::CaseInsensitive)) c = c.mid(4).trimmed();
    return QStringLiteral(" WHERE ") + c + QLatin1Char(' ');
}

QString StanDAmount(const TStanDOptions& options) { return amount(options); }

TStanDStatement StanDValueColumns(const THistContext& ctx, const TStanDOptions& options, bool budget)
{
    TStanDStatement s;
    const QString a = amount(options);
    if (!budget) {
        // A row of positions without a financing row has no amount: it prints as 0.
        const QString change = QStringLiteral("SUM(CASE WHEN bj.ID_UCHWALY=:S_ID THEN ") + a.trimmed() + QStringLiteral(" ELSE 0 END)");
        const QString plan = QStringLiteral("SUM(CASE WHEN bj.ID_UCHWALY<>:S_ID THEN ") + a.trimmed() + QStringLiteral(" ELSE 0 END)");
        s.text = QStringLiteral("COALESCE(") + change + QStringLiteral(", 0) AS WARTOSC, COALESCE(") + plan
                 + QStringLiteral(", 0) AS WPLAN, CASE WHEN ") + change + QStringLiteral(" > 0 THEN ") + change
                 + QStringLiteral(" ELSE 0 END AS ZWIEKSZENIE, CASE WHEN ") + change + QStringLiteral(" < 0 THEN 0 - ") + change
                 + QStringLiteral(" ELSE 0 END AS ZMNIEJSZENIE ");
        s.params.insert(QStringLiteral("S_ID"), ctx.idUchwaly);
        return s;
    }
    s.text = QStringLiteral(" SUM(CASE WHEN bj.ROK=:S_ROKB THEN") + a + QStringLiteral("ELSE 0 END) AS TarvoR, ") + budgetColumns(options);
    bindBudget(s, ctx, options);
    return s;
}

QString StanDGroupSums(bool budget, const TStanDOptions& options)
{
    const QStringList columns = budget ? QStringList{QStringLiteral("TARVOR"), QStringLiteral("PLANUBR"), QStringLiteral("PLANUBRND"),
                                                     QStringLiteral("PLANR_2")}
                                       : QStringList{QStringLiteral("WARTOSC"), QStringLiteral("WPLAN"), QStringLiteral("ZWIEKSZENIE"),
                                                     QStringLiteral("ZMNIEJSZENIE")};
    // The plan of the year and the change columns print 0 for a group without an amount; a plan
    // column not chosen stays empty.
    const bool shown[] = {true, options.plan1, options.planPoZ, options.plan2};
    QStringList sums;
    for (int i = 0; i < columns.size(); ++i)
        sums << (!budget || shown[i] ? QStringLiteral("COALESCE(SUM(r.%1), 0) AS %1") : QStringLiteral("SUM(r.%1) AS %1")).arg(columns[i]);
    return sums.join(QStringLiteral(", "));
}

TStanDStatement StanDHaving(const THistContext& ctx, const TStanDOptions& options, bool budget)
{
    const QString a = amount(options);
    TStanDStatement s;
    if (!budget) {
        if (options.zmienione)
            s.text = QStringLiteral(" HAVING SUM(CASE WHEN bj.ID_UCHWALY=:S_ID THEN ") + a.trimmed() + QStringLiteral(" ELSE 0 END)<>0 ");
        else if (options.hideZero)
            s.text = QStringLiteral(" HAVING NOT (SUM(CASE WHEN bj.ID_UCHWALY=:S_ID THEN ") + a.trimmed()
                     + QStringLiteral(" ELSE 0 END)=0 AND SUM(CASE WHEN bj.ID_UCHWALY<>:S_ID THEN ") + a.trimmed() + QStringLiteral(" ELSE 0 END)=0) ");
        if (!s.text.isEmpty()) s.params.insert(QStringLiteral("S_ID"), ctx.idUchwaly);
        return s;
    }
    if (options.hideZero) {
        // A row is zero when every plan it shows is: the year's, the year before's and those of
        // the columns chosen (a row of two years before alone is not).
        QStringList zero{QStringLiteral("SUM(CASE WHEN bj.ROK=:S_ROKB THEN") + a + QStringLiteral("ELSE 0 END)=0"),
                         QStringLiteral("SUM(CASE WHEN bj.ROK=:S_ROKB1 THEN") + a + QStringLiteral("ELSE 0 END)=0")};
        if (options.plan1)
            zero << QStringLiteral("SUM(CASE WHEN bj.ROK=:S_ROKB1 and ((u.TYPSPR='PB' and u.PODTYP=8) or (u.TYPSPR='KP' and u.PODTYP=1)) THEN")
                        + a + QStringLiteral("ELSE 0 END)=0");
        if (options.planPoZ) zero << QStringLiteral("SUM(CASE WHEN bj.ROK=:S_ROKB1 and u.DATA_U<=:S_DATAPOZ THEN") + a + QStringLiteral("ELSE 0 END)=0");
        if (options.plan2) zero << QStringLiteral("SUM(CASE WHEN bj.ROK=:S_ROKB2 THEN") + a + QStringLiteral("ELSE 0 END)=0");
        s.text = QStringLiteral(" HAVING NOT (") + zero.join(QStringLiteral(" AND ")) + QStringLiteral(") ");
        bindBudget(s, ctx, options);
    }
    return s;
}

TStanDStatement StanDMarkedBudgetSource(const THistContext& ctx, const TStanDOptions& options, const QString& filter)
{
    // The plan source leaves out the plans whose resolution is missing; so do the marks.
    TStanDStatement s = markedBudgetPlans(ctx, options, true);
    if (filter.contains(QLatin1String("u."))) s.text += QStringLiteral(" JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY");
    bindBudget(s, ctx, options);
    return s;
}

TStanDStatement StanDMarkedBudgetColumns(const THistContext& ctx, const TStanDOptions& options)
{
    TStanDStatement s;
    // A column shown prints 0 for a row without an amount (positions without a financing row).
    const QString a = amount(options).trimmed();
    const struct {
        const char* mark;
        const char* name;
        bool shown;
    } columns[] = {{"K_R", "TarvoR", true}, {"K_UBR", "PlanUbR", options.plan1}, {"K_UBRND", "PlanUbRnD", options.planPoZ}, {"K_R2", "PlanR_2", options.plan2}};
    QStringList texts;
    for (const auto& c : columns)
        texts << (c.shown ? QStringLiteral("COALESCE(SUM(CASE wyb.%1 WHEN 1 THEN %2 ELSE 0 END), 0) AS %3").arg(QLatin1String(c.mark), a, QLatin1String(c.name))
                          : QStringLiteral("CAST(NULL as DOUBLE PRECISION) as %1").arg(QLatin1String(c.name)));
    s.text = QStringLiteral(" ") + texts.join(QStringLiteral(", ")) + QStringLiteral(" ");
    bindBudget(s, ctx, options);
    return s;
}

TStanDStatement StanDMarkedBudgetHaving(const THistContext&, const TStanDOptions& options)
{
    TStanDStatement s;
    const QString a = amount(options).trimmed();
    if (options.hideZero) {
        // As StanDHaving: zero in the year, the year before and every column chosen.
        QStringList marks{QStringLiteral("K_R"), QStringLiteral("K_R1")};
        if (options.plan1) marks << QStringLiteral("K_UBR");
        if (options.planPoZ) marks << QStringLiteral("K_UBRND");
        if (options.plan2) marks << QStringLiteral("K_R2");
        QStringList zero;
        for (const QString& mark : marks) zero << QStringLiteral("SUM(CASE wyb.%1 WHEN 1 THEN %2 ELSE 0 END)=0").arg(mark, a);
        s.text = QStringLiteral(" HAVING NOT (") + zero.join(QStringLiteral(" AND ")) + QStringLiteral(") ");
    }
    return s;
}

TStanDStatement StanDExecutionFrom(const THistContext& ctx, const TStanDOptions& options)
{
    TStanDStatement s;
    s.text = kExecutionFrom;
    s.params.insert(QStringLiteral("H_DATAUOD"), ctx.dataUod);
    if (options.parentTasks) s.text += kParentJoin;
    return s;
}

TStanDStatement BuildKPStatement(const THistContext& ctx, const TStanDOptions& options, const QString& filter,
                                 const QVariantMap& filterParams)
{
    const TStanDLists lists = StanDLevelLists(options);
    const QString a = amount(options);
    TStanDStatement s;
    // A row of positions without a financing row shows 0, as the grid shows it.
    s.text = QStringLiteral("SELECT ") + lists.select + QStringLiteral(" COALESCE(SUM(CASE WHEN bj.ID_UCHWALY=:S_ID THEN ") + a
             + QStringLiteral(" ELSE 0 END), 0) AS WARTOSC, COALESCE(SUM(CASE WHEN bj.ID_UCHWALY<>:S_ID THEN ") + a
             + QStringLiteral(" ELSE 0 END), 0) AS WPLAN ");
    // The plan after: every amount, of the plans before and of the change.
    if (options.ParentVariant()) s.text += QStringLiteral(", SUM(") + a.trimmed() + QStringLiteral(") as PLANPO ");
    s.params.insert(QStringLiteral("S_ID"), ctx.idUchwaly);
    merge(s, StanDFrom(ctx, options, TStanDPlans::Change));
    if (options.Level(skZF)) s.text += SourceJoin(true);
    appendWhere(s, QString(), filter, filterParams);
    appendGrouping(s, lists.group, StanDHaving(ctx, options, false).text);
    return s;
}

TStanDStatement BuildSumaPlanStatement(const THistContext& ctx, const TStanDOptions& options, const QString& filter,
                                       const QVariantMap& filterParams)
{
    const QString a = amount(options).trimmed();
    TStanDStatement s;
    s.text = QStringLiteral("SELECT SUM(%1) AS SUMA ").arg(a);
    merge(s, neededFrom(ctx, options, TStanDPlans::Earlier, filter));
    if (options.Level(skZF)) s.text += SourceJoin(false);
    appendWhere(s, QStringLiteral(" AND %1<>0 AND %1 IS NOT NULL").arg(a), filter, filterParams);
    return s;
}

TStanDStatement BuildPBStatement(const THistContext& ctx, const TStanDOptions& options, const QString& filter,
                                 const QVariantMap& filterParams)
{
    const TStanDLists lists = StanDLevelLists(options);
    const QString a = amount(options);
    TStanDStatement s;
    // A row of positions without a financing row shows 0 in each column shown, as the grid shows it.
    s.text = QStringLiteral("SELECT ") + lists.select + QStringLiteral(" COALESCE(SUM(CASE WHEN bj.ROK=:S_ROKB THEN") + a
             + QStringLiteral("ELSE 0 END), 0) AS TarvoR, ") + budgetColumns(options, true);
    merge(s, StanDFrom(ctx, options, TStanDPlans::Budget));
    if (options.Level(skZF)) s.text += SourceJoin(true);
    appendWhere(s, QString(), filter, filterParams);
    appendGrouping(s, lists.group, StanDHaving(ctx, options, true).text);
    bindBudget(s, ctx, options);
    return s;
}

TStanDStatement BuildStanDKeyStatement(const THistContext& ctx, const TStanDOptions& o, const QString& filter,
                                       const QVariantMap& filterParams, TStanDSums sums, int idPwyk, int idPwyk2)
{
    const bool execution = sums == TStanDSums::Execution;
    const bool tasks = execution ? o.parentTasks || filter.contains(QLatin1String("zad.")) : StanDJoinsTasks(o, filter);
    const QString unit = execution ? QStringLiteral("pwj.ID_JB") : QStringLiteral("bj.ID_JB");
    // The kinds by position; a repeated number is refused before (the later kind takes the slot).
    std::array<int, skCount> at;
    at.fill(-1);
    for (int k = 0; k < skCount; ++k) {
        const int n = o.levels[size_t(k)];
        if (n >= 1 && n <= skCount) at[size_t(n - 1)] = k;
    }
    QStringList select;
    auto key = [&](const QString& column, const char* alias) { select << column + QStringLiteral(" AS ") + QLatin1String(alias); };
    if (execution && idPwyk2) key(QStringLiteral("pwj.ID_PWYK"), "K_PWYK");
    for (int k : at) {
        switch (k) {
        case skDzial: key(QStringLiteral("poz.DZIAL"), "K_DZIAL"); break;
        case skRozdzial: key(QStringLiteral("poz.ROZDZIAL"), "K_ROZDZIAL"); break;
        case skGrPar:
            key(QStringLiteral("parx.KOD_GRPAR"), "K_GRPAR");
            key(QStringLiteral("parx.NAZWA"), "K_GRPARN");
            break;
        case skPar:
            key(QStringLiteral("poz.PAR"), "K_PAR");
            key(QStringLiteral("poz.PAR4"), "K_PAR4");
            break;
        case skZadanie: {
            const QString task = o.parentTasks ? QStringLiteral("znad") : tasks ? QStringLiteral("zad") : QString();
            if (task.isEmpty()) {
                key(QStringLiteral("poz.ID_ZADANIA"), "K_ZAD");
            } else {
                key(task + QStringLiteral(".ID_ZADANIA"), "K_ZAD");
                key(task + QStringLiteral(".ID_ZHIST"), "K_ZHIST");
            }
            break;
        }
        case skJB: key(unit, "K_JB"); break;
        case skZF:
            key(QStringLiteral("zf.KOD_ZRFIN"), "K_ZF");
            key(QStringLiteral("zf.NAZWA"), "K_ZFN");
            break;
        default: break;
        }
    }
    // With keys, each position's amounts: the grid sums them by its keys as they arrive (grouping
    // in the engine sorts every position first, three times the time of reading them on a
    // county). Without keys, the one row of the sums.
    const bool summed = select.isEmpty();
    const QString a = amount(o);
    TStanDStatement s;
    QString values;
    switch (sums) {
    case TStanDSums::Change:
        values = changeSums(a, summed);
        s.params.insert(QStringLiteral("S_ID"), ctx.idUchwaly);
        break;
    case TStanDSums::Budget:
        values = markedBudgetColumns(o, summed);
        if (o.hideZero)
            values += QStringLiteral(", ") + summedIf(summed, QStringLiteral("CASE wyb.K_R1 WHEN 1 THEN ") + a.trimmed() + QStringLiteral(" ELSE 0 END"))
                      + QStringLiteral(" AS H_ROKB1 ");
        break;
    case TStanDSums::Execution: values = QStringLiteral(" ") + summedIf(summed, QStringLiteral("poz.WARTOSC")) + QStringLiteral(" AS WARTOSC "); break;
    }
    s.text = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + (select.isEmpty() ? QString() : QStringLiteral(",")) + values;
    if (execution) {
        merge(s, executionFrom(ctx, o, filter, idPwyk, idPwyk2));
        appendFilter(s, filter, filterParams);
    } else {
        merge(s, neededFrom(ctx, o, sums == TStanDSums::Budget ? TStanDPlans::Budget : TStanDPlans::Change, filter));
        if (o.Level(skZF)) s.text += SourceJoin(true);
        appendWhere(s, QString(), filter, filterParams);
    }
    if (sums == TStanDSums::Budget) bindBudget(s, ctx, o);
    return s;
}

std::array<TStanDKind, skCount> StanDLayout(const TStanDLevels& levels)
{
    std::array<TStanDKind, skCount> out{};
    std::array<bool, skCount> placed{};
    for (int n = 1; n <= skCount; ++n) {
        int kind = -1;
        for (int k = 0; k < skCount && kind < 0; ++k)
            if (levels[size_t(k)] == n && !placed[size_t(k)]) kind = k;
        for (int k = 0; k < skCount && kind < 0; ++k)
            if ((levels[size_t(k)] < 1 || levels[size_t(k)] > skCount) && !placed[size_t(k)]) kind = k;
        // Only when a number repeats: the first kind not yet placed.
        for (int k = 0; k < skCount && kind < 0; ++k)
            if (!placed[size_t(k)]) kind = k;
        placed[size_t(kind)] = true;
        out[size_t(n - 1)] = TStanDKind(kind);
    }
    return out;
}

const TStanDKindInfo& StanDKindInfo(TStanDKind kind)
{
    static const TStanDKindInfo info[skCount] = {
        {"DZIAL", "Dział", "Dział", 37, 38, 38, 0, 27, 28, 28, 0},
        {"ROZDZIAL", "Rozdział", "Rozdział", 45, 46, 46, 0, 40, 41, 41, 0},
        {"KOD_GRPAR", "Grupa\nparagrafów", "Grupa\npar.", 63, 64, 64, 0, 37, 38, 38, 0},
        {"PAR", "Paragraf", "Paragraf", 52, 53, 36, 16, 44, 45, 29, 15},
        {"KOD_Z", "Zadanie", "Zadanie", 109, 110, 110, 0, 76, 77, 77, 0},
        {"KOD_JB", "Jednostka\nbudżetowa", "Jednostka\nbudżetowa", 64, 65, 65, 0, 58, 59, 59, 0},
        {"KOD_ZRFIN", "Źródło\nfinansowania", "Źródło\nfinansowania", 119, 120, 120, 0, 77, 78, 78, 0},
    };
    return info[kind];
}

std::array<TStanDDataColumn, 8> StanDDataColumns(const TStanDLevels& levels, bool budget)
{
    std::array<TStanDDataColumn, 8> out{};
    int column = 0;
    for (TStanDKind kind : StanDLayout(levels)) {
        const TStanDKindInfo& i = StanDKindInfo(kind);
        out[size_t(column++)] = {QString::fromUtf8(i.field), kind, budget ? i.pbDataWidth : i.dataWidth};
        if (kind == skPar) out[size_t(column++)] = {QStringLiteral("PAR4"), kind, budget ? i.pbDataWidth2 : i.dataWidth2};
    }
    return out;
}

}  // namespace tarvo::analysis
