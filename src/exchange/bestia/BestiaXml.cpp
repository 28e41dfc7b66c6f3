/*
 * Checks text before it enters the XML and replaces a file on disk only once all its bytes are
 * written; both report failure by throwing TBestiaError.
 */
#include "exchange/bestia/BestiaXml.h"

#include <QDate>
#include <QSaveFile>

namespace tarvo::exchange {

bool BestiaXmlText(const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        // Tab, line feed and carriage return are the only characters below 0x20 that XML 1.0
        // allows.
        if (c == 0x9 || c == 0xA || c == 0xD) continue;
        if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= s.size() || !QChar::isLowSurrogate(s[i + 1].unicode())) return false;
            // Steps over the low half of a valid pair, so a low surrogate met by the loop itself
            // is unpaired and refused.
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

void TBestiaXmlWriter::text(const char* name, const QString& value)
{
    if (!BestiaXmlText(value))
        throw TBestiaError(QStringLiteral("Tekst elementu %1 zawiera znak niedozwolony w dokumencie XML. Dokument nie został zapisany.")
                               .arg(QLatin1String(name)));
    w_.writeTextElement(QLatin1String(name), value);
}

QString BestiaIsoDate(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }

void SaveBestiaBytes(const QString& fileName, const QByteArray& bytes)
{
    QSaveFile f(fileName);
    // Without a successful commit QSaveFile discards its temporary file, and an existing document
    // stays as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw TBestiaError(QStringLiteral("Nie można zapisać pliku: %1").arg(fileName));
}

}  // namespace tarvo::exchange
