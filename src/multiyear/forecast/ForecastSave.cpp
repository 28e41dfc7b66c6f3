#include "multiyear/forecast/ForecastSave.h"

#include "multiyear/forecast/ForecastLoad.h"
#include "platform/data/LoadedRows.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QHash>
#include <QSet>
#include <optional>

namespace tarvo::multiyear {

namespace {

QString yearText(int year) { return QString::number(year); }
QString s(const char* t) { return QString::fromLatin1(t); }

// The position of each item in the version, created for the items that have none.
class Positions {
public:
    Positions(db::Connection& conn, int version)
        : version_(version),
          insert_(conn, QStringLiteral("INSERT INTO PB_WPF_PROG_POZ (IDD, ID_WPF_PROG, ID_S_POZ) VALUES (0, :V, :S) RETURNING IDD"))
    {
        db::Statement st(conn, QStringLiteral("SELECT ID_S_POZ, IDD FROM PB_WPF_PROG_POZ WHERE ID_WPF_PROG = :V ORDER BY IDD"));
        st.bind(QStringLiteral("V"), version);
        st.execute();
        while (st.next()) {
            const QString id = st.value(0).toString().trimmed();
            if (!keys_.contains(id)) keys_.insert(id, int(st.intValue(1)));
        }
    }
    int of(const QString& id)
    {
        if (const auto it = keys_.constFind(id); it != keys_.cend()) return *it;
        insert_.bind(QStringLiteral("V"), version_);
        insert_.bind(QStringLiteral("S"), id);
        insert_.execute();
        const int key = insert_.next() ? insert_.value(0).toInt() : 0;
        insert_.close();
        if (!key) throw db::DbError::plain(QStringLiteral("Nie utworzono pozycji %1 prognozy.").arg(id));
        keys_.insert(id, key);
        made_.insert(key);
        return key;
    }
    // Whether the save made the position: no other desk can hold rows of it.
    bool made(int key) const { return made_.contains(key); }

private:
    int version_;
    db::Statement insert_;
    QHash<QString, int> keys_;
    QSet<int> made_;
};

// A cell of the version: (position, year).
using CellKey = QPair<int, int>;

// One table of the version's rows (amounts or indicators) as loaded, written through LoadedRows:
// a cell is written only where its value here differs from its stored row as loaded, over a row
// that still holds it; a cell that had no stored row is inserted where it still has none, and
// where another desk has stored one since, that row stays unless the cell was changed here (then
// the whole save is refused).
class StoredTable {
public:
    StoredTable(db::Connection& conn, int version, const char* table, const char* key, bool indicators,
                const std::vector<TForecastStoredRow>& loaded)
        : conn_(conn),
          version_(version),
          table_(QLatin1String(table)),
          key_(QLatin1String(key)),
          indicators_(indicators),
          rows_(conn, table_, {key_}, indicators ? QStringList{s("IDD"), s("ROK"), s("WARTOSC"), s("ATTR")}
                                                 : QStringList{s("IDD"), s("ROK"), s("WARTOSC")})
    {
        for (const TForecastStoredRow& r : loaded) {
            rows_.Add({r.key}, valuesOf(r));
            byCell_[{r.idd.toInt(), r.rok.toString().trimmed().toInt()}].push_back(r.key);
            byPosition_[r.idd.toInt()].push_back(r.key);
        }
    }

