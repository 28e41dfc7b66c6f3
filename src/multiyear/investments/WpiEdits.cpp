#include "multiyear/investments/WpiEdits.h"

#include "core/mainwindow/dmMain.h"
#include "multiyear/investments/WpiRules.h"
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
    }
}

int countRows(db::Connection& db, const QString& kinds, int idZadania, const QString& rok, int idZf)
{
    return db.scalar(s("select count(ID_ZADANIA) from PB_ZADANIA_K where IDD = 0 and RODZAJ in (") + kinds +
                         s(") and ROK = :ROK and ID_ZF = :ZF and ID_ZADANIA = :Z"),
                     {{s("ROK"), rok.trimmed()}, {s("ZF"), idZf}, {s("Z"), idZadania}})
        .toInt();
}

bool sameKey(const QString& rokA, int zfA, const QString& rokB, int zfB) { return rokA.trimmed() == rokB.trimmed() && zfA == zfB; }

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
        QVariantMap p{{s("Z"), idZadania},
                      {s("ROK"), now.rok.trimmed()},
                      {s("ZF"), now.idZf},
                      {s("K"), QVariant::fromValue(kwota)},
                      {s("DATA"), now.data.isValid() ? QVariant(now.data) : QVariant()},
                      {s("OPER"), m.Main().UserId}};
        if (!old) {
            p.insert(s("ROKB"), m.RokText());
            db.execute(s("insert into PB_ZADANIA_K (ID_ZADANIA, ROK, KWOTA, DATA, LASTMODIFY, LASTOPERMOD, ID_ZF, RODZAJ, ROKB, IDD, ID_UCHWALY)"
                         " values (:Z, :ROK, :K, :DATA, current_timestamp, :OPER, :ZF, 'U', :ROKB, 0, 0)"),
                       p);
            return true;
        }
        p.insert(s("OLD_ROK"), old->rok.trimmed());
        p.insert(s("OLD_ZF"), old->idZf);
        p.insert(s("OLD_ROKB"), old->rokb.trimmed());
        return db.execute(s("update PB_ZADANIA_K set ROK = :ROK, KWOTA = :K, DATA = :DATA, LASTMODIFY = current_timestamp,"
                            " LASTOPERMOD = :OPER, ID_ZF = :ZF where ID_ZADANIA = :Z and ROK = :OLD_ROK and ID_ZF = :OLD_ZF"
                            " and ROKB = :OLD_ROKB and IDD = 0 and RODZAJ = 'U'"),
                          p) > 0;
    });
    if (r == TWpiSave::Saved) RefreshCosts(m);
    return r;
}

