/*
 * Two dictionaries of the shared data module, the financing sources and their types, are shown and
 * edited on two tabs. The constructor builds both pages, hands the module three callbacks that
 * reach back into the window and then chooses the first flow; the destructor takes the callbacks
 * back. Write rights are applied at the first show, not during construction. Row moves in the
 * types list and tab changes meet in typeMoved, which decides what the types page allows. Typed
 * rows are posted and committed when the window closes.
 */
#include "dictionaries/small/frmZrFin.h"

#include "dictionaries/WindowSupport.h"
#include "dictionaries/dtmSlwB.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/EscapeForgets.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/NavigatorBar.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvo::dictionaries {

namespace {

// The position in this list is both the radio button's id and the argument of ShowFlow, so the
// order must match the captions in buildSourcesPage: button 1, "kierunki", stands for "K".
const QStringList kFlows = {QStringLiteral("Z"), QStringLiteral("K"), QStringLiteral("D")};
// A source stores the position plus one in POCHODZENIE, so "Unia europejska", at index 1, is kept
// as 2. Reordering or inserting names here would change what rows already saved mean.
const QStringList kOrigins = {QStringLiteral("Budżet krajowy"), QStringLiteral("Unia europejska"), QStringLiteral("inne")};

}  // namespace

TfrmZrFin::TfrmZrFin(TdtmSlwB& dm, core::TRights* rights, QWidget* parent) : ui::GuardedDialog(parent), dm_(dm), rights_(rights)
{
    setObjectName(QStringLiteral("frmZrFin"));
    setWindowTitle(QStringLiteral("Źródła / kierunki finansowania"));
    resize(780, 600);
    ui::ForgetTypedOnEscape(this, {&dm_.qryZrFin, &dm_.qryTypyZrFin});
    // The origins have no database table of their own: they are filled into a memory table, so
    // that the combo on the sources page can use them like a dictionary. This comes before the
    // pages are built, because buildSourcesPage takes the table as its list.
    memPochodzenie_.AddField(data::FieldDef::data(QStringLiteral("ID"), data::FieldType::Integer));
    memPochodzenie_.AddField(data::FieldDef::data(QStringLiteral("NAZWA"), data::FieldType::String, 40));
    memPochodzenie_.Open();
    for (int i = 0; i < kOrigins.size(); ++i) {
        memPochodzenie_.Append();
        memPochodzenie_.FieldByName(QStringLiteral("ID")).SetValue(i + 1);
        memPochodzenie_.FieldByName(QStringLiteral("NAZWA")).SetValue(kOrigins[i]);
        memPochodzenie_.Post();
    }
    memPochodzenie_.First();

    auto* root = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    tsZrodla = buildSourcesPage();
    tsTypy = buildTypesPage();
    PageControl->addTab(tsZrodla, QStringLiteral("Źródła finansowania"));
    PageControl->addTab(tsTypy, QStringLiteral("Typy źródeł finansowania"));
    root->addWidget(PageControl, 1);
    btnZamknij = new QPushButton(QStringLiteral("Zamknij"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnZamknij);
    root->addLayout(bottom);
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { reject(); });
    // Connected after both tabs are in place: adding the first tab already changes the current
    // index, and pageChanged would then run in a window still being built.
    ui::connectGuarded(PageControl, &QTabWidget::currentChanged, this, &TfrmZrFin::pageChanged);

    // The three callbacks capture this window, while the module is held by reference and lives on
    // after it. The destructor therefore has to clear each one set here.
    dm_.FocusZrFinKod = [this] {
        PageControl->setCurrentWidget(tsZrodla);
        edKod->setFocus();
    };
    // The answer rests on object names: a focused child counts as an editor when its name starts
    // with "ed", as edKod, edOpis, edTyp and edPochodzenie do. Renaming such a widget changes what
    // the module is told.
    dm_.EditorFocused = [this] {
        QWidget* w = focusWidget();
        return w && w->objectName().startsWith(QLatin1String("ed"));
    };
    dm_.ZrFinTypeMoved = [this] { typeMoved(); };
    // Matches the button that buildSourcesPage checks at the start, id 0, so the list and the
    // radio agree from the first show.
    dm_.SetZrFinFlow(kFlows[0]);
}

