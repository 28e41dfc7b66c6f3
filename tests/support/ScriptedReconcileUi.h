#pragma once
// The reconciliation dialogs as a test scripts them: the unit to choose, and for each dictionary
// dialog what it does with the unpaired rows (pair them with given own ids, or leave them and
// give up); every text shown and every dialog opened is kept for the test to read.

#include "exchange/mapping/ReconcileEngine.h"

#include <QStringList>
#include <functional>

namespace tarvo::test {

class ScriptedReconcileUi : public exchange::IReconcileUi {
public:
    int unitAnswer = 0;
    // Each dialog's script; the default leaves everything unpaired and gives up.
    std::function<bool(exchange::TExchangeTable&, int ownUnit, exchange::TMapping&)> tasks = [](auto&, int, auto&) { return false; };
    std::function<bool(exchange::TExchangeTable&, exchange::TMapping&)> types = [](auto&, auto&) { return false; };
    std::function<bool(exchange::TExchangeTable&, exchange::TMapping&)> sources = [](auto&, auto&) { return false; };

    QStringList informations, errors, dialogs;

    void Information(const QString& text) override { informations << text; }
    void Error(const QString& text) override { errors << text; }
    int ChooseUnit(const QString& kind, const exchange::TExchangeTable&, exchange::TMapping&) override
    {
        dialogs << QStringLiteral("jednostki ") + kind;
        return unitAnswer;
    }
    bool PairTasks(const QString& kind, exchange::TExchangeTable& t, int ownUnit, exchange::TMapping& m) override
    {
        dialogs << QStringLiteral("zadania ") + kind;
        return tasks(t, ownUnit, m);
    }
    bool PairTypes(const QString& kind, exchange::TExchangeTable& t, exchange::TMapping& m) override
    {
        dialogs << QStringLiteral("typy ") + kind;
        return types(t, m);
    }
    bool PairSources(const QString& kind, exchange::TExchangeTable& t, exchange::TMapping& m) override
    {
        dialogs << QStringLiteral("zrodla ") + kind;
        return sources(t, m);
    }
};

}  // namespace tarvo::test
