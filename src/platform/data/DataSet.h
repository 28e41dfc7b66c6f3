#pragma once
// A dataset: rows cached in memory, typed fields, a current row, the states browse, edit and
// insert, and the events a window hooks into. Filters, master-detail ranges, lookups,
// calculated fields, unique indexes, bookmarks and client-side sorting all live here; the
// memory table and the query dataset only decide where rows come from and go to.
// Defined by concern in DataSet.cpp (fields, values, opening) and DataSetEdit.cpp,
// DataSetView.cpp, DataSetMaster.cpp and DataSetSearch.cpp, sharing DataSetInternal.h.

#include "platform/data/DataError.h"
#include "platform/data/Field.h"

#include <QHash>
#include <QVariantList>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <memory_resource>
#include <unordered_map>
#include <vector>

namespace tarvo::data {

class PackedRows;

enum class DataSetState { Inactive, Browse, Edit, Insert, CalcFields, Filter };

// Observers of a dataset (item models, data-aware widgets, detail datasets). They are told
// nothing while the dataset's controls are disabled and get one dataSetChanged() afterwards.
class DataLink {
public:
    virtual ~DataLink() = default;
    virtual void dataSetChanged() {}        // opened, closed, reloaded, rows added or removed
    virtual void recordChanged(int field) {} // current row's data; field -1: the whole row
    virtual void scrolled() {}              // another row became current
    virtual void stateChanged() {}
    virtual void dataSetDestroyed() {}
    // Before a post: write into the row what an editor holds and has not written yet (typed text
    // waiting for the editor to be left). Throwing abandons the post.
    virtual void updateData() {}
    // Before the dataset leaves its current row or lets its rows go (a move, a close, a refresh):
    // a detail posts the row it has in edit or insert. Throwing keeps the dataset where it is.
    virtual void leavingRow() {}
};

// A row's identity while the dataset stays open; valid across filtering and sorting.
struct Bookmark {
    quint64 id = 0;
    bool isValid() const { return id != 0; }
    bool operator==(const Bookmark&) const = default;
};

enum LocateOption { LocateCaseInsensitive = 1, LocatePartialKey = 2, LocateIgnoreFilter = 4 };

class DataSet {
public:
    using Event = std::function<void(DataSet&)>;
    using ErrorEvent = std::function<ErrorAction(DataSet&, const DataError&)>;

    DataSet();
    virtual ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    QString Name;

    // Fields, defined before Open (a query dataset adds its columns itself). Names are found
    // without regard to case; a name written in the code (ASCII) is looked up as it stands.
    Field& AddField(const FieldDef& def);
    Field& FieldByName(const QString& name) const;  // throws DataError when missing
    Field& FieldByName(QLatin1String name) const;
    Field& FieldByName(const char* name) const
    {
        // A literal found before is known by its address: one in the program's read-only image
        // spells its field's name for good; any other is checked against it (a buffer may be
        // written over) in one comparison; anything else is searched.
        for (const KnownName& known : literalNames_)
            if (known.name == name) {
                if (known.fixed) return *fields_[size_t(known.index)];
                const std::string& ascii = asciiNames_[size_t(known.index)];
                if (!ascii.empty() && std::strcmp(name, ascii.c_str()) == 0) return *fields_[size_t(known.index)];
            }
        return searchedField(name);
    }
    Field* FindField(const QString& name) const;
    Field* FindField(QLatin1String name) const;
    Field* FindField(const char* name) const;
    Field& FieldAt(int i) const { return *fields_[i]; }
    int FieldCount() const { return int(fields_.size()); }
    void ClearFields();  // drops the unique indexes too

    // A unique index over several fields (";"-separated); a post that breaks it is a post error
    // of kind UniqueViolation and the row stays in edit or insert state.
    void AddUniqueIndex(const QString& name, const QString& fields);

    // Opening and closing. A row in edit or insert is posted before the rows go (PostPending): a
    // refused post throws and leaves the dataset open with the row as typed. A caller that means
    // to drop the row cancels it first.
    void Open();
    void Close();
    bool Active() const { return state_ != DataSetState::Inactive; }
    DataSetState State() const { return state_; }
    bool IsEditing() const { return state_ == DataSetState::Edit || state_ == DataSetState::Insert; }
    bool Modified() const { return modified_; }

