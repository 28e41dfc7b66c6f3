// The current row and its state: new rows, edits, posts, cancels and deletes, moves, bookmarks, and
// the refresh that comes back to the same row.
#include "platform/data/DataSetInternal.h"

#include <mutex>

namespace tarvo::data {

namespace {
const std::vector<QVariant> kOutsideRange;  // the range values of a row outside a field range: none

// The data sets that have held a row in edit or insert (each from its first edit until it goes),
// for PostPendingRows; and the order in which their rows began.
struct PendingList {
    std::mutex lock;
    std::vector<DataSet*> sets;
};
PendingList& pendingList()
{
    static PendingList list;
    return list;
}
// Rows are edited on the thread that shows them; the order matters among one thread's rows only.
thread_local quint64 pendingSerial = 0;
}  // namespace

void DataSet::markPending()
{
    pendingSince_ = ++pendingSerial;
    if (pendingListed_) return;
    PendingList& list = pendingList();
    const std::lock_guard<std::mutex> hold(list.lock);
    list.sets.push_back(this);
    pendingListed_ = true;
}

void DataSet::unlistPending()
{
    if (!pendingListed_) return;
    PendingList& list = pendingList();
    const std::lock_guard<std::mutex> hold(list.lock);
    list.sets.erase(std::remove(list.sets.begin(), list.sets.end(), this), list.sets.end());
    pendingListed_ = false;
}

int PostPendingRows()
{
    PendingList& list = pendingList();
    std::vector<std::pair<quint64, DataSet*>> editing;
    {
        const std::lock_guard<std::mutex> hold(list.lock);
        for (DataSet* ds : list.sets)
            if (ds->IsEditing()) editing.emplace_back(ds->pendingSince_, ds);
    }
    std::sort(editing.begin(), editing.end());
    int posted = 0;
    for (const auto& [since, ds] : editing) {
        // A post may end another's edit or let a data set go (a detail read again).
        {
            const std::lock_guard<std::mutex> hold(list.lock);
            if (std::find(list.sets.begin(), list.sets.end(), ds) == list.sets.end()) continue;
        }
        if (ds->PostTyped()) ++posted;
    }
    return posted;
}

bool DataSet::PostTyped()
{
    if (!Active() || !IsEditing()) return false;
    if (!modified_ && !links_.empty())
        for (DataLink* l : std::vector<DataLink*>(links_))
            if (std::find(links_.begin(), links_.end(), l) != links_.end()) l->updateData();
    if (!modified_) return false;
    Post();
    return true;
}

bool DataSet::ChangedAtEditStart(int field) const
{
    return state_ == DataSetState::Edit && std::find(changedAtEdit_.begin(), changedAtEdit_.end(), field) != changedAtEdit_.end();
}

// ---- read-only -------------------------------------------------------------------------------

void DataSet::checkWritable() const
{
    // The program's own writes reach only rows that live here (a memory table's).
    const bool programs = programWrites_ > 0 && !writeChangesRow();
    if (!canModify() || (ReadOnly() && !programs))
        throw DataError(QStringLiteral("%1: zbiór danych jest tylko do odczytu.").arg(Name));
}

void DataSet::SetReadOnly(bool on)
{
    const bool was = ReadOnly();
    readOnly_ = on;
    readOnlyChanged(was);
}

void DataSet::readOnlyChanged(bool wasReadOnly)
{
    if (ReadOnly() != wasReadOnly) forLinks([](DataLink* l) { l->stateChanged(); });
}

// One dataset of a hold: a link only to hear that the dataset is gone.
class ReadOnlyHold::Watch : public DataLink {
public:
    explicit Watch(DataSet& ds) : ds_(&ds) { ds_->AddLink(this); }
    ~Watch() override
    {
        Set(false);
        if (ds_) ds_->RemoveLink(this);
    }
    void Set(bool on)
    {
        if (!ds_ || on == on_) return;
        on_ = on;
        hold(*ds_, on);
    }

private:
    void dataSetDestroyed() override { ds_ = nullptr; }
    DataSet* ds_;
    bool on_ = false;
};

void ReadOnlyHold::hold(DataSet& ds, bool on)
{
    const bool was = ds.ReadOnly();
    ds.readOnlyHolds_ += on ? 1 : -1;
    ds.readOnlyChanged(was);
}

ReadOnlyHold::ReadOnlyHold() = default;

ReadOnlyHold::ReadOnlyHold(std::initializer_list<DataSet*> dataSets, bool on)
{
    for (DataSet* ds : dataSets)
        if (ds) Add(*ds);
    Set(on);
}

ReadOnlyHold::~ReadOnlyHold() = default;

void ReadOnlyHold::Add(DataSet& dataSet)
{
    held_.push_back(std::make_unique<Watch>(dataSet));
    held_.back()->Set(on_);
}

void ReadOnlyHold::Set(bool on)
{
    on_ = on;
    for (const auto& w : held_) w->Set(on);
}

// ---- editing ---------------------------------------------------------------------------------

int DataSet::orderIndex(Row* row) const
{
    // A row object means the rows have theirs (none is handed out while they are held in place).
    const auto it = std::find(order_.begin(), order_.end(), row);
    return it == order_.end() ? -1 : int(it - order_.begin());
}

void DataSet::beginNewRow(bool append)
{
    checkBrowseMode();
    realizeRows();
    ++version_;
    checkWritable();
    fire(BeforeInsert);
    fire(BeforeScroll);
    Row* r = newRow();
    if (!placeNewRow(r)) giveCells(r);
    r->written = ++version_;
    Row* at = append ? nullptr : currentRow();
    if (at) order_.insert(order_.begin() + orderIndex(at), r);
    else order_.push_back(r);
    if (rangeOrFilter()) {
        if (at) visible_.insert(visible_.begin() + cur_, r);
        else visible_.push_back(r);
    }
    cur_ = at ? cur_ : RecordCount() - 1;
    state_ = DataSetState::Insert;
    markPending();
    // A row entered in its packed place is written by the setters without a look for it.
    entering_ = nullptr;
    if (r->packed >= 0 && !master_ && (at || rangeOrFilter() ? currentRow() : order_.back()) == r) {
        entering_ = r;
        enteredKnown_ = 0;
        const size_t words = std::min<size_t>(fields_.size(), 64);
        if (enteredWords_.size() < words) enteredWords_.resize(words);
    }
    // The master's values only for a row of a field range.
    giveNewRowKeys(r, fieldRange_ ? rangeValues() : kOutsideRange);
    oldValues_.clear();
    modified_ = false;
    bof_ = eof_ = false;
    if (hasComputed_) staleRow_ = r;
    notifyDataSetChanged();
    forLinks([](DataLink* l) { l->stateChanged(); });
    fire(AfterInsert);
    fire(AfterScroll);
    if (OnDataChange) OnDataChange(*this, nullptr);
}

void DataSet::checkRequired(const Row* row) const
{
    // The required data fields are found again after a field was added or its definition handed
    // out for a change (Field::Def()).
    if (!requiredKnown_) {
        requiredFields_.clear();
        for (const auto& f : fields_)
            if (f->Required() && f->Kind() == FieldKind::Data) requiredFields_.push_back(f->Index());
        requiredKnown_ = true;
    }
    for (const int i : requiredFields_)
        if (row->packed >= 0 ? packed_->isNull(size_t(row->packed), i) : isNullValue(row->v[size_t(i)]))
            throw DataError(QStringLiteral("Pole '%1' musi mieć wartość.").arg(fields_[size_t(i)]->DisplayLabel()));
}

void DataSet::Append()
{
    // A row added at the end of a table that follows no master and shows every row, with no
    // event of a new row set and nobody to tell, takes only the steps that are not checks or
    // notices; any other as Insert takes it.
    if (state_ == DataSetState::Browse && !master_ && !rangePending_ && !rangeOrFilter() && !BeforeInsert && !BeforeScroll &&
        !AfterInsert && !AfterScroll && !OnDataChange && (disableCount_ > 0 || links_.empty())) {
        appendPlain();
        return;
    }
    beginNewRow(true);
}

void DataSet::appendPlain()
{
    // beginNewRow's steps as they come out for such a table: the row is the last of order_, the
    // one shown, and current.
    ++version_;
    checkWritable();
    realizeRows();
    Row* r = newRow();
    if (!placeNewRow(r)) giveCells(r);
    r->written = ++version_;
    order_.push_back(r);
    cur_ = int(order_.size()) - 1;
    state_ = DataSetState::Insert;
    markPending();
    entering_ = nullptr;
    if (r->packed >= 0) {
        entering_ = r;
        enteredKnown_ = 0;
        const size_t words = std::min<size_t>(fields_.size(), 64);
        if (enteredWords_.size() < words) enteredWords_.resize(words);
    }
    giveNewRowKeys(r, kOutsideRange);
    oldValues_.clear();
    modified_ = false;
    bof_ = eof_ = false;
    if (hasComputed_) staleRow_ = r;
}
void DataSet::Insert() { beginNewRow(false); }

void DataSet::runChecked(const std::function<void()>& op, const ErrorEvent& handler)
{
    for (;;) {
        try {
            op();
            return;
        } catch (const Abort&) {
            throw;
        } catch (const DataError& e) {
            const ErrorAction a = handler ? handler(*this, e) : ErrorAction::Fail;
            if (a == ErrorAction::Retry) continue;
            if (a == ErrorAction::Abort) throw Abort();
            throw;
        } catch (const tarvo::db::DbError& e) {
            const ErrorAction a = handler ? handler(*this, DataError(e.text(), e.kind())) : ErrorAction::Fail;
            if (a == ErrorAction::Retry) continue;
            if (a == ErrorAction::Abort) throw Abort();
            throw;
        }
    }
}

void DataSet::Edit()
{
    checkActive();
    if (IsEditing()) return;
    if (IsEmpty()) {
        Insert();
        return;
    }
    checkWritable();
    // A failing before-edit handler or a row lock refused is an edit error like any other.
    Row* r = nullptr;
    EditStart start = EditStart::Unchanged;
    std::vector<QVariant> fresh;
    runChecked(
        [&] {
            fire(BeforeEdit);
            r = currentRow();
            unpack(r);
            start = startEdit(*r, fresh);
        },
        OnEditError);
    if (start == EditStart::Gone) {
        // Nothing to retry: the row is gone from the database, so it leaves the list too.
        dropCurrentRow();
        fire(AfterScroll);
        if (OnDataChange) OnDataChange(*this, nullptr);
        throw DataError(kRowDeletedMessage, ErrorKind::RowChanged);
    }
    changedAtEdit_.clear();
    if (start == EditStart::Refreshed) {
        // What the row showed before the store read it again: a field whose value moved on is one
        // a widget must not write a key typed over the old value into.
        for (size_t i = 0; i < fresh.size() && i < r->v.size(); ++i)
            if (fresh[i].isNull() != r->v[i].isNull() || compareValues(fresh[i], r->v[i]) != 0) changedAtEdit_.push_back(int(i));
        refreshRow(r, std::move(fresh));
    }
    oldValues_.assign(r->v.begin(), r->v.end());
    state_ = DataSetState::Edit;
    markPending();
    modified_ = false;
    forLinks([](DataLink* l) { l->stateChanged(); });
    fire(AfterEdit);
}

void DataSet::refreshRow(Row* row, std::vector<QVariant>&& values)
{
    row->written = ++version_;
    unpack(row);
    for (auto& ix : indexes_) ix->remove(ix->hash(row->v.data()), row);
    row->v.assign(std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()), rowMemory_.get());
    for (auto& ix : indexes_) ix->add(ix->hash(row->v.data()), row);
    if (hasComputed_) recompute(row);
    forLinks([](DataLink* l) { l->recordChanged(-1); });
}

