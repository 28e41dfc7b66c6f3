#pragma once
// The main window as the dispatcher sees it, for tests that run a command without the window:
// every command enabled, the second schedule generation unless a test chooses the first (verHarm
// "0"), nothing to re-apply afterwards.

#include "core/mainwindow/Dispatcher.h"

namespace tarvo::test {

class OpenDispatchHost : public core::TDispatchHost {
public:
    bool CommandEnabled(const QString&) override { return true; }
    QString VerHarm() override { return verHarm; }
    void SetCurrentUser() override {}
    void YearChanged() override {}
    void EnsurePlanProjectResolution() override {}

    QString verHarm = QStringLiteral("1");
};

}  // namespace tarvo::test
