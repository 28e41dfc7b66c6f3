// Connection, transaction and statement behaviour on a real embedded database.
#include "support/ScratchDatabase.h"

#include "platform/db/Connection.h"
#include "platform/db/Decimal.h"

#include <gtest/gtest.h>

using tarvo::Decimal;
using namespace tarvo::db;

TEST(Connection, NamedParametersRepeatAndIgnoreCase)
{
    tarvo::test::ScratchDatabase db;
    db.ddl("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
    Statement ins(db.conn(), "INSERT INTO T (ID, NAME) VALUES (:id, :Name)");
    EXPECT_EQ(ins.parameterNames(), QStringList({"ID", "NAME"}));
    for (int i = 1; i <= 3; ++i) {
        ins.bindAll({{"ID", i}, {"name", QString("n%1").arg(i)}});
        ins.execute();
        EXPECT_EQ(ins.rowsAffected(), 1);
    }
    // :X twice, a colon inside a string, a comment and a quoted name are not parameters
    Statement sel(db.conn(), "SELECT ID, ':nope' AS \"a:b\" FROM T /* :c */ WHERE ID >= :X -- :d\n AND ID <= :x + 1");
    EXPECT_EQ(sel.parameterNames(), QStringList({"X"}));
    sel.bind("x", 2);
    sel.execute();
    QList<int> ids;
    while (sel.next()) {
        ids << sel.value("id").toInt();
        EXPECT_EQ(sel.value("a:b").toString(), ":nope");
    }
    EXPECT_EQ(ids, QList<int>({2, 3}));
    EXPECT_EQ(db.conn().scalar("SELECT COUNT(*) FROM T"), QVariant(qint64(3)));
}
