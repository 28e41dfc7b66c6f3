/*
 * Seeds one connected set of multi-year undertakings, with amounts spread over resolutions before,
 * on and after the date of one open resolution, and returns the ids in a MultiYearBranches. The
 * rows go in by dependency: resolutions, dictionaries and the EU project first, then tasks, then
 * the limits, splits, plans and requests that refer to them, and the forecast version last.
 * Amounts are stored as changes per resolution, so the state at a resolution is a sum of rows.
 * Small lambdas capture the connection and write one kind of row each.
 */
#include "support/MultiYearBranches.h"

#include "support/Builders.h"

#include "platform/db/Connection.h"

namespace tarvo::test {

namespace {

// The literals hold Polish letters as UTF-8 bytes, which a Latin-1 conversion would garble.
QString s(const char* text) { return QString::fromUtf8(text); }

// A WPF paragraph group of expenditure: the database's own of that code where it has one (the
// standard groups), else a new one.
int wpfGroup(db::Connection& conn, const char* kod, const char* nazwa)
{
    // MIN without GROUP BY gives one row even when nothing matches. Its NULL turns into 0 through
    // toInt(), which the test below takes as "not there".
    int id = conn.scalar(QStringLiteral("SELECT MIN(ID_GRPAR) FROM PB_S_GRUPY_PAR_X WHERE KOD_GRPAR = :K AND PRZEPLYW = 'W'"),
                         {{QStringLiteral("K"), s(kod)}})
                 .toInt();
    if (!id) {
        ParagraphGroupSpec g;
        g.kod = s(kod);
        g.nazwa = s(nazwa);
        id = AddParagraphGroup(conn, g);
    }
    // Runs for a found group as well as a new one, so a standard group that was not marked for the
    // WPF becomes marked in this database.
    conn.execute(QStringLiteral("UPDATE PB_S_GRUPY_PAR_X SET WPF = 'T' WHERE ID_GRPAR = :G"), {{QStringLiteral("G"), id}});
    conn.commit();
    return id;
}

}  // namespace

// Both units must exist already: idJb owns the undertakings, and idJb2 takes over the street one.
// Codes such as DR-1 and the resolution numbers are fixed, so the routine is meant for one call
// per database.
MultiYearBranches SeedMultiYearBranches(db::Connection& conn, int idJb, int idJb2)
{
    // The budget year b.rokb and the date b.movedFrom are read below but not set here; they come
    // from the struct's own initial values.
    MultiYearBranches b;
    AddYear(conn, b.rokb);
    // ResolutionSpec is filled by position, so a change in the order of its fields would shift
    // values here. dataRozp is set apart, and the rows go to PB_UCHWALY_N.
    const auto resolution = [&](const char* rokb, int status, const char* typ, QDate rozp, QDate dataU, int kolej, const char* nr) {
        ResolutionSpec r{s(rokb), status, s(typ), 0, dataU, kolej, s(nr)};
        r.dataRozp = rozp;
        return AddResolution(conn, r, QStringLiteral("PB_UCHWALY_N"));
    };
    b.pw0 = resolution("2011", 9, "PW", QDate(2010, 11, 10), QDate(2010, 12, 20), 1, "PW/2011");
    b.kw1 = resolution("2012", 9, "KW", QDate(2012, 2, 1), QDate(2012, 2, 20), 1, "KW/1/2012");
    b.kw2 = resolution("2012", 9, "KW", QDate(2012, 4, 2), QDate(2012, 4, 20), 1, "KW/2/2012");
    // Shares both of its dates with KW/4, the resolution kept as b.r, and with KP/1. The dates
    // alone cannot order them; status (9 against 1) and kolej (1 against 100) do differ.
    b.sameDay = resolution("2012", 9, "KW", QDate(2012, 6, 1), QDate(2012, 6, 20), 1, "KW/3/2012");
    b.r = resolution("2012", 1, "KW", QDate(2012, 6, 1), QDate(2012, 6, 20), 100, "KW/4/2012");
    // Dated after b.r in both dates, so its amounts, such as 999 and 333, stand out in a sum that
    // should stop at b.r.
    b.later = resolution("2012", 1, "KW", QDate(2012, 9, 3), QDate(2012, 9, 20), 100, "KW/5/2012");
    b.pb0 = resolution("2012", 9, "PB", QDate(2011, 11, 10), QDate(2011, 12, 20), 1, "PB/2012");
    b.kp = resolution("2012", 1, "KP", QDate(2012, 6, 1), QDate(2012, 6, 20), 100, "KP/1/2012");

    // The financing sources of those codes, the database's own where it has them; made here of
    // the origin given.
    const auto source = [&](const char* kod, int origin) {
        // A NULL minimum becomes 0, as in wpfGroup. A source found here keeps the POCHODZENIE it
        // has; the origin is written just for a source this lambda adds.
        int id = conn.scalar(QStringLiteral("SELECT MIN(ID_ZRFIN) FROM PB_S_ZRFIN WHERE KOD_ZRFIN = :K AND PRZEPLYW = 'Z'"),
                             {{QStringLiteral("K"), s(kod)}})
                     .toInt();
        if (!id) {
            id = AddFinancingSource(conn, s(kod));
            conn.execute(QStringLiteral("UPDATE PB_S_ZRFIN SET POCHODZENIE = :P WHERE ID_ZRFIN = :Z"), {{QStringLiteral("P"), origin}, {QStringLiteral("Z"), id}});
            conn.commit();
        }
        return id;
    };
    b.bg = source("BG", 1);
    b.ue = source("UE", 2);
    b.wfos = source("WFOS", 3);
    // The WPF types the schema upgrade seeds.
    const auto type = [&](const char* kod) {
        // Unlike the sources, a missing type is not added: the id is then 0 and goes into the
        // tasks as such.
        return conn.scalar(QStringLiteral("SELECT ID FROM PB_S_TYPY_WPF WHERE KOD = :K"), {{QStringLiteral("K"), s(kod)}}).toInt();
    };
    b.typInw = type("zad.inw.");
    b.typUe = type("ue");
    b.groupCapital = wpfGroup(conn, "M000", "Wydatki majątkowe");
    b.groupCurrent = wpfGroup(conn, "B000", "Wydatki bieżące");

    // The aggregate makes the select yield exactly one row, so one project is inserted and one id
    // comes back. With an empty classification the project would still be inserted, with a NULL
    // item.
    b.project = conn.scalar(QStringLiteral("INSERT INTO PB_ZADANIA_UE (ID_UE, KOD, NAZWA, ID_KLAS_UE, DATA_OD, DATA_DO)"
                                           " SELECT 0, 'UE-DR', 'Drogi i szkoły', MIN(ID_KLAS_UE), DATE '2011-01-01', DATE '2015-12-31'"
                                           " FROM PB_S_KLAS_UE RETURNING ID_UE"))
                    .toInt();
    conn.commit();

    // One spec serves three inserts, so whatever is not reassigned carries over. TERMO-1 keeps the
    // unit, rodzaj, typPg, the project and, in its first version, the end of 2014 from DR-1.
    TaskSpec t;
    t.idJb = idJb;
    t.kod = QStringLiteral("DR-1");
    t.nazwa = QStringLiteral("Przebudowa drogi");
    t.dataOd = QDate(2011, 1, 1);
    t.dataDo = QDate(2014, 12, 31);
    t.rodzaj = QStringLiteral("M");
    t.typPg = QStringLiteral("G");
    t.typWpf = b.typInw;
    t.idUe = b.project;
    b.road = AddTask(conn, t);
    t.kod = QStringLiteral("TERMO-1");
    t.nazwa = QStringLiteral("Termomodernizacja szkoły");
    t.dataOd = QDate(2012, 1, 1);
    t.typWpf = b.typUe;
    t.datahDo = QDate(2012, 4, 30);
    b.termo = AddTask(conn, t);
    // Its version from May ends the realisation with 2013.
    t.idZadania = b.termo;
    // With idZadania set, AddTask adds a version to the existing task, so its result is not
    // needed. The first version is valid to 30 April and this one from 1 May, which leaves neither
    // a gap nor an overlap.
    t.idZhist = 2;
    t.datahOd = QDate(2012, 5, 1);
    t.datahDo = QDate(2080, 12, 31);
    t.dataDo = QDate(2013, 12, 31);
    AddTask(conn, t);
    // Selects by task id alone, so both versions of TERMO-1 get 1500.
    conn.execute(QStringLiteral("UPDATE PB_ZADANIA SET WARTOSC_K = CASE ID_ZADANIA WHEN :R THEN 5000 ELSE 1500 END WHERE ID_ZADANIA IN (:R, :T)"),
                 {{QStringLiteral("R"), b.road}, {QStringLiteral("T"), b.termo}});
    conn.commit();

    // Limits by source (task-level rows), each change of a resolution one row.
    const auto limit = [&](int task, int res, const char* rok, int zf, double kwota, const char* rokb, const char* rodzaj = "P") {
        // The leading 0 stands where a plan position's id would be. The year of the money (rok)
        // and the budget year of the row (rokb) are separate: the PW rows plan 2012 to 2014 under
        // 2011.
        AddPositionSource(conn, {0, task, zf, kwota, s(rok), res, s(rodzaj), s(rokb)});
    };
    // Up to and including b.r the road's BG rows add up to 1000 + 200 = 1200 for 2012, 800 - 100 -
    // 10 = 690 for 2013 and 400 + 70 = 470 for 2014, leaving out the KP row of 5. UE gives 500 +
    // 300 = 800 for 2012.
    limit(b.road, b.pw0, "2012", b.bg, 1000, "2011");
    limit(b.road, b.pw0, "2013", b.bg, 800, "2011");
    limit(b.road, b.pw0, "2014", b.bg, 400, "2011");
    limit(b.road, b.kw1, "2012", b.bg, 200, "2012", "Z");
    limit(b.road, b.kw2, "2013", b.bg, -100, "2012");
    limit(b.road, b.kw2, "2012", b.ue, 500, "2012", "Z");
    limit(b.road, b.sameDay, "2014", b.bg, 70, "2012");
    limit(b.road, b.r, "2012", b.ue, 300, "2012");
    limit(b.road, b.r, "2013", b.bg, -10, "2012");  // -50 and the included request's +40
    limit(b.road, b.later, "2012", b.bg, 999, "2012");
    limit(b.road, b.later, "2013", b.ue, 111, "2012");
    limit(b.road, b.kp, "2012", b.bg, 5, "2012", "Z");  // the budget's change, as the EU window writes one
    // Belongs to no resolution (id 0) and to a year before the budget year 2012 of the other
    // changes, so a sum by resolution does not meet it.
    limit(b.road, 0, "2011", b.bg, 150, "2011", "U");
    limit(b.road, b.kw2, "2012", b.wfos, 40, "2012", "Z");  // other funds, in the budget year and after it
    limit(b.road, b.kw2, "2013", b.wfos, 25, "2012");
    limit(b.road, b.later, "2012", b.wfos, 333, "2012", "Z");
    limit(b.termo, b.pw0, "2012", b.ue, 600, "2011");
    limit(b.termo, b.pw0, "2013", b.ue, 300, "2011");
    limit(b.termo, b.pw0, "2014", b.ue, 300, "2011");  // left behind by the cut
    limit(b.termo, b.r, "2013", b.ue, -20, "2012");

    // The split into paragraph groups as each resolution changed it; the forecast's task limits.
    const auto split = [&](int task, int group, int res, const char* rok, double wartosc) {
        // Neither this lambda nor taskLimit commits; the one commit after the last task limit
        // covers both sets.
        conn.execute(QStringLiteral("INSERT INTO PB_GRPAR_WPF (ID_ZADANIA, ID_GRPAR, ID_UCHWALY, ROK, WARTOSC) VALUES (:Z, :G, :U, :R, :W)"),
                     {{QStringLiteral("Z"), task}, {QStringLiteral("G"), group}, {QStringLiteral("U"), res}, {QStringLiteral("R"), s(rok)},
                      {QStringLiteral("W"), wartosc}});
    };
    // The road's split follows its BG and UE limits and leaves out WFOS and the KP row. For 2012
    // up to b.r it is 1000 + 200 + 500 + 300 = 2000, the same as 1200 of BG and 800 of UE.
    split(b.road, b.groupCapital, b.pw0, "2012", 1000);
    split(b.road, b.groupCapital, b.pw0, "2013", 800);
    split(b.road, b.groupCapital, b.pw0, "2014", 400);
    split(b.road, b.groupCapital, b.kw1, "2012", 200);
    split(b.road, b.groupCapital, b.kw2, "2012", 500);
    split(b.road, b.groupCapital, b.kw2, "2013", -100);
    split(b.road, b.groupCapital, b.sameDay, "2014", 70);
    split(b.road, b.groupCapital, b.r, "2012", 300);
    split(b.road, b.groupCapital, b.r, "2013", -10);
    split(b.road, b.groupCapital, b.later, "2012", 999);
    split(b.road, b.groupCapital, b.later, "2013", 111);
    split(b.termo, b.groupCapital, b.pw0, "2012", 600);
    split(b.termo, b.groupCapital, b.pw0, "2013", 300);
    split(b.termo, b.groupCapital, b.pw0, "2014", 300);
    split(b.termo, b.groupCapital, b.r, "2013", -20);
    // The current group has no matching limit by source: for 2012 the PW split of TERMO-1 is 600 +
    // 40, while its limit is 600.
    split(b.termo, b.groupCurrent, b.pw0, "2012", 40);
    split(b.termo, b.groupCurrent, b.later, "2012", 7);
    const auto taskLimit = [&](int task, int res, const char* rok, double kwota) {
        conn.execute(QStringLiteral("INSERT INTO PB_LIMITY_WPF_ZAD (ID_ZADANIA, ID_UCHWALY, ROK, KWOTA) VALUES (:Z, :U, :R, :K)"),
                     {{QStringLiteral("Z"), task}, {QStringLiteral("U"), res}, {QStringLiteral("R"), s(rok)}, {QStringLiteral("K"), kwota}});
    };
    // Up to b.r these add up to 1000 + 100 + 50 + 30 = 1180. Each choice among the later changes
    // gives a different total, so a wrong sum shows which resolution was counted or missed: 1150,
    // for one, lacks b.r.
    taskLimit(b.road, b.pw0, "2012", 1000);
    taskLimit(b.road, b.kw1, "2012", 100);
    taskLimit(b.road, b.sameDay, "2012", 50);
    taskLimit(b.road, b.r, "2012", 30);
    taskLimit(b.road, b.later, "2012", 999);
    conn.commit();

    // The unit's adopted plan of the year finances the road from BG.
    b.unitPlan = AddPlanVersion(conn, {idJb, b.rokb, 9, 1, QStringLiteral("W"), b.pb0});
    // The position's id ties the financing row to the plan, in the place where the limits above
    // have 0. The resolution is 0 here, and the source covers the whole 1500.
    const int idd = AddPosition(conn, {b.unitPlan, b.road, QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("605"),
                                       QStringLiteral("0"), 1500, QStringLiteral("W")});
    AddPositionSource(conn, {idd, b.road, b.bg, 1500, b.rokb, 0, QStringLiteral("P"), b.rokb});

    // A request included in R (its change of 2013 among R's rows above) and an approved one open.
    MultiYearRequestSpec w;
    w.idJb = idJb;
    w.rokb = b.rokb;
    w.nr = QStringLiteral("W/INC");
    w.status = 9;
    w.dataW = QDate(2012, 5, 10);
    w.dataZatw = QDate(2012, 5, 11);
    w.decyzja = QDateTime(QDate(2012, 6, 5), QTime(9, 0));
    w.idUchwaly = b.r;
    b.included = AddMultiYearRequest(conn, w);
    AddMultiYearRequestItem(conn, b.included, b.road, QStringLiteral("+Z"), 2, QDate(2011, 1, 1));
    // The +40 that is already part of the -10 in b.r's limit for 2013; changing one means changing
    // the other.
    AddMultiYearRequestChange(conn, b.included, b.road, b.bg, QStringLiteral("2013"), 40);
    w.nr = QStringLiteral("W/OPEN");
    w.status = 1;
    w.dataZatw = QDate(2012, 5, 12);
    // The spec is reused, so the decision and the resolution of the included request have to be
    // cleared, or the open one would count as included too. The request date of 10 May stays.
    w.decyzja = {};
    w.idUchwaly = 0;
    b.open = AddMultiYearRequest(conn, w);
    AddMultiYearRequestItem(conn, b.open, b.road, QStringLiteral("+Z"), 3, QDate(2011, 1, 1));
    // No limit row contains this 25, because the request is not part of a resolution.
    AddMultiYearRequestChange(conn, b.open, b.road, b.bg, QStringLiteral("2012"), 25);

    // The street undertaking: of the unit until the end of February, of the second unit from
    // 1 March; a limit of the year after the budget year and one of the budget year of UE.
    b.movedTo = idJb2;
    TaskSpec street;
    street.idJb = idJb;
    street.kod = QStringLiteral("DR-2");
    street.nazwa = QStringLiteral("Przebudowa ulicy Polnej");
    street.dataOd = QDate(2012, 1, 1);
    street.dataDo = QDate(2013, 12, 31);
    street.rodzaj = QStringLiteral("M");
    street.typPg = QStringLiteral("G");
    street.typWpf = b.typInw;
    // Counting back from the date of the move gives the last day of February in leap years too,
    // and keeps the two versions adjacent.
    street.datahDo = b.movedFrom.addDays(-1);
    b.moved = AddTask(conn, street);
    // The same task in a second version: just the unit and the validity dates change, while the
    // code, name and years of realisation carry over. Limits refer to the task's id and so hold
    // across the move.
    street.idZadania = b.moved;
    street.idZhist = 2;
    street.idJb = idJb2;
    street.datahOd = b.movedFrom;
    street.datahDo = QDate(2080, 12, 31);
    AddTask(conn, street);
    conn.execute(QStringLiteral("UPDATE PB_ZADANIA SET WARTOSC_K = 4000 WHERE ID_ZADANIA = :Z"), {{QStringLiteral("Z"), b.moved}});
    conn.commit();
    limit(b.moved, b.pw0, "2013", b.bg, 700, "2011");
    limit(b.moved, b.kw1, "2012", b.ue, 500, "2012", "Z");
    // The unit plans of the year that plan it: each position with its financing rows.
    const auto planned = [&](int plan, const char* par4, double bg, double ue) {
        // The position's amount is the sum of its sources, for example 1200 + 800 = 2000, so the
        // plan is fully financed. A source of 0 gets no row.
        const int idd = AddPosition(conn, {plan, b.moved, QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("605"), s(par4),
                                           bg + ue, QStringLiteral("W")});
        if (bg != 0) AddPositionSource(conn, {idd, b.moved, b.bg, bg, b.rokb, 0, QStringLiteral("P"), b.rokb});
        if (ue != 0) AddPositionSource(conn, {idd, b.moved, b.ue, ue, b.rokb, 0, QStringLiteral("P"), b.rokb});
    };
    planned(b.unitPlan, "0", 1200, 800);  // the first unit's adopted plan
    // The ids of this archived version and of the working one below are not kept. Among these
    // plans 999 and 55 occur just there, so a total that takes in a wrong version can be
    // recognised.
    planned(AddPlanVersion(conn, {idJb, b.rokb, 10, 2, QStringLiteral("W"), b.pb0}), "0", 999, 0);  // archived
    b.movedToPlan = AddPlanVersion(conn, {idJb2, b.rokb, 0, 1, QStringLiteral("W"), b.kp});
    // The paragraph's last part is "7" here and "0" in the other plans, so this position differs
    // from the first unit's by more than its plan.
    planned(b.movedToPlan, "7", 0, 300);  // the second unit's final plan of the open change
    planned(AddPlanVersion(conn, {idJb2, b.rokb, 1, 2, QStringLiteral("W"), b.kp}), "0", 55, 0);  // a working version
    conn.commit();

    // Tied to b.r, so it has to follow the resolutions. Its last year, 2014, is the year in which
    // the road's realisation ends.
    ForecastVersionSpec v;
    v.idUchwaly = b.r;
    v.rok = b.rokb;
    v.rokOd = b.rokb;
    v.rokDo = QStringLiteral("2014");
    v.nr = QStringLiteral("WPF/2012");
    b.forecast = AddForecastVersion(conn, v);
    return b;
}

}  // namespace tarvo::test
