#pragma once
// The forecast window "Wieloletnia Prognoza Finansowa" of the current forecast resolution in the
// current budget year: the version list with its workflow, who made and changed the version and
// its remarks, and the three forecast tabs over the loaded version (its amounts, indicators,
// starting values and control rows). The data work is the module's (TdtmWPF) and the library's
// (load, fetch, save, workflow); the window binds them and asks the questions.

#include "multiyear/forecast/ForecastFetch.h"
#include "multiyear/forecast/ForecastReport.h"
#include "multiyear/forecast/WpfWindowWork.h"
#include "platform/ui/GuardedDialog.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTextEdit;

namespace tarvo::core {
class TCommandRegistry;
class TMainForm;
}  // namespace tarvo::core

namespace tarvo::ui {
class CollapsibleBand;
class DataGrid;
}  // namespace tarvo::ui

namespace tarvo::multiyear {

class TdtmWPF;
class TForecastGridModel;
enum class TWpfStep;

// What the window takes from the running program.
struct TWpfEnv {
    std::function<bool()> serviceMode;
    std::function<bool()> operatorsRight;  // the operators right, written
    std::function<QString()> frmPath;      // the report folder
    std::function<QString()> programIni;   // the program INI file
};
void SetWpfEnv(TWpfEnv env);

// The tabs in their order.
enum TWpfPage : int { wpVersions = 0, wpInfo = 1, wpForecast = 2, wpIndicators = 3, wpOther = 4 };

inline const QString kSaveOnLeaveQuestion = QStringLiteral(
    "Przy przejściu na inną prognozę wprowadzone zmiany zostaną utracone.\r\nCzy chcesz zapisać zmiany do bazy?");
inline const QString kSaveOnCloseQuestion = QStringLiteral("Czy chcesz zapisać dokonane zmiany w bazie danych?");
inline const QString kSaveFailedLeaveQuestion = QStringLiteral(
    "Wystąpił błąd w czasie zapisywania danych. Zmiany nie zostały zapisane do bazy danych.\n\rCzy chcesz wyjść bez zapisywania ?");
inline const QString kCopyQuestion = QStringLiteral(
    "Czy przeliczyć prognozę na podstawie wskaźników?\n\rJeżeli chcesz aby program pobrał tylko aktualne dane z budżetu "
    "kliknij NIE, a następnie \n\rprzejdź do zakładki WPF i kliknij przycisk \"Pobierz dane budżetowe\".");
inline const QString kCopyWarning = QStringLiteral(
    "Uwaga, prognoza zostanie przeliczona na podstawie wskaźników - wartości w \n\rcałym okresie prognozy mogą ulec zmianie.");
inline const QString kStartingFetchFailed = QStringLiteral("W czasie pobierania danych wystąpił błąd !");

class TfrmWPF : public ui::GuardedDialog {
    Q_OBJECT
public:
    explicit TfrmWPF(TdtmWPF& dm, QWidget* parent = nullptr);
    ~TfrmWPF() override;

    TdtmWPF& Module() const { return dm_; }
    // The ID_WPF_PROG of the version in the forecast tabs; -1 when none is loaded.
    int LoadedVersion() const { return loaded_; }

