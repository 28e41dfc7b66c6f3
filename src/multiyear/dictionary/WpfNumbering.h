#pragma once
// The order numbers (KOLEJ) of the forecast item dictionary: an item's number is also its place in
// the tree. A top-level item has a multiple of 100 that is not one of 1000 and parent 0; a level-1
// item its parent's number plus 10 to 890 in tens; a level-2 item its parent's number plus 1 to 9.
// Only numbers that are multiples of 10 take children.

#include <QString>
#include <vector>

namespace tarvo::multiyear {

// One item as the numbering sees it.
struct TWpfTreeItem {
    int kolej = 0;
    int poziom = 0;
    int parent = 0;
};

// The last number used under a parent at a level (the dictionary's "last number" query).
struct TWpfLastUsed {
    int poziom = 0;
    int parent = 0;
    int last = 0;
};

struct TWpfNumber {
    int poziom = 0;
    int kolej = 0;
};

// The distance between neighbours of a level: 1000, 10, 1; 0 for any other level.
int WpfLevelStep(int poziom);

// The level and number of a new item under the parent numbered `parentKolej` (0: the top), whose
// level is `parentLevel`: after the last one used under that parent, or the parent's first child.
// The top's first item is 1100, the first number a top-level item may carry.
TWpfNumber WpfNumberUnder(int parentKolej, int parentLevel, const std::vector<TWpfLastUsed>& lastUsed);

// The last numbers used under each parent, as the query groups them.
std::vector<TWpfLastUsed> WpfLastUsed(const std::vector<TWpfTreeItem>& items);

// Whether the number fits the level under the parent; levels beyond 2 have no rule.
bool WpfKolejFitsLevel(int poziom, int kolej, int parent);
inline bool WpfCanHaveChildren(int kolej) { return kolej % 10 == 0; }

// Where a new child of items[current] goes in `items` (ordered by number): the row after its last
// descendant, or items.size() for the end.
int WpfInsertionRow(const std::vector<TWpfTreeItem>& items, int current);

// Whether an item numbered `kolej` has children among `items`.
bool WpfHasChildren(const std::vector<TWpfTreeItem>& items, int kolej);

QString WpfKolejRefusedText();  // "Niewłaściwa wartość pola Kolej dla tego poziomu !"

}  // namespace tarvo::multiyear
