#pragma once
// The logic of the recalculation dialog without its widgets: what "Przelicz dla" offers for a flow
// kind, the lists of paragraphs and tasks built from the ticked groups or from the task kind, and
// the recalculation itself (the plan merged first when the expected-execution module has a unit
// document open, then the coefficient applied to the target table).

#include "platform/data/DataSet.h"
#include "platform/data/MemTable.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tarvo::db {
class Connection;
}

namespace tarvo::execution {

class TdtmPrzewidWykon;

enum TSzacowanieScope : int { ssWholePlan = 0, ssTaskGroups = 1, ssParagraphGroups = 2 };

// What the recalculation page shows and allows for the choices made so far.
struct TSzacowanieControls {
    QStringList scopeItems;        // "Przelicz dla"
    bool scopeVisible = true;      // "Przelicz dla" and the coefficient
    bool pagesVisible = false;     // the group pages
    bool parPageVisible = true;    // "Grupy paragrafów"
    bool kindChoiceVisible = false;  // "Rzeczowe"/"Finansowe"
    QStringList taskFlows;         // "Przepływ " of "Grupy zadań"
    bool typVisible = false, typEnabled = true;
    bool wpiVisible = false, wpiEnabled = true;
    bool taskGroupsBoxEnabled = true;   // "Grupy zadań"
    bool taskGroupListVisible = false;  // the task groups and "Grupy wlasne"/"Grupy na podst. Ustawy o f.p."
};

class TSzacowanieLogic {
public:
    // `flowKind` " " both kinds, "R" income and expenditure, "F" revenue and outgoings.
    TSzacowanieLogic(db::Connection& conn, QString flowKind, data::DataSet& target);

    QStringList ScopeItems() const;
    bool ParagraphGroupsOffered() const { return flowKind_ != QStringLiteral("F"); }
    bool KindChoiceVisible() const { return flowKind_ == QStringLiteral(" "); }
    // Flows of the task page: "Dochody", "Wydatki" or "Przychody", "Rozchody".
    QStringList TaskFlows() const;

    // The dialog's choices.
    int scope = ssWholePlan;
    int coefficient = 100;
    bool refreshOnly = false;
    QString parFlow = QStringLiteral("D");
    bool financial = false;   // "Finansowe"
    int taskFlow = 0;         // 0 the first flow, 1 the second
    bool investment = true;   // "M - majątkowe", else "B - bieżące"
    bool wpi = false;         // "WPI" ticked (and visible)
    bool byTaskGroups = false;
    QList<int> tickedParGroups, tickedTaskGroups;

    bool statutoryGroups = false;  // "Grupy na podst. Ustawy o f.p."

    bool WpiVisible() const { return !financial && taskFlow == 1 && investment && !byTaskGroups; }
    TSzacowanieControls Controls() const;

    // "Rzeczowe"/"Finansowe": the flows change, the first is chosen and "Grupy zadań" is unticked
    // for the financial ones.
    void SetFinancial(bool on);

    // The pick lists (`wybrane`, the group's id, code, name and flow text), every row ticked when
    // filled: paragraph groups of `parFlow`, task groups own or statutory.
    data::MemTable parGroups, taskGroups;
    void FillParGroups();
    void FillTaskGroups();
    // The ticked rows of the pick lists into tickedParGroups/tickedTaskGroups.
    void CollectTicked();

    QString BuildParList() const;
    QString BuildTaskListByGroups() const;
    QString BuildTaskListByKind(bool withWpi) const;

    // Runs the recalculation; `module` is the open expected-execution module or null.
    void Recalculate(TdtmPrzewidWykon* module);

private:
    QString listOf(const QString& sql, const QVariantMap& params, bool integers) const;
    QString flowLetter() const;

    db::Connection& conn_;
    QString flowKind_;
    data::DataSet& target_;
};

}  // namespace tarvo::execution
