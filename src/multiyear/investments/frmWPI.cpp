#include "multiyear/investments/frmWPI.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/dmMain.h"
#include "core/signin/Rights.h"
#include "dictionaries/WindowSupport.h"
#include "dictionaries/dtmSlwB.h"
#include "multiyear/investments/UndertakingsRead.h"
#include "platform/data/DataError.h"
#include "platform/data/NumberFormat.h"
#include "platform/report/ReportError.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/RichTextEdit.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TypedValueDelegate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace tarvo::multiyear {

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

const QString kAll = QStringLiteral("-- wszystkie --");
const QString kRight = QStringLiteral("P_WPI");

Decimal zero() { return Decimal(0, 2); }

Decimal decimalOf(const data::DataSet* d, const char* field)
{
    if (!d || !d->Active() || d->IsEmpty()) return zero();
    const data::Field* f = d->FindField(field);
    return f && !f->IsNull() ? f->AsDecimal() : zero();
}

QString text(const Decimal& v) { return data::formatNumber(v, data::kMoneyFormat); }

QLineEdit* readOnlyEdit(const char* name, QWidget* parent, bool right = true)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    if (right) e->setAlignment(Qt::AlignRight);
    e->setMinimumWidth(130);
    return e;
}

QLineEdit* amountEdit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setAlignment(Qt::AlignRight);
    // "e" and "E" never reach an amount.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9 \u00a0]*[.,]?[0-9]{0,2}")), e));
    return e;
}

QComboBox* chooser(const char* name, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    // Wide enough for "-- wszystkie --" whatever its items are.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(int(kAll.size()) + 2);
    return c;
}

// "Opis:" and the current task's description under a list, read only.
ui::DBRichEdit* descriptionOf(data::DataSet& list, const char* name, QWidget* page, QBoxLayout* into)
{
    into->addWidget(new QLabel(s("Opis:"), page));
    auto* e = new ui::DBRichEdit(page);
    e->setObjectName(QLatin1String(name));
    e->bind(&list, s("OPIS"));
    e->setUserReadOnly(true);
    e->setMaximumHeight(60);
    into->addWidget(e);
    return e;
}

TLineButtons lineButtons(const char* prefix, QBoxLayout* into, QWidget* parent)
{
    const auto button = [&](const char* suffix, const char* caption, const char* hint) {
        auto* b = new QToolButton(parent);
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
    into->addStretch();
    return t;
}

// The rows of a dataset as chooser items: the shown field's text, the key as data.
void fillChooser(QComboBox* c, data::DataSet& d, const char* shown, const char* key)
{
    c->clear();
    if (!d.Active()) return;
    const int sf = d.FieldByName(shown).Index(), kf = d.FieldByName(key).Index();
    for (int i = 0; i < d.RecordCount(); ++i) c->addItem(d.ValueAt(i, sf).toString().trimmed(), d.ValueAt(i, kf));
}

void fillYears(QComboBox* c, const QStringList& years)
{
    c->clear();
    for (const QString& y : years) c->addItem(y, y);
    c->setMaxVisibleItems(DropDownRows(int(years.size())));
}

void fillMemYears(data::MemTable& t, const QStringList& years)
{
    if (!t.Active()) t.Open();
    t.EmptyTable();
    for (const QString& y : years) {
        t.Append();
        t.FieldByName("ROK").SetAsString(y);
        t.Post();
    }
}

// Two choosers of one key (by code and by name) that follow each other.
void pair(QComboBox* a, QComboBox* b)
{
    ui::connectGuarded(a, &QComboBox::currentIndexChanged, b, [a, b](int) {
        const int i = b->findData(a->currentData());
        if (i != b->currentIndex()) b->setCurrentIndex(i);
        a->setToolTip(a->currentText());
    });
    ui::connectGuarded(b, &QComboBox::currentIndexChanged, a, [a, b](int) {
        const int i = a->findData(b->currentData());
        if (i != a->currentIndex()) a->setCurrentIndex(i);
    });
}

// The item of a chooser whose key is `key` (a year's text or a number), -1 when none.
int itemOfKey(const QComboBox* c, const QVariant& key)
{
    const QString wanted = key.toString().trimmed();
    for (int i = 0; i < c->count(); ++i)
        if (c->itemData(i).toString().trimmed() == wanted) return i;
    return -1;
}

// The year column of a grid with a footer, wide enough for "Razem:" standing under it.
constexpr int kFooterFirst = 8;

// The total of a column, in its grid's footer under the column.
QLabel* footerAmount(ui::DataGrid* grid, const char* field, const char* name)
{
    QLabel* l = grid->footerLabel(QLatin1String(field));
    l->setObjectName(QLatin1String(name));
    l->setText(QStringLiteral("0.0"));
    return l;
}

// What a cell of a limits or groups line holds.
enum class TLineCell { None, Year, Code, Name, Increase, Decrease, After };

TLineCell lineCellOf(const ui::DataGrid* grid, bool limits, int column)
{
    const data::TableModel* m = grid->tableModel();
    const int f = m->fieldOfColumn(column);
    if (!m->dataSet() || f < 0) return TLineCell::None;
    const QString n = m->dataSet()->FieldAt(f).FieldName().toUpper();
    const struct {
        const char *limits, *groups;
        TLineCell cell;
    } cells[] = {{"ROK", "ROK", TLineCell::Year},           {"KOD_ZRFIN", "KOD_GRPAR", TLineCell::Code},
                 {"SKROT", "NAZWA", TLineCell::Name},        {"C_ZW", "ZWIEKSZENIE", TLineCell::Increase},
                 {"C_ZM", "ZMNIEJSZENIE", TLineCell::Decrease}, {"C_PO", "PO", TLineCell::After}};
    for (const auto& c : cells)
        if (n == QLatin1String(limits ? c.limits : c.groups)) return c.cell;
    return TLineCell::None;
}

// What a cell of a costs row holds.
enum class TCostCell { None, Year, Date, Code, Name, Amount };

TCostCell costCellOf(const ui::DataGrid* grid, int column)
{
    const data::TableModel* m = grid->tableModel();
    const int f = m->fieldOfColumn(column);
    if (!m->dataSet() || f < 0) return TCostCell::None;
    const QString n = m->dataSet()->FieldAt(f).FieldName().toUpper();
    if (n == QLatin1String("ROK")) return TCostCell::Year;
    if (n == QLatin1String("DATA")) return TCostCell::Date;
    if (n == QLatin1String("KOD_ZRFIN")) return TCostCell::Code;
    if (n == QLatin1String("SKROT")) return TCostCell::Name;
    if (n == QLatin1String("KWOTAD")) return TCostCell::Amount;
    return TCostCell::None;
}

// A cost's date typed into its cell: as the grid shows it, as the editor under the grid takes it,
// or its digits alone; an empty text is no date. Nullopt for a text that is no date.
std::optional<QDate> typedCostDate(const QString& typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty()) return QDate();
    for (const char* format : {"yyyy-MM-dd", "yyyy/MM/dd", "yyyyMMdd", "dd.MM.yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid()) return d;
    }
    return std::nullopt;
}

// The cell editors of a limits or groups line: the year and the source (or group) chosen from the
// items the window's own choosers offer, the amounts typed ("e" and "E" are not taken). Opening
// one starts the edit of the line; what is typed reaches the line through the model's writer.
class TLineCellDelegate : public ui::TypedValueDelegate {
public:
    using Begin = std::function<bool(int row)>;
    using Choices = std::function<const QComboBox*(int column)>;  // nullptr: an amount
    TLineCellDelegate(Begin begin, Choices choices, QObject* parent)
        : ui::TypedValueDelegate(parent), begin_(std::move(begin)), choices_(std::move(choices))
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        QWidget* made = nullptr;
        ui::RunGuarded(parent, [&] {
            if (!begin_(index.row())) return;
            if (const QComboBox* from = choices_(index.column())) {
                auto* box = new QComboBox(parent);
                for (int i = 0; i < from->count(); ++i) box->addItem(from->itemText(i), from->itemData(i));
                box->setMaxVisibleItems(from->maxVisibleItems());
                made = box;
            } else {
                auto* line = new QLineEdit(parent);
                line->setFrame(false);
                line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^eE]*")), line));
                made = line;
            }
        });
        return made;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) box->setCurrentIndex(itemOfKey(box, index.data(Qt::EditRole)));
        else if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setText(index.data(Qt::DisplayRole).toString());
    }

private:
    Begin begin_;
    Choices choices_;
};

}  // namespace

TfrmWPI::TfrmWPI(TdtmWPI& dm, core::TRights* rights, QWidget* parent) : ui::GuardedDialog(parent), dm_(dm), rights_(rights)
{
    setObjectName(s("frmWPI"));
    resize(1100, 760);
    build();
}

TfrmWPI::~TfrmWPI()
{
    // The module may outlive the window.
    dm_.SetContractsView(false);
    dm_.qryUmowy.AfterScroll = nullptr;
    dm_.qryUmowy.OnFilterRecord = nullptr;
    dm_.qryUmowy.SetFiltered(false);
    data::DataSet& l = dm_.qryListZadWPI;
    l.AfterScroll = nullptr;
    l.AfterOpen = nullptr;
    l.OnFilterRecord = nullptr;
    l.SetFiltered(false);
    dm_.qrySlGrPar.OnFilterRecord = nullptr;
    dm_.qrySlGrPar.SetFiltered(false);
}

