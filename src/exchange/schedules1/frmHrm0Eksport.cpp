/*
 * Builds the wizard window that sends a unit's schedule to a file, while its controller ctrl_
 * holds the choices and does the writing. The constructor lays out the choice page, opens the
 * controller and fills the widgets from it. After that, each change of unit, version or scope is
 * passed to ctrl_, and RunExport writes whatever ctrl_ then holds. The version grid is only a view
 * of ctrl_.Versions(), so a grid row number is also the index kept in ctrl_.versionRow.
 */
#include "exchange/schedules1/frmHrm0Eksport.h"
#include "platform/ui/Guarded.h"

#include "platform/ui/DialogService.h"
#include "platform/ui/WaitCursor.h"

#include <QButtonGroup>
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

// The literals hold Polish letters as UTF-8 bytes, so they must be decoded as UTF-8 to display
// correctly.
QString s(const char* text) { return QString::fromUtf8(text); }

// Captions and subtitles run in parallel, one entry per page in page order, so a page added or
// moved needs both arrays changed.
const char* const kCaptions[] = {"Eksport Harmonogramu", "Wybór  Harmonogramu", "Podsumowanie", "Eksport"};
const char* const kSubtitles[] = {"", "Wybierz jednostkę oraz harmonogram  który chcesz  wyeksportować", "Sprawdź poprawność eksportowanych danych",
                                  ""};

}  // namespace

// ctrl_ is a member and is constructed after the base class that receives it, so the base
// constructor may bind it but must not use it.
TfrmHrm0Eksport::TfrmHrm0Eksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent)
    : TExportWizard(params, ctrl_, ctrl_,
                    {{"frmHrm0Eksport", s("Eksport Harmonogramu"), {720, 520},
                      s("Eksport Harmonogramu do pliku XML\n\nWybierz jednostkę i wersję harmonogramu do wysłania; "
                        "w uchwale budżetowej wysyłane są wszystkie uchwalone wersje jednostki."),
                      kCaptions, kSubtitles, kHrm0PageSummary, kHrm0PageExport, "mPodsumowanie", true, kHrm0Exporting}},
                    parent),
      ctrl_(dm, params)
{
    {  // the choice
        QVBoxLayout* l = AddKindPage();
        QWidget* p = l->parentWidget();
        auto* rg = new QGroupBox(p);
        rg->setObjectName(s("rgTypEksportu"));
        auto* rl = new QHBoxLayout(rg);
        rbWszystkie = new QRadioButton(kHrm0AllUnits, rg);
        rbWybrana = new QRadioButton(kHrm0ChosenUnit, rg);
        // Checked before the toggled signal is connected, so setting the default does not run
        // scopeChanged.
        rbWybrana->setChecked(true);
        auto* group = new QButtonGroup(rg);
        group->addButton(rbWszystkie);
        group->addButton(rbWybrana);
        rl->addWidget(rbWszystkie);
        rl->addWidget(rbWybrana);
        rl->addStretch();
        l->addWidget(rg);
        lblJednostka = new QLabel(s("Jednostka"), p);
        lcJednostka = new QComboBox(p);
        lcJednostka->setObjectName(s("lcJednostka"));
        l->addWidget(lblJednostka);
        l->addWidget(lcJednostka);
        lblHarmonogramy = new QLabel(s("Harmonogramy"), p);
        GridHarm = MakeWizardGrid(p, "GridHarm", {s("Wersja"), s("Status"), s("Data rozpoczęcia"), s("Data zatwierdzenia")});
        l->addWidget(lblHarmonogramy);
        l->addWidget(GridHarm, 1);
        l->addStretch();
    }
    ui::connectGuarded(GridHarm, &QTableWidget::currentCellChanged, this, [this](int row) { ctrl_.versionRow = row; });
    ui::connectGuarded(lcJednostka, &QComboBox::currentIndexChanged, this, [this] {
        ctrl_.ChooseUnit(lcJednostka->currentData().toInt());
        fillVersions();
    });
    ui::connectGuarded(rbWszystkie, &QRadioButton::toggled, this, &TfrmHrm0Eksport::scopeChanged);

    {
        ui::WaitCursor wait;
        ctrl_.Open();
    }
    {
        // Adding the first item to an empty combo box changes its index. With signals blocked that
        // does not call ChooseUnit, and the first fillVersions shows the versions ctrl_ has after
        // Open.
        const QSignalBlocker block(lcJednostka);
        for (const THrm0Unit& u : ctrl_.Units()) lcJednostka->addItem(u.kod + s(" - ") + u.nazwa, u.id);
        lcJednostka->setCurrentIndex(lcJednostka->count() > 0 ? 0 : -1);
    }
    // "Wszystkie Uchwalone " is offered under a budget resolution only; there the versions sent
    // are every adopted one, so the version list is not shown.
    rbWszystkie->setEnabled(ctrl_.BudgetMode());
    lblHarmonogramy->setVisible(!ctrl_.BudgetMode());
    GridHarm->setVisible(!ctrl_.BudgetMode());
    fillVersions();
    FinishPages();
    mPodsumowanie = summary_.memo;
}

