/*
 * Runs a three-tab dialog over two data sets: contractors (qryKontr) on the list and description
 * pages, their types (tblTypyKontr) on the third. One navigator serves the tabs, and pageChanged
 * points it at the data set of the current page with the matching right. The sort field ties the
 * list together: it orders the rows, colours one search edit and receives keys typed in the grid.
 * Prepare chooses between dictionary and picker before the window is run, and CanClose posts,
 * commits and records the current contractor, which ShowKontr returns after an accepting close.
 */
#include "dictionaries/small/frmKontr.h"

#include "dictionaries/WindowSupport.h"
#include "dictionaries/dtmSlwB.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/EscapeForgets.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/LocateEdit.h"
#include "platform/ui/NavigatorBar.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvo::dictionaries {

namespace {

const QString kSearchFailed = QStringLiteral("Błąd wyszukiwania. Spróbuj ponownie! ");
const QString kKontoPlaceholder = QStringLiteral("[Konto]");
// Indexed by the grid's column number, so the order must match the first three columns declared in
// buildListPage: column 1 is NIP in both.
const QStringList kSortFields = {QStringLiteral("KOD_KONTR"), QStringLiteral("NIP"), QStringLiteral("NAZWA")};
const QColor kSortEditColour(Qt::yellow);
const QColor kOtherEditColour(255, 255, 204);

// The values are tab indexes and must follow the order of the addTab calls in the constructor.
enum Page { PageList = 0, PageDescription = 1, PageTypes = 2 };

// The account search shows "[Konto]" while it is not being typed into.
class KontoLocateEdit : public ui::LocateEdit {
public:
    using ui::LocateEdit::LocateEdit;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        ui::RunGuarded(this, [&] {
            // The placeholder is real text in the box, so it has to go before typing starts or it
            // would become part of the search.
            if (text() == kKontoPlaceholder) clear();
            ui::LocateEdit::focusInEvent(event);
        });
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        ui::LocateEdit::focusOutEvent(event);
        // Replaces whatever was typed, so the next visit starts with an empty box. The base class
        // handles the event first, while the typed text is still there.
        setText(kKontoPlaceholder);
    }
};

}  // namespace

