#pragma once
// The change history's grid: it reads the filtered positions narrow (BuildHistKeySelect), finds
// each position's names by its keys in the small tables read once (the plans with their
// resolutions and units, the task versions valid at the day after the resolution, the sources, the
// paragraph groups of the flow valid at the resolution's date), sums the amounts by the ticked
// levels as the rows arrive and orders the sums as the engine orders the grouped statement
// (BuildHistSelect): texts by their bytes, blanks at the end not counting, nulls first. The rows
// are those of the grouped statement; the engine no longer finds a group per financing row nor
// sorts every row by its names.

#include "analysis/history/HistPSql.h"
#include "platform/data/QueryDataSet.h"

namespace tarvo::analysis {

class THistPGrid : public data::QueryDataSet {
public:
    explicit THistPGrid(db::Connection& conn) : QueryDataSet(conn) {}

    // The narrow statement (its text and values) with the context and options it was built from;
    // `shown` is the grouped statement whose values the dataset also keeps (the service panel
    // shows them). The dataset closes.
    void SetReading(const THistStatement& narrow, const THistStatement& shown, const THistContext& ctx, const THistOptions& options);

protected:
    void doOpen() override;

private:
    THistContext ctx_;
    THistOptions options_;
};

}  // namespace tarvo::analysis
