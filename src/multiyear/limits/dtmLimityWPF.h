#pragma once
// The data of the limits window: the units, WPF types, tasks and contracts, their limits per year
// as at the current forecast resolution R (fixed when the module is acquired), and the sums the
// checks of a save compare. Every value of a statement is bound. A save or a delete is one
// transaction of its own, committed or rolled back; the checks of a save read the amounts they
// compare inside it. R's row of a year is written through data::LoadedRows over the value the
// page's list read (columns R_WIERSZE, R_KWOTA): a row another desk changed or removed since is
// refused with the changed-rows message, and a retry is refused again until the list is read anew.
//
// Shared by its holders through AcquireInstance/ReleaseInstance (the first makes it, the last
// frees it).

#include "core/ErrorLog.h"
#include "dictionaries/units/UnitPeriod.h"
#include "multiyear/limits/LimityRules.h"
#include "platform/data/QueryDataSet.h"

#include <memory>

#include <QDate>
#include <functional>

namespace tarvo::core {
class TdtmMain;
}
namespace tarvo::data {
class LoadedRows;
}

namespace tarvo::multiyear {

// Installed once at start-up (and by tests); acquiring without a main module fails.
void SetLimityContext(std::function<core::TdtmMain*()> main);

// The forecast resolution the limits are set under.
struct TLimitResolution {
    int id = 0;
    QDate dataU;
    int kolejU = 0;
    int status = 0;  // 1 open
};

// What the panel holds when "Zapisz" is pressed.
struct TLimitSave {
    TLimitLevel level = TLimitLevel::Unit;
    bool isNew = true;  // "Nowy limit"; else "Zmiana limitu" of the selected limit row's year
    QString year;
    QString zw, zm;     // "Zwiększenie", "Zmniejszenie"
};

class TdtmLimityWPF {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmLimityWPF")};
public:
    TdtmLimityWPF(core::TdtmMain& main, const TLimitResolution& r, bool contracts);
    TdtmLimityWPF(const TdtmLimityWPF&) = delete;
    TdtmLimityWPF& operator=(const TdtmLimityWPF&) = delete;

    // Opens the lists in their order; throws db::DbError.
    void Open();
    void Close();

    // The first holder makes the module over the current forecast resolution (hourglass
    // meanwhile); a failure shows "Niepowodzenie przy otwieraniu tabel bazy danych.
    // [dtmLimityWPF]" and gives false. The last release frees it.
    static bool AcquireInstance();
    static bool ReleaseInstance();
    static int UseCount();
    // Contracts are read only when the program INI's Settings/PobUmZZaa is exactly "True" and the
    // accounting module's document table is in the database.
    static bool ContractsAvailable(core::TdtmMain& main);

    bool Contracts() const { return contracts_; }
    const TLimitResolution& Resolution() const { return r_; }
    // The units listed are those of the current year's documents; an empty list is told why.
    dictionaries::TUnitPeriod UnitPeriod() const;
    QString EmptyUnitsMessage();

    data::QueryDataSet qryJB, qryTypyWPF, qryZadaniaWPF, qryUmowy;
    data::QueryDataSet qryJBLimity, qryTypyLimity, qryZadaniaLimity, qryUmowyLimity;
    data::QueryDataSet qrySumaLT, qrySumaLZ, qrySumaLU;

    data::QueryDataSet& Entities(TLimitLevel level);
    data::QueryDataSet& Limits(TLimitLevel level);

    // Follows a selection that moved: the tasks and contracts are filtered to the unit and type;
    // each limit list (and sum) is read again for its entity (the types' for the unit too) when
    // that entity is another than the one it was read for.
    void Follow();
    // Whether the selected type's limits go to contracts (its code "umowy").
    bool ContractsType() const;

    // The buttons of a page: "Dodaj" with R open and an entity; "Edytuj" and "Usuń" also a limit.
    bool CanAdd(TLimitLevel level);
    bool CanEdit(TLimitLevel level);

    // Checks and stores the change of R for the selected entity and the year; each refusal is
    // shown and gives false, nothing stored. On success the page's lists are read again.
    bool Save(const TLimitSave& save);
    // The editor whose text the last refused save could not read (None after any other outcome).
    TLimitField RefusedField() const { return refused_; }
    // Deletes R's row of the selected entity for the selected limit row's year; earlier
    // resolutions' rows stay. False (shown) when the database refused.
    bool Delete(TLimitLevel level);
    // Reads a page's limit list and the sums again, keeping the entity's year where it is.
    void Refresh(TLimitLevel level, const QString& year = {});

private:
    struct TKey {
        QString where;  // "x.KEY = :K [and x.ID_JB = :JB]"
        QVariantMap params;
    };
    TKey keyOf(TLimitLevel level) const;
    // R's row of the selected entity and the year (the condition without aliases).
    // R's row of the selected entity and the year: `key` its key, the rows holding it as the
    // page's list read it (with `fromList`, when R had one), else none.
    std::unique_ptr<data::LoadedRows> rOf(TLimitLevel level, const QString& year, QVariantList& key, bool fromList);
    void store(TLimitLevel level, const QString& year, const Decimal& change, bool isNew);

    core::TdtmMain& main_;
    TLimitResolution r_;
    bool contracts_;
    // What is selected on the pages above each list (0: nothing).
    int selUnit_ = 0, selType_ = 0, selTask_ = 0, selContract_ = 0;
    bool following_ = false;
    TLimitField refused_ = TLimitField::None;
};

TdtmLimityWPF* dtmLimityWPF();

}  // namespace tarvo::multiyear
