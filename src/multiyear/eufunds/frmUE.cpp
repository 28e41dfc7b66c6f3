/*
 * Runs a window of four pages for EU projects: a list of projects and tasks, and three pages that
 * work on the selected task. Each page change passes through pageChanging, which first writes a
 * pending amount and, for a page other than the list, has RefreshTaskTotals fetch the sums into
 * totals_. The amount editors are not bound to a dataset: Modified marks a typed value as pending,
 * writeEditor parses it and hands it to the module, and showTotals puts the result back on screen.
 * While Modified is set, showChangeEditors leaves the editors alone. ShowUE creates two modules,
 * then the window, and frees them in the opposite order.
 */
#include "multiyear/eufunds/frmUE.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/dmMain.h"
#include "core/signin/Rights.h"
#include "multiyear/eufunds/dtmFundStrukt.h"
#include "platform/data/NumberFormat.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/NavigatorBar.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

namespace tarvo::multiyear {

namespace {

const QString kTitle = QStringLiteral("Projekty współfinansowane przez Unię Europejską");
const QString kCopyQuestion = QStringLiteral(
    "Ta operacja spowoduje usunięcie zmian limitów planowanych na bieżący\nrok budżetowy w bieżącej uchwale. Czy na pewno kontynuować?");
const QString kDeleteQuestion = QStringLiteral("Czy na pewno usunąć tę pozycję z tabeli?");

QPushButton* button(const QString& text, QWidget* parent, const char* name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Right alignment and a common minimum width make the amounts of a column line up under each
// other.
QLabel* sumLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(110);
    return l;
}

// The costs incurred per year (qryZadaniaKSumNU), shown on two pages.
ui::DataGrid* incurredPerYearGrid(data::DataSet& perYear, QWidget* parent, const char* name)
{
    auto* g = new ui::DataGrid(&perYear, parent);
    g->setObjectName(QString::fromLatin1(name));
    g->declareColumns({{QStringLiteral("ROK"), QStringLiteral("Rok"), 6}, {QStringLiteral("KWOTA"), QStringLiteral("Nakłady"), 14}});
    // The cap follows the font and not a pixel count: with a text height of 16 pixels the grid
    // gets at most 128.
    g->setMaximumHeight(g->fontMetrics().height() * 8);
    return g;
}

// A plain line edit with no dataset behind it. What is typed stays text until typedAmount parses
// it.
QLineEdit* amountEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setAlignment(Qt::AlignRight);
    e->setMaximumWidth(140);
    return e;
}

QString money(const Decimal& d) { return data::formatNumber(d, data::kMoneyFormat); }

// Accepts an amount as it is shown or typed: ordinary and no-break spaces go, and a comma becomes
// a point, so "1 234,50" is parsed as "1234.50". An empty optional means the text is not a number.
std::optional<Decimal> parseAmount(const QString& text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0xA0));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // A cleared editor means zero, not an error, so emptying a field and leaving it writes 0.00.
    if (t.isEmpty()) return Decimal(0, 2);
    return Decimal::parse(t, 2);
}

// Enter leaves a change editor (its value is then written by the focus change); Escape forgets
// what was typed into it, and closes the window when nothing was.
class EnterLeaves : public QObject {
public:
    using QObject::QObject;
    // Called before the edit has handled the key, so its text is still the old one. A hook that is
    // not set is skipped.
    std::function<void(QLineEdit*)> typed;
    // Called for both Enter keys, the main one and the one on the number pad.
    std::function<void(QLineEdit*)> entered;
    std::function<bool(QLineEdit*)> escaped;  // true: something typed was forgotten

protected:
    // Returning true takes the key away from the edit and the dialog. Enter is always taken, so it
    // cannot press a button of the dialog; Escape is taken only when the hook has forgotten
    // something, and otherwise goes on and closes the window.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        return ui::GuardedEvent(o, [&] {
            auto* k = static_cast<QKeyEvent*>(e);
            // The cast holds because buildPlan installs this filter on line edits only.
            auto* edit = static_cast<QLineEdit*>(o);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                if (entered) entered(edit);
                return true;
            }
            if (k->key() == Qt::Key_Escape) return escaped && escaped(edit);
            // Keys without text, such as the arrows, do not count as typing. The key itself is
            // passed on, so the edit still receives it.
            if (typed && !k->text().isEmpty()) typed(edit);
            return false;
        });
    }
};

}  // namespace

// The pages are built and added before any signal is connected. The print function may be empty,
// in which case the button only writes a pending amount.
TfrmUE::TfrmUE(TdtmUE& dm, std::function<void()> print, QWidget* parent) : ui::GuardedDialog(parent), dm_(dm), print_(std::move(print))
{
    setObjectName(QStringLiteral("frmUE"));
    setWindowTitle(kTitle);
    resize(1000, 720);
    auto* root = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    tsLista = buildList();
    tsPlan = buildPlan();
    tsNaklady = buildNaklady();
    tsBudzet = buildBudzet();
    // The order of these calls fixes the page numbers. pageChanging relies on the list being page
    // 0, the one page that needs no selected task.
    PageControl->addTab(tsLista, QStringLiteral("Lista"));
    PageControl->addTab(tsPlan, QStringLiteral("Plan limitów"));
    PageControl->addTab(tsNaklady, QStringLiteral("Nakłady"));
    PageControl->addTab(tsBudzet, QStringLiteral("Budżet jednostki"));
    root->addWidget(PageControl, 1);
    BitBtnPrint = button(QStringLiteral("Drukuj"), this, "BitBtnPrint");
    btnZamknij = button(QStringLiteral("&Zamknij"), this, "btnZamknij");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BitBtnPrint);
    bottom->addStretch();
    bottom->addWidget(btnZamknij);
    root->addLayout(bottom);
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { reject(); });
    ui::connectGuarded(BitBtnPrint, &QPushButton::clicked, this, [this] {
        // A pending amount is written first so that the printout can include it; a refused one
        // stops the printing.
        if (!leaveChangeEditor()) return;
        if (print_) print_();
    });
    // Connected after the pages are added, since adding the first one already changes the current
    // index.
    ui::connectGuarded(PageControl, &QTabWidget::currentChanged, this, [this](int index) { pageChanging(index); });
    // The amount editors are not bound, so they have to be filled by hand each time another limit
    // row becomes current.
    dm_.qryZadaniaKUE.AfterScroll = [this](data::DataSet&) { showChangeEditors(); };
}

