/*
 * Builds the dictionary's window around a single dataset, the module's tblPB_S_WPF, to which the
 * grid, the three bands and their navigators are bound. Moving to another row or changing the edit
 * state comes back through OnDataChange to rowChanged, which locks fields and shows or hides
 * buttons to suit the row. Inserting and choosing a parent go to the module, which does the
 * numbering. The constructor wires everything before it opens the data, and the destructor unhooks
 * the handler before it closes them.
 */
#include "multiyear/dictionary/frmSlownikWPF.h"

#include "core/mainwindow/dmMain.h"
#include "dictionaries/WindowSupport.h"
#include "multiyear/forecast/WpfCodes.h"
#include "platform/db/DbError.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/NavigatorBar.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvo::multiyear {

namespace {

// In the order of the entries in cbSQL: formulaChosen uses the selector's index directly as the
// index here.
const char* const kFormulaFields[] = {"SQL", "SQLJST", "SQLTARVO"};

// A list of codes and their texts for a picker.
void fillCodes(data::MemTable& t, std::initializer_list<std::pair<int, const char*>> codes)
{
    t.AddField(data::FieldDef::data(QStringLiteral("ID"), data::FieldType::Integer));
    t.AddField(data::FieldDef::data(QStringLiteral("NAZWA"), data::FieldType::String, 40));
    t.Open();
    for (const auto& [code, text] : codes) {
        t.Append();
        t.FieldByName(QStringLiteral("ID")).SetValue(code);
        t.FieldByName(QStringLiteral("NAZWA")).SetValue(QString::fromUtf8(text));
        t.Post();
    }
    t.First();
}

// The control writes the list's key column into the field and shows its display column, so SUMA
// holds a code while the user sees its text. The Qt parent owns the control.
ui::DBLookupCombo* picker(data::DataSet& d, const char* field, data::DataSet& list, const char* key, const char* display,
                          QWidget* parent, const char* name)
{
    auto* c = new ui::DBLookupCombo(parent);
    c->setObjectName(QLatin1String(name));
    c->bind(&d, QLatin1String(field));
    c->setList(&list, QLatin1String(key), QLatin1String(display));
    return c;
}

// The post and cancel buttons of a band that edits the current item.
ui::NavigatorBar* postCancel(data::DataSet& d, QWidget* parent, const char* name)
{
    auto* nav = new ui::NavigatorBar(parent);
    nav->setObjectName(QLatin1String(name));
    nav->setDataSet(&d);
    nav->setButtonsVisible({ui::NavButton::Post, ui::NavButton::Cancel});
    return nav;
}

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

    // Top-level items bold, items that cannot be deleted on grey (the selection covers it).
    grid->tableModel()->cellRole = [this](int row, int, int role) -> QVariant {
        const data::DataSet& t = dm_->tblPB_S_WPF;
        if (role == Qt::FontRole) {
            if (t.ValueAt(row, t.FieldByName(QStringLiteral("POZIOM")).Index()).toInt() != 0) return {};
            QFont f = grid->font();
            f.setBold(true);
            return f;
        }
        // A row without a USUWANIE value reads as 0 and is grey too, in line with beforeDelete,
        // which refuses it.
        if (role == Qt::BackgroundRole && t.ValueAt(row, t.FieldByName(QStringLiteral("USUWANIE")).Index()).toInt() == 0)
            return QColor(Qt::lightGray);
        return {};
    };

    fillCodes(memRodzaje_, {{wkManual, "Wpisywana ręcznie"}, {wkSum, "Suma dzieci"}, {wkComputed, "Wyliczana"}});
    // The filter reads offerComputed_ when it is applied, so a change of the flag shows after a
    // Refilter, which rowChanged calls.
    memRodzaje_.OnFilterRecord = [this](data::DataSet& k) {
        return offerComputed_ || k.FieldByName(QStringLiteral("ID")).AsInteger() != wkComputed;
    };
    memRodzaje_.SetFiltered(true);
    fillCodes(memTakNie_, {{1, "Tak"}, {0, "Nie"}});

