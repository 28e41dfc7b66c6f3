/*
 * Runs the schedule export as a wizard whose data lives in the controller, while the window keeps
 * two grids and a combo in step with it. Choosing a unit reloads its schedules and choosing a
 * schedule reloads its versions. Grid rows double as indexes into the controller's lists, so both
 * must keep the same order. The refills block the grids' signals, and the controller's own choice
 * has to match the first row highlighted. RunExport then writes what is chosen and turns the
 * outcome into messages and the wizard's end state.
 */
#include "exchange/schedules2/frmHrmEksport.h"
#include "platform/ui/Guarded.h"

#include "platform/ui/DialogService.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::exchange {
namespace {

// Decodes the literal as UTF-8, which the Polish letters in the captions and labels need.
QString s(const char* text) { return QString::fromUtf8(text); }

// Captions and subtitles are matched by position, one entry per page in page order, so a page
// added or moved needs the same change in both arrays.
const char* const kCaptions[] = {"Eksport Harmonogramu", "Wybór  Harmonogramu", "Podsumowanie", "Eksport"};
const char* const kSubtitles[] = {"", "Wybierz jednostkę oraz harmonogram  który chcesz  wyeksportować",
                                  "Sprawdź poprawność eksportowanych danych", ""};

}  // namespace

// The base is constructed before ctrl_, so it gets references to a controller that does not exist
// yet. Work that needs the controller therefore starts in this body, not in the base's
// constructor.
TfrmHrmEksport::TfrmHrmEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent)
    : TExportWizard(params, ctrl_, ctrl_,
                    {{"frmHrmEksport", s("Eksport Harmonogramu"), {720, 560},
                      s("Eksport Harmonogramu do pliku XML\n\nWybierz jednostkę, jej harmonogram i wersję, "
                        "którą chcesz wysłać.\nDane zostaną wyeksportowane do pliku XML."),
                      kCaptions, kSubtitles, kHrmPageSummary, kHrmPageExport, "mPodsumowanie", true, kHrmExporting}},
                    parent),
      ctrl_(dm, params)
{
    {  // the unit, its schedules and their versions
        QVBoxLayout* l = AddKindPage();
        QWidget* p = l->parentWidget();
        rgZakres = new QGroupBox(p);
        auto* rl = new QHBoxLayout(rgZakres);
        auto* all = new QRadioButton(s("Wszystkie Uchwalone "), rgZakres);
        auto* one = new QRadioButton(s("Wybrana Jednostka"), rgZakres);
        one->setChecked(true);
        all->setEnabled(false);
        rl->addWidget(all);
        rl->addWidget(one);
        rgZakres->setVisible(false);
        l->addWidget(rgZakres);
        l->addWidget(new QLabel(s("Jednostka"), p));
        lcJednostka = new QComboBox(p);
        lcJednostka->setObjectName(s("lcJednostka"));
        l->addWidget(lcJednostka);
        l->addWidget(new QLabel(s("Harmonogramy"), p));
        GridHarm = MakeWizardGrid(p, "GridHarm", {s("Rok Budżetowy"), s("Data Harm."), s("Uchwała")});
        l->addWidget(GridHarm, 1);
        l->addWidget(new QLabel(s("Wersje"), p));
        GridWersje = MakeWizardGrid(p, "GridWersje", {s("Wersja"), s("Status"), s("Data rozpoczęcia"), s("Data zatwierdzenia")});
        l->addWidget(GridWersje, 1);
    }
    {
        // The inner block ends the wait cursor as soon as the data is loaded.
        ui::WaitCursor wait;
        ctrl_.Open();
    }
    // Filled before the combo's signal is connected: the first addItem makes its item current,
    // which would otherwise call ChooseUnit while the list is still incomplete. The unit's id
    // travels as item data, so the handler does not depend on the text.
    for (const THrmUnitRow& u : ctrl_.Units()) lcJednostka->addItem(u.kod + QStringLiteral(" - ") + u.nazwa, u.id);
    lcJednostka->setCurrentIndex(lcJednostka->count() > 0 ? 0 : -1);
    fillSchedules();
    ui::connectGuarded(lcJednostka, &QComboBox::currentIndexChanged, this, [this] {
        ctrl_.ChooseUnit(lcJednostka->currentData().toInt());
        fillSchedules();
    });
    // A row of -1 means the grid has no current cell, so there is no schedule to choose. Any other
    // row is passed on as the index into Schedules(), and the versions follow from it.
    ui::connectGuarded(GridHarm, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row < 0) return;
        ctrl_.ChooseSchedule(row);
        fillVersions();
    });
    ui::connectGuarded(GridWersje, &QTableWidget::currentCellChanged, this, [this](int row) { ctrl_.versionRow = row; });
    FinishPages();
    mPodsumowanie = summary_.memo;
}

