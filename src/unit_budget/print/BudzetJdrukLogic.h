#pragma once
// The logic of the unit budget print window "Wydruki", without widgets: the opening steps, the
// report list, the header rows, the choice of a kind and the print into a report. The window
// copies its controls into `controls`/`sql` and calls these routines; tests drive them directly.

#include "unit_budget/print/PrintOptions.h"
#include "unit_budget/print/dtmBudzetJdruk.h"

#include "platform/data/MemTable.h"

#include <QString>
#include <memory>

namespace tarvo::core {
class TRights;
}
namespace tarvo::report {
class Report;
}

namespace tarvo::unit_budget {

// What the window reads of the program.
struct TBudzetJdrukEnv {
    db::Connection* db = nullptr;
    TUchwalaInfo current;          // the current resolution
    int currentUnit = 0;           // the dictionaries module's current unit
    QString typJst;
    QString frmPath;               // report folder
    QString programIni;            // the program INI (section Druk)
    bool serviceMode = false;
    bool operatorsRight = false;   // the right to administer operators
    // The request print's standard header texts are shared by every operator: written only by who
    // writes the requests ("Wnioski" at read and write).
    bool writesRequests = true;
};

// Whether the signed-in operator writes the requests ("Wnioski" at read and write); with no rights
// read (nobody signed in to a test's window) every right counts as granted.
bool RequestsWritable(core::TRights* rights);

// The version printed when the opener gives none: the unit's adopted version of the latest date
// before the current resolution, the highest KOLEJ_U of that date; 0 when there is none.
int FindAdoptedVersion(db::Connection& db, const TUchwalaInfo& current, int idJb);

// Report functions shared by the print windows: A_DateToStr and GetImNaz.
void AddPrintFunctions(report::Report& r, db::Connection& db);
// CONF.PARSTR of a code (bound).
QString ConfParStr(db::Connection& db, const QString& code);
// The template file of a report-list row found in the folder; empty when the row names none, and
// empty after an error naming the file when it is missing.
QString FindTemplateOrWarn(const QString& folder, const TReportListRow* row);

class TBudzetJdrukLogic {
public:
    TBudzetJdrukLogic(const TBudzetJdrukEnv& env, int idSpraw, int idJb);
    ~TBudzetJdrukLogic();  // the dictionaries' paragraph groups no longer follow the print's flows

    // The opening steps; false when there is nothing to print (the warning was shown).
    bool Open();

    int IdSpraw = 0, IdJb = 0;
    int ReportKind = 0;
    QString Przeplyw = QStringLiteral("D");
    int OrganVersionId() const;

    TdtmBudzetJdruk& Module() { return *module_; }
    const TBudzetJdrukEnv& Env() const { return env_; }
    TUchwalaInfo PrintUchwala() const { return module_->PrintUchwala(); }

    // The report list and the rows of the chosen kind.
    TReportList ReportList;
    std::vector<TReportListRow> KindRows;
    int CurrentRow = 0;
    const TReportListRow* CurrentListRow() const;
    QStringList LevelItems() const;   // "Poziom klasyfikacji" (item 9 in service mode only)

    data::MemTable memNag{QStringLiteral("memNag")};

    // The controls: report variables and the options of the statements.
    TPrintOptions controls;
    TJdrukOptions sql;
    TKindView view;

    // Tab "Paragrafy": the paragraph groups of the kind's flows (the print module's list, which
    // follows `Przeplyw`), " id, " items of the marked ones, and "Pokaż: " at "Wybrane grupy
    // paragrafów" (`selectedParGroups`; the grid is enabled only then).
    data::DataSet& ParGroups() { return module_->tblS_GrupyP; }
    QString parGroupSelection;
    bool selectedParGroups = false;
    // A double-click on the grid: marks or unmarks the group under the cursor; with all groups
    // shown the double-click is cancelled (false).
    bool ToggleCurrentParGroup();
    bool ParGroupMarkedAt(int row) const;
    void ClearParGroups();  // "Usuń zaznaczenie"
    // The groups the print is restricted to (GetListParam): empty for all groups.
    QString ParGroupList();
    // Tab "Zadania": the statutory task groups by code; with "Pokaż: " at "Wybrany rodzaj"
    // (controls.isGrupaZ 1) every print query keeps to the group under the cursor.
    data::DataSet& TaskGroups() { return module_->tblS_GrupyZ; }
    std::optional<int> ChosenTaskGroup();

    void ChooseKind(int kind);
    void ChooseRow(int row);
    void SetFootVer(int index);   // stored in Druk/FootVerBJ

    // Designer counter of the picture; only service mode with the operators right counts.
    void PictureDoubleClicked();
    int DesignerCounter() const { return designerCounter_; }

    // The print: options to the module, datasets bound to the report, template loaded. False
    // when nothing is to be printed (empty Fmt) or the template is missing (error naming it).
    // `openDesigner` tells the caller to open the designer instead of the preview.
    bool Print(report::Report& r, bool* openDesigner = nullptr);
    // The band "Parametry formatki": the report dates chosen, and the note behind "?" (six lines).
    TReportDateChoice dateChoice;
    QStringList DatesNote();
    // The band "SQL": the names it lists, and the text shown for a dataset of the module (`active`:
    // whether it is open; "dtmMain.qryRob" and unknown names give nothing).
    static QStringList SqlBandNames();
    QString SqlBandText(const QString& name, bool* active = nullptr) const;
    QVariantMap Variables() const { return PrintVariables(controls); }

private:
    void fillHeader();
    void followFlows();
    void prepareSql();
    void bind(report::Report& r);

    TBudzetJdrukEnv env_;
    std::unique_ptr<TdtmBudzetJdruk> module_;
    data::MemTable empty_{QStringLiteral("empty")};
    // No paragraph groups, for a kind by classification that prints none (revenue and outgoings):
    // the fields the template's groups meet the positions by.
    data::MemTable noGroups_{QStringLiteral("noGroups")};
    int designerCounter_ = 0;
};

}  // namespace tarvo::unit_budget
