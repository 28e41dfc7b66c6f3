/*
 * Builds and runs a modal dialog that checks a budget limit and shows three amounts, a formula and
 * a verdict. ShowKontrolaB settles which version and resolution to check, stops with a warning
 * when that pair is refused, and otherwise constructs the form and runs it. The form owns the
 * calculating object, opens its resolution once at the end of construction, and asks it for a new
 * verdict on each press of the button. The verdict then drives the texts, the colour of the two
 * result lines and the red_ flag.
 */
#include "organ_budget/resolutions/frmKonntrolaB.h"

#include "core/mainwindow/dmMain.h"
#include "organ_budget/plan/dtmBudzetO.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvo::organ_budget {

namespace {

// Set only by ShowKontrolaB for as long as its form lives; a form constructed directly does not
// appear here.
TfrmKonntrolaB* g_form = nullptr;

const char* const kExplanation[] = {"pWb <= pDb + N + Ws",
                                    "",
                                    "gdzie:",
                                    "pWb - planowane wydatki bieżące",
                                    "pDb  - planowane dochody bieżące",
                                    "N      - nadwyżka budżetowa z lat ubiegłych",
                                    "Ws   - wolne środki, o których mowa w art. 217 ust. 2 pkt 6 UoFP"};

QLineEdit* valueField(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setMinimumWidth(180);
    return e;
}

}  // namespace

TfrmKonntrolaB* frmKonntrolaB() { return g_form; }

TfrmKonntrolaB::TfrmKonntrolaB(db::Connection& conn, int idSpraw, int idUchwaly, bool serviceMode, QWidget* parent)
    : ui::GuardedDialog(parent), kontrola_(std::make_unique<TKontrolaB>(conn, idSpraw, idUchwaly))
{
    setObjectName(QStringLiteral("frmKonntrolaB"));
    setWindowTitle(QStringLiteral("Weryfikacja formalna budżetu"));
    auto* layout = new QVBoxLayout(this);

    Band = new QGroupBox(QStringLiteral("Ograniczenie wynikające z art. 242 ust. 1 UoFP"), this);
    auto* bandLayout = new QVBoxLayout(Band);
    QStringList lines;
    for (const char* l : kExplanation) lines << QString::fromUtf8(l);
    auto* explanation = new QLabel(lines.join(QLatin1Char('\n')), Band);
    bandLayout->addWidget(explanation);
    layout->addWidget(Band);

    auto* values = new QGridLayout;
    edPWb = valueField(this);
    edPDb = valueField(this);
    edNWs = valueField(this);
    const std::pair<const char*, QLineEdit*> rows[] = {{"pWb      = ", edPWb}, {"pDb       = ", edPDb}, {"N + Ws  = ", edNWs}};
    int r = 0;
    for (const auto& [caption, field] : rows) {
        values->addWidget(new QLabel(QString::fromUtf8(caption), this), r, 0);
        values->addWidget(field, r, 1);
        ++r;
    }
    // The empty third column takes the spare width, so the fields stay next to their captions when
    // the window is widened.
    values->setColumnStretch(2, 1);
    layout->addLayout(values);

    lblWzor = new QLabel(this);
    lblWynik = new QLabel(this);
    QFont bold = lblWynik->font();
    bold.setBold(true);
    lblWynik->setFont(bold);
    lblWzor->setVisible(false);
    lblWynik->setVisible(false);
    layout->addWidget(lblWzor);
    layout->addWidget(lblWynik);

    memSql = new QPlainTextEdit(this);
    memSql->setReadOnly(true);
    memSql->setVisible(serviceMode);
    // A QPlainTextEdit receives its mouse events on the viewport, so the filter has to sit there
    // and not on the editor itself. The pointer is kept for eventFilter to compare against.
    sqlViewport_ = memSql->viewport();
    sqlViewport_->installEventFilter(this);
    layout->addWidget(memSql, 1);

    auto* buttons = new QHBoxLayout;
    btnWeryfikacja = new QPushButton(QStringLiteral("Weryfikacja"), this);
    btnZamknij = new QPushButton(QStringLiteral("Zamknij"), this);
    buttons->addStretch();
    buttons->addWidget(btnWeryfikacja);
    buttons->addWidget(btnZamknij);
    layout->addLayout(buttons);
    ui::connectGuarded(btnWeryfikacja, &QPushButton::clicked, this, &TfrmKonntrolaB::btnWeryfikacjaClick);
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { reject(); });
    resize(560, serviceMode ? 620 : 360);

    kontrola_->OpenResolution();
}

