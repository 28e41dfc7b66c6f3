#pragma once
// The statements of "Prezentacja przekrojowa budżetu": the plan at the current resolution summed
// over up to seven classification levels in the order the user numbers them. Change mode (a
// resolution other than 'PB') gives the plan before, the resolution's change and, from them, the
// plan after; budget mode ('PB') gives the plan of the year beside the plans of the two years
// before and the expected execution and execution of the year before. Every value is a named
// parameter; the filter's conditions come from TFilterPanel.

#include "analysis/history/HistPSql.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <array>

namespace tarvo::analysis {

// The level kinds in their fixed order.
enum TStanDKind { skDzial, skRozdzial, skGrPar, skPar, skZadanie, skJB, skZF, skCount };

// Per kind its position 1..7, 0 for "--".
using TStanDLevels = std::array<int, skCount>;
// Dział 1, Rozdział 2, Paragraf 4, Zadanie 5, Jednostka 6; the group and the source off.
TStanDLevels DefaultStanDLevels();
// The kinds whose positions repeat (each of them), empty when the levels can be filtered.
std::array<bool, skCount> RepeatedLevels(const TStanDLevels& levels);

struct TStanDOptions {
    TStanDLevels levels = DefaultStanDLevels();
    bool parentTasks = false;  // "Pokaż zadania nadrzędne"
    QString flow = QStringLiteral("D");
    // Change mode.
    bool zmienione = false;    // "Pozycje planu:" on "Zmienione"
    bool hideZero = false;     // "Ukryj pozycje zerowe"
    // Budget mode: the columns of "Ustawienia kolumn".
    bool plan1 = false;        // plan of the year before (as proposed)
    bool planPoZ = false;      // plan of the year before at `planPoZDate`
    QDate planPoZDate;
    bool plan2 = false;        // plan of two years before

    // The parent-task print's statement: with parent tasks at the task level also the task's own
    // code KOD_ZZ (grouped and ordered after the parent task) and, in change mode, the plan after
    // as PLANPO.
    bool parentVariant = false;

