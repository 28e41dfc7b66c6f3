#pragma once
// Rows that an editor copied from one table into memory, kept as they were read, and the save
// that writes back only what the user changed. Other workstations may have written the same rows
// since the load, so a save never writes blind:
//   - a changed row is updated in the columns that changed only, with the values as loaded in
//     the WHERE (a change committed elsewhere in another column stays);
//   - a removed row is deleted only while it still holds every value as loaded;
//   - a stored row that was not loaded is never touched; a new row that another workstation has
//     added meanwhile (the same values of `uniqueBy`) is not added twice;
//   - any statement that finds its row changed or gone throws DataError of kind RowChanged with
//     kRowsChangedMessage: the caller rolls the whole save back and keeps the user's edits.
// The statements run in the caller's transaction; what they wrote becomes the loaded state only
// when the caller says the save was committed. The dataset edit protocol writes its changed
// columns through the same ChangedRowWriter.

#include "platform/data/DataError.h"
#include "platform/data/PackedRows.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

namespace tarvo::db {
class Connection;
class Statement;
}  // namespace tarvo::db

namespace tarvo::data {

class DataSet;

// Edits of memory rows saved over rows another workstation changed or deleted since the load:
// nothing was written, the edits stay on screen.
inline const QString kRowsChangedMessage = QStringLiteral(
    "Modyfikacja rekordu niemozliwa! Ktos inny modyfikuje ten rekord!\n"
    "Inny użytkownik zmienił lub usunął te dane po ich wczytaniu. Zmian nie zapisano; pozostają na ekranie.\n"
    "Wczytaj dane ponownie, aby zobaczyć zmiany innego użytkownika, i wprowadź swoje jeszcze raz.");

// Whether two values are the same to a stored row: a null and an empty text alike.
bool SameStoredValue(const QVariant& a, const QVariant& b);

// The values of a row, or of its key, in column order, wherever they are held (a list, an array
// on the stack); a value past the end stands for a null.
using Cells = std::span<const QVariant>;
inline Cells CellsOf(const QVariantList& values) { return {values.constData(), size_t(values.size())}; }
// Columns by their index in a writer's column list; no allocation for the usual few.
using ColumnSet = QVarLengthArray<int, 16>;

// Updates of one table's rows by key that set only the given columns and find the row by its
// key and the values as read; prepared once per set of columns.
class ChangedRowWriter {
public:
    ChangedRowWriter(db::Connection& conn, QString table, QStringList keys, QStringList columns);
    ~ChangedRowWriter();
    ChangedRowWriter(const ChangedRowWriter&) = delete;
    ChangedRowWriter& operator=(const ChangedRowWriter&) = delete;

    const QString& Table() const { return table_; }
    const QStringList& Keys() const { return keys_; }
    const QStringList& Columns() const { return columns_; }
    db::Connection& Connection() const { return *conn_; }

    // The columns (indexes into Columns()) whose value differs between `before` and `now`.
    ColumnSet Changed(Cells before, Cells now) const;
    // Sets the `changed` columns to their values in `now` where the row with `key` still holds
    // `before` in them; gives the rows affected (0: changed or gone meanwhile).
    int Update(Cells key, std::span<const int> changed, Cells before, Cells now);
    int Update(const QVariantList& key, const std::vector<int>& changed, const QVariantList& before, const QVariantList& now)
    {
        return Update(CellsOf(key), changed, CellsOf(before), CellsOf(now));
    }

private:
    db::Connection* conn_;
    QString table_;
    QStringList keys_, columns_;
    std::unique_ptr<db::Statement> prepareUpdate(Cells key, std::span<const int> changed) const;

    std::vector<bool> columnIsKey_;
    std::map<std::vector<int>, std::unique_ptr<db::Statement>> updates_;
    std::vector<int> shape_, lastShape_;  // of this update and of the one before (a save repeats one)
    db::Statement* last_ = nullptr;
};

class LoadedRows {
public:
    // `keys` identify a row (a null key value stands for a null column; for new rows the keys are
    // drawn by the database or given, and come back by RETURNING);
    // `columns` are what the editor holds of a row, in the order its values are given.
    LoadedRows(db::Connection& conn, QString table, QStringList keys, QStringList columns);
    ~LoadedRows();
    LoadedRows(const LoadedRows&) = delete;
    LoadedRows& operator=(const LoadedRows&) = delete;

    const QString& Table() const { return writer_.Table(); }