TWpiSave DeleteCost(TdtmWPI& m, int idZadania, const TCostRow& row)
{
    if (!ui::dialogs().confirm(kWpiDeleteQuestion)) return TWpiSave::NotConfirmed;
    const TWpiSave r = transaction(m, [&](db::Connection& db) {
        db.execute(s("delete from PB_ZADANIA_K where ID_ZADANIA = :Z and ROK = :ROK and ID_ZF = :ZF and ROKB = :ROKB"
                     " and IDD = 0 and RODZAJ = 'U'"),
                   {{s("Z"), idZadania}, {s("ROK"), row.rok.trimmed()}, {s("ZF"), row.idZf}, {s("ROKB"), row.rokb.trimmed()}});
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
        // The move first: the line's limit rows (never a plan position's financing rows) go to the
        // new year and source, R's own among them.
        if (moved)
            db.execute(s("update PB_ZADANIA_K set ROK = :ROK, ID_ZF = :ZF where ID_ZADANIA = :Z and ROK = :OLD_ROK"
                         " and ID_ZF = :OLD_ZF and IDD = 0 and RODZAJ in ('P', 'Z')"),
                       {{s("Z"), idZadania}, {s("ROK"), now.rok.trimmed()}, {s("ZF"), now.idZf}, {s("OLD_ROK"), old->rok.trimmed()},
                        {s("OLD_ZF"), old->idZf}});
        QVariantMap key{{s("Z"), idZadania}, {s("ROK"), now.rok.trimmed()}, {s("ZF"), now.idZf},
                        {s("U"), m.IdUchwaly()},  {s("B"), m.RokText()},          {s("OPER"), m.Main().UserId}};
        const QString mine = s(" from PB_ZADANIA_K where ID_ZADANIA = :Z and ROK = :ROK and ID_ZF = :ZF and ID_UCHWALY = :U"
                               " and IDD = 0 and RODZAJ in ('P', 'Z')");
        // R's change is the sum of its rows of the year and source: one row (the budget year's
        // where there is one) takes what the others leave.
        db::Statement rows(db, s("select first 1 k.ROKB, (select sum(cast(o.KWOTA as numeric(18,2))) from PB_ZADANIA_K o"
                                 " where o.ID_ZADANIA = k.ID_ZADANIA and o.ROK = k.ROK and o.ID_ZF = k.ID_ZF and o.ID_UCHWALY = k.ID_UCHWALY"
                                 " and o.IDD = 0 and o.RODZAJ in ('P', 'Z') and o.ROKB <> k.ROKB)") +
                                   QString(mine).replace(s(" from PB_ZADANIA_K where "), s(" from PB_ZADANIA_K k where k.")) +
                                   s(" order by case when k.ROKB = :B then 0 else 1 end, k.ROKB"));
        rows.bindAll(key);
        rows.execute();
        const bool found = rows.next();
        const QVariant first = found ? rows.value(0) : QVariant();
        const QVariant others = found ? rows.value(1) : QVariant();
        rows.close();
        if (!found) {
            if (old && change == zero()) return true;
            key.insert(s("K"), QVariant::fromValue(change));
            db.execute(s("insert into PB_ZADANIA_K (ID_ZADANIA, ROK, ROKB, LASTMODIFY, LASTOPERMOD, ID_ZF, ID_UCHWALY, KWOTA, RODZAJ, IDD)"
                         " values (:Z, :ROK, :B, current_timestamp, :OPER, :ZF, :U, :K, 'P', 0)"),
                       key);
            return true;
        }
        key.insert(s("FIRST"), first);
        Decimal rest = zero();
        if (!others.isNull()) rest = others.userType() == qMetaTypeId<Decimal>() ? others.value<Decimal>() : Decimal::fromDouble(others.toDouble(), 2);
        key.insert(s("K"), QVariant::fromValue(change - rest));
        db.execute(s("update PB_ZADANIA_K set KWOTA = :K, LASTMODIFY = current_timestamp, LASTOPERMOD = :OPER") +
                       s(" where ID_ZADANIA = :Z and ROK = :ROK and ID_ZF = :ZF and ID_UCHWALY = :U and IDD = 0 and RODZAJ in ('P', 'Z')"
                         " and ROKB = :FIRST"),
                   key);
        return true;
    });
    if (r == TWpiSave::Saved) RefreshLimits(m);
    return r;
}

TWpiSave DeleteLimit(TdtmWPI& m, int idZadania, const QString& rok, int idZf)
{
    if (!ui::dialogs().confirm(kWpiDeleteQuestion)) return TWpiSave::NotConfirmed;
    const TWpiSave r = transaction(m, [&](db::Connection& db) {
        db.execute(s("delete from PB_ZADANIA_K where ID_ZADANIA = :Z and ROK = :ROK and ID_ZF = :ZF and IDD = 0 and RODZAJ in ('P', 'Z')"),
                   {{s("Z"), idZadania}, {s("ROK"), rok.trimmed()}, {s("ZF"), idZf}});
        return true;
    });
    if (r == TWpiSave::Saved) RefreshLimits(m);
    return r;
}

TWpiSave SaveGroup(TdtmWPI& m, int idZadania, const TGroupLine& line)
{
    if (line.rok.trimmed().isEmpty() || line.idGrpar == 0) {
        ui::dialogs().warning(kWpiMissingGroup);
        return TWpiSave::Refused;
    }
    const TWpiSave r = transaction(m, [&](db::Connection& db) {
        const QVariantMap p{{s("Z"), idZadania}, {s("G"), line.idGrpar}, {s("U"), m.IdUchwaly()}, {s("ROK"), line.rok.trimmed()},
                            {s("W"), QVariant::fromValue(line.zw - line.zm)}};
        if (db.execute(s("update PB_GRPAR_WPF set WARTOSC = :W where ID_ZADANIA = :Z and ID_GRPAR = :G and ID_UCHWALY = :U and ROK = :ROK"),
                       p) == 0)
            db.execute(s("insert into PB_GRPAR_WPF (ID_ZADANIA, ID_GRPAR, ID_UCHWALY, ROK, WARTOSC) values (:Z, :G, :U, :ROK, :W)"), p);
        return true;
    });
    if (r == TWpiSave::Saved) RefreshGroups(m);
    return r;
}

TWpiSave DeleteGroup(TdtmWPI& m, int idZadania, const QString& rok, int idGrpar)
{
    if (!ui::dialogs().confirm(kWpiDeleteQuestion)) return TWpiSave::NotConfirmed;
    const TWpiSave r = transaction(m, [&](db::Connection& db) {
        db.execute(s("delete from PB_GRPAR_WPF where ID_ZADANIA = :Z and ID_GRPAR = :G and ROK = :ROK"),
                   {{s("Z"), idZadania}, {s("G"), idGrpar}, {s("ROK"), rok.trimmed()}});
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
