// The organ plan of a county: 60 units of 5,000 positions each under the budget resolution and
// three adopted changes, and an open change whose final unit plans are chosen. "Licz plan
// organu" opens the four levels with their comparison datasets and the sums by unit type; the
// verification sums the limit's three amounts ($TARVO_COUNTY_UNITS sets the county's size). The
// yardstick is the bare client running the best statements written here by hand for the same rows
// (driven from the chosen versions or the resolutions through the indexes), every row fetched;
// both sides run in turns in each iteration and their rows are checked equal; vs_bare is the
// median of our time over the yardstick's.
#include "BenchMain.h"
#include "BareFetch.h"
#include "ModuleOnCopy.h"
#include "support/CountyData.h"

#include "core/mainwindow/dmMain.h"
#include "organ_budget/resolutions/KontrolaB.h"
#include "organ_budget/plan/dtmBudzetO.h"
#include "platform/db/Connection.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace tarvo;

namespace {

struct Setup : bench::ModuleOnCopy {
    const test::County& county;
    organ_budget::TdtmBudzetO* module = nullptr;

    explicit Setup(const test::County& c) : bench::ModuleOnCopy(c.path), county(c)
    {
        start(c.spec.rokb);
        organ_budget::SetBudzetOContext({[this] { return dm.get(); }, {}});
        if (!organ_budget::AcquireDtmBudzetO()) return;
        module = organ_budget::dtmBudzetO();
        if (!dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), c.openChange.id)) {
            module = nullptr;
            return;
        }
        module->qryBudzetO.Open();
        module->qryBudzetO.Locate(QStringLiteral("IDSPRAW"), c.openChange.organVersion);
        module->LoadPlanyJ();
        module->ScreenFlow = QStringLiteral("W");
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty());
    return s;
}

using bench::Bare;
using bench::fetchBare;

// ---- the yardstick: the same answer by the best statements written by hand ----

// "col IN (:P0, :P1, ...)" over the ids, in lists of at most 1,500 joined by OR; the values go to
// `params`.
QString inList(const QString& column, const std::vector<int>& ids, const QString& prefix, QVariantMap& params)
{
    QStringList lists;
    for (size_t from = 0; from < ids.size(); from += 1500) {
        QStringList names;
        for (size_t i = from; i < std::min(ids.size(), from + 1500); ++i) {
            names << QStringLiteral(":%1%2").arg(prefix).arg(i);
            params.insert(QStringLiteral("%1%2").arg(prefix).arg(i), ids[i]);
        }
        lists << QStringLiteral("%1 IN (%2)").arg(column, names.join(QStringLiteral(", ")));
    }
    return lists.isEmpty() ? QStringLiteral("1 = 0") : QStringLiteral("(%1)").arg(lists.join(QStringLiteral(" OR ")));
}

// The columns of one level: the aggregate's select list and keys, and the keys of the comparisons.
struct LevelColumns {
    QString select, groupBy, orderBy, compare, execution;
};

const LevelColumns kLevels[] = {
    {QStringLiteral("poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA, bj.ID_JB, zad.KOD_Z, jb.KOD_JB, poz.PRZEPLYW"),
     QStringLiteral("poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA, bj.ID_JB, zad.KOD_Z, jb.KOD_JB, poz.PRZEPLYW"),
     QStringLiteral("poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, jb.KOD_JB, zad.KOD_Z"),
     QStringLiteral("poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA, bj.ID_JB, poz.PRZEPLYW"),
     QStringLiteral("poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA, wykj.ID_JB, poz.PRZEPLYW")},
    {QStringLiteral("poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, CAST(NULL AS VARCHAR(15))"),
     QStringLiteral("poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4"), QStringLiteral("1, 2, 3, 4, 5"),
     QStringLiteral("poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4"),
     QStringLiteral("poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4")},
    {QStringLiteral("poz.PRZEPLYW, poz.DZIAL, CAST(NULL AS VARCHAR(5)), CAST(NULL AS VARCHAR(3)), CAST(NULL AS VARCHAR(1)),"
                    " CAST(NULL AS VARCHAR(15))"),
     QStringLiteral("poz.PRZEPLYW, poz.DZIAL"), QStringLiteral("1, 2"), QStringLiteral("poz.PRZEPLYW, poz.DZIAL"),
     QStringLiteral("poz.PRZEPLYW, poz.DZIAL")},
    {QStringLiteral("poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, CAST(NULL AS VARCHAR(3)), CAST(NULL AS VARCHAR(1)), CAST(NULL AS VARCHAR(15))"),
     QStringLiteral("poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL"), QStringLiteral("1, 2, 3"), QStringLiteral("poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL"),
     QStringLiteral("poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL")},
};

