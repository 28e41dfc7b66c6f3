#pragma once
// The main data module on a fresh copy of the template database, with a private WIN.INI stand-in
// and program INI and scripted dialogs; rows are seeded through the builders before it connects.

#include "support/Builders.h"
#include "support/Desks.h"
#include "support/QuietUpgradeUi.h"
#include "support/TestDatabase.h"

#include "core/Config.h"
#include "core/Profile.h"
#include "core/upgrade/SchemaUpgrade.h"
#include "core/mainwindow/dmMain.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <QDate>
#include <QDir>
#include <gtest/gtest.h>
#include <memory>

namespace tarvo::test {

// The resolution builder's row under the name these tests use.
using UchwalaRow = ResolutionSpec;

// One installation's desk: its database copy, INI and configuration, the main module it connects.
// A test of two installations holds two; every other test has one through MainDbFixture.
struct MainDesk {
    MainDesk()
    {
        iniPath = QDir(config.dir()).filePath(QStringLiteral("Tarvo.ini"));
        ini.SetFileName(iniPath);
        cfg.IniPath = iniPath;
        cfg.MainPath = cfg.DataPath = cfg.RootPath = cfg.FrmPath = config.dir() + QLatin1Char('/');
        cfg.DBPath = db.dir() + QLatin1Char('/');
        cfg.DBBase = QStringLiteral("test.fdb");
        cfg.DBPort = QStringLiteral("0");
        cfg.DBType = QStringLiteral("firebird-1.5");
        cfg.VerHarm = QStringLiteral("1");
        cfg.DBUser = QStringLiteral("SYSDBA");
        cfg.ServiceWord = QStringLiteral("HopkIre");
    }

    // Direct attachment for seeding, closed before the module connects.
    db::Connection& seed()
    {
        if (!seedConn) seedConn = db.connect();
        return *seedConn;
    }
    void year(const QString& rokb) { AddYear(seed(), rokb); }
    int uchwala(const UchwalaRow& r, const QString& table = QStringLiteral("PB_UCHWALY")) { return AddResolution(seed(), r, table); }
    void setIni(const QString& section, const QString& key, const QString& value)
    {
        ini.SetSection(section);
        ini.SetEntry(key);
        ini.SetText(value);
    }
    QString iniText(const QString& section, const QString& key)
    {
        ini.SetSection(section);
        ini.SetEntry(key);
        return ini.GetText();
    }

    // From here on the module connects through the test run's server, and desk() attaches there
    // too; false (nothing changed) when the run has no server. The seeding attachment must be
    // closed by the time the module connects, as connect() does.
    bool throughServer()
    {
        const auto server = testServer();
        if (!server) return false;
        cfg.DBHost = server->host;
        cfg.DBPort = QString::number(server->port);
        cfg.DBPassword = server->password;
        link = DeskLink::Server;
        return true;
    }
    // Another workstation's attachment to the copy, the way the module is attached.
    std::unique_ptr<db::Connection> desk() const { return AttachDesk(db.path(), link); }
    // A value read on a separate attachment (what other workstations see).
    QVariant committed(const QString& sql, const QVariantMap& params = {}) const
    {
        auto other = desk();
        const QVariant v = other->scalar(sql, params);
        other->close();
        return v;
    }

    // The module connected to the copy; fails the test when the start-up stopped.
    std::unique_ptr<core::TdtmMain> connect()
    {
        if (seedConn) {
            seedConn->close();
            seedConn.reset();
        }
        core::TStartup startup;
        auto dm = core::CreateMainDataModule(startup, cfg, ini, upgradeUi);
        EXPECT_TRUE(dm) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        return dm;
    }

    TempConfig config;
    TestDatabase db;
    QString iniPath;
    core::TProfile ini;
    core::TConfig cfg;
    StrictUpgradeUi upgradeUi;
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scopedDialogs{&dialogs};
    std::unique_ptr<db::Connection> seedConn;
    DeskLink link = DeskLink::Embedded;
};

class MainDbFixture : public ::testing::Test, public MainDesk {};

// Ids of the rows of a dataset in their order (what the list shows).
inline QList<int> idsOf(data::DataSet& ds, const QString& field = QStringLiteral("ID_UCHWALY"))
{
    QList<int> ids;
    for (int i = 0; i < ds.RecordCount(); ++i) ids << ds.ValueAt(i, ds.FieldByName(field).Index()).toInt();
    return ids;
}

}  // namespace tarvo::test
