/*
 * Runs a modal window with two tabs and keeps almost no data itself: the grids sit on datasets of
 * the TdtmBilansW passed in, and the handlers copy widget state into that module, call it, then
 * refresh what depends on the answer. The lists and filters of the first tab choose requests;
 * entering the second tab sends the detail levels and the flow and rebuilds the balance, which the
 * clipboard text and the report then use. FormShow has to run between construction and exec,
 * because it starts the module and fills the flow list and the dates. While it runs, showing_
 * keeps the widgets' own signals from reaching the module.
 */
#include "organ_budget/balance/frmBilansW.h"

#include "core/mainwindow/dmMain.h"
#include "platform/report/Report.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GroupedHeader.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WaitWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvo::organ_budget {

namespace {

// Set and cleared by the Global guard in ShowBilansW, so it points at a form on that function's
// stack and goes null just before the form is destroyed.
TfrmBilansW* g_form = nullptr;

QString s(const char* text) { return QString::fromUtf8(text); }

// A selection grid: the first column shows "X" for a chosen row; captions in one header row.
ui::DataGrid* selectionGrid(data::DataSet& ds, const QStringList& fields, const QStringList& captions, QWidget* parent,
                            const char* hintField = nullptr)
{
    // The cell lambda below keeps ds by reference and hintField as a bare pointer. The dataset
    // must therefore outlive the grid, and the hint name must be a string that stays put, as the
    // literal "NAZWA" does.
    auto* grid = new ui::DataGrid(&ds, parent);
    grid->tableModel()->setColumns(fields);
    auto* header = new ui::GroupedHeader(grid);
    grid->setHorizontalHeader(header);
    // A QHeaderView created by hand is not clickable by default, and without this sectionClicked
    // would not be emitted, so the title clicks connected in buildSettingsPage would do nothing.
    header->setSectionsClickable(true);
    for (int i = 0; i < captions.size(); ++i) header->setSectionCaption(i, captions[i]);
    // Column 0 shows the flag WYBRANY as "X" or as an empty text instead of its raw value. The
    // tooltip test comes after the two column 0 tests but is not tied to a column, so the hint
    // appears over the whole row.
    grid->tableModel()->cellRole = [&ds, hintField](int row, int column, int role) -> QVariant {
        if (column == 0 && role == Qt::DisplayRole) return ds.ValueAt(row, ds.FieldByName("WYBRANY").Index()).toBool() ? QStringLiteral("X") : QString();
        if (column == 0 && role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignCenter);
        if (hintField && role == Qt::ToolTipRole) return ds.ValueAt(row, ds.FieldByName(hintField).Index());
        return {};
    };
    grid->verticalHeader()->setVisible(false);
    grid->setColumnWidth(0, 24);
    grid->fitCaptions();
    // Every column stands inside the grid with its caption and values whole, whatever rows the list
    // holds now (a unit's shortcut, a request's state): the grid asks for the room of its columns
    // at their fitted widths each time its rows come (after the grid's own fit, queued the same way).
    const auto askRoom = [grid, header] {
        // Adds both frame edges, one vertical scroll bar and the visible sections. With a frame of
        // 1, a bar of 16 and sections of 24, 80 and 100 the minimum is 2 + 16 + 204 = 222. The bar
        // is counted even when it is not shown, so its arrival with more rows does not cover the
        // last column.
        int columns = 2 * grid->frameWidth() + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
        for (int c = 0; c < header->count(); ++c)
            if (!header->isSectionHidden(c)) columns += header->sectionSize(c);
        grid->setMinimumWidth(columns);
    };
    askRoom();
    ui::connectGuarded(grid->model(), &QAbstractItemModel::modelReset, grid, askRoom, Qt::QueuedConnection);
    // A section dragged wider or narrower changes the minimum width at once; this connection needs
    // no queueing because the new size is already in the header when the signal comes.
    ui::connectGuarded(header, &QHeaderView::sectionResized, grid, askRoom);
    return grid;
}

}  // namespace

// btnDrukujClick compares this with kDesignerClicks and then zeroes it. When that method returns
// early because the positions are closed, the count is kept for the next attempt.
int TfrmBilansW::FooterClicks = 0;

TfrmBilansW* frmBilansW() { return g_form; }

