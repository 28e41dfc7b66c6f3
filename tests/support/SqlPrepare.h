#pragma once
// Whether a statement the program builds is accepted by the engine, without running it: the text
// (with :NAME parameters) is prepared on the attachment and freed again.

#include <QString>

namespace tarvo::db {
class Connection;
}

namespace tarvo::test {

// Empty when the statement prepares; else the engine's text.
QString PrepareError(db::Connection& conn, const QString& sql);

}  // namespace tarvo::test
