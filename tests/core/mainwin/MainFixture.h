/*
 * Gives each test its own configuration folder and database copy, with program settings that point
 * at both. A test seeds rows through one attachment opened on first use and then calls connect(),
 * which closes that attachment before the module under test opens its own. Dialogs raised on the
 * way go to a scripted service, so a start that stops can be reported with the texts it showed.
 */
#pragma once
// Fixtures of the main-window tests: a fresh copy of the template database, a private WIN.INI
// stand-in and program INI, scripted dialogs, and rows written straight into the database.

#include "support/TestDatabase.h"

#include "core/Config.h"
#include "core/Profile.h"
#include "core/SchemaUpgrade.h"
#include "core/dmMain.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <QDate>
#include <QDir>
#include <gtest/gtest.h>
#include <memory>

namespace tarvo::test {

// The upgrade's messages are not what these tests look at.
class QuietUpgradeUi : public core::UpgradeUi {
public:
    void warning(const QString&) override {}
    // A non-fatal failure: the test runs on, so a start that stops afterwards still reports its
    // own message.
    void error(const QString& text) override { ADD_FAILURE() << "upgrade error: " << text.toStdString(); }
    void showWait(const QString&) override {}
    void setWaitProgressMax(int) override {}
    void stepWaitProgress() override {}
    void hideWait() override {}
    void log(const QString&) override {}
};

// The tests fill this by position, as in {"2012", 9, "PB", 0, date, 1, number}, so the order of
// the fields must stay; trailing fields left out keep their defaults.
struct UchwalaRow {
    QString rokb;
    int status = 1;
    QString typspr = QStringLiteral("PB");
    int podtyp = 0;
    // Left unset, the date is invalid and uchwala() stores NULL in all three date columns.
    QDate dataU;
    int kolejU = 1;
    QString nr;
};

class MainDbFixture : public ::testing::Test {
protected:
    MainDbFixture()
    {
        iniPath = QDir(config.dir()).filePath(QStringLiteral("Tarvo.ini"));
        ini.SetFileName(iniPath);
        cfg.IniPath = iniPath;
        cfg.MainPath = cfg.DataPath = cfg.RootPath = cfg.FrmPath = config.dir() + QLatin1Char('/');
        // The folder and the file name are kept apart, so a test reaches another file in the same
        // folder by changing DBBase alone.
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
        // Attaches again after connect() has dropped the attachment, so a reference kept from an
        // earlier call must not be used past connect().
        if (!seedConn) seedConn = db.connect();
        return *seedConn;
    }
    void year(const QString& rokb)
    {
        seed().execute(QStringLiteral("INSERT INTO PB_LATA (ROKB) VALUES (:R)"), {{QStringLiteral("R"), rokb}});
        // Without the commit the module's own attachment would not see the row.
        seed().commit();
    }
    int uchwala(const UchwalaRow& r, const QString& table = QStringLiteral("PB_UCHWALY"))
    {
        // The table name goes in through arg because SQL cannot bind a name; the values are bound.
        // The key comes from the generator and is handed back by RETURNING.
        const QVariant id = seed().scalar(
            QStringLiteral("INSERT INTO %1 (ID_UCHWALY, ROKB, STATUS, TYPSPR, DATAROZP, DATA_U, DATA_UOD, NR_U, PODTYP,"
                           " KOLEJ_U, STATUS_H) VALUES (GEN_ID(GEN_PB, 1), :ROKB, :STATUS, :TYPSPR, :DATA_U, :DATA_U, :DATA_U, :NR,"
                           " :PODTYP, :KOLEJ_U, 1) RETURNING ID_UCHWALY")
                .arg(table),
            {{QStringLiteral("ROKB"), r.rokb},
             {QStringLiteral("STATUS"), r.status},
             {QStringLiteral("TYPSPR"), r.typspr},
             {QStringLiteral("DATA_U"), r.dataU.isValid() ? QVariant(r.dataU) : QVariant()},
             {QStringLiteral("NR"), r.nr},
             {QStringLiteral("PODTYP"), r.podtyp},
             {QStringLiteral("KOLEJ_U"), r.kolejU}});
        seed().commit();
        return id.toInt();
    }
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

    // The module connected to the copy; fails the test when the start-up stopped.
    std::unique_ptr<core::TdtmMain> connect()
    {
        if (seedConn) {
            seedConn->close();
            seedConn.reset();
        }
        core::TStartup startup;
        auto dm = core::CreateMainDataModule(startup, cfg, ini, upgradeUi);
        // ASSERT cannot be used in a function that returns a value, so a null result still reaches
        // the caller, who has to check it before use.
        EXPECT_TRUE(dm) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        return dm;
    }

    TempConfig config;
    TestDatabase db;
    QString iniPath;
    core::TProfile ini;
    core::TConfig cfg;
    QuietUpgradeUi upgradeUi;
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scopedDialogs{&dialogs};
    // Declared last and so destroyed first, while the database copy it is attached to still
    // exists.
    std::unique_ptr<db::Connection> seedConn;
};

// Ids of the rows of a dataset in their order (what the list shows).
inline QList<int> idsOf(data::DataSet& ds, const QString& field = QStringLiteral("ID_UCHWALY"))
{
    // An empty dataset gives an empty list, and a value that is no number counts as 0.
    QList<int> ids;
    for (int i = 0; i < ds.RecordCount(); ++i) ids << ds.ValueAt(i, ds.FieldByName(field).Index()).toInt();
    return ids;
}

}  // namespace tarvo::test