// Builds and connects widgets only. The flow list stays empty and the dates are not the module's
// until FormShow has run. dm is held by reference and must outlive the window.
TfrmBilansW::TfrmBilansW(TdtmBilansW& dm, bool serviceMode, QWidget* parent)
    : ui::GuardedDialog(parent), dm_(dm), serviceMode_(serviceMode)
{
    setObjectName(QStringLiteral("frmBilansW"));
    setWindowTitle(s("Bilans wniosków"));
    auto* layout = new QHBoxLayout(this);
    auto* main = new QVBoxLayout;
    layout->addLayout(main, 1);

    Pages = new QTabWidget(this);
    auto* settings = new QWidget(Pages);
    auto* positions = new QWidget(Pages);
    // The tab order has to follow the enum Page: index 0 is pgUstawienia and index 1 is pgPozycje,
    // which FormShow and PageChanged use as tab indexes.
    Pages->addTab(settings, QStringLiteral("Ustawienia"));
    Pages->addTab(positions, QStringLiteral("Pozycje"));
    buildSettingsPage(settings);
    buildPositionsPage(positions);
    main->addWidget(Pages, 1);

    pnlFooter = new QLabel(s("Bilans wniosków jednostek budżetowych"), this);
    pnlFooter->setFrameShape(QFrame::StyledPanel);
    // A QLabel has no clicked signal, so mouse presses on the footer are caught in eventFilter.
    pnlFooter->installEventFilter(this);
    main->addWidget(pnlFooter);

    bandSql = new ui::CollapsibleBand(QStringLiteral("SQL"), this);
    auto* sqlRow = new QHBoxLayout;
    cbSqlQuery = new QComboBox(bandSql->content());
    // These texts are keys as well as captions: btnPokazClick hands the chosen one to
    // ServiceActive and ServiceText, so they must stay names which those two know.
    cbSqlQuery->addItems({QStringLiteral("qryPozycje"), QStringLiteral("qryPlan"), QStringLiteral("qryWnioski")});
    btnPokaz = new QPushButton(s("pokaż"), bandSql->content());
    lblSqlState = new QLabel(bandSql->content());
    sqlRow->addWidget(cbSqlQuery);
    sqlRow->addWidget(btnPokaz);
    sqlRow->addWidget(lblSqlState, 1);
    bandSql->contentLayout()->addLayout(sqlRow);
    memSql = new QPlainTextEdit(bandSql->content());
    memSql->setReadOnly(true);
    bandSql->contentLayout()->addWidget(memSql, 1);
    // Below the pages across the window's width: beside them it took the grids' width folded and
    // pushed the window past the screen's edge unfolded.
    bandSql->captionButton()->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The footer is already in the layout, so the band goes in at its index: pages 0 and footer 1
    // become pages 0, band 1 and footer 2. It stays hidden until FormShow shows it in service
    // mode.
    main->insertWidget(main->indexOf(pnlFooter), bandSql);
    bandSql->setVisible(false);

    ui::connectGuarded(Pages, &QTabWidget::currentChanged, this, &TfrmBilansW::PageChanged);
    ui::connectGuarded(btnPokaz, &QPushButton::clicked, this, &TfrmBilansW::btnPokazClick);
    resize(1100, 680);
}

TfrmBilansW::~TfrmBilansW() = default;

