/*
 * Prepares the data for printing the positions of one unit document and keeps the single print
 * module that holds it. PrepareAll passes one TPWykPrintScope through four steps: the plan sums,
 * the positions with the plan beside them, the sums by paragraph group and the sums by task group.
 * PreparePlanPierw has to run before PrepareWykPozO, which reads its open result to fill
 * PlanPierw. The positions end up in the memory table qryWykPoz_O, and the name lookups are its
 * details, following its current row. AcquireDtmPWykDruk creates the module, dtmPWykDruk hands it
 * out and ReleaseDtmPWykDruk destroys it.
 */
#include "execution/expected/dtmPWykDruk.h"

#include "core/SharedModule.h"
#include "dictionaries/dtmSlwB.h"
#include "dictionaries/tasks/TaskVersionAt.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <QHash>

namespace tarvo::execution {

using data::FieldDef;
using data::FieldType;

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

// The only owner of the module. Acquisitions are not counted, so a single release destroys it for
// every user, and pointers taken from dtmPWykDruk() dangle from then on.
std::unique_ptr<TdtmPWykDruk> g_print;

// ":F0, :F1, ..." for the letters, and their values.
QString flowParams(const QString& flows, QVariantMap& params, const QString& prefix = QStringLiteral("F"))
{
    // Each letter becomes its own bound value: "DW" gives ":F0, :F1" with F0 = D and F1 = W. The
    // prefix lets one statement carry two such lists without their names colliding.
    QStringList names;
    for (int i = 0; i < flows.size(); ++i) {
        const QString n = prefix + QString::number(i);
        names << QLatin1Char(':') + n;
        params.insert(n, QString(flows[i]));
    }
    // An `in ()` without entries is not valid SQL, so one placeholder is still written.
    if (names.isEmpty()) {  // no flow: nothing matches
        names << QLatin1Char(':') + prefix + QLatin1Char('0');
        params.insert(prefix + QLatin1Char('0'), QString());
    }
    return names.join(QStringLiteral(", "));
}

QString partCondition(const QString& part, QVariantMap& params)
{
    // An empty part means no filter and binds nothing. A given part is tested on the outer-joined
    // task, so positions without a valid task version drop out of the print then.
    if (part.isEmpty()) return {};
    params.insert(s("PART"), part);
    return s(" AND zad.TYP_PG = :PART ");
}

void reopen(data::QueryDataSet& q, const QString& sql, const QVariantMap& params)
{
    q.Close();
    // The text is set before the values, so that these go to the parameters of the new statement.
    q.SetSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it) q.SetParam(it.key(), it.value());
    q.Open();
}

// A plan row meets a position of its own flow: an income and an expenditure paragraph may share
// their number (231, dotacje celowe), and "Dochody i Wydatki" prints both.
QString key(const QVariant& flow, const QVariant& d, const QVariant& r, const QVariant& p, const QVariant& p4, const QVariant& task)
{
    // Both sides of the plan match build their key here, so they must pass the values in the same
    // order. Trimming makes padded codes equal, and a null task becomes 0: an income position 010,
    // 01010, 231 with no fourth digit and no task gives "D|010|01010|231||0". The separators keep
    // neighbouring codes from running together.
    return flow.toString().trimmed() + QLatin1Char('|') + d.toString().trimmed() + QLatin1Char('|') + r.toString().trimmed() +
           QLatin1Char('|') + p.toString().trimmed() + QLatin1Char('|') + p4.toString().trimmed() + QLatin1Char('|') +
           QString::number(task.toInt());
}

// The bound values of a statement over the unit document's positions: its id, the date of the
// task versions, the flows and the budget part.
struct TPositionsSql {
    // The callers unpack this struct by position as [params, flows, part]. Swapping `flows` and
    // `part` would still compile, both being strings, and would put each text into the wrong place
    // of the statement.
    QVariantMap params;
    QString flows, part;
};
TPositionsSql positionsSql(const TPWykPrintScope& p)
{
    TPositionsSql q;
    q.params = {{QStringLiteral("ID_PWYK_J"), p.idPwykJ}, {QStringLiteral("DATA"), p.date}};
    // flowParams and partCondition return SQL text and also add their values to q.params; the text
    // and the map have to travel together.
    q.flows = flowParams(p.flows, q.params);
    q.part = partCondition(p.part, q.params);
    return q;
}

