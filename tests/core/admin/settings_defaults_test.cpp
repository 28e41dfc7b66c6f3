// The settings step of the schema upgrade: every missing program INI key gets its default, and
// what the INI already holds stays.
#include "support/TestDatabase.h"

#include "core/admin/ParamsPB.h"
#include "platform/ini/ProfileFile.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace tarvo;

// Runs WriteSettingsDefaults on an INI that already holds one entry, then reads back that entry
// and a sample of the defaults. The kept value is False because the default for WymPar is True, so
// overwriting it would show.
TEST(SettingsDefaults, MissingKeysGetDefaultsAndKeptValuesStay)
{
    test::TempConfig config;
    const QString ini = QDir(config.dir()).filePath(QStringLiteral("Tarvo.ini"));
    // Ends with a slash because the folder defaults are expected as this path with the name
    // appended directly.
    const QString main = config.dir() + QLatin1Char('/');
    ASSERT_TRUE(ini::writeEntry(ini, QStringLiteral("Settings"), QStringLiteral("WymPar"), QStringLiteral("False")));

    core::WriteSettingsDefaults(ini, main);

    struct Case {
        const char* section;
        const char* entry;
        QString expected;
    } cases[] = {
        {"Settings", "WymPar", QStringLiteral("False")},  // kept
        {"Settings", "Roz_jed_Regon", QStringLiteral("True")},
        {"Settings", "WysFTP", QStringLiteral("False")},
        {"Settings", "LiveUpdate", QStringLiteral("OFF")},
        {"Eksport wewn", "ExportDir", main + QStringLiteral("Eksport")},
        {"Eksport obcy", "BestiaDir", main + QStringLiteral("Bestia")},
    };
    // The fallback is a null string and every expected value is non-empty, so a missing key fails
    // the comparison.
    for (const Case& c : cases)
        EXPECT_EQ(ini::readEntry(ini, QString::fromLatin1(c.section), QString::fromLatin1(c.entry), QString()), c.expected)
            << c.section << "/" << c.entry;
}
