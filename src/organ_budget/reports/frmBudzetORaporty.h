#pragma once
// The tab "Raporty i wydruki" of the organ budget window: the report kinds, the option pages, the
// template list, the header texts and "Drukuj". The tab shows and copies its controls into the
// driver (TBudzetODruk); what a print does is the driver's.

#include "organ_budget/reports/BudzetODruk.h"
#include "organ_budget/SelectionLists.h"
#include "platform/data/MemTable.h"
#include "platform/report/Report.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTextEdit;
class QPlainTextEdit;

namespace tarvo::ui {
class CollapsibleBand;
class DataGrid;
}

namespace tarvo::organ_budget {

class TMarkGrid;

class TfrmBudzetORaporty : public QWidget {
    Q_OBJECT
public:
    TfrmBudzetORaporty(TdtmBudzetO& dm, TBudzetODrukEnv env, TSelectionLists* selections, QWidget* parent = nullptr);
    ~TfrmBudzetORaporty() override;

    TBudzetODruk& Druk() { return *druk_; }
    // Puts the window's selection grids (chapters, parent tasks, task kinds) on the page "Wybór".
    void PlaceSelectionPage(QWidget* page);
    report::Report& Report() { return report_; }
    // How a prepared report is shown: the preview or the designer (tests replace it).
    std::function<void(report::Report&, bool designer)> ShowReportFn;

    // The print part of the window's showing: the detail levels 11 (and 12 in service mode), the
    // level's dependencies and the stored list DrO12d.
    void FormShow();
    void rgDrukClick(int kind);
    void btnDrukClick();
    void mnuPrintClick();      // "Wydruk roboczy"
    void Image1DblClick();
    void Button3Click();       // "?"
    void rgPoziomKClick(int level);
    void memFmtAfterScroll(int row);
    void cbUklWykClick();
    void WriteStdNag(int memo, int version);
    void ReadStdNag(int memo, int version);
    void InsertPlaceholder(int memo, const QString& text);
    void btnGrPClick(const QString& buttonName);
    void edGrPDelete(const QString& editName);
    void Zapiszparametr1Click(bool focusInEdGrPD);
    void Wczytajparametr1Click();
    void cbTypPGClick(bool gminna);
    // The service-mode SQL panel: the statement of a report dataset with its parameters (first
    // "pokaż"); of the data module's query named (second, "ACTIVE" beside it while it is open);
    // the dataset a report link reads, "ERROR" without such a link (third).
    QString SqlPanelText(const QString& queryName);
    QString ModuleSqlText(const QString& queryName);
    QString LinkSource(const QString& linkName);

