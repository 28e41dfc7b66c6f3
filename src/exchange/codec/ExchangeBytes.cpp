#include "exchange/codec/ExchangeBytes.h"

#include "exchange/codec/SeekInXMLFile.h"

namespace tarvo::exchange {

QByteArray RepairExchangeBytes(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 32 + 2);
    // Runs of ordinary bytes are copied whole; only line ends and NULs are looked at one by one.
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const char* q = p;
        while (q < end && *q != '\r' && *q != '\n' && *q != '\0') ++q;
        out.append(p, q - p);
        if (q == end) break;
        p = q + 1;
        if (*q == '\0') {
            out.append(' ');
            continue;
        }
        out.append("\r\n", 2);
        if (*q == '\r' && p < end && *p == '\n') ++p;
    }
    // The last line ends like every other.
    if (!out.isEmpty() && !out.endsWith("\r\n")) out.append("\r\n", 2);
    return out;
}

QByteArray LoadExchangeBytes(const QString& fileName)
{
    TSeekInXMLFile view;
    view.SetFileName(fileName);
    return RepairExchangeBytes(view.Bytes());
}

}  // namespace tarvo::exchange
