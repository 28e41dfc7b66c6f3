// The organ print options without a database: the template list of FRM_O.ini and its filter, the
// option controls of each kind, the detail levels, the report variables, the header texts and
// the helpers that adapt the report statements.

#include "organ_budget/reports/BudzetODrukOptions.h"
#include "organ_budget/reports/ServiceSql.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::organ_budget;

namespace {

// The text goes out as raw bytes, so whatever encoding the literal has is what the reader meets.
// The QFile is destroyed on return, which closes and flushes it; the returned path therefore names
// a complete file. The directory belongs to the caller and must outlive each use of the path,
// because QTemporaryDir deletes its contents when it is destroyed.
QString writeIni(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath(QStringLiteral("FRM_O.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

// Each section sets up one rule of ReadFrmO. [F0] has a gap at Frf2, so the entry after it must
// stay unread. [F2] holds a 66-character file name and an 18-character parameter string, to be cut
// to 50 and 15. [F5] has a header line but no template. [zF0] belongs to another resolution kind
// than the [F...] sections. Changing a key here changes the row counts and positions expected
// below.
const QByteArray kFrmO = "[Roboczy]\nFrf0=BO_Roboczy.fr3\n"
                         "[F0]\nFrf0=Doch\nFrf_o0=Dochody\nFrf_p0=g1\nFrf1=DochU\nFrf_o1=Dochody wykonawcze\nFrf_p1=U\n"
                         "Frf3=Pominięta\nNag0_0=Załącznik nr 1\n"
                         "[F2]\nFrf0=WydatkiBardzoDlugaNazwaPlikuKtoraPrzekraczaPiecdziesiatZnakowWPolu\nFrf_p0=xyzxyzxyzxyzxyzxyz\n"
                         "[F5]\nNag0_5=Bez formatki\n"
                         "[zF0]\nFrf0=Zmiany\nFrf_p0=2\n";

}  // namespace

TEST(OrganPrintTemplates, ReadsTheSectionsOfTheResolutionKindUpToTheFirstEmptyEntry)
{
    QTemporaryDir dir;
    // The directory is declared before the file is written and lives to the end of the test, since
    // three more reads of the same file follow.
    const QString ini = writeIni(dir, kFrmO);
    const TFrmO pb = ReadFrmO(ini, QStringLiteral("PB"));
    // Two rows come from [F0] and one from [F2], in section order; [F5] adds none. This is an
    // ASSERT because the lines below index rows 0 to 2 and would read outside the vector if it
    // were shorter.
    ASSERT_EQ(pb.rows.size(), 3u);
    // idPos is the number in the section name and lp the number behind Frf, so the pair leads back
    // to the entry in the file: the row with idPos 0 and lp 1 is Frf1 of [F0].
    EXPECT_EQ(pb.rows[0].idPos, 0);
    EXPECT_EQ(pb.rows[0].lp, 0);
    EXPECT_EQ(pb.rows[0].fmt, QStringLiteral("Doch"));
    EXPECT_EQ(pb.rows[0].opis, QStringLiteral("Dochody"));
    EXPECT_EQ(pb.rows[0].param, QStringLiteral("g1"));
    EXPECT_EQ(pb.rows[1].lp, 1);
    EXPECT_EQ(pb.rows[1].param, QStringLiteral("U"));
    // Frf2 is missing, so Frf3 is never read; field lengths are cut to the table's.
    EXPECT_EQ(pb.rows[2].idPos, 2);
    EXPECT_EQ(pb.rows[2].fmt.size(), 50);
    EXPECT_EQ(pb.rows[2].param.size(), 15);
    EXPECT_EQ(pb.roboczy, QStringLiteral("BO_Roboczy.fr3"));
    // The header line of a kind is read after its templates only: kind 5 lists none.
    EXPECT_EQ(pb.nag0.at(0), QStringLiteral("Załącznik nr 1"));
    // The key must be absent, not present with an empty text, so code that looks up a header line
    // has to allow for a kind without an entry.
    EXPECT_EQ(pb.nag0.count(5), 0u);

    // The same file gives a different list for "KP": its rows come from the section with the "z"
    // prefix, and the three rows of the plain sections do not appear.
    const TFrmO kp = ReadFrmO(ini, QStringLiteral("KP"));
    ASSERT_EQ(kp.rows.size(), 1u);
    EXPECT_EQ(kp.rows[0].fmt, QStringLiteral("Zmiany"));
    // A kind with no sections of its own gets an empty list; it does not fall back to the rows of
    // "PB".
    EXPECT_TRUE(ReadFrmO(ini, QStringLiteral("PW")).rows.empty());
    // A file that does not exist is no error to the caller: the result is simply empty, the same
    // as for a file without matching sections.
    const TFrmO missing = ReadFrmO(dir.filePath(QStringLiteral("brak.ini")), QStringLiteral("PB"));
    EXPECT_TRUE(missing.rows.empty());
    EXPECT_TRUE(missing.roboczy.isEmpty());
}

TEST(OrganPrintTemplates, FilterListsByKindLettersAndLocalGovernment)
{
    // rowKind is the kind the template belongs to and kind the one chosen on the form; they must
    // be equal before the letters in param count at all. The rows come mostly in pairs that differ
    // in one input, so a failure points at the rule that broke.
    struct Case {
        const char* param;
        int rowKind;
        int kind;
        bool uklWyk;
        const char* typJst;
        bool listed;
    } cases[] = {
        {"g1", 0, 0, false, "G", true},   {"g1", 0, 2, false, "G", false},  // another kind
        {"U", 0, 0, false, "G", false},   {"U", 0, 0, true, "G", true},     // "U" only with the layout
        {"g", 0, 0, true, "G", false},                                      // with the layout only "U"
        {"M", 0, 0, false, "G", false},   {"M", 0, 0, false, "M", true},    // "M" only for a city county
        {"-", 0, 0, false, "M", false},   {"U-", 0, 0, true, "M", false},   // "-" never
        {"", 3, 3, false, "", true},
    };
    for (const Case& c : cases) {
        // The fields are filled by position and several of them are strings, so reordering them in
        // TFmtRow could still compile while the letters landed in the wrong one.
        const TFmtRow row{c.rowKind, 0, QStringLiteral("f"), QString(), QLatin1String(c.param)};
        EXPECT_EQ(FmtListed(row, c.kind, c.uklWyk, QLatin1String(c.typJst)), c.listed)
            << c.param << " kind " << c.kind << " ukl " << c.uklWyk << " " << c.typJst;
    }
}

TEST(OrganPrintTemplates, CurrentTemplateSwitchesPanelGroszeAndParametersPage)
{
    // "1" switches on the panel, "g" the grosze and "D" the parameters page, the last for kind 12
    // but not for kind 6. The letters are independent of each other: "1gD" at kind 12 sets all
    // three. Kind 6 does have the parameters page, but OptionVisibility gives it that page without
    // any letter.
    struct Case {
        const char* param;
        int kind;
        bool panel, grosze, parametry;
    } cases[] = {{"", 0, false, false, false},  {"1", 0, true, false, false}, {"g", 3, false, true, false},
                 {"D", 12, false, false, true}, {"D", 6, false, false, false}, {"1gD", 12, true, true, true}};
    for (const Case& c : cases) {
        const TFmtEffects e = FmtEffects(QLatin1String(c.param), c.kind);
        EXPECT_EQ(e.parametryFormatki, c.panel) << c.param;
        EXPECT_EQ(e.grosze, c.grosze) << c.param;
        EXPECT_EQ(e.pageParametry, c.parametry) << c.param << " " << c.kind;
    }
}

TEST(OrganPrintKinds, CaptionsFlowsAndOptionPages)
{
    EXPECT_EQ(ReportKindCaptions().size(), kReportKindCount);
    EXPECT_EQ(ReportKindInfo(1).caption, QStringLiteral("Dochody wg. paragrafów / żródeł"));
    // One entry per kind, in kind order. The loop below indexes this array up to kReportKindCount,
    // so a new kind needs its entry here at the same time.
    const char* flows[] = {"D", "D", "W", "W", "PR", "W", "DWS", "W", "DS", "W", "DWS", "DWS", "DWS", "W"};
    for (int k = 0; k < kReportKindCount; ++k) EXPECT_EQ(ReportKindInfo(k).flows, QLatin1String(flows[k])) << k;
    // PrintFlows puts a blank between the letters that ReportKindInfo stores together: "DS" of
    // kind 8 becomes "D S", while the single "W" of kind 9 stays as it is.
    EXPECT_EQ(PrintFlows(8), QStringLiteral("D S"));
    EXPECT_EQ(PrintFlows(9), QStringLiteral("W"));
    EXPECT_EQ(ReportKindInfo(6).page, TOptionPage::Parametry);
    EXPECT_EQ(ReportKindInfo(13).page, TOptionPage::Zadania);
    EXPECT_EQ(ReportKindInfo(12).page, TOptionPage::None);
}

TEST(OrganPrintKinds, OptionControlsFollowTheKindAndTheResolution)
{
    // The defaults stand for the plain case: a subtype below the threshold of 3, a unit that is
    // not "M", and a template without letters. Each check then names just the inputs it is about.
    const auto v = [](int kind, const char* typSpr, int podtyp = 2, const char* typJst = "G", const char* param = "") {
        return OptionVisibility({kind, QLatin1String(typSpr), podtyp, QLatin1String(typJst), QLatin1String(param)});
    };
    for (int k = 0; k < kReportKindCount; ++k) {
        // These four kinds share the level band, the previous-year option and the selection page.
        // The checks below widen the set where an option reaches further: wgNadrz adds kinds 1 and
        // 3, pageWybor adds kind 12.
        const bool classification = k == 0 || k == 2 || k == 8 || k == 9;
        EXPECT_EQ(v(k, "KP").levelBand, classification) << k;
        EXPECT_EQ(v(k, "KP").ubRok, classification) << k;
        EXPECT_EQ(v(k, "KP").wgNadrz, k <= 3 || k == 8 || k == 9) << k;
        EXPECT_EQ(v(k, "KP").pageWybor, classification || k == 12) << k;
        // Two conditions meet here: the kind must lie in 8 to 12 and the resolution must be "KP".
        // The next check runs the same kinds with "PB" and expects the option hidden for each.
        EXPECT_EQ(v(k, "KP").jednostki, k >= 8 && k <= 12) << k;
        EXPECT_FALSE(v(k, "PB").jednostki) << k;
        EXPECT_TRUE(v(k, "KP").pokazPozycje) << k;
        EXPECT_FALSE(v(k, "PB").pokazPozycje) << k;
        EXPECT_EQ(v(k, "KP").wydatkiLists, k != 12) << k;
        // The budget parts depend on the unit type, not on the kind: "M" shows them for every kind
        // in the loop and "G" for none.
        EXPECT_EQ(v(k, "KP", 2, "M").czesciBudzetu, true) << k;
        EXPECT_FALSE(v(k, "KP").czesciBudzetu) << k;
    }
    // The executive layout: kinds 0 and 2 at a change resolution of type 3 or more.
    EXPECT_TRUE(v(0, "KP", 3).uklWyk);
    // The subtype limit is inclusive and open upwards: 3 and 7 show the layout, 2 does not. Kind 8
    // stays without it even at subtype 3, although it is a classification kind like 0 and 2.
    EXPECT_TRUE(v(2, "KP", 7).uklWyk);
    EXPECT_FALSE(v(0, "KP", 2).uklWyk);
    EXPECT_FALSE(v(0, "PB", 3).uklWyk);
    EXPECT_FALSE(v(8, "KP", 3).uklWyk);
    // The paragraph-group lists: kind 6, and kind 12 only with "D".
    EXPECT_TRUE(v(6, "KP").pageParametry);
    EXPECT_FALSE(v(12, "KP").pageParametry);
    // The letter is found behind another one, so the parameter string is searched and not compared
    // as a whole.
    EXPECT_TRUE(v(12, "KP", 2, "G", "xD").pageParametry);
    EXPECT_TRUE(v(5, "KP").wpi);
    EXPECT_TRUE(v(12, "KP").zeStanem && v(12, "KP").rodzajeZadan);
    EXPECT_TRUE(v(6, "KP").drukujPar);
}

TEST(OrganPrintLevels, ItemsGrowAtShowAndInServiceModeWithFlagsNotWords)
{
    // The two arguments add entries separately. Against the full 13, leaving out the first costs
    // two entries and leaving out the second costs one.
    EXPECT_EQ(DetailLevels(false, true).size(), 11u);
    EXPECT_EQ(DetailLevels(true, false).size(), 12u);
    EXPECT_EQ(DetailLevels(true, true).size(), 13u);
    EXPECT_EQ(DetailLevels(true, false)[11].text, QStringLiteral("dział, rozdział, zadanie, grupa"));
    // The two blanks at the end belong to the caption. The comparison is exact, and the same text
    // goes to the report as PoziomKt, so trimming it changes what the report receives.
    EXPECT_EQ(DetailLevels(false, false)[4].text, QStringLiteral("dział, rozdział, paragraf, zadanie, grupa  "));
    // Every flag agrees with the words of its caption.
    for (const TDetailLevel& l : DetailLevels(true, true)) {
        // Each flag is checked in both directions: a word without its flag fails as surely as a
        // flag without its word. Whoever edits a caption has to keep the four flags in step.
        EXPECT_EQ(l.chapter, l.text.contains(QStringLiteral("rozdział"))) << l.text.toStdString();
        EXPECT_EQ(l.paragraph, l.text.contains(QStringLiteral("paragraf"))) << l.text.toStdString();
        EXPECT_EQ(l.task, l.text.contains(QStringLiteral("zadanie"))) << l.text.toStdString();
        EXPECT_EQ(l.group, l.text.contains(QStringLiteral("grupa"))) << l.text.toStdString();
    }
    EXPECT_TRUE(TaskOptionsShown(10));
    EXPECT_FALSE(TaskOptionsShown(7));
    // An index outside the list falls back to the entry at 1, not to the first one and not to an
    // empty level, so an invalid level still yields a usable caption.
    EXPECT_EQ(DetailLevel(99).text, DetailLevel(1).text);
}

TEST(OrganPrintVariables, AnswerEveryNameWithTheBudgetPartAndTheTaskKindWhereSet)
{
    TBudzetOPrintControls c;
    c.kind = 0;
    c.typJst = QStringLiteral("M");
    c.czescPowiatowa = false;
    const QVariantMap all = BudzetOPrintVariables(c);
    // The count covers the fullest case. Kind 0 brings in IsGrupaZ, and unit "M" with one part
    // selected brings in TypPG; both names are left out under other settings, so the total is
    // lower there. A new variable means raising this number.
    EXPECT_EQ(all.size(), 34);
    EXPECT_EQ(all.value(QStringLiteral("TypPG")).toString(), QStringLiteral("G"));
    EXPECT_TRUE(all.value(QStringLiteral("TypPG_JST")).toBool());
    EXPECT_TRUE(all.value(QStringLiteral("IsSumGrP")).toBool());
    EXPECT_EQ(all.value(QStringLiteral("PgFtNum_Align")).toInt(), 2);

    // An empty value and nullptr mean different things: for unit "G" the variable is set to an
    // empty text, whichever parts are ticked, while for "M" with both parts ticked the name must
    // not be in the map.
    struct Part {
        const char* typJst;
        bool g, p;
        const char* value;  // nullptr: not set
    } parts[] = {{"G", true, true, ""}, {"G", true, false, ""}, {"M", true, false, "G"}, {"M", false, true, "P"}, {"M", true, true, nullptr}};
    for (const Part& p : parts) {
        TBudzetOPrintControls k;
        k.typJst = QLatin1String(p.typJst);
        k.czescGminna = p.g;
        k.czescPowiatowa = p.p;
        const QVariantMap v = BudzetOPrintVariables(k);
        // Reading a missing name from a QVariantMap also gives an empty string, so the absent case
        // is tested with contains() and not by its value.
        if (p.value) EXPECT_EQ(v.value(QStringLiteral("TypPG")).toString(), QLatin1String(p.value)) << p.typJst << p.g << p.p;
        else EXPECT_FALSE(v.contains(QStringLiteral("TypPG"))) << p.typJst << p.g << p.p;
    }

    // The range covers all 13 entries of the longest level list. grupa_zadanie is true at 11
    // alone; level 4 also names task and group in its caption, but it has the paragraph as well
    // and leaves the variable false.
    for (int level = 0; level < 13; ++level) {
        TBudzetOPrintControls k;
        k.poziomK = level;
        const QVariantMap v = BudzetOPrintVariables(k);
        EXPECT_EQ(v.value(QStringLiteral("grupa_zadanie")).toBool(), level == 11) << level;
        EXPECT_EQ(v.value(QStringLiteral("PoziomKt")).toString(), DetailLevel(level).text) << level;
    }
    TBudzetOPrintControls k;
    EXPECT_FALSE(BudzetOPrintVariables(k).value(QStringLiteral("TylkoZmiany")).toBool());
    k.pokazPozycje = 1;
    EXPECT_TRUE(BudzetOPrintVariables(k).value(QStringLiteral("TylkoZmiany")).toBool());
    k.pokazZadStd = true;
    EXPECT_TRUE(BudzetOPrintVariables(k).value(QStringLiteral("DrukZadStd")).toBool());

    // The three source controls get the different values 1, 2 and 3 below, so the result shows
    // which control was read: kinds 0 and 8 take the income one, 2 and 9 the expenditure one, 12
    // the task kinds. Kind 5 has no such control, and the variable stays out of the map.
    struct Kind {
        int kind;
        int expected;  // -1: not set
    } kinds[] = {{0, 1}, {8, 1}, {2, 2}, {9, 2}, {12, 3}, {5, -1}};
    for (const Kind& kk : kinds) {
        TBudzetOPrintControls t;
        t.kind = kk.kind;
        t.grupaZDochody = 1;
        t.grupaZWydatki = 2;
        t.rodzajeZadan = 3;
        const QVariantMap v = BudzetOPrintVariables(t);
        if (kk.expected < 0) EXPECT_FALSE(v.contains(QStringLiteral("IsGrupaZ"))) << kk.kind;
        else EXPECT_EQ(v.value(QStringLiteral("IsGrupaZ")).toInt(), kk.expected) << kk.kind;
    }
}

TEST(OrganPrintHeader, DefaultTextsPlaceholdersAndStandardTextNames)
{
    // The first argument picks the wording: 3 gives "zarządzenia", 6 "wniosku" and 0 "uchwały".
    // The blank before the first line break is part of the text.
    EXPECT_EQ(DefaultNag0(3, QStringLiteral("Z/1"), QStringLiteral("01.02.2011")),
              QStringLiteral("Załącznik nr _ \ndo zarządzenia nr Z/1\nz dnia 01.02.2011"));
    EXPECT_TRUE(DefaultNag0(6, QStringLiteral("W"), QString()).contains(QStringLiteral("do wniosku nr W")));
    EXPECT_TRUE(DefaultNag0(0, QStringLiteral("U"), QString()).contains(QStringLiteral("do uchwały nr U")));
    EXPECT_EQ(ReplaceFirstLine(QStringLiteral("a\nb\nc"), QStringLiteral("X")), QStringLiteral("X\nb\nc"));
    // A text without a line break counts as one line and is replaced whole.
    EXPECT_EQ(ReplaceFirstLine(QStringLiteral("a"), QStringLiteral("X")), QStringLiteral("X"));

    // <DATA_U> takes the effective date, not the resolution's own date.
    const QString text = ReplaceNagPlaceholders(QStringLiteral("do uchwały nr <NR_U>\nz dnia <DATA_U>, <NR_U>"), QStringLiteral("XII/5"),
                                                QDate(2011, 3, 7));
    // Both occurrences of the number are replaced, not just the first, and the date is written as
    // day, month and year with leading zeros: 7 March 2011 becomes 07.03.2011.
    EXPECT_EQ(text, QStringLiteral("do uchwały nr XII/5\nz dnia 07.03.2011, XII/5"));
    EXPECT_EQ(ReplaceNagPlaceholders(QStringLiteral("bez znaczników"), QStringLiteral("X"), QDate(2011, 1, 1)), QStringLiteral("bez znaczników"));

    EXPECT_EQ(StdTextCode(QStringLiteral("Nag0"), 1), QStringLiteral("Nag0_1"));
    // The second argument is the version. The part number in the name comes from the digit in
    // "Nag1", so "Nag1" with 2 reads part 1, version 2. The "f" at the end of "Nag0f" turns the
    // header name into the footer name, which has no part number.
    EXPECT_EQ(StdTextName(QStringLiteral("Nag1"), 2), QStringLiteral("standardowa treść nagłówka część 1. wersja 2"));
    EXPECT_EQ(StdTextName(QStringLiteral("Nag0f"), 3), QStringLiteral("standardowa treść stopki wersja 3"));
}

TEST(OrganPrintLists, AssignKeepsTheOrderOfMarkingAndDeleteClears)
{
    TGrPLists lists;
    // The list is found from the button's name without "btn", and ClearByEdit does the same with
    // "ed" for the edit field, so renaming a control breaks the link to its list. Codes and ids
    // are parallel: position n in one belongs to position n in the other. The last two arguments
    // are the current group, unused while something is marked.
    ASSERT_TRUE(lists.Assign(QStringLiteral("btnGrPWa"), {QStringLiteral("B200"), QStringLiteral("A100")}, {QStringLiteral("34"), QStringLiteral("12")},
                             QStringLiteral("C"), QStringLiteral("9")));
    // B200 stays before A100 because it was marked first; nothing is sorted. Every entry is
    // preceded by a blank, the first one too, and ParseIdList accepts that form when the ids are
    // read back.
    EXPECT_EQ(lists.List(QStringLiteral("GrPWa")).codes, QStringLiteral(" B200, A100"));
    EXPECT_EQ(lists.List(QStringLiteral("GrPWa")).ids, QStringLiteral(" 34, 12"));
    // Nothing marked: the current group alone.
    ASSERT_TRUE(lists.Assign(QStringLiteral("btnGrPD"), {}, {}, QStringLiteral("C300 "), QStringLiteral("9")));
    EXPECT_EQ(lists.List(QStringLiteral("GrPD")).ids, QStringLiteral(" 9"));
    // The code arrives padded as "C300 " and is stored without the trailing blank.
    EXPECT_EQ(lists.List(QStringLiteral("GrPD")).codes, QStringLiteral(" C300"));
    EXPECT_TRUE(lists.ClearByEdit(QStringLiteral("edGrPD")));
    EXPECT_TRUE(lists.List(QStringLiteral("GrPD")).ids.isEmpty());
    EXPECT_TRUE(lists.List(QStringLiteral("GrPD")).codes.isEmpty());
    // A name that matches no list is reported by false, and so is an unknown edit field; no new
    // list is created for it.
    EXPECT_FALSE(lists.SetGrPDLists(QStringLiteral("GrPX"), QStringLiteral("a"), QStringLiteral("1")));
    EXPECT_FALSE(lists.ClearByEdit(QStringLiteral("edInny")));
}

TEST(OrganPrintLists, StoredIdListsKeepOnlyIntegers)
{
    // A semicolon ends an entry just as a comma does, so 15 is kept and the words after it are
    // dropped. An entry that is not wholly an integer is discarded, not cut to its leading digits:
    // "1) OR 1=1 --" gives nothing, not 1. Empty entries between commas are skipped, and a minus
    // sign is accepted.
    struct Case {
        const char* text;
        std::vector<int> ids;
    } cases[] = {{"12, 15; DELETE FROM CONF", {12, 15}},
                 {" 3, 4", {3, 4}},
                 {"", {}},
                 {"1) OR 1=1 --", {}},
                 {"7,8,,9", {7, 8, 9}},
                 {"-5, 6", {-5, 6}}};
    for (const Case& c : cases) EXPECT_EQ(ParseIdList(QLatin1String(c.text)), c.ids) << c.text;
}

TEST(OrganPrintLists, UnitKindsListGroupsOfTheSideValidInTheYear)
{
    // Both ends of the validity range are inclusive: for 2011 the range 2011 to 2011 is shown,
    // while one ending in 2010 or starting in 2012 is not. The flow must also match the side asked
    // for, "D" for income and "W" for expenditure. The underscore in do_ is there because "do" is
    // a C++ keyword.
    struct Case {
        const char *flow, *od, *do_;
        bool income;
        bool shown;
    } cases[] = {{"D", "2010", "2080", true, true},  {"W", "2010", "2080", true, false}, {"W", "2010", "2080", false, true},
                 {"D", "2005", "2010", true, false}, {"D", "2011", "2011", true, true},  {"D", "2012", "2080", true, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ParGroupShownForUnits(QLatin1String(c.flow), QLatin1String(c.od), QLatin1String(c.do_), c.income, QStringLiteral("2011")), c.shown)
            << c.flow << c.od << c.do_;
}

TEST(OrganPrintSql, HelpersComparisonYearAndTaskLevel)
{
    EXPECT_EQ(ComparisonYear(QStringLiteral("2012"), QStringLiteral("g1")), QStringLiteral("2011"));
    // The digit 1 alone does not move the year back: "12" contains it and keeps 2012, while "g1"
    // gives 2011.
    EXPECT_EQ(ComparisonYear(QStringLiteral("2012"), QStringLiteral("12")), QStringLiteral("2012"));
    // Without letters, levels 10 and 11 are task levels and their neighbour 12 is not. A capital
    // "Z" makes even level 1 a task level; the small letter has no effect.
    struct Case {
        const char* param;
        int level;
        bool task;
    } cases[] = {{"", 0, false}, {"", 5, false}, {"", 10, true}, {"", 11, true}, {"", 12, false}, {"Z", 1, true}, {"z", 1, false}};
    for (const Case& c : cases) EXPECT_EQ(IsTaskLevel(QLatin1String(c.param), c.level), c.task) << c.param << c.level;
}

TEST(OrganPrintSql, DropChapterLevelOnlyBeforeTheFirstFromAndOnGroupLines)
{
    // The lines are chosen for their position, not as a statement to run. The WHERE line carries
    // "poz.ROZDZIAL," with its comma so that the text to be removed does occur after the FROM, and
    // just its place keeps it there.
    const TSqlLines original{QStringLiteral(" SELECT 0 as ID_JB, poz.DZIAL, poz.ROZDZIAL, poz.PAR, SUM(poz.WARTOSC) as PlanPoZ "),
                             QStringLiteral(", poz.ROZDZIAL, 1 AS X "),
                             QStringLiteral(" FROM PB_BUDZET_J_POZ poz "),
                             QStringLiteral(" WHERE poz.ROZDZIAL, IS NOT NULL "),
                             QStringLiteral(" GROUP BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR "),
                             QStringLiteral(" ORDER BY poz.DZIAL, poz.ROZDZIAL, poz.PAR ")};
    TSqlLines sql = original;
    // Master and link fields pair up by position, so the chapter has to leave both lists together;
    // taken from one alone, PAR would be matched with ROZDZIAL.
    QString master = QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR"), link = master;
    // With false nothing may change. The second call works on the same objects and relies on that.
    DropChapterLevel(false, sql, master, link);
    EXPECT_EQ(sql.Lines(), original.Lines());
    EXPECT_EQ(master, QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR"));

    DropChapterLevel(true, sql, master, link);
    EXPECT_FALSE(sql.Line(0).contains(QStringLiteral("ROZDZIAL")));
    EXPECT_FALSE(sql.Line(1).contains(QStringLiteral("ROZDZIAL")));
    EXPECT_EQ(sql.Line(3), original.Line(3));  // after the FROM, not a GROUP line
    EXPECT_FALSE(sql.Line(4).contains(QStringLiteral("ROZDZIAL")));
    EXPECT_EQ(sql.Line(5), original.Line(5));  // the ordering is not a GROUP line
    EXPECT_EQ(master, QStringLiteral("PRZEPLYW;DZIAL;PAR"));
    EXPECT_EQ(link, QStringLiteral("PRZEPLYW;DZIAL;PAR"));
}

TEST(OrganPrintSql, InsertPoZColumnsGoesRightAfterTheSelectLine)
{
    TSqlLines a{QStringLiteral(" SELECT poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ "), QStringLiteral(" FROM T ")};
    TSqlLines b{QStringLiteral(" SELECT x ")};
    // The inserted text starts with a comma and continues the select list, so it must stand
    // between the SELECT line and the FROM. The second statement has a single line, where
    // inserting after it means appending.
    InsertPoZColumns({&a, &b}, QStringLiteral(", SUM(0) AS K1 "));
    EXPECT_EQ(a.Line(1), QStringLiteral(", SUM(0) AS K1 "));
    EXPECT_EQ(a.Line(2), QStringLiteral(" FROM T "));
    EXPECT_EQ(b.Count(), 2);
    EXPECT_EQ(b.Line(1), QStringLiteral(", SUM(0) AS K1 "));
}

TEST(OrganPrintSql, OrderByLosesChapterAndTaskWithTheirCommasOnly)
{
    TSqlLines sql{QStringLiteral(" SELECT poz.ROZDZIAL, zad.KOD_Z, "), QStringLiteral(" ORDER BY poz.PRZEPLYW, poz.ROZDZIAL, zad.KOD_Z, poz.PAR "),
                  QStringLiteral(" order by poz.DZIAL, zad.KOD_Z ")};
    TSqlLines keep = sql;
    // With both switches off the lines are not even changed to capitals: the lower-case "order by"
    // must come back as it was.
    TrimOrderBy(keep, false, false);
    EXPECT_EQ(keep.Lines(), sql.Lines());
    TrimOrderBy(sql, true, true);
    EXPECT_EQ(sql.Line(0), QStringLiteral(" SELECT poz.ROZDZIAL, zad.KOD_Z, "));
    // A line that is trimmed comes back in capitals, which is why POZ replaces poz here. The
    // SELECT line holds the same names and keeps both its text and its case.
    EXPECT_EQ(sql.Line(1), QStringLiteral(" ORDER BY POZ.PRZEPLYW, POZ.PAR "));
    // The line is recognised although it was written in lower case. A name is removed together
    // with the comma behind it; taking out the last one, which has none, would leave the comma
    // after POZ.DZIAL hanging before the end of the statement.
    EXPECT_EQ(sql.Line(2), QStringLiteral(" ORDER BY POZ.DZIAL, ZAD.KOD_Z "));  // a final one without comma stays
}

TEST(OrganPrintSql, ParagraphGroupConditionBindsItsIds)
{
    // No ids means no condition at all, so the statement stays unrestricted instead of matching
    // nothing.
    EXPECT_TRUE(ParGroupCondition({}).condition.isEmpty());
    const TBoundList l = ParGroupCondition({12, 15});
    EXPECT_FALSE(l.condition.contains(QStringLiteral("12")));
    // The condition refers to the aliases grp and poz, so the statement it is added to must call
    // its item table poz.
    EXPECT_TRUE(l.condition.contains(QStringLiteral("grp.PAR=poz.PAR")));
    EXPECT_TRUE(l.condition.contains(QStringLiteral("PAR4Gset LIKE")));
    // One parameter per id. The caller has to bind params along with the condition text, which
    // names the parameters but does not contain the ids.
    EXPECT_EQ(l.params.size(), 2);
    EXPECT_TRUE(l.params.values().contains(QVariant(15)));
}

TEST(OrganPrintDates, SixLinesWithTheirEmptyWords)
{
    TParDr p;
    p.dataStan = QDate(2011, 5, 1);
    p.dataUchwB = QDate(1899, 12, 30);  // the zero date reads as none
    p.idPWyk = 4;
    p.dataPWyk = QDate(2011, 4, 30);
    const QStringList lines = PrintDateLines(p);
    // The number of lines is fixed at six even when dates are missing, so each line keeps its
    // index; a missing date changes the words in the line, not the count.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("Stan na dzień:            01.05.2011"));
    EXPECT_EQ(lines[1], QStringLiteral("Uchwała budżetowa z dnia: BRAK"));
    EXPECT_EQ(lines[2], QStringLiteral("Projekt z dnia:           BRAK"));
    // The empty word is written in small letters here and in capitals in the lines above. These
    // are exact texts, including the blanks that align them.
    EXPECT_EQ(lines[3], QStringLiteral("Wykonanie za ub. rok: z dnia     brak"));
    EXPECT_EQ(lines[5], QStringLiteral("Przewidywane wykonanie na dzień: 30.04.2011"));
}

TEST(OrganServicePanel, StatementWithTheStandardParametersItBindsInTheirOrder)
{
    // The connection is default-constructed and never opened: building the text needs the
    // statement and the bound values, and nothing is executed.
    db::Connection none;
    data::QueryDataSet q(none);
    q.SetSql(QStringLiteral(" SELECT poz.DZIAL \n FROM PB_BUDZET_J_POZ poz "));
    // Bound out of order and with a parameter the panel does not list.
    q.SetParam(QStringLiteral("PRZEPLYW"), QStringLiteral("W"));
    q.SetParam(QStringLiteral("ID_UCHWALY"), 7);
    q.SetParam(QStringLiteral("Lista1"), 3);
    q.SetParam(QStringLiteral("DATA_U"), QDate(2011, 3, 1));
    q.SetParam(QStringLiteral("ROK"), QStringLiteral("2011"));
    // The order is that of the panel's own list, not that of binding: ROK was set last and comes
    // first. Lista1 is bound but not on that list and is left out. Dates appear as year-month-day.
    // The SQL text has no placeholders, so the values come from what was bound and not from
    // parsing the statement.
    EXPECT_EQ(ReportSqlText(q), QStringLiteral(" SELECT poz.DZIAL \n FROM PB_BUDZET_J_POZ poz \n\n/*--------------------\n\n"
                                              "ROK:=2011\nID_UCHWALY:=7\nDATA_U:=2011-03-01\nPRZEPLYW:=W\n--------------------*/"));
    data::QueryDataSet empty(none);
    // The comment frame is written even with no statement and no parameters.
    EXPECT_EQ(ReportSqlText(empty), QStringLiteral("\n\n/*--------------------\n\n--------------------*/"));
    // The third "pokaż": the dataset's name, the link's when it has none, ERROR without a link.
    q.Name = QStringLiteral("qryBO");
    EXPECT_EQ(LinkSourceText(QStringLiteral("frDBDataSet1"), &q), QStringLiteral("qryBO"));
    EXPECT_EQ(LinkSourceText(QStringLiteral("memNag"), &empty), QStringLiteral("memNag"));
    EXPECT_EQ(LinkSourceText(QStringLiteral("frxNic"), nullptr), QStringLiteral("ERROR"));
}
