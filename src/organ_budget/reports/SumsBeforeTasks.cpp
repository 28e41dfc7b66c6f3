/*
 * Rewrites the SQL text of a report so that amounts are summed in an inner SELECT before the task
 * or the paragraph groups are joined. Both public functions work alike: they find the landmark
 * lines (FROM, WHERE, GROUP BY), sort joins and conditions into those inside the sums and those
 * outside, work out the columns the sums are keyed by, and put the lines together again. The
 * matching goes by lines, so it depends on how the statement is broken into them. A statement that
 * fails a check gives an empty string, not a partial rewrite.
 */
#include "organ_budget/reports/SumsBeforeTasks.h"

#include <QRegularExpression>
#include <algorithm>
#include <vector>
#include <QSet>

namespace tarvo::organ_budget {

namespace {

// The form in which lines are compared: "  Group   by x" becomes "GROUP BY X", so the literals
// compared with it must be upper case with single spaces.
QString clause(const QString& line) { return line.simplified().toUpper(); }

// The change of parenthesis depth over `text`, quoted literals skipped.
int depthChange(const QString& text)
{
    // The result can be negative: "AND (a IN (1," gives 2 and a closing line "2))" gives -2.
    // Callers add the lines up and wait for 0.
    int depth = 0;
    bool quoted = false;
    for (QChar c : text) {
        // A doubled quote inside a literal flips the state twice and so leaves it as it was.
        if (c == QLatin1Char('\'')) quoted = !quoted;
        else if (!quoted && c == QLatin1Char('(')) ++depth;
        else if (!quoted && c == QLatin1Char(')')) --depth;
    }
    return depth;
}

// `text` without its parenthesized subqueries (what they aggregate is their own).
QString withoutSubqueries(const QString& text)
{
    static const QRegularExpression open(QStringLiteral("\\(\\s*SELECT\\b"), QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    // The leftmost match is the outermost subquery, so nested ones go with it. The replacement
    // holds no parenthesis, so each pass removes a match and the loop ends. "x IN (SELECT a FROM
    // t)" becomes "x IN  0 ".
    for (QRegularExpressionMatch m = open.match(out); m.hasMatch(); m = open.match(out)) {
        int depth = 0, end = m.capturedStart();
        bool quoted = false;
        for (; end < out.size(); ++end) {
            const QChar c = out.at(end);
            if (c == QLatin1Char('\'')) quoted = !quoted;
            else if (!quoted && c == QLatin1Char('(')) ++depth;
            else if (!quoted && c == QLatin1Char(')') && --depth == 0) break;
        }
        // The length counts the closing parenthesis at `end`, hence the + 1. Where no parenthesis
        // closes the subquery, the rest of the text is replaced.
        out.replace(m.capturedStart(), end - m.capturedStart() + 1, QStringLiteral(" 0 "));
    }
    return out;
}

// The columns `text` names of the table alias `alias` (upper case).
QSet<QString> columnsOf(const QString& text, const QString& alias)
{
    const QRegularExpression ref(QStringLiteral("\\b%1\\.([A-Za-z_0-9$]+)").arg(alias), QRegularExpression::CaseInsensitiveOption);
    QSet<QString> out;
    // Names are collected once and in upper case: "poz.par, POZ.Par" gives just PAR. Callers
    // therefore compare with upper-case names.
    for (auto it = ref.globalMatch(text); it.hasNext();) out.insert(it.next().captured(1).toUpper());
    return out;
}

// Tells whether `text` uses the alias, by its name followed directly by a dot. The word boundary
// keeps "grp" from matching in "sgrp.", and the dot keeps "jb" from matching in "jbp.".
bool names(const QString& text, const QString& alias)
{
    const QRegularExpression ref(QStringLiteral("\\b%1\\.").arg(alias), QRegularExpression::CaseInsensitiveOption);
    return text.contains(ref);
}

}  // namespace

QString SumsBeforeTaskJoin(const TSqlLines& sql, const QStringList& taskJoin)
{
    const QStringList& lines = sql.Lines();
    if (taskJoin.isEmpty()) return {};
    int from = -1, join = -1, where = -1, group = -1;
    // The landmarks are taken in one pass and in this order, the first of each. A task join found
    // after the WHERE, or a GROUP BY before it, does not count and leaves its index at -1.
    for (int i = 0; i < lines.size(); ++i) {
        const QString c = clause(lines[i]);
        if (from < 0 && c == QLatin1String("FROM PB_BUDZET_J_POZ POZ")) from = i;
        else if (from >= 0 && join < 0 && where < 0 && lines[i] == taskJoin.first()) join = i;
        else if (from >= 0 && where < 0 && c == QLatin1String("WHERE")) where = i;
        else if (where >= 0 && group < 0 && c.startsWith(QLatin1String("GROUP BY"))) group = i;
    }
    if (from < 0 || join < 0 || where < 0 || group < 0 || join + taskJoin.size() > where) return {};
    for (int i = 1; i < taskJoin.size(); ++i)
        if (lines[join + i] != taskJoin[i]) return {};
    // The GROUP BY has to stand on one line with nothing but ORDER BY lines after it, because
    // everything from it on is copied as the tail.
    for (int i = group + 1; i < lines.size(); ++i)
        if (!clause(lines[i]).startsWith(QLatin1String("ORDER BY"))) return {};

    // The conditions after the WHERE, each a run of lines that closes its parentheses: the chain of
    // plans first, then the filters, each led by AND. A filter that names the task goes outside.
    QStringList inner, outer;
    QString chunk;
    int depth = 0, chunks = 0;
    bool failed = false;
    const auto close = [&] {
        const QString c = clause(chunk);
        // A blank chunk is neither counted nor cleared; the next line is added to it. If it holds
        // spaces and stands last before the GROUP BY, the check after the loop returns empty.
        if (c.isEmpty()) return;
        // A condition led by OR belongs to the one before it, so the two cannot be parted between
        // the inner and outer statement.
        if (c.startsWith(QLatin1String("OR ")) || c == QLatin1String("OR")) failed = true;
        if (names(chunk, QStringLiteral("zad"))) {
            // Outer conditions are put after "WHERE 1=1" and need their own AND. The first
            // condition has none to rely on, so it must stay inside.
            if (chunks == 0 || !c.startsWith(QLatin1String("AND "))) failed = true;
            outer << chunk;
        } else {
            inner << chunk;
        }
        ++chunks;
        chunk.clear();
    };
    // Depth carries over from line to line: "AND (a=1" followed by "OR b=2)" goes 1, then 0, and
    // closes as one chunk of two lines.
    for (int i = where + 1; i < group; ++i) {
        chunk += (chunk.isEmpty() ? QString() : QStringLiteral("\n")) + lines[i];
        depth += depthChange(lines[i]);
        if (depth == 0) close();
    }
    // At least one inner condition is needed, since the statement's own WHERE line is kept in
    // front of them.
    if (depth != 0 || !chunk.isEmpty() || failed || inner.isEmpty()) return {};

    const QStringList select = lines.mid(0, from), tail = lines.mid(group);
    const QString outside = (select + outer + tail).join(QLatin1Char('\n'));
    static const QRegularExpression otherAggregate(QStringLiteral("\\b(COUNT|MIN|MAX|AVG|LIST|DISTINCT|HAVING)\\b"),
                                                   QRegularExpression::CaseInsensitiveOption);
    // A COUNT, AVG and the like would work on the sums instead of on the positions and give other
    // figures. Aggregates inside a subquery read their own rows and do not matter here.
    if (withoutSubqueries(outside).contains(otherAggregate)) return {};
    // The sums carry no resolution or plan column but the unit, so a reference to another one
    // outside could not be resolved.
    for (const char* alias : {"u", "uchw", "bj"})
        for (const QString& col : columnsOf(outside, QLatin1String(alias)))
            if (QLatin1String(alias) != QLatin1String("bj") || col != QLatin1String("ID_JB")) return {};

    // The position columns named outside, the unit when it or its dictionary row is named.
    QSet<QString> used = columnsOf(outside + taskJoin.join(QLatin1Char('\n')), QStringLiteral("poz"));
    // The amount is what gets summed, so it cannot be a key. The task's id must be one even if
    // nothing names it, or positions of different tasks would fall into one sum.
    used.remove(QStringLiteral("WARTOSC"));
    used.insert(QStringLiteral("ID_ZADANIA"));
    const bool unit = names(outside, QStringLiteral("bj")) || names(outside, QStringLiteral("jb"));
    // Both poz.ID_JB and bj.ID_JB would come out of the inner SELECT under the name ID_JB.
    if (unit && used.contains(QStringLiteral("ID_JB"))) return {};
    QStringList keys(used.begin(), used.end());
    // A QSet has no fixed order; sorting gives the same SQL text for the same statement.
    keys.sort();
    for (QString& k : keys) k.prepend(QStringLiteral("poz."));
    if (unit) keys << QStringLiteral("bj.ID_JB");

    // The unit's dictionary row is joined again outside on the summed unit.
    QStringList joins, unitJoin;
    static const QRegularExpression jbJoin(QStringLiteral("\\bjb\\s+ON\\b"), QRegularExpression::CaseInsensitiveOption);
    for (int i = from + 1; i < where; ++i) {
        // The task join is left out here because it is placed after the sums. The other joins stay
        // inside, where the inner conditions may name them.
        if (i >= join && i < join + taskJoin.size()) continue;
        joins << lines[i];
        if (lines[i].contains(jbJoin)) unitJoin << lines[i];
    }
    // The dictionary row is joined outside by copying its line, which works only when exactly one
    // line introduces it.
    if (names(outside, QStringLiteral("jb")) && unitJoin.size() != 1) return {};
    if (!names(outside, QStringLiteral("jb"))) unitJoin.clear();

    static const QRegularExpression summedUnit(QStringLiteral("\\bbj\\.ID_JB\\b"), QRegularExpression::CaseInsensitiveOption);
    // Outside the sums, `poz` stands for the inner SELECT, whose ID_JB is the plan's unit; bj
    // itself no longer exists there.
    const auto unitFromSums = [](QStringList l) {
        for (QString& line : l) line.replace(summedUnit, QStringLiteral("poz.ID_JB"));
        return l;
    };
    QStringList out = unitFromSums(select);
    // The total keeps the name WARTOSC, so an outer SUM(poz.WARTOSC) stays as written and adds up
    // partial sums. With PAR as the one column named, this reads "SELECT poz.ID_ZADANIA, poz.PAR,
    // SUM(poz.WARTOSC) AS WARTOSC".
    out << QStringLiteral(" FROM (SELECT ") + keys.join(QStringLiteral(", ")) + QStringLiteral(", SUM(poz.WARTOSC) AS WARTOSC ");
    out << lines[from] << joins << lines[where] << inner;
    out << QStringLiteral(" GROUP BY ") + keys.join(QStringLiteral(", ")) + QStringLiteral(") poz ");
    out << unitFromSums(unitJoin) << taskJoin;
    if (!outer.isEmpty()) out << QStringLiteral(" WHERE 1=1 ") << unitFromSums(outer);
    out << unitFromSums(tail);
    return out.join(QLatin1Char('\n'));
}

namespace {

// The alias a join line introduces (lower case), empty when the line starts no join.
QString joinAlias(const QString& line)
{
    // Table, alias and ON must stand on the same line: "LEFT JOIN T zad ON ..." gives "zad". A
    // line that does not match is taken by the caller as the continuation of the join above it.
    static const QRegularExpression join(QStringLiteral("^\\s*(?:LEFT\\s+(?:OUTER\\s+)?)?JOIN\\s+\\S+\\s+(\\w+)\\s+ON\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = join.match(line);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

// Whether every aggregate of `text` (its subqueries left out) adds up amounts: SUM of the amount,
// or of a CASE whose every branch is the amount, its negation, zero or a literal; whether the
// amount is also tested (its sign then keys the sums) goes to `signTested`.
bool sumsOfAmounts(const QString& text, bool& signTested)
{
    static const QRegularExpression otherAggregate(QStringLiteral("\\b(COUNT|MIN|MAX|AVG|LIST|DISTINCT|HAVING)\\b"),
                                                   QRegularExpression::CaseInsensitiveOption);
    // Matches a SUM whose argument is neither a CASE nor the bare amount, such as
    // SUM(poz.WARTOSC*2); a match refuses the statement.
    static const QRegularExpression sum(QStringLiteral("\\bSUM\\s*\\(\\s*(?!CASE\\b|poz\\.WARTOSC\\s*\\))"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression branch(QStringLiteral("\\b(?:THEN|ELSE)\\s+(?!-?\\s*poz\\.WARTOSC\\b|0\\b|')"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression amount(QStringLiteral("\\bSUM\\s*\\(\\s*poz\\.WARTOSC\\s*\\)|\\bTHEN\\s+-?\\s*poz\\.WARTOSC\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QString t = withoutSubqueries(text);
    if (t.contains(otherAggregate) || t.contains(sum) || t.contains(branch)) return false;
    // Only a comparison with plain 0 counts as a sign test; "> 0.5" does not, since the sign alone
    // cannot answer it.
    static const QRegularExpression signTest(
        QStringLiteral("\\bpoz\\.WARTOSC\\s*(?:>=|<=|<>|!=|>|<|=)\\s*0(?![\\d.])|\\bpoz\\.WARTOSC\\s+IS\\s+(?:NOT\\s+)?NULL\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QString rest = t;
    // Recognized uses of the amount are cut out first, then the sign tests, so that whatever still
    // names WARTOSC is a use the sums cannot serve.
    rest.remove(amount);
    signTested = rest.contains(signTest);
    rest.remove(signTest);
    // Any other use of the amount would not hold for its sums.
    return !columnsOf(rest, QStringLiteral("poz")).contains(QStringLiteral("WARTOSC"));
}

// One part of a UNION ALL (see SumsBeforeGroupJoin), empty when it has not the shape.
QString groupPartSummed(const QStringList& lines)
{
    // The WHERE line must be exactly "WHERE 1=1", which lets each condition after it start with
    // AND and be moved on its own.
    int from = -1, where = -1, group = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString c = clause(lines[i]);
        if (from < 0 && c == QLatin1String("FROM PB_GRUPY_PAR GRP")) from = i;
        else if (from >= 0 && where < 0 && c == QLatin1String("WHERE 1=1")) where = i;
        else if (where >= 0 && group < 0 && c.startsWith(QLatin1String("GROUP BY"))) group = i;
    }
    if (from < 0 || where < 0 || group < 0) return {};
    for (int i = group + 1; i < lines.size(); ++i)
        if (!clause(lines[i]).startsWith(QLatin1String("ORDER BY"))) return {};

    // The joins by the alias each introduces: the plan, unit (and its parent unit, jbp) and
    // resolution go with the positions, the groups, task and section are joined to the sums.
    static const QStringList innerAliases = {QStringLiteral("bj"), QStringLiteral("jb"), QStringLiteral("jbp"), QStringLiteral("uchw")};
    static const QStringList outerAliases = {QStringLiteral("sgrp"), QStringLiteral("zad"), QStringLiteral("dz")};
    QStringList innerJoins, outerJoins, planJoin;
    // The list that the last join line went to; lines that start no join are added to it.
    QStringList* current = nullptr;
    bool positions = false;
    QSet<QString> seen;
    for (int i = from + 1; i < where; ++i) {
        const QString alias = joinAlias(lines[i]);
        if (alias.isEmpty()) {
            // There is no list to continue right after the FROM or after the positions' join, so
            // an extra line there refuses the part.
            if (!current) return {};
            *current << lines[i];
            continue;
        }
        if (seen.contains(alias)) return {};
        seen.insert(alias);
        if (alias == QLatin1String("poz")) {
            // This join is not copied: the positions become the inner FROM and the groups are
            // joined back on PAR at the end. A further condition in it would be lost, hence the
            // exact match.
            if (clause(lines[i]) != QLatin1String("JOIN PB_BUDZET_J_POZ POZ ON GRP.PAR=POZ.PAR")) return {};
            positions = true;
            current = nullptr;
        } else if (alias == QLatin1String("bj")) {
            current = &planJoin;
            *current << lines[i];
        } else if (innerAliases.contains(alias)) {
            current = &innerJoins;
            *current << lines[i];
        } else if (outerAliases.contains(alias)) {
            current = &outerJoins;
            *current << lines[i];
        } else {
            return {};
        }
    }
    if (!positions || !seen.contains(QStringLiteral("bj"))) return {};
    const auto namesAny = [](const QString& text, const QStringList& aliases) {
        return std::any_of(aliases.begin(), aliases.end(), [&](const QString& a) { return names(text, a); });
    };
    // The groups, task and section are joined after the sums, so a join inside the sums cannot
    // refer to them.
    for (const QString& l : innerJoins + planJoin)
        if (namesAny(l, outerAliases) || names(l, QStringLiteral("grp"))) return {};

    // The conditions, each a run of lines that closes its parentheses and starts with AND: those
    // on the groups, task or section are tested on the sums.
    QStringList innerConditions, outerConditions;
    QString chunk;
    int depth = 0;
    bool failed = false;
    for (int i = where + 1; i < group; ++i) {
        chunk += (chunk.isEmpty() ? QString() : QStringLiteral("\n")) + lines[i];
        depth += depthChange(lines[i]);
        if (depth != 0) continue;
        if (!clause(chunk).isEmpty()) {
            if (!clause(chunk).startsWith(QLatin1String("AND "))) failed = true;
            // Aliases used inside a subquery do not decide on which side of the sums its condition
            // goes.
            const QString own = withoutSubqueries(chunk);
            if (namesAny(own, outerAliases) || names(own, QStringLiteral("grp"))) outerConditions << chunk;
            else innerConditions << chunk;
        }
        chunk.clear();
    }
    if (depth != 0 || !chunk.isEmpty() || failed) return {};

    const QStringList select = lines.mid(0, from), tail = lines.mid(group);
    const QString outside = (select + outerJoins + outerConditions + tail).join(QLatin1Char('\n'));
    bool signTested = false;
    // The two calls check the select list with the tail and the joins with the conditions apart; a
    // sign test in either one adds the sign to the keys.
    if (!sumsOfAmounts((select + tail).join(QLatin1Char('\n')), signTested)) return {};
    bool conditionSign = false;
    if (!sumsOfAmounts((outerJoins + outerConditions).join(QLatin1Char('\n')), conditionSign)) return {};
    signTested = signTested || conditionSign;

    // The keys of the sums: the position columns named outside, the plan, unit and resolution
    // columns named outside under their own names, the amount's sign where it is tested.
    QSet<QString> used = columnsOf(outside, QStringLiteral("poz"));
    // PAR is needed for joining the groups to the sums, whether or not the statement names it.
    used.insert(QStringLiteral("PAR"));
    used.remove(QStringLiteral("WARTOSC"));
    QStringList keys(used.begin(), used.end()), groupKeys;
    keys.sort();
    for (QString& k : keys) k.prepend(QStringLiteral("poz."));
    groupKeys = keys;
    std::vector<std::pair<QRegularExpression, QString>> renames;
    for (const QString& alias : innerAliases) {
        QStringList cols = columnsOf(outside, alias).values();
        cols.sort();
        for (const QString& col : cols) {
            // The column becomes a column of the sums under its bare name, so it must not clash
            // with a position key, one taken from another alias, or the total.
            if (used.contains(col) || col == QLatin1String("WARTOSC")) return {};
            used.insert(col);
            // For a column X of bj the SELECT gets "bj.X AS X", the GROUP BY gets "bj.X" without
            // the name, and outside it is read as "poz.X".
            keys << QStringLiteral("%1.%2 AS %2").arg(alias, col);
            groupKeys << QStringLiteral("%1.%2").arg(alias, col);
            renames.emplace_back(QRegularExpression(QStringLiteral("\\b%1\\.%2\\b").arg(alias, col), QRegularExpression::CaseInsensitiveOption),
                                 QStringLiteral("poz.") + col);
        }
    }
    // Without the sign as a key, 100 and -100 would merge into 0 and fail a "> 0" test that the
    // first position passed. Keyed by sign, they stay two sums, each with the sign of its
    // positions.
    if (signTested) {
        if (used.contains(QStringLiteral("WARTOSC_SG"))) return {};
        keys << QStringLiteral("SIGN(poz.WARTOSC) AS WARTOSC_SG");
        groupKeys << QStringLiteral("SIGN(poz.WARTOSC)");
    }
    const auto fromSums = [&](QStringList l) {
        for (QString& line : l)
            for (const auto& [from, to] : renames) line.replace(from, to);
        return l;
    };

    // The plans first where conditions choose them alone (the plan's lists, its year and status):
    // their few rows are read and tested once, their positions through the plans' index, instead
    // of every position tested against the lists.
    QStringList planConditions, positionConditions;
    static const QRegularExpression planOfPosition(QStringLiteral("\\bpoz\\.IDSPRAW\\b"), QRegularExpression::CaseInsensitiveOption);
    for (const QString& c : innerConditions) {
        const QSet<QString> cols = columnsOf(c, QStringLiteral("poz"));
        // mid(1) leaves out bj, the first entry of innerAliases, so that order matters. A
        // condition qualifies when it names the plan or poz.IDSPRAW and nothing else of the
        // positions, unit or resolution.
        const bool plans = !c.contains(QLatin1String("SELECT"), Qt::CaseInsensitive) && !namesAny(c, innerAliases.mid(1)) &&
                           (cols.isEmpty() || cols == QSet<QString>{QStringLiteral("IDSPRAW")}) &&
                           (names(c, QStringLiteral("poz")) || names(c, QStringLiteral("bj")));
        if (plans) planConditions << QString(c).replace(planOfPosition, QStringLiteral("bj.IDSPRAW"));
        else positionConditions << c;
    }
    // The plan's join is replaced in this form, so it must be this single line. Otherwise the
    // rewritten plan conditions are dropped and innerConditions are used as they were.
    const bool plansFirst = !planConditions.isEmpty() && planJoin.size() == 1 &&
                            clause(planJoin.first()) == QLatin1String("JOIN PB_BUDZET_J BJ ON POZ.IDSPRAW = BJ.IDSPRAW");

    QStringList out = fromSums(select);
    out << QStringLiteral(" FROM (SELECT ") + keys.join(QStringLiteral(", ")) + QStringLiteral(", SUM(poz.WARTOSC) AS WARTOSC ");
    if (plansFirst) {
        // The inner plan list must offer each bj column read after it, in the joins, the
        // conditions or outside, plus IDSPRAW for joining the positions.
        QSet<QString> planCols = columnsOf((innerJoins + positionConditions + planConditions).join(QLatin1Char('\n')) + outside, QStringLiteral("bj"));
        planCols.insert(QStringLiteral("IDSPRAW"));
        QStringList cols(planCols.begin(), planCols.end());
        cols.sort();
        for (QString& c : cols) c.prepend(QStringLiteral("bj."));
        out << QStringLiteral(" FROM (SELECT DISTINCT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM PB_BUDZET_J bj WHERE 1=1 ");
        out << planConditions << QStringLiteral(" ) bj ") << QStringLiteral(" JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = bj.IDSPRAW ");
        out << innerJoins << lines[where] << positionConditions;
    } else {
        // The plan's join goes ahead of the other inner joins, whatever its place in the
        // statement.
        out << QStringLiteral(" FROM PB_BUDZET_J_POZ poz ") << planJoin << innerJoins << lines[where] << innerConditions;
    }
    out << QStringLiteral(" GROUP BY ") + groupKeys.join(QStringLiteral(", ")) + QStringLiteral(") poz ");
    out << QStringLiteral(" JOIN PB_GRUPY_PAR grp ON grp.PAR=poz.PAR ") << fromSums(outerJoins);
    out << QStringLiteral(" WHERE 1=1 ") << fromSums(outerConditions) << fromSums(tail);
    return out.join(QLatin1Char('\n'));
}

}  // namespace

QString SumsBeforeGroupJoin(const TSqlLines& sql)
{
    std::vector<QStringList> parts(1);
    for (const QString& line : sql.Lines()) {
        // A UNION ALL has to stand alone on its line to part the statement; without one, the whole
        // text is a single part.
        if (clause(line) == QLatin1String("UNION ALL")) parts.emplace_back();
        else parts.back() << line;
    }
    QStringList out;
    for (const QStringList& part : parts) {
        const QString summed = groupPartSummed(part);
        // One part without the shape refuses the whole statement, so rewritten and original parts
        // are not mixed.
        if (summed.isEmpty()) return {};
        if (!out.isEmpty()) out << QStringLiteral(" UNION ALL ");
        out << summed;
    }
    return out.join(QLatin1Char('\n'));
}

}  // namespace tarvo::organ_budget