void TfrmWPI::build()
{
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(s("Rok budżetowy"), this));
    edRokB = readOnlyEdit("edRokB", this, false);
    edRokB->setText(dm_.RokText());
    edRokB->setMaximumWidth(60);
    top->addWidget(edRokB);
    auto* zad = new QGroupBox(s("Zadanie"), this);
    zad->setObjectName(s("grpZadanie"));
    grpZadanie = zad;
    auto* zl = new QHBoxLayout(zad);
    edKodZ = readOnlyEdit("edKodZ", zad, false);
    edKodZ->setMaximumWidth(110);
    edNazwaZ = readOnlyEdit("edNazwaZ", zad, false);
    edKodJB = readOnlyEdit("edKodJB", zad, false);
    edKodJB->setMaximumWidth(80);
    zl->addWidget(edKodZ);
    zl->addWidget(edNazwaZ, 1);
    zl->addWidget(edKodJB);
    top->addWidget(zad, 1);
    root->addLayout(top);

    auto* middle = new QHBoxLayout;
    pgWPI = new QTabWidget(this);
    pgWPI->setObjectName(s("pgWPI"));
    tabLista = buildListWpi();
    tabListaWPF = buildListWpf();
    tabPlan = buildPlan();
    tabNaklady = buildNaklady();
    tabGrPar = buildGrPar();
    tabInfo = buildInfo();
    pgWPI->addTab(tabLista, s("Lista"));
    pgWPI->addTab(tabListaWPF, s("Lista"));
    pgWPI->addTab(tabPlan, s("Plan limitów"));
    pgWPI->addTab(tabNaklady, s("Nakłady"));
    pgWPI->addTab(tabGrPar, s("Grupy paragrafów"));
    pgWPI->addTab(tabInfo, s("Budżet jednostki"));
    middle->addWidget(pgWPI, 1);

    auto* right = new QFormLayout;
    edOD = readOnlyEdit("edOD", this, false);
    edDO = readOnlyEdit("edDO", this, false);
    edWarK = readOnlyEdit("edWarK", this);
    edNakSum = readOnlyEdit("edNakSum", this);
    edPlanSum = readOnlyEdit("edPlanSum", this);
    edBJSum = readOnlyEdit("edBJSum", this);
    edLKoszt = readOnlyEdit("edLKoszt", this);
    QFont bold = edLKoszt->font();
    bold.setBold(true);
    edLKoszt->setFont(bold);
    edRoznica = readOnlyEdit("edRoznica", this);
    edLimit = readOnlyEdit("edLimit", this);
    right->addRow(s("Data rozpoczęcia"), edOD);
    right->addRow(s("Data zakończenia"), edDO);
    right->addRow(s("Wartość kosztorysowa"), edWarK);
    right->addRow(s("Nakłady z lat ubiegłych"), edNakSum);
    right->addRow(s("Planowane limity"), edPlanSum);
    right->addRow(s("Budżet na rok bieżący"), edBJSum);
    right->addRow(s("Łączne koszty finansowe"), edLKoszt);
    right->addRow(s("Różnica"), edRoznica);
    lblLimit = new QLabel(s("Limit"), this);
    right->addRow(lblLimit, edLimit);
    auto* rightBox = new QWidget(this);
    rightBox->setLayout(right);
    rightBox->setMaximumWidth(360);
    middle->addWidget(rightBox);
    root->addLayout(middle, 1);

    auto* legend = new QHBoxLayout;
    legend->addWidget(new QLabel(s("Legenda:"), this));
    const auto swatch = [&](const QString& colour, const char* caption) {
        auto* box = new QLabel(this);
        box->setFixedSize(14, 14);
        box->setStyleSheet(QStringLiteral("background:%1;border:1px solid gray").arg(colour));
        legend->addWidget(box);
        auto* l = new QLabel(s(caption), this);
        l->setWordWrap(true);
        legend->addWidget(l, 1);
    };
    swatch(s("red"), "Wartość łącznych kosztów finansowych jest niższa niż wartość kosztorysowa.");
    swatch(s("blue"), "Wartość łącznych kosztów finansowych jest wyższa niż wartość kosztorysowa.");
    swatch(palette().color(QPalette::WindowText).name(), "Wartość łącznych kosztów finansowych jest równa wartości kosztorysowej.");
    sbtnUstawWydruk = new QPushButton(s("Ustawienia wydruku"), this);
    sbtnUstawWydruk->setObjectName(s("sbtnUstawWydruk"));
    sbtnDrukuj = new QPushButton(s("Drukuj"), this);
    sbtnDrukuj->setObjectName(s("sbtnDrukuj"));
    btnZamknij = new QPushButton(s("&Zamknij"), this);
    btnZamknij->setObjectName(s("btnZamknij"));
    legend->addWidget(sbtnUstawWydruk);
    legend->addWidget(sbtnDrukuj);
    legend->addWidget(btnZamknij);
    pnlOpcje = buildPrintOptions();
    pnlOpcje->setVisible(false);
    root->addWidget(pnlOpcje);
    root->addLayout(legend);
    ui::connectGuarded(sbtnUstawWydruk, &QPushButton::clicked, this, [this] { pnlOpcje->setVisible(!pnlOpcje->isVisible()); });
    ui::connectGuarded(sbtnDrukuj, &QPushButton::clicked, this, [this] { sbtnDrukujClick(); });

    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { reject(); });
    ui::connectGuarded(pgWPI, &QTabWidget::currentChanged, this, [this](int to) {
        if (lastPage_ >= 0 && lastPage_ != to && !LeavePage(lastPage_)) {
            const QSignalBlocker block(pgWPI);
            pgWPI->setCurrentIndex(lastPage_);
            return;
        }
        lastPage_ = to;
    });

    // The list and what follows its current row.
    data::DataSet& l = dm_.qryListZadWPI;
    l.OnFilterRecord = [this](data::DataSet& d) {
        const auto v = [&d](const char* f) { const data::Field* x = d.FindField(f); return x ? x->Value() : QVariant(); };
        TTaskRow row{v("DATA_OD").toDate(), v("DATA_DO").toDate(), v("ID_JB"), v("ID_PROG"), v("TYP_WPF"), v("PRZEPLYW").toString()};
        return AcceptTask(filter_, dm_.Mode(), dm_.Rok(), row);
    };
    l.AfterScroll = [this](data::DataSet&) { CurrentTaskChanged(); };
    dm_.qryUmowy.OnFilterRecord = l.OnFilterRecord;
    dm_.qryUmowy.AfterScroll = l.AfterScroll;
    // A row below its estimate is red, above it blue.
    for (TInpGrid* g : {gridLista, gridListaWPF}) {
        g->tableModel()->cellRole = [this](int row, int, int role) -> QVariant {
            if (role != Qt::ForegroundRole) return {};
            data::DataSet& d = dm_.qryListZadWPI;
            const data::Field* f = d.FindField("C_ROZNICA");
            if (!f) return {};
            const QVariant v = d.ValueAt(row, f->Index());
            if (v.isNull()) return {};
            const Decimal r = v.value<Decimal>();
            if (r == zero()) return {};
            return DifferenceColour(r, palette().color(QPalette::Text));
        };
    }
    for (QComboBox* c : {cbLimRok, cbLimKod, cbLimSkrot, cbNakRok, cbNakKod, cbNakSkrot, cbGrRok, cbGrKod, cbGrNazwa}) c->installEventFilter(this);
    if (dm_.ContractsAvailable()) {
        const data::TableModel::Column rok{s("ROK"), s("Rok"), kFooterFirst};
        contractTwin(grdLimity, &dm_.qryUmowyL, {rok, {s("KOD_ZRFIN"), s("Kod"), 8}, {s("SKROT"), s("Skrót"), 12}, {s("KWOTA"), s("Kwota"), 14}});
        contractTwin(grdPlanyLata, &dm_.qryUmowyLS, {rok, {s("PRZED"), s("Kwota"), 14}});
        contractTwin(grdNaklady, &dm_.qryNakUmowyPoniesione,
                     {rok, {s("KOD_ZRFIN"), s("Kod"), 8}, {s("SKROT"), s("Skrót"), 12}, {s("KWOTAD"), s("Kwota"), 14}});
        contractTwin(grdNakLata, &dm_.qryNakUmowyLata, {rok, {s("SUMA"), s("Suma"), 14}});
        contractTwin(grdNakLata1, &dm_.qryNakUmowyLata, {rok, {s("SUMA"), s("Suma"), 14}});
        contractTwin(grdGrPar, &dm_.qryUmGrPar, {rok, {s("KOD_GRPAR"), s("Kod"), 8}, {s("NAZWA"), s("Nazwa"), 24}, {s("PRZED"), s("Kwota"), 14}});
        contractTwin(grdGrParLata, &dm_.qryUmGrParLata, {rok, {s("PRZED"), s("Kwota"), 14}});
        contractTwin(grdBudzet, &dm_.qryUmowyB, {{s("KOD_ZRFIN"), s("Kod"), 8}, {s("SKROT"), s("Skrót"), 14}, {s("SUMA"), s("Kwota"), 14}});
        // The contracts' totals under their columns as the tasks' stand under theirs.
        for (const auto& [task, twin] : twins_) {
            if (!task->footer()) continue;
            twin->setFooterCaption(s("Razem:"));
            for (const char* f : {"PRZED", "SUMA"})
                if (twin->tableModel()->declaredChars(QLatin1String(f)) > 0) footerAmount(twin, f, "");
        }
    }
    makeCellEditing(grdLimity, limits_, "ID_ZF");
    makeCellEditing(grdGrPar, groups_, "ID_GRPAR");
    makeCostCellEditing();
    // Enter belongs to the editors, never to a default button.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    dm_.qrySlGrPar.OnFilterRecord = [this](data::DataSet& g) {
        const data::Field* flow = dm_.dsListZadWPI->FindField("PRZEPLYW");
        if (!flow || dm_.dsListZadWPI->IsEmpty()) return false;
        return g.FieldByName("PRZEPLYW").AsString().trimmed() == flow->AsString().trimmed();
    };
}

