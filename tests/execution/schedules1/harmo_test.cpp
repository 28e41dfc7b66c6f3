// The organ schedule's rules without a database: which schedule version a unit plan contributes,
// which print options show, and the template list of frmH.ini.

#include "execution/schedules1/dtmHarmDruk.h"
#include "execution/schedules1/dtmHarmO.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::execution;

namespace {

// Checks the schedule functions with hand-built input, so each rule can be followed from the
// values in the test. Version facts go into ChooseScheduleVersion and a version number comes out.
// A print source first gives its initial options, then source and options together decide which
// controls show, and the options alone give the report variables. The template list is read from a
// small ini file written to a temporary folder.
struct ChoiceCase {
    const char* what;
    std::vector<THarmVersionFacts> versions;  // ascending WERSJA
    bool resolutionAdopted;
    int expected;
};

}  // namespace

// Status 0 or 9 makes a version final, and the highest final one wins whatever the resolution's
// state. Failing that, an open resolution falls back on the approved version, then on the last
// one; an adopted resolution gives 0, meaning no version. For example, {1, 1, true} and {2, 1,
// false} give 1 while the resolution is open and 0 once it is adopted.
TEST(HarmVersionChoice, PicksFinalOrAdoptedElseApprovedOrAnyWhileTheResolutionIsOpen)
{
    const ChoiceCase cases[] = {
        {"final beats a later approved version", {{1, 0, false}, {2, 1, true}}, false, 1},
        {"final beats a later approved version, resolution adopted", {{1, 0, false}, {2, 1, true}}, true, 1},
        {"adopted counts as final", {{1, 1, false}, {2, 9, false}, {3, 1, false}}, true, 2},
        {"the highest of two finals", {{1, 0, false}, {2, 0, false}}, false, 2},
        {"working and approved, resolution open: approved", {{1, 1, true}, {2, 1, false}}, false, 1},
        {"working and approved, resolution adopted: nothing", {{1, 1, true}, {2, 1, false}}, true, 0},
        {"working only, resolution open: the last", {{4, 1, false}, {5, 1, false}}, false, 5},
        {"archived only, resolution open: the last", {{4, 10, false}}, false, 4},
        {"no version", {}, false, 0},
        {"no version, resolution adopted", {}, true, 0},
    };
    for (const ChoiceCase& c : cases) EXPECT_EQ(ChooseScheduleVersion(c.versions, c.resolutionAdopted), c.expected) << c.what;
}

TEST(HarmPrintOptions, ShownByTheCallerTheResolutionKindAndTheKeyLevel)
{
    THarmPrintSource unit;
    unit.kind = THarmPrintSource::Kind::Unit;
    unit.keyFields = QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4;ID_ZADANIA").split(QLatin1Char(';'));
    unit.typSpr = QStringLiteral("PB");
    // The initial options come first because the view depends on them as well as on the source.
    THarmDrukOptions o = InitialHarmDrukOptions(unit);
    THarmDrukView v = HarmDrukView(unit, o);
    // A plan resolution hides "Pokaż pozycje planu:" and prints the last changes only.
    EXPECT_FALSE(v.pokazPozycje);
    EXPECT_EQ(o.pokazPozycje, 1);
    EXPECT_TRUE(v.drukujZadania);
    EXPECT_TRUE(o.drukujZadania);
    EXPECT_TRUE(v.zadania);
    EXPECT_TRUE(v.grupyZad);
    EXPECT_TRUE(v.grupyPar);
    EXPECT_FALSE(v.budzetOrganu);
    EXPECT_FALSE(v.jednostki);
    o.drukujZadania = false;
    // The view has to be worked out again after an option changes: unticking drukujZadania takes
    // the zadania control away.
    EXPECT_FALSE(HarmDrukView(unit, o).zadania);

    THarmPrintSource organ;
    organ.kind = THarmPrintSource::Kind::Organ;
    // This key stops at DZIAL, with neither paragraph nor task fields, so the controls for
    // paragraph groups and tasks have nothing to act on and are hidden.
    organ.keyFields = QStringLiteral("PRZEPLYW;DZIAL").split(QLatin1Char(';'));
    organ.typSpr = QStringLiteral("KP");
    organ.split = false;
    organ.flow = 2;
    o = InitialHarmDrukOptions(organ);
    v = HarmDrukView(organ, o);
    EXPECT_TRUE(v.pokazPozycje);
    EXPECT_EQ(o.pokazPozycje, 0);
    EXPECT_EQ(o.budzetOrganu, 0);  // "ogólny" follows the organ window's unticked split
    EXPECT_EQ(o.flow, 2);
    EXPECT_TRUE(v.budzetOrganu);
    EXPECT_TRUE(v.jednostki);
    EXPECT_FALSE(v.drukujZadania);
    EXPECT_FALSE(v.grupyPar);
    EXPECT_FALSE(v.zadania);
    organ.split = true;
    EXPECT_EQ(InitialHarmDrukOptions(organ).budzetOrganu, 1);

    // The kind and the number together name the ini section: the unit kind gives FJ here, and the
    // organ kind gives FOJ for 1 and FO for 0.
    EXPECT_EQ(HarmTemplateSection(THarmPrintSource::Kind::Unit, 0), QStringLiteral("FJ"));
    EXPECT_EQ(HarmTemplateSection(THarmPrintSource::Kind::Organ, 1), QStringLiteral("FOJ"));
    EXPECT_EQ(HarmTemplateSection(THarmPrintSource::Kind::Organ, 0), QStringLiteral("FO"));
}

