/*
 * Exercises the paragraph groups dictionary through a live data module: rows are edited, posted
 * and deleted as a user would do it, and the outcome is checked in the dataset's state, the
 * recorded dialog texts and the committed table. Tests seed rows first, then call start(), then
 * take the module from groups(), which opens the unfiltered list. The helpers act on the list's
 * current row, so go() comes before an edit or a delete. Window settings passed by address stay
 * with the module and are taken back before the local goes away. The last part covers parsing the
 * standard group file and generating groups from it.
 */
#include "dictionaries/SlwBFixture.h"

#include "core/SqlRoutines.h"
#include "dictionaries/groups/GrupyPar.h"
#include "platform/ui/DataGrid.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tarvo;
using namespace tarvo::test;
using dictionaries::TdtmSlwB;

namespace {

// The result tells whether the action went through; in the tests a false from any of these three
// wrappers goes with a message in dialogs, which is checked next.
bool edit(data::DataSet& ds) { return ui::runDataAction([&] { ds.Edit(); }); }
bool post(data::DataSet& ds) { return ui::runDataAction([&] { ds.Post(); }); }
bool remove(data::DataSet& ds) { return ui::runDataAction([&] { ds.Delete(); }); }
// Trimming makes the comparison ignore padding around a code. Where leading blanks matter, as with
// the indented Kod_X, the tests read the field directly instead.
QString text(data::DataSet& ds, const char* f) { return ds.FieldByName(QLatin1String(f)).AsString().trimmed(); }
void set(data::DataSet& ds, const char* f, const QVariant& v) { ds.FieldByName(QLatin1String(f)).SetValue(v); }

// The year is fixed at 2010, and AnEditKeepsTheYearsOfAPrintGroup counts on it for the ROK_OD and
// DATA_OD of a new group. The caller must keep the returned value in a local that outlives its use
// by the module.
dictionaries::TGrupyPWindow window(int rodzaj, const QString& flow)
{
    dictionaries::TGrupyPWindow w;
    w.Rodzaj = rodzaj;
    w.Przeplyw = flow;
    w.Rokb = 2010;
    return w;
}

// No condition on kind, flow or year, so go() can find any seeded group whatever window is set.
// Ordering by root code keeps the groups of one tree together.
const QString kAllGroups = QStringLiteral("SELECT * FROM PB_S_GRUPY_PAR_X ORDER BY KOD_R");

}  // namespace

class GrupyParTest : public SlwBFixture {
protected:
    // Call after start(). The SQL is replaced before Open(), so the list holds every group that
    // was seeded up to then.
    TdtmSlwB& groups()
    {
        auto& m = module();
        m.qryPB_S_GRUPYP.SetSql(kAllGroups);
        m.qryPB_S_GRUPYP.Open();
        return m;
    }
    // A group inserted through the list, under `parent` (0: a root); its id, 0 when refused.
    int insert(TdtmSlwB& m, const QString& kod, int parent = 0, const QString& nazwa = QStringLiteral("Grupa"))
    {
        data::DataSet& g = m.qryPB_S_GRUPYP;
        g.Append();
        set(g, "KOD_GRPAR", kod);
        set(g, "NAZWA", nazwa);
        set(g, "PARENT", parent);
        // A refused post leaves the row in insert state, so it is dropped here; otherwise the next
        // action on the list would still meet the unfinished row.
        if (!post(g)) {
            g.Cancel();
            return 0;
        }
        // Read from the current row, which relies on the list still standing on the posted group.
        return m.qryPB_S_GRUPYP.FieldByName(QStringLiteral("ID_GRPAR")).AsInteger();
    }
    // Moves the list's cursor by id, not by code, because a print and a schedule group may carry
    // the same code.
    bool go(TdtmSlwB& m, int id) { return m.qryPB_S_GRUPYP.Locate(QStringLiteral("ID_GRPAR"), id); }
    // Reads the stored value past the dataset, so it shows what was really committed. The column
    // name is spliced into the text because SQL parameters can stand only for values; the id is
    // bound. The result is null when the group no longer exists.
    QVariant column(const char* col, int id)
    {
        return committed(QStringLiteral("SELECT %1 FROM PB_S_GRUPY_PAR_X WHERE ID_GRPAR = :ID").arg(QLatin1String(col)),
                         {{QStringLiteral("ID"), id}});
    }
    // Joined into one line for assertion messages, so an unexpected refusal shows its reason.
    QString dialogText() const { return dialogs.texts().join(QLatin1Char('|')); }
};

