#pragma once
// A stored forecast version read into the model: the horizon's amounts of its items, the
// indicators of its manual items (the default one with attribute 0 where none is stored), the
// starting values of the three years before the horizon and the debt at the end of the year
// before; then the sums and the computed items. Two statements, whatever the horizon.

#include "multiyear/forecast/ForecastModel.h"

#include <QDate>
#include <memory>
#include <vector>

namespace tarvo::db {
class Connection;
}

namespace tarvo::multiyear {

// The fields of a version (PB_WPF_PROG) the load reads.
struct TWpfVersion {
    int id = 0;
    QString nr;
    int rokOd = 0;
    int rokDo = 0;
    int status = wsOpen;
    QDate dataZatw;
};

std::unique_ptr<TForecastModel> LoadForecast(db::Connection& conn, std::vector<TWpfItem> items, const TWpfVersion& version,
                                              long double defaultIndicator = 100.0L);

}  // namespace tarvo::multiyear