    // The cell's value (and attribute of an indicator) as this desk holds it. `sole`: the
    // position keeps one row per cell, the duplicates of a stored cell go; else every stored row
    // of the cell takes the value. `changedHere`: for a cell without a stored row, whether this
    // desk's value is other than the one the load gave it.
    void write(Positions& positions, int idd, int year, double value, int attr, bool sole, bool changedHere)
    {
        const QVariantList now = indicators_ ? QVariantList{idd, yearText(year), value, attr} : QVariantList{idd, yearText(year), value};
        const auto it = byCell_.constFind({idd, year});
        if (it != byCell_.cend() && !it->isEmpty()) {
            bool first = true;
            for (const QVariant& k : *it) {
                if (first || !sole) rows_.Update({k}, now);
                else rows_.Delete({k});
                first = false;
            }
            return;
        }
        if (!positions.made(idd) && storedNow(idd, year)) {
            // Another desk stored the cell since the load.
            if (changedHere) throw data::DataError(data::kRowsChangedMessage, data::ErrorKind::RowChanged);
            return;
        }
        rows_.Insert(now, {{key_, 0}});
    }
    // The loaded rows of a position that hold none of `cells` (years outside the horizon).
    void removeOthers(int idd, const QSet<int>& years)
    {
        for (const QVariant& k : byPosition_.value(idd)) {
            const QVariant rok = rows_.Value({k}, 1);
            if (!years.contains(rok.toString().trimmed().toInt())) rows_.Delete({k});
        }
    }
    data::LoadedRows& rows() { return rows_; }
    // What is stored once the save committed.
    std::vector<TForecastStoredRow> stored() const
    {
        std::vector<TForecastStoredRow> out;
        out.reserve(rows_.Keys().size());
        for (const QVariantList& k : rows_.Keys()) {
            const std::optional<QVariantList> v = rows_.Values(k);
            if (!v) continue;
            out.push_back({k.value(0), v->value(0), v->value(1), v->value(2), indicators_ ? v->value(3) : QVariant()});
        }
        return out;
    }

private:
    QVariantList valuesOf(const TForecastStoredRow& r) const
    {
        return indicators_ ? QVariantList{r.idd, r.rok, r.value, r.attr} : QVariantList{r.idd, r.rok, r.value};
    }
    // Whether the cell has a stored row now (read once, in the save's transaction).
    bool storedNow(int idd, int year)
    {
        if (!present_) {
            present_.emplace();
            // From the version's positions to their rows, each by its index (as the load reads them).
            db::Statement st(conn_, QStringLiteral("SELECT t.IDD, t.ROK FROM PB_WPF_PROG_POZ p JOIN %1 t ON t.IDD = p.IDD + 0"
                                                   " WHERE p.ID_WPF_PROG = :V")
                                        .arg(table_));
            st.bind(QStringLiteral("V"), version_);
            st.execute();
            while (st.next()) present_->insert({int(st.intValue(0)), st.value(1).toString().trimmed().toInt()});
        }
        return present_->contains({idd, year});
    }

    db::Connection& conn_;
    int version_;
    QString table_, key_;
    bool indicators_;
    data::LoadedRows rows_;
    QHash<CellKey, QVariantList> byCell_;
    QHash<int, QVariantList> byPosition_;
    std::optional<QSet<CellKey>> present_;
};

// The rows of a model written over the stored state it was loaded with.
class ForecastWrite {
public:
    ForecastWrite(db::Connection& conn, int version, const TForecastStored& loaded)
        : conn_(conn),
          version_(version),
          defaultIndicator_(loaded.defaultIndicator),
          amounts_(conn, version, "PB_WPF_PROG_WART", "IDD_W", false, loaded.amounts),
          indicators_(conn, version, "PB_WPF_PROG_WSK", "IDD_WSK", true, loaded.indicators)
    {
    }

