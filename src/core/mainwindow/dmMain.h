#pragma once
// The main data module: the program's one connection and the datasets every window shares —
// budget years, the current year, the resolutions of that year (whose current row is the current
// resolution), the forecast resolutions, the parameters table and the user tables — with the
// shared SQL routines bound to its connection. Windows read these datasets; the resolution list's
// changes follow the rules kept here, so that the resolutions window stays free of them.

#include "core/Config.h"
#include "core/mainwindow/Resolutions.h"
#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlTrace.h"

#include <QObject>
#include <functional>
#include <memory>

namespace tarvo::core {

class TProfile;
class TStartup;
class UpgradeUi;

inline const QString kVerDbMissingMessage = QStringLiteral("Wystąpił odczytem wersji bazy");

class TdtmMain : public QObject {
    Q_OBJECT
public:
    // `ini` is the program INI profile (the key ROKB of section Settings).
    TdtmMain(const TConfig& config, TProfile& ini, QObject* owner = nullptr);
    ~TdtmMain() override;

    // Connects, upgrades the schema through `ui`, reconnects when that changed the schema and opens
    // the shared datasets.
    // Throws (db::DbError, data::DataError, std::runtime_error) when any of it fails.
    void Connect(UpgradeUi& ui);

    db::Connection DB;
    data::QueryDataSet TblUser;
    data::QueryDataSet DBRights;
    data::QueryDataSet qryLata;
    data::MemTable memMain;
    data::QueryDataSet qryUchwaly;
    data::QueryDataSet qryUchwalyWPF;
    data::QueryDataSet tblConf;
    data::QueryDataSet tblDecyd;
    data::QueryDataSet qryRob;
    data::QueryDataSet qryRob2;

    QString TypJst;   // PARAMS.TYPJST, read once at creation
    QString TypInst;  // "JB" or "JST", fixed at installation
    QString VerDB;    // CONF row VerDB, empty when the row is missing

    // The signed-in user's id, written into the audit columns of the resolutions.
    int UserId = 0;

    // Switches the SQL trace into `fileName` (nothing for an empty name).
    void StartSqlMonitor(const QString& fileName);

    // The shared SQL routines on DB. A statement that writes CONF re-reads tblConf.
    db::SqlResult QueryValue(const QString& sql, const QVariantMap& params = {});
    db::SqlResult ExecSql(const QString& sql, const QVariantMap& params = {});
    db::SqlResult ExecSqlScript(const QString& script);
    // CONF values through tblConf: "" / -1 when the key is missing, PARNUM null reads 0.
    QString GetConfStr(const QString& code);
    int GetConfNum(const QString& code);
    // Re-reads tblConf after CONF was written elsewhere.
    void ConfChanged();

    // ---- Year and resolutions ----
    QString CurrentYear() const;
    // Where the settings object reads the program INI and the default folders.
    const QString& IniPath() const { return config_.IniPath; }
    const QString& MainPath() const { return config_.MainPath; }
    // The report folder.
    const QString& FrmPath() const { return config_.FrmPath; }
    // Makes `rokb` the current year: memMain, qryLata and both resolution lists follow; the
    // lists stand on their first (latest) rows. False when the year is not in PB_LATA.
    bool SetYear(const QString& rokb);
    // Re-reads the years (after the budget-years dictionary) and keeps the current year where it
    // still exists, else the latest.
    void ReloadYears();

    TUchwalyFilter& UchwalyFilter() { return filter_; }
    // Applies the filter settings to the list (after they were changed).
    void ApplyUchwalyFilter();

    // Creates the temporary plan-project resolution of the current year once and makes it current.
    // `mayCreate` false (an operator who only reads the requests): the existing one is made current,
    // none is made.
    void EnsurePlanProjectResolution(bool mayCreate = true);
    // Makes the latest resolution dated on or before `date` current (the earliest when all are later).
    void PositionAtDate(const QDate& date);

    // Called whenever the current resolution or its data changes (the resolutions window's buttons).
    std::function<void()> OnUchwalyChanged;

private:
    void setupDataSets();
    void chooseStartYear();
    void notifyUchwaly();
    bool writesConf(const QString& sql) const;

    TConfig config_;
    TProfile& ini_;
    TUchwalyFilter filter_;
    std::unique_ptr<db::SqlTrace> trace_;
    bool open_ = false;
};

// Creates and connects the main data module and reads TypJst; on failure stops the start-up with
// the base-tables message (the reason goes to the standard error and the error log), or with the
// upgrade's own text when it refused the schema, and gives nullptr.
std::unique_ptr<TdtmMain> CreateMainDataModule(TStartup& startup, const TConfig& config, TProfile& ini,
                                               UpgradeUi& ui);

}  // namespace tarvo::core