// The adopted plans of the year before the resolution (as at its DATA_UOD), from its resolutions.
const QString kEarlierFrom = QStringLiteral(
    " FROM PB_UCHWALY u JOIN PB_BUDZET_J bj ON bj.ID_UCHWALY = u.ID_UCHWALY JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = bj.IDSPRAW");
const QString kEarlierWhere = QStringLiteral(
    " WHERE u.ROKB = :ROK AND bj.STATUS = 9 AND u.ID_UCHWALY <> :ID_UCHWALY"
    " AND (u.DATA_U < :DATA_U OR (u.DATA_U = :DATA_U AND u.KOLEJ_U < :KOLEJ_U))");

// What "Licz plan organu" reads, in the module's order of datasets: the execution documents, per
// level the plan before, the plan of the year before, the execution and the aggregate, then the
// sums by unit type. Each is driven from the chosen versions (or the resolutions) through indexes.
std::vector<Bare> yardstick(organ_budget::TdtmBudzetO& m)
{
    const organ_budget::TUchwala u = m.CurrentUchwala();
    const std::vector<int> chosen = m.ChosenSet();
    const QVariantMap chain{{QStringLiteral("ROK"), u.rokb},
                            {QStringLiteral("ID_UCHWALY"), u.idUchwaly},
                            {QStringLiteral("DATA_U"), u.dataU},
                            {QStringLiteral("KOLEJ_U"), u.kolejU}};
    std::vector<Bare> out{{QStringLiteral("SELECT * FROM PB_PWYK WHERE DATA_PWYK <= :D AND ROKB = :R ORDER BY DATA_PWYK DESC"),
                           {{QStringLiteral("D"), u.dataU},
                            {QStringLiteral("R"), u.isPlan() ? QString::number(u.rokb.toInt() - 1) : u.rokb}}}};
    const int idPWyk = m.qryPWykMain.IsEmpty() ? 0 : m.qryPWykMain.ValueAt(0, m.qryPWykMain.FieldByName("ID_PWYK").Index()).toInt();
    for (const LevelColumns& l : kLevels) {
        out.push_back({QStringLiteral("SELECT %1, SUM(poz.WARTOSC)").arg(l.compare) + kEarlierFrom + kEarlierWhere +
                           QStringLiteral(" GROUP BY %1").arg(l.compare),
                       chain});
        out.push_back({QStringLiteral("SELECT %1, SUM(poz.WARTOSC) FROM PB_BUDZET_J bj JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = bj.IDSPRAW"
                                      " WHERE bj.ROK = :ROK AND bj.STATUS = 9 GROUP BY %1")
                           .arg(l.compare),
                       {{QStringLiteral("ROK"), QString::number(u.rokb.toInt() - 1)}}});
        out.push_back({QStringLiteral("SELECT %1, SUM(poz.WARTOSC) FROM PB_PWYK_J wykj JOIN PB_PWYK_J_POZ poz ON poz.ID_PWYK_J = wykj.ID_PWYK_J"
                                      " WHERE wykj.ID_PWYK = :ID_PWYK GROUP BY %1")
                           .arg(l.execution),
                       {{QStringLiteral("ID_PWYK"), idPWyk}}});
        QVariantMap params{{QStringLiteral("DATA"), u.dataUod}};
        const QString where = inList(QStringLiteral("poz.IDSPRAW"), chosen, QStringLiteral("IDS"), params);
        out.push_back({QStringLiteral("SELECT %1, SUM(poz.WARTOSC) FROM PB_BUDZET_J_POZ poz JOIN PB_BUDZET_J bj ON bj.IDSPRAW = poz.IDSPRAW"
                                      " JOIN PB_S_JB jb ON jb.ID_JB = bj.ID_JB LEFT JOIN PB_ZADANIA zad ON zad.ID_ZADANIA = poz.ID_ZADANIA"
                                      " AND :DATA BETWEEN zad.DATAH_OD AND zad.DATAH_DO AND zad.ID_UCHWALY >= 0"
                                      " WHERE %2 GROUP BY %3 ORDER BY %4")
                           .arg(l.select, where, l.groupBy, l.orderBy),
                       params});
    }
    // The sums by unit type: the linked plans, and for a change the adopted ones before it (as at DATA_UOD).
    const QString linked = QStringLiteral(
        "SELECT '%1', poz.PRZEPLYW, jb.TYP_JB, SUM(poz.WARTOSC) FROM (SELECT DISTINCT ID_BUD_J FROM PB_BUDZET_O_J WHERE IDSPRAW = :V) oj"
        " JOIN PB_BUDZET_J bj ON bj.IDSPRAW = oj.ID_BUD_J JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = bj.IDSPRAW"
        " JOIN PB_S_JB jb ON jb.ID_JB = bj.ID_JB GROUP BY jb.TYP_JB, poz.PRZEPLYW");
    QVariantMap sums = chain;
    sums.insert(QStringLiteral("V"), m.SelectedVersion());
    sums.insert(QStringLiteral("DATA_U"), u.dataUod);
    if (u.isPlan()) {
        out.push_back({linked.arg(QLatin1Char('P')) + QStringLiteral(" ORDER BY 3, 2, 1"), sums});
    } else {
        out.push_back({linked.arg(QLatin1Char('Z')) + QStringLiteral(" UNION SELECT 'P', poz.PRZEPLYW, jb.TYP_JB, SUM(poz.WARTOSC)") +
                           kEarlierFrom + QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB = bj.ID_JB") + kEarlierWhere +
                           QStringLiteral(" GROUP BY jb.TYP_JB, poz.PRZEPLYW ORDER BY 3, 2, 1"),
                       sums});
    }
    return out;
}

