/*
 * Builds the print options panel of the form and prints the WPI report from what the user picked
 * there. buildPrintOptions creates the controls, so it has to run before PrintOptions reads them.
 * The print click remembers the current task, settles open edits through AskBeforePrint, takes a
 * snapshot of the options and then follows one of two paths chosen by the data module's mode. Both
 * paths load a report template and show the report with this form as parent; on success the panel
 * is hidden and the list goes back to the remembered task.
 */
#include "multiyear/investments/frmWPI.h"
#include "multiyear/investments/frmWPIInternal.h"

#include "core/mainwindow/dmMain.h"
#include "dictionaries/dtmSlwB.h"
#include "multiyear/investments/UndertakingsRead.h"
#include "platform/report/ReportError.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tarvo::multiyear {

QGroupBox* TfrmWPI::buildPrintOptions()
{
    auto* panel = new QGroupBox(s("Opcje wydruku raportu"), this);
    panel->setObjectName(s("pnlOpcje"));
    auto* h = new QHBoxLayout(panel);
    auto* drukuj = new QGroupBox(s("Drukuj"), panel);
    auto* g = new QGridLayout(drukuj);
    // The pointer is taken by reference, so the call fills the form's own field, which
    // PrintOptions reads later.
    const auto box = [&](QCheckBox*& c, const char* name, const char* caption, bool checked, int row, int column) {
        c = new QCheckBox(s(caption), drukuj);
        c->setObjectName(QLatin1String(name));
        c->setChecked(checked);
        g->addWidget(c, row, column, Qt::AlignLeft);
    };
    box(cbxK, "cbxK", "Klasyfikację budżetową", false, 0, 0);
    box(cbxDataW, "cbxDataW", "Datę wydruku", true, 1, 0);
    box(cbxNrS, "cbxNrS", "Numerację stron", true, 2, 0);
    box(cbxGrosze, "cbxGrosze", "Kwoty z groszami", false, 0, 1);
    box(cbxLim, "cbxLim", "Limity zobowiązań wyliczane", true, 1, 1);
    box(cbxCel, "cbxCel", "Cel", false, 2, 1);
    box(cbxNadrzednaJ, "cbxNadrzednaJ", "Nazwa nadrzędnej JB", false, 0, 2);
    auto* size = new QHBoxLayout;
    size->addWidget(new QLabel(s("Rozmiar czcionki"), drukuj));
    cmbFSize = new QComboBox(drukuj);
    cmbFSize->setObjectName(s("cmbFSize"));
    // PrintOptions turns this text into a number, so the items must stay plain integers.
    cmbFSize->addItems({s("5"), s("6"), s("8"), s("9"), s("10")});
    cmbFSize->setCurrentText(s("8"));
    size->addWidget(cmbFSize);
    g->addLayout(size, 1, 2);
    h->addWidget(drukuj, 1);
    auto* kind = new QVBoxLayout;
    rbtnP = new QRadioButton(s("Programy WPI"), panel);
    rbtnP->setObjectName(s("rbtnP"));
    rbtnZ = new QRadioButton(s("Zadania WPI"), panel);
    rbtnZ->setObjectName(s("rbtnZ"));
    // Set before the signals are connected, so the handler does not run for it; cbxK starts
    // enabled, which already matches this choice.
    rbtnZ->setChecked(true);
    kind->addWidget(rbtnP);
    kind->addWidget(rbtnZ);
    h->addLayout(kind);
    // The classification prints only with the tasks.
    for (QRadioButton* r : {rbtnP, rbtnZ})
        ui::connectGuarded(r, &QRadioButton::toggled, this, [this] { cbxK->setEnabled(!rbtnP->isChecked()); });
    return panel;
}

