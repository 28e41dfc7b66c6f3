/*
 * Pins the rules for unit budget positions: the calculated columns, amount entry, checks before
 * saving, colours and totals. The first tests call free functions on plain values, mostly in loops
 * over case tables whose name or text is attached to a failure. The later ones drive
 * TPlanPositionEditor on memory tables with a connection that is not attached. There
 * PositionTableTest supplies planPoZ as the table of plans before, before() and position() fill
 * the two sides, and the tests read back looked-up, calculated and summed fields. Messages are
 * collected by a scripted dialog service, so a refusal can be checked by its exception and its
 * text.
 */
#include "unit_budget/positions/PlanPositionBinding.h"
#include "unit_budget/positions/PlanPositionEditor.h"
#include "unit_budget/plan/BudzetJRules.h"
#include "unit_budget/positions/PlanPositionRules.h"

#include "platform/data/DataError.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::unit_budget;

namespace {

// Inputs and expected amounts both pass through the same rounding, so results can be compared
// exactly, without a tolerance.
Decimal money(double v) { return Decimal::fromDouble(v, kCurrencyScale); }

std::optional<double> pct(double v) { return v; }

// An empty percentage and 0 % are different results, so presence is compared before the value. The
// ASSERT leaves this helper on a mismatch, which keeps *got from being read when it is empty; the
// caller's loop still goes on to its next case.
void expectPercent(const std::optional<double>& got, const std::optional<double>& want, const char* what)
{
    ASSERT_EQ(got.has_value(), want.has_value()) << what;
    if (want) {
        EXPECT_NEAR(*got, *want, 1e-9) << what;
    }
}

}  // namespace

