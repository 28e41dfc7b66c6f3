#pragma once
// The statements of the unit budget print, built from one set of print options. Every builder is a
// plain function of the options: it gives the text and the values it binds beyond the common print
// parameters (SetPrintParams of the print data module), so that each text can be checked on its own
// and prepared against the database without a window.
//
// Nothing chosen or typed by a user is pasted into the text: dates, ids and codes travel as
// parameters; only the program's fixed letters and typed integers (group ids) become text. The
// tasks proposed as new enter the task join as the subquery that finds them, so their number is
// not limited by the server's limit on IN lists.

#include "dictionaries/tasks/ZadaniaRules.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace tarvo::unit_budget {

// A statement and the values of its own parameters.
using TSqlText = dictionaries::TSqlText;

// The report dates of a print (memParDr): the dates of the comparison columns and the execution
// documents. A zero date (1899-12-30) stands for a resolution not found.
struct TReportDates {
    QDate dataStan, dataUchwB, dataProj;
    QDate dataWykUbR, dataWykNaDz, dataPWyk;
    int idWykUbR = 0, idWykNaDz = 0, idPWyk = 0;
};
QDate ZeroDate();

// Detail levels of "Poziom klasyfikacji" (items 0 to 9).
const QStringList& PoziomyKlasyfikacji();

enum class TTypPG { None, Gminna, Powiatowa };

struct TJdrukOptions {
    int kind = 0;           // "Wydruk:" item, 0..7
    int level = 1;          // detail level item, 0..9
    QString param;          // template parameter letters, tested case-sensitively
    bool wszystkie = false; // "Pokaż pozycje planu" at "Wszystkie "
    bool ubRoku = false;    // "uwzględnij dane z ub.roku"
    bool zeStanemSrodkow = false;
    bool wpi = false;       // "uwzględniaj zadania WPI"
    bool biezace = false;   // the hidden boxes of the group "Zadania" with their defaults
    bool majatkowe = true;
    std::vector<int> parGroups;     // "Wybrane grupy paragrafów": the groups printed; empty: all
    std::optional<int> taskGroup;   // "Wybrany rodzaj": ID_GRZ of the chosen statutory group
    TTypPG typPG = TTypPG::None;    // the budget part (TypPGFilter)
    QString typSpr = QStringLiteral("PB");  // of the print resolution
    bool organVersion = false;      // the current resolution's PODTYP is 0

    // Values bound by the builders.
    int organVersionId = 0;  // OrganVersionId
    int currentUnit = 0;     // the dictionaries module's current unit
    TReportDates dates;

    bool Has(QChar letter) const { return param.contains(letter); }
    bool IsProject() const { return typSpr.trimmed() == QLatin1String("PB"); }
    bool LevelBandShown() const { return kind == 0 || kind == 1 || kind == 3 || kind == 7; }
    // The chapter drops out of sums, keys and order: a level without "rozdział" while the band shows.
    bool NoChapter() const;
    bool UsesTaskCodes() const { return Has(QLatin1Char('Z')) || level == 8 || level == 9; }
    QString LevelText() const;
    // The level columns of the financing sources.
    bool LevelHasChapter() const { return LevelText().contains(QStringLiteral("rozdział")); }
    bool LevelHasParagraph() const { return LevelText().contains(QStringLiteral("paragraf")); }
    bool LevelHasTask() const { return LevelText().contains(QStringLiteral("zadanie")); }
};

// The flow letters of a kind (TfrmBudzetJdruk.Przeplyw).
QString KindFlows(int kind);

