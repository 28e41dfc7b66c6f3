/*
 * Drives the forecast dialog: it lists the versions, runs their workflow steps and edits the
 * figures of one loaded version. Four grid models show the same forecast model, which the data
 * module owns, and loaded_ keeps the id of the version it was read from. A forecast tab loads the
 * current version when that id differs, so a reload is forced by setting loaded_ to -1. The grids
 * must be detached before the model is replaced or dropped. Typed figures stay in memory until
 * saved, and leaving the forecast tabs or closing asks about them.
 */
#include "multiyear/forecast/frmWPF.h"
#include "platform/data/NumberFormat.h"

#include "core/Utils.h"
#include "core/editor/frmRichEditor.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/dmMain.h"
#include "multiyear/forecast/ForecastFetch.h"
#include "multiyear/forecast/ForecastGrids.h"
#include "multiyear/forecast/ForecastReport.h"
#include "multiyear/forecast/ForecastSave.h"
#include "multiyear/forecast/FormulaRunner.h"
#include "multiyear/forecast/WpfVersions.h"
#include "multiyear/forecast/WpfWindowWork.h"
#include "multiyear/forecast/dtmWPF.h"
#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/DecimalRange.h"
#include "platform/report/ReportError.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/TypedValueDelegate.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/RichText.h"
#include "core/editor/RichEdytor.h"
#include "platform/ui/WaitCursor.h"
#include "unit_budget/WaitScope.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tarvo::multiyear {

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

// Callbacks given by the program at registration. Each may be empty, so every use tests it first.
TWpfEnv g_env;
core::TCommandRegistry* g_registry = nullptr;

// Opens another window by its command name. Without a registry, as when this dialog is used alone,
// the user is told that the function is unavailable.
void openRegistered(const char* name)
{
    if (g_registry) g_registry->Open(QString::fromLatin1(name));
    else ui::dialogs().information(core::kFunctionUnavailable);
}

int intOf(const data::DataSet& ds, const char* field)
{
    const data::Field* f = ds.FindField(field);
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

QDate dateOf(const data::DataSet& ds, const char* field)
{
    const data::Field* f = ds.FindField(field);
    return f && !f->IsNull() ? f->AsDate() : QDate();
}

// Trims as well, so padded database texts can go straight into labels and edit boxes.
QString textOf(const data::DataSet& ds, const char* field)
{
    const data::Field* f = ds.FindField(field);
    return f && !f->IsNull() ? f->AsString().trimmed() : QString();
}

// Any answer other than Yes, a dismissed dialog included, counts as no. Questions about dangerous
// actions pass No as the default button.
bool yes(const QString& text, const QString& caption = {}, ui::DialogKind kind = ui::DialogKind::Confirmation,
         ui::Button defaultButton = ui::Button::None)
{
    return ui::dialogs().show({kind, caption, text, {ui::Button::Yes, ui::Button::No}, defaultButton}) == ui::Button::Yes;
}

// The grid editors take digits, blanks, a comma or a dot and a minus: "e" and "E" never reach a cell.
class TAmountDelegate : public ui::TypedValueDelegate {
public:
    using ui::TypedValueDelegate::TypedValueDelegate;
    // Calls QStyledItemDelegate's editor directly and not that of the immediate base class, then
    // limits what the line edit accepts. Editors of another kind are returned unchanged.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(w)) {
            // Takes "-1 234,50" with an ordinary or a no-break space between the digits, but not
            // "1e5". The line edit is the validator's parent and frees it.
            line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9 \u00a0]*[.,]?[0-9]*")), line));
            line->setAlignment(Qt::AlignRight);
        }
        return w;
    }
};

QLineEdit* yearEdit(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setMaxLength(4);
    e->setMaximumWidth(60);
    return e;
}

}  // namespace

void SetWpfEnv(TWpfEnv env) { g_env = std::move(env); }

// Builds the pages and buttons, connects them, and then sets the state in which the window first
// shows. The data module must already be open, since the version grid and the filter boxes read it
// here.
TfrmWPF::TfrmWPF(TdtmWPF& dm, QWidget* parent)
    : ui::GuardedDialog(parent),
      dm_(dm),
      prognoza_(new TForecastGridModel(TForecastGrid::Forecast, this)),
      wskazniki_(new TForecastGridModel(TForecastGrid::Indicators, this)),
      wPocz_(new TForecastGridModel(TForecastGrid::Starting, this)),
      wKontr_(new TForecastGridModel(TForecastGrid::Control, this))
{
    setObjectName(s("frmWPF"));
    setWindowTitle(s("Wieloletnia Prognoza Finansowa"));
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    lblUchwala = new QLabel(this);
    lblWpf = new QLabel(this);
    lblUchwala->setMinimumWidth(360);
    lblWpf->setMinimumWidth(360);
    top->addWidget(lblUchwala);
    top->addSpacing(30);
    top->addWidget(lblWpf);
    top->addStretch(1);
    root->addLayout(top);

    // The tabs are added in the order of the page indexes used by pageChanged and UpdateButtons; a
    // new tab in between would shift them.
    pgMain = new QTabWidget(this);
    pgMain->addTab(buildVersionsPage(), s("Wersje WPF"));
    pgMain->addTab(buildInfoPage(), s("Informacje dodatkowe"));
    pgMain->addTab(buildForecastPage(), s("WPF"));
    pgMain->addTab(buildIndicatorsPage(), s("Wskaźniki"));
    pgMain->addTab(buildOtherPage(), s("Pozostałe wskaźniki"));
    root->addWidget(pgMain, 1);

    pnlOpcje = new QGroupBox(s("Opcje wydruku raportu"), this);
    {
        auto* l = new QHBoxLayout(pnlOpcje);
        chkDataWydruku = new QCheckBox(s("Datę wydruku"), pnlOpcje);
        chkNumeracja = new QCheckBox(s("Numeracje stron"), pnlOpcje);
        chkGrosze = new QCheckBox(s("Kwoty z groszami"), pnlOpcje);
        chkSzacowane = new QCheckBox(s("Szacowane wskaźniki"), pnlOpcje);
        chkDataWydruku->setChecked(true);
        chkNumeracja->setChecked(true);
        chkGrosze->setChecked(true);
        edRozmiar = new QSpinBox(pnlOpcje);
        edRozmiar->setRange(5, 10);
        edRozmiar->setValue(8);
        l->addWidget(chkDataWydruku);
        l->addWidget(chkNumeracja);
        l->addWidget(new QLabel(s("Rozmiar czcionki"), pnlOpcje));
        l->addWidget(edRozmiar);
        l->addWidget(chkGrosze);
        l->addWidget(chkSzacowane);
        l->addStretch(1);
    }
    root->addWidget(pnlOpcje);

    auto* bottom = new QHBoxLayout;
    btnZapisz = new QPushButton(s("Zapisz do bazy"), this);
    btnKopiuj = new QPushButton(s("Kopiuj do schowka"), this);
    btnDrukuj = new QPushButton(s("Drukuj"), this);
    btnUstawienia = new QPushButton(s("Ustawienia wydruku"), this);
    btnZamknij = new QPushButton(s("&Zamknij"), this);
    for (QPushButton* b : {btnZapisz, btnKopiuj, btnDrukuj, btnUstawienia}) bottom->addWidget(b);
    bottom->addStretch(1);
    bottom->addWidget(btnZamknij);
    root->addLayout(bottom);

    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { close(); });
    ui::connectGuarded(btnZapisz, &QPushButton::clicked, this, [this] { SaveForecast(); });
    // Copies the forecast grid whichever of the forecast tabs is in front.
    ui::connectGuarded(btnKopiuj, &QPushButton::clicked, this, [this] { core::CopyGridToClipboard(prognoza_); });
    ui::connectGuarded(btnDrukuj, &QPushButton::clicked, this, [this] { print(); });
    ui::connectGuarded(btnUstawienia, &QPushButton::clicked, this, [this] { pnlOpcje->setVisible(!pnlOpcje->isVisible()); });
    // Connected after the tabs are added: a tab widget reports its first tab as a change, and
    // pageChanged uses buttons that do not exist at that point.
    ui::connectGuarded(pgMain, &QTabWidget::currentChanged, this, [this](int page) { pageChanged(page); });

    // Showing the window.
    const bool service = serviceMode();
    btnSqlEdit->setVisible(service);
    btnSqlEdit2->setVisible(service);
    // The formula memos and their buttons start hidden even in service mode; showSql brings them
    // up.
    for (QWidget* w : std::initializer_list<QWidget*>{memSql, btnSqlZapisz, btnSqlWyjdz, memSql2, btnSqlZapisz2, btnSqlWyjdz2})
        w->setVisible(false);
    pgMain->setCurrentIndex(wpVersions);
    for (QWidget* w : std::initializer_list<QWidget*>{btnZapisz, pnlOpcje, btnKopiuj, btnDrukuj, btnUstawienia}) w->setVisible(false);
    bndNowy->setExpanded(false);
    bndEdytuj->setExpanded(false);
    // For budget year 2015 the label asks for the debt at the end of 2014.
    lblDlug->setText(s("Dług na koniec roku ") + QString::number(dm_.Rok().toInt() - 1) + s(":"));
    // The latest end of the multi-year tasks current today proposes the end of a new version.
    const QDate today = QDate::currentDate();
    // Takes tasks whose record is valid today and which have not ended yet. MAX gives NULL when
    // there are none, and newBandExpanded then proposes an end of its own.
    const QVariant end = dm_.Main().DB.scalar(
        s("SELECT MAX(DATA_DO) FROM PB_ZADANIA WHERE TYP_WPF IS NOT NULL AND :D BETWEEN DATAH_OD AND DATAH_DO AND :D <= DATA_DO"),
        {{s("D"), today}});
    // Ends the transaction that the read opened, so the window does not hold it while the user
    // works.
    dm_.Main().DB.commit();
    proposedEnd_ = end.isNull() ? QString() : QString::number(end.toDate().year());
    // The module has one such callback, so the window takes it over for its lifetime and the
    // destructor gives it back.
    dm_.OnVersionChanged = [this] { UpdateButtons(); };
    UpdateButtons();
    resize(1100, 680);
}

