// The structural-funds module on a real database: the seeded tree in index order, the item checks
// and defaults, the re-index after a code change, the voivodeships, the guarded deletes and the
// conflicts with a second workstation.

#include "support/EuFunds.h"
#include "support/SlwBFixture.h"

#include "core/SqlRoutines.h"
#include "multiyear/eufunds/dtmFundStrukt.h"
#include "platform/ui/DataGrid.h"

#include <QMap>
#include <QSet>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::multiyear;

namespace {

// Drives TdtmFundStrukt against a real database and checks three things after each act: the
// module's own datasets, the dialogs it raised and the rows as committed. A test first adds its
// data through seed(), then calls open(), which starts the program when needed and builds the
// module on it. Changes go in through the datasets with PostRow and DeleteRow, as edits made in
// the window would. Where a second workstation matters, desk() gives a further connection with its
// own transaction. Many expected counts rest on the 111 classification items of the seed, so a
// change to the seed changes them as well.
int intOf(data::DataSet& d, const char* field) { return d.FieldByName(field).AsInteger(); }

// Each row's parent stands before it, and the rows of each parent follow it as one block.
void expectTreeOrder(data::DataSet& d)
{
    QList<int> path;  // ids from a root to the previous row
    for (int row = 0; row < d.RecordCount(); ++row) {
        const int id = d.ValueAt(row, d.FieldByName("ID_KLAS_UE").Index()).toInt();
        const int parent = d.ValueAt(row, d.FieldByName("ID_PARENT").Index()).toInt();
        if (parent != 0) {
            // The path holds only the ancestors whose blocks are still open. With rows A, A1, B,
            // A2, where B is a root and A2 belongs to A, the path at A2 is just B, so a child
            // standing outside its parent's block fails here.
            EXPECT_TRUE(path.contains(parent)) << "item " << id << " is not under its parent " << parent;
            while (!path.isEmpty() && path.last() != parent) path.removeLast();
        } else {
            // A root closes every open block, so no later row may name an item from before it.
            path.clear();
        }
        path << id;
    }
}

}  // namespace

// Adds three voivodeships before any module exists. Their rows come out by code, so rows 0, 1 and
// 2 of the tick list are 02, 04 and 06, and the tests click them by these numbers.
class FundStruktModule : public SlwBFixture {
protected:
    FundStruktModule()
    {
        AddVoivodeship(seed(), 20000, QStringLiteral("02"), QStringLiteral("dolnośląskie"));
        AddVoivodeship(seed(), 40000, QStringLiteral("04"), QStringLiteral("kujawsko-pomorskie"));
        AddVoivodeship(seed(), 60000, QStringLiteral("06"), QStringLiteral("lubelskie"));
    }
    TdtmFundStrukt& open()
    {
        // Starts the program only once, so a test can call open() again to get a new module over
        // the same data. Everything a test seeds has to be in place before the first call.
        if (!dm) start();
        dm->UserId = fullRights;  // signed in as the main window signs in
        module = std::make_unique<TdtmFundStrukt>(*dm);
        return *module;
    }
    // Asks the database and not the module's dataset, so it shows what was really stored.
    int count(const QString& sql, const QVariantMap& params = {}) { return committed(sql, params).toInt(); }
    // Null until open(), which replaces it; a reference kept from an earlier open() is then no
    // longer valid.
    std::unique_ptr<TdtmFundStrukt> module;
};