// The key hash of the row being entered and the index look-up in line, anything else out of line:
// every post of a row takes them.
std::uint64_t DataSet::hashKeysAhead(const Row* row)
{
    std::uint64_t ahead = 0;
    const size_t count = std::min<size_t>(indexes_.size(), 64);
    for (size_t i = 0; i < count; ++i) {
        UniqueIndex& ix = *indexes_[i];
        if (!ix.dataOnly) continue;
        ix.posted = ix.hashPosted(*this, row);
        ix.fetchAhead(ix.posted);
        ahead |= std::uint64_t(1) << i;
    }
    return ahead;
}

void DataSet::checkUnique(Row* row, std::uint64_t hashedAhead)
{
    for (size_t i = 0; i < indexes_.size(); ++i) {
        UniqueIndex* ix = indexes_[i].get();
        if (i >= 64 || !((hashedAhead >> i) & 1)) ix->posted = ix->hashPosted(*this, row);
        if (ix->find(*this, ix->posted, row)) [[unlikely]]
            [](const DataSet&, const UniqueIndex& ix) __attribute__((noinline, noreturn)) {
                throw DataError(QStringLiteral("Powtórzona wartość klucza indeksu unikalnego %1.").arg(ix.name), ErrorKind::UniqueViolation);
            }(*this, *ix);
    }
}

