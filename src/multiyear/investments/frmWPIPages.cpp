/*
 * Builds the pages of the investment plan window: two task lists with their filters, the limits,
 * the costs, the split by groups and the budget figures. A build method creates its widgets under
 * a new page, keeps in members what other methods need, connects the signals and returns the page.
 * The list pages write choices to filter_ and then call ApplyFilter; the editing pages pass their
 * buttons on to the methods that begin, save and drop a line. buildInfo sets hints on the grids of
 * limits and costs, so it has to follow buildPlan and buildNaklady.
 */
#include "multiyear/investments/frmWPI.h"
#include "multiyear/investments/frmWPIInternal.h"

#include "dictionaries/WindowSupport.h"
#include "dictionaries/dtmSlwB.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/RichTextEdit.h"
#include "platform/ui/Guarded.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

namespace tarvo::multiyear {

namespace {

// The pattern takes an optional minus, digits with ordinary or non-breaking spaces, one comma or
// point and up to two decimals. "-1 234,56" passes and "1,234" does not, having three digits after
// the comma. An empty text or a lone comma passes as well, so whoever reads the editor still has
// to check it.
QLineEdit* amountEdit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setAlignment(Qt::AlignRight);
    // An amount of hundreds of millions shows whole, however many editors share the row.
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("-999 999 999,99")) + 16);
    // "e" and "E" never reach an amount.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9 \u00a0]*[.,]?[0-9]{0,2}")), e));
    return e;
}

// Returns a chooser without items. Its width follows a fixed number of characters and not the
// longest item, so a long name cannot widen the page.
QComboBox* chooser(const char* name, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    // Wide enough for "-- wszystkie --" whatever its items are.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The text has 15 characters, so the chooser asks for the width of 17.
    c->setMinimumContentsLength(int(kAll.size()) + 2);
    return c;
}

// The editors of a line of limits or of the split, under its grid: the year and the source (or
// group) in the first row, the plan and its change in the second, each with its column's caption,
// so that the line asks no more width than the page has.
void changeLineEditors(QWidget* panel, const std::array<QComboBox*, 3>& choosers, const char* chooserCaption,
                       const std::array<QLineEdit*, 4>& amounts)
{
    // The choosers and amounts are expected to be children of the panel already, so showing or
    // hiding the panel takes the whole line with it.
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    const auto caption = [panel](const char* text) { return new QLabel(QString::fromUtf8(text), panel); };
    auto* first = new QHBoxLayout;
    first->addWidget(caption("Rok:"));
    first->addWidget(choosers[0]);
    first->addWidget(caption(chooserCaption));
    first->addWidget(choosers[1]);
    // The name gets the spare width, as it is the longest of the three; year and code keep their
    // own size.
    first->addWidget(choosers[2], 1);
    auto* second = new QHBoxLayout;
    // Captions are matched to editors by position, so callers must pass the amounts in this order:
    // plan, increase, decrease, plan after the change. A swapped pair would compile and show the
    // wrong captions.
    const char* captions[4] = {"Plan:", "Zwiększenie:", "Zmniejszenie:", "Plan po zmianie:"};
    for (size_t i = 0; i < 4; ++i) {
        second->addWidget(caption(captions[i]));
        second->addWidget(amounts[i], 1);
    }
    v->addLayout(first);
    v->addLayout(second);
}

// "Opis:" and the current task's description under a list, read only.
ui::DBRichEdit* descriptionOf(data::DataSet& list, const char* name, QWidget* page, QBoxLayout* into)
{
    // Adds to the layout it is given, so the place of the call among the other widgets decides
    // where the description stands.
    into->addWidget(new QLabel(s("Opis:"), page));
    auto* e = new ui::DBRichEdit(page);
    e->setObjectName(QLatin1String(name));
    // Both list pages bind this box to the same field of the same data set, so their descriptions
    // concern the same current task.
    e->bind(&list, s("OPIS"));
    e->setUserReadOnly(true);
    // The low ceiling leaves the height of the page to the list above.
    e->setMaximumHeight(60);
    into->addWidget(e);
    return e;
}

// Makes the five buttons of one line editor and returns them unconnected; the page ties them to
// its own methods. The parent widget owns them, and the returned struct only points to them.
TLineButtons lineButtons(const char* prefix, QBoxLayout* into, QWidget* parent)
{
    const auto button = [&](const char* suffix, const char* caption, const char* hint) {
        auto* b = new QToolButton(parent);
        // The object name is prefix and suffix joined, so "navLimity" and "Insert" give
        // "navLimityInsert". Two editors in one window therefore need different prefixes.
        b->setObjectName(QLatin1String(prefix) + QLatin1String(suffix));
        b->setText(s(caption));
        b->setToolTip(s(hint));
        into->addWidget(b);
        return b;
    };
    TLineButtons t;
    t.insert = button("Insert", "+", "Dodaj");
    t.remove = button("Delete", "−", "Usuń");
    t.edit = button("Edit", "▲", "Edytuj");
    t.post = button("Post", "✓", "Zapisz");
    t.cancel = button("Cancel", "✗", "Anuluj");
    // The stretch at the end keeps the buttons together at the left.
    into->addStretch();
    return t;
}

