// The common header filled from a real database: the current year, the signed-in user and the
// schema version in CONF, with the NULLs of the multi-year kinds; written and read back.
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/header/HeaderValues.h"
#include "support/MainModule.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

class ExchangeHeaderDb : public test::MainDbFixture {};

TEST_F(ExchangeHeaderDb, HeaderCarriesTheYearTheUserAndTheSchemaVersion)
{
    year(QStringLiteral("2011"));
    auto dm = connect();
    ASSERT_TRUE(dm);
    ASSERT_TRUE(dm->SetYear(QStringLiteral("2011")));
    dm->UserId = 7;
    // A schema version changed since the start is the one written.
    ASSERT_TRUE(dm->ExecSql(QStringLiteral("UPDATE CONF SET PARSTR = :V WHERE KOD = 'VerDB'"), {{QStringLiteral("V"), QStringLiteral("9.99")}}).ok());
    const QDateTime now(QDate(2011, 5, 6), QTime(10, 0));

    const struct {
        const char* kind;
        std::optional<QString> version;
        std::optional<int> oper;
        std::optional<int> jb;
    } cases[] = {
        {"WnJB", QStringLiteral("2"), 7, 12},
        {"Nagl", QStringLiteral("2"), 7, 12},
        {"WPFWn", std::nullopt, std::nullopt, 12},
        {"WPFPg", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const TDocumentKind* kind = FindDocumentKind(c.kind);
        ASSERT_TRUE(kind);
        const THeaderValues v = HeaderValuesOf(*dm, *kind, 12, now);
        EXPECT_EQ(v.rokBudzetowy, QStringLiteral("2011"));
        EXPECT_EQ(v.dataEksportu, now);
        EXPECT_EQ(v.typEksport, QLatin1String(kind->typ));
        EXPECT_EQ(v.wersjaEksport, c.version);
        EXPECT_EQ(v.startOper, c.oper);
        EXPECT_EQ(v.lastOperMod, c.oper);
        EXPECT_EQ(v.verBazy, QStringLiteral("9.99"));
        EXPECT_EQ(v.verTarvo, QStringLiteral("1.2.0"));
        EXPECT_EQ(v.jb, c.jb);

        TExchangeTable header = TExchangeHeader::Make(kind->layout, v);
        QTemporaryDir dir;
        TXMLDataset xml;
        xml.SetDataSet(0, &header, QString::fromUtf8(kind->headerName));
        xml.SaveToFile(dir.filePath(QStringLiteral("naglowek.xml")));
        TExchangeTable back;
        xml.SetDataSet(0, &back, QString::fromUtf8(kind->headerName));
        xml.LoadFromFile(dir.filePath(QStringLiteral("naglowek.xml")));
        EXPECT_EQ(back, header);
        // The kind's header dataset of its schema (kinds with datasets of their own ask for those too).
        const TKindSchema* schema = FindKindSchema(QLatin1String(kind->id));
        ASSERT_TRUE(schema);
        ASSERT_FALSE(schema->datasets.empty());
        EXPECT_EQ(schema->datasets.front().slot, 0);
        EXPECT_NO_THROW(ValidateKind(TKindSchema{schema->id, {schema->datasets.front()}}, {&back}));
    }
}