void DataSet::internalPost()
{
    Row* r = entering_ ? entering_ : currentRow();
    if (!requiredKnown_ || !requiredFields_.empty()) checkRequired(r);
    // The check and the write see the computed fields of the row as it is posted; where the write
    // gives values back, they are computed again after it. Keys without computed fields are
    // hashed first, so that their slots are read while the fields are computed.
    const bool computing = hasComputed_ && (staleRow_ == r || !writeChangesRow());
    const std::uint64_t ahead = computing ? hashKeysAhead(r) : 0;
    if (computing) recompute(r);
    checkUnique(r, ahead);
    writeRow(*r, state_ == DataSetState::Insert, oldValues_);
}

void DataSet::Post()
{
    checkActive();
    if (!IsEditing()) return;
    // Even with the controls off: what is typed belongs to the row being posted.
    if (!links_.empty())
        for (DataLink* l : std::vector<DataLink*>(links_))
            if (std::find(links_.begin(), links_.end(), l) != links_.end()) l->updateData();
    fire(BeforePost);
    // Without a handler an error of the post leaves as it comes, as runChecked lets it go.
    if (OnPostError) runChecked([&] { internalPost(); }, OnPostError);
    else internalPost();
    ++version_;
    // A new row entered in its packed place (so one of a table that writes no rows of its own)
    // of a table that shows every row in the order of entry, with nobody to tell and no event
    // after the post: its keys entered and the row left, without the other cases' checks.
    if (entering_ && state_ == DataSetState::Insert && (disableCount_ > 0 || links_.empty()) && !AfterPost && sortFields_.isEmpty() && !rangeOrFilter()) {
        Row* r = entering_;
        for (auto& ix : indexes_) ix->addPosted(r);
        state_ = DataSetState::Browse;
        entering_ = nullptr;
        modified_ = false;
        oldValues_.clear();
        return;
    }
    Row* r = entering_ ? entering_ : currentRow();
    for (auto& ix : indexes_) {
        const bool editing = state_ == DataSetState::Edit;
        if (editing && ix->same(oldValues_.data(), r->v.data())) continue;  // the key stays as it was
        if (editing) ix->remove(ix->hash(oldValues_.data()), r);
        if (writeChangesRow()) ix->add(ix->hash(r->v.data()), r);
        else ix->addPosted(r);
    }
    if (hasComputed_ && writeChangesRow()) recompute(r);
    state_ = DataSetState::Browse;
    entering_ = nullptr;
    modified_ = false;
    oldValues_.clear();
    if (r->packed < 0) RowMemory::pack(*this, r);
    bool stillVisible = true;
    if (!sortFields_.isEmpty()) {
        // A sorted dataset keeps its order: the posted row moves to its place.
        order_.erase(order_.begin() + orderIndex(r));
        order_.insert(std::upper_bound(order_.begin(), order_.end(), r, sortLess()), r);
        rebuildView(r);
        stillVisible = currentRow() == r;
        if (!stillVisible) bof_ = cur_ <= 0;
    } else if (rangeOrFilter() && !passes(r)) {
        stillVisible = false;
        visible_.erase(visible_.begin() + cur_);
        if (cur_ >= int(visible_.size())) cur_ = int(visible_.size()) - 1;
    }
    if (stillVisible && sortFields_.isEmpty()) forLinks([](DataLink* l) { l->recordChanged(-1); });
    else notifyDataSetChanged();
    forLinks([](DataLink* l) { l->stateChanged(); });
    fire(AfterPost);
}

