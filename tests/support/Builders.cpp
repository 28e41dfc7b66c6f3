/*
 * Inserts rows straight into the application's tables through SQL, so that a test can set up just
 * the records it needs. A builder takes a connection plus a spec or a few values, binds them as
 * named parameters, and where a key is generated returns it through RETURNING. Those keys are the
 * links: the id from one call goes into the next, so parents come before children, such as
 * version, position, then source. The builders commit their own work, except the four for demands
 * and transfers at the end, which issue no commit. SeedDictionaries strings several builders
 * together into a common starting set.
 */
#include "support/Builders.h"

#include "core/Utils.h"
#include "core/signin/SecMenuCatalog.h"
#include "platform/db/Connection.h"

namespace tarvo::test {

// The year is inserted as given, so adding the same ROKB twice is a second plain insert and not an
// update.
void AddYear(db::Connection& conn, const QString& rokb)
{
    conn.execute(QStringLiteral("INSERT INTO PB_LATA (ROKB) VALUES (:R)"), {{QStringLiteral("R"), rokb}});
    // Committing here makes the row visible to other transactions, but it also ends whatever the
    // caller had pending on this connection. A test cannot roll back to a point before this call.
    conn.commit();
}

// The caller picks the table, which must have all the listed columns. The key comes from the
// GEN_PB generator whatever the table, so resolutions written to different tables do not share an
// id. DATAROZP and DATA_UOD fall back to dataU when they are not valid, and to an empty value when
// dataU is not valid either. With only dataU set to 2010-01-15, all three date columns hold
// 2010-01-15.
int AddResolution(db::Connection& conn, const ResolutionSpec& r, const QString& table)
{
    // The table name comes from the test code only.
    const QVariant id = conn.scalar(
        QStringLiteral("INSERT INTO %1 (ID_UCHWALY, ROKB, STATUS, TYPSPR, DATAROZP, DATA_U, DATA_UOD, NR_U, PODTYP,"
                       " KOLEJ_U, STATUS_H) VALUES (GEN_ID(GEN_PB, 1), :ROKB, :STATUS, :TYPSPR, :DATAROZP, :DATA_U, :DATA_UOD, :NR,"
                       " :PODTYP, :KOLEJ_U, 1) RETURNING ID_UCHWALY")
            .arg(table),
        {{QStringLiteral("ROKB"), r.rokb},
         {QStringLiteral("STATUS"), r.status},
         {QStringLiteral("TYPSPR"), r.typspr},
         {QStringLiteral("DATA_U"), r.dataU.isValid() ? QVariant(r.dataU) : QVariant()},
         {QStringLiteral("DATAROZP"), r.dataRozp.isValid() ? QVariant(r.dataRozp) : r.dataU.isValid() ? QVariant(r.dataU) : QVariant()},
         {QStringLiteral("DATA_UOD"), r.dataUod.isValid() ? QVariant(r.dataUod) : r.dataU.isValid() ? QVariant(r.dataU) : QVariant()},
         {QStringLiteral("NR"), r.nr},
         {QStringLiteral("PODTYP"), r.podtyp},
         {QStringLiteral("KOLEJ_U"), r.kolejU}});
    conn.commit();
    // The id was read before the commit, so it is still at hand after the transaction has ended.
    return id.toInt();
}

namespace {

// These overloads turn an unset value into an empty QVariant, so the column gets no value instead
// of an invalid date or a blank text. They are defined after AddResolution, which therefore spells
// the same test out.
QVariant orNull(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }
// Both a null and an empty QString count as unset, so a test cannot store an empty string through
// this overload.
QVariant orNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }
QVariant orNull(const QDateTime& d) { return d.isValid() ? QVariant(d) : QVariant(); }
// Zero means that there is no id. Use this only where 0 has no meaning of its own. A double passed
// here would convert to int, so 0.5 would become 0 and then an empty value.
QVariant orNull(int id) { return id ? QVariant(id) : QVariant(); }

}  // namespace

// The section code and its history number are bound as given, while the name and both dates may be
// left unset.
void AddSection(db::Connection& conn, const SectionSpec& s)
{
    conn.execute(QStringLiteral("INSERT INTO S_DZIAL (DZIAL, HISTORIA, NAZWA, DPOCZ, DKON) VALUES (:D, :H, :N, :DP, :DK)"),
                 {{QStringLiteral("D"), s.dzial},
                  {QStringLiteral("H"), s.historia},
                  {QStringLiteral("N"), orNull(s.nazwa)},
                  {QStringLiteral("DP"), orNull(s.dpocz)},
                  {QStringLiteral("DK"), orNull(s.dkon)}});
    conn.commit();
}

// The row carries the section code next to the chapter code, so c.dzial has to repeat the code
// given to AddSection if the two are to belong together.
void AddChapter(db::Connection& conn, const ChapterSpec& c)
{
    conn.execute(QStringLiteral("INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES (:D, :R, :H, :N, :DP, :DK)"),
                 {{QStringLiteral("D"), c.dzial},
                  {QStringLiteral("R"), c.rozdzial},
                  {QStringLiteral("H"), c.hist},
                  {QStringLiteral("N"), orNull(c.nazwa)},
                  {QStringLiteral("DP"), orNull(c.dpocz)},
                  {QStringLiteral("DK"), orNull(c.dkon)}});
    conn.commit();
}

// One builder serves two tables that differ in a single column: S_PARW has GRUPA and S_PARD is
// written without it. The flag decides the table, the extra column, its placeholder and its bound
// value, and these four must change together.
void AddParagraph(db::Connection& conn, const ParagraphSpec& p, bool expenditure)
{
    // The table name is chosen here, never taken from the caller.
    const QString table = expenditure ? QStringLiteral("S_PARW") : QStringLiteral("S_PARD");
    // For expenditure the column list ends in "PRZEPLYW, GRUPA" and the values in ":PRZ, :G".
    // Otherwise both fragments are empty and the statement closes right after PRZEPLYW and :PRZ.
    const QString grupa = expenditure ? QStringLiteral(", GRUPA") : QString();
    const QString grupaValue = expenditure ? QStringLiteral(", :G") : QString();
    QVariantMap values{{QStringLiteral("P"), p.par},
                       {QStringLiteral("H"), p.hist},
                       {QStringLiteral("N"), orNull(p.nazwa)},
                       {QStringLiteral("GPW"), orNull(p.gpw)},
                       {QStringLiteral("ZGPW"), orNull(p.zawszeGpw)},
                       {QStringLiteral("DP"), orNull(p.dpocz)},
                       {QStringLiteral("DK"), orNull(p.dkon)},
                       {QStringLiteral("GRP"), p.idGrppar ? QVariant(p.idGrppar) : QVariant()},
                       {QStringLiteral("PRZ"), orNull(p.przeplyw)}};
    // The value is bound only when the statement contains :G, so the map never carries a name that
    // the SQL does not use.
    if (expenditure) values.insert(QStringLiteral("G"), orNull(p.grupa));
    // The three-argument form of arg replaces %1, %2 and %3 in one pass, so an inserted fragment
    // is not searched again for place markers.
    conn.execute(QStringLiteral("INSERT INTO %1 (PAR, HIST, NAZWA, GPW, ZAWSZEGPW, DPOCZ, DKON, ID_GRPPAR, PRZEPLYW%2)"
                                " VALUES (:P, :H, :N, :GPW, :ZGPW, :DP, :DK, :GRP, :PRZ%3)")
                     .arg(table, grupa, grupaValue),
                 values);
    conn.commit();
}

// The type code is the key that units refer to by text, so a type is added before the units that
// carry its code.
void AddUnitType(db::Connection& conn, const QString& typ, const QString& nazwa, int rodzaj, int budzet)
{
    conn.execute(QStringLiteral("INSERT INTO PB_S_JB_TYPY (TYP_JB, NAZWA, RODZAJ, BUDZET) VALUES (:T, :N, :R, :B)"),
                 {{QStringLiteral("T"), typ},
                  {QStringLiteral("N"), nazwa},
                  {QStringLiteral("R"), rodzaj},
                  {QStringLiteral("B"), budzet}});
    conn.commit();
}

