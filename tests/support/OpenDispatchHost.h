#pragma once
// The main window as the dispatcher sees it, for tests that run a command without the window:
// every command enabled, the second schedule generation, nothing to re-apply afterwards.

#include "core/mainwindow/Dispatcher.h"

namespace tarvo::test {

class OpenDispatchHost : public core::TDispatchHost {
public:
    bool CommandEnabled(const QString&) override { return true; }
    QString VerHarm() override { return QStringLiteral("1"); }
    void SetCurrentUser() override {}
    void YearChanged() override {}
    void EnsurePlanProjectResolution() override {}
};

}  // namespace tarvo::test
