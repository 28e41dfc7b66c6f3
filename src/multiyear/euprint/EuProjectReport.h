#pragma once
// The project report of the EU project print ("Projety ue"): the tasks of the EU projects with the
// classification path of their project, the kinds of levels met below the level "Program" (with
// the mean depth at which each kind stands), the legend of the positions met and each task's codes
// per level; and the statements of the task list and of the amounts by type of financing source.
// The path work runs on plain rows so that every rule can be tried without a database.

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tarvo::multiyear {

// The level code that starts the part of a path the report shows.
QString EuProgramLevel();

// A classification position with its depth and level kind.
struct TEuPathItem {
    int id = 0;
    int parent = 0;
    int poziom = 0;     // depth (POZIOM)
    int idPoziom = 0;   // level kind
    QString kod;
    QString nazwa;
};
using TEuPathLookup = std::function<std::optional<TEuPathItem>(int id)>;

// A row of the task list.
struct TEuTaskRow {
    QString kodZ;
    QString nazwa;
    QString rodzaj;  // B current, M capital
    int idKlasUE = 0;
    int idKat = 0;
    QString rozdzial;
    QString typJb;
    int idZadania = 0;  // the task: its amounts meet it by id, two tasks may share a code
};

struct TEuProgramRow {
    int idKlasUE = 0;
    QString kod, nazwa;
};
struct TEuKlasRow {
    int idPoziom = 0;
    double poziom = 0;  // the mean depth below "Program" of the positions of this kind
    int ilosc = 0;
    QString kod, nazwa;       // of the first position met of this kind
    QString kodPoziom;        // the level's code
};
struct TEuLegendRow {
    int idKlasUE = 0;
    int idPoziom = 0;
    int idParent = 0;
    QString kod, nazwa;
};
struct TEuTaskPrintRow {
    TEuTaskRow task;
    int programUE = 0;   // the path's position of the level "Program" (0: none)
    QString klasUE;      // per level kind of the report: the path's code or "-", each followed by a line break (CR LF)
    QString kodKat;      // the category's code or "-"
    QString nazwaKat;
};
struct TEuProjectReportData {
    std::vector<TEuProgramRow> programy;
    std::vector<TEuKlasRow> klas;       // by mean depth
    std::vector<TEuLegendRow> legenda;  // by parent, code
    std::vector<TEuTaskPrintRow> zadania;
    QString infoKlasUE;                 // the level codes by mean depth, each followed by a line break (CR LF)
};

struct TEuCategory {
    QString kod, nazwa;
};

// Walks every task's path from the root down: positions above the first of the level "Program"
// are skipped; that one is a programme and a legend entry; each deeper position adds its kind
// (running mean of its depth below the programme) and a legend entry. `levelCode` gives a kind's
// code as stored (compared trimmed); `category` a category by id.
TEuProjectReportData BuildEuProjectReport(const std::vector<TEuTaskRow>& tasks, const TEuPathLookup& klas,
                                          const std::function<QString(int idPoziom)>& levelCode,
                                          const std::function<std::optional<TEuCategory>(int idKat)>& category);

// The path of a position from the root down; the walk up stops at a position not found, at
// parent 0 or at a position met twice.
std::vector<TEuPathItem> EuPath(int id, const TEuPathLookup& klas);

// The unit-type condition of the two statements: empty for every type, otherwise
// "j.TYP_JB IN (:TYP0, ...)" over the ticked types, one parameter each; none ticked binds one
// empty type, which no unit has. `params` receives the values.
QString EuUnitTypeCondition(bool all, const QStringList& ticked, QHash<QString, QString>& params);

// The task list (KOD_Z, NAZWA, RODZAJ, ID_KLAS_UE, ID_KAT, ROZDZIAL, TYP_JB, ID_ZADANIA): each task's
// current version in a project, once for each chapter of the plan positions that hold the task.
QString EuTaskListSql(const QString& unitCondition);
// One line per task, its chapters in order, each once, joined by ", ": a task's amounts stand
// under it once, as the totals count them.
std::vector<TEuTaskRow> EuTasksOnce(const std::vector<TEuTaskRow>& rows);
// The amounts of a task by type of source (RODZAJ, KOD_Z, KWAL, KOD, KWOTA, KWOTAP, KWOTAN1,
// KWOTAN2) and the totals (BM, KWAL, KOD and the same sums): parameters ROK, ROKN1, ROKN2 and the
// resolution the limits are counted as at (ID_UCHWALY, DATAROZP).
QString EuTaskAmountsSql();
QString EuTotalsSql(const QString& unitCondition);

}  // namespace tarvo::multiyear
