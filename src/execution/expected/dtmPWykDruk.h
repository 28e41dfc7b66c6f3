#pragma once
// The print data of an expected-execution unit document: its positions with the task columns and
// the adopted plan as of the document's date ("frdsWykPoz_O"), their sums by paragraph group
// ("frdsWykPoz_P") and by task group ("frdsWykPoz_Z"), the plan itself ("frdsPlanPierw"), and the
// dictionary rows of the current position for names in the templates. Flows, budget part, date
// and ids are bound; the statements follow the current document and unit document of the
// expected-execution module.

#include "core/ErrorLog.h"
#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"

#include <QDate>
#include <QString>
#include <memory>

namespace tarvo::db {
class Connection;
}

namespace tarvo::execution {

// The flow letters of a "Wydruk" item: "D", "W", "DW", "PR".
QString PWykPrintFlows(int item);

// What the print is made of: the unit document, its unit, year and date, the flows and the budget
// part ("", "G" or "P"), and whether positions are ordered by task before paragraph.
struct TPWykPrintScope {
    int idPwykJ = 0;
    int idJb = 0;
    QString rok;
    QDate date;
    QString flows;
    QString part;
    bool byTask = false;
};

class TdtmPWykDruk {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmPWykDruk")};
public:
    explicit TdtmPWykDruk(db::Connection& conn);
    ~TdtmPWykDruk();
    TdtmPWykDruk(const TdtmPWykDruk&) = delete;
    TdtmPWykDruk& operator=(const TdtmPWykDruk&) = delete;

    data::QueryDataSet qryPlanPierw;
    data::QueryDataSet WykPoz_O;
    data::MemTable qryWykPoz_O;
    data::QueryDataSet qryWykPoz_P;
    data::QueryDataSet qryWykPoz_Z;
    data::QueryDataSet tblDzial, tblRozdz, tblParD, tblParW, tblParD4, tblParW4, tblZadania;

    void PreparePlanPierw(const TPWykPrintScope& p);
    void PrepareWykPozO(const TPWykPrintScope& p);
    void PrepareWykPozP(const TPWykPrintScope& p);
    void PrepareWykPozZ(const TPWykPrintScope& p);
    // The four in the order of "Drukuj".
    void PrepareAll(const TPWykPrintScope& p);

private:
    db::Connection& db_;
};

TdtmPWykDruk* dtmPWykDruk();
// Creates the module when absent; a failure shows "Niepowodzenie przy otwieraniu tabel bazy
// danych. [dtmPWykDruk]" and gives false.
bool AcquireDtmPWykDruk();
// Frees it; a failure shows "Niepowodzenie przy zwalnianiu zasobów modułu. [dtmPWykDruk]".
bool ReleaseDtmPWykDruk();

}  // namespace tarvo::execution
