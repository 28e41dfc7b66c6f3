// tarvo-signalled: the program's start-up and main window as a process of its own, for the test
// of the end on a termination signal.
//
//   tarvo-signalled EXE LOGIN PASSWORD
//
// EXE names the program for the WIN.INI entry ($TARVO_WININI). The sign-in is answered with LOGIN
// and PASSWORD; the unit page and the multi-year band are chosen; then the current resolution is put in edit with its number changed and its row
// written but not committed, "editing ID" is printed, and a modal window opens over the main one.

#include "core/mainwindow/CommandRegistry.h"
#include "core/ErrorLog.h"
#include "core/mainwindow/MainForm.h"
#include "core/signin/PassDlg.h"
#include "core/mainwindow/Termination.h"
#include "core/mainwindow/dmMain.h"
#include "platform/ui/DialogService.h"

#include <QDialog>
#include <QGroupBox>
#include <QStackedWidget>
#include <QTimer>

#include <cstdio>

namespace {

using namespace tarvo;

// Every dialog is answered with its first button.
class FirstButtonDialogs : public ui::DialogService {
public:
    ui::Button show(const ui::DialogRequest& request) override
    {
        std::fprintf(stderr, "dialog: %s\n", request.text.toUtf8().constData());
        return request.buttons.empty() ? ui::Button::Ok : request.buttons.front();
    }
};

}  // namespace

int main(int argc, char** argv)
{
    core::TarvoApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) return 2;
    FirstButtonDialogs dialogs;
    ui::setDialogService(&dialogs);
    core::TCommandRegistry registry;
    core::TMainForm form(registry);
    core::EndOnTerminationSignals(form);
    const QString login = args.at(2);
    const QString password = args.at(3);
    form.SignIn.ShowDialog = [&](core::TPassDlg& d) { return d.Ok(login, password).outcome == core::TPassDlg::Outcome::Accept; };
    if (!form.FormCreate(args.at(1), {})) return 3;
    form.show();
    // Choices that only a close writes into the INI.
    form.Pages->setCurrentWidget(form.PageUnit);
    form.WpfBand->setChecked(true);

    data::QueryDataSet& q = form.dtmMain->qryUchwaly;
    q.Edit();
    q.FieldByName(QStringLiteral("NR_U")).SetValue(QStringLiteral("ZMIENIONY"));
    const QVariant id = q.FieldByName(QStringLiteral("ID_UCHWALY")).Value();
    form.dtmMain->DB.execute(QStringLiteral("UPDATE PB_UCHWALY SET NR_U = 'W TOKU' WHERE ID_UCHWALY = :ID"),
                             {{QStringLiteral("ID"), id}});
    QTimer::singleShot(0, [&] {
        std::printf("editing %d\n", id.toInt());
        std::fflush(stdout);
        QDialog window(&form);
        window.exec();
    });
    return app.exec();
}
