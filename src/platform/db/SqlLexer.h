#pragma once
// Lexical helpers shared by statements and scripts: the parts of SQL text that are not code
// (string literals, quoted names, comments) are skipped, so that neither named parameters nor
// statement terminators are ever found inside them.

#include <QString>
#include <QStringList>

namespace tarvo::db::sql {

// When a string literal ('..' or q'{..}'), a quoted name or a comment starts at `pos`, the index
// just past its end (the text's end when unterminated); otherwise `pos` itself.
qsizetype skipNonCode(const QString& text, qsizetype pos);

// The text with :NAME replaced by ? and the names (upper case) in order of appearance, one
// entry per placeholder. An EXECUTE BLOCK is parsed only in its header (before AS), since
// :NAME in its body names a local variable; PSQL module DDL is not parsed at all.
struct NamedSql {
    QString sql;
    QStringList placeholders;
};
NamedSql parseNamedParameters(const QString& text);

// Whether the statement defines PSQL code (trigger, procedure, function, package) whose body
// uses :NAME for local variables.
bool isPsqlDefinition(const QString& text);

// The leading keywords of a statement, upper case, comments skipped (at most `count` words).
QStringList leadingWords(const QString& text, int count);

}  // namespace tarvo::db::sql
