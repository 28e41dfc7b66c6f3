/*
 * Runs the dialog in which a budget unit's requests are listed, moved through their workflow, and
 * have their items, financing and texts edited. Records, the financing grid and the item being
 * edited live in the data module dm_, while the form keeps widgets and small pieces of state such
 * as mode_, finAdding_, clickedRow_ and itemsEditable_. Heavier tab pages are built on first use,
 * so code that touches their controls first builds the page or tests a pointer. Dataset scroll
 * handlers reload the financing grid and end in UpdateStates. An item edit goes from a Begin call
 * in dm_ through showEditor, fillEditor and collectEditor to a save or cancel, and one financing
 * panel moves between the items page and the editor on the way.
 */
#include "multiyear/requests/frmWnioskiWPI.h"
#include "platform/data/NumberFormat.h"

#include "core/editor/RichEdytor.h"
#include "core/editor/frmRichEditor.h"
#include "core/mainwindow/CommandRegistry.h"
#include "dictionaries/dtmSlwB.h"
#include "multiyear/forecast/ForecastGrids.h"
#include "multiyear/requests/WnioskiPrint.h"
#include "platform/text/Rtf.h"
#include "platform/ui/CellColourDelegate.h"
#include "platform/ui/DataGrid.h"
#include "platform/data/DataError.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TabPages.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvo::multiyear {

namespace {

// The literals hold Polish letters as UTF-8 bytes, so captions must go through this helper or
// fromUtf8. QLatin1String is kept for plain ASCII such as object names and column names.
QString s(const char* t) { return QString::fromUtf8(t); }

// Background of changed rows in the financing grid. markChanges writes the same colour as text in
// a style sheet, so the two have to be altered together.
const QColor kChanged(192, 220, 192);

// The part of an editor control a change marks: the text of a rich-text editor, not its toolbar.
QWidget* markedPart(QWidget* editor)
{
    // The cast gives null for an ordinary control, which is then marked itself. markChanges and
    // clearMarks both ask here, so a style is removed from the same widget it was put on.
    if (auto* rich = dynamic_cast<core::TRichEdytor*>(editor)) return rich->Tresc;
    return editor;
}

QPushButton* button(const char* caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// A lookup over a dataset: the empty text first, then `shown` of every row with its key.
void fillLookup(QComboBox* box, data::DataSet& ds, const char* key, const std::function<QString(data::DataSet&)>& shown,
                const QString& empty = s("wybierz ..."))
{
    box->clear();
    // The first item carries a null key. chooseData finds it for a null value, and chosen hands
    // that null back to the row.
    box->addItem(empty, QVariant());
    // A closed dataset leaves the box with just its empty item, which stays usable.
    if (!ds.Active()) return;
    // The loop moves the dataset's own cursor, and these tables are shared with other lookups of
    // the module. The bookmark puts the cursor back where the caller had it.
    const data::Bookmark b = ds.GetBookmark();
    for (ds.First(); !ds.Eof(); ds.Next()) box->addItem(shown(ds), ds.FieldByName(key).Value());
    ds.GotoBookmark(b);
}

// Shows the item that holds the row's value `v` ("wybierz ..." for none). A value the list does not
// offer (0, a programme or type no longer valid, a letter outside the list) shows no item at all:
// the box never stands for a value the row does not hold.
void chooseData(QComboBox* box, const QVariant& v)
{
    // Keys are compared as trimmed text, so a number 5 matches an item keyed "5" and a padded "M
    // " matches the item "M".
    const QString want = v.isNull() ? QString() : v.toString().trimmed();
    int found = -1;
    for (int i = 0; i < box->count() && found < 0; ++i) {
        const QVariant d = box->itemData(i);
        // Null matches just an item whose key is null, and a non-null value skips such items, so
        // an empty string in the row is not mistaken for the empty choice. The loop ends at the
        // first match.
        if (v.isNull() ? d.isNull() : (!d.isNull() && d.toString().trimmed() == want)) found = i;
    }
    // Index -1 clears the box. That is what chosen tests for, and it is how a value outside the
    // list gets through an edit without being replaced.
    box->setCurrentIndex(found);
}

// What the box gives back for the row whose value is `stored`: that value itself while the box
// shows no item or the item that holds it, else the item the user chose.
QVariant chosen(QComboBox* box, const QVariant& stored)
{
    // No item shown means the list did not offer the stored value and the user picked nothing, so
    // the row keeps what it had.
    if (box->currentIndex() < 0) return stored;
    const QVariant d = box->currentData();
    // Both null, or both non-null with the same trimmed text, counts as unchanged. The stored
    // variant is returned instead of the item's key: with "M  " stored and the item "M" chosen,
    // the result stays "M  ", with its type and padding, and does not turn into a difference.
    if (d.isNull() == stored.isNull() && (d.isNull() || d.toString().trimmed() == stored.toString().trimmed())) return stored;
    return d;
}

QString amountText(const Decimal& v) { return FormatAmount(v).trimmed(); }

// Whether an amount editor holds a number (or nothing): what is not one is never taken for a
// missing value or a zero. These amounts take no percent sign.
bool holdsNumber(const QLineEdit* e, int scale)
{
    const QString t = e->text().trimmed();
    // Empty text passes as "nothing entered". The percent sign is tested before the parser is
    // asked, so "5%" is turned away whatever the parser would make of it.
    return t.isEmpty() || (!t.endsWith(QLatin1Char('%')) && ParseForecastAmount(t, scale).value);
}

// Why the amount an editor holds is not taken (empty when it is): text that is no number (named
// with its field) or a number the amounts cannot hold, more than two decimals naming the field.
QString amountRefusal(const QLineEdit* e, int scale)
{
    if (!holdsNumber(e, scale)) {
        // A specific reason from the parser is passed on as it is. The general "not a number"
        // text, or no reason at all, as can happen for an entry refused here for its percent sign,
        // is replaced below by a message that names the field and quotes the entry.
        const QString refused = ParseForecastAmount(e->text(), scale).refused;
        if (!refused.isEmpty() && refused != kForecastNotANumber) return refused;
        const QString field = ui::EditorCaption(e);
        if (field.isEmpty()) return kForecastNotANumber;
        // Both strings go into a single arg call. With two chained calls, a "%1" or "%2" inside
        // the first inserted text would itself be filled in by the second call.
        return s("Wpisana wartość w polu \"%1\" nie jest liczbą: \"%2\".").arg(field, e->text().trimmed());
    }
    // The limit is two decimals even where the scale is 4: 12,345 fits the wider scale but is
    // still refused here. The check reports by throwing, and the catch turns that into the
    // returned text so that callers deal with one form of refusal.
    try {
        ui::CheckTypedDecimals(e->text(), 2, ui::EditorCaption(e));
    } catch (const data::Refusal& r) {
        return r.text();
    }
    return {};
}

// The amount editors as they stand before they are taken: the first whose amount is refused
// (amountRefusal) says why; the editor keeps the focus with its text selected, also under a click
// into it, and what is typed next replaces it.
bool amountsTyped(std::initializer_list<std::pair<QLineEdit*, int>> editors)
{
    for (const auto& [e, scale] : editors) {
        // Callers may pass fields of panels that are closed just now. finOk hands over the change
        // fields and the add field together, and this test limits the check to the panel the user
        // sees.
        if (!e->isVisible()) continue;
        const QString refused = amountRefusal(e, scale);
        if (refused.isEmpty()) continue;
        // The message comes first and the selection second, because the dialog takes the focus
        // while it is open and the field has to get it back afterwards.
        ui::dialogs().error(refused);
        ui::SelectRefused(e);
        return false;
    }
    return true;
}

// A page's controls made whole out of sight, put on their tab page and shown at once: children
// added to a page already shown would only show on the next pass of the event loop.
void placeOnPage(QWidget* tab, QWidget* content)
{
    // The tab page receives its layout here and a widget can hold one layout, so this may run once
    // for a page. The build methods ensure that with their early return.
    auto* outer = new QVBoxLayout(tab);
    outer->addWidget(content);
    content->show();
}

}  // namespace

TfrmWnioskiWPI::TfrmWnioskiWPI(TdtmWnioskiWPI& dm, QWidget* parent) : ui::GuardedDialog(parent), dm_(dm)
{
    setObjectName(s("frmWnioskiWPI"));
    const bool wpf = dm_.WpfYear();
    setWindowTitle(wpf ? s("Wnioski WPF") : s("Wnioski WPI"));
    resize(1100, 720);
    auto* root = new QVBoxLayout(this);
    // The label is made before the requests page because UpdateStates writes to it, and the
    // handlers set while that page is built can call UpdateStates.
    lblHeader = new QLabel(this);
    lblHeader->setObjectName(s("lblHeader"));
    root->addWidget(lblHeader);
    pgWnioski = new QTabWidget(this);
    pgWnioski->setObjectName(s("pgWnioski"));
    root->addWidget(pgWnioski, 1);
    buildRequestsPage();
    // The items', the request's texts', the task editor's and the task versions' pages are filled
    // when first shown: the items' grids and source lookup, the editor's three rich-text editors
    // with their toolbars and lookups and the versions' grids over every task are most of the
    // window's making, and the window opens on the requests.
    tabPozycje = new QWidget;
    tabPozycje->setObjectName(s("tabPozycje"));
    tabInfo = new QWidget;
    tabInfo->setObjectName(s("tabInfo"));
    tabEdycja = new QWidget;
    tabEdycja->setObjectName(s("tabEdycja"));
    tabWersje = new QWidget;
    tabWersje->setObjectName(s("tabWersje"));
    // The order fixes the tab indexes used elsewhere as plain numbers: 0 to 2 are the list pages
    // switched by showListPages, 3 is the editor and 4 the versions. Inserting or moving a page
    // means changing those numbers too. The last two are passed with false and are turned visible
    // when an edit or a choice of a task starts.
    ui::AddPages(pgWnioski, {{tabWnioski, s("Wnioski")},
                             {tabPozycje, s("Pozycje wniosku")},
                             {tabInfo, s("Informacje ddodatkowe")},
                             {tabEdycja, s("Edycja zadania"), false},
                             {tabWersje, s("Obowiązujace wersje"), false}});
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    btnZamknij = button("&Zamknij", "btnZamknij", this);
    bottom->addWidget(btnZamknij);
    root->addLayout(bottom);
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { reject(); });

    // Entering the items goes to the first item; the requests page stays while the unit has none.
    ui::connectGuarded(pgWnioski, &QTabWidget::currentChanged, this, [this](int index) {
        QWidget* page = pgWnioski->widget(index);
        if (page == tabPozycje || page == tabInfo) {
            if (dm_.qryWnioskiWPI.IsEmpty()) {
                // Going back to the requests page raises currentChanged again, and that inner call
                // runs UpdateStates. The outer call has nothing left to do and returns.
                pgWnioski->setCurrentWidget(tabWnioski);
                return;
            }
            if (page == tabPozycje) {
                // The page is built before the cursor moves, because itemMoved fills the grid,
                // totals and year list that buildItemsPage creates. itemMoved is called directly
                // so that the financing is loaded for the current request even if First finds the
                // cursor already on the first row.
                buildItemsPage();
                dm_.qryWnioskiWPI_Zad.First();
                itemMoved();
            } else {
                buildInfoPage();
                fillInfo();
            }
        }
        UpdateStates();
    });
    // The scroll handlers were set in buildRequestsPage, so this move already has its listeners.
    // The closing UpdateStates covers the case in which neither this move nor the page selection
    // triggers one.
    dm_.qryJB.First();
    pgWnioski->setCurrentWidget(tabWnioski);
    UpdateStates();
}