    // ---- the load ----
    void Clear();
    // `rows` emptied for a new load of the same table, keys and columns on the same connection
    // (the statements it prepared are kept for the next save), else made anew.
    static void Renew(std::unique_ptr<LoadedRows>& rows, db::Connection& conn, const QString& table, const QStringList& keys,
                      const QStringList& columns);
    // A row as read (values in column order, as the database gave them).
    void Add(const QVariantList& key, const QVariantList& values) { Add(CellsOf(key), CellsOf(values)); }
    void Add(Cells key, Cells values);
    bool Contains(const QVariantList& key) const { return find(CellsOf(key)) >= 0; }
    // The loaded values of a row; none when it was not loaded.
    std::optional<QVariantList> Values(Cells key) const;
    std::optional<QVariantList> Values(const QVariantList& key) const { return Values(CellsOf(key)); }
    // The loaded row with `key` (-1: not loaded), and whether its value of `column` is a null;
    // read in place, for a save that looks at every row.
    int Find(Cells key) const { return find(key); }
    bool NullAt(int entry, int column) const;
    // Whether the loaded value of `column` is the cell `cell` of a row held in a typed store (a
    // memory table's row, DataSet::InPlaceAt), told in place: 1 the same, 0 not, -1 not told (a
    // null or missing value, values of different kinds): the caller compares the values.
    int SameInPlace(int entry, int column, const PackedRows& rows, size_t row, int cell) const
    {
        return values_.sameInPlace(entries_[size_t(entry)].row, column, rows, row, cell);
    }
    QVariant Value(const QVariantList& key, int column) const;
    // Keys of the loaded rows, in the order they were added.
    const std::vector<QVariantList>& Keys() const { return order_; }
    // Keys of the loaded rows whose first key column holds `first` (e.g. the rows of one parent).
    std::vector<QVariantList> KeysWith(const QVariant& first) const;
    // How many loaded rows have `first` in their first key column.
    int CountWith(const QVariant& first) const;
    int Count() const { return int(order_.size()); }

    // ---- the save (in the caller's transaction) ----
    // A loaded row with its values now: writes the columns that differ; false when none did.
    bool Update(Cells key, Cells now) { return Write(key, Compare(key, now), now); }
    // The same in two steps, for a save of many rows that compares them all before it writes:
    // the columns of a loaded row that differ from `now` (nothing written yet), then the write.
    struct Change {
        int entry = -1;
        ColumnSet columns;
    };
    Change Compare(Cells key, Cells now) const { return Compare(find(key), now); }
    Change Compare(int entry, Cells now) const;
    // Whether `now` differs from the loaded value of `column` of the loaded row `entry`, as
    // Compare judges each column (for a save that compares most columns in place).
    bool Differs(int entry, int column, const QVariant& now) const;
    bool Write(Cells key, const Change& change, Cells now);
    bool Update(const QVariantList& key, const QVariantList& now) { return Update(CellsOf(key), CellsOf(now)); }
    // A loaded row the user removed; a key that was not loaded deletes nothing.
    void Delete(const QVariantList& key);
    // A new row: `now` in column order plus `fixed` columns (e.g. the parent's key). A stored
    // row that has the same values in the `uniqueBy` columns (of either) refuses it. Gives the
    // row's key as the database returned it.
    QVariantList Insert(const QVariantList& now, const QVariantMap& fixed = {}, const QStringList& uniqueBy = {});
    // Every loaded row the `keep` set lacks is deleted (rows that were never loaded stay).
    void DeleteMissing(const std::vector<QVariantList>& keep);

    // The caller committed: what this save wrote is now the loaded state. Or rolled back: the
    // loaded state stays as it was, for the same save to run again after a reload.
    void Committed();
    void RolledBack()
    {
        pending_.clear();
        written_.clear();
        removed_.clear();
    }

private:
    db::Statement& statement(const QString& sql);

    ChangedRowWriter writer_;

    // A row's key as compared: each value a null, a whole number (5, 5.0 and "5" alike) or a text.
    struct RowKey {
        struct Part {
            int kind = 0;  // 0 null, 1 number, 2 text
            qint64 number = 0;
            QString text;
            bool operator<(const Part& o) const
            {
                if (kind != o.kind) return kind < o.kind;
                return kind == 1 ? number < o.number : kind == 2 && text < o.text;
            }
            bool operator==(const Part& o) const { return kind == o.kind && number == o.number && text == o.text; }
        };
        QVarLengthArray<Part, 5> parts;  // no allocation for the keys the editors use
        explicit RowKey(Cells key);
        bool operator<(const RowKey& o) const
        {
            return std::lexicographical_compare(parts.begin(), parts.end(), o.parts.begin(), o.parts.end());
        }
        bool operator==(const RowKey& o) const
        {
            return parts.size() == o.parts.size() && std::equal(parts.begin(), parts.end(), o.parts.begin());
        }
        friend size_t qHash(const RowKey& k, size_t seed = 0) noexcept
        {
            for (const Part& p : k.parts) seed = qHashMulti(seed, p.kind, p.number, p.text);
            return seed;
        }
        // Whether this key begins with the parts of `prefix`.
        bool startsWith(const RowKey& prefix) const
        {
            return prefix.parts.size() <= parts.size() && std::equal(prefix.parts.begin(), prefix.parts.end(), parts.begin());
        }
    };

