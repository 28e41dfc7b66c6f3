#include "organ_budget/reports/BudzetOZadania.h"

#include "core/mainwindow/dmMain.h"
#include "dictionaries/tasks/TaskRowsSql.h"
#include "dictionaries/tasks/TaskVersionAt.h"

namespace tarvo::organ_budget {

namespace {

const QString kPropertyTasks = QStringLiteral(" AND poz.PRZEPLYW= 'W' AND zad.RODZAJ='M' ");

// The programme's status of the kind's tasks.
QString programmeLine(int kind)
{
    return kind == rkWPI ? QStringLiteral(" AND zad.STATUS_WPI=1 ") : QStringLiteral(" AND zad.STATUS_WPI<>1 ");
}

// The task groups chosen on the page "Zadania" ("Wybrane grupy zadań"); empty for all.
std::vector<int> chosenTaskGroups(const TBudzetODruk& d)
{
    std::vector<int> ids;
    if (!d.Selections || !d.Selections->Chosen(skGrZ)) return ids;
    for (const QString& key : d.Selections->GetSelectionList(skGrZ))
        if (bool ok = false; key.toInt(&ok), ok) ids.push_back(key.toInt());
    return ids;
}

// The tasks of the chosen groups, the group ids bound as parameters.
QStringList taskGroupFilter(TBudzetODruk& d, const std::vector<int>& groups)
{
    if (groups.empty()) return {};
    const TBoundList l = BindIds(QStringLiteral("ID_GRZ"), groups, QStringLiteral("GRZ_"));
    d.ListParams.insert(l.params);
    return {QStringLiteral(" AND zad.ID_ZADANIA IN( SELECT ID_ZADANIA FROM PB_GRUPY_Z "), QStringLiteral(" WHERE ") + l.condition + QStringLiteral(" ) ")};
}

// The unit-type, budget-part and task-group filters, in this order.
QStringList optionFilters(TBudzetODruk& d, const std::vector<int>& groups)
{
    return d.UnitTypeFilter() + d.PartFilter() + taskGroupFilter(d, groups);
}

// Binds the standard parameters, the list values and any `extra` ones, and puts the statement in.
void bind(TBudzetODruk& d, TReportQuery& q, const QVariantMap& extra = {})
{
    d.SetParamsSQL(q);
    q.params.insert(extra);
    d.Apply(q);
}

// The positions of the kind's tasks (kinds 7 and 13), in flow, unit, task and classification order.
void buildPositions(TBudzetODruk& d, int kind, const QStringList& filters)
{
    TReportQuery& q = d.qryBO;
    q.Reset({QStringLiteral(" SELECT bj.ID_UCHWALY, poz.WARTOSC, poz.PRZEPLYW, "), QStringLiteral(" poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, "),
             QStringLiteral(" poz.IDD as IDD, "), QStringLiteral(" zad.RODZAJ, "),
             QStringLiteral(" zad.KOD_Z, zad.GRUPA_WZP, jb.KOD_JB, poz.ID_ZADANIA, bj.ID_JB, zad.NAZWA "),
             QStringLiteral(" FROM PB_BUDZET_J_POZ poz "), QStringLiteral(" JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "),
             QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB ")});
    q.sql.Add(d.TaskJoin());
    q.sql.Add(QStringLiteral(" WHERE ( "));
    q.sql.Add(d.LinkedPlans());
    if (d.Choices.pokazPozycje == 1) q.sql.Add(d.EarlierPlans(false));
    q.sql.Add({QStringLiteral(" ) "), kPropertyTasks, programmeLine(kind)});
    q.sql.Add(filters);
    q.sql.Add(QStringLiteral(" ORDER BY poz.PRZEPLYW, jb.KOD_JB, zad.KOD_Z, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4 "));
}

// The unit and the task name of the current task row, as datasets of the print's own that follow
// qryBOr (the units query of the dictionaries module is never tied to a dataset of this print).
void buildNames(TBudzetODruk& d)
{
    d.qryBOrJB.Reset({QStringLiteral(" SELECT jb.ID_JB, jb.KOD_JB, jb.NAZWA FROM PB_S_JB jb "), QStringLiteral(" WHERE jb.ID_JB = :ID_JB ")});
    d.qryBOrZad.Reset({QStringLiteral(" SELECT zad.ID_ZADANIA, zad.KOD_Z, zad.NAZWA FROM PB_ZADANIA zad "),
                       QStringLiteral(" WHERE zad.ID_ZADANIA = :ID_ZADANIA "),
                       QStringLiteral(" AND (:DATA_U between zad.DATAH_OD and zad.DATAH_DO) and (zad.ID_UCHWALY>=0) ")
                           + dictionaries::LatestTaskVersionAt(QStringLiteral("zad"), QStringLiteral(":DATA_U"))});
    for (auto [q, key] : {std::pair{&d.qryBOrJB, QStringLiteral("ID_JB")}, std::pair{&d.qryBOrZad, QStringLiteral("ID_ZADANIA")}}) {
        q->master = &d.qryBOr.ds;
        q->masterFields = key;
        q->linkFields = key;
        bind(d, *q);
        q->ds.SetMasterSource(&d.qryBOr.ds, key, key);
        q->ds.Open();
    }
}

// The positions keep to the task of qryBOr's current row: refiltered whenever that row changes.
void followTaskRows(TBudzetODruk& d)
{
    d.qryBOr.ds.AfterScroll = [&d](data::DataSet&) {
        if (d.InvestmentTaskFilter == 1 && d.qryBO.ds.Active()) d.qryBO.ds.Refilter();
    };
}

// "Zestawienie zadań".
TKindBuild buildTaskList(TBudzetODruk& d)
{
    const TUchwala& u = d.Ctx.current;
    const std::vector<int> groups = chosenTaskGroups(d);
    TReportQuery& z = d.qryBOZad;
    z.Reset({QStringLiteral(" SELECT bj.ID_UCHWALY, sum(poz.WARTOSC) AS WARTOSC, poz.DZIAL, poz.ROZDZIAL, "),
             QStringLiteral(" poz.ID_ZADANIA, zad.KOD_Z, zad.GRUPA_WZP, sgrz.NAZWA NAZWA_WZP, sgrz.KOD KOD_WZP, zad.NAZWA "),
             QStringLiteral(" FROM PB_BUDZET_J_POZ poz "), QStringLiteral(" JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW ")});
    z.sql.Add(d.TaskJoin());
    z.sql.Add({QStringLiteral(" LEFT JOIN PB_S_GRUPYZ sgrz ON sgrz.ID_GRZ=zad.GRUPA_WZP "), QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB "),
               QStringLiteral(" WHERE 1=1 ")});
    if (!d.Choices.zadaniaWPI) z.sql.Add(QStringLiteral(" AND zad.STATUS_WPI <> 1 "));
    z.sql.Add(taskGroupFilter(d, groups));
    z.sql.Add(kPropertyTasks);
    z.sql.Add(d.UnitTypeFilter());
    z.sql.Add(d.PartFilter());
    z.sql.Add(QStringLiteral(" AND (") + d.LinkedCondition() + QLatin1Char(' '));
    if (d.Choices.pokazPozycje == 1) z.sql.Add(QStringLiteral(" OR ") + d.EarlierCondition(false) + QLatin1Char(' '));
    z.sql.Add({QStringLiteral(" ) "),
               QStringLiteral(" GROUP BY poz.DZIAL, poz.ROZDZIAL, poz.ID_ZADANIA, zad.KOD_Z, zad.GRUPA_WZP, sgrz.KOD, zad.NAZWA, sgrz.NAZWA, bj.ID_UCHWALY "),
               QStringLiteral(" ORDER BY sgrz.KOD, poz.DZIAL, poz.ROZDZIAL, zad.KOD_Z, bj.ID_UCHWALY ")});
    // The qryBO position lists of the comparison and execution details keep to the same tasks.
    d.ExecutionList = optionFilters(d, groups);
    d.ComparisonList = d.ExecutionList;

    // The plan before by task: every adopted unit plan of the current year's earlier resolutions,
    // also for a plan resolution, whatever the units and parts of the report; of expenditure only,
    // as the list is: the rows meet it by task, section and chapter alone, so a task's income
    // there must never stand for its plan.
    TReportQuery& before = d.qryBOPoZZad;
    before.sql.Add(QStringLiteral(" AND poz.PRZEPLYW = 'W' "));
    before.sql.Add(QStringLiteral(" GROUP BY poz.DZIAL, poz.ROZDZIAL, poz.ID_ZADANIA, poz.PRZEPLYW "));
    before.params.clear();
    bind(d, before,
         {{QStringLiteral("ROK"), u.rokb}, {QStringLiteral("ID_UCHWALY"), u.idUchwaly}, {QStringLiteral("KOLEJ_U"), u.kolejU},
          {QStringLiteral("DATA_U"), u.dataU}, {QStringLiteral("StatusU"), 9}});

    if (!z.ds.FindField(QStringLiteral("Zwiekszenie"))) {
        AddPlanFields(z.ds, &before.ds, nullptr, nullptr, QStringLiteral("ID_ZADANIA;DZIAL;ROZDZIAL"));
        TdtmBudzetO* module = &d.Module();
        z.ds.OnCalcFields = [module](data::DataSet& ds) { CalcPlanFields(ds, module->CalcOptions()); };
    }
    bind(d, z);
    d.Links[QStringLiteral("frDBDataSet2")] = &z.ds;
    before.ds.Close();
    before.ds.Open();
    z.ds.Close();
    z.ds.Open();
    return {};
}

// "WPI" and "Zadania inwestycyjne (jednoroczne)", multi-year financing layout.
void buildMultiYear(TBudzetODruk& d, int kind, const QStringList& filters)
{
    const int year = d.Ctx.current.rokb.toInt();
    TReportQuery& r = d.qryBOr;
    r.Reset({QStringLiteral(" SELECT pWPI.KOD AS KOD_WPI, jb.KOD_JB, zad.KOD_Z, zad.ID_ZADANIA, zad.ID_JB, zad.ZAD_PARENT, "),
             QStringLiteral("        zp.KOD_Z AS KOD_PARENT, zr.ID_ZRFIN, zr.KOD_ZRFIN, zr.NAZWA, ")});
    r.sql.Add(MultiYearColumns());
    r.sql.Add({QStringLiteral(" FROM PB_ZADANIA zad "), QStringLiteral(" JOIN PB_S_JB jb ON zad.ID_JB=jb.ID_JB "),
               QStringLiteral(" LEFT OUTER JOIN PB_S_PROGRAMY_WPI pWPI on zad.ID_PROG = pWPI.ID_PROG "),
               QStringLiteral(" LEFT OUTER JOIN PB_ZADANIA zp ON zad.ZAD_PARENT = zp.ID_ZADANIA "),
               QStringLiteral(" LEFT OUTER JOIN PB_ZADANIA_K zk ON zad.ID_ZADANIA = zk.ID_ZADANIA "),
               QStringLiteral(" JOIN PB_S_ZRFIN zr ON zr.ID_ZRFIN=zk.ID_ZF "), QStringLiteral(" WHERE "),
               kind == rkWPI ? QStringLiteral(" zad.STATUS_WPI=1 ") : QStringLiteral(" zad.STATUS_WPI<>1 "),
               // Property tasks only, as in the layout by plan positions.
               QStringLiteral(" AND zad.RODZAJ='M' "),
               QStringLiteral(" AND (:DATA_U between zad.DATAH_OD and zad.DATAH_DO) and (zad.ID_UCHWALY>=0) ")
                   + dictionaries::LatestTaskVersionAt(QStringLiteral("zad"), QStringLiteral(":DATA_U"))});
    r.sql.Add(filters);
    r.sql.Add({QStringLiteral(" AND zk.RODZAJ IN ('U', 'P') "),
               QStringLiteral(" AND ") + dictionaries::EveryTasksOwnRows(QStringLiteral("zk")) + QLatin1Char(' '),
               QStringLiteral(" AND zk.ROKB <= :ROKB ")});

    // The same outlays by financing source over every listed task.
    TReportQuery& s = d.qryBOZrF;
    QStringList lines = r.sql.Lines();
    lines[0] = QStringLiteral(" SELECT zr.KOD_ZRFIN, zr.ID_ZRFIN, zr.NAZWA, ");
    lines[1].clear();
    s.Reset(lines);
    s.sql.Add({QStringLiteral(" GROUP BY zr.KOD_ZRFIN, zr.ID_ZRFIN, zr.NAZWA "), QStringLiteral(" ORDER BY zr.KOD_ZRFIN ")});

    r.sql.Add({QStringLiteral(" GROUP BY pWPI.KOD, jb.KOD_JB, zad.KOD_Z, zad.ID_ZADANIA, zad.ID_JB, zad.ZAD_PARENT, zp.KOD_Z, "),
               QStringLiteral("          zr.KOD_ZRFIN, zr.ID_ZRFIN, zr.NAZWA "),
               QStringLiteral(" ORDER BY pWPI.KOD, zp.KOD_Z, zad.KOD_Z, jb.KOD_JB, zr.KOD_ZRFIN ")});
    const QVariantMap limits = MultiYearLimits(year);
    bind(d, r, limits);
    bind(d, s, limits);
    d.Links[QStringLiteral("frDBDataSet1")] = &r.ds;
    d.Links[QStringLiteral("frxDsZrFin")] = &s.ds;
    r.ds.Open();
    buildNames(d);
    s.ds.Open();
}

// "WPI" and "Zadania inwestycyjne (jednoroczne)", layout by plan positions.
void buildByPositions(TBudzetODruk& d, int kind, const QStringList& filters)
{
    const QString param = d.Param();
    TReportQuery& r = d.qryBOr;
    r.Reset({QStringLiteral(" SELECT jb.KOD_JB, zad.KOD_Z, poz.ID_ZADANIA, bj.ID_JB, SUM(poz.WARTOSC) WARTOSC, pWPI.KOD AS KOD_WPI "),
             QStringLiteral(" FROM PB_BUDZET_J_POZ poz "), QStringLiteral(" JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "),
             QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB ")});
    r.sql.Add(d.TaskJoin());
    r.sql.Add(QStringLiteral(" LEFT OUTER JOIN PB_S_PROGRAMY_WPI pWPI on zad.ID_PROG = pWPI.ID_PROG "));
    r.sql.Add(QStringLiteral(" WHERE ( "));
    r.sql.Add(d.LinkedPlans());
    if (d.Choices.pokazPozycje == 1) r.sql.Add(d.EarlierPlans(true));
    r.sql.Add({QStringLiteral(" ) "), kPropertyTasks, programmeLine(kind)});
    r.sql.Add(filters);
    r.sql.Add(QStringLiteral(" GROUP BY jb.KOD_JB, zad.KOD_Z, poz.ID_ZADANIA, bj.ID_JB, pWPI.KOD "));
    r.sql.Add(param.contains(QLatin1Char('P')) ? QStringLiteral(" ORDER BY pWPI.KOD, jb.KOD_JB, zad.KOD_Z ")
                                               : QStringLiteral(" ORDER BY jb.KOD_JB, zad.KOD_Z "));

    // The financing rows of the task (zad is the financing table here) entered by resolutions in
    // force on the resolution's effective date.
    TReportQuery& x = d.qryBOx;
    x.Reset({QStringLiteral(" SELECT "), QStringLiteral(" zad.KWOTA, "),
             QStringLiteral(" zad.ID_ZADANIA, zad.ROK, zad.RODZAJ, zad.DATA, zad.ROKB, zad.ID_UCHWALY, zad.ID_ZF, "),
             QStringLiteral(" zr.ID_ZRFIN, zr.PRZEPLYW, zr.KOD_ZRFIN, zr.SKROT, zr.NAZWA, zr.OPIS "), QStringLiteral(" FROM PB_ZADANIA_K zad "),
             QStringLiteral(" JOIN PB_S_ZRFIN zr ON zr.ID_ZRFIN=zad.ID_ZF "),
             QStringLiteral(" LEFT OUTER JOIN PB_UCHWALY u ON zad.ID_UCHWALY=u.ID_UCHWALY "), QStringLiteral(" WHERE zad.RODZAJ IN ('U', 'P') "),
             QStringLiteral(" AND u.DATA_UOD <= :Data_U "), QStringLiteral(" ORDER BY zr.KOD_ZRFIN, zad.ROK ")});
    x.params = {{QStringLiteral("Data_U"), d.Ctx.current.dataUod}};
    // The planned financing rows of each position of the budget year.
    TReportQuery& x1 = d.qryBOx1;
    x1.Reset({QStringLiteral(" SELECT "), QStringLiteral(" poz.IDD, poz.DZIAL,poz.ROZDZIAL,poz.PAR,poz.PAR4, "),
              QStringLiteral("  zad.ID_ZADANIA, zad.ROK, zad.KWOTA, zad.RODZAJ, zad.DATA, zad.ROKB, zad.ID_UCHWALY, zad.ID_ZF, "),
              QStringLiteral("  zr.ID_ZRFIN, zr.PRZEPLYW, zr.KOD_ZRFIN, zr.SKROT, zr.NAZWA, zr.OPIS "), QStringLiteral(" FROM PB_ZADANIA_K zad "),
              QStringLiteral(" JOIN PB_S_ZRFIN zr ON zr.ID_ZRFIN=zad.ID_ZF "), QStringLiteral(" JOIN PB_BUDZET_J_POZ poz ON zad.idd=poz.IDD "),
              QStringLiteral(" JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "), QStringLiteral(" WHERE zad.ROKB=:ROKB "),
              QStringLiteral(" AND bj.STATUS=9 "), QStringLiteral(" AND zad.RODZAJ IN ('P') "), QStringLiteral(" AND poz.PRZEPLYW= 'W' "),
              QStringLiteral(" ORDER BY poz.DZIAL,poz.ROZDZIAL,poz.PAR,poz.PAR4,zr.KOD_ZRFIN ")});
    x1.params = {{QStringLiteral("ROKB"), d.Module().Main().qryLata.FieldByName(QStringLiteral("ROKB")).AsString().trimmed()}};

    // Master links (the templates nest the details by these fields; qryBO follows the task through
    // the task filter).
    const auto link = [](TReportQuery& detail, TReportQuery& master, const QString& key) {
        detail.master = &master.ds;
        detail.masterFields = key;
        detail.linkFields = key;
    };
    link(d.qryBO, r, QStringLiteral("ID_ZADANIA"));
    link(x, r, QStringLiteral("ID_ZADANIA"));
    link(x1, d.qryBO, QStringLiteral("IDD"));
    d.Apply(x);
    d.Apply(x1);
    d.Links[QStringLiteral("frDBDataSet2")] = &x.ds;
    d.Links[QStringLiteral("frDBDataSet3")] = &r.ds;
    d.Links[QStringLiteral("frxDS5")] = &x1.ds;
    // The unit and the cost-and-source details of the classification kinds are not part of this
    // layout: whatever an earlier print left in them stays closed.
    d.qryBOxU.Reset();
    d.qryBOxPWyk.Reset();
    bind(d, r);
    r.ds.Open();
    buildNames(d);
    x1.ds.Open();
}

// "WPI" and "Zadania inwestycyjne (jednoroczne)".
TKindBuild buildInvestments(TBudzetODruk& d, int kind)
{
    d.InvestmentTaskFilter = 1;
    followTaskRows(d);
    const std::vector<int> groups = chosenTaskGroups(d);
    const QStringList filters = optionFilters(d, groups);
    buildPositions(d, kind, filters);
    d.ExecutionList = filters;
    d.ComparisonList = filters;
    TKindBuild b;
    if (d.Param().contains(QLatin1Char('_'))) {
        buildByPositions(d, kind, filters);
        b.wantsGrPar = true;
    } else {
        buildMultiYear(d, kind, filters);
    }
    return b;
}

}  // namespace

QStringList MultiYearColumns()
{
    QStringList l = {QStringLiteral(" sum(case when zk.RODZAJ='U' then zk.KWOTA else 0 end) as KWOTA_U, "),
                     QStringLiteral(" sum(case when zk.RODZAJ='P' then zk.KWOTA else 0 end) as KWOTA_P, "),
                     QStringLiteral(" sum(case when (zk.RODZAJ='P') and (zk.ROK<=:RokPu) then zk.KWOTA else 0 end) as KWOTA_Pu, ")};
    for (int n = 0; n < 3; ++n)
        l << QStringLiteral(" sum(case when (zk.RODZAJ='P') and (zk.ROK<=:RokP%1) then zk.KWOTA else 0 end) as KWOTA_P%1, ").arg(n);
    l << QStringLiteral(" sum(case when (zk.RODZAJ='P') and (zk.ROK>=:RokPn) then zk.KWOTA else 0 end) as KWOTA_Pn, ")
      << QStringLiteral(" sum(zk.KWOTA) KWOTA_RAZEM ");
    return l;
}

QVariantMap MultiYearLimits(int year)
{
    return {{QStringLiteral("RokPu"), QString::number(year - 1)}, {QStringLiteral("RokP0"), QString::number(year)},
            {QStringLiteral("RokP1"), QString::number(year + 1)}, {QStringLiteral("RokP2"), QString::number(year + 2)},
            {QStringLiteral("RokPn"), QString::number(year + 3)}};
}

bool TBudzetOZadaniaFamily::Handles(int kind) const { return kind == rkZadania || kind == rkWPI || kind == rkZadaniaInw; }

TKindBuild TBudzetOZadaniaFamily::Build(TBudzetODruk& d, int kind)
{
    d.ReportFlows = QStringLiteral("W");
    return kind == rkZadania ? buildTaskList(d) : buildInvestments(d, kind);
}

}  // namespace tarvo::organ_budget
