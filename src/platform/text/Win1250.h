#pragma once
// Windows-1250 (Central European) codec, the character set of the database and of old INI files.
// All 256 bytes decode. The five bytes that Windows-1250 leaves undefined (0x81, 0x83, 0x88, 0x90,
// 0x98) decode to the C1 control characters of the same value, and those characters encode back
// to the same bytes, so any byte string survives a decode/encode round trip unchanged.

#include <QByteArray>
#include <QString>
#include <optional>

namespace tarvo::text {

QString decodeWin1250(const QByteArray& bytes);
QString decodeWin1250(const char* data, qsizetype size);

// Empty optional when a character has no Windows-1250 byte; *badPosition then gets its index.
std::optional<QByteArray> encodeWin1250(const QString& text, qsizetype* badPosition = nullptr);

// Lossy form for places that must write something (logs): unmappable characters become '?'.
QByteArray encodeWin1250Lossy(const QString& text);

bool isValidUtf8(const QByteArray& bytes);

}  // namespace tarvo::text