// Signals are connected at the end, after the boxes got their starting state, so the setChecked
// calls on the way do not trigger FiltersChanged on a module that has not been started.
void TfrmBilansW::buildSettingsPage(QWidget* page)
{
    auto* layout = new QGridLayout(page);
    gridTypy = selectionGrid(dm_.qryTypyJB, {QStringLiteral("WYBRANY"), QStringLiteral("NAZWA")},
                             {QStringLiteral("X"), QStringLiteral("Nazwa")}, page);
    // The columns give only the unit's code and shortcut; its NAZWA is reachable as the tooltip.
    gridJB = selectionGrid(dm_.qryJB, {QStringLiteral("WYBRANY"), QStringLiteral("KOD_JB"), QStringLiteral("SKROT")},
                           {QStringLiteral("X"), QStringLiteral("Kod"), s("Skrót")}, page, "NAZWA");
    gridWnioski = selectionGrid(dm_.qryWnioski,
                                {QStringLiteral("WYBRANY"), QStringLiteral("NR_W"), QStringLiteral("KOD_JB"), QStringLiteral("ROKB"),
                                 QStringLiteral("C_STATUS")},
                                {QStringLiteral("X"), QStringLiteral("Numer wniosku"), QStringLiteral("Kod jednostki b."),
                                 QStringLiteral("Rok b."), QStringLiteral("Status")},
                                page);
    // The few unit types above the units, the requests beside them and their filters at the right:
    // side by side the three lists and the filters did not fit a 1280-wide screen with their
    // values whole.
    layout->addWidget(new QLabel(s("Typy jednostek"), page), 0, 0);
    layout->addWidget(gridTypy, 1, 0);
    layout->addWidget(new QLabel(s("Jednostki budżetowe"), page), 2, 0);
    layout->addWidget(gridJB, 3, 0);
    layout->addWidget(new QLabel(s("Wnioski"), page), 0, 1);
    // Covers rows 1 to 3, next to both left-hand lists and the label between them. The filters
    // take column 2 over rows 0 to 3; that column has no stretch, so spare width is shared 2 to 3
    // between the lists.
    layout->addWidget(gridWnioski, 1, 1, 3, 1);
    layout->setRowStretch(1, 1);
    layout->setRowStretch(3, 2);
    layout->setColumnStretch(0, 2);
    layout->setColumnStretch(1, 3);

    auto* filters = new QVBoxLayout;
    auto* dates = new QFormLayout;
    edOd = new ui::DateEdit(page);
    edDo = new ui::DateEdit(page);
    for (ui::DateEdit* e : {edOd, edDo}) {
        e->setCalendarPopup(true);
    }
    dates->addRow(QStringLiteral("Od:"), edOd);
    dates->addRow(QStringLiteral("Do:"), edDo);
    filters->addLayout(dates);
    auto* stany = new QGroupBox(QStringLiteral("Status wniosku"), page);
    auto* stanyLayout = new QVBoxLayout(stany);
    // The index i ties a box to StanInfo(i) here and to Filter.stany[i] in readFilters, so both
    // must keep the same order. Only swRoboczy starts ticked.
    for (int i = 0; i < swCount; ++i) {
        cbStany[size_t(i)] = new QCheckBox(s(StanInfo(i).caption), stany);
        cbStany[size_t(i)]->setChecked(i == swRoboczy);
        stanyLayout->addWidget(cbStany[size_t(i)]);
    }
    filters->addWidget(stany);
    auto* rodzaj = new QGroupBox(QStringLiteral("Rodzaj"), page);
    auto* rodzajLayout = new QVBoxLayout(rodzaj);
    cbUchwala = new QCheckBox(s("Uchwała"), rodzaj);
    cbZarzadzenie = new QCheckBox(s("Zarządzenie"), rodzaj);
    cbUchwala->setChecked(true);
    cbZarzadzenie->setChecked(true);
    rodzajLayout->addWidget(cbUchwala);
    rodzajLayout->addWidget(cbZarzadzenie);
    filters->addWidget(rodzaj);
    filters->addWidget(new QLabel(s("Wyrażenie w numerze wniosku"), page));
    edNrW = new QLineEdit(page);
    filters->addWidget(edNrW);
    btnWeryfikuj = new QPushButton(QStringLiteral("Weryfikuj"), page);
    filters->addWidget(btnWeryfikuj);
    filters->addStretch();
    layout->addLayout(filters, 0, 2, 4, 1);

    // The index is dropped, so a click in any column of a row has the same effect, not just one in
    // the "X" column.
    ui::connectGuarded(gridTypy, &QTableView::clicked, this, [this](const QModelIndex&) { gridTypyClick(); });
    ui::connectGuarded(gridJB, &QTableView::clicked, this, [this](const QModelIndex&) { gridJBClick(); });
    ui::connectGuarded(gridWnioski, &QTableView::clicked, this, [this](const QModelIndex&) { gridWnioskiClick(); });
    // Only the caption of section 0, the "X" column, runs the handler; clicks on the other
    // captions are ignored.
    const auto title = [this](ui::DataGrid* grid, void (TfrmBilansW::*handler)()) {
        ui::connectGuarded(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, handler](int section) {
            if (section == 0) (this->*handler)();
        });
    };
    title(gridTypy, &TfrmBilansW::gridTypyTitleClick);
    title(gridJB, &TfrmBilansW::gridJBTitleClick);
    title(gridWnioski, &TfrmBilansW::gridWnioskiTitleClick);
    ui::connectGuarded(edOd, &QDateEdit::dateChanged, this, [this](QDate) { FiltersChanged(); });
    ui::connectGuarded(edDo, &QDateEdit::dateChanged, this, [this](QDate) { FiltersChanged(); });
    for (QCheckBox* cb : cbStany) ui::connectGuarded(cb, &QCheckBox::toggled, this, [this](bool) { FiltersChanged(); });
    for (QCheckBox* cb : {cbUchwala, cbZarzadzenie}) ui::connectGuarded(cb, &QCheckBox::toggled, this, [this](bool) { FiltersChanged(); });
    // textChanged comes with every keystroke, so typing three characters reopens the request list
    // three times through FiltersChanged.
    ui::connectGuarded(edNrW, &QLineEdit::textChanged, this, [this](const QString&) { FiltersChanged(); });
    ui::connectGuarded(btnWeryfikuj, &QPushButton::clicked, this, &TfrmBilansW::btnWeryfikujClick);
}