// A subgroup of a subgroup takes its depth and root code from its parent and shows indented in
// both group lists; a chain of twelve levels posts at every depth.
TEST_F(GrupyParTest, SubgroupsTakeDepthAndRootFromTheirParent)
{
    start();
    auto& m = groups();
    // Three levels: B000 is a root at level 0, B100 sits at 1 and B110 at 2. The root code must
    // pass through B100 to reach B110.
    const int b000 = insert(m, QStringLiteral("B000"));
    const int b100 = insert(m, QStringLiteral("B100"), b000);
    const int b110 = insert(m, QStringLiteral("B110"), b100);
    ASSERT_GT(b110, 0) << dialogText().toStdString();
    EXPECT_EQ(column("LEVEL_GRP", b110).toInt(), 2);
    EXPECT_EQ(column("KOD_R", b110).toString().trimmed(), QStringLiteral("B000"));
    ASSERT_TRUE(go(m, b110));
    // Level 2 gives two leading blanks, while the root below has none. The value is compared
    // untrimmed because the indent is the point.
    EXPECT_EQ(m.qryPB_S_GRUPYP.FieldByName(QStringLiteral("Kod_X")).AsString(), QStringLiteral("  B110"));
    ASSERT_TRUE(m.tblS_GrupyP.Locate(QStringLiteral("ID_GRPAR"), b000));
    EXPECT_EQ(m.tblS_GrupyP.FieldByName(QStringLiteral("Kod_X")).AsString(), QStringLiteral("B000"));

    // Each new group becomes the parent of the next, giving C01 at level 1 under B000 down to C12
    // at level 12. The assertion on the id stops the loop, since a refused insert returns 0 and
    // the next group would then be posted as a root.
    int parent = b000;
    for (int depth = 1; depth <= 12; ++depth) {
        parent = insert(m, QStringLiteral("C%1").arg(depth, 2, 10, QLatin1Char('0')), parent);
        ASSERT_GT(parent, 0) << depth << dialogText().toStdString();
        EXPECT_EQ(column("LEVEL_GRP", parent).toInt(), depth);
    }
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogText().toStdString();
}

