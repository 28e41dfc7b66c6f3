#pragma once
// The data of "Wskaźniki grupowe WPF": the sets of group indicators (by name), the group
// indicators of the current set and the set's stored assignments of item-year cells. Edits go
// through the dictionaries' edit protocol (the row locked and re-read, each post committed). A new
// set with its two starting indicators, a set's deletion with its indicators and assignments, an
// indicator's deletion with its assignments and the storing of a set's assignments are each one
// transaction of bound statements; the new set's key is the one its insert returned.

#include "core/ErrorLog.h"
#include "multiyear/groupindicators/WskGrupoweGrid.h"
#include "platform/data/QueryDataSet.h"

#include <memory>
#include <vector>

namespace tarvo::core {
class TdtmMain;
}
namespace tarvo::data {
class LoadedRows;
}

namespace tarvo::multiyear {

class TdtmWskGrupowe {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmWskGrupowe")};
public:
    // `firstYear`: the first year of the open forecast, the ROK of a new set.
    TdtmWskGrupowe(core::TdtmMain& main, int firstYear);
    ~TdtmWskGrupowe();
    TdtmWskGrupowe(const TdtmWskGrupowe&) = delete;
    TdtmWskGrupowe& operator=(const TdtmWskGrupowe&) = delete;

    void Open();  // throws db::DbError
    void Close();

    data::QueryDataSet qryPB_WPF_ZESTAWY_WSK;
    data::QueryDataSet qryPB_WPF_WSKAZNIK_GRUPOWY;

    // The current set's ID_ZW and the current group indicator's ID_WG and value; 0 when none.
    int CurrentSet() const;
    int CurrentGroup() const;
    double CurrentGroupValue() const;

    // The sets by name and the group indicators of a set by key, as the second tab's lists show them.
    struct TListEntry {
        int id = 0;
        QString name;
        double value = 0;
    };
    std::vector<TListEntry> SetList();
    std::vector<TListEntry> GroupList(int idZw);

    // The stored assignments of a set with their group indicators' values, by item and year; what
    // the next save of the set compares with.
    std::vector<TGroupAssignment> Assignments(int idZw);
    // "Zapisz zmiany do bazy": the set's assignments of the years `fromYear`..`toYear` (those the
    // open forecast has cells for) made to match `cells` in one transaction, the set row locked
    // first; assignments of other years (a set made over another horizon) stay. Only the cells
    // changed since Assignments read the set are written, through data::LoadedRows over the rows
    // as read: a cell another desk changed, removed or assigned since refuses the save with the
    // changed-rows message. False after the message (another desk's lock, the set gone, a
    // failure); then nothing has changed.
    bool SaveAssignments(int idZw, int fromYear, int toYear, const std::vector<TGroupCell>& cells);

    // The two indicators a new set starts with.
    struct TStartingIndicator {
        const char* name;
        double value;
    };
    static const TStartingIndicator kNewSetIndicators[2];  // "Wskaźnik PKB 2012" 104.8, "Wskaźnik CPI 2012" 102.5

private:
    core::TdtmMain& main_;
    int firstYear_;
    // The assignments of set `loadedSet_` as Assignments read them (ID_WWG; ID_WG, ID_POZ_WPF, ROK).
    std::unique_ptr<data::LoadedRows> loaded_;
    int loadedSet_ = 0;
};

}  // namespace tarvo::multiyear
