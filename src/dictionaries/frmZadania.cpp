/*
 * Runs the task window over the shared module's datasets, as a browsable dictionary or as a form
 * for one task. ShowZadania holds the module, builds the window, opens the datasets and calls
 * Prepare before exec. Filter changes go into choices_, which the module reaches through
 * ZadaniaWindow, and then into OpenTaskList, which puts its own statement on qryPB_ZADANIA_GL. The
 * row being edited lives in that dataset, so save, cancel and closeEvent decide its fate before
 * the window goes.
 */
#include "dictionaries/frmZadania.h"

#include "core/mainwindow/dmMain.h"
#include "dictionaries/dtmSlwB.h"
#include "dictionaries/frmWybJed.h"
#include "platform/data/TableModel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/NavigatorBar.h"
#include "platform/ui/RichTextEdit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvo::dictionaries {

namespace {

// The labels with Polish letters are UTF-8 literals; a Latin-1 conversion would garble them.
QString s(const char* t) { return QString::fromUtf8(t); }

// Field of qryPB_ZADANIA and the title of its tab. These yearly texts sit in another dataset than
// OPIS and CEL, so an edit in them is posted separately, in closeEvent.
const char* const kTexts[][2] = {{"STAN_FP", "Stan formalno-prawny"}, {"STAN_DT", "Dok. techniczna"}, {"ZAAWANS", "Zaawansowanie"},
                                 {"ZAKRES_RB", "Zakres rzeczowy na rok bieżący"}, {"ZAKRES_N", "Zakres rzeczowy na lata następne"}};

}  // namespace

// The module gets a pointer to choices_, a member of this window, and callbacks that use its
// widgets. Both are handed over only after build() has created those widgets, and the destructor
// must take the pointer back.
TfrmZadania::TfrmZadania(TdtmSlwB& dm, const TZadaniaOptions& options, QWidget* parent)
    : QDialog(parent), dm_(dm), options_(options)
{
    setObjectName(QStringLiteral("frmZadania"));
    setWindowTitle(QStringLiteral("Zadania"));
    build();
    dm_.ZadaniaWindow = &choices_;
    choices_.focusCode = [this] { edKod->setFocus(); };
    choices_.refreshParents = [this] { OpenParentList(); };
}

TfrmZadania::~TfrmZadania()
{
    // Cleared first, so that nothing the module does during the cancel below reads choices that
    // are about to die. The cancel comes before the statement is given back, because that closes
    // the dataset.
    dm_.ZadaniaWindow = nullptr;
    if (dm_.qryPB_ZADANIA_GL.Active() && dm_.qryPB_ZADANIA_GL.IsEditing()) dm_.qryPB_ZADANIA_GL.Cancel();
    listStatement_.reset();
}

