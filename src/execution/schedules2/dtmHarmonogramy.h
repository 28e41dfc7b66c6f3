#pragma once
// The data module of the unit schedules (second generation): the year's units and adopted
// resolutions, a unit's schedules, their versions and positions, the detail levels of the year
// and the plan a version is compared with. It implements IHarmonogramyData; the window reaches
// it only through that interface, and tests drive the same operations without widgets.
//
// Every post and every operation is its own transaction: the edits of the lists go through the
// datasets' lock-and-re-read protocol and commit each; the operations that write several rows
// (a new version with its copy, the approval that replaces another, the positions added from
// the plan, a copy of a version) commit together or roll back together and say why.

#include "dictionaries/units/UnitPeriod.h"
#include "core/ErrorLog.h"
#include "core/signin/Rights.h"
#include "execution/schedules2/IHarmonogramy.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Decimal.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <functional>

namespace tarvo::db {
class Connection;
}

namespace tarvo::execution {

// What the module needs of the program.
struct THarmonogramyContext {
    db::Connection* DB = nullptr;
    QString Rokb;            // the current budget year
    int UserId = 0;          // USER_.ID of the signed-in user
    std::function<core::TRightLevel(const QString&)> RightLevel;  // of the signed-in user
    std::function<core::TRightLevel(int)> UnitRightLevel;         // of the signed-in user for a unit
    std::function<bool()> ServiceFunctions;  // the service word and the right to administer operators
    std::function<QDate()> Today;
};

inline const QString kBrakHarmDlaWersji = QStringLiteral("Brak harmonogramów żeby utworzyć wersję.");
inline const QString kAskNowaWersja = QStringLiteral("Czy chcesz utworzyć nową wersję harmonogramu?");
inline const QString kAskKopiaWersji = QStringLiteral("Czy chcesz utworzyć kopię bieżącej wersji harmonogramu?");
inline const QString kAskZatwierdzWersje = QStringLiteral("Czy na pewno chcesz zatwierdzić tę wersję?");
inline const QString kAskZmienZatwierdzona =
    QStringLiteral("Inna wersa jest już zatwierdzona. Czy na pewno chcesz zmienić zatwierdzoną wersję?");
inline const QString kAskArchiwum = QStringLiteral("Czy na pewno chcesz przenieść tę wersję do archiwum?");
inline const QString kAskNaDzien = QStringLiteral("Czy chcesz utworzyć nowy harmonogram na dzień: ");
inline const QString kAskDoUchwaly = QStringLiteral("Czy chcesz utworzyć nowy harmonogram do uchwały nr ");
inline const QString kNieodwracalna = QStringLiteral("\r\n\r\nTa operacja jest nieodwracalna!");
// Our own texts for failures the operations report.
inline const QString kVersionNumberFailed = QStringLiteral("Nie można ustalić numeru nowej wersji harmonogramu: ");
inline const QString kNewVersionFailed = QStringLiteral("Nie utworzono nowej wersji harmonogramu: ");
inline const QString kCopyFailed = QStringLiteral("Nie skopiowano pozycji harmonogramu: ");
inline const QString kPlanPositionsFailed = QStringLiteral("Nie dodano pozycji z planu: ");
inline const QString kOperationFailed = QStringLiteral("Operacja nie została wykonana: ");
// A position or remark saved into a version another desk approved or archived meanwhile.
inline const QString kVersionClosedForSave = QStringLiteral(
    "Wersja harmonogramu nie może być już zmieniana: inny użytkownik w międzyczasie ją zatwierdził lub przeniósł do archiwum.\n"
    "Zmian nie zapisano; pozostają na ekranie.");

// "Czy na pewno chcesz zatwierdzić szczegółowość: …" and the other two level questions.
QString AskApproveKlasB(const QString& klasBLabel, const QString& flowLabel);
QString AskKlasBNone(const QString& flowLabel);
QString AskUnapproveKlasB(const QString& flowLabel);

// The adopted resolutions of the year (:ROKB) as both schedule modules list them, with C_TYP.
void SetupHarmUchwaly(data::QueryDataSet& q);
// The calculated labels of a level list: C_PRZEPLYW, C_STATUS, C_KLAS_B.
void SetupHarmKlasBLabels(data::QueryDataSet& q);

// The plan, sum and difference of a positions list (LU_PLAN, C_SUM, C_DIF; money at four
// places) with the month labels; `plan` gives the plan amount of the current row's key.
void SetupHarmPositionFields(data::QueryDataSet& q, std::function<std::optional<Decimal>(const data::DataSet&)> plan);
// The key of a row (`row` < 0: the current one) over the level's match fields, as plan rows and
// positions both give it: integers as numbers (null 0), texts trimmed.
QString HarmKey(const QStringList& fields, const data::DataSet& ds, int row = -1);
// The plan amounts of an open plan statement by key.
QHash<QString, Decimal> HarmPlanByKey(const QStringList& fields, const data::DataSet& plan);
// A flow's level in a level list, and whether the list is empty or holds a level not approved.
THarmLevel HarmLevelOf(const data::DataSet& levels, const QString& flow);
bool HasUnapprovedLevel(const data::DataSet& levels);

class TdtmHarmonogramy : public IHarmonogramyData {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmHarmonogramy")};
public:
    explicit TdtmHarmonogramy(THarmonogramyContext ctx);
    ~TdtmHarmonogramy() override;
    TdtmHarmonogramy(const TdtmHarmonogramy&) = delete;
    TdtmHarmonogramy& operator=(const TdtmHarmonogramy&) = delete;

