// A dataset's fields, the values of its rows (packed or held, computed fields), its links, opening
// and closing, and rows added in one go. Editing and moving are in DataSetEdit.cpp, the rows shown
// (filter, order) in DataSetView.cpp, following a master in DataSetMaster.cpp, searching in
// DataSetSearch.cpp.
#include "platform/data/DataSetInternal.h"

#if __has_include(<link.h>)
#include <link.h>
#define TARVO_HAS_PROGRAM_HEADERS 1
#endif

namespace tarvo::data {

namespace {

// Whether `p` lies in a read-only part of the program's own image (its code and constants, a
// literal among them): what is there stays as it is while the program runs. The program itself,
// unlike a library, is never unloaded. False where the image cannot be looked at.
bool inReadOnlyImage(const char* p)
{
#ifdef TARVO_HAS_PROGRAM_HEADERS
    struct Span {
        std::uintptr_t from = 0, to = 0;
    };
    static const std::vector<Span> spans = [] {
        std::vector<Span> found;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* out) {
                // The program comes first.
                auto& spans = *static_cast<std::vector<Span>*>(out);
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    const ElfW(Phdr)& h = info->dlpi_phdr[i];
                    if (h.p_type == PT_LOAD && !(h.p_flags & PF_W))
                        spans.push_back({std::uintptr_t(info->dlpi_addr + h.p_vaddr), std::uintptr_t(info->dlpi_addr + h.p_vaddr + h.p_memsz)});
                }
                return 1;
            },
            &found);
        return found;
    }();
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    for (const Span& s : spans)
        if (at >= s.from && at < s.to) return true;
#else
    (void)p;
#endif
    return false;
}

}  // namespace

DataSet::DataSet() : rowMemory_(std::make_unique<RowMemory>()) {}

DataSet::~DataSet()
{
    unlistPending();
    rangePending_ = false;  // nothing reads this one any more
    for (DataLink* l : std::vector<DataLink*>(links_)) l->dataSetDestroyed();
    if (master_ && masterLink_) master_->RemoveLink(masterLink_.get());
    for (Row* r : order_)
        if (r) freeRow(r);
}

Field& DataSet::AddField(const FieldDef& def)
{
    if (Active()) throw DataError(QStringLiteral("Nie można dodać pola do otwartego zbioru danych."));
    if (FindField(def.name)) throw DataError(QStringLiteral("Pole '%1' już istnieje.").arg(def.name));
    const int idx = int(fields_.size());
    fields_.push_back(std::make_unique<Field>(this, idx, def));
    requiredKnown_ = false;
    fieldHashes_.push_back(foldedHash(QStringView(def.name)));
    const bool ascii = std::all_of(def.name.begin(), def.name.end(), [](QChar c) { return c.unicode() > 0 && c.unicode() < 0x80; });
    asciiNames_.push_back(ascii ? def.name.toStdString() : std::string());
    const auto place = [this](int i) {
        const size_t mask = fieldSlots_.size() - 1;
        size_t slot = fieldHashes_[i] & mask;
        while (fieldSlots_[slot]) slot = (slot + 1) & mask;
        fieldSlots_[slot] = i + 1;
    };
    // At most half the slots taken, so that a search soon meets a free one.
    if (fieldSlots_.size() < 2 * fields_.size()) {
        fieldSlots_.assign(std::bit_ceil(std::max<size_t>(16, 4 * fields_.size())), 0);
        for (int i = 0; i < idx; ++i) place(i);
    }
    place(idx);
    if (def.kind != FieldKind::Data) {
        hasComputed_ = true;
        computedFields_.push_back(idx);
    }
    if (def.type == FieldType::AutoInc) autoIncFields_.push_back(idx);
    return *fields_.back();
}

void DataSet::ClearFields()
{
    if (Active()) throw DataError(QStringLiteral("Nie można usunąć pól otwartego zbioru danych."));
    fields_.clear();
    requiredKnown_ = false;
    fieldHashes_.clear();
    asciiNames_.clear();
    fieldSlots_.clear();
    literalNames_.fill({});
    hasComputed_ = false;
    autoIncFields_.clear();
    computedFields_.clear();
    indexes_.clear();  // they name fields that are gone
}

