/*
 * Shows the resolutions of one mode in a dialog with three tabs: the list with a band for new
 * entries, the description and the order grid. The tabs share one dataset, service_.List(), which
 * is not the window's own, so the filter put on it and an edit left open have to be settled before
 * the window goes. Button clicks go to TUchwalyService or to that dataset, and SetButProps works
 * out again what is enabled and shown. ShowUchwaly depends on functions installed earlier through
 * SetUchwalyOpener; it builds the window, hands the service its rights and runs it modally.
 */
#include "organ_budget/resolutions/frmUchwaly.h"
#include "platform/data/NumberFormat.h"

#include "core/Utils.h"
#include "core/editor/frmRichEditor.h"
#include "core/mainwindow/dmMain.h"
#include "platform/data/QueryDataSet.h"
#include "platform/report/Report.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/EscapeForgets.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/NavigatorBar.h"
#include "platform/ui/RichTextEdit.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvo::organ_budget {

namespace {

// Points at a window on the stack of ShowUchwaly, so it is set just for the time that function
// runs the dialog and must not be kept by callers.
TfrmUchwaly* g_form = nullptr;
TUchwalyOpener& opener()
{
    // A static inside the function is built on first use, so SetUchwalyOpener works whatever the
    // order in which other globals are initialised.
    static TUchwalyOpener o;
    return o;
}

// Searches the known subtypes in turn; a code that is not among them is shown as its number, so an
// unlisted 7 reads "7" instead of leaving a blank entry.
QString typeName(int code)
{
    for (const core::PodtypUchwaly& t : core::PodtypyUchwal())
        if (t.code == code) return t.name;
    return QString::number(code);
}

// Refills the box with names as text and codes as item data, which is what the handlers read back.
// A current code missing from the list gives findData -1, which max turns into 0, so the first
// entry is selected.
void fillTypes(QComboBox* box, const std::vector<int>& types, int current)
{
    box->clear();
    for (int t : types) box->addItem(typeName(t), t);
    box->setCurrentIndex(std::max(0, box->findData(current)));
}

// The band's date editors may stand empty (their minimum date shown blank), as the record's
// "data wejścia w życie" may.
ui::DateEdit* bandDate(QWidget* parent)
{
    auto* edit = new ui::DateEdit(parent);
    edit->setCalendarPopup(true);
    edit->setMinimumDate(QDate(1899, 12, 30));
    // Qt shows the special text at the minimum date only when that text is not empty, hence a
    // single blank.
    edit->setSpecialValueText(QStringLiteral(" "));
    return edit;
}

// Translates between the editor and a real empty date: the minimum, 1899-12-30, reads as a null
// QDate, and setDateOf writes an invalid date back as that minimum. Code that takes the editor's
// date directly would see 1899 instead of "empty".
QDate dateOf(const QDateEdit* edit) { return edit->date() == edit->minimumDate() ? QDate() : edit->date(); }

void setDateOf(QDateEdit* edit, const QDate& day) { edit->setDate(day.isValid() ? day : edit->minimumDate()); }

// The order grid: the Delete key, alone or with a modifier, removes nothing.
class NoDeleteKey : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt first offers a key that may be a shortcut as ShortcutOverride. Accepting that keeps a
        // Delete shortcut from firing, and the KeyPress that follows is swallowed here as well.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

QComboBox* choices(std::initializer_list<const char*> items, int current, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    for (const char* i : items) box->addItem(QString::fromUtf8(i));
    box->setCurrentIndex(current);
    return box;
}

}  // namespace

TfrmUchwaly* frmUchwaly() { return g_form; }

// Replaces the whole set of functions at once. A member left empty has a fallback in ShowUchwaly:
// no main module means a warning and no window, no path an empty one, no right function a refusal.
void SetUchwalyOpener(TUchwalyOpener o) { opener() = std::move(o); }

