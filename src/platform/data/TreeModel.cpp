/*
 * Builds a tree of items from a flat dataset by joining each row's parent key to the item holding
 * that key. Dataset notifications lead to a full rebuild, which discards the old items, so indexes
 * and item pointers taken earlier must not be kept across one; indexOfKey finds the row again by
 * its key.
 */
#include "platform/data/TreeModel.h"

namespace tarvo::data {

ParentTreeModel::ParentTreeModel(DataSet* dataSet, QString keyField, QString parentField, QString textField, QObject* parent)
    : QStandardItemModel(parent), ds_(dataSet), key_(std::move(keyField)), parent_(std::move(parentField)), text_(std::move(textField))
{
    if (ds_) ds_->AddLink(this);
    rebuild();
}

ParentTreeModel::~ParentTreeModel()
{
    if (ds_) ds_->RemoveLink(this);
}

void ParentTreeModel::recordChanged(int)
{
    // Only stored rows make the tree: an edit in progress shows after its post.
    if (ds_ && !ds_->IsEditing()) rebuild();
}

void ParentTreeModel::rebuild()
{
    clear();
    items_.clear();
    if (!ds_ || !ds_->Active()) return;
    const int keyF = ds_->FieldByName(key_).Index();
    const int parentF = ds_->FieldByName(parent_).Index();
    const int textF = ds_->FieldByName(text_).Index();
    // Items are all created before any is attached, because a parent may come after its child in
    // the dataset.
    std::vector<std::pair<QVariant, QStandardItem*>> rows;
    for (int row = 0; row < ds_->RecordCount(); ++row) {
        auto* item = new QStandardItem(ds_->ValueAt(row, textF).toString());
        item->setEditable(false);
        const QVariant key = ds_->ValueAt(row, keyF);
        item->setData(key, Qt::UserRole);
        items_.insert(key.toString(), item);
        rows.emplace_back(ds_->ValueAt(row, parentF), item);
    }
    for (auto& [parentKey, item] : rows) {
        // No match gives null and the row becomes a root. If rows 1 and 2 name each other, 1 goes
        // under 2 first; then 2 meets itself above 1 and becomes the root.
        QStandardItem* up = items_.value(parentKey.toString());
        // A row under its own subtree would vanish from the tree; it shows as a root instead.
        for (QStandardItem* a = up; a; a = a->parent())
            if (a == item) up = nullptr;
        if (up)
            up->appendRow(item);
        else
            appendRow(item);
    }
}

QModelIndex ParentTreeModel::indexOfKey(const QVariant& key) const
{
    QStandardItem* item = items_.value(key.toString());
    return item ? item->index() : QModelIndex();
}

}  // namespace tarvo::data
