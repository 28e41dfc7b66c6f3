/*
 * Builds and drives the widgets around the grid of an analysis window, leaving the grid itself and
 * the three button actions to the derived window. The constructor just stores the context and a
 * reference to the module; the derived window then calls the builder methods, and these create the
 * widgets that the other methods use without a null check. So addNameMemos has to run before
 * showNames and colourNameMemos, and addServicePanel before Button1Click. Presses on the footer
 * reach eventFilter, which counts them in FooterClicks, and showPrint reads that count to choose
 * between preview and designer.
 */
#include "analysis/frame/AnalysisWindow.h"

#include "analysis/filter/FilterPanelWidget.h"
#include "organ_budget/resolutions/KontrolaB.h"
#include "platform/data/DataSet.h"
#include "platform/report/Report.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/WaitWindow.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvo::analysis {

namespace {

// Captions hold Polish letters as UTF-8, so they must be decoded as such; the object names are
// plain ASCII and do not need this.
QString s(const char* text) { return QString::fromUtf8(text); }

// More clicks on the footer than this open the designer.
constexpr int kDesignerClicks = 5;

}  // namespace

QCheckBox* NamedCheck(const QString& caption, const char* name, QWidget* parent, bool checked)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    c->setChecked(checked);
    return c;
}

std::vector<QRadioButton*> AddRadioChoice(QBoxLayout* row, QWidget* parent, const QString& caption,
                                          std::initializer_list<std::pair<const char*, const char*>> buttons)
{
    if (!caption.isEmpty()) row->addWidget(new QLabel(caption, parent));
    // Radio buttons with the same parent exclude one another by default, so without a group of its
    // own each choice would clear the other choices placed on the same panel.
    auto* group = new QButtonGroup(parent);
    std::vector<QRadioButton*> out;
    for (auto [text, name] : buttons) {
        auto* b = new QRadioButton(s(text), parent);
        b->setObjectName(QLatin1String(name));
        group->addButton(b);
        row->addWidget(b);
        out.push_back(b);
    }
    // The choice starts with an answer, so a caller can rely on one button being ticked; an empty
    // list simply gives an empty vector.
    if (!out.empty()) out.front()->setChecked(true);
    return out;
}

void NoResolutionWarning() { ui::dialogs().warning(organ_budget::kNoResolution); }

TAnalysisWindow::TAnalysisWindow(TAnalysisModule& module, TAnalysisWindowContext context, QWidget* parent)
    : ui::GuardedDialog(parent), context_(std::move(context)), module_(module)
{
}

TAnalysisWindow::~TAnalysisWindow() = default;

void TAnalysisWindow::addFilterPanel(QBoxLayout* layout, std::function<void()> flowChanged, std::function<void()> budgetPartChanged)
{
    TFilterSources sources;
    TAnalysisModule& m = module_;
    // The dictionaries and the code fields below are parallel lists of seven, matched by position:
    // qryDzialF goes with DZIAL, qryZFF with KOD_ZRFIN. A dictionary added to one list needs its
    // field at the same place in the other.
    sources.dictionaries = {&m.qryDzialF, &m.qryRozdzialF, &m.qryParF, &m.qryPar4F, &m.qryZadF, &m.qryJBF, &m.qryZFF};
    sources.codeFields = {"DZIAL", "ROZDZIAL", "PAR", "PAR4", "KOD_Z", "KOD_JB", "KOD_ZRFIN"};
    sources.flowChanged = std::move(flowChanged);
    sources.budgetPartChanged = std::move(budgetPartChanged);
    Panel = new TFilterPanelWidget(m.Panel, std::move(sources), this);
    layout->addWidget(Panel);
}

void TAnalysisWindow::addNameMemos(QBoxLayout* layout)
{
    auto* memos = new QHBoxLayout;
    auto memo = [this, memos](const char* caption, const char* name) {
        auto* box = new QVBoxLayout;
        box->addWidget(new QLabel(s(caption), this));
        auto* m = new QPlainTextEdit(this);
        m->setObjectName(QLatin1String(name));
        m->setReadOnly(true);
        m->setMaximumHeight(48);
        box->addWidget(m);
        // The equal stretch gives the three memos the same share of the width.
        memos->addLayout(box, 1);
        return m;
    };
    dbmNZZ = memo("Nazwa zadania", "dbmNZZ");
    dbmNZF = memo("Nazwa źródła finansowania", "dbmNZF");
    dbmNGP = memo("Nazwa grupy paragrafów", "dbmNGP");
    layout->addLayout(memos);
}