    // Editing.
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Read-only to the user: no edit, insert, delete or fill of rows starts, whatever the dataset
    // could write, so that the widgets, grids and navigators over it offer none. SetReadOnly is the
    // dataset's own setting; a window that shows a dataset to an operator who may not write it
    // holds it read-only for as long as it shows it (ReadOnlyHold), whatever that setting is. The
    // links hear of a change as of a change of state; a row already in edit stays as it is (the
    // window posts or cancels it).
    void SetReadOnly(bool on);
    bool ReadOnly() const { return readOnly_ || readOnlyHolds_ > 0; }
    bool ReadOnlyHeld() const { return readOnlyHolds_ > 0; }
    bool CanModify() const { return !ReadOnly() && canModify(); }
    // A row in edit or insert is never dropped unseen: what its editors still hold is written into
    // it, then it is posted when anything was written into it (a refused post throws and leaves
    // the row in edit with what was typed), else cancelled, as it holds nothing of the user's.
    // Every close, refresh, reopen, move and master's move takes this step; so does every save of
    // rows edited in memory, for its tables, before it writes.
    void PostPending();
    // What a print or an export of the data sets needs of this one: what its editors still hold
    // is written into the row in edit or insert, and the row is posted when anything was written
    // into it (a refused post throws and leaves the row as typed). An edit that holds nothing of
    // the user's stays as it is: its owner may be about to write into it. True when it posted.
    bool PostTyped();
    // Whether the edit in progress found `field` changed when it started: the store locked the
    // row and read it again (a change another workstation committed since the row was read) and
    // the field's value shown before is not the one it holds now. False outside an edit. A widget
    // that started the edit for a key typed over the old value writes nothing of it then: it shows
    // the stored value and tells the user.
    bool ChangedAtEditStart(int field) const;

    // Navigation over the rows the filter and the master range let through.
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    bool Eof() const { settleRange(); return eof_; }
    bool Bof() const { settleRange(); return bof_; }
    int RecNo() const { settleRange(); return cur_ + 1; }  // 1-based, 0 when empty
    void SetRecNo(int recNo);
    int RecordCount() const { return showsInPlace() ? int(inPlaceRows_) : int(view().size()); }
    bool IsEmpty() const { return showsInPlace() ? false : view().empty(); }

    // Searching.
    bool Locate(const QString& fields, const QVariantList& values, int options = 0);
    bool Locate(const QString& field, const QVariant& value, int options = 0)
    {
        return Locate(field, QVariantList{value}, options);
    }
    QVariant Lookup(const QString& keyFields, const QVariantList& values, const QString& resultField);
    // The same for `count` key values given in place (a lookup field's keys read from a row).
    QVariant Lookup(const QString& keyFields, const QVariant* values, int count, const QString& resultField);

    Bookmark GetBookmark() const;
    Bookmark BookmarkAt(int row) const;  // of a row by its 0-based position in the view
    bool GotoBookmark(const Bookmark& b);
    bool BookmarkValid(const Bookmark& b) const;
    // The current row's position among all rows (1-based; 0 when none), for returning to "the
    // same place" after a reopen; GotoRowPosition fails when that row is not shown.
    int RowPosition() const;
    bool GotoRowPosition(int position);

    // Record filter (OnFilterRecord decides) switched on and off; Refilter() after the
    // handler's inputs change.
    void SetFiltered(bool on);
    bool Filtered() const { return filtered_; }
    void Refilter();

    // Client-side order by fields (";"-separated), kept across reopening. A name may be followed by
    // " Asc" or " Desc", its own direction ("PAR Desc;DATA_U Asc"); `descending` reverses them all.
    void SortBy(const QString& fields, bool descending = false);
    QString SortFields() const { return sortFields_; }

    // Detail of `master`: `detailNames` (fields here, parameters of a query) follow the master's
    // `masterFields` in its current row; re-read whenever the master moves.
    void SetMasterSource(DataSet* master, const QString& masterFields, const QString& detailNames);
    DataSet* MasterSource() const { return master_; }

    // Suspends every link (grids, widgets, details) until the matching EnableControls.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // Calculated and lookup fields of every row again (their inputs elsewhere changed). Otherwise
    // they are computed when a row is posted, and while it is edited when they are first read
    // after a change.
    void RecalcFields();