// ---- Shared pieces ----
// Flow letters as an SQL list ("DWS" gives 'D','W','S'); only flow letters pass; `fallback` when empty.
QString FlowList(const QString& flows, const QString& fallback);
// The approved task version valid on :DATAH, or a row of a task proposed as new.
QString TaskJoin(const QString& join = QStringLiteral("LEFT OUTER JOIN"));
// The tasks of the current unit proposed as new and never approved (NewTaskIds as a query).
QString NewTaskIdsQuery();
// " IN ( SELECT ID_BUD_J FROM PB_BUDZET_O_J ...) ": the unit's versions in the organ version.
QString OrganVersionSubselect();
QString TaskGroupRestriction(const TJdrukOptions& o);
QString ParGroupCondition(const std::vector<int>& groups);
QString ParGroupRestriction(const TJdrukOptions& o);
QString BudgetPartRestriction(const TJdrukOptions& o);
QString ChainBefore(const QString& prefix = QStringLiteral("AND "));
QVariantMap CommonValues(const TJdrukOptions& o);

// ---- Positions, plan before, financing sources ----
QStringList PositionsLines(const TJdrukOptions& o, const QString& flows);
TSqlText PositionsQuery(const TJdrukOptions& o, const QString& flows);
enum class TPriorLevel { Poz, P, R, D, KodZ, JB };
TSqlText PriorPlanQuery(const TJdrukOptions& o, TPriorLevel level);
// The same select list and grouping with another task join and other lines between WHERE and GROUP BY.
TSqlText PriorPlanQueryWith(const TJdrukOptions& o, TPriorLevel level, const QString& taskJoin, const QString& conditions);
// Lookup key columns of qryBO per plan-before level.
QString PriorPlanKeys(const TJdrukOptions& o, TPriorLevel level);
TSqlText SourcesQuery(const TJdrukOptions& o, const QString& flows);
TSqlText PriorSourcesQuery(const TJdrukOptions& o);
QString SourcesLinkFields(const TJdrukOptions& o);

// ---- Group sums and comparisons ----
TSqlText GroupSumsQuery(const TJdrukOptions& o, const QString& flows);        // qryBOx
TSqlText GroupListQuery(const TJdrukOptions& o, const QString& flows);        // qryBOx1
TSqlText GroupPrevYearQuery(const TJdrukOptions& o, const QString& flows);    // qryBOxU (project only)
TSqlText TaskGroupSumsQuery(const TJdrukOptions& o, const QString& flows);    // qryBOxz
TSqlText TaskGroupListQuery(const TJdrukOptions& o, const QString& flows);    // qryBOxz1
enum class TCompareLevel { Poz, D, R, P, KodZ, Sum };
TSqlText PrevYearQuery(const TJdrukOptions& o, TCompareLevel level);          // qryBOUbR*
TSqlText ExecutionQuery(const TJdrukOptions& o, TCompareLevel level);         // qryBOPWyk*
QString CompareKeys(const TJdrukOptions& o, TCompareLevel level);
TSqlText GroupExecutionQuery(const TJdrukOptions& o, const QString& flows);   // qryBOxPWyk
QString ExecutionListSql();                                                   // qryPWykMain

// ---- Report dates ----
// Latest resolution of a kind of the year before (dataUchwB: PODTYP 0, dataProj: 8).
TSqlText LastYearResolutionDateQuery(const QString& rokb, int podtyp);
// Latest execution document of the unit dated on or before :DataU.
TSqlText ExecutionDocumentQuery(int idJb, const QDate& dataU, bool onlyAdopted);

// ---- Task reports ----
TSqlText TaskListQuery(const TJdrukOptions& o);          // qryBOZad, kind 4
TSqlText PriorTaskPlanQuery(const TJdrukOptions& o);     // qryBOPoZZad
TSqlText InvestmentTasksQuery(const TJdrukOptions& o);   // qryBOr, kinds 5 and 6
TSqlText TaskCostsQuery(const TJdrukOptions& o);         // qryBOx, kinds 5 and 6
TSqlText PositionCostsQuery(const TJdrukOptions& o);     // qryBOx1, kinds 5 and 6

// Every statement one print of the options builds, by dataset name (for checks and the service panel).
std::vector<std::pair<QString, TSqlText>> PrintStatements(const TJdrukOptions& o);

}  // namespace tarvo::unit_budget
