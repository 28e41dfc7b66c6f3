#include "multiyear/investments/WpiEdits.h"

#include "core/mainwindow/dmMain.h"
#include "multiyear/investments/WpiRules.h"
#include "multiyear/ResolutionState.h"
#include "platform/data/LoadedRows.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"

namespace tarvo::multiyear {

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

Decimal zero() { return Decimal(0, 2); }

// Runs `work` as one transaction of the module's connection; a refusal (false) or an error rolls
// it back. The conflicts users cause get their shared texts.
TWpiSave transaction(TdtmWPI& m, const std::function<bool(db::Connection&)>& work)
{
    db::Connection& db = m.Main().DB;
    try {
        db.commit();  // nothing earlier joins the save
        RequireResolutionOpen(db, m.IdUchwaly());
        if (!work(db)) {
            db.rollback();
            return TWpiSave::Refused;
        }
        db.commit();
        return TWpiSave::Saved;
    } catch (const db::DbError& e) {
        db.rollback();
        if (e.is(db::ErrorKind::UniqueViolation)) ui::dialogs().warning(kWpiNotUnique);
        else if (e.is(db::ErrorKind::LockConflict)) ui::dialogs().warning(db::kLockConflictMessage);
        else ui::dialogs().error(e.text());
        return TWpiSave::Failed;
    } catch (const data::DataError& e) {
        // A row changed or removed at another desk since the page read it.
        db.rollback();
        ui::dialogs().warning(data::SaveFailureText(e, e.text()));
        return TWpiSave::Failed;
    }
}

[[noreturn]] void rowChanged() { throw data::DataError(data::kRowsChangedMessage, data::ErrorKind::RowChanged); }

// The multi-year rows of a task as a page of the module read them: key ID_ZADANIA, ROKB, ROK,
// ID_ZF, IDD, ID_UCHWALY; `columns` read from the dataset's fields of the same names, KWOTA from
// its column of the stored value.
const QStringList kRowKey{QStringLiteral("ID_ZADANIA"), QStringLiteral("ROKB"), QStringLiteral("ROK"),
                          QStringLiteral("ID_ZF"),      QStringLiteral("IDD"),  QStringLiteral("ID_UCHWALY")};

QVariantList rowKeyAt(const data::DataSet& d, int i)
{
    QVariantList key;
    for (const QString& k : kRowKey) {
        const QVariant v = d.ValueAt(i, d.FieldByName(k).Index());
        key << (k == QLatin1String("ROK") || k == QLatin1String("ROKB") ? QVariant(v.toString().trimmed()) : v);
    }
    return key;
}

// The rows of `d` (read for the task) that `take` accepts, loaded into `rows` with `columns`
// (KWOTA from KWOTA_ZAPIS); their keys in the order read.
std::vector<QVariantList> loadRows(data::LoadedRows& rows, const data::DataSet& d, int idZadania, const QStringList& columns,
                                   const std::function<bool(int)>& take)
{
    std::vector<QVariantList> keys;
    if (!d.Active()) return keys;
    const int task = d.FieldByName("ID_ZADANIA").Index();
    for (int i = 0; i < d.RecordCount(); ++i) {
        if (d.ValueAt(i, task).toInt() != idZadania || !take(i)) continue;
        QVariantList values;
        for (const QString& c : columns) {
            const QVariant v = d.ValueAt(i, d.FieldByName(c == QLatin1String("KWOTA") ? QStringLiteral("KWOTA_ZAPIS") : c).Index());
            values << (c == QLatin1String("ROK") ? QVariant(v.toString().trimmed()) : v);
        }
        keys.push_back(rowKeyAt(d, i));
        rows.Add(keys.back(), values);
    }
    return keys;
}

bool sameLine(const data::DataSet& d, int i, const QString& rok, int idZf, const char* idField = "ID_ZF")
{
    return d.ValueAt(i, d.FieldByName("ROK").Index()).toString().trimmed() == rok.trimmed() &&
           d.ValueAt(i, d.FieldByName(idField).Index()).toInt() == idZf;
}

// R's row of a task's group split (`key`: ID_ZADANIA, ID_GRPAR, ID_UCHWALY, ROK) as the page read it.
void loadGroupRow(data::LoadedRows& rows, TdtmWPI& m, const QVariantList& key)
{
    const data::DataSet& d = m.qryGrParZmiany;
    if (!d.Active()) return;
    for (int i = 0; i < d.RecordCount(); ++i)
        if (d.ValueAt(i, d.FieldByName("ID_ZADANIA").Index()).toInt() == key.value(0).toInt() &&
            sameLine(d, i, key.value(3).toString(), key.value(1).toInt(), "ID_GRPAR") &&
            d.ValueAt(i, d.FieldByName("ID_UCHWALY").Index()).toInt() == key.value(2).toInt())
            rows.Add(key, {d.ValueAt(i, d.FieldByName("WARTOSC_ZAPIS").Index())});
}

// A written row stamped with the time and the user.
void stamp(db::Connection& db, const QVariantList& key, const QString& rok, int idZf, int oper)
{
    db.execute(s("update PB_ZADANIA_K set LASTMODIFY = current_timestamp, LASTOPERMOD = :OPER where ID_ZADANIA = :Z and ROKB = :ROKB"
                 " and ROK = :ROK and ID_ZF = :ZF and IDD = :IDD and ID_UCHWALY = :U"),
               {{s("OPER"), oper}, {s("Z"), key.value(0)}, {s("ROKB"), key.value(1)}, {s("ROK"), rok.trimmed()}, {s("ZF"), idZf},
                {s("IDD"), key.value(4)}, {s("U"), key.value(5)}});
}

int countRows(db::Connection& db, const QString& kinds, int idZadania, const QString& rok, int idZf)
{
    return db.scalar(s("select count(ID_ZADANIA) from PB_ZADANIA_K where IDD = 0 and RODZAJ in (") + kinds +
                         s(") and ROK = :ROK and ID_ZF = :ZF and ID_ZADANIA = :Z"),
                     {{s("ROK"), rok.trimmed()}, {s("ZF"), idZf}, {s("Z"), idZadania}})
        .toInt();
}

bool sameKey(const QString& rokA, int zfA, const QString& rokB, int zfB) { return rokA.trimmed() == rokB.trimmed() && zfA == zfB; }

// Whether R's change rows, as the page read them (`d`: qryZmianyL or qryGrParZmiany, R's rows
// only), hold a row of the task's line.
bool changedByResolution(const data::DataSet& d, int idZadania, const QString& rok, int id, const char* idField)
{
    if (!d.Active()) return false;
    const int task = d.FieldByName("ID_ZADANIA").Index();
    for (int i = 0; i < d.RecordCount(); ++i)
        if (d.ValueAt(i, task).toInt() == idZadania && sameLine(d, i, rok, id, idField)) return true;
    return false;
}

Decimal amountOf(const QVariant& v)
{
    if (v.isNull()) return zero();
    return v.userType() == qMetaTypeId<Decimal>() ? v.value<Decimal>() : Decimal::fromDouble(v.toDouble(), 2);
}

// The lines of the limits page (R's kinds' rows of PB_ZADANIA_K by year and source) and of the
// group page (PB_GRPAR_WPF by year and group).
struct TLineTable {
    const char* table;
    const char* amount;
    const char* id;
    const char* rows;  // the further condition of the page's rows
};
const TLineTable kLimitLines{"PB_ZADANIA_K", "KWOTA", "ID_ZF", " and k.IDD = 0 and k.RODZAJ in ('P', 'Z')"};
const TLineTable kGroupLines{"PB_GRPAR_WPF", "WARTOSC", "ID_GRPAR", ""};

// A line's amount before R (the earlier resolutions of R's kinds), as its page sums it.
Decimal lineBefore(db::Connection& db, const TdtmWPI& m, const TLineTable& l, int idZadania, const QString& rok, int id)
{
    const auto [a, b] = ResolutionKindsOf(m.Mode());
    return amountOf(db.scalar(QStringLiteral("select sum(cast(k.%1 as numeric(18,2))) from %2 k where k.ID_ZADANIA = :Z and k.ROK = :ROK"
                                             " and k.%3 = :ID%4 and k.ID_UCHWALY <> :IDUCHWALY and ")
                                      .arg(QLatin1String(l.amount), QLatin1String(l.table), QLatin1String(l.id), QLatin1String(l.rows)) +
                                  AsAtResolution(s("k"), QLatin1String(l.amount)).condition,
                              {{s("Z"), idZadania},
                               {s("ROK"), rok.trimmed()},
                               {s("ID"), id},
                               {s("IDUCHWALY"), m.IdUchwaly()},
                               {s("DATAROZP"), m.DataRozp().isValid() ? QVariant(m.DataRozp()) : QVariant()},
                               {s("TYPSPR1"), a},
                               {s("TYPSPR2"), b}}));
}

// The same figure as the page shows it on the line (`d`: qryPlanyL or qryGrParPlany, the amount
// before R in `field`).
Decimal shownBefore(const data::DataSet& d, const char* idField, const char* field, const QString& rok, int id)
{
    if (!d.Active()) return zero();
    for (int i = 0; i < d.RecordCount(); ++i)
        if (sameLine(d, i, rok, id, idField)) return amountOf(d.ValueAt(i, d.FieldByName(field).Index()));
    return zero();
}

// R's rows of a line in the order they take a change: the budget year's row first.
void sortBudgetYearFirst(std::vector<QVariantList>& keys, const QString& rokB)
{
    std::sort(keys.begin(), keys.end(), [&](const QVariantList& a, const QVariantList& b) {
        const bool ab = a.value(1).toString() == rokB, bb = b.value(1).toString() == rokB;
        return ab != bb ? ab : a.value(1).toString() < b.value(1).toString();
    });
}

// What R's rows of a line other than the first hold (KWOTA the third column loaded).
Decimal restOf(const data::LoadedRows& rows, const std::vector<QVariantList>& keys)
{
    Decimal rest = zero();
    for (size_t i = 1; i < keys.size(); ++i) rest += Decimal::fromDouble(rows.Value(keys[i], 2).toDouble(), 2);
    return rest;
}

// Re-reads a dataset where it is open.
void reread(data::DataSet* d, const QString& keys = {})
{
    if (!d || !d->Active()) return;
    if (keys.isEmpty()) data::RefreshDataSet(*d);
    else data::RefreshDataSet(*d, keys);
}


}  // namespace