    // For item models and widgets: rows by position in what the filter lets through.
    QVariant ValueAt(int row, int field) const;
    // The same read in place where the row holds its own values (`spare` holds it where the row
    // is packed): a loop over every row reads without a copy. Valid until the dataset changes.
    const QVariant& ValueRefAt(int row, int field, QVariant& spare) const;
    // Change marks: WriteMark() grows whenever anything in the dataset changes; RowWrittenAt(row)
    // (0-based in the view) is the mark at the last change of a value of that row (0: none since
    // it was fetched). A row whose mark is not above one taken earlier holds the values it held
    // then, so an editor that takes a mark after its load and after each save skips such rows.
    quint64 WriteMark() const { return version_; }
    quint64 RowWrittenAt(int row) const;
    // A row (0-based in the view) for a pass over many rows that reads or compares its cells in
    // place: the typed store that holds it and its place there (no store while the row is held
    // unpacked: in edit, or in a dataset that keeps its rows as they are), and its change mark.
    // Valid until the dataset changes.
    struct RowInPlace {
        const PackedRows* packed = nullptr;
        size_t at = 0;
        quint64 written = 0;
    };
    RowInPlace InPlaceAt(int row) const;
    // The store that holds every row of the view in its order, row r in its place r (none held
    // unpacked, none waiting for its calculated fields), for a pass that reads its columns
    // straight from it; null otherwise. Valid until the dataset changes.
    const PackedRows* StoreInRowOrder() const;
    // Sets a data field of a row (0-based in the view) in place, outside the edit protocol: no
    // events, no write to the store, no new change mark of the row and no calculation. Only for a
    // memory table's own bookkeeping marks that no calculation, filter or sort reads; refused for
    // a field of a unique index or of the master range, and while a row is edited. Callers that
    // mark many rows disable the controls around it.
    void SetMarkAt(int row, int field, const QVariant& value);
    int CurrentIndex() const { settleRange(); return cur_; }
    void MoveToIndex(int row);  // 0-based; posts a pending edit first
    void AddLink(DataLink* link);
    void RemoveLink(DataLink* link);

    // Events.
    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event BeforeInsert, AfterInsert, BeforeEdit, AfterEdit, BeforePost, AfterPost;
    Event BeforeCancel, AfterCancel, BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    Event OnCalcFields;
    std::function<bool(DataSet&)> OnFilterRecord;
    std::function<void(DataSet&, Field*)> OnDataChange;  // field null: another row or whole row
    ErrorEvent OnPostError, OnEditError, OnDeleteError;

protected:
    // A row's cells as one pointer: to a block of the dataset's row memory holding the memory it
    // came from, the number of cells and the room for them, then the cells. No block while the
    // row holds no cells, as a packed row does, so that the row object stays small (a table of
    // millions of packed rows keeps one a row). The memory is given where cells may be made.
    class RowCells {
    public:
        RowCells() = default;
        RowCells(const RowCells&) = delete;
        RowCells& operator=(const RowCells&) = delete;
        ~RowCells()
        {
            if (head_) release();
        }

        size_t size() const { return head_ ? head_->size : 0; }
        bool empty() const { return size() == 0; }
        QVariant* data() { return head_ ? cells() : nullptr; }
        const QVariant* data() const { return head_ ? cells() : nullptr; }
        QVariant* begin() { return data(); }
        QVariant* end() { return data() + size(); }
        const QVariant* begin() const { return data(); }
        const QVariant* end() const { return data() + size(); }
        QVariant& operator[](size_t i) { return cells()[i]; }
        const QVariant& operator[](size_t i) const { return cells()[i]; }
        void swap(RowCells& other) noexcept { std::swap(head_, other.head_); }

        // Exactly `n` cells: the new ones empty, those past `n` gone.
        void resize(size_t n, std::pmr::memory_resource* memory)
        {
            if (n > capacity()) reserve(n, memory);
            if (!head_) return;
            QVariant* c = cells();
            for (size_t i = head_->size; i < n; ++i) new (c + i) QVariant();
            for (size_t i = n; i < head_->size; ++i) c[i].~QVariant();
            head_->size = std::uint32_t(n);
        }
        // The cells become the values of [first, last) (moved out of them through move iterators).
        template <typename It>
        void assign(It first, It last, std::pmr::memory_resource* memory)
        {
            const size_t n = size_t(std::distance(first, last));
            resize(0, memory);
            if (n > capacity()) reserve(n, memory);
            if (!head_) return;
            QVariant* c = cells();
            for (; first != last; ++first) {
                new (c + head_->size) QVariant(*first);
                ++head_->size;
            }
        }
        // Room for `n` cells, the cells kept.
        void reserve(size_t n, std::pmr::memory_resource* memory);
        // No cells and no block.
        void release();