void DataSet::PostPending()
{
    if (!Active()) return;
    if (!links_.empty()) settleDetailRows();
    if (IsEditing()) settlePending();
}

void DataSet::settleDetailRows()
{
    // Every move takes this step: no copy of the links (a detail's post leaves them as they are).
    for (size_t i = 0; i < links_.size(); ++i) links_[i]->leavingRow();
}

void DataSet::settlePending()
{
    // What an editor holds and has not written yet (typed text waiting for the editor to be left)
    // decides whether the row holds anything of the user's.
    if (!modified_ && !links_.empty())
        for (DataLink* l : std::vector<DataLink*>(links_))
            if (std::find(links_.begin(), links_.end(), l) != links_.end()) l->updateData();
    if (modified_) Post();
    else Cancel();
}

void DataSet::Cancel()
{
    checkActive();
    if (!IsEditing()) return;
    fire(BeforeCancel);
    ++version_;
    const bool wasInsert = state_ == DataSetState::Insert;
    Row* r = currentRow();
    staleRow_ = nullptr;  // a cancelled edit takes back the values computed before it
    entering_ = nullptr;
    if (wasInsert) {
        order_.erase(order_.begin() + orderIndex(r));
        if (rangeOrFilter()) visible_.erase(visible_.begin() + cur_);
        freeRow(r);
        if (cur_ >= RecordCount()) cur_ = RecordCount() - 1;
        eof_ = IsEmpty();
    } else {
        r->v.assign(oldValues_.begin(), oldValues_.end(), rowMemory_.get());
    }
    state_ = DataSetState::Browse;
    modified_ = false;
    oldValues_.clear();
    if (!wasInsert) RowMemory::pack(*this, r);
    if (!wasInsert) editCancelled();
    if (wasInsert) notifyDataSetChanged();
    else forLinks([](DataLink* l) { l->recordChanged(-1); });
    forLinks([](DataLink* l) { l->stateChanged(); });
    fire(AfterCancel);
    if (wasInsert) {
        fire(AfterScroll);
        if (OnDataChange) OnDataChange(*this, nullptr);
    }
}

