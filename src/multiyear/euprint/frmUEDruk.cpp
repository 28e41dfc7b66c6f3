#include "multiyear/euprint/frmUEDruk.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/dmMain.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tarvo::multiyear {

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

const char* const kSourceCaptions[5] = {"Budżet krajowy - pożyczki i kredyty", "Budżet krajowy - obligacje",
                                        "Unia europejska - pożyczki na prefinansowanie z budżetu państwa", "Unia europejska - pożyczki i kredyty",
                                        "Unia europejska - obligacje"};

QPushButton* button(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setAutoDefault(false);  // Enter in an editor never prints or closes
    return b;
}

}  // namespace

TfrmUEDruk::TfrmUEDruk(TdtmUEDruk& dm, QWidget* parent)
    : ui::GuardedDialog(parent), dm_(dm), report_(std::make_unique<report::Report>())
{
    setObjectName(s("frmUEDruk"));
    setWindowTitle(s("Wydruk projektów UE"));
    auto* root = new QVBoxLayout(this);

    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(s("Rok budżetowy:"), this));
    lblRok = new QLabel(dm_.BudgetYear(), this);
    lblRok->setStyleSheet(s("font-weight: bold"));
    head->addWidget(lblRok);
    head->addStretch(1);
    auto* kinds = new QGroupBox(s("Wydruki"), this);
    auto* kl = new QHBoxLayout(kinds);
    rgWydruki = new QButtonGroup(kinds);
    for (int i = 0; i < 2; ++i) {
        auto* r = new QRadioButton(i == 0 ? s("Projety ue") : s("Wydatki"), kinds);
        rgWydruki->addButton(r, i);
        kl->addWidget(r);
    }
    rgWydruki->button(0)->setChecked(true);
    head->addWidget(kinds);
    root->addLayout(head);

    pages = new QTabWidget(this);
    // "Nagłówek"
    auto* naglowek = new QWidget(pages);
    auto* nl = new QVBoxLayout(naglowek);
    auto* tf = new QFormLayout;
    edPlik = new QLineEdit(naglowek);
    edOpis = new QLineEdit(naglowek);
    edPlik->setReadOnly(true);
    edOpis->setReadOnly(true);
    tf->addRow(s("Formatka:"), edPlik);
    tf->addRow(s("Opis:"), edOpis);
    nl->addLayout(tf);
    auto* heads = new QGroupBox(s("Nagłówek"), naglowek);
    auto* hl = new QVBoxLayout(heads);
    for (int i = 0; i < 3; ++i) {
        memHead[i] = new QPlainTextEdit(heads);
        memHead[i]->setObjectName(QStringLiteral("memHead%1").arg(i));
        memHead[i]->setTabChangesFocus(true);
        memHead[i]->setFixedHeight(memHead[i]->fontMetrics().height() * 3 + 10);
        hl->addWidget(memHead[i]);
    }
    nl->addWidget(heads);
    auto* numbers = new QGroupBox(s("Numeracja stron"), naglowek);
    auto* numl = new QFormLayout(numbers);
    cbPostac = new QComboBox(numbers);
    cbPostac->addItems({s("brak numeracji"), s("<nr strony>"), s("<nr strony> / <stron>")});
    cbTekst = new QComboBox(numbers);
    cbTekst->addItems({s("brak tekstu"), s("- ... -"), s("Strona: ...")});
    cbWyrownanie = new QComboBox(numbers);
    cbWyrownanie->addItems({s("do lewej"), s("środek"), s("do prawej")});
    cbWyrownanie->setCurrentIndex(2);
    cbKreska = new QCheckBox(s("Kreska oddzielająca"), numbers);
    cbKreska->setChecked(true);
    numl->addRow(s("Postać:"), cbPostac);
    numl->addRow(s("Tekst:"), cbTekst);
    numl->addRow(s("Wyrównanie:"), cbWyrownanie);
    numl->addRow(cbKreska);
    nl->addWidget(numbers);
    nl->addStretch(1);
    // "Formatka"
    auto* formatka = new QWidget(pages);
    auto* fl = new QVBoxLayout(formatka);
    gridFrf = new ui::DataGrid(&dm_.memFrf, formatka);
    gridFrf->declareColumns({{s("ID"), s("Lp."), 4}, {s("OPIS"), s("Formatka wydruku (opis)"), 50}});
    fl->addWidget(gridFrf, 1);
    auto* ff = new QFormLayout;
    edPlikF = new QLineEdit(formatka);
    edOpisF = new QLineEdit(formatka);
    edPlikF->setReadOnly(true);
    edOpisF->setReadOnly(true);
    ff->addRow(s("Plik:"), edPlikF);
    ff->addRow(s("Opis:"), edOpisF);
    fl->addLayout(ff);
    // "Parametry"
    auto* parametry = new QWidget(pages);
    auto* pl = new QVBoxLayout(parametry);
    pnlJednostki = new QGroupBox(s("Jednostki budżetowe:"), parametry);
    auto* jl = new QVBoxLayout(pnlJednostki);
    cbWszystkie = new QCheckBox(s("Wszystkie"), pnlJednostki);
    cbWszystkie->setChecked(true);
    jl->addWidget(cbWszystkie, 0, Qt::AlignLeft);
    gridJBGrp = new ui::DataGrid(&dm_.memJBGrp, pnlJednostki);
    gridJBGrp->declareColumns({{s("KOD"), s("Kod"), 4}, {s("NAZWA"), s("Nazwa"), 40}});
    gridJBGrp->tableModel()->cellRole = [this](int row, int, int role) -> QVariant {
        if (role != Qt::BackgroundRole) return {};
        const int checked = dm_.memJBGrp.FieldByName("CHECKED").Index();
        return dm_.memJBGrp.ValueAt(row, checked).toBool() ? QVariant(QColor(Qt::green)) : QVariant();
    };
    gridJBGrp->setVisible(false);
    jl->addWidget(gridJBGrp, 1);
    pl->addWidget(pnlJednostki, 1);
    pnlZrodla = new QWidget(parametry);
    // The national budget's two lists in the left column, the Union's three in the right one: each
    // list as wide as its sources' names, so that a name shows whole.
    auto* zl = new QHBoxLayout(pnlZrodla);
    zl->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* columns[2] = {new QVBoxLayout, new QVBoxLayout};
    for (int i = 0; i < 5; ++i) {
        auto* caption = new QLabel(s(kSourceCaptions[i]), pnlZrodla);
        caption->setWordWrap(true);
        caption->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        lstZrodla[i] = new QListWidget(pnlZrodla);
        lstZrodla[i]->setObjectName(QStringLiteral("lstZrodla%1").arg(i));
        lstZrodla[i]->setTextElideMode(Qt::ElideNone);
        // The lists share the page's height (three rows at least) and do not stretch the window.
        lstZrodla[i]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
        lstZrodla[i]->setMinimumHeight(lstZrodla[i]->fontMetrics().height() * 3 + 2 * lstZrodla[i]->frameWidth() + 8);
        QVBoxLayout* column = columns[i < 2 ? 0 : 1];
        column->addWidget(caption);
        column->addWidget(lstZrodla[i], 1);
        ui::connectGuarded(lstZrodla[i], &QListWidget::itemDoubleClicked, this, [](QListWidgetItem* item) {
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        });
    }
    // The left column keeps its lists as tall as the right one's.
    columns[0]->addStretch(1);
    zl->addLayout(columns[0], 1);
    zl->addLayout(columns[1], 1);
    pl->addWidget(pnlZrodla, 1);
    pnlZrodla->setVisible(false);

    pages->addTab(naglowek, s("Nagłówek"));
    pages->addTab(formatka, s("Formatka"));
    pages->addTab(parametry, s("Parametry"));
    root->addWidget(pages, 1);

    auto* footer = new QHBoxLayout;
    btnProjektant = new QToolButton(this);
    btnProjektant->setObjectName(s("btnProjektant"));
    btnProjektant->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    btnProjektant->setAutoRaise(true);
    footer->addWidget(btnProjektant);
    footer->addStretch(1);
    btnDrukuj = button(s("Drukuj"), this);
    btnZamknij = button(s("&Zamknij"), this);
    footer->addWidget(btnDrukuj);
    footer->addWidget(btnZamknij);
    root->addLayout(footer);

    ui::connectGuarded(rgWydruki, &QButtonGroup::idClicked, this, [this](int id) { KindChanged(id); });
    ui::connectGuarded(cbWszystkie, &QCheckBox::toggled, this, [this](bool all) { gridJBGrp->setVisible(!all); });
    ui::connectGuarded(gridJBGrp, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) { dm_.ToggleUnitType(); });
    ui::connectGuarded(gridFrf->tableModel(), &data::TableModel::currentRowChanged, this, [this](int) { showCurrentTemplate(); });
    ui::connectGuarded(btnProjektant, &QToolButton::clicked, this, [this] { DesignerClick(); });
    ui::connectGuarded(btnDrukuj, &QPushButton::clicked, this, [this] { PrintClick(); });
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { accept(); });

    fillSources();
    KindChanged(0);
    fitSources();
}

