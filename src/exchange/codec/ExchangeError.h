#pragma once
// The one error of the exchange file component: a Polish text for the user and, for reads and
// writes of a file, the file's name (the caller shows both).

#include <QString>
#include <stdexcept>

namespace tarvo::exchange {

class TExchangeError : public std::runtime_error {
public:
    explicit TExchangeError(const QString& message, const QString& fileName = {})
        : std::runtime_error(message.toStdString()), message_(message), fileName_(fileName)
    {
    }
    const QString& message() const { return message_; }
    const QString& fileName() const { return fileName_; }
    // The message, and the file on a line of its own when one is known.
    QString text() const
    {
        return fileName_.isEmpty() ? message_ : message_ + QStringLiteral("\nPlik: ") + fileName_;
    }
    void setFileName(const QString& name) { fileName_ = name; }

private:
    QString message_;
    QString fileName_;
};

}  // namespace tarvo::exchange
