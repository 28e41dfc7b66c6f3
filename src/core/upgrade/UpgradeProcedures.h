#pragma once
// The views and selectable procedures of the schema, as texts for the upgrade steps, and the
// forecast item seeds of the later steps.

#include "core/upgrade/SchemaUpgrade.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tarvo::core {

// Plan procedures: before a resolution, up to it, or as of a date; by financing source or not.
enum class PlanScope { PrzedU, DoU, NaDzien };

QString ProcUchwaly(PlanScope scope);       // GET_UCHWALY_PRZED_U / _DO_U / _NA_DZIEN
QString ProcPlan(PlanScope scope, bool zf); // GET_PLAN_[ZF_]PRZED_U / DO_U / NA_DZIEN
QString ProcPlanName(PlanScope scope, bool zf);
QString ProcUchwalyName(PlanScope scope);
QString ProcZadanieAndParent();
QString ProcPlanNaDzienDrp();
// An empty body under the procedure's real header: it drops the procedure's dependencies while
// keeping the procedure itself.
QString ProcStub(const QString& createText);

QString ViewGrupyPar();  // PB_S_GRUPY_PAR over PB_S_GRUPY_PAR_X
QString ViewUchwaly();   // PB_UCHWALY over PB_UCHWALY_N

// The nine plan procedures in the order they are created (each one's callees before it).
QStringList PlanProcedureNames();
QString PlanProcedureText(const QString& name);
// Runs a procedure text as a tolerant script; true when it was created.
bool CreateProcedure(UpgradeContext& c, const QString& text);

// ---------- forecast items ----------

struct WpfItemSeed {
    const char* id;
    int kolej;
    const char* kod;
    int poziom;
    int parent;
    int suma;
    int edycja;
    const char* nazwa;
};
// The 38 items of the dictionary's creation, and the six of the debt's financing.
const std::vector<WpfItemSeed>& WpfFirstItems();
const std::vector<WpfItemSeed>& WpfDebtItems();
void InsertWpfItems(UpgradeContext& c, const std::vector<WpfItemSeed>& items);

struct WpfFormula {
    const char* id;
    const char* column;  // SQL, SQLTARVO or SQLJST
    QString text;
};
// Formulas stored when the items take the 2011 layout, and the ones replaced later.
std::vector<WpfFormula> WpfFormulas2011();
std::vector<WpfFormula> WpfFormulasLater();
void StoreWpfFormulas(UpgradeContext& c, const std::vector<WpfFormula>& formulas);

// The plan formulas as first seeded and in the form that picks the plan versions before reading
// their positions (the same sums); the rewrite replaces only formulas still stored as seeded.
struct WpfFormulaRewrite {
    const char* id;
    const char* column;
    QString was;
    QString now;
};
std::vector<WpfFormulaRewrite> WpfPlanFormulaRewrites();
void RewriteWpfPlanFormulas(UpgradeContext& c);
// The same formulas without the join of the task valid at the resolution date, which no condition
// but the first one of B120 reads and which counted a position twice where two versions of its task
// were valid then; again only formulas still stored as the rewrite above left them.
std::vector<WpfFormulaRewrite> WpfPlanFormulaTaskJoinRewrites();
void DropTaskJoinFromWpfPlanFormulas(UpgradeContext& c);

// A seeded plan formula as stored today, and the condition on the positions it sums (alias poz;
// their columns PRZEPLYW, PAR, PAR4 and ROZDZIAL, and the placeholders): the forecast answers the
// seeded formulas of a year together from one read of the plan versions they sum (WpfPlanVersions,
// a select of IDSPRAW and ID_UCHWALY with the placeholders).
struct WpfPlanSum {
    QString text;
    QString condition;
};
std::vector<WpfPlanSum> WpfSeededPlanSums();
QString WpfPlanVersions();
// The seeded formulas of the items kept from the multi-year tasks' limits split into paragraph
// groups (B150, J110) as stored today; `condition` holds the group's code (KOD_GRPAR).
std::vector<WpfPlanSum> WpfSeededLimitSums();

}  // namespace tarvo::core
