#include "exchange/codec/ExchangeBytes.h"

#include "exchange/codec/SeekInXMLFile.h"

namespace tarvo::exchange {

QByteArray RepairExchangeBytes(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 32 + 2);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            out.append("\r\n", 2);
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out.append("\r\n", 2);
        } else {
            out.append(c == '\0' ? ' ' : c);
        }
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
