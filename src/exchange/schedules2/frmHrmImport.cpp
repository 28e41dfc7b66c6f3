/*
 * Puts the schedule import controller into a wizard: it shows the schedule read from the file,
 * lets the user pair resolutions by hand and offers boxes for the mapping forms. The window
 * decides nothing about the data; it passes row numbers to the controller and redraws its lists
 * from the answer. Entered refreshes a page's content as the user moves between pages. The entry
 * function at the end opens the wizard only when the current year has resolutions.
 */
#include "exchange/schedules2/frmHrmImport.h"
#include "platform/ui/Guarded.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/mapping/Mapping.h"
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

// Both arrays follow THrmImportPage: kHrmImportResolution is 3, and entry 3 is "Wybór uchwały".
// Changing the enum's order means reordering these as well.
const char* const kCaptions[] = {"Import Harmonogramu", "Wybór pliku", "Harmonogram", "Wybór uchwały", "Podsumowanie i Informacje", "Import"};
const char* const kSubtitles[] = {"", "Wybierz plik XML z danymi do importu", "Importowany harmonogram",
                                  "Wybierz uchwałę której dotyczy importowany harmonogram", "Podsumowanie i informacje", ""};

}  // namespace

// ctrl_ is constructed after the base, so Dialogs() can already be called for it, while the base
// itself only receives a reference to a controller still to be built. The schedule page is added
// before the resolution page, in the order of their numbers 2 and 3.
TfrmHrmImport::TfrmHrmImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent)
    : TImportWizard(params, dm.DB, ctrl_,
                    {{"frmHrmImport", s("Import Harmonogramu"), {760, 560},
                      s("Import Harmonogramu z wskazanego  pliku XML\n\nHarmonogram zostanie zapisany jako nowa wersja "
                        "harmonogramu jednostki; jego wcześniejsze wersje staną się archiwalne."),
                      kCaptions, kSubtitles, kHrmImportSummary, kHrmImportRun, "mPodsuowanie", true, kHrmImporting},
                     kKindSchedule},
                    parent),
      ctrl_(dm, params, Dialogs(), login)
{
    lcJBList = welcome_->units;
    {  // the file's schedule
        QVBoxLayout* l = AddKindPage();
        grdHarmonogram =
            MakeWizardGrid(l->parentWidget(), "grdHarmonogram", {s("Rok"), s("Data Harm."), s("Uchwała"), s("Status"), s("Data Zatwierdzenia")});
        l->addWidget(grdHarmonogram, 1);
        show_ = MakeShowBoxes(l, {.tasks = TShowBox{s("Pokaż formatkę mapowania zdań"), "chkMapZad"},
                                  .sources = TShowBox{s("Pokaż formatkę map.  źródeł"), "chkMapZF"}});
        chkMapZad = show_.tasks;
        chkMapZF = show_.sources;
    }
    AddResolutionPage(s("Wybierz uchwałe "));
    // The upper row counts within the unpaired resolutions, not within all of the file's. With A,
    // B and C in the file and A paired, B is row 0, so the lists must be redrawn at once or the
    // next click would pair the wrong one. With nothing selected, currentRow() passes -1.
    ui::connectGuarded(btnPrzypisz, &QPushButton::clicked, this, [this] {
        ctrl_.AssignResolution(DBGrid_UchwalaImp->currentRow(), DBGrid_Uchwala->currentRow());
        fillResolutions();
    });
    ui::connectGuarded(btnCofnij, &QPushButton::clicked, this, [this] {
        ctrl_.UndoResolutions();
        fillResolutions();
    });
    ctrl_.Open();
    FinishPages();
    mPodsuowanie = summary_.memo;
}

void TfrmHrmImport::Entered(int from)
{
    // Tested on the page being left: the file's tables are filled by then, and moves between later
    // pages leave the grid as it is.
    if (from == kHrmImportFile) {
        THrmImportController& c = ctrl_;
        const TExchangeTable& h = c.FileTable(kHrmSchedule);
        const TExchangeTable& v = c.FileTable(kHrmVersion);
        const TExchangeTable& u = c.FileTable(kHrmResolutions);
        grdHarmonogram->setRowCount(1);
        grdHarmonogram->setItem(0, 0, WizardCell(h.Value(0, u"ROKB").toString()));
        grdHarmonogram->setItem(0, 1, WizardCell(DayText(h.Value(0, u"DATA_H").toDate())));
        // The number comes from a separate table, which has no rows when the schedule carries no
        // resolution; the cell then stays empty.
        grdHarmonogram->setItem(0, 2, WizardCell(u.RowCount() > 0 ? u.Value(0, u"NR_U").toString() : QString()));
        grdHarmonogram->setItem(0, 3, WizardCell(c.VersionStatusText()));
        grdHarmonogram->setItem(0, 4, WizardCell(DayText(v.Value(0, u"ZATW_DATE").toDate())));
    }
    // Tested on the current page instead, so the lists are refreshed whichever page the user came
    // from.
    if (ctrl_.Page() == kHrmImportResolution) fillResolutions();
}

// The upper list shrinks with each pairing, while the lower one shows whatever OwnResolutions()
// holds. Rows must stay in the controller's order, because they are sent back as indexes.
void TfrmHrmImport::fillResolutions()
{
    FillResolutionList(DBGrid_UchwalaImp, ctrl_.UnpairedFileResolutions());
    FillResolutionList(DBGrid_Uchwala, ctrl_.OwnResolutions());
}

void ShowHrmImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent, core::TRights* rights)
{
    std::optional<ui::WaitCursor> wait(std::in_place);
    // Counts the resolutions of the current budget year whatever their state; finding a suitable
    // one is left to the wizard.
    const int count = dm.DB.scalar(s("SELECT COUNT(*) FROM PB_UCHWALY WHERE ROKB = :ROKB"), {{s("ROKB"), dm.CurrentYear()}}).toInt();
    if (count == 0) {
        // The wait cursor ends before the warning, and on the other path before exec(), so neither
        // dialog is shown under a busy cursor.
        wait.reset();
        ui::dialogs().warning(kHrmNoResolutions);
        return;
    }
    auto f = std::make_unique<TfrmHrmImport>(dm, params, login, parent);
    // Set before exec(), so the controller has the operator's rights by the time the user can
    // start storing.
    f->Controller().SetRights(rights);
    wait.reset();
    f->exec();
}

}  // namespace tarvo::exchange