    private:
        struct Head {
            std::pmr::memory_resource* memory;
            std::uint32_t size, capacity;
        };
        static_assert(sizeof(Head) % alignof(QVariant) == 0);
        size_t capacity() const { return head_ ? head_->capacity : 0; }
        QVariant* cells() const { return reinterpret_cast<QVariant*>(head_ + 1); }
        Head* head_ = nullptr;
    };

    struct Row {
        quint64 id = 0;
        quint64 written = 0;  // WriteMark() when a value of the row last changed
        RowCells v;           // in the dataset's row memory; none while the row is packed
        qint64 packed = -1;   // the row's number among the packed rows; below 0 while unpacked
    };

    // Where rows come from and go to.
    virtual void doOpen() {}
    virtual void doClose() {}
    virtual void writeRow(Row& row, bool inserting, const std::vector<QVariant>& oldValues) {}
    virtual void removeRow(Row& row) {}
    // An edit of `row` starts: the store may lock the row and give its values as they stand now
    // (in `fresh`, a copy of the row's values), or say that the row is no longer there.
    enum class EditStart { Unchanged, Refreshed, Gone };
    virtual EditStart startEdit(const Row& row, std::vector<QVariant>& fresh) { return EditStart::Unchanged; }
    // A started edit (not an insert) was cancelled.
    virtual void editCancelled() {}
    // False when writeRow never changes the row's values, so that its computed fields need no
    // second calculation after the write.
    virtual bool writeChangesRow() const { return true; }
    virtual bool canModify() const { return true; }
    virtual void masterChanged();
    // True when a master's values select rows by fields here; false when they feed parameters.
    virtual bool rangeByFields() const { return true; }
    // Adds a fetched row during doOpen (values in field order; calculated ones are ignored).
    void addLoadedRow(std::vector<QVariant>&& values);
    // The same, the cells moved out of `values` (left empty, its size kept for the next row).
    void addLoadedRow(std::vector<QVariant>& values);
    // During doOpen: takes `rows` (a column per field, every row holding values) as the loaded
    // rows in their order, without copying their values; `rows` is left empty. False, taking
    // nothing, when the dataset does not keep its rows packed, holds rows already, or the columns
    // do not match its fields.
    bool adoptPackedRows(PackedRows& rows);
    // Rows added by addLoadedRow are kept packed (typed columns, see PackedRows) while nobody
    // edits them: for large tables that are only read. An edited row is unpacked first. Such a
    // table with unique indexes or lookup fields keeps its rows as they are. A memory table packs
    // every row, loaded or posted, whatever this says: only a row being edited is held apart (a new
    // row is entered in its own place among them, see placeNewRow).
    void setPackLoadedRows(bool on) { packLoaded_ = on; }
    // A dataset whose rows are fetched as it is walked forward (QueryDataSet::SetFetchAsWalked)
    // is asked for its next row when a move goes past the last row it holds; it adds the row with
    // addFetchedRow, or answers false when there is none.
    virtual bool fetchRow() { return false; }
    void setFetchesAsWalked(bool on) { fetchesAsWalked_ = on; }
    bool fetchesAsWalked() const { return fetchesAsWalked_; }
    // Adds a row fetched during the walk and lets go of the rows before the one ahead of it: the
    // new row and the row before it stay (the report engine steps back one row), the others keep
    // their numbers without their values, and reading them is an error.
    void addFetchedRow(std::vector<QVariant>& values);
    const QStringList& detailNames() const { return detailNames_; }
    QVariantList masterValues() const;
    void notifyDataSetChanged();
    // Drops every row, the dataset staying open (a pending edit is cancelled).
    void emptyRows();
    // Rows added at the end in one go (see MemTable::Fill): begin, one call per row, end.
    std::vector<QVariant> beginFill();
    void fillRow(std::vector<QVariant>& values, const std::vector<QVariant>& range);
    void endFill(bool added);