template <typename Chars>
int DataSet::fieldIndexOf(Chars name, size_t h) const
{
    if (fieldSlots_.empty()) return -1;
    const size_t mask = fieldSlots_.size() - 1;
    for (size_t slot = h & mask; fieldSlots_[slot]; slot = (slot + 1) & mask) {
        const int i = fieldSlots_[slot] - 1;
        if (fieldHashes_[i] == h && sameName(fields_[i]->FieldName(), name)) return i;
    }
    return -1;
}

Field* DataSet::FindField(const QString& name) const
{
    return fieldAt(fieldIndexOf(QStringView(name), foldedHash(QStringView(name))));
}

Field* DataSet::FindField(QLatin1String name) const { return fieldAt(fieldIndexOf(name, foldedHash(name))); }

Field* DataSet::FindField(const char* name) const
{
    // The literals found last are known by their address, each checked against its field's name
    // (a buffer may be written over): a handler that names a few fields in turn finds each among
    // them without a search, whatever their addresses.
    for (const KnownName& known : literalNames_)
        if (known.name == name) {
            const size_t index = size_t(known.index);
            if (known.fixed) return fields_[index].get();
            const std::string& ascii = asciiNames_[index];
            if (!ascii.empty() ? std::strcmp(name, ascii.c_str()) == 0 : writtenAs(fields_[index]->FieldName(), name))
                return fields_[index].get();
        }
    // Names in the code are ASCII, which reads the same as Latin-1; anything else is UTF-8.
    size_t h = 0;
    const char* end = name;
    for (; *end; ++end) {
        if (static_cast<unsigned char>(*end) >= 0x80) return FindField(QString::fromUtf8(name));
        h = addFolded(h, char16_t(*end));
    }
    const int index = fieldIndexOf(QLatin1String(name, end - name), finishHash(h));
    if (index >= 0) {
        // The newest first; the oldest of a full list is forgotten.
        std::move_backward(literalNames_.begin(), literalNames_.end() - 1, literalNames_.end());
        const std::string& ascii = asciiNames_[size_t(index)];
        literalNames_[0] = {name, index, !ascii.empty() && std::strcmp(name, ascii.c_str()) == 0 && inReadOnlyImage(name)};
    }
    return fieldAt(index);
}

Field& DataSet::existingField(Field* field, const QString& name) const
{
    if (!field) throw DataError(QStringLiteral("%1: brak pola '%2'.").arg(Name, name));
    return *field;
}

Field& DataSet::FieldByName(const QString& name) const { return existingField(FindField(name), name); }

Field& DataSet::FieldByName(QLatin1String name) const { return existingField(FindField(name), name); }

Field& DataSet::searchedField(const char* name) const
{
    Field* f = FindField(name);
    return f ? *f : existingField(nullptr, QString::fromUtf8(name));
}

std::vector<int> DataSet::fieldList(const QString& names) const
{
    std::vector<int> out;
    for (const QString& n : splitNames(names)) out.push_back(FieldByName(n).Index());
    return out;
}

void DataSet::AddUniqueIndex(const QString& name, const QString& fields)
{
    auto ix = std::make_unique<UniqueIndex>();
    ix->name = name;
    ix->fields = fieldList(fields);
    ix->dataOnly = ix->ofDataOnly(*this);
    ix->knowFields();
    if (Active()) {
        checkHeld(0);
        realizeRows();
        for (Row* r : order_) ix->add(ix->hash(*this, r), r);
    }
    indexes_.push_back(std::move(ix));
}

// ---- values ------------------------------------------------------------------------------

// The computed fields are a cache of the row's other values: reading one of the edited row after
// a change fills them first.
void DataSet::calculateIfStale(const Row* row, int field) const
{
    if (row == staleRow_ && fields_[field]->Kind() != FieldKind::Data) const_cast<DataSet*>(this)->recompute(staleRow_);
}

QVariant DataSet::fieldValue(int index) const
{
    if (const int at = currentInPlace(); at != -2) return at < 0 ? QVariant() : packed_->get(size_t(at), index);
    const Row* r = activeRow();
    if (!r) return QVariant();
    if (staleRow_) calculateIfStale(r, index);
    return cellOf(r, index);
}

void DataSet::checkHeld(int row) const
{
    if (row >= 0 && row < releasedRows_)
        throw DataError(QStringLiteral("%1: wiersz %2 został już przeczytany i zwolniony (zbiór jest czytany raz, od początku do końca).")
                            .arg(Name)
                            .arg(row + 1));
}