TfrmKontr::TfrmKontr(TdtmSlwB& dm, core::TRights* rights, QWidget* parent) : ui::GuardedDialog(parent), dm_(dm), rights_(rights)
{
    setObjectName(QStringLiteral("frmKontr"));
    resize(800, 600);
    // Both data sets are listed because either one can have a row in edit, depending on the page.
    ui::ForgetTypedOnEscape(this, {&dm_.qryKontr, &dm_.tblTypyKontr});
    auto* root = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    tsKontr = buildListPage();
    tsOpis = buildDescriptionPage();
    tsTypy = buildTypesPage();
    PageControl->addTab(tsKontr, QStringLiteral("&Kontrahenci"));
    PageControl->addTab(tsOpis, QStringLiteral("&Opis ..."));
    PageControl->addTab(tsTypy, QStringLiteral("&Typy kontrahentów"));
    root->addWidget(PageControl, 1);
    navKontr = new ui::NavigatorBar(this);
    navKontr->setButtonsVisible({ui::NavButton::First, ui::NavButton::Prior, ui::NavButton::Next, ui::NavButton::Last,
                                 ui::NavButton::Insert, ui::NavButton::Delete, ui::NavButton::Edit, ui::NavButton::Post,
                                 ui::NavButton::Cancel, ui::NavButton::Refresh});
    root->addWidget(navKontr);
    auto* bottom = new QHBoxLayout;
    btnYes = new QPushButton(QStringLiteral("&Tak"), this);
    btnCancel = new QPushButton(QStringLiteral("Anuluj"), this);
    btnClose = new QPushButton(QStringLiteral("Zamknij"), this);
    bottom->addStretch();
    bottom->addWidget(btnYes);
    bottom->addWidget(btnCancel);
    bottom->addWidget(btnClose);
    root->addLayout(bottom);
    ui::connectGuarded(btnYes, &QPushButton::clicked, this, [this] { accept(); });
    ui::connectGuarded(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    ui::connectGuarded(btnClose, &QPushButton::clicked, this, [this] { reject(); });
    // Connected only after the tabs and the navigator exist: adding the first tab already emits
    // currentChanged, and pageChanged uses navKontr.
    ui::connectGuarded(PageControl, &QTabWidget::currentChanged, this, &TfrmKontr::pageChanged);

    // Lets the module send the user to the code field. The page is switched first because an edit
    // on a hidden tab cannot take typing.
    dm_.FocusKontrKod = [this] {
        PageControl->setCurrentWidget(tsOpis);
        edKod->setFocus();
    };
    dm_.FocusKontrTypKod = [this] {
        PageControl->setCurrentWidget(tsTypy);
        edTypKod->setFocus();
    };
    // Starts as the dictionary; ShowKontr calls Prepare again with its own flag. It needs the
    // three buttons, so it comes after they are created.
    Prepare(1);
}

// Both callbacks capture this window and must not stay in the module after it is gone.
TfrmKontr::~TfrmKontr()
{
    dm_.FocusKontrKod = nullptr;
    dm_.FocusKontrTypKod = nullptr;
}

QWidget* TfrmKontr::buildListPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    data::DataSet& k = dm_.qryKontr;
    // Gives the four search edits the same set-up. The event filter is what lets Up and Down
    // pressed in an edit move through the list.
    auto search = [&](ui::LocateEdit* e, const char* name, const char* field) {
        e->setObjectName(QLatin1String(name));
        e->bind(&k, QLatin1String(field));
        e->setFailureMessage(kSearchFailed);
        e->setAutoFillBackground(true);
        e->installEventFilter(this);
        return e;
    };
    edLocateID = search(new ui::LocateEdit(page), "edLocateID", "KOD_KONTR");
    edLocateNIP = search(new ui::LocateEdit(page), "edLocateNIP", "NIP");
    edLocateName = search(new ui::LocateEdit(page), "edLocateName", "NAZWA");
    edLocateKonto = search(new KontoLocateEdit(page), "edLocateKonto", "KONTO");
    // Set by hand for the first display, since the edit puts the placeholder back only when it
    // loses focus.
    edLocateKonto->setText(kKontoPlaceholder);
    auto* edits = new QHBoxLayout;
    edits->addWidget(edLocateID, 1);
    edits->addWidget(edLocateNIP, 1);
    edits->addWidget(edLocateName, 3);
    edits->addWidget(edLocateKonto, 2);
    layout->addLayout(edits);

    gridKontr = new ui::DataGrid(&k, page);
    gridKontr->setObjectName(QStringLiteral("gridKontr"));
    gridKontr->declareColumns({{QStringLiteral("KOD_KONTR"), QStringLiteral("Identyfikator"), 12},
                               {QStringLiteral("NIP"), QStringLiteral("NIP"), 13},
                               {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 40}});
    gridKontr->horizontalHeader()->setStretchLastSection(true);
    gridKontr->horizontalHeader()->setSectionsClickable(true);
    gridKontr->installEventFilter(this);
    layout->addWidget(gridKontr, 1);
    ui::connectGuarded(gridKontr->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmKontr::SortByColumn);
    // A double click counts as "Tak" only in the picker; in the dictionary the button is hidden
    // and the click does nothing here.
    ui::connectGuarded(gridKontr, &QAbstractItemView::doubleClicked, this, [this] {
        if (btnYes->isVisible()) accept();
    });
    return page;
}