TEST(PositionCalcFields, ComparisonColumnsByLayout)
{
    struct Case {
        const char* name;
        // In order: the layout flag, the plan, the increase, the decrease, the plan before, then
        // the divisors of p8_10 and p8_14.
        TPositionCalcInput in;
        double planNowy;
        std::optional<double> p5_6, p8_10, p8_14;
    };
    // In the plain layout planNowy is a difference: 1200 - 1000 = 200, and p5_6 is 200 / 1000 = 20
    // %. In the change layout it is a new total: 1000 + 300 - 100 = 1200, with p5_6 taken from the
    // net change, 200 / 1000, and p8_10 left empty although 800 is given. p8_14 divides planNowy
    // by the last amount, 200 / 400 or 1200 / 2400, both 50 %. A missing or zero divisor gives an
    // empty percentage. A planNowy of 0 also empties p8_14, while p5_6 stays a real 0 %.
    const std::vector<Case> cases = {
        {"plan 1200 against 1000", {false, money(1200), {}, {}, money(1000), {}, {}}, 200, pct(20), {}, {}},
        {"no plan before", {false, money(1200), {}, {}, money(0), money(600), {}}, 1200, {}, pct(200), {}},
        {"no last year's plan", {false, money(1200), {}, {}, money(1000), money(0), money(400)}, 200, pct(20), {}, pct(50)},
        {"change layout", {true, {}, money(300), money(100), money(1000), money(800), money(2400)}, 1200, pct(20), {}, pct(50)},
        {"no expected execution", {false, money(1200), {}, {}, money(1000), {}, money(0)}, 200, pct(20), {}, {}},
        {"no change", {false, money(1000), {}, {}, money(1000), {}, money(500)}, 0, pct(0), {}, {}},
        {"currency precision first", {false, money(0.00004), {}, {}, money(0), {}, money(1)}, 0, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const TPositionCalc out = CalcPositionFields(c.in);
        EXPECT_EQ(out.planNowy, money(c.planNowy)) << c.name;
        expectPercent(out.p5_6, c.p5_6, c.name);
        expectPercent(out.p8_10, c.p8_10, c.name);
        expectPercent(out.p8_14, c.p8_14, c.name);
    }
}

TEST(PositionCalcFields, StoredAmountSplitsByLayout)
{
    // In the change layout one signed amount becomes two unsigned ones: -150 is a decrease of 150
    // with an increase of 0. In the plain layout the sign stays on the plan.
    const TSplitAmount minus = SplitAmount(true, money(-150));
    EXPECT_EQ(minus.zmianaP, money(0));
    EXPECT_EQ(minus.zmianaM, money(150));
    const TSplitAmount zero = SplitAmount(true, money(0));
    EXPECT_EQ(zero.zmianaP, money(0));
    EXPECT_EQ(zero.zmianaM, money(0));
    EXPECT_EQ(SplitAmount(false, money(-150)).plan, money(-150));
    // The way back from the split: 0 - 150 = -150, with the plan of 999 ignored. The plain layout
    // does the reverse and ignores the 5 and the 150.
    EXPECT_EQ(PositionAmount(true, money(999), money(0), money(150)), money(-150));
    EXPECT_EQ(PositionAmount(false, money(999), money(5), money(150)), money(999));
}

TEST(PositionCalcFields, TaskCodeForPrints)
{
    // SB_1 and SM_3 alone print as nothing, but the same marks after another prefix, or both
    // together as in SB_1_SM_2, leave the code whole. A test on the first letters would therefore
    // blank too much.
    const std::vector<std::pair<QString, QString>> cases = {
        {"SB_1", ""}, {"X_SB_1", "X_SB_1"}, {"SB_1_SM_2", "SB_1_SM_2"}, {"SM_3", ""},
        {"X_SM_3", "X_SM_3"}, {"ZAD1", "ZAD1"}, {"", ""},
    };
    for (const auto& [code, shown] : cases) EXPECT_EQ(KodZadFR(code), shown) << code.toStdString();
}

TEST(AmountText, AcceptedAndRefusedEntries)
{
    using S = TAmountText::Status;
    struct Case {
        QString text;
        S status;
        double value;
    };
    // An empty entry counts as 0, blanks between digits are dropped, and both comma and dot work
    // as the decimal mark. The bound lies between 999999999999.99 and 1000000000000, for either
    // sign. The long run of nines would not fit a 64-bit integer, yet it has to be reported as out
    // of range and not as text that is no number.
    const std::vector<Case> cases = {
        {"", S::Ok, 0},
        {"1 234,5", S::Ok, 1234.5},
        {"-7.25", S::Ok, -7.25},
        {"999999999999,99", S::Ok, 999999999999.99},
        {"12a", S::NotANumber, 0},
        {"1,2,3", S::NotANumber, 0},
        {"-", S::NotANumber, 0},
        {"1000000000000", S::OutOfRange, 0},
        {"-1000000000000", S::OutOfRange, 0},
        {"99999999999999999999999", S::OutOfRange, 0},
    };
    for (const Case& c : cases) {
        const TAmountText t = ParseAmountText(c.text);
        EXPECT_EQ(t.status, c.status) << c.text.toStdString();
        // The value is compared for accepted entries alone; the 0 in the refused rows is a filler.
        if (c.status == S::Ok) {
            EXPECT_EQ(t.value, money(c.value)) << c.text.toStdString();
        }
    }
}

TEST(AmountText, FieldRefusesWithTheMessages)
{
    ui::ScriptedDialogService dialogs;
    // The editor is given no dialog service, so its messages reach this one through the scope.
    // dialogs is declared first and therefore outlives the scope that points to it.
    ui::ScopedDialogService scoped(&dialogs);
    db::Connection conn;  // never attached: the memory tables need no database
    TPlanPositionEditor ed(conn);
    auto& m = ed.memBudzet_J_POZ;
    m.Append();
    // A refused entry shows its message and then throws Abort. The two refusals differ in kind: an
    // Error for text that is no number, a Warning for an amount out of range.
    EXPECT_THROW(m.FieldByName("PLAN").SetText(QStringLiteral("12a")), data::Abort);
    EXPECT_THROW(m.FieldByName("ZMIANA_P").SetText(QStringLiteral("1000000000000")), data::Abort);
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[0].kind, ui::DialogKind::Error);
    EXPECT_EQ(dialogs.shown()[0].text, kNotANumber);
    EXPECT_EQ(dialogs.shown()[1].kind, ui::DialogKind::Warning);
    EXPECT_EQ(dialogs.shown()[1].text, kOutOfRange);
    m.FieldByName("PLAN").SetText(QStringLiteral("1 234,5"));
    EXPECT_DOUBLE_EQ(m.FieldByName("PLAN").AsFloat(), 1234.5);
    auto& k = ed.kbmZadaniaK;
    // For the second table the test goes no further than the handler being attached; no text is
    // entered there.
    EXPECT_TRUE(k.FieldByName("PLAN").OnSetText != nullptr);
}

