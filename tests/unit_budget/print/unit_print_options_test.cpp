// The print options as plain values: kinds, report variables, the report list, paragraph groups
// and header placeholders.
#include "unit_budget/print/BudzetJdrukSql.h"
#include "unit_budget/print/PrintOptions.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarvo::unit_budget;

namespace {

// One row gives a kind and the resolution's typSpr as input, the rest is expected output. In the
// rows below PB goes with pokaz 1, a disabled choice and tylkoZmiany true, and KP with pokaz 0, an
// enabled choice and tylkoZmiany false.
struct KindCase {
    int kind;
    const char* typSpr;
    const char* flows;
    bool tab, band, stan, wpi;
    int pokaz;
    bool pokazEnabled;
    bool tylkoZmiany;
};

// The controls depend on the kind: the level band belongs to 0, 1, 3 and 7, the paragraph tab to
// 0, 1 and 7, stan to 0 alone, and wpi to 4 and 6. A new kind needs a row here, as the test walks
// only this table.
const KindCase kKindCases[] = {
    {0, "PB", "D", true, true, true, false, 1, false, true},
    {1, "PB", "W", true, true, false, false, 1, false, true},
    {2, "KP", "PR", false, false, false, false, 0, true, false},
    {3, "KP", "DWS", false, true, false, false, 0, true, false},
    {4, "PB", "W", false, false, false, true, 1, false, true},
    {5, "KP", "W", false, false, false, false, 0, true, false},
    {6, "KP", "W", false, false, false, true, 0, true, false},
    {7, "PB", "DWS", true, true, false, false, 1, false, true},
};

}  // namespace

TEST(UnitPrintOptions, KindGivesFlowsControlsAndVariables)
{
    for (const auto& c : kKindCases) {
        SCOPED_TRACE(c.kind);
        const TKindView v = KindView(c.kind, QString::fromLatin1(c.typSpr));
        EXPECT_EQ(v.przeplyw, QString::fromLatin1(c.flows));
        // KindFlows takes no typSpr, so this also holds the flows to the kind alone, whichever
        // resolution is printed.
        EXPECT_EQ(v.przeplyw, KindFlows(c.kind));
        EXPECT_EQ(v.paragrafyTab, c.tab);
        EXPECT_EQ(v.levelBand, c.band);
        EXPECT_EQ(v.zeStanemSrodkow, c.stan);
        EXPECT_EQ(v.wpi, c.wpi);
        EXPECT_EQ(v.pokazPozycje, c.pokaz);
        EXPECT_EQ(v.pokazPozycjeEnabled, c.pokazEnabled);

        // Only the flows and pokazPozycje are carried over from the view and the other options
        // keep their defaults, so a wrong TylkoZmiany points at pokazPozycje. For kind 0, pokaz 1
        // must give true; for kind 2, pokaz 0 must give false.
        TPrintOptions o;
        o.przeplyw = v.przeplyw;
        o.pokazPozycje = v.pokazPozycje;
        const QVariantMap vars = PrintVariables(o);
        EXPECT_EQ(vars.value("Przeplyw").toString(), QString::fromLatin1(c.flows));
        EXPECT_EQ(vars.value("TylkoZmiany").toBool(), c.tylkoZmiany);
    }
}