// Returns the scroll area as the tab page and keeps the inner panel in pnlOpis. Disabling only the
// panel for a user without the right leaves the page itself scrollable.
QWidget* TfrmKontr::buildDescriptionPage()
{
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    pnlOpis = new QWidget(scroll);
    auto* layout = new QVBoxLayout(pnlOpis);
    data::DataSet& k = dm_.qryKontr;
    auto* main = new QFormLayout;
    edKod = BoundLineEdit(k, "KOD_KONTR", pnlOpis, "edKod");
    auto* typ = new ui::DBLookupCombo(pnlOpis);
    typ->bind(&k, QStringLiteral("TYP_KONTR"));
    // The list comes from the same data set that the types page edits.
    typ->setList(&dm_.tblTypyKontr, QStringLiteral("TYP_KONTR"), QStringLiteral("NAZWA"));
    main->addRow(QStringLiteral("Identyfikator:"), edKod);
    main->addRow(QStringLiteral("Skrót:"), BoundLineEdit(k, "SKROT", pnlOpis));
    main->addRow(QStringLiteral("Typ:"), typ);
    main->addRow(QStringLiteral("Nazwa:"), BoundLineEdit(k, "NAZWA", pnlOpis));
    main->addRow(QStringLiteral("REGON:"), BoundLineEdit(k, "REGON", pnlOpis));
    main->addRow(QStringLiteral("NIP:"), BoundLineEdit(k, "NIP", pnlOpis));
    main->addRow(QStringLiteral("Numer konta:"), BoundLineEdit(k, "KONTO", pnlOpis));
    // The contractor's validity, as the other dictionaries show theirs.
    auto* period = new QHBoxLayout;
    // The first pass makes the start date and the "do" label after it, the second the end date.
    // The object names become edDPOCZ and edDKON.
    for (const char* field : {"DPOCZ", "DKON"}) {
        auto* e = new ui::DBDateEdit(pnlOpis);
        e->setObjectName(QStringLiteral("ed") + QLatin1String(field));
        e->bind(&k, QLatin1String(field));
        (QLatin1String(field) == QLatin1String("DPOCZ") ? edDataOd : edDataDo) = e;
        period->addWidget(e);
        if (QLatin1String(field) == QLatin1String("DPOCZ")) period->addWidget(new QLabel(QStringLiteral("do"), pnlOpis));
    }
    period->addStretch();
    main->addRow(QStringLiteral("Wpis obowiązuje:"), period);
    layout->addLayout(main);
    // Kept in a member because showEvent expands this band; the other two bands are not touched
    // after they are built.
    bandAdres = FormBand(QStringLiteral("Informacje adresowe"), k,
                         {{"Miejscowość:", "MIASTO"}, {"Ulica:", "ULICA"}, {"Kod pocztowy:", "PNA"}, {"Poczta:", "POCZTA"}}, pnlOpis);
    layout->addWidget(bandAdres);
    layout->addWidget(FormBand(QStringLiteral("Informacje dodatkowe - kontakt"), k,
                               {{"Telefon 1:", "TEL1"}, {"Telefon 2:", "TEL2"}, {"Telefon 3:", "TEL3"}, {"Osoba kontaktowa:", "KONTAKT"},
                                {"E-mail:", "EMAIL"}},
                               pnlOpis));
    auto* remarks = new ui::CollapsibleBand(QStringLiteral("Uwagi"), pnlOpis);
    auto* memo = new ui::DBMemo(remarks->content());
    memo->bind(&k, QStringLiteral("UWAGI"));
    remarks->contentLayout()->addWidget(memo);
    layout->addWidget(remarks);
    layout->addStretch();
    scroll->setWidget(pnlOpis);
    return scroll;
}

QWidget* TfrmKontr::buildTypesPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    data::DataSet& t = dm_.tblTypyKontr;
    gridTypy = new ui::DataGrid(&t, page);
    gridTypy->declareColumns({{QStringLiteral("TYP_KONTR"), QStringLiteral("Typ"), 6},
                              {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 30}});
    gridTypy->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(gridTypy, 1);
    // The edits sit in a panel of their own so that it can be disabled while the grid of types
    // stays usable.
    pnlTypy = new QWidget(page);
    auto* form = new QFormLayout(pnlTypy);
    edTypKod = BoundLineEdit(t, "TYP_KONTR", pnlTypy, "edTypKod");
    form->addRow(QStringLiteral("Typ:"), edTypKod);
    form->addRow(QStringLiteral("Nazwa:"), BoundLineEdit(t, "NAZWA", pnlTypy));
    layout->addWidget(pnlTypy);
    return page;
}

// Sets the visibility of all three buttons each time, so it can be called repeatedly and the last
// flag wins.
void TfrmKontr::Prepare(int flag)
{
    const bool picker = flag == 0;
    setWindowTitle(QStringLiteral("Wybierz kontrahenta ..."));
    btnYes->setVisible(picker);
    btnCancel->setVisible(picker);
    btnClose->setVisible(!picker);
}

void TfrmKontr::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    ui::RunGuarded(this, [this] {
        // Must be read before Open: it records whether this window opened the data set, and
        // CanClose closes it only in that case.
        openedKontr_ = !dm_.qryKontr.Active();
        dm_.qryKontr.Open();
        bandAdres->setExpanded(true);
        PageControl->setCurrentWidget(tsKontr);
        // The two rights are separate and ask for different levels, so a user may be able to
        // change contractors but not types, or the reverse.
        kontrWritable_ = HasRightLevel(rights_, QStringLiteral("S_Kon"), core::rlReadWrite);
        typesWritable_ = HasRightLevel(rights_, QStringLiteral("S_KonT"), core::rlYes);
        pnlOpis->setEnabled(kontrWritable_);
        pnlTypy->setEnabled(typesWritable_);
        paintSearchEdits();
        // Called directly because choosing a tab that is already current emits no signal, and the
        // navigator still has to take up the rights just read.
        pageChanged(PageControl->currentIndex());
        gridKontr->setFocus();
    });
}

