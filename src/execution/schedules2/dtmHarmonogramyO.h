#pragma once
// The data module of the organ schedule (second generation): every unit of the year with the
// schedule chosen for it (the latest one as of a date, or the one of an adopted resolution) and
// that schedule's approved version, narrowed to chosen unit types, and the months of the listed
// versions summed per flow and key of the flow's level next to the plan of all units (or of the
// chosen types' units). Nothing is written here: the organ's schedule is always computed.
//
// Every value reaches the statements as a parameter: the date, the resolution, the chosen unit
// types and the listed versions (IN lists of at most 1,000 ids joined by OR).

#include "core/ErrorLog.h"
#include "execution/schedules2/IHarmonogramy.h"
#include "execution/schedules2/dtmHarmonogramy.h"
#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"

#include <QDate>
#include <QHash>
#include <vector>

namespace tarvo::execution {

inline const QString kWaitHarmOrganu = QStringLiteral("Trwa obliczanie harmonogramu organu.");
inline constexpr int kHarmIdsPerInList = 1000;

class TdtmHarmonogramyO : public IHarmonogramyOData {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmHarmonogramyO")};
public:
    explicit TdtmHarmonogramyO(THarmonogramyContext ctx);
    ~TdtmHarmonogramyO() override;
    TdtmHarmonogramyO(const TdtmHarmonogramyO&) = delete;
    TdtmHarmonogramyO& operator=(const TdtmHarmonogramyO&) = delete;

    // Opens the lists for the year and builds the organ list once (mode 0 at date zero, so no
    // schedule matches; the window then chooses its mode).
    void Create();

    data::QueryDataSet qryUchwaly;
    data::QueryDataSet qryHarmKlasB;
    data::QueryDataSet qryJB;     // the unit types
    data::MemTable memJB{QStringLiteral("memJB")};  // the chosen unit types
    data::QueryDataSet qryHarm;   // the organ list
    data::QueryDataSet qryHarmPos;
    data::QueryDataSet qryPlan;

    void BuildHarmList();
    void BuildSummedPositions();

    int Mode() const { return mode_; }
    QDate Date() const { return date_; }
    bool AllUnits() const { return allUnits_; }
    // The listed versions (rows hidden by the type filter skipped).
    std::vector<int> VersionIds();
    // The chosen unit types in their order.
    QStringList ChosenTypes() const;
    // The plan of the current row's key; empty when the plan has no such row.
    std::optional<Decimal> PlanValue(const data::DataSet& positions) const;
    THarmLevel Level(const QString& flow) { return HarmLevelOf(qryHarmKlasB, flow); }
    QString CurrentFlow() const { return flow_; }
    // The wait message last shown (what tests read).
    QString LastWaitText;

    // IHarmonogramyOData
    data::DataSet* GetHarmSource() override { return &qryHarm; }
    data::DataSet* GetPositionSource() override { return &qryHarmPos; }
    data::DataSet* GetKlasBSource() override { return &qryHarmKlasB; }
    data::DataSet* GetUchwalySource() override { return &qryUchwaly; }
    data::DataSet* GetJBTypeSource() override { return &qryJB; }
    void GetVersionIdList(QString& list) override;
    void SetHarmMode(int mode) override;
    void SetHarmDate(const QDate& date) override;
    void SetAllUnits(bool all) override;
    void SetPrzeplyw(const QString& flow) override;
    void ToggleJBType() override;
    bool IsJBTypeSelected(const QString& unitType) override;
    bool HasUnapprovedKlasB() override { return HasUnapprovedLevel(qryHarmKlasB); }

private:
    int currentResolution() const;
    bool typeChosen(const QString& type) const;

    THarmonogramyContext ctx_;
    int mode_ = 0;
    QDate date_{1899, 12, 30};  // the day numbered zero
    bool allUnits_ = true;
    QString flow_;
    QStringList matchFields_;
    QHash<QString, Decimal> plan_;
    bool created_ = false;
};

}  // namespace tarvo::execution
