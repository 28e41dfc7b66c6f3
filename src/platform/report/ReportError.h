#pragma once
// Errors of the report engine: a template that cannot be read, an expression that cannot be
// parsed or evaluated. The text is Polish and is meant to be shown to the user as it stands.
#include <QString>
#include <stdexcept>

namespace tarvo::report {

class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

}  // namespace tarvo::report
