/*
 * Builds the pages of the schedule import wizard and moves data between their widgets and the
 * controller. The constructor lays out the grid of the file's versions and the resolution page and
 * wires the two pairing buttons. The base wizard reaches back through Entered, which refills the
 * lists from ctrl_ when a page opens, and TakeChoices, which hands over the picked resolution.
 * ShowHrm0Import is the way in: it turns away a budget year that has no resolutions before any
 * window is built.
 */
#include "exchange/schedules1/frmHrm0Import.h"
#include "platform/ui/Guarded.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/Resolutions.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/schedules1/Hrm0Export.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::exchange {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// Parallel to kSubtitles, entry for entry: both have six, in the order of the pages, and a page
// added to one needs its line in the other.
const char* const kCaptions[] = {"Import Harmonogramu", "Wybór pliku", "Harmonogram", "Wybór uchwały", "Podsumowanie i Informacje", "Import"};
const char* const kSubtitles[] = {"", "Wybierz plik XML z danymi do importu", "Importowany harmonogram",
                                  "Wybierz uchwałę której dotyczy importowany harmonogram", "Podsumowanie i informacje", ""};

QString statusText(const TResolutionRow& u) { return core::UchwalaStatusText(u.status); }
QString kindText(const TResolutionRow& u) { return core::UchwalaTypText(u.typspr, u.podtyp, false); }

}  // namespace

// Base classes are built before members, so TImportWizard receives ctrl_ while it is not yet
// constructed: the base constructor may bind the reference but not call through it.
TfrmHrm0Import::TfrmHrm0Import(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent)
    : TImportWizard(params, dm.DB, ctrl_,
                    {{"frmHrm0Import", s("Import Harmonogramu"), {760, 540},
                      s("Import Harmonogramu z wskazanego  pliku XML\n\nWersje harmonogramu z pliku zostaną dołączone "
                        "do uchwalonych planów jednostki, pozycja po pozycji."),
                      kCaptions, kSubtitles, kHrm0ImportSummary, kHrm0ImportRun, "mPodsuowanie", true, kHrm0Importing},
                     s("Hrm0")},
                    parent),
      ctrl_(dm, params, Dialogs(), login)
{
    lcJBList = welcome_->units;
    {  // the file's versions
        QVBoxLayout* l = AddKindPage();
        grdHarm = MakeWizardGrid(l->parentWidget(), "grdHarm", {s("Wersja"), s("Status"), s("Data rozpoczęcia"), s("Data zatwierdzenia")});
        l->addWidget(grdHarm, 1);
        show_ = MakeShowBoxes(l, {.tasks = TShowBox{s("Pokaż formatkę mapowania zdań"), "chkMapZad"}});
        chkMapZad = show_.tasks;
    }
    AddResolutionPage(s("Przypisz Uchwałę -->"));
    // Pairs the current rows of the two lists; just the file's list is read again, so the own list
    // keeps its current row.
    ui::connectGuarded(btnPrzypisz, &QPushButton::clicked, this, [this] {
        ctrl_.Assign(CurrentResolution(DBGrid_UchwalaImp), CurrentResolution(DBGrid_Uchwala));
        FillResolutionList(DBGrid_UchwalaImp, ctrl_.OpenFileResolutions(), statusText, kindText);
    });
    ui::connectGuarded(btnCofnij, &QPushButton::clicked, this, [this] {
        ctrl_.Undo();
        FillResolutionList(DBGrid_UchwalaImp, ctrl_.OpenFileResolutions(), statusText, kindText);
    });
    ctrl_.Open();
    FinishPages();
    mPodsuowanie = summary_.memo;
}

// The pairing buttons are hidden when SeveralVersions() is false, so the current row of the own
// list is then the choice itself.
void TfrmHrm0Import::TakeChoices() { ctrl_.ownChoice = CurrentResolution(DBGrid_Uchwala); }

void TfrmHrm0Import::Entered(int from)
{
    // The grid depends on the file alone, so it is filled on arrival from the file page and left
    // as it stands on a return from a later page.
    if (from == kHrm0ImportFile) {
        TExchangeTable& v = ctrl_.FileTable(kHrm0Versions);
        grdHarm->setRowCount(v.RowCount());
        for (int r = 0; r < v.RowCount(); ++r) {
            grdHarm->setItem(r, 0, WizardCell(v.Value(r, u"WERSJA").toString(), true));
            grdHarm->setItem(r, 1, WizardCell(Hrm0StatusText(v.Value(r, u"STATUS").toInt())));
            grdHarm->setItem(r, 2, WizardCell(DayText(v.Value(r, u"DATAROZP"))));
            grdHarm->setItem(r, 3, WizardCell(DayText(v.Value(r, u"DATAZATW"))));
        }
    }
    if (ctrl_.Page() == kHrm0ImportResolutions) {
        FillResolutionList(DBGrid_UchwalaImp, ctrl_.OpenFileResolutions(), statusText, kindText);
        FillResolutionList(DBGrid_Uchwala, ctrl_.OwnResolutions(), statusText, kindText);
        btnPrzypisz->setVisible(ctrl_.SeveralVersions());
        btnCofnij->setVisible(ctrl_.SeveralVersions());
    }
}

void ShowHrm0Import(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent, core::TRights* rights)
{
    // Held in an optional so that reset() can restore the cursor before a dialog opens; the
    // destructor covers an exception on the way.
    std::optional<ui::WaitCursor> wait(std::in_place);
    if (dm.DB.scalar(s("SELECT COUNT(*) FROM PB_UCHWALY WHERE ROKB = :ROKB"), {{s("ROKB"), dm.CurrentYear()}}).toInt() == 0) {
        wait.reset();
        ui::dialogs().warning(kHrm0NoResolutions);
        return;
    }
    TfrmHrm0Import f(dm, params, login, parent);
    // The rights go in before exec(), since the wizard's steps run inside it.
    f.Controller().SetRights(rights);
    wait.reset();
    f.exec();
}

}  // namespace tarvo::exchange
