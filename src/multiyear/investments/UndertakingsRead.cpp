#include "multiyear/investments/UndertakingsRead.h"

#include "core/mainwindow/dmMain.h"
#include "dictionaries/tasks/TaskRowsSql.h"
#include "multiyear/investments/dtmWPI.h"
#include "platform/db/Connection.h"
#include "platform/text/Rtf.h"
#include "platform/ui/DialogService.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace tarvo::multiyear {

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

Decimal zero() { return Decimal(0, 2); }

Decimal decimalOf(const QVariant& v)
{
    if (v.isNull()) return zero();
    if (v.userType() == qMetaTypeId<Decimal>()) return v.value<Decimal>();
    return Decimal::fromDoubleHalfEven(v.toDouble(), 2);
}

QVariantMap contextOf(const TdtmWPI& m)
{
    const auto [a, b] = ResolutionKindsOf(m.Mode());
    return {{s("ROK"), m.RokText()},
            {s("IDUCHWALY"), m.IdUchwaly()},
            {s("DATAROZP"), m.DataRozp().isValid() ? QVariant(m.DataRozp()) : QVariant()},
            {s("TYPSPR1"), a},
            {s("TYPSPR2"), b},
            {s("T1"), kTypeUe},
            {s("T2"), kTypePpp},
            {s("T3"), kTypeInne},
            {s("T4"), kTypeUmowy},
            {s("T5"), kTypeGwarancje},
            {s("DATA_DOK"), m.DataU().isValid() ? QVariant(m.DataU()) : QVariant()}};
}

int groupId(db::Connection& db, const QString& name)
{
    const QVariant v = db.scalar(s("select first 1 ID_GRPAR from PB_S_GRUPY_PAR_X where NAZWA = :N and WPF = 'T' order by ID_GRPAR"),
                                 {{s("N"), name}});
    if (v.isNull()) ui::dialogs().warning(MissingGroupWarning(name));
    return v.isNull() ? 0 : v.toInt();
}

// The task versions the list reads: of each task of a WPF type its latest version under a
// resolution (ID_UCHWALY 0 or more).
const QString kTasks = s(
    "select zad.ID_ZADANIA, zad.ID_JB, jb.NAZWA as NAZWA_JB, jb.ID_PARENT, jp.NAZWA as NAZWA_PARENT, zad.KOD_Z, zad.NAZWA, zad.DATA_OD,"
    " zad.DATA_DO, cast(zad.WARTOSC_K as numeric(18,2)) as WARTOSC_K, zad.ID_PROG, p.NAZWA as NAZWA_P, zad.CEL, zad.TYP_WPF,"
    " zad.PRZEPLYW, t.KOD as KOD_TYPU"
    " from PB_ZADANIA zad join PB_S_TYPY_WPF t on t.ID = zad.TYP_WPF"
    " left join PB_S_JB jb on jb.ID_JB = zad.ID_JB left join PB_S_JB jp on jp.ID_JB = jb.ID_PARENT"
    " left join PB_S_PROGRAMY_WPI p on p.ID_PROG = zad.ID_PROG"
    " where zad.ID_UCHWALY >= 0 and zad.ID_ZHIST = (select max(z2.ID_ZHIST) from PB_ZADANIA z2 where z2.ID_ZADANIA = zad.ID_ZADANIA"
    " and z2.ID_UCHWALY >= 0)");

// The responsible unit's name from the columns NAZWA_JB, ID_PARENT, NAZWA_PARENT from `first` on:
// the parent's name where the print asks for it and the unit has another unit above it.
QString unitName(const db::Statement& st, int first, int idJb, bool parent)
{
    const bool hasParent = !st.value(first + 1).isNull() && st.value(first + 1).toInt() != idJb;
    return (parent && hasParent ? st.value(first + 2) : st.value(first)).toString();
}

