/*
 * Prepares a statement in the connection's transaction and frees it at once, handing back the text
 * of a DbError instead of letting it reach the caller.
 */
#include "support/SqlPrepare.h"

#include "platform/db/ConnectionImpl.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlLexer.h"
#include "platform/text/Win1250.h"

namespace tarvo::test {

QString PrepareError(db::Connection& conn, const QString& sql)
{
    // The engine's own syntax has no :NAME parameters, so the text is rewritten before it is
    // prepared.
    const QByteArray text = text::encodeWin1250Lossy(db::sql::parseNamedParameters(sql).sql);
    db::Connection::Impl& c = conn.impl();
    try {
        Firebird::ITransaction* tra = c.requireTransaction();
        Firebird::IStatement* s = c.attachment->prepare(c.st(), tra, static_cast<unsigned>(text.size()), text.constData(), 3, 0);
        c.check();
        s->free(c.st());
        c.check();
        return {};
    } catch (const db::DbError& e) {
        return e.text();
    }
}

}  // namespace tarvo::test