void TfrmHrm0Eksport::fillVersions()
{
    const std::vector<THrm0VersionRow>& v = ctrl_.Versions();
    // Resizing the grid and moving its current cell would emit currentCellChanged and overwrite
    // versionRow midway. Signals stay blocked until the end, so versionRow is set by hand below: 0
    // for the first version, or -1 when the unit has none.
    const QSignalBlocker block(GridHarm);
    GridHarm->setRowCount(int(v.size()));
    for (int r = 0; r < int(v.size()); ++r) {
        GridHarm->setItem(r, 0, WizardCell(QString::number(v[size_t(r)].wersja), true));
        GridHarm->setItem(r, 1, WizardCell(v[size_t(r)].StatusText()));
        GridHarm->setItem(r, 2, WizardCell(DayText(v[size_t(r)].datarozp)));
        GridHarm->setItem(r, 3, WizardCell(DayText(v[size_t(r)].datazatw)));
    }
    if (!v.empty()) GridHarm->setCurrentCell(0, 0);
    ctrl_.versionRow = v.empty() ? -1 : 0;
}

// The two radio buttons exclude each other, so the toggled signal of rbWszystkie alone reports a
// switch in either direction.
void TfrmHrm0Eksport::scopeChanged()
{
    const bool all = rbWszystkie->isChecked();
    ctrl_.ChooseScope(all ? THrm0ExportScope::AllAdopted : THrm0ExportScope::ChosenUnit);
    lblJednostka->setVisible(!all);
    lcJednostka->setVisible(!all);
    lblHarmonogramy->setVisible(!all && !ctrl_.BudgetMode());
    GridHarm->setVisible(!all && !ctrl_.BudgetMode());
}

TExportEnd TfrmHrm0Eksport::RunExport()
{
    THrm0ExportOutcome out;
    {
        ui::WaitCursor wait;
        out = ctrl_.WriteExportFile();
    }
    if (!out.Ok()) ui::dialogs().error(kHrm0ExportError + QLatin1Char('\n') + out.failures.join(QLatin1Char('\n')));
    else if (out.transfer.ran && !out.transfer.ok) ui::dialogs().warning(out.transfer.message);
    // A cancelled run or one that wrote no file counts as failed, though only real failures raise
    // the error box. If the file is written but the transfer fails, the user gets a warning, the
    // export still reads as done and the window stays open.
    const bool ok = out.Ok() && !out.cancelled && !out.written.isEmpty();
    // Sent through the transfer program: the window closes.
    return {ok ? kHrm0Exported : kHrm0ExportFailed, ok && out.transfer.ran && out.transfer.ok};
}

void ShowHrm0Eksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent)
{
    // The wait cursor covers only the construction, which loads the data. It is reset before exec,
    // which blocks until the window closes and would otherwise keep the cursor busy throughout.
    std::optional<ui::WaitCursor> wait(std::in_place);
    TfrmHrm0Eksport f(dm, params, parent);
    wait.reset();
    f.exec();
}

}  // namespace tarvo::exchange