QGroupBox* TfrmWPI::buildPrintOptions()
{
    auto* panel = new QGroupBox(s("Opcje wydruku raportu"), this);
    panel->setObjectName(s("pnlOpcje"));
    auto* h = new QHBoxLayout(panel);
    auto* drukuj = new QGroupBox(s("Drukuj"), panel);
    auto* g = new QGridLayout(drukuj);
    const auto box = [&](QCheckBox*& c, const char* name, const char* caption, bool checked, int row, int column) {
        c = new QCheckBox(s(caption), drukuj);
        c->setObjectName(QLatin1String(name));
        c->setChecked(checked);
        g->addWidget(c, row, column, Qt::AlignLeft);
    };
    box(cbxK, "cbxK", "Klasyfikację budżetową", false, 0, 0);
    box(cbxDataW, "cbxDataW", "Datę wydruku", true, 1, 0);
    box(cbxNrS, "cbxNrS", "Numerację stron", true, 2, 0);
    box(cbxGrosze, "cbxGrosze", "Kwoty z groszami", false, 0, 1);
    box(cbxLim, "cbxLim", "Limity zobowiązań wyliczane", true, 1, 1);
    box(cbxCel, "cbxCel", "Cel", false, 2, 1);
    box(cbxNadrzednaJ, "cbxNadrzednaJ", "Nazwa nadrzędnej JB", false, 0, 2);
    auto* size = new QHBoxLayout;
    size->addWidget(new QLabel(s("Rozmiar czcionki"), drukuj));
    cmbFSize = new QComboBox(drukuj);
    cmbFSize->setObjectName(s("cmbFSize"));
    cmbFSize->addItems({s("5"), s("6"), s("8"), s("9"), s("10")});
    cmbFSize->setCurrentText(s("8"));
    size->addWidget(cmbFSize);
    g->addLayout(size, 1, 2);
    h->addWidget(drukuj, 1);
    auto* kind = new QVBoxLayout;
    rbtnP = new QRadioButton(s("Programy WPI"), panel);
    rbtnP->setObjectName(s("rbtnP"));
    rbtnZ = new QRadioButton(s("Zadania WPI"), panel);
    rbtnZ->setObjectName(s("rbtnZ"));
    rbtnZ->setChecked(true);
    kind->addWidget(rbtnP);
    kind->addWidget(rbtnZ);
    h->addLayout(kind);
    // The classification prints only with the tasks.
    for (QRadioButton* r : {rbtnP, rbtnZ})
        ui::connectGuarded(r, &QRadioButton::toggled, this, [this] { cbxK->setEnabled(!rbtnP->isChecked()); });
    return panel;
}

TWpiPrintOptions TfrmWPI::PrintOptions() const
{
    TWpiPrintOptions o;
    o.klasB = cbxK->isChecked() && cbxK->isEnabled();
    o.fsize = cmbFSize->currentText().toInt();
    o.dataW = cbxDataW->isChecked();
    o.nrS = cbxNrS->isChecked();
    o.grosze = cbxGrosze->isChecked();
    o.limWyliczane = cbxLim->isChecked();
    o.cel = cbxCel->isChecked();
    o.nadrzednaJ = cbxNadrzednaJ->isChecked();
    o.programy = rbtnP->isChecked();
    return o;
}

bool TfrmWPI::AskBeforePrint()
{
    QWidget* page = pgWPI->currentWidget();
    const struct {
        bool editing;
        const char* question;
    } grids[] = {
        {page == tabPlan && limits_.active, "Plany limitów są w stanie edycji. Wprowadzone zmiany zostaną utracone.\n\rCzy chcesz kontynuować ?"},
        {page == tabNaklady && costs_.active, "Nakłady są w stanie edycji. Wprowadzone zmiany zostaną utracone.\n\rCzy chcesz kontynuować ?"},
    };
    for (const auto& g : grids) {
        if (!g.editing) continue;
        if (!ui::dialogs().confirmIrreversible(s(g.question))) return false;
        CancelWPIEdits();
    }
    return true;
}

