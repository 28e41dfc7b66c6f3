// The plan file's layout and the rules of its computed values, without a database: the kind's
// schema, the header, the kind of a position, the date of the task versions and the way of
// choosing plans.
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/KindSchema.h"
#include "exchange/codec/PlanFile.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/plan/PlanExportBuilder.h"

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

// Four independent tests compare tables of expected values with what the exchange code returns,
// and share no state. The layout is checked twice: through the schema found under the kind "bud"
// and through the definitions that PlanDataset gives by slot. The header makes a full round trip,
// from a filled struct to a table, to XML bytes, and back through a second table to an equal
// struct. The remaining rules are plain functions called with literal arguments, so a new rule
// usually means a new row in one of the tables.
TEST(PlanFile, FourteenDatasetsWithTheEmptySlotNine)
{
    const TKindSchema* schema = FindKindSchema(QStringLiteral("bud"));
    ASSERT_TRUE(schema);
    // The loop below indexes datasets by the position in expected, so a shorter schema has to stop
    // the test here, before anything is read past its end.
    ASSERT_EQ(schema->datasets.size(), 14u);
    const struct {
        // Slot and position part after the gap: the entry at index 9 has slot 10, and the last
        // one, at index 13, has slot 14.
        int slot;
        const char* name;
        int fields;
        const char* last;
    } expected[] = {
        {0, "Naglowek", 11, "verTarvo"},       {1, "BUDZET_J", 27, "VAL_I3"},     {2, "PB_ZADANIA", 30, "CEL"},
        {3, "PB_ZADANIA_K", 11, "ID_UCHWALY"}, {4, "PB_ZADANIA_R", 9, "OPIS_WYK_R"}, {5, "pb_s_jb", 33, "ID_PARENT"},
        {6, "PB_S_ZRFIN", 8, "ID_TYP"},        {7, "PB_UCHWALY", 17, "KOLEJ_U"},   {8, "PB_S_TYPY_ZRFIN", 6, "ID_FILTR"},
        {10, "BUDZET_J_POZ", 16, "T_PG_BEST"}, {11, "S_PROGRAMY_WPI", 8, "ID_FILTR"}, {12, "PB_ZADANIA_UE", 9, "ID_FILTR"},
        {13, "PB_UWAGI", 7, "UWAGI"},          {14, "PB_S_TYPY_WPF", 5, "DATA_DO"},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        const TSchemaDataset& ds = schema->datasets[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(ds.slot, expected[i].slot);
        EXPECT_EQ(ds.name, QLatin1String(expected[i].name));
        // The count is asserted because back() on an empty field list is undefined. Together with
        // the last name it catches a field dropped or appended, but not two middle fields changing
        // places.
        ASSERT_EQ(int(ds.fields.size()), expected[i].fields);
        EXPECT_EQ(ds.fields.back().name, QLatin1String(expected[i].last));
    }
    // The names the first-ten-characters copy would have got wrong are the data model's.
    const TPlanDatasetDef& versions = PlanDataset(kPlanVersions);
    // This field belongs to the file's layout but names no database column, so code walking the
    // fields has to expect a null column. The same holds for field 25 of the unit below.
    EXPECT_STREQ(versions.fields[12].name, "LASTOPERMO");
    EXPECT_EQ(versions.fields[12].column, nullptr);
    const TPlanDatasetDef& unit = PlanDataset(kPlanUnit);
    EXPECT_STREQ(unit.fields[25].name, "KIEROWNIKF");
    EXPECT_EQ(unit.fields[25].column, nullptr);
    // The gap is an error for the caller, not an empty definition.
    EXPECT_THROW(PlanDataset(9), TExchangeError);
}

TEST(PlanFile, HeaderTravelsWithVersionEight)
{
    TPlanHeader h;
    h.jb = 12;
    h.rokBudzetowy = QStringLiteral("2011");
    h.uzytkownik = QStringLiteral("JAN");
    h.dataWykonania = QDateTime(QDate(2011, 2, 3), QTime(4, 5, 6));
    h.idUchwaly = 33;
    h.typSpr = QStringLiteral("PB");
    h.podtyp = 8;
    h.verBazy = QStringLiteral("0.987");
    TExchangeTable header = MakePlanHeader(h);
    TXMLDataset xml;
    xml.SetDataSet(0, &header, QStringLiteral("Naglowek"));
    const QByteArray bytes = xml.SaveToBytes();
    TExchangeTable back;
    // Slot 0 still points at the table that was written. Binding it to the empty one makes
    // ReadPackets fill back, so the comparison sees what came from the bytes and not the source.
    xml.SetDataSet(0, &back, QStringLiteral("Naglowek"));
    xml.ReadPackets(bytes);
    EXPECT_EQ(ReadPlanHeader(back), h);
    // The export version, the kind and the program version are not assigned on h above, yet the
    // file has to carry them. Changing one of them in the exporter means changing it here too.
    EXPECT_EQ(back.Value(0, u"Wersja_eksport").toInt(), 8);
    // The type is checked separately because toInt() would also give 8 for a field holding the
    // text "8".
    EXPECT_EQ(back.Field(back.FieldIndex(u"Wersja_eksport")).type, TFieldType::Integer);
    EXPECT_EQ(back.Value(0, u"Typ_Eksport").toString(), QStringLiteral("bud"));
    EXPECT_EQ(back.Value(0, u"verTarvo").toString(), QStringLiteral("1.2.0"));
    // A header table made from the definition alone, with no values put in, is refused instead of
    // being read as a header of zeros and empty texts.
    EXPECT_THROW(ReadPlanHeader(MakePlanTable(PlanDataset(kPlanHeader))), TExchangeError);
}

TEST(PlanFile, KindOfAPosition)
{
    const std::optional<TPositionTask> none;
    auto task = [](const char* kod0, const char* typPg) { return std::optional<TPositionTask>(TPositionTask{QLatin1String(kod0), QLatin1String(typPg)}); };
    const struct {
        const char* what;
        std::optional<TPositionTask> task;
        const char* flow;
        const char* par;
        // Matters here for income on 652: with group 200 the paragraph wins and gives
        // "PorozumieniaAR" when this is false, while the group wins and gives "Zlecone" when it is
        // true.
        bool bestia;
        // Two pairs of code and word. Codes are passed through even when unknown: group 700 stays
        // "700" but gets the word "Wlasne", and type "X" stays "X" with an empty word.
        TPositionKind expected;
    } cases[] = {
        {"own task of a municipality", task("100", "G"), "W", "430", false, {"100", "Wlasne", "G", "Gminna"}},
        {"commissioned, district", task("200", "P"), "W", "430", false, {"200", "Zlecone", "P", "Powiatowa"}},
        {"agreement with the administration", task("300", ""), "W", "430", false, {"300", "PorozumieniaAR", "", ""}},
        {"agreement between governments", task("400", "X"), "W", "430", false, {"400", "PorozumieniaJST", "X", ""}},
        {"own (600)", task("600", "G"), "W", "430", false, {"600", "Wlasne", "G", "Gminna"}},
        {"unknown group", task("700", "G"), "W", "430", false, {"700", "Wlasne", "G", "Gminna"}},
        {"no task", none, "W", "430", false, {"", "Wlasne", "", ""}},
        {"income on 652 whatever the group", task("200", "G"), "D", "652", false, {"200", "PorozumieniaAR", "G", "Gminna"}},
        {"income on 652 by the group when asked", task("200", "G"), "D", "652", true, {"200", "Zlecone", "G", "Gminna"}},
        {"income on 001", task("200", "G"), "D", "001", false, {"200", "Wlasne", "G", "Gminna"}},
        {"income on 201", none, "D", "201", false, {"", "Zlecone", "", ""}},
        {"income on 664", none, "D", "664", false, {"", "PorozumieniaJST", "", ""}},
        {"outgoings are not income", none, "W", "652", false, {"", "Wlasne", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The paragraph counts only for flow "D", and it changes the word, not the code: group 200
        // on 001 stays "200" but becomes "Wlasne". The same 652 under "W" leaves a position
        // without a task at "Wlasne".
        EXPECT_EQ(PositionKindOf(c.task, QLatin1String(c.flow), QLatin1String(c.par), c.bestia), c.expected);
    }
}

TEST(PlanFile, TaskVersionDateAndWayOfChoosing)
{
    const struct {
        QDate dataU;
        const char* rokb;
        // The later of the resolution's date and 1 January of the budget year: 20 December 2008
        // moves up to 1 January 2009, 5 March 2009 stays. A null date also gives 1 January.
        QDate expected;
    } dates[] = {
        {QDate(2008, 12, 20), "2009", QDate(2009, 1, 1)},
        {QDate(2009, 1, 1), "2009", QDate(2009, 1, 1)},
        {QDate(2009, 3, 5), "2009", QDate(2009, 3, 5)},
        {QDate(), "2009", QDate(2009, 1, 1)},
    };
    for (const auto& d : dates) {
        TPlanExportResolution r;
        r.dataU = d.dataU;
        r.rokb = QLatin1String(d.rokb);
        EXPECT_EQ(TaskVersionDate(r), d.expected) << d.dataU.toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(PlanExportCaseOf(true, 8), TPlanExportCase::AllPlans);
    EXPECT_EQ(PlanExportCaseOf(false, 2), TPlanExportCase::ChosenPlans);
    // With 0 as the second argument the flag makes no difference.
    EXPECT_EQ(PlanExportCaseOf(true, 0), TPlanExportCase::BudgetResolution);
    EXPECT_EQ(PlanExportCaseOf(false, 0), TPlanExportCase::BudgetResolution);
}
