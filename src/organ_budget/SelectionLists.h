#pragma once
// The mark lists of the organ budget window's selection grids: the keys the user marked by double
// click, in the order of marking, and the choice each grid's governing control makes between
// "all" and "chosen". The lists give keys, never SQL text: the statements bind them.

#include <QString>
#include <QStringList>
#include <functional>
#include <map>

namespace tarvo::organ_budget {

// The grids that mark rows, by the number the print and the plan filter ask them by.
enum TSelectionKind {
    skTypyJ = 1,       // unit types (TYP_JB), print
    skGrZW = 2,        // task groups (ID_GRZ), expenditure
    skGrParSel = 3,    // paragraph groups (ID_GRPAR), expenditure
    skGrZ = 4,         // task groups, tasks
    skGrP0 = 5,        // paragraph groups, income sums
    skGrP = 6,         // paragraph groups, expenditure sums
    skGrParDSel = 7,   // paragraph groups, income
    skTypyJf = 11,     // unit types, plan filter
    skRozdzSel = 12,   // chapters (ROZDZIAL)
    skZadNSel = 13,    // parent tasks (ZAD_PARENT)
    skRodzZ = 14,      // task kinds: no marks, the row under the cursor
    skGrZD = 15,       // task groups, income ("Wybrane grupy zadań"); its grid marks nothing
    skRodzZD = 16,     // task kinds (ID_GRZ), income ("Wybrany rodzaj")
    skRodzZW = 17,     // task kinds, expenditure
};

class TMarkList {
public:
    // Marks a key, or unmarks it when marked.
    void Toggle(const QString& key);
    bool Marked(const QString& key) const { return keys_.contains(key.trimmed()); }
    void Clear() { keys_.clear(); }
    const QStringList& Keys() const { return keys_; }

private:
    QStringList keys_;
};

class TSelectionLists {
public:
    TMarkList& List(int kind) { return lists_[kind]; }
    const TMarkList* Find(int kind) const;
    // Whether the grid's governing control says "chosen" (all of them start at "all").
    void SetChosen(int kind, bool chosen) { chosen_[kind] = chosen; }
    bool Chosen(int kind) const;
    // Where the key of the row under a grid's cursor is read (the grid registers itself; null
    // when it goes).
    void SetCurrentKeySource(int kind, std::function<QString()> source);
    // The keys the option restricts to: empty for "all"; the marked keys in marking order; the key
    // of the row under the cursor when nothing is marked (always for the task kinds of "Wybór"):
    // `currentKey`, or when that is empty the grid's.
    QStringList GetSelectionList(int kind, const QString& currentKey = QString()) const;
    void ClearAll();

private:
    std::map<int, TMarkList> lists_;
    std::map<int, bool> chosen_;
    std::map<int, std::function<QString()>> current_;
};

}  // namespace tarvo::organ_budget