void DataSet::Delete()
{
    checkActive();
    if (state_ == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (IsEmpty()) throw DataError(QStringLiteral("%1: nie można usunąć wiersza z pustego zbioru danych.").arg(Name));
    checkWritable();
    if (state_ == DataSetState::Edit) {
        currentRow()->v.assign(oldValues_.begin(), oldValues_.end(), rowMemory_.get());
        staleRow_ = nullptr;
        state_ = DataSetState::Browse;
        modified_ = false;
        oldValues_.clear();
    }
    fire(BeforeDelete);
    fire(BeforeScroll);
    Row* r = currentRow();
    runChecked([&] { removeRow(*r); }, OnDeleteError);
    dropCurrentRow();
    fire(AfterDelete);
    fire(AfterScroll);
    if (OnDataChange) OnDataChange(*this, nullptr);
}

void DataSet::dropCurrentRow()
{
    Row* r = currentRow();
    ++version_;
    unpack(r);
    for (auto& ix : indexes_) ix->remove(ix->hash(r->v.data()), r);
    order_.erase(order_.begin() + orderIndex(r));
    if (rangeOrFilter()) visible_.erase(visible_.begin() + cur_);
    freeRow(r);
    if (cur_ >= RecordCount()) cur_ = RecordCount() - 1;
    eof_ = IsEmpty();
    bof_ = cur_ <= 0;
    notifyDataSetChanged();
}

// ---- navigation ------------------------------------------------------------------------------

void DataSet::moveTo(int pos, bool bof, bool eof)
{
    // Bof and Eof are the new row's before the controls hear of the move; a control hears of it
    // also when only they changed (Last on the last row).
    const bool moved = pos != cur_;
    const bool flags = bof != bof_ || eof != eof_;
    bof_ = bof;
    eof_ = eof;
    cur_ = pos;
    if (moved || flags) forLinks([](DataLink* l) { l->scrolled(); });
    fire(AfterScroll);
    if (moved && OnDataChange) OnDataChange(*this, nullptr);
}

void DataSet::First()
{
    checkBrowseMode();
    if (releasedRows_ > 0)
        throw DataError(QStringLiteral("%1: zbiór jest czytany raz, od początku do końca: aby przeczytać go znowu, trzeba go otworzyć ponownie.").arg(Name));
    fire(BeforeScroll);
    moveTo(IsEmpty() ? -1 : 0, true, IsEmpty());
}

void DataSet::Last()
{
    checkBrowseMode();
    while (fetchesAsWalked_ && fetchRow()) {
    }
    fire(BeforeScroll);
    moveTo(RecordCount() - 1, IsEmpty(), true);
}

int DataSet::MoveBy(int distance)
{
    checkBrowseMode();
    fire(BeforeScroll);
    int target = cur_;
    bool bof = bof_, eof = eof_;
    if (distance > 0 && !eof_) {
        int avail = RecordCount() - 1 - cur_;
        while (distance > avail && fetchesAsWalked_ && fetchRow()) avail = RecordCount() - 1 - cur_;
        if (distance > avail) {
            target = cur_ + avail;
            eof = true;
        } else {
            target = cur_ + distance;
        }
        if (target != cur_) bof = false;
    } else if (distance < 0 && !bof_) {
        const int avail = cur_;
        if (-distance > avail) {
            target = 0;
            bof = true;
        } else {
            target = cur_ + distance;
        }
        if (target != cur_) eof = false;
    }
    const int moved = target - cur_;
    moveTo(target, bof, eof);
    return moved;
}

void DataSet::SetRecNo(int recNo)
{
    checkBrowseMode();
    if (recNo < 1 || recNo > RecordCount() || recNo == RecNo()) return;
    checkHeld(recNo - 1);
    fire(BeforeScroll);
    moveTo(recNo - 1, false, false);
}

void DataSet::MoveToIndex(int row) { SetRecNo(row + 1); }

// ---- bookmarks -------------------------------------------------------------------------------

Bookmark DataSet::GetBookmark() const
{
    if (showsInPlace()) return Bookmark{cur_ >= 0 && size_t(cur_) < inPlaceRows_ ? inPlaceFirstId_ + quint64(cur_) : 0};
    const Row* r = currentRow();
    return Bookmark{r ? r->id : 0};
}

Bookmark DataSet::BookmarkAt(int row) const
{
    if (showsInPlace()) return Bookmark{row >= 0 && size_t(row) < inPlaceRows_ ? inPlaceFirstId_ + quint64(row) : 0};
    const auto& v = view();
    return Bookmark{row >= 0 && row < int(v.size()) ? v[row]->id : 0};
}

bool DataSet::BookmarkValid(const Bookmark& b) const
{
    if (!b.isValid()) return false;
    for (const Row* r : view())
        if (r->id == b.id) return true;
    return false;
}

bool DataSet::GotoBookmark(const Bookmark& b)
{
    checkBrowseMode();
    if (!b.isValid()) return false;
    const auto& v = view();
    for (int i = 0; i < int(v.size()); ++i)
        if (v[i]->id == b.id) {
            fire(BeforeScroll);
            moveTo(i, false, false);
            return true;
        }
    return false;
}

int DataSet::RowPosition() const
{
    Row* r = currentRow();
    return r ? orderIndex(r) + 1 : 0;
}

bool DataSet::GotoRowPosition(int position)
{
    checkBrowseMode();
    realizeRows();
    if (position < 1 || position > int(order_.size())) return false;
    Row* r = order_[position - 1];
    const auto& v = view();
    const auto it = std::find(v.begin(), v.end(), r);
    if (it == v.end()) return false;
    fire(BeforeScroll);
    moveTo(int(it - v.begin()), false, false);
    return true;
}

namespace {

// Closes with the controls suspended, so that they see only the reopened rows.
void reopen(DataSet& ds)
{
    ds.DisableControls();
    try {
        ds.Close();
    } catch (...) {
        ds.EnableControls();
        throw;
    }
    ds.EnableControls();
    ds.Open();
}

}  // namespace

void RefreshDataSet(DataSet& ds)
{
    ds.PostPending();
    const int position = ds.RowPosition();
    reopen(ds);
    if (!ds.GotoRowPosition(position)) ds.First();
}

void RefreshDataSet(DataSet& ds, const QString& keyFields)
{
    ds.PostPending();
    QVariantList key;
    if (!ds.IsEmpty())
        for (const QString& f : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) key << ds.FieldByName(f.trimmed()).Value();
    const int position = ds.RowPosition();
    reopen(ds);
    if (!key.isEmpty() && ds.Locate(keyFields, key)) return;
    if (!ds.GotoRowPosition(position)) ds.First();
}

}  // namespace tarvo::data