TEST_F(FundStruktModule, TheSeededTreeStandsInIndexOrderWithItsNames)
{
    TdtmFundStrukt& m = open();
    data::DataSet& t = m.qryKlasUE;
    // Asserted, not just expected, because the order and lookup checks below mean little on
    // another set of rows.
    ASSERT_EQ(t.RecordCount(), 111);
    expectTreeOrder(t);
    // Siblings by code: the 2004-2006 funds before the 2007-2013 ones.
    EXPECT_EQ(t.FieldByName("KOD").AsString(), QStringLiteral("20042006"));
    ASSERT_TRUE(t.Locate(QStringLiteral("KOD"), QStringLiteral("POIiŚ")));
    // The shown name is indented by two blanks for each level below the root; the programme stands
    // at depth 2 and so gets two.
    EXPECT_EQ(t.FieldByName("C_NAZWA").AsString(), QStringLiteral("  Program Operacyjny Infrastruktura i Środowisko na lata 2007-20013"));
    EXPECT_EQ(t.FieldByName("LU_POZ_KOD").AsString(), QStringLiteral("Program"));
    EXPECT_EQ(m.qryKlasUEParents.RecordCount(), 111);
    EXPECT_EQ(m.memIndex.RecordCount(), 111);
    EXPECT_EQ(m.qryPoziomy.FieldByName("KOD").AsString(), QStringLiteral("Działanie"));  // by code
    EXPECT_EQ(m.qryWojewodztwa.RecordCount(), 3);
    EXPECT_EQ(m.OwnWk(), QStringLiteral("02"));
}

TEST_F(FundStruktModule, AnItemBelowAnEmptyDepthIsListedFirstAndAnOrphanAmongTheRoots)
{
    const int level = PoziomId(seed(), QStringLiteral("Schemat"));
    // Depth 6 directly under a programme of depth 2 leaves the depths between them without an
    // item. Such a row gets an empty index, which sorts before all others.
    const int deep = AddKlasUE(seed(), {QStringLiteral("GLEBOKI"), KlasUEId(seed(), QStringLiteral("POIiŚ")), 6, level});
    // No item has the id 999999. The orphan is indexed like a root, by its own code and id, and
    // ZZZ puts it behind the real roots.
    const int orphan = AddKlasUE(seed(), {QStringLiteral("ZZZ"), 999999, 3, level});
    TdtmFundStrukt& m = open();
    EXPECT_EQ(intOf(m.qryKlasUE, "ID_KLAS_UE"), deep);
    EXPECT_TRUE(m.IndexOf(deep).isEmpty());
    m.qryKlasUE.Last();
    EXPECT_EQ(intOf(m.qryKlasUE, "ID_KLAS_UE"), orphan);
    EXPECT_EQ(m.IndexOf(orphan), QStringLiteral("ZZZ %1").arg(orphan));
}

