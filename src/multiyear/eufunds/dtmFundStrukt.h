#pragma once
// The structural-funds classification module: the tree of items in index order, its levels, the
// categories of intervention and the voivodeships of the budget year. A plain object its creator
// owns and frees (the dictionary window, the EU projects window). Writes follow the dictionaries'
// edit protocol: each post and each delete commits its own work; a delete is one guarded
// statement that refuses when a child, an EU project or an item naming the level exists, also one
// made meanwhile on another workstation.
//
// The index is built once at creation and then kept: a written item and its whole subtree get
// their entries again, so that descendants stay under a renamed item.

#include "core/ErrorLog.h"
#include "execution/LoadedTable.h"
#include "multiyear/eufunds/FundStruktRules.h"
#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"

#include <QHash>
#include <functional>

namespace tarvo::core {
class TdtmMain;
}

namespace tarvo::multiyear {

class TdtmFundStrukt {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmFundStrukt")};
public:
    // Builds the index and opens every dataset for the current budget year. Throws when the
    // database refuses.
    explicit TdtmFundStrukt(core::TdtmMain& main);
    ~TdtmFundStrukt();
    TdtmFundStrukt(const TdtmFundStrukt&) = delete;
    TdtmFundStrukt& operator=(const TdtmFundStrukt&) = delete;

    core::TdtmMain& Main() const { return main_; }

    data::QueryDataSet qryKlasUE;
    data::QueryDataSet qryKlasUEParents;  // C_KOD_NAZWA: the code and the name, as the lookups show a position;
                                          // C_NALEZY_DO and C_KOD_NAZWA_GDZIE: where it stands, apart and with them
    data::QueryDataSet qryPoziomy;
    data::QueryDataSet qryKategorieUE;  // C_KOD_NAZWA as for the positions
    data::QueryDataSet qryWojewodztwa;
    data::QueryDataSet qryWojewodztwo;
    data::QueryDataSet qryUsers;
    execution::TLoadedTable memIndex{false};  // loaded in one go, then edited entry by entry
    data::MemTable memKlasUEWoj{QStringLiteral("memKlasUEWoj")};

    // Rebuilds memIndex from the table, depth by depth.
    void BuildTreeIndex();
    // Gives the item its entry from its parent's, as stored now, and its descendants theirs
    // under it.
    void ReindexSubtree(int id);
    // The index entry of an item (empty when it has none).
    QString IndexOf(int id) const { return index_.value(id).index; }

    int Year() const { return year_; }
    QString OwnWk() const { return ownWk_; }

    // What the window shows for the current item, read when the tree moves.
    struct TItemState {
        bool root = false;
        bool hasChildren = false;
        bool usedInEu = false;
    };
    const TItemState& ItemState() const { return itemState_; }
    bool PoziomUsed();     // the current level names an item
    bool KategoriaUsed();  // the current category names an EU project

    // A click in the check-box column of the voivodeship list (row 0-based). The item is put into
    // edit with the new list; none ticked warns and leaves it as it was.
    enum class TWojClick { ReadOnly, Warned, Changed };
    TWojClick ClickWojewodztwo(int row);
    // "Jak wyżej": the parent's voivodeships copied into the item and posted; false when refused
    // or no parent is found (its information shown).
    bool ApplyParentWojewodztwa();
    // "Ostatnia modyfikacja: <login> w dniu <date>" of the current item.
    QString LastModified();
    // The style of row `row` of the tree or of the categories (poziom 0).
    TKlasUERowStyle TreeRowStyle(int row, bool highlighted) const;
    TKlasUERowStyle KategoriaRowStyle(int row, bool highlighted) const;

    // Set by the window. Without one, moving in the tree only fills the voivodeships.
    std::function<bool()> TreeTabShown;
    std::function<bool()> TreeWritable;  // the user may write the tree (S_UE 5)
    std::function<void()> ItemStateChanged;

private:
    // An item's entry with its place in index order (its memIndex.POS; the tree and the parents
    // list read theirs from here) and its row in memIndex.
    struct TEntry {
        int parent = 0;
        QString index;
        int place = 0;
        int row = -1;
    };

    void setupDataSets();
    void treeScrolled();
    void fillWojewodztwa();
    void putEntry(int id, int parent, const QString& index);
    // The places (memIndex.POS) again after the entries of `changed` got new texts (or were
    // added): those are sorted and set into the others' order, which their texts keep.
    void placeEntries(const std::vector<int>& changed);
    void refreshTree(int id);
    void knowChildren();  // children_ from the entries, where not known yet
    void tableEntries();   // byId_ from the entries as they stand
    const TEntry* entryOf(int id) const;

    core::TdtmMain& main_;
    int year_ = 0;
    // A post was refused for a parent another desk deleted: the tree is read again once the edit
    // ends (its pending row cannot go through a re-read).
    bool treeStale_ = false;
    QString ownWk_;
    QHash<int, TEntry> index_;
    // The same entries by id - byIdFrom_ where the ids lie close together (as the key generator
    // gives them): the tree's rows read theirs in the order they come, without a hash each; empty
    // while entries are added.
    std::vector<const TEntry*> byId_;
    int byIdFrom_ = 0;
    QMultiHash<int, int> children_;  // parent -> items, as indexed; made when a subtree is first re-indexed
    bool childrenKnown_ = false;
    // The entries' ids in index order; made from their places when a subtree is first re-indexed,
    // then kept.
    std::vector<int> order_;
    bool orderKnown_ = false;
    TItemState itemState_;
};

}  // namespace tarvo::multiyear
