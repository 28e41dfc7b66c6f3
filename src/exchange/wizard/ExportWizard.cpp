#include "exchange/wizard/ExportWizard.h"

#include "exchange/wizard/ImportRunner.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WaitCursor.h"

#include <QLabel>

namespace tarvo::exchange {

TExportWizard::TExportWizard(core::TParamsPB& params, TExportRunner& runner, TExportPages& pages, TExportWizardSpec spec, QWidget* parent)
    : TKindWizard(params, std::move(spec.wizard), parent), runner_(runner), pages_(pages), nextFailure_(std::move(spec.nextFailure)),
      nextFailureAsError_(spec.nextFailureAsError)
{
}

void TExportWizard::FinishPages()
{
    // The runner is the kind's member, made after this frame: its save dialog is set now.
    runner_.ChooseSaveFile = [this](const TSaveRequest& r) { return ChooseSaveFile(this, r); };
    lblEksport = TKindWizard::FinishPages("lblEksport");
}

void TExportWizard::NextPage()
{
    const int before = Page();
    std::optional<QString> stay;
    try {
        ui::WaitCursor wait;
        stay = pages_.Next();
    } catch (const db::DbError& e) {
        const QString text = nextFailure_.isEmpty() ? FailureText(e) : nextFailure_ + QLatin1Char('\n') + FailureText(e);
        if (nextFailureAsError_) {
            ui::dialogs().error(text);
            return;
        }
        stay = text;
    }
    if (stay) {
        if (!stay->isEmpty()) ui::dialogs().warning(*stay);
        return;
    }
    Entered(before);
    ShowPage();
    if (Page() != spec_.lastPage) return;
    lblEksport->setText(spec_.running);
    const TExportEnd end = RunExport();
    lblEksport->setText(end.label);
    if (end.close) accept();
}

}  // namespace tarvo::exchange
