// The entry aids of the position pages on memory tables: the section rule, the fourth digit, the
// last-year percentage, the ±1 scroll bar, the pickers a flow shows, the keys and the order of
// the source dictionary.
#include "unit_budget/positions/PositionEntryAids.h"

#include "platform/data/MemTable.h"

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::unit_budget;
using data::FieldDef;
using data::FieldType;

namespace {

struct Rows : data::MemTable {
    Rows()
    {
        for (const char* f : {"DZIAL", "ROZDZIAL", "PAR4"}) AddField(FieldDef::data(f, FieldType::String, 5));
        for (const char* f : {"PLAN", "PlanUb", "8_10"}) AddField(FieldDef::data(f, FieldType::Float));
        Open();
    }
    void add(const QString& dzial, const QString& rozdzial, double planUb = 0)
    {
        Append();
        FieldByName("DZIAL").SetValue(dzial);
        FieldByName("ROZDZIAL").SetValue(rozdzial);
        FieldByName("PlanUb").SetValue(planUb);
        Post();
    }
};

// Chapters filtered by the section the rule names, as the data module's list is.
struct Chapters : data::MemTable {
    // ApplySectionRule receives this string along with the table and must set it for the filter to
    // narrow to the new section. While it is empty, every chapter passes.
    QString section;
    Chapters()
    {
        AddField(FieldDef::data("DZIAL", FieldType::String, 3));
        AddField(FieldDef::data("ROZDZIAL", FieldType::String, 5));
        // The lambda keeps this, so the object has to stay where it was built.
        OnFilterRecord = [this](data::DataSet& d) { return section.isEmpty() || d.FieldByName("DZIAL").AsString() == section; };
        SetFiltered(true);
        Open();
        // Section 801 gets two chapters so that keeping 80102 can be told apart from falling back
        // to the first, 80101.
        for (auto [d, r] : {std::pair{"750", "75011"}, {"801", "80101"}, {"801", "80102"}}) {
            Append();
            FieldByName("DZIAL").SetValue(d);
            FieldByName("ROZDZIAL").SetValue(r);
            Post();
        }
    }
};

}  // namespace

TEST(PositionEntryAids, SectionRule)
{
    struct Case {
        const char* chapterBefore;
        const char* section;
        bool changed;
        const char* chapterAfter;
    };
    // The result tells whether the chapter was replaced, not the section. In the second case the
    // section moves from 750 to 801, but 80102 already belongs to it, so the answer is false. A
    // chapter that is empty or from another section gives way to the first one of the new section.
    for (const Case c : {Case{"75011", "801", true, "80101"}, Case{"80102", "801", false, "80102"}, Case{"", "801", true, "80101"},
                         Case{"80101", "750", true, "75011"}}) {
        // New tables for each case, because the section left in the filter would hide chapters
        // from the next.
        Rows rows;
        Chapters chapters;
        rows.add("750", c.chapterBefore);
        // The rule does nothing unless the row is in edit, as the end of this test shows.
        rows.Edit();
        EXPECT_EQ(ApplySectionRule(rows, chapters, chapters.section, c.section), c.changed) << c.chapterBefore << " " << c.section;
        EXPECT_EQ(rows.FieldByName("DZIAL").AsString(), c.section);
        EXPECT_EQ(rows.FieldByName("ROZDZIAL").AsString(), c.chapterAfter);
        rows.Post();
    }
    // Outside an edit nothing changes.
    Rows rows;
    Chapters chapters;
    rows.add("750", "75011");
    EXPECT_FALSE(ApplySectionRule(rows, chapters, chapters.section, "801"));
    EXPECT_EQ(rows.FieldByName("DZIAL").AsString(), "750");
}