    QLabel* lblUchwala = nullptr;
    QLabel* lblWpf = nullptr;
    QTabWidget* pgMain = nullptr;
    // "Wersje WPF"
    ui::DataGrid* grdWersje = nullptr;
    QCheckBox* chkWszystkie = nullptr;
    QCheckBox* chkRobocze = nullptr;
    QCheckBox* chkZatwierdzone = nullptr;
    QCheckBox* chkZweryfikowane = nullptr;
    QCheckBox* chkPrzyjete = nullptr;
    QCheckBox* chkOdrzucone = nullptr;
    QCheckBox* chkArchiwalne = nullptr;
    QPushButton* btnRevoke = nullptr;  // "!"
    ui::CollapsibleBand* bndNowy = nullptr;
    QLineEdit* edNowyNr = nullptr;
    QLineEdit* edNowyOd = nullptr;
    QLineEdit* edNowyDo = nullptr;
    QPushButton* btnNowyOk = nullptr;
    QPushButton* btnNowyAnuluj = nullptr;
    ui::CollapsibleBand* bndEdytuj = nullptr;
    QLineEdit* edEdytujNr = nullptr;
    QLineEdit* edEdytujOd = nullptr;
    QLineEdit* edEdytujDo = nullptr;
    QPushButton* btnEdytujOk = nullptr;
    QPushButton* btnEdytujAnuluj = nullptr;
    QPushButton* btnZatwierdz = nullptr;
    QPushButton* btnWeryfikuj = nullptr;
    QPushButton* btnWlacz = nullptr;
    QPushButton* btnUsunZUchwaly = nullptr;
    QPushButton* btnOdrzuc = nullptr;
    QPushButton* btnArchiwum = nullptr;
    // "Informacje dodatkowe"
    QLabel* lblSporzadzil = nullptr;
    QLabel* lblZatwierdzil = nullptr;
    QLabel* lblZweryfikowal = nullptr;
    QLabel* lblZmienial = nullptr;
    QTextEdit* memUwagi = nullptr;
    QPushButton* btnUwagi = nullptr;
    // "WPF"
    QTableView* grdPrognoza = nullptr;
    QComboBox* cbZRoku = nullptr;
    QPushButton* btnPobierz = nullptr;
    QPushButton* btnWylicz = nullptr;
    QPushButton* btnBestia = nullptr;
    QPushButton* btnSqlEdit = nullptr;
    QPlainTextEdit* memSql = nullptr;
    QPushButton* btnSqlZapisz = nullptr;
    QPushButton* btnSqlWyjdz = nullptr;
    // "Wskaźniki"
    QTableView* grdWskazniki = nullptr;
    QComboBox* cbOdRoku = nullptr;
    QPushButton* btnDomyslne = nullptr;
    QDoubleSpinBox* edDomyslny = nullptr;
    QPushButton* btnGrupowe = nullptr;
    // "Pozostałe wskaźniki"
    QTableView* grdWPocz = nullptr;
    QTableView* grdWKontr = nullptr;
    QPushButton* btnPobDane2 = nullptr;
    QLabel* lblDlug = nullptr;
    QLineEdit* edDlug = nullptr;
    QPushButton* btnSqlEdit2 = nullptr;
    QPlainTextEdit* memSql2 = nullptr;
    QPushButton* btnSqlZapisz2 = nullptr;
    QPushButton* btnSqlWyjdz2 = nullptr;
    // Bottom
    QPushButton* btnZapisz = nullptr;
    QPushButton* btnKopiuj = nullptr;
    QPushButton* btnDrukuj = nullptr;
    QPushButton* btnUstawienia = nullptr;
    QGroupBox* pnlOpcje = nullptr;
    QCheckBox* chkDataWydruku = nullptr;
    QCheckBox* chkNumeracja = nullptr;
    QSpinBox* edRozmiar = nullptr;
    QCheckBox* chkGrosze = nullptr;
    QCheckBox* chkSzacowane = nullptr;
    QPushButton* btnZamknij = nullptr;

    TForecastGridModel* ForecastGrid() const { return prognoza_; }
    // What the options panel "Opcje wydruku raportu" sets.
    TWpfPrintOptions PrintOptions() const;

    // The window's state after a scroll of the version list, a filter change or a workflow step.
    void UpdateButtons();
    // Saves the loaded version; a failure shows its message and keeps the edits. True when saved.
    bool SaveForecast();

protected:
    bool CanClose(int result) override;

private:
    QWidget* buildVersionsPage();
    QWidget* buildInfoPage();
    QWidget* buildForecastPage();
    QWidget* buildIndicatorsPage();
    QWidget* buildOtherPage();
    QTableView* grid(TForecastGridModel* model, QWidget* parent);
    void filterChanged();
    void pageChanged(int page);
    void buildGrids();
    void refreshGrids();
    void refreshTexts();
    int currentVersion() const;
    void reloadVersions(int keep);
    void newBandExpanded(bool on);
    void editBandExpanded(bool on);
    void newVersionOk();
    void editVersionOk();
    void runStep(TWpfStep step);
    void revoke();
    void editRemarks();
    void fetchBudget();
    TPlanResolution planResolution() const;
    void recalculate();
    void fillDefaults();
    void fetchStarting();
    void debtLeft();
    void showSql(bool starting, bool on);
    void followSql();
    void saveSql(bool starting);
    void print();
    bool serviceMode() const;
    bool operatorsRight() const;

    TdtmWPF& dm_;
    TForecastGridModel* prognoza_;
    TForecastGridModel* wskazniki_;
    TForecastGridModel* wPocz_;
    TForecastGridModel* wKontr_;
    int loaded_ = -1;
    int lastPage_ = wpVersions;
    bool closing_ = false;
    QString proposedEnd_;  // the year the proposed end date gives a new version, empty when none
    TWpfVersionShown editShown_;  // the version's fields as "Edytuj" showed them
};

// Opens the window for the current forecast resolution; without one says so and opens nothing.
void ShowWPF(QWidget* parent = nullptr);

void RegisterWpfWindow(core::TCommandRegistry& registry, TWpfEnv env);

}  // namespace tarvo::multiyear
