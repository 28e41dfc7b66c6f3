#pragma once
// The data module of the forecast window: the item dictionary valid on 2011-01-01, the forecast
// versions of the current budget year and forecast resolution with the positions, amounts and
// indicators of the current item in the current version, and the adopted forecast of the copy
// source (the latest adopted forecast resolution of the year dated on or before the current
// one). Shared by its holders through AcquireInstance/ReleaseInstance; the copy source is found
// once, when the module is made.

#include "core/ErrorLog.h"
#include "multiyear/forecast/ForecastModel.h"
#include "multiyear/forecast/WpfCodes.h"
#include "platform/data/QueryDataSet.h"

#include <functional>
#include <memory>
#include <vector>

namespace tarvo::core {
class TdtmMain;
}

namespace tarvo::multiyear {

struct TWpfContext {
    std::function<core::TdtmMain*()> main;
};
// Installed once at start-up (and by tests); acquiring without a main module fails.
void SetWpfContext(TWpfContext context);
// The main data module of the installed context, nullptr without one.
core::TdtmMain* WpfContextMain();

class TdtmWPF {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmWPF")};
public:
    explicit TdtmWPF(core::TdtmMain& main);
    TdtmWPF(const TdtmWPF&) = delete;
    TdtmWPF& operator=(const TdtmWPF&) = delete;

    // Opens the datasets for the current year and forecast resolution and finds the copy source.
    // Throws when the database refuses.
    void Open();
    void Close();

    // The first holder makes the module (the hourglass shown); a failure shows "Niepowodzenie
    // przy otwieraniu tabel bazy danych. [dtmWPF]" and gives false. The last release frees it.
    static bool AcquireInstance();
    static bool ReleaseInstance();
    static int UseCount();

    core::TdtmMain& Main() const { return main_; }

    data::QueryDataSet qryUsers;
    data::QueryDataSet qryPB_S_WPF;
    data::QueryDataSet qryProg;
    data::QueryDataSet qryProgPoz;
    data::QueryDataSet qryProgWart;
    data::QueryDataSet qryProgWsk;
    data::QueryDataSet qryProgPozKopia;
    data::QueryDataSet qryProgWartKopia;
    data::QueryDataSet qryProgWskKopia;

    // The budget year and forecast resolution the module was opened for.
    const QString& Rok() const { return rok_; }
    int IdUchwaly() const { return idUchwaly_; }
    // The copy source's ID_UCHWALY, 0 when there is none (the copy queries stay closed).
    int CopySource() const { return copySource_; }

    // The version tab's boxes; applying them refilters the version list.
    const TWpfStatusFilter& StatusFilter() const { return filter_; }
    void SetStatusFilter(const TWpfStatusFilter& filter);

    // The dictionary rows as the model takes them, in KOLEJ order.
    std::vector<TWpfItem> Items();

    // The loaded version, once the window has loaded one (read by the forecast's exports).
    std::unique_ptr<TForecastModel> Prognoza;
    // Loads the current version of the list into Prognoza (none when the list is empty); the
    // model's missing-item messages are for the caller to show. Throws db::DbError.
    TForecastModel* LoadCurrentVersion(long double defaultIndicator = 100.0L);

    // Called when another version becomes current in the list (the window's buttons and panels).
    std::function<void()> OnVersionChanged;

private:
    void setupDataSets();
    void followVersion();

    core::TdtmMain& main_;
    QString rok_;
    int idUchwaly_ = 0;
    int copySource_ = 0;
    TWpfStatusFilter filter_;
};

// The module while somebody holds it, else nullptr.
TdtmWPF* dtmWPF();

}  // namespace tarvo::multiyear