TfrmZrFin::~TfrmZrFin()
{
    dm_.FocusZrFinKod = nullptr;
    dm_.EditorFocused = nullptr;
    dm_.ZrFinTypeMoved = nullptr;
    // The callbacks are cleared first, so that nothing this change sets off in the module can call
    // into a window being destroyed. It goes through runDataAction because an exception leaving a
    // destructor would end the program.
    ui::runDataAction([this] { dm_.SetZrFinFlow(QString()); });
}

QWidget* TfrmZrFin::buildSourcesPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* show = new QHBoxLayout;
    show->addWidget(new QLabel(QStringLiteral("Pokaż:"), page));
    rgPokaz = new QButtonGroup(page);
    const QStringList captions = {QStringLiteral("źródła"), QStringLiteral("kierunki"), QStringLiteral("źr. doch.")};
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i], page);
        // Checking a button in code does not emit idClicked, so the initial choice does not run
        // ShowFlow; the constructor sets the flow itself.
        b->setChecked(i == 0);
        rgPokaz->addButton(b, i);
        show->addWidget(b);
    }
    show->addStretch();
    layout->addLayout(show);
    ui::connectGuarded(rgPokaz, &QButtonGroup::idClicked, this, &TfrmZrFin::ShowFlow);

    data::DataSet& z = dm_.qryZrFin;
    gridZrFin = new ui::DataGrid(&z, page);
    gridZrFin->setObjectName(QStringLiteral("gridZrFin"));
    gridZrFin->declareColumns({{QStringLiteral("KOD_ZRFIN"), QStringLiteral("Kod"), 8},
                               {QStringLiteral("SKROT"), QStringLiteral("Skrót"), 16},
                               {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 40},
                               {QStringLiteral("LU_TYP"), QStringLiteral("Typ źródła"), 16}});
    gridZrFin->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(gridZrFin, 1);
    navZrFin = new ui::NavigatorBar(page);
    navZrFin->setDataSet(&z);
    layout->addWidget(navZrFin);

    auto* form = new QFormLayout;
    // The code, the names and the description share one panel so that showEvent can disable them
    // in a single call. The type and origin combos lie outside it and depend on the read-only hold
    // of the dataset.
    pnlZrFin = new QWidget(page);
    auto* texts = new QFormLayout(pnlZrFin);
    texts->setContentsMargins(0, 0, 0, 0);
    edKod = BoundLineEdit(z, "KOD_ZRFIN", pnlZrFin, "edKod");
    auto* skrot = BoundLineEdit(z, "SKROT", pnlZrFin);
    auto* nazwa = BoundLineEdit(z, "NAZWA", pnlZrFin);
    auto* opis = new ui::DBMemo(pnlZrFin);
    opis->setObjectName(QStringLiteral("edOpis"));
    opis->bind(&z, QStringLiteral("OPIS"));
    opis->setMaximumHeight(70);
    texts->addRow(QStringLiteral("Kod:"), edKod);
    texts->addRow(QStringLiteral("Nazwa (skrócona):"), skrot);
    texts->addRow(QStringLiteral("Pełna nazwa:"), nazwa);
    texts->addRow(QStringLiteral("Opis:"), opis);
    layout->addWidget(pnlZrFin);
    auto* typ = new ui::DBLookupCombo(page);
    typ->setObjectName(QStringLiteral("edTyp"));
    typ->bind(&z, QStringLiteral("ID_TYP"));
    typ->setList(&dm_.qryTypyZrFin, QStringLiteral("ID_TYP"), QStringLiteral("KOD"));
    auto* pochodzenie = new ui::DBLookupCombo(page);
    pochodzenie->setObjectName(QStringLiteral("edPochodzenie"));
    pochodzenie->bind(&z, QStringLiteral("POCHODZENIE"));
    pochodzenie->setList(&memPochodzenie_, QStringLiteral("ID"), QStringLiteral("NAZWA"));
    form->addRow(QStringLiteral("Typ:"), typ);
    form->addRow(QStringLiteral("Pochodzenie:"), pochodzenie);
    layout->addLayout(form);
    return page;
}

