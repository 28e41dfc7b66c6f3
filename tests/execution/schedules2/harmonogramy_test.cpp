// The detail-level model of the second-generation schedules, the box rules, the labels, the edit
// rules of the unit schedules window and the calendar's bold-day list.

#include "execution/schedules2/HarmVersionRules.h"
#include "execution/schedules2/IHarmonogramy.h"
#include "execution/schedules2/frmHarmonogram.h"
#include "platform/data/MemTable.h"
#include "platform/ui/MonthCalendar.h"

#include <QTextCharFormat>

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::execution;

namespace {

// Sets the flags at the listed part indexes and leaves the others false. The order of the list
// does not matter, and an index named twice changes nothing.
TKlasBParts partsOf(std::initializer_list<int> on)
{
    // The braces zero the flags first, so a part left out of the list is off and not undefined.
    TKlasBParts p{};
    for (int i : on) p[size_t(i)] = true;
    return p;
}

// Bit i of the mask becomes part i: mask 5 (binary 101) switches on parts 0 and 2. Counting a mask
// from 0 up therefore visits every combination of parts once.
TKlasBParts fromMask(int mask)
{
    TKlasBParts p{};
    for (int i = 0; i < kKlasBPartCount; ++i) p[size_t(i)] = (mask >> i) & 1;
    return p;
}

}  // namespace

// Runs each set of parts through every text and column list derived from it, so that the stored
// text, the row key, the label and the plan query cannot drift apart when one of them is changed.
TEST(HarmKlasB, LevelTextKeyLabelAndColumns)
{
    struct Case {
        TKlasBParts parts;
        const char* klasB;
        // The key is PRZEPLYW followed by the level text. That text opens with its own separator,
        // so the two join without another semicolon.
        const char* key;
        const char* label;
        // Holds the columns the plan is split by. The task group and the financing source group
        // add none, so their list is empty although their key names a column; the paragraph group
        // does add ID_GR_PAR.
        QStringList planColumns;
        // True when the level holds the financing source or the source group. Either one moves the
        // plan query to the _ZF_ procedures.
        bool perSource;
    };
    const Case cases[] = {
        {partsOf({kbDzial, kbRozdzial, kbParagraf}), ";DZIAL;ROZDZIAL;PAR;PAR4", "PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4",
         "Dział, Rozdział, Paragraf", {"DZIAL", "ROZDZIAL", "PAR", "PAR4"}, false},
        {partsOf({kbGrupaZad}), ";ID_GR_ZAD", "PRZEPLYW;ID_GR_ZAD", "Grupa zadań", {}, false},
        {partsOf({kbGrupaZf}), ";ID_GR_ZF", "PRZEPLYW;ID_GR_ZF", "Grupa źródeł finansowania", {}, true},
        {partsOf({kbZadanie, kbZrodloZf}), ";ID_ZADANIA;ID_ZF", "PRZEPLYW;ID_ZADANIA;ID_ZF", "Zadanie, Źródło finansowania",
         {"ID_ZADANIA", "ID_ZF"}, true},
        {partsOf({kbDzial, kbGrupaPar}), ";DZIAL;ID_GR_PAR", "PRZEPLYW;DZIAL;ID_GR_PAR", "Dział, Grupa paragrafów",
         {"DZIAL", "ID_GR_PAR"}, false},
        {TKlasBParts{}, "", "PRZEPLYW", "", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.klasB);
        EXPECT_EQ(ComposeKlasB(c.parts), QString::fromUtf8(c.klasB));
        EXPECT_EQ(KlasBKey(c.parts), QString::fromUtf8(c.key));
        EXPECT_EQ(KlasBLabel(c.parts), QString::fromUtf8(c.label));
        EXPECT_EQ(KlasBPlanColumns(c.parts), c.planColumns);
        // Rows are matched to the plan by the flow and the plan columns, not by the whole key: for
        // the task group alone that leaves just PRZEPLYW.
        EXPECT_EQ(KlasBMatchFields(c.parts), QStringList{QStringLiteral("PRZEPLYW")} + c.planColumns);
        EXPECT_EQ(KlasBPerSource(c.parts), c.perSource);
        // The second argument picks the kind of plan, false for the state on a day and true for
        // the state up to a resolution; perSource then picks the variant within that kind.
        EXPECT_EQ(BuildPlanStatement(c.parts, false).procedure,
                  c.perSource ? QStringLiteral("GET_PLAN_ZF_NA_DZIEN") : QStringLiteral("GET_PLAN_NA_DZIEN"));
        EXPECT_EQ(BuildPlanStatement(c.parts, true).procedure,
                  c.perSource ? QStringLiteral("GET_PLAN_ZF_DO_U") : QStringLiteral("GET_PLAN_DO_U"));
    }
}

