/*
 * Keeps marks, choices and cursor key sources in maps by kind and reduces them to the keys a
 * selection is restricted to.
 */
#include "organ_budget/SelectionLists.h"

namespace tarvo::organ_budget {

void TMarkList::Toggle(const QString& key)
{
    const QString k = key.trimmed();
    if (k.isEmpty()) return;
    // A key is held once at most, and marking again moves it to the end: A, B, then A twice gives
    // B, A.
    if (!keys_.removeOne(k)) keys_.append(k);
}

const TMarkList* TSelectionLists::Find(int kind) const
{
    const auto it = lists_.find(kind);
    return it == lists_.end() ? nullptr : &it->second;
}

bool TSelectionLists::Chosen(int kind) const
{
    const auto it = chosen_.find(kind);
    return it != chosen_.end() && it->second;
}

void TSelectionLists::SetCurrentKeySource(int kind, std::function<QString()> source)
{
    // An empty function is never stored, so GetSelectionList can call what it finds.
    if (source) current_[kind] = std::move(source);
    else current_.erase(kind);
}

QStringList TSelectionLists::GetSelectionList(int kind, const QString& currentKey) const
{
    if (!Chosen(kind)) return {};
    QStringList keys;
    if (kind != skRodzZ)
        if (const TMarkList* list = Find(kind)) keys = list->Keys();
    // Marks win over the cursor: with A and B marked and the cursor on C, the result is A, B.
    if (!keys.isEmpty()) return keys;
    QString key = currentKey.trimmed();
    if (key.isEmpty())
        if (const auto it = current_.find(kind); it != current_.end()) key = it->second().trimmed();
    if (!key.isEmpty()) keys.append(key);
    return keys;
}

void TSelectionLists::ClearAll()
{
    // Choices and key sources stay.
    for (auto& [kind, list] : lists_) list.Clear();
}

}  // namespace tarvo::organ_budget