void TfrmZadania::build()
{
    auto* top = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    top->addWidget(PageControl);

    tsZadania = new QWidget;
    auto* zl = new QVBoxLayout(tsZadania);
    auto* filters = new QHBoxLayout;
    rbRzeczowe = new QRadioButton(QStringLiteral("Rzeczowe (dochody/wydatki)"));
    rbFinansowe = new QRadioButton(QStringLiteral("Finansowe (przychody/rozchody)"));
    rbRzeczowe->setChecked(true);
    cbFlowFilter = new QComboBox;
    rbAktualne = new QRadioButton(QStringLiteral("Aktualne"));
    rbWszystkie = new QRadioButton(QStringLiteral("Wszystkie "));
    rbAktualne->setChecked(true);
    edHistDate = new QDateEdit(options_.today);
    edHistDate->setCalendarPopup(true);
    auto* rf = new QGroupBox;
    auto* rfl = new QVBoxLayout(rf);
    rfl->addWidget(rbRzeczowe);
    rfl->addWidget(rbFinansowe);
    auto* hist = new QGroupBox(s("Historia zadań"));
    auto* hl = new QVBoxLayout(hist);
    hl->addWidget(edHistDate);
    hl->addWidget(rbAktualne);
    hl->addWidget(rbWszystkie);
    // Hiding the box leaves its widgets working: without versioning the list is still built with
    // rbAktualne checked and with the date held in edHistDate.
    hist->setVisible(options_.versioning);
    filters->addWidget(rf);
    filters->addWidget(cbFlowFilter);
    filters->addWidget(hist);
    zl->addLayout(filters);
    gridZad = new ui::DataGrid(&dm_.qryPB_ZADANIA_GL, tsZadania);
    gridZad->setObjectName(QStringLiteral("gridZad"));
    // Shading is computed per row when the grid paints, not stored in the data, so a change of the
    // history date shows only after a repaint. OpenTaskList asks for one at its end.
    gridZad->tableModel()->cellRole = [this](int row, int, int role) -> QVariant {
        if (role == Qt::BackgroundRole && greyRow(row)) return QColor(Qt::lightGray);
        return {};
    };
    zl->addWidget(gridZad);
    PageControl->addTab(tsZadania, QStringLiteral("Zadania"));

    tsOpis = new QWidget;
    auto* ol = new QVBoxLayout(tsOpis);
    auto* form = new QFormLayout;
    edKod = new ui::DBLineEdit;
    edKod->bind(&dm_.qryPB_ZADANIA_GL, QStringLiteral("KOD_Z"));
    edNazwa = new ui::DBLineEdit;
    edNazwa->bind(&dm_.qryPB_ZADANIA_GL, QStringLiteral("NAZWA"));
    form->addRow(QStringLiteral("Symbol"), edKod);
    form->addRow(QStringLiteral("Nazwa"), edNazwa);
    btnUnit = new QPushButton(s("Jednostka realizująca"));
    form->addRow(QString(), btnUnit);
    rbFlow1 = new QRadioButton;
    rbFlow2 = new QRadioButton;
    rbKindM = new QRadioButton(s("M - majątkowe"));
    rbKindB = new QRadioButton(s("B - bieżące"));
    auto* flowBox = new QGroupBox(s("Przepływ"));
    auto* fbl = new QHBoxLayout(flowBox);
    fbl->addWidget(rbFlow1);
    fbl->addWidget(rbFlow2);
    auto* kindBox = new QGroupBox(QStringLiteral("Rodzaj"));
    auto* kbl = new QHBoxLayout(kindBox);
    kbl->addWidget(rbKindM);
    kbl->addWidget(rbKindB);
    form->addRow(flowBox);
    form->addRow(kindBox);
    ol->addLayout(form);
    auto* texts = new QTabWidget;
    reOpis = new ui::DBRichEdit;
    reOpis->bind(&dm_.qryPB_ZADANIA_GL, QStringLiteral("OPIS"));
    reCel = new ui::DBRichEdit;
    reCel->bind(&dm_.qryPB_ZADANIA_GL, QStringLiteral("CEL"));
    texts->addTab(reOpis, QStringLiteral("Opis"));
    texts->addTab(reCel, QStringLiteral("Cel Zadania"));
    for (const auto& t : kTexts) {
        auto* e = new ui::DBRichEdit;
        e->bind(&dm_.qryPB_ZADANIA, QLatin1String(t[0]));
        texts->addTab(e, s(t[1]));
    }
    ol->addWidget(texts);
    PageControl->addTab(tsOpis, QStringLiteral("Opis"));

    auto* bottom = new QHBoxLayout;
    navZad = new ui::NavigatorBar;
    navZad->setDataSet(&dm_.qryPB_ZADANIA_GL);
    btnNowaWersja = new QPushButton(QStringLiteral("Nowa wersja"));
    btnZapisz = new QPushButton(QStringLiteral("Zapisz"));
    btnAnuluj = new QPushButton(QStringLiteral("Anuluj"));
    btnClose = new QPushButton(QStringLiteral("Zamknij"));
    bottom->addWidget(navZad);
    bottom->addWidget(btnNowaWersja);
    bottom->addStretch();
    bottom->addWidget(btnZapisz);
    bottom->addWidget(btnAnuluj);
    bottom->addWidget(btnClose);
    top->addLayout(bottom);
    // The dictionary layout is the default; Prepare swaps these two buttons in when the window
    // serves a single task.
    btnZapisz->hide();
    btnAnuluj->hide();
    relabelFlows();

    // Connected last, so that the defaults set above do not open the list while the window is
    // still being built. One signal per radio pair is enough: the buttons exclude each other, so
    // rbFinansowe toggles whichever of the two is clicked.
    ui::connectGuarded(rbFinansowe, &QRadioButton::toggled, this, [this](bool) {
        choices_.financial = rbFinansowe->isChecked();
        relabelFlows();
        OpenTaskList();
    });
    ui::connectGuarded(cbFlowFilter, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Position 0 is all flows, 1 and 2 are the captions of rbFlow1 and rbFlow2: choosing "W -
        // wydatki" stores 2. A combo without a selection reports -1, which counts as 0.
        choices_.flow = qMax(0, i);
        OpenTaskList();
    });
    ui::connectGuarded(rbWszystkie, &QRadioButton::toggled, this, [this](bool) { OpenTaskList(); });
    ui::connectGuarded(edHistDate, &QDateEdit::dateChanged, this, [this](QDate) { OpenTaskList(); });
    ui::connectGuarded(btnZapisz, &QPushButton::clicked, this, [this] { save(); });
    ui::connectGuarded(btnAnuluj, &QPushButton::clicked, this, [this] { cancel(); });
    ui::connectGuarded(btnClose, &QPushButton::clicked, this, [this] { close(); });
    ui::connectGuarded(btnNowaWersja, &QPushButton::clicked, this, [this] { newVersion(); });
    ui::connectGuarded(btnUnit, &QPushButton::clicked, this, [this] { pickUnit(); });
}

