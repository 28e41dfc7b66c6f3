/*
 * Runs the request export as four pages counted by page_, with the data and the choice held in
 * export_ and the widgets showing just a copy. The constructor opens export_, builds the pages and
 * fills the list; after that the unit box and the sent/unsent buttons change export_ and refill
 * the list from it. Grid rows stand in the order of export_.List(), so a row number is also the
 * value of export_.current. next() carries the flow: it checks the choice when page 1 is left and
 * writes the file when page 2 is left.
 */
#include "exchange/requests/frmWnEksport.h"
#include "platform/data/NumberFormat.h"

#include "core/mainwindow/dmMain.h"
#include "exchange/wizard/WizardFrame.h"
#include "exchange/wizard/WizardPages.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/WaitCursor.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::exchange {
namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

// An invalid date, such as one not yet set on a request, gives an empty cell.
QString dateText(const QDateTime& d) { return d.isValid() ? d.date().toString(data::kDateFormat) : QString(); }

// Both arrays are indexed by the page number in showPage, so their entries must keep the order in
// which the constructor adds the pages.
const char* const kCaptions[] = {"Eksport Wniosku", "Wybór wniosku", "Podsumowanie", "Eksport"};
const char* const kSubtitles[] = {"", "Wybierz jednostkę oraz wnoisek  który chcesz  wyeksportować",
                                  "Sprawdź poprawność eksportowanych danych", ""};

}  // namespace

TfrmWnEksport::TfrmWnEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent)
    : TWizardDialog(parent, {TWizardEnter::Nothing, false, true}), export_(dm, params)
{
    setObjectName(s("frmWnEksport"));
    setWindowTitle(s("Eksport Wniosku"));
    resize(720, 480);
    export_.ChooseSaveFile = [this](const TRequestSaveRequest& r) { return chooseSaveFile(r); };

    const TWizardFrame& frame = frame_;
    welcome_.emplace(frame.AddPage(), params,
                     s("Kreator przygotuje plik z wybranym wnioskiem o zmianę budżetu do przekazania ") +
                         (InstallationKindOf(dm.TypInst) == TInstallationKind::Organ ? s("jednostce.") : s("organowi.")));
    {
        ui::WaitCursor wait;
        // Must come before Units() and List() are read below to fill the box and the grid.
        export_.Open();
    }

    QVBoxLayout* cv = frame.AddPage();
    QWidget* choice = cv->parentWidget();
    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(new QLabel(s("Jednostka"), choice));
    cbJednostka = new QComboBox(choice);
    cbJednostka->setObjectName(s("cbJednostka"));
    unitRow->addWidget(cbJednostka, 1);
    cv->addLayout(unitRow);
    auto* show = new QGroupBox(s("Pokaż Wnioski"), choice);
    auto* sh = new QHBoxLayout(show);
    rbWyslane = new QRadioButton(s("Wysłane"), show);
    rbWyslane->setObjectName(s("rbWyslane"));
    rbNieWyslane = new QRadioButton(s("Nie wysłane"), show);
    rbNieWyslane->setObjectName(s("rbNieWyslane"));
    // Checked before the toggled signal is connected, so this does not refill the list.
    rbNieWyslane->setChecked(true);
    sh->addWidget(rbWyslane);
    sh->addWidget(rbNieWyslane);
    cv->addWidget(show);
    grdWnioski = MakeWizardGrid(choice, "grdWnioski", {s("Numer"), s("Data"), s("Status"), s("Podtyp"), s("Uchwała"), s("Data rozp."), s("Data zatw.")});
    cv->addWidget(grdWnioski, 1);

    memPodsumowanie = MakeSummaryPage(frame.AddPage(), "memPodsumowanie", true).memo;
    lblEksport = MakeRunPage(frame.AddPage(), "lblEksport");
    lblEksport->setText(s("Trwa eksport..."));
    lblEksport->setAlignment(Qt::AlignCenter);

    // Filled before the signal is connected: the first item added becomes current, which would
    // otherwise call SetUnit and refill the list. The id stored with each item is what the handler
    // reads back.
    for (const TRequestUnit& u : export_.Units()) cbJednostka->addItem(u.kod + s(" - ") + u.nazwa, u.id);
    fillList();

    ui::connectGuarded(cbJednostka, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The index is -1 when the box has no current item; there is no unit to take then.
        if (i < 0) return;
        export_.SetUnit(cbJednostka->itemData(i).toInt());
        fillList();
    });
    // One button is enough: the two exclude each other, so each switch toggles this one too, with
    // on false when the unsent requests are chosen. Connecting both would fill the list twice.
    ui::connectGuarded(rbWyslane, &QRadioButton::toggled, this, [this](bool on) {
        export_.SetShowSent(on);
        fillList();
    });
    ui::connectGuarded(grdWnioski, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0) export_.current = row;
    });
    ui::connectGuarded(btnWstecz, &QPushButton::clicked, this, [this] { showPage(std::max(0, page_ - 1)); });
    ui::connectGuarded(btnDalej, &QPushButton::clicked, this, [this] { next(); });
    showPage(0);
}