// Walks all masks and keeps the allowed ones. Getting the same parts back from the composed text
// also proves that no two allowed levels share one text.
TEST(HarmKlasB, ParseOfComposeIsIdentityOverEveryAllowedCombination)
{
    int allowed = 0;
    for (int mask = 0; mask < (1 << kKlasBPartCount); ++mask) {
        const TKlasBParts p = fromMask(mask);
        // Combinations the box rules forbid, such as a chapter without its section, are skipped:
        // nothing is asserted about their text.
        if (!KlasBAllowed(p)) continue;
        // The count guards the loop itself. If KlasBAllowed refused too much, the checks below
        // would run on fewer masks and still pass.
        ++allowed;
        const TKlasBParse parsed = ParseKlasB(ComposeKlasB(p));
        EXPECT_TRUE(parsed.ok()) << mask;
        EXPECT_EQ(parsed.parts, p) << mask;
        // What the box rules leave alone is what they allow.
        for (int clicked = 0; clicked < kKlasBPartCount; ++clicked) EXPECT_TRUE(KlasBAllowed(ApplyKlasBBoxRules(p, clicked)));
    }
    // Section with or without chapter (3) times the three pairs of one-of-two-or-none (27).
    EXPECT_EQ(allowed, 81);
}

// Tokens are compared whole and with case, and the first one that does not fit is reported. PAR
// counts only together with PAR4, so ";PAR;DZIAL" stops at PAR although DZIAL is known.
TEST(HarmKlasB, UnknownTokensAreRefused)
{
    const std::pair<const char*, const char*> cases[] = {
        {";DZIAL;FOO", "FOO"},  {";PAR", "PAR"},        {";PAR4", "PAR4"},
        {";PAR;DZIAL", "PAR"},  {";dzial", "dzial"},    {";DZIAL) FROM RDB$DATABASE --", "DZIAL) FROM RDB$DATABASE --"},
        {";ID_ZF;ID_GR", "ID_GR"},
    };
    for (const auto& [text, token] : cases) {
        SCOPED_TRACE(text);
        const TKlasBParse parsed = ParseKlasB(QString::fromUtf8(text));
        EXPECT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.unknownToken, QString::fromUtf8(token));
        EXPECT_EQ(KlasBListText(QString::fromUtf8(text)), QStringLiteral("Nieznany element szczegółowości: ") + QString::fromUtf8(token));
        // A text that cannot be parsed loses its approval: the stored status says approved, the
        // effective one says not approved.
        EXPECT_EQ(EffectiveKlasBStatus(hkZatwierdzona, QString::fromUtf8(text)), hkNiezatwierdzona);
    }
    // An empty token between two semicolons is passed over and is no error, so the approval
    // stands.
    EXPECT_EQ(EffectiveKlasBStatus(hkZatwierdzona, QStringLiteral(";DZIAL;;PAR;PAR4")), hkZatwierdzona);
    EXPECT_EQ(EffectiveKlasBStatus(hkBrak, QString()), hkBrak);
}

TEST(HarmKlasB, PlanStatementBindsItsValuesAndNamesOnlyKnownColumns)
{
    const TPlanStatement naDzien = BuildPlanStatement(partsOf({kbDzial, kbRozdzial, kbGrupaPar, kbZadanie, kbZrodloZf}), false);
    EXPECT_TRUE(naDzien.sql.contains(QStringLiteral("GET_PLAN_ZF_NA_DZIEN(:ROKB, :NA_DZIEN)")));
    EXPECT_TRUE(naDzien.sql.contains(QStringLiteral(":PRZEPLYW")));
    EXPECT_TRUE(naDzien.sql.contains(QStringLiteral(":ID_JB")));
    EXPECT_FALSE(naDzien.sql.contains(QLatin1Char('\'') + QStringLiteral("20")));  // no date literal
    // A task group has no plan column, so the sum must come straight after the flow in the select
    // list. The startsWith check below fails if a group column slips in between.
    const TPlanStatement doU = BuildPlanStatement(partsOf({kbGrupaZad}), true);
    EXPECT_TRUE(doU.sql.contains(QStringLiteral("GET_PLAN_DO_U(:ID_UCHWALY)")));
    EXPECT_TRUE(doU.sql.startsWith(QStringLiteral("SELECT q.PRZEPLYW, SUM(q.WARTOSC) AS WARTOSC")));
}