// A group naming itself as its parent becomes a root when its edit starts; a parent below the
// group is refused; moving a group takes its whole subtree along.
TEST_F(GrupyParTest, ParentsFormATree)
{
    // The fields run: code, flow, kind, parent, level, root code. Level 3 and root X are
    // deliberately wrong for a root group, so the 0 and S1 expected later can only come from
    // recalculation.
    const int self = AddParagraphGroup(seed(), {QStringLiteral("S1"), QStringLiteral("W"), 0, 0, 3, QStringLiteral("X")});
    // The group's own id is known only after the insert, so the self reference needs a second
    // statement. It is committed before start() so the module finds it in place.
    seed().execute(QStringLiteral("UPDATE PB_S_GRUPY_PAR_X SET PARENT = ID_GRPAR WHERE ID_GRPAR = :ID"), {{QStringLiteral("ID"), self}});
    seed().commit();
    start();
    auto& m = groups();
    data::DataSet& g = m.qryPB_S_GRUPYP;
    ASSERT_TRUE(go(m, self));
    ASSERT_TRUE(edit(g));
    // Checked before the post: the correction belongs to the start of the edit, not to saving.
    EXPECT_EQ(g.FieldByName(QStringLiteral("PARENT")).AsInteger(), 0);
    EXPECT_EQ(g.FieldByName(QStringLiteral("LEVEL_GRP")).AsInteger(), 0);
    EXPECT_EQ(text(g, "KOD_R"), QStringLiteral("S1"));
    ASSERT_TRUE(post(g)) << dialogText().toStdString();

    const int a = insert(m, QStringLiteral("A"));
    const int b = insert(m, QStringLiteral("B"), a);
    const int c = insert(m, QStringLiteral("C"), b);
    const int r = insert(m, QStringLiteral("R"));
    // With the chain a, b, c, the first bad parent is the group itself and the second its
    // grandchild, so looking only at direct children would not be enough to refuse both.
    for (int bad : {a, c}) {
        SCOPED_TRACE(bad);
        dialogs.clear();
        ASSERT_TRUE(go(m, a));
        ASSERT_TRUE(edit(g));
        set(g, "PARENT", bad);
        EXPECT_FALSE(post(g));
        EXPECT_EQ(dialogs.texts(), QStringList{dictionaries::kGrupaParentCycle});
        // The refused row stays open for correction, hence the Cancel() before the next round
        // moves the cursor.
        EXPECT_EQ(g.State(), data::DataSetState::Edit);
        g.Cancel();
    }
    dialogs.clear();
    ASSERT_TRUE(go(m, a));
    ASSERT_TRUE(edit(g));
    set(g, "PARENT", r);
    ASSERT_TRUE(post(g)) << dialogText().toStdString();
    // Only a was posted, yet the levels go from 0, 1, 2 to 1, 2, 3 and all three take root R, so
    // the post must also rewrite the rows below a.
    for (const auto& [id, level] : {std::pair{a, 1}, std::pair{b, 2}, std::pair{c, 3}}) {
        EXPECT_EQ(column("LEVEL_GRP", id).toInt(), level);
        EXPECT_EQ(column("KOD_R", id).toString().trimmed(), QStringLiteral("R"));
    }
    // A changed root code reaches the leaves too.
    ASSERT_TRUE(go(m, r));
    ASSERT_TRUE(edit(g));
    set(g, "KOD_GRPAR", QStringLiteral("R2"));
    ASSERT_TRUE(post(g)) << dialogText().toStdString();
    // c lies three levels under the renamed root, and its own row was not touched by the edit.
    EXPECT_EQ(column("KOD_R", c).toString().trimmed(), QStringLiteral("R2"));
}

// Codes are unique among the groups of one kind, whatever their flow; a print and a schedule
// group may share one. An edit is tested like an insert, the group itself left out.
TEST_F(GrupyParTest, CodesAreUniquePerKind)
{
    // Kind is left at its default, which makes this a print group; the schedule groups in these
    // tests have kind 1.
    const int print = AddParagraphGroup(seed(), {QStringLiteral("K1"), QStringLiteral("W")});
    AddParagraphGroup(seed(), {QStringLiteral("K2"), QStringLiteral("D")});
    start();
    auto& m = groups();
    data::DataSet& g = m.qryPB_S_GRUPYP;
    auto w = window(1, QStringLiteral("W"));
    dictionaries::SetGrupyPWindow(m, &w);
    EXPECT_GT(insert(m, QStringLiteral("K1")), 0) << dialogText().toStdString();  // a schedule group
    // The module was given the address of w, so changing the local in place is enough for the next
    // insert to see the new kind and flow.
    w.Rodzaj = 0;
    w.Przeplyw = QStringLiteral("D");
    // K1 is held by a print group of flow W. The refusal under flow D shows that flow does not
    // separate codes.
    EXPECT_EQ(insert(m, QStringLiteral("K1")), 0);  // a print income group
    EXPECT_EQ(dialogs.texts(), QStringList{dictionaries::kKodNotUnique});
    dialogs.clear();

    dictionaries::SetGrupyPRodzaj(m, 0);
    // Located by id because two groups now have the code K1, one of each kind.
    ASSERT_TRUE(go(m, print));
    ASSERT_TRUE(edit(g));
    set(g, "NAZWA", QStringLiteral("Nowa nazwa"));
    EXPECT_TRUE(post(g)) << dialogText().toStdString();  // its own code
    ASSERT_TRUE(edit(g));
    set(g, "KOD_GRPAR", QStringLiteral("K2"));
    EXPECT_FALSE(post(g));
    EXPECT_EQ(dialogs.texts(), QStringList{dictionaries::kKodNotUnique});
    g.Cancel();
    // Only the seeded K2 remains, so the refused rename left nothing in the table.
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_S_GRUPY_PAR_X WHERE KOD_GRPAR = 'K2'")).toInt(), 1);
    // w is a local of this test, so the module must let go of its address before the test returns.
    dictionaries::SetGrupyPWindow(m, nullptr);
}

