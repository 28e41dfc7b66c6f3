/*
 * Checks how the main menu's enabled flags and one visibility flag follow from the mode, the data
 * facts and the user's rights. Each scenario passes these to ApplyMenuRights and compares the
 * returned state with the expected one. For the enabled flags, both sides become sets of
 * lower-case command names without prefix, so a mismatch shows up as a set difference. Expected
 * sets that cover nearly the whole menu are derived from CommandTable, so they follow the table
 * when it changes.
 */
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MenuRights.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace tarvo::core;

namespace {

// Collects the commands whose flag is false. mid(4) drops the four characters of "MMb_", and case
// is left as it is, so comparisons hold only while the state's keys are lower-case already.
QSet<QString> disabledOf(const TMenuState& s)
{
    QSet<QString> off;
    for (auto it = s.enabled.begin(); it != s.enabled.end(); ++it)
        if (!it.value()) off.insert(it.key().mid(4));
    return off;
}

// Complement over the whole command table: allBut({"latab"}) yields each other command. The names
// passed in must be lower-case, because the suffix is lowered before the lookup.
QSet<QString> allBut(const QSet<QString>& enabled)
{
    QSet<QString> off;
    for (const TCommandDef& c : CommandTable()) {
        const QString n = QString::fromLatin1(c.suffix).toLower();
        if (!enabled.contains(n)) off.insert(n);
    }
    return off;
}

QSet<QString> set(std::initializer_list<const char*> names)
{
    QSet<QString> s;
    for (const char* n : names) s.insert(QString::fromLatin1(n).toLower());
    return s;
}

// A full-rights user of a catalogue that lacks `missing`; `refused` codes give level 1.
TRightLookup rights(QSet<QString> refused = {})
{
    // The set is captured by value, so the lookup stays valid after the argument is gone. A code
    // outside the set gets level 2, even an unknown one.
    return [refused](const QString& code) { return refused.contains(code) ? 1 : 2; };
}

}  // namespace

// The forty-one commands with a right, and the six exchange commands that now have one too.
TEST(MenuRights, TableCoversFortySevenCommandsOfTheDispatcher)
{
    ASSERT_EQ(MenuRightsTable().size(), 47);
    // Table names carry no prefix, so it is added before the dispatcher is asked.
    for (const auto& [name, code] : MenuRightsTable())
        EXPECT_TRUE(FindCommand(QStringLiteral("MMb_") + name)) << name.toStdString();
}

TEST(MenuRights, EnabledCommandsByMode)
{
    TMenuFacts full;
    full.unitsExist = full.yearsExist = full.uchwalyRows = full.wpfRows = true;
    full.year = 2012;

    TMenuFacts noUnits = full;
    noUnits.unitsExist = false;
    TMenuFacts noYears = full;
    noYears.yearsExist = false;
    noYears.year = 0;
    TMenuFacts year2011NoForecast = full;
    year2011NoForecast.year = 2011;
    year2011NoForecast.wpfRows = false;
    // Copied from the 2011 facts, so wpfRows stays false. That one change of year empties the
    // expected set: WPI and limityWPF are disabled in 2011 but not in 2010.
    TMenuFacts year2010 = year2011NoForecast;
    year2010.year = 2010;
    TMenuFacts year2010NoResolutions = year2010;
    year2010NoResolutions.uchwalyRows = false;

    struct Case {
        const char* what;
        const char* mode;
        TMenuFacts facts;
        TRightLookup lookup;
        QSet<QString> disabled;
    };
    const Case cases[] = {
        {"signed out: the about box alone", "0", full, rights(), allBut(set({"about"}))},
        {"all rights, all data", "1", full, rights(), {}},
        // From 2011 the limits need units too.
        {"no units", "1", noUnits, rights(),
         set({"jed", "harm_jed", "WPI", "org", "harm_org", "zapotrz", "przelewy", "pWyk", "zad", "grz", "limityWPF"})},
        {"no years: the years dictionary among the listed", "1", noYears, rights(),
         allBut(set({"LataB"}))},
        {"2011 without forecast resolutions", "1", year2011NoForecast, rights(), set({"WPI", "limityWPF"})},
        {"2010: limits on the right alone", "1", year2010, rights(), {}},
        {"2010 without resolutions", "1", year2010NoResolutions, rights(),
         set({"jed", "harm_jed", "WPI", "org", "harm_org", "zapotrz", "przelewy", "pWyk"})},
        {"a refused right", "1", full, rights({QStringLiteral("P_BJ"), QStringLiteral("S_SlwWPF")}), set({"jed"})},
        {"codes the catalogue lacks never block", "1", full, rights({QStringLiteral("NOPE")}), {}},
        {"the exchange of schedules, forecasts and multi-year requests by their rights", "1", full,
         rights({QStringLiteral("K_ImpH"), QStringLiteral("K_ExpH"), QStringLiteral("K_ImpWPF"), QStringLiteral("K_ExpWPF"),
                 QStringLiteral("K_ImpWnWPF"), QStringLiteral("K_ExpWnWPF")}),
         set({"Hrm_eksport", "Hrm_import", "ProgWPF_eksport", "ProgWPF_import", "Wn_WPF_eksport", "Wn_WPF_import"})},
        {"no lookup at all", "1", full, TRightLookup(), {}},
    };
    for (const Case& c : cases) {
        const TMenuState s = ApplyMenuRights(QString::fromLatin1(c.mode), c.facts, c.lookup);
        // disabledOf sees only entries that are present, so a command left out of the state would
        // pass as enabled without this size check.
        EXPECT_EQ(s.enabled.size(), int(CommandTable().size())) << c.what;
        EXPECT_EQ(disabledOf(s), c.disabled) << c.what;
    }
}

TEST(MenuRights, PlanProjectShowsOnlyForAnEmptyListWithTheSwitch)
{
    // Only no rows together with uchTmp 1 shows the item; the -1 row pins that a non-zero value is
    // not enough.
    const struct {
        bool rows;
        int uchTmp;
        bool visible;
    } cases[] = {{false, 1, true}, {true, 1, false}, {false, 0, false}, {false, -1, false}};
    for (const auto& c : cases) {
        TMenuFacts f;
        f.yearsExist = f.unitsExist = true;
        f.uchwalyRows = c.rows;
        f.uchTmp = c.uchTmp;
        EXPECT_EQ(ApplyMenuRights(QStringLiteral("1"), f, rights()).planPrVisible, c.visible) << c.rows << c.uchTmp;
    }
}