// The same two buttons and filter entries serve both kinds of task, so their captions follow
// choices_.financial, which must be set before the call.
void TfrmZadania::relabelFlows()
{
    const bool fin = choices_.financial;
    rbFlow1->setText(fin ? QStringLiteral("P - przychody") : QStringLiteral("D - dochody"));
    rbFlow2->setText(fin ? QStringLiteral("R - rozchody") : QStringLiteral("W - wydatki"));
    // Clearing and refilling would signal index changes and reopen the list each time. The
    // position is kept rather than the text: 2 stays 2 while "W - wydatki" becomes "R - rozchody",
    // so choices_.flow remains valid. The first call finds the combo empty, and -1 becomes 0.
    const QSignalBlocker block(cbFlowFilter);
    const int at = qMax(0, cbFlowFilter->currentIndex());
    cbFlowFilter->clear();
    cbFlowFilter->addItems({QStringLiteral("-- wszystkie --"), rbFlow1->text(), rbFlow2->text()});
    cbFlowFilter->setCurrentIndex(at);
}

// Must run before exec, with the datasets already opened. The mode and ids are stored first
// because the task list is built from them; a row is appended or located only once that list is
// open.
void TfrmZadania::Prepare(int mode, int idZadania, int idZhist, const QString& rf, int idJb, int idSpraw)
{
    choices_.mode = mode;
    idZadania_ = idZadania;
    idZhist_ = idZhist;
    idJb_ = idJb;
    idSpraw_ = idSpraw;
    if (rf == QLatin1String("F")) {
        // The handler's work is done by hand here with the signal blocked, so that the list is
        // opened once, below, when the date and unit are set too.
        const QSignalBlocker block(rbFinansowe);
        rbFinansowe->setChecked(true);
        choices_.financial = true;
        relabelFlows();
    }
    if (mode >= 1 && mode <= 4) {
        // The resolution's date, not the picker's.
        data::DataSet& u = dm_.Main().qryUchwaly;
        // With no resolution current the picker keeps the date it was built with. The signal is
        // blocked for the same reason as above.
        if (u.Active() && !u.IsEmpty()) {
            const QSignalBlocker block(edHistDate);
            edHistDate->setDate(u.FieldByName(QStringLiteral("DATA_U")).AsDate());
        }
        choices_.unit = idJb;
    }
    OpenTaskList();
    OpenParentList();
    RefreshTaskDetails();
    // Modes 0 and 5 browse the whole list. The others work on one task, ended by "Zapisz" or
    // "Anuluj" instead of the navigator and "Zamknij".
    const bool dictionary = mode == 0 || mode == 5;
    if (!dictionary) {
        // removeTab does not delete the page, so the grid, the filters and edHistDate on it can
        // still be used by OpenTaskList and HistoryDate.
        PageControl->removeTab(PageControl->indexOf(tsZadania));
        PageControl->setCurrentWidget(tsOpis);
        navZad->hide();
        btnClose->hide();
        btnNowaWersja->hide();
        btnZapisz->show();
        btnAnuluj->show();
    }
    if (mode >= 1 && mode <= 3) {
        const int zhist = AppendTaskRow(dm_, mode, idZadania, idZhist, idSpraw, idJb);
        // Modes 2 and 3 keep the version id of the row just appended. Mode 1 leaves idZhist_ alone
        // and takes its task id in save(), after the post.
        if (mode != 1) idZhist_ = zhist;
    } else if (mode == 4) {
        dm_.qryPB_ZADANIA_GL.Locate(QStringLiteral("ID_ZADANIA;ID_ZHIST"), {idZadania, idZhist});
    }
    // Called a second time because the append or the locate has changed the current row.
    RefreshTaskDetails();
}

