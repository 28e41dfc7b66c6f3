#pragma once
// A dataset over a SELECT on the one connection: opening fetches every row into memory.
// Changes go back through given statements (":FIELD" the new value, ":OLD_FIELD" the value
// before the edit, any other name a parameter of the query) or through statements generated
// from a table and its key fields. Nothing is committed here; the caller commits.

#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"

#include <QVariantMap>

namespace tarvo::data {

class QueryDataSet : public DataSet {
public:
    explicit QueryDataSet(tarvo::db::Connection& conn, QString sql = {});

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
    // Generates the three statements at open from the fields that come from `table`.
    void SetUpdateTable(const QString& table, const QString& keyFields);

    void SetReadOnly(bool on) { readOnly_ = on; }

protected:
    void doOpen() override;
    void writeRow(Row& row, bool inserting, const std::vector<QVariant>& oldValues) override;
    void removeRow(Row& row) override;
    bool canModify() const override;
    void masterChanged() override;
    bool rangeByFields() const override { return false; }

private:
    void buildFields(const std::vector<tarvo::db::ColumnInfo>& cols);
    void generateStatements();
    void run(const QString& sql, Row& row, const std::vector<QVariant>* oldValues);

    tarvo::db::Connection* conn_;
    QString sql_;
    QVariantMap params_;
    QString insertSql_, modifySql_, deleteSql_;
    QString updateTable_, updateKeys_;
    bool readOnly_ = false;
    bool autoFields_ = false;
};

}  // namespace tarvo::data
