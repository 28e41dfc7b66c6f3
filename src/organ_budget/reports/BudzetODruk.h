#pragma once
// The organ budget's report driver ("Drukuj" on "Raporty i wydruki") as a plain class: the print
// context, the report datasets and their statements, the plan-before queries, the shared
// fragments and option filters, the executive layout, the common tail, the comparison-year,
// execution and financing-source details, the print dates, the header texts and the working print.
//
// Statements are lists of lines (TSqlLines) because later steps find, replace or drop lines by
// the words they hold; every value the user chose (lists, dates, the budget part, flows) travels
// as a bound parameter, kept beside the statement and bound by SetParamsSQL.
//
// The report kinds plug in by family (IBudzetOKindFamily): a family builds the position dataset
// qryBO and its own detail datasets for its kinds, then the driver runs the common tail. A kind
// without a family prints the linked plans' positions as they stand (BuildBasePositions).

#include "organ_budget/reports/BudzetODrukOptions.h"
#include "organ_budget/SelectionLists.h"
#include "organ_budget/plan/dtmBudzetO.h"

#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"
#include "platform/data/ReadOnlyQuery.h"

#include <QSet>

#include <array>
#include <functional>
#include <map>
#include <memory>

namespace tarvo::report {
class Report;
}

namespace tarvo::organ_budget {

class TBudzetODruk;

// One report statement: the dataset, its lines, its own bound values and its master link.
struct TReportQuery {
    TReportQuery(db::Connection& c, const QString& name) : ds(c) { ds.Name = name; }
    data::ReadOnlyQuery ds;  // read only: the plan-before sums of a county run to millions of rows
    TSqlLines sql;
    QVariantMap params;
    QString masterFields, linkFields;
    data::DataSet* master = nullptr;
    void Reset(const QStringList& lines = {});
};

// What a kind family's body adds to a print.
struct TKindBuild {
    bool ownGrouping = false;  // the family grouped the plan-before statements itself
    bool wantsGrPar = false;   // the paragraph-group dataset (qryBOx) is opened in the tail
};
class IBudzetOKindFamily {
public:
    virtual ~IBudzetOKindFamily() = default;
    virtual bool Handles(int kind) const = 0;
    // Builds qryBO (and the kind's own datasets) for `kind`; fills the execution and comparison
    // lists; may rebind report links.
    virtual TKindBuild Build(TBudzetODruk& d, int kind) = 0;
};
// The families the program offers (the shipped ones first; a kind no family handles prints the
// base body).
std::vector<std::shared_ptr<IBudzetOKindFamily>>& BudzetOKindFamilies();

// What the driver reads of the program and the tab.
struct TBudzetODrukEnv {
    QString frmPath;               // the report folder
    QString typJst;                // "M": a city with county rights
    bool serviceMode = false;
    bool operatorsRight = false;   // the right to administer operators
    QStringList args;              // command-line parameters after the program ("wqd")
};

// The program's side of the environment, installed at start-up; unset, the module's context gives
// the service mode and the main module the kind of local government.
void SetBudzetODrukEnv(std::function<TBudzetODrukEnv()> provider);
TBudzetODrukEnv BudzetODrukEnv(TdtmBudzetO& dm);

// The tab's choices the statements read.
struct TBudzetODrukChoices {
    int kind = 0;
    int level = 1;                  // detail level item
    bool uklWyk = false;            // "układ wykonawczy do uchwały "
    bool ubRok = false;             // "uwzględnij dane z ub.roku"
    bool wgNadrz = false;           // "wg. jednostki nadrzędnej"
    int pokazPozycje = 0;           // 0 "Zmienione", 1 "Wszystkie "
    bool tylkoZeZmianami = false;   // "Jednostki": "Tylko ze zmianmi"
    bool czescGminna = true, czescPowiatowa = true;
    bool unitTypesInPlan = false;   // "Uwzględnij w kwotach planu" beside the unit types
    QDate stanNaDzien, wykNaDzien, pwykNaDzien;  // "Parametry formatki"; null: the zero date
    int fontChange = 0;             // "Zmiana rozmiaru czcionki:  " -6..4
    std::vector<int> parGroups;     // paragraph groups "Wybrane" (empty: all)
    // "Uwzględnij w kwotach planu" beside the task kinds, the task groups and the income
    // paragraph groups.
    bool taskKindsInPlan = false, taskGroupsInPlan = false, parGroupsInPlan = false;
    bool zadaniaWPI = false;        // "uwzględniaj zadania WPI"
    bool zeStanem = false;          // kind 12: "ze stanem środków"
};

// The print context read at the start of every print.
struct TDrukContext {
    TUchwala current;
    QString nrU;
    int idSpraw = 0;
    TUchwala base;                  // the executive layout's base resolution, else the current one
    QString cmpYear;
    QDate cmpDate;
    int cmpId = 0, cmpKolej = 0;
    bool noChapter = false;
    QString partLetter;
    QStringList unitTypes, chapters;
    std::vector<int> parentTasks;
};

// Whether the report of `kind` with the letters `param` lists its positions unit by unit first.
bool ListsUnitsFirst(int kind, const QString& param);

class TBudzetODruk {
public:
    TBudzetODruk(TdtmBudzetO& dm, TBudzetODrukEnv env);
    ~TBudzetODruk();
    TBudzetODruk(const TBudzetODruk&) = delete;
    TBudzetODruk& operator=(const TBudzetODruk&) = delete;