    // The dataset's own read-only setting (SetReadOnly), without the holds of windows.
    bool ReadOnlySetting() const { return readOnly_; }

private:
    friend class Field;
    friend int PostPendingRows();
    friend class ReadOnlyHold;
    friend class ProgramWrites;
    struct UniqueIndex;
    class MasterLink;
    class RowScope;

    const std::vector<Row*>& view() const
    {
        if (inPlaceRows_) const_cast<DataSet*>(this)->realizeRows();
        settleRange();
        return rangeOrFilter() ? visible_ : order_;
    }
    // Rows taken whole from a store (adoptPackedRows) are held in place: row i is the store's row
    // i, with no row object of its own, while every row is shown in that order. Reading and moving
    // need nothing more; anything else that works on rows (an edit, a new row, a sort, a filter,
    // a range, an index, a search) makes their row objects first, through view() or realizeRows().
    bool showsInPlace() const { return inPlaceRows_ != 0 && !rangeOrFilter() && !master_; }
    // For a read of the current row's cells: its place among the rows shown in place (-1: no
    // current row), or -2 where the rows are not read so (or a row is being calculated).
    int currentInPlace() const
    {
        if (calcRow_ || !showsInPlace()) return -2;
        return cur_ >= 0 && size_t(cur_) < inPlaceRows_ ? cur_ : -1;
    }
    void realizeRows();
    // A detail nobody watches follows its master's moves only when it is next read; so does a
    // detail of such a detail, which hears of the move only when that one follows it.
    void settleRange() const
    {
        for (const DataSet* d = this; d; d = d->master_)
            if (d->rangePending_) {
                const_cast<DataSet*>(this)->applyPendingRange();
                return;
            }
    }
    void applyPendingRange();
    bool followsLazily() const;
    void settleDetails();
    bool rangeOrFilter() const { return (filtered_ && OnFilterRecord) || fieldRange_; }
    Row* newRow();
    void freeRow(Row* row);
    QVariant cellOf(const Row* row, int field) const;
    void setCell(Row* row, int field, QVariant&& value);
    void unpack(Row* row);
    void unpackAll();
    bool packing() const;
    Row* currentRow() const
    {
        const auto& v = view();
        return cur_ >= 0 && cur_ < int(v.size()) ? v[size_t(cur_)] : nullptr;
    }
    Row* activeRow() const { return calcRow_ ? calcRow_ : currentRow(); }
    QVariant fieldValue(int index) const;
    void setFieldValue(int index, QVariant&& value);
    // The same for a value of the type the field stores (int, qint64, double, QString, Decimal of
    // the field's scale), written into the cell in place.
    template <typename T> void setFieldTyped(int index, const T& value);
    // The same for a data field of a new row entered in its packed place whose column holds values
    // of the type: written without any other step; false (nothing done) for setFieldTyped to take it.
    template <typename T> bool enterTyped(int index, const T& value);
    // The links and OnDataChange told of a changed value of field `index`.
    void told(int index);
    // A set of data field `index` refused outside edit and insert and for a computed field; the
    // row it writes, unpacked (null: no current row); the marks and events of a changed value.
    void checkSettable(int index) const;
    Row* rowToSet();
    void fieldSet(Row* row, int index);
    QVariant fieldInput(int index, QVariant&& value) const;
    void calculateIfStale(const Row* row, int field) const;
    template <typename Chars> int fieldIndexOf(Chars name, size_t hash) const;
    Field* fieldAt(int index) const { return index < 0 ? nullptr : fields_[index].get(); }
    Field& existingField(Field* field, const QString& name) const;
    Field& searchedField(const char* name) const;  // FieldByName of a name not known by its address
    bool passes(Row* row);
    const std::vector<Row*>* rangeCandidates(const std::vector<QVariant>& key);
    void rebuildView(Row* keep);
    void recompute(Row* row);
    void computeFields(Row* row);
    void checkActive() const;
    void checkBrowseMode();
    void settlePending();  // PostPending's steps for a row in edit or insert
    void settleDetailRows();  // the links told that the current row is left (details post theirs)
    // Refuses a change of rows the dataset cannot make now: a read-only dataset, unless the program
    // itself writes a memory table's rows (ProgramWrites).
    void checkWritable() const;
    void readOnlyChanged(bool wasReadOnly);
    void beginNewRow(bool append);
    void appendPlain();  // Append where nothing follows or hears of it (see Append)
    // The master's values for the range fields, of the fields' types, as a new row takes them.
    std::vector<QVariant> rangeValues() const;
    // What a new row holds before anything is set: its auto-increment numbers and the range values.
    void giveNewRowKeys(Row* row, const std::vector<QVariant>& range);
    // A data field marked required and left empty refuses the row.
    void checkRequired(const Row* row) const;
    // The required data fields by index, known while requiredKnown_ (cleared when a field is added
    // or a definition is handed out for a change).
    mutable std::vector<int> requiredFields_;
    mutable bool requiredKnown_ = false;
    // Makes row `pos` of the view current with the edge flags given, then tells the links.
    void moveTo(int pos, bool bof, bool eof);
    void internalPost();
    void refreshRow(Row* row, std::vector<QVariant>&& values);
    void dropCurrentRow();
    std::vector<int> fieldList(const QString& names) const;
    int orderIndex(Row* row) const;
    // The key hashes of the unique indexes whose keys hold no computed field, taken before the
    // row's computed fields are filled: a bit per index (the first 64) whose hash checkUnique finds
    // taken already.
    std::uint64_t hashKeysAhead(const Row* row);
    void checkUnique(Row* row, std::uint64_t hashedAhead = 0);
    void runChecked(const std::function<void()>& op, const ErrorEvent& handler);
    void fire(const Event& e) { if (e) e(*this); }
    template <typename F> void forLinks(F f);
    void applySort();
    void dropRows();
    std::function<bool(const Row*, const Row*)> sortLess() const;
    std::vector<bool> sortDirections() const;  // per sort field: descending

    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<size_t> fieldHashes_;  // of each field's name, folded to upper case
    // Each field's name as the code writes it, where it is ASCII (empty otherwise): a literal found
    // before is checked against it in one comparison.
    std::vector<std::string> asciiNames_;
    std::vector<int> fieldSlots_;      // open-addressed by that hash: field index + 1, 0 free
    // Names written in the code are literals: the last ones found are known by their address and
    // only compared again. One that lies in the program's own read-only image and spelt the field's
    // name exactly when it was found cannot change: it is `fixed`, taken without a comparison.
    struct KnownName {
        const char* name = nullptr;
        int index = 0;
        bool fixed = false;
    };
    mutable std::array<KnownName, 8> literalNames_{};
    bool hasComputed_ = false;
    // The fields a new row or a calculation has something to do with, known as the fields are added
    // (a field's kind and type stay as defined): auto-increment numbers, calculated and lookup fields.
    std::vector<int> autoIncFields_, computedFields_;
    Row* staleRow_ = nullptr;          // the edited row, changed since its fields were computed
    class RowMemory;
    std::unique_ptr<RowMemory> rowMemory_;
    // The cells of the row packed last, emptied, for the next new row (in the rows' memory).
    RowCells spareCells_;
    void giveCells(Row* row);
    // A new row of a memory table takes its place among the packed rows at once, its cells
    // missing, and is entered there: its values need no second copy when it is posted. False
    // (nothing done) for a dataset that holds its new rows apart until they are written.
    bool placeNewRow(Row* row);
    // The new row entered in its packed place (placeNewRow) while it is the current row in insert
    // state, in a dataset without a master (whose moves may post it): the setters write its cells
    // without looking the current row up. Null otherwise; cleared whenever the state or the rows
    // shown change.
    Row* entering_ = nullptr;
    // The key words (PackedRows::putInPlace) of its cells written by enterTyped: a bit per field
    // (the first 64) and the word by field, so that its unique keys are hashed without reading
    // the cells again. A cell written any other way loses its bit.
    std::uint64_t enteredKnown_ = 0;
    std::vector<std::uint64_t> enteredWords_;
    void forgetEntered(int index)
    {
        if (index < 64) enteredKnown_ &= ~(std::uint64_t(1) << index);
    }
    std::vector<Row*> order_;                 // all rows in order; owned
    std::unique_ptr<PackedRows> packed_;      // the values of the packed rows
    bool packLoaded_ = false;
    bool fetchesAsWalked_ = false;
    int releasedRows_ = 0;                    // rows let go of by a walk that fetches as it goes
    // Refuses a read of a row let go of by the walk.
    void checkHeld(int row) const;
    std::vector<Row*> visible_;               // rows through filter and range
    std::vector<std::unique_ptr<UniqueIndex>> indexes_;
    std::vector<DataLink*> links_;
    struct LookupIndex;
    mutable QHash<QString, std::shared_ptr<LookupIndex>> lookupIndexes_;
    struct RangeIndex;
    std::unique_ptr<RangeIndex> rangeIndex_;     // the rows of the field range by their key values
    quint64 version_ = 0;                        // changes whenever rows or what is shown change
    std::vector<std::vector<int>> lookupKeyIdx_;  // per lookup field: its key fields here

