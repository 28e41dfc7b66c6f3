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
};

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
    auto piece = [execution](const TLevelRow& r, const QString& text) {
        return execution && r.nazwa == QLatin1String("JB") ? QStringLiteral("pwj.ID_JB") : text;
    };
    const QChar nl = QLatin1Char('\n');
    auto statement = [&](const std::vector<TLevelRow>& levels, int count, const TStatementParts& p) {
        TStanDStatement out;
        QString& t = out.text;
        t = QStringLiteral("select ") + nl;
        for (int i = 0; i < count; ++i) t += piece(levels[size_t(i)], levels[size_t(i)].select) + QLatin1Char(',') + nl;
        t += (p.execution ? pwykColumns : columns) + nl;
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
            groupBy << piece(levels[size_t(i)], levels[size_t(i)].groupBy);
            orderBy << piece(levels[size_t(i)], levels[size_t(i)].orderBy);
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
    if (n == levels) return statement(rows, n, {false, grParJoin && withGroups, withGroups, true});

    // A group: the sums of the master's rows it holds. Above the group level the rows leave the
    // groups out, so that a paragraph of two groups counts once there.
    std::vector<TLevelRow> under = rows;
    if (!withGroups) under.erase(under.begin() + (grParPos - 1));
    const TStanDStatement inner = statement(under, int(under.size()), {false, grParJoin && withGroups, withGroups, false});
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
