#pragma once
// A dataset over a SELECT on the one connection: opening fetches every row into memory.
// Changes go back through given statements (":FIELD" the new value, ":OLD_FIELD" the value
// before the edit, any other name a parameter of the query) or through statements generated
// from a table and its key fields.
//
// A dataset with an update table is shared with other workstations, so its edits follow one
// protocol: an edit starts by locking the row by its key and re-reading it in the same
// transaction (a lock conflict refuses the edit with the shared message and leaves the row as it
// was; a row deleted meanwhile leaves the list), and a post writes only the columns that changed,
// with their values as read in the WHERE, so that a change committed elsewhere since the read is
// never overwritten. Who owns the transaction is the dataset's EditLocking.

#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"

#include <QVariantMap>
#include <map>
#include <memory>

namespace tarvo::data {

class ChangedRowWriter;

// Who owns the transaction around the edits of a dataset with an update table.
enum class EditLocking {
    // Each edit is a transaction of its own: the connection commits before the edit starts and
    // after a post or delete; a cancelled edit rolls back, which lets the row go.
    PerEdit,
    // The data module owns the transaction (committed when it closes, savepoints per operation):
    // nothing here commits or rolls back, and a row stays locked from its edit until then.
    Owner,
};

class QueryDataSet : public DataSet {
public:
    explicit QueryDataSet(tarvo::db::Connection& conn, QString sql = {});
    ~QueryDataSet() override;

    tarvo::db::Connection& Connection() const { return *conn_; }
    void SetSql(const QString& sql);  // closes the dataset
    const QString& Sql() const { return sql_; }

    void SetParam(const QString& name, const QVariant& value) { params_.insert(name.toUpper(), value); }
    QVariant Param(const QString& name) const { return params_.value(name.toUpper()); }
    const QVariantMap& Params() const { return params_; }

    // Statements that write the changes. An INSERT ... RETURNING copies the returned columns
    // into the row (keys drawn by the database).
    void SetInsertSql(const QString& sql) { insertSql_ = sql; }
    void SetModifySql(const QString& sql) { modifySql_ = sql; }
    void SetDeleteSql(const QString& sql) { deleteSql_ = sql; }
    const QString& InsertSql() const { return insertSql_; }
    const QString& ModifySql() const { return modifySql_; }
    const QString& DeleteSql() const { return deleteSql_; }
    // The table the fields that come from it are written to, by its key fields (";"-separated):
    // inserts and deletes through statements generated at open (unless given), edits through
    // the protocol above.
    void SetUpdateTable(const QString& table, const QString& keyFields);
    void SetEditLocking(EditLocking mode) { locking_ = mode; }
    EditLocking Locking() const { return locking_; }

    // Rows fetched as the dataset is walked forward instead of all at open, for a long read-only
    // answer read once in order (a print's master): the statement stays open while the dataset
    // is, and only the current row and the one before it are held. RecordCount() counts the rows
    // fetched so far; First() once the walk let rows go, a read of such a row, editing, sorting,
    // filters and indexes are errors. Closes the dataset.
    void SetFetchAsWalked(bool on)
    {
        Close();
        setFetchesAsWalked(on);
    }
    // SQL composed from outside the program: opened only as one SELECT, in a read-only
    // transaction of its own (Statement::executeReadOnlySelect); the dataset becomes read-only.
    void SetOutsideSql(bool on)
    {
        outsideSql_ = on;
        if (on) SetReadOnly(true);
    }

protected:
    void doOpen() override;
    void doClose() override;
    bool fetchRow() override;
    void writeRow(Row& row, bool inserting, const std::vector<QVariant>& oldValues) override;
    void removeRow(Row& row) override;
    bool canModify() const override;
    void masterChanged() override;
    bool rangeByFields() const override { return false; }
    EditStart startEdit(const Row& row, std::vector<QVariant>& fresh) override;
    void editCancelled() override;

private:

    void buildFields(const std::vector<tarvo::db::ColumnInfo>& cols);
    void readRows(tarvo::db::Statement& st);  // doOpen's reading through its statement
    void generateStatements();
    void run(const QString& sql, Row& row, const std::vector<QVariant>* oldValues);
    void writeChanged(const Row& row, const std::vector<QVariant>& oldValues);
    QString columnOf(int field) const;
    bool shared() const { return !updateTable_.isEmpty(); }
    void commitEdit();
    void rollbackEdit();

    // The open statement of a dataset that fetches as it is walked, and how its columns fill a row.
    struct Walk;
    std::unique_ptr<Walk> walk_;
    // The statement that read the rows, kept prepared for the next open of the same text (a
    // detail read again on every move of its master prepares it once).
    std::unique_ptr<tarvo::db::Statement> reader_;

    tarvo::db::Connection* conn_;
    QString sql_;
    QVariantMap params_;
    QString insertSql_, modifySql_, deleteSql_;
    QString updateTable_, updateKeys_;
    bool outsideSql_ = false;
    bool autoFields_ = false;
    EditLocking locking_ = EditLocking::PerEdit;

    // The update table's fields and key fields (indexes), the lock-and-re-read statement and the
    // updates of each set of changed fields (the writer rows edited in memory save through too),
    // prepared once.
    std::vector<int> ownFields_, keyFields_;
    QString lockSql_;
    std::unique_ptr<tarvo::db::Statement> lockStatement_;
    std::unique_ptr<ChangedRowWriter> writer_;
    quint64 editTransaction_ = 0;  // the transaction of its own the current edit locked its row in
};

}  // namespace tarvo::data
