/*
 * Builds the password window and relays its events to a TPassDlg, which supplies the texts and
 * mode and decides what pressing OK leads to. The constructor lays out the widgets, then adapts
 * the User field to the mode. OK hands both field texts to the logic and either closes the window
 * or applies the reply's clearing and focus. In Change mode the User field holds a password as
 * well, so it is masked and wiped like Haslo. The logic is kept by reference and must outlive the
 * window.
 */
#include "core/signin/frmPassDlg.h"

#include "platform/ui/Guarded.h"

#include "core/signin/PassDlg.h"
#include "core/signin/Passwords.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

namespace tarvo::core {

namespace {

// Logins typed in upper case where the database keeps them so.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the text in place and accepts everything, so no keystroke is refused: typing "jan"
    // leaves "JAN".
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

void maskWithStars(QLineEdit* edit)
{
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // '*'
}

}  // namespace

TFrmPassDlg::TFrmPassDlg(TPassDlg& logic, QWidget* parent) : ui::GuardedDialog(parent), logic_(logic)
{
    setObjectName(QStringLiteral("FrmPassDlg"));
    const TPassDlgTexts texts = logic.Texts();
    setWindowTitle(texts.caption);

    Label1 = new QLabel(texts.label1, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(texts.label2, this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(texts.label3, this);
    Label3->setObjectName(QStringLiteral("Label3"));
    User = new QLineEdit(this);
    User->setObjectName(QStringLiteral("User"));
    Haslo = new QLineEdit(this);
    Haslo->setObjectName(QStringLiteral("Haslo"));
    maskWithStars(Haslo);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Anuluj"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    btnRandom = new QPushButton(QStringLiteral("Losuj hasło"), this);
    btnRandom->setObjectName(QStringLiteral("btnRandom"));
    btnRandom->setVisible(texts.randomVisible);
    // Buttons in a dialog are auto-default, so one with focus would take Enter over from OK; these
    // two opt out.
    btnRandom->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);

    auto* fields = new QGridLayout;
    fields->addWidget(Label2, 0, 0);
    fields->addWidget(User, 0, 1);
    fields->addWidget(Label3, 1, 0);
    fields->addWidget(Haslo, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnRandom);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    // A password must keep its case and start empty, hence no validator and no initial text in
    // this mode.
    if (logic.mode() == TPassDlgMode::Change) {
        maskWithStars(User);
    } else {
        if (logic.UpperCaseLogins()) User->setValidator(new UpperCaseValidator(User));
        User->setText(logic.InitialUserText());
    }
    if (!texts.userEditable) {
        User->setReadOnly(true);
        // Keeps Tab and clicks off a fixed login; btnOKClick also reads this policy as the sign
        // that User can't take focus.
        User->setFocusPolicy(Qt::NoFocus);
        QPalette p = User->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        User->setPalette(p);
    }
    setTabOrder(User, Haslo);
    User->installEventFilter(this);
    Haslo->installEventFilter(this);

    ui::connectGuarded(btnOK, &QPushButton::clicked, this, &TFrmPassDlg::btnOKClick);
    ui::connectGuarded(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    ui::connectGuarded(btnRandom, &QPushButton::clicked, this, &TFrmPassDlg::btnRandomClick);
    // Emitted on both accept and reject, after btnOKClick has passed the texts on.
    ui::connectGuarded(this, &QDialog::finished, this, &TFrmPassDlg::wipeFields);
}

// Covers a window destroyed without finishing; the child edits still exist here, as the QWidget
// base deletes them later.
TFrmPassDlg::~TFrmPassDlg() { wipeFields(); }

void TFrmPassDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmPassDlg::FormShow()
{
    if (logic_.mode() == TPassDlgMode::Verify)
        Haslo->setFocus();
    else
        User->setFocus();
}

bool TFrmPassDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the login field moves on to the password instead of pressing OK.
    if (watched == User && event->type() == QEvent::FocusIn) btnOK->setDefault(false);
    if (watched == Haslo && event->type() == QEvent::FocusIn) btnOK->setDefault(true);
    if (watched == User && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return is the main key, Enter the keypad one. Returning true keeps the key from reaching
        // the dialog's own Enter handling.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmPassDlg::btnOKClick()
{
    const TPassDlg::Reply reply = logic_.Ok(User->text(), Haslo->text());
    switch (reply.outcome) {
    case TPassDlg::Outcome::Accept:
        accept();
        return;
    case TPassDlg::Outcome::Reject:
        reject();
        return;
    case TPassDlg::Outcome::Stay:
        break;
    }
    // Only Stay gets here; with the other outcomes the closing window wipes the fields.
    if (reply.clearUser) User->setText(QString());
    if (reply.clearHaslo) Haslo->setText(QString());
    if (reply.focus == TPassDlg::Focus::User && User->focusPolicy() != Qt::NoFocus) User->setFocus();
    if (reply.focus == TPassDlg::Focus::Haslo) Haslo->setFocus();
}

void TFrmPassDlg::btnRandomClick()
{
    // Both fields get the same draw, so the two entries match; the local copy is wiped once they
    // hold it.
    QString password = logic_.DrawPassword();
    User->setText(password);
    Haslo->setText(password);
    WipeSecret(password);
}

void TFrmPassDlg::wipeFields()
{
    // setText drops the edit's undo history too.
    Haslo->setText(QString());
    // In other modes User holds a login, which may stay. Running twice, on finish and again on
    // destruction, does no harm.
    if (logic_.mode() == TPassDlgMode::Change) User->setText(QString());
}

bool ShowPassDlgWindow(TPassDlg& logic)
{
    TFrmPassDlg dlg(logic);
    // Cancel, Esc and a Reject outcome all give false.
    return dlg.exec() == QDialog::Accepted;
}

}  // namespace tarvo::core