// ---------------------------------------------------------------- the requests page

void TfrmWnioskiWPI::buildRequestsPage()
{
    // Built at once, unlike the other pages, because the dialog opens on it. Besides the controls
    // it sets the handlers on the unit and request datasets. They capture this form and have to be
    // taken off before the form goes, which ShowWnioskiWPI does.
    tabWnioski = new QWidget;
    tabWnioski->setObjectName(s("tabWnioski"));
    auto* h = new QHBoxLayout(tabWnioski);
    auto* units = new QGroupBox(s("Jednostki budżetowe"), tabWnioski);
    auto* ul = new QVBoxLayout(units);
    auto* search = new QHBoxLayout;
    edSzukajKod = new QLineEdit(units);
    edSzukajKod->setObjectName(s("edSzukajKod"));
    edSzukajKod->setPlaceholderText(s("(po kodzie)"));
    edSzukajNazwa = new QLineEdit(units);
    edSzukajNazwa->setObjectName(s("edSzukajNazwa"));
    edSzukajNazwa->setPlaceholderText(s("(po nazwie)"));
    search->addWidget(edSzukajKod);
    search->addWidget(edSzukajNazwa);
    ul->addLayout(search);
    gridJB = new ui::DataGrid(&dm_.qryJB, units);
    gridJB->setObjectName(s("gridJB"));
    gridJB->declareColumns({{s("KOD_JB"), s("Kod"), 8}, {s("NAZWA"), s("Nazwa"), 30}, {s("TYP_JB_N"), s("Typ"), 16}});
    // The name takes the room the code and the type leave: the type stays in sight.
    gridJB->stretchField(s("NAZWA"));
    ul->addWidget(gridJB, 1);
    cbUkryj = new QCheckBox(s("Ukryj jednostki bez wniosków"), units);
    cbUkryj->setObjectName(s("cbUkryj"));
    ul->addWidget(cbUkryj);
    h->addWidget(units, 2);
    for (QLineEdit* e : {edSzukajKod, edSzukajNazwa}) {
        const QString field = e == edSzukajKod ? s("KOD_JB") : s("NAZWA");
        // textEdited is raised by typing and not by clear or setText, so emptying the other search
        // box below does not start a search from there and send the list back to its first row.
        ui::connectGuarded(e, &QLineEdit::textEdited, this, [this, e, field](const QString& text) {
            (e == edSzukajKod ? edSzukajNazwa : edSzukajKod)->clear();
            data::DataSet& jb = dm_.qryJB;
            if (text.isEmpty()) {
                jb.First();
                return;
            }
            // The rows are read by index without moving the cursor, so units passed over on the
            // way do not reload their requests. The cursor moves once, to the first unit whose
            // value starts with the typed text, ignoring case. With no match the current unit
            // stays.
            for (int i = 0; i < jb.RecordCount(); ++i)
                if (jb.ValueAt(i, jb.FieldByName(field).Index()).toString().startsWith(text, Qt::CaseInsensitive)) {
                    jb.MoveToIndex(i);
                    return;
                }
        });
    }
    ui::connectGuarded(cbUkryj, &QCheckBox::toggled, this, [this](bool on) {
        // Hiding units can leave another unit, or none, as the current one, so header and buttons
        // are worked out again.
        dm_.SetHideUnitsWithoutRequests(on);
        UpdateStates();
    });

    auto* right = new QVBoxLayout;
    auto* requests = new QGroupBox(s("Wnioski"), tabWnioski);
    auto* rl = new QVBoxLayout(requests);
    gridWnioski = new ui::DataGrid(&dm_.qryWnioskiWPI, requests);
    gridWnioski->setObjectName(s("gridWnioski"));
    gridWnioski->declareColumns({{s("NR_W"), s("Numer"), 12},
                                 {s("DATA_W"), s("Data"), 10},
                                 {s("C_STATUS"), s("Status"), 16},
                                 {s("NR_U"), s("Uchwała"), 10},
                                 {s("DATAZATW"), s("Data zatwierdzenia"), 10},
                                 {s("DECYZJAJST"), s("Data decyzji"), 16}});
    rl->addWidget(gridWnioski, 1);
    // Included requests bold; rejected red, archived purple, verified green, working blue; the
    // current row in its colour on a light background.
    gridWnioski->tableModel()->cellRole = [this](int row, int, int role) -> QVariant {
        // The view asks for many roles for each cell it paints. Roles other than font and colours
        // are answered with an empty variant before any field is read.
        if (role != Qt::FontRole && role != Qt::ForegroundRole && role != Qt::BackgroundRole) return {};
        const data::DataSet& d = dm_.qryWnioskiWPI;
        // The style is taken from the row being painted through ValueAt, since
        // FieldByName(...).Value() would give the current row for the whole list. A filled date
        // stands for approved and for verified, whatever time it holds, and the last argument
        // tells whether this is the current row.
        const TRequestRowStyle st = RequestRowStyle(d.ValueAt(row, d.FieldByName("STATUS").Index()).toInt(),
                                                    !d.ValueAt(row, d.FieldByName("DATAZATW").Index()).isNull(),
                                                    !d.ValueAt(row, d.FieldByName("DATAWERYF").Index()).isNull(), row == d.CurrentIndex());
        const auto colour = [](const std::optional<TRgbColour>& c) { return c ? QVariant(QColor(c->r, c->g, c->b)) : QVariant(); };
        if (role == Qt::FontRole) {
            if (!st.bold) return {};
            // The copy starts from the grid's own font, so bold rows keep its family and size.
            QFont f = gridWnioski->font();
            f.setBold(true);
            return f;
        }
        return colour(role == Qt::ForegroundRole ? st.foreground : st.background);
    };
    ui::KeepCellColoursWhenSelected(gridWnioski);
    // The status boxes stand in two rows of four under the list: in one row beside the units they
    // made the window wider than a 1280 px screen.
    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel(s("Pokaż wnioski: "), requests), 0, 0);
    const char* names[6] = {"robocze", "zatwierdzone", "zweryfikowane", "przyjęte", "odrzucone", "archiwalne"};
    for (int i = 0; i < 6; ++i) {
        cbFiltr[i] = new QCheckBox(QString::fromUtf8(names[i]), requests);
        cbFiltr[i]->setObjectName(s("cbFiltr") + QString::number(i));
        // The first four states start ticked; rejected and archived start off. applyFilter is not
        // run while the page is built, so these ticks have to agree with the filter the module
        // starts with.
        cbFiltr[i]->setChecked(i < 4);
        // Boxes 0 to 3 go to row 0, columns 1 to 4. Box 4 lands in row 1, column 1 and box 5 in
        // row 1, column 2, which leaves column 3 of that row for cbWszystkie.
        filters->addWidget(cbFiltr[i], i / 4, 1 + i % 4);
        // clicked is raised by the user's click and not by setChecked in code, so the filter is
        // applied once per click.
        ui::connectGuarded(cbFiltr[i], &QCheckBox::clicked, this, [this] { applyFilter(); });
    }
    cbWszystkie = new QCheckBox(s("Wszystkie"), requests);
    cbWszystkie->setObjectName(s("cbWszystkie"));
    filters->addWidget(cbWszystkie, 1, 3);
    filters->setColumnStretch(5, 1);
    ui::connectGuarded(cbWszystkie, &QCheckBox::clicked, this, [this] { applyFilter(); });
    rl->addLayout(filters);
    right->addWidget(requests, 1);
    h->addLayout(right, 3);

    auto* buttons = new QVBoxLayout;
    btnNowyWniosek = button("Nowy wniosek", "btnNowyWniosek", tabWnioski);
    // The checked state of this button is the open state of the number band. Code closes the band
    // by unchecking the button, and the toggled handler does the hiding, so the two cannot drift
    // apart.
    btnNowyWniosek->setCheckable(true);
    bandNowy = new QGroupBox(tabWnioski);
    bandNowy->setObjectName(s("bandNowy"));
    auto* bl = new QFormLayout(bandNowy);
    edNumer = new QLineEdit(bandNowy);
    edNumer->setObjectName(s("edNumer"));
    edNumer->setMaxLength(25);
    bl->addRow(s("Numer:"), edNumer);
    btnNowyOK = button("OK", "btnNowyOK", bandNowy);
    btnNowyAnuluj = button("Anuluj", "btnNowyAnuluj", bandNowy);
    auto* bb = new QHBoxLayout;
    bb->addWidget(btnNowyOK);
    bb->addWidget(btnNowyAnuluj);
    bl->addRow(bb);
    bandNowy->setVisible(false);
    buttons->addWidget(btnNowyWniosek);
    buttons->addWidget(bandNowy);
    btnZatwierdz = button("Zatwierdź", "btnZatwierdz", tabWnioski);
    btnWeryfikuj = button("Weryfikuj (wer. ostat.)", "btnWeryfikuj", tabWnioski);
    btnWlacz = button("Włącz do uchwały", "btnWlacz", tabWnioski);
    btnUsunZUchwaly = button("Usuń z uchwały", "btnUsunZUchwaly", tabWnioski);
    btnOdrzuc = button("Odrzuć", "btnOdrzuc", tabWnioski);
    btnArchiwum = button("Przenieś do archiwum", "btnArchiwum", tabWnioski);
    using A = TdtmWnioskiWPI::TAction;
    // Each button is tied to its workflow action here. UpdateStates enables the same six buttons
    // one by one, so a new action needs an entry in both places.
    const std::pair<QPushButton*, A> actions[] = {{btnZatwierdz, A::Approve}, {btnWeryfikuj, A::Verify}, {btnWlacz, A::Include},
                                                  {btnUsunZUchwaly, A::Exclude}, {btnOdrzuc, A::Reject}, {btnArchiwum, A::Archive}};
    for (const auto& [b, a] : actions) {
        buttons->addWidget(b);
        // The action is copied under its own name because C++17 does not let a lambda capture a
        // structured binding directly. The request's id, in contrast, is read at the click, so the
        // action applies to the request current then.
        ui::connectGuarded(b, &QPushButton::clicked, this, [this, a = a] {
            dm_.Run(a, dm_.CurrentRequest().id);
            UpdateStates();
        });
    }
    buttons->addStretch();
    h->addLayout(buttons);

    ui::connectGuarded(btnNowyWniosek, &QPushButton::toggled, this, [this](bool on) {
        bandNowy->setVisible(on);
        // Enter in the number stores the request; without this the dialog's default button took it
        // and hid the band with nothing stored.
        btnNowyOK->setDefault(on);
        if (on) {
            edNumer->clear();
            edNumer->setFocus();
        }
    });
    ui::connectGuarded(btnNowyOK, &QPushButton::clicked, this, [this] { newRequest(); });
    ui::connectGuarded(btnNowyAnuluj, &QPushButton::clicked, this, [this] {
        edNumer->clear();
        btnNowyWniosek->setChecked(false);
    });
    // A click on the request already selected opens its items; the first click only selects.
    ui::connectGuarded(gridWnioski, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { requestClicked(i.row()); });
    // clickedRow_ is an index into the previous unit's list. Without the reset, one click on the
    // same row number under another unit could count as a second click and open its items.
    dm_.qryJB.AfterScroll = [this](data::DataSet&) {
        clickedRow_ = -1;
        UpdateStates();
    };
    // Both events are needed: a scroll reports another current request, and an open reports a
    // refilled list, which may hold no request at all.
    dm_.qryWnioskiWPI.AfterScroll = [this](data::DataSet&) { UpdateStates(); };
    dm_.qryWnioskiWPI.AfterOpen = [this](data::DataSet&) { UpdateStates(); };
}