QVariant DataSet::ValueAt(int row, int field) const
{
    if (showsInPlace()) return row >= 0 && size_t(row) < inPlaceRows_ ? packed_->get(size_t(row), field) : QVariant();
    const auto& v = view();
    if (row < 0 || row >= int(v.size())) return QVariant();
    checkHeld(row);
    if (staleRow_) calculateIfStale(v[row], field);
    return cellOf(v[row], field);
}

const QVariant& DataSet::ValueRefAt(int row, int field, QVariant& spare) const
{
    if (showsInPlace()) {
        if (row < 0 || size_t(row) >= inPlaceRows_) return spare = QVariant();
        packed_->getInto(size_t(row), field, spare);
        return spare;
    }
    const auto& v = view();
    if (row < 0 || row >= int(v.size())) return spare = QVariant();
    checkHeld(row);
    const Row* r = v[row];
    if (staleRow_) calculateIfStale(r, field);
    if (r->packed < 0) return r->v[size_t(field)];
    packed_->getInto(size_t(r->packed), field, spare);
    return spare;
}

QVariant DataSet::cellOf(const Row* row, int field) const
{
    return row->packed < 0 ? row->v[size_t(field)] : packed_->get(size_t(row->packed), field);
}

void DataSet::setCell(Row* row, int field, QVariant&& value)
{
    if (row->packed < 0) row->v[size_t(field)].swap(value);  // a swap: no call into Qt to move
    else {
        if (row == entering_) forgetEntered(field);
        packed_->set(size_t(row->packed), field, value);
    }
}

void DataSet::unpack(Row* row)
{
    if (!row || row->packed < 0) return;
    if (row == entering_) entering_ = nullptr;  // held apart from here on
    row->v.resize(fields_.size(), rowMemory_.get());
    for (size_t f = 0; f < fields_.size(); ++f) row->v[f] = packed_->get(size_t(row->packed), int(f));
    row->packed = -2 - row->packed;  // its place waits for the row to be packed again
}

void DataSet::unpackAll()
{
    if (!packed_ || packed_->size() == 0) return;
    realizeRows();
    for (Row* r : order_) unpack(r);
}

// A memory table keeps every row packed but the one being edited; another dataset only the rows
// it loads, when asked to and when it has neither lookup fields nor unique indexes.
bool DataSet::packing() const
{
    if (fetchesAsWalked_) return false;  // two rows held at a time
    if (!writeChangesRow()) return true;
    if (!indexes_.empty()) return false;
    if (!packLoaded_) return false;
    for (const auto& f : fields_)
        if (f->Kind() == FieldKind::Lookup) return false;
    return true;
}

quint64 DataSet::RowWrittenAt(int row) const
{
    if (showsInPlace()) return 0;  // none written since they were taken
    const auto& v = view();
    if (row < 0 || row >= int(v.size())) return 0;
    checkHeld(row);
    return v[row]->written;
}

DataSet::RowInPlace DataSet::InPlaceAt(int row) const
{
    if (showsInPlace()) return row >= 0 && size_t(row) < inPlaceRows_ ? RowInPlace{packed_.get(), size_t(row), 0} : RowInPlace{};
    const auto& v = view();
    if (row < 0 || row >= int(v.size())) return {};
    checkHeld(row);
    const Row* r = v[size_t(row)];
    // A row whose calculated fields wait to be computed is read through ValueAt, which computes them.
    if (r->packed < 0 || r == staleRow_) return {nullptr, 0, r->written};
    return {packed_.get(), size_t(r->packed), r->written};
}

const PackedRows* DataSet::StoreInRowOrder() const
{
    if (showsInPlace()) return packed_.get();
    const auto& v = view();
    if (!packed_ || releasedRows_ > 0 || packed_->size() < v.size()) return nullptr;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i]->packed != qint64(i) || v[i] == staleRow_) return nullptr;
    return packed_.get();
}