// The module outlives the window, so a callback left on its dataset would run on a destroyed
// window.
TfrmUE::~TfrmUE() { dm_.qryZadaniaKUE.AfterScroll = nullptr; }

QWidget* TfrmUE::buildList()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    data::DataSet& p = dm_.qryProjektyUE;
    gridProjekty = new ui::DataGrid(&p, page);
    gridProjekty->setObjectName(QStringLiteral("gridProjekty"));
    gridProjekty->declareColumns({{QStringLiteral("KOD"), QStringLiteral("Kod"), 14},
                                  {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 50},
                                  {QStringLiteral("DATA_OD"), QStringLiteral("Data od"), 10},
                                  {QStringLiteral("DATA_DO"), QStringLiteral("Data do"), 10}});
    layout->addWidget(gridProjekty, 2);

    bandProjekt = new QGroupBox(QStringLiteral("Edycja projektu UE"), page);
    bandProjekt->setObjectName(QStringLiteral("bandProjekt"));
    bandProjekt->setCheckable(true);
    bandProjekt->setChecked(false);
    auto* form = new QFormLayout(bandProjekt);
    // The editors made by this helper and the next write into the current project row. They stand
    // apart from the amount editors of the other pages, which know nothing of a dataset.
    const auto line = [&](const char* field, const char* name) {
        auto* e = new ui::DBLineEdit(bandProjekt);
        e->setObjectName(QLatin1String(name));
        e->bind(&p, QLatin1String(field));
        return e;
    };
    const auto date = [&](const char* field, const char* name) {
        auto* e = new ui::DBDateEdit(bandProjekt);
        e->setObjectName(QLatin1String(name));
        e->bind(&p, QLatin1String(field));
        return e;
    };
    Ed_KodGrp = line("KOD", "Ed_KodGrp");
    Ed_NazwaGrp = line("NAZWA", "Ed_NazwaGrp");
    // This chooser and the next get their lists from ShowUE once the window is built, because the
    // datasets belong to a module that the window is not given.
    Ed_KlasUEGrp = new ui::DBLookupCombo(bandProjekt);
    Ed_KlasUEGrp->setObjectName(QStringLiteral("Ed_KlasUEGrp"));
    Ed_KlasUEGrp->bind(&p, QStringLiteral("ID_KLAS_UE"));
    Ed_KatGrp = new ui::DBLookupCombo(bandProjekt);
    Ed_KatGrp->setObjectName(QStringLiteral("Ed_KatGrp"));
    Ed_KatGrp->bind(&p, QStringLiteral("ID_KAT"));
    Ed_DataOdGrp = date("DATA_OD", "Ed_DataOdGrp");
    Ed_DataDoGrp = date("DATA_DO", "Ed_DataDoGrp");
    Ed_Opis = new ui::DBMemo(bandProjekt);
    Ed_Opis->setObjectName(QStringLiteral("Ed_Opis"));
    Ed_Opis->bind(&p, QStringLiteral("OPIS"));
    Ed_Opis->setMaximumHeight(Ed_Opis->fontMetrics().height() * 4);
    NavGrp2 = new ui::NavigatorBar(bandProjekt);
    NavGrp2->setObjectName(QStringLiteral("NavGrp2"));
    NavGrp2->setDataSet(&p);
    NavGrp2->setButtonsVisible({ui::NavButton::Insert, ui::NavButton::Edit, ui::NavButton::Post, ui::NavButton::Cancel});
    form->addRow(QStringLiteral("Kod:"), Ed_KodGrp);
    form->addRow(QStringLiteral("Nazwa:"), Ed_NazwaGrp);
    form->addRow(QStringLiteral("Pozycja klasyfikacji:"), Ed_KlasUEGrp);
    form->addRow(QStringLiteral("Kategoria interwencji:"), Ed_KatGrp);
    form->addRow(QStringLiteral("Data od:"), Ed_DataOdGrp);
    form->addRow(QStringLiteral("Data do:"), Ed_DataDoGrp);
    form->addRow(QStringLiteral("Opis:"), Ed_Opis);
    form->addRow(NavGrp2);
    layout->addWidget(bandProjekt);
    // The window itself watches these editors so that Escape in one of them cancels the edit of
    // the project, see eventFilter.
    for (QWidget* e : std::initializer_list<QWidget*>{Ed_KodGrp, Ed_NazwaGrp, Ed_KlasUEGrp, Ed_KatGrp, Ed_DataOdGrp, Ed_DataDoGrp, Ed_Opis})
        e->installEventFilter(this);

    gridKlas = new ui::DataGrid(&dm_.memKlas, page);
    gridKlas->setObjectName(QStringLiteral("gridKlas"));
    gridKlas->declareColumns({{QStringLiteral("LU_KOD_POZIOM"), QStringLiteral("Poziom klasyf."), 18},
                              {QStringLiteral("KOD"), QStringLiteral("Kod pozycji"), 20}});
    gridKlas->setMaximumHeight(110);
    layout->addWidget(gridKlas);

    auto* zadania = new QGroupBox(QStringLiteral("Zadania"), page);
    auto* zl = new QVBoxLayout(zadania);
    auto* filters = new QHBoxLayout;
    cbRokB = new QCheckBox(QStringLiteral("Tylko bieżący rok budżetowy"), zadania);
    cbRokB->setObjectName(QStringLiteral("cbRokB"));
    rbWszystkie = new QRadioButton(QStringLiteral("Wszystkie"), zadania);
    rbWszystkie->setObjectName(QStringLiteral("rbWszystkie"));
    // Set before the signals are connected, so the starting choice does not run the filter.
    rbWszystkie->setChecked(true);
    rbWybrana = new QRadioButton(QStringLiteral("Wybrana"), zadania);
    rbWybrana->setObjectName(QStringLiteral("rbWybrana"));
    cbJednostka = new QComboBox(zadania);
    cbJednostka->setObjectName(QStringLiteral("cbJednostka"));
    // The unit chooser shows only while "Wybrana" is on; the handler of that button switches it.
    cbJednostka->setVisible(false);
    filters->addWidget(cbRokB);
    filters->addWidget(new QLabel(QStringLiteral("Jednostki:"), zadania));
    filters->addWidget(rbWszystkie);
    filters->addWidget(rbWybrana);
    filters->addWidget(cbJednostka);
    filters->addStretch();
    zl->addLayout(filters);
    gridZadania = new ui::DataGrid(&dm_.qryZadaniaUE, zadania);
    gridZadania->setObjectName(QStringLiteral("gridZadania"));
    gridZadania->declareColumns({{QStringLiteral("KODJB"), QStringLiteral("Jednostka"), 10},
                                 {QStringLiteral("KOD_Z"), QStringLiteral("Kod zadania"), 12},
                                 {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 40},
                                 {QStringLiteral("WARTOSC_K"), QStringLiteral("Wartość"), 14},
                                 {QStringLiteral("SumPlany"), QStringLiteral("Planowane"), 14},
                                 {QStringLiteral("SumNaklady"), QStringLiteral("Nakłady"), 14},
                                 {QStringLiteral("roznica"), QStringLiteral("Różnica"), 14}});
    // Red for a negative difference, blue for a positive one, on yellow.
    gridZadania->tableModel()->cellRole = [this](int row, int, int role) -> QVariant {
        if (role != Qt::ForegroundRole && role != Qt::BackgroundRole) return {};
        data::DataSet& z = dm_.qryZadaniaUE;
        const QVariant v = z.ValueAt(row, z.FieldByName("roznica").Index());
        // A missing difference counts as zero and stays uncoloured. The double decides only the
        // sign, so its rounding of large amounts does not matter.
        const double d = v.isNull() ? 0.0 : v.value<Decimal>().toDouble();
        if (d == 0.0) return {};
        if (role == Qt::BackgroundRole) return QColor(Qt::yellow);
        return d < 0 ? QColor(Qt::red) : QColor(Qt::blue);
    };
    zl->addWidget(gridZadania, 1);
    layout->addWidget(zadania, 3);

    // Starts from the module's present filter and changes two members, so whatever else it holds
    // is kept. With "Wybrana" on and an entry whose data is 17, chosenUnit is 17; with "Wszystkie"
    // on or no entry chosen it is empty.
    const auto filter = [this] {
        TTaskFilter f = dm_.TaskFilter();
        f.onlyBudgetYear = cbRokB->isChecked();
        f.chosenUnit = rbWybrana->isChecked() && cbJednostka->currentIndex() >= 0 ? std::optional<int>(cbJednostka->currentData().toInt())
                                                                                  : std::nullopt;
        dm_.SetTaskFilter(f);
    };
    ui::connectGuarded(cbRokB, &QCheckBox::toggled, this, [filter](bool) { filter(); });
    // One connection serves both buttons: under the same parent they exclude each other, so
    // choosing "Wszystkie" turns this one off and arrives here with on false.
    ui::connectGuarded(rbWybrana, &QRadioButton::toggled, this, [this, filter](bool on) {
        cbJednostka->setVisible(on);
        filter();
    });
    ui::connectGuarded(cbJednostka, &QComboBox::currentIndexChanged, this, [filter](int) { filter(); });
    return page;
}