    TdtmBudzetO& Module() const { return dm_; }
    db::Connection& DB() const { return dm_.DB(); }
    const TBudzetODrukEnv& Env() const { return env_; }

    // ---- Tab state ----
    TFrmO FrmO;                      // the template list read at creation
    int ReportKind = 0;
    QString ReportFlows;             // empty until a kind is chosen
    TBudzetODrukChoices Choices;
    TBudzetOPrintControls Controls;  // the report variables' controls
    TSelectionLists* Selections = nullptr;  // the window's mark lists (may be null)
    TGrPLists GrPLists;
    int InvestmentTaskFilter = 0;
    bool NoChapterLevel = false;
    QString PrefixStdB, PrefixStdM;

    // The template rows listed for the kind and the current one (-1 when none).
    std::vector<TFmtRow> Listed;
    int CurrentFmt = -1;
    const TFmtRow* CurrentTemplate() const;
    QString Param() const;
    // Chooses a kind: the flows, the header row and the listed templates.
    void ChooseKind(int kind);
    // Refilters the template list (after the executive layout box changed).
    void RefilterTemplates();
    void ChooseTemplate(int index);

    // ---- Header texts ----
    data::MemTable memNag{QStringLiteral("memNag")};
    // Mode 0: the typed texts saved and the placeholders replaced; mode 1: the typed texts back.
    void ConvertNag(int mode);
    // Whether the operator writes the organ budget: the stored texts and the stored list DrO12d are
    // shared by every operator, written by its writers only (below, no command is offered and
    // nothing is written).
    bool WritesOrganBudget = true;
    // "&Zapisz tekst standardowy" / "&Wczytaj tekst standardowy" of a header field, version 1..3.
    bool WriteStdNag(const QString& field, int version);
    bool ReadStdNag(const QString& field, int version);

    // ---- Stored list DrO12d ----
    // "Zapisz parametr": only with the focus in edGrPD and kind 12, for who writes the organ budget;
    // false when nothing is written.
    bool SaveDrO12d(bool focusInEdGrPD);
    // "Wczytaj parametr": the codes and the ids (parsed into integers) of the stored list; the row
    // is inserted when missing.
    void LoadDrO12d();

    // ---- Print dates ----
    data::MemTable memParDr{QStringLiteral("memParDr")};
    TParDr ParDr;
    void SetmemParDr();
    QStringList PrintDateText() { SetmemParDr(); return PrintDateLines(ParDr); }