void TfrmWPI::sbtnDrukujClick()
{
    data::DataSet& list = dm_.qryListZadWPI;
    const int task = currentTask();
    if (!AskBeforePrint()) return;
    const TWpiPrintOptions o = PrintOptions();
    if (dm_.Mode() == TWpiMode::Wpf) {
        TUndertakingOptions u;
        u.cel = o.cel;
        u.parentUnit = o.nadrzednaJ;
        u.limityWyliczane = o.limWyliczane;
        u.zadaniaWpi = !o.programy;
        u.klasB = o.klasB;
        TWpiUndertakingsReport r(o, dm_.RokText());
        try {
            r.Load(WpiFrmPath());
        } catch (const report::ReportError& e) {
            ui::dialogs().error(e.text());
            return;
        }
        r.Fill(BuildUndertakingsList(dm_, u, [this](const TTaskRow& row) { return AcceptTask(filter_, dm_.Mode(), dm_.Rok(), row); }));
        r.Report().ShowReport(this);
    } else {
        TWpiReportQuery q;
        q.rok = dm_.Rok();
        q.today = QDate::currentDate();
        q.tylkoBiezacy = filter_.tylkoBiezacy;
        q.prog = filter_.wpiProg;
        const data::DataSet& prog = dm_.Slw().qryPB_PROGRAMY_WPI;
        q.idProg = prog.Active() && !prog.IsEmpty() ? prog.FieldByName("ID_PROG").AsInteger() : 0;
        q.idJb = filter_.idJb;
        q.programy = o.programy;
        q.grosze = o.grosze;
        q.klasB = o.klasB;
        TWpiReport r(ReadWpiReport(dm_.Main().DB, q), o, dm_.RokText());
        try {
            r.Load(WpiFrmPath());
        } catch (const report::ReportError& e) {
            ui::dialogs().error(e.text());
            return;
        }
        r.Report().ShowReport(this);
    }
    pnlOpcje->setVisible(false);
    if (!task || !list.Locate(QStringLiteral("ID_ZADANIA"), task)) list.First();
}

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
    rbtnZadZProg->setChecked(true);
    for (QRadioButton* b : {rbtnZadWszystkie, rbtnZadZProg, rbtnZadBProg}) gl->addWidget(b);
    bar->addWidget(grp);
    unit->addWidget(new QLabel(s("Jednostka:"), page));
    lcJB = chooser("lcJB", page);
    unit->addWidget(lcJB, 1);
    bar->addStretch();
    v->addLayout(bar);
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
    pnlProgram->hide();
    v->addWidget(pnlProgram);
    gridLista = new TInpGrid(&dm_.qryListZadWPI, page);
    gridLista->setObjectName(s("gridLista"));
    gridLista->declareColumns({{s("KOD_JB"), s("JB"), 6}, {s("KOD_Z"), s("Kod"), 10}, {s("NAZWA"), s("Nazwa zadania"), 40}});
    v->addWidget(gridLista, 1);
    edOpisWPI = descriptionOf(dm_.qryListZadWPI, "edOpisWPI", page, v);

    const auto programmes = [this](TProgChoice c) {
        filter_.wpiProg = c;
        // "Z programem WPI" lists the chosen programme's tasks; otherwise every programme's.
        gridProg->setVisible(c == TProgChoice::With);
        pnlProgram->setVisible(c != TProgChoice::With);
        dm_.ListAllProgrammes(c != TProgChoice::With);
        ApplyFilter();
    };
    ui::connectGuarded(rbtnZadWszystkie, &QRadioButton::clicked, this, [programmes] { programmes(TProgChoice::All); });
    ui::connectGuarded(rbtnZadZProg, &QRadioButton::clicked, this, [programmes] { programmes(TProgChoice::With); });
    ui::connectGuarded(rbtnZadBProg, &QRadioButton::clicked, this, [programmes] { programmes(TProgChoice::Without); });
    ui::connectGuarded(cbRokB, &QCheckBox::clicked, this, [this] {
        filter_.tylkoBiezacy = cbRokB->isChecked();
        ApplyFilter();
    });
    ui::connectGuarded(lcJB, &QComboBox::activated, this, [this](int) {
        filter_.idJb = lcJB->currentData();
        lcJB->setToolTip(lcJB->currentData().isNull() ? QString() : lcJB->currentData(Qt::UserRole + 1).toString());
        ApplyFilter();
    });
    return page;
}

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
    gridListaWPF = new TInpGrid(&dm_.qryListZadWPI, tabG1);
    gridListaWPF->setObjectName(s("gridListaWPF"));
    gridListaWPF->declareColumns(
        {{s("KOD_JB"), s("JB"), 6}, {s("KOD_Z"), s("Kod"), 10}, {s("NAZWA"), s("Nazwa zadania"), 40}, {s("TYP_WPF"), s("Typ WPF"), 6}});
    g1->addWidget(gridListaWPF);
    tabG3 = new QWidget(pcWPF);
    tabG3->setObjectName(s("tabG3"));
    auto* g3 = new QVBoxLayout(tabG3);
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
        filter_.wRoku = cbWRoku->isChecked();
        filter_.zakonczone = cbZakonczone->isChecked();
        filter_.nierozpoczete = cbNierozpoczete->isChecked();
        filter_.typWpf = lcTypWPF->currentData();
        filter_.idJb = lcJBF->currentData();
        filter_.wpfProg = rbtnFZProg->isChecked() ? TProgChoice::With : rbtnFBProg->isChecked() ? TProgChoice::Without : TProgChoice::All;
        ApplyFilter();
    });
    ui::connectGuarded(btnCzysc, &QPushButton::clicked, this, [this] {
        lcTypWPF->setCurrentIndex(0);
        lcJBF->setCurrentIndex(0);
        rbtnFWszystkie->setChecked(true);
        for (QCheckBox* c : {cbWRoku, cbZakonczone, cbNierozpoczete}) c->setChecked(true);
        btnFiltruj->click();
    });
    ui::connectGuarded(pcWPF, &QTabWidget::currentChanged, this, [this](int) { ui::RunGuarded(this, [this] { pcWPFChange(); }); });
    return page;
}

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
    grdLimity->declareColumns({{s("ROK"), s("Rok"), 5},
                               {s("KOD_ZRFIN"), s("Kod"), 8},
                               {s("SKROT"), s("Skrót"), 12},
                               {s("KWOTA"), s("Plan"), 14},
                               {s("C_ZW"), s("Zwiększenie"), 14},
                               {s("C_ZM"), s("Zmniejszenie"), 14},
                               {s("C_PO"), s("Plan po zmianie"), 14}});
    v->addWidget(grdLimity, 2);
    auto* nav = new QHBoxLayout;
    navLimity = lineButtons("navLimity", nav, page);
    v->addLayout(nav);
    pnlLimity = new QWidget(page);
    pnlLimity->setObjectName(s("pnlLimity"));
    auto* e = new QHBoxLayout(pnlLimity);
    e->setContentsMargins(0, 0, 0, 0);
    cbLimRok = chooser("cbLimRok", pnlLimity);
    cbLimKod = chooser("cbLimKod", pnlLimity);
    cbLimSkrot = chooser("cbLimSkrot", pnlLimity);
    pair(cbLimKod, cbLimSkrot);
    edLimPlan = amountEdit("edLimPlan", pnlLimity);
    edLimPlan->setEnabled(false);
    edLimZW = amountEdit("edLimZW", pnlLimity);
    edLimZM = amountEdit("edLimZM", pnlLimity);
    edLimPO = amountEdit("edLimPO", pnlLimity);
    for (QWidget* w : std::initializer_list<QWidget*>{cbLimRok, cbLimKod, cbLimSkrot, edLimPlan, edLimZW, edLimZM, edLimPO}) e->addWidget(w);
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
    lblPrzedS = footerAmount(grdPlanyLata, "PRZED", "lblPrzedS");
    lblZWS = footerAmount(grdPlanyLata, "ZWIEKSZENIE", "lblZWS");
    lblZMS = footerAmount(grdPlanyLata, "ZMNIEJSZENIE", "lblZMS");
    lblPOS = footerAmount(grdPlanyLata, "PO", "lblPOS");
    sums->addLayout(yearly, 3);
    auto* costs = new QVBoxLayout;
    costs->addWidget(new QLabel(s("Suma nakładów w latach"), page));
    grdNakLata1 = new ui::DataGrid(dm_.dsNakPoniesioneLata, page);
    grdNakLata1->declareColumns({{s("ROK"), s("Rok"), kFooterFirst}, {s("SUMA"), s("Suma"), 14}});
    costs->addWidget(grdNakLata1);
    grdNakLata1->setFooterCaption(s("Razem:"));
    lblNakSum1 = footerAmount(grdNakLata1, "SUMA", "lblNakSum1");
    sums->addLayout(costs, 1);
    v->addLayout(sums, 1);

    // The change editors.
    for (QLineEdit* ed : {edLimZW, edLimZM, edLimPO}) ed->installEventFilter(this);
    ui::connectGuarded(navLimity.insert, &QToolButton::clicked, this, [this] { beginChange(limits_, dm_.dsPlanyL, "ID_ZF", true); });
    ui::connectGuarded(navLimity.edit, &QToolButton::clicked, this, [this] { editInGrid(grdLimity, limits_, "ID_ZF"); });
    ui::connectGuarded(navLimity.post, &QToolButton::clicked, this, [this] { saveLimits(); });
    ui::connectGuarded(navLimity.cancel, &QToolButton::clicked, this, [this] {
        endLine(limits_);
        endEdit(pnlLimity);
    });
    ui::connectGuarded(navLimity.remove, &QToolButton::clicked, this, [this] {
        data::DataSet* d = dm_.dsPlanyL;
        if (!d || d->IsEmpty() || limits_.active) return;
        DeleteLimit(dm_, currentTask(), d->FieldByName("ROK").AsString(), d->FieldByName("ID_ZF").AsInteger());
        FillTotals();
        updateButtons();
    });
    return page;
}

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
    auto* e = new QHBoxLayout(pnlNaklady);
    e->setContentsMargins(0, 0, 0, 0);
    cbNakRok = chooser("cbNakRok", pnlNaklady);
    edNakData = new QLineEdit(pnlNaklady);
    edNakData->setObjectName(s("edNakData"));
    edNakData->setInputMask(s("0000/00/00;_"));
    cbNakKod = chooser("cbNakKod", pnlNaklady);
    cbNakSkrot = chooser("cbNakSkrot", pnlNaklady);
    pair(cbNakKod, cbNakSkrot);
    edNakKwota = amountEdit("edNakKwota", pnlNaklady);
    for (QWidget* w : std::initializer_list<QWidget*>{cbNakRok, edNakData, cbNakKod, cbNakSkrot, edNakKwota}) e->addWidget(w);
    pnlNaklady->hide();
    v->addWidget(pnlNaklady);
    v->addWidget(new QLabel(s("Suma nakładów w latach"), page));
    grdNakLata = new ui::DataGrid(dm_.dsNakPoniesioneLata, page);
    grdNakLata->declareColumns({{s("ROK"), s("Rok"), kFooterFirst}, {s("SUMA"), s("Suma"), 14}});
    v->addWidget(grdNakLata, 1);
    grdNakLata->setFooterCaption(s("Razem:"));
    lblNakSum = footerAmount(grdNakLata, "SUMA", "lblNakSum");

    ui::connectGuarded(navNaklady.insert, &QToolButton::clicked, this, [this] { beginCost(true); });
    ui::connectGuarded(navNaklady.edit, &QToolButton::clicked, this, [this] { editCostInGrid(); });
    ui::connectGuarded(navNaklady.post, &QToolButton::clicked, this, [this] { saveCosts(); });
    ui::connectGuarded(navNaklady.cancel, &QToolButton::clicked, this, [this] {
        endCostLine();
        endEdit(pnlNaklady);
    });
    ui::connectGuarded(navNaklady.remove, &QToolButton::clicked, this, [this] {
        data::DataSet* d = dm_.dsNakPoniesione;
        if (!d || d->IsEmpty() || costs_.active) return;
        DeleteCost(dm_, currentTask(),
                   {d->FieldByName("ROK").AsString(), d->FieldByName("ID_ZF").AsInteger(), {}, {}, d->FieldByName("ROKB").AsString()});
        FillTotals();
        updateButtons();
    });
    // Entering the amount remembers it and clears the text; leaving it empty gives it back.
    edNakKwota->installEventFilter(this);
    return page;
}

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
    auto* e = new QHBoxLayout(pnlGrPar);
    e->setContentsMargins(0, 0, 0, 0);
    cbGrRok = chooser("cbGrRok", pnlGrPar);
    cbGrKod = chooser("cbGrKod", pnlGrPar);
    cbGrNazwa = chooser("cbGrNazwa", pnlGrPar);
    pair(cbGrKod, cbGrNazwa);
    edGrPlan = amountEdit("edGrPlan", pnlGrPar);
    edGrPlan->setEnabled(false);
    edGrZW = amountEdit("edGrZW", pnlGrPar);
    edGrZM = amountEdit("edGrZM", pnlGrPar);
    edGrPO = amountEdit("edGrPO", pnlGrPar);
    for (QWidget* w : std::initializer_list<QWidget*>{cbGrRok, cbGrKod, cbGrNazwa, edGrPlan, edGrZW, edGrZM, edGrPO}) e->addWidget(w);
    pnlGrPar->hide();
    v->addWidget(pnlGrPar);

    for (QLineEdit* ed : {edGrZW, edGrZM, edGrPO}) ed->installEventFilter(this);
    ui::connectGuarded(btnSprawdzLimity, &QPushButton::clicked, this, [this] { ShowComparison(dm_); });
    ui::connectGuarded(navGrPar.insert, &QToolButton::clicked, this, [this] { beginChange(groups_, dm_.dsGrParPlany, "ID_GRPAR", true); });
    ui::connectGuarded(navGrPar.edit, &QToolButton::clicked, this, [this] { editInGrid(grdGrPar, groups_, "ID_GRPAR"); });
    ui::connectGuarded(navGrPar.post, &QToolButton::clicked, this, [this] { saveGroups(); });
    ui::connectGuarded(navGrPar.cancel, &QToolButton::clicked, this, [this] {
        endLine(groups_);
        endEdit(pnlGrPar);
    });
    ui::connectGuarded(navGrPar.remove, &QToolButton::clicked, this, [this] {
        data::DataSet* d = dm_.dsGrParPlany;
        if (!d || d->IsEmpty() || groups_.active) return;
        DeleteGroup(dm_, currentTask(), d->FieldByName("ROK").AsString(), d->FieldByName("ID_GRPAR").AsInteger());
        FillTotals();
        updateButtons();
    });
    return page;
}