// The module outlives the dialog; a callback left here would call into a destroyed window at the
// next scroll.
TfrmWPF::~TfrmWPF() { dm_.OnVersionChanged = nullptr; }

// Without a callback the answer is no, so the service functions stay closed by default. The
// operator's right below works the same way.
bool TfrmWPF::serviceMode() const { return g_env.serviceMode && g_env.serviceMode(); }
bool TfrmWPF::operatorsRight() const { return g_env.operatorsRight && g_env.operatorsRight(); }

// Common set-up of the four forecast grids. All of them start as editable, and a grid that must
// not be edited has to switch that off afterwards.
QTableView* TfrmWPF::grid(TForecastGridModel* model, QWidget* parent)
{
    auto* v = new QTableView(parent);
    v->setModel(model);
    // A view does not own its delegate, so the view is made its parent to have it freed.
    v->setItemDelegate(new TAmountDelegate(v));
    v->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->verticalHeader()->setDefaultSectionSize(22);
    v->verticalHeader()->hide();
    // The four models show one forecast, so a figure typed in one grid can change what the others
    // display.
    model->OnEdited = [this] { refreshGrids(); };
    return v;
}

QWidget* TfrmWPF::buildVersionsPage()
{
    auto* page = new QWidget(this);
    auto* l = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* title = new QLabel(s("Wieloletnie Prognozy Finansowe"), page);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    left->addWidget(title);
    // The grid works directly on the module's version list, so the version selected here is the
    // one that currentVersion and the steps act on.
    grdWersje = new ui::DataGrid(&dm_.qryProg, page);
    grdWersje->setObjectName(s("grdWersje"));
    grdWersje->declareColumns({{s("NR"), s("Numer"), 16},
                               {s("ROK_OD"), s("Rok rozpoczęcia"), 6},
                               {s("ROK_DO"), s("Rok zakończenia"), 6},
                               {s("WERSJA"), s("Wersja"), 6},
                               {s("C_STATUS"), s("Status"), 22}});
    grdWersje->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdWersje->setEditTriggers(QAbstractItemView::NoEditTriggers);
    left->addWidget(grdWersje, 1);
    auto* filter = new QGroupBox(s("Pokaż prognozy: "), page);
    auto* fl = new QHBoxLayout(filter);
    // The boxes start from the filter kept in the module, so they agree with the list already
    // filtered by it.
    const TWpfStatusFilter& f = dm_.StatusFilter();
    const auto box = [&](QCheckBox*& c, const char* text, bool on) {
        c = new QCheckBox(s(text), filter);
        // Set before the signal is connected: filterChanged reads all seven boxes, and the later
        // ones do not exist yet.
        c->setChecked(on);
        fl->addWidget(c);
        ui::connectGuarded(c, &QCheckBox::toggled, this, [this](bool) { filterChanged(); });
    };
    box(chkWszystkie, "Wszystkie", f.all);
    box(chkRobocze, "robocze", f.working);
    box(chkZatwierdzone, "zatwierdzone", f.approved);
    box(chkZweryfikowane, "zweryfikowane", f.verified);
    box(chkPrzyjete, "przyjęte", f.adopted);
    box(chkOdrzucone, "odrzucone", f.rejected);
    box(chkArchiwalne, "archiwalne", f.archived);
    fl->addStretch(1);
    btnRevoke = new QPushButton(s("!"), filter);
    btnRevoke->setMaximumWidth(30);
    fl->addWidget(btnRevoke);
    left->addWidget(filter);
    l->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    // Builds one collapsible band with number, years and two buttons. The widgets come back
    // through the reference parameters, so the new and the edit band share one layout and keep
    // separate members.
    const auto band = [&](ui::CollapsibleBand*& b, const char* caption, QLineEdit*& nr, QLineEdit*& od, QLineEdit*& to,
                          QPushButton*& ok, QPushButton*& cancel) {
        b = new ui::CollapsibleBand(s(caption), page);
        auto* g = new QGridLayout;
        QWidget* c = b->content();
        g->addWidget(new QLabel(s("Numer:"), c), 0, 0);
        nr = new QLineEdit(c);
        g->addWidget(nr, 0, 1, 1, 3);
        g->addWidget(new QLabel(s("Na lata:"), c), 1, 0);
        od = yearEdit(c);
        to = yearEdit(c);
        g->addWidget(od, 1, 1);
        g->addWidget(new QLabel(s("-"), c), 1, 2);
        g->addWidget(to, 1, 3);
        auto* buttons = new QHBoxLayout;
        ok = new QPushButton(s("Ok"), c);
        cancel = new QPushButton(s("Anuluj"), c);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        b->contentLayout()->addLayout(g);
        b->contentLayout()->addLayout(buttons);
        right->addWidget(b);
    };
    band(bndNowy, "Nowy WPF", edNowyNr, edNowyOd, edNowyDo, btnNowyOk, btnNowyAnuluj);
    // A new version begins in the module's budget year, so the first year is shown but cannot be
    // typed.
    edNowyOd->setReadOnly(true);
    band(bndEdytuj, "Edytuj WPF", edEdytujNr, edEdytujOd, edEdytujDo, btnEdytujOk, btnEdytujAnuluj);
    const auto button = [&](QPushButton*& b, const char* text) {
        b = new QPushButton(s(text), page);
        right->addWidget(b);
    };
    button(btnZatwierdz, "Zatwierdź");
    button(btnWeryfikuj, "Weryfikuj (wer. ostat.)");
    button(btnWlacz, "Włącz do uchwały");
    button(btnUsunZUchwaly, "Usuń z uchwały");
    button(btnOdrzuc, "Odrzuć");
    button(btnArchiwum, "Przenieś do archiwum");
    right->addStretch(1);
    l->addLayout(right);

    ui::connectGuarded(bndNowy, &ui::CollapsibleBand::expandedChanged, this, [this](bool on) { newBandExpanded(on); });
    ui::connectGuarded(bndEdytuj, &ui::CollapsibleBand::expandedChanged, this, [this](bool on) { editBandExpanded(on); });
    ui::connectGuarded(btnNowyOk, &QPushButton::clicked, this, [this] { newVersionOk(); });
    // The number is cleared by hand because expanding this band sets the years alone; the edit
    // band refills all its boxes and needs no clearing.
    ui::connectGuarded(btnNowyAnuluj, &QPushButton::clicked, this, [this] {
        edNowyNr->clear();
        bndNowy->setExpanded(false);
    });
    ui::connectGuarded(btnEdytujOk, &QPushButton::clicked, this, [this] { editVersionOk(); });
    ui::connectGuarded(btnEdytujAnuluj, &QPushButton::clicked, this, [this] { bndEdytuj->setExpanded(false); });
    ui::connectGuarded(btnZatwierdz, &QPushButton::clicked, this, [this] { runStep(TWpfStep::Approve); });
    ui::connectGuarded(btnWeryfikuj, &QPushButton::clicked, this, [this] { runStep(TWpfStep::Verify); });
    ui::connectGuarded(btnWlacz, &QPushButton::clicked, this, [this] { runStep(TWpfStep::Include); });
    ui::connectGuarded(btnUsunZUchwaly, &QPushButton::clicked, this, [this] { runStep(TWpfStep::Exclude); });
    ui::connectGuarded(btnOdrzuc, &QPushButton::clicked, this, [this] { runStep(TWpfStep::Reject); });
    ui::connectGuarded(btnArchiwum, &QPushButton::clicked, this, [this] { runStep(TWpfStep::Archive); });
    ui::connectGuarded(btnRevoke, &QPushButton::clicked, this, [this] { revoke(); });
    return page;
}