TfrmKonntrolaB::~TfrmKonntrolaB() = default;

// The plain colour is taken from the dialog's palette and not from the label's, because the label
// may still hold the red of an earlier press. The lines are hidden until the first result and are
// shown from here.
void TfrmKonntrolaB::paintResult(bool red)
{
    red_ = red;
    for (QLabel* l : {lblWzor, lblWynik}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, red ? QColor(Qt::red) : palette().color(QPalette::WindowText));
        l->setPalette(p);
        l->setVisible(true);
    }
}

void TfrmKonntrolaB::btnWeryfikacjaClick()
{
    const TKontrolaVerdict v = kontrola_->Verify();
    if (!v.notRun.isEmpty()) {
        // A check that could not run shows no figures and no verdict of a limit.
        for (QLineEdit* e : {edPWb, edPDb, edNWs}) e->clear();
        lblWzor->clear();
        lblWynik->setText(v.notRun);
        paintResult(true);
        ui::dialogs().warning(v.notRun);
        return;
    }
    edPWb->setText(MoneyText(v.pWb));
    edPDb->setText(MoneyText(v.pDb));
    edNWs->setText(MoneyText(v.NWs));
    lblWynik->setText(kLimitMet);
    paintResult(false);
    // For an unmet limit the lines are painted plain and then red, so red_ ends as the opposite of
    // v.met. The texts set below replace the one written before painting.
    if (!v.met) paintResult(true);
    lblWynik->setText(v.verdict);
    lblWzor->setText(v.formula);
}

void TfrmKonntrolaB::ShowLastStatement() { memSql->setPlainText(kontrola_->LastStatementDump()); }

bool TfrmKonntrolaB::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the double click, so the editor does not also select a word; other
    // events go on to the base class.
    if (watched == sqlViewport_ && event->type() == QEvent::MouseButtonDblClick)
        return ui::GuardedEvent(this, [this] {
            ShowLastStatement();
            return true;
        });
    return QDialog::eventFilter(watched, event);
}

void ShowKontrolaB(int idSpraw, int idUchwaly, QWidget* parent)
{
    ui::WaitCursor cursor;
    const TBudzetOContext& context = BudzetOContext();
    core::TdtmMain* main = context.main ? context.main() : nullptr;
    if (!main) return;
    // With a closed or empty list the id stays 0, no version is looked up, and KontrolaRefusal
    // receives the zeros.
    if (idUchwaly == 0 && main->qryUchwaly.Active() && !main->qryUchwaly.IsEmpty())
        idUchwaly = main->qryUchwaly.FieldByName("ID_UCHWALY").AsInteger();
    if (idSpraw == 0 && idUchwaly != 0) idSpraw = VersionToVerify(main->DB, idUchwaly);
    const QString refusal = KontrolaRefusal(idSpraw, idUchwaly);
    if (!refusal.isEmpty()) {
        // The wait cursor is ended before either modal window opens; otherwise it would stay on
        // screen until the user closed it.
        cursor.restore();
        ui::dialogs().warning(refusal + kVerificationImpossible);
        return;
    }
    const bool service = context.serviceMode && context.serviceMode();
    TfrmKonntrolaB form(main->DB, idSpraw, idUchwaly, service, parent);
    // Declared after the form and so destroyed before it: the global is cleared while the form
    // still exists, even if exec leaves by an exception.
    struct Global {
        explicit Global(TfrmKonntrolaB* f) { g_form = f; }
        ~Global() { g_form = nullptr; }
    } global(&form);
    cursor.restore();
    form.exec();
}

}  // namespace tarvo::organ_budget
