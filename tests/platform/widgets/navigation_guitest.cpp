// The navigator bar, the search edit and the collapsible band over a memory table, offscreen.
#include "platform/data/DataError.h"
#include "platform/data/MemTable.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/LocateEdit.h"
#include "platform/ui/NavigatorBar.h"

#include <QFocusEvent>
#include <functional>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tarvo::data;
using namespace tarvo::ui;

namespace {

struct Names {
    MemTable t;
    Names()
    {
        t.AddField(FieldDef::data("NAZWA", FieldType::String, 40));
        t.Open();
        for (const char* n : {"Biblioteka", "Przedszkole", "Szkoła", "szkoła muzyczna"}) {
            t.Append();
            t.FieldByName("NAZWA").SetAsString(QString::fromUtf8(n));
            t.Post();
        }
        t.First();
    }
};

bool enabled(NavigatorBar& nav, NavButton b) { return nav.button(b)->isEnabled(); }

}  // namespace

TEST(NavigatorBar, ButtonsFollowTheStateAndTheWindowsPermission)
{
    Names n;
    NavigatorBar nav;
    nav.setDataSet(&n.t);
    EXPECT_FALSE(enabled(nav, NavButton::First));  // on the first row
    EXPECT_TRUE(enabled(nav, NavButton::Next));
    EXPECT_TRUE(enabled(nav, NavButton::Edit));
    EXPECT_FALSE(enabled(nav, NavButton::Post));

    nav.click(NavButton::Last);
    EXPECT_EQ(n.t.RecNo(), 4);
    EXPECT_FALSE(enabled(nav, NavButton::Next));
    nav.click(NavButton::Edit);
    EXPECT_EQ(n.t.State(), DataSetState::Edit);
    EXPECT_TRUE(enabled(nav, NavButton::Post));
    EXPECT_TRUE(enabled(nav, NavButton::Cancel));
    EXPECT_FALSE(enabled(nav, NavButton::Next));
    nav.click(NavButton::Cancel);
    EXPECT_EQ(n.t.State(), DataSetState::Browse);

    nav.setEditingAllowed(false);
    for (NavButton b : {NavButton::Insert, NavButton::Delete, NavButton::Edit, NavButton::Post, NavButton::Cancel})
        EXPECT_FALSE(enabled(nav, b)) << int(b);
    EXPECT_TRUE(enabled(nav, NavButton::First));

    nav.setButtonsVisible({NavButton::First, NavButton::Last});
    nav.show();
    EXPECT_TRUE(nav.button(NavButton::First)->isVisible());
    EXPECT_FALSE(nav.button(NavButton::Delete)->isVisible());
}

// The question before a delete: "Nie" and Enter (its default button) keep the row, "Tak" deletes it.
TEST(NavigatorBar, ADeleteAsksFirst)
{
    Names n;
    ScriptedDialogService dialogs;
    ScopedDialogService scoped(&dialogs);
    NavigatorBar nav;
    nav.setDataSet(&n.t);
    dialogs.answer(Button::No);
    nav.click(NavButton::Delete);
    EXPECT_EQ(n.t.RecordCount(), 4);
    dialogs.pressEnter();
    nav.click(NavButton::Delete);
    EXPECT_EQ(n.t.RecordCount(), 4);
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown().back().text, QStringLiteral("Usunąć bieżący rekord?"));
    dialogs.answer(Button::Yes);
    nav.click(NavButton::Delete);
    EXPECT_EQ(n.t.RecordCount(), 3);
}

TEST(NavigatorBar, BeforeActionMaySkipTheOperation)
{
    Names n;
    NavigatorBar nav;
    nav.setDataSet(&n.t);
    std::vector<NavButton> asked;
    bool allow = false;
    nav.BeforeAction = [&](NavButton b) {
        asked.push_back(b);
        return allow;
    };
    nav.click(NavButton::Next);
    EXPECT_EQ(n.t.RecNo(), 1);
    nav.click(NavButton::Edit);
    EXPECT_EQ(n.t.State(), DataSetState::Browse);
    allow = true;
    nav.click(NavButton::Next);
    EXPECT_EQ(n.t.RecNo(), 2);
    // An abort thrown by the hook is silent and skips the operation as well.
    nav.BeforeAction = [](NavButton) -> bool { throw Abort(); };
    nav.click(NavButton::Next);
    EXPECT_EQ(n.t.RecNo(), 2);
    EXPECT_EQ(asked, (std::vector<NavButton>{NavButton::Next, NavButton::Edit, NavButton::Next}));
}