// Shows who made, approved, verified and last changed the current version. The labels are empty
// here and filled by refreshTexts.
QWidget* TfrmWPF::buildInfoPage()
{
    auto* page = new QWidget(this);
    auto* l = new QGridLayout(page);
    const auto row = [&](int r, const char* caption, QLabel*& value) {
        l->addWidget(new QLabel(s(caption), page), r, 0);
        value = new QLabel(page);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->addWidget(value, r, 1);
    };
    row(0, "Sporządził:", lblSporzadzil);
    row(1, "Zatwierdził:", lblZatwierdzil);
    row(2, "Zweryfikował:", lblZweryfikowal);
    row(3, "Ostatnio zmieniał:", lblZmienial);
    l->addWidget(new QLabel(s("Uwagi:"), page), 4, 0, Qt::AlignTop);
    memUwagi = new QTextEdit(page);
    // Remarks are shown here and changed through editRemarks, which holds the record in edit state
    // meanwhile.
    memUwagi->setReadOnly(true);
    l->addWidget(memUwagi, 4, 1);
    btnUwagi = new QPushButton(s("Edytuj"), page);
    l->addWidget(btnUwagi, 5, 1, Qt::AlignLeft);
    l->setColumnStretch(1, 1);
    l->setRowStretch(4, 1);
    ui::connectGuarded(btnUwagi, &QPushButton::clicked, this, [this] { editRemarks(); });
    return page;
}

// Page of the forecast amounts, with the budget fetch, the projection and, in service mode, the
// plan formula of the selected item.
QWidget* TfrmWPF::buildForecastPage()
{
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    grdPrognoza = grid(prognoza_, page);
    grdPrognoza->setObjectName(s("grdPrognoza"));
    l->addWidget(grdPrognoza, 1);
    memSql = new QPlainTextEdit(page);
    memSql->setMaximumHeight(85);
    l->addWidget(memSql);
    auto* b = new QHBoxLayout;
    btnPobierz = new QPushButton(s("Pobierz dane budżetowe"), page);
    b->addWidget(btnPobierz);
    b->addWidget(new QLabel(s("z roku"), page));
    // Stays empty until buildGrids knows the horizon of the loaded version.
    cbZRoku = new QComboBox(page);
    b->addWidget(cbZRoku);
    btnWylicz = new QPushButton(s("Wylicz prognozę wg wskaźników"), page);
    b->addWidget(btnWylicz);
    btnBestia = new QPushButton(s("Eksport do Bestii"), page);
    b->addWidget(btnBestia);
    b->addStretch(1);
    btnSqlEdit = new QPushButton(s("SQL Edit"), page);
    btnSqlZapisz = new QPushButton(s("Zapisz"), page);
    btnSqlWyjdz = new QPushButton(s("Wyjdź"), page);
    for (QPushButton* x : {btnSqlEdit, btnSqlZapisz, btnSqlWyjdz}) b->addWidget(x);
    l->addLayout(b);
    ui::connectGuarded(btnPobierz, &QPushButton::clicked, this, [this] { fetchBudget(); });
    ui::connectGuarded(btnWylicz, &QPushButton::clicked, this, [this] { recalculate(); });
    ui::connectGuarded(btnBestia, &QPushButton::clicked, this, [] { openRegistered("ShowWPFBestia"); });
    ui::connectGuarded(btnSqlEdit, &QPushButton::clicked, this, [this] { showSql(false, true); });
    ui::connectGuarded(btnSqlWyjdz, &QPushButton::clicked, this, [this] { showSql(false, false); });
    ui::connectGuarded(btnSqlZapisz, &QPushButton::clicked, this, [this] { saveSql(false); });
    // A table view gets a new selection model with setModel, so this must come after grid() has
    // set the model. The formula memo then follows the selected row.
    ui::connectGuarded(grdPrognoza->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { followSql(); });
    return page;
}

// Page of the yearly indicators, from which the projection of the amounts is calculated.
QWidget* TfrmWPF::buildIndicatorsPage()
{
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    grdWskazniki = grid(wskazniki_, page);
    grdWskazniki->setObjectName(s("grdWskazniki"));
    l->addWidget(grdWskazniki, 1);
    auto* b = new QHBoxLayout;
    btnDomyslne = new QPushButton(s("Wypełni automatycznie wartością domyślną"), page);
    b->addWidget(btnDomyslne);
    b->addWidget(new QLabel(s("od roku"), page));
    cbOdRoku = new QComboBox(page);
    b->addWidget(cbOdRoku);
    b->addWidget(new QLabel(s("Wartość domyślna wskaźnika:"), page));
    // buildGrids hands this value to the loading of a version; the default fill and the group
    // indicators copy it into the model before they run.
    edDomyslny = new QDoubleSpinBox(page);
    edDomyslny->setDecimals(2);
    edDomyslny->setRange(-100000, 100000);
    edDomyslny->setValue(100);
    edDomyslny->setSuffix(s(" %"));
    b->addWidget(edDomyslny);
    btnGrupowe = new QPushButton(s("Wskaźniki grupowe"), page);
    b->addWidget(btnGrupowe);
    b->addStretch(1);
    l->addLayout(b);
    ui::connectGuarded(btnDomyslne, &QPushButton::clicked, this, [this] { fillDefaults(); });
    // The group indicators take the default typed here as their global one; what they write into
    // the indicators shows at once.
    ui::connectGuarded(btnGrupowe, &QPushButton::clicked, this, [this] {
        if (dm_.Prognoza) dm_.Prognoza->DefaultIndicator = static_cast<long double>(edDomyslny->value());
        openRegistered("ShowWskGrupoweWPF");
        refreshGrids();
    });
    return page;
}

