// tarvo-workstation: one workstation of the server tests, as a process of its own. It reads the
// configuration chain ($TARVO_WININI names the program INI) and connects the way the program does.
//
//   tarvo-workstation start   runs the program's start-up up to the sign-in, which it declines;
//                             exit code 0 never happens (the start always stops), the dialogs
//                             shown are printed
//   tarvo-workstation         connects the main data module, prints "ready" and then answers
//                             one line for each command line read from stdin:
//       edit ID       commit, then the row lock of resolution ID by an update that changes
//                     nothing: "locked", or "refused" after a rollback
//       set ID TEXT   writes TEXT into the resolution's number: "posted" or "failed"
//       commit        "committed"
//       read ID       the resolution's number: "value TEXT"
//       sql STATEMENT runs a statement in the open transaction, nothing committed: "done" or "failed"
//   and on a dataset DS of the main data module (TblUser, tblConf, tblDecyd), as a window uses it:
//       row DS FIELD VALUE   makes the row with that value current: "at" or "missing"
//       dsedit DS            starts an edit of the current row: "editing" or "refused"
//       dsset DS FIELD TEXT  types TEXT into a field of the edit: "set" or "refused"
//       dspost DS            "posted" or "failed"
//       dscancel DS          "cancelled"
//       dsvalue DS FIELD     the dataset's copy of the field: "value TEXT"
//       quit
// Every dialog is printed as "dialog: TEXT" on its own line before the command's answer.

#include "core/mainwindow/CommandRegistry.h"
#include "core/Config.h"
#include "core/ErrorLog.h"
#include "core/mainwindow/MainForm.h"
#include "core/Profile.h"
#include "core/upgrade/SchemaUpgrade.h"
#include "core/mainwindow/dmMain.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <map>