TWpiSave SaveCost(TdtmWPI& m, int idZadania, const std::optional<TCostRow>& old, const TCostRow& now)
{
    if (now.rok.trimmed().isEmpty() || now.idZf == 0) {
        ui::dialogs().warning(kWpiMissingSource);
        return TWpiSave::Refused;
    }
    Decimal kwota = now.kwota.value_or(zero());
    if (kwota < zero()) kwota = zero();
    const TWpiSave r = transaction(m, [&](db::Connection& db) {
        // Rows of any budget year count.
        const int n = countRows(db, s("'U'"), idZadania, now.rok, now.idZf);
        if (n > 0 && (!old || !sameKey(old->rok, old->idZf, now.rok, now.idZf))) {
            ui::dialogs().warning(kWpiNotUnique);
            return false;
        }
        const QVariant data = now.data.isValid() ? QVariant(now.data) : QVariant();
        if (!old) {
            QVariantMap p{{s("Z"), idZadania}, {s("ROK"), now.rok.trimmed()}, {s("ZF"), now.idZf}, {s("K"), QVariant::fromValue(kwota)},
                          {s("DATA"), data},         {s("OPER"), m.Main().UserId}};
            p.insert(s("ROKB"), m.RokText());
            db.execute(s("insert into PB_ZADANIA_K (ID_ZADANIA, ROK, KWOTA, DATA, LASTMODIFY, LASTOPERMOD, ID_ZF, RODZAJ, ROKB, IDD, ID_UCHWALY)"
                         " values (:Z, :ROK, :K, :DATA, current_timestamp, :OPER, :ZF, 'U', :ROKB, 0, 0)"),
                       p);
            return true;
        }
        // Over the row as the page read it.
        data::LoadedRows rows(db, s("PB_ZADANIA_K"), kRowKey, {s("ROK"), s("ID_ZF"), s("KWOTA"), s("DATA")});
        const data::DataSet& d = m.qryNakPoniesione;
        const std::vector<QVariantList> keys = loadRows(rows, d, idZadania, {s("ROK"), s("ID_ZF"), s("KWOTA"), s("DATA")}, [&](int i) {
            return sameLine(d, i, old->rok, old->idZf) && d.ValueAt(i, d.FieldByName("ROKB").Index()).toString().trimmed() == old->rokb.trimmed();
        });
        if (keys.empty()) rowChanged();
        if (rows.Update(keys.front(), {now.rok.trimmed(), now.idZf, kwota.toDouble(), data}))
            stamp(db, keys.front(), now.rok, now.idZf, m.Main().UserId);
        return true;
    });
    if (r == TWpiSave::Saved) RefreshCosts(m);
    return r;
}