    // ---- Datasets ----
    TReportQuery qryBO, qryBOPR, qryBOx, qryBOxU, qryBOxPWyk, qryBOxz, qryBOx1, qryBOZad, qryBOr;
    TReportQuery qryBOPoZ, qryBOPoZP, qryBOPoZR, qryBOPoZD, qryBOPoZJB, qryBOPoZSum, qryBOPoZKodZ, qryBOPoZPJB, qryBOPoZZad;
    TReportQuery qryBOUbR, qryBOUbRJB, qryBOUbRD, qryBOUbRR, qryBOUbRP, qryBOUbRKodZ, qryBOUbRSum;
    TReportQuery qryBOPWyk, qryBOPWykJB, qryBOPWykD, qryBOPWykR, qryBOPWykP, qryBOPWykKodZ, qryBOPWykSum;
    TReportQuery qryBOZrFSum, qryBOPoZZrF;
    TReportQuery qryUchwUW, qryUWdet;
    TReportQuery qryBOxGrP, qryBOxGrP0, qryBOxGrPSum, qryBOxGrPSumU, qryBOxGrPSumPWyk;
    // The totals by flow of the two paragraph-group sums: every position of the flow once (a group
    // nests sub-groups and groups overlap, so the group rows do not add up to the flow).
    TReportQuery qryBOxFlowSum, qryBOxFlowSumU;
    TReportQuery qryBOZrF, qryBOrJB, qryBOrZad;
    // The paragraph-group memberships (PB_GRUPY_PAR valid at the resolution) of the current
    // position's paragraph, for the unit kinds.
    data::MemTable tblGrPar{QStringLiteral("tblGrPar")};
    // The paragraph groups a classification print shows after each chapter (report link
    // frxDsGrupy): qryBOx where the level has "grupa" and the dataset is open, else this empty table.
    data::MemTable tblNoGroups{QStringLiteral("tblNoGroups")};
    // Every report statement, for the service panel and the tests' prepare sweep.
    std::vector<TReportQuery*> AllQueries();
    TReportQuery* FindQuery(const QString& name);