// A memory table's rows live only in memory: the refresh button, which reopens what it shows,
// is off over one unless its owner gives the reload; the click then runs the owner's reload and
// the rows stay.
TEST(NavigatorBar, RefreshOverAMemoryTableRunsItsOwnersReloadOrIsOff)
{
    Names n;
    NavigatorBar nav;
    nav.setDataSet(&n.t);
    EXPECT_FALSE(enabled(nav, NavButton::Refresh));
    nav.click(NavButton::Refresh);
    EXPECT_EQ(n.t.RecordCount(), 4);
    int reloads = 0;
    nav.setReload([&] { ++reloads; });
    EXPECT_TRUE(enabled(nav, NavButton::Refresh));
    nav.click(NavButton::Refresh);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(n.t.RecordCount(), 4);
    // Not while a row is in edit.
    nav.click(NavButton::Edit);
    EXPECT_FALSE(enabled(nav, NavButton::Refresh));
    nav.click(NavButton::Cancel);
    EXPECT_TRUE(enabled(nav, NavButton::Refresh));
}

TEST(LocateEdit, FindsTheFirstRowBeginningWithTheTypedTextIgnoringCase)
{
    Names n;
    LocateEdit edit;
    edit.bind(&n.t, "NAZWA");
    QTest::keyClicks(&edit, "SZK");
    EXPECT_EQ(n.t.RecNo(), 3);
    EXPECT_FALSE(edit.locate("Szkoła x"));
    edit.locate(QString());
    EXPECT_EQ(n.t.RecNo(), 1);
    EXPECT_FALSE(edit.locate("koła"));  // a prefix, not a part
    QFocusEvent leave(QEvent::FocusOut);
    QCoreApplication::sendEvent(&edit, &leave);
    EXPECT_TRUE(edit.text().isEmpty());
}

TEST(CollapsibleBand, TheCaptionFoldsTheContent)
{
    CollapsibleBand band("Zadania standardowe");
    band.show();
    EXPECT_TRUE(band.content()->isVisible());
    band.captionButton()->click();
    EXPECT_FALSE(band.isExpanded());
    EXPECT_FALSE(band.content()->isVisible());
    band.setExpanded(true);
    EXPECT_TRUE(band.content()->isVisible());
}

// The bar hears of a move after the dataset knows whether it stands first or last: a row found
// by Locate, and the last row reached by Last(), show the bar's buttons as the row stands.
TEST(NavigatorBar, AMoveMadeElsewhereShowsTheNewRowsButtons)
{
    Names n;
    NavigatorBar nav;
    nav.setDataSet(&n.t);
    const struct {
        const char* what;
        std::function<void()> move;
        bool first, next;
    } cases[] = {
        // On the last row there is nothing to go on to, whichever way the row was reached.
        {"Locate of the last row", [&] { ASSERT_TRUE(n.t.Locate(QStringLiteral("NAZWA"), QStringLiteral("szkoła muzyczna"))); }, true, false},
        {"Last()", [&] { n.t.Last(); }, true, false},
        {"First()", [&] { n.t.First(); }, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.move();
        EXPECT_EQ(enabled(nav, NavButton::First), c.first);
        EXPECT_EQ(enabled(nav, NavButton::Prior), c.first);
        EXPECT_EQ(enabled(nav, NavButton::Next), c.next);
        EXPECT_EQ(enabled(nav, NavButton::Last), c.next);
    }
}

// The moves follow the rows the list holds as it changes: with no row or one row none is open,
// a row added after the only one opens the moves back, a filter that leaves one row shuts them.
TEST(NavigatorBar, TheMovesFollowTheRowsOfTheListAsItChanges)
{
    MemTable t;
    t.AddField(FieldDef::data("NAZWA", FieldType::String, 40));
    t.Open();
    NavigatorBar nav;
    nav.setDataSet(&t);
    const auto add = [&](const char* name) {
        t.Append();
        t.FieldByName("NAZWA").SetAsString(QString::fromUtf8(name));
        t.Post();
    };
    const struct {
        const char* what;
        std::function<void()> change;
        bool back, on;
    } cases[] = {
        {"no row", [] {}, false, false},
        {"one row added", [&] { add("Biblioteka"); }, false, false},
        {"the one row, first", [&] { t.First(); }, false, false},
        {"a second row added after it", [&] { add("Szkoła"); }, true, false},
        {"back to the first", [&] { nav.click(NavButton::Prior); }, false, true},
        {"a filter leaving one row", [&] {
             t.OnFilterRecord = [](DataSet& d) { return d.FieldByName("NAZWA").AsString() == QStringLiteral("Szkoła"); };
             t.SetFiltered(true);
         }, false, false},
        {"the filter off", [&] { t.SetFiltered(false); t.Last(); }, true, false},
        {"the last row deleted", [&] { t.Delete(); }, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(enabled(nav, NavButton::First), c.back);
        EXPECT_EQ(enabled(nav, NavButton::Prior), c.back);
        EXPECT_EQ(enabled(nav, NavButton::Next), c.on);
        EXPECT_EQ(enabled(nav, NavButton::Last), c.on);
    }
}
