// Version texts and rights strings: the pure rules the upgrade builds on.
#include "core/upgrade/SchemaUpgrade.h"
#include "core/signin/SecMenuCatalog.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace tarvo::core;

// Versions are ordered as text, not as numbers. "0.100" is below "0.2" because '1' is below '2' at
// the third character, and "0.9" is above "0.89" for the same reason. A trailing space counts, so
// "0.2 " is greater than "0.2".
TEST(UpgradeVersion, ComparesByteWiseWithAPrefixSmaller)
{
    const struct { const char* a; const char* b; int sign; } cases[] = {
        {"0.2", "0.21", -1},  {"0.21", "0.22", -1}, {"0.22", "0.3", -1},  {"0.29", "0.3", -1},
        {"0.52", "0.53", -1}, {"0.9", "0.89", 1},   {"0.90", "0.89", 1},  {"", "0.2", -1},
        {"0.1", "0.2", -1},   {"0.52", "0.52", 0},  {"", "", 0},          {"0.100", "0.2", -1},
        {"0.2 ", "0.2", 1},   {"1.0", "0.90", 1},   {"0.88", "0.89", -1}, {"0.2", "0.20", -1},
    };
    for (const auto& c : cases) {
        const int r = CompareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        // Reduces the result to -1, 0 or 1, so the test depends on its sign and not on its size:
        // -5 gives 0 - 1 = -1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        const int back = CompareVersions(QString::fromLatin1(c.b), QString::fromLatin1(c.a));
        // Swapping the arguments must flip the sign, and equal texts must stay at 0.
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
    }
}

TEST(UpgradeVersion, TheChainRunsInAscendingOrder)
{
    QString previous;
    for (const UpgradeStep& s : UpgradeChain()) {
        // A step without a number has no place in the order, so it leaves the previous number as
        // it was.
        if (s.number.isEmpty()) continue;
        // The first numbered step is compared with an empty text, which sorts below any number.
        // The order is strict, so a repeated number fails too.
        EXPECT_TRUE(VersionBelow(previous, s.number)) << previous.toStdString() << " before " << s.number.toStdString();
        previous = s.number;
    }
    EXPECT_EQ(previous, QStringLiteral("0.998"));
    // The program's version must equal the last numbered step, so a new step at the end changes
    // this literal and the version together.
    EXPECT_EQ(ProgramSchemaVersion(), previous);
}

TEST(RightsCatalogue, EntriesOwnDistinctBitsAndCodes)
{
    QSet<int> bits, ids;
    QSet<QString> codes;
    for (int i = 1; i <= int(RightsCatalogue().size()); ++i) {
        const SecMenuEntry& e = CatalogueEntry(i);
        // Bit 0 of a byte is its 0x80 bit, which the empty template keeps set, so multiples of 8
        // can't carry a right. The limit of 160 is 20 bytes of 8 bits.
        EXPECT_NE(e.bitPoz % 8, 0) << e.kodPoz;
        EXPECT_LT(e.bitPoz, 160) << e.kodPoz;
        EXPECT_FALSE(bits.contains(e.bitPoz)) << e.kodPoz;
        EXPECT_FALSE(ids.contains(e.idMenu)) << e.kodPoz;
        EXPECT_FALSE(codes.contains(QString::fromUtf8(e.kodPoz))) << e.kodPoz;
        bits << e.bitPoz;
        ids << e.idMenu;
        codes << QString::fromUtf8(e.kodPoz);
    }
    // Names are indented two spaces per level; descriptions from entry 55 on likewise.
    EXPECT_EQ(CatalogueNazwa(1), QStringLiteral("Ruriraderu"));
    EXPECT_EQ(CatalogueNazwa(3), QStringLiteral("    tworzenie nowej wersji planu"));
    EXPECT_EQ(CatalogueUwagiD(3), QStringLiteral("Tworzenie nowej wersji planu jednostki"));
    EXPECT_EQ(CatalogueUwagiD(56), QStringLiteral("    Tworzenie nowego wniosku o zmianę planu"));
    EXPECT_EQ(CatalogueUwagiD(19), QStringLiteral("Zatwierdzanie uchwał budżetowych (status \"uchwalona\")"));
}

TEST(RightsStrings, BitsMostSignificantFirstAndStoredStringsKeepTheirLength)
{
    const QByteArray s(20, char(0x80));
    // Byte is bit / 8 and mask is 0x80 >> (bit % 8): bit 58 is in byte 7 with remainder 2, hence
    // 0x20.
    const struct { int bit; int byte; unsigned char mask; } cases[] = {{1, 0, 0x40}, {58, 7, 0x20}, {101, 12, 0x04}, {84, 10, 0x08}};
    for (const auto& c : cases) {
        QByteArray t = s;
        SetRightsBit(t, c.bit, true);
        EXPECT_EQ(static_cast<unsigned char>(t[c.byte]), 0x80 | c.mask) << c.bit;
        EXPECT_TRUE(TestRightsBit(t, c.bit));
        SetRightsBit(t, c.bit, false);
        EXPECT_EQ(t, s);
    }
    EXPECT_FALSE(TestRightsBit(QByteArray(3, char(0xFF)), 40));  // beyond the string: clear
    // A short string is padded with 0x80 and its own bytes gain the top bit, so 0x04 becomes 0x84.
    // A long one is cut.
    EXPECT_EQ(FitRights(QByteArray("\xA0\x04", 2), 4), QByteArray("\xA0\x84\x80\x80", 4));
    EXPECT_EQ(FitRights(QByteArray(25, char(0xFF)), 20), QByteArray(20, char(0xFF)));
}
