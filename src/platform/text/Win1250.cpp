/*
 * Converts between Windows-1250 bytes and UTF-16 by table, and checks bytes for well-formed UTF-8.
 * Decoding indexes a table of the upper 128 bytes directly; encoding goes through a reverse table
 * derived from it, so the two directions cannot drift apart. One byte always matches one UTF-16
 * unit, which lets every conversion size its result beforehand and makes positions agree on both
 * sides.
 */
#include "platform/text/Win1250.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace tarvo::text {
namespace {

// Indexed by byte minus 0x80: byte 0xA3 reads entry 0x23, U+0141. Every entry must stay below
// 0x2200, the size of the reverse table, which is filled without a bounds check.
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Reverse map for the code points below U+2200 that the high half uses; built once.
struct Reverse {
    std::array<unsigned char, 0x2200> byteOf{};  // 0 = none (byte 0 is handled as ASCII)
    Reverse()
    {
        for (int i = 0; i < 128; ++i) byteOf[kHigh[i]] = static_cast<unsigned char>(0x80 + i);
    }
};

const Reverse& reverse()
{
    // Built on the first call; C++ guarantees that concurrent first calls construct it once.
    static const Reverse r;
    return r;
}

// Gives the byte for one UTF-16 unit, or -1 when there is none. Surrogates lie above the table, so
// they always give -1.
int byteFor(char16_t c)
{
    if (c < 0x80) return c;
    if (c < 0x2200) {
        const unsigned char b = reverse().byteOf[c];
        if (b) return b;
    }
    return -1;
}

}  // namespace

QString decodeWin1250(const char* data, qsizetype size)
{
    // Text that is all ASCII (codes, most names) is widened by the library's vector path.
    qsizetype ascii = 0;
    // Tests eight bytes at a time for a set top bit, in which byte order plays no part. On a hit
    // the index stays at the start of that word, and the loop below finds the exact byte.
    for (std::uint64_t word = 0; ascii + 8 <= size; ascii += 8) {
        // Copying avoids a misaligned read, as the data may start at any address.
        std::memcpy(&word, data + ascii, 8);
        if (word & 0x8080808080808080ull) break;
    }
    while (ascii < size && static_cast<unsigned char>(data[ascii]) < 0x80) ++ascii;
    if (ascii == size) return QString::fromLatin1(data, size);
    // Left uninitialized because the loop writes all units, the ASCII prefix again included.
    QString out(size, Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = static_cast<unsigned char>(data[i]);
        dst[i] = QChar(b < 0x80 ? char16_t(b) : kHigh[b - 0x80]);
    }
    return out;
}

QString decodeWin1250(const QByteArray& bytes) { return decodeWin1250(bytes.constData(), bytes.size()); }

std::optional<QByteArray> encodeWin1250(const QString& text, qsizetype* badPosition)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char* dst = out.data();
    const QChar* src = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = byteFor(src[i].unicode());
        if (b < 0) {
            // Stops at the first failure; on success the caller's variable is left untouched.
            if (badPosition) *badPosition = i;
            return std::nullopt;
        }
        dst[i] = static_cast<char>(b);
    }
    return out;
}

// A character outside the BMP becomes two question marks, one per surrogate, so the length still
// equals that of the text.
QByteArray encodeWin1250Lossy(const QString& text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = byteFor(text.at(i).unicode());
        out[i] = b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

bool isValidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        int extra;
        char32_t cp;
        if (c < 0x80) { ++i; continue; }
        // The lead byte fixes the length and gives the top bits. 0xC0 and 0xC1 could only begin
        // overlong forms, and 0x80 to 0xBF are continuation bytes, so neither may lead.
        if (c >= 0xC2 && c <= 0xDF) { extra = 1; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { extra = 2; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { extra = 3; cp = c & 0x07; }
        else return false;
        // The last byte of the sequence sits at i + extra, so a sequence cut off by the end of the
        // data is rejected before it is read.
        if (i + extra >= n) return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // overlong forms, surrogates and values past U+10FFFF
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace tarvo::text