// Two choosers of one key (by code and by name) that follow each other.
void pair(QComboBox* a, QComboBox* b)
{
    // Keeps the two choosers on the same key in both directions. It matches the items' data and
    // not their positions, so the lists may be sorted differently but must hold the same keys.
    ui::connectGuarded(a, &QComboBox::currentIndexChanged, b, [a, b](int) {
        const int i = b->findData(a->currentData());
        // This test ends the echo. A change in the first moves the second, whose handler then
        // finds the first already in place and stops.
        if (i != b->currentIndex()) b->setCurrentIndex(i);
        a->setToolTip(a->currentText());
    });
    // The way back needs no hint of its own: when a choice here moves the first chooser, that
    // one's handler runs and sets its hint.
    ui::connectGuarded(b, &QComboBox::currentIndexChanged, a, [a, b](int) {
        const int i = a->findData(b->currentData());
        if (i != a->currentIndex()) a->setCurrentIndex(i);
    });
}

}  // namespace

// Builds the list of tasks by programme. Its filter controls act at once, unlike those of the
// forecast page, where a button applies them.
QWidget* TfrmWPI::buildListWpi()
{
    auto* page = new QWidget(this);
    page->setObjectName(s("tabLista"));
    auto* v = new QVBoxLayout(page);
    // The year's choice stands over the unit's, beside the task choices: in one line the three
    // widened the page beyond a 1280 pixels' screen.
    auto* bar = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    cbRokB = new QCheckBox(s("Tylko bieżący rok budżetowy"), page);
    cbRokB->setObjectName(s("cbRokB"));
    // Setting the box in code sends no clicked signal, so the starting state does not start a
    // filter while the page is still being built.
    cbRokB->setChecked(true);
    left->addWidget(cbRokB);
    auto* unit = new QHBoxLayout;
    left->addLayout(unit);
    bar->addLayout(left);
    auto* grp = new QGroupBox(s("Zadania"), page);
    auto* gl = new QHBoxLayout(grp);
    rbtnZadWszystkie = new QRadioButton(s("Wszystkie"), grp);
    rbtnZadZProg = new QRadioButton(s("Z programem WPI"), grp);
    rbtnZadBProg = new QRadioButton(s("Bez programu WPI"), grp);
    // The starting choice has to agree with what is visible at first: the programme grid shown and
    // pnlProgram hidden.
    rbtnZadZProg->setChecked(true);
    for (QRadioButton* b : {rbtnZadWszystkie, rbtnZadZProg, rbtnZadBProg}) gl->addWidget(b);
    bar->addWidget(grp);
    unit->addWidget(new QLabel(s("Jednostka:"), page));
    lcJB = chooser("lcJB", page);
    unit->addWidget(lcJB, 1);
    bar->addStretch();
    v->addLayout(bar);
    // The programmes come from the dictionary module that dm_ holds, not from a query of this
    // window.
    gridProg = new ui::DataGrid(&dm_.Slw().srcPB_PROGRAMY_WPI, page);
    gridProg->setObjectName(s("gridProg"));
    gridProg->declareColumns({{s("KOD"), s("Kod"), 8}, {s("NAZWA"), s("Nazwa programu"), 40}});
    gridProg->setMaximumHeight(130);
    v->addWidget(new QLabel(s("Programy"), page));
    v->addWidget(gridProg);
    pnlProgram = new QWidget(page);
    pnlProgram->setObjectName(s("pnlProgram"));
    auto* pf = new QFormLayout(pnlProgram);
    edKodProg = readOnlyEdit("edKodProg", pnlProgram, false);
    edNazwaProg = readOnlyEdit("edNazwaProg", pnlProgram, false);
    pf->addRow(s("Kod programu:"), edKodProg);
    pf->addRow(s("Nazwa programu:"), edNazwaProg);
    // Panel and grid take turns: the panel is for the choices in which no single programme is
    // picked from the grid.
    pnlProgram->hide();
    v->addWidget(pnlProgram);
    gridLista = new TInpGrid(&dm_.qryListZadWPI, page);
    gridLista->setObjectName(s("gridLista"));
    gridLista->declareColumns({{s("KOD_JB"), s("JB"), 6}, {s("KOD_Z"), s("Kod"), 10}, {s("NAZWA"), s("Nazwa zadania"), 40}});
    // Only the task list stretches, so extra height goes to it and not to the programmes, which
    // are capped.
    v->addWidget(gridLista, 1);
    edOpisWPI = descriptionOf(dm_.qryListZadWPI, "edOpisWPI", page, v);

    // Applies one of the three radio choices. With a programme, the grid is shown and
    // ListAllProgrammes gets false; with the other two, the panel takes its place and the call
    // gets true. ApplyFilter comes last, when filter_ and the list of programmes already agree.
    const auto programmes = [this](TProgChoice c) {
        filter_.wpiProg = c;
        // "Z programem WPI" lists the chosen programme's tasks; otherwise every programme's.
        gridProg->setVisible(c == TProgChoice::With);
        pnlProgram->setVisible(c != TProgChoice::With);
        dm_.ListAllProgrammes(c != TProgChoice::With);
        ApplyFilter();
    };
    // The helper is captured by value, since it is a local of this method and the slots outlive
    // it. The clicked signal comes once for a choice, whereas toggled would also come from the
    // button being switched off.
    ui::connectGuarded(rbtnZadWszystkie, &QRadioButton::clicked, this, [programmes] { programmes(TProgChoice::All); });
    ui::connectGuarded(rbtnZadZProg, &QRadioButton::clicked, this, [programmes] { programmes(TProgChoice::With); });
    ui::connectGuarded(rbtnZadBProg, &QRadioButton::clicked, this, [programmes] { programmes(TProgChoice::Without); });
    ui::connectGuarded(cbRokB, &QCheckBox::clicked, this, [this] {
        filter_.tylkoBiezacy = cbRokB->isChecked();
        ApplyFilter();
    });
    // The activated signal comes only from the user, so filling the chooser or setting its index
    // in code does not filter the list.
    ui::connectGuarded(lcJB, &QComboBox::activated, this, [this](int) {
        // The forecast page writes the same idJb from its own chooser, so the unit applied last
        // holds for both pages.
        filter_.idJb = lcJB->currentData();
        // The hint is taken from a second data role of the item. The choice with a null key has no
        // unit behind it and so gets no hint.
        lcJB->setToolTip(lcJB->currentData().isNull() ? QString() : lcJB->currentData(Qt::UserRole + 1).toString());
        ApplyFilter();
    });
    return page;
}