TfrmUchwaly::TfrmUchwaly(core::TdtmMain& main, int mode, const QString& frmPath, bool mayDesign, QWidget* parent)
    : ui::GuardedDialog(parent), main_(main), service_(main, mode), frmPath_(frmPath), mayDesign_(mayDesign)
{
    setObjectName(QStringLiteral("frmUchwaly"));
    setWindowTitle(QStringLiteral("Uchwaly"));
    data::QueryDataSet& list = service_.List();
    // The list may already be open when the window comes up; then its rows and current position
    // are kept.
    if (!list.Active()) list.Open();
    rightsHold_.Add(list);
    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("Uchwała"), this));
    lblNr = new QLabel(this);
    header->addWidget(lblNr);
    header->addWidget(new QLabel(QStringLiteral("z dnia"), this));
    lblData = new QLabel(this);
    header->addWidget(lblData);
    header->addStretch();
    Navigator = new ui::NavigatorBar(this);
    Navigator->setButtonsVisible({ui::NavButton::First, ui::NavButton::Prior, ui::NavButton::Next, ui::NavButton::Last,
                                  ui::NavButton::Refresh});
    Navigator->setDataSet(&list);
    header->addWidget(Navigator);
    layout->addLayout(header);
    Pages = new QTabWidget(this);
    Pages->addTab(listPage(), QStringLiteral("Uchwały"));
    Pages->addTab(opisPage(), QStringLiteral("Opis"));
    Pages->addTab(orderPage(), QStringLiteral("Kolejność"));
    layout->addWidget(Pages, 1);
    // The page numbers follow the order of the addTab calls above: 0 list, 1 description, 2 order.
    // Inserting a tab before the order page means changing the 2 here.
    ui::connectGuarded(Pages, &QTabWidget::currentChanged, this, [this](int page) {
        bndNowa->setExpanded(false);
        FilterUchwaly(page == 2);
        // The cursor is placed after the filter, because the row it goes to is counted in the
        // filtered list.
        if (page == 2) FocusOrderColumn();
    });
    // Read after the pages are built, since opisPage creates cbSzablon. The template name goes in
    // as item data, and btnDrukujClick uses that, not the composed caption.
    templates_ = ReadFrmTemplates(QDir(frmPath_).filePath(QStringLiteral("FRM.ini")));
    for (const TFrmTemplate& t : templates_)
        cbSzablon->addItem(QStringLiteral("%1  %2  %3").arg(t.lp).arg(t.name, t.description), t.name);
    // The main module has one handler slot. The one found here is set aside, is not called while
    // this window holds the slot, and is put back by the destructor.
    previousNotify_ = main_.OnUchwalyChanged;
    main_.OnUchwalyChanged = [this] {
        ui::RunGuarded(this, [this] { SetButProps(); });
    };
    resize(820, 560);
    SetButProps();
    // The list is the main window's too: Escape forgets a description being typed instead of
    // leaving it in edit behind the closed window.
    ui::ForgetTypedOnEscape(this, {&list}, [this] {
        data::QueryDataSet& ds = service_.List();
        if (!ds.IsEditing()) return false;
        ds.Cancel();
        SetButProps();  // the header names the resolution as stored again
        return true;
    });
}

// A closed list or one not in edit lets the window close at once; otherwise the answer is whether
// the post succeeded.
bool TfrmUchwaly::CanClose(int)
{
    // A description still in edit is stored as "Zapisz do bazy" stores it; a refusal keeps the window.
    data::QueryDataSet& list = service_.List();
    return !(list.Active() && list.IsEditing()) || ui::runDataAction([&] { list.Post(); });
}

TfrmUchwaly::~TfrmUchwaly()
{
    // The watch goes first, so that restoring the filter, which refreshes the list, does not make
    // it read decision makers for a window being destroyed.
    decydWatch_.reset();
    // The date filter captured for the order page sits on a dataset that outlives the page;
    // leaving it there would hide the other dates' resolutions elsewhere. When the order page was
    // not shown this does nothing.
    FilterUchwaly(false);
    main_.OnUchwalyChanged = previousNotify_;
}