TEST(UnitPrintOptions, EveryVariableIsAnsweredWithItsType)
{
    TPrintOptions o;
    o.parFrf = "1gK";
    o.grosze = true;
    o.footVer = 2;
    // The order is separator, format, text, align: {false, 2, 1, 0} is expected back as IsSep
    // false, Format 2, Text 1 and Align 0, with IsNum true because the format is not 0.
    o.pages = {false, 2, 1, 0};
    o.poziomK = 9;
    o.pzM = "M";
    o.pzB = "B";
    o.isGrupaZ = 1;
    const QVariantMap v = PrintVariables(o);
    const char* names[] = {"ParFRF", "Przeplyw", "UkryjPozZerowe", "Grosze", "DrukujKodZ", "DrukZadPuste", "FootVer",
                           "PgFtNum_IsNum", "PgFtNum_IsSep", "PgFtNum_Format", "PgFtNum_Text", "PgFtNum_Align",
                           "ZeStanemSrodkow", "TylkoZmiany", "PoziomK", "PoziomKt", "DrukZadStd", "grupa_zadanie",
                           "PrefixStdM", "PrefixStdB", "IsSumZad", "IsSumGrP", "TypPG", "IsGrupaZ"};
    // The exact size together with the 24 names below shuts out extra variables as well as lost
    // ones. Adding a variable to PrintVariables means changing both.
    EXPECT_EQ(v.size(), 24);
    for (const char* n : names) EXPECT_TRUE(v.contains(n)) << n;
    EXPECT_EQ(v["ParFRF"].toString(), "1gK");
    EXPECT_EQ(v["UkryjPozZerowe"], QVariant(false));  // ticked but never shown
    EXPECT_EQ(v["Grosze"], QVariant(true));
    EXPECT_EQ(v["FootVer"], QVariant(2));
    EXPECT_EQ(v["PgFtNum_IsNum"], QVariant(true));
    EXPECT_EQ(v["PgFtNum_IsSep"], QVariant(false));
    EXPECT_EQ(v["PgFtNum_Format"], QVariant(2));
    EXPECT_EQ(v["PgFtNum_Text"], QVariant(1));
    EXPECT_EQ(v["PgFtNum_Align"], QVariant(0));
    EXPECT_EQ(v["PoziomK"], QVariant(9));
    // PoziomKt is the wording of level number PoziomK. Level 9 reads like this, while level 0 in
    // the request test further down ends in "paragraf, grupa".
    EXPECT_EQ(v["PoziomKt"].toString(), "dział, rozdział, grupa, zadanie");
    EXPECT_EQ(v["grupa_zadanie"], QVariant(true));
    EXPECT_EQ(v["IsGrupaZ"], QVariant(1));

    QVariant got;
    // A template may write a variable's name in any case: the lower-case name finds PgFtNum_Format
    // and returns its 2.
    EXPECT_TRUE(AnswerVariable(v, "pgftnum_format", got));
    EXPECT_EQ(got, QVariant(2));
    // An unknown name is reported by the false result, so a caller can tell it from a variable
    // whose value is empty.
    EXPECT_FALSE(AnswerVariable(v, "Nieznana", got));
}

TEST(UnitPrintOptions, PageNumberPartStandsAlone)
{
    struct Case {
        TPageNumberOptions p;
        // IsNum is not stored in the options but follows from the format: 0 means no number, even
        // with a separator and an alignment set, while 1 and 2 give true.
        bool isNum;
    } cases[] = {{{true, 0, 0, 2}, false}, {{true, 1, 2, 1}, true}, {{false, 2, 1, 0}, true}};
    for (const auto& c : cases) {
        // A new map for each case, so that the size of 5 counts just what this call added.
        QVariantMap v;
        AddPageNumberVariables(c.p, v);
        EXPECT_EQ(v.size(), 5);
        EXPECT_EQ(v["PgFtNum_IsNum"].toBool(), c.isNum);
        EXPECT_EQ(v["PgFtNum_IsSep"].toBool(), c.p.separator);
        EXPECT_EQ(v["PgFtNum_Format"].toInt(), c.p.format);
        EXPECT_EQ(v["PgFtNum_Text"].toInt(), c.p.text);
        EXPECT_EQ(v["PgFtNum_Align"].toInt(), c.p.align);
    }
}