void DataSet::SetMarkAt(int row, int field, const QVariant& value)
{
    checkActive();
    if (IsEditing()) throw DataError(QStringLiteral("%1: znacznik wiersza nie może być zmieniony w trybie edycji.").arg(Name));
    const auto& v = view();
    if (row < 0 || row >= int(v.size()) || field < 0 || field >= FieldCount())
        throw DataError(QStringLiteral("%1: nie ma wiersza %2 lub pola %3.").arg(Name).arg(row).arg(field));
    const FieldDef& d = std::as_const(*fields_[field]).Def();
    bool keyed = d.kind != FieldKind::Data || std::find(detailFieldIdx_.begin(), detailFieldIdx_.end(), field) != detailFieldIdx_.end() ||
                 sortFields_.contains(d.name, Qt::CaseInsensitive);
    for (const auto& ix : indexes_)
        keyed = keyed || std::find(ix->fields.begin(), ix->fields.end(), field) != ix->fields.end();
    if (keyed) throw DataError(QStringLiteral("Pole '%1' nie może służyć za znacznik wiersza.").arg(d.name));
    setCell(v[row], field, toFieldValue(d.type, QVariant(value), d.scale));
    ++version_;
    notifyDataSetChanged();
}

void DataSet::checkSettable(int index) const
{
    if (!IsEditing())
        throw DataError(QStringLiteral("%1: zbiór danych nie jest w trybie edycji.").arg(Name));
    if (fields_[index]->Kind() != FieldKind::Data)
        throw DataError(QStringLiteral("Pole '%1' jest tylko do odczytu.").arg(fields_[index]->FieldName()));
}

DataSet::Row* DataSet::rowToSet()
{
    Row* r = currentRow();
    if (r) unpack(r);
    return r;
}

[[gnu::always_inline]] inline void DataSet::fieldSet(Row* r, int index)
{
    modified_ = true;
    r->written = ++version_;
    if (hasComputed_) staleRow_ = r;
    if ((disableCount_ == 0 && !links_.empty()) || OnDataChange) told(index);
}

void DataSet::setFieldValue(int index, QVariant&& value)
{
    const FieldDef& d = std::as_const(*fields_[index]).Def();
    if (state_ == DataSetState::CalcFields) {
        if (d.kind == FieldKind::Data) throw DataError(QStringLiteral("Pole '%1' nie jest polem obliczanym.").arg(d.name));
        setCell(calcRow_, index, toFieldValue(d.type, std::move(value), d.scale));
        return;
    }
    checkSettable(index);
    QVariant v = fieldInput(index, std::move(value));
    Row* r = rowToSet();
    if (!r) return;
    if (typeIdOf(r->v[index]) == typeIdOf(v) && compareValues(r->v[index], v) == 0 && isNullValue(r->v[index]) == isNullValue(v))
        return;
    r->v[index].swap(v);
    fieldSet(r, index);
}

template <typename T>
[[gnu::always_inline]] inline void DataSet::setFieldTyped(int index, const T& value)
{
    if (state_ == DataSetState::CalcFields) {
        const FieldDef& d = std::as_const(*fields_[index]).Def();
        if (d.kind == FieldKind::Data) throw DataError(QStringLiteral("Pole '%1' nie jest polem obliczanym.").arg(d.name));
        if (calcRow_->packed < 0) putInCell(calcRow_->v[size_t(index)], value);
        else if (packed_->putInPlace(size_t(calcRow_->packed), index, value) < 0) setCell(calcRow_, index, QVariant::fromValue(value));
        return;
    }
    // The checks of checkSettable and rowToSet in line: a row being filled passes them for every cell.
    if (!IsEditing() || fields_[size_t(index)]->Kind() != FieldKind::Data) checkSettable(index);
    Row* r = currentRow();
    if (!r) return;
    if (r->packed >= 0) {
        // A new row entered in its place among the packed rows (placeNewRow) is written there
        // while its column holds values of the type; otherwise it is held apart from here on.
        if (state_ == DataSetState::Insert) {
            if (r == entering_) forgetEntered(index);
            const int put = packed_->putInPlace(size_t(r->packed), index, value);
            if (put > 0) fieldSet(r, index);
            if (put >= 0) return;
        }
        unpack(r);
    }
    if (putInCell(r->v[size_t(index)], value)) fieldSet(r, index);
}