    // The loaded rows in the order added, found by a hash of their key; a row the save removed
    // stays in place, dead, until the next load. Their values are held typed, by column, in
    // `values_` (row `row`): a save compares them in place.
    struct Entry {
        QVariantList key;
        size_t row = 0;
        bool live = true;
    };
    // What the save wrote, in order: a row removed or inserted (`key`, and an insert's `values`),
    // or the written columns of a loaded row, in `written_` from `from` on: the row itself while
    // it stays loaded, its key when the same save deleted it first.
    enum class Did : std::uint8_t { Removed, Inserted, Updated, UpdatedRemoved };
    struct Pending {
        Did did = Did::Inserted;
        QVariantList key, values;
        int updated = -1;
        int from = 0, count = 0;
    };
    void written(Pending& p);
    // A key of at most three parts, each a null or a whole number, as the editors' keys are: found
    // by a small flat value, without the texts of a RowKey.
    struct NumberKey {
        qint64 n[3] = {0, 0, 0};
        quint8 size = 0, nulls = 0;  // parts; bit i set: part i is null
        bool operator==(const NumberKey& o) const
        {
            return size == o.size && nulls == o.nulls && n[0] == o.n[0] && n[1] == o.n[1] && n[2] == o.n[2];
        }
        friend size_t qHash(const NumberKey& k, size_t seed = 0) noexcept { return qHashMulti(seed, k.n[0], k.n[1], k.n[2], k.size, k.nulls); }
    };
    // False when a part is a text or a fraction, or there are more than three.
    static bool numberKey(Cells key, NumberKey& out);
    // The entry of a loaded row, or -1.
    int find(Cells key) const;
    bool differs(size_t row, int column, const QVariant& now) const;
    // The row's entry dropped from the index (it stays in place, dead).
    void unindex(Cells key);
    // The live entries whose first key part is the number `first`, by a sorted list of first parts
    // made again only after rows were added.
    std::pair<const std::pair<qint64, int>*, const std::pair<qint64, int>*> withFirst(qint64 first) const;
    std::vector<Entry> entries_;
    PackedRows values_;
    std::vector<QVariant> before_;  // an update's values as loaded, of its changed columns
    QHash<NumberKey, int> numberIndex_;  // keys of numbers and nulls
    QHash<RowKey, int> index_;           // the other keys
    mutable std::vector<std::pair<qint64, int>> byFirst_;  // number of the first key part, entry
    mutable bool byFirstStale_ = false;
    std::vector<QVariantList> order_;
    std::vector<Pending> pending_;
    std::vector<std::pair<int, QVariant>> written_;  // column and value of every column the updates wrote
    std::set<RowKey> removed_;  // keys this save deleted
    std::map<QString, std::unique_ptr<db::Statement>> statements_;
    // What the inserts of one shape (the fixed columns given, the columns a row must be unique by)
    // share: their statements, and the value each parameter and each stored column takes, as a
    // slot of one row's values (named as the parameters are, a later name given over an earlier one).
    struct InsertShape {
        QStringList fixed;  // the fixed columns as given, in the map's order
        QStringList uniqueBy;
        int slotCount = 0;
        std::vector<int> fromNow;    // per column: the slot its value fills, -1 where a fixed one stands
        std::vector<int> fromFixed;  // per fixed column
        std::vector<int> insertParams, checkParams, stored;  // slots, -1 for a name no value has
        db::Statement* insert = nullptr;
        db::Statement* check = nullptr;
    };
    const InsertShape& insertShape(const QVariantMap& fixed, const QStringList& uniqueBy);
    std::vector<InsertShape> insertShapes_;
};

// Runs one save in the connection's transaction: commits it and tells every `rows` so, or on any
// error rolls it back, tells them, and rethrows. A row found changed or gone arrives as DataError
// of kind RowChanged; a row another workstation holds as DbError of kind LockConflict.
void SaveInTransaction(db::Connection& conn, std::initializer_list<LoadedRows*> rows, const std::function<void()>& work);
// The same for a save that writes what the `edited` tables hold: the row each holds in edit or
// insert is posted first (DataSet::PostPending), so that it is saved with the others; a refused
// post ends the save before anything is written and is thrown, the row left as typed.
void SaveInTransaction(db::Connection& conn, std::initializer_list<LoadedRows*> rows, std::initializer_list<DataSet*> edited,
                       const std::function<void()>& work);

// The message a failed save of memory rows shows: the refusal of a state another workstation
// changed (RowState.h), the changed-rows or the lock message, else `otherwise` (the save's own
// error text).
QString SaveFailureText(const std::exception& e, const QString& otherwise);

}  // namespace tarvo::data
