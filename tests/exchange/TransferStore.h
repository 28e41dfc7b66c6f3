#pragma once
// The shipped transfer program between installations in the window tests: one shared folder stands
// for the server (the program finds it in its settings under $XDG_CONFIG_HOME), a sending unit's
// desk puts files there in mode 1, and a receiving place's program INI is pointed at the program.
// Only for test programs built with TARVO_TRANSFER_TOOL.
#include "core/Profile.h"
#include "PlanExportPlace.h"
#include "exchange/folders/ExchangeFolders.h"
#include "exchange/transfer/TransferRunner.h"
#include "support/FileBytes.h"
#include "support/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarvo::test {

struct TransferStore {
    QTemporaryDir dir;
    QString store = dir.filePath(QStringLiteral("magazyn"));
    ScopedEnv config{"XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config"))};
    QString sender = dir.filePath(QStringLiteral("nadawca"));

    TransferStore()
    {
        QDir().mkpath(store);
        QDir().mkpath(sender + QStringLiteral("/Eksport"));
        QDir().mkpath(dir.filePath(QStringLiteral("config/tarvo")));
        writeFileBytes(dir.filePath(QStringLiteral("config/tarvo/transfer.ini")), "[Magazyn]\r\nFolder=" + store.toUtf8() + "\r\n");
    }

    // The place's transfer switched on, through the shipped program.
    static void Use(ExportPlace& place) { Use(place.params); }
    static void Use(core::TParamsPB& params)
    {
        params.WysFTP = true;
        params.Save();
        core::TProfile ini;
        ini.SetFileName(params.IniFileName);
        ini.SetSection(QStringLiteral("Settings"));
        ini.SetEntry(QStringLiteral("ProgFTP"));
        ini.SetText(QStringLiteral(TARVO_TRANSFER_TOOL));
        params.Load();
    }

    // The sending unit's export: `file` copied into its exchange folder and sent under `remote`.
    void Send(const QString& remote, const QString& file)
    {
        const QString local = sender + QStringLiteral("/Eksport/") + QFileInfo(file).fileName();
        QFile::remove(local);
        ASSERT_TRUE(QFile::copy(file, local));
        exchange::TTransferRunner r({true, QStringLiteral(TARVO_TRANSFER_TOOL), sender + QLatin1Char('/'), sender + QStringLiteral("/Eksport")});
        r.ShowMessages = false;
        r.Wait = Wait;
        const exchange::TTransferResult res = r.Run(exchange::TTransferMode::Send, {{remote, local, {}}});
        ASSERT_TRUE(res.ok) << res.message.toStdString();
    }

    // The wait of a window's runs: until the program ends, never stopped.
    static bool Wait(QProcess& p)
    {
        p.waitForFinished(-1);
        return false;
    }
};

}  // namespace tarvo::test
