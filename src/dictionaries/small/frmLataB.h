#pragma once
// The budget years window ("Lata budżetowe"): the list of years, "Nowy" with its small panel and
// "Usuń". Closing it makes the year it shows the current budget year; it cannot be closed while
// no year exists. The rules live in the dictionaries module.

#include "platform/ui/GuardedDialog.h"

class QPushButton;
class QSpinBox;
class QWidget;

namespace tarvo::core {
class TRights;
}

namespace tarvo::ui {
class DataGrid;
}

namespace tarvo::dictionaries {

class TdtmSlwB;

class TfrmLataB : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmLataB(TdtmSlwB& dm, core::TRights* rights, QWidget* parent = nullptr);

    ui::DataGrid* gridLata = nullptr;
    QPushButton* btnNowy = nullptr;
    QPushButton* btnUsun = nullptr;
    QPushButton* btnZamknij = nullptr;
    QWidget* pnlNowy = nullptr;
    QSpinBox* seRok = nullptr;
    QPushButton* btnZapisz = nullptr;
    QPushButton* btnAnuluj = nullptr;

    void NowyClick();
    void ZapiszClick();
    void UsunClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool CanClose(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateButtons();
    void dropPanel();

    TdtmSlwB& dm_;
    core::TRights* rights_;
    bool writable_ = false;
    bool shown_ = false;
};

// Holds the dictionaries module, shows the window modally and releases the module.
void ShowLataB(QWidget* parent = nullptr);

}  // namespace tarvo::dictionaries
