// Rights levels from bit strings: the XOR of user and profile, the adjustments by kind, unit
// rights; and the stored forms of passwords.
#include "core/signin/Passwords.h"
#include "core/signin/Rights.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tarvo::core;

namespace {

// Builds rights strings from the template with chosen bits set, then checks how read and write
// bits become a level, how levels answer the questions a window asks, and which units a list
// offers. The bits pass through two stages: user and profile strings are XORed into effective
// bits, and LevelFromBits turns these into a level by the entry's kind. The password cases call
// the hashing and matching functions directly, with no database. The tests share no state, so
// their order doesn't matter.
QByteArray withBits(std::initializer_list<int> bits)
{
    QByteArray s = RightsTemplateEmpty();
    for (int b : bits) SetRightsBit(s, b, true);
    return s;
}

}  // namespace

TEST(RightLevels, KindAdjustsTheLevelOfTheEffectiveBits)
{
    // Kind 0 gives rlGroup with both bits and with none. Kind 1 maps the bits plainly. Kind 2
    // takes the read bit as the yes, so read with write is still rlYes, but write alone stays
    // rlWrite. Kind 3 turns this round: the write bit is the yes, and read alone gives just
    // rlRead.
    struct Case {
        int typU;
        bool read, write;
        TRightLevel level;
    } cases[] = {
        {0, true, true, rlGroup},       {0, false, false, rlGroup},
        {1, false, false, rlNone},      {1, true, false, rlRead},       {1, false, true, rlWrite},
        {1, true, true, rlReadWrite},   {2, true, false, rlYes},        {2, true, true, rlYes},
        {2, false, true, rlWrite},      {2, false, false, rlNone},      {3, false, true, rlYes},
        {3, true, true, rlYes},         {3, true, false, rlRead},       {3, false, false, rlNone},
        {7, true, true, rlReadWrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "TYP_U " << c.typU << " r " << c.read << " w " << c.write);
        EXPECT_EQ(LevelFromBits(c.typU, c.read, c.write), c.level);
    }
}

TEST(RightLevels, ComparisonsOfTheWindows)
{
    // The level names can mislead: WriteGranted holds for rlReadWrite but not for rlWrite, and
    // rlYes passes neither the read nor the write question. AllUnitsGranted is the widest, true
    // for each level in the table but rlNone, even for rlGroup.
    struct Case {
        TRightLevel level;
        bool yes, read, write, allUnits;
    } cases[] = {
        {rlGroup, false, false, false, true}, {rlNone, false, false, false, false},
        {rlYes, true, false, false, true},    {rlRead, false, true, false, true},
        {rlWrite, false, false, false, true}, {rlReadWrite, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.level));
        EXPECT_EQ(YesGranted(c.level), c.yes);
        EXPECT_EQ(ReadGranted(c.level), c.read);
        EXPECT_EQ(WriteGranted(c.level), c.write);
        EXPECT_EQ(AllUnitsGranted(c.level), c.allUnits);
    }
}

TEST(RightLevels, UserBitsAreDifferencesFromTheProfile)
{
    const TRightEntry rw{2, 1};      // a read/write entry at bit 2
    // Bit 159 is the last of a 20-byte string: 159 / 8 = 19, the last byte counted from 0.
    const TRightEntry lastByte{159, 1};
    struct Case {
        const char* what;
        // The strings stand in the order user read, user write, profile read, profile write. With
        // the profile granting both and the user's write bit set, read is 0 XOR 1 = 1 and write is
        // 1 XOR 1 = 0, hence rlRead. A set user bit thus takes away what the profile grants.
        TRightStrings strings;
        TRightLevel level;
    } cases[] = {
        {"no profile, user grants read and write", {withBits({2}), withBits({2}), {}, {}}, rlReadWrite},
        {"profile grants, user differs on write", {withBits({}), withBits({2}), withBits({2}), withBits({2})}, rlRead},
        {"both set: refused", {withBits({2}), withBits({2}), withBits({2}), withBits({2})}, rlNone},
        {"profile grants, user clear", {withBits({}), withBits({}), withBits({2}), withBits({2})}, rlReadWrite},
        {"no strings at all", {}, rlNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RightLevelOf(rw, c.strings), c.level);
    }
    // The profile strings are empty here and must count as clear bits. RightsXor alone would not
    // do for this, since it cuts the result to the shorter string and would drop the user's bit.
    EXPECT_EQ(RightLevelOf(lastByte, {withBits({159}), withBits({}), {}, {}}), rlRead);
    // A string shorter than the bit's byte has the bit clear (strings of before the widening).
    EXPECT_EQ(RightLevelOf(lastByte, {QByteArray(10, char(0xFF)), {}, {}, {}}), rlNone);
}