// Builds the forecast's page: tasks on one tab, contracts on the other, the description and the
// filter band below.
QWidget* TfrmWPI::buildListWpf()
{
    auto* page = new QWidget(this);
    page->setObjectName(s("tabListaWPF"));
    auto* v = new QVBoxLayout(page);
    pcWPF = new QTabWidget(page);
    pcWPF->setObjectName(s("pcWPF"));
    tabG1 = new QWidget(pcWPF);
    tabG1->setObjectName(s("tabG1"));
    auto* g1 = new QVBoxLayout(tabG1);
    // This grid shows the same query as gridLista on the other list page, so a filter applied on
    // either page changes the rows of both.
    gridListaWPF = new TInpGrid(&dm_.qryListZadWPI, tabG1);
    gridListaWPF->setObjectName(s("gridListaWPF"));
    gridListaWPF->declareColumns(
        {{s("KOD_JB"), s("JB"), 6}, {s("KOD_Z"), s("Kod"), 10}, {s("NAZWA"), s("Nazwa zadania"), 40}, {s("TYP_WPF"), s("Typ WPF"), 6}});
    g1->addWidget(gridListaWPF);
    tabG3 = new QWidget(pcWPF);
    tabG3->setObjectName(s("tabG3"));
    auto* g3 = new QVBoxLayout(tabG3);
    // The contracts have a query of their own, separate from the tasks of the first tab.
    gridUmowy = new TInpGrid(&dm_.qryUmowy, tabG3);
    gridUmowy->setObjectName(s("gridUmowy"));
    gridUmowy->declareColumns({{s("KOD_JB"), s("JB"), 6}, {s("KOD_Z"), s("Kod"), 30}});
    g3->addWidget(gridUmowy);
    pcWPF->addTab(tabG1, s("Dochody/Wydatki"));
    pcWPF->addTab(tabG3, s("Umowy"));
    v->addWidget(pcWPF, 1);
    edOpis = descriptionOf(dm_.qryListZadWPI, "edOpis", page, v);

    auto* band = new QGroupBox(s("Parametry filtrowania"), page);
    auto* b = new QHBoxLayout(band);
    // The task choices stand one under another, as the radio choices beside them do: in one
    // line they widened the page beyond a 1280 pixels' screen.
    auto* zad = new QGroupBox(s("Zadania: "), band);
    auto* zl = new QVBoxLayout(zad);
    cbWRoku = new QCheckBox(s("W roku bieżącym"), zad);
    cbZakonczone = new QCheckBox(s("Zakończone"), zad);
    cbNierozpoczete = new QCheckBox(s("Nierozpoczęte"), zad);
    cbWRoku->setObjectName(s("cbWRoku"));
    cbZakonczone->setObjectName(s("cbZakonczone"));
    cbNierozpoczete->setObjectName(s("cbNierozpoczete"));
    for (QCheckBox* c : {cbWRoku, cbZakonczone, cbNierozpoczete}) {
        c->setChecked(true);
        zl->addWidget(c);
    }
    b->addWidget(zad);
    auto* choices = new QFormLayout;
    lcTypWPF = chooser("lcTypWPF", band);
    lcJBF = chooser("lcJBF", band);
    choices->addRow(s("Typ WPF:"), lcTypWPF);
    choices->addRow(s("Jednostka:"), lcJBF);
    b->addLayout(choices);
    auto* radios = new QVBoxLayout;
    rbtnFWszystkie = new QRadioButton(s("Wszystkie"), band);
    rbtnFZProg = new QRadioButton(s("Z programem WPF"), band);
    rbtnFBProg = new QRadioButton(s("Bez programu WPF"), band);
    // The three radio buttons share the band as their parent, which is what makes them exclude one
    // another.
    rbtnFWszystkie->setChecked(true);
    for (QRadioButton* r : {rbtnFWszystkie, rbtnFZProg, rbtnFBProg}) radios->addWidget(r);
    b->addLayout(radios);
    btnCzysc = new QPushButton(s("Czyść"), band);
    btnCzysc->setObjectName(s("btnCzysc"));
    btnCzysc->setToolTip(s("Czyść parametry"));
    btnFiltruj = new QPushButton(s("Filtruj"), band);
    btnFiltruj->setObjectName(s("btnFiltruj"));
    b->addWidget(btnCzysc);
    b->addWidget(btnFiltruj);
    v->addWidget(band);

    // The forecast's filter controls act only through "Filtruj" and "Czyść".
    ui::connectGuarded(btnFiltruj, &QPushButton::clicked, this, [this] {
        // All the choices are copied to filter_ before the single ApplyFilter, so the list is not
        // filtered on a half-changed set.
        filter_.wRoku = cbWRoku->isChecked();
        filter_.zakonczone = cbZakonczone->isChecked();
        filter_.nierozpoczete = cbNierozpoczete->isChecked();
        filter_.typWpf = lcTypWPF->currentData();
        filter_.idJb = lcJBF->currentData();
        // When neither of the two narrower choices is checked, what remains is All.
        filter_.wpfProg = rbtnFZProg->isChecked() ? TProgChoice::With : rbtnFBProg->isChecked() ? TProgChoice::Without : TProgChoice::All;
        ApplyFilter();
    });
    ui::connectGuarded(btnCzysc, &QPushButton::clicked, this, [this] {
        // Puts the controls back first and filters afterwards; setting them in code starts nothing
        // on this page.
        lcTypWPF->setCurrentIndex(0);
        lcJBF->setCurrentIndex(0);
        rbtnFWszystkie->setChecked(true);
        for (QCheckBox* c : {cbWRoku, cbZakonczone, cbNierozpoczete}) c->setChecked(true);
        // Pressing the other button in code sends the cleared values down the same path as the
        // user's own choice. A disabled button ignores click(), so it has to stay enabled for this
        // to work.
        btnFiltruj->click();
    });
    // Connected only after both tabs are added: adding the first one already sends currentChanged,
    // which would call pcWPFChange on a page not yet finished.
    ui::connectGuarded(pcWPF, &QTabWidget::currentChanged, this, [this](int) { ui::RunGuarded(this, [this] { pcWPFChange(); }); });
    return page;
}

