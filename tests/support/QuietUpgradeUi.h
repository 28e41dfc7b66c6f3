#pragma once
// An upgrade user interface that says nothing: for benchmarks and fixtures that look at the
// database afterwards, not at the messages.

#include "core/upgrade/SchemaUpgrade.h"

#include <gtest/gtest.h>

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

// The same, but an upgrade error fails the test: for fixtures whose database must start cleanly.
class StrictUpgradeUi : public QuietUpgradeUi {
public:
    void error(const QString& text) override { ADD_FAILURE() << "upgrade error: " << text.toStdString(); }
};

}  // namespace tarvo::test