// Page of the starting values with the debt box above and the control results below. Only the
// upper part can be edited.
QWidget* TfrmWPF::buildOtherPage()
{
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    auto* g1 = new QGroupBox(s("Obliczenia dla prawej strony wzoru z art. 243 uofp"), page);
    auto* l1 = new QVBoxLayout(g1);
    grdWPocz = grid(wPocz_, g1);
    grdWPocz->setObjectName(s("grdWPocz"));
    grdWPocz->setWordWrap(true);
    l1->addWidget(grdWPocz);
    memSql2 = new QPlainTextEdit(g1);
    memSql2->setMaximumHeight(85);
    l1->addWidget(memSql2);
    auto* b = new QHBoxLayout;
    btnPobDane2 = new QPushButton(s("Pobierz dane"), g1);
    b->addWidget(btnPobDane2);
    lblDlug = new QLabel(g1);
    b->addWidget(lblDlug);
    edDlug = new QLineEdit(g1);
    edDlug->setObjectName(s("edDlug"));
    edDlug->setAlignment(Qt::AlignRight);
    edDlug->setMaximumWidth(160);
    // At most two decimals can be typed, with a comma or a dot; the text is still parsed and can
    // be refused in debtLeft.
    edDlug->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9 \u00a0]*[.,]?[0-9]{0,2}")), edDlug));
    b->addWidget(edDlug);
    b->addStretch(1);
    btnSqlEdit2 = new QPushButton(s("SQL Edit"), g1);
    btnSqlZapisz2 = new QPushButton(s("Zapisz"), g1);
    btnSqlWyjdz2 = new QPushButton(s("Wyjdź"), g1);
    for (QPushButton* x : {btnSqlEdit2, btnSqlZapisz2, btnSqlWyjdz2}) b->addWidget(x);
    l1->addLayout(b);
    l->addWidget(g1, 1);
    auto* g2 = new QGroupBox(s("Pozostałe wskaźniki i relacje"), page);
    auto* l2 = new QVBoxLayout(g2);
    grdWKontr = grid(wKontr_, g2);
    grdWKontr->setObjectName(s("grdWKontr"));
    // Takes back the editing that grid() switched on, as this grid shows results.
    grdWKontr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l2->addWidget(grdWKontr);
    l2->addWidget(new QLabel(s("Szacowane wielkości wskaźników dla lat większych od roku projektowanego."), g2));
    l->addWidget(g2, 1);
    ui::connectGuarded(btnPobDane2, &QPushButton::clicked, this, [this] { fetchStarting(); });
    // Qt sends this on Enter and also when the box loses focus, so debtLeft must cope with a text
    // that nobody changed.
    ui::connectGuarded(edDlug, &QLineEdit::editingFinished, this, [this] { debtLeft(); });
    ui::connectGuarded(btnSqlEdit2, &QPushButton::clicked, this, [this] { showSql(true, true); });
    ui::connectGuarded(btnSqlWyjdz2, &QPushButton::clicked, this, [this] { showSql(true, false); });
    ui::connectGuarded(btnSqlZapisz2, &QPushButton::clicked, this, [this] { saveSql(true); });
    ui::connectGuarded(grdWPocz->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { followSql(); });
    return page;
}

// Gives the id of the version selected in the list, 0 when the list is empty. The loaded version
// can be a different one until a forecast tab is opened.
int TfrmWPF::currentVersion() const
{
    const data::QueryDataSet& q = dm_.qryProg;
    return q.Active() && !q.IsEmpty() ? intOf(q, "ID_WPF_PROG") : 0;
}

// Collects the facts about the version and the resolution, and leaves the choice of enabled steps
// to UpdateWPFButtonStates. It runs after scrolling, filtering, reloading and loading, because
// each of them can change those facts.
void TfrmWPF::UpdateButtons()
{
    const data::QueryDataSet& q = dm_.qryProg;
    const data::QueryDataSet& r = dm_.Main().qryUchwalyWPF;
    TWpfButtonFacts f;
    f.hasVersion = q.Active() && !q.IsEmpty();
    if (f.hasVersion) {
        f.status = intOf(q, "STATUS");
        f.dataZatw = dateOf(q, "DATAZATW");
        f.dataWeryf = dateOf(q, "DATAWERYF");
    }
    // -1 stands for no resolution, as 0 is a real status that the revoke button tests for.
    f.resolutionStatus = r.Active() && !r.IsEmpty() ? intOf(r, "STATUS") : -1;
    // Counted in the database and not in the list, so an adopted version hidden by the filter or
    // made at another desk still counts.
    f.adoptedVersions = dm_.Main()
                            .DB.scalar(s("SELECT COUNT(1) FROM PB_WPF_PROG WHERE ID_UCHWALY = :U AND STATUS = 9"),
                                       {{s("U"), dm_.IdUchwaly()}})
                            .toInt();
    const TWpfButtonState b = UpdateWPFButtonStates(f);
    for (int page : {wpInfo, wpForecast, wpIndicators, wpOther}) pgMain->setTabVisible(page, b.tabs);
    btnZatwierdz->setEnabled(b.approve);
    btnWeryfikuj->setEnabled(b.verify);
    btnWlacz->setEnabled(b.include);
    btnUsunZUchwaly->setEnabled(b.exclude);
    btnOdrzuc->setEnabled(b.reject);
    btnArchiwum->setEnabled(b.archive);
    bndEdytuj->setEnabled(b.editing);
    // One adopted version closes the making of new ones for the whole resolution.
    bndNowy->setEnabled(f.adoptedVersions == 0 && f.resolutionStatus >= 0);
    btnRevoke->setVisible(serviceMode() && (f.resolutionStatus == 0 || f.resolutionStatus == 9));
    // The editing controls follow the loaded version, which the forecast tabs show.
    const bool editing = dm_.Prognoza && dm_.Prognoza->Editable;
    for (QWidget* w : std::initializer_list<QWidget*>{btnPobierz, cbZRoku, btnWylicz, btnGrupowe, cbOdRoku, btnDomyslne,
                                                      edDomyslny, btnPobDane2, btnZapisz, edDlug})
        w->setEnabled(editing);
    refreshTexts();
}