// Builds the editors for both kinds of resolution side by side: one amount for a plan, and
// decrease, increase and amount after for the others. ApplyResolutionLayout later shows one set
// and hides the other.
QWidget* TfrmUE::buildPlan()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    lblPlan = new QLabel(page);
    lblPlan->setObjectName(QStringLiteral("lblPlan"));
    layout->addWidget(lblPlan);
    gridN0 = new ui::DataGrid(&dm_.qryZadaniaKUE, page);
    gridN0->setObjectName(QStringLiteral("gridN0"));
    // ApplyResolutionLayout hides these columns by position, 3 to 5, so a column added or moved
    // here must be followed there. The same holds for ExRxDBGrid1 and its positions 1 to 3.
    gridN0->declareColumns({{QStringLiteral("ROK"), QStringLiteral("Rok"), 6},
                            {QStringLiteral("KOD_ZRFIN"), QStringLiteral("Kod"), 8},
                            {QStringLiteral("SKROT"), QStringLiteral("Żródło finansowania"), 30},
                            {QStringLiteral("KWOTA"), QStringLiteral("Kwota"), 14},
                            {QStringLiteral("C_PRZED"), QStringLiteral("Przed zmianą"), 14},
                            {QStringLiteral("C_PO"), QStringLiteral("Po zmianie"), 14}});
    layout->addWidget(gridN0, 2);

    auto* add = new QHBoxLayout;
    edRok = new QComboBox(page);
    edRok->setObjectName(QStringLiteral("edRok"));
    edZrFin = new QComboBox(page);
    edZrFin->setObjectName(QStringLiteral("edZrFin"));
    lblKwota = new QLabel(QStringLiteral("Kwota:"), page);
    KwotaCalcEdit = amountEdit(page, "KwotaCalcEdit");
    btnDodajLimit = button(QStringLiteral("Dodaj"), page, "btnDodajLimit");
    btnUsunLimit = button(QStringLiteral("Usuń"), page, "btnUsunLimit");
    add->addWidget(new QLabel(QStringLiteral("Rok:"), page));
    add->addWidget(edRok);
    add->addWidget(new QLabel(QStringLiteral("Żródło finansowania:"), page));
    add->addWidget(edZrFin, 1);
    add->addWidget(lblKwota);
    add->addWidget(KwotaCalcEdit);
    add->addWidget(btnDodajLimit);
    add->addWidget(btnUsunLimit);
    layout->addLayout(add);

    auto* change = new QHBoxLayout;
    lblZm = new QLabel(QStringLiteral("Zmniejszenie:"), page);
    ZmCalcEdit = amountEdit(page, "ZmCalcEdit");
    lblZw = new QLabel(QStringLiteral("Zwiększenie:"), page);
    ZwCalcEdit = amountEdit(page, "ZwCalcEdit");
    lblPo = new QLabel(QStringLiteral("Kwota po zmianach:"), page);
    PoCalcEdit = amountEdit(page, "PoCalcEdit");
    for (QWidget* w : std::initializer_list<QWidget*>{lblZm, ZmCalcEdit, lblZw, ZwCalcEdit, lblPo, PoCalcEdit}) change->addWidget(w);
    change->addStretch();
    layout->addLayout(change);

    ExRxDBGrid1 = new ui::DataGrid(&dm_.qryZadaniaKSum, page);
    ExRxDBGrid1->setObjectName(QStringLiteral("ExRxDBGrid1"));
    ExRxDBGrid1->declareColumns({{QStringLiteral("ROK"), QStringLiteral("Rok"), 6},
                                 {QStringLiteral("KWOTA"), QStringLiteral("Kwota"), 14},
                                 {QStringLiteral("C_PRZED"), QStringLiteral("Przed zmianą"), 14},
                                 {QStringLiteral("c_PO"), QStringLiteral("Po zmianie"), 14}});
    layout->addWidget(new QLabel(QStringLiteral("Planowane limity"), page));
    layout->addWidget(ExRxDBGrid1, 1);
    lblPlanNU = new QLabel(page);
    lblPlanNU->setObjectName(QStringLiteral("lblPlanNU"));
    gridNU = incurredPerYearGrid(dm_.qryZadaniaKSumNU, page, "gridNU");
    layout->addWidget(lblPlanNU);
    layout->addWidget(gridNU);

    auto* sums = new QFormLayout;
    // Kept so that a row of the form can later be hidden together with its caption.
    sums_ = sums;
    edSumaZad = sumLabel(page, "edSumaZad");
    edSumaPrzedZad = sumLabel(page, "edSumaPrzedZad");
    edSumaPoZad = sumLabel(page, "edSumaPoZad");
    edSumaZadNU = sumLabel(page, "edSumaZadNU");
    edRoznica = sumLabel(page, "edRoznica");
    edSumRazem = sumLabel(page, "edSumRazem");
    sums->addRow(QStringLiteral("RAZEM:"), edSumaZad);
    sums->addRow(QStringLiteral("Przed zmianą:"), edSumaPrzedZad);
    sums->addRow(QStringLiteral("Po zmianie:"), edSumaPoZad);
    sums->addRow(QStringLiteral("Nakłady z lat ubiegłych:"), edSumaZadNU);
    sums->addRow(QStringLiteral("Różnica:"), edRoznica);
    sums->addRow(QStringLiteral("Łączne koszty finansowe:"), edSumRazem);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(sums);
    bottom->addStretch();
    ButtonBJToUE = button(QStringLiteral("Pobierz dane z planu"), page, "ButtonBJToUE");
    bottom->addWidget(ButtonBJToUE, 0, Qt::AlignBottom);
    layout->addLayout(bottom);

    // One filter serves all four amount editors, and Modified is one flag for them together. That
    // works because leaving an editor settles its value before another one is typed into.
    auto* keys = new EnterLeaves(this);
    keys->typed = [this](QLineEdit*) { Modified = true; };
    keys->escaped = [this](QLineEdit*) {
        if (!Modified) return false;
        // Cleared first, because showChangeEditors returns at once while a value is pending and
        // the stored amounts would not come back.
        Modified = false;
        showChangeEditors();
        return true;
    };
    // "Kwota:" (a plan resolution) edits the current row as the change editors do; with another
    // year or source chosen it holds the amount of a new row, added by "Dodaj" or Enter.
    keys->entered = [this](QLineEdit* e) {
        if (e == KwotaCalcEdit && !onCurrentRow()) addLimit();
        else writeEditor(e);
    };
    for (QLineEdit* e : {ZmCalcEdit, ZwCalcEdit, PoCalcEdit, KwotaCalcEdit}) {
        e->installEventFilter(keys);
        // This comes when the focus leaves the editor, as the filter has already taken Enter.
        // Without the test on Modified, merely passing through an editor would write its unchanged
        // amount again.
        ui::connectGuarded(e, &QLineEdit::editingFinished, this, [this, e] {
            if (Modified) writeEditor(e);
        });
    }
    ui::connectGuarded(btnDodajLimit, &QPushButton::clicked, this, [this] { addLimit(); });
    ui::connectGuarded(btnUsunLimit, &QPushButton::clicked, this, [this] {
        if (!ui::dialogs().confirmIrreversible(kDeleteQuestion)) return;
        dm_.DeleteLimit();
        showTotals();
    });
    ui::connectGuarded(ButtonBJToUE, &QPushButton::clicked, this, [this] {
        if (!ui::dialogs().confirmIrreversible(kCopyQuestion)) return;
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        dm_.CopyPlanToLimits();
        QApplication::restoreOverrideCursor();
        // The copy may have changed years and amounts alike, so the choosers, the sums and the
        // editors are all loaded again.
        RefreshTaskTotals();
    });
    return page;
}

