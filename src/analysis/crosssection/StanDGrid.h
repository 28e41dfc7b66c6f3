#pragma once
// A grid of the cross-section read from a statement of positions with narrow keys
// (BuildStanDKeyStatement): the opening sums the positions by their keys as they arrive, names
// each row's task and unit from the dictionaries read once (the task version valid at the day
// after the resolution, the latest where two are; the unit), merges the rows whose shown keys are equal (two
// task ids with the same code and name; every position of a task without a valid version under one
// empty code), keeps the rows the mode's HAVING keeps and orders them as the engine orders the
// shown keys: the database's single-byte text by its bytes, the shorter padded with blanks, nulls
// first. The rows are those of the statement grouped by the codes and names themselves.

#include "analysis/crosssection/StanDSql.h"
#include "platform/data/QueryDataSet.h"

#include <array>
#include <memory>

namespace tarvo::analysis {

namespace stand_grid {
struct TTexts;
class TRows;
}  // namespace stand_grid

class TStanDGrid : public data::QueryDataSet {
public:
    // Its rows are only read: kept packed, a third of the memory of a county's grid.
    explicit TStanDGrid(db::Connection& conn) : QueryDataSet(conn) { setPackLoadedRows(true); }

    // A statement whose rows are taken as they come (a total read by its own statement).
    void SetPlainStatement(const TStanDStatement& statement);
    // The statement (its text and values) and what it sums; the dataset closes.
    void SetKeyStatement(const TStanDStatement& statement, const TStanDOptions& options, TStanDSums sums, const QDate& dataUod);
    // An execution statement that reads two documents (its column K_PWYK): this grid keeps the rows
    // of `document`, and, while `partner` is set, hands those of the partner's document to it, which
    // its next opening takes instead of reading its own statement.
    void SetDocuments(int document, TStanDGrid* partner)
    {
        shape_.document = document;
        partner_ = partner;
    }
    // The changed rows of an open change grid (WARTOSC not zero) with their change and plan, read
    // from its rows: those the statement of the changed totals gives, without reading the
    // positions again (the grid's HAVING keeps every changed row). The dataset needs the fields
    // WARTOSC and WPLAN.
    void OpenChangedRowsOf(const TStanDGrid& grid);
    // One row: per value column of an open grid its total over every row its statement gave
    // (before the HAVING), as the statement summing the same positions gives it: null where no
    // position holds an amount, 0 for a column in `zero` (one the grid leaves blank). The fields
    // are `names`, in the order of ValueFields (an empty name skips a column).
    void OpenTotalsOf(const TStanDGrid& grid, const QStringList& names, const QList<bool>& zero = {});
    // One row: the total of `field` over the rows of an open grid, as the field `name` (null where
    // the grid has no row): a column's total counts exactly the rows the column shows.
    void OpenColumnTotalOf(const data::DataSet& grid, const QString& field, const QString& name);
    // What the statement sums and how its rows are named, kept to reopen an earlier statement.
    struct TShape {
        TStanDOptions options;
        TStanDSums sums = TStanDSums::Change;
        QDate dataUod;
        bool plain = false;  // SetPlainStatement
        int document = 0;    // SetDocuments
        std::array<const TStanDGrid*, 2> executions{};  // SetExecutions
    };
    const TShape& Shape() const { return shape_; }
    void SetShape(const TShape& shape)
    {
        shape_ = shape;
        pending_.reset();
    }
    // The value fields of `sums`, in the statement's order.
    static QStringList ValueFields(TStanDSums sums);
    // Fields of this grid that take the amounts of the execution documents' grids given by
    // SetExecutions, one per document.
    void SetExecutionFields(const QStringList& fields) { executionFields_ = fields; }
    // The execution documents' grids, open before this grid opens (null: the field shows 0): each
    // row takes the amount of the document's row that shows the same: the codes of section,
    // chapter, paragraph and its fourth digit, the code and name of a paragraph group, task and
    // unit (blanks around a text do not count, a missing text differs from an empty one); 0 where
    // there is none. Two tasks or units sharing a code are two rows of both grids, each with its
    // own amount. Set after the statement.
    void SetExecutions(const TStanDGrid* first, const TStanDGrid* second) { shape_.executions = {first, second}; }
    // An execution grid drops the table of its rows by their codes (a county's grid holds millions
    // of them) once the grids that take their amounts from it are open; an opening after that
    // builds the same table again from the rows.
    void ReleaseCodes();

protected:
    void doOpen() override;
    void doClose() override;

private:
    struct TPending;
    struct TCodeIndex;
    int fetch(const std::shared_ptr<stand_grid::TTexts>& texts, stand_grid::TRows& rows, const std::vector<int>& kinds);
    // Adds to a budget grid's rows (before they are ordered and merged) a row without amounts for
    // each row of an execution document's grid whose keys none of them shows: it then stands in
    // the grid with the document's amount.
    void addUnmetDocumentRows(const TStanDGrid& document, stand_grid::TTexts& texts, stand_grid::TRows& rows, const std::vector<int>& kinds,
                              int sumCount) const;
    TShape shape_;
    TStanDGrid* partner_ = nullptr;
    std::shared_ptr<TPending> pending_;
    // An execution grid's rows by their codes, while it is open.
    std::shared_ptr<const TCodeIndex> codes_;
    // codes_, or the same table built from the rows where it was released; null while closed.
    std::shared_ptr<const TCodeIndex> codes() const;
    QStringList executionFields_;
    const TStanDGrid* changesOf_ = nullptr;
    const TStanDGrid* totalsOf_ = nullptr;
    const data::DataSet* columnOf_ = nullptr;
    QString columnField_, columnName_;
    QStringList totalNames_;
    QList<bool> totalZero_;
    // The totals of the value columns over the statement's rows.
    std::array<double, 5> total_{};
    std::array<bool, 5> totalHas_{};
};

}  // namespace tarvo::analysis
