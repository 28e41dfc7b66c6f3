#pragma once
// The start of the dictionaries benchmarks: a copy of the template database that the benchmark
// seeds first, then the main data module connected to it with the budget year chosen, the rights of
// the signed-in operator, and the dictionaries module held.

#include "support/QuietUpgradeUi.h"
#include "support/TestDatabase.h"

#include "core/Config.h"
#include "core/Profile.h"
#include "core/mainwindow/dmMain.h"
#include "core/signin/Rights.h"
#include "dictionaries/dtmSlwB.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace tarvo::bench {

struct ModuleOnCopy {
    ModuleOnCopy() = default;
    // A copy of another database (a generated county) instead of the template.
    explicit ModuleOnCopy(const QString& source) : db(source) {}

    test::TestDatabase db;
    QTemporaryDir iniDir;
    core::TProfile ini;
    core::TConfig config;
    test::QuietUpgradeUi ui;
    std::unique_ptr<core::TdtmMain> dm;
    std::unique_ptr<core::TRights> rights;

    // Connects once the copy is seeded; a user of 0 is nobody signed in.
    void start(const QString& year, int user = 0)
    {
        ini.SetFileName(QDir(iniDir.path()).filePath(QStringLiteral("Tarvo.ini")));
        config.DBPath = db.dir() + QLatin1Char('/');
        config.DBBase = QStringLiteral("test.fdb");
        config.DBUser = QStringLiteral("SYSDBA");
        dm = std::make_unique<core::TdtmMain>(config, ini);
        dm->Connect(ui);
        dm->SetYear(year);
        rights = std::make_unique<core::TRights>(dm->DB);
        if (user) rights->OpenUserRights(user);
        dictionaries::SetDtmSlwBContext({[this] { return dm.get(); }, [this] { return rights.get(); }});
        dictionaries::AcquireDtmSlwB();
    }
};

}  // namespace tarvo::bench