// Covers the two kinds of rule: section and chapter depend on each other, while paragraph, task
// and source each exclude their group.
TEST(HarmKlasB, BoxRules)
{
    struct Case {
        TKlasBParts before;
        int clicked;
        bool on;
        TKlasBParts after;
    };
    // Switching the section off takes the chapter with it, and switching the chapter on brings the
    // section in. Switching the chapter off leaves the section alone.
    const Case cases[] = {
        {partsOf({kbDzial, kbRozdzial}), kbDzial, false, partsOf({})},
        {partsOf({}), kbRozdzial, true, partsOf({kbDzial, kbRozdzial})},
        {partsOf({kbDzial, kbRozdzial}), kbRozdzial, false, partsOf({kbDzial})},
        {partsOf({kbParagraf}), kbGrupaPar, true, partsOf({kbGrupaPar})},
        {partsOf({kbGrupaPar}), kbParagraf, true, partsOf({kbParagraf})},
        {partsOf({kbZadanie}), kbGrupaZad, true, partsOf({kbGrupaZad})},
        {partsOf({kbGrupaZad}), kbZadanie, true, partsOf({kbZadanie})},
        {partsOf({kbZrodloZf}), kbGrupaZf, true, partsOf({kbGrupaZf})},
        {partsOf({kbGrupaZf}), kbZrodloZf, true, partsOf({kbZrodloZf})},
        {partsOf({kbGrupaZf, kbZadanie}), kbGrupaZf, false, partsOf({kbZadanie})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicked);
        TKlasBParts p = c.before;
        // The box is toggled before the rules run, as they expect the new state. With a paragraph
        // set and its group just ticked both flags are on, and only the clicked index tells which
        // one survives.
        p[size_t(c.clicked)] = c.on;
        EXPECT_EQ(ApplyKlasBBoxRules(p, c.clicked), c.after);
    }
}

// The two levels are opposites: each of the nine columns is shown in exactly one of them. The
// order of the flags is the order of the columns, so a column moved in the grid has to move here
// too.
TEST(HarmKlasB, GridColumnsFollowTheLevel)
{
    const std::array<bool, 9> all = KlasBGridColumns(partsOf({kbDzial, kbRozdzial, kbParagraf, kbZadanie, kbZrodloZf}));
    EXPECT_EQ(all, (std::array<bool, 9>{true, true, false, true, true, false, true, false, true}));
    const std::array<bool, 9> groups = KlasBGridColumns(partsOf({kbGrupaPar, kbGrupaZad, kbGrupaZf}));
    EXPECT_EQ(groups, (std::array<bool, 9>{false, false, true, false, false, true, false, true, false}));
}

// Version statuses and level statuses are separate number sets: 9 has no label as a version status
// but means approved for a level. Unknown numbers give an empty label.
TEST(HarmKlasB, StatusAndFlowLabels)
{
    EXPECT_EQ(HarmWersjaStatusLabel(1, false, false), QStringLiteral("robocza"));
    EXPECT_EQ(HarmWersjaStatusLabel(10, true, true), QStringLiteral("archiwalna"));
    // The flags refine the status: for 20 the first one turns "zatwierdzona" into "uchwalona w
    // JB", and for 21 the second one turns "wysłana" into "uchwalona w JST".
    EXPECT_EQ(HarmWersjaStatusLabel(20, false, true), QStringLiteral("zatwierdzona"));
    EXPECT_EQ(HarmWersjaStatusLabel(20, true, true), QStringLiteral("uchwalona w JB"));
    EXPECT_EQ(HarmWersjaStatusLabel(21, true, false), QStringLiteral("wysłana"));
    EXPECT_EQ(HarmWersjaStatusLabel(21, true, true), QStringLiteral("uchwalona w JST"));
    EXPECT_EQ(HarmWersjaStatusLabel(9, true, true), QString());
    EXPECT_EQ(HarmKlasBStatusLabel(1), QStringLiteral("niezatwierdzona"));
    EXPECT_EQ(HarmKlasBStatusLabel(9), QStringLiteral("zatwierdzona"));
    EXPECT_EQ(HarmKlasBStatusLabel(11), QStringLiteral("brak"));
    EXPECT_EQ(HarmKlasBStatusLabel(2), QString());
    const char* const labels[4] = {"dochody", "wydatki", "przychody", "rozchody"};
    // Ties the order of THarmFlows to the index and the label, so reordering the flows without the
    // labels fails here.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(HarmFlowIndex(THarmFlows[size_t(i)]), i);
        EXPECT_EQ(HarmPrzeplywLabel(THarmFlows[size_t(i)]), QString::fromUtf8(labels[i]));
    }
    EXPECT_EQ(HarmPrzeplywLabel(QStringLiteral("S")), QString());
}

