// The filter panel's conditions without widgets: what each choice adds, in the panel's order,
// with every value bound.

#include "analysis/filter/FilterPanel.h"

#include <gtest/gtest.h>
#include <functional>

using namespace tarvo::analysis;

namespace {

// The defaults serve the dictionaries matched by id or name alone. Only the paragraph groups below
// pass the last two arguments: their paragraph codes, and a string in which each character is one
// allowed fourth digit.
TCheckItem item(const QString& id, const QString& nazwa, QStringList pars = {}, QString set = {})
{
    return TCheckItem{id, nazwa, std::move(pars), std::move(set)};
}

// One row of the table: choose changes a new panel, then text and params are compared whole. A
// space more or less in the SQL fails the row, and so does a bound value that the text does not
// need.
struct FilterCase {
    const char* name;
    std::function<void(TFilterPanel&)> choose;
    QString text;
    QVariantMap params;
};

}  // namespace

TEST(FilterPanelTest, EachChoiceAddsItsConditionInThePanelsOrder)
{
    // A new panel already stands on flow D, so this parameter belongs to the expected map of every
    // row, even when nothing is chosen.
    const QVariantMap flowD{{QStringLiteral("F_PRZEPLYW"), QStringLiteral("D")}};
    // Adds the flow to a row's own parameters. The maps are keyed by parameter name, so the order
    // in which a row lists them does not matter.
    auto with = [&](QVariantMap more) {
        more.insert(flowD);
        return more;
    };
    const std::vector<FilterCase> cases = {
        {"defaults: the flow only", [](TFilterPanel&) {}, QStringLiteral(" AND poz.PRZEPLYW=:F_PRZEPLYW"), flowD},
        {"sections, two codes in order",
         [](TFilterPanel& p) {
             // Added as 801 then 600, but expected as F_DZ_0=600 and F_DZ_1=801: the parameters
             // are numbered in code order, not in the order of the calls.
             p.Add(clDzial, QStringLiteral("801"), QStringLiteral("Oświata"));
             p.Add(clDzial, QStringLiteral("600"), QStringLiteral("Transport"));
         },
         QStringLiteral(" AND poz.PRZEPLYW=:F_PRZEPLYW AND (poz.DZIAL IN (:F_DZ_0, :F_DZ_1)) "),
         with({{QStringLiteral("F_DZ_0"), QStringLiteral("600")}, {QStringLiteral("F_DZ_1"), QStringLiteral("801")}})},
        {"every list but the sources, in the condition order",
         [](TFilterPanel& p) {
             // The lists are filled in exactly the reverse of the expected order, so a builder
             // that followed the calls would fail. Only the task's name reaches the SQL; the names
             // given to the other lists are not bound.
             p.Add(clJB, QStringLiteral("JB01"), QStringLiteral("J"));
             p.Add(clZadanie, QStringLiteral("Z1"), QStringLiteral("Z"));
             p.Add(clPar4, QStringLiteral("0"), QStringLiteral("zero"));
             p.Add(clPar, QStringLiteral("001"), QStringLiteral("P"));
             p.Add(clRozdzial, QStringLiteral("80101"), QStringLiteral("R"));
         },
         QStringLiteral(" AND poz.PRZEPLYW=:F_PRZEPLYW AND (poz.ROZDZIAL IN (:F_RO_0))  AND (poz.PAR IN (:F_PA_0))  AND (poz.PAR4 IN (:F_P4_0)) "
                        " AND ((zad.KOD_Z=:F_ZK_0 AND zad.NAZWA=:F_ZNZ_0))  AND (sjb.KOD_JB IN (:F_JB_0)) "),
         with({{QStringLiteral("F_RO_0"), QStringLiteral("80101")}, {QStringLiteral("F_PA_0"), QStringLiteral("001")},
               {QStringLiteral("F_P4_0"), QStringLiteral("0")}, {QStringLiteral("F_ZK_0"), QStringLiteral("Z1")},
               {QStringLiteral("F_ZNZ_0"), QStringLiteral("Z")}, {QStringLiteral("F_JB_0"), QStringLiteral("JB01")}})},
        {"the source list ignored while its level is off",
         [](TFilterPanel& p) { p.Add(clZF, QStringLiteral("BG"), QStringLiteral("Budżet")); },
         QStringLiteral(" AND poz.PRZEPLYW=:F_PRZEPLYW"), flowD},
        {"the source list while its level is on",
         [](TFilterPanel& p) {
             // Added while the level is still off. The entry must be kept rather than refused,
             // because turning the level on afterwards is enough to bring its condition out.
             p.Add(clZF, QStringLiteral("BG"), QStringLiteral("Budżet"));
             p.SourceLevel = true;
         },
         QStringLiteral(" AND poz.PRZEPLYW=:F_PRZEPLYW AND (zf.KOD_ZRFIN IN (:F_ZF_0)) "), with({{QStringLiteral("F_ZF_0"), QStringLiteral("BG")}})},
        {"a code with a quote stays a value",
         [](TFilterPanel& p) { p.Add(clZadanie, QStringLiteral("Z'1"), QString()); },
         QStringLiteral(" AND poz.PRZEPLYW=:F_PRZEPLYW AND ((zad.KOD_Z IN (:F_ZA_0))) "), with({{QStringLiteral("F_ZA_0"), QStringLiteral("Z'1")}})},
        {"two units' tasks of one code: each chosen by its name, one by its code alone",
         [](TFilterPanel& p) {
             // For tasks the name is part of what makes an entry distinct, so the second SZK is
             // not a duplicate. Each pair shares one index: F_ZK_0 with F_ZNZ_0, F_ZK_1 with
             // F_ZNZ_1.
             p.Add(clZadanie, QStringLiteral("SZK"), QStringLiteral("Szkoła w Lesie"));
             p.Add(clZadanie, QStringLiteral("SZK"), QStringLiteral("Szkoła na Łące"));
             // Without a name there is nothing to pair, so the code goes to the F_ZA_ list, which
             // has its own numbering from 0 and comes after the pairs, although DR sorts before
             // SZK.
             p.Add(clZadanie, QStringLiteral("DR"), QString());
         },
         QStringLiteral(" AND poz.PRZEPLYW=:F_PRZEPLYW AND ((zad.KOD_Z=:F_ZK_0 AND zad.NAZWA=:F_ZNZ_0) OR (zad.KOD_Z=:F_ZK_1 AND zad.NAZWA=:F_ZNZ_1)"
                        " OR (zad.KOD_Z IN (:F_ZA_0))) "),
         with({{QStringLiteral("F_ZK_0"), QStringLiteral("SZK")}, {QStringLiteral("F_ZNZ_0"), QStringLiteral("Szkoła w Lesie")},
               {QStringLiteral("F_ZK_1"), QStringLiteral("SZK")}, {QStringLiteral("F_ZNZ_1"), QStringLiteral("Szkoła na Łące")},
               {QStringLiteral("F_ZA_0"), QStringLiteral("DR")}})},
        {"budget part, task kinds, WPI and EU",
         [](TFilterPanel& p) {
             p.BudgetPart = TBudgetPart::Powiat;
             // These two flags start on, and clearing one adds an exclusion; with both cleared,
             // both exclusions apply together.
             p.Biezace = false;
             p.Majatkowe = false;
             // These two work the other way round: they start off, and setting one adds a
             // requirement. Their SQL is fixed text, so F_TYP_PG is the only parameter added to
             // the flow.
             p.Wpi = true;
             p.Ue = true;
         },
         QStringLiteral(" AND poz.PRZEPLYW=:F_PRZEPLYW AND zad.TYP_PG=:F_TYP_PG AND zad.RODZAJ<>'B' AND zad.RODZAJ<>'M' AND zad.STATUS_WPI=1"
                        " AND zad.ID_UE is not null"),
         with({{QStringLiteral("F_TYP_PG"), QStringLiteral("P")}})},
        {"unit types: the ticked ones by name",
         [](TFilterPanel& p) {
             // The rows stay in the order given here, not sorted by name: row 0 is ZB, and its id
             // is what gets bound.
             p.SetDictionary(ckTypJB, {item(QStringLiteral("ZB"), QStringLiteral("Zakład")), item(QStringLiteral("JB"), QStringLiteral("Jednostka"))});
             p.SetWybrane(ckTypJB, true);
             p.SetChecked(ckTypJB, 0, true);
         },
         QStringLiteral(" AND poz.PRZEPLYW=:F_PRZEPLYW AND (sjb.TYP_JB IN (:F_TJ_0)) "), with({{QStringLiteral("F_TJ_0"), QStringLiteral("ZB")}})},
        {"\"Wybrane\" with nothing ticked adds nothing",
         [](TFilterPanel& p) {
             p.SetDictionary(ckGrZad, {item(QStringLiteral("5"), QStringLiteral("Oświata"))});
             // Choosing this button without a tick must not produce an empty IN list, so the
             // condition is dropped altogether.
             p.SetWybrane(ckGrZad, true);
         },
         QStringLiteral(" AND poz.PRZEPLYW=:F_PRZEPLYW"), flowD},
        {"task groups and kinds in one list, groups first",
         [](TFilterPanel& p) {
             // Both dictionaries feed one subquery with one run of numbers: the group's 5 becomes
             // F_GZ_0 and the kind's 7 becomes F_GZ_1. The ids go in as text and are expected back
             // as integers.
             p.SetDictionary(ckGrZad, {item(QStringLiteral("5"), QStringLiteral("Oświata"))});
             p.SetDictionary(ckRodzZad, {item(QStringLiteral("7"), QStringLiteral("Zadania własne"))});
             p.SetWybrane(ckGrZad, true);
             p.SetWybrane(ckRodzZad, true);
             p.SetChecked(ckGrZad, 0, true);
             p.SetChecked(ckRodzZad, 0, true);
         },
         QStringLiteral(" AND poz.PRZEPLYW=:F_PRZEPLYW AND zad.ID_ZADANIA in (select ID_ZADANIA from PB_GRUPY_Z where (ID_GRZ IN (:F_GZ_0, :F_GZ_1))) "),
         with({{QStringLiteral("F_GZ_0"), 5}, {QStringLiteral("F_GZ_1"), 7}})},
        {"parent tasks",
         [](TFilterPanel& p) {
             // For parent tasks the id holds the task code, and it is matched together with the
             // name, so one ticked row binds two parameters.
             p.SetDictionary(ckZadNad, {item(QStringLiteral("N1"), QStringLiteral("Nadrzędne"))});
             p.SetWybrane(ckZadNad, true);
             p.SetChecked(ckZadNad, 0, true);
         },
         QStringLiteral(" AND poz.PRZEPLYW=:F_PRZEPLYW AND zad.ZAD_PARENT in ( SELECT ID_ZADANIA FROM PB_ZADANIA WHERE"
                        " ((KOD_Z=:F_ZNK_0 AND NAZWA=:F_ZNN_0))) "),
         with({{QStringLiteral("F_ZNK_0"), QStringLiteral("N1")}, {QStringLiteral("F_ZNN_0"), QStringLiteral("Nadrzędne")}})},
        {"two paragraph groups OR-ed, an empty one left out",
         [](TFilterPanel& p) {
             // Each digit of the set gets its own parameter: "89" becomes F_GP1D_0=8 and
             // F_GP1D_1=9. The index after F_GP counts the groups kept, not the rows, so the third
             // row is group 1 once the second, which has no paragraphs, is skipped.
             p.SetDictionary(ckGrPar, {item(QStringLiteral("1"), QStringLiteral("A"), {QStringLiteral("401")}, QStringLiteral("0")),
                                       item(QStringLiteral("2"), QStringLiteral("B"), {}, QStringLiteral("0123456789")),
                                       item(QStringLiteral("3"), QStringLiteral("C"), {QStringLiteral("430"), QStringLiteral("436")}, QStringLiteral("89"))});
             p.SetWybrane(ckGrPar, true);
             for (int r = 0; r < 3; ++r) p.SetChecked(ckGrPar, r, true);
         },
         QStringLiteral(" AND poz.PRZEPLYW=:F_PRZEPLYW AND (((poz.PAR IN (:F_GP0P_0)) AND (poz.PAR4 IN (:F_GP0D_0)))"
                        " OR ((poz.PAR IN (:F_GP1P_0, :F_GP1P_1)) AND (poz.PAR4 IN (:F_GP1D_0, :F_GP1D_1)))) "),
         with({{QStringLiteral("F_GP0P_0"), QStringLiteral("401")}, {QStringLiteral("F_GP0D_0"), QStringLiteral("0")},
               {QStringLiteral("F_GP1P_0"), QStringLiteral("430")}, {QStringLiteral("F_GP1P_1"), QStringLiteral("436")},
               {QStringLiteral("F_GP1D_0"), QStringLiteral("8")}, {QStringLiteral("F_GP1D_1"), QStringLiteral("9")}})},
        {"only empty paragraph groups ticked: no position",
         [](TFilterPanel& p) {
             // Here the paragraphs are present and the digit set is missing, which also makes a
             // group empty. Since something is ticked, the result must match nothing; leaving the
             // condition out would let every position through.
             p.SetDictionary(ckGrPar, {item(QStringLiteral("2"), QStringLiteral("B"), {QStringLiteral("401")}, QString())});
             p.SetWybrane(ckGrPar, true);
             p.SetChecked(ckGrPar, 0, true);
         },
         QStringLiteral(" AND poz.PRZEPLYW=:F_PRZEPLYW AND (1=0) "), flowD},
    };
    for (const FilterCase& c : cases) {
        // A new panel for each row, so no choice leaks into the next one.
        TFilterPanel panel;
        c.choose(panel);
        const TFilterConditions out = panel.BuildFilterConditions();
        // Compared as std::string so that a failure prints readable text; the row's name tells
        // which case it was, and the loop goes on to the rest.
        EXPECT_EQ(out.text.toStdString(), c.text.toStdString()) << c.name;
        EXPECT_EQ(out.params, c.params) << c.name;
    }
}