// Rebuilds the schedule grid from the controller, then the versions beneath it. With signals
// blocked, row 0 is highlighted without a call to ChooseSchedule, so Versions() must already
// belong to the first schedule here. A unit without schedules gets an empty grid, and the version
// grid is still refreshed.
void TfrmHrmEksport::fillSchedules()
{
    {
        const QSignalBlocker block(GridHarm);
        GridHarm->setRowCount(int(ctrl_.Schedules().size()));
        for (int r = 0; r < int(ctrl_.Schedules().size()); ++r) {
            const THrmScheduleRow& h = ctrl_.Schedules()[size_t(r)];
            GridHarm->setItem(r, 0, WizardCell(h.rokb));
            GridHarm->setItem(r, 1, WizardCell(DayText(h.dataH)));
            GridHarm->setItem(r, 2, WizardCell(h.nrU));
        }
        if (GridHarm->rowCount() > 0) GridHarm->setCurrentCell(0, 0);
    }
    fillVersions();
}

void TfrmHrmEksport::fillVersions()
{
    // Blocked because resizing and selecting would fire the handler that writes versionRow. That
    // is why versionRow is set by hand at the end; it becomes 0 for an empty list too, so 0 alone
    // does not prove that a version exists.
    const QSignalBlocker block(GridWersje);
    GridWersje->setRowCount(int(ctrl_.Versions().size()));
    for (int r = 0; r < int(ctrl_.Versions().size()); ++r) {
        const THrmVersionRow& v = ctrl_.Versions()[size_t(r)];
        GridWersje->setItem(r, 0, WizardCell(QString::number(v.wersja), true));
        GridWersje->setItem(r, 1, WizardCell(v.StatusText()));
        GridWersje->setItem(r, 2, WizardCell(DayText(v.startDate.date())));
        GridWersje->setItem(r, 3, WizardCell(DayText(v.zatwDate.date())));
    }
    if (GridWersje->rowCount() > 0) GridWersje->setCurrentCell(0, 0);
    ctrl_.versionRow = 0;
}

TExportEnd TfrmHrmEksport::RunExport()
{
    // Declared outside the block so the result outlives the wait cursor, which has to be gone
    // before a dialog opens.
    THrmExportOutcome out;
    {
        ui::WaitCursor wait;
        out = ctrl_.WriteExportFile();
    }
    if (!out.written) {
        // A cancelled export ends as failed like any other unwritten file, but without an error
        // box, since the user stopped it.
        if (!out.cancelled) ui::dialogs().error(kHrmExportError + QLatin1Char('\n') + out.error);
        return {kHrmExportFailed};
    }
    // Sent through the transfer program: the window closes.
    if (out.transfer.ran && !out.transfer.ok && !out.transfer.message.isEmpty()) ui::dialogs().warning(out.transfer.message);
    // A failed transfer does not turn the export into a failure, because the file has been
    // written. The second value follows transfer.ran and not transfer.ok.
    return {kHrmExported, out.transfer.ran};
}

void ShowHrmEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent, core::TRights* rights)
{
    // Held in an optional so it can be dropped before exec(); otherwise the busy cursor would stay
    // for as long as the dialog is open. The rights are set after construction, so the loading in
    // the constructor runs before the controller has them.
    std::optional<ui::WaitCursor> wait(std::in_place);
    auto f = std::make_unique<TfrmHrmEksport>(dm, params, parent);
    f->Controller().SetRights(rights);
    wait.reset();
    f->exec();
}

}  // namespace tarvo::exchange