// Inserts a unit and completes it with up to two updates before one commit. The dates have three
// cases: given dates are stored, missing ones become 2001-01-01 and 2080-12-31, and emptyDates
// stores NULL in both even if dates were given. Each date falls back on its own, so a unit with
// only dpocz set to 2005-03-01 runs from then to 2080-12-31.
int AddUnit(db::Connection& conn, const UnitSpec& u)
{
    // The name falls back to the code, so kod "JB09" gives "Jednostka JB09". SKROT is then cut
    // from this final name to at most 25 characters, which means that two long names with the same
    // beginning get the same short form.
    const QString nazwa = u.nazwa.isEmpty() ? QStringLiteral("Jednostka ") + u.kod : u.nazwa;
    // ID_JB goes in as 0 and RETURNING reads back the key as stored. The updates below and the
    // caller must use this returned value and not the 0.
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_S_JB (ID_JB, ID_PARENT, KOD_JB, TYP_JB, SKROT, NAZWA, DPOCZ, DKON)"
                                              " VALUES (0, :P, :K, :T, :S, :N, IIF(:E = 1, NULL, COALESCE(:DP, DATE '2001-01-01')),"
                                              " IIF(:E = 1, NULL, COALESCE(:DK, DATE '2080-12-31'))) RETURNING ID_JB"),
                               {{QStringLiteral("P"), u.parent},
                                {QStringLiteral("K"), u.kod},
                                {QStringLiteral("T"), u.typ},
                                {QStringLiteral("S"), nazwa.left(25)},
                                {QStringLiteral("N"), nazwa},
                                {QStringLiteral("DP"), u.dpocz.isValid() ? QVariant(u.dpocz) : QVariant()},
                                {QStringLiteral("DK"), u.dkon.isValid() ? QVariant(u.dkon) : QVariant()},
                                {QStringLiteral("E"), u.emptyDates ? 1 : 0}})
                       .toInt();
    // REGON is written only when the spec has one. Otherwise the column keeps what the insert left
    // there.
    if (!u.regon.isEmpty())
        conn.execute(QStringLiteral("UPDATE PB_S_JB SET REGON = :R WHERE ID_JB = :ID"), {{QStringLiteral("R"), u.regon}, {QStringLiteral("ID"), id}});
    // A unit without a parent points to itself. This takes a second statement because its own id
    // is not known until the insert has returned, so the row holds ID_PARENT 0 for a moment.
    if (u.parent == 0)
        conn.execute(QStringLiteral("UPDATE PB_S_JB SET ID_PARENT = ID_JB WHERE ID_JB = :ID"), {{QStringLiteral("ID"), id}});
    // The single commit comes after the updates, so other transactions do not see a top-level unit
    // that still has parent 0.
    conn.commit();
    return id;
}

// Works for each version table that has these columns; AddRequestVersion uses it with
// PB_WNIOSEK_J. The start date is the database server's current date, so a test should not expect
// a fixed DATAROZP. A resolution id or compared version of 0 is stored as no value, and so is an
// approval date that is not valid.
int AddPlanVersion(db::Connection& conn, const PlanVersionSpec& v, const QString& table)
{
    // The table name comes from the test code only.
    const int id = conn.scalar(QStringLiteral("INSERT INTO %1 (IDSPRAW, ID_JB, ROK, STATUS, WERSJA, DATAROZP, PRZEPLYW,"
                                              " ID_UCHWALY, DATAZATW, ID_COMPARE) VALUES (0, :JB, :ROK, :ST, :W, CURRENT_DATE, :PRZ,"
                                              " :U, :DZ, :CMP) RETURNING IDSPRAW")
                                   .arg(table),
                               {{QStringLiteral("JB"), v.idJb},
                                {QStringLiteral("ROK"), v.rok},
                                {QStringLiteral("ST"), v.status},
                                {QStringLiteral("W"), v.wersja},
                                {QStringLiteral("PRZ"), v.przeplyw},
                                {QStringLiteral("U"), v.idUchwaly ? QVariant(v.idUchwaly) : QVariant()},
                                {QStringLiteral("DZ"), v.dataZatw.isValid() ? QVariant(v.dataZatw) : QVariant()},
                                {QStringLiteral("CMP"), v.idCompare ? QVariant(v.idCompare) : QVariant()}})
                       .toInt();
    conn.commit();
    return id;
}

// Writes one history row of a task. The task id is supplied by the spec, and the same id may
// appear again with another ID_ZHIST, which AddMultiYearRequestItem relies on. The four dates are
// bound as given, without the null mapping, so the spec has to hold usable ones.
int AddTask(db::Connection& conn, const TaskSpec& t)
{
    // ID_UCHWALY is bound even when it is 0. AddMultiYearRequestItem looks for rows with
    // ID_UCHWALY >= 0, and a NULL would fail that comparison and hide the task from it.
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_ZADANIA (ID_ZADANIA, ID_JB, KOD_Z, NAZWA, STATUS_WPI, ID_ZHIST, DATA_OD, DATA_DO,"
                                              " DATAH_OD, DATAH_DO, ID_UCHWALY, PRZEPLYW, TYP_RF, ZAD_PARENT, ZAD_LEVEL, GRUPA_WZP, RODZAJ, ID_PROG, TYP_WPF, TYP_PG, ID_UE)"
                                              " VALUES (:ID, :JB, :K, :N, :WPI, :H, :DOD, :DDO, :HOD, :HDO, :U, :P, :RF, :ZP, :ZL, :GR, :RODZAJ, :PROG,"
                                              " :TWPF, :TYPPG, :UE)"
                                              " RETURNING ID_ZADANIA"),
                               {{QStringLiteral("ID"), t.idZadania},
                                {QStringLiteral("JB"), t.idJb},
                                {QStringLiteral("K"), t.kod},
                                {QStringLiteral("N"), t.nazwa.isEmpty() ? QStringLiteral("Zadanie ") + t.kod : t.nazwa},
                                {QStringLiteral("H"), t.idZhist},
                                {QStringLiteral("DOD"), t.dataOd},
                                {QStringLiteral("DDO"), t.dataDo},
                                {QStringLiteral("HOD"), t.datahOd},
                                {QStringLiteral("HDO"), t.datahDo},
                                {QStringLiteral("U"), t.idUchwaly},
                                {QStringLiteral("P"), t.przeplyw},
                                {QStringLiteral("RF"), t.typRf},
                                {QStringLiteral("ZP"), t.zadParent},
                                {QStringLiteral("ZL"), t.zadLevel},
                                {QStringLiteral("GR"), t.grupaWzp ? QVariant(t.grupaWzp) : QVariant()},
                                {QStringLiteral("WPI"), t.statusWpi},
                                {QStringLiteral("RODZAJ"), orNull(t.rodzaj)},
                                {QStringLiteral("PROG"), t.idProg ? QVariant(t.idProg) : QVariant()},
                                {QStringLiteral("TWPF"), t.typWpf ? QVariant(t.typWpf) : QVariant()},
                                {QStringLiteral("TYPPG"), orNull(t.typPg)},
                                {QStringLiteral("UE"), t.idUe ? QVariant(t.idUe) : QVariant()}})
                       .toInt();
    conn.commit();
    return id;
}

// The short form is for tests that only need some position to exist for a task. The amount is 1,
// the flow is 'W', no classification is set, and the new key is not handed back.
void AddPlanPosition(db::Connection& conn, int idSpraw, int idZadania)
{
    conn.execute(QStringLiteral("INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, WARTOSC, PRZEPLYW, ID_ZRFIN, ID_KONTR, STAT_KONTR)"
                                " VALUES (GEN_ID(GEN_PB, 1), :S, :Z, 1, 'W', 0, 0, '')"),
                 {{QStringLiteral("S"), idSpraw}, {QStringLiteral("Z"), idZadania}});
    conn.commit();
}

// A task id of 0 is stored as no value here, whereas AddPosition stores the 0 itself. The
// classification texts are bound as given, so an empty one is not turned into NULL as it is there.
// Choose the builder by which of these the code under test should meet.
int AddPlanPosition(db::Connection& conn, const PlanPositionSpec& p)
{
    const int idd = conn.scalar(QStringLiteral("INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC,"
                                               " PRZEPLYW, ID_ZRFIN, ID_KONTR, STAT_KONTR) VALUES (GEN_ID(GEN_PB, 1), :S, :Z, :D, :R, :P,"
                                               " :P4, :W, :F, 0, 0, '') RETURNING IDD"),
                                {{QStringLiteral("S"), p.idSpraw},
                                 {QStringLiteral("Z"), p.idZadania ? QVariant(p.idZadania) : QVariant()},
                                 {QStringLiteral("D"), p.dzial},
                                 {QStringLiteral("R"), p.rozdzial},
                                 {QStringLiteral("P"), p.par},
                                 {QStringLiteral("P4"), p.par4},
                                 {QStringLiteral("W"), p.wartosc},
                                 {QStringLiteral("F"), p.przeplyw}})
                        .toInt();
    conn.commit();
    return idd;
}

// ID_HARM is left out of the column list, so the database has to supply it, and RETURNING is the
// way to learn it. idBudzetJ ties the schedule to a plan version, which therefore has to be added
// first.
int AddScheduleVersion(db::Connection& conn, const ScheduleVersionSpec& v)
{
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_HARM_J (ID_BUDZET_J, STATUS, WERSJA, DATAROZP, STARTOPER, DATAZATW)"
                                              " VALUES (:B, :ST, :W, CURRENT_DATE, 0, :DZ) RETURNING ID_HARM"),
                               {{QStringLiteral("B"), v.idBudzetJ},
                                {QStringLiteral("ST"), v.status},
                                {QStringLiteral("W"), v.wersja},
                                {QStringLiteral("DZ"), v.dataZatw.isValid() ? QVariant(v.dataZatw) : QVariant()}})
                       .toInt();
    conn.commit();
    return id;
}