TEST(HarmEditRules, RightsAndVersionState)
{
    // The starting point grants everything on a working version. Each case below changes a copy of
    // it, so a flag that goes off is due to that case's change.
    THarmEditFacts full;
    full.levelsRight = full.newRight = full.approveRight = full.archiveRight = full.writeRight = true;
    // Level 5 lets the unit be written; the cases below use 3 for read only and 1 for no right.
    full.unitLevel = 5;
    full.hasSchedule = full.hasVersions = true;
    full.versionStatus = hwRobocza;

    THarmEditState s = HarmEditRules(full);
    EXPECT_TRUE(s.levelsEnabled && s.versionEditable && s.zatwierdz && s.archiwum && s.nowaWersja && s.kopiaWersji);
    EXPECT_TRUE(s.harmRemarksEditable && s.naTenDzienEnabled);
    EXPECT_FALSE(s.unapproveShown);

    struct Case {
        const char* name;
        std::function<void(THarmEditFacts&)> change;
        std::function<bool(const THarmEditState&)> expect;
    };
    const Case cases[] = {
        {"approved version", [](THarmEditFacts& f) { f.versionStatus = hwZatwierdzona; },
         [](const THarmEditState& s) { return !s.versionEditable && !s.zatwierdz && !s.archiwum && s.nowaWersja; }},
        {"unit read only", [](THarmEditFacts& f) { f.unitLevel = 3; },
         [](const THarmEditState& s) {
             // The versions stay visible to a reader: hasVersions must remain true while
             // everything that writes is off.
             return !s.versionEditable && !s.harmRemarksEditable && !s.zatwierdz && !s.archiwum && !s.nowaWersja &&
                    !s.kopiaWersji && !s.naTenDzienEnabled && s.hasVersions;
         }},
        // The unit written, the unit schedules only read: nothing of them is written either.
        {"schedules only read", [](THarmEditFacts& f) { f.writeRight = false; },
         [](const THarmEditState& s) {
             // The levels hang on their own right, so levelsEnabled survives the loss of the write
             // right.
             return !s.unitWritable && !s.versionEditable && !s.harmRemarksEditable && !s.harmDelete && !s.zatwierdz && !s.archiwum &&
                    !s.nowaWersja && !s.kopiaWersji && !s.naTenDzienEnabled && s.hasVersions && s.levelsEnabled;
         }},
        {"no unit right", [](THarmEditFacts& f) { f.unitLevel = 1; },
         [](const THarmEditState& s) { return !s.versionEditable && !s.nowaWersja && !s.naTenDzienEnabled; }},
        {"no approve right", [](THarmEditFacts& f) { f.approveRight = false; },
         [](const THarmEditState& s) { return s.versionEditable && !s.zatwierdz && s.archiwum; }},
        {"no versions", [](THarmEditFacts& f) { f.hasVersions = false; },
         [](const THarmEditState& s) { return !s.hasVersions && !s.kopiaWersji && s.nowaWersja; }},
        {"resolution page without resolution", [](THarmEditFacts& f) {
             // Both facts are set together: the resolution page is open and there is no resolution
             // on it to attach a new version to.
             f.resolutionPage = true;
             f.resolutionExists = false;
         },
         [](const THarmEditState& s) { return !s.naTenDzienEnabled && !s.nowaWersja; }},
        {"no levels right", [](THarmEditFacts& f) { f.levelsRight = false; }, [](const THarmEditState& s) { return !s.levelsEnabled; }},
        {"service functions", [](THarmEditFacts& f) { f.serviceFunctions = true; }, [](const THarmEditState& s) { return s.unapproveShown; }},
    };
    for (const Case& c : cases) {
        THarmEditFacts f = full;
        c.change(f);
        EXPECT_TRUE(c.expect(HarmEditRules(f))) << c.name;
    }
}