void CalcPlanOrganu(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.module) {
        state.SkipWithError("the organ budget module did not open");
        return;
    }
    organ_budget::TdtmBudzetO& m = *s.module;
    m.CalcPlanOrganu();
    const std::vector<Bare> statements = yardstick(m);
    const std::vector<data::QueryDataSet*> datasets{&m.qryPWykMain, &m.qryPlanPoZ, &m.qryUbR, &m.qryPWykZ, &m.qryBOrg0, &m.qryPlanPar,
                                                   &m.qryUbRP, &m.qryPWykP, &m.qryBOrgPar, &m.qryPlanDzial, &m.qryUbRD, &m.qryPWykD,
                                                   &m.qryBOrgDzial, &m.qryPlanRozdz, &m.qryUbRR, &m.qryPWykR, &m.qryBOrgRozdz, &m.qryBOsumy};
    bench::Turns turns;
    bench::Answer ours, bare;
    for (auto _ : state) {
        std::vector<bench::BareRows> fetched;
        turns.run([&] { m.CalcPlanOrganu(); }, [&] { fetched = fetchBare(m.DB(), statements); });
        bare = bench::AnswerOf(fetched);
        ours = {};
        for (data::QueryDataSet* ds : datasets) ours = ours + bench::AnswerOfAllRows(*ds);
        if (!bench::SameAnswer(state, ours, bare)) return;
    }
    state.counters["rows"] = benchmark::Counter(double(bare.rows));
    state.counters["positions_rows"] = benchmark::Counter(double(m.qryBOrg0.RecordCount()));
    turns.report(state);
}

