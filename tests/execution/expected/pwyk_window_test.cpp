// The expected-execution window's decisions without a database: the texts of each kind, the new
// document's type, the unit types, the landing page for a unit, the button states with rights,
// and the print window's choices (flows, budget part, entry letters, variables, template files).

#include "execution/expected/PrzewidWykonLogic.h"
#include "execution/expected/frmPWykDruk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarvo::test {
namespace {

using namespace execution;

QString q(const char* t) { return QString::fromUtf8(t); }

TEST(PWykWindow, KindTextsAndTheFixedTypeList)
{
    EXPECT_EQ(PWykKindTexts(0).caption, q("Przewidywane Wykonanie"));
    EXPECT_EQ(PWykKindTexts(1).page2, q("Wykonania jednstkowe"));
    EXPECT_EQ(PWykKindTexts(2).approve, q("Zatwierdź zaangazowanie"));
    EXPECT_EQ(PWykKindTexts(2).band, q("Nowe zaangażowanie"));
    EXPECT_EQ(PWykTypItems(1), (QStringList{q("Wykonanie Rzeczywiste"), q("Wykonanie Roczne")}));
    EXPECT_TRUE(PWykTypItems(0).isEmpty());
    // Every kind-1 choice is a type its window lists.
    const struct {
        int kind, item, typ;
    } cases[] = {{0, 0, 1}, {1, 0, 2}, {1, 1, 3}, {1, -1, 2}, {2, 0, 4}};
    for (const auto& c : cases) EXPECT_EQ(PWykTypFor(c.kind, c.item), c.typ) << c.kind << "/" << c.item;
}

TEST(PWykWindow, UnitTypesAreWholeTypes)
{
    EXPECT_EQ(NormaliseUnitTypes(q(" A, B, ")), q(",A,B,"));
    const QString picked = NormaliseUnitTypes(q(" A, B, "));
    EXPECT_TRUE(UnitTypePicked(picked, q("A")));
    EXPECT_TRUE(UnitTypePicked(picked, q("B ")));
    EXPECT_FALSE(UnitTypePicked(picked, q("AB")));
    EXPECT_FALSE(UnitTypePicked(NormaliseUnitTypes(QString()), q("A")));
    QString chosen;
    ToggleUnitType(chosen, q("JB"));
    ToggleUnitType(chosen, q("ZB"));
    EXPECT_EQ(NormaliseUnitTypes(chosen), q(",JB,ZB,"));
    ToggleUnitType(chosen, q("JB"));
    EXPECT_EQ(NormaliseUnitTypes(chosen), q(",ZB,"));
}

TEST(PWykWindow, LandingForAUnit)
{
    const struct {
        bool doc, found;
        const char* flow;
        int page, item;
        QString warning;
    } cases[] = {
        {false, false, "D", ppWykonanie, 0, kNoExecutions},
        {true, false, "D", ppJednostkowe, 0, kNoUnitInExecution},
        {true, true, "D", ppDochodyWydatki, 0, {}},
        {true, true, "W", ppDochodyWydatki, 1, {}},
        {true, true, "S", ppDochodyWydatki, 2, {}},
        {true, true, "P", ppPrzychodyRozchody, 0, {}},
        {true, true, "R", ppPrzychodyRozchody, 1, {}},
        {true, true, "X", ppPrzychodyRozchody, 1, {}},
    };
    for (const auto& c : cases) {
        const TPWykLanding l = PWykLandingFor(c.doc, c.found, q(c.flow));
        EXPECT_EQ(l.page, c.page) << c.flow;
        EXPECT_EQ(l.flowItem, c.item) << c.flow;
        EXPECT_EQ(l.warning, c.warning) << c.flow;
    }
}

TEST(PWykWindow, ButtonStatesWithRights)
{
    TPWykFacts units;
    units.page = ppJednostkowe;
    units.hasDocuments = true;
    units.hasUnitDocuments = true;
    TPWykButtons b = PWykButtons(units);
    EXPECT_TRUE(b.nowe && b.ostateczna && b.cofnij && b.usun && b.drukujVisible && b.drukujEnabled);
    // Approved: the four stay disabled whatever the rights.
    units.docStatus = 9;
    b = PWykButtons(units);
    EXPECT_FALSE(b.nowe || b.ostateczna || b.cofnij || b.usun);
    // No unit documents: only "Nowe".
    units.docStatus = 1;
    units.hasUnitDocuments = false;
    b = PWykButtons(units);
    EXPECT_TRUE(b.nowe);
    EXPECT_FALSE(b.ostateczna || b.cofnij || b.usun || b.drukujEnabled);
    units.rights.R_PWnj = false;
    EXPECT_FALSE(PWykButtons(units).nowe);
    // A unit document of a unit the user only reads: looked at, never changed ("Nowe" offers the
    // units written, so it stays).
    units.rights.R_PWnj = true;
    units.hasUnitDocuments = true;
    units.unitWritable = false;
    b = PWykButtons(units);
    EXPECT_TRUE(b.nowe && b.drukujEnabled);
    EXPECT_FALSE(b.ostateczna || b.cofnij || b.usun || b.positionsEditable);
    EXPECT_TRUE(b.uwagiJReadOnly);

    // Positions pages: "Zapisz zmiany " needs a working unit document with rows and R_PWe,
    // on both pages; "Dodaj pozycję" only under "Dochody".
    // A unit only read takes nothing on either page.
    struct Case {
        int page;
        int unitStatus;
        bool rows, income, rightE, unit;
        bool save, add, addShown;
    };
    const Case cases[] = {
        {ppDochodyWydatki, 1, true, true, true, true, true, true, true},
        {ppDochodyWydatki, 1, true, true, false, true, false, false, true},
        {ppDochodyWydatki, 0, true, true, true, true, false, false, true},
        {ppDochodyWydatki, 1, false, true, true, true, false, true, true},
        {ppDochodyWydatki, 1, true, false, true, true, true, false, false},
        {ppDochodyWydatki, 1, true, true, true, false, false, false, true},
        {ppPrzychodyRozchody, 1, true, true, true, true, true, false, false},
        {ppPrzychodyRozchody, 1, true, true, false, true, false, false, false},
        {ppPrzychodyRozchody, 1, true, true, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        TPWykFacts f;
        f.page = c.page;
        f.hasDocuments = f.hasUnitDocuments = true;
        f.unitStatus = c.unitStatus;
        f.pageHasRows = c.rows;
        f.incomeChosen = c.income;
        f.rights.R_PWe = c.rightE;
        f.unitWritable = c.unit;
        const TPWykButtons r = PWykButtons(f);
        const bool save = c.page == ppDochodyWydatki ? r.zapiszDW : r.zapiszPR;
        const bool recalc = c.page == ppDochodyWydatki ? r.przeliczDW : r.przeliczPR;
        EXPECT_EQ(save, c.save) << c.page << c.unitStatus << c.rows << c.income << c.rightE << c.unit;
        EXPECT_EQ(recalc, c.save);
        EXPECT_EQ(r.dodajPoz, c.add);
        EXPECT_EQ(r.dodajPozVisible, c.addShown);
        // The amounts take typing only where a save could store them.
        EXPECT_EQ(r.positionsEditable, c.unitStatus == 1 && c.unit && c.rightE);
    }
    // "Wykonanie": approve with documents and R_PWz; printing hidden; "Szacowanie " for kind 0.
    TPWykFacts docs;
    docs.hasDocuments = true;
    EXPECT_TRUE(PWykButtons(docs).approve);
    EXPECT_FALSE(PWykButtons(docs).drukujVisible);
    EXPECT_TRUE(PWykButtons(docs).szacowanieBand);
    docs.allUnitsWritable = false;  // approving reaches a unit the user only reads
    EXPECT_FALSE(PWykButtons(docs).approve);
    docs.allUnitsWritable = true;
    docs.rights.R_PWz = false;
    EXPECT_FALSE(PWykButtons(docs).approve);
    docs.windowKind = 2;
    EXPECT_FALSE(PWykButtons(docs).szacowanieBand);
    EXPECT_TRUE(PWykButtons(TPWykFacts{}).uwagiReadOnly);
    // Without the right to write expected execution the remarks are only read.
    docs.rights.R_PWwrite = false;
    EXPECT_TRUE(PWykButtons(docs).uwagiReadOnly);
}

TEST(PWykPrint, FlowsPartsAndEntryLetters)
{
    EXPECT_EQ(PWykPrintFlows(2), q("DW"));
    EXPECT_EQ(PWykPrintFlows(3), q("PR"));
    const struct {
        const char* jst;
        bool g, p;
        const char* part;
    } parts[] = {{"M", true, true, ""}, {"M", false, false, ""}, {"M", true, false, "G"}, {"M", false, true, "P"}, {"G", false, true, ""}};
    for (const auto& c : parts) {
        TPWykDrukLogic l(0, q(c.jst));
        l.gminna = c.g;
        l.powiatowa = c.p;
        EXPECT_EQ(l.BudgetPart(), q(c.part)) << c.jst << c.g << c.p;
        EXPECT_EQ(l.PartsShown(), QString::fromLatin1(c.jst) == QLatin1String("M"));
    }
    TPWykDrukLogic l(2, q("G"));
    l.entries = {{2, 0, q("A"), q("a"), q("g")}, {2, 1, q("B"), q("b"), q("gZ")}, {0, 0, q("C"), q("c"), {}}};
    l.item = 2;
    EXPECT_EQ(l.Entries().size(), 2u);
    l.entry = 1;
    EXPECT_TRUE(l.GroszeShown());
    EXPECT_TRUE(l.OrderByTask());
    l.entry = 0;
    EXPECT_FALSE(l.OrderByTask());
    l.item = 0;
    EXPECT_FALSE(l.GroszeShown());
    // Header lines and the footer text reach the templates as variables.
    l.header[1] = q("Linia 2");
    l.footerText = q("Stopka");
    const QVariantMap v = l.Variables();
    EXPECT_EQ(v.value(q("Nag0")).toString(), q("Przewidywane wykonanie "));
    EXPECT_EQ(v.value(q("Nag1")).toString(), q("Linia 2"));
    EXPECT_EQ(v.value(q("PgFtText")).toString(), q("Stopka"));
    EXPECT_EQ(v.value(q("TypWykonania")).toString(), q("Zaangażowanie"));
    EXPECT_EQ(v.value(q("DrukujPar")).toBool(), true);
    EXPECT_EQ(v.value(q("PgFtNum_Align")).toInt(), 2);
}

TEST(PWykPrint, TheDesignerAfterFourDoubleClicksOnce)
{
    TPWykDrukLogic l(0, {});
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(l.ImageDoubleClick(false));
    EXPECT_FALSE(l.TakeDesigner());
    EXPECT_FALSE(l.ImageDoubleClick(false));
    EXPECT_TRUE(l.TakeDesigner());
    EXPECT_FALSE(l.TakeDesigner());
    EXPECT_TRUE(l.ImageDoubleClick(true));  // service mode: "Drukuj" at once, into the designer
    EXPECT_TRUE(l.TakeDesigner());
}

TEST(PWykPrint, TemplatesAreFoundWithoutRegardToCaseInsideTheFolder)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(q("pwyk"));
    QFile f(dir.filePath(q("pwyk/Pwyk_Klas.FR3")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QFile outside(dir.filePath(q("Secret.fr3")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    EXPECT_EQ(PWykTemplatePath(dir.path(), q("PWYK_KLAS")), dir.filePath(q("pwyk/Pwyk_Klas.FR3")));
    EXPECT_TRUE(PWykTemplatePath(dir.path(), q("../Secret")).isEmpty());
    EXPECT_TRUE(PWykTemplatePath(dir.path(), q("..\\Secret")).isEmpty());
    EXPECT_TRUE(PWykTemplatePath(dir.path(), q("Brak")).isEmpty());
    EXPECT_TRUE(PWykTemplatePath(dir.path(), QString()).isEmpty());
}

}  // namespace
}  // namespace tarvo::test

// What a unit part takes by its status and its document's, and the right each status asks: the one
// rule of the window's cells and commands and of the import.
TEST(PWykRules, APartTakesValuesOnlyWhileWorkingAndEachStatusAsksItsRight)
{
    using namespace tarvo::execution;
    const struct {
        int document, part;
        TPWykPartState state;
    } states[] = {
        {1, 1, TPWykPartState::Writable}, {0, 1, TPWykPartState::Writable}, {1, 0, TPWykPartState::Final},
        {1, 9, TPWykPartState::Closed},   {9, 1, TPWykPartState::Closed},   {9, 0, TPWykPartState::Closed},
    };
    for (const auto& s : states) EXPECT_EQ(PWykPartState(s.document, s.part), s.state) << s.document << "/" << s.part;
    EXPECT_EQ(PWykStatusRight(9, true), QStringLiteral("R_PWz"));
    EXPECT_EQ(PWykStatusRight(9, false), QStringLiteral("R_PWzj"));
    EXPECT_EQ(PWykStatusRight(0, false), QStringLiteral("R_PWoj"));
    EXPECT_EQ(PWykStatusRight(0, true), QString());
    EXPECT_EQ(PWykStatusRight(1, false), QString());
    EXPECT_TRUE(PWykMayApproveDocument(true, true));
    EXPECT_FALSE(PWykMayApproveDocument(true, false));
    EXPECT_FALSE(PWykMayApproveDocument(false, true));
}