// Fills the header labels and the information page from the current records. With no version
// selected, the version's own texts are cleared.
void TfrmWPF::refreshTexts()
{
    const data::QueryDataSet& r = dm_.Main().qryUchwalyWPF;
    if (r.Active() && !r.IsEmpty())
        lblUchwala->setText(s("Uchwała: ") + textOf(r, "NR_U") + s(" z dnia ") +
                            dateOf(r, "DATA_U").toString(data::kDateFormat) + s("  ") + textOf(r, "s_STATUS"));
    const data::QueryDataSet& q = dm_.qryProg;
    const bool has = q.Active() && !q.IsEmpty();
    lblWpf->setText(has ? s("WPF: ") + textOf(q, "NR") + s("  ") + textOf(q, "C_STATUS") : s("WPF:"));
    // Gives the login, the name in brackets and the date of one event. A dash stands for no
    // operator or for an id not in the user list, and the date is left out when it is null.
    const auto who = [this, has, &q](const char* oper, const char* date) {
        if (!has) return QString();
        const int id = intOf(q, oper);
        QString name = s("-");
        if (id && dm_.qryUsers.Active()) {
            for (int i = 0; i < dm_.qryUsers.RecordCount(); ++i) {
                if (dm_.qryUsers.ValueAt(i, dm_.qryUsers.FieldByName("ID").Index()).toInt() != id) continue;
                // The login, and the operator's name where the account has one.
                const QString full = dm_.qryUsers.ValueAt(i, dm_.qryUsers.FieldByName("NAME").Index()).toString().trimmed();
                name = dm_.qryUsers.ValueAt(i, dm_.qryUsers.FieldByName("USERID").Index()).toString().trimmed() +
                       (full.isEmpty() ? QString() : s(" (") + full + s(")"));
            }
        }
        const QDate d = dateOf(q, date);
        return name + (d.isValid() ? s("   ") + d.toString(data::kDateFormat) : QString());
    };
    lblSporzadzil->setText(who("STARTOPER", "DATAROZP"));
    lblZatwierdzil->setText(who("ZATWOPER", "DATAZATW"));
    lblZweryfikowal->setText(who("WERYFOPER", "DATAWERYF"));
    lblZmienial->setText(who("LASTOPERMOD", "LASTMODIFY"));
    const QString uwagi = has ? textOf(q, "UWAGI") : QString();
    ui::loadMemo(*memUwagi->document(), uwagi);
}

// Rebuilds the whole filter from the boxes, then brings the grid and the buttons in line, since
// filtering can move the list to another version.
void TfrmWPF::filterChanged()
{
    TWpfStatusFilter f;
    f.all = chkWszystkie->isChecked();
    f.working = chkRobocze->isChecked();
    f.approved = chkZatwierdzone->isChecked();
    f.verified = chkZweryfikowane->isChecked();
    f.adopted = chkPrzyjete->isChecked();
    f.rejected = chkOdrzucone->isChecked();
    f.archived = chkArchiwalne->isChecked();
    dm_.SetStatusFilter(f);
    grdWersje->sync()->followDataSet();
    UpdateButtons();
}

// Reads the list again and returns to version `keep`. With 0, or when that version is no longer in
// the list, the first one becomes current.
void TfrmWPF::reloadVersions(int keep)
{
    data::QueryDataSet& q = dm_.qryProg;
    q.Close();
    q.Open();
    if (!keep || !q.Locate(s("ID_WPF_PROG"), keep)) q.First();
    // The dataset was moved from code, so the grid has to be told to select the same row.
    grdWersje->sync()->followDataSet();
    UpdateButtons();
}

// Loads a version when one is first needed and offers to save when the user goes back to the list.
void TfrmWPF::pageChanged(int page)
{
    const int previous = lastPage_;
    lastPage_ = page;
    bndNowy->setExpanded(false);
    bndEdytuj->setExpanded(false);
    const bool forecastTab = page >= wpForecast;
    // Moving between forecast tabs keeps the loaded model and its unsaved figures; it is read
    // again only when another version was chosen or loaded_ was reset.
    if (forecastTab && currentVersion() != loaded_) buildGrids();
    for (QWidget* w : std::initializer_list<QWidget*>{btnZapisz, btnKopiuj, btnDrukuj, btnUstawienia}) w->setVisible(forecastTab);
    pnlOpcje->setVisible(false);
    // Asked on the way back to the list, where another version can be chosen. After a No the
    // figures stay in memory and show again if the same version is reopened.
    if (page == wpVersions && previous != wpVersions && dm_.Prognoza && dm_.Prognoza->Changed) {
        if (yes(kSaveOnLeaveQuestion)) SaveForecast();
    }
}

// Loads the current version and fits the grids, year lists and debt box to it. On a failure or an
// empty list the grids stay detached.
void TfrmWPF::buildGrids()
{
    // LoadCurrentVersion destroys the old model at once, so no grid may still point to it.
    prognoza_->SetForecast(nullptr);
    wskazniki_->SetForecast(nullptr);
    wPocz_->SetForecast(nullptr);
    wKontr_->SetForecast(nullptr);
    // Stays -1 when the load fails, so the next change to a forecast tab tries again.
    loaded_ = -1;
    TForecastModel* m = nullptr;
    {
        unit_budget::TWaitMessage wait(s("Inicjalizacja..."));
        try {
            m = dm_.LoadCurrentVersion(static_cast<long double>(edDomyslny->value()));
        } catch (const db::DbError& e) {
            // Ends the failed read, so that the shared connection can be used for the next action.
            dm_.Main().DB.rollback();
            // The wait message is taken down first, or it would stand over the error dialog.
            wait.hide();
            ui::dialogs().error(e.text());
            return;
        }
        if (!m) return;
        loaded_ = currentVersion();
        // Loading is no edit. The flag is cleared before the limits are refreshed, so anything
        // marked as changed by that step remains.
        m->Changed = false;
        // A version closed for editing keeps its stored limits; only an editable one takes them
        // afresh.
        if (m->Editable) {
            // A failure is shown, but the version opens all the same with the values it was loaded
            // with.
            if (const TFetchResult r = RefreshLimitItems(dm_.Main().DB, *m, planResolution()); !r.ok) {
                wait.hide();
                ui::dialogs().error(r.message);
            }
        }
    }
    // Shown after the block above has ended and removed the wait message.
    for (const QString& msg : m->MissingItemMessages()) ui::dialogs().warning(msg);
    prognoza_->SetForecast(m);
    wskazniki_->SetForecast(m);
    wPocz_->SetForecast(m);
    wKontr_->SetForecast(m);
    grdPrognoza->setColumnWidth(1, 305);
    for (int c = 2; c < prognoza_->columnCount(); ++c) grdPrognoza->setColumnWidth(c, 150);
    grdWskazniki->setColumnWidth(1, 305);
    for (int c = 2; c < wskazniki_->columnCount(); ++c) grdWskazniki->setColumnWidth(c, 100);
    // The names of the starting and control rows are shown whole.
    for (QTableView* g : {grdWPocz, grdWKontr}) {
        g->setColumnWidth(0, 30);
        g->resizeColumnToContents(1);
        // A long name widens the column, while short ones leave it at 305.
        g->setColumnWidth(1, std::max(305, g->columnWidth(1)));
    }
    for (int c = 2; c < wPocz_->columnCount(); ++c) grdWPocz->setColumnWidth(c, 207);
    for (int c = 2; c < wKontr_->columnCount(); ++c) grdWKontr->setColumnWidth(c, 150);
    cbZRoku->clear();
    // For a horizon of 2015 to 2018 the budget can be fetched for 2015 to 2018, but indicators are
    // filled from 2016 on: the first year has no earlier year in the horizon to be projected from.
    for (int y = m->FirstYear(); y <= m->LastYear(); ++y) cbZRoku->addItem(QString::number(y), y);
    cbOdRoku->clear();
    for (int y = m->FirstYear() + 1; y <= m->LastYear(); ++y) cbOdRoku->addItem(QString::number(y), y);
    // The blanks between digit groups are taken out, so the box holds a plain number for typing
    // over.
    edDlug->setText(ForecastAmountText(m->Debt()).replace(QLatin1Char(' '), QString()));
    // Needed again after the load, because the editing controls depend on whether the loaded
    // version is editable.
    UpdateButtons();
}

void TfrmWPF::refreshGrids()
{
    for (TForecastGridModel* g : {prognoza_, wskazniki_, wPocz_, wKontr_}) g->Refresh();
}

