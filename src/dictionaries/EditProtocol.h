#pragma once
// The one edit protocol of the dictionaries: each dataset is bound once with its row of the
// protocol table. The platform's protocol does the row work (an edit locks its row and re-reads
// it in a transaction of its own, so a second workstation is refused at once with the shared
// message and stays in browse; a post writes the changed columns and commits; a cancelled edit
// lets the lock go); this binder adds what the dictionaries ask beyond it: rows locked together
// with the edited one, a delete in a transaction of its own with the rows that go with it, the
// refreshes after a change, the dataset's own checks and defaults, and the mapping of a duplicate
// key or lock conflict on a write to its shared message, shown once, with the row left in edit or
// insert for the user to correct or cancel. The unit and contractor types and the financing-source
// types keep their changes pending until the connection's next commit.

#include "platform/data/QueryDataSet.h"

#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace tarvo::dictionaries {

struct TEditRow {
    QString table;           // the table written; empty: nothing is written through the dataset
    QString keyFields;       // ";"-separated key fields of the table
    QString returningKey;    // key drawn by the insert trigger, read back with RETURNING
    // False for the type datasets: no commit of their own, their changes wait for the
    // connection's next commit.
    bool commits = true;
    // A lock over more rows than the key's (a task's memberships): a statement whose :NAME
    // parameters are fields of the current row.
    QString lockSql;
    bool refreshAfterPost = false;   // RefreshDataSet by the key after the commit
    bool refreshAfterDelete = true;
};

// What a dataset's own rules add to the protocol. Each may refuse with data::Abort after its
// message.
struct TEditHooks {
    std::function<void(data::DataSet&)> beforeEdit;   // warnings before an edit starts
    std::function<void(data::DataSet&)> afterInsert;  // defaults of a new row
    std::function<void(data::DataSet&)> beforePost;   // checks
    std::function<void(data::DataSet&)> afterCommit;  // follow-up once a post is committed
    std::function<void(data::DataSet&)> beforeDelete; // checks, and rows that go with the row
};

// A row valid from DATA_OD to DATA_DO (or any pair named) whose end comes before its beginning is
// valid on no day: the message is shown and the post abandoned. An empty date is an open end.
inline const QString kVersionDatesReversed =
    QStringLiteral("Data obowiązywania wpisu \"do\" nie może być wcześniejsza niż data obowiązywania \"od\"!");
void RefuseReversedPeriod(data::DataSet& d, const QString& message = kVersionDatesReversed, const char* from = "DATA_OD",
                          const char* to = "DATA_DO", bool warning = false);

// Installs the protocol's handlers on `ds` (its edit, post, cancel, delete and error events).
void BindEditProtocol(data::QueryDataSet& ds, const TEditRow& row, TEditHooks hooks = {});

// The mapping of a failed write: the two conflicts show their shared message (once) and the
// operation is abandoned silently; anything else is passed on.
data::ErrorAction MapWriteError(data::DataSet& ds, const data::DataError& e);

// The row a post depends on (a parent, a group it joins) locked and read again in the post's own
// transaction (data::LockRowState): its `columns`, or nothing when another workstation deleted it
// since the list was read. While the post holds it, the row's delete cannot pass on another
// workstation. A lock conflict shows the shared message and abandons the post (data::Abort).
std::optional<QVariantMap> LockReferencedRow(db::Connection& conn, const QString& table, const QString& key, const QVariant& id,
                                             const QStringList& columns);

}  // namespace tarvo::dictionaries
