#include "core/mainwindow/Termination.h"

#include "core/ErrorLog.h"
#include "core/mainwindow/MainForm.h"
#include "platform/ui/Guarded.h"

#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace tarvo::core {
namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int signal)
{
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

QString signalName(int signal)
{
    switch (signal) {
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGINT: return QStringLiteral("SIGINT");
    case SIGHUP: return QStringLiteral("SIGHUP");
    default: return QString::number(signal);
    }
}

}  // namespace

bool EndOnTerminationSignals(TMainForm& form)
{
    if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &form);
    ui::connectGuarded(notifier, &QSocketNotifier::activated, &form, [&form] {
        char byte = 0;
        const int signal = ::read(g_signalPipe[0], &byte, 1) == 1 ? int(byte) : SIGTERM;
        // The one trace of an end that no window shows.
        LogWithoutWindow(form.Config.ExceptLogPath(),
                         QStringLiteral("Program zakończył pracę na sygnał %1: otwarta praca została wycofana.")
                             .arg(signalName(signal)),
                         form.User.UserLogin);
        // A failure while closing is logged; the program ends all the same.
        ui::RunGuarded(&form, [&form] { form.Terminate(); });
        // Not back into the windows still on the stack: their work is already rolled back.
        std::fflush(nullptr);
        std::_Exit(0);
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &sa, nullptr);
    return true;
}

}  // namespace tarvo::core
