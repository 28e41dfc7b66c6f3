#pragma once
// What adoption asks of the schedules of the execution subsystem: how many unit plans linked to
// an organ version lack a schedule or a final schedule, and the window that lists them. The
// execution library installs its own at start-up; until then the defaults below answer.

#include <functional>

namespace tarvo::db {
class Connection;
}

namespace tarvo::organ_budget {

struct THarmStat {
    std::function<int(db::Connection&, int idSpraw)> missingSchedules;
    std::function<int(db::Connection&, int idSpraw)> missingFinal;
    std::function<void(int idSpraw)> show;
};
// Unset members fall back to the defaults.
void SetHarmStat(THarmStat stat);

// Linked unit plans without any schedule version.
int HarmStatMissingSchedules(db::Connection& conn, int idSpraw);
// Linked unit plans without a final (0) schedule version.
int HarmStatMissingFinal(db::Connection& conn, int idSpraw);
// The default says "Funkcja niedostępna w tej wersji programu.".
void ShowHarmStat(int idSpraw);

}  // namespace tarvo::organ_budget