    // ---- Building blocks for the kinds ----
    TDrukContext Ctx;
    QStringList ExecutionList, ComparisonList;  // condition lines for the detail builders
    QVariantMap ListParams;                     // values of the generated list parameters
    QString ChapterColumn() const { return NoChapterLevel ? QString() : QStringLiteral("poz.ROZDZIAL, "); }
    // "wg. jednostki nadrzędnej" where the kind offers it: each unit's positions and plan before
    // stand under its parent unit (jb.ID_PARENT), an option the kind does not offer never applies.
    bool ByParentUnit() const { return Choices.wgNadrz && ParentUnitOffered(ReportKind); }
    // The unit a plan-before sum is grouped by: the unit of the plan, or its parent.
    QString PlanUnitColumn() const { return ByParentUnit() ? QStringLiteral("jb.ID_PARENT") : QStringLiteral("bj.ID_JB"); }
    QString ChapterKey() const { return NoChapterLevel ? QString() : QStringLiteral(";ROZDZIAL"); }
    QStringList TaskJoin() const;
    // The unit plans a print counts, as lists bound on the positions' own IDSPRAW (read once per
    // print): the server then reads the positions of those plans through their index instead of
    // testing every position of the year against a subquery.
    // Those the printed organ version links: "(poz.IDSPRAW IN (...))".
    QString LinkedCondition() const { return linkedCondition_; }
    // The adopted plans of the earlier resolutions of the year; `linkedUnitsOnly` keeps those of
    // the units the printed version links.
    QString EarlierCondition(bool linkedUnitsOnly) const { return linkedUnitsOnly ? earlierLinkedUnitsCondition_ : earlierCondition_; }
    QStringList LinkedPlans() const { return {LinkedCondition()}; }
    QString BeforeCondition(const QString& prefix) const;
    // " OR " and the earlier adopted plans (of the linked units only with "Tylko ze zmianami").
    QStringList EarlierPlans(bool whereOneEqualsOne = false) const;
    // " OR " and the plans of the executive layout: every plan of the base resolution and the
    // adopted plans of the resolutions from the base to the printed one that carry execution
    // (PODTYP from 3), bound as a list like the others.
    QStringList ExecutiveBranch() const;
    QString ExecutiveCondition() const { return executiveCondition_; }
    // The adopted plans of `year` (the last-year comparison), as a list on poz.IDSPRAW; read once
    // per year and print.
    QString LastYearCondition(const QString& year);
    // The amount of a printed position: the year's own, 0 on a row of last year (with
    // "uwzględnij dane z ub.roku").
    static QString YearAmount() { return QStringLiteral("CASE WHEN bj.ROK = :ROK THEN poz.WARTOSC ELSE 0 END"); }
    // Option filter lines (values bound through ListParams).
    QStringList UnitTypeFilter(const QString& lead = QStringLiteral("  AND ")) ;
    QStringList PartFilter();
    QStringList ChapterFilter(const QString& lead = QStringLiteral(" AND "));
    QStringList ParentTaskFilter();
    QStringList ParGroupFilter();
    // The positions of the linked plans (and of the earlier plans with "Wszystkie "), with the
    // option filters, ordered by flow and classification.
    void BuildBasePositions();
    // Binds the standard parameters that the statement holds, and the list values it names.
    void SetParamsSQL(TReportQuery& q);
    void Apply(TReportQuery& q);            // statement text into the dataset, parameters bound
    // The same for a plan-before statement: summed before its tasks are joined where it has that
    // shape (SumsBeforeTaskJoin); its lines stay as built, for the steps that read them.
    void ApplyPlanBefore(TReportQuery& q);

    // The builders of the detail datasets.
    void SetQryBOUbR(int kind, const QStringList& filterLines);
    void SetQryBOPWyk(int kind, const QStringList& filterLines);
    void SetZrFin();

    // ---- The print ----
    // Steps 1 to 15 of "Drukuj": the datasets of the chosen kind and template, built and opened.
    // Throws on database errors (the header texts are restored all the same).
    void BuildDatasets();
    // Is_U_on_list: whether a resolution is among the executive layout's resolutions.
    bool IsUOnList(int idUchwaly);
    // The report variables now.
    QVariantMap Variables() const;
    // The plan before the change summed over the report's flows, or of the one flow `onlyFlow` when it
    // is given (of one unit when `idJb` is not 0), from a plan-before dataset with PRZEPLYW (and
    // ID_JB): the functions PlanPoZ_Sum([flow]) and PlanPoZ_JB(id[, flow]).
    tarvo::Decimal PlanBeforeTotal(const data::DataSet& ds, int idJb, const QString& onlyFlow = QString()) const;
    // The plan before the change of one flow at the level of one plan-before lookup of the positions
    // (PlanD, PlanR, PlanJB, ...) for the current position: its flow's column (PLANPOZ_D, _W, _S)
    // where the lookup's rows hold the flows side by side, else its row of that flow; 0 when the
    // lookup has no such figure. The function PlanPoZ_Przeplyw(lookup, flow).
    tarvo::Decimal PlanBeforeOfFlow(const QString& lookup, const QString& flow);
    // The plan before of the whole of a report that lists unit by unit (PlanPoZ_Sum) counts the
    // units it lists, each flow those that print under it: qryBOPoZSum narrowed to them and
    // reopened once the positions are open. A total counts the lines it stands under, whatever the
    // choices of unit types, units and positions left out.
    void TotalOfListedUnits();
    // The printed lines of a position (flow, classification, task and unit) show its plan before
    // once: `PlanOnce` is `Plan` on the position's first row in the print's order, empty on its
    // other rows (the rows of other resolutions, or rows split apart by the order).
    void MarkFirstRowsOfPositions();

