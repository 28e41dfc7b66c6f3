// The structural-funds rules without a database: the index, the checks before a write, the
// voivodeship list and the row colours.

#include "multiyear/eufunds/FundStruktRules.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <algorithm>
#include <map>

using namespace tarvo::multiyear;

namespace {

// One call of CheckKlasUE: the item as entered, the parent as looked up (empty when none was
// found), and the result wanted. The dates and the level are compared only when refusal is empty,
// so the refused rows leave them blank or 0.
struct CheckCase {
    const char* name;
    TKlasUEItem item;
    // Separate from the parent id inside the item. An item with no parent id at all is refused,
    // while parent id 0 with nothing found here is accepted as a root.
    std::optional<TKlasUEParent> parent;
    QString refusal;
    QDate dataOd, dataDo;
    int poziom;
};

}  // namespace

TEST(FundStruktRules, ItemChecksRefuseOrFillFromTheParent)
{
    // Level 2, so an accepted child must come out at level 3. Its dates are what a child with
    // blank dates takes over.
    const TKlasUEParent programme{2, QDate(2007, 1, 1), QDate(2013, 12, 31)};
    const QDate d1(2010, 5, 1), d2(2012, 1, 1);
    // Some rows fix the order of the checks. "new and empty" lacks everything, yet the missing
    // code is what gets reported. "end before the parent's start" leaves the start blank: it is
    // refused only because the start is first filled with 2007-01-01 and then compared with
    // 2006-01-01. The root row enters level 4 and must leave with 1, so an entered level does not
    // survive.
    const CheckCase cases[] = {
        // A new item without a parent is told what it lacks: its code first, then its parent.
        {"new and empty", {0, std::nullopt, QString(), false, {}, {}, 0}, std::nullopt, kKlasUENoKod, {}, {}, 0},
        {"new without parent", {0, std::nullopt, QStringLiteral("X"), true, {}, {}, 0}, std::nullopt, kKlasUENoParent, {}, {}, 0},
        {"own parent", {7, 7, QStringLiteral("X"), true, {}, {}, 0}, std::nullopt, kKlasUESelfParent, {}, {}, 0},
        {"no code", {7, 3, QStringLiteral("  "), true, {}, {}, 0}, programme, kKlasUENoKod, {}, {}, 0},
        {"parent cleared", {7, std::nullopt, QStringLiteral("X"), true, {}, {}, 0}, std::nullopt, kKlasUENoParent, {}, {}, 0},
        {"no level", {0, 3, QStringLiteral("X"), false, {}, {}, 0}, programme, kKlasUENoLevel, {}, {}, 0},
        {"under a programme", {0, 3, QStringLiteral("X"), true, {}, {}, 0}, programme, {}, programme.dataOd, programme.dataDo, 3},
        {"own dates kept", {0, 3, QStringLiteral("X"), true, d1, d2, 0}, programme, {}, d1, d2, 3},
        {"only the end given", {0, 3, QStringLiteral("X"), true, {}, d2, 0}, programme, {}, programme.dataOd, d2, 3},
        {"parent not found: a root", {5, 0, QStringLiteral("X"), true, {}, {}, 4}, std::nullopt, {}, kKlasUEDefaultFrom, kOpenEnd, 1},
        {"reversed dates", {0, 3, QStringLiteral("X"), true, d2, d1, 0}, programme, kKlasUEDates, {}, {}, 0},
        {"end before the parent's start", {0, 3, QStringLiteral("X"), true, {}, QDate(2006, 1, 1), 0}, programme, kKlasUEDates, {}, {}, 0},
    };
    for (const CheckCase& c : cases) {
        // CheckKlasUE writes the filled dates and level into the item it is given, so it gets a
        // copy; the table is const.
        TKlasUEItem it = c.item;
        EXPECT_EQ(CheckKlasUE(it, c.parent), c.refusal) << c.name;
        // After a refusal nothing is promised about the item's fields, so they are not compared.
        if (!c.refusal.isEmpty()) continue;
        EXPECT_EQ(it.dataOd, c.dataOd) << c.name;
        EXPECT_EQ(it.dataDo, c.dataDo) << c.name;
        EXPECT_EQ(it.poziom, c.poziom) << c.name;
    }
}