QWidget* TfrmWPI::buildInfo()
{
    auto* page = new QWidget(this);
    page->setObjectName(s("tabInfo"));
    auto* v = new QVBoxLayout(page);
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
        data::DataSet* d = g->tableModel()->dataSet();
        g->tableModel()->cellRole = [g, d](int row, int column, int role) -> QVariant {
            if (role != Qt::ToolTipRole || !d) return {};
            const data::Field* name = d->FindField("NAZWA");
            const int kod = d->FindField("KOD_ZRFIN") ? d->FindField("KOD_ZRFIN")->Index() : -1;
            const int skrot = d->FindField("SKROT") ? d->FindField("SKROT")->Index() : -1;
            const int fieldIndex = g->tableModel()->fieldOfColumn(column);
            if (!name || (fieldIndex != kod && fieldIndex != skrot)) return {};
            return d->ValueAt(row, name->Index());
        };
    }
    return page;
}

void TfrmWPI::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    ui::RunGuarded(this, [this] { FormShow(); });
}

void TfrmWPI::FormShow()
{
    ApplyYearLayout();
    dictionaries::TdtmSlwB& slw = dm_.Slw();
    if (!slw.qryZrFin.Active()) slw.qryZrFin.Open();
    for (QComboBox* c : {lcJB, lcJBF}) {
        c->clear();
        c->addItem(kAll, QVariant());
        data::DataSet& jb = slw.dsS_JB;
        for (int i = 0; i < jb.RecordCount(); ++i) {
            c->addItem(jb.ValueAt(i, jb.FieldByName("KOD_JB").Index()).toString().trimmed(), jb.ValueAt(i, jb.FieldByName("ID_JB").Index()));
            c->setItemData(c->count() - 1, jb.ValueAt(i, jb.FieldByName("NAZWA").Index()), Qt::UserRole + 1);
        }
    }
    lcTypWPF->clear();
    lcTypWPF->addItem(kAll, QVariant());
    data::DataSet& typy = dm_.qryTypyWPF;
    for (int i = 0; i < typy.RecordCount(); ++i)
        lcTypWPF->addItem(typy.ValueAt(i, typy.FieldByName("KOD").Index()).toString().trimmed(), typy.ValueAt(i, typy.FieldByName("ID").Index()));
    fillChooser(cbLimKod, slw.dsZrFin, "KOD_ZRFIN", "ID_ZRFIN");
    fillChooser(cbLimSkrot, slw.dsZrFin, "SKROT", "ID_ZRFIN");
    fillChooser(cbNakKod, slw.dsZrFin, "KOD_ZRFIN", "ID_ZRFIN");
    fillChooser(cbNakSkrot, slw.dsZrFin, "SKROT", "ID_ZRFIN");

    // Editing: level 5 of the right and an open current resolution.
    const data::DataSet* u = dm_.dsUchwaly;
    const bool open = u && u->Active() && !u->IsEmpty() && u->FindField("STATUS") && u->FieldByName("STATUS").AsInteger() == 1;
    editable_ = dictionaries::HasRightLevel(rights_, kRight, core::rlReadWrite) && open && dm_.IdUchwaly() != 0;
    if (dm_.Mode() == TWpiMode::Wpi) {
        filter_.wpiProg = TProgChoice::With;
    } else {
        filter_.flowPage = true;
    }
    dm_.qryListZadWPI.SetFiltered(true);
    ApplyFilter();
    updateButtons();
}

void TfrmWPI::ApplyYearLayout()
{
    const bool wpf = dm_.Mode() == TWpiMode::Wpf;
    setWindowTitle(wpf ? s("WPF") : s("WPI"));
    pgWPI->setTabVisible(pgWPI->indexOf(tabGrPar), wpf);
    pgWPI->setTabVisible(pgWPI->indexOf(tabListaWPF), wpf);
    pgWPI->setTabVisible(pgWPI->indexOf(tabLista), !wpf);
    pcWPF->setTabVisible(pcWPF->indexOf(tabG3), wpf && dm_.ContractsAvailable());
    lblLimit->setVisible(wpf);
    edLimit->setVisible(wpf);
    {
        const QSignalBlocker block(pgWPI);
        pgWPI->setCurrentWidget(wpf ? tabListaWPF : tabLista);
    }
    lastPage_ = pgWPI->currentIndex();
    pcWPF->setCurrentWidget(tabG1);
}

void TfrmWPI::pcWPFChange()
{
    const bool contracts = pcWPF->currentWidget() == tabG3;
    CancelWPIEdits();
    dm_.SetContractsView(contracts);
    filter_.flowPage = pcWPF->currentWidget() == tabG1;
    grpZadanie->setTitle(contracts ? s("Umowa") : s("Zadanie"));
    edNazwaZ->setVisible(!contracts);
    // The contract grids stand in for the task grids.
    for (const auto& [task, contract] : twins_) {
        task->setVisible(!contracts);
        contract->setVisible(contracts);
    }
    for (const TLineButtons* b : {&navLimity, &navNaklady, &navGrPar})
        for (QToolButton* t : {b->insert, b->remove, b->edit, b->post, b->cancel}) t->setVisible(!contracts);
    edOpis->bind(dm_.dsListZadWPI, s("OPIS"));
    data::DataSet& l = *dm_.dsListZadWPI;
    if (l.Active()) {
        l.SetFiltered(true);
        l.Last();
    }
    ApplyFilter();
}

bool TfrmWPI::contractsView() const { return dm_.ContractsView(); }

ui::DataGrid* TfrmWPI::contractTwin(ui::DataGrid* grid, data::DataSet* ds, const QList<data::TableModel::Column>& columns)
{
    auto* twin = new ui::DataGrid(ds, grid->parentWidget());
    twin->setObjectName(grid->objectName() + s("Umowy"));
    twin->declareColumns(columns);
    twin->hide();
    // In the task grid's place.
    for (QBoxLayout* l : grid->parentWidget()->findChildren<QBoxLayout*>()) {
        const int at = l->indexOf(grid);
        if (at < 0) continue;
        l->insertWidget(at + 1, twin, l->stretch(at));
        break;
    }
    twins_.emplace_back(grid, twin);
    return twin;
}

void TfrmWPI::ApplyFilter()
{
    data::DataSet& l = *dm_.dsListZadWPI;
    if (!l.Active()) return;
    l.DisableControls();
    l.Refilter();
    l.EnableControls();
    l.First();
    CurrentTaskChanged();
}

int TfrmWPI::currentTask() const
{
    const data::DataSet* l = dm_.dsListZadWPI;
    return l && l->Active() && !l->IsEmpty() ? l->FieldByName("ID_ZADANIA").AsInteger() : 0;
}

