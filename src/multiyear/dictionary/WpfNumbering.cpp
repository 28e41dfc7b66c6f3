/*
 * Works out numbers and places in the item tree from plain lists, without touching the database.
 * WpfLastUsed condenses a tree into the highest number per level and parent, WpfNumberUnder adds a
 * level's step to such a figure, and WpfKolejFitsLevel judges the result separately.
 * WpfInsertionRow follows parent numbers to find where a subtree ends.
 */
#include "multiyear/dictionary/WpfNumbering.h"

#include <QHash>
#include <algorithm>

namespace tarvo::multiyear {

int WpfLevelStep(int poziom)
{
    switch (poziom) {
    case 0: return 1000;
    case 1: return 10;
    case 2: return 1;
    default: return 0;
    }
}

TWpfNumber WpfNumberUnder(int parentKolej, int parentLevel, const std::vector<TWpfLastUsed>& lastUsed)
{
    // The group found gives the level too. With 1119 as the last number under 1110 the result is
    // 1120, which WpfKolejFitsLevel refuses: the range is not checked here.
    for (const TWpfLastUsed& g : lastUsed)
        if (g.parent == parentKolej) return {g.poziom, g.last + WpfLevelStep(g.poziom)};
    if (parentKolej == 0) return {0, 1100};
    const int poziom = parentLevel + 1;
    return {poziom, parentKolej + WpfLevelStep(poziom)};
}

std::vector<TWpfLastUsed> WpfLastUsed(const std::vector<TWpfTreeItem>& items)
{
    std::vector<TWpfLastUsed> groups;
    for (const TWpfTreeItem& i : items) {
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&i](const TWpfLastUsed& g) { return g.poziom == i.poziom && g.parent == i.parent; });
        if (it == groups.end()) groups.push_back({i.poziom, i.parent, i.kolej});
        else it->last = std::max(it->last, i.kolej);
    }
    return groups;
}

bool WpfKolejFitsLevel(int poziom, int kolej, int parent)
{
    switch (poziom) {
    // 1100 and 2100 pass; 1000 and 0 do not.
    case 0: return kolej % 100 == 0 && kolej % 1000 != 0;
    case 1: return kolej >= parent + 10 && kolej <= parent + 890 && kolej % 10 == 0;
    case 2: return kolej >= parent + 1 && kolej <= parent + 9;
    default: return true;
    }
}

int WpfInsertionRow(const std::vector<TWpfTreeItem>& items, int current)
{
    if (current < 0 || current >= int(items.size())) return int(items.size());
    QHash<int, int> parentOf;
    for (const TWpfTreeItem& i : items) parentOf.insert(i.kolej, i.parent);
    const int root = items[size_t(current)].kolej;
    // Whether `kolej` lies below the root: up its parents (a broken chain or a cycle ends the walk).
    const auto below = [&](int kolej) {
        // The step count is bounded by the list's size, so parents that point at each other cannot
        // loop forever. For 1100, 1110, 1111, 2100 with current 0, the row returned is 3.
        for (int step = 0, k = parentOf.value(kolej, 0); k != 0 && step < int(items.size()); ++step, k = parentOf.value(k, 0))
            if (k == root) return true;
        return false;
    };
    int row = current + 1;
    while (row < int(items.size()) && below(items[size_t(row)].kolej)) ++row;
    return row;
}

bool WpfHasChildren(const std::vector<TWpfTreeItem>& items, int kolej)
{
    return kolej != 0 && std::any_of(items.begin(), items.end(), [kolej](const TWpfTreeItem& i) { return i.parent == kolej; });
}

QString WpfKolejRefusedText() { return QStringLiteral("Niewłaściwa wartość pola Kolej dla tego poziomu !"); }

}  // namespace tarvo::multiyear
