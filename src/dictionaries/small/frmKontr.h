#pragma once
// The contractors window ("Wybierz kontrahenta ..."): the list with its sorting and search edits,
// every field of a contractor, and the contractor types. Also the picker: ShowKontr(0) gives the
// chosen contractor's id, or 0.

#include "platform/ui/GuardedDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace tarvo::core {
class TRights;
}

namespace tarvo::ui {
class CollapsibleBand;
class DataGrid;
class DBDateEdit;
class DBLineEdit;
class LocateEdit;
class NavigatorBar;
}

namespace tarvo::dictionaries {

class TdtmSlwB;

class TfrmKontr : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmKontr(TdtmSlwB& dm, core::TRights* rights, QWidget* parent = nullptr);
    ~TfrmKontr() override;

    // flag != 0: the dictionary (only "Zamknij"); 0: the picker (Yes and Cancel).
    void Prepare(int flag);
    // A click on the title of a list column: the first three sort, each click reversing.
    void SortByColumn(int column);
    QString SortField() const { return sortField_; }
    bool SortDescending() const { return descending_; }
    // The contractor current when the window closed.
    int ResultId = 0;

    QTabWidget* PageControl = nullptr;
    QWidget* tsKontr = nullptr;
    QWidget* tsOpis = nullptr;
    QWidget* tsTypy = nullptr;
    ui::DataGrid* gridKontr = nullptr;
    ui::LocateEdit* edLocateID = nullptr;
    ui::LocateEdit* edLocateName = nullptr;
    ui::LocateEdit* edLocateNIP = nullptr;
    ui::LocateEdit* edLocateKonto = nullptr;
    ui::CollapsibleBand* bandAdres = nullptr;
    QWidget* pnlOpis = nullptr;   // the contractor fields the right S_Kon guards
    ui::DBLineEdit* edKod = nullptr;
    ui::DBDateEdit* edDataOd = nullptr;  // "Wpis obowiązuje:" (DPOCZ) ...
    ui::DBDateEdit* edDataDo = nullptr;  // ... "do" (DKON)
    ui::DataGrid* gridTypy = nullptr;
    QWidget* pnlTypy = nullptr;
    ui::DBLineEdit* edTypKod = nullptr;
    ui::NavigatorBar* navKontr = nullptr;
    QPushButton* btnYes = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnClose = nullptr;

    bool ContractorsWritable() const { return kontrWritable_; }
    bool TypesWritable() const { return typesWritable_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool CanClose(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildListPage();
    QWidget* buildDescriptionPage();
    QWidget* buildTypesPage();
    void pageChanged(int index);
    void paintSearchEdits();
    ui::LocateEdit* sortEdit() const;

    TdtmSlwB& dm_;
    core::TRights* rights_;
    bool shown_ = false;
    bool openedKontr_ = false;
    bool kontrWritable_ = false;
    bool typesWritable_ = false;
    QString sortField_ = QStringLiteral("KOD_KONTR");
    bool descending_ = false;
    bool sorted_ = false;  // a column title was clicked
};

// Holds the module and shows the window modally; the ID_KONTR current when it closed with Yes,
// else 0.
int ShowKontr(int flag, QWidget* parent = nullptr);

}  // namespace tarvo::dictionaries
