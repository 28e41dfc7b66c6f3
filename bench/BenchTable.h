#pragma once
// The generated table the database-layer benchmarks read and edit: BENCH (ID, NAME, AMOUNT, DT,
// RATE) with `rows` rows, in a database of its own in a temporary folder (in /dev/shm when asked,
// so that commits' disk writes do not hide the layer being measured).

#include "platform/db/Connection.h"

#include <QDir>
#include <QTemporaryDir>

namespace tarvo::bench {

struct BenchTable {
    QTemporaryDir dir;
    db::Connection conn;

    explicit BenchTable(int rows, bool inMemory = false)
        : dir(inMemory && QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/tarvo-bench-XXXXXX")
                                                                    : QDir::tempPath() + QStringLiteral("/tarvo-bench-XXXXXX"))
    {
        db::ConnectParams p;
        p.path = dir.filePath(QStringLiteral("bench.fdb"));
        conn.createDatabase(p);
        db::Statement(conn, "CREATE TABLE BENCH (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40),"
                            " AMOUNT NUMERIC(18,4), DT DATE, RATE DOUBLE PRECISION)",
                      db::Statement::ParamMode::None)
            .execute();
        conn.commit();
        db::Statement fill(conn,
                           "EXECUTE BLOCK (N INTEGER = :N) AS DECLARE I INTEGER = 0; BEGIN\n"
                           "  WHILE (I < N) DO BEGIN\n"
                           "    INSERT INTO BENCH VALUES (:I, 'Pozycja planu nr ' || :I, :I * 1.2345,\n"
                           "      DATEADD(MOD(:I, 3650) DAY TO DATE '2010-01-01'), :I / 7.0);\n"
                           "    I = I + 1;\n"
                           "  END\n"
                           "END");
        fill.bind("N", rows);
        fill.execute();
        conn.commit();
    }
};

}  // namespace tarvo::bench
