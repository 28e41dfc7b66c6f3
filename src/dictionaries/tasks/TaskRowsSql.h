#pragma once
// The one rule of the statements over PB_ZADANIA_K. The table holds a task's own multi-year rows
// (IDD 0: limits, their changes, costs incurred) beside the financing rows of plan positions (IDD
// the position's key), which are most of it. Its index (IDD, ID_ZADANIA) finds one task's own rows,
// or one position's rows, at once. The server, though, judges "IDD = 0" by the index's average of
// one row a value, while every task's own rows share that value: a statement that joins the tasks
// to their rows without naming a task would lead with "IDD = 0", read every multi-year row of the
// table and look each one's task up. Such a statement compares IDD as an expression, so that the
// server starts from the tasks and reads each task's rows by its key. A statement of one task, or of
// the rows alone without the tasks, keeps "IDD = 0" and its index.

#include <QString>

namespace tarvo::dictionaries {

// "<alias>.IDD+0 = 0": the task's own rows in a statement that joins every task to its rows.
inline QString EveryTasksOwnRows(const QString& alias) { return alias + QStringLiteral(".IDD+0 = 0"); }

}  // namespace tarvo::dictionaries