void TfrmWPI::CurrentTaskChanged()
{
    data::DataSet& l = *dm_.dsListZadWPI;
    const bool rows = l.Active() && !l.IsEmpty();
    edKodZ->setText(rows ? l.FieldByName("KOD_Z").AsString() : QString());
    edNazwaZ->setText(rows ? l.FieldByName("NAZWA").AsString() : QString());
    edKodJB->setText(rows ? l.FieldByName("KOD_JB").AsString() : QString());
    const QDate od = rows ? l.FieldByName("DATA_OD").Value().toDate() : QDate();
    const QDate to = rows ? l.FieldByName("DATA_DO").Value().toDate() : QDate();
    edOD->setText(od.isValid() ? od.toString(s("yyyy-MM-dd")) : QString());
    edDO->setText(to.isValid() ? to.toString(s("yyyy-MM-dd")) : QString());
    FillTotals();
    // The current task's programme (shown while the list holds every programme's tasks).
    if (dm_.Mode() == TWpiMode::Wpi) {
        const QVariant prog = rows ? l.FieldByName("ID_PROG").Value() : QVariant();
        data::DataSet& programmes = dm_.Slw().qryPB_PROGRAMY_WPI;
        const bool known = !prog.isNull() && programmes.Active();
        edKodProg->setText(known ? programmes.Lookup(s("ID_PROG"), {prog}, s("KOD")).toString() : QString());
        edNazwaProg->setText(known ? programmes.Lookup(s("ID_PROG"), {prog}, s("NAZWA")).toString() : QString());
    }
    if (rows) {
        const TYearRanges r = YearRanges(od, to, dm_.Rok());
        lblNaklady->setText(r.lblNaklady);
        lblPlan->setText(r.lblPlan);
        if (r.setNak) {
            fillMemYears(dm_.kbmLataNak, r.lataNak);
            fillYears(cbNakRok, r.lataNak);
        }
        if (r.setPlan) {
            fillMemYears(dm_.kbmLataPlany, r.lataPlany);
            fillYears(cbLimRok, r.lataPlany);
            fillYears(cbGrRok, r.lataPlany);
        }
        pgWPI->setTabVisible(pgWPI->indexOf(tabNaklady), r.showNaklady(true));
        pgWPI->setTabVisible(pgWPI->indexOf(tabPlan), r.showPlan(true));
    } else {
        pgWPI->setTabVisible(pgWPI->indexOf(tabNaklady), false);
        pgWPI->setTabVisible(pgWPI->indexOf(tabPlan), false);
    }
    // The groups offered are those of the task's flow.
    if (dm_.qrySlGrPar.Active()) {
        dm_.qrySlGrPar.SetFiltered(true);
        dm_.qrySlGrPar.Refilter();
        fillChooser(cbGrKod, dm_.qrySlGrPar, "KOD_GRPAR", "ID_GRPAR");
        fillChooser(cbGrNazwa, dm_.qrySlGrPar, "NAZWA", "ID_GRPAR");
    }
    updateButtons();
}

void TfrmWPI::FillTotals()
{
    data::DataSet& l = *dm_.dsListZadWPI;
    const bool rows = l.Active() && !l.IsEmpty();
    const auto amount = [&](const char* f) { return rows ? std::optional<Decimal>(decimalOf(&l, f)) : std::nullopt; };
    edWarK->setText(PanelAmount(amount("WARTOSC_K")));
    lblPrzedS->setText(PanelAmount(amount("C_PLAN")));
    lblZWS->setText(PanelAmount(amount("C_ZW")));
    lblZMS->setText(PanelAmount(amount("C_ZM")));
    lblPOS->setText(PanelAmount(amount("C_PO")));
    edNakSum->setText(PanelAmount(amount("C_NAKLADY")));
    edBJSum->setText(PanelAmount(amount("C_BUDZET")));
    edRoznica->setText(PanelAmount(amount("C_ROZNICA")));
    edLKoszt->setText(PanelAmount(amount("C_LACZNIE")));
    lblNakSum->setText(edNakSum->text());
    lblNakSum1->setText(edNakSum->text());
    lblBudzetSum->setText(edBJSum->text());
    edPlanSum->setText(lblPOS->text());
    const int id = currentTask();
    edLimit->setText(LimitText(dm_.qryLimityZ.Active(), rows ? std::optional<Decimal>(dm_.LimitOf(id)) : std::nullopt));
    const QColor colour = DifferenceColour(rows ? decimalOf(&l, "C_ROZNICA") : zero(), palette().color(QPalette::WindowText));
    for (QLineEdit* e : {edRoznica, edLKoszt}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Text, colour);
        e->setPalette(p);
    }
    // The group totals.
    data::DataSet* g = dm_.dsGrParSuma;
    const bool grows = g && g->Active() && !g->IsEmpty();
    const auto gAmount = [&](const char* f) { return grows ? std::optional<Decimal>(decimalOf(g, f)) : std::nullopt; };
    lblParPrzedS->setText(PanelAmount(gAmount("PRZED")));
    lblParZWS->setText(PanelAmount(gAmount("ZWIEKSZENIE")));
    lblParZMS->setText(PanelAmount(gAmount("ZMNIEJSZENIE")));
    lblParPOS->setText(PanelAmount(gAmount("PO")));
    // The contract grids' totals are the same figures.
    for (const auto& [task, twin] : twins_) {
        if (!task->footer() || !twin->footer()) continue;
        for (const char* f : {"PRZED", "SUMA"})
            if (twin->tableModel()->declaredChars(QLatin1String(f)) > 0 && task->tableModel()->declaredChars(QLatin1String(f)) > 0)
                twin->footerLabel(QLatin1String(f))->setText(task->footerLabel(QLatin1String(f))->text());
    }
}

void TfrmWPI::updateButtons()
{
    const bool task = currentTask() != 0 && !contractsView();
    const auto set = [&](const TLineButtons& b, bool editing, data::DataSet* d) {
        const bool rows = d && d->Active() && !d->IsEmpty();
        b.insert->setEnabled(editable_ && task && !editing);
        b.edit->setEnabled(editable_ && task && rows && !editing);
        b.remove->setEnabled(editable_ && task && rows && !editing);
        b.post->setEnabled(editable_ && editing);
        b.cancel->setEnabled(editable_ && editing);
    };
    set(navLimity, limits_.active, dm_.dsPlanyL);
    set(navNaklady, costs_.active, dm_.dsNakPoniesione);
    set(navGrPar, groups_.active, dm_.dsGrParPlany);
}

void TfrmWPI::beginChange(TChangeLine& line, data::DataSet* ds, const char* idField, bool inserting)
{
    if (!editable_ || line.active || !currentTask() || contractsView()) return;
    const bool isLimits = &line == &limits_;
    QWidget* panel = isLimits ? pnlLimity : pnlGrPar;
    QComboBox* rok = isLimits ? cbLimRok : cbGrRok;
    QComboBox* kod = isLimits ? cbLimKod : cbGrKod;
    if (!inserting && (!ds || ds->IsEmpty())) return;
    line = TChangeLine{};
    line.active = true;
    line.inserting = inserting;
    if (!inserting) {
        // An existing line is edited in its grid's cells.
        line.row = ds->CurrentIndex();
        line.oldRok = line.rok = ds->FieldByName("ROK").AsString().trimmed();
        line.oldId = line.id = ds->FieldByName(idField).AsInteger();
        line.plan = decimalOf(ds, isLimits ? "KWOTA" : "PRZED");
        line.zw = decimalOf(ds, isLimits ? "C_ZW" : "ZWIEKSZENIE");
        line.zm = decimalOf(ds, isLimits ? "C_ZM" : "ZMNIEJSZENIE");
        (isLimits ? grdLimity : grdGrPar)->viewport()->update();
        updateButtons();
        return;
    }
    rok->setCurrentIndex(-1);
    kod->setCurrentIndex(-1);
    showChange(line, isLimits ? edLimPlan : edGrPlan, isLimits ? edLimZW : edGrZW, isLimits ? edLimZM : edGrZM, isLimits ? edLimPO : edGrPO);
    panel->show();
    rok->setFocus();
    updateButtons();
}

void TfrmWPI::makeCellEditing(TInpGrid* grid, TChangeLine& line, const char* idField)
{
    data::TableModel* m = grid->tableModel();
    m->setEditable(true);
    m->cellEditable = [this, grid, &line](int row, int column) { return cellEditable(grid, line, row, column); };
    m->cellWriter = [this, grid, &line](int, int column, const QVariant& value) { return writeCell(grid, line, column, value); };
    // The hints set before stay.
    m->cellRole = [this, grid, &line, hints = m->cellRole](int row, int column, int role) {
        const QVariant shown = cellShown(grid, line, row, column, role);
        return shown.isValid() || !hints ? shown : hints(row, column, role);
    };
    const bool limits = grid == grdLimity;
    grid->setItemDelegate(new TLineCellDelegate([this, grid, &line, idField](int row) { return beginCellEdit(grid, line, idField, row); },
                                                [this, grid, limits](int column) -> const QComboBox* {
                                                    switch (lineCellOf(grid, limits, column)) {
                                                    case TLineCell::Year: return limits ? cbLimRok : cbGrRok;
                                                    case TLineCell::Code: return limits ? cbLimKod : cbGrKod;
                                                    case TLineCell::Name: return limits ? cbLimSkrot : cbGrNazwa;
                                                    default: return nullptr;
                                                    }
                                                },
                                                grid));
    grid->installEventFilter(this);
}

bool TfrmWPI::cellEditable(const TInpGrid* grid, const TChangeLine& line, int row, int column) const
{
    if (!editable_ || contractsView() || !currentTask() || lineCellOf(grid, grid == grdLimity, column) == TLineCell::None) return false;
    // While a line is edited only its own cells take typing; a new line has its editors under the grid.
    return !line.active || (!line.inserting && line.row == row);
}

