#include "multiyear/forecast/ForecastSave.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QHash>

namespace tarvo::multiyear {

namespace {

QString yearText(int year) { return QString::number(year); }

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
        return key;
    }

private:
    int version_;
    db::Statement insert_;
    QHash<QString, int> keys_;
};

}  // namespace

void SaveForecastRows(db::Connection& conn, int idWpfProg, const TForecastModel& model)
{
    Positions positions(conn, idWpfProg);
    db::Statement deleteAmounts(conn, QStringLiteral("DELETE FROM PB_WPF_PROG_WART WHERE IDD = :IDD"));
    db::Statement deleteIndicators(conn, QStringLiteral("DELETE FROM PB_WPF_PROG_WSK WHERE IDD = :IDD"));
    db::Statement insertAmount(conn, QStringLiteral("INSERT INTO PB_WPF_PROG_WART (IDD_W, IDD, ROK, WARTOSC) VALUES (0, :IDD, :ROK, :W)"));
    db::Statement insertIndicator(
        conn, QStringLiteral("INSERT INTO PB_WPF_PROG_WSK (IDD_WSK, IDD, ROK, WARTOSC, ATTR) VALUES (0, :IDD, :ROK, :W, :A)"));
    // Starting years and the debt: one row per position and year, whatever was stored before.
    db::Statement storeAmount(conn, QStringLiteral("UPDATE OR INSERT INTO PB_WPF_PROG_WART (IDD, ROK, WARTOSC) VALUES (:IDD, :ROK, :W)"
                                                   " MATCHING (IDD, ROK)"));
    const int first = model.FirstYear(), last = model.LastYear();
    for (const TForecastRow& rw : model.Rows()) {
        if (rw.item.suma != wkManual) continue;
        const int key = positions.of(rw.item.id);
        deleteAmounts.bind(QStringLiteral("IDD"), key);
        deleteAmounts.execute();
        deleteIndicators.bind(QStringLiteral("IDD"), key);
        deleteIndicators.execute();
        for (int y = first; y <= last; ++y) {
            const size_t c = size_t(y - first);
            insertAmount.bind(QStringLiteral("IDD"), key);
            insertAmount.bind(QStringLiteral("ROK"), yearText(y));
            insertAmount.bind(QStringLiteral("W"), rw.amounts[c].toDouble());
            insertAmount.execute();
            if (y == first) continue;
            insertIndicator.bind(QStringLiteral("IDD"), key);
            insertIndicator.bind(QStringLiteral("ROK"), yearText(y));
            insertIndicator.bind(QStringLiteral("W"), double(rw.indicators[c]));
            insertIndicator.bind(QStringLiteral("A"), rw.attrs[c]);
            insertIndicator.execute();
        }
    }
    const auto store = [&](const QString& id, int year, const tarvo::Decimal& amount) {
        storeAmount.bind(QStringLiteral("IDD"), positions.of(id));
        storeAmount.bind(QStringLiteral("ROK"), yearText(year));
        storeAmount.bind(QStringLiteral("W"), amount.toDouble());
        storeAmount.execute();
    };
    for (int r = 0; r < srCount; ++r)
        for (int y = first - 3; y < first; ++y)
            store(QLatin1String(kStartingRows[size_t(r)].kod), y, model.StartingValue(TStartingRow(r), y));
    store(QStringLiteral("M100"), first - 1, model.Debt());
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

        SaveForecastRows(conn, idWpfProg, model);
        conn.commit();
        model.Changed = false;
        return result;
    } catch (const db::DbError& e) {
        conn.rollback();
        if (e.is(db::ErrorKind::LockConflict)) return {TForecastSaveResult::Status::Locked, db::kLockConflictMessage};
        return {TForecastSaveResult::Status::Error, kForecastSaveFailed + e.text()};
    }
}

}  // namespace tarvo::multiyear
