// The ordering of the paragraph kinds' positions by the template letters.

#include "organ_budget/reports/BudzetOParagrafy.h"

#include <gtest/gtest.h>

using namespace tarvo::organ_budget;

// Compares the whole ORDER BY text, because the order of rows decides where a template can break
// its groups. The flow leads in every case.
TEST(ParagraphKindOrdering, TheLettersChooseTheFirstLevelAndJPutsTheUnitBeforeTheParagraph)
{
    // J moves the unit directly before the paragraph, not to the front: "JR" keeps section and
    // chapter ahead of it, and in "gJ" it follows the flow only because the paragraph came first
    // there.
    const std::pair<const char*, const char*> cases[] = {
        {"", " ORDER BY poz.PRZEPLYW, poz.PAR, poz.PAR4, poz.DZIAL, poz.ROZDZIAL, jb.KOD_JB, zad.KOD_Z "},
        {"gJ", " ORDER BY poz.PRZEPLYW, jb.KOD_JB, poz.PAR, poz.PAR4, poz.DZIAL, poz.ROZDZIAL, zad.KOD_Z "},
        {"R", " ORDER BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, jb.KOD_JB, zad.KOD_Z "},
        {"JR", " ORDER BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, jb.KOD_JB, poz.PAR, poz.PAR4, zad.KOD_Z "},
        // "D" wins over "R".
        {"RD", " ORDER BY poz.PRZEPLYW, poz.DZIAL, poz.PAR, poz.PAR4, poz.ROZDZIAL, jb.KOD_JB, zad.KOD_Z "},
        {"DJ", " ORDER BY poz.PRZEPLYW, poz.DZIAL, jb.KOD_JB, poz.PAR, poz.PAR4, poz.ROZDZIAL, zad.KOD_Z "},
        // Lower-case letters are other switches.
        {"drj", " ORDER BY poz.PRZEPLYW, poz.PAR, poz.PAR4, poz.DZIAL, poz.ROZDZIAL, jb.KOD_JB, zad.KOD_Z "},
    };
    // The letters are added to a failure message, since the cases share one loop.
    for (const auto& [letters, ordering] : cases)
        EXPECT_EQ(ParagraphKindOrdering(QLatin1String(letters)).toStdString(), ordering) << letters;
}