QWidget* TfrmZrFin::buildTypesPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    data::DataSet& t = dm_.qryTypyZrFin;
    gridTypy = new ui::DataGrid(&t, page);
    gridTypy->setObjectName(QStringLiteral("gridTypy"));
    gridTypy->declareColumns({{QStringLiteral("KOD"), QStringLiteral("Kod"), 8},
                              {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 40}});
    gridTypy->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(gridTypy, 1);
    navTypy = new ui::NavigatorBar(page);
    navTypy->setDataSet(&t);
    layout->addWidget(navTypy);
    pnlTypy = new QWidget(page);
    auto* form = new QFormLayout(pnlTypy);
    auto* kod = BoundLineEdit(t, "KOD", pnlTypy, "edTypKod");
    auto* nazwa = BoundLineEdit(t, "NAZWA", pnlTypy, "edTypNazwa");
    auto* opis = new ui::DBMemo(pnlTypy);
    opis->setObjectName(QStringLiteral("edTypOpis"));
    opis->bind(&t, QStringLiteral("OPIS"));
    opis->setMaximumHeight(70);
    form->addRow(QStringLiteral("Kod:"), kod);
    form->addRow(QStringLiteral("Nazwa:"), nazwa);
    form->addRow(QStringLiteral("Opis:"), opis);
    layout->addWidget(pnlTypy);
    lblPrzypisany = new QLabel(QStringLiteral("Typ został przypisany do źródeł finansowania"), page);
    lblPrzypisany->setObjectName(QStringLiteral("lblPrzypisany"));
    lblPrzypisany->setVisible(false);
    layout->addWidget(lblPrzypisany);
    return page;
}

void TfrmZrFin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt sends a show event again whenever the window is shown anew. The flag keeps the rights
    // from being applied twice and the datasets from being added to the hold again.
    if (shown_) return;
    shown_ = true;
    ui::RunGuarded(this, [this] {
        const bool writable = HasRightLevel(rights_, QStringLiteral("S_ZrF"), core::rlReadWrite);
        pnlZrFin->setEnabled(writable);
        navZrFin->setEditingAllowed(writable);
        // Without the right the sources and their types are only looked at: no list, field or
        // navigator of either page changes a row.
        readOnly_.Add(dm_.qryZrFin);
        readOnly_.Add(dm_.qryTypyZrFin);
        readOnly_.Set(!writable);
        navTypy->setEditingAllowed(writable);
        typeMoved();
    });
}

void TfrmZrFin::ShowFlow(int choice)
{
    if (choice < 0 || choice >= kFlows.size()) return;
    // Keeps the radio in step when ShowFlow is called from code. Since setChecked does not emit
    // idClicked, this does not call ShowFlow a second time.
    if (QAbstractButton* b = rgPokaz->button(choice)) b->setChecked(true);
    // A row being edited is posted before the flow changes, while it is still the current row of
    // the list it was typed in.
    if (dm_.qryZrFin.IsEditing()) dm_.qryZrFin.Post();
    dm_.SetZrFinFlow(kFlows[choice]);
    dm_.qryZrFin.First();
}

void TfrmZrFin::typeMoved()
{
    // A built-in type cannot be edited, so its panel is disabled. The label about assigned sources
    // needs both conditions: the types page in front and a current type that sources use.
    pnlTypy->setEnabled(!dm_.ZrFinTypeBuiltIn());
    lblPrzypisany->setVisible(PageControl->currentWidget() == tsTypy && dm_.ZrFinTypeAssigned());
}

void TfrmZrFin::pageChanged()
{
    for (data::DataSet* ds : {static_cast<data::DataSet*>(&dm_.qryZrFin), static_cast<data::DataSet*>(&dm_.qryTypyZrFin)})
        if (ds->Active()) ds->First();
    typeMoved();
}

bool TfrmZrFin::CanClose(int)
{
    bool ok = true;
    // Both datasets are tried even when the first post fails, so the second one's typed row is not
    // passed over. One failure is enough to return false.
    for (data::DataSet* ds : {static_cast<data::DataSet*>(&dm_.qryZrFin), static_cast<data::DataSet*>(&dm_.qryTypyZrFin)})
        if (ds->IsEditing() && !ui::runDataAction([&] { ds->Post(); })) ok = false;
    // The commit waits until both posts have gone through; after a failure nothing is committed
    // here.
    if (ok) dm_.DB().commit();
    return ok;
}

void ShowZrFin(QWidget* parent)
{
    ExecHeld<TfrmZrFin>(parent, [](TfrmZrFin& form) { return form.exec(); });
}

}  // namespace tarvo::dictionaries