TWpiSave DeleteCost(TdtmWPI& m, int idZadania, const TCostRow& row)
{
    if (!ui::dialogs().confirmIrreversible(kWpiDeleteQuestion)) return TWpiSave::NotConfirmed;
    const TWpiSave r = transaction(m, [&](db::Connection& db) {
        data::LoadedRows rows(db, s("PB_ZADANIA_K"), kRowKey, {s("KWOTA"), s("DATA")});
        const data::DataSet& d = m.qryNakPoniesione;
        for (const QVariantList& k : loadRows(rows, d, idZadania, {s("KWOTA"), s("DATA")}, [&](int i) {
                 return sameLine(d, i, row.rok, row.idZf) && d.ValueAt(i, d.FieldByName("ROKB").Index()).toString().trimmed() == row.rokb.trimmed();
             }))
            rows.Delete(k);
        return true;
    });
    if (r == TWpiSave::Saved) RefreshCosts(m);
    return r;
}

TWpiSave SaveLimit(TdtmWPI& m, int idZadania, const std::optional<TLimitLine>& old, const TLimitLine& now)
{
    if (now.rok.trimmed().isEmpty() || now.idZf == 0) {
        ui::dialogs().warning(kWpiMissingSource);
        return TWpiSave::Refused;
    }
    const Decimal change = now.zw - now.zm;
    const TWpiSave r = transaction(m, [&](db::Connection& db) {
        // Rows of every resolution count.
        const int n = countRows(db, s("'P', 'Z'"), idZadania, now.rok, now.idZf);
        const bool moved = old && !sameKey(old->rok, old->idZf, now.rok, now.idZf);
        if (n > 0 && (!old || moved)) {
            ui::dialogs().warning(kWpiNotUnique);
            return false;
        }
        const QString rok = (old ? old->rok : now.rok).trimmed();
        const int idZf = old ? old->idZf : now.idZf;
        // R's rows of the line as the page read them: written over the values read, and only
        // while R has no other row of the line (another desk's would be left out of the sum).
        data::LoadedRows rows(db, s("PB_ZADANIA_K"), kRowKey, {s("ROK"), s("ID_ZF"), s("KWOTA")});
        const data::DataSet& d = m.qryZmianyL;
        std::vector<QVariantList> keys =
            loadRows(rows, d, idZadania, {s("ROK"), s("ID_ZF"), s("KWOTA")}, [&](int i) { return sameLine(d, i, rok, idZf); });
        const QVariantMap line{{s("Z"), idZadania}, {s("ROK"), rok}, {s("ZF"), idZf}, {s("U"), m.IdUchwaly()}};
        const QString rsRows = s(" from PB_ZADANIA_K where ID_ZADANIA = :Z and ROK = :ROK and ID_ZF = :ZF and ID_UCHWALY = :U and IDD = 0"
                                 " and RODZAJ in ('P', 'Z')");
        if (db.scalar(s("select count(*)") + rsRows, line).toInt() != int(keys.size())) rowChanged();
        const QVariantMap rsRow{{s("ID_ZADANIA"), idZadania}, {s("ROKB"), m.RokText()}, {s("IDD"), 0}, {s("ID_UCHWALY"), m.IdUchwaly()},
                                {s("RODZAJ"), s("P")}, {s("LASTOPERMOD"), m.Main().UserId}, {s("LASTMODIFY"), QDateTime::currentDateTime()}};
        const QStringList rsRowKey{s("ID_ZADANIA"), s("ROK"), s("ID_ZF"), s("IDD"), s("ID_UCHWALY")};
        if (moved) {
            // A line moved to another year or source under R: R takes from the old line what the
            // earlier resolutions gave it and gives the new line that with R's change. What those
            // resolutions decided (adopted ones among them) stays as they decided it.
            const Decimal before = lineBefore(db, m, kLimitLines, idZadania, rok, idZf);
            if (before != shownBefore(m.qryPlanyL, "ID_ZF", "KWOTA", rok, idZf)) rowChanged();
            sortBudgetYearFirst(keys, m.RokText());
            if (before == zero()) {
                for (const QVariantList& k : keys) rows.Delete(k);
            } else if (keys.empty()) {
                rows.Insert({rok, idZf, (-before).toDouble()}, rsRow, rsRowKey);
            } else {
                const Decimal rest = restOf(rows, keys);
                if (rows.Update(keys.front(), {rok, idZf, (-before - rest).toDouble()})) stamp(db, keys.front(), rok, idZf, m.Main().UserId);
            }
            rows.Insert({now.rok.trimmed(), now.idZf, (before + change).toDouble()}, rsRow, rsRowKey);
            return true;
        }
        if (keys.empty()) {
            if (old && change == zero()) return true;
            rows.Insert({now.rok.trimmed(), now.idZf, change.toDouble()}, rsRow, rsRowKey);
            return true;
        }
        // R's change is the sum of its rows of the year and source: one row (the budget year's
        // where there is one) takes what the others leave.
        sortBudgetYearFirst(keys, m.RokText());
        const Decimal rest = restOf(rows, keys);
        bool written = false;
        for (size_t i = 0; i < keys.size(); ++i) {
            const QVariant amount = i == 0 ? QVariant((change - rest).toDouble()) : rows.Value(keys[i], 2);
            const bool w = rows.Update(keys[i], {now.rok.trimmed(), now.idZf, amount});
            if (i == 0) written = w;
        }
        if (written) stamp(db, keys.front(), now.rok, now.idZf, m.Main().UserId);
        return true;
    });
    if (r == TWpiSave::Saved) RefreshLimits(m);
    return r;
}

