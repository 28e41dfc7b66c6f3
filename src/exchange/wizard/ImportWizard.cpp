#include "exchange/wizard/ImportWizard.h"

#include "platform/ui/WaitCursor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvo::exchange {

TImportWizard::TImportWizard(core::TParamsPB& params, db::Connection& conn, TImportRunner& runner, TImportWizardSpec spec, QWidget* parent)
    : TWizardDialog(parent, spec.style), runner_(runner), spec_(std::move(spec))
{
    setObjectName(QLatin1String(spec_.name));
    setWindowTitle(spec_.title);
    resize(spec_.size);
    welcome_.emplace(frame_.AddPage(), params, spec_.intro);
    // The runner is the kind's member, made after this frame: it is asked only once the user acts.
    welcome_->AddTransferPanel(conn, {spec_.firstUnitChosen,
                                      [this](const QString& unit) { return runner_.FetchForUnit(unit) ? runner_.fileName : QString(); },
                                      [this] { runner_.FetchAll(); }});
    btnListaFTP = welcome_->fetchAll;
    QVBoxLayout* l = frame_.AddPage();
    const TFilePage file = MakeFilePage(l, params, spec_.file);
    edtPlik = file.file;
    btnPlik = file.browse;
    l->addStretch();
}

void TImportWizard::FinishPages()
{
    summary_ = MakeSummaryPage(frame_.AddPage(), spec_.summaryName, spec_.summaryMemo);
    lblImport = MakeRunPage(frame_.AddPage(), "lblImport");
    connect(btnWstecz, &QPushButton::clicked, this, [this] {
        BackPage();
        ShowPage();
    });
    connect(btnDalej, &QPushButton::clicked, this, [this] { next(); });
    ShowPage();
}

void TImportWizard::ShowPage()
{
    const int page = Page();
    if (page == spec_.summaryPage) summary_.SetLines(SummaryLines().join(QLatin1Char('\n')));
    frame_.Show(page, page == spec_.runPage, spec_.captions[page], spec_.subtitles[page]);
    if (page == 1) edtPlik->setFocus();
}

void TImportWizard::next()
{
    const int page = Page();
    if (page == 0) welcome_->Leave(edtPlik);
    runner_.fileName = edtPlik->text();
    runner_.showTaskMapping = Ticked(show_.tasks);
    runner_.showSourceMapping = Ticked(show_.sources);
    runner_.showTypeMapping = Ticked(show_.types);
    TakeChoices();
    bool moved = false;
    {
        ui::WaitCursor wait;
        moved = NextPage();
    }
    if (!moved) return;
    Entered(page);
    ShowPage();
    if (Page() != spec_.runPage) return;
    lblImport->setText(spec_.running);
    QString result;
    {
        ui::WaitCursor wait;
        result = RunImport();
    }
    lblImport->setText(result);
}

}  // namespace tarvo::exchange