void Weryfikacja(benchmark::State& state)
{
    Setup& s = setup();
    const test::County& c = s.county;
    organ_budget::TKontrolaB k(s.dm->DB, c.openChange.organVersion, c.openChange.id);
    if (!k.OpenResolution()) {
        state.SkipWithError("no resolution");
        return;
    }
    // The yardstick: the counted plans found first (the linked ones and the adopted ones before
    // the resolution, each once, of units whose type is not of the budget kind), their positions
    // read once through their index and summed by paragraph, digit and flow, and the groups joined
    // to those few sums; the funds summed from the same sums.
    const QString counted = QStringLiteral(
        "SELECT poz.PAR, poz.PAR4, poz.PRZEPLYW, SUM(CAST(poz.WARTOSC AS NUMERIC(18,4))) AS W FROM"
        " (SELECT DISTINCT bj.IDSPRAW FROM (SELECT ID_BUD_J AS IDSPRAW FROM PB_BUDZET_O_J WHERE IDSPRAW = :IDSPRAW"
        " UNION SELECT e.IDSPRAW FROM PB_UCHWALY u JOIN PB_BUDZET_J e ON e.ID_UCHWALY = u.ID_UCHWALY"
        " WHERE u.ROKB = :ROK AND e.STATUS = 9 AND u.ID_UCHWALY <> :ID_UCHWALY"
        " AND (u.DATA_U < :DATA_U OR (u.DATA_U = :DATA_U AND u.KOLEJ_U < :KOLEJ_U))) c"
        " JOIN PB_BUDZET_J bj ON bj.IDSPRAW = c.IDSPRAW JOIN PB_UCHWALY uchw ON uchw.ID_UCHWALY = bj.ID_UCHWALY"
        " JOIN PB_S_JB jb ON jb.ID_JB = bj.ID_JB JOIN PB_S_JB_TYPY jbt ON jbt.TYP_JB = jb.TYP_JB AND jbt.BUDZET = 0) p"
        " JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = p.IDSPRAW GROUP BY 1, 2, 3");
    const QString sum = QStringLiteral("SUM(CASE WHEN sgrp.KOD_0 = '%1' AND sgrp.PAR4Gset LIKE '%'||s.PAR4||'%' THEN s.W ELSE 0 END)");
    const QVariantMap values = k.ParamsOf(k.CurrentStatement());
    const std::vector<Bare> statements{
        {QStringLiteral("WITH s AS (") + counted + QStringLiteral(") SELECT ") + sum.arg(QStringLiteral("B000")) + QStringLiteral(", ") +
             sum.arg(QStringLiteral("DB00")) +
             QStringLiteral(", (SELECT SUM(W) FROM s WHERE PAR = '955') FROM s"
                            " JOIN PB_GRUPY_PAR grp ON grp.PAR = s.PAR AND :DATA_U BETWEEN grp.DATA_OD AND grp.DATA_DO"
                            " JOIN PB_S_GRUPY_PAR_X sgrp ON sgrp.ID_GRPAR = grp.ID_GRPAR AND sgrp.RODZAJ = 0"
                            " AND :DATA_U BETWEEN sgrp.DATA_OD AND sgrp.DATA_DO AND sgrp.KOD_0 IN ('B000', 'DB00')"
                            " AND sgrp.PRZEPLYW = s.PRZEPLYW"),
         values}};
    bench::Turns turns;
    for (auto _ : state) {
        bench::Answer bare, current;
        organ_budget::TKontrolaVerdict v;
        std::vector<bench::BareRows> fetched;
        turns.run([&] { v = k.Verify(); }, [&] { fetched = fetchBare(s.dm->DB, statements); });
        bare = bench::AnswerOf(fetched);
        current.add(QVariant::fromValue(v.pWb));
        current.add(QVariant::fromValue(v.pDb));
        current.add(QVariant::fromValue(v.NWs));
        current.endRow();
        if (!bench::SameAnswer(state, current, bare)) return;
    }
    turns.report(state);
}

}  // namespace

BENCHMARK(CalcPlanOrganu)->Unit(benchmark::kMillisecond)->Apply(tarvo::bench::RunFor<5>);
BENCHMARK(Weryfikacja)->Unit(benchmark::kMillisecond)->Apply(tarvo::bench::RunFor<5>);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::None, [] { setup(); }, [] { organ_budget::ReleaseDtmBudzetO(); });
}
