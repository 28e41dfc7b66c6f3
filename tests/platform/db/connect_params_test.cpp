// The database string Firebird is given: the file alone for the embedded engine, host[/port]:path
// for a server.
#include "platform/db/Connection.h"

#include <gtest/gtest.h>

using namespace tarvo::db;

TEST(ConnectParams, DatabaseString)
{
    struct Case {
        const char* host;
        int port;
        const char* path;
        const char* expected;
    } cases[] = {
        {"", 0, "/var/lib/tarvo/PB.FDB", "/var/lib/tarvo/PB.FDB"},
        {"", 3051, "/tmp/a.fdb", "/tmp/a.fdb"},  // no port without a host
        {"serwer", 0, "/bazy/PB.FDB", "serwer:/bazy/PB.FDB"},
        {"10.0.0.5", 3051, "C:\\Bazy\\PB.FDB", "10.0.0.5/3051:C:\\Bazy\\PB.FDB"},
    };
    for (const Case& c : cases) {
        ConnectParams p;
        p.host = c.host;
        p.port = c.port;
        p.path = c.path;
        EXPECT_EQ(p.databaseString().toStdString(), c.expected);
    }
}
