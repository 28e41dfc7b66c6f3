#pragma once
// The expected-execution windows as the program opens them: Polish locale, outside service mode,
// the operators right held, a commune, reports from the source tree.

#include "execution/expected/PWykFixture.h"

#include "execution/expected/frmPrzewidWykon.h"
#include "support/TestDatabase.h"

#include <QLocale>

namespace tarvo::test {

class PWykWindowDb : public PWykDb {
protected:
    PWykWindowDb()
    {
        QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
        execution::TPWykEnv env;
        env.serviceMode = [] { return false; };
        env.operatorsRight = [] { return true; };
        env.typJst = [] { return q("M"); };
        env.frmPath = [] { return sourceDir() + q("/reports"); };
        execution::SetPWykEnv(env);
    }
    ~PWykWindowDb() override
    {
        execution::SetPWykEnv({});
        QLocale::setDefault(QLocale::system());
    }
};

}  // namespace tarvo::test
