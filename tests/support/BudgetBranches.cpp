/*
 * Carries the demo commune's 2026 on with rows placed where budget figures are easy to miscount,
 * then adds the separate analysis and multi-year branches to the same database.
 * BuildBudgetBranches runs demoYear first, because it fills the ids that the later steps read from
 * the shared BudgetBranches struct. Within demoYear, the unit created in July, the boundary-day
 * changes and the schedules follow the main changes in that order. The manifest functions turn the
 * ids into text and back through the single table in keysOf, so a copied database can be used
 * without building it again.
 */
#include "support/BudgetBranches.h"

#include "support/Builders.h"

#include "core/Utils.h"
#include "core/signin/SecMenuCatalog.h"

#include "platform/db/Connection.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace tarvo::test {

namespace {

// Decodes as UTF-8 because the unit and task names below hold Polish letters.
QString s(const char* text) { return QString::fromUtf8(text); }

// Binds the value to :V and takes the first column as the id. No row and a NULL from MIN both
// convert to 0, so either one throws here and no branch is built on a missing demo row.
int idOf(db::Connection& conn, const char* sql, const QString& value)
{
    const int id = conn.scalar(s(sql), {{QStringLiteral("V"), value}}).toInt();
    if (!id) throw std::runtime_error("the demo commune has no " + value.toStdString());
    return id;
}

// A further version of a demo task from `from` on: the version before ends the day before.
void taskVersionFrom(db::Connection& conn, int task, const QDate& from, const std::function<void(TaskSpec&)>& change)
{
    // Only version 1 is read and the new version is always numbered 2, so a task can go through
    // here once. A TaskSpec field that this query does not select keeps its default in the new
    // version.
    db::Statement st(conn, s("SELECT ID_JB, KOD_Z, NAZWA, GRUPA_WZP, RODZAJ, PRZEPLYW, DATA_OD, DATA_DO FROM PB_ZADANIA"
                             " WHERE ID_ZADANIA = :T AND ID_ZHIST = 1"));
    st.bindAll({{QStringLiteral("T"), task}});
    st.execute();
    if (!st.next()) throw std::runtime_error("no first version of a demo task");
    TaskSpec t;
    t.idZadania = task;
    t.idZhist = 2;
    t.idJb = st.value(0).toInt();
    t.kod = st.value(1).toString().trimmed();
    t.nazwa = st.value(2).toString();
    t.grupaWzp = st.value(3).toInt();
    t.rodzaj = st.value(4).toString().trimmed();
    t.przeplyw = st.value(5).toString().trimmed();
    t.dataOd = st.value(6).toDate();
    t.dataDo = st.value(7).toDate();
    t.datahOd = from;
    st.close();
    // The caller's change comes last, over a full copy of version 1, so whatever it leaves alone
    // carries on unchanged.
    change(t);
    // The two versions must meet without a gap or an overlap: with `from` at 1 July 2026 version 1
    // ends on 30 June and version 2 starts on 1 July.
    conn.execute(s("UPDATE PB_ZADANIA SET DATAH_DO = :D WHERE ID_ZADANIA = :T AND ID_ZHIST = 1"),
                 {{QStringLiteral("D"), from.addDays(-1)}, {QStringLiteral("T"), task}});
    conn.commit();
    AddTask(conn, t);
}

void midYearUnit(db::Connection& conn, BudgetBranches& b, int bg, int own);

// Versions of one task share its ID_ZADANIA, so MIN folds them into one id. Unlike idOf this
// returns 0 when nothing matches, and 0 is also what a plan row without a task holds, so a
// mistyped code raises no error here.
int taskOf(db::Connection& conn, int unit, const char* kod)
{
    return conn.scalar(s("SELECT MIN(ID_ZADANIA) FROM PB_ZADANIA WHERE ID_JB = :J AND KOD_Z = :K"), {{QStringLiteral("J"), unit}, {QStringLiteral("K"), s(kod)}})
        .toInt();
}

void boundaryDays(db::Connection& conn, BudgetBranches& b, int bg);
void schedules(db::Connection& conn, BudgetBranches& b);

// The demo year carried further (see the header).
void demoYear(db::Connection& conn, BudgetBranches& b)
{
    // These codes and the resolution numbers below must match the demo commune exactly; idOf stops
    // the build at the first one that is absent.
    const char* unitSql = "SELECT ID_JB FROM PB_S_JB WHERE KOD_JB = :V";
    b.ug = idOf(conn, unitSql, s("UG"));
    b.sp1 = idOf(conn, unitSql, s("SP1"));
    b.sp2 = idOf(conn, unitSql, s("SP2"));
    b.prz = idOf(conn, unitSql, s("PRZ"));
    b.gops = idOf(conn, unitSql, s("GOPS"));
    b.gok = idOf(conn, unitSql, s("GOK"));
    const char* resolutionSql = "SELECT ID_UCHWALY FROM PB_UCHWALY_N WHERE NR_U = :V";
    b.budget = idOf(conn, resolutionSql, s("XXI/145/2025"));
    b.march = idOf(conn, resolutionSql, s("XXV/171/2026"));
    b.pwyk = idOf(conn, "SELECT MIN(ID_PWYK) FROM PB_PWYK WHERE ROKB = :V", b.rokb);
    // The financing source of the expenditure rows below. Each such row repeats its own amount
    // after the source, so it is financed in full from this one.
    const int bg = idOf(conn, "SELECT MIN(ID_ZRFIN) FROM PB_S_ZRFIN WHERE PRZEPLYW = 'Z' AND KOD_ZRFIN = :V", s("BG"));
    const int own = idOf(conn, "SELECT MIN(ID_GRZ) FROM PB_S_GRUPYZ WHERE TYP_GR = 1 AND KOD = :V", s("100"));
    const auto task = [&](int unit, const char* kod) { return taskOf(conn, unit, kod); };
    // Looked up before any task gets a second version, while PROMO still belongs to the office
    // alone.
    const int adm = task(b.ug, "ADM"), odpady = task(b.ug, "ODPADY"), promo = task(b.ug, "PROMO"), ops = task(b.gops, "OPS"),
              opieka = task(b.gops, "OPIEKA"), zas = task(b.gops, "ZAS"), szk1 = task(b.sp1, "SZK"), szk2 = task(b.sp2, "SZK"),
              przTask = task(b.prz, "PRZ"), drogi = task(b.ug, "DR-ZLD"), water = task(b.ug, "WOD-POR");
    const QString rok = b.rokb;
    // Finds the organ version already adopted under a resolution, status 9, so that a new unit
    // plan can join it; 0 when there is none.
    const auto organOf = [&](int resolution) {
        return conn.scalar(s("SELECT MIN(IDSPRAW) FROM PB_BUDZET_O WHERE ID_UCHWALY = :U AND STATUS = 9"), {{QStringLiteral("U"), resolution}})
            .toInt();
    };

    // A waste collection plant of a type of its own, liquidated at the end of June: its plan under
    // the budget (linked to the budget's organ version), cut by the first May change.
    AddUnitType(conn, s("GK"), s("Gospodarka komunalna"), 0, 0);
    b.zgk = AddUnit(conn, {s("ZGK"), s("GK"), s("Zakład Gospodarki Komunalnej w Zielonej Łące"), 0, QDate(2020, 1, 1), QDate(2026, 6, 30)});
    TaskSpec odb;
    odb.idJb = b.zgk;
    odb.kod = s("ZGK-ODB");
    odb.nazwa = s("Odbiór odpadów w sołectwach");
    odb.grupaWzp = own;
    odb.rodzaj = s("B");
    b.zgkTask = AddTask(conn, odb);
    // A position lists division, chapter, paragraph, task, amount and flow, then the source and
    // its amount for expenditure. Income rows ("D") have task 0 and no source. This plan holds
    // 300000 of income against 380000 of expenditure.
    const int zgkBudget = AddPlanWith(conn, {b.zgk, rok, 9, 1, s("W"), b.budget, QDate(2025, 12, 18)},
                                      {{"900", "90002", "083", 0, 300000, "D"},
                                       {"900", "90002", "401", b.zgkTask, 120000, "W", bg, 120000},
                                       {"900", "90002", "430", b.zgkTask, 260000, "W", bg, 260000}});
    // The plan joins the organ version the demo already has; no second adopted version of the
    // budget is made.
    LinkOrganVersion(conn, organOf(b.budget), zgkBudget);
    // Its schedule of the first half year.
    {
        // The schedule hangs on this plan and its lines on the plan's own rows, so it keeps the
        // amounts from before the May cut.
        const int harm = AddScheduleVersion(conn, {zgkBudget, 9, 1, QDate(2025, 12, 23)});
        db::Statement st(conn, s("SELECT IDD, WARTOSC FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :S ORDER BY IDD"));
        st.bindAll({{QStringLiteral("S"), zgkBudget}});
        st.execute();
        // The rows are gathered and the statement closed before any line is inserted through the
        // same connection.
        std::vector<std::pair<int, double>> rows;
        while (st.next()) rows.emplace_back(st.value(0).toInt(), st.value(1).toDouble());
        st.close();
        for (const auto& [idd, amount] : rows) {
            ScheduleLineSpec l{harm, idd};
            // A sixth of the year's amount goes into each month from January to June, since the
            // unit ends on 30 June: the income of 300000 gives 50000 a month. July to December
            // keep the spec's default.
            for (int m = 0; m < 6; ++m) l.months[m] = amount / 6;
            AddScheduleLine(conn, l);
        }
    }

    // Two changes adopted on 21 May, told apart by KOLEJ_U.
    ResolutionSpec r{rok, 9, s("KP"), 2, QDate(2026, 5, 21), 1, s("XXVI/180/2026")};
    r.dataRozp = QDate(2026, 5, 4);
    b.mayFirst = AddResolution(conn, r);
    // Only the order and the number change; the date and the other fields carry over from the
    // first change, so KOLEJ_U alone sets the order of the two.
    r.kolejU = 2;
    r.nr = s("XXVI/181/2026");
    b.maySecond = AddResolution(conn, r);
    const QDate may(2026, 5, 21);
    const int mayOrgan1 = AddOrganVersion(conn, {b.mayFirst, rok, 9, 1, may});
    // The braced list is evaluated in full before the loop body runs, so all three plans exist
    // before the first is linked. The last one halves two of the liquidated unit's rows: 430 falls
    // from 260000 to 130000 and the income from 300000 to 150000.
    for (int plan : {AddPlanWith(conn, {b.ug, rok, 9, 1, s("W"), b.mayFirst, may},
                                 {{"750", "75023", "430", adm, -10000, "W", bg, -10000},
                                  {"600", "60016", "605", drogi, 50000, "W", bg, 50000},
                                  {"756", "75615", "031", 0, 5000, "D"}}),
                     AddPlanWith(conn, {b.sp1, rok, 9, 1, s("W"), b.mayFirst, may}, {{"801", "80101", "421", szk1, 15000, "W", bg, 15000}}),
                     AddPlanWith(conn, {b.zgk, rok, 9, 1, s("W"), b.mayFirst, may},
                                 {{"900", "90002", "430", b.zgkTask, -130000, "W", bg, -130000}, {"900", "90002", "083", 0, -150000, "D"}})})
        LinkOrganVersion(conn, mayOrgan1, plan);
    const int mayOrgan2 = AddOrganVersion(conn, {b.maySecond, rok, 9, 1, may});
    // The welfare centre's 25000 of expenditure is matched by 25000 of income. The kindergarten's
    // plan holds nothing but zero positions, so it changes no total although its rows exist.
    for (int plan : {AddPlanWith(conn, {b.gops, rok, 9, 1, s("W"), b.maySecond, may},
                                 {{"852", "85219", "430", ops, 25000, "W", bg, 25000}, {"852", "85219", "203", 0, 25000, "D"}}),
                     AddPlanWith(conn, {b.prz, rok, 9, 1, s("W"), b.maySecond, may},
                                 {{"801", "80104", "421", przTask, 0, "W", bg, 0}, {"801", "80104", "417", przTask, 0, "W", bg, 0}}),
                     AddPlanWith(conn, {b.ug, rok, 9, 1, s("W"), b.maySecond, may}, {{"010", "01010", "605", water, 20000, "W", bg, 20000}})})
        LinkOrganVersion(conn, mayOrgan2, plan);

    // From the third change's day of effect ODPADY has a new name and PROMO belongs to GOK.
    b.taskRenamed = odpady;
    // The task keeps its id when it moves, so rows of both the office and GOK refer to it; which
    // unit owns it depends on the date asked for.
    b.taskMoved = promo;
    taskVersionFrom(conn, odpady, b.thirdEffect, [](TaskSpec& t) { t.nazwa = s("Gospodarka odpadami komunalnymi w gminie"); });
    taskVersionFrom(conn, promo, b.thirdEffect, [&](TaskSpec& t) { t.idJb = b.gok; });

    // The third change, open, in force from 1 July.
    r = ResolutionSpec{rok, 1, s("KP"), 2, QDate(2026, 6, 25), 1, s("XXVIII/200/2026"), b.thirdEffect, QDate(2026, 6, 8)};
    // The spec was built afresh, so nothing of the May changes is left in it. The change is dated
    // 25 June but takes effect on 1 July, and the changes in boundaryDays fall on and between
    // those two days.
    b.third = AddResolution(conn, r);
    // The welfare centre's request, included in it: its version's positions are the plan's.
    RequestSpec w;
    w.idJb = b.gops;
    w.rokb = rok;
    w.nr = s("2/2026");
    w.status = 9;
    w.dataW = QDate(2026, 6, 1);
    w.dataZatw = QDate(2026, 6, 3);
    // This is what includes the request in the third change.
    w.idUchwaly = b.third;
    b.request = AddRequest(conn, w);
    // The table name in the last argument sends the version to the requests' table, and the
    // request's id stands where a plan has its resolution's. Its positions name no source.
    b.requestVersion = AddPlanWith(conn, {b.gops, rok, 9, 1, s("W"), b.request},
                                   {{"852", "85219", "430", ops, 35000, "W"}, {"852", "85228", "417", opieka, 12000, "W"}}, s("PB_WNIOSEK_J"));
    // The office gives up 30000 on PROMO and GOK's plan below takes the same 30000, so the move
    // leaves the change's total as it was. The two zero rows of ADM add positions but no money.
    b.thirdUg = AddPlanWith(conn, {b.ug, rok, 0, 1, s("W"), b.third},
                            {{"900", "90002", "430", odpady, 44000, "W", bg, 44000},
                             {"750", "75075", "430", promo, -30000, "W", bg, -30000},
                             {"750", "75023", "421", adm, 0, "W", bg, 0},
                             {"750", "75023", "417", adm, 0, "W", bg, 0},
                             {"756", "75616", "031", 0, 20000, "D"}});
    // The first two rows repeat the request's 35000 and 12000; the 8000 on 85214 comes from the
    // plan alone.
    b.thirdGops = AddPlanWith(conn, {b.gops, rok, 0, 1, s("W"), b.third},
                              {{"852", "85219", "430", ops, 35000, "W", bg, 35000},
                               {"852", "85228", "417", opieka, 12000, "W", bg, 12000},
                               {"852", "85214", "311", zas, 8000, "W", bg, 8000}});
    const int thirdGok = AddPlanWith(conn, {b.gok, rok, 0, 1, s("W"), b.third}, {{"750", "75075", "430", promo, 30000, "W", bg, 30000}});
    // The amount occurs in no other row here, so a total that takes in this plan by mistake is
    // easy to recognise.
    b.thirdSp2 = AddPlanWith(conn, {b.sp2, rok, 0, 1, s("W"), b.third}, {{"801", "80101", "401", szk2, 123456, "W", bg, 123456}});
    // The archived organ version, made first, links the school's plan; the working one the others.
    b.thirdOrganArchived = AddOrganVersion(conn, {b.third, rok, 10, 1});
    // This is the school plan's only link. It must stay out of the loop below, or the plan would
    // count through the working version as well.
    LinkOrganVersion(conn, b.thirdOrganArchived, b.thirdSp2);
    // Version 2 with status 1, beside the archived version 1 with status 10: picking the lowest
    // version or the first one made would give the wrong one.
    b.thirdOrgan = AddOrganVersion(conn, {b.third, rok, 1, 2});
    for (int plan : {b.thirdUg, b.thirdGops, thirdGok}) LinkOrganVersion(conn, b.thirdOrgan, plan);

    // A later change, open, whose office plan is already adopted: as at the third it counts nowhere.
    r = ResolutionSpec{rok, 1, s("KP"), 2, QDate(2026, 9, 24), 1, s("XXX/210/2026"), QDate(2026, 10, 1), QDate(2026, 9, 1)};
    b.later = AddResolution(conn, r);
    // The plan has status 9 while its resolution has status 1. Its 777000 on the road shows up at
    // once if a query tests the plan's status alone.
    const int laterUg = AddPlanWith(conn, {b.ug, rok, 9, 1, s("W"), b.later}, {{"600", "60016", "605", drogi, 777000, "W", bg, 777000}});
    LinkOrganVersion(conn, AddOrganVersion(conn, {b.later, rok, 1, 1}), laterUg);

    // July: the office's and the welfare centre's demands, and a transfer from the welfare centre
    // that pays lines of both.
    b.demandUg = AddDemand(conn, {b.ug, rok, 7, 20, s("7"), s("UG"), rok});
    b.lineUg = AddDemandLine(conn, b.demandUg, s("750"), s("75023"), QDate(2026, 7, 6), 40000);
    b.demandGops = AddDemand(conn, {b.gops, rok, 7, 20, s("7"), s("GOPS"), rok});
    b.lineGops = AddDemandLine(conn, b.demandGops, s("852"), s("85219"), QDate(2026, 7, 8), 60000);
    b.transfer = AddTransfer(conn, b.gops, b.ug, rok, 20, QDate(2026, 7, 10));
    // One transfer pays lines of two demands: the welfare centre's line has 20000 of its 60000
    // paid and the office's 10000 of its 40000, which leaves 40000 and 30000 due.
    AddTransferLine(conn, b.transfer, b.lineGops, 20000);
    AddTransferLine(conn, b.transfer, b.lineUg, 10000);
    // A further transfer on both lines, not approved yet: it has paid nothing.
    const int pending = AddTransfer(conn, b.gops, b.ug, rok, 1, QDate(2026, 7, 14));
    // If this transfer were counted, the paid sums would be 27000 and 15000 in place of 20000 and
    // 10000.
    AddTransferLine(conn, pending, b.lineGops, 7000);
    AddTransferLine(conn, pending, b.lineUg, 5000);
    conn.commit();

    // The office's multi-year request for 2027, open: the road's financing in 2027 raised.
    b.road = drogi;
    MultiYearRequestSpec wpf;
    wpf.idJb = b.ug;
    // The request is for the year after the demo's, so it takes a literal year and not `rok`.
    wpf.rokb = s("2027");
    wpf.nr = s("1/2027");
    wpf.dataW = QDate(2026, 11, 20);
    b.wpfRequest = AddMultiYearRequest(conn, wpf);
    AddMultiYearRequestItem(conn, b.wpfRequest, drogi, s("+Z"), 2, QDate(2025, 3, 1));
    // The change is tied to the same request and road as the item above, and puts 150000 on the
    // source BG in 2027.
    AddMultiYearRequestChange(conn, b.wpfRequest, drogi, bg, s("2027"), 150000);

    // The liquidated unit's part of the expected execution.
    const int part = AddExpectedExecutionUnit(conn, b.pwyk, b.zgk, rok);
    // The plan at the end of June stands at 130000 for 430 and 150000 for 083, so the expected
    // execution comes out 5000 and 10000 below it.
    AddExpectedExecutionPosition(conn, ExpectedPositionSpec{part, s("W"), s("900"), s("90002"), s("430"), s("0"), b.zgkTask, 125000});
    AddExpectedExecutionPosition(conn, ExpectedPositionSpec{part, s("D"), s("900"), s("90002"), s("083"), s("0"), 0, 140000});

    // These three rely on what is set above: boundaryDays needs the renamed and moved tasks and
    // the liquidated unit, and schedules needs that unit and the March change.
    midYearUnit(conn, b, bg, own);
    boundaryDays(conn, b, bg);
    schedules(conn, b);
}

// The unit created on 1 July, its adopted plan and its operator; the units that miss the year.
void midYearUnit(db::Connection& conn, BudgetBranches& b, int bg, int own)
{
    const QString rok = b.rokb;
    b.zos = AddUnit(conn, {s("ZOS"), s("OS"), s("Zespół Obsługi Szkół w Zielonej Łące"), 0, b.zosCreated, QDate(2080, 12, 31)});
    // The chapter of the unit's plan is added first, valid from 2001 and so on every date used
    // here.
    AddChapter(conn, {s("801"), s("80114"), 0, s("Zespoły obsługi ekonomiczno-administracyjnej szkół"), QDate(2001, 1, 1), QDate(2080, 12, 31)});
    TaskSpec obs;
    obs.idJb = b.zos;
    obs.kod = s("ZOS-OBS");
    obs.nazwa = s("Obsługa ekonomiczno-administracyjna szkół");
    obs.grupaWzp = own;
    obs.rodzaj = s("B");
    b.zosTask = AddTask(conn, obs);
    ResolutionSpec r{rok, 9, s("KP"), 2, QDate(2026, 7, 9), 1, s("XXIX/204/2026")};
    r.dataRozp = QDate(2026, 7, 2);
    b.zosChange = AddResolution(conn, r);
    // 80000 of expenditure against 5000 of income, adopted eight days after the unit was created.
    b.zosPlan = AddPlanWith(conn, {b.zos, rok, 9, 1, s("W"), b.zosChange, QDate(2026, 7, 9)},
                            {{"801", "80114", "401", b.zosTask, 60000, "W", bg, 60000},
                             {"801", "80114", "421", b.zosTask, 20000, "W", bg, 20000},
                             {"801", "80114", "097", 0, 5000, "D"}});
    b.zosOrgan = AddOrganVersion(conn, {b.zosChange, rok, 9, 1, QDate(2026, 7, 9)});
    LinkOrganVersion(conn, b.zosOrgan, b.zosPlan);

    // Both masks start empty and are filled from the menu table, so the operator's rights follow
    // whatever entries the database holds.
    QByteArray read = core::RightsTemplateEmpty(), write = core::RightsTemplateEmpty();
    db::Statement entries(conn, s("SELECT TRIM(KOD_POZ), TYP_U, TYP, BIT_POZ FROM S_SEC_MENU"));
    entries.execute();
    while (entries.next()) {
        const QString code = entries.value(0).toString();
        const int typU = entries.value(1).toInt(), typ = entries.value(2).toInt(), bit = entries.value(3).toInt();
        // Leaves out the two all-units rights and the entries of TYP 1. With an all-units right
        // the operator would no longer be held to the units granted below.
        if (code == QLatin1String("I_JB") || code == QLatin1String("I_JB_RW") || typ == 1) continue;
        // TYP_U decides the mask: 1 sets the bit in both, 2 in the read mask only, 3 in the write
        // mask only, and another value in neither.
        if (typU == 1 || typU == 2) core::SetRightsBit(read, bit, true);
        if (typU == 1 || typU == 3) core::SetRightsBit(write, bit, true);
    }
    entries.close();
    b.ceasedBefore = AddUnit(conn, {s("ZLK"), s("KU"), s("Zlikwidowana świetlica wiejska"), 0, QDate(2005, 1, 1), QDate(2025, 12, 31)});
    b.zosOperator = AddOperator(conn, s("OPZOS"), read, write);
    SetUnitRight(conn, b.zosOperator, b.zos, true, true);
    // The right on a unit closed before 2026 is granted on purpose: a list for 2026 has to drop
    // the unit by its dates, although the operator may read and write it.
    SetUnitRight(conn, b.zosOperator, b.ceasedBefore, true, true);
    // Created after the operator's rights are set and given to nobody here.
    b.createdAfter = AddUnit(conn, {s("ZNW"), s("KU"), s("Nowa biblioteka w Porębie"), 0, QDate(2027, 1, 1), QDate(2080, 12, 31)});
    conn.commit();
}

// An adopted change of the year on `day` (its order on the day `kolej`), with an adopted organ
// version that links the unit plans given, each adopted under it.
struct AdoptedPlan {
    int unit;
    std::initializer_list<PlannedPosition> positions;
};
// Builds the change from the top down, resolution, organ version, then each plan linked as it is
// made, all with the same day and status 9. The nested lists only refer to temporaries of the
// call, so an AdoptedPlan must be written inside the call and not stored for later.
int adoptedChange(db::Connection& conn, const QString& rok, const QDate& day, int kolej, const char* nr,
                  std::initializer_list<AdoptedPlan> plans)
{
    const int id = AddResolution(conn, {rok, 9, s("KP"), 2, day, kolej, s(nr)});
    const int organ = AddOrganVersion(conn, {id, rok, 9, 1, day});
    for (const AdoptedPlan& p : plans) LinkOrganVersion(conn, organ, AddPlanWith(conn, {p.unit, rok, 9, 1, s("W"), id, day}, p.positions));
    return id;
}

// The changes adopted on the boundary days (see the header).
void boundaryDays(db::Connection& conn, BudgetBranches& b, int bg)
{
    const QString rok = b.rokb;
    // Looked up again because demoYear keeps these ids in local variables; the renamed and the
    // moved task come from `b`.
    const int dowoz = taskOf(conn, b.ug, "DOWOZ"), adm = taskOf(conn, b.ug, "ADM"), ops = taskOf(conn, b.gops, "OPS"),
              szk1 = taskOf(conn, b.sp1, "SZK");
    // The third's own date, after it in the day's order.
    b.sameDayAfter = adoptedChange(conn, rok, QDate(2026, 6, 25), 2, "XXVIII/204/2026",
                                   {{b.ug, {{"900", "90002", "430", b.taskRenamed, 5000, "W", bg, 5000}}}});
    // The day before the third's day of effect: the office receives and gives a grant of one
    // paragraph number for the pupils' transport, the welfare centre gets more.
    b.dayBefore = adoptedChange(conn, rok, b.thirdEffect.addDays(-1), 1, "XXIX/201/2026",
                                {{b.ug, {{"801", "80113", "231", 0, 15000, "D"}, {"801", "80113", "231", dowoz, 12000, "W", bg, 12000}}},
                                 {b.gops, {{"852", "85219", "430", ops, 4000, "W", bg, 4000}}}});
    // On the day of effect, after the third in the day's order; the day after.
    b.onDay = adoptedChange(conn, rok, b.thirdEffect, 1, "XXIX/202/2026",
                            {{b.sp1, {{"801", "80101", "421", szk1, 6000, "W", bg, 6000}}}, {b.ug, {{"756", "75615", "031", 0, 3000, "D"}}}});
    // On 2 July PROMO already belongs to GOK, so the row goes into GOK's plan. The 700 falls to a
    // unit that closed two days earlier.
    b.dayAfter = adoptedChange(conn, rok, b.thirdEffect.addDays(1), 1, "XXIX/203/2026",
                               {{b.gok, {{"750", "75075", "430", b.taskMoved, 2500, "W", bg, 2500}}}, {b.zgk, {{"900", "90002", "083", 0, 700, "D"}}}});
    // The expected execution's day, with a working version of the office's plan beside the
    // adopted one; the day after.
    b.onPwykDay = adoptedChange(conn, rok, b.pwykDay, 1, "XXXI/215/2026", {{b.ug, {{"750", "75023", "421", adm, 3000, "W", bg, 3000}}}});
    // Version 2 with status 1, linked to no organ version. If it were counted beside the adopted
    // version, the change would give 3900 in place of 3000.
    b.onPwykDayWorking = AddPlanWith(conn, {b.ug, rok, 1, 2, s("W"), b.onPwykDay}, {{"750", "75023", "421", adm, 900, "W", bg, 900}});
    // Separates "up to and including" from "after": of these two changes a figure as of 31 October
    // takes in the 3000 alone, one as of 1 November takes in 10000.
    b.afterPwykDay = adoptedChange(conn, rok, b.pwykDay.addDays(1), 1, "XXXI/216/2026",
                                   {{b.ug, {{"750", "75023", "421", adm, 7000, "W", bg, 7000}}}});
    // Purchases of services (430) were reckoned among the salaries' print group until the day
    // before the third's day of effect.
    conn.execute(s("INSERT INTO PB_GRUPY_PAR (PAR, ID_GRPAR, DATA_OD, DATA_DO, HIST) SELECT '430', g.ID_GRPAR, DATE '2020-01-01', :DO, 0"
                   " FROM PB_S_GRUPY_PAR_X g WHERE g.KOD_GRPAR = 'WYN' AND g.RODZAJ = 0"),
                 {{s("DO"), b.thirdEffect.addDays(-1)}});
    conn.commit();
}

// A second-generation schedule of a unit (for a resolution, or as of `day` when 0) with one
// version of the status given; each row the same amount in each of its first `months` months.
struct MonthRow {
    const char* flow;
    const char* dzial;
    const char* rozdzial;
    double perMonth;
    // A row that leaves this out runs the whole year; the liquidated unit's rows give 6 and stop
    // at June.
    int months = 12;
};
int scheduleOf(db::Connection& conn, int harmonogram, int wersja, int status, std::initializer_list<MonthRow> rows)
{
    // Only status 20, the approved one, gets a date; a working version is stored with a null date.
    const int version = AddHarmWersja(conn, {harmonogram, wersja, status, status == 20 ? QDate(2026, 1, 1) : QDate()});
    for (const MonthRow& r : rows) {
        QVariantMap v{{s("V"), version}, {s("P"), s(r.flow)}, {s("D"), s(r.dzial)}, {s("R"), s(r.rozdzial)}};
        QStringList months;
        for (int m = 1; m <= 12; ++m) {
            months << QStringLiteral(":M%1").arg(m);
            // All twelve months are bound, and those past the row's last hold 0 and not NULL. With
            // 41000 and 6 months, M1 to M6 hold 41000 each, M7 to M12 hold 0 and the year comes to
            // 246000.
            v.insert(QStringLiteral("M%1").arg(m), m <= r.months ? r.perMonth : 0.0);
        }
        // As the schedules window writes a line of a level without paragraphs: no paragraph.
        conn.execute(s("INSERT INTO PB_HARM_POS (ID_HARM_POS, ID_HARM_WERSJE, PRZEPLYW, DZIAL, ROZDZIAL, ID_GR_PAR, PAR, PAR4, ID_GR_ZAD,"
                       " ID_ZADANIA, ID_GR_ZF, ID_ZF, M1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12)"
                       " VALUES (0, :V, :P, :D, :R, 0, NULL, NULL, 0, 0, 0, 0, ") +
                         months.join(s(", ")) + s(")"),
                     v);
    }
    conn.commit();
    // The caller gets the version's id, not that of the schedule above it.
    return version;
}

// The schedules added beside the demo's (see the header).
void schedules(db::Connection& conn, BudgetBranches& b)
{
    const QString rok = b.rokb;
    const QDate march(2026, 3, 26);
    // Tied to the March change by its last field. The schedule on the next line has no resolution
    // and stands as of 15 January, with other amounts: 63000 a month of expenditure against 41000
    // here.
    b.zgkSchedule = scheduleOf(conn, AddHarmonogram(conn, {rok, b.zgk, march, b.march}), 1, 20,
                               {{"W", "900", "90002", 41000, 6}, {"D", "900", "90002", 25000, 6}});
    scheduleOf(conn, AddHarmonogram(conn, {rok, b.zgk, QDate(2026, 1, 15)}), 1, 20, {{"W", "900", "90002", 63000, 6}, {"D", "900", "90002", 50000, 6}});
    // Kept in a variable because two versions go under this one schedule: the approved version 1
    // and the working version 2, whose 11111 a month must not replace the approved 10000.
    const int gops = AddHarmonogram(conn, {rok, b.gops, b.scheduleDay});
    b.gopsOnDay = scheduleOf(conn, gops, 1, 20, {{"W", "852", "85219", 10000}, {"W", "852", "85214", 3000}, {"D", "852", "85219", 1000}});
    scheduleOf(conn, gops, 2, 1, {{"W", "852", "85219", 11111}});
    // One day later the same chapter has 12000 a month, so reading the schedule as of 31 October
    // or 1 November gives different figures.
    b.gopsAfterDay = scheduleOf(conn, AddHarmonogram(conn, {rok, b.gops, b.scheduleDay.addDays(1)}), 1, 20, {{"W", "852", "85219", 12000}});
    scheduleOf(conn, AddHarmonogram(conn, {rok, b.ug, b.thirdEffect}), 1, 20,
               {{"W", "750", "75023", 200000}, {"W", "900", "90002", 90000}, {"D", "756", "75615", 100000}});
    scheduleOf(conn, AddHarmonogram(conn, {rok, b.prz, QDate(2026, 2, 1)}), 1, 20, {{"W", "801", "80104", 50000}});
}

// Every key of the branches under its name, for the manifest.
std::vector<std::pair<QString, int*>> keysOf(BudgetBranches& b)
{
    // The prefixes "a." and "m." keep names such as a.budget and budget apart. The pointers lead
    // into `b`, which must outlive the list. An id added to one of the structs has to be entered
    // here too, or it reads back as 0. The year and the dates are not in the table and keep their
    // defaults.
    AnalysisBranches& a = b.analysis;
    MultiYearBranches& m = b.multiYear;
    return {
        {s("ug"), &b.ug}, {s("sp1"), &b.sp1}, {s("sp2"), &b.sp2}, {s("prz"), &b.prz}, {s("gops"), &b.gops}, {s("gok"), &b.gok},
        {s("budget"), &b.budget}, {s("march"), &b.march}, {s("zgk"), &b.zgk}, {s("zgkTask"), &b.zgkTask}, {s("mayFirst"), &b.mayFirst},
        {s("maySecond"), &b.maySecond}, {s("third"), &b.third}, {s("later"), &b.later}, {s("thirdOrgan"), &b.thirdOrgan},
        {s("thirdOrganArchived"), &b.thirdOrganArchived}, {s("thirdUg"), &b.thirdUg}, {s("thirdGops"), &b.thirdGops},
        {s("thirdSp2"), &b.thirdSp2}, {s("request"), &b.request}, {s("requestVersion"), &b.requestVersion},
        {s("taskRenamed"), &b.taskRenamed}, {s("taskMoved"), &b.taskMoved}, {s("demandUg"), &b.demandUg},
        {s("demandGops"), &b.demandGops}, {s("lineUg"), &b.lineUg}, {s("lineGops"), &b.lineGops}, {s("transfer"), &b.transfer},
        {s("pwyk"), &b.pwyk}, {s("wpfRequest"), &b.wpfRequest}, {s("road"), &b.road}, {s("sameDayAfter"), &b.sameDayAfter}, {s("dayBefore"), &b.dayBefore}, {s("onDay"), &b.onDay}, {s("dayAfter"), &b.dayAfter},
        {s("onPwykDay"), &b.onPwykDay}, {s("afterPwykDay"), &b.afterPwykDay}, {s("onPwykDayWorking"), &b.onPwykDayWorking},
        {s("zgkSchedule"), &b.zgkSchedule}, {s("gopsOnDay"), &b.gopsOnDay}, {s("gopsAfterDay"), &b.gopsAfterDay},
        {s("analysisUnitA"), &b.analysisUnitA}, {s("analysisUnitB"), &b.analysisUnitB},
        {s("zos"), &b.zos}, {s("zosTask"), &b.zosTask}, {s("zosChange"), &b.zosChange}, {s("zosOrgan"), &b.zosOrgan},
        {s("zosPlan"), &b.zosPlan}, {s("zosOperator"), &b.zosOperator}, {s("ceasedBefore"), &b.ceasedBefore},
        {s("createdAfter"), &b.createdAfter},
        {s("a.unitA"), &a.unitA}, {s("a.unitB"), &a.unitB}, {s("a.budget"), &a.budget}, {s("a.changeA"), &a.changeA},
        {s("a.changeB"), &a.changeB}, {s("a.changeC"), &a.changeC}, {s("a.changeD"), &a.changeD}, {s("a.organBudget"), &a.organBudget},
        {s("a.organC"), &a.organC}, {s("a.organCArchived"), &a.organCArchived}, {s("a.organD"), &a.organD},
        {s("a.proposal2010"), &a.proposal2010}, {s("a.amendment2010"), &a.amendment2010}, {s("a.change2010"), &a.change2010},
        {s("a.proposal2009"), &a.proposal2009}, {s("a.taskParent"), &a.taskParent}, {s("a.taskOdp"), &a.taskOdp},
        {s("a.taskDro"), &a.taskDro}, {s("a.taskSzkA"), &a.taskSzkA}, {s("a.taskSzkB"), &a.taskSzkB}, {s("a.sourceZ1"), &a.sourceZ1},
        {s("a.sourceZ2"), &a.sourceZ2}, {s("a.groupWages"), &a.groupWages}, {s("a.pwyk"), &a.pwyk}, {s("a.wyk"), &a.wyk},
        {s("m.pw0"), &m.pw0}, {s("m.kw1"), &m.kw1}, {s("m.kw2"), &m.kw2}, {s("m.r"), &m.r}, {s("m.sameDay"), &m.sameDay},
        {s("m.later"), &m.later}, {s("m.pb0"), &m.pb0}, {s("m.kp"), &m.kp}, {s("m.bg"), &m.bg}, {s("m.ue"), &m.ue},
        {s("m.typInw"), &m.typInw}, {s("m.typUe"), &m.typUe}, {s("m.groupCapital"), &m.groupCapital},
        {s("m.groupCurrent"), &m.groupCurrent}, {s("m.project"), &m.project}, {s("m.road"), &m.road}, {s("m.termo"), &m.termo},
        {s("m.included"), &m.included}, {s("m.open"), &m.open}, {s("m.unitPlan"), &m.unitPlan}, {s("m.forecast"), &m.forecast},
        {s("m.wfos"), &m.wfos}, {s("m.moved"), &m.moved}, {s("m.movedTo"), &m.movedTo}, {s("m.movedToPlan"), &m.movedToPlan},
    };
}

}  // namespace