TEST(RightLevels, UnitRowRaisesTheAllUnitsLevelOnly)
{
    // Both strings start from the same template, so bit 1 alone parts a unit row that grants from
    // one that doesn't.
    const QByteArray none = RightsTemplateEmpty();
    const QByteArray unit = withBits({1});
    struct Case {
        TRightLevel allUnits;
        // An absent string has the same effect as a clear bit: unit for read gives rlRead whether
        // write is std::nullopt or none. The row can add to the all-units level but not lower it,
        // so rlReadWrite survives two clear strings, while rlRead with both bits set rises to
        // rlReadWrite.
        std::optional<QByteArray> read, write;
        TRightLevel level;
    } cases[] = {
        {rlNone, std::nullopt, std::nullopt, rlNone},
        {rlRead, std::nullopt, std::nullopt, rlRead},
        {rlNone, unit, unit, rlReadWrite},
        {rlNone, unit, none, rlRead},
        {rlNone, unit, std::nullopt, rlRead},
        {rlNone, none, unit, rlNone},  // write without read is no right to the unit
        {rlReadWrite, none, none, rlReadWrite},
        {rlRead, unit, unit, rlReadWrite},
    };
    for (const Case& c : cases) EXPECT_EQ(UnitRightLevelOf(c.allUnits, c.read, c.write), c.level);
}

// Which units a unit list offers: "Pokazuj tylko jednostki do zapisu" counts by its write bit
// alone (its read bit, given by the defaults to every profile, grants nothing), and the all-units
// right lists every unit at any level without it, only at read and write with it.
TEST(RightLevels, UnitListScopeFollowsTheAllUnitsRightAndTheWriteBitOfTheWritableOnlyRight)
{
    const TUnitListScope E = TUnitListScope::Every, R = TUnitListScope::Readable, W = TUnitListScope::Writable;
    struct Case {
        TRightLevel allUnits;
        // As kind 3, the write bit gives rlYes and read alone gives rlRead. Only rlYes narrows the
        // list: with rlRead for all units, bits 1 and 0 leave it at Every, while 0 and 1 give
        // Writable.
        bool onlyRead, onlyWrite;  // the bits of "Pokazuj tylko jednostki do zapisu" (TYP_U 3)
        TUnitListScope scope;
    } cases[] = {
        {rlNone, false, false, R},      {rlNone, true, false, R},       {rlNone, false, true, W},
        {rlNone, true, true, W},        {rlRead, false, false, E},      {rlRead, true, false, E},
        {rlRead, false, true, W},       {rlRead, true, true, W},        {rlWrite, false, true, W},
        {rlReadWrite, false, false, E}, {rlReadWrite, true, false, E},  {rlReadWrite, true, true, E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "I_JB " << int(c.allUnits) << " I_JB_RW r " << c.onlyRead << " w " << c.onlyWrite);
        EXPECT_EQ(UnitListScopeOf(c.allUnits, LevelFromBits(3, c.onlyRead, c.onlyWrite)), c.scope);
    }
    // A null argument gives the widest scope, not the narrowest.
    EXPECT_EQ(UnitListScope(nullptr), E);
    // A unit is listed by its own level: any right to read it, or the right to write it.
    for (const TRightLevel level : {rlNone, rlRead, rlWrite, rlReadWrite}) {
        SCOPED_TRACE(int(level));
        EXPECT_TRUE(UnitInScope(E, level));
        // rlWrite parts the two scopes: it is enough for Readable, but Writable asks for
        // rlReadWrite.
        EXPECT_EQ(UnitInScope(R, level), level != rlNone);
        EXPECT_EQ(UnitInScope(W, level), level == rlReadWrite);
    }
    EXPECT_EQ(UnitScopeRightsColumn(R), QStringLiteral("RIGHTS_R"));
    EXPECT_EQ(UnitScopeRightsColumn(W), QStringLiteral("RIGHTS_W"));
}

TEST(RightStrings, ByteWiseOperationsKeepTheShorterLength)
{
    // The operands are 20 and 10 bytes long and the two-operand results have 10, whichever comes
    // first: RightsAnd gets the shorter one first. Per byte, F0 XOR 8C = 7C, F0 OR 8C = FC, 8C AND
    // F0 = 80 and NOT 8C = 73.
    const QByteArray a = QByteArray::fromHex("F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0");
    const QByteArray b = QByteArray::fromHex("8C8C8C8C8C8C8C8C8C8C");
    EXPECT_EQ(RightsXor(a, b), QByteArray::fromHex("7C7C7C7C7C7C7C7C7C7C"));
    EXPECT_EQ(RightsOr(a, b), QByteArray::fromHex("FCFCFCFCFCFCFCFCFCFC"));
    EXPECT_EQ(RightsAnd(b, a), QByteArray::fromHex("80808080808080808080"));
    EXPECT_EQ(RightsNot(b), QByteArray::fromHex("73737373737373737373"));
    EXPECT_EQ(RightsTemplateZeros(), QByteArray(20, '\0'));
    // Stored strings cancel their marker bits in the XOR.
    QByteArray onlyAllUnits = RightsTemplateZeros();
    // Bits count from the high end of a byte: 58 = 7 * 8 + 2, so it lies in byte 7 under the mask
    // 0x80 >> 2 = 0x20.
    onlyAllUnits[7] = char(0x20);  // bit 58
    EXPECT_EQ(RightsXor(RightsTemplateEmpty(), withBits({58})), onlyAllUnits);
}

