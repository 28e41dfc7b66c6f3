#pragma once
// "Bilans wniosków": the choice of unit types, units and request versions on the page
// "Ustawienia", the balance of the chosen requests against the plan on the page "Pozycje", its
// copy to the clipboard and its print. The window binds widgets to TdtmBilansW and forwards.

#include "organ_budget/balance/dtmBilansW.h"

#include "platform/ui/GuardedDialog.h"
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace tarvo::report {
class Report;
}
namespace tarvo::ui {
class DateEdit;
class CollapsibleBand;
class DataGrid;
}

namespace tarvo::organ_budget {

class TfrmBilansW : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmBilansW(TdtmBilansW& dm, bool serviceMode, QWidget* parent = nullptr);
    ~TfrmBilansW() override;

    TdtmBilansW& Module() { return dm_; }

    // FormShow: the choices reset, the permitted units read, the lists opened.
    void FormShow();
    // The cell and title clicks of the three lists.
    void gridTypyClick();
    void gridJBClick();
    void gridWnioskiClick();
    void gridTypyTitleClick();
    void gridJBTitleClick();
    void gridWnioskiTitleClick();
    // The request filters changed.
    void FiltersChanged();
    void btnFiltrujClick();
    void PageChanged(int page);
    void btnWeryfikujClick();
    void btnKopiujClick();
    void btnDrukujClick();
    void btnUstawieniaWydrukuClick();
    void FooterClick();
    void btnPokazClick();

    // The print's options as the panel says.
    TBilansWPrintOptions PrintOptions() const;
    // Prepares the report as "Drukuj" does (template or the carried layout), without showing it.
    void PrepareReport(report::Report& report, const QDate& printDate);

    enum Page { pgUstawienia, pgPozycje };
    QTabWidget* Pages = nullptr;
    ui::DataGrid* gridTypy = nullptr;
    ui::DataGrid* gridJB = nullptr;
    ui::DataGrid* gridWnioski = nullptr;
    ui::DataGrid* gridPozycje = nullptr;
    ui::DateEdit* edOd = nullptr;
    ui::DateEdit* edDo = nullptr;
    std::array<QCheckBox*, swCount> cbStany{};
    QCheckBox* cbUchwala = nullptr;
    QCheckBox* cbZarzadzenie = nullptr;
    QLineEdit* edNrW = nullptr;
    QComboBox* cbPrzeplyw = nullptr;
    std::array<QCheckBox*, pzCount> cbPoziomy{};
    QPushButton* btnFiltruj = nullptr;
    QPushButton* btnWeryfikuj = nullptr;
    QPushButton* btnKopiuj = nullptr;
    QPushButton* btnDrukuj = nullptr;
    QPushButton* btnUstawieniaWydruku = nullptr;
    QWidget* pnlWydruk = nullptr;
    QCheckBox* cbDataW = nullptr;
    QCheckBox* cbNrS = nullptr;
    QCheckBox* cbKwotaGr = nullptr;
    QComboBox* cbRozmiarCz = nullptr;
    QLineEdit* edTitle = nullptr;
    QCheckBox* cbNazwy = nullptr;
    QLabel* pnlFooter = nullptr;
    ui::CollapsibleBand* bandSql = nullptr;
    QComboBox* cbSqlQuery = nullptr;
    QPushButton* btnPokaz = nullptr;
    QLabel* lblSqlState = nullptr;
    QPlainTextEdit* memSql = nullptr;

    // Clicks on the footer since the last print; they last as long as the program.
    static int FooterClicks;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSettingsPage(QWidget* page);
    void buildPositionsPage(QWidget* page);
    void updateWeryfikuj();
    void readFilters();
    TdtmBilansW& dm_;
    bool serviceMode_;
    bool showing_ = false;
};

// The window's global while it is open, else nullptr.
TfrmBilansW* frmBilansW();
// Opens the window modally; a module that cannot be acquired leaves it closed.
void ShowBilansW(QWidget* parent = nullptr);

}  // namespace tarvo::organ_budget