QDate TfrmZadania::HistoryDate() const { return edHistDate->date(); }

void TfrmZadania::OpenTaskList()
{
    data::QueryDataSet& gl = dm_.qryPB_ZADANIA_GL;
    // Replacing the statement closes the dataset and would lose an unfinished row, so it is posted
    // first. If the post fails, the list stays as it is with the row still in edit.
    if (gl.Active() && gl.IsEditing() && !ui::runDataAction([&] { gl.Post(); })) return;
    // A task can be listed in several versions, so the row to return to is remembered by task id
    // and version id together.
    QVariantList key;
    if (gl.Active() && !gl.IsEmpty())
        key = {gl.FieldByName(QStringLiteral("ID_ZADANIA")).Value(), gl.FieldByName(QStringLiteral("ID_ZHIST")).Value()};
    TTaskListSpec spec;
    spec.mode = choices_.mode;
    spec.versioning = options_.versioning;
    spec.current = rbAktualne->isChecked();
    spec.historyDate = HistoryDate();
    spec.idZadania = idZadania_;
    spec.idZhist = idZhist_;
    spec.idJb = idJb_;
    spec.choices = choices_;
    const TSqlText t = BuildTaskList(spec);
    // The old replacement must end before the new one is made. Otherwise the new object would save
    // this window's previous statement as the module's, and the old one, destroyed by the
    // assignment, would put the module's statement over the new text.
    listStatement_.reset();
    listStatement_ = std::make_unique<TReplacedStatement>(gl, t.sql);
    for (auto it = t.params.begin(); it != t.params.end(); ++it) gl.SetParam(it.key(), it.value());
    ui::runDataAction([&] {
        gl.Open();
        // The remembered row may be filtered out by the new choices; the list then starts at its
        // first row.
        if (key.isEmpty() || !gl.Locate(QStringLiteral("ID_ZADANIA;ID_ZHIST"), key)) gl.First();
    });
    gridZad->viewport()->update();
}

void TfrmZadania::OpenParentList()
{
    const QString flow = rbFlow1->isChecked() ? rbFlow1->text() : rbFlow2->isChecked() ? rbFlow2->text() : QString();
    const TSqlText t = BuildParentList(options_.versioning, HistoryDate(), flow);
    data::QueryDataSet& p = dm_.qryZADANIA_PARENT;
    p.SetSql(t.sql);
    for (auto it = t.params.begin(); it != t.params.end(); ++it) p.SetParam(it.key(), it.value());
    ui::runDataAction([&] { p.Open(); });
    // Taken from the row the list stands on after opening; empty when the list is empty or could
    // not be opened, so no code from an earlier list survives.
    choices_.parentKod = p.Active() && !p.IsEmpty() ? p.FieldByName(QStringLiteral("KOD_Z")).AsString() : QString();
}