// Builds the column list, the placeholder list and the values in step, because the table has a
// pair of columns for each month. The result is 3 fixed columns plus 12 pairs, 27 in all.
void AddScheduleLine(db::Connection& conn, const ScheduleLineSpec& l)
{
    QString cols = QStringLiteral("ID_HARM, ID_BUDZET_J_POZ, SCHEMA_ID");
    QString vals = QStringLiteral(":H, :IDD, :SCH");
    QVariantMap params{{QStringLiteral("H"), l.idHarm}, {QStringLiteral("IDD"), l.idd}, {QStringLiteral("SCH"), l.schema}};
    // Columns count from 1 and the arrays from 0. For i = 1 the loop adds "M1, S1" and ":M1, :S1"
    // and binds months[0] and cells[0]; for i = 12 it binds months[11] and cells[11]. Both arrays
    // need 12 entries.
    for (int i = 1; i <= 12; ++i) {
        // A single arg(i) replaces both occurrences of %1, so M and S get the same month number.
        cols += QStringLiteral(", M%1, S%1").arg(i);
        vals += QStringLiteral(", :M%1, :S%1").arg(i);
        params.insert(QStringLiteral("M%1").arg(i), l.months[i - 1]);
        params.insert(QStringLiteral("S%1").arg(i), l.cells[i - 1]);
    }
    // Only column names and placeholders are pasted into the SQL. The amounts themselves travel as
    // bound values.
    conn.execute(QStringLiteral("INSERT INTO PB_HARM_J_POZ (%1) VALUES (%2)").arg(cols, vals), params);
    conn.commit();
}

// Sets the level whether or not the setting exists yet, so a test may call it several times and
// the last level stands.
void SetScheduleLevel(db::Connection& conn, int level)
{
    // The result of execute is used as the number of rows changed. Zero means that no row has this
    // KOD, and only then is one inserted, so repeated calls do not pile up rows.
    if (conn.execute(QStringLiteral("UPDATE CONF SET PARNUM = :L WHERE KOD = 'HKlB'"), {{QStringLiteral("L"), level}}) == 0)
        conn.execute(QStringLiteral("INSERT INTO CONF (KOD, IDPAR, OPIS, PARNUM) VALUES ('HKlB', 0, 'HKlB', :L)"),
                     {{QStringLiteral("L"), level}});
    conn.commit();
}

// The position gets IDSPRAW 0, so it is tied to a task but not to a version returned by
// AddRequestVersion. Use AddPosition when the version matters.
void AddRequestPosition(db::Connection& conn, int idZadania)
{
    conn.execute(QStringLiteral("INSERT INTO PB_WNIOSEK_J_POZ (IDD, IDSPRAW, ID_ZADANIA, WARTOSC, PRZEPLYW, ID_ZRFIN, ID_KONTR, STAT_KONTR)"
                                " VALUES (GEN_ID(GEN_PB, 1), 0, :Z, 1, 'W', 0, 0, '')"),
                 {{QStringLiteral("Z"), idZadania}});
    conn.commit();
}

// One parameter fills both ROKB and ROK, so the budget year and the year of the amount are equal.
// Source, position and resolution are 0 and the amount is 1. AddPositionSource writes to the same
// table with all of these under the caller's control.
void AddTaskAmount(db::Connection& conn, int idZadania, const QString& rokb)
{
    conn.execute(QStringLiteral("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROKB, ROK, ID_ZF, IDD, ID_UCHWALY, KWOTA, RODZAJ)"
                                " VALUES (:Z, :R, :R, 0, 0, 0, 1, 'U')"),
                 {{QStringLiteral("Z"), idZadania}, {QStringLiteral("R"), rokb}});
    conn.commit();
}

namespace {

// The values a local government's row and its register row share.
QVariantMap localGovernmentValues(const ParamsSpec& p)
{
    // The keys must match the placeholders in both statements that use this map. Renaming one here
    // means renaming it in AddParams and AddJstWyk as well.
    return {{QStringLiteral("ID"), p.idJst}, {QStringLiteral("N"), p.nazwa}, {QStringLiteral("R"), p.regon},
            {QStringLiteral("WK"), p.wk},    {QStringLiteral("PK"), p.pk},   {QStringLiteral("GK"), p.gk},
            {QStringLiteral("GT"), p.gt},    {QStringLiteral("PT"), p.pt}};
}

}  // namespace

// The type of local government exists only in PARAMS, so it is added to the shared values here and
// not in the common map.
void AddParams(db::Connection& conn, const ParamsSpec& p)
{
    QVariantMap values = localGovernmentValues(p);
    values.insert(QStringLiteral("TYP"), p.typJst);
    conn.execute(QStringLiteral("INSERT INTO PARAMS (IDJST, TYPJST, NAZWA, REGON, WK, PK, GK, GT, PT, POSTPASS)"
                                " VALUES (:ID, :TYP, :N, :R, :WK, :PK, :GK, :GT, :PT, 'tajne')"),
                 values);
    conn.commit();
}

// Taking the same spec as AddParams lets a test give both rows identical codes, name and REGON.
// Passing a changed spec is the way to make them differ.
void AddJstWyk(db::Connection& conn, const ParamsSpec& p, const QDate& dataZak)
{
    QVariantMap values = localGovernmentValues(p);
    // The closing date is bound as given, without passing through orNull.
    values.insert(QStringLiteral("D"), dataZak);
    conn.execute(QStringLiteral("INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, REGON, NAZWA, DATA_ZAK)"
                                " VALUES (:ID, :WK, :PK, :GK, :GT, :PT, :R, :N, :D)"),
                 values);
    conn.commit();
}

// A shorthand that forwards to the spec form. The members not listed here, the dates among them,
// keep the defaults of TaskGroupSpec.
int AddTaskGroup(db::Connection& conn, const QString& kod, const QString& nazwa, int typGr)
{
    return AddTaskGroup(conn, TaskGroupSpec{kod, nazwa, typGr, QString()});
}

// An empty kod0 makes KOD_0 repeat KOD, so a group with kod "10" and no kod0 has "10" in both
// columns. Set kod0 explicitly to tell the two apart.
int AddTaskGroup(db::Connection& conn, const TaskGroupSpec& g)
{
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_S_GRUPYZ (ID_GRZ, KOD, NAZWA, DATA_OD, DATA_DO, KOD_0, TYP_GR, PRZEPLYW)"
                                              " VALUES (0, :K, :N, :OD, :DO, :K0, :T, :P) RETURNING ID_GRZ"),
                               {{QStringLiteral("K"), g.kod},
                                {QStringLiteral("N"), g.nazwa},
                                {QStringLiteral("OD"), orNull(g.dataOd)},
                                {QStringLiteral("DO"), orNull(g.dataDo)},
                                {QStringLiteral("K0"), g.kod0.isEmpty() ? g.kod : g.kod0},
                                {QStringLiteral("T"), g.typGr},
                                {QStringLiteral("P"), orNull(g.przeplyw)}})
                       .toInt();
    conn.commit();
    return id;
}

// Joins a task to a group by the id that AddTaskGroup returned. Dates that are not valid leave
// that end of the membership empty.
void AddTaskMembership(db::Connection& conn, int idZadania, int idGrz, const QDate& od, const QDate& to)
{
    conn.execute(QStringLiteral("INSERT INTO PB_GRUPY_Z (ID_ZADANIA, ID_GRZ, DATA_OD, DATA_DO) VALUES (:Z, :G, :OD, :DO)"),
                 {{QStringLiteral("Z"), idZadania}, {QStringLiteral("G"), idGrz}, {QStringLiteral("OD"), orNull(od)},
                  {QStringLiteral("DO"), orNull(to)}});
    conn.commit();
}

// The code doubles as the short name. The validity runs from 2001-01-01 to 2080-12-31, wide enough
// to cover the years 2009 to 2011 that SeedDictionaries adds.
int AddDecisionMaker(db::Connection& conn, const QString& kod)
{
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_DECYDENCI (ID_DECYD, KOD, SKROT, DATA_OD, DATA_DO)"
                                              " VALUES (GEN_ID(GEN_PB, 1), :K, :K, DATE '2001-01-01', DATE '2080-12-31')"
                                              " RETURNING ID_DECYD"),
                               {{QStringLiteral("K"), kod}})
                       .toInt();
    conn.commit();
    return id;
}

// Only PB_UCHWALY_N is updated, so the resolution must have been added with that table name. For
// an id that is not there the UPDATE changes no row, and since the count is not checked the call
// passes without a sign.
void SetResolutionDecisionMaker(db::Connection& conn, int idUchwaly, int idDecyd)
{
    conn.execute(QStringLiteral("UPDATE PB_UCHWALY_N SET ID_DECYD = :D WHERE ID_UCHWALY = :U"),
                 {{QStringLiteral("D"), idDecyd}, {QStringLiteral("U"), idUchwaly}});
    conn.commit();
}

// The type is found by its code while inserting, so it must exist beforehand, for instance from
// AddFinancingSourceType. If no type has that code, the SELECT yields no row and no source is
// added. The code should belong to one type only, because the SELECT would otherwise yield a row
// for each match.
int AddFinancingSource(db::Connection& conn, const QString& kod, const QString& przeplyw, const QString& typKod)
{
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_S_ZRFIN (PRZEPLYW, KOD_ZRFIN, SKROT, NAZWA, ID_TYP)"
                                              " SELECT :P, :K, :K, :K, ID_TYP FROM PB_S_TYPY_ZRFIN WHERE KOD = :T"
                                              " RETURNING ID_ZRFIN"),
                               {{QStringLiteral("P"), przeplyw}, {QStringLiteral("K"), kod}, {QStringLiteral("T"), typKod}})
                       .toInt();
    conn.commit();
    return id;
}

