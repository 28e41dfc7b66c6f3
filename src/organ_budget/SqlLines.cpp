/*
 * Edits a statement as a list of lines and builds IN conditions over bound values. Find is the
 * base of the editing calls: Replace, Drop and InsertBefore locate the first matching line through
 * it and then change lines_ at that index, so a second line with the same words stays untouched.
 * BindList returns its condition and parameters together, and both must reach the same statement.
 */
#include "organ_budget/SqlLines.h"

#include <algorithm>

namespace tarvo::organ_budget {

namespace {

bool wordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

bool holdsWord(const QString& line, const QString& word)
{
    // A parameter word (":NAME") must stand whole after its colon; other words must not be part of
    // a longer name on either side.
    qsizetype from = 0;
    while (true) {
        const qsizetype at = line.indexOf(word, from, Qt::CaseInsensitive);
        if (at < 0) return false;
        const qsizetype end = at + word.size();
        const bool startOk = word.startsWith(QLatin1Char(':')) || at == 0 || !wordChar(line.at(at - 1));
        const bool endOk = end >= line.size() || !wordChar(line.at(end)) || !wordChar(word.back());
        if (startOk && endOk) return true;
        // One character on, not past the match, so that an overlapping later match is still tried.
        from = at + 1;
    }
}

}  // namespace

bool LineHoldsWords(const QString& line, const QString& words)
{
    const QStringList list = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (list.isEmpty()) return false;
    for (const QString& w : list)
        if (!holdsWord(line, w)) return false;
    return true;
}

int TSqlLines::Find(const QString& words, int from) const
{
    for (int i = std::max(0, from); i < lines_.size(); ++i)
        if (LineHoldsWords(lines_.at(i), words)) return i;
    return -1;
}

bool TSqlLines::Replace(const QString& words, const QString& line) { return Replace(words, QStringList{line}); }

bool TSqlLines::Replace(const QString& words, const QStringList& lines)
{
    const int i = Find(words);
    if (i < 0) return false;
    lines_.removeAt(i);
    // Inserting at the freed index keeps the order of the other lines; an empty list makes this a
    // plain removal.
    Insert(i, lines);
    return true;
}

bool TSqlLines::Drop(const QString& words)
{
    const int i = Find(words);
    if (i < 0) return false;
    lines_.removeAt(i);
    return true;
}

void TSqlLines::InsertBefore(const QString& words, const QStringList& lines)
{
    const int i = Find(words);
    Insert(i < 0 ? Count() : i, lines);
}

void TSqlLines::Insert(int index, const QStringList& lines)
{
    for (int k = 0; k < lines.size(); ++k) lines_.insert(index + k, lines.at(k));
}

TBoundList BindList(const QString& column, const QVariantList& values, const QString& prefix, int chunk)
{
    // A chunk of zero would keep the loop below from advancing, hence the lower bound of 1.
    const qsizetype step = std::clamp(chunk, 1, kMaxInListItems);
    TBoundList out;
    if (values.isEmpty()) {
        out.condition = QStringLiteral("(1=0)");
        return out;
    }
    QStringList chunks;
    for (qsizetype start = 0; start < values.size(); start += step) {
        QStringList names;
        const qsizetype end = std::min(values.size(), start + step);
        for (qsizetype i = start; i < end; ++i) {
            // Numbered by the position in the whole list, not in the chunk, so no two chunks share
            // a name: five values with prefix P and chunk 2 give (:P_0, :P_1), (:P_2, :P_3) and
            // (:P_4).
            const QString name = QStringLiteral("%1_%2").arg(prefix).arg(i);
            names << QLatin1Char(':') + name;
            out.params.insert(name, values.at(i));
        }
        chunks << QStringLiteral("%1 IN (%2)").arg(column, names.join(QStringLiteral(", ")));
    }
    // The outer parentheses keep the ORs together when the caller adds an AND after the condition,
    // as ComposeBilans does.
    out.condition = QLatin1Char('(') + chunks.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    return out;
}

TBoundList BindIds(const QString& column, const std::vector<int>& ids, const QString& prefix, int chunk)
{
    QVariantList values;
    values.reserve(qsizetype(ids.size()));
    for (int id : ids) values << id;
    return BindList(column, values, prefix, chunk);
}

}  // namespace tarvo::organ_budget
