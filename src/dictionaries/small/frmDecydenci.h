#pragma once
// The decision makers window ("Słownik decydentów"): a grid and the edits of every column over
// the module's qryDecyd. New rows take the window's default period, which follows the last valid
// dates typed while a row is edited.

#include <QDate>
#include "platform/ui/GuardedDialog.h"

class QPushButton;
class QWidget;

namespace tarvo::core {
class TRights;
}

namespace tarvo::ui {
class DataGrid;
class DBDateEdit;
class DBLineEdit;
class NavigatorBar;
}

namespace tarvo::dictionaries {

class TdtmSlwB;

class TfrmDecydenci : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmDecydenci(TdtmSlwB& dm, core::TRights* rights, QWidget* parent = nullptr);
    ~TfrmDecydenci() override;

    ui::DataGrid* gridDecyd = nullptr;
    ui::NavigatorBar* navDecyd = nullptr;
    QWidget* pnlEdits = nullptr;
    ui::DBLineEdit* edKod = nullptr;
    ui::DBDateEdit* edDataOd = nullptr;
    ui::DBDateEdit* edDataDo = nullptr;
    QPushButton* btnZamknij = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    // What is being typed is posted; a refused post keeps the window open with the row in edit.
    bool CanClose(int result) override;

private:
    void dateTyped(const QDate& date, bool from);

    TdtmSlwB& dm_;
    core::TRights* rights_;
    bool shown_ = false;
};

void ShowDecydenci(QWidget* parent = nullptr);

}  // namespace tarvo::dictionaries
