// Every statement the unit budget print builds, over the product of the options that change the
// texts, prepares and runs on the template database.

#include "unit_budget/print/PrintOptionsProduct.h"

#include "support/TestDatabase.h"

#include "platform/db/Connection.h"
#include "unit_budget/print/BudzetJdrukSql.h"

#include <QHash>
#include <QSet>
#include <gtest/gtest.h>
#include <iostream>

using namespace tarvo;
using namespace tarvo::unit_budget;

TEST(unit_print_sql, EveryTextPrepares)
{
    QHash<QString, QString> texts;  // text -> the dataset that first built it
    int prints = 0;
    test::ForEachPrintOptions([&](const TJdrukOptions& o) {
        ++prints;
        for (auto& [name, text] : PrintStatements(o)) texts.insert(text.sql, name);
    });
    for (int podtyp : {0, 8}) texts.insert(LastYearResolutionDateQuery(QStringLiteral("2010"), podtyp).sql, QStringLiteral("dataUchwB"));
    for (bool adopted : {false, true})
        texts.insert(ExecutionDocumentQuery(1, QDate(2010, 1, 1), adopted).sql, QStringLiteral("idPWyk"));
    texts.insert(ExecutionListSql(), QStringLiteral("qryPWykMain"));

    test::TestDatabase db;
    auto conn = db.connect();
    int failures = 0;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        try {
            db::Statement st(*conn, it.key());
            for (const QString& name : st.parameterNames()) st.bind(name, QVariant());  // the text is what is tried
            st.execute();
            st.close();
        } catch (const db::DbError& e) {
            if (++failures <= 5)
                ADD_FAILURE() << it.value().toStdString() << ": " << e.text().toStdString() << "\n" << it.key().toStdString();
        }
    }
    conn->rollback();
    std::cout << "unit_print_sql: " << prints << " prints, " << texts.size() << " distinct texts, " << failures << " failures"
              << std::endl;
    EXPECT_EQ(failures, 0);
}