TEST_F(FundStruktModule, ANewItemUnderAProgrammeTakesItsDatesAndDepthAndStandsUnderIt)
{
    const int programme = KlasUEId(seed(), QStringLiteral("POIiŚ"));
    const int priorytet = PoziomId(seed(), QStringLiteral("Priorytet"));
    TdtmFundStrukt& m = open();
    data::DataSet& t = m.qryKlasUE;
    t.Append();
    t.FieldByName("KOD").SetValue(QStringLiteral("XVI. "));
    t.FieldByName("NAZWA").SetValue(QStringLiteral("Nowy priorytet"));
    t.FieldByName("ID_PARENT").SetValue(programme);
    t.FieldByName("ID_POZIOM").SetValue(priorytet);
    // On failure the texts of the raised dialogs are printed, which tells which check refused the
    // post.
    ASSERT_TRUE(PostRow(t)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    // Read from the dataset after the post: the row now carries the id it was stored under, and
    // the cursor still stands on it.
    const int id = intOf(t, "ID_KLAS_UE");
    ASSERT_GT(id, 0);
    EXPECT_EQ(t.FieldByName("NAZWA").AsString(), QStringLiteral("Nowy priorytet"));
    // Neither the depth nor the dates were entered, so the values read here and in the next two
    // checks were filled in by the module. Depth 3 is one below the programme's 2.
    EXPECT_EQ(count(QStringLiteral("SELECT POZIOM FROM PB_S_KLAS_UE WHERE ID_KLAS_UE = :ID"), {{"ID", id}}), 3);
    EXPECT_EQ(committed(QStringLiteral("SELECT DATA_OD FROM PB_S_KLAS_UE WHERE ID_KLAS_UE = :ID"), {{"ID", id}}).toDate(), QDate(2007, 1, 1));
    EXPECT_EQ(committed(QStringLiteral("SELECT DATA_DO FROM PB_S_KLAS_UE WHERE ID_KLAS_UE = :ID"), {{"ID", id}}).toDate(), QDate(2080, 12, 31));
    // The user is the one open() put into dm before it built the module.
    EXPECT_EQ(count(QStringLiteral("SELECT LASTOPERMOD FROM PB_S_KLAS_UE WHERE ID_KLAS_UE = :ID"), {{"ID", id}}), fullRights);
    EXPECT_EQ(t.FieldByName("LU_USERID").AsString(), QStringLiteral("JAN"));
    // The added blank matters because an index ends in an id: without it the index "ZZZ 12" would
    // also pass as the start of the unrelated "ZZZ 123".
    EXPECT_TRUE(m.IndexOf(id).startsWith(m.IndexOf(programme) + QLatin1Char(' ')));
    expectTreeOrder(t);
    EXPECT_EQ(t.RecordCount(), 112);
}

TEST_F(FundStruktModule, RefusedChecksKeepTheRowInEditWithTheirMessage)
{
    const int programme = KlasUEId(seed(), QStringLiteral("POIiŚ"));
    const int priorytet = PoziomId(seed(), QStringLiteral("Priorytet"));
    struct Case {
        const char* name;
        QString kod;
        QVariant parent;
        QVariant level;
        QDate od, to;
        QString message;
    } cases[] = {
        {"no parent", QStringLiteral("A"), QVariant(), priorytet, {}, {}, kKlasUENoParent},
        {"no code", QString(), programme, priorytet, {}, {}, kKlasUENoKod},
        {"no level", QStringLiteral("A"), programme, QVariant(), {}, {}, kKlasUENoLevel},
        {"reversed dates", QStringLiteral("A"), programme, priorytet, QDate(2012, 1, 1), QDate(2011, 1, 1), kKlasUEDates},
    };
    TdtmFundStrukt& m = open();
    data::DataSet& t = m.qryKlasUE;
    // Each case leaves out or spoils just one thing, so the single message expected belongs to one
    // check.
    for (const Case& c : cases) {
        dialogs.clear();
        t.Append();
        t.FieldByName("KOD").SetValue(c.kod);
        t.FieldByName("ID_PARENT").SetValue(c.parent);
        t.FieldByName("ID_POZIOM").SetValue(c.level);
        // An invalid date leaves the field untouched; nothing is written to it, not even null.
        if (c.od.isValid()) t.FieldByName("DATA_OD").SetValue(c.od);
        if (c.to.isValid()) t.FieldByName("DATA_DO").SetValue(c.to);
        EXPECT_FALSE(PostRow(t)) << c.name;
        EXPECT_EQ(dialogs.texts(), QStringList{c.message}) << c.name;
        // A refused row stays in insert with what was entered, so the user can correct it and save
        // again.
        EXPECT_EQ(t.State(), data::DataSetState::Insert) << c.name;
        // Drops the refused row, so that the next case starts from a dataset in browse.
        t.Cancel();
    }
    // An item whose parent was cleared.
    ASSERT_TRUE(t.Locate(QStringLiteral("KOD"), QStringLiteral("POIiŚ")));
    // The same check has to hold for a stored item, and here the row has to stay in Edit, not
    // Insert.
    t.Edit();
    t.FieldByName("ID_PARENT").Clear();
    dialogs.clear();
    EXPECT_FALSE(PostRow(t));
    EXPECT_EQ(dialogs.texts(), QStringList{kKlasUENoParent});
    EXPECT_EQ(t.State(), data::DataSetState::Edit);
    t.Cancel();
    // None of the refused rows reached the database.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_S_KLAS_UE")), 111);

    // Categories and levels.
    data::DataSet& k = m.qryKategorieUE;
    k.Append();
    dialogs.clear();
    EXPECT_FALSE(PostRow(k));
    EXPECT_EQ(dialogs.texts(), QStringList{kKategoriaNoKod});
    // Corrects the row just refused, without a second Append, which shows that it was still open
    // for editing.
    k.FieldByName("KOD").SetValue(QStringLiteral("01"));
    ASSERT_TRUE(PostRow(k));
    // Needs no WHERE: the seed has no categories, so the row just posted is the only one.
    EXPECT_EQ(committed(QStringLiteral("SELECT DATA_OD FROM PB_S_KATEGORIE_UE")).toDate(), QDate(2004, 1, 1));
    EXPECT_EQ(committed(QStringLiteral("SELECT DATA_DO FROM PB_S_KATEGORIE_UE")).toDate(), QDate(2080, 12, 31));
    data::DataSet& p = m.qryPoziomy;
    p.Append();
    dialogs.clear();
    EXPECT_FALSE(PostRow(p));
    EXPECT_EQ(dialogs.texts(), QStringList{kPoziomNoKod});
    p.Cancel();
}

TEST_F(FundStruktModule, ACodeChangeResortsTheItemWithItsWholeSubtree)
{
    const int programme = KlasUEId(seed(), QStringLiteral("POIiŚ"));
    TdtmFundStrukt& m = open();
    data::DataSet& t = m.qryKlasUE;
    ASSERT_TRUE(t.Locate(QStringLiteral("ID_KLAS_UE"), programme));
    t.Edit();
    t.FieldByName("KOD").SetValue(QStringLiteral("ZZ"));
    ASSERT_TRUE(PostRow(t)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(intOf(t, "ID_KLAS_UE"), programme);
    expectTreeOrder(t);
    // The programme is now the last child of its root, its priorities right below it.
    const int row = t.CurrentIndex();
    // Counted in the database, so the expected block does not depend on the order under test.
    const int children = count(QStringLiteral("SELECT COUNT(*) FROM PB_S_KLAS_UE WHERE ID_PARENT = :ID"), {{"ID", programme}});
    ASSERT_GT(children, 0);
    // Holds because the code ZZ makes the programme the last child of the last root and its
    // priorities have no children of their own. With 15 priorities, for example, it would stand at
    // row 95 of 111, and 95 + 15 is the last row, 110.
    EXPECT_EQ(row + children, t.RecordCount() - 1);
    for (int i = 1; i <= children; ++i)
        EXPECT_EQ(t.ValueAt(row + i, t.FieldByName("ID_PARENT").Index()).toInt(), programme);
    // A module made anew orders it the same way.
    const QList<int> now = idsOf(t, QStringLiteral("ID_KLAS_UE"));
    module.reset();
    EXPECT_EQ(idsOf(open().qryKlasUE, QStringLiteral("ID_KLAS_UE")), now);
}

// Code changes one after another in the same module, moving items ahead of their siblings, behind
// them and back: after each, every item's place is the one a module made anew gives it.
TEST_F(FundStruktModule, SuccessiveCodeChangesPlaceEveryItemAsANewModuleDoes)
{
    const int programme = KlasUEId(seed(), QStringLiteral("POIiŚ"));
    // The code RPO occurs once for each of several voivodeships, so the voivodeship has to be
    // given to find one item.
    const int rpo02 = KlasUEId(seed(), QStringLiteral("RPO"), QStringLiteral("02"));
    // At the fifth change both items carry the code ZZZ, so equal codes have to be ordered alike
    // by the re-index and by a new module. The last change gives the programme its first code
    // back.
    const struct {
        int item;
        const char* kod;
    } changes[] = {{programme, "ZZ"}, {rpo02, "00"}, {programme, "A"}, {rpo02, "ZZZ"}, {programme, "ZZZ"}, {rpo02, "02"}, {programme, "POIiŚ"}};
    TdtmFundStrukt& m = open();
    data::DataSet& t = m.qryKlasUE;
    // Maps each item id to its position, so the comparison does not depend on the order of the
    // rows inside the index dataset.
    const auto places = [](const data::DataSet& index) {
        QMap<int, int> at;
        for (int r = 0; r < index.RecordCount(); ++r)
            at.insert(index.ValueAt(r, index.FieldByName("ID_KLAS_UE").Index()).toInt(), index.ValueAt(r, index.FieldByName("POS").Index()).toInt());
        return at;
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.kod);
        ASSERT_TRUE(t.Locate(QStringLiteral("ID_KLAS_UE"), c.item));
        t.Edit();
        // The codes are narrow strings and the last one has a Polish letter, so they must be read
        // as UTF-8.
        t.FieldByName("KOD").SetValue(QString::fromUtf8(c.kod));
        ASSERT_TRUE(PostRow(t)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        expectTreeOrder(t);
        // Built from the stored rows while the first module stays open, it shows the order that
        // the changed module has to reach by re-indexing alone.
        TdtmFundStrukt fresh(*dm);
        EXPECT_EQ(places(m.memIndex), places(fresh.memIndex));
        EXPECT_EQ(idsOf(t, QStringLiteral("ID_KLAS_UE")), idsOf(fresh.qryKlasUE, QStringLiteral("ID_KLAS_UE")));
    }
}

TEST_F(FundStruktModule, VoivodeshipTicksStoreTheListOrRefuseAnEmptyOne)
{
    const int rpo02 = KlasUEId(seed(), QStringLiteral("RPO"), QStringLiteral("02"));
    TdtmFundStrukt& m = open();
    data::DataSet& t = m.qryKlasUE;
    // Collects the codes of the rows ticked at the moment of the call; the list follows the
    // current item, so it is read again after each act.
    auto ticks = [&] {
        QStringList on;
        for (int r = 0; r < m.memKlasUEWoj.RecordCount(); ++r)
            if (m.memKlasUEWoj.ValueAt(r, m.memKlasUEWoj.FieldByName("CHECKED").Index()).toBool())
                on << m.memKlasUEWoj.ValueAt(r, m.memKlasUEWoj.FieldByName("KW").Index()).toString();
        return on;
    };
    ASSERT_TRUE(t.Locate(QStringLiteral("ID_KLAS_UE"), rpo02));
    EXPECT_EQ(ticks(), QStringList{"02"});
    // Unticking the only one warns and keeps the value.
    EXPECT_EQ(m.ClickWojewodztwo(0), TdtmFundStrukt::TWojClick::Warned);
    EXPECT_EQ(dialogs.texts(), QStringList{kWojNoneTicked});
    EXPECT_EQ(t.State(), data::DataSetState::Browse);
    EXPECT_EQ(ticks(), QStringList{"02"});
    // Ticking 04, then the last one, 06: stored empty, read as every voivodeship.
    EXPECT_EQ(m.ClickWojewodztwo(1), TdtmFundStrukt::TWojClick::Changed);
    EXPECT_EQ(t.FieldByName("WOJEWODZTWA").AsString(), QStringLiteral("02, 04"));
    // With the third tick all voivodeships are on, and the list "02, 04" turns into an empty
    // string instead of naming all three.
    EXPECT_EQ(m.ClickWojewodztwo(2), TdtmFundStrukt::TWojClick::Changed);
    EXPECT_EQ(t.FieldByName("WOJEWODZTWA").AsString(), QString());
    ASSERT_TRUE(PostRow(t));
    EXPECT_EQ(committed(QStringLiteral("SELECT WOJEWODZTWA FROM PB_S_KLAS_UE WHERE ID_KLAS_UE = :ID"), {{"ID", rpo02}}).toString().trimmed(),
              QString());
    // Reads the stored empty string back: it ticks every row, the same choice that was saved.
    EXPECT_EQ(ticks(), (QStringList{"02", "04", "06"}));
    EXPECT_EQ(intOf(t, "ID_KLAS_UE"), rpo02);

}

TEST_F(FundStruktModule, OwnVoivodeshipGreenAnotherRed)
{
    const int rpo02 = KlasUEId(seed(), QStringLiteral("RPO"), QStringLiteral("02"));
    const int rpo04 = KlasUEId(seed(), QStringLiteral("RPO"), QStringLiteral("04"));
    TdtmFundStrukt& m = open();
    data::DataSet& t = m.qryKlasUE;
    ASSERT_TRUE(t.Locate(QStringLiteral("ID_KLAS_UE"), rpo02));
    // The fixture's own voivodeship is 02, so this item is green and the one of 04 below is red.
    // The second argument only changes the shade, from green to lime.
    EXPECT_EQ(m.TreeRowStyle(t.CurrentIndex(), false).foreground, TRowColour::Green);
    EXPECT_EQ(m.TreeRowStyle(t.CurrentIndex(), true).foreground, TRowColour::Lime);
    ASSERT_TRUE(t.Locate(QStringLiteral("ID_KLAS_UE"), rpo04));
    EXPECT_EQ(m.TreeRowStyle(t.CurrentIndex(), false).foreground, TRowColour::Red);
    t.First();
    EXPECT_TRUE(m.TreeRowStyle(0, false).bold);
}

TEST_F(FundStruktModule, DeletesAreRefusedWhileSomethingNamesTheRow)
{
    const int programme = KlasUEId(seed(), QStringLiteral("POIiŚ"));
    const int withProject = KlasUEId(seed(), QStringLiteral("II. "));
    const int free = KlasUEId(seed(), QStringLiteral("III. "));
    const int category = AddKategoriaUE(seed(), QStringLiteral("K1"));
    const int freeCategory = AddKategoriaUE(seed(), QStringLiteral("K2"));
    AddEuProject(seed(), QStringLiteral("P1"), withProject, category);
    // The id is read back with RETURNING, so the test depends on no particular number.
    const int unusedLevel = seed().scalar(QStringLiteral("INSERT INTO PB_S_POZ_KLAS_UE (ID_POZIOM, KOD, NAZWA) VALUES (0, 'Wolny', 'Wolny')"
                                                         " RETURNING ID_POZIOM")).toInt();
    // Another connection sees these rows only once they are committed.
    seed().commit();
    const int usedLevel = PoziomId(seed(), QStringLiteral("Priorytet"));
    TdtmFundStrukt& m = open();

    // One table covers all three lists, each with a row in use and a free one. An empty message
    // means the delete must succeed, and all the expectations in the loop follow from that.
    struct Case {
        const char* name;
        data::DataSet* ds;
        const char* key;
        int id;
        QString message;  // empty: deleted
    } cases[] = {
        {"item with children", &m.qryKlasUE, "ID_KLAS_UE", programme, kKlasUEUsed},
        {"item with an EU project", &m.qryKlasUE, "ID_KLAS_UE", withProject, kKlasUEUsed},
        {"free item", &m.qryKlasUE, "ID_KLAS_UE", free, {}},
        {"level in use", &m.qryPoziomy, "ID_POZIOM", usedLevel, kPoziomUsed},
        {"free level", &m.qryPoziomy, "ID_POZIOM", unusedLevel, {}},
        {"category in use", &m.qryKategorieUE, "ID_KAT", category, kKategoriaUsed},
        {"free category", &m.qryKategorieUE, "ID_KAT", freeCategory, {}},
    };
    for (const Case& c : cases) {
        dialogs.clear();
        ASSERT_TRUE(c.ds->Locate(QLatin1String(c.key), c.id)) << c.name;
        const int before = c.ds->RecordCount();
        EXPECT_EQ(DeleteRow(*c.ds), c.message.isEmpty()) << c.name;
        EXPECT_EQ(dialogs.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.name;
        EXPECT_EQ(c.ds->RecordCount(), before - (c.message.isEmpty() ? 1 : 0)) << c.name;
        // Looks the row up again by its key, since the count alone would not show that the right
        // row went or stayed.
        EXPECT_EQ(c.ds->Locate(QLatin1String(c.key), c.id), !c.message.isEmpty()) << c.name;
    }
    // One free item, one free category and one free level were deleted: 111 items leave 110, and
    // two categories leave one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_S_KLAS_UE")), 110);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_S_KATEGORIE_UE")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_S_POZ_KLAS_UE WHERE ID_POZIOM = :ID"), {{"ID", unusedLevel}}), 0);

    // A project made meanwhile on another workstation refuses the delete all the same.
    const int leaf = KlasUEId(*desk(), QStringLiteral("IV. "));
    {
        // The project is committed after the module has read its data, so the refusal can only
        // come from asking the database at the moment of the delete.
        auto other = desk();
        AddEuProject(*other, QStringLiteral("P2"), leaf);
        other->commit();
        other->close();
    }
    dialogs.clear();
    ASSERT_TRUE(m.qryKlasUE.Locate(QStringLiteral("ID_KLAS_UE"), leaf));
    EXPECT_FALSE(DeleteRow(m.qryKlasUE));
    EXPECT_EQ(dialogs.texts(), QStringList{kKlasUEUsed});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_S_KLAS_UE WHERE ID_KLAS_UE = :ID"), {{"ID", leaf}}), 1);
}

TEST_F(FundStruktModule, AnItemHeldByAnotherWorkstationIsNeitherEditedNorDeleted)
{
    const int leaf = KlasUEId(seed(), QStringLiteral("IV. "));
    TdtmFundStrukt& m = open();
    auto other = desk();
    // Setting the name to itself changes no value, but the row stays locked for others until this
    // transaction ends.
    other->execute(QStringLiteral("UPDATE PB_S_KLAS_UE SET NAZWA = NAZWA WHERE ID_KLAS_UE = :ID"), {{"ID", leaf}});
    data::DataSet& t = m.qryKlasUE;
    ASSERT_TRUE(t.Locate(QStringLiteral("ID_KLAS_UE"), leaf));
    // The lock is met when the edit starts, not when it is saved, so the user types nothing that
    // would be lost.
    EXPECT_FALSE(ui::runDataAction([&] { t.Edit(); }));
    EXPECT_EQ(t.State(), data::DataSetState::Browse);
    EXPECT_EQ(dialogs.texts(), QStringList{core::kLockMessage});
    dialogs.clear();
    EXPECT_FALSE(DeleteRow(t));
    EXPECT_EQ(dialogs.texts(), QStringList{core::kLockMessage});
    // Releases the row, so that the checks below see the item free and unchanged.
    other->rollback();
    other->close();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_S_KLAS_UE")), 111);
    EXPECT_TRUE(t.Locate(QStringLiteral("ID_KLAS_UE"), leaf));
}

TEST_F(FundStruktModule, AsAboveCopiesTheParentsVoivodeshipsOrSaysThereIsNoParent)
{
    const int rpo04 = KlasUEId(seed(), QStringLiteral("RPO"), QStringLiteral("04"));
    // Added without a list of voivodeships, so the 04 found later can only have come from its
    // parent.
    const int child = AddKlasUE(seed(), {QStringLiteral("1"), rpo04, 3, PoziomId(seed(), QStringLiteral("Priorytet"))});
    TdtmFundStrukt& m = open();
    data::DataSet& t = m.qryKlasUE;
    ASSERT_TRUE(t.Locate(QStringLiteral("ID_KLAS_UE"), child));
    EXPECT_TRUE(m.ApplyParentWojewodztwa()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    // The call posts its own change: the row is back in browse, and the database already holds the
    // value.
    EXPECT_EQ(t.State(), data::DataSetState::Browse);
    EXPECT_EQ(committed(QStringLiteral("SELECT WOJEWODZTWA FROM PB_S_KLAS_UE WHERE ID_KLAS_UE = :ID"), {{"ID", child}}).toString().trimmed(),
              QStringLiteral("04"));
    EXPECT_EQ(intOf(t, "ID_KLAS_UE"), child);
    // A root has no parent to copy from.
    t.First();
    dialogs.clear();
    // The first row is a root, so the call changes nothing and returns false with a message of its
    // own.
    EXPECT_FALSE(m.ApplyParentWojewodztwa());
    EXPECT_EQ(dialogs.texts(), QStringList{kNoParentFound});
}