// Builds the first tab. The grid and the remarks are bound to the list, while the fields of the
// band stand apart from it until btnZapiszClick passes their values to the service.
QWidget* TfrmUchwaly::listPage()
{
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    grdUchwaly = new ui::DataGrid(&service_.List(), page);
    grdUchwaly->tableModel()->setColumns(UchwalyGridFields(false), UchwalyGridCaptions(false));
    l->addWidget(grdUchwaly, 1);
    memUwagi = new ui::DBMemo(page);
    memUwagi->bind(&service_.List(), QStringLiteral("UWAGI"));
    memUwagi->setReadOnly(true);
    memUwagi->setMaximumHeight(60);
    l->addWidget(memUwagi);
    auto* buttons = new QHBoxLayout;
    btnKasuj = new QPushButton(QStringLiteral("Kasuj"), page);
    btnZatw = new QPushButton(QStringLiteral("Zatwierdź (uchwalona)"), page);
    buttons->addWidget(btnKasuj);
    buttons->addWidget(btnZatw);
    buttons->addStretch();
    l->addLayout(buttons);
    bndNowa = new ui::CollapsibleBand(QStringLiteral("Nowa uchwała"), page);
    auto* form = new QFormLayout;
    edNowaData = bandDate(bndNowa->content());
    edNowaNr = new QLineEdit(bndNowa->content());
    edNowaNr->setMaxLength(25);
    edNowaOd = bandDate(bndNowa->content());
    cbNowaTyp = new QComboBox(bndNowa->content());
    lblNowaRodzaj = new QLabel(bndNowa->content());
    form->addRow(QStringLiteral("z dnia"), edNowaData);
    form->addRow(QStringLiteral("Numer"), edNowaNr);
    form->addRow(QStringLiteral("data wejścia w życie"), edNowaOd);
    form->addRow(QStringLiteral("typ"), cbNowaTyp);
    form->addRow(QStringLiteral("Uchwała"), lblNowaRodzaj);
    bndNowa->contentLayout()->addLayout(form);
    auto* bandButtons = new QHBoxLayout;
    btnZapisz = new QPushButton(QStringLiteral("Zapisz"), bndNowa->content());
    btnAnuluj = new QPushButton(QStringLiteral("Anuluj"), bndNowa->content());
    bandButtons->addStretch();
    bandButtons->addWidget(btnZapisz);
    bandButtons->addWidget(btnAnuluj);
    bndNowa->contentLayout()->addLayout(bandButtons);
    l->addWidget(bndNowa);
    // Both dates pass through dateOf, so an empty editor reaches DataUodAfterDataU as a null date
    // and a null result empties the second editor again.
    ui::connectGuarded(edNowaData, &QDateEdit::dateChanged, this,
                       [this](const QDate&) { setDateOf(edNowaOd, DataUodAfterDataU(dateOf(edNowaData), dateOf(edNowaOd))); });
    ui::connectGuarded(btnKasuj, &QPushButton::clicked, this, &TfrmUchwaly::btnKasujClick);
    ui::connectGuarded(btnZatw, &QPushButton::clicked, this, &TfrmUchwaly::btnZatwClick);
    ui::connectGuarded(btnZapisz, &QPushButton::clicked, this, &TfrmUchwaly::btnZapiszClick);
    // Collapsing is enough to cancel: the band's fields are not bound to the dataset, so there is
    // no edit to undo.
    ui::connectGuarded(btnAnuluj, &QPushButton::clicked, this, [this] { bndNowa->setExpanded(false); });
    bndNowa->setExpanded(false);
    // Each expansion starts a fresh entry, so what was typed and then cancelled does not come
    // back.
    ui::connectGuarded(bndNowa, &ui::CollapsibleBand::expandedChanged, this, [this](bool on) {
        if (on) StartNew();
    });
    return page;
}

