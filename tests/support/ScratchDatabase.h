#pragma once
// An empty database of its own in a temporary folder, for tests of the database layer that
// must not depend on the template database. Attach further connections with params().

#include "platform/db/Connection.h"

#include <QTemporaryDir>

namespace tarvo::test {

class ScratchDatabase {
public:
    ScratchDatabase()
    {
        params_.path = dir_.filePath(QStringLiteral("scratch.fdb"));
        conn_.createDatabase(params_);
    }
    db::Connection& conn() { return conn_; }
    const db::ConnectParams& params() const { return params_; }
    // Runs DDL and commits it, so that later statements see the objects.
    void ddl(const QString& sql)
    {
        db::Statement s(conn_, sql, db::Statement::ParamMode::None);
        s.execute();
        conn_.commit();
    }

private:
    QTemporaryDir dir_;
    db::ConnectParams params_;
    db::Connection conn_;
};

}  // namespace tarvo::test
