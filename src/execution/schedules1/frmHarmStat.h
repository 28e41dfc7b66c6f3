#pragma once
// The schedule statistics of an organ plan version: for each unit plan the version links, which
// schedule version would be used (adopted, final, approved or any) and what is missing. The
// figures are a plain result that the organ schedule, the adoption of a resolution and the
// dialog "Statystyki harmonogramów" all read; the dialog only shows them.

#include "platform/data/MemTable.h"

#include "platform/ui/GuardedDialog.h"
#include <QString>
#include <vector>

class QLabel;
class QPushButton;

namespace tarvo::db {
class Connection;
}

namespace tarvo::core {
class TRights;
}

namespace tarvo::ui {
class DataGrid;
}

namespace tarvo::execution {

struct THarmStatRow {
    int idJb = 0;
    QString jb;          // KOD_JB
    bool o = false;      // a final or an adopted version exists
    QString wersja;      // "3 - ostateczna", ... or "brak"
};

struct THarmStatistics {
    std::vector<THarmStatRow> rows;  // by unit code
    int adopted = 0;                 // units with an adopted version
    int sumO = 0;                    // units with neither a final nor an adopted version
    int sumH = 0;                    // units without any schedule version
    // Title of the column O.
    QString oTitle() const;
};

// Reads the statistics of the organ plan version `idSpraw`. With `rights` whose all-units level
// is "none" only the user's units count. Throws db::DbError when the read fails.
THarmStatistics BuildHarmStatistics(db::Connection& conn, int idSpraw, core::TRights* rights);

class TfrmHarmStat : public ui::GuardedDialog {
    Q_OBJECT
public:
    explicit TfrmHarmStat(QWidget* parent = nullptr);
    ~TfrmHarmStat() override;

    // Builds the statistics into memStat and the labels.
    void BuildStatistics(db::Connection& conn, int idSpraw, core::TRights* rights);
    const THarmStatistics& Statistics() const { return stat_; }

    data::MemTable memStat;
    ui::DataGrid* gridStat = nullptr;
    QLabel* LabelSumO = nullptr;
    QLabel* LabelSumH = nullptr;
    QPushButton* BtOk = nullptr;

private:
    void fitColumns();

    THarmStatistics stat_;
};

// The dialog over the statistics, shown modally.
void ShowHarmStat(db::Connection& conn, int idSpraw, core::TRights* rights, QWidget* parent = nullptr);
// True when some linked unit plan has neither a final nor an adopted schedule version.
bool HarmStatMissingFinal(db::Connection& conn, int idSpraw, core::TRights* rights);
// True when some linked unit plan has no schedule version at all.
bool HarmStatMissingSchedules(db::Connection& conn, int idSpraw, core::TRights* rights);

// Gives the adoption of a resolution these statistics (the user's rights are those of the
// shared dictionaries module while it is held).
void InstallHarmStat();

}  // namespace tarvo::execution