// The accounting module's contracts of section 2: one entry per contract that the list filter
// lets through (no programme, no flow), with its payments by year and source. A contract has no
// forecast limit, no plans and no costs of the forecast, so its computed liability limit is its
// largest posting.
void readContracts(db::Connection& db, const QString& sql, const QVariantMap& ctx, const TUndertakingOptions& o,
                   const std::function<bool(const TTaskRow&)>& accepts, TUndertakingPart& part)
{
    db::Statement st(db, sql);
    st.bindAll(ctx);
    st.execute();
    std::vector<TUndertakingTask> listed;
    std::vector<TUndertakingSource> sources;
    int last = 0;
    bool accepted = false;
    while (st.next()) {
        const int id = st.value(0).toInt();
        if (id != last) {
            last = id;
            const TTaskRow row{st.value(6).toDate(), st.value(7).toDate(), st.value(1), QVariant(0), st.value(8), QString()};
            accepted = !accepts || accepts(row);
            if (accepted) {
                TUndertakingTask t;
                t.id = id;
                t.idJb = st.value(1).toInt();
                t.nazwaJb = unitName(st, 2, t.idJb, o.parentUnit);
                t.kodZ = t.nazwaZ = st.value(5).toString().trimmed();
                t.dataOd = row.od;
                t.dataDo = row.doDate;
                t.contract = true;
                listed.push_back(t);
            }
        }
        if (!accepted) continue;
        TUndertakingTask& t = listed.back();
        const Decimal largest = decimalOf(st.value(13));
        if (largest > t.wartoscK) t.wartoscK = largest;
        sources.push_back({id, st.value(9).toString().trimmed(), st.value(10).toString().trimmed(), st.value(11).toString().trimmed(),
                           decimalOf(st.value(12))});
    }
    for (TUndertakingTask& t : listed) {
        t.lim = LiabilityLimit(zero(), o.limityWyliczane, t.wartoscK, zero(), zero(), zero());
        part.tasks.push_back(t);
    }
    part.sources.insert(part.sources.end(), sources.begin(), sources.end());
}

}  // namespace

QString MissingGroupWarning(const QString& name)
{
    return s("Brak grupy paragrafów WPF „") + name + s("”. Wiersze wydatków bieżących i majątkowych będą puste.");
}