    // Opens the lists for the year and makes sure the year has its four levels.
    void Create();

    data::QueryDataSet qryJB;
    data::QueryDataSet qryUchwaly;
    data::QueryDataSet qryHarm;
    data::QueryDataSet qryHarmVer;
    data::QueryDataSet qryHarmPos;
    data::QueryDataSet qryHarmKlasB;
    data::QueryDataSet qryPlan;

    // The plan of the current schedule at the current flow's level, the positions, and the plan
    // merged into them; both stay closed while the level is not approved.
    void BuildPlanQuery();
    // One row per flow with KLAS_B '' and STATUS 1 when the year has none.
    void EnsureKlasBRows();
    const THarmonogramyContext& Context() const { return ctx_; }
    // What the unit list asks of the operator for each unit it offers.
    dictionaries::TUnitNeed UnitNeed() const { return unitNeed_; }
    // The plan amount of a position's key; an empty optional when the plan has no such row.
    std::optional<Decimal> PlanValue(const data::DataSet& positions) const;

    // IHarmonogramyData
    data::DataSet* GetHarmSource() override { return &qryHarm; }
    data::DataSet* GetVersionSource() override { return &qryHarmVer; }
    data::DataSet* GetPositionSource() override { return &qryHarmPos; }
    data::DataSet* GetKlasBSource() override { return &qryHarmKlasB; }
    bool HasUnapprovedKlasB() override;
    data::DataSet* GetJBSource() override { return &qryJB; }
    data::DataSet* GetUchwalySource() override { return &qryUchwaly; }
    void SetVersionStatusFilter(const QString& statusList) override;
    void RegisterKlasBBoxes(std::function<void(const TKlasBParts&)> showBoxes) override;
    void ShowKlasBInBoxes() override;
    void SetHarmKindFilter(int kind) override;
    void SetPrzeplyw(const QString& flow) override;
    void NewHarmonogram(int kind, const QVariant& date) override;
    int NewVersion(int kind) override;
    void AddPositionsFromPlan() override;
    void CopyFromApprovedVersion(int targetVersion) override;
    void CopyVersion(int sourceVersion, int targetVersion) override;

    void KlasBBoxClicked(int part, bool checked) override;
    void ApproveKlasB() override;
    void SetKlasBNone() override;
    void UnapproveKlasB() override;
    void NowaWersja(int kind) override;
    void KopiaWersji(int kind) override;
    void ZatwierdzWersje() override;
    void PrzeniesDoArchiwum() override;
    void HarmonogramNaTenDzien(int kind, const QDate& day) override;
    THarmLevel Level(const QString& flow) override;
    THarmEditState EditState(int kind) override;
    QString CurrentFlow() const override { return flow_; }
    QString BudgetYear() const override { return ctx_.Rokb; }

    // The boxes as the window last showed them (what a click starts from).
    const TKlasBParts& Boxes() const { return boxes_; }

private:
    class Operation;
    friend class Operation;

    void setupDatasets();
    void scheduleDefaults(data::DataSet& ds);
    void versionDefaults(data::DataSet& ds);
    void positionDefaults(data::DataSet& ds);
    // The version locked and read again before a position of it is written or deleted; refused
    // (its message shown, data::Abort) unless it is still a working one.
    void requireVersionWorking(int version);
    // The position typed into the version shown, posted before an operation reads or changes the
    // version; false when its post was refused (the refusal said).
    bool postPositions();
    void refilterSchedules();
    void refreshVersions(int locateId = 0);
    bool versionEditable();
    // The unit schedules right (P_HJ) at its write level.
    bool scheduleWriteRight() const;
    bool unitWritable();  // the signed-in user may write the current unit
    int currentUnit() const;
    int currentSchedule() const;
    int currentVersion() const;
    int currentResolution() const;
    bool locateResolutionSchedule();
    // Inside an operation: the next number (typed MAX + 1) and the new row's key.
    int insertVersion(int schedule);
    // A version of the current schedule (of the current resolution for kind 1) and what `fill`
    // writes into it, as one operation; its id, 0 when nothing was created (the reason shown).
    int createVersion(int kind, const std::function<void(int)>& fill);
    // Inside an operation: the unit's newest approved version, 0 when there is none.
    int newestApprovedVersion();
    void copyPositions(int source, int target);
    // The level row's edit through the lock protocol; false when refused (its message shown).
    bool editLevel(const std::function<void(data::DataSet&)>& change);
    bool levelRight();
    QString key(const data::DataSet& ds, int row) const;

    THarmonogramyContext ctx_;
    dictionaries::TUnitNeed unitNeed_ = dictionaries::TUnitNeed::Read;
    QString flow_;
    int kindFilter_ = 0;
    QSet<int> statusFilter_;
    bool statusFiltered_ = false;
    std::function<void(const TKlasBParts&)> showBoxes_;
    TKlasBParts boxes_{};
    QStringList matchFields_;
    QHash<QString, Decimal> plan_;
    int operationDepth_ = 0;
};

}  // namespace tarvo::execution