QWidget* TfrmUE::buildNaklady()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    lblNaklady = new QLabel(page);
    lblNaklady->setObjectName(QStringLiteral("lblNaklady"));
    layout->addWidget(lblNaklady);
    gridNaklady = new ui::DataGrid(&dm_.qryZadaniaKUEu, page);
    gridNaklady->setObjectName(QStringLiteral("gridNaklady"));
    gridNaklady->declareColumns({{QStringLiteral("ROK"), QStringLiteral("Rok"), 6},
                                 {QStringLiteral("KOD_ZRFIN"), QStringLiteral("Kod"), 8},
                                 {QStringLiteral("SKROT"), QStringLiteral("Żródło finansowania"), 30},
                                 {QStringLiteral("KWOTA"), QStringLiteral("Kwota"), 14},
                                 {QStringLiteral("DATA"), QStringLiteral("Data"), 10}});
    layout->addWidget(gridNaklady, 1);
    gridNakladyLata = incurredPerYearGrid(dm_.qryZadaniaKSumNU, page, "gridNakladyLata");
    layout->addWidget(gridNakladyLata);
    auto* add = new QHBoxLayout;
    edRokN = new QComboBox(page);
    edRokN->setObjectName(QStringLiteral("edRokN"));
    edZrFinN = new QComboBox(page);
    edZrFinN->setObjectName(QStringLiteral("edZrFinN"));
    KwotaN = amountEdit(page, "KwotaN");
    // The date editor can only work on a dataset field, so a table in memory with a single row
    // stands behind it. The field must be added before the table opens, and the row must exist
    // before the editor can show today's date. addIncurred reads the date back from it.
    memNaklad_.AddField(data::FieldDef::data(QStringLiteral("DATA"), data::FieldType::Date));
    memNaklad_.Open();
    memNaklad_.Append();
    memNaklad_.FieldByName("DATA").SetValue(QDate::currentDate());
    memNaklad_.Post();
    edDataN = new ui::DBDateEdit(page);
    edDataN->setObjectName(QStringLiteral("edDataN"));
    edDataN->bind(&memNaklad_, QStringLiteral("DATA"));
    btnDodajNaklad = button(QStringLiteral("Dodaj"), page, "btnDodajNaklad");
    btnUsunNaklad = button(QStringLiteral("Usuń"), page, "btnUsunNaklad");
    add->addWidget(new QLabel(QStringLiteral("Rok:"), page));
    add->addWidget(edRokN);
    add->addWidget(edZrFinN, 1);
    add->addWidget(new QLabel(QStringLiteral("Kwota:"), page));
    add->addWidget(KwotaN);
    add->addWidget(new QLabel(QStringLiteral("Data:"), page));
    add->addWidget(edDataN);
    add->addWidget(btnDodajNaklad);
    add->addWidget(btnUsunNaklad);
    layout->addLayout(add);
    // Shows the same sum as the plan page's "Nakłady z lat ubiegłych"; showTotals fills both.
    RxCalcEdit1 = sumLabel(page, "RxCalcEdit1");
    auto* sum = new QHBoxLayout;
    sum->addStretch();
    sum->addWidget(new QLabel(QStringLiteral("RAZEM:"), page));
    sum->addWidget(RxCalcEdit1);
    layout->addLayout(sum);
    ui::connectGuarded(btnDodajNaklad, &QPushButton::clicked, this, [this] { addIncurred(); });
    ui::connectGuarded(btnUsunNaklad, &QPushButton::clicked, this, [this] {
        dm_.DeleteIncurred();
        showTotals();
    });
    return page;
}