// Blanks alone count as missing. The first insert has a code but a blank name, the second a name
// but a blank code, which fixes the order of the two messages.
TEST_F(GrupyParTest, NameAndCodeAreRequired)
{
    start();
    auto& m = groups();
    EXPECT_EQ(insert(m, QStringLiteral("X"), 0, QStringLiteral("  ")), 0);
    EXPECT_EQ(insert(m, QStringLiteral(" "), 0), 0);
    EXPECT_EQ(dialogs.texts(), (QStringList{dictionaries::kGrupaNazwaMissing, dictionaries::kGrupaKodMissing}));
}

// A group is deleted only without paragraphs and without subgroups.
TEST_F(GrupyParTest, DeleteRefusedWithParagraphsOrSubgroups)
{
    // Each refused group has just one obstacle: P1 has a paragraph but no subgroup, P2 a subgroup
    // but no paragraph. P3 has neither and can go.
    const int withPar = AddParagraphGroup(seed(), {QStringLiteral("P1")});
    AddGroupParagraph(seed(), withPar, QStringLiteral("401"));
    const int parent = AddParagraphGroup(seed(), {QStringLiteral("P2")});
    const int child = AddParagraphGroup(seed(), {QStringLiteral("P3"), QStringLiteral("W"), 0, parent, 1, QStringLiteral("P2")});
    start();
    auto& m = groups();
    for (int id : {withPar, parent}) {
        dialogs.clear();
        ASSERT_TRUE(go(m, id));
        EXPECT_FALSE(remove(m.qryPB_S_GRUPYP));
        EXPECT_EQ(dialogs.texts(), QStringList{dictionaries::kGrupaDeleteRefused});
        // The id read back from the table proves that the row itself survived, not merely its line
        // in the list.
        EXPECT_EQ(column("ID_GRPAR", id).toInt(), id);
    }
    dialogs.clear();
    ASSERT_TRUE(go(m, child));
    EXPECT_TRUE(remove(m.qryPB_S_GRUPYP)) << dialogText().toStdString();
    // Null here means that no row with this id is left.
    EXPECT_TRUE(column("ID_GRPAR", child).isNull());
}

// The shared filter of tblS_GrupyP: the groups window's flow wins over the print windows' flow
// letters; under the flow letters a group without a flow and a group out of the year are hidden.
TEST_F(GrupyParTest, SharedFilterOfThePrintGroups)
{
    // One group for each condition of the filter: flow D, flow W, no flow, a range of 2001 to
    // 2005, and kind 1.
    AddParagraphGroup(seed(), {QStringLiteral("GD"), QStringLiteral("D")});
    AddParagraphGroup(seed(), {QStringLiteral("GW"), QStringLiteral("W")});
    AddParagraphGroup(seed(), {QStringLiteral("GN"), QString()});
    AddParagraphGroup(seed(), {QStringLiteral("GOLD"), QStringLiteral("W"), 0, 0, 0, {}, QStringLiteral("2001"),
                               QStringLiteral("2005")});
    AddParagraphGroup(seed(), {QStringLiteral("GS"), QStringLiteral("W"), 1});
    start();
    auto& m = groups();
    // Refilter() is needed because the settings change while the dataset stays open. The codes are
    // sorted so that the expected lists do not depend on the dataset's order.
    auto shown = [&m] {
        QStringList codes;
        data::DataSet& t = m.tblS_GrupyP;
        t.Refilter();
        for (t.First(); !t.Eof(); t.Next()) codes << text(t, "KOD_GRPAR");
        codes.sort();
        return codes;
    };
    // With no window and no letters only the kind counts: GS is hidden, while GN and GOLD still
    // show.
    EXPECT_EQ(shown(), (QStringList{"GD", "GN", "GOLD", "GW"}));
    // Each letter admits one flow. GD and GW pass, GN has no flow to match and GOLD ended in 2005.
    m.SetOrganReportFlows(QStringLiteral("DWS"));
    EXPECT_EQ(shown(), (QStringList{"GD", "GW"}));
    m.SetUnitPrintFlows(QStringLiteral("D"));  // the unit print window's letters decide after the organ's
    EXPECT_EQ(shown(), (QStringList{"GD"}));
    // The letter D is still set, yet the window's W decides. GOLD comes back, so the year range is
    // not applied under the window's flow.
    auto w = window(0, QStringLiteral("W"));
    dictionaries::SetGrupyPWindow(m, &w);
    EXPECT_EQ(shown(), (QStringList{"GOLD", "GW"}));
    dictionaries::SetGrupyPRodzaj(m, 1);
    EXPECT_EQ(shown(), (QStringList{"GS"}));
    // Kind, window and both sets of letters are put back, so none of these settings outlives the
    // test and no pointer to w remains.
    dictionaries::SetGrupyPRodzaj(m, 0);
    dictionaries::SetGrupyPWindow(m, nullptr);
    m.SetOrganReportFlows({});
    m.SetUnitPrintFlows({});
}