    void write(const TForecastModel& model)
    {
        Positions positions(conn_, version_);
        const int first = model.FirstYear(), last = model.LastYear();
        const Decimal zero(0, 4);
        // The starting years of each item that is a starting row, and the debt's year of M100.
        QHash<QString, std::vector<std::pair<int, Decimal>>> before;
        for (int r = 0; r < srCount; ++r)
            for (int y = first - 3; y < first; ++y)
                before[QLatin1String(kStartingRows[size_t(r)].kod)].push_back({y, model.StartingValue(TStartingRow(r), y)});
        before[QStringLiteral("M100")].push_back({first - 1, model.Debt()});

        // A manual item's position holds one amount per year of the horizon (and of its starting
        // years) and one indicator per year after the first, nothing else.
        for (const TForecastRow& rw : model.Rows()) {
            if (rw.item.suma != wkManual) continue;
            const int key = positions.of(rw.item.id);
            QSet<int> years;
            for (int y = first; y <= last; ++y) {
                const size_t c = size_t(y - first);
                amounts_.write(positions, key, y, rw.amounts[c].toDouble(), 0, true, !(rw.amounts[c] == zero));
                years.insert(y);
            }
            for (const auto& [y, v] : before.take(rw.item.id)) {
                amounts_.write(positions, key, y, v.toDouble(), 0, true, !(v == zero));
                years.insert(y);
            }
            amounts_.removeOthers(key, years);
            QSet<int> later;
            for (int y = first + 1; y <= last; ++y) {
                const size_t c = size_t(y - first);
                const bool asLoaded = rw.attrs[c] == waDefault && rw.indicators[c] == defaultIndicator_;
                indicators_.write(positions, key, y, double(rw.indicators[c]), rw.attrs[c], true, !asLoaded);
                later.insert(y);
            }
            indicators_.removeOthers(key, later);
        }
        // The starting years and the debt of the other items: every stored row of the year.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const int key = positions.of(it.key());
            for (const auto& [y, v] : it.value()) amounts_.write(positions, key, y, v.toDouble(), 0, false, !(v == zero));
        }
    }
    void committed(TForecastStored& stored)
    {
        amounts_.rows().Committed();
        indicators_.rows().Committed();
        stored.amounts = amounts_.stored();
        stored.indicators = indicators_.stored();
    }

private:
    db::Connection& conn_;
    int version_;
    long double defaultIndicator_;
    StoredTable amounts_, indicators_;
};

// The version as stored once a save has committed, into the model: the cells another desk changed
// meanwhile that this save did not write show as they are stored, and so do the sums and computed
// items built on them. A read that fails leaves the model as the save left it.
void readBack(db::Connection& conn, int idWpfProg, TForecastModel& model)
{
    std::vector<TWpfItem> items;
    items.reserve(model.Rows().size());
    for (const TForecastRow& rw : model.Rows()) items.push_back(rw.item);
    TWpfVersion v;
    v.id = idWpfProg;
    v.nr = model.Nr();
    v.rokOd = model.FirstYear();
    v.rokDo = model.LastYear();
    try {
        std::unique_ptr<TForecastModel> stored = LoadForecast(conn, std::move(items), v, model.DefaultIndicator);
        conn.commit();
        stored->Editable = model.Editable;
        stored->Changed = false;
        model = std::move(*stored);
    } catch (const db::DbError&) {
        conn.rollback();
    }
}

}  // namespace

void SaveForecastRows(db::Connection& conn, int idWpfProg, const TForecastModel& model)
{
    ForecastWrite(conn, idWpfProg, model.Stored).write(model);
}

TForecastSaveResult SaveForecast(db::Connection& conn, int idWpfProg, TForecastModel& model)
{
    TForecastSaveResult result;
    try {
        conn.commit();
        // The version's row, locked until the save ends: still open and not approved.
        db::Statement lock(conn, QStringLiteral("SELECT STATUS, DATAZATW FROM PB_WPF_PROG WHERE ID_WPF_PROG = :V WITH LOCK"));
        lock.bind(QStringLiteral("V"), idWpfProg);
        lock.execute();
        const bool found = lock.next();
        const bool editable = found && WpfVersionEditable(int(lock.intValue(0)), lock.value(1).toDate());
        lock.close();
        if (!editable) {
            conn.rollback();
            return {TForecastSaveResult::Status::StateChanged, kForecastStateChanged};
        }

        ForecastWrite write(conn, idWpfProg, model.Stored);
        write.write(model);
        conn.commit();
        write.committed(model.Stored);
        model.Changed = false;
        readBack(conn, idWpfProg, model);
        return result;
    } catch (const data::DataError& e) {
        conn.rollback();
        if (e.kind() == data::ErrorKind::RowChanged) return {TForecastSaveResult::Status::RowsChanged, data::kRowsChangedMessage};
        if (e.kind() == data::ErrorKind::LockConflict) return {TForecastSaveResult::Status::Locked, db::kLockConflictMessage};
        return {TForecastSaveResult::Status::Error, kForecastSaveFailed + e.text()};
    } catch (const db::DbError& e) {
        conn.rollback();
        if (e.is(db::ErrorKind::LockConflict)) return {TForecastSaveResult::Status::Locked, db::kLockConflictMessage};
        return {TForecastSaveResult::Status::Error, kForecastSaveFailed + e.text()};
    }
}

}  // namespace tarvo::multiyear