TfrmUEDruk::~TfrmUEDruk() = default;

void TfrmUEDruk::fillSources()
{
    const auto national = dm_.Sources(1), eu = dm_.Sources(2);
    for (int i = 0; i < 5; ++i) {
        lstZrodla[i]->clear();
        for (const auto& [id, nazwa] : i < 2 ? national : eu) {
            auto* item = new QListWidgetItem(nazwa, lstZrodla[i]);
            item->setData(Qt::UserRole, id);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
}

void TfrmUEDruk::fitSources()
{
    // The window opens wide enough for the source lists of "Wydatki" (hidden while "Projety ue" is
    // chosen), on a screen of 1280 x 800 at least; a longer name scrolls its list sideways.
    // kFrame: the window's frame; kChrome: the margins of the window, its pages and the two columns.
    constexpr int kScreenWidth = 1280, kFrame = 40, kChrome = 80;
    int widest = 0;
    for (QListWidget* list : lstZrodla) {
        const int check = list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list) + 8;
        for (int r = 0; r < list->count(); ++r) widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->item(r)->text()) + check);
    }
    const int room = (kScreenWidth - kFrame - kChrome) / 2;
    int list = 0;
    for (QListWidget* l : lstZrodla) {
        const int frame = 2 * l->frameWidth() + l->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, l) + 12;
        list = std::min(room, widest + frame);
        l->setMinimumWidth(list);
    }
    const int width = std::min(kScreenWidth - kFrame, std::max(900, 2 * list + kChrome));
    resize(width, 560);
}