TUndertakingStatements UndertakingStatements()
{
    TUndertakingStatements st;
    st.tasks = kTasks;
    const QString latest = s(" zad.ID_UCHWALY >= 0 and zad.ID_ZHIST = (select max(z2.ID_ZHIST) from PB_ZADANIA z2"
                             " where z2.ID_ZADANIA = zad.ID_ZADANIA and z2.ID_UCHWALY >= 0)");
    // Every task's own limit rows as at R by task, year and source: the rows of the tasks not
    // listed are left on the client, which costs less than finding the listed versions for each
    // row; the sources are named from their dictionary.
    st.limits = s("select k.ID_ZADANIA, k.ROK, k.ID_ZF, sum(cast(k.KWOTA as numeric(18,2))) from PB_ZADANIA_K k where k.IDD = 0"
                  " and k.RODZAJ in ('P', 'Z') and k.ROK >= :ROK and ") +
                AsAtResolution(s("k"), s("KWOTA")).condition + s(" group by 1, 2, 3");
    st.sources = s("select ID_ZRFIN, KOD_ZRFIN, NAZWA, SKROT from PB_S_ZRFIN order by KOD_ZRFIN, SKROT");
    // The group split as at R of every task, by task, year and group (the tasks not listed left on
    // the client, as with the limits).
    {
        const TAsAtFragment f = AsAtResolution(s("k"), s("WARTOSC"));
        st.groups = s("select k.ID_ZADANIA, k.ROK, k.ID_GRPAR, ") + f.sums + s(" from PB_GRPAR_WPF k where k.ROK >= :ROK and ") + f.condition +
                    s(" and k.ID_GRPAR in (:G1, :G2) group by 1, 2, 3");
    }
    // The positions of the unit plans of the budget year that plan the task and that it finances:
    // those of every unit that plans it, as the budget-year amounts are, so that a task moved to
    // another unit from a date keeps the lines its former unit planned it under.
    st.classification = s("select zad.ID_ZADANIA, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4"
                          " from PB_ZADANIA zad join PB_S_TYPY_WPF t on t.ID = zad.TYP_WPF and t.KOD in (:T1, :T2, :T3, :T4, :T5)"
                          " join PB_BUDZET_J_POZ p on p.ID_ZADANIA = zad.ID_ZADANIA"
                          " join PB_BUDZET_J bj on bj.IDSPRAW = p.IDSPRAW where") +
                        latest +
                        s(" and bj.ROK = :ROK and ") + CountedUnitPlan(s("bj")) + s(" and exists (select 1 from PB_ZADANIA_K k"
                          " where k.ID_ZADANIA = p.ID_ZADANIA and k.IDD = p.IDD)"
                          " group by 1, 2, 3, 4, 5 order by 1, 2, 3, 4, 5");
    // A contract is listed under its first document; its payments of the budget year and later,
    // whatever year their terms fall in before that being costs already paid.
    st.contracts = s("select d.ID_PIERWOTNY, d.ID_JB, jb.NAZWA as NAZWA_JB, jb.ID_PARENT, jp.NAZWA as NAZWA_PARENT, d.NUMER, d.DATA_OD,"
                     " d.DATA_DO, d.ID_S_TYPY_WPF, cast(extract(year from t.TERMIN) as varchar(4)) as ROK, zf.KOD_ZRFIN, zf.SKROT,"
                     " sum(cast(z.KWOTA as numeric(18,2))) as KWOTA, max(cast(k.KWOTA as numeric(18,2))) as WARTOSC_K"
                     " from FK_DOKUMENTY d join FK_TERMINY t on t.ID_DOKUMENTY = d.ID join FK_DEKRETACJA k on k.ID_TERMINY = t.ID"
                     " join FK_ZR_FIN z on z.ID_DEKRETACJA = k.ID left join PB_S_ZRFIN zf on zf.ID_ZRFIN = z.ID_ZR_FIN"
                     " left join PB_S_JB jb on jb.ID_JB = d.ID_JB left join PB_S_JB jp on jp.ID_JB = jb.ID_PARENT where ") +
                   CountedContract(s("d")) +
                   s(" and d.WERSJA = (select max(d2.WERSJA) from FK_DOKUMENTY d2 where d2.ID_PIERWOTNY = d.ID_PIERWOTNY and ") +
                   CountedContract(s("d2")) +
                   s(") and cast(extract(year from t.TERMIN) as varchar(4)) >= :ROK"
                     " group by 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 order by 1, 10, 11");
    return st;
}

QVariantMap UndertakingParams(const TdtmWPI& m, int g1, int g2)
{
    QVariantMap p = contextOf(m);
    p.insert(s("G1"), g1);
    p.insert(s("G2"), g2);
    return p;
}