TEST(FilterPanelTest, EveryFlowKeepsItsOwnChosenCodes)
{
    TFilterPanel p;
    EXPECT_TRUE(p.Add(clPar, QStringLiteral("001"), QStringLiteral("Dochód")));
    EXPECT_FALSE(p.Add(clPar, QStringLiteral("001"), QStringLiteral("Dochód")));  // already there
    EXPECT_FALSE(p.SetFlow(QStringLiteral("D")));                                // the same flow: nothing
    EXPECT_TRUE(p.SetFlow(QStringLiteral("W")));
    // The entry made under D is hidden, not lost; it is shown again after the return to D below.
    EXPECT_TRUE(p.Shown(clPar).empty());
    EXPECT_TRUE(p.Add(clPar, QStringLiteral("001"), QStringLiteral("Dochód")));  // another flow: its own entry
    EXPECT_TRUE(p.Add(clPar, QStringLiteral("401"), QStringLiteral("Wynagrodzenia")));
    EXPECT_EQ(p.Shown(clPar).size(), 2u);
    // Removes the code from the current flow W only. D holds the same code, and the check after
    // switching back proves it was not touched.
    p.Remove(clPar, QStringLiteral("001"));
    ASSERT_EQ(p.Shown(clPar).size(), 1u);
    EXPECT_TRUE(p.SetFlow(QStringLiteral("D")));
    // Asserted rather than expected, because the next line indexes the first entry.
    ASSERT_EQ(p.Shown(clPar).size(), 1u);
    EXPECT_EQ(p.Shown(clPar)[0].code, QStringLiteral("001"));
    // The flow used for sources is not always the panel's own: D gives D, but W gives Z.
    EXPECT_EQ(p.SourceFlow(), QStringLiteral("D"));
    p.SetFlow(QStringLiteral("W"));
    EXPECT_EQ(p.SourceFlow(), QStringLiteral("Z"));
}