// The list page hides the navigator but still points it at qryKontr, as the description page does.
void TfrmKontr::pageChanged(int index)
{
    navKontr->setVisible(index != PageList);
    const bool types = index == PageTypes;
    navKontr->setDataSet(types ? static_cast<data::DataSet*>(&dm_.tblTypyKontr) : &dm_.qryKontr);
    navKontr->setEditingAllowed(types ? typesWritable_ : kontrWritable_);
}

void TfrmKontr::SortByColumn(int column)
{
    // Columns past the sortable three, and negative numbers, are ignored.
    if (column < 0 || column >= kSortFields.size()) return;
    data::DataSet& k = dm_.qryKontr;
    // A pending row is stored before the order changes, and before the sort state below is
    // touched. Clicking NIP, then NAZWA, then NIP sorts ascending, descending, ascending, because
    // the direction carries over between columns.
    if (k.IsEditing()) k.Post();
    // Each click reverses the direction of the one before, whichever column it was on.
    descending_ = sorted_ && !descending_;
    sorted_ = true;
    sortField_ = kSortFields[column];
    k.SortBy(sortField_, descending_);
    paintSearchEdits();
}

ui::LocateEdit* TfrmKontr::sortEdit() const
{
    if (sortField_ == QLatin1String("KOD_KONTR")) return edLocateID;
    if (sortField_ == QLatin1String("NIP")) return edLocateNIP;
    // Covers NAZWA, the only other value in kSortFields. The account edit is never returned, so it
    // keeps the plain colour and gets no keys from the grid.
    return edLocateName;
}

void TfrmKontr::paintSearchEdits()
{
    for (ui::LocateEdit* e : {edLocateID, edLocateNIP, edLocateName, edLocateKonto}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, e == sortEdit() ? kSortEditColour : kOtherEditColour);
        e->setPalette(p);
    }
}

// Handles keys in two directions: from the list into the search edit, and from the search edits
// back to the list. Other events go to the base class.
bool TfrmKontr::eventFilter(QObject* watched, QEvent* event)
{
    return ui::GuardedEvent(this, [&] {
        if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == gridKontr) {
            // A letter or digit typed in the list searches the sort column.
            const QString t = key->text();
            // Shift is allowed, so capitals search too, while Ctrl and Alt combinations stay with
            // the grid.
            if (t.size() == 1 && t.at(0).isLetterOrNumber() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                ui::LocateEdit* e = sortEdit();
                e->setFocus();
                // The key is consumed here, so it is added by hand: with "12" already in the box,
                // typing 3 searches for "123". Focus has moved by then, and the next keys go
                // straight to the edit.
                e->setText(e->text() + t);
                e->locate(e->text());
                return true;
            }
            return false;
        }
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            gridKontr->setFocus();
            // The copy passes through this same filter as a grid key. It carries no text, so it
            // fails the letter test above and reaches the grid, which moves the row.
            QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers());
            QApplication::sendEvent(gridKontr, &again);
            return true;
        }
        return QDialog::eventFilter(watched, event);
    });
}

bool TfrmKontr::CanClose(int)
{
    bool ok = true;
    [&] {
        // Both data sets are tried even if the first post is refused; one refusal is enough to
        // keep the window open and skip the commit.
        for (data::DataSet* ds : {static_cast<data::DataSet*>(&dm_.qryKontr), static_cast<data::DataSet*>(&dm_.tblTypyKontr)})
            if (ds->Active() && ds->IsEditing() && !ui::runDataAction([&] { ds->Post(); })) ok = false;
        if (!ok) return;
        dm_.DB().commit();
        data::DataSet& k = dm_.qryKontr;
        // Read before the data set may be closed below. It is set whatever button was used;
        // ShowKontr discards it unless the dialog was accepted. An empty list gives 0.
        ResultId = k.Active() && !k.IsEmpty() ? k.FieldByName(QStringLiteral("ID_KONTR")).AsInteger() : 0;
        if (openedKontr_) k.Close();
    }();
    return ok;
}

int ShowKontr(int flag, QWidget* parent)
{
    return ExecHeld<TfrmKontr>(parent, [flag](TfrmKontr& form) {
        // The mode is set before exec so that the right buttons are there from the first display.
        form.Prepare(flag);
        return form.exec() == QDialog::Accepted ? form.ResultId : 0;
    });
}

}  // namespace tarvo::dictionaries
