#include "platform/ui/Guarded.h"

#include <QDebug>
#include <exception>

namespace tarvo::ui {

namespace {

ExceptionSink& sink()
{
    static ExceptionSink s;
    return s;
}

QString currentText()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("?");
    }
}

}  // namespace

ExceptionSink SetExceptionSink(ExceptionSink s)
{
    ExceptionSink previous = std::move(sink());
    sink() = std::move(s);
    return previous;
}

void HandleBoundaryException(QObject* origin) noexcept
{
    try {
        if (sink()) {
            sink()(origin);
            return;
        }
        qWarning("Unhandled exception in a slot or event handler: %s", qPrintable(currentText()));
    } catch (...) {
        // The sink itself failed (e.g. the log could not be written): nothing more can be told.
        qWarning("The exception handler failed");
    }
}

}  // namespace tarvo::ui