void TfrmBilansW::buildPositionsPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(s("Przepływ:"), page));
    cbPrzeplyw = new QComboBox(page);
    top->addWidget(cbPrzeplyw);
    auto* levels = new QGroupBox(s("Szczegółowość"), page);
    auto* levelsLayout = new QHBoxLayout(levels);
    const TPoziomy defaults = DefaultPoziomy();
    for (int i = 0; i < pzCount; ++i) {
        cbPoziomy[size_t(i)] = new QCheckBox(PoziomCaption(i), levels);
        cbPoziomy[size_t(i)]->setChecked(defaults[size_t(i)]);
        levelsLayout->addWidget(cbPoziomy[size_t(i)]);
    }
    top->addWidget(levels, 1);
    btnFiltruj = new QPushButton(QStringLiteral("Filtruj"), page);
    top->addWidget(btnFiltruj);
    layout->addLayout(top);

    gridPozycje = new ui::DataGrid(&dm_.qryPozycje, page);
    // Other code counts on these positions: labels and the group over sections 3 and 4, the
    // tooltip columns 2, 5 and 7, the widths, and dm_.Active for the first eight. A field inserted
    // in the middle means changing all of them, as well as the literals 8 and 12.
    const QStringList fields = {QStringLiteral("DZIAL"),     QStringLiteral("ROZDZIAL"), QStringLiteral("KOD_GRPAR"),
                                QStringLiteral("PAR"),       QStringLiteral("PAR4"),     QStringLiteral("KOD_Z"),
                                QStringLiteral("KOD_JB"),    QStringLiteral("KOD_ZRFIN"), QStringLiteral("C_PLAN"),
                                QStringLiteral("C_ZWIEKSZENIE"), QStringLiteral("C_ZMNIEJSZENIE"), QStringLiteral("C_PLAN_PO")};
    gridPozycje->tableModel()->setColumns(fields);
    auto* header = new ui::GroupedHeader(gridPozycje);
    gridPozycje->setHorizontalHeader(header);
    const char* const labels[12] = {"Dział", "Rozdział", "Grupa\nparagrafów", "Paragraf", "", "Zadanie", "Jednostka\nbudżetowa",
                                    "Źródło\nfinansowania", "Plan", "Zwiększenie", "Zmniejszenie", "Plan\npo zmianie"};
    for (int i = 0; i < 12; ++i) {
        // The lower caption is the column number from one, so section 0 reads [1] and section 11
        // reads [12]. Above it sections 3 and 4 share the group "Paragraf", which is why labels[4]
        // is never read; the other sections get a group of their own.
        header->setSectionCaption(i, QStringLiteral("[%1]").arg(i + 1));
        if (i == 3) header->addGroup(3, 4, s(labels[3]));
        else if (i != 4) header->addGroup(i, i, s(labels[i]));
    }
    // The first eight columns are painted as Base when dm_.Active has them on and as Button when
    // not. The amounts from column 8 on are left out, so Active is only indexed from 0 to 7.
    gridPozycje->tableModel()->cellRole = [this](int row, int column, int role) -> QVariant {
        data::DataSet& ds = dm_.qryPozycje;
        if (column < 8 && role == Qt::BackgroundRole)
            return palette().color(dm_.Active[size_t(column)] ? QPalette::Base : QPalette::Button);
        if (role == Qt::ToolTipRole) {
            // Three code columns explain themselves with a name that has no column of its own: 2
            // (KOD_GRPAR), 5 (KOD_Z) and 7 (KOD_ZRFIN). The value is read only while the dataset
            // is open.
            const char* hint = column == 5 ? "NAZWA_Z" : column == 7 ? "NAZWA_ZF" : column == 2 ? "NAZWA_GRPAR" : nullptr;
            if (hint && ds.Active()) return ds.ValueAt(row, ds.FieldByName(hint).Index());
        }
        return {};
    };
    gridPozycje->verticalHeader()->setVisible(false);
    // Seven columns of 72, one of 40 and four amounts of 104 make 960 pixels, which is less than
    // the 1100 the constructor asks for.
    for (int i = 0; i < 12; ++i) gridPozycje->setColumnWidth(i, i < 8 ? (i == 4 ? 40 : 72) : 104);
    layout->addWidget(gridPozycje, 1);

    auto* buttons = new QHBoxLayout;
    btnKopiuj = new QPushButton(s("Kopiuj do schowka"), page);
    btnDrukuj = new QPushButton(QStringLiteral("Drukuj"), page);
    btnUstawieniaWydruku = new QPushButton(s("Ustawienia wydruku"), page);
    buttons->addWidget(btnKopiuj);
    buttons->addStretch();
    buttons->addWidget(btnUstawieniaWydruku);
    buttons->addWidget(btnDrukuj);
    layout->addLayout(buttons);

    pnlWydruk = new QGroupBox(s("Ustawienia wydruku"), page);
    auto* print = new QFormLayout(pnlWydruk);
    cbDataW = new QCheckBox(s("Datę wydruku"), pnlWydruk);
    cbNrS = new QCheckBox(s("Numerację stron"), pnlWydruk);
    cbKwotaGr = new QCheckBox(s("Kwoty z groszami"), pnlWydruk);
    cbNazwy = new QCheckBox(s("Nazwy zadania, jednostki budż.,  źródła fin."), pnlWydruk);
    cbDataW->setChecked(true);
    cbNrS->setChecked(true);
    cbRozmiarCz = new QComboBox(pnlWydruk);
    for (int i = 4; i <= 10; ++i) cbRozmiarCz->addItem(QString::number(i));
    // A combo box that is not editable ignores a text missing from its list, so the default has to
    // lie within the 4 to 10 added above.
    cbRozmiarCz->setCurrentText(QStringLiteral("8"));
    edTitle = new QLineEdit(s("Bilans wniosków"), pnlWydruk);
    print->addRow(cbDataW);
    print->addRow(cbNrS);
    print->addRow(cbKwotaGr);
    print->addRow(cbNazwy);
    print->addRow(s("Rozmiar czcionki"), cbRozmiarCz);
    print->addRow(s("Tekst nagłówka"), edTitle);
    pnlWydruk->setVisible(false);
    layout->addWidget(pnlWydruk);

    ui::connectGuarded(btnFiltruj, &QPushButton::clicked, this, &TfrmBilansW::btnFiltrujClick);
    ui::connectGuarded(btnKopiuj, &QPushButton::clicked, this, &TfrmBilansW::btnKopiujClick);
    ui::connectGuarded(btnDrukuj, &QPushButton::clicked, this, &TfrmBilansW::btnDrukujClick);
    ui::connectGuarded(btnUstawieniaWydruku, &QPushButton::clicked, this, &TfrmBilansW::btnUstawieniaWydrukuClick);
}

