#pragma once
// An upgrade user interface that says nothing: for benchmarks and fixtures that look at the
// database afterwards, not at the messages.

#include "core/SchemaUpgrade.h"

namespace tarvo::test {

class QuietUpgradeUi : public core::UpgradeUi {
public:
    void warning(const QString&) override {}
    void error(const QString&) override {}
    void showWait(const QString&) override {}
    void setWaitProgressMax(int) override {}
    void stepWaitProgress() override {}
    void hideWait() override {}
    void log(const QString&) override {}
};

}  // namespace tarvo::test
