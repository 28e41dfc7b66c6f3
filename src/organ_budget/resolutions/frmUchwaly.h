#pragma once
// "Uchwaly": the resolutions of the budget year in one of two lists (mode 0 budget, mode 1
// multi-year forecast). The window binds widgets to the main module's list of its mode; what is
// stored, refused and adopted is decided by TUchwalyService.

#include "organ_budget/resolutions/UchwalyService.h"

#include "platform/data/DataSet.h"
#include "platform/ui/GuardedDialog.h"
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tarvo::data {
class DataSet;
}
namespace tarvo::ui {
class DateEdit;
class CollapsibleBand;
class DataGrid;
class NavigatorBar;
class DBMemo;
class DBLookupCombo;
class FieldLink;
}

namespace tarvo::organ_budget {

class TfrmUchwaly : public ui::GuardedDialog {
    Q_OBJECT
public:
    // `frmPath`: the report folder; `mayDesign`: the service mode with the operators right.
    TfrmUchwaly(core::TdtmMain& main, int mode, const QString& frmPath, bool mayDesign, QWidget* parent = nullptr);
    ~TfrmUchwaly() override;

    int Mode() const { return service_.Mode(); }
    TUchwalyService& Service() { return service_; }

    void SetButProps();
    void btnZatwClick();
    void btnKasujClick();
    void btnZapiszClick();
    // Opens the band "Nowa uchwała" with a fresh record.
    void StartNew();
    void btnDrukujClick();
    // The order page: the list of the current resolution's date, and back.
    void FilterUchwaly(bool onDate);
    // A double click on the picture of the description page.
    void PictureDoubleClicked() { ++designClicks_; }
    // The order page's grid: its "Kolejność" column, and the cursor put back on it.
    int OrderColumn() const;
    void FocusOrderColumn(int row = -1);  // -1: the list's current row

    QLabel* lblNr = nullptr;
    QLabel* lblData = nullptr;
    ui::NavigatorBar* Navigator = nullptr;
    QTabWidget* Pages = nullptr;
    ui::DataGrid* grdUchwaly = nullptr;
    ui::DBMemo* memUwagi = nullptr;
    QPushButton* btnKasuj = nullptr;
    QPushButton* btnZatw = nullptr;
    ui::CollapsibleBand* bndNowa = nullptr;
    ui::DateEdit* edNowaData = nullptr;
    QLineEdit* edNowaNr = nullptr;
    ui::DateEdit* edNowaOd = nullptr;
    QComboBox* cbNowaTyp = nullptr;
    QLabel* lblNowaRodzaj = nullptr;
    QPushButton* btnZapisz = nullptr;
    QPushButton* btnAnuluj = nullptr;
    QComboBox* cbOpisTyp = nullptr;
    ui::DBLookupCombo* cbDecydent = nullptr;  // "Decydent"
    QPushButton* btnEdytujTresc = nullptr;
    QPushButton* btnEdytujPodstawa = nullptr;
    QPushButton* btnZapiszDoBazy = nullptr;
    ui::DBMemo* memOpisUwagi = nullptr;
    QComboBox* cbSzablon = nullptr;
    QCheckBox* chkKreska = nullptr;
    QComboBox* cbPostac = nullptr;
    QComboBox* cbTekst = nullptr;
    QComboBox* cbWyrownanie = nullptr;
    QPushButton* btnDrukuj = nullptr;
    ui::DataGrid* grdKolejnosc = nullptr;
    QLabel* imgOpis = nullptr;  // four double clicks, then "Drukuj" opens the designer

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool CanClose(int result) override;

private:
    void editText(const char* field, const QString& caption);
    void showHeader();
    QWidget* listPage();
    QWidget* opisPage();
    QWidget* orderPage();

    core::TdtmMain& main_;
    TUchwalyService service_;
    data::ReadOnlyHold rightsHold_;  // the list, without the right to write resolutions
    QString frmPath_;
    bool mayDesign_;
    int designClicks_ = 0;
    std::vector<TFrmTemplate> templates_;
    std::function<bool(data::DataSet&)> ownFilter_;
    bool ownFiltered_ = false;
    bool onDate_ = false;
    std::function<void()> previousNotify_;
    // The current resolution's date and decision maker, which the decision makers offered follow.
    std::unique_ptr<ui::FieldLink> decydWatch_;
};

// The window's global while it is open, else nullptr.
TfrmUchwaly* frmUchwaly();

// Opens the window of a mode modally.
void ShowUchwaly(int mode, QWidget* parent = nullptr);

// What the opener needs of the program; installed at start-up.
struct TUchwalyOpener {
    std::function<core::TdtmMain*()> main;
    std::function<QString()> frmPath;
    std::function<bool(const QString& code, int level)> hasRight;
    std::function<bool()> mayDesign;
};
void SetUchwalyOpener(TUchwalyOpener opener);

}  // namespace tarvo::organ_budget
