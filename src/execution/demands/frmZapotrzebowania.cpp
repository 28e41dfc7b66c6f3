/*
 * Builds and runs two modal windows, one for demands and one for transfers, over a single shared
 * data module. The widgets keep little state of their own: a button calls the module, the module
 * changes its tables, and the window then redraws itself through reloadAll or UpdateControls. The
 * top bar, the day grids and the edit-mode wiring are common to both windows, the wiring reaching
 * its window through a set of callbacks. When the module or an amount check refuses, the redraw is
 * skipped so that what was typed stays on screen. The openers acquire the module before a window
 * is built and release it after the window is destroyed, and the registration functions put them
 * behind named commands.
 */
#include "execution/demands/frmZapotrzebowania.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/mainwindow/dmMain.h"
#include "core/signin/Rights.h"
#include "dictionaries/WindowSupport.h"
#include "dictionaries/dtmSlwB.h"
#include "execution/demands/dtmZapotrzPrzel.h"
#include "platform/data/NumberFormat.h"
#include "platform/data/TableModel.h"
#include "platform/db/DbError.h"
#include "platform/report/Report.h"
#include "platform/data/DataError.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/PendingEdit.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/MonthCalendar.h"
#include "platform/ui/NavigatorBar.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tarvo::execution {

// The callbacks through which the common edit-button code drives either window. `save` returns
// false when refused, and then neither `leave` nor `reload` runs. `setAmount` receives an amount
// already checked to be a number, not negative and within two decimals; `update` follows it to
// redraw the controls. The windows fill this struct by position, so the order of the fields
// matters.
struct TEditActions {
    std::function<void()> enter;
    std::function<bool()> save;
    std::function<void()> discard;
    std::function<void(const Decimal&)> setAmount;
    std::function<void()> leave, reload, update;
};

namespace {

// The captions hold Polish letters in UTF-8 literals, so they are decoded as UTF-8 and not as
// Latin-1.
QString s(const char* t) { return QString::fromUtf8(t); }

// The amounts of the demand and transfer windows.
const QString kZapMoneyFormat = QStringLiteral("###,###,###,##0.00");

QString money(const Decimal& d) { return data::formatNumber(d, kZapMoneyFormat); }

// A null value gives an empty text, so a figure that does not exist shows as a blank and not as
// zero.
QString money(const QVariant& v)
{
    if (v.isNull()) return {};
    return money(v.value<Decimal>());
}

// Shows the given fields with their captions (the captions belong to the grid: two grids show
// the demands under different headings).
void columns(ui::DataGrid* g, data::DataSet&, const std::vector<std::pair<const char*, const char*>>& cols)
{
    // Field names are plain ASCII and go through Latin-1; the captions carry Polish letters and go
    // through s().
    QList<data::TableModel::Column> declared;
    for (const auto& [field, caption] : cols) declared.append({QString::fromLatin1(field), s(caption)});
    g->declareColumns(declared);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

// The days on which the current demand has stored lines. Several lines of one day collapse into
// one entry, and without a current demand (key 0) the set is empty.
QSet<QDate> demandDaySet(TdtmZapotrzPrzel& dm)
{
    QSet<QDate> days;
    if (dm.CurrentDemand())
        for (const TDayRow& d : dm.Work().StoredLines(dm.CurrentDemand())) days.insert(d.dzien);
    return days;
}

// The module's day view for the unit and flow, cut down to the days the current demand has lines
// on. With `upTo` the view is asked for the days up to `day`, otherwise for that day. Without a
// current demand the day set is empty, so no row passes and the grid shows its headings alone.
std::vector<TDayViewRow> dayRows(TdtmZapotrzPrzel& dm, int unit, const QDate& day, bool upTo)
{
    const QSet<QDate> days = demandDaySet(dm);
    std::vector<TDayViewRow> out;
    for (const TDayViewRow& r : dm.Work().DayView(unit, day, upTo, dm.CurrentFlowLetter()))
        if (days.contains(r.dzien)) out.push_back(r);
    return out;
}

// A table for display, filled by FillDayGrid or showPrintDays. The parent widget owns it.
QTableWidget* dayGrid(QWidget* parent)
{
    auto* g = new QTableWidget(parent);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    return g;
}

// A caption and its right-aligned figure in one row of a grid layout; the figure from `column` on.
QLabel* figureLabel(QGridLayout* l, QWidget* box, int row, const char* caption, int column)
{
    // `column` is both where the figure starts and how many columns the caption and the figure
    // span. With 1 the caption takes column 0 and the figure column 1; with 2 the caption takes
    // columns 0 and 1 and the figure 2 and 3, which fits the four-column transfer list.
    l->addWidget(new QLabel(s(caption), box), row, 0, 1, column);
    auto* v = new QLabel(box);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);  // on its caption's line
    l->addWidget(v, row, column, 1, column);
    return v;
}

// Controls that work only in edit mode and those that work only outside it.
void switchEditMode(bool edit, std::initializer_list<QWidget*> inEdit, std::initializer_list<QWidget*> outside)
{
    for (QWidget* w : inEdit) w->setEnabled(edit);
    for (QWidget* w : outside) w->setEnabled(!edit);
}

// The edit-mode buttons of both windows and the amount typed into the current row.
struct TEditButtons {
    QPushButton *edit, *save, *cancel, *set;
    QLineEdit* amount;
    QString amountCaption;  // the amount's field as the window names it
};

// The amount typed into `amount` set on the current row (what the set button does); false, with the
// refusal said and the text left selected, when it is no amount.
bool useTypedAmount(QLineEdit* amount, const QString& caption, const TEditActions& a)
{
    // Parsing yields no value when the text is not a number. The number of decimals is checked
    // further down on the text as typed, not on this parsed value.
    const std::optional<Decimal> v = Decimal::parse(amount->text(), 4);
    // A demand asks for money and a transfer pays it: an amount below zero is no amount here.
    const bool negative = v && v->units() < 0;
    // An empty refusal means the amount is accepted. The tests run from the coarse to the fine: no
    // number or a negative one is reported first, and the decimals are looked at only for an
    // amount that passed both.
    QString refusal;
    if (!v || negative) {
        refusal = negative ? AmountNegativeText(caption) : AmountRefusedText(caption, amount->text());
    } else {
        // Money to the grosz.
        try {
            // This check refuses by throwing. The exception is caught on the spot so that too many
            // decimals end in the same message and the same selected text as the two refusals
            // above. For example 1250,50 keeps within the limit of 2, while 1250,505 exceeds it.
            ui::CheckTypedDecimals(amount->text(), 2, caption);
        } catch (const data::Refusal& r) {
            refusal = r.text();
        }
    }
    if (!refusal.isEmpty()) {
        ui::dialogs().error(refusal);
        // The refused text stays, selected (also under a click into it): what is typed next
        // replaces it.
        ui::SelectRefused(amount);
        return false;
    }
    // The row has to be set before the update, because the update writes the amount editor anew
    // from the current row. That rewriting also clears the line edit's modified flag, which the
    // transfers window uses to tell a typed amount from a displayed one.
    a.setAmount(*v);
    a.update();
    return true;
}

// Wires the four edit buttons of a window. The lambdas copy the actions and the caption, so the
// structs passed in may be temporaries; the button and line edit pointers must belong to widgets
// that live as long as `w`.
void connectEditButtons(QWidget* w, const TEditButtons& b, const TEditActions& a)
{
    ui::connectGuarded(b.edit, &QPushButton::clicked, w, a.enter);
    // The module has already left its own edit mode when save returns true, so `leave` redraws the
    // controls for view mode, and `reload` then also redraws what is computed from the newly
    // stored lines.
    ui::connectGuarded(b.save, &QPushButton::clicked, w, [a] {
        if (!a.save()) return;  // refused: edit mode and what was typed stay
        a.leave();
        a.reload();
    });
    // Discarding writes nothing to the database, so the redraw done by `leave` is enough and
    // `reload` is not called.
    ui::connectGuarded(b.cancel, &QPushButton::clicked, w, [a] {
        a.discard();
        a.leave();
    });
    // The result is not needed here: a refusal has already been shown, and the button leaves edit
    // mode as it is either way.
    ui::connectGuarded(b.set, &QPushButton::clicked, w, [a, amount = b.amount, caption = b.amountCaption] { useTypedAmount(amount, caption, a); });
}

}  // namespace

QString AmountNegativeText(const QString& field) { return s("Kwota w polu \"%1\" nie może być ujemna.").arg(field); }

// Both texts are put in by one arg() call, which replaces the two markers in a single pass. A
// typed text that itself contains "%1" is therefore shown as typed and not replaced again.
QString AmountRefusedText(const QString& field, const QString& typed)
{
    return s("Nieprawidłowa kwota w polu \"%1\": \"%2\".\nWpisz kwotę cyframi, np. 1250,50.").arg(field, typed.trimmed());
}