// The task version valid at the document's date, one per task.
const QString kTaskJoin = QStringLiteral("left outer join PB_ZADANIA zad on (zad.ID_ZADANIA = wykp.ID_ZADANIA and (zad.ID_UCHWALY >= 0)"
                                         " and (:DATA between zad.DATAH_OD and zad.DATAH_DO)")
                          + dictionaries::LatestTaskVersionAt(QStringLiteral("zad"), QStringLiteral(":DATA")) + QStringLiteral(") ");

}  // namespace

QString PWykPrintFlows(int item)
{
    // An item outside 0 to 3 gives no letters, and the statements built from that return no rows.
    switch (item) {
    case 0: return s("D");
    case 1: return s("W");
    case 2: return s("DW");
    case 3: return s("PR");
    default: return {};
    }
}

TdtmPWykDruk::TdtmPWykDruk(db::Connection& conn)
    : qryPlanPierw(conn), WykPoz_O(conn), qryWykPoz_P(conn), qryWykPoz_Z(conn), tblDzial(conn), tblRozdz(conn), tblParD(conn),
      tblParW(conn), tblParD4(conn), tblParW4(conn), tblZadania(conn), db_(conn)
{
    for (data::QueryDataSet* q : {&qryPlanPierw, &WykPoz_O, &qryWykPoz_P, &qryWykPoz_Z, &tblDzial, &tblRozdz, &tblParD, &tblParW,
                                  &tblParD4, &tblParW4, &tblZadania})
        q->SetReadOnly(true);
    // The names must equal the column names of the statement in PrepareWykPozO, because rows are
    // copied by name and a column without a field here is silently skipped. PlanPierw is the
    // exception: it is filled from the plan, not from that statement.
    qryWykPoz_O.Name = s("qryWykPoz_O");
    qryWykPoz_O.AddField(FieldDef::data(s("PRZEPLYW"), FieldType::String, 1));
    qryWykPoz_O.AddField(FieldDef::data(s("DZIAL"), FieldType::String, 3));
    qryWykPoz_O.AddField(FieldDef::data(s("ROZDZIAL"), FieldType::String, 5));
    qryWykPoz_O.AddField(FieldDef::data(s("PAR"), FieldType::String, 3));
    qryWykPoz_O.AddField(FieldDef::data(s("PAR4"), FieldType::String, 1));
    qryWykPoz_O.AddField(FieldDef::data(s("KOD_Z"), FieldType::String, 15));
    qryWykPoz_O.AddField(FieldDef::data(s("ID_ZADANIA"), FieldType::Integer));
    qryWykPoz_O.AddField(FieldDef::data(s("NAZWA"), FieldType::String, 250));
    qryWykPoz_O.AddField(FieldDef::data(s("GRUPA_WZP"), FieldType::Integer));
    qryWykPoz_O.AddField(FieldDef::data(s("WARTOSC"), FieldType::Float));
    qryWykPoz_O.AddField(FieldDef::data(s("PlanPierw"), FieldType::Float));
    // Opened empty, before the lookups below are attached to it; the rows come with
    // PrepareWykPozO.
    qryWykPoz_O.Open();

    // Names for the templates: details of the current position.
    tblDzial.SetSql(s("select * from S_DZIAL where DZIAL = :DZIAL"));
    tblDzial.SetMasterSource(&qryWykPoz_O, s("DZIAL"), s("DZIAL"));
    tblRozdz.SetSql(s("select * from S_ROZDZ where DZIAL = :DZIAL and ROZDZIAL = :ROZDZIAL"));
    tblRozdz.SetMasterSource(&qryWykPoz_O, s("DZIAL;ROZDZIAL"), s("DZIAL;ROZDZIAL"));
    // Neither this lookup nor tblParW tests the flow of the position, so for a number used on both
    // sides, such as 231, both can hold a row.
    tblParD.SetSql(s("select * from S_PARD where PAR = :PAR"));
    tblParD.SetMasterSource(&qryWykPoz_O, s("PAR"), s("PAR"));
    tblParW.SetSql(s("select * from S_PARW where PAR = :PAR"));
    tblParW.SetMasterSource(&qryWykPoz_O, s("PAR"), s("PAR"));
    tblParD4.SetSql(s("select * from S_PARD4 where PAR4 = :PAR4"));
    tblParD4.SetMasterSource(&qryWykPoz_O, s("PAR4"), s("PAR4"));
    tblParW4.SetSql(s("select * from S_PARW4 where PAR4 = :PAR4"));
    tblParW4.SetMasterSource(&qryWykPoz_O, s("PAR4"), s("PAR4"));
    // :DATA is not among the master fields, so moving through the positions does not supply it;
    // PrepareWykPozO sets it from the print scope.
    tblZadania.SetSql(s("select * from PB_ZADANIA zad where zad.ID_ZADANIA = :ID_ZADANIA and zad.ID_UCHWALY >= 0"
                        " and :DATA between zad.DATAH_OD and zad.DATAH_DO")
                      + dictionaries::LatestTaskVersionAt(QStringLiteral("zad"), QStringLiteral(":DATA")));
    tblZadania.SetMasterSource(&qryWykPoz_O, s("ID_ZADANIA"), s("ID_ZADANIA"));
}

