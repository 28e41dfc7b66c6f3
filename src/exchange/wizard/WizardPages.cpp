/*
 * Builds the pages the exchange wizards have in common and carries out the small amount of work
 * behind them. The welcome page comes first, because it loads the settings that decide whether the
 * transfer panel is shown and which the file page's open dialog reads later. Leaving it can place
 * a fetched file in the line edit of the file page. The other builders add widgets to a page
 * layout and return pointers to them, with ownership staying with the Qt parents. The resolution
 * lists keep their ids in the cells themselves, which is how a refill finds the row that was
 * current.
 */
#include "exchange/wizard/WizardPages.h"
#include "platform/data/NumberFormat.h"

#include "core/admin/ParamsPB.h"
#include "exchange/folders/ExchangeFolders.h"
#include "exchange/transfer/TransferRunner.h"
#include "exchange/wizard/ExportRunner.h"
#include "exchange/wizard/WizardFrame.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::exchange {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// The layout must already be installed on a widget, as AddPage does, otherwise there is no parent
// to give the new controls.
QWidget* owner(QVBoxLayout* page) { return page->parentWidget(); }

// Where a row of a page goes: into a group of its title (a row of its own), or without a title
// into `plain` on the page itself.
std::pair<QWidget*, QBoxLayout*> rowOf(QVBoxLayout* page, const QString& groupTitle, QBoxLayout* plain)
{
    // The returned widget is the parent for the controls and the returned layout is where they are
    // added; both change together when a title calls for a group box.
    if (groupTitle.isEmpty()) return {owner(page), plain};
    auto* g = new QGroupBox(groupTitle, owner(page));
    page->addWidget(g);
    return {g, new QHBoxLayout(g)};
}

// "Opis|*.ext|Opis|*.*" as the dialog's filters; a description that names its pattern is kept.
QStringList nameFilters(const QString& filter)
{
    // The parts are read in pairs: "XML|*.xml|Wszystkie (*.*)|*.*" becomes "XML (*.xml)" and
    // "Wszystkie (*.*)". In a longer list an unpaired last part is dropped.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < int(parts.size()); i += 2)
        out << (parts[i].contains(QLatin1Char('(')) ? parts[i] : parts[i] + s(" (") + parts[i + 1] + QLatin1Char(')'));
    // A text without any separator counts as a finished filter; an empty one falls back to XML
    // files.
    if (parts.size() == 1 && !parts[0].isEmpty()) out << parts[0];
    return out.isEmpty() ? QStringList{s("Pliki XML (*.xml)")} : out;
}

}  // namespace

void ReadExchangeSettings(core::TParamsPB& params) { params.Load(); }

TWelcomePage::TWelcomePage(QVBoxLayout* page, core::TParamsPB& params, const QString& text) : page_(page)
{
    // The load must come before the runner is built, since the runner gets its switches and
    // folders from these fields. The answer is kept, so later changes to the settings do not
    // affect this page.
    ReadExchangeSettings(params);
    transferOn_ = TTransferRunner({params.WysFTP, params.ProgFTP, params.MainPath, params.ExportDir}).Enabled();
    this->text = new QLabel(text, owner(page));
    this->text->setObjectName(s("lblInfo"));
    this->text->setWordWrap(true);
    page->addWidget(this->text);
    page->addStretch();
}

void TWelcomePage::AddTransferPanel(db::Connection& conn, TWelcomeTransfer transfer)
{
    // The callbacks are stored in this object and the click handler below captures this, so the
    // page object must stay at its address for as long as the button can be clicked.
    transfer_ = std::move(transfer);
    QWidget* p = owner(page_);
    panel = new QGroupBox(s("Wybierz jednostkę budżetową dla ktorej  chcesz zaimportować dokument"), p);
    panel->setObjectName(s("pnlJednostka"));
    auto* pl = new QVBoxLayout(panel);
    units = new QComboBox(panel);
    units->setObjectName(s("lcJBList"));
    pl->addWidget(units);
    fetchAll = new QPushButton(s("Sprawdź  nowe pliki na serwerze FTP"), p);
    fetchAll->setObjectName(s("btnListaFTP"));
    fetchAll->setAutoDefault(false);
    // Under the introduction, above the stretch.
    page_->insertWidget(page_->count() - 1, panel);
    // The constructor left the text and the stretch, two items, so the panel went in at 1. Now
    // there are three and the button goes in at 2, with the stretch still last.
    page_->insertWidget(page_->count() - 1, fetchAll);
    panel->setVisible(transferOn_);
    fetchAll->setVisible(transferOn_);
    if (transferOn_) {
        // Noted before the query runs, so that a transaction the caller already had open is left
        // to the caller and not committed here.
        const bool open = conn.inTransaction();
        db::Statement q(conn, s("SELECT KOD_JB, NAZWA FROM PB_S_JB ORDER BY KOD_JB, NAZWA"));
        q.execute();
        while (q.next()) {
            const QString kod = q.value(0).toString().trimmed();
            // The trimmed code goes in as item data, so Leave can pass it on without taking the
            // displayed text apart.
            units->addItem(kod + s(" - ") + q.value(1).toString().trimmed(), kod);
        }
        // The statement is closed first so that no open cursor remains when the transaction is
        // committed.
        q.close();
        // The list is the page's own reading: what it began it ends.
        if (!open && conn.inTransaction()) conn.commit();
        units->setCurrentIndex(transfer_.firstUnitChosen && units->count() > 0 ? 0 : -1);
    }
    ui::connectGuarded(fetchAll, &QPushButton::clicked, fetchAll, [this] {
        ui::WaitCursor wait;
        try {
            if (transfer_.fetchAll) transfer_.fetchAll();
        } catch (const TExchangeFolderError& e) {
            ui::dialogs().error(e.message());
        }
    });
}

