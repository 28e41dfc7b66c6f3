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

// A value of a file laid out as its kind asks that the system does not take: an amount beyond the
// amounts' range or scale, a key two rows share. Reading the file another way does not help.
class TExchangeValueError : public TExchangeError {
public:
    using TExchangeError::TExchangeError;
};

}  // namespace tarvo::exchange