void TAnalysisWindow::showNames(const data::DataSet& rows)
{
    // A field the dataset does not have gives an empty text instead of an error, so the same call
    // serves grids that lack some of the names.
    auto text = [&rows](const char* field) {
        return rows.Active() && !rows.IsEmpty() && rows.FindField(field) ? rows.FieldByName(field).AsString().trimmed() : QString();
    };
    dbmNZZ->setPlainText(text("NAZWA_Z"));
    dbmNZF->setPlainText(text("NAZWA_ZF"));
    dbmNGP->setPlainText(text("NAZWA_GRPAR"));
}

void TAnalysisWindow::colourNameMemos(bool groups, bool tasks, bool sources, bool enable)
{
    for (auto [memo, shown] : {std::pair{dbmNGP, groups}, std::pair{dbmNZZ, tasks}, std::pair{dbmNZF, sources}}) {
        // Without `enable` the memo keeps whatever enabled state it had, and just its colour
        // follows the level.
        if (enable) memo->setEnabled(shown);
        QPalette p = memo->palette();
        // Both colours come from the window's palette, not the memo's: the memo's own Base may
        // still be the button face from an earlier call, and the window colour could then not be
        // restored.
        p.setColor(QPalette::Base, shown ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
        memo->setPalette(p);
    }
}

QHBoxLayout* TAnalysisWindow::footerRow()
{
    auto* row = new QHBoxLayout;
    sbtnCopy = new QPushButton(s("Kopiuj do schowka"), this);
    sbtnCopy->setObjectName(QStringLiteral("sbtnCopy"));
    sbtnDrukuj = new QPushButton(s("Drukuj"), this);
    sbtnDrukuj->setObjectName(QStringLiteral("sbtnDrukuj"));
    sbtnUstawWydruk = new QToolButton(this);
    sbtnUstawWydruk->setObjectName(QStringLiteral("sbtnUstawWydruk"));
    sbtnUstawWydruk->setText(QStringLiteral("..."));
    sbtnUstawWydruk->setToolTip(s("Ustawienia wydruku"));
    pnlFooter = new QLabel(this);
    pnlFooter->setObjectName(QStringLiteral("pnlFooter"));
    // A QLabel has no clicked signal, so its presses are caught by the window's eventFilter.
    pnlFooter->installEventFilter(this);
    btnZamknij = new QPushButton(s("Zamknij"), this);
    btnZamknij->setObjectName(QStringLiteral("btnZamknij"));
    row->addWidget(sbtnCopy);
    row->addWidget(sbtnDrukuj);
    row->addWidget(sbtnUstawWydruk);
    row->addWidget(pnlFooter, 1);
    row->addWidget(btnZamknij);
    ui::connectGuarded(sbtnCopy, &QPushButton::clicked, this, [this] { sbtnCopyClick(); });
    ui::connectGuarded(sbtnDrukuj, &QPushButton::clicked, this, [this] { sbtnDrukujClick(); });
    ui::connectGuarded(sbtnUstawWydruk, &QToolButton::clicked, this, [this] { sbtnUstawWydrukClick(); });
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { reject(); });
    return row;
}

// `names` gives the object names in a fixed order: date, pages, cents, size. The check boxes and
// the size row are created but not placed, so the caller has to add them to a layout of its own.
TCommonPrintOptions TAnalysisWindow::commonPrintOptions(QWidget* parent, const QStringList& sizes, const QString& size,
                                                        const std::array<const char*, 4>& names)
{
    TCommonPrintOptions o;
    auto box = [parent](const char* caption, const char* name, bool on) { return NamedCheck(s(caption), name, parent, on); };
    o.date = box("Datę wydruku", names[0], true);
    o.pages = box("Numeracje stron", names[1], true);
    o.cents = box("Kwoty z groszami", names[2], false);
    o.sizeRow = new QHBoxLayout;
    o.sizeRow->addWidget(new QLabel(s("Rozmiar czcionki"), parent));
    o.size = new QComboBox(parent);
    o.size->setObjectName(QLatin1String(names[3]));
    o.size->addItems(sizes);
    // In a list that cannot be edited this selects the matching entry; a size that is not among
    // `sizes` leaves the first entry selected.
    o.size->setCurrentText(size);
    o.sizeRow->addWidget(o.size);
    return o;
}

