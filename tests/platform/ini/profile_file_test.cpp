/*
 * Checks reading and writing of INI files in the manner of Windows private profiles, mostly by
 * comparing whole files byte for byte. Each test works in its own temporary folder: it writes raw
 * bytes, calls the loader or the one-entry functions and looks at the values, the load status or
 * the bytes left behind. A write that is refused must return false and leave the file as it was.
 * The last test covers how bare names become paths, which depends on environment variables, so it
 * sets those for a limited scope only.
 */
#include "platform/ini/ProfileFile.h"
#include "platform/text/Win1250.h"
#include "support/FileBytes.h"
#include "support/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using namespace tarvo::ini;

using tarvo::test::readFileBytes;
using tarvo::test::writeFileBytes;

using tarvo::test::ScopedEnv;

// Names match without regard to case, and blanks around names and values are dropped. One matching
// pair of quotes is removed and the blanks inside it are kept, while "unbalanced' keeps both its
// marks because they differ. Of two equal entries the first counts, so DUP gives first.
TEST(ProfileFile, LookupFollowsPrivateProfileRules)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rules.ini");
    // Longer than the limit on a value: 300 characters are written and 255 are expected back.
    const QByteArray longValue(300, 'v');
    writeFileBytes(path, "; comment line\n"
                     "[Main]\n"
                     "  Name =  plain value   \n"
                     "quoted=\"  spaced  \"\n"
                     "single='x'\n"
                     "mixed=\"unbalanced'\n"
                     "Dup=first\n"
                     "dup=second\n"
                     "empty=\n"
                     "# Hash=comment\n"
                     ";Hidden=commented\n"
                     "no equals sign\n"
                     "long=" + longValue + "\n"
                     "[ main ]\n"
                     "Other=in the second section of that name\n"
                     "[Drugi]\n"
                     "LUpd path temp = /var/tmp/\n");

    // An entry that is missing (nullopt) is not the same as one with nothing after the equals sign
    // (an empty string); only the missing one makes readEntry return its default.
    struct Case {
        const char* section;
        const char* entry;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"MAIN", "NAME", QStringLiteral("plain value")},
        {"main", "quoted", QStringLiteral("  spaced  ")},
        {"Main", "single", QStringLiteral("x")},
        {"Main", "mixed", QStringLiteral("\"unbalanced'")},
        {"Main", "DUP", QStringLiteral("first")},
        {"Main", "empty", QString()},
        {"Main", "Hash", std::nullopt},
        {"Main", "Hidden", std::nullopt},
        {"Main", "no equals sign", std::nullopt},
        {"Main", "long", QString(255, QLatin1Char('v'))},
        {"Main", "Other", std::nullopt},  // only the first section of a name counts
        {"drugi", "lupd PATH temp", QStringLiteral("/var/tmp/")},
        {"Drugi", "LUpd path", std::nullopt},
        {"Missing", "Name", std::nullopt},
    };
    const ProfileFile file = ProfileFile::load(path);
    ASSERT_EQ(file.status(), LoadStatus::Ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.entry);
        const auto got = file.value(QString::fromLatin1(c.section), QString::fromLatin1(c.entry));
        // This has to stop the test on a mismatch, since the expected value is dereferenced below
        // whenever one was found.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.expected);
        }
        // The one-entry reader gives the default exactly where the entry is missing.
        EXPECT_EQ(readEntry(path, c.section, c.entry, "dflt"), c.expected.value_or("dflt"));
    }
}

TEST(ProfileFile, WritesChangeOnlyTheirLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.ini");
    // The file mixes what a rewrite could easily lose: CRLF line ends, odd blanks around an equals
    // sign, comments, an empty line and a last line with no end.
    writeFileBytes(path, "; Tarvo settings\r\n"
                     "[Settings]\r\n"
                     "Interface = 1\r\n"
                     "\r\n"
                     "# trailing comment of Settings\r\n"
                     "[Druk]\r\n"
                     "FootVerBJ =  2\r\n"
                     "[Empty]\r\n"
                     "last=line without end");

    ASSERT_TRUE(writeEntry(path, "settings", "GridU", "0"));         // new entry after the last one
    ASSERT_TRUE(writeEntry(path, "DRUK", "footverbj", "3"));         // replaced, spelling kept
    ASSERT_TRUE(writeEntry(path, "Empty", "added", "x"));            // after an unterminated line
    ASSERT_TRUE(writeEntry(path, "Eksport wewn", "ExportDir", "/srv/eksport/"));  // new section
    // GridU goes right after Interface, before the empty line and the comment. For FootVerBJ only
    // the 2 becomes 3, with the spelling and the two blanks kept. The unterminated line first gets
    // a CRLF so that added=x does not run into it, and new lines take the CRLF of the file.
    EXPECT_EQ(readFileBytes(path), QByteArray("; Tarvo settings\r\n"
                                          "[Settings]\r\n"
                                          "Interface = 1\r\n"
                                          "GridU=0\r\n"
                                          "\r\n"
                                          "# trailing comment of Settings\r\n"
                                          "[Druk]\r\n"
                                          "FootVerBJ =  3\r\n"
                                          "[Empty]\r\n"
                                          "last=line without end\r\n"
                                          "added=x\r\n"
                                          "[Eksport wewn]\r\n"
                                          "ExportDir=/srv/eksport/\r\n"));
    EXPECT_EQ(readEntry(path, "Eksport wewn", "exportdir", ""), "/srv/eksport/");
    EXPECT_EQ(readEntry(path, "Druk", "FootVerBJ", ""), "3");
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.ini"});
}

