// The unit reports without a database: the paragraph-group sum columns and the templates the
// shipped FRM_O.ini lists for the three unit kinds.

#include "organ_budget/reports/BudzetOJednostki.h"

#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::organ_budget;

// Builds one sum column per case from its table entry and a list of group ids, then compares the
// SQL text and the bound parameters, so that ids reach the statement only as placeholders.
TEST(UnitGroupColumns, AnEmptyListIsAZeroColumnAndAListSumsItsFlowByBoundIds)
{
    struct Case {
        // An index into UnitGroupColumns(): 0 is PlanPoZGD, 1 PlanPoZGDa and 3 PlanPoZGW.
        // Reordering that table shifts these cases, which is why the order is pinned at the end of
        // the test.
        int column;
        std::vector<int> ids;
        QString text;
        QVariantMap params;
    };
    const Case cases[] = {
        {1, {}, QStringLiteral(", 0 AS PlanPoZGDa"), {}},
        {3, {12, 7},
         QStringLiteral(", SUM(CASE WHEN (poz.PRZEPLYW = 'W')  AND (SELECT COUNT(*) FROM PB_GRUPY_PAR grp "
                        "JOIN PB_S_GRUPY_PAR_X grps ON grp.ID_GRPAR = grps.ID_GRPAR WHERE (grp.ID_GRPAR IN (:GRPW_0, :GRPW_1)) "
                        "AND grp.PAR=poz.PAR AND grps.PAR4Gset LIKE '%'||poz.PAR4||'%')>0  THEN poz.WARTOSC  ELSE 0 END) as PlanPoZGW"),
         {{QStringLiteral("GRPW_0"), 12}, {QStringLiteral("GRPW_1"), 7}}},
        {0, {5}, {}, {{QStringLiteral("GRPD_0"), 5}}},
    };
    for (const Case& c : cases) {
        const TUnitGroupColumn& column = UnitGroupColumns()[c.column];
        SCOPED_TRACE(column.column);
        // mid(8) drops "PlanPoZG", so PlanPoZGW gives the prefix GRPW, and the ids 12 and 7 become
        // GRPW_0 and GRPW_1 in list order.
        const TBoundList l = UnitGroupColumn(column, c.ids, QStringLiteral("GRP") + QString::fromLatin1(column.column).mid(8));
        // The last case gives no text: only the opening of its condition and its parameter are
        // compared.
        if (!c.text.isEmpty()) {
            EXPECT_EQ(l.condition, c.text);
        }
        EXPECT_TRUE(l.condition.startsWith(c.ids.empty() ? QStringLiteral(", 0 AS ") : QStringLiteral(", SUM(CASE WHEN (poz.PRZEPLYW = '%1')").arg(QLatin1String(column.flow))));
        // An empty list must bind nothing, since its column has no placeholder to take a value.
        EXPECT_EQ(l.params, c.params);
    }
    // The six columns in their order, income lists before expenditure ones.
    QStringList names;
    for (const TUnitGroupColumn& c : UnitGroupColumns()) names << QStringLiteral("%1 %2 %3").arg(QLatin1String(c.list), QLatin1String(c.flow), QLatin1String(c.column));
    EXPECT_EQ(names, (QStringList{"GrPD D PlanPoZGD", "GrPDa D PlanPoZGDa", "GrPDb D PlanPoZGDb", "GrPW W PlanPoZGW", "GrPWa W PlanPoZGWa",
                                  "GrPWb W PlanPoZGWb"}));
}

TEST(UnitGroupColumns, ShippedListsNameTheUnitLayoutsForProjectsAndChanges)
{
    struct Case {
        int kind;
        QStringList files;
    };
    const Case cases[] = {{rkJednostki, {"BO_Jednostki", "BO_JednostkiJ"}}, {rkDWJedKlas, {"BO_JednKlas"}}, {rkDWJedPar, {"BO_JednPar"}}};
    for (const QString& typ : {QStringLiteral("PB"), QStringLiteral("KP")}) {
        const TFrmO list = ReadFrmO(test::sourceDir() + QStringLiteral("/reports/FRM_O.ini"), typ);
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 kind %2").arg(typ).arg(c.kind).toStdString());
            QStringList files;
            for (const TFmtRow& row : ListedFmts(list, c.kind, false, QStringLiteral("G"))) {
                files << row.fmt;
                // The letter J in the parameters and at the end of the file name go together:
                // BO_JednostkiJ has both, BO_Jednostki neither.
                EXPECT_EQ(row.param.contains(QLatin1Char('J')), row.fmt.endsWith(QLatin1Char('J')));
            }
            // The order counts too: a template is chosen by its row in this list.
            EXPECT_EQ(files, c.files);
        }
    }
}