// The order matters: showing_ goes up before any widget changes, Start runs before the dates are
// taken from dm_.Filter, and readFilters copies the widgets back before the flag drops.
void TfrmBilansW::FormShow()
{
    showing_ = true;
    Pages->setCurrentIndex(pgUstawienia);
    bandSql->setExpanded(false);
    bandSql->setVisible(serviceMode_);

    cbPrzeplyw->clear();
    // An item's position equals the argument of Przeplyw(i); btnFiltrujClick stores that position
    // as PrzeplywIndex, so the list must not be sorted or shortened.
    for (int i = 0; i < PrzeplywCount(); ++i) cbPrzeplyw->addItem(s(Przeplyw(i).caption));
    cbPrzeplyw->setCurrentIndex(0);

    {
        // The guard's destructor closes the wait window even if Start throws. The block ends
        // before the warning below, so the message does not appear together with the wait window.
        ui::ShowWaitMessage(QStringLiteral("Otwieranie modułu..."), true);
        struct Hide {
            ~Hide() { ui::HideWaitMessage(); }
        } hide;
        dm_.Start([](int count) { ui::SetWaitProgressMax(count); }, [] { ui::StepWaitProgress(); });
    }
    if (dm_.Permitted.isEmpty()) ui::dialogs().warning(dm_.EmptyUnitsMessage());
    edOd->setDate(dm_.Filter.od);
    edDo->setDate(dm_.Filter.doDnia);
    // The setDate calls above were ignored by FiltersChanged because showing_ is set. This one
    // call brings the dates, the boxes and the number text into the module's filter without
    // reopening the list.
    readFilters();
    showing_ = false;
    updateWeryfikuj();
}