TEST(FilterPanelTest, PairsFollowTheirDictionariesAndTheFlow)
{
    TFilterPanel p;
    EXPECT_FALSE(p.Pair(ckGrZad).Enabled());  // no rows: both buttons and the list disabled
    p.SetDictionary(ckGrZad, {item(QStringLiteral("5"), QStringLiteral("B")), item(QStringLiteral("6"), QStringLiteral("A")),
                              item(QStringLiteral("7"), QStringLiteral("A"))});
    EXPECT_TRUE(p.Pair(ckGrZad).Enabled());
    // Rows alone enable the pair; its list also needs "Wybrane" to be chosen.
    EXPECT_FALSE(p.Pair(ckGrZad).ListEnabled());
    p.SetWybrane(ckGrZad, true);
    EXPECT_TRUE(p.Pair(ckGrZad).ListEnabled());
    // Two rows of one name: the ticked name stands for the first row of it.
    p.SetChecked(ckGrZad, 2, true);
    // The tick went to row 2, id 7, but row 1, id 6, has the same name A and comes first.
    EXPECT_EQ(p.CheckedIdList(ckGrZad), QStringList{QStringLiteral("6")});
    p.SetDictionary(ckTypJB, {item(QStringLiteral("JB"), QStringLiteral("J"))});
    p.SetWybrane(ckTypJB, true);
    // This has to be a real change of flow, since setting the current one again does nothing. Both
    // pairs stand on "Wybrane" beforehand, so the difference between them comes from this call.
    p.SetFlow(QStringLiteral("W"));
    EXPECT_FALSE(p.Pair(ckGrZad).wybrane);  // back to "Wszystkie"
    EXPECT_TRUE(p.Pair(ckTypJB).wybrane);   // unit types keep theirs
    p.BudgetPart = TBudgetPart::Gmina;
    // The chosen budget part is checked against the task's letter: G passes for Gmina, while P,
    // the letter bound for Powiat above, does not.
    EXPECT_TRUE(p.TaskPasses(QStringLiteral("G")));
    EXPECT_FALSE(p.TaskPasses(QStringLiteral("P")));
}