void TWelcomePage::Leave(QLineEdit* file)
{
    // Without a fetch callback this does nothing, which also covers a page whose transfer panel
    // was never added.
    if (!transferOn_ || !transfer_.fetchUnit) return;
    ui::WaitCursor wait;
    try {
        // With no unit selected the callback gets an empty code. An empty answer leaves a path
        // already in the field untouched, and so does a folder error, which is just reported.
        const QString fetched = transfer_.fetchUnit(units && units->currentIndex() >= 0 ? units->currentData().toString() : QString());
        if (!fetched.isEmpty()) file->setText(fetched);
    } catch (const TExchangeFolderError& e) {
        ui::dialogs().error(e.message());
    }
}

TFilePage MakeFilePage(QVBoxLayout* page, core::TParamsPB& params, const TFilePageSpec& spec)
{
    QWidget* p = owner(page);
    TFilePage out;
    if (!spec.text.isEmpty()) page->addWidget(new QLabel(spec.text, p));
    QBoxLayout* plain = nullptr;
    if (spec.groupTitle.isEmpty()) {
        // The plain row is needed just for a page without a group; with a title, rowOf makes the
        // row inside the group and this pointer stays null.
        plain = new QHBoxLayout;
        page->addLayout(plain);
    }
    const auto [holder, row] = rowOf(page, spec.groupTitle, plain);
    out.file = new QLineEdit(holder);
    out.file->setObjectName(QLatin1String(spec.edit));
    out.browse = new QPushButton(s("..."), holder);
    out.browse->setObjectName(QLatin1String(spec.button));
    out.browse->setAutoDefault(false);
    row->addWidget(out.file, 1);
    row->addWidget(out.browse);
    QLineEdit* file = out.file;
    // The settings are captured by reference and must outlive the button, while the page
    // description is copied. The copy still holds plain character pointers, so the names in it
    // must stay valid too, as string literals do.
    ui::connectGuarded(out.browse, &QPushButton::clicked, out.browse, [file, &params, spec] {
        // If the export folder cannot be determined, the dialog still opens, starting from the
        // configured path, and the user can browse from there.
        QString folder = params.ExportDir;
        try {
            folder = GetExportDir(params);
        } catch (const TExchangeFolderError&) {
        }
        QFileDialog d(file->window(), spec.dialogTitle, folder);
        d.setObjectName(QLatin1String(spec.dialogName));
        d.setOption(QFileDialog::DontUseNativeDialog);
        d.setFileMode(QFileDialog::ExistingFile);
        QStringList filters{s("Pliki XML (*.xml)")};
        if (spec.allFilesToo) filters << s("Wszystkie pliki (*.*)");
        d.setNameFilters(filters);
        d.setDefaultSuffix(s("xml"));
        if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) file->setText(d.selectedFiles().first());
    });
    return out;
}

TShowBoxes MakeShowBoxes(QVBoxLayout* page, const TShowBoxSpec& spec)
{
    // Passing the page itself as the plain layout puts untitled boxes one under another; a titled
    // group lays them out side by side.
    const auto [holder, row] = rowOf(page, spec.groupTitle, page);
    auto make = [&](const std::optional<TShowBox>& b) -> QCheckBox* {
        // A box that is not offered stays null, and Ticked reads null as not ticked.
        if (!b) return nullptr;
        auto* c = new QCheckBox(b->text, holder);
        c->setObjectName(QLatin1String(b->name));
        row->addWidget(c);
        return c;
    };
    TShowBoxes out;
    out.tasks = make(spec.tasks);
    out.sources = make(spec.sources);
    out.types = make(spec.types);
    // The stretch pushes the boxes of a group to the left. The page's own layout gets none, so
    // whatever is added after the boxes follows them directly.
    if (row != page) row->addStretch();
    return out;
}

TShowBoxSpec MappingShowBoxes(const QString& groupTitle, const char* tasks, const char* sources, const char* types)
{
    TShowBoxSpec spec{groupTitle};
    if (tasks) spec.tasks = TShowBox{s("zadań"), tasks};
    if (sources) spec.sources = TShowBox{s("źródeł finansowania "), sources};
    if (types) spec.types = TShowBox{s("typy źródeł finansowania"), types};
    return spec;
}

bool Ticked(const QCheckBox* box) { return box && box->isChecked(); }