TEST(FundStruktRules, CategoryAndLevelChecks)
{
    TKategoria empty{QString(), {}, {}};
    EXPECT_EQ(CheckKategoria(empty), kKategoriaNoKod);
    // Blank dates are no reason to refuse a category: they are filled in place, and the two lines
    // below fix the defaults as literal dates.
    TKategoria defaults{QStringLiteral("01"), {}, {}};
    EXPECT_EQ(CheckKategoria(defaults), QString());
    EXPECT_EQ(defaults.dataOd, QDate(2004, 1, 1));
    EXPECT_EQ(defaults.dataDo, QDate(2080, 12, 31));
    TKategoria reversed{QStringLiteral("01"), QDate(2010, 1, 1), QDate(2009, 1, 1)};
    EXPECT_EQ(CheckKategoria(reversed), kKlasUEDates);
    // A code made only of blanks counts as missing, as it does for an item.
    EXPECT_EQ(CheckPoziom(QStringLiteral("   ")), kPoziomNoKod);
    EXPECT_EQ(CheckPoziom(QStringLiteral("Program")), QString());
}

TEST(FundStruktRules, IndexPutsEachItemAfterItsAncestorsAndSiblingsByCodeThenId)
{
    // depth -> rows; item 9 at depth 3 hangs under 99, which no depth 2 holds.
    const std::map<int, std::vector<TKlasUEIndexRow>> tree = {
        {1, {{2, QStringLiteral("B"), 0}, {1, QStringLiteral("A"), 0}}},
        {2, {{5, QStringLiteral("P"), 1}, {50, QStringLiteral("P"), 1}, {4, QStringLiteral("O"), 1}, {6, QStringLiteral("A"), 2}}},
        {3, {{7, QStringLiteral("Z"), 5}, {9, QStringLiteral("0"), 99}}},
    };
    // Counts the calls of the loader, which shows how deep the build reads.
    int asked = 0;
    const auto entries = BuildTreeIndex([&](int depth) {
        ++asked;
        const auto it = tree.find(depth);
        return it == tree.end() ? std::vector<TKlasUEIndexRow>{} : it->second;
    });
    // Depths 1 to 3 have rows and depth 4 has none, so the fourth call is the last.
    EXPECT_EQ(asked, 4);  // stops at the first empty depth
    std::vector<std::pair<QString, int>> sorted;
    for (const auto& e : entries) sorted.emplace_back(e.index, e.id);
    // The entries are ordered here by index text alone, ignoring case. "A 1 P 5" comes first, then
    // its child "A 1 P 5 Z 7", then "A 1 P 50", because a blank sorts before the digit 0.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    std::vector<int> order;
    for (const auto& s : sorted) order.push_back(s.second);
    // The orphan is indexed alone ("0 9") and comes first; 5's child before the sibling id 50.
    EXPECT_EQ(order, (std::vector<int>{9, 1, 4, 5, 7, 50, 2, 6}));
    // Without a parent text the entry is just the code, a blank and the id.
    EXPECT_EQ(IndexEntry(nullptr, QStringLiteral("A"), 1), QStringLiteral("A 1"));

    // A depth without items ends the build: what lies deeper gets no entry.
    asked = 0;
    // Depth 3 does have a row here, but depth 2 is empty, so the loader must not be asked for
    // depth 3.
    const auto gap = BuildTreeIndex([&](int depth) {
        ++asked;
        return depth == 1 ? std::vector<TKlasUEIndexRow>{{1, QStringLiteral("A"), 0}}
                          : depth == 3 ? std::vector<TKlasUEIndexRow>{{3, QStringLiteral("X"), 2}} : std::vector<TKlasUEIndexRow>{};
    });
    EXPECT_EQ(asked, 2);
    // An ASSERT, because the next line reads gap[0] and must not run on an empty result.
    ASSERT_EQ(gap.size(), 1u);
    EXPECT_EQ(gap[0].index, QStringLiteral("A 1"));
    const QString a = QStringLiteral("A 1");
    // With a parent, its whole text goes in front. That makes every ancestor's text a prefix of
    // the item's own.
    EXPECT_EQ(IndexEntry(&a, QStringLiteral("P"), 5), QStringLiteral("A 1 P 5"));
}