void TfrmWnioskiWPI::requestClicked(int row)
{
    // Two clicks in a row on one request open it: the first click on row 2 stores 2, the second
    // finds 2 and switches pages. Comparing with the dataset's current index too rules out a
    // remembered row that the cursor has since left. Resetting to -1 means that, after a return to
    // the list, two clicks are needed again.
    if (row == clickedRow_ && dm_.qryWnioskiWPI.CurrentIndex() == row) {
        clickedRow_ = -1;
        pgWnioski->setCurrentWidget(tabPozycje);
        return;
    }
    clickedRow_ = row;
}

void TfrmWnioskiWPI::applyFilter()
{
    const bool all = cbWszystkie->isChecked();
    std::vector<TRequestFilter> ticked;
    // The box index is cast straight to TRequestFilter, so the six captions in buildRequestsPage
    // have to stand in the order of that enum's values 0 to 5.
    for (int i = 0; i < 6; ++i) {
        // Under "Wszystkie" the boxes are disabled but keep their ticks, so unticking it brings
        // back the former choice.
        cbFiltr[i]->setEnabled(!all);
        if (cbFiltr[i]->isChecked()) ticked.push_back(TRequestFilter(i));
    }
    dm_.SetStatusFilter(ticked, all);
    UpdateStates();
}

void TfrmWnioskiWPI::newRequest()
{
    // The unit's id doubles as a flag: 0 means there is no current unit, and then nothing can be
    // created.
    const int unit = dm_.CurrentUnit();
    if (!unit) return;
    // A duplicate keeps the band open with its number.
    if (dm_.NewRequest(unit, edNumer->text()) == 0) return;
    // Reached once the request is stored. Unchecking the button closes the band through its
    // toggled handler.
    edNumer->clear();
    btnNowyWniosek->setChecked(false);
    UpdateStates();
}

// Derives header and control states afresh from the module, so it can be called after a change
// without knowing what changed. It also refreshes itemsEditable_, which fillEditor and finOk read,
// so those two rely on an earlier call here. It runs before the lazily built pages exist and
// therefore tests for their controls.
void TfrmWnioskiWPI::UpdateStates()
{
    const TRequestRow r = dm_.CurrentRequest();
    const TRequestState st = r.State();
    const bool write = dm_.CanWrite();
    const TWorkflowButtons b = dm_.Buttons();
    btnZatwierdz->setEnabled(b.approve);
    btnWeryfikuj->setEnabled(b.verify);
    btnWlacz->setEnabled(b.include);
    btnUsunZUchwaly->setEnabled(b.exclude);
    btnOdrzuc->setEnabled(b.reject);
    btnArchiwum->setEnabled(b.archive);
    btnNowyWniosek->setEnabled(write && dm_.CurrentUnit() != 0);
    // A closed or empty unit list gives an empty name, so no field is read where there is no row.
    const QString unit = dm_.qryJB.Active() && !dm_.qryJB.IsEmpty() ? dm_.qryJB.FieldByName("NAZWA").AsString().trimmed() : QString();
    // Before any request of the unit there is no number or status to show.
    const QString request = r.id ? s("%1 (%2)").arg(r.nr, RequestStatusText(r.status, st.approved, st.verified)) : s("brak");
    lblHeader->setText(s("Jednostka: %1   Wniosek: %2   Uchwała: %3").arg(unit, request, dm_.ResolutionHeader()));
    itemsEditable_ = ItemsEditable(st, write);
    const bool hasRequest = r.id != 0;
    // The texts' and the items' controls exist once their page was first shown; building it sets
    // them here.
    if (btnEdytujTresc) {
        btnEdytujTresc->setEnabled(hasRequest && write);
        btnEdytujUwagi->setEnabled(hasRequest && write);
    }
    // From here on the controls belong to the items page. gridPozycje is null until buildItemsPage
    // has run, and the rest of the method has nothing to set before that.
    if (!gridPozycje) return;
    const bool hasItems = dm_.qryWnioskiWPI_Zad.Active() && !dm_.qryWnioskiWPI_Zad.IsEmpty();
    // Where the items may not change, the editing controls are hidden rather than greyed. Details
    // and printing stay in sight and depend just on there being an item.
    for (QWidget* w : {static_cast<QWidget*>(btnUsunPozycje), static_cast<QWidget*>(btnEdytujPozycje), static_cast<QWidget*>(btnNoweZadanie),
                       pnlZrFin})
        w->setVisible(itemsEditable_);
    btnEdytujPozycje->setEnabled(hasItems);
    btnUsunPozycje->setEnabled(hasItems);
    btnDrukuj->setEnabled(hasItems);
    btnSzczegoly->setEnabled(hasItems);
    // The loop above showed the financing buttons by the state of the request alone. Details
    // opened on a request that may still change would pass that test, so the panel is hidden again
    // in the editor unless a writable edit is in progress.
    if (pgWnioski->currentWidget() == tabEdycja && !(dm_.Edit().active && !dm_.Edit().readOnly)) pnlZrFin->setVisible(false);
    if (pgWnioski->currentWidget() == tabPozycje || pgWnioski->currentWidget() == tabEdycja) {
        // The row is -1 when nothing is selected, which disables changing an amount. Removal is
        // decided by the grid, which compares the row with the stored financing.
        const int row = gridZrFin->currentRow();
        btnUsunZmiane->setEnabled(dm_.grid.CanRemove(row, dm_.stored));
        btnZmienKwote->setEnabled(row >= 0);
    }
    // A source is added to an item (or to the proposal in the editor): none without one.
    btnDodajZrodlo->setEnabled(dm_.Edit().active || dm_.CurrentItemTask() != 0);
}

// ---------------------------------------------------------------- the items page