TEST(HarmTemplateList, ReadsWhileTheNextFileIsNamedAndAlwaysTheFirstRow)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("frmH.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The bytes \xc4\x99 are "ę" in UTF-8. The literal is broken after them because the following
    // "c" is a hex digit and would be read as part of the escape.
    f.write("[FJ]\nFrf0=HarmJ\nFrf_o0=Miesi\xc4\x99""cznie\nFrf1=HarmJ2\nFrf_o1=Drugi\nFrf3=Pominiety\n"
            "[FO]\nFrf_o0=Bez pliku\n"
            "[FOJ]\nFrf0=\nFrf1=Drugi\n");
    // Closing writes out the buffered text; the reader opens the file by its path and might
    // otherwise find it empty.
    f.close();
    const std::vector<THarmTemplate> fj = ReadHarmTemplateList(ini, QStringLiteral("FJ"));
    ASSERT_EQ(fj.size(), 2u);  // Frf2 is empty: the list ends before Frf3
    EXPECT_EQ(fj[0].file, QStringLiteral("HarmJ"));
    EXPECT_EQ(fj[0].name, QStringLiteral("Miesięcznie"));
    // The id is the number in the key, counted from 0, so Frf1 gives id 1.
    EXPECT_EQ(fj[1].id, 1);
    EXPECT_EQ(fj[1].file, QStringLiteral("HarmJ2"));

    // A section without a file name, and a missing section: one row with an empty name.
    for (const char* section : {"FO", "XX"}) {
        const std::vector<THarmTemplate> rows = ReadHarmTemplateList(ini, QString::fromLatin1(section));
        // ASSERT rather than EXPECT, because rows[0] below must exist.
        ASSERT_EQ(rows.size(), 1u) << section;
        EXPECT_TRUE(rows[0].file.isEmpty()) << section;
    }
    // An empty Frf0 still gives its row; the list goes on while the next name is set.
    const std::vector<THarmTemplate> foj = ReadHarmTemplateList(ini, QStringLiteral("FOJ"));
    ASSERT_EQ(foj.size(), 2u);
    EXPECT_TRUE(foj[0].file.isEmpty());
    EXPECT_EQ(foj[1].file, QStringLiteral("Drugi"));
}

TEST(HarmPrintOptions, PageNumberVariables)
{
    THarmDrukOptions o;
    o.pages.separator = false;
    o.pages.format = 2;
    o.pages.text = 1;
    o.pages.align = 0;
    const QVariantMap v = HarmPrintVariables(o);
    // PgFtNum_IsNum has no option of its own but follows from the format: 2 gives true, and 0, set
    // at the end, gives false.
    EXPECT_EQ(v.value(QStringLiteral("PgFtNum_IsNum")).toBool(), true);
    EXPECT_EQ(v.value(QStringLiteral("PgFtNum_IsSep")).toBool(), false);
    EXPECT_EQ(v.value(QStringLiteral("PgFtNum_Format")).toInt(), 2);
    EXPECT_EQ(v.value(QStringLiteral("PgFtNum_Text")).toInt(), 1);
    EXPECT_EQ(v.value(QStringLiteral("PgFtNum_Align")).toInt(), 0);
    o.pages.format = 0;
    EXPECT_EQ(HarmPrintVariables(o).value(QStringLiteral("PgFtNum_IsNum")).toBool(), false);
}