TEST(PositionEntryAids, FourthDigitAndPercent)
{
    Rows rows;
    rows.add("801", "80101", 2000);
    FourthDigitEntered(rows);
    EXPECT_EQ(rows.FieldByName("PAR4").AsString(), "");  // not edited: left alone
    rows.Edit();
    FourthDigitEntered(rows);
    EXPECT_EQ(rows.FieldByName("PAR4").AsString(), "0");
    // Leaves edit mode, so that the next call has to open the row itself.
    rows.Post();
    // PlanUb 2 000 and 110.0 % give 2 200.00; the row goes into edit by itself.
    PercentChanged(rows, 110.0);
    EXPECT_TRUE(rows.IsEditing());
    EXPECT_DOUBLE_EQ(rows.FieldByName("PLAN").AsFloat(), 2200.0);
    rows.Post();
    // 2 000 at 33.3 % is 666.00. It is worked out from PlanUb again, not from the 2 200 now in
    // PLAN.
    PercentChanged(rows, 33.3);
    EXPECT_DOUBLE_EQ(rows.FieldByName("PLAN").AsFloat(), 666.0);
    rows.Post();
    rows.FieldByName("8_10");
    EXPECT_TRUE(PercentBoxValue(rows, false).has_value());
    EXPECT_FALSE(PercentBoxValue(rows, true).has_value());  // change layout: hidden
    rows.add("801", "80101", 0);
    EXPECT_FALSE(PercentBoxValue(rows, false).has_value());  // PlanUb 0: hidden
    // With PlanUb 0 there is nothing to take a percentage of, so the row must not even enter edit.
    PercentChanged(rows, 50);
    EXPECT_FALSE(rows.IsEditing());
}

TEST(PositionEntryAids, ScrollBarStaysAtItsEndOnTheLastRow)
{
    Rows rows;
    for (int i = 0; i < 3; ++i) rows.add("801", QStringLiteral("8010%1").arg(i));
    // Record numbers start at 1, so this is the middle of three rows.
    rows.SetRecNo(2);
    // The second argument is where the bar stands, the third the direction pressed, and the result
    // is where it must stand next. Back at 0 it can be pressed either way again.
    EXPECT_EQ(ScrollBarPressed(rows, 0, +1), 0);  // to the last row, back to the middle
    EXPECT_EQ(rows.RecNo(), 3);
    EXPECT_EQ(ScrollBarPressed(rows, 0, +1), 1);  // on the last row: stays down
    EXPECT_EQ(rows.RecNo(), 3);
    EXPECT_EQ(ScrollBarPressed(rows, 1, +1), 1);  // already at its end: nothing
    // Leaving an end takes a press of its own: the bar returns to the middle and the record stays
    // at 3, so the next press is the first to move.
    EXPECT_EQ(ScrollBarPressed(rows, 1, -1), 0);  // up: only back to the middle
    EXPECT_EQ(rows.RecNo(), 3);
    EXPECT_EQ(ScrollBarPressed(rows, 0, -1), 0);  // up again moves
    EXPECT_EQ(rows.RecNo(), 2);
    rows.First();
    // The first row mirrors the last: the bar stays at -1 and the record does not change.
    EXPECT_EQ(ScrollBarPressed(rows, 0, -1), -1);
    EXPECT_EQ(rows.RecNo(), 1);
    rows.Close();
    // A closed table has no rows to move through, and the bar simply goes back to the middle.
    EXPECT_EQ(ScrollBarPressed(rows, 0, +1), 0);
}

TEST(PositionEntryAids, FlowWidgets)
{
    struct Case {
        const char* flow;
        bool extra;
        bool task, par4, sources;
    };
    // The extra flag is tried with S alone, where it opens the task picker and leaves the fourth
    // digit and the sources hidden. P differs from W and D by having no sources box.
    for (const Case c : {Case{"W", false, true, true, true}, Case{"D", false, true, true, true}, Case{"S", false, false, false, false},
                         Case{"S", true, true, false, false}, Case{"P", false, true, true, false}}) {
        const TFlowWidgets w = FlowWidgets(QString::fromLatin1(c.flow), c.extra);
        EXPECT_EQ(w.taskPicker, c.task) << c.flow << c.extra;
        EXPECT_EQ(w.fourthDigit, c.par4) << c.flow;
        EXPECT_EQ(w.sourcesBox, c.sources) << c.flow;
    }
}

