#pragma once
// The organ schedule window "Harmonogram organu" (second generation). It reaches its data only
// through IHarmonogramyOData: the window chooses the mode, the date, the unit types and the flow,
// and shows the list and the sums the module computes. Nothing here writes.

#include "execution/schedules2/IHarmonogramy.h"

#include "platform/ui/GuardedDialog.h"
#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace tarvo::ui {
class DataGrid;
class MonthCalendar;
}

namespace tarvo::execution {

struct THarmonogramyOWindowContext {
    QString Rokb;  // the budget year: the calendar runs from the year before to the year after
    // "&Drukuj": the print of the organ schedule with the window's interface.
    std::function<void(IHarmonogramyOData&)> Print;
};

inline const QString kOrganLevelsNotApproved = QStringLiteral(
    "Niektóre szczegółowości harmonogramów nie zostały jeszcze zatwierdzone.\r\n\r\nNależy najpierw zatwierdzić wszystkie "
    "szczegółowości w harmonogramie jednostki.");

class TfrmHarmonogramyO : public ui::GuardedDialog, public IHarmonogramyODataClient {
    Q_OBJECT
public:
    explicit TfrmHarmonogramyO(THarmonogramyOWindowContext ctx, QWidget* parent = nullptr);
    ~TfrmHarmonogramyO() override;

    void AttachData(IHarmonogramyOData& data) override;

    enum Page { pgWybor = 0, pgHarmonogram };

    QTabWidget* PageControl = nullptr;
    QTabWidget* HarmPages = nullptr;  // "Na dzień" 0, "Do uchwały" 1
    ui::MonthCalendar* Calendar = nullptr;
    ui::DataGrid* gridUchwaly = nullptr;
    ui::DataGrid* gridHarm = nullptr;
    QCheckBox* chWszystkieTypy = nullptr;
    ui::DataGrid* gridTypy = nullptr;
    QButtonGroup* rgPrzeplyw = nullptr;
    ui::DataGrid* gridPos = nullptr;
    QLabel* pnlBrak = nullptr;
    QPushButton* btnDrukuj = nullptr;
    QPushButton* btnZamknij = nullptr;

    // The page "Harmonogram" shown or a flow chosen.
    void ShowPositions();
    // A double click on a unit type.
    void ToggleType();
    void DateChosen(const QDate& day);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildChoicePage();
    QWidget* buildPositionsPage();

    THarmonogramyOWindowContext ctx_;
    IHarmonogramyOData* data_ = nullptr;
    bool shown_ = false;
};

}  // namespace tarvo::execution