// Copies the controls into a plain structure, so that the report code does not touch widgets.
TWpiPrintOptions TfrmWPI::PrintOptions() const
{
    TWpiPrintOptions o;
    // Disabling cbxK keeps its tick, so the enabled state counts too: ticked and then switched to
    // programmes gives false, and switching back to tasks gives true again.
    o.klasB = cbxK->isChecked() && cbxK->isEnabled();
    o.fsize = cmbFSize->currentText().toInt();
    o.dataW = cbxDataW->isChecked();
    o.nrS = cbxNrS->isChecked();
    o.grosze = cbxGrosze->isChecked();
    o.limWyliczane = cbxLim->isChecked();
    o.cel = cbxCel->isChecked();
    o.nadrzednaJ = cbxNadrzednaJ->isChecked();
    o.programy = rbtnP->isChecked();
    return o;
}

// Returns false only when the user refuses to lose the edits. Just the grid on the visible page is
// examined; an edit on another page raises no question.
bool TfrmWPI::AskBeforePrint()
{
    QWidget* page = pgWPI->currentWidget();
    const struct {
        bool editing;
        const char* question;
    } grids[] = {
        {page == tabPlan && limits_.active, "Plany limitów są w stanie edycji. Wprowadzone zmiany zostaną utracone.\n\rCzy chcesz kontynuować ?"},
        {page == tabNaklady && costs_.active, "Nakłady są w stanie edycji. Wprowadzone zmiany zostaną utracone.\n\rCzy chcesz kontynuować ?"},
    };
    for (const auto& g : grids) {
        if (!g.editing) continue;
        if (!ui::dialogs().confirmIrreversible(s(g.question))) return false;
        // Edits are dropped only after consent, so a refusal leaves them as they were.
        CancelWPIEdits();
    }
    return true;
}

void TfrmWPI::sbtnDrukujClick()
{
    data::DataSet& list = dm_.qryListZadWPI;
    // Read before the question and the report, so that the row can be found again whatever the
    // steps between do to the list.
    const int task = currentTask();
    if (!AskBeforePrint()) return;
    const TWpiPrintOptions o = PrintOptions();
    if (dm_.Mode() == TWpiMode::Wpf) {
        TUndertakingOptions u;
        u.cel = o.cel;
        u.parentUnit = o.nadrzednaJ;
        u.limityWyliczane = o.limWyliczane;
        u.zadaniaWpi = !o.programy;
        u.klasB = o.klasB;
        TWpiUndertakingsReport r(o, dm_.RokText());
        try {
            // Loaded before the list is built, so a template error ends the print without that
            // work and leaves the options panel open.
            r.Load(WpiFrmPath());
        } catch (const report::ReportError& e) {
            ui::dialogs().error(e.text());
            return;
        }
        // Rows pass the same filter_, mode and year held by the form and its data module at the
        // time of the click.
        r.Fill(BuildUndertakingsList(dm_, u, [this](const TTaskRow& row) { return AcceptTask(filter_, dm_.Mode(), dm_.Rok(), row); }));
        r.Report().ShowReport(this);
    } else {
        TWpiReportQuery q;
        q.rok = dm_.Rok();
        q.today = QDate::currentDate();
        q.tylkoBiezacy = filter_.tylkoBiezacy;
        q.prog = filter_.wpiProg;
        const data::DataSet& prog = dm_.Slw().qryPB_PROGRAMY_WPI;
        // A closed or empty programme dictionary gives 0 instead of a field read without a row.
        q.idProg = prog.Active() && !prog.IsEmpty() ? prog.FieldByName("ID_PROG").AsInteger() : 0;
        q.idJb = filter_.idJb;
        q.programy = o.programy;
        q.grosze = o.grosze;
        q.klasB = o.klasB;
        TWpiReport r(ReadWpiReport(dm_.Main().DB, q), o, dm_.RokText());
        try {
            r.Load(WpiFrmPath());
        } catch (const report::ReportError& e) {
            ui::dialogs().error(e.text());
            return;
        }
        r.Report().ShowReport(this);
    }
    pnlOpcje->setVisible(false);
    // With no remembered task, or one that can no longer be found, the list goes to its first row.
    if (!task || !list.Locate(QStringLiteral("ID_ZADANIA"), task)) list.First();
}

}  // namespace tarvo::multiyear