TEST(PositionEntryAids, Keys)
{
    // Qt marks keys of the numeric pad with KeypadModifier, which is how the two plus keys are
    // told apart.
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, pad = Qt::ControlModifier | Qt::KeypadModifier;
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        bool positions, income, plans, popup, working;
        TKeyAction action;
        bool consumed;
    };
    // Action and consumed are separate answers. Ctrl and the keypad plus outside a working version
    // does nothing but is still consumed, so it goes no further; Ctrl+N and F5 do act and yet are
    // passed on. An additional Shift makes the plus a different key, and an open list keeps Return
    // for itself.
    const Case cases[] = {
        {Qt::Key_Plus, pad, true, true, false, false, true, TKeyAction::InsertRow, true},
        {Qt::Key_Plus, pad, true, true, false, false, false, TKeyAction::None, true},  // not a working version
        {Qt::Key_Plus, ctrl, true, true, false, false, true, TKeyAction::None, false},  // not the keypad
        {Qt::Key_Plus, pad | Qt::ShiftModifier, true, true, false, false, true, TKeyAction::None, false},
        {Qt::Key_Asterisk, pad, true, false, false, false, true, TKeyAction::FocusGrid, true},
        {Qt::Key_Return, {}, true, true, false, false, true, TKeyAction::NextControl, true},
        {Qt::Key_Return, {}, true, true, false, true, true, TKeyAction::None, false},  // the open list takes it
        {Qt::Key_Left, ctrl, true, false, false, false, true, TKeyAction::PriorControl, true},
        {Qt::Key_Right, ctrl, true, false, false, false, true, TKeyAction::NextControl, true},
        {Qt::Key_Z, ctrl, true, true, false, false, true, TKeyAction::CancelEdit, true},
        {Qt::Key_N, ctrl, true, true, false, false, true, TKeyAction::ToggleMismatch, false},
        {Qt::Key_N, ctrl, true, false, false, false, true, TKeyAction::None, false},
        {Qt::Key_F5, {}, false, false, true, false, true, TKeyAction::UnitSearch, false},
        {Qt::Key_Return, {}, false, false, true, false, true, TKeyAction::None, false},  // not a positions page
    };
    for (const Case& c : cases) {
        // The fields are passed by position, and four neighbouring ones are bool, so a changed
        // order would still compile.
        const TKeyOutcome o = PositionPageKey({c.key, c.mods, c.positions, c.income, c.plans, c.popup, c.working});
        EXPECT_EQ(o.action, c.action) << c.key;
        EXPECT_EQ(o.consumed, c.consumed) << c.key;
    }
    // Ctrl with Delete or Insert is swallowed and the keypad mark makes no difference, but Shift
    // as well, or no Ctrl, lets the key through.
    EXPECT_TRUE(SwallowedKey(Qt::Key_Delete, Qt::ControlModifier));
    EXPECT_TRUE(SwallowedKey(Qt::Key_Insert, Qt::ControlModifier | Qt::KeypadModifier));
    EXPECT_FALSE(SwallowedKey(Qt::Key_Delete, Qt::NoModifier));
    EXPECT_FALSE(SwallowedKey(Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier));
}

TEST(PositionEntryAids, SourceOrder)
{
    // An empty or unknown name falls back to KOD_ZRFIN, so the dictionary has a valid order
    // whatever is passed.
    EXPECT_EQ(ZrFinSortField("NAZWA"), "NAZWA");
    EXPECT_EQ(ZrFinSortField("KOD_ZRFIN"), "KOD_ZRFIN");
    EXPECT_EQ(ZrFinSortField(""), "KOD_ZRFIN");
    EXPECT_EQ(ZrFinSortField("cokolwiek"), "KOD_ZRFIN");
}

TEST(PositionEntryAids, ExpectedExecutionFlowAndYear)
{
    struct Case {
        const char *flow, *typspr;
        bool planMode;
        const char *wantFlow, *wantYear;
    };
    // W keeps its own flow, while S, P and Z are read as D. The year steps back from 2011 to 2010
    // when plan mode and PB come together; PB without plan mode, or KP within it, keeps 2011.
    for (const Case c : {Case{"W", "PB", true, "W", "2010"}, Case{"D", "PB", false, "D", "2011"}, Case{"S", "PB", true, "D", "2010"},
                         Case{"P", "KP", true, "D", "2011"}, Case{"Z", "PB", true, "D", "2010"}}) {
        const TExpectedExecutionChoice e = ExpectedExecutionChoice(QLatin1String(c.flow), QStringLiteral("2011"), QLatin1String(c.typspr), c.planMode);
        EXPECT_EQ(e.flow, c.wantFlow) << c.flow << c.typspr << c.planMode;
        EXPECT_EQ(e.year, c.wantYear) << c.flow << c.typspr << c.planMode;
    }
}