    // ---- Lines and blocks of the prints by classification (kinds 0, 2, 8, 9) ----
    // The line a row of the positions prints on, by the detail level: its task (code and id) with
    // "zadanie", its paragraph and fourth digit with "paragraf", its resolution in the executive
    // layout; empty where the level prints no lines (sections, chapters and groups alone). The
    // positions' calculated field `LineKey`, which the templates group by.
    QString LineKeyOf(const std::function<QVariant(const char*)>& value) const;
    // The block whose paragraph groups a row's chapter (or section, the level without chapters)
    // closes with: the unit (kinds 8, 9), the flow, the section and the chapter. The same text is the
    // paragraph-group rows' `GrKey`; the positions carry it on the block's last row only.
    QString BlockKeyOf(const std::function<QVariant(const char*)>& value, bool unitFirst, bool chapter) const;
    // Whether a row's amount is this print's change: the current resolution's (and in the executive
    // layout its resolutions').
    bool CountsAsChange(int idUchwaly);
    // With "ukryj pozycje zerowe" the lines whose every figure is zero (their rows add up to 0, so
    // do their changes, and none of their positions had a plan before) leave the print: their rows
    // are filtered out of the positions.
    void HideZeroLines();
    // Marks the last row of each block shown, where the paragraph groups of the block print (at a
    // level with "grupa", not in the executive layout).
    void MarkBlockEnds();
    // Binds the report links, variables and functions.
    void Bind(report::Report& r);
    // Report links a kind pointed at its own datasets in this print; bound after the defaults.
    std::map<QString, data::DataSet*> Links;

    // The designer counter of the tab's picture. In service mode with the operators right a
    // double click arms the designer at once and asks the caller to print (true).
    int DesignerCounter = 0;
    bool PictureDoubleClicked();

    // "Drukuj": refused with a message when the kind lists no template; builds the datasets,
    // loads the template (a missing file is named in a warning), applies the font change and the
    // scaling, then calls `show` (preview or designer) and restores the header texts, also when
    // anything failed. False when nothing was shown.
    using ShowReport = std::function<void(report::Report&, bool designer)>;
    bool Print(report::Report& r, const ShowReport& show);
    // "Wydruk roboczy": the paragraph-level plan of the plan page in the template of FRM_O.ini
    // section "Roboczy"; the designer with "wqd" (and the operators right).
    bool WorkingPrint(report::Report& r, const ShowReport& show);

private:
    void buildDetails(const std::array<TReportQuery*, 7>& queries, int kind, const QStringList& tail, const QString& amount,
                      const QVariantMap& params);
    void buildPlanBefore();
    void commonTail(const TKindBuild& b);
    void setPlanLookups();
    void readContext();
    void readPlanLists();
    void closeAll();
    QString uniqueParam(const QString& prefix);
    QStringList boundCondition(const QString& column, const QStringList& keys, const QString& prefix, const QString& lead);
    TdtmBudzetO& dm_;
    TBudzetODrukEnv env_;
    int paramSerial_ = 0;
    QString linkedCondition_ = QStringLiteral("(1=0)"), earlierCondition_ = QStringLiteral("(1=0)"),
            earlierLinkedUnitsCondition_ = QStringLiteral("(1=0)"), executiveCondition_ = QStringLiteral("(1=0)");
    std::map<QString, QString> lastYearConditions_;
    QSet<qint64> firstRows_;  // IDD of the first row of each printed position
    bool firstRowsKnown_ = false;
    QSet<QString> zeroLines_;  // block and line keys of the lines hidden as zero
    QSet<QString> blockEnds_;  // identities of the rows that close a block
    bool classificationPrint() const;
    QString rowIdentity(const std::function<QVariant(const char*)>& value) const;
    std::vector<int> planIds(const QString& sql, const QVariantMap& values);
};

}  // namespace tarvo::organ_budget