// Rebuilds the whole table: clear() also drops the headings, so they are set again on each call.
// The counts are set before the items because a cell must exist before it can take one, and the
// table then owns the items. An empty `rows` leaves the headings alone.
void FillDayGrid(QTableWidget* grid, const std::vector<TDayViewRow>& rows, bool withDay)
{
    QStringList headers;
    if (withDay) headers << s("Na dzień");
    headers << s("Dział") << s("Rozdział") << s("Zapotrzebowano") << s("Zrealizowano");
    grid->clear();
    grid->setColumnCount(int(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    grid->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const TDayViewRow& r = rows[size_t(i)];
        // The running column keeps the cells under their headings in both layouts. With the day
        // column the day takes 0 and the rest 1 to 4; without it the rest take 0 to 3.
        int c = 0;
        if (withDay) grid->setItem(i, c++, new QTableWidgetItem(r.dzien.toString(data::kDateFormat)));
        grid->setItem(i, c++, new QTableWidgetItem(r.dzial));
        grid->setItem(i, c++, new QTableWidgetItem(r.rozdzial));
        grid->setItem(i, c++, new QTableWidgetItem(money(r.wartosc)));
        grid->setItem(i, c++, new QTableWidgetItem(money(r.przelano)));
    }
    grid->resizeColumnsToContents();
}

// A unit list as wide as its longest choice, which then shows whole.
static void fitToItems(QComboBox* c)
{
    // The width is measured in the combo's own font, with 48 pixels added to the text and 260 as
    // the floor. A longest text of 300 pixels gives 348, one of 100 gives 260, and so does an
    // empty list. Call it after the items are in, as later items do not widen the list.
    int widest = 0;
    for (int i = 0; i < c->count(); ++i) widest = std::max(widest, c->fontMetrics().horizontalAdvance(c->itemText(i)));
    c->setMinimumWidth(std::max(260, widest + 48));
}

// ---- The top bar ----

TZapTopBar::TZapTopBar(TdtmZapotrzPrzel& dm, QWidget* parent) : QWidget(parent), dm_(dm)
{
    // The choices are filled and set from the module's state before connectChoices is called. The
    // order matters: the first item added to an empty combo becomes current and emits
    // currentIndexChanged, which a connected handler would pass to SetUnit as if the user had
    // chosen that unit.
    auto* l = new QHBoxLayout(this);
    l->addWidget(new QLabel(s("Jednostka:"), this));
    Lookup_JB = new QComboBox(this);
    Lookup_JB->setMinimumWidth(260);
    l->addWidget(Lookup_JB, 1);
    l->addWidget(new QLabel(s("Miesiąc:"), this));
    ComboMonth = new QComboBox(this);
    // "(wszystkie)" takes index 0 and the months 1 to 12, so a combo index is at the same time the
    // module's month item and is passed to SetMonth unchanged.
    ComboMonth->addItem(s("(wszystkie)"));
    for (int m = 1; m <= 12; ++m) ComboMonth->addItem(MonthName(m));
    ComboMonth->setCurrentIndex(dm.MonthItem());
    l->addWidget(ComboMonth);
    auto* box = new QGroupBox(s("Przepływ:"), this);
    auto* bl = new QHBoxLayout(box);
    RadioGroupPrzeplyw = new QButtonGroup(this);
    for (const char* caption : {"dochody", "wydatki"}) {
        auto* r = new QRadioButton(s(caption), box);
        bl->addWidget(r);
        // The id is the number of buttons already in the group: 0 for "dochody" and 1 for
        // "wydatki". These are the values SetFlow expects, so a change in the order of the
        // captions would swap the flows.
        RadioGroupPrzeplyw->addButton(r, RadioGroupPrzeplyw->buttons().size());
    }
    RadioGroupPrzeplyw->button(dm.CurrentFlowLetter() == QStringLiteral("D") ? 0 : 1)->setChecked(true);
    l->addWidget(box);
    // The units of the module's list.
    for (dm.qryFilteredJB.First(); !dm.qryFilteredJB.Eof(); dm.qryFilteredJB.Next())
        Lookup_JB->addItem(dm.qryFilteredJB.FieldByName("KOD_JB").AsString() + QStringLiteral(" - ") +
                               dm.qryFilteredJB.FieldByName("NAZWA").AsString(),
                           dm.qryFilteredJB.FieldByName("ID_JB").AsInteger());
    // findData returns -1 for a unit that is not in the list, and the combo then shows no choice.
    Lookup_JB->setCurrentIndex(Lookup_JB->findData(dm.Unit()));
    fitToItems(Lookup_JB);
}

// Adds the close button in a row of its own at the foot of `root`. The click goes through close(),
// which sends the window the same close event as its title bar does. The button is returned
// because the windows disable it while editing.
QPushButton* TZapTopBar::addCloseButton(QDialog* window, QBoxLayout* root)
{
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    auto* close = new QPushButton(s("&Zamknij"), window);
    bottom->addWidget(close);
    root->addLayout(bottom);
    ui::connectGuarded(close, &QPushButton::clicked, window, [window] { window->close(); });
    return close;
}

// In each handler the module takes the new choice first and `after` runs second, so the window
// redraws from tables that already follow the choice. `after` gets true for a unit change and
// false for a month or a flow.
void TZapTopBar::connectChoices(QWidget* window, std::function<void(bool unitChanged)> after)
{
    // This signal, like the month's, also fires when code changes the index, and the handler for a
    // new demand relies on that to move the view to another month. The flow's idClicked fires on a
    // click of the user alone.
    ui::connectGuarded(Lookup_JB, &QComboBox::currentIndexChanged, window, [this, after] {
        dm_.SetUnit(Lookup_JB->currentData().toInt());
        after(true);
    });
    ui::connectGuarded(ComboMonth, &QComboBox::currentIndexChanged, window, [this, after](int i) {
        dm_.SetMonth(i);
        after(false);
    });
    ui::connectGuarded(RadioGroupPrzeplyw, &QButtonGroup::idClicked, window, [this, after](int id) {
        dm_.SetFlow(id);
        after(false);
    });
}

void TZapTopBar::setChoicesEnabled(bool on)
{
    Lookup_JB->setEnabled(on);
    ComboMonth->setEnabled(on);
    for (QAbstractButton* b : RadioGroupPrzeplyw->buttons()) b->setEnabled(on);
}

// ---- Demands ----

TfrmZapotrzebowania::TfrmZapotrzebowania(TdtmZapotrzPrzel& dm, TZapWindowContext ctx, QWidget* parent)
    : ui::GuardedDialog(parent), dm_(dm), ctx_(std::move(ctx))
{
    // The pages are built first, since FillSenderMemo and reloadAll write to widgets on them. The
    // top bar is connected after that, so no choice can reach a half-built window.
    setWindowTitle(s("Zapotrzebowania"));
    resize(900, 600);
    auto* root = new QVBoxLayout(this);
    TopBar = new TZapTopBar(dm_, this);
    root->addWidget(TopBar);
    Pages = new QTabWidget(this);
    root->addWidget(Pages, 1);
    buildDemandsPage();
    buildLinesPage();
    buildDaysPage();
    buildPrintPage();
    BitBtnClose = TopBar->addCloseButton(this, root);
    // The sender's address is filled again for a new unit alone; a change of month or flow keeps
    // what the user typed into it.
    TopBar->connectChoices(this, [this](bool unitChanged) {
        if (unitChanged) FillSenderMemo();
        reloadAll();
    });
    FillSenderMemo();
    reloadAll();
}

TfrmZapotrzebowania::~TfrmZapotrzebowania() = default;

// Builds the list of demands with its figures and header editors, and connects the buttons that
// act on a whole demand. The handlers redraw the window after a success; after a refusal they must
// not, because UpdateControls would overwrite the editors with the stored header.
void TfrmZapotrzebowania::buildDemandsPage()
{
    auto* page = new QWidget(Pages);
    auto* l = new QGridLayout(page);
    gridZapotrz = new ui::DataGrid(&dm_.qryZapotrz, page);
    columns(gridZapotrz, dm_.qryZapotrz,
            {{"c_NUMER", "Numer"}, {"c_Status", "Status"}, {"WYSLANE", "Data wysłania"}, {"DATA", "Data"}, {"OKRES", "M-c"},
             {"c_WARTOSC", "Kwota zapotrzeb."}, {"c_PRZELANO", "Realizacja zapotrzeb."}});
    l->addWidget(gridZapotrz, 0, 0, 1, 2);
    auto* side = new QGroupBox(page);
    auto* sl = new QGridLayout(side);
    const auto figure = [&](int row, const char* caption) { return figureLabel(sl, side, row, caption, 1); };
    lblPlan = figure(0, "Plan na dzień:");
    lblRealizacja = figure(1, "Realizacja planu:");
    lblHarm = figure(2, "Harmonogram (miesięcznie):");
    lblZatw = figure(3, "Zapotrzebowano:");
    lblZrealizowano = figure(4, "Zrealizowano:");
    l->addWidget(side, 0, 2);
    navMove = new ui::NavigatorBar(page);
    navMove->setDataSet(&dm_.qryZapotrz);
    navMove->setButtonsVisible({ui::NavButton::First, ui::NavButton::Prior, ui::NavButton::Next, ui::NavButton::Last});
    l->addWidget(navMove, 1, 0);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(s("Numer zapotrzebowania:"), page));
    edPrefix = new QLineEdit(page);
    edNumer = new QLineEdit(page);
    edPostfix = new QLineEdit(page);
    // The number's parts show whole: a year, a unit's code.
    for (QLineEdit* e : {edPrefix, edNumer, edPostfix}) e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    header->addWidget(edPrefix);
    header->addWidget(new QLabel(s("/"), page));
    header->addWidget(edNumer);
    header->addWidget(new QLabel(s("/"), page));
    header->addWidget(edPostfix);
    header->addWidget(new QLabel(s("Okres zapotrzebowania:"), page));
    cbOkres = new QComboBox(page);
    // The month number is kept as the item's data, because the index here runs from 0 to 11,
    // unlike in the top bar. Reading uses currentData and setting uses findData.
    for (int m = 1; m <= 12; ++m) cbOkres->addItem(MonthName(m), m);
    header->addWidget(cbOkres);
    btnNew = new QPushButton(s("Nowe zapotrzebowanie"), page);
    btnChange = new QPushButton(s("Zmień zapotrzebowanie"), page);
    btnDelete = new QPushButton(s("Skasuj zapotrzebowanie"), page);
    header->addWidget(btnNew);
    header->addWidget(btnChange);
    header->addWidget(btnDelete);
    l->addLayout(header, 2, 0, 1, 3);
    l->addWidget(new QLabel(s("Uwagi:"), page), 3, 0);
    memoUwagi = new QPlainTextEdit(page);
    memoUwagi->setMaximumHeight(60);
    l->addWidget(memoUwagi, 4, 0, 1, 3);
    BtZatw = new QPushButton(s("Zatwierdź zapotrzebowanie"), page);
    l->addWidget(BtZatw, 5, 2);
    Pages->addTab(page, s("Zapotrzebowania"));

    // A month chosen in the editor is the user's choice for the next new demand.
    ui::connectGuarded(cbOkres, &QComboBox::activated, this, [this](int) { monthChosen_ = true; });
    ui::connectGuarded(btnNew, &QPushButton::clicked, this, [this] {
        // The editors show the current demand: its number left as it stands asks for the next free one,
        // and its month is no choice for the new one, which takes the month in view (none under
        // "(wszystkie)": the user is told where to choose one).
        const data::DataSet& z = dm_.qryZapotrz;
        // The number offered over an empty list is drawn again as the demand is written (another
        // desk may have taken it since).
        const bool shownNumber = z.IsEmpty() ? !proposal_.numer.isEmpty() && edNumer->text().trimmed() == proposal_.numer
                                             : edNumer->text().trimmed() == z.FieldByName("NUMER").AsString().trimmed();
        // A month picked in the editor wins over the month in view. With March in view and nothing
        // picked this is 3; with May picked it is 5; under "(wszystkie)" and nothing picked it is
        // 0, which is refused below.
        const int okres = monthChosen_ ? cbOkres->currentData().toInt() : dm_.MonthItem();
        if (okres == 0) {
            ui::dialogs().error(kNoMonthInView);
            return;
        }
        // An empty number asks for the next free one. The prefix and suffix are passed on as they
        // stand in the editors in either case.
        const int id = dm_.NewDemand(okres, edPrefix->text(), shownNumber ? QString() : edNumer->text(), edPostfix->text());
        // A key of 0 means that no demand was made; returning here leaves the editors as the user
        // typed them.
        if (!id) return;
        // A month chosen other than the one in view: the view follows it, so that the new demand shows.
        if (dm_.MonthItem() != 0 && dm_.MonthItem() != okres) {
            // Setting the combo runs the top bar's handler at once: the module takes the month and
            // fills the list for it. Only then can Locate find the new demand, so the two lines
            // must keep this order. With 3 in view and a demand made for 5 the view moves to May;
            // under "(wszystkie)" the list already covers it and nothing is moved.
            TopBar->ComboMonth->setCurrentIndex(okres);
            dm_.qryZapotrz.Locate(s("ID_ZAPOTRZEB"), id);
        }
        reloadAll();
    });
    ui::connectGuarded(btnDelete, &QPushButton::clicked, this, [this] {
        if (dm_.DeleteDemand()) reloadAll();
    });
    // A refused change returns false and the editors keep their text, so the user can correct it
    // and press the button again.
    ui::connectGuarded(btnChange, &QPushButton::clicked, this, [this] {
        if (dm_.UpdateDemandHeader(edPrefix->text(), edNumer->text(), edPostfix->text(), cbOkres->currentData().toInt(),
                                   memoUwagi->toPlainText()))
            reloadAll();
    });
    ui::connectGuarded(BtZatw, &QPushButton::clicked, this, [this] {
        if (dm_.ApproveDemand()) reloadAll();
    });
    // The handler already on the list is moved into the new one and called first, so that its work
    // for the new row is done before the controls read the module. It may be empty, and calling an
    // empty std::function would throw, hence the test.
    dm_.qryZapotrz.AfterScroll = [this, scroll = std::move(dm_.qryZapotrz.AfterScroll)](data::DataSet& d) {
        if (scroll) scroll(d);
        UpdateControls();
    };
}