// Copies every filter widget and not just the one that changed, so dm_.Filter equals the screen
// after each call. The number text is taken as typed, without trimming.
void TfrmBilansW::readFilters()
{
    TWnioskiFilter& f = dm_.Filter;
    f.od = edOd->date();
    f.doDnia = edDo->date();
    for (int i = 0; i < swCount; ++i) f.stany[size_t(i)] = cbStany[size_t(i)]->isChecked();
    f.uchwala = cbUchwala->isChecked();
    f.zarzadzenie = cbZarzadzenie->isChecked();
    f.nrW = edNrW->text();
}

// The module decides both visibility and enabling. Each handler that alters the choice or the
// filters calls this last, since the button does not follow the module by itself.
void TfrmBilansW::updateWeryfikuj()
{
    btnWeryfikuj->setVisible(dm_.WeryfikujVisible());
    btnWeryfikuj->setEnabled(dm_.WeryfikujEnabled());
}

// This and the next five handlers have one shape: the module carries out the click, and only then
// is the button set from the new state.
void TfrmBilansW::gridTypyClick()
{
    dm_.ClickTyp();
    updateWeryfikuj();
}

void TfrmBilansW::gridJBClick()
{
    dm_.ClickJednostka();
    updateWeryfikuj();
}

void TfrmBilansW::gridWnioskiClick()
{
    dm_.ClickWniosek();
    updateWeryfikuj();
}

void TfrmBilansW::gridTypyTitleClick()
{
    dm_.ClickTypyTitle();
    updateWeryfikuj();
}

void TfrmBilansW::gridJBTitleClick()
{
    dm_.ClickJednostkiTitle();
    updateWeryfikuj();
}

void TfrmBilansW::gridWnioskiTitleClick()
{
    dm_.ClickWnioskiTitle();
    updateWeryfikuj();
}

void TfrmBilansW::FiltersChanged()
{
    if (showing_) return;
    // OpenWnioski gets no arguments, so the filter has to be written into the module before the
    // call.
    readFilters();
    dm_.OpenWnioski();
    updateWeryfikuj();
}

void TfrmBilansW::btnFiltrujClick()
{
    for (int i = 0; i < pzCount; ++i) dm_.Poziomy[size_t(i)] = cbPoziomy[size_t(i)]->isChecked();
    // currentIndex() is -1 while the combo box has no item; max turns that into 0, so
    // PrzeplywIndex is never negative.
    dm_.PrzeplywIndex = std::max(0, cbPrzeplyw->currentIndex());
    dm_.BuildBilans();
    // The cell backgrounds depend on dm_.Active, which is not part of the dataset, so the grid is
    // told to repaint explicitly.
    gridPozycje->viewport()->update();
}

// Entering the positions rebuilds the balance each time, so requests chosen anew on the first tab
// count without a press of "Filtruj".
void TfrmBilansW::PageChanged(int page)
{
    if (page != pgUstawienia && !showing_) btnFiltrujClick();
}

void TfrmBilansW::btnWeryfikujClick()
{
    dm_.Weryfikuj();
    updateWeryfikuj();
}

