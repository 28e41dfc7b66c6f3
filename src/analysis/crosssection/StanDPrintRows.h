#pragma once
// The cross-section print's rows taken from what "Filtruj" read. The grid of the mode holds one
// row per master row of the print, by the keys the grid shows: the codes of section, chapter and
// paragraph and the task's code and name, as the print groups them, and the code and name of a
// paragraph group, unit or financing source, which the print groups by its id. Where the
// dictionaries name each group, unit and source by one code and name, and each such code and
// name by one id, the grid's rows are the master's, ordered as the print orders its keys (texts
// as the engine orders them, ids by number, nulls first). The execution documents' grids hold
// each document's rows by the same keys. The rows are read in place from the grids' packed
// columns, each text numbered once.

#include "analysis/crosssection/StanDSql.h"
#include "platform/data/Field.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tarvo::db {
class Connection;
}

namespace tarvo::data {
class DataSet;
class PackedRows;
}

namespace tarvo::analysis {

class TStanDGroupSums;
class TStanDLevelQuery;

class TStanDPrintRows {
public:
    // What the grids were read for.
    struct TSource {
        const data::DataSet* grid = nullptr;  // the grid of the mode, open
        bool budget = false;
        std::vector<TStanDKind> kinds;        // the print's levels in their order
        QDate dataU;                          // the paragraph groups as of this day
        QString flow;
    };
    // The master's rows from the grid; null where the grid cannot give them (a unit, paragraph
    // group or source whose code and name the dictionaries give to two of them, or none; a
    // grid row without a unit): the print then reads its statements.
    static std::unique_ptr<TStanDPrintRows> Read(db::Connection& conn, const TSource& source);
    ~TStanDPrintRows();
    TStanDPrintRows(const TStanDPrintRows&) = delete;
    TStanDPrintRows& operator=(const TStanDPrintRows&) = delete;

    int LevelCount() const { return int(levels_.size()); }
    size_t MasterRows() const { return split_.size(); }
    // Opens the master (`level(L)`) with the grid's rows in the print's order, and each level k
    // from `summedFrom` up with the sums of the master's rows by the keys of its first k levels
    // (level 0 the one row of the totals): a level whose every group holds one master row keeps
    // no rows and is answered by the master.
    void OpenPlan(const std::function<TStanDLevelQuery&(int)>& level, int summedFrom);
    // Adds each amount of an execution document's grid (its field WARTOSC) whose keys are a master
    // row's to that row's group at every level from `from` (at least 1) down to the master,
    // `sums[k]` sized to the groups of level k, and to `total` where given: a row of the document
    // that no master row shows counts in no figure. The document's rows are added in the print's
    // order of their keys. False where the document's grid does not have the keys. A level above
    // the master whose every group is one master row (Answered) is not summed: `follows[k]`
    // (sized L + 1) says its sums are the master's level's, and `sums[k]` is left as it was given
    // (the caller need not size it).
    bool SumDocument(const data::DataSet& document, int from, std::vector<TStanDGroupSums>& sums, TStanDGroupSums* total,
                     std::vector<char>& follows);
    // Whether every group of level k (1 to L - 1) is one master row.
    bool Answered(int k) const { return k > 0 && size_t(k) < levels_.size() && !split_.empty() && groupCounts_[size_t(k)] == split_.size(); }
    // The number of the plan's groups of level k (0: the one of the totals).
    size_t GroupCount(int k) const { return k == 0 ? 1 : groupCounts_[size_t(k)]; }
    // Calls `f(row, g)` for each group g of level k (1 to L) with its first master row, in order.
    template <typename F>
    void ForEachGroupStart(int k, F&& f) const
    {
        const std::uint8_t* split = split_.data();
        const size_t rows = split_.size();
        size_t g = 0;
        if (rows > 0) f(size_t(0), g++);
        for (size_t r = 1; r < rows; ++r)
            if (split[r] < size_t(k)) f(r, g++);
    }

private:
    TStanDPrintRows() = default;
    struct TTexts;
    struct TLevel;
    struct TKeyReader;
    // Reads the level values of `ds`'s rows into `keys`, L a row: with `known` the plan's grid (its
    // values numbered as they come), without it a document's grid (each value's place in the
    // print's order, kAbsent for one the plan does not hold). False where `ds` lacks a key field.
    // With `known` it also notes the grid's store where the grid's row r is the store's row r.
    bool readKeys(const data::DataSet& ds, bool known, std::vector<std::uint32_t>& keys);
    // The order of the rows of `keys` by their values (empty: they stand in that order).
    std::vector<std::uint32_t> sortedOrder(const std::vector<std::uint32_t>& keys, size_t rows) const;

    const data::DataSet* grid_ = nullptr;
    bool budget_ = false;
    std::vector<std::unique_ptr<TTexts>> texts_;  // per grid field of a key, by field name
    std::vector<std::unique_ptr<TLevel>> levels_;
    std::vector<std::uint32_t> keys_;    // the master rows' level values (their places in the print's order), L a row
    std::vector<std::uint32_t> order_;   // the grid row of each master row (empty: row r is the grid's row r)
    std::vector<std::uint8_t> split_;    // per master row: the first level whose value is not the row before's (0 the first row)
    const data::PackedRows* gridStore_ = nullptr;  // the store of the grid's rows where row r is its row r
    std::vector<size_t> groupCounts_;    // per level
};

}  // namespace tarvo::analysis
