/*
 * Cuts a script into statements with one forward scan and then runs them in order on a connection.
 * split asks the lexer at each position whether a literal, quoted name or comment starts there and
 * jumps over it; elsewhere it looks for the current terminator, which a SET TERM statement
 * replaces. run passes the pieces to Statement, but acts itself on plain COMMIT and ROLLBACK and
 * skips client settings.
 */
#include "platform/db/ScriptRunner.h"

#include "platform/db/Connection.h"
#include "platform/db/SqlLexer.h"

namespace tarvo::db {
namespace {

// Whether the statement holds anything but blanks and comments.
bool hasCode(const QString& s)
{
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype after = sql::skipNonCode(s, i);
        if (after != i) {
            const QChar c = s[i];
            // skipNonCode jumps over literals and quoted names as well as comments, but the first
            // two are code, so only a comment is passed over here.
            if (c == u'\'' || c == u'"' || c == u'q' || c == u'Q') return true;
            i = after;
            continue;
        }
        if (!s[i].isSpace()) return true;
        ++i;
    }
    return false;
}

// "SET TERM x" gives x (the rest of the statement); anything else an empty string.
QString newTerminator(const QString& statement)
{
    const QStringList w = sql::leadingWords(statement, 2);
    if (w.size() < 2 || w[0] != u"SET" || w[1] != u"TERM") return {};
    const qsizetype at = statement.indexOf(QLatin1String("TERM"), 0, Qt::CaseInsensitive);
    return statement.mid(at + 4).trimmed();
}

// Client-side settings of interactive tools that mean nothing on one connection.
bool isClientSetting(const QString& statement)
{
    const QStringList w = sql::leadingWords(statement, 3);
    if (w.size() < 2 || w[0] != u"SET") return false;
    return w[1] == u"AUTODDL" || w[1] == u"NAMES" || w[1] == u"ECHO" || w[1] == u"BAIL"
           || (w[1] == u"SQL" && w.size() > 2 && w[2] == u"DIALECT");
}

}  // namespace

QStringList ScriptRunner::split(const QString& script)
{
    QStringList out;
    QString term = QStringLiteral(";");
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype n = script.size();
    auto finish = [&](qsizetype end) {
        const QString statement = script.mid(start, end - start).trimmed();
        if (!hasCode(statement)) return;
        const QString t = newTerminator(statement);
        // With "^" in force, "SET TERM ; ^" is cut at "^" and leaves "SET TERM ;", so ";" is the
        // terminator again.
        if (!t.isEmpty()) {
            term = t;
            return;
        }
        out << statement;
    };
    while (i < n) {
        const qsizetype after = sql::skipNonCode(script, i);
        if (after != i) {
            i = after;
            continue;
        }
        if (QStringView(script).mid(i).startsWith(term, Qt::CaseInsensitive)) {
            finish(i);
            i += term.size();
            start = i;
            continue;
        }
        ++i;
    }
    // The last statement needs no terminator; a blank or commented tail is dropped by hasCode.
    finish(n);
    return out;
}

ScriptResult ScriptRunner::run(Connection& conn, const QString& script)
{
    ScriptResult result;
    const QStringList statements = split(script);
    for (int k = 0; k < statements.size(); ++k) {
        const QString& s = statements[k];
        try {
            const QStringList w = sql::leadingWords(s, 3);
            // Three words are read so that ROLLBACK TO SAVEPOINT is not taken for a plain end and
            // goes to the server.
            const bool plainEnd = w.size() == 1 || (w.size() == 2 && w[1] == u"WORK");
            if (w.value(0) == u"COMMIT" && plainEnd) {
                conn.commit();
            } else if (w.value(0) == u"ROLLBACK" && plainEnd) {
                conn.rollback();
            } else if (!isClientSetting(s)) {
                Statement st(conn, s, Statement::ParamMode::None);
                st.execute();
            }
            // Skipped client settings are counted too.
            ++result.executed;
        } catch (const DbError& e) {
            result.ok = false;
            result.failedIndex = k;
            result.failedStatement = s;
            result.error = e;
            return result;
        }
    }
    return result;
}

}  // namespace tarvo::db