// TypPG has three outcomes: a letter, an empty answer, or no answer. For "M" with only the first
// part ticked it is "G", with both ticked it is left unanswered, and for another typJst it is
// answered as empty whatever is ticked. The filter text alone cannot tell the last two apart, so
// the result of AnswerVariable is checked too.
TEST(UnitPrintOptions, BudgetPartsOfACountyCity)
{
    struct Case {
        const char* typJst;
        bool g, p;
        const char* filter;
        bool answered;
    } cases[] = {
        {"M", true, true, "", false},   // both parts: TypPG unanswered, no restriction
        {"M", true, false, "G", true},
        {"M", false, true, "P", true},
        {"G", true, false, "", true},   // not a county city: TypPG empty
        {"P", true, true, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typJst) + (c.g ? "g" : "") + (c.p ? "p" : ""));
        EXPECT_EQ(TypPGFilter(c.typJst, c.g, c.p), QString::fromLatin1(c.filter));
        TPrintOptions o;
        o.typJst = c.typJst;
        o.czescGminna = c.g;
        o.czescPowiatowa = c.p;
        QVariant got;
        EXPECT_EQ(AnswerVariable(PrintVariables(o), "TypPG", got), c.answered);
        // The value is compared only when there was an answer; got says nothing about TypPG
        // otherwise.
        if (c.answered) {
            EXPECT_EQ(got.toString(), QString::fromLatin1(c.filter));
        }
        // The request print has its own options type and its own variable builder, and both must
        // follow the same rule as the unit print.
        TRequestPrintOptions r;
        r.typJst = c.typJst;
        r.czescGminna = c.g;
        r.czescPowiatowa = c.p;
        EXPECT_EQ(AnswerVariable(RequestPrintVariables(r), "TypPG", got), c.answered);
    }
    // One part stays ticked.
    bool g = false, p = true;
    p = false;
    // Both flags are false at this point, as if the second part had just been unticked. With false
    // as the third argument the call ticks g again and leaves p cleared.
    KeepOnePart(g, p, false);
    EXPECT_TRUE(g);
    EXPECT_FALSE(p);
}

// K and k in a template's parameter text are separate switches, so a comparison without case would
// turn on the wrong one: "k1g" has k but not K.
TEST(UnitPrintOptions, TemplateLettersAreCaseSensitive)
{
    TJdrukOptions o;
    o.param = "k1g";
    EXPECT_FALSE(o.Has('K'));
    EXPECT_TRUE(o.Has('k'));
    o.param = "K";
    EXPECT_TRUE(o.Has('K'));
    EXPECT_FALSE(o.Has('g'));
}

TEST(UnitPrintOptions, RequestVariablesKeepTheHiddenDefaults)
{
    TRequestPrintOptions o;
    o.typJB = "SZ";
    o.typJBName = "Szkoły";
    const QVariantMap v = RequestPrintVariables(o);
    // The request print answers 21 variables against the unit print's 24. The values below, apart
    // from the two TypJB ones, come from the defaults of TRequestPrintOptions, which this test
    // leaves untouched.
    EXPECT_EQ(v.size(), 21);
    EXPECT_EQ(v["TypJB"].toString(), "SZ");
    EXPECT_EQ(v["TypJB_N"].toString(), "Szkoły");
    EXPECT_EQ(v["DrukujPar"], QVariant(true));
    EXPECT_EQ(v["TylkoZmiany"], QVariant(false));
    EXPECT_EQ(v["PoziomK"], QVariant(0));
    EXPECT_EQ(v["PoziomKt"].toString(), "dział, rozdział, paragraf, grupa");
    EXPECT_EQ(v["IsSumGrP"], QVariant(true));
    // These belong to the unit print alone. They must be absent from the map, not present with an
    // empty value, since AnswerVariable reports the difference.
    for (const char* n : {"ParFRF", "Przeplyw", "ZeStanemSrodkow", "grupa_zadanie", "IsGrupaZ"})
        EXPECT_FALSE(v.contains(n)) << n;
}