    // ---- controls ----
    QGroupBox* rgDruk = nullptr;
    QButtonGroup* rgDrukButtons = nullptr;
    QTabWidget* pgPar = nullptr;
    ui::CollapsibleBand* bandPoziomK = nullptr;
    QButtonGroup* rgPoziomK = nullptr;
    QGroupBox* rgPoziomKBox = nullptr;
    QCheckBox *cbUbRok = nullptr, *cbUkryjZerowe = nullptr, *cbDrukujPar = nullptr, *cbUklWyk = nullptr, *cbWgNadrz = nullptr,
              *cbZeStanem = nullptr, *cbWPI = nullptr, *cbDrukZadStd = nullptr, *cbDrukZadPuste = nullptr, *cbDrukujKodZ = nullptr,
              *cbSumZad = nullptr, *cbSumGrP = nullptr, *cbGrosze = nullptr, *cbTypPG_G = nullptr, *cbTypPG_P = nullptr,
              *cbPgFtIsText = nullptr, *cbPgFtSep = nullptr, *cbTypyJPlan = nullptr;
    QLabel* lblUklWyk = nullptr;
    QLabel* lblPokazPozycje = nullptr;  // the caption of cbPokazPozycje
    QComboBox *cbPokazPozycje = nullptr, *cbJednostki = nullptr, *cbTypyJ = nullptr, *cbRodzajeZad = nullptr, *cbGrupaZD = nullptr,
              *cbGrupaZW = nullptr, *cbPgFormat = nullptr, *cbPgText = nullptr, *cbPgAlign = nullptr;
    std::array<QTextEdit*, 4> memNag{};
    QTableWidget* gridFmt = nullptr;
    QLabel *lblFmtOpis = nullptr, *lblFmtFile = nullptr, *lblFmtParam = nullptr;
    QWidget* panelParFormatki = nullptr;
    QLineEdit *edStanNaDzien = nullptr, *edWykNaDzien = nullptr, *edPWykNaDzien = nullptr;
    QPushButton* btnDaty = nullptr;  // "?"
    QPlainTextEdit* memDaty = nullptr;
    // The option pages' selection grids (marks in the window's lists) with their choices and
    // their boxes "Uwzględnij w kwotach planu".
    TMarkGrid *gridTypyJ = nullptr, *gridRodzZD = nullptr, *gridRodzZW = nullptr, *gridGrZD = nullptr, *gridGrZW = nullptr,
              *gridGrParDSel = nullptr, *gridGrParSel = nullptr, *gridGrP0 = nullptr, *gridGrP = nullptr, *gridGrZ = nullptr;
    QComboBox *cbGrZD = nullptr, *cbGrZW = nullptr, *cbGrParD = nullptr, *cbGrParW = nullptr, *cbGrP0 = nullptr, *cbGrP = nullptr,
              *cbGrZ = nullptr;
    QCheckBox *cbRodzZDPlan = nullptr, *cbRodzZWPlan = nullptr, *cbGrZDPlan = nullptr, *cbGrZWPlan = nullptr,
              *cbGrParDPlan = nullptr;
    QTabWidget *pgDochody = nullptr, *pgWydatki = nullptr;
    std::map<QString, QLineEdit*> edGrP;
    ui::DataGrid* gridGrupyP = nullptr;
    TMarkList GrupyPMarks;
    QTabWidget* pgGrP = nullptr;  // "Dochody" / "Wydatki" of the lists
    QSpinBox* spFont = nullptr;
    QPushButton* btnDruk = nullptr;
    QLabel* Image1 = nullptr;
    ui::CollapsibleBand* bandSql = nullptr;
    QComboBox* cbSqlQuery = nullptr;
    QPlainTextEdit* memSql = nullptr;
    QLineEdit *edSqlModule = nullptr, *edSqlLink = nullptr;
    QLabel* lblSqlActive = nullptr;
    QPushButton *btnSqlReport = nullptr, *btnSqlModule = nullptr, *btnSqlLink = nullptr;

    enum OptionPage { opNaglowek, opFormatka, opJednostki, opDochody, opWydatki, opZadania, opParametry, opWybor, opCzesci };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildKinds(QWidget* parent);
    void buildPages(QWidget* parent);
    QWidget* buildNaglowek();
    void addLevelChoice(const QString& text);
    QWidget* buildFormatka();
    QWidget* buildParametry();
    QTabWidget* buildSide(bool income);
    QWidget* buildZadania();
    // A page of one selection grid: its choice "all"/"chosen" (governing the grid's kind), the grid
    // and, when `box` is given, the box below it.
    QWidget* choicePage(QWidget* parent, const QString& caption, const QStringList& items, QComboBox*& choice, TMarkGrid*& grid,
                        int kind, data::DataSet& ds, const QString& key, const QStringList& fields, const QStringList& captions,
                        bool marks, bool enabledOnlyWhenChosen, const QString& box = QString(), QCheckBox** check = nullptr);
    TSelectionLists& lists() { return druk_->Selections ? *druk_->Selections : ownLists_; }
    void showFmtList();
    void collect();
    void loadNagEditors();
    void storeNagEditors();
    void applyParGroupFilter();
    void restoreParGroupFilter();

    TdtmBudzetO& dm_;
    TBudzetODrukEnv env_;
    TSelectionLists ownLists_;  // when the window gives none
    data::MemTable noParGroups_;  // the paragraph-group grids without the dictionaries module
    std::unique_ptr<TBudzetODruk> druk_;
    report::Report report_;
    std::function<bool(data::DataSet&)> savedGroupFilter_;
    bool groupFilterReplaced_ = false;
    bool shown_ = false;
    QFormLayout* wyborLayout_ = nullptr;
};

}  // namespace tarvo::organ_budget