    bool Level(TStanDKind kind) const { return levels[size_t(kind)] > 0; }
    bool ParentVariant() const { return parentVariant && parentTasks && Level(skZadanie); }
};

using TStanDStatement = THistStatement;

// S and G: the select list of the chosen levels by position followed by the placeholders of the
// others in fixed order, and the grouping list (empty without levels).
struct TStanDLists {
    QString select;
    QString group;
};
TStanDLists StanDLevelLists(const TStanDOptions& options);

// The unit plans a plan statement reads: the year's adopted plans before the current resolution
// (the plan total); in change mode also the unit plans of the resolution's organ version; in budget
// mode also these and the adopted plans of the years before that the chosen columns sum.
enum class TStanDPlans { Earlier, Change, Budget };
// Their ids as one SELECT, a UNION of the lists: read once, a few rows per unit.
TStanDStatement StanDChosenPlans(const THistContext& ctx, const TStanDOptions& options, TStanDPlans plans);
// The plan statements start from those ids (alias wyb) and reach the unit plans (bj), their
// positions (poz) and the resolutions (u) through keys, so that each statement reads only the
// chosen plans' positions, each once (without the keyword FROM).
TStanDStatement StanDPlanSource(const THistContext& ctx, const TStanDOptions& options, TStanDPlans plans);
// The FROM text of the plan statements: the plan source, the tasks valid at DATA_UOD, the units,
// the parent tasks (an inner join) and the paragraph groups at DATA_U.
TStanDStatement StanDFrom(const THistContext& ctx, const TStanDOptions& options, TStanDPlans plans);
// " WHERE " with the conditions, each of which begins with " AND "; empty without conditions.
QString StanDWhere(const QString& conditions);

// Change mode: the grid's statement grouped by the codes and names (the parent-task print reads it)
// and the plan total (the changed rows the increase/decrease totals sum are the grid's).
TStanDStatement BuildKPStatement(const THistContext& ctx, const TStanDOptions& options, const QString& filter,
                                 const QVariantMap& filterParams);
TStanDStatement BuildSumaPlanStatement(const THistContext& ctx, const TStanDOptions& options, const QString& filter,
                                       const QVariantMap& filterParams);
// Budget mode: the grid's statement grouped by the codes and names (the parent-task print reads
// it; its totals, and those of the execution documents, are the data module's sums of the rows of
// BuildStanDKeyStatement).
TStanDStatement BuildPBStatement(const THistContext& ctx, const TStanDOptions& options, const QString& filter,
                                 const QVariantMap& filterParams);

// The grid's positions with narrow keys, which the data module sums by its keys as they arrive,
// names, merges and orders (the engine groups by sorting every position, and sorting rows that
// carry the tasks' and units' names costs seconds on a county). Per chosen level in position order its key columns: K_DZIAL, K_ROZDZIAL; K_GRPAR and
// K_GRPARN (the group's code and name); K_PAR and K_PAR4; K_ZAD (with K_ZHIST the version, when
// the task, or the parent task, is joined); K_JB (the unit's id); K_ZF and K_ZFN (the source's
// code and name, null without a source). Then the amounts: WARTOSC and WPLAN (change), TARVOR, PLANUBR, PLANUBRND, PLANR_2 and, for "Ukryj pozycje
// zerowe", H_ROKB1 (budget), WARTOSC (an execution document); without a chosen level their sums,
// one row. No HAVING: it holds for the rows as named. With a second document `idPwyk2` (not 0) an execution statement reads both documents
// at once, its first column K_PWYK the document's id.
enum class TStanDSums { Change, Budget, Execution };
TStanDStatement BuildStanDKeyStatement(const THistContext& ctx, const TStanDOptions& options, const QString& filter,
                                       const QVariantMap& filterParams, TStanDSums sums, int idPwyk = 0, int idPwyk2 = 0);
// Whether a plan statement joins the tasks valid at DATA_UOD (zad): the filter names them, the
// parent tasks are shown or the source level joins the financing rows through them.
bool StanDJoinsTasks(const TStanDOptions& options, const QString& filter);
// The joins of a position's task (zad, outer) and of its task's parent task (znad, inner) valid at
// DATA_UOD (parameter H_DATAUOD): one version of each task, the latest where two are valid then,
// so that a position counts once.
QString StanDTaskJoin();
QString StanDParentTaskJoin();
// Whether it joins the units (sjb): the filter names them.
bool StanDJoinsUnits(const QString& filter);

// Pieces the print builds its statements from, the same as the grid's: the amount summed, the
// value columns of the mode, the HAVING of the mode (" HAVING ..." or empty) and the execution
// documents' FROM text without the keyword (with the parent tasks when they are shown).
QString StanDAmount(const TStanDOptions& options);
// In change mode the row's change also split as the window's totals count it: ZWIEKSZENIE the
// change when it is positive, ZMNIEJSZENIE its absolute value when it is negative (0 otherwise).
TStanDStatement StanDValueColumns(const THistContext& ctx, const TStanDOptions& options, bool budget);
// The value columns of a group, summed over the rows it holds (alias r): the group's figures are
// those of its rows, as the window's totals are those of the grid's; a column shown is 0 for a
// group without an amount, one not shown stays empty.
QString StanDGroupSums(bool budget, const TStanDOptions& options);
TStanDStatement StanDHaving(const THistContext& ctx, const TStanDOptions& options, bool budget);
TStanDStatement StanDExecutionFrom(const THistContext& ctx, const TStanDOptions& options);
// Budget mode's plan statements with each chosen plan marked once for the columns it counts in
// (alias wyb; the same rows as StanDPlanSource with the value columns and HAVING above, which tell
// the columns apart per position): the source without the keyword FROM, the resolutions joined to
// the positions (u) only for a filter naming them; the value columns and the HAVING over the marks.
TStanDStatement StanDMarkedBudgetSource(const THistContext& ctx, const TStanDOptions& options, const QString& filter);
TStanDStatement StanDMarkedBudgetColumns(const THistContext& ctx, const TStanDOptions& options);
TStanDStatement StanDMarkedBudgetHaving(const THistContext& ctx, const TStanDOptions& options);

// The grid's layout: per position 1..7 (index 0..6) the kind shown there. Free positions take the
// unchosen kinds in fixed order.
std::array<TStanDKind, skCount> StanDLayout(const TStanDLevels& levels);

// The grid columns of a kind (the paragraph has two: PAR and PAR4).
struct TStanDKindInfo {
    const char* field;        // the first data column
    const char* caption;      // the label over the column ("\n" between lines)
    const char* budgetCaption;
    int labelWidth, stripWidth, dataWidth, dataWidth2;              // change grid
    int pbLabelWidth, pbStripWidth, pbDataWidth, pbDataWidth2;      // budget grid
};
const TStanDKindInfo& StanDKindInfo(TStanDKind kind);

// One data column of the laid-out grid.
struct TStanDDataColumn {
    QString field;
    TStanDKind kind;
    int width;
};
// The eight data columns in order for the layout of `levels` in change or budget grid.
std::array<TStanDDataColumn, 8> StanDDataColumns(const TStanDLevels& levels, bool budget);

}  // namespace tarvo::analysis
