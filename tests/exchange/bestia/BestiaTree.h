#pragma once
// A Bestia document as its element tree: one line per attribute ("path@name=value") and per leaf
// text ("path=text"), in document order; the document must be well formed.
#include <QByteArray>
#include <QStringList>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace tarvo::test {

inline QStringList BestiaTree(const QByteArray& bytes)
{
    QStringList out;
    QXmlStreamReader r(bytes);
    QStringList path;
    QString text;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            path << r.name().toString();
            for (const QXmlStreamAttribute& a : r.attributes())
                out << path.join(QLatin1Char('/')) + QStringLiteral("@") + a.name().toString() + QLatin1Char('=') + a.value().toString();
            text.clear();
        } else if (r.isCharacters() && !r.isWhitespace()) {
            text += r.text().toString();
        } else if (r.isEndElement()) {
            if (!text.isEmpty()) out << path.join(QLatin1Char('/')) + QLatin1Char('=') + text;
            text.clear();
            path.removeLast();
        }
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return out;
}

}  // namespace tarvo::test
