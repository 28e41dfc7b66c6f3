#pragma once
// A read-only tree over a dataset whose rows name their parent row by key: roots are the rows
// whose parent is 0, missing, or the row itself. Rebuilt whenever the dataset's rows change.

#include "platform/data/DataSet.h"

#include <QStandardItemModel>

namespace tarvo::data {

class ParentTreeModel : public QStandardItemModel, private DataLink {
public:
    // Items show `textField`; each keeps its row's key in Qt::UserRole.
    ParentTreeModel(DataSet* dataSet, QString keyField, QString parentField, QString textField, QObject* parent = nullptr);
    ~ParentTreeModel() override;

    // The item of the row with the key; invalid when there is none.
    QModelIndex indexOfKey(const QVariant& key) const;
    void rebuild();

private:
    void dataSetChanged() override { rebuild(); }
    void recordChanged(int) override;
    void dataSetDestroyed() override { ds_ = nullptr; }

    DataSet* ds_;
    QString key_, parent_, text_;
    QHash<QString, QStandardItem*> items_;  // by the key's text
};

}  // namespace tarvo::data