TEST(Passwords, StoredFormsMatchOnlyTheirPassword)
{
    const QString argon = PasswordHash(QStringLiteral("Zażółć gęślą"));
    ASSERT_TRUE(argon.startsWith(QLatin1String("$argon2id$")));
    // A fresh salt makes two hashes of one password differ, so a stored hash has to be checked
    // through PasswordMatches and not by comparing strings.
    EXPECT_NE(PasswordHash(QStringLiteral("Zażółć gęślą")), argon);  // salted
    struct Case {
        const char* typed;
        QString stored;
        // The form code picks the way of comparing: "haslo" against itself matches as phPlain but
        // not under the unknown code 9. phArgon2idMustChange checks a password just as phArgon2id
        // does.
        int passHash;
        bool match;
    } cases[] = {
        {"Zażółć gęślą", argon, phArgon2id, true},
        {"Zażółć gęślą", argon, phArgon2idMustChange, true},
        {"zażółć gęślą", argon, phArgon2id, false},
        {"Zażółć gęślą", "3D6FE7073D5F7E6D12A612B9CBE721FA", phMd5, true},
        {"haslo", "207023CCB44FEB4D7DADCA005CE29A64", phMd5, true},
        {"", "D41D8CD98F00B204E9800998ECF8427E", phMd5, true},
        {"Haslo", "207023CCB44FEB4D7DADCA005CE29A64", phMd5, false},
        {"haslo", "haslo", phPlain, true},
        {"haslo ", "haslo", phPlain, false},
        {"", "", phPlain, true},
        {"haslo", "haslo", 9, false},
        {"", "", phArgon2id, false},
        {"\u4e2d", "", phMd5, false},  // outside Windows-1250: no digest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << " / " << c.passHash);
        EXPECT_EQ(PasswordMatches(QString::fromUtf8(c.typed), c.stored, c.passHash), c.match);
    }
    // The digest is written in upper-case hex, like the stored MD5 values above.
    EXPECT_EQ(PasswordDigest(QStringLiteral("abc")), QStringLiteral("90DAD17FCFF9DC007EECF3757E79146E"));
}

TEST(Passwords, PreviousPasswordIsKeptAndComparedAsADigest)
{
    const QString plain = QStringLiteral("stare1");
    const QString kept = PreviousPasswordForm(plain, phPlain);
    // A plain password is hashed before it is kept as the previous one, so replacing it leaves no
    // readable copy.
    EXPECT_TRUE(IsArgon2idDigest(kept));
    EXPECT_TRUE(MatchesPreviousPassword(plain, kept));
    EXPECT_FALSE(MatchesPreviousPassword(QStringLiteral("stare2"), kept));

    const QString md5 = PasswordDigest(QStringLiteral("haslo"));
    // An MD5 digest is kept as it stands, because the password behind it isn't known here and
    // can't be hashed anew.
    EXPECT_EQ(PreviousPasswordForm(md5, phMd5), md5);
    // PreviousPasswordDigest gets no form code and must tell the form from the text itself: a
    // digest comes back unchanged, other text is hashed.
    EXPECT_EQ(PreviousPasswordDigest(md5), md5);
    EXPECT_TRUE(MatchesPreviousPassword(QStringLiteral("haslo"), md5));
    EXPECT_TRUE(IsArgon2idDigest(PreviousPasswordDigest(plain)));
    EXPECT_TRUE(MatchesPreviousPassword(plain, plain));  // an old plain previous password still counts
    // With no previous password even an empty entry is no match, otherwise it would be taken for a
    // reused one.
    EXPECT_FALSE(MatchesPreviousPassword(QString(), QString()));
    EXPECT_EQ(PreviousPasswordForm(QString(), phPlain), QString());
}

TEST(Passwords, RandomPasswordAlternatesConsonantAndVowel)
{
    // Five pairs of a consonant and a vowel make ten characters, drawn from sets of 17 and 6
    // letters.
    const QRegularExpression pattern(QStringLiteral("^([bcdfghjklmnprstwz][aeiouy]){5}$"));
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString p = RandomPassword();
        EXPECT_TRUE(pattern.match(p).hasMatch()) << p.toStdString();
        seen.insert(p);
    }
    // That is 102^5, about 11 thousand million, so even one repeat in 50 draws is very unlikely.
    // Asking for at least 46 different passwords leaves room for chance yet catches a generator
    // that repeats itself.
    EXPECT_GT(seen.size(), 45);  // 17^5 * 6^5 possibilities
}