// Expects a connection to a demo commune that does not hold these branches yet. The office and the
// first school found by demoYear are handed on to the multi-year branches, so that step cannot
// come first.
BudgetBranches BuildBudgetBranches(db::Connection& conn)
{
    BudgetBranches b;
    demoYear(conn, b);

    // The analysis branches of 2009-2011 on two units of their own, which ceased with 2011.
    for (const char* y : {"2009", "2010", "2011"}) AddYear(conn, s(y));
    // Both units end with 2011, so they are closed in 2026 and stay apart from the demo's own
    // units.
    b.analysisUnitA = AddUnit(conn, {s("JB01"), s("UG"), s("Urząd Gminy (do 2011)"), 0, QDate(2001, 1, 1), QDate(2011, 12, 31)});
    b.analysisUnitB = AddUnit(conn, {s("JB02"), s("OS"), s("Szkoła (do 2011)"), 0, QDate(2005, 3, 1), QDate(2011, 12, 31)});
    // Stands in for the seed that SeedDictionaries would give: only the two units are filled in
    // and the other fields keep their defaults.
    DictionarySeed seed;
    seed.unitAll = b.analysisUnitA;
    seed.unitMarch05 = b.analysisUnitB;
    b.analysis = BuildAnalysisBranches(conn, seed);

    // The multi-year branches of 2012 on the office.
    b.multiYear = SeedMultiYearBranches(conn, b.ug, b.sp1);
    conn.commit();
    return b;
}

QString BudgetBranchesManifest(const BudgetBranches& b)
{
    QStringList lines;
    // keysOf needs an object it may change, so it works on a copy, which lives until the lines are
    // joined.
    BudgetBranches copy = b;
    // One line for each id, such as "zgk=12", in the order of the table.
    for (const auto& [name, key] : keysOf(copy)) lines << name + QLatin1Char('=') + QString::number(*key);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Reverses BudgetBranchesManifest by name, so the order of the lines does not matter.
BudgetBranches BudgetBranchesFromManifest(const QString& text)
{
    BudgetBranches b;
    QHash<QString, int> values;
    // Skipping empty parts drops the piece after the final line break. The name is what stands
    // before the first equals sign and the number what follows it.
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
    // A name missing from the text gives 0, the same as an id never set, and a line with an
    // unknown name is ignored; neither raises an error.
    for (const auto& [name, key] : keysOf(b)) *key = values.value(name);
    return b;
}

}  // namespace tarvo::test