// Builds the description tab from editors bound to the current row. Typing in them puts the change
// into the shared list, to be posted by the save button, by CanClose or before a text is edited.
QWidget* TfrmUchwaly::opisPage()
{
    data::QueryDataSet& list = service_.List();
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    auto* nr = new ui::DBLineEdit(page);
    nr->bind(&list, QStringLiteral("NR_U"));
    auto* dataU = new ui::DBDateEdit(page);
    dataU->setObjectName(QStringLiteral("edDataU"));
    dataU->bind(&list, QStringLiteral("DATA_U"));
    auto* dataUod = new ui::DBDateEdit(page);
    dataUod->bind(&list, QStringLiteral("DATA_UOD"));
    // The bound editor writes "z dnia" first; an empty "data wejścia w życie" then takes it.
    ui::connectGuarded(dataU, &QDateEdit::dateChanged, this, [this](const QDate&) {
        data::QueryDataSet& ds = service_.List();
        // Setting a field outside edit mode throws, so a date change that comes without an edit in
        // progress stops here.
        if (!ds.IsEditing()) return;
        data::Field& od = ds.FieldByName("DATA_UOD");
        const QDate day = ds.FieldByName("DATA_U").AsDate();
        // Only an empty field is filled: with "z dnia" 2024-03-05 and no second date, the second
        // is worked out from 2024-03-05; one already entered stays as it is.
        if (od.IsNull() && day.isValid()) od.SetValue(DataUodAfterDataU(day, QDate()));
    });
    cbOpisTyp = new QComboBox(page);
    // Chosen from the decision makers valid on the resolution's date.
    cbDecydent = new ui::DBLookupCombo(page);
    cbDecydent->setObjectName(QStringLiteral("cbDecydent"));
    cbDecydent->bind(&list, QStringLiteral("ID_DECYD"));
    // The record stores ID_DECYD, while the user sees KOD_SKROT.
    cbDecydent->setList(&service_.DecisionMakers(), QStringLiteral("ID_DECYD"), QStringLiteral("KOD_SKROT"));
    decydWatch_ = std::make_unique<ui::FieldLink>([this] { service_.ReadDecisionMakers(); });
    decydWatch_->bind(&list, QStringLiteral("DATA_U"));
    form->addRow(QStringLiteral("Uchwała"), nr);
    form->addRow(QStringLiteral("z dnia"), dataU);
    form->addRow(QStringLiteral("data wejścia w życie"), dataUod);
    form->addRow(QStringLiteral("Decydent"), cbDecydent);
    form->addRow(QStringLiteral("typ"), cbOpisTyp);
    l->addLayout(form);
    // Takes the button by reference and fills the member it is given, so both calls must come
    // before the members are connected further down.
    auto textRow = [&](const char* caption, const char* field, QPushButton*& button) {
        auto* row = new QHBoxLayout;
        // The texts are rich text (the editor behind "Edytuj" writes RTF): shown as the text they
        // are, not as their RTF source.
        auto* memo = new ui::DBRichEdit(page);
        memo->setObjectName(QString::fromLatin1(field));
        memo->bind(&list, QString::fromLatin1(field));
        // The text changes through editText alone, not by typing into the box.
        memo->setUserReadOnly(true);
        memo->setMaximumHeight(70);
        button = new QPushButton(QStringLiteral("Edytuj"), page);
        row->addWidget(new QLabel(QString::fromUtf8(caption), page));
        row->addWidget(memo, 1);
        row->addWidget(button);
        l->addLayout(row);
    };
    textRow("Podstawa prawna", "PODSTAWAP", btnEdytujPodstawa);
    textRow("Treść", "TRESC_U", btnEdytujTresc);
    memOpisUwagi = new ui::DBMemo(page);
    memOpisUwagi->bind(&list, QStringLiteral("UWAGI"));
    memOpisUwagi->setMaximumHeight(50);
    form->addRow(QStringLiteral("Uwagi"), memOpisUwagi);
    btnZapiszDoBazy = new QPushButton(QStringLiteral("Zapisz do bazy"), page);
    auto* print = new ui::CollapsibleBand(QStringLiteral("Parametry druku"), page);
    auto* pf = new QFormLayout;
    cbSzablon = new QComboBox(print->content());
    chkKreska = new QCheckBox(QStringLiteral("Kreska oddzielająca"), print->content());
    chkKreska->setChecked(true);
    // The positions in these three lists are passed as plain numbers to TPageNumbering, so
    // reordering the items changes what is printed. The defaults 0, 0 and 2 stand for no
    // numbering, no text and right alignment.
    cbPostac = choices({"brak numeracji", "<nr strony>", "<nr strony> / <stron>"}, 0, print->content());
    cbTekst = choices({"brak tekstu", "- ... -", "Strona: ..."}, 0, print->content());
    cbWyrownanie = choices({"do lewej", "       środek", "               do prawej"}, 2, print->content());
    pf->addRow(QStringLiteral("Formatka wydruku (opis)"), cbSzablon);
    pf->addRow(QStringLiteral("Numeracja stron (stopka strony)"), chkKreska);
    pf->addRow(QStringLiteral("Postać"), cbPostac);
    pf->addRow(QStringLiteral("Tekst"), cbTekst);
    pf->addRow(QStringLiteral("Wyrównanie"), cbWyrownanie);
    print->contentLayout()->addLayout(pf);
    print->setExpanded(true);
    l->addWidget(print);
    auto* buttons = new QHBoxLayout;
    btnDrukuj = new QPushButton(QStringLiteral("Drukuj"), page);
    imgOpis = new QLabel(QStringLiteral("\u00a7"), page);
    // A QLabel has no double-click signal, so the window's eventFilter catches the event.
    imgOpis->installEventFilter(this);
    buttons->addWidget(imgOpis);
    buttons->addWidget(btnZapiszDoBazy);
    buttons->addStretch();
    buttons->addWidget(btnDrukuj);
    l->addLayout(buttons);
    ui::connectGuarded(btnEdytujTresc, &QPushButton::clicked, this,
                       [this] { editText("TRESC_U", QStringLiteral("Edycja treści uchwały")); });
    ui::connectGuarded(btnEdytujPodstawa, &QPushButton::clicked, this,
                       [this] { editText("PODSTAWAP", QStringLiteral("Edycja podstawy prawnej uchwały")); });
    ui::connectGuarded(btnZapiszDoBazy, &QPushButton::clicked, this, [this] {
        if (service_.List().IsEditing()) ui::runDataAction([this] { service_.List().Post(); });
    });
    // The activated signal comes from the user's choice and not from code. SetButProps refills
    // this box on every refresh; with currentIndexChanged that alone could put the list into edit.
    ui::connectGuarded(cbOpisTyp, &QComboBox::activated, this, [this](int index) {
        data::QueryDataSet& ds = service_.List();
        const QVariant code = cbOpisTyp->itemData(index);
        // Choosing the type already stored opens no edit, so nothing is left waiting to be posted.
        if (ds.IsEmpty() || ds.FieldByName("PODTYP").Value() == code) return;
        ui::runDataAction([&] {
            if (!ds.IsEditing()) ds.Edit();
            ds.FieldByName("PODTYP").SetValue(code);
        });
    });
    ui::connectGuarded(btnDrukuj, &QPushButton::clicked, this, &TfrmUchwaly::btnDrukujClick);
    return page;
}