void TfrmUEDruk::KindChanged(int kind)
{
    dm_.SetReportKind(kind == 1 ? TEuReportKind::Expenditure : TEuReportKind::Projects);
    pnlJednostki->setVisible(kind == 0);
    pnlZrodla->setVisible(kind == 1);
    showCurrentTemplate();
}

void TfrmUEDruk::showCurrentTemplate()
{
    const bool any = !dm_.memFrf.IsEmpty();
    const QString plik = any ? dm_.memFrf.FieldByName("PLIK").AsString() : QString();
    const QString opis = any ? dm_.memFrf.FieldByName("OPIS").AsString() : QString();
    for (QLineEdit* e : {edPlik, edPlikF}) e->setText(plik);
    for (QLineEdit* e : {edOpis, edOpisF}) e->setText(opis);
}

TEuSourceLists TfrmUEDruk::TickedSources() const
{
    TEuSourceLists lists;
    QSet<int>* sets[5] = {&lists.bkLoans, &lists.bkBonds, &lists.uePre, &lists.ueLoans, &lists.ueBonds};
    for (int i = 0; i < 5; ++i)
        for (int r = 0; r < lstZrodla[i]->count(); ++r)
            if (lstZrodla[i]->item(r)->checkState() == Qt::Checked) sets[i]->insert(lstZrodla[i]->item(r)->data(Qt::UserRole).toInt());
    return lists;
}

TEuFooterOptions TfrmUEDruk::Footer() const
{
    return {cbPostac->currentIndex(), cbTekst->currentIndex(), cbWyrownanie->currentIndex(), cbKreska->isChecked()};
}

void TfrmUEDruk::copyHeaders()
{
    dm_.memInfo.First();
    dm_.memInfo.Edit();
    for (int i = 0; i < 3; ++i) dm_.memInfo.FieldByName(QStringLiteral("HEAD%1").arg(i)).SetValue(memHead[i]->toPlainText());
    dm_.memInfo.Post();
}

void TfrmUEDruk::DesignerClick()
{
    designer_.Click();
    if (designer_.Count() == TEuDesignerClicks::kClicks) btnProjektant->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
}

void TfrmUEDruk::PrintClick()
{
    const QString plik = dm_.memFrf.IsEmpty() ? QString() : dm_.memFrf.FieldByName("PLIK").AsString().trimmed();
    const QString path = dm_.CurrentTemplate();
    // A template is taken only from the report folder, and a missing one is said, never printed empty.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        ui::dialogs().error(s("Brak pliku szablonu \"%1\".").arg(path.isEmpty() ? plik : path));
        return;
    }
    copyHeaders();
    const bool projects = dm_.ReportKind() == TEuReportKind::Projects;
    {
        ui::WaitCursor wait;
        if (projects) dm_.PrepareProjects(cbWszystkie->isChecked());
        else dm_.PrepareExpenditure(TickedSources());
    }
    struct CloseAfter {
        TdtmUEDruk& dm;
        bool projects;
        ~CloseAfter()
        {
            if (projects) dm.CloseProjects();
        }
    } closeAfter{dm_, projects};
    report_ = std::make_unique<report::Report>();
    try {
        report_->LoadFromFile(path);
    } catch (const report::ReportError& e) {
        ui::dialogs().error(e.text());
        return;
    }
    dm_.Bind(*report_, Footer());
    if (designer_.Take()) {
        btnProjektant->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        report_->DesignReport(this);
        return;
    }
    report_->ShowReport(this);
}

void ShowUEDruk(const TUEDrukContext& context, QWidget* parent)
{
    core::TdtmMain* main = context.main ? context.main() : nullptr;
    if (!main) return;
    ui::WaitCursor wait;
    std::unique_ptr<TdtmUEDruk> dm;
    try {
        dm = std::make_unique<TdtmUEDruk>(*main, context.frmPath ? context.frmPath() : QString());
    } catch (const std::exception& e) {
        wait.restore();
        ui::dialogs().error(QString::fromUtf8(e.what()));
        return;
    }
    auto form = std::make_unique<TfrmUEDruk>(*dm, parent);
    wait.restore();
    form->exec();
    form.reset();  // the window goes before its module
}

void RegisterUEDruk(core::TCommandRegistry& registry, TUEDrukContext context)
{
    registry.Register(QStringLiteral("ShowUEDruk"),
                      [context = std::move(context)](const QVariantList&) { ShowUEDruk(context, QApplication::activeWindow()); });
}

}  // namespace tarvo::multiyear
