/*
 * Builds and runs the wizard window that writes expected-execution documents to an XML file,
 * keeping its state in the controller rather than in the widgets. The constructor lays out the
 * document and unit-part pages, connects the signals and lists the documents. Moving on from the
 * document page fills the unit list and the grid of approved parts from the controller, and the
 * user's choices go back to it through the signal handlers. RunExport then has the controller
 * write what was chosen and shows what went wrong. ShowPWykExport opens the window between
 * acquiring and releasing the execution data module.
 */
#include "exchange/expected/frmPWykExport.h"
#include "platform/ui/Guarded.h"

#include "execution/expected/dtmPrzewidWykon.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::exchange {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// Captions and subtitles run parallel, one entry per page in page order: welcome, document, unit
// parts, summary, export. Adding or moving a page means changing both arrays alike.
const char* const kCaptions[] = {"Przewidywane Wykonanie Eksport", "Nagłówek wykonania", "Wybór wykonań jednostkowych", "Podsumowanie",
                                 "Eksport"};
const char* const kSubtitles[] = {"", "Nagłówek wykonania dla którego zostanie wykonany eksport",
                                  "Wybierz jednostkę z której chcesz dokonać eksportu", "Sprawdź poprawność eksportowanych danych", ""};

}  // namespace

TfrmPWykExport::TfrmPWykExport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent)
    : TExportWizard(params, ctrl_, ctrl_,
                    {{"frmPWykExport", s("Eksport Wykonania"), {720, 520},
                      s("Eksport Przewidywanego Wykonania do pliku\n\nWybierz dokument przewidywanego wykonania "
                        "i jednostkę, której wykonanie chcesz wysłać.\nDane zostaną wyeksportowane do pliku XML."),
                      kCaptions, kSubtitles, kPWykPageSummary, kPWykPageExport, "lblPodsumowanie", false, kPWykExporting}},
                    parent),
      ctrl_(dm, params)
{
    {  // the documents
        QVBoxLayout* l = AddKindPage();
        grdDokumenty = MakeWizardGrid(l->parentWidget(), "grdDokumenty", {s("Na dzień"), s("Status"), s("Rozpoczęcie"), s("Zatwierdzenie")});
        l->addWidget(grdDokumenty);
    }
    {  // the unit parts
        QVBoxLayout* l = AddKindPage();
        QWidget* p = l->parentWidget();
        tabs = new QTabWidget(p);
        tabs->setObjectName(s("tabs"));
        auto* one = new QWidget(tabs);
        auto* fl = new QFormLayout(one);
        cbJednostka = new QComboBox(one);
        cbJednostka->setObjectName(s("cbJednostka"));
        edStatus = new QLineEdit(one);
        edRozpoczecie = new QLineEdit(one);
        edZatwierdzenie = new QLineEdit(one);
        for (QLineEdit* e : {edStatus, edRozpoczecie, edZatwierdzenie}) e->setReadOnly(true);
        fl->addRow(s("Jednostka"), cbJednostka);
        fl->addRow(s("Status"), edStatus);
        fl->addRow(s("Rozpoczęcie"), edRozpoczecie);
        fl->addRow(s("Zatwierdzenie"), edZatwierdzenie);
        tabs->addTab(one, s("Wybrana jednostka"));
        auto* all = new QWidget(tabs);
        auto* al = new QVBoxLayout(all);
        grdZatwierdzone = MakeWizardGrid(all, "grdZatwierdzone", {s("Zazn."), s("Nazwa Jednostki"), s("Status"), s("Rozpoczęcie"), s("Zatwierdzenie")});
        al->addWidget(grdZatwierdzone, 1);
        al->addWidget(new QLabel(s("Uwagi:"), all));
        mmUwagi = new QPlainTextEdit(all);
        mmUwagi->setReadOnly(true);
        mmUwagi->setMaximumHeight(80);
        al->addWidget(mmUwagi);
        tabs->addTab(all, s("Wszystkie Zatwierdzone"));
        l->addWidget(tabs);
    }
    // Connected before the grid is filled, so selecting the first row further down already passes
    // row 0 to the controller.
    ui::connectGuarded(grdDokumenty, &QTableWidget::currentCellChanged, this, [this](int row) { ctrl_.documentRow = row; });
    ui::connectGuarded(cbJednostka, &QComboBox::currentIndexChanged, this, &TfrmPWykExport::unitChosen);
    // Index 1 is the tab of all approved parts, and any other index counts as the single-unit tab.
    // Whether the user may go on depends on the tab, so the button is set again at each switch.
    ui::connectGuarded(tabs, &QTabWidget::currentChanged, this, [this](int i) {
        ctrl_.tab = i == 1 ? TPWykExportTab::AllApproved : TPWykExportTab::ChosenUnit;
        btnDalej->setEnabled(ctrl_.NextEnabled());
    });
    // The signal comes for a change in any column, but only column 0 holds a tick box. The row
    // number is used as an index into ApprovedParts(), so the grid must keep that list's order;
    // the tick itself is stored by idPwykJ, not by row.
    ui::connectGuarded(grdZatwierdzone, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() != 0) return;
        const std::vector<TPWykUnitRow> parts = ctrl_.ApprovedParts();
        if (item->row() < 0 || size_t(item->row()) >= parts.size()) return;
        ctrl_.SetTicked(parts[size_t(item->row())].idPwykJ, item->checkState() == Qt::Checked);
        btnDalej->setEnabled(ctrl_.NextEnabled());
    });
    // Row -1, which Qt sends when no cell is current, empties the remarks instead of indexing the
    // list.
    ui::connectGuarded(grdZatwierdzone, &QTableWidget::currentCellChanged, this, [this](int row) {
        const std::vector<TPWykUnitRow> parts = ctrl_.ApprovedParts();
        mmUwagi->setPlainText(row >= 0 && size_t(row) < parts.size() ? parts[size_t(row)].values.value(s("UWAGI")).toString() : QString());
    });

    {
        ui::WaitCursor wait;
        ctrl_.Open();
    }
    // Grid row r shows Documents()[r], and the selected row number is what the controller receives
    // as documentRow. Sorting or filtering the grid alone would make it point at another document.
    grdDokumenty->setRowCount(int(ctrl_.Documents().size()));
    for (int r = 0; r < int(ctrl_.Documents().size()); ++r) {
        const TPWykDocumentRow& d = ctrl_.Documents()[size_t(r)];
        grdDokumenty->setItem(r, 0, WizardCell(DayText(d.dataPwyk)));
        grdDokumenty->setItem(r, 1, WizardCell(d.StatusText()));
        grdDokumenty->setItem(r, 2, WizardCell(DayText(d.datarozp)));
        grdDokumenty->setItem(r, 3, WizardCell(DayText(d.datazatw)));
    }
    if (grdDokumenty->rowCount() > 0) grdDokumenty->setCurrentCell(0, 0);
    FinishPages();
    lblPodsumowanie = summary_.label;
}