QWidget* TfrmUchwaly::orderPage()
{
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    grdKolejnosc = new ui::DataGrid(&service_.List(), page);
    grdKolejnosc->tableModel()->setColumns(UchwalyGridFields(true), UchwalyGridCaptions(true));
    // Only "Kolejność" is edited.
    grdKolejnosc->setEditableFields({QStringLiteral("KOLEJ_U")});
    // AnyKeyPressed lets the user type a new number straight over the cell without opening an
    // editor first.
    grdKolejnosc->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed);
    // Cells, not rows, are selected, because the handler below steers the cursor to one column.
    grdKolejnosc->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The filter watches the grid and not the cell editor, so Delete still erases characters while
    // a number is being typed. The grid owns the filter object.
    grdKolejnosc->installEventFilter(new NoDeleteKey(grdKolejnosc));
    // Whatever column the user moves to, the cursor returns to "Kolejność".
    ui::connectGuarded(grdKolejnosc->selectionModel(), &QItemSelectionModel::currentChanged, this,
                       [this](const QModelIndex& current, const QModelIndex&) {
                           // FocusOrderColumn changes the current cell and so raises this signal
                           // again; the second time the column already matches and the chain ends.
                           if (current.isValid() && current.column() != OrderColumn()) FocusOrderColumn(current.row());
                       });
    l->addWidget(grdKolejnosc);
    return page;
}

bool TfrmUchwaly::eventFilter(QObject* watched, QEvent* event)
{
    // Each double click on the label raises the count that btnDrukujClick checks; the event is
    // then consumed. Other events take the usual way.
    if (watched == imgOpis && event->type() == QEvent::MouseButtonDblClick)
        return ui::GuardedEvent(this, [this] {
            PictureDoubleClicked();
            return true;
        });
    return QDialog::eventFilter(watched, event);
}

// Looked up by field name, so the column may move within UchwalyGridFields without a change here.
int TfrmUchwaly::OrderColumn() const { return grdKolejnosc->tableModel()->columnOfField(QStringLiteral("KOLEJ_U")); }

void TfrmUchwaly::FocusOrderColumn(int row)
{
    // A negative row means the list's current one. If the list has no current row either, max
    // gives 0, and in an empty grid the index for row 0 is invalid, so the method returns without
    // touching the cursor.
    if (row < 0) row = std::max(0, service_.List().CurrentIndex());
    const QModelIndex index = grdKolejnosc->tableModel()->index(row, OrderColumn());
    if (!index.isValid()) return;
    grdKolejnosc->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    grdKolejnosc->setFocus();
}