template <typename T>
[[gnu::always_inline]] inline bool DataSet::enterTyped(int index, const T& value)
{
    // The usual cell of a row being filled: a data field of a new row entered in its place among
    // the packed rows (placeNewRow), whose column holds values of the type already. Nothing else
    // is called on this way, so that it takes no more than the write and its marks; anything else
    // (false) goes through setFieldTyped. The row is the one entered (entering_), current while
    // it is set. The cell's key word is kept for the unique keys (a real's is not).
    Row* r = entering_;
    if (!r || state_ != DataSetState::Insert) return false;
    if constexpr (std::is_same_v<T, double>) {
        const int put = packed_->putInPlace<T, false>(size_t(r->packed), index, value);
        if (put < 0) return false;
        forgetEntered(index);
        if (put > 0) fieldSet(r, index);
    } else {
        std::uint64_t word = 0;
        const int put = packed_->putInPlace<T, false>(size_t(r->packed), index, value, &word);
        if (put < 0) return false;
        if (index < 64) {
            enteredWords_[size_t(index)] = word;
            enteredKnown_ |= std::uint64_t(1) << index;
        }
        if (put > 0) fieldSet(r, index);
    }
    return true;
}

void DataSet::told(int index)
{
    if (disableCount_ == 0 && !links_.empty()) forLinks([&](DataLink* l) { l->recordChanged(index); });
    if (OnDataChange) OnDataChange(*this, fields_[index].get());
}

// A field's typed setters, here beside the dataset's setter they call, so that a row being
// filled takes it in line.

// Each takes the cell of a row being filled (enterTyped) first, and everything else out of line,
// so that the usual case saves and restores no more than it uses.

void Field::SetAsInteger(qint64 v)
{
    const bool whole = def_.type == FieldType::Integer || def_.type == FieldType::AutoInc;
    if (whole && def_.kind == FieldKind::Data && ds_->enterTyped(index_, int(v))) return;
    [this](qint64 v) __attribute__((noinline)) {
        if (def_.type == FieldType::Integer || def_.type == FieldType::AutoInc) ds_->setFieldTyped(index_, int(v));
        else if (def_.type == FieldType::LargeInt) ds_->setFieldTyped(index_, v);
        else SetValue(v);
    }(v);
}

void Field::SetAsFloat(double v)
{
    if (def_.type == FieldType::Float && def_.kind == FieldKind::Data && ds_->enterTyped(index_, v)) return;
    [this](double v) __attribute__((noinline)) {
        if (def_.type == FieldType::Float) ds_->setFieldTyped(index_, v);
        else SetValue(v);
    }(v);
}

void Field::SetAsDecimal(const tarvo::Decimal& v)
{
    const bool typed = def_.type == FieldType::Decimal && v.scale() == def_.scale;
    // A calculated field of a packed row being calculated, its column holding decimals of the
    // scale already: written in place, as setFieldTyped writes it, without its other cases.
    if (typed && def_.kind != FieldKind::Data && ds_->state_ == DataSetState::CalcFields && ds_->calcRow_ &&
        ds_->calcRow_->packed >= 0 && ds_->packed_->putInPlace<tarvo::Decimal, false>(size_t(ds_->calcRow_->packed), index_, v) >= 0)
        return;
    [this](const tarvo::Decimal& v, bool typed) __attribute__((noinline)) {
        if (typed) ds_->setFieldTyped(index_, v);
        else SetValue(QVariant::fromValue(v));
    }(v, typed);
}

// Everything it calls taken in line (the write of the text into its column among them), but for
// the cases kept out of line on purpose: a row being filled sets several texts in turn.
__attribute__((flatten)) void Field::SetAsString(const QString& s)
{
    // A text that fits its field needs no conversion; a longer one is judged by SetValue.
    const bool fits = def_.type == FieldType::String && (def_.size <= 0 || s.size() <= def_.size);
    if (fits && def_.kind == FieldKind::Data && ds_->enterTyped(index_, s)) return;
    [this](const QString& s, bool fits) __attribute__((noinline)) {
        if (fits) {
            ds_->setFieldTyped(index_, s);
            return;
        }
        const bool numeric = def_.type != FieldType::String && def_.type != FieldType::Memo;
        if (numeric && s.trimmed().isEmpty()) SetValue(QVariant());
        else SetValue(s);
    }(s, fits);
}

// A value given to a data field as the field holds it.
QVariant DataSet::fieldInput(int index, QVariant&& value) const
{
    const Field& f = *fields_[index];
    const FieldDef& d = f.Def();
    QVariant v = toFieldValue(d.type, std::move(value), d.scale);
    if (d.type == FieldType::String && d.size > 0 && typeIdOf(v) == QMetaType::QString) {
        // Longer text is refused, never cut; only blanks past the width (a CHAR value read back
        // padded) go.
        const QString& text = *static_cast<const QString*>(v.constData());
        if (text.size() > d.size) {
            qsizetype end = text.size();
            while (end > d.size && text.at(end - 1) == QLatin1Char(' ')) --end;
            if (end > d.size)
                throw DataError(QStringLiteral("Tekst w polu \"%1\" jest za długi: pole mieści najwyżej %2 znaków.")
                                    .arg(f.DisplayLabel())
                                    .arg(d.size));
            v = text.left(d.size);
        }
    }
    return v;
}