TEST(ProfileFile, NewFileIsUtf8WithLineFeeds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing-folder/new.ini");
    ASSERT_FALSE(writeEntry(path, "A", "b", "c"));  // a folder that does not exist is not made
    const QString fresh = dir.filePath("new.ini");
    ASSERT_TRUE(writeEntry(fresh, "Rok", "Opis", QStringLiteral("Rok budżetowy")));
    ASSERT_TRUE(writeEntry(fresh, "Rok", "Drugi", "2"));
    // The UTF-8 bytes of ż are C5 BC. The literal is split after them because the e of etowy is a
    // hex digit and would be read as part of the escape. The second write finds the section
    // already there and adds only its own line.
    EXPECT_EQ(readFileBytes(fresh), QByteArray("[Rok]\nOpis=Rok bud\xc5\xbc" "etowy\nDrugi=2\n"));
}

TEST(ProfileFile, Windows1250FileKeepsItsBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.ini");
    // A byte BF with no lead byte before it is not valid UTF-8, which tells this file from a UTF-8
    // one; in Windows-1250 it is ż. The comment line has such bytes too, so a rewrite that
    // converted the file would show.
    const QByteArray original = "[Config]\r\nOpis=Rok bud\xbf" "etowy\r\n; komentarz \xb3\xf3\xbf\r\n[Inna]\r\nX=1\r\n";
    writeFileBytes(path, original);
    EXPECT_EQ(ProfileFile::load(path).encoding(), Encoding::Win1250);
    EXPECT_EQ(readEntry(path, "config", "opis", ""), QStringLiteral("Rok budżetowy"));

    ASSERT_TRUE(writeEntry(path, "Inna", "Y", "2"));
    // Inna is the last section and X its last entry, so the new line lands at the very end and
    // everything before it must be the same bytes.
    EXPECT_EQ(readFileBytes(path), original + "Y=2\r\n");

    // A changed value goes in the file's own encoding; one it cannot hold is refused.
    ASSERT_TRUE(writeEntry(path, "Inna", "X", QStringLiteral("żółw")));
    // One byte for each letter: BF, F3, B3 and a plain w. In UTF-8 the first three would take two
    // bytes each.
    EXPECT_TRUE(readFileBytes(path).contains("X=\xbf\xf3\xb3w\r\n"));
    const QByteArray before = readFileBytes(path);
    // Windows-1250 has no arrow. The write is refused as a whole, with no substitute character and
    // no change of the file's encoding, and the earlier value stays.
    EXPECT_FALSE(writeEntry(path, "Inna", "X", QStringLiteral("strzałka →")));
    EXPECT_EQ(readFileBytes(path), before);
    EXPECT_EQ(readEntry(path, "Inna", "X", ""), QStringLiteral("żółw"));
}

