#pragma once
// The filter panel of the analysis windows without its widgets: the flow, the lists of chosen
// codes (each flow keeps its own), the five "Wszystkie"/"Wybrane" check lists, the budget part and
// the task parameters. It turns the choices into condition text over the host statement's aliases
// (poz, zad, sjb and, while the financing-source level is on, zf), every value a named parameter.

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <array>
#include <vector>

namespace tarvo::analysis {

// The lists of chosen codes, in the order their conditions are written.
enum TCodeList { clDzial, clRozdzial, clPar, clPar4, clZadanie, clJB, clZF, clCount };

// The five check lists of "Dodatkowe filtry", in the order of their tabs.
enum TCheckList { ckZadNad, ckTypJB, ckGrPar, ckGrZad, ckRodzZad, ckCount };

enum class TBudgetPart { Razem, Gmina, Powiat };

struct TChosenCode {
    QString code;
    QString nazwa;
    QString przeplyw;  // the flow under which it was chosen
};

// One row of a check list's dictionary; a paragraph group also carries its member paragraphs
// valid at the resolution date and its fourth-digit set.
struct TCheckItem {
    QString id;
    QString nazwa;
    QStringList pars;
    QString par4Set;
};

struct TCheckPair {
    std::vector<TCheckItem> dictionary;  // in the dictionary's order
    std::vector<bool> checked;           // per dictionary row
    bool wybrane = false;                // "Wybrane" selected, else "Wszystkie"
    // Both radio buttons are enabled while the dictionary has rows.
    bool Enabled() const { return !dictionary.empty(); }
    // The list itself is enabled with rows and "Wybrane".
    bool ListEnabled() const { return Enabled() && wybrane; }
};

// The condition text with the values it binds.
struct TFilterConditions {
    QString text;         // each condition begins with " AND "
    QVariantMap params;
    bool usesSource = false;  // the text names zf (the host must join PB_S_ZRFIN as zf)
    // With the host's paragraph-group join: the chosen groups' condition on that join as it stands
    // in `text`, and the same choice over the positions' paragraphs for a statement without the
    // join (its values in `groupSubqueryParams`). Empty without chosen groups or without the join.
    QString groupDirect, groupSubquery;
    QVariantMap groupSubqueryParams;
};

class TFilterPanel {
public:
    TFilterPanel();

    // ---- flow ----
    const QString& Flow() const { return flow_; }
    // The flow of the financing-source dictionary: "Z" for expenditure, else the flow.
    QString SourceFlow() const { return SourceFlowOf(flow_); }
    static QString SourceFlowOf(const QString& flow);
    // A new flow: false (nothing changes) when it is the current one; otherwise every pair but the
    // unit types goes back to "Wszystkie" (their dictionaries are reloaded by the host).
    bool SetFlow(const QString& flow);

    // ---- lists of chosen codes ----
    // Adds the code under the current flow; false when it is there already. Lists stay sorted by code.
    bool Add(TCodeList list, const QString& code, const QString& nazwa);
    // Removes the entry of that code (and name, unless it is null) under the current flow.
    void Remove(TCodeList list, const QString& code, const QString& nazwa = QString());
    // The entries of the current flow, sorted by code.
    std::vector<TChosenCode> Shown(TCodeList list) const;
    const std::vector<TChosenCode>& All(TCodeList list) const { return lists_[list]; }

    // ---- check lists ----
    // A dictionary (re)read: every item ticked, as the list is filled.
    void SetDictionary(TCheckList list, std::vector<TCheckItem> rows);
    const TCheckPair& Pair(TCheckList list) const { return pairs_[list]; }
    // "Wszystkie" ticks every item, "Wybrane" unticks every item.
    void SetWybrane(TCheckList list, bool wybrane);
    void SetChecked(TCheckList list, int row, bool on);
    // The ids of the ticked items in the list's (sorted by name) order, each looked up by name in
    // the dictionary (the first row of that name). Empty when nothing is ticked.
    QStringList CheckedIdList(TCheckList list) const;
    // The ids a pair on "Wybrane" chose (CheckedIdList); empty on "Wszystkie".
    QStringList ChosenIds(TCheckList list) const;
    // The names of the list in its sorted order (as the check list box shows them).
    std::vector<int> SortedRows(TCheckList list) const;

    // ---- further choices ----
    TBudgetPart BudgetPart = TBudgetPart::Razem;
    bool Biezace = true;
    bool Majatkowe = true;
    bool Wpi = false;
    bool Ue = false;
    // The host's financing-source level: while it is off, the source list adds no condition.
    bool SourceLevel = false;
    // The host joins the parent tasks (znad): the chosen parent tasks are matched on it.
    bool ParentTaskJoin = false;
    // The host joins the paragraph groups (par, parx): the chosen groups are matched on that join.
    bool GroupJoin = false;

    // Whether a task of the given TYP_PG passes the budget part (rows of the task choosers).
    bool TaskPasses(const QString& typPg) const;

    // The conditions, in the panel's order. A pair left on "Wybrane" with nothing ticked goes back
    // to "Wszystkie" and adds nothing.
    TFilterConditions BuildFilterConditions();

private:
    QString flow_ = QStringLiteral("D");
    std::array<std::vector<TChosenCode>, clCount> lists_;
    std::array<TCheckPair, ckCount> pairs_;
};

// The flow letters of the five flow buttons in their order, and their captions.
const QStringList& FlowLetters();
const QStringList& FlowCaptions();

}  // namespace tarvo::analysis
