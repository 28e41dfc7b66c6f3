#pragma once
// "Weryfikacja formalna budżetu": the statutory limit of current expenditure for one organ plan
// version and its resolution. The window shows what TKontrolaB computes; each press of
// "Weryfikacja" computes afresh. In service mode a text panel shows, on a double click, the last
// statement with its parameters.

#include "organ_budget/resolutions/KontrolaB.h"

#include "platform/ui/GuardedDialog.h"
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tarvo::db {
class Connection;
}

namespace tarvo::organ_budget {

class TfrmKonntrolaB : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmKonntrolaB(db::Connection& conn, int idSpraw, int idUchwaly, bool serviceMode, QWidget* parent = nullptr);
    ~TfrmKonntrolaB() override;

    TKontrolaB& Kontrola() { return *kontrola_; }
    // "Weryfikacja".
    void btnWeryfikacjaClick();
    // The service panel's double click.
    void ShowLastStatement();

    QGroupBox* Band = nullptr;
    QLineEdit* edPWb = nullptr;
    QLineEdit* edPDb = nullptr;
    QLineEdit* edNWs = nullptr;
    QLabel* lblWzor = nullptr;    // the formula line
    QLabel* lblWynik = nullptr;   // the verdict line
    QPushButton* btnWeryfikacja = nullptr;
    QPushButton* btnZamknij = nullptr;
    QPlainTextEdit* memSql = nullptr;  // service mode only

    // Whether the result lines are red (the limit is not met).
    bool ResultRed() const { return red_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintResult(bool red);
    std::unique_ptr<TKontrolaB> kontrola_;
    QObject* sqlViewport_ = nullptr;
    bool red_ = false;
};

// The window's global while it is open, else nullptr.
TfrmKonntrolaB* frmKonntrolaB();

// Opens the verification of an organ plan version (0: the resolution's adopted, else its final
// one) under a resolution (0: the current one of the main module), or says why it cannot.
void ShowKontrolaB(int idSpraw, int idUchwaly, QWidget* parent = nullptr);

}  // namespace tarvo::organ_budget