void TfrmWnioskiWPI::buildItemsPage()
{
    // gridPozycje doubles as the "already built" mark. Both the page switch and showEditor call
    // this method, and the second call must not create the controls and connections again.
    if (gridPozycje) return;
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    grpZadania = new QGroupBox(dm_.WpfYear() ? s("Zadania WPF") : s("Zadania WPI"), page);
    auto* gl = new QVBoxLayout(grpZadania);
    gridPozycje = new ui::DataGrid(&dm_.qryWnioskiWPI_Zad, grpZadania);
    gridPozycje->setObjectName(s("gridPozycje"));
    gridPozycje->declareColumns({{s("KOD_Z"), s("Kod"), 10}, {s("NAZWA"), s("Nazwa"), 40}, {s("C_STAT_KONTR"), s("Status"), 34}});
    gl->addWidget(gridPozycje);
    top->addWidget(grpZadania, 3);
    auto* ib = new QVBoxLayout;
    btnNoweZadanie = new QToolButton(page);
    btnNoweZadanie->setObjectName(s("btnNoweZadanie"));
    btnNoweZadanie->setText(s("Nowe zadanie   |"));
    btnNoweZadanie->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(btnNoweZadanie);
    actNoweZadanie = menu->addAction(s("Nowe zadanie"));
    actWybierzZadanie = menu->addAction(s("Wybierz zadanie do zmiany"));
    btnNoweZadanie->setMenu(menu);
    btnEdytujPozycje = button("Edytuj pozycję", "btnEdytujPozycje", page);
    btnUsunPozycje = button("Usuń pozycję", "btnUsunPozycje", page);
    btnSzczegoly = button("Zobacz szczegóły", "btnSzczegoly", page);
    btnDrukuj = button("Drukuj", "btnDrukuj", page);
    for (QWidget* w : {static_cast<QWidget*>(btnNoweZadanie), static_cast<QWidget*>(btnEdytujPozycje), static_cast<QWidget*>(btnUsunPozycje),
                       static_cast<QWidget*>(btnSzczegoly), static_cast<QWidget*>(btnDrukuj)})
        ib->addWidget(w);
    ib->addStretch();
    top->addLayout(ib);
    auto* totals = new QGroupBox(s("Podsumowanie"), page);
    auto* tf = new QFormLayout(totals);
    // The label pointer is taken by reference, so the call fills the form's member. showTotals
    // later writes through those members.
    const auto total = [&](QLabel*& l, const char* caption, const char* name) {
        l = new QLabel(totals);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tf->addRow(QString::fromUtf8(caption), l);
    };
    total(lblDataOd, "Data rozpoczęcia", "lblDataOd");
    total(lblDataDo, "Data zakończenia", "lblDataDo");
    total(lblWartoscK, "Wartość kosztorysowa", "lblWartoscK");
    total(lblNaklady, "Nakłady z lat ubiegłych", "lblNaklady");
    total(lblLimity, "Planowane limity", "lblLimity");
    total(lblBudzet, "Budżet na rok bieżący", "lblBudzet");
    total(lblKoszty, "Łączne koszty finansowe", "lblKoszty");
    total(lblRoznica, "Różnica", "lblRoznica");
    top->addWidget(totals, 2);
    v->addLayout(top, 1);

    // The financing grid and its buttons sit in a box of their own because the box is moved as a
    // whole: showEditor takes it into the editor and afterEditorClosed returns it here.
    // itemsLayout_ remembers the layout it comes back to.
    finBox_ = new QWidget(page);
    finBox_->setObjectName(s("finBox"));
    auto* fv = new QVBoxLayout(finBox_);
    fv->setContentsMargins(0, 0, 0, 0);
    itemsLayout_ = v;
    gridZrFin = new QTableWidget(0, 7, finBox_);
    gridZrFin->setObjectName(s("gridZrFin"));
    // showGrid fills the cells in exactly this order and treats columns 3 and up as amounts, so a
    // column added here has to be added there.
    gridZrFin->setHorizontalHeaderLabels({s("Rok"), s("Kod"), s("Skrót"), s("Plan"), s("Zwiększenie"), s("Zmniejszenie"), s("Plan po zmianie")});
    gridZrFin->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridZrFin->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridZrFin->setSelectionMode(QAbstractItemView::SingleSelection);
    gridZrFin->horizontalHeader()->setStretchLastSection(true);
    // Two rows stand whole under the header whatever else the page holds.
    gridZrFin->setMinimumHeight(gridZrFin->horizontalHeader()->sizeHint().height() + 2 * gridZrFin->verticalHeader()->defaultSectionSize() +
                                2 * gridZrFin->frameWidth() + 2);
    fv->addWidget(gridZrFin, 1);

    pnlZrFin = new QWidget(finBox_);
    pnlZrFin->setObjectName(s("pnlZrFin"));
    auto* pl = new QHBoxLayout(pnlZrFin);
    pl->setContentsMargins(0, 0, 0, 0);
    btnZmienKwote = button("Zmień kwotę", "btnZmienKwote", pnlZrFin);
    btnDodajZrodlo = button("Dodaj źródło", "btnDodajZrodlo", pnlZrFin);
    btnUsunZmiane = button("Usuń zmianę", "btnUsunZmiane", pnlZrFin);
    pl->addWidget(btnZmienKwote);
    pl->addWidget(btnDodajZrodlo);
    pl->addWidget(btnUsunZmiane);
    // The change and add fields stand in one line beside their buttons: opening them takes no
    // row of the grid above.
    const auto field = [](QHBoxLayout* line, const char* caption, QWidget* w) {
        auto* label = new QLabel(QString::fromUtf8(caption), w->parentWidget());
        label->setBuddy(w);  // names the field in a refusal
        line->addWidget(label);
        line->addWidget(w);
    };
    pnlZmiana = new QWidget(pnlZrFin);
    auto* zl = new QHBoxLayout(pnlZmiana);
    zl->setContentsMargins(0, 0, 0, 0);
    edZwiekszenie = new QLineEdit(pnlZmiana);
    edZwiekszenie->setObjectName(s("edZwiekszenie"));
    edZmniejszenie = new QLineEdit(pnlZmiana);
    edZmniejszenie->setObjectName(s("edZmniejszenie"));
    edPlanPo = new QLineEdit(pnlZmiana);
    edPlanPo->setObjectName(s("edPlanPo"));
    field(zl, "Zwiększenie:", edZwiekszenie);
    field(zl, "Zmniejszenie:", edZmniejszenie);
    field(zl, "Plan po zmianie:", edPlanPo);
    pnlDodaj = new QWidget(pnlZrFin);
    auto* dl = new QHBoxLayout(pnlDodaj);
    dl->setContentsMargins(0, 0, 0, 0);
    cbRok = new QComboBox(pnlDodaj);
    cbRok->setObjectName(s("cbRok"));
    lcZrodlo = new QComboBox(pnlDodaj);
    lcZrodlo->setObjectName(s("lcZrodlo"));
    edKwota = new QLineEdit(pnlDodaj);
    edKwota->setObjectName(s("edKwota"));
    field(dl, "Rok:", cbRok);
    field(dl, "Źródło:", lcZrodlo);
    field(dl, "Kwota:", edKwota);
    pl->addWidget(pnlZmiana);
    pl->addWidget(pnlDodaj);
    btnFinOk = button("Ok", "btnFinOk", pnlZrFin);
    btnFinAnuluj = button("Anuluj", "btnFinAnuluj", pnlZrFin);
    pl->addWidget(btnFinOk);
    pl->addWidget(btnFinAnuluj);
    pl->addStretch();
    fv->addWidget(pnlZrFin);
    v->addWidget(finBox_, 1);
    for (QWidget* w : {pnlZmiana, pnlDodaj, static_cast<QWidget*>(btnFinOk), static_cast<QWidget*>(btnFinAnuluj)}) w->setVisible(false);
    // The first item is blank and has a null key, which finOk turns into the source id 0.
    fillLookup(lcZrodlo, dm_.tblS_ZrFin, "ID_ZRFIN", [](data::DataSet& d) { return d.FieldByName("SKROT").AsString().trimmed(); }, QString());

    ui::connectGuarded(gridZrFin, &QTableWidget::currentCellChanged, this, [this] { UpdateStates(); });
    ui::connectGuarded(btnZmienKwote, &QPushButton::clicked, this, [this] {
        const int row = gridZrFin->currentRow();
        if (row < 0) return;
        // The fields start from the row's current amounts, including a change made before, and not
        // from the bare plan.
        const TFinRow& r = dm_.grid.Rows()[size_t(row)];
        edZwiekszenie->setText(amountText(r.zw));
        edZmniejszenie->setText(amountText(r.zm));
        edPlanPo->setText(amountText(r.po));
        // finAdding_ tells finOk which of the two panels "Ok" belongs to, since both share the
        // same Ok and Anuluj buttons.
        finAdding_ = false;
        // The grid is locked while the fields are open. finOk looks up the selected row again, so
        // a selection moved in between would put the amounts on another row.
        gridZrFin->setEnabled(false);
        for (QWidget* w : {btnZmienKwote, btnDodajZrodlo, btnUsunZmiane}) w->setVisible(false);
        for (QWidget* w : {pnlZmiana, static_cast<QWidget*>(btnFinOk), static_cast<QWidget*>(btnFinAnuluj)}) w->setVisible(true);
        edZwiekszenie->setFocus();
    });
    ui::connectGuarded(btnDodajZrodlo, &QPushButton::clicked, this, [this] {
        // The years depend on the period of the item or of the dates in the editor, which may have
        // changed since the list was last filled.
        fillYearList();
        lcZrodlo->setCurrentIndex(0);
        edKwota->setText(s("0"));
        finAdding_ = true;
        gridZrFin->setEnabled(false);
        for (QWidget* w : {btnZmienKwote, btnDodajZrodlo, btnUsunZmiane}) w->setVisible(false);
        for (QWidget* w : {pnlDodaj, static_cast<QWidget*>(btnFinOk), static_cast<QWidget*>(btnFinAnuluj)}) w->setVisible(true);
        cbRok->setFocus();
    });
    ui::connectGuarded(lcZrodlo, &QComboBox::currentIndexChanged, this, [this] {
        const QVariant id = lcZrodlo->currentData();
        // The box shows the short name, so the tooltip gives the full one. The blank item clears
        // it.
        lcZrodlo->setToolTip(id.isNull() ? QString() : dm_.tblS_ZrFin.Lookup(s("ID_ZRFIN"), {id}, s("NAZWA")).toString().trimmed());
    });
    // Leaving a field (or Enter in it) sets the other two.
    const auto plan = [this] {
        const int row = gridZrFin->currentRow();
        // Without a selected row the plan counts as zero at scale 4, the scale at which the
        // amounts are parsed here.
        return row >= 0 ? dm_.grid.Rows()[size_t(row)].plan : Decimal(0, 4);
    };
    const auto show = [this](const TFinAmounts& a) {
        edZwiekszenie->setText(amountText(a.zw));
        edZmniejszenie->setText(amountText(a.zm));
        edPlanPo->setText(amountText(a.po));
    };
    // What the fields hold when one is left: a zero in one keeps the other.
    const auto fields = [this] {
        // The handlers below run this after numbers() has passed, so the fallback to zero serves
        // an empty field and does not hide a wrong entry.
        const auto read = [](const QLineEdit* e) { return Decimal::parse(e->text(), 4).value_or(Decimal(0, 4)); };
        return TFinAmounts{read(edZwiekszenie), read(edZmniejszenie), read(edPlanPo)};
    };
    // A field whose amount is refused keeps its text and sets nothing (never rounded to the grosz
    // shown): Enter in it says why at once, "Ok" says it for every field.
    const auto numbers = [this] {
        return amountRefusal(edZwiekszenie, 4).isEmpty() && amountRefusal(edZmniejszenie, 4).isEmpty() && amountRefusal(edPlanPo, 4).isEmpty();
    };
    for (QLineEdit* e : {edZwiekszenie, edZmniejszenie, edPlanPo, edKwota})
        ui::connectGuarded(e, &QLineEdit::returnPressed, this, [e] { amountsTyped({{e, 4}}); });
    // Leaving the field recomputes the whole trio from its text, the other two fields and the
    // row's plan. show writes with setText, which does not raise editingFinished, so updating the
    // other fields does not set off their handlers in turn.
    ui::connectGuarded(edZwiekszenie, &QLineEdit::editingFinished, this, [this, plan, show, fields, numbers] {
        if (numbers()) show(OnIncrease(fields(), plan(), edZwiekszenie->text()));
    });
    ui::connectGuarded(edZmniejszenie, &QLineEdit::editingFinished, this, [this, plan, show, fields, numbers] {
        if (numbers()) show(OnDecrease(fields(), plan(), edZmniejszenie->text()));
    });
    // Here the typed plan alone, set against the row's plan, determines the result, so the former
    // increase and decrease are not passed on.
    ui::connectGuarded(edPlanPo, &QLineEdit::editingFinished, this, [this, plan, show, numbers] {
        if (numbers()) show(OnPlanAfter(plan(), edPlanPo->text()));
    });
    ui::connectGuarded(edKwota, &QLineEdit::editingFinished, this, [this] {
        // An emptied amount becomes "0", the same value the panel opens with.
        if (edKwota->text().trimmed().isEmpty()) edKwota->setText(s("0"));
    });
    ui::connectGuarded(btnFinOk, &QPushButton::clicked, this, [this] { finOk(); });
    ui::connectGuarded(btnFinAnuluj, &QPushButton::clicked, this, [this] { finCancel(); });
    ui::connectGuarded(btnUsunZmiane, &QPushButton::clicked, this, [this] { removeChange(); });

    // The reload is limited to the items page. dm_.grid holds the financing of the proposal while
    // the editor is shown, and a cursor move then, such as the Locate before an existing item is
    // edited, would overwrite it with the stored rows of another item.
    dm_.qryWnioskiWPI_Zad.AfterScroll = [this](data::DataSet&) {
        if (pgWnioski && pgWnioski->currentWidget() == tabPozycje) itemMoved();
    };
    ui::connectGuarded(actNoweZadanie, &QAction::triggered, this, [this] {
        // The module starts the edit first and showEditor reads the result. When the module
        // declines, mode_ and the pages stay as they were.
        if (!dm_.BeginNewTask(dm_.CurrentRequest().id, dm_.CurrentUnit())) return;
        mode_ = TItemEditMode::NewTask;
        showEditor(s("Tworzenie nowego zadania"));
    });
    ui::connectGuarded(actWybierzZadanie, &QAction::triggered, this, [this] {
        // The versions page has to exist before its buttons are set below. The list pages are
        // hidden for the duration, so the user leaves by a version button or by Anuluj.
        buildVersionsPage();
        showListPages(false);
        pgWnioski->setTabVisible(4, true);
        pgWnioski->setCurrentWidget(tabWersje);
        dm_.qryZadaniaWPI.First();
        btnNowaWersja->setEnabled(!dm_.qryZadaniaWPI.IsEmpty());
        btnNowaWersjaZrFin->setEnabled(!dm_.qryZadaniaWPI.IsEmpty());
    });
    ui::connectGuarded(btnEdytujPozycje, &QPushButton::clicked, this, [this] {
        // The last argument asks for an edit that may be written. The details button makes the
        // same call with false, and fillEditor then shows the same form with its fields disabled.
        if (!dm_.BeginEditItem(dm_.CurrentRequest().id, dm_.CurrentItemTask(), true)) return;
        mode_ = TItemEditMode::Existing;
        showEditor(s("Edycja pozycji wniosku"));
    });
    ui::connectGuarded(btnSzczegoly, &QPushButton::clicked, this, [this] {
        if (!dm_.BeginEditItem(dm_.CurrentRequest().id, dm_.CurrentItemTask(), false)) return;
        mode_ = TItemEditMode::Existing;
        showEditor(s("Szczegóły pozycji wniosku"));
    });
    ui::connectGuarded(btnUsunPozycje, &QPushButton::clicked, this, [this] {
        dm_.DeleteItem(dm_.CurrentRequest().id, dm_.CurrentItemTask());
        // The grid and totals are loaded again for whatever item is current now, also when the
        // deletion did not take place. With no item left the task id is 0.
        itemMoved();
        UpdateStates();
    });
    ui::connectGuarded(btnDrukuj, &QPushButton::clicked, this, [this] { print(); });

    placeOnPage(tabPozycje, page);
}

// finOk and removeChange ask this before storing. It is true outside the editor and for an
// existing item in the editor, and false while a new task or a new version is being made.
bool TfrmWnioskiWPI::financingCommits() const
{
    // A new task or a new version keeps its grid until "Zapisz"; an existing item's grid is stored at once.
    return !(dm_.Edit().active && dm_.Edit().mode != TItemEditMode::Existing);
}