QWidget* TfrmUE::buildBudzet()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    // Its text with the budget year's limit is put in by showTotals, as this page has no sums of
    // its own.
    lblPlanRB = new QLabel(page);
    lblPlanRB->setObjectName(QStringLiteral("lblPlanRB"));
    layout->addWidget(lblPlanRB);
    gridPlanJ = new ui::DataGrid(&dm_.qryPlanJ, page);
    gridPlanJ->setObjectName(QStringLiteral("gridPlanJ"));
    gridPlanJ->declareColumns({{QStringLiteral("c_status"), QStringLiteral("Status"), 18},
                               {QStringLiteral("WERSJA"), QStringLiteral("Wersja"), 8},
                               {QStringLiteral("TARVO"), QStringLiteral("Plan"), 14},
                               {QStringLiteral("roznica"), QStringLiteral("Różnica"), 14}});
    layout->addWidget(gridPlanJ, 1);
    return page;
}

// FormShow may run only once: it appends to the choosers, so a second run would list every unit
// and source twice.
void TfrmUE::showEvent(QShowEvent* event)
{
    ui::GuardedDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    ui::RunGuarded(this, [this] { FormShow(); });
}

void TfrmUE::FormShow()
{
    PageControl->setCurrentWidget(tsLista);
    // Keeps the remembered page in step with the tab widget, since pageChanging returns to this
    // number when it refuses a change.
    page_ = 0;
    // The units of the task list's chooser.
    data::DataSet& z = dm_.qryZadaniaUE;
    // One entry per unit, in the order of first appearance: tasks of units 5, 7 and 5 give two
    // entries, 5 and 7.
    QSet<int> units;
    for (int r = 0; r < z.RecordCount(); ++r) {
        const int u = z.ValueAt(r, z.FieldByName("ID_JB").Index()).toInt();
        if (units.contains(u)) continue;
        units.insert(u);
        cbJednostka->addItem(z.ValueAt(r, z.FieldByName("KODJB").Index()).toString(), u);
    }
    for (int r = 0; r < dm_.qryZrFin.RecordCount(); ++r) {
        const QString text = dm_.qryZrFin.ValueAt(r, dm_.qryZrFin.FieldByName("KOD_ZRFIN").Index()).toString() + QStringLiteral(" ")
                             + dm_.qryZrFin.ValueAt(r, dm_.qryZrFin.FieldByName("SKROT").Index()).toString();
        // The key goes along as item data. showChangeEditors and onCurrentRow compare it with a
        // limit row's ID_ZF, and AddLimit and AddIncurred receive it.
        const QVariant id = dm_.qryZrFin.ValueAt(r, dm_.qryZrFin.FieldByName("ID_ZRFIN").Index());
        edZrFin->addItem(text, id);
        edZrFinN->addItem(text, id);
    }
    ApplyResolutionLayout();
    applyRights();
    for (ui::DataGrid* g : {gridProjekty, gridKlas, gridZadania, gridN0, ExRxDBGrid1, gridNU, gridNaklady, gridNakladyLata, gridPlanJ})
        g->fitCaptions();
    gridZadania->setFocus();
}