// Builds the page of limits: the editable grid with its buttons and panel, and below it the yearly
// sums of limits and costs side by side.
QWidget* TfrmWPI::buildPlan()
{
    auto* page = new QWidget(this);
    page->setObjectName(s("tabPlan"));
    auto* v = new QVBoxLayout(page);
    lblPlan = new QLabel(page);
    lblPlan->setObjectName(s("lblPlan"));
    v->addWidget(lblPlan);
    grdLimity = new TInpGrid(dm_.dsPlanyL, page);
    grdLimity->setObjectName(s("grdLimity"));
    // The field names tie these columns to the editing. lineCellOf knows ROK, KOD_ZRFIN, SKROT,
    // C_ZW, C_ZM and C_PO; a column under another name, as KWOTA here, is shown but takes no
    // typing.
    grdLimity->declareColumns({{s("ROK"), s("Rok"), 5},
                               {s("KOD_ZRFIN"), s("Kod"), 8},
                               {s("SKROT"), s("Skrót"), 12},
                               {s("KWOTA"), s("Plan"), 14},
                               {s("C_ZW"), s("Zwiększenie"), 14},
                               {s("C_ZM"), s("Zmniejszenie"), 14},
                               {s("C_PO"), s("Plan po zmianie"), 14}});
    // The editable grid gets two parts of the spare height and the sums below one.
    v->addWidget(grdLimity, 2);
    auto* nav = new QHBoxLayout;
    navLimity = lineButtons("navLimity", nav, page);
    v->addLayout(nav);
    pnlLimity = new QWidget(page);
    pnlLimity->setObjectName(s("pnlLimity"));
    cbLimRok = chooser("cbLimRok", pnlLimity);
    cbLimKod = chooser("cbLimKod", pnlLimity);
    cbLimSkrot = chooser("cbLimSkrot", pnlLimity);
    // Source code and short name are one choice in two forms, so saveLimits needs to read only the
    // code's chooser.
    pair(cbLimKod, cbLimSkrot);
    edLimPlan = amountEdit("edLimPlan", pnlLimity);
    // The plan is there to be seen; it changes only through the increase, the decrease or the plan
    // after the change.
    edLimPlan->setEnabled(false);
    edLimZW = amountEdit("edLimZW", pnlLimity);
    edLimZM = amountEdit("edLimZM", pnlLimity);
    edLimPO = amountEdit("edLimPO", pnlLimity);
    changeLineEditors(pnlLimity, {cbLimRok, cbLimKod, cbLimSkrot}, "Źródło:", {edLimPlan, edLimZW, edLimZM, edLimPO});
    // The panel stays hidden until beginChange opens a new line, and endEdit hides it again.
    pnlLimity->hide();
    v->addWidget(pnlLimity);

    auto* sums = new QHBoxLayout;
    auto* yearly = new QVBoxLayout;
    yearly->addWidget(new QLabel(s("Planowane limity roczne"), page));
    grdPlanyLata = new ui::DataGrid(dm_.dsPlanySumaLata, page);
    grdPlanyLata->setObjectName(s("grdPlanyLata"));
    grdPlanyLata->declareColumns({{s("ROK"), s("Rok"), kFooterFirst},
                                  {s("PRZED"), s("Plan"), 14},
                                  {s("ZWIEKSZENIE"), s("Zwiększenie"), 14},
                                  {s("ZMNIEJSZENIE"), s("Zmniejszenie"), 14},
                                  {s("PO"), s("Plan po zmianie"), 14}});
    yearly->addWidget(grdPlanyLata);
    grdPlanyLata->setFooterCaption(s("Razem:"));
    // The footer labels are kept in members because their totals have to be set again after the
    // page is built.
    lblPrzedS = footerAmount(grdPlanyLata, "PRZED", "lblPrzedS");
    lblZWS = footerAmount(grdPlanyLata, "ZWIEKSZENIE", "lblZWS");
    lblZMS = footerAmount(grdPlanyLata, "ZMNIEJSZENIE", "lblZMS");
    lblPOS = footerAmount(grdPlanyLata, "PO", "lblPOS");
    sums->addLayout(yearly, 3);
    auto* costs = new QVBoxLayout;
    costs->addWidget(new QLabel(s("Suma nakładów w latach"), page));
    // The costs page shows this same data set in grdNakLata, so the two grids list the same yearly
    // sums.
    grdNakLata1 = new ui::DataGrid(dm_.dsNakPoniesioneLata, page);
    grdNakLata1->declareColumns({{s("ROK"), s("Rok"), kFooterFirst}, {s("SUMA"), s("Suma"), 14}});
    costs->addWidget(grdNakLata1);
    grdNakLata1->setFooterCaption(s("Razem:"));
    lblNakSum1 = footerAmount(grdNakLata1, "SUMA", "lblNakSum1");
    sums->addLayout(costs, 1);
    v->addLayout(sums, 1);

    // The change editors.
    for (QLineEdit* ed : {edLimZW, edLimZM, edLimPO}) ed->installEventFilter(this);
    // The field name is the key beginChange reads from an existing line. For an insertion it is
    // not used, because the method takes no values from the data set then.
    ui::connectGuarded(navLimity.insert, &QToolButton::clicked, this, [this] { beginChange(limits_, dm_.dsPlanyL, "ID_ZF", true); });
    ui::connectGuarded(navLimity.edit, &QToolButton::clicked, this, [this] { editInGrid(grdLimity, limits_, "ID_ZF"); });
    ui::connectGuarded(navLimity.post, &QToolButton::clicked, this, [this] { saveLimits(); });
    // Both calls are needed, as the open line may be in the grid's cells or in the panel: endLine
    // drops the record and repaints the grids, endEdit hides the panel. Nothing is written.
    ui::connectGuarded(navLimity.cancel, &QToolButton::clicked, this, [this] {
        endLine(limits_);
        endEdit(pnlLimity);
    });
    ui::connectGuarded(navLimity.remove, &QToolButton::clicked, this, [this] {
        data::DataSet* d = dm_.dsPlanyL;
        // No row is removed while a line is open, because the open line remembers its row by
        // number and a removal could shift the rows under it.
        if (!d || d->IsEmpty() || limits_.active) return;
        // A limit is named by its task, year and source, all read from the current record before
        // the deletion.
        DeleteLimit(dm_, currentTask(), d->FieldByName("ROK").AsString(), d->FieldByName("ID_ZF").AsInteger());
        FillTotals();
        updateButtons();
    });
    return page;
}