TEST(FundStruktRules, TreePositionsOrderRowsAsTheirIndexTextsDo)
{
    // Each case: the texts in load order and the places expected. A row sorted (stably) by its
    // place lands where sorting by its text puts it: a prefix before what continues it, a blank
    // before digits, capitals before small letters, equal texts ("!!!") one place.
    struct Case {
        const char* name;
        QStringList texts;
        // places[i] belongs to texts[i]. Places are numbered without gaps: with "!!!", "A 1",
        // "!!!" the equal texts both get 0 and "A 1" gets 1, not 2.
        std::vector<int> places;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"one", {QStringLiteral("A 1")}, {0}},
        {"child after its parent, before the parent's longer sibling",
         {QStringLiteral("A 12"), QStringLiteral("A 1"), QStringLiteral("A 1 P 5")},
         {2, 0, 1}},
        {"capitals first", {QStringLiteral("b 2"), QStringLiteral("B 3"), QStringLiteral("a 1")}, {2, 0, 1}},
        {"equal texts share a place", {QStringLiteral("!!!"), QStringLiteral("A 1"), QStringLiteral("!!!")}, {0, 1, 0}},
        {"Polish letters after ASCII", {QStringLiteral("Ż 1"), QStringLiteral("Z 2")}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pointers into the case's own list, which outlives the call.
        std::vector<const QString*> texts;
        for (const QString& t : c.texts) texts.push_back(&t);
        const std::vector<int> places = TreePositions(texts);
        EXPECT_EQ(places, c.places);
        // Sorting by places and by texts gives one order.
        std::vector<int> byPlace(texts.size()), byText(texts.size());
        // Both lists start in load order. With stable sorts equal texts then stay in that order on
        // both sides, so the lists can be compared directly.
        for (size_t i = 0; i < texts.size(); ++i) byPlace[i] = byText[i] = int(i);
        std::stable_sort(byPlace.begin(), byPlace.end(), [&](int a, int b) { return places[size_t(a)] < places[size_t(b)]; });
        // The comparison is case-sensitive and goes by character code, not by locale, which is why
        // "B 3" precedes "a 1" and "Ż" follows "Z".
        std::stable_sort(byText.begin(), byText.end(), [&](int a, int b) { return QString::compare(*texts[size_t(a)], *texts[size_t(b)]) < 0; });
        EXPECT_EQ(byPlace, byText);
    }
}

