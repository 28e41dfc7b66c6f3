#include "multiyear/dictionary/frmSlownikWPF.h"

#include "core/mainwindow/dmMain.h"
#include "dictionaries/WindowSupport.h"
#include "platform/db/DbError.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/NavigatorBar.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvo::multiyear {

namespace {

const char* const kFormulaFields[] = {"SQL", "SQLJST", "SQLTARVO"};

}  // namespace

TfrmSlownikWPF::TfrmSlownikWPF(core::TdtmMain& main, QWidget* parent)
    : ui::GuardedDialog(parent), dm_(std::make_unique<TdtmSlownikWPF>(main))
{
    setObjectName(QStringLiteral("frmSlownikWPF"));
    setWindowTitle(QStringLiteral("Słownik WPF"));
    resize(900, 680);
    data::DataSet& d = dm_->tblPB_S_WPF;
    auto* root = new QVBoxLayout(this);
    grid = new ui::DataGrid(&d, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->declareColumns({{QStringLiteral("ID"), QStringLiteral("Id"), 6},
                          {QStringLiteral("KOLEJ"), QStringLiteral("Kolej"), 7},
                          {QStringLiteral("KOD"), QStringLiteral("Kod"), 5},
                          {QStringLiteral("SKROT"), QStringLiteral("Skrót"), 14},
                          {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 50}});
    grid->horizontalHeader()->setStretchLastSection(true);
    root->addWidget(grid, 1);

    auto* edycja = new ui::CollapsibleBand(QStringLiteral("Edycja"), this);
    edycja->setObjectName(QStringLiteral("bandEdycja"));
    auto* form = new QFormLayout;
    edycja->contentLayout()->addLayout(form);
    const std::pair<const char*, const char*> fields[] = {{"Id", "ID"},       {"Kolej", "KOLEJ"}, {"Kod", "KOD"},     {"Rodzic", "PARENT"},
                                                          {"Suma", "SUMA"},   {"Data od", "DATA_OD"}, {"Data do", "DATA_DO"},
                                                          {"Skrót", "SKROT"}, {"Nazwa", "NAZWA"}};
    for (const auto& [caption, field] : fields) {
        ui::DBLineEdit* e = dictionaries::BoundLineEdit(d, field, edycja->content());
        form->addRow(QString::fromUtf8(caption) + QLatin1Char(':'), e);
        identity_.push_back(e);
    }
    form->addRow(QStringLiteral("Drukuj:"), dictionaries::BoundLineEdit(d, "DRUKOWANIE", edycja->content()));
    form->addRow(QStringLiteral("Poziom:"), dictionaries::BoundLineEdit(d, "POZIOM", edycja->content()));
    nav = new ui::NavigatorBar(edycja->content());
    nav->setObjectName(QStringLiteral("nav"));
    nav->setDataSet(&d);
    nav->setButtonsVisible({ui::NavButton::Insert, ui::NavButton::Delete, ui::NavButton::Post, ui::NavButton::Cancel});
    // The insert opens a numbered child of the current item.
    nav->BeforeAction = [this](ui::NavButton b) {
        if (b != ui::NavButton::Insert) return true;
        dm_->InsertChild();
        return false;
    };
    edycja->contentLayout()->addWidget(nav);
    root->addWidget(edycja);

    auto* uwagi = new ui::CollapsibleBand(QStringLiteral("Uwagi"), this);
    uwagi->setObjectName(QStringLiteral("bandUwagi"));
    memUwagi = new ui::DBMemo(uwagi->content());
    memUwagi->setObjectName(QStringLiteral("memUwagi"));
    memUwagi->bind(&d, QStringLiteral("UWAGI"));
    uwagi->contentLayout()->addWidget(memUwagi);
    uwagi->setExpanded(false);
    root->addWidget(uwagi);

    auto* sql = new ui::CollapsibleBand(QStringLiteral("Zapytania SQL"), this);
    sql->setObjectName(QStringLiteral("bandSQL"));
    cbSQL = new QComboBox(sql->content());
    cbSQL->setObjectName(QStringLiteral("cbSQL"));
    cbSQL->addItems({QStringLiteral("SQL "), QStringLiteral("SQL JST "), QStringLiteral("SQL Tarvo")});
    memSQL = new ui::DBMemo(sql->content());
    memSQL->setObjectName(QStringLiteral("memSQL"));
    memSQL->bind(&d, QStringLiteral("SQL"));
    sql->contentLayout()->addWidget(cbSQL);
    sql->contentLayout()->addWidget(memSQL);
    sql->setExpanded(false);
    root->addWidget(sql);
    // One band open at a time.
    const std::vector<ui::CollapsibleBand*> bands{edycja, uwagi, sql};
    for (ui::CollapsibleBand* b : bands)
        connect(b, &ui::CollapsibleBand::expandedChanged, this, [bands, b](bool open) {
            if (!open) return;
            for (ui::CollapsibleBand* other : bands)
                if (other != b) other->setExpanded(false);
        });

    btnZamknij = new QPushButton(QStringLiteral("&Zamknij"), this);
    btnZamknij->setObjectName(QStringLiteral("btnZamknij"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnZamknij);
    root->addLayout(bottom);
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { reject(); });
    ui::connectGuarded(cbSQL, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) { formulaChosen(i); });

    d.OnDataChange = [this, previous = d.OnDataChange](data::DataSet& ds, data::Field* f) {
        if (previous) previous(ds, f);
        if (!f) rowChanged();
    };
    dm_->Open();
    rowChanged();
}

TfrmSlownikWPF::~TfrmSlownikWPF()
{
    dm_->tblPB_S_WPF.OnDataChange = nullptr;
    dm_->Close();
}

void TfrmSlownikWPF::formulaChosen(int index)
{
    if (index < 0 || index > 2) return;
    memSQL->bind(&dm_->tblPB_S_WPF, QLatin1String(kFormulaFields[index]));
}

// A standard item's identity is locked while it is not being inserted; the rest stays open.
void TfrmSlownikWPF::rowChanged()
{
    data::DataSet& d = dm_->tblPB_S_WPF;
    const bool standard = d.Active() && d.RecordCount() > 0 && d.State() != data::DataSetState::Insert
                          && d.FieldByName(QStringLiteral("EDYCJA")).AsInteger() == 0;
    for (ui::DBLineEdit* e : identity_) e->setEnabled(!standard);
    const bool browsing = d.Active() && d.State() == data::DataSetState::Browse && d.RecordCount() > 0;
    nav->setButtonVisible(ui::NavButton::Delete, browsing && d.FieldByName(QStringLiteral("USUWANIE")).AsInteger() != 0);
    nav->setButtonVisible(ui::NavButton::Insert, browsing && WpfCanHaveChildren(d.FieldByName(QStringLiteral("KOLEJ")).AsInteger()));
    grid->setEnabled(!d.IsEditing());
}

bool TfrmSlownikWPF::CanClose(int)
{
    data::DataSet& d = dm_->tblPB_S_WPF;
    return !(d.Active() && d.IsEditing()) || ui::runDataAction([&] { d.Post(); });
}

void ShowSlownikWPF(core::TdtmMain& main, QWidget* parent)
{
    dictionaries::THourglass wait;
    std::unique_ptr<TfrmSlownikWPF> form;
    try {
        form = std::make_unique<TfrmSlownikWPF>(main, parent);
    } catch (const db::DbError& e) {
        wait.restore();
        ui::dialogs().error(e.text());
        return;
    }
    wait.restore();
    form->exec();
}

}  // namespace tarvo::multiyear