// Builds the page of costs. It follows the page of limits, but a cost has one amount and a date in
// place of the four plan figures.
QWidget* TfrmWPI::buildNaklady()
{
    auto* page = new QWidget(this);
    page->setObjectName(s("tabNaklady"));
    auto* v = new QVBoxLayout(page);
    lblNaklady = new QLabel(page);
    lblNaklady->setObjectName(s("lblNaklady"));
    v->addWidget(lblNaklady);
    grdNaklady = new TInpGrid(dm_.dsNakPoniesione, page);
    grdNaklady->setObjectName(s("grdNaklady"));
    // costCellOf knows all five of these names, so the whole row can be edited. Renaming a field
    // here without changing it there would quietly make its column read only.
    grdNaklady->declareColumns({{s("ROK"), s("Rok"), 5},
                                {s("DATA"), s("Data"), 10},
                                {s("KOD_ZRFIN"), s("Kod"), 8},
                                {s("SKROT"), s("Skrót"), 12},
                                {s("KWOTAD"), s("Kwota"), 14}});
    v->addWidget(grdNaklady, 2);
    auto* nav = new QHBoxLayout;
    navNaklady = lineButtons("navNaklady", nav, page);
    v->addLayout(nav);
    pnlNaklady = new QWidget(page);
    pnlNaklady->setObjectName(s("pnlNaklady"));
    auto* lines = new QVBoxLayout(pnlNaklady);
    lines->setContentsMargins(0, 0, 0, 0);
    auto* e = new QHBoxLayout;
    auto* source = new QHBoxLayout;
    // The order of these two calls fixes the rows: year, date and amount above, the source below.
    lines->addLayout(e);
    lines->addLayout(source);
    cbNakRok = chooser("cbNakRok", pnlNaklady);
    // The program's date editor, as every date is typed; a cost may have no date (blank).
    edNakData = new ui::DateEdit(pnlNaklady);
    edNakData->setObjectName(s("edNakData"));
    edNakData->setCalendarPopup(true);
    // Qt shows the special text exactly when the date equals the minimum, so the minimum has to be
    // the very date that stands for none. A day before it cannot be entered.
    edNakData->setMinimumDate(kNoCostDate);
    // A single space and not an empty text: Qt takes an empty special text as none set and would
    // show the minimum as an ordinary date.
    edNakData->setSpecialValueText(s(" "));
    edNakData->setDate(kNoCostDate);
    edNakData->setFieldName(s("Data"));
    cbNakKod = chooser("cbNakKod", pnlNaklady);
    cbNakSkrot = chooser("cbNakSkrot", pnlNaklady);
    // As with the limits, code and short name follow each other, and saveCosts reads the id from
    // the code's chooser.
    pair(cbNakKod, cbNakSkrot);
    edNakKwota = amountEdit("edNakKwota", pnlNaklady);
    // Each editor under its caption, on two lines as the limits' editors are.
    const auto caption = [this](const char* text) { return new QLabel(QString::fromUtf8(text), pnlNaklady); };
    e->addWidget(caption("Rok:"));
    e->addWidget(cbNakRok);
    e->addWidget(caption("Data:"));
    e->addWidget(edNakData);
    e->addWidget(caption("Kwota:"));
    e->addWidget(edNakKwota, 1);
    source->addWidget(caption("Źródło:"));
    source->addWidget(cbNakKod);
    source->addWidget(cbNakSkrot, 1);
    pnlNaklady->hide();
    v->addWidget(pnlNaklady);
    v->addWidget(new QLabel(s("Suma nakładów w latach"), page));
    grdNakLata = new ui::DataGrid(dm_.dsNakPoniesioneLata, page);
    grdNakLata->declareColumns({{s("ROK"), s("Rok"), kFooterFirst}, {s("SUMA"), s("Suma"), 14}});
    v->addWidget(grdNakLata, 1);
    grdNakLata->setFooterCaption(s("Razem:"));
    lblNakSum = footerAmount(grdNakLata, "SUMA", "lblNakSum");

    // All four actions on a cost work on the one record costs_, so no open line has to be passed
    // as it is for limits and groups.
    ui::connectGuarded(navNaklady.insert, &QToolButton::clicked, this, [this] { beginCost(true); });
    ui::connectGuarded(navNaklady.edit, &QToolButton::clicked, this, [this] { editCostInGrid(); });
    ui::connectGuarded(navNaklady.post, &QToolButton::clicked, this, [this] { saveCosts(); });
    // Drops the cost wherever it was being typed: endCostLine for the grid's row, endEdit for the
    // panel.
    ui::connectGuarded(navNaklady.cancel, &QToolButton::clicked, this, [this] {
        endCostLine();
        endEdit(pnlNaklady);
    });
    ui::connectGuarded(navNaklady.remove, &QToolButton::clicked, this, [this] {
        data::DataSet* d = dm_.dsNakPoniesione;
        // As with the limits, deletion waits until the open row is saved or dropped.
        if (!d || d->IsEmpty() || costs_.active) return;
        // Only the year, the source and ROKB are filled in to name the cost; the amount and the
        // date are passed empty.
        DeleteCost(dm_, currentTask(),
                   {d->FieldByName("ROK").AsString(), d->FieldByName("ID_ZF").AsInteger(), {}, {}, d->FieldByName("ROKB").AsString()});
        FillTotals();
        updateButtons();
    });
    // Entering the amount remembers it and clears the text; leaving it empty gives it back.
    edNakKwota->installEventFilter(this);
    return page;
}

