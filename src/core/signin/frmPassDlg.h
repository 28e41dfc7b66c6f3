#pragma once
// The sign-in, verification and password-change window over one TPassDlg run.

#include "platform/ui/GuardedDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvo::core {

class TPassDlg;

class TFrmPassDlg : public ui::GuardedDialog {
    Q_OBJECT
public:
    explicit TFrmPassDlg(TPassDlg& logic, QWidget* parent = nullptr);
    ~TFrmPassDlg() override;

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLineEdit* User;
    QLineEdit* Haslo;
    QPushButton* btnOK;
    QPushButton* BitBtn2;
    QPushButton* btnRandom;

    void btnOKClick();
    void btnRandomClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void wipeFields();

    TPassDlg& logic_;
};

// Shows the window modally for one run; true when it closed with OK. The fields are emptied
// before the window goes.
bool ShowPassDlgWindow(TPassDlg& logic);

}  // namespace tarvo::core
