#include "unit_budget/positions/PlanPositionEditor.h"
#include "unit_budget/positions/PlanPositionEditorInternal.h"

#include "unit_budget/plan/dtmBudzetJ.h"

#include "platform/data/DataError.h"
#include "platform/data/RowState.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <QDateTime>
#include <algorithm>
#include <iterator>
#include <optional>

namespace tarvo::unit_budget {

// ---- saving ----------------------------------------------------------------------------------

// The sources of a written position against those loaded with it: each changed, new or removed
// row with its remark. A row that fails fails the save.
void TPlanPositionEditor::SaveZrFin(int row, int key, bool isNew, const std::vector<int>& sourceRows)
{
    auto& m = memBudzet_J_POZ;
    auto& k = kbmZadaniaK;
    const QString kodZrf = s("ZRF") + Facts.remarkSuffix;
    // The fields by index, found once: a save reads every source row of every written position.
    static const char* const names[] = {"ID_ZF", "ROKB", "ROK", "KWOTA", "RODZAJ", "LASTMODIFY", "LASTOPERMOD", "UWAGI"};
    int at[std::size(names)];
    for (size_t i = 0; i < std::size(names); ++i) at[i] = k.FieldByName(names[i]).Index();
    const auto kv = [&k, &at](int r, int i) { return k.ValueAt(r, at[i]); };
    const QVariant task = m.ValueAt(row, m.FieldByName("ID_ZADANIA").Index());
    std::vector<QVariantList> kept;
    try {
        for (int srow : sourceRows) {
            const QVariant idZf = kv(srow, 0);
            const QVariantList sourceKey{key, idZf};
            QVariantList now{task, kv(srow, 1), kv(srow, 2), kv(srow, 3), kv(srow, 4), kv(srow, 5), kv(srow, 6), 0};
            const std::optional<QVariantList> loaded = isNew ? std::nullopt : storedSources_->Values(sourceKey);
            if (loaded) {
                for (int c = 0; c < now.size(); ++c) now[c] = asLoaded(now[c], loaded->value(c));
                storedSources_->Update(sourceKey, now);
            } else {
                now.removeLast();  // ID_UCHWALY, fixed below
                storedSources_->Insert(now, {{s("IDD"), key}, {s("ID_ZF"), idZf}, {s("ID_UCHWALY"), 0}}, {s("IDD"), s("ID_ZF"), s("ID_UCHWALY")});
            }
            kept.push_back(sourceKey);
            const QVariant remarkKey[] = {key, idZf, QVariant()};
            saveRemark(remarkKey, isNew ? -1 : storedRemarks_->Find(remarkKey), kodZrf, text(kv(srow, 7)));
        }
        if (isNew) return;
        // Loaded sources of the position that the user removed, with their remarks.
        for (const QVariantList& loaded : storedSources_->KeysWith(key)) {
            if (std::any_of(kept.begin(), kept.end(), [&](const QVariantList& k2) { return sameValue(k2.value(1), loaded.value(1)); }))
                continue;
            storedSources_->Delete(loaded);
            storedRemarks_->Delete({key, loaded.value(1), QVariant()});
        }
    } catch (const data::DataError& e) {
        if (e.kind() != data::ErrorKind::RowChanged) ui::dialogs().error(kSourceSaveFailed);
        throw;
    } catch (...) {
        ui::dialogs().error(kSourceSaveFailed);
        throw;
    }
}

// A remark of a position or a source as the user left it: written where it changed, deleted
// where it was emptied, added where there was none.
void TPlanPositionEditor::saveRemark(data::Cells key, int stored, const QString& kod, const QString& remark)
{
    if (remark.isEmpty()) {
        if (stored >= 0) storedRemarks_->Delete(QVariantList(key.begin(), key.end()));
        return;
    }
    QVariant now[] = {LoadedVersionId, kod, remark};
    if (stored >= 0) {
        asLoaded(now, *storedRemarks_, stored);
        storedRemarks_->Write(key, storedRemarks_->Compare(stored, now), now);
    } else {
        QVariantMap fixed{{s("IDD"), key[0]}};
        if (!key[1].isNull()) fixed.insert(s("ID_ZF"), key[1]);
        storedRemarks_->Insert(QVariantList(std::begin(now), std::end(now)), fixed, remarkKeys());
    }
}

void TPlanPositionEditor::saveRows(QHash<int, int>& newKeys)
{
    auto& m = memBudzet_J_POZ;
    auto& k = kbmZadaniaK;
    const QString kodPoz = s("POZ") + Facts.remarkSuffix;
    const bool withSources = CurrentFlow == QLatin1String("W") || CurrentFlow == QLatin1String("D");

    for (const TPendingDelete& p : pending_) {
        if (p.idZf != 0) {
            storedRemarks_->Delete({p.idd, p.idZf, QVariant()});
            continue;
        }
        // The position as loaded, its sources and remarks as loaded; one another workstation
        // changed, or rows it added to the position since, refuse the save.
        storedPositions_->Delete({p.idd});
        for (const QVariantList& loaded : storedSources_->KeysWith(p.idd)) storedSources_->Delete(loaded);
        for (const QVariantList& loaded : storedRemarks_->KeysWith(p.idd)) storedRemarks_->Delete(loaded);
        const QVariant left = conn_.scalar(s("SELECT (SELECT COUNT(*) FROM PB_ZADANIA_K WHERE IDD = :IDD) +"
                                             " (SELECT COUNT(*) FROM PB_UWAGI WHERE IDD = :IDD AND ID_UCHWALY IS NULL) FROM RDB$DATABASE"),
                                           {{s("IDD"), p.idd}});
        if (left.toInt() != 0) throw data::DataError(data::kRowsChangedMessage, data::ErrorKind::RowChanged);
    }

    // Source rows by the position's memory number, read once over the whole table: pairs of the
    // number and the row, in order.
    std::vector<std::pair<int, int>> sourceRows;
    if (withSources) {
        const int iddField = k.FieldByName("IDD").Index();
        sourceRows.reserve(size_t(k.RecordCount()));
        QVariant spare;
        for (int i = 0; i < k.RecordCount(); ++i) {
            const data::DataSet::RowInPlace in = k.InPlaceAt(i);
            int idd = 0;
            if (!in.packed || !in.packed->wholeAt(in.at, iddField, idd)) idd = intOf(k.ValueRefAt(i, iddField, spare));
            sourceRows.emplace_back(idd, i);
        }
        std::sort(sourceRows.begin(), sourceRows.end());
    }
    // The fields by index, found once: a save of a whole plan reads every row.
    const auto at = [&m](const char* f) { return m.FieldByName(f).Index(); };
    const int iddAt = at("idd"), keyAt = at("IDD_SRC"), taskAt = at("ID_ZADANIA"), zrfinAt = at("ID_ZRFIN"), kontrAt = at("ID_KONTR"),
              statAt = at("STAT_KONTR"), remarkAt = at("UWAGI"), planAt = at("PLAN"), plusAt = at("ZMIANA_P"), minusAt = at("ZMIANA_M");
    const int classAt[] = {at("DZIAL"), at("ROZDZIAL"), at("PAR"), at("PAR4")};
    const int postedField = at("POSTED");
    const int sourceTaskAt = k.FieldByName("ID_ZADANIA").Index();
    using SourceRange = std::pair<std::vector<std::pair<int, int>>::const_iterator, std::vector<std::pair<int, int>>::const_iterator>;
    const auto sourcesOf = [&sourceRows](int idd) -> SourceRange {
        return {std::lower_bound(sourceRows.cbegin(), sourceRows.cend(), std::pair(idd, 0)),
                std::lower_bound(sourceRows.cbegin(), sourceRows.cend(), std::pair(idd + 1, 0))};
    };

    // The cells are read in place: a save of a whole plan reads every row. A packed row's cells
    // are read and compared where they lie; a row held unpacked (or a cell of another kind) is read
    // into a variable of its own, which then keeps the type of its field from row to row.
    QVariant spare[6];
    const auto cell = [&](int row, int field, int slot = 0) -> const QVariant& { return m.ValueRefAt(row, field, spare[slot]); };
    const auto whole = [&](const data::DataSet::RowInPlace& in, int row, int field) {
        int v = 0;
        return in.packed && in.packed->wholeAt(in.at, field, v) ? v : intOf(cell(row, field));
    };
    const auto currency = [&](const data::DataSet::RowInPlace& in, int row, int field, int slot) {
        double v = 0;
        return in.packed && in.packed->realAt(in.at, field, v) ? ToCurrency(v) : ToCurrency(cell(row, field, slot));
    };
    // A cell read straight into the row being compared.
    const auto into = [&](QVariant& out, int row, int field) {
        const QVariant& v = m.ValueRefAt(row, field, out);
        if (&v != &out) out = v;
    };
    const auto textInto = [&](QVariant& out, int row, int field) {
        into(out, row, field);
        if (out.typeId() != QMetaType::QString || out.isNull()) out = text(out);
    };

    // Sources that did not change since they last matched the stored rows, all of them still
    // there and under the position's task, have nothing to write.
    QVariant sourceSpare;
    const auto sourcesUntouched = [&](int key, int row, const data::DataSet::RowInPlace& position, const SourceRange& rows) {
        if (int(rows.second - rows.first) != storedSources_->CountWith(key)) return false;
        return std::all_of(rows.first, rows.second, [&](const std::pair<int, int>& srow) {
            const data::DataSet::RowInPlace source = k.InPlaceAt(srow.second);
            if (source.written > sourcesMark_) return false;
            const int same = source.packed && position.packed
                                 ? source.packed->sameInPlace(source.at, sourceTaskAt, *position.packed, position.at, taskAt)
                                 : -1;
            return same > 0 || (same < 0 && sameValue(k.ValueRefAt(srow.second, sourceTaskAt, sourceSpare), cell(row, taskAt, 5)));
        });
    };

    // First every written row is read and compared with the stored one, then the statements run
    // in the rows' order: the comparisons of a whole plan run together, not each between two
    // statements.
    std::vector<SaveRow>& written = saveRowsRoom_;
    std::vector<QVariant>& values = saveValuesRoom_;
    struct Emptied {
        std::vector<SaveRow>& rows;
        std::vector<QVariant>& values;
        ~Emptied()
        {
            rows.clear();  // the values go, the room stays
            values.clear();
        }
    } emptied{written, values};
    written.clear();
    values.clear();
    written.reserve(size_t(m.RecordCount()));
    QVariant now[9];  // a row in the stored rows' column order
    const data::Cells nowCells(now, 9);
    // The field of each stored column (-1: the amount, made of the plan or its changes).
    constexpr int kAmount = 5;
    const int fieldOf[9] = {taskAt, classAt[0], classAt[1], classAt[2], classAt[3], -1, zrfinAt, kontrAt, statAt};
    const auto isText = [](int c) { return (c >= 1 && c <= 4) || c == 8; };
    const auto read = [&](int c, int row) {
        if (isText(c)) textInto(now[c], row, fieldOf[c]);
        else into(now[c], row, fieldOf[c]);
    };
    // The remark of a row, and whether there is none: read in place where it lies.
    const auto remarkOf = [&](int row, const data::DataSet::RowInPlace& in) {
        const QString* remark = in.packed ? in.packed->textAt(in.at, remarkAt) : nullptr;
        return remark ? *remark : text(cell(row, remarkAt, 4));
    };
    const auto noRemark = [&](int row, const data::DataSet::RowInPlace& in) {
        if (in.packed) {
            if (const QString* remark = in.packed->textAt(in.at, remarkAt)) return remark->isEmpty();
            if (in.packed->isNull(in.at, remarkAt)) return true;
        }
        return text(cell(row, remarkAt, 4)).isEmpty();
    };
    const auto sourcesBroken = [&](int idd) {
        const auto shadow = shadows_.constFind(idd);
        return shadow != shadows_.cend() && shadow->sourcesBroken;
    };
    for (int row = 0; row < m.RecordCount(); ++row) {
        const data::DataSet::RowInPlace in = m.InPlaceAt(row);
        if (whole(in, row, postedField) != 1) continue;
        SaveRow& w = written.emplace_back();
        w.row = row;
        w.idd = whole(in, row, iddAt);
        w.key = whole(in, row, keyAt);
        w.from = int(values.size());
        w.sourcesWork = withSources && !sourcesBroken(w.idd);
        // The amount is the plan, or in the layout of changes the increase less the decrease: only
        // those fields are read.
        const bool changes = Facts.changeLayout;
        const Decimal amount = PositionAmount(changes, changes ? Decimal() : currency(in, row, planAt, 1),
                                              changes ? currency(in, row, plusAt, 2) : Decimal(),
                                              changes ? currency(in, row, minusAt, 3) : Decimal());
        now[kAmount].setValue(amount.toDouble());
        const QVariant positionKey(w.key);
        const int entry = w.key == 0 ? -1 : storedPositions_->Find(data::Cells(&positionKey, 1));
        if (entry < 0) {
            // New: every column inserted below. Not loaded: refused by the comparison.
            for (int c = 0; c < 9; ++c)
                if (c != kAmount) read(c, row);
            if (w.key == 0) {
                values.insert(values.end(), std::begin(now), std::end(now));
                continue;
            }
            w.change = storedPositions_->Compare(entry, nowCells);
        }
        // Only the columns the user changed, over the values as loaded: a change another
        // workstation made to the others stays, one made to these refuses the save. A cell is
        // compared where it lies; one that cannot be told so (a null, another kind of value) is
        // read, a 0 or an empty text where a null was loaded taken for the null.
        w.change.entry = entry;
        for (int c = 0; c < 9; ++c) {
            const int same = c == kAmount || !in.packed ? -1 : storedPositions_->SameInPlace(entry, c, *in.packed, in.at, fieldOf[c]);
            if (same > 0) continue;
            if (c != kAmount) read(c, row);
            if (same < 0) {
                if (!now[c].isNull() && storedPositions_->NullAt(entry, c)) now[c] = asLoaded(now[c], QVariant());
                if (!storedPositions_->Differs(entry, c, now[c])) continue;
            }
            w.change.columns.push_back(c);
            values.push_back(now[c]);
        }
        w.sourcesWork = w.sourcesWork && !sourcesUntouched(w.key, row, in, sourcesOf(w.idd));
        const QVariant remarkKey[] = {w.key, QVariant(), QVariant()};
        w.remark = storedRemarks_->Find(remarkKey);
        w.remarkWork = w.remark >= 0 || !noRemark(row, in);
    }

    for (SaveRow& w : written) {
        const int row = w.row, idd = w.idd;
        int key = w.key;
        const bool isNew = key == 0;
        if (isNew) {
            key = storedPositions_->Insert(QVariantList(values.begin() + w.from, values.begin() + w.from + 9),
                                           {{s("IDD"), 0}, {s("IDSPRAW"), LoadedVersionId}, {s("PRZEPLYW"), CurrentFlow}})
                      .value(0)
                      .toInt();
            newKeys.insert(idd, key);
        } else if (!w.change.columns.empty()) {
            // The writer reads the changed columns of the row only.
            for (qsizetype i = 0; i < w.change.columns.size(); ++i) now[w.change.columns[i]] = std::move(values[size_t(w.from + i)]);
            const QVariant positionKey(key);
            storedPositions_->Write(data::Cells(&positionKey, 1), w.change, nowCells);
        }
        if (w.remarkWork) {
            const QVariant remarkKey[] = {key, QVariant(), QVariant()};
            saveRemark(remarkKey, w.remark, kodPoz, remarkOf(row, m.InPlaceAt(row)));
        }
        if (!w.sourcesWork) continue;
        const SourceRange sources = sourcesOf(idd);
        std::vector<int> rows;
        for (auto it = sources.first; it != sources.second; ++it) rows.push_back(it->second);
        SaveZrFin(row, key, isNew, rows);
    }

    // The owner's last change.
    if (Facts.stampId != 0) {
        const QString sql = s("UPDATE ") + Facts.stampTable + s(" SET LASTMODIFY = :LASTMODIFY, LASTOPERMOD = :LASTOPERMOD WHERE ") +
                            Facts.stampKey + s(" = :ID");
        if (!stamp_ || stamp_->sql() != sql) stamp_ = std::make_unique<db::Statement>(conn_, sql);
        db::Statement& stamp = *stamp_;
        stamp.bind(s("LASTMODIFY"), QDateTime::currentDateTime());
        stamp.bind(s("LASTOPERMOD"), Facts.userId);
        stamp.bind(s("ID"), Facts.stampId);
        stamp.execute();
    }
}

bool TPlanPositionEditor::SavePositions()
{
    auto& m = memBudzet_J_POZ;
    auto& k = kbmZadaniaK;
    try {
        if (k.IsEditing()) k.Post();
        if (m.IsEditing()) m.Post();
    } catch (const data::Abort&) {
        return false;
    }
    if (!Facts.hasOwnVersions || !Facts.editable || !Modified) return true;
    if (Facts.mode == 0 && !Facts.versionEditable) return true;

    Busy = true;
    Loaded = false;
    wait(s("Zapisuję dane ..."));
    QHash<int, int> newKeys;
    try {
        if (!storedPositions_) throw data::DataError(kSaveError);  // nothing was loaded to save over
        // Every source row is read below, whichever position is current.
        k.DisableControls();
        k.SetMasterSource(nullptr, {}, {});
        struct Restore {
            TPlanPositionEditor& ed;
            ~Restore()
            {
                ed.kbmZadaniaK.SetMasterSource(&ed.memBudzet_J_POZ, s("idd"), s("IDD"));
                ed.kbmZadaniaK.EnableControls();
            }
        } restore{*this};
        data::SaveInTransaction(conn_, {storedPositions_.get(), storedSources_.get(), storedRemarks_.get()}, [&] {
            requireWritableState();
            saveRows(newKeys);
        });
    } catch (const std::exception& e) {
        unwait();
        // Changed by another workstation since the load: the edits stay, a reload shows theirs.
        const QString conflict = data::SaveFailureText(e, QString());
        if (conflict.isEmpty()) ui::dialogs().error(kSaveError);
        else ui::dialogs().warning(conflict);
        Busy = false;
        Loaded = true;
        return false;
    }

    // Written: the memory takes the new keys and loses its marks, the sources' rows are the stored ones.
    const int postedField = m.FieldByName("POSTED").Index();
    const int iddField = m.FieldByName("idd").Index();
    const int keyField = m.FieldByName("IDD_SRC").Index();
    m.DisableControls();
    QVariant spare;
    for (int row = 0; row < m.RecordCount(); ++row) {
        if (intOf(m.ValueRefAt(row, postedField, spare)) != 1) continue;
        const auto key = newKeys.isEmpty() ? newKeys.cend() : newKeys.constFind(intOf(m.ValueRefAt(row, iddField, spare)));
        if (key != newKeys.cend()) m.SetMarkAt(row, keyField, *key);
        m.SetMarkAt(row, postedField, 0);
    }
    m.EnableControls();
    sourcesMark_ = k.WriteMark();
    pending_.clear();
    unwait();
    Loaded = true;
    Modified = false;
    Busy = false;
    return true;
}

void TPlanPositionEditor::requireWritableState()
{
    // The version (plans) or the request (requests) as it stands now, locked until the save ends:
    // another desk may have approved, adopted, archived or decided it since the window read it.
    const auto approvedWritable = [this](const QVariantMap& row) { return row.value(s("DATAZATW")).isNull() || Facts.editApproved; };
    if (Facts.mode == 0) {
        if (!Facts.versionId) return;
        data::RequireRowState(conn_, Facts.versionTable, {s("IDSPRAW")}, {Facts.versionId}, {s("STATUS"), s("DATAZATW")},
                              [&](const QVariantMap& row) {
                                  const int status = row.value(s("STATUS")).toInt();
                                  return status != bsAdopted && status != bsArchived && approvedWritable(row);
                              },
                              kVersionClosedForSave);
    } else if (Facts.requestId) {
        data::RequireRowState(conn_, ModeParentTable[bmWnioski], {ModeParentKey[bmWnioski]}, {Facts.requestId}, {s("STATUS"), s("DATAZATW")},
                              [&](const QVariantMap& row) { return row.value(s("STATUS")).toInt() < 2 && approvedWritable(row); },
                              kRequestClosedForSave);
    }
}

}  // namespace tarvo::unit_budget