void TfrmWnioskiWPI::finOk()
{
    // Checked before anything is read, because the parsing below falls back to zero and would
    // otherwise store 0 for text that is not a number.
    if (!amountsTyped({{edKwota, 4}, {edZwiekszenie, 4}, {edZmniejszenie, 4}, {edPlanPo, 4}})) return;
    // In the editor the ids come from the edit in progress, since the current row of the items
    // list need not be the task being edited. Outside it the list's current row decides.
    const int idWniosku = dm_.Edit().active ? dm_.Edit().idWniosku : dm_.CurrentRequest().id;
    const int idZadania = dm_.Edit().active ? dm_.Edit().idZadania : dm_.CurrentItemTask();
    if (finAdding_) {
        const QVariant zf = lcZrodlo->currentData();
        // Source id 0 stands for the blank item. The texts looked up below are then empty, and
        // AddSource receives the 0 along with them.
        const int id = zf.isNull() ? 0 : zf.toInt();
        const auto text = [&](const char* f) { return id ? dm_.tblS_ZrFin.Lookup(s("ID_ZRFIN"), {id}, QLatin1String(f)).toString().trimmed() : QString(); };
        // The year is tested against the item's period first, and AddSource is called just when
        // that passes. AddSource reports a refusal as text too, so one warning covers both, and
        // the panel stays open with its entries.
        const auto [od, to] = itemPeriod();
        QString warn = SourceYearRefusal(dm_.Year(), od, to, cbRok->currentText());
        if (warn.isEmpty())
            warn = dm_.grid.AddSource(idZadania, cbRok->currentText(), id, text("KOD_ZRFIN"), text("SKROT"), text("NAZWA"), edKwota->text());
        if (!warn.isEmpty()) {
            ui::dialogs().warning(warn);
            return;
        }
    } else {
        const int row = gridZrFin->currentRow();
        if (row >= 0) {
            TFinAmounts a;
            // An empty field is read as "0", so clearing the increase means no increase.
            a.zw = Decimal::parse(edZwiekszenie->text().isEmpty() ? s("0") : edZwiekszenie->text(), 4).value_or(Decimal(0, 4));
            a.zm = Decimal::parse(edZmniejszenie->text().isEmpty() ? s("0") : edZmniejszenie->text(), 4).value_or(Decimal(0, 4));
            a.po = Decimal::parse(edPlanPo->text().isEmpty() ? s("0") : edPlanPo->text(), 4).value_or(Decimal(0, 4));
            // Refused, the fields stay open with what was typed.
            if (const QString warn = CheckAmounts(dm_.grid.Rows()[size_t(row)].plan, a); !warn.isEmpty()) {
                ui::dialogs().warning(warn);
                return;
            }
            // This changes the grid in memory. Whether it reaches the database at once is decided
            // by the next step.
            dm_.grid.SetAmounts(row, a);
        }
    }
    // Three conditions guard the store: the grid may be stored now, there is a task to store it
    // for, and the module refused. If either of the first two fails, the change stays in memory
    // and the panel closes as after a success.
    if (financingCommits() && idZadania && !dm_.CommitFinancing(idWniosku, idZadania)) {
        // Refused: the grid, the totals and the request's header show what is stored. While the
        // item may still change, the fields keep what was typed for "Ok" to try again.
        showGrid();
        showTotals();
        UpdateStates();
        // itemsEditable_ was refreshed by the UpdateStates just above, which is why that call
        // stands before this test. If the request can no longer be changed, the code goes on and
        // closes the fields, as a further try would be pointless.
        if (itemsEditable_) return;
    }
    finCancel();
    showGrid();
    showTotals();
}

// Closes the change and add panels and unlocks the grid. It touches widgets alone and undoes
// nothing in dm_.grid, so finOk can use it as its normal ending as well as the Anuluj button.
void TfrmWnioskiWPI::finCancel()
{
    for (QWidget* w : {pnlZmiana, pnlDodaj, static_cast<QWidget*>(btnFinOk), static_cast<QWidget*>(btnFinAnuluj)}) w->setVisible(false);
    for (QWidget* w : {btnZmienKwote, btnDodajZrodlo, btnUsunZmiane}) w->setVisible(true);
    gridZrFin->setEnabled(true);
    // The panel is also used on the items page, where the editor and its two buttons may not have
    // been built yet.
    if (btnZapisz) {
        btnZapisz->setEnabled(true);
        btnAnulujEdycje->setEnabled(true);
    }
    UpdateStates();
}

void TfrmWnioskiWPI::removeChange()
{
    const int row = gridZrFin->currentRow();
    if (!dm_.grid.CanRemove(row, dm_.stored)) return;
    // When Remove hands back a deletion, it is kept in the module's list, because the row is gone
    // from the grid and could no longer tell what to delete. It is queued ahead of the commit that
    // follows.
    if (auto d = dm_.grid.Remove(row)) dm_.deletes.push_back(*d);
    const int idWniosku = dm_.Edit().active ? dm_.Edit().idWniosku : dm_.CurrentRequest().id;
    const int idZadania = dm_.Edit().active ? dm_.Edit().idZadania : dm_.CurrentItemTask();
    // The result is not needed here: grid and totals are shown from the module afterwards either
    // way.
    if (financingCommits() && idZadania) dm_.CommitFinancing(idWniosku, idZadania);
    showGrid();
    showTotals();
    UpdateStates();
}

// Loads the current item's stored financing into dm_.grid and redraws what depends on it. The load
// has to come first, as the grid and the states read its rows. It replaces the grid's content, so
// it must not run while a proposal is being edited.
void TfrmWnioskiWPI::itemMoved()
{
    dm_.LoadFinancingGrid(TItemEditMode::Existing, dm_.CurrentRequest().id, dm_.CurrentItemTask());
    showGrid();
    showTotals();
    fillYearList();
    UpdateStates();
}

void TfrmWnioskiWPI::showGrid()
{
    const auto& rows = dm_.grid.Rows();
    // Changing the row count keeps the selection while its row still exists, so a change to one
    // row does not send the user back to the top. setItem below takes ownership of the new cell
    // and deletes the one it replaces.
    gridZrFin->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const TFinRow& r = rows[size_t(i)];
        const QStringList cells = {r.rok, r.kod, r.skrot, amountText(r.plan), amountText(r.zw), amountText(r.zm), amountText(r.po)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);  // changed through "Zmień kwotę" only
            if (c >= 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The code and the short name both offer the source's full name as a tooltip.
            if (c == 1 || c == 2) item->setToolTip(r.nazwa);
            if (r.changed()) item->setBackground(kChanged);
            gridZrFin->setItem(i, c, item);
        }
    }
    // A non-empty grid gets a selected row, so the change button has something to act on.
    // Selecting it raises currentCellChanged and through it UpdateStates.
    if (!rows.empty() && gridZrFin->currentRow() < 0) gridZrFin->setCurrentCell(0, 0);
}

void TfrmWnioskiWPI::showTotals()
{
    // During an edit the totals follow the edited task, which may differ from the list's current
    // one or not be in the list yet.
    const int idZadania = dm_.Edit().active ? dm_.Edit().idZadania : dm_.CurrentItemTask();
    const TTaskTotals t = dm_.Totals(dm_.CurrentRequest().id, idZadania);
    lblDataOd->setText(t.dataOd);
    lblDataDo->setText(t.dataDo);
    lblWartoscK->setText(amountText(t.wartoscK));
    lblNaklady->setText(amountText(t.nakLatUbieglych));
    lblLimity->setText(amountText(t.planowaneLimity));
    lblBudzet->setText(amountText(t.budzetRokBiezacy));
    lblKoszty->setText(amountText(t.lacznieKoszty));
    lblRoznica->setText(amountText(t.roznica));
}

// Gives the first and last date that bound the years a source may have, or two invalid dates when
// there is no item. Testing edKod also covers memEdycja_, whose fields are added when the editor
// page is built: before that there is no DATA_OD to read.
std::pair<QDate, QDate> TfrmWnioskiWPI::itemPeriod() const
{
    // The editor's dates while a proposal is edited, else the current item's.
    if (edKod && (dm_.Edit().active || pgWnioski->currentWidget() == tabEdycja))
        return {memEdycja_.FieldByName("DATA_OD").AsDate(), memEdycja_.FieldByName("DATA_DO").AsDate()};
    if (!dm_.qryWnioskiWPI_Zad.IsEmpty())
        return {dm_.qryWnioskiWPI_Zad.FieldByName("DATA_OD").AsDate(), dm_.qryWnioskiWPI_Zad.FieldByName("DATA_DO").AsDate()};
    return {};
}

void TfrmWnioskiWPI::fillYearList()
{
    const auto [od, to] = itemPeriod();
    // The list is rebuilt whole, so a year chosen earlier is lost and the box stands on the first
    // year offered.
    cbRok->clear();
    cbRok->addItems(FillYearList(dm_.Year(), od, to));
}

// ---------------------------------------------------------------- the task editor