void DataSet::recompute(Row* row)
{
    if (!hasComputed_) return;
    Row* const stale = staleRow_;
    if (row == staleRow_) staleRow_ = nullptr;  // the handlers below read the fields being filled
    try {
        computeFields(row);
    } catch (...) {
        staleRow_ = stale;
        throw;
    }
}

void DataSet::computeFields(Row* row)
{
    RowScope scope(this, row, state_);
    for (const int index : computedFields_) {
        const auto& f = fields_[size_t(index)];
        const FieldDef& d = std::as_const(*f).Def();
        if (d.kind == FieldKind::Calculated) {
            if (row->packed < 0) clearCell(row->v[size_t(f->Index())]);
            else packed_->clear(size_t(row->packed), f->Index());
        }
        else if (d.kind == FieldKind::Lookup) {
            QVariant result;
            if (d.lookupDataSet && d.lookupDataSet->Active()) {
                const std::vector<int>& here = lookupKeyIdx_[f->Index()];
                std::array<QVariant, 4> inPlace;
                std::vector<QVariant> more;
                if (here.size() > inPlace.size()) more.resize(here.size());
                QVariant* keys = here.size() > inPlace.size() ? more.data() : inPlace.data();
                bool anyNull = false;
                for (size_t i = 0; i < here.size(); ++i) {
                    keys[i] = cellOf(row, here[i]);
                    anyNull = anyNull || keys[i].isNull();
                }
                if (!anyNull) result = d.lookupDataSet->Lookup(d.lookupKeyFields, keys, int(here.size()), d.lookupResultField);
            }
            setCell(row, f->Index(), toFieldValue(d.type, result, d.scale));
        }
    }
    if (OnCalcFields) {
        state_ = DataSetState::CalcFields;
        OnCalcFields(*this);
    }
}

void DataSet::RecalcFields()
{
    if (!Active() || !hasComputed_) return;
    realizeRows();
    for (Row* r : order_)
        if (r) recompute(r);
    notifyDataSetChanged();
}

// ---- links ------------------------------------------------------------------------------

void DataSet::notifyDataSetChanged()
{
    forLinks([](DataLink* l) { l->dataSetChanged(); });
}

