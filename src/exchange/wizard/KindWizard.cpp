/*
 * Builds the wizard's frame and redraws it from the page number the derived class reports. The
 * welcome page comes first, the kind appends its own, and FinishPages adds the last two and
 * connects the buttons. Page numbers therefore follow the order of these calls.
 */
#include "exchange/wizard/KindWizard.h"
#include "platform/ui/Guarded.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvo::exchange {

TKindWizard::TKindWizard(core::TParamsPB& params, TWizardSpec spec, QWidget* parent)
    : TWizardDialog(parent, spec.style), spec_(std::move(spec))
{
    setObjectName(QLatin1String(spec_.name));
    setWindowTitle(spec_.title);
    resize(spec_.size);
    welcome_.emplace(frame_.AddPage(), params, spec_.intro);
}

QLabel* TKindWizard::FinishPages(const char* lastName)
{
    summary_ = MakeSummaryPage(frame_.AddPage(), spec_.summaryName, spec_.summaryMemo);
    QLabel* last = MakeRunPage(frame_.AddPage(), lastName);
    ui::connectGuarded(btnWstecz, &QPushButton::clicked, this, [this] {
        BackPage();
        ShowPage();
    });
    ui::connectGuarded(btnDalej, &QPushButton::clicked, this, [this] { NextPage(); });
    // ShowPage calls the virtual Page(), so FinishPages must wait until the derived class can
    // answer it.
    ShowPage();
    return last;
}

void TKindWizard::ShowPage()
{
    const int page = Page();
    if (page == spec_.summaryPage) summary_.SetLines(SummaryLines().join(QLatin1Char('\n')));
    frame_.Show(page, page == spec_.lastPage, spec_.captions[page], spec_.subtitles[page]);
    Shown(page);
}

}  // namespace tarvo::exchange