TdtmPWykDruk::~TdtmPWykDruk()
{
    // The lookups are detached and closed before the members are destroyed, so none of them still
    // refers to qryWykPoz_O, whichever is destroyed first.
    for (data::QueryDataSet* q : {&tblDzial, &tblRozdz, &tblParD, &tblParW, &tblParD4, &tblParW4, &tblZadania}) {
        q->SetMasterSource(nullptr, {}, {});
        q->Close();
    }
}

void TdtmPWykDruk::PreparePlanPierw(const TPWykPrintScope& p)
{
    // Sums the unit's budgets with status 9 for the year, counting those whose PB_UCHWALY date is
    // not later than the document's; one dated the same day counts. Several such budgets add up:
    // 100 and 50 under the same codes give 150.
    QVariantMap params{{s("ID_JB"), p.idJb}, {s("ROK"), p.rok}, {s("DATA_PWYK"), p.date}};
    const QString flows = flowParams(p.flows, params);
    // The grouping uses the same six values as key(), with a null task turned into 0, so each key
    // occurs once in the result. A column added to the grouping but not to key() would make rows
    // overwrite each other in PrepareWykPozO.
    reopen(qryPlanPierw,
           s("select poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, coalesce(poz.ID_ZADANIA, 0) ID_ZADANIA, poz.PRZEPLYW,"
             " sum(poz.WARTOSC) WARTOSC from PB_BUDZET_J_POZ poz join PB_BUDZET_J bj on poz.IDSPRAW = bj.IDSPRAW"
             " join PB_UCHWALY u on bj.ID_UCHWALY = u.ID_UCHWALY"
             " where bj.ID_JB = :ID_JB and bj.STATUS = 9 and bj.ROK = :ROK and poz.PRZEPLYW in (") +
               flows +
               s(") and u.DATA_U <= :DATA_PWYK"
                 " group by poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, coalesce(poz.ID_ZADANIA, 0), poz.PRZEPLYW"),
           params);
}

