/*
 * Separates SQL code from literals, quoted names and comments, and builds word reading and
 * parameter rewriting on that. skipNonCode is the base: its callers try it at each position and
 * take an unchanged index to mean code. leadingWords gives the first words, by which a statement
 * is classified, and parseNamedParameters uses them to decide whether colons are rewritten
 * throughout, in a header or not at all.
 */
#include "platform/db/SqlLexer.h"

namespace tarvo::db::sql {
namespace {

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

QChar closingOf(QChar open)
{
    switch (open.unicode()) {
    case u'(': return u')';
    case u'{': return u'}';
    case u'[': return u']';
    case u'<': return u'>';
    default: return open;
    }
}

// Index of the first character of the next word at or after pos (comments and blanks skipped).
qsizetype nextWord(const QString& text, qsizetype pos, QString* word)
{
    const qsizetype n = text.size();
    while (pos < n) {
        const qsizetype after = skipNonCode(text, pos);
        if (after != pos) {
            // A literal or quoted name is not skipped like a comment: at a quote the word read
            // below comes out empty, which makes leadingWords stop there.
            if (text[pos] == u'\'' || text[pos] == u'"' || text[pos] == u'q' || text[pos] == u'Q') break;
            pos = after;
            continue;
        }
        if (text[pos].isSpace()) { ++pos; continue; }
        break;
    }
    qsizetype end = pos;
    while (end < n && isIdentChar(text[end])) ++end;
    if (word) *word = text.mid(pos, end - pos).toUpper();
    return end == pos ? n : end;
}

}  // namespace

qsizetype skipNonCode(const QString& text, qsizetype pos)
{
    const qsizetype n = text.size();
    if (pos >= n) return pos;
    const QChar c = text[pos];
    if (c == u'\'' || c == u'"') {
        // '' or "" inside is an escaped quote
        qsizetype i = pos + 1;
        while (i < n) {
            if (text[i] == c) {
                // In 'it''s' the quotes at 3 and 4 are stepped over together, and the one at 6
                // ends the literal, giving 7.
                if (i + 1 < n && text[i + 1] == c) { i += 2; continue; }
                return i + 1;
            }
            ++i;
        }
        return n;
    }
    // The q must not be the tail of a longer word: in abcq'x' the literal starts at the quote, not
    // at the q.
    if ((c == u'q' || c == u'Q') && pos + 2 < n && text[pos + 1] == u'\''
        && (pos == 0 || !isIdentChar(text[pos - 1]))) {
        const QChar close = closingOf(text[pos + 2]);
        // A quote alone does not end this form: in q'{it's}' the one at 5 is passed, and the pair
        // at 7 and 8 gives 9.
        for (qsizetype i = pos + 3; i + 1 < n; ++i) {
            if (text[i] == close && text[i + 1] == u'\'') return i + 2;
        }
        return n;
    }
    if (c == u'-' && pos + 1 < n && text[pos + 1] == u'-') {
        const qsizetype eol = text.indexOf(u'\n', pos + 2);
        return eol < 0 ? n : eol + 1;
    }
    if (c == u'/' && pos + 1 < n && text[pos + 1] == u'*') {
        const qsizetype end = text.indexOf(QLatin1String("*/"), pos + 2);
        return end < 0 ? n : end + 2;
    }
    return pos;
}

QStringList leadingWords(const QString& text, int count)
{
    QStringList words;
    qsizetype pos = 0;
    while (words.size() < count && pos < text.size()) {
        QString w;
        pos = nextWord(text, pos, &w);
        if (w.isEmpty()) break;
        words << w;
    }
    return words;
}

bool isPsqlDefinition(const QString& text)
{
    const QStringList w = leadingWords(text, 5);
    qsizetype i = 0;
    if (i < w.size() && (w[i] == u"CREATE" || w[i] == u"ALTER" || w[i] == u"RECREATE")) {
        ++i;
        // The kind is then at index 3 in CREATE OR ALTER TRIGGER, and at 1 in CREATE TRIGGER.
        if (i + 1 < w.size() && w[i] == u"OR" && w[i + 1] == u"ALTER") i += 2;
    } else {
        return false;
    }
    if (i < w.size() && w[i] == u"PACKAGE") return true;
    return i < w.size() && (w[i] == u"TRIGGER" || w[i] == u"PROCEDURE" || w[i] == u"FUNCTION");
}

NamedSql parseNamedParameters(const QString& text)
{
    NamedSql out;
    if (isPsqlDefinition(text)) {
        out.sql = text;
        return out;
    }
    const QStringList lead = leadingWords(text, 2);
    const bool executeBlock = lead.size() == 2 && lead[0] == u"EXECUTE" && lead[1] == u"BLOCK";

    out.sql.reserve(text.size());
    const qsizetype n = text.size();
    int depth = 0;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype after = skipNonCode(text, i);
        if (after != i) {
            out.sql += QStringView(text).mid(i, after - i);
            i = after;
            continue;
        }
        const QChar c = text[i];
        if (c == u':' && i + 1 < n && isIdentStart(text[i + 1])) {
            qsizetype end = i + 1;
            while (end < n && isIdentChar(text[end])) ++end;
            // A repeated name is listed again: "a = :id OR b = :ID" gives "a = ? OR b = ?" with
            // ID, ID.
            out.placeholders << text.mid(i + 1, end - i - 1).toUpper();
            out.sql += u'?';
            i = end;
            continue;
        }
        // Words are copied whole, so the "as" inside a longer name is never taken for the keyword.
        if (isIdentStart(c) && (i == 0 || !isIdentChar(text[i - 1]))) {
            qsizetype end = i;
            while (end < n && isIdentChar(text[end])) ++end;
            // An AS within parentheses belongs to the header's declarations and does not end it.
            if (executeBlock && depth == 0 && end - i == 2
                && QStringView(text).mid(i, 2).compare(u"AS", Qt::CaseInsensitive) == 0) {
                out.sql += QStringView(text).mid(i);  // the body goes unchanged
                return out;
            }
            out.sql += QStringView(text).mid(i, end - i);
            i = end;
            continue;
        }
        if (c == u'(') ++depth;
        if (c == u')') --depth;
        out.sql += c;
        ++i;
    }
    return out;
}

}  // namespace tarvo::db::sql
