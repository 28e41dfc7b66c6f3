#include "exchange/requests/frmWnEksport.h"

#include "exchange/plan/WizardWidgets.h"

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

QString dateText(const QDateTime& d) { return d.isValid() ? d.date().toString(QStringLiteral("yyyy-MM-dd")) : QString(); }

QPushButton* button(const char* text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(s(text), parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

const char* const kCaptions[] = {"Eksport Wniosku", "Wybór wniosku", "Podsumowanie", "Eksport"};
const char* const kSubtitles[] = {"", "Wybierz jednostkę oraz wnoisek  który chcesz  wyeksportować",
                                  "Sprawdź poprawność eksportowanych danych", ""};

}  // namespace

TfrmWnEksport::TfrmWnEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent)
    : GuardedDialog(parent), export_(dm, params)
{
    setObjectName(s("frmWnEksport"));
    setWindowTitle(s("Eksport Wniosku"));
    resize(720, 480);
    export_.ChooseSaveFile = [this](const TRequestSaveRequest& r) { return chooseSaveFile(r); };
    {
        ui::WaitCursor wait;
        export_.Open();
    }

    auto* root = new QVBoxLayout(this);
    lblCaption = new QLabel(this);
    lblCaption->setObjectName(s("lblCaption"));
    QFont f = lblCaption->font();
    f.setBold(true);
    lblCaption->setFont(f);
    lblSubtitle = new QLabel(this);
    lblSubtitle->setObjectName(s("lblSubtitle"));
    root->addWidget(lblCaption);
    root->addWidget(lblSubtitle);
    pages = new QStackedWidget(this);
    pages->setObjectName(s("pages"));
    root->addWidget(pages, 1);

    auto* intro = new QLabel(s("Kreator przygotuje plik z wybranym wnioskiem o zmianę budżetu do przekazania ") +
                                 (export_.Kind() == TInstallationKind::Organ ? s("jednostce.") : s("organowi.")),
                             pages);
    intro->setWordWrap(true);
    pages->addWidget(intro);

    auto* choice = new QWidget(pages);
    auto* cv = new QVBoxLayout(choice);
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
    rbNieWyslane->setChecked(true);
    sh->addWidget(rbWyslane);
    sh->addWidget(rbNieWyslane);
    cv->addWidget(show);
    grdWnioski = MakeWizardGrid(choice, "grdWnioski", {s("Numer"), s("Data"), s("Status"), s("Podtyp"), s("Uchwała"), s("Data rozp."), s("Data zatw.")});
    cv->addWidget(grdWnioski, 1);
    pages->addWidget(choice);

    memPodsumowanie = new QPlainTextEdit(pages);
    memPodsumowanie->setObjectName(s("memPodsumowanie"));
    memPodsumowanie->setReadOnly(true);
    pages->addWidget(memPodsumowanie);

    lblEksport = new QLabel(s("Trwa eksport..."), pages);
    lblEksport->setObjectName(s("lblEksport"));
    lblEksport->setAlignment(Qt::AlignCenter);
    pages->addWidget(lblEksport);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnWstecz = button("< &Wstecz", "btnWstecz", this);
    btnDalej = button("&Dalej >", "btnDalej", this);
    btnZakoncz = button("&Zakończ", "btnZakoncz", this);
    btnAnuluj = button("Anuluj", "btnAnuluj", this);
    for (QPushButton* b : {btnWstecz, btnDalej, btnZakoncz, btnAnuluj}) buttons->addWidget(b);
    root->addLayout(buttons);

    for (const TRequestUnit& u : export_.Units()) cbJednostka->addItem(u.kod + s(" - ") + u.nazwa, u.id);
    fillList();

    ui::connectGuarded(cbJednostka, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0) return;
        export_.SetUnit(cbJednostka->itemData(i).toInt());
        fillList();
    });
    ui::connectGuarded(rbWyslane, &QRadioButton::toggled, this, [this](bool on) {
        export_.SetShowSent(on);
        fillList();
    });
    ui::connectGuarded(grdWnioski, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0) export_.current = row;
    });
    ui::connectGuarded(btnWstecz, &QPushButton::clicked, this, [this] { showPage(std::max(0, page_ - 1)); });
    ui::connectGuarded(btnDalej, &QPushButton::clicked, this, [this] { next(); });
    ui::connectGuarded(btnZakoncz, &QPushButton::clicked, this, [this] { accept(); });
    ui::connectGuarded(btnAnuluj, &QPushButton::clicked, this, [this] { reject(); });
    showPage(0);
}

void TfrmWnEksport::fillList()
{
    const QSignalBlocker block(grdWnioski);
    const auto& list = export_.List();
    grdWnioski->setRowCount(int(list.size()));
    for (int r = 0; r < int(list.size()); ++r) {
        const TRequestListRow& w = list[size_t(r)];
        const QString cells[] = {w.nr, dateText(w.dataW), RequestStatusText(w), RequestSubtypeText(w.podtyp), w.nrU,
                                 dateText(w.dataRozp), dateText(w.dataZatw)};
        for (int c = 0; c < 7; ++c) grdWnioski->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    FitWizardColumns(grdWnioski);
    if (!list.empty()) grdWnioski->setCurrentCell(std::clamp(export_.current, 0, int(list.size()) - 1), 0);
}

void TfrmWnEksport::showPage(int page)
{
    page_ = page;
    pages->setCurrentIndex(page);
    lblCaption->setText(s(kCaptions[page]));
    lblSubtitle->setText(s(kSubtitles[page]));
    btnWstecz->setVisible(page > 0 && page < 3);
    btnDalej->setVisible(page < 3);
    btnAnuluj->setVisible(page < 3);
    btnZakoncz->setVisible(page == 3);
    if (page == 1) grdWnioski->setFocus();
    if (page == 2) memPodsumowanie->setPlainText(export_.SummaryLines().join(QLatin1Char('\n')));
}

void TfrmWnEksport::next()
{
    if (page_ == 1) {
        if (grdWnioski->currentRow() >= 0) export_.current = grdWnioski->currentRow();
        switch (export_.Choose()) {
        case TRequestChoice::NoRequest: ui::dialogs().warning(kChooseRequest); return;
        case TRequestChoice::NotApproved: ui::dialogs().error(kRequestNotApproved); return;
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
            ui::WaitCursor wait;
            result = export_.WriteExportFile();
        }
        if (!result.written && !result.cancelled) ui::dialogs().error(kRequestExportError + (result.error.isEmpty() ? QString() : s("\n") + result.error));
        if (result.transfer.ran && !result.transfer.ok && !result.transfer.message.isEmpty()) ui::dialogs().error(result.transfer.message);
        lblEksport->setText(result.Label());
        return;
    }
    showPage(page_ + 1);
}

QString TfrmWnEksport::chooseSaveFile(const TRequestSaveRequest& r)
{
    QFileDialog d(this, s("Zapisz"), r.folder);
    d.setObjectName(s("dlgZapisz"));
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setNameFilters({r.filter});
    d.setDefaultSuffix(s("xml"));
    d.selectFile(r.name);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
    return d.selectedFiles().first();
}

void ShowWnEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent)
{
    TfrmWnEksport f(dm, params, parent);
    f.exec();
}

}  // namespace tarvo::exchange
