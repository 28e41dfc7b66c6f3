/*
 * Fills a test database with linked units, tasks, plan versions, positions and requests, and opens
 * a session over them. The Add calls return ids that later calls pass on, so SeedUnitPlan must
 * insert parents before the rows that refer to them; the ids a test needs are kept in
 * UnitPlanSeed. Spec objects are reused from one insert to the next and keep their values until
 * they are reset. The fixture's start then opens the data module on the year and resolution asked
 * for, while committed reads through a connection of its own.
 */
#include "support/UnitPlanFixture.h"

#include "platform/db/Connection.h"

namespace tarvo::test {

namespace {

const QString k2010 = QStringLiteral("2010");
const QString k2011 = QStringLiteral("2011");

// At 2011-01-20 five of these rows are out of date: section 750, chapter 75023 and paragraphs 069
// and 422 have ended, and chapter 80104 has not begun. The others run from 2001 to 2080.
void seedClassification(db::Connection& conn)
{
    const QDate from(2001, 1, 1), to(2080, 12, 31), end2010(2010, 12, 31), from2011Feb(2011, 2, 1);
    AddSection(conn, {QStringLiteral("600"), QStringLiteral("Transport i łączność"), from, to});
    AddSection(conn, {QStringLiteral("801"), QStringLiteral("Oświata i wychowanie"), from, to});
    AddSection(conn, {QStringLiteral("952"), QStringLiteral("Przychody"), from, to});
    AddSection(conn, {QStringLiteral("750"), QStringLiteral("Administracja (do 2010)"), from, end2010});
    AddChapter(conn, {QStringLiteral("600"), QStringLiteral("60016"), 0, QStringLiteral("Drogi gminne"), from, to});
    AddChapter(conn, {QStringLiteral("801"), QStringLiteral("80101"), 0, QStringLiteral("Szkoły podstawowe"), from, to});
    AddChapter(conn, {QStringLiteral("952"), QStringLiteral("95200"), 0, QStringLiteral("Przychody"), from, to});
    AddChapter(conn, {QStringLiteral("750"), QStringLiteral("75023"), 0, QStringLiteral("Urzędy gmin (do 2010)"), from, end2010});
    AddChapter(conn, {QStringLiteral("801"), QStringLiteral("80104"), 0, QStringLiteral("Przedszkola (od lutego 2011)"), from2011Feb, to});
    ParagraphSpec income{QStringLiteral("097"), 0, QStringLiteral("Wpływy z różnych dochodów")};
    income.przeplyw = QStringLiteral("D");
    income.dpocz = from;
    income.dkon = to;
    // The last argument is false for the paragraphs of flows D and P and true for those of W and R
    // below.
    AddParagraph(conn, income, false);
    ParagraphSpec revenue{QStringLiteral("952"), 0, QStringLiteral("Przychody z kredytów")};
    revenue.przeplyw = QStringLiteral("P");
    revenue.dpocz = from;
    revenue.dkon = to;
    AddParagraph(conn, revenue, false);
    ParagraphSpec incomeOld{QStringLiteral("069"), 0, QStringLiteral("Wpływy (do 2010)")};
    incomeOld.przeplyw = QStringLiteral("D");
    incomeOld.dpocz = from;
    incomeOld.dkon = end2010;
    AddParagraph(conn, incomeOld, false);
    // The tuples must all deduce to the same type for the list to compile, so each holds three
    // literals and a QDate. Names are read as UTF-8 because of their Polish letters.
    for (const auto& [par, nazwa, prz, dkon] :
         {std::tuple{"421", "Zakup materiałów", "W", to}, std::tuple{"430", "Zakup usług", "W", to},
          std::tuple{"422", "Zakup żywności (do 2010)", "W", end2010}, std::tuple{"992", "Spłaty kredytów", "R", to}}) {
        ParagraphSpec p{QLatin1String(par), 0, QString::fromUtf8(nazwa)};
        p.przeplyw = QLatin1String(prz);
        p.dpocz = from;
        p.dkon = dkon;
        AddParagraph(conn, p, true);
    }
    // A table name cannot be a bound parameter, so it is put into the text; the digit is bound
    // once and fills both PAR4 and NAZWA.
    for (const char* digit : {"0", "1"}) {
        for (const char* table : {"S_PARD4", "S_PARW4"})
            conn.execute(QStringLiteral("INSERT INTO %1 (PAR4, NAZWA) VALUES (:P, :P)").arg(QLatin1String(table)),
                         {{QStringLiteral("P"), QLatin1String(digit)}});
    }
    // This also commits whatever is still pending on conn from the caller, such as the units and
    // resolutions inserted before this call.
    conn.commit();
}

// A task of 0 means a position without a task. par takes the first three digits only; par4 keeps
// the default of PositionSpec unless the caller changes it.
PositionSpec position(int idSpraw, const char* dzial, const char* rozdzial, const char* par, int task, double value,
                      const char* flow)
{
    PositionSpec p;
    p.idSpraw = idSpraw;
    p.dzial = QLatin1String(dzial);
    p.rozdzial = QLatin1String(rozdzial);
    p.par = QLatin1String(par);
    p.idZadania = task;
    p.wartosc = value;
    p.przeplyw = QLatin1String(flow);
    return p;
}

}  // namespace

UnitPlanSeed SeedUnitPlan(db::Connection& conn)
{
    UnitPlanSeed s;
    // The dictionaries come first: their resolutionPB is used below by last year's versions and
    // financing rows.
    s.dict = SeedDictionaries(conn);
    AddUnitType(conn, s.typeOther, QStringLiteral("Oświata"), 1, 0);
    s.unitPlan = AddUnit(conn, {QStringLiteral("JB10"), QStringLiteral("JB"), QStringLiteral("Szkoła Podstawowa nr 1")});
    s.unitOther = AddUnit(conn, {QStringLiteral("JB11"), s.typeOther, QStringLiteral("Przedszkole nr 2")});
    s.unitEmpty = AddUnit(conn, {QStringLiteral("JB12"), QStringLiteral("JB"), QStringLiteral("Ośrodek Sportu")});

    // Resolutions.
    s.lastYearCorrection =
        AddResolution(conn, {k2010, 1, QStringLiteral("KP"), 2, QDate(2010, 6, 10), 1, QStringLiteral("K/1/2010")});
    s.budget = AddResolution(conn, {k2011, 1, QStringLiteral("PB"), 0, QDate(2011, 1, 20), 1, QStringLiteral("III/1/2011")});
    // Same year, number and kind as the budget above; only the subtype (8 against 0), the date and
    // the text number tell the two apart.
    s.project = AddResolution(conn, {k2011, 1, QStringLiteral("PB"), 8, QDate(2010, 11, 15), 1, QStringLiteral("P/2011")});
    s.correction = AddResolution(conn, {k2011, 1, QStringLiteral("KP"), 2, QDate(2011, 3, 10), 1, QStringLiteral("IV/5/2011")});

    seedClassification(conn);

    // Tasks with their history.
    TaskSpec w{s.unitPlan, QStringLiteral("Z01"), QStringLiteral("Remonty")};
    w.datahDo = QDate(2010, 12, 31);
    s.taskW = AddTask(conn, w);
    // Passing s.taskW makes this a second history row of the same task, not a new task, so the
    // returned id is not kept.
    TaskSpec w2{s.unitPlan, QStringLiteral("Z01"), QStringLiteral("Remonty dróg"), 2, s.taskW};
    // Starts the day after the first row ends, so a date in 2010 finds the old name and one in
    // 2011 the new name, with no gap or overlap.
    w2.datahOd = QDate(2011, 1, 1);
    AddTask(conn, w2);
    TaskSpec d{s.unitPlan, QStringLiteral("Z02"), QStringLiteral("Dochody szkoły")};
    d.przeplyw = QStringLiteral("D");
    s.taskD = AddTask(conn, d);
    TaskSpec p{s.unitPlan, QStringLiteral("Z03"), QStringLiteral("Kredyt")};
    p.przeplyw = QStringLiteral("P");
    p.typRf = QStringLiteral("F");
    s.taskP = AddTask(conn, p);
    TaskSpec r{s.unitPlan, QStringLiteral("Z04"), QStringLiteral("Spłata kredytu")};
    r.przeplyw = QStringLiteral("R");
    r.typRf = QStringLiteral("F");
    s.taskR = AddTask(conn, r);
    TaskSpec expired{s.unitPlan, QStringLiteral("Z05"), QStringLiteral("Zadanie zakończone")};
    // dataDo ends the task itself, whereas datahDo above ends just one row of its history.
    expired.dataDo = QDate(2010, 6, 30);
    s.taskExpired = AddTask(conn, expired);
    TaskSpec later{s.unitPlan, QStringLiteral("Z06"), QStringLiteral("Zadanie od lutego")};
    later.dataOd = QDate(2011, 2, 1);
    s.taskLater = AddTask(conn, later);
    s.taskOther = AddTask(conn, {s.unitOther, QStringLiteral("Z07"), QStringLiteral("Zadanie przedszkola")});

    // Last year's plan.
    PlanVersionSpec v;
    v.idJb = s.unitPlan;
    v.rok = k2010;
    v.status = 9;
    v.idUchwaly = s.dict.resolutionPB;
    s.lastYearAdopted = AddPlanVersion(conn, v);
    // The unit, year and status 9 carry over, so last year has two adopted versions under two
    // resolutions.
    v.idUchwaly = s.lastYearCorrection;
    s.lastYearAdopted2 = AddPlanVersion(conn, v);
    // Still under lastYearCorrection, since idUchwaly carries over from the version before.
    v.status = 0;
    v.wersja = 2;
    s.lastYearFinal = AddPlanVersion(conn, v);
    // Without this reset, version number 2 would pass to the other unit's version.
    v = {};
    v.idJb = s.unitOther;
    v.rok = k2010;
    v.status = 0;
    v.idUchwaly = s.dict.resolutionPB;
    s.otherLastYearFinal = AddPlanVersion(conn, v);

    AddPosition(conn, position(s.lastYearAdopted, "600", "60016", "421", s.taskExpired, 1000, "W"));
    // The id is kept because the financing rows below hang on this position; their 1000.25 and 500
    // add up to its 1500.25.
    const int lastW = AddPosition(conn, position(s.lastYearAdopted, "600", "60016", "430", s.taskW, 1500.25, "W"));
    AddPosition(conn, position(s.lastYearAdopted2, "600", "60016", "430", s.taskW, 500, "W"));
    AddPosition(conn, position(s.lastYearAdopted, "801", "80101", "097", s.taskD, 400, "D"));
    AddPosition(conn, position(s.lastYearAdopted, "801", "80101", "421", 0, 300, "W"));
    // A load that counted this final version among the adopted ones would show 2999.25 for taskW
    // under 430 in place of 2000.25.
    AddPosition(conn, position(s.lastYearFinal, "600", "60016", "430", s.taskW, 999, "W"));
    AddPosition(conn, position(s.otherLastYearFinal, "801", "80104", "421", s.taskOther, 250, "W"));

    // Sources, and their rows on last year's taskW position.
    s.sourceBudget = AddFinancingSource(conn, QStringLiteral("ZF1"));
    s.sourceUe = AddFinancingSource(conn, QStringLiteral("ZF2"), QStringLiteral("Z"), QStringLiteral("UE"));
    AddPositionSource(conn, {lastW, s.taskW, s.sourceBudget, 1000.25, k2010, s.dict.resolutionPB});
    AddPositionSource(conn, {lastW, s.taskW, s.sourceUe, 500, k2010, s.dict.resolutionPB});

    // This year's project versions.
    v = {};
    v.idJb = s.unitPlan;
    v.rok = k2011;
    v.idUchwaly = s.project;
    v.status = 0;
    v.dataZatw = QDate(2010, 11, 20);
    s.projectV1 = AddPlanVersion(conn, v);
    // Clears the approval date of projectV1, which would otherwise be carried into the versions
    // that follow.
    v.dataZatw = {};
    v.status = 1;
    v.wersja = 2;
    s.projectV2 = AddPlanVersion(conn, v);
    v.status = 10;
    v.wersja = 3;
    s.projectV3 = AddPlanVersion(conn, v);
    // Year and resolution carry over from projectV3, while status and version number are set back.
    // The approval date stays empty, so this version is final without one.
    v.idJb = s.unitOther;
    v.status = 0;
    v.wersja = 1;
    s.otherV1 = AddPlanVersion(conn, v);

    // Its two financing rows below, 700.50 and 500, add up to the 1200.50 of the position.
    s.v1W = AddPosition(conn, position(s.projectV1, "600", "60016", "430", s.taskW, 1200.50, "W"));
    s.v1D = AddPosition(conn, position(s.projectV1, "801", "80101", "097", 0, 300, "D"));
    PositionSpec credit = position(s.projectV1, "952", "95200", "952", s.taskP, 5000, "P");
    // The source is named on the position itself and again in a financing row for the full 5000.
    credit.idZrfin = s.sourceBudget;
    s.v1P = AddPosition(conn, credit);
    AddPositionSource(conn, {s.v1W, s.taskW, s.sourceBudget, 700.50, k2011, s.project});
    AddPositionSource(conn, {s.v1W, s.taskW, s.sourceUe, 500, k2011, s.project});
    AddPositionSource(conn, {s.v1P, s.taskP, s.sourceBudget, 5000, k2011, s.project});
    // The same classification and task as in projectV1 but another amount, 800 against 1200.50, so
    // a test can tell which version was read.
    AddPosition(conn, position(s.projectV2, "600", "60016", "430", s.taskW, 800, "W"));
    AddPosition(conn, position(s.projectV2, "801", "80101", "421", 0, 50, "W"));
    AddPosition(conn, position(s.otherV1, "801", "80104", "421", s.taskOther, 700, "W"));

    // Task proposals: a new task in projectV1 (with its marker row), another in projectV2.
    TaskSpec proposed{s.unitPlan, QStringLiteral("Z08"), QStringLiteral("Nowe boisko")};
    // A proposal stores the id of its version negated where a resolution id would stand: for a
    // version 12 it holds -12. The version must therefore exist before the task.
    proposed.idUchwaly = -s.projectV1;
    s.taskProposed = AddTask(conn, proposed);
    // The marker has no classification and no amount. par4 is cleared separately because position
    // leaves it at its default.
    PositionSpec marker = position(s.projectV1, "", "", "", s.taskProposed, 0, "Z");
    marker.par4.clear();
    marker.statKontr = QStringLiteral("N");
    s.v1Z = AddPosition(conn, marker);
    TaskSpec unapproved{s.unitPlan, QStringLiteral("Z09"), QStringLiteral("Świetlica")};
    // This proposal belongs to projectV2 and gets no marker position.
    unapproved.idUchwaly = -s.projectV2;
    s.taskUnapproved = AddTask(conn, unapproved);

    // Remarks of projectV1 and projectV2.
    AddRemark(conn, {s.projectV1, QStringLiteral("PRZB"), QStringLiteral("W"), 0, 0, QStringLiteral("Uzasadnienie wydatków")});
    // The remarks differ in what they hang on: PRZB on a flow, POZB on a position, ZRFB on a
    // position together with a source.
    AddRemark(conn, {s.projectV1, QStringLiteral("POZB"), {}, s.v1W, 0, QStringLiteral("Remont ul. Polnej")});
    AddRemark(conn, {s.projectV1, QStringLiteral("ZRFB"), {}, s.v1W, s.sourceUe, QStringLiteral("Środki unijne")});
    // The same kind and flow as the first remark of projectV1, so a query that forgets the version
    // returns two texts.
    AddRemark(conn, {s.projectV2, QStringLiteral("PRZB"), QStringLiteral("W"), 0, 0, QStringLiteral("Inna wersja")});

    // The organ version of the budget resolution and its links.
    s.organVersion = AddOrganVersion(conn, s.budget, k2011);
    // The organ version belongs to the budget resolution, but the unit versions linked to it stand
    // under the project. projectV3 is left unlinked.
    LinkOrganVersion(conn, s.organVersion, s.projectV1, s.unitPlan, k2011);
    LinkOrganVersion(conn, s.organVersion, s.projectV2, s.unitPlan, k2011);
    LinkOrganVersion(conn, s.organVersion, s.otherV1, s.unitOther, k2011);

    // The correction.
    v = {};
    v.idJb = s.unitPlan;
    v.rok = k2011;
    v.status = 1;
    v.idUchwaly = s.correction;
    s.correctionV1 = AddPlanVersion(conn, v);
    s.kPlus = AddPosition(conn, position(s.correctionV1, "600", "60016", "430", s.taskW, 200, "W"));
    // The signed amounts net to 50; a sum that dropped the sign would give 350.
    s.kMinus = AddPosition(conn, position(s.correctionV1, "801", "80101", "421", 0, -150, "W"));

    // Requests.
    RequestSpec rq;
    rq.idJb = s.unitPlan;
    rq.rokb = k2011;
    rq.nr = QStringLiteral("W/1/2011");
    rq.dataW = QDate(2011, 2, 15);
    s.requestOpen = AddRequest(conn, rq);
    rq.nr = QStringLiteral("W/2/2011");
    // rq is reused, so unit and year stay as they were. The fields set from here on make this
    // request approved and included in the project.
    rq.status = 9;
    rq.dataW = QDate(2010, 11, 1);
    rq.idUchwaly = s.project;
    rq.dataZatw = QDate(2010, 11, 2);
    s.requestIncluded = AddRequest(conn, rq);
    v = {};
    v.idJb = s.unitPlan;
    v.rok = k2011;
    v.status = 1;
    // For a version in PB_WNIOSEK_J, idUchwaly holds the id of the request, not of a resolution.
    v.idUchwaly = s.requestOpen;
    s.requestOpenV1 = AddPlanVersion(conn, v, QStringLiteral("PB_WNIOSEK_J"));
    v.status = 9;
    v.idUchwaly = s.requestIncluded;
    s.requestIncludedV1 = AddPlanVersion(conn, v, QStringLiteral("PB_WNIOSEK_J"));
    // Positions of a request version go to PB_WNIOSEK_J_POZ; without the table argument they would
    // be written where plan positions go.
    AddPosition(conn, position(s.requestOpenV1, "600", "60016", "430", s.taskW, 75, "W"), QStringLiteral("PB_WNIOSEK_J_POZ"));
    AddPosition(conn, position(s.requestIncludedV1, "801", "80101", "421", 0, 25, "W"), QStringLiteral("PB_WNIOSEK_J_POZ"));

    // Last year's expected execution.
    s.expectedOlder = AddExpectedExecution(conn, k2010, QDate(2010, 6, 30), 1);
    // Expected execution has three levels: the dated header, the unit's row under it and the
    // positions under that row, each needing the id of the one above.
    const int olderUnit = AddExpectedExecutionUnit(conn, s.expectedOlder, s.unitPlan, k2010);
    AddExpectedExecutionPosition(conn, {olderUnit, QStringLiteral("W"), QStringLiteral("600"), QStringLiteral("60016"),
                                        QStringLiteral("430"), QStringLiteral("0"), s.taskW, 111});
    s.expectedLatest = AddExpectedExecution(conn, k2010, QDate(2010, 10, 31), 1);
    const int latestUnit = AddExpectedExecutionUnit(conn, s.expectedLatest, s.unitPlan, k2010);
    AddExpectedExecutionPosition(conn, {latestUnit, QStringLiteral("W"), QStringLiteral("600"), QStringLiteral("60016"),
                                        QStringLiteral("430"), QStringLiteral("0"), s.taskW, 1400});
    // The same key as the row before, so the latest execution for it is 1400 + 100 = 1500. Adding
    // the older header's 111 would give 1611.
    AddExpectedExecutionPosition(conn, {latestUnit, QStringLiteral("W"), QStringLiteral("600"), QStringLiteral("60016"),
                                        QStringLiteral("430"), QStringLiteral("0"), s.taskW, 100});
    conn.commit();
    return s;
}

// positions is taken by value, so setting idSpraw below leaves the caller's specs as they were.
RequestRows AddApprovedRequest(db::Connection& conn, int unit, const QString& nr, std::vector<PositionSpec> positions)
{
    RequestRows r;
    RequestSpec rq;
    rq.idJb = unit;
    rq.rokb = k2011;
    rq.nr = nr;
    rq.dataW = QDate(2011, 1, 10);
    rq.dataZatw = QDate(2011, 1, 12);
    r.request = AddRequest(conn, rq);
    PlanVersionSpec v;
    v.idJb = unit;
    v.rok = k2011;
    v.status = 0;
    // The version points to its request through this field, so the request must be inserted first.
    v.idUchwaly = r.request;
    v.dataZatw = rq.dataZatw;
    r.version = AddPlanVersion(conn, v, QStringLiteral("PB_WNIOSEK_J"));
    for (PositionSpec& p : positions) {
        p.idSpraw = r.version;
        // Ids are appended in the order of the input, so r.positions[i] belongs to positions[i].
        r.positions.push_back(AddPosition(conn, p, QStringLiteral("PB_WNIOSEK_J_POZ")));
    }
    conn.commit();
    return r;
}

// Unlike AddApprovedRequest, this uses the default tables of the builders, takes an existing
// resolution id and leaves the approval date unset.
int AddWorkingPlanVersion(db::Connection& conn, int unit, int uchwala, int wersja, std::vector<PositionSpec> positions)
{
    PlanVersionSpec v;
    v.idJb = unit;
    v.rok = k2011;
    v.status = 1;
    v.wersja = wersja;
    v.idUchwaly = uchwala;
    const int id = AddPlanVersion(conn, v);
    for (PositionSpec& p : positions) {
        p.idSpraw = id;
        AddPosition(conn, p);
    }
    conn.commit();
    return id;
}

// ASSERT_TRUE leaves only this method, not the test that called it; a test that has to stop as
// well checks HasFatalFailure after the call.
void UnitPlanDbFixture::start(int uchwala, const QString& year, int user)
{
    dm = connect();
    ASSERT_TRUE(dm);
    // The year is set before the resolution is looked up, since selectResolution searches the list
    // as it stands at that moment.
    ASSERT_TRUE(dm->SetYear(year));
    if (uchwala) {
        ASSERT_TRUE(selectResolution(uchwala));
    }
    dm->UserId = user ? user : fullRights;
    // The rights work on the connection of dm. The member is declared after dm, so it is destroyed
    // before it.
    rights = std::make_unique<core::TRights>(dm->DB);
    rights->OpenUserRights(dm->UserId);
}

bool UnitPlanDbFixture::selectResolution(int uchwala)
{
    return dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), QVariant(uchwala));
}

// Firebird has no dirty reads, so changes the session under test has not yet committed do not show
// here.
QVariant UnitPlanDbFixture::committed(const QString& sql, const QVariantMap& params)
{
    auto other = desk();  // the way the module is attached: embedded, or through the run's server
    const QVariant v = other->scalar(sql, params);
    other->close();
    return v;
}

}  // namespace tarvo::test