void TfrmWnioskiWPI::buildEditorPage()
{
    // edKod marks the page as built. itemPeriod and clearMarks use the same pointer to tell
    // whether the editor's controls and its row exist.
    if (edKod) return;
    auto* v = new QVBoxLayout(tabEdycja);
    editorLayout_ = v;
    lblNaglowek = new QLabel(tabEdycja);
    lblNaglowek->setObjectName(s("lblNaglowek"));
    QFont f = lblNaglowek->font();
    f.setBold(true);
    lblNaglowek->setFont(f);
    v->addWidget(lblNaglowek);
    // The fields in two columns side by side: the whole form shows at the window's usual size.
    auto* form = new QFormLayout;
    auto* formRight = new QFormLayout;
    // The row helper adds to whichever column this points to. It captures the pointer by
    // reference, so switching it further down sends the later fields to the right-hand column.
    QFormLayout* filled = form;
    // Registers control and caption under the column's name. fillEditor enables the controls
    // through that map, and markChanges finds both by the column a change is reported for, so the
    // names must match the keys of the proposal.
    const auto row = [&](const char* column, const char* caption, QWidget* w) {
        auto* l = new QLabel(QString::fromUtf8(caption), tabEdycja);
        filled->addRow(l, w);
        editors.insert(QLatin1String(column), w);
        labels.insert(QLatin1String(column), l);
        return l;
    };
    edKod = new QLineEdit(tabEdycja);
    edKod->setObjectName(s("edKod"));
    // A one-row dataset in memory stands between the proposal and the bound text and date editors.
    // Its fields have to be defined before Open, and Open comes before the controls are bound to
    // it.
    memEdycja_.AddField(data::FieldDef::data(s("NAZWA"), data::FieldType::Memo));
    memEdycja_.AddField(data::FieldDef::data(s("OPIS"), data::FieldType::Memo));
    memEdycja_.AddField(data::FieldDef::data(s("CEL"), data::FieldType::Memo));
    memEdycja_.AddField(data::FieldDef::data(s("DATA_OD"), data::FieldType::Date));
    memEdycja_.AddField(data::FieldDef::data(s("DATA_DO"), data::FieldType::Date));
    memEdycja_.Open();
    // The texts in the rich-text editor with its toolbar, so that their formatting is kept and can be changed.
    const auto richText = [&](QWidget* parent, const char* column, const char* name) {
        auto* e = new core::TRichEdytor(parent);
        e->setObjectName(QLatin1String(name));
        e->Tresc->setObjectName(QLatin1String(name) + s("Tresc"));
        e->SetDataField(QLatin1String(column));
        e->SetDataSource(&memEdycja_);
        return e;
    };
    edNazwa = richText(tabEdycja, "NAZWA", "edNazwa");
    edNazwa->setFixedHeight(90);  // the toolbar and three lines of the name
    const auto lookup = [&](QComboBox*& box, const char* name) {
        box = new QComboBox(tabEdycja);
        box->setObjectName(QLatin1String(name));
    };
    lookup(lcJB, "lcJB");
    lookup(lcInwestor, "lcInwestor");
    lookup(lcDysp, "lcDysp");
    lookup(lcProgram, "lcProgram");
    lookup(lcRodzaj, "lcRodzaj");
    lookup(cbTyp, "cbTyp");
    lookup(cbTypJedn, "cbTypJedn");
    lookup(lcTypWPF, "lcTypWPF");
    lookup(lcUE, "lcUE");
    edWartosc = new QLineEdit(tabEdycja);
    edWartosc->setObjectName(s("edWartosc"));
    const auto dateEdit = [&](const char* column, const char* name, const char* field) {
        auto* e = new ui::DBDateEdit(tabEdycja);
        e->setObjectName(QLatin1String(name));
        e->setFieldName(s(field));
        // A year outside the budget years is a typing slip (a day typed first), refused.
        e->setYearRange(dictionaries::kFirstBudgetYear, dictionaries::kLastBudgetYear);
        e->bind(&memEdycja_, QLatin1String(column));
        return e;
    };
    edOd = dateEdit("DATA_OD", "edOd", "Okres realizacji od");
    edDo = dateEdit("DATA_DO", "edDo", "Okres realizacji do");
    cbUE = new QCheckBox(s("UE"), tabEdycja);
    cbUE->setObjectName(s("cbUE"));
    row("KOD_Z", "Symbol:", edKod);
    row("NAZWA", "Nazwa zadania:", edNazwa);
    row("ID_JB", "Jednostka realizująca:", lcJB);
    row("ID_INWESTOR", "Inwestor:", lcInwestor);
    row("ID_DYSP", "Dysponent:", lcDysp);
    row("WARTOSC_K", "Wartość kosztorysowa:", edWartosc);
    filled = formRight;
    lblProgram = row("ID_PROG", dm_.WpfYear() ? "Program WPF:" : "Program WPI:", lcProgram);
    row("GRUPA_WZP", "Rodzaj:", lcRodzaj);
    row("RODZAJ", "Typ", cbTyp);
    row("TYP_PG", "Typ jedn.", cbTypJedn);
    auto* period = new QHBoxLayout;
    period->addWidget(new QLabel(s("Od:"), tabEdycja));
    period->addWidget(edOd);
    period->addWidget(new QLabel(s("Do:"), tabEdycja));
    period->addWidget(edDo);
    auto* periodBox = new QWidget(tabEdycja);
    period->setContentsMargins(0, 0, 0, 0);
    periodBox->setLayout(period);
    formRight->addRow(s("Okres realizacji"), periodBox);
    // The two dates share one line and are not added through the row helper, so they are
    // registered by hand. They have no entry among the labels, and a change in them can be marked
    // on the control alone.
    editors.insert(s("DATA_OD"), edOd);
    editors.insert(s("DATA_DO"), edDo);
    lblTypWPF = row("TYP_WPF", "Typ WPF:", lcTypWPF);
    // Caption and box are hidden as a pair outside WPF years. collectEditor leaves TYP_WPF alone
    // in those years too, so the hidden box does not write to the proposal.
    lblTypWPF->setVisible(dm_.WpfYear());
    lcTypWPF->setVisible(dm_.WpfYear());
    auto* ue = new QHBoxLayout;
    ue->addWidget(cbUE);
    ue->addWidget(lcUE, 1);
    auto* ueBox = new QWidget(tabEdycja);
    ue->setContentsMargins(0, 0, 0, 0);
    ueBox->setLayout(ue);
    formRight->addRow(s("Projekt UE:"), ueBox);
    editors.insert(s("ID_UE"), lcUE);
    // The fields scroll when the window is lower than they need.
    auto* formBox = new QWidget;
    auto* columns = new QHBoxLayout(formBox);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->addLayout(form, 1);
    columns->addSpacing(12);
    columns->addLayout(formRight, 1);
    auto* fields = new QScrollArea(tabEdycja);
    fields->setObjectName(s("sbPola"));
    fields->setFrameShape(QFrame::NoFrame);
    fields->setWidgetResizable(true);
    fields->setWidget(formBox);
    // The minimum is what the form needs, but at most 300: a form of 260 is shown whole, one of
    // 420 gets at least 300 and scrolls. The cap leaves room for the descriptions and the
    // financing panel.
    fields->setMinimumHeight(std::min(formBox->sizeHint().height(), 300));
    v->addWidget(fields, 3);
    pgOpis = new QTabWidget(tabEdycja);
    edOpis = richText(pgOpis, "OPIS", "edOpis");
    edCel = richText(pgOpis, "CEL", "edCel");
    pgOpis->addTab(edOpis, s("Opis zadania"));
    pgOpis->addTab(edCel, s("Cel Zadania"));
    // Description and goal have no caption label either. markChanges shows a change in them by
    // making the tab captions bold.
    editors.insert(s("OPIS"), edOpis);
    editors.insert(s("CEL"), edCel);
    pgOpis->setMinimumHeight(120);
    v->addWidget(pgOpis, 1);
    // The item's financing grid moves here while the editor is shown.
    auto* bl = new QHBoxLayout;
    bl->addStretch();
    btnZapisz = button("Zapisz", "btnZapisz", tabEdycja);
    btnAnulujEdycje = button("Anuluj", "btnAnulujEdycje", tabEdycja);
    bl->addWidget(btnZapisz);
    bl->addWidget(btnAnulujEdycje);
    v->addLayout(bl);

    const auto unitText = [](data::DataSet& d) {
        return d.FieldByName("KOD_JB").AsString().trimmed() + s(" - ") + d.FieldByName("SKROT").AsString().trimmed();
    };
    // Unit, investor and DYSP are chosen from the same table. fillLookup walks it three times and
    // restores its cursor after each pass.
    for (QComboBox* b : {lcJB, lcInwestor, lcDysp}) fillLookup(b, dm_.tblS_JedB, "ID_JB", unitText);
    fillLookup(lcProgram, dm_.tblProgramyWPI, "ID_PROG", [](data::DataSet& d) { return d.FieldByName("NAZWA").AsString().trimmed(); });
    fillLookup(lcRodzaj, dm_.tblS_GrupyZ, "ID_GRZ", [](data::DataSet& d) { return d.FieldByName("NAZWA").AsString().trimmed(); });
    fillLookup(lcTypWPF, dm_.qryTypyWPF, "ID", [](data::DataSet& d) { return d.FieldByName("KOD").AsString().trimmed(); });
    fillLookup(lcUE, dm_.qryZadaniaUE, "ID_UE", [](data::DataSet& d) { return d.FieldByName("NAZWA").AsString().trimmed(); });
    // These two boxes have no empty item, so a null in the row shows as no selection, and chosen
    // then returns the null unchanged.
    cbTyp->addItem(s("M - majątkowe"), s("M"));
    cbTyp->addItem(s("B - bieżące"), s("B"));
    cbTypJedn->addItem(s("G - gmina"), s("G"));
    cbTypJedn->addItem(s("P - powiat"), s("P"));
    ui::connectGuarded(cbUE, &QCheckBox::toggled, this, [this](bool on) { lcUE->setEnabled(on && !dm_.Edit().readOnly && dm_.Edit().active); });
    for (ui::DBDateEdit* e : {edOd, edDo}) ui::connectGuarded(e, &QDateEdit::dateChanged, this, [this] { fillYearList(); });
    ui::connectGuarded(btnZapisz, &QPushButton::clicked, this, [this] {
        // The amount is checked before it is collected, since collectEditor would turn unreadable
        // text into a null and the estimate would be lost without a word.
        if (!amountsTyped({{edWartosc, 2}})) return;
        collectEditor();
        // A failed save has two outcomes. If the edit is still active, the editor stays open with
        // what was typed; if the module has ended it, there is nothing left to correct and the
        // editor closes.
        if (!dm_.SaveEdit()) {
            if (!dm_.Edit().active) afterEditorClosed();  // failed and rolled back: back to the lists
            return;
        }
        afterEditorClosed();
    });
    ui::connectGuarded(btnAnulujEdycje, &QPushButton::clicked, this, [this] {
        const bool version = mode_ == TItemEditMode::NewVersion;
        dm_.CancelEdit();
        // A cancelled new version returns to the versions page, so another task can be picked. The
        // list pages stay hidden until that page is left; other kinds of edit go straight back to
        // the items.
        if (version) {
            clearMarks();
            pgWnioski->setTabVisible(3, false);
            pgWnioski->setTabVisible(4, true);
            pgWnioski->setCurrentWidget(tabWersje);
            mode_ = TItemEditMode::Existing;
            return;
        }
        afterEditorClosed();
    });
}

// Shows the edit the module has already begun, so a successful Begin call has to come before it.
// The page is made current before the fields are filled, because UpdateStates and itemPeriod look
// at which page is shown.
void TfrmWnioskiWPI::showEditor(const QString& heading)
{
    buildItemsPage();  // the financing grid comes from the items' page
    buildEditorPage();
    showListPages(false);
    pgWnioski->setTabVisible(4, false);
    pgWnioski->setTabVisible(3, true);
    pgWnioski->setCurrentWidget(tabEdycja);
    lblNaglowek->setText(heading);
    // The panel goes in front of the layout's last entry, the row of buttons: with heading,
    // fields, descriptions and buttons in place, count is 4 and the index is 3. Inserting it here
    // also takes it out of the items page.
    editorLayout_->insertWidget(editorLayout_->count() - 1, finBox_, 1);
    fillEditor();
    showGrid();
    showTotals();
    fillYearList();
    // The grid stays on the items page; the editor shows the same grid through its page switch.
    markChanges();
    UpdateStates();
}

void TfrmWnioskiWPI::fillEditor()
{
    const auto& e = dm_.Edit();
    const QVariantMap& p = e.proposal;
    edKod->setText(p.value(s("KOD_Z")).toString().trimmed());
    // Texts and dates go to the editor's row as stored; the controls edit the row.
    if (memEdycja_.IsEditing()) memEdycja_.Cancel();
    memEdycja_.EmptyTable();
    memEdycja_.Append();
    for (const char* c : {"NAZWA", "OPIS", "CEL", "DATA_OD", "DATA_DO"}) memEdycja_.FieldByName(c).SetValue(p.value(QLatin1String(c)));
    // Post makes the proposal's values the row's content, and Edit opens the row again for the
    // bound controls. It then stays open for as long as the editor is in use.
    memEdycja_.Post();
    memEdycja_.Edit();
    chooseData(lcJB, p.value(s("ID_JB")));
    chooseData(lcInwestor, p.value(s("ID_INWESTOR")));
    chooseData(lcDysp, p.value(s("ID_DYSP")));
    chooseData(lcProgram, p.value(s("ID_PROG")));
    chooseData(lcRodzaj, p.value(s("GRUPA_WZP")));
    chooseData(lcTypWPF, p.value(s("TYP_WPF")));
    chooseData(lcUE, p.value(s("ID_UE")));
    chooseData(cbTyp, p.value(s("RODZAJ")));
    chooseData(cbTypJedn, p.value(s("TYP_PG")));
    const QVariant w = p.value(s("WARTOSC_K"));
    // The value arrives in two forms: a Decimal, or the double that collectEditor writes. A null
    // shows as an empty field and not as 0, which keeps "no estimate" apart from an estimate of
    // zero.
    edWartosc->setText(w.isNull() ? QString() : amountText(w.userType() == qMetaTypeId<Decimal>() ? w.value<Decimal>() : Decimal::fromDouble(w.toDouble(), 2)));
    // A null and a 0 both mean that no EU project is set.
    cbUE->setChecked(!p.value(s("ID_UE")).isNull() && p.value(s("ID_UE")).toInt() != 0);
    // Three things must hold: an edit is in progress, it was not opened for viewing, and the
    // request still allows changes to its items.
    const bool editable = e.active && !e.readOnly && itemsEditable_;
    // The symbol and the unit: a new task, or an item that is one.
    const bool keyEditable = editable && (e.mode == TItemEditMode::NewTask || (e.mode == TItemEditMode::Existing && e.storedKind.startsWith(QLatin1String("NZ"))));
    // The common state is set on the registered controls first and then narrowed for the symbol,
    // the unit and the EU project. In the other order the loop would enable them again.
    for (QWidget* c : editors) c->setEnabled(editable);
    edKod->setEnabled(keyEditable);
    lcJB->setEnabled(keyEditable);
    lcUE->setEnabled(editable && cbUE->isChecked());
    cbUE->setEnabled(editable);
    btnZapisz->setVisible(editable);
    // For viewing, Zapisz disappears and the remaining button reads OK. It still runs the cancel
    // handler, which ends the edit in the module.
    btnAnulujEdycje->setText(editable ? s("Anuluj") : s("OK"));
}