TUndertakingInput ReadUndertakings(TdtmWPI& m, const TUndertakingOptions& o, const std::function<bool(const TTaskRow&)>& accepts)
{
    db::Connection& db = m.Main().DB;
    TUndertakingInput in;
    in.rok = m.Rok();
    in.dropProgrammes = o.zadaniaWpi;
    in.g1 = groupId(db, kGroupCurrent);
    in.g2 = groupId(db, kGroupCapital);
    in.n = db.scalar(s("select GEN_ID(GEN_PB, 0) from RDB$DATABASE")).toLongLong();
    const QVariantMap ctx = contextOf(m);
    const TUndertakingStatements sql = UndertakingStatements();
    const bool contracts = m.ContractsAvailable();

    // The accepted tasks, each in its part.
    QHash<int, TUndertakingPart*> partOf;
    QHash<int, TUndertakingTask*> taskOf;
    const QHash<QString, TUndertakingPart*> parts{
        {kTypeUe, &in.ue}, {kTypePpp, &in.ppp}, {kTypeInne, &in.inne}, {kTypeUmowy, &in.umowy}, {kTypeGwarancje, &in.gwarancje}};
    {
        db::Statement st(db, sql.tasks);
        st.execute();
        while (st.next()) {
            TUndertakingPart* part = parts.value(st.value(15).toString().trimmed());
            if (!part) continue;
            const TTaskRow row{st.value(7).toDate(), st.value(8).toDate(), st.value(1), st.value(10), st.value(13), st.value(14).toString()};
            if (accepts && !accepts(row)) continue;
            TUndertakingTask t;
            t.id = st.value(0).toInt();
            t.idJb = st.value(1).toInt();
            t.nazwaJb = unitName(st, 2, t.idJb, o.parentUnit);
            t.kodZ = st.value(5).toString();
            t.nazwaZ = st.value(6).toString();
            t.dataOd = row.od;
            t.dataDo = row.doDate;
            t.wartoscK = decimalOf(st.value(9));
            t.idProg = st.value(10).isNull() ? 0 : st.value(10).toLongLong();
            t.nazwaP = st.value(11).toString();
            if (o.cel) t.cel = text::memoPlainText(st.value(12).toString()).trimmed();
            t.budzet = m.BudzetOf(t.id);
            part->tasks.push_back(t);
            partOf.insert(t.id, part);
        }
    }
    for (TUndertakingPart* part : {&in.ue, &in.ppp, &in.inne, &in.umowy, &in.gwarancje})
        for (TUndertakingTask& t : part->tasks) taskOf.insert(t.id, &t);

    // The sources by id: code, name, short name; numbered in the order of code and short name
    // (the same texts the same number), and by code.
    struct TSourceName {
        QString kod, nazwa, skrot;
        int rank = 0, code = 0;
    };
    QHash<int, TSourceName> sourceOf;
    {
        QHash<QString, int> codes;
        db::Statement st(db, sql.sources);
        st.execute();
        int rank = -1;
        QString lastKod, lastSkrot;
        while (st.next()) {
            TSourceName n{st.value(1).toString().trimmed(), st.value(2).toString().trimmed(), st.value(3).toString().trimmed()};
            if (rank < 0 || n.kod != lastKod || n.skrot != lastSkrot) ++rank;
            lastKod = n.kod;
            lastSkrot = n.skrot;
            n.rank = rank;
            if (!codes.contains(n.kod)) codes.insert(n.kod, int(codes.size()));
            n.code = codes.value(n.kod);
            sourceOf.insert(st.value(0).toInt(), n);
        }
    }
    // A task's row of a year and source (its number), and a task's budget-year row of a code.
    const auto rowKey = [](int id, int rok, int n) { return quint64(quint32(id)) << 32 | quint64(quint32(rok)) << 16 | quint64(quint16(n)); };
    std::unordered_set<quint64> limitedCodes;          // (task, code) with a budget-year limit row
    std::unordered_map<quint64, size_t> budgetRowOf;  // (task, code) -> the unit plans' row's place in its part

    // The limits by year and source as at R (the sources of the same code and short name one
    // row), in the order of task, year, code and short name; the later years' sum makes the
    // computed limit.
    QHash<int, Decimal> afterB;
    {
        struct TLimitRow {
            int id, rok, rank;
            TUndertakingPart* part;
            TUndertakingSource source;
            int code;
        };
        std::vector<TLimitRow> rows;
        std::unordered_map<quint64, size_t> rowOf;
        db::Statement st(db, sql.limits);
        st.bindAll(ctx);
        st.execute();
        while (st.next()) {
            const int id = st.value(0).toInt();
            TUndertakingPart* part = partOf.value(id);
            if (!part) continue;
            const auto zf = sourceOf.constFind(st.value(2).toInt());
            if (zf == sourceOf.cend()) continue;
            const QString rok = st.value(1).toString().trimmed();
            const int year = rok.toInt();
            const Decimal po = decimalOf(st.value(3));
            if (year > in.rok) afterB[id] += po;
            // With the accounting module's contracts, section 2 lists their payments instead.
            if (contracts && part == &in.umowy) continue;
            const auto [at, added] = rowOf.emplace(rowKey(id, year, zf->rank), rows.size());
            if (added) rows.push_back({id, year, zf->rank, part, {id, rok, zf->kod, zf->skrot, po}, zf->code});
            else rows[at->second].source.kwota += po;
        }
        std::sort(rows.begin(), rows.end(), [](const TLimitRow& a, const TLimitRow& b) { return std::tie(a.id, a.rok, a.rank) < std::tie(b.id, b.rok, b.rank); });
        for (TLimitRow& r : rows) {
            if (r.rok == in.rok) limitedCodes.insert(rowKey(r.id, 0, r.code));
            r.part->sources.push_back(std::move(r.source));
        }
    }
    // The unit plans' amounts of the budget year, which the module read by unit, task and source
    // as it opened, where the task has no budget-year limit of the source's code: the limit of
    // that year is the same money the unit plans spend, so the year counts it once.
    {
        const QString rokB = m.RokText();
        for (TUndertakingTask* task : taskOf) {
            // Sources of the same code and name count as one, the code's first name (in order) naming a row of its own.
            std::vector<std::pair<const TSourceName*, Decimal>> sums;
            for (const TdtmWPI::TSourceSum& b : m.BudzetBySourceOf(task->id)) {
                const auto zf = sourceOf.constFind(b.idZf);
                if (zf == sourceOf.cend()) continue;
                sums.push_back({&*zf, b.suma});
            }
            std::sort(sums.begin(), sums.end(), [](const auto& a, const auto& b) {
                return std::tie(a.first->kod, a.first->nazwa) < std::tie(b.first->kod, b.first->nazwa);
            });
            TUndertakingPart* part = partOf.value(task->id);
            for (const auto& [zf, suma] : sums) {
                if (limitedCodes.count(rowKey(task->id, 0, zf->code))) continue;
                const auto [at, added] = budgetRowOf.emplace(rowKey(task->id, 0, zf->code), part->sources.size());
                if (added) part->sources.push_back({task->id, rokB, zf->kod, zf->nazwa, suma});
                else part->sources[at->second].kwota += suma;
            }
        }
    }
    // The group split as at R, per part and year.
    if (in.g1 || in.g2) {
        db::Statement st(db, sql.groups);
        QVariantMap p = ctx;
        p.insert(s("G1"), in.g1);
        p.insert(s("G2"), in.g2);
        st.bindAll(p);
        st.execute();
        while (st.next()) {
            TUndertakingPart* part = partOf.value(st.value(0).toInt());
            if (!part) continue;
            auto& sums = part->groups[st.value(1).toString().trimmed()];
            if (sums.first.scale() == 0) sums = {zero(), zero()};
            (st.value(2).toInt() == in.g1 ? sums.first : sums.second) += decimalOf(st.value(6));
        }
    }
    // The classification lines: section, chapter, paragraph and its fourth digit, one a line.
    if (o.klasB) {
        db::Statement st(db, sql.classification);
        st.bindAll(ctx);
        st.execute();
        while (st.next())
            if (TUndertakingTask* t = taskOf.value(st.value(0).toInt())) {
                for (int c = 1; c <= 4; ++c) {
                    t->klasB += st.value(c).toString().trimmed();
                    t->klasB += QLatin1Char(c < 4 ? ' ' : '\n');
                }
            }
    }
    // The liability limits.
    for (TUndertakingTask* t : taskOf) {
        const TAsAt plan = m.PlanOf(t->id);
        t->lim = LiabilityLimit(m.LimitOf(t->id), o.limityWyliczane, t->wartoscK, afterB.value(t->id, zero()), plan.po(), m.NakladyOf(t->id));
    }
    if (contracts) readContracts(db, sql.contracts, ctx, o, accepts, in.umowy);
    return in;
}

std::vector<TUndertakingRow> BuildUndertakingsList(TdtmWPI& m, const TUndertakingOptions& o, const std::function<bool(const TTaskRow&)>& accepts)
{
    return BuildUndertakingsTable(ReadUndertakings(m, o, accepts));
}

}  // namespace tarvo::multiyear