// Two rights are applied separately: the project editors follow CanWrite, the limits and costs
// follow the selected task. It therefore runs again from RefreshTaskTotals, as another task may
// belong to another unit.
void TfrmUE::applyRights()
{
    const bool w = dm_.CanWrite();
    for (QWidget* e : std::initializer_list<QWidget*>{Ed_KodGrp, Ed_NazwaGrp, Ed_KatGrp, Ed_KlasUEGrp, Ed_DataOdGrp, Ed_DataDoGrp, Ed_Opis, NavGrp2})
        e->setEnabled(w);
    // A task's limits and costs belong to its unit: they change only where the user writes the unit.
    const bool task = dm_.TaskWritable();
    for (QWidget* e : std::initializer_list<QWidget*>{edRok, edZrFin, KwotaCalcEdit, PoCalcEdit, ZmCalcEdit, ZwCalcEdit, btnDodajLimit, btnUsunLimit,
                                                      ButtonBJToUE, edRokN, edZrFinN, KwotaN, btnDodajNaklad, btnUsunNaklad})
        e->setEnabled(task);
}

// A plan resolution shows the single amount KWOTA with its one editor. Any other shows the amounts
// before and after a change, with the editors for decrease, increase and result.
void TfrmUE::ApplyResolutionLayout()
{
    const bool plan = dm_.Resolution().plan();
    // Columns: ROK, KOD_ZRFIN, SKROT, KWOTA, C_PRZED, C_PO; per year ROK, KWOTA, C_PRZED, c_PO.
    gridN0->setColumnHidden(3, !plan);
    gridN0->setColumnHidden(4, plan);
    gridN0->setColumnHidden(5, plan);
    ExRxDBGrid1->setColumnHidden(1, !plan);
    ExRxDBGrid1->setColumnHidden(2, plan);
    ExRxDBGrid1->setColumnHidden(3, plan);
    lblKwota->setVisible(plan);
    KwotaCalcEdit->setVisible(plan);
    for (QWidget* w : std::initializer_list<QWidget*>{lblZm, ZmCalcEdit, lblZw, ZwCalcEdit, lblPo, PoCalcEdit}) w->setVisible(!plan);
    // A sum's caption goes with its value.
    for (QWidget* w : std::initializer_list<QWidget*>{edSumaPrzedZad, edSumaPoZad}) sums_->setRowVisible(w, !plan);
}

// The tab has already switched when this runs, so refusing means going back to page_. With no task
// selected on the list, a click on page 2 is put back to 0.
void TfrmUE::pageChanging(int index)
{
    if (index == page_) return;
    // A value typed into a change editor is written before anything else moves; one refused keeps
    // the page and its editor.
    if (!leaveChangeEditor() || (index != 0 && dm_.SelectedTask() == 0)) {
        // The other pages work on a selected task.
        QSignalBlocker block(PageControl);
        // The signals are blocked, so going back is not reported as another page change.
        PageControl->setCurrentIndex(page_);
        return;
    }
    // Remembered only once the change is accepted; up to here page_ still names the page to return
    // to.
    page_ = index;
    // The selected task may have changed on the list, so the sums are fetched on every entry to
    // another page.
    if (index != 0) RefreshTaskTotals();
    if (PageControl->currentWidget() == tsPlan) ApplyResolutionLayout();
}

// The full reload: sums, year choosers, rights and display. writeEditor takes only the sums and
// the display, because a changed amount needs no new years or rights.
void TfrmUE::RefreshTaskTotals()
{
    totals_ = dm_.RefreshTaskTotals();
    // Clearing the chooser loses its choice, so the text is kept and set again. If that year is no
    // longer offered, the setting finds no match and the first year stays chosen.
    const QString current = edRok->currentText();
    edRok->clear();
    edRok->addItems(totals_.limitYears);
    edRok->setCurrentText(current);
    edRokN->clear();
    edRokN->addItems(totals_.incurredYears);
    // The page of costs is open only for a task that starts before the budget year.
    PageControl->setTabEnabled(PageControl->indexOf(tsNaklady), totals_.startsBeforeBudgetYear);
    applyRights();
    showTotals();
}

