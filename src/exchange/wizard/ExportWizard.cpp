#include "exchange/wizard/ExportWizard.h"

#include "exchange/wizard/ImportRunner.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvo::exchange {

TExportWizard::TExportWizard(core::TParamsPB& params, TExportRunner& runner, TExportWizardSpec spec, QWidget* parent)
    : TWizardDialog(parent, spec.style), runner_(runner), spec_(std::move(spec))
{
    setObjectName(QLatin1String(spec_.name));
    setWindowTitle(spec_.title);
    resize(spec_.size);
    welcome_.emplace(frame_.AddPage(), params, spec_.intro);
}

void TExportWizard::FinishPages()
{
    summary_ = MakeSummaryPage(frame_.AddPage(), spec_.summaryName, spec_.summaryMemo);
    lblEksport = MakeRunPage(frame_.AddPage(), "lblEksport");
    // The runner is the kind's member, made after this frame: its save dialog is set now.
    runner_.ChooseSaveFile = [this](const TSaveRequest& r) { return ChooseSaveFile(this, r); };
    connect(btnWstecz, &QPushButton::clicked, this, [this] {
        BackPage();
        ShowPage();
    });
    connect(btnDalej, &QPushButton::clicked, this, [this] { next(); });
    ShowPage();
}

void TExportWizard::ShowPage()
{
    const int page = Page();
    if (page == spec_.summaryPage) summary_.SetLines(SummaryLines().join(QLatin1Char('\n')));
    frame_.Show(page, page == spec_.exportPage, spec_.captions[page], spec_.subtitles[page]);
    Shown(page);
}

void TExportWizard::next()
{
    const int before = Page();
    std::optional<QString> stay;
    try {
        ui::WaitCursor wait;
        stay = NextPage();
    } catch (const db::DbError& e) {
        const QString text = spec_.nextFailure.isEmpty() ? FailureText(e) : spec_.nextFailure + QLatin1Char('\n') + FailureText(e);
        if (spec_.nextFailureAsError) {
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
    if (Page() != spec_.exportPage) return;
    lblEksport->setText(spec_.running);
    const TExportEnd end = RunExport();
    lblEksport->setText(end.label);
    if (end.close) accept();
}

}  // namespace tarvo::exchange
