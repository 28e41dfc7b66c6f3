#include "analysis/crosssection/StanDdruk.h"
#include "analysis/crosssection/StanDdrukInternal.h"

#include <algorithm>

namespace tarvo::analysis {

using detail::keyFieldsOf;

namespace {

// A level as the statements need it: its kind, order and pieces.
struct TLevelRow {
    int kolejnosc;
    QString nazwa, select, groupBy, orderBy;
};

std::vector<TLevelRow> levelRows(data::MemTable& grupy)
{
    std::vector<TLevelRow> rows;
    if (!grupy.Active()) return rows;
    const int saved = grupy.CurrentIndex();
    for (int i = 0; i < grupy.RecordCount(); ++i) {
        grupy.MoveToIndex(i);
        rows.push_back({grupy.FieldByName("KOLEJNOSC").AsInteger(), grupy.FieldByName("NAZWA").AsString(),
                        grupy.FieldByName("SqlSELECT").AsString(), grupy.FieldByName("SqlGROUPBY").AsString(),
                        grupy.FieldByName("SqlORDERBY").AsString()});
    }
    if (saved >= 0) grupy.MoveToIndex(saved);
    std::stable_sort(rows.begin(), rows.end(), [](const TLevelRow& a, const TLevelRow& b) { return a.kolejnosc < b.kolejnosc; });
    return rows;
}

}  // namespace

// ---------------------------------------------------------------- statements

void TStanD_budowaSQL::Clear()
{
    zadJoin = zadNadJoin = jbJoin = zrFinJoin = grParJoin = false;
    columns.clear();
    groupSums.clear();
    fromBase.clear();
    zadJoinText.clear();
    zadNadJoinText.clear();
    jbJoinText.clear();
    zrFinJoinText.clear();
    grParJoinText.clear();
    where.clear();
    grParDirect.clear();
    grParSubquery.clear();
    having.clear();
    idWyk = idPwyk = 0;
    wyk = pwyk = false;
    pwykColumns.clear();
    pwykFrom.clear();
    pwykGrParJoin.clear();
    pwykWhere.clear();
    params.clear();
}

TStanDStatement TStanD_budowaSQL::GetSQL(int n) const { return build(n, false); }

TStanDStatement TStanD_budowaSQL::GetPWykSQL(int n) const { return build(n, true); }

TStanDStatement TStanD_budowaSQL::GetPWykUnderSQL() const { return build(-1, true); }

namespace {

// One statement over the first n of `rows`; the group join and the direct condition of the chosen
// groups only where the paragraph-group level is among them.
struct TStatementParts {
    bool execution = false;
    bool groupJoin = false;       // the paragraph groups joined
    bool directGroups = true;     // the chosen groups' condition on that join
    bool ordered = true;
    const QString* columns = nullptr;  // in place of the value columns of the kind
};

// The budget columns a document's rows stand in the plan's rows with: none of the plan's.
const QString kNoPlanColumns = QStringLiteral(
    "CAST(NULL AS DOUBLE PRECISION) AS TarvoR, CAST(NULL AS DOUBLE PRECISION) AS PlanUbR,"
    " CAST(NULL AS DOUBLE PRECISION) AS PlanUbRnD, CAST(NULL AS DOUBLE PRECISION) AS PlanR_2");

}  // namespace

TStanDStatement TStanD_budowaSQL::build(int n, bool execution) const
{
    const std::vector<TLevelRow> rows = levelRows(owner_.Grupy);
    if (int(rows.size()) < n) return {};
    int grParPos = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].nazwa == QLatin1String("GRPAR")) grParPos = int(i) + 1;
    const bool withGroups = n >= 0 && (grParPos == 0 || n >= grParPos);
    // Each level's piece; the unit level reads the document's unit in the execution statements.
    auto piece = [](bool document, const TLevelRow& r, const QString& text) {
        return document && r.nazwa == QLatin1String("JB") ? QStringLiteral("pwj.ID_JB") : text;
    };
    const QChar nl = QLatin1Char('\n');
    auto statement = [&](const std::vector<TLevelRow>& levels, int count, const TStatementParts& p) {
        TStanDStatement out;
        QString& t = out.text;
        t = QStringLiteral("select ") + nl;
        for (int i = 0; i < count; ++i) t += piece(p.execution, levels[size_t(i)], levels[size_t(i)].select) + QLatin1Char(',') + nl;
        t += (p.columns ? *p.columns : p.execution ? pwykColumns : columns) + nl;
        t += QStringLiteral("from") + nl;
        if (!p.execution) {
            t += fromBase + nl;
            const bool task = zadJoin || zrFinJoin || zadNadJoin;
            if (task) t += zadJoinText + nl;
            if (jbJoin) t += jbJoinText + nl;
            if (zadNadJoin) t += zadNadJoinText + nl;
            if (p.groupJoin) t += grParJoinText + nl;
            if (zrFinJoin) t += zrFinJoinText + nl;
        } else {
            t += pwykFrom + nl;
            if (p.groupJoin) t += pwykGrParJoin + nl;
        }
        QString w = p.execution ? pwykWhere : where;
        if (!w.isEmpty()) {
            // Without the group join the chosen groups are read from the positions' paragraphs.
            if (!grParDirect.isEmpty() && !p.directGroups) w.replace(grParDirect.trimmed(), grParSubquery.trimmed());
            t += QStringLiteral("where") + nl + w + nl;
        }
        QStringList groupBy, orderBy;
        for (int i = 0; i < count; ++i) {
            groupBy << piece(p.execution, levels[size_t(i)], levels[size_t(i)].groupBy);
            orderBy << piece(p.execution, levels[size_t(i)], levels[size_t(i)].orderBy);
        }
        if (count > 0) t += QStringLiteral("group by") + nl + groupBy.join(QLatin1Char(',')) + nl;
        if (!p.execution && !having.isEmpty()) t += QStringLiteral("having") + nl + having + nl;
        if (count > 0 && p.ordered) t += QStringLiteral("order by") + nl + orderBy.join(QLatin1Char(',')) + nl;
        out.params = params;
        return out;
    };
    if (execution && n < 0) {
        // Every level but the paragraph groups, without their join.
        std::vector<TLevelRow> under;
        for (const TLevelRow& r : rows)
            if (r.nazwa != QLatin1String("GRPAR")) under.push_back(r);
        return statement(under, int(under.size()), {true, false, false, false});
    }
    if (execution) return statement(rows, n, {true, grParJoin && withGroups, withGroups, true});
    const int levels = int(rows.size());
    // In budget mode with an execution column on, the rows of the plan are those of the plan and
    // of each document by the same keys: a document's row that meets no plan row stands among them
    // (as in the grid) with no plan, shown as 0 in the plan columns shown.
    const bool budget = groupSums.contains(QLatin1String("TARVOR"));
    std::vector<int> documents;
    if (budget && !zrFinJoin) {
        if (pwyk) documents.push_back(idPwyk);
        if (wyk && (!pwyk || idWyk != idPwyk)) documents.push_back(idWyk);
    }
    auto planRows = [&](const std::vector<TLevelRow>& of, int count, const TStatementParts& p) {
        if (documents.empty()) return statement(of, count, p);
        TStatementParts unordered = p;
        unordered.ordered = false;
        TStanDStatement out = statement(of, count, unordered);
        QString inner = out.text;
        for (size_t d = 0; d < documents.size(); ++d) {
            const QString name = QStringLiteral("DRUK_ID_PWYK_%1").arg(d);
            QString document = statement(of, count, {true, p.groupJoin, p.directGroups, false, &kNoPlanColumns}).text;
            document.replace(QStringLiteral(":DRUK_ID_PWYK"), QLatin1Char(':') + name);
            inner += QStringLiteral("union all") + nl + document;
            out.params.insert(name, documents[d]);
        }
        QStringList keys;
        for (int i = 0; i < count; ++i)
            for (const QString& f : keyFieldsOf(of[size_t(i)].nazwa)) keys << QStringLiteral("r.") + f;
        QString& t = out.text;
        t = QStringLiteral("select ") + nl;
        for (const QString& k : keys) t += k + QLatin1Char(',') + nl;
        t += groupSums + nl + QStringLiteral("from") + nl + QLatin1Char('(') + inner + QStringLiteral(") r") + nl;
        if (count > 0) {
            const QString list = keys.join(QLatin1Char(','));
            t += QStringLiteral("group by") + nl + list + nl;
            if (p.ordered) t += QStringLiteral("order by") + nl + list + nl;
        }
        return out;
    };
    if (n == levels) return planRows(rows, n, {false, grParJoin && withGroups, withGroups, true});

    // A group: the sums of the master's rows it holds. Above the group level the rows leave the
    // groups out, so that a paragraph of two groups counts once there.
    std::vector<TLevelRow> under = rows;
    if (!withGroups) under.erase(under.begin() + (grParPos - 1));
    const TStanDStatement inner = planRows(under, int(under.size()), {false, grParJoin && withGroups, withGroups, false});
    QStringList keys;
    for (int i = 0; i < n; ++i)
        for (const QString& f : keyFieldsOf(rows[size_t(i)].nazwa)) keys << QStringLiteral("r.") + f;
    TStanDStatement out;
    QString& t = out.text;
    t = QStringLiteral("select ") + nl;
    for (const QString& k : keys) t += k + QLatin1Char(',') + nl;
    t += groupSums + nl + QStringLiteral("from") + nl + QLatin1Char('(') + inner.text + QStringLiteral(") r") + nl;
    if (n > 0) {
        const QString list = keys.join(QLatin1Char(','));
        t += QStringLiteral("group by") + nl + list + nl + QStringLiteral("order by") + nl + list + nl;
    }
    out.params = inner.params;
    return out;
}

}  // namespace tarvo::analysis
