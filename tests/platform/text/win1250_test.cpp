#include "platform/text/Win1250.h"

#include <gtest/gtest.h>

using namespace tarvo::text;

TEST(Win1250, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(char(b));
    const QString decoded = decodeWin1250(all);
    ASSERT_EQ(decoded.size(), 256);
    auto back = encodeWin1250(decoded);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
}

TEST(Win1250, PolishLettersAndUndefinedBytes)
{
    const QString polish = QStringLiteral("Zażółć gęślą jaźń ĄĆĘŁŃÓŚŹŻ");
    auto bytes = encodeWin1250(polish);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->at(2), char(0xBF));  // ż
    EXPECT_EQ(decodeWin1250(*bytes), polish);
    // Undefined bytes decode to the C1 control of the same value.
    EXPECT_EQ(decodeWin1250(QByteArray("\x81\x98", 2)), QString(QChar(0x81)) + QChar(0x98));
}

TEST(Win1250, UnmappableCharacterIsReported)
{
    qsizetype bad = -1;
    EXPECT_FALSE(encodeWin1250(QStringLiteral("ab€c→"), &bad).has_value());
    EXPECT_EQ(bad, 4);
    EXPECT_EQ(encodeWin1250Lossy(QStringLiteral("a→b")), QByteArray("a?b"));
    EXPECT_TRUE(isValidUtf8(QByteArray("Rok bud\xc5\xbc" "etowy")));
    EXPECT_FALSE(isValidUtf8(QByteArray("Rok bud\xbf" "etowy")));
}

// ASCII text takes a shorter road than text with a letter above 0x7F; a Polish letter anywhere,
// before, on and after the eight-byte steps, still decodes.
TEST(Win1250, ALetterAboveAsciiAtAnyPlace)
{
    for (const int length : {0, 1, 7, 8, 9, 16, 17, 31}) {
        const QString ascii = QString(length, QLatin1Char('a'));
        EXPECT_EQ(decodeWin1250(ascii.toLatin1()), ascii) << length;
        for (int at = 0; at < length; ++at) {
            QString text = ascii;
            text[at] = QChar(0x0142);  // ł
            EXPECT_EQ(decodeWin1250(*encodeWin1250(text)), text) << length << " at " << at;
        }
    }
}