QVariant TfrmWPI::cellShown(const TInpGrid* grid, const TChangeLine& line, int row, int column, int role) const
{
    if (!line.active || line.inserting || row != line.row || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const bool limits = grid == grdLimity;
    const TLineCell cell = lineCellOf(grid, limits, column);
    switch (cell) {
    case TLineCell::Year: return line.rok;
    case TLineCell::Code:
    case TLineCell::Name: {
        if (role == Qt::EditRole) return line.id;
        const QComboBox* c = cell == TLineCell::Code ? (limits ? cbLimKod : cbGrKod) : (limits ? cbLimSkrot : cbGrNazwa);
        const int at = itemOfKey(c, line.id);
        return at >= 0 ? c->itemText(at) : QString();
    }
    case TLineCell::Increase: return text(line.zw);
    case TLineCell::Decrease: return text(line.zm);
    case TLineCell::After: return text(line.plan + line.zw - line.zm);
    case TLineCell::None: break;
    }
    return {};
}

bool TfrmWPI::writeCell(const TInpGrid* grid, TChangeLine& line, int column, const QVariant& value)
{
    if (!line.active || line.inserting) return false;
    TChangeColumn changed = TChangeColumn::Increase;
    switch (lineCellOf(grid, grid == grdLimity, column)) {
    case TLineCell::Year: line.rok = value.toString().trimmed(); return true;
    case TLineCell::Code:
    case TLineCell::Name: line.id = value.toInt(); return true;
    case TLineCell::Increase: changed = TChangeColumn::Increase; break;
    case TLineCell::Decrease: changed = TChangeColumn::Decrease; break;
    case TLineCell::After: changed = TChangeColumn::After; break;
    case TLineCell::None: return false;
    }
    // Empty text gives back what the line held; other text must be an amount.
    const QString typed = value.toString();
    if (!typed.trimmed().isEmpty() && !ParseAmount(typed)) throw data::Refusal(kWpiNotANumber);
    line.editor.Enter(line.zw, line.zm, line.plan + line.zw - line.zm);
    const TChangeValues v = line.editor.Accept(changed, typed, line.plan);
    line.zw = v.zw;
    line.zm = v.zm;
    line.editor = TChangeEditor{};
    return true;
}

bool TfrmWPI::beginCellEdit(TInpGrid* grid, TChangeLine& line, const char* idField, int row)
{
    if (line.active) return !line.inserting && line.row == row;
    data::DataSet* d = grid->tableModel()->dataSet();
    if (!d || !d->Active() || row < 0 || row >= d->RecordCount()) return false;
    if (d->CurrentIndex() != row) d->MoveToIndex(row);
    if (d->CurrentIndex() != row) return false;
    beginChange(line, d, idField, false);
    return line.active;
}

void TfrmWPI::editInGrid(TInpGrid* grid, TChangeLine& line, const char* idField)
{
    data::DataSet* d = grid->tableModel()->dataSet();
    if (!d || !d->Active() || d->IsEmpty()) return;
    const int row = d->CurrentIndex();
    if (!beginCellEdit(grid, line, idField, row)) return;
    QModelIndex at = grid->currentIndex();
    if (!at.isValid() || at.row() != row || !cellEditable(grid, line, row, at.column()))
        at = grid->model()->index(row, grid->tableModel()->columnOfField(grid == grdLimity ? s("C_ZW") : s("ZWIEKSZENIE")));
    grid->setFocus();
    grid->setCurrentIndex(at);
    grid->edit(at);
}

void TfrmWPI::endLine(TChangeLine& line)
{
    line.active = false;
    line.row = -1;
    for (TInpGrid* g : {grdLimity, grdGrPar}) g->viewport()->update();
    updateButtons();
}

void TfrmWPI::showChange(TChangeLine& line, QLineEdit* plan, QLineEdit* zw, QLineEdit* zm, QLineEdit* po)
{
    plan->setText(text(line.plan));
    zw->setText(text(line.zw));
    zm->setText(text(line.zm));
    po->setText(text(line.plan + line.zw - line.zm));
}

void TfrmWPI::acceptChange(TChangeLine& line, TChangeColumn column, QLineEdit* editor)
{
    if (!line.editor.Remembers()) return;
    const TChangeValues v = line.editor.Accept(column, editor->text(), line.plan);
    line.zw = v.zw;
    line.zm = v.zm;
    line.editor = TChangeEditor{};
    const bool isLimits = &line == &limits_;
    showChange(line, isLimits ? edLimPlan : edGrPlan, isLimits ? edLimZW : edGrZW, isLimits ? edLimZM : edGrZM, isLimits ? edLimPO : edGrPO);
}

void TfrmWPI::escapeChange(TChangeLine& line)
{
    if (line.editor.Remembers()) {
        const TChangeValues v = line.editor.Escape();
        line.zw = v.zw;
        line.zm = v.zm;
    }
    const bool isLimits = &line == &limits_;
    showChange(line, isLimits ? edLimPlan : edGrPlan, isLimits ? edLimZW : edGrZW, isLimits ? edLimZM : edGrZM, isLimits ? edLimPO : edGrPO);
}

bool TfrmWPI::eventFilter(QObject* watched, QEvent* event)
{
    return ui::GuardedEvent(this, [&] {
        const struct {
            QLineEdit* editor;
            TChangeLine* line;
            TChangeColumn column;
        } editors[] = {
            {edLimZW, &limits_, TChangeColumn::Increase}, {edLimZM, &limits_, TChangeColumn::Decrease}, {edLimPO, &limits_, TChangeColumn::After},
            {edGrZW, &groups_, TChangeColumn::Increase},  {edGrZM, &groups_, TChangeColumn::Decrease},  {edGrPO, &groups_, TChangeColumn::After},
        };
        for (const auto& e : editors) {
            if (watched != e.editor) continue;
            TChangeLine& line = *e.line;
            if (event->type() == QEvent::FocusIn) {
                // Entering remembers the line's increase, decrease and after; the editor starts empty.
                line.editor.Enter(line.zw, line.zm, line.plan + line.zw - line.zm);
                e.editor->clear();
            } else if (event->type() == QEvent::FocusOut) {
                acceptChange(line, e.column, e.editor);
            } else if (event->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                    acceptChange(line, e.column, e.editor);
                    line.editor.Enter(line.zw, line.zm, line.plan + line.zw - line.zm);
                    e.editor->selectAll();
                    return true;
                }
                if (key == Qt::Key_Escape) {
                    escapeChange(line);
                    return true;
                }
            }
            return false;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && escapeLine(watched)) return true;
        // Escape on a grid whose line is edited in its cells forgets the line (Escape in an open
        // cell editor only closes the editor).
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            for (auto [grid, line] : {std::pair{grdLimity, &limits_}, std::pair{grdGrPar, &groups_}}) {
                if (watched != grid || !line->active || line->inserting) continue;
                endLine(*line);
                return true;
            }
            if (watched == grdNaklady && costs_.active && !costs_.inserting) {
                endCostLine();
                return true;
            }
        }
        if (watched == edNakKwota) {
            if (event->type() == QEvent::FocusIn) {
                costs_.remembered = ParseAmount(edNakKwota->text());
                edNakKwota->clear();
            } else if (event->type() == QEvent::FocusOut && edNakKwota->text().trimmed().isEmpty() && costs_.remembered) {
                edNakKwota->setText(text(*costs_.remembered));
            }
        }
        return ui::GuardedDialog::eventFilter(watched, event);
    });
}

void TfrmWPI::saveLimits()
{
    if (!limits_.active) return;
    // What is being typed counts.
    if (QWidget* f = focusWidget()) f->clearFocus();
    TLimitLine now{limits_.inserting ? cbLimRok->currentText().trimmed() : limits_.rok,
                   limits_.inserting ? cbLimKod->currentData().toInt() : limits_.id, limits_.zw, limits_.zm};
    std::optional<TLimitLine> old;
    if (!limits_.inserting) old = TLimitLine{limits_.oldRok, limits_.oldId};
    if (SaveLimit(dm_, currentTask(), old, now) != TWpiSave::Saved) return;  // the line stays in edit
    endLine(limits_);
    endEdit(pnlLimity);
    FillTotals();
}

void TfrmWPI::saveGroups()
{
    if (!groups_.active) return;
    if (QWidget* f = focusWidget()) f->clearFocus();
    if (!groups_.active) return;
    const TGroupLine line{groups_.inserting ? cbGrRok->currentText().trimmed() : groups_.rok,
                          groups_.inserting ? cbGrKod->currentData().toInt() : groups_.id, groups_.zw, groups_.zm};
    if (SaveGroup(dm_, currentTask(), line) != TWpiSave::Saved) return;
    endLine(groups_);
    endEdit(pnlGrPar);
    FillTotals();
}

void TfrmWPI::beginCost(bool inserting)
{
    data::DataSet* d = dm_.dsNakPoniesione;
    if (!editable_ || costs_.active || !currentTask() || contractsView()) return;
    if (!inserting && (!d || !d->Active() || d->IsEmpty())) return;
    costs_ = TCostLine{};
    costs_.active = true;
    costs_.inserting = inserting;
    if (!inserting) {
        // An existing row is edited in the grid's cells.
        costs_.row = d->CurrentIndex();
        costs_.old = TCostRow{d->FieldByName("ROK").AsString().trimmed(), d->FieldByName("ID_ZF").AsInteger(), decimalOf(d, "KWOTA"),
                              d->FieldByName("DATA").Value().toDate(), d->FieldByName("ROKB").AsString().trimmed()};
        costs_.now = costs_.old;
        grdNaklady->viewport()->update();
        updateButtons();
        return;
    }
    cbNakRok->setCurrentIndex(-1);
    cbNakKod->setCurrentIndex(-1);
    edNakKwota->clear();
    edNakData->clear();
    pnlNaklady->show();
    cbNakRok->setFocus();
    updateButtons();
}