    bool readOnly_ = false;
    int readOnlyHolds_ = 0;   // windows holding the dataset read-only (ReadOnlyHold)
    int programWrites_ = 0;   // the program writing a memory table's rows itself (ProgramWrites)
    DataSetState state_ = DataSetState::Inactive;
    int cur_ = -1;
    bool bof_ = true, eof_ = true, modified_ = false;
    std::vector<QVariant> oldValues_;
    std::vector<int> changedAtEdit_;  // fields the edit's start found changed (ChangedAtEditStart)
    // When the row now in edit or insert began it (PostPendingRows posts them in that order).
    quint64 pendingSince_ = 0;
    bool pendingListed_ = false;  // in the list PostPendingRows walks (from its first edit on)
    void markPending();
    void unlistPending();
    Row* calcRow_ = nullptr;
    quint64 nextId_ = 1;
    size_t inPlaceRows_ = 0;      // rows held in place (see showsInPlace), none once they have row objects
    quint64 inPlaceFirstId_ = 0;  // the id of the first of them; row i's is this + i
    qint64 autoInc_ = 0;
    int disableCount_ = 0;
    bool filtered_ = false;
    QString sortFields_;
    bool sortDescending_ = false;
    std::vector<bool> sortFieldDesc_;  // per sort field, as SortBy was given