// Builds the demand editor: the lines by chapter, the day amounts of the current line, and the
// fields that set one day's amount. The lines and the days are two tables of the module, and the
// page itself holds no amounts.
void TfrmZapotrzebowania::buildLinesPage()
{
    auto* page = new QWidget(Pages);
    auto* l = new QGridLayout(page);
    gridPoz = new ui::DataGrid(&dm_.memZapotrzPoz, page);
    columns(gridPoz, dm_.memZapotrzPoz,
            {{"DZIAL", "Dział"}, {"ROZDZIAL", "Rozdział"}, {"c_BUDZET", "Plan na dzień"}, {"c_HARM", "Harmonogram (miesięcznie)"},
             {"c_ZATW", "Zapotrzebowano"}, {"WARTOSC", "Kwota zapotrzebowania"}, {"PRZEPLYW", "Przepływ"},
             {"C_PRZELANO_PLAN", "Realizacja: plan"}, {"c_PRZELANO_DRM", "Realizacja: miesiąc"}, {"c_PRZELANO", "Realizacja: zapotrz."}});
    l->addWidget(gridPoz, 0, 0, 1, 2);
    auto* days = new QGroupBox(s("Kwota na dzień:"), page);
    auto* dl = new QVBoxLayout(days);
    gridDays = new ui::DataGrid(&dm_.memZapPozDays, days);
    columns(gridDays, dm_.memZapPozDays, {{"DZIEN", "Dzień"}, {"WARTOSC", "Kwota"}});
    // The Delete key is taken in eventFilter, before the grid handles it.
    gridDays->installEventFilter(this);
    dl->addWidget(gridDays);
    // The day under the cursor is what "Zapisz kwotę" changes: its date and amount go to the editors.
    ui::connectGuarded(gridDays->tableModel(), &data::TableModel::currentRowChanged, this, [this](int) { loadDayEditors(); });
    auto* edits = new QHBoxLayout;
    edDzien = new ui::DateEdit(days);
    edDzien->setCalendarPopup(true);
    edKwota = new QLineEdit(days);
    btnSetDay = new QPushButton(s("Zapisz kwotę"), days);
    edits->addWidget(edDzien);
    edits->addWidget(edKwota);
    edits->addWidget(btnSetDay);
    dl->addLayout(edits);
    l->addWidget(days, 0, 2);
    l->setColumnStretch(0, 3);
    l->setColumnStretch(2, 1);
    lblLacznie = new QLabel(page);
    l->addWidget(lblLacznie, 1, 0);
    auto* buttons = new QHBoxLayout;
    BitBtnSave = new QPushButton(s("Zapi&sz zmiany"), page);
    BitBtnCancel = new QPushButton(s("&Porzuć zmiany"), page);
    BitBtnEdit = new QPushButton(s("&Edytuj zapotrzebowanie"), page);
    buttons->addWidget(BitBtnSave);
    buttons->addWidget(BitBtnCancel);
    buttons->addWidget(BitBtnEdit);
    l->addLayout(buttons, 1, 1, 1, 2);
    Pages->addTab(page, s("Pozycje zapotrzebowania"));

    // Both lists are filled by position. The last three actions (leave, reload, update) have the
    // same type, so exchanging them would compile and silently break the sequence after a save.
    // The date is read from edDzien at the moment the amount is set, not when the buttons are
    // connected.
    connectEditButtons(this, {BitBtnEdit, BitBtnSave, BitBtnCancel, btnSetDay, edKwota, kDayAmountField},
                       {[this] { EnterEditMode(); }, [this] { return dm_.SaveDemand(); }, [this] { dm_.DiscardDemand(); },
                        [this](const Decimal& v) { dm_.SetDayAmount(edDzien->date(), v); }, [this] { LeaveEditMode(); },
                        [this] { reloadAll(); }, [this] { UpdateControls(); }});
}