TWpiSave DeleteLimit(TdtmWPI& m, int idZadania, const QString& rok, int idZf)
{
    // What R changed is removed; the rows of the other resolutions (adopted ones among them) are
    // what those resolutions decided and stay.
    if (!changedByResolution(m.qryZmianyL, idZadania, rok, idZf, "ID_ZF")) {
        ui::dialogs().information(kWpiLimitNotChanged);
        return TWpiSave::Refused;
    }
    if (!ui::dialogs().confirmIrreversible(kWpiDeleteQuestion)) return TWpiSave::NotConfirmed;
    const TWpiSave r = transaction(m, [&](db::Connection& db) {
        // R's rows as the page read them.
        data::LoadedRows rows(db, s("PB_ZADANIA_K"), kRowKey, {s("KWOTA")});
        const data::DataSet& d = m.qryZmianyL;
        for (const QVariantList& k : loadRows(rows, d, idZadania, {s("KWOTA")}, [&](int i) { return sameLine(d, i, rok, idZf); }))
            rows.Delete(k);
        const QVariantMap line{{s("Z"), idZadania}, {s("ROK"), rok.trimmed()}, {s("ZF"), idZf}, {s("U"), m.IdUchwaly()}};
        if (db.scalar(s("select count(*) from PB_ZADANIA_K where ID_ZADANIA = :Z and ROK = :ROK and ID_ZF = :ZF and ID_UCHWALY = :U"
                        " and IDD = 0 and RODZAJ in ('P', 'Z')"),
                      line)
                .toInt() > 0)
            rowChanged();
        return true;
    });
    if (r == TWpiSave::Saved) RefreshLimits(m);
    return r;
}