void DataSet::AddLink(DataLink* link)
{
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void DataSet::RemoveLink(DataLink* link)
{
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

void DataSet::DisableControls()
{
    // Details stop following while the controls are off: those behind show the row they were left at.
    if (disableCount_ == 0) settleDetails();
    ++disableCount_;
}

void DataSet::EnableControls()
{
    if (disableCount_ > 0 && --disableCount_ == 0) notifyDataSetChanged();
}

// ---- open and close ------------------------------------------------------------------------

void DataSet::checkActive() const
{
    if (!Active()) throw DataError(QStringLiteral("%1: zbiór danych jest zamknięty.").arg(Name));
}

void DataSet::addLoadedRow(std::vector<QVariant>&& values) { addLoadedRow(values); }

void DataSet::addLoadedRow(std::vector<QVariant>& values)
{
    if (inPlaceRows_) realizeRows();
    Row* r = newRow();
    if (packed_) {
        // A query without fields of its own makes them as it opens, after the store was made:
        // the store takes their number with the first row.
        if (packed_->size() == 0 && packed_->columnCount() != int(fields_.size())) packed_->reset(int(fields_.size()));
        r->packed = qint64(packed_->add(values));
        order_.push_back(r);
        for (QVariant& v : values) v = QVariant();
        return;
    }
    // Room for the calculated fields too, so that the values are moved once.
    r->v.reserve(std::max(fields_.size(), values.size()), rowMemory_.get());
    r->v.assign(std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()), rowMemory_.get());
    r->v.resize(fields_.size(), rowMemory_.get());
    order_.push_back(r);
}

void DataSet::addFetchedRow(std::vector<QVariant>& values)
{
    if (!indexes_.empty() || rangeOrFilter() || !sortFields_.isEmpty())
        throw DataError(QStringLiteral("%1: zbiór czytany w trakcie przechodzenia nie może mieć indeksów, filtra ani sortowania.").arg(Name));
    addLoadedRow(values);
    if (hasComputed_) recompute(order_.back());
    for (const int keep = int(order_.size()) - 2; releasedRows_ < keep; ++releasedRows_) {
        freeRow(order_[size_t(releasedRows_)]);
        order_[size_t(releasedRows_)] = nullptr;
    }
}

bool DataSet::adoptPackedRows(PackedRows& rows)
{
    if (!packed_ || packed_->size() != 0 || !order_.empty() || inPlaceRows_ || !rows.dense() || rows.columnCount() != int(fields_.size()))
        return false;
    *packed_ = std::move(rows);
    rows.reset(0);
    // Held in place: the row objects are made only when something needs them.
    inPlaceRows_ = packed_->size();
    inPlaceFirstId_ = nextId_;
    nextId_ += inPlaceRows_;
    return true;
}

void DataSet::realizeRows()
{
    if (!inPlaceRows_) return;
    // While rows are held in place no other row exists: every way of adding one makes theirs first.
    const size_t n = inPlaceRows_;
    order_.reserve(n);
    try {
        for (size_t i = 0; i < n; ++i) {
            Row* r = new (rowMemory_->takeRowBlock()) Row;
            r->id = inPlaceFirstId_ + i;
            r->packed = qint64(i);
            order_.push_back(r);
        }
    } catch (...) {
        // Still held in place: the rows made so far go back.
        for (Row* r : order_) {
            r->~Row();
            rowMemory_->deallocate(r, sizeof(Row), alignof(Row));
        }
        order_.clear();
        throw;
    }
    inPlaceRows_ = 0;
}

void DataSet::RowCells::reserve(size_t n, std::pmr::memory_resource* memory)
{
    if (n <= capacity()) return;
    std::pmr::memory_resource* from = head_ ? head_->memory : memory;
    auto* head = static_cast<Head*>(from->allocate(sizeof(Head) + n * sizeof(QVariant), alignof(QVariant)));
    head->memory = from;
    head->size = 0;
    head->capacity = std::uint32_t(n);
    if (head_) {
        QVariant* to = reinterpret_cast<QVariant*>(head + 1);
        QVariant* c = cells();
        for (size_t i = 0; i < head_->size; ++i) {
            new (to + i) QVariant(std::move(c[i]));
            c[i].~QVariant();
        }
        head->size = head_->size;
        head_->memory->deallocate(head_, sizeof(Head) + head_->capacity * sizeof(QVariant), alignof(QVariant));
    }
    head_ = head;
}

void DataSet::RowCells::release()
{
    if (!head_) return;
    QVariant* c = cells();
    for (size_t i = 0; i < head_->size; ++i) c[i].~QVariant();
    head_->memory->deallocate(head_, sizeof(Head) + head_->capacity * sizeof(QVariant), alignof(QVariant));
    head_ = nullptr;
}

void DataSet::giveCells(Row* row)
{
    // Emptied when the row before was packed: they need no new block and nothing set.
    if (row->v.empty() && spareCells_.size() == fields_.size()) row->v.swap(spareCells_);
    else row->v.resize(fields_.size(), rowMemory_.get());
}

void DataSet::freeRow(Row* row)
{
    if (packed_) {
        const qint64 place = RowMemory::placeOf(row);
        if (place >= 0) packed_->release(size_t(place));
    }
    row->~Row();
    rowMemory_->deallocate(row, sizeof(Row), alignof(Row));
}

void DataSet::dropRows()
{
    inPlaceRows_ = 0;
    packed_.reset();
    for (Row* r : order_)
        if (r) freeRow(r);
    releasedRows_ = 0;
    spareCells_.release();  // its block goes back before the slabs do
    rowMemory_->release();
    order_.clear();
    visible_.clear();
    staleRow_ = nullptr;
    entering_ = nullptr;
    for (auto& ix : indexes_) ix->clear();
    rangeIndex_.reset();
    ++version_;
}

void DataSet::Open()
{
    if (Active()) return;
    fire(BeforeOpen);
    nextId_ = 1;
    try {
        packed_.reset();
        if (packing()) packed_ = std::make_unique<PackedRows>(FieldCount());
        doOpen();
        if (packed_) {
            // A large loaded table keeps no room ahead: its rows are not added to one by one.
            packed_->shrink();
            order_.shrink_to_fit();
        }
        // Rows taken in place stay so unless they are indexed, calculated or sorted.
        if (!indexes_.empty() || hasComputed_ || !sortFields_.isEmpty()) realizeRows();
        lookupKeyIdx_.assign(fields_.size(), {});
        for (auto& f : fields_)
            if (f->Kind() == FieldKind::Lookup) lookupKeyIdx_[f->Index()] = fieldList(std::as_const(*f).Def().keyFields);
        for (auto& ix : indexes_) {
            ix->clear();
            for (Row* r : order_) ix->add(ix->hash(*this, r), r);
        }
        state_ = DataSetState::Browse;
        if (hasComputed_)
            for (Row* r : order_) recompute(r);
        if (!sortFields_.isEmpty()) applySort();
        rebuildView(nullptr);
    } catch (...) {
        // A failed open leaves the dataset closed and empty, ready for another try.
        dropRows();
        state_ = DataSetState::Inactive;
        throw;
    }
    cur_ = IsEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = IsEmpty();
    modified_ = false;
    if (master_ && masterLink_) masterLink_->last_ = masterValues();
    fire(AfterOpen);
    notifyDataSetChanged();
    fire(AfterScroll);
    if (OnDataChange) OnDataChange(*this, nullptr);
}

void DataSet::Close()
{
    if (!Active()) return;
    // The row being edited, and a detail's, is posted, or the close is refused with the post's error.
    PostPending();
    rangePending_ = false;
    fire(BeforeClose);
    ++version_;
    doClose();
    dropRows();
    state_ = DataSetState::Inactive;
    cur_ = -1;
    bof_ = eof_ = true;
    fire(AfterClose);
    notifyDataSetChanged();
}

// ---- rows added in one go ------------------------------------------------------------------

std::vector<QVariant> DataSet::beginFill()
{
    checkBrowseMode();
    if (writeChangesRow()) throw DataError(QStringLiteral("%1: wiersze można dodawać hurtem tylko do tabeli w pamięci.").arg(Name));
    checkWritable();
    realizeRows();
    fire(BeforeScroll);
    // The master's values, converted once, as every new row of the range takes them.
    return rangeValues();
}

void DataSet::fillRow(std::vector<QVariant>& values, const std::vector<QVariant>& range)
{
    Row* r = newRow();
    try {
        // In the order Append and Post fill a row: auto-increment and range first, the values
        // over them, then the required fields, the computed fields and the unique indexes.
        giveCells(r);
        giveNewRowKeys(r, range);
        const size_t given = std::min(values.size(), fields_.size());
        for (size_t f = 0; f < given; ++f) {
            if (!values[f].isValid() || fields_[f]->Kind() != FieldKind::Data) continue;
            r->v[f] = fieldInput(int(f), std::move(values[f]));
        }
        checkRequired(r);
        const std::uint64_t ahead = hasComputed_ ? hashKeysAhead(r) : 0;
        if (hasComputed_) computeFields(r);
        checkUnique(r, ahead);
    } catch (...) {
        freeRow(r);
        for (QVariant& v : values) v = QVariant();
        throw;
    }
    for (QVariant& v : values) v = QVariant();
    r->written = ++version_;
    for (auto& ix : indexes_) ix->addPosted(r);
    order_.push_back(r);
    RowMemory::pack(*this, r);
}

void DataSet::endFill(bool added)
{
    ++version_;
    Row* last = added && !order_.empty() ? order_.back() : currentRow();
    if (added && !sortFields_.isEmpty()) applySort();
    rebuildView(last);
    // A last row the filter or range leaves out leaves the last one shown current, as after its
    // Post in a table without an order.
    if (added && sortFields_.isEmpty() && currentRow() != last && !view().empty()) {
        cur_ = int(view().size()) - 1;
        bof_ = cur_ <= 0;
    }
    notifyDataSetChanged();
    fire(AfterScroll);
    if (OnDataChange) OnDataChange(*this, nullptr);
}

void DataSet::emptyRows()
{
    if (!Active()) return;
    if (IsEditing()) Cancel();
    ++version_;
    fire(BeforeScroll);
    dropRows();
    cur_ = -1;
    bof_ = eof_ = true;
    notifyDataSetChanged();
    fire(AfterScroll);
    if (OnDataChange) OnDataChange(*this, nullptr);
}

}  // namespace tarvo::data