// Builds the page of the split by groups, with the yearly sums above the editable grid. The
// editing goes through the same methods as the limits, called with groups_ and ID_GRPAR.
QWidget* TfrmWPI::buildGrPar()
{
    auto* page = new QWidget(this);
    page->setObjectName(s("tabGrPar"));
    auto* v = new QVBoxLayout(page);
    btnSprawdzLimity = new QPushButton(s("Porównaj z limitami"), page);
    btnSprawdzLimity->setObjectName(s("btnSprawdzLimity"));
    auto* h = new QHBoxLayout;
    h->addWidget(btnSprawdzLimity);
    h->addStretch();
    v->addLayout(h);
    grdGrParLata = new ui::DataGrid(dm_.dsGrParSumaLata, page);
    grdGrParLata->setObjectName(s("grdGrParLata"));
    grdGrParLata->declareColumns({{s("ROK"), s("Rok"), kFooterFirst},
                                  {s("PRZED"), s("Plan"), 14},
                                  {s("ZWIEKSZENIE"), s("Zwiększenie"), 14},
                                  {s("ZMNIEJSZENIE"), s("Zmniejszenie"), 14},
                                  {s("PO"), s("Plan po zmianie"), 14}});
    v->addWidget(grdGrParLata, 1);
    grdGrParLata->setFooterCaption(s("Razem:"));
    lblParPrzedS = footerAmount(grdGrParLata, "PRZED", "lblParPrzedS");
    lblParZWS = footerAmount(grdGrParLata, "ZWIEKSZENIE", "lblParZWS");
    lblParZMS = footerAmount(grdGrParLata, "ZMNIEJSZENIE", "lblParZMS");
    lblParPOS = footerAmount(grdGrParLata, "PO", "lblParPOS");
    grdGrPar = new TInpGrid(dm_.dsGrParPlany, page);
    grdGrPar->setObjectName(s("grdGrPar"));
    // These are the names in the second column of lineCellOf's table. The plan here is PRZED,
    // which has no role there and so stays read only.
    grdGrPar->declareColumns({{s("ROK"), s("Rok"), 5},
                              {s("KOD_GRPAR"), s("Kod"), 8},
                              {s("NAZWA"), s("Nazwa"), 24},
                              {s("PRZED"), s("Plan"), 14},
                              {s("ZWIEKSZENIE"), s("Zwiększenie"), 14},
                              {s("ZMNIEJSZENIE"), s("Zmniejszenie"), 14},
                              {s("PO"), s("Plan po zmianie"), 14}});
    v->addWidget(grdGrPar, 2);
    auto* nav = new QHBoxLayout;
    navGrPar = lineButtons("navGrPar", nav, page);
    v->addLayout(nav);
    pnlGrPar = new QWidget(page);
    pnlGrPar->setObjectName(s("pnlGrPar"));
    cbGrRok = chooser("cbGrRok", pnlGrPar);
    cbGrKod = chooser("cbGrKod", pnlGrPar);
    cbGrNazwa = chooser("cbGrNazwa", pnlGrPar);
    // Code and name of the group share the group's id as their key, and saveGroups reads it from
    // the code's chooser.
    pair(cbGrKod, cbGrNazwa);
    edGrPlan = amountEdit("edGrPlan", pnlGrPar);
    edGrPlan->setEnabled(false);
    edGrZW = amountEdit("edGrZW", pnlGrPar);
    edGrZM = amountEdit("edGrZM", pnlGrPar);
    edGrPO = amountEdit("edGrPO", pnlGrPar);
    // The amounts go in the order of the captions, as on the page of limits; only the caption of
    // the second choice differs.
    changeLineEditors(pnlGrPar, {cbGrRok, cbGrKod, cbGrNazwa}, "Grupa:", {edGrPlan, edGrZW, edGrZM, edGrPO});
    pnlGrPar->hide();
    v->addWidget(pnlGrPar);

    // eventFilter handles these three by name. The plan's editor is disabled, takes no focus and
    // needs no filter.
    for (QLineEdit* ed : {edGrZW, edGrZM, edGrPO}) ed->installEventFilter(this);
    // The comparison gets the data module alone, so amounts of a line still open in this window
    // are not passed to it.
    ui::connectGuarded(btnSprawdzLimity, &QPushButton::clicked, this, [this] { ShowComparison(dm_); });
    ui::connectGuarded(navGrPar.insert, &QToolButton::clicked, this, [this] { beginChange(groups_, dm_.dsGrParPlany, "ID_GRPAR", true); });
    ui::connectGuarded(navGrPar.edit, &QToolButton::clicked, this, [this] { editInGrid(grdGrPar, groups_, "ID_GRPAR"); });
    ui::connectGuarded(navGrPar.post, &QToolButton::clicked, this, [this] { saveGroups(); });
    // Cancels an edit in the cells and a new line in the panel alike, without writing anything.
    ui::connectGuarded(navGrPar.cancel, &QToolButton::clicked, this, [this] {
        endLine(groups_);
        endEdit(pnlGrPar);
    });
    ui::connectGuarded(navGrPar.remove, &QToolButton::clicked, this, [this] {
        data::DataSet* d = dm_.dsGrParPlany;
        // An open group line blocks deletion; otherwise its remembered row number might come to
        // mean another record.
        if (!d || d->IsEmpty() || groups_.active) return;
        DeleteGroup(dm_, currentTask(), d->FieldByName("ROK").AsString(), d->FieldByName("ID_GRPAR").AsInteger());
        FillTotals();
        updateButtons();
    });
    return page;
}

