/*
 * Checks TProfile, which reads and writes one INI entry addressed by file, section and entry name,
 * and IniValue, which works through one shared TProfile. The tests write through an object and
 * compare what comes back as text, number or state, the cached text, or the raw bytes of the file.
 * Files live in temporary folders, and TempConfig gives the path used for the name WIN.INI.
 */
#include "core/Profile.h"
#include "support/TestDatabase.h"
#include "support/FileBytes.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using tarvo::core::IniValue;
using tarvo::core::TProfile;

using tarvo::test::readFileBytes;

namespace {

TProfile profileOn(const QString& file, const QString& section, const QString& entry)
{
    TProfile p;
    p.SetFileName(file);
    p.SetSection(section);
    p.SetEntry(entry);
    return p;
}

}  // namespace

TEST(TProfile, TextReadsAsStateAndValue)
{
    QTemporaryDir dir;
    TProfile p = profileOn(dir.filePath("t.ini"), "Settings", "Switch");
    struct Case {
        const char* text;
        int value;
        bool state;
    };
    // The state is true only for yes, true or 1 as written, so 01 has the value 1 but a false
    // state. A dollar sign marks hexadecimal, so $1F is 16 + 15 = 31, and 99999999999 does not fit
    // an int and gives 0.
    const Case cases[] = {
        {"yes", 1, true},  {"YES", 1, true},   {"True", 1, true},  {"12", 12, false},
        {"abc", 0, false}, {"1", 1, true},     {"01", 1, false},   {"-7", -7, false},
        {"$1F", 31, false}, {"", 0, false},    {"99999999999", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(p.SetText(c.text));
        EXPECT_EQ(p.GetValue(), c.value);
        EXPECT_EQ(p.GetState(), c.state);
    }
    // States are stored as the words True and False and numbers as decimal text, forms that the
    // reads above understand.
    ASSERT_TRUE(p.SetState(true));
    EXPECT_EQ(p.GetText(), "True");
    ASSERT_TRUE(p.SetState(false));
    EXPECT_EQ(p.GetText(), "False");
    ASSERT_TRUE(p.SetValue(-42));
    EXPECT_EQ(p.GetText(), "-42");
}

TEST(TProfile, IncompleteAddressTouchesNoFile)
{
    const tarvo::test::TempConfig config;
    QTemporaryDir dir;
    const QString file = dir.filePath("never.ini");
    struct Case {
        const char* why;
        QString file, section, entry;
    };
    const Case cases[] = {
        {"no section", file, "", "Entry"},
        {"no entry", file, "Section", ""},
        {"no file", "", "Section", "Entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TProfile p = profileOn(c.file, c.section, c.entry);
        // A default is set to show that an incomplete address does not return even that.
        p.SetDefaultText("dflt");
        EXPECT_FALSE(p.SetText("x"));
        EXPECT_EQ(p.GetText(), "");
        EXPECT_EQ(p.Cache(), "");
        EXPECT_EQ(p.GetValue(), 0);
        EXPECT_FALSE(QFileInfo::exists(file));
        // A missing file name must not fall back to WIN.INI either.
        EXPECT_FALSE(QFileInfo::exists(config.winIni()));
    }
}

TEST(TProfile, DefaultsCacheAndFileName)
{
    const tarvo::test::TempConfig config;
    TProfile p;
    EXPECT_EQ(p.FileName(), "WIN.INI");
    EXPECT_EQ(p.DefaultText(), "");
    EXPECT_EQ(p.Section(), "");

    // "WIN.INI" in any case is the stand-in.
    p.SetFileName("win.ini");
    p.SetSection("KWENDOR");
    p.SetEntry("tarvo");
    p.SetDefaultText("brak");
    // The entry does not exist yet, so the default is returned, and it is kept in the cache too.
    EXPECT_EQ(p.GetText(), "brak");
    EXPECT_EQ(p.Cache(), "brak");
    ASSERT_TRUE(p.SetText("/opt/tarvo/Tarvo.ini"));
    EXPECT_EQ(readFileBytes(config.winIni()), QByteArray("[KWENDOR]\ntarvo=/opt/tarvo/Tarvo.ini\n"));

    // A failed write leaves the cache at the last text.
    p.SetFileName(QTemporaryDir().filePath("gone/x.ini"));
    // The temporary folder was removed at the end of the statement above, so the path leads
    // nowhere: the read gives the default and the write has to fail.
    EXPECT_EQ(p.GetText(), "brak");
    EXPECT_FALSE(p.SetText("new"));
    EXPECT_EQ(p.Cache(), "brak");

    // Names are cut to 255 characters, as the file functions would see them.
    p.SetSection(QString(300, QLatin1Char('s')));
    EXPECT_EQ(p.Section().size(), 255);
}

TEST(TProfile, NamedSectionsWrittenAndReadBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Tarvo.ini");
    TProfile p = profileOn(file, "Eksport wewn", "ExportDir");
    ASSERT_TRUE(p.SetText("/srv/eksport/"));
    p.SetSection("LiveUpdate");
    p.SetEntry("LUpd path temp");
    ASSERT_TRUE(p.SetText("/var/tmp/tarvo/"));
    EXPECT_EQ(readFileBytes(file), QByteArray("[Eksport wewn]\nExportDir=/srv/eksport/\n"
                                          "[LiveUpdate]\nLUpd path temp=/var/tmp/tarvo/\n"));

    // Section and entry names match in any letter case.
    TProfile reader = profileOn(file, "eksport WEWN", "exportdir");
    EXPECT_EQ(reader.GetText(), "/srv/eksport/");
    reader.SetSection("liveupdate");
    reader.SetEntry("LUPD PATH TEMP");
    EXPECT_EQ(reader.GetText(), "/var/tmp/tarvo/");
    // This name is only the beginning of an existing entry, and a partial match must not count.
    reader.SetEntry("LUpd path");
    EXPECT_EQ(reader.GetText(), "");
}

TEST(TProfile, IniValueWorksOnTheSharedProgramProfile)
{
    QTemporaryDir dir;
    TProfile shared;
    shared.SetFileName(dir.filePath("Tarvo.ini"));
    // The previous profile is kept and put back at the end, because shared is local and would
    // leave a dangling pointer behind.
    TProfile* previous = tarvo::core::setProgramIni(&shared);

    EXPECT_EQ(IniValue("FootVerBJ", "", "Druk").toString(), "");
    // This call stores 2 and returns it; the next one reads it back from the file.
    EXPECT_EQ(IniValue("FootVerBJ", "2", "Druk").toString(), "2");
    EXPECT_EQ(IniValue("FootVerBJ", "", "Druk").toString(), "2");
    // IniValue leaves its section and entry set on the shared profile, so code using that profile
    // directly has to set its own address first.
    EXPECT_EQ(shared.Section(), "Druk");
    EXPECT_EQ(shared.Entry(), "FootVerBJ");
    EXPECT_EQ(&tarvo::core::programIni(), &shared);

    tarvo::core::setProgramIni(previous);
    EXPECT_NE(&tarvo::core::programIni(), &shared);
}
