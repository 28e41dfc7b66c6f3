#pragma once
// The statements of the change history: the FROM clause led by the plan versions it reads (the unit
// plans adopted under the year's earlier resolutions and those linked to the current resolution's
// organ version), the grouped history and its total. Every value is a named parameter; the folded
// resolution's values come from a one-row derived table, since the server refuses one parameter
// standing both in the select list and in GROUP BY.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <array>
#include <optional>

namespace tarvo::analysis {

// The levels in the window's fixed order.
enum THistLevel { hlGrPar, hlParagraf, hlUchwala, hlDzial, hlRozdzial, hlZadanie, hlJB, hlZF, hlCount };
using THistLevels = std::array<bool, hlCount>;
// All ticked but the financing source, as the window opens.
THistLevels DefaultHistLevels();

// The current resolution and its organ version.
struct THistContext {
    QString rokb;
    int idUchwaly = 0;
    QDate dataU;
    QDate dataUod;
    int kolejU = 0;
    int organIdSpraw = 0;  // 0: the resolution has no organ version
};

// The adopted budget resolution the project and its amendments fold into.
struct TBudgetResolution {
    QString nrU;
    QDate dataU;
    int kolejU = 0;
    QString typSpr;
    int podtyp = 0;
};

struct THistOptions {
    THistLevels levels = DefaultHistLevels();
    bool parFirst = true;                          // "Par, Uchw, Dzi, Rozdzi, Zad", else "Dzi, Rozdzi, Par, Zad, Uchw"
    std::optional<TBudgetResolution> folded;       // set: "Uchwała budżetowa"
    QString flow = QStringLiteral("D");
    // The paragraph groups the filter chose (their ids; empty: all): the group level shows a
    // position under one of them.
    QStringList groups;
};

struct THistStatement {
    QString text;
    QVariantMap params;
};

// The FROM clause: the plan versions, their resolutions and units, their positions and (with
// `tasks`) the positions' task versions valid at DATA_UOD, one version of each task (the latest
// where two are valid then), so that a position counts once.
THistStatement BuildHistFrom(const THistContext& ctx, const THistOptions& options, bool tasks = true);
// The key (ID_GRPAR) of a position's (poz) paragraph group, as a subquery: each position under one
// group, never several. Of the groups valid at the date that hold the position's paragraph and
// fourth digit (among `groups` when given) it takes the narrowest: the deepest in its tree
// (LEVEL_GRP), then the first by code. A paragraph belongs to a group and to the groups above it,
// and often to a group made locally beside them: joined to each, a position would be counted once
// per group.
THistStatement OneGroupOf(const QDate& dataU, const QString& flow, const QStringList& groups);
// The history with the filter's conditions appended: the filtered positions summed by the ticked
// levels, in their order. Its rows hold every position of the total below once.
THistStatement BuildHistSelect(const THistContext& ctx, const THistOptions& options, const QString& filter,
                               const QVariantMap& filterParams);
// The history's positions (with the source level, their financing rows) under the same filter,
// narrow: the plan's key (K_PLAN), the paragraph and its fourth digit, the section and chapter,
// the task version's keys (K_ZAD, K_ZHIST; without the source level or a filter naming the tasks
// the position's task alone, K_ZHIST null), the source's key (K_ZF) and the amount (WARTOSC).
// Summed by the ticked levels in code (THistPGrid) they give BuildHistSelect's rows.
THistStatement BuildHistKeySelect(const THistContext& ctx, const THistOptions& options, const QString& filter,
                                  const QVariantMap& filterParams);
// The plans the history reads, each once by its key (IDSPRAW): its resolution's five values as the
// history shows them (folded into the budget resolution where the options say so) and its unit's
// code (KOD_JB).
THistStatement HistPlanNames(const THistContext& ctx, const THistOptions& options);
// The paragraph groups OneGroupOf chooses from, with their fourth-digit rule, code and name
// (PAR, PAR4G, KOD_GRPAR, NAZWA): by paragraph, each paragraph's narrowest first.
THistStatement HistGroupCandidates(const QDate& dataU, const QString& flow, const QStringList& groups);
// The total of the filtered positions (non-zero amounts only) as a statement of its own: the same
// amount as the sum of the history's rows.
THistStatement BuildHistSumSelect(const THistContext& ctx, const THistOptions& options, const QString& filter,
                                  const QVariantMap& filterParams);

// The paragraph-group join (par, parx) at the resolution date under the flow: a position joins
// every group that holds its paragraph (the cross-section shows it under each).
THistStatement ParagraphGroupJoin(const QDate& dataU, const QString& flow);
// The financing rows and sources (zk, zf) of the positions: outer in the grids, inner in the totals.
QString SourceJoin(bool outer);
// The plan versions the history reads, as one SELECT of unit plan ids, each once: the earlier
// adopted plans of the year's resolutions before the current one (an earlier date, or the same
// date and a smaller KOLEJ_U) and those the current resolution's organ version links.
THistStatement HistPlans(const THistContext& ctx);
// The two lists as SELECTs of unit plan ids: the earlier adopted plans, and the plans the current
// resolution's organ version links (ctx.organIdSpraw). Each earlier plan is one row; with
// `distinct` the SELECT says so, which keeps it a set of its own where it stands alone in a
// statement's FROM: the server reads it first instead of folding it into the joins.
THistStatement EarlierPlansSelect(const THistContext& ctx, bool distinct = false);
THistStatement OrganPlansSelect(const THistContext& ctx);

// The level order of the select and grouping items.
std::array<THistLevel, hlCount> HistLevelOrder(bool parFirst);

}  // namespace tarvo::analysis