void TfrmWnEksport::fillList()
{
    // Replacing rows moves the current cell, and the signal would overwrite export_.current while
    // the grid is half filled.
    const QSignalBlocker block(grdWnioski);
    const auto& list = export_.List();
    grdWnioski->setRowCount(int(list.size()));
    for (int r = 0; r < int(list.size()); ++r) {
        const TRequestListRow& w = list[size_t(r)];
        // The order matches the seven headings given to MakeWizardGrid; a new column needs a
        // heading, a cell here and a higher loop limit.
        const QString cells[] = {w.nr, dateText(w.dataW), RequestStatusText(w), RequestSubtypeText(w.podtyp), w.nrU,
                                 dateText(w.dataRozp), dateText(w.dataZatw)};
        for (int c = 0; c < 7; ++c) grdWnioski->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    FitWizardColumns(grdWnioski);
    // With current 4 and a new list of 3 rows, row 2 is selected. Signals are blocked here, so
    // export_.current stays 4 until next() copies the grid's row. An empty list is skipped because
    // clamp needs an upper bound not below 0.
    if (!list.empty()) grdWnioski->setCurrentCell(std::clamp(export_.current, 0, int(list.size()) - 1), 0);
}

void TfrmWnEksport::showPage(int page)
{
    page_ = page;
    frame_.Show(page, page == 3, kCaptions[page], kSubtitles[page]);
    if (page == 1) grdWnioski->setFocus();
    // Built on each entry to the page, so going back and choosing another request gives a new
    // summary.
    if (page == 2) memPodsumowanie->setPlainText(export_.SummaryLines().join(QLatin1Char('\n')));
}

// Every early return leaves the user on the current page; reaching the end moves one page on.
void TfrmWnEksport::next()
{
    if (page_ == 1) {
        // The grid has the last word, since fillList may have selected another row than
        // export_.current without a signal.
        if (grdWnioski->currentRow() >= 0) export_.current = grdWnioski->currentRow();
        switch (export_.Choose()) {
        case TRequestChoice::NoRequest: ui::dialogs().warning(kChooseRequest); return;
        case TRequestChoice::NotApproved: ui::dialogs().error(kRequestNotApproved); return;
        // "Nie" is the default, so a careless Enter approves nothing. After an approval the list
        // is read again to show the request as it now stands, and the wizard goes on to the
        // summary.
        case TRequestChoice::AskApproval: {
            if (ui::dialogs().show({ui::DialogKind::Confirmation, s(" "), RequestApprovalQuestion(), {ui::Button::Yes, ui::Button::No},
                                    ui::Button::No}) != ui::Button::Yes)
                return;
            QString error;
            if (!export_.Approve(&error)) {
                ui::dialogs().error(error);
                return;
            }
            fillList();
            break;
        }
        case TRequestChoice::Ok: break;
        }
    }
    if (page_ == 2) {
        showPage(3);
        {
            // The inner block ends the wait cursor before a message box can open.
            ui::WaitCursor wait;
            result = export_.WriteExportFile();
        }
        // A cancelled save is the user's own choice and gets no message. The transfer is reported
        // apart from the file, since a file can be written and its transfer still fail.
        if (!result.written && !result.cancelled) ui::dialogs().error(kRequestExportError + (result.error.isEmpty() ? QString() : s("\n") + result.error));
        if (result.transfer.ran && !result.transfer.ok && !result.transfer.message.isEmpty()) ui::dialogs().error(result.transfer.message);
        lblEksport->setText(result.Label());
        return;
    }
    showPage(page_ + 1);
}

QString TfrmWnEksport::chooseSaveFile(const TRequestSaveRequest& r) { return ChooseSaveFile(this, r); }

void ShowWnEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent, core::TRights* rights)
{
    TfrmWnEksport f(dm, params, parent);
    // The constructor has already opened the export and filled the list without rights; they are
    // set before exec, so before the user can approve or write anything.
    f.Export().SetRights(rights);
    f.exec();
}

}  // namespace tarvo::exchange