// Each month has one line, "YYYYMM=days". Day 20 is added before 15 and 15 twice, yet the line
// reads 15,20: days are sorted and kept once. A month without a line gives an empty list.
TEST(MonthCalendar, BoldDayLinesPerMonth)
{
    QStringList lines;
    ui::AddBoldDay(lines, QDate(2008, 3, 20));
    ui::AddBoldDay(lines, QDate(2008, 4, 1));
    ui::AddBoldDay(lines, QDate(2008, 3, 15));
    ui::AddBoldDay(lines, QDate(2008, 3, 15));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("200804=1"), QStringLiteral("200803=15,20")}));
    EXPECT_EQ(ui::BoldDaysOf(lines, 2008, 3), (QList<int>{15, 20}));
    EXPECT_TRUE(ui::BoldDaysOf(lines, 2008, 5).isEmpty());
}

TEST(MonthCalendar, MarkCalendarBoldDaysOfTwoSchedules)
{
    data::MemTable harm(QStringLiteral("harm"));
    harm.AddField(data::FieldDef::data(QStringLiteral("DATA_H"), data::FieldType::Date));
    harm.Open();
    // The later day is posted first, so the expected "15,20" cannot come from the row order.
    for (const QDate& d : {QDate(2008, 3, 20), QDate(2008, 3, 15)}) {
        harm.Append();
        harm.FieldByName("DATA_H").SetAsDate(d);
        harm.Post();
    }
    ui::MonthCalendar calendar;
    MarkCalendarBoldDays(harm, QStringLiteral("DATA_H"), calendar);
    EXPECT_EQ(calendar.BoldDays(), QStringList{QStringLiteral("200803=15,20")});
    // Checks the drawn format as well as the stored lines; the 16th, lying between two marked
    // days, must stay plain.
    EXPECT_EQ(calendar.dateTextFormat(QDate(2008, 3, 15)).fontWeight(), QFont::Bold);
    EXPECT_NE(calendar.dateTextFormat(QDate(2008, 3, 16)).fontWeight(), QFont::Bold);
}

// A version added beside a schedule's versions, the window's way: what it asks and what it
// archives by its status and theirs.
TEST(HarmVersionRules, AVersionAddedApprovesAndArchivesOnlyAsTheWindowWould)
{
    // One version in each state, with ids 1 to 4, so the expected lists below show by id which
    // states are touched.
    const std::vector<THarmVersionRow> versions{{1, hwRobocza}, {2, hwZatwierdzona}, {3, hwArchiwalna}, {4, hwWyslana}};
    const struct {
        const char* name;
        int status;
        std::vector<THarmVersionRow> versions;
        QStringList rights;
        // The ids in archive are the versions to be archived; replaced names those among them
        // whose approval is taken over. Approving beside all four archives 1, 2 and 4, replaces 2
        // and 4, and leaves 3, which is archived already.
        std::vector<int> archive, replaced;
    } cases[] = {
        {"a working one beside none", hwRobocza, {}, {kHarmNewRight}, {}, {}},
        {"a working one archives the working ones, never an approved one", hwRobocza, versions, {kHarmNewRight, kHarmArchiveRight}, {1}, {}},
        {"a working one beside approved ones only", hwRobocza, {{2, hwZatwierdzona}}, {kHarmNewRight}, {}, {}},
        {"an approved one takes the approvals over", hwZatwierdzona, versions, {kHarmNewRight, kHarmApproveRight, kHarmArchiveRight}, {1, 2, 4}, {2, 4}},
        {"an approved one beside none", hwZatwierdzona, {}, {kHarmNewRight, kHarmApproveRight}, {}, {}},
        {"an older file's approval", 9, {{1, hwRobocza}}, {kHarmNewRight, kHarmApproveRight, kHarmArchiveRight}, {1}, {}},
        {"an archived one changes nothing else", hwArchiwalna, versions, {kHarmNewRight, kHarmArchiveRight}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const THarmVersionStore s = HarmVersionStore(c.status, c.versions);
        // The lists are compared in order. The archive right is asked for when some version gets
        // archived or the added one is itself archived; a working version beside approved ones
        // needs only the right to add.
        EXPECT_EQ(s.rights, c.rights);
        EXPECT_EQ(s.archive, c.archive);
        EXPECT_EQ(s.replaced, c.replaced);
    }
}