namespace {
// Writes the text to FRM_J.ini in the given directory and returns the path. WriteOnly truncates,
// so a second call replaces the first content, and the file is closed when f goes out of scope,
// before the caller reads it. The caller's QTemporaryDir must outlive the path, as its destructor
// removes the directory.
QString writeIni(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath("FRM_J.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}
}  // namespace

TEST(UnitPrintOptions, ReportListReadsSectionsOfTheResolutionKind)
{
    QTemporaryDir dir;
    // PB reads the sections F0, F1 and so on, KP the ones starting with zF; FootVer serves both.
    // The long values are there to pass the length limits, and Frf3 stands after a gap because
    // Frf2 is left out.
    const QString path = writeIni(dir,
                                  "[FootVer]\nFootVerNo=2\nFootVer0=Bez stopki\nFootVer1=Z datą\n"
                                  "[F0]\nFrf0=BJ_Doch\nFrf_o0=Dochody\nFrf_p0=1gK\nFrf1=BJ_Doch2\nFrf_o1=" +
                                      QByteArray(130, 'o') + "\nFrf_p1=" + QByteArray(20, 'p') +
                                      "\nFrf3=skipped\n"
                                      "[F1]\nFrf0=" + QByteArray(60, 'x') + "\n"
                                      "[zF0]\nFrf0=BJ_DochZm\n");
    const TReportList pb = ReadReportList(path, BudzetJdrukSectionPrefix("PB"), 8);
    EXPECT_TRUE(pb.error.isEmpty());
    EXPECT_EQ(pb.footVariants, (QStringList{"Bez stopki", "Z datą"}));
    // One flat list over the sections: two rows from F0 and one from F1, so rows[2] is the first
    // row of kind 1.
    ASSERT_EQ(pb.rows.size(), 3u);
    EXPECT_EQ(pb.Kind(0).size(), 2u);  // the gap at Frf2 ends the list
    EXPECT_EQ(pb.rows[0].param, "1gK");
    EXPECT_EQ(pb.rows[1].lp, 1);
    // Longer texts are cut, not refused: the description from 130 characters to 120, the parameter
    // from 20 to 15 and the format name from 60 to 50.
    EXPECT_EQ(pb.rows[1].opis.size(), 120);
    EXPECT_EQ(pb.rows[1].param.size(), 15);
    EXPECT_EQ(pb.rows[2].idPos, 1);
    EXPECT_EQ(pb.rows[2].fmt.size(), 50);

    // The blanks around KP must not matter, as the code may arrive padded.
    const TReportList kp = ReadReportList(path, BudzetJdrukSectionPrefix(" KP "), 8);
    ASSERT_EQ(kp.rows.size(), 1u);
    EXPECT_EQ(kp.rows[0].fmt, "BJ_DochZm");
    EXPECT_TRUE(ReadReportList(path, BudzetJdrukSectionPrefix("UB"), 8).rows.empty());
    // The slash is added only where the directory lacks one, so both spellings give the same path.
    // An empty report name gives an empty path rather than "/r/.fr3".
    EXPECT_EQ(TemplatePath("/r/", "BJ_Doch"), "/r/BJ_Doch.fr3");
    EXPECT_EQ(TemplatePath("/r", "BJ_Doch"), "/r/BJ_Doch.fr3");
    EXPECT_TRUE(TemplatePath("/r/", "").isEmpty());
}

TEST(UnitPrintOptions, IniWithoutFootVerGainsFootVerNoZero)
{
    QTemporaryDir dir;
    const QString path = writeIni(dir, "[F0]\nFrf0=BJ_Doch\n");
    // Reading has a side effect here: an ini without the FootVer section is given one with
    // FootVerNo=0, so the file is changed on disk. The entries already there must survive, which
    // the last expectation checks.
    const TReportList l = ReadReportList(path, "F", 8);
    EXPECT_TRUE(l.error.isEmpty());
    EXPECT_TRUE(l.footVariants.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("[FootVer]"));
    EXPECT_TRUE(text.contains("FootVerNo=0"));
    EXPECT_TRUE(text.contains("Frf0=BJ_Doch"));
}

TEST(UnitPrintOptions, NonWholeFootVerNoNamesTheFileAndKeepsTheList)
{
    QTemporaryDir dir;
    // A fraction, a word and a negative number are all refused as a count. The error names the
    // file, the foot variants stay empty although FootVer0 is present, and the report rows are
    // still read, so a bad footer count does not block printing.
    for (const char* bad : {"2.5", "dwa", "-1"}) {
        const QString path = writeIni(dir, "[FootVer]\nFootVerNo=" + QByteArray(bad) + "\nFootVer0=A\n[F0]\nFrf0=BJ\n");
        const TReportList l = ReadReportList(path, "F", 8);
        EXPECT_TRUE(l.error.contains("FRM_J.ini")) << bad;
        EXPECT_TRUE(l.footVariants.isEmpty()) << bad;
        EXPECT_EQ(l.rows.size(), 1u) << bad;
    }
}

TEST(UnitPrintOptions, ParagraphGroupSelection)
{
    QString sel;
    ToggleParGroup(sel, 3);
    ToggleParGroup(sel, 7);
    ToggleParGroup(sel, 13);
    // Each group is kept as blank, number, comma, blank, which explains the double blanks where
    // two entries meet. The delimiters matter: 1 is not marked just because 13 is.
    EXPECT_EQ(sel, " 3,  7,  13, ");
    EXPECT_TRUE(IsParGroupMarked(sel, 13));
    EXPECT_FALSE(IsParGroupMarked(sel, 1));
    ToggleParGroup(sel, 13);
    EXPECT_FALSE(IsParGroupMarked(sel, 13));
    EXPECT_TRUE(IsParGroupMarked(sel, 3));
    // The selection is turned into a clean list: after 13 is toggled off, " 3,  7, " gives "3, 7".
    // When nothing is selected the third argument stands in for it, here 9, and with false as the
    // first argument the result is empty whatever is selected.
    EXPECT_EQ(GetListParam(true, sel, 9), "3, 7");
    EXPECT_EQ(GetListParam(true, QString(), 9), "9");
    EXPECT_EQ(GetListParam(false, sel, 9), "");
    ToggleParGroup(sel, 3);
    ToggleParGroup(sel, 7);
    // Blanks may remain after the last group is toggled off, so emptiness is judged on the trimmed
    // text.
    EXPECT_TRUE(sel.trimmed().isEmpty());
}

TEST(UnitPrintOptions, HeaderPlaceholdersFoundWithoutCase)
{
    // The values are, in order, for NR_U, DATA_U, NR_W and DATA_W. NR_W occurs twice in the text
    // below, and both occurrences must be replaced.
    const THeaderValues v{"XII/5/2026", "12.03.2026", "W-7", "dwunastego marca 2026"};
    EXPECT_EQ(ReplaceHeaderPlaceholders("Wniosek nr <NR_W> z dnia <data_w>\nuchwała <NR_U> z <Data_U> <NR_W>", v),
              "Wniosek nr W-7 z dnia dwunastego marca 2026\nuchwała XII/5/2026 z 12.03.2026 W-7");
    EXPECT_EQ(ReplaceHeaderPlaceholders("bez znaczników", v), "bez znaczników");
}

TEST(UnitPrintOptions, ServiceSqlTextListsTheNamedParametersInItsOrder)
{
    const QString sql = "SELECT 1 FROM T WHERE A = :ID_JB AND B = :rok AND C = :ID_JB_SLW AND D = :DATA_U AND E = :IDSPRAW";
    const QVariantMap params{{"ROK", "2011"}, {"ID_JB", 7}, {"ID_JB_SLW", 9}, {"DATA_U", QDate(2011, 2, 15)}, {"IDSPRAW", 12},
                             {"KOLEJ_U", 3}};
    // The order is that of RequestSqlBandParams, not of the statement: ROK comes first though
    // :ID_JB does in the text. Names match without case, so :rok finds ROK, and dates are written
    // as 15.02.2011. ID_JB_SLW and KOLEJ_U have values but are not listed, the latter not being in
    // the statement at all.
    EXPECT_EQ(ServiceSqlText(sql, params, RequestSqlBandParams()).toStdString(),
              (sql + "\n/*\n\nROK:=2011\nIDSPRAW:=12\nDATA_U:=15.02.2011\nID_JB:=7\n*/").toStdString());
    // A statement without parameters: only the comment's frame; the unit print's with its rule.
    EXPECT_EQ(ServiceSqlText("SELECT 1", {}, RequestSqlBandParams()), "SELECT 1\n/*\n\n*/");
    // The last argument adds the line of hyphens. The name is printed in the spelling of
    // UnitSqlBandParams, DataH, although the statement and the map both have DATAH.
    EXPECT_EQ(ServiceSqlText("SELECT :DATAH", {{"DATAH", QDate(2011, 1, 1)}}, UnitSqlBandParams(), true),
              "SELECT :DATAH\n/*\n--------------------\n\nDataH:=01.01.2011\n*/");
}