TWpiSave SaveGroup(TdtmWPI& m, int idZadania, const TGroupLine& line, const std::optional<TGroupLine>& old)
{
    if (line.rok.trimmed().isEmpty() || line.idGrpar == 0) {
        ui::dialogs().warning(kWpiMissingGroup);
        return TWpiSave::Refused;
    }
    const bool moved = old && !sameKey(old->rok, old->idGrpar, line.rok, line.idGrpar);
    const TWpiSave r = transaction(m, [&](db::Connection& db) {
        // R's rows of the years and groups as the page read them.
        const QStringList keys{s("ID_ZADANIA"), s("ID_GRPAR"), s("ID_UCHWALY"), s("ROK")};
        data::LoadedRows rows(db, s("PB_GRPAR_WPF"), keys, {s("WARTOSC")});
        const QVariantList key{idZadania, line.idGrpar, m.IdUchwaly(), line.rok.trimmed()};
        loadGroupRow(rows, m, key);
        Decimal value = line.zw - line.zm;
        if (moved) {
            // A line moved to another year or group takes its whole amount along: R's row of the
            // old line takes back what the earlier resolutions gave it (the old line then stands
            // at 0 after R), and the new line gets that with R's change, added to what R already
            // gives the new year and group. The earlier resolutions' rows stay as decided.
            const QVariantList oldKey{idZadania, old->idGrpar, m.IdUchwaly(), old->rok.trimmed()};
            loadGroupRow(rows, m, oldKey);
            const Decimal before = lineBefore(db, m, kGroupLines, idZadania, old->rok, old->idGrpar);
            if (before != shownBefore(m.qryGrParPlany, "ID_GRPAR", "PRZED", old->rok, old->idGrpar)) rowChanged();
            if (before == zero()) {
                if (rows.Contains(oldKey)) rows.Delete(oldKey);
            } else if (rows.Contains(oldKey)) {
                rows.Update(oldKey, {(-before).toDouble()});
            } else {
                rows.Insert({(-before).toDouble()}, {{s("ID_ZADANIA"), idZadania}, {s("ID_GRPAR"), old->idGrpar}, {s("ID_UCHWALY"), m.IdUchwaly()},
                                                     {s("ROK"), old->rok.trimmed()}},
                            keys);
            }
            value += before;
            if (rows.Contains(key)) value += amountOf(rows.Value(key, 0));
        }
        const QVariantList now{value.toDouble()};
        if (rows.Contains(key)) rows.Update(key, now);
        else rows.Insert(now, {{s("ID_ZADANIA"), idZadania}, {s("ID_GRPAR"), line.idGrpar}, {s("ID_UCHWALY"), m.IdUchwaly()}, {s("ROK"), line.rok.trimmed()}},
                         keys);
        return true;
    });
    if (r == TWpiSave::Saved) RefreshGroups(m);
    return r;
}