void TdtmPWykDruk::PrepareWykPozO(const TPWykPrintScope& p)
{
    auto [params, flows, part] = positionsSql(p);
    // The memory table takes its rows in the order of this statement, so the sort here is the
    // order of the print: with byTask the task code precedes the paragraph, otherwise it follows
    // it.
    reopen(WykPoz_O,
           s("select wykp.WARTOSC, wykp.PRZEPLYW, wykp.DZIAL, wykp.ROZDZIAL, wykp.PAR, wykp.PAR4, zad.KOD_Z,"
             " coalesce(wykp.ID_ZADANIA, 0) ID_ZADANIA, zad.NAZWA, zad.GRUPA_WZP from PB_PWYK_J_POZ wykp ") +
               kTaskJoin + s("where wykp.ID_PWYK_J = :ID_PWYK_J and wykp.PRZEPLYW in (") + flows + s(") ") + part +
               (p.byTask ? s(" order by wykp.PRZEPLYW, wykp.DZIAL, wykp.ROZDZIAL, zad.KOD_Z, wykp.PAR, wykp.PAR4")
                         : s(" order by wykp.PRZEPLYW, wykp.DZIAL, wykp.ROZDZIAL, wykp.PAR, wykp.PAR4, zad.KOD_Z")),
           params);
    // Stays empty when PreparePlanPierw has not left its query open; the positions are then still
    // printed, but without a plan amount.
    QHash<QString, double> plan;
    if (qryPlanPierw.Active()) {
        data::QueryDataSet& q = qryPlanPierw;
        // Field positions are looked up once here rather than by name for each row.
        const int f = q.FieldByName("PRZEPLYW").Index(), d = q.FieldByName("DZIAL").Index(), r = q.FieldByName("ROZDZIAL").Index(),
                  pa = q.FieldByName("PAR").Index(), p4 = q.FieldByName("PAR4").Index(), t = q.FieldByName("ID_ZADANIA").Index(),
                  w = q.FieldByName("WARTOSC").Index();
        for (int row = 0; row < q.RecordCount(); ++row)
            plan.insert(key(q.ValueAt(row, f), q.ValueAt(row, d), q.ValueAt(row, r), q.ValueAt(row, pa), q.ValueAt(row, p4),
                            q.ValueAt(row, t)),
                        q.ValueAt(row, w).toDouble());
    }
    data::MemTable& o = qryWykPoz_O;
    o.DisableControls();
    o.EmptyTable();
    data::QueryDataSet& src = WykPoz_O;
    const int n = src.FieldCount();
    std::vector<data::Field*> targets;
    // One entry per column of the statement, null where the memory table has no field of that
    // name; the copy loop relies on this matching order and tests for null.
    for (int i = 0; i < n; ++i) targets.push_back(o.FindField(src.FieldAt(i).Def().name));
    data::Field& planField = o.FieldByName("PlanPierw");
    for (src.First(); !src.Eof(); src.Next()) {
        o.Append();
        for (int i = 0; i < n; ++i)
            if (targets[size_t(i)]) targets[size_t(i)]->SetValue(src.FieldAt(i).Value());
        // The loop runs over positions, so a plan row that no position matches adds nothing to the
        // print.
        const auto it = plan.constFind(key(src.FieldByName("PRZEPLYW").Value(), src.FieldByName("DZIAL").Value(),
                                           src.FieldByName("ROZDZIAL").Value(),
                                           src.FieldByName("PAR").Value(), src.FieldByName("PAR4").Value(),
                                           src.FieldByName("ID_ZADANIA").Value()));
        // A position without a plan row keeps PlanPierw without a value, which differs from a plan
        // of 0.
        if (it != plan.constEnd()) planField.SetAsFloat(*it);
        o.Post();
    }
    // All rows are copied by now, so the source can be closed; qryPlanPierw stays open.
    src.Close();
    o.First();
    o.EnableControls();
    tblZadania.SetParam(s("DATA"), p.date);
}

void TdtmPWykDruk::PrepareWykPozP(const TPWykPrintScope& p)
{
    // The groups are inner joined, so a position whose paragraph belongs to no valid group is left
    // out. One that belongs to several groups counts in each: 100 held by a group and by its
    // parent level gives 100 in both rows, so the rows must not be added across levels.
    auto [params, flows, part] = positionsSql(p);
    // A position belongs to the print groups of its own flow that hold its paragraph on the
    // document's day and take its fourth digit: an income and an expenditure paragraph may share
    // their number, and groups of other years stand beside this year's.
    reopen(qryWykPoz_P,
           s("select sum(wykp.WARTOSC) WARTOSC, wykp.PRZEPLYW, wykp.DZIAL, wykp.ROZDZIAL, sgrp.KOD_GRPAR KOD_GRPAR, sgrp.KOD_R,"
             " sgrp.LEVEL_GRP, sgrp.NAZWA from PB_PWYK_J_POZ wykp join PB_GRUPY_PAR grp on wykp.PAR = grp.PAR"
             " and :DATA between grp.DATA_OD and grp.DATA_DO"
             " join PB_S_GRUPY_PAR_X sgrp on sgrp.ID_GRPAR = grp.ID_GRPAR and sgrp.RODZAJ = 0 and sgrp.PRZEPLYW = wykp.PRZEPLYW"
             " and :DATA between sgrp.DATA_OD and sgrp.DATA_DO and sgrp.PAR4GSET like '%' || wykp.PAR4 || '%' ") +
               kTaskJoin + s("where wykp.ID_PWYK_J = :ID_PWYK_J and wykp.PRZEPLYW in (") + flows + s(") ") + part +
               s(" group by wykp.PRZEPLYW, wykp.DZIAL, wykp.ROZDZIAL, sgrp.KOD_GRPAR, sgrp.KOD_R, sgrp.LEVEL_GRP, sgrp.NAZWA"
                 " order by wykp.PRZEPLYW, wykp.DZIAL, wykp.ROZDZIAL, sgrp.KOD_R, sgrp.LEVEL_GRP, sgrp.KOD_GRPAR"),
           params);
}