namespace {

using namespace tarvo;

void say(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Prints every dialog and answers with its first button.
class PrintingDialogService : public ui::DialogService {
public:
    ui::Button show(const ui::DialogRequest& request) override
    {
        say(QStringLiteral("dialog: ") + QString(request.text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        return request.buttons.empty() ? ui::Button::Ok : request.buttons.front();
    }
};

// The schema is current; any message of the upgrade goes to stderr.
class ConsoleUpgradeUi : public core::UpgradeUi {
public:
    void warning(const QString& text) override { note(text); }
    void error(const QString& text) override { note(text); }
    void showWait(const QString&) override {}
    void setWaitProgressMax(int) override {}
    void stepWaitProgress() override {}
    void hideWait() override {}
    void log(const QString& text) override { note(text); }

private:
    static void note(const QString& text) { std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stderr); }
};

int runStartup(core::TAppException& appException)
{
    core::TCommandRegistry registry;
    core::TMainForm form(registry);
    ConsoleUpgradeUi upgradeUi;
    form.AppException = &appException;
    form.UpgradeMessages = &upgradeUi;
    form.SignIn.ShowDialog = [](core::TPassDlg&) { return false; };
    return form.FormCreate(QCoreApplication::applicationFilePath(), {}) ? 0 : 1;
}

int runWorkstation()
{
    core::TStartup startup;
    core::TConfig config;
    if (!startup.ReadConfiguration(config, QCoreApplication::applicationFilePath())) return 1;
    ConsoleUpgradeUi upgradeUi;
    const std::unique_ptr<core::TdtmMain> dm = core::CreateMainDataModule(startup, config, core::programIni(), upgradeUi);
    if (!dm) return 1;
    say(QStringLiteral("ready"));

    const QString lock = QStringLiteral("UPDATE PB_UCHWALY SET ID_UCHWALY = ID_UCHWALY WHERE ID_UCHWALY = :ID");
    const std::map<QString, data::QueryDataSet*> dataSets{
        {QStringLiteral("TblUser"), &dm->TblUser}, {QStringLiteral("tblConf"), &dm->tblConf}, {QStringLiteral("tblDecyd"), &dm->tblDecyd}};
    auto answer = [](bool ok, const char* yes, const char* no) { say(QString::fromLatin1(ok ? yes : no)); };
    QTextStream in(stdin);
    QString line;
    while (in.readLineInto(&line)) {
        const QStringList words = line.split(QLatin1Char(' '));
        const QString command = words.value(0);
        const QVariantMap id{{QStringLiteral("ID"), words.value(1).toInt()}};
        const auto named = dataSets.find(words.value(1));
        data::QueryDataSet* ds = named == dataSets.end() ? nullptr : named->second;
        const QString rest = words.mid(3).join(QLatin1Char(' '));
        try {
            if (command.startsWith(QLatin1String("ds")) && !ds) {
                say(QStringLiteral("unknown data set"));
            } else if (command == QLatin1String("row") && ds) {
                answer(ds->Locate(words.value(2), rest), "at", "missing");
            } else if (command == QLatin1String("dsedit")) {
                answer(ui::runDataAction([&] { ds->Edit(); }), "editing", "refused");
            } else if (command == QLatin1String("dsset")) {
                answer(ui::runDataAction([&] { ds->FieldByName(words.value(2)).SetAsString(rest); }), "set", "refused");
            } else if (command == QLatin1String("dspost")) {
                answer(ui::runDataAction([&] { ds->Post(); }), "posted", "failed");
            } else if (command == QLatin1String("dscancel")) {
                ds->Cancel();
                say(QStringLiteral("cancelled"));
            } else if (command == QLatin1String("dsvalue")) {
                say(QStringLiteral("value ") + ds->FieldByName(words.value(2)).AsString());
            } else if (command == QLatin1String("sql")) {
                answer(dm->ExecSql(words.mid(1).join(QLatin1Char(' '))).ok(), "done", "failed");
            } else if (command == QLatin1String("edit")) {
                dm->DB.commit();
                if (dm->ExecSql(lock, id).status == db::SqlResult::Status::LockConflict) {
                    dm->DB.rollback();
                    say(QStringLiteral("refused"));
                } else {
                    say(QStringLiteral("locked"));
                }
            } else if (command == QLatin1String("set")) {
                QVariantMap values = id;
                values.insert(QStringLiteral("NR"), words.mid(2).join(QLatin1Char(' ')));
                const bool posted =
                    dm->ExecSql(QStringLiteral("UPDATE PB_UCHWALY SET NR_U = :NR WHERE ID_UCHWALY = :ID"), values).ok();
                say(posted ? QStringLiteral("posted") : QStringLiteral("failed"));
            } else if (command == QLatin1String("commit")) {
                dm->DB.commit();
                say(QStringLiteral("committed"));
            } else if (command == QLatin1String("read")) {
                const db::SqlResult r =
                    dm->QueryValue(QStringLiteral("SELECT NR_U AS wartosc FROM PB_UCHWALY WHERE ID_UCHWALY = :ID"), id);
                say(QStringLiteral("value ") + r.value.toString());
            } else if (command == QLatin1String("quit")) {
                break;
            } else {
                say(QStringLiteral("unknown command"));
            }
        } catch (const db::DbError& e) {
            say(QStringLiteral("error ") + QString(e.text()).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        } catch (const data::DataError& e) {
            say(QStringLiteral("error ") + QString(e.text()).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        }
    }
    dm->DB.commit();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    core::TarvoApplication app(argc, argv);
    PrintingDialogService dialogs;
    ui::ScopedDialogService scoped(&dialogs);
    core::TAppException appException;
    appException.setProgramFolder(QCoreApplication::applicationDirPath());
    app.setExceptionHandler(&appException);
    const bool startup = app.arguments().value(1) == QLatin1String("start");
    const int rc = startup ? runStartup(appException) : runWorkstation();
    app.setExceptionHandler(nullptr);
    return rc;
}