TEST(FundStruktRules, TheTreeWalkGivesThePlacesTheTextsGive)
{
    // Each case: the rows depth by depth; the places found by walking the built tree must be the
    // places sorting the texts gives, also where the walk's order is not the texts' (a code
    // holding a blank, a control character) and for "!!!" entries.
    using Rows = std::map<int, std::vector<TKlasUEIndexRow>>;
    // With id 3 under "R 1" this gives "R 1 X 5 A 3", which falls between item 5 ("R 1 X 5") and
    // its child ("R 1 X 5 B 9"). Visiting a parent and then its children at once would give
    // another order.
    const QString blankCode = QStringLiteral("X 5 A");
    // A tab has a lower code than a blank, so "A 1", tab, " 2" sorts between "A 1" and its child
    // "A 1 C 3".
    const QString tab = QStringLiteral("A 1") + QChar(u'\t');
    struct Case {
        const char* name;
        Rows rows;
    };
    const Case cases[] = {
        {"empty", {}},
        {"siblings by code then id, a prefix before what continues it",
         {{1, {{2, QStringLiteral("B"), 0}, {1, QStringLiteral("A"), 0}, {12, QStringLiteral("A"), 0}}},
          {2, {{5, QStringLiteral("P"), 1}, {50, QStringLiteral("P"), 1}, {4, QStringLiteral("O"), 1}, {6, QStringLiteral("a"), 2}}},
          {3, {{7, QStringLiteral("Z"), 5}, {9, QStringLiteral("0"), 99}, {8, QStringLiteral("Ż"), 5}}}}},
        {"an item under one of its own depth listed earlier", {{1, {{1, QStringLiteral("A"), 0}, {3, QStringLiteral("C"), 1}, {2, QStringLiteral("B"), 3}}}}},
        {"a code with a blank puts a sibling between an item and its child",
         {{1, {{1, QStringLiteral("R"), 0}}},
          {2, {{5, QStringLiteral("X"), 1}, {3, blankCode, 1}}},
          {3, {{9, QStringLiteral("B"), 5}}}}},
        {"a control character sorts before the blank", {{1, {{1, QStringLiteral("A"), 0}, {2, tab, 0}}}, {2, {{3, QStringLiteral("C"), 1}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entries = BuildTreeIndex([&](int depth) {
            const auto it = c.rows.find(depth);
            return it == c.rows.end() ? std::vector<TKlasUEIndexRow>{} : it->second;
        });
        std::vector<const QString*> texts;
        for (const auto& e : entries) texts.push_back(&e.index);
        // The overload taking texts serves as the reference, since the test above checks it
        // against literal places. The overload taking entries must agree with it on the same rows.
        EXPECT_EQ(TreePositions(entries), TreePositions(texts));
    }
    // Failed entries ("!!!", equal texts) and their items keep the texts' places too.
    std::vector<TKlasUEIndexEntry> failed = {{1, 0, kIndexFailed, -1}, {2, 0, QStringLiteral("A 2"), -1}, {3, 0, kIndexFailed, -1},
                                             {4, 3, kIndexFailed + QStringLiteral(" B 4"), 2}};
    std::vector<const QString*> texts;
    for (const auto& e : failed) texts.push_back(&e.index);
    EXPECT_EQ(TreePositions(failed), TreePositions(texts));
    // "!!!" is place 0 for both failed entries, "!!! B 4" is 1 as it continues that text, and "A
    // 2" is 2. The last field of an entry is its parent's position in the vector, or -1: item 4
    // names position 2, the second failed entry.
    EXPECT_EQ(TreePositions(failed), (std::vector<int>{0, 2, 0, 1}));
}

TEST(FundStruktRules, VoivodeshipLists)
{
    // A stored list, the voivodeship asked about, and whether the list covers it. Codes are
    // compared whole, so "102" does not cover "02" although it ends with it.
    struct Case {
        const char* stored;
        const char* wk;
        bool applies;
    } cases[] = {
        {"", "02", true},      // empty: everywhere
        {"02", "02", true},
        {"02, 14", "14", true},
        {"12, 14", "2", false},  // a part of a code is not the code
        {"12", "02", false},
        {"102", "02", false},
    };
    for (const Case& c : cases) EXPECT_EQ(AppliesIn(QLatin1String(c.stored), QLatin1String(c.wk)), c.applies) << c.stored << " " << c.wk;
    // Blanks around a code are dropped, whether they follow a comma or end the text.
    EXPECT_EQ(ParseWojewodztwa(QStringLiteral("02, 14,16 ")), QStringList({"02", "14", "16"}));

    using Ticks = std::vector<std::pair<QString, bool>>;
    // All ticked is stored as an empty text, which AppliesIn reads as everywhere, so the two
    // functions have to keep the same convention.
    EXPECT_EQ(StoredWojewodztwa(Ticks{{"02", true}, {"04", true}}), QString());       // all ticked
    // No value at all, as distinct from the empty text above; a caller that mixed them up would
    // turn "nowhere" into "everywhere".
    EXPECT_EQ(StoredWojewodztwa(Ticks{{"02", false}, {"04", false}}), std::nullopt);  // none: refused
    EXPECT_EQ(StoredWojewodztwa(Ticks{{"02", true}, {"04", false}, {"06", true}}), QStringLiteral("02, 06"));
}

TEST(FundStruktRules, RowColours)
{
    // The facts are, in order: level, first and last day, stored voivodeships, own voivodeship,
    // the year shown and whether the row is highlighted.
    struct Case {
        const char* name;
        TKlasUERowFacts facts;
        TKlasUERowStyle style;
    };
    const QDate from(2007, 1, 1), to(2013, 12, 31);
    // Background and text colour are decided separately. The year against the dates sets the
    // background, Silver or, when highlighted, Grey. The voivodeship list sets the text: Normal
    // when empty, Green or highlighted Lime for the own one, Red for another. Of these rows only
    // the one at level 1 is bold.
    const Case cases[] = {
        {"root in the year", {1, from, to, "", "02", 2010, false}, {true, TRowColour::Normal, TRowColour::Normal}},
        {"item after its years", {2, from, to, "", "02", 2015, false}, {false, TRowColour::Silver, TRowColour::Normal}},
        {"highlighted after its years", {2, from, to, "", "02", 2015, true}, {false, TRowColour::Grey, TRowColour::Normal}},
        {"own voivodeship", {3, from, to, "02", "02", 2010, false}, {false, TRowColour::Normal, TRowColour::Green}},
        {"own voivodeship highlighted", {3, from, to, "02", "02", 2010, true}, {false, TRowColour::Normal, TRowColour::Lime}},
        {"another voivodeship", {3, from, to, "04", "02", 2010, false}, {false, TRowColour::Normal, TRowColour::Red}},
        {"a category before its years", {0, QDate(2011, 1, 1), to, "", "02", 2010, false}, {false, TRowColour::Silver, TRowColour::Normal}},
    };
    for (const Case& c : cases) {
        const TKlasUERowStyle s = KlasUERowStyle(c.facts);
        EXPECT_EQ(s.bold, c.style.bold) << c.name;
        EXPECT_EQ(s.background, c.style.background) << c.name;
        EXPECT_EQ(s.foreground, c.style.foreground) << c.name;
    }
    // 8421504 is 0x808080 and 12632256 is 0xC0C0C0. The three channels are equal in both, so these
    // values do not show the order of red and blue.
    EXPECT_EQ(RgbOf(TRowColour::Grey), 8421504u);
    EXPECT_EQ(RgbOf(TRowColour::Silver), 12632256u);
    // The day and the hour have no leading zero, but the minutes are padded to two digits: 9 and 7
    // give "9:07".
    EXPECT_EQ(LastModifiedText(QDateTime(QDate(2010, 10, 5), QTime(9, 7))), QStringLiteral("5 paź 2010 o godzinie 9:07"));
}