// Writes the loaded forecast and tells whether the caller may go on. With nothing loaded there is
// nothing to lose, so that counts as success.
bool TfrmWPF::SaveForecast()
{
    if (!dm_.Prognoza || loaded_ <= 0) return true;
    TForecastSaveResult r;
    {
        unit_budget::TWaitMessage wait(s("Zapisywanie danych..."));
        // The namespace is written out because the member function has the same name. The id is
        // that of the loaded version, as the list may already stand on another.
        r = multiyear::SaveForecast(dm_.Main().DB, loaded_, *dm_.Prognoza);
    }
    if (!r.ok()) {
        ui::dialogs().error(r.text);
        return false;
    }
    // The save read the version back: the grids and the debt show what is stored.
    refreshGrids();
    edDlug->setText(ForecastAmountText(dm_.Prognoza->Debt()).replace(QLatin1Char(' '), QString()));
    return true;
}

// Opening this band closes the other one, so just one set of boxes is open at a time. Collapsing
// it changes nothing.
void TfrmWPF::newBandExpanded(bool on)
{
    if (!on) return;
    bndEdytuj->setExpanded(false);
    edNowyOd->setText(dm_.Rok());
    // Without a running multi-year task, budget year 2015 proposes 2018.
    edNowyDo->setText(proposedEnd_.isEmpty() ? QString::number(dm_.Rok().toInt() + 3) : proposedEnd_);
}

// Fills the boxes from the current version and remembers what was shown, which editVersionOk later
// passes on to detect changes from other desks.
void TfrmWPF::editBandExpanded(bool on)
{
    if (!on) return;
    bndNowy->setExpanded(false);
    const data::QueryDataSet& q = dm_.qryProg;
    edEdytujNr->setText(textOf(q, "NR"));
    edEdytujOd->setText(textOf(q, "ROK_OD"));
    edEdytujDo->setText(textOf(q, "ROK_DO"));
    // Keeps the values as read, with padding and NULL, because they are compared with the stored
    // row; the boxes hold trimmed text.
    const auto value = [&q](const char* f) { return q.Active() && !q.IsEmpty() ? q.FieldByName(f).Value() : QVariant(); };
    editShown_ = {value("NR"), value("ROK_OD"), value("ROK_DO")};
}

// Checks the years, asks how to copy, creates the version and selects it in the list.
void TfrmWPF::newVersionOk()
{
    const QString refused = CheckForecastYears(edNowyOd->text(), edNowyDo->text());
    if (!refused.isEmpty()) {
        ui::dialogs().warning(refused);
        return;
    }
    // A new version is a working one and would be hidden with this box off. Checking it applies
    // the filter at once, before the list is reloaded.
    if (!chkRobocze->isChecked()) chkRobocze->setChecked(true);
    TNewWpf v;
    v.idUchwaly = dm_.IdUchwaly();
    v.rok = dm_.Rok();
    v.nr = edNowyNr->text();
    v.rokDo = edNowyDo->text();
    v.userId = dm_.Main().UserId;
    v.today = QDate::currentDate();
    // The source is set before the question, so a No still makes a copy, with the amounts left as
    // they were; a Yes also fetches the first year and projects the later ones.
    v.copySource = dm_.CopySource();
    v.current = planResolution();
    if (v.copySource && yes(kCopyQuestion, s("Kopia WPF"), ui::DialogKind::Confirmation)) {
        ui::dialogs().show({ui::DialogKind::Information, s("Kopia WPF"), kCopyWarning, {}, ui::Button::None});
        v.recalculate = true;
    }
    TWpfResult r;
    {
        unit_budget::TWaitMessage wait(v.copySource ? s("Kopiowanie danych...") : QString());
        r = CreateWpfVersion(dm_.Main().DB, v, dm_.Items());
    }
    edNowyNr->clear();
    bndNowy->setExpanded(false);
    if (!r.ok) {
        ui::dialogs().error(r.message);
        // The list is read again after a failure too, since an adopted version added meanwhile can
        // be the reason for the refusal.
        reloadVersions(currentVersion());
        return;
    }
    reloadVersions(r.id);
}

// Changes the number and the years of the current version and drops the loaded forecast, whose
// years may no longer fit.
void TfrmWPF::editVersionOk()
{
    const int id = currentVersion();
    if (!id) return;
    // A refusal leaves the band open with the typed values, so the user can correct them.
    const QString refused = ChangeWpfVersion(dm_.Main().DB, id, edEdytujNr->text(), edEdytujOd->text(), edEdytujDo->text(),
                                             dm_.Main().UserId, QDate::currentDate(), editShown_);
    if (!refused.isEmpty()) {
        ui::dialogs().warning(refused);
        return;
    }
    // The grids let go of the version before it goes.
    for (TForecastGridModel* g : {prognoza_, wskazniki_, wPocz_, wKontr_}) g->SetForecast(nullptr);
    loaded_ = -1;
    dm_.Prognoza.reset();
    bndEdytuj->setExpanded(false);
    reloadVersions(id);
}

// Runs one workflow step on the current version after the user confirms it. Both outcomes end in
// the same reload.
void TfrmWPF::runStep(TWpfStep step)
{
    const int id = currentVersion();
    if (!id) return;
    if (!ui::dialogs().confirmIrreversible(WpfStepQuestion(step))) return;
    const TWpfResult r = RunWpfStep(dm_.Main().DB, step, dm_.IdUchwaly(), id, dm_.Main().UserId, QDate::currentDate());
    // After a refusal the reload below shows the state which another desk gave the version.
    if (!r.ok) ui::dialogs().warning(r.message);
    // A step ends the editing of the loaded version: the next forecast tab reads it again.
    if (id == loaded_) loaded_ = -1;
    bndNowy->setExpanded(false);
    bndEdytuj->setExpanded(false);
    reloadVersions(id);
}

// Withdraws the adoption of the resolution and its version. The rights are tested here again,
// apart from the visibility of the button.
void TfrmWPF::revoke()
{
    if (!serviceMode() || !operatorsRight()) {
        ui::dialogs().warning(s("Brak uprawnień do wykonania tej operacji."));
        return;
    }
    if (!yes(kRevokeQuestion, QString(), ui::DialogKind::Confirmation, ui::Button::No)) return;
    const QString refused = RevokeWpfAdoption(dm_.Main().DB, dm_.IdUchwaly());
    if (!refused.isEmpty()) ui::dialogs().error(refused);
    // The resolution is read again before the versions, because reloadVersions ends in
    // UpdateButtons, which takes the resolution's status from this dataset.
    data::RefreshDataSet(dm_.Main().qryUchwalyWPF, s("ID_UCHWALY"));
    reloadVersions(currentVersion());
}

// Opens the remarks in the shared text editor. The record is put into edit state first, and the
// editor is not shown if that fails.
void TfrmWPF::editRemarks()
{
    data::QueryDataSet& q = dm_.qryProg;
    if (!q.Active() || q.IsEmpty()) return;
    const int id = currentVersion();
    if (!ui::runDataAction([&q] { q.Edit(); })) return;
    core::TMemoText memo;
    memo.caption = s("Edycja uwag do wieloletniego programu finansowego");
    memo.shown = q.FieldByName("UWAGI").Value();
    // The editor saves and rereads through these two callbacks, so it needs no knowledge of the
    // dataset.
    memo.save = [&q](const QVariant&, const QString& text) { return core::PostMemoField(q, s("UWAGI"), text); };
    memo.reread = [&q] { return core::RereadMemoField(q, s("UWAGI")); };
    core::EditMemoText(memo);
    // Leaving the editor without saving would keep the record in edit state, so a pending edit is
    // dropped here.
    if (q.IsEditing()) q.Cancel();
    // Rereading can move the list, so the version that was being edited is made current again.
    q.Locate(s("ID_WPF_PROG"), id);
    refreshTexts();
}