void TAnalysisWindow::addServicePanel(QBoxLayout* layout, const QStringList& datasets, int folded, int unfolded)
{
    scrlMaxSQL = new ui::CollapsibleBand(QStringLiteral("SQL"), this);
    scrlMaxSQL->setObjectName(QStringLiteral("scrlMaxSQL"));
    auto* sqlRow = new QHBoxLayout;
    cbqq = new QComboBox(scrlMaxSQL->content());
    cbqq->setObjectName(QStringLiteral("cbqq"));
    cbqq->addItems(datasets);
    Button1 = new QPushButton(s("pokaż"), scrlMaxSQL->content());
    Button1->setObjectName(QStringLiteral("Button1"));
    Label51 = new QLabel(scrlMaxSQL->content());
    Label51->setObjectName(QStringLiteral("Label51"));
    sqlRow->addWidget(cbqq);
    sqlRow->addWidget(Button1);
    sqlRow->addWidget(Label51, 1);
    Memo1 = new QPlainTextEdit(scrlMaxSQL->content());
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    scrlMaxSQL->contentLayout()->addLayout(sqlRow);
    scrlMaxSQL->contentLayout()->addWidget(Memo1);
    // With `unfolded` at 0 the band takes its width from the layout; otherwise it switches between
    // two fixed widths as it folds and stands at the left.
    if (unfolded > 0) {
        const auto width = [this, folded, unfolded](bool on) { scrlMaxSQL->setFixedWidth(on ? unfolded : folded); };
        ui::connectGuarded(scrlMaxSQL, &ui::CollapsibleBand::expandedChanged, this, width);
        // Set once by hand, so that the folded width holds from the start and does not depend on a
        // change signal being sent.
        width(false);
    }
    scrlMaxSQL->setExpanded(false);
    // The panel is built outside service mode too and merely hidden, so its widget pointers are
    // valid either way.
    scrlMaxSQL->setVisible(context_.serviceMode);
    if (unfolded > 0) layout->addWidget(scrlMaxSQL, 0, Qt::AlignLeft);
    else layout->addWidget(scrlMaxSQL);
    ui::connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TAnalysisWindow::Button1Click()
{
    const QString name = cbqq->currentText();
    data::QueryDataSet* q = module_.ServiceDataSet(name);
    // A name the module does not know gives nullptr and reads as "NOT ACTIVE", like a dataset that
    // is closed.
    Label51->setText(q && q->Active() ? QStringLiteral("ACTIVE") : QStringLiteral("NOT ACTIVE"));
    Memo1->setPlainText(module_.ServiceText(name));
}

void TAnalysisWindow::copyToClipboard(int rows, const std::function<QString(const std::function<void()>& step)>& text)
{
    ui::ShowWaitMessage(kCopyingMessage, true);
    // The destructor takes the wait window down on every way out, also when building the text
    // throws.
    struct Hide {
        ~Hide() { ui::HideWaitMessage(); }
    } hide;
    ui::SetWaitProgressMax(rows);
    // The text is complete before the clipboard is touched, so a failure while building it leaves
    // the clipboard's former content. `text` has to call the step once a row for the progress to
    // reach `rows`.
    QGuiApplication::clipboard()->setText(text([] { ui::StepWaitProgress(); }));
}

// Strictly more than the limit: after five clicks the preview still opens, after six the designer.
bool TAnalysisWindow::designerNext() const { return FooterClicks > kDesignerClicks; }

void TAnalysisWindow::showPrint(report::Report& report)
{
    const bool designer = designerNext();
    // A `show` set in the context replaces both of the report's own ways and is told which one was
    // asked for.
    if (context_.show) context_.show(report, designer, this);
    else if (designer) report.DesignReport(this);
    else report.ShowReport(this);
}

bool TAnalysisWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The second press of a quick double click arrives as MouseButtonDblClick, so it is passed on
    // below and not counted.
    if (watched == pnlFooter && event->type() == QEvent::MouseButtonPress)
        return ui::GuardedEvent(this, [this] {
            ++FooterClicks;
            return true;
        });
    return QDialog::eventFilter(watched, event);
}

}  // namespace tarvo::analysis
