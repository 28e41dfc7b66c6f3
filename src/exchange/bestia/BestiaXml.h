#pragma once
// What the Bestia documents share: the formatted XML writer whose text elements refuse a character
// XML 1.0 forbids (naming the element), the "0.00" amount with a point, and the whole-or-nothing
// save of a document's bytes.
#include <QString>
#include <QXmlStreamWriter>
#include <stdexcept>

class QIODevice;

namespace tarvo::exchange {

class TBestiaError : public std::runtime_error {
public:
    explicit TBestiaError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Whether every character may stand in an XML 1.0 text.
bool BestiaXmlText(const QString& s);

class TBestiaXmlWriter {
public:
    explicit TBestiaXmlWriter(QIODevice* d) : w_(d) { w_.setAutoFormatting(true); }
    QXmlStreamWriter& xml() { return w_; }
    // A leaf element; throws TBestiaError when its text holds a forbidden character.
    void text(const char* name, const QString& value);

private:
    QXmlStreamWriter w_;
};

// "yyyy-MM-dd", empty for no date.
QString BestiaIsoDate(const QDate& d);
// Writes the bytes whole under `fileName` (temporary file, then rename), replacing a file of that
// name. Throws TBestiaError.
void SaveBestiaBytes(const QString& fileName, const QByteArray& bytes);

}  // namespace tarvo::exchange
