#pragma once
// The unit schedules window "Harmonogramy" (second generation). It reaches its data only through
// IHarmonogramyData: the lists are the interface's datasets, and every command asks and acts in
// the module. The window shows what the module's edit state allows and keeps the pages in order.

#include "execution/schedules2/Harmonogramy.h"
#include "execution/schedules2/IHarmonogramy.h"

#include "platform/data/DataSet.h"
#include "platform/ui/GuardedDialog.h"
#include <array>
#include <memory>

class QAction;
class QBoxLayout;
class QColor;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace tarvo::data {
class DataSet;
}

namespace tarvo::ui {
class DataGrid;
class DBRichEdit;
class LocateEdit;
class MonthCalendar;
class NavigatorBar;
}

namespace tarvo::execution {

// Marks every record's date (field `field`) of `ds` as a bold day of the calendar.
void MarkCalendarBoldDays(data::DataSet& ds, const QString& field, ui::MonthCalendar& calendar);

// The positions grid of both schedule windows (key columns, plan, sum, difference in red when not
// zero, months coloured by quarter) under the cover "Brak harmonogramów"; the stack holding both.
QWidget* BuildHarmPositionsStack(data::DataSet* positions, ui::DataGrid*& grid, QLabel*& cover, QWidget* parent);
// Shows the first nine columns of the grid the level names.
void ShowHarmLevelColumns(ui::DataGrid& grid, const TKlasBParts& parts);
// The box "Harmonogram:" of both schedule windows: one radio per flow (dochody, wydatki, przychody,
// rozchody; ids 0-3, the first chosen) in two rows or in one.
QGroupBox* BuildHarmFlowBox(QWidget* parent, QButtonGroup*& flows, bool twoRows);
// The buttons under both schedule windows: "Drukuj" and "Zamknij" at the right.
void AddHarmBottomButtons(QWidget* window, QBoxLayout* root, QPushButton*& print, QPushButton*& close);
// The positions of a flow at its level: the grid with the level's columns when the level is
// approved, else the cover "Brak harmonogramów".
void ShowHarmLevelPositions(const THarmLevel& level, ui::DataGrid& grid, QLabel& cover);
// A colour given as $BBGGRR.
QColor HarmBgr(unsigned v);

inline const QString kLevelsNotApproved = QStringLiteral(
    "Wybór szczegółowości podziałki harmonogramów nie został w pełni zatwierdzony.\r\n\r\nNie można rozpocząć pracy nad harmonogramem.");

class TfrmHarmonogram : public ui::GuardedDialog, public IHarmonogramyDataClient {
    Q_OBJECT
public:
    explicit TfrmHarmonogram(THarmonogramyWindowContext ctx, QWidget* parent = nullptr);
    ~TfrmHarmonogram() override;

    void AttachData(IHarmonogramyData& data) override;

    enum Page { pgHarmonogramy = 0, pgInformacje, pgHarmonogram, pgSzczegolowosc };

    // Widgets that tests reach.
    QTabWidget* PageControl = nullptr;
    QTabWidget* HarmPages = nullptr;  // "Na dzień" 0, "Do uchwały" 1
    QLabel* lblJednostka = nullptr;
    QLabel* lblNaDzien = nullptr;
    QLabel* lblWersja = nullptr;
    ui::DataGrid* gridJB = nullptr;
    ui::LocateEdit* edSzukajKod = nullptr;
    ui::LocateEdit* edSzukajNazwa = nullptr;
    ui::MonthCalendar* Calendar = nullptr;
    ui::DataGrid* gridHarm = nullptr;
    ui::DataGrid* gridUchwaly = nullptr;
    ui::NavigatorBar* navHarm = nullptr;
    QToolButton* btnHarmInsert = nullptr;
    QToolButton* btnHarmDelete = nullptr;
    ui::NavigatorBar* navVer = nullptr;
    QToolButton* btnVerInsert = nullptr;
    QToolButton* btnVerDelete = nullptr;
    QPushButton* btnVerMenu = nullptr;
    QPushButton* btnZatwierdzWersje = nullptr;
    QMenu* VersionMenu = nullptr;
    QAction* actNowaWersja = nullptr;
    QAction* actKopiaWersji = nullptr;
    QAction* actZatwierdz = nullptr;
    QAction* actArchiwum = nullptr;
    QMenu* CalendarMenu = nullptr;
    QAction* actNaTenDzien = nullptr;
    ui::DataGrid* gridVer = nullptr;
    QGroupBox* boxPokazWersje = nullptr;
    std::array<QCheckBox*, 3> cbPokaz{};  // "Robocze", "Zatwierdzone", "Archiwalne"
    ui::DBRichEdit* edUwagiHarm = nullptr;
    ui::DBRichEdit* edUwagiWersji = nullptr;
    std::array<QLabel*, 4> lblOsoby{};  // start, approval, sending, last change
    QButtonGroup* rgPrzeplyw = nullptr;
    ui::DataGrid* gridPos = nullptr;
    QLabel* pnlBrak = nullptr;          // "Brak harmonogramów" over the grid
    std::array<QCheckBox*, kKlasBPartCount> cbKlasB{};
    QLabel* lblKlasBRaw = nullptr;
    ui::DataGrid* gridKlasB = nullptr;
    QPushButton* btnZatwierdzKlasB = nullptr;
    QPushButton* btnOdtwierdzKlasB = nullptr;
    QPushButton* btnBrakKlasB = nullptr;
    QPushButton* btnDrukuj = nullptr;
    QPushButton* btnZamknij = nullptr;

    int Kind() const;  // the schedules page: 0 "Na dzień", 1 "Do uchwały"
    void ShowPositions();  // the page "Harmonogram" or a flow chosen
    void ApplyState();
    void UnitChanged();
    void fitUnitsList();

protected:
    void showEvent(QShowEvent* event) override;
    // Months typed into the last row are posted as leaving the row would post them.
    bool CanClose(int result) override;

private:
    class Hook;

    QWidget* buildSchedulesPage();
    QWidget* buildInfoPage();
    QWidget* buildPositionsPage();
    QWidget* buildLevelsPage();
    void PageChanged(int index);
    void HarmPageChanged(int index);
    void StatusFilterChanged();
    void Print();
    void updateHeader();
    void updatePeople();

    THarmonogramyWindowContext ctx_;
    IHarmonogramyData* data_ = nullptr;
    data::ReadOnlyHold unitHold_;  // schedules, versions and positions of a unit only read
    std::vector<std::unique_ptr<Hook>> hooks_;
    int page_ = pgHarmonogramy;
    bool reverting_ = false;
    bool shown_ = false;
};

}  // namespace tarvo::execution
