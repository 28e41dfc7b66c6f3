#pragma once
// The demo commune "Gmina Zielona Łąka" on a database brought to the program's schema: the
// dictionaries and classification of demo.sql, then the budget story of two years written here
// (last year adopted with a later change, its schedules, demands, transfers and expected
// execution; this year's project with its unit plan versions and a request). Everything goes
// into the connection's open transaction; the caller commits it or rolls it back. A failed
// statement throws db::DbError.

#include <QString>

namespace tarvo::db {
class Connection;
}

namespace tarvo::demo {

// The years of the story: the previous (adopted) and the current (project) budget year.
inline const QString kLastYear = QStringLiteral("2026");
inline const QString kThisYear = QStringLiteral("2027");

// `script` is the text of demo.sql; `grPar2010` the text of the data file of the standard
// paragraph groups of 2010 (GrPar2010.dat).
void BuildDemoCommune(db::Connection& conn, const QString& script, const QString& grPar2010);

}  // namespace tarvo::demo