// The returned id is for tests that need the type itself. AddFinancingSource takes the code
// instead, so passing this id there would not find the type.
int AddFinancingSourceType(db::Connection& conn, const QString& kod)
{
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_S_TYPY_ZRFIN (ID_TYP, KOD, NAZWA, RODZAJ) VALUES (0, :K, :K, 'V')"
                                              " RETURNING ID_TYP"),
                               {{QStringLiteral("K"), kod}})
                       .toInt();
    conn.commit();
    return id;
}

// Contractors refer to the type by this text, so there is no generated key to return.
void AddContractorType(db::Connection& conn, const QString& typ, const QString& nazwa)
{
    conn.execute(QStringLiteral("INSERT INTO PB_S_KONTR_TYPY (TYP_KONTR, NAZWA) VALUES (:T, :N)"),
                 {{QStringLiteral("T"), typ}, {QStringLiteral("N"), nazwa}});
    conn.commit();
}

// The code and name are bound as given. The tax number, type and account may be left empty, and a
// contractor without a type then holds no type code at all.
int AddContractor(db::Connection& conn, const ContractorSpec& c)
{
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_S_KONTR (ID_KONTR, KOD_KONTR, NIP, NAZWA, TYP_KONTR, KONTO)"
                                              " VALUES (GEN_ID(GEN_PB, 1), :K, :NIP, :N, :T, :KONTO) RETURNING ID_KONTR"),
                               {{QStringLiteral("K"), c.kod},
                                {QStringLiteral("NIP"), orNull(c.nip)},
                                {QStringLiteral("N"), c.nazwa},
                                {QStringLiteral("T"), orNull(c.typ)},
                                {QStringLiteral("KONTO"), orNull(c.konto)}})
                       .toInt();
    conn.commit();
    return id;
}

// Creates the user row and its rights row together. The two byte arrays are stored exactly as
// passed, so the caller is responsible for their length and format; SetUnitRight shows how such a
// string is built from the template.
int AddOperator(db::Connection& conn, const QString& login, const QByteArray& read, const QByteArray& write)
{
    const int id = conn.scalar(QStringLiteral("INSERT INTO USER_ (ID, USERID, PAS, PTYPE, PASS_HASH, LAST_PASS_CH, NEXT_PASS_CH,"
                                              " FAIL_CNT, FAIL_MAX, FAIL_LAST, ISACTIVE, CREATOR, CR_DATE, OPERATOR_, OP_DATE, IMIE,"
                                              " NAZWISKO) VALUES (0, :L, '', 0, 0, CURRENT_DATE, DATE '2080-12-31', 0, 0, CURRENT_DATE,"
                                              " 1, 0, CURRENT_DATE, 0, CURRENT_DATE, 'Jan', 'Kowalski') RETURNING ID"),
                               {{QStringLiteral("L"), login}})
                       .toInt();
    // This has to follow the user insert because USERID is the key just returned. TYP 0 with
    // ID_POZ 0 marks the operator's own row, which keeps it apart from the rows with TYP 1 and a
    // unit id that SetUnitRight writes.
    conn.execute(QStringLiteral("INSERT INTO S_SEC_R (ID_SYS, USERID, HIST, LASTMODIFY, LASTOPERMOD, TYP, ID_POZ, RIGHTS_R,"
                                " RIGHTS_W) VALUES (1, :U, 0, CURRENT_TIMESTAMP, 0, 0, 0, :R, :W)"),
                 {{QStringLiteral("U"), id}, {QStringLiteral("R"), read}, {QStringLiteral("W"), write}});
    conn.commit();
    return id;
}

// Each call rewrites both strings from the empty template, so rights do not add up over calls.
// Calling with read only and then with write only for the same user and unit leaves just the write
// right.
void SetUnitRight(db::Connection& conn, int userId, int unitId, bool read, bool write)
{
    // Bit 1 of the unit strings is the unit's right; the strings start from the empty template,
    // as the operators window writes them.
    QByteArray r = core::RightsTemplateEmpty(), w = core::RightsTemplateEmpty();
    // Read and write live in separate strings at the same bit position, so each flag goes to its
    // own array.
    core::SetRightsBit(r, 1, read);
    core::SetRightsBit(w, 1, write);
    // The MATCHING columns identify one user, unit and row type. A second call for the same pair
    // therefore updates the row instead of adding another.
    conn.execute(QStringLiteral("UPDATE OR INSERT INTO S_SEC_R (ID_SYS, USERID, HIST, LASTMODIFY, LASTOPERMOD, TYP, ID_POZ,"
                                " RIGHTS_R, RIGHTS_W) VALUES (1, :U, 0, CURRENT_TIMESTAMP, 0, 1, :JB, :R, :W)"
                                " MATCHING (ID_SYS, USERID, HIST, TYP, ID_POZ)"),
                 {{QStringLiteral("U"), userId}, {QStringLiteral("JB"), unitId}, {QStringLiteral("R"), r}, {QStringLiteral("W"), w}});
    conn.commit();
}

// Fills a common base of dictionaries and returns the generated ids, so that tests need not guess
// them. The steps are plain inserts, so it suits a database that does not hold these rows yet; a
// second run would try to add them all again.
DictionarySeed SeedDictionaries(db::Connection& conn)
{
    DictionarySeed s;
    // The default spec goes to both builders, so the PARAMS row and the register row describe the
    // same local government.
    const ParamsSpec own;
    AddParams(conn, own);
    AddJstWyk(conn, own);
    // Both types come before the units, because the units below name them by the codes "JB" and
    // "ZB".
    AddUnitType(conn, QStringLiteral("JB"), QStringLiteral("Jednostka budżetowa"), 1, 0);
    AddUnitType(conn, QStringLiteral("ZB"), QStringLiteral("Zakład budżetowy"), 1, 1);
    // The specs are filled by position, so this code depends on the order of members in UnitSpec.
    // Swapping two members of the same type would still compile and would store the values in the
    // wrong columns.
    s.unitAll = AddUnit(conn, {QStringLiteral("JB01"), QStringLiteral("JB"), QStringLiteral("Urząd Gminy")});
    // This unit and the next give one date each, and AddUnit fills the other end with its default.
    // The set thus holds units with full, partly limited and missing validity.
    s.unitMarch05 = AddUnit(conn, {QStringLiteral("JB02"), QStringLiteral("JB"), QStringLiteral("Szkoła"), 0, QDate(2005, 3, 1)});
    s.unitDec05 = AddUnit(conn, {QStringLiteral("JB03"), QStringLiteral("ZB"), QStringLiteral("Zakład"), 0, {}, QDate(2005, 12, 30)});
    // Leaving the dates out is not enough to get NULLs, since AddUnit would then fill in
    // 2001-01-01 and 2080-12-31. The flag has to be set by name.
    UnitSpec noDates{QStringLiteral("JB04"), QStringLiteral("JB"), QStringLiteral("Biblioteka")};
    noDates.emptyDates = true;
    s.unitNoDates = AddUnit(conn, noDates);
    // The years are added ahead of the two resolutions, which belong to 2010.
    for (const char* y : {"2009", "2010", "2011"}) AddYear(conn, QLatin1String(y));
    // The two resolutions share a year and date but go to different tables: the first to the
    // declared default, the second to PB_UCHWALY_N. Only the second can be given a decision maker
    // through SetResolutionDecisionMaker.
    s.resolutionPB = AddResolution(conn, {QStringLiteral("2010"), 1, QStringLiteral("PB"), 0, QDate(2010, 1, 15), 1, QStringLiteral("1/2010")});
    s.resolutionPW = AddResolution(conn, {QStringLiteral("2010"), 1, QStringLiteral("PW"), 0, QDate(2010, 1, 15), 1, QStringLiteral("2/2010")},
                                   QStringLiteral("PB_UCHWALY_N"));
    s.group10 = AddTaskGroup(conn, QStringLiteral("10"), QStringLiteral("Zadania własne"));
    s.group100 = AddTaskGroup(conn, QStringLiteral("100"), QStringLiteral("Zadania zlecone"));
    s.group200 = AddTaskGroup(conn, QStringLiteral("200"), QStringLiteral("Zadania z porozumień"));
    return s;
}

// KOD_R falls back to the group's own code when kodR is empty. The parent is bound as given, so 0
// is stored as 0, while an empty flow or kod0 leaves its column without a value. Both a date range
// and a year range are stored, and nothing here checks that they agree.
int AddParagraphGroup(db::Connection& conn, const ParagraphGroupSpec& g)
{
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_S_GRUPY_PAR_X (ID_GRPAR, PRZEPLYW, KOD_GRPAR, NAZWA, DATA_OD, DATA_DO,"
                                              " PARENT, KOD_R, LEVEL_GRP, ROK_OD, ROK_DO, RODZAJ, PAR4G, PAR4GSET, WPF, KOD_0) VALUES (0, :P,"
                                              " :K, :N, :OD, :DO, :PARENT, :R, :L, :ROD, :RDO, :RODZAJ, :PAR4G, :SET, 'N', :K0)"
                                              " RETURNING ID_GRPAR"),
                               {{QStringLiteral("P"), orNull(g.przeplyw)},
                                {QStringLiteral("K"), g.kod},
                                {QStringLiteral("N"), g.nazwa},
                                {QStringLiteral("OD"), g.dataOd},
                                {QStringLiteral("DO"), g.dataDo},
                                {QStringLiteral("PARENT"), g.parent},
                                {QStringLiteral("R"), g.kodR.isEmpty() ? g.kod : g.kodR},
                                {QStringLiteral("L"), g.level},
                                {QStringLiteral("ROD"), g.rokOd},
                                {QStringLiteral("RDO"), g.rokDo},
                                {QStringLiteral("RODZAJ"), g.rodzaj},
                                {QStringLiteral("SET"), g.par4Gset},
                                {QStringLiteral("PAR4G"), g.par4G},
                                {QStringLiteral("K0"), orNull(g.kod0)}})
                         .toInt();
    conn.commit();
    return id;
}

