// Views and selectable procedures that other parts of the system query by name.

#include "core/upgrade/UpgradeProcedures.h"

namespace tarvo::core {
namespace {

// Shared output list of the GET_PLAN procedures. Its order must match the SELECT and INTO lists in
// ProcPlan, since Firebird fills INTO targets by position, not by name.
const char* const kPlanColumns =
    "ID_JB INTEGER, PRZEPLYW CHAR(1), DZIAL CHAR(3), ROZDZIAL CHAR(5), PAR CHAR(3), PAR4 CHAR(1), ID_ZADANIA INTEGER";

// The terminator becomes ^ while the procedure is read, so the semicolons inside the body do not
// end the statement; neither part may hold a ^ of its own. ProcStub relies on AS standing alone on
// its line here.
QString script(const QString& header, const QString& body)
{
    return QStringLiteral("SET TERM ^ ;\n%1\nAS\n%2^\nSET TERM ; ^\n").arg(header, body);
}

QString scopeSuffix(PlanScope scope)
{
    switch (scope) {
    case PlanScope::PrzedU: return QStringLiteral("PRZED_U");
    case PlanScope::DoU: return QStringLiteral("DO_U");
    case PlanScope::NaDzien: return QStringLiteral("NA_DZIEN");
    }
    return {};
}

// A dated scope takes the budget year and the day and ignores `idName`. The caller picks the name
// because inputs and outputs share one namespace: ProcUchwaly returns ID_UCHWALY and so must call
// its input ID_U.
QString scopeInputs(PlanScope scope, const char* idName)
{
    return scope == PlanScope::NaDzien ? QStringLiteral("ROKB CHAR(4), NA_DZIEN DATE")
                                       : QStringLiteral("%1 INTEGER").arg(QLatin1String(idName));
}

}  // namespace

QString ProcUchwalyName(PlanScope scope) { return QStringLiteral("GET_UCHWALY_") + scopeSuffix(scope); }

QString ProcPlanName(PlanScope scope, bool zf)
{
    return QStringLiteral("GET_PLAN_") + (zf ? QStringLiteral("ZF_") : QString()) + scopeSuffix(scope);
}

// Lists the resolutions of one budget year that come before a given one, up to and including it,
// or apply on a day. For a resolution dated 10 March with KOLEJ_U 2, PrzedU gives the earlier
// dates and KOLEJ_U 1 of that day; DoU adds number 2 itself.
QString ProcUchwaly(PlanScope scope)
{
    const QString header = QStringLiteral("CREATE OR ALTER PROCEDURE %1 (%2)\nRETURNS (ID_UCHWALY INTEGER)")
                               .arg(ProcUchwalyName(scope), scopeInputs(scope, "ID_U"));
    if (scope == PlanScope::NaDzien) {
        // The application date counts, not the date the resolution was passed.
        return script(header, QStringLiteral("BEGIN\n"
                                             "  FOR SELECT u.ID_UCHWALY FROM PB_UCHWALY u\n"
                                             "      WHERE u.ROKB = :ROKB AND u.DATA_UOD <= :NA_DZIEN\n"
                                             "      INTO :ID_UCHWALY DO SUSPEND;\n"
                                             "END"));
    }
    // The scopes differ only in how resolutions of the same date are ranked; earlier dates belong
    // to both.
    const QString order = scope == PlanScope::PrzedU ? QStringLiteral("<") : QStringLiteral("<=");
    // The given resolution is read first, for its year, date and order number. An unknown id
    // leaves at once with no rows. PB_UCHWALY is the view made by ViewUchwaly, so only its two
    // TYPSPR kinds can appear.
    return script(header, QStringLiteral("DECLARE VARIABLE R CHAR(4);\n"
                                         "DECLARE VARIABLE D DATE;\n"
                                         "DECLARE VARIABLE K INTEGER;\n"
                                         "BEGIN\n"
                                         "  SELECT u.ROKB, u.DATA_U, u.KOLEJ_U FROM PB_UCHWALY u WHERE u.ID_UCHWALY = :ID_U\n"
                                         "    INTO :R, :D, :K;\n"
                                         "  IF (ROW_COUNT = 0) THEN EXIT;\n"
                                         "  FOR SELECT u.ID_UCHWALY FROM PB_UCHWALY u\n"
                                         "      WHERE (u.DATA_U < :D OR (u.DATA_U = :D AND u.KOLEJ_U %1 :K)) AND u.ROKB = :R\n"
                                         "      INTO :ID_UCHWALY DO SUSPEND;\n"
                                         "END")
                              .arg(order));
}

// Sums the plan positions of the resolutions that the matching GET_UCHWALY procedure returns, one
// row per unit, classification and task. Amounts of 100 and -30 under the same key in two
// resolutions come out as 70. That procedure must exist before this one is created.
QString ProcPlan(PlanScope scope, bool zf)
{
    // ID_ZF goes between the shared columns and the amount, which makes it the eighth column; the
    // select list, the grouping and INTO below follow the same order.
    const QString outputs = QLatin1String(kPlanColumns) + (zf ? QStringLiteral(", ID_ZF INTEGER") : QString())
                            + QStringLiteral(", WARTOSC DOUBLE PRECISION");
    const QString header = QStringLiteral("CREATE OR ALTER PROCEDURE %1 (%2)\nRETURNS (%3)")
                               .arg(ProcPlanName(scope, zf), scopeInputs(scope, "ID_UCHWALY"), outputs);
    const QString source = scope == PlanScope::NaDzien ? QStringLiteral("%1(:ROKB, :NA_DZIEN)").arg(ProcUchwalyName(scope))
                                                       : QStringLiteral("%1(:ID_UCHWALY)").arg(ProcUchwalyName(scope));
    // Only final and adopted unit plans count; by source, the amounts come from the cost rows.
    const QString zfJoin = zf ? QStringLiteral("      JOIN PB_ZADANIA_K zk ON zk.IDD = poz.IDD AND zk.ID_ZADANIA = poz.ID_ZADANIA\n")
                              : QString();
    const QString zfColumn = zf ? QStringLiteral(", zk.ID_ZF") : QString();
    // A position joined to several cost rows repeats its WARTOSC on each, so the split adds up
    // KWOTA instead: costs of 60 and 40 on a position of 100 give 100, where summing WARTOSC would
    // give 200. Positions without a cost row drop out of the split.
    const QString sum = zf ? QStringLiteral("SUM(zk.KWOTA)") : QStringLiteral("SUM(poz.WARTOSC)");
    // The numbers are positions in the select list and must cover everything before the sum; a
    // column added there shifts them.
    const QString groups = zf ? QStringLiteral("1, 2, 3, 4, 5, 6, 7, 8") : QStringLiteral("1, 2, 3, 4, 5, 6, 7");
    const QString into = zf ? QStringLiteral(":ID_ZF, ") : QString();
    return script(header,
                  QStringLiteral("BEGIN\n"
                                 "  FOR SELECT bj.ID_JB, poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA%1, %2\n"
                                 "      FROM %3 u\n"
                                 "      JOIN PB_BUDZET_J bj ON bj.ID_UCHWALY = u.ID_UCHWALY AND bj.STATUS IN (0, 9)\n"
                                 "      JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = bj.IDSPRAW\n"
                                 "%4"
                                 "      GROUP BY %5\n"
                                 "      INTO :ID_JB, :PRZEPLYW, :DZIAL, :ROZDZIAL, :PAR, :PAR4, :ID_ZADANIA, %6:WARTOSC\n"
                                 "  DO SUSPEND;\n"
                                 "END")
                      .arg(zfColumn, sum, source, zfJoin, groups, into));
}

// Folds the tasks of GET_PLAN_NA_DZIEN together: 100 for one task and 50 for another under the
// same unit and classification become 150. It selects from that procedure, which therefore has to
// be created first.
QString ProcPlanNaDzienDrp()
{
    return script(QStringLiteral("CREATE OR ALTER PROCEDURE GET_PLAN_NA_DZIEN_DRP (ROKB CHAR(4), NA_DZIEN DATE)\n"
                                 "RETURNS (ID_JB INTEGER, PRZEPLYW CHAR(1), DZIAL CHAR(3), ROZDZIAL CHAR(5), PAR CHAR(3), PAR4 CHAR(1),"
                                 " WARTOSC DOUBLE PRECISION)"),
                  QStringLiteral("BEGIN\n"
                                 "  FOR SELECT p.ID_JB, p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4, SUM(p.WARTOSC)\n"
                                 "      FROM GET_PLAN_NA_DZIEN(:ROKB, :NA_DZIEN) p\n"
                                 "      GROUP BY 1, 2, 3, 4, 5, 6\n"
                                 "      INTO :ID_JB, :PRZEPLYW, :DZIAL, :ROZDZIAL, :PAR, :PAR4, :WARTOSC\n"
                                 "  DO SUSPEND;\n"
                                 "END"));
}

// Returns a task and then its ancestors, one row per level. SEEN holds the ids already returned
// between commas, so 7 is not found inside 17: after tasks 7 and 3 it reads ",7,3," and a parent
// of 7 ends the walk. The length check stops before another id could overflow the variable.
QString ProcZadanieAndParent()
{
    const QString columns = QStringLiteral(
        "ID_ZADANIA, ID_JB, ZAD_PARENT, TYP_PG, KOD_Z, KOD_SUBZ, NAZWA, OPIS, DATA_OD, DATA_DO, RODZAJ, PRZEPLYW,"
        " WARTOSC_K, TYP_RF, STATUS_WPI, GRUPA_WZP, ID_INWESTOR, ID_PROG, ID_UE, ID_ZHIST, DATAH_OD, DATAH_DO, ID_UCHWALY");
    // Turns the column list into the matching variables, "ID_ZADANIA, ID_JB" into ":ID_ZADANIA,
    // :ID_JB". This needs exactly a comma and one space between names, also where the literal is
    // split over lines.
    QString into = columns;
    into.replace(QStringLiteral(", "), QStringLiteral(", :")).prepend(QLatin1Char(':'));
    const QString header = QStringLiteral(
        "CREATE OR ALTER PROCEDURE ZADANIE_AND_PARENT (DATAH_IN DATE, ID_ZAD_IN INTEGER, ID_ZHIST_IN INTEGER)\n"
        "RETURNS (ID_ZADANIA INTEGER, ID_JB INTEGER, ZAD_PARENT INTEGER, TYP_PG CHAR(1), KOD_Z VARCHAR(15),"
        " KOD_SUBZ VARCHAR(15), NAZWA VARCHAR(250), OPIS BLOB SUB_TYPE 1, DATA_OD DATE, DATA_DO DATE, RODZAJ CHAR(1),"
        " PRZEPLYW CHAR(1), WARTOSC_K DOUBLE PRECISION, TYP_RF CHAR(1), STATUS_WPI INTEGER, GRUPA_WZP INTEGER,"
        " ID_INWESTOR INTEGER, ID_PROG INTEGER, ID_UE INTEGER, ID_ZHIST INTEGER, DATAH_OD DATE, DATAH_DO DATE,"
        " ID_UCHWALY INTEGER)");
    // The walk ends at a missing parent and at a task it has already returned (a cycle).
    return script(header,
                  QStringLiteral("DECLARE VARIABLE SEEN VARCHAR(8000);\n"
                                 "DECLARE VARIABLE NEXT_ID INTEGER;\n"
                                 "BEGIN\n"
                                 "  SELECT %1 FROM PB_ZADANIA WHERE ID_ZADANIA = :ID_ZAD_IN AND ID_ZHIST = :ID_ZHIST_IN\n"
                                 "    INTO %2;\n"
                                 "  IF (ROW_COUNT = 0) THEN EXIT;\n"
                                 "  SUSPEND;\n"
                                 "  SEEN = ',' || ID_ZADANIA || ',';\n"
                                 "  WHILE (ZAD_PARENT IS NOT NULL AND ZAD_PARENT <> 0 AND ZAD_PARENT <> ID_ZADANIA) DO\n"
                                 "  BEGIN\n"
                                 "    NEXT_ID = ZAD_PARENT;\n"
                                 "    IF (POSITION(',' || NEXT_ID || ',' IN SEEN) > 0) THEN LEAVE;\n"
                                 "    IF (CHAR_LENGTH(SEEN) > 7900) THEN LEAVE;\n"
                                 "    SELECT FIRST 1 %1 FROM PB_ZADANIA WHERE ID_ZADANIA = :NEXT_ID\n"
                                 "      INTO %2;\n"
                                 "    IF (ROW_COUNT = 0) THEN LEAVE;\n"
                                 "    SUSPEND;\n"
                                 "    SEEN = SEEN || ID_ZADANIA || ',';\n"
                                 "  END\n"
                                 "END")
                      .arg(columns, into));
}

// Keeps the name, inputs and outputs of a procedure but gives it a body that returns no rows and
// reads nothing. It can thus be created before the objects the real body names, and the full text
// later replaces it through CREATE OR ALTER.
QString ProcStub(const QString& createText)
{
    // The first AS alone on a line ends the signature; the cut starts after the SET TERM line
    // because `script` adds its own. A text lacking either mark, such as a view's, gives an empty
    // result.
    const qsizetype as = createText.indexOf(QStringLiteral("\nAS\n"));
    const qsizetype start = createText.indexOf(QStringLiteral("CREATE OR ALTER"));
    if (as < 0 || start < 0) return {};
    // A selectable procedure stays selectable.
    return script(createText.mid(start, as - start), QStringLiteral("BEGIN\n  IF (1 = 0) THEN SUSPEND;\nEND"));
}

// Shows only the rows with RODZAJ 0, without exposing that column. Being a plain CREATE, it fails
// when the view already exists.
QString ViewGrupyPar()
{
    return QStringLiteral("CREATE VIEW PB_S_GRUPY_PAR (ID_GRPAR, PRZEPLYW, KOD_GRPAR, NAZWA, DATA_OD, DATA_DO, PARENT, KOD_R,"
                          " LEVEL_GRP, KOD_0, UWAGI) AS\n"
                          "SELECT ID_GRPAR, PRZEPLYW, KOD_GRPAR, NAZWA, DATA_OD, DATA_DO, PARENT, KOD_R, LEVEL_GRP, KOD_0, UWAGI\n"
                          "FROM PB_S_GRUPY_PAR_X WHERE RODZAJ = 0");
}

// One list fills both the view's header and its SELECT, so names and sources cannot drift apart.
// The procedures above read resolutions through this view, so its filter also decides what counts
// in the plans.
QString ViewUchwaly()
{
    const QString cols = QStringLiteral(
        "ID_UCHWALY, ROKB, STATUS, TYPSPR, DATAROZP, DATAZATW, LASTMODIFY, UWAGI, PODSTAWAP, DATA_U, NR_U, TRESC_U,"
        " ID_DECYD, DATA_UOD, PODTYP, STATUS_H, KOLEJ_U, STARTOPER, LASTOPERMOD, ZATWOPER, ID_PWYK");
    return QStringLiteral("CREATE VIEW PB_UCHWALY (%1) AS\nSELECT %1\nFROM PB_UCHWALY_N WHERE TYPSPR IN ('KP', 'PB')").arg(cols);
}

// The order matters when the procedures are created one after another: the three GET_UCHWALY names
// come first because the six GET_PLAN bodies select from them. GET_PLAN_NA_DZIEN_DRP is not in the
// list.
QStringList PlanProcedureNames()
{
    QStringList names;
    for (PlanScope s : {PlanScope::PrzedU, PlanScope::DoU, PlanScope::NaDzien}) names << ProcUchwalyName(s);
    for (bool zf : {false, true})
        for (PlanScope s : {PlanScope::PrzedU, PlanScope::DoU, PlanScope::NaDzien}) names << ProcPlanName(s, zf);
    return names;
}

// Finds the text by building each name again and comparing it exactly, case included. A name
// outside PlanProcedureNames gives an empty text.
QString PlanProcedureText(const QString& name)
{
    for (PlanScope s : {PlanScope::PrzedU, PlanScope::DoU, PlanScope::NaDzien}) {
        if (name == ProcUchwalyName(s)) return ProcUchwaly(s);
        for (bool zf : {false, true})
            if (name == ProcPlanName(s, zf)) return ProcPlan(s, zf);
    }
    return {};
}

// A refused script is logged and gives false instead of throwing, so the caller has to check the
// result; a successful one is already committed on return.
bool CreateProcedure(UpgradeContext& c, const QString& text) { return c.tolerantScript(text).ok(); }

}  // namespace tarvo::core