void TfrmWPI::makeCostCellEditing()
{
    TInpGrid* grid = grdNaklady;
    data::TableModel* m = grid->tableModel();
    m->setEditable(true);
    m->cellEditable = [this](int row, int column) { return costCellEditable(row, column); };
    m->cellWriter = [this](int, int column, const QVariant& value) { return writeCostCell(column, value); };
    // The hints set before stay.
    m->cellRole = [this, hints = m->cellRole](int row, int column, int role) {
        const QVariant shown = costCellShown(row, column, role);
        return shown.isValid() || !hints ? shown : hints(row, column, role);
    };
    grid->setItemDelegate(new TLineCellDelegate([this](int row) { return beginCostCellEdit(row); },
                                                [this, grid](int column) -> const QComboBox* {
                                                    switch (costCellOf(grid, column)) {
                                                    case TCostCell::Year: return cbNakRok;
                                                    case TCostCell::Code: return cbNakKod;
                                                    case TCostCell::Name: return cbNakSkrot;
                                                    default: return nullptr;
                                                    }
                                                },
                                                grid));
    grid->installEventFilter(this);
}

bool TfrmWPI::costCellEditable(int row, int column) const
{
    if (!editable_ || contractsView() || !currentTask() || costCellOf(grdNaklady, column) == TCostCell::None) return false;
    // While a row is edited only its own cells take typing; a new row has its editors under the grid.
    return !costs_.active || (!costs_.inserting && costs_.row == row);
}

QVariant TfrmWPI::costCellShown(int row, int column, int role) const
{
    if (!costs_.active || costs_.inserting || row != costs_.row || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const TCostRow& now = costs_.now;
    const TCostCell cell = costCellOf(grdNaklady, column);
    switch (cell) {
    case TCostCell::Year: return now.rok;
    case TCostCell::Date: return now.data.isValid() ? now.data.toString(s("yyyy-MM-dd")) : QString();
    case TCostCell::Code:
    case TCostCell::Name: {
        if (role == Qt::EditRole) return now.idZf;
        const QComboBox* c = cell == TCostCell::Code ? cbNakKod : cbNakSkrot;
        const int at = itemOfKey(c, now.idZf);
        return at >= 0 ? c->itemText(at) : QString();
    }
    case TCostCell::Amount: return now.kwota ? text(*now.kwota) : QString();
    case TCostCell::None: break;
    }
    return {};
}

bool TfrmWPI::writeCostCell(int column, const QVariant& value)
{
    if (!costs_.active || costs_.inserting) return false;
    TCostRow& now = costs_.now;
    const QString typed = value.toString();
    switch (costCellOf(grdNaklady, column)) {
    case TCostCell::Year: now.rok = typed.trimmed(); return true;
    case TCostCell::Code:
    case TCostCell::Name: now.idZf = value.toInt(); return true;
    case TCostCell::Date: {
        // A text that is no date is refused and the date kept.
        const std::optional<QDate> d = typedCostDate(typed);
        if (!d) throw data::Refusal(kWpiBadDate);
        now.data = *d;
        return true;
    }
    case TCostCell::Amount: {
        // Empty text keeps the amount; other text must be an amount; a negative one is 0.
        if (typed.trimmed().isEmpty()) return true;
        const std::optional<Decimal> v = ParseAmount(typed);
        if (!v) throw data::Refusal(kWpiNotANumber);
        now.kwota = *v < zero() ? zero() : *v;
        return true;
    }
    case TCostCell::None: break;
    }
    return false;
}

bool TfrmWPI::beginCostCellEdit(int row)
{
    if (costs_.active) return !costs_.inserting && costs_.row == row;
    data::DataSet* d = grdNaklady->tableModel()->dataSet();
    if (!d || !d->Active() || row < 0 || row >= d->RecordCount()) return false;
    if (d->CurrentIndex() != row) d->MoveToIndex(row);
    if (d->CurrentIndex() != row) return false;
    beginCost(false);
    return costs_.active;
}

void TfrmWPI::editCostInGrid()
{
    data::DataSet* d = grdNaklady->tableModel()->dataSet();
    if (!d || !d->Active() || d->IsEmpty()) return;
    const int row = d->CurrentIndex();
    if (!beginCostCellEdit(row)) return;
    QModelIndex at = grdNaklady->currentIndex();
    if (!at.isValid() || at.row() != row || !costCellEditable(row, at.column()))
        at = grdNaklady->model()->index(row, grdNaklady->tableModel()->columnOfField(s("KWOTAD")));
    grdNaklady->setFocus();
    grdNaklady->setCurrentIndex(at);
    grdNaklady->edit(at);
}

void TfrmWPI::endCostLine()
{
    costs_.active = false;
    costs_.row = -1;
    grdNaklady->viewport()->update();
    updateButtons();
}

void TfrmWPI::saveCosts()
{
    if (!costs_.active) return;
    // What is being typed counts.
    if (QWidget* f = focusWidget()) f->clearFocus();
    if (!costs_.active) return;
    TCostRow now = costs_.now;
    if (costs_.inserting) {
        QDate data;
        const QString typed = edNakData->text();
        if (typed.contains(QRegularExpression(QStringLiteral("[0-9]")))) {
            data = QDate::fromString(typed, s("yyyy/MM/dd"));
            if (!data.isValid()) {
                ui::dialogs().warning(kWpiBadDate);
                return;
            }
        }
        now = TCostRow{cbNakRok->currentText().trimmed(), cbNakKod->currentData().toInt(), ParseAmount(edNakKwota->text()), data, QString()};
    }
    std::optional<TCostRow> old;
    if (!costs_.inserting) old = costs_.old;
    if (SaveCost(dm_, currentTask(), old, now) != TWpiSave::Saved) return;  // the row stays in edit
    endCostLine();
    endEdit(pnlNaklady);
    FillTotals();
}

void TfrmWPI::endEdit(QWidget* panel)
{
    panel->hide();
    updateButtons();
}

bool TfrmWPI::escapeLine(QObject* chooser)
{
    const struct {
        std::initializer_list<QComboBox*> choosers;
        bool* active;
        QWidget* panel;
        TInpGrid* grid;
    } lines[] = {
        {{cbLimRok, cbLimKod, cbLimSkrot}, &limits_.active, pnlLimity, grdLimity},
        {{cbNakRok, cbNakKod, cbNakSkrot}, &costs_.active, pnlNaklady, grdNaklady},
        {{cbGrRok, cbGrKod, cbGrNazwa}, &groups_.active, pnlGrPar, grdGrPar},
    };
    for (const auto& l : lines) {
        if (std::find(l.choosers.begin(), l.choosers.end(), chooser) == l.choosers.end()) continue;
        *l.active = false;
        l.grid->setFocus();
        l.grid->viewport()->update();
        endEdit(l.panel);
        return true;
    }
    return false;
}

void TfrmWPI::CancelWPIEdits()
{
    limits_.active = costs_.active = groups_.active = false;
    costs_.row = -1;
    for (QWidget* p : {pnlLimity, pnlNaklady, pnlGrPar}) p->hide();
    for (TInpGrid* g : {grdLimity, grdGrPar, grdNaklady}) g->viewport()->update();
    updateButtons();
}

bool TfrmWPI::LeavePage(int from)
{
    QString question;
    QWidget* page = pgWPI->widget(from);
    if (page == tabPlan && limits_.active)
        question = s("Plany limitów są w stanie edycji. Wprowadzone zmiany zostaną utracone.\n\rCzy chcesz kontynuować ?");
    else if (page == tabNaklady && costs_.active)
        question = s("Nakłady są w stanie edycji. Wprowadzone zmiany zostaną utracone.\n\rCzy chcesz kontynuować ?");
    else if (page == tabGrPar && groups_.active)
        question = s("Grupy nakładów są w stanie edycji. Wprowadzone zmiany zostaną utracone.\n\rCzy chcesz kontynuować ?");
    if (question.isEmpty()) return true;
    if (!ui::dialogs().confirmIrreversible(question)) return false;
    CancelWPIEdits();
    return true;
}

bool TfrmWPI::CanClose(int)
{
    QString question;
    QWidget* page = pgWPI->currentWidget();
    if (page == tabPlan && limits_.active)
        question = s("Plany limitów są w stanie edycji. Wprowadzone zmiany zostaną utracone.\n\rCzy chcesz kontynuować ?");
    else if (page == tabNaklady && costs_.active)
        question = s("Nakłady są w stanie edycji. Wprowadzone zmiany zostaną utracone.\n\rCzy chcesz kontynuować ?");
    if (!question.isEmpty()) {
        if (!ui::dialogs().confirmIrreversible(question)) return false;
    }
    // An unsaved line of any grid is forgotten with the window.
    CancelWPIEdits();
    return true;
}

void ShowWPI(QWidget* parent)
{
    dictionaries::THourglass wait;
    TDtmWPIHolder hold;
    if (!hold) return;  // the module told why
    TdtmWPI& dm = *dtmWPI();
    TfrmWPI form(dm, dm.Slw().Rights(), parent);
    wait.restore();
    form.exec();
}

void RegisterWPI(core::TCommandRegistry& registry, QWidget* parent)
{
    registry.Register(QStringLiteral("ShowWPI"), [parent](const QVariantList&) { ShowWPI(parent); });
}

}  // namespace tarvo::multiyear