// Builds the page of budget figures and, at its end, sets the hints of three grids. Two of them
// belong to other pages and must exist by now, since their models are reached through the members.
QWidget* TfrmWPI::buildInfo()
{
    auto* page = new QWidget(this);
    page->setObjectName(s("tabInfo"));
    auto* v = new QVBoxLayout(page);
    // The text is taken from the data module once, when the page is built; a later change has to
    // be set on the label.
    lblBudzet = new QLabel(dm_.BudzetLabel(), page);
    lblBudzet->setObjectName(s("lblBudzet"));
    v->addWidget(lblBudzet);
    grdBudzet = new ui::DataGrid(dm_.dsBudzetJ, page);
    grdBudzet->setObjectName(s("grdBudzet"));
    grdBudzet->declareColumns({{s("KOD_ZRFIN"), s("Kod"), 8}, {s("SKROT"), s("Skrót"), 14}, {s("SUMA"), s("Kwota"), 14}});
    v->addWidget(grdBudzet, 1);
    grdBudzet->setFooterCaption(s("Razem:"));
    lblBudzetSum = footerAmount(grdBudzet, "SUMA", "lblBudzetSum");
    // Over the source's code or short name the hint is its full name.
    for (ui::DataGrid* g : {static_cast<ui::DataGrid*>(grdLimity), static_cast<ui::DataGrid*>(grdNaklady), grdBudzet}) {
        // The hook keeps the data set bound at this moment, so the grid must go on showing that
        // same one for its hints to match its rows.
        data::DataSet* d = g->tableModel()->dataSet();
        // This assignment replaces whatever hook the model had. The cell editing must therefore be
        // installed after it: makeCellEditing and makeCostCellEditing keep this hook and call it
        // for what they do not show themselves.
        g->tableModel()->cellRole = [g, d](int row, int column, int role) -> QVariant {
            if (role != Qt::ToolTipRole || !d) return {};
            const data::Field* name = d->FindField("NAZWA");
            // The positions are looked up anew on each request for a hint; a data set without the
            // field yields -1 in place of a position.
            const int kod = d->FindField("KOD_ZRFIN") ? d->FindField("KOD_ZRFIN")->Index() : -1;
            const int skrot = d->FindField("SKROT") ? d->FindField("SKROT")->Index() : -1;
            const int fieldIndex = g->tableModel()->fieldOfColumn(column);
            // Without a NAZWA field there is no full name to show, and columns other than the code
            // and the short name get no hint from here.
            if (!name || (fieldIndex != kod && fieldIndex != skrot)) return {};
            // The value is read by the row under the pointer, which need not be the current
            // record, and reading it this way does not move the data set.
            return d->ValueAt(row, name->Index());
        };
    }
    return page;
}

}  // namespace tarvo::multiyear