TEST(MismatchColour, ByTheSplitAndTheSelection)
{
    struct Case {
        const char* name;
        double sum, amount;
        bool selected;
        std::optional<TRgb> colour;
    };
    // A sum of 0 against a non-zero amount has its own colour, apart from the one for sources that
    // differ. Selection swaps each for a darker shade. The tolerance is exclusive: 100.0001
    // against 100 differs by exactly 0.0001 and stays uncoloured, 100.0002 is coloured.
    const std::vector<Case> cases = {
        {"no source, amount 0", 0, 0, false, std::nullopt},
        {"no source, amount 10", 0, 10, false, TRgb{255, 255, 170}},
        {"no source, selected", 0, 10, true, TRgb{128, 128, 0}},
        {"sources differ", 90, 100, false, TRgb{255, 204, 204}},
        {"sources differ, selected", 90, 100, true, TRgb{128, 0, 0}},
        {"within 0.0001", 100.0001, 100, false, std::nullopt},
        {"just above 0.0001", 100.0002, 100, false, TRgb{255, 204, 204}},
        {"sources match", 100, 100, false, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(MismatchColour(money(c.sum), money(c.amount), c.selected), c.colour) << c.name;
}

TEST(ZrFinSummary, DifferenceShownAboveTheThreshold)
{
    const TZrFinSummary shown = ZrFinSummaryOf(money(1000), money(999.99));
    EXPECT_TRUE(shown.roznicaVisible);
    EXPECT_EQ(shown.roznica, CurrencyText(money(0.01)));
    EXPECT_EQ(shown.suma, CurrencyText(money(1000)));
    EXPECT_EQ(shown.wartosc, CurrencyText(money(999.99)));
    // Built from digits and a scale of 7 because money() would round the extra 0.000005 away. A
    // difference that small must not bring up the difference field.
    EXPECT_FALSE(ZrFinSummaryOf(Decimal(10000000050, 7), money(1000)).roznicaVisible);  // 1000.000005
    // With nothing to sum the text is a bare 0, not an amount formatted by CurrencyText.
    const TZrFinSummary empty = EmptyZrFinSummary();
    EXPECT_EQ(empty.suma, QStringLiteral("0"));
    EXPECT_FALSE(empty.roznicaVisible);
}

TEST(ZrFinDictionary, SourcesOfferedByFlow)
{
    // W takes Z and refuses D, and D is its mirror image. For P and S a single accepted kind each
    // is pinned.
    EXPECT_TRUE(ZrFinAdmitted("W", "Z"));
    EXPECT_FALSE(ZrFinAdmitted("W", "D"));
    EXPECT_TRUE(ZrFinAdmitted("D", "D"));
    EXPECT_FALSE(ZrFinAdmitted("D", "Z"));
    EXPECT_TRUE(ZrFinAdmitted("P", "D"));
    EXPECT_TRUE(ZrFinAdmitted("S", "Z"));
}

TEST(PositionChecks, NegativePlanByPageFlowAndSwitches)
{
    struct Case {
        const char* name;
        TPositionPage page;
        QString flow;
        int blkMin, blkS;
        double plan;
        QString prefix;  // empty: no warning
        bool refused;
    };
    using P = TPositionPage;
    // Refusing does not replace the warning: with BlkMin 1 the message is still given and refused
    // is set as well. Blk_S decides whether flow S is looked at, so with 0 a plan of -1 passes
    // without a word even under BlkMin 1. The number in brackets follows the page.
    const std::vector<Case> cases = {
        {"income page warns", P::DochodyWydatki, "W", 0, 0, -1, "[1]", false},
        {"BlkMin refuses", P::DochodyWydatki, "D", 1, 0, -1, "[1]", true},
        {"funds skipped with Blk_S 0", P::DochodyWydatki, "S", 1, 0, -1, "", false},
        {"funds checked with Blk_S 1", P::DochodyWydatki, "S", 1, 1, -1, "[1]", true},
        {"revenue page numbers 2", P::PrzychodyRozchody, "P", 0, 0, -0.01, "[2]", false},
        {"zero is fine", P::DochodyWydatki, "W", 1, 1, 0, "", false},
    };
    for (const Case& c : cases) {
        // Fresh settings for each case, so a switch set by one row cannot leak into the next.
        TPositionSettings s;
        s.BlkMin = c.blkMin;
        s.Blk_S = c.blkS;
        const TCheckOutcome out = CheckNegativePlan(c.page, c.flow, s, money(c.plan));
        EXPECT_EQ(out.refused, c.refused) << c.name;
        if (c.prefix.isEmpty()) {
            EXPECT_TRUE(out.warnings.isEmpty()) << c.name;
        } else {
            // Asserted before warnings[0] is read. Unlike the EXPECT lines, a failure here ends
            // the whole test and the remaining cases do not run.
            ASSERT_EQ(out.warnings.size(), 1) << c.name;
            EXPECT_TRUE(out.warnings[0].startsWith(c.prefix + " Plan po zmianie jest ujemny.\n")) << c.name;
        }
    }
    TPositionSettings s;
    s.BlkMin = 1;
    // The check on a source takes no page or flow, carries number 3 and obeys BlkMin in the same
    // way.
    const TCheckOutcome src = CheckNegativeSourcePlan(s, money(-5));
    EXPECT_TRUE(src.refused);
    EXPECT_EQ(src.warnings, QStringList{"[3] Plan po zmianie jest ujemny.\nPrawdopodobnie nieprawidłowe źródło finansowania."});
}

TEST(PositionChecks, OneMessagePerMissingField)
{
    TPositionSettings all;
    // Every requirement is switched on, so whatever is missing from the lists below was left out
    // by the page or the flow.
    all.WymDzial = all.WymRozdzial = all.WymPar = all.WymPar4 = true;
    const auto msg = [](const char* name) { return QStringLiteral("Przed zapisaniem do bazy należy uzupełnić pole \"%1\"").arg(QString::fromUtf8(name)); };
    using P = TPositionPage;
    const TClassification empty;
    // The lists are compared in order: section, chapter, paragraph, fourth digit. Flow S drops the
    // fourth digit, the revenue page drops section and chapter, and the task page asks for
    // nothing.
    EXPECT_EQ(CheckRequiredClassification(P::DochodyWydatki, "W", all, empty).errors,
              (QStringList{msg("Dział"), msg("Rozdział"), msg("Paragraf"), msg("Paragraf 4-ta cyfra")}));
    EXPECT_EQ(CheckRequiredClassification(P::DochodyWydatki, "S", all, empty).errors,
              (QStringList{msg("Dział"), msg("Rozdział"), msg("Paragraf")}));
    EXPECT_EQ(CheckRequiredClassification(P::PrzychodyRozchody, "P", all, empty).errors,
              (QStringList{msg("Paragraf"), msg("Paragraf 4-ta cyfra")}));
    EXPECT_TRUE(CheckRequiredClassification(P::Zadania, "Z", all, empty).errors.isEmpty());
    TPositionSettings parOnly;
    parOnly.WymPar = true;
    // An empty field counts only if its switch is on: chapter and fourth digit are empty too, but
    // the paragraph alone is reported. The last check turns it round, with the paragraph filled
    // and the rest empty.
    const TCheckOutcome out = CheckRequiredClassification(P::DochodyWydatki, "W", parOnly, {"801", "", "", ""});
    EXPECT_EQ(out.errors, QStringList{msg("Paragraf")});
    EXPECT_TRUE(out.refused);
    EXPECT_FALSE(CheckRequiredClassification(P::DochodyWydatki, "W", parOnly, {"", "", "421", ""}).refused);
}

TEST(PositionFlows, PageAndRadioGiveTheFlow)
{
    using P = TPositionPage;
    EXPECT_EQ(TPlanPositionEditor::FlowOf(P::DochodyWydatki, "D"), "D");
    EXPECT_EQ(TPlanPositionEditor::FlowOf(P::DochodyWydatki, "S"), "S");
    EXPECT_EQ(TPlanPositionEditor::FlowOf(P::DochodyWydatki, "W"), "W");
    EXPECT_EQ(TPlanPositionEditor::FlowOf(P::PrzychodyRozchody, "P"), "P");
    EXPECT_EQ(TPlanPositionEditor::FlowOf(P::PrzychodyRozchody, "R"), "R");
    // The task page ignores the radio value: W goes in and Z comes out.
    EXPECT_EQ(TPlanPositionEditor::FlowOf(P::Zadania, "W"), "Z");
}

// ---- the memory tables -----------------------------------------------------------------------

class PositionTableTest : public ::testing::Test {
protected:
    // The fields have to exist before Open, and the lookup pointer has to be set before the editor
    // is built from lookups.
    PositionTableTest()
    {
        planPoZ.AddField(data::FieldDef::data("DZIAL", data::FieldType::String, 3));
        planPoZ.AddField(data::FieldDef::data("ROZDZIAL", data::FieldType::String, 5));
        planPoZ.AddField(data::FieldDef::data("PAR", data::FieldType::String, 3));
        planPoZ.AddField(data::FieldDef::data("PAR4", data::FieldType::String, 1));
        planPoZ.AddField(data::FieldDef::data("ID_ZADANIA", data::FieldType::Integer));
        planPoZ.AddField(data::FieldDef::data("ID_ZRFIN", data::FieldType::Integer));
        planPoZ.AddField(data::FieldDef::data("ID_KONTR", data::FieldType::Integer));
        planPoZ.AddField(data::FieldDef::data("PLANPOZ", data::FieldType::Float));
        planPoZ.Open();
        lookups.qryPlanPoZ = &planPoZ;
        ed = std::make_unique<TPlanPositionEditor>(conn, lookups);
    }
    // Adds a plan before. Apart from the paragraph the classification is fixed, and it equals the
    // one position() writes, so a matching par is what links the two rows.
    void before(const QString& par, double value)
    {
        planPoZ.Append();
        // The first entry spells out std::pair to fix the element type; the bare braces after it
        // convert to that type.
        for (auto [f, v] : {std::pair{"DZIAL", QVariant("801")}, {"ROZDZIAL", QVariant("80101")}, {"PAR", QVariant(par)},
                            {"PAR4", QVariant("0")}, {"ID_ZADANIA", QVariant(0)}, {"ID_ZRFIN", QVariant(0)}, {"ID_KONTR", QVariant(0)}})
            planPoZ.FieldByName(f).SetValue(v);
        planPoZ.FieldByName("PLANPOZ").SetValue(value);
        planPoZ.Post();
    }
    // Posts a position in the plain layout and leaves it current, which later reads and
    // UpdateCurrent rely on. A par already used in the same test makes Post throw Abort.
    void position(const QString& par, double plan)
    {
        auto& m = ed->memBudzet_J_POZ;
        m.Append();
        m.FieldByName("DZIAL").SetValue("801");
        m.FieldByName("ROZDZIAL").SetValue("80101");
        m.FieldByName("PAR").SetValue(par);
        m.FieldByName("PAR4").SetValue("0");
        m.FieldByName("PLAN").SetValue(plan);
        m.Post();
    }

    // Members are destroyed in reverse order, so the editor goes first, while the connection,
    // planPoZ and the dialog service it works with still exist.
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped{&dialogs};
    db::Connection conn;
    data::MemTable planPoZ;
    TPositionLookups lookups;
    std::unique_ptr<TPlanPositionEditor> ed;
};

TEST_F(PositionTableTest, StoredFieldsInOrderAndLookedUpPlanBefore)
{
    const QStringList stored = {"JEDNOSTKA", "DZIAL",    "ROZDZIAL", "PAR",      "PAR4",    "PLAN",  "ID_ZADANIA",
                                "ZMIANA",    "ZMIANA_P", "ZMIANA_M", "ai",       "ID_ZRFIN", "ID_KONTR", "STAT_KONTR",
                                "PRZEPLYW",  "idd",      "sZrFin",   "ID_ZHIST", "IDD_SRC", "POSTED", "UWAGI"};
    // Compared by index, so a column inserted among these fails as surely as a renamed one. Fields
    // after the last stored one are not looked at.
    for (int i = 0; i < stored.size(); ++i) EXPECT_EQ(ed->memBudzet_J_POZ.FieldAt(i).FieldName(), stored[i]);
    before("421", 1000);
    position("421", 1200);
    const auto& m = ed->memBudzet_J_POZ;
    // The plan before comes from planPoZ by lookup; from it follow 1200 - 1000 = 200 and 200 /
    // 1000 = 20 %.
    EXPECT_DOUBLE_EQ(m.FieldByName("PlanPoZm").AsFloat(), 1000);
    EXPECT_EQ(m.FieldByName("PlanNowy").AsDecimal(), money(200));
    EXPECT_NEAR(m.FieldByName("5_6").AsFloat(), 20.0, 1e-9);
    // No other lookup table was set, so the columns depending on one must be empty, not 0.
    EXPECT_TRUE(m.FieldByName("8_10").IsNull());
    EXPECT_TRUE(m.FieldByName("Wyk1").IsNull());
    EXPECT_TRUE(m.FieldByName("8_12").IsNull());
    EXPECT_EQ(m.FieldByName("idd").AsInteger(), 1);
    EXPECT_EQ(m.FieldByName("POSTED").AsInteger(), 1);  // a new row is written at the next save
}

TEST_F(PositionTableTest, DuplicateClassificationStaysInEdit)
{
    position("421", 1);
    auto& m = ed->memBudzet_J_POZ;
    m.Append();
    m.FieldByName("DZIAL").SetValue("801");
    m.FieldByName("ROZDZIAL").SetValue("80101");
    m.FieldByName("PAR").SetValue("421");
    m.FieldByName("PAR4").SetValue("0");
    // The refused row stays in Insert with its values, so the user can correct the classification
    // and post again.
    EXPECT_THROW(m.Post(), data::Abort);
    EXPECT_EQ(m.State(), data::DataSetState::Insert);
    EXPECT_EQ(dialogs.texts(), QStringList{kDuplicatePosition});
}

TEST_F(PositionTableTest, TotalsSumAtCurrencyPrecisionAndRatiosOfTotals)
{
    position("421", 8.333);
    position("422", 8.333);
    ed->ComputeColumnTotals();
    // 8.333 + 8.333 = 16.6660 at four places. Rounding rows to two places first would give 16.66.
    EXPECT_EQ(ed->ColumnTotals.sum("PLAN"), Decimal(166660, 4));
    EXPECT_FALSE(ed->ColumnTotals.p5_6.has_value());  // no plan before: empty, not a sum of empties

    // Clears the first pair of rows; without this the second 421 would be refused as a duplicate.
    ed->memBudzet_J_POZ.EmptyTable();
    before("421", 100);
    before("422", 300);
    position("421", 150);  // row: +50 %
    position("422", 100);  // row: -66.67 %
    ed->ComputeColumnTotals();
    ASSERT_TRUE(ed->ColumnTotals.p5_6.has_value());
    // The ratio is taken from the totals: 250 against 400 is -150, or -37.5 %. Adding the two row
    // percentages would give about -16.67.
    EXPECT_NEAR(*ed->ColumnTotals.p5_6, -150.0 * 100 / 400, 1e-9);
    EXPECT_EQ(ed->ColumnTotals.text("PlanNowy"), CurrencyText(money(-150)));
    EXPECT_EQ(ed->ColumnTotals.text("Wyk1"), QString());
}

TEST_F(PositionTableTest, RunningTotalsFollowPostsInsertsAndDeletesAsASumOverEveryRow)
{
    before("421", 100);
    before("422", 300);
    position("421", 150);
    position("422", 100.005);
    position("423", 7);
    auto& m = ed->memBudzet_J_POZ;
    const QStringList fields = SummedPositionFields();
    TColumnSums sums;
    // idd is the key by which the running sums remember what each row contributed.
    sums.Reset(m, fields, QStringLiteral("idd"));
    // Recomputes everything from the table and demands exact equality, so drift from repeated
    // adding and subtracting would show.
    const auto same = [&](const char* after) {
        const TColumnTotals running = sums.Totals(false), full = ComputeColumnTotals(m, fields, false);
        EXPECT_EQ(running.sums, full.sums) << after;
        EXPECT_EQ(running.p5_6, full.p5_6) << after;
        EXPECT_EQ(running.p8_14, full.p8_14) << after;
    };
    same("a reset");
    m.First();
    m.Edit();
    m.FieldByName("PLAN").SetValue(90.125);
    m.Post();
    // Called after Post, with the edited row still current: its old share of 150 has to be
    // replaced by 90.125, not added to.
    sums.UpdateCurrent(m);
    same("an edit");
    position("424", 12.5);
    sums.UpdateCurrent(m);
    same("an append");
    m.First();
    m.Next();
    // The key is read before Delete, since afterwards the deleted row can no longer be asked for
    // it.
    const QVariant key = m.FieldByName("idd").Value();
    m.Delete();
    sums.Remove(key);
    same("a delete");
    // Removing an unknown key must change nothing; otherwise the row would be subtracted twice.
    sums.Remove(key);
    same("a key removed twice");
}

TEST(PositionEditorLayout, ChangeLayoutAndEditabilityRules)
{
    // With bmPlans KP uses the change layout and PB does not, even with 9. With bmWnioski the
    // second argument must be true, and PB then needs 9, while KP has it at 1 already.
    EXPECT_TRUE(IsChangeLayout(bmPlans, true, "KP", 1));
    EXPECT_FALSE(IsChangeLayout(bmPlans, true, "PB", 9));
    EXPECT_FALSE(IsChangeLayout(bmWnioski, false, "", 0));
    EXPECT_FALSE(IsChangeLayout(bmWnioski, true, "PB", 1));
    EXPECT_TRUE(IsChangeLayout(bmWnioski, true, "PB", 9));
    EXPECT_TRUE(IsChangeLayout(bmWnioski, true, "KP", 1));
    // The flag blocks a version unless the right is rlYes. 9 and 10 stay closed even with that
    // right.
    EXPECT_TRUE(VersionEditable(1, false, core::rlNone));
    EXPECT_FALSE(VersionEditable(1, true, core::rlNone));
    EXPECT_TRUE(VersionEditable(0, true, core::rlYes));
    EXPECT_FALSE(VersionEditable(9, false, core::rlYes));
    EXPECT_FALSE(VersionEditable(10, false, core::rlYes));
}

TEST_F(PositionTableTest, IncreaseAndDecreaseExcludeEachOther)
{
    auto& m = ed->memBudzet_J_POZ;
    m.Append();
    m.FieldByName("ZMIANA_M").SetValue(7.0);
    m.FieldByName("ZMIANA_P").SetText("5");
    // Entering an increase of 5 clears the earlier decrease of 7, so a row does not hold both. The
    // exit methods act after the text is in the field.
    ed->PositionIncreaseExit();
    EXPECT_DOUBLE_EQ(m.FieldByName("ZMIANA_M").AsFloat(), 0);
    m.FieldByName("ZMIANA_M").SetText("0");
    ed->PositionDecreaseExit();  // 0 leaves the increase alone
    EXPECT_DOUBLE_EQ(m.FieldByName("ZMIANA_P").AsFloat(), 5);
    m.FieldByName("ZMIANA_M").SetText("2");
    ed->PositionDecreaseExit();
    EXPECT_DOUBLE_EQ(m.FieldByName("ZMIANA_P").AsFloat(), 0);
}