// The membership always runs from 2010-01-01 to 2080-12-31. A test working with a date in 2009
// lies outside it and needs another way to add the row.
void AddGroupParagraph(db::Connection& conn, int group, const QString& par, int hist)
{
    conn.execute(QStringLiteral("INSERT INTO PB_GRUPY_PAR (PAR, ID_GRPAR, DATA_OD, DATA_DO, HIST) VALUES (:P, :G, :OD, :DO, :H)"),
                 {{QStringLiteral("P"), par}, {QStringLiteral("G"), group}, {QStringLiteral("OD"), QDate(2010, 1, 1)},
                  {QStringLiteral("DO"), QDate(2080, 12, 31)}, {QStringLiteral("H"), hist}});
    conn.commit();
}

// The general form, which lets the caller choose the table, source, contractor and its status.
// Empty classification texts become NULL, but a task, source or contractor id of 0 is stored as 0.
// The number returned is what AddPositionSource expects as idd.
int AddPosition(db::Connection& conn, const PositionSpec& p, const QString& table)
{
    // The table name comes from the test code only; the insert trigger draws IDD.
    const int idd = conn.scalar(QStringLiteral("INSERT INTO %1 (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC,"
                                               " PRZEPLYW, ID_ZRFIN, ID_KONTR, STAT_KONTR) VALUES (0, :S, :Z, :D, :R, :P, :P4, :W,"
                                               " :PRZ, :ZF, :K, :SK) RETURNING IDD")
                                    .arg(table),
                                {{QStringLiteral("S"), p.idSpraw},
                                 {QStringLiteral("Z"), p.idZadania},
                                 {QStringLiteral("D"), orNull(p.dzial)},
                                 {QStringLiteral("R"), orNull(p.rozdzial)},
                                 {QStringLiteral("P"), orNull(p.par)},
                                 {QStringLiteral("P4"), orNull(p.par4)},
                                 {QStringLiteral("W"), p.wartosc},
                                 {QStringLiteral("PRZ"), p.przeplyw},
                                 {QStringLiteral("ZF"), p.idZrfin},
                                 {QStringLiteral("K"), p.idKontr},
                                 {QStringLiteral("SK"), p.statKontr}})
                        .toInt();
    conn.commit();
    return idd;
}

// Attaches a financing amount to a position through idd. When rokb is empty the budget year is
// taken from rok, so rok "2010" alone fills both columns; set rokb to record an amount for a later
// year in the 2010 budget.
void AddPositionSource(db::Connection& conn, const PositionSourceSpec& s)
{
    conn.execute(QStringLiteral("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ROKB, ID_ZF, KWOTA, RODZAJ, DATA, LASTMODIFY, IDD,"
                                " ID_UCHWALY, LASTOPERMOD) VALUES (:Z, :R, :RB, :ZF, :K, :RODZAJ, CURRENT_DATE, CURRENT_TIMESTAMP,"
                                " :IDD, :U, 0)"),
                 {{QStringLiteral("Z"), s.idZadania},
                  {QStringLiteral("R"), s.rok},
                  {QStringLiteral("RB"), s.rokb.isEmpty() ? s.rok : s.rokb},
                  {QStringLiteral("ZF"), s.idZf},
                  {QStringLiteral("K"), s.kwota},
                  {QStringLiteral("RODZAJ"), s.rodzaj},
                  {QStringLiteral("IDD"), s.idd},
                  {QStringLiteral("U"), s.idUchwaly}});
    conn.commit();
}

// Adds dates to a programme made by the name overload. That overload commits by itself, so the row
// exists without these dates until the second commit.
int AddInvestmentProgramme(db::Connection& conn, const QString& kod, const QDate& od, const QDate& to)
{
    // The two-argument call resolves to the overload whose name parameter has a default. The
    // programme is then called "Program " plus its code. Giving both date parameters defaults as
    // well would make this call ambiguous.
    const int id = AddInvestmentProgramme(conn, kod);
    conn.execute(QStringLiteral("UPDATE PB_S_PROGRAMY_WPI SET DATA_OD = :OD, DATA_DO = :DO WHERE ID_PROG = :ID"),
                 {{QStringLiteral("OD"), od}, {QStringLiteral("DO"), to}, {QStringLiteral("ID"), id}});
    conn.commit();
    return id;
}

// The name is derived from the code, so kod "UE1" is stored as "Projekt UE1". The class and
// category ids are fixed at 1.
int AddEuProject(db::Connection& conn, const QString& kod, const QDate& od, const QDate& to)
{
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_ZADANIA_UE (ID_UE, KOD, NAZWA, ID_KLAS_UE, ID_KAT, DATA_OD, DATA_DO)"
                                              " VALUES (0, :K, :N, 1, 1, :OD, :DO) RETURNING ID_UE"),
                               {{QStringLiteral("K"), kod}, {QStringLiteral("N"), QStringLiteral("Projekt ") + kod},
                                {QStringLiteral("OD"), od}, {QStringLiteral("DO"), to}})
                       .toInt();
    conn.commit();
    return id;
}

// The dates are written in the SQL as 2001-01-01 to 2080-12-31, so the type cannot be made to
// expire through this builder.
int AddMultiYearTaskType(db::Connection& conn, const QString& kod, const QString& nazwa)
{
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_S_TYPY_WPF (ID, KOD, NAZWA, DATA_OD, DATA_DO)"
                                              " VALUES (0, :K, :N,"
                                              " DATE '2001-01-01', DATE '2080-12-31') RETURNING ID"),
                               {{QStringLiteral("K"), kod}, {QStringLiteral("N"), nazwa}})
                       .toInt();
    conn.commit();
    return id;
}

// Writes to PB_WNIOSKI_WPI with PODTYP fixed at 2, separate from the PB_WNIOSKI rows that
// AddRequest makes. The returned id is what the item and change builders take as idWniosku.
int AddMultiYearRequest(db::Connection& conn, const MultiYearRequestSpec& r)
{
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_WNIOSKI_WPI (ID_WNIOSKU, ID_JB, ROKB, STATUS, PODTYP, NR_W, DATA_W, DATAZATW,"
                                              " DATAWERYF, DECYZJAJST, ID_UCHWALY) VALUES (0, :JB, :R, :S, 2, :NR, :DW, :DZ, :DWER, :DEC, :U)"
                                              " RETURNING ID_WNIOSKU"),
                               {{QStringLiteral("JB"), r.idJb},
                                {QStringLiteral("R"), r.rokb},
                                {QStringLiteral("S"), r.status},
                                {QStringLiteral("NR"), r.nr},
                                {QStringLiteral("DW"), orNull(r.dataW)},
                                {QStringLiteral("DZ"), orNull(r.dataZatw)},
                                {QStringLiteral("DWER"), r.dataWeryf.isValid() ? QVariant(r.dataWeryf) : QVariant()},
                                {QStringLiteral("DEC"), r.decyzja.isValid() ? QVariant(r.decyzja) : QVariant()},
                                {QStringLiteral("U"), r.idUchwaly ? QVariant(r.idUchwaly) : QVariant()}})
                       .toInt();
    conn.commit();
    return id;
}

// Puts a task into a multi-year request in two steps: it copies the task's current history row as
// the request's own version, then links task and request with the given kind. If the task has no
// row to copy, the first insert adds nothing but the link is still written, so call AddTask first.
void AddMultiYearRequestItem(db::Connection& conn, int idWniosku, int idZadania, const QString& kind, int zhist, const QDate& datahOd)
{
    // The copied version stores the request id negated in ID_UCHWALY, and the subquery takes the
    // highest ID_ZHIST among rows with ID_UCHWALY >= 0. Say a task has history 1 with resolution 0
    // and request 7 adds history 2 with -7: request 9 still copies history 1. The outer WHERE has
    // no such sign test, so zhist must be a number the task does not use yet. To carry over
    // another column, add it to both lists.
    conn.execute(QStringLiteral("INSERT INTO PB_ZADANIA (ID_ZADANIA, ID_JB, KOD_Z, NAZWA, STATUS_WPI, ID_ZHIST, DATA_OD, DATA_DO, DATAH_OD,"
                                " DATAH_DO, ID_UCHWALY, PRZEPLYW, TYP_RF, ZAD_LEVEL, GRUPA_WZP, RODZAJ, TYP_PG, WARTOSC_K, TYP_WPF)"
                                " SELECT ID_ZADANIA, ID_JB, KOD_Z, NAZWA, STATUS_WPI, :H, DATA_OD, DATA_DO, :HOD, DATE '2080-12-31', :U,"
                                " PRZEPLYW, TYP_RF, ZAD_LEVEL, GRUPA_WZP, RODZAJ, TYP_PG, WARTOSC_K, TYP_WPF FROM PB_ZADANIA"
                                " WHERE ID_ZADANIA = :Z AND ID_ZHIST = (SELECT MAX(ID_ZHIST) FROM PB_ZADANIA WHERE ID_ZADANIA = :Z AND ID_UCHWALY >= 0)"),
                 {{QStringLiteral("H"), zhist}, {QStringLiteral("HOD"), datahOd}, {QStringLiteral("U"), -idWniosku}, {QStringLiteral("Z"), idZadania}});
    conn.execute(QStringLiteral("INSERT INTO PB_WNIOSKI_WPI_ZAD (ID_WNIOSKU, ID_ZADANIA, STAT_KONTR) VALUES (:W, :Z, :K)"),
                 {{QStringLiteral("W"), idWniosku}, {QStringLiteral("Z"), idZadania}, {QStringLiteral("K"), kind}});
    conn.commit();
}