// A print group keeps its year range through an edit; a new one takes the window's year.
TEST_F(GrupyParTest, AnEditKeepsTheYearsOfAPrintGroup)
{
    // The range starts in 2005 while the window stands at 2010, so an edit that wrongly took the
    // window's year would show up in ROK_OD.
    const int old = AddParagraphGroup(seed(), {QStringLiteral("OLD"), QStringLiteral("W"), 0, 0, 0, {}, QStringLiteral("2005")});
    start();
    auto& m = groups();
    auto w = window(0, QStringLiteral("W"));
    dictionaries::SetGrupyPWindow(m, &w);
    data::DataSet& g = m.qryPB_S_GRUPYP;
    ASSERT_TRUE(go(m, old));
    ASSERT_TRUE(edit(g));
    set(g, "NAZWA", QStringLiteral("Zmieniona"));
    ASSERT_TRUE(post(g)) << dialogText().toStdString();
    EXPECT_EQ(column("ROK_OD", old).toString(), QStringLiteral("2005"));
    // insert() sets only code, name and parent; the year, the start date and the flow checked
    // below must therefore come from the window.
    const int fresh = insert(m, QStringLiteral("NEW"));
    EXPECT_EQ(column("ROK_OD", fresh).toString(), QStringLiteral("2010"));
    EXPECT_EQ(column("DATA_OD", fresh).toDate(), QDate(2010, 1, 1));
    EXPECT_EQ(column("PRZEPLYW", fresh).toString(), QStringLiteral("W"));
    dictionaries::SetGrupyPWindow(m, nullptr);
}

// Two workstations: the second cannot edit a group or a group's paragraph that the first edits.
TEST_F(GrupyParTest, TheSecondWorkstationCannotEditWhatTheFirstEdits)
{
    const int group = AddParagraphGroup(seed(), {QStringLiteral("L1")});
    AddGroupParagraph(seed(), group, QStringLiteral("401"));
    start();
    auto& first = groups();
    // A connection of its own makes the second module a separate workstation. dm2 and rights2 are
    // declared before the module that uses them, so they are destroyed after it.
    auto dm2 = connect();
    ASSERT_TRUE(dm2);
    core::TRights rights2(dm2->DB);
    TdtmSlwB second(*dm2, &rights2);
    // The SQL is set before Create(), and the list is located in below without an Open() call
    // here.
    second.qryPB_S_GRUPYP.SetSql(kAllGroups);
    second.Create();
    const QString members = QStringLiteral("SELECT * FROM PB_GRUPY_PAR WHERE ID_GRPAR = :ID_GRPAR");
    for (TdtmSlwB* m : {&first, &second}) {
        ASSERT_TRUE(m->qryPB_S_GRUPYP.Locate(QStringLiteral("ID_GRPAR"), group));
        // Both modules open the paragraphs of the same group, so their current rows are the same
        // record. The parameter is set before Open() because the query depends on it.
        m->qryPB_GRUPY_P.SetSql(members);
        m->qryPB_GRUPY_P.SetParam(QStringLiteral("ID_GRPAR"), group);
        m->qryPB_GRUPY_P.Open();
    }
    // Pointers to members run the same check on the group list and on the paragraph list: the
    // first module enters the edit, then the second tries the same row and must stay in browse
    // state.
    for (data::QueryDataSet TdtmSlwB::*ds : {&TdtmSlwB::qryPB_S_GRUPYP, &TdtmSlwB::qryPB_GRUPY_P}) {
        dialogs.clear();
        ASSERT_TRUE(edit(first.*ds)) << dialogText().toStdString();
        EXPECT_FALSE(edit(second.*ds));
        EXPECT_EQ((second.*ds).State(), data::DataSetState::Browse);
        EXPECT_EQ(dialogs.texts(), QStringList{core::kLockMessage});
        (first.*ds).Cancel();
    }
    second.Destroy();
}