    DataSet* master_ = nullptr;
    std::unique_ptr<MasterLink> masterLink_;
    QStringList masterFields_, detailNames_;
    std::vector<int> detailFieldIdx_;
    bool fieldRange_ = false;
    bool rangePending_ = false;  // the master moved since the range was last shown
};

// Holds datasets read-only while it lives: a window or page that shows them to an operator without
// the right to write them. The datasets' own settings come back when it lets go; a dataset that goes
// first is simply forgotten. Set(false) lets go before the end and Set(true) takes them again, as a
// window's state follows the row or the operator's right.
class ReadOnlyHold {
public:
    ReadOnlyHold();
    explicit ReadOnlyHold(std::initializer_list<DataSet*> dataSets, bool on = true);
    ~ReadOnlyHold();
    ReadOnlyHold(const ReadOnlyHold&) = delete;
    ReadOnlyHold& operator=(const ReadOnlyHold&) = delete;

    void Add(DataSet& dataSet);
    void Set(bool on);
    bool Held() const { return on_; }

private:
    class Watch;
    static void hold(DataSet& dataSet, bool on);
    std::vector<std::unique_ptr<Watch>> held_;
    bool on_ = false;
};

// While it lives the program itself writes the rows of a memory table that is read-only to the
// user: the load of a working copy, the keys a save gives its new rows. A dataset that writes to
// the database is not opened by it.
class ProgramWrites {
public:
    explicit ProgramWrites(DataSet& dataSet) : ds_(dataSet) { ++ds_.programWrites_; }
    ~ProgramWrites() { --ds_.programWrites_; }
    ProgramWrites(const ProgramWrites&) = delete;
    ProgramWrites& operator=(const ProgramWrites&) = delete;

private:
    DataSet& ds_;
};

// Every data set of the program that holds a row in edit or insert, in the order they began
// (a master's new row before its details'), takes PostTyped: a print or an export lays out what
// the windows show, the rows still in edit included. A refused post throws with the row left as
// typed (the rows before it stay posted). Gives how many rows were posted.
int PostPendingRows();

// Posts a pending edit (PostPending), reopens the dataset and returns to the same position in the result;
// when the result is shorter now, the first row becomes current.
void RefreshDataSet(DataSet& dataSet);
// The same, but returns to the row with the same values of `keyFields` (";"-separated) where
// it is still there, so that a row that moved in the order stays current.
void RefreshDataSet(DataSet& dataSet, const QString& keyFields);

}  // namespace tarvo::data