// Records an amount for one request, task, source and year. It does not check that
// AddMultiYearRequestItem has put the task into the request.
void AddMultiYearRequestChange(db::Connection& conn, int idWniosku, int idZadania, int idZf, const QString& rok, double kwota)
{
    conn.execute(QStringLiteral("INSERT INTO PB_WNIOSKI_WPI_ZF (ID_WNIOSKU, ID_ZADANIA, ID_ZF, ROK, KWOTA) VALUES (:W, :Z, :ZF, :R, :K)"),
                 {{QStringLiteral("W"), idWniosku}, {QStringLiteral("Z"), idZadania}, {QStringLiteral("ZF"), idZf}, {QStringLiteral("R"), rok},
                  {QStringLiteral("K"), kwota}});
    conn.commit();
}

// Holds a state for one task and one year, so a task that spans several years needs a call for
// each.
void AddTaskYear(db::Connection& conn, int idZadania, const QString& rok, const QString& stanFp)
{
    conn.execute(QStringLiteral("INSERT INTO PB_ZADANIA_R (ID_ZADANIA, ROK, STAN_FP) VALUES (:Z, :R, :S)"),
                 {{QStringLiteral("Z"), idZadania}, {QStringLiteral("R"), rok}, {QStringLiteral("S"), stanFp}});
    conn.commit();
}

// The date columns are not mentioned, so they keep what the database gives them. The overload that
// takes two dates calls this one and then sets them.
int AddInvestmentProgramme(db::Connection& conn, const QString& kod, const QString& nazwa)
{
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_S_PROGRAMY_WPI (ID_PROG, KOD, NAZWA) VALUES (0, :K, :N) RETURNING ID_PROG"),
                               {{QStringLiteral("K"), kod}, {QStringLiteral("N"), nazwa.isEmpty() ? QStringLiteral("Program ") + kod : nazwa}})
                       .toInt();
    conn.commit();
    return id;
}

// Builds a whole plan in one call: the version, its positions, and up to two financing sources for
// each position. Every step commits on its own, so a failure half way leaves the rows written so
// far. The source amounts are not compared with the position amount; 100 financed by 60 and 40 is
// up to the test.
int AddPlanWith(db::Connection& conn, const PlanVersionSpec& v, std::initializer_list<PlannedPosition> positions, const QString& table)
{
    const int plan = AddPlanVersion(conn, v, table);
    // The position table must be named after the version table, as with PB_BUDZET_J and
    // PB_BUDZET_J_POZ or PB_WNIOSEK_J and PB_WNIOSEK_J_POZ.
    const QString positionTable = table + QStringLiteral("_POZ");
    for (const PlannedPosition& p : positions) {
        // The classification codes are read as Latin-1 text, and an empty one ends up as NULL
        // through AddPosition. The returned key is needed at once for the sources below.
        const int idd = AddPosition(conn, {plan, p.task, QLatin1String(p.dzial), QLatin1String(p.rozdzial), QLatin1String(p.par), QLatin1String(p.par4),
                                           p.amount, QLatin1String(p.flow)},
                                    positionTable);
        // A source id of 0 means that the slot is unused, and its amount is then ignored. With
        // source1 = 5 and source2 = 0, one row is written to PB_ZADANIA_K. Year and resolution
        // come from the version, so the sources match the plan.
        for (auto [source, amount] : {std::pair{p.source1, p.amount1}, std::pair{p.source2, p.amount2}})
            if (source) AddPositionSource(conn, {idd, p.task, source, amount, v.rok, v.idUchwaly});
    }
    return plan;
}

// The resolution id is bound as given, so 0 is stored as 0 here, while AddPlanVersion would store
// no value for it.
int AddOrganVersion(db::Connection& conn, const OrganVersionSpec& o)
{
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_BUDZET_O (IDSPRAW, ROK, STATUS, WERSJA, ID_UCHWALY, DATAROZP, DATAZATW)"
                                              " VALUES (0, :ROK, :ST, :W, :U, CURRENT_DATE, :Z) RETURNING IDSPRAW"),
                               {{QStringLiteral("ROK"), o.rok},
                                {QStringLiteral("ST"), o.status},
                                {QStringLiteral("W"), o.wersja},
                                {QStringLiteral("U"), o.idUchwaly},
                                {QStringLiteral("Z"), orNull(o.dataZatw)}})
                       .toInt();
    conn.commit();
    return id;
}

// Forwards with an empty approval date. Use the spec form for an approved version that needs one.
int AddOrganVersion(db::Connection& conn, int idUchwaly, const QString& rok, int status, int wersja)
{
    return AddOrganVersion(conn, OrganVersionSpec{idUchwaly, rok, status, wersja, {}});
}

// A forecast for a single year: start and end both equal rok, the number is 'WPF' and the version
// is 1. A resolution id of 0 or below is stored as no value, while the spec form does this only
// for 0 and would keep a negative one.
int AddForecastVersion(db::Connection& conn, int idUchwaly, int status, const QString& rok)
{
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_WPF_PROG (NR, ROK, ROK_OD, ROK_DO, STATUS, WERSJA, ID_UCHWALY, DATAROZP)"
                                              " VALUES ('WPF', :R, :R, :R, :ST, 1, :U, CURRENT_DATE) RETURNING ID_WPF_PROG"),
                               {{QStringLiteral("R"), rok},
                                {QStringLiteral("ST"), status},
                                {QStringLiteral("U"), idUchwaly > 0 ? QVariant(idUchwaly) : QVariant()}})
                       .toInt();
    conn.commit();
    return id;
}

// An empty rokOd or rokDo falls back to rok, each on its own. With rok "2010", no rokOd and rokDo
// "2013", the forecast covers 2010 to 2013.
int AddForecastVersion(db::Connection& conn, const ForecastVersionSpec& v)
{
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_WPF_PROG (NR, ROK, ROK_OD, ROK_DO, STATUS, WERSJA, ID_UCHWALY, DATAROZP,"
                                              " DATAZATW, DATAWERYF) VALUES (:NR, :R, :OD, :DO, :ST, :W, :U, CURRENT_DATE, :DZ, :DW)"
                                              " RETURNING ID_WPF_PROG"),
                               {{QStringLiteral("NR"), v.nr},
                                {QStringLiteral("R"), v.rok},
                                {QStringLiteral("OD"), v.rokOd.isEmpty() ? v.rok : v.rokOd},
                                {QStringLiteral("DO"), v.rokDo.isEmpty() ? v.rok : v.rokDo},
                                {QStringLiteral("ST"), v.status},
                                {QStringLiteral("W"), v.wersja},
                                {QStringLiteral("U"), orNull(v.idUchwaly)},
                                {QStringLiteral("DZ"), orNull(v.dataZatw)},
                                {QStringLiteral("DW"), orNull(v.dataWeryf)}})
                       .toInt();
    conn.commit();
    return id;
}

// The item is named by its text id and not by a number. The key returned here is the idd that both
// AddForecastAmount and AddForecastIndicator need.
int AddForecastPosition(db::Connection& conn, int idWpfProg, const QString& idSPoz)
{
    const int idd = conn.scalar(QStringLiteral("INSERT INTO PB_WPF_PROG_POZ (IDD, ID_WPF_PROG, ID_S_POZ) VALUES (0, :P, :S)"
                                               " RETURNING IDD"),
                                {{QStringLiteral("P"), idWpfProg}, {QStringLiteral("S"), idSPoz}})
                        .toInt();
    conn.commit();
    return idd;
}

// Stores one value for one year, so a position of a forecast over four years takes four calls.
void AddForecastAmount(db::Connection& conn, int idd, const QString& rok, double wartosc)
{
    conn.execute(QStringLiteral("INSERT INTO PB_WPF_PROG_WART (IDD_W, IDD, ROK, WARTOSC) VALUES (0, :IDD, :R, :W)"),
                 {{QStringLiteral("IDD"), idd}, {QStringLiteral("R"), rok}, {QStringLiteral("W"), wartosc}});
    conn.commit();
}

