#pragma once
// "Prezentacja przekrojowa budżetu": the plan at the current resolution summed over up to seven
// levels in the order the user numbers them, with the change columns (a change resolution) or the
// budget columns (a budget resolution), the totals row, a copy to the clipboard and the print.
// The window binds widgets to TdtmStanD and forwards; its statements live in StanDSql.

#include "analysis/crosssection/dtmStanD.h"
#include "analysis/crosssection/StanDPrint.h"
#include "analysis/frame/AnalysisWindow.h"

#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace tarvo::ui {
class DateEdit;
class CollapsibleBand;
class DataGrid;
}

namespace tarvo::analysis {

using TStanDWindowContext = TAnalysisWindowContext;

class TfrmStanD : public TAnalysisWindow {
    Q_OBJECT
public:
    TfrmStanD(TdtmStanD& dm, TStanDWindowContext context, QWidget* parent = nullptr);
    ~TfrmStanD() override;

    TdtmStanD& Module() { return dm_; }

    void FormShow();
    void btnFiltrujClick();
    void cChange();
    void lcDzialChange();
    void mniSWKClick();
    void mniSWNClick();
    void sbtnCopyClick() override;
    void sbtnDrukujClick() override;
    void sbtnUstawWydrukClick() override;
    // The print options as the panel holds them.
    TStanDPrintOptions PrintOptions() const;
    TStanDPrint& Print() { return print_; }
    // The columns laid out for the levels and options, the totals row shown.
    void LayoutColumns();
    // What "Filtruj" reads from the widgets.
    TStanDRequest Request() const;
    TStanDLevels Levels() const;

    QLineEdit* DBEdit1 = nullptr;  // NR_U
    QLineEdit* DBEdit2 = nullptr;  // DATA_U
    QLineEdit* DBEdit3 = nullptr;  // c_status
    QLineEdit* DBEdit4 = nullptr;  // WERSJA
    // lcDzial, lcRozdzial, lcParagraf1, lcParagraf2, lcZadanie, lcJB, lcZF (TCodeList order).
    std::array<QComboBox*, clCount> lookups{};
    QComboBox* lcPwyk = nullptr;
    QComboBox* lcWyk = nullptr;
    QLabel* lblPwykCaption = nullptr;
    QLabel* lblWykCaption = nullptr;
    // cDzial, cRozdzial, cGrPar, cPar, cZadanie, cJedBud, cZrFin (TStanDKind order).
    std::array<QComboBox*, skCount> levelCombos{};
    QWidget* gbxPozPlanu = nullptr;
    QRadioButton* rbPPWszystkie = nullptr;
    QRadioButton* rbPPZmienione = nullptr;
    QCheckBox* chbPoz0 = nullptr;
    QCheckBox* cbxPZNad = nullptr;
    ui::CollapsibleBand* JvScrollMaxBand3 = nullptr;  // "Ustawienia kolumn"
    QCheckBox* cbxPlan_1 = nullptr;
    QCheckBox* cbxPlanPoZ = nullptr;
    ui::DateEdit* JvDateEdit1 = nullptr;
    QCheckBox* cbxPrzWyk = nullptr;
    QCheckBox* cbxWyk = nullptr;
    QCheckBox* cbxPlan_2 = nullptr;
    ui::DataGrid* DBGrid1 = nullptr;  // change mode
    ui::DataGrid* DBGrid3 = nullptr;  // budget mode
    QWidget* ScrollBox1 = nullptr;
    QWidget* ScrollBox2 = nullptr;
    QLabel* lblSPlan = nullptr;
    QLabel* lblSZwiekszenie = nullptr;
    QLabel* lblSZmniejszenie = nullptr;
    QLabel* lblSProcent = nullptr;
    QLabel* lblSPlanPo = nullptr;
    QLabel* lblTarvoR = nullptr;
    QLabel* lblPlanUbR = nullptr;
    QLabel* lblPlanPoZ = nullptr;
    QLabel* lblPBProcent = nullptr;
    QLabel* lblPW = nullptr;
    QLabel* lblProcWyk = nullptr;
    QLabel* lblWyk = nullptr;
    QLabel* lblPlan_2 = nullptr;
    // "Opcje wydruku raportu".
    QGroupBox* pnlOpcjeWydruku = nullptr;
    QCheckBox* chbND = nullptr;
    QCheckBox* chbNR = nullptr;
    QCheckBox* chbNP = nullptr;
    QCheckBox* chbNZ = nullptr;
    QCheckBox* chbNJB = nullptr;
    QCheckBox* chbNZF = nullptr;
    QCheckBox* chbNGP = nullptr;
    QCheckBox* chbDataW = nullptr;
    QCheckBox* chbNrS = nullptr;
    QCheckBox* chbKwotaGr = nullptr;
    QComboBox* cbRozmiarCz = nullptr;
    QCheckBox* chbPodgrupy = nullptr;
    QLineEdit* edtTytul = nullptr;
    QCheckBox* chbInformuj = nullptr;
    QAction* mniSWK = nullptr;
    QAction* mniSWN = nullptr;

private:
    void fillLookups();
    void fillTasks();
    void refillSources();
    // A lookup filled from its dictionary's rows (those `keep` takes, all without it): each item
    // its code, with the row's NAZWA to show beside it.
    void fillLookup(QComboBox* c, data::DataSet& q, const char* field, const std::function<bool(int)>& keep = {});
    void fillRozdzialy();
    void executionLookups();
    ui::DataGrid* grid() const;

    void buildPrintOptions(QWidget* parent);
    void nameOptions();

    TdtmStanD& dm_;
    bool budget_ = false;
    TStanDPrint print_{dm_};
};

TfrmStanD* frmStanD();
// "Prezentacja przekrojowa budżetu" at the current resolution; refused with "Brak uchwały." without one.
void ShowStanD(const TStanDWindowContext& context, QWidget* parent = nullptr);

}  // namespace tarvo::analysis