    auto* edycja = new ui::CollapsibleBand(QStringLiteral("Edycja"), this);
    edycja->setObjectName(QStringLiteral("bandEdycja"));
    pnlIdentity = new QWidget(edycja->content());
    pnlIdentity->setObjectName(QStringLiteral("pnlIdentity"));
    auto* form = new QFormLayout(pnlIdentity);
    form->setContentsMargins(0, 0, 0, 0);
    const auto line = [&](const char* caption, const char* field) {
        form->addRow(QString::fromUtf8(caption) + QLatin1Char(':'), dictionaries::BoundLineEdit(d, field, pnlIdentity));
    };
    line("Id", "ID");
    line("Kolej", "KOLEJ");
    line("Kod", "KOD");
    // Key and display are both KOLEJ: parents are picked by number. The list is qryParents,
    // already filtered to numbers that can take children.
    cbParent = picker(d, "PARENT", dm_->qryParents, "KOLEJ", "KOLEJ", pnlIdentity, "cbParent");
    form->addRow(QStringLiteral("Rodzic:"), cbParent);
    cbSuma = picker(d, "SUMA", memRodzaje_, "ID", "NAZWA", pnlIdentity, "cbSuma");
    form->addRow(QStringLiteral("Suma:"), cbSuma);
    // Dates in the program's date editor: shown and typed as the program writes them.
    const auto date = [&](const char* caption, const char* field, const char* name) {
        auto* e = new ui::DBDateEdit(pnlIdentity);
        e->setObjectName(QLatin1String(name));
        e->bind(&d, QLatin1String(field));
        form->addRow(QString::fromUtf8(caption) + QLatin1Char(':'), e);
    };
    date("Data od", "DATA_OD", "edDataOd");
    date("Data do", "DATA_DO", "edDataDo");
    line("Skrót", "SKROT");
    line("Nazwa", "NAZWA");
    edycja->contentLayout()->addWidget(pnlIdentity);
    // The chosen parent numbers the item under it.
    ui::connectGuarded(cbParent, &QComboBox::activated, this, [this](int) {
        const QVariant parent = cbParent->keyValue();
        if (!parent.isNull() && dm_->tblPB_S_WPF.IsEditing()) dm_->SetParent(parent.toInt());
    });

    auto* lower = new QHBoxLayout;
    lower->addWidget(new QLabel(QStringLiteral("Drukuj:"), edycja->content()));
    cbDrukuj = picker(d, "DRUKOWANIE", memTakNie_, "ID", "NAZWA", edycja->content(), "cbDrukuj");
    lower->addWidget(cbDrukuj);
    lower->addWidget(new QLabel(QStringLiteral("Poziom:"), edycja->content()));
    ui::DBLineEdit* poziom = dictionaries::BoundLineEdit(d, "POZIOM", edycja->content());
    poziom->setMaximumWidth(60);
    lower->addWidget(poziom);
    lblVeralg = new QLabel(QStringLiteral("Wersja algorytmu:"), edycja->content());
    lblVeralg->setObjectName(QStringLiteral("lblVeralg"));
    edVeralg = dictionaries::BoundLineEdit(d, "VERALG", edycja->content());
    edVeralg->setMaximumWidth(60);
    lower->addWidget(lblVeralg);
    lower->addWidget(edVeralg);
    lower->addStretch();
    edycja->contentLayout()->addLayout(lower);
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
    // This navigator works on the same dataset as the others, so its post stores the whole row,
    // including changes made in another band, and its cancel drops them all.
    navUwagi = postCancel(d, uwagi->content(), "navUwagi");
    uwagi->contentLayout()->addWidget(navUwagi);
    uwagi->setExpanded(false);
    root->addWidget(uwagi);

