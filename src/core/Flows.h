#pragma once
// The budget flows as users read them: a position, a paragraph or a source is of one flow, stored
// as one letter and shown and printed by its name.

#include <QHash>
#include <QString>

namespace tarvo::report {
class Report;
}

namespace tarvo::core {

// "Dochody" for "D", "Wydatki" for "W", "Stan środków" for "S", "Przychody" for "P", "Rozchody" for
// "R"; any other letter as it is.
QString FlowName(const QString& letter);
// The same as a code table for a grid column of flow letters.
QHash<QString, QString> FlowNames();
// Makes NazwaPrzeplywu(letter) known to a report's expressions.
void AddFlowNameFunction(report::Report& r);

}  // namespace tarvo::core