// Indicators go to a table of their own, apart from the amounts, and carry an extra attribute that
// is bound unchanged.
void AddForecastIndicator(db::Connection& conn, int idd, const QString& rok, double wartosc, int attr)
{
    conn.execute(QStringLiteral("INSERT INTO PB_WPF_PROG_WSK (IDD_WSK, IDD, ROK, WARTOSC, ATTR) VALUES (0, :IDD, :R, :W, :A)"),
                 {{QStringLiteral("IDD"), idd}, {QStringLiteral("R"), rok}, {QStringLiteral("W"), wartosc}, {QStringLiteral("A"), attr}});
    conn.commit();
}

namespace {
// Shared by the indicator builders below. The statement must return one integer key through
// RETURNING, which is read before the commit. The SQL goes through QLatin1String, so text outside
// Latin-1 belongs in the bound parameters.
int insertReturning(db::Connection& conn, const char* sql, const QVariantMap& params)
{
    const int key = conn.scalar(QLatin1String(sql), params).toInt();
    conn.commit();
    return key;
}
}  // namespace

// The first link of a chain: the id of the set goes into AddGroupIndicator, and both ids then go
// into AddGroupAssignment.
int AddIndicatorSet(db::Connection& conn, const QString& name, const QString& rok)
{
    return insertReturning(conn, "INSERT INTO PB_WPF_ZESTAWY_WSK (ID_ZW, NAZWA_ZESTAWU, ROK) VALUES (0, :N, :R) RETURNING ID_ZW",
                           {{QStringLiteral("N"), name}, {QStringLiteral("R"), rok}});
}

int AddGroupIndicator(db::Connection& conn, int idZw, const QString& name, double value)
{
    return insertReturning(conn,
                           "INSERT INTO PB_WPF_WSKAZNIK_GRUPOWY (ID_WG, ID_ZW, NAZWA_WSKAZNIKA, WARTOSC_WSKAZNIKA)"
                           " VALUES (0, :Z, :N, :W) RETURNING ID_WG",
                           {{QStringLiteral("Z"), idZw}, {QStringLiteral("N"), name}, {QStringLiteral("W"), value}});
}

// Set and indicator are passed separately and their match is not checked, so idWg should come from
// an AddGroupIndicator call with the same idZw.
int AddGroupAssignment(db::Connection& conn, int idZw, int idWg, const QString& item, const QString& rok)
{
    return insertReturning(conn,
                           "INSERT INTO PB_WPF_WSKAZNIKI_W_GRUPIE (ID_WWG, ID_ZW, ID_WG, ID_POZ_WPF, ROK)"
                           " VALUES (0, :Z, :G, :P, :R) RETURNING ID_WWG",
                           {{QStringLiteral("Z"), idZw}, {QStringLiteral("G"), idWg}, {QStringLiteral("P"), item}, {QStringLiteral("R"), rok}});
}

// Writes the link from the values given, without reading either version. This makes it possible to
// store a year or unit that differs from what the versions hold.
void LinkOrganVersion(db::Connection& conn, int organVersion, int unitVersion, int idJb, const QString& rok)
{
    conn.execute(QStringLiteral("INSERT INTO PB_BUDZET_O_J (IDSPRAW, ROK, ID_BUD_J, ID_JB) VALUES (:O, :R, :J, :JB)"),
                 {{QStringLiteral("O"), organVersion}, {QStringLiteral("R"), rok}, {QStringLiteral("J"), unitVersion},
                  {QStringLiteral("JB"), idJb}});
    conn.commit();
}

// Takes the year from the organ's version and the unit from the unit's version, so the link agrees
// with both. Each side is narrowed to one key, which makes the join a single row. If either
// version is missing, or the unit version is not in PB_BUDZET_J, no link is added and no sign is
// given.
void LinkOrganVersion(db::Connection& conn, int organVersion, int unitVersion)
{
    conn.execute(QStringLiteral("INSERT INTO PB_BUDZET_O_J (IDSPRAW, ROK, ID_BUD_J, ID_JB)"
                                " SELECT o.IDSPRAW, o.ROK, j.IDSPRAW, j.ID_JB FROM PB_BUDZET_O o, PB_BUDZET_J j"
                                " WHERE o.IDSPRAW = :O AND j.IDSPRAW = :J"),
                 {{QStringLiteral("O"), organVersion}, {QStringLiteral("J"), unitVersion}});
    conn.commit();
}

// The five optional dates become empty when they are not valid, so a test can place a request at a
// given stage by setting only the dates reached so far. A resolution id of 0 is stored as no
// value.
int AddRequest(db::Connection& conn, const RequestSpec& r)
{
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_WNIOSKI (ID_WNIOSKU, ID_JB, ROKB, STATUS, PODTYP, DATA_W, NR_W,"
                                              " ID_UCHWALY, DATAROZP, DATAZATW, DATAWYS, DATAWERYF, DATAWYSJST) VALUES (0, :JB, :R,"
                                              " :S, :PT, :DW, :NR, :U, CURRENT_DATE, :DZ, :DWYS, :DWER, :DWJST) RETURNING ID_WNIOSKU"),
                               {{QStringLiteral("JB"), r.idJb},
                                {QStringLiteral("R"), r.rokb},
                                {QStringLiteral("S"), r.status},
                                {QStringLiteral("PT"), r.podtyp},
                                {QStringLiteral("DW"), orNull(r.dataW)},
                                {QStringLiteral("NR"), r.nr},
                                {QStringLiteral("U"), orNull(r.idUchwaly)},
                                {QStringLiteral("DZ"), orNull(r.dataZatw)},
                                {QStringLiteral("DWYS"), orNull(r.dataWys)},
                                {QStringLiteral("DWER"), orNull(r.dataWeryf)},
                                {QStringLiteral("DWJST"), orNull(r.dataWysJst)}})
                       .toInt();
    conn.commit();
    return id;
}

// Reuses the plan builder on the request table, with status 1 and flow 'W' fixed. The spec is
// filled by position and ends with the request id, so a change in the member order of
// PlanVersionSpec affects this call.
int AddRequestVersion(db::Connection& conn, int idWniosku, int idJb, const QString& rok, int wersja)
{
    return AddPlanVersion(conn, {idJb, rok, 1, wersja, QStringLiteral("W"), idWniosku}, QStringLiteral("PB_WNIOSEK_J"));
}

// A remark may belong to a position, a source or neither: an idd or idZf of 0 leaves its column
// empty. The version number is bound in each case, even when it is 0.
void AddRemark(db::Connection& conn, const RemarkSpec& r)
{
    conn.execute(QStringLiteral("INSERT INTO PB_UWAGI (IDD, IDSPRAW, ID_ZF, KOD, PRZEPLYW, UWAGI) VALUES (:IDD, :S, :ZF, :K, :P, :T)"),
                 {{QStringLiteral("IDD"), orNull(r.idd)},
                  {QStringLiteral("S"), r.idSpraw},
                  {QStringLiteral("ZF"), orNull(r.idZf)},
                  {QStringLiteral("K"), r.kod},
                  {QStringLiteral("P"), orNull(r.przeplyw)},
                  {QStringLiteral("T"), r.text}});
    conn.commit();
}

// The head of a three-level structure. Its id goes into AddExpectedExecutionUnit, whose id in turn
// goes into AddExpectedExecutionPosition.
int AddExpectedExecution(db::Connection& conn, const QString& rokb, const QDate& dataPwyk, int status)
{
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_PWYK (ID_PWYK, ROKB, DATA_PWYK, STATUS, DATAROZP, TYP_WYK) VALUES (0, :R,"
                                              " :D, :S, CURRENT_DATE, 1) RETURNING ID_PWYK"),
                               {{QStringLiteral("R"), rokb}, {QStringLiteral("D"), dataPwyk}, {QStringLiteral("S"), status}})
                       .toInt();
    conn.commit();
    return id;
}

// The unit's part starts with status 1 whatever the status of the head, and the two are not kept
// in step.
int AddExpectedExecutionUnit(db::Connection& conn, int idPwyk, int idJb, const QString& rok)
{
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_PWYK_J (ID_PWYK_J, ID_JB, ROK, ID_PWYK, STATUS, DATAROZP) VALUES (0, :JB,"
                                              " :R, :P, 1, CURRENT_DATE) RETURNING ID_PWYK_J"),
                               {{QStringLiteral("JB"), idJb}, {QStringLiteral("R"), rok}, {QStringLiteral("P"), idPwyk}})
                       .toInt();
    conn.commit();
    return id;
}

// The task id is bound as given, so 0 is stored as 0 and not as NULL.
int AddExpectedExecutionPosition(db::Connection& conn, const ExpectedPositionSpec& p)
{
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_PWYK_J_POZ (ID_PWYK_J_POZ, ID_PWYK_J, PRZEPLYW, DZIAL, ROZDZIAL, PAR, PAR4,"
                                              " ID_ZADANIA, WARTOSC) VALUES (0, :J, :PRZ, :D, :R, :P, :P4, :Z, :W)"
                                              " RETURNING ID_PWYK_J_POZ"),
                               {{QStringLiteral("J"), p.idPwykJ},
                                {QStringLiteral("PRZ"), p.przeplyw},
                                {QStringLiteral("D"), p.dzial},
                                {QStringLiteral("R"), p.rozdzial},
                                {QStringLiteral("P"), p.par},
                                {QStringLiteral("P4"), p.par4},
                                {QStringLiteral("Z"), p.idZadania},
                                {QStringLiteral("W"), p.wartosc}})
                       .toInt();
    conn.commit();
    return id;
}