// Blanks both labels when the list is closed or empty, as there is then no row to read fields
// from.
void TfrmUchwaly::showHeader()
{
    data::QueryDataSet& list = service_.List();
    const bool any = list.Active() && !list.IsEmpty();
    lblNr->setText(any ? list.FieldByName("NR_U").AsString() : QString());
    lblData->setText(any ? list.FieldByName("DATA_U").AsDate().toString(data::kDateFormat) : QString());
}

// Brings the whole window in line with the service's answer for the current state. It runs after
// each action of the window and whenever the main module reports a change, so it must stay free of
// side effects on the stored data.
void TfrmUchwaly::SetButProps()
{
    const TUchwalyButtons b = service_.Buttons();
    // Without the right to write resolutions the list and its description are only read.
    rightsHold_.Set(!b.newBand);
    bndNowa->setEnabled(b.newBand);
    btnKasuj->setEnabled(b.kasuj);
    btnZatw->setEnabled(b.zatwierdz);
    for (QWidget* w : std::initializer_list<QWidget*>{btnZapiszDoBazy, btnEdytujTresc, btnEdytujPodstawa, cbOpisTyp})
        w->setEnabled(b.opis);
    cbDecydent->setEnabled(b.opis);
    service_.ReadDecisionMakers();
    memOpisUwagi->setReadOnly(!b.uwagi);
    data::QueryDataSet& list = service_.List();
    // With no current row the type is taken as 0 and the types offered are those OpisTypes gives
    // for 0.
    const int type = list.Active() && !list.IsEmpty() ? list.FieldByName("PODTYP").AsInteger() : 0;
    // The choice offered depends on the stored type, so the box is refilled for each resolution
    // and not once at start.
    fillTypes(cbOpisTyp, OpisTypes(type), type);
    grdKolejnosc->setEnabled(b.opis);
    showHeader();
}

void TfrmUchwaly::StartNew()
{
    const QDate today = QDate::currentDate();
    edNowaNr->clear();
    // Set before "z dnia", whose change handler reads this editor. In the other order the handler
    // would work with the date left from the previous entry; this way it sees today in both.
    setDateOf(edNowaOd, today);
    edNowaData->setDate(today);
    // Asked anew at each start, so the types and the caption match what the service allows at that
    // moment.
    const TAllowedTypes allowed = service_.Allowed();
    fillTypes(cbNowaTyp, allowed.types, allowed.defaultType);
    lblNowaRodzaj->setText(allowed.label);
}

void TfrmUchwaly::btnZapiszClick()
{
    // A positive result closes the band. Otherwise it stays open with everything typed, so the
    // user can correct and save again. With no type selected, currentData is invalid and the type
    // passed is 0.
    if (service_.Save({dateOf(edNowaData), dateOf(edNowaOd), edNowaNr->text(), cbNowaTyp->currentData().toInt()}) > 0)
        bndNowa->setExpanded(false);
    else if (edNowaNr->text().trimmed().isEmpty())
        edNowaNr->setFocus();  // refused for want of its number
    SetButProps();
}

void TfrmUchwaly::btnKasujClick()
{
    service_.Delete();
    SetButProps();
}

void TfrmUchwaly::btnZatwClick()
{
    service_.Adopt();
    SetButProps();
}

// Edits one rich text field of the current row in a separate editor. The steps depend on their
// order: settle an earlier edit, start a new one, take the shown value, run the editor, then drop
// whatever it left unsaved.
void TfrmUchwaly::editText(const char* field, const QString& caption)
{
    if (!service_.Buttons().opis) return;
    data::QueryDataSet& list = service_.List();
    const QString name = QString::fromLatin1(field);
    // What was typed into the description before is posted first: the text's save (or its
    // refusal) is then the text's alone.
    if (list.IsEditing() && !ui::runDataAction([&list] { list.Post(); })) return;
    if (!ui::runDataAction([&list] { list.Edit(); })) return;
    core::TMemoText memo;
    memo.caption = caption;
    // Taken after Edit, because starting an edit may read the row again and the editor should
    // begin from the value as it now stands.
    memo.shown = list.FieldByName(name).Value();
    memo.save = [&list, name](const QVariant&, const QString& text) { return core::PostMemoField(list, name, text); };
    memo.reread = [&list, name] { return core::RereadMemoField(list, name); };
    core::EditMemoText(memo);
    // An edit still open here means the text was not stored. Cancelling loses just that text,
    // since earlier changes were posted above, and the shared list is not left in edit.
    if (list.IsEditing()) list.Cancel();
}