    auto* sql = new ui::CollapsibleBand(QStringLiteral("Zapytania SQL"), this);
    sql->setObjectName(QStringLiteral("bandSQL"));
    cbSQL = new QComboBox(sql->content());
    cbSQL->setObjectName(QStringLiteral("cbSQL"));
    cbSQL->addItems({QStringLiteral("SQL "), QStringLiteral("SQL JST "), QStringLiteral("SQL Tarvo")});
    memSQL = new ui::DBMemo(sql->content());
    memSQL->setObjectName(QStringLiteral("memSQL"));
    // Matches the selector's first entry, which is current once the entries are added.
    memSQL->bind(&d, QStringLiteral("SQL"));
    sql->contentLayout()->addWidget(cbSQL);
    sql->contentLayout()->addWidget(memSQL);
    navSQL = postCancel(d, sql->content(), "navSQL");
    sql->contentLayout()->addWidget(navSQL);
    sql->setExpanded(false);
    root->addWidget(sql);
    // One band open at a time.
    const std::vector<ui::CollapsibleBand*> bands{edycja, uwagi, sql};
    // Closing the others raises their signal with false, which returns at once, so the handlers do
    // not set each other off. The list is captured by value because the local vector is gone when
    // the constructor ends. Closing the open band leaves all of them closed.
    for (ui::CollapsibleBand* b : bands)
        ui::connectGuarded(b, &ui::CollapsibleBand::expandedChanged, this, [bands, b](bool open) {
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
    // Connected after the entries are in place: adding the first one already changes the index,
    // and formulaChosen would then have run before memSQL existed.
    ui::connectGuarded(cbSQL, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) { formulaChosen(i); });

    // A handler already present is kept and called first. A change that names a field is an edit
    // within the row and needs no refresh; without a field the row or its state has changed.
    d.OnDataChange = [this, previous = d.OnDataChange](data::DataSet& ds, data::Field* f) {
        if (previous) previous(ds, f);
        if (!f) rowChanged();
    };
    // Comes last because rowChanged touches controls from all over the window. If the open throws,
    // the constructor fails, the destructor's body does not run, and ShowSlownikWPF reports the
    // error.
    dm_->Open();
    // Sets the starting state of fields and buttons even if the open has reported no change, as
    // with an empty table.
    rowChanged();
}

TfrmSlownikWPF::~TfrmSlownikWPF()
{
    // Unhooked first: the cancel and the close below change the dataset, and rowChanged should not
    // work on a window that is being taken down.
    dm_->tblPB_S_WPF.OnDataChange = nullptr;
    // The close has posted the row (CanClose); a window gone without it takes its edit along.
    if (dm_->tblPB_S_WPF.IsEditing()) dm_->tblPB_S_WPF.Cancel();
    dm_->Close();
}

void TfrmSlownikWPF::formulaChosen(int index)
{
    // A combo box reports -1 when nothing is selected; kFormulaFields has entries 0 to 2.
    if (index < 0 || index > 2) return;
    // The one memo is bound to another field of the same row, so switching formulas neither posts
    // nor cancels the edit.
    memSQL->bind(&dm_->tblPB_S_WPF, QLatin1String(kFormulaFields[index]));
}

// A standard item's identity is locked while it is not being inserted, and its kind may be
// "Wyliczana"; the rest stays open. "Wersja algorytmu" shows for a version above 0 only.
void TfrmSlownikWPF::rowChanged()
{
    data::DataSet& d = dm_->tblPB_S_WPF;
    // A row being inserted counts as not standard whatever its EDYCJA holds, so its identity can
    // be filled in.
    const bool standard = d.Active() && d.RecordCount() > 0 && d.State() != data::DataSetState::Insert
                          && d.FieldByName(QStringLiteral("EDYCJA")).AsInteger() == 0;
    pnlIdentity->setEnabled(!standard);
    // This runs on each row change, so the list is filtered again only when the answer differs.
    // Without "Wyliczana" in the list, the user cannot give that kind to an item that is not
    // standard.
    if (offerComputed_ != standard) {
        offerComputed_ = standard;
        memRodzaje_.Refilter();
    }
    const bool veralg = d.Active() && d.RecordCount() > 0 && d.FieldByName(QStringLiteral("VERALG")).AsInteger() > 0;
    lblVeralg->setVisible(veralg);
    edVeralg->setVisible(veralg);
    // Delete and Insert need a stored row at rest, so both are hidden during an edit and in an
    // empty table. Insert also follows the number: shown on 1110, hidden on 1111.
    const bool browsing = d.Active() && d.State() == data::DataSetState::Browse && d.RecordCount() > 0;
    nav->setButtonVisible(ui::NavButton::Delete, browsing && d.FieldByName(QStringLiteral("USUWANIE")).AsInteger() != 0);
    nav->setButtonVisible(ui::NavButton::Insert, browsing && WpfCanHaveChildren(d.FieldByName(QStringLiteral("KOLEJ")).AsInteger()));
    // With the grid disabled during an edit, the user cannot move to another row from it before
    // posting or cancelling.
    grid->setEnabled(!d.IsEditing());
}

// With no edit open the window may close at once. Otherwise the row is posted, with the checks of
// beforePost, and the outcome of that action decides. The result code is ignored, so leaving by
// the button or in another way is treated alike.
bool TfrmSlownikWPF::CanClose(int)
{
    data::DataSet& d = dm_->tblPB_S_WPF;
    return !(d.Active() && d.IsEditing()) || ui::runDataAction([&] { d.Post(); });
}

void ShowSlownikWPF(core::TdtmMain& main, QWidget* parent)
{
    dictionaries::THourglass wait;
    // Declared outside the try block because the window is shown after it: the catch covers
    // building and opening, not what happens while the window is in use.
    std::unique_ptr<TfrmSlownikWPF> form;
    try {
        form = std::make_unique<TfrmSlownikWPF>(main, parent);
    } catch (const db::DbError& e) {
        // The normal cursor comes back before the message, which waits for the user; the same
        // holds for the modal window below.
        wait.restore();
        ui::dialogs().error(e.text());
        return;
    }
    wait.restore();
    // Blocks until the window is closed. The pointer then destroys the form ahead of its Qt
    // parent, and the destructor closes the datasets.
    form->exec();
}

}  // namespace tarvo::multiyear