// Gives the budget resolution, its date and the forecast resolution in the order in which the
// fetch takes them. Without a current budget resolution the first is 0.
TPlanResolution TfrmWPF::planResolution() const
{
    // The plan as at the current budget resolution; the limits split as at the forecast
    // resolution the window stands under.
    const data::QueryDataSet& u = dm_.Main().qryUchwaly;
    return {u.Active() && !u.IsEmpty() ? intOf(u, "ID_UCHWALY") : 0, dateOf(u, "DATA_U"), dm_.IdUchwaly()};
}

// Fetches the budget figures from the year chosen in the list into the loaded version; nothing is
// saved here.
void TfrmWPF::fetchBudget()
{
    TForecastModel* m = dm_.Prognoza.get();
    if (!m || !m->Editable) return;
    const TPlanResolution current = planResolution();
    TFetchResult r;
    {
        unit_budget::TWaitMessage wait(s("Pobieranie danych z budżetu..."));
        r = FetchBudgetValues(dm_.Main().DB, *m, cbZRoku->currentData().toInt(), current, true);
    }
    // Refreshed before the result is tested, so the grids show what the model holds even after a
    // failed fetch.
    refreshGrids();
    if (!r.ok) ui::dialogs().error(kFetchFailed + QLatin1Char('\n') + r.message);
}

// Projects the amounts from the indicators. A result outside the permitted decimal range is
// reported as a warning and the window stays usable.
void TfrmWPF::recalculate()
{
    if (!dm_.Prognoza || !dm_.Prognoza->Editable) return;
    try {
        dm_.Prognoza->RecalculateByIndicators(false);
    } catch (const tarvo::DecimalRangeError& e) {
        ui::dialogs().warning(e.text());
    }
    refreshGrids();
}

// Fills the indicators from the chosen year on with the value in the box.
void TfrmWPF::fillDefaults()
{
    TForecastModel* m = dm_.Prognoza.get();
    if (!m) return;
    // The fill gets just the year as an argument and takes the value from the model, so the box is
    // copied there first.
    m->DefaultIndicator = static_cast<long double>(edDomyslny->value());
    m->FillDefaultIndicators(cbOdRoku->currentData().toInt());
    refreshGrids();
}

// Fetches the starting values of the years before the horizon, from this database and from the
// accounting database where one is set up.
void TfrmWPF::fetchStarting()
{
    TForecastModel* m = dm_.Prognoza.get();
    if (!m || !m->Editable) return;
    TFetchResult r;
    {
        unit_budget::TWaitMessage wait(s("Pobieranie danych..."));
        const std::optional<db::ConnectParams> where = SisterDatabase(g_env.programIni ? g_env.programIni() : QString());
        // Stays unopened when no second database is configured; the fetch then gets a null pointer
        // and works without it.
        db::Connection sister;
        if (where) {
            try {
                // A configured database that cannot be opened stops the whole fetch before any
                // value is changed.
                sister.open(*where);
            } catch (const db::DbError& e) {
                wait.hide();
                ui::dialogs().show({ui::DialogKind::Error, s("Błąd !"), kStartingFetchFailed + QLatin1Char('\n') + e.text(), {}, {}});
                return;
            }
        }
        r = FetchStartingValues(dm_.Main().DB, where ? &sister : nullptr, *m);
        sister.close();
    }
    refreshGrids();
    if (!r.ok) ui::dialogs().show({ui::DialogKind::Error, s("Błąd !"), kStartingFetchFailed + QLatin1Char('\n') + r.message, {}, {}});
    else if (!r.message.isEmpty()) ui::dialogs().information(r.message);
}

// Takes the typed debt into the model. A text that is no amount, or an amount out of range, puts
// the kept debt back into the box.
void TfrmWPF::debtLeft()
{
    TForecastModel* m = dm_.Prognoza.get();
    if (!m || !m->Editable) return;
    const auto showDebt = [this, m] { edDlug->setText(ForecastAmountText(m->Debt()).replace(QLatin1Char(' '), QString())); };
    const TTypedAmount d = ParseForecastAmount(edDlug->text());
    if (!d.value) {
        // What cannot be a debt does not stay in the box: it shows the debt kept again.
        ui::dialogs().warning(d.refused);
        showDebt();
        return;
    }
    // The debt as the box shows it, taken again, is no change (the box shows two decimals).
    const TTypedAmount shown = ParseForecastAmount(ForecastAmountText(m->Debt()));
    // A kept debt of 1000.004 shows as 1000,00. Leaving the box untouched parses to 1000.00, which
    // equals the shown amount, so the kept value is not rounded and the version is not marked as
    // changed.
    if (*d.value == m->Debt() || (shown.value && *d.value == *shown.value)) return;
    try {
        m->TypeDebt(*d.value);
    } catch (const tarvo::DecimalRangeError& e) {
        ui::dialogs().warning(e.text());
        showDebt();
        return;
    }
    refreshGrids();
}

// Switches one formula editor on or off, `starting` choosing that of the starting values. The
// rights are tested for opening alone, so an open editor can be closed in any case.
void TfrmWPF::showSql(bool starting, bool on)
{
    if (on && (!serviceMode() || !operatorsRight())) {
        ui::dialogs().warning(s("Brak uprawnień do wykonania tej operacji."));
        return;
    }
    QPlainTextEdit* memo = starting ? memSql2 : memSql;
    (starting ? btnSqlEdit2 : btnSqlEdit)->setVisible(!on);
    memo->setVisible(on);
    (starting ? btnSqlZapisz2 : btnSqlZapisz)->setVisible(on);
    (starting ? btnSqlWyjdz2 : btnSqlWyjdz)->setVisible(on);
    // Comes after the memo is shown, since followSql skips hidden memos.
    if (on) followSql();
}

// The formula a memo edits: the plan formula (SQL) of the forecast grid's item; of a starting row
// SQLTARVO in the column of the year before the horizon and SQLJST in the two older ones; none on
// row "5." or off the rows.
struct TSqlTarget {
    QString id;
    // Null means that the place has no formula to edit; the callers test this before they use the
    // id.
    const char* column = nullptr;
    TFormulaColumn kind = TFormulaColumn::Plan;
};

// Finds the formula that belongs to a grid cell. In the forecast grid the row alone decides; among
// the starting values the year of the column matters too.
static TSqlTarget sqlTarget(const TForecastModel& m, const TForecastGridModel& grid, const QModelIndex& at, bool starting)
{
    TSqlTarget t;
    if (!at.isValid()) return t;
    if (!starting) {
        t.id = grid.ItemOf(at.row());
        t.column = "SQL";
        return t;
    }
    // Rows past the starting values and the first two columns, which hold no year, have no
    // formula.
    if (at.row() >= srCount || at.column() < 2) return t;
    t.id = QLatin1String(kStartingRows[size_t(at.row())].kod);
    // With a horizon from 2015 the 2014 column uses SQLTARVO and the older columns use SQLJST.
    const bool own = grid.YearOf(at.column()) == m.FirstYear() - 1;
    t.column = own ? "SQLTARVO" : "SQLJST";
    t.kind = own ? TFormulaColumn::Executed : TFormulaColumn::Sister;
    return t;
}