// Two desks, on the embedded engine and through the test run's server: this desk adds a subgroup
// under a parent the other desk deletes meanwhile. Committed, the delete refuses the post with the
// missing-parent message; still uncommitted, the other desk holds the parent (the lock message).
// Either way nothing is stored and the new row stays as typed.
class GrupyParDesks : public GrupyParTest, public ::testing::WithParamInterface<DeskLink> {
protected:
    void SetUp() override
    {
        // throughServer() is asked only for the server variant, so the embedded one does not
        // depend on a server. A skip in SetUp() keeps the test body from running.
        if (GetParam() == DeskLink::Server && !throughServer()) GTEST_SKIP() << kNoServer;
    }
};

// The last argument names each variant in the test output; GoogleTest needs these names to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Desks, GrupyParDesks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return DeskLinkName(info.param); });

TEST_P(GrupyParDesks, ASubgroupUnderAParentTheOtherDeskDeletedIsRefused)
{
    const int p1 = AddParagraphGroup(seed(), {QStringLiteral("P1")});
    const int p2 = AddParagraphGroup(seed(), {QStringLiteral("P2")});
    start();
    auto& m = groups();
    // Each round has its own parent, because the first is gone for good once its delete is
    // committed.
    const struct {
        int parent;
        bool commits;
        QString refusal;
    } cases[] = {{p1, true, dictionaries::kGrupaParentMissing}, {p2, false, core::kLockMessage}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commits ? "committed" : "uncommitted");
        data::DataSet& g = m.qryPB_S_GRUPYP;
        // The row is filled in before the other desk deletes the parent, so the parent still
        // existed when it was chosen and only the post can notice the loss.
        g.Append();
        set(g, "KOD_GRPAR", QStringLiteral("S1"));
        set(g, "NAZWA", QStringLiteral("Podgrupa"));
        set(g, "PARENT", c.parent);
        auto other = desk();
        EXPECT_EQ(other->execute(QStringLiteral("DELETE FROM PB_S_GRUPY_PAR_X WHERE ID_GRPAR = :ID"), {{QStringLiteral("ID"), c.parent}}), 1);
        // Without the commit the delete stays pending during the post, and this is what brings the
        // lock message instead of the missing-parent one.
        if (c.commits) other->commit();
        dialogs.clear();
        EXPECT_FALSE(post(g));
        // Must come after the post, since it ends the pending delete. In the committed round there
        // is nothing left to undo.
        other->rollback();
        other->close();
        EXPECT_EQ(dialogs.texts(), QStringList{c.refusal});
        EXPECT_EQ(g.State(), data::DataSetState::Insert);
        EXPECT_EQ(text(g, "KOD_GRPAR"), QStringLiteral("S1"));
        g.Cancel();
        EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_S_GRUPY_PAR_X WHERE KOD_GRPAR = 'S1'")).toInt(), 0);
    }
}

// ---- the standard groups of 2010 ---------------------------------------------------------------