TWpiSave DeleteGroup(TdtmWPI& m, int idZadania, const QString& rok, int idGrpar)
{
    // As for the limits: R's change goes, the other resolutions' split stays.
    if (!changedByResolution(m.qryGrParZmiany, idZadania, rok, idGrpar, "ID_GRPAR")) {
        ui::dialogs().information(kWpiGroupNotChanged);
        return TWpiSave::Refused;
    }
    if (!ui::dialogs().confirmIrreversible(kWpiDeleteQuestion)) return TWpiSave::NotConfirmed;
    const TWpiSave r = transaction(m, [&](db::Connection& db) {
        // R's row as the page read it.
        data::LoadedRows rows(db, s("PB_GRPAR_WPF"), {s("ID_ZADANIA"), s("ID_GRPAR"), s("ID_UCHWALY"), s("ROK")}, {s("WARTOSC")});
        const QVariantList key{idZadania, idGrpar, m.IdUchwaly(), rok.trimmed()};
        loadGroupRow(rows, m, key);
        rows.Delete(key);
        const QVariantMap line{{s("Z"), idZadania}, {s("G"), idGrpar}, {s("ROK"), rok.trimmed()}, {s("U"), m.IdUchwaly()}};
        if (db.scalar(s("select count(*) from PB_GRPAR_WPF where ID_ZADANIA = :Z and ID_GRPAR = :G and ROK = :ROK and ID_UCHWALY = :U"), line)
                .toInt() > 0)
            rowChanged();
        return true;
    });
    if (r == TWpiSave::Saved) RefreshGroups(m);
    return r;
}