// Writes the controls back into the proposal, which SaveEdit then stores. The proposal still holds
// the former values when this starts, and several lines need them for comparison, so it must not
// be emptied beforehand.
void TfrmWnioskiWPI::collectEditor()
{
    QVariantMap& p = dm_.EditRef().proposal;
    p[s("KOD_Z")] = edKod->text().trimmed();
    // The former value is handed over together with the edited one, so TextToStore can weigh one
    // against the other before the proposal is overwritten.
    for (const char* c : {"NAZWA", "OPIS", "CEL"})
        p[QLatin1String(c)] = TextToStore(p.value(QLatin1String(c)), memEdycja_.FieldByName(c).Value());
    const std::pair<const char*, QComboBox*> lookups[] = {{"ID_JB", lcJB},       {"ID_INWESTOR", lcInwestor}, {"ID_DYSP", lcDysp},
                                                          {"ID_PROG", lcProgram}, {"GRUPA_WZP", lcRodzaj},    {"ID_UE", lcUE},
                                                          {"RODZAJ", cbTyp},      {"TYP_PG", cbTypJedn}};
    // chosen returns the former value for a box left alone, so just a real choice by the user
    // alters the proposal.
    for (const auto& [column, box] : lookups) p[QLatin1String(column)] = chosen(box, p.value(QLatin1String(column)));
    if (dm_.WpfYear()) p[s("TYP_WPF")] = chosen(lcTypWPF, p.value(s("TYP_WPF")));
    const TTypedAmount w = ParseForecastAmount(edWartosc->text(), 2);
    // Empty text becomes null while a typed 0 stays 0. The Zapisz handler has already refused text
    // that is no number, so the second condition is a fallback.
    p[s("WARTOSC_K")] = edWartosc->text().trimmed().isEmpty() || !w.value ? QVariant() : QVariant(w.value->toDouble());
    for (const char* c : {"DATA_OD", "DATA_DO"}) {
        const QDate d = memEdycja_.FieldByName(c).AsDate();
        // A cleared or invalid date is stored as null and not as an invalid date inside a variant.
        p[QLatin1String(c)] = d.isValid() && !memEdycja_.FieldByName(c).IsNull() ? QVariant(d) : QVariant();
    }
}

void TfrmWnioskiWPI::markChanges()
{
    // The same controls serve one item after another, so marks from the previous one are removed
    // before new ones are set.
    clearMarks();
    const auto& e = dm_.Edit();
    // A new task has no version in force to compare with, and an empty one would make each filled
    // field look changed.
    if (e.mode == TItemEditMode::NewTask || e.current.isEmpty()) return;
    // Turns a key into the text the user knows, for the hints. Columns other than the programme
    // and GRUPA_WZP are looked up among the units, so a further kind of lookup column needs a
    // branch of its own here.
    const auto names = [this](const QString& column, const QVariant& v) -> QString {
        if (v.isNull()) return {};
        if (column == QLatin1String("ID_PROG")) return dm_.tblProgramyWPI.Lookup(s("ID_PROG"), {v}, s("NAZWA")).toString().trimmed();
        if (column == QLatin1String("GRUPA_WZP")) return dm_.tblS_GrupyZ.Lookup(s("ID_GRZ"), {v}, s("NAZWA")).toString().trimmed();
        return dm_.tblS_JedB.Lookup(s("ID_JB"), {v}, s("KOD_JB")).toString().trimmed() + s(" - ") +
               dm_.tblS_JedB.Lookup(s("ID_JB"), {v}, s("SKROT")).toString().trimmed();
    };
    bool description = false;
    for (const TMarkedField& m : MarkChangedFields(e.proposal, e.current, names)) {
        QWidget* w = editors.value(m.column);
        // Either lookup may come back null: the dates and the descriptions have no caption
        // registered. The bold caption marks the change in itself, while the background is added
        // just where m.colour asks for it.
        if (QLabel* l = labels.value(m.column)) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
            l->setToolTip(m.hint);
        }
        if (w && m.colour) {
            markedPart(w)->setStyleSheet(s("background-color: rgb(192, 220, 192);"));
            markedPart(w)->setToolTip(m.hint);
        }
        if (m.column == QLatin1String("OPIS") || m.column == QLatin1String("CEL")) description = true;
    }
    // One font serves the whole tab bar, so a change in either text makes both captions bold. The
    // background on the text itself tells which one changed.
    if (description) {
        QFont f = pgOpis->font();
        f.setBold(true);
        pgOpis->tabBar()->setFont(f);
    }
}

void TfrmWnioskiWPI::clearMarks()
{
    if (!edKod) return;  // the editor was never shown: nothing marked
    for (QWidget* e : editors) {
        QWidget* w = markedPart(e);
        // An empty style sheet gives the control its normal look back, including the grey of a
        // disabled field.
        w->setStyleSheet(QString());
        w->setToolTip(QString());
    }
    for (QLabel* l : labels) {
        QFont f = l->font();
        f.setBold(false);
        l->setFont(f);
        l->setToolTip(QString());
    }
    // The tab captions return to the form's own font, since the bold one was set on the bar
    // directly.
    pgOpis->tabBar()->setFont(font());
}

// The common way back to the items after a save, a cancelled or failed edit, and leaving the
// versions page. It therefore undoes marks, filters, panel position and tab visibility without
// asking which of them were changed.
void TfrmWnioskiWPI::afterEditorClosed()
{
    clearMarks();
    // Back on the items the versions are every one again.
    if (lcProgramWersje) {
        // If a filter was set, moving the box to index 0 raises its handler, which passes the null
        // key of "--wszystkie--" on to the module.
        lcProgramWersje->setCurrentIndex(0);
        lcTypWPFWersje->setCurrentIndex(0);
    }
    // Adding the panel to this layout takes it out of the editor. It has to be back before the
    // items page is shown, or the page would appear without its financing.
    itemsLayout_->addWidget(finBox_, 1);
    mode_ = TItemEditMode::Existing;
    pgWnioski->setTabVisible(3, false);
    pgWnioski->setTabVisible(4, false);
    showListPages(true);
    pgWnioski->setCurrentWidget(tabPozycje);
    if (dm_.CurrentItemTask() == 0) dm_.qryWnioskiWPI_Zad.First();
    // dm_.grid may still hold the financing of the closed proposal, so the stored rows of the
    // current item are loaded over it.
    itemMoved();
}

void TfrmWnioskiWPI::showListPages(bool on)
{
    // Indexes 0 to 2 are the requests, items and information pages, in the order given to AddPages
    // in the constructor.
    for (int i = 0; i < 3; ++i) pgWnioski->setTabVisible(i, on);
}

// ---------------------------------------------------------------- the versions page

void TfrmWnioskiWPI::buildVersionsPage()
{
    // gridWersje marks the page as built, so opening the choice of a task again reuses it together
    // with its filters.
    if (gridWersje) return;
    auto* v = new QVBoxLayout(tabWersje);
    lblWersje = new QLabel(dm_.WpfYear() ? s("Obowiązujące wersje zadań WPF wraz ze źródłami finansowania")
                                         : s("Obowiązujące wersje zadań WPI wraz ze źródłami finansowania"),
                           tabWersje);
    v->addWidget(lblWersje);
    // The programme and the type narrow the versions; "--wszystkie--" takes every one.
    auto* choices = new QHBoxLayout;
    lcProgramWersje = new QComboBox(tabWersje);
    lcProgramWersje->setObjectName(s("lcProgramWersje"));
    lcTypWPFWersje = new QComboBox(tabWersje);
    lcTypWPFWersje->setObjectName(s("lcTypWPFWersje"));
    fillLookup(lcProgramWersje, dm_.tblProgramyWPI, "ID_PROG", [](data::DataSet& d) { return d.FieldByName("NAZWA").AsString().trimmed(); },
               s("--wszystkie--"));
    fillLookup(lcTypWPFWersje, dm_.qryTypyWPF, "ID", [](data::DataSet& d) { return d.FieldByName("KOD").AsString().trimmed(); },
               s("--wszystkie--"));
    choices->addWidget(new QLabel(dm_.WpfYear() ? s("Program WPF:") : s("Program WPI:"), tabWersje));
    choices->addWidget(lcProgramWersje, 2);
    choices->addWidget(new QLabel(s("Typ WPF"), tabWersje));
    choices->addWidget(lcTypWPFWersje, 1);
    v->addLayout(choices);
    // Connected after both boxes are filled, because adding the first item already raises
    // currentIndexChanged. The handler also uses the two version buttons, which are created
    // further down.
    for (QComboBox* box : {lcProgramWersje, lcTypWPFWersje})
        ui::connectGuarded(box, &QComboBox::currentIndexChanged, this, [this] {
            // The item "--wszystkie--" has a null key, so null means no restriction. A filter can
            // leave the list empty, which is why the buttons are set again.
            dm_.SetVersionFilter(lcProgramWersje->currentData(), lcTypWPFWersje->currentData());
            btnNowaWersja->setEnabled(!dm_.qryZadaniaWPI.IsEmpty());
            btnNowaWersjaZrFin->setEnabled(!dm_.qryZadaniaWPI.IsEmpty());
        });
    gridWersje = new ui::DataGrid(&dm_.qryZadaniaWPI, tabWersje);
    gridWersje->setObjectName(s("gridWersje"));
    gridWersje->declareColumns({{s("KOD_Z"), s("Kod"), 10},
                                {s("NAZWA"), s("Nazwa"), 40},
                                {s("DATA_OD"), s("Data rozpoczęcia"), 10},
                                {s("DATA_DO"), s("Data zakończenia"), 10},
                                {s("WARTOSC_K"), s("Wartość kosztorysowa"), 14}});
    v->addWidget(gridWersje, 2);
    gridWersjeZrFin = new ui::DataGrid(&dm_.qryZrFin, tabWersje);
    gridWersjeZrFin->setObjectName(s("gridWersjeZrFin"));
    gridWersjeZrFin->declareColumns({{s("ROK"), s("Rok"), 5}, {s("KOD_ZRFIN"), s("Kod"), 8}, {s("SKROT"), s("Skrót"), 16}, {s("KWOTA"), s("Kwota"), 14}});
    v->addWidget(gridWersjeZrFin, 1);
    auto* b = new QHBoxLayout;
    btnNowaWersja = button("Nowa wersja zadania", "btnNowaWersja", tabWersje);
    btnNowaWersjaZrFin = button("Nowa wersja źródeł finansowania", "btnNowaWersjaZrFin", tabWersje);
    btnWersjeAnuluj = button("Anuluj", "btnWersjeAnuluj", tabWersje);
    b->addWidget(btnNowaWersja);
    b->addWidget(btnNowaWersjaZrFin);
    b->addStretch();
    b->addWidget(btnWersjeAnuluj);
    v->addLayout(b);
    // No edit has begun on this page, yet the same closing method fits: it resets the filters,
    // hides this page and returns to the items.
    ui::connectGuarded(btnWersjeAnuluj, &QPushButton::clicked, this, [this] { afterEditorClosed(); });
    ui::connectGuarded(btnNowaWersja, &QPushButton::clicked, this, [this] {
        // An empty list gives 0, and the handler stops there. The same test guards the financing
        // button below.
        const int task = dm_.qryZadaniaWPI.IsEmpty() ? 0 : dm_.qryZadaniaWPI.FieldByName("ID_ZADANIA").AsInteger();
        if (!task) return;
        bool held = false;
        const int w = dm_.CurrentRequest().id;
        // A refusal comes in two kinds. With held set, the request already contains an item for
        // this task and the user may edit that one instead; without it there is nothing to offer
        // here.
        if (!dm_.BeginNewVersion(w, task, &held)) {
            if (!held) return;
            if (ui::dialogs().ask(ui::DialogKind::Information,
                                  s("Pozycja o nową wersję tego zadania lub zmianę źródeł finansowania jest już we wniosku.\nCzy chcesz ją edytować?"),
                                  {ui::Button::Yes, ui::Button::No}) != ui::Button::Yes)
                return;
            // The items cursor is put on the existing item so that the list agrees with the edit
            // about to open. The scroll handler stays idle because the items page is not the
            // current one.
            dm_.qryWnioskiWPI_Zad.Locate(s("ID_ZADANIA"), task);
            if (!dm_.BeginEditItem(w, task, true)) return;
            mode_ = TItemEditMode::Existing;
            showEditor(s("Edycja pozycji wniosku"));
            return;
        }
        mode_ = TItemEditMode::NewVersion;
        showEditor(s("Tworzenie nowej wersji zadania"));
    });
    ui::connectGuarded(btnNowaWersjaZrFin, &QPushButton::clicked, this, [this] {
        const int task = dm_.qryZadaniaWPI.IsEmpty() ? 0 : dm_.qryZadaniaWPI.FieldByName("ID_ZADANIA").AsInteger();
        if (!task) return;
        bool edited = false;
        // False ends the action with the page unchanged. On success, edited tells whether an edit
        // was opened that has to be shown; otherwise the window goes back to the items, where the
        // list and financing are loaded again.
        if (!dm_.FinancingOnlyItem(dm_.CurrentRequest().id, task, &edited)) return;
        if (edited) {
            mode_ = TItemEditMode::Existing;
            showEditor(s("Edycja pozycji wniosku"));
            return;
        }
        afterEditorClosed();
    });
}