// Only the unit page can hold the user back; on every other page the button is switched on again,
// which clears a disabled state left by the unit page.
void TfrmPWykExport::Shown(int page) { btnDalej->setEnabled(page != kPWykPageUnits || ctrl_.NextEnabled()); }

// Refills the unit page only when coming from the document page, since the document may have
// changed there. Coming back from a later page leaves the chosen unit and the grid as they were.
void TfrmPWykExport::Entered(int from)
{
    if (from != kPWykPageDocument) return;
    {
        // Clearing the list and adding its first item both change the current index, which would
        // run unitChosen on a half-filled list.
        const QSignalBlocker block(cbJednostka);
        cbJednostka->clear();
        // The text is code and name, so code "12" and name "Szkoła" give "12 - Szkoła"; idJb
        // travels as the item's data and is what unitChosen reads.
        for (const TPWykUnitRow& u : ctrl_.UnitList()) cbJednostka->addItem(u.kodJb + QStringLiteral(" - ") + u.nazwa, u.idJb);
    }
    cbJednostka->setCurrentIndex(cbJednostka->count() > 0 ? 0 : -1);
    // Called directly because an empty combo box already selects the first item added to it, so
    // setting index 0 again sends no signal.
    unitChosen();
    const std::vector<TPWykUnitRow> parts = ctrl_.ApprovedParts();
    {
        // Filling the boxes is no tick of the user.
        const QSignalBlocker blockTicks(grdZatwierdzone);
        grdZatwierdzone->setRowCount(int(parts.size()));
        for (int r = 0; r < int(parts.size()); ++r) {
            const TPWykUnitRow& u = parts[size_t(r)];
            auto* tick = new QTableWidgetItem;
            tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // The state comes from the controller's row, so the box shows what is stored there
            // rather than what the grid showed before.
            tick->setCheckState(u.ticked ? Qt::Checked : Qt::Unchecked);
            grdZatwierdzone->setItem(r, 0, tick);
            grdZatwierdzone->setItem(r, 1, WizardCell(u.nazwa));
            grdZatwierdzone->setItem(r, 2, WizardCell(u.StatusText()));
            grdZatwierdzone->setItem(r, 3, WizardCell(DayText(u.values.value(s("DATAROZP")))));
            grdZatwierdzone->setItem(r, 4, WizardCell(DayText(u.values.value(s("DATAZATW")))));
        }
    }
    if (!parts.empty()) grdZatwierdzone->setCurrentCell(0, 1);
}

// Passes the selected unit to the controller first, then shows the part found for it. An empty
// list has no current data, so the unit becomes 0; when no part is found the three fields are
// blanked.
void TfrmPWykExport::unitChosen()
{
    ctrl_.chosenUnit = cbJednostka->currentData().toInt();
    const TPWykUnitRow* u = ctrl_.ChosenPart();
    edStatus->setText(u ? u->StatusText() : QString());
    edRozpoczecie->setText(u ? DayText(u->values.value(s("DATAROZP"))) : QString());
    edZatwierdzenie->setText(u ? DayText(u->values.value(s("DATAZATW"))) : QString());
}

TExportEnd TfrmPWykExport::RunExport()
{
    TPWykExportOutcome out;
    {
        // The wait cursor covers only the writing and is gone before a message box opens.
        ui::WaitCursor wait;
        out = ctrl_.WriteExportFile();
    }
    // Failures are listed one per line under the error text, so two failures give three lines. A
    // transfer problem is reported only when the export had no failures and the transfer was
    // actually attempted.
    if (!out.Ok()) ui::dialogs().error(kPWykExportError + QLatin1Char('\n') + out.failures.join(QLatin1Char('\n')));
    else if (out.transfer.ran && !out.transfer.ok) ui::dialogs().warning(out.transfer.message);
    return {kPWykExported};
}

void ShowPWykExport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent)
{
    // Held in an optional so that it can be ended before the modal window opens, while the early
    // return still restores the cursor through the destructor.
    std::optional<ui::WaitCursor> wait(std::in_place);
    if (!execution::AcquireDtmPrzewidWykon()) return;
    wait.reset();
    {
        // The inner block destroys the window and its controller before the module is released
        // below; exec() returns only when the window is closed.
        TfrmPWykExport f(dm, params, parent);
        f.exec();
    }
    execution::ReleaseDtmPrzewidWykon();
}

}  // namespace tarvo::exchange
