#pragma once
// The requests window ("Wnioski WPI" up to budget year 2010, "Wnioski WPF" from 2011): units and
// their requests with the workflow buttons, the items of a request with their financing changes
// and totals, the task editor of a proposal, the current task versions to choose from and the
// request's texts. Thin: every change goes through the data module's operations.

#include "multiyear/requests/dtmWnioskiWPI.h"
#include "platform/data/MemTable.h"
#include "platform/ui/GuardedDialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace tarvo::core {
class TCommandRegistry;
class TMainForm;
class TRichEdytor;
}  // namespace tarvo::core

namespace tarvo::ui {
class DataGrid;
class DBDateEdit;
}  // namespace tarvo::ui

namespace tarvo::multiyear {

class TfrmWnioskiWPI : public ui::GuardedDialog {
    Q_OBJECT
public:
    explicit TfrmWnioskiWPI(TdtmWnioskiWPI& dm, QWidget* parent = nullptr);

    TdtmWnioskiWPI& Module() const { return dm_; }
    TItemEditMode Mode() const { return mode_; }

    QTabWidget* pgWnioski = nullptr;
    QWidget *tabWnioski = nullptr, *tabPozycje = nullptr, *tabInfo = nullptr, *tabEdycja = nullptr, *tabWersje = nullptr;

    // "Wnioski"
    QLabel* lblHeader = nullptr;
    QLineEdit *edSzukajKod = nullptr, *edSzukajNazwa = nullptr;
    QCheckBox* cbUkryj = nullptr;
    ui::DataGrid* gridJB = nullptr;
    ui::DataGrid* gridWnioski = nullptr;
    QCheckBox* cbWszystkie = nullptr;
    QCheckBox* cbFiltr[6] = {};
    QGroupBox* bandNowy = nullptr;
    QPushButton* btnNowyWniosek = nullptr;
    QLineEdit* edNumer = nullptr;
    QPushButton *btnNowyOK = nullptr, *btnNowyAnuluj = nullptr;
    QPushButton *btnZatwierdz = nullptr, *btnWeryfikuj = nullptr, *btnWlacz = nullptr, *btnUsunZUchwaly = nullptr, *btnOdrzuc = nullptr,
                *btnArchiwum = nullptr;
    QPushButton* btnZamknij = nullptr;

    // "Pozycje wniosku"
    QGroupBox* grpZadania = nullptr;
    ui::DataGrid* gridPozycje = nullptr;
    QPushButton *btnUsunPozycje = nullptr, *btnEdytujPozycje = nullptr, *btnSzczegoly = nullptr, *btnDrukuj = nullptr;
    QToolButton* btnNoweZadanie = nullptr;
    QAction *actNoweZadanie = nullptr, *actWybierzZadanie = nullptr;
    QTableWidget* gridZrFin = nullptr;
    QWidget* pnlZrFin = nullptr;
    QPushButton *btnZmienKwote = nullptr, *btnDodajZrodlo = nullptr, *btnUsunZmiane = nullptr, *btnFinOk = nullptr, *btnFinAnuluj = nullptr;
    QWidget *pnlZmiana = nullptr, *pnlDodaj = nullptr;
    QLineEdit *edZwiekszenie = nullptr, *edZmniejszenie = nullptr, *edPlanPo = nullptr, *edKwota = nullptr;
    QComboBox *cbRok = nullptr, *lcZrodlo = nullptr;
    QLabel *lblDataOd = nullptr, *lblDataDo = nullptr, *lblWartoscK = nullptr, *lblNaklady = nullptr, *lblLimity = nullptr, *lblBudzet = nullptr,
           *lblKoszty = nullptr, *lblRoznica = nullptr;

    // "Edycja zadania"
    QLabel* lblNaglowek = nullptr;
    QLineEdit* edKod = nullptr;
    core::TRichEdytor* edNazwa = nullptr;
    QComboBox *lcJB = nullptr, *lcInwestor = nullptr, *lcDysp = nullptr, *lcProgram = nullptr, *lcRodzaj = nullptr, *cbTyp = nullptr,
              *cbTypJedn = nullptr, *lcTypWPF = nullptr, *lcUE = nullptr;
    QLineEdit* edWartosc = nullptr;
    ui::DBDateEdit *edOd = nullptr, *edDo = nullptr;
    QCheckBox* cbUE = nullptr;
    QLabel *lblTypWPF = nullptr, *lblProgram = nullptr;
    QTabWidget* pgOpis = nullptr;
    core::TRichEdytor *edOpis = nullptr, *edCel = nullptr;
    QPushButton *btnZapisz = nullptr, *btnAnulujEdycje = nullptr;
    QHash<QString, QWidget*> editors;  // column -> control
    QHash<QString, QLabel*> labels;    // column -> caption

    // "Obowiązujace wersje"
    QLabel* lblWersje = nullptr;
    QComboBox *lcProgramWersje = nullptr, *lcTypWPFWersje = nullptr;  // "--wszystkie--" or one programme, one type
    ui::DataGrid* gridWersje = nullptr;
    ui::DataGrid* gridWersjeZrFin = nullptr;
    QPushButton *btnNowaWersja = nullptr, *btnNowaWersjaZrFin = nullptr, *btnWersjeAnuluj = nullptr;

    // "Informacje ddodatkowe"
    QLabel *lblStatusInfo = nullptr, *lblJednostkaInfo = nullptr, *lblOsoby = nullptr;
    QPlainTextEdit *txtTresc = nullptr, *txtUwagi = nullptr, *txtUwagiJst = nullptr;
    QPushButton *btnEdytujTresc = nullptr, *btnEdytujUwagi = nullptr;

    // The states every move recomputes.
    void UpdateStates();

protected:
    bool CanClose(int result) override;

private:
    void buildRequestsPage();
    void buildItemsPage();  // once, when the items are first shown
    void buildEditorPage();  // once, when the editor is first shown
    void buildVersionsPage();  // once, when the versions are first shown
    void buildInfoPage();  // once, when the request's texts are first shown
    void showListPages(bool on);
    void showEditor(const QString& heading);
    void fillEditor();
    void collectEditor();
    void markChanges();
    void clearMarks();
    void afterEditorClosed();
    void itemMoved();
    void showGrid();
    void showTotals();
    void fillYearList();
    // The period of the item (or of the proposal in the editor) the years of "Dodaj źródło" come from.
    std::pair<QDate, QDate> itemPeriod() const;
    void finOk();
    void finCancel();
    void removeChange();
    void newRequest();
    void editText(const QString& column, const QString& caption);
    void fillInfo();
    void print();
    void requestClicked(int row);
    void applyFilter();
    bool financingCommits() const;

    TdtmWnioskiWPI& dm_;
    QWidget* finBox_ = nullptr;        // the financing grid and its panel
    QVBoxLayout* itemsLayout_ = nullptr;
    QVBoxLayout* editorLayout_ = nullptr;
    TItemEditMode mode_ = TItemEditMode::Existing;
    bool itemsEditable_ = false;
    int clickedRow_ = -1;
    bool finAdding_ = false;
    // The proposal's texts and dates as the editor's rich-text and date controls edit them.
    data::MemTable memEdycja_{QStringLiteral("memEdycja")};
};

// The opener of MMb_WPIwski: acquires the module, shows the window modally, releases the module.
void ShowWnioskiWPI(QWidget* parent = nullptr);
void RegisterWnioskiWPI(core::TCommandRegistry& registry, TWnioskiContext context, QWidget* parent = nullptr);

}  // namespace tarvo::multiyear