// Works from the stored totals_ without fetching them again; only the limit of the budget year is
// asked of the module here.
void TfrmUE::showTotals()
{
    const TUeTaskTotals& t = totals_;
    lblPlan->setText(t.planCaption);
    lblNaklady->setText(t.incurredCaption);
    edSumaZad->setText(money(t.current));
    edSumaPrzedZad->setText(money(t.before));
    edSumaPoZad->setText(money(t.after));
    edSumaZadNU->setText(money(t.incurred));
    // The sum of earlier costs shows under the same condition that opens the costs page, and its
    // caption goes with it.
    sums_->setRowVisible(edSumaZadNU, t.startsBeforeBudgetYear);
    lblPlanNU->setText(t.incurredCaption);
    lblPlanNU->setVisible(t.startsBeforeBudgetYear);
    gridNU->setVisible(t.startsBeforeBudgetYear);
    edRoznica->setText(money(t.difference));
    // A negative difference turns both itself and the overall total red; zero stays in the normal
    // colour.
    const bool negative = t.difference < Decimal(0, 2);
    edRoznica->setStyleSheet(negative ? QStringLiteral("color: red;") : QString());
    edSumRazem->setStyleSheet(negative ? QStringLiteral("color: red;") : QString());
    edSumRazem->setText(money(t.total));
    RxCalcEdit1->setText(money(t.incurred));
    lblPlanRB->setText(QStringLiteral("Planowany limit na bieżący rok budżetowy: ") + money(dm_.BudgetYearLimitOf(dm_.SelectedTask())));
    // Does nothing while a typed value is pending, so a refresh cannot overwrite it.
    showChangeEditors();
}

void TfrmUE::showChangeEditors()
{
    // A scroll or a refresh may come while the user is still typing, and the typed value must
    // survive it. Code that wants the stored amounts back clears Modified first.
    if (Modified) return;
    data::DataSet& k = dm_.qryZadaniaKUE;
    const bool row = k.Active() && !k.IsEmpty();
    // With no current row the editors are emptied, not set to zero.
    const auto text = [&](const char* field) { return row ? money(k.FieldByName(field).Value().value<Decimal>()) : QString(); };
    PoCalcEdit->setText(text("C_PO"));
    ZmCalcEdit->setText(text("C_ZM"));
    ZwCalcEdit->setText(text("C_ZW"));
    KwotaCalcEdit->setText(text("KWOTA"));
    // The year and source follow the current row, as the amount does.
    if (row) {
        // The year is trimmed so that one padded with blanks still matches the chooser's text.
        edRok->setCurrentText(k.FieldByName("ROK").AsString().trimmed());
        // A source missing from the chooser leaves the present choice in place.
        if (const int i = edZrFin->findData(k.FieldByName("ID_ZF").AsInteger()); i >= 0) edZrFin->setCurrentIndex(i);
    }
    // Besides the right and a current row, the row must not be one that the module reports as a
    // placeholder.
    btnUsunLimit->setEnabled(dm_.TaskWritable() && row && !dm_.CurrentLimitIsPlaceholder());
}

// Tells whether "Kwota:" means the current row or a new one. With the row at 2025 and source 3,
// choosing source 4 gives false, and the amount is then kept for "Dodaj". Without a row the answer
// is false too.
bool TfrmUE::onCurrentRow() const
{
    const data::DataSet& k = dm_.qryZadaniaKUE;
    return k.Active() && !k.IsEmpty() && edRok->currentText() == k.FieldByName("ROK").AsString().trimmed() &&
           edZrFin->currentData().toInt() == k.FieldByName("ID_ZF").AsInteger();
}

// The message quotes the text as typed. An empty result tells the caller that the user has already
// been informed.
std::optional<Decimal> TfrmUE::typedAmount(const QLineEdit* editor)
{
    const std::optional<Decimal> v = parseAmount(editor->text());
    if (!v) ui::dialogs().error(QStringLiteral("Nieprawidłowa kwota: %1").arg(editor->text()));
    return v;
}

// True means refused. The warning comes first and the focus goes back to the editor once it is
// closed; zero passes.
bool TfrmUE::refusedNegative(QLineEdit* editor, const Decimal& amount, const QString& message)
{
    if (!(amount < Decimal(0, 2))) return false;
    ui::dialogs().warning(message);
    editor->setFocus();
    return true;
}

// The result says whether the user may move on, not whether something was stored. Only a refused
// negative amount gives false; an unreadable one is replaced by the stored value and gives true.
bool TfrmUE::writeEditor(QLineEdit* editor)
{
    if (!Modified) return true;
    // An amount for a year and source other than the current row's waits for "Dodaj".
    if (editor == KwotaCalcEdit && !onCurrentRow()) return true;
    // Cleared before any message box can open. The box takes the focus, the editor reports that
    // editing has finished, and with the flag still set the same value would be handled a second
    // time.
    Modified = false;
    const std::optional<Decimal> v = typedAmount(editor);
    if (!v) {
        // With the flag cleared above, this brings the stored amounts back in place of the
        // unreadable text.
        showChangeEditors();
        return true;
    }
    // Refused, the amount stays in the editor to be mended; it is no longer pending.
    if (editor == KwotaCalcEdit && dm_.Resolution().plan() && refusedNegative(editor, *v, kLimitNegative)) return false;
    if (editor == ZmCalcEdit && refusedNegative(editor, *v, kDecreaseNegative)) return false;
    if (editor == ZwCalcEdit && refusedNegative(editor, *v, kIncreaseNegative)) return false;
    if (editor == KwotaCalcEdit) {
        // "Kwota:" sets the row's amount directly; the three change editors go through
        // ApplyChange, which is told which of them was typed into.
        dm_.SetLimitAmount(*v);
    } else {
        const TUeChangeEditor which = editor == ZmCalcEdit ? TUeChangeEditor::Decrease : editor == ZwCalcEdit ? TUeChangeEditor::Increase : TUeChangeEditor::After;
        dm_.ApplyChange(which, *v);
    }
    // The year choosers are left alone, unlike in RefreshTaskTotals. showTotals then reads all
    // amount editors again, so writing one of them also shows the others as they now stand.
    totals_ = dm_.RefreshTaskTotals();
    showTotals();
    return true;
}

// A shortcut key or the closing of the window does not move the focus, so the editor has not
// reported its end yet and its value would be lost. Only the editor with the focus can be in that
// state.
bool TfrmUE::leaveChangeEditor()
{
    QWidget* focus = QApplication::focusWidget();
    for (QLineEdit* e : {ZmCalcEdit, ZwCalcEdit, PoCalcEdit, KwotaCalcEdit})
        if (focus == e) return writeEditor(e);
    return true;
}