// Builds the calendar with its two grids, one for the day clicked and one for the days up to it.
// The calendar starts on today's date, and a later reloadAll reads whichever day is selected then.
void TfrmZapotrzebowania::buildDaysPage()
{
    auto* page = new QWidget(Pages);
    auto* l = new QGridLayout(page);
    Calendar = new ui::MonthCalendar(page);
    Calendar->setSelectedDate(QDate::currentDate());
    l->addWidget(Calendar, 0, 0, 2, 1);
    l->addWidget(new QLabel(s("Na dzień:"), page), 0, 1);
    gridNaDzien = dayGrid(page);
    l->addWidget(gridNaDzien, 1, 1);
    l->addWidget(new QLabel(s("Do dnia:"), page), 2, 1);
    gridDoDnia = dayGrid(page);
    l->addWidget(gridDoDnia, 3, 1);
    Pages->addTab(page, s("Na dzień"));
    ui::connectGuarded(Calendar, &QCalendarWidget::clicked, this, [this](const QDate& d) { refreshDayViews(d); });
}

// Builds the page that prepares the print. The two address fields are filled from the units but
// stay editable, and Print takes the text that stands in them, so a correction typed by the user
// reaches the paper.
void TfrmZapotrzebowania::buildPrintPage()
{
    auto* page = new QWidget(Pages);
    auto* l = new QGridLayout(page);
    l->addWidget(new QLabel(s("Nadawca:"), page), 0, 0);
    memoNadawca = new QPlainTextEdit(page);
    l->addWidget(memoNadawca, 1, 0);
    l->addWidget(new QLabel(s("Adresat:"), page), 0, 1);
    LookupDoJB = new QComboBox(page);
    dictionaries::TdtmSlwB& slw = dm_.Slw();
    // This walk moves the cursor of the dictionaries' own unit list, which is left at its end.
    for (slw.qryJB.First(); !slw.qryJB.Eof(); slw.qryJB.Next())
        LookupDoJB->addItem(slw.qryJB.FieldByName("KOD_JB").AsString() + QStringLiteral(" - ") + slw.qryJB.FieldByName("NAZWA").AsString(),
                            slw.qryJB.FieldByName("ID_JB").AsInteger());
    l->addWidget(LookupDoJB, 0, 2);
    memoAdresat = new QPlainTextEdit(page);
    l->addWidget(memoAdresat, 1, 1, 1, 2);
    auto* title = new QLabel(s("ZAPOTRZEBOWANIE NA ŚRODKI FINANSOWE"), page);
    title->setAlignment(Qt::AlignCenter);
    l->addWidget(title, 2, 0, 1, 3);
    // "NA MIESIĄC" <month> <year> "ROKU", then the days with their amounts.
    auto* month = new QHBoxLayout;
    month->addStretch();
    month->addWidget(new QLabel(s("NA MIESIĄC"), page));
    lblPrintMiesiac = new QLabel(page);
    month->addWidget(lblPrintMiesiac);
    lblPrintRok = new QLabel(page);
    month->addWidget(lblPrintRok);
    month->addWidget(new QLabel(s("ROKU"), page));
    month->addStretch();
    l->addLayout(month, 3, 0, 1, 3);
    gridPrintDays = dayGrid(page);
    l->addWidget(gridPrintDays, 4, 0, 1, 3);
    auto* footer = new QGroupBox(s("Stopka zapotrzebowania:"), page);
    auto* fl = new QHBoxLayout(footer);
    // The sender's city and the demand's date, as the print carries them.
    lblStopka = new QLabel(footer);
    lblStopka->setObjectName(s("lblStopka"));
    fl->addWidget(lblStopka);
    fl->addStretch(1);
    fl->addWidget(new QLabel(s("Podpisy:"), footer));
    cbKsie = new QCheckBox(s("Główny Księgowy"), footer);
    cbDyr = new QCheckBox(s("Dyrektor jednostki"), footer);
    cbKsie->setChecked(true);
    cbDyr->setChecked(true);
    fl->addWidget(cbKsie);
    fl->addWidget(cbDyr);
    l->addWidget(footer, 5, 0, 1, 3);
    BtPrint = new QPushButton(s("&Drukuj"), page);
    btnDesign = new QToolButton(page);
    btnDesign->setText(s("…"));
    auto* pl = new QHBoxLayout;
    pl->addStretch();
    pl->addWidget(BtPrint);
    pl->addWidget(btnDesign);
    l->addLayout(pl, 6, 0, 1, 3);
    Pages->addTab(page, s("Wydruk"));
    ui::connectGuarded(LookupDoJB, &QComboBox::currentIndexChanged, this, [this] { FillAddresseeMemo(); });
    // The list chose its first unit while it was filled, before the handler above listened.
    FillAddresseeMemo();
    ui::connectGuarded(BtPrint, &QPushButton::clicked, this, [this] { Print(); });
    // Counts the clicks; from the seventh on the button shows the pencil. The count alone opens
    // nothing: Print also asks whether the user may design.
    ui::connectGuarded(btnDesign, &QToolButton::clicked, this, [this] {
        if (++designClicks_ >= 7) btnDesign->setText(s("✎"));
    });
}

// Fills the month, the year and the day table of the print page from the stored demand.
// UpdateControls calls it, and that can happen while the pages are still being built, hence the
// first test.
void TfrmZapotrzebowania::showPrintDays()
{
    if (!gridPrintDays) return;  // not built yet
    const data::DataSet& z = dm_.qryZapotrz;
    const bool any = z.Active() && !z.IsEmpty();
    lblPrintMiesiac->setText(any ? z.FieldByName("c_Miesiac").AsString() : QString());
    lblPrintRok->setText(any ? dm_.Work().Rok() : QString());
    const std::vector<TPrintDay> days = dm_.PrintDays();
    gridPrintDays->clear();
    gridPrintDays->setColumnCount(3);
    // Expenditure stands before income here, the reverse of the order in TPrintDay. The item
    // columns below follow these headings, so both must be changed together.
    gridPrintDays->setHorizontalHeaderLabels({s("Dzień"), s("Wydatki"), s("Dochody")});
    gridPrintDays->setRowCount(int(days.size()));
    // A day with no amount of one flow gets an empty cell, as distinct from a stored zero, which
    // prints as an amount.
    const auto amount = [](const std::optional<Decimal>& v) { return v ? money(*v) : QString(); };
    for (int i = 0; i < int(days.size()); ++i) {
        const TPrintDay& d = days[size_t(i)];
        gridPrintDays->setItem(i, 0, new QTableWidgetItem(d.dzien.toString(data::kDateFormat)));
        gridPrintDays->setItem(i, 1, new QTableWidgetItem(amount(d.wydatki)));
        gridPrintDays->setItem(i, 2, new QTableWidgetItem(amount(d.dochody)));
    }
    gridPrintDays->resizeColumnsToContents();
}

// Puts the day row under the cursor into the date and amount editors. For example, with a row of
// 12 March under the cursor both fields take its values; on a line without days the date goes to
// the first day of the demand's month and the amount is emptied; without a demand the date stays
// as it was.
void TfrmZapotrzebowania::loadDayEditors()
{
    if (!edDzien) return;  // not built yet
    const data::DataSet& days = dm_.memZapPozDays;
    if (days.Active() && !days.IsEmpty() && !days.FieldByName("DZIEN").IsNull()) {
        edDzien->setDate(days.FieldByName("DZIEN").AsDate());
        edKwota->setText(money(days.FieldByName("WARTOSC").Value()));
        return;
    }
    const QDate first = dm_.DemandFirstDay();
    if (first.isValid()) edDzien->setDate(first);
    edKwota->clear();
}