void TfrmUchwaly::btnDrukujClick()
{
    const QString name = cbSzablon->currentData().toString();
    // Without any template read from FRM.ini the box is empty, its data turns into an empty string
    // and nothing is printed.
    if (name.isEmpty()) return;
    report::Report r;
    const TPageNumbering numbering{chkKreska->isChecked(), cbPostac->currentIndex(), cbTekst->currentIndex(),
                                   cbWyrownanie->currentIndex()};
    if (!service_.PrepareReport(r, frmPath_, name, numbering)) return;
    // Clicks add up across prints until the designer opens. After three double clicks "Drukuj"
    // still shows the report; after a fourth it opens the designer and counting restarts from 0.
    // Without mayDesign_ the count has no effect.
    if (designClicks_ >= 4 && mayDesign_) {
        designClicks_ = 0;
        r.DesignReport(this);
    } else {
        r.ShowReport(this);
    }
}

// Switches the shared list between its own filter and one for a single date, keeping the former in
// ownFilter_ and ownFiltered_ meanwhile. Calls must pair up, which onDate_ sees to.
void TfrmUchwaly::FilterUchwaly(bool onDate)
{
    data::QueryDataSet& list = service_.List();
    // A repeated call with true would save the date filter as the list's own and lose the
    // original, so a call that changes nothing returns here.
    if (onDate == onDate_ || !list.Active()) return;
    if (onDate) {
        // The date is copied into the filter, so moving among the rows shown does not change which
        // ones belong. An empty list gives a null date.
        const QDate day = list.IsEmpty() ? QDate() : list.FieldByName("DATA_U").AsDate();
        ownFilter_ = list.OnFilterRecord;
        ownFiltered_ = list.Filtered();
        list.OnFilterRecord = [day](data::DataSet& d) { return d.FieldByName("DATA_U").AsDate() == day; };
        list.SetFiltered(true);
        // The list may have been filtered already, so the new condition is applied explicitly and
        // not left to the change of the flag.
        list.Refilter();
    } else {
        // A number still being typed is posted before the filter is swapped and the rows are
        // refreshed.
        if (list.IsEditing()) ui::runDataAction([&list] { list.Post(); });
        list.OnFilterRecord = ownFilter_;
        list.SetFiltered(ownFiltered_);
        data::RefreshDataSet(list);
    }
    onDate_ = onDate;
}

void ShowUchwaly(int mode, QWidget* parent)
{
    TUchwalyOpener& o = opener();
    core::TdtmMain* main = o.main ? o.main() : nullptr;
    if (!main) {
        ui::dialogs().warning(QStringLiteral("Funkcja niedostępna w tej wersji programu."));
        return;
    }
    // Covers building the window, which may open the list. It is restored before exec, or the wait
    // cursor would stay over the running dialog.
    ui::WaitCursor wait;
    TfrmUchwaly form(*main, mode, o.frmPath ? o.frmPath() : QString(), o.mayDesign && o.mayDesign(), parent);
    // Builds a check that asks for the right each time it is called. It keeps the pointer to the
    // code, so the code must be a literal; the opener it refers to is static and outlives the
    // window.
    auto right = [&o](const char* code, int level) {
        return [&o, code, level] { return o.hasRight && o.hasRight(QString::fromLatin1(code), level); };
    };
    form.Service().IsEditor = right("P_Uchw", 5);
    form.Service().IsAdopter = right("P_U1", 2);
    // The constructor already called this, but before the two rights were given to the service;
    // without a second call the buttons would still show that earlier state.
    form.SetButProps();
    g_form = &form;
    // Clears the global however the function is left, an exception included. Declared after the
    // form, it is destroyed before it, so frmUchwaly() gives nullptr by the time the window's
    // destructor runs.
    struct Clear {
        ~Clear() { g_form = nullptr; }
    } clear;
    wait.restore();
    form.exec();
}

}  // namespace tarvo::organ_budget
