/*
 * Carries the operator's choices from the window into the import runner and shows the page the
 * runner then stands on. The runner holds the page number, so the window reads it back after each
 * move. Reaching the last page starts the store within the same click, and its result goes into
 * that page's label.
 */
#include "exchange/wizard/ImportWizard.h"

#include "platform/ui/WaitCursor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvo::exchange {

// Only spec.wizard is moved from, so spec.word and spec.file can still be read here.
TImportWizard::TImportWizard(core::TParamsPB& params, db::Connection& conn, TImportRunner& runner, TImportWizardSpec spec, QWidget* parent)
    : TKindWizard(params, std::move(spec.wizard), parent),
      dialogs_(conn, {spec.word, QString(), false, false, false, QStringLiteral("ID_INWESTOR"), this}), runner_(runner)
{
    // The runner is the kind's member, made after this frame: it is asked only once the user acts.
    welcome_->AddTransferPanel(conn, {spec.firstUnitChosen,
                                      [this](const QString& unit) { return runner_.FetchForUnit(unit) ? runner_.fileName : QString(); },
                                      [this] { runner_.FetchAll(); }});
    btnListaFTP = welcome_->fetchAll;
    QVBoxLayout* l = frame_.AddPage();
    const TFilePage file = MakeFilePage(l, params, spec.file);
    edtPlik = file.file;
    btnPlik = file.browse;
    l->addStretch();
}

void TImportWizard::AddResolutionPage(const QString& assignText)
{
    const TResolutionPage page = MakeResolutionPage(AddKindPage(), assignText);
    DBGrid_UchwalaImp = page.fileList;
    DBGrid_Uchwala = page.ownList;
    btnPrzypisz = page.assign;
    btnCofnij = page.undo;
}

void TImportWizard::Shown(int page)
{
    if (page == 1) edtPlik->setFocus();
}

void TImportWizard::NextPage()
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
        moved = runner_.Next();
    }
    if (!moved) return;
    // Entered gets the page just left and runs before ShowPage, so what the kind fills in is there
    // when the page appears.
    Entered(page);
    ShowPage();
    // With lastPage 5, a click that moves from 3 to 4 ends here, while one from 4 to 5 goes on to
    // Run.
    if (Page() != spec_.lastPage) return;
    lblImport->setText(spec_.running);
    QString result;
    {
        ui::WaitCursor wait;
        result = runner_.Run();
    }
    lblImport->setText(result);
    // A refused store brought the runner back to where the import can be tried again.
    if (Page() != spec_.lastPage) ShowPage();
}

}  // namespace tarvo::exchange
