// A small plan written as a "bud" file byte for byte as the golden file holds it (fixed clock,
// sender id 4711; TARVO_UPDATE_GOLDEN=1 rewrites the file after a deliberate change), read back
// through the reader's repair and checked against the kind's schema.
#include "../ExchangeTestFiles.h"
#include "exchange/codec/ExchangeBytes.h"
#include "exchange/codec/KindSchema.h"
#include "exchange/codec/PlanFile.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/plan/PlanExportBuilder.h"
#include "support/FileBytes.h"
#include "support/MainModule.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

// Seeds one plan in a test database, commits it, and lets a module opened afterwards produce the
// header and the export tables, which the dataset writes to a temporary file. The written bytes
// then go two ways: into a comparison with the stored file and into a fresh set of tables. Those
// tables are held against the builder's own, so an error in writing and an error in reading show
// apart. What could differ between runs, such as stamped dates, the schema number and the clock,
// has to be pinned before the file is saved.
class PlanGoldenDb : public test::MainDbFixture {};

TEST_F(PlanGoldenDb, TwoPositionPlanEqualsTheGoldenFileAndReadsBack)
{
    db::Connection& c = seed();
    year(QStringLiteral("2011"));
    const int r = uchwala({QStringLiteral("2011"), 1, QStringLiteral("PB"), 8, QDate(2010, 11, 15), 1, QStringLiteral("P/2011")});
    test::AddUnitType(c, QStringLiteral("JB"), QStringLiteral("Jednostka"));
    const int unit = test::AddUnit(c, {QStringLiteral("JB10"), QStringLiteral("JB"), QStringLiteral("Szkoła Podstawowa nr 1")});
    const int task = test::AddTask(c, {unit, QStringLiteral("Z01"), QStringLiteral("Remonty dróg")});
    const int source = test::AddFinancingSource(c, QStringLiteral("ZF1"));
    test::PlanVersionSpec v;
    v.idJb = unit;
    v.rok = QStringLiteral("2011");
    v.idUchwaly = r;
    const int version = test::AddPlanVersion(c, v);
    const int w = test::AddPosition(c, {version, task, QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("430"), QStringLiteral("0"), 1200.5});
    test::AddPosition(c, {version, 0, QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("097"), QStringLiteral("0"), 300, QStringLiteral("D")});
    test::AddPositionSource(c, {w, task, source, 1200.5, QStringLiteral("2011"), r});
    test::AddRemark(c, {version, QStringLiteral("POZB"), {}, w, 0, QStringLiteral("Remont ul. Polnej")});
    // The dates the triggers stamp with today.
    c.execute(QStringLiteral("UPDATE PB_BUDZET_J SET DATAROZP = '2010-11-16', LASTMODIFY = '2010-11-17 08:00:00' WHERE IDSPRAW = :V"),
              {{QStringLiteral("V"), version}});
    c.execute(QStringLiteral("UPDATE PB_UCHWALY SET DATAROZP = '2010-11-10', LASTMODIFY = '2010-11-15 09:00:00' WHERE ID_UCHWALY = :R"),
              {{QStringLiteral("R"), r}});
    c.execute(QStringLiteral("UPDATE PB_ZADANIA_K SET DATA = '2010-11-16' WHERE IDD = :W"), {{QStringLiteral("W"), w}});
    // Committed before connect(), because the module would not see rows that another transaction
    // still holds open.
    c.commit();

    auto dm = connect();
    ASSERT_TRUE(dm);
    ASSERT_TRUE(dm->SetYear(QStringLiteral("2011")));
    // PlanHeaderOf gets the unit but no resolution: it takes that from the row on which qryUchwaly
    // stands, as the check of h.idUchwaly shows. So the year is set first and the row located
    // next; on another row the header would describe another resolution.
    ASSERT_TRUE(dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), QVariant(r)));
    TPlanHeader h = PlanHeaderOf(*dm, unit, QStringLiteral("JAN"), QDateTime(QDate(2011, 2, 3), QTime(10, 0)));
    EXPECT_EQ(h.idUchwaly, r);
    EXPECT_EQ(h.typSpr, QStringLiteral("PB"));
    EXPECT_EQ(h.podtyp, 8);
    EXPECT_EQ(h.verBazy, dm->GetConfStr(QStringLiteral("VerDB")));
    // Replaced after the check against the database and before MakePlanHeader, so that the file
    // and the later comparison with h both carry 0.98.
    h.verBazy = QStringLiteral("0.98");  // the golden file outlives schema steps
    TExchangeTable header = MakePlanHeader(h);

    TPlanExportSettings s;
    s.exportCase = TPlanExportCase::ChosenPlans;
    s.resolution = CurrentPlanExportResolution(*dm);
    s.rok = dm->CurrentYear();
    s.headerJb = unit;
    s.versions = {version};
    s.senderId = 4711;
    TPlanExportBuilder b(dm->DB, s);
    // Both steps return an empty optional on success. After the copy step the positions table has
    // three rows for the two seeded positions, so the export adds one of its own, and the same
    // three have to come back from the file.
    ASSERT_EQ(b.FillExportTables(0), std::nullopt);
    ASSERT_EQ(b.CopyExportTables(), std::nullopt);
    EXPECT_EQ(b.FileTable(kPlanPositions).RowCount(), 3);

    TXMLDataset xml;
    xml.Clock = test::fixedClock;
    b.AssignTo(xml, &header);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plan.xml"));
    xml.SaveToFile(file);
    const QByteArray written = test::readFileBytes(file);
    const QString golden = test::sourceDir() + QStringLiteral("/tests/exchange/data/plan_small.xml");
    // In update mode the next line compares the file with the bytes just written and cannot fail;
    // only a run without the variable checks the format.
    if (qEnvironmentVariableIntValue("TARVO_UPDATE_GOLDEN") == 1) test::writeFileBytes(golden, written);
    EXPECT_EQ(written, test::readFileBytes(golden)) << "golden file " << golden.toStdString();

    // One table per slot. The reader and slotTables are given the addresses of these elements, so
    // the array must stay alive and in place until the last check.
    std::array<TExchangeTable, TXMLDataset::kSlotCount> back;
    TXMLDataset reader;
    TSlotTables slotTables{};
    for (const TPlanDatasetDef& d : PlanFileDatasets()) {
        reader.SetDataSet(d.slot, &back[size_t(d.slot)], QLatin1String(d.name));
        slotTables[size_t(d.slot)] = &back[size_t(d.slot)];
    }
    reader.ReadPackets(LoadExchangeBytes(file));
    EXPECT_NO_THROW(ValidateKind(*FindKindSchema(QStringLiteral("bud")), slotTables));
    EXPECT_EQ(ReadPlanHeader(back[kPlanHeader]), h);
    EXPECT_EQ(back[kPlanPositions].RowCount(), 3);
    EXPECT_EQ(back[kPlanUnit].Value(0, u"ID_SRC").toInt(), 4711);
    // Slot 9 has to stay a table without fields, which says more than a table without rows.
    EXPECT_EQ(back[9].FieldCount(), 0);
    for (int slot : {kPlanVersions, kPlanTaskAmounts, kPlanSources, kPlanRemarks, kPlanPositions})
        EXPECT_EQ(back[size_t(slot)], b.FileTable(slot)) << PlanDataset(slot).name;
}