void TfrmUE::addLimit()
{
    // Without both a year and a source there is nothing to add to, and the request is dropped
    // silently.
    if (edRok->currentIndex() < 0 || edZrFin->currentIndex() < 0) return;
    const std::optional<Decimal> v = typedAmount(KwotaCalcEdit);
    if (!v) return;
    if (dm_.Resolution().plan() && refusedNegative(KwotaCalcEdit, *v, kLimitNegative)) return;
    // Both are read before the refresh, which rebuilds the year chooser and moves the choices to
    // the current row.
    const QString rok = edRok->currentText();
    const int zf = edZrFin->currentData().toInt();
    // The amount is now on its way to the module, and the refresh below must be free to fill the
    // editors again.
    Modified = false;
    const bool added = dm_.AddLimit(rok, zf, *v);
    RefreshTaskTotals();
    // Refused (the year and source taken, at this desk or another): the row as stored.
    if (!added && dm_.qryZadaniaKUE.Locate(QStringLiteral("ROK;ID_ZF"), QVariantList{rok, zf})) showChangeEditors();
}

// Takes year, source and amount from the choosers and the date from the one-row table. An empty
// amount is read as zero and passes the test for negatives.
void TfrmUE::addIncurred()
{
    if (edRokN->currentIndex() < 0 || edZrFinN->currentIndex() < 0) return;
    const std::optional<Decimal> v = typedAmount(KwotaN);
    if (!v || refusedNegative(KwotaN, *v, kIncurredNegative)) return;
    const data::Field& day = memNaklad_.FieldByName("DATA");
    // A cleared date is handed over as an invalid QDate, so the module can tell that none was
    // given.
    dm_.AddIncurred(edRokN->currentText(), edZrFinN->currentData().toInt(), *v, day.IsNull() ? QDate() : day.AsDate());
    RefreshTaskTotals();
}

bool TfrmUE::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested before the cast, which is valid for key events only. With no project in
    // edit, Escape takes the usual way to the dialog.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && dm_.qryProjektyUE.IsEditing())
        return ui::GuardedEvent(this, [this] {
            // The project shows as stored again; a second Escape closes the window.
            dm_.qryProjektyUE.Cancel();
            return true;
        });
    return ui::GuardedDialog::eventFilter(watched, event);
}

// The pending amount comes first, then the project row, then the base class's own check. The first
// refusal keeps the window open.
bool TfrmUE::CanClose(int result)
{
    if (!leaveChangeEditor()) return false;
    if (dm_.qryProjektyUE.IsEditing() && !ui::runDataAction([this] { dm_.qryProjektyUE.Post(); })) return false;
    return ui::GuardedDialog::CanClose(result);
}

void ShowUE(const TUEContext& context, QWidget* parent)
{
    core::TdtmMain* main = context.main ? context.main() : nullptr;
    if (!main) {
        ui::dialogs().error(kUeOpenFailed);
        return;
    }
    core::TRights* rights = context.rights ? context.rights() : nullptr;
    // Without a rights object, or with less than read and write on P_UE, the module is told that
    // nothing may be written.
    const bool canWrite = rights && rights->GetRightLevel(QStringLiteral("P_UE")) == core::rlReadWrite;
    ui::WaitCursor wait;
    std::unique_ptr<TdtmFundStrukt> fundStrukt;
    std::unique_ptr<TdtmUE> dm;
    try {
        // The order matters: the second module is handed a reference to the first.
        fundStrukt = std::make_unique<TdtmFundStrukt>(*main);
        dm = std::make_unique<TdtmUE>(*main, *fundStrukt, TdtmUE::CurrentResolution(*main), canWrite);
        // The unit levels are read once and kept inside the function given to the module, so later
        // questions need no further reading. Without a rights object none are set.
        if (rights)
            dm->SetUnitRights([levels = rights->ReadUnitRights()](int unit) { return int(levels.Level(unit)); },
                              core::UnitListScope(rights));
    } catch (const std::exception&) {
        // The pointer is restored first, so that the message does not come up under an hourglass.
        // The modules are then freed in reverse order of creation, ahead of the rollback on the
        // shared connection.
        wait.restore();
        dm.reset();
        fundStrukt.reset();
        main->DB.rollback();
        ui::dialogs().error(kUeOpenFailed);
        return;
    }
    core::TCommandRegistry* registry = context.registry;
    // The registry pointer is null when ShowUE is called with a context that RegisterUE has not
    // filled; "Drukuj" then opens nothing.
    auto form = std::make_unique<TfrmUE>(*dm, [registry] {
        if (registry) registry->Open(QStringLiteral("ShowUEDruk"));
    }, parent);
    // Both lists belong to the fund module. They are set before exec, so the choosers are filled
    // when the window appears, and the module stays alive until the window is gone.
    form->Ed_KlasUEGrp->setList(&fundStrukt->qryKlasUEParents, QStringLiteral("ID_KLAS_UE"), QStringLiteral("C_KOD_NAZWA"));
    form->Ed_KatGrp->setList(&fundStrukt->qryKategorieUE, QStringLiteral("ID_KAT"), QStringLiteral("C_KOD_NAZWA"));
    // Restored before exec, which runs until the window closes.
    wait.restore();
    form->exec();
    form.reset();  // the window goes before its modules
    dm.reset();
    fundStrukt.reset();
}

void RegisterUE(core::TCommandRegistry& registry, TUEContext context)
{
    // The command keeps a pointer to the registry that holds it, which the print button needs to
    // open its own command. The registry must therefore stay at the same address while the command
    // can be called.
    context.registry = &registry;
    registry.Register(QStringLiteral("ShowUE"), [context = std::move(context)](const QVariantList&) { ShowUE(context, QApplication::activeWindow()); });
}

}  // namespace tarvo::multiyear