TEST(GrPar2010Parse, CodesEveryFifthPosition)
{
    struct Case {
        const char* line;
        QStringList codes;
        int skipped;
    };
    const Case cases[] = {
        {"401, 404, 411", {"401", "404", "411"}, 0},
        {"401  404  411  ", {"401", "404", "411"}, 0},
        {"401, 40", {"401"}, 1},          // a short tail
        {"401, 4x1, 411", {"401", "411"}, 1},  // a bad token
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The line end is added to every case, so the carriage return must not count as a code or
        // a skipped piece. An empty line still yields one entry, with no codes.
        const auto parsed = dictionaries::ParseGrPar2010(QString::fromLatin1(c.line) + QStringLiteral("\r\n"));
        ASSERT_EQ(parsed.Lines.size(), 1u);
        EXPECT_EQ(parsed.Lines[0], c.codes);
        EXPECT_EQ(parsed.Skipped.size(), c.skipped);
    }
    // Twenty lines go in and sixteen come out, one for each standard group.
    QString many;
    for (int n = 0; n < 20; ++n) many += QStringLiteral("401\n");
    EXPECT_EQ(dictionaries::ParseGrPar2010(many).Lines.size(), 16u);  // further lines are ignored
}

TEST(GrPar2010Parse, TheShippedFileParses)
{
    // The path macro must expand to a string literal, as QStringLiteral accepts nothing else.
    dictionaries::TGrPar2010File file;
    QString error;
    ASSERT_TRUE(dictionaries::ReadGrPar2010(QStringLiteral(TARVO_GRPAR2010), file, error)) << error.toStdString();
    EXPECT_EQ(file.Lines.size(), 16u);
    EXPECT_TRUE(file.Skipped.isEmpty()) << file.Skipped.join(QLatin1Char(' ')).toStdString();
    for (const QStringList& codes : file.Lines) EXPECT_FALSE(codes.isEmpty());
}

// Builds on the group fixture and adds an input with known codes plus counts over whole tables, so
// a leftover row of any kind or flow is noticed.
class GrPar2010Test : public GrupyParTest {
protected:
    dictionaries::TGrPar2010File fixture()
    {
        QString text;
        // Line n holds 400 + n and 900 + n, from "401, 901" to "416, 916". No code repeats, so a
        // paragraph can be traced to its line, and sixteen lines of two give the 32 paragraphs
        // expected.
        for (int n = 1; n <= 16; ++n) text += QStringLiteral("%1, 9%2\n").arg(400 + n).arg(n, 2, 10, QLatin1Char('0'));
        return dictionaries::ParseGrPar2010(text);
    }
    int groupCount() { return committed(QStringLiteral("SELECT COUNT(*) FROM PB_S_GRUPY_PAR_X")).toInt(); }
    int paragraphCount() { return committed(QStringLiteral("SELECT COUNT(*) FROM PB_GRUPY_PAR")).toInt(); }
};