// Delete pressed in the day grid takes the current day off its line while the demand is edited.
// The key is then consumed even when RemoveDay changed nothing. With a modifier held, or outside
// edit mode, it goes on to the grid.
bool TfrmZapotrzebowania::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == gridDays && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier && dm_.DemandEditMode()) {
            ui::RunGuarded(this, [this] {
                if (dm_.RemoveDay()) UpdateControls();
            });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Replaces the whole text, including what the user typed there, with the address of the chosen
// unit, one part to a line.
void TfrmZapotrzebowania::FillSenderMemo() { memoNadawca->setPlainText(dm_.AddressLines(dm_.Unit()).join(QLatin1Char('\n'))); }

void TfrmZapotrzebowania::FillAddresseeMemo()
{
    memoAdresat->setPlainText(dm_.AddressLines(LookupDoJB->currentData().toInt()).join(QLatin1Char('\n')));
}

void TfrmZapotrzebowania::MarkDemandDays() { Calendar->SetBoldDays(dm_.DemandDays()); }

// The first call asks for the one day and leaves the day column out; the second asks for the days
// up to it and needs the column to tell the rows apart.
void TfrmZapotrzebowania::refreshDayViews(const QDate& day)
{
    FillDayGrid(gridNaDzien, dayRows(dm_, dm_.Unit(), day, false), false);
    FillDayGrid(gridDoDnia, dayRows(dm_, dm_.Unit(), day, true), true);
}

// Redraws the whole window but does not have the module read its tables again: whoever calls it
// has let the module do so already. UpdateControls alone covers the fields and buttons, and the
// marked days and day grids are added here.
void TfrmZapotrzebowania::reloadAll()
{
    UpdateControls();
    MarkDemandDays();
    refreshDayViews(Calendar->selectedDate());
}

// Brings the controls in line with the current demand and the mode. It overwrites the header
// editors, the remarks and the day editors with the module's values, so it must not run while text
// in them still waits to be stored. Without a demand the figures are blank.
void TfrmZapotrzebowania::UpdateControls()
{
    const data::DataSet& z = dm_.qryZapotrz;
    const bool any = !z.IsEmpty();
    lblPlan->setText(any ? money(z.FieldByName("c_Budzet").Value()) : QString());
    lblRealizacja->setText(any ? money(z.FieldByName("C_PRZELANO_PLAN").Value()) : QString());
    lblHarm->setText(any ? money(z.FieldByName("c_Harm").Value()) : QString());
    lblZatw->setText(any ? money(z.FieldByName("c_ZATW").Value()) : QString());
    lblZrealizowano->setText(any ? money(z.FieldByName("c_PRZELANO_DRM").Value()) : QString());
    const TDemandButtons b = dm_.DemandButtons();
    const bool edit = dm_.DemandEditMode();
    // Over an empty list the editors offer the number of the next new demand (the prefix and suffix
    // the unit's demands carry around the next free number), never empty fields.
    proposal_ = !any && dm_.Unit() && (b.firstNavigatorInsert || b.secondNavigator) ? dm_.Work().ProposedNumber(dm_.Unit())
                                                                                      : TDemandNumberParts{};
    // The proposal is left empty when there is a demand, when no unit is chosen or when the user
    // may not add one. It is kept in a member because the handler of the new demand compares the
    // number with it to see whether the user changed it.
    edPrefix->setText(any ? z.FieldByName("PREFIX").AsString() : proposal_.prefix);
    edNumer->setText(any ? z.FieldByName("NUMER").AsString() : proposal_.numer);
    edPostfix->setText(any ? z.FieldByName("POSTFIX").AsString() : proposal_.postfix);
    // The month of the demand shown; over an empty list the month in view, none under "(wszystkie)".
    cbOkres->setCurrentIndex(cbOkres->findData(any ? z.FieldByName("OKRES").AsInteger() : dm_.MonthItem()));
    // A picked month lasts until the next redraw. The line above sets the combo from code, which
    // does not emit `activated`, so the flag can become true by the user's hand alone.
    monthChosen_ = false;
    memoUwagi->setPlainText(any ? z.FieldByName("UWAGI").AsString() : QString());
    lblStopka->setText(dm_.DemandFooterText());
    // While the demand is edited its total follows the amounts typed ("Zapisz kwotę"), saved or not.
    lblLacznie->setText(s("Łącznie: ") +
                        (!any ? QString() : edit ? money(dm_.EditedDemandTotal()) : money(z.FieldByName("c_WARTOSC").Value())));
    // The module's answers describe view mode, so they are joined with !edit here; otherwise a
    // demand could be approved or deleted while its editing tables hold unsaved amounts.
    BitBtnEdit->setEnabled(!edit && b.edit);
    BtZatw->setEnabled(!edit && b.approve);
    // Without the approval right the button is hidden; with the right but a demand that cannot be
    // approved now it stays visible and is greyed.
    BtZatw->setVisible(core::TRightLevel(dm_.ApproveRightLevel()) != core::rlNone);
    btnNew->setEnabled(!edit && (b.firstNavigatorInsert || b.secondNavigator));
    btnDelete->setEnabled(!edit && b.secondNavigator);
    btnChange->setEnabled(!edit && b.headerEditors);
    // Read-only and not disabled, so long remarks can still be scrolled and copied.
    memoUwagi->setReadOnly(edit || !b.headerEditors);
    // The list and the navigator are locked while editing because the editing tables belong to the
    // current demand, and a move to another would part them from it. The top bar is locked for the
    // same reason.
    switchEditMode(edit, {BitBtnSave, BitBtnCancel, edDzien, edKwota, btnSetDay}, {BitBtnClose, gridZapotrz, navMove});
    TopBar->setChoicesEnabled(!edit);
    // Also runs after an amount has been set, so the editors then show what the row holds and not
    // the text as typed.
    loadDayEditors();
    showPrintDays();
}

// The module decides whether the edit may start; when it refuses, the flag, the page and the
// controls stay unchanged. Page 1 is the second tab, "Pozycje zapotrzebowania", so the index
// depends on the order in which the pages are built.
void TfrmZapotrzebowania::EnterEditMode()
{
    if (!dm_.EnterDemandEditMode()) return;
    editMode_ = true;
    Pages->setCurrentIndex(1);
    UpdateControls();
}

// Ends the edit for the window alone. The module must have left its own edit mode by then, through
// a save or a discard, since UpdateControls asks it for the mode.
void TfrmZapotrzebowania::LeaveEditMode()
{
    editMode_ = false;
    UpdateControls();
}

// The inner block limits the hourglass to the preparation, so that it is gone before the report or
// the designer opens. When the preparation fails, the module has shown the reason and nothing
// opens.
void TfrmZapotrzebowania::Print()
{
    report::Report r;
    {
        dictionaries::THourglass wait;
        if (!dm_.PrepareDemandPrint(r, ctx_.FrmPath, memoNadawca->toPlainText(), memoAdresat->toPlainText(), cbKsie->isChecked(),
                                    cbDyr->isChecked()))
            return;
    }
    // The designer needs both the seven clicks and the permission. Opening it sets the count and
    // the button's face back, so the next print is an ordinary one; without the permission the
    // report is simply shown.
    if (designClicks_ >= 7 && ctx_.MayDesign) {
        designClicks_ = 0;
        btnDesign->setText(s("…"));
        r.DesignReport(this);
    } else {
        r.ShowReport(this);
    }
}

void TfrmZapotrzebowania::keyPressEvent(QKeyEvent* e)
{
    ui::RunGuarded(this, [&] {
        // Ctrl+arrows move the current day's date, in edit mode only.
        if (e->modifiers() == Qt::ControlModifier && gridDays->hasFocus()) {
            // One day for an arrow and thirty for a page key, with 0 for other keys. MoveDay keeps
            // to the demand's month, so a page key seldom fits: 1 March plus 30 days is 31 March,
            // but 2 March plus 30 is already 1 April.
            const int days = e->key() == Qt::Key_Up ? -1 : e->key() == Qt::Key_Down ? 1 : e->key() == Qt::Key_PageUp ? -30
                             : e->key() == Qt::Key_PageDown                          ? 30
                                                                                     : 0;
            // The key is consumed even when the day could not be moved, so the dialog does not
            // react to it as well.
            if (days) {
                dm_.MoveDay(days);
                return;
            }
        }
        QDialog::keyPressEvent(e);
    });
}

// Refuses to close while the demand is edited, so unsaved amounts are not lost: the user has to
// save or discard first.
bool TfrmZapotrzebowania::CanClose(int) { return !dm_.DemandEditMode(); }

// ---- Transfers ----

TfrmPrzelewy::TfrmPrzelewy(TdtmZapotrzPrzel& dm, QWidget* parent) : ui::GuardedDialog(parent), dm_(dm)
{
    setWindowTitle(s("Przelewy"));
    // As wide as the screen lets it (the window keeper brings it within the screen's room): the
    // transfers' list shows its amounts whole beside the lines of the transfer.
    resize(1260, 680);
    auto* root = new QVBoxLayout(this);
    TopBar = new TZapTopBar(dm_, this);
    root->addWidget(TopBar);
    Pages = new QTabWidget(this);
    root->addWidget(Pages, 1);
    buildTransfersPage();
    buildDemandsPage();

    BitBtnClose = TopBar->addCloseButton(this, root);
    // The unit flag is ignored, because this window has no address field that depends on the unit.
    TopBar->connectChoices(this, [this](bool) { reloadAll(); });
    ui::connectGuarded(BtNew, &QPushButton::clicked, this, [this] {
        if (dm_.NewTransfer()) reloadAll();
    });
    ui::connectGuarded(BtDelete, &QPushButton::clicked, this, [this] {
        if (dm_.DeleteTransfer()) reloadAll();
    });
    ui::connectGuarded(BtZatw, &QPushButton::clicked, this, [this] {
        if (dm_.ApproveTransfer()) reloadAll();
    });
    // A key in the remarks of a transfer approved meanwhile: once its message is read, the list
    // shows the transfer as it stands.
    dm_.OnTransferClosed = [this] {
        // A zero timer runs once control is back in the event loop, so the transfers are not read
        // again from inside the edit that reported the closed one. With `this` as its context the
        // call is dropped if the window is gone by then. It runs outside the guarded connections,
        // hence a guard of its own.
        QTimer::singleShot(0, this, [this] {
            ui::RunGuarded(this, [this] {
                dm_.Reload();
                reloadAll();
            });
        });
    };
    // Kept as a member because the amount is also taken outside the buttons, when the cursor is
    // about to leave a line. It has to exist before the event filters below are installed, as they
    // lead to code that dereferences it. In the save a refused amount stops the `&&`, so
    // SaveTransfer is not called and the edit goes on.
    transferActions_ = std::make_unique<TEditActions>(
        // The save takes an amount typed and not yet set by "Użyj" first, as a pending edit.
        TEditActions{[this] { EnterEditMode(); }, [this] { return useTypedAmountBeforeLeaving() && dm_.SaveTransfer(); },
                     [this] { dm_.DiscardTransfer(); },
                     [this](const Decimal& v) { dm_.SetTransferAmount(v); }, [this] { LeaveEditMode(); }, [this] { reloadAll(); },
                     [this] { UpdateControls(); }});
    connectEditButtons(this, {BitBtnEdit, BitBtnSave, BitBtnCancel, btnSetKwota, edKwota, kTransferAmountField}, *transferActions_);
    // "Kwota przelewu" shows the amount of the line under the cursor, whichever way the cursor came
    // there (a click, a key, the lines rebuilt for another transfer, month, flow or unit).
    ui::connectGuarded(gridPoz->tableModel(), &data::TableModel::currentRowChanged, this, [this](int) { showLineAmount(); });
    // Two filters are needed: the grid itself receives the focus events, while mouse presses over
    // the rows go to its viewport.
    gridPoz->installEventFilter(this);
    gridPoz->viewport()->installEventFilter(this);
    // `activated` reports the user's choice alone. UpdateControls sets both combos from code for
    // each transfer shown, and with currentIndexChanged that would write the units back to the
    // database. Both units go together, whichever of the two was changed.
    for (QComboBox* c : {cbOd, cbDo})
        ui::connectGuarded(c, &QComboBox::activated, this, [this] {
            if (dm_.SetTransferUnits(cbOd->currentData().toInt(), cbDo->currentData().toInt())) reloadAll();
        });
    ui::connectGuarded(CheckBoxAllJB, &QCheckBox::toggled, this, [this] { reloadAll(); });
    ui::connectGuarded(Calendar, &QCalendarWidget::clicked, this, [this](const QDate& d) { refreshDayViews(d); });
    // Chained as in the demands window, the module's own handler first. A move in the transfer
    // list redraws the transfer page, and a move in the demand list redraws the figures and the
    // calendar of the other page.
    dm_.qryPrzelewy.AfterScroll = [this, scroll = std::move(dm_.qryPrzelewy.AfterScroll)](data::DataSet& d) {
        if (scroll) scroll(d);
        UpdateControls();
    };
    dm_.qryZapotrz.AfterScroll = [this, scroll = std::move(dm_.qryZapotrz.AfterScroll)](data::DataSet& d) {
        if (scroll) scroll(d);
        showDemand();
    };
    // The units must be in the lists before the first redraw, which looks up the transfer's
    // receiver among them.
    fillUnitCombos();
    reloadAll();
}

// Builds the transfer page: on the left the list with the units and the remarks, on the right the
// demand lines that the transfer pays. The amount field serves the line under the cursor of the
// right-hand grid.
void TfrmPrzelewy::buildTransfersPage()
{
    auto* page = new QWidget(Pages);
    auto* l = new QGridLayout(page);
    auto* list = new QGroupBox(s("Przelewy:"), page);
    auto* ll = new QGridLayout(list);
    gridPrzelewy = new ui::DataGrid(&dm_.qryPrzelewy, list);
    columns(gridPrzelewy, dm_.qryPrzelewy,
            {{"DATA", "Data"}, {"c_STATUS", "Status"}, {"WYSLANE", "Data wysłania"}, {"c_Zapotrz", "Zapotrzebowano"}, {"c_Wartosc", "Kwota przelewu"}});
    ll->addWidget(gridPrzelewy, 0, 0, 1, 4);
    // The sender and the receiver one under the other: a unit's code and name show whole once
    // chosen (see fitToItems), and side by side they made the window wider than a 1280 px screen.
    ll->addWidget(new QLabel(s("Od:"), list), 1, 0);
    cbOd = new QComboBox(list);
    ll->addWidget(cbOd, 1, 1, 1, 3);
    ll->addWidget(new QLabel(s("Do:"), list), 2, 0);
    cbDo = new QComboBox(list);
    ll->addWidget(cbDo, 2, 1, 1, 3);
    for (QComboBox* c : {cbOd, cbDo}) c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    navPrzelewy = new ui::NavigatorBar(list);
    navPrzelewy->setDataSet(&dm_.qryPrzelewy);
    navPrzelewy->setButtonsVisible({ui::NavButton::First, ui::NavButton::Prior, ui::NavButton::Next, ui::NavButton::Last});
    // Remarks typed for the transfer shown are stored before another is shown.
    navPrzelewy->BeforeAction = [this](ui::NavButton) { return dm_.PostTransferRemarks(); };
    ll->addWidget(navPrzelewy, 3, 0, 1, 2);
    BtNew = new QPushButton(s("Nowy przelew"), list);
    BtZatw = new QPushButton(s("Zatwierdź przelew"), list);
    BtDelete = new QPushButton(s("Kasuj przelew"), list);
    auto* bl = new QHBoxLayout;
    bl->addWidget(BtNew);
    bl->addWidget(BtZatw);
    bl->addWidget(BtDelete);
    ll->addLayout(bl, 3, 2, 1, 2);
    const auto figure = [&](int row, const char* caption) { return figureLabel(ll, list, row, caption, 2); };
    lblHarm = figure(4, "Harmonogram (miesięcznie):");
    lblZrealizowane = figure(5, "Zrealizowane:");
    lblPlan = figure(6, "Plan na dzień:");
    ll->addWidget(new QLabel(s("Uwagi do przelewu:"), list), 7, 0, 1, 4);
    // The transfer's remarks are a field of its row: the first key starts the edit (the row locked
    // and read again), leaving the box posts it, Escape forgets what was typed.
    auto* remarks = new ui::DBMemo(list);
    remarks->bind(&dm_.qryPrzelewUwagi, s("UWAGI"));
    memoUwagi = remarks;
    memoUwagi->setObjectName(s("memoUwagi"));
    memoUwagi->setMaximumHeight(60);
    // The filter catches Escape and the loss of focus, which forget or store the remarks.
    memoUwagi->installEventFilter(this);
    ll->addWidget(memoUwagi, 8, 0, 1, 4);
    l->addWidget(list, 0, 0);
    auto* purpose = new QGroupBox(s("Przeznaczenie przelewu:"), page);
    auto* pl = new QGridLayout(purpose);
    gridPoz = new ui::DataGrid(&dm_.memPrzelewyPoz, purpose);
    columns(gridPoz, dm_.memPrzelewyPoz,
            {{"USED", "Użyj"}, {"NUMER_ZAP", "Numer zapotrzeb."}, {"OKRES", "M-c"}, {"DZIAL", "Dział"}, {"ROZDZIAL", "Rozdział"},
             {"BUDZET", "Plan na dzień"}, {"HARM", "Harmonogram (miesięcznie)"}, {"ZAPOTRZEB", "Zapotrzebowano"},
             {"WARTOSC", "Kwota przelewu"}, {"C_PRZELANO_PLAN", "Realizacja: plan"}, {"ZREALIZOWANE", "Realizacja: miesiąc"},
             {"PRZELEWY", "Realizacja: zapotrz."}});
    pl->addWidget(gridPoz, 0, 0, 1, 4);
    pl->addWidget(new QLabel(s("Kwota przelewu"), purpose), 1, 0);
    edKwota = new QLineEdit(purpose);
    pl->addWidget(edKwota, 1, 1);
    btnSetKwota = new QPushButton(s("Użyj"), purpose);
    pl->addWidget(btnSetKwota, 1, 2);
    lblLacznie = new QLabel(purpose);
    pl->addWidget(lblLacznie, 1, 3);
    BitBtnSave = new QPushButton(s("Zapi&sz zmiany"), purpose);
    BitBtnCancel = new QPushButton(s("&Porzuć zmiany"), purpose);
    BitBtnEdit = new QPushButton(s("&Edytuj przelew"), purpose);
    pl->addWidget(BitBtnSave, 2, 1);
    pl->addWidget(BitBtnCancel, 2, 2);
    pl->addWidget(BitBtnEdit, 2, 3);
    l->addWidget(purpose, 0, 1);
    l->setColumnStretch(0, 1);
    l->setColumnStretch(1, 1);
    Pages->addTab(page, s("Przelewy"));
}

// Builds the page that shows the demands beside the transfers. Its grid lies over the module's
// demand list, so the row chosen here decides the figures, the lines and the marked days shown
// around it. The remarks are read-only, as a demand is not changed from this window.
void TfrmPrzelewy::buildDemandsPage()
{
    auto* demands = new QWidget(Pages);
    auto* dl = new QGridLayout(demands);
    auto* left = new QVBoxLayout;
    auto* stats = new QGroupBox(s("Statystyki:"), demands);
    auto* stl = new QGridLayout(stats);
    const auto stat = [&](int row, const char* caption) { return figureLabel(stl, stats, row, caption, 1); };
    lblStHarm = stat(0, "Harmonogram na ten miesiąc:");
    lblStZatw = stat(1, "Zapotrzebowania na ten miesiąc:");
    lblStPrzel = stat(2, "Przelewy w tym miesiącu:");
    lblStBudzet = stat(3, "Roczny budżet jednostki:");
    left->addWidget(stats);
    gridZapotrz = new ui::DataGrid(&dm_.qryZapotrz, demands);
    columns(gridZapotrz, dm_.qryZapotrz, {{"c_NUMER", "Numer"}, {"OKRES", "M-c"}, {"c_WARTOSC", "Kwota"}, {"c_PRZELANO", "Zrealizowane"}});
    left->addWidget(new QLabel(s("Zapotrzebowania:"), demands));
    left->addWidget(gridZapotrz, 1);
    gridZapotrzPoz = new ui::DataGrid(&dm_.qryZapotrzPoz, demands);
    columns(gridZapotrzPoz, dm_.qryZapotrzPoz, {{"DZIAL", "Dział"}, {"ROZDZIAL", "Rozdział"}, {"WARTOSC", "Kwota"}, {"c_PRZELANO", "Zrealizowane"}});
    left->addWidget(new QLabel(s("Pozycje zapotrzebowania:"), demands));
    left->addWidget(gridZapotrzPoz, 1);
    left->addWidget(new QLabel(s("Uwagi do zapotrzebowania:"), demands));
    memoUwagiZap = new QPlainTextEdit(demands);
    memoUwagiZap->setReadOnly(true);
    memoUwagiZap->setMaximumHeight(50);
    left->addWidget(memoUwagiZap);
    dl->addLayout(left, 0, 0);
    auto* right = new QVBoxLayout;
    Calendar = new ui::MonthCalendar(demands);
    Calendar->setSelectedDate(QDate::currentDate());
    right->addWidget(Calendar);
    CheckBoxAllJB = new QCheckBox(s("Pokaż kalendarz dla wszystkich jednostek"), demands);
    right->addWidget(CheckBoxAllJB);
    gridNaDzien = dayGrid(demands);
    gridDoDnia = dayGrid(demands);
    right->addWidget(new QLabel(s("Na dzień:"), demands));
    right->addWidget(gridNaDzien, 1);
    right->addWidget(new QLabel(s("Do dnia:"), demands));
    right->addWidget(gridDoDnia, 1);
    dl->addLayout(right, 0, 1);
    Pages->addTab(demands, s("Zapotrzebowania"));
}

// The module outlives the window (the opener releases it afterwards), so the callback that holds
// `this` has to be taken back here.
TfrmPrzelewy::~TfrmPrzelewy() { dm_.OnTransferClosed = nullptr; }

// Fills the receivers with every unit of the dictionaries and marks the sender list as not filled.
// The value -1 matches neither kind of sender list, so the next fillSenderCombo is sure to build
// one.
void TfrmPrzelewy::fillUnitCombos()
{
    dictionaries::TdtmSlwB& slw = dm_.Slw();
    cbDo->clear();
    for (slw.qryJB.First(); !slw.qryJB.Eof(); slw.qryJB.Next())
        cbDo->addItem(slw.qryJB.FieldByName("KOD_JB").AsString() + QStringLiteral(" - ") + slw.qryJB.FieldByName("NAZWA").AsString(),
                      slw.qryJB.FieldByName("ID_JB").AsInteger());
    fitToItems(cbDo);
    senderListOf_ = -1;
}

// Fills the sender combo with one of two lists and remembers which one it holds. UpdateControls
// calls this on each redraw, and a move between two transfers of the same kind leaves the list
// alone; from an approved transfer (1) to one the user can change (0) it is built again.
void TfrmPrzelewy::fillSenderCombo(bool approved)
{
    if (senderListOf_ == int(approved)) return;
    senderListOf_ = int(approved);
    // An approved transfer (or one the user cannot change) shows its sender among every unit; any
    // other is sent only from a unit the user writes.
    data::DataSet& units = approved ? static_cast<data::DataSet&>(dm_.Slw().qryJB) : dm_.qryFilteredJB;
    // clear() and the first addItem() change the current index; the blocker keeps those steps from
    // reaching a listener. The combo is left on its first unit, and the caller then selects the
    // real sender.
    QSignalBlocker block(cbOd);
    cbOd->clear();
    for (int row = 0; row < units.RecordCount(); ++row) {
        // Reads a field by row number instead of stepping with First and Next, so the loop itself
        // does not have to move the cursor of the list.
        const auto value = [&](const char* field) { return units.ValueAt(row, units.FieldByName(QLatin1String(field)).Index()); };
        if (!approved && !dm_.UnitWritable(value("ID_JB").toInt())) continue;
        cbOd->addItem(value("KOD_JB").toString() + QStringLiteral(" - ") + value("NAZWA").toString(), value("ID_JB").toInt());
    }
    fitToItems(cbOd);
}

// Unit 0 stands for all units, as the check box asks; otherwise the rows are those of the chosen
// unit.
void TfrmPrzelewy::refreshDayViews(const QDate& day)
{
    const int unit = CheckBoxAllJB->isChecked() ? 0 : dm_.Unit();
    FillDayGrid(gridNaDzien, dayRows(dm_, unit, day, false), false);
    FillDayGrid(gridDoDnia, dayRows(dm_, unit, day, true), true);
}

// Redraws both pages: UpdateControls covers the transfer page and showDemand the page of the
// demands.
void TfrmPrzelewy::reloadAll()
{
    UpdateControls();
    showDemand();
}

// Shows what depends on the current demand; without one the figures and the remarks are blank. The
// check box switches the marked days between those of this demand and those of all units.
void TfrmPrzelewy::showDemand()
{
    const data::DataSet& z = dm_.qryZapotrz;
    const bool demand = !z.IsEmpty();
    lblStHarm->setText(demand ? money(z.FieldByName("c_Harm").Value()) : QString());
    lblStZatw->setText(demand ? money(z.FieldByName("c_ZATW").Value()) : QString());
    lblStPrzel->setText(demand ? money(z.FieldByName("c_PRZELANO_DRM").Value()) : QString());
    lblStBudzet->setText(demand ? money(z.FieldByName("c_Budzet").Value()) : QString());
    memoUwagiZap->setPlainText(demand ? z.FieldByName("UWAGI").AsString() : QString());
    Calendar->SetBoldDays(CheckBoxAllJB->isChecked() ? dm_.AllUnitsDays() : dm_.DemandDays());
    refreshDayViews(Calendar->selectedDate());
}

void TfrmPrzelewy::showLineAmount()
{
    const data::DataSet& rows = dm_.memPrzelewyPoz;
    const bool any = rows.Active() && !rows.IsEmpty();
    // A line the transfer does not pay shows 0, never the amount of another line or transfer.
    const bool used = any && rows.FieldByName("USED").AsBoolean();
    // setText clears the field's modified flag, so an amount placed here by a move of the cursor
    // is not taken later for one the user typed.
    edKwota->setText(!any ? QString() : money(used ? rows.FieldByName("WARTOSC").AsDecimal() : Decimal(0, 4)));
}

// True when there was nothing to set or the typed amount was accepted, false when it was refused
// and the cursor should stay. isModified is true after typing, not after setText, so an amount
// merely displayed is not set on the line.
bool TfrmPrzelewy::useTypedAmountBeforeLeaving()
{
    // An amount typed and not yet set by "Użyj" goes to its own line before the cursor leaves it.
    if (!dm_.TransferEditMode() || !edKwota->isModified()) return true;
    return useTypedAmount(edKwota, kTransferAmountField, *transferActions_);
}

bool TfrmPrzelewy::eventFilter(QObject* watched, QEvent* event)
{
    // The cursor leaves the line by keys once the grid has the focus: the typed amount goes first.
    // A click is taken below, where a refusal can keep the line.
    if (watched == gridPoz && event->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
        ui::RunGuarded(this, [&] { useTypedAmountBeforeLeaving(); });
    // The second press of two quick clicks arrives as a double-click event and moves the cursor as
    // well, so both kinds are caught.
    if (watched == gridPoz->viewport() && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        bool refused = false;
        ui::RunGuarded(this, [&] { refused = !useTypedAmountBeforeLeaving(); });
        // A refused amount keeps its line: the click does not move the cursor.
        if (refused) return true;
    }
    // The answer for Escape is the filter's answer: true when typed remarks were forgotten, which
    // consumes the key, and false when nothing was typed, which lets the key go on. Losing the
    // focus posts the remarks, and the event itself is passed on.
    if (watched == memoUwagi) {
        // Escape over typed remarks forgets them; over the stored ones it closes the window.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return ui::GuardedEvent(this, [&] { return dm_.ForgetTransferRemarks(); });
        if (event->type() == QEvent::FocusOut) ui::RunGuarded(this, [&] { dm_.PostTransferRemarks(); });
    }
    return ui::GuardedDialog::eventFilter(watched, event);
}

// Brings the controls in line with the current transfer and the mode, as the demands window does
// for its own.
void TfrmPrzelewy::UpdateControls()
{
    const data::DataSet& p = dm_.qryPrzelewy;
    const bool any = !p.IsEmpty();
    // The kind of sender list is settled before the sender is looked up in it, because building
    // the list anew loses the choice. A change of that order would leave the combo on its first
    // unit.
    const TTransferButtons b = dm_.TransferButtons();
    // A transfer the user cannot change shows its sender among every unit.
    fillSenderCombo(any && (p.FieldByName("STATUS").AsInteger() == zsApproved || !b.units));
    // The units of the transfer shown; none without one (no other transfer's units stay).
    cbOd->setCurrentIndex(any ? cbOd->findData(p.FieldByName("ID_OD").AsInteger()) : -1);
    cbDo->setCurrentIndex(any ? cbDo->findData(p.FieldByName("ID_DO").AsInteger()) : -1);
    const TTransferInfo info = dm_.TransferInfoRow();
    lblHarm->setText(money(info.harm));
    lblPlan->setText(money(info.budzet));
    lblZrealizowane->setText(any ? money(p.FieldByName("c_Przelano").Value()) : QString());
    const bool edit = dm_.TransferEditMode();
    // While the transfer is edited its total follows "Użyj", saved or not.
    lblLacznie->setText(s("Łącznie: ") +
                        (!any ? QString() : edit ? money(dm_.EditedTransferTotal()) : money(p.FieldByName("c_Wartosc").Value())));
    // The remarks are locked during the edit of the amounts too, so the two are not changed at
    // once.
    memoUwagi->setReadOnly(edit || !b.units);
    BitBtnEdit->setEnabled(!edit && b.edit);
    BtZatw->setEnabled(!edit && b.approve);
    BtZatw->setVisible(core::TRightLevel(dm_.ApproveRightLevel()) != core::rlNone);
    BtDelete->setEnabled(!edit && b.remove);
    // A new transfer does not depend on the one shown, so it has a question of its own to the
    // module and is possible over an empty list.
    BtNew->setEnabled(!edit && dm_.MayMakeTransfer());
    cbOd->setEnabled(!edit && b.units);
    cbDo->setEnabled(!edit && b.units);
    switchEditMode(edit, {BitBtnSave, BitBtnCancel, edKwota, btnSetKwota}, {BitBtnClose, gridPrzelewy, navPrzelewy});
    TopBar->setChoicesEnabled(!edit);
    // Comes last so that the field shows the line's amount as it stands after "Użyj", with its
    // modified flag cleared.
    showLineAmount();
}

// When the module refuses, nothing in the window changes. There is no page to switch to, because
// the transfer's editor is on the same page as its button.
void TfrmPrzelewy::EnterEditMode()
{
    if (!dm_.EnterTransferEditMode()) return;
    editMode_ = true;
    UpdateControls();
}

void TfrmPrzelewy::LeaveEditMode()
{
    editMode_ = false;
    UpdateControls();
}

void TfrmPrzelewy::keyPressEvent(QKeyEvent* e) { ui::RunGuarded(this, [&] { QDialog::keyPressEvent(e); }); }

// An edit in progress keeps the window open. Otherwise typed remarks are stored first, and a
// refused post keeps it open as well, with the text still there to correct.
bool TfrmPrzelewy::CanClose(int)
{
    if (dm_.TransferEditMode()) return false;
    return dm_.PostTransferRemarks();
}

// ---- Openers ----

void ShowZapotrzebowania(const TZapWindowContext& ctx, QWidget* parent)
{
    // The hourglass covers the reading of the data and the building of the window, and is taken
    // off before exec(), which would otherwise keep it for as long as the window is open.
    dictionaries::THourglass wait;
    if (!AcquireDtmZapotrzPrzel(TZapWindow::Demands)) return;
    // Declared before the form, so it is destroyed after it: the form holds a reference to the
    // module until its own destructor ends. It stands after the acquisition, so a failed one
    // releases nothing. The release also happens when building the form throws.
    struct Release {
        ~Release() { ReleaseDtmZapotrzPrzel(); }
    } release;
    TfrmZapotrzebowania form(*dtmZapotrzPrzel(), ctx, parent);
    wait.restore();
    form.exec();
}

void ShowPrzelewy(QWidget* parent)
{
    dictionaries::THourglass wait;
    if (!AcquireDtmZapotrzPrzel(TZapWindow::Transfers)) return;
    // The order matters here too, and more so: the form's destructor writes to the module, which
    // must still exist then.
    struct Release {
        ~Release() { ReleaseDtmZapotrzPrzel(); }
    } release;
    TfrmPrzelewy form(*dtmZapotrzPrzel(), parent);
    wait.restore();
    form.exec();
}

// `context` is called each time the command runs, not at registration, so the template path and
// the permission are those of the moment the window opens. The parent is likewise the window
// active at that moment.
void RegisterZapotrzebowania(core::TCommandRegistry& registry, std::function<TZapWindowContext()> context)
{
    registry.Register(QStringLiteral("ShowZapotrzebowania"),
                      [context](const QVariantList&) { ShowZapotrzebowania(context(), QApplication::activeWindow()); });
    registry.Register(QStringLiteral("ShowPrzelewy"), [](const QVariantList&) { ShowPrzelewy(QApplication::activeWindow()); });
}

// Takes the context from the main form, which the registered command holds by reference, so the
// form has to outlive the commands.
void RegisterZapotrzebowania(core::TCommandRegistry& registry, core::TMainForm& form)
{
    RegisterZapotrzebowania(registry, [&form] {
        bool mayDesign = false;
        // The right is asked for in service mode alone and only when the rights object exists. If
        // reading it fails, the error is shown and the permission stays false, so the window still
        // opens, without the designer.
        try {
            mayDesign = form.ServiceMode() && form.Rights && form.Rights->GetRightLevel(core::kOperatorsRight) == core::rlReadWrite;
        } catch (const db::DbError& e) {
            ui::dialogs().error(e.text());
        }
        return TZapWindowContext{form.Config.FrmPath, mayDesign};
    });
}

}  // namespace tarvo::execution