TEST(ProfileFile, UnsafeFilesAndTextsChangeNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("safe.ini");
    const QByteArray original = "[S]\nE=1\n";
    writeFileBytes(path, original);

    struct Case {
        const char* why;
        QString section, entry, value;
    };
    // Written as they stand, these texts would change the structure of the file: the first value
    // would add a section [Inject] with its own entry, and the entry E=X would read back as E with
    // the value X=1.
    const Case cases[] = {
        {"line break in value", "S", "E", "1\n[Inject]\nX=2"},
        {"carriage return in value", "S", "E", "1\rX=2"},
        {"line break in entry", "S", "E\nX", "1"},
        {"equals sign in entry", "S", "E=X", "1"},
        {"entry read as a section", "S", "[T", "1"},
        {"entry read as a comment", "S", ";E", "1"},
        {"bracket in section", "S]X", "E", "1"},
        {"blank section", "  ", "E", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(writeEntry(path, c.section, c.entry, c.value));
        // Compared after every case, so that a change is reported under the case that made it.
        EXPECT_EQ(readFileBytes(path), original);
    }

    // Over the size limit: entries read as defaults and the file is never rewritten.
    const QString huge = dir.filePath("huge.ini");
    QByteArray big = "[S]\nE=1\n";
    // The 8 bytes already there put the file 8 over MaxFileSize. The entry E=1 stands at the very
    // start, yet it must not be read, so the limit holds for the file as a whole and nothing is
    // taken from a part of it.
    big.append(QByteArray(MaxFileSize, '#'));
    writeFileBytes(huge, big);
    EXPECT_EQ(ProfileFile::load(huge).status(), LoadStatus::TooLarge);
    EXPECT_EQ(readEntry(huge, "S", "E", "dflt"), "dflt");
    EXPECT_FALSE(writeEntry(huge, "S", "E", "2"));
    EXPECT_EQ(QFileInfo(huge).size(), big.size());

    // Binary bytes are no profile file: defaults are read and nothing is written over them; nor is
    // a folder or device a profile file.
    const QString binary = dir.filePath("binary.ini");
    QByteArray noise;
    // 37 is odd, so each run of 256 steps gives every byte value once, zero included, and 4096
    // bytes hold 16 such runs.
    for (int i = 0; i < 4096; ++i) noise.append(char((i * 37) & 0xFF));
    writeFileBytes(binary, noise + "\n[S]\nE=ok\n");
    // The section after the noise is well formed, but the file is judged as a whole and E is not
    // read from it.
    EXPECT_EQ(ProfileFile::load(binary).status(), LoadStatus::NotText);
    EXPECT_EQ(readEntry(binary, "S", "E", "dflt"), "dflt");
    EXPECT_FALSE(writeEntry(binary, "S", "F", "1"));
    EXPECT_EQ(readFileBytes(binary), noise + "\n[S]\nE=ok\n");
    // Tabs, form feeds and an old end-of-file mark are text.
    const QString tabs = dir.filePath("tabs.ini");
    writeFileBytes(tabs, "[S]\r\nE=\tok\f\r\n\x1a");
    // The tab before the value and the form feed after it are trimmed like blanks, and the closing
    // 1A byte does not make the file NotText.
    EXPECT_EQ(readEntry(tabs, "S", "E", ""), "ok");
    EXPECT_EQ(ProfileFile::load(dir.path()).status(), LoadStatus::Unreadable);
    // The device never reports an end, so it has to be turned down before its content is read.
    EXPECT_EQ(ProfileFile::load("/dev/zero").status(), LoadStatus::Unreadable);
    EXPECT_FALSE(writeEntry(dir.path(), "S", "E", "1"));
}

TEST(ProfileFile, WinIniStandInAndBareNames)
{
    QTemporaryDir dir;
    {
        // Lives only in this block, so that the lookups below do not see the override.
        const ScopedEnv wininiEnv("TARVO_WININI", dir.filePath("my-win.ini"));
        for (const char* name : {"WIN.INI", "win.ini", "Win.Ini"})
            EXPECT_EQ(resolveProfilePath(name), dir.filePath("my-win.ini")) << name;
    }
    // Removes the variable for the rest of the test; a value set on the machine running it would
    // otherwise decide the paths below.
    const ScopedEnv wininiEnv("TARVO_WININI", std::nullopt);
    {
        const ScopedEnv xdg("XDG_CONFIG_HOME", dir.filePath("xdg"));
        EXPECT_EQ(winIniPath(), dir.filePath("xdg/tarvo/win.ini"));
        // A bare name goes to the same folder as win.ini with its spelling kept, while an absolute
        // path is returned as it is.
        EXPECT_EQ(resolveProfilePath("Other.ini"), dir.filePath("xdg/tarvo/Other.ini"));
        EXPECT_EQ(resolveProfilePath("/etc/x.ini"), "/etc/x.ini");
        // Writing through the stand-in makes its folder.
        ASSERT_TRUE(writeEntry("WIN.INI", "KWENDOR", "tarvo", "/opt/tarvo/Tarvo.ini"));
        // The folder xdg/tarvo did not exist before. Only the settings folder is made this way; a
        // write to a given path in a missing folder fails, as tested above.
        EXPECT_EQ(readFileBytes(dir.filePath("xdg/tarvo/win.ini")), QByteArray("[KWENDOR]\ntarvo=/opt/tarvo/Tarvo.ini\n"));
    }
    const ScopedEnv home("HOME", dir.filePath("home"));
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask, so the path falls back to
    // .config under HOME and does not depend on the working directory.
    const ScopedEnv relative("XDG_CONFIG_HOME", QStringLiteral("relative/path"));
    EXPECT_EQ(winIniPath(), dir.filePath("home/.config/tarvo/win.ini"));
}