// A save changes no row of the task list, only its totals: the per-task sums are read again and
// the list's totals follow them (RebuildTotals after the sums open).
void RefreshCosts(TdtmWPI& m)
{
    reread(&m.qryNakPoniesioneSuma);
    reread(m.dsNakPoniesione);
    reread(m.dsNakPoniesioneLata);
}

void RefreshLimits(TdtmWPI& m)
{
    reread(&m.qryLimityRokB);
    reread(&m.qryPlanySuma);
    reread(m.dsZmianyL);
    reread(m.dsPlanyL, s("ROK;ID_ZF"));
    reread(m.dsPlanySumaLata);
}

void RefreshGroups(TdtmWPI& m)
{
    reread(m.dsGrParZmiany);
    reread(m.dsGrParPlany, s("ROK;ID_GRPAR"));
    reread(m.dsGrParSumaLata);
    reread(m.dsGrParSuma);
}

QStringList CompareGroupsWithLimits(TdtmWPI& m)
{
    const auto yearly = [](data::DataSet* d) {
        QList<TYearAmount> out;
        if (!d || !d->Active()) return out;
        const int rok = d->FieldByName("ROK").Index(), po = d->FieldByName("PO").Index();
        for (int i = 0; i < d->RecordCount(); ++i) {
            const QVariant v = d->ValueAt(i, po);
            out << TYearAmount{d->ValueAt(i, rok).toString(),
                               v.isNull() ? zero() : v.userType() == qMetaTypeId<Decimal>() ? v.value<Decimal>() : Decimal::fromDouble(v.toDouble(), 2)};
        }
        return out;
    };
    const QStringList years = CompareWithLimits(yearly(m.dsGrParSumaLata), yearly(m.dsPlanySumaLata), m.Rok());
    for (data::DataSet* d : {m.dsGrParSumaLata, m.dsPlanySumaLata})
        if (d && d->Active()) d->First();
    return years;
}

void ShowComparison(TdtmWPI& m) { ui::dialogs().information(ComparisonMessage(CompareGroupsWithLimits(m))); }

}  // namespace tarvo::multiyear