void TfrmBilansW::btnKopiujClick()
{
    // With nothing to copy the clipboard keeps what it held. Otherwise the progress range is the
    // record count and ClipboardText gets the callback that advances it.
    if (!dm_.qryPozycje.Active() || dm_.qryPozycje.IsEmpty()) return;
    ui::ShowWaitMessage(QStringLiteral("Kopiowanie danych do schowka systemowego."), true);
    struct Hide {
        ~Hide() { ui::HideWaitMessage(); }
    } hide;
    ui::SetWaitProgressMax(dm_.qryPozycje.RecordCount());
    const QString text = dm_.ClipboardText([] { ui::StepWaitProgress(); });
    QGuiApplication::clipboard()->setText(text);
}

TBilansWPrintOptions TfrmBilansW::PrintOptions() const
{
    TBilansWPrintOptions o;
    o.dataW = cbDataW->isChecked();
    o.nrS = cbNrS->isChecked();
    o.kwotaGr = cbKwotaGr->isChecked();
    o.rozmiarCz = cbRozmiarCz->currentText();
    o.titleText = edTitle->text();
    o.nazwy = cbNazwy->isChecked();
    return o;
}

void TfrmBilansW::PrepareReport(report::Report& report, const QDate& printDate)
{
    // The context's frmPath and, in btnDrukujClick, today are optional hooks: an unset frmPath
    // gives an empty path, and an unset today gives the system date.
    const TBilansWContext& context = BilansWContext();
    dm_.PrepareReport(report, context.frmPath ? context.frmPath() : QString(), PrintOptions(), cbPrzeplyw->currentText(), printDate);
}

void TfrmBilansW::btnDrukujClick()
{
    pnlWydruk->setVisible(false);
    if (!dm_.qryPozycje.Active()) return;
    report::Report report;
    const TBilansWContext& context = BilansWContext();
    PrepareReport(report, context.today ? context.today() : QDate::currentDate());
    // Enough footer clicks since the last print open the report's designer in place of the report.
    // Afterwards the dataset goes back to its first row and the count starts again from zero.
    if (FooterClicks >= kDesignerClicks) report.DesignReport(this);
    else report.ShowReport(this);
    dm_.qryPozycje.First();
    FooterClicks = 0;
}

// isHidden reads the panel's own flag. isVisible would also be false when a parent is not on
// screen, and the toggle would then go the wrong way.
void TfrmBilansW::btnUstawieniaWydrukuClick() { pnlWydruk->setVisible(pnlWydruk->isHidden()); }

void TfrmBilansW::FooterClick() { ++FooterClicks; }

void TfrmBilansW::btnPokazClick()
{
    const QString name = cbSqlQuery->currentText();
    lblSqlState->setText(dm_.ServiceActive(name) ? QStringLiteral("ACTIVE") : QStringLiteral("NOT ACTIVE"));
    memSql->setPlainText(dm_.ServiceText(name));
}

bool TfrmBilansW::eventFilter(QObject* watched, QEvent* event)
{
    // Any mouse button counts. Qt sends the second press of a double click as MouseButtonDblClick,
    // so a quick double click adds one and not two. Returning true consumes the press.
    if (watched == pnlFooter && event->type() == QEvent::MouseButtonPress)
        return ui::GuardedEvent(this, [this] {
            FooterClick();
            return true;
        });
    return QDialog::eventFilter(watched, event);
}

void ShowBilansW(QWidget* parent)
{
    ui::WaitCursor cursor;
    // A module that cannot be opened leaves nothing to show: the window stays closed.
    if (!AcquireDtmBilansW()) return;
    // Locals are destroyed in reverse order: g_form is cleared, then the form goes, then the
    // module is released. Declaring the form before this guard would leave its dm_ reference
    // dangling during destruction.
    struct Release {
        ~Release() { ReleaseDtmBilansW(); }
    } release;
    const TBilansWContext& context = BilansWContext();
    TfrmBilansW form(*dtmBilansW(), context.serviceMode && context.serviceMode(), parent ? parent : QApplication::activeWindow());
    struct Global {
        explicit Global(TfrmBilansW* f) { g_form = f; }
        ~Global() { g_form = nullptr; }
    } global(&form);
    form.FormShow();
    // FormShow runs under the wait cursor; it must be given back before exec, which does not
    // return until the window closes.
    cursor.restore();
    form.exec();
}

}  // namespace tarvo::organ_budget
