#include "dictionaries/small/frmLataB.h"

#include "core/signin/Rights.h"
#include "dictionaries/WindowSupport.h"
#include "dictionaries/dtmSlwB.h"
#include "platform/ui/PendingEdit.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tarvo::dictionaries {

TfrmLataB::TfrmLataB(TdtmSlwB& dm, core::TRights* rights, QWidget* parent) : ui::GuardedDialog(parent), dm_(dm), rights_(rights)
{
    setObjectName(QStringLiteral("frmLataB"));
    setWindowTitle(QStringLiteral("Lata budżetowe"));
    resize(320, 380);
    auto* root = new QHBoxLayout(this);
    gridLata = new ui::DataGrid(&dm_.qryLataB, this);
    gridLata->setObjectName(QStringLiteral("gridLata"));
    gridLata->declareColumns({{QStringLiteral("ROKB"), QStringLiteral("Rok budżetowy"), 6}});
    gridLata->horizontalHeader()->setStretchLastSection(true);
    root->addWidget(gridLata, 1);

    auto* side = new QVBoxLayout;
    btnNowy = new QPushButton(QStringLiteral("Nowy"), this);
    btnUsun = new QPushButton(QStringLiteral("Usuń"), this);
    side->addWidget(btnNowy);
    side->addWidget(btnUsun);
    pnlNowy = new QWidget(this);
    auto* panel = new QVBoxLayout(pnlNowy);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(new QLabel(QStringLiteral("Rok:"), pnlNowy));
    seRok = new QSpinBox(pnlNowy);
    // Any four digits are taken as typed; "Zapisz" refuses a year outside the budget years with its
    // message, where a narrower range would put the proposed year back without a word.
    seRok->setRange(0, 9999);
    seRok->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    panel->addWidget(seRok);
    btnZapisz = new QPushButton(QStringLiteral("Zapisz"), pnlNowy);
    btnAnuluj = new QPushButton(QStringLiteral("Anuluj"), pnlNowy);
    panel->addWidget(btnZapisz);
    panel->addWidget(btnAnuluj);
    pnlNowy->setVisible(false);
    side->addWidget(pnlNowy);
    side->addStretch();
    btnZamknij = new QPushButton(QStringLiteral("Zamknij"), this);
    side->addWidget(btnZamknij);
    root->addLayout(side);

    ui::connectGuarded(btnNowy, &QPushButton::clicked, this, &TfrmLataB::NowyClick);
    ui::connectGuarded(btnUsun, &QPushButton::clicked, this, &TfrmLataB::UsunClick);
    ui::connectGuarded(btnZapisz, &QPushButton::clicked, this, &TfrmLataB::ZapiszClick);
    ui::connectGuarded(btnAnuluj, &QPushButton::clicked, this, [this] { dropPanel(); });
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { reject(); });
    // Leaving the panel for the list, the close button or "Usuń" drops it.
    for (QWidget* w : {static_cast<QWidget*>(gridLata), static_cast<QWidget*>(btnZamknij), static_cast<QWidget*>(btnUsun)})
        w->installEventFilter(this);
}

void TfrmLataB::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    ui::RunGuarded(this, [this] {
        dm_.DB().commit();
        data::RefreshDataSet(dm_.qryLataB);
        // The list opens on the working year: looking and closing changes nothing.
        dm_.LocateWorkingYear();
        writable_ = HasRightLevel(rights_, QStringLiteral("S_Lata"), core::rlReadWrite);
        updateButtons();
    });
}

void TfrmLataB::updateButtons()
{
    btnNowy->setEnabled(writable_);
    btnUsun->setEnabled(writable_ && !dm_.qryLataB.IsEmpty());
}

void TfrmLataB::NowyClick()
{
    seRok->setValue(dm_.ProposedYear());
    pnlNowy->show();
    seRok->setFocus();
}

void TfrmLataB::ZapiszClick()
{
    // The text as typed: one the box could not read is no year.
    bool number = false;
    const int year = seRok->cleanText().trimmed().toInt(&number);
    if (!number || year < kFirstBudgetYear || year > kLastBudgetYear) {
        ui::dialogs().warning(kYearOutOfRange);
        ui::SelectRefused(seRok);
        return;
    }
    if (!dm_.AddBudgetYear(year)) return;
    pnlNowy->hide();
    updateButtons();
}

void TfrmLataB::dropPanel()
{
    // The year a refusal left pending goes with the panel: the list shows the stored years.
    dm_.CancelNewYear();
    pnlNowy->hide();
    updateButtons();
}

void TfrmLataB::UsunClick()
{
    dropPanel();
    if (dm_.qryLataB.IsEmpty()) return;
    ui::runDataAction([this] { dm_.qryLataB.Delete(); });
    updateButtons();
}

bool TfrmLataB::eventFilter(QObject* watched, QEvent* event)
{
    return ui::GuardedEvent(this, [&] {
        if (event->type() == QEvent::FocusIn && pnlNowy->isVisible()) dropPanel();
        return QDialog::eventFilter(watched, event);
    });
}

bool TfrmLataB::CanClose(int) { return dm_.CloseLataB(); }

void ShowLataB(QWidget* parent)
{
    ExecHeld<TfrmLataB>(parent, [](TfrmLataB& form) { return form.exec(); });
}

}  // namespace tarvo::dictionaries