TResolutionPage MakeResolutionPage(QVBoxLayout* page, const QString& assignText)
{
    QWidget* p = owner(page);
    const QStringList columns{s("Data Rozp."), s("Status"), s("Typ"), s("Nr Uchwały"), s("Data Uchwały")};
    TResolutionPage out;
    page->addWidget(new QLabel(s("Uchwały z pliku importowanego"), p));
    out.fileList = MakeWizardGrid(p, "DBGrid_UchwalaImp", columns);
    page->addWidget(out.fileList, 1);
    auto* row = new QHBoxLayout;
    out.assign = new QPushButton(assignText, p);
    out.assign->setObjectName(s("btnPrzypisz"));
    out.undo = new QPushButton(s("Cofnij "), p);
    out.undo->setObjectName(s("btnCofnij"));
    for (QPushButton* b : {out.assign, out.undo}) {
        // Keeps Enter with the wizard's default button while one of these has the focus.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    row->addStretch();
    page->addLayout(row);
    page->addWidget(new QLabel(s("Uchwały "), p));
    out.ownList = MakeWizardGrid(p, "DBGrid_Uchwala", columns);
    page->addWidget(out.ownList, 1);
    return out;
}

QString DayText(const QVariant& date)
{
    const QDate d = date.toDate();
    // The limit excludes 1900 itself: 31.12.1900 gives an empty text and 01.01.1901 is shown.
    return d.isValid() && d.year() > 1900 ? d.toString(data::kDateFormat) : QString();
}

void FillResolutionList(QTableWidget* g, const std::vector<TResolutionRow>& rows, const std::function<QString(const TResolutionRow&)>& status,
                        const std::function<QString(const TResolutionRow&)>& kind)
{
    // Blocks the signals of the table widget, so handlers of its current cell do not run during
    // the refill and callers must update dependent controls themselves. The model is a separate
    // object and still signals, so the column refit of MakeWizardGrid works.
    const QSignalBlocker block(g);
    // The id has to be read before the cells that hold it are replaced.
    const int before = CurrentResolution(g);
    g->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const TResolutionRow& u = rows[size_t(r)];
        g->setItem(r, 0, WizardCell(DayText(u.datarozp)));
        g->setItem(r, 1, WizardCell(status(u)));
        g->setItem(r, 2, WizardCell(kind(u)));
        g->setItem(r, 3, WizardCell(u.nrU));
        g->setItem(r, 4, WizardCell(DayText(u.dataU)));
        // Just column 0 carries the id, and CurrentResolution looks there whichever cell of the
        // row is current.
        g->item(r, 0)->setData(Qt::UserRole, u.id);
    }
    if (rows.empty()) return;
    // With id 8 current, a refill with ids 5, 8, 9 selects row 1; if 8 is gone, row 0 is selected.
    // An id of 0 means nothing was current before and is not searched for.
    int current = 0;
    for (int r = 0; r < int(rows.size()); ++r)
        if (before != 0 && rows[size_t(r)].id == before) current = r;
    g->setCurrentCell(current, 0);
}

int CurrentResolution(const QTableWidget* g)
{
    const int r = g->currentRow();
    // A current row without an item in column 0 also counts as no resolution.
    return r >= 0 && g->item(r, 0) ? g->item(r, 0)->data(Qt::UserRole).toInt() : 0;
}

void TSummaryPage::SetLines(const QString& text) const
{
    // MakeSummaryPage creates one of the two, so a single call serves either form.
    if (memo) memo->setPlainText(text);
    if (label) label->setText(text);
}

TSummaryPage MakeSummaryPage(QVBoxLayout* page, const char* name, bool memo)
{
    TSummaryPage out;
    if (memo) {
        out.memo = new QPlainTextEdit(owner(page));
        out.memo->setObjectName(QLatin1String(name));
        out.memo->setReadOnly(true);
        page->addWidget(out.memo);
    } else {
        out.label = new QLabel(owner(page));
        out.label->setObjectName(QLatin1String(name));
        page->addWidget(out.label);
        // A label needs the stretch to stay at the top, whereas the memo fills the page by itself.
        page->addStretch();
    }
    return out;
}

QLabel* MakeRunPage(QVBoxLayout* page, const char* name)
{
    auto* l = new QLabel(owner(page));
    l->setObjectName(QLatin1String(name));
    page->addWidget(l);
    page->addStretch();
    return l;
}

QString ChooseSaveFile(QWidget* parent, const TSaveRequest& r)
{
    QFileDialog d(parent, r.title, r.folder);
    d.setObjectName(s("dlgZapisz"));
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setAcceptMode(QFileDialog::AcceptSave);
    if (!r.filter.isEmpty()) {  // without one the proposed name carries its own extension
        d.setNameFilters(nameFilters(r.filter));
        d.setDefaultSuffix(s("xml"));
    }
    d.selectFile(r.name);
    // Cancelling and accepting without a file both return an empty path, so callers have one case
    // to test.
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
    return d.selectedFiles().first();
}

}  // namespace tarvo::exchange
