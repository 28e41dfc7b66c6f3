#include "organ_budget/reports/SumsBeforeTasks.h"

#include <QRegularExpression>
#include <QSet>

namespace tarvo::organ_budget {

namespace {

QString clause(const QString& line) { return line.simplified().toUpper(); }

// The change of parenthesis depth over `text`, quoted literals skipped.
int depthChange(const QString& text)
{
    int depth = 0;
    bool quoted = false;
    for (QChar c : text) {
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
    for (QRegularExpressionMatch m = open.match(out); m.hasMatch(); m = open.match(out)) {
        int depth = 0, end = m.capturedStart();
        bool quoted = false;
        for (; end < out.size(); ++end) {
            const QChar c = out.at(end);
            if (c == QLatin1Char('\'')) quoted = !quoted;
            else if (!quoted && c == QLatin1Char('(')) ++depth;
            else if (!quoted && c == QLatin1Char(')') && --depth == 0) break;
        }
        out.replace(m.capturedStart(), end - m.capturedStart() + 1, QStringLiteral(" 0 "));
    }
    return out;
}

// The columns `text` names of the table alias `alias` (upper case).
QSet<QString> columnsOf(const QString& text, const QString& alias)
{
    const QRegularExpression ref(QStringLiteral("\\b%1\\.([A-Za-z_0-9$]+)").arg(alias), QRegularExpression::CaseInsensitiveOption);
    QSet<QString> out;
    for (auto it = ref.globalMatch(text); it.hasNext();) out.insert(it.next().captured(1).toUpper());
    return out;
}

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
        if (c.isEmpty()) return;
        if (c.startsWith(QLatin1String("OR ")) || c == QLatin1String("OR")) failed = true;
        if (names(chunk, QStringLiteral("zad"))) {
            if (chunks == 0 || !c.startsWith(QLatin1String("AND "))) failed = true;
            outer << chunk;
        } else {
            inner << chunk;
        }
        ++chunks;
        chunk.clear();
    };
    for (int i = where + 1; i < group; ++i) {
        chunk += (chunk.isEmpty() ? QString() : QStringLiteral("\n")) + lines[i];
        depth += depthChange(lines[i]);
        if (depth == 0) close();
    }
    if (depth != 0 || !chunk.isEmpty() || failed || inner.isEmpty()) return {};

    const QStringList select = lines.mid(0, from), tail = lines.mid(group);
    const QString outside = (select + outer + tail).join(QLatin1Char('\n'));
    static const QRegularExpression otherAggregate(QStringLiteral("\\b(COUNT|MIN|MAX|AVG|LIST|DISTINCT|HAVING)\\b"),
                                                   QRegularExpression::CaseInsensitiveOption);
    if (withoutSubqueries(outside).contains(otherAggregate)) return {};
    for (const char* alias : {"u", "uchw", "bj"})
        for (const QString& col : columnsOf(outside, QLatin1String(alias)))
            if (QLatin1String(alias) != QLatin1String("bj") || col != QLatin1String("ID_JB")) return {};

    // The position columns named outside, the unit when it or its dictionary row is named.
    QSet<QString> used = columnsOf(outside + taskJoin.join(QLatin1Char('\n')), QStringLiteral("poz"));
    used.remove(QStringLiteral("WARTOSC"));
    used.insert(QStringLiteral("ID_ZADANIA"));
    const bool unit = names(outside, QStringLiteral("bj")) || names(outside, QStringLiteral("jb"));
    if (unit && used.contains(QStringLiteral("ID_JB"))) return {};
    QStringList keys(used.begin(), used.end());
    keys.sort();
    for (QString& k : keys) k.prepend(QStringLiteral("poz."));
    if (unit) keys << QStringLiteral("bj.ID_JB");

    // The unit's dictionary row is joined again outside on the summed unit.
    QStringList joins, unitJoin;
    static const QRegularExpression jbJoin(QStringLiteral("\\bjb\\s+ON\\b"), QRegularExpression::CaseInsensitiveOption);
    for (int i = from + 1; i < where; ++i) {
        if (i >= join && i < join + taskJoin.size()) continue;
        joins << lines[i];
        if (lines[i].contains(jbJoin)) unitJoin << lines[i];
    }
    if (names(outside, QStringLiteral("jb")) && unitJoin.size() != 1) return {};
    if (!names(outside, QStringLiteral("jb"))) unitJoin.clear();

    static const QRegularExpression summedUnit(QStringLiteral("\\bbj\\.ID_JB\\b"), QRegularExpression::CaseInsensitiveOption);
    const auto unitFromSums = [](QStringList l) {
        for (QString& line : l) line.replace(summedUnit, QStringLiteral("poz.ID_JB"));
        return l;
    };
    QStringList out = unitFromSums(select);
    out << QStringLiteral(" FROM (SELECT ") + keys.join(QStringLiteral(", ")) + QStringLiteral(", SUM(poz.WARTOSC) AS WARTOSC ");
    out << lines[from] << joins << lines[where] << inner;
    out << QStringLiteral(" GROUP BY ") + keys.join(QStringLiteral(", ")) + QStringLiteral(") poz ");
    out << unitFromSums(unitJoin) << taskJoin;
    if (!outer.isEmpty()) out << QStringLiteral(" WHERE 1=1 ") << unitFromSums(outer);
    out << unitFromSums(tail);
    return out.join(QLatin1Char('\n'));
}

}  // namespace tarvo::organ_budget