// Gives the formula text held in the loaded model, empty when the item is unknown or the target
// has no column.
static QString formulaOf(const TForecastModel& m, const TSqlTarget& t)
{
    const int r = m.RowOf(t.id);
    if (r < 0 || !t.column) return {};
    const TWpfItem& it = m.Rows()[size_t(r)].item;
    // The column names are compared by their text, since equal literals need not share one
    // address.
    if (qstrcmp(t.column, "SQL") == 0) return it.sql;
    return qstrcmp(t.column, "SQLTARVO") == 0 ? it.sqlTarvo : it.sqlJst;
}

// Puts the formula of the selected cell into each open memo. Text typed there and not stored is
// replaced when the selection moves.
void TfrmWPF::followSql()
{
    TForecastModel* m = dm_.Prognoza.get();
    if (!m) return;
    // isHidden tells whether the memo was switched off. isVisible would also be false for an open
    // memo on a tab that is not in front.
    if (!memSql->isHidden()) memSql->setPlainText(formulaOf(*m, sqlTarget(*m, *prognoza_, grdPrognoza->currentIndex(), false)));
    if (!memSql2->isHidden()) {
        const TSqlTarget t = sqlTarget(*m, *wPocz_, grdWPocz->currentIndex(), true);
        memSql2->setPlainText(formulaOf(*m, t));
        // Cells without a formula disable the memo and its save button, so nothing can be typed
        // for them.
        memSql2->setEnabled(t.column != nullptr);
        btnSqlZapisz2->setEnabled(t.column != nullptr);
    }
}

// Checks the edited formula, stores it over the text the editor started from and takes it into the
// loaded version.
void TfrmWPF::saveSql(bool starting)
{
    TForecastModel* m = dm_.Prognoza.get();
    if (!m || !serviceMode() || !operatorsRight()) return;
    // Worked out anew from the selected cell, which is the one whose formula followSql last put
    // into the memo.
    const TSqlTarget t =
        starting ? sqlTarget(*m, *wPocz_, grdWPocz->currentIndex(), true) : sqlTarget(*m, *prognoza_, grdPrognoza->currentIndex(), false);
    if (!t.column || !m->Has(t.id)) return;
    const QString text = (starting ? memSql2 : memSql)->toPlainText();
    db::Connection& conn = dm_.Main().DB;
    // A blank text removes the formula and has nothing to validate; StoreItemFormula writes it as
    // NULL.
    if (!text.trimmed().isEmpty()) {
        const TFormulaResult check = TFormulaRunner::ValidateFormula(conn, t.id, text, t.kind);
        if (!check.ok) {
            ui::dialogs().error(check.error);
            return;
        }
    }
    // Over the text the editor showed: the loaded item's.
    const TWpfItem& shown = m->Rows()[size_t(m->RowOf(t.id))].item;
    const QString& before = qstrcmp(t.column, "SQL") == 0 ? shown.sql : qstrcmp(t.column, "SQLTARVO") == 0 ? shown.sqlTarvo : shown.sqlJst;
    // An empty loaded text is passed as a null value, because a missing formula is stored as NULL
    // and would not match an empty text.
    const QString err = StoreItemFormula(conn, t.id, QLatin1String(t.column), text, before.isEmpty() ? QVariant() : QVariant(before));
    if (!err.isEmpty()) {
        ui::dialogs().error(err);
        return;
    }
    // The loaded version and the module's dictionary both take the new text.
    TWpfItem& it = m->Row(m->RowOf(t.id)).item;
    (qstrcmp(t.column, "SQL") == 0 ? it.sql : qstrcmp(t.column, "SQLTARVO") == 0 ? it.sqlTarvo : it.sqlJst) = text;
    // Items() reads this dataset, so versions loaded or copied later in the same window use the
    // new formula.
    data::RefreshDataSet(dm_.qryPB_S_WPF, s("ID"));
}

// The values follow the field order of the options structure: date, page numbers, font size,
// amounts with decimals, estimated indicators.
TWpfPrintOptions TfrmWPF::PrintOptions() const
{
    return {chkDataWydruku->isChecked(), chkNumeracja->isChecked(), edRozmiar->value(), chkGrosze->isChecked(),
            chkSzacowane->isChecked()};
}

// Prints the forecast as it stands in memory, unsaved figures included. The layout is loaded
// first, and a failure there shows its message without opening the preview.
void TfrmWPF::print()
{
    if (!dm_.Prognoza) return;
    TWpfReport r(*dm_.Prognoza, PrintOptions());
    try {
        r.Load(g_env.frmPath ? g_env.frmPath() : QString());
    } catch (const report::ReportError& e) {
        ui::dialogs().error(e.text());
        return;
    }
    r.Report().ShowReport(this);
}

// Asks about unsaved figures before the window closes and gives false when the user chooses to
// stay.
bool TfrmWPF::CanClose(int)
{
    bool close = true;
    ui::RunGuarded(this, [&] {
        // Once closing was agreed to, a second call passes without asking again.
        if (closing_) return;
        // On the version list the question was already put by pageChanged on the way there, so it
        // is not repeated.
        if (pgMain->currentIndex() != wpVersions && dm_.Prognoza && dm_.Prognoza->Changed && yes(kSaveOnCloseQuestion)) {
            TForecastSaveResult r;
            {
                unit_budget::TWaitMessage wait(s("Zapisywanie danych..."));
                // Saves directly and not through the member function, because a failed save here
                // leads to a question about leaving and not just to an error message.
                r = multiyear::SaveForecast(dm_.Main().DB, loaded_, *dm_.Prognoza);
            }
            // A successful save skips the question. After a failed one only a Yes lets the window
            // close, and the default button is No.
            if (!r.ok() && !yes(r.status == TForecastSaveResult::Status::Error ? kSaveFailedLeaveQuestion
                                                                                : r.text + s("\n\rCzy chcesz wyjść bez zapisywania ?"),
                                QString(), ui::DialogKind::Error, ui::Button::No)) {
                close = false;
                return;
            }
        }
        // Reached only when closing may go on; staying returns above and leaves the question open
        // for the next attempt.
        closing_ = true;
    });
    return close;
}

// ---------------------------------------------------------------------------------------------

void ShowWPF(QWidget* parent)
{
    core::TdtmMain* main = WpfContextMain();
    if (!main) return;
    const data::QueryDataSet& r = main->qryUchwalyWPF;
    // Every version belongs to a resolution, so without a current one the window does not open.
    if (!r.Active() || r.IsEmpty()) {
        ui::dialogs().warning(kNoForecastResolution);
        return;
    }
    {
        ui::WaitCursor busy;
        // Runs before the module opens its queries, so versions attached here are already in the
        // list when it is read.
        AttachUnassignedVersions(main->DB);
        unit_budget::TWaitMessage wait(s("Otwieranie modułu..."));
        // A failed acquire returns before the release guard below exists, so nothing is released
        // that was not held.
        if (!TdtmWPF::AcquireInstance()) return;
    }
    // Declared before the form and so destroyed after it: the form's destructor still uses the
    // module. The release also happens when an exception leaves the dialog.
    struct Release {
        ~Release() { TdtmWPF::ReleaseInstance(); }
    } release;
    TfrmWPF form(*dtmWPF(), parent);
    form.exec();
}

// Makes the window available as a command. The registry is kept by address for opening other
// windows from here, so it must outlive them.
void RegisterWpfWindow(core::TCommandRegistry& registry, TWpfEnv env)
{
    SetWpfEnv(std::move(env));
    g_registry = &registry;
    // The parent is looked up when the command runs, so the dialog opens over the window active at
    // that moment.
    registry.Register(s("ShowWPF"), [](const QVariantList&) { ShowWPF(QApplication::activeWindow()); });
}

}  // namespace tarvo::multiyear