TEST_F(GrPar2010Test, AddsTheSixteenGroupsAndTheirParagraphs)
{
    start();
    auto& m = groups();
    ASSERT_TRUE(dictionaries::GenerateStdGrupy(m, fixture())) << dialogText().toStdString();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogText().toStdString();
    EXPECT_EQ(groupCount(), 16);
    EXPECT_EQ(paragraphCount(), 32);
    // Looks a group up by code alone, which finds a single row because the table was empty before
    // the generation.
    auto row = [this](const char* kod, const char* col) {
        return committed(QStringLiteral("SELECT %1 FROM PB_S_GRUPY_PAR_X WHERE KOD_GRPAR = :K").arg(QLatin1String(col)),
                         {{QStringLiteral("K"), QLatin1String(kod)}});
    };
    EXPECT_EQ(row("B110", "LEVEL_GRP").toInt(), 2);
    EXPECT_EQ(row("B110", "KOD_R").toString().trimmed(), QStringLiteral("B000"));
    EXPECT_EQ(row("B110", "PARENT"), row("B100", "ID_GRPAR"));
    EXPECT_EQ(row("B110", "KOD_0").toString().trimmed(), QStringLiteral("B110"));
    // Compared untrimmed: the blank at the end is part of the expected name.
    EXPECT_EQ(row("B500", "NAZWA").toString(), QStringLiteral("wypłaty z tytułu poręczeń i gwarancji "));
    for (const auto& g : dictionaries::StdGrupy2010()) {
        // DM10 expects only 8 and 9, B400 and M110 lack the 0, and the remaining groups have all
        // ten digits.
        const QString expected = QLatin1String(g.Kod) == QLatin1String("DM10")
                                     ? QStringLiteral("89")
                                     : (QLatin1String(g.Kod) == QLatin1String("B400") || QLatin1String(g.Kod) == QLatin1String("M110")
                                            ? QStringLiteral("123456789")
                                            : QStringLiteral("0123456789"));
        EXPECT_EQ(row(g.Kod, "PAR4GSET").toString(), expected) << g.Kod;
        EXPECT_EQ(row(g.Kod, "ROK_OD").toString(), QStringLiteral("2010")) << g.Kod;
    }
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_GRUPY_PAR gp JOIN PB_S_GRUPY_PAR_X g ON g.ID_GRPAR = gp.ID_GRPAR"
                                       " WHERE g.KOD_GRPAR = 'DM10' AND gp.PAR IN ('416', '916') AND gp.HIST = 0"))
                  .toInt(),
              2);
    EXPECT_TRUE(dictionaries::StdGrupyPresent(m));

    // Repeated: nothing more, a warning per group and per line.
    dialogs.clear();
    // A repeat still reports success, although nothing is added: existing groups and entries bring
    // warnings, not a failure.
    ASSERT_TRUE(dictionaries::GenerateStdGrupy(m, fixture()));
    EXPECT_EQ(groupCount(), 16);
    EXPECT_EQ(paragraphCount(), 32);
    const QStringList shown = dialogs.texts();
    // Asserted before the indexing below. Sixteen group warnings come first, at 0 to 15, followed
    // by sixteen about entries, at 16 to 31, both in the order B000 to DM10.
    ASSERT_EQ(shown.size(), 32);
    EXPECT_EQ(shown.first(), QStringLiteral("Grupa o kodzie B000 już istnieje!"));
    EXPECT_EQ(shown[15], QStringLiteral("Grupa o kodzie DM10 już istnieje!"));
    EXPECT_EQ(shown[16], QStringLiteral("Dla grupy o kodzie B000 już istnieją wpisy!"));
    EXPECT_EQ(shown.last(), QStringLiteral("Dla grupy o kodzie DM10 już istnieją wpisy!"));
}

// A standard code held by a print group of the other flow stops the generation; nothing stays.
TEST_F(GrPar2010Test, ACodeOfTheOtherFlowRollsEverythingBack)
{
    // B000 comes before M000 in the standard order, so the generation has already begun when it
    // meets this code. The final count of 1 is this seeded group alone.
    AddParagraphGroup(seed(), {QStringLiteral("M000"), QStringLiteral("D")});
    start();
    auto& m = groups();
    EXPECT_FALSE(dictionaries::GenerateStdGrupy(m, fixture()));
    EXPECT_EQ(dialogs.texts(), QStringList{dictionaries::kKodNotUnique});
    EXPECT_EQ(groupCount(), 1);
    EXPECT_EQ(paragraphCount(), 0);
}

// Both failures must carry the full path in the error, so the user can tell which file was meant.
TEST_F(GrPar2010Test, AMissingOrBadFileIsNamed)
{
    QTemporaryDir dir;
    dictionaries::TGrPar2010File file;
    QString error;
    // The temporary directory is new and empty, so this file cannot exist.
    const QString missing = dir.filePath(dictionaries::kGrPar2010File);
    EXPECT_FALSE(dictionaries::ReadGrPar2010(missing, file, error));
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();
    QFile bad(dir.filePath(QStringLiteral("bad.dat")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The length is given because the data contains zero bytes; without it QByteArray would stop
    // at the first one and hold just "401".
    bad.write(QByteArray("401\0\0\0", 6));
    // Closing flushes the bytes to disk before the reader opens the file by name.
    bad.close();
    EXPECT_FALSE(dictionaries::ReadGrPar2010(bad.fileName(), file, error));
    EXPECT_TRUE(error.contains(bad.fileName())) << error.toStdString();
}