// ---------------------------------------------------------------- the information page

void TfrmWnioskiWPI::buildInfoPage()
{
    // txtTresc marks the page as built. UpdateStates tests btnEdytujTresc for both edit buttons,
    // which works because the two are created in the same pass.
    if (txtTresc) return;
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    auto* opis = new QGroupBox(s("Opis"), page);
    auto* of = new QFormLayout(opis);
    lblStatusInfo = new QLabel(opis);
    lblJednostkaInfo = new QLabel(opis);
    of->addRow(s("Status wniosku:"), lblStatusInfo);
    of->addRow(s("Jednostka:"), lblJednostkaInfo);
    v->addWidget(opis);
    auto* osoby = new QGroupBox(s("Osoby"), page);
    auto* ol = new QVBoxLayout(osoby);
    lblOsoby = new QLabel(osoby);
    lblOsoby->setObjectName(s("lblOsoby"));
    ol->addWidget(lblOsoby);
    v->addWidget(osoby);
    // The edit button is passed by address and may be null: the JST remarks then get no button and
    // stay for reading. The boxes themselves are read-only, so changes go through editText.
    const auto band = [&](const char* caption, QPlainTextEdit*& text, QPushButton** edit, const char* name) {
        auto* g = new QGroupBox(QString::fromUtf8(caption), page);
        auto* gl = new QHBoxLayout(g);
        text = new QPlainTextEdit(g);
        text->setReadOnly(true);
        text->setObjectName(QLatin1String(name));
        gl->addWidget(text, 1);
        if (edit) {
            *edit = new QPushButton(s("Edytuj"), g);
            gl->addWidget(*edit, 0, Qt::AlignTop);
        }
        v->addWidget(g, 1);
    };
    band("Treść wniosku (uzasadnienie)", txtTresc, &btnEdytujTresc, "txtTresc");
    band("Uwagi", txtUwagi, &btnEdytujUwagi, "txtUwagi");
    band("Uwagi JST", txtUwagiJst, nullptr, "txtUwagiJst");
    btnEdytujTresc->setObjectName(s("btnEdytujTresc"));
    btnEdytujUwagi->setObjectName(s("btnEdytujUwagi"));
    ui::connectGuarded(btnEdytujTresc, &QPushButton::clicked, this, [this] { editText(s("TRESC_W"), s("Edycja treści (uzasadnienia) wniosku")); });
    ui::connectGuarded(btnEdytujUwagi, &QPushButton::clicked, this, [this] { editText(s("UWAGI"), s("Edycja uwag do wniosku")); });
    placeOnPage(tabInfo, page);
}

// Fills the page from the current request's row. It is called on entering the page, after a text
// was edited, and when a text is read again, so it sets the boxes afresh each time.
void TfrmWnioskiWPI::fillInfo()
{
    const TRequestRow r = dm_.CurrentRequest();
    const data::DataSet& w = dm_.qryWnioskiWPI;
    // Without a request there is no row to read, and the fields keep what they show.
    if (!r.id) return;
    lblStatusInfo->setText(w.FieldByName("C_STATUS").AsString());
    lblJednostkaInfo->setText(dm_.qryJB.FieldByName("NAZWA").AsString().trimmed());
    const auto person = [&](const char* caption, const char* op, const char* date) {
        // A null operator gives an empty login and name, and a null date an empty date. The line
        // keeps its caption, so a step not yet taken, such as verification, shows with nothing
        // after it.
        const QVariant id = w.FieldByName(op).Value();
        const QString login = id.isNull() ? QString() : dm_.qryUsers.Lookup(s("ID"), {id}, s("USERID")).toString().trimmed();
        const QString name = id.isNull() ? QString() : dm_.qryUsers.Lookup(s("ID"), {id}, s("NAME")).toString().trimmed();
        const QVariant d = w.FieldByName(date).Value();
        return QString::fromUtf8(caption) + QLatin1Char(' ') + login + QLatin1Char(' ') + name + QLatin1Char(' ') +
               (d.isNull() ? QString() : d.toDate().toString(data::kDateFormat));
    };
    lblOsoby->setText(QStringList{person("Sporządził:", "STARTOPER", "DATAROZP"), person("Zatwierdził:", "ZATWOPER", "DATAZATW"),
                                  person("Zweryfikował:", "WERYFOPER", "DATAWERYF"), person("Ostatnio zmieniał:", "LASTOPERMOD", "LASTMODIFY")}
                          .join(QLatin1Char('\n')));
    // The boxes show text without formatting. editText does not read from them but takes the
    // stored value, so editing starts from the original with its formatting.
    txtTresc->setPlainText(PlainOf(w.FieldByName("TRESC_W").Value()));
    txtUwagi->setPlainText(PlainOf(w.FieldByName("UWAGI").Value()));
    txtUwagiJst->setPlainText(PlainOf(w.FieldByName("UWAGIJST").Value()));
}

void TfrmWnioskiWPI::editText(const QString& column, const QString& caption)
{
    const TRequestRow r = dm_.CurrentRequest();
    if (!r.id) return;
    // Reads the field at the moment of the call and not when the lambda is made, so after a reopen
    // it gives the newly fetched value.
    const auto stored = [this, column] { return dm_.qryWnioskiWPI.FieldByName(column).Value(); };
    core::TMemoText memo;
    memo.caption = caption;
    memo.shown = stored();
    // The id is copied, so the text goes to the request the editor was opened for, wherever the
    // list's cursor stands by then. base travels with the text, so the store can tell which value
    // the edit started from.
    memo.save = [this, id = r.id, column](const QVariant& base, const QString& text) { return dm_.StoreRequestText(id, column, base, text); };
    memo.reread = [this, id = r.id, stored] {
        // The boxes of the page show what another desk stored; the next save writes over it.
        dm_.ReopenRequests(id);
        fillInfo();
        return stored();
    };
    core::EditMemoText(memo);
    // The boxes are filled again after the editor closes, whatever its outcome, so they agree with
    // the row.
    fillInfo();
}

// ---------------------------------------------------------------- print and close

void TfrmWnioskiWPI::print()
{
    const TRequestRow r = dm_.CurrentRequest();
    if (!r.id) return;
    PrintWnioskiWPI(dm_, r.id, this);
    // The items cursor is set to the first row after printing. If that moves it, the scroll
    // handler loads the financing of the row it lands on.
    dm_.qryWnioskiWPI_Zad.First();
}

bool TfrmWnioskiWPI::CanClose(int)
{
    // The proposal lives in the module and is ended by its save or cancel, so the window stays
    // open until one of them has run.
    if (dm_.Edit().active) {
        ui::dialogs().information(s("Pozycja wniosku jest w stanie edycji. Aby wyjść zapisz lub anuluj zmiany."));
        return false;
    }
    return true;
}

void ShowWnioskiWPI(QWidget* parent)
{
    // The module instance is acquired here and released at the end of this function. When it is
    // not granted, nothing is held and the function just returns.
    if (!TdtmWnioskiWPI::AcquireInstance()) return;
    {
        TdtmWnioskiWPI& dm = *dtmWnioskiWPI();
        // The inner block makes sure that the form is destroyed before the instance is released,
        // because the form keeps a reference to the module for its whole life.
        std::unique_ptr<TfrmWnioskiWPI> form;
        {
            // The wait cursor covers the building of the window and is gone before a message or
            // the dialog itself waits for the user.
            ui::WaitCursor wait;
            form = std::make_unique<TfrmWnioskiWPI>(dm, parent);
        }
        if (dm.qryJB.IsEmpty()) ui::dialogs().warning(dm.EmptyUnitsMessage());
        form->exec();
        // These handlers capture the form. They are removed while it still exists, so a later
        // scroll or open of the datasets cannot call into a destroyed window.
        dm.qryJB.AfterScroll = nullptr;
        dm.qryWnioskiWPI.AfterScroll = nullptr;
        dm.qryWnioskiWPI.AfterOpen = nullptr;
        dm.qryWnioskiWPI_Zad.AfterScroll = nullptr;
    }
    TdtmWnioskiWPI::ReleaseInstance();
}

void RegisterWnioskiWPI(core::TCommandRegistry& registry, TWnioskiContext context, QWidget* parent)
{
    // The context is set before the command is registered, so it is in place when the command
    // first runs. The command keeps the bare parent pointer, so that widget has to live for as
    // long as the command can be called.
    SetWnioskiContext(std::move(context));
    registry.Register(s("ShowWnioskiWPI"), [parent](const QVariantList&) { ShowWnioskiWPI(parent); });
}

}  // namespace tarvo::multiyear
