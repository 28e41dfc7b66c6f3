#pragma once
// The data module of the organ schedule (first generation): the organ plan versions of the
// current resolution, their unit plans with the schedule versions, and the two month tables the
// window shows: the sums per unit (memHarmJPoz) and the organ's total (memHarmOPoz, unit -1).
// Counting sums the lines of the linked unit plans on the server, in one statement, by the
// grouping key of the database-wide level HKlB; the choice of the version per unit plan is a
// plain rule (ChooseScheduleVersion, and the same in SQL for the count). Adopting the organ schedule is one transaction.

#include "core/ErrorLog.h"
#include "execution/LoadedTable.h"
#include "platform/data/QueryDataSet.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tarvo::core {
class TdtmMain;
class TRights;
}

namespace tarvo::dictionaries {
class TdtmSlwB;
}

namespace tarvo::db {
class Connection;
}

namespace tarvo::execution {

inline const QString kAskAdoptSchedule = QStringLiteral(
    "Ostateczna wersja harmonogramu zostanie oznaczona jako uchwalona!!!\nTa operacja jest nieodwracalna !!!\n\n\n"
    "Czy chcesz kontynuować ?");
inline const QString kMissingSchedulesQuestion = QStringLiteral(
    "Brak harmonogramów jednostkowych dla części jednostek!!!\nCzy wyświetlić informacje o brakujących harmonogramach?\n\n"
    "UWAGA: Naciśnięcie \"Ignoruj\" spowoduje zatwierdzenie harmonogramu organu\nz pominięciem jednostek bez harmonogramu!!!");
inline const QString kMissingFinalQuestion = QStringLiteral(
    "Brak wersji OSTATECZNEJ części harmonogramów jednostkowych!!!\nCzy wyświetlić informacje o brakujących harmonogramach?\n\n"
    "UWAGA: Naciśnięcie \"Ignoruj\" spowoduje zatwierdzenie harmonogramu organu\nz pominięciem jednostek bez harmonogramu!!!");
inline const QString kNoAdoptedOrganVersion =
    QStringLiteral("Brak uchwalonej wersji budżetu organu. Harmonogram nie został uchwalony.");
inline const QString kOrganScheduleWait = QStringLiteral("Trwa obliczanie harmonogramu organu...");

// What the version choice knows of one schedule version of a unit plan.
struct THarmVersionFacts {
    int idHarm = 0;
    int status = 1;
    bool approved = false;  // DATAZATW set
};
// The version a unit plan contributes (0: none). `versions` in read order (ascending WERSJA):
// the last final or adopted one; else, while the resolution is not adopted, the last approved
// one, or the last of all.
int ChooseScheduleVersion(const std::vector<THarmVersionFacts>& versions, bool resolutionAdopted);
// The same choice as a subquery giving the ID_HARM of the unit plan `plan` (an SQL expression)
// while `adopted` (an SQL expression, 1 or 0) tells whether the resolution is adopted.
QString ChosenScheduleVersionSql(const QString& plan, const QString& adopted);

// The earlier adopted schedules of a year, as the prints add them: the lines of the adopted unit
// plans of adopted resolutions in force before `:DATA_UOD` (the budget resolution among them), one
// schedule version per plan (adopted, else final), with each line's unit. `unitOnly` limits them
// to the unit `:ID_JB`.
QString PrevLinesSql(bool unitOnly);

class TdtmHarmO {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmHarmO")};
public:
    explicit TdtmHarmO(dictionaries::TdtmSlwB& slwB);
    ~TdtmHarmO();
    TdtmHarmO(const TdtmHarmO&) = delete;
    TdtmHarmO& operator=(const TdtmHarmO&) = delete;

    void Create();

    dictionaries::TdtmSlwB& SlwB() const { return slwB_; }

    data::QueryDataSet qryBudzetO;
    data::QueryDataSet qryBudzetJ;
    data::QueryDataSet qryHarmJ;
    data::QueryDataSet qryHarmJPoz;
    data::QueryDataSet qryPrevJPoz;
    TLoadedTable memHarmJPoz;
    TLoadedTable memHarmOPoz;

    // ---- The current resolution ----
    int ResolutionId() const { return resolutionId_; }
    bool ResolutionAdopted() const { return resolutionStatus_ == 9; }
    bool SchedulesAdopted() const { return statusH_ == 9; }
    QString TypSpr() const { return typSpr_; }
    // The organ version chosen on "Plan organu" (0: none).
    int CurrentOrganVersion() const;

    // ---- Grouping and flows ----
    const QStringList& KeyFields() const { return keyFields_; }        // PRZEPLYW;DZIAL;ROZDZIAL;...
    const QStringList& KeyFieldsRozdz() const { return keyFieldsRozdz_; }
    void SetFlow(int flow);  // 0 dochody .. 3 rozchody
    int Flow() const { return flow_; }

    // ---- Counting ----
    void CountOrganSchedule();
    // Opens qryPrevJPoz: the earlier adopted lines of every unit.
    void OpenPrevLines();

    // ---- Adoption ("Uchwal harmonogram") ----
    bool AdoptEnabled();
    bool AdoptVisible();
    struct TAdoptResult {
        bool adopted = false;
        bool close = false;  // a shortfall question was answered: the window closes
    };
    TAdoptResult AdoptSchedule();

private:
    void setupMonthTable(data::MemTable& t);
    bool linePasses(data::DataSet& d) const;
    void readResolution();
    bool adopt(int idSpraw);

    dictionaries::TdtmSlwB& slwB_;
    core::TdtmMain& main_;
    core::TRights* rights_;
    int resolutionId_ = 0;
    int resolutionStatus_ = 1;
    int statusH_ = 1;
    QString typSpr_;
    QString rokb_;
    QVariant dataUod_;
    QStringList keyFields_, keyFieldsRozdz_;
    int flow_ = 0;
};

}  // namespace tarvo::execution