void TfrmZadania::OpenSubtaskList()
{
    if (!choices_.parents) return;
    data::DataSet& gl = dm_.qryPB_ZADANIA_GL;
    // Without a current task the query runs for id 0, so that the subtasks of a task shown before
    // do not stay on display.
    const int id = gl.Active() && !gl.IsEmpty() ? gl.FieldByName(QStringLiteral("ID_ZADANIA")).AsInteger() : 0;
    const TSqlText t = BuildSubtaskList(options_.versioning, HistoryDate(), id);
    data::QueryDataSet& q = dm_.qryZADANIA_POD;
    q.SetSql(t.sql);
    for (auto it = t.params.begin(); it != t.params.end(); ++it) q.SetParam(it.key(), it.value());
    ui::runDataAction([&] { q.Open(); });
}

// Brings the buttons in line with the current row: PRZEPLYW "D" or "P" is the first flow, "W" or
// "R" the second. The subtask list depends on the same row and is reopened at the end.
void TfrmZadania::RefreshTaskDetails()
{
    data::DataSet& gl = dm_.qryPB_ZADANIA_GL;
    const bool has = gl.Active() && !gl.IsEmpty();
    const QString flow = has ? gl.FieldByName(QStringLiteral("PRZEPLYW")).AsString() : QString();
    rbFlow1->setChecked(flow == QLatin1String("D") || flow == QLatin1String("P"));
    rbFlow2->setChecked(flow == QLatin1String("W") || flow == QLatin1String("R"));
    const QString kind = has ? gl.FieldByName(QStringLiteral("RODZAJ")).AsString() : QString();
    rbKindM->setChecked(kind == QLatin1String("M"));
    rbKindB->setChecked(kind == QLatin1String("B"));
    // A copied code, flow and kind stay as the version they came from.
    const bool locked = choices_.mode == 2 || choices_.mode == 3;
    edKod->setReadOnly(locked);
    for (QRadioButton* r : {rbFlow1, rbFlow2, rbKindM, rbKindB}) r->setEnabled(!locked);
    btnUnit->setEnabled(!locked);
    OpenSubtaskList();
}

// Tells whether a version is not in force on the history date. Both ends count as valid and an
// empty DATAH_DO means open-ended: a version from 2024-01-01 to 2024-12-31 is plain on the last
// day and grey on 2025-01-01. A negative ID_UCHWALY greys the row on any date, but a row without
// DATAH_OD is never grey.
bool TfrmZadania::greyRow(int row) const
{
    const data::DataSet& gl = dm_.qryPB_ZADANIA_GL;
    if (!options_.versioning || !gl.Active()) return false;
    // Read by row number, since the grid paints rows other than the current one and moving the
    // dataset would disturb the edit.
    const auto value = [&](const char* name) { return gl.ValueAt(row, gl.FieldByName(QLatin1String(name)).Index()); };
    const QDate from = value("DATAH_OD").toDate();
    if (!from.isValid()) return false;
    const QDate to = value("DATAH_DO").toDate();
    const QDate d = HistoryDate();
    return d < from || (to.isValid() && d > to) || value("ID_UCHWALY").toInt() < 0;
}

void TfrmZadania::save()
{
    data::DataSet& gl = dm_.qryPB_ZADANIA_GL;
    if (!gl.Active()) return;
    data::DataSet& u = dm_.Main().qryUchwaly;
    const int idUchwaly = u.Active() && !u.IsEmpty() ? u.FieldByName(QStringLiteral("ID_UCHWALY")).AsInteger() : 0;
    // The date is checked before the post, even when the row is not in edit; a refusal leaves the
    // window open and the row as it was. Without a current resolution the check gets id 0.
    if (!gl.IsEmpty() && !CheckVersionDate(dm_, idUchwaly, gl.FieldByName(QStringLiteral("ID_ZADANIA")).AsInteger(),
                                           gl.FieldByName(QStringLiteral("DATAH_OD")).AsDate()))
        return;
    if (gl.IsEditing() && !ui::runDataAction([&] { gl.Post(); })) return;
    // The task's own id, as its post gave it.
    if (choices_.mode == 1 && !gl.IsEmpty()) idZadania_ = gl.FieldByName(QStringLiteral("ID_ZADANIA")).AsInteger();
    // Set only after the post succeeded; ShowZadania returns an id only when this flag and the
    // accepted result agree.
    confirmed_ = true;
    accept();
}