void TdtmPWykDruk::PrepareWykPozZ(const TPWykPrintScope& p)
{
    auto [params, flows, part] = positionsSql(p);
    // A second list with the same letters under the names G0, G1 and so on, for the flow of the
    // paragraph group; F0, F1 remain for the flow of the position.
    const QString groupFlows = flowParams(p.flows, params, s("G"));
    // The task group is outer joined, so positions whose task has no group, or which have no task,
    // are summed in a row with a null KOD. The paragraph groups are inner joined and do leave out
    // positions whose paragraph is in none.
    reopen(qryWykPoz_Z,
           s("select sum(wykp.WARTOSC) WARTOSC, wykp.PRZEPLYW, wykp.DZIAL, wykp.ROZDZIAL, grz.KOD, grz.NAZWA"
             " from PB_PWYK_J_POZ wykp join PB_GRUPY_PAR grp on grp.PAR = wykp.PAR"
             " join PB_S_GRUPY_PAR sgrp on sgrp.ID_GRPAR = grp.ID_GRPAR ") +
               kTaskJoin + s("left outer join PB_S_GRUPYZ grz on zad.GRUPA_WZP = grz.ID_GRZ") +
               s(" where wykp.ID_PWYK_J = :ID_PWYK_J and wykp.PRZEPLYW in (") + flows + s(") and sgrp.PRZEPLYW in (") +
               groupFlows + s(") ") + part +
               s(" group by wykp.PRZEPLYW, wykp.DZIAL, wykp.ROZDZIAL, grz.KOD, grz.NAZWA"
                 " order by wykp.PRZEPLYW, wykp.DZIAL, wykp.ROZDZIAL, grz.KOD"),
           params);
}

void TdtmPWykDruk::PrepareAll(const TPWykPrintScope& p)
{
    PreparePlanPierw(p);
    PrepareWykPozO(p);
    // This step and the next read the database through their own queries and depend on neither the
    // earlier steps nor each other.
    PrepareWykPozP(p);
    PrepareWykPozZ(p);
}

// Null before the first successful acquisition and after a release.
TdtmPWykDruk* dtmPWykDruk() { return g_print.get(); }

bool AcquireDtmPWykDruk()
{
    // A repeated call changes nothing and reports success.
    if (g_print) return true;
    try {
        // The holder lasts only for this block, while the module goes on using the connection
        // taken from the dictionaries, so that connection must outlive the module.
        dictionaries::TDtmSlwBHolder hold;
        if (!hold) throw std::runtime_error("dictionaries");
        // Assigned only once the constructor has finished, so after a failure g_print is still
        // null and a later call can try again. The exception's own text is not shown; the user
        // gets the general message below.
        g_print = std::make_unique<TdtmPWykDruk>(dictionaries::dtmSlwB()->DB());
        return true;
    } catch (...) {
        ui::dialogs().error(core::kModuleOpenFailed + s(" [dtmPWykDruk]"));
        return false;
    }
}

bool ReleaseDtmPWykDruk()
{
    try {
        // Releasing when nothing was acquired does nothing and also returns true.
        g_print.reset();
        return true;
    } catch (...) {
        ui::dialogs().error(s("Niepowodzenie przy zwalnianiu zasobów modułu.") + s(" [dtmPWykDruk]"));
        return false;
    }
}

}  // namespace tarvo::execution
