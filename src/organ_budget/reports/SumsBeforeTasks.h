#pragma once
// The plan-before statements of the organ print join every position to its task version only for
// the task's code, kind or part; most positions share a task with many others. The same statement
// can sum the positions by the keys it needs and by the task first and join each task once to those
// sums: the server then looks a task up once per sum instead of once per position.

#include "organ_budget/SqlLines.h"

#include <QString>
#include <QStringList>

namespace tarvo::organ_budget {

// `sql` rewritten so: an inner statement sums PB_BUDZET_J_POZ `poz` over the statement's own joins
// and conditions that do not name the task, by every position column the rest of the statement
// names, the task and (when the unit or its dictionary row is named) bj.ID_JB; the outer statement
// takes those sums as `poz`, joins the unit's dictionary row and the task (`taskJoin`, as the
// statement holds it), keeps the conditions that name the task and groups as before. Rows, column
// names and types are those of `sql`, also where a task has two versions valid at the date (each
// sum is joined to both, as each position was).
//
// Empty when the statement has not that shape (no task join, no GROUP BY, a condition that names
// the task without standing alone after an AND, an aggregate other than SUM, a resolution or plan
// column other than the unit outside the inner part): the caller then runs `sql` as it stands.
QString SumsBeforeTaskJoin(const TSqlLines& sql, const QStringList& taskJoin);

// The paragraph-group statements of the classification print read every position with its plan,
// unit, resolution, paragraph groups and task, and sum per group. The same rows come from summing
// the positions first by the position columns the statement names (and the plan, unit or
// resolution columns it names, and the sign of the amount where it is tested), and joining the
// paragraph groups, the task and the section's name to those sums.
//
// `sql` rewritten so, part by part of a UNION ALL: each part FROM PB_GRUPY_PAR grp, its group
// definitions (sgrp), JOIN PB_BUDZET_J_POZ poz ON grp.PAR=poz.PAR, the plan (bj), unit (jb), its
// parent unit (jbp), resolution (uchw), task (zad) and section (dz) joins, WHERE 1=1 and conditions each led by AND,
// GROUP BY and an ORDER BY. The conditions that choose plans alone (the lists on poz.IDSPRAW,
// the plan's own columns) are tested on the plans, read first, whose positions are then read
// through the plans' index. The sums stand as `poz`, a plan, unit or resolution column named
// outside the sums as the sums' column of its name. Every aggregate outside must be SUM of the
// amount, signed, or of a CASE giving the amount, its negation or zero. Rows, column names and
// types are those of `sql`.
//
// Empty when the statement has not that shape: the caller then runs `sql` as it stands.
QString SumsBeforeGroupJoin(const TSqlLines& sql);

}  // namespace tarvo::organ_budget