void TfrmZadania::cancel()
{
    data::DataSet& gl = dm_.qryPB_ZADANIA_GL;
    // The row leaves edit before the dialog is rejected, since closeEvent refuses to close over a
    // row in edit.
    if (gl.Active() && gl.IsEditing()) gl.Cancel();
    confirmed_ = false;
    reject();
}

void TfrmZadania::newVersion()
{
    data::DataSet& gl = dm_.qryPB_ZADANIA_GL;
    // An unfinished row has to be saved or dropped first, as the new version is copied from the
    // current row's stored ids.
    if (!gl.Active() || gl.IsEmpty() || gl.IsEditing()) return;
    PageControl->setCurrentWidget(tsOpis);
    AppendTaskRow(dm_, 3, gl.FieldByName(QStringLiteral("ID_ZADANIA")).AsInteger(), gl.FieldByName(QStringLiteral("ID_ZHIST")).AsInteger(),
                  0, 0);
    // The button is visible only in modes 0 and 5; a window opened in 0 goes on in 5, and the next
    // OpenTaskList builds its list for that mode.
    choices_.mode = 5;
}

void TfrmZadania::pickUnit()
{
    const int unit = ShowWybJed(0, this);
    // 0 means no unit was chosen, and the row is then not put into edit. A chosen unit is only set
    // in the row, which stays in edit until it is posted or cancelled.
    if (!unit) return;
    data::DataSet& gl = dm_.qryPB_ZADANIA_GL;
    ui::runDataAction([&] {
        gl.Edit();
        gl.FieldByName(QStringLiteral("ID_JB")).SetValue(unit);
    });
    OpenParentList();
}

void TfrmZadania::closeEvent(QCloseEvent* event)
{
    data::DataSet& texts = dm_.qryPB_ZADANIA;
    // The yearly texts are posted on every close attempt, even one that is then refused because of
    // the task row.
    if (texts.Active() && texts.IsEditing()) ui::runDataAction([&] { texts.Post(); });
    data::DataSet& gl = dm_.qryPB_ZADANIA_GL;
    // The result stays Rejected until the dialog is accepted, so a plain close with the task row
    // in edit ends in the warning below, and the window stays open.
    if (result() != QDialog::Rejected || !(gl.Active() && gl.IsEditing())) {
        QDialog::closeEvent(event);
        return;
    }
    ui::dialogs().warning(s("Zatwierdź albo porzuć zmiany przed zamknięciem formatki!"));
    event->ignore();
}

// Returns the window's result id after a confirmed save, and 0 when the module could not be
// acquired or the window was cancelled or closed.
int ShowZadania(int mode, int idZadania, int idZhist, const QString&, const QString& rf, int idJb, int idSpraw,
                const TZadaniaOptions& options, QWidget* parent)
{
    // Declared before the form, so it is destroyed after it: the form's destructor still works on
    // the module's datasets.
    TDtmSlwBHolder hold;
    if (!hold) return 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto form = std::make_unique<TfrmZadania>(*dtmSlwB(), options, parent);
    // The constructor has registered the window's choices by now. Prepare comes after, because it
    // puts the window's own statement in place of the task list opened here.
    dtmSlwB()->OpenQryZadania();
    form->Prepare(mode, idZadania, idZhist, rf, idJb, idSpraw);
    // Restored before exec, which blocks until the window closes; the hourglass would otherwise
    // stay over the open dialog.
    QApplication::restoreOverrideCursor();
    const int r = form->exec();
    return r == QDialog::Accepted && form->Confirmed() ? form->ResultId() : 0;
}

}  // namespace tarvo::dictionaries
