#pragma once
// The interfaces between the second-generation schedule windows and their data modules. A data
// source is a dataset: windows bind grids, edits and navigators to it and read its current row.
// The module object belongs to the opener that created it; nothing here frees it.

#include "execution/schedules2/HarmKlasB.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>

namespace tarvo::data {
class DataSet;
}

namespace tarvo::execution {

// What the unit schedules window may do at the moment, from the rights and the current rows.
struct THarmEditState {
    bool levelsEnabled = false;      // the level boxes, "Zatwierdź" and "Brak" of "Szczegółowość"
    bool unapproveShown = false;     // "Odtwierdź": the service functions only
    bool harmRemarksEditable = false;
    bool unitWritable = false;       // the unit's schedules, versions and positions take changes at all
    bool harmDelete = false;         // "-" of the schedules: a schedule of a unit written
    bool naTenDzienEnabled = false;  // "Harmonogram na ten dzień"
    bool hasVersions = false;        // the pages "Dodatkowe informacje" and "Harmonogram", "&Drukuj"
    bool versionEditable = false;    // version remarks and positions grid
    bool nowaWersja = false;         // "Nowa wersja"
    bool kopiaWersji = false;        // "Zrób kopię wersji"
    bool zatwierdz = false;          // "Zatwierdź (uchwalona)" and the button "Zatwierdź"
    bool archiwum = false;           // "Przenieś do archiwum"
};

// The facts those states follow.
struct THarmEditFacts {
    bool levelsRight = false;   // P_HJkb is not 1
    bool newRight = false;      // P_HJn is not 1
    bool approveRight = false;  // P_HJz is not 1
    bool archiveRight = false;  // P_HJa is not 1
    bool writeRight = false;    // P_HJ, the unit schedules' own right, at its write level
    bool serviceFunctions = false;
    int unitLevel = 1;          // the user's level of the current unit
    bool resolutionPage = false;  // the schedules page "Do uchwały"
    bool resolutionExists = true; // an adopted resolution of the year is current
    bool hasSchedule = false;
    bool hasVersions = false;
    int versionStatus = 0;
};
THarmEditState HarmEditRules(const THarmEditFacts& f);

// The detail level of one flow as the window shows it.
struct THarmLevel {
    bool found = false;
    int status = hkNiezatwierdzona;  // effective: a level that does not parse counts as 1
    TKlasBParts parts{};
    QString klasB;
};

class IHarmonogramyData {
public:
    virtual ~IHarmonogramyData() = default;

    virtual data::DataSet* GetHarmSource() = 0;
    virtual data::DataSet* GetVersionSource() = 0;
    virtual data::DataSet* GetPositionSource() = 0;
    virtual data::DataSet* GetKlasBSource() = 0;
    virtual bool HasUnapprovedKlasB() = 0;
    virtual data::DataSet* GetJBSource() = 0;
    virtual data::DataSet* GetUchwalySource() = 0;
    virtual void SetVersionStatusFilter(const QString& statusList) = 0;
    // The window's eight level boxes, as the routine that ticks them (parts 1 to 8).
    virtual void RegisterKlasBBoxes(std::function<void(const TKlasBParts&)> showBoxes) = 0;
    virtual void ShowKlasBInBoxes() = 0;
    virtual void SetHarmKindFilter(int kind) = 0;
    virtual void SetPrzeplyw(const QString& flow) = 0;
    virtual void NewHarmonogram(int kind, const QVariant& date) = 0;
    // The new version's id; 0 when none was created (its reason shown).
    virtual int NewVersion(int kind) = 0;
    virtual void AddPositionsFromPlan() = 0;
    virtual void CopyFromApprovedVersion(int targetVersion) = 0;
    virtual void CopyVersion(int sourceVersion, int targetVersion) = 0;

    // ---- The window's commands, each one operation with its questions ----
    // A click on a level box; the boxes are shown again from the level in any case.
    virtual void KlasBBoxClicked(int part, bool checked) = 0;
    virtual void ApproveKlasB() = 0;     // "Zatwierdź"
    virtual void SetKlasBNone() = 0;     // "Brak"
    virtual void UnapproveKlasB() = 0;   // "Odtwierdź"
    virtual void NowaWersja(int kind) = 0;
    virtual void KopiaWersji(int kind) = 0;
    virtual void ZatwierdzWersje() = 0;
    virtual void PrzeniesDoArchiwum() = 0;
    // "Harmonogram na ten dzień" on the page of `kind` (the calendar's day for kind 0).
    virtual void HarmonogramNaTenDzien(int kind, const QDate& day) = 0;
    virtual THarmLevel Level(const QString& flow) = 0;
    virtual THarmEditState EditState(int kind) = 0;
    virtual QString CurrentFlow() const = 0;
    // The budget year the schedules are of.
    virtual QString BudgetYear() const = 0;
};

class IHarmonogramyOData {
public:
    virtual ~IHarmonogramyOData() = default;

    virtual data::DataSet* GetHarmSource() = 0;
    virtual data::DataSet* GetPositionSource() = 0;
    virtual data::DataSet* GetKlasBSource() = 0;
    virtual data::DataSet* GetUchwalySource() = 0;
    virtual data::DataSet* GetJBTypeSource() = 0;
    virtual void GetVersionIdList(QString& list) = 0;
    virtual void SetHarmMode(int mode) = 0;
    virtual void SetHarmDate(const QDate& date) = 0;
    virtual void SetAllUnits(bool all) = 0;
    virtual void SetPrzeplyw(const QString& flow) = 0;
    virtual void ToggleJBType() = 0;
    virtual bool IsJBTypeSelected(const QString& unitType) = 0;
    virtual bool HasUnapprovedKlasB() = 0;
};

class IHarmonogramyDataClient {
public:
    virtual ~IHarmonogramyDataClient() = default;
    virtual void AttachData(IHarmonogramyData& data) = 0;
};

class IHarmonogramyODataClient {
public:
    virtual ~IHarmonogramyODataClient() = default;
    virtual void AttachData(IHarmonogramyOData& data) = 0;
};

}  // namespace tarvo::execution