// Lets a test reuse a plan position's spec, so that plan and expected execution share
// classification, task and amount. The plan's idSpraw is not used and the new key is dropped. For
// a task id of 0 the two rows still differ, since AddPlanPosition stores no value and this route
// stores 0.
void AddExpectedExecutionPosition(db::Connection& conn, int idPwykJ, const PlanPositionSpec& p)
{
    AddExpectedExecutionPosition(conn, ExpectedPositionSpec{idPwykJ, p.przeplyw, p.dzial, p.rozdzial, p.par, p.par4, p.idZadania, p.wartosc});
}

// There is one row per budget year and flow. A second call for the same pair replaces KLAS_B and
// STATUS, so a test can change the setting half way through.
void AddHarmKlasB(db::Connection& conn, const QString& rokb, const QString& przeplyw, const QString& klasB, int status)
{
    conn.execute(QStringLiteral("UPDATE OR INSERT INTO PB_HARM_KLAS_B (ROKB, PRZEPLYW, KLAS_B, STATUS) VALUES (:R, :P, :K, :S)"
                                " MATCHING (ROKB, PRZEPLYW)"),
                 {{QStringLiteral("R"), rokb}, {QStringLiteral("P"), przeplyw}, {QStringLiteral("K"), klasB}, {QStringLiteral("S"), status}});
    conn.commit();
}

// The schedule's head row. Its amounts are two levels down, in positions that hang on the versions
// added by AddHarmWersja.
int AddHarmonogram(db::Connection& conn, const HarmonogramSpec& h)
{
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_HARMONOGRAMY (ID_HARMONOGRAMY, DATA_H, ROKB, ID_JB, ID_UCHWALY)"
                                              " VALUES (0, :D, :R, :JB, :U) RETURNING ID_HARMONOGRAMY"),
                               {{QStringLiteral("D"), h.dataH},
                                {QStringLiteral("R"), h.rokb},
                                {QStringLiteral("JB"), h.idJb},
                                {QStringLiteral("U"), h.idUchwaly ? QVariant(h.idUchwaly) : QVariant()}})
                       .toInt();
    conn.commit();
    return id;
}

// Start and last dates are the server's current date, while the approval and sending dates stay
// empty unless the spec has valid ones.
int AddHarmWersja(db::Connection& conn, const HarmWersjaSpec& w)
{
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_HARM_WERSJE (ID_HARM_WERSJE, ID_HARMONOGRAMY, WERSJA, STATUS, START_DATE,"
                                              " LAST_DATE, ZATW_DATE, WYS_DATE) VALUES (0, :H, :W, :S, CURRENT_DATE, CURRENT_DATE, :Z, :WY)"
                                              " RETURNING ID_HARM_WERSJE"),
                               {{QStringLiteral("H"), w.idHarmonogramy},
                                {QStringLiteral("W"), w.wersja},
                                {QStringLiteral("S"), w.status},
                                {QStringLiteral("Z"), orNull(w.zatwDate)},
                                {QStringLiteral("WY"), orNull(w.wysDate)}})
                       .toInt();
    conn.commit();
    return id;
}

// Only the first and last month can be set; M2 to M11 are zero. With m1 = 100 and m12 = 50 the
// year adds up to 150. The task and source groups are fixed at 0, while the paragraph group comes
// from the spec.
int AddHarmPos(db::Connection& conn, const HarmPosSpec& p)
{
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_HARM_POS (ID_HARM_POS, ID_HARM_WERSJE, PRZEPLYW, DZIAL, ROZDZIAL, ID_GR_PAR,"
                                              " PAR, PAR4, ID_GR_ZAD, ID_ZADANIA, ID_GR_ZF, ID_ZF, M1, M2, M3, M4, M5, M6, M7, M8, M9, M10,"
                                              " M11, M12) VALUES (0, :V, :P, :D, :R, :GP, :PAR, :PAR4, 0, :Z, 0, :ZF, :M1, 0, 0, 0, 0, 0, 0,"
                                              " 0, 0, 0, 0, :M12) RETURNING ID_HARM_POS"),
                               {{QStringLiteral("V"), p.idWersji},
                                {QStringLiteral("P"), p.przeplyw},
                                {QStringLiteral("D"), p.dzial},
                                {QStringLiteral("R"), p.rozdzial},
                                {QStringLiteral("PAR"), p.par},
                                {QStringLiteral("PAR4"), p.par4},
                                {QStringLiteral("Z"), p.idZadania},
                                {QStringLiteral("ZF"), p.idZf},
                                {QStringLiteral("M1"), p.m1},
                                {QStringLiteral("GP"), p.idGrPar},
                                {QStringLiteral("M12"), p.m12}})
                       .toInt();
    conn.commit();
    return id;
}


// Creates a demand for one month and works out its date range from year and month. It issues no
// commit itself, and neither do the three builders that follow.
int AddDemand(db::Connection& conn, const DemandSpec& d)
{
    // The period starts on the first of the month. The end is found by going one month ahead and
    // one day back, which gives the right length in each month: rok "2010" with okres 2 gives
    // 2010-02-01 to 2010-02-28. The year text must be numeric and okres between 1 and 12,
    // otherwise the dates are not valid.
    const QDate from(d.rok.toInt(), d.okres, 1);
    // The DATA column reuses :OD, so the demand is dated on the first day of its period.
    return conn
        .scalar(QStringLiteral("INSERT INTO PB_ZAPOTRZEB (PREFIX, NUMER, POSTFIX, ID_JB, ROK, OKRES, DATA_OD, DATA_DO, STATUS, DATA, OPER)"
                               " VALUES (:PRE, :NR, :POST, :J, :R, :M, :OD, :DO, :S, :OD, 0) RETURNING ID_ZAPOTRZEB"),
                {{QStringLiteral("PRE"), d.prefix},
                 {QStringLiteral("NR"), d.numer},
                 {QStringLiteral("POST"), d.postfix},
                 {QStringLiteral("J"), d.idJb},
                 {QStringLiteral("R"), d.rok},
                 {QStringLiteral("M"), d.okres},
                 {QStringLiteral("OD"), from},
                 {QStringLiteral("DO"), from.addMonths(1).addDays(-1)},
                 {QStringLiteral("S"), d.status}})
        .toInt();
}

// The day is bound as given and is not compared with the demand's period, so the caller chooses
// one inside it. The returned key is what AddTransferLine refers to.
int AddDemandLine(db::Connection& conn, int idZapotrzeb, const QString& dzial, const QString& rozdzial, const QDate& dzien,
                  double wartosc, const QString& przeplyw)
{
    return conn
        .scalar(QStringLiteral("INSERT INTO PB_ZAPOTRZEB_POZ (ID_ZAPOTRZEB, DZIAL, ROZDZIAL, DZIEN, PRZEPLYW, WARTOSC)"
                               " VALUES (:Z, :D, :R, :DZ, :F, :V) RETURNING ID_ZAPOTRZEB_POZ"),
                {{QStringLiteral("Z"), idZapotrzeb},
                 {QStringLiteral("D"), dzial},
                 {QStringLiteral("R"), rozdzial},
                 {QStringLiteral("DZ"), dzien},
                 {QStringLiteral("F"), przeplyw},
                 {QStringLiteral("V"), wartosc}})
        .toInt();
}

// Both ends are stored with type 'J', so idOd and idDo are expected to be of the same kind. The
// transfer holds no amount of its own here; amounts come with AddTransferLine.
int AddTransfer(db::Connection& conn, int idOd, int idDo, const QString& rok, int status, const QDate& data)
{
    return conn
        .scalar(QStringLiteral("INSERT INTO PB_PRZELEWY (ID_OD, ID_DO, TYP_OD, TYP_DO, ROK, STATUS, DATA, OPER)"
                               " VALUES (:OD, :DO, 'J', 'J', :R, :S, :D, 0) RETURNING ID_PRZELEW"),
                {{QStringLiteral("OD"), idOd},
                 {QStringLiteral("DO"), idDo},
                 {QStringLiteral("R"), rok},
                 {QStringLiteral("S"), status},
                 {QStringLiteral("D"), data}})
        .toInt();
}

// Settles a demand line from a transfer. The amount is separate from that of the line, so a line
// of 100 can be covered by two transfers of 60 and 40, and the total is not checked.
int AddTransferLine(db::Connection& conn, int idPrzelew, int idZapotrzebPoz, double wartosc)
{
    return conn
        .scalar(QStringLiteral("INSERT INTO PB_PRZELEWY_ZAPOTRZEB (ID_PRZELEW, ID_ZAPOTRZEB_POZ, WARTOSC) VALUES (:P, :Z, :V)"
                               " RETURNING ID_PRZELEW_POZ"),
                {{QStringLiteral("P"), idPrzelew}, {QStringLiteral("Z"), idZapotrzebPoz}, {QStringLiteral("V"), wartosc}})
        .toInt();
}

}  // namespace tarvo::test
